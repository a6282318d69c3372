// The fast CPU mode (no prefetch or cycle accuracy) at the 68000 and the
// 68030 levels against the cycle-exact 68000, over plain ST RAM with the
// instruction mix of bench_ce68000 (bench/ce68000_mix.s, bench/cpumix.h):
// each runs 40 emulated seconds of its clock through its run loop, on one
// host core. Prints the emulated MIPS (the instruction count comes from a
// separate, counted run of the same cycles, so the timed runs pay nothing
// for counting; the time is the best of three runs, since the host may be
// shared), the ratio to real time (an 8 MHz 68000, a 32 MHz 68030) and the
// ratio of the MIPS to the cycle-exact 68000's; then the two aims, each
// with its figure: at least four times the cycle-exact 68000's MIPS for the
// fast 68000, at least 300 MIPS for the fast 68030. The host's load average
// at the start is printed with them, as the figures depend on it.
// The prefetch-accurate and the cycle-exact 68020 (a 16 MHz clock) run the
// same mix; their aims are at least the cycle-exact 68000's MIPS and at
// least half of them. The prefetch-accurate and the cycle-exact 68030
// (32 MHz) run it too, the cycle-exact one with the same aim as the
// cycle-exact 68020, and so do the 68030 (every address translated to
// itself), the 68040 and the 68060 (a 40 and a 50 MHz clock) with their MMU
// on, without an aim.
// A last workload runs the fast 68030 over a loop of NOPs, whose handler
// does nothing but step the PC: its MIPS are the most the run loop's own
// work per instruction leaves for any program on this host. Last, the
// fast mixes' instructions run through their handlers alone, called one
// after another by a loop that does nothing else: no run loop that calls
// the table once per instruction can beat that figure.
// An argument gives other emulated seconds (a short run under a profiler),
// a second one the one workload to run ("ce68020").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpumix.h"
#include "cpu/instrdef.h"

namespace {

int64_t seconds = 40; // emulated; the first argument sets it
constexpr int TIMED_RUNS = 3;
constexpr double AIM_FAST68000_X_CE = 4.0;
constexpr double AIM_FAST68030_MIPS = 300.0;
constexpr double AIM_CE68020_X_CE = 0.5; // and the cycle-exact 68030's

struct Workload {
	const char *name;
	uint32_t model;
	int level;
	int mode;
	double mhz; // the real machine's clock
	cpumix::Program program = cpumix::Program::Mix;
};

// What a workload measured; mips stays 0 when it did not run.
struct Figures {
	double mips = 0;
	double real = 0; // ratio to real time
	uint64_t instructions = 0;
	double alone = 0; // MIPS of the same instructions through the handlers alone
};

CpuConfig ConfigOf(const Workload &w)
{
	CpuConfig c = cpu_config_cycle_exact_68000();
	c.cpu_model = w.model;
	c.cpu_level = static_cast<uint32_t>(w.level);
	if (w.mode != HANDLER_MODE_CYCLE_EXACT)
		c.cycle_exact = c.memory_cycle_exact = c.prefetch = 0;
	if (w.mode == HANDLER_MODE_PREFETCH)
		c.prefetch = 1;
	if (w.mode == HANDLER_MODE_MMU)
		c.mmu_model = w.model; // translating one to one (cpumix.h)
	c.address_24bit = w.model <= 68010;
	return c;
}

// The fastest of the timed runs of `run`; false when the program left its loop.
template <typename Run>
bool BestOf(Run run, cpumix::Result &best)
{
	for (int i = 0; i < TIMED_RUNS; i++) {
		const cpumix::Result r = run();
		if (!r.stayed)
			return false;
		if (i == 0 || r.micros < best.micros)
			best = r;
	}
	return true;
}

void PrintAim(const char *aim, bool measured, bool met, const char *figure)
{
	printf("  %-46s %-34s %s\n", aim, measured ? figure : "not measured", measured ? (met ? "met" : "NOT met") : "");
}

} // namespace

