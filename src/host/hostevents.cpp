// Host events from the SDL 1.2 queue, translated into HostEvent records, or
// from the scripted queue that tests fill.
#include "host/hostevents.h"

#include <SDL.h>

#include <csignal>
#include <deque>

// Input comes from one of two sources chosen by use_script: SDL's queue, whose events Translate
// copies into HostEvent records, or the script that tests fill. Poll and Wait check the terminate
// flag first in both modes. TakeScripted also updates the pointer and held buttons, so in script
// mode the mouse state follows events taken, not events pushed. The asserts tie the HOST constants
// to SDL's values, because keys, modifiers and buttons are passed on unconverted.
static_assert(HOSTKEY_Q == SDLK_q && HOSTMOD_LALT == KMOD_LALT && HOSTMOD_RALT == KMOD_RALT);
static_assert(HOSTMOD_LSHIFT == KMOD_LSHIFT && HOSTMOD_RSHIFT == KMOD_RSHIFT && HOSTMOD_NUM == KMOD_NUM);
static_assert(HOSTBUTTON_LEFT == SDL_BUTTON_LEFT && HOSTBUTTON_MIDDLE == SDL_BUTTON_MIDDLE &&
	      HOSTBUTTON_RIGHT == SDL_BUTTON_RIGHT && HOSTBUTTON_WHEELUP == SDL_BUTTON_WHEELUP &&
	      HOSTBUTTON_WHEELDOWN == SDL_BUTTON_WHEELDOWN);

namespace {

// Set by a signal handler, taken by the next Poll or Wait.
volatile sig_atomic_t terminate_posted = 0;

// How long Wait sleeps between two looks at the host queue, as SDL's own
// wait does: a Terminate posted meanwhile is seen within this time.
constexpr Uint32 WAIT_STEP_MS = 10;

bool use_script = false;
std::deque<HostEvent> script;
int script_modifiers = 0;
int script_x = 0, script_y = 0, script_buttons = 0;
int unicode_on = 0;

HostEvent Translate(const SDL_Event &sdl)
{
	// Starts from the record's defaults, so fields that a type does not use stay 0.
	HostEvent event;
	switch (sdl.type) {
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		event.type = sdl.type == SDL_KEYDOWN ? HostEventType::KeyDown : HostEventType::KeyUp;
		event.key = sdl.key.keysym.sym;
		event.modifiers = sdl.key.keysym.mod;
		event.scancode = sdl.key.keysym.scancode;
		event.unicode = sdl.key.keysym.unicode;
		break;
	case SDL_MOUSEMOTION:
		event.type = HostEventType::MouseMotion;
		event.dx = sdl.motion.xrel;
		event.dy = sdl.motion.yrel;
		event.x = sdl.motion.x;
		event.y = sdl.motion.y;
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? HostEventType::MouseButtonDown : HostEventType::MouseButtonUp;
		event.button = sdl.button.button;
		event.x = sdl.button.x;
		event.y = sdl.button.y;
		break;
	case SDL_JOYAXISMOTION:
		event.type = HostEventType::JoyAxis;
		event.joystick = sdl.jaxis.which;
		event.axis = sdl.jaxis.axis;
		event.value = sdl.jaxis.value;
		break;
	case SDL_JOYBUTTONDOWN:
	case SDL_JOYBUTTONUP:
		event.type = sdl.type == SDL_JOYBUTTONDOWN ? HostEventType::JoyButtonDown : HostEventType::JoyButtonUp;
		event.joystick = sdl.jbutton.which;
		event.button = sdl.jbutton.button;
		break;
	case SDL_QUIT:
		event.type = HostEventType::Quit;
		break;
	default:
		// Unhandled SDL events are still returned, so a true result from Poll may carry nothing to
		// act on.
		event.type = HostEventType::Other;
		break;
	}
	return event;
}

bool TakeTerminate(HostEvent *event)
{
	if (!terminate_posted)
		return false;
	// The flag holds no count: several signals before this point yield a single Terminate.
	terminate_posted = 0;
	*event = HostEvent{};
	event->type = HostEventType::Terminate;
	return true;
}

bool TakeScripted(HostEvent *event)
{
	if (script.empty())
		return false;
	*event = script.front();
	script.pop_front();
	// The pointer is where its last event left it.
	switch (event->type) {
	case HostEventType::MouseMotion:
		script_x = event->x;
		script_y = event->y;
		break;
	case HostEventType::MouseButtonDown:
	case HostEventType::MouseButtonUp:
		script_x = event->x;
		script_y = event->y;
		// The range keeps the shift valid. Button 3 is bit 1 << 2 = 4, the same layout as SDL's
		// button mask; other numbers move the pointer but hold no bit.
		if (event->button >= 1 && event->button <= 8) {
			const int bit = 1 << (event->button - 1);
			script_buttons = event->type == HostEventType::MouseButtonDown ? script_buttons | bit
										     : script_buttons & ~bit;
		}
		break;
	default:
		break;
	}
	return true;
}

} // namespace

bool HostEvents_Poll(HostEvent *event)
{
	if (TakeTerminate(event))
		return true;
	if (use_script)
		return TakeScripted(event);
	SDL_Event sdl;
	if (!SDL_PollEvent(&sdl))
		return false;
	*event = Translate(sdl);
	return true;
}

bool HostEvents_Wait(HostEvent *event)
{
	if (TakeTerminate(event))
		return true;
	if (use_script)
		return TakeScripted(event);
	// SDL's own wait would not return for a signal: the queue is looked at
	// in steps, with the Terminate flag between them.
	SDL_Event sdl;
	for (;;) {
		// An event found here is returned even if a Terminate was posted since the check on entry;
		// the flag stays set and the next call delivers it.
		const int got = SDL_PollEvent(&sdl);
		if (got < 0)
			return false;
		if (got > 0)
			break;
		if (TakeTerminate(event))
			return true;
		SDL_Delay(WAIT_STEP_MS);
	}
	*event = Translate(sdl);
	return true;
}

void HostEvents_PostTerminate()
{
	// Storing to a volatile sig_atomic_t is all that happens inside the signal handler; building
	// the event is left to Poll and Wait.
	terminate_posted = 1;
}

bool HostEvents_TerminatePending() { return terminate_posted != 0; }

int HostEvents_GetModState() { return use_script ? script_modifiers : SDL_GetModState(); }

void HostEvents_UseScript(bool scripted)
{
	// Switching in either direction drops queued events and resets modifiers, pointer and buttons,
	// so pushes must come after this call. A posted Terminate and the Unicode setting are kept.
	use_script = scripted;
	script.clear();
	script_modifiers = 0;
	script_x = script_y = script_buttons = 0;
}

void HostEvents_Push(const HostEvent &event)
{
	// Accepted even while the script is off, but the event is then not read, and the next
	// UseScript discards it.
	script.push_back(event);
}

void HostEvents_SetModState(int modifiers) { script_modifiers = modifiers; }

bool HostEvents_IsScripted() { return use_script; }

int HostEvents_GetMouseState(int *x, int *y)
{
	if (use_script) {
		*x = script_x;
		*y = script_y;
		return script_buttons;
	}
	return SDL_GetMouseState(x, y);
}

void HostEvents_Pump()
{
	if (!use_script)
		SDL_PumpEvents();
}

int HostEvents_EnableUnicode(int enable)
{
	// The previous setting comes from this file's own copy, which starts at 0; a negative argument
	// changes neither that copy nor SDL.
	const int previous = unicode_on;
	if (enable >= 0) {
		unicode_on = enable;
		SDL_EnableUNICODE(enable);
	}
	return previous;
}
