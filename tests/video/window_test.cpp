// The real host window: SDL with OpenGL on a virtual X display of each
// test's own (support/xdisplay.h).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "configuration.h"
#include "gui/sdlgui.h"
#include "gui/shortcut.h"
#include "host/hostdisplay.h"
#include "main.h"
#include "support/xdisplay.h"
#include "video/resolution.h"
#include "video/screen.h"

// Xlib last: its macros (Bool, None, Status) would change the project's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// The real window of the default configuration, for one test; closed and
// the configuration put back at the end.
struct WindowRun {
	ConfigParams saved = Config;
	bool Open()
	{
		Configuration_SetDefaults();
		if (SDL_Init(SDL_INIT_VIDEO) != 0)
			return false;
		HostDisplay_Install(nullptr);
		Resolution_Init();
		Screen_Init();
		return true;
	}
	~WindowRun()
	{
		Screen_UnInit();
		SDL_Quit();
		HostDisplay_Install(nullptr);
		Config = saved;
	}
};

TEST(DisplayWindow, OpenGlWindowShowsTheHostSurface)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	WindowRun run;
	ASSERT_TRUE(run.Open()) << SDL_GetError();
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

}

// The window as the X server shows it: a screenshot taken over a
// connection of its own (the program's thread is inside the dialog then).
struct Screenshot {
	int w = 0, h = 0;
	std::vector<Rgba> pixels;
	Rgba At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
	// Kept as a picture for whoever looks at the test's output
	void SavePpm(const std::string &path) const
	{
		std::ofstream out(path, std::ios::binary);
		out << "P6\n" << w << " " << h << "\n255\n";
		for (const Rgba &p : pixels)
			out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
	}
};

Screenshot CaptureWindow(Window window)
{
	Screenshot shot;
	Display *display = XOpenDisplay(nullptr);
	if (!display)
		return shot;
	XWindowAttributes attributes;
	XGetWindowAttributes(display, window, &attributes);
	XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
	if (image) {
		shot.w = attributes.width;
		shot.h = attributes.height;
		for (int y = 0; y < shot.h; y++)
			for (int x = 0; x < shot.w; x++) {
				const unsigned long p = XGetPixel(image, x, y);
				shot.pixels.push_back({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
						       static_cast<int>(p & 0xFF)});
			}
		XDestroyImage(image);
	}
	XCloseDisplay(display);
	return shot;
}

// F12 in the real window opens the settings: a screenshot shows the main
// menu in the middle of the window; Escape closes it again.
TEST(DisplayWindow, OptionsKeyOpensTheSettingsInTheWindow)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	WindowRun run;
	ASSERT_TRUE(run.Open()) << SDL_GetError();
	ASSERT_EQ(SDLGUI_InitFonts(), 0);
	FillSurface(0, 0, HostScreen.Surface->w, HostScreen.Surface->h, 0, 0, 128);
	Screen_PresentGl();
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	ASSERT_EQ(SDL_GetWMInfo(&info), 1);
	const Window window = info.info.x11.window;

	// The key press goes through the host event loop to the shortcut.
	SDL_Event press = {};
	press.type = SDL_KEYDOWN;
	press.key.state = SDL_PRESSED;
	press.key.keysym.sym = SDLK_F12;
	ASSERT_EQ(SDL_PushEvent(&press), 0);
	EmulationActive = true;
	Main_PollHostEvents();
	ASSERT_EQ(Shortcut_PendingAction, SHORTCUT_OPTIONS);

	Screenshot shot;
	std::thread user([&] {
		// Once the menu shows (on a loaded host it may take a while to be
		// drawn), with a limit far from any normal run
		const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
		do {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			shot = CaptureWindow(window);
		} while ((shot.w == 0 || shot.At(shot.w / 2, shot.h / 2 + 40) != Rgba{192, 192, 192}) &&
		         std::chrono::steady_clock::now() < until);
		SDL_Event escape = {};
		escape.type = SDL_KEYDOWN;
		escape.key.state = SDL_PRESSED;
		escape.key.keysym.sym = SDLK_ESCAPE;
		SDL_PushEvent(&escape);
	});
	Shortcut_PerformPending(); // returns after the Escape
	user.join();
	ASSERT_GT(shot.w, 0);
	shot.SavePpm(std::string(DOVRIN_BINARY_DIR) + "/settings_window.ppm");
	// The menu's grey face in the middle, the blue screen at the corner,
	// and the title's black letters in the menu's first rows.
	EXPECT_EQ(shot.At(shot.w / 2, shot.h / 2 + 40), (Rgba{192, 192, 192}));
	EXPECT_EQ(shot.At(4, 4), (Rgba{0, 0, 128}));
	int cw, ch;
	SDLGUI_GetCellSize(&cw, &ch);
	const int top = (shot.h / ch - 19) / 2 * ch;
	int black = 0;
	for (int y = top + ch; y < top + 2 * ch; y++)
		for (int x = 0; x < shot.w; x++)
			black += shot.At(x, y) == Rgba{0, 0, 0};
	EXPECT_GT(black, 50);
	EXPECT_FALSE(QuitRequested);

}

} // namespace
