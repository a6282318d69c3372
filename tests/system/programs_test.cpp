// Programs under EmuTOS on the default ST, headless: TOS boots from a host
// folder given as drive C: and starts the programs of its AUTO folder.
// One makes GEMDOS, BIOS and XBIOS calls and writes what they returned into
// a file the test reads on the host; one reads the keys the host's
// scripted events type; once the desktop is up, a scripted host mouse move
// moves the GEM mouse. Another boot plays a tone through the XBIOS, which
// the WAV recording holds at its frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "configuration.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "main.h"
#include "options.h"
#include "sound/sound.h"
#include "log.h"
#include "storage/gemdos.h"
#include "support/capture.h"
#include "support/desktop.h"
#include "tos.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/screen.h"
#include "../sound/soundprobe.h"

namespace fs = std::filesystem;

namespace {

constexpr int HOST_SDLK_LSHIFT = 304, HOST_SDLK_RETURN = 13;

std::string ReadText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The "NAME=value" lines of a result file; a name seen again gets a number
// after it (FSEEK, FSEEK2, ...).
std::map<std::string, std::string> ResultLines(const std::string &text)
{
	std::map<std::string, std::string> lines;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		const size_t eq = line.find('=');
		if (eq == std::string::npos)
			continue;
		std::string name = line.substr(0, eq);
		for (int n = 2; lines.count(name); n++)
			name = line.substr(0, eq) + std::to_string(n);
		const size_t value = line.find_first_not_of(' ', eq + 1);
		lines[name] = value == std::string::npos ? "" : line.substr(value);
	}
	return lines;
}

std::vector<uint32_t> HexWords(const std::string &text)
{
	std::vector<uint32_t> words;
	std::istringstream in(text);
	std::string word;
	while (in >> word)
		words.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
	return words;
}

HostEvent Key(int key, bool down, int modifiers = 0)
{
	return {.type = down ? HostEventType::KeyDown : HostEventType::KeyUp, .key = key, .modifiers = modifiers};
}

class EmuTosPrograms : public DisplayTest {
protected:
	void SetUp() override
	{
		DisplayTest::SetUp();
		HostEvents_UseScript(true);
	}
	void TearDown() override
	{
		GemDOS_UnInitDrives();
		TOS_SetAutostartProgram(nullptr); // a program given as the free argument
		HostEvents_UseScript(false);
		DisplayTest::TearDown();
	}

	// A host folder as drive C:, the boot drive, with the programs in its
	// AUTO folder (started in the order of their names).
	std::string MakeDriveC(const std::vector<std::pair<std::string, std::string>> &programs)
	{
		const std::string root = TestData_ScratchDir("drive_c") + "/c";
		for (const auto &[file, program] : programs) {
			const std::vector<uint8_t> bytes = Guest_Program(program);
			EXPECT_FALSE(bytes.empty()) << program;
			EXPECT_TRUE(Guest_WriteAutoProgram(root, file, bytes));
		}
		return root;
	}
	// `argument`, the command line's free argument, is the folder or a
	// program in it.
	void BootFromDriveC(GuestMachine &machine, const std::string &argument)
	{
		machine.Cfg().Screen.nFrameSkips = 0;
		const char *argv[] = {"dovrin", argument.c_str()};
		ASSERT_TRUE(Options_Parse(2, argv));
		ASSERT_TRUE(machine.Cfg().HardDisk.bUseHardDiskDirectory);
		// As at start-up: the drives are mapped before the cold boot
		GemDOS_Init();
		GemDOS_InitDrives();
		StartScreen();
		ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
	}
	// Runs frames in steps until the file exists or `limit` frames ran.
	static bool RunUntilFile(GuestMachine &machine, const std::string &path, int limit, int *vbls)
	{
		while (!fs::exists(path) && *vbls < limit) {
			machine.RunVbls(10);
			*vbls += 10;
		}
		return fs::exists(path);
	}
};

