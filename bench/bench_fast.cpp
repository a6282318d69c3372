// The fast CPU mode (no prefetch or cycle accuracy) at the 68000, 68020,
// 68030 and 68040 levels against the cycle-exact 68000, over plain ST RAM with the
// instruction mix of bench_ce68000 (bench/ce68000_mix.s, bench/cpumix.h):
// each runs 40 emulated seconds of its clock through its run loop, on one
// host core. Prints the emulated MIPS (the instruction count comes from a
// separate, counted run of the same cycles, so the timed runs pay nothing
// for counting; the time is the best of three runs, since the host may be
// shared), the ratio to real time (an 8 MHz 68000, a 16 MHz 68020, a 32 MHz
// 68030, a 40 MHz 68040) and the
// ratio of the MIPS to the cycle-exact 68000's.
// The prefetch-accurate and the cycle-exact 68020 (a 16 MHz clock) and
// 68030 (32 MHz) run the same mix, and so do the 68040 and the 68060 (a 40
// and a 50 MHz clock) on their cache tables, in the prefetch and the
// cycle-exact mode, and the 68030 (every address translated to itself),
// the 68040 and the 68060 with their MMU on.
// A workload runs the fast 68030 over a loop of NOPs, whose handler does
// nothing but step the PC: its MIPS are the most the run loop's own work
// per instruction leaves for any program on this host. Last, the fast
// mixes' instructions run through their handlers alone, called one after
// another by a loop that does nothing else: no run loop that calls the
// table once per instruction can beat that figure.
// Then the aims, each with its figure: the prefetch 68020 at least the
// cycle-exact 68000's MIPS; the cycle-exact 68020 and 68030 at least half
// of them; the 68030 with its MMU at least half the cycle-exact 68030's;
// the fast 68000 and 68030 through their run loop at least three quarters
// of their handlers alone (the loop's own work per instruction takes at
// most a quarter of the time). The host's load average at the start is
// printed with them, as the figures depend on it.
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
constexpr double AIM_CE68020_X_CE = 0.5;    // and the cycle-exact 68030's
constexpr double AIM_MMU68030_X_CE030 = 0.5; // of the cycle-exact 68030's MIPS
constexpr double AIM_LOOP_X_ALONE = 0.75;    // the fast run loop against the handlers alone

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

// An aim of `ratio` x `base` MIPS for the workload's figures, and whether it is met.
void PrintRatioAim(const char *aim, const Figures &f, double base, double ratio)
{
	const bool measured = f.mips > 0 && base > 0;
	char figure[96];
	snprintf(figure, sizeof figure, "%.1f MIPS = %.2f x %.1f, %.2f x real", f.mips, measured ? f.mips / base : 0,
	         base, f.real);
	printf("  %-54s %-42s %s\n", aim, measured ? figure : "not measured",
	       measured ? (f.mips >= ratio * base ? "met" : "NOT met") : "");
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
		{"fast68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_FAST, 16.0},
		{"fast68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_FAST, 32.0},
		{"fast68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_FAST, 40.0},
		{"nops68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_FAST, 32.0, cpumix::Program::Nops},
		{"pf68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_PREFETCH, 16.0},
		{"ce68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_CYCLE_EXACT, 16.0},
		{"pf68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_PREFETCH, 32.0},
		{"ce68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_CYCLE_EXACT, 32.0},
		{"pf68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_PREFETCH, 40.0},
		{"ce68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_CYCLE_EXACT, 40.0},
		{"pf68060", 68060, CPU_LEVEL_68060, HANDLER_MODE_PREFETCH, 50.0},
		{"ce68060", 68060, CPU_LEVEL_68060, HANDLER_MODE_CYCLE_EXACT, 50.0},
		{"mmu68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_MMU, 32.0},
		{"mmu68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_MMU, 40.0},
		{"mmu68060", 68060, CPU_LEVEL_68060, HANDLER_MODE_MMU, 50.0},
	};
	constexpr int WORKLOADS = sizeof workloads / sizeof workloads[0];
	const auto index = [&workloads](const char *name) {
		int i = 0;
		while (std::string(workloads[i].name) != name)
			i++;
		return i;
	};
	const int CE68000 = index("ce68000"), FAST68000 = index("fast68000"), FAST68030 = index("fast68030"),
	          NOPS68030 = index("nops68030"), PF68020 = index("pf68020"), CE68020 = index("ce68020"),
	          CE68030 = index("ce68030"), MMU68030 = index("mmu68030");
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
	const double ce = figures[CE68000].mips;
	char aim[80];
	PrintRatioAim("prefetch 68020 at least the cycle-exact 68000", figures[PF68020], ce, 1.0);
	for (const int i : {CE68020, CE68030}) {
		snprintf(aim, sizeof aim, "cycle-exact %d at least %.2f x cycle-exact 68000", workloads[i].model,
		         AIM_CE68020_X_CE);
		PrintRatioAim(aim, figures[i], ce, AIM_CE68020_X_CE);
	}
	snprintf(aim, sizeof aim, "MMU 68030 at least %.2f x cycle-exact 68030", AIM_MMU68030_X_CE030);
	PrintRatioAim(aim, figures[MMU68030], figures[CE68030].mips, AIM_MMU68030_X_CE030);
	for (const int i : {FAST68000, FAST68030}) {
		snprintf(aim, sizeof aim, "fast %d run loop at least %.2f x its handlers alone", workloads[i].model,
		         AIM_LOOP_X_ALONE);
		PrintRatioAim(aim, figures[i], figures[i].alone, AIM_LOOP_X_ALONE);
	}
	if (figures[NOPS68030].mips > 0)
		printf("  (the run loop alone, over NOPs, reaches %.1f MIPS on the fast 68030)\n", figures[NOPS68030].mips);
	return status;
}
