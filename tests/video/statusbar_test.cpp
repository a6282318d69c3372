// Status bar: layout, messages, drive lights, machine text, frame skips,
// the recording light and the corner light without a bar.
#include "video/statusbar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debug/debugui.h"
#include "gui/sdlgui.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "log.h"
#include "support/guiscript.h"
#include "main.h"
#include "memory.h"
#include "sound/sound.h"
#include "storage/fdc.h"
#include "support/display.h"
#include "support/tempfolder.h"
#include "tos.h"
#include "video/avirecord.h"
#include "video/screen.h"
#include "video/textfont.h"
#include "video/video.h"
#include "video/videostate.h"

namespace {

constexpr Rgb GREY = {192, 192, 192};
constexpr Rgb LED_OFF = {0, 64, 0}, LED_ON = {0, 192, 0}, LED_BUSY = {0, 224, 0};
constexpr Rgb REC_OFF = {64, 0, 0}, REC_ON = {224, 0, 0};

// The 640 x 436 host surface of a doubled ST picture without borders: the
// big font (10 x 16), rows of 18 pixels, the bar from line 400.
constexpr int FW = 10, FH = 16, BAR_TOP = 400, ROW = FH + 2;
constexpr SDL_Rect MESSAGE = {FW, BAR_TOP + ROW / 2 - FH / 2, 640 - FW, FH};
constexpr int TEXT_Y = BAR_TOP + ROW + ROW / 2 - FH / 2;
constexpr int LED_Y = BAR_TOP + ROW + ROW / 2 - (FH - 4) / 2;
constexpr int LED_A_X = 35, LED_B_X = 78, LED_HD_X = 131, REC_X = 640 - FW - FH / 2;
constexpr SDL_Rect FRAME_SKIPS = {640 - 12 * FW + FW / 2, TEXT_Y, 4 * FW, FH};

class StatusbarTest : public DisplayTest {
protected:
	void SetUp() override
	{
		DisplayTest::SetUp();
		Config.Screen.bAllowOverscan = false;
	}
	static SDL_Surface *S() { return HostScreen.Surface; }
	static Rgb At(int x, int y) { return Display_Pixel(S(), x, y); }
	// Whether `rect` of the bar shows `text` on grey, centred or from its left.
	static bool Shows(const SDL_Rect &rect, const std::string &text, bool centred)
	{
		SDL_Surface *ref = SDL_CreateRGBSurface(SDL_SWSURFACE, S()->w, S()->h, 32, 0xFF, 0xFF00, 0xFF0000, 0);
		SDL_Rect r = rect;
		SDL_FillRect(ref, &r, SDL_MapRGB(ref->format, 192, 192, 192));
		const int x = centred ? rect.x + (rect.w - static_cast<int>(text.size()) * FW) / 2 : rect.x;
		TextFont_DrawText(ref, TextFontSize::Big, x, rect.y, text.c_str(), SDL_MapRGB(ref->format, 0, 0, 0));
		const bool same = Display_SameRegion(S(), ref, rect);
		SDL_FreeSurface(ref);
		return same;
	}
	static bool ShowsMessage(const std::string &text) { return Shows(MESSAGE, text, true); }
};

TEST_F(StatusbarTest, HeightsForSurfaceSizes)
{
	struct Case {
		int w, h, bar;
	};
	const Case cases[] = {{320, 200, 20}, {639, 400, 20}, {640, 383, 20}, {640, 384, 36}, {832, 552, 36}};
	for (const Case &c : cases)
		EXPECT_EQ(Statusbar_GetHeightForSize(c.w, c.h), c.bar) << c.w << "x" << c.h;
	Config.Screen.bShowStatusbar = false;
	EXPECT_EQ(Statusbar_GetHeightForSize(640, 400), 0);
	EXPECT_EQ(Statusbar_SetHeight(640, 400), 0);
}

TEST_F(StatusbarTest, LayoutOnSmallAndBigSurfaces)
{
	// 320 x 200 + 20: the small font, grey from line 200.
	Config.Screen.nMaxWidth = 600;
	Config.Screen.nMaxHeight = 400;
	StartScreen();
	ASSERT_EQ(S()->h, 220);
	EXPECT_EQ(Statusbar_GetHeight(), 20);
	EXPECT_EQ(At(0, 200), GREY);
	EXPECT_EQ(At(319, 219), GREY);
	Screen_UnInit();
	// 640 x 400 + 36: the big font; the labels and the off lights.
	Config.Screen.nMaxWidth = 832;
	Config.Screen.nMaxHeight = 588;
	StartScreen();
	ASSERT_EQ(S()->h, 436);
	EXPECT_EQ(Statusbar_GetHeight(), 36);
	EXPECT_TRUE(Shows({FW, TEXT_Y, 2 * FW, FH}, "A:", false));
	EXPECT_TRUE(Shows({LED_HD_X - 35, TEXT_Y, 3 * FW, FH}, "HD:", false));
	EXPECT_TRUE(Shows(FRAME_SKIPS, "0", false));
	for (int x : {LED_A_X, LED_B_X, LED_HD_X}) {
		EXPECT_EQ(At(x, LED_Y), LED_OFF) << x;
		EXPECT_EQ(At(x - 1, LED_Y - 1), (Rgb{0, 0, 0})) << x; // the frame
	}
	EXPECT_EQ(At(REC_X, LED_Y), REC_OFF);
}

TEST_F(StatusbarTest, MachineText)
{
	// ttram is the configured size, mapped what the memory map holds.
	struct Case {
		int model, freq, level, fpu, memory, ttram;
		uint32_t mapped;
		int tos, monitor;
		bool emutos, mmu;
		JoystickMode joy0, joy1;
		const char *text;
	};
	const Case cases[] = {
		{MACHINE_TT, 16, 3, FPU_NONE, 4, 0, 0, 0x306, MONITOR_TYPE_VGA, false, false, JOYSTICK_REALSTICK,
		 JOYSTICK_REALSTICK, "16MHz/030/- 4MB TT, TOS v3.06, VGA, JJ----"},
		{MACHINE_ST, 8, 0, FPU_NONE, 0, 0, 0, 0x104, MONITOR_TYPE_RGB, true, false, JOYSTICK_DISABLED,
		 JOYSTICK_KEYBOARD, "8MHz/- 0.5MB ST(WS3), EmuTOS, RGB, -K----"},
		{MACHINE_FALCON, 16, 3, FPU_68882, 14, 64, 64u << 20, 0x404, MONITOR_TYPE_TV, false, true,
		 JOYSTICK_DISABLED, JOYSTICK_DISABLED, "16MHz/030/68882/MMU 14/64MB Falcon, TOS v4.04, TV, ------"},
		{MACHINE_MEGA_STE, 32, 5, FPU_CPU, 2, 0, 0, 0x206, MONITOR_TYPE_MONO, false, false, JOYSTICK_DISABLED,
		 JOYSTICK_DISABLED, "32MHz/060/040 2MB MegaSTE, TOS v2.06, MONO, ------"},
		// TT RAM configured but not in the map (24 bits): not shown.
		{MACHINE_FALCON, 16, 3, FPU_NONE, 1, 8, 0, 0x404, MONITOR_TYPE_VGA, false, false, JOYSTICK_DISABLED,
		 JOYSTICK_DISABLED, "16MHz/030/- 1MB Falcon, TOS v4.04, VGA, ------"},
		// A 68040 with a 68882 configured computes on its own FPU.
		{MACHINE_FALCON, 16, 4, FPU_68882, 1, 8, 8u << 20, 0x404, MONITOR_TYPE_VGA, false, false,
		 JOYSTICK_DISABLED, JOYSTICK_DISABLED, "16MHz/040/040 1/8MB Falcon, TOS v4.04, VGA, ------"},
	};
	const uint32_t saved_tt_size = tt_mem_size;
	const int saved_version = TosImageVersion;
	const bool saved_emutos = TosImageIsEmuTos;
	const ShifterTimingSet *saved_timings = ActiveTimingSet;
	const int saved_timing_index = TimingSetIndex;
	for (const Case &c : cases) {
		Config.System.nModelType = c.model;
		Config.System.nCpuFreq = c.freq;
		Config.System.nCpuLevel = c.level;
		Config.System.n_FPUType = static_cast<FpuType>(c.fpu);
		Config.System.bMMU = c.mmu;
		Config.Memory.nMemorySize = c.memory;
		Config.Memory.nTTRamSize = c.ttram;
		tt_mem_size = c.mapped;
		Config.Screen.nMonitorType = c.monitor;
		TosImageVersion = c.tos;
		TosImageIsEmuTos = c.emutos;
		for (auto &port : Config.Joysticks)
			port.nJoystickMode = JOYSTICK_DISABLED;
		Config.Joysticks[0].nJoystickMode = c.joy0;
		Config.Joysticks[1].nJoystickMode = c.joy1;
		// The ST names its video timings: those the machine's start chose.
		testing::internal::CaptureStderr();
		Video_SetSystemTimings(c.model, Config.System.VideoTiming);
		testing::internal::GetCapturedStderr();
		Statusbar_UpdateInfo();
		EXPECT_STREQ(Statusbar_GetMachineText(), c.text);
	}
	tt_mem_size = saved_tt_size;
	TosImageVersion = saved_version;
	TosImageIsEmuTos = saved_emutos;
	ActiveTimingSet = saved_timings;
	TimingSetIndex = saved_timing_index;
	// The text is what the bar shows when no message is queued.
	Config.System.nModelType = MACHINE_ST;
	StartScreen();
	Statusbar_UpdateInfo();
	Statusbar_Update(S(), false);
	EXPECT_TRUE(ShowsMessage(Statusbar_GetMachineText()));
}

// Newest first, each for its own time from its first drawing, then the
// machine text again; texts are cut at 60 characters.
TEST_F(StatusbarTest, MessagesQueueNewestFirstAndExpire)
{
	StartScreen();
	Statusbar_UpdateInfo();
	const std::string long_text(70, 'x');
	Statusbar_AddMessage(long_text.c_str(), 300);
	Statusbar_AddMessage("second", 0);
	Statusbar_AddMessage("newest", 100);
	struct Step {
		int advance_ms;
		std::string shown;
	};
	const Step steps[] = {
		{0, "newest"},      {99, "newest"},     {1, "second"}, // 100 ms after its first drawing
		{2499, "second"},   {1, long_text.substr(0, 60)}, {299, long_text.substr(0, 60)},
		{1, Statusbar_GetMachineText()},          {100000, Statusbar_GetMachineText()},
	};
	for (const Step &s : steps) {
		AdvanceMs(s.advance_ms);
		Statusbar_Update(S(), false);
		EXPECT_TRUE(ShowsMessage(s.shown)) << "expected " << s.shown;
	}
	EXPECT_FALSE(ShowsMessage("second"));
	// Without the bar setting messages are not queued.
	Config.Screen.bShowStatusbar = false;
	Statusbar_AddMessage("ignored", 0);
	Config.Screen.bShowStatusbar = true;
	Statusbar_Update(S(), false);
	EXPECT_TRUE(ShowsMessage(Statusbar_GetMachineText()));
}

TEST_F(StatusbarTest, DriveLightsAndTheHardDiskTimeout)
{
	StartScreen();
	Statusbar_Update(S(), false);
	Statusbar_SetFloppyLed(0, LED_STATE_ON);
	Statusbar_SetFloppyLed(1, LED_STATE_ON_BUSY);
	Statusbar_EnableHDLed(LED_STATE_ON);
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(LED_A_X, LED_Y), LED_ON);
	EXPECT_EQ(At(LED_B_X + 7, LED_Y + 11), LED_BUSY);
	EXPECT_EQ(At(LED_HD_X, LED_Y), LED_ON);
	AdvanceMs(500);
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(LED_HD_X, LED_Y), LED_ON);
	AdvanceMs(1);
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(LED_HD_X, LED_Y), LED_OFF);
	EXPECT_EQ(At(LED_A_X, LED_Y), LED_ON); // floppy lights stay until changed
	Statusbar_SetFloppyLed(0, LED_STATE_OFF);
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(LED_A_X, LED_Y), LED_OFF);
}

