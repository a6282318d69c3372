// Host event seam: the host window's keyboard, mouse and quit events as
// Dovrin's own small record. The real source is the SDL event queue; tests
// switch to a scripted queue and push the events they want to be seen.
#pragma once

#include <cstdint>

enum class HostEventType : uint8_t {
	None,            // no event
	KeyDown,         // key, modifiers
	KeyUp,           // key, modifiers
	MouseMotion,     // dx, dy; x, y
	MouseButtonDown, // button; x, y
	MouseButtonUp,   // button; x, y
	Quit,            // the window was closed
	Terminate,       // the program was told to end (SIGTERM, SIGINT, SIGHUP)
	JoyAxis,         // joystick, axis, value
	JoyButtonDown,   // joystick, button
	JoyButtonUp,     // joystick, button
	Other,           // any other host event; carries nothing
};

// Key codes and modifier bits are the host's key symbols and modifier mask,
// the same values the keyboard mapping and the shortcut keys store.
struct HostEvent {
	HostEventType type = HostEventType::None;
	int key = 0;        // host key code
	int scancode = 0;   // host scancode of the key; 0 when the host gives none
	int modifiers = 0;  // host modifier bits (HOSTMOD_*)
	int dx = 0;         // relative motion in host pixels
	int dy = 0;
	int button = 0;     // HOSTBUTTON_*, or the joystick's button number
	int x = 0;          // pointer position in window pixels (mouse events)
	int y = 0;
	int unicode = 0;    // the key's character while Unicode translation is on; 0 for none
	int joystick = 0;   // host joystick number (joystick events)
	int axis = 0;
	int value = 0;      // axis position, -32768 to 32767
};

// Host key codes and modifiers the event pump tests itself
constexpr int HOSTKEY_Q = 113;        // the 'q' key
constexpr int HOSTMOD_LALT = 0x0100;  // left Alt held
constexpr int HOSTMOD_RALT = 0x0200;  // right Alt held
constexpr int HOSTMOD_LSHIFT = 0x0001;
constexpr int HOSTMOD_RSHIFT = 0x0002;
constexpr int HOSTMOD_NUM = 0x1000;   // Num Lock on

// Host mouse buttons
constexpr int HOSTBUTTON_LEFT = 1;
constexpr int HOSTBUTTON_MIDDLE = 2;
constexpr int HOSTBUTTON_RIGHT = 3;
constexpr int HOSTBUTTON_WHEELUP = 4;
constexpr int HOSTBUTTON_WHEELDOWN = 5;

// Taking events: Poll returns false at once when none is waiting; Wait
// blocks until one arrives (a Terminate included) and returns false only
// when the host's wait fails (the scripted queue: when it is empty).
bool HostEvents_Poll(HostEvent *event);
bool HostEvents_Wait(HostEvent *event);

// Called from a signal handler (async-signal-safe): the next Poll or Wait
// returns one Terminate event, before any other, also from the scripted queue.
void HostEvents_PostTerminate();
// Whether a Terminate is posted and not yet taken (work that does not take
// events, as the debugger's console, ends early on it).
bool HostEvents_TerminatePending();

// The host's modifier state now (HOSTMOD_* bits); with the scripted queue,
// the state last set by SetModState.
int HostEvents_GetModState();

// Scripted queue for tests: UseScript(true) switches to an empty scripted
// queue, UseScript(false) back to the host's events; Push appends.
void HostEvents_UseScript(bool scripted);
void HostEvents_Push(const HostEvent &event);
void HostEvents_SetModState(int modifiers);
bool HostEvents_IsScripted();

// The pointer: its window position and the held buttons (bit n - 1 for
// button n); with the scripted queue, where the last taken mouse event left
// it and the buttons its presses and releases hold.
int HostEvents_GetMouseState(int *x, int *y);
// Lets the host's pending events reach its queue (nothing when scripted).
void HostEvents_Pump();
// Switches the characters of key presses on (1) or off (0); -1 only asks.
// Returns the previous setting.
int HostEvents_EnableUnicode(int enable);
