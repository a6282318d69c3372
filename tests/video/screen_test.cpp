// Host window, presentation geometry and host mode selection, on the
// headless display.
#include "video/screen.h"

#include <cstdlib>

#include "host/hostdisplay.h"
#include "support/display.h"
#include "support/tempfolder.h"
#include "video/avirecord.h"
#include "video/resolution.h"
#include "video/statusbar.h"

namespace {

class ScreenWindowTest : public DisplayTest {
protected:
	void TearDown() override
	{
		unsetenv("QORN_FULLSCREEN");
		unsetenv("QORN_GEOMETRY");
		unsetenv("FILTER_HORIZ_ZOOM");
		DisplayTest::TearDown();
	}
};

// The picture fitted into the window with its aspect kept, then stretched
// by the filter zoom; the geometry maps window pixels back to the surface.
TEST_F(ScreenWindowTest, QuadPlacementFollowsWindowSurfaceAndFilterZoom)
{
	struct Case {
		const char *fullscreen, *geometry, *zoom;
		int surface_w, surface_h;
		int window_w, window_h;
		HostWindowKind kind;
		double quad_left, quad_top, scale_x, scale_y;
	};
	const double s = 576.0 / 588.0;
	const Case cases[] = {
		// A framed window has the surface's size: the quad covers it 1:1.
		{nullptr, nullptr, nullptr, 832, 588, 832, 588, HostWindowKind::Framed, 0, 0, 1, 1},
		// 832 x 588 in 1024 x 576: quad 815 x 576 centred horizontally.
		{"1", "0,0,1024,576", nullptr, 832, 588, 1024, 576, HostWindowKind::Borderless, 104.5, 0, s, s},
		// Without a geometry the borderless window is 640 x 480 at (0, 0).
		{"1", nullptr, nullptr, 320, 240, 640, 480, HostWindowKind::Borderless, 0, 0, 2, 2},
		// Twice as wide as the fitted quad and still centred.
		{"1", "0,0,1024,576", "2", 832, 588, 1024, 576, HostWindowKind::Borderless, 512 - 815, 0, 2 * s, s},
		{"2", "0,0,1024,576", nullptr, 832, 588, 1024, 576, HostWindowKind::FullScreen, 104.5, 0, s, s},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.surface_w << "x" << c.surface_h << " mode " << (c.fullscreen ? c.fullscreen : "0")
						<< (c.zoom ? " zoom" : ""));
		unsetenv("QORN_FULLSCREEN");
		unsetenv("QORN_GEOMETRY");
		unsetenv("FILTER_HORIZ_ZOOM");
		if (c.fullscreen)
			setenv("QORN_FULLSCREEN", c.fullscreen, 1);
		if (c.geometry)
			setenv("QORN_GEOMETRY", c.geometry, 1);
		if (c.zoom)
			setenv("FILTER_HORIZ_ZOOM", c.zoom, 1);
		HostScreen.FilterZoomX = HostScreen.FilterZoomY = 1.0;
		ASSERT_TRUE(Screen_OpenWindow(c.surface_w, c.surface_h, 32, true));
		EXPECT_EQ(HostHeadless.kind, c.kind);
		EXPECT_EQ(HostHeadless.window_w, c.window_w);
		EXPECT_EQ(HostHeadless.window_h, c.window_h);
		EXPECT_EQ(HostScreen.Surface->w, c.surface_w);
		EXPECT_EQ(HostScreen.Surface->h, c.surface_h);
		const int presents = HostHeadless.presents;
		Screen_PresentGl();
		EXPECT_EQ(HostHeadless.presents, presents + 1);
		const PresentGeometryRecord &g = HostScreen.PresentGeometry;
		EXPECT_NEAR(g.QuadLeft, c.quad_left, 1e-9);
		EXPECT_NEAR(g.QuadTop, c.quad_top, 1e-9);
		EXPECT_NEAR(g.ScaleX, c.scale_x, 1e-9);
		EXPECT_NEAR(g.ScaleY, c.scale_y, 1e-9);
		// The matrix the display got puts the quad's corners on the window.
		const double *m = HostHeadless.last_modelview;
		EXPECT_NEAR(m[12] - m[0], c.quad_left, 1e-9);
		EXPECT_NEAR(m[13] + m[5], c.quad_top + c.surface_h * c.scale_y, 1e-6);
	}
}

