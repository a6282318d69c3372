/*
 * Checks which functions m68k_select_access_funcs puts into the global access pointers for a CPU
 * model and timing mode, and what calls through those pointers then do. A test picks a mode with
 * Select, calls the x_ pointers, and compares the value, memory, program counter and data bus.
 * CyclesOf measures the time of a call from the cycle counters. Pointers, counters, configuration
 * and registers are globals shared with other tests, so the fixture sets them up afresh and puts
 * them back. The pointers hold for the last selection only, so a configuration change needs
 * another Select.
 */
#include "cpu/memaccess.h"

#include <gtest/gtest.h>

#include "cpu/cpuconfig.h"
#include "cpu/eaindexed.h"
#include "cpu/m68k.h"
#include "cpu/mmu/restart030.h"
#include "cycles.h"
#include "memory.h"

namespace {

constexpr uint32_t ROM = 0xE00000;   // TOS ROM: fixed-cost bank (class 4)
constexpr uint32_t RAM = 0x010000;   // ST RAM: chip bus (class 1)

// The test framework builds a new fixture object for each test, so the saved copies below belong
// to one test.
class AccessSet : public testing::Test {
protected:
	void SetUp() override
	{
		// Both copies must be taken before the lines below overwrite the globals.
		saved_config = current_cpu_config;
		saved_regs = regs;
		current_cpu_config = CpuConfig{};
		current_cpu_config.address_24bit = 1;
		Memory_Init();
		Memory_InitMap(0x100000, 0, ROM);
		regs.s = 1;
		// One CPU cycle is 256 counter units, the same 256 that CyclesOf divides by.
		regs.cycleunit = 256;
		regs.pc_access_mode = 1;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		GlobalCpuClock = 0;
	}
	void TearDown() override
	{
		// The configuration goes back first because the selection below reads it. The two time
		// pointers are set last, as the selection writes them too.
		current_cpu_config = saved_config;
		regs = saved_regs;
		m68k_select_access_funcs();
		x_cycles = ce_add_cycles;
		x_cycles_post = ce_add_cycles;
		GlobalCpuClock = 0;
	}
	// Changes five fields and leaves the rest of the configuration as SetUp made it, then selects
	// again. A test may call it repeatedly to move from one mode to another.
	static void Select(uint32_t model, bool cycle_exact, bool memory_cycle_exact, bool prefetch,
	                   uint32_t mmu = 0)
	{
		current_cpu_config.cpu_model = model;
		current_cpu_config.cycle_exact = cycle_exact;
		current_cpu_config.memory_cycle_exact = memory_cycle_exact;
		current_cpu_config.prefetch = prefetch;
		current_cpu_config.mmu_model = mmu;
		m68k_select_access_funcs();
	}
	// Cycles spent by one call, from a bus phase of 0.
	template <typename F> static uint32_t CyclesOf(F call)
	{
		// Adding both counters spares the caller from knowing which one the mode charges.
		// GlobalCpuClock is left alone, so a bus phase set by the test still applies. The division
		// drops any part of a cycle: 1024 units give 4.
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		call();
		return (ce_cycle_counter + ce_accumulated_units) / 256;
	}
	CpuConfig saved_config{};
	CpuRegFile saved_regs{};
};

TEST_F(AccessSet, SlotsAndTimeFunctionOfEachMode)
{
	// Bits for the fetch pointers a mode must fill. A clear bit is checked too: BYTE | WORD
	// demands that the other four are null.
	enum : uint8_t { BYTE = 1, WORD = 2, LONG = 4, NEXT_WORD = 8, NEXT_LONG = 16, PREFETCH = 32 };
	const struct {
		const char *mode;
		uint32_t model;
		bool ce, mce, prefetch;
		uint32_t mmu;
		uint8_t fetch_slots;
		CeTimeFunction time;
	} cases[] = {
		{"68000 cycle-exact", 68000, true, true, true, 0, WORD, ce_accumulate_cycles},
		{"68010 memory-cycle-exact", 68010, false, true, true, 0, BYTE | WORD, ce_add_cycles},
		{"68000 prefetch", 68000, false, false, true, 0, BYTE | WORD, ce_add_cycles},
		{"68000 fast", 68000, false, false, false, 0, BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG, ce_add_cycles},
		{"68020 cycle-exact", 68020, true, true, true, 0, BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG,
		 ce_do_cycles_stepwise},
		{"68030 memory-cycle-exact", 68030, false, true, true, 0, BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG,
		 ce_add_cycles},
		{"68030 prefetch", 68030, false, false, true, 0, BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG,
		 ce_add_cycles},
		{"68040 cycle-exact", 68040, true, true, true, 0, WORD | LONG | NEXT_WORD | NEXT_LONG,
		 ce_do_cycles_stepwise},
		{"68060 prefetch", 68060, false, false, true, 0, WORD | LONG | NEXT_WORD | NEXT_LONG, ce_add_cycles},
		{"68030 MMU", 68030, true, true, true, 68030,
		 BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG | PREFETCH, ce_add_cycles},
		{"68040 MMU", 68040, false, false, true, 68040,
		 BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG | PREFETCH, ce_add_cycles},
		{"68060 MMU", 68060, false, false, false, 68060,
		 BYTE | WORD | LONG | NEXT_WORD | NEXT_LONG | PREFETCH, ce_add_cycles},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mode);
		// The cases run in one test without a reset between them, so a pointer left over from the
		// previous mode is caught: the 68040 row expects no byte fetch right after a 68030 row
		// that has one.
		Select(c.model, c.ce, c.mce, c.prefetch, c.mmu);
		EXPECT_EQ(x_fetch_byte != nullptr, (c.fetch_slots & BYTE) != 0);
		EXPECT_EQ(x_fetch_word != nullptr, (c.fetch_slots & WORD) != 0);
		EXPECT_EQ(x_fetch_long != nullptr, (c.fetch_slots & LONG) != 0);
		EXPECT_EQ(x_fetch_next_word != nullptr, (c.fetch_slots & NEXT_WORD) != 0);
		EXPECT_EQ(x_fetch_next_long != nullptr, (c.fetch_slots & NEXT_LONG) != 0);
		EXPECT_EQ(x_prefetch_word != nullptr, (c.fetch_slots & PREFETCH) != 0);
		if (c.fetch_slots & PREFETCH) {
			EXPECT_EQ(x_prefetch_word, x_fetch_word);
		}
		EXPECT_EQ(x_cycles, c.time);
		EXPECT_EQ(x_cycles_post, c.time);
		// The FPU and bit-field slots follow the handler slots; with the
		// 68030 MMU they are the restart log's accessors.
		if (c.mmu == 68030) {
			EXPECT_EQ(aux_get_byte, mmu030_logged_get_byte);
			EXPECT_EQ(aux_get_word, mmu030_logged_get_word);
			EXPECT_EQ(aux_get_long, mmu030_logged_get_long);
			EXPECT_EQ(aux_put_byte, mmu030_logged_put_byte);
			EXPECT_EQ(aux_put_word, mmu030_logged_put_word);
			EXPECT_EQ(aux_put_long, mmu030_logged_put_long);
			EXPECT_EQ(aux_next_iword, mmu030_logged_next_iword);
			EXPECT_EQ(aux_next_ilong, mmu030_logged_next_ilong);
			EXPECT_EQ(aux_ea_indexed, mmu030_ea_indexed);
			// The comparisons below do not hold for the logged accessors.
			continue;
		}
		EXPECT_EQ(aux_get_byte, x_get_byte);
		EXPECT_EQ(aux_get_word, x_get_word);
		EXPECT_EQ(aux_get_long, x_get_long);
		EXPECT_EQ(aux_put_byte, x_put_byte);
		EXPECT_EQ(aux_put_word, x_put_word);
		EXPECT_EQ(aux_put_long, x_put_long);
		// Null counts as equal here: a 68000 in prefetch mode has no next-word fetch, so the
		// auxiliary pointer must be null as well.
		EXPECT_EQ(aux_next_iword, x_fetch_next_word);
		EXPECT_EQ(aux_next_ilong, x_fetch_next_long);
		EXPECT_EQ(aux_ea_indexed, m68k_ea_indexed);
	}
}

