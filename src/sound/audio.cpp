// Host audio output. The callback runs on the host's audio thread and only
// drains the ring; everything else runs on the emulation thread.
#include "sound/audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "configuration.h"
#include "log.h"
#include "main.h"
#include "host/hostaudio.h"
#include "sound/sound.h"
#include "sound/codec.h"
#include "sound/dmasnd.h"

uint32_t AudioOutputRate = 44100;
uint32_t AudioHostBufferFrames = 256;
int AudioBufferSetting = 0;
bool AudioDeviceOpen = false;
bool AudioPlaying = false;
std::atomic<int32_t> AudioSpeedCorrection{0};

namespace {

constexpr uint32_t BUFFER_FRAMES_MAX = 8192;
constexpr int BYTES_PER_FRAME = 4; // signed 16-bit left and right
// 0.58% of a frame, in microseconds per second of frames.
constexpr int SPEED_CORRECTION = 5793;

bool IsStFamily(int machine) { return machine == MACHINE_ST || machine == MACHINE_MEGA_ST; }

// Copies frames from the ring into the stream, wrapping at its end.
void CopyFrames(uint8_t *stream, uint32_t first, uint32_t count)
{
	while (count > 0) {
		const uint32_t run = std::min(count, SOUND_RING_FRAMES - first);
		for (uint32_t n = 0; n < run; n++) {
			const int16_t *frame = SoundMixRing.frames[first + n];
			for (int ch = 0; ch < 2; ch++) {
				const uint16_t v = static_cast<uint16_t>(frame[ch]);
				*stream++ = static_cast<uint8_t>(v);
				*stream++ = static_cast<uint8_t>(v >> 8);
			}
		}
		first = (first + run) % SOUND_RING_FRAMES;
		count -= run;
	}
}

} // namespace

int Audio_RequestedSamples()
{
	if (AudioBufferSetting == 0)
		return 1024;
	const uint32_t wanted = std::max<uint32_t>(static_cast<uint32_t>(AudioBufferSetting) * (AudioOutputRate / 1000), 1);
	uint32_t samples = 1;
	while (samples < wanted)
		samples <<= 1;
	return static_cast<int>(samples);
}

void Audio_Init()
{
	if (!Config.Sound.bEnableSound) {
		Log_Print(LOG_DEBUG, "Sound: Disabled\n");
		AudioDeviceOpen = false;
		return;
	}
	if (!HostAudio_Init()) {
		fprintf(stderr, "Could not init audio: %s\n", HostAudio_Error());
		AudioDeviceOpen = false;
		return;
	}
	const HostAudioRequest request = { static_cast<int>(AudioOutputRate), Audio_RequestedSamples(), Audio_Callback };
	uint32_t bytes = 0;
	if (!HostAudio_Open(request, &bytes)) {
		fprintf(stderr, "Can't use audio: %s\n", HostAudio_Error());
		AudioDeviceOpen = false;
		Config.Sound.bEnableSound = false;
		HostAudio_Quit();
		return;
	}
	AudioHostBufferFrames = bytes / BYTES_PER_FRAME;
	if (AudioHostBufferFrames > BUFFER_FRAMES_MAX)
		fputs("Warning: Soundbuffer size is too big!\n", stderr);
	AudioDeviceOpen = true;
	// An exit that skips the normal shut-down (a fatal error's exit())
	// closes the device first: its callback thread would otherwise run on
	// while the libraries are unloaded under it.
	static const bool closes_at_exit = std::atexit(Audio_UnInit) == 0;
	(void)closes_at_exit;
	if (!AudioPlaying) {
		HostAudio_Pause(false);
		AudioPlaying = true;
	}
}

void Audio_UnInit()
{
	if (!AudioDeviceOpen)
		return;
	if (AudioPlaying) {
		HostAudio_Pause(true);
		AudioPlaying = false;
	}
	HostAudio_Close();
	AudioDeviceOpen = false;
}

void Audio_Lock() { HostAudio_Lock(); }
void Audio_Unlock() { HostAudio_Unlock(); }

// Only an open device is paused or resumed: a device opens paused, and
// Audio_Init starts it only when it is not already marked playing.
void Audio_EnablePlayback(bool enable)
{
	if (!AudioDeviceOpen)
		return;
	if (enable && !AudioPlaying) {
		HostAudio_Pause(false);
		AudioPlaying = true;
	} else if (!enable && AudioPlaying) {
		HostAudio_Pause(true);
		AudioPlaying = false;
	}
}

void Audio_SetBufferSetting(int ms)
{
	AudioBufferSetting = ms <= 0 ? 0 : std::clamp(ms, 10, 100);
}

void Audio_SetOutputRate(int rate)
{
	const int machine = Config.System.nModelType;
	if (rate > 0 && static_cast<uint32_t>(rate) != AudioOutputRate) {
		AudioOutputRate = static_cast<uint32_t>(rate);
		if (machine == MACHINE_FALCON)
			Crossbar_SetOutputRate();
		if (machine == MACHINE_STE || machine == MACHINE_MEGA_STE || machine == MACHINE_TT)
			DmaSnd_DesignLmcFilters();
		if (AudioDeviceOpen) {
			Audio_UnInit();
			Audio_Init();
		}
	}
	// The strong low-pass keeps the ST's sharp edges from aliasing at high rates.
	YmSynth.strong_lowpass = IsStFamily(machine) && AudioOutputRate >= 40000;
}

void Audio_Callback(void *userdata, uint8_t *stream, int length)
{
	(void)userdata;
	SoundMixRingRecord &ring = SoundMixRing;
	AudioSpeedCorrection.store(0, std::memory_order_relaxed);
	const uint32_t frames = static_cast<uint32_t>(std::max(length, 0)) / BYTES_PER_FRAME;

	if (Config.Sound.bEnableSoundSync) {
		const int refresh = std::max(Main_GetVideoVblRate(), 1);
		const uint32_t a = std::max(AudioOutputRate / static_cast<uint32_t>(refresh), AudioHostBufferFrames);
		if (ring.pending < a + a / 2)
			AudioSpeedCorrection.store(-SPEED_CORRECTION / refresh, std::memory_order_relaxed);
		else if (ring.pending > 2 * a + a / 4)
			AudioSpeedCorrection.store(SPEED_CORRECTION / refresh, std::memory_order_relaxed);
	}

	if (ring.pending < frames) {
		CopyFrames(stream, ring.read_index, ring.pending);
		memset(stream + ring.pending * BYTES_PER_FRAME, 0, static_cast<size_t>(length) - ring.pending * BYTES_PER_FRAME);
		ring.read_index = (ring.read_index + ring.pending) % SOUND_RING_FRAMES;
		ring.pending = 0;
	} else {
		CopyFrames(stream, ring.read_index, frames);
		ring.read_index = (ring.read_index + frames) % SOUND_RING_FRAMES;
		ring.pending -= frames;
	}
}
