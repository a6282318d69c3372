// What a guest can make the emulator report again and again, on the running
// machine: dovrin boots EmuTOS headless from a host folder whose AUTO
// program (tests/guest/logflood_prg.s) takes 100000 bus errors, address
// errors and illegal instructions, makes 100000 failing Fwrite and
// prevented Fcreate calls and sends 100000 refused remote lines. Each kind
// of report used to be written once per repetition, straight to standard
// error (hundreds of megabytes a minute); now each goes to the log file the
// user named, a bounded number of times, then one line says the rest are
// suppressed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// The lines of `text` that hold `marker`, and their bytes
struct Lines {
	size_t count = 0, bytes = 0;
};
Lines LinesWith(const std::string &text, const std::string &marker)
{
	Lines lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		if (text.substr(start, end - start).find(marker) != std::string::npos) {
			lines.count++;
			lines.bytes += end - start + 1;
		}
		start = end + 1;
	}
	return lines;
}

constexpr size_t KIND_BYTES_MAX = 64 * 1024; // what 100000 repetitions of one kind may write
// What the output remote lines succeed with may write in all: its budget and a margin
constexpr size_t REMOTE_OUTPUT_MAX = 1024 * 1024 + 64 * 1024;

struct Kind {
	const char *marker;  // in each line of the kind that the program causes
	size_t most;         // lines of the kind the log lets through
	const char *summary; // the line after the last
};

// What a run of the program in `dir` wrote: standard output and error, and
// its log file.
struct Output {
	std::string out, log;
};
// Runs the program with a flooding guest (its remote lines on, quitting at
// its end) and the given machine and disk options; `reached` tells whether
// the guest got to its last line (its output heading is in `out`). (The
// count of frames is the program's: the host time its lines take counts
// in frames too.)
Output RunFlood(const std::string &dir, const std::string &options, bool &reached)
{
	EXPECT_EQ(TestData_RunDovrin(dir,
	                             "--bios-intercept --confirm-quit off --fast-forward on --sound off --run-vbls 200000 "
	                             "--log-file log.txt " +
	                                 options,
	                             "", TestData_Path("tos/etos512us.img")),
	          0)
	    << "output in " << dir << "/out.txt";
	Output o{TestData_ReadText(dir + "/out.txt"), TestData_ReadText(dir + "/log.txt")};
	reached = o.out.find("Embedded window ID change messages = ON") != std::string::npos;
	EXPECT_TRUE(reached) << "the program did not reach its end\n"
	                     << o.out.substr(0, 20000) << o.log.substr(0, 20000);
	return o;
}

