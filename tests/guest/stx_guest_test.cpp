// STX track images in the running machine: a guest program makes the
// checks of a copy protection through the DMA chip and the WD1772 registers
// (tests/guest/stx_rom.s), and EmuTOS boots from an STX disk whose boot
// sector writes a sector, which reaches the ".wd1772" file at eject and
// comes back when the image is inserted again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "memorysnapshot.h"
#include "storage/floppy.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/stxfixture.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

void InsertInA(const std::string &path)
{
	ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
	ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
}

TEST(StxGuest, ProtectionChecksSeeIdsTimingsFuzzyBitsAndTheRawTrack)
{
	const std::string path = TestData_ScratchDir("stx_guest") + "/protected.stx";
	ASSERT_TRUE(DiskFixture_WriteFile(path, StxFixture_Write({StxFixture_ProtectionTrack()})));
	GuestMachine machine;
	machine.Cfg().DiskImage.nWriteProtection = 0;
	ASSERT_TRUE(machine.BootRom("stx_rom"));
	InsertInA(path);
	machine.RunVbls(500);
	ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du) << "the program ran every step";
	EXPECT_EQ(machine.ReadWord(0x404) & 0x1D, 0x04u) << "restore: track 0";

	// Read address: consecutive ID fields of the track as recorded, the
	// damaged one with its wrong CRC.
	const int first = machine.ReadByte(0x10000 + 2);
	ASSERT_GE(first, 1);
	ASSERT_LE(first, STX_FIXTURE_PROTECTION_SECTORS);
	for (int i = 0; i < 8; i++) {
		SCOPED_TRACE(i);
		const int sector = (first - 1 + i) % STX_FIXTURE_PROTECTION_SECTORS + 1;
		const uint32_t id = 0x10000 + 6 * static_cast<uint32_t>(i);
		EXPECT_EQ(machine.ReadWord(0x410 + 2 * static_cast<uint32_t>(i)) & 0x1D, 0u);
		EXPECT_EQ(machine.ReadByte(id), 0);
		EXPECT_EQ(machine.ReadByte(id + 2), sector);
		EXPECT_EQ(machine.ReadByte(id + 3), 2);
		const uint16_t crc = sector == 4 ? STX_FIXTURE_DAMAGED_CRC : StxFixture_IdCrc(0, 0, static_cast<uint8_t>(sector), 2);
		EXPECT_EQ(machine.ReadWord(id + 4), crc);
	}

	// Timed reads: half the time for the sector of the short read time, half
	// as long again for the sector whose second half is written slow.
	for (uint32_t status : {0x440u, 0x442u, 0x444u})
		EXPECT_EQ(machine.ReadWord(status) & 0x1D, 0u) << std::hex << status;
	const double standard = machine.ReadLong(0x430);
	ASSERT_GT(standard, 500);
	EXPECT_NEAR(machine.ReadLong(0x434) / standard, 62000.0 / 126976, 0.05);
	EXPECT_NEAR(machine.ReadLong(0x438) / standard, 192388.0 / 126976, 0.05);
	for (int i = 0; i < 512; i++) {
		ASSERT_EQ(machine.ReadByte(0x11000 + i), StxFixture_DataByte(1, i)) << i;
		ASSERT_EQ(machine.ReadByte(0x11200 + i), StxFixture_DataByte(2, i)) << i;
		ASSERT_EQ(machine.ReadByte(0x11400 + i), StxFixture_DataByte(5, i)) << i;
	}

	// The fuzzy sector: its recorded half reads the same, the rest does not.
	EXPECT_EQ(machine.ReadWord(0x446) & 0x1D, 0u);
	EXPECT_EQ(machine.ReadWord(0x448) & 0x1D, 0u);
	int differ = 0;
	for (int i = 0; i < 512; i++) {
		if (i < 256) {
			ASSERT_EQ(machine.ReadByte(0x12000 + i), StxFixture_DataByte(3, i)) << i;
			ASSERT_EQ(machine.ReadByte(0x12200 + i), StxFixture_DataByte(3, i)) << i;
		} else {
			differ += machine.ReadByte(0x12000 + i) != machine.ReadByte(0x12200 + i);
		}
	}
	EXPECT_GT(differ, 200);

	EXPECT_EQ(machine.ReadWord(0x44A) & 0x10, 0x10u) << "the damaged ID: record not found";

	// Read track: the raw track image (its last 10 bytes wait in the FIFO).
	EXPECT_EQ(machine.ReadWord(0x44C) & 0x1C, 0u);
	for (int i = 0; i < 6240; i++)
		ASSERT_EQ(machine.ReadByte(0x13000 + static_cast<uint32_t>(i)), StxFixture_TrackImageByte(i)) << i;
	Floppy_EjectDiskFromDrive(0);
	Floppy_ClearDiskFileName(0);
}

