// Machine clocks and VBL timing. The ST family (ST, Mega ST, STE, Mega STE)
// has frame lengths fixed by the video chip in CPU cycles; the TT and the
// Falcon run their frames at the nominal rate.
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

// Frame lengths of the ST family's video chip, in CPU cycles at 8 MHz.
constexpr uint32_t StCyclesPerVbl50 = 160256;
constexpr uint32_t StCyclesPerVbl60 = 133604;
constexpr uint32_t StCyclesPerVbl71 = 112224;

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
	if (IsStFamily(machine_type)) {
		switch (rate) {
		case 50: return StCyclesPerVbl50;
		case 60: return StCyclesPerVbl60;
		case 71: return StCyclesPerVbl71;
		default: break;
		}
	}
	if (rate <= 0)
		return 0;
	return MachineClocks.CpuClock / static_cast<uint32_t>(rate);
}

uint32_t ClocksTimings_VblRateFixed(int machine_type, int rate)
{
	if (rate <= 0)
		return 0;
	if (!IsStFamily(machine_type))
		return static_cast<uint32_t>(rate) << 24;
	const int64_t cycles = ClocksTimings_CyclesPerVbl(machine_type, rate);
	if (cycles == 0)
		return 0;
	// About 50.05 Hz for an ST at 50 Hz.
	return static_cast<uint32_t>((static_cast<int64_t>(MachineClocks.CpuClock) << 24) / cycles);
}

uint32_t ClocksTimings_VblMicroseconds(int machine_type, int rate)
{
	if (rate <= 0)
		return 0;
	if (!IsStFamily(machine_type))
		return static_cast<uint32_t>(1000000.0L / rate + 0.5L);
	if (MachineClocks.CpuClock == 0)
		return 0;
	// Extended precision keeps the rounding of 19979 us (ST, 50 Hz) and
	// 16656 us (ST, 60 Hz) exact.
	const long double cycle_micros = static_cast<long double>(ClocksTimings_CyclesPerVbl(machine_type, rate)) * 1000000.0L;
	return static_cast<uint32_t>(cycle_micros / MachineClocks.CpuClock + 0.5L);
}

int64_t ClocksTimings_SamplesPerVblFixed(int machine_type, int rate, int sample_rate)
{
	if (rate <= 0)
		return 0;
	if (!IsStFamily(machine_type))
		return (static_cast<int64_t>(sample_rate) << 28) / rate;
	if (MachineClocks.CpuClock == 0)
		return 0;
	// A 128-bit product: with an unusual rate the cycles of one frame times
	// the sample rate, shifted by 28, no longer fit in 64 bits.
	const __int128 product = static_cast<__int128>(ClocksTimings_CyclesPerVbl(machine_type, rate)) * sample_rate;
	return static_cast<int64_t>((product << 28) / MachineClocks.CpuClock);
}
