// ST/STE/TT video timing: the timing sets of the glue, the frame geometry,
// the beam position, the end-of-frame, scanline and end-of-display-line
// events, video reset, the snapshot block and the debugger's information.
#include "video/video.h"

#include <cstdarg>
#include <cstring>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "io/ikbd.h"
#include "io/keymap.h"
#include "io/mfp.h"
#include "io/printer.h"
#include "io/rs232.h"
#include "host/hostrandom.h"
#include "sound/dmasnd.h"
#include "sound/sound.h"
#include "sound/ymformat.h"
#include "video/avirecord.h"
#include "video/screen.h"
#include "video/ttvideo.h"
#include "video/vdi.h"
#include "video/videl.h"
#include "video/videostate.h"
#include "gui/control.h"

// The frame's current line, zeroed by Video_StartFrame and raised by Video_HblHandler once a
// line's work is done. Between the last scanline event and the end-of-frame event it equals
// FrameLineCount, one past the last line, so code that schedules or indexes by it has to test for
// that value.
int32_t nHBL = 0;
int32_t VblCounter = 0;
int32_t VideoDisplayStartLine = 0;
int32_t VideoDisplayEndLine = 0;
// Timer B position in CPU cycles, already scaled by Shift(), unlike the 8 MHz positions in the
// timing sets.
int32_t TB_pos = 400;
// Frame cycle that an end-of-line event must come after to be counted by timer B; -1 sets no such
// limit. Each new frame puts it back to -1, because cycles of the old frame mean nothing in the
// new one.
int32_t TimerBEventArmCycle = -1;
// One word for each shown line: bits 16-17 hold the resolution and bit 18 says that they have been
// set. The low 16 bits are kept when Video_StartLine refreshes the resolution.
uint32_t LineFlagWords[280];
uint16_t LinePaletteTable[280][16];
uint32_t FrameBorderFlags = 0;
uint8_t *ScreenCopyCursor = nullptr;
bool MonoMonitor = false;

// Timing sets, in the order of VideoTimingIndex. Columns: RemoveLeftSteBase,
// DeStartHi, BlankLineStart, BlankLineEnd, SteLeft60Limit, DeStart60,
// Right60Limit, SteNoDeLimit, DeStart50, DeEndHi, DeEnd60, DeEnd50,
// RemoveRightOffset, EmptyLineOffset, VDeTopLimit, VDeBottomLimit,
// VDeStart50/60/Hi, VDeEnd50/60/Hi, VDeEndNoBottom50/60, RestartLine60/50,
// RestartCycle, VblCycle, HblPos60/50/Hi.
const ShifterTimingSet ShifterTimingSets[VIDEO_TIMING_SETS] = {
	{"WS1", 0, 4, 24, 28,  0, 52, 54,  0, 56, 164, 372, 376, -50, -10, 502, 502,
	 63, 34, 34, 263, 234, 434, 310, 263, 260, 310, 48, 60, 504, 508, 220},
	{"WS2", 0, 7, 27, 31,  0, 55, 57,  0, 59, 167, 375, 379, -47,  -7, 505, 505,
	 63, 34, 34, 263, 234, 434, 310, 263, 260, 310, 48, 64, 508, 512, 224},
	{"WS3", 0, 5, 25, 29,  0, 53, 55,  0, 57, 165, 373, 377, -49,  -9, 503, 503,
	 63, 34, 34, 263, 234, 434, 310, 263, 260, 310, 48, 64, 508, 512, 224},
	{"WS4", 0, 6, 26, 30,  0, 54, 56,  0, 58, 166, 374, 378, -48,  -8, 504, 504,
	 63, 34, 34, 263, 234, 434, 310, 263, 260, 310, 48, 64, 508, 512, 224},
	{"STE", 0, 4, 24, 28, 36, 52, 56, 40, 56, 164, 372, 376, -52, -12, 500, 500,
	 63, 34, 34, 263, 234, 434, 310, 263, 260, 310, 52, 64, 508, 512, 224},
	{"TT",  0, 4, 24, 28, 36, 52, 56, 40, 56, 164, 372, 376, -52, -12, 500, 500,
	 63, 34, 34, 263, 234, 434, 310, 263, 260, 310, 52, 64, 508, 512, 224},
};
// The index and the pointer below name the same set and have to change together; Video_InitTimings
// and Video_SetSystemTimings write both.
int TimingSetIndex = VIDEO_TIMING_WS3;
const ShifterTimingSet *ActiveTimingSet = &ShifterTimingSets[VIDEO_TIMING_WS3];

GlueFrameState GlueFrame;

int32_t FrameRefreshRate = 50;
int32_t FrameLineCount = 313;
// Length of the current line in CPU cycles: the 8 MHz length shifted by CpuClockShift.
// Video_StartLine sets it again for each line, so lines of one frame can differ in length when the
// mode changes midway.
int32_t LineCycleCount = 512;
int32_t FirstVisibleLine = 34;
int32_t LastVisibleLine = 310;
int32_t EmptyLineCount = 0;
bool RestartPending = false;
bool VdiMode = false;
uint32_t FrameVideoBase = 0;
// Host pointer into AtariMemory. It is null until the first reload, and Video_CounterAddress then
// answers with the frame's base instead.
uint8_t *VideoCounterPtr = nullptr;
uint32_t *LineFlagsCursor = LineFlagWords;
uint16_t *LinePaletteCursor = LinePaletteTable[0];

uint8_t LineWidth = 0;
int32_t PendingLineWidth = -1;
uint8_t HScroll = 0;
int32_t PendingHScroll = -1;
bool HScrollPrefetch = false;
bool PendingHScrollPrefetch = false;
bool SteLeft16 = false;
bool PendingSteLeft16 = false;
uint8_t LastHScroll65Value = 0;
int32_t CounterAddOffset = 0;
uint32_t CounterNewPtr = 0;

int32_t TTRes = 0;
int32_t TTSpecialBits = 0;

// Both jitter indices step through 0 to 4 and wrap; they are part of the snapshot, and a restored
// value outside that range is refused.
int32_t HblJitterIndex = 0;
int32_t VblJitterIndex = 0;

