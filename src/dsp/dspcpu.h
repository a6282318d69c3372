// The DSP56001 interpreter: one instruction at a time on dsp_core, with its
// cycles, hardware loops, system stack and interrupt pipeline.
#pragma once

#include <cstdint>

#include "dsp/dspcore.h"

// Instruction cycle
void DspCpu_ExecuteInstruction();
void DspCpu_PostInterrupt(int source);
bool DspCpu_ConditionTrue(uint32_t code);
// Set while the debugger runs an instruction on a scratch copy
extern bool dsp_trial;
// Says how often the illegal instruction met last ran, when more than once.
void DspCpu_EndIllegalRepeats();

// System stack
void DspCpu_StackPush(uint32_t high, uint32_t low, bool keep_low);
void DspCpu_StackPop(uint32_t *high, uint32_t *low);

// Address generation, memory and registers
void DspCpu_UpdateAddress(int n, int16_t offset);
uint32_t DspCpu_EffectiveAddress(uint32_t mode, bool *immediate);
uint32_t DspCpu_ReadMemory(int space, uint16_t address);
void DspCpu_WriteMemory(int space, uint16_t address, uint32_t word);
void DspCpu_WriteRegister(int code, uint32_t value);

// The interrupt sources: {vector, kind 0 core 1 host 2 SSI, name}
struct DspInterruptSource {
	uint16_t vector;
	uint8_t kind;
	const char *name;
};
extern const DspInterruptSource dsp_interrupt_sources[DSP_IRQ_SOURCES];
