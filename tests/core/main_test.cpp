#include "main.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cpu/m68k.h"
#include "gui/control.h"
#include "gui/sdlgui.h"
#include "gui/shortcut.h"
#include "host/hostclock.h"
#include "host/hostevents.h"
#include "io/ikbd.h"
#include "log.h"
#include "paths.h"
#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/gzfile.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "video/screen.h"
#include "video/video.h"

namespace {

// A host clock that moves on a little at every reading, as real time does
// while the pacing busy-waits, and records every sleep instead of sleeping.
struct TestClock {
	int64_t now = 0;
	int64_t read_step = 0;
	std::vector<int64_t> sleeps;
};
TestClock test_clock;

uint32_t TestTicks() { return static_cast<uint32_t>(test_clock.now / 1000); }
int64_t TestMicros()
{
	const int64_t t = test_clock.now;
	test_clock.now += test_clock.read_step;
	return t;
}
void TestSleep(int64_t us)
{
	test_clock.sleeps.push_back(us);
	test_clock.now += us;
}
void TestDelay(uint32_t ms) { test_clock.now += static_cast<int64_t>(ms) * 1000; }
constexpr HostClockOps TestClockOps = { TestTicks, TestMicros, TestSleep, TestDelay };

constexpr int64_t StartMicros = 1'000'000'000;
constexpr int64_t D = 19979; // one ST frame at 50 Hz, in microseconds

class MainTest : public testing::Test {
protected:
	void SetUp() override
	{
		saved = {Config, EmulationActive, QuitRequested, QuitExitValue, HostHasAccurateDelays, VblSlowdown,
		         ExitAfterVbls, RunVblCount, PacedVblCount, SpeedStartTicks, LastMeasuredSpeed, NextVblDueMicros,
		         Main_GetVideoVblRate(), Main_GetVideoFrameSkips()};
		test_clock = {};
		test_clock.now = StartMicros;
		test_clock.read_step = 10;
		HostClock_Install(&TestClockOps);
		HostEvents_UseScript(true);

		EmulationActive = true;
		QuitRequested = false;
		QuitExitValue = 0;
		HostHasAccurateDelays = true;
		VblSlowdown = 1;
		ExitAfterVbls = 0;
		RunVblCount = 0;
		PacedVblCount = 0;
		SpeedStartTicks = 0;
		LastMeasuredSpeed = 0;
		NextVblDueMicros = 0;
		IgnoreNextMouseMotion = false;
		Config = {};
		Config.System.nModelType = MACHINE_ST;
		ClocksTimings_SetMachine(MACHINE_ST);
		Main_SetVideoVblRate(50);
		Main_SetVideoFrameSkips(0);
	}
	void TearDown() override
	{
		HostEvents_UseScript(false);
		HostClock_Install(nullptr);
		IgnoreNextMouseMotion = false;
		// The program's own state as it was before: a later test finds its
		// configuration, a running emulation and no quit pending.
		Config = saved.config;
		ClocksTimings_SetMachine(Config.System.nModelType);
		EmulationActive = saved.active;
		QuitRequested = saved.quit;
		QuitExitValue = saved.exit_value;
		HostHasAccurateDelays = saved.accurate_delays;
		VblSlowdown = saved.slowdown;
		ExitAfterVbls = saved.exit_after;
		RunVblCount = saved.run_count;
		PacedVblCount = saved.paced;
		SpeedStartTicks = saved.speed_start;
		LastMeasuredSpeed = saved.speed;
		NextVblDueMicros = saved.next_due;
		Main_SetVideoVblRate(saved.vbl_rate);
		Main_SetVideoFrameSkips(saved.frame_skips);
	}

	struct Saved {
		ConfigParams config;
		bool active, quit;
		int exit_value;
		bool accurate_delays;
		int slowdown;
		uint32_t exit_after, run_count, paced, speed_start;
		float speed;
		int64_t next_due;
		int vbl_rate, frame_skips;
	} saved{};

	// Paces one frame whose due time lies `wait` microseconds ahead of now.
	void PaceFrameDueIn(int64_t wait)
	{
		NextVblDueMicros = test_clock.now + wait;
		Main_PaceVbl();
	}
};

// ---- Run-state changes

struct SlowdownCase {
	int factor;
	bool ok;
	const char *message;
	int slowdown_after;
};

TEST_F(MainTest, SetSlowdownAcceptsOneToEight)
{
	const SlowdownCase cases[] = {
		{ 0, false, "ERROR: invalid VBL slowdown factor 0, should be 1-8!\n", 3 },
		{ 9, false, "ERROR: invalid VBL slowdown factor 9, should be 1-8!\n", 3 },
		{ 8, true, "Slow down host VBL wait by factor of 8.\n", 8 },
		{ 1, true, "Slow down host VBL wait by factor of 1.\n", 1 },
	};
	for (const SlowdownCase &c : cases) {
		SCOPED_TRACE(c.factor);
		VblSlowdown = 3;
		testing::internal::CaptureStderr();
		EXPECT_EQ(Main_SetSlowdown(c.factor), c.ok);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
		EXPECT_EQ(VblSlowdown, c.slowdown_after);
	}
}

TEST_F(MainTest, SetExitAfterVblsRestartsTheCount)
{
	RunVblCount = 17;
	PacedVblCount = 42;
	testing::internal::CaptureStderr();
	Main_SetExitAfterVbls(100);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exit after 100 VBLs.\n");
	EXPECT_EQ(ExitAfterVbls, 100u);
	EXPECT_EQ(RunVblCount, 0u);
	EXPECT_EQ(PacedVblCount, 0u);
}

TEST_F(MainTest, PauseTwiceReportsTheSpeedOnce)
{
	SpeedStartTicks = TestTicks() - 2000;
	PacedVblCount = 100;
	testing::internal::CaptureStdout();
	EXPECT_TRUE(Main_Pause(true));
	EXPECT_FALSE(Main_Pause(true));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "SPEED: 50.0 VBL/s (100/2.0s), diff=0.0%\n");
	EXPECT_FALSE(EmulationActive);
	EXPECT_EQ(SpeedStartTicks, 0u);
	EXPECT_EQ(PacedVblCount, 0u);
	EXPECT_FLOAT_EQ(LastMeasuredSpeed, 50.0f);

