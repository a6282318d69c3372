// The Falcon's Videl on the running machine: guest ROMs (tests/guest/videl*)
// start a Falcon as its TOS does and set a 2-, 16-, 256-colour or true-colour
// mode on the RGB or the VGA monitor; the host picture shows the mode's
// size, borders and colours. The register side effects and the size rules
// are driven through the I/O dispatch of a Falcon whose ROM only spins, and
// its frames drawn by the frame event.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "iomem.h"
#include "log.h"
#include "memorysnapshot.h"
#include "support/capture.h"
#include "support/desktop.h"
#include "support/display.h"
#include "support/guestmachine.h"
#include "support/gzfile.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/videl.h"

namespace {

constexpr uint32_t DONE = 0x600DF00D; // what the mode ROMs leave at 0x400

// A Falcon with its 68030 at 16 MHz and no DSP, every frame drawn.
void ConfigureFalcon(GuestMachine &machine, int monitor)
{
	ConfigParams &c = machine.Cfg();
	c.System.nModelType = MACHINE_FALCON;
	c.System.nCpuLevel = 3;
	c.System.nCpuFreq = 16;
	c.System.nDSPType = DSP_TYPE_NONE;
	c.Screen.nMonitorType = monitor;
	c.Screen.nFrameSkips = 0;
}

// The 6-bit components of the mode ROMs' palette entry i, widened to 8 bits
// as the Videl shows them.
Rgb RomPaletteColour(int i)
{
	auto widen = [](int x6) { return (x6 << 2) | (x6 >> 4); };
	return {widen(i & 63), widen((i >> 2) & 63), widen(~i & 63)};
}

// A true-colour pixel RRRRRGGGGGGBBBBB widened to 8 bits a component.
Rgb TrueColour(int r5, int g6, int b5) { return {r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2}; }

struct ModeCase {
	const char *rom;
	int monitor;
	int bpp;
	int width, height;                    // the picture
	int left, right, upper, lower;        // the border
	int surface_w, surface_h;             // the host surface, status bar included
};

// The modes of tests/guest/videl*_rom.s. On the RGB monitor the registers
// give a border of 16 pixels left and right and 8 lines above and below;
// the host mode doubles the lines of a 200-line picture, and both the lines
// and the pixels of a 320-pixel one. The VGA lists have no border.
constexpr ModeCase Modes[] = {
	{"videl2_rom",   MONITOR_TYPE_RGB, 1,  640, 200, 16, 16, 8, 8, 672, 468},
	{"videl2_rom",   MONITOR_TYPE_VGA, 1,  640, 480, 0,  0,  0, 0, 640, 516},
	{"videl16_rom",  MONITOR_TYPE_RGB, 4,  640, 200, 16, 16, 8, 8, 672, 468},
	{"videl16_rom",  MONITOR_TYPE_VGA, 4,  640, 480, 0,  0,  0, 0, 640, 516},
	{"videl256_rom", MONITOR_TYPE_RGB, 8,  640, 200, 16, 16, 8, 8, 672, 468},
	{"videl256_rom", MONITOR_TYPE_VGA, 8,  640, 480, 0,  0,  0, 0, 640, 516},
	{"videltc_rom",  MONITOR_TYPE_RGB, 16, 320, 200, 16, 16, 8, 8, 704, 468},
	{"videltc_rom",  MONITOR_TYPE_VGA, 16, 320, 240, 0,  0,  0, 0, 640, 516},
};

// Reads the host picture of a mode by the coordinates of the emulated one,
// borders included; the picture fills the area above the status bar.
class HostPicture {
public:
	explicit HostPicture(const ModeCase &m) : mode(m), s(HostScreen.Surface)
	{
		total_w = m.left + m.width + m.right;
		total_h = m.upper + m.height + m.lower;
		zoom_x = HostScreen.ScreenArea.w / total_w;
		zoom_y = HostScreen.ScreenArea.h / total_h;
	}
	bool FillsTheArea() const
	{
		return zoom_x * total_w == HostScreen.ScreenArea.w && zoom_y * total_h == HostScreen.ScreenArea.h;
	}
	Rgb At(int x, int y) const { return Display_Pixel(s, x * zoom_x, y * zoom_y); }
	Rgb Picture(int x, int y) const { return At(mode.left + x, mode.upper + y); }

