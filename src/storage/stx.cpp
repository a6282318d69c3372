// STX track images. The file comes from outside: every count, offset and
// size in it is checked against the file's length before it is used, and a
// file that does not hold together is refused with the reason. The parsed
// structures point into the file bytes the drive keeps until the disk is
// ejected. Written sectors and tracks live in save lists per drive and reach
// the ".wd1772" file beside the image, never the STX file itself.
#include "storage/stx.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "file.h"
#include "log.h"
#include "memorysnapshot.h"
#include "str.h"
#include "gui/control.h"
#include "host/hostfs.h"
#include "host/hostrandom.h"
#include "storage/fdc.h"
#include "storage/floppy.h"

// The guest's floppy commands may fail the same way again and again: their lines are throttled.
static Log_Throttle stx_lines = {"STX track and sector lines: further reports suppressed until the next reset."};

namespace {

// The file header ends here and the first track record starts at this offset.
constexpr int STX_HEADER_BYTES = 16;
constexpr int STX_TRACK_HEADER_BYTES = 16;
constexpr int STX_SECTOR_DESCRIPTOR_BYTES = 16;
// Set, the track header is followed by sector descriptors; clear, by plain 512-byte sectors whose
// IDs StandardSectors makes up. The bit also decides whether MFMSize counts bytes (set) or bits
// (clear).
constexpr uint16_t STX_TRACK_FLAG_SECTOR_BLOCK = 0x01;
// Looked at only on a track that has sector descriptors, because StandardSectors returns before
// the track image is parsed.
constexpr uint16_t STX_TRACK_FLAG_TRACK_IMAGE = 0x40;
// With this bit a 16-bit sync position stands before the track image's size, so the image starts 4
// bytes into the data area instead of 2. It has no effect without the track image bit.
constexpr uint16_t STX_TRACK_FLAG_TRACK_IMAGE_SYNC = 0x80;
constexpr uint8_t STX_SECTOR_FLAG_VARIABLE_TIME = 0x01;
// Alone this is an error in the sector's data, which is still delivered. Together with the RNF bit
// it means that the ID field itself has a bad CRC.
constexpr uint8_t STX_SECTOR_FLAG_CRC = 0x08;
// A sector with this bit has an ID field but no data: its pData stays null and its SectorSize 0,
// so code must test the bit before reading data.
constexpr uint8_t STX_SECTOR_FLAG_RNF = 0x10;
constexpr uint8_t STX_SECTOR_FLAG_RECORD_TYPE = 0x20;
constexpr uint8_t STX_SECTOR_FLAG_FUZZY = 0x80;
// One byte lasts 256 cycles and one bit 32, the two factors used for all positions and lengths
// below: 6250 * 256 = 1600000.
constexpr int STX_REVOLUTION_DEFAULT = 1600000; // 6250 bytes, 200 ms at 8 MHz
// 608 bits are 76 bytes: the 60-byte gap, 12 zeros, three A1 marks and the FE that
// BuildStandardTrack puts before the first ID field. A bit position therefore names the first byte
// after the FE.
constexpr int STX_STANDARD_SECTORS_FIRST_BIT = 608;
// 4912 bits are 614 bytes, the length of one 512-byte sector in BuildStandardTrack: 102 bytes of
// gaps, marks, ID field and CRCs around the data.
constexpr int STX_STANDARD_SECTORS_STEP_BITS = 4912;
// A track records at most this many sectors: more ID fields than that (one
// every 6 bytes of a 6250-byte track) exist on no disk.
constexpr int STX_MAX_SECTORS_PER_TRACK = 1024;
// Sectors of a track without descriptors sit 4912 bits apart from bit 608;
// the 14th would start past the 16 bits the position is kept in.
constexpr int STX_MAX_STANDARD_SECTORS = 13;
// STX_FileNameToSave cuts its limit to this even when the caller's buffer is larger.
constexpr size_t STX_SAVE_NAME_MAX = 260;
// Checked before a list is read back, so that a damaged count cannot ask for billions of entries.
constexpr uint32_t STX_SNAPSHOT_LIST_MAX = 65536; // entries of a save list in a snapshot

// Timing of the timed sectors of files without their own tables: one entry
// per 16 bytes of a 512-byte sector, in units of 32 FDC cycles.
constexpr uint8_t BuiltInTiming[64] = {
	0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F,
	0x00, 0x85, 0x00, 0x85, 0x00, 0x85, 0x00, 0x85, 0x00, 0x85, 0x00, 0x85, 0x00, 0x85, 0x00, 0x85,
	0x00, 0x79, 0x00, 0x79, 0x00, 0x79, 0x00, 0x79, 0x00, 0x79, 0x00, 0x79, 0x00, 0x79, 0x00, 0x79,
	0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F,
};
// Each entry is a big-endian 16-bit word, so the 64 bytes above hold 32 entries, enough for 32 *
// 16 = 512 bytes of a sector.
constexpr int BUILT_IN_TIMING_ENTRIES = 32;

// The state of one drive. The image's sectors and tracks refer to the two save lists by index, so
// an entry must not be erased on its own: the indexes behind it would shift. The lists are cleared
// together with those indexes in ReleaseSaveLists.
struct StxDriveState {
	std::unique_ptr<StxImage> Image;
	std::vector<StxSaveSector> SaveSectors;
	std::vector<StxSaveTrack> SaveTracks;
	bool SaveFileUnread; // the ".wd1772" file beside the image could not be read at insertion
	// The blocks of that file of a kind this layer does not know, whole
	// (tag, size, data) and in file order: written back after the sectors
	// and tracks, so that the file keeps them.
	std::vector<uint8_t> KeptBlocks;
};
// Indexed by drive number without a check of its own, so the entry points test ValidDrive first or
// go through FindTrack, which does.
StxDriveState StxDrives[MAX_FLOPPYDRIVES];

// The ID field found by the last successful FDC_NextIdDelay_STX. It keeps an index and not a
// pointer, so it can go into a snapshot and is checked again against the track it is used on.
struct StxNextIdRecord {
	int32_t SectorIndex;
	uint8_t ID_Track, ID_Sector, ID_Size, ID_CrcOk;
};
// One record serves all drives: a search on one drive replaces the result of a search on another.
StxNextIdRecord StxNextId;

bool ValidDrive(int drive) { return drive >= 0 && drive < MAX_FLOPPYDRIVES; }

// The STX file keeps its numbers low byte first, except the ID field's CRC and the timing entries,
// which are read with BE16. The ".wd1772" file is high byte first throughout.
uint16_t LE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The cast comes before the shift because a top byte of 0x80 or more would otherwise be shifted
// into the sign bit of an int.
uint32_t LE32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t BE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t BE32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Rounded to the nearest integer, halves to the even neighbour.
uint16_t Nearest(double x)
{
	// The caller's rounding mode is put back afterwards, since nearbyint follows the current mode
	// and other floating-point code may depend on it. Halves go to the even side: 2.5 gives 2 and
	// 3.5 gives 4.
	const int saved = std::fegetround();
	std::fesetround(FE_TONEAREST);
	const double r = std::nearbyint(x);
	std::fesetround(saved);
	// The conversion goes through a 64-bit integer, and the low 16 bits of that are the result.
	return static_cast<uint16_t>(static_cast<int64_t>(r));
}

// The CRC of an ID field covers the three A1 sync marks and the FE address mark as well as the
// four ID bytes, so all eight are fed in, in disk order.
uint16_t IdCrc(uint8_t track, uint8_t head, uint8_t sector, uint8_t size)
{
	uint16_t crc;
	Crc16_Init(&crc);
	for (uint8_t b : {uint8_t{0xA1}, uint8_t{0xA1}, uint8_t{0xA1}, uint8_t{0xFE}, track, head, sector, size})
		Crc16_AddByte(&crc, b);
	return crc;
}

// ---------------------------------------------------------------------------
// Parsing: every region is checked against the file before it is read

class Parser {
public:
	// The size becomes unsigned here, so it must not be negative: STX_BuildStruct turns a negative
	// size into 0 first. A null error is allowed, and then no reason is recorded.
	Parser(const uint8_t *bytes, long size, std::string *error) : bytes(bytes), size(static_cast<uint64_t>(size)), error(error) {}

	// Whether `length` bytes at `offset` lie inside the file; otherwise the
	// reason is kept.
	bool Inside(uint64_t offset, uint64_t length, const char *what, int track)
	{
		// The offset is tested first so that the subtraction cannot wrap, and no sum is formed
		// that could overflow. With a size of 100, 20 bytes at 90 fail because 20 > 10, while 0
		// bytes at 100 pass.
		if (offset <= size && length <= size - offset)
			return true;
		return Fail(what, track);
	}
	// Returns false so that a check can fail and leave its function in one statement. A negative
	// track stands for the file as a whole and leaves the record number out of the text.
	bool Fail(const char *what, int track)
	{
		if (error) {
			char text[160];
			if (track >= 0)
				snprintf(text, sizeof text, "track record %d: %s", track, what);
			else
				snprintf(text, sizeof text, "%s", what);
			*error = text;
		}
		return false;
	}
	// Makes no check of its own: the region has to pass Inside before the pointer is read through.
	const uint8_t *At(uint64_t offset) const { return bytes + offset; }

