// The keyboard processor: its commands and replies, key codes and reports,
// read from its output ring, and its reset reply through the bit-level link
// to the keyboard ACIA. Host input arrives through the scripted event queue
// and a fake host joystick.
#include "io/ikbd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "str.h"
#include "gui/shortcut.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "host/hostrandom.h"
#include "io/acia.h"
#include "io/joy.h"
#include "support/capture.h"
#include "support/ikbdupload.h"
#include "support/testdata.h"
#include "video/screen.h"
#include "video/video.h"
#include "cpu/m68k.h"

namespace {

using Bytes = std::vector<uint8_t>;

void RunCycles(int64_t cycles)
{
	for (int64_t done = 0; done < cycles; done += 4) {
		CycInt_ChargeCpuCycles(4);
		CycInt_RunDueEvents();
	}
}

void Send(const Bytes &bytes)
{
	for (uint8_t b : bytes)
		IKBD_ReceiveByte(b);
}

// Empties the output ring and returns what it held.
Bytes TakeOutput()
{
	IkbdKeyboardState &k = IkbdKeyboard;
	Bytes out;
	for (; k.OutCount > 0; k.OutCount--) {
		out.push_back(k.OutBuffer[k.OutHead]);
		k.OutHead = (k.OutHead + 1) % IKBD_OUTBUFFER_SIZE;
	}
	return out;
}

// Runs until the periodic handler has fired once more.
void Tick() { RunCycles(CycInt_CyclesPassed(CYCINT_ID_IKBD_AUTOSEND, CYCINT_CYCLES_CPU8) + 4); }

// Stands in for the frame event a running machine always has: the scheduler
// only selects counts below 2^31 units (about 223000 cycles at 8 MHz), so
// longer intervals such as the reset timer's wait for a nearer event.
constexpr int FRAME_CYCLES = 160256;
void FrameHeartbeat()
{
	CycInt_Acknowledge();
	CycInt_AddRelative(FRAME_CYCLES, CYCINT_CYCLES_CPU8, CYCINT_ID_VIDEO_VBL);
}
void ClearScheduler()
{
	CycInt_Clear();
	CycInt_AddRelative(FRAME_CYCLES, CYCINT_CYCLES_CPU8, CYCINT_ID_VIDEO_VBL);
}

void Push(const HostEvent &event) { HostEvents_Push(event); }
HostEvent Motion(int dx, int dy) { return {.type = HostEventType::MouseMotion, .dx = dx, .dy = dy}; }
HostEvent Button(int button, bool down)
{
	return {.type = down ? HostEventType::MouseButtonDown : HostEventType::MouseButtonUp, .button = button};
}

class IkbdTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_vbl = VblCounter;
		saved_quit = QuitRequested;
		saved_active = EmulationActive;
		saved_clock_shift = CpuClockShift;
		Configuration_SetDefaults();
		// A running emulation with no quit pending, whose periodic handler
		// pumps the host events and re-arms, on an 8 MHz CPU.
		QuitRequested = false;
		EmulationActive = true;
		CpuClockShift = 0;
		HostEvents_UseScript(true);
		HostJoystick_UseFake(2);
		Joy_Init();
		saved_frame_handler = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, FrameHeartbeat);
		ClearScheduler();
		ACIA_Init(AciaArray, 501327, 501327);
		IKBD_Init();
		// A divide ratio is selected (the bytes may be queued), but the bit
		// clock is not run: the bytes stay in the ring for the test to read.
		pAciaIkbd->divider = 64;
		VblCounter = 21; // reports start with the 21st frame after a reset
		// The random source as at start-up: the reply delays it draws are
		// the same whichever tests ran before.
		HostRandom_Seed(0);
		// An unzoomed window whose pointer was not just warped: each host
		// motion reaches the keyboard as it is.
		saved_zoom_x = HostScreen.HostZoomX;
		saved_zoom_y = HostScreen.HostZoomY;
		IgnoreNextMouseMotion = false;
		HostScreen.HostZoomX = HostScreen.HostZoomY = 1;
		IKBD_Reset(true);
		// A reset keeps the host motion gathered for the next report; none
		// is left from an earlier test's host.
		IkbdProcessor.MouseDx = IkbdProcessor.MouseDy = 0;
	}
	void TearDown() override
	{
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, saved_frame_handler);
		CycInt_Clear();
		ACIA_Init(AciaArray, 501327, 501327);
		IKBD_Init();
		HostEvents_UseScript(false);
		HostJoystick_UseFake(0, true);
		VblCounter = saved_vbl;
		Config = saved_config;
		IgnoreNextMouseMotion = false;
		HostScreen.HostZoomX = saved_zoom_x;
		HostScreen.HostZoomY = saved_zoom_y;
		QuitRequested = saved_quit;
		EmulationActive = saved_active;
		CpuClockShift = saved_clock_shift;
	}

	// To the end of the reset window; the reset reply is taken away.
	void EndResetWindow()
	{
		for (int steps = 0; IkbdResetting; steps++) {
			ASSERT_LT(steps, 100000) << "the reset window never ended";
			RunCycles(1024);
		}
		EXPECT_EQ(TakeOutput(), Bytes{0xF1});
	}

	ConfigParams saved_config;
	int32_t saved_vbl;
	int32_t saved_zoom_x = 1, saved_zoom_y = 1;
	CycIntHandler saved_frame_handler = nullptr;
	bool saved_quit = false, saved_active = true;
	int saved_clock_shift = 0;
};

