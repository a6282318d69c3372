// The dovrin program itself: `dovrin --run-vbls N` boots EmuTOS with a
// 720 KB floppy in drive A (made with mkfs.fat and mtools) that holds the
// autorun program in its AUTO folder, records the frames and the sound into
// an AVI file,
// and quits with exit value 0 after N frames. The last frame shows the
// desktop, and the file the program wrote on the floppy is in the image
// after the quit. Once headless (SDL's dummy driver), once in its window on
// a virtual X display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/desktop.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// With the program on the disk in drive A, the desktop comes after about
// 810 frames: TOS reads and writes the floppy at its real pace.
constexpr int RUN_VBLS = 900;

// Clusters of a FAT12 image in all and free, from its boot sector and its
// first FAT.
void FatClusters(const std::vector<uint8_t> &disk, uint32_t *total, uint32_t *free)
{
	*total = *free = 0;
	if (disk.size() < 512)
		return;
	const uint32_t sector = disk[11] | disk[12] << 8, per_cluster = disk[13];
	const uint32_t reserved = disk[14] | disk[15] << 8, fats = disk[16];
	const uint32_t root_entries = disk[17] | disk[18] << 8, sectors = disk[19] | disk[20] << 8;
	const uint32_t per_fat = disk[22] | disk[23] << 8;
	if (sector != 512 || per_cluster == 0)
		return;
	const uint32_t data = reserved + fats * per_fat + root_entries * 32 / 512;
	*total = (sectors - data) / per_cluster;
	const size_t fat = static_cast<size_t>(reserved) * 512;
	for (uint32_t c = 2; c < *total + 2; c++) {
		const size_t at = fat + c * 3 / 2;
		if (at + 1 >= disk.size())
			return;
		const uint32_t pair = disk[at] | disk[at + 1] << 8;
		if (((c & 1) ? pair >> 4 : pair & 0xFFF) == 0)
			++*free;
	}
}

void RunDovrinToTheDesktop(const char *video_driver)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string dir = TestData_ScratchDir("run");
	const std::string disk = dir + "/disk.st";
	ASSERT_TRUE(DiskFixture_Format(disk, 80, 9, 2)) << "720 KB";
	ASSERT_TRUE(DiskFixture_MakeDir(disk, "AUTO"));
	const std::vector<uint8_t> program = Guest_Program("autorun_prg");
	ASSERT_FALSE(program.empty());
	ASSERT_TRUE(DiskFixture_CopyIn(disk, "AUTO/AUTORUN.PRG", program));
	ASSERT_TRUE(DiskFixture_CopyIn(disk, "HOST.DAT", {'1', '2', '3', '4', '5'}));

	const std::string command = "cd '" + dir + "' && HOME='" + dir + "' SDL_VIDEODRIVER=" + video_driver +
		" SDL_AUDIODRIVER=dummy " DOVRIN_BINARY_DIR "/src/dovrin --tos '" +
		TestData_Path("tos/etos256us.img") + "' --disk-a disk.st --fast-forward on --frameskips 0 --run-vbls " +
		std::to_string(RUN_VBLS) + " --avirecord --avi-file run.avi --png-level 1 > out.txt 2>&1";
	const int status = std::system(command.c_str());
	ASSERT_TRUE(WIFEXITED(status)) << command;
	EXPECT_EQ(WEXITSTATUS(status), 0) << command << " (output in " << dir << "/out.txt)";

	int frames = 0;
	size_t sound_bytes = 0;
	const PngImage last = Desktop_LastAviFrame(dir + "/run.avi", &frames, &sound_bytes);
	EXPECT_EQ(frames, RUN_VBLS);
	// Each frame's sound follows it: 44100 / 60.04 stereo 16-bit samples.
	const double per_frame = 44100 / (8021247.0 / (263 * 508));
	EXPECT_NEAR(static_cast<double>(sound_bytes) / 4, RUN_VBLS * per_frame, per_frame + 1) << "sound frames";
	// The stream's rate is the machine's: this US EmuTOS keeps 60 Hz, frames
	// of 263 lines of 508 cycles.
	const std::vector<uint8_t> avi = ReadWholeFile(dir + "/run.avi");
	ASSERT_GT(avi.size(), 136u);
	const auto le32 = [&](size_t at) {
		return avi[at] | avi[at + 1] << 8 | avi[at + 2] << 16 | static_cast<uint32_t>(avi[at + 3]) << 24;
	};
	ASSERT_NE(le32(128), 0u);
	EXPECT_NEAR(static_cast<double>(le32(132)) / le32(128), 8021247.0 / (263 * 508), 0.001) << "frames per second";
	ASSERT_TRUE(last.ok) << "no frame recorded";
	const DesktopPicture picture = Desktop_FromPng(last);
	const std::string missing = Desktop_Missing(picture);
	if (!missing.empty()) {
		Desktop_WritePpm(picture, dir + "/last.ppm");
		ADD_FAILURE() << "no desktop in the last frame: " << missing << "(picture in " << dir << "/last.ppm)";
	}

	// What the program wrote to the floppy, read back with mtools
	const std::vector<uint8_t> written = DiskFixture_CopyOut(disk, "AUTOTEST.DAT");
	EXPECT_EQ(std::string(written.begin(), written.end()), "ABCDEFGHIJxyzNOPQRSTUVWXYZ");
	const auto r = Guest_ResultLines(DiskFixture_CopyOut(disk, "RESULT.TXT"));
	ASSERT_EQ(r.count("SUPEXEC"), 1u) << "no complete result file in the image";
	EXPECT_EQ(r.at("DRIVE"), "A");
	EXPECT_LT(std::stoul(r.at("FCREATE"), nullptr, 16), 0x8000u) << "a TOS file handle: " << r.at("FCREATE");
	EXPECT_EQ(r.at("FREAD"), "00000012");
	EXPECT_EQ(r.at("DATA"), "IJxyzNOPQRSTUVWXYZ");
	// Free space as the FAT tells it: one cluster more than now, before the
	// result file took its own.
	uint32_t total = 0, free = 0;
	FatClusters(DiskFixture_ReadFile(disk), &total, &free);
	char dfree[64];
	snprintf(dfree, sizeof dfree, "00000000 %08X %08X 00000200 00000002", free + 1, total);
	EXPECT_EQ(r.at("DFREE"), dfree) << total << " clusters, " << free << " free now";
	// The floppy's directory order: the host's file first, then the new one.
	EXPECT_EQ(r.at("FSFIRST"), "00000000 HOST.DAT 00000005");
	EXPECT_EQ(r.at("FSNEXT"), "00000000 AUTOTEST.DAT 0000001A");
	EXPECT_EQ(r.at("GETREZ"), "00000000");
	EXPECT_EQ(r.at("SUPEXEC").substr(0, 8), "005EC0DE");
}

TEST(DovrinRun, HeadlessRunReachesTheDesktopAndRunsTheFloppysAutoProgram)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	RunDovrinToTheDesktop("dummy");
}

// The same run with its OpenGL window on the virtual X display (the
// display_window test runs the DisplayWindow tests through xvfb-run).
TEST(DisplayWindow, DovrinInItsWindowReachesTheDesktopAndRunsTheFloppysAutoProgram)
{
	if (!getenv("DOVRIN_WINDOW_TEST"))
		GTEST_SKIP() << "needs an X display: run through the display_window test (xvfb-run)";
	TESTDATA_REQUIRE("tos/etos256us.img");
	RunDovrinToTheDesktop("x11");
}

} // namespace
