// The DSP half of the debugger on a running Falcon: dovrin boots a guest ROM
// that bootstraps a small DSP program through the host port (the program
// answers each word it receives plus one), a --parse command file sets a DSP
// breakpoint and the console reads the DSP commands from standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// A Falcon with its DSP, the console commands of start.ini run first
const std::string FALCON_DSP = "--machine falcon --dsp emu --fast-forward on --parse start.ini --run-vbls 100";

// A test's scratch folder, removed with everything in it when the test ends
struct Scratch {
	explicit Scratch(const char *name) : dir(TestData_ScratchDir(name)) {}
	~Scratch()
	{
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}
	const std::string dir;
};

// Runs dovrin on the guest ROM with the options; the output of the run
std::string RunGuest(const std::string &dir, const char *rom, const std::string &options, int *exit_code)
{
	EXPECT_TRUE(Guest_WriteRomImage(rom, dir + "/rom.img"));
	std::vector<std::string> args = {"--tos", "rom.img"};
	for (std::string &word : Command_Words(options))
		args.push_back(std::move(word));
	Command command = TestData_DovrinCommand(dir, args);
	command.in = "input.txt";
	const int status = Command_Run(command);
	*exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return TestData_ReadText(dir + "/out.txt");
}

TEST(DebugDsp, BreakpointStopsTheDspAndTheConsoleShowsItsState)
{
	const std::string dir = TestData_ScratchDir("dspdebug");
	// The program waits at p:$42 for a word from the host; p:$44 reads it
	std::ofstream(dir + "/start.ini") << "history dsp 10\ndspbreak pc=$44 :once\n";
	std::ofstream(dir + "/input.txt") << "dspreg\n"
	                                     "dspdisasm $40-$47\n"
	                                     "dd $ffff\n"
	                                     "dm p:$40-$43\n"
	                                     "dm y:$10\n"
	                                     "\n"
	                                     "dm p $fff0-$10000\n"
	                                     "dm q:$10\n"
	                                     "dm $10\n"
	                                     "dr r8=1\n"
	                                     "dr x0=$123456\n"
	                                     "dr\n"
	                                     "db (r0) = 1\n"
	                                     "db (a0).x = 1\n"
	                                     "db (r0).q = 1\n"
	                                     "db (r0).x = 0 && x0 = $123456 :trace\n"
	                                     "db\n"
	                                     "db 1\n"
	                                     "dn\n"
	                                     "dspcont 3\n"
	                                     "e DspInstr\n"
	                                     "hi 3\n"
	                                     "dn bogus\n"
	                                     "dn branch\n"
	                                     "e DspOpcodeType\n"
	                                     "da $42\n"
	                                     "dc\n"
	                                     "n branch\n"
	                                     "q 3\n";
	int code = 0;
	const std::string out = RunGuest(dir, "dsphost_rom", FALCON_DSP, &code);
	EXPECT_EQ(code, 3) << out;
	const auto has = [&](const std::string &text) { return out.find(text) != std::string::npos; };
	EXPECT_TRUE(has("> dspbreak pc=$44 :once\nDSP condition breakpoint 1 with 1 condition(s) added:\n\tpc = $44\n"
	                "-> Once, delete after breaking.\n")) << out;
	EXPECT_TRUE(has("1. DSP breakpoint condition(s) matched 1 times.\n\tpc = $44 :once\n"
	                "Removed DSP breakpoint 1:\n\tpc = $44 :once\n")) << out;
	// The console is entered with the DSP at the breakpoint
	EXPECT_TRUE(has(", DSP=$44\n")) << out;
	// Registers: the program's constant in X0, the PC at the breakpoint
	EXPECT_TRUE(has("> A: A2: 00  A1: 000000  A0: 000000\n")) << out;
	EXPECT_TRUE(has("X: X1: 000000  X0: 000001\n")) << out;
	EXPECT_TRUE(has("LA: 0000   LC: 0000   PC: 0044\n")) << out;
	// The program's code as the bootstrap loaded it
	EXPECT_TRUE(has("> DSP disasm 0x40-0x47:\n"
	                "p:0040  44f400 000001  (04 cyc)  move #$000001,x0")) << out;
	EXPECT_TRUE(has("\np:0042  0aa980 000042  (06 cyc)  jclr #0,x:$ffe9,p:$0042")) << out;
	EXPECT_TRUE(has("\np:0046  200040         (02 cyc)  add x0,a")) << out;
	EXPECT_TRUE(has("\np:0047  0aa981 000047  (06 cyc)  jclr #1,x:$ffe9,p:$0047")) << out;
	// A range includes its end, as a memory dump's does, up to the last word
	EXPECT_TRUE(std::regex_search(out, std::regex("p:\\$0047 *\n> DSP disasm 0xffff-0xffff:\np:ffff  [0-9a-f]{6} "))) << out;
	EXPECT_TRUE(has("\n> DSP memdump from 0x40 ")) << out;
	// Memory dumps: a range, nMemdumpLines words from a start, an empty line continuing
	EXPECT_TRUE(has("> DSP memdump from 0x40 in 'P' address space:\n"
	                "P ram:0040  44f400\nP ram:0041  000001\nP ram:0042  0aa980\nP ram:0043  000042\n> ")) << out;
	EXPECT_TRUE(has("> DSP memdump from 0x10 in 'Y' address space:\nY ram:0010  000000\n")) << out;
	EXPECT_TRUE(has("Y ram:0017  000000\n> DSP memdump from 0x18 in 'Y' address space:\nY ram:0018  000000\n")) << out;
	EXPECT_FALSE(has("Y ram:0020 ")) << out;
	// Refused forms
	struct Case { const char *command, *answer; };
	static constexpr Case refused[] = {
		{"dm p $fff0-$10000", "Invalid address 0x10000!\n"},
		{"dm q:$10", "Invalid DSP address space 'Q'!\n"},
		{"dm $10", "Usage:  dm [<x|y|p> <start address>[-<end address>]]\n"},
		{"dr r8=1", "\tError, usage: dr or dr xx=yyyy\n\tWhere: xx=A0-A2, B0-B2, X0, X1, Y0, Y1, R0-R7,\n"
		            "\t       N0-N7, M0-M7, LA, LC, PC, SR, SP, OMR, SSH, SSL\n"},
		{"db (r0) = 1", "^-DSP memory addresses need to specify address space\n"},
		{"db (a0).x = 1", "ERROR: only R0-R7 DSP registers can be used for indirect addressing!\n"},
		{"db (r0).q = 1", "^-invalid address space modifier\n"},
		{"dn bogus", "Unrecognized opcode type given!\n"},
	};
	for (const Case &c : refused)
		EXPECT_TRUE(has(c.answer)) << c.command << "\n" << out;
	// A register set by name shows in the next dump and in a condition
	EXPECT_TRUE(has("X: X1: 000000  X0: 123456\n")) << out;
	EXPECT_TRUE(has("DSP condition breakpoint 1 with 2 condition(s) added:\n\t( r0 ) . x = 0 && x0 = $123456\n"
	                "-> Trace instead of breaking, but show still hits.\n")) << out;
	EXPECT_TRUE(has("> 1 conditional DSP breakpoints:\n   1:\t( r0 ) . x = 0 && x0 = $123456 :trace\n")) << out;
	EXPECT_TRUE(has("> Removed DSP breakpoint 1:\n")) << out;
	// dspnext over a move is one step; dspcont counts DSP instructions
	EXPECT_TRUE(has(", DSP=$46\n")) << out;
	EXPECT_TRUE(has("> Returning to emulation for 3 DSP instructions...\n")) << out;
	EXPECT_TRUE(has(", DSP=$4b\n")) << out;
	EXPECT_TRUE(has("> = %11 (bin), #3 (dec), $3 (hex)\n")) << "DspInstr counts the steps\n" << out;
	// The history holds the DSP's instructions, the newest with the reason
	EXPECT_TRUE(std::regex_search(out, std::regex("> p:0046  200040 .*\np:0047  0aa981 .*\n"
	                                              "p:0049  567000 00ffeb  \\(04 cyc\\)  move a,x:\\$ffeb *\n"
	                                              "Debugger: \\*DSP steps\\*\n"))) << out;
	// dspnext to a type stops at the next jump: the one back to the wait loop
	EXPECT_TRUE(has(", DSP=$42\n$00e00074")) << out;
	// The step breakpoints of dspnext and next take their options
	EXPECT_FALSE(has("ERROR: unrecognized breakpoint option")) << out;
	EXPECT_TRUE(has("> = %100 (bin), #4 (dec), $4 (hex)\n")) << "DspOpcodeType of the jclr\n" << out;
	// An address breakpoint shows the instruction there and stops the DSP at it
	EXPECT_TRUE(has("> DSP condition breakpoint 1 with 1 condition(s) added:\n\tpc = $42\n"
	                "p:0042  0aa980 000042  (06 cyc)  jclr #0,x:$ffe9,p:$0042")) << out;
	EXPECT_TRUE(has("1. DSP breakpoint condition(s) matched 1 times.\n\tpc = $42\n")) << out;
}

