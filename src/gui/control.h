// Remote control: text commands a guest program sends through XBIOS 255 to
// change options, run debugger commands and shortcuts, simulate mouse and key
// events, change file paths, switch devices and pause or continue.
#pragma once

// Runs the commands, one per line; the text is copied, not changed.
void Control_ProcessCommands(const char *text);
// Mode 1 switches the named device (printer, rs232, midi) on, 0 off, 2 over.
bool Control_SetDevice(const char *name, int mode);
