// The keyboard processor on the running machine: a test ROM sends commands
// through the keyboard ACIA and reads the replies, then host key presses,
// mouse moves and buttons from the scripted event queue reach it as ST key
// codes and mouse and joystick packets. A second program uploads code
// into the keyboard as some programs do and talks to the imitation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "configuration.h"
#include "stmemory.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "io/ikbd.h"
#include "io/joy.h"
#include "support/guestmachine.h"
#include "support/ikbdupload.h"
#include "support/testdata.h"
#include "gui/shortcut.h"
#include "main.h"
#include "video/screen.h"
#include "video/video.h"

namespace {

constexpr uint32_t COUNT = 0x400, STAGE = 0x402, BUFFER = 0x1000;

// `count` bytes from `address` of the guest's RAM
std::vector<uint8_t> GuestBytes(const GuestMachine &machine, uint32_t address, uint32_t count)
{
	std::vector<uint8_t> bytes;
	for (uint32_t i = 0; i < count; i++)
		bytes.push_back(machine.ReadByte(address + i));
	return bytes;
}

std::vector<uint8_t> Received(const GuestMachine &machine)
{
	return GuestBytes(machine, BUFFER, std::min<uint32_t>(machine.ReadWord(COUNT), 256));
}

HostEvent Key(int key, bool down)
{
	return {.type = down ? HostEventType::KeyDown : HostEventType::KeyUp, .key = key};
}

class IkbdGuest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_vbl = VblCounter;
		saved_zoom_x = HostScreen.HostZoomX;
		saved_zoom_y = HostScreen.HostZoomY;
		HostEvents_UseScript(true);
		// An unzoomed window whose pointer was not just warped: each host
		// motion reaches the keyboard as it is.
		IgnoreNextMouseMotion = false;
		HostScreen.HostZoomX = HostScreen.HostZoomY = 1;
	}
	void TearDown() override
	{
		HostEvents_UseScript(false);
		VblCounter = saved_vbl;
		IgnoreNextMouseMotion = false;
		HostScreen.HostZoomX = saved_zoom_x;
		HostScreen.HostZoomY = saved_zoom_y;
	}
	int32_t saved_vbl = 0;
	int32_t saved_zoom_x = 1, saved_zoom_y = 1;
};

TEST_F(IkbdGuest, RepliesKeysMouseAndJoystickReachTheGuestThroughTheAcia)
{
	GuestMachine machine;
	machine.Cfg().Joysticks[1].nJoystickMode = JOYSTICK_KEYBOARD; // cursor keys
	ASSERT_TRUE(machine.BootRom("ikbd_rom"));
	machine.RunVbls(8); // the reset answer comes 502000 cycles after the boot
	ASSERT_EQ(machine.ReadWord(STAGE), 1) << "the commands were not answered";
	EXPECT_EQ(Received(machine), (std::vector<uint8_t>{
		0xF1,                                     // reset answer
		0xFC, 0x26, 0x12, 0x31, 0x23, 0x59, 0x30, // the clock as set
		0xF6, 0x00, 0, 0, 0, 0, 0, 0}));          // a mouse is there

	// Mouse and joystick reports start with the 21st frame after a reset,
	// which the video part counts; until it exists the test moves it on.
	VblCounter = 21;
	// A window an earlier test left open was warped and zoomed by the
	// boot's screen reset; the host window is not the machine's state.
	IgnoreNextMouseMotion = false;
	HostScreen.HostZoomX = HostScreen.HostZoomY = 1;
	// The keyboard keeps host motion across a reset for its next report:
	// none is left from an earlier test's host.
	IkbdProcessor.MouseDx = IkbdProcessor.MouseDy = 0;
	HostEvents_Push(Key('a', true));
	HostEvents_Push(Key('a', true)); // host auto-repeat: no second make code
	HostEvents_Push(Key('a', false));
	HostEvents_Push(Key(13, true));  // Return
	HostEvents_Push(Key(13, false));
	HostEvents_Push({.type = HostEventType::MouseMotion, .dx = 5, .dy = -3});
	machine.RunVbls(4);
	// One host event at a time, each followed by the keyboard's reports.
	const HostEvent steps[] = {
		{.type = HostEventType::MouseButtonDown, .button = HOSTBUTTON_LEFT},
		{.type = HostEventType::MouseButtonUp, .button = HOSTBUTTON_LEFT},
		Key(273, true),  // Up: joystick 1 in keyboard mode
		Key(273, false),
	};
	for (const HostEvent &event : steps) {
		HostEvents_Push(event);
		machine.RunVbls(2);
	}
	const std::vector<uint8_t> all = Received(machine);
	ASSERT_GE(all.size(), 16u);
	EXPECT_EQ(std::vector<uint8_t>(all.begin() + 16, all.end()), (std::vector<uint8_t>{
		0x1E, 0x9E, 0x1C, 0x9C, // 'a' and Return, make and break
		0xF8, 0x05, 0xFD,       // relative mouse packet
		0xFA, 0x00, 0x00,       // left button down
		0xF8, 0x00, 0x00,       // and up
		0xFF, 0x01,             // joystick 1 up
		0xFF, 0x00}));          // and back
}