	EXPECT_TRUE(Main_Resume());
	EXPECT_TRUE(EmulationActive);
	EXPECT_FALSE(Main_Resume());
}

TEST_F(MainTest, PauseWithoutVisualizingKeepsTheMeasurement)
{
	SpeedStartTicks = TestTicks() - 2000;
	PacedVblCount = 100;
	testing::internal::CaptureStdout();
	EXPECT_TRUE(Main_Pause(false));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_FALSE(EmulationActive);
	EXPECT_NE(SpeedStartTicks, 0u);
	EXPECT_EQ(PacedVblCount, 100u);
}

struct SpeedCase {
	uint32_t frames;
	uint32_t elapsed_ms;
	float last_speed;
	const char *report;
};

TEST_F(MainTest, SpeedReportComparesWithThePreviousOne)
{
	const SpeedCase cases[] = {
		{ 100, 2000, 0, "SPEED: 50.0 VBL/s (100/2.0s), diff=0.0%\n" },
		{ 100, 2000, 40, "SPEED: 50.0 VBL/s (100/2.0s), diff=25.0%\n" },
		{ 300, 1500, 250, "SPEED: 200.0 VBL/s (300/1.5s), diff=-20.0%\n" },
		// a pause in the measurement's first millisecond counts one millisecond
		{ 1, 0, 0, "SPEED: 1000.0 VBL/s (1/0.0s), diff=0.0%\n" },
	};
	for (const SpeedCase &c : cases) {
		SCOPED_TRACE(c.report);
		EmulationActive = true;
		SpeedStartTicks = TestTicks() - c.elapsed_ms;
		PacedVblCount = c.frames;
		LastMeasuredSpeed = c.last_speed;
		testing::internal::CaptureStdout();
		Main_Pause(true);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report);
	}
}

struct AskQuitCase {
	const char *name;
	bool auto_save;
	bool confirm;
};

TEST_F(MainTest, AskQuitRequestsTheQuitAndKeepsTheExitValue)
{
	const AskQuitCase cases[] = {
		{ "at once", false, false },
		{ "after the auto-save", true, false },
		{ "auto-save wins over the question", true, true },
		// Without a window nobody can answer: a headless run takes the
		// question's defined answer, yes.
		{ "confirmed headless", false, true },
	};
	const std::string snapshot = TestData_ScratchDir("autosave") + "/auto.sav";
	for (const AskQuitCase &c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(snapshot);
		snprintf(Config.Memory.szAutoSaveFileName, sizeof(Config.Memory.szAutoSaveFileName), "%s", snapshot.c_str());
		QuitRequested = false;
		regs.SpecialFlags = 0;
		Config.Memory.bAutoSave = c.auto_save;
		Config.Log.bConfirmQuit = c.confirm;
		Main_AskQuit(3);
		EXPECT_TRUE(QuitRequested);
		EXPECT_EQ(QuitExitValue, 3);
		// The run loop leaves at the next instruction; the auto-save comes first.
		EXPECT_TRUE(regs.SpecialFlags & SPCFLAG_BRK);
		EXPECT_EQ(std::filesystem::exists(snapshot), c.auto_save);
		// The next request overwrites the value.
		Main_AskQuit(0);
		EXPECT_EQ(QuitExitValue, 0);
	}
}

// ---- Frame pacing

struct SleepCase {
	bool accurate;
	int64_t wait;
	std::vector<int64_t> sleeps;
};

TEST_F(MainTest, PacingSleepsTheSpareTimeAndWaitsForTheDueTime)
{
	const SleepCase cases[] = {
		{ true, 0, {} },
		{ true, 1000, {} },
		{ true, 1001, { 1 } },
		{ true, 15000, { 14000 } },
		// coarse host delays: sleep only when more than 5 ms remain, 9 ms at most
		{ false, 5000, {} },
		{ false, 5001, { 4001 } },
		{ false, 9999, { 8999 } },
		{ false, 10000, { 9000 } },
		{ false, 19000, { 9000 } },
		{ false, -100, {} },
	};
	for (const SleepCase &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.accurate ? "accurate" : "coarse") << " wait " << c.wait);
		HostHasAccurateDelays = c.accurate;
		test_clock.sleeps.clear();
		const int64_t before = test_clock.now;
		const int64_t due = before + c.wait;
		PaceFrameDueIn(c.wait);
		EXPECT_EQ(test_clock.sleeps, c.sleeps);
		// Busy-waits up to the due time, and no longer.
		EXPECT_GE(test_clock.now, due);
		EXPECT_LE(test_clock.now, std::max(due, before) + 2 * test_clock.read_step);
		EXPECT_EQ(NextVblDueMicros, due + D);
	}
}

TEST_F(MainTest, FirstFrameLastsOneFrameDuration)
{
	for (int slowdown : { 1, 2 }) {
		SCOPED_TRACE(slowdown);
		VblSlowdown = slowdown;
		NextVblDueMicros = 0;
		test_clock.sleeps.clear();
		const int64_t before = test_clock.now;
		Main_PaceVbl();
		EXPECT_EQ(test_clock.sleeps, std::vector<int64_t>{ slowdown * D - 1000 });
		EXPECT_EQ(NextVblDueMicros, before + 2 * slowdown * D);
	}
}

struct ResyncCase {
	const char *name;
	int64_t wait;
	bool resync;
};

