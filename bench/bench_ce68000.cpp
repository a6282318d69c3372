// The cycle-exact and the prefetch 68000 cores over plain ST RAM: a fixed
// instruction mix (moves, adds, shifts, compares, branches, a subroutine
// call, memory reads and writes; bench/ce68000_mix.s) runs through each
// mode's run loop for 40 emulated seconds, long enough for a steady figure,
// without devices or frame pacing. Prints the emulated MHz, the ratio to a
// real 8 MHz ST and, for the prefetch mode, the ratio to the cycle-exact one.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ce68000_mix.h"
#include "cycint.h"
#include "cycles.h"
#include "host/hostclock.h"
#include "memory.h"
#include "stmemory.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/handlertable.h"
#include "cpu/instrdef.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/runloop.h"

namespace {

constexpr uint32_t RAM_SIZE = 0x400000;   // 4 MB of ST RAM
constexpr uint32_t PROGRAM = 0x20000;     // where the mix is loaded
constexpr uint32_t STACK = 0x3FFF00;
constexpr uint32_t TRAP = 0x800;          // every exception vector leads here
constexpr uint16_t BRA_SELF = 0x60FE;     // bra.s *
constexpr double CPU_MHZ = 8.0;
constexpr int64_t SECONDS = 40;           // emulated
constexpr int32_t SLICE_CYCLES = 100000;  // scheduler slice, inside pending_count's range
constexpr int64_t SLICES = SECONDS * 8000000 / SLICE_CYCLES;

int64_t slices_left = 0;

// The only scheduler event: counts slices down, then asks the run loop to return.
void SliceDone()
{
	pending_count += SLICE_CYCLES * CYCINT_UNITS_PER_CPU_CYCLE;
	if (--slices_left <= 0)
		M68000_SetSpecial(SPCFLAG_BRK);
}

// One accuracy mode: its name, whether it is cycle-exact, its run loop.
struct Mode {
	const char *name;
	bool cycle_exact;
	void (*run)();
};

void LoadMachine(const Mode &mode)
{
	current_cpu_config = pending_cpu_config = cpu_config_cycle_exact_68000();
	if (!mode.cycle_exact)
		current_cpu_config.cycle_exact = current_cpu_config.memory_cycle_exact = pending_cpu_config.cycle_exact =
		    pending_cpu_config.memory_cycle_exact = 0;
	Memory_Init();
	Memory_InitMap(RAM_SIZE, 0, 0xE00000);
	for (int n = 2; n < 256; n++)
		STMemory_WriteLong(4 * static_cast<uint32_t>(n), TRAP);
	STMemory_WriteLong(0, STACK);
	STMemory_WriteLong(4, PROGRAM);
	STMemory_WriteWord(TRAP, BRA_SELF);
	for (uint32_t i = 0; i < sizeof(ce68000_mix); i++)
		STMemory_WriteByte(PROGRAM + i, ce68000_mix[i]);
	m68k_startup();
	m68k_cpu_reset();
	regs.SpecialFlags = 0;
}

// Runs the mix in `mode`; false (with a message) when it left its loop.
bool Measure(const Mode &mode, double &mhz, double &cycles, int64_t &micros)
{
	LoadMachine(mode);
	slices_left = SLICES;
	pending_handler = SliceDone;
	pending_count = SLICE_CYCLES * CYCINT_UNITS_PER_CPU_CYCLE;
	const int64_t start_clock = GlobalCpuClock;
	const int64_t start = HostClock_Micros();
	while (slices_left > 0)
		mode.run();
	micros = HostClock_Micros() - start;
	if (micros <= 0)
		micros = 1;
	pending_handler = nullptr;

	// The mix never leaves its loop: a PC elsewhere means an exception was
	// taken (every vector leads to the trap) or an instruction went astray.
	if (regs.pc < PROGRAM || regs.pc >= PROGRAM + sizeof(ce68000_mix)) {
		printf("bench_ce68000: in the %s mode the instruction mix left its loop (PC $%06X, last opcode $%04X); "
		       "its instructions do not all run right yet\n",
		       mode.name, regs.pc, regs.opcode & 0xFFFF);
		return false;
	}
	cycles = static_cast<double>(GlobalCpuClock - start_clock);
	mhz = cycles / static_cast<double>(micros);
	return true;
}

} // namespace

int main()
{
	const Mode modes[] = {{"ce68000", true, m68k_run_1_ce}, {"pf68000", false, m68k_run_1}};
	const int slots[] = {HANDLER_MODE_CYCLE_EXACT, HANDLER_MODE_PREFETCH};
	printf("%-10s %14s %12s %14s %10s %10s\n", "workload", "cycles", "host ms", "emulated MHz", "x real", "x ce");
	double ce_mhz = 0;
	for (int i = 0; i < 2; i++) {
		if (handler_table_matrix[CPU_LEVEL_68000 * HANDLER_MODES + slots[i]] == nullptr) {
			printf("%-10s no handler table in this build; nothing to measure\n", modes[i].name);
			continue;
		}
		double mhz = 0, cycles = 0;
		int64_t micros = 0;
		if (!Measure(modes[i], mhz, cycles, micros))
			return 1;
		if (i == 0)
			ce_mhz = mhz;
		printf("%-10s %14.0f %12.1f %14.1f %10.2f", modes[i].name, cycles, static_cast<double>(micros) / 1000.0,
		       mhz, mhz / CPU_MHZ);
		if (i > 0 && ce_mhz > 0)
			printf(" %10.2f", mhz / ce_mhz);
		printf("\n");
	}
	return 0;
}
