// Remote control on the running machine: dovrin boots EmuTOS headless from a
// host folder whose AUTO program sends commands through XBIOS 255. Its option
// switches the printer on (the program's printed line lands in the file the
// option names), its simulated key press reaches the program's Bconin, and
// the pause and continue leave the program running to its end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

TEST(RemoteControl, GuestProgramSteersTheEmulatorThroughXbios255)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("remote_control");
	const std::string root = dir + "/drive";
	std::filesystem::create_directories(root + "/AUTO");
	const std::vector<uint8_t> program = Guest_Program("remote_prg");
	ASSERT_FALSE(program.empty());
	std::ofstream(root + "/AUTO/REMOTE.PRG", std::ios::binary)
	    .write(reinterpret_cast<const char *>(program.data()), static_cast<std::streamsize>(program.size()));

	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 600 drive"), 0)
	    << "output in " << dir << "/out.txt";

	const std::string result = TestData_ReadText(root + "/REMOTE.TXT");
	EXPECT_EQ(result, "XBIOS=00000000\r\nBCONIN=00390020\r\n") << "output in " << dir << "/out.txt";
	EXPECT_EQ(TestData_ReadText(dir + "/printer.txt"), "PRINTED BY REMOTE\r\n");
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_NE(out.find("Command line with '2' arguments:\n- '--printer'\n- 'printer.txt'\n"), std::string::npos) << out;
}

} // namespace
