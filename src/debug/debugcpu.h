// The CPU half of the debugger: register names, instruction types and the
// per-instruction hook.
#pragma once

#include <cstdint>
#include <cstdio>

#include "debug/debugui.h"

// Instruction types at the PC (DebugCpu_OpcodeType), also the profilers'
// transition types of the PC
constexpr uint32_t CALL_UNKNOWN = 1;
constexpr uint32_t CALL_NEXT = 2; // PC moved to the next instruction (profilers only)
constexpr uint32_t CALL_BRANCH = 4;
constexpr uint32_t CALL_SUBROUTINE = 8;
constexpr uint32_t CALL_SUBRETURN = 16;
constexpr uint32_t CALL_EXCEPTION = 32;
constexpr uint32_t CALL_EXCRETURN = 64;

// D0-D7 / A0-A7 (case ignored): the register's address and 32, else 0
int DebugCpu_GetRegisterAddress(const char *name, uint32_t **address);
// The type of the instruction word at `address` / at the PC
uint32_t DebugCpu_OpcodeTypeOf(uint16_t word);
uint32_t DebugCpu_OpcodeType();
uint32_t DebugCpu_InstructionCount();

struct DebuggerCommand;
// The CPU command rows of the console; resets the dump and disasm addresses
int DebugCpu_Init(const DebuggerCommand **table);
// On console entry: disassembly continues at the PC
void DebugCpu_PrepareEntry();
// After every instruction while SPCFLAG_DEBUGGER is set
void DebugCpu_InstructionHook();
// Switches the hook on when steps, breakpoints or tracing need it
void DebugCpu_UpdateActive();
// Instructions of a processor still to run before the console is entered
// again, and whether a remote line asked for them (the entry is then the
// guest's); Set gives the count and takes the asker from the line running.
struct DebugSteps {
	int count = 0;
	bool by_guest = false;
	void Set(int steps);
	// The instruction hook's stops after the processor's breakpoints were
	// matched (`hit`, `hit_by_guest` when only the guest's asked to stop):
	// the console for the hit (the step it took is not counted), then the
	// count, whose last step enters it again.
	void Take(bool hit, bool hit_by_guest, DebuggerReason at_hit, DebuggerReason at_last)
	{
		if (hit) {
			DebugUI(at_hit, hit_by_guest);
			if (count)
				count++;
		}
		if (count && --count == 0)
			DebugUI(at_last, by_guest);
	}
};
// The cont and dspcont commands: a step count for the processor ("CPU" or
// "DSP"), or none; leaves the console
int DebugCpu_Continue(int argc, char *argv[], DebugSteps *steps, const char *processor);
// `next` and `dspnext`: with a type word, runs to the next instruction of
// that type (the type's bits tested in `variable`); else, when the
// instruction at the PC is a call (`call`), to the address after it, else
// steps one instruction (`step` true is returned with nothing set).
struct NextType {
	const char *name;
	uint32_t type;
};
int DebugCpu_Next(const char *word, const NextType *types, size_t count, const char *variable, bool call,
                  uint32_t after, bool for_dsp, DebugSteps *steps, bool *step);
// CPU instructions still to run before the console is entered again
extern DebugSteps DebugCpu_CpuSteps;
// The register dump of the cpureg command
void DebugCpu_DumpRegisters(FILE *out);
