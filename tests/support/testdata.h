// Access to the shared test inputs (../shared/testdata). A test that needs
// them calls TESTDATA_REQUIRE: without the folder it skips with the reason,
// or fails when the CI environment variable is set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command.h"
#include "support/require.h"

// The folder of shared test inputs: $DOVRIN_TESTDATA, else the one CMake knew.
std::string TestData_Dir();
// Full path of a file or folder below it.
std::string TestData_Path(const std::string &relative);
// True when the path exists.
bool TestData_Exists(const std::string &relative);
// Folder `name` for a test's own scratch files, created empty, in a folder
// of the test's own in the system's temporary folder (/tmp/dovrin-XXXXXX),
// so tests running in parallel never share one, and its path is short
// wherever the checkout lies. It goes with everything in it when the test
// ends, also when it fails (a suite set-up's when the program ends).
std::string TestData_ScratchDir(const std::string &name);
// Removes a folder and all it holds (nothing when it is missing).
void TestData_RemoveTree(const std::string &dir);

// Removes a test's scratch folder when it goes out of scope, whether the
// test passed or failed.
struct TestData_RemovedAtEnd {
	std::string dir;
	~TestData_RemovedAtEnd();
};

// A scratch folder that is removed with all it holds when the object goes,
// also when the test fails.
class TestData_Scratch {
public:
	explicit TestData_Scratch(const std::string &name) : dir(TestData_ScratchDir(name)) {}
	~TestData_Scratch();
	TestData_Scratch(const TestData_Scratch &) = delete;
	TestData_Scratch &operator=(const TestData_Scratch &) = delete;
	const std::string dir;
};
// A whole file as text (empty when it cannot be read).
std::string TestData_ReadText(const std::string &path);
// How often `what` stands in `text` (overlapping places counted).
size_t TestData_Count(const std::string &text, const std::string &what);
// The dovrin program headless in dir (also its HOME) with the arguments,
// its output and errors into dir/out.txt, as a Command to run.
Command TestData_DovrinCommand(const std::string &dir, const std::vector<std::string> &args);
// Runs the dovrin program headless in dir (also its HOME) with the shared
// EmuTOS image (or the ROM image `tos` in dir) and the given options (words
// as Command_Words reads them), standard input from `input` in dir when not
// empty, its output into dir/out.txt; the exit value, or -1 when it did not
// end by itself.
int TestData_RunDovrin(const std::string &dir, const std::string &options, const std::string &input = "",
                       const std::string &tos = "");

#define TESTDATA_REQUIRE(relative) \
	TEST_REQUIRE_OR_SKIP(TestData_Exists(relative), "test input missing: " << TestData_Path(relative))
