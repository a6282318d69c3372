// The 16 palette registers of the ST and STE shifter ($ff8240-$ff825e):
// each write is kept in the palette row of the line being displayed and,
// with its cycle in the line, in the Spectrum 512 colour-change log.
#include <cstring>

#include "configuration.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "host/hostrandom.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/vdi.h"
#include "video/video.h"
#include "video/videostate.h"

ColourChangeLogRecord ColourChangeLog;
int32_t Spec512WriteCount = 0;
bool Spec512Active = false;

namespace {

inline int Shift() { return CpuClockShift; }

// Entries of a line before its terminator
constexpr int SPEC512_LINE_ROOM = SPEC512_ENTRIES - 1;
// Lines handed to the converter, counted from FirstVisibleLine
constexpr int SHOWN_LINE_LAST = 275;

bool IsSt() { return Config.System.nModelType <= MACHINE_MEGA_ST; }

void TracePalette(const char *what, uint32_t address, uint16_t colour)
{
	if (!LOG_TRACE_LEVEL(TRACE_VIDEO_COLOR))
		return;
	const BeamPosition at = Video_WritePosition();
	Video_TraceLine(TRACE_VIDEO_COLOR,
	                "%s col addr=%x col=%x video_cyc_w=%d line_cyc_w=%d @ nHBL=%d/video_hbl_w=%d pc=%x instr_cyc=%d\n",
	                what, address, colour, at.frame_cycle, at.line_cycle, nHBL, at.line, regs.instr_pc,
	                instr_base_cycles);
}

void WriteColour(int n)
{
	M68000_AlignWriteAccess();
	const uint32_t address = VIDEO_PALETTE + 2 * static_cast<uint32_t>(n);
	uint16_t value;
	if (IoMemAccessSize == 1) {
		const uint8_t byte = Video_IoByte(IoAccessCurrentAddress);
		value = static_cast<uint16_t>((byte << 8) | byte);
	} else {
		value = static_cast<uint16_t>((Video_IoByte(address) << 8) | Video_IoByte(address + 1));
	}
	value &= Video_PaletteMask();
	Video_IoByte(address) = static_cast<uint8_t>(value >> 8);
	Video_IoByte(address + 1) = static_cast<uint8_t>(value);

	if (MonoMonitor || (VdiMode && VDIPlanes == 1)) {
		// A monochrome monitor sees colour 0 only: its bit 0 says which of
		// the two host colours of the generic converter is black.
		if (n == 0) {
			const uint8_t black = value & 1;
			ScreenConvert_SetPaletteEntry(black, 0, 0, 0);
			ScreenConvert_SetPaletteEntry(black ^ 1, 255, 255, 255);
		}
		return;
	}
	if (VdiMode) {
		// The VDI screen is drawn whole at the frame's end, in the colours
		// the registers hold then; STE colour bits are 1-3 and 0 the lowest.
		const auto level = [value](int shift) {
			const int c = (value >> shift) & 0xF;
			return static_cast<uint8_t>(0x11 * (((c & 7) << 1) | (c >> 3)));
		};
		ScreenConvert_SetPaletteEntry(static_cast<uint8_t>(n), level(8), level(4), level(0));
		return;
	}
	int line, cycle;
	Video_ConvertBeamPosition(Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO) + 8, &line, &cycle);
	// A write in the last cycles of a line belongs to the next line's palette.
	if ((cycle >> Shift()) >= 460)
		line++;
	int index = line - FirstVisibleLine;
	index = index < 0 ? 0 : index > SHOWN_LINE_LAST ? SHOWN_LINE_LAST : index;
	LineFlagsCursor = &LineFlagWords[index];
	LinePaletteCursor = LinePaletteTable[index];
	Spec512_StoreCyclePalette(value, address);
	LinePaletteCursor[n] = value;
	*LineFlagsCursor |= 1u << n;
	TracePalette("write", address, value);
}

void ReadColour(int n)
{
	M68000_AlignReadAccess();
	const uint32_t address = VIDEO_PALETTE + 2 * static_cast<uint32_t>(n);
	// The ST's palette has no bits 3, 7 and 11: a read from RAM sees
	// whatever the bus held there.
	if (IsSt() && regs.instr_pc <= 0x3FFFFF) {
		uint16_t value = static_cast<uint16_t>((Video_IoByte(address) << 8) | Video_IoByte(address + 1));
		value = static_cast<uint16_t>((value & 0x777) | (HostRandom_Next() & 0x888));
		Video_IoByte(address) = static_cast<uint8_t>(value >> 8);
		Video_IoByte(address + 1) = static_cast<uint8_t>(value);
	}
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_COLOR))
		TracePalette("read", address, static_cast<uint16_t>((Video_IoByte(address) << 8) | Video_IoByte(address + 1)));
}

} // namespace

