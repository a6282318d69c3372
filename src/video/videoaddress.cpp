// The screen base, the video address counter, and the STE's line offset
// and fine scroll: what a read of the counter returns on the beam, and
// which writes take effect at once and which at the end of the line.
#include "configuration.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "video/videostate.h"

namespace {

inline int Shift() { return CpuClockShift; }

inline const GlueLineState &LineRecord(int n)
{
	// Out-of-range line numbers are clamped to the first or last record, so a beam position
	// outside the table can't index past it.
	return GlueFrame.Lines[n < 0 ? 0 : (n >= VIDEO_MAX_LINES ? VIDEO_MAX_LINES - 1 : n)];
}

// This is where the counter stands at the start of line nHBL. CounterAt adds what the beam has
// fetched since.
inline uint32_t CurrentCounter() { return Video_CounterAddress(); }

bool InDisplayedLines(int line)
{
	// The end is pushed down by EmptyLineCount, so deferred writes still apply on those extra
	// lines.
	return line >= VideoDisplayStartLine && line < VideoDisplayEndLine + EmptyLineCount;
}

// Bytes a line shows by its left-border variant, in the columns stop in the
// middle, normal, right-2, right border removed.
enum LeftVariant { LEFT_OFF, LEFT_OFF_STE, LEFT_PLUS_2, LEFT_16, LEFT_NONE, LEFT_PREFETCH };
// Within a row, removing the right border adds 44 bytes to the normal width, right-2 takes 2 away
// and a stop in the middle takes 106. The plain row gives 160, 204, 158 and 54.
constexpr int LineBytes[6][4] = {
	{80, 186, 184, 230},
	{74, 180, 178, 224},
	{56, 162, 160, 206},
	{62, 168, 166, 212},
	{54, 160, 158, 204},
	{62, 168, 166, 212},
};

// A prefetch write with a scroll of zero counts as no scroll, so the line keeps its normal start
// and width.
bool PrefetchScroll() { return HScroll != 0 && HScrollPrefetch; }

int RightColumn(uint32_t f)
{
	// The order matters when several flags are set: a stop in the middle wins over right-2, which
	// wins over a removed right border.
	if (f & BORDER_STOP_MIDDLE)
		return 0;
	if (f & BORDER_RIGHT_MINUS_2)
		return 2;
	if (f & BORDER_RIGHT_OFF)
		return 3;
	return 1;
}

// Bytes the previous line took from memory by its flags
int PreviousLineBytes(uint32_t f)
{
	if (f & BORDER_NO_DE)
		return 0;
	if (f & BORDER_LEFT_OFF)
		return LineBytes[LEFT_OFF][RightColumn(f)];
	return LineBytes[(f & BORDER_LEFT_PLUS_2) ? LEFT_PLUS_2 : LEFT_NONE][RightColumn(f)];
}

// Probed instruction sequences of two programs that write the counter in
// the middle of a line; the glue adds the bytes their timing fetches.
constexpr uint32_t OPCODES_COUNTER_6 = 0x01C9FFC3;
constexpr uint32_t OPCODES_COUNTER_2_A = 0x11C48209;
// The A, B and C longs have to match together, at pc, pc - 4 and pc - 8, so in memory they run C,
// B, A.
constexpr uint32_t OPCODES_COUNTER_2_B = 0x11C28207;
constexpr uint32_t OPCODES_COUNTER_2_C = 0x82054842;
// A monochrome program whose counter reads follow the colour rule
constexpr uint32_t MONO_COLOUR_RULE_PC = 0x2110;
constexpr uint32_t MONO_COLOUR_RULE_OPCODES = 0x14101280;

} // namespace

