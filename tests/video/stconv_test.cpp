// ST/STE frame conversion: known frame copies converted to exact host
// pixels in each resolution, the block-by-block update, the unchanged frame
// and the Spectrum 512 path.
#include "video/screen.h"

#include <cstring>

#include "host/hostdisplay.h"
#include "support/display.h"
#include "video/screenconvert.h"
#include "video/video.h"
#include "video/videostate.h"

extern bool QuitRequested;

namespace {

constexpr Rgb BLACK = {0, 0, 0}, RED = {238, 0, 0}, GREEN = {0, 238, 0}, BLUE = {0, 0, 238};
constexpr Rgb GREY = {238, 238, 238}, WHITE = {255, 255, 255}, MAGENTA = {238, 0, 238};

void PutWord(uint8_t *p, uint16_t w)
{
	p[0] = static_cast<uint8_t>(w >> 8);
	p[1] = static_cast<uint8_t>(w);
}

// Plane words of one 16-pixel block of a display line in the current copy.
void SetLowBlock(int line, int block, uint16_t w0, uint16_t w1 = 0, uint16_t w2 = 0, uint16_t w3 = 0)
{
	uint8_t *p = FrameCopy.CurrentCopy + LineByteOffsets[line] + LeftBorderPixels / 2 + 8 * block;
	PutWord(p, w0);
	PutWord(p + 2, w1);
	PutWord(p + 4, w2);
	PutWord(p + 6, w3);
}

void SetMediumGroup(int line, int group, uint16_t w0, uint16_t w1)
{
	uint8_t *p = FrameCopy.CurrentCopy + LineByteOffsets[line] + LeftBorderPixels / 2 + 4 * group;
	PutWord(p, w0);
	PutWord(p + 2, w1);
}

// What the video does at the start of a frame that repeats the last one.
void RepeatLastFrame() { memcpy(FrameCopy.CurrentCopy, FrameCopy.PreviousCopy, FRAME_COPY_BYTES); }

class StConvTest : public DisplayTest {
protected:
	// overscan off: the 320 x 200 or 640 x 400 picture without borders
	void Start(int max_w, int max_h, int monitor = MONITOR_TYPE_RGB)
	{
		Config.Screen.bAllowOverscan = false;
		Config.Screen.nMaxWidth = max_w;
		Config.Screen.nMaxHeight = max_h;
		Config.Screen.nMonitorType = monitor;
		MonoMonitor = monitor == MONITOR_TYPE_MONO; // as the video's timing set up takes it
		StartScreen();
		memset(FrameCopy.CurrentCopy, 0, FRAME_COPY_BYTES);
		memset(FrameCopy.PreviousCopy, 0, FRAME_COPY_BYTES);
		// Line 0 loads the whole palette.
		const uint16_t palette[16] = {0x000, 0x700, 0x070, 0x707, 0x007, 0, 0, 0, 0x777, 0, 0, 0, 0, 0, 0, 0xFFF};
		memcpy(LinePaletteTable[0], palette, sizeof(palette));
		LineFlagWords[0] = 0xFFFF;
	}
	static Rgb At(int x, int y) { return Display_Pixel(HostScreen.Surface, x, y); }
};

TEST_F(StConvTest, ColourRegisterValuesToHostColours)
{
	Start(832, 588);
	struct Case {
		uint16_t colour;
		Rgb rgb;
	};
	// Bit 3 of each STE nibble is the least significant bit of the level.
	const Case cases[] = {
		{0x000, {0, 0, 0}},      {0x700, {238, 0, 0}},    {0x070, {0, 238, 0}},  {0x007, {0, 0, 238}},
		{0x800, {17, 0, 0}},     {0x080, {0, 17, 0}},     {0x008, {0, 0, 17}},   {0x111, {34, 34, 34}},
		{0x999, {51, 51, 51}},   {0xFFF, {255, 255, 255}}, {0x777, {238, 238, 238}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.colour);
		Uint8 r, g, b;
		SDL_GetRGB(StColourToHost[c.colour], HostScreen.Surface->format, &r, &g, &b);
		EXPECT_EQ((Rgb{r, g, b}), c.rgb);
	}
}

TEST_F(StConvTest, LowResolutionOneToOne)
{
	Start(600, 400);
	ASSERT_EQ(HostScreen.StConverters[0], StConv_Low320);
	// Pixels 0-4: colours 1, 2, 4, 8 and 15; the rest colour 0.
	SetLowBlock(29, 0, 0x8800, 0x4800, 0x2800, 0x1800);
	// The last pixel of the last display line.
	SetLowBlock(228, 19, 0x0001);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	const Rgb first[] = {RED, GREEN, BLUE, GREY, WHITE, BLACK};
	for (int x = 0; x < 6; x++)
		EXPECT_EQ(At(x, 0), first[x]) << "pixel " << x;
	EXPECT_EQ(At(319, 199), RED);
	EXPECT_EQ(At(318, 199), BLACK);
	EXPECT_EQ(At(0, 1), BLACK);
}

TEST_F(StConvTest, LowResolutionDoubledAndTvLines)
{
	for (int monitor : {MONITOR_TYPE_RGB, MONITOR_TYPE_TV}) {
		SCOPED_TRACE(monitor);
		Start(832, 588, monitor);
		ASSERT_EQ(HostScreen.StConverters[0], StConv_LowDoubled640);
		SetLowBlock(29, 0, 0x8000, 0x4000); // pixel 0 colour 1, pixel 1 colour 2
		SetLowBlock(30, 1, 0x0000, 0x0000, 0x0001); // line 1, pixel 31 colour 4
		EXPECT_TRUE(Screen_DrawStFrame(false));
		const bool tv = monitor == MONITOR_TYPE_TV;
		EXPECT_EQ(At(0, 0), RED);
		EXPECT_EQ(At(1, 0), RED);
		EXPECT_EQ(At(2, 0), GREEN);
		EXPECT_EQ(At(3, 0), GREEN);
		EXPECT_EQ(At(4, 0), BLACK);
		EXPECT_EQ(At(0, 1), tv ? BLACK : RED);
		EXPECT_EQ(At(62, 2), BLUE);
		EXPECT_EQ(At(63, 2), BLUE);
		EXPECT_EQ(At(63, 3), tv ? BLACK : BLUE);
		EXPECT_EQ(At(61, 2), BLACK);
		Screen_UnInit();
	}
}

TEST_F(StConvTest, MediumResolutionFrameReselectsTheHostMode)
{
	Start(600, 400); // a 320-pixel host mode until the frame says otherwise
	for (uint32_t &flags : LineFlagWords) // the video marks each line's resolution
		flags |= 1u << 16;
	SetMediumGroup(29, 0, 0x8000, 0xC000); // pixel 0 colour 3, pixel 1 colour 2
	SetMediumGroup(29, 39, 0x0001, 0x0000); // pixel 639 colour 1
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(ScreenStRes, 1);
	ASSERT_EQ(HostScreen.Surface->w, 640);
	EXPECT_EQ(HostScreen.HostZoomY, 2);
	EXPECT_EQ(At(0, 0), MAGENTA);
	EXPECT_EQ(At(1, 0), GREEN);
	EXPECT_EQ(At(2, 0), BLACK);
	EXPECT_EQ(At(0, 1), MAGENTA);
	EXPECT_EQ(At(639, 0), RED);
	EXPECT_EQ(At(639, 1), RED);
}

// A frame with one medium line is drawn at 640: the low lines doubled, the
// medium line 1:1.
TEST_F(StConvTest, MixedFrameDrawsLowLinesDoubledAndMediumLinesAsThey)
{
	Start(832, 588);
	LineFlagWords[100] = 1u << 18 | 1u << 16;
	SetLowBlock(29, 0, 0x8000);
	SetMediumGroup(100, 0, 0x8000, 0x0000);
	SetLowBlock(101, 0, 0x8000);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(ScreenStRes, 1);
	const int row100 = 2 * (100 - 29);
	EXPECT_EQ(At(0, 0), RED);
	EXPECT_EQ(At(1, 0), RED);
	EXPECT_EQ(At(0, row100), RED);
	EXPECT_EQ(At(1, row100), BLACK); // medium: one host pixel per pixel
	EXPECT_EQ(At(1, row100 + 1), BLACK);
	EXPECT_EQ(At(1, row100 + 2), RED);
	EXPECT_TRUE(LineFlagWords[100] & LINE_RES_CHANGED);
}

TEST_F(StConvTest, MonochromeThroughTheGenericConverter)
{
	Start(832, 588, MONITOR_TYPE_MONO);
	ScreenStRes = 2;
	ScreenConvert_SetPaletteEntry(0, 255, 255, 255);
	ScreenConvert_SetPaletteEntry(1, 0, 0, 0);
	FrameCopy.CurrentCopy[0] = 0x80;
	FrameCopy.CurrentCopy[80 + 79] = 0x01; // line 1, pixel 639
	FrameCopy.CurrentCopy[399 * 80] = 0x40; // line 399, pixel 1
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(At(0, 0), BLACK);
	EXPECT_EQ(At(1, 0), WHITE);
	EXPECT_EQ(At(639, 1), BLACK);
	EXPECT_EQ(At(638, 1), WHITE);
	EXPECT_EQ(At(1, 399), BLACK);
	EXPECT_EQ(At(0, 399), WHITE);
}

// A frame like the last presented one converts nothing and is not
// presented; a changed block is converted alone.
TEST_F(StConvTest, OnlyChangedBlocksAreConvertedAndAnUnchangedFrameIsNotPresented)
{
	Start(600, 400);
	SetLowBlock(50, 2, 0x8000);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	RepeatLastFrame();
	Screen_DrawStFrame(false); // the status bar settles
	RepeatLastFrame();
	const int presents = HostHeadless.presents;
	uint8_t *current = FrameCopy.CurrentCopy;
	EXPECT_FALSE(Screen_DrawStFrame(false));
	EXPECT_EQ(HostHeadless.presents, presents);
	EXPECT_EQ(FrameCopy.CurrentCopy, current); // the copies keep their roles

	// Marks in the host picture show which blocks were converted again.
	const int row = 50 - 29;
	Display_SetPixel(HostScreen.Surface, 5 * 16, row, WHITE);
	Display_SetPixel(HostScreen.Surface, 3 * 16, row, WHITE);
	SetLowBlock(50, 3, 0x4000);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(HostHeadless.presents, presents + 1);
	EXPECT_EQ(At(3 * 16, row), BLACK);
	EXPECT_EQ(At(3 * 16 + 1, row), RED);
	EXPECT_EQ(At(5 * 16, row), WHITE);
	EXPECT_EQ(At(2 * 16, row), RED);

	// A forced presentation shows even an unchanged frame.
	RepeatLastFrame();
	EXPECT_FALSE(Screen_DrawStFrame(true));
	EXPECT_EQ(HostHeadless.presents, presents + 2);
}

// A palette write on line 100 marks it and every later line whose palette
// differs; repeating the same writes converts nothing.
TEST_F(StConvTest, PaletteWriteRedrawsFromItsLine)
{
	Start(600, 400);
	for (int line : {99, 100, 150})
		SetLowBlock(line, 0, 0x8000);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(At(0, 100 - 29), RED);
	RepeatLastFrame();
	Screen_DrawStFrame(false);

	RepeatLastFrame();
	LineFlagWords[100] |= 1u << 1;
	LinePaletteTable[100][1] = 0x070;
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(At(0, 99 - 29), RED);
	EXPECT_EQ(At(0, 100 - 29), GREEN);
	EXPECT_EQ(At(0, 150 - 29), GREEN);
	EXPECT_FALSE(LineFlagWords[99] & LINE_PALETTE_CHANGED);
	EXPECT_TRUE(LineFlagWords[100] & LINE_PALETTE_CHANGED);
	EXPECT_TRUE(LineFlagWords[275] & LINE_PALETTE_CHANGED);

	RepeatLastFrame();
	const int presents = HostHeadless.presents;
	EXPECT_FALSE(Screen_DrawStFrame(false));
	EXPECT_EQ(HostHeadless.presents, presents);
	EXPECT_EQ(At(0, 150 - 29), GREEN);
}

TEST_F(StConvTest, BorderChangeRedrawsEveryLine)
{
	Start(600, 400);
	Screen_DrawStFrame(false);
	RepeatLastFrame();
	Screen_DrawStFrame(false);
	Display_SetPixel(HostScreen.Surface, 100, 100, WHITE);
	RepeatLastFrame();
	FrameBorderFlags = 1;
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(At(100, 100), BLACK);
}

TEST_F(StConvTest, NothingIsDrawnOnceTheQuitFlagIsSetNorWithoutAScreenBase)
{
	const uint32_t saved_base = FrameVideoBase;
	Start(600, 400);
	SetLowBlock(29, 0, 0x8000);
	FrameVideoBase = 0x78000;
	QuitRequested = true;
	const int presents = HostHeadless.presents;
	Screen_Draw();
	QuitRequested = false;
	EXPECT_EQ(HostHeadless.presents, presents);
	EXPECT_EQ(At(0, 0), BLACK);
	// No base latched yet (TOS has not set one): nothing either
	FrameVideoBase = 0;
	Screen_Draw();
	EXPECT_EQ(HostHeadless.presents, presents);
	EXPECT_EQ(At(0, 0), BLACK);
	// With one, the frame is drawn.
	FrameVideoBase = 0x78000;
	Screen_Draw();
	EXPECT_GT(HostHeadless.presents, presents);
	FrameVideoBase = saved_base;
}

// The Spectrum 512 replay: colours change inside a block after pixels 0,
// 4, 8 and 12; every line is converted; the next normal frame redraws all.
struct FakeReplay {
	bool active = true;
	int replays = 0, lines = 0, ends = 0, steps = 0;
};
FakeReplay replay;
const uint16_t STEP_COLOURS[] = {0x700, 0x070, 0x007, 0x777, 0x707};
void SetColour1(uint16_t colour) { StLineColours[1] = StColourToHost[colour]; }
constexpr Spec512ReplayOps FAKE_REPLAY = {
	[] { return replay.active; },
	[] { replay.replays++; },
	[] {
		replay.lines++;
		replay.steps = 0;
		SetColour1(STEP_COLOURS[0]);
	},
	[] { SetColour1(STEP_COLOURS[++replay.steps % 5]); },
	[] { replay.ends++; },
};

TEST_F(StConvTest, Spectrum512ReplayChangesColoursInsideTheLine)
{
	for (int max_w : {600, 832}) {
		SCOPED_TRACE(max_w);
		Start(max_w, 400 + 36 + (max_w == 832 ? 0 : -200));
		const bool doubled = HostScreen.StConverters[0] == StConv_LowDoubled640;
		replay = {};
		Screen_SetSpec512Replay(&FAKE_REPLAY);
		SetLowBlock(29, 0, 0xFFFF);
		EXPECT_TRUE(Screen_DrawStFrame(false));
		EXPECT_EQ(replay.replays, 1);
		EXPECT_EQ(replay.lines, 200);
		EXPECT_EQ(replay.ends, 200);
		const Rgb want[5] = {RED, GREEN, BLUE, GREY, MAGENTA};
		const int scale = doubled ? 2 : 1;
		for (int p = 0; p < 16; p++)
			EXPECT_EQ(At(p * scale, 0), want[(p + 3) / 4]) << "pixel " << p;
		if (doubled) {
			EXPECT_EQ(At(1, 1), RED);
		}

		// A normal frame after it redraws every line.
		replay.active = false;
		RepeatLastFrame();
		Display_SetPixel(HostScreen.Surface, 200, 50, WHITE);
		EXPECT_TRUE(Screen_DrawStFrame(false));
		EXPECT_EQ(At(200, 50), BLACK);
		EXPECT_EQ(At(scale * 15, 0), RED);
		Screen_SetSpec512Replay(nullptr);
		Screen_UnInit();
	}
}

} // namespace