// The same size keeps surface, window and recording, whatever depth the
// mode selection asks for; a forced change or a new size makes them again
// and stops the recording first.
TEST_F(ScreenWindowTest, SameSizeKeepsWindowAndRecordingAtEveryDepth)
{
	ASSERT_TRUE(Screen_OpenWindow(320, 220, 32, false));
	SDL_Surface *first = HostScreen.Surface;
	const int opened = HostHeadless.windows_opened;
	const TempFolder folder("screen-test");
	const std::string avi = folder / "run.avi";
	ASSERT_TRUE(AviStartRecording(avi.c_str(), false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	for (int depth : {32, 0, 16, 24}) {
		SCOPED_TRACE(depth);
		EXPECT_FALSE(Screen_OpenWindow(320, 220, depth, false));
		EXPECT_EQ(HostScreen.Surface, first);
		EXPECT_EQ(HostHeadless.windows_opened, opened);
		EXPECT_TRUE(Avi_IsRecording());
	}
	EXPECT_TRUE(Screen_OpenWindow(320, 220, 32, true));
	EXPECT_FALSE(Avi_IsRecording());
	EXPECT_EQ(HostHeadless.windows_opened, opened + 1);
	EXPECT_TRUE(Screen_OpenWindow(640, 436, 32, false));
	EXPECT_EQ(HostScreen.Surface->w, 640);
	EXPECT_EQ(HostScreen.Surface->h, 436);
	// The host surface is 32-bit with the bytes R, G, B, A in memory.
	EXPECT_EQ(HostScreen.Surface->format->BitsPerPixel, 32);
	EXPECT_EQ(HostScreen.Surface->format->Rmask, 0x000000FFu);
	EXPECT_EQ(HostScreen.Surface->format->Bmask, 0x00FF0000u);
}

class ResolutionTest : public DisplayTest {};

TEST_F(ResolutionTest, DesktopSizeAndConfiguredMaximum)
{
	struct Case {
		int desktop_w, desktop_h, max_w, max_h;
		int want_desktop_w, want_desktop_h, want_max_w, want_max_h;
	};
	const Case cases[] = {
		{640, 400, 832, 588, 640, 400, 832, 588},
		{639, 480, 832, 588, 832, 588, 832, 588},   // too small: the ST's optimum
		{1920, 1080, 0, 600, 1920, 1080, 1920, 1080}, // one unset value: both from the desktop
		{1920, 1080, 1024, 0, 1920, 1080, 1920, 1080},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.desktop_w << "x" << c.desktop_h);
		HostHeadless.desktop_w = c.desktop_w;
		HostHeadless.desktop_h = c.desktop_h;
		Config.Screen.nMaxWidth = c.max_w;
		Config.Screen.nMaxHeight = c.max_h;
		Resolution_Init();
		int w, h;
		Resolution_GetDesktopSize(&w, &h);
		EXPECT_EQ(w, c.want_desktop_w);
		EXPECT_EQ(h, c.want_desktop_h);
		EXPECT_EQ(Config.Screen.nMaxWidth, c.want_max_w);
		EXPECT_EQ(Config.Screen.nMaxHeight, c.want_max_h);
	}
}

TEST_F(ResolutionTest, LargestModeAndBestFit)
{
	HostHeadless.mode_count = 3;
	HostHeadless.modes[0] = {1920, 1080};
	HostHeadless.modes[1] = {1024, 768};
	HostHeadless.modes[2] = {800, 600};
	Config.Screen.nMaxWidth = 1024;
	Config.Screen.nMaxHeight = 2000;
	int w, h;
	// Larger than the maximum in one dimension only: the mode stays.
	Resolution_GetMaxSize(&w, &h, 32, false);
	EXPECT_EQ(w, 1920);
	EXPECT_EQ(h, 1080);
	Config.Screen.nMaxWidth = 1000;
	Config.Screen.nMaxHeight = 700;
	Resolution_GetMaxSize(&w, &h, 32, false);
	EXPECT_EQ(w, 1000);
	EXPECT_EQ(h, 700);
	// The smallest mode that holds the wanted size.
	w = 700;
	h = 590;
	Resolution_PickMode(&w, &h, 32, false);
	EXPECT_EQ(w, 800);
	EXPECT_EQ(h, 600);
	// Nothing fits: the wanted size stays.
	w = 2000;
	h = 590;
	Resolution_PickMode(&w, &h, 32, false);
	EXPECT_EQ(w, 2000);
	EXPECT_EQ(h, 590);
	Config.Screen.bForceMax = true;
	Resolution_PickMode(&w, &h, 32, false);
	EXPECT_EQ(w, 1000);
	EXPECT_EQ(h, 700);
}

// The ST path: doubling, borders and the status bar for a maximum size.
TEST_F(ResolutionTest, StModeSelection)
{
	struct Case {
		int max_w, max_h, res;
		bool overscan;
		int surface_w, surface_h, zoom_x, zoom_y, side, top, bottom;
		StConverterFn low;
	};
	const Case cases[] = {
		{800, 600, 0, true, 768, 588, 2, 2, 32, 29, 47, StConv_LowDoubled640},
		{700, 430, 0, true, 416, 296, 1, 1, 48, 29, 47, StConv_Low320},
		{832, 588, 0, true, 832, 588, 2, 2, 48, 29, 47, StConv_LowDoubled640},
		{832, 588, 0, false, 640, 436, 2, 2, 0, 0, 0, StConv_LowDoubled640},
		{600, 400, 0, false, 320, 220, 1, 1, 0, 0, 0, StConv_Low320},
		// Medium resolution: 640 wide, each line twice.
		{832, 588, 1, true, 832, 588, 1, 2, 48, 29, 47, StConv_Low320},
		// Few lines to spare: shared between top and bottom.
		{640, 480, 0, true, 640, 480, 2, 2, 0, 11, 11, StConv_LowDoubled640},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.max_w << "x" << c.max_h << " res " << c.res << " overscan " << c.overscan);
		Config.Screen.nMaxWidth = c.max_w;
		Config.Screen.nMaxHeight = c.max_h;
		Config.Screen.bAllowOverscan = c.overscan;
		ScreenStRes = c.res;
		Screen_SetupStMode(false);
		ASSERT_NE(HostScreen.Surface, nullptr);
		EXPECT_EQ(HostScreen.Surface->w, c.surface_w);
		EXPECT_EQ(HostScreen.Surface->h, c.surface_h);
		EXPECT_EQ(HostScreen.HostZoomX, c.zoom_x);
		EXPECT_EQ(HostScreen.HostZoomY, c.zoom_y);
		EXPECT_EQ(LeftBorderPixels, c.side);
		EXPECT_EQ(RightBorderPixels, c.side);
		EXPECT_EQ(TopBorderLines, c.top);
		EXPECT_EQ(BottomBorderLines, c.bottom);
		EXPECT_EQ(LineByteOffsets[10], 10 * (160 + c.side));
		EXPECT_EQ(HostScreen.ScreenArea.w, c.surface_w);
		EXPECT_EQ(HostScreen.ScreenArea.h, c.surface_h - Statusbar_GetHeight());
		EXPECT_EQ(HostScreen.StConverters[0], c.low);
		EXPECT_EQ(HostScreen.StConverters[1], StConv_Mixed640);
		EXPECT_TRUE(FrameCopy.FullUpdate);
	}
}

