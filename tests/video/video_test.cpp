// The ST/STE video beam: timing sets, frame geometry, the scanline, frame
// and end-of-display-line events, the glue's border decisions, the screen
// address counter, the palette registers and the line copy. The machine is
// driven by charging CPU cycles and writing the registers through the I/O
// dispatch, as instructions would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "support/testdata.h"
#include "cpu/cebus.h"
#include "host/hostevents.h"
#include "cpu/m68k.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/video.h"
#include "video/videostate.h"

namespace {

struct Event {
	int id;
	int frame_cycle; // video counter when the event ran
	int line;        // nHBL when it ran
};
std::vector<Event> Events;

CycIntHandler RealHbl, RealVbl, RealEndLine;
void RecordHbl()
{
	Events.push_back({CYCINT_ID_VIDEO_HBL, Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO), nHBL});
	RealHbl();
}
void RecordVbl()
{
	Events.push_back({CYCINT_ID_VIDEO_VBL, Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO), nHBL});
	RealVbl();
}
void RecordEndLine()
{
	Events.push_back({CYCINT_ID_VIDEO_ENDLINE, Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO), nHBL});
	RealEndLine();
}

constexpr uint32_t SCREEN = 0x10000;

class VideoTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_copy = FrameCopy;
		saved_left = LeftBorderPixels;
		saved_right = RightBorderPixels;
		Configuration_SetDefaults();
		Config.System.bFastForward = true;
		Config.Screen.nSpec512Threshold = 1;
		copy.assign(307200, 0xEE);
		FrameCopy.CurrentCopy = copy.data();
		LeftBorderPixels = 0;
		RightBorderPixels = 0;
		Events.clear();
		// The frame event pumps the host events: from an empty script, which
		// never waits, even when an earlier test left the emulation paused.
		HostEvents_UseScript(true);
		RealHbl = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, RecordHbl);
		RealVbl = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, RecordVbl);
		RealEndLine = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_ENDLINE, RecordEndLine);
	}
	void TearDown() override
	{
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, RealHbl);
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, RealVbl);
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_ENDLINE, RealEndLine);
		CycInt_Clear();
		HostEvents_UseScript(false);
		CpuClockShift = 0;
		FrameCopy = saved_copy;
		LeftBorderPixels = saved_left;
		RightBorderPixels = saved_right;
		Config = saved_config;
		MonoMonitor = false;
		VdiMode = false;
		M68000_BusErrorHook = saved_hook;
	}

	// A machine whose frame starts now with the given sync and resolution
	// and whose video events are recorded.
	void Boot(int machine, int wakestate, int sync = 2, int res = 0)
	{
		Config.System.nModelType = machine;
		Config.System.VideoTiming = wakestate;
		testing::internal::CaptureStderr();
		Configuration_ApplySettings(false);
		M68000_Init();
		IoMem_Init();
		testing::internal::GetCapturedStderr();
		regs.s = 1;
		ce_cycle_counter = 0;
		GlobalCpuClock = 0;
		CycInt_Clear();
		memset(AtariMemory, 0, 0x80000);
		// The MFP registers as at power-on: timer B counts display ends
		memset(AtariMemory + 0xFFFA00, 0, 0x40);
		testing::internal::CaptureStderr();
		Video_Reset();
		testing::internal::GetCapturedStderr();
		AtariMemory[0xFF820A] = static_cast<uint8_t>(sync);
		AtariMemory[0xFF8260] = static_cast<uint8_t>(res);
		AtariMemory[0xFF8201] = SCREEN >> 16;
		AtariMemory[0xFF8203] = (SCREEN >> 8) & 0xFF;
		GlueFrame.LastSyncValue = sync;
		GlueFrame.LastShifterRes = res;
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
		Video_StartFrame();
		Video_StartInterrupts(0);
	}

	static int Now() { return Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO); }

	// Charges CPU cycles as the run loop does, running each event when due.
	static void Charge(int cycles)
	{
		PendingCpuCycles += cycles;
		GlobalCpuClock += cycles;
		CycInt_ChargeCpuCycles(cycles);
		CycInt_RunDueEvents();
	}
	// Runs in 4-cycle steps until `reached` holds. A machine whose frame
	// or line events stopped (a handler left by an earlier test, a position
	// the frame never gets to) would never get there: after four frames'
	// time at 32 MHz the wait fails instead of running on.
	template <typename Reached>
	static bool RunUntil(Reached reached, const char *what)
	{
		constexpr int64_t LIMIT = 4 * 160256 * 4;
		for (int64_t charged = 0; !reached(); charged += 4) {
			if (charged >= LIMIT) {
				ADD_FAILURE() << "not reached within " << LIMIT << " cycles: " << what;
				return false;
			}
			Charge(4);
		}
		return true;
	}
	// Runs until the video counter reaches `frame_cycle`.
	static void RunTo(int frame_cycle)
	{
		RunUntil([&] { return Now() >= frame_cycle; }, "the frame cycle");
	}
	// Runs until cycle `cycle` of line `line` of the current frame.
	static void RunToBeam(int line, int cycle)
	{
		if (RunUntil([&] { return nHBL >= line; }, "the line"))
			RunTo(GlueFrame.Lines[line].StartCycle + (cycle << CpuClockShift));
	}
	static void RunFrame()
	{
		const int64_t frames = VblCounter;
		RunUntil([&] { return VblCounter != frames; }, "the next frame");
	}
	// A byte write whose bus access falls at `cycle` of `line`
	static void WriteAt(int line, int cycle, uint32_t address, uint8_t value)
	{
		const int offset = Cycles_CounterOnWrite(CYCLES_COUNTER_VIDEO) - Now();
		RunToBeam(line, cycle - (offset >> CpuClockShift));
		IoMem_bput(address, value);
	}
	static uint32_t Counter() { return static_cast<uint32_t>(VideoCounterPtr - AtariMemory); }

	std::vector<uint8_t> copy;

