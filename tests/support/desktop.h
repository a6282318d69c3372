// Recognises the EmuTOS GEM desktop in a picture of the machine's screen
// (the host surface, or a frame of an AVI recording): the menu bar, the
// desktop's pattern and the drive icons, each checked over a region with
// margins so that a font or an icon that moves by a pixel still passes.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "support/display.h"
#include "support/pngread.h"

// A picture of the default host mode: 832 x 588, the ST low-resolution
// screen doubled at (96, 58); or, on a monochrome monitor, 640 x 436, the
// high-resolution screen 1:1 at (0, 0) above the status bar.
struct DesktopPicture {
	int width = 0, height = 0;
	std::function<Rgb(int x, int y)> host_pixel;
	int left = 2 * 48, top = 2 * 29, zoom = 2; // where the ST screen is and how large
	int host_w = 832, host_h = 588;             // the host size of a colour desktop

	// The colour of the ST screen's pixel (sx, sy), 0-319 x 0-199 (0-639 x
	// 0-399 on a monochrome monitor).
	Rgb StPixel(int sx, int sy) const;
	// How many ST pixels of the rectangle [x0, x1) x [y0, y1) are black,
	// white or the desktop's green.
	int CountBlack(int x0, int y0, int x1, int y1) const;
	int CountWhite(int x0, int y0, int x1, int y1) const;
	int CountGreen(int x0, int y0, int x1, int y1) const;
	// How many ST pixels of the rectangle have the colour of their right
	// neighbour: none in a checkered pattern.
	int CountLikeRightNeighbour(int x0, int y0, int x1, int y1) const;
};

DesktopPicture Desktop_FromSurface(const SDL_Surface *surface);
DesktopPicture Desktop_FromMonoSurface(const SDL_Surface *surface);
// A low-resolution screen of the generic converter (the TT's): 640 x 436,
// the screen doubled at (0, 0) above the status bar.
DesktopPicture Desktop_FromGenericSurface(const SDL_Surface *surface);
DesktopPicture Desktop_FromPng(const PngImage &png);
// The ST low-resolution screen as the machine's RAM holds it, at the screen
// base, in the colours of the STE-compatible palette registers: for a
// machine whose display is not set up to show it (an STE-class TOS on the
// Falcon never programs the Videl).
class GuestMachine;
DesktopPicture Desktop_FromStLowRam(const GuestMachine &machine);

// Empty when the picture shows the desktop, else what is missing.
std::string Desktop_Missing(const DesktopPicture &picture);
// The same for the desktop of a monochrome monitor: black on white, the
// desktop a checkered pattern.
std::string Desktop_MonoMissing(const DesktopPicture &picture);

// The same for the desktop of an extended VDI screen of width x height
// pixels, drawn 1:1 at (0, 0): the menu bar across the whole width, and the
// desktop's pattern (checkered black and white with 1 plane, else green
// and white) right of the pointer's first place.
DesktopPicture Desktop_FromVdiSurface(const SDL_Surface *surface);
std::string Desktop_VdiMissing(const DesktopPicture &picture, int width, int height, int planes);

// The top-left of the mouse pointer's black outline, found in the ST
// rectangle [x0, x1) x [y0, y1) of the desktop's pattern: the first
// black pixel scanning rows from the top. False when there is none.
bool Desktop_FindPointer(const DesktopPicture &picture, int x0, int y0, int x1, int y1, int *sx, int *sy);

// The last video frame of an AVI file of PNG frames, how many frames it
// holds whole and how many bytes of sound; not ok when there is no frame.
// A file still being written (or cut off) counts up to its last whole chunk.
PngImage Desktop_LastAviFrame(const std::string &path, int *frames, size_t *sound_bytes);

// What a run of `dovrin` left: its exit status, what it printed and the
// last frame of its AVI recording.
struct DovrinRun {
	int status = -1;
	std::string output;
	int frames = 0;
	PngImage last;
};

// Runs `dovrin` on a ROM whose reset code is the guest program NAME_rom.s
// for `vbls` frames with an AVI recording, headless or not as the SDL video
// driver says, with more environment variables and options.
DovrinRun Desktop_RunDovrinOnRom(const std::string &rom, int vbls, const char *video_driver,
				 const std::string &env = "", const std::string &options = "");

// Writes the picture as a binary PPM (for looking at a failure).
void Desktop_WritePpm(const DesktopPicture &picture, const std::string &path);
