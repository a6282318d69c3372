// Access to the shared test inputs (../shared/testdata). A test that needs
// them calls TESTDATA_REQUIRE: without the folder it skips with the reason,
// or fails when the CI environment variable is set.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The folder of shared test inputs: $DOVRIN_TESTDATA, else the one CMake knew.
std::string TestData_Dir();
// Full path of a file or folder below it.
std::string TestData_Path(const std::string &relative);
// True when the path exists.
bool TestData_Exists(const std::string &relative);
// Folder for a test's own scratch files, created empty; unique per test, so
// tests running in parallel never share one.
std::string TestData_ScratchDir(const std::string &name);
// A whole text file ("" when it cannot be read), and a file of that text.
std::string TestData_ReadText(const std::string &path);
void TestData_WriteText(const std::string &path, const std::string &text);

#define TESTDATA_REQUIRE(relative)                                                   \
	do {                                                                         \
		if (!TestData_Exists(relative)) {                                    \
			if (std::getenv("CI"))                                       \
				FAIL() << "test input missing: " << TestData_Path(relative); \
			GTEST_SKIP() << "test input missing: " << TestData_Path(relative); \
		}                                                                    \
	} while (0)
