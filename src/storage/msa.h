// MSA images: a 10-byte header, then each track and side run-length coded.
#pragma once

#include <cstdint>

constexpr int MSA_HEADER_BYTES = 10;

bool MSA_FileNameIsMSA(const char *name, bool allow_gz);
// Decodes the file's bytes into the raw sectors of its tracks (malloc'd), or
// null with "MSA image has a bad header!" or a premature end of file.
uint8_t *MSA_UnCompress(const uint8_t *file, long *image_size, long file_size);
uint8_t *MSA_ReadDisk(int drive, const char *name, long *size, int32_t *image_type); // malloc'd or null
bool MSA_WriteDisk(int drive, const char *name, const uint8_t *buffer, int size);