private:
	ConfigParams saved_config;
	FrameCopyRecord saved_copy;
	decltype(M68000_BusErrorHook) saved_hook = M68000_BusErrorHook;
	int saved_left = 0, saved_right = 0;
};

/*-----------------------------------------------------------------------*/
/* Timing sets and geometry */

TEST_F(VideoTest, MachineAndWakestateChooseTheTimingSet)
{
	struct {
		int machine, wakestate;
		const char *name;
		int vbl_cycle, hbl50, de_end60, remove_right, restart_cycle;
	} cases[] = {
		{MACHINE_ST, 1, "WS1", 60, 508, 372, -50, 48},
		{MACHINE_ST, 2, "WS2", 64, 512, 375, -47, 48},
		{MACHINE_MEGA_ST, 3, "WS3", 64, 512, 373, -49, 48},
		{MACHINE_ST, 4, "WS4", 64, 512, 374, -48, 48},
		{MACHINE_ST, 7, "WS4", 64, 512, 374, -48, 48},
		{MACHINE_STE, 1, "STE", 64, 512, 372, -52, 52},
		{MACHINE_MEGA_STE, 2, "STE", 64, 512, 372, -52, 52},
		{MACHINE_TT, 1, "TT", 64, 512, 372, -52, 52},
		{MACHINE_FALCON, 1, "WS3", 64, 512, 373, -49, 48},
	};
	testing::internal::CaptureStderr();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Video_SetSystemTimings(c.machine, c.wakestate);
		EXPECT_STREQ(Video_GetTimingSetName(), c.name);
		EXPECT_EQ(ActiveTimingSet->VblCycle, c.vbl_cycle);
		EXPECT_EQ(ActiveTimingSet->HblPos50, c.hbl50);
		EXPECT_EQ(ActiveTimingSet->DeEnd60, c.de_end60);
		EXPECT_EQ(ActiveTimingSet->RemoveRightOffset, c.remove_right);
		EXPECT_EQ(ActiveTimingSet->RestartCycle, c.restart_cycle);
	}
	// Wakestate 0 picks one of the four ST sets at each call.
	bool seen[4] = {};
	for (int i = 0; i < 200; i++) {
		Video_SetSystemTimings(MACHINE_ST, 0);
		ASSERT_LE(TimingSetIndex, VIDEO_TIMING_WS4);
		seen[TimingSetIndex] = true;
	}
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
	EXPECT_NE(log.find("Video_SetSystemTimings1 0 1\nVideo_SetSystemTimings2 0 1 -> 0 (WS1) 502 502 60\n"),
	          std::string::npos);
}

TEST_F(VideoTest, FrameGeometryFollowsTheModeAtFrameStart)
{
	struct {
		const char *name;
		int sync, res, shift;
		bool mono;
		int rate, lines, line_cycles, de_start, de_end, first, last;
	} cases[] = {
		{"50 Hz", 2, 0, 0, false, 50, 313, 512, 63, 263, 34, 310},
		{"60 Hz", 0, 0, 0, false, 60, 263, 508, 34, 234, 5, 281},
		{"high resolution", 0, 2, 0, false, 71, 501, 224, 34, 234, 34, 434},
		{"high resolution, mono", 2, 2, 0, true, 71, 501, 224, 34, 434, 34, 434},
		{"50 Hz, 16 MHz", 2, 0, 1, false, 50, 313, 1024, 63, 263, 34, 310},
		{"60 Hz, 16 MHz", 0, 1, 1, false, 60, 263, 1016, 34, 234, 5, 281},
		{"high resolution, 16 MHz", 0, 2, 1, true, 71, 501, 448, 34, 434, 34, 434},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Boot(MACHINE_ST, 1, c.sync, c.res);
		MonoMonitor = c.mono;
		CpuClockShift = c.shift;
		Video_StartFrame();
		EXPECT_EQ(FrameRefreshRate, c.rate);
		EXPECT_EQ(FrameLineCount, c.lines);
		EXPECT_EQ(LineCycleCount, c.line_cycles);
		EXPECT_EQ(VideoDisplayStartLine, c.de_start);
		EXPECT_EQ(VideoDisplayEndLine, c.de_end);
		EXPECT_EQ(FirstVisibleLine, c.first);
		EXPECT_EQ(LastVisibleLine, c.last);
		CpuClockShift = 0;
		MonoMonitor = false;
	}
}

// Lines whose mode differs from the frame's: a 60 Hz line in a 50 Hz frame
// is 508 cycles with left+2 and right-2; a high-resolution line in a colour
// frame is 224 cycles with its left border removed.
TEST_F(VideoTest, LineStartTakesTheLinesOwnMode)
{
	Boot(MACHINE_ST, 1);
	nHBL = 40;
	AtariMemory[0xFF820A] = 0;
	Video_StartLine();
	EXPECT_EQ(GlueFrame.Lines[40].BorderFlags, BORDER_LEFT_PLUS_2 | BORDER_RIGHT_MINUS_2);
	EXPECT_EQ(GlueFrame.Lines[40].DeStart, 52);
	EXPECT_EQ(GlueFrame.Lines[40].DeEnd, 372);
	EXPECT_EQ(LineCycleCount, 508);

	nHBL = 41;
	AtariMemory[0xFF8260] = 2;
	Video_StartLine();
	EXPECT_EQ(GlueFrame.Lines[41].BorderFlags, BORDER_LEFT_OFF);
	EXPECT_EQ(GlueFrame.Lines[41].PixelShift, -4);
	EXPECT_EQ(GlueFrame.Lines[41].DeStart, 4);
	EXPECT_EQ(GlueFrame.Lines[41].DeEnd, 164);
	EXPECT_EQ(LineCycleCount, 224);
	EXPECT_EQ(LineFlagWords[41 - 34] & 0x70000u, 0x60000u) << "resolution 2 and its valid bit";
}

