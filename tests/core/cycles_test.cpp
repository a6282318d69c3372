/*
 * Checks how cycle counters, the CPU clock and the offset of a memory access inside an instruction
 * are worked out, and that their snapshot block survives a round trip. The code under test works
 * on global variables, so a fixture puts them back to a known state around each test. The offset
 * tests load one instruction per table row into those globals, then compare offset, clock and
 * counter. The snapshot tests save a block, check its bytes and load it back, either intact or
 * with a byte altered or cut off.
 */
#include "cycles.h"

#include <gtest/gtest.h>

#include "support/gzfile.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memorysnapshot.h"
#include "support/testdata.h"

namespace {

// The executing instruction as the offsets see it.
struct Instruction {
	int bus_mode = BUS_MODE_CPU;
	bool cycle_exact = false;
	uint32_t mmu = 0; // the MMU model: its tables take their counts in every mode
	uint32_t ce_counter = 0;
	uint32_t opcode = 0x4E71;
	int mnemonic = MN_NOP;
	int base = 0;  // instr_base_cycles
	int wait = 0;  // WaitCycleCount
	int index = 0; // IoMemAccessIndex
	int size = 2;  // IoMemCpuAccessSize
};

// Sets all the globals an Instruction covers, so nothing of the previous row's instruction
// remains. The clock, the pending cycles and the counters are left as they are.
void Enter(const Instruction &in)
{
	BusMode = in.bus_mode;
	current_cpu_config.cycle_exact = in.cycle_exact;
	current_cpu_config.mmu_model = in.mmu;
	ce_cycle_counter = in.ce_counter;
	regs.opcode = in.opcode;
	current_mnemonic = in.mnemonic;
	instr_base_cycles = in.base;
	WaitCycleCount = in.wait;
	IoMemAccessIndex = in.index;
	IoMemCpuAccessSize = in.size;
}

class CyclesTest : public ::testing::Test {
protected:
	void SetUp() override { Reset(); }
	void TearDown() override { Reset(); }
	static void Reset()
	{
		Enter(Instruction{});
		GlobalCpuClock = 0;
		PendingCpuCycles = 0;
		for (int n = 0; n < 3; n++)
			Cycles_SetCounterValue(n, 0);
	}
};

TEST_F(CyclesTest, ReadingACounterFoldsPendingCyclesIntoAllThree)
{
	Cycles_SetCounterValue(CYCLES_COUNTER_SOUND, 1000);
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
	PendingCpuCycles += 100; // charged by the run loop
	EXPECT_EQ(Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO), 100);
	// The read above has already moved the 100 pending cycles, so this one adds nothing more: 1000
	// + 100 = 1100.
	EXPECT_EQ(Cycles_GetCounterValue(CYCLES_COUNTER_SOUND), 1100);
	EXPECT_EQ(Cycles_GetCounterValue(CYCLES_COUNTER_SPARE), 100);
	EXPECT_EQ(PendingCpuCycles, 0);

	// Setting folds first: the pending cycles reach the other counters only.
	PendingCpuCycles = 8;
	// The 8 cycles are folded before the zero is stored: video then reads 0, while sound goes from
	// 1100 to 1108.
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
	EXPECT_EQ(Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO), 0);
	EXPECT_EQ(Cycles_GetCounterValue(CYCLES_COUNTER_SOUND), 1108);

	// The never-reset counter wraps around instead of overflowing.
	Cycles_SetCounterValue(CYCLES_COUNTER_SPARE, INT32_MAX);
	// INT32_MAX + 1 wraps to INT32_MIN, so ten more cycles end at INT32_MIN + 9.
	PendingCpuCycles = 10;
	EXPECT_EQ(Cycles_GetCounterValue(CYCLES_COUNTER_SPARE), INT32_MIN + 9);
}

// Fields that a row leaves out keep the Instruction defaults: CPU bus, no cycle-exact mode, no
// wait cycles, index 0 and a 2-byte access.
struct OffsetRow {
	const char *name;
	Instruction in;
	int expected;
};