TEST_F(IkbdTest, ResetReplyReachesTheAcia502000CyclesAfterBoot)
{
	ClearScheduler();
	ACIA_Init(AciaArray, 501327, 501327);
	IKBD_Init();
	AtariMemory[0xFFFC00] = 0x96; // divide by 64, 8N1
	ACIA_WriteIkbdControl();
	IKBD_Reset(true);
	RunCycles(502000 + 10 * 1024 - 8); // a byte needs ten bit times once it starts
	EXPECT_EQ(pAciaIkbd->sr & ACIA_SR_RDRF, 0);
	RunCycles(3 * 1024 + 1024);        // at most two bit times of reply delay
	EXPECT_NE(pAciaIkbd->sr & ACIA_SR_RDRF, 0);
	EXPECT_EQ(pAciaIkbd->rdr, 0xF1);
}

TEST_F(IkbdTest, CommandsThroughTheAciaAreAnswered)
{
	ClearScheduler();
	ACIA_Init(AciaArray, 501327, 501327);
	IKBD_Init();
	AtariMemory[0xFFFC00] = 0x96;
	ACIA_WriteIkbdControl();
	IKBD_Reset(true);
	RunCycles(520000);
	AtariMemory[0xFFFC02] = 0x92; // mouse availability inquiry
	ACIA_WriteIkbdData();
	Bytes received;
	for (int bit_times = 0; bit_times < 200 && received.size() < 9; bit_times++) {
		RunCycles(1024);
		ACIA_ReadIkbdStatus();
		if (AtariMemory[0xFFFC00] & ACIA_SR_RDRF) {
			ACIA_ReadIkbdData();
			received.push_back(AtariMemory[0xFFFC02]);
		}
	}
	EXPECT_EQ(received, (Bytes{0xF1, 0xF6, 0x00, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, NothingIsQueuedBeforeTheAciaHasADivider)
{
	pAciaIkbd->divider = 0;
	IKBD_Reset(true);
	for (int steps = 0; IkbdResetting; steps++) {
		ASSERT_LT(steps, 100000) << "the reset window never ended";
		RunCycles(1024);
	}
	EXPECT_EQ(TakeOutput(), Bytes{}); // not even the reset reply
	Send({0x92});
	EXPECT_EQ(TakeOutput(), Bytes{});
}

TEST_F(IkbdTest, ModeCommandsInsideAndAfterTheResetWindow)
{
	const struct {
		const char *name;
		Bytes commands;
		bool inside_window;
		int mouse_mode, joystick_mode;
	} cases[] = {
		{"0x12 0x1A inside",  {0x12, 0x1A}, true,  IKBD_MOUSE_RELATIVE, IKBD_JOY_EVENT},
		{"0x1A 0x12 inside",  {0x1A, 0x12}, true,  IKBD_MOUSE_RELATIVE, IKBD_JOY_EVENT},
		{"0x12 0x1A after",   {0x12, 0x1A}, false, IKBD_MOUSE_OFF,      IKBD_JOY_OFF},
		{"0x08 0x14 inside",  {0x08, 0x14}, true,  IKBD_MOUSE_RELATIVE, IKBD_JOY_EVENT},
		{"0x12 0x14 inside",  {0x12, 0x14}, true,  IKBD_MOUSE_RELATIVE, IKBD_JOY_EVENT},
		{"0x14 inside",       {0x14},       true,  IKBD_MOUSE_OFF,      IKBD_JOY_EVENT},
		{"0x08 0x14 after",   {0x08, 0x14}, false, IKBD_MOUSE_OFF,      IKBD_JOY_EVENT},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		IKBD_Reset(true);
		if (!c.inside_window)
			EndResetWindow();
		Send(c.commands);
		EXPECT_EQ(IkbdProcessor.MouseMode, c.mouse_mode);
		EXPECT_EQ(IkbdProcessor.JoystickMode, c.joystick_mode);
	}
}

TEST_F(IkbdTest, BothReportsOnSamplesJoystick0WithTheRelativeMouse)
{
	Config.Joysticks[0].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[0].nJoyId = 0;
	Send({0x08, 0x14});
	EndResetWindow();
	HostJoystick_FakeSetAxis(0, 1, -20000);
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xFE, 0x01}));

	// Without the reset-time pair joystick 0 stays silent in relative mode.
	HostJoystick_FakeSetAxis(0, 1, 0);
	IKBD_Reset(true);
	EndResetWindow();
	Send({0x08});
	HostJoystick_FakeSetAxis(0, 1, -20000);
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{});
}

TEST_F(IkbdTest, InquiryInsideTheResetWindowGetsNoReply)
{
	Send({0x87, 0x1C});
	EndResetWindow();
}

