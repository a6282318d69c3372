// A program under EmuTOS on an ST with a 68030 and a 68882 (the fast CPU
// mode, as --cpulevel 3 --fpu 68882 give it): TOS starts it from the AUTO
// folder of a host-folder drive C:, it computes with the FPU and writes its
// results into a file there, which the test reads on the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configuration.h"
#include "options.h"
#include "storage/gemdos.h"
#include "support/display.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "tos.h"

namespace fs = std::filesystem;

namespace {

class EmuTosFpuProgram : public DisplayTest {
protected:
	void TearDown() override
	{
		GemDOS_UnInitDrives();
		TOS_SetAutostartProgram(nullptr);
		DisplayTest::TearDown();
	}
};

TEST_F(EmuTosFpuProgram, ComputesWithThe68882AndWritesTheResults)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string root = TestData_ScratchDir("fpu_drive_c") + "/c";
	const std::vector<uint8_t> program = Guest_Program("fpu_prg");
	ASSERT_FALSE(program.empty());
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "FPU.PRG", program));

	GuestMachine machine;
	machine.Cfg().Screen.nFrameSkips = 0;
	const char *argv[] = {"dovrin", "--cpulevel", "3", "--fpu", "68882", "--compatible", "off",
	                      "--cpu-exact", "off", root.c_str()};
	ASSERT_TRUE(Options_Parse(static_cast<int>(std::size(argv)), argv));
	ASSERT_EQ(machine.Cfg().System.n_FPUType, FPU_68882);
	GemDOS_Init();
	GemDOS_InitDrives();
	StartScreen();
	ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
	const std::string path = root + "/FPU.TXT";
	for (int vbls = 0; !fs::exists(path) && vbls < 2000; vbls += 10)
		machine.RunVbls(10);
	machine.RunVbls(10); // the file closed
	std::ifstream in(path, std::ios::binary);
	ASSERT_TRUE(in) << "the program wrote no results";
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const auto r = Guest_ResultLines(std::vector<uint8_t>(text.begin(), text.end()));

	const struct {
		const char *name, *value, *what;
	} expected[] = {
		{"PI", "400921FB 54442D18", "FMOVECR #0 as a double"},
		{"SQRT2", "3FF6A09E 667F3BCD", "FSQRT of 2"},
		{"DIVZERO", "7FF00000 00000000", "1/0: plus infinity"},
		{"FPSR", "02000018", "the last result infinite, the store exact, DZ and INEX accrued"},
		{"PACKED", "00000003 14159265 35897931", "pi in packed decimal, 17 digits"},
		{"FSLT", "FF000000", "sqrt(2) < pi"},
		{"LONG", "00000003", "pi to nearest as a long"},
		{"FSAVE", "1F380000", "the 68882's IDLE frame after use"},
	};
	for (const auto &e : expected) {
		SCOPED_TRACE(e.what);
		ASSERT_EQ(r.count(e.name), 1u) << e.name << " missing in:\n" << text;
		EXPECT_EQ(r.at(e.name), e.value);
	}
}

} // namespace