// The counter as the beam has moved it at frame cycle c
static uint32_t CounterAt(int c, bool with_offset)
{
	int line, cycle;
	Video_ConvertBeamPosition(c, &line, &cycle);
	// Brings the cycle down to the scale of the line positions used below. With a shift of 1,
	// cycle 200 becomes 100.
	cycle >>= Shift();
	const uint32_t current = CurrentCounter();
	uint32_t value = current;
	int s = 0, e = 0, x = 0;
	const uint32_t pc = regs.instr_pc;
	// The linear high-resolution rule is skipped only when both the address and the opcodes match
	// the exception. Such a read takes the colour branch even in high resolution.
	const bool mono_rule = (Video_Resolution() & 2) &&
	                       !(pc == MONO_COLOUR_RULE_PC && Video_ProbeLong(MONO_COLOUR_RULE_PC) == MONO_COLOUR_RULE_OPCODES);
	if (mono_rule) {
		const int mono_line = c / LineCycleCount;
		const int mono_cycle = (c % LineCycleCount) >> Shift();
		if (mono_line < VideoDisplayStartLine) {
			value = current;
		} else if (mono_line > VideoDisplayStartLine + 399) {
			value = FrameVideoBase + 32000;
		} else {
			// One word is fetched per 4 cycles, 80 bytes over 160 cycles. Two lines below the
			// start at cycle 42 the result is base + 160 + 20. The clamp also covers the negative
			// cycle that a read in the first cycles of the frame gives.
			x = mono_cycle < 0 ? 0 : mono_cycle > 160 ? 160 : mono_cycle;
			value = FrameVideoBase + static_cast<uint32_t>((mono_line - VideoDisplayStartLine) * 80 + 2 * (x / 4));
		}
	} else if (line >= VideoDisplayStartLine) {
		const uint32_t f = LineRecord(line).BorderFlags;
		LeftVariant left;
		// The first match wins: border flags recorded for this line come before the scroll state,
		// and left+16 comes before the prefetch.
		if (f & BORDER_LEFT_OFF)
			left = LEFT_OFF;
		else if (f & BORDER_LEFT_OFF_STE)
			left = LEFT_OFF_STE;
		else if (f & BORDER_LEFT_PLUS_2)
			left = LEFT_PLUS_2;
		else if (SteLeft16)
			left = LEFT_16;
		else if (PrefetchScroll())
			left = LEFT_PREFETCH;
		else
			left = LEFT_NONE;
		// A byte takes two cycles, so e is first the length of the fetch and becomes its end once
		// s is added. A plain 160-byte line at 50 Hz runs from 56 to 376.
		e = 2 * (LineBytes[left][RightColumn(f)] + ((f & BORDER_RIGHT_OFF_FULL) ? 22 : 0));
		if (f & BORDER_LEFT_PLUS_2) {
			s = 52;
		} else if (f & BORDER_LEFT_OFF) {
			s = 0;
		} else {
			const bool hz50 = Video_Sync50();
			// The prefetch starts the fetch 16 cycles earlier, which matches the 8 extra bytes of
			// its row in LineBytes.
			s = PrefetchScroll() && !SteLeft16 ? (hz50 ? 40 : 36) : (hz50 ? 56 : 52);
		}
		e += s;

		x = cycle < s ? s : cycle > e ? e : cycle;
		// The count moves in whole words. With s at 56, cycle 100 gives 11 words, or 22 bytes. The
		// line offset, counted in words, joins only once the beam is past e.
		int fetched = 2 * ((x - s) / 4);
		if (cycle > e)
			fetched += 2 * LineWidth;
		if (f & BORDER_LEFT_OFF)
			fetched = fetched >= 2 ? fetched - 2 : 0; // the line's first word comes before its first slot
		if ((f & BORDER_LEFT_PLUS_2) && cycle <= 51)
			fetched = 0;

		// The beam can already be on a later line while nHBL and the counter still stand on the
		// one before. That line's bytes and offset are then added here. In the opposite case the
		// counter has already moved on, so nothing fetched is added.
		int previous = 0;
		if (line > nHBL && nHBL >= VideoDisplayStartLine)
			previous = PreviousLineBytes(LineRecord(nHBL).BorderFlags) + 2 * LineWidth;
		else if (line < nHBL)
			fetched = 0;
		// Below the displayed lines nothing is added and the counter keeps its current value.
		if (line < VideoDisplayEndLine + EmptyLineCount)
			value = current + static_cast<uint32_t>(previous + ((f & BORDER_NO_DE) ? 0 : fetched));
	}
	if (with_offset)
		value += static_cast<uint32_t>(CounterAddOffset & ~1);
	value &= 0xFFFFFF;
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_ADDR))
		Video_TraceLine(TRACE_VIDEO_ADDR,
		                "video base=%x raster=%x addr=%x video_cyc=%d line_cyc=%d/X=%d @ nHBL=%d/video_hbl=%d "
		                "%d<->%d pc=%x instr_cyc=%d\n",
		                FrameVideoBase, current, value, Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO), cycle, x, nHBL,
		                line, s, e, pc, instr_base_cycles);
	return value;
}

/*-----------------------------------------------------------------------*/
/* Screen base */

void Video_WriteScreenBase()
{
	const uint32_t a = IoAccessCurrentAddress;
	if (a == VIDEO_BASE_HIGH)
		Video_IoByte(a) &= M68000_DmaAddressHighMask();
	// Writing the high or middle byte clears the low one, so a program has to write the low byte
	// last for it to stick.
	if (Video_AboveMegaSt() && (a == VIDEO_BASE_HIGH || a == VIDEO_BASE_MID))
		Video_IoByte(VIDEO_BASE_LOW) = 0;
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_STE)) {
		const BeamPosition at = Video_WritePosition();
		Video_TraceLine(TRACE_VIDEO_STE,
		                "write ste video base=0x%x video_cyc_w=%d line_cyc_w=%d @ nHBL=%d/video_hbl_w=%d pc=%x "
		                "instr_cyc=%d\n",
		                Video_ScreenBaseFromRegisters(), at.frame_cycle, at.line_cycle, nHBL, at.line, regs.instr_pc,
		                instr_base_cycles);
	}
}

