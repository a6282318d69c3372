// tools/run.sh, the README's run command, in a stand-in checkout: the setup
// script and cmake are stubs that record where they ran, and the "built"
// program records its working folder and arguments. The build runs in the
// checkout; the program runs in the caller's folder, so that a relative name
// means the file the caller's shell sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/testdata.h"

namespace {

void WriteScript(const std::string &path, const std::string &text)
{
	std::ofstream(path) << "#!/bin/sh\n" << text;
	chmod(path.c_str(), 0755);
}

TEST(RunScript, BuildsInTheCheckoutAndRunsTheProgramInTheCallersFolder)
{
	const std::string dir = TestData_ScratchDir("run_script");
	const TestData_RemovedAtEnd removed{dir};
	const std::string checkout = dir + "/checkout", caller = dir + "/roms", stubs = dir + "/bin";
	for (const std::string &folder : {checkout + "/tools", caller, stubs})
		std::filesystem::create_directories(folder);
	std::filesystem::copy_file(DOVRIN_SOURCE_DIR "/tools/run.sh", checkout + "/tools/run.sh");
	WriteScript(checkout + "/tools/setup-debian.sh", "pwd > " + Command_Quote(dir + "/setup.txt") + "\n");
	// cmake: records its folder; the build makes a program that records its own
	const std::string program_txt = Command_Quote(dir + "/program.txt");
	WriteScript(stubs + "/cmake", "pwd >> " + Command_Quote(dir + "/cmake.txt") + "\n"
	                              "if [ \"$1\" = --build ]; then mkdir -p build/src && cat > build/src/dovrin <<'E'\n"
	                              "#!/bin/sh\npwd > " + program_txt + "\nfor a; do echo \"$a\"; done >> " + program_txt +
	                                  "\nE\nchmod +x build/src/dovrin; fi\n");
	std::ofstream(caller + "/etos256us.img") << "ROM";

	const char *path = std::getenv("PATH");
	const int status = Command_Run({.args = {"../checkout/tools/run.sh", "--tos", "etos256us.img", "a b"},
	                                .dir = caller,
	                                .env = {"PATH=" + stubs + ":" + (path ? path : "/usr/bin:/bin")},
	                                .out = dir + "/out.txt"});
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << TestData_ReadText(dir + "/out.txt");
	EXPECT_EQ(TestData_ReadText(dir + "/setup.txt"), checkout + "\n");
	EXPECT_EQ(TestData_ReadText(dir + "/cmake.txt"), checkout + "\n" + checkout + "\n");
	EXPECT_EQ(TestData_ReadText(dir + "/program.txt"), caller + "\n--tos\netos256us.img\na b\n");
}

} // namespace