TEST_F(VideoTest, BeamPositionAroundTheLineRecords)
{
	Boot(MACHINE_ST, 1);
	int line, cycle;
	// Between the last scanline event and the end-of-frame event the beam is
	// on line 0 of the next frame.
	nHBL = 313;
	GlueFrame.Lines[312].StartCycle = 312 * 512;
	Video_ConvertBeamPosition(313 * 512 + 20, &line, &cycle);
	EXPECT_EQ(line, 0);
	EXPECT_EQ(cycle, 20);
	// Before the current line's start the beam is on the line before.
	nHBL = 10;
	GlueFrame.Lines[9].StartCycle = 9 * 512;
	GlueFrame.Lines[10].StartCycle = 10 * 512;
	Video_ConvertBeamPosition(10 * 512 - 4, &line, &cycle);
	EXPECT_EQ(line, 9);
	EXPECT_EQ(cycle, 508);
	Video_ConvertBeamPosition(11 * 512 + 8, &line, &cycle);
	EXPECT_EQ(line, 11);
	EXPECT_EQ(cycle, 8);
	// Line 0 has no line before it, and the last line of a 501-line frame
	// has no record after it: neither is read.
	nHBL = 0;
	GlueFrame.Lines[0].StartCycle = 0;
	testing::internal::CaptureStderr();
	Video_ConvertBeamPosition(-8, &line, &cycle);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "bug nHBL=0 -8 0 -8\n");
	FrameLineCount = 501;
	nHBL = 501;
	LineCycleCount = 224;
	GlueFrame.Lines[500].StartCycle = 500 * 224;
	Config.System.nModelType = MACHINE_TT;
	Video_ConvertBeamPosition(501 * 224 + 12, &line, &cycle);
	EXPECT_EQ(line, 501);
	EXPECT_EQ(cycle, 12);
}

/*-----------------------------------------------------------------------*/
/* Events */

// The default ST at 50 Hz (WS1): a scanline event at cycle 508 of every
// line, timer B's end of display at 376 + 24, the frame event 60 cycles
// into the line after the last; each raises its interrupt level.
TEST_F(VideoTest, EventsFallAtTheirLinePositions)
{
	Boot(MACHINE_ST, 1);
	AtariMemory[0xFFFA1B] = 8; // timer B counts events
	pending_interrupts = 0;
	RunFrame();
	std::vector<int> hbl, endline, reload;
	int vbl = -1;
	for (const Event &e : Events) {
		// The counter reload comes as an extra scanline event at cycle 48
		// of the reload lines (only line 310 reloads at 50 Hz).
		if (e.id == CYCINT_ID_VIDEO_HBL && e.frame_cycle == e.line * 512 + 48)
			reload.push_back(e.line);
		else if (e.id == CYCINT_ID_VIDEO_HBL)
			hbl.push_back(e.frame_cycle);
		else if (e.id == CYCINT_ID_VIDEO_ENDLINE)
			endline.push_back(e.frame_cycle);
		else
			vbl = e.frame_cycle;
	}
	ASSERT_EQ(hbl.size(), 313u);
	for (int l = 0; l < 313; l++)
		ASSERT_EQ(hbl[static_cast<size_t>(l)], l * 512 + 508) << l;
	ASSERT_EQ(endline.size(), 313u);
	for (int l = 0; l < 313; l++)
		ASSERT_EQ(endline[static_cast<size_t>(l)], l * 512 + 400) << l;
	EXPECT_EQ(reload, (std::vector<int>{260, 310}));
	EXPECT_EQ(vbl, 313 * 512 + 60);
	EXPECT_EQ(pending_interrupts & 0x14u, 0x14u) << "levels 2 and 4 raised";
	// The frame counter restarts at the frame event's position.
	EXPECT_EQ(Now(), 60);
	EXPECT_EQ(VblCounter, 1);

	// With the active edge on the display start, timer B counts at 56 + 24
	// from the next line on.
	Events.clear();
	AtariMemory[0xFFFA03] = 0x08;
	RunFrame();
	std::vector<int> on_start;
	for (const Event &e : Events)
		if (e.id == CYCINT_ID_VIDEO_ENDLINE)
			on_start.push_back(e.frame_cycle);
	ASSERT_GE(on_start.size(), 3u);
	EXPECT_EQ(on_start[0], 400) << "scheduled before the change";
	EXPECT_EQ(on_start[1], 512 + 80);
	EXPECT_EQ(on_start[2], 2 * 512 + 80);
}

// The counter reload on line 310 at 50 Hz: at cycle 48, while the line's
// scanline event keeps its place.
TEST_F(VideoTest, CounterReloadsOnTheRestartLine)
{
	Boot(MACHINE_ST, 1);
	RunToBeam(309, 100);
	AtariMemory[0xFF8201] = 0x02;
	AtariMemory[0xFF8203] = 0x40;
	const uint32_t before = Counter();
	RunToBeam(310, 44);
	EXPECT_EQ(Counter(), before);
	RunToBeam(310, 52);
	EXPECT_EQ(Counter(), 0x24000u);
	EXPECT_EQ(FrameVideoBase, 0x24000u);
	RunToBeam(311, 0);
	int hbl310 = -1;
	for (const Event &e : Events)
		if (e.id == CYCINT_ID_VIDEO_HBL && e.line == 310 && e.frame_cycle == 310 * 512 + 508)
			hbl310 = e.frame_cycle;
	EXPECT_EQ(hbl310, 310 * 512 + 508);

	// A 60 Hz frame of 263 lines reloads on line 260; a 60 Hz line inside a
	// 313-line frame does not.
	Boot(MACHINE_ST, 1, 0);
	RunToBeam(259, 100);
	AtariMemory[0xFF8203] = 0x80;
	RunToBeam(260, 52);
	EXPECT_EQ(Counter(), 0x18000u);
	Boot(MACHINE_ST, 1);
	WriteAt(259, 400, 0xFF820A, 0);
	AtariMemory[0xFF8203] = 0x80;
	RunToBeam(260, 100);
	EXPECT_NE(Counter(), 0x18000u);
}

