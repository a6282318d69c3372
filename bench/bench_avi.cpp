// AVI recording: the time of a frame that brings the file's header up to
// date (the first, then one a second) against the frames that do not, for
// a small BMP picture (where the refresh shows) and the 832 x 588 host
// surface in BMP and PNG frames (level 1), in microseconds per frame.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchscreen.h"
#include "host/hostclock.h"
#include "video/avirecord.h"
#include "video/screen.h"

namespace {

constexpr int FRAMES = 500; // 10 seconds at 50 frames per second: 10 refreshes
constexpr int FPS = 50;
const char *const FILE_NAME = "bench_avi.avi";

double Median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v.empty() ? 0 : v[v.size() / 2];
}

void Run(const char *name, int codec)
{
	Avi_SetCompressionLevel("1");
	if (!AviStartRecording(FILE_NAME, false, FPS << 24, 1u << 24, codec)) {
		printf("%-24s could not start\n", name);
		return;
	}
	std::vector<double> refreshing, plain;
	for (int f = 1; f <= FRAMES; f++) {
		const int64_t start = HostClock_Micros();
		Avi_RecordVideoStream_PNG();
		const double us = static_cast<double>(HostClock_Micros() - start);
		((f - 1) % FPS == 0 ? refreshing : plain).push_back(us);
	}
	AviStopRecording();
	remove(FILE_NAME);
	const double with = Median(refreshing), without = Median(plain);
	printf("%-24s frame %9.1f us, with the header refresh %9.1f us (+%.1f us)\n", name, without, with,
	       with - without);
}

} // namespace

int main()
{
	Bench_StartScreen();
	if (!Screen_OpenWindow(16, 16, 32, true))
		return 1;
	Run("16 x 16 BMP", AVI_VCODEC_BMP);
	Screen_UnInit();
	Screen_Init();
	printf("(host surface %d x %d)\n", HostScreen.Surface->w, HostScreen.Surface->h);
	Run("host surface BMP", AVI_VCODEC_BMP);
	Run("host surface PNG", AVI_VCODEC_PNG);
	Screen_UnInit();
	return 0;
}
