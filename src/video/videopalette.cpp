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
	value &= IsSt() ? 0x777 : 0xFFF;
	Video_IoByte(address) = static_cast<uint8_t>(value >> 8);
	Video_IoByte(address + 1) = static_cast<uint8_t>(value);

	if (MonoMonitor) {
		// ScreenConvert_SetPaletteEntry (black and white from bit 0 of colour 0) joins here with the generic converter
		return;
	}
	if (VdiMode) {
		// The VDI mode's host palette entry joins here with the generic converter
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
		                "spec store col line %d cyc=%d col=%x idx=%d video_cyc=%d %d@%d pc=%x instr_cyc=%d\n", line,
		                cycle, colour, index, frame_cycles, c, l, regs.instr_pc, instr_base_cycles);
	}
	ColourChangeLog.Count[line] = count + 1;
	Spec512WriteCount++;
	if (Spec512WriteCount >= threshold)
		Spec512Active = true;
}
