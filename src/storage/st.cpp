// ST images are the raw sectors as they are; the whole-file read takes care
// of gzip.
#include "storage/st.h"

#include "file.h"
#include "storage/floppy.h"

bool ST_FileNameIsST(const char *name, bool allow_gz)
{
	return File_ExtensionMatches(name, ".st") || (allow_gz && File_ExtensionMatches(name, ".st.gz"));
}

uint8_t *ST_ReadDisk(int, const char *name, long *size, int32_t *image_type)
{
	*image_type = FLOPPY_IMAGE_TYPE_NONE;
	uint8_t *image = Floppy_ReadImageFile(name, size);
	if (image)
		*image_type = FLOPPY_IMAGE_TYPE_ST;
	return image;
}

bool ST_WriteDisk(int, const char *name, const uint8_t *buffer, int size)
{
	return size >= 0 && File_Save(name, buffer, static_cast<size_t>(size), false);
}
