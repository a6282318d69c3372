// The Mega ST clock chip, the TT/Falcon NVRAM and the printer port.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "memory.h"
#include "paths.h"
#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/scratchhost.h"
#include "support/testdata.h"
#include "tos.h"
#include "host/hosttime.h"
#include "io/nvram.h"
#include "io/printer.h"
#include "io/rtc.h"

namespace {

class FixedTime {
public:
	explicit FixedTime(time_t t) { HostTime_UseFixed(t); }
	~FixedTime() { HostTime_UseFixed(0); }
};

std::vector<uint8_t> ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(RealTimeClock, MegaStReadsHostTimeAndKeepsAlarmAndMode)
{
	const time_t when = 1709649479; // 2024-03-05, a Tuesday
	FixedTime fixed(when);
	struct tm local {};
	HostTime_Local(when, &local);

	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_MEGA_ST;
	ASSERT_TRUE(machine.BootRom("rtc_rom"));
	machine.RunVbls(2);
	ASSERT_EQ(machine.ReadByte(0x40F), 1) << "the program did not finish";

	EXPECT_EQ(machine.ReadByte(0x400), 0xFA); // alarm minutes: written value | 0xF0
	EXPECT_EQ(machine.ReadByte(0x401), 0xF1); // mode register with its upper bits set
	const int expected[] = {local.tm_min % 10,        local.tm_min / 10,        local.tm_hour / 10,
	                        local.tm_hour % 10,       local.tm_wday,            local.tm_mday / 10,
	                        local.tm_mday % 10,       (local.tm_mon + 1) / 10,  (local.tm_mon + 1) % 10,
	                        (local.tm_year - 80) / 10, local.tm_year % 10};
	for (int i = 0; i < 11; i++)
		EXPECT_EQ(machine.ReadByte(0x402 + i), expected[i]) << "register " << i;
	// 2024 is 44 years after 1980.
	EXPECT_EQ(machine.ReadByte(0x40B), 4);
	EXPECT_EQ(machine.ReadByte(0x40C), 4);
}

TEST(RealTimeClock, PlainStHasNoClockChip)
{
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_ST;
	ASSERT_TRUE(machine.BootRom("rtc_rom"));
	machine.RunVbls(2);
	ASSERT_EQ(machine.ReadByte(0x40F), 1);
	EXPECT_EQ(machine.ReadByte(0x400), 0xFF);
	EXPECT_EQ(machine.ReadByte(0x401), 0xFF);
}

// The NVRAM with a fresh user folder (~/.dovrin below a scratch HOME).
class Nvram : public ::testing::Test {
protected:
	Nvram() : host("nvram"), saved(Config)
	{
		Configuration_SetDefaults();
		std::filesystem::create_directories(host.home_ + "/.dovrin");
		Paths_Init((host.bin_ + "/dovrin").c_str());
		file = host.home_ + "/.dovrin/dovrin.nvram";
	}
	~Nvram() override { Config = saved; }

	static uint8_t Register(int index)
	{
		AtariMemory[0xFF8961] = static_cast<uint8_t>(index);
		NVRAM_WriteIndex();
		NVRAM_ReadData();
		return AtariMemory[0xFF8963];
	}
	static void WriteRegister(int index, uint8_t value)
	{
		AtariMemory[0xFF8961] = static_cast<uint8_t>(index);
		NVRAM_WriteIndex();
		AtariMemory[0xFF8963] = value;
		NVRAM_WriteData();
	}
	static uint8_t Sum()
	{
		uint8_t sum = 0;
		for (int i = 14; i < 62; i++)
			sum = static_cast<uint8_t>(sum + NvramImage[i]);
		return sum;
	}

