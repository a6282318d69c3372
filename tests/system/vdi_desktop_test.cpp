// EmuTOS on the default ST (and on the TT) in the extended VDI screen mode, headless: with
// --vdi and a size and depth it reaches its desktop at that size (the menu
// bar across the whole width, the desktop's pattern), and a program started
// from the desktop reads the size from the Line-A variables. The desktop
// files of the host-folder drive C: get the screen's resolution and keep
// every other line of the user's file. A screen larger than the desktop is
// halved with its pattern grey; test ROMs that set the palette as TOS 1.0x,
// 1.62 and 2.06 do see the 4-colour screen's black pen black, and one laid
// out as TOS 2.06 gets through its RAM test at every depth.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "configuration.h"
#include "glue.h"
#include "options.h"
#include "stmemory.h"
#include "cpu/exceptions.h"
#include "storage/gemdos.h"
#include "support/desktop.h"
#include "support/guestmachine.h"
#include "support/tempfolder.h"
#include "support/testdata.h"
#include "tos.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/vdi.h"
#include "video/video.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, unsigned long> HexLines(const std::string &text)
{
	std::map<std::string, unsigned long> lines;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		const size_t eq = line.find('=');
		if (eq != std::string::npos)
			lines[line.substr(0, eq)] = std::stoul(line.substr(eq + 1), nullptr, 16);
	}
	return lines;
}

class VdiDesktop : public DisplayTest {
protected:
	void TearDown() override
	{
		GemDOS_UnInitDrives();
		TOS_SetAutostartProgram(nullptr);
		VdiMode = false;
		MonoMonitor = false;
		bVdiAesIntercept = saved_intercept;
		m68k_trap2_hook = saved_hook;
		Glue_VdiReturnAddress = saved_return;
		DisplayTest::TearDown();
	}
	bool saved_intercept = bVdiAesIntercept;
	bool (*saved_hook)(uint32_t) = m68k_trap2_hook;
	uint32_t *saved_return = Glue_VdiReturnAddress;
	// Start-up with the command line `args` after "dovrin": options, the
	// configuration applied, the host drives mapped, the screen.
	static void StartUp(std::vector<const char *> args)
	{
		args.insert(args.begin(), "dovrin");
		ASSERT_TRUE(Options_Parse(static_cast<int>(args.size()), args.data()));
		Configuration_ApplySettings(true);
		Config.Screen.nFrameSkips = 0;
		GemDOS_Init();
		if (Config.HardDisk.bUseHardDiskDirectory)
			GemDOS_InitDrives();
	}
};

