// Generic frame converter and the 256-colour host palette.
#include "video/screenconvert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "video/screen.h"
#include "video/statusbar.h"

// The guest's Videl registers stay wrong for every frame: the line is throttled.
static Log_Throttle videl_width_lines = {"Videl screen width lines: further reports suppressed until the next reset."};

HostPaletteRecord HostPalette;

namespace {

bool sample_hold_requested = false; // as the TT video last set it
bool sample_hold = false;           // taken at the start of each frame
int held_index = 0;                 // held colour of the line being converted

// Scale tables of the zoomed path: source column or row of each host one,
// kept for the (source size, host size) pair they were built for.
struct ScaleTable {
	std::vector<int> entries;
	uint16_t source = 0, host = 0;
	const int *For(int source_size, int host_size)
	{
		if (entries.empty() || source != source_size || host != host_size) {
			entries.resize(host_size);
			for (int j = 0; j < host_size; j++)
				entries[j] = static_cast<int>(static_cast<int64_t>(j) * source_size / host_size);
			source = static_cast<uint16_t>(source_size);
			host = static_cast<uint16_t>(host_size);
		}
		return entries.data();
	}
};
ScaleTable horizontal_table, vertical_table;

uint32_t MapColour(uint8_t r, uint8_t g, uint8_t b)
{
	if (HostScreen.Surface)
		return SDL_MapRGB(HostScreen.Surface->format, r, g, b);
	return r | g << 8 | b << 16 | 0xFF000000u; // the host surface's layout
}

// Each bit of a plane byte spread into its own byte lane, the leftmost
// pixel (bit 7) in the lowest byte: eight pixels of one plane at once.
constexpr std::array<uint64_t, 256> BuildSpread()
{
	std::array<uint64_t, 256> t{};
	for (uint32_t b = 0; b < 256; b++)
		for (int k = 0; k < 8; k++)
			t[b] |= static_cast<uint64_t>((b >> (7 - k)) & 1) << (8 * k);
	return t;
}
constexpr std::array<uint64_t, 256> SPREAD = BuildSpread();
static_assert(std::endian::native == std::endian::little, "the byte lanes are read in memory order");

// The 16 colour indices of a group of plane words (0 = leftmost pixel).
inline void GroupIndices(const uint8_t *planes, int bits, uint8_t out[16])
{
	uint64_t left = 0, right = 0;
	for (int p = 0; p < bits; p++) {
		left |= SPREAD[planes[2 * p]] << p;
		right |= SPREAD[planes[2 * p + 1]] << p;
	}
	memcpy(out, &left, 8);
	memcpy(out + 8, &right, 8);
}

// One true-colour word RRRRRGGGGGGBBBBB as a host pixel, the components
// widened to 8 bits by repeating their top bits.
inline uint32_t TrueColourPixel(const uint8_t *word)
{
	const unsigned w = word[0] << 8 | word[1];
	const unsigned r = w >> 11, g = (w >> 5) & 0x3F, b = w & 0x1F;
	return MapColour(static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
			 static_cast<uint8_t>(b << 3 | b >> 2));
}

// One data line into `out`: groups x 16 pixels moved left by the scroll
// (planar), or `width` pixels (true colour). Returns the pixels written.
int ConvertLine(const uint8_t *line, int width, int bits, int hscroll, uint32_t *out)
{
	held_index = 0;
	if (bits == 16) {
		for (int x = 0; x < width; x++)
			out[x] = TrueColourPixel(line + 2 * x);
		return width;
	}
	const int groups = (width + 15) / 16;
	const int group_bytes = 2 * bits;
	uint32_t scratch[16];
	int n = 0;
	for (int g = 0; g < groups + (hscroll ? 1 : 0); g++) {
		ScreenConvert_PlanesToPixels32(line + g * group_bytes, bits, scratch);
		const int from = g == 0 ? hscroll : 0;
		const int to = g == groups ? hscroll : 16;
		for (int i = from; i < to; i++)
			out[n++] = scratch[i];
	}
	return n;
}

inline void Fill(uint32_t *dest, int count, uint32_t pixel)
{
	std::fill(dest, dest + count, pixel);
}

// A host pixel's four bytes in the 16-bit lanes of a word, for summing
// pixels byte by byte: bytes 0 and 2 in lanes 0 and 1, bytes 1 and 3 in
// lanes 2 and 3. Up to 257 pixels sum without a lane overflowing.
constexpr uint64_t SPREAD_MOST = 257;
inline uint64_t SpreadBytes(uint32_t p) { return (p & 0x00FF00FFu) | uint64_t{p & 0xFF00FF00u} << 24; }

// A picture larger than the area, shrunk: each host pixel is the mean of
// the source pixels it covers (tab[j] to tab[j + 1]), so that a dither of
// black and white shows grey rather than one of its two colours; each
// colour component has a byte of its own in a host pixel. False, with
// nothing drawn, when a host pixel would cover more pixels than can be
// summed.
template <typename ConvertRow>
bool ShrinkFrame(uint32_t *dest, int pitch, int host_w, int host_h, int total_w, int total_h, const int *htab,
		 const int *vtab, const uint32_t *row, ConvertRow convert_row)
{
	const uint64_t most = static_cast<uint64_t>((total_w + host_w - 1) / host_w) * ((total_h + host_h - 1) / host_h);
	if (most > SPREAD_MOST)
		return false;
	// The means come from multiplying by 2^32 / count, rounded up: exact
	// for counts up to SPREAD_MOST.
	std::array<uint64_t, SPREAD_MOST + 1> reciprocal{};
	for (uint64_t n = 1; n <= most; n++)
		reciprocal[n] = (uint64_t{1} << 32) / n + 1;
	std::vector<uint64_t> sums(static_cast<size_t>(host_w));
	for (int k = 0; k < host_h; k++, dest += pitch) {
		const int r_end = k + 1 < host_h ? vtab[k + 1] : total_h;
		std::fill(sums.begin(), sums.end(), 0);
		for (int r = vtab[k]; r < r_end; r++) {
			convert_row(r);
			for (int j = 0; j < host_w; j++) {
				const int c_end = j + 1 < host_w ? htab[j + 1] : total_w;
				for (int c = htab[j]; c < c_end; c++)
					sums[j] += SpreadBytes(row[c]);
			}
		}
		for (int j = 0; j < host_w; j++) {
			const int c_end = j + 1 < host_w ? htab[j + 1] : total_w;
			const uint64_t count = static_cast<uint64_t>(r_end - vtab[k]) * static_cast<uint64_t>(c_end - htab[j]);
			const uint64_t scale = reciprocal[count], sum = sums[j];
			const auto mean = [count, scale, sum](int lane) {
				return static_cast<uint32_t>(((sum >> (16 * lane) & 0xFFFF) + count / 2) * scale >> 32);
			};
			dest[j] = mean(0) | mean(2) << 8 | mean(1) << 16 | mean(3) << 24;
		}
	}
	return true;
}

} // namespace

