// YM2149 sound benchmark: an ST at 44.1 kHz playing three tones, noise and
// a repeating envelope with the measured volume table, its frames produced
// into the mix ring frame by frame (with a register write half way through
// each, as music players do) and drained by the audio callback. Prints the
// emulated seconds of sound per host second (1.0 = real time).
//   bench_sound [emulated seconds, default 200]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycles.h"
#include "host/hostaudio.h"
#include "host/hostclock.h"
#include "sound/audio.h"
#include "sound/sound.h"

int main(int argc, char **argv)
{
	const double seconds = argc > 1 ? atof(argv[1]) : 200.0;
	if (!(seconds > 0)) {
		fprintf(stderr, "usage: %s [emulated seconds]\n", argv[0]);
		return 1;
	}
	Configuration_SetDefaults();
	Config.System.nModelType = MACHINE_ST;
	Config.Sound.YmVolumeMixing = 2;
	HostAudio_UseHeadless();
	ClocksTimings_SetMachine(MACHINE_ST);
	Audio_SetOutputRate(44100);
	Audio_Init();
	Sound_Init();

	const uint8_t song[14] = {0x1C, 0x01, 0x8E, 0x00, 0x47, 0x00, 0x0C, 0x30, 0x0F, 0x10, 0x0B, 0x00, 0x04, 0x0E};
	for (int reg = 0; reg < 14; reg++)
		Sound_WriteYmRegister(reg, song[reg]);

	const uint32_t cycles_per_vbl = ClocksTimings_CyclesPerVbl(MACHINE_ST, 50);
	const int frames = static_cast<int>(seconds * 50.0533);
	std::vector<uint8_t> stream(16384 * 4);
	int64_t checksum = 0;
	uint64_t played = 0; // output frames the callback took
	const int64_t start = HostClock_Micros();
	for (int f = 0; f < frames; f++) {
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, static_cast<int>(cycles_per_vbl / 2));
		Sound_GenerateToCycle(false);
		Sound_WriteYmRegister(2, static_cast<uint8_t>(0x80 + (f & 0x3F)));
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
		Sound_EndOfFrame();
		const int bytes = static_cast<int>(SoundMixRing.pending * 4);
		checksum += SoundMixRing.frames[(SoundMixRing.write_index + SOUND_RING_FRAMES - 1) % SOUND_RING_FRAMES][0];
		Audio_Callback(nullptr, stream.data(), bytes);
		played += static_cast<uint64_t>(bytes / 4);
	}
	const double host_seconds = static_cast<double>(HostClock_Micros() - start) / 1e6;
	const double emulated = frames / 50.0533;
	// A figure only for the sound asked for: the frames' output, played.
	if (static_cast<double>(played) < emulated * 44100 * 0.99) {
		printf("bench_sound: %llu output frames played of the %.0f that %.1f emulated s make; no figure\n",
		       static_cast<unsigned long long>(played), emulated * 44100, emulated);
		Audio_UnInit();
		return 1;
	}
	printf("YM sound: %.1f emulated s at 44100 Hz (checksum %lld)\n", emulated, static_cast<long long>(checksum));
	printf("host time %.3f s: %.1f x real time\n", host_seconds, emulated / host_seconds);
	Audio_UnInit();
	return 0;
}