TEST_F(AccessSet, CycleExact68000ChargesEachWordByItsBank)
{
	Select(68000, true, true, true);
	Memory_StoreBE32(AtariMemory + ROM + 0x100, 0x12345678);
	Memory_StoreBE32(AtariMemory + RAM, 0x9ABCDEF0);
	const struct {
		const char *what;
		uint32_t address;
		int size; // 1 byte, 2 word, 4 long
		uint32_t value;
		// What the last bus transfer leaves behind: the low word of a long, or a byte repeated in
		// both halves, as 0x34 gives 0x3434.
		uint16_t data_bus;
		uint32_t cycles, cycles_at_phase2;
	} reads[] = {
		{"ROM long", ROM + 0x100, 4, 0x12345678, 0x5678, 8, 8},
		{"ROM word", ROM + 0x102, 2, 0x5678, 0x5678, 4, 4},
		{"ROM byte", ROM + 0x101, 1, 0x34, 0x3434, 4, 4},
		{"RAM long", RAM, 4, 0x9ABCDEF0, 0xDEF0, 8, 10}, // each word waits on its own
		{"RAM word", RAM, 2, 0x9ABC, 0x9ABC, 4, 6},
		{"RAM byte", RAM + 3, 1, 0xF0, 0xF0F0, 4, 6},
	};
	for (const auto &r : reads) {
		SCOPED_TRACE(r.what);
		// At clock 2 a RAM word waits 2 cycles and takes 6. For a long the second word then starts
		// at 2 + 6 = 8, in phase again, so the total is 10 and not 12. ROM costs the same at both
		// clocks.
		for (int64_t clock : {0, 2}) {
			GlobalCpuClock = clock;
			// Cleared so that the value of the previous read cannot satisfy the check.
			regs.data_bus = 0;
			uint32_t value = 0;
			const uint32_t cycles = CyclesOf([&] {
				value = r.size == 4 ? x_get_long(r.address) : r.size == 2 ? x_get_word(r.address) : x_get_byte(r.address);
			});
			EXPECT_EQ(value, r.value);
			EXPECT_EQ(regs.data_bus, r.data_bus);
			EXPECT_EQ(cycles, clock == 2 ? r.cycles_at_phase2 : r.cycles) << "clock " << clock;
		}
	}
}