TEST_F(StatusbarTest, FrameSkipsFastForwardAndRecordingLight)
{
	StartScreen();
	Statusbar_Update(S(), false);
	struct Case {
		int skips;
		bool fast;
		const char *text;
	};
	const Case cases[] = {{3, false, "3"}, {12, true, "X >>"}, {10, false, "X"}, {0, true, "0 >>"}};
	for (const Case &c : cases) {
		Main_SetVideoFrameSkips(c.skips);
		Config.System.bFastForward = c.fast;
		Statusbar_Update(S(), false);
		EXPECT_TRUE(Shows(FRAME_SKIPS, c.text, false)) << c.text;
	}
	const TempFolder folder("statusbar-test");
	const std::string avi = folder / "run.avi";
	ASSERT_TRUE(AviStartRecording(avi.c_str(), false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(REC_X, LED_Y), REC_ON);
	AviStopRecording();
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(REC_X, LED_Y), REC_OFF);
}

// The floppy controller's command, registers and side follow the drive
// lights; a sound recording lights the recording light as an AVI one does.
TEST_F(StatusbarTest, FloppyControllerTextAndSoundRecordingLight)
{
	const FdcStateRecord saved_fdc = FdcState;
	const uint8_t saved_tracks[2] = {FdcDriveState[0].HeadTrack, FdcDriveState[1].HeadTrack};
	StartScreen();
	Statusbar_Update(S(), false);
	FdcState.CR = 0x88;
	FdcState.TR = 0x12;
	FdcState.SR = 0x03;
	FdcState.Side = 1;
	FdcDriveState[0].HeadTrack = 0x12; // whichever drive the PSG selects
	FdcDriveState[1].HeadTrack = 0x12;
	Statusbar_Update(S(), false);
	const int x = LED_HD_X + FH / 2 + FW; // after the hard disk's light
	EXPECT_TRUE(Shows({x, TEXT_Y, 16 * FW, FH}, "RS:88 12:12:03:1", false));

	const TempFolder folder("statusbar-test");
	const std::string wav = folder / "run.wav";
	ASSERT_TRUE(Sound_StartRecording(wav.c_str()));
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(REC_X, LED_Y), REC_ON);
	Sound_StopRecording();
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(REC_X, LED_Y), REC_OFF);
	FdcState = saved_fdc;
	FdcDriveState[0].HeadTrack = saved_tracks[0];
	FdcDriveState[1].HeadTrack = saved_tracks[1];
}

