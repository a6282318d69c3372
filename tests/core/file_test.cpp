/*
 * Exercises the file helpers: editing and composing path strings, testing for files and folders,
 * and saving and reading whole files, plain or gzipped. Most tests run a table of cases through
 * one function and name the failing case in the message. Tests that touch the disk work in a
 * scratch folder of their own and prepare or check its files with the small helpers at the top,
 * which do not go through the code under test. Many cases sit at the edge of a path buffer of
 * FILE_PATH_MAX bytes, terminator included. The later tests cover refusals: damaged or oversized
 * input, special files, and saves that fail part way.
 */
#include "file.h"

#include "support/testdata.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void WriteFile(const std::string &path, const Bytes &data)
{
	std::ofstream out(path, std::ios::binary);
	out.write((const char *)data.data(), (std::streamsize)data.size());
}

// A file that cannot be opened reads as empty, the same as an empty one.
Bytes ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListDir(const std::string &dir)
{
	std::vector<std::string> names;
	for (const auto &e : std::filesystem::directory_iterator(dir))
		names.push_back(e.path().filename().string());
	// The directory iterator gives names in no fixed order; sorting lets two listings be compared
	// directly.
	std::sort(names.begin(), names.end());
	return names;
}

// Bytes with some structure and some noise, so that they compress and a
// damaged stream does not decode by chance.
Bytes Sample(size_t n)
{
	Bytes b(n);
	uint32_t x = 12345;
	for (size_t i = 0; i < n; i++) {
		// Unsigned arithmetic wraps at 32 bits, which this generator relies on. Every seventh byte
		// takes the top 8 bits of x; the bytes between run through the 13 letters from 'a' to 'm'.
		x = x * 1103515245 + 12345;
		b[i] = (i % 7 == 0) ? (uint8_t)(x >> 24) : (uint8_t)('a' + i % 13);
	}
	return b;
}

// A gzip stream made directly with zlib.
Bytes Gzip(const Bytes &data)
{
	z_stream zs{};
	// Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
	// own format.
	EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
	// Room for the worst case, so that a single deflate call with Z_FINISH can reach Z_STREAM_END.
	Bytes out(deflateBound(&zs, data.size()) + 64);
	zs.next_in = (Bytef *)data.data();
	zs.avail_in = (uInt)data.size();
	zs.next_out = out.data();
	zs.avail_out = (uInt)out.size();
	EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
	out.resize(zs.total_out);
	deflateEnd(&zs);
	return out;
}

// Makes a null result comparable and printable, as a std::string must not be built from a null
// pointer.
std::string ToString(const char *s)
{
	return s ? s : "(null)";
}

