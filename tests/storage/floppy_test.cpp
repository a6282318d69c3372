// The two floppy drives: choosing and inserting images, geometry, sector
// access, the write-protect signal and the write-back of changed images.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "configuration.h"
#include "file.h"
#include "host/hostfs.h"
#include "log.h"
#include "memorysnapshot.h"
#include "paths.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "storage/msa.h"
#include "storage/stx.h"
#include "support/capture.h"
#include "support/fulldisk.h"
#include "support/diskfixture.h"
#include "support/gzfile.h"
#include "support/otheruser.h"
#include "support/scratchhost.h"
#include "support/stxfixture.h"
#include "support/testdata.h"
#include "video/video.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FloppyTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_level = TextLogLevel;
		saved_vbl = VblCounter;
		TextLogLevel = LOG_DEBUG;
		Configuration_SetDefaults();
		Config.DiskImage.bAutoInsertDiskB = false;
		dir = TestData_ScratchDir("floppy");
		FDC_Init();
		FDC_Reset(true);
		Floppy_Reset();
	}
	void TearDown() override
	{
		for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
			EmulationDrives[drive].bContentsChanged = 0;
			Floppy_EjectDiskFromDrive(drive);
			Floppy_ClearDiskFileName(drive);
		}
		Config = saved_config;
		TextLogLevel = saved_level;
		VblCounter = saved_vbl;
	}

	std::string Path(const std::string &name) const { return dir + "/" + name; }
	std::string Make(const std::string &name, const Bytes &bytes) const
	{
		EXPECT_TRUE(DiskFixture_WriteFile(Path(name), bytes));
		return Path(name);
	}
	// Chooses and inserts the image in drive A; true when it is in.
	bool Insert(int drive, const std::string &path)
	{
		return Floppy_SetDiskFileName(drive, path.c_str(), nullptr) && Floppy_InsertDiskIntoDrive(drive);
	}
	std::string TakeLog() { return log.Take(); }

	ConfigParams saved_config;
	int saved_level = 0;
	int32_t saved_vbl = 0;
	std::string dir;
	FileCapture log{LogFile};
};

// A boot sector that declares `total` sectors, `spt` per track and `sides`.
Bytes BootImage(long bytes, int total, int spt, int sides)
{
	Bytes image(static_cast<size_t>(bytes), 0);
	image[19] = static_cast<uint8_t>(total);
	image[20] = static_cast<uint8_t>(total >> 8);
	image[24] = static_cast<uint8_t>(spt);
	image[26] = static_cast<uint8_t>(sides);
	return image;
}

TEST(FloppyGeometry, BootSectorOrImageSizeDecides)
{
	struct Case {
		const char *what;
		long bytes;
		int total, spt, sides;
		int expect_spt, expect_sides;
	};
	const Case cases[] = {
		{"boot sector matches the size", 737280, 1440, 9, 2, 9, 2},
		{"boot sector claims fewer sectors", 819200, 1440, 9, 2, 10, 2},
		{"zeros, 800 sectors", 409600, 0, 0, 0, 10, 1},
		{"zeros, 1000 sectors: no size matches", 512000, 0, 9, 0, 9, 2},
		{"82 tracks of 11", 82L * 11 * 2 * 512, 0, 0, 0, 11, 2},
		{"83 tracks of 12, one side", 83L * 12 * 512, 0, 0, 0, 12, 1},
		{"high density, as declared", 1474560, 2880, 18, 2, 18, 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Bytes image = BootImage(c.bytes, c.total, c.spt, c.sides);
		uint16_t spt = 0, sides = 0;
		Floppy_GuessGeometry(image.data(), c.bytes, &spt, &sides);
		EXPECT_EQ(spt, c.expect_spt);
		EXPECT_EQ(sides, c.expect_sides);
	}
	uint16_t spt = 1, sides = 1;
	Floppy_GuessGeometry(nullptr, 10, &spt, &sides); // too short to hold the fields
	EXPECT_EQ(spt, 0);
}

TEST_F(FloppyTest, SectorsAreAddressedByTrackSideAndSector)
{
	ASSERT_TRUE(Insert(0, Make("disk.st", DiskFixture_Pattern(80, 9, 2))));
	struct Case {
		int sector, track, side, count;
		long offset; // -1: refused
		const char *log;
	};
	const Case cases[] = {
		{1, 1, 0, 1, 9216, ""},
		{9, 79, 1, 1, ((79 * 2 + 1) * 9 + 8) * 512L, ""},
		{1, 0, 0, -1, 0, ""},
		{1, 0, 0, 10, 0, "Floppy_ReadSectors: reading over single track\n"},
		{0, 0, 0, 1, -1, "Floppy_ReadSectors: Program tries to read from sector 0 of a disk image with 9 sectors per track!\n"},
		{10, 0, 0, 1, -1, "Floppy_ReadSectors: Program tries to read from sector 10 of a disk image with 9 sectors per track!\n"},
		{1, 80, 0, 1, -1, "Floppy_ReadSectors: Program tries to read from track 80 of a disk image with only 80 tracks!\n"},
		{1, 0, 2, 1, -1, "Floppy_ReadSectors: Program tries to read from side 3 of a disk image with 2 sides!\n"},
	};
	TakeLog();
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.sector) + "/" + std::to_string(c.track) + "/" + std::to_string(c.side));
		uint8_t *data = nullptr;
		int spt = 0, size = 0;
		const bool ok = Floppy_ReadSectors(0, &data, static_cast<uint16_t>(c.sector), static_cast<uint16_t>(c.track),
		                                   static_cast<uint16_t>(c.side), static_cast<int16_t>(c.count), &spt, &size);
		EXPECT_EQ(ok, c.offset >= 0);
		if (ok) {
			EXPECT_EQ(data - EmulationDrives[0].pBuffer, c.offset);
		}
		EXPECT_EQ(spt, 9);
		EXPECT_EQ(size, 512);
		EXPECT_EQ(TakeLog(), c.log);
	}

	// Side 1 of a single-sided image; writes never pass the image's end.
	ASSERT_TRUE(Insert(0, Make("ss.st", DiskFixture_Pattern(80, 9, 1))));
	uint8_t *data = nullptr;
	EXPECT_FALSE(Floppy_ReadSectors(0, &data, 1, 0, 1, 1, nullptr, nullptr));
	const Bytes big(9 * 512 * 2, 0x77);
	EXPECT_TRUE(Floppy_WriteSectors(0, big.data(), 9, 79, 0, 4, nullptr, nullptr));
	EXPECT_EQ(EmulationDrives[0].pBuffer[EmulationDrives[0].nImageBytes - 1], 0x77);
	EXPECT_TRUE(EmulationDrives[0].bContentsChanged);
	EXPECT_FALSE(Floppy_ReadSectors(1, &data, 1, 0, 0, 1, nullptr, nullptr)) << "empty drive";
}

