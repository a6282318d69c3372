// Scratch files for fuzz targets: one folder per process, in memory where
// the host has such a folder (targets that sync files run far faster there),
// removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder, made on first use; `name` tells the targets' folders apart.
const std::string &Fuzz_ScratchDir(const char *name);
// Writes the bytes as the whole file; aborts when it cannot (the target
// would otherwise test nothing).
void Fuzz_WriteFile(const std::string &path, const uint8_t *data, size_t size);
