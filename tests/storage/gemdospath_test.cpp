// GEMDOS host drive: which folders become which drives, GEMDOS name
// matching, and the translation of GEMDOS paths into host paths, 8.3 names
// found among long host names included.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "configuration.h"
#include "support/gemdosbench.h"
#include "storage/gemdos.h"
#include "tos.h"

namespace {

std::string Root(int drive) { return (*GemdosDrives)[static_cast<size_t>(drive - 2)]->root; }

TEST(GemdosDrives, FolderLayoutDecidesTheDrives)
{
	struct Case {
		const char *name;
		std::vector<std::string> dirs, files;
		int gemdos_drive;
		std::vector<std::pair<int, std::string>> drives; // drive number, root below the folder ("" = the folder)
	};
	const Case cases[] = {
		{"letter folders", {"st/C", "st/d"}, {}, -1, {{2, "/C"}, {3, "/d"}}},
		{"a file among them", {"st/C", "st/d"}, {"st/readme.txt"}, 0, {{2, ""}}},
		{"gaps stay unmapped", {"st/C", "st/F"}, {}, 0, {{2, "/C"}, {5, "/F"}}},
		{"hidden entries only", {"st/.git", "st/.cache"}, {}, 0, {{2, ""}}},
		{"one drive at the chosen letter", {"st/games"}, {}, 3, {{5, ""}}},
		{"after the partitions", {"st/games"}, {}, -1, {{2, ""}}},
		{"a letter beyond Z", {"st/CC"}, {}, 2, {{4, ""}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GemdosBench bench("gemdos_layout");
		for (const std::string &d : c.dirs)
			bench.MakeDir(d);
		for (const std::string &f : c.files)
			bench.WriteFile(f, "x");
		Config.HardDisk.nGemdosDrive = c.gemdos_drive;
		EXPECT_FALSE(GemDOS_IsDriveEmulated(2));
		GemDOS_InitDrives();
		int mapped = 0, highest = 0;
		for (int drive = 0; drive < 28; drive++) {
			if (GemDOS_IsDriveEmulated(drive)) {
				mapped++;
				highest = drive;
			}
		}
		EXPECT_EQ(mapped, static_cast<int>(c.drives.size()));
		for (const auto &[drive, below] : c.drives) {
			ASSERT_TRUE(GemDOS_IsDriveEmulated(drive)) << drive;
			EXPECT_EQ(Root(drive), bench.root + below);
		}
		EXPECT_EQ(DriveCount, highest + 1);
		GemDOS_UnInitDrives();
		// Each drive counted once: unmapping takes them off again
		EXPECT_EQ(DriveCount, highest + 1 - mapped);
	}
}

TEST(GemdosDrives, OutsideTheTableNothingIsEmulated)
{
	GemdosBench bench("gemdos_range");
	bench.Map();
	EXPECT_TRUE(GemDOS_IsDriveEmulated(2));
	for (int drive : {-1, 0, 1, 3, 25, 26, 1000})
		EXPECT_FALSE(GemDOS_IsDriveEmulated(drive)) << drive;
	GemDOS_UnInitDrives();
	EXPECT_FALSE(GemDOS_IsDriveEmulated(2));
}

TEST(GemdosDrives, DriveOfAGemdosName)
{
	GemdosBench bench("gemdos_pathdrive");
	GemdosCurrentDrive = 4;
	const std::pair<const char *, int> cases[] = {
		{"C:\\X", 2},  {"d:FOO", 3},      {"Z:", 25}, {"A:\\", 0},   {"[:\\X", 4}, {"1:\\X", 4},
		{"FOO.TXT", 4}, {"\\AUTO\\X", 4}, {"CON:", -1}, {"PRN:", -1}, {"AUX:", -1}, {"", 4},
	};
	for (const auto &[name, drive] : cases)
		EXPECT_EQ(GemDOS_PathDrive(name), drive) << name;
}

TEST(GemdosNames, MatchingFollowsGemdosRules)
{
	struct Case {
		const char *pattern, *name;
		bool match;
	};
	const Case cases[] = {
		{"*", "README", true},        {"*", "README.TXT", false},  {"*.*", "README", true},
		{"*.*", "README.TXT", true},  {"A?C", "abc", true},        {"A?C", "abcd", false},
		{"*.TXT", "notes.txt", true}, {"*.TXT", "notes.txc", false}, {"N*.T?T", "notes.txt", true},
		{"*.*", ".profile", false},   {"*", ".", false},           {"*", "..", false},
		{"?????", "a.b.c", true},     {"*.C", "a.b.c", true},      {"*.B", "a.b.c", false},
		{"ABC", "ab", false},         {"AB", "abc", false},        {"AB.*", "ab", true},
		{"A*", "abc.d", false},        {"FILE.*", "FILE.", true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(GemDOS_MatchName(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

class GemdosPaths : public ::testing::Test {
protected:
	GemdosBench bench{"gemdos_paths"};
	void SetUp() override
	{
		bench.MakeDir("st/Documents");
		bench.MakeDir("st/Documents/Letters");
		bench.MakeDir("st/LongFolderName");
		bench.MakeDir("st/ABCDEFGH");
		bench.WriteFile("st/LongFileName", "1");
		bench.WriteFile("st/Documents.txt", "2");
		bench.WriteFile("st/a{b}.txt", "3");
		bench.WriteFile("st/readme", "4");
		bench.WriteFile("st/Documents/Letters/Mum.doc", "5");
		bench.Map();
	}
	// The host path below the root, or "FAIL"
	std::string Host(const char *gemdos)
	{
		char out[FILE_PATH_MAX];
		if (!GemDOS_MakeHostPath(2, gemdos, out, sizeof out))
			return "FAIL";
		const std::string path = out;
		if (path.compare(0, bench.root.size(), bench.root) != 0)
			return "OUTSIDE " + path;
		return path.substr(bench.root.size());
	}
};

TEST_F(GemdosPaths, GemdosPathsBecomeHostPaths)
{
	const std::pair<const char *, const char *> cases[] = {
		// Exact names, any case
		{"C:\\README", "/readme"},
		{"\\readme", "/readme"},
		{"C:\\DOCUMENTS\\LETTERS\\MUM.DOC", "/Documents/Letters/Mum.doc"},
		// 8.3 names of long host names
		{"C:\\LONGFILE", "/LongFileName"},
		{"C:\\DOCUMENT.TXT", "/Documents.txt"},
		{"C:\\LONGFOLD\\", "/LongFolderName"},
		{"C:\\LONGFOLD\\NEW.TXT", "/LongFolderName/NEW.TXT"},
		// A folder with an empty extension
		{"C:\\ABCDEFGH.\\X", "/ABCDEFGH/X"},
		// Characters TOS cannot show come back as '+'
		{"C:\\A+B+.TXT", "/a{b}.txt"},
		// Long names are clipped to 8.3 for the lookup
		{"C:\\LONGFILENAME", "/LongFileName"},
		{"C:\\DOCUMENTS.TXTX", "/Documents.txt"},
		// '.' and '..' inside the drive
		{"C:\\.\\README", "/readme"},
		{"C:\\DOCUMENT\\..\\README", "/readme"},
		{"C:\\DOCUMENT\\LETTERS\\..\\..\\README", "/readme"},
		{".x", "/.x"},
		// A pattern as last component is kept as it is
		{"C:\\DOCUMENT\\*.*", "/Documents/*.*"},
		{"C:\\*.TXT", "/*.TXT"},
		// New names as the program gave them
		{"C:\\NEWFILE.TXT", "/NEWFILE.TXT"},
		{"C:\\VERYLONGNAME.TEXT", "/VERYLONGNAME.TEXT"},
		// Trailing separators: nothing added
		{"C:\\", ""},
		{"C:\\DOCUMENT\\", "/Documents"},
	};
	for (const auto &[gemdos, host] : cases)
		EXPECT_EQ(Host(gemdos), host) << gemdos;
	// An empty GEMDOS path gives an empty host path
	char out[8] = "x";
	EXPECT_TRUE(GemDOS_MakeHostPath(2, "", out, sizeof out));
	EXPECT_STREQ(out, "");
}

TEST_F(GemdosPaths, CurrentFolderAndDriveRelativeNames)
{
	GemdosHostDrive &c = *(*GemdosDrives)[0];
	snprintf(c.current, sizeof c.current, "%s/Documents/", bench.root.c_str());
	EXPECT_EQ(Host("LETTERS\\MUM.DOC"), "/Documents/Letters/Mum.doc");
	EXPECT_EQ(Host("..\\README"), "/readme");
	// A drive letter starts at the root, with or without '\' after it
	EXPECT_EQ(Host("C:README"), "/readme");
	EXPECT_EQ(Host("C:\\README"), "/readme");
	EXPECT_EQ(Host("\\README"), "/readme");
}

TEST_F(GemdosPaths, NewNamesTakeTheConfiguredCase)
{
	const std::tuple<int, const char *, const char *> cases[] = {
		{0, "C:\\NewFile.Txt", "/NewFile.Txt"},
		{1, "C:\\NewFile.Txt", "/NEWFILE.TXT"},
		{2, "C:\\NEWFILE.TXT", "/newfile.txt"},
		// An existing entry keeps its own name whatever the case rule
		{1, "C:\\readme", "/readme"},
	};
	for (const auto &[rule, gemdos, host] : cases) {
		Config.HardDisk.nGemdosCase = rule;
		EXPECT_EQ(Host(gemdos), host) << gemdos;
	}
}

// Whatever the guest passes, the translation stays inside the root or fails.
TEST_F(GemdosPaths, HostilePathsStayInsideOrFail)
{
	const std::string absolute = bench.base + "/outside.txt";
	auto Plus = [](std::string s) {
		for (char &ch : s)
			if (ch == '/')
				ch = '+';
		return s;
	};
	const std::string long_path = "C:" + [] {
		std::string s;
		for (int i = 0; i < 200; i++)
			s += "\\A";
		return s;
	}();
	const std::pair<std::string, std::string> cases[] = {
		{"C:\\..\\outside.txt", "/outside.txt"},
		{"C:\\..\\..\\..\\..\\outside.txt", "/outside.txt"},
		{"..\\..\\outside.txt", "/outside.txt"},
		{"C:\\DOCUMENT\\..\\..\\..\\outside.txt", "/outside.txt"},
		{"C:\\..", ""},
		// '/' never separates: it is a name character the host cannot take
		{"C:\\../outside.txt", "/..+outside.txt"},
		{"C:\\DOCUMENT\\..\\..\\../x", "/..+x"},
		{"C:" + absolute, "/" + Plus(absolute)},
		// Control characters neither
		{"C:\\a\x01z", "/a+z"},
		{"C:\\a\x1f\x7fz", "/a++z"},
		// Missing folders on the way: path not found, no unresolved rest
		{"C:\\NOSUCH\\..\\..\\outside.txt", "FAIL"},
		{"C:\\NOSUCH\\X.TXT", "FAIL"},
		// Too long for a host path
		{long_path, "FAIL"},
	};
	for (const auto &[gemdos, host] : cases)
		EXPECT_EQ(Host(gemdos.c_str()), host) << gemdos;
}

TEST_F(GemdosPaths, SymbolicLinksOutOfTheRootAreNotFollowed)
{
	bench.MakeDir("outside");
	bench.WriteFile("outside/secret.txt", "secret");
	std::filesystem::create_directory_symlink(bench.base + "/outside", bench.root + "/link");
	std::filesystem::create_directory_symlink(bench.root + "/Documents", bench.root + "/inlink");
	char out[FILE_PATH_MAX];
	EXPECT_FALSE(GemDOS_MakeHostPath(2, "C:\\LINK\\SECRET.TXT", out, sizeof out));
	EXPECT_FALSE(GemDOS_MakeHostPath(2, "C:\\LINK\\*.*", out, sizeof out));
	// A link that stays inside works as a folder
	EXPECT_EQ(Host("C:\\INLINK\\LETTERS\\MUM.DOC"), "/inlink/Letters/Mum.doc");
	// The containment test compares whole components: /x/st is not /x/st2
	bench.MakeDir("st2");
	EXPECT_FALSE(GemDOS_HostPathInside(2, (bench.base + "/st2/x").c_str(), false));
	EXPECT_TRUE(GemDOS_HostPathInside(2, (bench.root + "/x").c_str(), false));
	EXPECT_FALSE(GemDOS_HostPathInside(2, (bench.root + "/link").c_str(), true));
	EXPECT_FALSE(GemDOS_HostPathInside(2, (bench.root + "/link/secret.txt").c_str(), false));
}

TEST_F(GemdosPaths, ComponentLookupKeepsToTheLimit)
{
	// A component that does not fit is refused and leaves the path as it was
	char path[FILE_PATH_MAX];
	snprintf(path, sizeof path, "%s", bench.root.c_str());
	const size_t limit = bench.root.size() + 4;
	EXPECT_EQ(GemDOS_AddPathPart(path, limit, "README", false), GemdosPathPart::Refused);
	EXPECT_EQ(std::string(path), bench.root);
	EXPECT_EQ(GemDOS_AddPathPart(path, limit + 3, "README", false), GemdosPathPart::Found);
	EXPECT_EQ(std::string(path), bench.root + "/readme");
	// Names that would step within the tree are never appended
	snprintf(path, sizeof path, "%s", bench.root.c_str());
	EXPECT_EQ(GemDOS_AddPathPart(path, sizeof path - 1, "..", true), GemdosPathPart::Refused);
	EXPECT_EQ(std::string(path), bench.root);
	EXPECT_EQ(GemDOS_FindHostName(bench.root.c_str(), "documents", false), "Documents");
	EXPECT_EQ(GemDOS_FindHostName(bench.root.c_str(), "NOPE", false), "");
	EXPECT_EQ(GemDOS_FindHostName(bench.root.c_str(), "READ*", true), "readme");
}

} // namespace