TEST_F(FloppyTest, ChoosingANameCompletesItAndKeepsDrivesApart)
{
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	Make("game.st", disk);
	Make("game.msa", {});
	Make("other.st", disk);
	Make("notes.raw", disk);

	const char *chosen = Floppy_SetDiskFileName(0, Path("game").c_str(), nullptr);
	ASSERT_NE(chosen, nullptr);
	EXPECT_EQ(std::string(chosen), Path("game.msa")) << ".msa is tried before .st";

	EXPECT_EQ(Floppy_SetDiskFileName(1, Path("game.msa").c_str(), nullptr), nullptr);
	EXPECT_NE(TakeLog().find("ERROR: Cannot insert same floppy to multiple drives!"), std::string::npos);
	ASSERT_NE(Floppy_SetDiskFileName(1, Path("other.st").c_str(), nullptr), nullptr);
	EXPECT_EQ(Floppy_SetDiskFileName(0, Path("other.st").c_str(), nullptr), nullptr);

	for (const char *none : {"", "none", "NoNe"}) {
		const char *empty = Floppy_SetDiskFileName(0, none, nullptr);
		ASSERT_NE(empty, nullptr);
		EXPECT_STREQ(empty, "");
	}

	TakeLog();
	EXPECT_EQ(Floppy_SetDiskFileName(0, Path("missing").c_str(), nullptr), nullptr);
	EXPECT_NE(TakeLog().find("Image '" + Path("missing") + "' not found"), std::string::npos);
	// A name the completion list reaches but no reader takes says why.
	EXPECT_EQ(Floppy_SetDiskFileName(0, Path("notes").c_str(), nullptr), nullptr);
	EXPECT_NE(TakeLog().find("not a floppy image format that can be inserted"), std::string::npos);

	// IPF images are chosen but refused at insertion, leaving the drive empty.
	Make("copy.ipf", disk);
	EXPECT_FALSE(Insert(0, Path("copy.ipf")));
	EXPECT_NE(TakeLog().find("This version of Dovrin was not built with IPF support, this disk image can't be handled."),
	          std::string::npos);
	EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
}

TEST_F(FloppyTest, DiskAOffersItsSecondDiskToB)
{
	Config.DiskImage.bAutoInsertDiskB = true;
	struct Case {
		const char *a, *b; // b: expected in drive B, or empty
	};
	const Case cases[] = {{"GAME_A.ST", "GAME_B.ST"}, {"gamea.st", "gameb.st"}, {"gamec.st", ""}};
	for (const char *name : {"GAME_A.ST", "GAME_B.ST", "gamea.st", "gameb.st", "gamec.st", "gamed.st"})
		Make(name, DiskFixture_Pattern(80, 9, 2));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.a);
		Floppy_ClearDiskFileName(1);
		ASSERT_NE(Floppy_SetDiskFileName(0, Path(c.a).c_str(), nullptr), nullptr);
		EXPECT_EQ(std::string(Config.DiskImage.szDiskBFileName), c.b[0] ? Path(c.b) : "");
	}
}

