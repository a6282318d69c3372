#include "memorysnapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/capture.h"
#include "support/gzfile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "cpu/cpuconfig.h"
#include "debug/breakcond.h"
#include "gui/control.h"
#include "main.h"
#include "memory.h"
#include "support/testdata.h"
#include "video/video.h"
#include "support/tosimage.h"

namespace {

std::vector<uint8_t> ReadRaw(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteRaw(const std::string &path, const std::vector<uint8_t> &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}



std::vector<std::string> FolderEntries(const std::string &dir)
{
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(dir))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

const std::vector<uint8_t> Header = { 0x32, 0x2E, 0x30, 0x2E, 0x30, 0x00, 0x02 };
// The configuration block: seven 260-byte names and the ACSI devices' eight,
// four flags with them, and the numbers and flags of the machine.
constexpr size_t ConfigBlockSize = 3973;

// Collects what the snapshot code tells the user (log and alerts).
class MemorySnapShotTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_level = TextLogLevel;
		TextLogLevel = LOG_INFO; // the messages of the restore, not the TOS loader's debug lines
		CycInt_Clear();
		pending_handler = nullptr; // a clear keeps the previous one
		Video_StartInterrupts(0); // a running machine always has its frame event
		GlobalCpuClock = 0;
		// The snapshot carries the CPU: the default ST's.
		saved_cpu = current_cpu_config;
		saved_config = Config;
		Configuration_SetDefaults();
		current_cpu_config = pending_cpu_config = cpu_config_cycle_exact_68000();
		// The ST RAM of the default machine, as its boot gives it.
		saved_st_ram = STRamSize;
		STRamSize = 1u << 20;
		// A restore cold-boots the machine: it needs a TOS image.
		saved_tos = Config.Rom;
		snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s",
		         TestTos_WriteSpinning(TestData_ScratchDir("snapshot_tos") + "/tos.img").c_str());
	}
	void TearDown() override
	{
		TextLogLevel = saved_level;
		Config.Rom = saved_tos;
		current_cpu_config = pending_cpu_config = saved_cpu;
		Config = saved_config;
		STRamSize = saved_st_ram;
		CycInt_Clear();
		GlobalCpuClock = 0;
	}
	// What has been logged since the last call.
	std::string TakeLog() { return log.Take(); }

	FileCapture log{LogFile};
	int saved_level = 0;
	uint32_t saved_st_ram = 0;
	ConfigRom saved_tos{};
	CpuConfig saved_cpu{};
	ConfigParams saved_config{};
};

TEST_F(MemorySnapShotTest, SavedFileIsGzipWithHeaderAndEndMarker)
{
	const std::string dir = TestData_ScratchDir("snapshot_header");
	const std::string path = dir + "/state.sav";
	MemorySnapShot_SaveFile(path.c_str(), false);
	EXPECT_EQ(TakeLog(), "Memory state file saved: " + path + "\n");

	const std::vector<uint8_t> raw = ReadRaw(path);
	ASSERT_GE(raw.size(), 2u);
	EXPECT_EQ(raw[0], 0x1F); // gzip magic
	EXPECT_EQ(raw[1], 0x8B);
	const std::vector<uint8_t> bytes = TestGz_Read(path);
	ASSERT_GE(bytes.size(), Header.size() + 4);
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7), Header);
	EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{ 0xEF, 0xBE, 0xAD, 0xDE }));
	EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{ "state.sav" }); // no temporary left

	MemorySnapShot_RestoreFile(path.c_str(), true);
	EXPECT_EQ(TakeLog(), "Memory state file restored: " + path + "\n");
}

// The debugger's breakpoints go to a file beside the snapshot; a restore
// replaces the breakpoints with those, their options included.
TEST_F(MemorySnapShotTest, BreakpointsTravelBesideTheSnapshot)
{
	const std::string dir = TestData_ScratchDir("snapshot_breakpoints");
	const std::string path = dir + "/state.sav";
	testing::internal::CaptureStderr();
	ASSERT_TRUE(BreakCond_Command("pc = $1000 :once :trace", false));
	MemorySnapShot_SaveFile(path.c_str(), false);
	BreakCond_Command("all", false);
	ASSERT_TRUE(BreakCond_Command("d0 = 1", false));
	MemorySnapShot_RestoreFile(path.c_str(), false);
	testing::internal::GetCapturedStderr();
	std::ifstream saved(path + ".debug");
	const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, "b pc = $1000 :once :trace\n");
	testing::internal::CaptureStderr();
	BreakCond_Command(nullptr, false);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "1 conditional CPU breakpoints:\n   1:\tpc = $1000 :once :trace\n");

	// Without breakpoints the file beside the snapshot goes away
	testing::internal::CaptureStderr();
	BreakCond_Command("all", false);
	MemorySnapShot_SaveFile(path.c_str(), false);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"state.sav"});
	TakeLog();
}