TEST_F(IkbdTest, StatusAndClockReplies)
{
	const struct {
		const char *name;
		Bytes commands;
		Bytes reply;
	} cases[] = {
		{"mouse action",        {0x07, 0x02, 0x87}, {0xF6, 0x07, 0x02, 0, 0, 0, 0, 0}},
		{"relative mouse mode", {0x88},             {0xF6, 0x08, 0, 0, 0, 0, 0, 0}},
		{"mouse off",           {0x12, 0x89},       {0xF6}},
		{"absolute mouse",      {0x09, 0x01, 0x40, 0x00, 0xC8, 0x8A}, {0xF6, 0x09, 0x01, 0x40, 0x00, 0xC8, 0, 0}},
		{"keycode mouse",       {0x0A, 0x03, 0x04, 0x88}, {0xF6, 0x0A, 0x03, 0x04, 0, 0, 0, 0}},
		{"threshold",           {0x0B, 0x05, 0x06, 0x8B}, {0xF6, 0x0B, 0x05, 0x06, 0, 0, 0, 0}},
		{"scale",               {0x0C, 0x02, 0x03, 0x8C}, {0xF6, 0x0C, 0x02, 0x03, 0, 0, 0, 0}},
		{"Y axis down",         {0x0F, 0x90},       {0xF6, 0x0F, 0, 0, 0, 0, 0, 0}},
		{"Y axis up",           {0x8F},             {0xF6, 0x10, 0, 0, 0, 0, 0, 0}},
		{"mouse available",     {0x92},             {0xF6, 0x00, 0, 0, 0, 0, 0, 0}},
		{"mouse unavailable",   {0x12, 0x92},       {0xF6, 0x12, 0, 0, 0, 0, 0, 0}},
		{"joystick events",     {0x94},             {0xF6, 0x14, 0, 0, 0, 0, 0, 0}},
		{"joystick stopped",    {0x15, 0x99},       {0xF6, 0x15, 0, 0, 0, 0, 0, 0}},
		{"joysticks disabled",  {0x1A, 0x9A},       {0xF6, 0x1A, 0, 0, 0, 0, 0, 0}},
		{"joysticks available", {0x9A},             {0xF6, 0x00, 0, 0, 0, 0, 0, 0}},
		{"memory read",         {0x21, 0x12, 0x34}, {0xF6, 0x20, 0, 0, 0, 0, 0, 0}},
		{"interrogation",       {0x16},             {0xFD, 0x00, 0x00}},
		{"clock",               {0x1B, 0x99, 0x12, 0x31, 0x23, 0x59, 0x58, 0x1C}, {0xFC, 0x99, 0x12, 0x31, 0x23, 0x59, 0x58}},
		{"clock keeps non-BCD", {0x1B, 0x99, 0x1A, 0x31, 0xF0, 0x59, 0x58, 0x1C}, {0xFC, 0x99, 0x00, 0x31, 0x00, 0x59, 0x58}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		IKBD_Reset(true);
		EndResetWindow();
		Send(c.commands);
		EXPECT_EQ(TakeOutput(), c.reply);
	}
}

TEST_F(IkbdTest, ReplyIsQueuedWholeOrNotAtAll)
{
	const struct {
		int filled;
		int after;
	} cases[] = {{1016, 1024}, {1017, 1017}};
	for (const auto &c : cases) {
		IKBD_Reset(true);
		EndResetWindow();
		for (int i = 0; i < c.filled; i++)
			IKBD_QueueByte(0x00);
		Send({0x87});
		EXPECT_EQ(IkbdKeyboard.OutCount, c.after) << c.filled;
	}
	// A byte for a full ring is dropped with a message.
	while (IkbdKeyboard.OutCount < 1024)
		IKBD_QueueByte(0x00);
	const int saved_level = TextLogLevel;
	TextLogLevel = LOG_ERROR;
	FileCapture log(LogFile);
	IKBD_QueueByte(0xAB);
	EXPECT_EQ(IkbdKeyboard.OutCount, 1024);
	EXPECT_EQ(log.Text(), "IKBD buffer is full, can't send 0xab!\n");
	TextLogLevel = saved_level;
}

TEST_F(IkbdTest, OutputPauseAndResetCommand)
{
	Send({0x13});
	EXPECT_EQ(IkbdKeyboard.PauseOutput, 0); // ignored inside the reset window
	EndResetWindow();
	Send({0x13});
	EXPECT_EQ(IkbdKeyboard.PauseOutput, 1);
	Send({0x80, 0x02}); // not a reset, but a complete command: output resumes
	EXPECT_EQ(IkbdKeyboard.PauseOutput, 0);
	EXPECT_FALSE(IkbdResetting);

	Send({0x1B, 0x26, 0x12, 0x24, 0x10, 0x00, 0x00});
	Send({0x80, 0x01});
	EXPECT_TRUE(IkbdResetting); // boots, keeping the clock
	EndResetWindow();
	EXPECT_EQ(IkbdSerial.Clock[0], 0x26);
	IKBD_Reset(false);
	EXPECT_EQ(IkbdSerial.Clock[0], 0x26); // a warm reset keeps it
	IKBD_Reset(true);
	EXPECT_EQ(IkbdSerial.Clock[0], 0x00); // a cold one clears it
}

// The keyboard's own serial interface, driven bit by bit: frames of a start
// bit, eight data bits LSB first and a stop bit, both ways.
TEST_F(IkbdTest, SerialInterfaceFramesBothWays)
{
	EndResetWindow();
	auto send_frame = [](uint8_t byte, int stop_bit) {
		IKBD_SciRxBit(0);
		for (int i = 0; i < 8; i++)
			IKBD_SciRxBit(byte >> i & 1);
		IKBD_SciRxBit(stop_bit);
	};
	send_frame(0x0F, 0); // Y axis down, but with a 0 for its stop bit: dropped
	EXPECT_NE(IkbdSerial.Status & IKBD_STATUS_FE, 0);
	EXPECT_EQ(IkbdProcessor.MouseYAxis, 1);
	send_frame(0x0F, 1);
	EXPECT_EQ(IkbdSerial.Status & (IKBD_STATUS_FE | IKBD_STATUS_RDRF), 0); // the byte never waits
	EXPECT_EQ(IkbdProcessor.MouseYAxis, -1);

	// Key codes leave as frames; while output is paused the line stays idle
	// and the bytes wait in the ring.
	send_frame(0x13, 1);
	IKBD_SendKey(0x1E, true);
	IKBD_SendKey(0x1E, false);
	std::vector<int> line;
	for (int i = 0; i < 4; i++)
		line.push_back(IKBD_SciTxBit());
	EXPECT_EQ(line, (std::vector<int>{1, 1, 1, 1}));
	send_frame(0x11, 1); // resume
	line.clear();
	for (int i = 0; i < 21; i++)
		line.push_back(IKBD_SciTxBit());
	EXPECT_EQ(line, (std::vector<int>{0, 0, 1, 1, 1, 1, 0, 0, 0, 1,   // 0x1E
	                                  0, 0, 1, 1, 1, 1, 0, 0, 1, 1,   // 0x9E
	                                  1}));                           // idle
	EXPECT_EQ(IkbdKeyboard.OutCount, 0);
}

TEST_F(IkbdTest, UnknownBytesAreDroppedAndParsingResynchronises)
{
	EndResetWindow();
	Send({0x00, 0x81, 0x92});
	EXPECT_EQ(TakeOutput(), (Bytes{0xF6, 0x00, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, KeysInMonitoringModeAreNotRecorded)
{
	EndResetWindow();
	IKBD_SendKey(0x1E, true);
	EXPECT_EQ(IkbdKeyMatrix[0x1E], 1);
	IKBD_SendKey(0x1E, false);
	EXPECT_EQ(TakeOutput(), (Bytes{0x1E, 0x9E}));
	Send({0x17, 0x00});
	IKBD_SendKey(0x1E, true);
	EXPECT_EQ(IkbdKeyMatrix[0x1E], 0);
	EXPECT_EQ(TakeOutput(), Bytes{});
}

TEST_F(IkbdTest, RelativeMouseSplitsMotionIntoPackets)
{
	const struct {
		const char *name;
		Bytes setup;
		std::vector<HostEvent> events;
		Bytes reports;
	} cases[] = {
		{"(+300, -5)", {}, {Motion(300, -5)}, {0xF8, 0x7F, 0xFB, 0xF8, 0x7F, 0x00, 0xF8, 0x2E, 0x00}},
		{"(+300, -5), Y axis down", {0x0F}, {Motion(300, -5)}, {0xF8, 0x7F, 0x05, 0xF8, 0x7F, 0x00, 0xF8, 0x2E, 0x00}},
		{"left button, no motion", {}, {Button(HOSTBUTTON_LEFT, true)}, {0xFA, 0x00, 0x00}},
		{"right button with motion", {}, {Motion(-2, 3), Button(HOSTBUTTON_RIGHT, true)}, {0xF9, 0xFE, 0x03}},
		{"nothing", {}, {}, {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		IKBD_Reset(true);
		EndResetWindow();
		Send(c.setup);
		for (const HostEvent &e : c.events)
			Push(e);
		Tick();
		EXPECT_EQ(TakeOutput(), c.reports);
		Tick();
		EXPECT_EQ(TakeOutput(), Bytes{}); // no change, no motion: nothing more
	}
}

TEST_F(IkbdTest, AbsoluteMouseScalesAndStaysInItsLimits)
{
	EndResetWindow();
	Send({0x09, 0x00, 0x64, 0x00, 0x32});             // limits 100 x 50
	Send({0x0E, 0x00, 0x00, 0x0A, 0x00, 0x14});       // at (10, 20)
	const struct {
		Bytes scale;
		int dx, dy;
		int x, y;
	} cases[] = {
		{{0x0C, 0x01, 0x01}, 5, 2, 15, 22},     // factors below 2 count as 1
		{{0x0C, 0x03, 0x01}, 5, 2, 30, 24},     // X three units per host pixel
		{{}, 100, -100, 100, 0},                // clamped
	};
	for (const auto &c : cases) {
		Send(c.scale);
		IKBD_AddMouseMotion(c.dx, c.dy);
		Tick();
		EXPECT_EQ(IkbdProcessor.AbsX, c.x);
		EXPECT_EQ(IkbdProcessor.AbsY, c.y);
	}
	EXPECT_EQ(TakeOutput(), Bytes{}); // absolute mode reports only when asked

	Push(Button(HOSTBUTTON_LEFT, true));
	Tick();
	Send({0x0D});
	EXPECT_EQ(TakeOutput(), (Bytes{0xF7, 0x04, 0x00, 0x64, 0x00, 0x00}));
	Send({0x0D});
	EXPECT_EQ(TakeOutput(), (Bytes{0xF7, 0x00, 0x00, 0x64, 0x00, 0x00}));
}

TEST_F(IkbdTest, ButtonsAsKeysWithTheRelativeMouse)
{
	EndResetWindow();
	Send({0x07, 0x04});
	Push(Button(HOSTBUTTON_LEFT, true));
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0x74, 0xFA, 0x00, 0x00}));
	Push(Button(HOSTBUTTON_LEFT, false));
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xF4, 0xF8, 0x00, 0x00}));
}

