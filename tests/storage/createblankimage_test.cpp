// Blank floppy images: the boot sector, FATs and root directory of each
// layout, the files written per name, and a blank disk that mtools accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "file.h"
#include "log.h"
#include "storage/createblankimage.h"
#include "storage/msa.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/gzfile.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian word byte by byte, so odd offsets such as 11 work: bytes 0x00, 0x02 give
// 0x0200, or 512. The caller must make sure that at + 1 lies inside the vector.
int Le16(const Bytes &b, size_t at) { return b[at] | b[at + 1] << 8; }

TEST(BlankImage, EachLayoutHasItsBootSectorFatsAndRoot)
{
	struct Case {
		int tracks, spt, sides;
		size_t bytes;
		int spc, root_entries, total, media, spf, sides_written;
	};
	// In each row total is bytes / 512, and also tracks x spt x sides_written: 80 x 9 x 2 = 1440
	// sectors, or 737280 bytes.
	const Case cases[] = {
		{80, 9, 2, 737280, 2, 112, 1440, 0xF9, 5, 2},
		{40, 9, 1, 184320, 1, 64, 360, 0xFC, 2, 1},
		{40, 9, 2, 368640, 2, 112, 720, 0xFD, 2, 2},
		{80, 9, 1, 368640, 2, 112, 720, 0xF8, 5, 1},
		{42, 10, 1, 215040, 2, 112, 420, 0xFC, 2, 1},
		{80, 18, 1, 1474560, 2, 224, 2880, 0xF0, 9, 2}, // one side asked, two written
		{80, 36, 2, 2949120, 2, 224, 5760, 0xF0, 9, 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.tracks) + "x" + std::to_string(c.spt) + "x" + std::to_string(c.sides));
		const Bytes image = CreateBlankImage_Build(c.tracks, c.spt, c.sides, nullptr);
		// Fatal on a mismatch, because the unchecked indexing below relies on the full size.
		ASSERT_EQ(image.size(), c.bytes);
		EXPECT_EQ(image[0], 0xE9);
		EXPECT_EQ(image[1], 0x00);
		for (int i = 2; i < 8; i++)
			EXPECT_EQ(image[static_cast<size_t>(i)], 0x4E);
		EXPECT_EQ(Le16(image, 11), 512);
		EXPECT_EQ(image[13], c.spc);
		EXPECT_EQ(Le16(image, 14), 1);
		EXPECT_EQ(image[16], 2);
		EXPECT_EQ(Le16(image, 17), c.root_entries);
		EXPECT_EQ(Le16(image, 19), c.total);
		EXPECT_EQ(image[21], c.media);
		EXPECT_EQ(Le16(image, 22), c.spf);
		EXPECT_EQ(Le16(image, 24), c.spt);
		EXPECT_EQ(Le16(image, 26), c.sides_written);
		EXPECT_EQ(Le16(image, 28), 0);
		for (int fat = 0; fat < 2; fat++) {
			// Sector 0 is the boot sector, so the copies start at sectors 1 and 1 + spf: with spf
			// 5, at bytes 512 and 3072.
			const size_t at = static_cast<size_t>(1 + fat * c.spf) * 512;
			// FAT12 packs its first two, reserved entries into three bytes, the media byte and two
			// 0xFF; the zero after them belongs to cluster 2, which is free.
			EXPECT_EQ(image[at], c.media);
			EXPECT_EQ(image[at + 1], 0xFF);
			EXPECT_EQ(image[at + 2], 0xFF);
			EXPECT_EQ(image[at + 3], 0x00);
		}
		// Nothing else is set: the root directory and data are zero.
		size_t nonzero = 0;
		// Starts at the root directory, behind both FATs. It can expect zeros even there because
		// the image was built with a null label.
		for (size_t i = static_cast<size_t>(1 + 2 * c.spf) * 512; i < image.size(); i++)
			nonzero += image[i] != 0;
		EXPECT_EQ(nonzero, 0u);
	}
}