TEST_F(MemorySnapShotTest, FileOfAnotherVersionIsRefusedAndChangesNothing)
{
	const std::string path = TestData_ScratchDir("snapshot_version") + "/state.sav";
	GlobalCpuClock = 4242;
	MemorySnapShot_SaveFile(path.c_str(), false);
	const std::vector<uint8_t> good = TestGz_Read(path);
	TakeLog();
	const std::string version_alert =
		"Unable to restore Dovrin memory state.\nGiven state file is compatible only with\nDovrin version 2.0.0.\n";
	const std::string core_alert =
		"Unable to restore Dovrin memory state.\nGiven state file is for different Dovrin\nCPU core version.\n";

	struct Row {
		const char *name;
		std::function<void(std::vector<uint8_t> &)> change;
		std::string alert;
	};
	const Row rows[] = {
		{ "version 2.0.1", [](std::vector<uint8_t> &b) { b[4] = '1'; }, version_alert },
		{ "version text without its zero", [](std::vector<uint8_t> &b) { b[5] = '1'; }, version_alert },
		{ "layout version 3", [](std::vector<uint8_t> &b) { b[6] = 3; }, core_alert },
		{ "layout version 0", [](std::vector<uint8_t> &b) { b[6] = 0; }, core_alert },
		{ "empty stream", [](std::vector<uint8_t> &b) { b.clear(); }, version_alert },
		{ "header cut after the version", [](std::vector<uint8_t> &b) { b.resize(6); }, core_alert },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<uint8_t> bytes = good;
		row.change(bytes);
		ASSERT_TRUE(TestGz_Write(path, bytes));
		GlobalCpuClock = 1;
		MemorySnapShot_RestoreFile(path.c_str(), false);
		EXPECT_EQ(TakeLog(), row.alert + "Unable to restore memory state from file: " + path + "\n");
		EXPECT_EQ(GlobalCpuClock, 1);
	}
}

