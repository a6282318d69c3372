// The sync mode ($ff820a) and shifter resolution ($ff8260) registers, and
// the glue's decisions that a write of either makes on the beam: where the
// display of a line starts and ends, which border tricks it carries, how
// long it is, and where the vertical display starts and ends.
#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "video/videostate.h"

namespace {

// Positions and line lengths in a decision are unscaled cycles; shifting left by this gives CPU
// clock cycles, so a 512-cycle line becomes 1024 when the shift is 1.
inline int Shift() { return CpuClockShift; }

inline GlueLineState &LineRecord(int n)
{
	// Out-of-range lines land on the first or last record, so asking for the line after the last
	// one returns the last record again. In that case a decision's r and n are the same record.
	return GlueFrame.Lines[n < 0 ? 0 : (n >= VIDEO_MAX_LINES ? VIDEO_MAX_LINES - 1 : n)];
}

// Keeps the place of a register write for later rules; ShiftModeTricks, for example, reads the
// line cycle of the last switch to high resolution.
void Stamp(RegWriteStamp &stamp, const BeamPosition &at)
{
	stamp.Frame = VblCounter;
	stamp.FrameCycle = at.frame_cycle;
	stamp.Line = at.line;
	stamp.LineCycle = at.line_cycle;
}

// One line of the border trace: the message and the line's display window
// as it stands.
void Border(const char *what, int l, int o)
{
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
		Video_TraceLine(TRACE_VIDEO_BORDER_H, "%s %d<->%d\n", what, l, o);
}

enum class Mode { Hi, Hz50, Hz60 };

// Reads the registers as they stand, so the new value must already be in them when a decision is
// made. Bit 1 of the resolution is tested first: in high resolution the sync bit has no say.
Mode CurrentMode()
{
	if (Video_Resolution() & 2)
		return Mode::Hi;
	return Video_Sync50() ? Mode::Hz50 : Mode::Hz60;
}

// Working copy of a line's decision
struct Decision {
	// Line cycle of the write that the rules compare with the timing limits. Video_UpdateGlueState
	// lowers it by one for a resolution write on an ST or Mega ST.
	int pos;
	int l, o;      // display start and end
	uint32_t m;    // border flags
	// Stays -1 when the write leaves the line's end-of-line event where it is.
	int e = -1;    // new scanline event position
	// In unscaled cycles: 224, 508 or 512, or -1 to keep the current length.
	int b = -1;    // new line length
	// Records of the written line and of the next. l, o and m reach r at the end of
	// Video_UpdateGlueState, while r->PixelShift and the fields of n are changed at once by the
	// rules.
	GlueLineState *r, *n;
};

// High resolution was left too early to open the left border, so the line gets the normal start of
// the new frequency back. At 60 Hz that start is itself the left+2 trick and is flagged as such.
// The display end is left to the frequency rules that follow.
void CancelLeftRemoval(Decision &d, const ShifterTimingSet &s, Mode mode)
{
	if (mode == Mode::Hz50) {
		d.l = s.DeStart50;
	} else {
		d.l = s.DeStart60;
		d.m |= BORDER_LEFT_PLUS_2;
		Border("detect left+2 60Hz", d.l, d.o);
	}
	d.r->PixelShift = 0;
	d.m &= ~BORDER_LEFT_OFF;
	Border("cancel remove left", d.l, d.o);
}

// Brings back a line that an earlier write had switched off, provided this write comes in time.
// Lines flagged BORDER_EMPTY are passed over in both cases, since that state was set by the line
// before and is undone through CancelNextLineEmpty, which also keeps the count right.
void CancelNoDisplay(Decision &d, int no_de_limit, const ShifterTimingSet &s)
{
	if (d.pos <= s.BlankLineEnd && (d.m & (BORDER_NO_DE | BORDER_BLANK)) == (BORDER_NO_DE | BORDER_BLANK) &&
	    !(d.m & BORDER_EMPTY)) {
		d.m &= ~(BORDER_NO_DE | BORDER_BLANK);
		Border("cancel blank line no DE", d.l, d.o);
	} else if (d.pos <= no_de_limit && (d.m & (BORDER_NO_DE | BORDER_BLANK | BORDER_EMPTY)) == BORDER_NO_DE) {
		d.m &= ~BORDER_NO_DE;
		Border("cancel line no DE", d.l, d.o);
	}
}

// Drops the flag alone; callers have already stored the new display end in d.o.
void CancelRightMinus2(Decision &d)
{
	if (d.m & BORDER_RIGHT_MINUS_2) {
		d.m &= ~BORDER_RIGHT_MINUS_2;
		Border("cancel right-2", d.l, d.o);
	}
}

void CancelLeftPlus2(Decision &d, const char *what)
{
	if (d.m & BORDER_LEFT_PLUS_2) {
		d.m &= ~BORDER_LEFT_PLUS_2;
		Border(what, d.l, d.o);
	}
}

// 50 Hz on an ST (left60 = DeStart60) or an STE (left60 = SteLeft60Limit):
// true when the write goes on to the right-border rules.
bool Rule50Hz(Decision &d, const ShifterTimingSet &s, int left60, bool ste)
{
	// Taken before any change: a line without display still gets its 50 Hz length below, but its
	// window is not touched.
	const bool u = d.m & BORDER_NO_DE;
	// Past this limit the display start is already settled and stays put; only the end can still
	// move to the 50 Hz one.
	if (d.pos > left60) {
		// The 60 Hz end is decided by now, so the line keeps its length and the right-border rules
		// judge the write.
		if (d.pos > s.Right60Limit)
			return true;
		d.e = s.HblPos50;
		if (!u) {
			d.o = s.DeEnd50;
			CancelRightMinus2(d);
			Border(ste ? "detect left+2 50Hz ste" : "detect left+2 50Hz", d.l, d.o);
		}
	} else {
		d.e = s.HblPos50;
		if (!u) {
			d.o = s.DeEnd50;
			CancelRightMinus2(d);
			// The 60 Hz start has not been reached yet, so a start moved there by an earlier write
			// goes back to the 50 Hz one.
			if (d.l == s.DeStart60) {
				d.l = s.DeStart50;
				CancelLeftPlus2(d, ste ? "cancel left+2 ste" : "cancel left+2");
			}
		}
	}
	d.b = 512;
	return false;
}

// High resolution on an ST or STE: true when the write goes on to the
// right-border rules.
bool RuleHigh(Decision &d, const ShifterTimingSet &s, bool ste)
{
	// Three windows decide. Up to DeStartHi the display starts at the high-resolution position and
	// the left border goes; from there to DeStart50 that start has been missed and the line shows
	// nothing; later writes can only affect the right border.
	if (d.pos > s.DeStartHi) {
		if (d.pos > s.DeStart50)
			return true;
		d.e = s.HblPosHi;
		if (!(d.m & BORDER_NO_DE)) {
			d.o = s.DeEndHi;
			// BlankLineEnd splits the no-display window: up to and including it the line is
			// blanked as well. CancelNoDisplay uses the same limit to undo that.
			if (d.pos > s.BlankLineEnd) {
				d.m |= BORDER_NO_DE;
				Border(ste ? "detect line no DE res ste" : "detect line no DE res stf", d.l, d.o);
			} else {
				d.m |= BORDER_NO_DE | BORDER_BLANK;
				Border(ste ? "detect blank line no DE res ste" : "detect blank line no DE res stf", d.l, d.o);
			}
		}
		d.b = 224;
		CancelLeftPlus2(d, "cancel left+2");
		return false;
	}
	d.e = s.HblPosHi;
	d.b = 224;
	if (!(d.m & BORDER_NO_DE)) {
		// The high-resolution end holds only while this mode lasts. A later return to 50 or 60 Hz
		// before Right60Limit sets d.o again but leaves the early start alone, which is how a line
		// keeps its opened left border.
		d.o = s.DeEndHi;
		// Default pixel shift of an opened left border; ShiftModeTricks replaces it when a
		// stabiliser is found.
		d.r->PixelShift = -4;
		d.l = s.DeStartHi;
		Border("detect remove left", d.l, d.o);
		CancelLeftPlus2(d, "cancel left+2");
		d.m |= BORDER_LEFT_OFF;
	}
	return false;
}

// The ST and Mega ST: true when the write goes on to the right-border rules
// A switch to 60 Hz before the 60 Hz line's end makes the line a 60 Hz one
// (508 cycles, its end-of-line position) and, on a displayed line, ends the
// display 2 bytes early; inside the blank window it blanks the line. True
// when the line is displayed and so may also start 2 bytes early.
bool Switch60BeforeLineEnd(Decision &d, const ShifterTimingSet &s, const char *blank_text)
{
	if (d.pos >= s.Right60Limit)
		return false;
	// The length is set before the display test because a line that shows nothing is shortened to
	// 508 cycles too.
	d.e = s.HblPos60;
	d.b = 508;
	if (d.m & BORDER_NO_DE)
		return false;
	d.o = s.DeEnd60;
	d.m |= BORDER_RIGHT_MINUS_2;
	Border("detect right-2", d.l, d.o);
	// The window excludes BlankLineStart and includes BlankLineEnd.
	if (d.pos > s.BlankLineStart && d.pos <= s.BlankLineEnd) {
		d.m |= BORDER_BLANK;
		Border(blank_text, d.l, d.o);
	}
	return true;
}

bool RulesSt(Decision &d, const ShifterTimingSet &s, Mode mode)
{
	// Cancels come first because the frequency rules below test BORDER_NO_DE: a line brought back
	// here must count as displayed there.
	if (mode != Mode::Hi) {
		if (d.pos <= s.DeStartHi && (d.m & BORDER_LEFT_OFF))
			CancelLeftRemoval(d, s, mode);
		CancelNoDisplay(d, s.DeStart50, s);
	}
	if (mode == Mode::Hz60) {
		if (Switch60BeforeLineEnd(d, s, "detect blank line freq stf") && d.l == s.DeStart50) {
			d.l = s.DeStart60;
			d.m |= BORDER_LEFT_PLUS_2;
			Border("detect left+2 60Hz", d.l, d.o);
		}
		if (d.pos > s.DeStart60 && d.pos <= s.DeStart50 && !(d.m & BORDER_NO_DE)) {
			if (d.l == s.DeStart50) {
				d.m |= BORDER_NO_DE;
				d.l = d.o = 0;
				Border("detect line no DE freq stf", 0, 0);
			}
			return false;
		}
		return d.pos >= s.Right60Limit;
	}
	if (mode == Mode::Hz50)
		return Rule50Hz(d, s, s.DeStart60, false);
	return RuleHigh(d, s, false);
}

// The STE and Mega STE: true when the write goes on to the right-border rules
bool RulesSte(Decision &d, const ShifterTimingSet &s, Mode mode)
{
	if (mode != Mode::Hi) {
		if (d.m & BORDER_LEFT_OFF) {
			// Going back exactly at DeStartHi does not close the border on these machines. It
			// gives a second, narrower form of the removal with its own start, pixel shift and
			// flag; only an earlier return cancels it.
			if (d.pos == s.DeStartHi) {
				d.l = s.RemoveLeftSteBase + 16;
				d.r->PixelShift = -8;
				d.m = (d.m & ~BORDER_LEFT_OFF) | BORDER_LEFT_OFF_STE;
				Border("detect remove left 2 ste", d.l, d.o);
			} else if (d.pos < s.DeStartHi) {
				CancelLeftRemoval(d, s, mode);
			}
		}
		CancelNoDisplay(d, s.SteNoDeLimit, s);
	}
	if (mode == Mode::Hz60) {
		// The 2-byte early start needs the write at or before SteLeft60Limit; after that the 60 Hz
		// start has gone by.
		if (Switch60BeforeLineEnd(d, s, "detect blank line freq ste") && d.pos <= s.SteLeft60Limit &&
		    d.l == s.DeStart50) {
			d.l = s.DeStart60;
			d.m |= BORDER_LEFT_PLUS_2;
			Border("detect left+2 60Hz ste", d.l, d.o);
		}
		// The 60 Hz start was missed and the 50 Hz one will not be met at this frequency, so the
		// line never starts. The window 0 to 0 also keeps Timer B from being rescheduled, as that
		// needs an end above 0.
		if (d.pos > s.SteLeft60Limit && d.pos <= s.SteNoDeLimit && !(d.m & BORDER_NO_DE) && d.l == s.DeStart50) {
			d.m |= BORDER_NO_DE;
			d.l = d.o = 0;
			Border("detect line no DE freq ste", 0, 0);
		}
		return d.pos >= s.Right60Limit;
	}
	if (mode == Mode::Hz50)
		return Rule50Hz(d, s, s.SteLeft60Limit, true);
	return RuleHigh(d, s, true);
}

// Takes back what a full right-border removal put into the next line's record; a start of -1
// replaces the early one.
void ClearNextLeftRemoval(Decision &d)
{
	d.n->BorderFlags &= ~BORDER_LEFT_OFF;
	d.n->DeStart = -1;
}

// The scanline copy adds EmptyLineCount to VideoDisplayEndLine, so each empty line lets the
// picture run one line further down. The count must therefore rise and fall together with these
// flags.
void MakeNextLineEmpty(Decision &d)
{
	EmptyLineCount++;
	d.n->BorderFlags |= BORDER_NO_DE | BORDER_BLANK | BORDER_EMPTY;
	d.n->DeStart = d.n->DeEnd = 0;
}

// Callers first check that `trick` is set on this line. Clearing it here means that a second
// cancel cannot lower the count again.
void CancelNextLineEmpty(Decision &d, uint32_t trick, const char *what)
{
	EmptyLineCount--;
	d.m &= ~trick;
	d.n->BorderFlags &= ~(BORDER_NO_DE | BORDER_BLANK | BORDER_EMPTY);
	d.n->DeStart = -1;
	Border(what, d.l, d.o);
}

void RightBorderRules(Decision &d, const ShifterTimingSet &s, Mode mode)
{
	// True while the display has not yet ended at the write.
	bool q = d.pos <= d.o;
	const int line_end = LineCycleCount;
	if (mode == Mode::Hi) {
		if (q && !(d.m & BORDER_NO_DE)) {
			if (d.pos > s.DeEndHi) {
				// The high-resolution period reaches the line's end: the
				// display runs on and the next line starts without left border.
				d.n->BorderFlags |= BORDER_LEFT_OFF;
				d.n->DeStart = s.DeStartHi;
				d.o = 512;
				d.m |= BORDER_RIGHT_OFF | BORDER_RIGHT_OFF_FULL;
				q = d.pos <= 512;
				Border("detect remove right/right full", d.l, 512);
			} else {
				// The write comes before the high-resolution end, so the display stops there, in
				// the middle of a low-resolution line. The scanline copy then takes 54 bytes for
				// the display part instead of 160.
				d.o = s.DeEndHi;
				d.m |= BORDER_STOP_MIDDLE;
				Border("detect stop middle", d.l, s.DeEndHi);
				CancelRightMinus2(d);
			}
			return;
		}
		// The display is over or never began, so the write shapes the next line. There are three
		// windows in order: up to RemoveRightOffset from the line's end and then up to
		// EmptyLineOffset, both making the next line empty under different flags, and beyond that,
		// where the next line loses its left border.
		if (d.pos <= line_end + s.RemoveRightOffset) {
			d.m |= BORDER_EMPTY_RES3;
			Border("detect empty line res 3 no sync", d.l, d.o);
			MakeNextLineEmpty(d);
		} else if (d.pos > line_end + s.EmptyLineOffset) {
			d.n->BorderFlags |= BORDER_LEFT_OFF;
			d.n->DeStart = s.DeStartHi;
			d.n->DeEnd = s.DeEndHi;
			d.n->PixelShift = -4;
			Border("detect remove left on next hbl", d.l, d.o);
		} else {
			d.m |= BORDER_EMPTY_RES2;
			Border("detect empty line res 2 sync high", d.l, d.o);
			MakeNextLineEmpty(d);
		}
		return;
	}

	if (mode == Mode::Hz60 && q && !(d.m & BORDER_NO_DE)) {
		// The 60 Hz end is still ahead and will be met, so it replaces whatever end earlier writes
		// had chosen, and their stop-middle or right-border flags go.
		if (d.pos <= s.DeEnd60) {
			if (d.o == s.DeEnd50) {
				d.m |= BORDER_RIGHT_MINUS_2;
				Border("detect right-2", d.l, d.o);
			}
			d.o = s.DeEnd60;
			if (d.m & BORDER_STOP_MIDDLE) {
				d.m &= ~BORDER_STOP_MIDDLE;
				Border("cancel stop middle", d.l, d.o);
			} else if (d.m & (BORDER_RIGHT_OFF | BORDER_RIGHT_OFF_FULL)) {
				d.m &= ~(BORDER_RIGHT_OFF | BORDER_RIGHT_OFF_FULL);
				ClearNextLeftRemoval(d);
				Border("cancel remove right/right full", d.l, d.o);
			}
			return;
		}
		if (d.pos <= s.DeEnd50) {
			// The 60 Hz end has passed and the 50 Hz one will not be seen at 60 Hz, so the display
			// runs into the right border. This applies only if the line was still due to end at
			// DeEnd50; a line with another end is left as it is.
			if (d.o == s.DeEnd50) {
				d.o = line_end + s.RemoveRightOffset;
				d.m |= BORDER_RIGHT_OFF;
				Border("detect remove right", d.l, d.o);
				CancelRightMinus2(d);
			}
			return;
		}
	}
	// Back at 50 Hz in time for its normal end: the line ends there, and whichever trick had moved
	// the end is cancelled.
	if (mode == Mode::Hz50 && q && d.pos <= s.DeEnd50 && !(d.m & BORDER_NO_DE)) {
		d.o = s.DeEnd50;
		if (d.m & BORDER_RIGHT_MINUS_2) {
			d.m &= ~BORDER_RIGHT_MINUS_2;
			Border("cancel right-2", d.l, d.o);
		} else if (!(d.m & BORDER_STOP_MIDDLE)) {
			if (d.m & (BORDER_RIGHT_OFF | BORDER_RIGHT_OFF_FULL)) {
				d.m &= ~(BORDER_RIGHT_OFF | BORDER_RIGHT_OFF_FULL);
				ClearNextLeftRemoval(d);
				Border("cancel remove right/right full", d.l, d.o);
			}
		} else {
			d.m &= ~BORDER_STOP_MIDDLE;
			Border("cancel stop middle", d.l, d.o);
		}
		return;
	}

	// Cancels of the tricks made near the line's end
	if (d.pos > line_end + s.RemoveRightOffset) {
		if (d.pos <= line_end + s.EmptyLineOffset && (d.m & BORDER_EMPTY_RES2))
			CancelNextLineEmpty(d, BORDER_EMPTY_RES2, "cancel empty line res 2 sync high");
	} else if (d.pos > d.o) {
		if (d.m & BORDER_EMPTY_RES3)
			CancelNextLineEmpty(d, BORDER_EMPTY_RES3, "cancel empty line res 3 no sync");
	} else {
		// The write falls within a display running past its normal end. A full removal, ending at
		// 512, shrinks to one that ends at RemoveRightOffset from the line's end, and the next
		// line gets its left border back; a plain right-border removal stays.
		d.o = line_end + s.RemoveRightOffset;
		if (d.m & BORDER_RIGHT_OFF_FULL) {
			d.m &= ~BORDER_RIGHT_OFF_FULL;
			ClearNextLeftRemoval(d);
			Border("cancel remove right full", d.l, d.o);
		}
	}
}

int NewDisplayStart(const ShifterTimingSet &s, Mode mode)
{
	return mode == Mode::Hi ? s.VDeStartHi : mode == Mode::Hz60 ? s.VDeStart60 : s.VDeStart50;
}

int NormalDisplayEnd(const ShifterTimingSet &s, Mode mode)
{
	return mode == Mode::Hi ? s.VDeEndHi : mode == Mode::Hz60 ? s.VDeEnd60 : s.VDeEnd50;
}

// Moves the first and last display lines of the frame. Each can change only until a limit on the
// line before it, so the outcome depends on the line and cycle of the write as well as on the new
// mode.
void VerticalDecisions(int line, int pos, const ShifterTimingSet &s, Mode mode)
{
	// The display start, while it is still open
	if (line < VideoDisplayStartLine - 1 || (line == VideoDisplayStartLine - 1 && pos <= s.VDeTopLimit)) {
		const int start = NewDisplayStart(s, mode);
		if (start == VideoDisplayStartLine || (line >= start - 1 && (start != line + 1 || pos > s.VDeTopLimit))) {
			FrameBorderFlags |= FRAME_TOP_TOO_LATE;
		} else {
			VideoDisplayStartLine = start;
			FrameBorderFlags &= ~(FRAME_TOP_OFF | FRAME_TOP_TOO_LATE);
			// Only a 50 Hz frame counts as having its top border removed, and only when the new
			// start precedes the 50 Hz one.
			if (FrameRefreshRate == 50 && start < s.VDeStart50)
				FrameBorderFlags |= FRAME_TOP_OFF;
		}
	}

	// The display end, while it is still open
	auto before = [&](int x) { return line < x - 1 || (line == x - 1 && pos <= s.VDeBottomLimit); };
	if (!before(VideoDisplayEndLine))
		return;
	const int normal = NormalDisplayEnd(s, mode);
	if (before(s.VDeEnd60)) {
		// A 60 Hz frame that is not at 60 Hz when its end is checked misses that end and runs on
		// into the bottom border.
		if (FrameRefreshRate == 60 && mode != Mode::Hz60) {
			VideoDisplayEndLine = s.VDeEndNoBottom60;
			FrameBorderFlags |= FRAME_BOTTOM_OFF_60;
		} else if (FrameRefreshRate == 50 && mode == Mode::Hz60) {
			VideoDisplayEndLine = s.VDeEnd60;
			FrameBorderFlags |= FRAME_SHORT_BOTTOM;
		} else {
			FrameBorderFlags &= ~(FRAME_BOTTOM_OFF_60 | FRAME_SHORT_BOTTOM);
			VideoDisplayEndLine = normal;
		}
	} else if (before(s.VDeEnd50)) {
		// A bottom border already opened at the 60 Hz end stays open; this later check must not
		// overwrite its end line.
		if (!(FrameBorderFlags & FRAME_BOTTOM_OFF_60)) {
			if (FrameRefreshRate == 50 && mode != Mode::Hz50) {
				VideoDisplayEndLine = s.VDeEndNoBottom50;
				FrameBorderFlags |= FRAME_BOTTOM_OFF_50;
			} else {
				FrameBorderFlags &= ~FRAME_BOTTOM_OFF_50;
				VideoDisplayEndLine = normal;
			}
		}
	} else if (before(s.VDeEndHi)) {
		if (!(FrameBorderFlags & FRAME_BOTTOM_OFF_50))
			VideoDisplayEndLine = normal;
	}
}

void TraceWrite(uint64_t flag, const char *what, int value, const BeamPosition &at)
{
	if (LOG_TRACE_LEVEL(flag))
		Video_TraceLine(flag, "%s=0x%2.2X video_cyc_w=%d line_cyc_w=%d @ nHBL=%d/video_hbl_w=%d pc=%x instr_cyc=%d\n", what,
		                value, at.frame_cycle, at.line_cycle, nHBL, at.line, regs.instr_pc, instr_base_cycles);
}

} // namespace

