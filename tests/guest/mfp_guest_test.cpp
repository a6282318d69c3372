// The MFP in the running machine: a test ROM that programs the timers and
// takes their interrupts (tests/guest/mfp_rom.s), and EmuTOS's 200 Hz system
// timer on the default ST.
//
// Until the video's own events exist, the test stands in for the two video
// inputs these programs need: the end of each 512-cycle line feeds timer B's
// event input, and the frame event raises the level-4 vertical blank that
// EmuTOS waits for before it starts its system timer.
#include <gtest/gtest.h>

#include <string>

#include "cycint.h"
#include "cycles.h"
#include "m68000.h"
#include "io/mfp.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

constexpr int LINE_CYCLES = 512;
constexpr int FRAME_CYCLES = 313 * LINE_CYCLES; // one 50 Hz frame of an ST
// Timer C at 200 Hz: 192 x 64 MFP cycles of 2457600 Hz, in 8 MHz CPU
// cycles (9600 scheduler units per CPU cycle, 31333 per MFP cycle).
constexpr double TIMER_C_PERIOD = 192.0 * 64 * 31333 / 9600;

CycIntHandler frame_standin = nullptr;
int64_t line_ends = 0; // line ends given to timer B while it counted events

void LineEnd()
{
	const int32_t late_units = -pending_count;
	CycInt_Acknowledge();
	// The next line end keeps the lines' cadence however late this one ran.
	CycInt_AddRelativeWithOffset(LINE_CYCLES, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE, -late_units);
	if (MfpRegisters.TBCR == 8) {
		MFP_TimerB_CountEvent(late_units / CYCINT_UNITS_PER_CPU_CYCLE);
		line_ends++;
	}
}

void FrameWithVbl()
{
	frame_standin();
	M68000_Exception(28);
}

// The stand-in inputs. The handlers go into the scheduler's table before the
// boot, whose reset gives them to the slots; the first line end is
// scheduled after it. The destructor puts the table back.
class StandInInputs {
public:
	StandInInputs(bool line_ends_for_timer_b, bool vbl) : line(line_ends_for_timer_b), frame(vbl)
	{
		if (line)
			saved_line = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_ENDLINE, LineEnd);
		if (frame)
			frame_standin = saved_frame = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, FrameWithVbl);
	}
	void Start()
	{
		line_ends = 0;
		if (line)
			CycInt_AddRelative(LINE_CYCLES, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
	}
	~StandInInputs()
	{
		if (line)
			CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_ENDLINE, saved_line);
		if (frame)
			CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, saved_frame);
		CycInt_Clear();
	}

private:
	bool line, frame;
	CycIntHandler saved_line = nullptr, saved_frame = nullptr;
};

constexpr uint32_t RESULTS = 0x600;
constexpr uint32_t C_COUNT = RESULTS + 0x00, B_COUNT = RESULTS + 0x04, NOT_IN_SERVICE = RESULTS + 0x08,
		   STRAYS = RESULTS + 0x0C, ISRA_IN_A = RESULTS + 0x10, ISRB_IN_C = RESULTS + 0x11,
		   IPRB_IN_A = RESULTS + 0x12, SR_IN_C = RESULTS + 0x14, LOG = RESULTS + 0x20;

struct CpuMode {
	const char *name;
	bool cycle_exact, prefetch;
	int mhz;
};

class MfpGuestTimers : public ::testing::TestWithParam<CpuMode> {};

TEST_P(MfpGuestTimers, InterruptWithTheCountsAndInServiceRulesOfTheChip)
{
	const CpuMode &mode = GetParam();
	const int shift = mode.mhz == 32 ? 2 : mode.mhz == 16 ? 1 : 0; // MFP time stays that of 2457600 Hz
	GuestMachine machine;
	machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
	machine.Cfg().System.bCompatibleCpu = mode.prefetch;
	machine.Cfg().System.nCpuFreq = mode.mhz;
	StandInInputs inputs(true, false);
	ASSERT_TRUE(machine.BootRom("mfp_rom"));
	inputs.Start();
	const int64_t start = GlobalCpuClock;
	machine.RunVbls(150); // three emulated seconds
	const int64_t elapsed = GlobalCpuClock - start;
	ASSERT_GE(elapsed, int64_t{149} * FRAME_CYCLES << shift);

	// In service, timer A (channel 13) held timer C (channel 5) back although
	// it was pending and the CPU's mask allowed it; clearing ISRA bit 5 let
	// it in before the handler's next step.
	std::string log;
	for (uint32_t a = LOG; a < LOG + 16 && machine.ReadByte(a) != 0; a++)
		log += static_cast<char>(machine.ReadByte(a));
	EXPECT_EQ(log, "ApcCa");
	EXPECT_EQ(machine.ReadByte(ISRA_IN_A), 0x20);
	EXPECT_EQ(machine.ReadByte(IPRB_IN_A), 0x20);
	EXPECT_EQ(machine.ReadByte(ISRB_IN_C), 0x20);
	EXPECT_EQ(machine.ReadWord(SR_IN_C) & 0x0700, 0x0600); // taken at level 6
	EXPECT_EQ(machine.ReadLong(STRAYS), 0u);

	// Counting: every interrupt came through its own vector with its
	// in-service bit set; timer C ran at 200 Hz, timer B once per 100 line ends.
	EXPECT_EQ(machine.ReadLong(NOT_IN_SERVICE), 0u);
	const double c_expected = static_cast<double>(elapsed >> shift) / TIMER_C_PERIOD;
	EXPECT_NEAR(static_cast<double>(machine.ReadLong(C_COUNT)), c_expected, 1.0);
	EXPECT_GT(machine.ReadLong(C_COUNT), 590u);
	ASSERT_GT(line_ends, 10000);
	EXPECT_NEAR(static_cast<double>(machine.ReadLong(B_COUNT)), static_cast<double>(line_ends / 100), 1.0);
}

INSTANTIATE_TEST_SUITE_P(CpuModes, MfpGuestTimers,
                         ::testing::Values(CpuMode{"CycleExact8MHz", true, true, 8},
                                           CpuMode{"CycleExact16MHz", true, true, 16}),
                         [](const ::testing::TestParamInfo<CpuMode> &info) { return std::string(info.param.name); });

TEST(MfpGuest, EmuTosSystemTimerCountsAt200Hz)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	constexpr uint32_t HZ_200 = 0x4BA;
	GuestMachine machine;
	StandInInputs inputs(false, true);
	ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
	inputs.Start();
	machine.RunVbls(50); // start-up
	const uint32_t before = machine.ReadLong(HZ_200);
	ASSERT_GT(before, 0u) << "the system timer never ran";
	const int64_t start = GlobalCpuClock;
	machine.RunVbls(25);
	const double expected = static_cast<double>(GlobalCpuClock - start) / TIMER_C_PERIOD;
	EXPECT_NEAR(static_cast<double>(machine.ReadLong(HZ_200) - before), expected, 1.0);
	// Timer C runs at 200 Hz: prescaler 64 and data 192.
	EXPECT_EQ((MfpRegisters.TCDCR >> 4) & 7, 5);
	EXPECT_EQ(MfpRegisters.DataRegister[MFP_TIMER_C], 192);
}

} // namespace