TEST_F(FloppyTest, ChangedImagesAreWrittenBackInTheirOwnFormat)
{
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	const Bytes sector(512, 0xC3);
	struct Case {
		const char *name;
		bool written;
		const char *message;
	};
	const Case cases[] = {
		{"d.st", true, "Updated the contents of floppy image"},
		{"d.st.gz", true, "Updated the contents of floppy image"},
		{"d.msa", true, "Updated the contents of floppy image"},
		// Never written back: the guest finds them write-protected.
		{"d.dim", false, ""},
		{"d.zip", false, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = Path(c.name);
		const std::string name = c.name;
		if (name == "d.st.gz") {
			ASSERT_TRUE(TestGz_Write(path, disk));
		} else if (name == "d.msa") {
			ASSERT_TRUE(MSA_WriteDisk(0, path.c_str(), disk.data(), static_cast<int>(disk.size())));
		} else if (name == "d.dim") {
			Bytes dim = disk;
			dim.insert(dim.begin(), 32, 0); // the header
			dim[0] = dim[1] = 'B';
			Make(c.name, dim);
		} else if (name == "d.zip") {
			ASSERT_TRUE(DiskFixture_Zip(path, {{"d.st", disk}}));
		} else {
			Make(c.name, disk);
		}
		const Bytes before = DiskFixture_ReadFile(path);
		ASSERT_TRUE(Insert(0, path));
		EXPECT_EQ(Floppy_IsWriteProtected(0), !c.written);
		EXPECT_EQ(Floppy_WriteSectors(0, sector.data(), 3, 5, 1, 1, nullptr, nullptr), c.written);
		TakeLog();
		EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
		EXPECT_FALSE(EmulationDrives[0].bDiskInserted);

		if (!c.written) {
			EXPECT_EQ(TakeLog().find("discarded"), std::string::npos) << "nothing was accepted, nothing is lost";
			EXPECT_TRUE(DiskFixture_ReadFile(path) == before) << "the file is left as it was";
			continue;
		}
		EXPECT_NE(TakeLog().find(c.message), std::string::npos);
		long size = 0;
		uint8_t *back = File_ReadAll(path.c_str(), &size, nullptr);
		ASSERT_NE(back, nullptr);
		Bytes image(back, back + size);
		free(back);
		if (name == "d.msa") {
			uint8_t *raw = MSA_UnCompress(image.data(), &size, static_cast<long>(image.size()));
			ASSERT_NE(raw, nullptr);
			image.assign(raw, raw + size);
			free(raw);
		}
		Bytes expect = disk;
		std::copy(sector.begin(), sector.end(), expect.begin() + static_cast<long>(DiskFixture_Offset(5, 1, 3, 9, 2)));
		EXPECT_TRUE(image == expect);
	}
}

// The bytes of an image file, unpacked when it is gzip-compressed.
Bytes ImageBytes(const std::string &path)
{
	long size = 0;
	uint8_t *bytes = File_ReadAll(path.c_str(), &size, nullptr);
	Bytes result = bytes ? Bytes(bytes, bytes + size) : Bytes();
	free(bytes);
	return result;
}

// A write-back that fails saves the changes in a new file of the image's
// format, beside it or else in the user folder, and the message says where;
// only when nothing can be written does the disk stay with its changes.
TEST_F(FloppyTest, AFailedWriteBackSavesTheChangesInANewFile)
{
	ScratchHost host("floppy_rescue");
	const std::string user = std::string(Paths_GetUserConfigDir());
	ASSERT_FALSE(user.empty());
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	const Bytes sector(512, 0x5E);
	const size_t at = DiskFixture_Offset(2, 0, 1, 9, 2);
	struct Case {
		const char *what;
		const char *name;
		bool remove_folder;
		int failing_syncs;
		const char *saved; // below the image's folder ("./") or the user folder ("~/")
	};
	const Case cases[] = {
		{"the folder went away", "d.st", true, 0, "~/d-unsaved.st"},
		{"the image's disk is full", "d.st", false, 2, "~/d-unsaved.st"},
		{"the image alone cannot be replaced", "d.st.gz", false, 1, "./d-unsaved.st.gz"},
		{"a saved file is never replaced", "d.st", false, 1, "./d-unsaved-2.st"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string sub = Path("gone");
		std::filesystem::remove_all(sub);
		std::filesystem::remove_all(user);
		ASSERT_TRUE(std::filesystem::create_directories(sub));
		std::filesystem::create_directories(user);
		const std::string path = sub + "/" + c.name;
		ASSERT_TRUE(std::string(c.name).find(".gz") == std::string::npos ? DiskFixture_WriteFile(path, disk)
		                                                                  : TestGz_Write(path, disk));
		const bool name_taken = std::string(c.saved) == "./d-unsaved-2.st";
		if (name_taken) {
			ASSERT_TRUE(DiskFixture_WriteFile(sub + "/d-unsaved.st", {1, 2, 3}));
		}
		ASSERT_TRUE(Insert(0, path));
		ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), 1, 2, 0, 1, nullptr, nullptr));
		if (c.remove_folder)
			std::filesystem::remove_all(sub);
		FailingSyncs = c.failing_syncs;
		HostFs_SyncHook = FullDiskSync;
		TakeLog();
		EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
		HostFs_SyncHook = nullptr;
		const std::string saved = (c.saved[0] == '~' ? user : sub) + std::string(c.saved + 1);
		EXPECT_NE(TakeLog().find("Could not write the changes back to floppy image '" + path + "'.\nThey were saved in '" +
		                         saved + "'."),
		          std::string::npos);
		EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
		Bytes expect = disk;
		std::copy(sector.begin(), sector.end(), expect.begin() + static_cast<long>(at));
		EXPECT_TRUE(ImageBytes(saved) == expect);
		if (!c.remove_folder) {
			EXPECT_TRUE(ImageBytes(path) == disk) << "the image itself is as it was";
		}
		if (name_taken) {
			EXPECT_TRUE(DiskFixture_ReadFile(sub + "/d-unsaved.st") == Bytes({1, 2, 3}));
		}
	}

	// Nothing can be written anywhere: the disk stays with its changes, the
	// next eject saves them once the image can be written again.
	const std::string path = Path("gone") + "/d.st";
	ASSERT_TRUE(Insert(0, path));
	ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), 1, 2, 0, 1, nullptr, nullptr));
	FailingSyncs = -1;
	HostFs_SyncHook = FullDiskSync;
	EXPECT_FALSE(Floppy_EjectDiskFromDrive(0));
	EXPECT_NE(TakeLog().find("nor save them in a new file"), std::string::npos);
	ASSERT_TRUE(EmulationDrives[0].bDiskInserted);
	EXPECT_EQ(EmulationDrives[0].pBuffer[at], 0x5E);
	HostFs_SyncHook = nullptr;
	EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
	EXPECT_EQ(DiskFixture_ReadFile(path)[at], 0x5E);

	// A second eject with nothing written since lets the changes go, and says so.
	ASSERT_TRUE(Insert(0, path));
	ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), 1, 3, 0, 1, nullptr, nullptr));
	HostFs_SyncHook = FullDiskSync;
	EXPECT_FALSE(Floppy_EjectDiskFromDrive(0));
	ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), 1, 4, 0, 1, nullptr, nullptr));
	EXPECT_FALSE(Floppy_EjectDiskFromDrive(0)) << "a new write makes it a first failure again";
	TakeLog();
	EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
	HostFs_SyncHook = nullptr;
	EXPECT_NE(TakeLog().find("Could not write the changes back to floppy image '" + path + "'; discarded them."),
	          std::string::npos);
	EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
}

// Another program changes the image file while the disk is in the drive
// (here the test: other bytes with the size and time kept, bytes added, a
// time a nanosecond later): the write-back leaves the file as that program
// left it and saves the drive's changes beside it, as a failed write-back
// does, and the program's end can tell.
TEST_F(FloppyTest, AWriteBackLeavesAFileChangedSinceItWasRead)
{
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	const Bytes sector(512, 0x5E);
	Bytes ours = disk;
	std::copy(sector.begin(), sector.end(), ours.begin() + static_cast<long>(DiskFixture_Offset(2, 0, 1, 9, 2)));
	// Writes `bytes` at `at` in place (the same file), then sets the
	// modification time to the one it had plus `later_ns`.
	auto write_in_place = [](const std::string &path, long at, const Bytes &bytes, long later_ns) {
		struct stat st;
		ASSERT_EQ(stat(path.c_str(), &st), 0);
		std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
		f.seekp(at);
		f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		f.close();
		struct timespec times[2] = {st.st_atim, st.st_mtim};
		times[1].tv_nsec += later_ns;
		if (times[1].tv_nsec >= 1000000000) {
			times[1].tv_nsec -= 1000000000;
			times[1].tv_sec++;
		}
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	};
	struct Case {
		const char *what;
		long at;
		Bytes bytes;
		long later_ns;
	};
	const Case cases[] = {
		{"other bytes, the size and time kept", 600, {0xAA, 0x55}, 0},
		{"bytes added", static_cast<long>(disk.size()), Bytes(512, 1), 0},
		{"a time a nanosecond later", 0, {}, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string path = Make("d.st", disk);
		std::filesystem::remove(Path("d-unsaved.st"));
		ASSERT_TRUE(Insert(0, path));
		ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), 1, 2, 0, 1, nullptr, nullptr));
		write_in_place(path, c.at, c.bytes, c.later_ns);
		const Bytes theirs = DiskFixture_ReadFile(path);
		TakeLog();
		EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
		EXPECT_NE(TakeLog().find("Floppy image '" + path + "' was changed by another program since it was read: did "
		                         "not write the changes over it.\nThey were saved in '" + Path("d-unsaved.st") + "'."),
		          std::string::npos);
		EXPECT_TRUE(DiskFixture_ReadFile(path) == theirs) << "the other program's file";
		EXPECT_TRUE(DiskFixture_ReadFile(Path("d-unsaved.st")) == ours) << "the drive's changes";
		EXPECT_FALSE(Floppy_AllWrittenBack());
	}
}

