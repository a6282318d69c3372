// The IDE controller through the memory map, as the CPU reaches it: task-file
// registers at 0xF00000, the data register, commands run at the command
// register's write, sectors checked in the image file on the host.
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

#include "configuration.h"
#include "host/hostfs.h"
#include "log.h"
#include "memory.h"
#include "m68000.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/m68k.h"
#include "io/mfp.h"
#include "storage/ide.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/fulldisk.h"
#include "support/testdata.h"

namespace {

constexpr int SECTORS = 2016; // the smallest image: 2 cylinders x 16 heads x 63 sectors
constexpr uint32_t DATA = 0xF00000, FEATURE = 0xF00005, COUNT = 0xF00009, SECTOR = 0xF0000D,
                   CYL_LOW = 0xF00011, CYL_HIGH = 0xF00015, DRIVE_HEAD = 0xF00019, COMMAND = 0xF0001D,
                   CONTROL = 0xF00039;

std::vector<uint32_t> BusErrors;
void RecordBusError(uint32_t address, bool, int) { BusErrors.push_back(address); }

uint8_t SectorByte(int sector, int i) { return static_cast<uint8_t>(sector * 5 + i * 3 + (i >> 8)); }

class IdeTest : public ::testing::Test {
protected:
	LogStateGuard log_state;
	void SetUp() override
	{
		// The drive's throttled lines on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		saved_config = Config;
		Configuration_SetDefaults();
		Config.System.nModelType = MACHINE_FALCON;
		Memory_InitMap(1 << 20, 0, 0xE00000);
		regs.s = 1;
		BusErrors.clear();
		M68000_BusErrorHook = RecordBusError;
		dir = TestData_ScratchDir("ide");
	}
	void TearDown() override
	{
		IDE_UnInit();
		M68000_BusErrorHook = nullptr;
		Config = saved_config;
		std::filesystem::remove_all(dir);
	}

	std::string Image(const std::string &name, int sectors)
	{
		std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 512);
		for (int s = 0; s < sectors; s++)
			for (int i = 0; i < 512; i++)
				bytes[static_cast<size_t>(s) * 512 + i] = SectorByte(s, i);
		const std::string path = dir + "/" + name;
		EXPECT_TRUE(DiskFixture_WriteFile(path, bytes));
		return path;
	}
	static void Master(const std::string &path, const std::string &slave = "")
	{
		Config.HardDisk.bUseIdeMasterHardDiskImage = true;
		snprintf(Config.HardDisk.szIdeMasterHardDiskImage, FILE_PATH_MAX, "%s", path.c_str());
		Config.HardDisk.bUseIdeSlaveHardDiskImage = !slave.empty();
		snprintf(Config.HardDisk.szIdeSlaveHardDiskImage, FILE_PATH_MAX, "%s", slave.c_str());
		IDE_Init();
	}
	// An LBA command on the master: address, count, then the command byte.
	static void Command(uint8_t command, uint32_t lba, uint8_t count, int drive = 0)
	{
		put_byte(DRIVE_HEAD, 0x40 | drive << 4 | ((lba >> 24) & 0x0F));
		put_byte(COUNT, count);
		put_byte(SECTOR, lba & 0xFF);
		put_byte(CYL_LOW, (lba >> 8) & 0xFF);
		put_byte(CYL_HIGH, (lba >> 16) & 0xFF);
		put_byte(COMMAND, command);
	}
	// Words of the data register in the guest's order of bytes (each pair swapped)
	static std::vector<uint8_t> ReadData(int bytes)
	{
		std::vector<uint8_t> out;
		for (int i = 0; i < bytes; i += 2) {
			const uint32_t w = get_word(DATA);
			out.push_back(static_cast<uint8_t>(w));
			out.push_back(static_cast<uint8_t>(w >> 8));
		}
		return out;
	}
	static void WriteData(const std::vector<uint8_t> &bytes)
	{
		for (size_t i = 0; i < bytes.size(); i += 2)
			put_word(DATA, bytes[i] | bytes[i + 1] << 8);
	}
	static uint8_t Status() { return static_cast<uint8_t>(get_byte(COMMAND)); }
	static uint16_t Word(const std::vector<uint8_t> &block, int w)
	{
		return static_cast<uint16_t>(block[w * 2] | block[w * 2 + 1] << 8);
	}
	static std::string Text(const std::vector<uint8_t> &block, int word, int length)
	{
		std::string s;
		for (int k = 0; k < length; k++)
			s += static_cast<char>(block[(word * 2 + k) ^ 1]);
		return s.substr(0, s.find_last_not_of(' ') + 1);
	}