	const ModeCase &mode;
	SDL_Surface *s;
	int total_w, total_h, zoom_x, zoom_y;
};

class VidelTest : public DisplayTest {
protected:
	// Boots the ROM and runs until it has set its mode and seen two frames,
	// then one frame more, which draws the picture.
	void RunMode(GuestMachine &machine, const ModeCase &m)
	{
		ConfigureFalcon(machine, m.monitor);
		StartScreen();
		ASSERT_TRUE(machine.BootRom(m.rom));
		for (int frame = 0; frame < 100 && machine.ReadLong(0x400) != DONE; frame++)
			machine.RunVbls(1);
		ASSERT_EQ(machine.ReadLong(0x400), DONE);
		machine.RunVbls(1);
	}

	// The picture of the mode ROMs: bands of 16 pixels in their colours, or
	// the true-colour gradients.
	static void CheckPicture(const HostPicture &p)
	{
		const ModeCase &m = p.mode;
		for (int y : {0, 31, 32, m.height / 2, m.height - 1}) {
			if (m.bpp == 16) {
				for (int x = 0; x < m.width; x += 7) {
					SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
					ASSERT_EQ(p.Picture(x, y), TrueColour(x & 31, y & 63, (x >> 5) & 31));
				}
				continue;
			}
			for (int g = 0; g < m.width / 16; g++) {
				SCOPED_TRACE(testing::Message() << "group " << g << " of line " << y);
				const Rgb want = RomPaletteColour((g + 1 + 40 * (y / 32)) & ((1 << m.bpp) - 1));
				ASSERT_EQ(p.Picture(16 * g, y), want);
				ASSERT_EQ(p.Picture(16 * g + 15, y), want);
			}
		}
	}

	// The border in colour 0 of the Falcon palette, on all four sides.
	static void CheckBorder(const HostPicture &p)
	{
		const ModeCase &m = p.mode;
		const Rgb border = RomPaletteColour(0);
		for (int y = 0; y < p.total_h; y += 5) {
			if (m.left) {
				ASSERT_EQ(p.At(m.left - 1, y), border) << "left, line " << y;
			}
			if (m.right) {
				ASSERT_EQ(p.At(p.total_w - m.right, y), border) << "right, line " << y;
			}
		}
		for (int x = 0; x < p.total_w; x += 5) {
			if (m.upper) {
				ASSERT_EQ(p.At(x, m.upper - 1), border) << "top, pixel " << x;
			}
			if (m.lower) {
				ASSERT_EQ(p.At(x, p.total_h - m.lower), border) << "bottom, pixel " << x;
			}
		}
	}
};

TEST_F(VidelTest, EachModeShowsItsPictureOnBothMonitors)
{
	for (const ModeCase &m : Modes) {
		SCOPED_TRACE(testing::Message() << m.rom << (m.monitor == MONITOR_TYPE_VGA ? " on VGA" : " on RGB"));
		GuestMachine machine;
		RunMode(machine, m);
		SDL_Surface *s = HostScreen.Surface;
		ASSERT_EQ(s->w, m.surface_w);
		ASSERT_EQ(s->h, m.surface_h);
		// The line count of the frame: just after its start, then later (a
		// frame has 313 lines).
		const uint16_t at_start = machine.ReadWord(0x408), later = machine.ReadWord(0x40A);
		EXPECT_LE(at_start, 2);
		EXPECT_GT(later, at_start + 5);
		EXPECT_LT(later, 313);
		const HostPicture picture(m);
		ASSERT_TRUE(picture.FillsTheArea()) << picture.zoom_x << " x " << picture.zoom_y;
		CheckBorder(picture);
		CheckPicture(picture);
	}
}

// A 200-line picture keeps its doubled lines when the doubled frame exceeds
// the maximum height: its pixels stay as high as they are wide.
TEST_F(VidelTest, A200LinePictureIsDoubledAlsoBeyondTheMaximumHeight)
{
	const ModeCase &m = Modes[2]; // 16 colours on RGB: 672 x 216 with its border
	GuestMachine machine;
	machine.Cfg().Screen.nMaxWidth = 832;
	machine.Cfg().Screen.nMaxHeight = 400;
	RunMode(machine, m);
	EXPECT_EQ(HostScreen.HostZoomX, 1);
	EXPECT_EQ(HostScreen.HostZoomY, 2);
	ASSERT_EQ(HostScreen.Surface->w, m.surface_w);
	ASSERT_EQ(HostScreen.Surface->h, m.surface_h);
	const HostPicture picture(m);
	ASSERT_TRUE(picture.FillsTheArea()) << picture.zoom_x << " x " << picture.zoom_y;
	CheckBorder(picture);
	CheckPicture(picture);
}

// A snapshot brings back the picture's host mode, not that of the reset
// which the restore runs first: the next frame sees the saved picture size
// as the one in use and would keep the wrong mode.
TEST_F(VidelTest, SnapshotBringsBackThePicturesHostMode)
{
	const ModeCase &saved = Modes[2]; // 16 colours on RGB
	const std::string path = TestData_ScratchDir("videl_snapshot") + "/state.sav";
	GuestMachine machine;
	RunMode(machine, saved);
	MemorySnapShot_SaveFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());

