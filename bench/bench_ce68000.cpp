// The cycle-exact and the prefetch 68000 cores over plain ST RAM: a fixed
// instruction mix (moves, adds, shifts, compares, branches, a subroutine
// call, memory reads and writes; bench/ce68000_mix.s) runs through each
// mode's run loop for 40 emulated seconds, long enough for a steady figure,
// without devices or frame pacing (bench/cpumix.h). Prints the emulated MHz,
// the ratio to a real 8 MHz ST and, for the prefetch mode, the ratio to the
// cycle-exact one.
#include <cstdio>

#include "cpumix.h"
#include "cpu/instrdef.h"

namespace {

constexpr double CPU_MHZ = 8.0;
constexpr int64_t SECONDS = 40; // emulated

// One accuracy mode: its name and whether it is cycle-exact.
struct Mode {
	const char *name;
	bool cycle_exact;
	int slot;
};

} // namespace

int main()
{
	const Mode modes[] = {{"ce68000", true, HANDLER_MODE_CYCLE_EXACT}, {"pf68000", false, HANDLER_MODE_PREFETCH}};
	printf("%-10s %14s %12s %14s %10s %10s\n", "workload", "cycles", "host ms", "emulated MHz", "x real", "x ce");
	double ce_mhz = 0;
	for (int i = 0; i < 2; i++) {
		if (handler_table_matrix[CPU_LEVEL_68000 * HANDLER_MODES + modes[i].slot] == nullptr) {
			printf("%-10s no handler table in this build; nothing to measure\n", modes[i].name);
			continue;
		}
		CpuConfig config = cpu_config_cycle_exact_68000();
		if (!modes[i].cycle_exact)
			config.cycle_exact = config.memory_cycle_exact = 0;
		const cpumix::Result r = cpumix::RunMix(config, CPU_MHZ, SECONDS, false);
		if (!r.stayed) {
			printf("bench_ce68000: in the %s mode the instruction mix left its loop (PC $%06X, last opcode $%04X); "
			       "its instructions do not all run right yet\n",
			       modes[i].name, m68k_getpc(), regs.opcode & 0xFFFF);
			return 1;
		}
		const double mhz = r.cycles / static_cast<double>(r.micros);
		if (i == 0)
			ce_mhz = mhz;
		printf("%-10s %14.0f %12.1f %14.1f %10.2f", modes[i].name, r.cycles, static_cast<double>(r.micros) / 1000.0,
		       mhz, mhz / CPU_MHZ);
		if (i > 0 && ce_mhz > 0)
			printf(" %10.2f", mhz / ce_mhz);
		printf("\n");
	}
	return 0;
}