TEST(GuestReports, EachKindARepeatingGuestCausesIsBoundedAndGoesToTheLogFile)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::vector<Kind> common = {
	    {"M68000 Bus Error reading at address $f00000", 50, "Suppressing further reports of bus errors.\n"},
	    {"Illegal instruction: 4afc", 20, "Illegal instruction lines: further reports suppressed until the next reset.\n"},
	    {"GEMDOS Fwrite() failed due to invalid RAM range 0x7ffffff0+16", 50,
	     "GEMDOS invalid address lines: further reports suppressed until the next reset.\n"},
	    {"PREVENTED: GEMDOS Fcreate(", 50, "GEMDOS PREVENTED lines: further reports suppressed until the next reset.\n"},
	    {"Remote control: '", 200, "Remote control refusals: further reports suppressed until the next reset.\n"},
	    {"> statesave /etc/x.sav", 200, "Remote control echoes: further reports suppressed until the next reset.\n"},
	};
	const struct {
		const char *name, *options;
		std::vector<Kind> own; // the CPU's lines of the fault itself
	} machines[] = {
	    {"ST, 68000", "--machine st",
	     {{"Bus Error at address $f00000", 50, "Bus Error lines: further reports suppressed until the next reset.\n"},
	      {"Address Error at address $1001", 50,
	       "Address Error lines: further reports suppressed until the next reset.\n"}}},
	    // The 68030 reads a word at an odd address without a fault.
	    {"TT, 68030", "--machine tt",
	     {{"Exception 2 (", 50, "Bus Error lines: further reports suppressed until the next reset.\n"}}},
	};
	for (const auto &m : machines) {
		SCOPED_TRACE(m.name);
		const TestData_Scratch scratch("guest_reports");
		const std::string &dir = scratch.dir;
		ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "FLOOD.PRG", Guest_Program("logflood_prg")));
		bool reached = false;
		const Output o = RunFlood(dir, std::string(m.options) + " drive", reached);
		if (!reached)
			continue;
		const std::string &out = o.out, &log = o.log;
		std::vector<Kind> kinds = common;
		kinds.insert(kinds.end(), m.own.begin(), m.own.end());
		for (const Kind &k : kinds) {
			SCOPED_TRACE(k.marker);
			const Lines lines = LinesWith(log, k.marker);
			// The boot's own faults (TOS probing the hardware) count too.
			EXPECT_GE(lines.count, 1u) << log.substr(0, 20000);
			EXPECT_LE(lines.count, k.most);
			EXPECT_LT(lines.bytes, KIND_BYTES_MAX);
			EXPECT_EQ(TestData_Count(log, k.summary), 1u);
			EXPECT_EQ(out.find(k.marker), std::string::npos) << "the log file takes them, not standard error";
		}
		// A remote line's --log-level fatal hides its next line's echo, not
		// the refusal (the option line's own start-up lines may come first).
		const size_t fatal = log.find("- 'fatal'\n");
		ASSERT_NE(fatal, std::string::npos) << log.substr(0, 20000);
		EXPECT_LT(log.find("Remote control: 'statesave' with '/etc/x.sav' refused", fatal),
		          log.find("> statesave /etc/x.sav", fatal))
		    << log.substr(0, 20000);
		// Everything the guest caused, with the boot's own lines
		EXPECT_LT(log.size(), 3 * KIND_BYTES_MAX);
	}
}

// The user's --log-level holds for the same lines: at fatal neither the log
// file nor standard error gets one of them (the CPU's used to go to
// standard error whatever the level, 6.5 MB for 100000 faults).
TEST(GuestReports, TheUsersLogLevelHoldsForThem)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const TestData_Scratch scratch("guest_reports_fatal");
	const std::string &dir = scratch.dir;
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "FLOOD.PRG", Guest_Program("logflood_prg")));
	bool reached = false;
	const Output o = RunFlood(dir, "--machine st --log-level fatal drive", reached);
	ASSERT_TRUE(reached);
	const std::string &out = o.out, &log = o.log;
	// The refusals too; the lines after the guest's own remote --log-level
	// info (its echoes) follow that level.
	for (const char *marker : {"Bus Error", "Address Error", "Illegal instruction", "GEMDOS Fwrite", "PREVENTED",
	                           "Remote control: '", "Remote control refusals"}) {
		EXPECT_EQ(log.find(marker), std::string::npos) << marker << "\n" << log.substr(0, 20000);
		EXPECT_EQ(out.find(marker), std::string::npos) << marker << "\n" << out.substr(0, 20000);
	}
}

// The IDE drive's report of a failing sector (tests/guest/ideflood_prg.s
// reads a sector past the end of its image 100000 times on the Falcon): it
// used to be written for every sector, 20001 lines for 20000 calls.
TEST(GuestReports, FailingIdeSectorsAreBounded)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	DISKFIXTURE_REQUIRE_MTOOLS();
	const TestData_Scratch scratch("guest_reports_ide");
	const std::string &dir = scratch.dir;
	const std::string image = dir + "/disk.img";
	const std::string part = DiskFixture_HardDisk(image, 32768);
	ASSERT_FALSE(part.empty());
	ASSERT_TRUE(DiskFixture_MakeDir(part, "AUTO"));
	ASSERT_TRUE(DiskFixture_CopyIn(part, "AUTO/IDEFLOOD.PRG", Guest_Program("ideflood_prg")));
	// The image ends at 8 MB, well inside its 16 MB partition.
	ASSERT_EQ(truncate(image.c_str(), 8 << 20), 0);
	bool reached = false;
	const Output o = RunFlood(dir, "--machine falcon --ide-master disk.img", reached);
	ASSERT_TRUE(reached);
	const std::string &out = o.out, &log = o.log;
	const Lines lines = LinesWith(log, "IDE: bdrv_read error");
	EXPECT_GE(lines.count, 1u) << log.substr(0, 20000);
	EXPECT_LE(lines.count, 50u);
	EXPECT_LT(lines.bytes, KIND_BYTES_MAX);
	EXPECT_EQ(TestData_Count(log, "IDE sector lines: further reports suppressed until the next reset.\n"), 1u);
	EXPECT_EQ(out.find("IDE: bdrv_read error"), std::string::npos);
}