namespace {

// With overscan the borders the video copied are converted too: the whole
// 276-line copy fills the 832 x 552 picture.
TEST_F(StConvTest, OverscanConvertsTheBorders)
{
	Config.Screen.nMaxWidth = 832;
	Config.Screen.nMaxHeight = 588;
	StartScreen();
	ASSERT_TRUE(Config.Screen.bAllowOverscan);
	ASSERT_EQ(LeftBorderPixels, 48);
	const uint16_t palette[16] = {0x000, 0x700};
	memcpy(LinePaletteTable[0], palette, sizeof(palette));
	LineFlagWords[0] = 0xFFFF;
	memset(FrameCopy.CurrentCopy, 0, FRAME_COPY_BYTES);
	// First pixel of the top border line, last pixel of the right border of
	// the last bottom border line.
	PutWord(FrameCopy.CurrentCopy + LineByteOffsets[0], 0x8000);
	PutWord(FrameCopy.CurrentCopy + LineByteOffsets[275] + 208 - 8, 0x0001);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	EXPECT_EQ(Display_Pixel(HostScreen.Surface, 0, 0), RED);
	EXPECT_EQ(Display_Pixel(HostScreen.Surface, 831, 551), RED);
	EXPECT_EQ(Display_Pixel(HostScreen.Surface, 829, 551), BLACK);
}

// The medium lines of a Spectrum 512 frame change colour after pixels 4
// and 12 of each 16-pixel group.
TEST_F(StConvTest, Spectrum512MediumLines)
{
	Start(832, 588);
	for (uint32_t &flags : LineFlagWords)
		flags |= 1u << 16;
	replay = {};
	Screen_SetSpec512Replay(&FAKE_REPLAY);
	SetMediumGroup(29, 0, 0xFFFF, 0x0000);
	EXPECT_TRUE(Screen_DrawStFrame(false));
	ASSERT_EQ(ScreenStRes, 1);
	EXPECT_EQ(replay.lines, 200);
	for (int p = 0; p < 16; p++)
		EXPECT_EQ(At(p, 0), p <= 4 ? RED : p <= 12 ? GREEN : BLUE) << "pixel " << p;
	EXPECT_EQ(At(0, 1), RED);
}

} // namespace