	ConfigParams saved_config;
	std::string dir;
};

TEST_F(IdeTest, WindowDecodesOnlyItsRegistersAndIsABusErrorWhenOff)
{
	get_byte(COMMAND);
	ASSERT_EQ(BusErrors.size(), 1u) << "IDE off";
	BusErrors.clear();
	Master(Image("disk.img", SECTORS));
	EXPECT_EQ(get_byte(0xF00000), 0xFFu);
	EXPECT_EQ(get_byte(0xF00001), 0xFFu);
	EXPECT_EQ(get_byte(0xF0003C), 0xFFu);
	EXPECT_EQ(get_word(0xF0001C), 0xFFFFu) << "task-file registers answer byte accesses only";
	EXPECT_EQ(get_long(0xF00002), 0xFFFFFFFFu);
	EXPECT_EQ(get_word(0xF00002), 0xFFFFu) << "the data register before any command";
	EXPECT_EQ(get_word(DATA), 0xFFFFu);
	EXPECT_EQ(Status(), 0x50);
	EXPECT_TRUE(BusErrors.empty());
	get_byte(0xF00040);
	EXPECT_EQ(BusErrors.size(), 1u);

	// The drive/head register forced bit 7, a task-file write clears it.
	put_byte(DRIVE_HEAD, 0x00);
	put_byte(SECTOR, 1);
	EXPECT_EQ(get_byte(DRIVE_HEAD), 0x20u);
	// The absent slave: status 0, and a command there changes nothing.
	put_byte(DRIVE_HEAD, 0x10);
	EXPECT_EQ(Status(), 0);
	// Software reset: busy while held, the signature after it.
	put_byte(CONTROL, 0x04);
	put_byte(DRIVE_HEAD, 0x00);
	EXPECT_EQ(Status(), 0x90);
	put_byte(CONTROL, 0x00);
	EXPECT_EQ(Status(), 0x50);
	EXPECT_EQ(get_byte(COUNT), 1u);
	EXPECT_EQ(get_byte(CYL_LOW), 0u);
	put_byte(DRIVE_HEAD, 0x10);
	EXPECT_EQ(get_byte(CYL_LOW), 0xFFu) << "the absent slave";
}

