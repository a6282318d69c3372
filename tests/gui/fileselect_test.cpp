// The file selector over folders made by the test: order, hidden names,
// long names, scrolling, zip archives and the failures that end it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "support/diskfixture.h"
#include "support/guiscript.h"
#include "support/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// Indexes into the object array from DlgFileSelect_Dialog(), so they must follow its order. The
// list has 16 rows: 12 to 27, with SCROLLBAR next at 28.
enum { FOLDER_LINE = 3, FILE_LINE = 5, UP = 6, FIRST_ROW = 12, SCROLLBAR = 28, HIDDEN = 31, OK = 32, CANCEL = 33 };

// 5 + 70 + 3 = 78 characters, too long for a row, so the list has to shorten it while the choice
// must still return it whole.
const std::string LongName = "long_" + std::string(70, 'x') + ".st";

class FileSelectTest : public GuiTest {
protected:
	void SetUp() override
	{
		GuiTest::SetUp();
		for (const char *d : {"Cdir", "zdir"})
			fs::create_directory(root + d);
		for (const std::string &f : {std::string("A.txt"), std::string("b.txt"), std::string(".hidden"),
					     std::string("Cdir/inner.txt"), LongName})
			std::ofstream(root + f) << "x";
		ASSERT_TRUE(DiskFixture_Zip(root + "disk.zip", {{"top.st", {1}}, {"sub/inner.st", {2}},
							       {"sub/deep/x.msa", {3}}}));
		// The check box keeps its state in the dialog array, which outlives a test. Without this,
		// a test that ticked it would shift the row numbers of the next one.
		DlgFileSelect_Dialog()[HIDDEN].state &= ~SG_SELECTED;
	}
public:
	// Queues a press and a release on the same object; nothing happens until the selector runs.
	// Public because the case lambdas call it through a FileSelectTest pointer, which a derived
	// test class may not do with a protected member.
	void ClickOn(int object) { Click(DlgFileSelect_Dialog(), object, object); }
	void Row(int row) { ClickOn(FIRST_ROW + row); }
	// Reads what the last run left in the dialog array, so call it after Select().
	static std::string RowText(int row) { return DlgFileSelect_Dialog()[FIRST_ROW + row].text; }
	// Runs the selector; "" stands for nothing chosen.
	std::string Select(const std::string &start, char **zip = nullptr, bool allow_new = false)
	{
		char *chosen = SDLGui_FileSelect("Choose:", start.c_str(), zip, allow_new);
		std::string result = chosen ? chosen : "";
		// The caller owns the returned string; free() accepts the null of a cancelled run.
		free(chosen);
		return result;
	}

protected:
	TempFolder folder{"fileselect"};
	// Built from folder, so it must be declared after it. The trailing slash lets names be
	// appended directly.
	const std::string root = folder.Path() + "/";
};

TEST_F(FileSelectTest, FoldersComeFirstAndHiddenNamesOnlyOnRequest)
{
	Push({Key(SDLK_ESCAPE)});
	EXPECT_EQ(Select(root), "");
	// The archive carries the folder mark but sorts among the files, even though no zip pointer is
	// passed here.
	const std::vector<std::string> shown = {"\005 Cdir", "\005 zdir", "  A.txt", "  b.txt", "\005 disk.zip"};
	for (size_t i = 0; i < shown.size(); i++)
		EXPECT_EQ(RowText(static_cast<int>(i)), shown[i]) << i;
	// A long name is shortened to the row, keeping both ends.
	const std::string row5 = RowText(5);
	// The two-character prefix and 57 characters of name; unshortened, the row would need 2 + 78 =
	// 80.
	EXPECT_EQ(row5.size(), 59u);
	EXPECT_EQ(row5.substr(0, 7), "  long_");
	EXPECT_NE(row5.find("..."), std::string::npos);
	EXPECT_EQ(row5.substr(row5.size() - 3), ".st");
	EXPECT_EQ(RowText(6), "");
	EXPECT_FALSE(DlgFileSelect_Dialog()[FIRST_ROW + 6].flags & SG_EXIT);

	ClickOn(HIDDEN);
	Push({Key(SDLK_ESCAPE)});
	EXPECT_EQ(Select(root), "");
	// "." and ".." now take rows 0 and 1 and push the rest down; the first six rows are compared.
	const std::vector<std::string> all = {"\005 .", "\005 ..", "\005 Cdir", "\005 zdir", "  .hidden", "  A.txt"};
	for (size_t i = 0; i < all.size(); i++)
		EXPECT_EQ(RowText(static_cast<int>(i)), all[i]) << i;
}