	GuestMachine other;
	RunMode(other, Modes[1]); // 2 colours on VGA
	ASSERT_EQ(HostScreen.Surface->w, 640);
	MemorySnapShot_RestoreFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_EQ(HostScreen.Surface->w, saved.surface_w);
	EXPECT_EQ(HostScreen.Surface->h, saved.surface_h);
	other.RunVbls(1);
	const HostPicture picture(saved);
	ASSERT_TRUE(picture.FillsTheArea());
	CheckPicture(picture);
}

// A Videl block holding a size no frame leaves is refused, and the machine
// runs on with its picture: a host size of 0 would divide by zero where the
// host mode is chosen (at the restore, and at every start that restores an
// auto-save holding it).
TEST_F(VidelTest, ASnapshotWithImpossibleSizesIsRefused)
{
	const ModeCase &mode = Modes[2];
	const TestData_Scratch scratch("videl_sizes");
	const std::string path = scratch.dir + "/state.sav", damaged = scratch.dir + "/damaged.sav";
	GuestMachine machine;
	RunMode(machine, mode);
	MemorySnapShot_SaveFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	// The block as the save writes it: its sizes from byte 8 on, 16 bits
	// each, little-endian.
	std::vector<uint8_t> block = {Videl.StShiftInUse, Videl.MonitorConfig, Videl.MonitorBits, 0};
	for (int i = 0; i < 4; i++)
		block.push_back(static_cast<uint8_t>(Videl.ScreenAddress >> (8 * i)));
	for (const int v : {int{Videl.LeftBorder}, int{Videl.RightBorder}, int{Videl.UpperBorder}, int{Videl.LowerBorder},
	                    int{Videl.LineWidth}, int{Videl.DisplayHeight}, int{Videl.HostWidth}, int{Videl.HostHeight}}) {
		block.push_back(static_cast<uint8_t>(v));
		block.push_back(static_cast<uint8_t>(v >> 8));
	}
	const std::vector<uint8_t> stream = TestGz_Read(path);
	const auto found = std::search(stream.begin(), stream.end(), block.begin(), block.end());
	ASSERT_NE(found, stream.end());
	const struct {
		const char *what;
		int offset;
		uint16_t value;
	} rows[] = {
		{"host width 0", 20, 0},
		{"host height 0", 22, 0},
		{"a negative left border", 8, 0xFFFF},
		{"a lower border past the vertical counters", 14, 0x800},
		{"a line wider than VWRAP gives", 16, 0x4000},
		{"a display height past the vertical counters", 18, 0x800},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		std::vector<uint8_t> bytes = stream;
		const size_t at = static_cast<size_t>(found - stream.begin()) + static_cast<size_t>(row.offset);
		bytes[at] = static_cast<uint8_t>(row.value);
		bytes[at + 1] = static_cast<uint8_t>(row.value >> 8);
		ASSERT_TRUE(TestGz_Write(damaged, bytes));
		MemorySnapShot_RestoreFile(damaged.c_str(), false);
		EXPECT_TRUE(MemorySnapShot_HasFailed());
		machine.RunVbls(2);
		EXPECT_EQ(HostScreen.Surface->w, mode.surface_w);
		EXPECT_EQ(HostScreen.Surface->h, mode.surface_h);
	}
}

