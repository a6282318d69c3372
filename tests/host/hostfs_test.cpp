/*
 * Exercises the host file layer on real files in scratch folders: file tests, folder scans, atomic
 * replacement, permission questions and the limits on where names may lead. Small helpers write,
 * read and list files, so each test can compare the disk before and after a call. An atomic save
 * goes through open, writing to the record's stream, then commit or abort. The last two tests
 * change folders and links between calls, since a name must be judged by what is on the disk at
 * that moment.
 */
#include "host/hostfs.h"

#include "file.h"

#include "support/otheruser.h"
#include "support/testdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on. An existing file is emptied first.
void WriteFile(const std::string &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sorted because directory_iterator gives no fixed order; it leaves out "." and "..". A temporary
// file left behind by a save would show up here.
std::vector<std::string> ListDir(const std::string &dir)
{
	std::vector<std::string> names;
	for (const auto &e : fs::directory_iterator(dir))
		names.push_back(e.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// Drops the file type and keeps the permission, set-id and sticky bits. If stat fails the zeroed
// record gives 0.
mode_t ModeOf(const std::string &path)
{
	struct stat st{};
	stat(path.c_str(), &st);
	return st.st_mode & 07777;
}

// Runs the scan and frees what it returns.
int Scan(const std::string &dir, std::vector<std::string> *names, HostFsScanFilter filter,
         HostFsScanCompare compare, bool *terminated)
{
	ScanDirEntry **list = nullptr;
	int n = HostFs_ScanDir(dir.c_str(), &list, filter, compare);
	names->clear();
	*terminated = !list || list[std::max(n, 0)] == nullptr;
	// The entries and the array holding them are separate allocations, all owned by the caller;
	// the names are copied out before each entry is freed.
	for (int i = 0; list && i < n; i++) {
		names->push_back(list[i]->d_name);
		free(list[i]);
	}
	free(list);
	return n;
}

// The length test keeps the pointer from going before the start of a short name, and leaves out a
// file called just ".txt".
int OnlyText(const ScanDirEntry *e)
{
	size_t len = strlen(e->d_name);
	return len > 4 && strcmp(e->d_name + len - 4, ".txt") == 0;
}

} // namespace

TEST(HostFs, StatTests)
{
	const std::string dir = TestData_ScratchDir("hostfs-stat");
	WriteFile(dir + "/f", "x");
	WriteFile(dir + "/nobits", "x");
	chmod((dir + "/nobits").c_str(), 0);
	struct Case {
		std::string path;
		bool regular, directory;
	};
	// The file without any permission bits is expected to count as neither a regular file nor a
	// folder.
	const Case cases[] = {
		{dir + "/f", true, false},
		{dir + "/nobits", false, false},
		{dir, false, true},
		{dir + "/missing", false, false},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(HostFs_IsRegularFile(c.path.c_str()), c.regular) << c.path;
		EXPECT_EQ(HostFs_IsDirectory(c.path.c_str()), c.directory) << c.path;
	}

	EXPECT_TRUE(HostFs_MakeDir((dir + "/new").c_str()));
	EXPECT_TRUE(HostFs_IsDirectory((dir + "/new").c_str()));
	// Making a folder that exists fails, and so does making one whose parent is missing: parents
	// are not created on the way.
	EXPECT_FALSE(HostFs_MakeDir((dir + "/new").c_str()));
	EXPECT_FALSE(HostFs_MakeDir((dir + "/a/b").c_str()));

	char cwd[4096];
	ASSERT_TRUE(HostFs_GetCwd(cwd, sizeof(cwd)));
	EXPECT_EQ(fs::path(cwd), fs::current_path());
	// Two bytes hold one character and the terminator, so a longer path must be refused, not cut
	// short.
	char tiny[2];
	EXPECT_FALSE(HostFs_GetCwd(tiny, sizeof(tiny)));
}

TEST(HostFs, ScanDirListsSortsAndFilters)
{
	const std::string dir = TestData_ScratchDir("hostfs-scan");
	for (const char *name : {"b.txt", "A.txt", "c", "Zeta.txt"})
		WriteFile(dir + "/" + name, "");
	fs::create_directory(dir + "/D");

	// The dot entries are part of a scan, and case is ignored: "c" comes before "D", where plain
	// byte order would put "D" first.
	const std::vector<std::string> sorted = {".", "..", "A.txt", "b.txt", "c", "D", "Zeta.txt"};
	struct Case {
		std::string dir;
		HostFsScanFilter filter;
		HostFsScanCompare compare;
		std::vector<std::string> names; // in order when compare is set
	};
	const Case cases[] = {
		{dir, nullptr, HostFs_AlphaSort, sorted},
		{dir + "/", nullptr, HostFs_AlphaSort, sorted},
		{dir, OnlyText, HostFs_AlphaSort, {"A.txt", "b.txt", "Zeta.txt"}},
		{dir, nullptr, nullptr, sorted},
		{dir + "/D", nullptr, HostFs_AlphaSort, {".", ".."}},
	};
	for (const auto &c : cases) {
		std::vector<std::string> names;
		bool terminated = false;
		int n = Scan(c.dir, &names, c.filter, c.compare, &terminated);
		EXPECT_EQ(n, (int)c.names.size()) << c.dir;
		EXPECT_TRUE(terminated) << c.dir;
		// Without a compare function the order is whatever the file system gives, so the names are
		// put into the expected order here first.
		if (!c.compare)
			std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
				return strcasecmp(a.c_str(), b.c_str()) < 0;
			});
		EXPECT_EQ(names, c.names) << c.dir;
	}

	// Starts as a non-null value, so the null afterwards can only have been written by the failed
	// scan.
	ScanDirEntry **list = reinterpret_cast<ScanDirEntry **>(&list);
	EXPECT_EQ(HostFs_ScanDir((dir + "/missing").c_str(), &list, nullptr, HostFs_AlphaSort), 0);
	EXPECT_EQ(list, nullptr);
}