// A frame event that comes after line 0's end of display still gives that
// line its timer B event, 4 cycles later; in the extended VDI mode a frame
// is one event of 313 x 512 cycles.
TEST_F(VideoTest, LateFrameStartAndVdiModeEvents)
{
	Boot(MACHINE_ST, 1);
	CycInt_Clear();
	Events.clear();
	AtariMemory[0xFFFA03] = 0x08; // counts at the display start, 56 + 24
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 100);
	Video_StartInterrupts(0);
	Charge(4);
	ASSERT_FALSE(Events.empty());
	EXPECT_EQ(Events[0].id, CYCINT_ID_VIDEO_ENDLINE);
	EXPECT_EQ(Events[0].frame_cycle, 104);

	Boot(MACHINE_ST, 1);
	CycInt_Clear();
	Events.clear();
	VdiMode = true;
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
	Video_StartInterrupts(0);
	RunFrame();
	ASSERT_EQ(Events.size(), 1u);
	EXPECT_EQ(Events[0].id, CYCINT_ID_VIDEO_VBL);
	EXPECT_EQ(Events[0].frame_cycle, 313 * 512);
}

/*-----------------------------------------------------------------------*/
/* Border decisions */

TEST_F(VideoTest, RightBorderOpensWith60HzAfterCycle372)
{
	Boot(MACHINE_ST, 1);
	WriteAt(100, 376, 0xFF820A, 0);
	WriteAt(100, 384, 0xFF820A, 2);
	const GlueLineState &r = GlueFrame.Lines[100];
	EXPECT_EQ(r.DeEnd, 512 - 50);
	EXPECT_EQ(r.BorderFlags, BORDER_RIGHT_OFF);
	EXPECT_EQ(GlueFrame.LastSync60Write.LineCycle, 376);
	// A second 50 Hz write on the line changes nothing and stamps nothing.
	const RegWriteStamp stamp = GlueFrame.LastSync50Write;
	WriteAt(100, 420, 0xFF820A, 2);
	EXPECT_EQ(GlueFrame.LastSync50Write.FrameCycle, stamp.FrameCycle);
	EXPECT_EQ(r.BorderFlags, BORDER_RIGHT_OFF);
	// 60 Hz before the display end shortens the line instead.
	WriteAt(101, 300, 0xFF820A, 0);
	WriteAt(101, 400, 0xFF820A, 2);
	EXPECT_EQ(GlueFrame.Lines[101].BorderFlags, BORDER_RIGHT_MINUS_2);
	EXPECT_EQ(GlueFrame.Lines[101].DeEnd, 372);
}

TEST_F(VideoTest, LeftBorderOpensWithHighResolutionAtTheLineStart)
{
	Boot(MACHINE_ST, 1);
	WriteAt(100, 4, 0xFF8260, 2);
	WriteAt(100, 16, 0xFF8260, 0);
	EXPECT_EQ(GlueFrame.Lines[100].BorderFlags, BORDER_LEFT_OFF);
	EXPECT_EQ(GlueFrame.Lines[100].PixelShift, -4);
	EXPECT_EQ(GlueFrame.Lines[100].DeStart, 4);
	EXPECT_EQ(LineCycleCount, 512) << "back to a 50 Hz line";
	// Back to low resolution by cycle 4 (the shifter sees it one cycle
	// late): the removal is undone.
	WriteAt(101, 0, 0xFF8260, 2);
	WriteAt(101, 4, 0xFF8260, 0);
	EXPECT_EQ(GlueFrame.Lines[101].BorderFlags, 0u);
	EXPECT_EQ(GlueFrame.Lines[101].PixelShift, 0);
	EXPECT_EQ(GlueFrame.Lines[101].DeStart, 56);
}

TEST_F(VideoTest, SteLeftBorderIs16PixelsShorter)
{
	Boot(MACHINE_STE, 1);
	WriteAt(100, 0, 0xFF8260, 2);
	WriteAt(100, 4, 0xFF8260, 0);
	EXPECT_EQ(GlueFrame.Lines[100].BorderFlags, BORDER_LEFT_OFF_STE);
	EXPECT_EQ(GlueFrame.Lines[100].PixelShift, -8);
	EXPECT_EQ(GlueFrame.Lines[100].DeStart, 16);
}

// 60 Hz on the last line of a 50 Hz display before cycle 502 (WS1) and back
// to 50 Hz: the display runs on to line 310.
TEST_F(VideoTest, BottomBorderOpensOnLine262)
{
	Boot(MACHINE_ST, 1);
	WriteAt(262, 496, 0xFF820A, 0);
	RunToBeam(263, 16);
	IoMem_bput(0xFF820A, 2);
	EXPECT_EQ(VideoDisplayEndLine, 310);
	EXPECT_EQ(FrameBorderFlags, FRAME_BOTTOM_OFF_50);
	testing::internal::CaptureStdout();
	Video_Info(stdout);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("V-overscan   : bottom\n"), std::string::npos);
	const uint32_t flags = FrameBorderFlags;
	FrameBorderFlags = FRAME_SHORT_BOTTOM;
	testing::internal::CaptureStdout();
	Video_Info(stdout);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("V-overscan   : unknown\n"), std::string::npos);
	FrameBorderFlags = flags;
	// Too late on line 262: the display ends at 263.
	RunFrame();
	WriteAt(262, 508, 0xFF820A, 0);
	EXPECT_EQ(VideoDisplayEndLine, 263);
	EXPECT_EQ(FrameBorderFlags & FRAME_BOTTOM_OFF_50, 0u);
}