void Video_ReadScreenBaseLow()
{
	if (!Video_AboveMegaSt())
		Video_IoByte(IoAccessCurrentAddress) = 0;
}

/*-----------------------------------------------------------------------*/
/* Video address counter */

void Video_ReadScreenCounter()
{
	// All three registers are refreshed whichever one is read. A value of 0x078A3C is stored as
	// 07, 8A and 3C.
	const uint32_t value = CounterAt(Cycles_CounterOnRead(CYCLES_COUNTER_VIDEO) - 8, true);
	Video_IoByte(VIDEO_COUNTER_HIGH) = static_cast<uint8_t>(value >> 16);
	Video_IoByte(VIDEO_COUNTER_MID) = static_cast<uint8_t>(value >> 8);
	Video_IoByte(VIDEO_COUNTER_LOW) = static_cast<uint8_t>(value);
}

void Video_WriteScreenCounter()
{
	const BeamPosition at = Video_WritePosition();
	// Asks for the plain beam position, because the pending offset is added separately on the next
	// line.
	const uint32_t old = CounterAt(Cycles_CounterOnRead(CYCLES_COUNTER_VIDEO) - 8, false);
	// The address is written a byte at a time, so each write starts from what earlier ones left
	// pending. Zero in CounterNewPtr means no pending address. With old at 0x078000, writing 0x90
	// to the middle byte gives 0x079000 and an offset of 0x1000. A low-byte write 4 bytes later
	// then starts from 0x079004, not 0x078004.
	uint32_t value = CounterNewPtr != 0 ? CounterNewPtr : (old + static_cast<uint32_t>(CounterAddOffset)) & 0xFFFFFF;
	const uint32_t a = IoAccessCurrentAddress;
	const uint32_t byte = Video_IoByte(a);
	if (a == VIDEO_COUNTER_HIGH)
		value = (value & 0x00FFFF) | ((byte & M68000_DmaAddressHighMask()) << 16);
	else if (a == VIDEO_COUNTER_MID)
		value = (value & 0xFF00FF) | (byte << 8);
	else
		value = (value & 0xFFFF00) | byte;
	// The counter addresses words, so an odd low byte is rounded down.
	value &= ~1u;

	const GlueLineState &r = LineRecord(nHBL);
	int s = r.DeStart;
	// Both scroll variants start fetching 16 cycles sooner, so a write has to come that much
	// earlier to count as before the line.
	if (SteLeft16 || PrefetchScroll())
		s -= 16;
	bool delayed = false;
	// Three cases follow. Before the fetch starts, or outside the displayed lines, the pointer
	// changes at once. During the fetch the change is kept as an offset. After the fetch, or once
	// the beam has reached the next line, the whole new address is held.
	if (InDisplayedLines(nHBL) && (at.line_cycle > s || at.line != nHBL)) {
		delayed = true;
		if (at.line_cycle <= r.DeEnd && at.line != nHBL + 1) {
			CounterNewPtr = 0;
			// Keeping the difference rather than the address lets the counter go on moving with
			// the beam, while reads add the offset on top.
			CounterAddOffset = static_cast<int32_t>(value) - static_cast<int32_t>(old);
			const uint32_t pc = regs.instr_pc;
			if (Video_ProbeLong(pc) == OPCODES_COUNTER_6) {
				CounterAddOffset += 6;
			} else if (Video_ProbeLong(pc) == OPCODES_COUNTER_2_A && Video_ProbeLong(pc - 4) == OPCODES_COUNTER_2_B &&
			           Video_ProbeLong(pc - 8) == OPCODES_COUNTER_2_C) {
				CounterAddOffset += 2;
				// A raw difference of 254 reaches 256 after the adjustment and is dropped
				// altogether.
				if (CounterAddOffset == 256)
					CounterAddOffset = 0;
			}
		} else {
			CounterAddOffset = 0;
			CounterNewPtr = value;
		}
	} else {
		// Both pending forms are cleared, or an older deferred write would still be added to the
		// address set here.
		CounterAddOffset = 0;
		CounterNewPtr = 0;
		VideoCounterPtr = AtariMemory + value;
	}
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_STE))
		Video_TraceLine(TRACE_VIDEO_STE,
		                "write ste video %x val=0x%x video_old=%x video_new=%x offset=%x delayed=%s video_cyc_w=%d "
		                "line_cyc_w=%d @ nHBL=%d/video_hbl_w=%d pc=%x instr_cyc=%d\n",
		                a, byte, old, value, CounterAddOffset, delayed ? "yes" : "no", at.frame_cycle, at.line_cycle,
		                nHBL, at.line, regs.instr_pc, instr_base_cycles);
}

