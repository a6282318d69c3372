// RTE of a frame of a format the CPU does not take back, on every table
// that holds RTE (each CPU level from the 68010, each CPU mode, with the
// MMU where the level has one): the format error leaves the frame on the
// stack, as the processor does, and stacks its own below it.
#include <gtest/gtest.h>

#include <cstdint>

#include "configuration.h"
#include "support/guestmachine.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04;

TEST(FormatErrorGuest, TheFrameStaysOnTheStackOnEveryTable)
{
	const struct {
		bool prefetch, cycle_exact, mmu;
		const char *name;
	} modes[] = {
		{false, false, false, "fast"},
		{true, false, false, "prefetch"},
		{true, true, false, "cycle-exact"},
		{false, false, true, "MMU"},
	};
	for (int level : {1, 2, 3, 4, 5}) {
		for (const auto &mode : modes) {
			if (mode.mmu && level < 3)
				continue;
			SCOPED_TRACE(testing::Message() << "level " << level << ", " << mode.name);
			GuestMachine machine;
			machine.Cfg().System.nModelType = MACHINE_STE;
			machine.Cfg().System.nCpuLevel = level;
			machine.Cfg().System.bAddressSpace24 = !mode.mmu;
			machine.Cfg().System.bMMU = mode.mmu;
			machine.Cfg().System.bCompatibleCpu = mode.prefetch;
			machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
			ASSERT_TRUE(machine.BootRom("formaterror_rom"));
			machine.RunVbls(2);
			ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
			const uint32_t sp_at_rte = machine.ReadLong(RESULTS + 0x04);
			EXPECT_EQ(sp_at_rte, 0x8000u - 8);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), sp_at_rte - 8) << "A7 moved before the format error";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), machine.ReadLong(RESULTS + 0x10)) << "stacked PC";
			EXPECT_EQ(machine.ReadWord(RESULTS + 0x0C), 0x0038) << "format 0, vector 14";
			EXPECT_EQ(machine.ReadWord(RESULTS + 0x0E), 0xE000) << "the bad frame's format word";
		}
	}
}

} // namespace
