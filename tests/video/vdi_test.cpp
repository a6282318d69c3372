// The extended VDI screen: the size a request gets, the desktop files of a
// host-folder drive C: as the drive's mapping patches them, the Line-A and
// open-workstation patches, and the TRAP #2 entry with its tracing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "log.h"
#include "options.h"
#include "stmemory.h"
#include "support/capture.h"
#include "support/gemdosbench.h"
#include "storage/gemdos.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "glue.h"
#include "video/vdi.h"
#include "video/video.h"

namespace {

class Vdi : public ::testing::Test {
protected:
	void TearDown() override
	{
		VdiMode = false;
		VDI_SetResolution(2, 640, 480);
		bVdiAesIntercept = saved_intercept;
		m68k_trap2_hook = saved_hook;
		Glue_VdiReturnAddress = saved_return;
	}

private:
	bool saved_intercept = bVdiAesIntercept;
	bool (*saved_hook)(uint32_t) = m68k_trap2_hook;
	uint32_t *saved_return = Glue_VdiReturnAddress;
};

TEST_F(Vdi, RequestsAreHeldAtThreeHundredKilobytesAndFittedToTheSteps)
{
	const struct {
		int colours, w, h;
		int planes, res, width, height;
		bool too_small;
	} cases[] = {
		{0, 640, 400, 1, 2, 640, 400, false},
		{0, 400, 400, 1, 2, 384, 400, false},  // a multiple of 128
		{0, 300, 400, 1, 2, 384, 400, false},  // the smallest multiple of 128 not below 320
		{1, 800, 600, 2, 1, 768, 592, false},  // 120000 bytes: steps of 64 and 16
		{2, 2048, 1280, 4, 0, 960, 608, false}, // scaled to 991 x 619, then to the steps
		{2, 4000, 100, 4, 0, 2048, 208, false}, // under the limit, then held in 2048 x 208
		{2, 8000, 100, 4, 0, 320, 208, true},   // scaled to 7010 x 87: too small
		{7, 640, 480, 4, 0, 640, 480, false},   // an unknown colour type keeps the depth
	};
	testing::internal::CaptureStdout();
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.colours) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h));
		testing::internal::CaptureStderr();
		VDI_SetResolution(c.colours, c.w, c.h);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(VDIPlanes, c.planes);
		EXPECT_EQ(VDIRes, c.res);
		EXPECT_EQ(VDIWidth, c.width);
		EXPECT_EQ(VDIHeight, c.height);
		EXPECT_EQ(err.find("Bad VDI screen ratio / too small size -> use smallest valid size.\n") !=
		                  std::string::npos,
		          c.too_small)
			<< err;
	}
	fflush(stdout);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("VDI screen: request = 2048x1280@4, result = 960x608@4\n"), std::string::npos) << out;
}

// The drive is mapped with the VDI screen on, as the start-up does after
// applying the configuration.
class VdiDesktopFiles : public Vdi {
protected:
	GemdosBench bench{"vdi_desktop_files"};
	FileCapture log{LogFile};
	void MapWithColours(int colours)
	{
		VdiMode = true;
		const bool existed = bench.Exists("st/DESKTOP.INF");
		VDI_SetResolution(colours, 640, 480);
		EXPECT_EQ(bench.Exists("st/DESKTOP.INF"), existed) << "drive C: is not mapped yet";
		bench.Map();
	}
	// The "#E" line of a file
	std::string ELine(const std::string &name)
	{
		const std::string text = bench.ReadFile(name);
		const size_t at = text.find("#E");
		return at == std::string::npos ? "" : text.substr(at, text.find('\r', at) - at);
	}
};

TEST_F(VdiDesktopFiles, MissingFilesAreCreatedWithTheResolution)
{
	const struct {
		int colours;
		const char *desktop, *newdesk;
	} cases[] = {
		{2, "#E 18 11 ", "#E 18 01 00 06 "},
		{1, "#E 18 12 ", "#E 18 02 00 06 "},
		{0, "#E 18 13 ", "#E 18 03 00 06 "},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.colours);
		std::filesystem::remove(bench.root + "/DESKTOP.INF");
		std::filesystem::remove(bench.root + "/NEWDESK.INF");
		MapWithColours(c.colours);
		EXPECT_EQ(bench.ReadFile("st/DESKTOP.INF").size(), 504u);
		EXPECT_EQ(bench.ReadFile("st/NEWDESK.INF").size(), 786u);
		EXPECT_EQ(ELine("st/DESKTOP.INF"), c.desktop);
		EXPECT_EQ(ELine("st/NEWDESK.INF"), c.newdesk);
		EXPECT_EQ(bench.ReadFile("st/DESKTOP.INF").back(), '\x1a');
		GemDOS_UnInitDrives();
	}
}

