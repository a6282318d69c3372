// ST frame conversion into the 832 x 588 host surface: frames whose every
// block changed, frames with a palette change on every line, and unchanged
// frames, in frames per second and as a multiple of the ST's 50 Hz.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "benchscreen.h"
#include "host/hostclock.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/video.h"

namespace {

constexpr int FRAMES = 300;

uint32_t seed = 12345;
uint8_t Random()
{
	seed = seed * 1103515245 + 12345;
	return static_cast<uint8_t>(seed >> 16);
}

void FillCopy(uint8_t *copy)
{
	for (int i = 0; i < FRAME_COPY_BYTES; i++)
		copy[i] = Random();
}

struct Workload {
	const char *name;
	void (*prepare)(int frame);
};

const Workload WORKLOADS[] = {
	{"every block changed", [](int) { FillCopy(FrameCopy.CurrentCopy); }},
	{"palette on every line",
	 [](int frame) {
		 memcpy(FrameCopy.CurrentCopy, FrameCopy.PreviousCopy, FRAME_COPY_BYTES);
		 for (int line = 1; line < FRAME_COPY_LINES; line++) {
			 LineFlagWords[line] = 1;
			 LinePaletteTable[line][0] = static_cast<uint16_t>((line + frame) & 0x777);
		 }
	 }},
	{"unchanged", [](int) { memcpy(FrameCopy.CurrentCopy, FrameCopy.PreviousCopy, FRAME_COPY_BYTES); }},
};

} // namespace

int main()
{
	Bench_StartScreen();
	for (int k = 0; k < 16; k++)
		LinePaletteTable[0][k] = static_cast<uint16_t>(k * 0x111);
	LineFlagWords[0] = 0xFFFF;
	FillCopy(FrameCopy.CurrentCopy);
	Screen_DrawStFrame(false);

	for (const Workload &w : WORKLOADS) {
		const int64_t start = HostClock_Micros();
		for (int f = 0; f < FRAMES; f++) {
			w.prepare(f);
			Screen_DrawStFrame(false);
		}
		const double seconds = static_cast<double>(HostClock_Micros() - start) / 1e6;
		const double fps = FRAMES / seconds;
		printf("%-24s %9.1f frames/s  %7.1f x real time\n", w.name, fps, fps / 50.0);
	}
	Screen_UnInit();
	return 0;
}