// Boots EmuTOS on the default ST with the image in drive A until its boot
// sector has run; false when it never did.
bool BootUntilTheBootSectorRan(GuestMachine &machine, const std::string &path)
{
	machine.Cfg().DiskImage.nWriteProtection = 0;
	if (!machine.BootTos(TestData_Path("tos/etos256us.img")))
		return false;
	InsertInA(path);
	for (int vbls = 0; vbls < 1500 && machine.ReadLong(0x3C0) != 0x57C0B007u; vbls += 10)
		machine.RunVbls(10);
	return machine.ReadLong(0x3C0) == 0x57C0B007u;
}

TEST(StxGuest, EmuTosBootsAnStxDiskAndItsWrittenSectorComesBackFromTheWriteBackFile)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string dir = TestData_ScratchDir("stx_boot");
	const std::string raw_path = dir + "/boot.st", path = dir + "/boot.stx", save = dir + "/boot.wd1772";
	std::remove(save.c_str());
	ASSERT_TRUE(DiskFixture_Format(raw_path, 80, 9, 2));
	Bytes disk = DiskFixture_ReadFile(raw_path);
	const Bytes code = Guest_Binary("stxboot_prg");
	ASSERT_FALSE(code.empty());
	ASSERT_LE(code.size(), 480u);
	DiskFixture_SetBootCode(disk, code, true);
	const size_t target = DiskFixture_Offset(1, 0, 5, 9, 2);
	for (int i = 0; i < 512; i++)
		disk[target + static_cast<size_t>(i)] = static_cast<uint8_t>(0xF0 ^ i);
	const Bytes stx = StxFixture_FromSectorImage(disk, 80, 9, 2);
	ASSERT_TRUE(DiskFixture_WriteFile(path, stx));

	{
		GuestMachine machine;
		ASSERT_TRUE(BootUntilTheBootSectorRan(machine, path)) << "the boot sector never ran";
		EXPECT_EQ(machine.ReadWord(0x3C4), 0u) << "Floprd";
		EXPECT_EQ(machine.ReadWord(0x3C6), 0u) << "Flopwr";
		for (int i = 0; i < 32; i++)
			ASSERT_EQ(machine.ReadByte(0x3D0 + static_cast<uint32_t>(i)), static_cast<uint8_t>(0xF0 ^ i)) << i;
		EXPECT_FALSE(std::filesystem::exists(save));
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	}
	EXPECT_TRUE(std::filesystem::exists(save)) << "the write-back file beside the image";
	EXPECT_TRUE(DiskFixture_ReadFile(path) == stx) << "the image file is unchanged";

	GuestMachine machine;
	ASSERT_TRUE(BootUntilTheBootSectorRan(machine, path)) << "the boot sector never ran again";
	EXPECT_EQ(machine.ReadWord(0x3C4), 0u);
	for (int i = 0; i < 32; i++)
		ASSERT_EQ(machine.ReadByte(0x3D0 + static_cast<uint32_t>(i)), static_cast<uint8_t>(i * 5 + 7))
		    << "the written sector, " << i;
	Floppy_EjectDiskFromDrive(0);
	Floppy_ClearDiskFileName(0);
}


