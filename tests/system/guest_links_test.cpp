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
#include <vector>

#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/stxfixture.h"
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
    {"a history saved over the user's file: refused, the file kept", "-"},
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
	std::ofstream(root + "/HIST.TXT") << "the user's history\n";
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
	EXPECT_EQ(TestData_ReadText(root + "/HIST.TXT"), "the user's history\n");
	// The drive's image, with the guest's sector, beside the file another
	// program changed, under the next name no entry has
	EXPECT_EQ(TestData_ReadText(root + "/F.ST").substr(0, 4), "GEMD");
	EXPECT_EQ(TestData_ReadText(root + "/F-unsaved-2.ST").substr(0, 512), std::string(512, 'G'));
	const std::pair<const char *, size_t> refused[] = {{"S.SAV.debug", 2}, {"D.SAV.debug", 1}, {"i.debug", 1}};
	for (const auto &[name, times] : refused)
		EXPECT_EQ(TestData_Count(out, "'" + root + "/" + name + "' is not opened: a remote line named it"), times)
		    << name << "\n" << out.substr(0, 30000);
}

// The user's own files in the shared folder, which the program opens by
// the names the user gave (a floppy image and its ".wd1772" file, the
// printer's file, the auto-save and the breakpoint file beside it, the
// letter folders of the drives), after the guest moved a link that leads
// inside where it stands (in drive/SUB) onto such a name, where it leads
// out of the folder or nowhere: the program writes, reads and maps nothing
// outside, now or at a later start on the folder the guest left. Each row
// is one or two starts of the same guest on the same folder, with the table
// of steps it finds in \STEPS.

// One step of the guest: its kind and its texts (tests/guest/guestlinks_prg.s)
std::string Step(char kind, std::initializer_list<std::string> texts = {})
{
	std::string step(1, kind);
	for (const std::string &text : texts)
		step += text + '\0';
	return step;
}

struct Start {
	std::string options;   // after the common ones and the folder
	std::string steps;     // what \STEPS holds for this start (empty: as the start before left it)
	const char *result;    // what the guest's result file holds after it
	int exit;              // the program's exit value
	const char *line;      // a line of its output, or null
};

struct MovedLinkRow {
	const char *what;
	std::vector<std::pair<std::string, std::string>> files; // of the folder: name, bytes
	std::vector<Start> starts;
	const char *result_file; // the guest's, below the scratch folder
	std::function<void(const std::string &dir)> check;
};

const std::string Floppy(368640, '\xE5');

const std::string NotInside = "' is refused: it leads out of the shared host folder";
const std::string Replaced = "' was replaced: it is a link in the shared host folder";

