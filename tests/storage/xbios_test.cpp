// BIOS and XBIOS calls seen before TOS takes them: their trace lines, the
// warning for unknown BIOS calls, and the XBIOS extension calls that
// --bios-intercept switches on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "stmemory.h"
#include "support/capture.h"
#include "support/trapcall.h"
#include "storage/bios.h"
#include "storage/xbios.h"
#include "cpu/m68k.h"

namespace {

// The fixture calls the BIOS and XBIOS handlers directly, with no CPU running. A test lays a
// call's arguments on a guest stack, and the handler's result tells who owns the call: false
// leaves it to TOS with D0 untouched, true means it was served here and D0 holds the answer. What
// the handlers print is read back from three captures, for trace, log and standard error.
class OsCalls : public ::testing::Test {
protected:
	static constexpr uint32_t STACK = 0x7000, TEXT = 0x9000;
	// These initialisers run when the fixture is constructed, before SetUp changes the globals, so
	// TearDown puts back the values from before the test.
	ConfigParams saved_config = Config;
	CpuRegFile saved_regs = regs;
	uint64_t saved_traces = TraceFlags;
	// Take() hands over what arrived since the previous Take(), which is why the tests can compare
	// exact lines call by call. Text() is used where only a search is needed.
	FileCapture trace{TraceFile};
	FileCapture log{LogFile};
	FileCapture err{stderr};

