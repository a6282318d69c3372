// The TT as a guest program sees it: tt_rom.s starts the machine as the
// TT's TOS does (68030 caches and transparent translation, TT RAM, the
// frame and MFP interrupts), reads back the TT shift mode register and the
// palette banks, and then shows each TT mode in turn, whose host picture
// the test checks band by band (also after a snapshot restore).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memorysnapshot.h"
#include "support/display.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/screen.h"

namespace {

// The ROM's palette: TT entry i holds f(i).
uint16_t F(int i) { return static_cast<uint16_t>((0x123 + 0xA7 * i) & 0xFFF); }
uint16_t TTToSt(uint16_t v) { return static_cast<uint16_t>(((v & 0xEEE) >> 1) | ((v & 0x111) << 3)); }
uint16_t StToTT(uint16_t v) { return static_cast<uint16_t>(((v & 0x777) << 1) | ((v & 0x888) >> 3)); }
Rgb Colour(uint16_t tt) { return {17 * (tt >> 8 & 15), 17 * (tt >> 4 & 15), 17 * (tt & 15)}; }
Rgb Grey(uint16_t tt) { return {tt & 0xFF, tt & 0xFF, tt & 0xFF}; }
constexpr Rgb WHITE = {255, 255, 255}, BLACK = {0, 0, 0};

constexpr uint32_t STAGE = 0x400;

class TTVideoGuestTest : public DisplayTest {
protected:
	// A TT with a VGA monitor, 4 MB of TT RAM and every frame drawn.
	void Configure(GuestMachine &machine)
	{
		ConfigParams &cfg = machine.Cfg();
		cfg.System.nModelType = MACHINE_TT;
		cfg.System.nCpuLevel = 3;
		cfg.System.nCpuFreq = 32;
		cfg.System.n_FPUType = FPU_68882;
		cfg.System.bAddressSpace24 = false;
		cfg.Memory.nTTRamSize = 4;
		cfg.Screen.nMonitorType = MONITOR_TYPE_VGA;
		cfg.Screen.nFrameSkips = 0;
	}

	// Runs frames until the ROM shows `stage`, then two more, so that the
	// frame event has drawn the stage's picture.
	static bool RunToStage(GuestMachine &machine, uint32_t stage)
	{
		for (int runs = 0; runs < 200 && machine.ReadLong(STAGE) != stage; runs++)
			machine.RunVbls(1);
		if (machine.ReadLong(STAGE) != stage)
			return false;
		machine.RunVbls(2);
		return machine.ReadLong(STAGE) == stage;
	}
};

TEST_F(TTVideoGuestTest, StartsAsTosDoesAndReadsBackModesAndBanks)
{
	GuestMachine machine;
	Configure(machine);
	testing::internal::CaptureStderr(); // the loader's note on 32-bit addressing
	ASSERT_TRUE(machine.BootRom("tt_rom"));
	ASSERT_TRUE(RunToStage(machine, 1));
	testing::internal::GetCapturedStderr();

	// The 68030's registers as TOS sets them; the cache clear bits read 0.
	EXPECT_EQ(machine.ReadLong(0x410), 0x3111u) << "CACR";
	// The MMU registers PMOVE wrote, read back by PMOVE (the ROM notes the
	// vector of any exception PMOVE took at 0x420).
	EXPECT_EQ(machine.ReadLong(0x420), 0u) << "PMOVE took an exception";
	EXPECT_EQ(machine.ReadLong(0x414), 0x017E8107u) << "TT0";
	EXPECT_EQ(machine.ReadLong(0x418), 0x807E8507u) << "TT1";
	EXPECT_EQ(machine.ReadLong(0x41C), 0x00F04445u) << "TC";

	// TT RAM: its own memory from 0x01000000, faulting past its end.
	EXPECT_EQ(machine.ReadLong(0x430), 0x600DF00Du);
	EXPECT_EQ(machine.ReadLong(0x434), 0x0BADC0DEu);
	EXPECT_EQ(machine.ReadLong(0x438), 0xCAFEBABEu) << "TT RAM shows in ST RAM";
	EXPECT_EQ(machine.ReadLong(0x43C), 1u) << "no bus error past the end of TT RAM";
	EXPECT_EQ(machine.ReadLong(0x01000000 + 0x1000), 0x12345678u);

	// Each written mode reads back from $ff8262; the ST modes also land in
	// $ff8260, which the TT modes leave alone.
	struct ModeCase {
		uint8_t written, tt_read, st_read;
	};
	const ModeCase modes[] = {
		{0x00, 0x00, 0}, {0x01, 0x01, 1}, {0x02, 0x02, 2}, {0x04, 0x04, 2}, {0x06, 0x06, 2},
		{0x07, 0x07, 2}, {0x03, 0x03, 2}, {0x94, 0x94, 2}, {0x92, 0x92, 2},
	};
	for (size_t i = 0; i < std::size(modes); i++) {
		SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << int{modes[i].written});
		EXPECT_EQ(machine.ReadByte(0x500 + 2 * i), modes[i].tt_read);
		EXPECT_EQ(machine.ReadByte(0x501 + 2 * i), modes[i].st_read);
	}
	EXPECT_EQ(machine.ReadByte(0x512), 1) << "$ff8260 = 1 gives the TT mode 1";

