// A tight loop at the edge of a hole in the memory map against the same
// loop elsewhere: BRA.S to itself in the last word before the end of ST RAM
// (4 MB, nothing answers above), where the CPU's read ahead of the
// instruction stream takes a bus error at every turn of the loop, and the
// same code 258 bytes lower, where it does not. The 68020 and later hold
// that fault until an instruction needs the word (none does), so the loop
// must run about as fast as elsewhere. The 68000 and 68010 read only the
// next word ahead: their loop sits one word lower, its read ahead the last
// word of RAM. Each CPU class runs in the modes whose instruction stream
// reads ahead and holds its faults, prefetch and cycle-exact, with its
// instruction cache on (the 68020 to the 68060; the 68040/68060 read the
// next line ahead at each opcode then). Each row prints the emulated MHz at the edge and
// elsewhere (each the best of three runs of `seconds` emulated seconds, 10
// unless an argument gives others), the ratio to real time at the edge,
// and the edge's slowdown against elsewhere; the aim is at most 1.5.
// A second argument names the one row to run ("ce68060"), a third "edge"
// or "elsewhere" the one placement (a run under a profiler).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpumix.h"

namespace {

constexpr int TIMED_RUNS = 3;
constexpr double AIM_SLOWDOWN = 1.5;
constexpr uint32_t HOLE = cpumix::RAM_SIZE; // where nothing answers
constexpr uint32_t ELSEWHERE = 258;         // how much lower the comparison loop runs

struct Row {
	const char *name;
	uint32_t model;
	int level;
	int mode;
	double mhz;    // the real machine's clock
	uint32_t cacr; // written before the loop (the 68020 and later)
};

constexpr uint32_t CACR_020_ON = 0x0001, CACR_040_ON = 0x8000;

constexpr Row ROWS[] = {
	{"ce68000", 68000, CPU_LEVEL_68000, HANDLER_MODE_CYCLE_EXACT, 8.0, 0},
	{"pf68010", 68010, CPU_LEVEL_68010, HANDLER_MODE_PREFETCH, 8.0, 0},
	{"pf68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_PREFETCH, 16.0, CACR_020_ON},
	{"ce68020", 68020, CPU_LEVEL_68020, HANDLER_MODE_CYCLE_EXACT, 16.0, CACR_020_ON},
	{"pf68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_PREFETCH, 32.0, CACR_020_ON},
	{"ce68030", 68030, CPU_LEVEL_68030, HANDLER_MODE_CYCLE_EXACT, 32.0, CACR_020_ON},
	{"pf68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_PREFETCH, 40.0, CACR_040_ON},
	{"ce68040", 68040, CPU_LEVEL_68040, HANDLER_MODE_CYCLE_EXACT, 40.0, CACR_040_ON},
	{"pf68060", 68060, CPU_LEVEL_68060, HANDLER_MODE_PREFETCH, 50.0, CACR_040_ON},
	{"ce68060", 68060, CPU_LEVEL_68060, HANDLER_MODE_CYCLE_EXACT, 50.0, CACR_040_ON},
};

CpuConfig ConfigOf(const Row &row)
{
	CpuConfig c = cpu_config_cycle_exact_68000();
	c.cpu_model = row.model;
	c.cpu_level = static_cast<uint32_t>(row.level);
	if (row.mode != HANDLER_MODE_CYCLE_EXACT)
		c.cycle_exact = c.memory_cycle_exact = 0;
	c.address_24bit = row.model <= 68010;
	return c;
}

void Word(std::vector<uint8_t> &code, uint16_t w)
{
	code.push_back(static_cast<uint8_t>(w >> 8));
	code.push_back(static_cast<uint8_t>(w));
}

// The program and where it ends: the 68020 and later write CACR, then run
// a NOP into the BRA.S that ends the program; the 68000 and 68010 run a NOP
// into the BRA.S, followed by a NOP their read ahead fetches.
std::vector<uint8_t> Program(const Row &row)
{
	constexpr uint16_t NOP = 0x4E71, MOVE_L_IMM_D0 = 0x203C, MOVEC_TO = 0x4E7B, CACR = 0x0002;
	std::vector<uint8_t> code;
	if (row.model >= 68020) {
		Word(code, MOVE_L_IMM_D0);
		Word(code, static_cast<uint16_t>(row.cacr >> 16));
		Word(code, static_cast<uint16_t>(row.cacr));
		Word(code, MOVEC_TO);
		Word(code, CACR);
	}
	Word(code, NOP);
	Word(code, cpumix::BRA_SELF);
	if (row.model < 68020)
		Word(code, NOP);
	return code;
}

// The fastest of the timed runs of the program ending at `end`, in
// emulated MHz; 0 when it left its loop.
double BestMhz(const Row &row, double seconds, uint32_t end)
{
	const std::vector<uint8_t> code = Program(row);
	double best = 0;
	for (int i = 0; i < TIMED_RUNS; i++) {
		const cpumix::Result r =
		    cpumix::RunCode(ConfigOf(row), row.mhz, seconds, false, code, end - static_cast<uint32_t>(code.size()));
		if (!r.stayed)
			return 0;
		best = std::max(best, r.cycles / static_cast<double>(r.micros));
	}
	return best;
}

} // namespace

int main(int argc, char **argv)
{
	double seconds = 10;
	if (argc > 1) {
		char *end = nullptr;
		seconds = strtod(argv[1], &end);
		if (*end != '\0' || !(seconds > 0)) {
			fprintf(stderr, "bench_holeedge: the argument is the emulated seconds of each run, a number above 0\n");
			return 2;
		}
	}
	const char *only = argc > 2 ? argv[2] : nullptr;
	const std::string placement = argc > 3 ? argv[3] : "";

	printf("%-10s %14s %14s %10s %10s\n", "workload", "edge MHz", "elsewhere MHz", "x real", "slowdown");
	int status = 0;
	for (const Row &row : ROWS) {
		if (only != nullptr && std::string(only) != row.name)
			continue;
		if (handler_table_matrix[row.level * HANDLER_MODES + row.mode] == nullptr) {
			printf("%-10s no handler table in this build; nothing to measure\n", row.name);
			continue;
		}
		const double edge = placement == "elsewhere" ? 0 : BestMhz(row, seconds, HOLE);
		const double elsewhere = placement == "edge" ? 0 : BestMhz(row, seconds, HOLE - ELSEWHERE);
		if ((placement != "elsewhere" && edge <= 0) || (placement != "edge" && elsewhere <= 0)) {
			printf("bench_holeedge: in the %s workload the loop left its place (PC $%08X, last opcode $%04X)\n",
			       row.name, m68k_getpc(), regs.opcode & 0xFFFF);
			status = 1;
			continue;
		}
		const double slowdown = edge > 0 && elsewhere > 0 ? elsewhere / edge : 0;
		printf("%-10s %14.1f %14.1f %10.2f %10.2f %s\n", row.name, edge, elsewhere, edge / row.mhz, slowdown,
		       slowdown == 0 ? "" : slowdown <= AIM_SLOWDOWN ? "met" : "NOT met");
		fflush(stdout);
	}
	printf("\nAim: the loop at the edge at most %.1f x slower than elsewhere\n", AIM_SLOWDOWN);
	return status;
}