std::string Cwd()
{
	char buf[4096];
	EXPECT_NE(getcwd(buf, sizeof(buf)), nullptr);
	return buf;
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Separators and extensions */

TEST(File, SeparatorEditing)
{
	struct Case {
		const char *in, *stripped, *appended;
	};
	// A lone separator is the root and survives stripping, so "//" becomes "/" and not "". The
	// empty string stays empty in both directions: appending a separator would turn it into the
	// root.
	constexpr Case cases[] = {
		{"", "", ""},
		{"/", "/", "/"},
		{"//", "/", "//"},
		{"/a/", "/a", "/a/"},
		{"/a//", "/a", "/a//"},
		{"a", "a", "a/"},
		{"/a/b", "/a/b", "/a/b/"},
	};
	for (const auto &c : cases) {
		char buf[FILE_PATH_MAX];
		strcpy(buf, c.in);
		File_StripTrailingSeparators(buf);
		EXPECT_STREQ(buf, c.stripped) << c.in;
		strcpy(buf, c.in);
		// The result is the length before the separator is added: "a" gives 1 although the buffer
		// then holds "a/".
		EXPECT_EQ(File_AppendSeparator(buf), strlen(c.in)) << c.in;
		EXPECT_STREQ(buf, c.appended) << c.in;
		EXPECT_EQ(File_EndsWithSeparator(c.in), c.in[0] && c.in[strlen(c.in) - 1] == '/') << c.in;
	}

	// A full buffer has no room for the separator and is left alone.
	char full[FILE_PATH_MAX + 8];
	memset(full, 'x', sizeof(full));
	// The text fills the buffer up to its terminator. One more separator would push the terminator
	// to index FILE_PATH_MAX, where an 'x' stands guard.
	memset(full, 'a', FILE_PATH_MAX - 1);
	full[FILE_PATH_MAX - 1] = '\0';
	File_AppendSeparator(full);
	EXPECT_EQ(strlen(full), FILE_PATH_MAX - 1);
	EXPECT_EQ(full[FILE_PATH_MAX], 'x');
}

TEST(File, ExtensionMatchesIgnoringCase)
{
	struct Case {
		const char *name, *suffix;
		bool match;
	};
	// Just the end of the name is compared, so "disk.st.gz" matches ".GZ" but not ".st". A name
	// shorter than the suffix does not match, while one equal to it does.
	constexpr Case cases[] = {
		{"disk.ST", ".st", true},
		{"disk.st.gz", ".GZ", true},
		{"disk.st.gz", ".st", false},
		{"st", ".st", false},
		{".st", ".st", true},
		{"", "", true},
	};
	for (const auto &c : cases)
		EXPECT_EQ(File_ExtensionMatches(c.name, c.suffix), c.match) << c.name << " " << c.suffix;
}

TEST(File, ReplaceExtension)
{
	const std::string at_limit(FILE_PATH_MAX - 4 - 3, 'n'); // + ".st" is 256, + ".msa" would be 260
	struct Case {
		std::string name;
		const char *old_suffix, *new_suffix;
		bool ok;
		std::string result;
	};
	// The last two rows stand on either side of the limit and fit a check that counts the old
	// suffix too: 256 + 4 = 260 is refused, 255 + 4 = 259 passes.
	const Case cases[] = {
		{"/d/game.ST", ".st", ".msa", true, "/d/game.msa"},
		{"/d/game.st.gz", ".st.gz", ".st", true, "/d/game.st"},
		{"/d/game.msa", ".st", ".msa", false, ""},
		{at_limit + ".st", ".st", ".msa", false, ""},
		{at_limit.substr(1) + ".st", ".st", ".msa", true, at_limit.substr(1) + ".msa"},
	};
	for (const auto &c : cases) {
		// The preset text shows that a refused call leaves the destination alone.
		char dest[FILE_PATH_MAX] = "untouched";
		EXPECT_EQ(File_ReplaceExtension(c.name.c_str(), c.old_suffix, dest, c.new_suffix), c.ok) << c.name;
		EXPECT_EQ(dest, c.ok ? c.result : std::string("untouched")) << c.name;
	}

	// In place: the destination is the name's own buffer.
	char buf[FILE_PATH_MAX] = "a.st";
	EXPECT_TRUE(File_ReplaceExtension(buf, ".st", buf, ".dim"));
	EXPECT_STREQ(buf, "a.dim");
}

/*-----------------------------------------------------------------------*/
/* Path composition */

TEST(File, SplitPath)
{
	struct Case {
		const char *path, *dir, *name, *ext, *name_without_ext_buffer;
	};
	// A bare name gets the folder "./", with its separator, while other folders come back without
	// a trailing one unless they are the root. The last dot starts the extension, except when it
	// is the first character of the name, as in ".hidden".
	constexpr Case cases[] = {
		{"/a/b/c.txt", "/a/b", "c", "txt", "c.txt"},
		{"c.tar.gz", "./", "c.tar", "gz", "c.tar.gz"},
		{"/c.txt", "/", "c", "txt", "c.txt"},
		{"/a/.hidden", "/a", ".hidden", "", ".hidden"},
		{"/a/b.", "/a", "b", "", "b."},
		{"/a/", "/a", "", "", ""},
	};
	for (const auto &c : cases) {
		char dir[FILE_PATH_MAX], name[FILE_PATH_MAX], ext[FILE_PATH_MAX];
		File_SplitPath(c.path, dir, name, ext);
		EXPECT_STREQ(dir, c.dir) << c.path;
		EXPECT_STREQ(name, c.name) << c.path;
		EXPECT_STREQ(ext, c.ext) << c.path;
		// Without a buffer for the extension, the name keeps it: "c.txt" instead of "c".
		File_SplitPath(c.path, dir, name, nullptr);
		EXPECT_STREQ(name, c.name_without_ext_buffer) << c.path;
	}

	// Over-long parts are cut to the buffers.
	const std::string long_dir = "/" + std::string(400, 'd');
	const std::string long_path = long_dir + "/" + std::string(400, 'n') + "." + std::string(400, 'e');
	char dir[FILE_PATH_MAX], name[FILE_PATH_MAX], ext[FILE_PATH_MAX];
	File_SplitPath(long_path.c_str(), dir, name, ext);
	EXPECT_EQ(std::string(dir), long_dir.substr(0, FILE_PATH_MAX - 1));
	EXPECT_EQ(std::string(name), std::string(FILE_PATH_MAX - 1, 'n'));
	EXPECT_EQ(std::string(ext), std::string(FILE_PATH_MAX - 1, 'e'));
}

TEST(File, MakePath)
{
	struct Case {
		const char *dir, *name, *ext, *result;
	};
	// A missing separator or dot is added and an existing one is not doubled. An empty folder
	// stands for the current one, and a null or empty extension adds no dot.
	constexpr Case cases[] = {
		{"", "disk", "st", "./disk.st"},
		{"/d/", "disk", ".st", "/d/disk.st"},
		{"/d", "disk", "st", "/d/disk.st"},
		{"/d", "disk", nullptr, "/d/disk"},
		{"/d", "disk", "", "/d/disk"},
		{"/", "disk", ".st", "/disk.st"},
	};
	for (const auto &c : cases) {
		char *p = File_MakePath(c.dir, c.name, c.ext);
		EXPECT_EQ(ToString(p), c.result) << c.dir << " " << c.name;
		// The path is allocated for the caller, who has to free it.
		free(p);
	}

	// A result that would not fit a path buffer is refused.
	const std::string name(FILE_PATH_MAX - 3, 'n');
	char *fits = File_MakePath("/", name.c_str(), nullptr);
	EXPECT_NE(fits, nullptr);
	free(fits);
	EXPECT_EQ(File_MakePath("/d", name.c_str(), nullptr), nullptr);
}

TEST(File, ShrinkName)
{
	const std::string long_name(400, 'x');
	struct Case {
		std::string name;
		int width;
		std::string result;
	};
	// The three dots count towards the width and an odd character goes to the tail: width 8 leaves
	// 5, two in front and three behind. A name is kept whole if the width is greater than its
	// length, so ten letters at width 10 are still shortened. The width is also held to the
	// buffer: 1000 becomes 128 + 3 + 128 = 259.
	const Case cases[] = {
		{"ABCDEFGHIJ", 7, "AB...IJ"},
		{"ABCDEFGHIJ", 8, "AB...HIJ"},
		{"ABCDEFGHIJ", 11, "ABCDEFGHIJ"},
		{"ABCDEFGHIJ", 10, "ABC...GHIJ"},
		{"ABCDEFGHIJ", 3, "..."},
		{"ABCDEFGHIJ", 2, "AB"},
		{"ABCDEFGHIJ", 0, ""},
		{long_name, 1000, long_name.substr(0, 128) + "..." + long_name.substr(0, 128)},
	};
	for (const auto &c : cases) {
		char dest[FILE_PATH_MAX + 16];
		memset(dest, '#', sizeof(dest));
		File_ShrinkName(dest, c.name.c_str(), c.width);
		EXPECT_EQ(std::string(dest), c.result) << c.name.substr(0, 12) << " width " << c.width;
		// The first byte past a path buffer must keep its filler.
		EXPECT_EQ(dest[FILE_PATH_MAX], '#');
	}
}

TEST(File, MakeAbsoluteName)
{
	const std::string cwd = Cwd();
	struct Case {
		std::string in, out;
	};
	// Going up from the root stays at the root. A trailing separator is kept, as in "/a/b/./", but
	// a final "." or ".." does not leave one. The empty name gives the current folder with a
	// separator, "." gives it without.
	const Case cases[] = {
		{"/x/./a/b/../c", "/x/a/c"},
		{"/a/b/.", "/a/b"},
		{"/a/b/..", "/a"},
		{"/a/b/./", "/a/b/"},
		{"/a//b", "/a/b"},
		{"/..", "/"},
		{"/../../a", "/a"},
		{"/", "/"},
		{"sub/f", cwd + "/sub/f"},
		{"sub/../f", cwd + "/f"},
		{".", cwd},
		{"", cwd + "/"},
	};
	for (const auto &c : cases) {
		char buf[FILE_PATH_MAX];
		strcpy(buf, c.in.c_str());
		File_MakeAbsoluteName(buf);
		EXPECT_EQ(std::string(buf), c.out.substr(0, FILE_PATH_MAX - 1)) << c.in;
	}

	// A result longer than a path buffer is refused, not cut: the name is
	// kept as given (it still names the same file).
	char buf[FILE_PATH_MAX + 8];
	memset(buf, '#', sizeof(buf));
	std::string deep;
	// Pieces of 9 characters are added until there are at least FILE_PATH_MAX - 10, so the
	// relative name still fits the buffer by itself.
	while (deep.size() < FILE_PATH_MAX - 10)
		deep += "/abcdefgh";
	// Guards the test's own premise: with a very short current folder the joined name would fit,
	// and nothing would be refused.
	ASSERT_GE(cwd.size() + deep.size(), FILE_PATH_MAX);
	strcpy(buf, deep.c_str() + 1); // relative: the current folder is put in front
	testing::internal::CaptureStderr();
	File_MakeAbsoluteName(buf);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(std::string(buf), deep.substr(1));
	EXPECT_NE(err.find("is longer than 259 characters, the name is kept as it is"), std::string::npos) << err;
	EXPECT_EQ(buf[FILE_PATH_MAX], '#');

	const char *streams[] = {"stdin", "stdout", "stderr", ""};
	for (const char *s : streams) {
		strcpy(buf, s);
		File_MakeAbsoluteUnlessStream(buf);
		EXPECT_STREQ(buf, s);
	}
	// The stream names are matched whole, so a name that merely starts with one is an ordinary
	// file.
	strcpy(buf, "stdout2");
	File_MakeAbsoluteUnlessStream(buf);
	EXPECT_EQ(std::string(buf), cwd + "/stdout2");
}

TEST(File, DirectoryLevels)
{
	struct Case {
		const char *in;
		int n;
		const char *out;
	};
	// Levels are counted by the separators that end them: "/a/b/" loses "b/" first. A path without
	// a trailing separator is left as it is, and surplus levels stop at the root.
	constexpr Case strip[] = {
		{"/a/b/", 1, "/a/"},
		{"/a/b/", 2, "/"},
		{"/a/b/", 5, "/"},
		{"/a/b/", 0, "/a/b/"},
		{"/a/b", 1, "/a/b"},
		{"/", 1, "/"},
	};
	for (const auto &c : strip) {
		char buf[FILE_PATH_MAX];
		strcpy(buf, c.in);
		File_StripDirLevels(buf, c.n);
		EXPECT_STREQ(buf, c.out) << c.in << " n=" << c.n;
	}

	struct DotCase {
		const char *in, *out;
	};
	// A final "." or ".." is resolved and the result ends in a separator. Dots that belong to a
	// longer name, as in "b...", mean nothing.
	constexpr DotCase dots[] = {
		{"/a/b/.", "/a/b/"},
		{"/.", "/"},
		{"/..", "/"},
		{"/a/..", "/"},
		{"/a/b/..", "/a/"},
		{"/a/b", "/a/b"},
		{"/a/b...", "/a/b..."},
	};
	for (const auto &c : dots) {
		char buf[FILE_PATH_MAX];
		strcpy(buf, c.in);
		File_ResolveDotDirs(buf);
		EXPECT_STREQ(buf, c.out) << c.in;
	}
}

TEST(File, TrimToExistingDir)
{
	const std::string dir = TestData_ScratchDir("file-trim");
	std::filesystem::create_directories(dir + "/sub");
	WriteFile(dir + "/sub/file", {1});
	struct Case {
		std::string in, out;
	};
	// The path is cut back to the nearest folder that exists and gets a trailing separator. When
	// no part of it exists the root is left, for a relative name too; an empty path stays empty.
	const Case cases[] = {
		{dir + "/sub/file", dir + "/sub/"},
		{dir + "/sub/", dir + "/sub/"},
		{dir + "/sub", dir + "/sub/"},
		{dir + "/nope/deeper/x", dir + "/"},
		{"/dovrin-no-such-folder", "/"},
		{"dovrin-no-such-name", "/"},
		{"", ""},
	};
	for (const auto &c : cases) {
		char buf[FILE_PATH_MAX];
		strcpy(buf, c.in.c_str());
		File_TrimToExistingDir(buf);
		EXPECT_EQ(std::string(buf), c.out) << c.in;
	}
}

/*-----------------------------------------------------------------------*/
/* Existence, size and streams */

TEST(File, ExistenceAndSize)
{
	const std::string dir = TestData_ScratchDir("file-exists");
	WriteFile(dir + "/f", Bytes(123, 7));
	WriteFile(dir + "/unreadable", {1});
	std::filesystem::permissions(dir + "/unreadable", std::filesystem::perms::none);
	struct Case {
		std::string path;
		bool exists, dir_exists;
		// The value -2 marks a row whose size is not checked.
		long size;
	};
	const Case cases[] = {
		{dir + "/f", true, false, 123},
		{dir, false, true, -1}, // a folder has no size
		{dir + "/unreadable", false, false, -2},
		{dir + "/missing", false, false, -1},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(File_Exists(c.path.c_str()), c.exists) << c.path;
		EXPECT_EQ(File_DirExists(c.path.c_str()), c.dir_exists) << c.path;
		if (c.size != -2) {
			EXPECT_EQ(File_GetSize(c.path.c_str()), c.size) << c.path;
		}
	}
	EXPECT_TRUE(File_ConfirmOverwrite((dir + "/f").c_str()));
	EXPECT_TRUE(File_ConfirmOverwrite((dir + "/missing").c_str()));
}

TEST(File, OpenAndCloseKeepStandardStreams)
{
	EXPECT_EQ(File_Open("stdin", "r"), stdin);
	EXPECT_EQ(File_Open("stdout", "w"), stdout);
	EXPECT_EQ(File_Open("stderr", "w"), stderr);
	EXPECT_EQ(File_Open("", "r"), nullptr);
	// Closing a standard stream gives null like any other close, but must leave the stream usable
	// for the rest of the process. The flush below would fail on a closed one.
	EXPECT_EQ(File_Close(stdout), nullptr);
	EXPECT_EQ(File_Close(stderr), nullptr);
	EXPECT_NE(fflush(stdout), EOF); // still open

	const std::string dir = TestData_ScratchDir("file-open");
	EXPECT_EQ(File_Open((dir + "/missing/x").c_str(), "rb"), nullptr);
	FILE *fp = File_Open((dir + "/x").c_str(), "wb");
	ASSERT_NE(fp, nullptr);
	EXPECT_EQ(File_Close(fp), nullptr);
	EXPECT_EQ(File_Close(nullptr), nullptr);
}

/*-----------------------------------------------------------------------*/
/* Save and read */

TEST(File, SaveAndReadBack)
{
	const std::string dir = TestData_ScratchDir("file-save");
	const Bytes data = Sample(5000);
	struct Case {
		const char *name;
		size_t length;
		bool gzipped;
	};
	// Compression follows from the name: the ending ".gz" in any case selects it. "gz" has no dot
	// and is saved plain, and an empty file named .gz still becomes a gzip stream.
	constexpr Case cases[] = {
		{"plain.st", 5000, false},
		{"a.gz", 5000, true},
		{"b.ST.GZ", 5000, true},
		{"c.Gz", 5000, true},
		{"gz", 5000, false},
		{"empty.st", 0, false},
		{"empty.gz", 0, true},
	};
	for (const auto &c : cases) {
		const std::string path = dir + "/" + c.name;
		ASSERT_TRUE(File_Save(path.c_str(), data.data(), c.length, false)) << c.name;
		const Bytes raw = ReadFile(path);
		// 1f 8b are the two bytes that start a gzip stream. The raw file is inspected because
		// File_ReadAll unpacks it and would hide the difference.
		const bool magic = raw.size() >= 2 && raw[0] == 0x1f && raw[1] == 0x8b;
		EXPECT_EQ(magic, c.gzipped) << c.name;

		long size = -1;
		uint8_t *buf = File_ReadAll(path.c_str(), &size, nullptr);
		ASSERT_NE(buf, nullptr) << c.name;
		EXPECT_EQ(Bytes(buf, buf + size), Bytes(data.begin(), data.begin() + (long)c.length)) << c.name;
		free(buf);
	}

	// Saving again replaces the contents and leaves no temporary file behind.
	const std::string path = dir + "/plain.st";
	ASSERT_TRUE(File_Save(path.c_str(), data.data(), 10, true));
	EXPECT_EQ(ReadFile(path), Bytes(data.begin(), data.begin() + 10));
	// The second save reused a name from the table, so there must still be one file per row.
	EXPECT_EQ(ListDir(dir).size(), std::size(cases));
}

TEST(File, ReadAllTriesTheExtensionsOfAMissingName)
{
	const std::string dir = TestData_ScratchDir("file-ext");
	WriteFile(dir + "/tos.img", {1, 2, 3});
	WriteFile(dir + "/other.rom", {4, 5});
	// The list ends with a null pointer. Its order is the order of the attempts, and the first
	// file that exists is read.
	const char *const exts[] = {".rom", ".img", nullptr};
	struct Case {
		std::string path;
		const char *const *exts;
		Bytes expect; // empty: nothing read
	};
	const Case cases[] = {
		{dir + "/tos", exts, {1, 2, 3}},
		{dir + "/tos.tos", exts, {1, 2, 3}}, // its own extension is dropped
		{dir + "/other", exts, {4, 5}},
		{dir + "/tos", nullptr, {}},
		{dir + "/none", exts, {}},
		{dir, nullptr, {}}, // a folder
	};
	for (const auto &c : cases) {
		// A preset of -1 shows that the size is written on failure too, where it has to become 0.
		long size = -1;
		uint8_t *buf = File_ReadAll(c.path.c_str(), &size, c.exts);
		if (c.expect.empty()) {
			EXPECT_EQ(buf, nullptr) << c.path;
			EXPECT_EQ(size, 0) << c.path;
		} else {
			ASSERT_NE(buf, nullptr) << c.path;
			EXPECT_EQ(Bytes(buf, buf + size), c.expect) << c.path;
		}
		// Freeing null does nothing, so the rows without a result need no special case.
		free(buf);
	}

	// The same search by itself: it returns the full name that was found, in memory that the
	// caller frees.
	char *found = File_FindPossibleExtFileName((dir + "/tos").c_str(), exts);
	EXPECT_EQ(ToString(found), dir + "/tos.img");
	free(found);
}

TEST(File, DamagedGzipGivesNothing)
{
	const std::string dir = TestData_ScratchDir("file-badgz");
	const Bytes data = Sample(20000);
	const Bytes good = Gzip(data);
	ASSERT_GT(good.size(), 100u);
	auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + (long)n); };
	auto flip = [&](size_t at) {
		Bytes b = good;
		b[at] ^= 0x55;
		return b;
	};
	struct Case {
		const char *what;
		Bytes file;
	};
	// A gzip stream ends in 8 bytes, the CRC and then the unpacked length, each 4 bytes with the
	// low byte first. So size - 8 hits the CRC, size - 1 the top byte of the length, and cutting 4
	// bytes removes the length. The 10 bytes of "header only" are the fixed gzip header without
	// any data.
	const Case cases[] = {
		{"cut in half", cut(good.size() / 2)},
		{"header only", cut(10)},
		{"length field missing", cut(good.size() - 4)},
		{"crc damaged", flip(good.size() - 8)},
		{"length damaged", flip(good.size() - 1)},
		{"deflate data damaged", flip(good.size() / 2)},
	};
	for (const auto &c : cases) {
		const std::string path = dir + "/bad.st.gz";
		WriteFile(path, c.file);
		long size = -1;
		uint8_t *buf = File_ReadAll(path.c_str(), &size, nullptr);
		EXPECT_EQ(buf, nullptr) << c.what;
		EXPECT_EQ(size, 0) << c.what;
		free(buf);
	}

	// The undamaged stream has to unpack, or the refusals above would prove nothing.
	WriteFile(dir + "/good.gz", good);
	long size = 0;
	uint8_t *buf = File_ReadAll((dir + "/good.gz").c_str(), &size, nullptr);
	ASSERT_NE(buf, nullptr);
	EXPECT_EQ(Bytes(buf, buf + size), data);
	free(buf);
}

