// The dovrin program on hard-disk images, headless: a disk with a DOS
// partition table and one FAT16 partition, made on the host with mkfs.fat
// and mtools, holds an AUTO-folder program. `dovrin --acsi 0=disk.img` (or
// `--ide-master disk.img`) opens it at start-up; EmuTOS finds the disk,
// mounts the partition as C:, boots from it and runs the program, whose
// files are in the image after the program has quit (read back with mtools).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

constexpr int PARTITION_SECTORS = 32768; // 16 MB
constexpr int RUN_VBLS = 900;            // the program has run well before

struct HardDiskCase {
	const char *name;
	const char *machine; // the machine options
	const char *attach;  // how the image is attached
	const char *tos = "tos/etos256us.img";
};

class DovrinHardDisk : public ::testing::TestWithParam<HardDiskCase> {
protected:
	// Boots EmuTOS with the given options on a disk holding the AUTO program
	// and checks what the program left in the image.
	static void BootsAndRunsTheProgram(const std::string &dir, const std::string &options, const char *tos);
};

void DovrinHardDisk::BootsAndRunsTheProgram(const std::string &dir, const std::string &options, const char *tos)
{
	const std::string part = DiskFixture_HardDisk(dir + "/disk.img", PARTITION_SECTORS);
	ASSERT_FALSE(part.empty());
	ASSERT_TRUE(DiskFixture_MakeDir(part, "AUTO"));
	const std::vector<uint8_t> program = Guest_Program("autorun_prg");
	ASSERT_FALSE(program.empty());
	ASSERT_TRUE(DiskFixture_CopyIn(part, "AUTO/AUTORUN.PRG", program));

	std::vector<std::string> args = {"--tos", TestData_Path(tos)};
	for (std::string &word : Command_Words(options + " --fast-forward on --sound off --run-vbls " + std::to_string(RUN_VBLS)))
		args.push_back(std::move(word));
	const Command command = TestData_DovrinCommand(dir, args);
	const int status = Command_Run(command);
	ASSERT_TRUE(WIFEXITED(status)) << Command_Text(command);
	EXPECT_EQ(WEXITSTATUS(status), 0) << Command_Text(command) << " (output in " << dir << "/out.txt)";

	const auto r = Guest_ResultLines(DiskFixture_CopyOut(part, "RESULT.TXT"));
	ASSERT_EQ(r.count("SUPEXEC"), 1u) << "no complete result file in the image (output in " << dir << "/out.txt)";
	EXPECT_EQ(r.at("DRIVE"), "C") << "booted from the hard disk";
	EXPECT_EQ(r.at("FREAD"), "00000012");
	EXPECT_EQ(r.at("DATA"), "IJxyzNOPQRSTUVWXYZ");
	const std::vector<uint8_t> data = DiskFixture_CopyOut(part, "AUTOTEST.DAT");
	EXPECT_EQ(std::string(data.begin(), data.end()), "ABCDEFGHIJxyzNOPQRSTUVWXYZ");
}

TEST_P(DovrinHardDisk, MountsThePartitionAsCAndRunsItsAutoProgram)
{
	TESTDATA_REQUIRE(GetParam().tos);
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string dir = TestData_ScratchDir("harddisk");
	BootsAndRunsTheProgram(dir, std::string(GetParam().machine) + " " + GetParam().attach, GetParam().tos);
}

// The machine starts without the disk; a debugger breakpoint gives the
// option at run time (setopt). The new disk needs a reset: the controller is
// set up anew on the image and EmuTOS boots again, now from it.
TEST_P(DovrinHardDisk, AttachedAtRunTimeTheMachineResetsAndBootsFromIt)
{
	TESTDATA_REQUIRE(GetParam().tos);
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string dir = TestData_ScratchDir("harddisk_setopt");
	const auto text = [](const std::string &t) { return std::vector<uint8_t>(t.begin(), t.end()); };
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/start.ini", text("b VBL = 60 :once :trace :file attach.ini\n")));
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/attach.ini", text(std::string("setopt ") + GetParam().attach + "\n")));
	BootsAndRunsTheProgram(dir, std::string(GetParam().machine) + " --parse start.ini", GetParam().tos);
}

INSTANTIATE_TEST_SUITE_P(Machines, DovrinHardDisk,
                         ::testing::Values(HardDiskCase{"AcsiOnTheSt", "--machine st", "--acsi 0=disk.img"},
                                           HardDiskCase{"AcsiTarget3OnTheMegaSte", "--machine megaste", "--acsi 3=disk.img"},
                                           HardDiskCase{"IdeMasterOnTheSte", "--machine ste", "--ide-master disk.img"},
                                           // The Falcon has no ACSI bus: the image given there too
                                           // stays free for the IDE drive, which writes it.
                                           HardDiskCase{"AcsiIgnoredIdeMasterOnTheFalcon", "--machine falcon",
                                                        "--acsi 0=disk.img --ide-master disk.img",
                                                        "tos/etos512us.img"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
