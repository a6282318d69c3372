// The sector image formats: MSA decoding and encoding, ST and DIM, gzip and
// zip, checked on hand-made files and on disks formatted and filled by
// mkfs.fat and mtools.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "file.h"
#include "log.h"
#include "zip.h"
#include "storage/dim.h"
#include "storage/floppy.h"
#include "storage/msa.h"
#include "storage/st.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/gzfile.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Word(Bytes &b, unsigned w)
{
	b.push_back(static_cast<uint8_t>(w >> 8));
	b.push_back(static_cast<uint8_t>(w));
}

Bytes MsaHeader(unsigned sectors, unsigned sides_minus_1, unsigned first, unsigned last)
{
	Bytes b;
	for (unsigned w : {0x0E0Fu, sectors, sides_minus_1, first, last})
		Word(b, w);
	return b;
}

struct Decoded {
	Bytes image;
	bool ok;
	std::string err;   // standard error: the warning of a cut run
	std::string alert; // the log: the reason a file is refused, or its damage
	MsaLayout layout;
};

Decoded Decode(const Bytes &file)
{
	FileCapture err(stderr);
	FileCapture log(LogFile);
	long size = -1;
	MsaLayout layout{};
	uint8_t *image = MSA_UnCompress(file.data(), &size, static_cast<long>(file.size()), &layout);
	Decoded d{image ? Bytes(image, image + size) : Bytes(), image != nullptr, err.Text(), log.Text(), layout};
	free(image);
	if (!image) {
		EXPECT_EQ(size, 0);
	}
	return d;
}

std::string Scratch(const std::string &name)
{
	return TestData_ScratchDir("diskimage") + "/" + name;
}