// Works on a copy of the line's record: the machine's own rules come first, then the right-border
// rules if the write is late enough, then the result is applied to events, Timer B, the vertical
// limits and the record. The register must already hold its new value, and both callers skip
// writes that change nothing.
void Video_UpdateGlueState(int line, int pos, bool from_shift_mode)
{
	const ShifterTimingSet &s = *ActiveTimingSet;
	GlueLineState &r = LineRecord(line);
	Decision d{pos, r.DeStart, r.DeEnd, r.BorderFlags, -1, -1, &r, &LineRecord(line + 1)};
	const Mode mode = CurrentMode();
	const int machine = Config.System.nModelType;

	// Machines other than the ST and STE families have no left-side rules here and go straight to
	// the right-border rules.
	bool right = true;
	if (machine == MACHINE_ST || machine == MACHINE_MEGA_ST) {
		// The shifter sees a resolution change one cycle after the glue.
		if (from_shift_mode)
			d.pos--;
		right = RulesSt(d, s, mode);
	} else if (machine == MACHINE_STE || machine == MACHINE_MEGA_STE) {
		right = RulesSte(d, s, mode);
	}
	// Rules that return true have set neither d.e nor d.b, so a write judged here changes no line
	// length and LineCycleCount still describes the current line.
	if (right)
		RightBorderRules(d, s, mode);

	// Apply the decision
	if (d.e > 0 && line == nHBL) {
		if (!RestartPending && !VdiMode && line < FrameLineCount)
			Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_HBL, line, d.e);
		GlueFrame.NextHblPos = d.e;
		if (d.b > 0) {
			d.b <<= Shift();
			// The frame ends with its last line, so the VBL moves by the same difference: going
			// from 508 to 512 cycles delays it by 4. This has to happen before LineCycleCount
			// takes the new length.
			if (line == FrameLineCount - 1 && d.b != LineCycleCount)
				CycInt_Modify(d.b - LineCycleCount, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_VBL);
			LineCycleCount = d.b;
		}
	}
	// Compared with the record before it is overwritten below, so Timer B is rescheduled only when
	// the window really moved.
	if (d.o > 0 && (d.l != r.DeStart || d.o != r.DeEnd)) {
		// Bit 3 of the edge register selects the event: set counts display starts, clear counts
		// display ends, each 24 cycles later. An end at 376 gives 400.
		const int tb = (Video_IoByte(MFP_AER) & 0x08) ? d.l + 24 : d.o + 24;
		TB_pos = tb << Shift();
		Video_ScheduleTimerB(line, d.pos << Shift(), tb);
	}
	VerticalDecisions(line, d.pos, s, mode);

	if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
		Video_TraceLine(TRACE_VIDEO_BORDER_H,
		                "video new V_DE %d<->%d H_DE %d<->%d shift=%d border=%x hbl_pos=%d cycles_line=%d "
		                "video_hbl_w=%d\n",
		                VideoDisplayStartLine, VideoDisplayEndLine, d.l, d.o, r.PixelShift, d.m, d.e, d.b, line);
	r.DeStart = d.l;
	r.DeEnd = d.o;
	r.BorderFlags = d.m;
}

