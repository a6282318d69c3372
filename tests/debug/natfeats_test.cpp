// Native Features on a running machine: a guest program prints through the
// text feature and ends the emulator with its own exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cpu/m68k.h"
#include "host/hostevents.h"
#include "log.h"
#include "stmemory.h"
#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

TEST(NatFeats, GuestPrintsAndExitsWithItsCode)
{
	const std::string dir = TestData_ScratchDir("natfeats");
	ASSERT_TRUE(Guest_WriteRomImage("natfeats_rom", dir + "/rom.img"));
	const std::vector<std::string> run = {"--tos", "rom.img", "--fast-forward", "on", "--run-vbls", "100"};
	std::vector<std::string> with_natfeats = run;
	with_natfeats.insert(with_natfeats.end(), {"--natfeats", "on"});
	int status = Command_Run(TestData_DovrinCommand(dir, with_natfeats));
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 42);
	std::ifstream file(dir + "/out.txt");
	std::stringstream out;
	out << file.rdbuf();
	EXPECT_NE(out.str().find("Hello from the guest\n"), std::string::npos) << out.str();

	// Without the option the opcodes are illegal instructions: the run ends by its frame count
	Command off = TestData_DovrinCommand(dir, run);
	off.out = "off.txt";
	status = Command_Run(off);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Texts without a zero byte for megabytes, on a TT with 4 MB of TT RAM
// (tests/guest/natfeatslong_rom.s): one call used to print byte by byte
// until a zero byte, 16 MB in 26 s, and kept a signal waiting all that
// time. Now one call prints at most 1 MB and says where it cut, a text that
// runs into the end of TT RAM ends there, and a pending quit stops the text
// after its first piece and ends the run at the next instruction (the
// count is then in D0 only).
TEST(NatFeats, LongTextsAreCutAtTheirBoundOrAtAQuit)
{
	constexpr uint32_t TT_RAM = 0x1000000, TT_RAM_END = 0x1400000, BOUND = 0x100000;
	constexpr uint32_t UNTOUCHED = 0xDEADBEEF;
	struct Case {
		const char *name;
		bool quit_pending;
		uint32_t second, done; // $404, $408
	};
	const Case cases[] = {
		{"running", false, 100, 0x600DF00D},
		{"a signal pending", true, UNTOUCHED, UNTOUCHED},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GuestMachine machine;
		ConfigParams &cfg = machine.Cfg();
		cfg.System.nModelType = MACHINE_TT;
		cfg.System.nCpuLevel = 3;
		cfg.System.bAddressSpace24 = false;
		cfg.Memory.nTTRamSize = 4;
		cfg.Log.bNatFeats = true;
		ASSERT_TRUE(machine.BootRom("natfeatslong_rom"));
		for (uint32_t a = TT_RAM; a < TT_RAM + 2 * BOUND; a += 4)
			STMemory_WriteLong(a, 0x41414141);
		for (uint32_t a = TT_RAM_END - 100; a < TT_RAM_END; a += 4)
			STMemory_WriteLong(a, 0x42424242);
		for (uint32_t a : {0x400u, 0x404u, 0x408u})
			STMemory_WriteLong(a, UNTOUCHED);
		if (c.quit_pending)
			HostEvents_PostTerminate();
		FileCapture err(stderr), log(LogFile);
		machine.RunVbls(4);
		// The frames of the run count the long text's host time too: on to
		// the program's end.
		for (int vbls = 0; !c.quit_pending && vbls < 1000 && machine.ReadLong(0x408) == UNTOUCHED; vbls++)
			machine.RunVbls(1);
		const std::string out = err.Text() + log.Text();
		const uint32_t first = c.quit_pending ? m68k_dreg(0) : machine.ReadLong(0x400);
		if (c.quit_pending) {
			EXPECT_GT(first, 0u);
			EXPECT_LT(first, BOUND);
		} else {
			EXPECT_EQ(first, BOUND);
		}
		EXPECT_EQ(machine.ReadLong(0x404), c.second);
		EXPECT_EQ(machine.ReadLong(0x408), c.done);
		// Printed as counted, then a line break and the warning
		EXPECT_NE(out.find(std::string(first, 'A') + "\n"), std::string::npos);
		EXPECT_EQ(out.find(std::string(first + 1, 'A')), std::string::npos);
		EXPECT_NE(out.find("NF_STDERR: text at 0x1000000 cut after " + std::to_string(first) + " bytes."),
		          std::string::npos);
		if (c.second == 100) {
			EXPECT_NE(out.find(std::string(100, 'B')), std::string::npos);
		}
	}
}

} // namespace
