// Programs of the 68020 and later in the fast CPU mode, each in a dovrin
// process of its own (headless, EmuTOS booting from a host folder as drive
// C:), so that a program that kills the emulator fails its case alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// BRA.L, BSR.L and a taken BEQ.L with displacements of $01000000, $40000000
// and $E1000000 (tests/guest/farbranch_prg.s) in user mode: the fast loop
// used to read on through its host pointer, moved far past the memory it
// points into, and the emulator died of SIGSEGV. Each far target is
// reached as a jump's is, through the bank map: the 24-bit machines'
// address bus drops the upper byte, and the fast mode reads an address
// without memory at the ST RAM below it (as it does for JMP), so the program
// goes on at each next label with the far PC and ends cleanly.
TEST(CpuProgram, FarBranchesReachTheirTargetThroughTheBankMap)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::vector<uint8_t> program = Guest_Program("farbranch_prg");
	ASSERT_FALSE(program.empty());
	const struct {
		const char *name, *options;
	} cases[] = {
		{"TT, 68030", "--machine tt"},
		{"TT, 68040", "--machine tt --cpulevel 4"},
		{"TT, 68060", "--machine tt --cpulevel 6"},
		{"Falcon, 68030", "--machine falcon"},
		{"STE, 68020", "--machine ste --cpulevel 2"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string dir = TestData_ScratchDir("farbranch");
		const std::string root = dir + "/drive";
		std::filesystem::create_directories(root + "/AUTO");
		ASSERT_TRUE(Guest_WriteFile(root + "/AUTO/FARBRANC.PRG", program));
		const int exit_value =
		    TestData_RunDovrin(dir, std::string(c.options) + " --compatible off --cpu-exact off --fast-forward on "
		                       "--sound off --run-vbls 1000 drive", "", TestData_Path("tos/etos512us.img"));
		EXPECT_EQ(exit_value, 0) << "output in " << dir << "/out.txt";
		// The PC the last branch reached: $22000000 above the program's own
		// address of its label.
		const std::string text = TestData_ReadText(root + "/FARBRANC.TXT");
		const auto lines = Guest_ResultLines(std::vector<uint8_t>(text.begin(), text.end()));
		ASSERT_EQ(lines.count("FAR"), 1u) << "the program did not reach its last far target:\n" << text;
		EXPECT_EQ(lines.at("FAR").substr(0, 2), "22");
		EXPECT_NE(text.find("DONE\r\n"), std::string::npos) << text;
	}
}

} // namespace
