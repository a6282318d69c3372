// The MFP 68901 through its registers on an ST: the channels' enable,
// pending, mask and in-service rules, the moment the CPU sees a request, the
// acknowledge, the GPIP lines, and timers A-D with their scheduler events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "io/mfp.h"
#include "host/hostevents.h"
#include "sound/dmasnd.h"
#include "io/joy.h"
#include "support/gzfile.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "video/video.h"

namespace {

constexpr uint32_t GPIP = 0xFFFA01, AER = 0xFFFA03, DDR = 0xFFFA05;
constexpr uint32_t IERA = 0xFFFA07, IERB = 0xFFFA09, IPRA = 0xFFFA0B, IPRB = 0xFFFA0D;
constexpr uint32_t ISRA = 0xFFFA0F, IMRA = 0xFFFA13, IMRB = 0xFFFA15, VR = 0xFFFA17;
constexpr uint32_t TACR = 0xFFFA19, TBCR = 0xFFFA1B, TCDCR = 0xFFFA1D;
constexpr uint32_t TADR = 0xFFFA1F, TBDR = 0xFFFA21, TCDR = 0xFFFA23, TDDR = 0xFFFA25;
constexpr uint64_t START = 100000; // CPU clock when each test begins

MfpState &M = MfpRegisters;

class Mfp : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_cpu = current_cpu_config;
		saved_regs = regs;
		Config.System.nModelType = MACHINE_ST;
		Config.System.bCycleExactCpu = false;
		Config.System.bPatchTimerD = false;
		Config.Screen.nMonitorType = MONITOR_TYPE_RGB;
		Config.Screen.bUseExtVdiResolutions = false;
		Config.Printer.bEnablePrinting = false;
		current_cpu_config.cycle_exact = 0;
		IoMem_Init();
		regs.s = 1;
		regs.SpecialFlags = 0;
		// The register accesses fall at the start of their instruction, so a
		// timer's period starts at the clock the test has set.
		instr_base_cycles = 0;
		current_mnemonic = 0;
		regs.opcode = 0x13C0; // MOVE.B D0,abs.l
		WaitCycleCount = 0;
		GlobalCpuClock = START;
		CpuClockShift = 0;
		CycInt_Clear();
		pending_handler = nullptr;
		MFP_Reset();
		M.GPIP = 0; // the lines of the devices low, whatever a test left
		for (uint8_t &flag : M.Resume)
			flag = 0;
	}
	void TearDown() override
	{
		CycInt_Clear();
		pending_handler = nullptr;
		MFP_Reset();
		Config = saved_config;
		current_cpu_config = saved_cpu;
		regs = saved_regs;
		WaitCycleCount = 0;
		IoMem_Init();
	}

	// Register accesses as the CPU makes them, each the only access of its
	// own instruction (MOVE.B); the run loop charges the wait.
	static void Write(uint32_t address, uint8_t value)
	{
		IoMemLastAccessClock = -1;
		IoMem_bput(address, value);
		WaitCycleCount = 0;
	}
	static uint8_t Read(uint32_t address)
	{
		IoMemLastAccessClock = -1;
		const uint8_t value = static_cast<uint8_t>(IoMem_bget(address));
		WaitCycleCount = 0;
		return value;
	}
	static void EnableAll()
	{
		for (uint32_t reg : {IERA, IERB, IMRA, IMRB})
			Write(reg, 0xFF);
	}

	// What the run loop does after an instruction of `cycles` cycles.
	static void Step(int cycles)
	{
		GlobalCpuClock += cycles;
		PendingCpuCycles += cycles;
		CycInt_ChargeCpuCycles(cycles);
		CycInt_RunDueEvents();
		if (M.IrqEvaluateNeeded)
			MFP_EvaluateIrq(0);
		if (regs.SpecialFlags & SPCFLAG_MFP)
			MFP_DelayIrq();
	}
	static bool Pending(int channel)
	{
		return ((channel >= 8 ? M.IPRA : M.IPRB) >> (channel & 7)) & 1;
	}
	// CPU cycles, one at a time, until the channel becomes pending.
	static int CyclesUntilPending(int channel, int limit = 200000)
	{
		for (int n = 1; n <= limit; n++) {
			Step(1);
			if (Pending(channel))
				return n;
		}
		return -1;
	}
	static int MfpCyclesLeft(int id) { return CycInt_CyclesPassed(id, CYCINT_CYCLES_MFP); }

private:
	ConfigParams saved_config;
	CpuConfig saved_cpu;
	CpuRegFile saved_regs;
};

/*-----------------------------------------------------------------------*/
/* Interrupt controller */

