// Generic frame converter and host palette: bit-plane and true-colour
// frames, sample-and-hold, fine scroll, clipping, centring and zoom.
#include "video/screenconvert.h"

#include <cstring>
#include <vector>

#include "host/hostdisplay.h"
#include "cycint.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "support/display.h"
#include "video/screen.h"
#include "cpu/cpuconfig.h"
#include "video/video.h"

namespace {

constexpr Rgb BLACK = {0, 0, 0}, RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255};
constexpr Rgb WHITE = {255, 255, 255}, MARK = {1, 2, 3};

// A planar frame built pixel by pixel.
struct PlanarFrame {
	int bits, width, height, step_words;
	std::vector<uint8_t> bytes;
	PlanarFrame(int bits_, int width_, int height_, int extra_groups = 0)
		: bits(bits_), width(width_), height(height_), step_words((width_ / 16 + extra_groups) * bits_),
		  bytes(static_cast<size_t>(2 * step_words * height_))
	{
	}
	void Set(int x, int y, int index)
	{
		uint8_t *group = bytes.data() + 2 * step_words * y + 2 * bits * (x / 16);
		for (int p = 0; p < bits; p++) {
			uint8_t *word = group + 2 * p;
			const int bit = 15 - x % 16;
			uint8_t &byte = word[bit >= 8 ? 0 : 1];
			const uint8_t mask = static_cast<uint8_t>(1 << (bit % 8));
			byte = static_cast<uint8_t>(((index >> p) & 1) ? (byte | mask) : (byte & ~mask));
		}
	}
	const uint8_t *End() const { return bytes.data() + bytes.size(); }
};

class ScreenConvertTest : public DisplayTest {
protected:
	// A host surface whose screen area is w x h, filled with MARK.
	void Area(int w, int h, int zoom = 1)
	{
		ASSERT_TRUE(Screen_OpenWindow(w, h, 32, true));
		HostScreen.ScreenArea = {0, 0, static_cast<Uint16>(w), static_cast<Uint16>(h)};
		HostScreen.HostZoomX = HostScreen.HostZoomY = zoom;
		ScreenConvert_RemapPalette();
		SDL_FillRect(HostScreen.Surface, nullptr, SDL_MapRGB(HostScreen.Surface->format, 1, 2, 3));
		ScreenConvert_SetPaletteEntry(0, 255, 0, 0);
		ScreenConvert_SetPaletteEntry(1, 255, 255, 255);
		ScreenConvert_SetPaletteEntry(2, 0, 255, 0);
		ScreenConvert_SetPaletteEntry(3, 0, 0, 255);
		ScreenConvert_SetPaletteEntry(5, 0, 0, 0);
	}
	static Rgb At(int x, int y) { return Display_Pixel(HostScreen.Surface, x, y); }
	static void Convert(const PlanarFrame &f, int hscroll = 0, int left = 0, int right = 0, int upper = 0,
			    int lower = 0)
	{
		ScreenConvert_ConvertFrame(f.bytes.data(), f.End(), f.width, f.height, f.bits,
					   f.step_words - (hscroll ? f.bits : 0), hscroll, left, right, upper, lower);
	}
};

TEST_F(ScreenConvertTest, SampleAndHoldRepeatsTheLastColourOfTheLine)
{
	Area(16, 2);
	PlanarFrame f(4, 16, 2);
	const int indexes[7] = {0, 0, 3, 0, 0, 5, 0};
	for (int x = 0; x < 7; x++)
		f.Set(x, 0, indexes[x]);
	f.Set(15, 0, 2);
	for (bool hold : {false, true}) {
		SCOPED_TRACE(hold);
		ScreenConvert_SetSampleHold(hold);
		Convert(f);
		const Rgb held[8] = {RED, RED, BLUE, BLUE, BLUE, BLACK, BLACK, BLACK};
		const Rgb plain[8] = {RED, RED, BLUE, RED, RED, BLACK, RED, RED};
		for (int x = 0; x < 8; x++)
			EXPECT_EQ(At(x, 0), hold ? held[x] : plain[x]) << "pixel " << x;
		EXPECT_EQ(At(15, 0), GREEN);
		// The next line starts again with index 0.
		EXPECT_EQ(At(0, 1), RED);
		EXPECT_EQ(At(15, 1), RED);
	}
}

TEST_F(ScreenConvertTest, EveryPlaneCountReachesItsPaletteEntries)
{
	for (int bits : {1, 2, 4, 8}) {
		SCOPED_TRACE(bits);
		Area(32, 1);
		for (int i = 0; i < 256; i++)
			ScreenConvert_SetPaletteEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(i),
						      static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55));
		PlanarFrame f(bits, 32, 1);
		auto index = [&](int x) { return x == 31 ? (1 << bits) - 1 : (x * 37 + 5) % (1 << bits); };
		for (int x = 0; x < 32; x++)
			f.Set(x, 0, index(x));
		Convert(f);
		for (int x = 0; x < 32; x++) {
			const int i = index(x);
			EXPECT_EQ(At(x, 0), (Rgb{i, 255 - i, i ^ 0x55})) << "pixel " << x;
		}
	}
}

