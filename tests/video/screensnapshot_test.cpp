// Screenshots: the name scan, PNG files read back with libpng, cropping,
// never replacing an existing file, a full disk, and the guest's XBIOS
// screen dump.
#include "video/screensnapshot.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "paths.h"
#include "storage/xbios.h"
#include "support/display.h"
#include "support/guestmachine.h"
#include "support/pngread.h"
#include "support/tempfolder.h"
#include "video/screen.h"
#include "video/statusbar.h"

namespace fs = std::filesystem;

namespace {

class ScreenSnapShotTest : public DisplayTest {
protected:
	void SetUp() override
	{
		DisplayTest::SetUp();
		old_cwd = fs::current_path();
		fs::current_path(dir);
		Paths_Init("dovrin");
	}
	void TearDown() override
	{
		fs::current_path(old_cwd);
		Paths_Init("dovrin");
		DisplayTest::TearDown();
	}
	void Touch(const std::string &name, const std::string &content = "x")
	{
		std::ofstream(dir + "/" + name) << content;
	}
	std::string Contents(const std::string &name)
	{
		std::ifstream in(dir + "/" + name);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// A picture whose every pixel tells its place.
	static void Paint(SDL_Surface *s)
	{
		for (int y = 0; y < s->h; y++)
			for (int x = 0; x < s->w; x++)
				Display_SetPixel(s, x, y, {x & 0xFF, y & 0xFF, (x + y) & 0xFF});
	}
	TempFolder folder{"grab"};
	const std::string dir = folder.Path();
	fs::path old_cwd;
};

TEST_F(ScreenSnapShotTest, NextNumberFromTheFilesPresent)
{
	struct Case {
		std::vector<const char *> files;
		int next;
	};
	const Case cases[] = {
		{{}, 1},
		{{"grab0009.png", "grab0010.bmp"}, 11},
		{{"grab12345.png"}, 1235}, // four digits are read
		{{"grab0012xyz", "grab.png"}, 13},
		{{"Grab0050.png", "xgrab0060.png"}, 1}, // case-sensitive, at the start
	};
	for (const Case &c : cases) {
		for (const auto &entry : fs::directory_iterator(dir))
			fs::remove(entry.path());
		for (const char *f : c.files)
			Touch(f);
		EXPECT_EQ(ScreenSnapShot_NextNumber(dir.c_str()), c.next) << (c.files.empty() ? "empty" : c.files[0]);
	}
	EXPECT_EQ(ScreenSnapShot_NextNumber((dir + "/missing").c_str()), 1);
}

TEST_F(ScreenSnapShotTest, SavesThePictureAsPngWithoutTheStatusBarWhenCropped)
{
	Config.Screen.bAllowOverscan = false;
	StartScreen();
	SDL_Surface *s = HostScreen.Surface;
	ASSERT_EQ(s->h, 436);
	Paint(s);
	for (bool crop : {false, true}) {
		SCOPED_TRACE(crop);
		Config.Screen.bCrop = crop;
		ScreenSnapShot_SaveScreen();
		const PngImage png = Png_ReadFile(dir + (crop ? "/grab0002.png" : "/grab0001.png"));
		ASSERT_TRUE(png.ok);
		EXPECT_EQ(png.width, 640);
		EXPECT_EQ(png.height, crop ? 400 : 436);
		EXPECT_EQ(png.title, "Dovrin screenshot");
		for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {123, 45}, {639, 399}}) {
			EXPECT_EQ(png.R(x, y), x & 0xFF);
			EXPECT_EQ(png.G(x, y), y & 0xFF);
			EXPECT_EQ(png.B(x, y), (x + y) & 0xFF);
		}
	}
}

// Past the four digits the scan reads, the next free number is probed: an
// existing file is never replaced.
TEST_F(ScreenSnapShotTest, NeverReplacesAFile)
{
	ASSERT_TRUE(Screen_OpenWindow(32, 16, 32, true));
	Paint(HostScreen.Surface);
	Touch("grab9999.png", "old 9999");
	Touch("grab10000.png", "old 10000");
	Touch("grab10001.bmp", "old bmp");
	ScreenSnapShot_SaveScreen();
	EXPECT_EQ(Contents("grab9999.png"), "old 9999");
	EXPECT_EQ(Contents("grab10000.png"), "old 10000");
	EXPECT_EQ(Contents("grab10001.bmp"), "old bmp");
	EXPECT_TRUE(Png_ReadFile(dir + "/grab10002.png").ok);
}