TEST_F(Mfp, RequestReachesTheCpuFourCyclesAfterItsPendingTime)
{
	struct Row {
		const char *what;
		int32_t delay; // how long ago the event happened when it was raised
		int later;     // cycles from the raise to the line update
		uint8_t line;
	};
	const Row rows[] = {
		{"3 cycles after", 0, 3, 0},
		{"4 cycles after", 0, 4, 1},
		{"raised 2 late, 1 cycle after", 2, 1, 0},
		{"raised 2 late, 2 cycles after", 2, 2, 1},
		{"raised 10 late, at once", 10, 0, 1},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		EnableAll();
		MFP_RaiseChannel(MFP_CHANNEL_GPIP5, r.delay);
		MFP_EvaluateIrq(0);
		EXPECT_EQ(M.IrqRaisedTime, START - r.delay);
		GlobalCpuClock = START + r.later;
		MFP_DelayIrq();
		EXPECT_EQ(M.IrqCpuLine, r.line);
		// The CPU core asks again after its next instruction until the line is up.
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_MFP) != 0, r.line == 0);
	}
}

TEST_F(Mfp, EndOfARequestReachesTheCpuAtOnce)
{
	EnableAll();
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_C, 0);
	Step(4);
	ASSERT_EQ(MFP_GetIrqLine(), 1);
	Write(IPRB, static_cast<uint8_t>(~(1u << 5)));
	MFP_DelayIrq();
	EXPECT_EQ(MFP_GetIrqLine(), 0);
	EXPECT_EQ(M.IrqRaised, 0);
}

// Timer C raised 10 cycles before timer A within one instruction: the
// evaluation after it decides as at timer C's moment; at the acknowledge
// timer A is eligible too and wins, timer C keeps the output active and is
// taken next.
TEST_F(Mfp, TwoChannelsRaisedInOneInstructionAreAcknowledgedHighestFirst)
{
	EnableAll();
	Write(VR, 0x40); // automatic end of interrupt
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_C, 10);
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_A, 0);
	MFP_EvaluateIrq(0);
	EXPECT_EQ(M.IrqChannel, MFP_CHANNEL_TIMER_C);
	EXPECT_EQ(M.IrqRaisedTime, START - 10);

	GlobalCpuClock = START + 30;
	EXPECT_EQ(MFP_AcknowledgeIrq(30), 0x40 + MFP_CHANNEL_TIMER_A);
	EXPECT_FALSE(Pending(MFP_CHANNEL_TIMER_A));
	EXPECT_EQ(M.IrqRaised, 1);
	EXPECT_EQ(M.IrqChannel, MFP_CHANNEL_TIMER_C);
	EXPECT_EQ(M.IrqRaisedTime, START - 10);

	EXPECT_EQ(MFP_AcknowledgeIrq(30), 0x40 + MFP_CHANNEL_TIMER_C);
	EXPECT_EQ(M.IrqRaised, 0);
	EXPECT_EQ(M.IPRA | M.IPRB | M.ISRA | M.ISRB, 0);
}

// The CPU's level-6 acknowledge runs the scheduler events that came due
// during its cycles before it asks for the vector: timer A running out
// then wins over the timer C that made the request, which stays pending.
TEST_F(Mfp, TimerRunningOutDuringTheCpuAcknowledgeWinsTheVector)
{
	const auto saved_hook = m68k_mfp_ack_hook;
	m68k_mfp_ack_hook = MFP_AcknowledgeIrq;
	Config.System.nDSPType = DSP_TYPE_NONE;
	EnableAll();
	Write(VR, 0x48);
	Write(TADR, 3);
	Write(TACR, 1); // 12 MFP cycles: runs out 39 CPU cycles from now
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_C, 0);
	Step(20);
	ASSERT_EQ(M.IrqChannel, MFP_CHANNEL_TIMER_C);
	ASSERT_FALSE(Pending(MFP_CHANNEL_TIMER_A));
	EXPECT_EQ(m68k_interrupt_ack(30), 0x40 + MFP_CHANNEL_TIMER_A);
	EXPECT_EQ(M.ISRA, 0x20);
	EXPECT_TRUE(Pending(MFP_CHANNEL_TIMER_C));
	// Timer C waits behind the timer A in service.
	EXPECT_EQ(M.IrqRaised, 0);
	m68k_mfp_ack_hook = saved_hook;
}

