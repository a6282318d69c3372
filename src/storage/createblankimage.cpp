// Blank floppy images. The boot sector carries the disk's parameters and no
// boot code; the FATs start with the media byte and two 0xFF bytes.
#include "storage/createblankimage.h"

#include <cstdio>
#include <cstring>

#include "file.h"
#include "log.h"
#include "host/hostrandom.h"
#include "storage/dim.h"
#include "storage/msa.h"
#include "storage/st.h"

namespace {

struct BlankLayout {
	uint8_t sectors_per_cluster;
	uint16_t root_entries;
	uint8_t media;
	uint16_t sectors_per_fat;
};

// The 40-track single-sided case comes first because it has its own cluster size and root
// directory. For 80 tracks, 9 sectors and 2 sides the last return gives media 0xF9 and 5 sectors
// per FAT.
BlankLayout LayoutFor(int tracks, int sectors_per_track, int sides)
{
	if (tracks == 40 && sides == 1)
		return {1, 64, 0xFC, 2};
	if (sectors_per_track >= 18)
		return {2, 224, 0xF0, 9};
	const uint8_t media = tracks <= 42 ? (sides == 1 ? 0xFC : 0xFD) : (sides == 1 ? 0xF8 : 0xF9);
	return {2, 112, media, static_cast<uint16_t>(tracks >= 80 ? 5 : 2)};
}

// Stores the low byte first whatever the host's byte order; bits above 16 are dropped.
void PutLE16(uint8_t *p, unsigned value)
{
	p[0] = static_cast<uint8_t>(value);
	p[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

std::vector<uint8_t> CreateBlankImage_Build(int tracks, int sectors_per_track, int sides, const char *label)
{
	// Done before the range check and the layout choice, since both depend on the final side
	// count.
	if (sectors_per_track >= 18)
		sides = 2;
	if (tracks <= 0 || sectors_per_track <= 0 || sides <= 0)
		return {};
	const BlankLayout layout = LayoutFor(tracks, sectors_per_track, sides);
	std::vector<uint8_t> image(static_cast<size_t>(tracks) * sectors_per_track * sides * 512, 0);
	// The image must hold the boot sector, both FATs and one root directory sector, or the writes
	// below would run past the vector. With 5 sectors per FAT that is 12 sectors, 6144 bytes.
	if (image.size() < static_cast<size_t>(1 + 2 * layout.sectors_per_fat + 1) * 512)
		return {};

	uint8_t *boot = image.data();
	boot[0] = 0xE9;
	boot[1] = 0x00;
	memset(boot + 2, 0x4E, 6);
	const uint32_t serial = HostRandom_Next();
	boot[8] = static_cast<uint8_t>(serial);
	boot[9] = static_cast<uint8_t>(serial >> 8);
	boot[10] = static_cast<uint8_t>(HostRandom_Next());
	PutLE16(boot + 11, 512);
	boot[13] = layout.sectors_per_cluster;
	PutLE16(boot + 14, 1);
	boot[16] = 2;
	PutLE16(boot + 17, layout.root_entries);
	// The total is a 16-bit field: 80 * 9 * 2 gives 1440.
	PutLE16(boot + 19, static_cast<unsigned>(tracks * sectors_per_track * sides) & 0xFFFF);
	boot[21] = layout.media;
	PutLE16(boot + 22, layout.sectors_per_fat);
	PutLE16(boot + 24, static_cast<unsigned>(sectors_per_track));
	PutLE16(boot + 26, static_cast<unsigned>(sides));
	PutLE16(boot + 28, 0);

	for (int fat = 0; fat < 2; fat++) {
		// The FATs follow the boot sector directly: with 5 sectors each they start at sectors 1
		// and 6.
		uint8_t *p = image.data() + (1 + fat * layout.sectors_per_fat) * 512;
		p[0] = layout.media;
		p[1] = 0xFF;
		p[2] = 0xFF;
	}
	if (label) {
		// The label is the first root directory entry, right after the second FAT. It is cut or
		// padded with spaces to 11 characters without a terminating zero, and attribute 0x08 marks
		// it as a volume label.
		uint8_t *entry = image.data() + (1 + 2 * layout.sectors_per_fat) * 512;
		memset(entry, ' ', 11);
		const size_t length = strnlen(label, 11);
		memcpy(entry, label, length);
		entry[11] = 0x08;
	}
	return image;
}

bool CreateBlankImage_CreateFile(const char *name, int tracks, int sectors_per_track, int sides, const char *label)
{
	const std::vector<uint8_t> image = CreateBlankImage_Build(tracks, sectors_per_track, sides, label);
	if (image.empty()) {
		perror("Error while creating blank disk image");
		return false;
	}
	if (!File_ConfirmOverwrite(name))
		return false;
	bool written;
	const int size = static_cast<int>(image.size());
	// The extension picks the writer. DIM_WriteDisk returns false, so a .dim name ends in the
	// alert below.
	if (MSA_FileNameIsMSA(name, true)) {
		written = MSA_WriteDisk(0, name, image.data(), size);
	} else if (ST_FileNameIsST(name, true)) {
		written = ST_WriteDisk(0, name, image.data(), size);
	} else if (DIM_FileNameIsDIM(name, true)) {
		written = DIM_WriteDisk(0, name, image.data(), size);
	} else {
		Log_AlertDlg(LOG_ERROR, "Unknown floppy image filename extension!");
		written = false;
	}
	if (!written) {
		Log_AlertDlg(LOG_ERROR, "Unable to create disk image '%s'!", name);
		return false;
	}
	Log_AlertDlg(LOG_INFO, "Disk image '%s' created.", name);
	return true;
}
