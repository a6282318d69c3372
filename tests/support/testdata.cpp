#include "support/testdata.h"

#include <cstdlib>
#include <filesystem>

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
	std::filesystem::path dir = std::filesystem::path(DOVRIN_BINARY_DIR) / "test-scratch" / name;
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
	std::filesystem::create_directories(dir);
	return dir.string();
}