// The DSP profiler counts from the program's start to a breakpoint: the
// jump at p:0, the move at p:$40 and the wait loop at p:$42
TEST(DebugDsp, ProfileCountsTheProgramUpToTheBreakpoint)
{
	const std::string dir = TestData_ScratchDir("dspprofile");
	std::ofstream(dir + "/start.ini") << "dspprofile loops loops.txt\ndspprofile on\ndspbreak pc=$44 :once\n";
	std::ofstream(dir + "/input.txt") << "dspprofile counts 5\n"
	                                     "dspprofile cycles 2\n"
	                                     "dspprofile symbols\n"
	                                     "dspprofile addresses\n"
	                                     "dspprofile caches\n"
	                                     "dspprofile save prof.txt\n"
	                                     "dd $40-$44\n"
	                                     "q 3\n";
	int code = 0;
	const std::string out = RunGuest(dir, "dsphost_rom", FALCON_DSP, &code);
	EXPECT_EQ(code, 3) << out;
	const auto has = [&](const std::string &text) { return out.find(text) != std::string::npos; };
	// The statistics at the console entry; the wait loop's count depends on
	// when the host's word came, the rest follows from it
	std::smatch m;
	ASSERT_TRUE(std::regex_search(out, m, std::regex("DSP profile statistics \\(0x0-0xFFFF\\):\n"
	                                                 "- active address range:\n  0x0000-0x0042\n"
	                                                 "- active instruction addresses:\n  3\n"
	                                                 "- executed instructions:\n  ([0-9]+)\n"
	                                                 "- sum of per instruction cycle changes\n"
	                                                 "  \\(can indicate code change during profiling\\):\n  0\n"
	                                                 "- used cycles:\n  ([0-9]+)\n\n= 0\\.[0-9]{5}s\n")))
	    << out;
	const long executed = std::stol(m[1]), cycles = std::stol(m[2]);
	const long waits = executed - 2;
	ASSERT_GT(waits, 10) << out;
	EXPECT_EQ(cycles, 6 + 4 + 6 * waits) << "jmp 6, move 4, each jclr 6 cycles";
	const auto percent = [](long part, long all) {
		char text[16];
		snprintf(text, sizeof text, "%5.2f%%", 100.0 * part / all);
		return std::string(text);
	};
	// Lists: by count, by cycles, largest first
	EXPECT_TRUE(has("addr:\tcount:\n0x0042\t" + percent(waits, executed) + "\t" + std::to_string(waits) + "\n"
	                "0x0000\t" + percent(1, executed) + "\t1\n0x0040\t" + percent(1, executed) + "\t1\n"
	                "3 DSP addresses listed.\n")) << out;
	EXPECT_TRUE(has("addr:\tcycles:\n0x0042\t" + percent(6 * waits, cycles) + "\t" + std::to_string(6 * waits) + "\n"
	                "0x0000\t" + percent(6, cycles) + "\t6\n2 DSP addresses listed.\n")) << out;
	EXPECT_TRUE(has("> ERROR: no DSP symbols loaded!\n")) << out;
	EXPECT_TRUE(has("> Cache information is recorded only for CPU, not DSP.\n")) << out;
	// The profiled code with each address's data over the last column of
	// the padded text and the newline
	const auto line = [](const std::string &head, std::string text, const std::string &data) {
		text.resize(49, ' ');
		return head + "  " + text + data + "\n";
	};
	const std::string listing =
		"# disassembly with profile data: <instructions percentage>% (<sum of instructions>, <sum of cycles>, "
		"<max cycle difference>)\n" +
		line("p:0000  0af080 000040  (06 cyc)", "jmp p:$0040", percent(1, executed) + " (1, 6, 0)") + "[...]\n" +
		line("p:0040  44f400 000001  (04 cyc)", "move #$000001,x0", percent(1, executed) + " (1, 4, 0)") +
		line("p:0042  0aa980 000042  (06 cyc)", "jclr #0,x:$ffe9,p:$0042",
		     percent(waits, executed) + " (" + std::to_string(waits) + ", " + std::to_string(6 * waits) + ", 0)");
	EXPECT_TRUE(has(listing + "Disassembled 3 (of active 3) DSP addresses.\n")) << out;
	const std::string saved = TestData_ReadText(dir + "/prof.txt");
	EXPECT_NE(saved.find("Field names:\tExecuted instructions, Used cycles, Largest cycle differences "
	                     "(= code changes during profiling)\nField regexp:\t^p:([0-9a-f]+) .*% \\((.*)\\)$\n" + listing),
	          std::string::npos) << saved;
	// The DSP disassembler shows the same data
	EXPECT_TRUE(has("> DSP disasm 0x40-0x44:\np:0040  44f400 000001  (04 cyc)  move #$000001,x0")) << out;
}