// An MSA image may hold only some tracks of a disk: written back, it keeps
// the header's first and last track, so the file still holds the same disk.
TEST_F(FloppyTest, APartialMsaKeepsItsTracksWhenWrittenBack)
{
	const Bytes tracks = DiskFixture_Pattern(4, 9, 2); // tracks 2 to 5 of the disk
	const std::string path = Path("part.msa");
	const MsaLayout layout{9, 2, 2, false};
	ASSERT_TRUE(MSA_WriteDisk(0, path.c_str(), tracks.data(), static_cast<int>(tracks.size()), &layout));
	const Bytes first = DiskFixture_ReadFile(path);
	ASSERT_GE(first.size(), static_cast<size_t>(MSA_HEADER_BYTES));
	const Bytes header(first.begin(), first.begin() + MSA_HEADER_BYTES);
	ASSERT_TRUE(Insert(0, path));
	const Bytes sector(512, 0xA7);
	ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), 4, 1, 1, 1, nullptr, nullptr));
	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));

	const Bytes file = DiskFixture_ReadFile(path);
	ASSERT_GE(file.size(), static_cast<size_t>(MSA_HEADER_BYTES));
	EXPECT_TRUE(Bytes(file.begin(), file.begin() + MSA_HEADER_BYTES) == header)
	    << "the same sectors, sides, first track 2 and last track 5";
	EXPECT_EQ(file[7], 2);
	EXPECT_EQ(file[9], 5);
	long size = 0;
	uint8_t *raw = MSA_UnCompress(file.data(), &size, static_cast<long>(file.size()));
	ASSERT_NE(raw, nullptr);
	Bytes expect = tracks;
	std::copy(sector.begin(), sector.end(), expect.begin() + static_cast<long>(DiskFixture_Offset(1, 1, 4, 9, 2)));
	EXPECT_TRUE(Bytes(raw, raw + size) == expect);
	free(raw);
}

// One file under two names (a hard link, a symbolic link) is one disk: each
// drive would write its own copy back over the other's changes.
TEST_F(FloppyTest, OneImageFileGoesIntoOneDriveOnly)
{
	const std::string image = Make("game.st", DiskFixture_Pattern(80, 9, 2));
	const std::string hard = Path("hard.st"), soft = Path("soft.st");
	ASSERT_EQ(link(image.c_str(), hard.c_str()), 0);
	ASSERT_EQ(symlink(image.c_str(), soft.c_str()), 0);
	ASSERT_NE(Floppy_SetDiskFileName(0, image.c_str(), nullptr), nullptr);
	for (const std::string &other : {hard, soft}) {
		SCOPED_TRACE(other);
		TakeLog();
		EXPECT_EQ(Floppy_SetDiskFileName(1, other.c_str(), nullptr), nullptr);
		EXPECT_NE(TakeLog().find("ERROR: Cannot insert same floppy to multiple drives!"), std::string::npos);
	}
	Floppy_ClearDiskFileName(0);
	ASSERT_NE(Floppy_SetDiskFileName(1, soft.c_str(), nullptr), nullptr);
	EXPECT_EQ(Floppy_SetDiskFileName(0, hard.c_str(), nullptr), nullptr);

	// A configuration file names both drives directly: the second insertion
	// is refused at start-up.
	snprintf(Config.DiskImage.szDiskAFileName, FILE_PATH_MAX, "%s", image.c_str());
	snprintf(Config.DiskImage.szDiskBFileName, FILE_PATH_MAX, "%s", hard.c_str());
	TakeLog();
	Floppy_Init();
	EXPECT_TRUE(EmulationDrives[0].bDiskInserted);
	EXPECT_FALSE(EmulationDrives[1].bDiskInserted);
	EXPECT_NE(TakeLog().find("ERROR: Cannot insert same floppy to multiple drives!"), std::string::npos);
}

// Every image that cannot be inserted says why, in an alert.
TEST_F(FloppyTest, RefusedImagesSayWhy)
{
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	Bytes dim_header(32, 0);
	dim_header[0] = dim_header[1] = 'B';
	Bytes bad_dim = dim_header;
	bad_dim[3] = 1;
	bad_dim.insert(bad_dim.end(), disk.begin(), disk.end());
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, Bytes>> members; // a zip archive when not empty
		Bytes bytes;
		const char *why;
	};
	const std::vector<Case> cases = {
		{"empty.st", {}, {}, "holds no sectors"},
		{"header.dim", {}, dim_header, "holds no sectors"},
		{"stx.zip", {{"game.stx", disk}}, {}, "is not a valid STX image (the file does not start with RSY)"},
		{"empty.zip", {{"game.st", {}}}, {}, "holds no sectors"},
		{"text.zip", {{"readme.txt", {'h', 'i'}}}, {}, "it holds no floppy image"},
		{"broken.zip", {}, {'P', 'K', 3, 4, 0}, "Cannot open"},
		{"bad.msa", {}, {0x0E, 0x0F, 0, 9, 0, 1, 0, 0, 0, 99, 0}, "MSA image has a bad header!"},
		{"bad.dim", {}, bad_dim, "This is not a valid DIM image!"},
		{"cut.st.gz", {}, {}, "could not be read: it is damaged"},
		{"huge.st", {}, {}, "is larger than 67108864 bytes"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = Path(c.name);
		const std::string name = c.name;
		if (!c.members.empty()) {
			ASSERT_TRUE(DiskFixture_Zip(path, c.members));
		} else if (name == "cut.st.gz") {
			ASSERT_TRUE(TestGz_Write(path, disk));
			std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
		} else if (name == "huge.st") {
			Make(c.name, {});
			std::filesystem::resize_file(path, FILE_UNPACKED_MAX + 512); // sparse
		} else {
			Make(c.name, c.bytes);
		}
		TakeLog();
		EXPECT_FALSE(Insert(0, path));
		EXPECT_NE(TakeLog().find(c.why), std::string::npos);
		EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
	}
}