TEST_F(IdeTest, IdentifyDescribesEachDrive)
{
	Master(Image("master.img", SECTORS), Image("slave.img", SECTORS * 2));
	Command(0xEC, 0, 0);
	EXPECT_EQ(Status(), 0x58);
	const std::vector<uint8_t> id = ReadData(512);
	EXPECT_EQ(Status() & 0x08, 0) << "the block has been read";
	EXPECT_EQ(Word(id, 0), 0x0040);
	EXPECT_EQ(Word(id, 1), 2);
	EXPECT_EQ(Word(id, 3), 16);
	EXPECT_EQ(Word(id, 6), 63);
	EXPECT_EQ(Word(id, 59), 0x0110);
	EXPECT_EQ(Word(id, 60), SECTORS);
	EXPECT_EQ(Text(id, 27, 40), "Dovrin IDE master disk");
	const int serial = std::stoi(Text(id, 10, 20).substr(2));

	// SET MULTIPLE MODE: 0, 1, 2 ... 16 in powers of two; the block keeps
	// the count of the first IDENTIFY. SET FEATURES' transfer mode shows.
	for (const int n : {3, 17, 32}) {
		Command(0xC6, 0, static_cast<uint8_t>(n));
		EXPECT_EQ(Status(), 0x41) << n;
	}
	Command(0xC6, 0, 4);
	EXPECT_EQ(Status(), 0x40);
	put_byte(FEATURE, 0x03);
	Command(0xEF, 0, 0x42);
	EXPECT_EQ(Status(), 0x50);
	Command(0xEC, 0, 0);
	const std::vector<uint8_t> again = ReadData(512);
	EXPECT_EQ(Word(again, 59), 0x0110);
	EXPECT_EQ(Word(again, 88), 0x043F);
	EXPECT_EQ(Word(again, 63), 0x0007);
	Command(0xC6, 0, 0);
	Command(0xC4, 0, 1);
	EXPECT_EQ(Status(), 0x41) << "READ MULTIPLE with multiple mode off";

	Command(0xEC, 0, 0, 1);
	const std::vector<uint8_t> slave = ReadData(512);
	EXPECT_EQ(Text(slave, 27, 40), "Dovrin IDE slave disk");
	EXPECT_EQ(std::stoi(Text(slave, 10, 20).substr(2)), serial + 1);
	EXPECT_EQ(Word(slave, 1), 4);

	// Hard disks refuse the ATAPI commands; CHECK POWER MODE leaves 0xFF.
	for (const uint8_t c : {0xA0, 0xA1, 0x08}) {
		Command(c, 0, 0);
		EXPECT_EQ(Status(), 0x41) << int{c};
	}
	Command(0x98, 0, 0);
	EXPECT_EQ(get_byte(COUNT), 0xFFu);
	// READ NATIVE MAX ADDRESS in CHS mode: cylinder 1, head 15, sector 63.
	put_byte(DRIVE_HEAD, 0x00);
	put_byte(COMMAND, 0xF8);
	EXPECT_EQ(get_byte(CYL_LOW), 1u);
	EXPECT_EQ(get_byte(DRIVE_HEAD) & 0x0F, 15u);
	EXPECT_EQ(get_byte(SECTOR), 63u);
}

TEST_F(IdeTest, SectorsMoveThroughTheDataRegisterAndStayInsideTheImage)
{
	const std::string path = Image("disk.img", SECTORS);
	Master(path);
	Command(0x20, 7, 2);
	EXPECT_EQ(Status(), 0x58);
	const std::vector<uint8_t> two = ReadData(1024);
	for (int i : {0, 1, 511, 512, 1023})
		EXPECT_EQ(two[i], SectorByte(7 + i / 512, i % 512)) << i;
	EXPECT_EQ(Status(), 0x50) << "the read has ended";
	EXPECT_EQ(get_byte(SECTOR), 9u) << "the address moved on";

	std::vector<uint8_t> data(1024);
	for (int i = 0; i < 1024; i++)
		data[i] = static_cast<uint8_t>(0xC0 + i);
	put_byte(DRIVE_HEAD, 0x40);
	Command(0xC5, 100, 2); // WRITE MULTIPLE: one block of both sectors
	EXPECT_EQ(Status(), 0x58);
	WriteData(data);
	EXPECT_EQ(Status(), 0x50);

	// Past the end: the read fails, the write fails and writes nothing.
	Command(0x20, SECTORS, 1);
	EXPECT_EQ(Status(), 0x41);
	EXPECT_EQ(get_byte(FEATURE), 0x04u);
	Command(0x30, SECTORS - 1, 2);
	WriteData(std::vector<uint8_t>(512, 0xAB));
	EXPECT_EQ(Status(), 0x58) << "the last sector is inside";
	WriteData(std::vector<uint8_t>(512, 0xCD));
	EXPECT_EQ(Status(), 0x41);
	for (int i = 0; i < 300; i++)
		put_word(DATA, 0xEEEE); // further words stay within the buffer
	IDE_UnInit();

	const std::vector<uint8_t> disk = DiskFixture_ReadFile(path);
	ASSERT_EQ(disk.size(), size_t{SECTORS} * 512) << "the image did not grow";
	EXPECT_EQ(std::vector<uint8_t>(disk.begin() + 100 * 512, disk.begin() + 102 * 512), data);
	EXPECT_EQ(disk[size_t{SECTORS - 1} * 512], 0xAB);
}