	// The ST window shows the selected bank in the ST colour format.
	const int banks[] = {0, 5, 15};
	for (int b = 0; b < 3; b++)
		for (int k = 0; k < 16; k++)
			ASSERT_EQ(machine.ReadWord(0x520 + 32 * b + 2 * k), TTToSt(F(16 * banks[b] + k)))
			    << "bank " << banks[b] << " colour " << k;

	// Writes through the window reach the selected bank (bank 3); byte
	// writes and writes into another bank leave the other side alone.
	struct WordCase {
		uint32_t address;
		uint16_t want;
		const char *what;
	};
	const WordCase words[] = {
		{0x580, StToTT(0xF8A), "word into the window reaches the TT entry"},
		{0x582, 0x0F8A, "the window keeps 12 bits"},
		{0x584, F(49), "a byte into the window leaves the TT entry"},
		{0x586, TTToSt(0xABC), "a TT entry of the bank shows in the window"},
		{0x588, TTToSt(F(51)), "a TT entry of another bank leaves the window"},
		{0x58A, StToTT(0x123), "a long into the window: its first word"},
		{0x58C, StToTT(0x456), "a long into the window: its second word"},
	};
	for (const WordCase &w : words)
		EXPECT_EQ(machine.ReadWord(w.address), w.want) << w.what;
}

// Each TT mode in its host picture: band g of each line shows the colour
// the mode gives index 13 g, from the palette bank the mode selects.
TEST_F(TTVideoGuestTest, HostPictureShowsEachModeInItsBanksColours)
{
	struct StageCase {
		uint32_t stage;
		const char *name;
		int width, height, groups;
		Rgb (*colour)(int group);
	};
	const StageCase stages[] = {
		{1, "TT low", 320, 480, 20, [](int g) { return Colour(F(13 * g & 255)); }},
		{2, "TT medium, bank 5", 640, 480, 40, [](int g) { return Colour(F(16 * 5 + (13 * g & 15))); }},
		{3, "TT medium, bank 9", 640, 480, 40, [](int g) { return Colour(F(16 * 9 + (13 * g & 15))); }},
		{4, "TT medium, grey", 640, 480, 40, [](int g) { return Grey(F(16 * 9 + (13 * g & 15))); }},
		// Index 0 (bands 16 and 32) holds the colour of the band before it.
		{5, "TT medium, sample-and-hold", 640, 480, 40,
		 [](int g) { return Colour(F(16 * 9 + (13 * (g % 16 == 0 && g > 0 ? g - 1 : g) & 15))); }},
		{6, "TT high", 1280, 960, 80, [](int g) { return (g & 1) ? BLACK : WHITE; }},
		{7, "ST low, bank 2", 320, 200, 20, [](int g) { return Colour(F(16 * 2 + (13 * g & 15))); }},
		// Bit 9 of entry 0 is clear: pixel value 0 shows entry 254.
		{8, "duochrome", 640, 400, 40, [](int g) { return Colour(F((g & 1) ? 255 : 254)); }},
		{9, "invalid mode 3", 320, 200, 20, [](int g) { return Colour(F(16 * 2 + (13 * g & 15))); }},
	};
	GuestMachine machine;
	Configure(machine);
	StartScreen(1600, 1200); // TT high fits unshrunk
	testing::internal::CaptureStderr();
	ASSERT_TRUE(machine.BootRom("tt_rom"));
	std::string errors;
	for (const StageCase &c : stages) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(RunToStage(machine, c.stage));
		errors += testing::internal::GetCapturedStderr();
		testing::internal::CaptureStderr();
		const int area_w = Screen_GetAreaWidth(), area_h = Screen_GetAreaHeight();
		ASSERT_GE(area_w, c.width);
		ASSERT_GE(area_h, c.height);
		// The whole picture, zoomed by whole factors and centred.
		int zx = 1, zy = 1;
		if (HostScreen.HostZoomX * HostScreen.HostZoomY != 1) {
			zx = area_w / c.width;
			zy = area_h / c.height;
		}
		const int left = (area_w - c.width * zx) / 2, top = (area_h - c.height * zy) / 2;
		for (int y : {0, c.height / 2, c.height - 1})
			for (int g = 0; g < c.groups; g++)
				ASSERT_EQ(Display_Pixel(HostScreen.Surface, left + (16 * g + 8) * zx, top + y * zy), c.colour(g))
				    << "line " << y << " band " << g;
	}
	errors += testing::internal::GetCapturedStderr();
	EXPECT_NE(errors.find("TT res error!\n"), std::string::npos);
}