TEST_F(FileSelectTest, ChoicesAndWhatOkReturns)
{
	// The first parent_path() strips just the trailing slash ("/a/b/" to "/a/b"); the second goes
	// up to "/a".
	const std::string parent = fs::path(root).parent_path().parent_path().string() + "/";
	struct Case {
		const char *what;
		std::function<void(FileSelectTest *)> clicks;
		std::string start, result, zip; // start and result below root; zip: null for no zip support
		bool zip_support;
	};
	// Row numbers follow the list without hidden names: 0 Cdir, 1 zdir, 2 A.txt, 3 b.txt, 4
	// disk.zip, 5 the long name. A click on a folder or archive opens it, so the next Row() counts
	// in the new list.
	const std::vector<Case> cases = {
		{"a file", [](FileSelectTest *t) { t->Row(2); }, "", "A.txt", "", false},
		{"a folder", [](FileSelectTest *t) { t->Row(0); }, "", "Cdir/", "", false},
		{"into a folder and a file", [](FileSelectTest *t) { t->Row(0); t->Row(0); }, "", "Cdir/inner.txt", "", false},
		{"a long name whole", [](FileSelectTest *t) { t->Row(5); }, "", LongName, "", false},
		{"a missing file named at the start", [](FileSelectTest *) {}, "missing.st", "missing.st", "", false},
		{"a zip without zip support is a file", [](FileSelectTest *t) { t->Row(4); }, "", "disk.zip", "", false},
		{"outside any zip the member is empty", [](FileSelectTest *t) { t->Row(2); }, "", "A.txt", "", true},
		// Without hidden names the archive lists top.st, sub/ (archive order).
		{"a member inside a zip folder", [](FileSelectTest *t) { t->Row(4); t->Row(1); t->Row(0); }, "",
		 "disk.zip", "sub/inner.st", true},
		{"a member at the top of a zip", [](FileSelectTest *t) { t->Row(4); t->Row(0); }, "", "disk.zip",
		 "top.st", true},
		{"Up twice leaves the archive", [](FileSelectTest *t) {
			 // From sub/ the first Up reaches the top of the archive and the second the folder
			 // holding it, where row 3 is b.txt again.
			 t->Row(4); t->Row(1); t->ClickOn(UP); t->ClickOn(UP); t->Row(3);
		 }, "", "b.txt", "", true},
	};
	for (const Case &c : cases) {
		c.clicks(this);
		ClickOn(OK);
		char *zip = nullptr;
		EXPECT_EQ(Select(root + c.start, c.zip_support ? &zip : nullptr), root + c.result) << c.what;
		if (c.zip_support) {
			// With zip support the string is set even outside an archive, then empty. The test
			// must stop on null, since the next line builds a std::string from it.
			ASSERT_NE(zip, nullptr) << c.what;
			EXPECT_EQ(std::string(zip), c.zip) << c.what;
		}
		free(zip);
	}
	// The parent: the Up button, or ".." once hidden names are shown.
	ClickOn(UP);
	ClickOn(OK);
	EXPECT_EQ(Select(root), parent);
	ClickOn(HIDDEN);
	// Row 0 is "." and row 1 is "..", as the click before has just shown the hidden names.
	Row(1);
	ClickOn(OK);
	EXPECT_EQ(Select(root), parent);
	EXPECT_EQ(std::string(DlgFileSelect_Dialog()[FOLDER_LINE].text), parent.substr(0, 62));
}

// A new name typed into the file line: the click on OK that ends the edit
// also presses OK, so the first click takes the name
TEST_F(FileSelectTest, FirstClickOnOkAfterTypingANameTakesIt)
{
	ClickOn(FILE_LINE);
	for (const char c : std::string("new.st"))
		HostEvents_Push(Key(c, c));
	ClickOn(OK);
	EXPECT_EQ(Select(root, nullptr, true), root + "new.st");
}

TEST_F(FileSelectTest, BrowseTakesFilesAndEmptiesTheFieldForAFolder)
{
	// Room for the 20 characters passed as the limit below, plus the terminator.
	char config[FILE_PATH_MAX], display[21];
	snprintf(config, sizeof(config), "%sA.txt", root.c_str());
	Row(3);
	ClickOn(OK);
	EXPECT_TRUE(DlgFileSelect_Browse("Pick:", display, config, 20, false));
	EXPECT_EQ(std::string(config), root + "b.txt");
	EXPECT_EQ(std::string(display).size(), 20u);

	Row(0);
	ClickOn(OK);
	// Accepting a folder still counts as a choice: the call returns true, but both strings come
	// back empty.
	EXPECT_TRUE(DlgFileSelect_Browse("Pick:", display, config, 20, false));
	EXPECT_EQ(std::string(config), "");
	EXPECT_EQ(std::string(display), "");

	ClickOn(CANCEL);
	// The folder choice emptied config, so it is filled again to show that Cancel leaves it alone.
	snprintf(config, sizeof(config), "%sA.txt", root.c_str());
	EXPECT_FALSE(DlgFileSelect_Browse("Pick:", display, config, 20, false));
	EXPECT_EQ(std::string(config), root + "A.txt");
}

