/*
 * Puts the emulator's memory functions through their paces against a freshly built memory map and
 * compares the outcome with the host buffers AtariMemory and tt_memory. A test calls Build to
 * choose the bus width and the RAM sizes, accesses emulated addresses, and then looks at the
 * buffer, at a second read or at the messages written to stderr. Memory map, configuration and log
 * file are global state, so the fixture saves the configuration in SetUp and TearDown puts it back
 * and releases the TT RAM. Build has to come before the accesses of a test, because it zeroes the
 * buffers that the expected values rely on.
 */
#include "stmemory.h"
#include "tos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "support/testdata.h"
#include "support/tosimage.h"

namespace {

// Counted by the hook that SetUp installs. A test expects 0 here to show that its accesses did not
// go down the CPU's bus-error path.
int bus_error_count;
void CountBusError(uint32_t, bool, int) { bus_error_count++; }

// Counts occurrences of the text rather than whole lines. The search resumes one character after
// the previous hit, so a caller who wants whole lines includes the line's end in the text.
size_t CountLines(const std::string &text, const std::string &line)
{
	size_t count = 0;
	for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
		count++;
	return count;
}

class STMemory : public testing::Test {
protected:
	void SetUp() override
	{
		Memory_Init();
		saved_config = Config;
		// The counter is global and would otherwise carry the count of an earlier test into this
		// one.
		bus_error_count = 0;
		M68000_BusErrorHook = CountBusError;
	}
	void TearDown() override
	{
		M68000_BusErrorHook = nullptr;
		Memory_FreeTTRam();
		Config = saved_config;
		current_cpu_config.address_24bit = 1;
	}
	// Makes a machine with st bytes of ST RAM, tt bytes of TT RAM and the ROM at 0xE00000. Sizes
	// are in bytes, not in megabytes as in the configuration.
	static void Build(bool mode24, uint32_t st, uint32_t tt = 0)
	{
		// The bus width is not an argument of Memory_InitMap, so the flag has to be in place
		// before the map is built.
		current_cpu_config.address_24bit = mode24;
		Memory_InitMap(st, tt, 0xE00000);
		STRamSize = st;
		// This clears the ROM and I/O images as well as the RAM. Without it, values written by an
		// earlier case would still be there and could pass for results of the current one.
		std::memset(AtariMemory, 0, ATARI_MEMORY_SIZE);
		if (tt_memory != nullptr)
			std::memset(tt_memory, 0, tt_mem_size); // TT RAM starts with what the host gave
	}
	ConfigParams saved_config;
};

TEST_F(STMemory, ReadsAndWritesReachTheBankStorageWithoutSideEffects)
{
	Build(false, 0x100000, 1 << 20);
	const struct {
		const char *what;
		uint32_t address;
		// The host byte that the address must resolve to. Comparing with it catches an access that
		// writes and reads back consistently but in the wrong place.
		uint8_t *storage;
	} cases[] = {
		{"system area, protected for the CPU", 0x000000, AtariMemory},
		{"ST RAM", 0x012340, AtariMemory + 0x012340},
		{"TT RAM", 0x01000100, tt_memory + 0x100},
		{"ROM image", 0xE00010, AtariMemory + 0xE00010},
		{"cartridge image", 0xFA0000, AtariMemory + 0xFA0000},
		{"I/O image, no palette handler", 0xFF8240, AtariMemory + 0xFF8240},
		{"I/O image through the top copy", 0xFFFF8240, AtariMemory + 0xFF8240},
	};
	regs.s = 0; // the CPU would fault in the system area; devices do not
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Google Test allows one stderr capture at a time, so each capture has to be ended by
		// GetCapturedStderr before the next case starts one.
		testing::internal::CaptureStderr();
		STMemory_WriteLong(c.address, 0x11223344);
		EXPECT_EQ(Memory_LoadBE32(c.storage), 0x11223344u);
		STMemory_WriteWord(c.address + 4, 0x5566);
		EXPECT_EQ(Memory_LoadBE16(c.storage + 4), 0x5566u);
		STMemory_WriteByte(c.address + 6, 0x77);
		EXPECT_EQ(c.storage[6], 0x77);
		EXPECT_EQ(STMemory_ReadLong(c.address), 0x11223344u);
		EXPECT_EQ(STMemory_ReadWord(c.address + 2), 0x3344u);
		EXPECT_EQ(STMemory_ReadByte(c.address + 5), 0x66u);
		// Bytes 4 to 7 are 55 66 from the word, 77 from the byte write, and 00 because Build
		// cleared the buffer and nothing wrote byte 7.
		EXPECT_EQ(debug_peek_ilong(c.address + 4), 0x55667700u);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
	EXPECT_EQ(bus_error_count, 0);
}

// Addresses with no host memory behind them swallow writes and read as zero, with no message and
// no bus error, whichever kind of bank answers.
TEST_F(STMemory, BanksWithoutStorageReadZeroSilently)
{
	const struct {
		const char *what;
		bool mode24;
		uint32_t st, address;
	} cases[] = {
		{"dummy bank", false, 0x100000, 0x80000000},
		{"void bank", true, 0x100000, 0x200000},
		{"bus-error bank", true, 0x400000, 0x400000},
		{"bus-error bank above 16 MB", false, 0x400000, 0x01000000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Build(c.mode24, c.st);
		testing::internal::CaptureStderr();
		// The ones written here make the zero reads meaningful: had the write landed in some
		// buffer, the reads would return FF bytes.
		STMemory_WriteLong(c.address, 0xFFFFFFFF);
		STMemory_WriteByte(c.address + 1, 0xFF);
		EXPECT_EQ(STMemory_ReadLong(c.address), 0u);
		EXPECT_EQ(STMemory_ReadWord(c.address), 0u);
		EXPECT_EQ(STMemory_ReadByte(c.address), 0u);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
	EXPECT_EQ(bus_error_count, 0);
}

TEST_F(STMemory, AccessesRunningPastTheirRegionAreSplitByByte)
{
	// The sanitizer build fails if any of these touches a byte outside the
	// host buffers; the values show where each byte went.
	const struct {
		const char *what;
		bool mode24;
		uint32_t address;
		uint32_t expect; // long read after the image was filled with its offsets' low bytes
	} cases[] = {
		{"end of the I/O page, 24-bit: wraps to address 0", true, 0xFFFFFE, 0xFEFF0001},
		{"end of the I/O page, 32-bit: bus-error bank beyond", false, 0xFFFFFE, 0xFEFF0000},
		{"end of ST RAM into void", true, 0x1FFFFE, 0xFEFF0000},
		{"end of the IDE window into the bus-error bank", true, 0xF0FFFE, 0xFEFF0000},
		{"end of the address space, 32-bit: wraps to address 0", false, 0xFFFFFFFE, 0xFEFF0001},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Build(c.mode24, 0x200000);
		// The fill comes after Build, which zeroes the buffer. A byte then tells its own offset:
		// 0xFFFFFE holds FE and 0xFFFFFF holds FF, while addresses 0 and 1 hold 00 and 01, so a
		// wrapped long reads FEFF0001.
		for (uint32_t i = 0; i < ATARI_MEMORY_SIZE; i++)
			AtariMemory[i] = static_cast<uint8_t>(i);
		testing::internal::CaptureStderr();
		EXPECT_EQ(STMemory_ReadLong(c.address), c.expect);
		// The word one byte further on is the middle of the long: 0xFEFF0001 shifted right by 8
		// and masked gives 0xFF00, one byte from either side of the edge.
		EXPECT_EQ(STMemory_ReadWord(c.address + 1), c.expect >> 8 & 0xFFFF);
		// The two bytes before the edge must be stored even though the rest of the long belongs to
		// another region.
		STMemory_WriteLong(c.address, 0xA1B2C3D4);
		EXPECT_EQ(STMemory_ReadByte(c.address), 0xA1u);
		EXPECT_EQ(STMemory_ReadByte(c.address + 1), 0xB2u);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}

	Build(false, 0x200000, 1 << 20);
	// With 1 MB the end is 0x01100000. The long at 0x010FFFFE leaves 01 02 in the buffer and loses
	// 03 04, hence the read of 0x01020000.
	const uint32_t tt_end = 0x01000000 + tt_mem_size;
	STMemory_WriteLong(tt_end - 2, 0x01020304);
	EXPECT_EQ(tt_memory[tt_mem_size - 2], 0x01);
	EXPECT_EQ(tt_memory[tt_mem_size - 1], 0x02);
	EXPECT_EQ(STMemory_ReadLong(tt_end - 2), 0x01020000u);
	EXPECT_EQ(STMemory_ReadWord(tt_end - 1), 0x0200u);
}

TEST_F(STMemory, CopyCheckedKeepsTheRamPartOfARange)
{
	uint8_t sector[512];
	// Counting starts at 1 so that the first byte differs from cleared RAM. Byte 256 is 1 again,
	// so in a row that copies 256 bytes a byte too many shows up as 1 where 0 is expected.
	for (int i = 0; i < 512; i++)
		sector[i] = static_cast<uint8_t>(i + 1);
	FILE *saved_log = LogFile;
	// The range warning goes to LogFile, and the capture below sees stderr, so the two are joined
	// for this test.
	LogFile = stderr;
	const struct {
		const char *what;
		bool mode24;
		uint32_t st, tt, address;
		uint32_t copied; // bytes that land in RAM
		bool result;
		const char *warning;
		size_t mismatch_lines; // one for the whole transfer
	} cases[] = {
		{"whole range in ST RAM", true, 0x400000, 0, 0x3FFE00, 512, true, "", 0},
		{"across the end of 4 MB", true, 0x400000, 0, 0x3FFF00, 256, false, "Invalid 'test' RAM range 0x3fff00+512!\n", 1},
		{"starting in the bus-error area", true, 0x400000, 0, 0x400000, 0, false, "Invalid 'test' RAM range 0x400000+512!\n", 1},
		{"across the end of 1 MB into void", true, 0x100000, 0, 0x0FFF00, 256, false, "Invalid 'test' RAM range 0xfff00+512!\n", 1},
		{"whole range in TT RAM", false, 0x100000, 1 << 20, 0x01000000, 512, true, "", 0},
		{"across the end of TT RAM", false, 0x100000, 1 << 20, 0x010FFF80, 128, false, "Invalid 'test' RAM range 0x10fff80+512!\n", 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Build(c.mode24, c.st, c.tt);
		testing::internal::CaptureStderr();
		EXPECT_EQ(STMemory_CopyChecked(c.address, sector, sizeof(sector), "test"), c.result);
		const std::string messages = testing::internal::GetCapturedStderr();
		// The text ends in a newline and is counted, because hundreds of bytes can fall outside
		// RAM in one transfer and must still give one line.
		EXPECT_EQ(CountLines(messages, "pBank flags mismatch: 0x10 & 0x1 (RAM = 0x1)\n"), c.mismatch_lines);
		EXPECT_EQ(CountLines(messages, "Invalid"), c.warning[0] != '\0' ? 1u : 0u);
		if (c.warning[0] != '\0') {
			EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
		}
		// Reads the whole range back, including the part outside RAM, which has no storage and
		// gives 0. For 0x3FFF00 the first 256 bytes match the sector and the rest are 0.
		for (uint32_t i = 0; i < 512; i++) {
			const uint8_t expect = i < c.copied ? sector[i] : 0;
			ASSERT_EQ(STMemory_ReadByte(c.address + i), expect) << i;
		}
	}
	LogFile = saved_log;
}

// A range that runs over the end of its area fails silently, whereas one whose bank has none of
// the wanted flags also logs the flags. At 4 MB, 0x3FFFF0 with 16 bytes ends exactly at 0x400000
// and passes, and 17 bytes fail.
TEST_F(STMemory, CheckRegionTestsTheAreaThenTheBank)
{
	Build(true, 0x400000);
	const struct {
		uint32_t address, size, mask;
		bool result;
		const char *message;
	} cases[] = {
		{0x3FFFF0, 16, BANK_RAM, true, ""},
		{0x3FFFF0, 17, BANK_RAM, false, ""},
		{0x000000, 0xFFFFFFFF, BANK_RAM, false, ""}, // a size that wraps around
		{0xE00000, 0x1F0000, BANK_ROM, true, ""},
		{0xE00000, 0x1F0000, BANK_RAM | BANK_ROM, true, ""},
		{0xFF8240, 2, BANK_IO, true, ""},
		{0xE00000, 4, BANK_RAM, false, "pBank flags mismatch: 0x2 & 0x1 (RAM = 0x1)\n"},
		{0x400000, 4, BANK_RAM | BANK_ROM | BANK_IO, false, "pBank flags mismatch: 0x10 & 0xb (RAM = 0x1)\n"},
	};
	for (const auto &c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(STMemory_CheckRegion(c.address, c.size, c.mask), c.result) << std::hex << c.address;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
	}
	// Checks the border from both sides: with 4 MB the last RAM byte is not in the bus-error
	// region and the next address is.
	EXPECT_TRUE(STMemory_IsBusErrorRegion(0x400000));
	EXPECT_FALSE(STMemory_IsBusErrorRegion(0x3FFFFF));
}

TEST_F(STMemory, HostPointerMasksTo24BitsWhenConfigured)
{
	Build(true, 0x100000);
	// Build sets the flag of the CPU core and leaves the configuration alone, so the
	// configuration's flag is set here to agree with it.
	Config.System.bAddressSpace24 = true;
	EXPECT_EQ(STMemory_AddrToHostPtr(0x01000010), AtariMemory + 0x10);
	EXPECT_EQ(STMemory_AddrToHostPtr(0xFFFF8240), AtariMemory + 0xFF8240);
	Build(false, 0x100000, 1 << 20);
	Config.System.bAddressSpace24 = false;
	// The address that masked to 0x10 above now keeps its top byte and lands 0x10 bytes into TT
	// RAM.
	EXPECT_EQ(STMemory_AddrToHostPtr(0x01000010), tt_memory + 0x10);
}

// One machine setup and the values expected in low memory and the I/O image. A megabytes value of
// 0 stands for 512 KB, tt is in bytes, and ramtop is 0 without TT RAM or else 0x01000000 plus tt.
// In these rows memtop is phystop less 0x8000.
struct SysVarsCase {
	const char *what;
	int machine, megabytes, monitor;
	bool fast_boot, address24;
	uint32_t tt;
	uint32_t memtop, phystop;
	uint8_t controller;
	bool memvalid;
	uint32_t ramtop;
	uint8_t ff8006, ff8007, ff8e09;
};

TEST_F(STMemory, SystemVariablesAfterATosLoad)
{
	const SavedTosImage saved_image;
	const SysVarsCase cases[] = {
		// what                     machine         MB  monitor             fast  24    TT       memtop    phystop   ctrl  valid ramtop      8006  8007  8E09
		{"ST 2 MB, no fast boot",   MACHINE_ST,     2,  MONITOR_TYPE_RGB,  false, true, 0,       0x1F8000, 0x200000, 0x02, false, 0,          0x00, 0x00, 0x00},
		{"ST 512 KB",               MACHINE_ST,     0,  MONITOR_TYPE_MONO, false, true, 0,       0x078000, 0x080000, 0x01, false, 0,          0x00, 0x00, 0x00},
		{"STE 4 MB, fast boot",     MACHINE_STE,    4,  MONITOR_TYPE_RGB,  true,  true, 0,       0x3F8000, 0x400000, 0x0A, true,  0,          0x00, 0x00, 0x00},
		{"Mega ST 8 MB",            MACHINE_MEGA_ST, 8, MONITOR_TYPE_RGB,  false, true, 0,       0x7F8000, 0x800000, 0x0F, true,  0,          0x00, 0x00, 0x00},
		{"TT 24-bit",               MACHINE_TT,     2,  MONITOR_TYPE_VGA,  false, true, 0,       0x1F8000, 0x200000, 0x02, true,  0,          0x00, 0x00, 0x01},
		{"TT 32-bit with TT RAM",   MACHINE_TT,     2,  MONITOR_TYPE_VGA,  true,  false, 4 << 20, 0x1F8000, 0x200000, 0x02, true, 0x01400000, 0x00, 0x00, 0x01},
		{"Falcon 14 MB VGA",        MACHINE_FALCON, 14, MONITOR_TYPE_VGA,  false, true, 0,       0xDF8000, 0xE00000, 0x0F, true,  0,          0xA6, 0x40, 0x00},
		{"Falcon 1 MB TV",          MACHINE_FALCON, 1,  MONITOR_TYPE_TV,   false, true, 0,       0x0F8000, 0x100000, 0x05, false, 0,          0xC6, 0x00, 0x00},
		{"Falcon with TT RAM",      MACHINE_FALCON, 4,  MONITOR_TYPE_MONO, false, false, 1 << 20, 0x3F8000, 0x400000, 0x0A, true, 0x01100000, 0x16, 0x40, 0x00},
	};
	for (const SysVarsCase &c : cases) {
		SCOPED_TRACE(c.what);
		const uint32_t st = c.megabytes == 0 ? 0x80000 : static_cast<uint32_t>(c.megabytes) << 20;
		// The rows with TT RAM get a 32-bit bus, since TT RAM starts at 0x01000000, beyond what 24
		// bits reach.
		Build(!c.tt, st, c.tt);
		// Overwrites the zeroes from Build, so a zero found later proves that the setup cleared
		// the RAM.
		std::memset(AtariMemory, 0xEE, st); // left over from the previous boot
		// The image is a ROM TOS, not EmuTOS: the fast-boot rules below depend on it
		TosImageIsEmuTos = false;
		TosImageIsRamTos = false;
		Config.System.nModelType = c.machine;
		Config.Memory.nMemorySize = c.megabytes;
		Config.Screen.nMonitorType = c.monitor;
		Config.System.bFastBoot = c.fast_boot;
		Config.System.bAddressSpace24 = c.address24;

		STMemory_SetupSystemVars();

		EXPECT_EQ(STMemory_ReadLong(0x436), c.memtop);
		EXPECT_EQ(STMemory_ReadLong(0x42E), c.phystop);
		EXPECT_EQ(STMemory_ReadByte(0x424), c.controller);
		EXPECT_EQ(STMemory_ReadByte(0xFF8001), c.controller);
		// The four long words are set together or left 0. Fast boot sets them, but so do the rows
		// with 8 or 14 MB, a TT or TT RAM.
		EXPECT_EQ(STMemory_ReadLong(0x420), c.memvalid ? 0x752019F3u : 0u);
		EXPECT_EQ(STMemory_ReadLong(0x43A), c.memvalid ? 0x237698AAu : 0u);
		EXPECT_EQ(STMemory_ReadLong(0x51A), c.memvalid ? 0x5555AAAAu : 0u);
		EXPECT_EQ(STMemory_ReadLong(0x5A8), c.memvalid ? 0x1357BD13u : 0u);
		EXPECT_EQ(STMemory_ReadLong(0x5A4), c.ramtop);
		EXPECT_EQ(STMemory_ReadByte(0xFF8006), c.ff8006);
		EXPECT_EQ(STMemory_ReadByte(0xFF8007), c.ff8007);
		EXPECT_EQ(STMemory_ReadByte(0xFF8E09), c.ff8e09);
		EXPECT_EQ(STMemory_ReadLong(st - 4), 0u) << "RAM cleared up to its end";
		EXPECT_EQ(STMemory_ReadByte(0x1000), 0u);
	}
}

TEST_F(STMemory, SnapshotCarriesTheRamAndRefusesAnotherSize)
{
	const std::string dir = TestData_ScratchDir("stmemory_snapshot");
	const std::string file = dir + "/ram.sav";

	Build(true, 0x100000);
	// One value in the last long of RAM, one in the ROM and one in the I/O image, so a block that
	// is cut short or misses a region is noticed.
	STMemory_WriteLong(0x0FFFFC, 0xDEADBEEF);
	STMemory_WriteLong(0xE00000, 0x602E0206);
	STMemory_WriteByte(0xFF8001, 0x05);
	ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), true, false));
	STMemory_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	// Building again zeroes the memory, so what is read below can have come from the file alone.
	Build(true, 0x100000);
	ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), false, false));
	STMemory_MemorySnapShot_Capture(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(STRamSize, 0x100000u);
	EXPECT_EQ(STMemory_ReadLong(0x0FFFFC), 0xDEADBEEFu);
	EXPECT_EQ(STMemory_ReadLong(0xE00000), 0x602E0206u);
	EXPECT_EQ(STMemory_ReadByte(0xFF8001), 0x05u);

	// A size other than the machine's (another machine's, or a damaged one)
	// is refused and never used as a length.
	for (uint32_t size : {0u, 0x7FFFFu, 0x80000u, 0x400000u, 0xE00001u, 0x01000000u, 0xFFFFFFFFu}) {
		SCOPED_TRACE(size);
		ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), true, false));
		// The file holds nothing but this size. For the sizes offered, including 0 and 0xFFFFFFFF,
		// the restore must mark the snapshot as failed.
		MemorySnapShot_PutU32(size);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
		// Set anew for each size, so that a round in which the check fails does not change the
		// starting point of the next.
		STRamSize = 0x100000;
		ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), false, false));
		STMemory_MemorySnapShot_Capture(false);
		EXPECT_TRUE(MemorySnapShot_HasFailed());
		EXPECT_FALSE(MemorySnapShot_CloseFile());
		EXPECT_EQ(STRamSize, 0x100000u);
	}
}

} // namespace