// The program's own start on `--machine falcon`: the last frame of its AVI
// recording shows the 16-colour picture on the VGA monitor.
TEST(VidelSystem, DovrinOnTheFalconShowsTheVidelsPicture)
{
	const DovrinRun run = Desktop_RunDovrinOnRom("videl16_rom", 30, "dummy", "", "--machine falcon --monitor vga --dsp none");
	ASSERT_EQ(run.status, 0) << run.output;
	ASSERT_TRUE(run.last.ok) << run.output;
	EXPECT_EQ(run.frames, 30);
	ASSERT_EQ(run.last.width, 640);
	ASSERT_EQ(run.last.height, 516);
	for (int y : {0, 479}) {
		for (int g = 0; g < 40; g++) {
			SCOPED_TRACE(testing::Message() << "group " << g << " of line " << y);
			const Rgb want = RomPaletteColour((g + 1 + 40 * (y / 32)) & 15);
			for (int x : {16 * g, 16 * g + 15})
				ASSERT_EQ((Rgb{run.last.R(x, y), run.last.G(x, y), run.last.B(x, y)}), want);
		}
	}
}

/*-----------------------------------------------------------------------*/
/* Registers and size rules on a Falcon whose ROM spins */

class VidelRegisterTest : public VidelTest {
protected:
	void Boot(GuestMachine &machine, int monitor, bool overscan = true)
	{
		ConfigureFalcon(machine, monitor);
		machine.Cfg().Screen.bAllowOverscan = overscan;
		StartScreen();
		ASSERT_TRUE(machine.BootTos(TestTos_WriteSpinning(TestData_ScratchDir("videl_spin") + "/tos.img")));
	}
};

struct Access {
	int size;
	uint32_t address, value;
};

void Write(const Access &w)
{
	if (w.size == 1)
		IoMem_bput(w.address, w.value);
	else if (w.size == 2)
		IoMem_wput(w.address, w.value);
	else
		IoMem_lput(w.address, w.value);
}

void Words(std::initializer_list<std::pair<uint32_t, uint32_t>> writes)
{
	for (const auto &[address, value] : writes)
		IoMem_wput(address, value);
}

uint32_t Read(int size, uint32_t address)
{
	return size == 1 ? IoMem_bget(address) : size == 2 ? IoMem_wget(address) : IoMem_lget(address);
}

