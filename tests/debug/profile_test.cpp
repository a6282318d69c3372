// The CPU profiler's edges: where each address is counted, counters that
// stick at their maximum, the loop file's line, and the profile command
// without data, on the DSP and with a file that cannot be written.
#include "debug/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cycles.h"
#include "cpu/caches.h"
#include "file.h"
#include "memory.h"
#include "tos.h"
#include "debug/debugcpu.h"
#include "debug/debugtest.h"
#include "debug/debugui.h"
#include "support/testdata.h"
#include "video/video.h"

namespace {

TEST(ProfileCpuMap, AddressesMapToTheirRecords)
{
	struct Case {
		ProfileCpuMap map;
		uint32_t records;
		uint32_t address, index; // index Records() - 1: outside every area
	};
	constexpr ProfileCpuMap st_e00000{0x100000, 0xE00000, 0x40000, 0};
	constexpr ProfileCpuMap st_fc0000{0x100000, 0xFC0000, 0x30000, 0};
	constexpr ProfileCpuMap tt{0x400000, 0xE00000, 0x80000, 0x1000000};
	constexpr uint32_t st_records = (0x40000 + 0x100000 + 0x20000) / 2 + 1;
	constexpr uint32_t fc_records = (0x30000 + 0x100000 + 0x20000) / 2 + 1;
	constexpr uint32_t tt_records = (0x80000 + 0x400000 + 0x20000) / 2 + 16 * 0x80000 + 1;
	const Case cases[] = {
		{st_e00000, st_records, 0x000400, 0x200},
		{st_e00000, st_records, 0x0FFFFE, 0x7FFFF},
		{st_e00000, st_records, 0xE00010, 0x80008},
		{st_e00000, st_records, 0xE3FFFE, (0x100000 + 0x3FFFE) / 2},
		{st_e00000, st_records, 0xFA0000, (0x100000 + 0x40000) / 2}, // the cartridge after TOS
		{st_e00000, st_records, 0xFBFFFE, (0x100000 + 0x40000 + 0x1FFFE) / 2},
		{st_e00000, st_records, 0x100000, st_records - 1}, // above ST RAM
		{st_e00000, st_records, 0xFC0000, st_records - 1},
		{st_fc0000, fc_records, 0xFA0000, 0x100000 / 2}, // the cartridge before TOS
		{st_fc0000, fc_records, 0xFC0000, (0x100000 + 0x20000) / 2},
		{st_fc0000, fc_records, 0xFEFFFE, (0x100000 + 0x20000 + 0x2FFFE) / 2},
		{st_fc0000, fc_records, 0xE00000, fc_records - 1},
		{tt, tt_records, 0x1000000, (0x400000 + 0x80000 + 0x20000) / 2},
		{tt, tt_records, 0x1FFFFFE, (0x400000 + 0x80000 + 0x20000 + 0xFFFFFE) / 2},
		{tt, tt_records, 0x2000000, tt_records - 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << "address 0x" << c.address << " TOS 0x" << c.map.tos_address);
		EXPECT_EQ(c.map.Records(), c.records);
		EXPECT_EQ(c.map.Index(c.address), c.index);
		if (c.index != c.records - 1) {
			EXPECT_EQ(c.map.Address(c.index), c.address);
		}
	}
	// A listing from an address outside the areas starts at the next area
	EXPECT_EQ(st_e00000.IndexAtOrAbove(0x100000), st_e00000.Index(0xE00000));
	EXPECT_EQ(st_fc0000.IndexAtOrAbove(0xE00000), st_fc0000.Index(0xFA0000));
	EXPECT_EQ(tt.IndexAtOrAbove(0xFC0000), tt.Index(0x1000000));
}

// The profiler on a 4 MB ST with TOS at 0xE00000, driven through the
// console and the CPU hook as the run loop calls it
class Profile : public DebugTest {
protected:
	void SetUp() override
	{
		DebugTest::SetUp();
		saved_clock = GlobalCpuClock;
		saved_tos[0] = TosImageAddress;
		saved_tos[1] = TosImageSize;
		saved_tos[2] = STRamSize;
		TosImageAddress = 0xE00000;
		TosImageSize = 0x40000;
		STRamSize = 0x400000;
		DebugUI_Init();
	}
	void TearDown() override
	{
		Run("profile off");
		Run("profile loops");
		Leave();
		GlobalCpuClock = saved_clock;
		TosImageAddress = saved_tos[0];
		TosImageSize = saved_tos[1];
		STRamSize = saved_tos[2];
		DebugTest::TearDown();
	}
	// A console line; its standard error (and output, when asked)
	static std::string Run(const char *line, std::string *out = nullptr)
	{
		testing::internal::CaptureStderr();
		testing::internal::CaptureStdout();
		DebugUI_DispatchLine(line);
		const std::string text = testing::internal::GetCapturedStdout();
		if (out != nullptr)
			*out = text;
		return testing::internal::GetCapturedStderr();
	}
	// Leaving and entering the console start and stop a run
	static std::string Leave()
	{
		testing::internal::CaptureStdout();
		DebugCpu_UpdateActive();
		return testing::internal::GetCapturedStdout();
	}
	static std::string Enter()
	{
		testing::internal::CaptureStderr();
		testing::internal::CaptureStdout();
		DebugCpu_PrepareEntry();
		testing::internal::GetCapturedStdout();
		return testing::internal::GetCapturedStderr();
	}
	// The instruction at the PC takes `cycles` and the next one is at `next`
	static void Execute(uint32_t cycles, uint32_t next)
	{
		GlobalCpuClock += cycles;
		m68k_setpc(next);
		DebugCpu_InstructionHook();
	}
	int64_t saved_clock = 0;
	uint32_t saved_tos[3] = {};
};

TEST_F(Profile, CountersStickAtTheirMaximum)
{
	AtariMemory[0x1000] = 0x4E; // nop, then bra.s back to it
	AtariMemory[0x1001] = 0x71;
	AtariMemory[0x1002] = 0x60;
	AtariMemory[0x1003] = 0xFC;
	Run("profile on");
	m68k_setpc(0x1000);
	EXPECT_EQ(Leave(), "Allocated CPU profile buffer (35 MB).\n");
	// Three long waits at the nop (as a STOP would take) pass 2^32 cycles
	for (int i = 0; i < 3; i++) {
		Execute(0x80000000u, 0x1002);
		Execute(10, 0x1000);
	}
	const std::string stats = Enter();
	EXPECT_NE(stats.find("- active instruction addresses:\n  2 (100.00% of all)\n"
	                     "- executed instructions:\n  6 (100.00% of all)\n"), std::string::npos) << stats;
	EXPECT_NE(stats.find("- used cycles:\n  4294967325 (100.00% of all)\n"), std::string::npos) << stats;
	EXPECT_NE(stats.find("s\n  *** COUNTER OVERFLOW! ***\n"), std::string::npos) << stats;

	std::string out;
	Run("profile cycles 2", &out);
	EXPECT_EQ(out, "addr:\t\tcycles:\n"
	               "0x001000\t66.67%\t4294967295 (OVERFLOW)\tnop\n"
	               "0x001002\t 0.00%\t30\tbra.s     $1000\n"
	               "2 CPU addresses listed.\n");
	Run("profile addresses $1000-$1004", &out);
	EXPECT_NE(out.find("\n$00001000 :             nop                                 50.00% (3, 4294967295, 0, 0)\n"),
	          std::string::npos) << out;
	EXPECT_NE(out.find("Disassembled 2 (of active 2) CPU addresses.\n"), std::string::npos) << out;
}

TEST_F(Profile, CacheEventsFillTheListsAndHistograms)
{
	AtariMemory[0x1000] = 0x4E; // nop, then bra.s back to it
	AtariMemory[0x1001] = 0x71;
	AtariMemory[0x1002] = 0x60;
	AtariMemory[0x1003] = 0xFC;
	EXPECT_EQ(Run("profile on"), "Profiling enabled.\n");
	m68k_setpc(0x1000);
	Leave();
	// The cache emulation's events during each instruction
	struct Step { CpuCacheCounters events; const char *warning; };
	const Step steps[] = {
		{{1, 2, 0, 1}, ""},
		{{0, 0, 3, 0}, ""},
		{{1, 9, 0, 0}, "WARNING: unexpected (9 > 7) number of CPU instruction cache misses at 0x1002:\n"
		               "$00001000 : 4e71                               nop "},
		{{0, 0, 1, 0}, ""},
	};
	uint32_t pc = 0x1000;
	for (const Step &step : steps) {
		cpu_cache_counters = step.events;
		pc ^= 2;
		testing::internal::CaptureStderr();
		Execute(4, pc);
		const std::string warning = testing::internal::GetCapturedStderr();
		EXPECT_EQ(warning.substr(0, std::strlen(step.warning)), step.warning);
	}
	Enter();
	// Nine misses in one instruction count as seven, everywhere
	std::string out;
	Run("profile i-misses 1", &out);
	EXPECT_EQ(out, "addr:\t\ti-cache misses:\n0x001000\t100.00%\t9\tnop\n1 CPU addresses listed.\n");
	Run("profile d-hits 2", &out);
	EXPECT_EQ(out, "addr:\t\td-cache hits:\n0x001002\t100.00%\t4\tbra.s     $1000\n"
	               "0x001000\t 0.00%\t0\tnop\n2 CPU addresses listed.\n");
	const auto bar = [](int bin, int hashes, const char *share) {
		char text[100];
		std::snprintf(text, sizeof text, " %2d: %s %s\n", bin, std::string(hashes, '#').c_str(), share);
		return std::string(text);
	};
	EXPECT_EQ(Run("profile caches"),
	          "\nInstruction cache hits per instruction, number of occurrencies:\n" + bar(0, 26, "50.000%") +
	          bar(1, 26, "50.000%") +
	          "\nInstruction cache misses per instruction, number of occurrencies:\n" + bar(0, 26, "50.000%") +
	          bar(2, 13, "25.000%") + bar(7, 13, "25.000%") +
	          "\nData cache hits per instruction, number of occurrencies:\n" + bar(0, 26, "50.000%") +
	          bar(1, 13, "25.000%") + bar(3, 13, "25.000%") +
	          "\nData cache misses per instruction, number of occurrencies:\n" + bar(0, 38, "75.000%") +
	          bar(1, 13, "25.000%"));
}

TEST_F(Profile, LoopFileGetsTheLoopWhenTheProgramGoesPastIt)
{
	const std::string dir = TestData_ScratchDir("loops");
	struct Case {
		const char *limits; // of the loops subcommand
		bool written;
	};
	const Case cases[] = {{"", true}, {" 0 0", true}, {" 16", false}, {" 17", true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.limits);
		const std::string path = dir + "/loops.txt";
		const std::string command = "profile loops " + path + c.limits;
		EXPECT_NE(Run(command.c_str()).find("byte loop profiling enabled to:\n\t" + path + "\n"), std::string::npos);
		Run("profile on");
		m68k_setpc(0x0FF0);
		Leave();
		// Eight instructions from 0x0FF0 to the branch at 0x1000, which
		// jumps back three times
		for (int pass = 0; pass < 4; pass++) {
			for (uint32_t pc = 0x0FF2; pc <= 0x1000; pc += 2)
				Execute(4, pc);
			Execute(10, pass < 3 ? 0x0FF0 : 0x1002);
		}
		Execute(4, 0x1004);
		Enter();
		EXPECT_EQ(Run("profile loops"), "Disabling loop profiling.\n");
		std::string expected = "# <processor> <VBLs from boot> <address> <size> <loops>\n";
		if (c.written)
			expected += "CPU " + std::to_string(VblCounter) + " 0x000ff0 16 3\n";
		EXPECT_EQ(TestData_ReadText(path), expected);
	}
}

TEST_F(Profile, CommandReportsWhatItCannotDo)
{
	const std::string dir = TestData_ScratchDir("profile-command");
	const std::string missing = dir + "/missing/profile.txt";
	const std::string save = "profile save " + missing;
	struct Case {
		const char *line;
		const char *error; // the beginning of standard error
	};
	const Case cases[] = {
		{"profile counts", "ERROR: no CPU profiling data available!\n"},
		{"profile symbols 4", "ERROR: no CPU profiling data available!\n"},
		{"profile addresses", "ERROR: no CPU profiling data available!\n"},
		{"profile stats", "ERROR: no CPU profiling data available!\n"},
		{save.c_str(), "ERROR: opening '"},
		{"profile loops /no/such/dir/loops.txt", "Can't open file '/no/such/dir/loops.txt' (wr=1, rd=0):\n"
		                                         "  No such file or directory\n"
		                                         "ERROR: opening profile loop output file failed, disabling!\n"},
		{"profile on", "Profiling enabled.\n"},
		{"profile off", "Profiling disabled.\n"},
		{"profile stack", "Empty stack.\n"},
		{"profile nosuch", "'profile' - profile CPU code\nUsage:  profile <subcommand> [parameter]\n"},
	};
	Leave(); // a run without profiling leaves no data
	for (const Case &c : cases) {
		const std::string error = Run(c.line);
		EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << c.line << ":\n" << error;
	}
	EXPECT_NE(Run(save.c_str()).find(missing + "' for writing failed!\n"), std::string::npos);
	EXPECT_FALSE(File_Exists(missing.c_str()));

	// The cache lists are the CPU's alone; the DSP answers without data
	for (const char *sub : {"caches", "i-misses", "d-hits"}) {
		char name[] = "dspprofile";
		char argument[16];
		std::snprintf(argument, sizeof argument, "%s", sub);
		char *argv[] = {name, argument};
		testing::internal::CaptureStderr();
		EXPECT_EQ(Profile_Command(2, argv, true), DebugCmd_Done);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cache information is recorded only for CPU, not DSP.\n");
	}
}

} // namespace
