// ST/STE frame conversion: the frame copy of an ST, Mega ST, STE or Mega STE
// into host pixels, block by block where the screen, the line palette or the
// line resolution changed, and the presentation of a changed frame.
#include <array>
#include <cstring>

#include "configuration.h"
#include "main.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/statusbar.h"
#include "video/video.h"
#include "video/videostate.h"

FrameCopyRecord FrameCopy;
uint32_t StColourToHost[4096];
uint32_t StLineColours[16];
bool ScreenChanged = false;
bool DoubleLines = true;
int ConvFirstLine = 29, ConvEndLine = 229, ConvLineBytes = 160, ConvSkipBytes = 0;

namespace {

uint16_t RunningLinePalette[16]; // carried from line to line while the marks are computed
uint16_t SavedFirstLinePalette[16];
bool LastFrameSpec512 = false;
uint8_t *DestStart = nullptr; // host pixel of the first converted line
int HostPitch = 0;            // host pixels per surface row

// The video's colour-change replay, given the converter's colours, its host
// colour table, the first converted line and the bytes it skips of a line.
void VideoReplayStart() { Spec512_StartReplay(StLineColours, StColourToHost, ConvFirstLine); }
void VideoReplayLine() { Spec512_StartLineReplay(ConvSkipBytes); }
constexpr Spec512ReplayOps VIDEO_SPEC512 = {Spec512_IsActive, VideoReplayStart, VideoReplayLine, Spec512_ReplayStep,
                                            Spec512_EndLineReplay};
const Spec512ReplayOps *Spec512 = &VIDEO_SPEC512;


// Two planes of 4 pixels to 4 colour indices at once: an index byte holds
// the pixels of one plane in its low nibble and of the next plane in its
// high nibble (leftmost pixel in bit 3); the entry holds one byte per pixel
// (byte 0 leftmost) with the two planes in bits 0 and 1.
constexpr std::array<uint32_t, 256> BuildPlaneTable()
{
	std::array<uint32_t, 256> t{};
	for (uint32_t b = 0; b < 256; b++)
		for (int k = 0; k < 4; k++)
			t[b] |= (((b >> (3 - k)) & 1) | ((b >> (7 - k)) & 1) << 1) << (8 * k);
	return t;
}
constexpr std::array<uint32_t, 256> PLANES_01 = BuildPlaneTable();

inline unsigned Word(const uint8_t *p) { return p[0] << 8 | p[1]; }

// The 16 colour indices of a low-resolution block (4 plane words).
inline void LowIndices(const uint8_t *block, uint8_t out[16])
{
	const unsigned w0 = Word(block), w1 = Word(block + 2), w2 = Word(block + 4), w3 = Word(block + 6);
	for (int g = 0; g < 4; g++) {
		const int s = 12 - 4 * g;
		const uint32_t four = PLANES_01[((w0 >> s) & 15) | ((w1 >> s) & 15) << 4] +
			(PLANES_01[((w2 >> s) & 15) | ((w3 >> s) & 15) << 4] << 2);
		memcpy(out + 4 * g, &four, 4); // byte k is pixel k on the little-endian host
	}
}

// The 16 colour indices of a medium-resolution group (2 plane words).
inline void MediumIndices(const uint8_t *group, uint8_t out[16])
{
	const unsigned w0 = Word(group), w1 = Word(group + 2);
	for (int g = 0; g < 4; g++) {
		const int s = 12 - 4 * g;
		const uint32_t four = PLANES_01[((w0 >> s) & 15) | ((w1 >> s) & 15) << 4];
		memcpy(out + 4 * g, &four, 4);
	}
}

inline uint32_t *HostRow(int host_row)
{
	return reinterpret_cast<uint32_t *>(DestStart) + static_cast<ptrdiff_t>(host_row) * HostPitch;
}

void LoadLineColours(int line)
{
	for (int k = 0; k < 16; k++)
		StLineColours[k] = StColourToHost[FrameCopy.LinePalettes[line][k] & 0xFFF];
}

inline bool IsMediumLine(int line) { return (LineFlagWords[line] & LINE_MEDIUM_BITS) != 0; }

// Writes 16 pixels 1:1, or doubled side by side; with `below` also into
// the host row under them.
inline void Put16(uint32_t *dest, const uint8_t idx[16], bool doubled, bool below)
{
	uint32_t *under = dest + HostPitch;
	for (int p = 0; p < 16; p++) {
		const uint32_t c = StLineColours[idx[p]];
		if (doubled) {
			dest[2 * p] = dest[2 * p + 1] = c;
			if (below)
				under[2 * p] = under[2 * p + 1] = c;
		} else {
			dest[p] = c;
			if (below)
				under[p] = c;
		}
	}
}

// The normal converters: blocks whose bytes changed, or whole lines with a mark.
void ConvertChangedLines(bool host640)
{
	const int rows_per_line = host640 ? 2 : 1;
	for (int line = ConvFirstLine, row = 0; line < ConvEndLine; line++, row += rows_per_line) {
		LoadLineColours(line);
		const int offset = LineByteOffsets[line] + ConvSkipBytes;
		const uint8_t *src = FrameCopy.CurrentCopy + offset;
		const uint8_t *old = FrameCopy.PreviousCopy + offset;
		const bool whole = (LineFlagWords[line] & LINE_MARKS) != 0;
		uint32_t *dest = HostRow(row);
		uint8_t idx[16];
		if (host640 && IsMediumLine(line)) {
			for (int b = 0; b + 4 <= ConvLineBytes; b += 4) {
				if (!whole && memcmp(src + b, old + b, 4) == 0)
					continue;
				MediumIndices(src + b, idx);
				Put16(dest + 4 * b, idx, false, DoubleLines);
				ScreenChanged = true;
			}
		} else {
			for (int b = 0; b + 8 <= ConvLineBytes; b += 8) {
				if (!whole && memcmp(src + b, old + b, 8) == 0)
					continue;
				LowIndices(src + b, idx);
				if (host640)
					Put16(dest + 4 * b, idx, true, DoubleLines);
				else
					Put16(dest + 2 * b, idx, false, false);
				ScreenChanged = true;
			}
		}
	}
}

// The Spectrum 512 converters: every block, colours as the replay changes
// them (a change takes effect from pixel 1, 5, 9 or 13 of a low block, after
// pixels 4 and 12 of a medium group).
void ConvertSpec512Lines(bool host640, bool medium_allowed)
{
	const int rows_per_line = host640 ? 2 : 1;
	Spec512->start_replay();
	for (int line = ConvFirstLine, row = 0; line < ConvEndLine; line++, row += rows_per_line) {
		const uint8_t *src = FrameCopy.CurrentCopy + LineByteOffsets[line] + ConvSkipBytes;
		uint32_t *dest = HostRow(row);
		uint32_t *under = dest + HostPitch;
		const bool below = host640 && DoubleLines;
		uint8_t idx[16];
		Spec512->start_line();
		if (medium_allowed && IsMediumLine(line)) {
			for (int b = 0; b + 4 <= ConvLineBytes; b += 4) {
				MediumIndices(src + b, idx);
				for (int p = 0; p < 16; p++) {
					const uint32_t c = StLineColours[idx[p]];
					dest[4 * b + p] = c;
					if (below)
						under[4 * b + p] = c;
					if (p == 4 || p == 12)
						Spec512->step();
				}
			}
		} else {
			for (int b = 0; b + 8 <= ConvLineBytes; b += 8) {
				LowIndices(src + b, idx);
				for (int p = 0; p < 16; p++) {
					const uint32_t c = StLineColours[idx[p]];
					if (host640) {
						const int x = 4 * b + 2 * p;
						dest[x] = dest[x + 1] = c;
						if (below)
							under[x] = under[x + 1] = c;
					} else {
						dest[2 * b + p] = c;
					}
					if ((p & 3) == 0)
						Spec512->step();
				}
			}
		}
		Spec512->end_line();
	}
	ScreenChanged = true;
}

// Whether the conversion window, as the converter writes it, lies inside
// the host surface (it does unless the host mode belongs to another picture).
bool WindowFitsSurface(const SDL_Surface *s, StConverterFn converter)
{
	const bool host640 = converter != StConv_Low320 && converter != StConv_Spec512Low320;
	const int columns = (ConvLineBytes / 8) * (host640 ? 32 : 16);
	const int rows = (ConvEndLine - ConvFirstLine) * (host640 ? 2 : 1);
	return ConvFirstLine >= 0 && ConvEndLine <= FRAME_COPY_LINES && AreaOffsetX + columns <= s->w &&
		AreaOffsetY + rows <= s->h;
}

void MarkAllLines()
{
	for (int i = 0; i < FRAME_COPY_LINES; i++)
		LineFlagWords[i] |= LINE_REDRAW;
}

// The frame's line marks and the resolution it is converted in.
int MarkLines()
{
	if (MonoMonitor) {
		FrameBorderFlags = 0;
		uint16_t *row0 = LinePaletteTable[0];
		if (row0[0] & 0x777) {
			row0[0] = 0x777;
			row0[1] = 0;
		} else {
			row0[0] = 0;
			row0[1] = 0x777;
		}
		if (row0[0] != SavedFirstLinePalette[0])
			FrameCopy.FullUpdate = true;
		return 2;
	}
	uint32_t marks = 0;
	bool mixed = false;
	for (int i = 0; i < FRAME_COPY_LINES; i++) {
		const uint32_t f = LineFlagWords[i], p = FrameCopy.LineFlags[i];
		if (f & LINE_OWN_RES) {
			if ((f ^ p) & (1u << 16))
				marks |= LINE_RES_CHANGED;
			else
				marks &= ~LINE_RES_CHANGED;
			if ((f ^ LineFlagWords[0]) & (1u << 16))
				mixed = true;
		}
		if ((f & 0xFFFF) || (p & 0xFFFF)) {
			for (int k = 0; k < 16; k++)
				if (f & (1u << k))
					RunningLinePalette[k] = LinePaletteTable[i][k];
			if (memcmp(RunningLinePalette, FrameCopy.LinePalettes[i], sizeof(RunningLinePalette)) != 0)
				marks |= LINE_PALETTE_CHANGED;
			else
				marks &= ~LINE_PALETTE_CHANGED;
		}
		LineFlagWords[i] = (f & 0x1FFFFFFF) | marks;
		memcpy(FrameCopy.LinePalettes[i], RunningLinePalette, sizeof(RunningLinePalette));
		FrameCopy.LineFlags[i] = LineFlagWords[i];
	}
	return ((LineFlagWords[0] & (1u << 16)) || mixed) ? 1 : 0;
}

} // namespace