TEST(HostFs, ScanDirOfAnEmptyNameListsTheCurrentFolder)
{
	std::vector<std::string> empty_name, dot;
	bool terminated;
	// What the current folder holds is not known here, so the result is checked against a scan of
	// "." instead of a fixed list.
	EXPECT_GT(Scan("", &empty_name, nullptr, HostFs_AlphaSort, &terminated), 0);
	Scan(".", &dot, nullptr, HostFs_AlphaSort, &terminated);
	EXPECT_EQ(empty_name, dot);
}

TEST(HostFs, AlphaSortIgnoresCase)
{
	struct Case {
		const char *a, *b;
		int sign;
	};
	constexpr Case cases[] = {{"apple", "Banana", -1}, {"Banana", "apple", 1}, {"abc", "ABC", 0}, {"a", "ab", -1}};
	for (const auto &c : cases) {
		ScanDirEntry ea{}, eb{};
		strcpy(ea.d_name, c.a);
		strcpy(eb.d_name, c.b);
		// The compare function gets pointers to entry pointers, as qsort passes the elements of an
		// array of pointers.
		const ScanDirEntry *pa = &ea, *pb = &eb;
		int r = HostFs_AlphaSort(&pa, &pb);
		// Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before
		// comparing.
		EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
	}
}

TEST(HostFs, AtomicCommitReplacesAndKeepsPermissions)
{
	const std::string dir = TestData_ScratchDir("hostfs-atomic");
	const std::string path = dir + "/cfg";
	WriteFile(path, "old");
	// 0640 differs from the 0644 a new file gets under the usual mask, so a save that lost the old
	// mode would be noticed.
	chmod(path.c_str(), 0640);

	HostFsAtomicFile f;
	ASSERT_TRUE(HostFs_AtomicOpen(&f, path.c_str()));
	fputs("new contents", f.fp);
	EXPECT_EQ(ReadFile(path), "old"); // untouched until the commit
	ASSERT_TRUE(HostFs_AtomicCommit(&f));
	EXPECT_EQ(ReadFile(path), "new contents");
	EXPECT_EQ(ModeOf(path), 0640u);
	// No temporary file may remain beside the saved one.
	EXPECT_EQ(ListDir(dir), std::vector<std::string>{"cfg"});
	HostFs_AtomicAbort(&f); // a spent record: nothing happens
	EXPECT_EQ(ReadFile(path), "new contents");

	// A new file gets the usual mode for new files.
	const mode_t mask = umask(022);
	// Under mask 022 a new file's 0666 becomes 0644. The mask belongs to the whole process, so the
	// old one is put back after the commit.
	ASSERT_TRUE(HostFs_AtomicOpen(&f, (dir + "/fresh").c_str()));
	ASSERT_TRUE(HostFs_AtomicCommit(&f));
	umask(mask);
	EXPECT_EQ(ModeOf(dir + "/fresh"), 0644u);
}