	ScratchHost host;
	ConfigParams saved;
	std::string file;
};

TEST_F(Nvram, MissingOrShortFileGivesDefaultsForTheMonitor)
{
	struct Case {
		int monitor;
		const char *file; // contents written first (nullptr: no file)
		uint8_t byte28, byte29;
	} cases[] = {
	    {MONITOR_TYPE_RGB, nullptr, 0x01, 0x2A},
	    {MONITOR_TYPE_MONO, nullptr, 0x01, 0x2A},
	    {MONITOR_TYPE_VGA, nullptr, 0x00, 0x1A},
	    {MONITOR_TYPE_RGB, "49", 0x01, 0x2A}, // a 49-byte file is refused
	};
	for (const Case &c : cases) {
		std::remove(file.c_str());
		if (c.file)
			Guest_WriteFile(file, std::vector<uint8_t>(49, 0x55));
		Config.Screen.nMonitorType = c.monitor;
		FileCapture log(LogFile);
		NVRAM_Load();
		EXPECT_EQ(NvramImage[28], c.byte28) << c.monitor;
		EXPECT_EQ(NvramImage[29], c.byte29) << c.monitor;
		EXPECT_EQ(NvramImage[63], Sum());
		EXPECT_EQ(NvramImage[62], static_cast<uint8_t>(~Sum()));
		if (c.file) {
			EXPECT_NE(log.Text().find("ERROR: NVRAM loading from '" + file + "' failed"), std::string::npos)
			    << log.Text();
		}
	}
}

// A file of more than the fifty bytes is no NVRAM file of this machine:
// it is refused, and never cut to fifty bytes at exit.
TEST_F(Nvram, OversizedFileIsRefusedAndLeftAsItIs)
{
	const std::vector<uint8_t> big(60, 0x55);
	ASSERT_TRUE(Guest_WriteFile(file, big));
	FileCapture log(LogFile);
	NVRAM_Load();
	EXPECT_NE(log.Text().find("ERROR: NVRAM loading from '" + file + "' failed"), std::string::npos) << log.Text();
	EXPECT_EQ(NvramImage[29], 0x2A) << "the defaults";
	WriteRegister(20, 0x42);
	EXPECT_FALSE(NVRAM_Save()) << "this run's NVRAM is not saved: the shut-down says so";
	EXPECT_EQ(ReadFile(file), big);
}

TEST_F(Nvram, SavedFileIsTheFiftyRamBytesAndLoadsBack)
{
	std::remove(file.c_str());
	NVRAM_Load();
	WriteRegister(20, 0x42);
	WriteRegister(63, 0x99); // the checksum bytes take writes unchecked
	NVRAM_Save();
	const std::vector<uint8_t> bytes = ReadFile(file);
	ASSERT_EQ(bytes.size(), 50u);
	EXPECT_EQ(bytes[20 - 14], 0x42);
	EXPECT_EQ(bytes[63 - 14], 0x99);

	NvramImage[20] = 0;
	NVRAM_Load();
	EXPECT_EQ(Register(20), 0x42);
	EXPECT_EQ(Register(63), 0x99);
}

TEST_F(Nvram, RegistersIndexClockAndControl)
{
	const time_t when = 1709649479;
	FixedTime fixed(when);
	struct tm local {};
	HostTime_Local(when, &local);
	NVRAM_Load();

	EXPECT_EQ(Register(0), local.tm_sec);
	EXPECT_EQ(Register(2), local.tm_min);
	EXPECT_EQ(Register(4), local.tm_hour);
	EXPECT_EQ(Register(7), local.tm_mday);
	EXPECT_EQ(Register(8), local.tm_mon + 1);
	EXPECT_EQ(Register(9), local.tm_year - 68);
	EXPECT_EQ(Register(13), 0x80);
	// Control register A's update bit alternates with every read.
	const uint8_t first = Register(10);
	EXPECT_EQ(Register(10), first ^ 0x80);
	EXPECT_EQ(Register(10), first);

	// An index of 64 or more is refused and the previous index kept.
	AtariMemory[0xFF8961] = 20;
	NVRAM_WriteIndex();
	FileCapture log(LogFile);
	AtariMemory[0xFF8961] = 64;
	NVRAM_WriteIndex();
	NVRAM_ReadIndex();
	EXPECT_EQ(AtariMemory[0xFF8961], 20);
	EXPECT_NE(log.Text().find("NVRAM: trying to set out-of-bound position (64)"), std::string::npos);
}

TEST_F(Nvram, TooLongUserFolderKeepsTheNvramInMemory)
{
	// A user folder whose path fits but leaves no room for the file name:
	// nothing is written anywhere, in particular not into the working folder.
	const size_t root = TestData_ScratchDir("deep").size();
	ScratchHost deep("deep", std::string(252 - root - 1, 'h'));
	ASSERT_EQ(strlen(getenv("HOME")), 252u);
	FileCapture log(LogFile);
	NVRAM_Load();
	EXPECT_STREQ(NvramPath, "");
	NVRAM_Save();
	EXPECT_FALSE(std::filesystem::exists(deep.work_ + "/dovrin.nvram"));
	EXPECT_NE(log.Text().find("kept in memory"), std::string::npos) << log.Text();
}

TEST_F(Nvram, ExtendedVdiModeSetsTheVideoWordAtEveryReset)
{
	Config.Screen.bUseExtVdiResolutions = true;
	Config.Screen.nVdiWidth = 640;
	Config.Screen.nVdiColors = 2; // 16 colours: 4 planes
	ASSERT_TRUE(TOS_ExtVdiActive());
	NVRAM_Load();
	WriteRegister(29, 0x33);
	NVRAM_Reset();
	EXPECT_EQ(Register(29), 0x0A);
	EXPECT_EQ(Register(28), 0x01);
	EXPECT_EQ(NvramImage[63], Sum());
}

class Printer : public ::testing::Test {
protected:
	Printer() : host("printer"), saved(Config)
	{
		Configuration_SetDefaults();
		file = host.root_ + "/print.txt";
		snprintf(Config.Printer.szPrintToFileName, sizeof Config.Printer.szPrintToFileName, "%s", file.c_str());
		Config.Printer.bEnablePrinting = true;
	}
	~Printer() override
	{
		Printer_UnInit();
		Config = saved;
	}
	ScratchHost host;
	ConfigParams saved;
	std::string file;
};

TEST_F(Printer, FlushedEachFrameClosedAfter200IdleFramesThenAppended)
{
	Printer_Init();
	ASSERT_TRUE(Config.Printer.bEnablePrinting);
	ASSERT_TRUE(Printer_TransferByteTo('A'));
	Printer_CheckIdle(); // flush
	EXPECT_EQ(ReadFile(file), std::vector<uint8_t>{'A'});
	for (int i = 0; i < 199; i++)
		Printer_CheckIdle();
	// Still open after 199 idle frames: removing the file now leaves the
	// open handle writing to it, so the next byte does not reappear.
	std::remove(file.c_str());
	ASSERT_TRUE(Printer_TransferByteTo('B'));
	for (int i = 0; i < 201; i++)
		Printer_CheckIdle(); // flushed, then closed at the 200th idle frame
	EXPECT_FALSE(std::filesystem::exists(file));
	// The next job opens the file again and appends to it.
	Guest_WriteFile(file, {'X'});
	ASSERT_TRUE(Printer_TransferByteTo('C'));
	Printer_CheckIdle();
	EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{'X', 'C'}));
}