TEST_F(IkbdTest, ButtonActionReportsAbsolutePosition)
{
	EndResetWindow();
	Send({0x09, 0x01, 0x00, 0x01, 0x00, 0x07, 0x03}); // absolute; report on press and release
	Push(Button(HOSTBUTTON_RIGHT, true));
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xF7, 0x01, 0, 0, 0, 0}));
	Push(Button(HOSTBUTTON_RIGHT, false));
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xF7, 0x02, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, KeycodeMouseSendsAtMostTenStepsPerTick)
{
	EndResetWindow();
	Send({0x0A, 0x01, 0x01});
	IKBD_AddMouseMotion(15, 0);
	Tick();
	Bytes ten;
	for (int i = 0; i < 10; i++) {
		ten.push_back(0x4D);
		ten.push_back(0xCD);
	}
	EXPECT_EQ(TakeOutput(), ten);
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{}); // the five left over are replaced by the next tick's motion

	IKBD_AddMouseMotion(-1, 2);
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0x4B, 0xCB, 0x50, 0xD0, 0x50, 0xD0}));
}

TEST_F(IkbdTest, JoystickEventsAndMouseButtonsAsFire)
{
	Config.Joysticks[0].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[0].nJoyId = 0;
	Config.Joysticks[1].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[1].nJoyId = 1;
	EndResetWindow();

	HostJoystick_FakeSetAxis(1, 1, -16384);
	HostJoystick_FakeSetAxis(0, 1, -16384);
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xFF, 0x01})); // joystick 0 is 0 in relative mode
	HostJoystick_FakeSetAxis(1, 1, 0);
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xFF, 0x00}));

	// Joystick 1's fire is the right mouse button while a mouse mode is on.
	HostJoystick_FakeSetAxis(0, 1, 0);
	HostJoystick_FakeSetButtons(1, 1, 2);
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xF9, 0x00, 0x00}));
	HostJoystick_FakeSetButtons(1, 0, 2);
	Tick();
	TakeOutput();

	// With the mouse off the mouse buttons are the fire buttons.
	Send({0x12});
	Push(Button(HOSTBUTTON_LEFT, true));
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xFE, 0x80}));
	Push(Button(HOSTBUTTON_RIGHT, true));
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0xFF, 0x80}));
}

