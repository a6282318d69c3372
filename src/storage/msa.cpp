// MSA images. A track record is either the raw track (its length word equal
// to the track size) or run-length coded: 0xE5 starts a run (fill byte,
// big-endian count), any other byte stands for itself. Decoding checks every
// length against the bytes that are left, so a file cut short ends with a
// message and no image; a coded record that does not make its track is
// decoded within its length word, so that the records after it are still
// found, and the image is marked damaged; so is a file that holds more than
// the tracks its header declares.
#include "storage/msa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "file.h"
#include "log.h"
#include "memory.h"
#include "storage/floppy.h"

namespace {

constexpr uint16_t MSA_ID = 0x0E0F;
constexpr uint8_t MSA_RUN_MARK = 0xE5;
constexpr int MSA_MAX_LAST_TRACK = 86;
constexpr int MSA_MAX_SECTORS = 56;

// Reads the file front to back; every take first checks what is left.
struct MsaReader {
	const uint8_t *p;
	long left;
	bool Has(long n) const { return left >= n; }
	uint8_t Byte()
	{
		left--;
		return *p++;
	}
	uint16_t Word()
	{
		const uint16_t w = static_cast<uint16_t>(Memory_LoadBE16(p));
		p += 2;
		left -= 2;
		return w;
	}
};

enum class TrackRecord { Whole, Damaged, Cut };

// Decodes one track record into `out`. A damaged coded record (a run past
// the track's end or cut by the record's end, too few or too many bytes for
// the track) leaves what it did make, the rest of the track 0.
TrackRecord DecodeTrack(MsaReader &in, uint8_t *out, int track_bytes)
{
	if (!in.Has(2))
		return TrackRecord::Cut;
	const int length = in.Word();
	if (!in.Has(length))
		return TrackRecord::Cut;
	MsaReader record{in.p, length};
	in.p += length;
	in.left -= length;
	if (length == track_bytes) {
		memcpy(out, record.p, static_cast<size_t>(track_bytes));
		return TrackRecord::Whole;
	}
	int produced = 0;
	bool damaged = false;
	while (produced < track_bytes && record.Has(1)) {
		if (record.p[0] != MSA_RUN_MARK) {
			out[produced++] = record.Byte();
			continue;
		}
		if (!record.Has(4)) {
			damaged = true;
			break;
		}
		record.Byte();
		const uint8_t fill = record.Byte();
		int count = record.Word();
		if (count > track_bytes - produced) {
			fprintf(stderr, "MSA_UnCompress: Illegal run length -> corrupted disk image?\n");
			count = track_bytes - produced;
			damaged = true;
		}
		memset(out + produced, fill, static_cast<size_t>(count));
		produced += count;
	}
	if (produced < track_bytes) {
		memset(out + produced, 0, static_cast<size_t>(track_bytes - produced));
		damaged = true;
	}
	if (record.Has(1))
		damaged = true; // bytes left over for a track already made
	return damaged ? TrackRecord::Damaged : TrackRecord::Whole;
}

// Codes one track; the raw track replaces a coding that is not shorter.
void EncodeTrack(const uint8_t *track, int track_bytes, std::vector<uint8_t> &out)
{
	const size_t length_at = out.size();
	out.push_back(0);
	out.push_back(0);
	int i = 0;
	while (i < track_bytes) {
		const uint8_t byte = track[i];
		int run = 1;
		while (i + run < track_bytes && track[i + run] == byte)
			run++;
		if (run > 3 || byte == MSA_RUN_MARK) {
			out.push_back(MSA_RUN_MARK);
			out.push_back(byte);
			out.push_back(static_cast<uint8_t>(run >> 8));
			out.push_back(static_cast<uint8_t>(run));
			i += run;
		} else {
			out.push_back(byte);
			i++;
		}
	}
	size_t coded = out.size() - length_at - 2;
	if (coded >= static_cast<size_t>(track_bytes)) {
		out.resize(length_at + 2);
		out.insert(out.end(), track, track + track_bytes);
		coded = static_cast<size_t>(track_bytes);
	}
	Memory_StoreBE16(&out[length_at], static_cast<uint32_t>(coded));
}

} // namespace

bool MSA_FileNameIsMSA(const char *name, bool allow_gz)
{
	return File_ExtensionMatches(name, ".msa") || (allow_gz && File_ExtensionMatches(name, ".msa.gz"));
}