TEST_F(FloppyTest, ABootSectorWithoutClusterSizeIsNotWrittenBack)
{
	Bytes disk = DiskFixture_Pattern(80, 9, 2);
	disk[13] = 0;
	const std::string path = Make("bad.st", disk);
	TakeLog();
	ASSERT_TRUE(Insert(0, path));
	EXPECT_NE(TakeLog().find("Disk in drive A: maybe suffers from the Pacifist/Makedisk bug."), std::string::npos);
	// Its changes would never be saved: the guest finds it write-protected.
	EXPECT_TRUE(Floppy_IsWriteProtected(0));
	const Bytes sector(512, 1);
	EXPECT_FALSE(Floppy_WriteSectors(0, sector.data(), 1, 1, 0, 1, nullptr, nullptr));
	EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
	EXPECT_TRUE(DiskFixture_ReadFile(path) == disk);

	// An executable boot sector (words summing to 0x1234) may be written.
	uint16_t sum = 0;
	for (int i = 0; i < 510; i += 2)
		sum = static_cast<uint16_t>(sum + (disk[i] << 8 | disk[i + 1]));
	const uint16_t last = static_cast<uint16_t>(0x1234 - sum);
	disk[510] = static_cast<uint8_t>(last >> 8);
	disk[511] = static_cast<uint8_t>(last);
	ASSERT_TRUE(Insert(0, Make("boot.st", disk)));
	EXPECT_TRUE(EmulationDrives[0].bOKToSave);
	EXPECT_FALSE(Floppy_IsWriteProtected(0));
}

TEST_F(FloppyTest, WrittenSectorsAreReadBackByMtools)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string path = Path("fat.st");
	ASSERT_TRUE(DiskFixture_Format(path, 80, 9, 2));
	Bytes text(1500, 'a');
	ASSERT_TRUE(DiskFixture_CopyIn(path, "NOTES.TXT", text));
	ASSERT_TRUE(Insert(0, path));

	// The file's first cluster, from the boot sector and the root directory.
	const uint8_t *disk = EmulationDrives[0].pBuffer;
	const int spc = disk[13], fats = disk[16], root_entries = disk[17] | disk[18] << 8, spf = disk[22] | disk[23] << 8;
	const int root = 1 + fats * spf;
	const int data = root + root_entries * 32 / 512;
	int cluster = -1;
	for (int e = 0; e < root_entries; e++) {
		const uint8_t *entry = disk + root * 512 + e * 32;
		if (memcmp(entry, "NOTES   TXT", 11) == 0)
			cluster = entry[26] | entry[27] << 8;
	}
	ASSERT_GE(cluster, 2);
	const int linear = data + (cluster - 2) * spc;
	const Bytes sector(512, 'Z');
	ASSERT_TRUE(Floppy_WriteSectors(0, sector.data(), static_cast<uint16_t>(linear % 9 + 1),
	                                static_cast<uint16_t>(linear / 18), static_cast<uint16_t>(linear / 9 % 2), 1,
	                                nullptr, nullptr));
	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));

	Bytes expect = text;
	std::fill(expect.begin(), expect.begin() + 512, 'Z');
	EXPECT_TRUE(DiskFixture_CopyOut(path, "NOTES.TXT") == expect);
}

TEST_F(FloppyTest, WriteProtectionFollowsTheSettingAndTheFile)
{
	const std::string path = Make("p.st", DiskFixture_Pattern(80, 9, 2));
	ASSERT_TRUE(Insert(0, path));
	const Bytes sector(512, 9);
	Config.DiskImage.nWriteProtection = 1;
	EXPECT_TRUE(Floppy_IsWriteProtected(0));
	EXPECT_FALSE(Floppy_WriteSectors(0, sector.data(), 1, 0, 0, 1, nullptr, nullptr));
	Config.DiskImage.nWriteProtection = 2;
	EXPECT_FALSE(Floppy_IsWriteProtected(0));
	// Read-only for this process (root may write any file: the seam refuses
	// the write as the host does for another user)
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);
	HostFs_WriteRefusedHook = [](const char *) { return true; };
	EXPECT_TRUE(Floppy_IsWriteProtected(0));
	EXPECT_FALSE(Floppy_WriteSectors(0, sector.data(), 1, 0, 0, 1, nullptr, nullptr));
	// With protection off an image read-only when inserted is protected all
	// the same: its changes could never be written back.
	Config.DiskImage.nWriteProtection = 0;
	ASSERT_TRUE(Insert(0, path));
	EXPECT_TRUE(Floppy_IsWriteProtected(0));
	EXPECT_FALSE(Floppy_WriteSectors(0, sector.data(), 1, 0, 0, 1, nullptr, nullptr));
	HostFs_WriteRefusedHook = nullptr;
	chmod(path.c_str(), 0644);
	ASSERT_TRUE(Insert(0, path));
	EXPECT_FALSE(Floppy_IsWriteProtected(0));
}

TEST_F(FloppyTest, ADiskChangeShowsWriteProtectForTheEjectPhase)
{
	const std::string path = Make("c.st", DiskFixture_Pattern(80, 9, 2));
	VblCounter = 100;
	ASSERT_TRUE(Insert(0, path));
	VblCounter = 200;
	ASSERT_TRUE(Insert(0, path)); // eject and insert within one frame
	for (int v = 200; v <= 217; v++) {
		VblCounter = v;
		ASSERT_EQ(Floppy_TransitionWriteProtect(0), 1) << v;
	}
	VblCounter = 218;
	EXPECT_EQ(Floppy_TransitionWriteProtect(0), 0);

	// A second eject during a running eject phase does not lengthen it.
	VblCounter = 300;
	Floppy_EjectDiskFromDrive(0);
	ASSERT_TRUE(Insert(0, path));
	VblCounter = 305;
	Floppy_EjectDiskFromDrive(0);
	VblCounter = 317;
	EXPECT_EQ(Floppy_TransitionWriteProtect(0), 1);
	VblCounter = 318;
	EXPECT_EQ(Floppy_TransitionWriteProtect(0), 0);

	Floppy_Reset();
	VblCounter = 400;
	ASSERT_TRUE(Insert(0, path));
	EXPECT_EQ(Floppy_TransitionWriteProtect(0), 0) << "an insert phase reads as not protected";
}