// High resolution after the display's end and before the last 10 cycles of
// the line: the next line is empty and the display moves down one line;
// low resolution before the line's end undoes it.
TEST_F(VideoTest, EmptyLineAfterAHighResolutionSwitch)
{
	Boot(MACHINE_ST, 1);
	WriteAt(100, 480, 0xFF8260, 2);
	EXPECT_EQ(GlueFrame.Lines[100].BorderFlags & BORDER_EMPTY_RES2, BORDER_EMPTY_RES2);
	EXPECT_EQ(GlueFrame.Lines[101].BorderFlags, BORDER_NO_DE | BORDER_BLANK | BORDER_EMPTY);
	EXPECT_EQ(EmptyLineCount, 1);
	WriteAt(100, 496, 0xFF8260, 0);
	EXPECT_EQ(GlueFrame.Lines[101].BorderFlags, 0u);
	EXPECT_EQ(GlueFrame.Lines[101].DeStart, -1);
	EXPECT_EQ(EmptyLineCount, 0);
}

TEST_F(VideoTest, ModeRegistersReadBackAsTheMachineShowsThem)
{
	struct {
		int machine;
		uint8_t written_res, res_read, sync_read;
	} cases[] = {
		{MACHINE_ST, 3, 0xFE, 0xFE},
		{MACHINE_STE, 3, 0x02, 0xFE},
		{MACHINE_STE, 1, 0x01, 0xFE},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.machine);
		Boot(c.machine, 1);
		RunToBeam(20, 100);
		IoMem_bput(0xFF8260, c.written_res);
		EXPECT_EQ(IoMem_bget(0xFF8260), c.res_read);
		IoMem_bput(0xFF820A, 2);
		EXPECT_EQ(IoMem_bget(0xFF820A), c.sync_read);
	}
	// A RESET instruction with a monochrome monitor leaves high resolution.
	MonoMonitor = true;
	Video_ResetShifterRegs();
	EXPECT_EQ(AtariMemory[0xFF8260], 2);
	EXPECT_EQ(AtariMemory[0xFF820A], 0);
}

/*-----------------------------------------------------------------------*/
/* Screen address counter */

TEST_F(VideoTest, CounterReadsFollowTheBeam)
{
	Boot(MACHINE_ST, 1);
	auto read_at = [](int line, int cycle) {
		// The read reports the counter 8 cycles before its bus access.
		const int offset = Cycles_CounterOnRead(CYCLES_COUNTER_VIDEO) - Now() - 8;
		RunToBeam(line, cycle - offset);
		return (IoMem_bget(0xFF8205) << 16) | (IoMem_bget(0xFF8207) << 8) | IoMem_bget(0xFF8209);
	};
	RunToBeam(100, 0);
	const uint32_t start = Counter();
	EXPECT_EQ(start, SCREEN + 37 * 160u);
	struct {
		int cycle;
		uint32_t bytes;
	} cases[] = {{20, 0}, {56, 0}, {64, 4}, {200, 72}, {376, 160}, {500, 160}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.cycle);
		EXPECT_EQ(static_cast<uint32_t>(read_at(100, c.cycle)), start + c.bytes);
	}

	// High resolution: line 34 + 10, cycle 100 reads base + 800 + 50.
	Boot(MACHINE_ST, 1, 0, 2);
	MonoMonitor = true;
	Video_StartFrame();
	EXPECT_EQ(static_cast<uint32_t>(read_at(44, 100)), SCREEN + 800u + 50u);
}

TEST_F(VideoTest, SteCounterWritesWaitForTheLinesEnd)
{
	Boot(MACHINE_STE, 1);
	RunToBeam(100, 0);
	const uint32_t start = Counter();
	// The low byte set to 0 where a read shows the counter `old`: the line
	// goes on from the new value and the counter takes it at the line's end.
	RunToBeam(100, 200);
	const uint32_t old = (IoMem_bget(0xFF8205) << 16) | (IoMem_bget(0xFF8207) << 8) | IoMem_bget(0xFF8209);
	EXPECT_GT(old, start);
	IoMem_bput(0xFF8209, 0x00);
	EXPECT_EQ(Counter(), start) << "deferred to the end of the line";
	RunToBeam(101, 0);
	EXPECT_EQ(Counter(), start + 160u - (old & 0xFFu));
	// Outside the display the counter moves at once.
	WriteAt(300, 100, 0xFF8207, 0x80);
	EXPECT_EQ(Counter() & 0xFF00u, 0x8000u);

	// The line offset: 4 words after every line; written mid-line, it
	// applies after that line.
	Boot(MACHINE_STE, 1);
	RunToBeam(100, 0);
	const uint32_t at100 = Counter();
	WriteAt(100, 400, 0xFF820F, 4);
	RunToBeam(101, 0);
	EXPECT_EQ(Counter(), at100 + 160u);
	RunToBeam(102, 0);
	EXPECT_EQ(Counter(), at100 + 160u + 168u);
}

/*-----------------------------------------------------------------------*/
/* Palette */

TEST_F(VideoTest, PaletteWritesGoToTheLineOfTheBeam)
{
	struct {
		int machine;
		uint16_t stored;
	} machines[] = {{MACHINE_ST, 0x0707 & 0x777}, {MACHINE_STE, 0x0707}};
	for (const auto &m : machines) {
		SCOPED_TRACE(m.machine);
		Boot(m.machine, 1);
		WriteAt(100, 200, 0xFF8241, 0x07);
		EXPECT_EQ(IoMem_wget(0xFF8240) & 0x777, m.stored & 0x777);
		EXPECT_EQ(LinePaletteTable[100 - 34][0], m.stored);
		EXPECT_EQ(LineFlagWords[100 - 34] & 0xFFFF, 1u);
		// From cycle 460 of the line (the beam 8 cycles on) it is the next
		// line's colour.
		WriteAt(100, 456, 0xFF8242, 0x03);
		EXPECT_EQ(LineFlagWords[101 - 34] & 0xFFFF, 2u);
		EXPECT_EQ(LineFlagWords[100 - 34] & 0xFFFF, 1u);
	}
	// Reads from RAM see random bits 3, 7 and 11 on an ST, none on an STE.
	regs.instr_pc = 0x1000;
	uint16_t seen = 0;
	for (int i = 0; i < 32; i++)
		seen |= static_cast<uint16_t>(IoMem_wget(0xFF8240) & 0x888);
	EXPECT_EQ(seen, 0u) << "STE";
	Boot(MACHINE_ST, 1);
	IoMem_wput(0xFF8240, 0x777);
	regs.instr_pc = 0x1000;
	for (int i = 0; i < 32; i++)
		seen |= static_cast<uint16_t>(IoMem_wget(0xFF8240) & 0x888);
	EXPECT_EQ(seen, 0x888u);
}