TEST_F(MainTest, PacingResynchronisesOnlyFarOffTheSchedule)
{
	const ResyncCase cases[] = {
		{ "more than four frames late", -4 * D - 1, true },
		{ "four frames late", -4 * D, false },
		{ "three frames late", -3 * D, false },
		{ "more than fifty frames ahead", 50 * D + 1, true },
		{ "fifty frames ahead", 50 * D, false },
	};
	Config.Screen.nFrameSkips = 2;
	for (const ResyncCase &c : cases) {
		SCOPED_TRACE(c.name);
		Main_SetVideoFrameSkips(0);
		test_clock.sleeps.clear();
		const int64_t now = test_clock.now;
		PaceFrameDueIn(c.wait);
		if (c.resync) {
			EXPECT_EQ(NextVblDueMicros, now + D);
			EXPECT_TRUE(test_clock.sleeps.empty());
			EXPECT_EQ(Main_GetVideoFrameSkips(), 1); // one more frame skipped after a resynchronisation
		} else {
			EXPECT_EQ(NextVblDueMicros, now + c.wait + D);
			EXPECT_EQ(Main_GetVideoFrameSkips(), 0);
		}
	}
}

TEST_F(MainTest, LateFramesCatchUpWithoutSleeping)
{
	const int64_t start = test_clock.now;
	PaceFrameDueIn(-3 * D);
	for (int frame = 2; frame <= 4; frame++)
		Main_PaceVbl();
	EXPECT_TRUE(test_clock.sleeps.empty());
	EXPECT_EQ(NextVblDueMicros, start - 3 * D + 4 * D); // the schedule was kept
	Main_PaceVbl(); // back on time: sleeps again
	EXPECT_EQ(test_clock.sleeps.size(), 1u);
}

TEST_F(MainTest, FastForwardStartsTheMeasurementAndNeverSleeps)
{
	Config.System.bFastForward = true;
	const int64_t start = test_clock.now;
	PaceFrameDueIn(D);
	const uint32_t start_ticks = SpeedStartTicks;
	EXPECT_EQ(start_ticks, static_cast<uint32_t>(start / 1000));
	EXPECT_EQ(NextVblDueMicros, start + D);
	for (int frame = 2; frame <= 100; frame++)
		Main_PaceVbl();
	EXPECT_TRUE(test_clock.sleeps.empty());
	EXPECT_EQ(SpeedStartTicks, start_ticks);

	test_clock.now = start + 2'000'000;
	testing::internal::CaptureStdout();
	Main_Pause(true);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "SPEED: 50.0 VBL/s (100/2.0s), diff=0.0%\n");
}

struct FrameSkipCase {
	const char *name;
	int max_skips;   // nFrameSkips
	int count;       // the video's frame-skip count before the frame
	int64_t wait;
	int count_after;
};

TEST_F(MainTest, FrameSkipsGrowOnResyncAndFallOnlyWhenAutomatic)
{
	const FrameSkipCase cases[] = {
		{ "resync raises the count", 3, 2, -5 * D, 3 },
		{ "up to the maximum", 3, 3, -5 * D, 3 },
		{ "without skipping", 0, 0, -5 * D, 0 },
		{ "automatic maximum", 8, 7, -5 * D, 8 },
		{ "fixed skips never fall", 3, 3, D, 3 },
		{ "four is still fixed", 4, 2, D, 2 },
		{ "automatic: falls with spare time", 8, 2, 4995, 1 },
		{ "automatic: keeps with too little", 8, 2, 4994, 2 },
		{ "automatic: falls to none", 5, 1, D / 2 + 1, 0 },
		{ "automatic: nothing skipped", 8, 0, D, 0 },
	};
	for (const FrameSkipCase &c : cases) {
		SCOPED_TRACE(c.name);
		Config.Screen.nFrameSkips = c.max_skips;
		Main_SetVideoFrameSkips(c.count);
		PaceFrameDueIn(c.wait);
		EXPECT_EQ(Main_GetVideoFrameSkips(), c.count_after);
	}
}

TEST_F(MainTest, RepeatedResyncsNeverPassFixedSkips)
{
	Config.Screen.nFrameSkips = 3;
	for (int frame = 0; frame < 5; frame++)
		PaceFrameDueIn(-5 * D);
	EXPECT_EQ(Main_GetVideoFrameSkips(), 3);
	for (int frame = 0; frame < 5; frame++)
		PaceFrameDueIn(D);
	EXPECT_EQ(Main_GetVideoFrameSkips(), 3);
}

// The count runs from --run-vbls on: a pause halfway, whose speed report
// restarts the measurement, does not restart it.
TEST_F(MainTest, RunVblsRequestsAnOrderlyQuitAtTheLastFrame)
{
	testing::internal::CaptureStderr();
	Main_SetExitAfterVbls(100);
	testing::internal::GetCapturedStderr();
	QuitExitValue = 5;
	Config.System.bFastForward = true;
	for (int frame = 1; frame < 100; frame++) {
		Main_PaceVbl();
		ASSERT_FALSE(QuitRequested) << frame;
		if (frame == 50) {
			testing::internal::CaptureStdout();
			ASSERT_TRUE(Main_Pause(true));
			testing::internal::GetCapturedStdout();
			Main_Resume();
		}
	}
	Main_PaceVbl();
	EXPECT_TRUE(QuitRequested);
	EXPECT_EQ(QuitExitValue, 0);
	EXPECT_FALSE(EmulationActive);
}

// ---- Host event pump

HostEvent Key(HostEventType type, int key, int modifiers = 0)
{
	return { .type = type, .key = key, .modifiers = modifiers };
}
HostEvent Motion() { return { .type = HostEventType::MouseMotion, .dx = 4, .dy = -2 }; }
HostEvent Button(HostEventType type, int button) { return { .type = type, .button = button }; }
HostEvent Of(HostEventType type) { return { .type = type }; }

