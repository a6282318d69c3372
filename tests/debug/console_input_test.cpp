// What the debugger console reads and how long it writes: dovrin runs a
// small guest ROM headless, a --parse file sets a breakpoint, and the
// console reads its commands from a file on standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdio>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

void WriteText(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// Runs dovrin on the harness ROM until the breakpoint of the third frame,
// then the console reads input.txt; the exit value.
int RunConsole(const std::string &dir, const std::string &input)
{
	WriteText(dir + "/start.ini", "b VBL = 3 :once\n");
	WriteText(dir + "/input.txt", input);
	if (!Guest_WriteRomImage("harness_rom", dir + "/rom.img"))
		return -2;
	return TestData_RunDovrin(dir, "--fast-forward on --parse start.ini --run-vbls 200", "input.txt", "rom.img");
}

// The text of `out` after the first `after`, up to the next prompt
std::string Answer(const std::string &out, const std::string &after)
{
	const size_t start = out.find(after);
	if (start == std::string::npos)
		return "(no '" + after + "')";
	const size_t from = start + after.size();
	return out.substr(from, out.find("\n> ", from) - from);
}

std::string Sum(int terms)
{
	std::string text = "1";
	for (int i = 1; i < terms; i++)
		text += "+1";
	return text;
}

TEST(ConsoleInput, RangesEndAtTheTopAndLinesAreReadWhole)
{
	const TestData_Scratch scratch("console_ranges");
	const std::string &dir = scratch.dir;
	WriteText(dir + "/self.ini", "e 1+1\nparse self.ini\n");
	WriteText(dir + "/long.ini", "e " + Sum(200) + "\n");
	std::string symbols;
	for (int i = 0; i < 45; i++)
		symbols += "0000" + std::to_string(1000 + i) + " T sym" + std::to_string(i) + "\n";
	WriteText(dir + "/syms.txt", symbols);
	WriteText(dir + "/empty.txt", "# nothing but a comment\n\n");
	EXPECT_EQ(RunConsole(dir, "m $fffffff0-$ffffffff\n"
	                          "d $fffffffe-$ffffffff\n"
	                          "history on 2000000000\n"
	                          "history on 100\n"
	                          "parse self.ini\n"
	                          "info file self.ini\n"
	                          "parse long.ini\n"
	                          "e " + Sum(300) + "\n"
	                          "e " + Sum(2100) + "\n"
	                          "e 2+2\n"
	                          "symbols empty.txt\n"
	                          "symbols syms.txt\n"
	                          "symbols name\n"
	                          "e 3+3\n"
	                          "q 4\n"),
	          4);
	const std::string out = TestData_ReadText(dir + "/out.txt");
	// One line each, the last ones before the addresses would wrap to 0
	EXPECT_EQ(Answer(out, "> FFFFFFF0: ").find('\n'), std::string::npos) << out;
	EXPECT_EQ(Answer(out, "> $fffffffe :").find('\n'), std::string::npos) << out;
	EXPECT_NE(out.find("> ERROR: history limit 2000000000 is above the maximum of 16777216 instructions!\n"
	                   "> Re-allocating & zeroing history due to type/limit change.\n"
	                   "History tracking enabled for CPU & DSP (max. 100 instructions).\n"),
	          std::string::npos) << out;
	// A file that parses itself is read once; the file subject reads it too
	const std::string nested = "Reading debugger commands from 'self.ini'...\n> e 1+1\n= %10 (bin), #2 (dec), $2 (hex)\n"
	                           "> parse self.ini\nReading debugger commands from 'self.ini'...\n"
	                           "ERROR: 'self.ini' is already being read, not reading it again from inside itself!\n";
	EXPECT_NE(out.find("> " + nested), std::string::npos) << out;
	EXPECT_NE(out.find(nested, out.find("> " + nested) + 1), std::string::npos) << out;
	// Long lines are commands whole, from a file and from the input; one
	// beyond the most is refused whole
	EXPECT_NE(out.find("= %11001000 (bin), #200 (dec), $c8 (hex)\n"), std::string::npos) << out;
	EXPECT_NE(out.find("> = %100101100 (bin), #300 (dec), $12c (hex)\n"), std::string::npos) << out;
	EXPECT_NE(out.find("> ERROR: input line is longer than 4095 characters, skipped!\n> = %100 (bin), #4 (dec)"),
	          std::string::npos) << out;
	EXPECT_EQ(out.find("Command '"), std::string::npos) << out;
	// A text file without symbol lines; the listing reads no answers from
	// the commands, which all run
	EXPECT_NE(out.find("Reading 'nm' style ASCII symbols from 'empty.txt'...\nERROR: no symbols.\n"
	                   "ERROR: reading symbols from 'empty.txt' failed!\n"),
	          std::string::npos) << out;
	EXPECT_NE(out.find("0x00001009 T sym9\n> = %110 (bin), #6 (dec), $6 (hex)\n"), std::string::npos) << out;
}

// The disassembler's data layouts from the user's folder: structures, then
// entries that show memory as data lines under their names, and the names
// of addresses in the operands of instructions.
TEST(ConsoleInput, DisassemblyShowsTheDataLayoutsOfTheUsersFolder)
{
	const TestData_Scratch scratch("console_layouts");
	const std::string &dir = scratch.dir;
	ASSERT_EQ(mkdir((dir + "/.dovrin").c_str(), 0700), 0);
	WriteText(dir + "/.dovrin/DisassStructs.txt", "{pair\r\n#W first\n#A4 tag\n#p next\n#Q odd\n}\n");
	WriteText(dir + "/.dovrin/DisassSymbols.txt", "1000 L, 2, table , the table\n"
	                                              "1008 A,4,greeting\n"
	                                              "1020 pair,1,item\n"
	                                              "1042 C,2,code,entry point\n"
	                                              "1050 x,1,bad\n"
	                                              "1054 nosuch,1,none\n");
	EXPECT_EQ(RunConsole(dir, "w $1000 0 0 0 1 0 0 $10 $06 $48 $69 $0a 0\n"
	                          "w $1020 $12 $34 $61 $62 0 0 0 0 $10 $04\n"
	                          "w $1042 $4e $71 $4e $71 $20 $39 0 0 $10 $06 $60 $f6\n"
	                          "d $1000-$104e\n"
	                          "q 7\n"),
	          7);
	const std::string out = TestData_ReadText(dir + "/out.txt");
	auto line = [&](uint32_t address) {
		char start[16];
		snprintf(start, sizeof start, "$%8.8x :", address);
		const size_t at = out.find(start);
		return at == std::string::npos ? std::string("(no line)") : out.substr(at, out.find('\n', at) - at);
	};
	// Each line: its texts in order, and what it must not show
	struct Case {
		uint32_t address;
		std::vector<std::string> texts;
	} cases[] = {
		{0x1000, {"table:", "dc.l", "$00000001,$00001006", "; the table"}},
		{0x1008, {"greeting:", "dc.b", "'Hi\\n',0"}},
		{0x1020, {"item:", "dc.w", "$1234", "[first]"}},
		{0x1022, {"dc.b", "'ab'", "[tag]"}},
		{0x1026, {"dc.l", "table+4*1", "[next]"}},
		{0x102a, {"ori.b"}},
		{0x1042, {"code:", "nop", "; entry point"}},
		{0x1044, {"nop"}},
		{0x1046, {"move.l", "table+4*1+2,d0"}},
		{0x104c, {"bra", "code+2*1"}},
	};
	for (const Case &c : cases) {
		const std::string text = line(c.address);
		size_t from = 0;
		for (const std::string &part : c.texts) {
			const size_t at = text.find(part, from);
			EXPECT_NE(at, std::string::npos) << "'" << part << "' in: " << text;
			from = at == std::string::npos ? from : at + part.size();
		}
	}
	EXPECT_NE(out.find("ERROR: $1050 : x\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Unknown type in \"#Q odd\"\n"), std::string::npos) << out;
	EXPECT_EQ(line(0x1026).find("item:"), std::string::npos) << "the label is the first member's only";
}

// A breakpoint's file and the locked file that parse themselves are read
// once each time.
TEST(ConsoleInput, BreakpointAndLockedFilesAreNotReadFromInsideThemselves)
{
	const TestData_Scratch scratch("console_bp_file");
	const std::string &dir = scratch.dir;
	WriteText(dir + "/bp.ini", "e 5+5\nparse bp.ini\n");
	WriteText(dir + "/lock.ini", "e 6+6\nparse lock.ini\n");
	EXPECT_EQ(RunConsole(dir, "lock file lock.ini\nb VBL = 5 :once :file bp.ini\nc\nq 8\n"), 8);
	const std::string out = TestData_ReadText(dir + "/out.txt");
	for (const char *name : {"bp.ini", "lock.ini"}) {
		const std::string file = name;
		const std::string sum = file == "bp.ini" ? "> e 5+5\n= %1010 (bin), #10 (dec), $a (hex)\n"
		                                         : "> e 6+6\n= %1100 (bin), #12 (dec), $c (hex)\n";
		EXPECT_NE(out.find(sum + "> parse " + file + "\nReading debugger commands from '" + file + "'...\n"
		                   "ERROR: '" + file + "' is already being read, not reading it again from inside itself!\n"),
		          std::string::npos) << out;
	}
}

// The profiler's loop file keeps the loops of the runs after `profile
// loops`: neither leaving the console nor quitting empties it.
TEST(ConsoleInput, LoopFileKeepsItsLoopsWhenTheConsoleEnds)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("console_loops");
	const std::string &dir = scratch.dir;
	WriteText(dir + "/start.ini", "b VBL = 20 :once\n");
	WriteText(dir + "/input.txt", "profile on\nprofile loops loops.txt\nb VBL = 40 :once\nc\nq 3\n");
	EXPECT_EQ(TestData_RunDovrin(dir, "--fast-forward on --parse start.ini --run-vbls 300", "input.txt"), 3);
	const std::string loops = TestData_ReadText(dir + "/loops.txt");
	EXPECT_EQ(loops.rfind("# <processor> <VBLs from boot> <address> <size> <loops>\nCPU ", 0), 0u) << loops;
}

