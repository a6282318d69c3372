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

std::string TestData_ScratchDir(const std::string &name)
{
	// CTest runs every test in its own process, many at once: give each test
	// its own folder so that parallel tests never clear each other's files.
	// Outside a test (suite set-up), the process id keeps parallel runs apart.
	std::string test = "outside-test-" + std::to_string(getpid());
	if (const auto *info = ::testing::UnitTest::GetInstance()->current_test_info())
		test = std::string(info->test_suite_name()) + "." + info->name();
	for (char &c : test)
		if (c == '/')
			c = '_';
	std::filesystem::path dir = std::filesystem::path(DOVRIN_BINARY_DIR) / "test-scratch" / test / name;
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
	std::filesystem::create_directories(dir);
	return dir.string();
}

TestData_Scratch::~TestData_Scratch()
{
	std::error_code ec;
	std::filesystem::remove_all(path, ec);
}

std::string TestData_ReadText(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

int TestData_RunDovrin(const std::string &dir, const std::string &options, const std::string &input)
{
	const std::string command = "cd '" + dir + "' && HOME='" + dir +
	                            "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " DOVRIN_BINARY_DIR "/src/dovrin --tos '" +
	                            TestData_Path("tos/etos256us.img") + "' " + options +
	                            (input.empty() ? "" : " < '" + input + "'") + " > out.txt 2>&1";
	const int status = std::system(command.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