TEST(BlankImage, TheLabelIsTheFirstRootEntry)
{
	// A short label is padded with spaces to the 11 characters of a FAT name, and a longer one is
	// cut there.
	const struct {
		const char *label;
		const char *name;
	} cases[] = {{"GAMES", "GAMES      "}, {"ABCDEFGHIJKLMN", "ABCDEFGHIJK"}, {"A1", "A1         "}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		const Bytes image = CreateBlankImage_Build(80, 9, 2, c.label);
		const size_t root = 11 * 512; // 1 + 2 x 5 sectors
		EXPECT_EQ(std::string(image.begin() + root, image.begin() + root + 11), c.name);
		// 0x08 is the FAT attribute of a volume label; the other 20 bytes of the 32-byte entry
		// stay zero.
		EXPECT_EQ(image[root + 11], 0x08);
		for (size_t i = root + 12; i < root + 32; i++)
			EXPECT_EQ(image[i], 0);
	}
}

TEST(BlankImage, TheNameChoosesTheWriter)
{
	const std::string dir = TestData_ScratchDir("blank_names");
	const int saved_level = TextLogLevel;
	TextLogLevel = LOG_INFO;
	struct Case {
		const char *name;
		bool created;
		const char *log;
	};
	const Case cases[] = {
		{"new.st", true, "Disk image '%s' created.\n"},
		{"new.st.gz", true, "Disk image '%s' created.\n"},
		{"new.msa", true, "Disk image '%s' created.\n"},
		{"new.dim", false, "Unable to create disk image '%s'!\n"},
		{"new.img", false, "Unknown floppy image filename extension!\nUnable to create disk image '%s'!\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir + "/" + c.name;
		std::string expect = c.log;
		// Each expected text holds exactly one %s, which the full path replaces.
		expect.replace(expect.find("%s"), 2, path);
		FileCapture log(LogFile);
		EXPECT_EQ(CreateBlankImage_CreateFile(path.c_str(), 80, 9, 2, "NEW"), c.created);
		EXPECT_EQ(log.Text(), expect);
		EXPECT_EQ(File_Exists(path.c_str()), c.created);
		if (!c.created)
			continue;
		long size = 0;
		// The buffer belongs to the caller, so it is copied and then freed. For new.st.gz these
		// are the unpacked bytes, as the size check below shows.
		uint8_t *bytes = File_ReadAll(path.c_str(), &size, nullptr);
		ASSERT_NE(bytes, nullptr);
		Bytes image(bytes, bytes + size);
		free(bytes);
		if (MSA_FileNameIsMSA(c.name, false)) {
			// The coded length goes in as the last argument, while size receives the decoded
			// length.
			uint8_t *raw = MSA_UnCompress(image.data(), &size, static_cast<long>(image.size()));
			ASSERT_NE(raw, nullptr);
			image.assign(raw, raw + size);
			free(raw);
		}
		ASSERT_EQ(image.size(), 737280u);
		EXPECT_EQ(image[21], 0xF9);
		if (File_ExtensionMatches(c.name, ".gz")) {
			// Reads the file again as stored, to see the gzip mark that the unpacked bytes no
			// longer show.
			const Bytes raw = DiskFixture_ReadFile(path);
			EXPECT_TRUE(raw[0] == 0x1F && raw[1] == 0x8B);
		}
	}
	TextLogLevel = saved_level;
}

TEST(BlankImage, MtoolsTakesABlankDiskAndItsFiles)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string path = TestData_ScratchDir("blank_mtools") + "/blank.st";
	ASSERT_TRUE(CreateBlankImage_CreateFile(path.c_str(), 80, 9, 2, "BLANK"));
	// At two sectors a cluster, 30000 bytes need 30 clusters, so mtools must build and follow a
	// chain in the blank FAT.
	const Bytes file(30000, 'q');
	ASSERT_TRUE(DiskFixture_CopyIn(path, "FILE.BIN", file));
	EXPECT_TRUE(DiskFixture_CopyOut(path, "FILE.BIN") == file);
}

} // namespace