TEST_F(FileSelectTest, ScrollingByArrowsPagesAndWheelAndTheSliderLength)
{
	const std::string many = root + "many/";
	fs::create_directory(many);
	for (int i = 0; i < 40; i++) {
		char name[8];
		snprintf(name, sizeof(name), "f%02d", i);
		std::ofstream(many + name) << "x";
	}
	HostEvent wheel_up = Button(HostEventType::MouseButtonDown, 100, 100, HOSTBUTTON_WHEELUP);
	HostEvent wheel_down = Button(HostEventType::MouseButtonDown, 100, 100, HOSTBUTTON_WHEELDOWN);
	// The arrows need Alt to scroll; without it they move the dialog's focus.
	const HostEvent arrow_up = Key(SDLK_UP, 0, HOSTMOD_LALT), arrow_down = Key(SDLK_DOWN, 0, HOSTMOD_LALT);
	// Each step reopens the selector, which keeps its scroll position.
	struct Step {
		HostEvent event;
		int top;
	};
	// Each top follows from the one before, so the order matters. With 40 files and 16 rows the
	// last top is 40 - 16 = 24: the second page down stops there instead of at 32. Later 23 - 16
	// gives 7, and the next page up stops at 0.
	const std::vector<Step> steps = {
		{Key(SDLK_PAGEUP), 0},    {Key(SDLK_PAGEDOWN), 16}, {Key(SDLK_PAGEDOWN), 24}, {wheel_down, 24},
		{wheel_up, 23},           {arrow_up, 22},           {arrow_down, 23},         {Key(SDLK_PAGEUP), 7},
		{Key(SDLK_PAGEUP), 0},    {arrow_up, 0},
	};
	for (const Step &s : steps) {
		Push({s.event, Key(SDLK_ESCAPE)});
		EXPECT_EQ(Select(many), "");
		char expected[8];
		snprintf(expected, sizeof(expected), "  f%02d", s.top);
		EXPECT_EQ(RowText(0), expected);
	}
	// For a scroll bar, w is the slider's length in pixels. The track is 14 cells of 16 pixels; 40
	// entries are 2.5 pages, so 14 / 2.5 * 16 = 89.6, cut to 89.
	EXPECT_EQ(DlgFileSelect_Dialog()[SCROLLBAR].w, static_cast<int>((14 / (40 * 0.0625)) * 16));

	// 16 entries leave the slider the whole track; 17 shorten it.
	const std::string sixteen = root + "sixteen/";
	fs::create_directory(sixteen);
	for (int n : {16, 17}) {
		// Starts at the number of files already there, so the second pass adds one file to the
		// sixteen.
		for (int i = static_cast<int>(std::distance(fs::directory_iterator(sixteen), {})); i < n; i++)
			std::ofstream(sixteen + "g" + std::to_string(100 + i)) << "x";
		Push({Key(SDLK_ESCAPE)});
		Select(sixteen);
		// 16 entries give 224; 17 give 224 / 17 * 16 = 210.8, cut to 210.
		EXPECT_EQ(DlgFileSelect_Dialog()[SCROLLBAR].w, n == 16 ? 14 * 16 : static_cast<int>(14.0 * 16 / 17 * 16))
			<< n;
	}
}

TEST_F(FileSelectTest, UnreadableFoldersAndTooLongNamesEndWithNothing)
{
	// A folder that cannot be opened (no descriptor left) gives a message.
	rlimit saved;
	getrlimit(RLIMIT_NOFILE, &saved);
	rlimit none = saved;
	// Lowers the soft limit alone; with the hard limit untouched, the process may raise it again.
	none.rlim_cur = 0;
	// The capture opens a file of its own, so it must start before the descriptors run out.
	testing::internal::CaptureStderr();
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
	Push({Key(SDLK_ESCAPE)});
	const std::string result = Select(root);
	// Restored before any check, because reading the captured text needs a descriptor again.
	setrlimit(RLIMIT_NOFILE, &saved);
	EXPECT_EQ(result, "");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("SDLGui_FileSelect: Path not found."), std::string::npos);
	HostEvents_UseScript(true); // drops the unread Escape

	const std::string deep = root + "deep/";
	fs::create_directory(deep);
	// 250 characters fit the usual 255-byte limit for one name, so the file can be created; it is
	// the path joined from folder and name that the selector refuses.
	std::ofstream(deep + std::string(250, 'n')) << "x";
	testing::internal::CaptureStderr();
	Row(0);
	ClickOn(OK);
	EXPECT_EQ(Select(deep), "");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("SDLGui_FileSelect: Path name too long!"),
		  std::string::npos);
}

} // namespace