TEST_F(AccessSet, CycleExact68000Writes)
{
	Select(68000, true, true, true);
	const struct {
		const char *what;
		int size;
		// The byte and word values carry a bit above their size, which must not reach memory or
		// the data bus.
		uint32_t value;
		uint32_t memory; // the long at RAM + 0x20 afterwards, from 0
		uint16_t data_bus;
		uint32_t cycles_at_phase2;
	} writes[] = {
		{"byte", 1, 0x1AB, 0xAB000000, 0xABAB, 6},
		{"word", 2, 0x1ABCD, 0xABCD0000, 0xABCD, 6},
		{"long, high word first", 4, 0x11223344, 0x11223344, 0x3344, 10},
	};
	for (const auto &w : writes) {
		SCOPED_TRACE(w.what);
		// Starting from 0 shows any byte written outside the operand's size.
		Memory_StoreBE32(AtariMemory + RAM + 0x20, 0);
		GlobalCpuClock = 2; // the chip bus makes the access wait for its slot
		const uint32_t cycles = CyclesOf([&] {
			if (w.size == 4)
				x_put_long(RAM + 0x20, w.value);
			else if (w.size == 2)
				x_put_word(RAM + 0x20, w.value);
			else
				x_put_byte(RAM + 0x20, w.value);
		});
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + RAM + 0x20), w.memory);
		EXPECT_EQ(regs.data_bus, w.data_bus);
		EXPECT_EQ(cycles, w.cycles_at_phase2);
	}
}