TEST_F(EmuTosPrograms, HostFolderDriveCRunsAutoProgramsThatTakeKeysAndTheMouse)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string root = MakeDriveC({{"1AUTORUN.PRG", "autorun_prg"}, {"2KEYS.PRG", "keys_prg"}});
	std::ofstream(root + "/HOST.DAT", std::ios::binary) << "12345";
	GuestMachine machine;
	BootFromDriveC(machine, root);

	// The first program's results
	int vbls = 0;
	ASSERT_TRUE(RunUntilFile(machine, root + "/KEYWAIT.TXT", 1600, &vbls)) << "the key program never waited";
	const auto r = ResultLines(ReadText(root + "/RESULT.TXT"));
	EXPECT_EQ(r.count("SUPEXEC"), 1u) << "the program did not get to its end";
	EXPECT_EQ(r.at("DRIVE"), "C");
	const uint32_t handle = std::stoul(r.at("FCREATE"), nullptr, 16);
	EXPECT_TRUE(handle >= 64 && handle < 96) << "a host file's handle: " << r.at("FCREATE");
	EXPECT_EQ(r.at("FWRITE"), "0000001A");
	EXPECT_EQ(r.at("FSEEK"), "0000000A");
	EXPECT_EQ(r.at("FWRITE2"), "00000003");
	EXPECT_EQ(r.at("FSEEK2"), "0000001A") << "the end of the file";
	EXPECT_EQ(r.at("FCLOSE"), "00000000");
	EXPECT_EQ(std::stoul(r.at("FOPEN"), nullptr, 16) >> 16, 0u) << r.at("FOPEN");
	EXPECT_EQ(r.at("FSEEK3"), "00000008") << "18 bytes before the end";
	EXPECT_EQ(r.at("FREAD"), "00000012");
	EXPECT_EQ(r.at("DATA"), "IJxyzNOPQRSTUVWXYZ");
	EXPECT_EQ(r.at("FCLOSE2"), "00000000");
	EXPECT_EQ(ReadText(root + "/AUTOTEST.DAT"), "ABCDEFGHIJxyzNOPQRSTUVWXYZ");
	const std::vector<uint32_t> dfree = HexWords(r.at("DFREE"));
	ASSERT_EQ(dfree.size(), 5u);
	EXPECT_EQ(dfree[0], 0u);
	EXPECT_GT(dfree[2], 0u) << "clusters in all";
	EXPECT_LE(dfree[1], dfree[2]) << "free clusters";
	EXPECT_EQ(dfree[3], 512u) << "bytes per sector";
	EXPECT_GT(dfree[4], 0u) << "sectors per cluster";
	// Both *.DAT files, in the host drive's (sorted) order, then the end.
	EXPECT_EQ(r.at("FSFIRST"), "00000000 AUTOTEST.DAT 0000001A");
	EXPECT_EQ(r.at("FSNEXT"), "00000000 HOST.DAT 00000005");
	EXPECT_EQ(r.at("FSNEXT2"), "FFFFFFCF") << "ENMFIL";
	EXPECT_EQ(r.at("GETREZ"), "00000000") << "low resolution";
	const std::vector<uint32_t> kbshift = HexWords(r.at("KBSHIFT"));
	ASSERT_EQ(kbshift.size(), 4u);
	EXPECT_EQ(kbshift[0] & 0xFF, 0u) << "no shift key held";
	EXPECT_EQ(kbshift[1] & 0xFF, 0u) << "setting returns the old state";
	EXPECT_EQ(kbshift[2] & 0xFF, 0x10u) << "Caps Lock set";
	EXPECT_EQ(kbshift[3] & 0xFF, 0u) << "and restored";
	const std::vector<uint32_t> super = HexWords(r.at("SUPEXEC"));
	ASSERT_EQ(super.size(), 3u);
	EXPECT_EQ(super[0], 0x5EC0DEu) << "the routine's result";
	EXPECT_NE(super[1] & 0x2000, 0u) << "the routine ran in supervisor mode";
	EXPECT_EQ(super[2], 0xE00000u) << "_sysbase: the ROM's header";

	// Keys typed on the host reach the second program through TOS: 'a',
	// Shift+'b', '1' and Return through Cconin, 'z' through Bconin.
	for (const HostEvent &e : {Key('a', true), Key('a', false), Key(HOST_SDLK_LSHIFT, true, HOSTMOD_LSHIFT),
				   Key('b', true, HOSTMOD_LSHIFT), Key('b', false, HOSTMOD_LSHIFT),
				   Key(HOST_SDLK_LSHIFT, false), Key('1', true), Key('1', false),
				   Key(HOST_SDLK_RETURN, true), Key(HOST_SDLK_RETURN, false), Key('z', true), Key('z', false)})
		HostEvents_Push(e);
	ASSERT_TRUE(RunUntilFile(machine, root + "/KEYS.TXT", vbls + 200, &vbls)) << "the keys did not arrive";
	const auto k = ResultLines(ReadText(root + "/KEYS.TXT"));
	EXPECT_EQ(k.at("CCONIN"), "001E0061 00300042 00020031 001C000D") << "scan code and character";
	EXPECT_EQ(k.at("BCONIN"), "002C007A");
	const uint32_t line_a = std::stoul(k.at("LINEA"), nullptr, 16);
	ASSERT_TRUE(line_a > 0x1000 && line_a < 0x100000) << k.at("LINEA");

	// The desktop, with the icon of drive C: too
	machine.RunVbls(1400 - vbls);
	const DesktopPicture picture = Desktop_FromSurface(HostScreen.Surface);
	const std::string missing = Desktop_Missing(picture);
	EXPECT_TRUE(missing.empty()) << missing;
	EXPECT_GE(picture.CountBlack(172, 14, 236, 52), 200) << "the icon of drive C:";

	// A host mouse move of 40 x 24 host pixels is 20 x 12 pixels of the
	// doubled ST screen: the VDI's mouse position (GCURX, GCURY) and the
	// pointer drawn in the picture both move by that much.
	const auto gcur = [&](uint32_t offset) { return static_cast<int16_t>(machine.ReadWord(line_a - offset)); };
	const int x0 = gcur(0x25A), y0 = gcur(0x258);
	int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
	ASSERT_TRUE(Desktop_FindPointer(picture, 140, 60, 184, 140, &px0, &py0)) << "the pointer";
	// The host reports the cold reset's pointer warp as a motion of its own.
	if (IgnoreNextMouseMotion)
		HostEvents_Push({.type = HostEventType::MouseMotion, .dx = 3, .dy = 3});
	HostEvents_Push({.type = HostEventType::MouseMotion, .dx = 40, .dy = 24});
	machine.RunVbls(10);
	EXPECT_EQ(gcur(0x25A) - x0, 20);
	EXPECT_EQ(gcur(0x258) - y0, 12);
	const DesktopPicture moved = Desktop_FromSurface(HostScreen.Surface);
	ASSERT_TRUE(Desktop_FindPointer(moved, 140, 60, 240, 140, &px1, &py1));
	EXPECT_EQ(px1 - px0, 20);
	EXPECT_EQ(py1 - py0, 12);
}