TEST_F(Mfp, InServiceChannelsBlockTheirOwnAndLowerPriorities)
{
	struct Row {
		const char *what;
		uint8_t vr;
		int next;              // channel raised after channel 13 was acknowledged
		int chosen;            // channel requesting then, -1 for none
		uint8_t isra_after_ack;
	};
	const Row rows[] = {
		{"S=1 blocks the same channel", 0x48, MFP_CHANNEL_TIMER_A, -1, 0x20},
		{"S=1 blocks a lower channel", 0x48, MFP_CHANNEL_RX_FULL, -1, 0x20},
		{"S=1 lets a higher channel through", 0x48, MFP_CHANNEL_GPIP6, MFP_CHANNEL_GPIP6, 0x20},
		{"S=0 sets no in-service bit", 0x40, MFP_CHANNEL_TIMER_A, MFP_CHANNEL_TIMER_A, 0x00},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		EnableAll();
		Write(VR, r.vr);
		MFP_RaiseChannel(MFP_CHANNEL_TIMER_A, 0);
		Step(4);
		EXPECT_EQ(MFP_AcknowledgeIrq(30), (r.vr & 0xF0) + MFP_CHANNEL_TIMER_A);
		EXPECT_EQ(M.ISRA, r.isra_after_ack);
		MFP_RaiseChannel(r.next, 0);
		Step(4);
		EXPECT_EQ(M.IrqRaised ? M.IrqChannel : -1, r.chosen);
	}

	// The software end of interrupt lets the blocked channel request.
	SetUp();
	EnableAll();
	Write(VR, 0x48);
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_A, 0);
	Step(4);
	MFP_AcknowledgeIrq(30);
	MFP_RaiseChannel(MFP_CHANNEL_RX_FULL, 0);
	Step(4);
	EXPECT_EQ(M.IrqRaised, 0);
	Write(ISRA, 0xDF);
	EXPECT_EQ(M.IrqRaised, 1);
	EXPECT_EQ(M.IrqChannel, MFP_CHANNEL_RX_FULL);
}

TEST_F(Mfp, VectorRegisterEndsInterruptsOnlyWhenSoftwareEndIsTurnedOff)
{
	EnableAll();
	Write(VR, 0x48);
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_B, 0);
	Step(4);
	MFP_AcknowledgeIrq(30);
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_C, 0);
	Step(4);
	ASSERT_EQ(M.ISRA, 0x01);
	ASSERT_EQ(M.IrqRaised, 0);

	Write(VR, 0x58); // S stays 1: only stored
	EXPECT_EQ(M.ISRA, 0x01);
	EXPECT_EQ(Read(VR), 0x58);
	Write(VR, 0x50); // S 1 -> 0: every in-service bit cleared, evaluated at once
	EXPECT_EQ(M.ISRA, 0x00);
	EXPECT_EQ(M.IrqRaised, 1);
	EXPECT_EQ(M.IrqChannel, MFP_CHANNEL_TIMER_C);
}

TEST_F(Mfp, EnableAndMaskRegisterRules)
{
	EnableAll();
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_A, 0);
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_B, 0);
	Write(IMRA, 0x00); // masking leaves the pending bits
	EXPECT_EQ(Read(IPRA), 0x21);
	EXPECT_EQ(M.IrqRaised, 0);
	Write(IMRA, 0xFF);
	EXPECT_EQ(M.IrqRaised, 1);
	Write(IPRA, 0xFE); // a 0 bit clears, a 1 bit changes nothing
	EXPECT_EQ(Read(IPRA), 0x20);
	Write(IERA, 0x00); // disabling drops the pending requests
	EXPECT_EQ(Read(IPRA), 0x00);
	EXPECT_EQ(M.IrqRaised, 0);

	// A channel raised while disabled requests nothing.
	M.IPRA = 0x20;
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_A, 0);
	EXPECT_EQ(M.IPRA, 0x00);
	Step(4);
	EXPECT_EQ(M.IrqRaised, 0);
}

TEST_F(Mfp, ChannelRaisedAgainWhilePendingIsAcknowledgedOnce)
{
	EnableAll();
	Write(VR, 0x40);
	MFP_RaiseChannel(MFP_CHANNEL_GPIP7, 0);
	Step(4);
	MFP_RaiseChannel(MFP_CHANNEL_GPIP7, 0); // during the acknowledge's due events
	EXPECT_EQ(MFP_AcknowledgeIrq(30), 0x4F);
	EXPECT_EQ(M.IrqRaised, 0);
	EXPECT_EQ(M.IPRA, 0x00);
}

TEST_F(Mfp, AcknowledgeBeforeAnyRequestChangesNothing)
{
	Write(VR, 0x48);
	EXPECT_EQ(MFP_AcknowledgeIrq(30), 0x3F);
	EXPECT_EQ(M.IPRA | M.IPRB | M.ISRA | M.ISRB, 0);
}

TEST_F(Mfp, TakeIrqRaisesLevelSixOnlyWhenTheCpuWouldTakeIt)
{
	EnableAll();
	const uint32_t saved = pending_interrupts;
	pending_interrupts = 0;
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_C, 0);
	MFP_EvaluateIrq(0);
	regs.imask = 5;
	GlobalCpuClock = START + 3;
	EXPECT_EQ(MFP_TakeIrq(), 0);
	GlobalCpuClock = START + 4;
	regs.imask = 6;
	EXPECT_EQ(MFP_TakeIrq(), 0);
	regs.imask = 5;
	EXPECT_EQ(MFP_TakeIrq(), 1);
	EXPECT_NE(pending_interrupts & (1u << 6), 0u);
	pending_interrupts = saved;
}

