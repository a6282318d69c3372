// The debugger's info subjects: machine and operating-system information
// printed by `info`, and the subject `lock` has shown at every console entry.
// Also the TOS header and the current process basepage, read in emulated
// memory for the debugger variables and the program symbols.
#pragma once

#include <cstdint>

// `info` and `lock` (argv[0] tells which)
int DebugInfo_Command(int argc, char *argv[]);
// Prints the locked subject on standard error
void DebugInfo_ShowLocked();
// Readline generators over the subject names (`info` leaves out the
// subjects only `lock` lists)
char *DebugInfo_MatchInfo(const char *text, int state);
char *DebugInfo_MatchLock(const char *text, int state);

// The operating system's header in RAM, or 0; *rom gets the header in ROM
uint32_t DebugInfo_GetSysbase(uint32_t *rom, bool verbose);
uint32_t DebugInfo_GetBasepage();
uint32_t DebugInfo_GetTEXT();
uint32_t DebugInfo_GetTEXTEnd();
uint32_t DebugInfo_GetDATA();
uint32_t DebugInfo_GetBSS();