// A FAT disk of that geometry holding two files; empty when the tools fail.
Bytes MtoolsDisk(const std::string &path, int tracks, int sectors, int sides, Bytes *file_a = nullptr)
{
	Bytes a(20000), b(3000);
	for (size_t i = 0; i < a.size(); i++)
		a[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
	for (size_t i = 0; i < b.size(); i++)
		b[i] = static_cast<uint8_t>(255 - i);
	if (!DiskFixture_Format(path, tracks, sectors, sides) || !DiskFixture_CopyIn(path, "GAME.PRG", a) ||
	    !DiskFixture_CopyIn(path, "README.TXT", b))
		return {};
	if (file_a)
		*file_a = a;
	return DiskFixture_ReadFile(path);
}

// ---------------------------------------------------------------------------
// MSA decoding

TEST(MsaDecode, ImpossibleHeadersAreRefused)
{
	// A header and one byte more, the shortest file that can pass.
	auto file = [](Bytes header) {
		header.push_back(0);
		return header;
	};
	Bytes bad_id = file(MsaHeader(9, 0, 0, 0));
	bad_id[1] = 0x0E;
	struct Case {
		const char *what;
		Bytes file;
	};
	const Case cases[] = {
		{"exactly 10 bytes", MsaHeader(9, 0, 0, 0)},
		{"last track 87", file(MsaHeader(9, 0, 0, 87))},
		{"57 sectors per track", file(MsaHeader(57, 0, 0, 0))},
		{"three sides", file(MsaHeader(9, 2, 0, 0))},
		{"first track above the last", file(MsaHeader(9, 0, 5, 4))},
		{"no sectors", file(MsaHeader(0, 0, 0, 0))},
		{"wrong mark", bad_id},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Decoded d = Decode(c.file);
		EXPECT_FALSE(d.ok);
		EXPECT_EQ(d.alert, "MSA image has a bad header!\n");
	}
}

TEST(MsaDecode, RunsAndLiteralsBecomeTheTrack)
{
	// One run of 6144 zeros: a 12-sector track.
	Bytes file = MsaHeader(12, 0, 0, 0);
	Word(file, 4);
	file.insert(file.end(), {0xE5, 0x00, 0x18, 0x00});
	Decoded d = Decode(file);
	ASSERT_TRUE(d.ok);
	EXPECT_EQ(d.image, Bytes(6144, 0));

	// Literals, a run and a raw track on side 1.
	file = MsaHeader(1, 1, 0, 0);
	Word(file, 7);
	file.insert(file.end(), {0x11, 0x22, 0xE5, 0x33, 0x01, 0xFD, 0x44});
	Word(file, 512);
	for (int i = 0; i < 512; i++)
		file.push_back(static_cast<uint8_t>(i));
	d = Decode(file);
	ASSERT_TRUE(d.ok);
	ASSERT_EQ(d.image.size(), 1024u);
	EXPECT_EQ(d.image[0], 0x11);
	EXPECT_EQ(d.image[1], 0x22);
	EXPECT_EQ(d.image[2], 0x33);
	EXPECT_EQ(d.image[510], 0x33);
	EXPECT_EQ(d.image[511], 0x44);
	EXPECT_EQ(d.image[512 + 300], static_cast<uint8_t>(300));
	EXPECT_FALSE(d.layout.damaged);
}

// A coded record that does not make its track is decoded within its length
// word: the track keeps what it made (the rest 0), the next record is found
// where the word says, and the image is marked damaged.
TEST(MsaDecode, ADamagedTrackIsDecodedWithinItsLengthWord)
{
	struct Case {
		const char *what;
		Bytes record; // of track 0, after its length word
		Bytes track;  // what track 0 becomes
	};
	Bytes cut_run(512, 0);
	cut_run[0] = 0x05;
	Bytes short_literals(512, 0);
	short_literals[0] = 0x01;
	short_literals[1] = 0x02;
	const Case cases[] = {
		{"a run past the track", {0xE5, 0x07, 0x20, 0x00, 0xE5, 0x09, 0x00, 0x10}, Bytes(512, 7)},
		{"literals short of the track", {0x01, 0x02}, short_literals},
		{"bytes left after the track", {0xE5, 0x07, 0x02, 0x00, 0x11, 0x22}, Bytes(512, 7)},
		{"a run cut by the record's end", {0x05, 0xE5, 0x07}, cut_run},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes file = MsaHeader(1, 0, 0, 1);
		Word(file, static_cast<unsigned>(c.record.size()));
		file.insert(file.end(), c.record.begin(), c.record.end());
		Word(file, 4);
		file.insert(file.end(), {0xE5, 0x42, 0x02, 0x00}); // track 1
		const Decoded d = Decode(file);
		ASSERT_TRUE(d.ok) << d.alert;
		ASSERT_EQ(d.image.size(), 1024u);
		EXPECT_TRUE(Bytes(d.image.begin(), d.image.begin() + 512) == c.track);
		EXPECT_TRUE(Bytes(d.image.begin() + 512, d.image.end()) == Bytes(512, 0x42)) << "track 1 as coded";
		EXPECT_TRUE(d.layout.damaged);
		EXPECT_NE(d.alert.find("MSA image is damaged from track 0, side 0"), std::string::npos) << d.alert;
	}
	const Decoded run = Decode([] {
		Bytes file = MsaHeader(9, 0, 0, 0);
		Word(file, 4);
		file.insert(file.end(), {0xE5, 0x07, 0x20, 0x00});
		return file;
	}());
	EXPECT_EQ(run.err, "MSA_UnCompress: Illegal run length -> corrupted disk image?\n");
}

// A header that declares fewer tracks than the file holds (track 85 alone,
// in front of a whole disk's records): the image is the declared tracks,
// the user is told, and the file is never written back, which would drop
// the rest.
TEST(MsaDecode, BytesAfterTheDeclaredTracksAreToldAndKeepTheFile)
{
	Bytes file = MsaHeader(9, 1, 85, 85);
	for (int t = 0; t < 160; t++) {
		Word(file, 4);
		file.insert(file.end(), {0xE5, static_cast<uint8_t>(t), 0x12, 0x00});
	}
	const Decoded d = Decode(file);
	ASSERT_TRUE(d.ok) << d.alert;
	ASSERT_EQ(d.image.size(), 2u * 4608);
	EXPECT_EQ(d.image[4608], 1) << "side 1 of the one declared track";
	EXPECT_TRUE(d.layout.damaged);
	EXPECT_NE(d.alert.find("MSA image holds 948 bytes more than its header declares (tracks 85 to 85): the disk "
	                       "is write-protected and never written back."),
	          std::string::npos)
	    << d.alert;
}

TEST(MsaDecode, ATruncatedFileGivesNoImage)
{
	struct Case {
		const char *what;
		Bytes tail;
	};
	const Case cases[] = {
		{"inside a run", {0x00, 0x04, 0xE5, 0x00}},
		{"inside the length word", {0x00}},
		{"inside a raw track", {0x02, 0x00, 0x01, 0x02}},
		{"track without a record", {}},
		{"a length word past the end", {0x00, 0x03, 0x01, 0x02}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes file = MsaHeader(1, 0, 0, 0);
		file.insert(file.end(), c.tail.begin(), c.tail.end());
		if (file.size() == 10)
			file.push_back(0);
		const Decoded d = Decode(file);
		EXPECT_FALSE(d.ok);
		EXPECT_NE(d.alert.find("MSA error: Premature end of file!\n"), std::string::npos);
	}
}

TEST(MsaDecode, AnImageStartingAtTrack3HoldsTracks3Onward)
{
	Bytes file = MsaHeader(9, 0, 3, 4);
	for (int t = 3; t <= 4; t++) {
		Word(file, 4);
		file.insert(file.end(), {0xE5, static_cast<uint8_t>(t), 0x12, 0x00});
	}
	const Decoded d = Decode(file);
	ASSERT_TRUE(d.ok);
	ASSERT_EQ(d.image.size(), 2u * 4608);
	EXPECT_EQ(d.image[0], 3);
	EXPECT_EQ(d.image[4608], 4);
}

// ---------------------------------------------------------------------------
// MSA encoding

// The coded record of track 1 of a 2-track, 9-sector, 1-sided image.
Bytes EncodedTrack(const Bytes &track)
{
	Bytes image = DiskFixture_Pattern(2, 9, 1);
	std::copy(track.begin(), track.end(), image.begin() + 4608);
	const std::string path = Scratch("t.msa");
	EXPECT_TRUE(MSA_WriteDisk(0, path.c_str(), image.data(), static_cast<int>(image.size())));
	const Bytes file = DiskFixture_ReadFile(path);
	EXPECT_GE(file.size(), 12u);
	EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), MsaHeader(9, 0, 0, 1));
	// Skip track 0's record.
	size_t at = 10;
	at += 2 + (file[at] << 8 | file[at + 1]);
	return Bytes(file.begin() + static_cast<long>(at), file.end());
}