uint16_t Video_PaletteMask() { return IsSt() ? 0x777 : 0xFFF; }

void Video_WriteColor0() { WriteColour(0); }
void Video_WriteColor1() { WriteColour(1); }
void Video_WriteColor2() { WriteColour(2); }
void Video_WriteColor3() { WriteColour(3); }
void Video_WriteColor4() { WriteColour(4); }
void Video_WriteColor5() { WriteColour(5); }
void Video_WriteColor6() { WriteColour(6); }
void Video_WriteColor7() { WriteColour(7); }
void Video_WriteColor8() { WriteColour(8); }
void Video_WriteColor9() { WriteColour(9); }
void Video_WriteColor10() { WriteColour(10); }
void Video_WriteColor11() { WriteColour(11); }
void Video_WriteColor12() { WriteColour(12); }
void Video_WriteColor13() { WriteColour(13); }
void Video_WriteColor14() { WriteColour(14); }
void Video_WriteColor15() { WriteColour(15); }
void Video_ReadColor0() { ReadColour(0); }
void Video_ReadColor1() { ReadColour(1); }
void Video_ReadColor2() { ReadColour(2); }
void Video_ReadColor3() { ReadColour(3); }
void Video_ReadColor4() { ReadColour(4); }
void Video_ReadColor5() { ReadColour(5); }
void Video_ReadColor6() { ReadColour(6); }
void Video_ReadColor7() { ReadColour(7); }
void Video_ReadColor8() { ReadColour(8); }
void Video_ReadColor9() { ReadColour(9); }
void Video_ReadColor10() { ReadColour(10); }
void Video_ReadColor11() { ReadColour(11); }
void Video_ReadColor12() { ReadColour(12); }
void Video_ReadColor13() { ReadColour(13); }
void Video_ReadColor14() { ReadColour(14); }
void Video_ReadColor15() { ReadColour(15); }

/*-----------------------------------------------------------------------*/
/* Spectrum 512 colour-change log */

void Spec512_StartFrame()
{
	Spec512WriteCount = 0;
	memset(ColourChangeLog.Count, 0, sizeof(ColourChangeLog.Count));
	Spec512Active = false;
}

bool Spec512_IsActive() { return Spec512Active; }

void Spec512_StoreCyclePalette(uint16_t colour, uint32_t address)
{
	const int threshold = Config.Screen.nSpec512Threshold;
	if (threshold == 0)
		return;
	const uint16_t index = static_cast<uint16_t>((address - VIDEO_PALETTE) / 2);
	int frame_cycles = Cycles_CounterOnWrite(CYCLES_COUNTER_VIDEO);
	int line, cycle;
	Video_ConvertBeamPosition(frame_cycles, &line, &cycle);
	// Positions are the 4-cycle slots of an 8 MHz line.
	cycle = (cycle >> Shift()) & ~3;
	if (cycle < 0)
		cycle = 0;
	if (line < 0 || line >= SPEC512_LINES)
		return;
	int count = ColourChangeLog.Count[line];
	if (count > 0) {
		const int last = ColourChangeLog.Entries[line][count - 1].cycle;
		// Two writes never share a slot; one past the line's end starts the next line.
		if (last >= cycle)
			cycle = last + 4;
		if (cycle >= (LineCycleCount >> Shift())) {
			line++;
			if (line >= SPEC512_LINES)
				return;
			count = ColourChangeLog.Count[line];
			cycle = 4 * count;
		}
	}
	// A line full of changes (a faster CPU writes more often than every
	// slot) keeps its first ones and the room of its terminator.
	if (count >= SPEC512_LINE_ROOM)
		return;
	ColourChangeLog.Entries[line][count] = {cycle, colour, index};
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_COLOR)) {
		int l, c;
		Video_ConvertBeamPosition(frame_cycles, &l, &c);
		Video_TraceLine(TRACE_VIDEO_COLOR,
		                "spec512 store col line %d cyc=%d col=%x idx=%d video_cyc=%d %d@%d pc=%x instr_cyc=%d\n", line,
		                cycle, colour, index, frame_cycles, c, l, regs.instr_pc, instr_base_cycles);
	}
	ColourChangeLog.Count[line] = count + 1;
	Spec512WriteCount++;
	if (Spec512WriteCount >= threshold)
		Spec512Active = true;
}

