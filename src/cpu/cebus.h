// Cycle-exact bus access: the 68000 and 68020/68030 wrappers for accesses to
// the chip bus shared with the video circuit, the counter of cycle-exact time
// in 1/256-cycle units, the time functions the CPU core installs, and the
// empty hooks of the CPU glue.
#pragma once

#include <cstdint>

#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cycles.h"
#include "memory.h"

// Cycle-exact time: 256 units per CPU cycle, 512 per bus half-slot
extern uint32_t ce_cycle_counter;
extern uint32_t ce_accumulated_units; // below 512: what ce_accumulate_cycles has not added yet

// Time functions: each advances ce_cycle_counter by the units given and
// returns them, so any of them can fill a time slot of the access set.
using CeTimeFunction = uint32_t (*)(uint32_t units);
uint32_t ce_add_cycles(uint32_t units);
uint32_t ce_accumulate_cycles(uint32_t units);
// The 68020-68060 cycle-exact modes' time function: the steps (up to the
// next half-slot boundary, then a half slot at a time, then the rest) each
// only add to the counter, so their sum is added in one; 0 changes nothing.
inline uint32_t ce_do_cycles_stepwise(uint32_t units)
{
	ce_cycle_counter += units;
	return units;
}

// Time slots of the CPU core's memory-access set. The core's access-set
// selection installs the function of its mode; both start as ce_add_cycles.
// x_cycles_entry is x_cycles given the value just transferred.
extern CeTimeFunction x_cycles;
extern CeTimeFunction x_cycles_post;
// Calls a time slot, the add of the 68020-68060 cycle-exact modes and of
// the other modes made in place (the bus accesses and stream fetches call
// their slot several times an instruction).
inline void ce_call_time(CeTimeFunction slot, uint32_t units)
{
	if (slot == ce_do_cycles_stepwise || slot == ce_add_cycles)
		ce_cycle_counter += units;
	else
		slot(units);
}
inline void x_cycles_entry(uint32_t units, uint32_t /*value*/ = 0) { ce_call_time(x_cycles, units); }

// x_cycles(units), with the 68000 cycle-exact time function done in place:
// the bus accesses charge their time this way, so the common case costs no
// call. Whole half slots reach the counter, the remainder waits.
inline void ce_charge_cycles(uint32_t units)
{
	if (x_cycles != ce_accumulate_cycles) {
		x_cycles(units);
		return;
	}
	const uint32_t total = ce_accumulated_units + units;
	ce_cycle_counter += total & ~uint32_t{511};
	ce_accumulated_units = total & 511;
}

// The 68000 starts a bus cycle only at phases 0, 1 and 3 of the 4-cycle
// bus grid; at phase 2 the video owns the bus and the CPU waits 2 cycles.
inline void ce_wait_for_bus_68000()
{
	const uint32_t phase = ((ce_cycle_counter >> 8) + static_cast<uint32_t>(GlobalCpuClock)) & 3;
	if (phase == 2)
		ce_charge_cycles(2 * static_cast<uint32_t>(regs.cycleunit));
}

// Bus wrappers. Size code: negative long, 0 byte, positive word.
uint32_t ce_read_68000(uint32_t address, int size);
void ce_write_68000(uint32_t address, int size, uint32_t value);

// The same 68000 wrappers, inline, for the CPU's access set: the wait for
// the bus, the access through the map (plain RAM and ROM in place) and the
// 4 cycles of the access.
inline uint32_t ce_read_68000_inline(uint32_t address, int size)
{
	ce_wait_for_bus_68000();
	const uint32_t value = size < 0 ? get_long(address) : size > 0 ? get_word(address) : get_byte(address);
	ce_charge_cycles(0x400);
	return value;
}
inline void ce_write_68000_inline(uint32_t address, int size, uint32_t value)
{
	ce_wait_for_bus_68000();
	if (size < 0)
		put_long(address, value);
	else if (size > 0)
		put_word(address, value);
	else
		put_byte(address, value);
	ce_charge_cycles(0x400);
}
// The 68020/68030 wrappers: the access starts on a 2-cycle boundary and
// takes 2 cycles (the post slot), the 68020 one more after the transfer
// (the 68030 none). Size: below 0 a long, above 0 a word, 0 a byte.
constexpr uint32_t CE_HALF_SLOT_UNITS = 512;
constexpr uint32_t CE_BUS_ACCESS_68020 = 0x200; // 2 cycles
constexpr uint32_t CE_EXTRA_CYCLE_68020 = 0x100;
inline void ce_align_to_half_slot()
{
	ce_cycle_counter = (ce_cycle_counter + CE_HALF_SLOT_UNITS - 1) & ~(CE_HALF_SLOT_UNITS - 1);
}
// `Ahead`: a read of the instruction stream ahead of need, which a bus error
// held there ends after the transfer, as a thrown one does. Always inline:
// called out of line, with its size unknown, the instruction stream's long
// costs about 30 host instructions more.
template <bool Ahead = false>
[[gnu::always_inline]] inline uint32_t ce_read_68020_inline(uint32_t address, int size)
{
	ce_align_to_half_slot();
	ce_call_time(x_cycles_post, CE_BUS_ACCESS_68020);
	const uint32_t value = size < 0 ? get_long(address) : size > 0 ? get_word(address) : get_byte(address);
	if (current_cpu_config.cpu_model == 68020 && !(Ahead && cpu_read_ahead_faulted))
		x_cycles_entry(CE_EXTRA_CYCLE_68020, value);
	return value;
}
uint32_t ce_read_68020(uint32_t address, int size);
void ce_write_68020(uint32_t address, int size, uint32_t value);

// Hooks of the CPU glue
bool tas_write_blocked(); // the write cycle of TAS is never suppressed
void cpu_go_start_hook();
void fpcr_changed_hook();
