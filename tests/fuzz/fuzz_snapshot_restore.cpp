// Feeds its input to the memory snapshot restore as the decompressed stream
// (the target gzips it itself) and as the file's raw bytes, then runs the
// scheduler and the counters over whatever state was accepted. Whether the
// restore succeeded or failed, the machine must then run: its next frames
// must come within a frame's time each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <zlib.h>

#include "cycint.h"
#include "fuzzscratch.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memorysnapshot.h"

namespace {

struct FuzzFiles {
	std::string raw;
	std::string gz;
};

const FuzzFiles &Files()
{
	static const FuzzFiles files = [] {
		const std::string &dir = Fuzz_ScratchDir("snapshot");
		return FuzzFiles{ dir + "/raw.sav", dir + "/packed.sav" };
	}();
	return files;
}

void WriteGzip(const std::string &path, const uint8_t *data, size_t size)
{
	gzFile gz = gzopen(path.c_str(), "wb1");
	if (!gz)
		abort();
	if (size > 0 && gzwrite(gz, data, static_cast<unsigned>(size)) != static_cast<int>(size))
		abort();
	gzclose(gz);
}

// Every device re-arms itself with a period of its own, as the real ones do.
template <int ID>
void Device()
{
	const int overshoot = static_cast<int>(-pending_count);
	CycInt_Acknowledge();
	CycInt_AddRelativeWithOffset(1024 * ID + 4, ID % 3 + 1, ID, -overshoot);
}

// The frame event re-arms itself a frame later, as the machine's does.
constexpr int FRAME_CYCLES = 313 * 512;
uint64_t frames = 0;
void Frame()
{
	CycInt_Acknowledge();
	CycInt_AddRelative(FRAME_CYCLES, CYCINT_CYCLES_CPU8, CYCINT_ID_VIDEO_VBL);
	frames++;
}

template <int... IDS>
void InstallDevices(std::integer_sequence<int, 0, IDS...>)
{
	(CycInt_SetHandlerForTest(IDS, IDS == CYCINT_ID_VIDEO_VBL ? &Frame : &Device<IDS>), ...);
}

// Three frames, each within twice the longest frame of any CPU clock.
void RunFrames()
{
	for (int frame = 0; frame < 3; frame++) {
		const uint64_t before = frames;
		int64_t left = 2 * int64_t{FRAME_CYCLES} << 2;
		while (frames == before) {
			if (left <= 0) {
				fprintf(stderr, "the restored machine never reached its next frame\n");
				abort();
			}
			constexpr int step = 4096;
			GlobalCpuClock += step;
			CycInt_ChargeCpuCycles(step);
			CycInt_RunDueEvents();
			left -= step;
		}
	}
}

void RunRestoredMachine()
{
	for (int id = 0; id < CYCINT_ID_COUNT; id++)
		CycInt_CyclesPassed(id, id % 3 + 1);
	for (int i = 0; i < 2000; i++) {
		const int cycles = 4 + (i % 5) * 4;
		GlobalCpuClock += cycles;
		PendingCpuCycles += cycles;
		CycInt_ChargeCpuCycles(cycles);
		CycInt_RunDueEvents();
		if (i % 500 == 0) {
			Cycles_GetCounterValue(i % 3);
			Cycles_ClockOnRead();
			Cycles_ClockOnWrite();
		}
	}
}

void RestoreFrom(const std::string &path)
{
	CycInt_Clear();
	// A machine reset adds the frame event right after clearing the scheduler.
	CycInt_AddRelative(160256, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_VBL);
	GlobalCpuClock = 0;
	PendingCpuCycles = 0;
	MemorySnapShot_RestoreFile(path.c_str(), false);
	RunRestoredMachine();
	RunFrames();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool ready = [] {
		LogFile = nullptr; // the restore's messages are not what is tested
		TraceFile = nullptr;
		CpuClockShift = 0;
		InstallDevices(std::make_integer_sequence<int, CYCINT_ID_COUNT>{});
		return true;
	}();
	(void)ready;

	const FuzzFiles &files = Files();
	WriteGzip(files.gz, data, size);
	RestoreFrom(files.gz);
	Fuzz_WriteFile(files.raw, data, size);
	RestoreFrom(files.raw);
	return 0;
}
