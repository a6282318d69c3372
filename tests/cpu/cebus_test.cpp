/*
 * Checks what cycle-exact bus accesses do to memory and to the time counter, and how the time
 * functions below them add up units. The fixture builds a fresh memory map and zeroes the clock,
 * the counter and the leftover units. Tests then choose the time functions by assigning x_cycles
 * and x_cycles_post, which the accesses charge through, and compare ce_cycle_counter before and
 * after. Those pointers are global, so TearDown puts the plain adding function back.
 */
#include "cpu/cebus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cycles.h"
#include "m68000.h"
#include "memory.h"

namespace {

// Both recorders append to this one list, so a comparison checks the order of the two kinds of
// charge as well as their amounts. They still forward to ce_add_cycles, so the counter moves as
// well.
std::vector<std::string> time_calls;
uint32_t RecordCycles(uint32_t units)
{
	time_calls.push_back("cycles " + std::to_string(units));
	return ce_add_cycles(units);
}
uint32_t RecordPost(uint32_t units)
{
	time_calls.push_back("post " + std::to_string(units));
	return ce_add_cycles(units);
}

// The hook only counts and returns, so a refused access comes back to the test, which can then
// look at memory and the result.
int bus_error_count;
void CountBusError(uint32_t, bool, int) { bus_error_count++; }

class CeBus : public testing::Test {
protected:
	void SetUp() override
	{
		Memory_Init();
		current_cpu_config.address_24bit = 1;
		Memory_InitMap(0x100000, 0, 0xE00000);
		saved_cpu_model = current_cpu_config.cpu_model;
		regs.cycleunit = 256;
		regs.s = 1;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		GlobalCpuClock = 0;
		time_calls.clear();
		bus_error_count = 0;
		M68000_BusErrorHook = CountBusError;
	}
	void TearDown() override
	{
		x_cycles = ce_add_cycles;
		x_cycles_post = ce_add_cycles;
		current_cpu_config.cpu_model = saved_cpu_model;
		M68000_BusErrorHook = nullptr;
		GlobalCpuClock = 0;
	}
	uint32_t saved_cpu_model = 0;
};

// An access takes 4 cycles, or 6 when clock plus counter cycles leave 2 modulo 4: clock 1 with
// counter 0x100 (1 cycle) gives 2, so 6; clock 1 with 0x200 gives 3, so 4.
TEST_F(CeBus, A68000AccessWaitsForTheBusAtPhaseTwo)
{
	const struct {
		int64_t clock;
		uint32_t counter;
		int cycles;
	} phases[] = {
		{0, 0, 4}, {1, 0, 4}, {2, 0, 6}, {3, 0, 4}, {6, 0, 6},
		{0, 0x200, 6}, {1, 0x100, 6}, {1, 0x200, 4}, {0xFFFFFFFFLL + 3, 0, 6}, // the clock's low 32 bits count
	};
	const struct {
		int size;
		uint32_t read;     // from 0x012340 holding 12 34 56 78
		uint32_t written;  // what lands at 0x012350 after writing 0xA1B2C3D4
	} sizes[] = {
		{-1, 0x12345678, 0xA1B2C3D4}, {1, 0x1234, 0xC3D40000}, {2, 0x1234, 0xC3D40000}, {0, 0x12, 0xD4000000},
	};
	x_cycles = ce_accumulate_cycles; // the 68000 cycle-exact time function
	x_cycles_post = ce_accumulate_cycles;
	for (const auto &p : phases) {
		for (const auto &s : sizes) {
			SCOPED_TRACE(testing::Message() << "clock " << p.clock << " counter " << p.counter << " size " << s.size);
			Memory_StoreBE32(AtariMemory + 0x012340, 0x12345678);
			Memory_StoreBE32(AtariMemory + 0x012350, 0);
			GlobalCpuClock = p.clock;

			ce_cycle_counter = p.counter;
			EXPECT_EQ(ce_read_68000(0x012340, s.size), s.read);
			EXPECT_EQ(static_cast<int>((ce_cycle_counter - p.counter) / 256), p.cycles);

			// The read has moved the counter, so it is set back to give the write the same phase.
			ce_cycle_counter = p.counter;
			ce_write_68000(0x012350, s.size, 0xA1B2C3D4);
			EXPECT_EQ(static_cast<int>((ce_cycle_counter - p.counter) / 256), p.cycles);
			EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x012350), s.written);
		}
	}
}

