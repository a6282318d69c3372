// Machine clocks and VBL timing. Every machine's frames at 50, 60 and
// 71 Hz are the video beam's fixed lengths, counted in CPU cycles.
#include "clockstimings.h"

#include "configuration.h"

#include <iterator>

MachineClockSet MachineClocks;

namespace {

// One clock of MachineClockSet with its frequency on each machine kind.
enum ClockColumn { COL_ST, COL_STE, COL_MEGA_STE, COL_TT, COL_FALCON, COL_COUNT };

struct ClockRow {
	uint32_t MachineClockSet::*field;
	uint32_t hz[COL_COUNT];
};

using M = MachineClockSet;
//                                          ST/Mega ST      STE  Mega STE        TT    Falcon
constexpr ClockRow ClockRows[] = {
	{ &M::MasterClock,   {  32084988, 32084988, 32084988, 32084988, 32084988 } },
	{ &M::BusClock,      {   8021247,  8021247,  8021247, 16042494, 16042494 } },
	{ &M::CpuClock,      {   8021247,  8021247,  8021247, 32084988, 16042494 } },
	{ &M::FpuClock,      {         0,        0, 16042494, 32084988, 16042494 } },
	{ &M::DmaClock,      {   8021247,  8021247,  8021247,  8021247, 16042494 } },
	{ &M::MfpClock,      {   4010623,  4010623,  4010623,  4010623,  4010623 } },
	{ &M::MfpTimerClock, {   2457600,  2457600,  2457600,  2457600,  2457600 } },
	{ &M::FdcClock,      {   8021247,  8010613,  8010613,  8021247, 16042494 } },
	{ &M::BlitterClock,  {   8021247,  8021247,  8021247,        0, 16042494 } },
	{ &M::YmClock,       {   2005311,  2002653,  2002653,  2005311,  2005311 } },
	{ &M::AciaClock,     {    501327,   501327,   501327,   501327,   501327 } },
	{ &M::IkbdClock,     {   1000000,  1000000,  1000000,  1000000,  1000000 } },
	{ &M::MmuClock,      {  16042494,        0,        0,        0,        0 } },
	{ &M::GlueClock,     {   8021247,        0,        0,        0,        0 } },
	{ &M::ShifterClock,  {  32084988, 32084988, 32084988,        0,        0 } },
	{ &M::McuClock,      {         0, 16042494, 16042494, 16042494,        0 } },
	{ &M::DmaSoundClock, {         0,  8010613,  8010613, 16042494,        0 } },
	{ &M::TtVideoClock,  {         0,        0,        0, 32084988,        0 } },
	{ &M::VidelClock,    {         0,        0,        0,        0, 32084988 } },
	{ &M::CrossbarClock, {         0,        0,        0,        0, 32084988 } },
	{ &M::VgaClock,      {         0,        0,        0,        0, 25175000 } },
	{ &M::DspClock,      {         0,        0,        0,        0, 32084988 } },
};
static_assert(std::size(ClockRows) * sizeof(uint32_t) == sizeof(MachineClockSet),
	      "every clock of MachineClockSet has one row");

// Column of each machine type; the Mega ST has the ST's clocks.
constexpr ClockColumn MachineColumn[] = { COL_ST, COL_ST, COL_STE, COL_MEGA_STE, COL_TT, COL_FALCON };

bool IsStFamily(int machine_type)
{
	return machine_type >= MACHINE_ST && machine_type <= MACHINE_MEGA_STE;
}

// Frame lengths of the video beam at 50, 60 and 71 Hz in cycles of the
// 8 MHz bus clock (the master clock / 4): 313 lines of 512 cycles, 263 of
// 508 and 501 of 224. The TT's and the Falcon's video run their frames on
// the same beam; their faster CPU counts 2 or 4 of its cycles in each of
// the beam's. 0 for another rate.
uint32_t BeamCyclesPerVbl(int rate)
{
	switch (rate) {
	case 50: return 160256;
	case 60: return 133604;
	case 71: return 112224;
	default: return 0;
	}
}

} // namespace

void ClocksTimings_SetMachine(int machine_type)
{
	MachineClocks = {};
	if (machine_type < MACHINE_ST || machine_type > MACHINE_FALCON)
		return;
	const ClockColumn column = MachineColumn[machine_type];
	for (const ClockRow &row : ClockRows)
		MachineClocks.*row.field = row.hz[column];
}

uint32_t ClocksTimings_CyclesPerVbl(int machine_type, int rate)
{
	if (const uint32_t beam = BeamCyclesPerVbl(rate)) {
		if (IsStFamily(machine_type))
			return beam;
		const uint32_t bus = MachineClocks.MasterClock / 4;
		return bus != 0 ? beam * (MachineClocks.CpuClock / bus) : 0;
	}
	if (rate <= 0)
		return 0;
	return MachineClocks.CpuClock / static_cast<uint32_t>(rate);
}

// Every machine's frame lasts its CPU cycles at the CPU's clock: about
// 50.05 Hz (19979 us) at 50 Hz, 60.04 Hz (16656 us) at 60 Hz.
uint32_t ClocksTimings_VblRateFixed(int machine_type, int rate)
{
	if (rate <= 0)
		return 0;
	const int64_t cycles = ClocksTimings_CyclesPerVbl(machine_type, rate);
	if (cycles == 0)
		return 0;
	return static_cast<uint32_t>((static_cast<int64_t>(MachineClocks.CpuClock) << 24) / cycles);
}

uint32_t ClocksTimings_VblMicroseconds(int machine_type, int rate)
{
	if (rate <= 0 || MachineClocks.CpuClock == 0)
		return 0;
	// Extended precision keeps the rounding of 19979 us (50 Hz) and
	// 16656 us (60 Hz) exact.
	const long double cycle_micros = static_cast<long double>(ClocksTimings_CyclesPerVbl(machine_type, rate)) * 1000000.0L;
	return static_cast<uint32_t>(cycle_micros / MachineClocks.CpuClock + 0.5L);
}

int64_t ClocksTimings_SamplesPerVblFixed(int machine_type, int rate, int sample_rate)
{
	if (rate <= 0 || MachineClocks.CpuClock == 0)
		return 0;
	// A 128-bit product: with an unusual rate the cycles of one frame times
	// the sample rate, shifted by 28, no longer fit in 64 bits.
	const __int128 product = static_cast<__int128>(ClocksTimings_CyclesPerVbl(machine_type, rate)) * sample_rate;
	return static_cast<int64_t>((product << 28) / MachineClocks.CpuClock);
}