/*-----------------------------------------------------------------------*/
/* Replay of the log during a frame's conversion */

namespace {

struct Spec512Replay {
	uint32_t *colours = nullptr;          // the converter's line palette, host pixels
	const uint32_t *to_host = nullptr;    // colour register value -> host pixel
	int line = 0;                         // next log line to replay
	const ColourChange *cursor = nullptr; // next change of the line being replayed
	int position = 0;                     // cycle of the line the picture has reached
};
Spec512Replay Replay;

// The line length in 8 MHz cycles
int ReplayLineEnd() { return LineCycleCount >> Shift(); }

// Applies the changes of the current line logged before cycle `end`.
// Every line is closed by a terminator of cycle -1.
void ReplayUntil(int end)
{
	while (Replay.cursor->cycle >= 0 && Replay.cursor->cycle < end) {
		Replay.colours[Replay.cursor->index & 15] = Replay.to_host[Replay.cursor->colour & 0xFFF];
		Replay.cursor++;
	}
}

void ReplayStartLine(int line)
{
	const int l = line < 0 ? 0 : line >= SPEC512_LINES ? SPEC512_LINES - 1 : line;
	Replay.cursor = ColourChangeLog.Entries[l];
	Replay.position = 0;
}

} // namespace

void Spec512_StartReplay(uint32_t *line_colours, const uint32_t *colour_to_host, int first_line)
{
	FrameCopy.FullUpdate = true;
	Replay.colours = line_colours;
	Replay.to_host = colour_to_host;
	const int last = FrameLineCount < SPEC512_LINES - 1 ? FrameLineCount : SPEC512_LINES - 1;
	for (int l = 0; l <= last; l++)
		ColourChangeLog.Entries[l][ColourChangeLog.Count[l]] = {-1, 0, 0};
	// Lines the closing loop above did not reach end empty.
	for (int l = last + 1; l < SPEC512_LINES; l++)
		ColourChangeLog.Entries[l][0].cycle = -1;
	for (int i = 0; i < 16; i++)
		Replay.colours[i] = Replay.to_host[LinePaletteCursor[i] & 0xFFF];

	// The changes made above the first converted line set its palette.
	Replay.line = (FrameBorderFlags & FRAME_TOP_OFF) ? 29 : 0;
	const int lines = first_line + VideoDisplayStartLine - 29;
	for (int i = 0; i < lines && Replay.line < SPEC512_LINES; i++) {
		ReplayStartLine(Replay.line++);
		ReplayUntil(ReplayLineEnd());
	}
	Replay.cursor = nullptr;
}

void Spec512_StartLineReplay(int skip_bytes)
{
	if (Replay.colours == nullptr)
		return;
	ReplayStartLine(Replay.line);
	if (Replay.line < SPEC512_LINES - 1)
		Replay.line++;
	// The changes made before the first converted pixel of the line: the
	// display starts 52 cycles (56 in a 50 Hz frame) into the line and the
	// shifter shows a pixel 28 cycles after fetching it, less the border the
	// converter draws, then the bytes it skips.
	const int left = (LeftBorderPixels / 2) * 2;
	const int q = (52 + (FrameLineCount == 313 ? 4 : 0) - left) / 4;
	if (q >= -6) {
		Replay.position = 4 * q + 28;
		ReplayUntil(Replay.position);
	}
	Replay.position += 4 * (skip_bytes / 2);
	ReplayUntil(Replay.position);
}

void Spec512_ReplayStep()
{
	if (Replay.cursor == nullptr)
		return;
	if (Replay.cursor->cycle == Replay.position) {
		Replay.colours[Replay.cursor->index & 15] = Replay.to_host[Replay.cursor->colour & 0xFFF];
		Replay.cursor++;
	}
	Replay.position += 4;
}

void Spec512_EndLineReplay()
{
	if (Replay.cursor == nullptr)
		return;
	const int end = ReplayLineEnd();
	ReplayUntil(end);
	Replay.position = (end + 3) & ~3;
}