// On a monochrome monitor colour 0 alone sets the two colours of the
// picture: bit 0 set is black on white, clear is white on black.
TEST_F(VideoTest, MonochromeColourZeroSetsBlackAndWhite)
{
	struct Case {
		uint32_t address;
		uint16_t value;
		int white; // host palette entry that becomes white
	};
	const Case cases[] = {
		{0xFF8240, 0x777, 0}, {0xFF8240, 0x000, 1}, {0xFF8240, 0x001, 0}, {0xFF8240, 0x776, 1},
		{0xFF8242, 0x777, 1}, // colour 1 is no colour of the monochrome picture
	};
	Boot(MACHINE_ST, 1, 2, 2);
	MonoMonitor = true;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << c.value);
		IoMem_wput(c.address, c.value);
		const uint8_t *white = HostPalette.colours[c.white], *black = HostPalette.colours[c.white ^ 1];
		EXPECT_EQ((std::vector<int>{white[0], white[1], white[2]}), (std::vector<int>{255, 255, 255}));
		EXPECT_EQ((std::vector<int>{black[0], black[1], black[2]}), (std::vector<int>{0, 0, 0}));
	}
}

TEST_F(VideoTest, ColourChangeLogKeepsEachWriteInItsSlot)
{
	Boot(MACHINE_STE, 1);
	WriteAt(100, 200, 0xFF8244, 0x11);
	IoMem_bput(0xFF8246, 0x22); // the same 4-cycle slot
	WriteAt(100, 508, 0xFF8248, 0x33);
	EXPECT_EQ(ColourChangeLog.Count[100], 3);
	EXPECT_EQ(ColourChangeLog.Entries[100][0].cycle, 200);
	EXPECT_EQ(ColourChangeLog.Entries[100][0].index, 2);
	EXPECT_EQ(ColourChangeLog.Entries[100][1].cycle, 204);
	EXPECT_EQ(ColourChangeLog.Entries[100][2].cycle, 508);

	// A line never holds more than its 128 slots: at 32 MHz a write every
	// 4 CPU cycles comes every cycle of the beam; the changes that spill
	// into a full next line are dropped, not stored over the line after.
	Boot(MACHINE_STE, 1);
	CpuClockShift = 2;
	Video_StartFrame();
	Video_StartInterrupts(0);
	RunToBeam(100, 0);
	for (int i = 0; i < 700; i++) {
		IoMem_wput(0xFF8240, static_cast<uint32_t>(i));
		Charge(4);
	}
	EXPECT_EQ(ColourChangeLog.Count[100], 128);
	EXPECT_EQ(ColourChangeLog.Count[101], 128);
	for (int l = 100; l <= 102; l++)
		for (int i = 1; i < ColourChangeLog.Count[l]; i++)
			ASSERT_LT(ColourChangeLog.Entries[l][i - 1].cycle, ColourChangeLog.Entries[l][i].cycle);
	CpuClockShift = 0;

	// Threshold 0: nothing is logged.
	Config.Screen.nSpec512Threshold = 0;
	Boot(MACHINE_STE, 1);
	WriteAt(100, 200, 0xFF8244, 0x11);
	EXPECT_EQ(ColourChangeLog.Count[100], 0);
	EXPECT_FALSE(Spec512_IsActive());
}

// The replay of a line applies each change at its cycle: the picture's
// first pixel is shown 28 cycles after the 50 Hz display start (84).
TEST_F(VideoTest, Spec512ReplayAppliesChangesAtTheirCycles)
{
	Boot(MACHINE_STE, 1);
	Config.Screen.nSpec512Threshold = 2;
	WriteAt(63, 40, 0xFF8240, 0x01);  // before the first pixel
	WriteAt(63, 100, 0xFF8240, 0x02); // pixel 16
	EXPECT_TRUE(Spec512_IsActive());
	uint32_t to_host[4096];
	for (uint32_t i = 0; i < 4096; i++)
		to_host[i] = 0xFF000000u | i;
	uint32_t colours[16] = {};
	LinePaletteCursor = LinePaletteTable[0];
	LinePaletteTable[0][0] = 0x777;
	Spec512_StartReplay(colours, to_host, 29);
	EXPECT_EQ(colours[0], 0xFF000777u) << "the palette of the first line";
	EXPECT_TRUE(FrameCopy.FullUpdate);
	Spec512_StartLineReplay(0);
	EXPECT_EQ(colours[0], 0xFF000101u);
	int steps = 0;
	while (colours[0] != 0xFF000202u && steps < 80) {
		Spec512_ReplayStep();
		steps++;
	}
	EXPECT_EQ(steps, (100 - 84) / 4 + 1);
	Spec512_EndLineReplay();
}

/*-----------------------------------------------------------------------*/
/* Line copy */

struct CopyCase {
	const char *name;
	int machine;
	uint32_t flags;
	int pixel_shift;
	uint32_t bytes_read;
};

