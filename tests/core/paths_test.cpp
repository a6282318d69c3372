/*
 * Runs Paths_Init under chosen values of HOME, PATH, working directory and program name, then
 * compares the folders the Paths getters report. Those inputs belong to the whole process, so the
 * fixture saves them before each test and puts them back afterwards. Files and folders that the
 * lookups should find or reject are built in a scratch folder first.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "file.h"
#include "support/testdata.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> get_env(const char *name)
{
	// An unset variable becomes nullopt and an empty one an empty string, so set_env can restore
	// either state exactly.
	const char *value = getenv(name);
	return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void set_env(const char *name, const std::optional<std::string> &value)
{
	// Tests the optional, not the text: "" sets an empty variable, nullopt removes it.
	if (value)
		setenv(name, value->c_str(), 1);
	else
		unsetenv(name);
}

std::string current_dir()
{
	char buf[4096];
	return getcwd(buf, sizeof(buf)) != nullptr ? buf : "";
}

void touch(const std::string &path)
{
	// The temporary stream closes at the end of the statement, so the file is complete before any
	// lookup. It gets no execute permission, and the PATH cases still expect it to be found.
	std::ofstream(path) << "#!/bin/sh\n";
}

// HOME, PATH and the working directory come back after each test, and the
// folders are worked out again from them: no later test finds the
// 300-character home or a scratch folder of these tests.
class PathsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_home = get_env("HOME");
		saved_path = get_env("PATH");
		saved_cwd = current_dir();
		scratch = TestData_ScratchDir("paths");
	}

	void TearDown() override
	{
		set_env("HOME", saved_home);
		set_env("PATH", saved_path);
		ASSERT_EQ(chdir(saved_cwd.c_str()), 0);
		// Has to follow the three restores, because it reads what they put back.
		Paths_Init("dovrin");
	}

	std::optional<std::string> saved_home;
	std::optional<std::string> saved_path;
	std::string saved_cwd;
	std::string scratch;
};

} // namespace

TEST_F(PathsTest, HomeAndUserFolder)
{
	fs::create_directories(scratch + "/fresh");
	fs::create_directories(scratch + "/known/.dovrin");
	fs::create_directories(scratch + "/blocked");
	touch(scratch + "/blocked/.dovrin"); // a file where the folder would go
	const std::string cwd = current_dir();
	const std::string long_home = "/" + std::string(300, 'h');

	struct Case {
		std::optional<std::string> home;
		std::string expected_home;
		std::string expected_user_dir;
	};
	const Case cases[] = {
		{ scratch + "/fresh", scratch + "/fresh", scratch + "/fresh/.dovrin" },     // created
		{ scratch + "/known", scratch + "/known", scratch + "/known/.dovrin" },     // found
		{ scratch + "/blocked", scratch + "/blocked", scratch + "/blocked" },
		{ scratch + "/gone/deeper", scratch + "/gone/deeper", scratch + "/gone/deeper" }, // parents not created
		{ std::nullopt, cwd, cwd },
		{ "", cwd, cwd },
		// Too long for a path buffer: refused, not cut (a cut name is another folder).
		{ long_home, cwd, cwd },
		// Fits, but home + "/.dovrin" does not, so home itself is used.
		{ "/" + std::string(FILE_PATH_MAX - 2, 'h'), "/" + std::string(FILE_PATH_MAX - 2, 'h'),
		  "/" + std::string(FILE_PATH_MAX - 2, 'h') },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.home ? *c.home : "(HOME unset)");
		set_env("HOME", c.home);
		testing::internal::CaptureStderr();
		Paths_Init("dovrin");
		const std::string err = testing::internal::GetCapturedStderr();
		// Compares two booleans: the message must appear for long_home and be absent in the other
		// rows.
		EXPECT_EQ(err.find("HOME is longer than 259 characters") != std::string::npos, c.home == long_home) << err;
		EXPECT_EQ(Paths_GetWorkingDir(), cwd);
		EXPECT_EQ(Paths_GetUserHome(), c.expected_home);
		EXPECT_EQ(Paths_GetUserConfigDir(), c.expected_user_dir);
	}
	EXPECT_TRUE(fs::is_directory(scratch + "/fresh/.dovrin"));
	// Only the last level, .dovrin, may be created; a missing home stays missing.
	EXPECT_FALSE(fs::exists(scratch + "/gone"));
}

TEST_F(PathsTest, DataFolderBesideTheExecutable)
{
	fs::create_directories(scratch + "/bin");
	fs::create_directories(scratch + "/decoy/dovrin"); // a folder of that name is no program
	fs::create_directories(scratch + "/empty");
	touch(scratch + "/bin/dovrin");
	set_env("HOME", scratch);
	const std::string cwd = current_dir();

	struct Case {
		const char *program;
		std::optional<std::string> path;
		std::string expected;
	};
	// A name with a slash gives its own folder, even though sub/dir was never created. A bare name
	// is looked up along PATH: in the third row empty holds nothing, decoy holds only a directory,
	// so bin wins. With no match or no name, the working directory is the answer.
	const Case cases[] = {
		{ "/opt/dovrin/bin/dovrin", std::nullopt, "/opt/dovrin/bin" },
		{ "sub/dir/dovrin", std::nullopt, cwd + "/sub/dir" },
		{ "dovrin", scratch + "/empty:" + scratch + "/decoy:" + scratch + "/bin", scratch + "/bin" },
		{ "dovrin", scratch + "/bin:" + scratch + "/empty", scratch + "/bin" },
		{ "dovrin", scratch + "/empty", cwd },
		{ "dovrin", std::nullopt, cwd },
		{ "", scratch + "/bin", cwd },
		{ nullptr, scratch + "/bin", cwd },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.program ? c.program : "(null)") + " PATH=" + (c.path ? *c.path : "(unset)"));
		set_env("PATH", c.path);
		Paths_Init(c.program);
		EXPECT_EQ(Paths_GetDataDir(), c.expected);
	}
}

TEST_F(PathsTest, EmptyPathElementIsTheWorkingDirectory)
{
	fs::create_directories(scratch + "/bin");
	fs::create_directories(scratch + "/later");
	touch(scratch + "/bin/dovrin");
	// A search that skipped the empty element would find this copy and report later instead.
	touch(scratch + "/later/dovrin");
	ASSERT_EQ(chdir((scratch + "/bin").c_str()), 0);
	const std::string cwd = current_dir();
	// Splits into "/nonexistent", "" and the later folder; the middle element must match first.
	set_env("PATH", "/nonexistent::" + scratch + "/later");
	Paths_Init("dovrin");
	EXPECT_EQ(Paths_GetWorkingDir(), cwd);
	EXPECT_EQ(Paths_GetDataDir(), cwd);
}