void StConv_Low320() { ConvertChangedLines(false); }
void StConv_Mixed640() { ConvertChangedLines(true); }
// A doubled low-resolution picture is a 640 picture whose lines are all low.
void StConv_LowDoubled640() { ConvertChangedLines(true); }
void StConv_Spec512Low320() { ConvertSpec512Lines(false, false); }
void StConv_Spec512Low640() { ConvertSpec512Lines(true, false); }
void StConv_Spec512Mixed640() { ConvertSpec512Lines(true, true); }

void StConv_Mono()
{
	ScreenConvert_ConvertFrame(FrameCopy.CurrentCopy, FrameCopy.CurrentCopy + FRAME_COPY_BYTES, 640, 400, 1, 40, 0, 0,
				   0, 0, 0);
	ScreenChanged = true;
}

void Screen_SetSpec512Replay(const Spec512ReplayOps *ops) { Spec512 = ops ? ops : &VIDEO_SPEC512; }

void Screen_BuildStColourTable()
{
	for (int c = 0; c < 4096; c++) {
		auto level = [](int n) { return static_cast<uint8_t>((((n & 7) << 1) | ((n & 8) >> 3)) * 17); };
		const uint8_t r = level(c >> 8), g = level((c >> 4) & 15), b = level(c & 15);
		StColourToHost[c] = HostScreen.Surface ? SDL_MapRGB(HostScreen.Surface->format, r, g, b)
						       : (r | g << 8 | b << 16 | 0xFF000000u);
	}
}