// TT high on a 1024 x 768 desktop: the host mode halves the picture to
// 640 x 480 and the area shows all of it, shrunk, every band down to the
// last one at the right edge.
TEST_F(TTVideoGuestTest, TTHighOnASmallDesktopIsShownWholeAtHalfSize)
{
	GuestMachine machine;
	Configure(machine);
	StartScreen();
	testing::internal::CaptureStderr();
	ASSERT_TRUE(machine.BootRom("tt_rom"));
	ASSERT_TRUE(RunToStage(machine, 6));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: too large screen size 1280x960 -> divided by 2x2!"),
	          std::string::npos);
	ASSERT_EQ(Screen_GetAreaWidth(), 640);
	ASSERT_EQ(Screen_GetAreaHeight(), 480);
	for (int y : {0, 240, 479})
		for (int g = 0; g < 80; g++)
			ASSERT_EQ(Display_Pixel(HostScreen.Surface, 8 * g + 4, y), (g & 1) ? BLACK : WHITE)
			    << "line " << y << " band " << g;
}

// TT high in a window held at the desktop's size (--force-max) on an
// 832 x 588 desktop: the host mode halves the picture both ways, as its log
// says, and the area (832 x 552 beside the status bar) shows the whole of it
// at half its size on both axes, centred, every band where that factor puts
// it and the border around it.
TEST_F(TTVideoGuestTest, TTHighInAForcedWindowKeepsItsAspect)
{
	GuestMachine machine;
	Configure(machine);
	machine.Cfg().Screen.bForceMax = true;
	StartScreen(832, 588);
	testing::internal::CaptureStderr();
	ASSERT_TRUE(machine.BootRom("tt_rom"));
	ASSERT_TRUE(RunToStage(machine, 6));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: too large screen size 1280x960 -> divided by 2x2!"),
	          std::string::npos);
	const int area_w = Screen_GetAreaWidth(), area_h = Screen_GetAreaHeight();
	ASSERT_EQ(area_w, 832);
	ASSERT_EQ(area_h, 552);
	const int shown_w = 640, shown_h = 480, left = (area_w - shown_w) / 2, top = (area_h - shown_h) / 2;
	for (int y : {top + 1, top + shown_h / 2, top + shown_h - 2})
		for (int g = 0; g < 80; g++)
			ASSERT_EQ(Display_Pixel(HostScreen.Surface, left + (16 * g + 8) * shown_w / 1280, y),
			          (g & 1) ? BLACK : WHITE)
			    << "line " << y << " band " << g;
	EXPECT_EQ(Display_Pixel(HostScreen.Surface, left + shown_w / 2, top - 2), Display_Pixel(HostScreen.Surface, 2, 2))
	    << "the border above the picture";
}

// A snapshot taken while sample-and-hold shows (stage 5) and restored
// after the ROM went on to TT high shows the saved mode again, held
// colours included.
TEST_F(TTVideoGuestTest, RestoredSnapshotShowsTheSavedModeAndItsSpecialBits)
{
	const std::string path = TestData_ScratchDir("ttvideo") + "/state.sav";
	GuestMachine machine;
	Configure(machine);
	StartScreen(1600, 1200);
	testing::internal::CaptureStderr();
	ASSERT_TRUE(machine.BootRom("tt_rom"));
	ASSERT_TRUE(RunToStage(machine, 5));
	MemorySnapShot_SaveFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	ASSERT_TRUE(RunToStage(machine, 6));
	ASSERT_EQ(Screen_GetAreaWidth(), 1280);
	MemorySnapShot_RestoreFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	machine.RunVbls(1);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(machine.ReadLong(STAGE), 5u);
	ASSERT_EQ(Screen_GetAreaWidth(), 640);
	ASSERT_EQ(Screen_GetAreaHeight(), 480);
	for (int g : {0, 1, 15, 16, 17, 32})
		EXPECT_EQ(Display_Pixel(HostScreen.Surface, 16 * g + 8, 240),
		          Colour(F(16 * 9 + (13 * (g % 16 == 0 && g > 0 ? g - 1 : g) & 15))))
		    << "band " << g;
}

// The TT's frames and MFP timers run on its own clocks: timer C counts
// 200 Hz against frames of 50 to 71 Hz.
TEST_F(TTVideoGuestTest, FrameAndTimerInterruptsKeepTheirRates)
{
	GuestMachine machine;
	Configure(machine);
	testing::internal::CaptureStderr();
	ASSERT_TRUE(machine.BootRom("tt_rom"));
	machine.RunVbls(40);
	testing::internal::GetCapturedStderr();
	const uint32_t frames = machine.ReadLong(0x404), ticks = machine.ReadLong(0x408);
	ASSERT_GE(frames, 30u);
	EXPECT_GE(ticks * 71, frames * 200 * 95 / 100);
	EXPECT_LE(ticks * 50, frames * 200 * 105 / 100);
}

} // namespace