	// Fills t from the record at the given offset; the caller then steps by t.BlockSize to the
	// next one. On false, t may be half filled and the whole image has to be dropped.
	bool Track(StxImage &image, uint64_t record, int index, StxTrack &t);

private:
	bool StandardSectors(StxTrack &t, uint64_t record, int index);
	bool Sector(StxTrack &t, uint64_t data_area, uint64_t descriptor, int index, uint64_t *fuzzy_used,
	            uint64_t *data_end, bool *timed);
	// Borrowed from the caller. The pointers stored in tracks and sectors lead into these bytes
	// and outlive the parser itself.
	const uint8_t *bytes;
	uint64_t size;
	std::string *error;
};

// Builds the sectors of a track without descriptors: the data follow the track header directly,
// 512 bytes each, and the sectors are numbered from 1 in that order.
bool Parser::StandardSectors(StxTrack &t, uint64_t record, int index)
{
	// Checked before the positions are computed, so that they fit their 16 bits: the 13th sector
	// starts at 608 + 12 * 4912 = 59552.
	if (t.SectorsCount > STX_MAX_STANDARD_SECTORS)
		return Fail("more sectors than fit on a track", index);
	if (!Inside(record + STX_TRACK_HEADER_BYTES, static_cast<uint64_t>(t.SectorsCount) * 512,
	            "the sector data lie past the end of the file", index))
		return false;
	for (int i = 0; i < t.SectorsCount; i++) {
		StxSector &s = t.Sectors[static_cast<size_t>(i)];
		// Clears the status, read time, fuzzy mask and timing table too, so these sectors read
		// without errors and at the standard speed.
		s = {};
		// The track number carries the side in bit 7: 0x85 becomes track 5, head 1.
		s.ID_Track = t.TrackNumber & 0x7F;
		s.ID_Head = t.TrackNumber >> 7;
		s.ID_Sector = static_cast<uint8_t>(i + 1);
		// Size code 2 stands for 128 << 2 = 512 bytes.
		s.ID_Size = 2;
		s.ID_CRC = IdCrc(s.ID_Track, s.ID_Head, s.ID_Sector, s.ID_Size);
		s.BitPosition = static_cast<uint16_t>(STX_STANDARD_SECTORS_FIRST_BIT + STX_STANDARD_SECTORS_STEP_BITS * i);
		s.SectorSize = 512;
		s.pData = At(record + STX_TRACK_HEADER_BYTES + static_cast<uint64_t>(i) * 512);
		// -1 means that nothing was written to the sector; 0 would already be the first entry of
		// the save list.
		s.SaveSectorIndex = -1;
	}
	return true;
}

// Decodes one 16-byte descriptor. The three pointers carry totals from sector to sector: how much
// of the fuzzy area is taken, where the sector data end so far, and whether some sector needs a
// timing table. The sectors must be parsed in file order for the fuzzy total to be right.
bool Parser::Sector(StxTrack &t, uint64_t data_area, uint64_t descriptor, int index, uint64_t *fuzzy_used,
                    uint64_t *data_end, bool *timed)
{
	const uint8_t *d = At(descriptor);
	StxSector &s = t.Sectors[static_cast<size_t>(index)];
	s = {};
	// Counted from the start of the track's data area, not from the record or the file.
	s.DataOffset = LE32(d);
	s.BitPosition = LE16(d + 4);
	s.ReadTime = LE16(d + 6);
	s.ID_Track = d[8];
	s.ID_Head = d[9];
	s.ID_Sector = d[10];
	s.ID_Size = d[11];
	// High byte first, the order in which a CRC stands on the disk and in which
	// FDC_ReadAddress_STX sends it.
	s.ID_CRC = BE16(d + 12);
	s.FdcStatus = d[14];
	s.Reserved = d[15];
	s.SaveSectorIndex = -1;
	// Leaving here keeps SectorSize at 0 and pData null, and the sector takes no share of the
	// fuzzy area. Its DataOffset is not checked, so it must not be used.
	if (s.FdcStatus & STX_SECTOR_FLAG_RNF)
		return true; // no data
	const int track = t.TrackNumber;
	// Just the low two bits of the size code count: a code of 6 gives 6 & 3 = 2 and so 512 bytes.
	// The result is 128, 256, 512 or 1024.
	s.SectorSize = static_cast<uint16_t>(128 << (s.ID_Size & 3));
	if (!Inside(data_area + s.DataOffset, s.SectorSize, "a sector's data lie past the end of the file", track))
		return false;
	s.pData = At(data_area + s.DataOffset);
	if (s.FdcStatus & STX_SECTOR_FLAG_FUZZY) {
		// The descriptors hold no mask offsets. The masks lie one after the other for the fuzzy
		// sectors alone: with two fuzzy 512-byte sectors the first takes bytes 0 to 511 and the
		// second 512 to 1023.
		if (*fuzzy_used + s.SectorSize > t.FuzzySize)
			return Fail("a fuzzy mask lies past the fuzzy-mask area", track);
		s.pFuzzyMask = t.pFuzzyData + *fuzzy_used;
		*fuzzy_used += s.SectorSize;
	}
	// The furthest end is kept, not the last one, because the offsets may come in any order.
	// Sectors at 512 and then 0, both 512 bytes long, leave 1024.
	const uint64_t end = static_cast<uint64_t>(s.DataOffset) + s.SectorSize;
	if (end > *data_end)
		*data_end = end;
	if (s.FdcStatus & STX_SECTOR_FLAG_VARIABLE_TIME)
		*timed = true;
	return true;
}

// Parses a record in the order of its parts: header, sector descriptors, fuzzy masks, then the
// data area with the optional track image and the sector data, and behind those the timing tables.
// Each part's place follows from the sizes of the ones before, so the checks cannot change order.
bool Parser::Track(StxImage &image, uint64_t record, int index, StxTrack &t)
{
	if (!Inside(record, STX_TRACK_HEADER_BYTES, "the track header lies past the end of the file", index))
		return false;
	const uint8_t *h = At(record);
	t = {};
	t.BlockSize = LE32(h);
	t.FuzzySize = LE32(h + 4);
	t.SectorsCount = LE16(h + 8);
	t.Flags = LE16(h + 10);
	t.MFMSize = LE16(h + 12);
	t.TrackNumber = h[14];
	t.RecordType = h[15];
	t.SaveTrackIndex = -1;
	// The next record is found by adding BlockSize, so a size of 0 would parse the same record
	// again and a small one would land inside this header.
	if (t.BlockSize < STX_TRACK_HEADER_BYTES)
		return Fail("the record is shorter than its header", index);
	// This also keeps the next record's offset within the file's length, since the caller adds
	// BlockSize to the offset without a check.
	if (!Inside(record, t.BlockSize, "the record is longer than the file", index))
		return false;
	// Refused before the resize, so that a bad count does not allocate its sectors first.
	if (t.SectorsCount > STX_MAX_SECTORS_PER_TRACK)
		return Fail("more sectors than fit on a track", index);
	t.Sectors.resize(t.SectorsCount);
	if (!(t.Flags & STX_TRACK_FLAG_SECTOR_BLOCK))
		return StandardSectors(t, record, index);

	const uint64_t descriptors = record + STX_TRACK_HEADER_BYTES;
	const uint64_t descriptor_bytes = static_cast<uint64_t>(t.SectorsCount) * STX_SECTOR_DESCRIPTOR_BYTES;
	if (!Inside(descriptors, descriptor_bytes, "the sector descriptors lie past the end of the file", index))
		return false;
	const uint64_t fuzzy = descriptors + descriptor_bytes;
	if (!Inside(fuzzy, t.FuzzySize, "the fuzzy-mask area lies past the end of the file", index))
		return false;
	t.pFuzzyData = At(fuzzy);
	const uint64_t data_area = fuzzy + t.FuzzySize;
	if (!Inside(data_area, 0, "the track data lie past the end of the file", index))
		return false;
	// Sector offsets, the track image and the timing block are all located from this point.
	t.pTrackData = At(data_area);

	// Counted from data_area, like data_end, so that the two can be compared. It stays 0 without a
	// track image.
	uint64_t image_end = 0;
	if (t.Flags & STX_TRACK_FLAG_TRACK_IMAGE) {
		uint64_t at = data_area;
		if (t.Flags & STX_TRACK_FLAG_TRACK_IMAGE_SYNC) {
			if (!Inside(at, 2, "the track image lies past the end of the file", index))
				return false;
			t.TrackImageSyncPosition = LE16(At(at));
			at += 2;
		}
		if (!Inside(at, 2, "the track image lies past the end of the file", index))
			return false;
		t.TrackImageSize = LE16(At(at));
		at += 2;
		if (!Inside(at, t.TrackImageSize, "the track image lies past the end of the file", index))
			return false;
		t.pTrackImageData = At(at);
		// Includes the words before the image: 6250 bytes without a sync position give 2 + 6250 =
		// 6252.
		image_end = at + t.TrackImageSize - data_area;
	}

	uint64_t fuzzy_used = 0, data_end = 0;
	bool timed = false;
	for (int i = 0; i < t.SectorsCount; i++)
		if (!Sector(t, data_area, descriptors + static_cast<uint64_t>(i) * STX_SECTOR_DESCRIPTOR_BYTES, i,
		            &fuzzy_used, &data_end, &timed))
			return false;
	if (!timed)
		return true;

	// The timing block follows whichever ends later, the track image or the furthest sector data.
	// With an image end of 6252 and sector data up to 5120 it starts at 6252.
	const uint64_t timing = data_area + (image_end > data_end ? image_end : data_end);
	const uint8_t *table = nullptr;
	// Files of other revisions hold no tables of their own: table stays null and their timed
	// sectors get BuiltInTiming.
	if (image.Revision == 2) {
		if (!Inside(timing, 4, "the timing block lies past the end of the file", index))
			return false;
		t.TimingFlags = LE16(At(timing));
		// The size is kept for information; the loop below checks each sector's table against the
		// file by itself.
		t.TimingSize = LE16(At(timing + 2));
		t.pTimingData = At(timing + 4);
		table = t.pTimingData;
	}
	// Like the fuzzy masks, the tables have no offsets: they are handed out in sector order to the
	// timed sectors that have data. Skipping a different set of sectors would shift all later
	// tables.
	uint64_t used = 0;
	for (StxSector &s : t.Sectors) {
		if (!(s.FdcStatus & STX_SECTOR_FLAG_VARIABLE_TIME) || (s.FdcStatus & STX_SECTOR_FLAG_RNF))
			continue;
		if (!table) {
			s.pTiming = BuiltInTiming;
			s.TimingEntries = BUILT_IN_TIMING_ENTRIES;
			continue;
		}
		// One 16-bit entry covers 16 bytes of the sector: 512 bytes take 32 entries, or 64 bytes
		// of table. The smallest sector, 128 bytes, still gets 8 entries, so TimingEntries is not
		// 0 where FDC_ReadSector_STX divides by it.
		const uint64_t bytes = static_cast<uint64_t>(s.SectorSize / 16) * 2;
		if (!Inside(timing + 4 + used, bytes, "a timing table lies past the end of the file", index))
			return false;
		s.pTiming = table + used;
		s.TimingEntries = s.SectorSize / 16;
		used += bytes;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Lookups

StxTrack *FindTrack(int drive, int track, int side)
{
	// Bad drive numbers and drives without an image end here, so a track that was found proves
	// both are in order. Callers rely on this when they index StxDrives afterwards.
	if (!ValidDrive(drive) || !StxDrives[drive].Image)
		return nullptr;
	// Same packing as in the file, side in bit 7: track 5 on side 1 is looked up as 0x85.
	const uint8_t number = static_cast<uint8_t>((track & 0x7F) | (side << 7));
	// When two records carry the same number, the first one is used.
	for (StxTrack &t : StxDrives[drive].Image->Tracks)
		if (t.TrackNumber == number)
			return &t;
	return nullptr;
}

// The sector the last ID search found, when it belongs to this track.
StxSector *NextIdSector(StxTrack *t)
{
	// The index comes from an earlier search, or from a snapshot, and this track may have fewer
	// sectors, so it is checked against this track's own list.
	if (!t || StxNextId.SectorIndex < 0 || StxNextId.SectorIndex >= static_cast<int>(t->Sectors.size()))
		return nullptr;
	return &t->Sectors[static_cast<size_t>(StxNextId.SectorIndex)];
}

// The length of a revolution in cycles, at 256 per byte. A track image's size comes first;
// otherwise MFMSize is taken, in bytes with descriptors and in bits without: 50000 bits are 6250
// bytes or 1600000 cycles. The result can be 0.
int TrackRevolution(const StxTrack &t)
{
	if (t.TrackImageSize > 0)
		return t.TrackImageSize * 256;
	if (t.Flags & STX_TRACK_FLAG_SECTOR_BLOCK)
		return t.MFMSize * 256;
	return (t.MFMSize / 8) * 256;
}

const char *FileNameOf(int drive) { return ValidDrive(drive) ? EmulationDrives[drive].sFileName : ""; }

// A write kept in the save lists: the disk has changed, and the first such
// write of each command says where its changes will go.
void KeptWrite(int drive, bool *warned, const char *command)
{
	// The flag belongs to the image and the command, so the message comes once for sector writes
	// and once for track writes until a new image is built.
	if (!*warned) {
		*warned = true;
		if (File_ExtensionMatches(FileNameOf(drive), ".zip"))
			Log_AlertDlg(LOG_INFO, "WARNING : can't save changes made with '%s' to an STX disk inside a zip file",
			             command);
		else
			Log_AlertDlg(LOG_INFO,
			             "Changes made with '%s' to an STX disk will be saved into an additional .wd1772 file",
			             command);
	}
	// Set on each write and not just the first, so the disk counts as changed again after the flag
	// has been cleared elsewhere.
	EmulationDrives[drive].bContentsChanged = 1;
}

// A saved sector's data, when the sector has one.
const StxSaveSector *SavedOf(int drive, const StxSector &s)
{
	// Null tells the reader to use the STX file's own data. The pointer leads into a vector and
	// holds until the list next grows or is cleared.
	const auto &list = StxDrives[drive].SaveSectors;
	if (s.SaveSectorIndex < 0 || s.SaveSectorIndex >= static_cast<int>(list.size()) ||
	    !list[static_cast<size_t>(s.SaveSectorIndex)].InUse)
		return nullptr;
	return &list[static_cast<size_t>(s.SaveSectorIndex)];
}

// Drops what was written, along with the kept blocks, and unlinks the image from it. Lists and
// indexes have to go together: an index left behind would point at whatever entry is added next.
void ReleaseSaveLists(int drive)
{
	StxDrives[drive].SaveSectors.clear();
	StxDrives[drive].SaveTracks.clear();
	StxDrives[drive].KeptBlocks.clear();
	// There may be no image, as after a failed insertion or in STX_Init, and then there is nothing
	// to unlink.
	if (StxDrives[drive].Image)
		for (StxTrack &t : StxDrives[drive].Image->Tracks) {
			t.SaveTrackIndex = -1;
			for (StxSector &s : t.Sectors)
				s.SaveSectorIndex = -1;
		}
}

// Attaches a saved sector to the sector of its track with the same ID
// position; false when there is none.
bool AttachSector(int drive, int index)
{
	// The entry must already be in the list: the index is not checked here.
	const StxSaveSector &saved = StxDrives[drive].SaveSectors[static_cast<size_t>(index)];
	StxTrack *t = FindTrack(drive, saved.Track, saved.Side);
	if (!t)
		return false;
	for (StxSector &s : t->Sectors) {
		// The position is compared and not the sector number, because several sectors of one track
		// can carry the same ID while their positions tell them apart.
		if (s.BitPosition == saved.BitPosition) {
			s.SaveSectorIndex = index;
			return true;
		}
	}
	return false;
}

// Links a saved track to the image's track of the same number and side; false when the image has
// none. As in AttachSector, the entry has to be in the list first.
bool AttachTrack(int drive, int index)
{
	const StxSaveTrack &saved = StxDrives[drive].SaveTracks[static_cast<size_t>(index)];
	StxTrack *t = FindTrack(drive, saved.Track, saved.Side);
	if (!t)
		return false;
	t->SaveTrackIndex = index;
	return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Drives

void STX_Init()
{
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		// With the image gone first, ReleaseSaveLists merely empties the lists.
		StxDrives[drive].Image.reset();
		ReleaseSaveLists(drive);
	}
	StxNextId = {};
}

bool STX_FileNameIsSTX(const char *name, bool allow_gz)
{
	return File_ExtensionMatches(name, ".stx") || (allow_gz && File_ExtensionMatches(name, ".stx.gz"));
}

// Checks no more than the first four bytes; the full parse comes with STX_Insert. The caller owns
// the returned bytes. On failure the size is 0 and the type NONE, both set before anything can go
// wrong.
uint8_t *STX_ReadDisk(int, const char *name, long *size, int32_t *image_type)
{
	*size = 0;
	*image_type = FLOPPY_IMAGE_TYPE_NONE;
	long length = 0;
	uint8_t *file = Floppy_ReadImageFile(name, &length);
	if (!file)
		return nullptr;
	// The zero after RSY belongs to the signature, so four bytes are compared, and the length is
	// tested first.
	if (length > 4 && memcmp(file, "RSY\0", 4) == 0) {
		*size = length;
		*image_type = FLOPPY_IMAGE_TYPE_STX;
		return file;
	}
	Log_AlertDlg(LOG_ERROR, "Error : %s is not a valid STX image\n", name);
	free(file);
	return nullptr;
}

// Parses all tracks or returns null with the reason: one bad record refuses the file, and what was
// built so far is freed with the unique_ptr. Nothing is copied but the numbers, so the buffer must
// outlive the result.
std::unique_ptr<StxImage> STX_BuildStruct(const uint8_t *buffer, long size, std::string *error)
{
	// A missing buffer counts as an empty file and fails at the header check with its usual
	// reason.
	if (!buffer || size < 0)
		size = 0;
	Parser parser(buffer, size, error);
	if (!parser.Inside(0, STX_HEADER_BYTES, "the file is shorter than its header", -1))
		return nullptr;
	if (memcmp(buffer, "RSY\0", 4) != 0) {
		parser.Fail("the file does not start with RSY", -1);
		return nullptr;
	}
	// Tracks and sectors are the allocations here; running out of memory is reported like a bad
	// file instead of leaving the function as an exception.
	try {
		auto image = std::make_unique<StxImage>();
		memcpy(image->FileID, buffer, 4);
		image->Version = LE16(buffer + 4);
		image->ImagingTool = LE16(buffer + 6);
		image->Reserved1 = LE16(buffer + 8);
		// A single byte, so a file has at most 255 track records.
		image->TracksCount = buffer[10];
		image->Revision = buffer[11];
		image->Reserved2 = LE32(buffer + 12);
		image->Tracks.resize(image->TracksCount);
		uint64_t record = STX_HEADER_BYTES;
		for (int i = 0; i < image->TracksCount; i++) {
			StxTrack &t = image->Tracks[static_cast<size_t>(i)];
			if (!parser.Track(*image, record, i, t))
				return nullptr;
			// The records form a chain: the first is at 16, and with a BlockSize of 5000 the next
			// is at 5016. Track has already checked that this stays within the file.
			record += t.BlockSize;
		}
		return image;
	} catch (const std::bad_alloc &) {
		parser.Fail("out of memory", -1);
		return nullptr;
	}
}

namespace {

// `count` bytes as hex, 16 a line, each line after its offset
void ListBytes(const char *what, const uint8_t *bytes, size_t count)
{
	fprintf(stderr, "      %s (%zu bytes):\n", what, count);
	// 40 bytes give lines at 0000, 0010 and 0020, the last with 8 values.
	for (size_t at = 0; at < count; at += 16) {
		fprintf(stderr, "        %4.4zx:", at);
		for (size_t i = at; i < count && i < at + 16; i++)
			fprintf(stderr, " %2.2x", bytes[i]);
		fputc('\n', stderr);
	}
}

void ListSector(const StxSector &s, int index, unsigned dumps)
{
	fprintf(stderr,
	        "    sector %d: ID track=%d head=%d sector=%d size=%d CRC=%4.4x BitPosition=%d ReadTime=%d "
	        "FdcStatus=%2.2x DataOffset=0x%x SectorSize=%d\n",
	        index, s.ID_Track, s.ID_Head, s.ID_Sector, s.ID_Size, s.ID_CRC, s.BitPosition, s.ReadTime,
	        s.FdcStatus, s.DataOffset, s.SectorSize);
	// The pointers are null for parts the sector does not have, such as the data of a sector with
	// the RNF bit, so those are left out even when asked for.
	if ((dumps & STX_LIST_SECTOR_DATA) && s.pData != nullptr)
		ListBytes("data", s.pData, s.SectorSize);
	if ((dumps & STX_LIST_FUZZY_MASK) && s.pFuzzyMask != nullptr)
		ListBytes("fuzzy mask", s.pFuzzyMask, s.SectorSize);
	// TimingEntries counts 16-bit words, hence twice as many bytes.
	if ((dumps & STX_LIST_TIMINGS) && s.pTiming != nullptr)
		ListBytes("timings", s.pTiming, static_cast<size_t>(s.TimingEntries) * 2);
}

} // namespace

// The listing starts after the parse has succeeded, so a refused file prints nothing here and its
// reason is in error. The returned image is the same one STX_BuildStruct would give.
std::unique_ptr<StxImage> STX_BuildStructListing(const uint8_t *buffer, long size, unsigned dumps,
                                                 std::string *error)
{
	std::unique_ptr<StxImage> image = STX_BuildStruct(buffer, size, error);
	if (image == nullptr)
		return nullptr;
	// The precision of 4 stops the ID at its field's end and does not depend on a terminator
	// there.
	fprintf(stderr,
	        "STX header ID='%.4s' Version=%4.4x ImagingTool=%4.4x Reserved1=%4.4x TrackCount=%d Revision=%2.2x "
	        "Reserved2=%x\n",
	        image->FileID, image->Version, image->ImagingTool, image->Reserved1, image->TracksCount, image->Revision,
	        image->Reserved2);
	for (size_t i = 0; i < image->Tracks.size(); i++) {
		const StxTrack &t = image->Tracks[i];
		fprintf(stderr,
		        "  track %zu: track=%d side=%d BlockSize=%u FuzzySize=%u SectorsCount=%d Flags=%4.4x "
		        "MFMSize=%d RecordType=%2.2x TrackImageSize=%d\n",
		        i, t.TrackNumber & 0x7F, t.TrackNumber >> 7, t.BlockSize, t.FuzzySize, t.SectorsCount, t.Flags,
		        t.MFMSize, t.RecordType, t.TrackImageSize);
		if ((dumps & STX_LIST_TRACK_IMAGE) && t.pTrackImageData != nullptr)
			ListBytes("track image", t.pTrackImageData, t.TrackImageSize);
		for (size_t j = 0; j < t.Sectors.size(); j++)
			ListSector(t.Sectors[j], static_cast<int>(j), dumps);
	}
	return image;
}

// Owned by the drive: the pointer ends with the next insertion, ejection, STX_Init or snapshot
// load.
const StxImage *STX_DriveImage(int drive) { return ValidDrive(drive) ? StxDrives[drive].Image.get() : nullptr; }

// Parses the image, forgets what was written to the former disk, then reads the save file beside
// the image. The buffer is not copied and has to stay until the disk is ejected. A save file that
// cannot be read does not fail the insertion.
bool STX_Insert(int drive, const char *name, const uint8_t *buffer, long size)
{
	if (!ValidDrive(drive))
		return false;
	fprintf(stderr, "STX : STX_Insert_internal drive=%d file=%s buf=%p size=%ld\n", drive, name,
	        static_cast<const void *>(buffer), size);
	std::string why;
	// The former image is replaced even when the new one is refused, so a failure leaves the drive
	// without an image.
	StxDrives[drive].Image = STX_BuildStruct(buffer, size, &why);
	ReleaseSaveLists(drive);
	if (!StxDrives[drive].Image) {
		fprintf(stderr, "STX : STX_Insert_internal drive=%d file=%s buf=%p size=%ld, error in STX_BuildStruct\n",
		        drive, name, static_cast<const void *>(buffer), size);
		Log_AlertDlg(LOG_ERROR, "Image '%s' is not a valid STX image (%s) and cannot be inserted.", name,
		             why.c_str());
		return false;
	}
	// Comes last because its saved sectors are attached to the tracks of the image just built, and
	// because the release above would discard them.
	STX_LoadSaveFile(drive, name, buffer, size);
	return true;
}

// Drops the written sectors and tracks without saving them: STX_WriteDisk has to run before this
// if they are to be kept.
bool STX_Eject(int drive)
{
	if (!ValidDrive(drive))
		return true;
	fprintf(stderr, "STX : STX_Eject drive=%d\n", drive);
	ReleaseSaveLists(drive);
	StxDrives[drive].Image.reset();
	StxDrives[drive].SaveFileUnread = false;
	return true;
}

// ---------------------------------------------------------------------------
// The controller's operations

int FDC_RevolutionCycles_STX(int drive, int track, int side)
{
	// A track the image does not have still turns at the standard speed, so the index pulses go
	// on.
	const StxTrack *t = FindTrack(drive, track, side);
	if (!t)
		return STX_REVOLUTION_DEFAULT;
	const int cycles = TrackRevolution(*t);
	// A track that claims no length would stop the disk's index pulses.
	return cycles > 0 ? cycles : STX_REVOLUTION_DEFAULT;
}

// Cycles until the next ID field passes the head, or -1 when there is none to wait for. As a side
// effect it records that sector in StxNextId, and the read, write and read-address operations work
// on that record, so a search has to come before them.
int FDC_NextIdDelay_STX(int drive, int heads, int track, int side)
{
	const int p = FDC_IndexPosition(nullptr);
	// A negative index position gives no point to search from, and a drive with one head has
	// nothing on side 1.
	if (p < 0 || (side == 1 && heads == 1))
		return -1;
	const StxTrack *t = FindTrack(drive, track, side);
	if (!t || t->Sectors.empty())
		return -1;
	int index = -1, delay = 0;
	// Takes the first sector in the file's order that lies past the head. Strictly past: a head
	// exactly on a position waits for the following one.
	for (size_t i = 0; i < t->Sectors.size(); i++) {
		const int at = t->Sectors[i].BitPosition * 32;
		if (p < at) {
			index = static_cast<int>(i);
			delay = at - p;
			break;
		}
	}
	// No ID field is left in this revolution, so the first one of the next is awaited. With
	// 1600000 cycles a turn, the head at 1590000 and a first position of 608: 10000 + 608 * 32 =
	// 29456.
	if (index < 0) {
		index = 0;
		delay = FDC_RevolutionCycles_STX(drive, track, side) - p + t->Sectors[0].BitPosition * 32;
	}
	const StxSector &s = t->Sectors[static_cast<size_t>(index)];
	// Written after a sector is found; the returns of -1 above leave the former record as it was.
	StxNextId.SectorIndex = index;
	StxNextId.ID_Track = s.ID_Track;
	StxNextId.ID_Sector = s.ID_Sector;
	StxNextId.ID_Size = s.ID_Size;
	// It takes both bits to make the ID field bad. The CRC bit alone concerns the data, and the
	// RNF bit alone means an intact ID field without data.
	StxNextId.ID_CrcOk = (s.FdcStatus & (STX_SECTOR_FLAG_CRC | STX_SECTOR_FLAG_RNF)) ==
	                             (STX_SECTOR_FLAG_CRC | STX_SECTOR_FLAG_RNF)
	                         ? 0
	                         : 1;
	// 1024 cycles are 4 bytes, the three A1 marks and the FE before the position. The delay
	// therefore runs to the start of the sync marks: 29456 becomes 28432.
	return delay - 1024;
}

uint8_t FDC_NextIdTrack_STX() { return StxNextId.ID_Track; }
uint8_t FDC_NextIdSector_STX() { return StxNextId.ID_Sector; }
uint8_t FDC_NextIdSize_STX() { return StxNextId.ID_Size; }
uint8_t FDC_NextIdCrcOk_STX() { return StxNextId.ID_CrcOk; }

namespace {

// The sector the last ID search found on this track, or null with the
// operation's line on standard error (`number` names the sector there).
StxSector *FoundSector(const char *op, int drive, int track, int side, int number)
{
	// A track that is not found goes in as null and comes out as null, so both cases share the one
	// warning.
	StxSector *s = NextIdSector(FindTrack(drive, track, side));
	if (!s)
		Log_Throttled(stx_lines, LOG_WARN, "%s drive=%d track=%d side=%d sector=%d returns null !\n", op, drive, track,
		              side, number);
	return s;
}

} // namespace

// Puts the sector's bytes into the track buffer, each with its duration. The sector read is the
// one in StxNextId; the sector argument appears just in the trace. Written data come before the
// STX file's own.
uint8_t FDC_ReadSector_STX(int drive, int track, int sector, int side, int *size)
{
	StxSector *s = FoundSector("FDC_ReadSector_STX", drive, track, side, StxNextId.SectorIndex);
	if (!s)
		return FDC_STR_RNF;
	// Must come before any use of the data, since such a sector has a null pData.
	if (s->FdcStatus & STX_SECTOR_FLAG_RNF)
		return FDC_STR_RNF;
	if (size)
		*size = s->SectorSize;
	const int n = s->SectorSize;
	const StxSaveSector *saved = SavedOf(drive, *s);
	double accumulated = 0;
	if (saved) {
		LOG_TRACE(TRACE_FDC, "fdc stx read sector drive=%d track=%d sect=%d side=%d using saved sector=%d\n", drive,
		          track, sector, side, s->SaveSectorIndex);
		// A rewritten sector has lost its fuzzy bits and special timing: its bytes take the
		// standard 256 cycles each.
		const double total = n * 256.0;
		for (int j = 0; j < n; j++) {
			// Saved data can be shorter than the sector when they come from a save file or a
			// snapshot; the rest reads as zeros.
			const uint8_t byte = j < static_cast<int>(saved->Data.size()) ? saved->Data[static_cast<size_t>(j)] : 0;
			const uint16_t timing = Nearest(total * (j + 1) / n - accumulated);
			accumulated += timing;
			FDC_TrackBuffer_AddTimed(byte, timing);
		}
	} else {
		// ReadTime counts units of 8 cycles, and 0 stands for the standard speed: 512 bytes then
		// take 131072 cycles. A ReadTime of 16480 gives 131840, or 257.5 a byte.
		const double total = s->ReadTime ? s->ReadTime * 8.0 : n * 256.0;
		for (int j = 0; j < n; j++) {
			uint8_t byte = s->pData[j];
			if (s->pFuzzyMask) {
				const uint8_t r = static_cast<uint8_t>(HostRandom_Next());
				// Mask bits of 1 keep the file's bit and bits of 0 take a random one, drawn anew
				// at each read. With a mask of 0xF0, 0x5A reads as 5 in the high digit and
				// anything in the low one.
				byte = static_cast<uint8_t>((byte & s->pFuzzyMask[j]) | (r & ~s->pFuzzyMask[j]));
			}
			uint16_t timing;
			if (s->pTiming) {
				// Each table entry times its own 16 bytes, so the running sum starts again with
				// each group.
				if (j % 16 == 0)
					accumulated = 0;
				// A table shorter than the sector (the built-in one under a
				// 1024-byte sector) starts over.
				const int entry = (j / 16) % s->TimingEntries;
				// The entry gives the duration of 16 bytes: 0x007F makes 127 * 32 + 28 = 4092
				// cycles, just under the standard 4096, and 0x0085 makes 4284.
				const uint16_t v = static_cast<uint16_t>(BE16(s->pTiming + 2 * entry) * 32 + 28);
				timing = Nearest(((j % 16) + 1) * v / 16.0 - accumulated);
			} else {
				// Each duration is the rounded end time less what was already given out, so
				// rounding errors do not add up. At 257.5 cycles a byte the first gets 258 and the
				// second 515 - 258 = 257.
				timing = Nearest(total * (j + 1) / n - accumulated);
			}
			accumulated += timing;
			FDC_TrackBuffer_AddTimed(byte, timing);
		}
	}
	// The file's flags use the same bits as the controller's status, so they are passed on as they
	// are. With a CRC error the bytes have been delivered all the same.
	return s->FdcStatus & (STX_SECTOR_FLAG_CRC | STX_SECTOR_FLAG_RECORD_TYPE);
}

// Copies the track buffer into the drive's save list; the image's own bytes stay untouched. The
// first write to a sector makes an entry and later ones overwrite it. Sectors with the RNF or CRC
// bit are refused.
uint8_t FDC_WriteSector_STX(int drive, int track, int sector, int side, int size)
{
	StxSector *s = FoundSector("FDC_WriteSector_STX", drive, track, side, StxNextId.SectorIndex);
	if (!s)
		return FDC_STR_RNF;
	if (s->FdcStatus & STX_SECTOR_FLAG_RNF)
		return FDC_STR_RNF;
	if (s->FdcStatus & STX_SECTOR_FLAG_CRC)
		return FDC_STR_CRC_ERROR;
	auto &list = StxDrives[drive].SaveSectors;
	StxSaveSector *saved = nullptr;
	if (s->SaveSectorIndex >= 0 && s->SaveSectorIndex < static_cast<int>(list.size()))
		saved = &list[static_cast<size_t>(s->SaveSectorIndex)];
	if (!saved) {
		try {
			// The entry is complete before it joins the list, so running out of memory leaves both
			// the list and the sector's index unchanged.
			StxSaveSector entry{};
			entry.Track = static_cast<uint8_t>(track);
			entry.Side = static_cast<uint8_t>(side);
			entry.BitPosition = s->BitPosition;
			entry.ID_Track = s->ID_Track;
			entry.ID_Head = s->ID_Head;
			entry.ID_Sector = s->ID_Sector;
			entry.ID_Size = s->ID_Size;
			entry.ID_CRC = s->ID_CRC;
			// Takes its full size at once, so a shorter first write leaves zeros behind its bytes.
			// A shorter later write leaves the earlier bytes there.
			entry.Data.assign(s->SectorSize, 0);
			entry.InUse = true;
			list.push_back(std::move(entry));
		} catch (const std::bad_alloc &) {
			Log_Throttled(stx_lines, LOG_WARN,
			              "FDC_WriteSector_STX drive=%d track=%d side=%d sector=%d malloc error !\n", drive, track,
			              side, sector);
			return FDC_STR_RNF;
		}
		// Index and pointer are taken after the push, which may have moved the whole list.
		s->SaveSectorIndex = static_cast<int32_t>(list.size() - 1);
		saved = &list.back();
	}
	saved->InUse = true;
	// Limited by both the bytes offered and the saved data, which may be shorter than the sector
	// after a load.
	const int count = size < static_cast<int>(saved->Data.size()) ? size : static_cast<int>(saved->Data.size());
	for (int i = 0; i < count; i++)
		saved->Data[static_cast<size_t>(i)] = FDC_TrackBuffer_ByteAt(i);
	KeptWrite(drive, &StxDrives[drive].Image->WarnedWriteSector, "write sector");
	return 0;
}

// Sends the six bytes of the ID field: track, head, sector, size and the CRC, high byte first.
// They come from the file as recorded, so a wrong CRC reaches the guest as it is. A sector without
// data still answers.
uint8_t FDC_ReadAddress_STX(int drive, int track, int sector, int side)
{
	StxSector *s = FoundSector("FDC_ReadAddress_STX", drive, track, side, sector);
	if (!s)
		return FDC_STR_RNF;
	for (uint8_t b : {s->ID_Track, s->ID_Head, s->ID_Sector, s->ID_Size, static_cast<uint8_t>(s->ID_CRC >> 8),
	                  static_cast<uint8_t>(s->ID_CRC)})
		FDC_TrackBuffer_Add(b);
	return (s->FdcStatus & (STX_SECTOR_FLAG_CRC | STX_SECTOR_FLAG_RNF)) == (STX_SECTOR_FLAG_CRC | STX_SECTOR_FLAG_RNF)
	           ? FDC_STR_CRC_ERROR
	           : 0;
}

namespace {

void AddRandomBytes(int count)
{
	for (int i = 0; i < count; i++)
		FDC_TrackBuffer_Add(static_cast<uint8_t>(HostRandom_Next()));
}

void AddRun(uint8_t byte, int count)
{
	for (int i = 0; i < count; i++)
		FDC_TrackBuffer_Add(byte);
}

// A standard track around the sectors of a track recorded without its
// image: gaps, sync marks, ID fields and data with their CRCs.
void BuildStandardTrack(int drive, const StxTrack &t, int length, int track, int side)
{
	// Together with the 12 zeros, three A1 marks and FE this puts the first ID field at byte 76,
	// which is bit 608.
	AddRun(0x4E, 60);
	for (size_t i = 0; i < t.Sectors.size(); i++) {
		const StxSector &s = t.Sectors[i];
		// 102 is everything a sector adds besides its data: 12 + 3 + 7 + 22 + 12 + 4 + 2 + 40. In
		// 6250 bytes ten 512-byte sectors fit, ending at 6200; an eleventh would need 6814. The
		// buffer's size counts from the start of the track, so it must be empty on entry.
		if (s.SectorSize + FDC_TrackBuffer_Size() + 102 >= length) {
			Log_Throttled(
					stx_lines, LOG_WARN,
					"fdc stx : no track image for read track drive=%d track=%d side=%d, too many data sector=%d\n",
					drive, track, side, static_cast<int>(i));
			break;
		}
		AddRun(0x00, 12);
		AddRun(0xA1, 3);
		// The recorded CRC is used and not a computed one, so an ID field with a bad CRC stays
		// bad.
		for (uint8_t b : {uint8_t{0xFE}, s.ID_Track, s.ID_Head, s.ID_Sector, s.ID_Size,
		                  static_cast<uint8_t>(s.ID_CRC >> 8), static_cast<uint8_t>(s.ID_CRC)})
			FDC_TrackBuffer_Add(b);
		AddRun(0x4E, 22);
		AddRun(0x00, 12);
		uint16_t crc;
		// The data field's CRC starts with its own three A1 marks and the FB mark, so the sum
		// begins anew here for each sector.
		Crc16_Init(&crc);
		for (uint8_t b : {0xA1, 0xA1, 0xA1, 0xFB}) {
			Crc16_AddByte(&crc, b);
			FDC_TrackBuffer_Add(b);
		}
		const StxSaveSector *saved = SavedOf(drive, s);
		// A sector with the RNF bit has size 0 and gets its ID field followed by an empty data
		// field.
		for (int j = 0; j < s.SectorSize; j++) {
			uint8_t byte = 0;
			if (saved)
				byte = j < static_cast<int>(saved->Data.size()) ? saved->Data[static_cast<size_t>(j)] : 0;
			else if (s.pData)
				byte = s.pData[j];
			Crc16_AddByte(&crc, byte);
			FDC_TrackBuffer_Add(byte);
		}
		// Computed over the bytes just sent, so it also matches sectors that were written since.
		FDC_TrackBuffer_Add(static_cast<uint8_t>(crc >> 8));
		FDC_TrackBuffer_Add(static_cast<uint8_t>(crc));
		AddRun(0x4E, 40);
	}
	// Fills up to the track's length with gap bytes; a track that is already that long gets none.
	if (FDC_TrackBuffer_Size() < length)
		AddRun(0x4E, length - FDC_TrackBuffer_Size());
}

} // namespace

// Takes the best source there is: the recorded track image, else a standard track built around the
// sectors, else random bytes as from an unformatted track. Just a drive without an image gives an
// error.
uint8_t FDC_ReadTrack_STX(int drive, int track, int side)
{
	if (!ValidDrive(drive) || !StxDrives[drive].Image) {
		Log_Throttled(stx_lines, LOG_WARN, "FDC_ReadTrack_STX drive=%d track=%d side=%d, no image buffer !\n", drive,
		              track, side);
		return FDC_STR_RNF;
	}
	const StxTrack *t = FindTrack(drive, track, side);
	if (!t) {
		Log_Throttled(
				stx_lines, LOG_WARN,
				"fdc stx : track info not found for read track drive=%d track=%d side=%d, returning random bytes\n",
				drive, track, side);
		AddRandomBytes(FDC_TrackLengthBytes(drive));
		return 0;
	}
	if (t->TrackImageSize > 0) {
		const int n = t->TrackImageSize;
		double accumulated = 0;
		for (int j = 0; j < n; j++) {
			// Spreads the image over one standard revolution whatever its length: 6250 bytes take
			// 256 cycles each, 6400 take 250. The duration is again the end time less the sum so
			// far.
			const uint16_t timing = Nearest(static_cast<double>(j + 1) * STX_REVOLUTION_DEFAULT / n - accumulated);
			accumulated += timing;
			FDC_TrackBuffer_AddTimed(t->pTrackImageData[j], timing);
		}
		return 0;
	}
	// Without descriptors MFMSize counts bits, as in TrackRevolution.
	const int length = (t->Flags & STX_TRACK_FLAG_SECTOR_BLOCK) ? t->MFMSize : t->MFMSize / 8;
	if (t->Sectors.empty()) {
		Log_Throttled(stx_lines, LOG_WARN,
		              "fdc stx : no track image and no sector for read track drive=%d track=%d side=%d, building an "
		              "unformatted track\n",
		              drive, track, side);
		AddRandomBytes(length);
		return 0;
	}
	Log_Throttled(stx_lines, LOG_WARN,
	              "fdc stx : no track image for read track drive=%d track=%d side=%d, building a standard track\n",
	              drive, track, side);
	BuildStandardTrack(drive, *t, length, track, side);
	return 0;
}

// Keeps the whole written track in the save list and drops the sectors saved on it before. A later
// sector write makes a new entry on top of it.
uint8_t FDC_WriteTrack_STX(int drive, int track, int side, int size)
{
	StxTrack *t = FindTrack(drive, track, side);
	if (!t || StxDrives[drive].Image->Tracks.empty()) {
		Log_Throttled(stx_lines, LOG_WARN, "FDC_WriteTrack_STX drive=%d track=%d side=%d returns null !\n", drive,
		              track, side);
		return FDC_STR_CRC_ERROR;
	}
	auto &tracks = StxDrives[drive].SaveTracks;
	// The save file and the snapshot both store a track's length in 16 bits, so longer data are
	// cut to 65535 bytes.
	const int length = size < 0 ? 0 : size > 0xFFFF ? 0xFFFF : size;
	try {
		// The bytes are gathered before any list is touched, so a failed allocation leaves the
		// earlier track and its sectors in place.
		std::vector<uint8_t> data(static_cast<size_t>(length));
		for (int i = 0; i < length; i++)
			data[static_cast<size_t>(i)] = FDC_TrackBuffer_ByteAt(i);
		if (t->SaveTrackIndex >= 0 && t->SaveTrackIndex < static_cast<int>(tracks.size())) {
			tracks[static_cast<size_t>(t->SaveTrackIndex)].Data = std::move(data);
		} else {
			tracks.push_back({static_cast<uint8_t>(track), static_cast<uint8_t>(side), std::move(data)});
			t->SaveTrackIndex = static_cast<int32_t>(tracks.size() - 1);
		}
	} catch (const std::bad_alloc &) {
		Log_Throttled(stx_lines, LOG_WARN, "FDC_WriteTrack_STX drive=%d track=%d side=%d malloc error !\n", drive,
		              track, side);
		return FDC_STR_CRC_ERROR;
	}
	// The new track has none of the sectors written before on it.
	auto &sectors = StxDrives[drive].SaveSectors;
	// The entries are emptied and marked unused, not erased, because sectors of other tracks refer
	// to the entries behind them by index. Writers of the save file skip them.
	for (StxSector &s : t->Sectors) {
		if (s.SaveSectorIndex >= 0 && s.SaveSectorIndex < static_cast<int>(sectors.size())) {
			StxSaveSector &old = sectors[static_cast<size_t>(s.SaveSectorIndex)];
			old.Data.clear();
			old.Data.shrink_to_fit();
			old.InUse = false;
		}
		// Unlinked as well, so that the next write makes a new entry with data of the sector's
		// full size; the old one has none left.
		s.SaveSectorIndex = -1;
	}
	KeptWrite(drive, &StxDrives[drive].Image->WarnedWriteTrack, "write track");
	return 0;
}

// ---------------------------------------------------------------------------
// The ".wd1772" write-back file

bool STX_FileNameToSave(const char *image_name, char *out, size_t out_size)
{
	if (!image_name || !out || out_size == 0)
		return false;
	const size_t len = strlen(image_name);
	size_t cut = 0;
	// The number of characters to cut: "disk.stx.gz" and "disk.stx" both become "disk.wd1772".
	if (File_ExtensionMatches(image_name, ".stx.gz"))
		cut = 7;
	else if (File_ExtensionMatches(image_name, ".stx"))
		cut = 4;
	else
		return false;
	const size_t limit = out_size < STX_SAVE_NAME_MAX ? out_size : STX_SAVE_NAME_MAX;
	const int written = snprintf(out, limit, "%.*s.wd1772", static_cast<int>(len - cut), image_name);
	// A name that was cut short would be another file's name, so it is refused.
	return written >= 0 && static_cast<size_t>(written) < limit;
}

bool STX_SaveFileWritable(const char *image_name)
{
	char save[FILE_PATH_MAX];
	if (!STX_FileNameToSave(image_name, save, sizeof save))
		return false;
	return HostFs_MayReplace(save);
}

// Counts the entries in use, not the length of the list, which keeps the unused ones that
// FDC_WriteTrack_STX leaves. The save file's header needs this number.
int STX_SavedSectorsInUse(int drive)
{
	if (!ValidDrive(drive))
		return 0;
	int n = 0;
	for (const StxSaveSector &s : StxDrives[drive].SaveSectors)
		n += s.InUse ? 1 : 0;
	return n;
}

int STX_SavedTracks(int drive) { return ValidDrive(drive) ? static_cast<int>(StxDrives[drive].SaveTracks.size()) : 0; }

namespace {

// High byte first: 0x1234 in 2 bytes gives 12 34. Bits above the given width are dropped.
void PutBE(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
	for (int i = bytes - 1; i >= 0; i--)
		out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t> &out, const char *tag) { out.insert(out.end(), tag, tag + 4); }

// Renames the ".wd1772" file `save` to "<name>-unread[-n].wd1772" beside it,
// a name no file has; false when it cannot be moved.
bool KeepUnreadSaveFile(const char *save, char *kept, size_t size)
{
	// The name must end in ".wd1772", as those from STX_FileNameToSave do; a shorter one would
	// make the subtraction wrap.
	const size_t stem = strlen(save) - strlen(".wd1772");
	// Tries "disk-unread.wd1772" first, then "disk-unread-2.wd1772" and so on up to 99. Only a
	// name already taken leads to the next; a name too long or a failed rename ends the search.
	for (int n = 1; n <= 99; n++) {
		char number[8] = "";
		if (n > 1)
			snprintf(number, sizeof number, "-%d", n);
		const int written = snprintf(kept, size, "%.*s-unread%s.wd1772", static_cast<int>(stem), save, number);
		if (written < 0 || static_cast<size_t>(written) >= size)
			break;
		if (File_Exists(kept) || File_DirExists(kept))
			continue;
		if (HostFs_Rename(save, kept) == 0)
			return true;
		break;
	}
	fprintf(stderr, "STX_WriteDisk: the unread save file %s could not be kept: %s\n", save, strerror(errno));
	return false;
}

} // namespace

// Builds the file in memory and saves it in one call: a 16-byte header with the two counts, the
// sectors in use, the tracks, then the kept blocks. STX_ParseSaveFile reads the same layout, so
// the two must change together.
bool STX_WriteSaveFile(int drive, const char *path)
{
	if (!ValidDrive(drive))
		return false;
	const StxDriveState &d = StxDrives[drive];
	std::vector<uint8_t> out;
	try {
		out.insert(out.end(), {'W', 'D', '1', '7', '7', '2', 1, 0});
		// Has to match the SECT blocks written below, because the parser refuses a block beyond
		// the count.
		PutBE(out, static_cast<uint32_t>(STX_SavedSectorsInUse(drive)), 4);
		PutBE(out, static_cast<uint32_t>(d.SaveTracks.size()), 4);
		for (const StxSaveSector &s : d.SaveSectors) {
			if (!s.InUse)
				continue;
			PutTag(out, "SECT");
			// A block's size leaves out the tag but includes its own 4 bytes: 4 for the size, 12
			// for the fields, then the data. 512 bytes of data give 528, and the whole block takes
			// 532.
			PutBE(out, static_cast<uint32_t>(s.Data.size() + 16), 4);
			out.insert(out.end(), {s.Track, s.Side});
			PutBE(out, s.BitPosition, 2);
			out.insert(out.end(), {s.ID_Track, s.ID_Head, s.ID_Sector, s.ID_Size});
			PutBE(out, s.ID_CRC, 2);
			PutBE(out, static_cast<uint32_t>(s.Data.size()), 2);
			out.insert(out.end(), s.Data.begin(), s.Data.end());
		}
		for (const StxSaveTrack &t : d.SaveTracks) {
			PutTag(out, "TRCK");
			// 4 for the size, then track, side and a 2-byte length: 6250 bytes of data give 6258.
			PutBE(out, static_cast<uint32_t>(t.Data.size() + 8), 4);
			out.insert(out.end(), {t.Track, t.Side});
			PutBE(out, static_cast<uint32_t>(t.Data.size()), 2);
			out.insert(out.end(), t.Data.begin(), t.Data.end());
		}
		out.insert(out.end(), d.KeptBlocks.begin(), d.KeptBlocks.end());
	} catch (const std::bad_alloc &) {
		return false;
	}
	return File_Save(path, out.data(), out.size(), false);
}

bool STX_WriteDisk(int drive, const char *image_name)
{
	fprintf(stderr, "stx write <%s>\n", image_name);
	if (!STX_FileNameIsSTX(image_name, true)) {
		Log_AlertDlg(LOG_INFO, "WARNING : can't save changes made to this STX disk, bad file extension");
		return false;
	}
	// With nothing written there is nothing to lose, so this is a success and an existing save
	// file stays untouched.
	if (STX_SavedSectorsInUse(drive) == 0 && STX_SavedTracks(drive) == 0)
		return true;
	char save[FILE_PATH_MAX];
	if (!STX_FileNameToSave(image_name, save, sizeof save)) {
		fprintf(stderr, "STX_WriteDisk drive=%d file=%s, error STX_FileNameToSave\n", drive, image_name);
		return false;
	}
	fprintf(stderr, "stx write <%s>\n", save);
	// Nothing is renamed or written through a link that leads out of the
	// shared folder, or that took a folder's place since a remote line's
	// name for the disk was checked.
	if (!HostFs_MayUse(save, HostFsUse::File))
		return false;
	// A file that could not be read holds what this one would not: it is
	// kept under a name of its own first.
	if (StxDrives[drive].SaveFileUnread && File_Exists(save)) {
		char kept[FILE_PATH_MAX];
		if (!KeepUnreadSaveFile(save, kept, sizeof kept))
			return false;
		// Cleared once the old file is out of the way; otherwise the next write would move the
		// good file made below.
		StxDrives[drive].SaveFileUnread = false;
		Log_AlertDlg(LOG_ERROR, "The STX save file '%s' that could not be read was kept as '%s'.", save, kept);
	}
	// Written whole or not at all: a failed write leaves the old file.
	if (!STX_WriteSaveFile(drive, save)) {
		fprintf(stderr, "STX_WriteDisk drive=%d file=%s, error fopen\n", drive, image_name);
		return false;
	}
	return true;
}

// Reads a save file into the drive's lists and links each entry to the image, which must be in
// place already. It is all or nothing: the first bad block, or one that fits no track or sector of
// the image, empties the lists again.
bool STX_ParseSaveFile(int drive, const uint8_t *bytes, long size, const char *file_name)
{
	if (!ValidDrive(drive))
		return false;
	ReleaseSaveLists(drive);
	const uint64_t length = size > 0 ? static_cast<uint64_t>(size) : 0;
	// The length is tested first, so the bytes are not looked at when the size is 0 or negative.
	if (length < 6 || memcmp(bytes, "WD1772", 6) != 0) {
		fprintf(stderr, "STX_LoadSaveFile drive=%d file=%s bad header\n", drive, file_name);
		return false;
	}
	if (length < 16 || bytes[6] != 1 || bytes[7] != 0) {
		fprintf(stderr, "STX_LoadSaveFile drive=%d file=%s bad version 0x%x revision 0x%x\n", drive, file_name,
		        length > 6 ? bytes[6] : 0, length > 7 ? bytes[7] : 0);
		return false;
	}
	const uint32_t sector_count = BE32(bytes + 8), track_count = BE32(bytes + 12);
	StxDriveState &d = StxDrives[drive];
	// Every block takes at least 12 bytes: counts the file cannot hold are
	// refused before any list is made for them.
	if (sector_count > length / 12) {
		Log_AlertDlg(LOG_ERROR, "Error loading STX sectors save file malloc size=%d in drive %d",
		             static_cast<int>(sector_count), drive);
		return false;
	}
	if (track_count > length / 12) {
		Log_AlertDlg(LOG_ERROR, "Error loading STX tracks save file malloc size=%d in drive %d",
		             static_cast<int>(track_count), drive);
		return false;
	}
	bool ok = true;
	uint32_t sectors_read = 0, tracks_read = 0;
	uint64_t pos = 16;
	try {
		d.SaveSectors.reserve(sector_count);
		d.SaveTracks.reserve(track_count);
		while (ok && pos < length) {
			// The tag and the size need 8 bytes; fewer at the end of the file are no block.
			if (length - pos < 8) {
				ok = false;
				break;
			}
			const uint8_t *block = bytes + pos;
			const uint32_t block_size = BE32(block + 4);
			// The size counts from behind the tag, so 4 is its least value. At least 8 bytes are
			// left here, so the subtraction cannot wrap. With 532 bytes left, up to 528 pass.
			if (block_size < 4 || block_size > length - pos - 4) {
				// its data would pass the end of the file
				const bool track = memcmp(block, "TRCK", 4) == 0;
				Log_AlertDlg(LOG_ERROR, "Error loading STX save file %s block %d in drive %d", track ? "TRCK" : "SECT",
				             static_cast<int>(track ? tracks_read : sectors_read), drive);
				ok = false;
				break;
			}
			if (memcmp(block, "SECT", 4) == 0) {
				// The length field ends at byte 20 of the block, so it is read only when the size
				// of 16 plus the tag covers it.
				const uint16_t data_length = block_size >= 16 ? BE16(block + 18) : 0;
				if (sectors_read >= sector_count || block_size < 16 || data_length > block_size - 16) {
					Log_AlertDlg(LOG_ERROR, "Error loading STX save file SECT block %d in drive %d",
					             static_cast<int>(sectors_read), drive);
					ok = false;
					break;
				}
				StxSaveSector s{};
				s.Track = block[8];
				s.Side = block[9];
				s.BitPosition = BE16(block + 10);
				s.ID_Track = block[12];
				s.ID_Head = block[13];
				s.ID_Sector = block[14];
				s.ID_Size = block[15];
				s.ID_CRC = BE16(block + 16);
				s.Data.assign(block + 20, block + 20 + data_length);
				s.InUse = true;
				d.SaveSectors.push_back(std::move(s));
				// The list started empty and gets one entry per SECT block, so sectors_read is the
				// index of the entry just pushed.
				if (!AttachSector(drive, static_cast<int>(sectors_read))) {
					Log_AlertDlg(LOG_ERROR, "Error restoring STX save buffer for sector=%d in drive %d",
					             static_cast<int>(sectors_read), drive);
					ok = false;
					break;
				}
				sectors_read++;
			} else if (memcmp(block, "TRCK", 4) == 0) {
				// As for sectors, the length at byte 10 is read only when the block reaches past
				// it.
				const uint16_t data_length = block_size >= 8 ? BE16(block + 10) : 0;
				if (tracks_read >= track_count || block_size < 8 || data_length > block_size - 8) {
					Log_AlertDlg(LOG_ERROR, "Error loading STX save file TRCK block %d in drive %d",
					             static_cast<int>(tracks_read), drive);
					ok = false;
					break;
				}
				d.SaveTracks.push_back({block[8], block[9], std::vector<uint8_t>(block + 12, block + 12 + data_length)});
				if (!AttachTrack(drive, static_cast<int>(tracks_read))) {
					Log_AlertDlg(LOG_ERROR, "Error loading STX save file TRCK block %d in drive %d",
					             static_cast<int>(tracks_read), drive);
					ok = false;
					break;
				}
				tracks_read++;
			} else {
				fprintf(stderr, "STX_LoadSaveFile drive=%d file=%s, unknown block %4.4s, skipping\n", drive,
				        file_name, reinterpret_cast<const char *>(block));
				// Four more than the size, to take the tag along.
				d.KeptBlocks.insert(d.KeptBlocks.end(), block, block + block_size + 4);
			}
			pos += static_cast<uint64_t>(block_size) + 4;
		}
	} catch (const std::bad_alloc &) {
		Log_AlertDlg(LOG_ERROR, "Error loading STX sectors save file malloc size=%d in drive %d",
		             static_cast<int>(sector_count), drive);
		ok = false;
	}
	// Also unlinks the sectors attached before the failure, so that no index points into the
	// emptied lists.
	if (!ok)
		ReleaseSaveLists(drive);
	return ok;
}

// A missing save file is the normal case and leaves the drive as it is. A file that exists but
// cannot be read or parsed is ignored with an alert, and marked so that STX_WriteDisk moves it
// aside before writing its own.
void STX_LoadSaveFile(int drive, const char *image_name, const uint8_t *image, long image_size)
{
	char save[FILE_PATH_MAX];
	if (!ValidDrive(drive))
		return;
	// Reset before the returns below, so that the mark of a former disk does not stay with this
	// one.
	StxDrives[drive].SaveFileUnread = false;
	if (!STX_FileNameToSave(image_name, save, sizeof save) || !File_Exists(save))
		return;
	fprintf(stderr, "STX : STX_Insert drive=%d file=%s buf=%p size=%ld load wd1172 %s\n", drive, image_name,
	        static_cast<const void *>(image), image_size, save);
	long size = 0;
	uint8_t *bytes = File_ReadAll(save, &size, nullptr);
	bool ok = false;
	if (!bytes)
		fprintf(stderr, "STX_LoadSaveFile drive=%d file=%s error\n", drive, save);
	else
		ok = STX_ParseSaveFile(drive, bytes, size, save);
	free(bytes);
	if (!ok) {
		StxDrives[drive].SaveFileUnread = true;
		Log_AlertDlg(LOG_ERROR, "Can't read the STX save file '%s'. Ignore it", save);
	}
}

// ---------------------------------------------------------------------------
// Snapshot

namespace {

// The machine's written sectors and tracks come from the snapshot; the
// write-back file's blocks of unknown kinds, and whether it could be read,
// are the file's: taken from it again, so that the next write-back keeps it.
void ReadKeptBlocks(int drive, const FloppyDriveImage &fd)
{
	// Loads the whole file, since that is what finds the kept blocks and sets the unread mark; its
	// sectors and tracks are thrown away again below.
	STX_LoadSaveFile(drive, fd.sFileName, fd.pBuffer, fd.nImageBytes);
	// Moved out first, because ReleaseSaveLists would clear them with the rest. After it, the
	// lists are empty and ready for the snapshot's entries.
	std::vector<uint8_t> kept = std::move(StxDrives[drive].KeptBlocks);
	ReleaseSaveLists(drive);
	StxDrives[drive].KeptBlocks = std::move(kept);
}

} // namespace

// Saving and loading go through the same fields in the same order and widths, so a change on one
// side needs the same change on the other. Fields written as 0 are read and ignored on loading.
void STX_MemorySnapShot_Capture(bool save)
{
	if (save) {
		MemorySnapShot_PutU32(0);
		MemorySnapShot_PutU32(0);
		MemorySnapShot_PutU32(static_cast<uint32_t>(StxNextId.SectorIndex));
		MemorySnapShot_PutU8(StxNextId.ID_Track);
		MemorySnapShot_PutU8(StxNextId.ID_Sector);
		MemorySnapShot_PutU8(StxNextId.ID_Size);
		MemorySnapShot_PutU8(StxNextId.ID_CrcOk);
		for (const StxDriveState &d : StxDrives) {
			// The whole list is stored, unused entries too, because each entry's place in it is
			// its index. A drive without a disk simply stores counts of 0.
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.SaveSectors.size()));
			for (const StxSaveSector &s : d.SaveSectors) {
				MemorySnapShot_PutU8(s.Track);
				MemorySnapShot_PutU8(s.Side);
				MemorySnapShot_PutU16(s.BitPosition);
				MemorySnapShot_PutU8(s.ID_Track);
				MemorySnapShot_PutU8(s.ID_Head);
				MemorySnapShot_PutU8(s.ID_Sector);
				MemorySnapShot_PutU8(s.ID_Size);
				MemorySnapShot_PutU16(s.ID_CRC);
				MemorySnapShot_PutU16(static_cast<uint16_t>(s.Data.size()));
				MemorySnapShot_PutU32(0);
				MemorySnapShot_PutU8(s.InUse);
				for (int i = 0; i < 3; i++)
					MemorySnapShot_PutU8(0);
				// The cast is there because the same transfer function is used for loading, where
				// it fills the buffer, and so takes a writable pointer.
				if (!s.Data.empty())
					MemorySnapShot_Transfer(const_cast<uint8_t *>(s.Data.data()), static_cast<int>(s.Data.size()));
			}
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.SaveTracks.size()));
			for (const StxSaveTrack &t : d.SaveTracks) {
				MemorySnapShot_PutU8(t.Track);
				MemorySnapShot_PutU8(t.Side);
				MemorySnapShot_PutU16(static_cast<uint16_t>(t.Data.size()));
				MemorySnapShot_PutU32(0);
				MemorySnapShot_PutU16(0);
				MemorySnapShot_PutU16(0);
				MemorySnapShot_PutU32(0);
				if (!t.Data.empty())
					MemorySnapShot_Transfer(const_cast<uint8_t *>(t.Data.data()), static_cast<int>(t.Data.size()));
			}
		}
		return;
	}

	MemorySnapShot_GetU32();
	MemorySnapShot_GetU32();
	StxNextId.SectorIndex = static_cast<int32_t>(MemorySnapShot_GetU32());
	StxNextId.ID_Track = MemorySnapShot_GetU8();
	StxNextId.ID_Sector = MemorySnapShot_GetU8();
	StxNextId.ID_Size = MemorySnapShot_GetU8();
	StxNextId.ID_CrcOk = MemorySnapShot_GetU8();
	// The images of all drives are rebuilt before any list is read, since the entries need tracks
	// to attach to. This uses EmulationDrives, so the drives' names and image bytes must have been
	// restored earlier.
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		StxDrives[drive].Image.reset();
		ReleaseSaveLists(drive);
		const FloppyDriveImage &fd = EmulationDrives[drive];
		if (fd.bDiskInserted && fd.ImageType == FLOPPY_IMAGE_TYPE_STX) {
			fprintf(stderr, "STX : STX_Insert_internal drive=%d file=%s buf=%p size=%ld\n", drive, fd.sFileName,
			        static_cast<const void *>(fd.pBuffer), static_cast<long>(fd.nImageBytes));
			StxDrives[drive].Image = STX_BuildStruct(fd.pBuffer, fd.nImageBytes);
			if (StxDrives[drive].Image && fd.bOKToSave)
				ReadKeptBlocks(drive, fd);
			// The load goes on after this alert: the lists still have to be read to keep the
			// following data in step.
			if (!StxDrives[drive].Image) {
				fprintf(stderr, "STX : STX_Insert_internal drive=%d file=%s buf=%p size=%ld, error in STX_BuildStruct\n",
				        drive, fd.sFileName, static_cast<const void *>(fd.pBuffer), static_cast<long>(fd.nImageBytes));
				Log_AlertDlg(LOG_ERROR, "Error restoring STX image %s in drive %d", fd.sFileName, drive);
			}
		}
	}
	for (int drive = 0; drive < MAX_FLOPPYDRIVES && !MemorySnapShot_HasFailed(); drive++) {
		StxDriveState &d = StxDrives[drive];
		const uint32_t sectors = MemorySnapShot_GetU32();
		// A count above the limit shows a damaged snapshot: the load is marked failed and stops at
		// once.
		if (sectors > STX_SNAPSHOT_LIST_MAX) {
			MemorySnapShot_MarkFailed();
			return;
		}
		for (uint32_t i = 0; i < sectors && !MemorySnapShot_HasFailed(); i++) {
			StxSaveSector s{};
			s.Track = MemorySnapShot_GetU8();
			s.Side = MemorySnapShot_GetU8();
			s.BitPosition = MemorySnapShot_GetU16();
			s.ID_Track = MemorySnapShot_GetU8();
			s.ID_Head = MemorySnapShot_GetU8();
			s.ID_Sector = MemorySnapShot_GetU8();
			s.ID_Size = MemorySnapShot_GetU8();
			s.ID_CRC = MemorySnapShot_GetU16();
			const uint16_t length = MemorySnapShot_GetU16();
			MemorySnapShot_GetU32();
			s.InUse = MemorySnapShot_GetU8() != 0;
			for (int k = 0; k < 3; k++)
				MemorySnapShot_GetU8();
			s.Data.resize(length);
			if (length)
				MemorySnapShot_Transfer(s.Data.data(), length);
			d.SaveSectors.push_back(std::move(s));
			// An unused entry is kept in the list to hold its index but gets no sector. One that
			// finds no sector brings an alert, and the load goes on.
			if (d.SaveSectors.back().InUse && !AttachSector(drive, static_cast<int>(i)))
				Log_AlertDlg(LOG_ERROR, "Error restoring STX save buffer for sector=%d in drive %d",
				             static_cast<int>(i), drive);
		}
		const uint32_t tracks = MemorySnapShot_GetU32();
		if (tracks > STX_SNAPSHOT_LIST_MAX) {
			MemorySnapShot_MarkFailed();
			return;
		}
		for (uint32_t i = 0; i < tracks && !MemorySnapShot_HasFailed(); i++) {
			StxSaveTrack t{};
			t.Track = MemorySnapShot_GetU8();
			t.Side = MemorySnapShot_GetU8();
			const uint16_t length = MemorySnapShot_GetU16();
			MemorySnapShot_GetU32();
			MemorySnapShot_GetU16();
			MemorySnapShot_GetU16();
			MemorySnapShot_GetU32();
			t.Data.resize(length);
			if (length)
				MemorySnapShot_Transfer(t.Data.data(), length);
			d.SaveTracks.push_back(std::move(t));
			// Tracks have no unused state, so each one is attached.
			if (!AttachTrack(drive, static_cast<int>(i)))
				Log_AlertDlg(LOG_ERROR, "Error restoring STX save buffer for track=%d in drive %d",
				             static_cast<int>(i), drive);
		}
	}
	// Reported just when the whole state was read without a failure.
	if (!MemorySnapShot_HasFailed())
		Control_RemoteNote("stx load ok\n");
}