TEST_F(VdiDesktop, EmuTosReachesItsDesktopAtTheVdiSize)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const struct {
		const char *machine, *planes, *width, *height, *fast_boot;
		int result_w, result_h, result_planes;
	} cases[] = {
		{"st", "1", "640", "480", "off", 640, 480, 1},
		// Lines of whole 16-pixel groups of 128 bits: the width in steps of 64
		// with 2 planes, the height in steps of 16 lines.
		{"st", "2", "800", "600", "off", 768, 592, 2},
		// 384 KB of screen, above the 300 KB that the VDI mode takes: the
		// size keeps its aspect ratio within 300 KB.
		{"st", "4", "1024", "768", "off", 896, 672, 4},
		// Fast boot skips EmuTOS's memory test.
		{"st", "1", "640", "400", "on", 640, 400, 1},
		{"st", "2", "640", "400", "on", 640, 400, 2},
		{"st", "4", "640", "400", "on", 640, 400, 4},
		// The TT's colours come from its palette bank at the frame's end.
		{"tt", "4", "640", "480", "off", 640, 480, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.machine) + " " + c.width + "x" + c.height + "@" + c.planes + ", fast boot " +
		             c.fast_boot);
		const std::string root =
			TestData_ScratchDir("vdi_desktop") + "/" + c.machine + c.planes + "_" + c.width + "_" + c.fast_boot;
		fs::create_directories(root);
		ASSERT_TRUE(Guest_WriteFile(root + "/LINEA.PRG", Guest_Program("linea_prg")));
		const std::string program = root + "/LINEA.PRG";
		GuestMachine machine;
		testing::internal::CaptureStdout();
		StartUp({"--machine", c.machine, "--fast-boot", c.fast_boot, "--vdi", "yes", "--vdi-planes", c.planes,
		         "--vdi-width", c.width, "--vdi-height", c.height, program.c_str()});
		fflush(stdout);
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_NE(out.find("VDI screen: request = " + std::string(c.width) + "x" + c.height + "@" +
		                          c.planes + ", result = " + std::to_string(c.result_w) + "x" +
		                          std::to_string(c.result_h) + "@" + c.planes),
		          std::string::npos)
			<< out;
		StartScreen();
		// The colours of a fresh start, not those the case before left.
		HostPalette = {};
		ScreenConvert_RemapPalette();
		ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
		int vbls = 0;
		while (!fs::exists(root + "/LINEA.TXT") && vbls < 1600) {
			machine.RunVbls(20);
			vbls += 20;
		}
		machine.RunVbls(200);
		const DesktopPicture picture = Desktop_FromVdiSurface(HostScreen.Surface);
		const std::string missing = Desktop_VdiMissing(picture, c.result_w, c.result_h, c.result_planes);
		if (!missing.empty()) {
			const std::string shot = root + "/screen.ppm";
			Desktop_WritePpm(picture, shot);
			ADD_FAILURE() << "no desktop: " << missing << "(picture in " << shot << ")";
		}
		// What the program read from the Line-A variables after the desktop
		// opened its workstation
		auto v = HexLines(ReadText(root + "/LINEA.TXT"));
		ASSERT_EQ(v.count("MAXY"), 1u) << "the program did not write its values";
		EXPECT_EQ(v["WIDTH"], static_cast<unsigned long>(c.result_w));
		EXPECT_EQ(v["HEIGHT"], static_cast<unsigned long>(c.result_h));
		EXPECT_EQ(v["PLANES"], static_cast<unsigned long>(c.result_planes));
		EXPECT_EQ(v["LINEBYTES"], static_cast<unsigned long>(c.result_w * c.result_planes / 8));
		EXPECT_EQ(v["COLUMNS"], static_cast<unsigned long>(c.result_w / 8 - 1));
		EXPECT_EQ(v["ROWS"], static_cast<unsigned long>(c.result_h / 16 - 1));
		EXPECT_EQ(v["MAXX"], static_cast<unsigned long>(c.result_w - 1));
		EXPECT_EQ(v["MAXY"], static_cast<unsigned long>(c.result_h - 1));
		GemDOS_UnInitDrives();
		TOS_SetAutostartProgram(nullptr);
	}
}

// The black pen of the 4-colour screen is colour 3. TOS 1.62 and 2.06 leave
// it yellow at boot (their 16-colour palette has black in colour 15), and
// again at the open workstation, which hands that palette to Setpalette for
// the next VBL. TOS 1.02 and 1.04 have it black at boot, and their open
// workstation hands their 4-colour palette (colour 3 black) to Setpalette,
// followed by colours that make colour 15 light yellow. Either way it
// shows black once TOS is up and once the workstation is open, and then
// takes what the guest sets. The 16-colour screen keeps colour 3 yellow.
TEST_F(VdiDesktop, FourColourScreenShowsColourThreeBlack)
{
	constexpr Rgb YELLOW = {255, 255, 0}, BLACK = {0, 0, 0}, BLUE = {0, 0, 238};
	const struct {
		const char *what, *machine, *planes;
		uint16_t rom; // the ROM's order: 0 TOS 1.62 and 2.06, 1 TOS 1.02 and 1.04
		Rgb colour3;
	} cases[] = {
		{"TOS 1.62/2.06, 4 colours", "ste", "2", 0, BLACK},
		{"TOS 1.02/1.04, 4 colours", "st", "2", 1, BLACK},
		{"TOS 1.62/2.06, 16 colours", "ste", "4", 0, YELLOW},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		GuestMachine machine;
		machine.Cfg().Screen.nFrameSkips = 0;
		testing::internal::CaptureStdout();
		StartUp({"--machine", c.machine, "--vdi", "yes", "--vdi-planes", c.planes});
		testing::internal::GetCapturedStdout();
		StartScreen();
		ASSERT_TRUE(machine.BootRom("vdipalette_rom"));
		STMemory_WriteWord(0x70A, c.rom);
		machine.RunVbls(3);
		ASSERT_EQ(machine.ReadWord(0x700), 1u);
		EXPECT_EQ(Display_Pixel(HostScreen.Surface, 0, 0), c.colour3);
		STMemory_WriteWord(0x704, 1);
		machine.RunVbls(3);
		ASSERT_EQ(machine.ReadWord(0x700), 2u);
		EXPECT_EQ(Display_Pixel(HostScreen.Surface, 0, 0), c.colour3) << "after the open workstation";
		STMemory_WriteWord(0x708, 1);
		machine.RunVbls(2);
		ASSERT_EQ(machine.ReadWord(0x700), 3u);
		EXPECT_EQ(Display_Pixel(HostScreen.Surface, 15, 0), BLUE);
	}
}

