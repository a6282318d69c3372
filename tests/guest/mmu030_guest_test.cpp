// EmuTOS with the MMU on: an AUTO-folder program maps one page of its own
// onto another and leaves one invalid, reads and writes through both, takes
// the fault in its handler, maps the page and carries on; its results land
// in a file of the host drive.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "configuration.h"
#include "support/autorun.h"
#include "support/testdata.h"

namespace {

constexpr const char *ETOS = "tos/etos512us.img";

unsigned long Hex(const std::map<std::string, std::string> &result, const char *name)
{
	const auto found = result.find(name);
	if (found == result.end()) {
		ADD_FAILURE() << "no " << name << " in the result";
		return 0;
	}
	return std::stoul(found->second, nullptr, 16);
}

// The TT with its 68030's MMU: the mapped page reads its target, the read
// through the invalid page faults once (a bus error frame of format A or
// B with the page's address, a data read in the supervisor's data space),
// is made again after the handler mapped the page, and the write through
// the mapped page lands in its target.
TEST(EmuTosMmu, TtGuestMapsFaultsAndContinues)
{
	TESTDATA_REQUIRE(ETOS);
	GuestAutoRun run;
	run.tos_path = TestData_Path(ETOS);
	run.program = "mmu030_prg";
	run.file_name = "MMU030.PRG";
	run.result_file = "MMU030.TXT";
	run.configure = [](ConfigParams &cfg) {
		cfg.System.nModelType = MACHINE_TT;
		cfg.System.nCpuLevel = 3;
		cfg.System.nCpuFreq = 32;
		cfg.System.n_FPUType = FPU_68882;
		cfg.System.bAddressSpace24 = false;
		cfg.System.bMMU = true;
	};
	const auto result = Guest_RunAutoProgram(run);
	ASSERT_EQ(result.count("PSRMAP"), 1u) << "the program did not get to its end";
	EXPECT_EQ(Hex(result, "MAPPED"), 0x54415247u);
	EXPECT_EQ(Hex(result, "HOLE"), 0x52455041u);
	EXPECT_EQ(Hex(result, "WRITTEN"), 0x44444444u);
	EXPECT_EQ(Hex(result, "OWN"), 0u);
	EXPECT_EQ(Hex(result, "FAULTS"), 1u);
	EXPECT_EQ(Hex(result, "ADDRESS"), 0x1000u);
	const unsigned long ssw = Hex(result, "SSW");
	EXPECT_EQ(ssw & 0x0147, 0x0145u) << std::hex << "data fault, read, supervisor data: " << ssw;
	const unsigned long frame = Hex(result, "FRAME");
	EXPECT_TRUE(frame == 0xA008 || frame == 0xB008) << std::hex << frame;
	EXPECT_NE(Hex(result, "PSRHOLE") & 0x0400, 0u) << "PTEST finds the page invalid";
	EXPECT_EQ(Hex(result, "PSRMAP") & 0x0400, 0u);
}

} // namespace