/*-----------------------------------------------------------------------*/
/* Sync mode register */

void Video_WriteSync()
{
	if (VdiMode)
		return;
	const BeamPosition at = Video_WritePosition();
	// Only bit 1 matters here, so `sync` is 2 for 50 Hz and 0 for 60 Hz, and changes to the other
	// bits do not reach the glue.
	const int sync = Video_IoByte(VIDEO_SYNC) & 2;
	TraceWrite(TRACE_VIDEO_SYNC, "sync", sync, at);
	// A write of the frequency already set changes nothing.
	if (sync == GlueFrame.LastSyncValue)
		return;
	Video_UpdateGlueState(at.line, at.line_cycle, false);
	GlueFrame.LastSyncValue = sync;
	Stamp(sync ? GlueFrame.LastSync50Write : GlueFrame.LastSync60Write, at);
}

void Video_ReadSync()
{
	// The unused bits are set in the stored register itself. Writes mask out bit 1 before using
	// it, so this does not disturb the frequency.
	if (Config.System.nModelType < MACHINE_TT)
		Video_IoByte(VIDEO_SYNC) |= 0xFC;
}

/*-----------------------------------------------------------------------*/
/* Shifter resolution register */

namespace {

struct ShiftStep {
	// Matched exactly: a return to low resolution at a cycle between two entries leaves the pixel
	// shift alone.
	int cycle;
	int shift;
	const char *trace;
};

// Low resolution back after a medium-resolution stabiliser: the picture
// moves right by the pixels the shifter had already loaded.
constexpr ShiftStep MedStabiliserSteps[] = {
	{16, 0, "detect remove left with med stab\n"},
	{20, 13, "detect 13 pixels right scroll\n"},
	{24, 9, "detect 9 pixels right scroll\n"},
	{28, 5, "detect 5 pixels right scroll\n"},
	{32, 1, "detect 1 pixel right scroll\n"},
};
// The same pixel shifts as in the table above, each 8 cycles later, for lines that went to medium
// resolution with an offset of 0.
constexpr ShiftStep MedOverscanSteps[] = {
	{28, 13, "detect 13 pixels right scroll 2\n"},
	{32, 9, "detect 9 pixels right scroll 2\n"},
	{36, 5, "detect 5 pixels right scroll 2\n"},
	{40, 1, "detect 1 pixel right scroll 2\n"},
};

template <size_t N>
void ApplyShiftStep(GlueLineState &r, const ShiftStep (&steps)[N], int cycle)
{
	for (const ShiftStep &step : steps) {
		if (step.cycle == cycle) {
			r.PixelShift = step.shift;
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "%s", step.trace);
		}
	}
}

