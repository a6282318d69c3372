// YM2149 register interface at $FF8800-$FF8803: the register masks and the
// data latch, selection through every access width, the wait states, the
// port A lines (printer strobe, drive and side select, lights, DSP reset),
// the parallel-port joysticks, reset and the snapshot block.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cycles.h"
#include "log.h"
#include "memorysnapshot.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "support/capture.h"
#include "support/gzfile.h"
#include "support/testdata.h"
#include "soundfixture.h"

namespace {

// What the port lines did, in order.
struct PortEvents {
	std::vector<std::pair<int, int>> drive_side; // old, new bits 0-2
	std::vector<int> printed;
	std::vector<int> mfp_channels;
	std::vector<std::pair<int, int>> leds;        // drive, state
	int dsp_resets = 0;
	uint8_t sticks[6] = {};
};
PortEvents Events;

void WatchPorts()
{
	Events = PortEvents{};
	PsgPorts = {
		[](uint8_t o, uint8_t n) { Events.drive_side.emplace_back(o, n); },
		[](uint8_t b) { Events.printed.push_back(b); return true; },
		[](int channel, int32_t) { Events.mfp_channels.push_back(channel); },
		[](int drive, DriveLedState state) { Events.leds.emplace_back(drive, static_cast<int>(state)); },
		[] { Events.dsp_resets++; },
		[](int port) { return Events.sticks[port]; },
	};
}

class PsgTest : public SoundFixture {
protected:
	void SetUp() override
	{
		SoundFixture::SetUp();
		WatchPorts();
		Config.Printer.bEnablePrinting = true;
	}
	static uint8_t ReadSelected(int reg)
	{
		IoMem_bput(0xFF8800, static_cast<uint32_t>(reg));
		return static_cast<uint8_t>(IoMem_bget(0xFF8800));
	}
};

TEST_F(PsgTest, EachRegisterKeepsItsBitsWhileTheLatchKeepsTheWrittenByte)
{
	constexpr uint8_t kept[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
	                              0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
	for (int reg = 0; reg < 16; reg++) {
		SCOPED_TRACE(reg);
		WriteYm(reg, 0xFF);
		EXPECT_EQ(IoMem_bget(0xFF8800), 0xFFu) << "the read straight after the write returns the latch";
		EXPECT_EQ(Psg.regs[reg], kept[reg]);
		EXPECT_EQ(ReadSelected(reg), kept[reg]) << "a new selection loads the stored register";
	}
	WriteYm(13, 0x2F);
	EXPECT_EQ(ReadSelected(13), 0x0F);
	// The synthesis gets the masked value; register 7 keeps 6 bits there.
	EXPECT_EQ(YmSynth.regs[1], 0x0F);
	EXPECT_EQ(YmSynth.regs[7], 0x3F);
}

TEST_F(PsgTest, NumbersAbove15SelectNothing)
{
	WriteYm(3, 0x05);
	const PsgState before = Psg;
	for (int reg : {16, 0x80, 0xFF}) {
		SCOPED_TRACE(reg);
		WriteYm(reg, 0x0A);
		EXPECT_EQ(IoMem_bget(0xFF8800), 0xFFu);
		EXPECT_EQ(Psg.selected, reg) << "the selection is kept unmasked";
		EXPECT_EQ(Psg.latch, before.latch);
		EXPECT_EQ(std::vector<uint8_t>(Psg.regs, Psg.regs + 16), std::vector<uint8_t>(before.regs, before.regs + 16));
	}
	for (uint32_t address : {0xFF8801u, 0xFF8802u, 0xFF8803u})
		EXPECT_EQ(IoMem_bget(address), 0xFFu) << std::hex << address;
}

// Which register each access width selects and writes: the even bytes
// always count, the odd ones only in byte accesses.
TEST_F(PsgTest, AccessWidthsDecideWhichBytesSelectAndWrite)
{
	IoMem_wput(0xFF8800, 0x0700);
	EXPECT_EQ(Psg.selected, 7) << "the low byte of a word does not select";
	IoMem_bput(0xFF8801, 9);
	EXPECT_EQ(Psg.selected, 9) << "a byte at $FF8801 selects";
	IoMem_wput(0xFF8802, 0x0C3F);
	EXPECT_EQ(Psg.regs[9], 0x0C) << "a word at $FF8802 writes its high byte";
	IoMem_bput(0xFF8803, 0x07);
	EXPECT_EQ(Psg.regs[9], 0x07) << "a byte at $FF8803 writes";
	// The classic long write: select in the high word, data in the low word.
	IoMem_lput(0xFF8800, 0x08000E00);
	EXPECT_EQ(Psg.selected, 8);
	EXPECT_EQ(Psg.regs[8], 0x0E);
	EXPECT_EQ(IoMem_wget(0xFF8800), 0x0EFFu) << "a word read: the latch, then 0xFF";
}

TEST_F(PsgTest, WaitStatesFallOnTheFirstAccessAndEveryFourthOfAMovem)
{
	struct Case {
		const char *what;
		int mnemonic;
		int longs;
		int expected;
		bool read = false; // long reads, else long writes
	};
	const Case cases[] = {
		{"one long write: two counted accesses, paid once", MN_MOVE, 1, 4},
		{"eight long writes of another instruction", MN_MOVE, 8, 4},
		{"MOVEM.L of eight registers: 16 counted accesses", MN_MVMLE, 8, 16},
		{"MOVEM.L of two registers", MN_MVMEL, 2, 4},
		{"MOVEM.L of three registers: the fourth further access pays", MN_MVMLE, 3, 8},
		// A long read is two word cycles, whose odd bytes pay nothing more.
		{"MOVEM.L reading eight registers", MN_MVMEL, 8, 16, true},
		{"MOVEM.L reading three registers", MN_MVMEL, 3, 8, true},
	};
	const int saved_mnemonic = current_mnemonic;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		GlobalCpuClock += 100; // a new instruction
		current_mnemonic = c.mnemonic;
		WaitCycleCount = 0;
		for (int i = 0; i < c.longs; i++) {
			if (c.read)
				IoMem_lget(0xFF8800 + 4 * i);
			else
				IoMem_lput(0xFF8800 + 4 * i, 0x07003F00);
		}
		EXPECT_EQ(WaitCycleCount, c.expected);
	}
	// Reads count the same way; a byte at an odd address counts too.
	GlobalCpuClock += 100;
	current_mnemonic = MN_MOVE;
	WaitCycleCount = 0;
	IoMem_bget(0xFF8801);
	IoMem_bget(0xFF8800);
	EXPECT_EQ(WaitCycleCount, 4);
	current_mnemonic = saved_mnemonic;
	WaitCycleCount = 0;
}

TEST_F(PsgTest, AFallingStrobeEdgeSendsPortBToThePrinter)
{
	struct Case {
		int model;
		bool printing;
		std::vector<uint8_t> port_a;
		std::vector<int> printed;
		std::vector<int> channels;
	};
	const Case cases[] = {
		{MACHINE_ST, true, {0x20, 0x00}, {0x41}, {0}},
		{MACHINE_FALCON, true, {0x20, 0x00}, {0x41}, {0, 1}},
		{MACHINE_ST, true, {0x00, 0x00}, {}, {}}, // the strobe counts as low after reset
		{MACHINE_ST, true, {0x20, 0x20, 0x00, 0x00, 0x20, 0x00}, {0x41, 0x41}, {0, 0}},
		// The strobe level follows port A also while printing is off.
		{MACHINE_ST, false, {0x20, 0x00}, {}, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "model " << c.model << " printing " << c.printing);
		Machine(c.model, 44100);
		WatchPorts();
		Config.Printer.bEnablePrinting = c.printing;
		WriteYm(15, 0x41);
		for (uint8_t a : c.port_a)
			WriteYm(14, a);
		EXPECT_EQ(Events.printed, c.printed);
		EXPECT_EQ(Events.mfp_channels, c.channels);
		EXPECT_EQ(Psg.strobe, c.port_a.back() & 0x20u);
	}
}

TEST_F(PsgTest, PortASelectsDriveAndSideAndLightsTheDrive)
{
	WriteYm(14, 0xFD); // drive A selected (bit 1 low), side bit high
	WriteYm(14, 0xFA); // drive B selected, side bit low
	using Pair = std::pair<int, int>;
	EXPECT_EQ(Events.drive_side, (std::vector<Pair>{{7, 5}, {5, 2}})) << "old and new low three bits";
	EXPECT_EQ(Events.leds, (std::vector<Pair>{{0, LED_STATE_ON}, {1, LED_STATE_OFF}, {0, LED_STATE_OFF}, {1, LED_STATE_ON}}));
	EXPECT_TRUE(Events.mfp_channels.empty());
}

TEST_F(PsgTest, FalconPortAResetsTheEmulatedDspOnly)
{
	for (int dsp : {DSP_TYPE_NONE, DSP_TYPE_DUMMY, DSP_TYPE_EMU}) {
		Config.System.nDSPType = dsp;
		Machine(MACHINE_FALCON, 44100);
		WatchPorts();
		WriteYm(14, 0x10);
		WriteYm(14, 0x80);
		EXPECT_EQ(Events.dsp_resets, dsp == DSP_TYPE_EMU ? 1 : 0) << "DSP type " << dsp;
	}
	Config.System.nDSPType = DSP_TYPE_EMU;
	Machine(MACHINE_ST, 44100);
	WatchPorts();
	WriteYm(14, 0x10);
	EXPECT_EQ(Events.dsp_resets, 0) << "an ST has no DSP on port A";
}

// Parallel-port sticks are read at a data read, into the register file: the
// value shows from the register's next selection on.
TEST_F(PsgTest, ParallelPortSticksShowInvertedInThePorts)
{
	Config.Joysticks[4].nJoystickMode = JOYSTICK_REALSTICK;
	Config.Joysticks[5].nJoystickMode = JOYSTICK_KEYBOARD;
	Events.sticks[4] = 0x01; // up
	Events.sticks[5] = 0x80 | 0x08; // fire, right
	WriteYm(15, 0x00);
	WriteYm(14, 0x20);
	EXPECT_EQ(ReadSelected(15), 0x00) << "the latch still holds the old value";
	EXPECT_EQ(ReadSelected(15), 0xE7);
	EXPECT_EQ(ReadSelected(14), 0x20);
	EXPECT_EQ(ReadSelected(14), 0x00) << "stick 5's fire pulls the strobe line low";
	Events.sticks[5] = 0;
	ReadSelected(14);
	EXPECT_EQ(ReadSelected(14), 0x20);

	// Disabled sticks leave the ports alone.
	Config.Joysticks[4].nJoystickMode = JOYSTICK_DISABLED;
	Config.Joysticks[5].nJoystickMode = JOYSTICK_DISABLED;
	WriteYm(15, 0x5A);
	ReadSelected(15);
	EXPECT_EQ(ReadSelected(15), 0x5A);
}

TEST_F(PsgTest, ResetClearsTheChipWithoutDrivingPortA)
{
	for (int reg = 0; reg < 16; reg++)
		WriteYm(reg, 0x0B);
	WatchPorts();
	PSG_Reset();
	EXPECT_TRUE(Events.drive_side.empty());
	EXPECT_TRUE(Events.leds.empty());
	EXPECT_EQ(Psg.selected, 0);
	EXPECT_EQ(Psg.latch, 0);
	EXPECT_EQ(Psg.strobe, 0u); // low until port A is written
	EXPECT_EQ(ReadSelected(14), 0xFF);
	for (int reg = 0; reg < 16; reg++) {
		if (reg != 14) {
			EXPECT_EQ(ReadSelected(reg), 0) << reg;
		}
	}
	for (int reg = 0; reg < 14; reg++) {
		if (reg != 7) {
			EXPECT_EQ(YmSynth.regs[reg], 0) << reg;
		}
	}
}

TEST_F(PsgTest, TraceLinesNameEachAccess)
{
	FileCapture trace{TraceFile};
	const uint64_t saved_flags = TraceFlags;
	TraceFlags = TRACE_PSG_READ | TRACE_PSG_WRITE;
	regs.instr_pc = 0xE00040;
	const int saved_cycles = instr_base_cycles;
	instr_base_cycles = 20;
	IoMem_bput(0xFF8800, 8);
	IoMem_bput(0xFF8802, 0x0C);
	IoMem_wput(0xFF8802, 0x0D00);
	IoMem_bget(0xFF8800);
	IoMem_bget(0xFF8801);
	PSG_Reset();
	TraceFlags = saved_flags;
	instr_base_cycles = saved_cycles;
	const char *tail = " video_cyc=0 0@0 pc=e00040 instr_cycle 20\n";
	const std::string expected = std::string("ym write ff8800=0x8") + tail + "ym write reg=0x8" + tail +
		"ym write ff8802=0xc" + tail + "ym write data reg=0x8 val=0xc" + tail +
		"ym write ff8802=0xd" + tail + "ym write data reg=0x8 val=0xd" + tail +
		"ym write ignored ff8803=0x0" + tail +
		"ym read data ff8800=0xd" + tail + "ym read void ff8801=0xff" + tail + "ym reset" + tail;
	EXPECT_EQ(trace.Text(), expected);
}

TEST_F(PsgTest, DebuggerDumpListsTheSixteenRegisters)
{
	WriteYm(7, 0x38);
	WriteYm(14, 0xA5);
	char *text = nullptr;
	size_t length = 0;
	FILE *out = open_memstream(&text, &length);
	PSG_Info(out);
	fclose(out);
	const std::string dump(text, length);
	free(text);
	EXPECT_EQ(dump.substr(0, 15), "Reg $00 : $00\nR");
	EXPECT_NE(dump.find("Reg $07 : $38\n"), std::string::npos);
	EXPECT_NE(dump.find("Reg $0E : $A5\n"), std::string::npos);
	EXPECT_EQ(dump.size(), 16 * 14u);
}

TEST_F(PsgTest, SnapshotBlockHoldsSelectionLatchRegistersAndStrobe)
{
	const std::string path = TestData_ScratchDir("psg_snapshot") + "/state.sav";
	FILE *saved_log = LogFile;
	LogFile = nullptr;
	WriteYm(14, 0x20);
	WriteYm(2, 0x9C);
	IoMem_bput(0xFF8800, 5);

	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	PSG_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	std::vector<uint8_t> stream = TestGz_Read(path);
	ASSERT_GE(stream.size(), 22u);
	const size_t at = stream.size() - 22;
	EXPECT_EQ(stream[at], 5) << "selected register";
	EXPECT_EQ(stream[at + 1], 0x00) << "latch: register 5 as selected";
	EXPECT_EQ(stream[at + 2 + 2], 0x9C);
	EXPECT_EQ(stream[at + 2 + 14], 0x20);
	EXPECT_EQ(stream[at + 18], 0x20) << "strobe level, 32-bit little-endian";

	PSG_Reset();
	ASSERT_TRUE(TestGz_Write(path, stream));
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	PSG_MemorySnapShot_Capture(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(Psg.selected, 5);
	EXPECT_EQ(Psg.regs[2], 0x9C);
	EXPECT_EQ(Psg.strobe, 0x20u);

	// A strobe level no save could hold is refused whole.
	stream[at + 18] = 0x21;
	stream[at] = 9;
	ASSERT_TRUE(TestGz_Write(path, stream));
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	PSG_MemorySnapShot_Capture(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_EQ(Psg.selected, 5);
	LogFile = saved_log;
}

} // namespace
