// The ACSI hard disks on a bare ST: commands sent byte by byte through the
// DMA chip's 0xFF8604 in hard-disk mode, as a driver sends them, status read
// back there, replies found in RAM at the DMA address, the interrupt line
// watched through the controller's hook; images made in the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "host/hostfs.h"
#include "iomem.h"
#include "log.h"
#include "memory.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/m68k.h"
#include "storage/fdc.h"
#include "storage/gemdos.h"
#include "storage/hdc.h"
#include "storage/ide.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/fulldisk.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t BLOCKS = 20480; // a 10 MB disk
constexpr uint32_t BUF = 0x10000;  // DMA address of the replies

std::vector<int> Line; // levels of GPIP line 5, in order
void RecordLine(int level) { Line.push_back(level); }

uint8_t BlockByte(uint32_t block, int i) { return static_cast<uint8_t>(block * 7 + i * 3 + (i >> 8)); }

class HdcTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_drives = DriveCount;
		Configuration_SetDefaults();
		Config.System.nModelType = MACHINE_ST;
		ClocksTimings_SetMachine(MACHINE_ST);
		Memory_InitMap(1 << 20, 0, 0xE00000);
		STRamSize = 1 << 20;
		std::memset(AtariMemory, 0, ATARI_MEMORY_SIZE);
		IoMem_Init();
		regs.s = 1;
		CycInt_Clear();
		FDC_Init();
		FDC_Reset(true);
		FDC_IrqLineHook = RecordLine;
		dir = TestData_ScratchDir("hdc");
	}
	void TearDown() override
	{
		HDC_UnInit();
		IDE_UnInit();
		FDC_IrqLineHook = nullptr;
		CycInt_Clear();
		Config = saved_config;
		DriveCount = saved_drives;
		ClocksTimings_SetMachine(Config.System.nModelType);
		std::filesystem::remove_all(dir);
	}

	// An image of `blocks` pattern blocks as target `id`, opened as at start-up.
	std::string Attach(int id, uint32_t blocks = BLOCKS, const std::string &name = "disk.img")
	{
		const std::string path = dir + "/" + name;
		std::vector<uint8_t> bytes(static_cast<size_t>(blocks) * 512);
		for (uint32_t b = 0; b < blocks; b++)
			for (int i = 0; i < 512; i++)
				bytes[b * 512 + i] = BlockByte(b, i);
		EXPECT_TRUE(DiskFixture_WriteFile(path, bytes));
		Use(id, path);
		return path;
	}
	static void Use(int id, const std::string &path)
	{
		Config.Acsi[id].bUseDevice = true;
		snprintf(Config.Acsi[id].sDeviceFile, sizeof Config.Acsi[id].sDeviceFile, "%s", path.c_str());
	}

	static void Mode(uint16_t mode) { IoMem_wput(0xFF8606, mode); }
	static void DmaAddress(uint32_t address)
	{
		IoMem_bput(0xFF8609, address >> 16);
		IoMem_bput(0xFF860B, address >> 8);
		IoMem_bput(0xFF860D, address);
	}
	// Sends the command bytes as a driver does and returns the status byte.
	// `target` goes into the first byte. The DMA is reset in the transfer's
	// direction (bit 8 set for a write, in every mode word), the bytes go
	// with A1 low for the first only, the DMA starts, and the status is read
	// back in the read direction: after a write that resets the DMA again.
	static uint8_t Send(int target, std::vector<uint8_t> bytes, uint32_t address = BUF)
	{
		DmaAddress(address);
		Line.clear();
		bytes[0] = static_cast<uint8_t>(target << 5 | bytes[0]);
		const uint8_t opcode = (bytes[0] & 0x1F) == 0x1F ? bytes[1] : bytes[0] & 0x1F;
		const uint16_t write = opcode == 0x0A || opcode == 0x2A ? 0x100 : 0;
		Mode(write ^ 0x190);
		Mode(write | 0x090);
		IoMem_wput(0xFF8604, 1); // the sector count
		for (size_t i = 0; i < bytes.size(); i++) {
			Mode(write | (i == 0 ? 0x88 : 0x8A));
			IoMem_wput(0xFF8604, bytes[i]);
		}
		Mode(write);
		Mode(0x8A);
		return static_cast<uint8_t>(IoMem_wget(0xFF8604));
	}
	// A 10-byte command through the escape byte
	static uint8_t Send10(int target, uint8_t opcode, uint32_t lba, uint16_t count, uint32_t address = BUF)
	{
		return Send(target,
		            {0x1F, opcode, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
		             static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), 0, static_cast<uint8_t>(count >> 8),
		             static_cast<uint8_t>(count), 0},
		            address);
	}
	static uint8_t Send6(int target, uint8_t opcode, uint32_t lba, uint8_t count, uint32_t address = BUF,
	                     int lun = 0)
	{
		return Send(target,
		            {opcode, static_cast<uint8_t>(lun << 5 | ((lba >> 16) & 0x1F)), static_cast<uint8_t>(lba >> 8),
		             static_cast<uint8_t>(lba), count, 0},
		            address);
	}
	static std::vector<uint8_t> Ram(uint32_t address, size_t n)
	{
		return std::vector<uint8_t>(AtariMemory + address, AtariMemory + address + n);
	}
	static std::vector<uint8_t> Sense(int target, uint8_t length)
	{
		std::memset(AtariMemory + BUF, 0xEE, 32);
		EXPECT_EQ(Send6(target, 0x03, 0, length), 0);
		return Ram(BUF, length == 0 ? 4 : length);
	}
	static int Requests() { return static_cast<int>(std::count(Line.begin(), Line.end(), 0)); }

	ConfigParams saved_config;
	int saved_drives = 0;
	std::string dir;
};

