// Screenshots as numbered PNG (or BMP) files, and the PNG writer.
#include "video/screensnapshot.h"

#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "configuration.h"
#include "host/hostfs.h"
#include "main.h"
#include "paths.h"
#include "video/screen.h"
#include "video/statusbar.h"

namespace {

constexpr int NAME_BYTES = 260;

bool Exists(const char *path)
{
	struct stat st;
	return stat(path, &st) == 0;
}

// Closes a screenshot file; one that did not reach the disk whole is
// removed (it was created new, so nothing else is lost).
// A screenshot that could not be made: said now and at the end of the run,
// which then does not end as a success.
void DumpFailed(const char *dir)
{
	fputs("Screen dump failed!\n", stderr);
	Main_NoteNotSaved(std::string("A screenshot could not be saved in '") + dir + "'.");
}

bool CloseOrRemove(FILE *file, bool written, const char *path)
{
	if (fclose(file) == 0 && written)
		return true;
	HostFs_Remove(path);
	return false;
}

// The whole surface as a BMP file, created new and checked to its close.
bool SaveBmp(SDL_Surface *surface, const char *path)
{
	FILE *file = HostFs_OpenStream(path, "wbx");
	if (!file)
		return false;
	SDL_RWops *rw = SDL_RWFromFP(file, 0);
	const bool written = rw && SDL_SaveBMP_RW(surface, rw, 1) == 0 && fflush(file) == 0 && !ferror(file);
	return CloseOrRemove(file, written, path);
}

// Row y of a surface from column `left`, width pixels, as R, G, B bytes.
void SurfaceRowToRgb(const SDL_Surface *s, int y, int left, int width, uint8_t *out)
{
	const SDL_PixelFormat *f = s->format;
	const auto *row = static_cast<const uint8_t *>(s->pixels) + y * s->pitch;
	for (int x = 0; x < width; x++) {
		uint32_t pixel;
		if (f->BytesPerPixel == 4) {
			memcpy(&pixel, row + 4 * (left + x), 4);
		} else if (f->BytesPerPixel == 2) {
			uint16_t p16;
			memcpy(&p16, row + 2 * (left + x), 2);
			pixel = p16;
		} else {
			const SDL_Color c = f->palette ? f->palette->colors[row[left + x]] : SDL_Color{0, 0, 0, 0};
			out[3 * x] = c.r;
			out[3 * x + 1] = c.g;
			out[3 * x + 2] = c.b;
			continue;
		}
		out[3 * x] = static_cast<uint8_t>(((pixel & f->Rmask) >> f->Rshift) << f->Rloss);
		out[3 * x + 1] = static_cast<uint8_t>(((pixel & f->Gmask) >> f->Gshift) << f->Gloss);
		out[3 * x + 2] = static_cast<uint8_t>(((pixel & f->Bmask) >> f->Bshift) << f->Bloss);
	}
}

// libpng reports its failures by a long jump back into the writer.
long WritePngImage(png_structp png, png_infop info, SDL_Surface *surface, FILE *file, int level, int filter,
		   int left, int upper, int width, int height, uint8_t *row_buffer)
{
	if (setjmp(png_jmpbuf(png)))
		return -1;
	const long start = ftell(file);
	png_init_io(png, file);
	png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
		     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (level >= 0)
		png_set_compression_level(png, level);
	if (filter >= 0)
		png_set_filter(png, 0, filter);
	png_text text{};
	char key[] = "Title";
	char value[] = "Dovrin screenshot";
	text.compression = PNG_TEXT_COMPRESSION_NONE;
	text.key = key;
	text.text = value;
	png_set_text(png, info, &text, 1);
	png_write_info(png, info);
	for (int y = 0; y < height; y++) {
		if (SDL_MUSTLOCK(surface))
			SDL_LockSurface(surface);
		SurfaceRowToRgb(surface, upper + y, left, width, row_buffer);
		if (SDL_MUSTLOCK(surface))
			SDL_UnlockSurface(surface);
		png_write_row(png, row_buffer);
	}
	png_write_end(png, nullptr);
	// The image counts only once it has reached the file: a full disk shows
	// at the last flush.
	if (fflush(file) != 0 || ferror(file))
		return -1;
	return ftell(file) - start;
}

} // namespace

long ScreenSnapShot_WritePng(SDL_Surface *surface, FILE *file, int level, int filter, int left, int right,
			     int upper, int lower)
{
	if (!surface || !file)
		return -1;
	const int width = surface->w - left - right, height = surface->h - upper - lower;
	if (width <= 0 || height <= 0)
		return -1;
	auto *row_buffer = static_cast<uint8_t *>(malloc(3 * static_cast<size_t>(surface->w)));
	if (!row_buffer)
		return -1;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	long written = -1;
	if (png && info)
		written = WritePngImage(png, info, surface, file, level, filter, left, upper, width, height, row_buffer);
	png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
	free(row_buffer);
	return written;
}

int ScreenSnapShot_NextNumber(const char *directory)
{
	ScanDirEntry **list = nullptr;
	const int n = HostFs_ScanDir(directory, &list, nullptr, nullptr);
	if (!list)
		return 1;
	int largest = 0;
	for (int i = 0; i < n; i++) {
		const char *name = list[i]->d_name;
		if (strncmp(name, "grab", 4) == 0) {
			int number = 0;
			for (int d = 4; d < 8 && isdigit(static_cast<unsigned char>(name[d])); d++)
				number = number * 10 + (name[d] - '0');
			if (number > largest)
				largest = number;
		}
		free(list[i]);
	}
	free(list);
	return largest + 1;
}

void ScreenSnapShot_SaveScreen()
{
	SDL_Surface *surface = HostScreen.Surface;
	if (!surface)
		return;
	const char *dir = Paths_GetWorkingDir();
	// Past the number the scan finds, the first one free under both names:
	// a screenshot never replaces a file.
	int number = ScreenSnapShot_NextNumber(dir);
	char png_name[NAME_BYTES], bmp_name[NAME_BYTES];
	for (;; number++) {
		// A name cut short by the buffer would name another file.
		if (snprintf(png_name, sizeof(png_name), "%s/grab%4.4d.png", dir, number) >= NAME_BYTES ||
		    snprintf(bmp_name, sizeof(bmp_name), "%s/grab%4.4d.bmp", dir, number) >= NAME_BYTES) {
			DumpFailed(dir);
			return;
		}
		if (!Exists(png_name) && !Exists(bmp_name))
			break;
	}
	bool saved = false;
	FILE *file = HostFs_OpenStream(png_name, "wbx");
	if (file) {
		const int crop = Config.Screen.bCrop ? Statusbar_GetHeight() : 0;
		const long written = ScreenSnapShot_WritePng(surface, file, -1, -1, 0, 0, 0, crop);
		saved = CloseOrRemove(file, written > 0, png_name);
	}
	// Else the whole surface as BMP under the same number.
	const char *name = saved ? png_name : bmp_name;
	if (!saved && !SaveBmp(surface, bmp_name)) {
		DumpFailed(dir);
		return;
	}
	fprintf(stderr, "Screen dump saved to: %s\n", name);
}