	void SetUp() override
	{
		Config.System.bAddressSpace24 = true;
		Memory_InitMap(0x80000, 0, 0xFC0000);
		// Zeroed RAM keeps one test's strings and stack words from reaching the next. STACK and
		// TEXT both lie inside these 0x80000 bytes.
		std::memset(AtariMemory, 0, 0x80000);
		TraceFlags = TRACE_OS_BIOS | TRACE_OS_XBIOS;
		// The handlers report this PC, so the expected lines end in "at PC 0x12340".
		m68k_setpc(0x12340);
	}
	void TearDown() override
	{
		// The switch can only be toggled, so it is flipped only when on. This also covers a test
		// that stops early or ends with the extensions enabled.
		if (XBios_CommandsEnabled())
			XBios_ToggleCommands();
		Config = saved_config;
		regs = saved_regs;
		TraceFlags = saved_traces;
	}
	// The call's words and longs on the caller's stack, as the trap finds them
	void Stack(uint16_t number, const std::vector<TrapArg> &args)
	{
		TrapCall_Stack(STACK, number, args);
		m68k_areg(7) = STACK;
		// A marker value: it survives a call left to TOS, while a served call replaces it with its
		// result.
		m68k_dreg(0) = 0xDEADBEEF;
	}
	bool Bios(uint16_t n, const std::vector<TrapArg> &args)
	{
		Stack(n, args);
		return Bios_HandleCall();
	}
	bool Xbios(uint16_t n, const std::vector<TrapArg> &args)
	{
		Stack(n, args);
		return XBios_HandleCall();
	}
	// Copies the string with its terminating zero (hence <=) into guest RAM and returns its
	// address. There is one buffer at TEXT, so each call overwrites the string before it.
	uint32_t Text(const char *s)
	{
		for (size_t i = 0; i <= strlen(s); i++)
			STMemory_WriteByte(TEXT + static_cast<uint32_t>(i), static_cast<uint8_t>(s[i]));
		return TEXT;
	}
};

TEST_F(OsCalls, BiosCallsAreTracedAndLeftToTos)
{
	const std::pair<std::pair<uint16_t, std::vector<TrapArg>>, const char *> cases[] = {
		{{0, {L(0x1000)}}, "BIOS 0x00 Getmpb(0x1000) at PC 0x12340\n"},
		{{3, {W(2), W(0x41)}}, "BIOS 0x03 Bconout(2, 0x41) at PC 0x12340\n"},
		{{4, {W(1), L(0x2000), W(2), W(10), W(2)}}, "BIOS 0x04 Rwabs(1,0x2000,2,10,2) at PC 0x12340\n"},
		{{5, {W(0x2E), L(0xFC1234)}}, "BIOS 0x05 Setexc(0x2E VEC_XBIOS, 0xFC1234) at PC 0x12340\n"},
		{{5, {W(0x101), L(0)}}, "BIOS 0x05 Setexc(0x101 VEC_CRITICALERROR, 0x0) at PC 0x12340\n"},
		{{5, {W(0x50), L(0)}}, "BIOS 0x05 Setexc(0x50 VEC_???, 0x0) at PC 0x12340\n"},
		{{6, {}}, "BIOS 0x06 Tickcal() at PC 0x12340\n"},
		{{10, {}}, "BIOS 0x0A Drvmap() at PC 0x12340\n"},
		{{11, {W(0xFFFF)}}, "BIOS 0x0B Kbshift(0xFFFF) at PC 0x12340\n"},
	};
	for (const auto &[call, line] : cases) {
		EXPECT_FALSE(Bios(call.first, call.second));
		EXPECT_EQ(trace.Take(), line);
		EXPECT_EQ(m68k_dreg(0), 0xDEADBEEFu);
	}
	// Unknown calls warn even without tracing; TOS still gets them
	TraceFlags = 0;
	// Call 12 is one past Kbshift (11), the last call with a name. Its warning goes to the log,
	// not to the trace.
	EXPECT_FALSE(Bios(12, {}));
	EXPECT_NE(log.Take().find("Unknown BIOS call 0xc! at PC 0x12340\n"), std::string::npos);
	EXPECT_FALSE(Bios(1, {W(2)}));
	EXPECT_EQ(trace.Take(), "");
}

TEST_F(OsCalls, XbiosTraceLinesByArgumentShape)
{
	Config.DiskImage.szDiskAFileName[0] = '\0';
	// The word after the long that the trace line omits selects the image name: in the Floprd case
	// 1 gives this path, in the Flopwr case 2 gives "n/a".
	snprintf(Config.DiskImage.szDiskBFileName, FILE_PATH_MAX, "%s", "/disks/b.st");
	const std::pair<std::pair<uint16_t, std::vector<TrapArg>>, const char *> cases[] = {
		{{0x02, {}}, "XBIOS 0x02 Physbase() at PC 0x12340\n"},
		{{0x01, {W(7)}}, "XBIOS 0x01 Ssbrk(0x7) at PC 0x12340\n"},
		{{0x26, {L(0x4000)}}, "XBIOS 0x26 Supexec(0x4000) at PC 0x12340\n"},
		{{0x07, {W(1), W(0x777)}}, "XBIOS 0x07 Setcolor(0x1, 0x777) at PC 0x12340\n"},
		{{0x19, {W(3), L(0x5000)}}, "XBIOS 0x19 Ikbdws(3, 0x5000) at PC 0x 12340\n"},
		{{0x5D, {W(1), W(2), L(0x3000)}}, "XBIOS 0x5D VsetRGB(0x1, 0x2, 0x3000) at PC 0x12340\n"},
		{{0x6B, {L(1), L(2)}}, "XBIOS 0x6B Dsp_Reserve(0x1, 0x2) at PC 0x12340\n"},
		{{0x96, {L(1), L(2), W(3)}}, "XBIOS 0x96 VsetMask(0x1, 0x2, 0x3) at PC 0x12340\n"},
		{{0x05, {L(0x1000), L(0x2000), W(1)}}, "XBIOS 0x05 Setscreen(0x1000, 0x2000, 0x1) at PC 0x12340\n"},
		{{0x05, {L(0x1000), L(0x2000), W(3), W(0x1A)}},
		 "XBIOS 0x05 VsetScreen(0x1000, 0x2000, 3, 0x1A) at PC 0x12340\n"},
		{{0x08, {L(0x6000), L(0), W(1), W(9), W(79), W(1), W(9)}},
		 "XBIOS 0x08 Floprd(0x6000, 1, 9, 79, 1, 9) at PC 0x12340 for: /disks/b.st\n"},
		{{0x09, {L(0x6000), L(0), W(2), W(1), W(0), W(0), W(1)}},
		 "XBIOS 0x09 Flopwr(0x6000, 2, 1, 0, 0, 1) at PC 0x12340 for: n/a\n"},
		{{0x0F, {W(0xFFFF), W(0xFFFF), W(0xFFFE), W(0), W(1), W(2)}},
		 "XBIOS 0x0F Rsconf(-1, -1, -2, 0, 1, 2) at PC 0x12340\n"},
		{{0x8B, {W(0), W(0xF), W(0), W(1), W(0xFFFF)}}, "XBIOS 0x8B Devconnect(0, 0xf, 0, 1, -1) at PC 0x12340\n"},
		{{0x0A, {}}, "XBIOS 0x0A (Flopfmt)\n"},
		{{0x28, {}}, "XBIOS 0x28 (?\?\?)\n"},
		{{0x1234, {}}, "XBIOS 0x1234 (?\?\?)\n"},
	};
	for (const auto &[call, line] : cases) {
		EXPECT_FALSE(Xbios(call.first, call.second));
		EXPECT_EQ(trace.Take(), line);
	}
	// The BIOS flag alone must not let XBIOS lines through.
	TraceFlags = TRACE_OS_BIOS;
	EXPECT_FALSE(Xbios(0x02, {}));
	EXPECT_EQ(trace.Take(), "");
}

TEST_F(OsCalls, ExtensionCallsOnlyWhenSwitchedOn)
{
	const uint32_t hello = Text("hello, world");
	// Off: the calls are TOS's, with their trace lines
	EXPECT_FALSE(Xbios(0x0B, {W(5), W(0xF000), L(hello)}));
	EXPECT_FALSE(Xbios(0x14, {}));
	EXPECT_FALSE(Xbios(0xFF, {L(Text("hd-led on"))}));
	EXPECT_EQ(trace.Take(), "XBIOS 0x0B Dbmsg(5, 0xF000, 0x9000) at PC 0x12340\n"
	                        "XBIOS 0x14 Scrdmp() at PC 0x12340\n"
	                        "XBIOS 0xFF DovrinControl(hd-led on) at PC 0x12340\n");
	EXPECT_EQ(m68k_dreg(0), 0xDEADBEEFu);
	// Drops earlier output, so that the next Take() holds the toggle's message alone.
	err.Take();

	XBios_ToggleCommands();
	EXPECT_EQ(err.Take(), "XBios 11/20/255 Dovrin versions enabled: Dbmsg(), Scrdmp(), DovrinControl().\n");
	// Reserved word, message number, whether the call is served, and the expected output. 0xF000
	// prints the whole string and goes on, 0xF005 prints its first 5 characters and halts, 0xF100
	// prints it all and halts, and 0x1234 halts without text. A reserved word other than 5, here
	// 4, leaves the call to TOS.
	const std::tuple<uint16_t, uint16_t, bool, const char *> dbmsg[] = {
		{5, 0xF000, true, "Dbmsg: 0xF000, 0x9000\n-> \"hello, world\"\n"},
		{5, 0xF005, true, "Dbmsg: 0xF005, 0x9000\n-> \"hello\"\n-> HALT"},
		{5, 0xF100, true, "Dbmsg: 0xF100, 0x9000\n-> \"hello, world\"\n-> HALT"},
		{5, 0x1234, true, "Dbmsg: 0x1234, 0x9000\n-> HALT"},
		{4, 0xF000, false, ""},
	};
	// A halt stops the program in the debugger console once the trap is
	// done (the CPU's service between two instructions), which reads its
	// commands from standard input: here none, so the program goes on
	ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
	for (const auto &[reserved, message, served, text] : dbmsg) {
		// The buffer still holds "hd-led on" from the call above, and hello is only its address,
		// so the text has to be written again.
		Text("hello, world");
		// Cleared so that a flag seen below was raised by this call.
		regs.SpecialFlags = 0;
		EXPECT_EQ(Xbios(0x0B, {W(reserved), W(message), L(hello)}), served) << std::hex << message;
		const bool halt = std::string(text).find("-> HALT") != std::string::npos;
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_HOST) != 0, halt) << std::hex << message;
		// The call itself only requests the halt through the flag. This runs the console, as the
		// CPU would between two instructions.
		Main_TakeUserRequests();
		const std::string out = err.Take();
		EXPECT_EQ(out.substr(0, std::strlen(text)), text);
		// After a halt the output must end with the console's prompt. Otherwise nothing may follow
		// the expected text, which for the unserved call means no output at all.
		EXPECT_EQ(halt ? out.substr(out.size() - 2) : out.substr(std::strlen(text)), halt ? "> " : "") << out;
		EXPECT_EQ(m68k_dreg(0), served ? 0u : 0xDEADBEEFu);
	}
	// Scrdmp saves a screenshot (tests/video/screensnapshot_test.cpp runs
	// it on the machine); remote control runs the text's commands and
	// answers 0, here after refusing a command it does not know
	EXPECT_TRUE(Xbios(0xFF, {L(Text("hd-led on"))}));
	EXPECT_EQ(m68k_dreg(0), 0u);
	EXPECT_NE(log.Take().find("ERROR: unrecognized dovrin command: 'hd-led'!\nSupported commands are:\n"),
	          std::string::npos);
	// Other calls stay TOS's
	EXPECT_FALSE(Xbios(0x02, {}));
	XBios_ToggleCommands();
	EXPECT_NE(err.Text().find("XBios 11/20/255 Dovrin versions disabled.\n"), std::string::npos);
	EXPECT_FALSE(XBios_CommandsEnabled());
}