TEST_F(CyclesTest, ReadOffsetFollowsTheInstruction)
{
	// The blitter row gives 4 + 3 wait cycles = 7, whatever the base is. The cycle-exact counter
	// has 256 units per cycle and its fraction is dropped: 10 * 256 + 255 counts as 10, and 10 + 4
	// = 14. TST with 4 wait cycles reads at 12 + 4 - 4 = 12. The huge counter in the MMU row would
	// show at once if it were used.
	const OffsetRow rows[] = {
		{ "blitter owns the bus", { .bus_mode = BUS_MODE_BLITTER, .cycle_exact = true, .base = 12, .wait = 3 }, 7 },
		{ "cycle-exact counter", { .cycle_exact = true, .ce_counter = 10 * 256 + 255, .opcode = 0x11F8, .base = 12 }, 14 },
		{ "cycle-exact mode with the MMU: the counts", { .cycle_exact = true, .mmu = 68030, .ce_counter = 7000000u * 256, .mnemonic = MN_TST, .base = 12 }, 8 },
		{ "MOVE.B abs.w,abs.w", { .opcode = 0x11F8, .mnemonic = MN_MOVE, .base = 20, .wait = 2 }, 10 },
		{ "MOVEP to memory, third access", { .mnemonic = MN_MVPRM, .base = 24, .wait = 1, .index = 2 }, 13 },
		{ "last 4 cycles of the instruction", { .mnemonic = MN_TST, .base = 12, .wait = 4 }, 12 },
		{ "read-modify-write reads early too", { .mnemonic = MN_ADD, .base = 16 }, 12 },
	};
	for (const OffsetRow &row : rows) {
		SCOPED_TRACE(row.name);
		Enter(row.in);
		EXPECT_EQ(Cycles_InstrOffsetOnRead(), row.expected);
		GlobalCpuClock = 1000;
		EXPECT_EQ(Cycles_ClockOnRead(), 1000 + row.expected);
		// Nothing is pending here, so the read below can differ from 500 by the offset alone.
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 500);
		EXPECT_EQ(Cycles_CounterOnRead(CYCLES_COUNTER_VIDEO), 500 + row.expected);
	}
}

TEST_F(CyclesTest, WriteOffsetFollowsTheInstruction)
{
	// ADD and BSET write at the end of the instruction, wait cycles included: 12 + 4 = 16 for
	// BSET. The single word move writes 4 cycles before its end, 12 - 4 = 8, and the long move 8
	// before, 12 - 8 = 4. The two MOVEM rows differ in access size alone, which takes the result
	// from 24 to 32.
	const OffsetRow rows[] = {
		{ "blitter owns the bus", { .bus_mode = BUS_MODE_BLITTER, .mnemonic = MN_ADD, .base = 12, .wait = 2 }, 6 },
		{ "cycle-exact counter", { .cycle_exact = true, .ce_counter = 3 * 256, .mnemonic = MN_ADD, .base = 12 }, 7 },
		{ "cycle-exact mode with the MMU: the counts", { .cycle_exact = true, .mmu = 68040, .ce_counter = 7000000u * 256, .mnemonic = MN_ADD, .base = 12 }, 12 },
		{ "ADD.W to memory", { .mnemonic = MN_ADD, .base = 12 }, 12 },
		{ "BSET with wait cycles", { .mnemonic = MN_BSET, .base = 12, .wait = 4, .size = 1 }, 16 },
		{ "MOVEP to memory, second access", { .mnemonic = MN_MVPRM, .base = 16, .wait = 1, .index = 1 }, 9 },
		{ "MOVEM long", { .mnemonic = MN_MVMLE, .base = 24, .index = 3, .size = 4 }, 24 },
		{ "MOVEM word, third register", { .mnemonic = MN_MVMLE, .base = 24, .index = 3, .size = 2 }, 32 },
		{ "MOVE.L to an I/O register", { .mnemonic = MN_MOVE, .base = 12, .size = 4 }, 4 },
		{ "second of several accesses", { .mnemonic = MN_MOVE, .base = 20, .index = 2, .size = 2 }, 16 },
		{ "single word write", { .mnemonic = MN_MOVE, .base = 12, .size = 2 }, 8 },
		{ "MOVE.B abs.w,abs.w writes as a move", { .opcode = 0x11F8, .mnemonic = MN_MOVE, .base = 20, .size = 1 }, 16 },
	};
	for (const OffsetRow &row : rows) {
		SCOPED_TRACE(row.name);
		Enter(row.in);
		EXPECT_EQ(Cycles_InstrOffsetOnWrite(), row.expected);
		GlobalCpuClock = 1000;
		EXPECT_EQ(Cycles_ClockOnWrite(), 1000 + row.expected);
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 500);
		// Has to follow the counter's setting, which would otherwise fold these 4 cycles away
		// first. Now the read folds them: 500 + 4 + offset.
		PendingCpuCycles = 4;
		EXPECT_EQ(Cycles_CounterOnWrite(CYCLES_COUNTER_VIDEO), 504 + row.expected);
	}
}

