/*
 * Builds small archives in scratch directories and checks what the ZIP_ functions and File_ReadAll
 * make of them. MakeZip writes well-formed archives with minizip, while ReadFile, PutLe32 and
 * WriteFile let a test load one, change its bytes and store it again. Member contents are compared
 * byte for byte with what went in. Failure is expected to show as a null pointer and, where a size
 * is passed, a size of 0. Returned buffers belong to the test, which frees them with free().
 */
#include "zip.h"

#include "file.h"
#include "support/testdata.h"

#include <gtest/gtest.h>
#include <minizip/zip.h> // minizip's archive writer, for fixtures

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Member = std::pair<std::string, Bytes>;

// The terminating zero is left out, so sizes count only the visible characters.
Bytes Text(const char *s)
{
	return Bytes(s, s + strlen(s));
}

// An archive made with minizip's writer; method 0 stores, Z_DEFLATED packs.
void MakeZip(const std::string &path, const std::vector<Member> &members, int method = Z_DEFLATED)
{
	// Creating replaces an archive already at the path, which lets a test reuse one file name for
	// several cases.
	zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
	ASSERT_NE(zf, nullptr);
	for (const auto &[name, data] : members) {
		zip_fileinfo zi{};
		ASSERT_EQ(zipOpenNewFileInZip(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
		                              method, method ? Z_BEST_COMPRESSION : 0), ZIP_OK);
		ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), (unsigned)data.size()), ZIP_OK);
		ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
	}
	// Closing writes the central directory, so the archive can be read only after this.
	ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

Bytes ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &data)
{
	std::ofstream out(path, std::ios::binary);
	out.write((const char *)data.data(), (std::streamsize)data.size());
}

// Returns the offset of the first match. Writing the bound as i + 4 keeps inputs shorter than four
// bytes out of the loop, where size() - 4 would wrap around.
size_t Find(const Bytes &b, const char *sig)
{
	for (size_t i = 0; i + 4 <= b.size(); i++)
		if (memcmp(&b[i], sig, 4) == 0)
			return i;
	ADD_FAILURE() << "signature not found";
	return 0;
}

void PutLe32(Bytes &b, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		b[at + i] = (uint8_t)(v >> (8 * i));
}

uint32_t GetLe32(const Bytes &b, size_t at)
{
	// The top byte is cast before its shift because a value of 0x80 or more would not fit a signed
	// int.
	return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Makes a null result comparable and printable, since a std::string can't be built from null.
std::string ToString(const char *s)
{
	return s ? s : "(null)";
}

const Bytes GAME = Text("game image contents, game image contents, game image contents");

} // namespace