void Screen_SetFullUpdate() { FrameCopy.FullUpdate = true; }

void Screen_Draw()
{
	// No frame is drawn before the guest set a screen base, nor after a quit.
	if (FrameVideoBase == 0 || QuitRequested)
		return;
	// The TT, the Falcon and the extended VDI screen have their own paths.
	const int model = Config.System.nModelType;
	if (model == MACHINE_TT || model == MACHINE_FALCON || Config.Screen.bUseExtVdiResolutions)
		return;
	Screen_DrawStFrame(false);
}

bool Screen_DrawStFrame(bool forcePresent)
{
	SDL_Surface *surface = HostScreen.Surface;
	if (!surface || !FrameCopy.CurrentCopy)
		return false;
	const bool mono = MonoMonitor;
	const int new_res = MarkLines();
	memcpy(SavedFirstLinePalette, LinePaletteTable[0], sizeof(SavedFirstLinePalette));

	if (new_res != ScreenStRes) {
		ScreenStRes = new_res;
		Screen_SelectHostMode(false);
		surface = HostScreen.Surface;
	} else if (FrameCopy.SavedBorderFlags != FrameBorderFlags) {
		FrameCopy.FullUpdate = true;
	}
	if (FrameCopy.FullUpdate)
		MarkAllLines();

	Statusbar_RestoreOverlay(surface);
	Screen_Lock();
	ScreenChanged = false;
	ScreenCopyCursor = FrameCopy.CurrentCopy;
	// The Spectrum 512 replay starts from the combined palette of the first
	// frame line, not from the row of the frame's last palette write (which
	// holds only the colours written on that line).
	LinePaletteCursor = FrameCopy.LinePalettes[0];
	HostPitch = surface->pitch / 4;
	DestStart = static_cast<uint8_t *>(surface->pixels) + surface->pitch * AreaOffsetY + 4 * AreaOffsetX;
	DoubleLines = Config.Screen.nMonitorType != MONITOR_TYPE_TV;

	if (!Config.Screen.bAllowOverscan) {
		ConvLineBytes = 160;
		ConvSkipBytes = LeftBorderPixels / 2;
		ConvFirstLine = FRAME_FIRST_DISPLAY_LINE;
		ConvEndLine = FRAME_FIRST_DISPLAY_LINE + 200;
	} else if (!mono) {
		ConvSkipBytes = 0;
		ConvLineBytes = 160 + LeftBorderPixels / 2 + RightBorderPixels / 2;
		ConvFirstLine = FRAME_FIRST_DISPLAY_LINE - TopBorderLines;
		ConvEndLine = FRAME_FIRST_DISPLAY_LINE + 200 + BottomBorderLines;
	} else {
		FrameBorderFlags = 0;
		FrameCopy.SavedBorderFlags = 0;
	}
	if (FrameCopy.FullUpdate) {
		SDL_Rect area = HostScreen.ScreenArea;
		SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, 0, 0, 0));
	}

	StConverterFn converter = HostScreen.StConverters[ScreenStRes];
	if (ScreenStRes != 2 && Spec512->is_active()) {
		LastFrameSpec512 = true;
		converter = converter == StConv_Low320 ? StConv_Spec512Low320
			: converter == StConv_Mixed640 ? StConv_Spec512Mixed640 : StConv_Spec512Low640;
	} else if (LastFrameSpec512) {
		MarkAllLines();
		LastFrameSpec512 = false;
	}
	if (converter && (converter == StConv_Mono || WindowFitsSurface(surface, converter)))
		converter();

	Screen_Unlock();
	Statusbar_SaveOverlay(surface);
	const SDL_Rect *rect = Statusbar_Update(surface, false);
	FrameCopy.FullUpdate = false;
	FrameCopy.SavedBorderFlags = FrameBorderFlags;

	if (ScreenChanged || rect || forcePresent) {
		Screen_PresentGl();
		uint8_t *swap = FrameCopy.CurrentCopy;
		FrameCopy.CurrentCopy = FrameCopy.PreviousCopy;
		FrameCopy.PreviousCopy = swap;
		return ScreenChanged;
	}
	return false;
}
