// DIM images: the header's "BB" mark and two zero bytes identify the file;
// the rest of the header is not needed to address the sectors.
#include "storage/dim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file.h"
#include "log.h"
#include "storage/floppy.h"

bool DIM_FileNameIsDIM(const char *name, bool allow_gz)
{
	return File_ExtensionMatches(name, ".dim") || (allow_gz && File_ExtensionMatches(name, ".dim.gz"));
}

bool DIM_HeaderValid(const uint8_t *file, long size)
{
	// The size test comes before the byte tests, so bytes 0 to 10 are read only when a whole
	// header is present.
	return file && size >= DIM_HEADER_BYTES && file[0] == 0x42 && file[1] == 0x42 && file[3] == 0 && file[10] == 0;
}

uint8_t *DIM_ReadDisk(int, const char *name, long *size, int32_t *image_type)
{
	*image_type = FLOPPY_IMAGE_TYPE_NONE;
	long file_size = 0;
	uint8_t *file = Floppy_ReadImageFile(name, &file_size);
	*size = 0;
	if (!file)
		return nullptr;
	// From here each failing return frees the file buffer and leaves the size at 0 and the type at
	// none.
	if (!DIM_HeaderValid(file, file_size)) {
		Log_AlertDlg(LOG_ERROR, "This is not a valid DIM image!\n");
		free(file);
		return nullptr;
	}
	const long image_size = file_size - DIM_HEADER_BYTES;
	// A file that is just a header still gets a one-byte block, so null keeps its meaning of
	// failure while the size returned is 0.
	auto *image = static_cast<uint8_t *>(malloc(image_size > 0 ? static_cast<size_t>(image_size) : 1));
	if (!image) {
		perror("DIM_ReadDisk");
		free(file);
		return nullptr;
	}
	memcpy(image, file + DIM_HEADER_BYTES, static_cast<size_t>(image_size));
	free(file);
	*size = image_size;
	*image_type = FLOPPY_IMAGE_TYPE_DIM;
	return image;
}

// Callers see a failed write, as the format is read only.
bool DIM_WriteDisk(int, const char *, const uint8_t *, int) { return false; }