namespace {

// Frame geometry of one mode
struct FrameGeometry {
	int32_t refresh_rate;
	int32_t line_count;
	int32_t line_cycles;       // at 8 MHz
	int32_t display_start;
	int32_t first_visible;
	int32_t last_visible;
	// Lines of picture on a colour monitor; with a monochrome monitor Video_StartFrame uses
	// MONO_DISPLAY_LINES in its place.
	int32_t display_lines_colour;
};
// The three frames last 501 x 224 = 112224, 313 x 512 = 160256 and 263 x 508 = 133604 cycles at 8
// MHz. Both colour modes show 276 lines (310 - 34 and 281 - 5), the number of rows cleared by
// Video_ResetLineCursors.
constexpr FrameGeometry GEOMETRY_HI = {71, 501, 224, 34, 34, 434, 200};
constexpr FrameGeometry GEOMETRY_50 = {50, 313, 512, 63, 34, 310, 200};
constexpr FrameGeometry GEOMETRY_60 = {60, 263, 508, 34, 5, 281, 200};
constexpr int MONO_DISPLAY_LINES = 400;

// Trace jitter of the frame and scanline events
constexpr int32_t VblJitter[5] = {8, 0, 4, 0, 4};
constexpr int32_t HblJitter[5] = {8, 4, 4, 0, 0};

constexpr int SHOWN_LINES_CLEARED = 276;
constexpr int LINE_FLAG_LAST = 279;
constexpr uint32_t LINE_RES_VALID = 1u << 18;
constexpr int COLOUR_MONITOR_LINE_BYTES = 160;
constexpr uint32_t FRAME_COPY_SIZE = 307200;

uint64_t CpuClockAtLastVbl = 0;

// Positions and lengths in the timing tables are 8 MHz cycles, while event delays and the video
// counter are CPU cycles. A shift by this amount converts between them: with a shift of 1, a line
// of 512 becomes 1024. Mixing the two units goes unnoticed at a shift of 0.
inline int Shift() { return CpuClockShift; }
inline int VideoCycles() { return Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO); }
// The lateness of the event being serviced, in CPU cycles
inline int Lateness() { return -(pending_count / CYCINT_UNITS_PER_CPU_CYCLE); }

inline GlueLineState &Line(int n)
{
	return GlueFrame.Lines[n < 0 ? 0 : (n >= VIDEO_MAX_LINES ? VIDEO_MAX_LINES - 1 : n)];
}

// The 8 MHz position of a line's scanline event under the mode set right now. In WS3 it equals the
// line length (512 at 50 Hz), so the event falls on the first cycle of the next line; in WS1 it is
// 508, still four cycles inside the line.
int HblPosition(const ShifterTimingSet &s)
{
	if (Video_Resolution() == 2)
		return s.HblPosHi;
	return Video_Sync50() ? s.HblPos50 : s.HblPos60;
}

// Base and pointer are loaded together from the screen base registers; a program's new screen
// address takes effect here, at the frame start or on the restart line.
void ReloadVideoCounter()
{
	FrameVideoBase = Video_ScreenBaseFromRegisters();
	VideoCounterPtr = AtariMemory + FrameVideoBase;
}

// The palette registers as the frame's first shown line starts with them
void CopyPaletteToFirstRow()
{
	const uint16_t mask = Video_PaletteMask();
	for (int i = 0; i < 16; i++) {
		const uint32_t a = VIDEO_PALETTE + 2 * i;
		// The registers are big-endian, high byte first: 0x07 and 0x77 make 0x0777 before the mask
		// drops the bits this machine lacks.
		LinePaletteTable[0][i] = static_cast<uint16_t>(((Video_IoByte(a) << 8) | Video_IoByte(a + 1)) & mask);
	}
	// The constant is LINE_RES_VALID with the low 16 bits set, so resolution 1 gives 0x5FFFF.
	// Video_StartLine later replaces the resolution bits of this row if the mode has changed by
	// the time the line begins.
	LineFlagWords[0] = (static_cast<uint32_t>(Video_Resolution()) << 16) | 0x4FFFF;
}

void RestartVideoCounter(const BeamPosition &at, bool immediate)
{
	ReloadVideoCounter();
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_HBL))
		Video_TraceLine(TRACE_VIDEO_HBL, "HBL %d cyc=%d restart video counter 0x%x%s\n", at.line, at.line_cycle,
		                FrameVideoBase, immediate ? " (immediate)" : "");
}

bool IsRestartLine()
{
	const ShifterTimingSet &s = *ActiveTimingSet;
	if (Video_Sync50())
		return nHBL == s.RestartLine50;
	return nHBL == s.RestartLine60 && FrameLineCount == GEOMETRY_60.line_count;
}

// Copies the line at the top of the frame copy clear when the frame ended
// before its last shown line.
void ClearUnwrittenCopyLines()
{
	// A 60 Hz frame ends with nHBL at 263 while its last shown line is 281, so 18 lines of the
	// copy get no data and would keep an older picture. A 50 Hz frame ends at 313, beyond 310, and
	// returns here.
	if (FrameCopy.CurrentCopy == nullptr || ScreenCopyCursor == nullptr || nHBL >= LastVisibleLine)
		return;
	// Four bits a pixel: the borders take half a byte for each pixel, beside the 160 bytes of the
	// picture itself.
	const uint32_t line_size = static_cast<uint32_t>(LeftBorderPixels / 2 + RightBorderPixels / 2 + COLOUR_MONITOR_LINE_BYTES);
	uint8_t *const end = FrameCopy.CurrentCopy + FRAME_COPY_SIZE;
	// With a cursor outside the copy the room computed below would be meaningless, so nothing is
	// written.
	if (ScreenCopyCursor < FrameCopy.CurrentCopy || ScreenCopyCursor >= end)
		return;
	const size_t wanted = static_cast<size_t>(LastVisibleLine - nHBL) * line_size;
	const size_t room = static_cast<size_t>(end - ScreenCopyCursor);
	memset(ScreenCopyCursor, 0, wanted < room ? wanted : room);
}

