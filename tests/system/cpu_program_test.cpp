// Programs in the fast CPU mode, each in a dovrin process of its own
// (headless, EmuTOS booting from a host folder as drive C:), so that a
// program that kills the emulator fails its case alone, and a snapshot is
// restored in a new process as a user restores it; and a test ROM run in
// each CPU mode by the program's options.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/snapshotpc.h"
#include "support/testdata.h"

namespace {

// One machine a program runs on: its name in the failure trace, its options
struct MachineCase {
	const char *name, *options;
};

// The options after a case's: the fast CPU mode, headless and unpaced
constexpr const char *FastMode = " --compatible off --cpu-exact off --fast-forward on --sound off";

// A result file of a guest program as its NAME=value lines
std::map<std::string, std::string> ResultLines(const std::string &text)
{
	return Guest_ResultLines(std::vector<uint8_t>(text.begin(), text.end()));
}

// Runs the user program `name` (tests/guest/NAME_prg.s) as AUTO/`file` on
// the machine in the fast mode (or the CPU mode of `mode`'s options) and
// returns the text of the result file it writes, `result` in the root of
// drive C:. The run must end cleanly.
std::string RunFastProgram(const MachineCase &c, const std::string &name, const std::string &file, const std::string &result,
                           const char *mode = FastMode)
{
	const std::vector<uint8_t> program = Guest_Program(name);
	EXPECT_FALSE(program.empty());
	const std::string dir = TestData_ScratchDir(name);
	const std::string root = dir + "/drive";
	EXPECT_TRUE(Guest_WriteAutoProgram(root, file, program));
	const int exit_value = TestData_RunDovrin(dir, c.options + std::string(mode) + " --run-vbls 1000 drive", "",
	                                          TestData_Path("tos/etos512us.img"));
	EXPECT_EQ(exit_value, 0) << "output in " << dir << "/out.txt";
	return TestData_ReadText(root + "/" + result);
}

// BRA.L, BSR.L and a taken BEQ.L with displacements of $01000000, $40000000
// and $E1000000 (tests/guest/farbranch_prg.s) in user mode: the fast loop
// used to read on through its host pointer, moved far past the memory it
// points into, and the emulator died of SIGSEGV. Each far target is
// reached as a jump's is, through the bank map: the machines' 24-bit
// address bus drops the upper byte, so the program goes on at each next
// label with the far PC and ends cleanly.
TEST(CpuProgram, FarBranchesReachTheirTargetThroughTheBankMap)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const MachineCase cases[] = {
		{"TT, 68030", "--machine tt"},
		{"TT, 68040", "--machine tt --cpulevel 4"},
		{"TT, 68060", "--machine tt --cpulevel 6"},
		{"Falcon, 68030", "--machine falcon"},
		{"STE, 68020", "--machine ste --cpulevel 2"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// The PC the last branch reached: $22000000 above the program's own
		// address of its label.
		const std::string text = RunFastProgram(c, "farbranch_prg", "FARBRANC.PRG", "FARBRANC.TXT");
		const auto lines = ResultLines(text);
		ASSERT_EQ(lines.count("FAR"), 1u) << "the program did not reach its last far target:\n" << text;
		EXPECT_EQ(lines.at("FAR").substr(0, 2), "22");
		EXPECT_NE(text.find("DONE\r\n"), std::string::npos) << text;
	}
}

// A user program writes two longs of NOPs into the last 8 bytes of 4 MB of
// TT RAM and jumps there (tests/guest/ttramend_prg.s): the stream used to
// run on past the TT RAM block through host memory, and the emulator died
// of SIGSEGV. The NOPs run, and the fetch past the end takes the bus error
// the program's handler reports with the frame's PC.
TEST(CpuProgram, StreamAtTheEndOfTtRamTakesTheBusErrorOfTheFetchPastIt)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const MachineCase cases[] = {
		{"TT, 68030", "--machine tt --ttram 4"},
		{"TT, 68040", "--machine tt --cpulevel 4 --ttram 4"},
		{"Falcon, 68030", "--machine falcon --ttram 4"},
		{"Falcon, 68040", "--machine falcon --cpulevel 4 --ttram 4"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string text = RunFastProgram(c, "ttramend_prg", "TTRAMEND.PRG", "TTRAMEND.TXT");
		const auto lines = ResultLines(text);
		ASSERT_EQ(lines.count("BERR"), 1u) << "no bus error past the end of TT RAM:\n" << text;
		EXPECT_EQ(lines.at("BERR"), "01400000");
	}
}

// The same program on the 68040's and the 68060's cache tables, in the
// prefetch and the cycle-exact mode, with the instruction cache EmuTOS
// turns on: the read of the line after the NOPs' ahead of need faults
// while they run, and its fault used to be taken at once, for the first
// NOP ($013FFFF8). It is held until the fetch at the end needs that line.
TEST(CpuProgram, CacheTablesRunTheLastLineOfTtRamBeforeTheFetchPastItFaults)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const MachineCase cases[] = {
		{"TT, 68040, prefetch", "--machine tt --cpulevel 4 --ttram 4 --compatible on --cpu-exact off"},
		{"TT, 68040, cycle-exact", "--machine tt --cpulevel 4 --ttram 4 --compatible on --cpu-exact on"},
		{"Falcon, 68060, prefetch", "--machine falcon --cpulevel 6 --ttram 4 --compatible on --cpu-exact off"},
		{"Falcon, 68060, cycle-exact", "--machine falcon --cpulevel 6 --ttram 4 --compatible on --cpu-exact on"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string text =
		    RunFastProgram(c, "ttramend_prg", "TTRAMEND.PRG", "TTRAMEND.TXT", " --fast-forward on --sound off");
		const auto lines = ResultLines(text);
		ASSERT_EQ(lines.count("BERR"), 1u) << "no bus error past the end of TT RAM:\n" << text;
		EXPECT_EQ(lines.at("BERR"), "01400000");
	}
}

// A debugger statesave at a breakpoint half-way through straight-line code
// (tests/guest/snappc_prg.s) in the fast mode, where the PC is a host
// pointer: the snapshot used to hold the PC of the last jump (the program's
// start), and the restored machine counted 16 increments again. Restored
// in a new process, the program finishes as the run that saved it did. The
// restored run's own command file (--parse) acts on the restored machine:
// its breakpoint, once removed by the restore, stops after the last
// increment.
TEST(CpuProgram, SnapshotAtABreakpointResumesAtItsInstruction)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::vector<uint8_t> program = Guest_Program("snappc_prg");
	ASSERT_FALSE(program.empty());
	const MachineCase cases[] = {
		{"ST, 68000", "--machine st"},
		{"TT, 68030", "--machine tt"},
		{"TT, 68040", "--machine tt --cpulevel 4"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string dir = TestData_ScratchDir("snappc");
		const std::string root = dir + "/drive", result = root + "/SNAPPC.TXT";
		ASSERT_TRUE(Guest_WriteAutoProgram(root, "SNAPPC.PRG", program));
		std::ofstream(dir + "/save.txt") << "b d7 = $5A5A0001 :trace :once :file save_here.txt\n";
		std::ofstream(dir + "/save_here.txt") << "statesave snap.sav\n";
		std::ofstream(dir + "/end.txt") << "b d7 = $5A5A0002 :trace :once\n";
		const std::string tos = TestData_Path("tos/etos512us.img");
		const std::string run = c.options + std::string(FastMode);

		ASSERT_EQ(TestData_RunDovrin(dir, run + " --run-vbls 1000 --parse save.txt drive", "", tos), 0)
		    << "output in " << dir << "/out.txt";
		ASSERT_TRUE(std::filesystem::is_regular_file(dir + "/snap.sav")) << TestData_ReadText(dir + "/out.txt");
		EXPECT_EQ(ResultLines(TestData_ReadText(result))["COUNT"], "00000020") << "the run that saved";

		std::filesystem::remove(result);
		ASSERT_EQ(TestData_RunDovrin(dir, "--memstate snap.sav --fast-forward on --sound off --run-vbls 300 --parse end.txt drive",
		                             "", tos), 0) << "output in " << dir << "/out.txt";
		EXPECT_EQ(ResultLines(TestData_ReadText(result))["COUNT"], "00000020") << "the restored run";
		const std::string out = TestData_ReadText(dir + "/out.txt");
		EXPECT_NE(out.find("CPU breakpoint condition(s) matched 1 times.\n\td7 = $5A5A0002"), std::string::npos) << out;
	}
}

// A snapshot whose PC is $FFFFFFFF, restored on a 68030 or 68040 with the
// MMU in the fast mode: the first fetch read a word across the end of the
// I/O page, whose error value indexed the handler table far past its end
// and killed the emulator. The odd PC is refused as a damaged field is:
// the restore fails and the machine starts afresh.
TEST(CpuProgram, SnapshotWithAnOddPcIsRefused)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::string tos = TestData_Path("tos/etos512us.img");
	for (int level : {3, 4}) {
		SCOPED_TRACE(level);
		const std::string dir = TestData_ScratchDir("oddpc");
		std::ofstream(dir + "/save.txt") << "statesave snap.sav\n";
		const std::string run =
		    "--machine tt --cpulevel " + std::to_string(level) + " --mmu on" + FastMode + " --run-vbls 20";
		ASSERT_EQ(TestData_RunDovrin(dir, run + " --parse save.txt", "", tos), 0) << "output in " << dir << "/out.txt";
		ASSERT_TRUE(TestSnapshot_WriteWithPc(dir + "/snap.sav", dir + "/odd.sav", 68000 + 10 * static_cast<uint32_t>(level),
		                                     0xFFFFFFFF));

		EXPECT_EQ(TestData_RunDovrin(dir, run + " --memstate odd.sav", "", tos), 0) << "output in " << dir << "/out.txt";
		const std::string out = TestData_ReadText(dir + "/out.txt");
		EXPECT_NE(out.find("Full memory state restore failed!"), std::string::npos) << out;
	}
}

