// A Falcon with TT RAM and a 68882, as --machine falcon --ttram 8 --fpu
// 68882 give it. With a 68040 or a 68060 (--cpulevel 4 or 6), which have
// no 24-bit mode, the machine runs with 32 address lines: its TT RAM is at
// $1000000, where EmuTOS finds it (its ramtop at $5A4 is the end of the
// 8 MB), and the status bar names it and the CPU's own FPU. The 68030
// keeps the 24 bits the Falcon starts with: no TT RAM, none in the bar.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "configuration.h"
#include "options.h"
#include "support/display.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/statusbar.h"

namespace {

struct Case {
	const char *level;
	bool address24;
	uint32_t ramtop;
	const char *machine_text; // the status bar's text up to the TOS
};

class FalconTtRam : public DisplayTest, public testing::WithParamInterface<Case> {};

TEST_P(FalconTtRam, IsThereWhereTheCpuHas32AddressLines)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const Case &c = GetParam();
	GuestMachine machine;
	const char *argv[] = {"dovrin", "--machine", "falcon", "--cpulevel", c.level, "--ttram", "8", "--fpu", "68882"};
	ASSERT_TRUE(Options_Parse(static_cast<int>(std::size(argv)), argv));
	Configuration_ApplySettings(true);
	StartScreen();
	ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos512us.img")));
	machine.RunVbls(400);
	EXPECT_EQ(machine.Cfg().System.bAddressSpace24, c.address24);
	EXPECT_EQ(machine.ReadLong(0x5A4), c.ramtop) << "ramtop";
	Statusbar_UpdateInfo();
	const std::string text = Statusbar_GetMachineText();
	EXPECT_EQ(text.substr(0, text.find(',')), c.machine_text);
}

INSTANTIATE_TEST_SUITE_P(Cpus, FalconTtRam,
                         testing::Values(Case{"4", false, 0x01800000, "16MHz/040/040 1/8MB Falcon"},
                                         Case{"6", false, 0x01800000, "16MHz/060/040 1/8MB Falcon"},
                                         Case{"3", true, 0, "16MHz/030/68882 1MB Falcon"}),
                         [](const testing::TestParamInfo<Case> &info) {
	                         return std::string("level") + info.param.level;
                         });

} // namespace