void DrawFrame()
{
	// VDI mode is tested before the machine, because its picture is drawn by VDI_RenderFrame on
	// every model; the machine then only decides which host palette must be refreshed first.
	const int machine = Config.System.nModelType;
	if (VdiMode) {
		// The ST palette writes set the host palette themselves, the TT's
		// only mark it stale.
		if (machine == MACHINE_TT && !TTPaletteSynced)
			Video_UpdateTTPalette(VDIPlanes);
		else if (machine == MACHINE_FALCON)
			Videl_UpdatePalette();
		VDI_RenderFrame();
		return;
	}
	if (machine == MACHINE_FALCON) {
		Videl_RenderFrame();
	} else if (machine == MACHINE_TT) {
		Video_RenderTTFrame();
	} else {
		// The missing lines must be blanked before the copy is drawn, and while nHBL and the copy
		// cursor still belong to the finished frame.
		ClearUnwrittenCopyLines();
		Screen_Draw();
	}
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Helpers shared by the video's files */

uint8_t &Video_IoByte(uint32_t address) { return AtariMemory[address & 0xFFFFFF]; }

bool Video_IsSte()
{
	const int m = Config.System.nModelType;
	return m == MACHINE_STE || m == MACHINE_MEGA_STE;
}

// This test and the next compare machine numbers, so they depend on the order of the MACHINE_
// constants: a new model inserted among them would change both answers.
bool Video_IsStOrSte() { return Config.System.nModelType <= MACHINE_MEGA_STE; }
bool Video_AboveMegaSt() { return Config.System.nModelType > MACHINE_MEGA_ST; }

uint32_t Video_CounterAddress()
{
	if (VideoCounterPtr == nullptr)
		return FrameVideoBase & 0xFFFFFF;
	return static_cast<uint32_t>(VideoCounterPtr - AtariMemory) & 0xFFFFFF;
}

uint32_t Video_ScreenBaseFromRegisters()
{
	uint32_t base = (static_cast<uint32_t>(Video_IoByte(VIDEO_BASE_HIGH)) << 16) |
	                (static_cast<uint32_t>(Video_IoByte(VIDEO_BASE_MID)) << 8);
	// Machines above the Mega ST have a low base byte as well, with bit 0 dropped to keep the
	// address even. High 0x3F, middle 0x80 and low 0x21 give 0x3F8020 there and 0x3F8000 on an ST.
	if (Video_AboveMegaSt())
		base |= Video_IoByte(VIDEO_BASE_LOW) & 0xFE;
	return base;
}

// Splits a frame cycle into line and cycle for register accesses. The line cycle is scaled down to
// 8 MHz, so it compares directly with the timing sets, while the frame cycle stays in CPU cycles.
// Video_GetBeamPosition, by contrast, leaves its line cycle in CPU cycles.
static BeamPosition PositionAt(int frame_cycle)
{
	BeamPosition p{frame_cycle, 0, 0};
	Video_ConvertBeamPosition(frame_cycle, &p.line, &p.line_cycle);
	p.line_cycle >>= Shift();
	return p;
}

// Reads and writes take their position from separate cycle functions, as the bus access falls at a
// different point of the instruction in each case; using the wrong one shifts the detected beam
// position.
BeamPosition Video_WritePosition() { return PositionAt(Cycles_CounterOnWrite(CYCLES_COUNTER_VIDEO)); }
BeamPosition Video_ReadPosition() { return PositionAt(Cycles_CounterOnRead(CYCLES_COUNTER_VIDEO)); }

void Video_ScheduleAtLinePosition(int id, int line, int position)
{
	// After the last line, and in VDI mode, no line events exist, so the request is dropped
	// without notice.
	if (nHBL >= FrameLineCount || VdiMode)
		return;
	const int now = VideoCycles();
	const int pos = position << Shift();
	int due;
	if (line > nHBL)
		due = Line(line - 1).StartCycle + LineCycleCount + pos;
	else
		due = Line(line).StartCycle + pos;
	CycInt_AddRelative(due - now, CYCINT_CYCLES_CPU, id);
}

void Video_TraceLine(uint64_t flag, const char *format, ...)
{
	// Callers test the level too, which spares them the work of preparing the arguments; the test
	// here covers a trace without an open file.
	if (!LOG_TRACE_LEVEL(flag) || TraceFile == nullptr)
		return;
	va_list args;
	va_start(args, format);
	vfprintf(TraceFile, format, args);
	va_end(args);
	// Flushed line by line, so that the text written so far is not lost in the stream's buffer if
	// the program stops abruptly.
	fflush(TraceFile);
}

uint32_t Video_ProbeLong(uint32_t address)
{
	// The probe looks at the memory image itself, below the I/O registers:
	// no bank is asked, so no bus error is raised and no register handler
	// runs, and the program sees no access it did not make.
	address &= 0xFFFFFF;
	// The last address accepted leaves all four bytes below the I/O area. Anything higher reads as
	// 0, which a caller cannot tell from a stored zero.
	if (address > IOMEM_START - 4 || AtariMemory == nullptr)
		return 0;
	const uint8_t *p = AtariMemory + address;
	return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
	       (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

/*-----------------------------------------------------------------------*/
/* Timing sets */

void Video_InitTimings()
{
	TimingSetIndex = VIDEO_TIMING_WS3;
	ActiveTimingSet = &ShifterTimingSets[TimingSetIndex];
}

void Video_SetSystemTimings(int machine, int wakestate)
{
	Control_RemoteNote("Video_SetSystemTimings1 %d %d\n", machine, wakestate);
	int index;
	if (machine == MACHINE_STE || machine == MACHINE_MEGA_STE) {
		index = VIDEO_TIMING_STE;
	} else if (machine == MACHINE_TT) {
		index = VIDEO_TIMING_TT;
	} else if (machine == MACHINE_ST || machine == MACHINE_MEGA_ST) {
		// Wake state 0 asks for a random one: 0 to 3 from the host, plus one. States 1 to 3 become
		// table index 0 to 2 and any other value takes WS4, so this relies on the four WS sets
		// standing first and in order.
		if (wakestate == 0)
			wakestate = static_cast<int>(HostRandom_Below(4)) + 1;
		index = wakestate >= 1 && wakestate <= 3 ? wakestate - 1 : VIDEO_TIMING_WS4;
	} else {
		// Machines not named above, the Falcon among them, run with the WS3 set.
		index = VIDEO_TIMING_WS3;
	}
	TimingSetIndex = index;
	ActiveTimingSet = &ShifterTimingSets[index];
	const ShifterTimingSet &s = *ActiveTimingSet;
	Control_RemoteNote("Video_SetSystemTimings2 %d %d -> %d (%s) %d %d %d\n", machine, wakestate, index, s.Name,
	        s.VDeTopLimit, s.VDeBottomLimit, s.VblCycle);
}

const char *Video_GetTimingSetName() { return ActiveTimingSet->Name; }

/*-----------------------------------------------------------------------*/
/* Frames and lines */

void Video_ResetLineCursors()
{
	memset(LineFlagWords, 0, SHOWN_LINES_CLEARED * sizeof(LineFlagWords[0]));
	LineFlagsCursor = LineFlagWords;
	LinePaletteCursor = LinePaletteTable[0];
}

// Begins a frame from the registers as they stand now. Refresh rate, line count and visible range
// are fixed here for the whole frame; a later mode change alters single lines through
// Video_StartLine but not the number of lines. No event is scheduled here: that is the task of
// Video_StartInterrupts, which needs the values set up here.
void Video_StartFrame()
{
	nHBL = 0;
	FrameBorderFlags = 0;
	TimerBEventArmCycle = -1;

	const FrameGeometry &g = Video_Resolution() == 2 ? GEOMETRY_HI : Video_Sync50() ? GEOMETRY_50 : GEOMETRY_60;
	FrameRefreshRate = g.refresh_rate;
	FrameLineCount = g.line_count;
	VideoDisplayStartLine = g.display_start;
	FirstVisibleLine = g.first_visible;
	LastVisibleLine = g.last_visible;
	LineCycleCount = g.line_cycles << Shift();
	const int start = Video_Resolution() == 2 ? GEOMETRY_HI.display_start : g.display_start;
	VideoDisplayEndLine = start + (MonoMonitor ? MONO_DISPLAY_LINES : g.display_lines_colour);
	Main_SetVideoVblRate(FrameRefreshRate);

	EmptyLineCount = 0;
	// The counter is loaded again here although the restart line near the end of the last frame
	// may have done so already; base register changes made after that line are thus taken in too.
	ReloadVideoCounter();

	Video_ResetLineCursors();
	ScreenCopyCursor = FrameCopy.CurrentCopy;
	for (GlueLineState &line : GlueFrame.Lines) {
		line.BorderFlags = 0;
		line.PixelShift = 0;
		// -1 marks a display start that is still open. Video_StartLine fills in the mode's default
		// only then, so a start stored earlier for a line survives.
		line.DeStart = -1;
	}
	GlueFrame.Lines[0].StartCycle = 0;

	Spec512_StartFrame();
	// Must come last: the first line's setup reads nHBL, the refresh rate and the visible range,
	// and writes to the record and flag word cleared just above.
	Video_StartLine();
}

// Prepares the record of line nHBL from the mode at its start: length, display start and end, and
// the border flags that follow when the line's mode differs from the frame's. The caller must have
// set the line's StartCycle, and must have used the previous LineCycleCount before it is replaced
// here.
void Video_StartLine()
{
	const ShifterTimingSet &s = *ActiveTimingSet;
	GlueLineState &r = Line(nHBL);
	// Cleared first, because the high-resolution branch leaves it alone: such a line has no
	// counter reload to wait for.
	RestartPending = false;
	const int res = Video_Resolution();
	if (res == 2) {
		LineCycleCount = GEOMETRY_HI.line_cycles;
		if (r.DeStart == -1)
			r.DeStart = s.DeStartHi;
		// Unlike the start, the end is overwritten unconditionally with the default of the mode.
		r.DeEnd = s.DeEndHi;
		if (FrameRefreshRate != GEOMETRY_HI.refresh_rate) {
			// A high-resolution line in a colour frame starts its display at once.
			r.BorderFlags |= BORDER_LEFT_OFF;
			r.PixelShift = -4;
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect remove left %d<->%d\n", r.DeStart, r.DeEnd);
		}
	} else if (Video_Sync50()) {
		LineCycleCount = GEOMETRY_50.line_cycles;
		if (r.DeStart == -1)
			r.DeStart = s.DeStart50;
		r.DeEnd = s.DeEnd50;
		// Both restart lines are marked whatever the present frequency, as it may still change
		// before the reload is due; IsRestartLine settles the matter then.
		RestartPending = nHBL == s.RestartLine50 || nHBL == s.RestartLine60;
	} else {
		LineCycleCount = GEOMETRY_60.line_cycles;
		if (r.DeStart == -1)
			r.DeStart = s.DeStart60;
		r.DeEnd = s.DeEnd60;
		if (FrameRefreshRate == GEOMETRY_50.refresh_rate) {
			// A 60 Hz line displays four cycles earlier than a 50 Hz one at both ends, in WS3 from
			// 53 to 373 instead of 57 to 377. Inside a 50 Hz frame it therefore gains on the left
			// and loses on the right.
			r.BorderFlags |= BORDER_LEFT_PLUS_2 | BORDER_RIGHT_MINUS_2;
			if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_H))
				Video_TraceLine(TRACE_VIDEO_BORDER_H, "detect left+2 / right-2 60Hz %d<->%d\n", r.DeStart, r.DeEnd);
		}
		RestartPending = nHBL == s.RestartLine50 || nHBL == s.RestartLine60;
	}
	// The branches above set the length in 8 MHz cycles; from here on it is in CPU cycles.
	LineCycleCount <<= Shift();

	if (nHBL >= FirstVisibleLine && nHBL < LastVisibleLine && !MonoMonitor && !VdiMode) {
		const int index = nHBL - FirstVisibleLine < LINE_FLAG_LAST ? nHBL - FirstVisibleLine : LINE_FLAG_LAST;
		// Replaces the two resolution bits and keeps the rest of the word, such as the low bits
		// set by CopyPaletteToFirstRow. Resolution 1 adds 0x50000.
		LineFlagWords[index] = (LineFlagWords[index] & ~0x30000u) | (static_cast<uint32_t>(res) << 16) | LINE_RES_VALID;
	}
}

// Where the beam is at frame cycle c. The line records exist for lines
// 0 .. nHBL; the line after nHBL starts where nHBL ends, which also serves
// the last line of a 501-line frame.
void Video_ConvertBeamPosition(int c, int *line_out, int *cycle_out)
{
	const int l = nHBL;
	int line, cycle;
	if (l == FrameLineCount && l > 0 && Video_IsStOrSte()) {
		line = 0;
		cycle = c - GlueFrame.Lines[l - 1].StartCycle - LineCycleCount;
		if (cycle >= 0) {
			*line_out = line;
			*cycle_out = cycle;
			return;
		}
	} else {
		const int start = l < VIDEO_MAX_LINES && l < FrameLineCount
		                      ? GlueFrame.Lines[l].StartCycle
		                      : Line(l - 1).StartCycle + LineCycleCount;
		line = l;
		cycle = c - start;
		if (cycle >= 0) {
			// The scanline event often arrives after its line has ended but before nHBL is raised,
			// so the beam may already be in the following line.
			if (cycle >= LineCycleCount) {
				line = l + 1;
				cycle -= LineCycleCount;
			}
			*line_out = line;
			*cycle_out = cycle;
			return;
		}
	}
	if (l > 0) {
		line = l - 1;
		cycle = c - Line(l - 1).StartCycle;
	}
	// A position that is still negative is reported but passed on all the same, so callers can
	// receive a cycle below 0.
	if (cycle < 0)
		fprintf(stderr, "bug nHBL=%d %d %d %d\n", nHBL, c, line, cycle);
	*line_out = line;
	*cycle_out = cycle;
}

void Video_GetBeamPosition(int *frame_cycles, int *line, int *line_cycle)
{
	*frame_cycles = VideoCycles();
	Video_ConvertBeamPosition(*frame_cycles, line, line_cycle);
}

// Timer B follows the display signal: with bit 3 of the active edge register set it counts at the
// start of display, otherwise at the end, each 24 cycles later. A plain 50 Hz line in WS3 gives 81
// or 401. The line's record is used, so altered borders move the position.
int Video_GetTimerBPosition(int line)
{
	const GlueLineState &r = Line(line);
	return (Video_IoByte(MFP_AER) & 0x08) ? r.DeStart + 24 : r.DeEnd + 24;
}

/*-----------------------------------------------------------------------*/
/* Events */

void Video_ScheduleTimerB(int line, int write_line_cycle, int position)
{
	if (VdiMode || nHBL >= FrameLineCount)
		return;
	// A position already reached, equality included, has been missed on this line and moves to the
	// next one.
	if (write_line_cycle < (position << Shift()))
		Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_ENDLINE, line, position);
	else
		Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_ENDLINE, line + 1, position);
}