int main(int argc, char **argv)
{
	if (argc > 1) {
		char *end = nullptr;
		seconds = strtoll(argv[1], &end, 10);
		if (*end != '\0' || seconds <= 0) {
			fprintf(stderr, "bench_fast: the argument is the emulated seconds of each run, a whole number above 0\n");
			return 2;
		}
	}
	// A second argument names the one workload to run (under a profiler).
	const char *only = argc > 2 ? argv[2] : nullptr;
	const Workload workloads[] = {
		{"ce68000", 68000, CPU_LEVEL_68000, HANDLER_MODE_CYCLE_EXACT, 8.0},
		{"fast68000", 68000, CPU_LEVEL_68000, HANDLER_MODE_FAST, 8.0},
		{"fast68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_FAST, 32.0},
		{"nops68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_FAST, 32.0, cpumix::Program::Nops},
		{"pf68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_PREFETCH, 16.0},
		{"ce68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_CYCLE_EXACT, 16.0},
		{"pf68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_PREFETCH, 32.0},
		{"ce68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_CYCLE_EXACT, 32.0},
		{"mmu68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_MMU, 32.0},
		{"mmu68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_MMU, 40.0},
		{"mmu68060", 68060, CPU_LEVEL_68060, HANDLER_MODE_MMU, 50.0},
	};
	constexpr int WORKLOADS = sizeof workloads / sizeof workloads[0];
	constexpr int CE68000 = 0, FAST68000 = 1, FAST68030 = 2, NOPS68030 = 3, PF68020 = 4, CE68020 = 5, CE68030 = 7;
	double load[3] = {-1, -1, -1};
	const bool have_load = getloadavg(load, 3) == 3;

	printf("%-10s %14s %12s %10s %10s %10s\n", "workload", "instructions", "host ms", "MIPS", "x real", "x ce");
	Figures figures[WORKLOADS];
	int status = 0;
	for (int i = 0; i < WORKLOADS; i++) {
		const Workload &w = workloads[i];
		if (only != nullptr && std::string(only) != w.name)
			continue;
		if (handler_table_matrix[w.level * HANDLER_MODES + w.mode] == nullptr) {
			printf("%-10s no handler table in this build; nothing to measure\n", w.name);
			continue;
		}
		const CpuConfig config = ConfigOf(w);
		cpumix::Result timed;
		const bool stayed =
		    BestOf([&] { return cpumix::RunMix(config, w.mhz, seconds, false, w.program); }, timed);
		const cpumix::Result counted = cpumix::RunMix(config, w.mhz, seconds, true, w.program);
		if (!stayed || !counted.stayed) {
			printf("bench_fast: in the %s workload the instruction mix left its loop (PC $%06X, last opcode $%04X); "
			       "its instructions do not all run right yet\n",
			       w.name, m68k_getpc(), regs.opcode & 0xFFFF);
			status = 1;
			continue;
		}
		Figures &f = figures[i];
		f.instructions = counted.instructions;
		f.mips = static_cast<double>(counted.instructions) / static_cast<double>(timed.micros);
		f.real = timed.cycles / (w.mhz * static_cast<double>(timed.micros));
		printf("%-10s %14llu %12.1f %10.1f %10.2f", w.name, static_cast<unsigned long long>(counted.instructions),
		       static_cast<double>(timed.micros) / 1000.0, f.mips, f.real);
		if (i != CE68000 && figures[CE68000].mips > 0)
			printf(" %10.2f", f.mips / figures[CE68000].mips);
		printf("\n");
	}

	// The bound of every run loop: the same instructions through the
	// handlers alone, called by a loop that does nothing else.
	for (int i : {FAST68000, FAST68030}) {
		Figures &f = figures[i];
		if (f.mips <= 0)
			continue;
		const Workload &w = workloads[i];
		cpumix::Result best;
		if (BestOf([&] { return cpumix::RunHandlersAlone(ConfigOf(w), f.instructions, w.program); }, best))
			f.alone = static_cast<double>(f.instructions) / static_cast<double>(best.micros);
	}

	printf("\nAims (one host core; best of %d timed runs", TIMED_RUNS);
	if (have_load)
		printf("; host load average %.2f %.2f %.2f", load[0], load[1], load[2]);
	printf("):\n");
	char aim[64], figure[96];
	const Figures &ce = figures[CE68000], &f000 = figures[FAST68000], &f030 = figures[FAST68030];
	const double ratio = ce.mips > 0 ? f000.mips / ce.mips : 0;
	snprintf(aim, sizeof aim, "fast 68000 at least %.2f x cycle-exact 68000", AIM_FAST68000_X_CE);
	snprintf(figure, sizeof figure, "%.1f MIPS = %.2f x %.1f, %.1f x real", f000.mips, ratio, ce.mips, f000.real);
	PrintAim(aim, f000.mips > 0 && ce.mips > 0, ratio >= AIM_FAST68000_X_CE, figure);
	snprintf(aim, sizeof aim, "fast 68030 at least %.0f MIPS", AIM_FAST68030_MIPS);
	snprintf(figure, sizeof figure, "%.1f MIPS, %.1f x real", f030.mips, f030.real);
	PrintAim(aim, f030.mips > 0, f030.mips >= AIM_FAST68030_MIPS, figure);
	const Figures &p020 = figures[PF68020];
	snprintf(figure, sizeof figure, "%.1f MIPS = %.2f x %.1f, %.1f x real", p020.mips,
	         ce.mips > 0 ? p020.mips / ce.mips : 0, ce.mips, p020.real);
	PrintAim("prefetch 68020 at least the cycle-exact 68000", p020.mips > 0 && ce.mips > 0, p020.mips >= ce.mips,
	         figure);
	for (const int i : {CE68020, CE68030}) {
		const Figures &c = figures[i];
		snprintf(aim, sizeof aim, "cycle-exact %d at least %.2f x cycle-exact 68000", workloads[i].model,
		         AIM_CE68020_X_CE);
		snprintf(figure, sizeof figure, "%.1f MIPS = %.2f x %.1f, %.2f x real", c.mips,
		         ce.mips > 0 ? c.mips / ce.mips : 0, ce.mips, c.real);
		PrintAim(aim, c.mips > 0 && ce.mips > 0, c.mips >= AIM_CE68020_X_CE * ce.mips, figure);
	}
	if (f000.alone > 0 && f030.alone > 0 && ce.mips > 0)
		printf("  (the handlers alone, called one after another by a loop that keeps no time and tests nothing,\n"
		       "   reach %.1f MIPS = %.2f x the cycle-exact 68000 on the fast 68000 and %.1f MIPS on the fast 68030)\n",
		       f000.alone, f000.alone / ce.mips, f030.alone);
	if (figures[NOPS68030].mips > 0)
		printf("  (the run loop alone, over NOPs, reaches %.1f MIPS on the fast 68030)\n", figures[NOPS68030].mips);
	return status;
}
