// The programs a test runs (support/command.h): the arguments, the working
// folder and the redirections reach the program whole, whatever blanks and
// quotes their paths hold; a program that stops making progress is killed;
// a tool Debian installs outside an ordinary user's PATH is found.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/testdata.h"

namespace {

// Names as a checkout or a user's folder may hold them
const std::vector<std::string> AwkwardNames = {"s p", "it's", "a\"b", "$HOME", "*", "-n", "a\\b", "tab\there"};

// Each argument, the working folder and the files a program's input and
// output go to arrive as they were given; the program's environment is the
// test's with the command's entries over it; the signals a test ignores
// are not ignored in the program.
TEST(Command, ArgumentsFoldersAndFilesArriveWhole)
{
	const std::string root = TestData_ScratchDir("command");
	for (const std::string &name : AwkwardNames) {
		SCOPED_TRACE(name);
		const std::string dir = root + "/" + name;
		std::filesystem::create_directories(dir);
		std::ofstream(dir + "/" + name + ".in") << "input line\n";
		setenv("COMMAND_TEST_KEPT", name.c_str(), 1);
		signal(SIGTERM, SIG_IGN);
		const Command command{.args = {"sh", "-c",
		                               "pwd; for a; do printf '[%s]\\n' \"$a\"; done; cat; "
		                               "printf '%s|%s\\n' \"$COMMAND_TEST_KEPT\" \"$COMMAND_TEST_SET\"; "
		                               "echo oops >&2; kill -TERM $$; echo not ended",
		                               "sh", name, "x " + name},
		                      .dir = dir,
		                      .env = {"COMMAND_TEST_SET=" + name},
		                      .in = name + ".in",
		                      .out = name + ".out",
		                      .err = dir + "/" + name + ".err"};
		const int status = Command_Run(command);
		signal(SIGTERM, SIG_DFL);
		unsetenv("COMMAND_TEST_KEPT");
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << Command_Text(command);
		EXPECT_EQ(TestData_ReadText(dir + "/" + name + ".out"),
		          std::filesystem::canonical(dir).string() + "\n[" + name + "]\n[x " + name + "]\ninput line\n" + name +
		              "|" + name + "\n");
		EXPECT_EQ(TestData_ReadText(dir + "/" + name + ".err"), "oops\n");
	}
}

// What a program writes, read back; its standard error with it unless it
// goes to a file; a program that cannot be started ends with 127.
TEST(Command, OutputIsReadAndAMissingProgramEndsWith127)
{
	std::string text;
	EXPECT_EQ(Command_Read({.args = {"sh", "-c", "echo out; echo err >&2; exit 3"}}, &text), 3 << 8);
	EXPECT_EQ(text, "out\nerr\n");
	const std::string err = TestData_ScratchDir("command_read") + "/err.txt";
	EXPECT_EQ(Command_Read({.args = {"sh", "-c", "printf 'a\\0b'; echo err >&2"}, .err = err}, &text), 0);
	EXPECT_EQ(text, std::string("a\0b", 3));
	EXPECT_EQ(TestData_ReadText(err), "err\n");

	const int status = Command_Run({.args = {"dovrin-no-such-program"}});
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127);
	EXPECT_EQ(Command_Run({.args = {"true"}, .dir = "/no/such/folder"}), 127 << 8);
}

// With limits, a program blocked for good is killed once it has used no CPU
// time for the stall limit; one that ends is waited for as it ends.
TEST(Command, AProgramThatStopsMakingProgressIsKilled)
{
	const ProcessWaitLimits limits{.cpu_seconds = 60, .stall_seconds = 1};
	std::string why;
	const int status = Command_Run({.args = {"sleep", "1000"}}, &limits, &why);
	EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
	EXPECT_NE(why.find("no CPU time"), std::string::npos) << why;
	const ProcessWaitLimits defaults;
	EXPECT_EQ(Command_Run({.args = {"sh", "-c", "exit 4"}}, &defaults), 4 << 8);
}

// Words quoted for a shell read back as the same words.
TEST(Command, QuotedWordsReadBackWhole)
{
	std::string line;
	for (const std::string &name : AwkwardNames)
		line += Command_Quote(name) + " ";
	std::vector<std::string> words = {"--tos", "rom.img", "--run-vbls", "2"};
	words.insert(words.end(), AwkwardNames.begin(), AwkwardNames.end());
	EXPECT_EQ(Command_Words("  --tos rom.img\t--run-vbls 2 " + line), words);
	EXPECT_EQ(Command_Words("a''b '' c"), (std::vector<std::string>{"ab", "", "c"}));
}

// mkfs.fat lies in /usr/sbin (dosfstools), outside an ordinary user's PATH:
// it is found there all the same.
TEST(Command, ToolsInTheSystemFoldersAreFoundWithAnOrdinaryPath)
{
	struct stat st {};
	TEST_REQUIRE_OR_SKIP(stat("/usr/sbin/mkfs.fat", &st) == 0, "no /usr/sbin/mkfs.fat (dosfstools)");
	const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
	setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
	const std::string found = Command_Find("mkfs.fat"), sh = Command_Find("sh");
	setenv("PATH", saved.c_str(), 1);
	EXPECT_TRUE(found == "/usr/sbin/mkfs.fat" || found == "/sbin/mkfs.fat") << found;
	EXPECT_TRUE(sh == "/usr/bin/sh" || sh == "/bin/sh") << sh;
	EXPECT_EQ(Command_Find("dovrin-no-such-program"), "");
}

} // namespace