TEST_F(IdeTest, UnusableImagesGiveADriveWhoseSectorsFail)
{
	std::filesystem::create_directories(dir + "/folder");
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/small.img", std::vector<uint8_t>(1032192 - 512)));
	ASSERT_TRUE(DiskFixture_WriteFile(dir + "/odd.img", std::vector<uint8_t>(1032192 + 100)));
	for (const std::string name : {"none.img", "folder", "small.img", "odd.img"}) {
		Master(dir + "/" + name);
		EXPECT_EQ(IdePartitionCount, 0) << name;
		Command(0x20, 0, 1);
		EXPECT_EQ(Status(), 0x41) << name;
		Command(0x30, 0, 1);
		WriteData(std::vector<uint8_t>(512, 0xAB));
		EXPECT_EQ(Status(), 0x41) << name;
		IDE_UnInit();
	}
	EXPECT_EQ(DiskFixture_ReadFile(dir + "/small.img"), std::vector<uint8_t>(1032192 - 512));
}

// Read-only: the host refuses writing, or another program writes the image
// (it holds the image's lock).
TEST_F(IdeTest, ReadOnlyImageReadsButRefusesWrites)
{
	const std::string path = Image("disk.img", SECTORS);
	for (const bool locked : {true, false}) {
		SCOPED_TRACE(locked ? "another program writes it" : "no write permission");
		const int other = open(path.c_str(), O_RDWR);
		ASSERT_GE(other, 0);
		if (locked) {
			ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
		} else {
			HostFs_WriteRefusedHook = [](const char *) { return true; };
		}
		Master(path);
		HostFs_WriteRefusedHook = nullptr;
		Command(0x20, 3, 1);
		EXPECT_EQ(ReadData(512)[1], SectorByte(3, 1));
		Command(0x30, 3, 1);
		WriteData(std::vector<uint8_t>(512, 0xAB));
		EXPECT_EQ(Status(), 0x41);
		IDE_UnInit();
		close(other);
		EXPECT_EQ(DiskFixture_ReadFile(path)[3 * 512], SectorByte(3, 0));
	}
}

// A disk that stops taking the image's sectors during a write of three (a
// full disk): the sector it took a part of fails the command, whose
// registers then name that sector and the count left with it, as before
// the failed block. Each image, master and slave, is said once, with its
// name and the reason, not at each failing sector.
TEST_F(IdeTest, AWriteTheHostRefusesFailsAtTheSectorItTookAPartOf)
{
	const std::string master = Image("master.img", SECTORS), slave = Image("slave.img", SECTORS);
	Master(master, slave);
	FileCapture log(LogFile);
	DiskRoom = 512 + 100;
	HostFs_WriteHook = WriteWithinRoom;
	for (int drive : {0, 1, 0, 1}) {
		SCOPED_TRACE(drive);
		Command(0x30, 50, 3, drive);
		WriteData(std::vector<uint8_t>(3 * 512, 0xAB));
		EXPECT_EQ(Status(), 0x41);
		EXPECT_EQ(get_byte(FEATURE), 0x04u);
	}
	DiskRoom = 512 + 100;
	Command(0x30, 50, 3);
	WriteData(std::vector<uint8_t>(3 * 512, 0xAB));
	HostFs_WriteHook = nullptr;
	EXPECT_EQ(get_byte(COUNT), 2u);
	EXPECT_EQ(get_byte(SECTOR), 51u);
	for (const std::string &path : {master, slave})
		EXPECT_EQ(TestData_Count(log.Text(), "Writing hard disk image '" + path +
		                                         "' failed (No space left on device): the guest got an error, the "
		                                         "image lacks what it wrote.\n"),
		          1u)
		    << log.Text();
}

