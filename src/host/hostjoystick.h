// Host joystick seam: the SDL 1.2 joystick subsystem, or a fake set of
// sticks that tests configure. Indexes are the host's joystick numbers.
#pragma once

#include <cstdint>

bool HostJoystick_Init();                 // false when the subsystem cannot start
const char *HostJoystick_Error();         // why Init failed
int HostJoystick_Count();
bool HostJoystick_Open(int index);
void HostJoystick_Close(int index);
const char *HostJoystick_Name(int index);
int HostJoystick_NumButtons(int index);
int16_t HostJoystick_GetAxis(int index, int axis);   // 0 for a missing axis
bool HostJoystick_GetButton(int index, int button);  // false for a missing button

// Fake sticks for tests: UseFake(n) replaces the host's joysticks by n fake
// ones (all centred, no button pressed); n < 0 makes Init fail.
// UseFake(0) with real = true goes back to the host's.
void HostJoystick_UseFake(int count, bool real = false);
void HostJoystick_FakeSetAxis(int index, int axis, int16_t value);
void HostJoystick_FakeSetButtons(int index, uint32_t pressed_mask, int num_buttons);
