// EmuTOS on hard-disk images, headless: a disk with a DOS partition table and
// one FAT16 partition, made on the host with mkfs.fat and mtools, holds an
// AUTO-folder program. EmuTOS finds the disk, mounts the partition as C:,
// boots from it and runs the program, whose result file is in the image
// after the machine has shut the disk (read back with mtools).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration.h"
#include "options.h"
#include "storage/hdc.h"
#include "storage/ide.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "tos.h"

namespace {

constexpr int PARTITION_SECTORS = 32768; // 16 MB

struct HardDiskCase {
	const char *name;
	int machine;
	const char *option; // the command line that attaches the image
};

class EmuTosHardDisk : public ::testing::TestWithParam<HardDiskCase> {};

TEST_P(EmuTosHardDisk, MountsThePartitionAsCAndRunsItsAutoProgram)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string image = TestData_ScratchDir(std::string("harddisk_") + GetParam().name) + "/disk.img";
	const std::string part = DiskFixture_HardDisk(image, PARTITION_SECTORS);
	ASSERT_FALSE(part.empty());
	ASSERT_TRUE(DiskFixture_MakeDir(part, "AUTO"));
	ASSERT_TRUE(DiskFixture_CopyIn(part, "AUTO/AUTORUN.PRG", Guest_Program("autorun_prg")));

	{
		GuestMachine machine;
		machine.Cfg().System.nModelType = GetParam().machine;
		machine.Cfg().HardDisk.bUseHardDiskDirectory = false;
		const char *argv[] = {"dovrin", GetParam().option, image.c_str()};
		ASSERT_TRUE(Options_Parse(3, argv));
		machine.Cfg().System.nModelType = GetParam().machine;
		// As at start-up: the disks are opened before the cold boot
		const int drives = DriveCount;
		HDC_Init();
		IDE_Init();
		EXPECT_EQ(AcsiPartitionCount + IdePartitionCount, 1);
		ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
		machine.RunVbls(1200);
		// As at shut-down
		HDC_UnInit();
		IDE_UnInit();
		EXPECT_EQ(DriveCount, drives);
	}
	const auto r = Guest_ResultLines(DiskFixture_CopyOut(part, "RESULT.TXT"));
	ASSERT_FALSE(r.empty()) << "the program left no result in the image";
	EXPECT_EQ(r.at("DRIVE"), "C") << "booted from the hard disk";
	EXPECT_EQ(r.at("FWRITE"), "0000001A");
	const std::vector<uint8_t> data = DiskFixture_CopyOut(part, "AUTOTEST.DAT");
	EXPECT_EQ(std::string(data.begin(), data.end()), "ABCDEFGHIJxyzNOPQRSTUVWXYZ");
}

INSTANTIATE_TEST_SUITE_P(Machines, EmuTosHardDisk,
                         ::testing::Values(HardDiskCase{"AcsiOnTheSt", MACHINE_ST, "--acsi"},
                                           HardDiskCase{"AcsiOnTheMegaSte", MACHINE_MEGA_STE, "--acsi"},
                                           HardDiskCase{"IdeMasterOnTheSte", MACHINE_STE, "--ide-master"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