/*-----------------------------------------------------------------------*/
/* GPIP lines */

TEST_F(Mfp, InputLinesRaiseTheirChannelOnTheActiveEdge)
{
	struct Row {
		const char *what;
		uint8_t aer, ddr;
		int line, from, to;
		bool raised;
	};
	const Row rows[] = {
		{"falling edge, AER 0", 0x00, 0x00, 4, 1, 0, true},
		{"rising edge, AER 0", 0x00, 0x00, 4, 0, 1, false},
		{"rising edge, AER 1", 0x08, 0x00, 3, 0, 1, true},
		{"no change", 0x00, 0x00, 5, 0, 0, false},
		{"output line", 0x00, 0x20, 5, 1, 0, false},
	};
	const int channel_of_line[8] = {0, 1, 2, 3, 6, 7, 14, 15};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		EnableAll();
		Write(AER, r.aer);
		MFP_SetGpipLine(r.line, r.from);
		Write(IPRA, 0);
		Write(IPRB, 0);
		Write(DDR, r.ddr);
		const uint8_t before = M.GPIP;
		MFP_SetGpipLine(r.line, r.to);
		EXPECT_EQ(Pending(channel_of_line[r.line]), r.raised);
		if (r.ddr & (1u << r.line)) {
			EXPECT_EQ(M.GPIP, before);
		}
	}
}

// The CPU's RESET instruction resets the MFP, not the devices on its pins:
// the keyboard ACIA's line, high before, still raises its channel when it falls.
TEST_F(Mfp, ResetKeepsTheLevelsTheDevicesDrive)
{
	MFP_SetGpipLine(4, 1);
	MFP_Reset();
	EnableAll();
	MFP_SetGpipLine(4, 0);
	EXPECT_TRUE(Pending(MFP_CHANNEL_GPIP4));
}

TEST_F(Mfp, EdgeSelectionChangedToTheHeldLevelIsAnEdge)
{
	struct Row {
		const char *what;
		int level;
		uint8_t aer_from, aer_to;
		bool raised;
	};
	const Row rows[] = {
		{"line 4 held 0, AER 1 -> 0", 0, 0x10, 0x00, true},
		{"line 4 held 1, AER 0 -> 1", 1, 0x00, 0x10, true},
		{"line 4 held 1, AER 1 -> 0", 1, 0x10, 0x00, false},
		{"line 4 held 0, other bit changes", 0, 0x00, 0x01, false},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		EnableAll();
		Write(AER, r.aer_from);
		MFP_SetGpipLine(4, r.level);
		Write(IPRB, 0);
		Write(AER, r.aer_to);
		EXPECT_EQ(Pending(MFP_CHANNEL_GPIP4), r.raised);
	}
}

TEST_F(Mfp, GpipReadComposesMonitorAndPrinterLines)
{
	struct Row {
		const char *what;
		int monitor;
		bool printing;
		uint8_t ddr, written;
		uint8_t read;
	};
	const Row rows[] = {
		{"colour monitor, printing off", MONITOR_TYPE_RGB, false, 0x00, 0x00, 0x81},
		{"monochrome monitor", MONITOR_TYPE_MONO, false, 0x00, 0x00, 0x01},
		{"printing on", MONITOR_TYPE_RGB, true, 0x00, 0x00, 0x80},
		{"output lines read what was written", MONITOR_TYPE_RGB, false, 0x81, 0x00, 0x00},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		Config.Screen.nMonitorType = r.monitor;
		Config.Printer.bEnablePrinting = r.printing;
		Write(DDR, r.ddr);
		Write(GPIP, r.written);
		EXPECT_EQ(Read(GPIP), r.read);
	}
}

// Playing DMA sound inverts GPIP 7 on the STE.
TEST_F(Mfp, GpipReadTakesDmaSound)
{
	Config.Screen.nMonitorType = MONITOR_TYPE_RGB;
	Config.Printer.bEnablePrinting = false;
	Config.System.nModelType = MACHINE_STE;
	DmaSnd.control = 1; // playing
	EXPECT_EQ(Read(GPIP) & 0x80, 0x00);
	DmaSnd.control = 0;
	EXPECT_EQ(Read(GPIP) & 0x80, 0x80);
	Config.System.nModelType = MACHINE_ST;
}