TEST(File, GzipUnpackingBeyondTheLimitIsRefused)
{
	const std::string dir = TestData_ScratchDir("file-biggz");
	const std::string path = dir + "/big.gz";
	gzFile gz = gzopen(path.c_str(), "wb9");
	ASSERT_NE(gz, nullptr);
	const Bytes zeros(1 << 20, 0);
	// The <= writes one block of 1 MiB more than the limit holds, so the total is above it. Zeros
	// pack so well that the file on disk stays small.
	for (size_t i = 0; i <= FILE_UNPACKED_MAX >> 20; i++)
		ASSERT_EQ(gzwrite(gz, zeros.data(), (unsigned)zeros.size()), (int)zeros.size());
	ASSERT_EQ(gzclose(gz), Z_OK);

	long size = -1;
	EXPECT_EQ(File_ReadAll(path.c_str(), &size, nullptr), nullptr);
	EXPECT_EQ(size, 0);
}

// Whatever its name, a FIFO or device is refused at once with a message
// naming it: reading would wait for a writer, or never end.
TEST(File, OnlyRegularFilesAreRead)
{
	const std::string dir = TestData_ScratchDir("file-special");
	std::vector<std::string> paths = {"/dev/zero"};
	for (const char *name : {"fifo.img", "fifo.st.gz", "fifo.zip"}) {
		// Nothing has the FIFO open for writing, so an ordinary open for reading would block the
		// test here.
		paths.push_back(dir + "/" + name);
		ASSERT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
	}
	for (const std::string &path : paths) {
		SCOPED_TRACE(path);
		long size = -1;
		testing::internal::CaptureStderr();
		EXPECT_EQ(File_ReadAll(path.c_str(), &size, nullptr), nullptr);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("File '" + path + "' is not a regular file!"), std::string::npos) << err;
		EXPECT_EQ(size, 0);
		// Captured just to keep anything this call prints out of the test output.
		testing::internal::CaptureStderr();
		EXPECT_EQ(File_GetSize(path.c_str()), -1);
		testing::internal::GetCapturedStderr();
	}
}