TEST(HostFs, AtomicAbortLeavesTheOldFile)
{
	const std::string dir = TestData_ScratchDir("hostfs-abort");
	const std::string path = dir + "/cfg";
	WriteFile(path, "old");
	HostFsAtomicFile f;
	ASSERT_TRUE(HostFs_AtomicOpen(&f, path.c_str()));
	fputs("half written", f.fp);
	HostFs_AtomicAbort(&f);
	EXPECT_EQ(ReadFile(path), "old");
	// The abort must also remove what was written so far, not just leave the old file alone.
	EXPECT_EQ(ListDir(dir), std::vector<std::string>{"cfg"});
}

TEST(HostFs, AtomicSaveThroughASymlinkReplacesItsTarget)
{
	const std::string dir = TestData_ScratchDir("hostfs-link");
	WriteFile(dir + "/real", "old");
	// A relative link target counts from the link's own folder, not from the current one.
	fs::create_symlink("real", dir + "/link");
	HostFsAtomicFile f;
	ASSERT_TRUE(HostFs_AtomicOpen(&f, (dir + "/link").c_str()));
	fputs("new", f.fp);
	ASSERT_TRUE(HostFs_AtomicCommit(&f));
	// Renaming the new file onto the link's own name would turn the link into a plain file and
	// leave "real" with its old text.
	EXPECT_TRUE(fs::is_symlink(dir + "/link"));
	EXPECT_EQ(ReadFile(dir + "/real"), "new");
}

TEST(HostFs, AtomicOpenRefusesWhatCannotBeReplaced)
{
	const std::string dir = TestData_ScratchDir("hostfs-refuse");
	fs::create_directory(dir + "/folder");
	// A folder, a name in a missing folder and an empty name: each must fail at open, before the
	// caller has written anything.
	const std::string cases[] = {dir + "/folder", dir + "/missing/file", ""};
	for (const auto &path : cases) {
		HostFsAtomicFile f;
		EXPECT_FALSE(HostFs_AtomicOpen(&f, path.c_str())) << path;
		// A caller can rely on the null stream after a failed open; there is nothing to commit or
		// abort.
		EXPECT_EQ(f.fp, nullptr) << path;
	}
	EXPECT_EQ(ListDir(dir), std::vector<std::string>{"folder"});
	EXPECT_TRUE(fs::is_directory(dir + "/folder"));
}

