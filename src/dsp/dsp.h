// The DSP56001's face towards the rest of the Falcon: life cycle, the run
// loop's cycle budget, the 68030's host port at $FFA200-$FFA207 with its
// interrupt, snapshots, the SSI as the sound crossbar clocks it, and the
// debugger's view of the PC and the disassembly.
#pragma once

#include <cstdint>
#include <cstdio>

// Life cycle
void DSP_Init();
void DSP_UnInit();
void DSP_Reset();
void DSP_Enable();
void DSP_Disable();
bool DSP_IsEnabled();
void DSP_MemorySnapShot_Capture(bool save);

// Runs the DSP for the time the run loops count in half CPU cycles (two per
// CPU cycle): as many DSP clock cycles as the DSP's own clock gives in that
// time. A core that waits for its program runs nothing and saves nothing up.
void DSP_RunCycles(int32_t cycles);
extern bool dsp_enabled; // the run loops test it before calling DSP_RunCycles
// Enabled and running its program: DSP_RunCycles executes instructions
bool DSP_IsRunning();

// Host interrupt towards the 68030
bool DSP_GetHostInterruptPending();
int DSP_GetHostInterruptVector();
void DSP_HostInterruptChanged(bool raised);

// I/O handlers of $FFA200-$FFA207
void DSP_HostPortRead();
void DSP_HostPortWrite();

// Crossbar to DSP: the received word, its frame sync and receive clock
void DSP_SsiWriteRxValue(uint32_t value); // the DSP keeps the low 24 bits
void DSP_SsiReceiveFrameSync(int level);
void DSP_SsiReceive();
// DSP to crossbar: the frame sync, the transmit clock and the word put out
void DSP_SsiTransmitFrameSync(int level);
void DSP_SsiTransmit();
uint32_t DSP_SsiReadTxValue();

// Debugger
void DSP_SetDebugging(bool debugging);
uint16_t DSP_GetPC();
uint16_t DSP_GetInstrCycles();
uint16_t DSP_GetNextPC(uint16_t address);
uint16_t DSP_DisasmAddress(FILE *out, uint16_t lower, uint16_t upper);
// Memory without side effects, named by region ("P ram", "X periph", ...)
uint32_t DSP_ReadMemory(uint16_t address, char space, const char **region);
uint32_t DSP_DumpMemory(FILE *out, uint16_t start, uint16_t end, char space);
void DSP_Info(FILE *out, uint32_t unused);
void DSP_DumpRegisters(FILE *out);
// Width 0 (not found), 16 or 32 of the register's storage at *location
int DSP_GetRegisterByName(const char *name, void **location, uint32_t *mask);
bool DSP_SetRegisterByName(const char *name, uint32_t value);
