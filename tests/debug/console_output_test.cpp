#include "debug/console.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debug/debugtest.h"
#include "stmemory.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t ROUTINE = 0x1000, STACK = 0x2000;

class ConsoleOutput : public DebugTest {
protected:
	void SetUp() override
	{
		DebugTest::SetUp();
		saved_device = ConOutDevice;
	}
	void TearDown() override
	{
		ConOutDevice = saved_device;
		DebugTest::TearDown();
	}
	// The guest calls the device's xconout routine once per character: a
	// return address, the device word and the character word on the stack
	static std::string Send(int device, const std::vector<uint16_t> &chars, std::string *warnings = nullptr)
	{
		ConOutDevice = device;
		for (int i = 0; i < 8; i++)
			STMemory_WriteLong(0x57E + 4 * i, ROUTINE + 0x10 * i);
		m68k_setpc(ROUTINE + 0x10 * device);
		m68k_areg(7) = STACK;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		for (uint16_t c : chars) {
			STMemory_WriteLong(STACK, 0x00E01234);
			STMemory_WriteWord(STACK + 4, static_cast<uint16_t>(device));
			STMemory_WriteWord(STACK + 6, c);
			Console_CheckOutput();
		}
		const std::string err = testing::internal::GetCapturedStderr();
		if (warnings != nullptr)
			*warnings = err;
		return testing::internal::GetCapturedStdout();
	}
	int saved_device;
};

TEST_F(ConsoleOutput, CharactersAreMappedForTheHost)
{
	EXPECT_EQ(Send(1, {'A', 0x82, 17, 7, 222, 27, 'E'}), "Ae1.^.E");
	// The high byte of a character word is 0 or $FF
	std::string warnings;
	EXPECT_EQ(Send(1, {0xFF41, 0x0141}, &warnings), "A");
	EXPECT_EQ(warnings, "WARNING: xconout character has unknown high byte bits: 0x141 'A'.\n");
	// Another PC is not the routine: nothing
	ConOutDevice = 1;
	m68k_setpc(0x3000);
	testing::internal::CaptureStdout();
	Console_CheckOutput();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ConsoleOutput, ConsoleScreenFollowsTheCursorCodes)
{
	// ESC Y row column moves right with blanks; ESC E is a new line; colours print nothing
	EXPECT_EQ(Send(2, {'\n', 27, 'Y', 32, 32 + 10, 'x', 27, 'E', 27, 'b', '3', 'y'}), "\n          x\ny");
	// Moving left waits for the next printable character: a line feed and the blanks
	std::vector<uint16_t> chars{'\r'};
	for (char c : std::string("abcdefghijklmnopqrst"))
		chars.push_back(static_cast<uint8_t>(c));
	chars.insert(chars.end(), {27, 'Y', 40, 32 + 5, 'z'});
	EXPECT_EQ(Send(2, chars), "\rabcdefghijklmnopqrst\n     z");
	// Short moves right are blanks at once
	EXPECT_EQ(Send(2, {'\r', 'a', 27, 'Y', 40, 32 + 3, 'b'}), "\ra  b");
}

// On a running machine: EmuTOS's boot text appears on the host's standard output
TEST(ConsoleOutputMachine, EmuTosBootTextIsEchoed)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("conout");
	Command command = TestData_DovrinCommand(
	    dir, {"--tos", TestData_Path("tos/etos256us.img"), "--fast-forward", "on", "--conout", "2", "--run-vbls", "400"});
	command.err = "err.txt";
	const int status = Command_Run(command);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	std::ifstream file(dir + "/out.txt");
	std::stringstream out;
	out << file.rdbuf();
	EXPECT_NE(out.str().find("EmuTOS Version:"), std::string::npos) << out.str();
	EXPECT_NE(out.str().find("CPU type:           M68000"), std::string::npos) << out.str();
}

} // namespace