// A transfer the image file cannot complete (it was cut short after the
// drive took its size) says how many bytes it moved.
TEST_F(IdeTest, AShortTransferTellsTheBytesItMoved)
{
	const std::string path = Image("disk.img", SECTORS);
	Master(path);
	ASSERT_EQ(truncate(path.c_str(), (SECTORS - 1) * 512 + 100), 0);
	testing::internal::CaptureStderr();
	Command(0x20, SECTORS - 1, 1);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(Status(), 0x41);
	EXPECT_NE(err.find("IDE: bdrv_read error (100 != 512 length) at sector 2015!"), std::string::npos) << err;
}

// The CHS capacity (words 57-58) of disks of about 1 TB and more: the
// product of the geometry, or the most 32 bits hold above 2 TB; the 48-bit
// count (words 100-103) is the image's. Sparse images: nothing is written.
TEST_F(IdeTest, IdentifyOfTerabyteImagesKeepsItsCapacities)
{
	for (const uint64_t sectors : {uint64_t{1} << 31, uint64_t{3} << 31}) {
		SCOPED_TRACE(sectors);
		const std::string path = dir + "/big.img";
		ASSERT_TRUE(DiskFixture_WriteFile(path, {}));
		ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(sectors * 512)), 0);
		Master(path);
		Command(0xEC, 0, 0);
		const std::vector<uint8_t> id = ReadData(512);
		const uint64_t chs = std::min<uint64_t>(sectors / 1008 * 1008, UINT32_MAX);
		EXPECT_EQ(Word(id, 57) | uint64_t{Word(id, 58)} << 16, chs);
		uint64_t total = 0;
		for (int w = 103; w >= 100; w--)
			total = total << 16 | Word(id, w);
		EXPECT_EQ(total, sectors);
		IDE_UnInit();
	}
}

// A CD-ROM drive on the master position: the image holds 2048-byte blocks.
class IdeCdromTest : public IdeTest {
protected:
	static constexpr int BLOCKS = 600; // 1,228,800 bytes: above the smallest image the drive accepts
	void SetUp() override
	{
		IdeTest::SetUp();
		IdeImageType[0] = 1;
		Master(Image("cd.iso", BLOCKS * 4));
	}
	void TearDown() override
	{
		IdeImageType[0] = 0;
		IdeTest::TearDown();
	}
	// PACKET, then the 12 command bytes through the data register.
	static void Packet(std::vector<uint8_t> packet, uint16_t limit = 0xFFFF)
	{
		packet.resize(12);
		put_byte(DRIVE_HEAD, 0x00);
		put_byte(FEATURE, 0);
		put_byte(CYL_LOW, limit & 0xFF);
		put_byte(CYL_HIGH, limit >> 8);
		put_byte(COMMAND, 0xA0);
		EXPECT_EQ(Status(), 0x48) << "waiting for the packet";
		EXPECT_EQ(get_byte(COUNT) & 7, 1u) << "reason: command";
		WriteData(packet);
	}
	static int Reason() { return static_cast<int>(get_byte(COUNT) & 7); }
	static int BlockBytes() { return static_cast<int>(get_byte(CYL_LOW) | get_byte(CYL_HIGH) << 8); }
	// Reads every DRQ block of a reply, one interrupt per block, in guest byte order.
	static std::vector<uint8_t> ReadReply(std::vector<int> *blocks = nullptr)
	{
		std::vector<uint8_t> out;
		for (int block = 0; (Status() & 0x08) && Reason() == 2; block++) {
			if (block == 4096) {
				ADD_FAILURE() << "the reply never ended";
				break;
			}
			const int n = BlockBytes();
			if (blocks)
				blocks->push_back(n);
			// the data register swaps each byte pair: undo it to get the buffer's order
			for (int i = 0; i < n; i += 2) {
				const uint32_t w = get_word(DATA);
				out.push_back(static_cast<uint8_t>(w));
				out.push_back(static_cast<uint8_t>(w >> 8));
			}
		}
		return out;
	}
	// The sense key and additional sense code REQUEST SENSE reports.
	std::pair<int, int> Sense()
	{
		Packet({0x03, 0, 0, 0, 18});
		const std::vector<uint8_t> r = ReadReply();
		EXPECT_EQ(r.size(), 18u);
		return {r[2], r[12]};
	}
	static uint8_t ImageByte(int block, int i) { return SectorByte(block * 4 + i / 512, i % 512); }
};