void Video_StartInterrupts(int lateness)
{
	if (VdiMode) {
		// VDI mode has no line events, so one event spans the whole frame. Subtracting the
		// lateness keeps the frame rate from drifting.
		CycInt_AddRelative(FrameLineCount * LineCycleCount - lateness, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_VBL);
		return;
	}
	const ShifterTimingSet &s = *ActiveTimingSet;
	GlueFrame.Lines[0].StartCycle = 0;
	int frame_cycles, line, line_cycle;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);

	// The first end of display line
	const GlueLineState &first = GlueFrame.Lines[0];
	const int tb = (Video_IoByte(MFP_AER) & 0x08) ? first.DeStart + 24 : first.DeEnd + 24;
	// The frame's counter begins beyond 0, at VblCycle plus the lateness. If that is already past
	// the first timer B position, the event is made up for almost at once instead of being lost,
	// since the rest of the chain hangs on it.
	if (frame_cycles >= (tb << Shift())) {
		if (LOG_TRACE_LEVEL(TRACE_VIDEO_VBL))
			Video_TraceLine(TRACE_VIDEO_VBL,
			                "VBL %d delayed too much video_cyc=%d >= pos=%d for first timer B, add immediate timer B\n",
			                VblCounter, frame_cycles, tb);
		CycInt_AddRelative(4, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
	} else {
		Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_ENDLINE, line_cycle >= (tb << Shift()) ? line + 1 : line, tb);
	}
	TB_pos = tb << Shift();

	// The first scanline event
	const int hbl = HblPosition(s);
	GlueFrame.NextHblPos = hbl;
	// The same precaution as for timer B: without an immediate event, a late start would leave the
	// frame with no scanline event to count its lines.
	if (frame_cycles < (hbl << Shift())) {
		Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_HBL, line, hbl);
	} else {
		if (LOG_TRACE_LEVEL(TRACE_VIDEO_VBL))
			Video_TraceLine(TRACE_VIDEO_VBL,
			                "VBL %d delayed too much video_cyc=%d >= pos=%d for first HBL, add immediate HBL\n",
			                VblCounter, frame_cycles, hbl);
		CycInt_AddRelative(8, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	}
}