TEST_F(VideoTest, LineCopyReadsTheBytesOfTheLinesTricks)
{
	const CopyCase cases[] = {
		{"plain 50 Hz line", MACHINE_ST, 0, 0, 160},
		{"left and right border removed", MACHINE_ST, BORDER_LEFT_OFF | BORDER_RIGHT_OFF, -4, 230},
		{"right border removed", MACHINE_ST, BORDER_RIGHT_OFF, 0, 204},
		{"left+2, right-2", MACHINE_ST, BORDER_LEFT_PLUS_2 | BORDER_RIGHT_MINUS_2, 0, 160},
		{"right border removed to the line end", MACHINE_ST, BORDER_RIGHT_OFF | BORDER_RIGHT_OFF_FULL, 0, 226},
		{"stop in the middle", MACHINE_ST, BORDER_STOP_MIDDLE, 0, 54},
		{"no display", MACHINE_ST, BORDER_NO_DE, 0, 0},
		{"STE left border removed", MACHINE_STE, BORDER_LEFT_OFF_STE, -8, 180},
	};
	for (const CopyCase &c : cases) {
		SCOPED_TRACE(c.name);
		Boot(c.machine, 1);
		LeftBorderPixels = RightBorderPixels = 48;
		RunToBeam(100, 0);
		GlueFrame.Lines[100].BorderFlags = c.flags;
		GlueFrame.Lines[100].PixelShift = c.pixel_shift;
		const uint32_t before = Counter();
		RunToBeam(101, 0);
		EXPECT_EQ(Counter() - before, c.bytes_read);
	}
}

