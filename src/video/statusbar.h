// Status bar below the emulated screen: messages, drive lights, machine text.
#pragma once

enum DriveLedState : int { LED_STATE_OFF = 0, LED_STATE_ON = 1, LED_STATE_ON_BUSY = 2 };

void Statusbar_AddMessage(const char *text, int milliseconds);
void Statusbar_SetFloppyLed(int drive, DriveLedState state); // drive 0 = A, 1 = B
void Statusbar_EnableHDLed(DriveLedState state);             // lit now, out 500 ms later