// The bytes of memory the debugger's dumps (`m` lines, "ADDRESS: bytes")
// in a run's output show.
std::map<uint32_t, int> DumpedBytes(const std::string &out)
{
	std::map<uint32_t, int> bytes;
	std::istringstream lines(out);
	for (std::string line; std::getline(lines, line);) {
		unsigned address = 0;
		int used = 0;
		if (sscanf(line.c_str(), "%8X: %n", &address, &used) != 1 || used != 10)
			continue;
		std::istringstream values(line.substr(10, 48));
		for (unsigned v; values >> std::hex >> v;)
			bytes[address++] = static_cast<int>(v);
	}
	return bytes;
}

// The guest ROM of the 68020/68030 read-ahead faults
// (tests/guest/fetchahead_rom.s) on an STE with 4 MB, run by the options of
// every CPU mode, the 68030's MMU on and off: a breakpoint at its end dumps
// its results, which are the fast mode's in every mode (the figures
// themselves are the guest frame test's: the code before the hole runs
// and the fetch at $400000 faults with D0 = 4).
TEST(CpuProgram, TheReadAheadFaultProgramGivesTheFastModesResultsInEveryMode)
{
	const std::string dir = TestData_ScratchDir("fetchahead");
	const std::string rom = dir + "/rom.img";
	ASSERT_TRUE(Guest_WriteRomImage("fetchahead_rom", rom));
	std::ofstream(dir + "/end.txt") << "b ($f04).l = $600DF00D :once :file dump.txt\n";
	std::ofstream(dir + "/dump.txt") << "m $1000-$11c0\n";
	const char *modes[] = {"--compatible off --cpu-exact off", "--compatible on --cpu-exact off", "--cpu-exact on"};
	std::map<uint32_t, int> fast;
	for (const char *cpu : {"--cpulevel 2 --mmu off", "--cpulevel 3 --mmu off", "--cpulevel 3 --mmu on"})
		for (const char *mode : modes) {
			SCOPED_TRACE(std::string(cpu) + " " + mode);
			const std::string options = std::string("--machine ste --memsize 4 ") + cpu + " " + mode +
			                            " --fast-forward on --sound off --run-vbls 20 --parse end.txt";
			ASSERT_EQ(TestData_RunDovrin(dir, options, "", rom), 0) << "output in " << dir << "/out.txt";
			const std::map<uint32_t, int> results = DumpedBytes(TestData_ReadText(dir + "/out.txt"));
			ASSERT_EQ(results.size(), 0x1C0u) << TestData_ReadText(dir + "/out.txt");
			if (fast.empty()) {
				fast = results;
				EXPECT_EQ(results.at(0x1000 + 0x40 + 0x14 + 1), 0x40) << "the fetch at $400000 faulted";
				EXPECT_EQ(results.at(0x1000 + 0x40 + 0x18 + 3), 4) << "after the four ADDQ";
			}
			EXPECT_TRUE(results == fast) << "not the fast mode's results";
		}
}