/*-----------------------------------------------------------------------*/
/* Snapshot block */



constexpr size_t HEADER_SIZE = 7;

void SetCounters()
{
	PendingCpuCycles = 0;
	Cycles_SetCounterValue(0, 0x11223344);
	Cycles_SetCounterValue(1, -2);
	Cycles_SetCounterValue(2, 7);
	// Set after the counters, because each Cycles_SetCounterValue call folds pending cycles and
	// would leave 0 here.
	PendingCpuCycles = 36;
	GlobalCpuClock = 0x0102030405060708;
	instr_base_cycles = 20;
}

TEST_F(CyclesTest, SnapshotBlockHoldsTheCountersInOrder)
{
	const std::string path = TestData_ScratchDir("cycles_block") + "/block.sav";
	SetCounters();
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Cycles_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	const std::vector<uint8_t> bytes = TestGz_Read(path);
	ASSERT_EQ(bytes.size(), HEADER_SIZE + 28);
	// Values are stored low byte first, in 4 + 12 + 8 + 4 = 28 bytes; the counter of -2 appears as
	// FE FF FF FF.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + HEADER_SIZE, bytes.end()),
	          (std::vector<uint8_t>{
			  36, 0, 0, 0,                               // PendingCpuCycles
			  0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, // CycleCounters
			  8, 7, 6, 5, 4, 3, 2, 1,                    // GlobalCpuClock
			  20, 0, 0, 0 }));                           // instr_base_cycles

	// Clears the saved values, so that those checked below must come from the file.
	Reset();
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Cycles_MemorySnapShot_Capture(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	// Compared before any counter is read, as the first read folds the 36 cycles into the counters
	// and leaves 0.
	EXPECT_EQ(PendingCpuCycles, 36);
	EXPECT_EQ(GlobalCpuClock, 0x0102030405060708);
	EXPECT_EQ(instr_base_cycles, 20);
	EXPECT_EQ(Cycles_GetCounterValue(0), 0x11223344 + 36);
	EXPECT_EQ(Cycles_GetCounterValue(1), -2 + 36);
}

TEST_F(CyclesTest, SnapshotBlockWithImpossibleValuesIsRefused)
{
	const std::string path = TestData_ScratchDir("cycles_refused") + "/block.sav";
	SetCounters();
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Cycles_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	const std::vector<uint8_t> good = TestGz_Read(path);

	struct Row {
		const char *name;
		size_t at;      // offset in the block
		uint8_t value;
		size_t length;  // bytes kept of the block
	};
	// Byte 3 is the top byte of the pending cycles, byte 23 that of the clock, and byte 26 the
	// third of the instruction's cycles. So 0x40 at 3 makes 2^30 + 36, and 0x01 at 26 makes 65536
	// + 20 = 65556. The last row writes back the 36 already there, leaving the lost byte as its
	// one change.
	constexpr Row rows[] = {
		{ "negative pending cycles", 3, 0x80, 28 },
		{ "pending cycles beyond 2^30", 3, 0x40, 28 },
		{ "negative clock", 23, 0x80, 28 },
		{ "clock beyond 2^62", 23, 0x7F, 28 },
		{ "instruction of 65556 cycles", 26, 0x01, 28 },
		{ "block cut short", 0, 36, 27 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<uint8_t> bytes = good;
		bytes[HEADER_SIZE + row.at] = row.value;
		bytes.resize(HEADER_SIZE + row.length);
		ASSERT_TRUE(TestGz_Write(path, bytes));
		Reset();
		// Neither the reset value nor the saved one, so a clock changed by a refused block would
		// be noticed.
		GlobalCpuClock = 99;
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		Cycles_MemorySnapShot_Capture(false);
		// The refusal is reported here, when the file is closed.
		EXPECT_FALSE(MemorySnapShot_CloseFile());
		EXPECT_EQ(GlobalCpuClock, 99);
		EXPECT_EQ(PendingCpuCycles, 0);
		EXPECT_EQ(Cycles_GetCounterValue(0), 0);
	}
}

} // namespace