// One change hands back its own rectangle, several the whole bar, none
// nothing; with updateNow the bar is presented at once.
TEST_F(StatusbarTest, UpdateReportsWhatChanged)
{
	StartScreen();
	Statusbar_Update(S(), false);
	EXPECT_EQ(Statusbar_Update(S(), false), nullptr);
	Statusbar_SetFloppyLed(1, LED_STATE_ON);
	const SDL_Rect *r = Statusbar_Update(S(), false);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->x, LED_B_X);
	EXPECT_EQ(r->y, LED_Y);
	Statusbar_SetFloppyLed(1, LED_STATE_OFF);
	Statusbar_EnableHDLed(LED_STATE_ON);
	r = Statusbar_Update(S(), false);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->y, 400);
	EXPECT_EQ(r->w, 640);
	EXPECT_EQ(r->h, 36);
	Statusbar_AddMessage("Emulation paused", 100);
	const int presents = HostHeadless.presents;
	EXPECT_EQ(Statusbar_Update(S(), true), nullptr);
	EXPECT_EQ(HostHeadless.presents, presents + 1);
	EXPECT_TRUE(ShowsMessage("Emulation paused"));
}

// Without a bar a corner light shows drive activity over the picture; the
// picture under it comes back when the light goes out.
TEST_F(StatusbarTest, CornerLightWithoutABar)
{
	Config.Screen.bShowStatusbar = false;
	StartScreen();
	ASSERT_EQ(S()->h, 400);
	// w - (5 * (h / 50)) / 2, h / 100, 2 * (h / 50), h / 50
	const SDL_Rect corner = {640 - 20, 4, 16, 8};
	SDL_Rect all = {0, 0, 640, 400};
	SDL_FillRect(S(), &all, SDL_MapRGB(S()->format, 0, 0, 255));
	EXPECT_EQ(Statusbar_Update(S(), false), nullptr);

	Statusbar_SetFloppyLed(0, LED_STATE_ON);
	Statusbar_SaveOverlay(S());
	const SDL_Rect *r = Statusbar_Update(S(), false);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->x, corner.x);
	EXPECT_EQ(r->y, corner.y);
	EXPECT_EQ(r->w, corner.w);
	EXPECT_EQ(r->h, corner.h);
	EXPECT_EQ(At(corner.x, corner.y), (Rgb{0, 0, 0}));
	EXPECT_EQ(At(corner.x + 1, corner.y + 1), LED_ON);

	Statusbar_SetFloppyLed(0, LED_STATE_OFF);
	Statusbar_RestoreOverlay(S());
	EXPECT_EQ(At(corner.x + 1, corner.y + 1), (Rgb{0, 0, 255}));
	EXPECT_NE(Statusbar_Update(S(), false), nullptr); // reported once more
	EXPECT_EQ(Statusbar_Update(S(), false), nullptr);

	Config.Screen.bShowDriveLed = false;
	Statusbar_SetFloppyLed(0, LED_STATE_ON);
	EXPECT_EQ(Statusbar_Update(S(), false), nullptr);
}