constexpr int KEY_A = 97;
constexpr int KEY_B = 98;
constexpr int HOSTMOD_NUM = 0x1000;
constexpr auto KeyDown = HostEventType::KeyDown;
constexpr auto KeyUp = HostEventType::KeyUp;
constexpr auto ButtonDown = HostEventType::MouseButtonDown;
constexpr auto ButtonUp = HostEventType::MouseButtonUp;

constexpr int KEY_L = 108;

// A guest's calls to the emulator take host time and none of the
// machine's, paced or in fast-forward, however long they take: no frame
// is counted or paced for them (the pacing neither sleeps nor moves its
// schedule). Inside them the host's events are taken once a frame's worth
// of host time has passed since they were last taken; a quit is taken
// there, any other shortcut waits for the call's instruction to end (the
// CPU's service flag). Remote lines that put the machine's frame back
// again count one frame of the run each, so that a loop of restores ends.
TEST_F(MainTest, AGuestsCallsCountNoFrameAndAnswerTheHostOncePerFrameOfHostTime)
{
	Config.Shortcut.withModifier[SHORTCUT_QUIT] = HOSTKEY_Q;
	Config.Shortcut.withModifier[SHORTCUT_LOADMEM] = KEY_L;
	struct CallCase {
		const char *name;
		int64_t each;   // the host time each call takes
		size_t polls;   // the host's events taken in 12 calls
	};
	const CallCase cases[] = {
		{"calls of a third of a frame", D / 3 + 1, 4},
		{"calls of half a frame", D / 2 + 1, 6},
		{"calls of three frames", 3 * D, 12},
	};
	for (const bool fast : {false, true})
		for (const CallCase &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (fast ? ", fast-forward" : ", paced"));
			Config.System.bFastForward = fast;
			Main_SetExitAfterVbls(1000);
			Main_PaceVbl(); // the events were taken at this frame's end
			Main_PollHostEvents();
			test_clock.sleeps.clear();
			const int64_t due = NextVblDueMicros;
			for (int i = 0; i < 20; i++)
				HostEvents_Push(Key(KeyDown, KEY_A));
			for (int call = 0; call < 12; call++) {
				const Main_GuestCall guest;
				test_clock.now += c.each;
			}
			size_t left = 0;
			for (HostEvent event; HostEvents_Poll(&event);)
				left++;
			EXPECT_EQ(20 - left, c.polls) << "host events taken";
			EXPECT_EQ(RunVblCount, 1u);
			EXPECT_TRUE(test_clock.sleeps.empty());
			EXPECT_EQ(NextVblDueMicros, due);
			EXPECT_FALSE(QuitRequested);
		}

	// The shortcuts taken inside a call
	// (the auto-save of a quit there waits for the instruction's end too;
	// a quit given while a shortcut held so waits ends the guest's text at
	// once, but is taken behind the shortcut, between two instructions)
	const struct {
		const char *name;
		std::vector<HostEvent> events;
		bool auto_save;
		bool quit;   // taken in the calls
		bool ending; // the guest's text ends after its line
		int pending;
		bool served; // the CPU's service asked for
	} shortcuts[] = {
		{"Alt+L waits for the instruction's end", {Key(KeyDown, KEY_L, HOSTMOD_LALT)}, false, false, false,
		 SHORTCUT_LOADMEM, true},
		{"Alt+Q is taken", {Key(KeyDown, HOSTKEY_Q, HOSTMOD_LALT)}, false, true, true, SHORTCUT_NONE, false},
		{"the window's close is taken", {Of(HostEventType::Quit)}, false, true, true, SHORTCUT_NONE, false},
		{"the close's auto-save waits", {Of(HostEventType::Quit)}, true, true, true, SHORTCUT_NONE, true},
		{"Alt+Q waits behind Alt+L", {Key(KeyDown, KEY_L, HOSTMOD_LALT), Key(KeyDown, HOSTKEY_Q, HOSTMOD_LALT)},
		 false, false, true, SHORTCUT_LOADMEM, true},
		{"the window's close waits behind Alt+L", {Key(KeyDown, KEY_L, HOSTMOD_LALT), Of(HostEventType::Quit)},
		 false, false, true, SHORTCUT_LOADMEM, true},
		{"a signal waits behind Alt+L, its auto-save after it", {Key(KeyDown, KEY_L, HOSTMOD_LALT), Of(HostEventType::Terminate)},
		 true, false, true, SHORTCUT_LOADMEM, true},
	};
	Config.Log.bConfirmQuit = false;
	const std::string snapshot = TestData_ScratchDir("guest_call_autosave") + "/auto.sav";
	snprintf(Config.Memory.szAutoSaveFileName, sizeof(Config.Memory.szAutoSaveFileName), "%s", snapshot.c_str());
	for (const auto &c : shortcuts) {
		SCOPED_TRACE(c.name);
		QuitRequested = false;
		regs.SpecialFlags = 0;
		Shortcut_PendingAction = SHORTCUT_NONE;
		Config.Memory.bAutoSave = c.auto_save;
		std::filesystem::remove(snapshot);
		for (const HostEvent &event : c.events) {
			const Main_GuestCall guest;
			HostEvents_Push(event);
			test_clock.now += D;
		}
		EXPECT_EQ(QuitRequested, c.quit);
		EXPECT_EQ(Main_QuitIfEnding(), c.ending);
		EXPECT_EQ(Shortcut_PendingAction, c.pending);
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_HOST) != 0, c.served);
		EXPECT_FALSE(std::filesystem::exists(snapshot));
		// Served between two instructions (the shortcut aside)
		Shortcut_PendingAction = SHORTCUT_NONE;
		Main_TakeUserRequests();
		EXPECT_EQ(QuitRequested, c.ending);
		EXPECT_EQ(std::filesystem::exists(snapshot), c.auto_save);
	}
	for (HostEvent event; HostEvents_Poll(&event);) {
	}
	Config.Memory.bAutoSave = false;
	Shortcut_PendingAction = SHORTCUT_NONE;
	regs.SpecialFlags = 0;

	// Remote lines that put the frame back: the first after a frame of the
	// machine is left to its frames, each one after it counts a frame
	QuitRequested = false;
	Main_SetExitAfterVbls(4);
	Main_EndFrame();
	for (uint32_t line = 0; line <= 3; line++) {
		{
			const Control_RemoteText remote;
			Main_FramePositionLost();
		}
		Main_EndRemoteLine();
		Main_EndRemoteLine(); // a line that did not
		EXPECT_EQ(RunVblCount, 1 + line);
	}
	EXPECT_TRUE(QuitRequested) << "the count ended the run";
}

