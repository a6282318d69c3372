// The dovrin program's start-up with device files that are no plain files:
// FIFOs nobody reads or writes, /dev/zero, a folder. Each run starts the
// program with a ROM that only spins and --run-vbls 2, killed when it stops
// making progress (support/processwait.h: no CPU time used for a long while,
// as when it waits on a FIFO), so a start-up that waits for ever fails
// instead of hanging the test, however slow a loaded host makes the run.
// Every such file is refused at once with a message, and the program runs
// to its end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/processwait.h"
#include "support/testdata.h"
#include "support/tosimage.h"

namespace {

struct StartupCase {
	const char *name;
	std::vector<std::string> args; // "FIFO" stands for a FIFO in the run's folder
	const char *nvram;              // what ~/.dovrin/dovrin.nvram is: "fifo", or null for nothing
	const char *config;             // the user's configuration file, or null
	std::vector<std::string> messages;
	int exit_value = 0;             // 1: what the run could not write is said at its end
};

std::string ReadText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DovrinStartup, DeviceFilesThatAreNoPlainFilesNeverStopIt)
{
	const StartupCase cases[] = {
	    // The output asked for is not made: the run ends with 1 and says so.
	    {"MIDI output into a FIFO nobody reads", {"--midi-out", "FIFO"}, nullptr, nullptr,
	     {"is a FIFO that no program reads!", "MIDI output file open failed. MIDI support disabled.",
	      "/fifo' could not be written whole: what the guest sent after the failure is lost."}, 1},
	    {"RS232 output into a FIFO nobody reads", {"--rs232-out", "FIFO"}, nullptr, nullptr,
	     {"is a FIFO that no program reads!", "RS232 input or output file open failed. RS232 support disabled.",
	      "/fifo' could not be written whole: what the guest sent after the failure is lost."}, 1},
	    {"keymap from a FIFO", {"--keymap", "FIFO"}, nullptr, nullptr,
	     {"is not a regular file!", "Keymap_LoadRemapFile: failed to  open keymap file"}},
	    {"keymap from /dev/zero", {"--keymap", "/dev/zero"}, nullptr, nullptr,
	     {"File '/dev/zero' is not a regular file!"}},
	    // The run's NVRAM is then not saved: the shut-down says so and ends with 1.
	    {"NVRAM file that is a FIFO", {}, "fifo", nullptr,
	     {"is not a regular file!", "ERROR: NVRAM loading from", "the NVRAM is kept in memory only",
	      "The NVRAM could not be saved: its file keeps the settings it held before this run."}, 1},
	    // The joystick ports of the configuration are checked against the
	    // host's joysticks (here none) once the configuration is read.
	    {"real joystick of the configuration", {}, nullptr, "[Joystick1]\nnJoystickMode = 1\nnJoyId = 5\n",
	     {"Selected real Joystick 5 unavailable, disabling ST joystick 1\n"}},
	    // Values the configuration cannot take are named, and the defaults kept.
	    {"configuration values that are no number, no bool or out of range", {}, nullptr,
	     "[Screen]\nnFrameSkips = many\nbShowStatusbar = yes\nnSpec512Threshold = 9999\n[Debugger]\nnNumberBase = 7\n",
	     {"value 'many' of nFrameSkips is not a number, ignored.", "value 'yes' of bShowStatusbar is not TRUE or FALSE, ignored.",
	      "value 9999 of nSpec512Threshold is out of range, the default 1 is used.",
	      "value 7 of nNumberBase is out of range, the default 10 is used."}},
	};
	for (const StartupCase &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string dir = TestData_ScratchDir("startup_files");
		const std::string home = dir + "/home", fifo = dir + "/fifo", nvram = home + "/.dovrin/dovrin.nvram";
		std::filesystem::create_directories(home + "/.dovrin");
		ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
		if (c.nvram) {
			ASSERT_EQ(mkfifo(nvram.c_str(), 0600), 0);
		}
		if (c.config)
			std::ofstream(home + "/.dovrin/dovrin.cfg") << c.config;
		std::vector<std::string> args = {"--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--run-vbls", "2"};
		for (const std::string &arg : c.args)
			args.push_back(arg == "FIFO" ? fifo : arg);
		Command command = TestData_DovrinCommand(dir, args);
		command.env.push_back("HOME=" + home);
		const ProcessWaitLimits limits;
		std::string why;
		const int status = Command_Run(command, &limits, &why);
		const std::string out = ReadText(dir + "/out.txt");
		ASSERT_TRUE(WIFEXITED(status)) << "killed: it waited at start-up (" << why << ")\n" << out;
		EXPECT_EQ(WEXITSTATUS(status), c.exit_value) << out;
		for (const std::string &message : c.messages)
			EXPECT_NE(out.find(message), std::string::npos) << message << "\n" << out;
		if (c.nvram) {
			struct stat st {};
			EXPECT_EQ(stat(nvram.c_str(), &st), 0);
			EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the NVRAM's FIFO was replaced at exit";
		}
	}
}

} // namespace