// The sectors a guest wrote to an STX disk travel in a memory snapshot: the
// restored machine's eject writes them to the ".wd1772" file.
TEST(StxGuest, WrittenSectorsTravelInASnapshot)
{
	const std::string dir = TestData_ScratchDir("stx_snapshot");
	const std::string path = dir + "/disk.stx", save = dir + "/disk.wd1772", state = dir + "/state.sav";
	std::remove(save.c_str());
	const Bytes stx = StxFixture_FromSectorImage(DiskFixture_Pattern(80, 9, 2), 80, 9, 2);
	ASSERT_TRUE(DiskFixture_WriteFile(path, stx));
	{
		GuestMachine machine;
		machine.Cfg().DiskImage.nWriteProtection = 0;
		ASSERT_TRUE(machine.BootRom("floppy_rom")); // writes sector 5 of track 1 with i * 3 + 1
		InsertInA(path);
		machine.RunVbls(400);
		ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
		ASSERT_EQ(machine.ReadWord(0x40E) & 0x5D, 0u) << "the write";
		MemorySnapShot_SaveFile(state.c_str(), false);
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	}
	ASSERT_EQ(std::remove(save.c_str()), 0) << "the eject wrote the file";

	// The restoring run has the disk configured, as a snapshot writes back
	// only to an image the user gave this run.
	GuestMachine machine;
	machine.Cfg().DiskImage.nWriteProtection = 0;
	snprintf(machine.Cfg().DiskImage.szDiskAFileName, FILE_PATH_MAX, "%s", path.c_str());
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0)); // as the program's start does
	MemorySnapShot_RestoreFile(state.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	ASSERT_TRUE(EmulationDrives[0].bDiskInserted);
	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	const Bytes file = DiskFixture_ReadFile(save);
	ASSERT_EQ(file.size(), 16u + 20 + 512);
	EXPECT_EQ(file[16 + 8], 1) << "track";
	EXPECT_EQ(file[16 + 14], 5) << "sector";
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(file[16 + 20 + static_cast<size_t>(i)], static_cast<uint8_t>(i * 3 + 1)) << i;
	EXPECT_TRUE(DiskFixture_ReadFile(path) == stx);
	Floppy_ClearDiskFileName(0);
}

// The guest writes a sector to an STX disk; its eject names the file it
// writes, the ".wd1772" file. One that another program wrote while the disk
// was in (here the test) is left as it is: the machine's sectors go to a
// file of their own beside it.
TEST(StxGuest, AnEjectNamesTheWriteBackFileAndKeepsOneWrittenMeanwhile)
{
	const std::string dir = TestData_ScratchDir("stx_named");
	const std::string path = dir + "/disk.stx", save = dir + "/disk.wd1772", unsaved = dir + "/disk-unsaved.wd1772";
	ASSERT_TRUE(DiskFixture_WriteFile(path, StxFixture_FromSectorImage(DiskFixture_Pattern(80, 9, 2), 80, 9, 2)));
	const Bytes theirs = {'W', 'D', '1', '7', '7', '2', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	for (const bool written_meanwhile : {false, true}) {
		SCOPED_TRACE(written_meanwhile ? "another program wrote it" : "nobody else wrote it");
		std::remove(save.c_str());
		std::remove(unsaved.c_str());
		GuestMachine machine;
		machine.Cfg().DiskImage.nWriteProtection = 0;
		ASSERT_TRUE(machine.BootRom("floppy_rom")); // writes sector 5 of track 1 with i * 3 + 1
		FileCapture log(LogFile);
		const int saved_level = TextLogLevel;
		TextLogLevel = LOG_INFO;
		InsertInA(path);
		machine.RunVbls(400);
		ASSERT_EQ(machine.ReadWord(0x40E) & 0x5D, 0u) << "the write";
		if (written_meanwhile) {
			ASSERT_TRUE(DiskFixture_WriteFile(save, theirs));
		}
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
		TextLogLevel = saved_level;
		const std::string text = log.Text();
		const std::string written = written_meanwhile ? unsaved : save;
		if (written_meanwhile) {
			EXPECT_NE(text.find("Floppy image '" + save + "' was changed by another program since it was read: did "
			                    "not write the changes over it.\nThey were saved in '" + unsaved + "'."),
			          std::string::npos)
			    << text;
			EXPECT_TRUE(DiskFixture_ReadFile(save) == theirs);
		} else {
			EXPECT_NE(text.find("Updated the contents of floppy image '" + save + "'."), std::string::npos) << text;
		}
		const Bytes file = DiskFixture_ReadFile(written);
		ASSERT_EQ(file.size(), 16u + 20 + 512) << written;
		EXPECT_EQ(file[16 + 14], 5) << "sector";
		EXPECT_EQ(text.find("floppy image '" + path + "'"), std::string::npos) << "the STX file is not written";
	}
	Floppy_ClearDiskFileName(0);
}

// A ".wd1772" file that cannot be read (here of another version) is kept
// under a name of its own before the eject writes the new one, so nothing it
// held is lost. The insertion's trace line gives the STX file's bytes.
TEST(StxGuest, AnUnreadableWriteBackFileIsKeptBeforeTheNewOneIsWritten)
{
	const std::string dir = TestData_ScratchDir("stx_unread");
	const std::string path = dir + "/disk.stx", save = dir + "/disk.wd1772", kept = dir + "/disk-unread.wd1772";
	const Bytes stx = StxFixture_FromSectorImage(DiskFixture_Pattern(80, 9, 2), 80, 9, 2);
	ASSERT_TRUE(DiskFixture_WriteFile(path, stx));
	const Bytes old = {'W', 'D', '1', '7', '7', '2', 2, 0, 0, 0, 0, 1, 0, 0, 0, 0};
	ASSERT_TRUE(DiskFixture_WriteFile(save, old));
	{
		GuestMachine machine;
		machine.Cfg().DiskImage.nWriteProtection = 0;
		ASSERT_TRUE(machine.BootRom("floppy_rom")); // writes sector 5 of track 1
		FileCapture log(LogFile);
		testing::internal::CaptureStderr();
		InsertInA(path);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("size=" + std::to_string(stx.size()) + " load wd1172 " + save), std::string::npos) << err;
		machine.RunVbls(400);
		ASSERT_EQ(machine.ReadWord(0x40E) & 0x5D, 0u) << "the write";
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
		EXPECT_NE(log.Text().find("The STX save file '" + save + "' that could not be read was kept as '" + kept + "'."),
		          std::string::npos)
		    << log.Text();
	}
	EXPECT_TRUE(DiskFixture_ReadFile(kept) == old);
	EXPECT_EQ(DiskFixture_ReadFile(save).size(), 16u + 20 + 512) << "the new file holds the written sector";
	Floppy_ClearDiskFileName(0);
	std::filesystem::remove_all(dir);
}

