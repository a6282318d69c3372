// EmuTOS on the machines with a blitter: an AUTO-folder program from a host
// drive asks it what it found. It finds the blitter on the STE and the Mega
// ST and, once the program turns it on, draws its desktop with it, the same
// picture the CPU draws; on the Mega ST its clock and GEMDOS's date and time
// come from the clock chip, which reads the host's local time.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "host/hostdisplay.h"
#include "host/hosttime.h"
#include "io/blitter.h"
#include "storage/gemdos.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/resolution.h"
#include "video/screen.h"

namespace {

constexpr int BOOT_FRAMES = 600;          // the desktop is drawn well before
constexpr uint32_t SCREEN_BYTES = 32000;  // low resolution
constexpr time_t FIXED_TIME = 1699963200; // 2023-11-14 12:00:00 UTC

CycIntHandler blitter_pass = nullptr;
std::vector<uint32_t> pass_destinations; // where each blitter pass started writing

void CountPass()
{
	pass_destinations.push_back(BlitterRegs.dst_addr);
	blitter_pass();
}

// What the AUTO program wrote, and the screen once the desktop is up.
struct Boot {
	bool ok = false;
	uint16_t blitmode = 0, blitmode_after = 0, gemdos_date = 0, gemdos_time = 0;
	uint32_t xbios_time = 0;
	std::vector<uint8_t> screen;
	int passes_into_screen = 0;
};

uint16_t Be16(const std::vector<uint8_t> &b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

class TosDevices : public ::testing::Test {
protected:
	void SetUp() override
	{
		TESTDATA_REQUIRE("tos/etos256us.img");
		root = TestData_ScratchDir("tos_devices") + "/c";
		std::filesystem::create_directories(root + "/AUTO");
		ASSERT_TRUE(Guest_WriteFile(root + "/AUTO/TOSDEV.PRG", Guest_Program("tosdevices_prg")));
		HostTime_UseFixed(FIXED_TIME);
	}
	void TearDown() override { HostTime_UseFixed(0); }

	Boot Run(int machine_type, bool blitter_on)
	{
		Boot boot;
		std::filesystem::remove(root + "/DEVICES.DAT");
		if (blitter_on)
			std::filesystem::remove(root + "/NOBLIT");
		else
			Guest_WriteFile(root + "/NOBLIT", {});
		{
			GuestMachine machine;
			machine.Cfg().System.nModelType = machine_type;
			machine.Cfg().Screen.nFrameSkips = 0;
			machine.UseHostDrive(root);
			HostDisplay_UseHeadless();
			Resolution_Init();
			Screen_Init();
			// The scheduler takes its handlers at the cold boot's clear.
			pass_destinations.clear();
			blitter_pass = CycInt_SetHandlerForTest(CYCINT_ID_BLITTER, CountPass);
			boot.ok = machine.BootTos(TestData_Path("tos/etos256us.img"));
			if (boot.ok)
				machine.RunVbls(BOOT_FRAMES);
			CycInt_SetHandlerForTest(CYCINT_ID_BLITTER, blitter_pass);
			const uint32_t base = machine.ReadLong(0x44E); // _v_bas_ad
			for (uint32_t i = 0; i < SCREEN_BYTES; i++)
				boot.screen.push_back(machine.ReadByte(base + i));
			for (uint32_t dst : pass_destinations)
				boot.passes_into_screen += dst >= base && dst < base + SCREEN_BYTES;
			Screen_UnInit();
			HostDisplay_Install(nullptr);
			GemDOS_UnInitDrives();
		}
		std::ifstream in(root + "/DEVICES.DAT", std::ios::binary);
		const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (b.size() != 12) {
			ADD_FAILURE() << "the AUTO program left " << b.size() << " bytes";
			boot.ok = false;
			return boot;
		}
		boot.blitmode = Be16(b, 0);
		boot.xbios_time = static_cast<uint32_t>(Be16(b, 2)) << 16 | Be16(b, 4);
		boot.gemdos_date = Be16(b, 6);
		boot.gemdos_time = Be16(b, 8);
		boot.blitmode_after = Be16(b, 10);
		return boot;
	}

	std::string root;
};

TEST_F(TosDevices, MegaStClockGivesTheHostLocalTimeAndTheBlitterDraws)
{
	const Boot boot = Run(MACHINE_MEGA_ST, true);
	ASSERT_TRUE(boot.ok);
	EXPECT_EQ(boot.blitmode, 0x0002) << "a blitter is fitted, not yet in use";
	EXPECT_EQ(boot.blitmode_after, 0x0003);
	EXPECT_GT(boot.passes_into_screen, 0);

	struct tm local {};
	HostTime_Local(FIXED_TIME, &local);
	const uint16_t date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
	const uint16_t time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
	EXPECT_EQ(boot.xbios_time, static_cast<uint32_t>(date) << 16 | time) << "read from the clock chip";
	// GEMDOS took the clock at boot and has counted the seconds since.
	EXPECT_EQ(boot.gemdos_date, date);
	auto seconds = [](uint16_t t) { return (t >> 11) * 3600 + ((t >> 5) & 63) * 60 + (t & 31) * 2; };
	EXPECT_GE(seconds(boot.gemdos_time), seconds(time));
	EXPECT_LE(seconds(boot.gemdos_time), seconds(time) + 30);
}

TEST_F(TosDevices, SteDesktopDrawnWithTheBlitterIsTheOneTheCpuDraws)
{
	const Boot blitter = Run(MACHINE_STE, true);
	ASSERT_TRUE(blitter.ok);
	EXPECT_EQ(blitter.blitmode, 0x0002) << "a blitter is fitted, not yet in use";
	EXPECT_EQ(blitter.blitmode_after, 0x0003);
	EXPECT_GT(blitter.passes_into_screen, 0);

	const Boot cpu = Run(MACHINE_STE, false);
	ASSERT_TRUE(cpu.ok);
	EXPECT_EQ(cpu.blitmode_after, 0x0002);
	// With the mode off EmuTOS still clears a few bands with the blitter;
	// the desktop itself is the CPU's work.
	EXPECT_LT(cpu.passes_into_screen * 10, blitter.passes_into_screen);

	int drawn = 0, differ = 0;
	for (uint32_t i = 0; i < SCREEN_BYTES; i++) {
		drawn += cpu.screen[i] != 0;
		differ += cpu.screen[i] != blitter.screen[i];
	}
	EXPECT_GT(drawn, 4000) << "the desktop is up";
	EXPECT_EQ(differ, 0);
}

} // namespace