// A guest that sends remote lines which fail without being refused, 20000
// times each (tests/guest/remotefail_prg.s): a missing snapshot, symbol
// file, binary and command file, a missing floppy image and one that is no
// image. Each used to print its errors at every call (78 MB in 20 s for the
// snapshot, 237 MB in 10 s for the symbols with their usage text); now
// their errors and echoes go to the log file under the remote control's
// throttles, and the whole run writes less than 64 KB.
TEST(GuestReports, RemoteLinesThatFailAreBounded)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const TestData_Scratch scratch("guest_reports_remote");
	const std::string &dir = scratch.dir;
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "FAIL.PRG", Guest_Program("remotefail_prg")));
	std::ofstream(dir + "/drive/NOTIMAGE.TXT") << "not a floppy image\n";
	bool reached = false;
	const Output o = RunFlood(dir, "--machine st drive", reached);
	ASSERT_TRUE(reached);
	const std::string &out = o.out, &log = o.log;
	for (const char *summary : {"Remote control errors: further reports suppressed until the next reset.\n",
	                            "Remote control echoes: further reports suppressed until the next reset.\n"})
		EXPECT_EQ(TestData_Count(log, summary), 1u) << log.substr(0, 20000);
	EXPECT_NE(log.find("Unable to restore memory state from file"), std::string::npos) << log.substr(0, 20000);
	EXPECT_EQ(out.find("Unable to restore"), std::string::npos) << "the log file takes them, not standard error";
	EXPECT_LT(out.size() + log.size(), KIND_BYTES_MAX) << out.substr(0, 20000) << log.substr(0, 20000);
}

// A guest that sends remote lines which succeed with output of their own,
// 20000 times each (tests/guest/remoteok_prg.s): the debugger's registers,
// a memory dump, a disassembly, an information page, a path set, a device
// switched over and dovrin-embed-info. Their output (the command's, not the
// log's lines) wrote without end, some 8 MB for the registers alone; now
// it stops at the remote control's budget of 1 MiB with one summary line,
// after the first outputs came whole.
TEST(GuestReports, RemoteLinesThatSucceedWriteABoundedOutput)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const TestData_Scratch scratch("guest_reports_remoteok");
	const std::string &dir = scratch.dir;
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "OK.PRG", Guest_Program("remoteok_prg")));
	EXPECT_EQ(TestData_RunDovrin(dir,
	                             "--bios-intercept --confirm-quit off --fast-forward on --sound off "
	                             "--run-vbls 200000 --log-file log.txt drive",
	                             "", TestData_Path("tos/etos512us.img")),
	          0)
	    << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt"), log = TestData_ReadText(dir + "/log.txt");
	EXPECT_EQ(TestData_ReadText(dir + "/drive/COUNT.TXT").size(), 1u) << "the program did not reach its end\n"
	                                                                  << log.substr(0, 20000);
	EXPECT_EQ(TestData_Count(log, "Remote control output: further output suppressed until the next reset.\n"), 1u)
	    << log.substr(0, 20000);
	// The registers' first dump is whole, the later lines' output is held back
	EXPECT_NE(out.find("D0 "), std::string::npos) << out.substr(0, 4000);
	EXPECT_NE(log.find("> r\n"), std::string::npos) << log.substr(0, 4000);
	EXPECT_EQ(out.find("printer: "), std::string::npos) << out.substr(out.size() - 4000);
	EXPECT_LT(out.size() + log.size(), REMOTE_OUTPUT_MAX) << log.substr(0, 20000);
	EXPECT_GT(out.size(), 1000000u) << "the budget lets the output the user asked for through";
}