TEST_F(IdeCdromTest, AnswersAsAnAtapiDevice)
{
	EXPECT_EQ(get_byte(CYL_LOW), 0x14u) << "the ATAPI signature";
	EXPECT_EQ(get_byte(CYL_HIGH), 0xEBu);
	put_byte(COMMAND, 0xEC);
	EXPECT_EQ(Status(), 0x41) << "IDENTIFY DEVICE aborts on a CD-ROM";
	EXPECT_EQ(get_byte(CYL_LOW), 0x14u);
	put_byte(COMMAND, 0xA1);
	EXPECT_EQ(Status(), 0x58);
	const std::vector<uint8_t> id = ReadData(512);
	EXPECT_EQ(Word(id, 0), 0x85C0);
	EXPECT_EQ(Word(id, 63), 0x0103);
	EXPECT_EQ(Text(id, 27, 40), "Dovrin CD-ROM");
	put_byte(COMMAND, 0x08);
	EXPECT_EQ(Status(), 0x00) << "DEVICE RESET";
	EXPECT_EQ(get_byte(0xF00005), 0x01u);
	// Software reset leaves a CD-ROM not ready, with its signature.
	put_byte(CONTROL, 0x04);
	put_byte(CONTROL, 0x00);
	EXPECT_EQ(Status(), 0x00);
	EXPECT_EQ(get_byte(CYL_HIGH), 0xEBu);
	// The overlap bit refuses the packet.
	put_byte(FEATURE, 0x02);
	put_byte(COMMAND, 0xA0);
	EXPECT_EQ(Status(), 0x41);
}