TEST_F(FloppyTest, SnapshotRestoreWritesBackFirstThenBringsBackBothDrives)
{
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	const std::string a = Make("a.st", disk), b = Make("b.st", DiskFixture_Pattern(40, 9, 1));
	ASSERT_TRUE(Insert(0, a));
	ASSERT_TRUE(Insert(1, b));
	const Bytes first(512, 0x11), second(512, 0x22);
	ASSERT_TRUE(Floppy_WriteSectors(0, first.data(), 1, 3, 0, 1, nullptr, nullptr));
	FdcState.TR = 42;
	const std::string state = Path("state.sav");
	ASSERT_TRUE(MemorySnapShot_OpenFile(state.c_str(), true, false));
	FDC_MemorySnapShot_Capture(true);
	Floppy_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	// Changed again after the save: the restore writes this back first.
	ASSERT_TRUE(Floppy_WriteSectors(0, second.data(), 1, 3, 0, 1, nullptr, nullptr));
	FdcState.TR = 0;
	ASSERT_TRUE(MemorySnapShot_OpenFile(state.c_str(), false, false));
	FDC_MemorySnapShot_Capture(false);
	Floppy_MemorySnapShot_Capture(false);
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	const size_t at = DiskFixture_Offset(3, 0, 1, 9, 2);
	EXPECT_EQ(DiskFixture_ReadFile(a)[at], 0x22);
	ASSERT_TRUE(EmulationDrives[0].bDiskInserted);
	EXPECT_EQ(std::string(EmulationDrives[0].sFileName), a);
	EXPECT_EQ(EmulationDrives[0].pBuffer[at], 0x11) << "the snapshot's own image";
	EXPECT_TRUE(EmulationDrives[0].bContentsChanged);
	ASSERT_TRUE(EmulationDrives[1].bDiskInserted);
	EXPECT_EQ(EmulationDrives[1].nImageBytes, 40 * 9 * 512);
	EXPECT_EQ(FdcState.TR, 42);
	EXPECT_TRUE(FdcDriveState[0].DiskInserted);
}