TEST_F(CeBus, WrappersGoThroughTheBankFunctions)
{
	// The system area's protection applies to cycle-exact accesses too.
	Memory_StoreBE32(AtariMemory + 4, 0x00FC0030);
	ce_write_68000(4, -1, 0);
	ce_write_68020(4, 1, 0);
	EXPECT_EQ(bus_error_count, 2);
	EXPECT_EQ(Memory_LoadBE32(AtariMemory + 4), 0x00FC0030u);
	// In user state the read at 0x400 is refused too: it yields 0 and raises the count to 3.
	regs.s = 0;
	EXPECT_EQ(ce_read_68000(0x400, 0), 0u);
	EXPECT_EQ(bus_error_count, 3);
}

// The counter first moves up to a multiple of 512 without passing through the recorders. From
// 0x300 it goes to 0x400, then post 512 gives 0x600, and the 68020's further 256 gives 0x700.
TEST_F(CeBus, A68020AccessAlignsThenChargesItsCycles)
{
	const struct {
		uint32_t model;
		bool write;
		uint32_t counter, end;
		std::vector<std::string> calls;
	} cases[] = {
		{68020, false, 0x300, 0x700, {"post 512", "cycles 256"}},
		{68020, true, 0x300, 0x700, {"post 512", "cycles 256"}},
		{68030, false, 0x300, 0x600, {"post 512"}},
		{68030, true, 0x300, 0x600, {"post 512"}},
		{68020, false, 0x400, 0x700, {"post 512", "cycles 256"}}, // already on a boundary
		{68030, false, 0x201, 0x600, {"post 512"}},
	};
	x_cycles = RecordCycles;
	x_cycles_post = RecordPost;
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << (c.write ? " write" : " read") << " at " << c.counter);
		current_cpu_config.cpu_model = c.model;
		Memory_StoreBE16(AtariMemory + 0x020000, 0xBEEF);
		time_calls.clear();
		ce_cycle_counter = c.counter;
		if (c.write) {
			ce_write_68020(0x020000, 1, 0x4E71);
			EXPECT_EQ(Memory_LoadBE16(AtariMemory + 0x020000), 0x4E71u);
		} else {
			EXPECT_EQ(ce_read_68020(0x020000, 1), 0xBEEFu);
		}
		EXPECT_EQ(ce_cycle_counter, c.end);
		EXPECT_EQ(time_calls, c.calls);
	}
}

// Only whole steps of 512 reach the counter and the remainder is kept for the next call: 300 moves
// nothing, a second 300 makes 600, so 512 pass and 88 stay. The return value is the units passed
// in, not the advance.
TEST_F(CeBus, AccumulatedTimeAdvancesInHalfSlots)
{
	const struct {
		std::vector<uint32_t> calls;
		std::vector<uint32_t> counter_after; // after each call
		uint32_t kept;
	} cases[] = {
		{{300, 300}, {0, 512}, 88},
		{{511, 1}, {0, 512}, 0},
		{{1300}, {1024}, 276},
		{{0, 512}, {0, 512}, 0},
	};
	for (const auto &c : cases) {
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		for (size_t i = 0; i < c.calls.size(); i++) {
			EXPECT_EQ(ce_accumulate_cycles(c.calls[i]), c.calls[i]);
			EXPECT_EQ(ce_cycle_counter, c.counter_after[i]) << "call " << i;
		}
		EXPECT_EQ(ce_accumulated_units, c.kept);
	}
}

TEST_F(CeBus, StepwiseTimeAddsEveryUnit)
{
	const struct {
		uint32_t counter, units;
	} cases[] = {
		{0x1F0, 1300}, // 16 to the boundary, two half slots, 260
		{0x1F0, 10},   // short of the boundary
		{0x1F0, 16},   // exactly to it
		{0x400, 1024},
		{0x123, 0},
	};
	for (const auto &c : cases) {
		ce_cycle_counter = c.counter;
		EXPECT_EQ(ce_do_cycles_stepwise(c.units), c.units);
		EXPECT_EQ(ce_cycle_counter, c.counter + c.units) << c.counter << " + " << c.units;
	}
}

} // namespace
