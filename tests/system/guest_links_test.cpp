// The files a guest's remote lines make, and those made beside them, on the
// running machine: dovrin boots EmuTOS headless from a host folder whose
// AUTO program (tests/guest/guestlinks_prg.s) meets, line by line, the links
// the user keeps in that folder, and renames them through GEMDOS. No link
// takes a file out of the folder: the user's file outside keeps its bytes,
// a dangling link creates nothing, and the guest sees its line fail (the
// text's next line does not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

namespace fs = std::filesystem;

// The entries of a folder: a file's bytes (a long one by its size and a
// hash), a link's target
std::map<std::string, std::string> Entries(const std::string &dir)
{
	std::map<std::string, std::string> entries;
	for (const auto &entry : fs::directory_iterator(dir)) {
		const std::string bytes = TestData_ReadText(entry.path().string());
		entries[entry.path().filename().string()] =
		    entry.is_symlink()  ? "-> " + fs::read_symlink(entry.path()).string()
		    : bytes.size() < 80 ? bytes
		                        : std::to_string(bytes.size()) + " bytes, hash " +
		                              std::to_string(std::hash<std::string>{}(bytes));
	}
	return entries;
}

// Each step of the guest, in its order, with what it leaves in \LINKS.TXT:
// "+" a remote text that ran to its end, "-" one whose line failed, or a
// call's D0.
struct Step {
	const char *what, *result;
};
constexpr Step Steps[] = {
    {"a breakpoint, so that a snapshot has a breakpoint file", "+"},
    {"a snapshot whose breakpoint file is a new file", "+"},
    {"a snapshot whose breakpoint file is a link to the user's file outside", "-"},
    {"a snapshot whose breakpoint file is a dangling link", "-"},
    {"Frename of the user's link to the outside onto a breakpoint file's name", "FFFFFFDC "},
    {"a snapshot of that name, whose breakpoint file is then a new one", "+"},
    {"Frename of the user's link to a file of the folder onto such a name", "00000000 "},
    {"a snapshot of that name, whose breakpoint file is now that link", "-"},
    {"the breakpoint removed", "+"},
    {"a snapshot without breakpoints, beside it the link to the user's file: kept", "-"},
    {"a floppy image of the folder into drive A", "+"},
    {"Flopwr to drive A", "00000000 "},
    {"another program's change to the image file", "00000004 "},
    {"the image ejected: its changes saved beside it past a dangling link, the line's error", "-"},
};

TEST(GuestLinks, NoFileAGuestsLineMakesGoesThroughALinkOutOfTheSharedFolder)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("guest_links");
	const std::string &dir = scratch.dir;
	const std::string root = dir + "/drive", outside = dir + "/outside";
	fs::create_directories(outside);
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "LINKS.PRG", Guest_Program("guestlinks_prg")));
	std::ofstream(outside + "/KEEP.TXT") << "the user's file\n";
	std::ofstream(root + "/INNER.TXT") << "inner\n";
	const std::string floppy(368640, '\xE5');
	std::ofstream(root + "/F.ST") << floppy;
	fs::create_symlink(outside + "/KEEP.TXT", root + "/S.SAV.debug");
	fs::create_symlink(outside + "/KEEP.TXT", root + "/ULINK");
	fs::create_symlink(root + "/INNER.TXT", root + "/ILINK");
	for (const char *name : {"D.SAV.debug", "F-unsaved.ST"})
		fs::create_symlink(outside + "/new-" + name, root + "/" + name);
	const auto before = Entries(outside);

	// The breakpoint files not written make the run end as a failure.
	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 2000 drive"), 1)
	    << "output in " << dir << "/out.txt";

	const std::string out = TestData_ReadText(dir + "/out.txt");
	std::string expected;
	for (const Step &step : Steps)
		expected += step.result;
	const std::string result = TestData_ReadText(root + "/LINKS.TXT");
	for (size_t i = 0, at = 0; i < std::size(Steps); at += strlen(Steps[i++].result))
		EXPECT_EQ(result.substr(std::min(at, result.size()), strlen(Steps[i].result)), Steps[i].result)
		    << Steps[i].what;
	EXPECT_EQ(result, expected) << out.substr(0, 30000);
	EXPECT_EQ(Entries(outside), before) << out.substr(0, 30000);

	EXPECT_EQ(TestData_ReadText(root + "/C.SAV.debug"), "b pc = 0\n");
	EXPECT_EQ(TestData_ReadText(root + "/s.debug"), "b pc = 0\n");
	EXPECT_FALSE(fs::is_symlink(root + "/s.debug"));
	EXPECT_TRUE(fs::is_symlink(root + "/ULINK")) << "the link to the outside stays where the user keeps it";
	EXPECT_TRUE(fs::is_symlink(root + "/i.debug"));
	EXPECT_TRUE(fs::is_symlink(root + "/S.SAV.debug"));
	EXPECT_EQ(TestData_ReadText(root + "/INNER.TXT"), "inner\n");
	// The drive's image, with the guest's sector, beside the file another
	// program changed, under the next name no entry has
	EXPECT_EQ(TestData_ReadText(root + "/F.ST").substr(0, 4), "GEMD");
	EXPECT_EQ(TestData_ReadText(root + "/F-unsaved-2.ST").substr(0, 512), std::string(512, 'G'));
	const std::pair<const char *, size_t> refused[] = {{"S.SAV.debug", 2}, {"D.SAV.debug", 1}, {"i.debug", 1}};
	for (const auto &[name, times] : refused)
		EXPECT_EQ(TestData_Count(out, "'" + root + "/" + name + "' is not opened: a remote line named it"), times)
		    << name << "\n" << out.substr(0, 30000);
}

} // namespace