void ScreenConvert_SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue)
{
	HostPalette.colours[index][0] = red;
	HostPalette.colours[index][1] = green;
	HostPalette.colours[index][2] = blue;
	HostPalette.pixels[index] = MapColour(red, green, blue);
}

void ScreenConvert_RemapPalette()
{
	for (int i = 0; i < 256; i++)
		HostPalette.pixels[i] = MapColour(HostPalette.colours[i][0], HostPalette.colours[i][1], HostPalette.colours[i][2]);
}

void ScreenConvert_Snapshot(bool save)
{
	MemorySnapShot_Transfer(HostPalette.colours, sizeof(HostPalette.colours));
	if (!save)
		ScreenConvert_RemapPalette();
}

void ScreenConvert_SetSampleHold(bool on) { sample_hold_requested = on; }

void ScreenConvert_PlanesToPixels32(const uint8_t *planes, int bitsPerPixel, uint32_t out[16])
{
	uint8_t indices[16];
	GroupIndices(planes, bitsPerPixel, indices);
	for (int i = 0; i < 16; i++) {
		const int index = indices[i];
		if (!sample_hold) {
			out[i] = HostPalette.pixels[index];
		} else {
			// Sample-and-hold: index 0 repeats the last non-zero colour of the line.
			if (index != 0)
				held_index = index;
			out[i] = HostPalette.pixels[held_index];
		}
	}
}