// The printer's busy line is also the fire button of the first
// parallel-port joystick (port 4), here in cursor-key mode.
TEST_F(Mfp, GpipBusyLineIsTheFireOfTheParallelPortJoystick)
{
	for (JoystickPortConfig &port : Config.Joysticks)
		port.nJoystickMode = JOYSTICK_DISABLED;
	JoystickPortConfig &stick = Config.Joysticks[4];
	stick.nKeyCodeUp = 273; // the host's cursor keys and right Ctrl
	stick.nKeyCodeDown = 274;
	stick.nKeyCodeRight = 275;
	stick.nKeyCodeLeft = 276;
	stick.nKeyCodeFire = 305;
	const int fire = stick.nKeyCodeFire;
	stick.bEnableAutoFire = false;
	Config.Joysticks[4].nJoystickMode = JOYSTICK_KEYBOARD;
	EXPECT_EQ(Read(GPIP) & 0x01, 0x01);
	Joy_KeyDown(fire, 0);
	EXPECT_EQ(Read(GPIP) & 0x01, 0x00) << "fire held";
	Config.Joysticks[4].nJoystickMode = JOYSTICK_DISABLED;
	EXPECT_EQ(Read(GPIP) & 0x01, 0x01) << "port 4 off";
	Config.Joysticks[4].nJoystickMode = JOYSTICK_KEYBOARD;
	Joy_KeyUp(fire, 0);
	EXPECT_EQ(Read(GPIP) & 0x01, 0x01) << "fire released";
	Config.Joysticks[4].nJoystickMode = JOYSTICK_DISABLED;
}

TEST_F(Mfp, GpipWriteChangesOnlyOutputLinesAndRaisesNothing)
{
	EnableAll();
	Write(AER, 0xFF);
	MFP_SetGpipLine(1, 1);
	Write(IPRB, 0);
	Write(DDR, 0x0C);
	Write(GPIP, 0xFD); // line 1 is an input: stays 1; lines 2 and 3 become 1
	EXPECT_EQ(M.GPIP & 0x0E, 0x0E);
	Write(GPIP, 0x00);
	EXPECT_EQ(M.GPIP & 0x0E, 0x02);
	EXPECT_EQ(M.IPRA | M.IPRB, 0);
}

/*-----------------------------------------------------------------------*/
/* Timers */

TEST_F(Mfp, DelayModePeriodIsDataTimesPrescaler)
{
	struct Row {
		const char *what;
		uint32_t control, data_register;
		uint8_t control_value, data;
		int id;
		uint32_t period; // MFP cycles
	};
	const Row rows[] = {
		{"TADR 0 counts 256, prescaler 4", TACR, TADR, 1, 0, CYCINT_ID_MFP_TIMERA, 1024},
		{"prescaler 200", TACR, TADR, 7, 1, CYCINT_ID_MFP_TIMERA, 200},
		{"timer B, prescaler 10", TBCR, TBDR, 2, 50, CYCINT_ID_MFP_TIMERB, 500},
		{"pulse mode 9 runs as delay mode 1", TACR, TADR, 9, 10, CYCINT_ID_MFP_TIMERA, 40},
		{"pulse mode 15 runs as delay mode 7", TBCR, TBDR, 15, 2, CYCINT_ID_MFP_TIMERB, 400},
		{"timer C 200 Hz", TCDCR, TCDR, 0x50, 192, CYCINT_ID_MFP_TIMERC, 12288},
		{"timer D, prescaler 4", TCDCR, TDDR, 0x01, 2, CYCINT_ID_MFP_TIMERD, 8},
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		Write(r.data_register, r.data);
		Write(r.control, r.control_value);
		EXPECT_TRUE(CycInt_IsActive(r.id));
		EXPECT_EQ(MfpCyclesLeft(r.id), static_cast<int>(r.period));
		EXPECT_EQ(M.timer_cyc[r.id - CYCINT_ID_MFP_TIMERA], r.period);
	}
}

TEST_F(Mfp, RunningCounterReadsWhatIsLeftOfThePeriod)
{
	// TADR 100 at prescaler 4: 400 MFP cycles, 1305.5 CPU cycles.
	struct Row {
		int after; // CPU cycles after the start
		uint8_t read;
	};
	const Row rows[] = {{0, 100}, {653, 50}, {1300, 1}};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.after);
		SetUp();
		Write(TADR, 100);
		Write(TACR, 1);
		Step(r.after);
		EXPECT_EQ(Read(TADR), r.read);
	}
	// Stopped with less than one prescaler step left: the counter is 0 (256).
	Write(TACR, 0);
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_MFP_TIMERA));
	EXPECT_EQ(Read(TADR), 0);
}