TEST(MsaEncode, LongRunsAndEveryE5AreCoded)
{
	struct Case {
		const char *what;
		Bytes head;    // first bytes of the track; the rest alternates 0x01, 0x02
		Bytes expect;  // the record: length word, then its first coded bytes
	};
	const Case cases[] = {
		{"two equal bytes stay literal", {0xAA, 0xAA}, {0xAA, 0xAA, 0x01, 0x02}},
		{"three equal bytes stay literal", {0xAA, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA, 0x01}},
		{"four equal bytes are a run", {0xAA, 0xAA, 0xAA, 0xAA}, {0xE5, 0xAA, 0x00, 0x04, 0x01}},
		{"a single E5 is a run of one", {0x07, 0xE5}, {0x07, 0xE5, 0xE5, 0x00, 0x01, 0x01}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes track(4608);
		for (size_t i = 0; i < track.size(); i++)
			track[i] = static_cast<uint8_t>(1 + ((i + c.head.size()) & 1));
		std::copy(c.head.begin(), c.head.end(), track.begin());
		// A long tail of zeros keeps the coding shorter than the track.
		std::fill(track.begin() + 64, track.end(), 0);
		const Bytes record = EncodedTrack(track);
		ASSERT_GT(record.size(), 2 + c.expect.size());
		EXPECT_EQ(Bytes(record.begin() + 2, record.begin() + 2 + static_cast<long>(c.expect.size())), c.expect);
	}
}

TEST(MsaEncode, AnEmptyTrackIsOneRunAndNoisyTrackIsStoredRaw)
{
	EXPECT_EQ(EncodedTrack(Bytes(4608, 0)), (Bytes{0x00, 0x04, 0xE5, 0x00, 0x12, 0x00}));

	Bytes alternating(4608);
	for (size_t i = 0; i < alternating.size(); i++)
		alternating[i] = i & 1 ? 0x00 : 0xE5;
	const Bytes record = EncodedTrack(alternating);
	ASSERT_EQ(record.size(), 2u + 4608);
	EXPECT_EQ(record[0] << 8 | record[1], 4608);
	EXPECT_EQ(Bytes(record.begin() + 2, record.end()), alternating);
}

// ---------------------------------------------------------------------------
// Whole images: every writer's file reads back as the same disk

TEST(DiskImages, MtoolsDisksSurviveEveryWriterAndReader)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	struct Geometry {
		int tracks, sectors, sides;
	};
	for (const Geometry &g : {Geometry{80, 9, 1}, Geometry{80, 9, 2}, Geometry{82, 10, 2}}) {
		SCOPED_TRACE(std::to_string(g.tracks) + "x" + std::to_string(g.sectors) + "x" + std::to_string(g.sides));
		const Bytes disk = MtoolsDisk(Scratch("fat.img"), g.tracks, g.sectors, g.sides);
		ASSERT_EQ(disk.size(), static_cast<size_t>(g.tracks * g.sectors * g.sides * 512));
		uint16_t spt = 0, sides = 0;
		Floppy_GuessGeometry(disk.data(), static_cast<long>(disk.size()), &spt, &sides);
		EXPECT_EQ(spt, g.sectors);
		EXPECT_EQ(sides, g.sides);

		for (const char *name : {"d.st", "d.st.gz", "d.msa", "D.MSA.GZ"}) {
			SCOPED_TRACE(name);
			const std::string path = Scratch(name);
			const bool msa = MSA_FileNameIsMSA(name, true);
			ASSERT_TRUE(msa ? MSA_WriteDisk(0, path.c_str(), disk.data(), static_cast<int>(disk.size()))
			                : ST_WriteDisk(0, path.c_str(), disk.data(), static_cast<int>(disk.size())));
			const Bytes file = DiskFixture_ReadFile(path);
			const bool gz = File_ExtensionMatches(name, ".gz");
			ASSERT_GE(file.size(), 2u);
			EXPECT_EQ(file[0] == 0x1F && file[1] == 0x8B, gz);
			if (msa && !gz) {
				EXPECT_LT(file.size(), disk.size() / 2) << "mostly empty tracks are coded";
			}
			long size = 0;
			int32_t type = FLOPPY_IMAGE_TYPE_NONE;
			uint8_t *back = msa ? MSA_ReadDisk(0, path.c_str(), &size, &type) : ST_ReadDisk(0, path.c_str(), &size, &type);
			ASSERT_NE(back, nullptr);
			EXPECT_EQ(type, msa ? FLOPPY_IMAGE_TYPE_MSA : FLOPPY_IMAGE_TYPE_ST);
			EXPECT_TRUE(Bytes(back, back + size) == disk);
			free(back);
		}
	}
}