TEST_F(HdcTest, ReadCapacityAndInquiryDescribeTheDisk)
{
	Attach(0);
	ASSERT_TRUE(HDC_Init());
	EXPECT_EQ(Send10(0, 0x25, 0, 0), 0);
	EXPECT_EQ(Ram(BUF, 8), (std::vector<uint8_t>{0, 0, 0x4F, 0xFF, 0, 0, 2, 0})) << "20479 and 512";
	EXPECT_EQ(FDC_GetDmaAddress(), BUF + 8);

	EXPECT_EQ(Send6(0, 0x12, 0, 36), 0);
	const std::vector<uint8_t> inquiry = Ram(BUF, 36);
	EXPECT_EQ(inquiry[0], 0);
	EXPECT_EQ(inquiry[4], 31);
	EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.end()), "Dovrin  EmulatedHarddisk0180");
	std::memset(AtariMemory + BUF, 0xEE, 16);
	EXPECT_EQ(Send6(0, 0x12, 0, 10), 0);
	EXPECT_EQ(Ram(BUF, 11)[4], 5);
	EXPECT_EQ(Ram(BUF, 11)[10], 0xEE) << "ten bytes only";
	EXPECT_EQ(Send6(0, 0x12, 0, 36, BUF, 1), 0) << "INQUIRY answers for any LUN";
	EXPECT_EQ(Ram(BUF, 1)[0], 0x7F);

	// Every byte of a command for a present target raises the interrupt.
	EXPECT_EQ(Send6(0, 0x00, 0, 0), 0);
	EXPECT_EQ(Requests(), 6);
}

TEST_F(HdcTest, ReadsBlocksIntoRamAtTheDmaAddress)
{
	Attach(0);
	ASSERT_TRUE(HDC_Init());
	EXPECT_EQ(Send6(0, 0x08, 5, 2), 0);
	for (int i : {0, 1, 511, 512, 1023})
		EXPECT_EQ(AtariMemory[BUF + i], BlockByte(5 + i / 512, i % 512)) << i;
	EXPECT_EQ(FDC_GetDmaAddress(), BUF + 1024);
	EXPECT_EQ(IoMem_wget(0xFF8606) & 1, 1u) << "no DMA error";
	EXPECT_EQ(Send10(0, 0x28, BLOCKS - 1, 1), 0);
	EXPECT_EQ(AtariMemory[BUF + 100], BlockByte(BLOCKS - 1, 100));
}