// A folder a remote line named (a disk image's, whose ".wd1772" file and
// write-back come later): once the guest renames it away and the user's
// link to the outside into its place, nothing of it is opened or written,
// by any of the host layer's ways; a file of it that is itself a link is
// refused too. A folder no remote line named opens through links as before.
// Whether this process may write a file, and whether the atomic save could
// replace it (its folder must take the new file), asked as another user (a
// child that becomes nobody): root's own answer is yes almost everywhere.
TEST(HostFs, MayWriteAndMayReplaceAskForThisProcess)
{
	OTHERUSER_REQUIRE(nobody);
	const std::string dir = TestData_ScratchDir("hostfs-may-write");
	const std::string theirs = dir + "/theirs", rootdir = dir + "/root";
	fs::create_directories(theirs);
	fs::create_directories(rootdir);
	ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
	WriteFile(rootdir + "/open.st", "x");
	// The mode is set by chmod because the process mask would trim it if it were given at
	// creation.
	chmod((rootdir + "/open.st").c_str(), 0666);
	WriteFile(theirs + "/root.st", "x");
	chmod((theirs + "/root.st").c_str(), 0644);
	WriteFile(theirs + "/mine.st", "x");
	ASSERT_EQ(chown((theirs + "/mine.st").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
	ASSERT_EQ(symlink("mine.st", (theirs + "/link.st").c_str()), 0);
	ASSERT_EQ(symlink((rootdir + "/open.st").c_str(), (theirs + "/far.st").c_str()), 0);
	// Replacing needs both a folder that takes new files and, where the file exists, the right to
	// write it: root's 0644 file is refused even in the user's own folder. A new name cannot be
	// written yet but can be replaced. For a link the target's folder counts, so far.st may be
	// written but not replaced.
	const struct {
		const char *what;
		std::string path;
		bool may_write, may_replace;
	} cases[] = {
		{"the user's file in the user's folder", theirs + "/mine.st", true, true},
		{"root's 0644 file in the user's folder", theirs + "/root.st", false, false},
		{"a writable file in root's folder", rootdir + "/open.st", true, false},
		{"a new file in the user's folder", theirs + "/new.st", false, true},
		{"a new file in root's folder", rootdir + "/new.st", false, false},
		{"a link to the user's file", theirs + "/link.st", true, true},
		{"a link to a file in root's folder", theirs + "/far.st", true, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Empties the output buffers before the fork, so the child does not inherit a copy of
		// pending text.
		fflush(nullptr);
		const pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			if (!OtherUser_Become(nobody))
				_exit(8);
			// The child can answer only through its exit status: 1 for write, 2 for replace, so 3
			// means both and 2 is a new file in the user's folder. 8 lies outside these bits and
			// marks a failed change of user. _exit skips the exit handlers copied from the test
			// process.
			_exit((HostFs_MayWrite(c.path.c_str()) ? 1 : 0) | (HostFs_MayReplace(c.path.c_str()) ? 2 : 0));
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFEXITED(status));
		ASSERT_NE(WEXITSTATUS(status), 8) << "the child could not become nobody";
		EXPECT_EQ((WEXITSTATUS(status) & 1) != 0, c.may_write);
		EXPECT_EQ((WEXITSTATUS(status) & 2) != 0, c.may_replace);
	}
	// The test seam refuses whatever user asks.
	HostFs_WriteRefusedHook = [](const char *) { return true; };
	EXPECT_FALSE(HostFs_MayWrite((theirs + "/mine.st").c_str()));
	EXPECT_FALSE(HostFs_MayReplace((theirs + "/mine.st").c_str()));
	// The hook is global and would make later tests' saves fail if it stayed set.
	HostFs_WriteRefusedHook = nullptr;
	EXPECT_TRUE(HostFs_MayReplace((theirs + "/mine.st").c_str()));
}

TEST(HostFs, AConfinedFolderSwappedForALinkIsNotFollowed)
{
	const std::string dir = TestData_ScratchDir("hostfs_confined");
	const TestData_RemovedAtEnd removed{dir};
	const std::string share = dir + "/share", outside = dir + "/outside";
	fs::create_directories(share + "/SUB");
	fs::create_directories(outside);
	fs::create_directory_symlink("../outside", share + "/ULINK");
	WriteFile(outside + "/GAME.wd1772", "USER");
	WriteFile(share + "/SUB/GAME.wd1772", "GUEST");
	const std::string real_share = fs::canonical(share).string();
	// The name given is the disk image's, yet the checks below use another file beside it: the
	// limit covers the folder, not just that one name.
	HostFs_ConfineName((real_share + "/SUB/GAME.STX").c_str(), real_share.c_str());
	const std::string name = real_share + "/SUB/GAME.wd1772";
	const uint8_t data[] = {'N', 'E', 'W'};
	// With the real folder in place the save must work, or the refusals below would prove nothing.
	ASSERT_TRUE(File_Save(name.c_str(), data, sizeof data, false));
	EXPECT_EQ(ReadFile(share + "/SUB/GAME.wd1772"), "NEW");

	fs::rename(share + "/SUB", share + "/SUB2");
	// After both renames the unchanged name runs through the link and would reach
	// outside/GAME.wd1772.
	fs::rename(share + "/ULINK", share + "/SUB");
	EXPECT_FALSE(File_Save(name.c_str(), data, sizeof data, false));
	long size = 0;
	EXPECT_EQ(File_ReadAll(name.c_str(), &size, nullptr), nullptr);
	EXPECT_LT(HostFs_OpenRegular(name.c_str(), true), 0);
	// Read straight after the open, before another call can change errno. ELOOP is what a system
	// open reports for a link it was told not to follow.
	EXPECT_EQ(errno, ELOOP);
	EXPECT_LT(File_OpenOutputFd(name.c_str(), FileKind::Stream, true), 0);
	EXPECT_EQ(File_Open(name.c_str(), "w"), nullptr);
	// Checked after all the attempts, including the open with "w", which would have emptied the
	// file had it followed the link.
	EXPECT_EQ(ReadFile(outside + "/GAME.wd1772"), "USER");

	// The real folder back, its file now a link to the outside
	fs::rename(share + "/SUB", share + "/ULINK");
	fs::rename(share + "/SUB2", share + "/SUB");
	fs::remove(share + "/SUB/GAME.wd1772");
	// Link targets count from SUB, so two steps up lead out of the share to the outside folder.
	fs::create_symlink("../../outside/GAME.wd1772", share + "/SUB/GAME.wd1772");
	EXPECT_FALSE(File_Save(name.c_str(), data, sizeof data, false));
	EXPECT_EQ(ReadFile(outside + "/GAME.wd1772"), "USER");
	// The user's own link beside it, a name no remote line gave, is followed.
	WriteFile(outside + "/USER.ST", "DISK");
	fs::create_symlink("../../outside/USER.ST", share + "/SUB/USER.ST");
	long user_size = 0;
	uint8_t *user = File_ReadAll((real_share + "/SUB/USER.ST").c_str(), &user_size, nullptr);
	ASSERT_NE(user, nullptr);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(user), static_cast<size_t>(user_size)), "DISK");
	free(user);
	EXPECT_TRUE(File_Save((real_share + "/SUB/USER.ST").c_str(), data, sizeof data, false));
	// Through a folder no remote line named, the user's link is followed.
	const std::string own = share + "/ULINK/GAME.wd1772";
	EXPECT_TRUE(File_Save(own.c_str(), data, sizeof data, false));
	EXPECT_EQ(ReadFile(outside + "/GAME.wd1772"), "NEW");
}

