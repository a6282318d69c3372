// Host joysticks through SDL 1.2, or the fakes that tests set up.
#include "host/hostjoystick.h"

#include <SDL.h>

#include <array>

namespace {

// Answers joystick queries from SDL or from an in-memory table of fake sticks; use_fake picks the
// side on each call. On the SDL side a stick must be opened first, because buttons and axes are
// read through its entry in handles, while the count and names need no open. The fake side answers
// for an index below fake_count, opened or not.
constexpr int HOST_JOYSTICK_MAX = 8;

struct FakeStick {
	int16_t axes[2];
	uint32_t buttons;
	int num_buttons;
	bool open;
};

bool use_fake = false;
int fake_count = 0;
std::array<FakeStick, HOST_JOYSTICK_MAX> fakes{};
std::array<SDL_Joystick *, HOST_JOYSTICK_MAX> handles{};

bool Valid(int index) { return index >= 0 && index < HOST_JOYSTICK_MAX; }
// A negative fake_count makes every index invalid; its cap at HOST_JOYSTICK_MAX keeps valid ones
// inside fakes.
bool FakeValid(int index) { return index >= 0 && index < fake_count; }

} // namespace

bool HostJoystick_Init()
{
	if (use_fake)
		return fake_count >= 0;
	return SDL_InitSubSystem(SDL_INIT_JOYSTICK) >= 0;
}

const char *HostJoystick_Error() { return use_fake ? "no joystick subsystem" : SDL_GetError(); }

int HostJoystick_Count()
{
	if (use_fake)
		return fake_count > 0 ? fake_count : 0;
	return SDL_NumJoysticks();
}

bool HostJoystick_Open(int index)
{
	if (use_fake) {
		if (!FakeValid(index))
			return false;
		fakes[index].open = true;
		return true;
	}
	if (!Valid(index))
		return false;
	// A failed open stores null, so later reads give 0 or false and a close does nothing.
	handles[index] = SDL_JoystickOpen(index);
	return handles[index] != nullptr;
}

void HostJoystick_Close(int index)
{
	if (use_fake) {
		if (FakeValid(index))
			fakes[index].open = false;
		return;
	}
	if (Valid(index) && handles[index]) {
		SDL_JoystickClose(handles[index]);
		// Without this a second close, or a read after it, would use a freed stick.
		handles[index] = nullptr;
	}
}

const char *HostJoystick_Name(int index)
{
	if (use_fake)
		return FakeValid(index) ? "Fake joystick" : "";
	const char *name = SDL_JoystickName(index);
	return name ? name : "";
}

int HostJoystick_NumButtons(int index)
{
	if (use_fake)
		return FakeValid(index) ? fakes[index].num_buttons : 0;
	return Valid(index) && handles[index] ? SDL_JoystickNumButtons(handles[index]) : 0;
}

int16_t HostJoystick_GetAxis(int index, int axis)
{
	if (use_fake)
		return FakeValid(index) && axis >= 0 && axis < 2 ? fakes[index].axes[axis] : 0;
	if (!Valid(index) || !handles[index] || axis >= SDL_JoystickNumAxes(handles[index]))
		return 0;
	return SDL_JoystickGetAxis(handles[index], axis);
}

bool HostJoystick_GetButton(int index, int button)
{
	// The limit of 32 keeps the shift within the mask's width; with buttons 5 (binary 101),
	// buttons 0 and 2 read pressed and 1 does not.
	if (use_fake)
		return FakeValid(index) && button >= 0 && button < 32 && (fakes[index].buttons >> button & 1);
	if (!Valid(index) || !handles[index] || button >= SDL_JoystickNumButtons(handles[index]))
		return false;
	return SDL_JoystickGetButton(handles[index], button) != 0;
}

void HostJoystick_UseFake(int count, bool real)
{
	use_fake = !real;
	// Only the upper end is clamped: 12 becomes 8, but -1 stays, so that Init fails while Count
	// gives 0.
	fake_count = count < HOST_JOYSTICK_MAX ? count : HOST_JOYSTICK_MAX;
	fakes = {};
	for (FakeStick &stick : fakes)
		stick.num_buttons = 2;
}

void HostJoystick_FakeSetAxis(int index, int axis, int16_t value)
{
	if (FakeValid(index) && axis >= 0 && axis < 2)
		fakes[index].axes[axis] = value;
}

void HostJoystick_FakeSetButtons(int index, uint32_t pressed_mask, int num_buttons)
{
	if (FakeValid(index)) {
		// Replaces the whole mask, so a button whose bit is clear is released.
		fakes[index].buttons = pressed_mask;
		fakes[index].num_buttons = num_buttons;
	}
}
