// Scheduler benchmark: an 8 MHz ST's periodic events (frame, scanline, two
// MFP timers, the keyboard ACIA bit clock) driven by a loop that charges
// instruction-like cycle counts and runs the due events, as the run loop
// does. Prints the emulated MHz and the ratio to real time (1.0 = a real ST).
//   bench_scheduler [emulated seconds, default 20]
#include <cstdio>
#include <cstdlib>

#include "cycint.h"
#include "cycles.h"
#include "host/hostclock.h"
#include "m68000.h"

namespace {

constexpr double ST_CPU_HZ = 8021247.0;
constexpr int CYCLES_PER_VBL = 160256;
constexpr int CYCLES_PER_HBL = 512;

// Cycle counts of a typical instruction mix, rounded to the bus grid.
constexpr int InstructionCycles[] = { 4, 8, 12, 8, 4, 16, 20, 8, 12, 4, 24, 8, 4, 12, 36, 8 };

uint64_t EventsRun = 0;
int64_t VideoCycleSum = 0;

template <int ID, int PERIOD, int TYPE>
void PeriodicDevice()
{
	const int overshoot = -pending_count;
	CycInt_Acknowledge();
	CycInt_AddRelativeWithOffset(PERIOD, TYPE, ID, -overshoot);
	EventsRun++;
}

void VblHandler()
{
	PeriodicDevice<CYCINT_ID_VIDEO_VBL, CYCLES_PER_VBL, CYCINT_CYCLES_CPU>();
	Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
}

void HblHandler()
{
	PeriodicDevice<CYCINT_ID_VIDEO_HBL, CYCLES_PER_HBL, CYCINT_CYCLES_CPU>();
	VideoCycleSum += Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO); // the video reads its position
}

void StartMachine()
{
	CpuClockShift = 0;
	CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, VblHandler);
	CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, HblHandler);
	CycInt_SetHandlerForTest(CYCINT_ID_MFP_TIMERC, PeriodicDevice<CYCINT_ID_MFP_TIMERC, 192, CYCINT_CYCLES_MFP>);
	CycInt_SetHandlerForTest(CYCINT_ID_MFP_TIMERA, PeriodicDevice<CYCINT_ID_MFP_TIMERA, 256, CYCINT_CYCLES_MFP>);
	CycInt_SetHandlerForTest(CYCINT_ID_ACIA_IKBD, PeriodicDevice<CYCINT_ID_ACIA_IKBD, 1280, CYCINT_CYCLES_CPU8>);
	CycInt_Clear();
	CycInt_AddRelative(CYCLES_PER_VBL, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_VBL);
	CycInt_AddRelative(CYCLES_PER_HBL, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	CycInt_AddRelative(192, CYCINT_CYCLES_MFP, CYCINT_ID_MFP_TIMERC);
	CycInt_AddRelative(256, CYCINT_CYCLES_MFP, CYCINT_ID_MFP_TIMERA);
	CycInt_AddRelative(1280, CYCINT_CYCLES_CPU8, CYCINT_ID_ACIA_IKBD);
}

} // namespace

int main(int argc, char **argv)
{
	const double seconds = argc > 1 ? atof(argv[1]) : 20.0;
	if (!(seconds > 0)) {
		fprintf(stderr, "usage: %s [emulated seconds]\n", argv[0]);
		return 1;
	}
	const int64_t total_cycles = static_cast<int64_t>(seconds * ST_CPU_HZ);
	StartMachine();

	const int64_t start = HostClock_Micros();
	size_t next = 0;
	while (GlobalCpuClock < total_cycles) {
		const int cycles = InstructionCycles[next];
		next = (next + 1) % (sizeof(InstructionCycles) / sizeof(InstructionCycles[0]));
		PendingCpuCycles += cycles;
		GlobalCpuClock += cycles;
		CycInt_ChargeCpuCycles(cycles);
		CycInt_RunDueEvents();
	}
	const double host_seconds = static_cast<double>(HostClock_Micros() - start) / 1e6;

	const double emulated_mhz = static_cast<double>(GlobalCpuClock) / host_seconds / 1e6;
	printf("scheduler: %.1f emulated s, %lld cycles, %llu events (checksum %lld)\n", seconds,
	       static_cast<long long>(GlobalCpuClock), static_cast<unsigned long long>(EventsRun), static_cast<long long>(VideoCycleSum));
	printf("host time %.3f s: %.1f emulated MHz, %.1f x real time\n", host_seconds, emulated_mhz,
	       emulated_mhz * 1e6 / ST_CPU_HZ);
	return 0;
}
