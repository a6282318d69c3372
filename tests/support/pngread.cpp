#include "support/pngread.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

struct Source {
	const uint8_t *data;
	size_t size, pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
	auto *src = static_cast<Source *>(png_get_io_ptr(png));
	if (src->pos + count > src->size)
		png_error(png, "read past the end");
	memcpy(out, src->data + src->pos, count);
	src->pos += count;
}

// Bytes from the signature to the end of the IEND chunk.
size_t PngLength(const uint8_t *data, size_t size)
{
	size_t pos = 8;
	while (pos + 12 <= size) {
		const uint32_t len = static_cast<uint32_t>(data[pos]) << 24 | data[pos + 1] << 16 | data[pos + 2] << 8 | data[pos + 3];
		const bool end = memcmp(data + pos + 4, "IEND", 4) == 0;
		pos += 12 + len;
		if (end)
			return pos;
	}
	return 0;
}

} // namespace

PngImage Png_Read(const uint8_t *data, size_t size)
{
	PngImage image;
	if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
		return image;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	Source src{data, size, 0};
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png, &info, nullptr);
		return PngImage{};
	}
	png_set_read_fn(png, &src, ReadFromMemory);
	png_read_info(png, info);
	image.width = static_cast<int>(png_get_image_width(png, info));
	image.height = static_cast<int>(png_get_image_height(png, info));
	image.bit_depth = png_get_bit_depth(png, info);
	image.colour_type = png_get_color_type(png, info);
	png_textp texts = nullptr;
	int count = 0;
	png_get_text(png, info, &texts, &count);
	for (int i = 0; i < count; i++)
		if (strcmp(texts[i].key, "Title") == 0)
			image.title = texts[i].text;
	if (image.colour_type == PNG_COLOR_TYPE_RGB && image.bit_depth == 8) {
		image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
		for (int y = 0; y < image.height; y++)
			png_read_row(png, image.rgb.data() + static_cast<size_t>(y) * image.width * 3, nullptr);
		png_read_end(png, nullptr);
		image.ok = true;
	}
	png_destroy_read_struct(&png, &info, nullptr);
	image.length = PngLength(data, size);
	return image;
}

std::vector<uint8_t> ReadWholeFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PngImage Png_ReadFile(const std::string &path)
{
	const std::vector<uint8_t> bytes = ReadWholeFile(path);
	return Png_Read(bytes.data(), bytes.size());
}