// The 68010's RR bit (tests/guest/buscomplete010_rom.s) run by the options
// of every CPU mode on an STE, and a snapshot saved by a breakpoint right
// after the RTE of the first case, whose handler completed the read, and
// restored in a new process. The saving run completes the cycle (one
// fault, D0 takes the data input buffer $BEEF); the map is not part of a
// snapshot, so the restored run runs the cycle again: a second fault,
// whose handler completes it with $BEEF x 2, and no completed cycle is
// left over for the later cases (the read after a re-run elsewhere still
// faults once).
TEST(CpuProgram, The68010sCompletedCycleAcrossASnapshot)
{
	const std::string dir = TestData_ScratchDir("buscomplete010");
	const std::string rom = dir + "/rom.img";
	ASSERT_TRUE(Guest_WriteRomImage("buscomplete010_rom", rom));
	std::ofstream(dir + "/run.txt") << "b ($103c).l = 1 && a7 = $8000 :once :file save_here.txt\n"
	                                      "b ($f04).l = $600DF00D :once :file dump.txt\n";
	std::ofstream(dir + "/save_here.txt") << "statesave snap.sav\n";
	std::ofstream(dir + "/end.txt") << "b ($f04).l = $600DF00D :once :file dump.txt\n";
	std::ofstream(dir + "/dump.txt") << "m $1000-$1200\n";
	const auto long_at = [](const std::map<uint32_t, int> &bytes, uint32_t address) {
		uint32_t value = 0;
		for (uint32_t i = 0; i < 4; i++)
			value = value << 8 | static_cast<uint32_t>(bytes.count(address + i) ? bytes.at(address + i) : 0);
		return value;
	};
	const char *modes[] = {"--compatible off --cpu-exact off", "--compatible on --cpu-exact off", "--cpu-exact on"};
	for (const char *mode : modes) {
		SCOPED_TRACE(mode);
		const std::string machine = std::string("--machine ste --cpulevel 1 ") + mode + " --fast-forward on --sound off";
		ASSERT_EQ(TestData_RunDovrin(dir, machine + " --run-vbls 20 --parse run.txt", "", rom), 0)
		    << "output in " << dir << "/out.txt";
		const std::map<uint32_t, int> saver = DumpedBytes(TestData_ReadText(dir + "/out.txt"));
		ASSERT_TRUE(std::filesystem::is_regular_file(dir + "/snap.sav")) << TestData_ReadText(dir + "/out.txt");
		ASSERT_EQ(TestData_RunDovrin(dir, "--memstate snap.sav --fast-forward on --sound off --run-vbls 20 --parse end.txt",
		                             "", rom), 0) << "output in " << dir << "/out.txt";
		const std::map<uint32_t, int> restored = DumpedBytes(TestData_ReadText(dir + "/out.txt"));
		std::filesystem::remove(dir + "/snap.sav");
		EXPECT_EQ(long_at(saver, 0x103C), 1u) << "faults of the read, the run that saved";
		EXPECT_EQ(long_at(saver, 0x1024), 0x1111BEEFu) << "D0, the run that saved";
		EXPECT_EQ(long_at(restored, 0x103C), 2u) << "faults of the read, the restored run";
		EXPECT_EQ(long_at(restored, 0x1024), 0x11117DDEu) << "D0, the restored run";
		for (const auto &run : {saver, restored}) {
			EXPECT_EQ(long_at(run, 0x1020), 0xFFFF8E02u) << "A0 after the read";
			EXPECT_EQ(long_at(run, 0x1000 + 5 * 0x40 + 0x3C), 1u) << "faults of the read after a re-run elsewhere";
			EXPECT_EQ(long_at(run, 0x1000 + 7 * 0x40 + 0x24), 0x11112222u) << "the long read";
		}
	}
}

} // namespace
