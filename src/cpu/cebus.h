// Cycle-exact bus access: the 68000 and 68020/68030 wrappers for accesses to
// the chip bus shared with the video circuit, the counter of cycle-exact time
// in 1/256-cycle units, the time functions the CPU core installs, and the
// empty hooks of the CPU glue.
#pragma once

#include <cstdint>

// Cycle-exact time: 256 units per CPU cycle, 512 per bus half-slot
extern uint32_t ce_cycle_counter;
extern uint32_t ce_accumulated_units; // below 512: what ce_accumulate_cycles has not added yet

// Time functions: each advances ce_cycle_counter by the units given and
// returns them, so any of them can fill a time slot of the access set.
using CeTimeFunction = uint32_t (*)(uint32_t units);
uint32_t ce_add_cycles(uint32_t units);
uint32_t ce_accumulate_cycles(uint32_t units);
uint32_t ce_do_cycles_stepwise(uint32_t units);

// Time slots of the CPU core's memory-access set. The core's access-set
// selection installs the function of its mode; both start as ce_add_cycles.
// x_cycles_entry is x_cycles given the value just transferred.
extern CeTimeFunction x_cycles;
extern CeTimeFunction x_cycles_post;
inline void x_cycles_entry(uint32_t units, uint32_t /*value*/ = 0) { x_cycles(units); }

// Bus wrappers. Size code: negative long, 0 byte, positive word.
uint32_t ce_read_68000(uint32_t address, int size);
void ce_write_68000(uint32_t address, int size, uint32_t value);
uint32_t ce_read_68020(uint32_t address, int size);
void ce_write_68020(uint32_t address, int size, uint32_t value);

// Hooks of the CPU glue
bool tas_write_blocked(); // the write cycle of TAS is never suppressed
void cpu_go_start_hook();
void fpcr_changed_hook();
