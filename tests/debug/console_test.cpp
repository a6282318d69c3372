// The debugger console on a running machine: dovrin boots EmuTOS headless,
// a --parse command file sets a breakpoint on a condition, the emulation
// stops there and the console reads its commands from standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "support/testdata.h"

namespace {

void WriteText(const std::string &path, const std::string &text)
{
	std::ofstream(path) << text;
}

TEST(DebugConsole, BreakpointStopsTheMachineAndTheConsoleShowsItsState)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("console");
	WriteText(dir + "/start.ini", "# set up before the machine runs\nhistory cpu 10\nb VBL = 30 :once\n");
	WriteText(dir + "/hit.ini", "e \"VBL*2\"\n");
	WriteText(dir + "/syms.txt", "# nm output\n00000400 D etv_timer\n00000404 d etv_critic\n00000000 x bad\n");
	WriteText(dir + "/input.txt",
	          "hi 3\n"
	          "r\n"
	          "d pc-\"pc+6\"\n"
	          "m $400-$420\n"
	          "\n"
	          "e VBL*2\n"
	          "b pc ! pc :trace\n"
	          "b\n"
	          "b 1\n"
	          "b d0 > \"d0\" :once :quiet :file hit.ini\n"
	          "c\n"
	          "symbols syms.txt\n"
	          "e etv_critic-etv_timer\n"
	          "d etv_timer-$404\n"
	          "w $600 41 42 43\n"
	          "savebin mem.bin $600 3\n"
	          "loadbin mem.bin $700\n"
	          "m $700-$710\n"
	          "q 3\n");
	// quit takes its exit value
	EXPECT_EQ(TestData_RunDovrin(dir, "--fast-forward on --parse start.ini --run-vbls 300", "input.txt"), 3)
	    << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	const auto has = [&](const std::string &text) { return out.find(text) != std::string::npos; };

	EXPECT_TRUE(has("Reading debugger commands from 'start.ini'...\n> history cpu 10\n")) << out;
	EXPECT_TRUE(has("> b VBL = 30 :once\n"
	                "CPU condition breakpoint 1 with 1 condition(s) added:\n\tVBL = 30\n"
	                "-> Once, delete after breaking.\n")) << out;
	EXPECT_TRUE(has("1. CPU breakpoint condition(s) matched 1 times.\n\tVBL = 30 :once\n"
	                "Removed CPU breakpoint 1:\n\tVBL = 30 :once\n")) << out;
	EXPECT_TRUE(has("You have entered debug mode. Type c to continue emulation, h for help.\n")) << out;
	// The ring holds at least 64 items; the last three instructions, the newest with its reason
	EXPECT_TRUE(has("> history cpu 10\nRe-allocating & zeroing history due to type/limit change.\n"
	                "History tracking enabled for CPU (max. 64 instructions).\n")) << out;
	const size_t history = out.find("> $00e");
	ASSERT_NE(history, std::string::npos) << out;
	const size_t reason = out.find("\nDebugger: *CPU breakpoint*\n", history);
	ASSERT_NE(reason, std::string::npos) << out;
	int lines = 0;
	for (size_t at = history; at < reason; at = out.find('\n', at + 1))
		lines++;
	EXPECT_EQ(lines, 3) << out.substr(history, reason - history);
	// Registers: four per line, the stack pointers, the flags, the instruction at the PC
	const size_t regs = out.find(">   D0 ");
	ASSERT_NE(regs, std::string::npos) << out;
	EXPECT_NE(out.find("\n  A0 ", regs), std::string::npos);
	EXPECT_NE(out.find("\nUSP  ", regs), std::string::npos);
	EXPECT_NE(out.find("\nT=00 S=1 M=0 ", regs), std::string::npos);
	const size_t next_pc = out.find("Next PC: 00e", regs);
	EXPECT_NE(next_pc, std::string::npos) << out;
	// A quoted expression is evaluated first; the range is disassembled from the PC
	const size_t range = out.find("> - 'pc+6' -> $e");
	ASSERT_NE(range, std::string::npos) << out;
	EXPECT_EQ(out.find("\n$00e", range), out.find('\n', range)) << out;
	// Memory as bytes and characters; an empty line continues the dump
	EXPECT_TRUE(has("> 00000400: ")) << out;
	EXPECT_TRUE(has("\n00000410: ")) << out;
	EXPECT_TRUE(has("\n> 00000420: ")) << out;
	EXPECT_TRUE(has("\n00000490: ")) << out;
	EXPECT_TRUE(has("> = %111100 (bin), #60 (dec), $3c (hex)\n")) << out;
	// A condition with the same sides tracks the value
	EXPECT_TRUE(has("CPU condition breakpoint 1 with 1 condition(s) added:\n\tpc ! pc\n"
	                "-> Trace instead of breaking, but show still hits.\n"
	                "-> Track value changes, show value(s) when matched.\n")) << out;
	EXPECT_TRUE(has("> 1 conditional CPU breakpoints:\n   1:\tpc ! pc :trace\n")) << out;
	EXPECT_TRUE(has("> Removed CPU breakpoint 1:\n\tpc ! pc :trace\n")) << out;
	// The next change of D0 runs the command file of the breakpoint and stops once more
	EXPECT_TRUE(has("Returning to emulation...\n")) << out;
	EXPECT_TRUE(has("> - 'd0' -> $")) << out;
	// Symbols from an nm-style file resolve in expressions and label the disassembly
	EXPECT_TRUE(has("> Reading 'nm' style ASCII symbols from 'syms.txt'...\n"
	                "WARNING: unrecognized symbol type 'x' on line 4, skipping.\n"
	                "Loaded 2 symbols from 'syms.txt'.\n")) << out;
	EXPECT_TRUE(has("> = %100 (bin), #4 (dec), $4 (hex)\n")) << out;
	EXPECT_TRUE(has("> etv_timer:\n$00000400 : ")) << out;
	// Bytes written, saved to a file and loaded back elsewhere
	EXPECT_TRUE(has(">   Wrote 0x3 bytes.\n>   Read 0x3 bytes.\n> 00000700: 29 2a 2b ")) << out;
	EXPECT_TRUE(has("Reading debugger commands from 'hit.ini'...\n- 'VBL*2' -> $")) << out;
}

