// The keyboard processor on the running machine: a test ROM sends commands
// through the keyboard ACIA and reads the replies, then host key presses,
// mouse moves and buttons from the scripted event queue reach it as ST key
// codes and mouse and joystick packets.
#include <gtest/gtest.h>

#include <vector>

#include "configuration.h"
#include "host/hostevents.h"
#include "io/ikbd.h"
#include "support/guestmachine.h"
#include "main.h"
#include "video/screen.h"
#include "video/video.h"

namespace {

constexpr uint32_t COUNT = 0x400, STAGE = 0x402, BUFFER = 0x1000;

std::vector<uint8_t> Received(const GuestMachine &machine)
{
	std::vector<uint8_t> bytes;
	const int count = machine.ReadWord(COUNT);
	for (int i = 0; i < count && i < 256; i++)
		bytes.push_back(machine.ReadByte(BUFFER + i));
	return bytes;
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

} // namespace
