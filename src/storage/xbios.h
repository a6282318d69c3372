// XBIOS calls (trap #14) seen before TOS takes them: a trace line per call,
// and, when switched on with --bios-intercept, three calls of the
// emulator's own: 11 Dbmsg (debugger messages and halts), 20 Scrdmp (a
// host screenshot) and 255 DovrinControl (remote-control commands).
#pragma once

#include <cstdio>

// Offered every trap #14 before the exception is taken: true when the
// emulator served it (D0 holds the result and the trap is complete).
bool XBios_HandleCall();
// --bios-intercept: switches the extension calls on and off
void XBios_ToggleCommands();
// Whether the extension calls are on
bool XBios_CommandsEnabled();
// The debugger's list of the XBIOS call names
void XBios_Info(FILE *out, unsigned value);