uint8_t *MSA_UnCompress(const uint8_t *file, long *image_size, long file_size, MsaLayout *layout)
{
	*image_size = 0;
	if (!file || file_size <= MSA_HEADER_BYTES) {
		Log_AlertDlg(LOG_ERROR, "MSA image has a bad header!\n");
		return nullptr;
	}
	MsaReader in{file, file_size};
	const int id = in.Word();
	const int sectors = in.Word();
	const int sides = in.Word() + 1;
	const int first = in.Word();
	const int last = in.Word();
	// A track without sectors holds nothing to address: refused like the
	// other impossible headers.
	if (id != MSA_ID || last > MSA_MAX_LAST_TRACK || first > last || sectors == 0 || sectors > MSA_MAX_SECTORS ||
	    sides > 2) {
		Log_AlertDlg(LOG_ERROR, "MSA image has a bad header!\n");
		return nullptr;
	}
	const int track_bytes = sectors * NUMBYTESPERSECTOR;
	const long total = static_cast<long>(last - first + 1) * sides * track_bytes;
	auto *image = static_cast<uint8_t *>(malloc(static_cast<size_t>(total)));
	if (!image) {
		perror("MSA_UnCompress");
		return nullptr;
	}
	uint8_t *out = image;
	int damaged_track = -1, damaged_side = 0;
	for (int track = first; track <= last; track++) {
		for (int side = 0; side < sides; side++, out += track_bytes) {
			const TrackRecord record = DecodeTrack(in, out, track_bytes);
			if (record == TrackRecord::Cut) {
				Log_AlertDlg(LOG_ERROR, "MSA error: Premature end of file!\n");
				free(image);
				return nullptr;
			}
			if (record == TrackRecord::Damaged && damaged_track < 0) {
				damaged_track = track;
				damaged_side = side;
			}
		}
	}
	if (damaged_track >= 0)
		Log_AlertDlg(LOG_ERROR,
		             "MSA image is damaged from track %d, side %d: the disk is write-protected and never written back.",
		             damaged_track, damaged_side);
	// Bytes after the last track the header declares are tracks (or
	// anything else) that the image does not hold: written back, the file
	// would lose them.
	const bool more = in.left > 0;
	if (more)
		Log_AlertDlg(LOG_ERROR,
		             "MSA image holds %ld bytes more than its header declares (tracks %d to %d): the disk is "
		             "write-protected and never written back.",
		             in.left, first, last);
	*image_size = total;
	if (layout)
		*layout = MsaLayout{sectors, sides, first, damaged_track >= 0 || more};
	return image;
}

uint8_t *MSA_ReadDisk(int, const char *name, long *size, int32_t *image_type, MsaLayout *layout)
{
	*image_type = FLOPPY_IMAGE_TYPE_NONE;
	*size = 0;
	long file_size = 0;
	uint8_t *file = Floppy_ReadImageFile(name, &file_size);
	if (!file)
		return nullptr;
	uint8_t *image = MSA_UnCompress(file, size, file_size, layout);
	free(file);
	if (image)
		*image_type = FLOPPY_IMAGE_TYPE_MSA;
	return image;
}

bool MSA_WriteDisk(int, const char *name, const uint8_t *buffer, int size, const MsaLayout *layout)
{
	int sectors = 0, sides = 0, first = 0;
	if (layout) {
		sectors = layout->sectors;
		sides = layout->sides;
		first = layout->first_track;
	} else {
		uint16_t spt = 0, heads = 0;
		Floppy_GuessGeometry(buffer, size, &spt, &heads);
		sectors = spt;
		sides = heads;
	}
	if (sectors <= 0 || sides <= 0 || sides > 2 || sectors > MSA_MAX_SECTORS || first < 0 || size < 0)
		return false;
	const int track_bytes = sectors * NUMBYTESPERSECTOR;
	const int tracks = size / track_bytes / sides;
	if (tracks == 0 || first + tracks - 1 > MSA_MAX_LAST_TRACK)
		return false;

	std::vector<uint8_t> out(MSA_HEADER_BYTES);
	Memory_StoreBE16(&out[0], MSA_ID);
	Memory_StoreBE16(&out[2], static_cast<uint32_t>(sectors));
	Memory_StoreBE16(&out[4], static_cast<uint32_t>(sides - 1));
	Memory_StoreBE16(&out[6], static_cast<uint32_t>(first));
	Memory_StoreBE16(&out[8], static_cast<uint32_t>(first + tracks - 1));
	for (int t = 0; t < tracks * sides; t++)
		EncodeTrack(buffer + static_cast<size_t>(t) * track_bytes, track_bytes, out);
	return File_Save(name, out.data(), out.size(), false);
}