// Inputs that could block (a FIFO nobody writes or reads) or never end (a
// device) are refused as no regular files, and the console goes on.
TEST(ConsoleInput, FifosAndDevicesAreRefused)
{
	const TestData_Scratch scratch("console_fifo");
	const std::string &dir = scratch.dir;
	ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
	EXPECT_EQ(RunConsole(dir, "parse fifo\n"
	                          "parse /dev/zero\n"
	                          "symbols /dev/zero\n"
	                          "dspsymbols fifo\n"
	                          "logfile fifo\n"
	                          "profile loops fifo\n"
	                          "b pc ! 0 :once :file fifo\n"
	                          "c\n"
	                          "q 5\n"),
	          5);
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_NE(out.find("> Reading debugger commands from 'fifo'...\nFile 'fifo' is not a regular file!\n> "),
	          std::string::npos) << out;
	EXPECT_NE(out.find("> Reading debugger commands from '/dev/zero'...\nFile '/dev/zero' is not a regular file!\n"),
	          std::string::npos) << out;
	EXPECT_NE(out.find("> File '/dev/zero' is not a regular file!\nERROR: reading symbols from '/dev/zero' failed!\n"),
	          std::string::npos) << out;
	EXPECT_NE(out.find("> File 'fifo' is not a regular file!\nERROR: reading symbols from 'fifo' failed!\n"),
	          std::string::npos) << out;
	EXPECT_NE(out.find("> File 'fifo' is a FIFO that no program reads!\nDebug log 'fifo' opening FAILED.\n"),
	          std::string::npos) << out;
	EXPECT_NE(out.find("> File 'fifo' is a FIFO that no program reads!\n"
	                   "ERROR: opening profile loop output file failed, disabling!\n"),
	          std::string::npos) << out;
	// The breakpoint's file is refused when the breakpoint hits
	EXPECT_NE(out.find("Reading debugger commands from 'fifo'...\nFile 'fifo' is not a regular file!\n",
	                   out.find("Returning to emulation...")),
	          std::string::npos) << out;
}

