// The CPU core's time and interrupt tests shared by the run loops and
// exception processing: time charged to the CPU clocks and the scheduler,
// the hand-over of the cycle-exact counter, the speed scaling of a cycle
// value, and whether an interrupt level is taken at the current mask.
#pragma once

#include <cstdint>

#include "cycint.h"
#include "cycles.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/runloop.h"

// Whole cycles to the CPU clocks and the scheduler.
inline void cpu_charge_cycles(int32_t cycles)
{
	PendingCpuCycles += cycles;
	GlobalCpuClock += cycles;
	CycInt_ChargeCpuCycles(cycles);
}

// The whole cycles of the cycle-exact counter to the clocks and the
// scheduler (fractions of a cycle are dropped); `clear` empties the counter,
// else it keeps its value until the next instruction starts it anew.
inline void cpu_charge_ce_counter(bool clear)
{
	cpu_charge_cycles(static_cast<int32_t>(ce_cycle_counter / 256));
	if (clear)
		ce_cycle_counter = 0;
}

// A cycle value (1/256 cycles) at the configured speed: scaled by
// m68k_speed_multiplier (8192 = 1.0, 0 = none) at a non-negative speed.
inline int32_t cpu_scale_cycles(int32_t value)
{
	constexpr int64_t SPEED_ONE = 8192;
	// The multiplier is tested first: it is almost always 0.
	if (m68k_speed_multiplier != 0 && current_cpu_config.speed >= 0)
		value = static_cast<int32_t>(static_cast<int64_t>(value) * m68k_speed_multiplier / SPEED_ONE);
	return value;
}

// An interrupt of `level` is taken: above the mask, or the non-maskable 7.
inline bool cpu_level_admitted(int level) { return level > regs.imask || level == 7; }
