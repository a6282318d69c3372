// Guest console output: the characters TOS sends to one BIOS device echoed
// on the host's standard output (--conout), with a VT52 subset for the
// console screen (device 2).
#pragma once

// The watched BIOS device 0-7; 127 is off
extern int ConOutDevice;
constexpr int CONOUT_DEVICE_NONE = 127;

// After each instruction while a device is watched
void Console_CheckOutput();