// The instruction sequences of three programs whose left-border code has
// no stabiliser; the glue's closing of the border depends on it.
constexpr uint32_t OPCODES_MOVE_A0_A1_STAB = 0x32883088; // move.w a0,(a1) / move.w a0,(a0)
constexpr uint32_t OPCODES_DBRA_SELF = 0x51C9FFFC;       // dbra d1,*-2 (just before)
constexpr uint32_t VEXA_PC = 1836;

// Refines the flags and pixel shift that Video_UpdateGlueState has just stored for the line, so it
// must run after it. Nearly all cases start from an opened left border and depend on the exact
// cycle of the write.
void ShiftModeTricks(int res, const BeamPosition &at)
{
	GlueLineState &r = LineRecord(at.line);
	const int cycle = at.line_cycle;
	const uint32_t pc = regs.instr_pc;
	const ShifterTimingSet &s = *ActiveTimingSet;
	const int last = GlueFrame.LastShifterRes;
	// High to medium resolution by cycle 20. BORDER_LEFT_OFF is swapped for the medium form, which
	// also keeps the next test from matching on this same write.
	if (res == 1 && last == 2 && cycle <= 20 && (r.BorderFlags & BORDER_LEFT_OFF)) {
		r.BorderFlags = (r.BorderFlags & ~BORDER_LEFT_OFF) | BORDER_LEFT_OFF_MED | BORDER_MED_OVERSCAN |
		                (2u << BORDER_MED_OFFSET_SHIFT);
		r.DeStart = s.DeStartHi;
		Border("detect remove left med", r.DeStart, r.DeEnd);
	}
	if (res == 1 && (r.BorderFlags & BORDER_LEFT_OFF)) {
		if (cycle == 20 || cycle == 36) {
			r.BorderFlags |= BORDER_MED_OVERSCAN;
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect med res overscan offset 0 byte\n");
		} else if (cycle == 28) {
			r.BorderFlags = (r.BorderFlags & ~BORDER_MED_OFFSET_MASK) | BORDER_MED_OVERSCAN | (2u << BORDER_MED_OFFSET_SHIFT);
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect med res overscan offset 2 bytes\n");
		}
	}
	if (res != 0)
		return;
	// Low resolution is back early enough that the line is a stabilised low-resolution one, so the
	// overscan flag goes. A return at cycle 24, for instance, shifts the picture by 9 pixels. With
	// the flag gone, the test after this one cannot match.
	if ((r.BorderFlags & BORDER_LEFT_OFF_MED) && cycle < 33) {
		r.BorderFlags &= ~BORDER_MED_OVERSCAN;
		ApplyShiftStep(r, MedStabiliserSteps, cycle);
	}
	// Lines with a non-zero offset are left out and remain medium-resolution overscan lines.
	if ((r.BorderFlags & BORDER_MED_OVERSCAN) && (r.BorderFlags & BORDER_MED_OFFSET_MASK) == 0 && cycle <= 40) {
		r.BorderFlags &= ~BORDER_MED_OVERSCAN;
		ApplyShiftStep(r, MedOverscanSteps, cycle);
	}
	if (r.BorderFlags & BORDER_LEFT_OFF) {
		const int hi_cycle = GlueFrame.LastRes2Write.LineCycle;
		if (cycle == 20 && hi_cycle == 4 && Video_ProbeLong(pc - 4) == OPCODES_MOVE_A0_A1_STAB) {
			// Assigned rather than merged: every other border flag of the line is dropped.
			r.BorderFlags = BORDER_LEFT_OFF_MED;
			r.PixelShift = 0;
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect remove left with no med stab closure ws2\n");
		} else if (cycle == 16 && hi_cycle == 0) {
			if (Video_ProbeLong(pc - 4) == OPCODES_MOVE_A0_A1_STAB) {
				r.BorderFlags = BORDER_LEFT_OFF_MED;
				r.PixelShift = 0;
				if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
					Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect remove left with no med stab closure ste\n");
			} else if (Video_ProbeLong(pc - 12) == OPCODES_DBRA_SELF && pc == VEXA_PC) {
				r.PixelShift = 13;
				if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
					Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect remove left with no stab vexa\n");
			}
		}
	}
}