TEST_F(AccessSet, CycleExact68000LeavesOtherBanksUntimed)
{
	Select(68000, true, true, true);
	// The table is indexed by the upper address bits, here entry 1. TearDown does not restore it,
	// so the test does so itself at the end.
	const uint8_t saved_class = BankTimingClass[RAM >> 16];
	BankTimingClass[RAM >> 16] = 3;
	Memory_StoreBE16(AtariMemory + RAM, 0x4E71);
	EXPECT_EQ(CyclesOf([] { EXPECT_EQ(x_get_word(RAM), 0x4E71u); }), 0u);
	EXPECT_EQ(CyclesOf([] { x_put_byte(RAM, 0x12); }), 0u);
	// An access that costs no time still drives the data bus.
	EXPECT_EQ(regs.data_bus, 0x1212);
	BankTimingClass[RAM >> 16] = saved_class;
}

TEST_F(AccessSet, CycleExact68000FetchesThroughTheBus)
{
	Select(68000, true, true, true);
	Memory_StoreBE32(AtariMemory + RAM + 0x40, 0x4E714E75);
	regs.pc = RAM + 0x40;
	GlobalCpuClock = 2;
	uint32_t word = 0;
	// The argument is an offset from pc, so this reads the word at RAM + 0x42 and leaves pc where
	// it was. The 6 cycles are 4 for the access and 2 of waiting.
	EXPECT_EQ(CyclesOf([&] { word = x_fetch_word(2); }), 6u);
	EXPECT_EQ(word, 0x4E75u);
	EXPECT_EQ(regs.data_bus, 0x4E75);
	EXPECT_EQ(regs.pc, RAM + 0x40);
}

TEST_F(AccessSet, MemoryCycleExact68000TimesDataOnly)
{
	Select(68000, false, true, true);
	Memory_StoreBE32(AtariMemory + ROM, 0x11223344);
	EXPECT_EQ(CyclesOf([] { EXPECT_EQ(x_get_long(ROM), 0x11223344u); }), 8u);
	regs.pc = ROM;
	// The same bank charged 8 cycles for a data long just above; instruction fetches from it must
	// be free in this mode.
	EXPECT_EQ(CyclesOf([] {
		EXPECT_EQ(x_fetch_word(2), 0x3344u);
		EXPECT_EQ(x_fetch_byte(0), 0x22u);
	}), 0u);
}

TEST_F(AccessSet, CountedPcFetch)
{
	Memory_StoreBE32(AtariMemory + RAM + 0x80, 0x11223344);
	Memory_StoreBE32(AtariMemory + RAM + 0x84, 0x55667788);
	Select(68000, false, false, true);
	regs.pc = RAM + 0x80;
	EXPECT_EQ(x_fetch_word(2), 0x3344u);
	EXPECT_EQ(x_fetch_byte(4), 0x66u); // the low byte of the word
	EXPECT_EQ(CyclesOf([] { x_get_long(RAM + 0x80); }), 0u);
	regs.pc_access_mode = 1;
	Select(68000, false, false, false); // fast mode, counted PC
	EXPECT_EQ(x_fetch_long(2), 0x33445566u);
	// Unlike the fetches by offset, the next-word and next-long forms advance pc, by 2 and then by
	// 4: 0x80, 0x82, 0x86.
	EXPECT_EQ(x_fetch_next_word(), 0x1122u);
	EXPECT_EQ(regs.pc, RAM + 0x82);
	EXPECT_EQ(x_fetch_next_long(), 0x33445566u);
	EXPECT_EQ(regs.pc, RAM + 0x86);
}