TEST_F(ScreenConvertTest, TrueColourWidensComponents)
{
	Area(4, 1);
	const uint8_t words[] = {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0x84, 0x10};
	ScreenConvert_ConvertFrame(words, words + sizeof(words), 4, 1, 16, 4, 0, 0, 0, 0, 0);
	EXPECT_EQ(At(0, 0), RED);
	EXPECT_EQ(At(1, 0), GREEN);
	EXPECT_EQ(At(2, 0), BLUE);
	EXPECT_EQ(At(3, 0), (Rgb{132, 130, 132}));
}

// Scroll 5 in 4 planes: each line shows pixels 5..324 of its 21 groups, and
// lines are one group longer than the given step.
TEST_F(ScreenConvertTest, FineScrollShiftsEachLineAndLengthensTheStep)
{
	Area(320, 2);
	PlanarFrame f(4, 320, 2, 1);
	f.Set(4, 0, 2);
	f.Set(5, 0, 1);
	f.Set(324, 0, 3);
	f.Set(325, 0, 2);
	f.Set(5, 1, 3);
	Convert(f, 5);
	EXPECT_EQ(At(0, 0), WHITE);
	EXPECT_EQ(At(1, 0), RED);
	EXPECT_EQ(At(319, 0), BLUE);
	EXPECT_EQ(At(0, 1), BLUE);
}

TEST_F(ScreenConvertTest, DirectPathCentresAndClips)
{
	// 16 x 2 in 19 x 5: one pixel left, two right; one row above, two below.
	Area(19, 5);
	PlanarFrame f(1, 16, 2);
	for (int x = 0; x < 16; x++)
		f.Set(x, 0, 1), f.Set(x, 1, 1);
	Convert(f);
	EXPECT_EQ(At(0, 1), MARK);
	EXPECT_EQ(At(1, 1), WHITE);
	EXPECT_EQ(At(16, 2), WHITE);
	EXPECT_EQ(At(17, 1), MARK);
	EXPECT_EQ(At(1, 0), MARK);
	EXPECT_EQ(At(1, 3), MARK);

	// Borders in colour 0, cut at the area's edge.
	Area(40, 4);
	Convert(f, 0, 8, 32, 1, 3);
	EXPECT_EQ(At(0, 0), RED);  // upper border row
	EXPECT_EQ(At(0, 1), RED);  // left border
	EXPECT_EQ(At(8, 1), WHITE);
	EXPECT_EQ(At(23, 2), WHITE);
	EXPECT_EQ(At(24, 1), RED); // right border, cut to 16 pixels
	EXPECT_EQ(At(39, 3), RED); // one lower border row fits

	// An upper border beyond the area draws nothing.
	Area(640, 480);
	PlanarFrame big(1, 640, 480);
	Convert(big, 0, 0, 0, 500, 0);
	EXPECT_EQ(At(0, 0), MARK);
	EXPECT_EQ(At(639, 479), MARK);
}

TEST_F(ScreenConvertTest, ZoomedPathFillsOrCentresTheArea)
{
	PlanarFrame f(1, 320, 200);
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			f.Set(x, y, 1);
	f.Set(0, 199, 0);
	// 384 x 200 with its borders, zoom 2 x 2: exactly 768 x 400.
	Area(768, 400, 2);
	Convert(f, 0, 32, 32);
	EXPECT_EQ(At(0, 0), RED);
	EXPECT_EQ(At(63, 399), RED);
	EXPECT_EQ(At(64, 0), WHITE);
	EXPECT_EQ(At(703, 1), WHITE);
	EXPECT_EQ(At(704, 0), RED);
	EXPECT_EQ(At(767, 399), RED);
	EXPECT_EQ(At(64, 398), RED);
	EXPECT_EQ(At(65, 399), RED);
	EXPECT_EQ(At(66, 399), WHITE);
	// In 800 x 401: 16 pixels from the left, no row from the top.
	Area(800, 401, 2);
	Convert(f, 0, 32, 32);
	EXPECT_EQ(At(15, 0), MARK);
	EXPECT_EQ(At(16, 0), RED);
	EXPECT_EQ(At(783, 399), RED);
	EXPECT_EQ(At(784, 0), MARK);
	EXPECT_EQ(At(16, 400), MARK);
	// A frame under 16 pixels wide is refused.
	Area(64, 64, 2);
	PlanarFrame narrow(1, 8, 8);
	Convert(narrow);
	EXPECT_EQ(At(32, 32), MARK);
}

