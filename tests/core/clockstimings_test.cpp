/*
 * Checks the clock table and the frame arithmetic built on it. ClocksTimings_SetMachine fills the
 * global MachineClocks, which the later calls depend on, so a test has to select a machine before
 * it asks for clock-based values. Frame lengths, microseconds, rates and sample counts are then
 * compared with constants and integer expressions that show the expected rounding.
 */
#include "clockstimings.h"

#include <gtest/gtest.h>

namespace {

struct MachineRow {
	int machine_type;
	uint32_t cpu, fdc, ym, acia, dsp, master;
};

TEST(ClocksTimings, SetMachineFillsTheClocksOfEachMachine)
{
	constexpr MachineRow rows[] = {
		// type       CpuClock   FdcClock  YmClock AciaClock  DspClock MasterClock
		{ 0,  8021247,  8021247, 2005311, 501327,        0, 32084988 }, // ST
		{ 1,  8021247,  8021247, 2005311, 501327,        0, 32084988 }, // Mega ST
		{ 2,  8021247,  8010613, 2002653, 501327,        0, 32084988 }, // STE
		{ 3,  8021247,  8010613, 2002653, 501327,        0, 32084988 }, // Mega STE
		{ 4, 32084988,  8021247, 2005311, 501327,        0, 32084988 }, // TT
		{ 5, 16042494, 16042494, 2005311, 501327, 32084988, 32084988 }, // Falcon
	};
	for (const MachineRow &row : rows) {
		SCOPED_TRACE(row.machine_type);
		ClocksTimings_SetMachine(row.machine_type);
		EXPECT_EQ(MachineClocks.CpuClock, row.cpu);
		EXPECT_EQ(MachineClocks.FdcClock, row.fdc);
		EXPECT_EQ(MachineClocks.YmClock, row.ym);
		EXPECT_EQ(MachineClocks.AciaClock, row.acia);
		EXPECT_EQ(MachineClocks.DspClock, row.dsp);
		EXPECT_EQ(MachineClocks.MasterClock, row.master);
	}

	// Clocks the machines differ in beyond the ones other components read.
	ClocksTimings_SetMachine(1);
	EXPECT_EQ(MachineClocks.MmuClock, 16042494u);
	EXPECT_EQ(MachineClocks.FpuClock, 0u);
	ClocksTimings_SetMachine(3);
	EXPECT_EQ(MachineClocks.MmuClock, 0u);
	EXPECT_EQ(MachineClocks.FpuClock, 16042494u);
	ClocksTimings_SetMachine(4);
	EXPECT_EQ(MachineClocks.BlitterClock, 0u);
	ClocksTimings_SetMachine(5);
	EXPECT_EQ(MachineClocks.VgaClock, 25175000u);
}

TEST(ClocksTimings, UnknownMachineClearsEveryClock)
{
	// The values just outside 0 to 5. Machine 5 is selected first so that there are clocks to
	// clear.
	for (int machine_type : { -1, 6 }) {
		ClocksTimings_SetMachine(5);
		ClocksTimings_SetMachine(machine_type);
		EXPECT_EQ(MachineClocks, MachineClockSet{}) << machine_type;
	}
}

// rate_fixed is the frame rate with 24 fraction bits; exactly 50 Hz would be 50 << 24.
struct VblRow {
	int machine_type;
	int rate;
	uint32_t cycles;
	uint32_t micros;
	uint32_t rate_fixed;
};

TEST(ClocksTimings, VblCyclesMicrosecondsAndRate)
{
	// Microseconds are rounded: 160256 cycles at 8021247 Hz last 19978.94, so 19979 is expected.
	// The rate 55 has no fixed frame length and divides the CPU clock, dropping the fraction:
	// 8021247 / 55 gives 145840 cycles.
	constexpr VblRow rows[] = {
		// the ST family's frames are fixed cycle counts of the video chip
		{ 0, 50, 160256, 19979, static_cast<uint32_t>((8021247LL << 24) / 160256) },
		{ 0, 60, 133604, 16656, static_cast<uint32_t>((8021247LL << 24) / 133604) },
		{ 3, 71, 112224, 13991, static_cast<uint32_t>((8021247LL << 24) / 112224) },
		{ 2, 55, 8021247 / 55, 18182, static_cast<uint32_t>((8021247LL << 24) / (8021247 / 55)) },
		// the TT's and the Falcon's frames are the same, counted by a CPU
		// clock four or two times as fast
		{ 4, 50, 4 * 160256, 19979, static_cast<uint32_t>((8021247LL << 24) / 160256) },
		{ 5, 60, 2 * 133604, 16656, static_cast<uint32_t>((8021247LL << 24) / 133604) },
		{ 5, 71, 2 * 112224, 13991, static_cast<uint32_t>((8021247LL << 24) / 112224) },
		{ 4, 55, 32084988 / 55, 18182, static_cast<uint32_t>((32084988LL << 24) / (32084988 / 55)) },
	};
	for (const VblRow &row : rows) {
		SCOPED_TRACE(testing::Message() << "machine " << row.machine_type << " rate " << row.rate);
		ClocksTimings_SetMachine(row.machine_type);
		EXPECT_EQ(ClocksTimings_CyclesPerVbl(row.machine_type, row.rate), row.cycles);
		EXPECT_EQ(ClocksTimings_VblMicroseconds(row.machine_type, row.rate), row.micros);
		EXPECT_EQ(ClocksTimings_VblRateFixed(row.machine_type, row.rate), row.rate_fixed);
	}
	// About 50.05 Hz for an ST at 50 Hz.
	ClocksTimings_SetMachine(0);
	EXPECT_NEAR(ClocksTimings_VblRateFixed(0, 50) / 16777216.0, 50.05, 0.01);
}

TEST(ClocksTimings, SamplesPerVbl)
{
	ClocksTimings_SetMachine(0);
	// The result has 28 fraction bits: 160256 * 44100 / 8021247 is about 881.07 samples, and
	// 268435456 is 2 to the power 28.
	EXPECT_EQ(ClocksTimings_SamplesPerVblFixed(0, 50, 44100), ((160256LL * 44100) << 28) / 8021247);
	EXPECT_NEAR(ClocksTimings_SamplesPerVblFixed(0, 50, 44100) / 268435456.0, 881.07, 0.01);
	ClocksTimings_SetMachine(4);
	EXPECT_EQ(ClocksTimings_SamplesPerVblFixed(4, 50, 44100), ((4 * 160256LL * 44100) << 28) / 32084988);
	// A one-frame-per-second rate on an ST: the product exceeds 64 bits on the way.
	ClocksTimings_SetMachine(0);
	// At rate 1 a frame is the whole clock, 8021247 cycles, so the result is exactly 50066
	// samples, although the shifted product is about 1.08e20.
	EXPECT_EQ(ClocksTimings_SamplesPerVblFixed(0, 1, 50066), 50066LL << 28);
}

TEST(ClocksTimings, UnusableRateOrClockGivesZero)
{
	ClocksTimings_SetMachine(0);
	// The rate alone must decide here: machines 2, 4 and 5 are asked although machine 0 is
	// selected, and the answer is 0 for all.
	for (int rate : { 0, -50 }) {
		SCOPED_TRACE(rate);
		EXPECT_EQ(ClocksTimings_CyclesPerVbl(2, rate), 0u);
		EXPECT_EQ(ClocksTimings_VblMicroseconds(4, rate), 0u);
		EXPECT_EQ(ClocksTimings_VblRateFixed(0, rate), 0u);
		EXPECT_EQ(ClocksTimings_SamplesPerVblFixed(5, rate, 44100), 0);
	}
	// A fixed frame length needs no clock, so 160256 still comes back; the results that are worked
	// out from the clock give 0.
	ClocksTimings_SetMachine(-1); // no clocks
	EXPECT_EQ(ClocksTimings_CyclesPerVbl(0, 50), 160256u);
	EXPECT_EQ(ClocksTimings_VblMicroseconds(0, 50), 0u);
	EXPECT_EQ(ClocksTimings_VblRateFixed(0, 55), 0u);
	EXPECT_EQ(ClocksTimings_SamplesPerVblFixed(0, 50, 44100), 0);
}

} // namespace