// The generic path: halving, aspect correction and integer zoom.
TEST_F(ResolutionTest, GenericModeSelection)
{
	struct Case {
		int desktop_w, desktop_h, max_w, max_h, width, height;
		int zoom_x, zoom_y, area_w, area_h, surface_h;
	};
	const Case cases[] = {
		// TT 320 x 480 with aspect correction: zoomX 2, then integer zoom 2.
		{1920, 1080, 1920, 1080, 320, 480, 4, 2, 1280, 960, 996},
		// Larger than the desktop: halved both ways, then no further zoom.
		{1024, 768, 1024, 768, 1280, 960, 1, 1, 640, 480, 516},
		// ST monochrome on the default maximum.
		{1024, 768, 832, 588, 640, 400, 1, 1, 640, 400, 436},
		// A maximum beyond the desktop is cut to it: no zoom to 100000 pixels.
		{1024, 768, 100000, 100000, 320, 200, 3, 3, 960, 600, 636},
		// A wide low picture gets its lines doubled.
		{1024, 768, 1024, 768, 640, 200, 1, 2, 640, 400, 436},
		// Also when the doubled picture exceeds the maximum: its aspect stays.
		{1024, 768, 1024, 300, 640, 200, 1, 2, 640, 400, 436},
		// Wider than the desktop only: halved both ways, the lines doubled
		// back, so that the aspect stays.
		{1024, 768, 1024, 768, 1280, 480, 1, 2, 640, 480, 516},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.desktop_w << "x" << c.desktop_h);
		HostHeadless.desktop_w = c.desktop_w;
		HostHeadless.desktop_h = c.desktop_h;
		Config.Screen.nMaxWidth = c.max_w;
		Config.Screen.nMaxHeight = c.max_h;
		Resolution_Init();
		Screen_SetupMode(c.width, c.height, 32, false);
		EXPECT_EQ(HostScreen.HostZoomX, c.zoom_x);
		EXPECT_EQ(HostScreen.HostZoomY, c.zoom_y);
		EXPECT_EQ(HostScreen.ScreenArea.w, c.area_w);
		EXPECT_EQ(HostScreen.ScreenArea.h, c.area_h);
		EXPECT_EQ(HostScreen.Surface->w, c.area_w);
		EXPECT_EQ(HostScreen.Surface->h, c.surface_h);
	}
}

