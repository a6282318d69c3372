// Console commands on a machine running in the test's own process: the
// commands go through the same dispatch as a remote command line, and the
// machine then runs on to show what they did.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "configuration.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "debug/debugui.h"
#include "host/hostevents.h"
#include "host/hostfs.h"
#include "main.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

#include <readline/readline.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void WriteWords(uint32_t address, const std::vector<uint16_t> &words)
{
	for (uint16_t word : words) {
		STMemory_WriteWord(address, word);
		address += 2;
	}
}

struct CpuMode {
	const char *name;
	int level;
	bool compatible, cycle_exact;
};

// The new PC is where the CPU goes on in every mode: the prefetch holds the
// code at it, not the instruction prefetched before; an odd PC takes the
// address error before anything runs there.
TEST(ConsoleMachine, NewPcRunsTheCodeThereAndAnOddOneTakesTheAddressError)
{
	const CpuMode modes[] = {{"cycle-exact 68000", 0, true, true},
	                         {"prefetch 68000", 0, true, false},
	                         {"prefetch 68020", 2, true, false},
	                         {"cycle-exact 68020", 2, true, true},
	                         {"fast 68000", 0, false, false}};
	for (const CpuMode &mode : modes) {
		SCOPED_TRACE(mode.name);
		GuestMachine machine;
		machine.Cfg().System.nCpuLevel = mode.level;
		machine.Cfg().System.bCompatibleCpu = mode.compatible;
		machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		machine.RunVbls(1);
		// $2000: a loop counting in D3; $1000: D0 = 42, then a spin; just
		// before it (where a stale BRA.S at $1000 would lead) D0 = 7
		WriteWords(0x2000, {0x5283, 0x60FC});
		WriteWords(0x0FFC, {0x7007, 0x60FE, 0x702A, 0x60FE});
		// The address error's handler: D4 = 3, then a spin
		WriteWords(0x1100, {0x7803, 0x60FE});
		STMemory_WriteLong(0x0C, 0x1100);
		ASSERT_TRUE(DebugUI_RunCommandLine("r pc=$2000"));
		machine.RunVbls(1);
		ASSERT_EQ(m68k_getpc() & ~2u, 0x2000u) << "the loop runs";
		const uint32_t count = m68k_dreg(3);
		EXPECT_GT(count, 0u);
		ASSERT_TRUE(DebugUI_RunCommandLine("r d0=0"));
		ASSERT_TRUE(DebugUI_RunCommandLine("r pc=$1000"));
		machine.RunVbls(1);
		EXPECT_EQ(m68k_dreg(0), 42u);
		EXPECT_EQ(m68k_dreg(3), count) << "the loop's prefetched ADDQ ran at the new PC";
		EXPECT_EQ(m68k_getpc(), 0x1002u);

		// A run of NOPs longer than a frame's instructions: the prefetch holds
		// a NOP, which an odd PC must not run
		for (uint32_t a = 0x10000; a < 0x60000; a += 2)
			STMemory_WriteWord(a, 0x4E71);
		ASSERT_TRUE(DebugUI_RunCommandLine("r pc=$10000"));
		machine.RunVbls(1);
		ASSERT_TRUE(DebugUI_RunCommandLine("r pc=$10001"));
		machine.RunVbls(1);
		EXPECT_EQ(m68k_dreg(4), 3u) << "no address error";
		EXPECT_EQ(m68k_getpc(), 0x1102u);
	}
}

// What readline offers at the end of `line`: the matches, or the one
// completion; {"(files)"} where the command completes file names
std::vector<std::string> Complete(const std::string &line)
{
	std::string buffer = line;
	char *saved = rl_line_buffer;
	rl_line_buffer = buffer.data();
	rl_attempted_completion_over = 0;
	const size_t start = line.find_last_of(" \t\"") == std::string::npos ? 0 : line.find_last_of(" \t\"") + 1;
	const std::string text = line.substr(start);
	char **matches = DebugUI_CompleteLine(text.c_str(), static_cast<int>(start), static_cast<int>(line.size()));
	rl_line_buffer = saved;
	std::vector<std::string> offered;
	if (matches == nullptr)
		return rl_attempted_completion_over ? offered : std::vector<std::string>{"(files)"};
	for (int i = matches[1] == nullptr ? 0 : 1; matches[i] != nullptr; i++)
		offered.push_back(matches[i]);
	for (int i = 0; matches[i] != nullptr; i++)
		free(matches[i]);
	free(matches);
	return offered;
}

// Every command completes its own words: names, subcommands, registers,
// option and trace names, the symbols of the sections it takes.
TEST(ConsoleMachine, CommandsCompleteTheirWords)
{
	const TestData_Scratch scratch("console_completion");
	std::ofstream(scratch.dir + "/cpu.txt") << "00001000 T main_loop\n00001100 T main_exit\n00002000 D main_data\n"
	                                           "00003000 B main_bss\n";
	std::ofstream(scratch.dir + "/dsp.txt") << "0010 T dsp_start\n0020 D dsp_table\n";
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	ASSERT_TRUE(DebugUI_RunCommandLine(("symbols " + scratch.dir + "/cpu.txt").c_str()));
	ASSERT_TRUE(DebugUI_RunCommandLine(("dspsymbols " + scratch.dir + "/dsp.txt").c_str()));
	using Words = std::vector<std::string>;
	const struct {
		const char *line;
		Words offered;
	} cases[] = {
		{"hel", {"help"}},
		{"help dis", {"disasm"}},
		{"history o", {"off"}},
		{"hi s", {"save"}},
		{"setopt --monit", {"--monitor"}},
		{"trace cpu_dis", {"cpu_disasm"}},
		{"address main_", {"main_exit", "main_loop"}},
		{"disasm main_", {"main_exit", "main_loop"}},
		{"r p", {"pc"}},
		{"cpureg a", {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}},
		{"memdump main_", {"main_bss", "main_data"}},
		{"w main_", {"main_bss", "main_data", "main_exit", "main_loop"}},
		{"symbols f", {"free"}},
		{"next ex", {"exception", "exreturn"}},
		{"db dsp_", {"dsp_start", "dsp_table"}},
		{"reset W", {"warm"}},
		{"e \"main_d", {"main_data"}},
		{"dm x \"dsp_t", {"dsp_table"}},
		{"dspsymbols d", {"(files)"}},
		{"nosuch x", {}},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Complete(c.line), c.offered) << c.line;
	DebugUI_RunCommandLine("symbols free");
	DebugUI_RunCommandLine("dspsymbols free");
}

// A signal that comes while a command file's snapshot is being saved is
// taken when the save ends; the file then stops there as at a pending
// signal, and its next save is not made.
TEST(ConsoleMachine, ASignalDuringASaveEndsTheCommandFile)
{
	const std::string dir = TestData_ScratchDir("console_save_signal");
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	machine.RunVbls(1);
	std::ofstream(dir + "/saves.ini") << "statesave " << dir << "/first.sav\nstatesave " << dir << "/second.sav\n";
	HostFs_SyncHook = [](int fd) {
		HostEvents_PostTerminate();
		return fsync(fd);
	};
	EXPECT_TRUE(DebugUI_RunCommandFile((dir + "/saves.ini").c_str(), false));
	HostFs_SyncHook = nullptr;
	EXPECT_TRUE(QuitRequested) << "the signal was taken";
	EXPECT_TRUE(std::filesystem::exists(dir + "/first.sav"));
	EXPECT_FALSE(std::filesystem::exists(dir + "/second.sav"));
}

} // namespace
