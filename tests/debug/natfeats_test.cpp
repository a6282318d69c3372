// Native Features on a running machine: a guest program prints through the
// text feature and ends the emulator with its own exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

TEST(NatFeats, GuestPrintsAndExitsWithItsCode)
{
	const std::string dir = TestData_ScratchDir("natfeats");
	ASSERT_TRUE(Guest_WriteRomImage("natfeats_rom", dir + "/rom.img"));
	const std::string run = "cd '" + dir + "' && HOME='" + dir +
		"' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " DOVRIN_BINARY_DIR "/src/dovrin --tos rom.img"
		" --fast-forward on --run-vbls 100 ";
	int status = std::system((run + "--natfeats on > out.txt 2>&1").c_str());
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 42);
	std::ifstream file(dir + "/out.txt");
	std::stringstream out;
	out << file.rdbuf();
	EXPECT_NE(out.str().find("Hello from the guest\n"), std::string::npos) << out.str();

	// Without the option the opcodes are illegal instructions: the run ends by its frame count
	status = std::system((run + "> off.txt 2>&1").c_str());
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
