// The time steps of the cycle-exact 68020/68030 handlers. The 68020 overlaps
// its internal work with the bus: `memory_cycle_balance` holds the time of
// the last bus access (a data access or an instruction-cache miss) that
// later internal cycles and decode steps may still use; they cost extra time
// only for what does not fit. At the fastest speed setting the steps only
// count cycles (the run loop charges the count in bulk). Their time is
// the cycle-exact modes' time function, ce_do_cycles_stepwise, called in place.
#pragma once

#include <cstdint>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"

// At most `cycles` of the last access's time may be overlapped by what
// follows; the rest is dropped (also at the fastest speed).
inline void ce020_clamp_balance(int cycles)
{
	const int32_t limit = cycles * regs.cycleunit;
	if (limit < regs.memory_cycle_balance)
		regs.memory_cycle_balance = limit;
}

// `cycles` internal cycles, taken first from the balance.
inline void ce020_internal_cycles(int cycles)
{
	if (current_cpu_config.speed < 0) {
		regs.fast_fetch_count += cycles;
		return;
	}
	const int32_t k = cycles * regs.cycleunit;
	if (regs.memory_cycle_balance >= k) {
		regs.memory_cycle_balance -= k;
		return;
	}
	const int32_t charge = regs.memory_cycle_balance > 0 ? k - regs.memory_cycle_balance : k;
	regs.memory_cycle_balance = 0;
	ce_do_cycles_stepwise(static_cast<uint32_t>(charge));
}

// `cycles` charged whole; the balance stays.
inline void ce020_plain_cycles(int cycles)
{
	if (current_cpu_config.speed < 0) {
		regs.fast_fetch_count += cycles;
		return;
	}
	ce_do_cycles_stepwise(static_cast<uint32_t>(cycles * regs.cycleunit));
}

// The 68030's steps are the same two: its limit of the balance and its
// internal cycles, each one charge.
inline void ce030_limit_balance(int cycles) { ce020_clamp_balance(cycles); }
inline void ce030_internal_cycles(int cycles) { ce020_internal_cycles(cycles); }