// After a larger layout the corner light's saved background has the new
// light's size: the whole picture under it comes back.
TEST_F(StatusbarTest, CornerLightBackgroundFollowsTheLayout)
{
	Config.Screen.bShowStatusbar = false;
	StartScreen();
	Statusbar_SetFloppyLed(0, LED_STATE_ON);
	Statusbar_SaveOverlay(S());
	Statusbar_Update(S(), false);
	ASSERT_TRUE(Screen_OpenWindow(1280, 800, 32, true));
	Statusbar_SetHeight(1280, 800);
	Statusbar_Init(S());
	const SDL_Rect corner = {1280 - 40, 8, 32, 16};
	for (int y = 0; y < 800; y++)
		for (int x = 1200; x < 1280; x++)
			Display_SetPixel(S(), x, y, {x & 0xFF, y & 0xFF, 7});
	Statusbar_SetFloppyLed(0, LED_STATE_ON); // a new layout starts with the lights off
	Statusbar_SaveOverlay(S());
	Statusbar_Update(S(), false);
	EXPECT_EQ(At(corner.x + 1, corner.y + 1), LED_ON);
	Statusbar_RestoreOverlay(S());
	for (int y = corner.y; y < corner.y + corner.h; y++)
		for (int x = corner.x; x < corner.x + corner.w; x++)
			ASSERT_EQ(At(x, y), (Rgb{x & 0xFF, y & 0xFF, 7})) << x << "," << y;
}