TEST_F(IkbdTest, JoystickMonitoringRateAndPackets)
{
	const struct {
		uint8_t rate;
		int interval;
	} cases[] = {{0, 80212}, {1, 80212}, {255, 20454179}};
	for (const auto &c : cases) {
		IKBD_Reset(true);
		EndResetWindow();
		Send({0x17, c.rate});
		EXPECT_EQ(IkbdKeyboard.AutoSendCycles, c.interval) << int{c.rate};
		EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_IKBD_AUTOSEND, CYCINT_CYCLES_CPU8), c.interval) << int{c.rate};
	}
	Config.Joysticks[0].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[1].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[1].nJoyId = 1;
	IKBD_Reset(true);
	EndResetWindow();
	Send({0x17, 0x00});
	HostJoystick_FakeSetButtons(0, 1, 2);
	HostJoystick_FakeSetAxis(0, 0, 30000); // right
	HostJoystick_FakeSetAxis(1, 0, -30000); // left
	Tick();
	EXPECT_EQ(TakeOutput(), (Bytes{0x02, 0x84})); // fire of port 0; port 0 right, port 1 left
	IKBD_Reset(true); // a boot gives the periodic handler its interval back
	EXPECT_EQ(IkbdKeyboard.AutoSendCycles, 150000);
}

TEST_F(IkbdTest, DoubleClickSequencesFollowTheButtonsHistory)
{
	const struct {
		const char *name;
		int32_t history;
		std::vector<int> buttons; // LButton per tick from the request on
	} cases[] = {
		{"after 6 released ticks", 0x40, {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0}},
		{"after 3 released ticks", 0x08, {1, 1, 1, 0}},
		{"after 2 released ticks", 0x04, {0, 1, 1, 1, 0}},
		{"after 1 released tick", 0x02, {0, 0, 1, 1, 1, 0}},
		{"button down on the previous tick", 0x01, {0, 0, 0, 0, 1, 1, 1, 0}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		IKBD_Reset(true);
		EndResetWindow();
		IkbdKeyboard.LHistory = c.history;
		Push(Button(HOSTBUTTON_MIDDLE, true));
		std::vector<int> seen;
		for (size_t i = 0; i < c.buttons.size(); i++) {
			Tick();
			seen.push_back(IkbdKeyboard.LButton);
		}
		EXPECT_EQ(seen, c.buttons);
		EXPECT_EQ(IkbdKeyboard.LDoubleClick, 0);
	}
}

TEST_F(IkbdTest, ClockRollsOverCalendarBoundaries)
{
	const struct {
		uint8_t from[6];
		uint8_t to[6];
	} cases[] = {
		{{0x99, 0x12, 0x31, 0x23, 0x59, 0x59}, {0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
		{{0x96, 0x02, 0x28, 0x23, 0x59, 0x59}, {0x96, 0x02, 0x29, 0x00, 0x00, 0x00}},
		{{0x97, 0x02, 0x28, 0x23, 0x59, 0x59}, {0x97, 0x03, 0x01, 0x00, 0x00, 0x00}},
		{{0x00, 0x02, 0x29, 0x23, 0x59, 0x59}, {0x00, 0x03, 0x01, 0x00, 0x00, 0x00}},
		{{0x26, 0x04, 0x30, 0x23, 0x59, 0x59}, {0x26, 0x05, 0x01, 0x00, 0x00, 0x00}},
		{{0x26, 0x09, 0x30, 0x12, 0x09, 0x59}, {0x26, 0x09, 0x30, 0x12, 0x10, 0x00}},
		{{0x26, 0x01, 0x01, 0x00, 0x00, 0x9F}, {0x26, 0x01, 0x01, 0x00, 0x00, 0x00}}, // no carry
	};
	const MachineClockSet saved_clocks = MachineClocks;
	Config.System.nModelType = MACHINE_TT; // frames of 19979 us at 50 Hz, as on the ST
	ClocksTimings_SetMachine(MACHINE_TT);
	Main_SetVideoVblRate(50);
	for (const auto &c : cases) {
		memcpy(IkbdSerial.Clock, c.from, 6);
		IkbdSerial.ClockMicros = 0;
		for (int frame = 0; frame < 50; frame++)
			IKBD_ClockTick();
		EXPECT_EQ(memcmp(IkbdSerial.Clock, c.from, 6), 0); // 998950 us: not yet a second
		IKBD_ClockTick();
		EXPECT_EQ(Bytes(IkbdSerial.Clock, IkbdSerial.Clock + 6), Bytes(c.to, c.to + 6));
	}
	// The frames last as long as the video's refresh rate makes them: at
	// 60 Hz (16656 us) a second takes 61 of them.
	Main_SetVideoVblRate(60);
	const uint8_t from[6] = {0x26, 0x09, 0x30, 0x12, 0x09, 0x00};
	memcpy(IkbdSerial.Clock, from, 6);
	IkbdSerial.ClockMicros = 0;
	for (int frame = 0; frame < 60; frame++)
		IKBD_ClockTick();
	EXPECT_EQ(IkbdSerial.Clock[5], 0x00) << "999360 us: not yet a second";
	IKBD_ClockTick();
	EXPECT_EQ(IkbdSerial.Clock[5], 0x01);
	Main_SetVideoVblRate(50);
	MachineClocks = saved_clocks;
}

// Alt+Q reaches the periodic handler through its own host event pump: the
// quit shortcut is pending, and the key does not reach the ST. Once the
// pending action has run (between frames) the handler ends the CPU loop and
// no longer re-arms.
TEST_F(IkbdTest, QuitRequestFromTheHostStopsTheCpuLoop)
{
	EndResetWindow();
	M68000_UnsetSpecial(SPCFLAG_BRK);
	Push({.type = HostEventType::KeyDown, .key = HOSTKEY_Q, .modifiers = HOSTMOD_LALT});
	Tick();
	EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_QUIT);
	EXPECT_EQ(TakeOutput(), Bytes{});
	Shortcut_PerformPending(); // headless, the quit question is answered yes
	EXPECT_TRUE(QuitRequested);
	EXPECT_NE(regs.SpecialFlags & SPCFLAG_BRK, 0u);
	Tick();
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_IKBD_AUTOSEND));
	QuitRequested = false;
	M68000_UnsetSpecial(SPCFLAG_BRK);

	// Without the quit the handler keeps its interval.
	IKBD_Reset(true);
	Push({.type = HostEventType::KeyDown, .key = HOSTKEY_Q, .modifiers = HOSTMOD_RALT});
	Tick();
	EXPECT_FALSE(QuitRequested);
	EXPECT_EQ(regs.SpecialFlags & SPCFLAG_BRK, 0u);
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_IKBD_AUTOSEND, CYCINT_CYCLES_CPU8), 150000 - 4); // Tick runs 4 past it
}