// dspnext steps over a subroutine call, single-steps a jump and runs to
// an instruction type
TEST(DebugDsp, NextStepsOverTheCallAndToATypeOfInstruction)
{
	const std::string dir = TestData_ScratchDir("dspnext");
	std::ofstream(dir + "/start.ini") << "dspbreak pc=$40 :once\n";
	std::ofstream(dir + "/input.txt") << "dn\ndn\ndn subreturn\ndn return\ndn subcall\n"
	                                     "db pc=$50 :trace\nstatesave s.sav\nq 3\n";
	int code = 0;
	const std::string out = RunGuest(dir, "dspcall_rom", FALCON_DSP, &code);
	EXPECT_EQ(code, 3) << out;
	// The entries in order: the breakpoint at the call, after its return,
	// after the jump, at the subroutine's RTS, there again, at the call
	size_t at = 0;
	for (const char *pc : {"$40", "$42", "$40", "$50", "$50", "$40"}) {
		at = out.find(std::string(", DSP=") + pc + "\n", at);
		ASSERT_NE(at, std::string::npos) << pc << "\n" << out;
		at++;
	}
	EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
	// The snapshot keeps the DSP breakpoint beside it, with its option
	EXPECT_EQ(TestData_ReadText(dir + "/s.sav.debug"), "db pc = $50 :trace\n");
}

