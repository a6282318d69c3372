/*
 * Drives the one event interface from both of its sources: a scripted queue filled by
 * HostEvents_Push, and SDL's own queue. HostEvents_UseScript chooses between them, and that choice
 * outlives a test, so the scripted test switches it off at its end. The SDL test builds native
 * events, pushes them and compares what comes out with the expected translation.
 */
#include "host/hostevents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every field is compared, so a case that names only some of them also demands the default value
// in the rest.
void ExpectEvent(const HostEvent &got, const HostEvent &want)
{
	EXPECT_EQ(got.type, want.type);
	EXPECT_EQ(got.key, want.key);
	EXPECT_EQ(got.modifiers, want.modifiers);
	EXPECT_EQ(got.dx, want.dx);
	EXPECT_EQ(got.dy, want.dy);
	EXPECT_EQ(got.button, want.button);
}

TEST(HostEvents, ScriptedQueueDeliversInOrderThenRunsDry)
{
	HostEvents_UseScript(true);
	const HostEvent pushed[] = {
		{ .type = HostEventType::KeyDown, .key = HOSTKEY_Q, .modifiers = HOSTMOD_LALT },
		{ .type = HostEventType::MouseMotion, .dx = -3, .dy = 7 },
		{ .type = HostEventType::Quit },
	};
	for (const HostEvent &event : pushed)
		HostEvents_Push(event);

	HostEvent event;
	ASSERT_TRUE(HostEvents_Poll(&event));
	ExpectEvent(event, pushed[0]);
	// Poll and Wait take from the same queue, so mixing them must not disturb the order.
	ASSERT_TRUE(HostEvents_Wait(&event));
	ExpectEvent(event, pushed[1]);
	ASSERT_TRUE(HostEvents_Poll(&event));
	ExpectEvent(event, pushed[2]);
	EXPECT_FALSE(HostEvents_Poll(&event));
	EXPECT_FALSE(HostEvents_Wait(&event)); // an empty script never blocks

	// Switching the script on again starts from an empty queue.
	HostEvents_Push(pushed[0]);
	HostEvents_UseScript(true);
	EXPECT_FALSE(HostEvents_Poll(&event));
	HostEvents_UseScript(false);
}

// SDL_Event is a union whose members all begin with the type, so both assignments write the same
// byte.
SDL_Event SdlKey(Uint8 type, SDLKey sym, SDLMod mod)
{
	SDL_Event e {};
	e.type = type;
	e.key.type = type;
	e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	e.key.keysym.sym = sym;
	e.key.keysym.mod = mod;
	return e;
}

SDL_Event SdlMotion(Sint16 xrel, Sint16 yrel)
{
	SDL_Event e {};
	e.type = SDL_MOUSEMOTION;
	e.motion.type = SDL_MOUSEMOTION;
	// The position is not among the compared fields; only the relative motion is expected to come
	// through.
	e.motion.x = 100;
	e.motion.y = 100;
	e.motion.xrel = xrel;
	e.motion.yrel = yrel;
	return e;
}

SDL_Event SdlButton(Uint8 type, Uint8 button)
{
	SDL_Event e {};
	e.type = type;
	e.button.type = type;
	e.button.button = button;
	e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
	return e;
}

SDL_Event SdlOfType(Uint8 type)
{
	SDL_Event e {};
	e.type = type;
	return e;
}

struct TranslationCase {
	const char *name;
	SDL_Event sdl;
	HostEvent want;
};

TEST(HostEvents, TranslatesHostEvents)
{
	// Must come before SDL_Init; the last argument 0 keeps a driver already chosen in the
	// environment.
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	HostEvents_UseScript(false);
	HostEvent event;
	while (HostEvents_Poll(&event)) {
	} // whatever the start-up of the video queued

	const TranslationCase cases[] = {
		{ "key down", SdlKey(SDL_KEYDOWN, SDLK_q, KMOD_LALT),
		  { .type = HostEventType::KeyDown, .key = HOSTKEY_Q, .modifiers = HOSTMOD_LALT } },
		{ "key up", SdlKey(SDL_KEYUP, SDLK_F12, KMOD_NONE),
		  { .type = HostEventType::KeyUp, .key = SDLK_F12 } },
		{ "motion", SdlMotion(-5, 12), { .type = HostEventType::MouseMotion, .dx = -5, .dy = 12 } },
		{ "button down", SdlButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
		  { .type = HostEventType::MouseButtonDown, .button = HOSTBUTTON_RIGHT } },
		{ "wheel up", SdlButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELUP),
		  { .type = HostEventType::MouseButtonUp, .button = HOSTBUTTON_WHEELUP } },
		{ "quit", SdlOfType(SDL_QUIT), { .type = HostEventType::Quit } },
		{ "other", SdlOfType(SDL_USEREVENT), { .type = HostEventType::Other } },
	};
	for (const TranslationCase &c : cases) {
		SCOPED_TRACE(c.name);
		// SDL_PushEvent takes a non-const pointer, so the constant case is copied.
		SDL_Event sdl = c.sdl;
		ASSERT_EQ(SDL_PushEvent(&sdl), 0) << SDL_GetError();
		ASSERT_TRUE(HostEvents_Poll(&event));
		ExpectEvent(event, c.want);
	}
	// Wait on the real queue blocks while it is empty, so an event is queued first.
	SDL_Event sdl = SdlOfType(SDL_QUIT);
	ASSERT_EQ(SDL_PushEvent(&sdl), 0);
	ASSERT_TRUE(HostEvents_Wait(&event));
	EXPECT_EQ(event.type, HostEventType::Quit);
	SDL_Quit();
}

} // namespace
