// The fast CPU mode (no prefetch or cycle accuracy) at the 68000 and the
// 68030 levels against the cycle-exact 68000, over plain ST RAM with the
// instruction mix of bench_ce68000 (bench/ce68000_mix.s, bench/cpumix.h):
// each runs 40 emulated seconds of its clock through its run loop. Prints
// the emulated MIPS (the instruction count comes from a second, counted run
// of the same cycles, so the timed run pays nothing for counting), the
// ratio to real time (an 8 MHz 68000, a 32 MHz 68030) and the ratio of the
// MIPS to the cycle-exact 68000's. Aims: at least 300 MIPS for the fast
// 68030, at least four times the cycle-exact 68000 for the fast 68000.
#include <cstdio>

#include "cpumix.h"
#include "cpu/instrdef.h"

namespace {

constexpr int64_t SECONDS = 40; // emulated

struct Workload {
	const char *name;
	uint32_t model;
	int level;
	int mode;
	double mhz; // the real machine's clock
	const char *aim;
};

CpuConfig ConfigOf(const Workload &w)
{
	CpuConfig c = cpu_config_cycle_exact_68000();
	c.cpu_model = w.model;
	c.cpu_level = static_cast<uint32_t>(w.level);
	if (w.mode != HANDLER_MODE_CYCLE_EXACT)
		c.cycle_exact = c.memory_cycle_exact = c.prefetch = 0;
	c.address_24bit = w.model <= 68010;
	return c;
}

} // namespace

int main()
{
	const Workload workloads[] = {
		{"ce68000", 68000, CPU_LEVEL_68000, HANDLER_MODE_CYCLE_EXACT, 8.0, ""},
		{"fast68000", 68000, CPU_LEVEL_68000, HANDLER_MODE_FAST, 8.0, "aim: 4.00 x ce"},
		{"fast68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_FAST, 32.0, "aim: 300 MIPS"},
	};
	printf("%-10s %14s %12s %10s %10s %10s\n", "workload", "instructions", "host ms", "MIPS", "x real", "x ce");
	double ce_mips = 0;
	int status = 0;
	for (const Workload &w : workloads) {
		if (handler_table_matrix[w.level * HANDLER_MODES + w.mode] == nullptr) {
			printf("%-10s no handler table in this build; nothing to measure\n", w.name);
			continue;
		}
		const CpuConfig config = ConfigOf(w);
		const cpumix::Result timed = cpumix::RunMix(config, w.mhz, SECONDS, false);
		const cpumix::Result counted = cpumix::RunMix(config, w.mhz, SECONDS, true);
		if (!timed.stayed || !counted.stayed) {
			printf("bench_fast: in the %s workload the instruction mix left its loop (PC $%06X, last opcode $%04X); "
			       "its instructions do not all run right yet\n",
			       w.name, m68k_getpc(), regs.opcode & 0xFFFF);
			status = 1;
			continue;
		}
		const double mips = static_cast<double>(counted.instructions) / static_cast<double>(timed.micros);
		const double real = timed.cycles / (w.mhz * static_cast<double>(timed.micros));
		if (w.mode == HANDLER_MODE_CYCLE_EXACT)
			ce_mips = mips;
		printf("%-10s %14llu %12.1f %10.1f %10.2f", w.name, static_cast<unsigned long long>(counted.instructions),
		       static_cast<double>(timed.micros) / 1000.0, mips, real);
		if (w.mode != HANDLER_MODE_CYCLE_EXACT && ce_mips > 0)
			printf(" %10.2f", mips / ce_mips);
		else
			printf(" %10s", "");
		printf("  %s\n", w.aim);
	}
	return status;
}
