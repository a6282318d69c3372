// DIM images: a 32-byte header before the raw sectors. Read only.
#pragma once

#include <cstdint>

constexpr int DIM_HEADER_BYTES = 32;

bool DIM_FileNameIsDIM(const char *name, bool allow_gz);
bool DIM_HeaderValid(const uint8_t *file, long size);
uint8_t *DIM_ReadDisk(int drive, const char *name, long *size, int32_t *image_type); // malloc'd or null
bool DIM_WriteDisk(int drive, const char *name, const uint8_t *buffer, int size);