// Palette and flag entries follow the line the shifter is about to show.
void PointCursorsAtWrite(int res)
{
	int line, cycle;
	Video_ConvertBeamPosition(Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO) + 8, &line, &cycle);
	// The position is 8 cycles past the current one; beyond cycle 459 the write counts for the
	// following line.
	if ((cycle >> Shift()) > 459)
		line++;
	int index = line - FirstVisibleLine;
	index = index < 0 ? 0 : index > 275 ? 275 : index;
	// Bits 16 to 23 of the entry receive the resolution with bit 2 set, so medium resolution
	// stores 5. The scanline copy reads the low two of these bits to choose its block size.
	LineFlagsCursor = &LineFlagWords[index];
	LinePaletteCursor = LinePaletteTable[index];
	*LineFlagsCursor = (*LineFlagsCursor & ~0xFF0000u) | (static_cast<uint32_t>(res | 4) << 16);
}

} // namespace

void Video_WriteShiftMode()
{
	uint8_t &image = Video_IoByte(VIDEO_SHIFT_MODE);
	if (Config.System.nModelType == MACHINE_TT) {
		Video_IoByte(VIDEO_TT_SHIFT_MODE) = image & 7;
		TTRes = image & 7;
	} else if (!VdiMode) {
		int res = image & 3;
		// Value 3 is treated as high resolution. The stored register is corrected too, and `res`
		// stays within 0 to 2, which the stamp table below relies on.
		if (res == 3) {
			image = (image & ~3) | 2;
			res = 2;
		}
		const BeamPosition at = Video_WritePosition();
		TraceWrite(TRACE_VIDEO_RES, "shifter", image, at);
		if (res != GlueFrame.LastShifterRes) {
			Video_UpdateGlueState(at.line, at.line_cycle, true);
			// Needs the previous resolution to recognise a high-to-medium switch, so
			// LastShifterRes is updated only afterwards.
			ShiftModeTricks(res, at);
			GlueFrame.LastShifterRes = res;
			RegWriteStamp *stamps[3] = {&GlueFrame.LastRes0Write, &GlueFrame.LastRes1Write, &GlueFrame.LastRes2Write};
			Stamp(*stamps[res], at);
		}
		// Done even when the resolution is unchanged, as the beam may have reached another line
		// since the last write.
		PointCursorsAtWrite(res);
	}
	M68000_AlignWriteAccess();
}

void Video_ReadShiftMode()
{
	M68000_AlignReadAccess();
	uint8_t &image = Video_IoByte(VIDEO_SHIFT_MODE);
	// A monochrome monitor always reads as high resolution, whatever was written. The masks below
	// then apply, so an ST returns 0xFE and an STE returns 2.
	if (MonoMonitor)
		image = 2;
	const int machine = Config.System.nModelType;
	if (machine == MACHINE_ST || machine == MACHINE_MEGA_ST)
		image |= 0xFC;
	else if (machine == MACHINE_TT)
		image &= 7;
	else
		image &= 3;
}
