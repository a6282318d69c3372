// Host audio seam: the audio device as the sound output uses it (open with a
// request, pause, lock against the callback, close). The real device is
// SDL 1.2's signed 16-bit stereo output, converted by SDL to what the host
// device takes; the headless device opens without a thread, so tests call
// the callback themselves.
#pragma once

#include <cstdint>

using HostAudioCallback = void (*)(void *userdata, uint8_t *stream, int length);

struct HostAudioRequest {
	int frequency;               // frames per second
	int samples;                 // frames per device buffer
	HostAudioCallback callback;  // fills one buffer of S16LSB stereo frames
};

struct HostAudioOps {
	bool (*init)();                                         // bring up the audio subsystem when it is not
	void (*quit)();                                         // shut the audio subsystem down
	bool (*open)(const HostAudioRequest &request, uint32_t *buffer_bytes); // buffer size the device took
	void (*close)();
	void (*pause)(bool paused);
	void (*lock)();                                         // while held, the callback does not run
	void (*unlock)();
	const char *(*error)();                                 // the last failure's text
};

bool HostAudio_Init();
void HostAudio_Quit();
bool HostAudio_Open(const HostAudioRequest &request, uint32_t *buffer_bytes);
void HostAudio_Close();
void HostAudio_Pause(bool paused);
void HostAudio_Lock();
void HostAudio_Unlock();
const char *HostAudio_Error();

// Seam control: install a table (nullptr restores SDL).
void HostAudio_Install(const HostAudioOps *ops);

// Headless device for tests: opens take the request as asked (buffer bytes =
// samples x 4) unless told to fail; the last request and the pause state can
// be read back.
void HostAudio_UseHeadless();
void HostAudio_HeadlessFail(bool init_fails, bool open_fails);
const HostAudioRequest &HostAudio_HeadlessRequest();
bool HostAudio_HeadlessPaused();