TEST_F(AccessSet, FastModeAfterCycleExactUsesBanksAndHostPointer)
{
	// Starts from the timed accessors so that one left in place would show as 8 cycles for the ROM
	// long below.
	Select(68000, true, true, true);
	regs.pc_access_mode = 0;
	Select(68000, false, false, false);
	Memory_StoreBE32(AtariMemory + ROM, 0x11223344);
	EXPECT_EQ(CyclesOf([] { EXPECT_EQ(x_get_long(ROM), 0x11223344u); }), 0u);
	x_put_word(RAM, 0xBEEF);
	EXPECT_EQ(Memory_LoadBE16(AtariMemory + RAM), 0xBEEFu);

	// The instruction stream is read from the host pointer, not from pc,
	// inside the memory it reads in place; a word past its end comes
	// through the bank of its address.
	const uint8_t code[] = {0x4E, 0x71, 0x60, 0xFE, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
	uint8_t *host = const_cast<uint8_t *>(code);
	Memory_StoreBE16(AtariMemory + RAM + 8, 0xCAFE);
	regs.pc = RAM;
	regs.pc_host = host;
	regs.pc_host_base = host;
	// The end is set two bytes before the array's own end. A read that ignored it would return
	// 0x9ABC instead of the 0xCAFE stored at RAM + 8.
	regs.pc_host_end = host + 8;
	EXPECT_EQ(x_fetch_word(2), 0x60FEu);
	EXPECT_EQ(x_fetch_byte(0), 0x71u);
	EXPECT_EQ(x_fetch_long(4), 0x12345678u);
	EXPECT_EQ(x_fetch_word(8), 0xCAFEu);
	// Straddles the end: the first word comes from the host memory, the second through the bank.
	EXPECT_EQ(x_fetch_long(6), 0x5678CAFEu);
	EXPECT_EQ(x_fetch_next_word(), 0x4E71u);
	EXPECT_EQ(x_fetch_next_long(), 0x60FE1234u);
	// Only the host pointer moves, by 2 + 4 bytes; pc keeps its value.
	EXPECT_EQ(regs.pc_host, host + 6);
	EXPECT_EQ(regs.pc, RAM);
}

TEST_F(AccessSet, TimedByteOf68020)
{
	Select(68020, false, true, true);
	Memory_StoreBE16(AtariMemory + ROM + 0x10, 0xA55A);
	Memory_StoreBE16(AtariMemory + RAM + 0x10, 0xA55A);
	const struct {
		const char *what;
		uint32_t address;
		bool write;
		// Starting at 0x100, one cycle off the alignment, a RAM access takes 256 + 768 = 1024
		// units, while an aligned one takes 768.
		uint32_t counter_before, units; // the access's time
	} cases[] = {
		{"ROM read", ROM + 0x11, false, 0, 3 * 256},
		{"ROM write", ROM + 0x10, true, 0, 3 * 256},
		{"RAM read, aligned", RAM + 0x11, false, 0, 3 * 256},
		{"RAM read, half-slot alignment first", RAM + 0x11, false, 0x100, 0x100 + 3 * 256},
		{"RAM write", RAM + 0x10, true, 0x100, 0x100 + 3 * 256},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// An arbitrary start value shows that the access replaces the balance instead of adding to
		// it.
		regs.memory_cycle_balance = 12345;
		regs.memory_access_done = 0;
		// Set directly because CyclesOf would clear the counter and lose the misaligned start.
		ce_cycle_counter = c.counter_before;
		if (c.write)
			x_put_byte(c.address, 0x77);
		else
			EXPECT_EQ(x_get_byte(c.address), 0x5Au);
		EXPECT_EQ(ce_cycle_counter - c.counter_before, c.units);
		EXPECT_EQ(regs.memory_cycle_balance, static_cast<int32_t>(c.units));
		EXPECT_EQ(regs.memory_access_done, 1);
	}
	// The reads come before the writes in the table and use the odd byte, so the writes to the
	// even byte do not disturb them.
	EXPECT_EQ(AtariMemory[RAM + 0x10], 0x77);
	EXPECT_EQ(AtariMemory[ROM + 0x10], 0xA5); // ROM ignores writes
}

} // namespace