// Guests that start the machine again and again (tests/guest/restoreloop_prg.s,
// resetloop_prg.s, ownreset_prg.s, optionloop_prg.s): 200 bus errors and a
// remote restore of the snapshot saved before, 300 times; 200 bus errors and
// a remote warm reset at each of 250 boots; the same with the program's own
// RESET and jump through the reset vector; 1000 remote option lines (the
// first resets the machine). A reset or restore a remote line asks for
// used to refill every throttle, and each restore, reset and option line
// wrote its start-up lines unthrottled (8.7 MB in 20 s for the restores,
// 4.2 MB for the resets, 7.4 MB for the option lines): all the run writes,
// its log file, standard output and error, now stays under 64 KB, while
// each turn counts itself in a file of the shared folder.
TEST(GuestReports, RestoresResetsAndOptionLinesAGuestRepeatsStartNoCountAfresh)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const struct {
		const char *program;
		size_t turns;
	} cases[] = {
	    {"restoreloop_prg", 300},
	    {"resetloop_prg", 250},
	    {"ownreset_prg", 250},
	    {"optionloop_prg", 1000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.program);
		const TestData_Scratch scratch("guest_restarts");
		const std::string &dir = scratch.dir;
		ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "LOOP.PRG", Guest_Program(c.program)));
		EXPECT_EQ(TestData_RunDovrin(dir,
		                             "--bios-intercept --confirm-quit off --fast-forward on --sound off "
		                             "--run-vbls 200000 --log-file log.txt drive",
		                             "", TestData_Path("tos/etos512us.img")),
		          0)
		    << "output in " << dir << "/out.txt";
		const std::string out = TestData_ReadText(dir + "/out.txt"), log = TestData_ReadText(dir + "/log.txt");
		EXPECT_EQ(TestData_ReadText(dir + "/drive/COUNT.TXT").size(), c.turns + 1) << "the program ran all its turns\n"
		                                                                              << log.substr(0, 20000);
		EXPECT_LT(out.size() + log.size(), KIND_BYTES_MAX) << out.substr(0, 20000) << log.substr(0, 20000);
		EXPECT_EQ(log.find("Memory state file restored") == std::string::npos, c.program != std::string("restoreloop_prg"));
	}
}