TEST_F(IdeCdromTest, PacketRepliesAndTheirSense)
{
	Packet({0x12, 0, 0, 0, 36});
	std::vector<uint8_t> r = ReadReply();
	ASSERT_EQ(r.size(), 36u);
	EXPECT_EQ(r[0], 0x05);
	EXPECT_EQ(std::string(r.begin() + 8, r.end()), "TAVI    TAVI CD-ROM     1.0 ");
	EXPECT_EQ(Status(), 0x40) << "status phase";
	EXPECT_EQ(Reason(), 3);

	Packet({0x12, 0, 0, 0, 6});
	EXPECT_EQ(ReadReply().size(), 6u) << "cut to the allocation length";

	Packet({0x25});
	r = ReadReply();
	ASSERT_EQ(r.size(), 8u);
	EXPECT_EQ(r[2] << 8 | r[3], BLOCKS - 1) << "the last block";
	EXPECT_EQ(r[6] << 8 | r[7], 2048);

	Packet({0x1A, 0, 0x2A, 0, 255});
	EXPECT_EQ(ReadReply().size(), 28u);
	Packet({0x1A, 0, 0xC1, 0, 255});
	EXPECT_EQ(Status(), 0x41);
	EXPECT_EQ(Sense(), std::make_pair(0x05, 0x39)) << "saved values";
	Packet({0x2B, 0, 0, 0, 0x02, 0x58});
	EXPECT_EQ(Sense(), std::make_pair(0x05, 0x21)) << "SEEK to block 600 of 600";
	Packet({0x77});
	EXPECT_EQ(get_byte(0xF00005), 0x50u) << "the sense key in the error register";
	EXPECT_EQ(Sense(), std::make_pair(0x05, 0x20));
	Packet({0x00});
	EXPECT_EQ(Status(), 0x40) << "TEST UNIT READY";
	// A command without data leaves the data register idle: reading it on
	// runs no packet again (no new interrupt on GPIP 5, which the status
	// read above released) and stays inside the buffer.
	for (int i = 0; i < 10000; i++)
		get_word(DATA);
	EXPECT_NE(MfpRegisters.GPIP & 0x20, 0) << "the packet ran again";
	EXPECT_EQ(Sense(), std::make_pair(0x05, 0x20)) << "a success keeps the last sense";

	// Eject closes the image: no medium afterwards.
	Packet({0x1B, 0, 0, 0, 0x02});
	EXPECT_EQ(Status(), 0x40);
	Packet({0x00});
	EXPECT_EQ(Sense(), std::make_pair(0x02, 0x3A));
	Packet({0x28, 0, 0, 0, 0, 1, 0, 0, 1});
	EXPECT_EQ(Status(), 0x41) << "reading without a medium";
}

TEST_F(IdeCdromTest, ReadsSpanDrqBlocksAsTheByteLimitSays)
{
	struct Case {
		uint16_t limit;
		std::vector<int> blocks;
	};
	const Case cases[] = {
	    {0xFFFF, {6144}},             // one DRQ block over three CD blocks, one interrupt
	    {2048, {2048, 2048, 2048}},
	    {1001, {1000, 1000, 1000, 1000, 1000, 1000, 144}}, // an odd limit gives its even part
	};
	for (const Case &c : cases) {
		Packet({0x28, 0, 0, 0, 0, 7, 0, 0, 3}, c.limit);
		std::vector<int> blocks;
		const std::vector<uint8_t> r = ReadReply(&blocks);
		EXPECT_EQ(blocks, c.blocks) << "limit " << c.limit;
		ASSERT_EQ(r.size(), 6144u);
		for (int i = 0; i < 6144; i += 511)
			EXPECT_EQ(r[i], ImageByte(7 + i / 2048, i % 2048)) << "byte " << i;
		EXPECT_EQ(Status(), 0x40);
		EXPECT_EQ(Reason(), 3);
	}
	// A raw READ CD frames block 0 as a mode-1 sector at 00:02:00.
	Packet({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8});
	const std::vector<uint8_t> raw = ReadReply();
	ASSERT_EQ(raw.size(), 2352u);
	EXPECT_EQ(raw[1], 0xFF);
	EXPECT_EQ(raw[13], 2);
	EXPECT_EQ(raw[15], 0x01);
	EXPECT_EQ(raw[16], ImageByte(0, 0));
	EXPECT_EQ(raw[2351], 0);
	// Block $FFFFFFFF: the range error at once, no data phase.
	Packet({0x28, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2});
	EXPECT_EQ(Status(), 0x41);
	EXPECT_EQ(Sense(), std::make_pair(0x05, 0x21));
	// Past the end of the image: the read ends with the range error.
	Packet({0x28, 0, 0, 0, 0x02, 0x57, 0, 0, 2});
	std::vector<int> blocks;
	const std::vector<uint8_t> tail = ReadReply(&blocks);
	EXPECT_EQ(blocks, std::vector<int>{4096});
	EXPECT_EQ(tail[2047], ImageByte(599, 2047)) << "the last block arrives";
	EXPECT_EQ(Status(), 0x41);
	EXPECT_EQ(Sense(), std::make_pair(0x05, 0x21));
}

} // namespace
