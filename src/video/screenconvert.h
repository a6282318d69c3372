// Generic frame converter: bit-plane (1, 2, 4, 8 planes) and 16-bit
// true-colour frames of TT, Falcon, extended-VDI and ST monochrome pictures,
// through the 256-colour host palette, with fine scroll, borders in colour 0,
// the TT sample-and-hold mode, centring and integer zoom.
#pragma once

#include <cstdint>

// The 256 colours of the generic path
struct HostPaletteRecord {
	uint8_t colours[256][4]; // red, green, blue, unused (this part is saved in snapshots)
	uint32_t pixels[256];    // each colour as a host-surface pixel
};
extern HostPaletteRecord HostPalette;

void ScreenConvert_SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ScreenConvert_RemapPalette();
void ScreenConvert_Snapshot(bool save);

// The TT shift mode's sample-and-hold bit ($ff8262 bit 15) as last written;
// the TT video sets it, every frame conversion takes it.
void ScreenConvert_SetSampleHold(bool on);

// The 16 host pixels of one group of bit-plane words (big-endian); the held
// colour of sample-and-hold carries over from group to group within a line.
void ScreenConvert_PlanesToPixels32(const uint8_t *planes, int bitsPerPixel, uint32_t out[16]);

// Draws a frame into the locked host surface. The source is read only below
// src_end: lines that would pass it are drawn in colour 0.
void ScreenConvert_ConvertFrame(const uint8_t *src, const uint8_t *src_end, int width, int height,
				int bitsPerPixel, int lineStep, int hscroll, int leftBorder, int rightBorder,
				int upperBorder, int lowerBorder);
// Lock, convert the frame at an address of emulated memory, unlock, status
// bar and update; false when the surface cannot be locked.
bool ScreenConvert_RenderFrame(uint32_t screenAddress, int width, int height, int bitsPerPixel, int lineStep,
			       int leftBorder, int rightBorder, int upperBorder, int lowerBorder);
