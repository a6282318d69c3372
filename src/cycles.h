// CPU-time counters: the 64-bit clock since start-up, three resettable
// counters (one of them the video counter), the cycles charged by the run
// loop and not yet folded into them, and "now" as seen by a device access,
// which includes the cycles already spent inside the executing instruction.
#pragma once

#include <cstdint>

// Counters, in emulated CPU cycles at the current CPU clock
extern int64_t GlobalCpuClock;     // cycles since start-up; the run loop adds each instruction's cycles
extern int32_t CycleCounters[3];   // resettable counters, indexed by CYCLES_COUNTER_*
extern int32_t PendingCpuCycles;   // charged by the run loop, not yet added to CycleCounters
extern int32_t WaitCycleCount;     // device wait cycles of the current instruction (not cycle-exact)

constexpr int CYCLES_COUNTER_SOUND = 0; // cleared by the sound code
constexpr int CYCLES_COUNTER_VIDEO = 1; // cleared by the video code at frame start ("video_cyc")
constexpr int CYCLES_COUNTER_SPARE = 2; // read by no component; kept in snapshots

// Counter access; n is 0-2. Reading or setting a counter first folds
// PendingCpuCycles into all three.
int Cycles_GetCounterValue(int n);
void Cycles_SetCounterValue(int n, int value);

// Cycles already spent in the executing instruction when its read or write
// access happens, and the counters and clock at that moment.
int Cycles_InstrOffsetOnRead();
int Cycles_InstrOffsetOnWrite();
int Cycles_CounterOnRead(int n);
int Cycles_CounterOnWrite(int n);
int64_t Cycles_ClockOnRead();
int64_t Cycles_ClockOnWrite();

// Snapshot
void Cycles_MemorySnapShot_Capture(bool save);