// The caller's maximum is checked before the contents are read (plain file)
// or while they are unpacked (gzip): one byte more is refused.
TEST(File, ReadAllRefusesMoreThanTheCallersMaximum)
{
	const std::string dir = TestData_ScratchDir("file-max");
	const Bytes data = Sample(5000);
	for (const char *name : {"image.img", "image.img.gz"}) {
		const std::string path = dir + "/" + name;
		ASSERT_TRUE(File_Save(path.c_str(), data.data(), data.size(), false));
		// 5000 is exactly the length of the data and is accepted; 4999 is one too few. For the
		// gzip file the limit applies to the unpacked bytes, not to the size on disk.
		for (size_t max : {size_t{5000}, size_t{4999}}) {
			SCOPED_TRACE(std::string(name) + " at most " + std::to_string(max));
			long size = -1;
			testing::internal::CaptureStderr();
			uint8_t *buf = File_ReadAll(path.c_str(), &size, nullptr, max);
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_EQ(buf != nullptr, max == 5000);
			EXPECT_EQ(size, max == 5000 ? 5000 : 0);
			EXPECT_EQ(err.find("than 4999 bytes!") != std::string::npos, max == 4999) << err;
			free(buf);
		}
	}
}

// A save replaces only a regular file: a FIFO, device or folder is refused
// and stays as it was. A symbolic link stays a link and its target is
// written, also when the target does not exist yet.
TEST(File, SaveWritesOnlyRegularFilesAndLinkTargets)
{
	namespace fs = std::filesystem;
	const std::string dir = TestData_ScratchDir("file-save-targets");
	fs::create_directories(dir + "/sub");
	const std::string fifo = dir + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const Bytes data = Sample(100);
	for (const std::string &target : {fifo, dir + "/sub"}) {
		SCOPED_TRACE(target);
		EXPECT_FALSE(File_Save(target.c_str(), data.data(), data.size(), false));
	}
	EXPECT_TRUE(fs::is_fifo(fifo));
	EXPECT_TRUE(fs::is_directory(dir + "/sub"));
	EXPECT_FALSE(File_Save("/dev/null", data.data(), data.size(), false));

	// Absolute and relative links, to an existing and to a missing target,
	// and a link to a link.
	WriteFile(dir + "/sub/old.st", Bytes(3, 1));
	fs::create_symlink(dir + "/sub/old.st", dir + "/to-old");
	// A relative target counts from the folder of the link, not from the current one.
	fs::create_symlink("sub/new.st", dir + "/to-new");
	fs::create_symlink("to-new", dir + "/to-link");
	fs::create_symlink("fifo", dir + "/to-fifo");
	const struct {
		const char *link;
		// The order matters: "to-link" comes before "to-new", so its save goes through two links
		// and creates sub/new.st. The "to-new" row then finds the file in place.
		const char *target;
	} links[] = {{"to-old", "sub/old.st"}, {"to-link", "sub/new.st"}, {"to-new", "sub/new.st"}};
	for (const auto &l : links) {
		SCOPED_TRACE(l.link);
		const std::string link = dir + "/" + l.link;
		ASSERT_TRUE(File_Save(link.c_str(), data.data(), data.size(), false));
		EXPECT_TRUE(fs::is_symlink(link));
		EXPECT_EQ(ReadFile(dir + "/" + l.target), data);
	}
	EXPECT_FALSE(File_Save((dir + "/to-fifo").c_str(), data.data(), data.size(), false));
	EXPECT_TRUE(fs::is_fifo(fifo));
}