// Shortcuts pressed within one frame act at its end in the order given,
// none in place of another, and what the user did after them follows them:
// the keys typed reach the guest, a quit comes last. (The keyboard polls
// the host eight times a frame, as a guest's fast joystick monitoring
// makes it; a key pressed first puts the shortcuts in the middle of a
// frame.)
TEST_F(IkbdGuest, ShortcutsOfOneFrameActInTheirOrderAndWhatFollowsThemComesAfter)
{
	const auto alt = [](int key) {
		return HostEvent{.type = HostEventType::KeyDown, .key = key, .modifiers = HOSTMOD_LALT};
	};
	const struct {
		const char *name;
		std::vector<HostEvent> events;
		bool fast_forward; // Alt+W acted
		bool quits;        // Alt+Q ended the run
		std::vector<uint8_t> keys; // what the guest took after the shortcuts
	} rows[] = {
	    {"Alt+W, Alt+K, A typed", {Key('b', true), alt('w'), alt('k'), Key('a', true), Key('a', false)}, true, false,
	     {0x30, 0x1E, 0x9E}},
	    {"Alt+K, then Alt+Q", {Key('b', true), alt('k'), alt('q')}, false, true, {0x30}},
	    {"Alt+K, then the window's close", {Key('b', true), alt('k'), {.type = HostEventType::Quit}}, false, true, {0x30}},
	    {"Alt+K, then a signal", {Key('b', true), alt('k'), {.type = HostEventType::Terminate}}, false, true, {0x30}},
	};
	const std::string snapshot = TestData_ScratchDir("ikbd-shortcuts") + "/K.SAV";
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("ikbd_rom"));
		machine.RunVbls(8);
		ASSERT_EQ(machine.ReadWord(STAGE), 1) << "the commands were not answered";
		const size_t before = Received(machine).size();
		std::filesystem::remove(snapshot);
		snprintf(Config.Memory.szMemoryCaptureFileName, sizeof(Config.Memory.szMemoryCaptureFileName), "%s",
		         snapshot.c_str());
		Config.Memory.bAutoSave = false;
		Config.Log.bConfirmQuit = false;
		Config.System.bFastForward = false;
		Config.Shortcut.withModifier[SHORTCUT_FASTFORWARD] = 'w';
		Config.Shortcut.withModifier[SHORTCUT_SAVEMEM] = 'k';
		Config.Shortcut.withModifier[SHORTCUT_QUIT] = 'q';
		IkbdKeyboard.AutoSendCycles = 20000;
		for (const HostEvent &event : row.events)
			HostEvents_Push(event);
		EXPECT_EQ(Main_RunVbls(4) < 4, row.quits) << "the run ended by a quit";
		EXPECT_EQ(Config.System.bFastForward, row.fast_forward) << "Alt+W";
		EXPECT_GT(std::filesystem::exists(snapshot) ? std::filesystem::file_size(snapshot) : 0, 3u)
		    << "Alt+K's snapshot was not saved";
		const std::vector<uint8_t> all = Received(machine);
		EXPECT_EQ(std::vector<uint8_t>(all.begin() + static_cast<long>(std::min(before, all.size())), all.end()),
		          row.keys);
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left)) << "an event was not taken";
		Config.System.bFastForward = false;
	}
}

/*-----------------------------------------------------------------------*/
/* Uploaded programs: ikbdupload_rom runs a script of bytes to send */

constexpr uint32_t UPLOAD_COUNT = 0x400, SCRIPT_LEN = 0x404, LOOP_FROM = 0x406, SCRIPT = 0x2000,
                   UPLOAD_BUFFER = 0x10000;
constexpr uint8_t NO_SEND = 0x80, RESET_FIRST = 0x40;
constexpr uint16_t NO_LOOP = 0xFFFF;

struct Entry {
	uint8_t byte;
	uint8_t flags_and_wait; // NO_SEND, RESET_FIRST, bytes to wait for
};