// A snapshot cut inside a disk's contents: the half-read image is not put
// into the drive, where as a changed disk it would later be written back
// over the file the snapshot names.
TEST_F(FloppyTest, SnapshotCutInsideADiskLeavesTheDriveEmpty)
{
	const Bytes disk = DiskFixture_Pattern(80, 9, 2);
	const std::string a = Make("a.st", disk);
	ASSERT_TRUE(Insert(0, a));
	const Bytes changed(512, 0x11);
	ASSERT_TRUE(Floppy_WriteSectors(0, changed.data(), 1, 3, 0, 1, nullptr, nullptr));
	const std::string state = Path("state.sav");
	ASSERT_TRUE(MemorySnapShot_OpenFile(state.c_str(), true, false));
	Floppy_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	Bytes stream = TestGz_Read(state);
	stream.resize(7 + 4 + 1 + 4 + disk.size() / 2);
	ASSERT_TRUE(TestGz_Write(state, stream));

	ASSERT_TRUE(MemorySnapShot_OpenFile(state.c_str(), false, false));
	Floppy_MemorySnapShot_Capture(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
	Floppy_EjectDiskFromDrive(0);
	EXPECT_EQ(DiskFixture_ReadFile(a)[DiskFixture_Offset(3, 0, 1, 9, 2)], 0x11) << "the write-back before the restore";
	EXPECT_EQ(DiskFixture_ReadFile(a).size(), disk.size());
	EXPECT_EQ(DiskFixture_ReadFile(a)[disk.size() - 1], disk.back()) << "nothing of the cut image reached the file";
}

TEST_F(FloppyTest, DriveSettingsReachTheController)
{
	Config.DiskImage.EnableDriveB = false;
	Config.DiskImage.DriveA_NumberOfHeads = 1;
	Configuration_ApplySettings(false);
	EXPECT_EQ(FdcDriveState[1].Enabled, 0);
	EXPECT_EQ(FdcDriveState[0].NumberOfHeads, 1);
	Config.DiskImage.EnableDriveB = true;
	Config.DiskImage.DriveA_NumberOfHeads = 2;
	Configuration_ApplySettings(false);
	EXPECT_EQ(FdcDriveState[1].Enabled, 1);
	EXPECT_EQ(FdcDriveState[0].NumberOfHeads, 2);
}

TEST_F(FloppyTest, BootDriveIsAUnlessAHardDiskIsChosen)
{
	Config.HardDisk.bBootFromHardDisk = false;
	Floppy_SetBootDrive();
	EXPECT_EQ(BootDriveNumber, 0);
	Config.HardDisk.bBootFromHardDisk = true;
	Config.HardDisk.bUseIdeMasterHardDiskImage = true;
	Floppy_SetBootDrive();
	EXPECT_EQ(BootDriveNumber, 2);
	Config.HardDisk.bUseIdeMasterHardDiskImage = false;
	Floppy_SetBootDrive();
	EXPECT_EQ(BootDriveNumber, 0);
	// A host folder mapped from drive E: on is the boot drive, and the
	// GEMDOS reset makes it the current drive.
	Config.HardDisk.bUseHardDiskDirectory = true;
	Config.HardDisk.nGemdosDrive = 2;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", dir.c_str());
	GemDOS_InitDrives();
	Floppy_SetBootDrive();
	EXPECT_EQ(BootDriveNumber, 4);
	GemDOS_Reset();
	EXPECT_EQ(GemdosCurrentDrive, 4);
	Config.HardDisk.bBootFromHardDisk = false;
	Floppy_SetBootDrive();
	EXPECT_EQ(BootDriveNumber, 0);
	GemDOS_UnInitDrives();
}


// ---------------------------------------------------------------------------
// STX track images

// An STX file of the protection-check track and a track of nine standard
// sectors without descriptors.
Bytes GoodStx()
{
	StxFixtureTrack standard;
	standard.track = 1;
	standard.descriptors = false;
	standard.mfm_size = 6250 * 8;
	for (int s = 1; s <= 9; s++)
		standard.standard_sectors.push_back(Bytes(512, static_cast<uint8_t>(s)));
	return StxFixture_Write({StxFixture_ProtectionTrack(), standard});
}

void SetLe(Bytes &b, size_t at, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

TEST_F(FloppyTest, StxStandardSectorsSitAtTheirPositionsWithTheirIdCrc)
{
	ASSERT_TRUE(Insert(0, Make("good.stx", GoodStx())));
	EXPECT_EQ(EmulationDrives[0].ImageType, FLOPPY_IMAGE_TYPE_STX);
	EXPECT_FALSE(Floppy_IsWriteProtected(0));
	const StxImage *image = STX_DriveImage(0);
	ASSERT_NE(image, nullptr);
	ASSERT_EQ(image->Tracks.size(), 2u);
	const StxTrack &t = image->Tracks[1];
	ASSERT_EQ(t.Sectors.size(), 9u);
	const StxSector &s = t.Sectors[2];
	EXPECT_EQ(s.BitPosition, 10432);
	EXPECT_EQ(s.ID_Sector, 3);
	EXPECT_EQ(s.SectorSize, 512);
	EXPECT_EQ(s.ID_CRC, StxFixture_IdCrc(1, 0, 3, 2));
	EXPECT_EQ(s.pData[0], 3);
	// The sector operations read no STX file as sectors.
	uint8_t *sector = nullptr;
	EXPECT_FALSE(Floppy_ReadSectors(0, &sector, 1, 0, 0, 1, nullptr, nullptr));

	// Gzip-compressed too, and a name without its ending completes to it
	// (as --disk-a and the free argument choose images).
	ASSERT_TRUE(TestGz_Write(Path("packed.stx.gz"), GoodStx()));
	ASSERT_TRUE(Insert(1, Path("packed.stx.gz")));
	ASSERT_NE(STX_DriveImage(1), nullptr);
	EXPECT_EQ(STX_DriveImage(1)->Tracks.size(), 2u);
	EXPECT_TRUE(Floppy_EjectDiskFromDrive(1));
	const char *completed = Floppy_SetDiskFileName(0, Path("good").c_str(), nullptr);
	ASSERT_NE(completed, nullptr);
	EXPECT_EQ(std::string(completed), Path("good.stx"));
}

// The listing parser: the same image, and the header, each track and each
// sector on standard error, with the dumps asked for.
TEST_F(FloppyTest, StxListingShowsHeaderTracksAndSectors)
{
	const Bytes good = GoodStx();
	testing::internal::CaptureStderr();
	const std::unique_ptr<StxImage> image = STX_BuildStructListing(good.data(), static_cast<long>(good.size()),
	                                                                STX_LIST_SECTOR_DATA);
	const std::string listing = testing::internal::GetCapturedStderr();
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->Tracks.size(), 2u);
	EXPECT_EQ(listing.rfind("STX header ID='RSY' Version=0003 ImagingTool=0001 Reserved1=0000 TrackCount=2 Revision=02 "
	                        "Reserved2=0\n", 0), 0u) << listing;
	EXPECT_NE(listing.find("  track 1: track=1 side=0 "), std::string::npos) << listing;
	char sector[128];
	snprintf(sector, sizeof sector, "    sector 2: ID track=1 head=0 sector=3 size=2 CRC=%4.4x BitPosition=10432 ",
	         StxFixture_IdCrc(1, 0, 3, 2));
	const size_t at = listing.find(sector);
	ASSERT_NE(at, std::string::npos) << listing;
	EXPECT_NE(listing.find("      data (512 bytes):\n        0000: 03 03 03", at), std::string::npos) << listing;
	EXPECT_EQ(listing.find("track image ("), std::string::npos) << "not asked for";
	const Bytes cut(good.begin(), good.begin() + 16);
	testing::internal::CaptureStderr();
	EXPECT_EQ(STX_BuildStructListing(cut.data(), static_cast<long>(cut.size()), 0), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr().find("STX header"), std::string::npos);
}

// Every count, offset and size of the file is checked against its length:
// a file that does not hold together is refused with the reason.
TEST_F(FloppyTest, StxFilesThatDoNotHoldTogetherAreRefused)
{
	const Bytes good = GoodStx();
	// Track 0: header at 16, descriptors at 32, fuzzy masks at 128, track
	// data (the image's size word first) at 640.
	const uint32_t track0_size = good[16] | good[17] << 8 | good[18] << 16;
	struct Case {
		const char *what;
		std::function<Bytes()> make;
		const char *why;
	};
	const std::vector<Case> cases = {
		{"magic only", [] { return Bytes{'R', 'S', 'Y', 0}; }, "is not a valid STX image"},
		{"another magic", [&] { Bytes b = good; b[2] = 'X'; return b; }, "is not a valid STX image"},
		{"header only", [&] { return Bytes(good.begin(), good.begin() + 16); }, "track record 0: the track header lies past"},
		{"cut in half", [&] { return Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)); },
		 "track record 0: the record is longer than the file"},
		{"record of size 0", [&] { Bytes b = good; SetLe(b, 16, 0, 4); return b; }, "the record is shorter than its header"},
		{"record past the end", [&] { Bytes b = good; SetLe(b, 16, 0x7FFFFFF0, 4); return b; }, "the record is longer than the file"},
		{"2000 sectors", [&] { Bytes b = good; SetLe(b, 24, 2000, 2); return b; }, "more sectors than fit on a track"},
		{"14 standard sectors", [&] { Bytes b = good; SetLe(b, 16 + track0_size + 8, 14, 2); return b; },
		 "track record 1: more sectors than fit on a track"},
		{"sector data past the end", [&] { Bytes b = good; SetLe(b, 32, 0xFFFFFF00u, 4); return b; },
		 "a sector's data lie past the end of the file"},
		{"descriptors past the end", [&] { Bytes b = good; SetLe(b, 24, 1000, 2); return b; },
		 "the sector descriptors lie past the end"},
		{"fuzzy mask past its area", [&] { Bytes b = good; SetLe(b, 20, 100, 4); b[26] = 0x01; return b; },
		 "a fuzzy mask lies past the fuzzy-mask area"}, // (without the track image that would fail first)
		{"fuzzy area past the end", [&] { Bytes b = good; SetLe(b, 20, 0x7FFF0000, 4); return b; },
		 "the fuzzy-mask area lies past the end"},
		{"track image past the end", [&] { Bytes b(good.begin(), good.begin() + 16 + 700); SetLe(b, 640, 0xFFFF, 2); SetLe(b, 16, 700, 4); return b; },
		 "the track image lies past the end"},
		{"timing table past the end",
		 [&] { Bytes b(good.begin(), good.begin() + 16 + track0_size - 10); b[10] = 1; SetLe(b, 16, track0_size - 10, 4); return b; },
		 "a timing table lies past the end"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string path = Make("bad.stx", c.make());
		TakeLog();
		EXPECT_FALSE(Insert(0, path));
		EXPECT_NE(TakeLog().find(c.why), std::string::npos);
		EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
		EXPECT_EQ(STX_DriveImage(0), nullptr);
	}
}

