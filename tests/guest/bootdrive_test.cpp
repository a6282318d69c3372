// The drive the command line makes TOS boot from, as TOS sees it once its
// cold boot has run the cartridge's init: a test ROM plays TOS, clearing
// its system variables unless the boot is a fast one and giving its first
// process the default drive $446 holds before that init, as TOS 1.04 to
// 2.06 do. A program in the AUTO folder of a host-folder boot drive has
// that drive as its default drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "options.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "storage/hdc.h"
#include "support/guestmachine.h"
#include "support/tempfolder.h"

namespace {

// tests/guest/bootdrive_rom.s
constexpr uint32_t BOOT_DRIVE = 0x700, END_MARK = 0x704, DGETDRV = 0x708, BASEPAGE_DRIVE = 0x70A, PEXEC = 0x70C;

TEST(BootDrive, TosBootsFromTheDriveTheCommandLineChose)
{
	const TempFolder dir("bootdrive");
	ASSERT_FALSE(dir.Path().empty());
	std::filesystem::create_directories(dir / "hd/AUTO");
	ASSERT_TRUE(Guest_WriteFile(dir / "hd/AUTO/DRIVE.PRG", Guest_Program("bootdrive_prg")));
	const std::vector<uint8_t> blank(1032192, 0); // big enough for an IDE disk
	ASSERT_TRUE(Guest_WriteFile(dir / "disk.img", blank));
	ASSERT_TRUE(Guest_WriteFile(dir / "floppy.st", std::vector<uint8_t>(737280, 0)));

	const struct {
		const char *name;
		std::vector<std::string> args;
		uint16_t drive;
		bool auto_program; // the boot drive's AUTO program ran
	} cases[] = {  // "$D": the folder of the fixture files
		// TOS's memory clear took the host folder's C: away; the drive's
		// installation sets it again, and the default drive with it.
		{"host folder", {"--fast-boot", "off", "$D/hd"}, 2, true},
		{"host folder as E:", {"--fast-boot", "off", "--gemdos-drive", "E", "$D/hd"}, 4, true},
		{"host folder, fast boot", {"--fast-boot", "on", "$D/hd"}, 2, true},
		{"host folder and a floppy", {"--fast-boot", "off", "--harddrive", "$D/hd", "--disk-a", "$D/floppy.st"}, 0, false},
		// An image alone boots; with a floppy in drive A, the floppy does.
		{"ACSI image", {"--fast-boot", "on", "--acsi", "0=$D/disk.img"}, 2, false},
		{"IDE master image", {"--fast-boot", "on", "--ide-master", "$D/disk.img"}, 2, false},
		{"floppy, then an ACSI image", {"--fast-boot", "on", "--disk-a", "$D/floppy.st", "--acsi", "1=$D/disk.img"}, 0, false},
		{"ACSI image, then a floppy", {"--fast-boot", "on", "--acsi", "$D/disk.img", "--disk-a", "$D/floppy.st"}, 0, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		GuestMachine machine;
		std::vector<std::string> args = {"dovrin"};
		for (std::string arg : c.args) {
			if (const size_t at = arg.find("$D"); at != std::string::npos)
				arg.replace(at, 2, dir.Path());
			args.push_back(arg);
		}
		std::vector<const char *> argv;
		for (const std::string &arg : args)
			argv.push_back(arg.c_str());
		ASSERT_TRUE(Options_Parse(static_cast<int>(argv.size()), argv.data()));
		HDC_Init();
		GemDOS_Init();
		GemDOS_InitDrives();
		const bool booted = machine.BootRom("bootdrive_rom");
		if (booted)
			machine.RunVbls(2);
		GemDOS_UnInitDrives();
		HDC_UnInit();
		Floppy_EjectDiskFromDrive(0);
		ASSERT_TRUE(booted);
		ASSERT_EQ(machine.ReadLong(END_MARK), 0x600DF00Du) << "the ROM ran its boot";
		EXPECT_EQ(machine.ReadWord(BOOT_DRIVE), c.drive);
		if (c.auto_program) {
			ASSERT_EQ(machine.ReadLong(PEXEC), 0u) << "the AUTO program ran";
			EXPECT_EQ(machine.ReadWord(DGETDRV), c.drive) << "Dgetdrv";
			EXPECT_EQ(machine.ReadWord(BASEPAGE_DRIVE), c.drive) << "its basepage's default drive";
		} else {
			EXPECT_EQ(machine.ReadLong(PEXEC), 0xFFFFFFFFu) << "no AUTO program to run";
		}
	}
}

} // namespace
