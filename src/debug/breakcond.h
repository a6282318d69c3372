// Conditional breakpoints of the CPU and the DSP: conditions on registers, variables and
// memory, tested after every instruction while any breakpoint exists.
#pragma once

#include <cstdint>

// The usage texts of the address and breakpoint commands of both processors
extern const char BreakCond_AddressUsage[];
extern const char BreakCond_Usage[];

// The `breakpoint` command: null lists, "help", "all", a number removes,
// else a condition with options is added. False on an error.
bool BreakCond_Command(const char *text, bool for_dsp);
// The `address` command: a PC breakpoint from an expression
bool BreakCond_AddressCommand(char *text, bool for_dsp);
// One match pass over the CPU breakpoints: true when one asks to stop;
// `by_guest` (when given) then tells whether only breakpoints a remote line
// set asked (the entry is the guest's)
bool BreakCond_MatchCpu(bool *by_guest = nullptr);
int BreakCond_CpuBreakPointCount();
// The same for the DSP's breakpoints
bool BreakCond_MatchDsp(bool *by_guest = nullptr);
int BreakCond_DspCount();
bool BreakCond_SaveFile(const char *path);