TEST(DiskImages, DimHeaderIsCheckedAndDropped)
{
	Bytes dim(32, 0);
	dim[0] = dim[1] = 0x42;
	dim[2] = 0x11; // the header bytes that are not checked
	dim[5] = 0x22;
	const Bytes disk = DiskFixture_Pattern(2, 9, 1);
	dim.insert(dim.end(), disk.begin(), disk.end());
	struct Case {
		const char *what;
		int byte;
		uint8_t value;
		bool accepted;
	};
	const Case cases[] = {
		{"valid", 2, 0x11, true},
		{"byte 3 set", 3, 1, false},
		{"byte 10 set", 10, 1, false},
		{"no BB mark", 1, 0x41, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes file = dim;
		file[static_cast<size_t>(c.byte)] = c.value;
		const std::string path = Scratch("d.dim");
		ASSERT_TRUE(DiskFixture_WriteFile(path, file));
		FileCapture log(LogFile);
		long size = 0;
		int32_t type = FLOPPY_IMAGE_TYPE_NONE;
		uint8_t *image = DIM_ReadDisk(0, path.c_str(), &size, &type);
		EXPECT_EQ(image != nullptr, c.accepted);
		if (image) {
			EXPECT_EQ(type, FLOPPY_IMAGE_TYPE_DIM);
			EXPECT_TRUE(Bytes(image, image + size) == disk);
		} else {
			EXPECT_EQ(size, 0);
			EXPECT_EQ(log.Text(), "This is not a valid DIM image!\n");
		}
		free(image);
	}
	const std::string short_file = Scratch("short.dim");
	ASSERT_TRUE(DiskFixture_WriteFile(short_file, Bytes(dim.begin(), dim.begin() + 20)));
	long size = 0;
	int32_t type = 0;
	FileCapture log(LogFile);
	EXPECT_EQ(DIM_ReadDisk(0, short_file.c_str(), &size, &type), nullptr);
	EXPECT_FALSE(DIM_WriteDisk(0, short_file.c_str(), disk.data(), static_cast<int>(disk.size())));
}

TEST(DiskImages, ZipArchivesGiveTheFirstImageMember)
{
	const Bytes disk = DiskFixture_Pattern(2, 9, 1);
	const std::string msa_path = Scratch("m.msa");
	ASSERT_TRUE(MSA_WriteDisk(0, msa_path.c_str(), disk.data(), static_cast<int>(disk.size())));
	const Bytes msa = DiskFixture_ReadFile(msa_path);
	Bytes dim(32, 0xFF); // a header that fails the check outside an archive
	dim.insert(dim.end(), disk.begin(), disk.end());
	const Bytes text = {'h', 'i'};

	struct Case {
		const char *what;
		std::vector<std::pair<std::string, Bytes>> members;
		const char *member; // asked for, or empty
		int32_t type;       // 0: refused
	};
	const std::vector<Case> cases = {
		{"a text file before the image", {{"readme.txt", text}, {"game.st", disk}}, "", FLOPPY_IMAGE_TYPE_ST},
		{"archive order, not extension order", {{"b.msa", msa}, {"a.st", disk}}, "", FLOPPY_IMAGE_TYPE_MSA},
		{"a DIM member keeps no header check", {{"x.dim", dim}}, "", FLOPPY_IMAGE_TYPE_DIM},
		{"the member asked for", {{"a.st", Bytes(512)}, {"dir/b.msa", msa}}, "dir/b.msa", FLOPPY_IMAGE_TYPE_MSA},
		{"a raw member is found but refused", {{"x.raw", disk}}, "", 0},
		{"no image at all", {{"readme.txt", text}}, "", 0},
		{"a member that is not there", {{"a.st", disk}}, "b.st", 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string path = Scratch("a.zip");
		ASSERT_TRUE(DiskFixture_Zip(path, c.members));
		long size = -1;
		int32_t type = -1;
		FileCapture log(LogFile);
		uint8_t *image = ZIP_ReadDisk(0, path.c_str(), c.member, &size, &type);
		if (c.type == 0) {
			EXPECT_EQ(image, nullptr);
			EXPECT_EQ(size, 0);
			EXPECT_EQ(type, FLOPPY_IMAGE_TYPE_NONE);
		} else {
			ASSERT_NE(image, nullptr);
			EXPECT_EQ(type, c.type);
			EXPECT_TRUE(Bytes(image, image + size) == disk);
		}
		free(image);
	}
	EXPECT_FALSE(ZIP_WriteDisk(0, "x.zip", disk.data(), static_cast<int>(disk.size())));
}

// An archive is opened like every file the user names for reading: a FIFO
// (or anything but a regular file) is refused at once with the common
// message, never read nor waited on.
TEST(DiskImages, ZipArchivesAreOpenedOnlyAsRegularFiles)
{
	const std::string path = Scratch("fifo.zip");
	std::remove(path.c_str());
	ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
	// A writer that holds the FIFO open, so that a read of it cannot block
	// the test even where the archive were opened as a plain stream.
	const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
	ASSERT_GE(writer, 0);
	FileCapture err(stderr);
	long size = -1;
	int32_t type = -1;
	EXPECT_EQ(ZIP_ReadDisk(0, path.c_str(), "", &size, &type), nullptr);
	EXPECT_EQ(ZIP_GetFiles(path.c_str()), nullptr);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(err.Text().find("File '" + path + "' is not a regular file!\n"), 0u);
	close(writer);
	std::remove(path.c_str());
}

} // namespace