TEST_F(Mfp, StopAndRestartContinueTheFrozenCount)
{
	Write(TADR, 100);
	Write(TACR, 1);
	Step(653);
	Write(TACR, 0);
	EXPECT_EQ(Read(TADR), 50);
	Step(5000);
	EXPECT_EQ(Read(TADR), 50);
	EnableAll();
	Write(TACR, 1);
	EXPECT_EQ(CyclesUntilPending(MFP_CHANNEL_TIMER_A), 653); // the 200 MFP cycles left

	// A data write while stopped makes the next start a fresh full period.
	Write(TACR, 0);
	Write(TADR, 100);
	Write(IPRA, 0);
	Step(77);
	Write(TACR, 1);
	EXPECT_EQ(CyclesUntilPending(MFP_CHANNEL_TIMER_A), 1306);
}

TEST_F(Mfp, ModeChangesKeepTheCountInProgress)
{
	Write(TADR, 100);
	Write(TACR, 1);
	Step(653);
	const int left = MfpCyclesLeft(CYCINT_ID_MFP_TIMERA);
	Write(TACR, 1); // the same mode again changes nothing
	EXPECT_EQ(MfpCyclesLeft(CYCINT_ID_MFP_TIMERA), left);
	Write(TACR, 3); // another delay mode: the new prescaler applies from the reload
	EXPECT_EQ(MfpCyclesLeft(CYCINT_ID_MFP_TIMERA), left);
	EnableAll();
	EXPECT_EQ(CyclesUntilPending(MFP_CHANNEL_TIMER_A), 653);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_A], 1600u);
}

TEST_F(Mfp, DataWrittenWhileRunningIsTheNextReload)
{
	EnableAll();
	Write(TADR, 100);
	Write(TACR, 1);
	Step(653);
	Write(TADR, 10);
	EXPECT_EQ(Read(TADR), 50);
	EXPECT_EQ(CyclesUntilPending(MFP_CHANNEL_TIMER_A), 653);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_A], 40u);
	EXPECT_EQ(MfpCyclesLeft(CYCINT_ID_MFP_TIMERA), 40);
}

TEST_F(Mfp, LateTimerEventRaisesWithItsLatenessAndKeepsTheCadence)
{
	EnableAll();
	Write(TADR, 100);
	Write(TACR, 1); // due 1305.5 cycles from now
	Step(4570);     // the event runs 2.5 periods late
	ASSERT_TRUE(Pending(MFP_CHANNEL_TIMER_A));
	EXPECT_EQ(M.ChannelPendingTime[MFP_CHANNEL_TIMER_A], START + 1306);
	// The two periods missed entirely are dropped; the next event comes
	// half a period after the late one.
	EXPECT_EQ(MfpCyclesLeft(CYCINT_ID_MFP_TIMERA), 200);
}

TEST_F(Mfp, EventCountModeRaisesAtTheDataRegistersCount)
{
	struct Row {
		const char *what;
		uint8_t data;
		int events; // until the channel is raised
	};
	const Row rows[] = {{"TADR 3", 3, 3}, {"TADR 1", 1, 1}, {"TADR 0 counts 256", 0, 256}};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		EnableAll();
		Write(TADR, r.data);
		Write(TACR, 8);
		EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_MFP_TIMERA));
		int n = 0;
		while (!Pending(MFP_CHANNEL_TIMER_A) && n < 1000) {
			MFP_TimerA_CountEvent();
			n++;
		}
		EXPECT_EQ(n, r.events);
		EXPECT_EQ(M.MainCounter[MFP_TIMER_A], r.data); // reloaded
	}
}

TEST_F(Mfp, TimerBCountsLineEndsWithTheirLateness)
{
	EnableAll();
	Write(TBDR, 2);
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 5000);
	Write(TBCR, 8);
	EXPECT_EQ(TimerBEventArmCycle, 5000);
	MFP_TimerB_CountEvent(0);
	EXPECT_FALSE(Pending(MFP_CHANNEL_TIMER_B));
	MFP_TimerB_CountEvent(6);
	EXPECT_TRUE(Pending(MFP_CHANNEL_TIMER_B));
	EXPECT_EQ(M.ChannelPendingTime[MFP_CHANNEL_TIMER_B], START - 6);
	TimerBEventArmCycle = -1;
}