// TOS 2.06's cold-boot RAM test ends only when its block address, stepped by
// 128 KB, equals phystop. A test ROM laid out as TOS 2.06 gets through it to
// the end of its boot on the VDI screen of every depth with 1 MB; with fast
// boot the loader's TOS 2.06 patch skips the call of the test, as it does
// in TOS 2.06.
TEST_F(VdiDesktop, Tos206RamTestEndsOnTheVdiScreen)
{
	const struct {
		const char *planes, *width, *height;
	} screens[] = {
		{"1", "640", "400"}, // 32000 bytes, within the 32 KB below phystop
		{"1", "768", "592"}, // 56832 bytes
		{"2", "640", "400"},
		{"4", "640", "400"},
	};
	for (const auto &s : screens) {
		for (const char *fast_boot : {"off", "on"}) {
			SCOPED_TRACE(std::string(s.width) + "x" + s.height + "@" + s.planes + ", fast boot " + fast_boot);
			GuestMachine machine;
			testing::internal::CaptureStdout();
			StartUp({"--machine", "ste", "--memsize", "1", "--fast-boot", fast_boot, "--vdi", "yes", "--vdi-planes",
			         s.planes, "--vdi-width", s.width, "--vdi-height", s.height});
			testing::internal::GetCapturedStdout();
			StartScreen();
			ASSERT_TRUE(machine.BootRom("ramtest_rom", RomHeader::Tos206));
			machine.RunVbls(20);
			EXPECT_EQ(machine.ReadWord(0x704), 1u) << "the boot went on after the RAM test";
			EXPECT_EQ(machine.ReadWord(0x700), std::string(fast_boot) == "off" ? 1u : 0u) << "the RAM test ran";
			EXPECT_EQ(machine.ReadWord(0x702), 0u) << "a block read back wrong";
		}
	}
}

// A 1280 x 1024 screen on a 1024 x 768 desktop: the host mode halves it, and
// the monochrome desktop's checkered pattern shows grey, each host pixel the
// mean of the four screen pixels it stands for.
TEST_F(VdiDesktop, ScreenLargerThanTheDesktopIsHalvedWithItsPatternGrey)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TempFolder root("vdi_halved");
	ASSERT_FALSE(root.Path().empty());
	const std::string program = root / "LINEA.PRG";
	ASSERT_TRUE(Guest_WriteFile(program, Guest_Program("linea_prg")));
	GuestMachine machine;
	testing::internal::CaptureStdout();
	StartUp({"--vdi", "yes", "--vdi-planes", "1", "--vdi-width", "1280", "--vdi-height", "1024", program.c_str()});
	testing::internal::GetCapturedStdout();
	testing::internal::CaptureStderr();
	StartScreen();
	HostPalette = {};
	ScreenConvert_RemapPalette();
	const bool booted = machine.BootTos(TestData_Path("tos/etos256us.img"));
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(booted);
	ASSERT_EQ(Screen_GetAreaWidth(), 640);
	ASSERT_EQ(Screen_GetAreaHeight(), 512);
	// The program starts once the desktop is up.
	for (int vbls = 0; !fs::exists(root / "LINEA.TXT") && vbls < 1600; vbls += 20)
		machine.RunVbls(20);
	machine.RunVbls(200);
	// The pattern right of the screen's centre, where the pointer starts,
	// clear of the icons.
	int grey = 0, area = 0;
	for (int y = 512 / 4; y < 512 / 2 + 20; y++) {
		for (int x = 640 / 2 + 20; x < 640 - 40; x++, area++) {
			const Rgb c = Display_Pixel(HostScreen.Surface, x, y);
			grey += c[0] == c[1] && c[1] == c[2] && c[0] >= 120 && c[0] <= 136;
		}
	}
	EXPECT_EQ(grey, area) << "grey pixels of the desktop's pattern";
}

} // namespace
