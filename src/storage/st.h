// ST images: the raw sectors with no header, also gzip-compressed.
#pragma once

#include <cstdint>

bool ST_FileNameIsST(const char *name, bool allow_gz);
uint8_t *ST_ReadDisk(int drive, const char *name, long *size, int32_t *image_type); // malloc'd or null
bool ST_WriteDisk(int drive, const char *name, const uint8_t *buffer, int size);