class UploadScript {
public:
	// The reset answer first, then the upload.
	explicit UploadScript(const KnownUpload &upload)
	{
		Add({0, NO_SEND | 1});
		AddUpload(upload);
	}
	void Add(Entry e) { entries.push_back(e); }
	void AddUpload(const KnownUpload &upload)
	{
		for (uint8_t b : IkbdUpload_Bytes(upload))
			Add({b, 0});
	}
	int Size() const { return static_cast<int>(entries.size()); }
	// Written before the program runs, or between runs: the program reads
	// the length and the loop start each time it reaches the end.
	void Write(uint16_t loop_from = NO_LOOP) const
	{
		for (size_t i = 0; i < entries.size(); i++) {
			STMemory_WriteByte(SCRIPT + 2 * static_cast<uint32_t>(i), entries[i].byte);
			STMemory_WriteByte(SCRIPT + 2 * static_cast<uint32_t>(i) + 1, entries[i].flags_and_wait);
		}
		STMemory_WriteWord(LOOP_FROM, loop_from);
		STMemory_WriteWord(SCRIPT_LEN, static_cast<uint16_t>(entries.size()));
	}

private:
	std::vector<Entry> entries;
};

std::vector<uint8_t> UploadReceived(const GuestMachine &machine)
{
	return GuestBytes(machine, UPLOAD_BUFFER, std::min<uint32_t>(machine.ReadLong(UPLOAD_COUNT), 0x10000));
}

// Answers of `size` bytes each from `first` on, with repeats of the same
// answer counted once: what the imitation answered as the input changed.
std::vector<std::vector<uint8_t>> Runs(const std::vector<uint8_t> &bytes, size_t first, size_t size)
{
	std::vector<std::vector<uint8_t>> runs;
	for (size_t i = first; i + size <= bytes.size(); i += size) {
		std::vector<uint8_t> answer(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + size));
		if (runs.empty() || runs.back() != answer)
			runs.push_back(answer);
	}
	return runs;
}

HostEvent MouseButton(bool down)
{
	return {.type = down ? HostEventType::MouseButtonDown : HostEventType::MouseButtonUp, .button = HOSTBUTTON_LEFT};
}
HostEvent MouseMotion(int dx, int dy) { return {.type = HostEventType::MouseMotion, .dx = dx, .dy = dy}; }

class IkbdUploadGuest : public IkbdGuest {
protected:
	// Boots the program with its script; the upload is through after `vbls`.
	bool Start(GuestMachine &machine, const UploadScript &script, uint16_t loop_from, int vbls)
	{
		if (!machine.BootRom("ikbdupload_rom"))
			return false;
		script.Write(loop_from);
		// Reports and the imitations' ticks start with the 21st frame after a
		// reset, which the video part counts; until it exists the test moves it on.
		VblCounter = 21;
		IkbdProcessor.MouseDx = IkbdProcessor.MouseDy = 0;
		machine.RunVbls(vbls);
		return IkbdExeMode == 1;
	}
};