struct PumpCase {
	const char *name;
	bool running;
	std::vector<HostEvent> events;
	bool quit;
	int exit_value;   // QuitExitValue after the call; 7 before it
	size_t left;      // events still queued after the call
	int pending = SHORTCUT_NONE; // the shortcut action left pending
};

TEST_F(MainTest, EventPumpHandlesOneEventPerCallWhileRunning)
{
	Config.Shortcut.withModifier[SHORTCUT_QUIT] = HOSTKEY_Q; // the default binding
	const PumpCase cases[] = {
		{ "motion drained, returns after the first key", true,
		  { Motion(), Motion(), Key(KeyDown, KEY_A), Key(KeyUp, KEY_A) }, false, 7, 1 },
		{ "key up returns", true, { Key(KeyUp, KEY_A), Motion() }, false, 7, 1 },
		// While running, a shortcut waits for the end of the frame.
		{ "Alt+Q makes the quit pending", true, { Key(KeyDown, HOSTKEY_Q, HOSTMOD_LALT), Key(KeyUp, HOSTKEY_Q) },
		  false, 7, 1, SHORTCUT_QUIT },
		{ "Alt+Q with Num Lock on", true, { Key(KeyDown, HOSTKEY_Q, HOSTMOD_LALT | HOSTMOD_NUM) }, false, 7, 0,
		  SHORTCUT_QUIT },
		{ "right Alt+Q is a key", true, { Key(KeyDown, HOSTKEY_Q, HOSTMOD_RALT) }, false, 7, 0 },
		{ "Q alone is a key", true, { Key(KeyDown, HOSTKEY_Q) }, false, 7, 0 },
		{ "Alt+Q released is a key", true, { Key(KeyUp, HOSTKEY_Q, HOSTMOD_LALT) }, false, 7, 0 },
		{ "other events skipped, returns after a button", true,
		  { Of(HostEventType::Other), Button(ButtonDown, HOSTBUTTON_LEFT), Motion() }, false, 7, 1 },
		{ "button up returns", true, { Button(ButtonUp, HOSTBUTTON_WHEELDOWN), Key(KeyDown, KEY_A) }, false, 7, 1 },
		{ "window close quits with 0", true, { Of(HostEventType::Quit), Key(KeyDown, KEY_A) }, true, 0, 1 },
		{ "nothing waiting", true, {}, false, 7, 0 },
		// While paused, the loop runs the shortcut before it waits again.
		{ "paused: waits on until a quit", false,
		  { Key(KeyDown, KEY_A), Key(KeyUp, KEY_A), Motion(), Button(ButtonDown, HOSTBUTTON_RIGHT),
		    Key(KeyDown, HOSTKEY_Q, HOSTMOD_LALT), Key(KeyDown, KEY_B) }, true, 0, 1 },
		{ "paused: window close", false, { Motion(), Of(HostEventType::Quit), Motion() }, true, 0, 1 },
		{ "paused: a failed wait returns", false, { Key(KeyDown, KEY_A) }, false, 7, 0 },
	};
	for (const PumpCase &c : cases) {
		SCOPED_TRACE(c.name);
		HostEvents_UseScript(true);
		for (const HostEvent &event : c.events)
			HostEvents_Push(event);
		EmulationActive = c.running;
		QuitRequested = false;
		QuitExitValue = 7;
		regs.SpecialFlags = 0;
		Shortcut_PendingAction = SHORTCUT_NONE;
		Main_PollHostEvents();
		EXPECT_EQ(Shortcut_PendingAction, c.pending);
		EXPECT_EQ(QuitRequested, c.quit);
		// A quit stops the CPU loop whichever periodic event pumped the host.
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_BRK) != 0, c.quit);
		EXPECT_EQ(QuitExitValue, c.exit_value);
		EXPECT_EQ(EmulationActive, c.running);
		size_t left = 0;
		for (HostEvent event; HostEvents_Poll(&event);)
			left++;
		EXPECT_EQ(left, c.left);
	}
}

TEST_F(MainTest, EventPumpDropsTheMotionOfAWarp)
{
	IgnoreNextMouseMotion = true;
	HostEvents_Push(Motion());
	HostEvents_Push(Motion());
	Main_PollHostEvents();
	EXPECT_FALSE(IgnoreNextMouseMotion);
	HostEvent event;
	EXPECT_FALSE(HostEvents_Poll(&event));

	// Warping sets it only when forced or with mouse warping on.
	Config.Screen.bMouseWarp = false;
	Main_WarpMouse(10, 20, false);
	EXPECT_FALSE(IgnoreNextMouseMotion);
}