/*-----------------------------------------------------------------------*/
/* Line offset */

void Video_ReadLineWidth()
{
	if (!Video_AboveMegaSt())
		Video_IoByte(VIDEO_LINE_WIDTH) = 0;
}

void Video_WriteLineWidth()
{
	const BeamPosition at = Video_WritePosition();
	const uint8_t value = Video_IoByte(VIDEO_LINE_WIDTH);
	// The offset is added after the last fetch, so a write up to DeEnd still counts for this line.
	// A later one waits, so that the line just finished keeps its old offset.
	const bool now = (at.line == nHBL && at.line_cycle <= LineRecord(nHBL).DeEnd) || !InDisplayedLines(nHBL);
	if (now) {
		LineWidth = value;
		// -1 marks that nothing is pending. An immediate write also cancels an earlier deferred
		// one.
		PendingLineWidth = -1;
	} else {
		PendingLineWidth = value;
	}
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_STE))
		Video_TraceLine(TRACE_VIDEO_STE,
		                "write ste linewidth=0x%x delayed=%s video_cyc_w=%d line_cyc_w=%d @ nHBL=%d/video_hbl_w=%d "
		                "pc=%x instr_cyc=%d\n",
		                value, now ? "no" : "yes", at.frame_cycle, at.line_cycle, nHBL, at.line, regs.instr_pc,
		                instr_base_cycles);
}

/*-----------------------------------------------------------------------*/
/* Fine scroll */

namespace {

// $ff8264 (no prefetch) and $ff8265 (the shifter fetches 16 more pixels)
void WriteHorScroll(uint32_t address)
{
	M68000_AlignWriteAccess();
	const BeamPosition at = Video_WritePosition();
	const uint8_t value = Video_IoByte(address) & 0x0F;
	bool left16 = false;
	bool prefetch = false;
	if (address == VIDEO_HSCROLL_64) {
		// The two writes must fall in the same frame, at most 40 cycles apart, and frame 0 is
		// excluded. A scroll of 3 written to $ff8265 at cycle 1000 and a zero here at 1032 set
		// left+16. At 1044 the zero would be an ordinary scroll write.
		const RegWriteStamp &last65 = GlueFrame.LastHScroll65Write;
		// A zero here right after a non-zero prefetch scroll leaves the
		// shifter 16 pixels ahead: the left border grows by 16 pixels.
		if (value == 0 && LastHScroll65Value != 0 && last65.Frame == VblCounter && VblCounter > 0 &&
		    at.frame_cycle - last65.FrameCycle <= 40) {
			left16 = true;
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect ste left+16 pixels\n");
		}
		GlueFrame.LastHScroll64Write = {VblCounter, at.frame_cycle, at.line, at.line_cycle};
	} else {
		GlueFrame.LastHScroll65Write = {VblCounter, at.frame_cycle, at.line, at.line_cycle};
		// Kept apart from HScroll, because the $ff8264 test needs the last value written here even
		// while that value is still pending.
		LastHScroll65Value = value;
		prefetch = true;
	}
	// The limit is the start of the display, not its end as for the line offset, because the
	// scroll decides where the fetch begins.
	const bool now = (at.line == nHBL && at.line_cycle <= ActiveTimingSet->DeStart50) || !InDisplayedLines(nHBL);
	if (now) {
		HScroll = value;
		HScrollPrefetch = prefetch;
		SteLeft16 = left16;
		PendingHScroll = -1;
	} else {
		// The three values are deferred together, since CounterAt combines them to choose the
		// line's start and width. Applying one alone would mix two scroll settings.
		PendingHScroll = value;
		PendingHScrollPrefetch = prefetch;
		PendingSteLeft16 = left16;
	}
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_STE))
		Video_TraceLine(TRACE_VIDEO_STE,
		                "write ste %x hwscroll=%x delayed=%s video_cyc_w=%d line_cyc_w=%d @ nHBL=%d/video_hbl_w=%d "
		                "pc=%x instr_cyc=%d\n",
		                address, value, now ? "no" : "yes", at.frame_cycle, at.line_cycle, nHBL, at.line,
		                regs.instr_pc, instr_base_cycles);
}

} // namespace

void Video_WriteHorScroll64() { WriteHorScroll(VIDEO_HSCROLL_64); }
void Video_WriteHorScroll65() { WriteHorScroll(VIDEO_HSCROLL_65); }
// Reads only align the bus access. The register byte is returned as it stands.
void Video_ReadHorScroll64() { M68000_AlignReadAccess(); }
void Video_ReadHorScroll65() { M68000_AlignReadAccess(); }
