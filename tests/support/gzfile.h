// Whole gzip files for tests that build or inspect compressed fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The decompressed contents; empty when the file cannot be opened.
std::vector<uint8_t> TestGz_Read(const std::string &path);
// Writes the bytes as a gzip file; false when it cannot be written.
bool TestGz_Write(const std::string &path, const std::vector<uint8_t> &bytes);
