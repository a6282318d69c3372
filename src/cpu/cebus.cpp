// Cycle-exact bus access wrappers and the cycle-exact time functions.
#include "cpu/cebus.h"

#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cycles.h"
#include "memory.h"

// Keeps the cycle-exact clock and the out-of-line bus wrappers. The 68000 pair forwards to the
// inline versions, which wait for the bus, transfer, then charge time; the 68020 write charges its
// access before storing. Both time slots start as plain adds to the counter.
uint32_t ce_cycle_counter = 0;
uint32_t ce_accumulated_units = 0;
CeTimeFunction x_cycles = ce_add_cycles;
CeTimeFunction x_cycles_post = ce_add_cycles;

namespace {

// Through the map, with plain RAM and ROM written in place.
void BankWrite(uint32_t address, int size, uint32_t value)
{
	if (size < 0)
		put_long(address, value);
	else if (size > 0)
		put_word(address, value);
	else
		put_byte(address, value);
}

} // namespace

uint32_t ce_add_cycles(uint32_t units)
{
	ce_cycle_counter += units;
	return units;
}

uint32_t ce_accumulate_cycles(uint32_t units)
{
	ce_accumulated_units += units;
	// The whole half slots reach the counter, the remainder waits.
	const uint32_t whole = ce_accumulated_units - ce_accumulated_units % CE_HALF_SLOT_UNITS;
	// With 300 units waiting, 400 more make 700: 512 reach the counter and 188 stay.
	ce_cycle_counter += whole;
	ce_accumulated_units -= whole;
	return units;
}
// That function masks with a literal 511, which matches the remainder taken here only while the
// half slot is 512.
static_assert(CE_HALF_SLOT_UNITS == 512, "ce_charge_cycles keeps the remainder below 512");

uint32_t ce_read_68000(uint32_t address, int size)
{
	return ce_read_68000_inline(address, size);
}

void ce_write_68000(uint32_t address, int size, uint32_t value)
{
	ce_write_68000_inline(address, size, value);
}

uint32_t ce_read_68020(uint32_t address, int size) { return ce_read_68020_inline(address, size); }

void ce_write_68020(uint32_t address, int size, uint32_t value)
{
	// Rounds the counter up to a multiple of 512: 700 becomes 1024, while 1024 stays.
	ce_align_to_half_slot();
	ce_call_time(x_cycles_post, CE_BUS_ACCESS_68020);
	BankWrite(address, size, value);
	if (current_cpu_config.cpu_model == 68020)
		x_cycles_entry(CE_EXTRA_CYCLE_68020, value);
}

bool tas_write_blocked() { return false; }
void cpu_go_start_hook() {}
void fpcr_changed_hook() {}