// An instruction that reads TBDR in event-count mode sees a line end that
// falls between its start and its read access already counted.
TEST_F(Mfp, TimerBEventCountReadPredictsALineEndInsideTheInstruction)
{
	struct Row {
		const char *what;
		int declared_cycles;
		int tb_after_start; // TB_pos minus the instruction's line cycle
		bool in_display;
		uint8_t counter;
		uint8_t read;
	};
	const Row rows[] = {
		{"12-cycle read, 6 cycles before TB_pos", 12, 6, true, 5, 4},
		{"8-cycle read reaches only 4 cycles", 8, 6, true, 5, 5},
		{"line end at the read itself", 12, 8, true, 5, 5},
		{"line end before the instruction", 12, 0, true, 5, 5},
		{"line outside the display", 12, 6, false, 5, 5},
		{"counter 1 reads the reload", 12, 6, true, 1, 9},
	};
	const int32_t saved[] = {TB_pos, nHBL, VideoDisplayStartLine, VideoDisplayEndLine};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		SetUp();
		Write(TBDR, 9);
		Write(TBCR, 8);
		M.MainCounter[MFP_TIMER_B] = r.counter;
		int frame = 0, line = 0, line_cycle = 0;
		Video_GetBeamPosition(&frame, &line, &line_cycle);
		TB_pos = line_cycle + r.tb_after_start;
		VideoDisplayStartLine = r.in_display ? nHBL : nHBL + 1;
		VideoDisplayEndLine = nHBL + 200;
		instr_base_cycles = r.declared_cycles;
		EXPECT_EQ(Read(TBDR), r.read);
		EXPECT_EQ(M.MainCounter[MFP_TIMER_B], r.counter);
	}
	TB_pos = saved[0];
	nHBL = saved[1];
	VideoDisplayStartLine = saved[2];
	VideoDisplayEndLine = saved[3];
	TimerBEventArmCycle = -1;
}

TEST_F(Mfp, TimerControlRegisterSplitsTimersCAndD)
{
	Write(TDDR, 50);
	Write(TCDCR, 0x01);
	EXPECT_EQ(Read(TCDCR), 0x01);
	Step(100);
	const int d_left = MfpCyclesLeft(CYCINT_ID_MFP_TIMERD);
	Write(TCDCR, 0x89); // C and D modes unchanged: bits 7 and 3 are not stored
	EXPECT_EQ(Read(TCDCR), 0x01);
	Write(TCDCR, 0x51); // timer C starts, timer D runs on
	EXPECT_EQ(Read(TCDCR), 0x51);
	EXPECT_TRUE(CycInt_IsActive(CYCINT_ID_MFP_TIMERC));
	EXPECT_EQ(MfpCyclesLeft(CYCINT_ID_MFP_TIMERD), d_left);
	Write(TCDCR, 0x8A); // D's mode changes: all 8 bits stored
	EXPECT_EQ(Read(TCDCR), 0x8A);
	Write(TCDCR, 0x08); // both stop
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_MFP_TIMERC));
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_MFP_TIMERD));
	EXPECT_EQ(Read(TCDCR), 0x08);
}

// The timer-D patch on, the CPU running code of the TOS image.
class MfpTimerDPatch : public Mfp {
protected:
	void SetUp() override
	{
		Mfp::SetUp();
		TosImageAddress = 0xE00000;
		TosImageSize = 0x40000;
		Config.System.bPatchTimerD = true;
		regs.instr_pc = 0xE01234;
	}
	SavedTosImage saved_image;
};

TEST_F(MfpTimerDPatch, TimerDPatchSlowsTheOperatingSystemsTimerD)
{
	Write(TCDR, 192);
	Write(TDDR, 2); // the operating system's baud rate
	EXPECT_EQ(M.DataRegister[MFP_TIMER_D], 100);
	EXPECT_EQ(Read(TDDR), 2);
	Write(TCDCR, 0x51);
	EXPECT_EQ(Read(TCDCR), 0x57);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_C], 192u * 64);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_D], 100u * 200);

	// Only the first start after reset is patched.
	Write(TCDCR, 0x50);
	Write(TCDCR, 0x51);
	EXPECT_EQ(Read(TCDCR), 0x51);
	MFP_Reset();
	EXPECT_EQ(M.TimerDPatched, 0);

	// A program outside the ROM is left alone.
	regs.instr_pc = 0x12000;
	Write(TDDR, 3);
	EXPECT_EQ(Read(TDDR), 3);
	Write(TCDCR, 0x01);
	EXPECT_EQ(Read(TCDCR), 0x01);
}

// A timer D that the operating system starts with its interrupt enabled
// times something (the delay loops of EmuTOS and TOS, calibrated at boot):
// it runs with the mode and data the system wrote, before and after the
// baud-rate start has been patched; a later baud-rate start is patched.
TEST_F(MfpTimerDPatch, TimerDPatchLeavesATimerDWithItsInterruptEnabled)
{
	for (const bool after_baud_rate : {false, true}) {
		SCOPED_TRACE(after_baud_rate);
		MFP_Reset();
		if (after_baud_rate) {
			Write(TDDR, 1);
			Write(TCDCR, 0x51);
			EXPECT_EQ(M.timer_cyc[MFP_TIMER_D], 100u * 200);
			Write(TCDCR, 0x50);
		}
		Write(TDDR, 0); // 256 counts at prescaler 10: 960 Hz
		Write(IERB, 0x10);
		Write(TCDCR, 0x52);
		EXPECT_EQ(Read(TCDCR), 0x52);
		EXPECT_EQ(M.timer_cyc[MFP_TIMER_D], 256u * 10);
		EXPECT_EQ(M.DataRegister[MFP_TIMER_D], 0) << "the reload";
		EXPECT_EQ(Read(TDDR), 0);
		Write(TCDCR, 0x50);
		Write(IERB, 0x00);
		Write(TDDR, 1);
		Write(TCDCR, 0x51);
		EXPECT_EQ(Read(TCDCR), after_baud_rate ? 0x51 : 0x57) << "the first baud-rate start is patched";
	}
}