// The rescue of what could not be written goes into a new file: past a
// name any entry has, a link to a file and a dangling link too (a save
// through it would create its target, wherever that lies).
TEST(File, AnUnsavedCopyTakesANameNoEntryHas)
{
	namespace fs = std::filesystem;
	const std::string dir = TestData_ScratchDir("file-unsaved");
	WriteFile(dir + "/kept", Bytes{'k'});
	fs::create_symlink(dir + "/missing", dir + "/DISK-unsaved.st");
	fs::create_symlink(dir + "/kept", dir + "/DISK-unsaved-2.st");
	const std::string name = dir + "/DISK.st";
	const Bytes data = Sample(16);
	char saved[FILE_PATH_MAX];
	const auto write = [&](const char *path) { return File_Save(path, data.data(), data.size(), false); };
	// The length passed leaves out the 3 characters of ".st", so the addition goes between stem
	// and suffix. Both "-unsaved" and "-unsaved-2" are taken by links, which leads to
	// "-unsaved-3". The name used comes back in the last argument.
	ASSERT_TRUE(File_SaveUnsavedCopy(name.c_str(), name.size() - 3, ".st", write, saved));
	EXPECT_EQ(std::string(saved), dir + "/DISK-unsaved-3.st");
	EXPECT_EQ(ReadFile(saved), data);
	// The dangling link's target must not have come into being through a save.
	EXPECT_FALSE(fs::exists(dir + "/missing"));
	EXPECT_EQ(ReadFile(dir + "/kept"), Bytes{'k'});
}