TEST(GuestLinks, AUserFileInTheSharedFolderFollowsNoLinkTheGuestMovedOntoItsName)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::vector<uint8_t> program = Guest_Program("guestlinks_prg");
	ASSERT_FALSE(program.empty());
	const std::vector<uint8_t> stx_bytes = StxFixture_FromSectorImage(DiskFixture_Pattern(80, 9, 1), 80, 9, 1);
	const std::string stx(stx_bytes.begin(), stx_bytes.end());
	const std::string eject = "dovrin-option --disk-a none", Quit = "dovrin-shortcut quit";
	const std::string precious = "USER DATA - precious\n";

	const MovedLinkRow rows[] = {
	    {"a floppy image's name now a link that leads nowhere: the write-back keeps the disk in a rescued copy",
	     {{"D.ST", Floppy}},
	     {{"--disk-a drive/D.ST",
	       Step('W') + Step('X', {"C:\\D.ST"}) + Step('N', {"C:\\SUB\\LNONE", "C:\\D.ST"}) + Step('R', {eject}),
	       "00000000 00000000 00000000 -", 0, Replaced.c_str()}},
	     "drive/LINKS.TXT",
	     [](const std::string &dir) {
		     EXPECT_EQ(TestData_ReadText(dir + "/drive/D-unsaved.ST").substr(0, 512), std::string(512, 'G'));
		     EXPECT_TRUE(fs::is_symlink(dir + "/drive/D.ST"));
	     }},
	    {"an STX disk's \".wd1772\" name a link that leads nowhere: the same",
	     {{"g.stx", stx}},
	     {{"--disk-a drive/g.stx", Step('W') + Step('N', {"C:\\SUB\\LNONE", "C:\\g.wd1772"}) + Step('R', {eject}),
	       "00000000 00000000 -", 0, Replaced.c_str()}},
	     "drive/LINKS.TXT",
	     [](const std::string &dir) {
		     EXPECT_TRUE(fs::is_regular_file(dir + "/drive/g-unsaved.wd1772"));
		     EXPECT_TRUE(fs::is_symlink(dir + "/drive/g.wd1772"));
	     }},
	    {"a later start with the floppy image's name a link to the user's disk outside: not read",
	     {},
	     {{"", Step('N', {"C:\\SUB\\LIMAGE", "C:\\D.ST"}), "00000000 ", 0, nullptr},
	      {"--disk-a drive/D.ST", Step('D'), "FFFFFFFE 00000000 ", 0,
	       "' is not inserted: it leads out of the shared host folder"}},
	     "drive/LINKS.TXT",
	     nullptr},
	    {"the printer's file, closed after a job, now a link to the user's file outside: the next job is not "
	     "written there",
	     {},
	     {{"--printer drive/OUT.TXT",
	       Step('P', {"FIRST\r\n"}) + Step('V') + Step('X', {"C:\\OUT.TXT"}) +
	           Step('N', {"C:\\SUB\\LOUT", "C:\\OUT.TXT"}) + Step('F') + Step('P', {"SECOND\r\n"}),
	       "00000000 00000000 ", 1, NotInside.c_str()}},
	     "drive/LINKS.TXT",
	     nullptr},
	    {"the auto-save's name a link to the user's file outside: no snapshot there",
	     {},
	     {{"", Step('N', {"C:\\SUB\\LOUT", "C:\\AUTO.SAV"}) + Step('F') + Step('Q', {Quit}), "00000000 ", 1,
	       NotInside.c_str()}},
	     "drive/LINKS.TXT",
	     nullptr},
	    {"the name of the auto-save's breakpoint file a link to the user's file outside: no breakpoints there",
	     {},
	     {{"",
	       Step('R', {"dovrin-debug b pc = 0"}) + Step('N', {"C:\\SUB\\LOUT", "C:\\AUTO.SAV.debug"}) + Step('F') +
	           Step('Q', {Quit}),
	       "+00000000 ", 1, NotInside.c_str()}},
	     "drive/LINKS.TXT",
	     [](const std::string &dir) { EXPECT_GT(fs::file_size(dir + "/drive/AUTO.SAV"), 100000u); }},
	    {"a folder link moved onto a letter's name, the rest into a folder C: drive E: is not mapped, in the "
	     "run and at a later start",
	     {{"NEXT", Step('C', {"E:\\NEW.TXT"}) + Step('O', {"E:\\PRECIOUS.TXT"})}},
	     {{"",
	       Step('N', {"C:\\SUB\\LDIR", "C:\\E"}) + Step('K', {"C:\\C"}) + Step('N', {"C:\\AUTO", "C:\\C\\AUTO"}) +
	           Step('N', {"C:\\SUB", "C:\\C\\SUB"}) + Step('N', {"C:\\outside", "C:\\C\\outside"}) +
	           Step('N', {"C:\\NEXT", "C:\\C\\STEPS"}) + Step('N', {"C:\\STEPS", "C:\\C\\STEPS1"}) +
	           Step('Q', {"dovrin-option --gemdos-drive D"}),
	       "FFFFFFDE FFFFFFDF 00000000 ", 0, "GEMDOS drive E: is not mapped"},
	      {"", "", "FFFFFFDE FFFFFFDF 00000000 ", 0, "GEMDOS drive E: is not mapped"}},
	     "drive/C/LINKS.TXT",
	     [](const std::string &dir) { EXPECT_TRUE(fs::is_symlink(dir + "/drive/E")); }},
	};
	for (const MovedLinkRow &row : rows) {
		SCOPED_TRACE(row.what);
		const TestData_Scratch scratch("guest_moved_links");
		const std::string &dir = scratch.dir;
		const std::string root = dir + "/drive", outside = dir + "/outside";
		ASSERT_TRUE(Guest_WriteAutoProgram(root, "LINKS.PRG", program));
		// Each link in drive/SUB leads to a file of drive/outside where it
		// stands, and beside the folder once it is moved into drive
		fs::create_directories(root + "/SUB");
		fs::create_directories(root + "/outside");
		fs::create_directories(outside);
		fs::create_directories(dir + "/.dovrin");
		for (const std::string &folder : {root + "/outside", outside}) {
			std::ofstream(folder + "/precious.txt") << precious;
			std::ofstream(folder + "/user.st") << "USER" << Floppy.substr(4);
		}
		std::ofstream(root + "/outside/nothing.txt") << "inside";
		fs::create_symlink("../outside/precious.txt", root + "/SUB/LOUT");
		fs::create_symlink("../outside/nothing.txt", root + "/SUB/LNONE");
		fs::create_symlink("../outside/user.st", root + "/SUB/LIMAGE");
		fs::create_directory_symlink("../outside", root + "/SUB/LDIR");
		for (const auto &[name, bytes] : row.files)
			std::ofstream(root + "/" + name, std::ios::binary) << bytes;
		std::ofstream(dir + "/.dovrin/dovrin.cfg")
		    << "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " << root << "/AUTO.SAV\n";
		const auto before = Entries(outside);

		for (size_t i = 0; i < row.starts.size(); i++) {
			const Start &start = row.starts[i];
			SCOPED_TRACE("start " + std::to_string(i + 1));
			if (!start.steps.empty())
				std::ofstream(root + "/STEPS", std::ios::binary) << start.steps;
			EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 1500 " +
			                                      start.options + " drive"),
			          start.exit);
			const std::string out = TestData_ReadText(dir + "/out.txt");
			EXPECT_EQ(TestData_ReadText(dir + "/" + row.result_file), start.result) << out.substr(0, 30000);
			if (start.line)
				EXPECT_NE(out.find(start.line), std::string::npos) << start.line << "\n" << out.substr(0, 30000);
			EXPECT_EQ(Entries(outside), before) << out.substr(0, 30000);
		}
		EXPECT_EQ(TestData_ReadText(outside + "/precious.txt"), precious);
		if (row.check)
			row.check(dir);
	}
}

} // namespace
