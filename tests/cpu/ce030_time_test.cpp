// The cycle-exact 68030's time on the recording bus: whole instructions of
// its table, their internal cycles where each row's line puts them and the
// 2 cycles of every stream word, counted at the fastest speed (where the
// steps only count) and charged at the normal one; the data cache on RTS's
// stack read; a counted loop from the instruction cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "cpu/cycles020.h"
#include "ce030_handlers.h"
#include "prefetch020_bus.h"

namespace {

constexpr int32_t U = 256; // time units per cycle

class Ce030Time : public Prefetch030Bus {
protected:
	void SetUp() override
	{
		Prefetch030Bus::SetUp();
		current_cpu_config.cycle_exact = 1;
		current_cpu_config.memory_cycle_exact = 1;
		std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots_);
		slots_[CPU_LEVEL_68030 * HANDLER_MODES + HANDLER_MODE_CYCLE_EXACT] = handler_table_ce030_68030;
		m68k_select_handlers_from(slots_);
		m68k_select_access_funcs();
	}

	// Places the instruction (a NOP after it), runs it once with the
	// instruction cache on to fill it, places it again and runs it from
	// `balance` cycles of balance; the cycles charged, or at the fastest
	// speed the cycles counted.
	int Timed(const std::vector<uint16_t> &words, int balance, const std::vector<Reg> &set = {})
	{
		regs.cacr |= 0x0001;
		for (Cache030Line &line : icache030)
			line.Invalidate();
		PlaceWithNop(words);
		SetRegs(set);
		Run();
		PlaceWithNop(words);
		SetRegs(set);
		regs.memory_cycle_balance = balance * U;
		ce_cycle_counter = 0;
		regs.fast_fetch_count = 0;
		Run();
		EXPECT_FALSE(Faulted());
		return current_cpu_config.speed < 0 ? regs.fast_fetch_count : static_cast<int>(ce_cycle_counter / U);
	}

	const OpcodeTableEntry *slots_[HANDLER_LEVELS * HANDLER_MODES];
};

// At the fastest speed a handler counts 2 for each stream word and its
// internal cycles, as the 68030's tables sum them: the examples they print.
TEST_F(Ce030Time, FastestSpeedCountsWordsAndInternalCycles)
{
	current_cpu_config.speed = -1;
	struct Row {
		const char *name;
		std::vector<uint16_t> words;
		std::vector<Reg> set;
		int counted;
	};
	const std::vector<Row> rows = {
		{"MOVE.W (A1),(A2)", {0x3491}, {{9, 0x2000}, {10, 0x3000}}, 6},          // I 1, I 1, N 2, I 2
		{"MOVE.L #imm,(xxx).L", {0x23FC, 0, 1, 0, 0x3000}, {}, 14},             // five words, I 4
		{"MOVE.L D0,D1", {0x2200}, {}, 2},                                       // N 2
		{"AND.B (A0),D0", {0xC010}, {{8, 0x2000}}, 5},                           // I 1, I 1, N 2, I 1
		{"MULS.W (d16,A1),D0", {0xC1E9, 0x0010}, {{9, 0x2000}}, 27},             // E 2, N 4, I 23
		{"DIVU.W D1,D0", {0x80C1}, {{0, 100}, {1, 7}}, 54},                      // N 0, I 52
		{"NBCD (A0)", {0x4810}, {{8, 0x2000}}, 6},                               // N 2, I 4
		{"MOVEM.L (A0),D0-D1", {0x4CD0, 0x0003}, {{8, 0x2000}}, 10},             // E 2, I 6, N 4
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(Timed(r.words, 0, r.set), r.counted);
	}
}

// The balance: NEGX.B (A0) opens with L 1, I 1, I 1. From 3 cycles of
// balance the limit leaves 1, which pays for the first internal cycle;
// from none both are charged: one cycle more. A register MOVE.B has no
// limit: its one fetch is paid from whatever balance it finds.
TEST_F(Ce030Time, TheBalancePaysForWhatTheLimitLeaves)
{
	const std::vector<Reg> a0 = {{8, 0x2000}};
	EXPECT_EQ(Timed({0x4010}, 0, a0) - Timed({0x4010}, 3, a0), 1);
	EXPECT_EQ(Timed({0x4010}, 10, a0), Timed({0x4010}, 3, a0)); // the limit cuts any more
	EXPECT_EQ(Timed({0x1200}, 0), 2);                            // MOVE.B D0,D1: N 2
	EXPECT_EQ(Timed({0x1200}, 2), 0);
}

// RTS pops its return address through the data cache: with the cache on
// and the stack's long in it, the pop makes no bus read.
TEST_F(Ce030Time, ReturnAddressFromTheDataCache)
{
	for (int i = 0; i < MEMORY_BANKS; i++)
		BankCacheable[i] = 1;
	regs.cacr = 0x0100; // the data cache on
	for (const char *expected_bus : {"rl", ""}) {
		SCOPED_TRACE(expected_bus);
		PlaceWithNop({0x4E75});
		SetWord(0x3000, 0x4E71);
		regs.regs[15] = 0x2000;
		SetLong(0x2000, 0x3000);
		EXPECT_EQ(Run().substr(0, 2), expected_bus);
		EXPECT_EQ(regs.pc, 0x3000u);
		EXPECT_EQ(regs.regs[15], 0x2004u);
	}
}

} // namespace
