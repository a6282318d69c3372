// A double fault halts the CPU: it runs no further instruction, while the
// machine's time and frames go on, so the run ends when it is asked to.
#include <gtest/gtest.h>

#include <string>

#include "cpu/m68k.h"
#include "support/guestmachine.h"

namespace {

size_t Occurrences(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

TEST(CpuHalt, DoubleFaultHaltsOnceWhileFramesGoOn)
{
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("doublefault_rom"));
	testing::internal::CaptureStderr();
	machine.RunVbls(5); // returns only when the frames pass
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(Occurrences(err, "CPU halted: double fault"), 1u) << err;
	EXPECT_EQ(regs.halted, 1);
	EXPECT_EQ(machine.ReadLong(0x400), 0x600DF00Du); // nothing ran after the TRAP

	// The halted CPU stays halted across further runs, until a reset.
	testing::internal::CaptureStderr();
	machine.RunVbls(2);
	EXPECT_EQ(Occurrences(testing::internal::GetCapturedStderr(), "CPU halted"), 0u);
	EXPECT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
	regs.halted = 0; // the tests after this one in the same process get a running CPU
}

} // namespace