// Closes one frame and opens the next. Drawing comes first, since it needs the line number and
// copy cursor of the old frame; then the new frame is set up, its events are scheduled, and
// finally the interrupt is raised.
void Video_VblHandler()
{
	// Taken before the acknowledgement, while pending_count still belongs to this event.
	const int lateness = Lateness();
	if (CycInt_GetActiveId() == CYCINT_ID_VIDEO_VBL)
		CycInt_Acknowledge();

	VblJitterIndex = (VblJitterIndex + 1) % 5;
	// The new frame's cycle 0 lies before this event: in WS3, an event served 6 cycles late sets
	// the counter to 64 + 6 = 70 at 8 MHz.
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, (ActiveTimingSet->VblCycle << Shift()) + lateness);
	Keymap_ReleaseHeldKeys();

	// With 2 skipped frames, frames 0, 3 and 6 are drawn.
	if (VblCounter % (Main_GetVideoFrameSkips() + 1) == 0)
		DrawFrame();
	Printer_CheckIdle();

	VblCounter++;
	Video_StartFrame();
	if (Config.System.nModelType == MACHINE_FALCON)
		VidelLineCounter = 0;
	// No scanline events run in VDI mode, so the palette row that Video_HblHandler would fill is
	// filled here.
	if (VdiMode)
		CopyPaletteToFirstRow();
	Video_StartInterrupts(lateness);

	IKBD_ClockTick();
	if (Avi_IsRecording())
		Avi_RecordVideoStream_PNG();
	YMFormat_AddFrame();
	Sound_EndOfFrame();

	if (LOG_TRACE_LEVEL(TRACE_VIDEO_VBL)) {
		Video_TraceLine(TRACE_VIDEO_VBL, "VBL %d video_cyc=%d pending_cyc=%d jitter=%d vbl_cycles=%d\n", VblCounter,
		                VideoCycles(), lateness, VblJitter[VblJitterIndex],
		                static_cast<int>(GlobalCpuClock - static_cast<int64_t>(CpuClockAtLastVbl)));
		if (CpuInInterruptAck && regs.imask <= 3) {
			if (pending_interrupts & (1u << 4))
				Video_TraceLine(TRACE_VIDEO_VBL,
				                "VBL %d, pending set again just before iack, skip one VBL interrupt video_cyc=%d "
				                "pending_cyc=%d jitter=%d\n",
				                VblCounter, VideoCycles(), lateness, VblJitter[VblJitterIndex]);
			else
				Video_TraceLine(TRACE_VIDEO_VBL,
				                "VBL %d, new pending VBL set just before iack video_cyc=%d pending_cyc=%d jitter=%d\n",
				                VblCounter, VideoCycles(), lateness, VblJitter[VblJitterIndex]);
		}
	}
	// Stores when the event was due, not when it was served; the value is used for the frame
	// length in the trace above.
	CpuClockAtLastVbl = static_cast<uint64_t>(GlobalCpuClock - lateness);

	// Vector 28 is the autovector of interrupt level 4, the vertical blank; the scanline's is 26,
	// level 2.
	M68000_Exception(28);
	// The shortcut's action runs once the next frame's events are scheduled:
	// a snapshot saved here holds a whole scheduler, and a reset starts the
	// machine's events afresh with nothing of this frame done after it.
	// The host events are pumped here too until the keyboard processor's
	// periodic event takes them over.
	Main_EndFrame();
}