namespace {

// Limits the size of files this process writes, so that a save fails part
// way like on a full disk.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t bytes)
	{
		getrlimit(RLIMIT_FSIZE, &saved_);
		// By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
		// write fail with an error that the caller can handle.
		old_handler_ = signal(SIGXFSZ, SIG_IGN);
		rlimit lim = saved_;
		// Just the soft limit is changed. The hard limit stays, so the old value can be set again
		// without privileges.
		lim.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &lim);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &saved_);
		signal(SIGXFSZ, old_handler_);
	}

private:
	rlimit saved_{};
	void (*old_handler_)(int) = nullptr;
};

} // namespace

TEST(File, FailedSaveKeepsTheOldFile)
{
	const std::string dir = TestData_ScratchDir("file-failsave");
	const Bytes old_data = {'o', 'l', 'd'};
	const Bytes data = Sample(256 * 1024);
	std::filesystem::create_directories(dir + "/folder");

	struct Case {
		const char *what, *name;
		rlim_t size_limit; // 0: none
		size_t length;
	};
	// The 3000 bytes of the second row can wait in the stream's buffer, so the 1000-byte limit is
	// hit when they are flushed. The gzip row needs its length: every seventh byte is noise, over
	// 37000 of them, which keeps the packed data above 4096.
	constexpr Case cases[] = {
		{"plain file, a write fails", "disk.st", 4096, 256 * 1024},
		{"plain file, the final flush fails", "small.st", 1000, 3000},
		{"gzip file, a write fails", "disk.st.gz", 4096, 256 * 1024},
		{"path is a folder", "folder", 0, 100},
		{"folder missing", "missing/disk.st", 0, 100},
	};
	for (const auto &c : cases) {
		const std::string path = dir + "/" + c.name;
		if (c.size_limit)
			WriteFile(path, old_data);
		// Taken after the old file is written, so that a correct failure leaves exactly this
		// listing.
		const auto before = ListDir(dir);
		bool saved;
		{
			// The inner block lifts the limit before the checks run, as their reports may be
			// written to a file too.
			FileSizeLimit limit(c.size_limit ? c.size_limit : RLIM_INFINITY);
			saved = File_Save(path.c_str(), data.data(), c.length, false);
		}
		EXPECT_FALSE(saved) << c.what;
		EXPECT_EQ(ListDir(dir), before) << c.what; // no temporary left behind
		if (c.size_limit) {
			EXPECT_EQ(ReadFile(path), old_data) << c.what;
		}
	}
	EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
}