TEST_F(IkbdTest, SnapshotKeepsTheRingAndRefusesImpossibleState)
{
	EndResetWindow();
	Send({0x0F, 0x1B, 0x26, 0x12, 0x24, 0x18, 0x30, 0x00});
	IKBD_SendKey(0x39, true);
	const std::string path = TestData_ScratchDir("ikbd_snapshot") + "/state.sav";
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	ACIA_Snapshot(true);
	IKBD_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	IKBD_Reset(true);
	pAciaIkbd->get_line_rx = nullptr;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	ACIA_Snapshot(false);
	IKBD_Snapshot(false);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(IkbdProcessor.MouseYAxis, -1);
	EXPECT_EQ(IkbdSerial.Clock[3], 0x18);
	EXPECT_FALSE(IkbdResetting);
	EXPECT_EQ(pAciaIkbd->get_line_rx, IKBD_SciTxBit); // line hooks back in place
	EXPECT_EQ(pAciaIkbd->divider, 64);
	EXPECT_EQ(TakeOutput(), Bytes{0x39});

	// Values no save could have written are refused.
	const struct {
		const char *name;
		int32_t *field;
		int32_t value;
	} bad[] = {
		{"ring count 5000", &IkbdKeyboard.OutCount, 5000},
		{"reply delay of 1000 bit times", &IkbdSerial.tx_delay, 1000},
		{"transmitter state 3", &IkbdSerial.tx_state, 3},
		{"mouse scale beyond a byte", &IkbdProcessor.MouseScaleX, 70000},
		{"absolute maximum below zero", &IkbdProcessor.AbsMaxY, -5},
		{"host motion beyond any tick's", &IkbdProcessor.MouseDx, 0x40000000},
	};
	IKBD_SendKey(0x10, true);
	for (const auto &b : bad) {
		SCOPED_TRACE(b.name);
		const int32_t good = *b.field;
		*b.field = b.value;
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
		IKBD_Snapshot(true);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
		*b.field = good;
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		IKBD_Snapshot(false);
		EXPECT_TRUE(MemorySnapShot_HasFailed());
		MemorySnapShot_CloseFile();
		EXPECT_EQ(*b.field, good);
	}
	EXPECT_EQ(TakeOutput(), Bytes{0x10});
}

/*-----------------------------------------------------------------------*/
/* Uploaded programs */

// Sends a known upload after the reset window; the imitation then runs
// from an empty ring.
void Upload(const KnownUpload &upload)
{
	Send(IkbdUpload_Bytes(upload));
	ASSERT_EQ(IkbdExeMode, 1) << upload.title;
	ASSERT_EQ(IkbdKeyboard.OutCount, 0) << upload.title;
}

// The trace lines of uploaded programs written while `run` runs
template <typename F> std::string ExecTrace(F run)
{
	FileCapture trace{TraceFile};
	const uint64_t saved_flags = TraceFlags;
	TraceFlags = TRACE_IKBD_EXEC;
	run();
	TraceFlags = saved_flags;
	return trace.Text();
}