TEST_F(MainTest, EventPumpScalesTheMotionByTheZoomAndWaitsTenFrames)
{
	const int32_t saved_vbl = VblCounter;
	const int32_t saved_zoom_x = HostScreen.HostZoomX, saved_zoom_y = HostScreen.HostZoomY;
	IkbdProcessor.MouseDx = IkbdProcessor.MouseDy = 0;
	MouseRemainderX = MouseRemainderY = 0;
	IgnoreNextMouseMotion = false;
	auto motion = [](int dx, int dy) {
		HostEvents_Push({.type = HostEventType::MouseMotion, .dx = dx, .dy = dy});
		Main_PollHostEvents();
	};
	// Nine frames after a reset the motion is dropped.
	VblCounter = 9;
	HostScreen.HostZoomX = HostScreen.HostZoomY = 2;
	motion(8, 8);
	EXPECT_EQ(IkbdProcessor.MouseDx, 0);
	EXPECT_EQ(IkbdProcessor.MouseDy, 0);
	// A doubled screen halves it; the odd pixels add up over the moves,
	// to the right and down as to the left and up.
	VblCounter = 10;
	motion(3, -3);
	EXPECT_EQ(IkbdProcessor.MouseDx, 1);
	EXPECT_EQ(IkbdProcessor.MouseDy, -1);
	motion(3, -3);
	EXPECT_EQ(IkbdProcessor.MouseDx, 3);
	EXPECT_EQ(IkbdProcessor.MouseDy, -3);
	EXPECT_EQ(MouseRemainderX, 0);
	EXPECT_EQ(MouseRemainderY, 0);
	// Medium resolution doubles the lines only.
	HostScreen.HostZoomX = 1;
	motion(5, 5);
	EXPECT_EQ(IkbdProcessor.MouseDx, 8);
	EXPECT_EQ(IkbdProcessor.MouseDy, -1);
	IkbdProcessor.MouseDx = IkbdProcessor.MouseDy = 0;
	MouseRemainderX = MouseRemainderY = 0;
	HostScreen.HostZoomX = saved_zoom_x;
	HostScreen.HostZoomY = saved_zoom_y;
	VblCounter = saved_vbl;
}

// ---- The whole program

class MainProgramTest : public MainTest {
protected:
	void SetUp() override
	{
		MainTest::SetUp();
		const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
		dir = TestData_ScratchDir(std::string("main_program_") + info->name());
		std::filesystem::create_directories(dir + "/home/.dovrin");
		std::filesystem::create_directories(dir + "/work");
		old_cwd = std::filesystem::current_path();
		std::filesystem::current_path(dir + "/work");
		if (const char *home = getenv("HOME"))
			old_home = home;
		setenv("HOME", (dir + "/home").c_str(), 1);
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
	}
	void TearDown() override
	{
		std::filesystem::current_path(old_cwd);
		setenv("HOME", old_home.c_str(), 1);
		Paths_Init("dovrin"); // the program worked its folders out in the scratch home
		MainTest::TearDown();
	}

	int Run(std::vector<std::string> args)
	{
		args.insert(args.begin(), "dovrin");
		std::vector<char *> argv;
		for (std::string &arg : args)
			argv.push_back(arg.data());
		argv.push_back(nullptr);
		return Main_Program(static_cast<int>(args.size()), argv.data());
	}

	// The run state a fresh program starts with, before each of several runs.
	static void FreshRun()
	{
		QuitRequested = false;
		EmulationActive = true;
		ExitAfterVbls = 0;
		PacedVblCount = 0;
		NextVblDueMicros = 0;
	}

	static void WriteFile(const std::string &path, const std::string &text)
	{
		std::ofstream(path) << text;
	}

	std::string dir;
	std::filesystem::path old_cwd;
	std::string old_home;
	SavedTosImage saved_image;
	LogStateGuard saved_log;
};

TEST_F(MainProgramTest, HelpEndsWithOne)
{
	testing::internal::CaptureStdout();
	EXPECT_EQ(Run({ "--help" }), 1);
	testing::internal::GetCapturedStdout();
}

// A log or trace file that cannot be opened ends the start-up; a FIFO
// without a reader is refused at once instead of holding the start-up.
TEST_F(MainProgramTest, LogFileThatCannotBeOpenedEndsWithMinusOne)
{
	const std::string fifo = dir + "/log.fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::vector<std::string> cases[] = {
		{ "--log-file", dir + "/missing/dovrin.log" },
		{ "--log-file", fifo },
		{ "--trace-file", fifo },
	};
	for (const std::vector<std::string> &args : cases) {
		SCOPED_TRACE(args[0] + " " + args[1]);
		testing::internal::CaptureStderr();
		const int result = Run(args);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(result, -1);
		EXPECT_NE(err.find("Logging/tracing initialization failed\n"), std::string::npos) << err;
	}
}

TEST_F(MainProgramTest, MissingTosEndsWithMinusTwo)
{
	WriteFile(dir + "/work/dovrin.cfg", "[ROM]\nszTosImageFileName = " + dir + "/missing.img\n");
	testing::internal::CaptureStderr();
	const int result = Run({ "--run-vbls", "1" });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(result, -2);
	EXPECT_NE(err.find("Failed to load TOS image!\n"), std::string::npos) << err;
}

// With someone to ask, a missing TOS is reported and opens the settings:
// the ROM dialog's file selector picks another image (its row from the
// keyboard: four steps up from OK, then back), the main menu's OK and the
// reset question apply it, and the machine starts.
TEST_F(MainProgramTest, MissingTosOpensTheSettingsWhereAnotherImageIsChosen)
{
	std::filesystem::create_directories(dir + "/tos");
	ASSERT_TRUE(Guest_WriteRomImage("harness_rom", dir + "/tos/good.img"));
	WriteFile(dir + "/work/dovrin.cfg", "[ROM]\nszTosImageFileName = " + dir + "/tos/missing.img\n");
	HostEvents_UseScript(true);
	SDLGUI_AskWhenHeadless(true);
	auto key = [](int k, int modifiers = 0) {
		HostEvent e;
		e.type = HostEventType::KeyDown;
		e.key = k;
		e.modifiers = modifiers;
		HostEvents_Push(e);
	};
	key(SDLK_RETURN);       // the notice that the image cannot be loaded
	key('r', HOSTMOD_LALT); // the ROM dialog
	key('b', HOSTMOD_LALT); // its TOS browser
	for (int i = 0; i < 4; i++)
		key(SDLK_UP);
	key(SDLK_RETURN); // good.img
	for (int i = 0; i < 4; i++)
		key(SDLK_DOWN);
	for (int i = 0; i < 4; i++)
		key(SDLK_RETURN); // the selector's OK, Back, the menu's OK, the reset
	testing::internal::CaptureStderr();
	const int result = Run({ "--run-vbls", "1" });
	const std::string err = testing::internal::GetCapturedStderr();
	HostEvents_UseScript(false);
	SDLGUI_AskWhenHeadless(false);
	EXPECT_EQ(result, 0) << err;
	EXPECT_EQ(err.find("Failed to load TOS image!"), std::string::npos) << err;
	EXPECT_EQ(std::string(Config.Rom.szTosImageFileName), dir + "/tos/good.img");
}