TEST_F(OsCalls, GuestTextsAreBounded)
{
	// A message with no terminator anywhere near is cut, not followed
	for (uint32_t a = 0; a < 0x2000; a++)
		STMemory_WriteByte(TEXT + a, 'x');
	XBios_ToggleCommands();
	err.Take();
	EXPECT_TRUE(Xbios(0x0B, {W(5), W(0xF000), L(TEXT)}));
	const std::string text = err.Take();
	// The string runs for 0x2000 (8192) characters before the zeroed RAM ends it. The bounds
	// include about 28 characters of framing around the text, so the cut falls at roughly a
	// thousand characters.
	EXPECT_LT(text.size(), 1100u);
	EXPECT_GT(text.size(), 1000u);
}

TEST_F(OsCalls, InformationLists)
{
	char *text = nullptr;
	size_t size = 0;
	// The stream sets text and size when it is closed, so both are read only after fclose. The
	// buffer then belongs to the caller, who frees it before the second list reuses the variables.
	FILE *out = open_memstream(&text, &size);
	Bios_Info(out, 0);
	fclose(out);
	EXPECT_EQ(std::string(text, size), "00 Getmpb   01 Bconstat 02 Bconin   03 Bconout  04 Rwabs    05 Setexc   \n"
	                                   "06 Tickcal  07 Getbpb   08 Bcostat  09 Mediach  0a Drvmap   0b Kbshift  \n");
	free(text);
	out = open_memstream(&text, &size);
	XBios_Info(out, 0);
	fclose(out);
	const std::string xbios(text, size);
	free(text);
	// A row is three columns of 24 characters and a newline, 73 in all.
	EXPECT_EQ(xbios.substr(0, 73), "00 Initmous             01 Ssbrk                02 Physbase             \n");
	EXPECT_NE(xbios.find("a5 WavePlay             a6 ?\?\?                  a7 ?\?\?                  \n"),
	          std::string::npos);
	// The table ends with a7, the third column of its row, so no a8 may appear.
	EXPECT_EQ(xbios.find("a8 "), std::string::npos);
}

} // namespace
