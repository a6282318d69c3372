// The machine's picture reaches the host: a test ROM draws a known screen,
// which shows in the host surface of a headless run and in the AVI file a
// headless `dovrin --run-vbls N --avirecord` writes; colour writes show
// where the beam was and leave the rest of the palette as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/hostdisplay.h"
#include "support/desktop.h"
#include "support/display.h"
#include "support/guestmachine.h"
#include "support/pngread.h"
#include "support/xdisplay.h"
#include "video/resolution.h"
#include "video/screen.h"

namespace {

constexpr Rgb RED = {238, 0, 0}, GREEN = {0, 238, 0}, BLUE = {0, 0, 238}, BLACK = {0, 0, 0};

// The default host mode on a 1024 x 768 desktop is 832 x 588: the picture
// doubled, 48 pixels of side border and 29 border lines above it.
constexpr int LEFT = 2 * 48, TOP = 2 * 29;

class DisplayGuestTest : public DisplayTest {};

TEST_F(DisplayGuestTest, TheGuestScreenShowsInTheHostSurface)
{
	GuestMachine machine;
	machine.Cfg().Screen.nFrameSkips = 0; // every frame drawn, also the last one
	StartScreen();
	ASSERT_TRUE(machine.BootRom("display_rom"));
	machine.RunVbls(3);
	ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
	SDL_Surface *s = HostScreen.Surface;
	ASSERT_EQ(s->w, 832);
	ASSERT_EQ(s->h, 588);
	EXPECT_EQ(Display_Pixel(s, LEFT, TOP), RED);
	EXPECT_EQ(Display_Pixel(s, LEFT + 1, TOP + 1), RED);
	EXPECT_EQ(Display_Pixel(s, LEFT + 2, TOP), GREEN);
	EXPECT_EQ(Display_Pixel(s, LEFT + 4, TOP), BLACK);
	EXPECT_EQ(Display_Pixel(s, LEFT + 639, TOP + 399), BLUE);
	EXPECT_EQ(Display_Pixel(s, LEFT - 1, TOP), BLACK);
	EXPECT_GT(HostHeadless.presents, 0);
}

// A colour written in the middle of each line (ste_rom.s: colour 0 at cycle
// 100 of every display line) shows from the middle of that line on: the
// converter replays the colour changes at their beam positions.
TEST_F(DisplayGuestTest, ColourChangesShowWhereTheBeamWas)
{
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_STE;
	machine.Cfg().Screen.nSpec512Threshold = 1;
	machine.Cfg().Screen.nFrameSkips = 0;
	StartScreen();
	ASSERT_TRUE(machine.BootRom("ste_rom"));
	machine.RunVbls(6);
	SDL_Surface *s = HostScreen.Surface;
	for (int line : {120, 150, 200}) {
		SCOPED_TRACE(line);
		const int y = 2 * (line - 34); // 34: the first line a 50 Hz frame shows
		const Rgb left = Display_Pixel(s, LEFT + 4, y), right = Display_Pixel(s, LEFT + 600, y);
		EXPECT_NE(left, right) << "the change did not show in the middle of the line";
		// The next line starts with the colour this one ended with.
		EXPECT_EQ(Display_Pixel(s, LEFT + 4, y + 2), right);
	}
}

// A frame with one palette write is replayed from the frame's palette:
// colourwrite_rom.s sets colour 1 to its own value once a frame, in the
// middle of the picture, and every line still shows all sixteen colours.
TEST_F(DisplayGuestTest, OneColourWriteAFrameKeepsThePalette)
{
	GuestMachine machine;
	machine.Cfg().Screen.nFrameSkips = 0;
	ASSERT_EQ(machine.Cfg().Screen.nSpec512Threshold, 1); // every frame with a write is replayed
	StartScreen();
	ASSERT_TRUE(machine.BootRom("colourwrite_rom"));
	machine.RunVbls(6);
	ASSERT_GE(machine.ReadLong(0x400), 4u) << "frames the program saw";
	// The palette of the ROM as host colours: each ST level n is 34 x n.
	const uint16_t palette[16] = {0x002, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777,
				      0x300, 0x030, 0x003, 0x330, 0x303, 0x033, 0x333, 0x740};
	SDL_Surface *s = HostScreen.Surface;
	for (int line : {0, 50, 99, 100, 101, 150, 199}) {
		for (int block = 0; block < 20; block++) {
			SCOPED_TRACE(testing::Message() << "line " << line << " block " << block);
			const uint16_t c = palette[block & 15];
			const Rgb want = {34 * (c >> 8), 34 * ((c >> 4) & 7), 34 * (c & 7)};
			ASSERT_EQ(Display_Pixel(s, LEFT + 2 * (16 * block + 8), TOP + 2 * line), want);
		}
	}
}

// Runs `dovrin` on the display ROM for five frames.
DovrinRun RunDovrinOnTheDisplayRom(const char *video_driver, const std::string &env = "",
                                   const std::string &options = "")
{
	return Desktop_RunDovrinOnRom("display_rom", 5, video_driver, env, options);
}

// Checks a run's recording of the display ROM's picture.
void CheckTheRecordedPicture(const DovrinRun &run)
{
	ASSERT_EQ(run.status, 0) << run.output;
	EXPECT_EQ(run.frames, 5);
	const PngImage &png = run.last;
	ASSERT_TRUE(png.ok);
	EXPECT_EQ(png.width, 832);
	EXPECT_EQ(png.height, 588);
	auto at = [&](int x, int y) { return Rgb{png.R(x, y), png.G(x, y), png.B(x, y)}; };
	EXPECT_EQ(at(LEFT, TOP), RED);
	EXPECT_EQ(at(LEFT + 2, TOP), GREEN);
	EXPECT_EQ(at(LEFT + 639, TOP + 399), BLUE);
	EXPECT_EQ(at(LEFT + 4, TOP), BLACK);
}

TEST(DisplaySystem, HeadlessRunRecordsTheMachinesPictureIntoAnAvi) { CheckTheRecordedPicture(RunDovrinOnTheDisplayRom("dummy")); }

// A maximum size larger than the host can show is cut to its desktop (the
// dummy driver's 1024 x 768) with a warning; the program runs on. The
// monochrome monitor's picture takes the generic path, which zooms up to
// that maximum or, with --force-max, takes it whole.
TEST(DisplaySystem, HugeMaximumSizeIsCutToTheDesktop)
{
	struct Case {
		const char *options;
		int width, height;
	};
	const Case cases[] = {
		{"--monitor mono --max-width 8192 --max-height 8192", 640, 436},
		{"--monitor mono --max-width 8192 --max-height 8192 --force-max on", 1024, 768},
		{"--max-width 8192 --max-height 8192 --force-max on", 832, 588},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.options);
		const DovrinRun run = RunDovrinOnTheDisplayRom("dummy", "", c.options);
		ASSERT_EQ(run.status, 0) << run.output;
		EXPECT_NE(run.output.find("WARNING: max resolution 8192x8192 is larger than the host can show, using "
		                          "1024x768!"),
		          std::string::npos)
		    << run.output;
		EXPECT_EQ(run.frames, 5);
		ASSERT_TRUE(run.last.ok);
		EXPECT_EQ(run.last.width, c.width);
		EXPECT_EQ(run.last.height, c.height);
	}
}

// The same run with its OpenGL window on a virtual X display.
TEST(DisplayWindow, DovrinRunsInItsWindowAndRecordsThePicture)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	CheckTheRecordedPicture(RunDovrinOnTheDisplayRom("x11"));
}

// A borderless or full-screen window of the environment's geometry is kept
// within the desktop (the virtual display's 1600 x 1200); one of no size
// takes the default 640 x 480. The picture is recorded as ever.
TEST(DisplayWindow, WindowGeometryFromTheEnvironmentIsKeptShowable)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	struct Case {
		const char *env, *message;
	};
	const Case cases[] = {
		{"QORN_FULLSCREEN=1 QORN_GEOMETRY=0,0,100000,100000", "window size 100000x100000 cannot be shown, using 1600x1200!"},
		{"QORN_FULLSCREEN=2 QORN_GEOMETRY=0,0,100000,900", "window size 100000x900 cannot be shown, using 1600x900!"},
		{"QORN_FULLSCREEN=1 QORN_GEOMETRY=10,10,-5,-5", "window size -5x-5 cannot be shown, using 640x480!"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.env);
		const DovrinRun run = RunDovrinOnTheDisplayRom("x11", c.env);
		EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
		CheckTheRecordedPicture(run);
	}
}

} // namespace