struct ConfigFilesCase {
	const char *name;
	const char *working_dir_file; // nullptr: none
	const char *user_file;
	uint32_t cpu_clock;
};

// Start-up to shut-down: both configuration files in their order, the
// machine clocks of the configured machine, and --run-vbls ending the run
// through the ordinary quit with exit value 0.
TEST_F(MainProgramTest, RunVblsRunsStartUpToShutDown)
{
	const ConfigFilesCase cases[] = {
		{ "no files: an ST", nullptr, nullptr, 8021247 },
		{ "working directory's file", "[System]\nnModelType = 4\n", nullptr, 32084988 },
		{ "the user's file overrides it", "[System]\nnModelType = 4\n", "[System]\nnModelType = 5\n", 16042494 },
	};
	for (const ConfigFilesCase &c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(dir + "/work/dovrin.cfg");
		std::filesystem::remove(dir + "/home/.dovrin/dovrin.cfg");
		if (c.working_dir_file)
			WriteFile(dir + "/work/dovrin.cfg", c.working_dir_file);
		if (c.user_file)
			WriteFile(dir + "/home/.dovrin/dovrin.cfg", c.user_file);
		QuitRequested = false;
		QuitExitValue = 9;
		EmulationActive = true;
		ExitAfterVbls = 0;
		NextVblDueMicros = 0;
		testing::internal::CaptureStderr();
		EXPECT_EQ(Run({ "--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--run-vbls", "3" }), 0);
		testing::internal::GetCapturedStderr();
		EXPECT_TRUE(QuitRequested);
		EXPECT_EQ(MachineClocks.CpuClock, c.cpu_clock);
		EXPECT_TRUE(HostHasAccurateDelays); // the test clock's delays are exact
	}
}

// The Falcon preset starts, set to its DSP (the DSP guest tests show it at
// work).
TEST_F(MainProgramTest, FalconPresetStartsWithItsDsp)
{
	QuitRequested = false;
	EmulationActive = true;
	ExitAfterVbls = 0;
	NextVblDueMicros = 0;
	testing::internal::CaptureStderr();
	EXPECT_EQ(Run({ "--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--machine", "falcon", "--run-vbls", "3" }), 0);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(QuitRequested);
	EXPECT_EQ(Config.System.nModelType, MACHINE_FALCON);
	EXPECT_EQ(Config.System.nDSPType, DSP_TYPE_EMU);
}

struct HostQuitCase {
	const char *name;
	HostEvent event;
	std::vector<std::string> args;
	bool halted_rom; // the ROM halts the CPU with a double fault first
};

// Alt+Q and the window's close (SIGTERM arrives as the same quit event) end
// the run at the first frame: at every CPU clock, with and without
// --run-vbls, and with the CPU halted.
TEST_F(MainProgramTest, HostQuitEndsTheRun)
{
	const HostEvent alt_q = { .type = HostEventType::KeyDown, .key = HOSTKEY_Q, .modifiers = HOSTMOD_LALT };
	const HostEvent close = { .type = HostEventType::Quit };
	const HostQuitCase cases[] = {
		{ "Alt+Q", alt_q, {}, false },
		{ "Alt+Q before the last of --run-vbls", alt_q, { "--run-vbls", "50" }, false },
		{ "window close", close, {}, false },
		{ "Alt+Q at 16 MHz", alt_q, { "--cpuclock", "16" }, false },
		{ "window close at 32 MHz", close, { "--cpuclock", "32", "--run-vbls", "50" }, false },
		{ "Alt+Q with the CPU halted", alt_q, {}, true },
		{ "window close with the CPU halted", close, { "--run-vbls", "50" }, true },
	};
	const std::string spinning = TestTos_WriteSpinning(dir + "/tos.img");
	const std::string halting = dir + "/halt.img";
	ASSERT_TRUE(Guest_WriteRomImage("doublefault_rom", halting));
	for (const HostQuitCase &c : cases) {
		SCOPED_TRACE(c.name);
		FreshRun();
		HostEvents_UseScript(true);
		HostEvents_Push(c.event);
		std::vector<std::string> args = { "--tos", c.halted_rom ? halting : spinning };
		args.insert(args.end(), c.args.begin(), c.args.end());
		testing::internal::CaptureStderr();
		EXPECT_EQ(Run(args), 0);
		testing::internal::GetCapturedStderr();
		EXPECT_TRUE(QuitRequested);
		// The keyboard processor's poll may see the event before the first
		// frame; the Alt+Q shortcut then runs at the end of that frame.
		EXPECT_LE(PacedVblCount, c.event.type == HostEventType::Quit ? 1u : 2u);
		EXPECT_EQ(regs.halted, c.halted_rom ? 1 : 0);
	}
}

} // namespace