TEST_F(MemorySnapShotTest, CutOrDamagedSnapshotReportsAFailedRestore)
{
	const std::string path = TestData_ScratchDir("snapshot_truncated") + "/state.sav";
	GlobalCpuClock = 4242;
	MemorySnapShot_SaveFile(path.c_str(), false);
	const std::vector<uint8_t> compressed = ReadRaw(path);
	const std::vector<uint8_t> good = TestGz_Read(path);
	TakeLog();

	struct Row {
		const char *name;
		std::function<void()> write;
		int blocks_read; // the counters' block came through: 1 yes, 0 no, -1 depends on the compressor
		const char *said = ""; // what the restore says before its failure
	};
	const Row rows[] = {
		{ "end marker missing", [&] { ASSERT_TRUE(TestGz_Write(path, std::vector<uint8_t>(good.begin(), good.end() - 4))); }, 1 },
		{ "end marker cut in half", [&] { ASSERT_TRUE(TestGz_Write(path, std::vector<uint8_t>(good.begin(), good.end() - 2))); }, 1 },
		{ "wrong end marker", [&] {
			  std::vector<uint8_t> b = good;
			  b.back() = 0xDF;
			  ASSERT_TRUE(TestGz_Write(path, b));
		  }, 1 },
		{ "compressed file cut in half", [&] {
			  WriteRaw(path, std::vector<uint8_t>(compressed.begin(), compressed.begin() + compressed.size() / 2));
		  }, -1 },
		{ "stream cut inside the counters", [&] { ASSERT_TRUE(TestGz_Write(path, std::vector<uint8_t>(good.begin(), good.begin() + 20))); }, 0 },
		{ "RAM size no machine holds: the blocks after it are not read", [&] {
			  std::vector<uint8_t> b = good;
			  b[7 + ConfigBlockSize + 18 + 3] = 0x7F; // the ST RAM size after the header, configuration and TOS blocks
			  ASSERT_TRUE(TestGz_Write(path, b));
		  }, 0, "The memory state holds 2081792 KB of ST RAM, its machine has 1024 KB: not restored.\n" },
		{ "scheduler without its frame event", [&] {
			  // A snapshot of a machine whose scheduler lost its frame event.
			  CycInt_Clear();
			  GlobalCpuClock = 4242;
			  MemorySnapShot_SaveFile(path.c_str(), false);
			  TakeLog();
		  }, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		row.write();
		GlobalCpuClock = 1;
		CycInt_Clear(); // no event: only the cold boot after the failure gives one
		MemorySnapShot_RestoreFile(path.c_str(), true);
		EXPECT_EQ(TakeLog(), std::string(row.said) + "Full memory state restore failed!\nPlease reboot emulation.\n");
		if (row.blocks_read >= 0) {
			EXPECT_EQ(GlobalCpuClock, row.blocks_read ? 4242 : 1);
		}
		// The machine was cold-booted: its first scanline has just begun.
		EXPECT_TRUE(CycInt_IsActive(CYCINT_ID_VIDEO_HBL));
		EXPECT_LE(CycInt_CyclesPassed(CYCINT_ID_VIDEO_HBL, CYCINT_CYCLES_CPU), 512);
	}
}

// The configuration block leads the stream: a value the emulator cannot run
// with fails the restore and leaves the configuration as it was.
TEST_F(MemorySnapShotTest, ConfigurationBlockWithImpossibleValuesIsRefused)
{
	const std::string path = TestData_ScratchDir("snapshot_config") + "/state.sav";
	Config.System.nModelType = MACHINE_STE;
	Config.System.nCpuLevel = 0;
	MemorySnapShot_SaveFile(path.c_str(), false);
	const std::vector<uint8_t> good = TestGz_Read(path);
	TakeLog();
	// Header 7, two names 2 x 260, two sizes, two floppy drives (2 x 525),
	// the hard-disk flag and folder (261), eight ACSI devices (8 x 261), then
	// the monitor, VDI flag and three VDI numbers (17).
	constexpr size_t CPU_LEVEL = 7 + 520 + 8 + 1050 + 261 + 2088 + 17;
	constexpr size_t MODEL = CPU_LEVEL + 4 + 4 + 1;
	static_assert(MODEL + 4 + 16 == 7 + ConfigBlockSize, "the model is 16 bytes before the block's end");
	ASSERT_GT(good.size(), MODEL + 4);
	ASSERT_EQ(good[MODEL], MACHINE_STE);

	struct Row {
		const char *name;
		size_t offset;
		std::vector<uint8_t> bytes;
	} rows[] = {
		{"machine type 9", MODEL, {9, 0, 0, 0}},
		{"machine type -1", MODEL, {0xFF, 0xFF, 0xFF, 0xFF}},
		{"CPU level 9", CPU_LEVEL, {9, 0, 0, 0}},
		{"TOS name without its end", 7, std::vector<uint8_t>(260, 'A')},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<uint8_t> bad = good;
		std::copy(row.bytes.begin(), row.bytes.end(), bad.begin() + static_cast<long>(row.offset));
		ASSERT_TRUE(TestGz_Write(path, bad));
		Config.System.nModelType = MACHINE_ST;
		const std::string tos = Config.Rom.szTosImageFileName;
		MemorySnapShot_RestoreFile(path.c_str(), false);
		EXPECT_EQ(TakeLog(), "Full memory state restore failed!\nPlease reboot emulation.\n");
		EXPECT_EQ(Config.System.nModelType, MACHINE_ST);
		EXPECT_EQ(Config.System.nCpuLevel, 0);
		EXPECT_EQ(Config.Rom.szTosImageFileName, tos);
	}
}

// A snapshot a guest restores through the remote control (XBIOS 255) may
// be the guest's own work in the shared folder: a ROM image it names other
// than the one in use must lie in that folder too, or nothing is restored.
// The user's own restore takes it as it stands.
TEST_F(MemorySnapShotTest, ARemoteRestoreTakesNoRomImageFromOutsideTheSharedFolder)
{
	const std::string dir = TestData_ScratchDir("snapshot_remote");
	const TestData_RemovedAtEnd removed{dir};
	const std::string drive = dir + "/drive";
	std::filesystem::create_directories(drive);
	const std::string outside_tos = TestTos_WriteSpinning(dir + "/outside.img");
	const std::string shared_tos = TestTos_WriteSpinning(drive + "/TOS.IMG");
	Config.HardDisk.bUseHardDiskDirectory = true;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", drive.c_str());
	const std::string path = drive + "/STATE.SAV";
	MemorySnapShot_SaveFile(path.c_str(), false);
	const std::vector<uint8_t> good = TestGz_Read(path);
	ASSERT_GT(good.size(), 7u + 260);
	const std::string own_tos = Config.Rom.szTosImageFileName;
	// The snapshot with another TOS name (offset 7, 260 bytes)
	const auto with_tos = [&](const std::string &name) {
		std::vector<uint8_t> bytes = good;
		std::fill(bytes.begin() + 7, bytes.begin() + 7 + 260, 0);
		std::copy(name.begin(), name.end(), bytes.begin() + 7);
		return TestGz_Write(path, bytes);
	};
	const auto remote_restore = [&] {
		testing::internal::CaptureStderr();
		Control_ProcessCommands(("dovrin-debug stateload " + path).c_str());
		testing::internal::GetCapturedStderr();
		return TakeLog();
	};
	TakeLog();

	ASSERT_TRUE(with_tos(outside_tos));
	std::string log_text = remote_restore();
	EXPECT_NE(log_text.find("Remote control: 'snapshot TOS image' with '" + outside_tos +
	                        "' refused: it lies outside the shared host folder"), std::string::npos) << log_text;
	EXPECT_NE(log_text.find("Full memory state restore failed!"), std::string::npos) << log_text;
	EXPECT_EQ(Config.Rom.szTosImageFileName, own_tos);

	ASSERT_TRUE(with_tos(shared_tos));
	log_text = remote_restore();
	EXPECT_NE(log_text.find("Memory state file restored: " + path), std::string::npos) << log_text;
	EXPECT_EQ(Config.Rom.szTosImageFileName, shared_tos);

	ASSERT_TRUE(with_tos(outside_tos));
	MemorySnapShot_RestoreFile(path.c_str(), false);
	EXPECT_EQ(TakeLog(), "Memory state file restored: " + path + "\n");
	EXPECT_EQ(Config.Rom.szTosImageFileName, outside_tos);
}

// --memstate given while the machine runs (a remote line's, the
// debugger's setopt) restores its snapshot then and there.
TEST_F(MemorySnapShotTest, AMemstateOptionAtRunTimeRestoresItsSnapshot)
{
	const std::string dir = TestData_ScratchDir("snapshot_memstate");
	const TestData_RemovedAtEnd removed{dir};
	Config.HardDisk.bUseHardDiskDirectory = true;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", dir.c_str());
	const std::string path = dir + "/STATE.SAV";
	for (const std::string &line : {"dovrin-option --memstate " + path, "dovrin-debug setopt --memstate " + path}) {
		SCOPED_TRACE(line);
		AtariMemory[0x10000] = 0x5A;
		MemorySnapShot_SaveFile(path.c_str(), false);
		AtariMemory[0x10000] = 0;
		TakeLog();
		testing::internal::CaptureStderr();
		Control_ProcessCommands(line.c_str());
		testing::internal::GetCapturedStderr();
		const std::string log_text = TakeLog();
		EXPECT_NE(log_text.find("Memory state file restored: " + path), std::string::npos) << log_text;
		EXPECT_EQ(AtariMemory[0x10000], 0x5A);
	}
}

TEST_F(MemorySnapShotTest, FilesThatCannotBeOpenedAreReported)
{
	const std::string dir = TestData_ScratchDir("snapshot_open");
	const std::string missing = dir + "/missing.sav";
	MemorySnapShot_RestoreFile(missing.c_str(), false);
	EXPECT_EQ(TakeLog(), "File open error: No such file or directory\n"
	                     "Unable to restore memory state from file: " + missing + "\n");

	MemorySnapShot_RestoreFile(dir.c_str(), false);
	EXPECT_EQ(TakeLog(), "File open error: Is a directory\n"
	                     "Unable to restore memory state from file: " + dir + "\n");

	// A FIFO is neither waited on nor replaced.
	const std::string fifo = dir + "/fifo.sav";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	MemorySnapShot_RestoreFile(fifo.c_str(), false);
	EXPECT_EQ(TakeLog(), "File '" + fifo + "' is not a regular file!\nFile open error: Invalid argument\n"
	                     "Unable to restore memory state from file: " + fifo + "\n");
	MemorySnapShot_SaveFile(fifo.c_str(), false);
	EXPECT_EQ(TakeLog(), "Save file open error: Invalid argument\n"
	                     "Unable to save memory state to file: " + fifo + "\n");
	EXPECT_TRUE(std::filesystem::is_fifo(fifo));
	std::filesystem::remove(fifo);

	const std::string nowhere = dir + "/no/such/folder/state.sav";
	MemorySnapShot_SaveFile(nowhere.c_str(), false);
	EXPECT_EQ(TakeLog(), "Save file open error: No such file or directory\n"
	                     "Unable to save memory state to file: " + nowhere + "\n");
	EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{});
}

