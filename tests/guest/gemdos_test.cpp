// The GEMDOS host drive in the machine: a test ROM plays TOS, the built-in
// cartridge hooks trap #1, and Pexec starts a program from the host folder
// that creates, writes, reads, renames, lists and deletes files and folders
// there and writes its results into a file the test reads on the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "storage/gemdos.h"
#include "storage/xbios.h"

namespace {

std::string Read(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GemdosGuest, ProgramFromTheHostFolderWorksWithItsFiles)
{
	const std::string base = TestData_ScratchDir("gemdos_guest");
	const std::string root = base + "/st";
	std::filesystem::create_directory(root);
	const std::vector<uint8_t> program = Guest_Program("gemdos_prg");
	ASSERT_FALSE(program.empty());
	ASSERT_TRUE(Guest_WriteFile(root + "/GEMDOS.PRG", program));
	{
		std::ofstream(root + "/input.txt", std::ios::binary) << "from the host";
	}

	GuestMachine machine;
	machine.Cfg().HardDisk.bUseHardDiskDirectory = true;
	machine.Cfg().HardDisk.nGemdosDrive = 0;
	snprintf(machine.Cfg().HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
	// As at start-up: the drives are mapped before the cold boot
	GemDOS_Init();
	GemDOS_InitDrives();
	FileCapture err(stderr);
	XBios_ToggleCommands();
	const bool booted = machine.BootRom("gemdos_rom");
	if (booted)
		machine.RunVbls(20);
	XBios_ToggleCommands();
	GemDOS_UnInitDrives();
	ASSERT_TRUE(booted);

	EXPECT_EQ(machine.ReadLong(0x404), 0x600DF00Du) << "the ROM got back from Pexec";
	EXPECT_EQ(machine.ReadLong(0x40C), 0xFA002Au) << "trap #1 goes through the cartridge";
	// The program's own verdict, step by step, and its exit code
	EXPECT_EQ(Read(root + "/RESULT.TXT"), std::string(28, 'P'));
	EXPECT_EQ(machine.ReadLong(0x400), 0u);
	// What it left on the host
	EXPECT_FALSE(std::filesystem::exists(root + "/NEWDIR"));
	EXPECT_EQ(Read(root + "/input.txt"), "from the host");
	EXPECT_TRUE(std::filesystem::exists(root + "/ESCAPE.TXT"));
	EXPECT_FALSE(std::filesystem::exists(base + "/ESCAPE.TXT"));
	// The XBIOS extension call took its message and did not reach TOS
	EXPECT_EQ(machine.ReadLong(0x408), 0u);
	EXPECT_NE(err.Text().find("Dbmsg: 0xF000, 0x"), std::string::npos);
	EXPECT_NE(err.Text().find("-> \"from the guest\"\n"), std::string::npos);
}

} // namespace
