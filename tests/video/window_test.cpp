// The real host window: SDL with OpenGL under a virtual X display. ctest
// runs this through xvfb-run (DOVRIN_WINDOW_TEST set); elsewhere it is
// skipped.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>

#include "configuration.h"
#include "host/hostdisplay.h"
#include "video/resolution.h"
#include "video/screen.h"

namespace {

struct Rgba {
	int r, g, b;
	bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream &operator<<(std::ostream &os, const Rgba &c) { return os << c.r << "," << c.g << "," << c.b; }

// A pixel of the window's front buffer, counted from the top-left.
Rgba WindowPixel(int x, int y)
{
	unsigned char p[4] = {};
	glReadBuffer(GL_FRONT);
	glReadPixels(x, HostScreen.WindowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return {p[0], p[1], p[2]};
}

void FillSurface(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
	SDL_Rect rect = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
	SDL_FillRect(HostScreen.Surface, &rect, SDL_MapRGB(HostScreen.Surface->format, r, g, b));
}

TEST(DisplayWindow, OpenGlWindowShowsTheHostSurface)
{
	if (!getenv("DOVRIN_WINDOW_TEST"))
		GTEST_SKIP() << "needs an X display: run through the display_window test (xvfb-run)";
	const ConfigParams saved = Config;
	Configuration_SetDefaults();
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	HostDisplay_Install(nullptr);
	Resolution_Init();
	Screen_Init();
	ASSERT_NE(HostScreen.Surface, nullptr);
	EXPECT_EQ(HostScreen.WindowWidth, HostScreen.Surface->w);
	EXPECT_EQ(HostScreen.WindowHeight, HostScreen.Surface->h);

	// Four quadrants of the ST picture's surface.
	const int w = HostScreen.Surface->w, h = HostScreen.Surface->h;
	FillSurface(0, 0, w / 2, h / 2, 255, 0, 0);
	FillSurface(w / 2, 0, w - w / 2, h / 2, 0, 255, 0);
	FillSurface(0, h / 2, w / 2, h - h / 2, 0, 0, 255);
	FillSurface(w / 2, h / 2, w - w / 2, h - h / 2, 255, 255, 255);
	Screen_PresentGl();
	EXPECT_EQ(WindowPixel(10, 10), (Rgba{255, 0, 0}));
	EXPECT_EQ(WindowPixel(w - 10, 10), (Rgba{0, 255, 0}));
	EXPECT_EQ(WindowPixel(10, h - 10), (Rgba{0, 0, 255}));
	EXPECT_EQ(WindowPixel(w - 10, h - 10), (Rgba{255, 255, 255}));
	EXPECT_DOUBLE_EQ(HostScreen.PresentGeometry.ScaleX, 1.0);

	// A surface larger than 1024 x 1024 (as TT and VDI screens make) is
	// shown whole: the texture follows the surface's size.
	ASSERT_TRUE(Screen_OpenWindow(1280, 1100, 32, false));
	FillSurface(0, 0, 1280, 1100, 0, 0, 0);
	FillSurface(1200, 1050, 80, 50, 0, 255, 255);
	Screen_PresentGl();
	EXPECT_EQ(WindowPixel(1260, 1080), (Rgba{0, 255, 255}));
	EXPECT_EQ(WindowPixel(1100, 1080), (Rgba{0, 0, 0}));

	Screen_UnInit();
	SDL_Quit();
	HostDisplay_Install(nullptr);
	Config = saved;
}

} // namespace