TEST_F(MemorySnapShotTest, FailedSaveLeavesTheOldFileAsItWas)
{
	const std::string dir = TestData_ScratchDir("snapshot_atomic");
	const std::string path = dir + "/state.sav";
	WriteRaw(path, { 'o', 'l', 'd' });

	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	MemorySnapShot_PutU32(1);
	MemorySnapShot_MarkFailed(); // a block that could not be saved
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_EQ(ReadRaw(path), (std::vector<uint8_t>{ 'o', 'l', 'd' }));
	EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{ "state.sav" });

	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	MemorySnapShot_PutU32(1);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(TestGz_Read(path), (std::vector<uint8_t>{ 0x32, 0x2E, 0x30, 0x2E, 0x30, 0x00, 0x02, 1, 0, 0, 0 }));
	EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{ "state.sav" });
}

TEST_F(MemorySnapShotTest, FixedWidthValuesAreLittleEndian)
{
	const std::string path = TestData_ScratchDir("snapshot_values") + "/values.sav";
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	MemorySnapShot_PutU8(0x12);
	MemorySnapShot_PutU16(0x3456);
	MemorySnapShot_PutU32(0x789ABCDE);
	MemorySnapShot_PutU64(0x0102030405060708);
	MemorySnapShot_Skip(2); // leaves zeros
	uint8_t raw[3] = { 0xA1, 0xA2, 0xA3 };
	EXPECT_TRUE(MemorySnapShot_Transfer(raw, 3));
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	std::vector<uint8_t> expected = Header;
	const std::vector<uint8_t> values = { 0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78,
	                                      8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0xA1, 0xA2, 0xA3 };
	expected.insert(expected.end(), values.begin(), values.end());
	EXPECT_EQ(TestGz_Read(path), expected);

	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	EXPECT_EQ(MemorySnapShot_GetU8(), 0x12);
	EXPECT_EQ(MemorySnapShot_GetU16(), 0x3456);
	EXPECT_EQ(MemorySnapShot_GetU32(), 0x789ABCDEu);
	EXPECT_EQ(MemorySnapShot_GetU64(), 0x0102030405060708u);
	MemorySnapShot_Skip(2);
	EXPECT_EQ(MemorySnapShot_GetU8(), 0xA1);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	// Past the end: the missing bytes read as zeros and the restore fails.
	uint8_t tail[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
	EXPECT_FALSE(MemorySnapShot_Transfer(tail, 4));
	EXPECT_EQ(std::vector<uint8_t>(tail, tail + 4), (std::vector<uint8_t>{ 0xA2, 0xA3, 0, 0 }));
	EXPECT_EQ(MemorySnapShot_GetU32(), 0u);
	EXPECT_TRUE(MemorySnapShot_HasFailed());
	EXPECT_FALSE(MemorySnapShot_CloseFile());

	// Without an open stream the transfers do nothing.
	uint8_t untouched = 0x5A;
	EXPECT_TRUE(MemorySnapShot_Transfer(&untouched, 1));
	EXPECT_EQ(untouched, 0x5A);
	EXPECT_EQ(MemorySnapShot_GetU16(), 0);
}

} // namespace
