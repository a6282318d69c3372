// The cycle-exact 68020's time: the CPU core's time steps and whole
// instructions of the cycle-exact table on the recording bus, in the
// machine's bus-timing class 0 (a data access passes 3 cycles, the
// instruction cache warm so every stream word costs its 2 decode cycles).
// The figures are the 68020's: internal cycles overlap the last bus access
// up to the row's clamp.
#include <gtest/gtest.h>

#include <algorithm>

#include "cpu/cycles020.h"
#include "ce020_handlers.h"
#include "prefetch020_bus.h"

namespace {

constexpr int32_t U = 256; // time units per cycle

class Ce020Time : public Prefetch020Bus {
protected:
	void SetUp() override
	{
		Prefetch020Bus::SetUp();
		current_cpu_config.cycle_exact = 1;
		current_cpu_config.memory_cycle_exact = 1;
		std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots_);
		slots_[CPU_LEVEL_68020 * HANDLER_MODES + HANDLER_MODE_CYCLE_EXACT] = handler_table_ce020_68020;
		m68k_select_handlers_from(slots_);
		m68k_select_access_funcs();
		regs.cacr = 1; // the instruction cache on
	}

	// Places the instruction (a NOP after it), runs it once to fill the
	// cache, places it again and runs it from `balance` cycles of balance;
	// the cycles it took.
	int Timed(const std::vector<uint16_t> &words, int balance, const std::vector<Reg> &set = {})
	{
		for (ICache020Entry &entry : icache020)
			entry.valid = 0;
		regs.cache_holding_addr = ~0u;
		PlaceWithNop(words);
		SetRegs(set);
		Run();
		regs.cache_holding_addr = ~0u;
		PlaceWithNop(words);
		SetRegs(set);
		regs.memory_cycle_balance = balance * U;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		regs.fast_fetch_count = 0;
		Run();
		EXPECT_FALSE(Faulted());
		return static_cast<int>(ce_cycle_counter / U);
	}

	const OpcodeTableEntry *slots_[HANDLER_LEVELS * HANDLER_MODES];
};

// The four steps against a balance, each row: the balance before, the
// step, the charge and the balance after (in cycles).
TEST_F(Ce020Time, StepsAgainstTheBalance)
{
	struct Row {
		const char *step;
		int before, cycles, charged, after;
	};
	const Row rows[] = {
		{"clamp", 3, 4, 0, 3},     {"clamp", 10, 4, 0, 4},     {"internal", 2, 2, 0, 0},
		{"internal", 1, 2, 1, 0},  {"internal", 0, 2, 2, 0},   {"internal", -3, 2, 2, 0},
		{"internal", 10, 3, 0, 7}, {"plain", 5, 3, 3, 5},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.step) + " " + std::to_string(r.cycles) + " from " + std::to_string(r.before));
		regs.memory_cycle_balance = r.before * U;
		ce_cycle_counter = 0;
		const std::string step = r.step;
		if (step == "clamp")
			ce020_clamp_balance(r.cycles);
		else if (step == "internal")
			ce020_internal_cycles(r.cycles);
		else
			ce020_plain_cycles(r.cycles);
		EXPECT_EQ(static_cast<int>(ce_cycle_counter) / U, r.charged);
		EXPECT_EQ(regs.memory_cycle_balance / U, r.after);
	}
	// At the fastest speed the steps only count; the clamp still cuts.
	current_cpu_config.speed = -1;
	regs.memory_cycle_balance = 10 * U;
	ce_cycle_counter = 0;
	regs.fast_fetch_count = 0;
	ce020_clamp_balance(4);
	ce020_internal_cycles(2);
	ce020_plain_cycles(1);
	EXPECT_EQ(ce_cycle_counter, 0u);
	EXPECT_EQ(regs.fast_fetch_count, 3);
	EXPECT_EQ(regs.memory_cycle_balance, 4 * U);
}