// A program named as the free argument: TOS's desktop starts it from the
// autostart file, and when it ends the desktop is back, its drive icons
// drawn (a desktop file whose icons that TOS lacks crashes the desktop
// there).
TEST_F(EmuTosPrograms, ProgramOfTheFreeArgumentEndsBackAtTheDesktop)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string root = TestData_ScratchDir("autostart") + "/c";
	fs::create_directories(root);
	ASSERT_TRUE(Guest_WriteFile(root + "/GAME.PRG", Guest_Program("autorun_prg")));
	GuestMachine machine;
	BootFromDriveC(machine, root + "/GAME.PRG");
	FileCapture log(LogFile);
	int vbls = 0;
	const bool ran = RunUntilFile(machine, root + "/RESULT.TXT", 1600, &vbls);
	if (ran)
		machine.RunVbls(300);
	ASSERT_TRUE(ran) << "the program did not start";
	EXPECT_NE(log.Text().find("Autostart file 'C:\\EMUDESK.INF' for 'GAME.PRG' matched.\n"), std::string::npos);
	EXPECT_EQ(ResultLines(ReadText(root + "/RESULT.TXT")).count("SUPEXEC"), 1u) << "the program did not get to its end";
	const DesktopPicture picture = Desktop_FromSurface(HostScreen.Surface);
	const std::string missing = Desktop_Missing(picture);
	EXPECT_TRUE(missing.empty()) << missing;
}

// The tone program sets the YM2149 through Giaccess and holds the tone
// for 120 frames: a second of it, recorded while it sounds, is a square
// wave of 2005311 / (16 x 284) Hz on both channels.
TEST_F(EmuTosPrograms, ToneSetThroughTheXbiosIsRecordedAtItsFrequency)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string root = MakeDriveC({{"TONE.PRG", "tone_prg"}});
	const std::string wav_path = TestData_ScratchDir("tone") + "/tone.wav";
	GuestMachine machine;
	BootFromDriveC(machine, root);
	int vbls = 0;
	ASSERT_TRUE(RunUntilFile(machine, root + "/TONE.TXT", 1600, &vbls)) << "the tone program did not start";
	ASSERT_TRUE(Sound_StartRecording(wav_path.c_str()));
	machine.RunVbls(60);
	Sound_StopRecording();

	const SoundProbeWav wav = SoundProbe_ReadWav(wav_path);
	ASSERT_TRUE(wav.ok);
	EXPECT_EQ(wav.rate, 44100u);
	// 60 frames of 263 lines of 508 cycles at 8021247 Hz
	EXPECT_NEAR(static_cast<double>(wav.left.size()), 60 * 44100 / (8021247.0 / (263 * 508)), 2);
	EXPECT_EQ(wav.left, wav.right);
	EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 2005311.0 / (16 * 284), 0.5);
}

} // namespace