TEST(Zip, FileNameIsZip)
{
	struct Case {
		const char *name;
		bool zip;
	};
	// Letter case doesn't matter, and only the end of the name counts: "games.zip.gz" is refused
	// although it contains ".zip".
	constexpr Case cases[] = {
		{"games.zip", true}, {"GAMES.ZIP", true}, {".zip", true}, {"zip", false}, {"games.zip.gz", false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(ZIP_FileNameIsZIP(c.name), c.zip) << c.name;
}

TEST(Zip, MemberListInArchiveOrder)
{
	const std::string dir = TestData_ScratchDir("zip-list");
	const std::string long_name(300, 'L');
	MakeZip(dir + "/a.zip", {{"b.msa", {1}}, {"dir/a.st", {2}}, {long_name, {3}}});
	ZipFileList *list = ZIP_GetFiles((dir + "/a.zip").c_str());
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->nfiles, 3);
	EXPECT_STREQ(list->names[0], "b.msa");
	EXPECT_STREQ(list->names[1], "dir/a.st");
	EXPECT_EQ(std::string(list->names[2]), long_name.substr(0, 255)); // cut to the name buffer
	ZIP_FreeFileList(list);

	WriteFile(dir + "/not.zip", Text("this is not an archive"));
	EXPECT_EQ(ZIP_GetFiles((dir + "/not.zip").c_str()), nullptr);
	EXPECT_EQ(ZIP_GetFiles((dir + "/missing.zip").c_str()), nullptr);
}

TEST(Zip, FirstMatchingMemberIsTakenInArchiveOrder)
{
	const std::string dir = TestData_ScratchDir("zip-first");
	const char *const st[] = {".st", nullptr};
	const char *const st_msa[] = {".st", ".msa", nullptr};
	const char *const img[] = {".img", nullptr};
	struct Case {
		std::vector<std::string> members;
		const char *const *exts;
		const char *first; // null: none
	};
	// With both extensions allowed, "b.msa" wins because it comes first in the archive, although
	// ".st" comes first in the list. A null list accepts the first member whatever its name.
	const Case cases[] = {
		{{"readme.txt", "game.st"}, st, "game.st"},
		{{"b.msa", "a.st"}, st_msa, "b.msa"},
		{{"readme.txt", "GAME.ST"}, st, "GAME.ST"},
		{{"readme.txt", "game.st"}, nullptr, "readme.txt"},
		{{"readme.txt", "game.st"}, img, nullptr},
	};
	for (const auto &c : cases) {
		std::vector<Member> members;
		for (const auto &m : c.members)
			members.push_back({m, GAME});
		const std::string path = dir + "/t.zip";
		MakeZip(path, members);
		char *first = ZIP_FirstFile(path.c_str(), c.exts);
		EXPECT_EQ(ToString(first), ToString(c.first)) << ::testing::PrintToString(c.members);
		free(first);

		// Starting at -1 shows that a failing call really sets the size to 0.
		long size = -1;
		uint8_t *buf = ZIP_ReadFirstFile(path.c_str(), &size, c.exts);
		if (c.first) {
			ASSERT_NE(buf, nullptr);
			EXPECT_EQ(Bytes(buf, buf + size), GAME);
		} else {
			EXPECT_EQ(buf, nullptr);
			EXPECT_EQ(size, 0);
		}
		free(buf);
	}
}

TEST(Zip, ReadAllTakesTheMemberOfAnArchive)
{
	const std::string dir = TestData_ScratchDir("zip-readall");
	// The text file comes first, so getting GAME back proves that the extensions were applied, and
	// the upper-case ".ZIP" that the archive was recognised.
	MakeZip(dir + "/games.ZIP", {{"readme.txt", Text("hello")}, {"game.st", GAME}});
	const char *const exts[] = {".msa", ".st", nullptr};
	long size = 0;
	uint8_t *buf = File_ReadAll((dir + "/games.ZIP").c_str(), &size, exts);
	ASSERT_NE(buf, nullptr);
	EXPECT_EQ(Bytes(buf, buf + size), GAME);
	free(buf);
}

TEST(Zip, DamagedArchiveGivesNothing)
{
	const std::string dir = TestData_ScratchDir("zip-bad");
	Bytes big(200000);
	for (size_t i = 0; i < big.size(); i++)
		big[i] = (uint8_t)(i * 7 + i / 300);
	MakeZip(dir + "/stored.zip", {{"game.st", big}}, 0);
	MakeZip(dir + "/packed.zip", {{"game.st", big}});
	const Bytes stored = ReadFile(dir + "/stored.zip");
	const Bytes packed = ReadFile(dir + "/packed.zip");

	// The member's data starts after its local header, name and extra field.
	auto data_start = [](const Bytes &z) { return 30u + (z[26] | z[27] << 8) + (z[28] | z[29] << 8); };
	// The archive is taken by value, so each case damages its own copy and the original stays
	// intact.
	auto flip = [](Bytes z, size_t at) {
		z[at] ^= 0x40;
		return z;
	};
	// Both headers must agree for minizip to open the member at all.
	auto claim_size = [](Bytes z, uint32_t size) {
		// The uncompressed size is at offset 22 of the local header and offset 24 of the central
		// directory entry.
		PutLe32(z, 22, size);
		PutLe32(z, Find(z, "PK\1\2") + 24, size);
		return z;
	};
	// Matching the known length of 200000 confirms offset 22 before the false sizes are derived
	// from it.
	const uint32_t real = GetLe32(packed, 22);
	ASSERT_EQ(real, big.size());

	struct Case {
		const char *what;
		Bytes file;
	};
	// The false sizes are 200100, 199999 and 0x7FFFFFFF. The last two cases lose the archive's
	// tail, where the end record that leads to the directory lies.
	const Case cases[] = {
		{"stored data damaged (CRC)", flip(stored, data_start(stored) + 1000)},
		{"packed data damaged", flip(packed, data_start(packed) + 200)},
		{"claims more bytes than it holds", claim_size(packed, real + 100)},
		{"claims fewer bytes than it holds", claim_size(packed, real - 1)},
		{"claims a size beyond the limit", claim_size(packed, 0x7FFFFFFF)},
		{"cut in half", Bytes(packed.begin(), packed.begin() + (long)packed.size() / 2)},
		{"central directory cut", Bytes(packed.begin(), packed.end() - 10)},
	};
	const char *const exts[] = {".st", nullptr};
	for (const auto &c : cases) {
		const std::string path = dir + "/bad.zip";
		WriteFile(path, c.file);
		long size = -1;
		uint8_t *buf = ZIP_ReadFirstFile(path.c_str(), &size, exts);
		EXPECT_EQ(buf, nullptr) << c.what;
		EXPECT_EQ(size, 0) << c.what;
		free(buf);
		size = -1;
		// The general reader must reject the same file, so the size is reset to -1 first.
		buf = File_ReadAll(path.c_str(), &size, exts);
		EXPECT_EQ(buf, nullptr) << c.what;
		EXPECT_EQ(size, 0) << c.what;
		free(buf);
	}

	// The undamaged archives read back whole.
	for (const char *name : {"/stored.zip", "/packed.zip"}) {
		long size = 0;
		uint8_t *buf = ZIP_ReadFirstFile((dir + name).c_str(), &size, exts);
		ASSERT_NE(buf, nullptr) << name;
		EXPECT_EQ(Bytes(buf, buf + size), big) << name;
		free(buf);
	}
}

TEST(Zip, ExtractFileChecksTheSizeAskedFor)
{
	const std::string dir = TestData_ScratchDir("zip-extract");
	MakeZip(dir + "/a.zip", {{"x.st", GAME}});
	// One handle serves all the cases, so each lookup has to work after earlier ones failed.
	unzFile uf = unzOpen((dir + "/a.zip").c_str());
	ASSERT_NE(uf, nullptr);
	struct Case {
		const char *name;
		unsigned long size;
		bool ok;
	};
	// GAME is 61 bytes long, so asking for 60 or 62 must fail just as an absent name does.
	const Case cases[] = {
		{"x.st", GAME.size(), true},
		{"x.st", GAME.size() - 1, false},
		{"x.st", GAME.size() + 1, false},
		{"y.st", GAME.size(), false},
	};
	for (const auto &c : cases) {
		uint8_t *buf = ZIP_ExtractFile(uf, c.name, c.size);
		EXPECT_EQ(buf != nullptr, c.ok) << c.name << " " << c.size;
		if (buf) {
			EXPECT_EQ(Bytes(buf, buf + c.size), GAME);
		}
		free(buf);
	}
	unzClose(uf);
}