TEST_F(IkbdUploadGuest, FroggiesAnswersItsRequestsWithMouseAndButton)
{
	GuestMachine machine;
	UploadScript script(UPLOAD_FROGGIES);
	const int loop = script.Size();
	script.Add({4, 4}); // the menu asks for the mouse again and again
	ASSERT_TRUE(Start(machine, script, static_cast<uint16_t>(loop), 20));
	machine.RunVbls(3);
	HostEvents_Push(MouseMotion(-5, 0));
	HostEvents_Push(MouseButton(true));
	machine.RunVbls(3);
	HostEvents_Push(MouseButton(false));
	machine.RunVbls(3);
	// A byte with bit 7 set ends the program: the keyboard boots and answers
	// commands again.
	script.Add({0x80, 0});
	script.Add({0, NO_SEND | 1});
	script.Add({0x92, 8});
	script.Write();
	machine.RunVbls(6);

	const std::vector<uint8_t> all = UploadReceived(machine);
	ASSERT_GE(all.size(), 1 + 4 * 4 + 9u);
	EXPECT_EQ(all[0], 0xF1);
	const std::vector<uint8_t> tail(all.end() - 9, all.end());
	EXPECT_EQ(tail, (std::vector<uint8_t>{0xF1, 0xF6, 0x00, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(Runs(std::vector<uint8_t>(all.begin(), all.end() - 9), 1, 4), (std::vector<std::vector<uint8_t>>{
		{0xFC, 0x00, 0x00, 0x00},   // still
		{0xFC, 0x80, 0xFA, 0x80},   // moving left, button held
		{0xFC, 0x80, 0x80, 0x80},   // held, no more motion
		{0xFC, 0x00, 0x00, 0x00}})); // released
}

TEST_F(IkbdUploadGuest, TransbeauceSendsKeysAndJoystickEveryTick)
{
	HostJoystick_UseFake(2);
	GuestMachine machine;
	machine.Cfg().Joysticks[1].nJoystickMode = JOYSTICK_REALSTICK;
	machine.Cfg().Joysticks[1].nJoyId = 1;
	Joy_Init(); // the program's start-up opens the host's sticks
	UploadScript script(UPLOAD_TRANSBEAUCE);
	const bool started = Start(machine, script, NO_LOOP, 20);
	const uint32_t before = machine.ReadLong(UPLOAD_COUNT);
	machine.RunVbls(3);
	HostEvents_Push(Key(' ', true));
	HostJoystick_FakeSetAxis(1, 0, 20000); // right
	HostJoystick_FakeSetButtons(1, 1, 1);  // fire
	machine.RunVbls(3);
	HostEvents_Push(Key(' ', false));
	HostJoystick_FakeSetAxis(1, 0, 0);
	HostJoystick_FakeSetButtons(1, 0, 1);
	machine.RunVbls(3);
	const uint32_t after = machine.ReadLong(UPLOAD_COUNT);
	const std::vector<uint8_t> all = UploadReceived(machine);
	HostJoystick_UseFake(0, true);
	ASSERT_TRUE(started);
	EXPECT_GE(after - before, 9u) << "one byte at each tick";
	EXPECT_EQ(Runs(all, 1, 1), (std::vector<std::vector<uint8_t>>{{0x00}, {0x88}, {0x00}}))
		<< "Space and fire share bit 7, right is bit 3";
}

TEST_F(IkbdUploadGuest, DragonnelsAnswersEachByteWithButtonOrMotion)
{
	GuestMachine machine;
	UploadScript script(UPLOAD_DRAGONNELS);
	const int loop = script.Size();
	script.Add({0x00, 1});
	ASSERT_TRUE(Start(machine, script, static_cast<uint16_t>(loop), 20));
	machine.RunVbls(2);
	HostEvents_Push(MouseMotion(0, -3));
	HostEvents_Push(MouseButton(true));
	machine.RunVbls(3);
	HostEvents_Push(MouseMotion(0, -3));
	HostEvents_Push(MouseButton(false));
	machine.RunVbls(3);
	HostEvents_Push(MouseMotion(0, 3));
	machine.RunVbls(3);
	EXPECT_EQ(Runs(UploadReceived(machine), 1, 1), (std::vector<std::vector<uint8_t>>{
		{0x00}, {0x80}, {0xFC}, {0x00}, {0x04}, {0x00}})) << "the button before the motion";
}

TEST_F(IkbdUploadGuest, ChaosGreetsOnceSkipsEightAndAnswersXoredAcrossAReset)
{
	IKBD_RestartChaosForTest();
	GuestMachine machine;
	UploadScript script(UPLOAD_CHAOS);
	script.Add({0, NO_SEND | 1}); // the greeting
	std::vector<uint8_t> requests;
	for (int i = 0; i < 8; i++)
		script.Add({0x33, 0}); // not answered
	auto ask = [&](int n) {
		for (int i = 0; i < n; i++) {
			const uint8_t r = static_cast<uint8_t>(0x41 + 13 * requests.size());
			requests.push_back(r);
			script.Add({r, 1});
		}
	};
	ask(20);
	// The RESET instruction resets the keyboard; the program is uploaded
	// again and goes on where it was, with no second greeting.
	script.Add({0, RESET_FIRST | NO_SEND | 1});
	script.AddUpload(UPLOAD_CHAOS);
	ask(12);
	ASSERT_TRUE(Start(machine, script, NO_LOOP, 48));
	const std::vector<uint8_t> all = UploadReceived(machine);
	ASSERT_EQ(all.size(), 1 + 1 + 20 + 1 + 12u);
	EXPECT_EQ(all[0], 0xF1);
	EXPECT_EQ(all[1], 0xFE);
	EXPECT_EQ(all[22], 0xF1);
	std::vector<uint8_t> answers(all.begin() + 2, all.begin() + 22);
	answers.insert(answers.end(), all.begin() + 23, all.end());
	for (size_t i = 8; i < answers.size(); i++)
		EXPECT_EQ(answers[i] ^ requests[i], answers[i - 8] ^ requests[i - 8]) << "answer " << i;
}

} // namespace
