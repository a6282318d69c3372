// Host events from the SDL 1.2 queue, translated into HostEvent records, or
// from the scripted queue that tests fill.
#include "host/hostevents.h"

#include <SDL.h>

#include <deque>

static_assert(HOSTKEY_Q == SDLK_q && HOSTMOD_LALT == KMOD_LALT && HOSTMOD_RALT == KMOD_RALT);
static_assert(HOSTMOD_LSHIFT == KMOD_LSHIFT && HOSTMOD_RSHIFT == KMOD_RSHIFT && HOSTMOD_NUM == KMOD_NUM);
static_assert(HOSTBUTTON_LEFT == SDL_BUTTON_LEFT && HOSTBUTTON_MIDDLE == SDL_BUTTON_MIDDLE &&
	      HOSTBUTTON_RIGHT == SDL_BUTTON_RIGHT && HOSTBUTTON_WHEELUP == SDL_BUTTON_WHEELUP &&
	      HOSTBUTTON_WHEELDOWN == SDL_BUTTON_WHEELDOWN);

namespace {

bool use_script = false;
std::deque<HostEvent> script;
int script_modifiers = 0;

HostEvent Translate(const SDL_Event &sdl)
{
	HostEvent event;
	switch (sdl.type) {
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		event.type = sdl.type == SDL_KEYDOWN ? HostEventType::KeyDown : HostEventType::KeyUp;
		event.key = sdl.key.keysym.sym;
		event.modifiers = sdl.key.keysym.mod;
		event.scancode = sdl.key.keysym.scancode;
		break;
	case SDL_MOUSEMOTION:
		event.type = HostEventType::MouseMotion;
		event.dx = sdl.motion.xrel;
		event.dy = sdl.motion.yrel;
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? HostEventType::MouseButtonDown : HostEventType::MouseButtonUp;
		event.button = sdl.button.button;
		break;
	case SDL_QUIT:
		event.type = HostEventType::Quit;
		break;
	default:
		event.type = HostEventType::Other;
		break;
	}
	return event;
}

bool TakeScripted(HostEvent *event)
{
	if (script.empty())
		return false;
	*event = script.front();
	script.pop_front();
	return true;
}

} // namespace

bool HostEvents_Poll(HostEvent *event)
{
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
	if (use_script)
		return TakeScripted(event);
	SDL_Event sdl;
	if (!SDL_WaitEvent(&sdl))
		return false;
	*event = Translate(sdl);
	return true;
}

int HostEvents_GetModState() { return use_script ? script_modifiers : SDL_GetModState(); }

void HostEvents_UseScript(bool scripted)
{
	use_script = scripted;
	script.clear();
	script_modifiers = 0;
}

void HostEvents_Push(const HostEvent &event)
{
	script.push_back(event);
}

void HostEvents_SetModState(int modifiers) { script_modifiers = modifiers; }