// The ".wd1772" file takes the image's name; a damaged one is ignored with
// a message and the disk goes in without it.
TEST_F(FloppyTest, StxWriteBackFileIsNamedAfterTheImageAndADamagedOneIsIgnored)
{
	char name[FILE_PATH_MAX];
	ASSERT_TRUE(STX_FileNameToSave("dir/game.stx", name, sizeof name));
	EXPECT_STREQ(name, "dir/game.wd1772");
	ASSERT_TRUE(STX_FileNameToSave("GAME.STX.GZ", name, sizeof name));
	EXPECT_STREQ(name, "GAME.wd1772");
	EXPECT_FALSE(STX_FileNameToSave("game.zip", name, sizeof name));

	const std::string image = Make("game.stx", GoodStx());
	auto block = [](const char *tag, Bytes body) {
		Bytes b(tag, tag + 4);
		const uint32_t size = static_cast<uint32_t>(body.size() + 4);
		for (int i = 3; i >= 0; i--)
			b.push_back(static_cast<uint8_t>(size >> (8 * i)));
		b.insert(b.end(), body.begin(), body.end());
		return b;
	};
	auto sect = [&](uint16_t bit_position) {
		Bytes body = {0, 0, static_cast<uint8_t>(bit_position >> 8), static_cast<uint8_t>(bit_position), 0, 0, 1, 2, 0, 0, 0x02, 0x00};
		body.resize(body.size() + 512, 0x77);
		return block("SECT", body);
	};
	auto file = [&](uint8_t version, uint32_t sectors, std::vector<Bytes> blocks) {
		Bytes b = {'W', 'D', '1', '7', '7', '2', version, 0, 0, 0, 0, static_cast<uint8_t>(sectors), 0, 0, 0, 0};
		for (const Bytes &x : blocks)
			b.insert(b.end(), x.begin(), x.end());
		return b;
	};
	struct Case {
		const char *what;
		Bytes bytes;
		int sectors; // saved sectors after the insertion, -1: ignored with the message
		const char *why;
	};
	const Case cases[] = {
		{"a sector", file(1, 1, {sect(608)}), 1, nullptr},
		{"an unknown block skipped", file(1, 1, {block("FUZZ", {1, 2, 3}), sect(608)}), 1, nullptr},
		{"version 2", file(2, 1, {sect(608)}), -1, nullptr},
		{"no such sector", file(1, 1, {sect(609)}), -1, "Error restoring STX save buffer for sector=0 in drive 0"},
		{"more blocks than counted", file(1, 1, {sect(608), sect(608 + 4912)}), -1, "SECT block 1"},
		{"cut", [&] { Bytes b = file(1, 1, {sect(608)}); b.resize(b.size() - 1); return b; }(), -1, "SECT block 0"},
		{"a track cut", [&] { Bytes b = file(1, 0, {block("TRCK", {0, 0, 0, 2, 1, 2})}); b.pop_back(); return b; }(), -1,
		 "TRCK block 0"},
		{"counts it cannot hold", file(1, 200, {sect(608)}), -1, "malloc size=200"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Make("game.wd1772", c.bytes);
		TakeLog();
		ASSERT_TRUE(Insert(0, image));
		const std::string log_text = TakeLog();
		if (c.sectors < 0) {
			EXPECT_NE(log_text.find("Can't read the STX save file '" + Path("game.wd1772") + "'. Ignore it"),
			          std::string::npos);
			EXPECT_EQ(STX_SavedSectorsInUse(0), 0);
		} else {
			EXPECT_EQ(STX_SavedSectorsInUse(0), c.sectors);
		}
		if (c.why) {
			EXPECT_NE(log_text.find(c.why), std::string::npos) << log_text;
		}
		EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
		EXPECT_TRUE(DiskFixture_ReadFile(Path("game.wd1772")) == c.bytes) << "nothing written: nothing changed";
	}
}

// Another program (another Dovrin) that holds an image's lock writes the
// file itself: the disk goes in write-protected, says so, and is never
// written back. A drive that can write its image back holds the lock (for an
// STX image the STX file's, which stands for its ".wd1772" file) until the
// eject, so that no other program takes it meanwhile.
TEST_F(FloppyTest, AnImageThatAnotherProgramHoldsIsWriteProtected)
{
	Config.DiskImage.nWriteProtection = 0;
	for (const char *name : {"l.st", "l.stx"}) {
		SCOPED_TRACE(name);
		const bool stx = std::string(name) == "l.stx";
		const std::string path = Make(name, stx ? GoodStx() : DiskFixture_Pattern(80, 9, 2));
		const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		ASSERT_GE(other, 0);
		ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
		TakeLog();
		ASSERT_TRUE(Insert(0, path));
		EXPECT_NE(TakeLog().find("Floppy image '" + path + "' is in use by another program: it is write-protected in "
		                         "drive A:, and not written back."),
		          std::string::npos);
		EXPECT_TRUE(Floppy_IsWriteProtected(0));
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
		ASSERT_EQ(flock(other, LOCK_UN), 0);

		ASSERT_TRUE(Insert(0, path));
		EXPECT_FALSE(Floppy_IsWriteProtected(0));
		EXPECT_NE(flock(other, LOCK_SH | LOCK_NB), 0) << "held by the drive";
		ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
		EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "free after the eject";
		close(other);
	}
}

// With protection "auto" a disk is write-protected when this process may not
// write its file, whatever its owner may: a root-owned 0644 image read by
// another user (a child that becomes nobody) takes no write. Only root can
// start a child as another user.
TEST_F(FloppyTest, AutoProtectionAsksWhetherThisProcessMayWriteTheImage)
{
	OTHERUSER_REQUIRE(nobody);
	const std::string path = Make("root.st", DiskFixture_Pattern(80, 9, 2));
	ASSERT_EQ(chmod(path.c_str(), 0644), 0);
	ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
	Config.DiskImage.nWriteProtection = 2;
	const Bytes sector(512, 7);
	fflush(nullptr);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		const bool user = OtherUser_Become(nobody);
		const bool protects = user && Insert(0, path) && Floppy_IsWriteProtected(0) &&
		                      !Floppy_WriteSectors(0, sector.data(), 1, 0, 0, 1, nullptr, nullptr);
		_exit(!user ? 2 : protects ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_NE(WEXITSTATUS(status), 2) << "the child could not become nobody";
	EXPECT_EQ(WEXITSTATUS(status), 0) << "nobody's drive takes no write";
	// Root may write the file: its drive takes the write.
	ASSERT_TRUE(Insert(0, path));
	EXPECT_FALSE(Floppy_IsWriteProtected(0));
	EXPECT_TRUE(Floppy_WriteSectors(0, sector.data(), 1, 0, 0, 1, nullptr, nullptr));
}

// An STX image from a zip archive goes in, but its writes could never be
// saved: the guest finds it write-protected.
TEST_F(FloppyTest, StxImageFromAZipIsWriteProtected)
{
	const std::string path = Path("game.zip");
	ASSERT_TRUE(DiskFixture_Zip(path, {{"game.stx", GoodStx()}}));
	ASSERT_TRUE(Insert(0, path));
	EXPECT_EQ(EmulationDrives[0].ImageType, FLOPPY_IMAGE_TYPE_STX);
	EXPECT_TRUE(Floppy_IsWriteProtected(0));
}

} // namespace
