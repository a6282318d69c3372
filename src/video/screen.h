// Host screen: the host surface and its window, the frame copy that the
// video fills, the ST/STE frame conversion that turns it into host pixels,
// and the choice of the host mode (size, zoom, borders) for each picture.
#pragma once

#include <SDL.h>

#include <cstdint>

// ---- Frame copy ----

constexpr int FRAME_COPY_BYTES = 307200; // one screen copy
constexpr int FRAME_COPY_LINES = 276;    // ST lines in a copy: 29 top border, 200 display, 47 bottom border
constexpr int FRAME_FIRST_DISPLAY_LINE = 29;

// The emulated screen of one frame as the video copied it, and what the
// converter kept of the last converted frame.
struct FrameCopyRecord {
	uint16_t LinePalettes[280][16]; // palette of each shown line as last converted
	uint32_t LineFlags[280];        // each line's LineFlagWords entry as last converted
	uint8_t *CurrentCopy;           // screen copy filled during this frame (307200 bytes)
	uint8_t *PreviousCopy;          // screen copy of the last presented frame
	uint32_t SavedBorderFlags;      // FrameBorderFlags of the last converted frame
	bool FullUpdate;                // redraw every line at the next conversion
};
extern FrameCopyRecord FrameCopy;

extern int LeftBorderPixels;  // host pixels of left border kept in each frame-copy line: 0, 16, 32 or 48
extern int RightBorderPixels; // the same for the right border
extern int TopBorderLines;    // border lines shown above the 200 display lines (0-29)
extern int BottomBorderLines; // and below them (0-47)
extern int LineByteOffsets[FRAME_COPY_LINES]; // offset of each ST line in a screen copy

// Marks the conversion adds to LineFlagWords (bits 0-18 are the video's)
constexpr uint32_t LINE_RES_CHANGED = 1u << 29;     // resolution differs from the last converted frame
constexpr uint32_t LINE_PALETTE_CHANGED = 1u << 30; // complete palette differs
constexpr uint32_t LINE_REDRAW = 1u << 31;          // redraw the whole line
constexpr uint32_t LINE_MARKS = LINE_RES_CHANGED | LINE_PALETTE_CHANGED | LINE_REDRAW;
constexpr uint32_t LINE_MEDIUM_BITS = 3u << 16;     // line resolution: medium when non-zero
constexpr uint32_t LINE_OWN_RES = 1u << 18;         // the line has its own resolution

// ---- Host screen state ----

struct PresentGeometryRecord {
	double QuadLeft, QuadTop; // window pixels of the picture's top-left corner
	double ScaleX, ScaleY;    // window pixels per surface pixel
};

using StConverterFn = void (*)();

struct HostScreenState {
	SDL_Surface *Surface;        // the host surface everything is drawn into; null until the first window
	bool FullScreen;             // the emulator's full-screen state
	bool GrabMouse;              // the user asks to keep the mouse captured
	StConverterFn StConverters[3]; // ST frame converter for ScreenStRes 0, 1, 2
	int32_t WindowWidth, WindowHeight; // size of the OpenGL window
	double FilterOffsetX, FilterOffsetY; // picture offsets (FILTER_HORIZ/VERT_OFFSET)
	double FilterZoomX, FilterZoomY;     // extra stretch (FILTER_HORIZ/VERT_ZOOM)
	PresentGeometryRecord PresentGeometry; // left by the last presentation
	SDL_Rect ScreenArea;         // part of the surface showing the emulated screen (above the status bar)
	int32_t HostZoomX, HostZoomY; // integer zoom from emulated to host pixels
	int32_t HostShrink;           // divisor of a picture larger than the desktop (1, 2, 4, ...), both axes
};
extern HostScreenState HostScreen;

extern int AreaOffsetX, AreaOffsetY; // where the ST picture starts in the surface (kept-resolution full screen)
extern int ScreenStRes;              // conversion resolution: 0 low, 1 medium or mixed, 2 high

// Start-up and the window
void Screen_Init();
void Screen_UnInit();
bool Screen_OpenWindow(int width, int height, int bitsPerPixel, bool forceChange);
void Screen_PresentGl();
bool Screen_Lock();
void Screen_Unlock();
void Screen_UpdateArea(const SDL_Rect *extra, bool force);
uint16_t Screen_GetAreaWidth();
uint16_t Screen_GetAreaHeight();
// The model-view matrix and geometry of a presentation: the surface fitted
// into the window with its aspect kept, then the filter zoom and offsets.
void Screen_PresentMatrix(int window_w, int window_h, int surface_w, int surface_h, double zoom_x, double zoom_y,
			  double offset_x, double offset_y, double modelview[16], PresentGeometryRecord *geometry);

// ---- ST/STE frame conversion ----

extern uint32_t StColourToHost[4096]; // host pixel of each 12-bit colour register value
extern uint32_t StLineColours[16];    // host pixels of the line being converted (the Spectrum 512 replay rewrites them)
extern bool ScreenChanged;            // some block was converted in this frame
extern bool DoubleLines;              // the second host line of a doubled ST line is written
// Conversion window of the frame being converted
extern int ConvFirstLine, ConvEndLine, ConvLineBytes, ConvSkipBytes;

void Screen_Draw(); // once per shown frame: convert the frame copy and present it
bool Screen_DrawStFrame(bool forcePresent);
void Screen_SetFullUpdate();
void Screen_BuildStColourTable();

void StConv_Low320();
void StConv_LowDoubled640();
void StConv_Mixed640();
void StConv_Mono();
void StConv_Spec512Low320();
void StConv_Spec512Low640();
void StConv_Spec512Mixed640();

// The Spectrum 512 colour-change replay the converters drive: the video's
// own unless a test installs another (nullptr puts the video's back).
struct Spec512ReplayOps {
	bool (*is_active)();
	void (*start_replay)();
	void (*start_line)();
	void (*step)();
	void (*end_line)();
};
void Screen_SetSpec512Replay(const Spec512ReplayOps *ops); // nullptr: the video's

// ---- Host mode selection ----

void Screen_SetupMode(int width, int height, int bitsPerPixel, bool forceChange);
// A picture of *width x *height larger than max_w x max_h becomes the
// largest size that fits, shrunk by one factor for both axes (at least one
// pixel each way); one that fits stays as it is.
void Screen_ShrinkToFit(int *width, int *height, int max_w, int max_h);
void Screen_SetupStMode(bool forceChange);
void Screen_SelectHostMode(bool forceChange);
void Screen_ModeChanged(bool forceChange);
void Screen_Reset();
void Screen_EnterFullScreen();
void Screen_LeaveFullScreen();
