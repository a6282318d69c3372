// Reads PNG images back for the tests (libpng, from memory).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
	bool ok = false;
	int width = 0, height = 0, bit_depth = 0, colour_type = 0;
	std::vector<uint8_t> rgb; // width x height x 3
	std::string title;        // the "Title" text chunk
	size_t length = 0;        // bytes up to the end of the IEND chunk
	int R(int x, int y) const { return rgb[3 * (y * width + x)]; }
	int G(int x, int y) const { return rgb[3 * (y * width + x) + 1]; }
	int B(int x, int y) const { return rgb[3 * (y * width + x) + 2]; }
};

PngImage Png_Read(const uint8_t *data, size_t size);
PngImage Png_ReadFile(const std::string &path);
std::vector<uint8_t> ReadWholeFile(const std::string &path);