// What a write leaves in the registers.
TEST_F(VidelRegisterTest, WritesLeaveTheRegistersAsTheVidelDoes)
{
	struct Case {
		const char *what;
		int monitor;
		std::vector<Access> writes;
		Access read; // size, address, the value expected
	};
	const Case cases[] = {
		{"a colour byte fills both halves", MONITOR_TYPE_RGB, {{1, 0xFF8241, 0x77}}, {2, 0xFF8240, 0x0777}},
		{"a colour word keeps 12 bits", MONITOR_TYPE_RGB, {{2, 0xFF825E, 0xFFFF}}, {2, 0xFF825E, 0x0FFF}},
		{"a long writes two colours", MONITOR_TYPE_RGB, {{4, 0xFF8240, 0xF777F888}}, {4, 0xFF8240, 0x07770888}},
		{"a Falcon colour keeps 6 bits a component", MONITOR_TYPE_RGB, {{4, 0xFF9800, 0xFFFFFFFF}},
		 {4, 0xFF9800, 0xFCFC00FC}},
		{"a byte of the last Falcon colour", MONITOR_TYPE_RGB, {{1, 0xFF9BFE, 0xFF}}, {1, 0xFF9BFE, 0x00}},
		{"the monitor type is read only (VGA, 1 MB)", MONITOR_TYPE_VGA, {{1, 0xFF8006, 0x12}}, {1, 0xFF8006, 0x86}},
		{"a middle base byte clears the low one", MONITOR_TYPE_RGB, {{1, 0xFF820D, 0x40}, {1, 0xFF8203, 0x12}},
		 {1, 0xFF820D, 0x00}},
		{"a low base byte keeps the others", MONITOR_TYPE_RGB,
		 {{1, 0xFF8201, 0x03}, {1, 0xFF8203, 0x12}, {1, 0xFF820D, 0x40}}, {4, 0xFF8200, 0xFF03FF12}},
		{"the screen counter reads 0", MONITOR_TYPE_RGB, {{1, 0xFF8205, 0x12}}, {1, 0xFF8205, 0x00}},
		{"sync bit 1 is set for a colour monitor", MONITOR_TYPE_RGB, {{1, 0xFF820A, 0x00}}, {1, 0xFF820A, 0x02}},
		{"sync bit 1 is clear for the monochrome one", MONITOR_TYPE_MONO, {{1, 0xFF820A, 0x02}},
		 {1, 0xFF820A, 0x00}},
		{"ST shift keeps two bits", MONITOR_TYPE_RGB, {{1, 0xFF8260, 0xFE}}, {1, 0xFF8260, 0x02}},
		{"ST low on VGA: 80 words a line", MONITOR_TYPE_VGA, {{1, 0xFF8260, 0x00}}, {2, 0xFF8210, 80}},
		{"ST low on VGA: doubled lines", MONITOR_TYPE_VGA, {{1, 0xFF8260, 0x00}}, {2, 0xFF82C2, 5}},
		{"ST medium on VGA", MONITOR_TYPE_VGA, {{1, 0xFF8260, 0x01}}, {2, 0xFF82C2, 9}},
		{"ST medium on RGB", MONITOR_TYPE_RGB, {{1, 0xFF8260, 0x01}}, {2, 0xFF82C2, 4}},
		{"ST high on VGA: 40 words a line", MONITOR_TYPE_VGA, {{1, 0xFF8260, 0x02}}, {2, 0xFF8210, 40}},
		{"ST high on VGA", MONITOR_TYPE_VGA, {{1, 0xFF8260, 0x02}}, {2, 0xFF82C2, 8}},
		{"ST high on RGB", MONITOR_TYPE_RGB, {{1, 0xFF8260, 0x02}}, {2, 0xFF82C2, 6}},
		{"ST high on mono", MONITOR_TYPE_MONO, {{2, 0xFF82C2, 0x1234}, {1, 0xFF8260, 0x02}}, {2, 0xFF82C2, 0}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		GuestMachine machine;
		Boot(machine, c.monitor);
		for (const Access &w : c.writes)
			Write(w);
		const uint32_t got = Read(c.read.size, c.read.address);
		EXPECT_EQ(got, c.read.value) << std::hex << got;
	}
}

// The picture's size, depth and border from the registers, as the next
// frame takes them.
TEST_F(VidelRegisterTest, TheNextFrameTakesThePictureFromTheRegisters)
{
	struct Case {
		const char *what;
		int monitor;
		bool overscan;
		std::vector<Access> writes;
		int width, height, bpp, left, right, upper, lower;
	};
	const Case cases[] = {
		// 800 half-lines, halved without line doubling, halved again for
		// the doubled lines of VDM 5.
		{"ST low on VGA", MONITOR_TYPE_VGA, false,
		 {{2, 0xFF82A8, 0x008F}, {2, 0xFF82AA, 0x03AF}, {1, 0xFF8260, 0}}, 320, 200, 4, 0, 0, 0, 0},
		// ST high sets line mode 0 on this monitor: the lines are halved.
		{"ST high on mono: no border", MONITOR_TYPE_MONO, true,
		 {{2, 0xFF82A6, 0x0010}, {2, 0xFF82A8, 0x0020}, {2, 0xFF82AA, 0x0340}, {2, 0xFF82C2, 0x0002},
		  {1, 0xFF8260, 2}}, 640, 400, 1, 0, 0, 0, 0},
		{"true colour 640 wide", MONITOR_TYPE_RGB, false,
		 {{2, 0xFF8210, 640}, {2, 0xFF82A8, 0x0040}, {2, 0xFF82AA, 0x01D0}, {2, 0xFF82C2, 0x0004},
		  {2, 0xFF8266, 0x0100}}, 640, 200, 16, 0, 0, 0, 0},
		{"256 colours", MONITOR_TYPE_RGB, false,
		 {{2, 0xFF8210, 160}, {2, 0xFF82A8, 0x0040}, {2, 0xFF82AA, 0x01D0}, {2, 0xFF8266, 0x0010}},
		 320, 200, 8, 0, 0, 0, 0},
		// hdb_offset = (50 x 4 + 64) / 4 + 1 = 67; left = (67 + 0x50 - 0x10) / 4;
		// right = (0x60 - 136 / 4 - 0x10) / 4 = 11; upper = (0x50 - 0x40) / 2.
		{"RGB border", MONITOR_TYPE_RGB, true,
		 {{2, 0xFF8210, 80}, {2, 0xFF8286, 0x0010}, {2, 0xFF8288, 0x0050}, {2, 0xFF8284, 0x0060},
		  {2, 0xFF828A, 0x0010}, {2, 0xFF82A6, 0x0040}, {2, 0xFF82A8, 0x0050}, {2, 0xFF82AA, 0x01E0},
		  {2, 0xFF82A4, 0x01F0}, {2, 0xFF82C2, 0}, {2, 0xFF8266, 0}}, 320, 200, 4, 32, 11, 8, 8},
		{"the same without overscan", MONITOR_TYPE_RGB, false,
		 {{2, 0xFF8210, 80}, {2, 0xFF8286, 0x0010}, {2, 0xFF8288, 0x0050}, {2, 0xFF8284, 0x0060},
		  {2, 0xFF828A, 0x0010}, {2, 0xFF82A6, 0x0040}, {2, 0xFF82A8, 0x0050}, {2, 0xFF82AA, 0x01E0},
		  {2, 0xFF82A4, 0x01F0}, {2, 0xFF82C2, 0}, {2, 0xFF8266, 0}}, 320, 200, 4, 0, 0, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		GuestMachine machine;
		Boot(machine, c.monitor, c.overscan);
		for (const Access &w : c.writes)
			Write(w);
		machine.RunVbls(1);
		EXPECT_EQ(Videl.LineWidth, c.width);
		EXPECT_EQ(Videl.DisplayHeight, c.height);
		EXPECT_EQ(Videl.Bpp, c.bpp);
		EXPECT_EQ(Videl.LeftBorder, c.left);
		EXPECT_EQ(Videl.RightBorder, c.right);
		EXPECT_EQ(Videl.UpperBorder, c.upper);
		EXPECT_EQ(Videl.LowerBorder, c.lower);
		EXPECT_EQ(Videl.HostWidth, c.width + c.left + c.right);
		EXPECT_EQ(Videl.HostHeight, c.height + c.upper + c.lower);
	}
}

// A display end before its start keeps the picture's lines, frame after
// frame; a picture of fewer than 32 lines is not drawn.
TEST_F(VidelRegisterTest, ImpossibleVerticalRegistersKeepOrSkipThePicture)
{
	GuestMachine machine;
	Boot(machine, MONITOR_TYPE_RGB, false);
	Words({{0xFF8210, 160}, {0xFF82A8, 0x0040}, {0xFF82AA, 0x01D0}, {0xFF8266, 0}});
	machine.RunVbls(1);
	ASSERT_EQ(Videl.DisplayHeight, 200);
	IoMem_wput(0xFF82AA, 0x0020);
	machine.RunVbls(4);
	EXPECT_EQ(Videl.DisplayHeight, 200);
	EXPECT_EQ(HostScreen.Surface->h, 436) << "the host mode of 640 x 200, lines doubled";

	// 30 half-lines: 15 lines; the host mode follows, nothing is drawn.
	IoMem_wput(0xFF82AA, 0x005E);
	EXPECT_FALSE(Videl_RenderFrame());
	EXPECT_EQ(Videl.HostHeight, 15);
	Display_SetPixel(HostScreen.Surface, 0, 0, {1, 2, 3});
	machine.RunVbls(1);
	EXPECT_EQ(Display_Pixel(HostScreen.Surface, 0, 0), (Rgb{1, 2, 3}));
}

// The host palette: the STE-compatible registers in ST shift mode (the top
// bit of each field is the lowest bit of the level), else the Falcon
// palette; in true colour only the border colour, taken again every frame.
TEST_F(VidelRegisterTest, TheHostPaletteComesFromTheModesPalette)
{
	struct Case {
		const char *what;
		std::vector<Access> writes;
		int index;
		Rgb colour;
	};
	const Case cases[] = {
		{"STE red 15", {{1, 0xFF8260, 0}, {2, 0xFF8242, 0x0F00}}, 1, {255, 0, 0}},
		{"STE red 1", {{1, 0xFF8260, 0}, {2, 0xFF8242, 0x0800}}, 1, {17, 0, 0}},
		{"STE red 14", {{1, 0xFF8260, 0}, {2, 0xFF8242, 0x0700}}, 1, {238, 0, 0}},
		{"STE green 1, blue 2", {{1, 0xFF8260, 0}, {2, 0xFF825E, 0x0081}}, 15, {0, 17, 34}},
		{"Falcon entry 15 in 16 colours", {{2, 0xFF8266, 0}, {4, 0xFF983C, 0x80400020}}, 15, {0x82, 0x41, 0x20}},
		{"Falcon entry 255 in 256 colours", {{2, 0xFF8266, 0x0010}, {4, 0xFF9BFC, 0xFCFC00FC}}, 255,
		 {255, 255, 255}},
		{"true colour: the border", {{2, 0xFF8266, 0x0100}, {4, 0xFF9800, 0x00FC0000}}, 0, {0, 255, 0}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		GuestMachine machine;
		Boot(machine, MONITOR_TYPE_RGB);
		Words({{0xFF8210, 80}, {0xFF82A8, 0x0040}, {0xFF82AA, 0x01D0}});
		for (const Access &w : c.writes)
			Write(w);
		machine.RunVbls(1);
		const auto &rgb = HostPalette.colours[c.index];
		EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), c.colour);
	}

	GuestMachine machine;
	Boot(machine, MONITOR_TYPE_RGB);
	Words({{0xFF8210, 320}, {0xFF82A8, 0x0040}, {0xFF82AA, 0x01D0}, {0xFF8266, 0x0100}});
	IoMem_lput(0xFF9800, 0xFC000000);
	machine.RunVbls(1);
	EXPECT_EQ(HostPalette.colours[0][0], 255);
	IoMem_lput(0xFF9800, 0x000000FC);
	machine.RunVbls(1);
	EXPECT_EQ(HostPalette.colours[0][0], 0);
	EXPECT_EQ(HostPalette.colours[0][2], 255) << "the border colour of the next frame";
}

// The trace lines of the register writes under the videl flag.
TEST_F(VidelRegisterTest, RegisterWritesAreTraced)
{
	GuestMachine machine;
	Boot(machine, MONITOR_TYPE_RGB);
	const uint64_t saved_flags = TraceFlags;
	IoMem_bput(0xFF8201, 0x01);
	FileCapture trace(TraceFile);
	TraceFlags = TRACE_VIDEL;
	const struct {
		Access write;
		const char *line;
	} cases[] = {
		{{2, 0xFF8280, 0x1234}, "Videl : $ff8280 Horizontal Hold Counter (HHC) write: 0x1234\n"},
		{{2, 0xFF82C2, 0x0008}, "Videl : $ff82c2 Video Mode (VDM) write: 0x0008\n"},
		{{1, 0xFF8260, 0x05}, "Videl : $ff8260 ST Shift Mode (STSHIFT) write: 0x05\n"},
		{{1, 0xFF820A, 0x00}, "Videl : $ff820a Sync Mode write: 0x00\n"},
		{{1, 0xFF8203, 0x80}, "Videl : $ff8203 Screen base write: 0x80\t (screen: 0x18000)\n"},
		{{1, 0xFF8006, 0x00}, "Videl : $ff8006 Monitor and memory conf write (Read only)\n"},
	};
	for (const auto &c : cases) {
		Write(c.write);
		EXPECT_EQ(trace.Take(), c.line);
	}
	TraceFlags = saved_flags;
}

TEST_F(VidelRegisterTest, TheDebuggerShowsTheRegisters)
{
	GuestMachine machine;
	Boot(machine, MONITOR_TYPE_VGA);
	FILE *out = tmpfile();
	ASSERT_NE(out, nullptr);
	Videl_Info(out, 0);
	machine.Cfg().System.nModelType = MACHINE_TT;
	Videl_Info(out, 0);
	rewind(out);
	std::string text;
	for (int ch; (ch = fgetc(out)) != EOF;)
		text += static_cast<char>(ch);
	fclose(out);
	EXPECT_EQ(text.substr(0, text.find('\n') + 1), "$FF8006.b : monitor type                     : 86\n");
	EXPECT_NE(text.find("\n\n$FF82C0.w : VCO - Video control              : 0000\n"
			    "$FF82C2.w : VMD - Video mode                 : 0000\n"
			    "\n-------------------------\nVideo base  : "),
		  std::string::npos)
	    << text;
	EXPECT_NE(text.find("Video count : 00000000\n"), std::string::npos);
	EXPECT_EQ(text.substr(text.size() - 23), "Not Falcon - no Videl!\n");
}

} // namespace