// Every way a guest makes the debugger's console enter (tests/guest/
// debugentry_prg.s), each 100000 times, with the console's input at its end
// as in a headless run: a remote step, next and cont 1, a remote CPU
// breakpoint on the program's own loop (by a condition, the
// same :quiet, by address), a remote --debug and then bus errors, the
// NF_DEBUGGER and halting Dbmsg calls, and on the Falcon a remote DSP step
// and DSP breakpoint (by a condition, by address) on the DSP's own loop.
// Each entry printed its position, disassembly and prompt and the machine
// ran on, outside the remote text and its output budget: 13.9 MB in 3.3 s
// for the steps, 19.4 MB for the breakpoint. Now all of a run stays under
// 2 MB, the first entries whole and one line saying the rest are held
// back. The user's own entries (the user's --debug, the same bus errors)
// print in full, past that budget, and so does what the user types into a
// console the guest opened (its registers at each entry): the guest's part
// of an entry ends at the user's first line, also where the guest's call
// wrote lines of its own before the console (an exception's, a Dbmsg's);
// an exception's and a breakpoint hit's go through the log and its file.
TEST(GuestReports, DebuggerEntriesAGuestCausesWriteUnderTheirBudget)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	constexpr size_t RUN_BYTES_MAX = 2000000, USER_ENTRIES = 20000;
	const std::string summary = "Guest debugger entries: further output suppressed until the next reset.\n";
	const char *const falcon = " --machine falcon";
	const struct Way {
		char letter; // the program's way
		const char *name, *options;
		bool typing = false; // the user types "r" and "c" at each of the first USER_ENTRIES entries
	} ways[] = {
	    {'s', "remote step", ""},
	    {'n', "remote next", ""},
	    {'c', "remote cont 1", ""},
	    {'b', "remote breakpoint", ""},
	    {'q', "remote :quiet breakpoint", ""},
	    {'a', "remote address", ""},
	    {'e', "remote --debug, then bus errors", ""},
	    {'f', "NF_DEBUGGER", " --natfeats on"},
	    {'x', "Dbmsg halt", ""},
	    {'e', "remote --debug, then bus errors, a log file", " --log-file log.txt"},
	    {'D', "remote dspstep", falcon},
	    {'B', "remote dspbreak", falcon},
	    {'A', "remote dspaddress", falcon},
	    {'u', "the user's --debug, then bus errors", " --debug"},
	    {'e', "remote --debug, then bus errors, the user typing", "", true},
	    {'x', "Dbmsg halt, the user typing", "", true},
	    {'b', "remote breakpoint, the user typing", "", true},
	};
	constexpr size_t count = std::size(ways);
	// Each run in a process of its own, a few at a time
	std::vector<std::unique_ptr<TestData_Scratch>> scratch(count);
	std::vector<int> status(count, -2);
	const std::vector<uint8_t> program = Guest_Program("debugentry_prg");
	ASSERT_FALSE(program.empty());
	for (size_t i = 0; i < count; i++) {
		scratch[i] = std::make_unique<TestData_Scratch>(std::string("debug_entry_") + std::to_string(i));
		const std::string &dir = scratch[i]->dir;
		ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "ENTRY.PRG", program));
		std::ofstream(dir + "/drive/WAY.TXT") << ways[i].letter;
		std::ofstream typed(dir + "/input.txt");
		for (size_t n = 0; ways[i].typing && n < USER_ENTRIES; n++)
			typed << "r\nc\n";
	}
	std::atomic<size_t> next{0};
	std::vector<std::thread> runners;
	for (int r = 0; r < 4; r++)
		runners.emplace_back([&] {
			for (size_t i; (i = next++) < count;)
				status[i] = TestData_RunDovrin(scratch[i]->dir,
				                               std::string("--bios-intercept --confirm-quit off --fast-forward on "
				                                           "--sound off --run-vbls 200000") +
				                                   ways[i].options + " drive",
				                               "input.txt", TestData_Path("tos/etos512us.img"));
		});
	for (std::thread &runner : runners)
		runner.join();
	for (size_t i = 0; i < count; i++) {
		const Way &way = ways[i];
		const std::string &dir = scratch[i]->dir;
		SCOPED_TRACE(way.name);
		std::string out = TestData_ReadText(dir + "/out.txt");
		EXPECT_EQ(status[i], 0) << out.substr(0, 4000);
		if (std::string(way.options).find("--log-file") != std::string::npos) {
			// The exception's own line goes through the log, to its file
			const std::string log = TestData_ReadText(dir + "/log.txt");
			EXPECT_NE(log.find("Bus error exception at 0x"), std::string::npos) << log.substr(0, 4000);
			EXPECT_EQ(out.find("Bus error exception at 0x"), std::string::npos) << out.substr(0, 4000);
			out += log;
		}
		EXPECT_EQ(TestData_ReadText(dir + "/drive/COUNT.TXT").size(), 1u) << "the program did not reach its end\n"
		                                                                  << out.substr(out.size() - std::min<size_t>(out.size(), 4000));
		EXPECT_NE(out.find("You have entered debug mode."), std::string::npos) << out.substr(0, 4000);
		if (way.letter == 'u') {
			EXPECT_GE(TestData_Count(out, "Bus error exception at 0x"), USER_ENTRIES);
			EXPECT_GE(TestData_Count(out, "\n> "), USER_ENTRIES);
			EXPECT_GT(out.size(), RUN_BYTES_MAX);
			EXPECT_EQ(TestData_Count(out, summary), 0u);
			continue;
		}
		if (way.typing) {
			EXPECT_EQ(TestData_Count(out, "  D0 "), USER_ENTRIES) << "the user's registers, every time";
			EXPECT_EQ(TestData_Count(out, summary), 1u) << "the guest's part of the entries under their budget";
			continue;
		}
		EXPECT_LT(out.size(), RUN_BYTES_MAX) << out.substr(out.size() - std::min<size_t>(out.size(), 4000));
		EXPECT_GT(out.size(), 1000000u) << "the budget lets the first entries through\n" << out.substr(0, 4000);
		EXPECT_EQ(TestData_Count(out, summary), 1u) << out.substr(out.size() - std::min<size_t>(out.size(), 4000));
	}
}

} // namespace
