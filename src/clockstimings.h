// Clock frequencies of the configured machine and the frame-timing maths
// derived from them: CPU cycles, microseconds and audio samples per VBL.
#pragma once

#include <cstdint>

// The machine's oscillators and chip clocks, in Hz; 0 where the machine has
// no such clock. Other components read CpuClock, FdcClock, YmClock,
// AciaClock and DspClock; the rest document the machine.
struct MachineClockSet {
	uint32_t MasterClock;   // main 32 MHz oscillator
	uint32_t BusClock;      // system bus
	uint32_t CpuClock;      // 680x0
	uint32_t FpuClock;      // FPU socket (Mega STE, TT, Falcon)
	uint32_t DmaClock;      // disk DMA chip
	uint32_t MfpClock;      // MFP 68901 system clock
	uint32_t MfpTimerClock; // MFP timer crystal, 2.4576 MHz
	uint32_t FdcClock;      // WD1772 floppy controller
	uint32_t BlitterClock;  // blitter (absent on the TT)
	uint32_t YmClock;       // YM2149 sound chip
	uint32_t AciaClock;     // keyboard and MIDI ACIAs
	uint32_t IkbdClock;     // keyboard processor
	uint32_t MmuClock;      // ST memory controller
	uint32_t GlueClock;     // ST glue logic
	uint32_t ShifterClock;  // ST/STE video shifter
	uint32_t McuClock;      // STE/TT combined memory and glue controller
	uint32_t DmaSoundClock; // STE/TT DMA sound
	uint32_t TtVideoClock;  // TT video
	uint32_t VidelClock;    // Falcon Videl
	uint32_t CrossbarClock; // Falcon sound crossbar
	uint32_t VgaClock;      // Falcon 25.175 MHz VGA pixel clock
	uint32_t DspClock;      // Falcon DSP56001

	bool operator==(const MachineClockSet &) const = default;
};

// Clocks of the machine chosen by the last ClocksTimings_SetMachine.
extern MachineClockSet MachineClocks;

// Machine clocks
void ClocksTimings_SetMachine(int machine_type); // all 0 for a type outside 0-5

// Frame timing; rate is the nominal VBL rate 50, 60 or 71 (others accepted).
// A rate of 0 or below, or a machine without clocks, gives 0.
uint32_t ClocksTimings_CyclesPerVbl(int machine_type, int rate);
uint32_t ClocksTimings_VblRateFixed(int machine_type, int rate);     // 8.24 fixed point
uint32_t ClocksTimings_VblMicroseconds(int machine_type, int rate);
int64_t ClocksTimings_SamplesPerVblFixed(int machine_type, int rate, int sample_rate); // 4.28