namespace {

// With auto-save on, closing the window saves the machine before the quit;
// --memstate then starts the next run from that snapshot.
TEST_F(MainProgramTest, AutoSaveAtQuitAndMemstateAtStart)
{
	const std::string rom = dir + "/rom.img", state = dir + "/auto.sav", cfg = dir + "/auto.cfg";
	ASSERT_TRUE(Guest_WriteRomImage("snapshot_rom", rom));
	WriteFile(cfg, "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + state + "\n");
	const auto run = [&](std::vector<std::string> args, std::string *output) {
		QuitRequested = false;
		EmulationActive = true;
		PacedVblCount = 0;
		NextVblDueMicros = 0;
		testing::internal::CaptureStderr();
		const int result = Run(std::move(args));
		*output = testing::internal::GetCapturedStderr();
		return result;
	};

	std::string output;
	HostEvents_UseScript(true);
	HostEvents_Push({.type = HostEventType::Quit});
	EXPECT_EQ(run({"--configfile", cfg, "--tos", rom, "--fast-forward", "on"}, &output), 0);
	EXPECT_TRUE(std::filesystem::is_regular_file(state));
	EXPECT_NE(output.find("Memory state file saved: " + state), std::string::npos) << output;

	EXPECT_EQ(run({"--tos", rom, "--memstate", state, "--fast-forward", "on", "--run-vbls", "3"}, &output), 0);
	EXPECT_NE(output.find("Memory state file restored: " + state), std::string::npos) << output;
	HostEvents_UseScript(false);
}

// A signal while running arrives as the Terminate event: the run ends at
// once through the quit's auto-save and the shut-down, without the quit
// question, with exit value 0.
TEST_F(MainProgramTest, TerminateSavesAndEndsWithoutAQuestion)
{
	const std::string state = dir + "/auto.sav", cfg = dir + "/auto.cfg";
	WriteFile(cfg, "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + state + "\n[Log]\nbConfirmQuit = TRUE\n");
	HostEvents_UseScript(true);
	HostEvents_PostTerminate();
	testing::internal::CaptureStderr();
	EXPECT_EQ(Run({"--configfile", cfg, "--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--run-vbls", "50"}), 0);
	const std::string output = testing::internal::GetCapturedStderr();
	HostEvents_UseScript(false);
	EXPECT_TRUE(QuitRequested);
	EXPECT_LE(PacedVblCount, 1u);
	EXPECT_TRUE(std::filesystem::is_regular_file(state)) << output;
}

// The VDI screen size from the command line, a configuration file or a
// snapshot is held inside what the VDI screen can be: a size of 0, a
// negative or a huge one used to spin in the screen set-up for ever.
TEST_F(MainProgramTest, VdiSizesFromEverySourceAreHeldInsideTheScreensLimits)
{
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	const std::string cfg = dir + "/vdi.cfg";
	const struct {
		const char *name;
		std::vector<std::string> args;
		const char *config; // written to vdi.cfg and read with --configfile; nullptr: none
		std::string warning;
	} cases[] = {
		{"width 0 on the command line", {"--vdi-width", "0"}, nullptr,
		 "--vdi-width: VDI screen width 0 is out of range (320-2048), 320 is used."},
		{"negative height on the command line", {"--vdi-height", "-5"}, nullptr,
		 "--vdi-height: VDI screen height -5 is out of range (208-1280), 208 is used."},
		{"huge width on the command line", {"--vdi-width", "99999999999"}, nullptr,
		 "--vdi-width: VDI screen width 2147483647 is out of range (320-2048), 2048 is used."},
		{"zero height in a configuration file", {}, "[Screen]\nbUseExtVdiResolutions = TRUE\nnVdiHeight = 0\n",
		 "Configuration file " + cfg + ": VDI screen height 0 is out of range (208-1280), 208 is used."},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> args = {"--tos", tos, "--run-vbls", "3"};
		if (c.config) {
			WriteFile(cfg, c.config);
			args.insert(args.begin(), {"--configfile", cfg});
		}
		args.insert(args.end(), c.args.begin(), c.args.end());
		FreshRun();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Run(args), 0);
		const std::string output = testing::internal::GetCapturedStderr();
		EXPECT_NE(output.find(c.warning), std::string::npos) << output;
	}

	// A snapshot of an extended VDI machine whose size reads 0 x 0
	const std::string state = dir + "/vdi.sav", damaged = dir + "/vdi0.sav";
	WriteFile(cfg, "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + state + "\n");
	FreshRun();
	HostEvents_UseScript(true);
	HostEvents_Push({.type = HostEventType::Quit});
	testing::internal::CaptureStderr();
	EXPECT_EQ(Run({"--configfile", cfg, "--tos", tos, "--vdi", "on"}), 0);
	const std::string saving = testing::internal::GetCapturedStderr();
	HostEvents_UseScript(false);
	std::vector<uint8_t> bytes = TestGz_Read(state);
	// The configuration block comes first after the 7-byte header: the VDI
	// width and height follow the file names, the drives and the monitor.
	constexpr size_t VDI_WIDTH_AT = 7 + 2 * 260 + 8 + 2 * 260 + 5 + 2 * 260 + 5 + 1 + 260 + 8 * 261 + 4 + 1;
	ASSERT_GT(bytes.size(), VDI_WIDTH_AT + 8) << saving;
	ASSERT_EQ(bytes[VDI_WIDTH_AT - 1], 1) << "the extended VDI flag";
	ASSERT_EQ(bytes[VDI_WIDTH_AT] | bytes[VDI_WIDTH_AT + 1] << 8, 640) << "the saved width";
	std::fill(bytes.begin() + VDI_WIDTH_AT, bytes.begin() + VDI_WIDTH_AT + 8, 0);
	ASSERT_TRUE(TestGz_Write(damaged, bytes));
	FreshRun();
	testing::internal::CaptureStderr();
	EXPECT_EQ(Run({"--tos", tos, "--memstate", damaged, "--run-vbls", "3"}), 0);
	const std::string output = testing::internal::GetCapturedStderr();
	EXPECT_NE(output.find("Memory snapshot: VDI screen width 0 is out of range (320-2048), 320 is used."),
	          std::string::npos) << output;
	EXPECT_NE(output.find("Memory state file restored: " + damaged), std::string::npos) << output;
}

} // namespace
