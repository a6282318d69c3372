// The guest harness itself: a test ROM's reset code runs after the cold
// boot and leaves its result in RAM.
#include <gtest/gtest.h>

#include "support/guestmachine.h"

TEST(GuestHarness, RomCodeRunsAndReportsThroughRam)
{
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	machine.RunVbls(2);
	EXPECT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
	EXPECT_EQ(machine.ReadWord(0x404), 0x1234u);
}