// A signal ends the program during a dump that would run for hours: the
// dump stops, the console ends and the shut-down runs.
TEST(ConsoleInput, SignalEndsALongDump)
{
	const TestData_Scratch scratch("console_signal");
	const std::string &dir = scratch.dir;
	WriteText(dir + "/start.ini", "b VBL = 3 :once\n");
	WriteText(dir + "/input.txt", "m 0-$ffffffff\nq 6\n");
	ASSERT_TRUE(Guest_WriteRomImage("harness_rom", dir + "/rom.img"));
	int out[2];
	ASSERT_EQ(pipe(out), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		const int input = open((dir + "/input.txt").c_str(), O_RDONLY);
		dup2(input, 0);
		dup2(out[1], 1);
		dup2(out[1], 2);
		close(out[0]);
		if (chdir(dir.c_str()) != 0)
			_exit(127);
		setenv("HOME", dir.c_str(), 1);
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		execl(DOVRIN_BINARY_DIR "/src/dovrin", "dovrin", "--tos", "rom.img", "--fast-forward", "on", "--parse",
		      "start.ini", "--run-vbls", "200", static_cast<char *>(nullptr));
		_exit(127);
	}
	close(out[1]);
	// Once the dump is well under way the signal comes; after it the output
	// must end (far fewer bytes than the rest of the dump would be).
	std::string text;
	char buffer[65536];
	ssize_t got;
	size_t after_signal = 0;
	bool signalled = false;
	while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
		if (signalled) {
			after_signal += static_cast<size_t>(got);
			if (after_signal > (64u << 20))
				break;
		} else {
			text.append(buffer, static_cast<size_t>(got));
			if (text.find("\n00100000: ") != std::string::npos) {
				kill(child, SIGTERM);
				signalled = true;
			}
		}
	}
	const bool ended = after_signal <= (64u << 20);
	if (!ended)
		kill(child, SIGKILL);
	close(out[0]);
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_TRUE(signalled) << text.substr(0, 4096);
	EXPECT_TRUE(ended) << "the dump went on after the signal";
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "the signal's orderly end, not the quit command's value";
}

} // namespace
