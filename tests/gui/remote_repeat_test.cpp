// A guest may send one remote line again and again. Every debugger command,
// every option and every other remote command, each in a line that fails,
// is sent 100000 times to a machine in the test's own process with a
// shared host folder: all that the program writes (standard output and
// error, where the log goes too) stays under 64 KB. A failing line used to
// print its errors once per call (a missing snapshot 78 MB in 20 s, a
// missing symbol file with the command's usage text 237 MB in 10 s), and
// the line went on to the next one of its text as if it had run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "options.h"
#include "debug/debugui.h"
#include "gui/control.h"
#include "support/guestmachine.h"
#include "support/tempfolder.h"
#include "support/testdata.h"

namespace {

constexpr int REPEATS = 100000;
constexpr size_t OUTPUT_MAX = 64 * 1024;
const char MARK[] = "Embedded window ID change messages = ON";

// Everything written to file descriptors 1 and 2 while it lives
class DescriptorCapture {
public:
	explicit DescriptorCapture(const std::string &file) : file_(file)
	{
		fflush(nullptr);
		const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		saved_out_ = dup(1);
		saved_err_ = dup(2);
		dup2(fd, 1);
		dup2(fd, 2);
		close(fd);
	}
	~DescriptorCapture() { End(); }
	std::string End()
	{
		if (saved_out_ >= 0) {
			fflush(nullptr);
			dup2(saved_out_, 1);
			dup2(saved_err_, 2);
			close(saved_out_);
			close(saved_err_);
			saved_out_ = saved_err_ = -1;
		}
		std::ifstream in(file_, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

private:
	std::string file_;
	int saved_out_ = -1, saved_err_ = -1;
};

// A value each option refuses, or (a file or folder) that is missing
// from the shared folder; "" for an option without a value.
std::string FailingValue(const OptionRow &row)
{
	if (!row.arg)
		return "";
	const std::string arg = row.arg;
	// Files the option makes (or opens at start-up only, which a run in
	// the test's process has not done): in a folder that is missing
	if (row.id == OPT_AVI_FILE || row.id == OPT_PRINTER || row.id == OPT_LOGFILE || row.id == OPT_TRACEFILE)
		return "drive/NOPE/NEW.XYZ";
	if (arg.find("<file>") != std::string::npos)
		return "drive/NOPE.XYZ";
	if (arg.find("<dir>") != std::string::npos)
		return "drive/NOPE";
	return "x-y-z";
}

// The option rows a remote line can name, by their long names ("--joy0"
// for the joysticks' rows), each once
std::vector<std::string> OptionLines()
{
	std::vector<std::string> lines;
	std::set<std::string> seen;
	for (int r = 0; OptionTable[r].id != OPT_NONE; r++) {
		const OptionRow &row = OptionTable[r];
		if (row.id == OPT_HEADER || !row.long_name)
			continue;
		std::string name = row.long_name;
		if (const size_t open = name.find('<'); open != std::string::npos)
			name = name.substr(0, open) + "0";
		if (!seen.insert(name).second)
			continue;
		// An option without a value cannot fail: the line fails on the
		// option after it
		const std::string value = FailingValue(row);
		lines.push_back("dovrin-option " + name + " " + (value.empty() ? "--nope" : value));
	}
	return lines;
}

// One failing line of each debugger command, by its long name: a missing
// file of the shared folder, a value or word it does not take, a command
// refused; a command that takes no words fails on its quoted expression.
const char *const DebuggerLines[] = {
    "cd drive",
    "evaluate 1+",
    "help nope",
    "history nope",
    "info nope",
    "lock nope",
    "logfile drive/NOPE/debug.log",
    "parse drive/NOPE.TXT",
    "rename drive/NOPE.1 drive/NOPE.2",
    "reset nope",
    "setopt --nope",
    "stateload drive/NOPE.SAV",
    "statesave drive/NOPE/STATE.SAV",
    "trace all",
    "variables \"1+\"",
    "quit 1 2",
    "address nope",
    "breakpoint nope(",
    "disasm nope",
    "profile nope",
    "cpureg Q9=1",
    "memdump nope",
    "memwrite nope 1",
    "loadbin drive/NOPE.BIN 0",
    "savebin drive/NOPE/SAVED.BIN 0 16",
    "symbols drive/NOPE.SYM",
    "step \"1+\"",
    "next nope",
    "cont nope",
    "dspaddress nope",
    "dspbreak nope(",
    "dspdisasm nope",
    "dspmemdump nope",
    "dspsymbols drive/NOPE.SYM",
    "dspprofile nope",
    "dspreg nope",
    "dspstep \"1+\"",
    "dspnext nope",
    "dspcont nope",
};

std::vector<std::string> AllLines()
{
	std::vector<std::string> lines;
	for (const char *line : DebuggerLines)
		lines.push_back(std::string("dovrin-debug ") + line);
	for (const std::string &line : OptionLines())
		lines.push_back(line);
	// An image that is no floppy's
	lines.push_back("dovrin-option --disk-a drive/NOTIMAGE.TXT");
	lines.push_back("dovrin-option --disk-b drive/NOTIMAGE.TXT");
	for (const char *line : {"dovrin-event nope", "dovrin-path printout", "dovrin-path nope drive/X",
	                         "dovrin-enable nope", "dovrin-toggle nope", "dovrin-shortcut nope", "dovrin-nope",
	                         "dovrin-stop now"})
		lines.push_back(line);
	return lines;
}

// The table holds every command the debugger has
TEST(RemoteRepeatTable, HoldsEveryDebuggerCommand)
{
	DebugUI_Init();
	std::set<std::string> named;
	for (const char *line : DebuggerLines)
		named.insert(std::string(line).substr(0, std::string(line).find(' ')));
	size_t commands = 0;
	for (int state = 0;; state++) {
		char *name = DebugUI_CompleteCommandName("", state);
		if (!name)
			break;
		commands++;
		EXPECT_EQ(named.count(name), 1u) << name;
		free(name);
	}
	EXPECT_EQ(commands, named.size());
}

// A machine with the folder `drive` of a scratch folder shared, run from
// the scratch folder (relative names count from the folder that holds the
// shared one), for one remote line of the table, GetParam().
class RemoteLineMachine : public ::testing::TestWithParam<std::string> {
protected:
	void SetUp() override
	{
		std::filesystem::create_directories(root);
		std::ofstream(root + "/NOTIMAGE.TXT") << "not a floppy image\n";
		std::filesystem::current_path(folder.Path());
		machine.emplace();
		machine->UseHostDrive(root);
		ASSERT_TRUE(machine->BootRom("harness_rom"));
		machine->RunVbls(1);
		DebugUI_Init();
	}
	struct WorkingFolder {
		std::filesystem::path saved = std::filesystem::current_path();
		~WorkingFolder() { std::filesystem::current_path(saved); }
	};
	const TempFolder folder{"remote-line"};
	const std::string root = folder.Path() + "/drive";
	WorkingFolder working;
	std::optional<GuestMachine> machine;
};

class RemoteRepeat : public RemoteLineMachine {};

TEST_P(RemoteRepeat, AFailingLineSentAgainAndAgainWritesABoundedOutput)
{
	const std::string &line = GetParam();
	{
		Log_ResetThrottles();
		DescriptorCapture capture(folder.Path() + "/out.txt");
		// The line fails: the text's next line does not run
		Control_ProcessCommands((line + "\n" + "dovrin-embed-info").c_str());
		for (int i = 1; i < REPEATS; i++)
			Control_ProcessCommands(line.c_str());
		const std::string out = capture.End();
		EXPECT_LT(out.size(), OUTPUT_MAX) << out.substr(0, 4000) << "\n...\n" << out.substr(out.size() - 2000);
		EXPECT_EQ(out.find(MARK), std::string::npos) << "the line did not fail\n" << out.substr(0, 4000);
		if (out.rfind("> ", 0) == 0 || out.rfind("Command line with", 0) == 0) {
			EXPECT_NE(out.find("Remote control echoes: further reports suppressed"), std::string::npos)
			    << "the echoes of a failing line are counted\n" << out.substr(0, 4000);
		}
	}
}

std::string CaseName(const ::testing::TestParamInfo<std::string> &info)
{
	std::string name;
	for (char c : info.param)
		name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	return std::to_string(info.index) + "_" + name.substr(0, 60);
}

INSTANTIATE_TEST_SUITE_P(EveryCommandAndOption, RemoteRepeat, ::testing::ValuesIn(AllLines()), CaseName);

// What remote lines that succeed print is the command's own output, what
// the user asked the guest for: a loop of one used to write without end
// (the registers some 40 MB per 100000 calls). It is let through up to a
// budget of 1 MiB, then one summary line says the rest is held back.
constexpr size_t REMOTE_OUTPUT_MAX = 1024 * 1024 + 64 * 1024;
const char OUTPUT_SUMMARY[] = "Remote control output: further output suppressed until the next reset.\n";

// Each debugger command that succeeds with output of its own, and the
// other remote commands whose success prints (a command's usage text is
// the error of a failing line: the table above has those)
const char *const SucceedingLines[] = {
    "dovrin-debug evaluate 1+2",
    "dovrin-debug help",
    "dovrin-debug help memdump",
    "dovrin-debug info default",
    "dovrin-debug lock",
    "dovrin-debug variables",
    "dovrin-debug breakpoint",
    "dovrin-debug disasm $e00030",
    "dovrin-debug cpureg",
    "dovrin-debug memdump 0 256",
    "dovrin-path printout drive/PRN.TXT",
    "dovrin-path printout drive/PRN.TXT\ndovrin-enable printer",
    "dovrin-disable printer",
    "dovrin-embed-info",
};

class RemoteOutput : public RemoteLineMachine {};

TEST_P(RemoteOutput, ALineThatSucceedsAgainAndAgainWritesUnderItsBudget)
{
	const std::string &line = GetParam();
	{
		// Once before: a path's line names the path it replaces
		Control_ProcessCommands(line.c_str());
		Log_ResetThrottles();
		std::string first;
		{
			DescriptorCapture capture(folder.Path() + "/first.txt");
			Control_ProcessCommands(line.c_str());
			first = capture.End();
		}
		ASSERT_NE(first.find_first_not_of('\n'), std::string::npos) << "the line printed nothing";
		// The user's own debugger command writes what it always did
		if (line.rfind("dovrin-debug ", 0) == 0) {
			DescriptorCapture capture(folder.Path() + "/user.txt");
			DebugUI_RunCommandLine(line.c_str() + strlen("dovrin-debug "));
			EXPECT_EQ(capture.End(), first);
		}
		Log_ResetThrottles();
		DescriptorCapture capture(folder.Path() + "/out.txt");
		for (int i = 0; i < REPEATS; i++)
			Control_ProcessCommands(line.c_str());
		const std::string out = capture.End();
		EXPECT_EQ(out.substr(0, first.size()), first) << "the first output is whole";
		EXPECT_LT(out.size(), REMOTE_OUTPUT_MAX) << out.substr(out.size() - 2000);
		EXPECT_GT(out.size(), REMOTE_OUTPUT_MAX - 128 * 1024) << "the budget lets the output through";
		EXPECT_EQ(TestData_Count(out, OUTPUT_SUMMARY), 1u) << out.substr(out.size() - 2000);
		// The user's next reset lets it through again
		Log_ResetThrottles();
		DescriptorCapture again(folder.Path() + "/again.txt");
		Control_ProcessCommands(line.c_str());
		EXPECT_EQ(again.End(), first);
	}
}

INSTANTIATE_TEST_SUITE_P(EverySucceedingCommand, RemoteOutput, ::testing::ValuesIn(std::vector<std::string>(std::begin(SucceedingLines), std::end(SucceedingLines))),
                         CaseName);

} // namespace