// What the copy holds: borders from the bytes around the line, shifts of
// the picture, the medium overscan's earlier fetch and the STE fine scroll.
TEST_F(VideoTest, LineCopyPlacesTheFetchedBytes)
{
	auto fill = [](uint32_t from) {
		for (uint32_t i = 0; i < 0x20000; i++)
			AtariMemory[from + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
	};
	const int line_bytes = 24 + 160 + 24;
	auto copied_line = [&](int line) { return copy.data() + static_cast<size_t>(line - 34) * line_bytes; };

	// Both borders open: 26 bytes of left border before the display, of
	// which the copy keeps its 24, and 24 of the 44 after it.
	Boot(MACHINE_ST, 1);
	fill(SCREEN);
	LeftBorderPixels = RightBorderPixels = 48;
	RunToBeam(100, 0);
	const uint32_t src = Counter();
	GlueFrame.Lines[100].BorderFlags = BORDER_LEFT_OFF | BORDER_RIGHT_OFF;
	GlueFrame.Lines[100].PixelShift = -4;
	RunToBeam(101, 0);
	// u = -2 and a 4-pixel left shift: each word takes the top 4 bits of the
	// same plane's word in the next block.
	const uint8_t *m = AtariMemory + src - 2 + 26 - 24;
	const uint8_t *out = copied_line(100);
	for (int w = 0; w < (line_bytes - 8) / 2; w++) {
		const uint16_t a = static_cast<uint16_t>((m[2 * w] << 8) | m[2 * w + 1]);
		const uint16_t b = static_cast<uint16_t>((m[2 * w + 8] << 8) | m[2 * w + 9]);
		const uint16_t want = static_cast<uint16_t>((a << 4) | (b >> 12));
		ASSERT_EQ((out[2 * w] << 8) | out[2 * w + 1], want) << w;
	}

	// Medium overscan with a 2-byte offset: fetched 2 bytes earlier.
	Boot(MACHINE_ST, 1);
	fill(SCREEN);
	LeftBorderPixels = RightBorderPixels = 0;
	RunToBeam(100, 0);
	const uint32_t med = Counter();
	GlueFrame.Lines[100].BorderFlags = BORDER_LEFT_OFF_MED | BORDER_MED_OVERSCAN | (2u << BORDER_MED_OFFSET_SHIFT);
	GlueFrame.Lines[100].PixelShift = 0;
	RunToBeam(101, 0);
	EXPECT_EQ(memcmp(copy.data() + (100 - 34) * 160, AtariMemory + med - 2 + 26, 160), 0);
	EXPECT_EQ((LineFlagWords[100 - 34] >> 16) & 7, 5u) << "a medium-resolution line";

	// A fine scroll of 8 without prefetch: the line moves 16 pixels right,
	// its first block blank; with prefetch the line reads 8 more bytes.
	Boot(MACHINE_STE, 1);
	fill(SCREEN);
	RunToBeam(100, 0);
	IoMem_bput(0xFF8264, 8);
	const uint32_t scrolled = Counter();
	RunToBeam(101, 0);
	const uint8_t *line = copy.data() + (100 - 34) * 160;
	EXPECT_EQ(Counter() - scrolled, 160u);
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(line[i], 0) << i;
	const uint8_t *mem = AtariMemory + scrolled;
	const uint16_t w0 = static_cast<uint16_t>((mem[0] << 8) | mem[1]);
	const uint16_t w4 = static_cast<uint16_t>((mem[8] << 8) | mem[9]);
	EXPECT_EQ((line[8] << 8) | line[9], static_cast<uint16_t>((w0 << 8) | (w4 >> 8)));
	WriteAt(101, 20, 0xFF8265, 8);
	const uint32_t prefetched = Counter();
	RunToBeam(102, 0);
	EXPECT_EQ(Counter() - prefetched, 168u);
}

// A 60 Hz frame ends 18 lines before the 276 lines of the frame copy: the
// frame event clears them before the frame is converted.
TEST_F(VideoTest, ShortFrameClearsTheRestOfTheFrameCopy)
{
	Boot(MACHINE_ST, 1, 0);
	for (uint32_t i = 0; i < 0x10000; i++)
		AtariMemory[SCREEN + i] = 0x5A;
	RunFrame();
	EXPECT_EQ(copy[static_cast<size_t>(100 - 5) * 160], 0x5A) << "a displayed line";
	for (size_t i = static_cast<size_t>(263 - 5) * 160; i < 276u * 160; i++)
		ASSERT_EQ(copy[i], 0) << i;
	EXPECT_EQ(copy[276u * 160], 0xEE) << "past the frame copy's lines";
}

// A monochrome line is 80 bytes of memory, fine-scrolled on an STE.
TEST_F(VideoTest, MonochromeLineCopy)
{
	Boot(MACHINE_STE, 1, 2, 2);
	MonoMonitor = true;
	Video_StartFrame();
	for (uint32_t i = 0; i < 0x10000; i++)
		AtariMemory[SCREEN + i] = static_cast<uint8_t>(i * 13 + (i >> 7));
	RunToBeam(40, 0);
	const uint32_t at40 = Counter();
	const uint8_t *line40 = copy.data() + (40 - 34) * 80;
	RunToBeam(41, 0);
	EXPECT_EQ(Counter() - at40, 80u);
	EXPECT_EQ(memcmp(line40, AtariMemory + at40, 80), 0);
	IoMem_bput(0xFF8265, 4);
	RunToBeam(42, 0);
	const uint8_t *m = AtariMemory + at40 + 80;
	const uint8_t *out = copy.data() + (41 - 34) * 80;
	EXPECT_EQ(Counter() - at40, 80u + 82u) << "a scrolled line reads one word more";
	for (int w = 0; w < 40; w++) {
		const uint16_t a = static_cast<uint16_t>((m[2 * w] << 8) | m[2 * w + 1]);
		const uint16_t b = static_cast<uint16_t>((m[2 * w + 2] << 8) | m[2 * w + 3]);
		ASSERT_EQ((out[2 * w] << 8) | out[2 * w + 1], static_cast<uint16_t>((a << 4) | (b >> 12))) << w;
	}
}

int ProbeBusErrors = 0;
void CountProbeBusError(uint32_t, bool, int) { ProbeBusErrors++; }

// The probes that recognise programs by their code read the memory image:
// no bus error, no register handler, nothing from the I/O area.
TEST_F(VideoTest, ProgramProbesHaveNoSideEffects)
{
	Boot(MACHINE_ST, 1);
	M68000_BusErrorHook = CountProbeBusError;
	ProbeBusErrors = 0;
	AtariMemory[0x2000] = 0x12;
	AtariMemory[0x2001] = 0x34;
	AtariMemory[0x2002] = 0x56;
	AtariMemory[0x2003] = 0x78;
	EXPECT_EQ(Video_ProbeLong(0x2000), 0x12345678u);
	RunToBeam(100, 200);
	AtariMemory[0xFF8209] = 0x5A;
	for (uint32_t a : {0xFF8206u, 0xFF8208u, 0xFFFFFFFEu, 0xFF7FFDu, 0x00FFFFFFu})
		EXPECT_EQ(Video_ProbeLong(a), 0u) << std::hex << a;
	Video_ProbeLong(0x7FFFF0u); // past the 1 MB of ST RAM: no bus error
	EXPECT_EQ(AtariMemory[0xFF8209], 0x5A) << "the counter read handler ran";
	EXPECT_EQ(ProbeBusErrors, 0);
}

/*-----------------------------------------------------------------------*/
/* Snapshot */

// A snapshot taken mid-frame and restored continues with the same lines.
TEST_F(VideoTest, SnapshotMidFrameContinuesTheFrame)
{
	Boot(MACHINE_ST, 1);
	WriteAt(100, 376, 0xFF820A, 0);
	WriteAt(100, 384, 0xFF820A, 2);
	RunToBeam(150, 200);
	const std::string path = TestData_ScratchDir("video") + "/mid.sav";
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Cycles_MemorySnapShot_Capture(true);
	CycInt_MemorySnapShot_Capture(true);
	Video_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	const int line = nHBL;
	const uint32_t counter = Counter();
	const int frame_cycle = Now();
	RunToBeam(200, 0);
	const uint32_t later = Counter();

	Boot(MACHINE_ST, 2, 0, 0);
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Cycles_MemorySnapShot_Capture(false);
	CycInt_MemorySnapShot_Capture(false);
	Video_Snapshot(false);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(nHBL, line);
	EXPECT_EQ(Counter(), counter);
	EXPECT_EQ(Now(), frame_cycle);
	EXPECT_EQ(GlueFrame.Lines[100].BorderFlags, BORDER_RIGHT_OFF);
	RunToBeam(200, 0);
	EXPECT_EQ(Counter(), later);

	// Taken on the reload line before its reload: the restored frame still
	// reloads at cycle 48 and keeps the line's length.
	Boot(MACHINE_ST, 1);
	RunToBeam(310, 20);
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Cycles_MemorySnapShot_Capture(true);
	CycInt_MemorySnapShot_Capture(true);
	Video_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	Boot(MACHINE_ST, 1);
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Cycles_MemorySnapShot_Capture(false);
	CycInt_MemorySnapShot_Capture(false);
	Video_Snapshot(false);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	AtariMemory[0xFF8203] = 0x80;
	RunToBeam(310, 52);
	EXPECT_EQ(nHBL, 310);
	EXPECT_EQ(Counter(), 0x18000u);
	RunToBeam(311, 0);
	EXPECT_EQ(GlueFrame.Lines[311].StartCycle, GlueFrame.Lines[310].StartCycle + 512);
}

// A line shift no border trick makes would shift the copied line by more
// than a word holds: such a block is refused.
TEST_F(VideoTest, SnapshotWithAnImpossibleLineShiftIsRefused)
{
	Boot(MACHINE_ST, 1);
	RunToBeam(150, 200);
	GlueFrame.Lines[100].PixelShift = 40;
	const std::string path = TestData_ScratchDir("video_shift") + "/shift.sav";
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Cycles_MemorySnapShot_Capture(true);
	CycInt_MemorySnapShot_Capture(true);
	Video_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	Boot(MACHINE_ST, 2, 0, 0);
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Cycles_MemorySnapShot_Capture(false);
	CycInt_MemorySnapShot_Capture(false);
	Video_Snapshot(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_NE(GlueFrame.Lines[100].PixelShift, 40);
}

// The TT's special bits are only grey and sample-and-hold: a block with
// any other bit was never saved and is refused.
TEST_F(VideoTest, SnapshotWithUnknownTTSpecialBitsIsRefused)
{
	Boot(MACHINE_TT, 1);
	TTSpecialBits = 0x91;
	const std::string path = TestData_ScratchDir("video_tt_bits") + "/bits.sav";
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Video_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	TTSpecialBits = 0;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Video_Snapshot(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_EQ(TTSpecialBits, 0);
}

} // namespace
