/*
 * Reads and writes single pixels of 32-bit surfaces, and gives every display test the same
 * starting state. SetUp saves the configuration, installs the headless display and the fake clock
 * and clears the global video state; TearDown takes the screen down and puts the configuration
 * back. A test that wants a screen calls StartScreen after changing its settings.
 */
#include "support/display.h"

#include <cstring>

#include "host/hostclock.h"
#include "host/hostdisplay.h"
#include "main.h"
#include "video/avirecord.h"
#include "video/resolution.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/statusbar.h"
#include "video/video.h"
#include "video/videostate.h"

extern bool QuitRequested;

Rgb Display_Pixel(const SDL_Surface *surface, int x, int y)
{
	uint32_t pixel;
	// Rows lie pitch bytes apart, which can be more than 4 * width; memcpy reads the four bytes
	// without relying on alignment.
	memcpy(&pixel, static_cast<const uint8_t *>(surface->pixels) + y * surface->pitch + 4 * x, 4);
	Uint8 r, g, b;
	SDL_GetRGB(pixel, surface->format, &r, &g, &b);
	return {r, g, b};
}

void Display_SetPixel(SDL_Surface *surface, int x, int y, Rgb c)
{
	const uint32_t pixel = SDL_MapRGB(surface->format, static_cast<Uint8>(c[0]), static_cast<Uint8>(c[1]),
					  static_cast<Uint8>(c[2]));
	memcpy(static_cast<uint8_t *>(surface->pixels) + y * surface->pitch + 4 * x, &pixel, 4);
}

bool Display_SameRegion(const SDL_Surface *a, const SDL_Surface *b, const SDL_Rect &rect)
{
	for (int y = rect.y; y < rect.y + rect.h; y++)
		for (int x = rect.x; x < rect.x + rect.w; x++)
			if (Display_Pixel(a, x, y) != Display_Pixel(b, x, y))
				return false;
	return true;
}

void DisplayTest::SetUp()
{
	saved_config = Config;
	Configuration_SetDefaults();
	HostDisplay_UseHeadless();
	// The desktop as the program measures it at start-up, not as an earlier
	// test left it.
	Resolution_Init();
	HostClock_UseFake(1'000'000'000);
	QuitRequested = false;
	Main_SetVideoFrameSkips(0);
	memset(LineFlagWords, 0, sizeof(LineFlagWords));
	memset(LinePaletteTable, 0, sizeof(LinePaletteTable));
	FrameBorderFlags = 0;
	Spec512_StartFrame(); // no colour-change log of an earlier machine's frame
	Screen_SetSpec512Replay(nullptr);
	ScreenConvert_SetSampleHold(false);
	HostScreen.FullScreen = false;
	HostScreen.GrabMouse = false;
	HostScreen.HostZoomX = HostScreen.HostZoomY = 1;
	HostScreen.FilterZoomX = HostScreen.FilterZoomY = 1.0;
	HostScreen.FilterOffsetX = HostScreen.FilterOffsetY = 0.0;
	ScreenStRes = 0;
	MonoMonitor = false; // the default colour monitor
	Statusbar_UnInit(); // no message queued by what ran before
}

void DisplayTest::TearDown()
{
	// A recording is ended while the screen still exists, and the screen is taken down while the
	// headless display is still installed.
	if (Avi_IsRecording())
		AviStopRecording();
	Screen_UnInit();
	Screen_SetSpec512Replay(nullptr);
	ScreenConvert_SetSampleHold(false);
	HostDisplay_Install(nullptr);
	HostClock_Install(nullptr);
	Main_SetVideoFrameSkips(0);
	ScreenStRes = 0;
	MonoMonitor = false;
	Config = saved_config;
}

// The fake clock advances in microseconds: 20 ms becomes 20000.
void DisplayTest::AdvanceMs(int ms) { HostClock_FakeAdvance(static_cast<int64_t>(ms) * 1000); }

void DisplayTest::StartScreen(int desktop_w, int desktop_h)
{
	// The size must be set before Resolution_Init, which measures the desktop again in place of
	// the measurement from SetUp.
	HostHeadless.desktop_w = desktop_w;
	HostHeadless.desktop_h = desktop_h;
	Resolution_Init();
	Screen_Init();
}