// Finishes line nHBL and opens the next one. The same event also serves as the counter reload on a
// restart line, where it fires twice: first at RestartCycle and then at the line's normal
// position.
void Video_HblHandler()
{
	int frame_cycles, line, line_cycle;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
	const int pending = pending_count;
	CycInt_Acknowledge();
	const ShifterTimingSet &s = *ActiveTimingSet;

	if (RestartPending) {
		// The counter reload displaced this line's scanline event; put it back.
		if (IsRestartLine())
			RestartVideoCounter({frame_cycles, line, line_cycle}, false);
		if (!VdiMode && nHBL < FrameLineCount)
			Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_HBL, nHBL, GlueFrame.NextHblPos);
		RestartPending = false;
		// A reload is not the end of a line: no interrupt is raised, nothing is copied and nHBL
		// stays.
		return;
	}

	if (Config.System.nModelType == MACHINE_FALCON)
		VidelLineCounter++;
	HblJitterIndex = (HblJitterIndex + 1) % 5;
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_HBL)) {
		const int lateness = -(pending / CYCINT_UNITS_PER_CPU_CYCLE) >> Shift();
		Video_TraceLine(TRACE_VIDEO_HBL, "HBL %d video_cyc=%d pending_cyc=%d jitter=%d\n", nHBL, frame_cycles,
		                lateness, HblJitter[HblJitterIndex]);
		if (CpuInInterruptAck && regs.imask <= 1) {
			if (pending_interrupts & (1u << 2))
				Video_TraceLine(TRACE_VIDEO_HBL,
				                "HBL %d, pending set again just before iack, skip one HBL interrupt VBL=%d "
				                "video_cyc=%d pending_cyc=%d jitter=%d\n",
				                nHBL, VblCounter, frame_cycles, lateness, HblJitter[HblJitterIndex]);
			else
				Video_TraceLine(TRACE_VIDEO_HBL,
				                "HBL %d, new pending HBL set just before iack VBL=%d video_cyc=%d pending_cyc=%d "
				                "jitter=%d\n",
				                nHBL, VblCounter, frame_cycles, lateness, HblJitter[HblJitterIndex]);
		}
	}
	M68000_Exception(26);

	if (LOG_TRACE_LEVEL(TRACE_VIDEO_BORDER_V)) {
		const int e = EmptyLineCount;
		if (nHBL == e + VideoDisplayStartLine - 1 && (FrameBorderFlags & FRAME_TOP_OFF))
			Video_TraceLine(TRACE_VIDEO_BORDER_V, "detect remove top\n");
		else if (nHBL == e + s.VDeEnd50 - 1 && (FrameBorderFlags & FRAME_BOTTOM_OFF_50))
			Video_TraceLine(TRACE_VIDEO_BORDER_V, "detect remove bottom\n");
		else if (nHBL == e + s.VDeEnd60 - 1 && (FrameBorderFlags & FRAME_BOTTOM_OFF_60))
			Video_TraceLine(TRACE_VIDEO_BORDER_V, "detect remove bottom 60Hz\n");
		else if (nHBL == e + s.VDeEnd60 - 1 && (FrameBorderFlags & FRAME_SHORT_BOTTOM))
			Video_TraceLine(TRACE_VIDEO_BORDER_V, "detect short bottom border\n");
	}

	// One line ahead, because the palette must be recorded before the first shown line begins and
	// can change it.
	if (nHBL == FirstVisibleLine - 1)
		CopyPaletteToFirstRow();
	// The line copied is the one just completed, so this has to run before nHBL is raised.
	if (nHBL >= FirstVisibleLine && nHBL < LastVisibleLine)
		Video_CopyLine();
	DmaSnd_HblUpdate();
	RS232_PollReceive();

	nHBL++;
	if (nHBL < FrameLineCount) {
		GlueLineState &r = GlueFrame.Lines[nHBL];
		// LineCycleCount still holds the length of the line that ended; Video_StartLine replaces
		// it afterwards. Swapping the two would misplace the start of each line that follows a
		// change of mode.
		r.StartCycle = GlueFrame.Lines[nHBL - 1].StartCycle + LineCycleCount;
		if (LOG_TRACE_LEVEL(TRACE_VIDEO_HBL))
			Video_TraceLine(TRACE_VIDEO_HBL, "HBL %d start=%d %x\n", nHBL, r.StartCycle, r.StartCycle);
		Video_StartLine();
		GlueFrame.NextHblPos = HblPosition(s);
		if (!VdiMode)
			Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_HBL, nHBL, GlueFrame.NextHblPos);
		// On entering the last line the frame's end is scheduled VblCycle cycles past it. At 50 Hz
		// in WS3 that is 159744 + 512 + 64 = 160320, and Video_VblHandler restarts the counter at
		// 64, which matches the frame's 160256 cycles.
		if (nHBL == FrameLineCount - 1)
			CycInt_AddRelative((s.VblCycle << Shift()) + r.StartCycle + LineCycleCount - frame_cycles,
			                   CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_VBL);
	}

	if (RestartPending) {
		// When this event was served so late that the beam has passed the reload point of the new
		// line, the reload is done now and the normal scanline event stays in place.
		if (line == nHBL && line_cycle >= (s.RestartCycle << Shift())) {
			RestartVideoCounter({frame_cycles, line, line_cycle}, true);
			RestartPending = false;
		} else if (!VdiMode && nHBL < FrameLineCount) {
			// Takes the place of the scanline event scheduled a moment ago; the reload branch at
			// the top of this handler puts that one back.
			Video_ScheduleAtLinePosition(CYCINT_ID_VIDEO_HBL, nHBL, s.RestartCycle);
		}
	}
}

void Video_EndLineHandler()
{
	const int lateness = Lateness();
	int frame_cycles, line, line_cycle;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_HBL))
		Video_TraceLine(TRACE_VIDEO_HBL, "EndLine TB %d video_cyc=%d line_cyc=%d pending_int_cnt=%lld\n", nHBL,
		                frame_cycles, line_cycle, static_cast<long long>(pending_count));
	CycInt_Acknowledge();
	if (VdiMode)
		return;

	// The last line schedules no successor, as Video_StartInterrupts begins the chain again for
	// the next frame.
	if (nHBL < FrameLineCount - 1) {
		// The next line's event at the fixed position of its mode
		const bool on_start = (Video_IoByte(MFP_AER) & 0x08) != 0;
		int pos;
		if (Video_Resolution() == 2)
			pos = on_start ? 24 : 184;
		else if (Video_Sync50())
			pos = on_start ? 80 : 400;
		else
			pos = on_start ? 76 : 396;
		pos <<= Shift();
		TB_pos = pos;
		int cycle = line_cycle;
		// Served after its line has ended, the event sees a cycle counted from the next line's
		// start, so a line length is added. At 50 Hz and cycle 2 of the next line the delay is 400
		// - 514 + 512 = 398; in the plain case, at cycle 406, it is 506.
		if (!on_start && line > nHBL)
			cycle += LineCycleCount;
		CycInt_AddRelative(pos - cycle + LineCycleCount, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
	}

	// Timer B counts the display lines while it is in event-count mode, but
	// not a line that ended before the mode was entered.
	if (nHBL >= VideoDisplayStartLine && nHBL < VideoDisplayEndLine + EmptyLineCount &&
	    Video_IoByte(MFP_TBCR) == 8 &&
	    (TimerBEventArmCycle == -1 || TimerBEventArmCycle < frame_cycles - lateness))
		MFP_TimerB_CountEvent(lateness);
}

/*-----------------------------------------------------------------------*/
/* Reset */

void Video_ResetShifterRegs()
{
	Video_IoByte(VIDEO_SYNC) = 0;
	Video_IoByte(VIDEO_SHIFT_MODE) = static_cast<uint8_t>(VdiMode ? VDIRes : MonoMonitor ? 2 : 0);
}