TEST(TextFont, EveryPrintableCharacterHasItsOwnGlyph)
{
	for (TextFontSize size : {TextFontSize::Small, TextFontSize::Big}) {
		const TextFontCell cell = TextFont_CellSize(size);
		EXPECT_EQ(cell.w, size == TextFontSize::Small ? 5 : 10);
		EXPECT_EQ(cell.h, size == TextFontSize::Small ? 8 : 16);
		std::string glyphs[128];
		for (int c = 33; c < 127; c++) {
			for (int y = 0; y < cell.h; y++)
				for (int x = 0; x < cell.w; x++)
					glyphs[c] += TextFont_Pixel(size, static_cast<unsigned char>(c), x, y) ? '#' : '.';
			EXPECT_NE(glyphs[c].find('#'), std::string::npos) << "char " << static_cast<char>(c);
			for (int d = 33; d < c; d++)
				EXPECT_NE(glyphs[c], glyphs[d]) << static_cast<char>(c) << " and " << static_cast<char>(d);
		}
		for (int y = 0; y < cell.h; y++)
			for (int x = 0; x < cell.w; x++) {
				EXPECT_FALSE(TextFont_Pixel(size, ' ', x, y));
				EXPECT_FALSE(TextFont_Pixel(size, 200, x, y));
			}
	}
}

// Entering the debugger's console: the window leaves full screen and lets
// the mouse go, the bar shows "Console Debugger", and an error's alert does
// not open over the console (it would wait for a key in the window).
TEST_F(StatusbarTest, ConsoleEntryShowsItsMessageAndKeepsAlertsAway)
{
	Memory_Init(); // the console shows the instruction at the PC
	Memory_InitMap(0x400000, 0, 0xE00000);
	StartScreen();
	Screen_EnterFullScreen();
	ASSERT_TRUE(HostScreen.FullScreen);
	HostScreen.GrabMouse = true; // the user took the mouse: leaving full screen alone keeps it
	HostDisplay_GrabInput(true);
	HostEvents_UseScript(true);
	SDLGUI_AskWhenHeadless(true);
	ASSERT_EQ(SDLGUI_InitFonts(), 0); // an alert could open
	HostEvents_Push(Key(SDLK_RETURN));
	const int previous_level = Log_SetAlertLevel(LOG_INFO);
	// The console reads its commands from standard input: a file here
	char input[] = "/tmp/dovrin-console-entry-XXXXXX";
	const int fd = mkstemp(input);
	ASSERT_GE(fd, 0);
	const std::string commands = "statesave /no/such/folder/state.sav\n";
	ASSERT_EQ(write(fd, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
	lseek(fd, 0, SEEK_SET);
	const int saved_stdin = dup(0);
	dup2(fd, 0);
	close(fd);
	unlink(input);
	clearerr(stdin);
	DebugUI(REASON_USER);
	dup2(saved_stdin, 0);
	close(saved_stdin);
	clearerr(stdin);
	EXPECT_FALSE(HostScreen.FullScreen);
	EXPECT_FALSE(HostHeadless.grabbed);
	EXPECT_TRUE(ShowsMessage("Console Debugger"));
	EXPECT_EQ(Log_SetAlertLevel(previous_level), LOG_INFO) << "the level is back after the console";
	HostEvent event;
	EXPECT_TRUE(HostEvents_Poll(&event) && event.type == HostEventType::KeyDown) << "an alert took the key";
	SDLGUI_AskWhenHeadless(false);
	HostEvents_UseScript(false);
	HostScreen.GrabMouse = false;
	Screen_UnInit();
}

} // namespace