// Errors end with status 2 (check condition) and the sense data that
// REQUEST SENSE then reports, short and extended.
TEST_F(HdcTest, ErrorsReportTheirSenseData)
{
	Attach(0);
	ASSERT_TRUE(HDC_Init());
	EXPECT_EQ(Send6(0, 0x08, 0x1FFFFF, 1), 2) << "past the end";
	// The status is the target's: a DMA reset leaves it, the next command
	// starts afresh.
	Mode(0x18A);
	Mode(0x8A);
	EXPECT_EQ(IoMem_wget(0xFF8604) & 0xFF, 2u);
	EXPECT_EQ(Sense(0, 4), (std::vector<uint8_t>{0xA1, 0x1F, 0xFF, 0xFF}));
	EXPECT_EQ(Sense(0, 18), (std::vector<uint8_t>{0xF0, 0, 5, 0, 0x1F, 0xFF, 0xFF, 14, 0, 0, 0, 0, 0x21, 0, 0, 0, 0, 0}));

	// Two blocks from the last one: one is read, nothing reaches RAM.
	std::memset(AtariMemory + BUF, 0xEE, 1024);
	EXPECT_EQ(Send10(0, 0x28, BLOCKS - 1, 2), 2);
	EXPECT_EQ(Sense(0, 4)[0], 0x81);
	std::memset(AtariMemory + BUF, 0xEE, 32);
	EXPECT_EQ(Send10(0, 0x28, BLOCKS - 1, 2), 2);
	EXPECT_EQ(Ram(BUF, 4), (std::vector<uint8_t>(4, 0xEE)));

	struct Case {
		const char *what;
		std::vector<uint8_t> command;
		uint8_t sense;
	};
	for (const Case &c : {Case{"LUN 1", {0x00, 0x20, 0, 0, 0, 0}, 0x25},
	                      Case{"MODE SENSE of 12 bytes", {0x1A, 0, 0, 0, 12, 0}, 0x24},
	                      Case{"an unknown opcode", {0x1F, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x20},
	                      Case{"a group 3 opcode", {0x1F, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x20},
	                      Case{"SEEK past the end", {0x0B, 0x1F, 0xFF, 0xFF, 0, 0}, 0x21}}) {
		EXPECT_EQ(Send(0, c.command), 2) << c.what;
		EXPECT_EQ(Sense(0, 4)[0] & 0x7F, c.sense) << c.what;
	}
	// REQUEST SENSE with another LUN runs and reports the LUN error.
	EXPECT_EQ(Send6(0, 0x03, 0, 4, BUF, 1), 0);
	EXPECT_EQ(Ram(BUF, 1)[0] & 0x7F, 0x25);
	EXPECT_EQ(Send(0, {0x1A, 0, 0, 0, 16, 0}), 0) << "MODE SENSE of the block descriptor";
	EXPECT_EQ(Ram(BUF, 16), (std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0x50, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
}

TEST_F(HdcTest, AbsentTargetsNeverInterrupt)
{
	Attach(0);
	ASSERT_TRUE(HDC_Init());
	EXPECT_EQ(Send6(3, 0x00, 0, 0), 2);
	EXPECT_EQ(Requests(), 0);
	EXPECT_EQ(Send10(3, 0x25, 0, 0), 2);
	EXPECT_EQ(Requests(), 0);
	// With no image at all the bus is silent and the status stays 0.
	HDC_UnInit();
	Config.Acsi[0].bUseDevice = false;
	EXPECT_FALSE(HDC_Init());
	EXPECT_EQ(Send6(0, 0x00, 0, 0), 0);
	EXPECT_EQ(Requests(), 0);
}

// Writes land in the image, only inside it; a refused source range or a
// block past the end is an error that writes nothing beyond what is there.
TEST_F(HdcTest, WritesStayInsideTheImage)
{
	const std::string path = Attach(0);
	ASSERT_TRUE(HDC_Init());
	for (int i = 0; i < 1024; i++)
		AtariMemory[BUF + i] = static_cast<uint8_t>(0xA0 + i);
	EXPECT_EQ(Send6(0, 0x0A, 7, 1), 0);
	EXPECT_EQ(FDC_GetDmaAddress(), BUF + 512);
	EXPECT_EQ(Send10(0, 0x2A, BLOCKS - 1, 2), 2) << "the second block lies past the end";
	EXPECT_EQ(Sense(0, 4)[0] & 0x7F, 0x03);
	EXPECT_EQ(Send6(0, 0x0A, 9, 1, 0xFFF000), 2) << "source outside RAM";
	EXPECT_EQ(Sense(0, 4)[0] & 0x7F, 0x03);
	EXPECT_EQ(Send6(0, 0x0A, 9, 1, 0xFFF000), 2);
	EXPECT_EQ(IoMem_wget(0xFF8606) & 1, 0u) << "DMA error";
	HDC_UnInit();

	const std::vector<uint8_t> disk = DiskFixture_ReadFile(path);
	ASSERT_EQ(disk.size(), size_t{BLOCKS} * 512) << "the image did not grow";
	EXPECT_EQ(disk[7 * 512 + 3], 0xA3);
	EXPECT_EQ(disk[size_t{BLOCKS - 1} * 512 + 3], 0xA3) << "the block inside the image was written";
	EXPECT_EQ(disk[9 * 512 + 3], BlockByte(9, 3));
}

// A disk that stops taking the image's blocks part of the way into a write
// of three (a full disk): the driver gets a check condition with the
// write's sense, the DMA address moves on by the whole blocks the file took
// only (never by one it took a part of), and the failure is said once for
// the image, with its name and the reason, not at each failing write.
TEST_F(HdcTest, AWriteTheHostRefusesCountsTheWholeBlocksItTook)
{
	const struct {
		size_t room;     // bytes the disk takes
		uint32_t blocks; // whole blocks among them
	} cases[] = {{0, 0}, {700, 1}, {1024 + 100, 2}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.room);
		const std::string path = Attach(0);
		ASSERT_TRUE(HDC_Init());
		for (int i = 0; i < 3 * 512; i++)
			AtariMemory[BUF + i] = static_cast<uint8_t>(0xA0 + i);
		FileCapture log(LogFile);
		DiskRoom = c.room;
		HostFs_WriteHook = WriteWithinRoom;
		EXPECT_EQ(Send6(0, 0x0A, 20, 3), 2);
		EXPECT_EQ(FDC_GetDmaAddress(), BUF + c.blocks * 512);
		EXPECT_EQ(Send6(0, 0x0A, 30, 1), 2) << "the disk is full";
		HostFs_WriteHook = nullptr;
		EXPECT_EQ(Sense(0, 4)[0] & 0x7F, 0x03);
		EXPECT_EQ(TestData_Count(log.Text(), "Writing hard disk image '" + path +
		                                         "' failed (No space left on device): the guest got an error, the "
		                                         "image lacks what it wrote.\n"),
		          1u)
		    << log.Text();
		HDC_UnInit();
		const std::vector<uint8_t> disk = DiskFixture_ReadFile(path);
		const size_t end = 20 * 512 + c.room; // the first byte the disk did not take
		EXPECT_EQ(disk[end], BlockByte(static_cast<uint32_t>(end / 512), static_cast<int>(end % 512)));
		EXPECT_EQ(disk[30 * 512], BlockByte(30, 0));
	}
}

// An image the host refuses writing, or that another program has open for
// writing (it holds the image's lock), is attached read-only with a
// message: it reads, and its writes fail.
TEST_F(HdcTest, ReadOnlyImageReadsButRefusesWrites)
{
	const std::string path = Attach(0);
	const struct {
		const char *what;
		bool locked; // else the file has no write permission
		const char *message;
	} cases[] = {
		{"another program writes it", true, "' is in use by another program: it is attached read-only"},
		{"no write permission", false, "' is read-only: writes to it will fail."},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const int other = open(path.c_str(), O_RDWR);
		ASSERT_GE(other, 0);
		if (c.locked) {
			ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
		} else {
			HostFs_WriteRefusedHook = [](const char *) { return true; };
		}
		FileCapture log(LogFile);
		const bool attached = HDC_Init();
		HostFs_WriteRefusedHook = nullptr;
		ASSERT_TRUE(attached);
		EXPECT_NE(log.Text().find("HD image '" + path + c.message), std::string::npos) << log.Text();
		EXPECT_EQ(Send6(0, 0x08, 3, 1), 0);
		EXPECT_EQ(AtariMemory[BUF + 1], BlockByte(3, 1));
		EXPECT_EQ(Send6(0, 0x0A, 3, 1), 2);
		EXPECT_EQ(Sense(0, 4)[0] & 0x7F, 0x03);
		HDC_UnInit();
		close(other);
		EXPECT_EQ(DiskFixture_ReadFile(path)[3 * 512 + 1], BlockByte(3, 1));
	}
}

// One image file serves one drive: a second ACSI target or an IDE drive
// naming it (or a link to it) is refused with a message, the first keeps it.
// While this program has it, another one cannot take it for writing.
TEST_F(HdcTest, OneImageServesOneDrive)
{
	const std::string path = Attach(0, 2048);
	ASSERT_EQ(symlink(path.c_str(), (dir + "/link.img").c_str()), 0);
	Use(1, path);
	Use(2, dir + "/link.img");
	Config.HardDisk.bUseIdeMasterHardDiskImage = true;
	snprintf(Config.HardDisk.szIdeMasterHardDiskImage, FILE_PATH_MAX, "%s", path.c_str());
	FileCapture log(LogFile);
	ASSERT_TRUE(HDC_Init());
	IDE_Init();
	const std::string text = log.Text();
	for (const std::string &name : {path, dir + "/link.img"}) {
		const std::string refused = "Cannot attach the same hard disk image '" + name + "' to multiple drives!";
		EXPECT_NE(text.find(refused), std::string::npos) << text;
	}
	EXPECT_EQ(std::count(text.begin(), text.end(), '!'), 3) << "targets 1 and 2, the IDE master: " << text;
	EXPECT_EQ(Send6(0, 0x08, 3, 1), 0);
	for (int target : {1, 2}) {
		EXPECT_EQ(Send6(target, 0x00, 0, 0), 2) << target;
		EXPECT_EQ(Requests(), 0) << "target " << target << " is absent";
	}
	const int other = open(path.c_str(), O_RDONLY);
	ASSERT_GE(other, 0);
	EXPECT_NE(flock(other, LOCK_SH | LOCK_NB), 0) << "another program cannot read it as it is written";
	HDC_UnInit();
	IDE_UnInit();
	EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "closed, the image is free";
	close(other);
}

// A read that runs past the end of RAM copies what fits and is told once,
// not once for each byte that does not.
TEST_F(HdcTest, AReadPastTheEndOfRamIsToldOnce)
{
	Attach(0);
	ASSERT_TRUE(HDC_Init());
	const uint32_t at = (1 << 20) - 0x10000; // 64 KB before the end of the 1 MB
	FileCapture log(LogFile);
	testing::internal::CaptureStderr();
	EXPECT_EQ(Send10(0, 0x28, 0, 2048, at), 2) << "the DMA refused the rest";
	const std::string messages = testing::internal::GetCapturedStderr() + log.Text();
	EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 2) << messages;
	EXPECT_NE(messages.find("Invalid 'ACSI DMA' RAM range 0xf0000+1048576!"), std::string::npos) << messages;
	EXPECT_EQ(AtariMemory[at + 0xFFFF], BlockByte(127, 511)) << "the part inside RAM arrived";
	EXPECT_EQ(IoMem_wget(0xFF8606) & 1, 0u) << "DMA error";
}

// Images that cannot serve as a disk leave their target absent and the
// others usable.
TEST_F(HdcTest, UnusableImagesLeaveTheirTargetAbsent)
{
	const std::string good = Attach(1, 64, "good.img");
	struct Case {
		const char *what;
		std::string path;
	};
	const std::vector<Case> cases = {
	    {"missing", dir + "/none.img"},
	    {"a folder", dir + "/folder"},
	    {"a FIFO", dir + "/fifo"},
	    {"empty", dir + "/empty.img"},
	    {"not whole blocks", dir + "/odd.img"},
	};
	std::filesystem::create_directories(dir + "/folder");
	unlink((dir + "/fifo").c_str());
	ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/empty.img", {}));
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/odd.img", std::vector<uint8_t>(1000000)));
	for (const Case &c : cases) {
		Use(0, c.path);
		ASSERT_TRUE(HDC_Init()) << c.what;
		EXPECT_EQ(Send6(0, 0x00, 0, 0), 2) << c.what;
		EXPECT_EQ(Requests(), 0) << c.what;
		EXPECT_EQ(Send6(1, 0x00, 0, 0), 0) << c.what;
		HDC_UnInit();
	}
	EXPECT_EQ(HDC_CheckImageSize((dir + "/empty.img").c_str()), -22);
	EXPECT_EQ(HDC_CheckImageSize((dir + "/odd.img").c_str()), -22);
	EXPECT_EQ(HDC_CheckImageSize((dir + "/folder").c_str()), -27);
	EXPECT_EQ(HDC_CheckImageSize(good.c_str()), 64 * 512);
}

TEST_F(HdcTest, PartitionsAreCountedFromDosAndAtariRootSectors)
{
	std::vector<uint8_t> dos(512 * 4, 0);
	dos[446 + 4] = 0x06;
	dos[446 + 12] = 0x10;
	dos[446 + 16 + 12] = 0x10; // a size but no type: not counted
	dos[510] = 0x55;
	dos[511] = 0xAA;
	std::vector<uint8_t> atari(512 * 4, 0);
	atari[454] = 0x01;
	std::memcpy(&atari[455], "GEM", 3);
	atari[454 + 12] = 0x81;
	std::memcpy(&atari[454 + 13], "BGM", 3);
	atari[454 + 24] = 0x00; // not in use
	const int drives = DriveCount;
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/dos.img", dos));
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/atari.img", atari));
	Use(0, dir + "/dos.img");
	Use(2, dir + "/atari.img");
	ASSERT_TRUE(HDC_Init());
	EXPECT_EQ(AcsiPartitionCount, 3);
	EXPECT_EQ(DriveCount, drives + 3);

	// A host folder with no letter of its own comes after the partitions: F:.
	Config.HardDisk.bUseHardDiskDirectory = true;
	Config.HardDisk.nGemdosDrive = -1;
	std::filesystem::create_directories(dir + "/host");
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", (dir + "/host").c_str());
	GemDOS_Init();
	GemDOS_InitDrives();
	ASSERT_TRUE(GemdosDrives);
	ASSERT_TRUE((*GemdosDrives)[3]);
	EXPECT_EQ((*GemdosDrives)[3]->drive_number, 5);
	GemDOS_UnInitDrives();
	HDC_UnInit();
	EXPECT_EQ(AcsiPartitionCount, 0);
	EXPECT_EQ(DriveCount, drives);
}

TEST_F(HdcTest, FalconHasNoAcsiBus)
{
	Attach(0);
	ASSERT_TRUE(HDC_Init());
	Config.System.nModelType = MACHINE_FALCON;
	Send6(0, 0x12, 0, 36);
	EXPECT_EQ(Requests(), 0);
	EXPECT_EQ(HDC_StatusByte(), 0);
	EXPECT_EQ(AtariMemory[BUF + 8], 0) << "no reply";
}

} // namespace