// Screen_Init opens the first mode, hides the cursor; a machine with a
// monochrome monitor takes the 640 x 400 generic path.
TEST_F(ResolutionTest, InitAndResetChooseThePathByMonitor)
{
	StartScreen();
	EXPECT_EQ(HostScreen.Surface->w, 832);
	EXPECT_EQ(HostScreen.Surface->h, 588);
	EXPECT_FALSE(HostHeadless.cursor_shown);
	EXPECT_EQ(HostScreen.StConverters[2], StConv_Mono);
	Config.Screen.nMonitorType = MONITOR_TYPE_MONO;
	Screen_Reset();
	EXPECT_EQ(ScreenStRes, 2);
	EXPECT_EQ(HostScreen.ScreenArea.w, 640);
	EXPECT_EQ(HostScreen.ScreenArea.h, 400);
	Config.Screen.nMonitorType = MONITOR_TYPE_RGB;
	Screen_Reset();
	EXPECT_EQ(ScreenStRes, 0);
	EXPECT_EQ(HostScreen.Surface->w, 832);
}

TEST_F(ResolutionTest, FullScreenSwitchesGrabTheMouse)
{
	StartScreen();
	Screen_EnterFullScreen();
	EXPECT_TRUE(HostScreen.FullScreen);
	EXPECT_TRUE(HostHeadless.grabbed);
	Screen_LeaveFullScreen();
	EXPECT_FALSE(HostScreen.FullScreen);
	EXPECT_FALSE(HostHeadless.grabbed);
	HostScreen.GrabMouse = true;
	Screen_EnterFullScreen();
	Screen_LeaveFullScreen();
	EXPECT_TRUE(HostHeadless.grabbed);
}

} // namespace