// DSP symbols from an nm-style file: listed, shown as labels in the DSP
// disassembly, and taken by DSP breakpoints and expressions.
TEST(DebugDsp, SymbolsLabelTheCodeAndServeBreakpoints)
{
	const std::string dir = TestData_ScratchDir("dspsymbols");
	std::ofstream(dir + "/syms.txt") << "# DSP program\n0040 T main\n0050 T sub\n0010 D table\n";
	std::ofstream(dir + "/start.ini") << "dspsymbols syms.txt\ndspbreak pc=sub :once\n";
	std::ofstream(dir + "/input.txt") << "dspsymbols name\ndd $40-$42\nq 3\n";
	int code = 0;
	const std::string out = RunGuest(dir, "dspcall_rom", FALCON_DSP, &code);
	EXPECT_EQ(code, 3) << out;
	EXPECT_NE(out.find("Loaded 3 symbols from 'syms.txt'.\n"), std::string::npos) << out;
	EXPECT_NE(out.find(", DSP=$50\n"), std::string::npos) << "the breakpoint on the symbol\n" << out;
	EXPECT_NE(out.find("DSP symbols sorted by name:\n0x00000040 T main\n0x00000050 T sub\n0x00000010 D table\n"),
	          std::string::npos)
	    << out;
	EXPECT_NE(out.find("main:\np:0040 "), std::string::npos) << out;
	EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

// With DSP symbols the profiler follows the calls: the program's loop
// jumps to main, main calls sub, sub returns. The third arrival at sub
// stops it, after two whole calls of one instruction (the RTS, 4 cycles).
TEST(DebugDsp, ProfileFollowsTheCallsBetweenTheSymbols)
{
	const std::string dir = TestData_ScratchDir("dspprofile_calls");
	std::ofstream(dir + "/syms.txt") << "0040 T main\n0050 T sub\n0010 D table\n";
	std::ofstream(dir + "/start.ini") << "dspsymbols syms.txt\ndspprofile on\ndspbreak pc=sub :3 :once\n";
	std::ofstream(dir + "/input.txt") << "dspprofile symbols\n"
	                                     "dspprofile symbols 1\n"
	                                     "dspprofile callers\n"
	                                     "dspprofile save prof.txt\n"
	                                     "q 3\n";
	int code = 0;
	const std::string out = RunGuest(dir, "dspcall_rom", FALCON_DSP, &code);
	EXPECT_EQ(code, 3) << out;
	const auto has = [&](const std::string &text) { return out.find(text) != std::string::npos; };
	EXPECT_TRUE(has("Allocated DSP profile callsite buffer for 3 symbols.\n")) << out;
	// 8 instructions: the jump at p:0, main 3 times, its jump back and sub twice
	EXPECT_TRUE(has("addr:\tcount:\t\tsymbol:\n0x0040\t37.50%\t3\tmain\n0x0050\t25.00%\t2\tsub\n"
	                "2 DSP symbols listed.\n")) << out;
	EXPECT_TRUE(has("> addr:\tcount:\t\tsymbol:\n0x0040\t37.50%\t3\tmain\n1 DSP symbols listed.\n")) << out;
	// main is jumped to from p:0 and from the loop's end; sub is called
	// from main, each call costing itself, the RTS, with nothing nested
	const std::string callers = "# totals: calls/instructions/cycles/i-misses/d-hits\n"
	                            "0x40: 0x42 = 2 b, 0x0 = 1 b, main\n"
	                            "0x50: 0x40 = 2 s 2/2/8 2/2/8, sub\n";
	EXPECT_TRUE(has("> # <callee>: ")) << out;
	EXPECT_TRUE(has(callers)) << out;
	// The call counts match the instruction counts, so nothing is reported
	EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
	EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
	// The saved profile: the code under its symbols, then the call graph
	const std::string saved = TestData_ReadText(dir + "/prof.txt");
	EXPECT_NE(saved.find("\nmain:\np:0040  0bf080 000050 "), std::string::npos) << saved;
	EXPECT_NE(saved.find("\nsub:\np:0050  00000c "), std::string::npos) << saved;
	const size_t graph = saved.find(callers);
	ASSERT_NE(graph, std::string::npos) << saved;
	EXPECT_EQ(graph + callers.size(), saved.size()) << saved;
}

// A DSP breakpoint that matches at every turn of the program's wait loop:
// quitting at the console ends the run at once, without a second entry.
TEST(DebugDsp, QuitWhileABreakpointKeepsMatchingLeavesAtOnce)
{
	const Scratch scratch("dspquit");
	std::ofstream(scratch.dir + "/start.ini") << "dspbreak pc=$42\n";
	std::ofstream(scratch.dir + "/input.txt") << "q 3\n";
	int code = 0;
	const std::string out = RunGuest(scratch.dir, "dsphost_rom", FALCON_DSP, &code);
	EXPECT_EQ(code, 3) << out;
	size_t entries = 0;
	for (size_t at = out.find("DSP breakpoint condition(s) matched"); at != std::string::npos;
	     at = out.find("DSP breakpoint condition(s) matched", at + 1))
		entries++;
	EXPECT_EQ(entries, 1u) << out;
}

// The DSP profiler's seconds are the DSP's running time: the guest program
// loads the DSP after one second of its 200 Hz timer, lets it run for two
// more (one busy, one in STOP) and stops at the breakpoint on its READY
// mark; the DSP's loop uses every cycle of its clock.
TEST(DebugDsp, ProfileSecondsAreTheTimeTheDspRan)
{
	const Scratch scratch("dspprofile_seconds");
	std::ofstream(scratch.dir + "/start.ini") << "dspprofile on\nb ($600).l = $600df00d :once\n";
	std::ofstream(scratch.dir + "/input.txt") << "e ($610)\nq 3\n";
	int code = 0;
	const std::string out = RunGuest(scratch.dir, "dsppace_rom",
	                                 "--machine falcon --dsp emu --fast-forward on --parse start.ini --run-vbls 400",
	                                 &code);
	EXPECT_EQ(code, 3) << out;
	std::smatch seconds, ticks;
	ASSERT_TRUE(std::regex_search(out, seconds, std::regex("\n= ([0-9.]+)s\n"))) << out;
	ASSERT_TRUE(std::regex_search(out, ticks, std::regex("\\n= %[01]+ \\(bin\\), #([0-9]+) \\(dec\\)"))) << out;
	const double ran = (std::stod(ticks[1]) - 200) / 200;
	EXPECT_GT(ran, 1.9) << out;
	EXPECT_NEAR(std::stod(seconds[1]), ran, 0.01) << out;
}

// Without the DSP each DSP memory, register and breakpoint command says so
TEST(DebugDsp, CommandsOnAMachineWithoutTheDsp)
{
	const std::string dir = TestData_ScratchDir("dspdebug_none");
	std::ofstream(dir + "/start.ini") << "dr\ndm p:0\ndd\ndb pc=1\nda 1\n";
	std::ofstream(dir + "/input.txt") << "";
	int code = 0;
	const std::string out = RunGuest(dir, "harness_rom", "--machine falcon --dsp none --parse start.ini --run-vbls 2", &code);
	struct Case { const char *command, *answer; };
	static constexpr Case cases[] = {
		{"dr", "DSP isn't present or initialized.\n"},
		{"dm p:0", "DSP isn't present or initialized.\n"},
		{"dd", "DSP isn't present or initialized.\n"},
		{"db pc=1", "ERROR: DSP not enabled!\n"},
		{"da 1", "ERROR: DSP not enabled!\n"},
	};
	for (const Case &c : cases)
		EXPECT_NE(out.find(std::string("> ") + c.command + "\n" + c.answer), std::string::npos) << c.command << "\n" << out;
}

} // namespace