TEST_F(Mfp, OneProgramsTimerPeriodsJitter)
{
	current_cpu_config.address_24bit = 1;
	Memory_InitMap(0x100000, 0, 0xE00000); // 1 MB of ST RAM holding the program
	const uint32_t saved_code = STMemory_ReadLong(0x14D6C);
	const uint32_t saved_pc = regs.pc;
	regs.pc_host = nullptr;
	regs.pc = 0x14D78;
	STMemory_WriteLong(0x14D6C, 0x11FAFF75);
	std::vector<uint32_t> periods;
	for (int i = 0; i < 20; i++) {
		Write(TADR, 100);
		Write(TACR, 1);
		periods.push_back(M.timer_cyc[MFP_TIMER_A]);
		Write(TACR, 0);
		EXPECT_EQ(M.timer_cyc[MFP_TIMER_A], 0u); // a stop gets none
	}
	const auto [low, high] = std::minmax_element(periods.begin(), periods.end());
	EXPECT_GE(*low, 398u);
	EXPECT_LE(*high, 402u);
	EXPECT_LT(*low, *high);

	STMemory_WriteLong(0x14D6C, saved_code);
	Write(TADR, 100);
	Write(TACR, 1);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_A], 400u);
	regs.pc = saved_pc;
}

/*-----------------------------------------------------------------------*/
/* Reset and snapshot */

TEST_F(Mfp, ResetClearsTheChipButKeepsTheTimersResumeFlags)
{
	Write(TADR, 10);
	Write(TACR, 1);
	EnableAll();
	MFP_RaiseChannel(MFP_CHANNEL_TIMER_C, 0);
	Step(4);
	MFP_Reset();
	EXPECT_EQ(M.TACR | M.IERA | M.IPRB | M.DataRegister[MFP_TIMER_A] | M.IrqCpuLine | M.IrqRaised, 0);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_A], 0u);
	EXPECT_EQ(M.Resume[MFP_TIMER_A], 1);
	EXPECT_EQ(M.IrqChannel, -1);
	EXPECT_EQ(M.EarliestNewPending, ~uint64_t{0});
	EXPECT_EQ(M.ChannelPendingTime[MFP_CHANNEL_TIMER_C], ~uint64_t{0});
}

TEST_F(Mfp, SnapshotBlockRoundTripsAndRefusesImpossibleValues)
{
	const std::string path = TestData_ScratchDir("mfp_snapshot") + "/mfp.sav";
	EnableAll();
	Write(VR, 0x48);
	Write(TADR, 0x12);
	Write(TACR, 3);
	MFP_RaiseChannel(MFP_CHANNEL_GPIP4, 2);
	Step(4);
	const MfpState saved = M;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	MFP_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	std::vector<uint8_t> file = TestGz_Read(path);
	constexpr size_t HEADER = 7, BLOCK = 194, IRQ_CHANNEL = 15 + 4 + 4 + 16 + 4;
	ASSERT_EQ(file.size(), HEADER + BLOCK);
	EXPECT_EQ(file[HEADER + 11], 0x48);                                       // VR
	EXPECT_EQ(file[HEADER + 15], 0x12);                                       // TADR
	EXPECT_EQ(file[HEADER + 23], 0x20);                                       // timer_cyc A: 0x12 x 16 = 288
	EXPECT_EQ(file[HEADER + 24], 0x01);
	EXPECT_EQ(file[HEADER + IRQ_CHANNEL], MFP_CHANNEL_GPIP4);

	MFP_Reset();
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	MFP_Snapshot(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(M.VR, saved.VR);
	EXPECT_EQ(M.timer_cyc[MFP_TIMER_A], saved.timer_cyc[MFP_TIMER_A]);
	EXPECT_EQ(M.IrqChannel, saved.IrqChannel);
	EXPECT_EQ(M.IrqRaisedTime, saved.IrqRaisedTime);
	EXPECT_EQ(M.ChannelPendingTime[MFP_CHANNEL_GPIP4], START - 2);

	file[HEADER + IRQ_CHANNEL] = 16;
	ASSERT_TRUE(TestGz_Write(path, file));
	MFP_Reset();
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	MFP_Snapshot(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_EQ(M.IrqChannel, -1);
	EXPECT_EQ(M.VR, 0);
}

} // namespace