void Video_Reset()
{
	// The registers come first, because Video_StartFrame at the end chooses the frame's geometry
	// from them: a monochrome monitor thus begins with a 501-line frame.
	Video_ResetShifterRegs();
	Video_SetSystemTimings(Config.System.nModelType, Config.System.VideoTiming);
	VblCounter = 0;
	FrameVideoBase = 0;

	GlueFrame.LastSyncValue = -1;
	GlueFrame.LastShifterRes = -1;
	// Frames count from 0 after a reset, so a stamp with frame -1 matches no frame and stands for
	// a write that has not happened.
	for (RegWriteStamp *stamp : {&GlueFrame.LastSync50Write, &GlueFrame.LastSync60Write, &GlueFrame.LastRes0Write,
	                             &GlueFrame.LastRes1Write, &GlueFrame.LastRes2Write, &GlueFrame.LastHScroll64Write,
	                             &GlueFrame.LastHScroll65Write})
		stamp->Frame = -1;
	for (GlueLineState &line : GlueFrame.Lines) {
		line.BorderFlags = 0;
		line.PixelShift = 0;
		line.DeStart = -1;
	}
	GlueFrame.Lines[0].StartCycle = 0;

	LineWidth = 0;
	HScroll = 0;
	SteLeft16 = false;
	PendingLineWidth = -1;
	PendingHScroll = -1;
	HScrollPrefetch = false;
	PendingHScrollPrefetch = false;
	PendingSteLeft16 = false;
	CounterAddOffset = 0;
	CounterNewPtr = 0;
	LastHScroll65Value = 0;
	HblJitterIndex = 0;
	VblJitterIndex = 0;
	Video_ResetTT();

	// The frame starts at 0 within the CPU's 4-cycle bus grid: the counter
	// takes the clock's phase in it, so that every bus access falls on the
	// same video cycles whatever ran before the reset.
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, static_cast<int>(GlobalCpuClock & 3));
	// The reset also drops the scanline and frame interrupts still pending
	// from before it.
	pending_interrupts &= ~((1u << 2) | (1u << 4));
	Video_StartFrame();
}

/*-----------------------------------------------------------------------*/
/* Snapshot */

