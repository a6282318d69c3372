// The DSP half of the debugger: the DSP56001's console commands, its
// instruction types and the hook run after each DSP instruction.
#pragma once

#include <cstdint>

struct DebuggerCommand;
// The DSP command rows of the console; resets the dump and disasm addresses
int DebugDsp_Init(const DebuggerCommand **table);
// On console entry: disassembly continues at the DSP's PC
void DebugDsp_PrepareEntry();
// After every DSP instruction while the DSP's debugging is on
void DebugDsp_InstructionHook();
// Switches the hook on when steps, breakpoints, profiling, history or tracing need it
void DebugDsp_UpdateActive();
// The type of a DSP program word (CALL_* bits of debugcpu.h, CALL_UNKNOWN
// for any other instruction); *conditional_call (when given) tells whether
// it is a conditional subroutine call
uint32_t DebugDsp_WordType(uint32_t word, bool *conditional_call);
// The type of the instruction at the DSP's PC
uint32_t DebugDsp_OpcodeType();
// DSP instructions seen by the hook since it was last switched on
uint32_t DebugDsp_InstructionCount();