// A working folder whose name leaves no room for the file name: no file
// under a cut-short name.
TEST_F(ScreenSnapShotTest, TooLongANameWritesNothing)
{
	ASSERT_TRUE(Screen_OpenWindow(32, 16, 32, true));
	// 252 characters: the folder's own name fits, the file's does not.
	const std::string deep = dir + "/" + std::string(252 - dir.size() - 1, 'd');
	fs::create_directories(deep);
	fs::current_path(deep);
	Paths_Init("dovrin");
	ScreenSnapShot_SaveScreen();
	for (const auto &entry : fs::recursive_directory_iterator(dir))
		EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// A disk that takes only `room` bytes more: the PNG is cut inside the
// writer (a large picture) or at its last flush (a small one), the BMP in
// its turn; neither counts as saved and no cut file is left.
void ShootOnAFullDisk(rlim_t room)
{
	signal(SIGXFSZ, SIG_IGN);
	const rlimit lim = {room, room};
	if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
		_exit(2);
	ScreenSnapShot_SaveScreen();
	_exit(0);
}

TEST_F(ScreenSnapShotTest, FullDiskSavesNothingAndSaysSo)
{
	// Noise makes the large picture's PNG far larger than a stream's
	// buffer; the small one's fits in it whole.
	struct Case {
		int width, height;
	};
	const Case cases[] = {{640, 400}, {32, 16}};
	GTEST_FLAG_SET(death_test_style, "fast");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width);
		for (const auto &entry : fs::directory_iterator(dir))
			fs::remove(entry.path());
		ASSERT_TRUE(Screen_OpenWindow(c.width, c.height, 32, true));
		SDL_Surface *s = HostScreen.Surface;
		uint32_t noise = 12345;
		for (int y = 0; y < s->h; y++)
			for (int x = 0; x < s->w; x++) {
				noise = noise * 1103515245 + 12345;
				Display_SetPixel(s, x, y, {int(noise >> 24), int(noise >> 16) & 0xFF, int(noise >> 8) & 0xFF});
			}
		EXPECT_EXIT(ShootOnAFullDisk(100), testing::ExitedWithCode(0), "Screen dump failed!");
		EXPECT_TRUE(fs::is_empty(dir));
	}
}

// The guest's Scrdmp call, with the extension switched on, saves what the
// machine shows as the next screenshot and answers 0 (the working folder,
// where the screenshots go, is the folder shared with the guest).
TEST_F(ScreenSnapShotTest, TheGuestsScrdmpSavesTheScreen)
{
	GuestMachine machine;
	machine.Cfg().Screen.nFrameSkips = 0;
	machine.Cfg().Screen.bCrop = true;
	machine.Cfg().HardDisk.bUseHardDiskDirectory = true;
	snprintf(machine.Cfg().HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", dir.c_str());
	StartScreen();
	testing::internal::CaptureStderr();
	XBios_ToggleCommands();
	ASSERT_TRUE(machine.BootRom("scrdmp_rom"));
	machine.RunVbls(30);
	XBios_ToggleCommands();
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
	EXPECT_EQ(machine.ReadLong(0x404), 0u) << "D0 of Scrdmp";
	EXPECT_NE(err.find("Screen dump saved to: " + dir + "/grab0001.png"), std::string::npos) << err;
	const PngImage png = Png_ReadFile(dir + "/grab0001.png");
	ASSERT_TRUE(png.ok);
	SDL_Surface *s = HostScreen.Surface;
	EXPECT_EQ(png.width, s->w);
	EXPECT_EQ(png.height, s->h - Statusbar_GetHeight());
	const int x = s->w / 2, y = (s->h - Statusbar_GetHeight()) / 2;
	EXPECT_EQ(png.R(x, y), 238);
	EXPECT_EQ(png.G(x, y), 0);
	EXPECT_EQ(png.B(x, y), 0);
}

TEST_F(ScreenSnapShotTest, WritePngCropsEveryEdgeAndCountsItsBytes)
{
	ASSERT_TRUE(Screen_OpenWindow(40, 30, 32, true));
	SDL_Surface *s = HostScreen.Surface;
	Paint(s);
	const std::string path = dir + "/frame.bin";
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fputs("head", f);
	const long n = ScreenSnapShot_WritePng(s, f, 9, 0x08, 3, 5, 2, 7);
	fclose(f);
	const std::vector<uint8_t> bytes = ReadWholeFile(path);
	ASSERT_EQ(static_cast<size_t>(n), bytes.size() - 4);
	const PngImage png = Png_Read(bytes.data() + 4, bytes.size() - 4);
	ASSERT_TRUE(png.ok);
	EXPECT_EQ(png.width, 32);
	EXPECT_EQ(png.height, 21);
	EXPECT_EQ(png.R(0, 0), 3);
	EXPECT_EQ(png.G(0, 0), 2);
	EXPECT_EQ(png.R(31, 20), 34);
	EXPECT_EQ(png.G(31, 20), 22);
	// Crops that leave nothing fail.
	f = fopen(path.c_str(), "wb");
	EXPECT_EQ(ScreenSnapShot_WritePng(s, f, -1, -1, 20, 20, 0, 0), -1);
	fclose(f);
}

} // namespace