// Where a name in a shared folder leads is judged where the host follows it:
// its links and the folders on its way, as they are at the call. It must end
// inside a shared folder, and a link must lead to something; a plain new
// name may be made. A way that never enters a shared folder is not judged.
TEST(HostFs, ANameInASharedFolderLeadsToNoFileOutsideIt)
{
	const std::string dir = TestData_ScratchDir("hostfs_shared");
	// Canonical paths are used because the refusal text is later compared with the full resolved
	// path, which a link in the scratch folder's own path would change.
	const std::string share = fs::canonical(dir).string() + "/share", outside = fs::canonical(dir).string() + "/outside";
	fs::create_directories(share + "/A/B");
	fs::create_directories(share + "/REAL");
	// A second "outside" within the share gives a wrongly resolved path a real file to land on, so
	// the mistake shows up as a wrong answer.
	fs::create_directories(share + "/outside");
	fs::create_directories(outside);
	WriteFile(share + "/FILE", "in");
	WriteFile(share + "/outside/f", "in");
	WriteFile(outside + "/f", "USER");
	fs::create_symlink("FILE", share + "/IN");
	fs::create_symlink("../outside/f", share + "/OUT");
	fs::create_symlink("A/NONE", share + "/DANGLING");
	fs::create_directory_symlink("../outside", share + "/DIRLINK");
	fs::create_directory_symlink("A/B", share + "/SUBX");
	// SUBX leads to A/B, so its first ".." is A and the second is the share itself. Through the
	// real folder REAL the same two steps reach the share's parent. Shortening the text without
	// following the links would treat both alike.
	fs::create_symlink("SUBX/../../outside/f", share + "/VIA");     // share/outside/f
	fs::create_symlink("REAL/../../outside/f", share + "/VIAREAL"); // outside/f
	fs::create_symlink(share + "/OUT", outside + "/TOOUT");
	fs::create_symlink("none", outside + "/OWN");
	HostFs_AddSharedFolder((dir + "/share").c_str());

	// File asks about what the name finally leads to, Entry about the name itself. So OUT is
	// refused as a file but allowed as an entry, while DIRLINK/f is refused even as an entry,
	// because the folder holding it is already outside.
	const struct {
		const char *what;
		std::string path;
		HostFsUse use;
		const char *why; // the start of the reason, or "" where the name may be used
	} cases[] = {
	    {"a file", share + "/FILE", HostFsUse::File, ""},
	    {"a new name", share + "/A/NEW", HostFsUse::File, ""},
	    {"a link to a file inside", share + "/IN", HostFsUse::File, ""},
	    {"a link that leads out", share + "/OUT", HostFsUse::File, "leads out"},
	    {"a link that leads nowhere, inside", share + "/DANGLING", HostFsUse::File, "is a link"},
	    {"a new name in a folder link that leads out", share + "/DIRLINK/NEW", HostFsUse::File, "leads out"},
	    {"a link whose way goes through a folder link", share + "/VIA", HostFsUse::File, ""},
	    {"the same way through a real folder", share + "/VIAREAL", HostFsUse::File, "leads out"},
	    {"a link that leads out, as an entry", share + "/OUT", HostFsUse::Entry, ""},
	    {"an entry in a folder link that leads out", share + "/DIRLINK/f", HostFsUse::Entry, "leads out"},
	    {"a link outside to one in the folder", outside + "/TOOUT", HostFsUse::File, "leads out"},
	    {"a file outside", outside + "/f", HostFsUse::File, ""},
	    {"a link outside that leads nowhere", outside + "/OWN", HostFsUse::File, ""},
	    {"a name that leaves the folder by its \"..\"", share + "/../outside/f", HostFsUse::File, ""},
	};
	for (const auto &c : cases) {
		const std::string why = HostFs_WhyRefused(c.path.c_str(), c.use);
		EXPECT_EQ(why.substr(0, strlen(c.why)), c.why) << c.what << ": " << why;
		// An empty expected text matches any reason in the check above, so whether there is a
		// reason at all is compared separately.
		EXPECT_EQ(why.empty(), !*c.why) << c.what << ": " << why;
	}
	// The folder renamed and a real one on its name: the same link leads out.
	fs::rename(share + "/SUBX", share + "/SUBY");
	// SUBX/../.. now climbs from a real folder to the share's parent, although the link VIA itself
	// has not changed.
	fs::create_directory(share + "/SUBX");
	EXPECT_EQ(HostFs_WhyRefused((share + "/VIA").c_str(), HostFsUse::File),
	          "leads out of the shared host folder '" + share + "', to '" + outside + "/f'");
	// Every way of the host layer refuses it.
	const uint8_t data[] = {'N', 'E', 'W'};
	EXPECT_FALSE(File_Save((share + "/VIA").c_str(), data, sizeof data, false));
	// Must follow the failed save directly, since later calls may set errno again.
	EXPECT_EQ(errno, EACCES);
	EXPECT_LT(File_OpenOutputFd((share + "/OUT").c_str(), FileKind::Stream, true), 0);
	EXPECT_EQ(File_Open((share + "/DANGLING").c_str(), "w"), nullptr);
	long size = 0;
	EXPECT_EQ(File_ReadAll((share + "/OUT").c_str(), &size, nullptr), nullptr);
	EXPECT_LT(HostFs_OpenRegular((share + "/OUT").c_str(), false), 0);
	EXPECT_FALSE(HostFs_MayReplace((share + "/OUT").c_str()));
	// The source is an ordinary file inside; it is the new name, through DIRLINK, that must make
	// the rename fail.
	EXPECT_NE(HostFs_Rename((share + "/FILE").c_str(), (share + "/DIRLINK/g").c_str()), 0);
	EXPECT_EQ(ReadFile(outside + "/f"), "USER");
	// Opening DANGLING with "w" would have created its missing target, and the rename would have
	// made g outside.
	EXPECT_FALSE(fs::exists(share + "/A/NONE"));
	EXPECT_FALSE(fs::exists(outside + "/g"));
	// A link that stays inside still works, and the text arrives in its target, which the refused
	// rename left in place.
	EXPECT_TRUE(File_Save((share + "/IN").c_str(), data, sizeof data, false));
	EXPECT_EQ(ReadFile(share + "/FILE"), "NEW");
}
