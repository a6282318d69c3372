// Dialogs run headless from the scripted host event queue: the event
// makers and a fixture with a 640 x 400 surface (cells of 10 x 16) shown
// unscaled, so that window and surface positions agree.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <initializer_list>

#include "configuration.h"
#include "gui/sdlgui.h"
#include "host/hostaudio.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "main.h"
#include "sound/audio.h"
#include "video/screen.h"

inline HostEvent Key(int key, int unicode = 0, int modifiers = 0)
{
	HostEvent e;
	e.type = HostEventType::KeyDown;
	e.key = key;
	e.unicode = unicode;
	e.modifiers = modifiers;
	return e;
}

inline HostEvent Button(HostEventType type, int x, int y, int button = HOSTBUTTON_LEFT)
{
	HostEvent e;
	e.type = type;
	e.button = button;
	e.x = x;
	e.y = y;
	return e;
}

inline HostEvent Axis(int axis, int value)
{
	HostEvent e;
	e.type = HostEventType::JoyAxis;
	e.axis = axis;
	e.value = value;
	return e;
}

inline void Push(std::initializer_list<HostEvent> events)
{
	for (const HostEvent &e : events)
		HostEvents_Push(e);
}

// The fixture: headless display and audio, scripted events, dialogs that ask
// anyway; the configuration and the host screen are put back afterwards.
// The audio is headless because an action under test may open the sound
// output (the sound key, the sound settings): a real SDL device would go on
// calling back on its own thread after the test, until the process is gone,
// and its library unloaded at exit under that thread crashes the run.
class GuiTest : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_screen = HostScreen;
		// The window shows the surface unscaled, so window and surface
		// positions agree.
		HostScreen.WindowWidth = 640;
		HostScreen.WindowHeight = 400;
		HostScreen.FilterZoomX = HostScreen.FilterZoomY = 1.0;
		HostScreen.FilterOffsetX = HostScreen.FilterOffsetY = 0.0;
		HostDisplay_UseHeadless();
		HostAudio_UseHeadless();
		HostEvents_UseScript(true);
		SDLGUI_AskWhenHeadless(true);
		HostJoystick_UseFake(0);
		ASSERT_EQ(SDLGUI_InitFonts(), 0);
		surface = HostDisplay_CreateSurface(640, 400);
		HostScreen.Surface = surface;
		HostScreen.PresentGeometry = {0, 0, 1, 1};
		ASSERT_EQ(SDLGUI_SetScreen(surface), 0);
		QuitRequested = false;
		EmulationActive = false;
	}
	void TearDown() override
	{
		SDL_FreeSurface(surface);
		Audio_UnInit();
		HostAudio_Install(nullptr);
		HostScreen = saved_screen;
		HostEvents_UseScript(false);
		SDLGUI_AskWhenHeadless(false);
		HostJoystick_UseFake(0, true);
		HostDisplay_Install(nullptr);
		IgnoreNextMouseMotion = false;
		QuitRequested = false;
		Config = saved_config;
	}
	// The surface pixel at the middle of an object's cell (cx, cy) inside it
	static void CellCentre(const DialogObject *d, int i, int cx, int cy, int *x, int *y)
	{
		int w, h;
		SDLGUI_GetCellSize(&w, &h);
		*x = (d[0].x + (i ? d[i].x : 0) + cx) * w + w / 2;
		*y = (d[0].y + (i ? d[i].y : 0) + cy) * h + h / 2;
	}
	void Click(const DialogObject *d, int down_on, int up_on)
	{
		int x, y;
		CellCentre(d, down_on, 0, 0, &x, &y);
		HostEvents_Push(Button(HostEventType::MouseButtonDown, x, y));
		CellCentre(d, up_on, 0, 0, &x, &y);
		HostEvents_Push(Button(HostEventType::MouseButtonUp, x, y));
	}

	SDL_Surface *surface = nullptr;

private:
	ConfigParams saved_config;
	HostScreenState saved_screen{};
};