namespace {

// The block, little-endian: TTRes 4, MonoMonitor 1, VblCounter 4, nHBL 4,
// display start 4, display end 4, FrameBorderFlags 4, LinePaletteTable
// 280 x 16 x 2, LineFlagWords 280 x 4, FrameVideoBase 4, video counter 4,
// LineWidth 1, HScroll 1, FrameLineCount 4, LineCycleCount 4,
// FirstVisibleLine 4, SteLeft16 1, the two jitter indices 4 + 4, the
// glue's frame 12152, TTSpecialBits 4.
constexpr int PALETTE_BYTES = 280 * 16 * 2;
constexpr int FLAG_BYTES = 280 * 4;
// The glue's state is stored as a row of 32-bit words, so the structure must consist of such
// fields alone; a field added to it changes the block's size and layout.
constexpr int GLUE_BYTES = static_cast<int>(sizeof(GlueFrameState));
// Has to equal the bytes written by SaveBlock and read by RestoreBlock, 22292 with a glue state of
// 12152. The cursor checks no bounds, so a field added there must be added here too.
constexpr int BLOCK_SIZE = 4 + 1 + 4 + 4 + 4 + 4 + 4 + PALETTE_BYTES + FLAG_BYTES + 4 + 4 + 1 + 1 + 4 + 4 + 4 + 1 + 4 + 4 +
                           GLUE_BYTES + 4;

// Walks through the block field by field. The fields carry no names or tags: reading must follow
// exactly the order and sizes of writing.
class BlockCursor {
public:
	explicit BlockCursor(uint8_t *p) : p(p) {}
	void Put(uint64_t value, int bytes)
	{
		MemorySnapShot_StoreLE(p, value, bytes);
		p += bytes;
	}
	int32_t Get32()
	{
		const int32_t v = static_cast<int32_t>(MemorySnapShot_LoadLE(p, 4));
		p += 4;
		return v;
	}
	uint16_t Get16()
	{
		const uint16_t v = static_cast<uint16_t>(MemorySnapShot_LoadLE(p, 2));
		p += 2;
		return v;
	}
	uint8_t Get8() { return *p++; }

private:
	uint8_t *p;
};

// The glue's frame as 32-bit words in field order
int32_t *GlueWords(GlueFrameState &g) { return reinterpret_cast<int32_t *>(&g); }

void SaveBlock(uint8_t *block)
{
	BlockCursor c(block);
	c.Put(static_cast<uint32_t>(TTRes), 4);
	c.Put(MonoMonitor ? 1 : 0, 1);
	c.Put(static_cast<uint32_t>(VblCounter), 4);
	c.Put(static_cast<uint32_t>(nHBL), 4);
	c.Put(static_cast<uint32_t>(VideoDisplayStartLine), 4);
	c.Put(static_cast<uint32_t>(VideoDisplayEndLine), 4);
	c.Put(FrameBorderFlags, 4);
	for (const auto &row : LinePaletteTable)
		for (uint16_t colour : row)
			c.Put(colour, 2);
	for (uint32_t flags : LineFlagWords)
		c.Put(flags, 4);
	c.Put(FrameVideoBase, 4);
	// Stored as an address in the emulated memory, since the host pointer would mean nothing in
	// another run.
	c.Put(Video_CounterAddress(), 4);
	c.Put(LineWidth, 1);
	c.Put(HScroll, 1);
	c.Put(static_cast<uint32_t>(FrameLineCount), 4);
	c.Put(static_cast<uint32_t>(LineCycleCount), 4);
	c.Put(static_cast<uint32_t>(FirstVisibleLine), 4);
	c.Put(SteLeft16 ? 1 : 0, 1);
	c.Put(static_cast<uint32_t>(HblJitterIndex), 4);
	c.Put(static_cast<uint32_t>(VblJitterIndex), 4);
	const int32_t *words = GlueWords(GlueFrame);
	for (int i = 0; i < GLUE_BYTES / 4; i++)
		c.Put(static_cast<uint32_t>(words[i]), 4);
	c.Put(static_cast<uint32_t>(TTSpecialBits), 4);
}

bool OneOf(int32_t v, std::initializer_list<int32_t> values)
{
	for (int32_t x : values)
		if (v == x)
			return true;
	return false;
}

// Takes the block over only when every value is one a running frame can
// hold: the line indices stay inside the records and the counter inside
// the address space.
void RestoreBlock(uint8_t *block)
{
	BlockCursor c(block);
	const int32_t tt_res = c.Get32();
	const uint8_t mono = c.Get8();
	const int32_t frames = c.Get32();
	const int32_t line = c.Get32();
	const int32_t display_start = c.Get32();
	const int32_t display_end = c.Get32();
	const uint32_t border_flags = static_cast<uint32_t>(c.Get32());
	// Static to keep these tables off the stack; each restore overwrites them completely.
	static uint16_t palette[280][16];
	static uint32_t flags[280];
	for (auto &row : palette)
		for (uint16_t &colour : row)
			colour = c.Get16();
	for (uint32_t &f : flags)
		f = static_cast<uint32_t>(c.Get32());
	const uint32_t base = static_cast<uint32_t>(c.Get32());
	const uint32_t counter = static_cast<uint32_t>(c.Get32());
	const uint8_t line_width = c.Get8();
	const uint8_t hscroll = c.Get8();
	const int32_t line_count = c.Get32();
	const int32_t line_cycles = c.Get32();
	const int32_t first_visible = c.Get32();
	const uint8_t left16 = c.Get8();
	const int32_t hbl_jitter = c.Get32();
	const int32_t vbl_jitter = c.Get32();
	static GlueFrameState glue;
	int32_t *words = GlueWords(glue);
	for (int i = 0; i < GLUE_BYTES / 4; i++)
		words[i] = c.Get32();
	const int32_t tt_special = c.Get32();

	// The line copy shifts each line by its pixel shift within 16-bit words:
	// only the shifts the border tricks give (-8 to 13) are taken.
	bool shifts_ok = true;
	for (const GlueLineState &l : glue.Lines)
		shifts_ok = shifts_ok && l.PixelShift >= -8 && l.PixelShift <= 13;
	// The TT's special bits are grey (0x10) and sample-and-hold (0x80).
	const bool tt_ok = tt_res >= 0 && tt_res <= 7 && (tt_special & ~0x90) == 0;
	// The line may equal the line count, the state between the last scanline event and the end of
	// the frame. Base and counter must fit in 24 bits, and the line length may be up to 1024
	// cycles at a clock shift of 2.
	const bool valid = shifts_ok && tt_ok && mono <= 1 && left16 <= 1 &&
	                   OneOf(line_count, {GEOMETRY_50.line_count, GEOMETRY_60.line_count, GEOMETRY_HI.line_count}) &&
	                   line >= 0 && line <= line_count && OneOf(first_visible, {5, 34}) && line_cycles > 0 &&
	                   line_cycles <= 1024 << 2 && counter <= 0xFFFFFF && base <= 0xFFFFFF && hscroll <= 15 &&
	                   display_start >= 0 && display_start < VIDEO_MAX_LINES && display_end >= 0 &&
	                   display_end <= 2 * VIDEO_MAX_LINES && hbl_jitter >= 0 && hbl_jitter < 5 && vbl_jitter >= 0 &&
	                   vbl_jitter < 5;
	// Everything has been read into locals until now, so a refused block leaves the running video
	// state untouched.
	if (!valid) {
		MemorySnapShot_MarkFailed();
		return;
	}
	TTRes = tt_res;
	MonoMonitor = mono != 0;
	VblCounter = frames;
	nHBL = line;
	VideoDisplayStartLine = display_start;
	VideoDisplayEndLine = display_end;
	FrameBorderFlags = border_flags;
	memcpy(LinePaletteTable, palette, sizeof(palette));
	memcpy(LineFlagWords, flags, sizeof(flags));
	FrameVideoBase = base;
	VideoCounterPtr = AtariMemory + counter;
	LineWidth = line_width;
	HScroll = hscroll;
	FrameLineCount = line_count;
	LineCycleCount = line_cycles;
	FirstVisibleLine = first_visible;
	SteLeft16 = left16 != 0;
	HblJitterIndex = hbl_jitter;
	VblJitterIndex = vbl_jitter;
	GlueFrame = glue;
	TTSpecialBits = tt_special;
	// Called after both TT values are in place, so that it can work from the restored ones.
	Video_RestoredTT();

	// What the running frame rebuilds: the geometry that follows from the
	// line count, the cursors of the line being displayed and the copy's
	// position in the frame copy.
	const FrameGeometry &g = line_count == GEOMETRY_HI.line_count ? GEOMETRY_HI
	                         : line_count == GEOMETRY_60.line_count ? GEOMETRY_60 : GEOMETRY_50;
	FrameRefreshRate = g.refresh_rate;
	LastVisibleLine = first_visible == GEOMETRY_60.first_visible ? GEOMETRY_60.last_visible : g.last_visible;
	const int shown = nHBL - FirstVisibleLine;
	// Rows 0 to 275 belong to the 276 shown lines; before the first and after the last the cursors
	// rest on the nearest row.
	const int index = shown < 0 ? 0 : shown > 275 ? 275 : shown;
	LineFlagsCursor = &LineFlagWords[index];
	LinePaletteCursor = LinePaletteTable[index];
	// A reload line whose reload has not come yet still waits for it: its
	// pending scanline event is the reload (the video counter is restored
	// before this block).
	const ShifterTimingSet &s = *ActiveTimingSet;
	const int line_cycle = Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO) - Line(nHBL).StartCycle;
	RestartPending = (LineCycleCount >> Shift()) != GEOMETRY_HI.line_cycles &&
	                 (nHBL == s.RestartLine50 || nHBL == s.RestartLine60) && line_cycle >= 0 &&
	                 line_cycle < (s.RestartCycle << Shift());
	if (FrameCopy.CurrentCopy != nullptr) {
		const int copied = nHBL <= FirstVisibleLine ? 0 : (nHBL < LastVisibleLine ? nHBL : LastVisibleLine) - FirstVisibleLine;
		// A monochrome line is 640 pixels of one bit, 80 bytes, without borders.
		const int line_size = MonoMonitor ? 80 : LeftBorderPixels / 2 + RightBorderPixels / 2 + COLOUR_MONITOR_LINE_BYTES;
		ScreenCopyCursor = FrameCopy.CurrentCopy + static_cast<size_t>(copied) * static_cast<size_t>(line_size);
	}
}

} // namespace

void Video_Snapshot(bool save)
{
	static uint8_t block[BLOCK_SIZE];
	if (save) {
		SaveBlock(block);
		MemorySnapShot_Transfer(block, BLOCK_SIZE);
		return;
	}
	// Zeroed so that no bytes of an earlier snapshot remain; the block is taken over only if the
	// transfer reports success.
	memset(block, 0, sizeof(block));
	if (MemorySnapShot_Transfer(block, BLOCK_SIZE))
		RestoreBlock(block);
}

/*-----------------------------------------------------------------------*/
/* Debugger */

void Video_Info(FILE *out)
{
	static const char *const overscan[] = {"none", "top", "bottom", "top+bottom", "bottom"};
	fprintf(out, "Video base   : 0x%x\n", FrameVideoBase);
	fprintf(out, "VBL counter  : %d\n", VblCounter);
	fprintf(out, "HBL line     : %d\n", nHBL);
	// The flags index the names directly: 3 is top and bottom together, and 4 is another kind of
	// bottom removal with the same name as 2. Combinations above 4 print as unknown.
	fprintf(out, "V-overscan   : %s\n", FrameBorderFlags <= 4 ? overscan[FrameBorderFlags] : "unknown");
	fprintf(out, "Refresh rate : %d Hz\n", FrameRefreshRate);
	fprintf(out, "Frame skips  : %d\n", Main_GetVideoFrameSkips());
}
