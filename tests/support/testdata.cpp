#include "support/testdata.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

std::string TestData_Dir()
{
	if (const char *env = std::getenv("DOVRIN_TESTDATA"))
		return env;
	return DOVRIN_TESTDATA_DIR;
}

std::string TestData_Path(const std::string &relative)
{
	return TestData_Dir() + "/" + relative;
}

bool TestData_Exists(const std::string &relative)
{
	std::error_code ec;
	return std::filesystem::exists(TestData_Path(relative), ec);
}

namespace {

// The scratch folder of a test, or with none (a suite's set-up) of the
// process: CTest runs every test in its own process, many at once, so
// parallel tests never clear each other's files.
std::filesystem::path ScratchFolder(const testing::TestInfo *info)
{
	std::string test = "outside-test-" + std::to_string(getpid());
	if (info)
		test = std::string(info->test_suite_name()) + "." + info->name();
	for (char &c : test)
		if (c == '/')
			c = '_';
	return std::filesystem::path(DOVRIN_BINARY_DIR) / "test-scratch" / test;
}

// Removes a test's scratch folder when the test has ended, passed or
// failed, and the suite set-ups' folder when the program ends.
class ScratchRemover : public testing::EmptyTestEventListener {
	void OnTestEnd(const testing::TestInfo &info) override
	{
		std::error_code ec;
		std::filesystem::remove_all(ScratchFolder(&info), ec);
	}
	void OnTestProgramEnd(const testing::UnitTest &) override
	{
		std::error_code ec;
		std::filesystem::remove_all(ScratchFolder(nullptr), ec);
	}
};

const bool ScratchRemoverListening = [] {
	testing::UnitTest::GetInstance()->listeners().Append(new ScratchRemover);
	return true;
}();

} // namespace

std::string TestData_ScratchDir(const std::string &name)
{
	const std::filesystem::path dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()) / name;
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
	std::filesystem::create_directories(dir);
	return dir.string();
}

void TestData_RemoveTree(const std::string &dir)
{
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

TestData_RemovedAtEnd::~TestData_RemovedAtEnd() { TestData_RemoveTree(dir); }

TestData_Scratch::~TestData_Scratch() { TestData_RemoveTree(dir); }

std::string TestData_ReadText(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

size_t TestData_Count(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

Command TestData_DovrinCommand(const std::string &dir, const std::vector<std::string> &args)
{
	Command command{.args = {DOVRIN_BINARY_DIR "/src/dovrin"},
	                .dir = dir,
	                .env = {"HOME=" + dir, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
	                .out = "out.txt"};
	command.args.insert(command.args.end(), args.begin(), args.end());
	return command;
}

int TestData_RunDovrin(const std::string &dir, const std::string &options, const std::string &input,
                       const std::string &tos)
{
	std::vector<std::string> args = {"--tos", tos.empty() ? TestData_Path("tos/etos256us.img") : tos};
	for (std::string &word : Command_Words(options))
		args.push_back(std::move(word));
	Command command = TestData_DovrinCommand(dir, args);
	command.in = input;
	const int status = Command_Run(command);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