// A ".wd1772" file may hold blocks of a kind this version does not read:
// the sectors the guest writes join the file, and the unknown block stays in
// it as the rest of the file does, after an insertion and after a snapshot
// restored in a new run alike.
TEST(StxGuest, AWriteBackFileKeepsItsBlocksOfUnknownKinds)
{
	const std::string dir = TestData_ScratchDir("stx_unknown");
	const std::string path = dir + "/disk.stx", save = dir + "/disk.wd1772", state = dir + "/state.sav";
	ASSERT_TRUE(DiskFixture_WriteFile(path, StxFixture_FromSectorImage(DiskFixture_Pattern(80, 9, 2), 80, 9, 2)));
	const Bytes unknown = {'F', 'U', 'Z', 'Z', 0, 0, 0, 10, 1, 2, 3, 4, 5, 6}; // size: what follows the tag
	Bytes file = {'W', 'D', '1', '7', '7', '2', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	file.reserve(file.size() + unknown.size());
	std::copy(unknown.begin(), unknown.end(), std::back_inserter(file));
	ASSERT_TRUE(DiskFixture_WriteFile(save, file));
	// The file after the guest's write: its sector, then the unknown block.
	auto check = [&](const char *when) {
		SCOPED_TRACE(when);
		const Bytes now = DiskFixture_ReadFile(save);
		ASSERT_EQ(now.size(), 16u + 20 + 512 + unknown.size());
		EXPECT_EQ(now[11], 1) << "one sector";
		EXPECT_EQ(Bytes(now.begin() + 16, now.begin() + 20), (Bytes{'S', 'E', 'C', 'T'}));
		EXPECT_EQ(now[16 + 20 + 5], static_cast<uint8_t>(5 * 3 + 1)) << "the written sector";
		EXPECT_TRUE(Bytes(now.end() - static_cast<long>(unknown.size()), now.end()) == unknown);
	};
	{
		GuestMachine machine;
		machine.Cfg().DiskImage.nWriteProtection = 0;
		ASSERT_TRUE(machine.BootRom("floppy_rom")); // writes sector 5 of track 1 with i * 3 + 1
		InsertInA(path);
		machine.RunVbls(400);
		ASSERT_EQ(machine.ReadWord(0x40E) & 0x5D, 0u) << "the write";
		MemorySnapShot_SaveFile(state.c_str(), false);
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	}
	check("after the insertion");

	GuestMachine machine;
	machine.Cfg().DiskImage.nWriteProtection = 0;
	snprintf(machine.Cfg().DiskImage.szDiskAFileName, FILE_PATH_MAX, "%s", path.c_str());
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
	MemorySnapShot_RestoreFile(state.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	check("after the restore");
	Floppy_ClearDiskFileName(0);
	std::filesystem::remove_all(dir);
}

} // namespace