TEST_F(Printer, BadFolderOrFileDisablesPrinting)
{
	struct Case {
		std::string name;
		bool init_disables;
		const char *message;
	} cases[] = {
	    {host.root_ + "/missing/print.txt", true, "Printer output file directory inaccessible. Printing disabled."},
	    {"print-here.txt", false, nullptr}, // no folder part: nothing to check
	    {host.root_, false, "Printer output file open failed. Printing disabled."}, // a folder
	};
	for (const Case &c : cases) {
		snprintf(Config.Printer.szPrintToFileName, sizeof Config.Printer.szPrintToFileName, "%s", c.name.c_str());
		Config.Printer.bEnablePrinting = true;
		FileCapture log(LogFile);
		Printer_Init();
		EXPECT_EQ(Config.Printer.bEnablePrinting, !c.init_disables) << c.name;
		if (!c.init_disables && c.message) {
			EXPECT_FALSE(Printer_TransferByteTo('A'));
			EXPECT_FALSE(Config.Printer.bEnablePrinting);
		}
		if (c.message) {
			EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.name << ": " << log.Text();
		}
		Printer_UnInit();
		std::remove((host.work_ + "/print-here.txt").c_str());
	}
}

// TOS sets up port A while it boots; with printing on, nothing reaches the
// printer until a program prints.
TEST_F(Printer, BootingTosPrintsNothing)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const ConfigPrinter printer = Config.Printer;
	GuestMachine m;
	m.Cfg().Printer = printer;
	ASSERT_TRUE(m.BootTos(TestData_Path("tos/etos256us.img")));
	Printer_Init();
	m.RunVbls(100);
	Printer_UnInit();
	EXPECT_EQ(ReadFile(file), std::vector<uint8_t>{});
}

// TOS's way of printing: port B holds the byte, a strobe pulse on port A
// hands it to the printer.
TEST_F(Printer, GuestPrintsThroughThePsgStrobe)
{
	const ConfigPrinter printer = Config.Printer;
	GuestMachine m;
	m.Cfg().Printer = printer;
	ASSERT_TRUE(m.BootRom("printer_rom"));
	Printer_Init();
	m.RunVbls(2);
	ASSERT_EQ(m.ReadLong(0x400), 0x600DF00Du);
	Printer_UnInit();
	EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{'H', 'i', '\r', '\n'}));
}