TEST_F(IkbdTest, UploadedCodeIsRecognisedByLoaderAndMainProgramCrc)
{
	// The stand-ins have the CRCs of the programs as the keyboard computes them.
	const std::vector<uint8_t> loader = IkbdUpload_Forge(UPLOAD_CHAOS.loader_size, UPLOAD_CHAOS.loader_crc, 1);
	uint32_t crc;
	Crc32_Init(&crc);
	for (uint8_t b : loader)
		Crc32_AddByte(&crc, b);
	EXPECT_EQ(crc, UPLOAD_CHAOS.loader_crc);

	// A known loader arms its program; Execute enters it and a reset before
	// Execute keeps it armed.
	EndResetWindow();
	Send({0x20, 0xB0, 0x00, static_cast<uint8_t>(loader.size())});
	Send(loader);
	EXPECT_EQ(IkbdExeMode, 0);
	IKBD_Reset(false);
	EndResetWindow();
	Send({0x22, 0xB0, 0x00});
	EXPECT_EQ(IkbdExeMode, 1);
	// The main program's bytes, and the commands among them, go to the
	// loader: 0x80 0x01 does not reset and 0x92 gets no reply.
	Send({0x80, 0x01, 0x92});
	EXPECT_EQ(IkbdExeMode, 1);
	EXPECT_FALSE(IkbdResetting);
	EXPECT_EQ(TakeOutput(), Bytes{});

	// A main program of another length or CRC is never taken for a known one.
	IKBD_Reset(true);
	EndResetWindow();
	KnownUpload wrong_size = UPLOAD_DRAGONNELS;
	wrong_size.main_size++;
	Send(IkbdUpload_Bytes(wrong_size));
	EXPECT_EQ(IkbdExeMode, 1);
	Send({0x00});
	EXPECT_EQ(TakeOutput(), Bytes{}) << "collected as program bytes, not answered";

	// A machine reset ends the mode; the controller answers commands again.
	IKBD_Reset(false);
	EndResetWindow();
	EXPECT_EQ(IkbdExeMode, 0);
	Send({0x92});
	EXPECT_EQ(TakeOutput(), (Bytes{0xF6, 0x00, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, UnknownUploadLeavesTheControllerIdle)
{
	EndResetWindow();
	const Bytes code = {0x0F, 0xCE, 0x00, 0x80, 0x3F, 0x01, 0x20, 0xFE};
	{
		const std::string text = ExecTrace([&] {
			Send({0x20, 0xB0, 0x00, static_cast<uint8_t>(code.size())});
			Send(code); // program bytes: 0x0F would be a command
			Send({0x22, 0xB0, 0x00, 0x92});
		});
		EXPECT_EQ(IkbdProcessor.MouseYAxis, 1);
		EXPECT_NE(text.find("ikbd loadmemory 8 bytes crc=0x"), std::string::npos);
		EXPECT_NE(text.find(" : unknown code\n"), std::string::npos);
		EXPECT_NE(text.find("ikbd execute addr 0xb000 ignored, no custom handler found\n"), std::string::npos);
	}
	EXPECT_EQ(IkbdExeMode, 0);
	EXPECT_EQ(TakeOutput(), (Bytes{0xF6, 0x00, 0, 0, 0, 0, 0, 0}));

	// An unknown upload after a known loader disarms it.
	const Bytes known = IkbdUpload_Bytes(UPLOAD_FROGGIES);
	Send(Bytes(known.begin(), known.begin() + 4 + UPLOAD_FROGGIES.loader_size));
	Send({0x20, 0xB0, 0x00, static_cast<uint8_t>(code.size())});
	Send(code);
	Send({0x22, 0xB0, 0x00, 0x0F});
	EXPECT_EQ(IkbdExeMode, 0);
	EXPECT_EQ(IkbdProcessor.MouseYAxis, -1);
}

TEST_F(IkbdTest, FroggiesImitationAnswersMouseKeysAndButton)
{
	EndResetWindow();
	{
		const std::string text = ExecTrace([] { Upload(UPLOAD_FROGGIES); });
		for (const char *line : {"ikbd loadmemory 32 bytes crc=0x2efb11b1 matches <Froggies Over The Fence Main Menu>\n",
		                         "ikbd execute addr 0xb000 using custom handler\n",
		                         "ikbd custom exe common boot write 0x1b count 1 crc=",
		                         "ikbd custom exe common boot, uploaded code matches <Froggies Over The Fence Main Menu>\n"})
			EXPECT_NE(text.find(line), std::string::npos) << line;
	}
	// Moving left with the left button held (in the controller's relative
	// mouse mode, which the imitation leaves untouched).
	Push(Motion(-4, 0));
	Push(Button(HOSTBUTTON_LEFT, true));
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{}) << "no mouse packets while the program runs";
	Send({4});
	EXPECT_EQ(IkbdSerial.tx_delay, 7000 / 1024);
	EXPECT_EQ(TakeOutput(), (Bytes{0xFC, 0x80, 0xFA, 0x80}));
	Send({1, 2, 0});
	EXPECT_EQ(TakeOutput(), Bytes{0x80}) << "1 sends Y and the button; other bytes nothing";
	// Cursor keys and keypad 0 stand for the mouse and its button.
	Push(Motion(0, 3));
	Push(Button(HOSTBUTTON_LEFT, false));
	Tick();
	IKBD_SendKey(0x4D, true);
	Send({4, 1});
	EXPECT_EQ(TakeOutput(), (Bytes{0xFC, 0x00, 0x06, 0x06, 0x06}));
	IKBD_SendKey(0x4D, false);
	IKBD_SendKey(0x48, true);
	IKBD_SendKey(0x70, true);
	Tick();
	Send({4});
	EXPECT_EQ(TakeOutput(), (Bytes{0xFC, 0x80, 0x80, 0xFA}));
	// A byte with bit 7 set leaves the program: the controller boots.
	Send({0x80});
	EXPECT_EQ(IkbdExeMode, 0);
	EndResetWindow();
	Send({0x92});
	EXPECT_EQ(TakeOutput(), (Bytes{0xF6, 0x00, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, TransbeauceImitationSendsKeysAndJoystickEachTick)
{
	Config.Joysticks[1].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[1].nJoyId = 1;
	EndResetWindow();
	Upload(UPLOAD_TRANSBEAUCE);
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{0x00});
	Send({0x04, 0x01});
	EXPECT_EQ(TakeOutput(), Bytes{}) << "the program takes no bytes";
	// A key event answers at once, and every tick again.
	IKBD_SendKey(0x39, true);
	EXPECT_EQ(TakeOutput(), Bytes{0x80});
	HostJoystick_FakeSetAxis(1, 0, 20000); // right
	HostJoystick_FakeSetButtons(1, 1, 1);  // fire
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{0x88}) << "Space and fire share bit 7";
	HostJoystick_FakeSetAxis(1, 0, 0);
	HostJoystick_FakeSetButtons(1, 0, 1);
	IKBD_SendKey(0x39, false);
	EXPECT_EQ(TakeOutput(), Bytes{0x00});
	const struct {
		uint8_t scancode;
		uint8_t bit;
	} keys[] = {{0x48, 0x01}, {0x50, 0x02}, {0x4B, 0x04}, {0x4D, 0x08}, {0x62, 0x40}};
	for (const auto &k : keys) {
		IKBD_SendKey(k.scancode, true);
		IKBD_SendKey(k.scancode, false);
		EXPECT_EQ(TakeOutput(), (Bytes{k.bit, 0x00})) << std::hex << int(k.scancode);
	}
}

TEST_F(IkbdTest, DragonnelsImitationAnswersEveryByteWithButtonOrMotion)
{
	EndResetWindow();
	Upload(UPLOAD_DRAGONNELS);
	const struct {
		const char *name;
		int dy;
		bool button;
		uint8_t answer;
	} cases[] = {
		{"still", 0, false, 0x00},
		{"up", -2, false, 0xFC},
		{"down", 5, false, 0x04},
		{"button before motion", -2, true, 0x80},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Push(Motion(0, c.dy));
		Push(Button(HOSTBUTTON_LEFT, c.button));
		Tick();
		Send({0x00, 0x55, 0xFF});
		EXPECT_EQ(TakeOutput(), (Bytes{c.answer, c.answer, c.answer}));
	}
}

TEST_F(IkbdTest, ChaosImitationSkipsEightAnswersOnceForEachAndGreetsOncePerRun)
{
	IKBD_RestartChaosForTest();
	EndResetWindow();
	Upload(UPLOAD_CHAOS);
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{0xFE});
	Tick();
	EXPECT_EQ(TakeOutput(), Bytes{});
	Send(Bytes(8, 0x33));
	EXPECT_EQ(TakeOutput(), Bytes{}) << "the first eight bytes are not answered";
	// 6081 answers, each the byte XOR a key that repeats every eight bytes.
	Bytes key;
	for (int i = 0; i < 6081; i++) {
		const uint8_t request = static_cast<uint8_t>(i * 7);
		Send({request});
		const Bytes answer = TakeOutput();
		ASSERT_EQ(answer.size(), 1u) << "request " << i;
		const uint8_t k = answer[0] ^ request;
		if (i < 8)
			key.push_back(k);
		else
			ASSERT_EQ(k, key[i % 8]) << "request " << i;
	}
	Send({0x08 ^ 0x01, 0x33});
	EXPECT_EQ(TakeOutput(), Bytes{}) << "no more answers";
	EXPECT_EQ(IkbdExeMode, 1);
	Send({0x08});
	EXPECT_EQ(IkbdExeMode, 0);

	// The state lasts across resets: after a new upload no greeting comes
	// and nothing is answered.
	IKBD_Reset(true);
	EndResetWindow();
	Upload(UPLOAD_CHAOS);
	Tick();
	Send({0x12});
	EXPECT_EQ(TakeOutput(), Bytes{});
}

TEST_F(IkbdTest, SnapshotContinuesAnImitatedProgram)
{
	const std::string path = TestData_ScratchDir("ikbd_snapshot_upload") + "/state.sav";
	auto save_and_restore = [&] {
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
		IKBD_Snapshot(true);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
		IKBD_Reset(true);
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		IKBD_Snapshot(false);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
	};
	EndResetWindow();
	Upload(UPLOAD_DRAGONNELS);
	Send({0x00});
	save_and_restore();
	EXPECT_EQ(IkbdExeMode, 1);
	EXPECT_EQ(TakeOutput(), Bytes{}) << "the ring starts empty";
	Push(Button(HOSTBUTTON_LEFT, true));
	Tick();
	Send({0x00});
	EXPECT_EQ(TakeOutput(), Bytes{0x80});

	// Taken while the main program was still arriving: the controller's own
	// firmware goes on.
	IKBD_Reset(true);
	EndResetWindow();
	const Bytes bytes = IkbdUpload_Bytes(UPLOAD_DRAGONNELS);
	Send(Bytes(bytes.begin(), bytes.end() - 10));
	save_and_restore();
	EXPECT_EQ(IkbdExeMode, 0);
}

} // namespace