// The info subjects on EmuTOS's desktop, and a locked subject shown at the
// next console entry.
TEST(DebugConsole, InfoSubjectsAndTheLockedOne)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("console_info");
	WriteText(dir + "/start.ini", "b VBL = 400 :once\n");
	WriteText(dir + "/input.txt",
	          "info\n"
	          "lock\n"
	          "info osheader\n"
	          "info cookiejar\n"
	          "info dspmemdump z 100\n"
	          "info regaddr disasm a9\n"
	          "info disasm $e00000\n"
	          "lock registers\n"
	          "b VBL = 401 :lock :once\n"
	          "b VBL = 402 :once\n"
	          "c\n"
	          "q 0\n");
	TestData_RunDovrin(dir, "--fast-forward on --parse start.ini --run-vbls 600", "input.txt");
	const std::string out = TestData_ReadText(dir + "/out.txt");
	const auto count = [&](const std::string &from, const std::string &to) {
		const size_t a = out.find(from), b = out.find(to, a + 1);
		int n = 0;
		for (size_t at = out.find("\n- ", a); at < b; at = out.find("\n- ", at + 1))
			n++;
		return n;
	};
	ASSERT_NE(out.find("> info subcommands are:\n- aes: "), std::string::npos) << out;
	EXPECT_EQ(count("info subcommands are:", "lock subcommands are:"), 14) << "info leaves out the lock-only subjects";
	EXPECT_EQ(count("lock subcommands are:", "OS header information:"), 24);
	EXPECT_NE(out.find("> OS header information:\nOS base addr : 0xe00000\n"), std::string::npos) << out;
	EXPECT_NE(out.find(" (EmuTOS)\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Cookiejar contents:\n_CPU = 0x00000000\n"), std::string::npos) << out;
	EXPECT_NE(out.find("ERROR: invalid DSP address space 'z'!\ninfo subcommands are:\n"), std::string::npos) << out;
	EXPECT_NE(out.find("ERROR: invalid address/data register 'a9'!\n"), std::string::npos) << out;
	EXPECT_NE(out.find("> $00e00000 : 602e "), std::string::npos) << out;
	// A breakpoint with :lock shows the registers without stopping; the
	// next entry starts with them
	const size_t locked = out.find("> Locked registers output.\n");
	ASSERT_NE(locked, std::string::npos) << out;
	const size_t first = out.find("\n  D0 ", out.find("VBL = 401 :once :lock\n", out.find("Returning to emulation...", locked)));
	ASSERT_NE(first, std::string::npos) << out;
	EXPECT_NE(out.find("\n  D0 ", out.find("VBL = 402 :once\n", first)), std::string::npos) << out;
}

} // namespace

// With --disasm qel the CPU core's own disassembler shows the instructions:
// in the register dump, the disassembly command and the cpu_disasm trace.
TEST(DebugConsole, CoreDisassemblerServesDumpDisassemblyAndTrace)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("console_qel");
	WriteText(dir + "/start.ini", "b VBL = 30 :once\n");
	WriteText(dir + "/input.txt", "r\nd pc\ntrace cpu_disasm\nc 3\ntrace none\nq 0\n");
	Command command = TestData_DovrinCommand(dir, {"--tos", TestData_Path("tos/etos256us.img"), "--fast-forward", "on",
	                                               "--disasm", "qel", "--parse", "start.ini", "--run-vbls", "300"});
	command.in = "input.txt";
	const int status = Command_Run(command);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "output in " << dir << "/out.txt";
	std::ifstream file(dir + "/out.txt");
	const std::string out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	EXPECT_NE(out.find("Selected QEL CPU core internal disassembler.\n"), std::string::npos) << out;
	// A core line: the address in capitals, the words, the upper-case mnemonic
	const std::string line = R"(00E[0-9A-F]{5} ([0-9a-f]{4} ){1,5} *\[?[A-Z][A-Z0-9]*(\.[BWL])?( [^\n]*)?\n)";
	const auto matches = [&](const std::string &pattern) {
		return std::regex_search(out, std::regex(pattern));
	};
	// The dump ends with the cycle-exact 68000's prefetch words, the
	// instruction at the PC and the next PC
	EXPECT_TRUE(matches("\nT=00 S=1 M=0 X=[01] N=[01] Z=[01] V=[01] C=[01] IMASK=[0-7] STP=0\n"
	                    "Prefetch [0-9a-f]{4} \\([A-Za-z0-9]+\\) [0-9a-f]{4} \\([A-Za-z0-9]+\\) Chip latch "
	                    "[0-9A-F]{8}\n" + line + "Next PC: 00e[0-9a-f]{5}\n")) << out;
	// The disassembly command lists lines from the PC
	EXPECT_TRUE(matches("Next PC: 00e[0-9a-f]{5}\n> " + line + line + line)) << out;
	// Each traced instruction: the beam position, then the core line
	EXPECT_TRUE(matches("cpu video_cyc= *[0-9]+ +[0-9]+@ *[0-9]+ : " + line + "cpu video_cyc=")) << out;
}