// A frame larger than the area is shrunk whole: each host pixel shows the
// mean of the pixels it covers, whether it covers the same number of them
// as its neighbours or not.
TEST_F(ScreenConvertTest, ShrunkFrameShowsTheMeanOfThePixelsEachHostPixelCovers)
{
	PlanarFrame checkered(1, 64, 48), white(1, 64, 48);
	for (int y = 0; y < 48; y++) {
		for (int x = 0; x < 64; x++) {
			checkered.Set(x, y, (x + y) & 1);
			white.Set(x, y, 1);
		}
	}
	const struct {
		const PlanarFrame &frame;
		int area_w, area_h;
		Rgb colour;
	} cases[] = {
		{checkered, 32, 24, {255, 128, 128}}, // red and white, two of each
		{white, 40, 30, WHITE},                // one or two columns and rows a pixel
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.area_w);
		Area(c.area_w, c.area_h);
		Convert(c.frame);
		for (int y = 0; y < c.area_h; y++)
			for (int x = 0; x < c.area_w; x++)
				ASSERT_EQ(At(x, y), c.colour) << x << ", " << y;
	}
}

TEST_F(ScreenConvertTest, PaletteFollowsTheSurfaceFormat)
{
	Area(16, 16);
	ScreenConvert_SetPaletteEntry(7, 10, 20, 30);
	EXPECT_EQ(HostPalette.colours[7][0], 10);
	EXPECT_EQ(HostPalette.colours[7][2], 30);
	// Another channel layout, as after a restore under another host mode.
	SDL_Surface *bgr = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
	SDL_Surface *own = HostScreen.Surface;
	HostScreen.Surface = bgr;
	ScreenConvert_RemapPalette();
	EXPECT_EQ(HostPalette.pixels[7], SDL_MapRGB(bgr->format, 10, 20, 30));
	EXPECT_EQ(HostPalette.pixels[7] & 0xFF, 30u);
	HostScreen.Surface = own;
	SDL_FreeSurface(bgr);
	ScreenConvert_RemapPalette();
	EXPECT_EQ(HostPalette.pixels[7] & 0xFF, 10u);
}

// The colour table travels in the memory snapshot; a restore maps every
// colour again into the host surface.
TEST_F(ScreenConvertTest, SnapshotRestoresTheColoursAndRemapsThem)
{
	Area(16, 16);
	const ConfigRom saved_rom = Config.Rom;
	const std::string dir = TestData_ScratchDir("screenconvert_snapshot");
	snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s",
		 TestTos_WriteSpinning(dir + "/tos.img").c_str());
	CycInt_Clear();
	pending_handler = nullptr; // a clear keeps the previous one
	Video_StartInterrupts(0);  // a running machine's scanline event
	const CpuConfig saved_cpu = current_cpu_config;
	current_cpu_config = pending_cpu_config = cpu_config_cycle_exact_68000(); // the snapshot carries the CPU
	// The snapshot carries the ST RAM a boot gives the configured size.
	const ConfigMemory saved_memory = Config.Memory;
	const uint32_t saved_st_ram = STRamSize;
	Config.Memory.nMemorySize = 1;
	STRamSize = 1u << 20;
	ScreenConvert_SetPaletteEntry(9, 10, 20, 30);
	const std::string path = dir + "/state.sav";
	MemorySnapShot_SaveFile(path.c_str(), false);
	ScreenConvert_SetPaletteEntry(9, 1, 1, 1);

	HostPalette.pixels[9] = 0;
	// The restore resets the machine, which chooses the host mode again.
	MemorySnapShot_RestoreFile(path.c_str(), false);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_EQ(HostPalette.colours[9][0], 10);
	EXPECT_EQ(HostPalette.colours[9][1], 20);
	EXPECT_EQ(HostPalette.colours[9][2], 30);
	ASSERT_NE(HostScreen.Surface, nullptr);
	EXPECT_EQ(HostPalette.pixels[9], SDL_MapRGB(HostScreen.Surface->format, 10, 20, 30));
	Config.Rom = saved_rom;
	Config.Memory = saved_memory;
	STRamSize = saved_st_ram;
	current_cpu_config = pending_cpu_config = saved_cpu;
	CycInt_Clear();
}

// Whatever base the guest set, the conversion reads only emulated memory:
// lines past its end are drawn in colour 0.
TEST_F(ScreenConvertTest, RenderFrameStaysInsideEmulatedMemory)
{
	Area(640, 400);
	const uint32_t base = ATARI_MEMORY_SIZE - 3 * 80 + 8;
	const uint8_t saved[2] = {AtariMemory[base], AtariMemory[base + 80]};
	AtariMemory[base] = 0x80;
	AtariMemory[base + 80] = 0x00;
	const int presents = HostHeadless.presents;
	EXPECT_TRUE(ScreenConvert_RenderFrame(base, 640, 400, 1, 40, 0, 0, 0, 0));
	EXPECT_EQ(HostHeadless.presents, presents + 1);
	EXPECT_EQ(At(0, 0), WHITE);
	EXPECT_EQ(At(0, 3), RED);
	EXPECT_EQ(At(639, 399), RED);
	// A base beyond 16 MB wraps into the image.
	EXPECT_TRUE(ScreenConvert_RenderFrame(base + ATARI_MEMORY_SIZE, 640, 400, 1, 40, 0, 0, 0, 0));
	EXPECT_EQ(At(0, 0), WHITE);
	AtariMemory[base] = saved[0];
	AtariMemory[base + 80] = saved[1];
}

} // namespace
