// The 68040 and the 68060 with their MMU, on an STE from a test ROM: the
// program maps a page, faults on an invalid one, maps it in its handler
// and carries on, through the MMU handler tables in every CPU mode; and
// code overwritten in RAM runs from the instruction cache until CINV or
// CPUSH flushes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "configuration.h"
#include "cpu/handlertable.h"
#include "support/guestmachine.h"

namespace {

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04;

// Runs the ROM of NAME_rom.s on an STE with a 68040 (level 4) or 68060
// (level 5), its MMU and FPU, in `mode`, to the end it marks at DONE;
// whatever the CPU mode, the MMU table of the level runs it.
testing::AssertionResult RunMmuRom(GuestMachine &machine, const char *name, int level, const Mode &mode)
{
	machine.Cfg().System.nModelType = MACHINE_STE;
	machine.Cfg().System.nCpuLevel = level;
	machine.Cfg().System.n_FPUType = FPU_CPU;
	machine.Cfg().System.bAddressSpace24 = false;
	machine.Cfg().System.bMMU = true;
	machine.Cfg().System.bCompatibleCpu = mode.prefetch;
	machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
	if (!machine.BootRom(name))
		return testing::AssertionFailure() << "no boot";
	if (handler_table_level != level || handler_table_mode != HANDLER_MODE_MMU)
		return testing::AssertionFailure() << "table of level " << handler_table_level << ", mode "
		                                   << handler_table_mode;
	machine.RunVbls(4);
	if (machine.ReadLong(DONE) != 0x600DF00Du)
		return testing::AssertionFailure() << "the program did not reach its end";
	return testing::AssertionSuccess();
}

// The 68040 and the 68060 on an STE, from a test ROM: the mapped page reads
// its target, the read through the invalid page takes one access error
// (the 68040's format 7 frame with the fault address and a supervisor data
// read in its SSW, the 68060's format 4 with the fault address and a read
// of an invalid page in its FSLW), runs again once the handler mapped the
// page, and the write through the mapped page lands in its target.
TEST(GuestMmu, The68040And68060MapFaultAndContinue)
{
	constexpr uint32_t HOLE = 0x21000;
	for (const int level : {4, 5})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(std::string(level == 4 ? "68040, " : "68060, ") + mode.name);
			GuestMachine machine;
			ASSERT_TRUE(RunMmuRom(machine, "mmu040_rom", level, mode));
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 0x54415247u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), 0x52455041u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), 0x44444444u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), 0u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x10), 1u);
			const uint16_t frame = machine.ReadWord(RESULTS + 0x14);
			const uint32_t at8 = machine.ReadLong(RESULTS + 0x18), at12 = machine.ReadLong(RESULTS + 0x1C),
			               at20 = machine.ReadLong(RESULTS + 0x20);
			if (level == 4) {
				EXPECT_EQ(frame, 0x7008u);
				EXPECT_EQ(at20, HOLE) << "fault address";
				const uint32_t ssw = at12 >> 16;
				EXPECT_EQ(ssw & 0x0507, 0x0505u) << std::hex << "ATC fault, read, supervisor data: " << ssw;
			} else {
				EXPECT_EQ(frame, 0x4008u);
				EXPECT_EQ(at8, HOLE) << "fault address";
				EXPECT_EQ((at12 >> 23) & 3, 2u) << std::hex << "a read (RW 10): " << at12;
				EXPECT_EQ((at12 >> 16) & 7, 5u) << std::hex << "supervisor data: " << at12;
				EXPECT_NE(at12 & (1u << 9), 0u) << std::hex << "an invalid page: " << at12;
			}
		}
}

// The MMU tables fetch code through the instruction cache in the prefetch
// and cycle-exact modes: overwritten code runs as cached until CINVA or
// CPUSHA flushes the cache. The fast mode has no cache: the new code runs
// at once.
TEST(GuestMmu, OverwrittenCodeRunsFromTheInstructionCacheUntilItIsFlushed)
{
	for (const int level : {4, 5})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(std::string(level == 4 ? "68040, " : "68060, ") + mode.name);
			GuestMachine machine;
			ASSERT_TRUE(RunMmuRom(machine, "icache040_rom", level, mode));
			const uint32_t cached[] = {1, 1, 2, 2, 3}, uncached[] = {1, 2, 2, 3, 3};
			for (uint32_t i = 0; i < 5; i++)
				EXPECT_EQ(machine.ReadLong(RESULTS + 4 * i), mode.prefetch ? cached[i] : uncached[i]) << "call " << i;
		}
}

} // namespace