TEST_F(VdiDesktopFiles, TheUsersFileKeepsEveryOtherByte)
{
	const std::string user = "#a000000\r\n#c7770007000600070055200505552220770557075055507703111103\r\n"
	                         "#E 98 11 00 06 \r\n#W 00 00 02 0B 26 09 00 @\r\n#Z 01 C:\\GAME.PRG@ \r\n";
	std::string patched = user;
	patched[patched.find("#E") + 7] = '3';
	const struct {
		const char *what;
		std::string before, after;
	} cases[] = {
		{"a user's file", user, patched},
		{"no #E line", "#a000000\r\n#b000000\r\n", "#a000000\r\n#b000000\r\n"},
		{"8 bytes", "#E 18 11", "#E 18 11"},
		{"#E too near the end", "xx#E 18 1", "xx#E 18 1"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		bench.WriteFile("st/DESKTOP.INF", c.before);
		bench.WriteFile("st/NEWDESK.INF", c.before);
		MapWithColours(0);
		EXPECT_EQ(bench.ReadFile("st/DESKTOP.INF"), c.after);
		EXPECT_EQ(bench.ReadFile("st/NEWDESK.INF"), c.after);
		GemDOS_UnInitDrives();
	}
}

// A desktop file that is a link out of the drive's folder is neither read
// nor written, nor created where a dangling link points.
TEST_F(VdiDesktopFiles, LinksOutOfTheFolderAreLeftAlone)
{
	const std::string outside = bench.base + "/outside.inf";
	bench.WriteFile("outside.inf", "#E 18 11 \r\n");
	ASSERT_EQ(symlink(outside.c_str(), (bench.root + "/DESKTOP.INF").c_str()), 0);
	ASSERT_EQ(symlink((bench.base + "/missing.inf").c_str(), (bench.root + "/NEWDESK.INF").c_str()), 0);
	MapWithColours(0);
	EXPECT_EQ(bench.ReadFile("outside.inf"), "#E 18 11 \r\n");
	EXPECT_FALSE(std::filesystem::exists(bench.base + "/missing.inf"));
	EXPECT_NE(log.Text().find("leads outside the drive C: folder"), std::string::npos) << log.Text();
	GemDOS_UnInitDrives();
}

// A Line-A variable block in RAM with the 16-line font, and the call blocks
// of one VDI and one AES call.
class VdiCalls : public Vdi {
protected:
	GemdosBench bench{"vdi_calls"}; // the RAM
	static constexpr uint32_t LINEA = 0x20000, BLOCK = 0x21000, CONTROL = 0x21100, INTOUT = 0x21200;
	void SetUp() override
	{
		STMemory_WriteWord(LINEA - 46, 16);
		STMemory_WriteLong(BLOCK, CONTROL);
		STMemory_WriteLong(BLOCK + 12, INTOUT);
	}
	bool Trap(uint32_t d0, uint32_t d1, uint16_t opcode)
	{
		STMemory_WriteWord(CONTROL, opcode);
		m68k_dreg(0) = d0;
		m68k_dreg(1) = d1;
		return VDI_TrapTwoEntry();
	}
	int LineA(int offset) { return static_cast<int16_t>(STMemory_ReadWord(LINEA + static_cast<uint32_t>(offset))); }
};

TEST_F(VdiCalls, OpenWorkstationResultsAndLineAVariablesTakeTheScreen)
{
	VDI_SetResolution(1, 800, 600);
	VDI_SetLineABase(LINEA); // VDI mode off: only recorded
	EXPECT_EQ(LineA(-12), 0);
	EXPECT_FALSE(Trap(0x73, BLOCK, 1)) << "no patch outside the VDI mode, even while intercepting";

	VdiMode = true;
	VDI_SetLineABase(LINEA);
	EXPECT_EQ(LineA(-12), 768);
	EXPECT_EQ(LineA(-4), 592);
	EXPECT_EQ(LineA(-2), 192);
	EXPECT_EQ(LineA(0), 2);
	EXPECT_EQ(LineA(2), 192);
	EXPECT_EQ(LineA(-44), 95);
	EXPECT_EQ(LineA(-42), 36);
	EXPECT_EQ(LineA(-40), 16 * 192);

	EXPECT_FALSE(Trap(0x73, BLOCK, 6));
	for (const uint16_t opcode : {1, 100}) {
		EXPECT_TRUE(Trap(0x73, BLOCK, opcode)) << opcode;
		VDI_PatchOpenWorkstation();
		EXPECT_EQ(STMemory_ReadWord(INTOUT), 767);
		EXPECT_EQ(STMemory_ReadWord(INTOUT + 2), 591);
		EXPECT_EQ(STMemory_ReadWord(INTOUT + 26), 4) << "colours";
		EXPECT_EQ(STMemory_ReadWord(INTOUT + 78), 512);
		EXPECT_EQ(LineA(-692), 767);
		EXPECT_EQ(LineA(-690), 591);
	}

	// A zero cell height leaves the variables alone.
	FileCapture log(LogFile);
	STMemory_WriteWord(LINEA - 46, 0);
	STMemory_WriteWord(LINEA - 12, 1);
	VDI_SetLineABase(LINEA);
	EXPECT_EQ(LineA(-12), 1);
	EXPECT_NE(log.Text().find("VDI Line-A init failed due to bad cell height!\n"), std::string::npos);
}

TEST_F(VdiCalls, CallsAreTracedAndBlocksOutsideRamRefused)
{
	FileCapture log(LogFile);
	FileCapture trace(TraceFile);
	const uint64_t saved_flags = TraceFlags;
	Log_OptionFlags("vdi,aes"); // the calls to trace are intercepted
	EXPECT_TRUE(bVdiAesIntercept);
	VdiMode = true;

	STMemory_WriteWord(CONTROL + 10, 3); // subcode
	EXPECT_FALSE(Trap(0x73, BLOCK, 11));
	EXPECT_FALSE(Trap(0x73, BLOCK, 5));
	EXPECT_FALSE(Trap(0x73, BLOCK, 60));
	// appl_find("SCRENMGR"): one string in addrin, no intin; wind_get with intin
	const uint32_t addrin = 0x21300, intin = 0x21400, name = 0x21500;
	STMemory_WriteLong(BLOCK + 8, intin);
	STMemory_WriteLong(BLOCK + 16, addrin);
	STMemory_WriteLong(addrin, name);
	for (int i = 0; i < 9; i++)
		STMemory_WriteByte(name + static_cast<uint32_t>(i), static_cast<uint8_t>("SCRENMGR"[i]));
	STMemory_WriteWord(CONTROL + 2, 0);
	STMemory_WriteWord(CONTROL + 6, 1);
	EXPECT_FALSE(Trap(0xC8, BLOCK, 13));
	STMemory_WriteWord(CONTROL + 2, 2);
	STMemory_WriteWord(intin, 0);
	STMemory_WriteWord(intin + 2, 0x0A);
	EXPECT_FALSE(Trap(0xC8, BLOCK, 104));
	EXPECT_FALSE(Trap(0xC8, BLOCK, 16));
	EXPECT_FALSE(Trap(0x42, BLOCK, 1));
	EXPECT_FALSE(Trap(0x73, 0xFFFFF0, 1));
	EXPECT_FALSE(Trap(0xC8, 0xFFFFF0, 10));
	TraceFlags = saved_flags;

	EXPECT_EQ(trace.Text(), "VDI call  11/  3 (v_pieslice)\n"
	                        "VDI call   5/  3 (v_enter_cur)\n"
	                        "VDI call  60/  3 (GDOS?)\n"
	                        "AES call  13 appl_find(addrin: \"SCRENMGR\")\n"
	                        "AES call 104 wind_get(intin: 0x0,0xa)\n"
	                        "AES call  16 ???\n"
	                        "Trap #2 with D0 = 0x42\n");
	EXPECT_NE(log.Text().find("VDI call failed due to invalid parameter block address 0xfffff0+20\n"),
	          std::string::npos);
	EXPECT_NE(log.Text().find("AES call failed due to invalid parameter block address 0xfffff0+24\n"),
	          std::string::npos);
}

// The debugger's "vdi" and "aes" subjects: the last call seen, or the
// opcode names.
TEST_F(VdiCalls, InfoSubjectsShowTheLastCallOrTheNames)
{
	VDI_EnableIntercept();
	const auto info = [](void (*subject)(FILE *, uint32_t), uint32_t arg) {
		char *text = nullptr;
		size_t length = 0;
		FILE *out = open_memstream(&text, &length);
		subject(out, arg);
		fclose(out);
		std::string result(text, length);
		free(text);
		return result;
	};
	STMemory_WriteWord(CONTROL + 2, 3);  // ptsin / intin counts
	STMemory_WriteWord(CONTROL + 10, 0); // subcode
	STMemory_WriteWord(CONTROL + 12, 7); // device handle
	Trap(0x73, BLOCK, 6);
	EXPECT_EQ(info(VDI_InfoVdi, 0), "Latest VDI Parameter block:\n"
	                                "- Opcode/Subcode: 6/0 (v_pline)\n"
	                                "- Device handle: 7\n"
	                                "- Control:  0x21100\n"
	                                "- Ptsin:          0, 3 co-ordinate word pairs\n"
	                                "- Ptsout:         0, 0 co-ordinate word pairs\n"
	                                "- Intin:          0, 0 words\n"
	                                "- Intout:   0x21200, 0 words\n");
	STMemory_WriteWord(CONTROL, 9);
	EXPECT_EQ(info(VDI_InfoVdi, 0), "VDI parameter block contents changed since last call!\n");
	Trap(0xC8, BLOCK, 77);
	EXPECT_NE(info(VDI_InfoAes, 0).find("- Opcode:  77 (graf_handle)\n"), std::string::npos);

	const std::string aes = info(VDI_InfoAes, 1);
	EXPECT_EQ(std::count(aes.begin(), aes.end(), '\n'), 31) << "opcodes 10-133, four to a line";
	EXPECT_EQ(aes.substr(0, 4 * 19), "0a appl_init       0b appl_read       0c appl_write      0d appl_find       ");
	EXPECT_NE(aes.find("10 ???             "), std::string::npos);
	const std::string vdi = info(VDI_InfoVdi, 1);
	EXPECT_NE(vdi.find("05 <no subcode>    "), std::string::npos);
	EXPECT_NE(vdi.find("\n--- GDOS calls? ---\n64 v_opnvwk        "), std::string::npos);
}

} // namespace