// Whole instructions: their cycles from no balance and from a large one,
// as their lines add up (fetch = 2 decode cycles, read = 3 bus cycles).
TEST_F(Ce020Time, InstructionsAsTheirLinesAddUp)
{
	struct Row {
		const char *name;
		std::vector<uint16_t> words;
		std::vector<Reg> set;
		int from_zero, from_ten; // cycles from a balance of 0 and of 10
	};
	const std::vector<Row> rows = {
		// balance 0; fetch 2; fetch 4 -> IRC; balance 0; internal 2
		{"MOVE #4,CCR", {0x44FC, 0x0004}, {}, 6, 6},
		// clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0
		{"ADD.W (A0),D0", {0xD050}, {{8, 0x2000}}, 5, 4},
		// clamp 6; internal 2; refill (two buffer longs, then IRC: 2 each)
		// (the target clear of the code's cache entries)
		{"JMP (A0)", {0x4ED0}, {{8, 0x2010}}, 8, 2},
		// fetch 2; fetch 0 -> IRC; internal 28: no clamp, the balance is used whole
		{"MULU.L D1,D0", {0x4C01, 0x0000}, {}, 32, 22},
		// fetch 2 -> IRC, nothing else
		{"NOP", {0x4E71}, {}, 2, 0},
		// read long; fetch 2 -> IRC; internal 3: the read's 3 cycles pay for
		// the fetch and one internal cycle
		{"UNLK A0", {0x4E58}, {{8, 0x2000}}, 5, 5},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(Timed(r.words, 0, r.set), r.from_zero);
		EXPECT_EQ(Timed(r.words, 10, r.set), r.from_ten);
	}
}

// At the fastest speed an instruction's steps only count; its data
// accesses still take their bus time.
TEST_F(Ce020Time, FastestSpeedCountsTheSteps)
{
	current_cpu_config.speed = -1;
	EXPECT_EQ(Timed({0x44FC, 0x0004}, 0), 0);
	EXPECT_EQ(regs.fast_fetch_count, 6);
	EXPECT_EQ(Timed({0xD050}, 0, {{8, 0x2000}}), 3); // the read's 3 cycles
	EXPECT_EQ(regs.fast_fetch_count, 4);
}

// A counted loop, ADDQ.L #1,D1 and DBF D0 back to it, run instruction by
// instruction from a cold cache (the prefetch buffer holding the loop's two
// longs, fetched with the cache off): the first taken DBF refills at the
// loop's head from the bus (two cache misses), every later turn runs from
// the cache with no bus fetch; the last DBF falls through and refills past
// itself, from the bus again. A turn in the cache costs ADDQ's IRC fetch
// (2), DBF's displacement fetch (2) and its refill (6).
TEST_F(Ce020Time, CountedLoopRunsFromTheCache)
{
	regs.cacr = 0;
	PlaceWithNop({0x5281, 0x51C8, 0xFFFC}); // loop: ADDQ.L #1,D1; DBF D0,loop; NOP
	for (ICache020Entry &entry : icache020)
		entry.valid = 0;
	regs.cache_holding_addr = ~0u;
	regs.cacr = 1;
	SetRegs({{0, 3}, {1, 0}});
	regs.memory_cycle_balance = 0;
	struct Turn {
		std::vector<uint32_t> fetches; // instruction longs from the bus during the turn
		uint32_t pc_after;             // where the DBF left PC
		int cycles;
	};
	const Turn turns[] = {
		{{CODE, CODE + 4}, CODE, 0}, // the misses: their time is the bus's (not fixed here)
		{{}, CODE, 10},
		{{}, CODE, 10},
		{{CODE + 8, CODE + 12}, CODE + 6, 0}, // D0 ran out: past the DBF
	};
	std::vector<int> costs;
	for (const Turn &t : turns) {
		SCOPED_TRACE(costs.size());
		ce_cycle_counter = 0;
		std::vector<uint32_t> fetched;
		for (int i = 0; i < 2; i++) {
			EXPECT_EQ(Run(), "");
			const std::vector<uint32_t> f = Fetches();
			fetched.insert(fetched.end(), f.begin(), f.end());
		}
		EXPECT_EQ(fetched, t.fetches);
		EXPECT_EQ(regs.pc, t.pc_after);
		const int cycles = static_cast<int>(ce_cycle_counter / U);
		if (t.cycles != 0) {
			EXPECT_EQ(cycles, t.cycles);
		}
		costs.push_back(cycles);
	}
	EXPECT_GT(costs[0], costs[1]); // a miss costs more than a hit
	EXPECT_EQ(regs.regs[1], 4u);
	EXPECT_EQ(regs.regs[0] & 0xFFFF, 0xFFFFu);
	EXPECT_EQ(regs.irc, 0x4E71);
}
} // namespace