void ScreenConvert_ConvertFrame(const uint8_t *src, const uint8_t *src_end, int width, int height,
				int bitsPerPixel, int lineStep, int hscroll, int left, int right, int upper, int lower)
{
	SDL_Surface *surface = HostScreen.Surface;
	if (!surface || surface->format->BytesPerPixel != 4 || width <= 0 || height <= 0)
		return;
	if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16)
		return;
	if (hscroll)
		lineStep += bitsPerPixel; // one more 16-pixel group per line
	sample_hold = sample_hold_requested;

	const int area_w = Screen_GetAreaWidth(), area_h = Screen_GetAreaHeight();
	const int pitch = surface->pitch / 4;
	auto *pixels = static_cast<uint32_t *>(surface->pixels);
	const uint32_t border = HostPalette.pixels[0];
	const size_t line_bytes = 2 * static_cast<size_t>(lineStep);
	// Bytes a line's conversion reads, so that no line reads past src_end.
	const size_t read_bytes = bitsPerPixel == 16 ? 2 * static_cast<size_t>(width)
		: 2 * static_cast<size_t>(bitsPerPixel) * ((width + 15) / 16 + (hscroll ? 1 : 0));
	auto line_readable = [&](int r) {
		return src + r * line_bytes + read_bytes <= src_end;
	};
	std::vector<uint32_t> line_buffer(((width + 15) / 16 + 1) * 16);

	// A picture larger than the area (one the host mode had to halve, as
	// TT high on a small desktop) is shrunk whole by the zoomed path:
	// clipped, the area would show only its top-left part.
	const bool fits = width <= area_w && height <= area_h;
	if (HostScreen.HostZoomX * HostScreen.HostZoomY == 1 && HostScreen.HostShrink == 1 && fits) {
		// Direct path: clip to the area, centre in it.
		const int total_w = left + width + right;
		const int visible_w = std::min(total_w, area_w);
		if (left > visible_w)
			return;
		if (left + width > visible_w) {
			width = visible_w - left;
			right = 0;
		} else {
			right = std::min(right, visible_w - left - width);
		}
		const int total_h = upper + height + lower;
		const int visible_h = std::min(total_h, area_h);
		if (upper > visible_h)
			return;
		if (upper + height > visible_h) {
			height = visible_h - upper;
			lower = 0;
		} else {
			lower = std::min(lower, visible_h - upper - height);
		}
		uint32_t *dest = pixels + (area_h - visible_h) / 2 * pitch + (area_w - visible_w) / 2;
		const int row_w = left + width + right;
		for (int y = 0; y < upper; y++, dest += pitch)
			Fill(dest, row_w, border);
		for (int y = 0; y < height; y++, dest += pitch) {
			Fill(dest, left, border);
			if (line_readable(y)) {
				const int n = ConvertLine(src + y * line_bytes, width, bitsPerPixel, hscroll, line_buffer.data());
				std::copy(line_buffer.begin(), line_buffer.begin() + std::min(n, width), dest + left);
			} else {
				Fill(dest + left, width, border);
			}
			Fill(dest + left + width, right, border);
		}
		for (int y = 0; y < lower; y++, dest += pitch)
			Fill(dest, row_w, border);
		return;
	}

	// Zoomed path.
	if (width < 16) {
		Log_Throttled(videl_width_lines, LOG_WARN,
		              "ERROR: Videl <16 screen width (%dx%d without borders)\nIf this happens at TOS boot, remove "
		              "dovrin.nvram,\nNVRAM video settings in it are corrupted.\n",
		              width, height);
		return;
	}
	const int total_w = left + width + right, total_h = upper + height + lower;
	// The frame at the host mode's zoom and divisor (the one factor for both
	// axes its log announced), which hold the picture's aspect; still larger
	// than the area (a window held smaller), the area shows the whole frame,
	// shrunk by one factor.
	const int shrink = std::max(HostScreen.HostShrink, 1);
	int zoomed_w = std::max(total_w * HostScreen.HostZoomX / shrink, 1);
	int zoomed_h = std::max(total_h * HostScreen.HostZoomY / shrink, 1);
	Screen_ShrinkToFit(&zoomed_w, &zoomed_h, area_w, area_h);
	const int *htab = horizontal_table.For(total_w, zoomed_w);
	const int *vtab = vertical_table.For(total_h, zoomed_h);
	uint32_t *dest = pixels + (area_h - zoomed_h) / 2 * pitch + (area_w - zoomed_w) / 2;
	// One source row with its borders: border, data, border.
	std::vector<uint32_t> row(total_w + 16);
	auto convert_row = [&](int r) {
		const int data_row = r - upper;
		if (data_row < 0 || data_row >= height || !line_readable(data_row)) {
			Fill(row.data(), total_w, border);
		} else {
			Fill(row.data(), left, border);
			const int n = ConvertLine(src + data_row * line_bytes, width, bitsPerPixel, hscroll, line_buffer.data());
			std::copy(line_buffer.begin(), line_buffer.begin() + std::min(n, width), row.begin() + left);
			Fill(row.data() + left + width, right, border);
		}
	};
	if ((zoomed_w < total_w || zoomed_h < total_h) &&
	    ShrinkFrame(dest, pitch, zoomed_w, zoomed_h, total_w, total_h, htab, vtab, row.data(), convert_row))
		return;
	int previous = -1;
	for (int k = 0; k < zoomed_h; k++, dest += pitch) {
		const int r = vtab[k];
		if (r == previous) {
			std::memcpy(dest, dest - pitch, zoomed_w * sizeof(uint32_t));
			continue;
		}
		previous = r;
		convert_row(r);
		for (int j = 0; j < zoomed_w; j++)
			dest[j] = row[htab[j]];
	}
}

bool ScreenConvert_RenderFrame(uint32_t screenAddress, int width, int height, int bitsPerPixel, int lineStep,
			       int left, int right, int upper, int lower)
{
	if (!Screen_Lock())
		return false;
	// The STE fine scroll as last written; the ST and Mega ST have none.
	const int model = Config.System.nModelType;
	const int hscroll = (model == MACHINE_ST || model == MACHINE_MEGA_ST) ? 0 : AtariMemory[0xff8265] & 0x0F;
	// Whatever base the guest set, reads stay inside emulated memory.
	screenAddress &= ATARI_MEMORY_SIZE - 1;
	ScreenConvert_ConvertFrame(AtariMemory + screenAddress, AtariMemory + ATARI_MEMORY_SIZE, width, height,
				   bitsPerPixel, lineStep, hscroll, left, right, upper, lower);
	Screen_Unlock();
	const SDL_Rect *bar = Statusbar_Update(HostScreen.Surface, false);
	Screen_UpdateArea(bar, false);
	return true;
}
