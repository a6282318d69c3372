// New, formatted floppy images: boot sector, two empty FATs and an empty
// root directory (with an optional volume label), written as MSA or ST.
#pragma once

#include <cstdint>
#include <vector>

// The image bytes of a blank disk; sides become 2 for 18 or more sectors.
std::vector<uint8_t> CreateBlankImage_Build(int tracks, int sectors_per_track, int sides, const char *label);
bool CreateBlankImage_CreateFile(const char *name, int tracks, int sectors_per_track, int sides, const char *label);
