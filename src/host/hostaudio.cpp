// Host audio seam: SDL 1.2 audio, or a headless device for tests.
#include "host/hostaudio.h"

#include <SDL.h>

namespace {

// SDL 1.2

bool sdl_init()
{
	// A subsystem that is already up counts as success and is not initialised again.
	if (SDL_WasInit(SDL_INIT_AUDIO))
		return true;
	return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void sdl_quit() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

bool sdl_open(const HostAudioRequest &request, uint32_t *buffer_bytes)
{
	SDL_AudioSpec desired = {};
	desired.freq = request.frequency;
	desired.format = AUDIO_S16LSB;
	desired.channels = 2;
	// SDL holds this count in 16 bits, so a request must stay at or below 65535 frames.
	desired.samples = static_cast<Uint16>(request.samples);
	desired.callback = request.callback;
	desired.userdata = nullptr;
	// Without a record for the obtained format SDL converts to the device's
	// own and fills in the buffer size it uses.
	if (SDL_OpenAudio(&desired, nullptr) < 0)
		return false;
	*buffer_bytes = desired.size;
	// The device opens paused; the callback first runs after HostAudio_Pause(false).
	return true;
}

void sdl_close() { SDL_CloseAudio(); }
void sdl_pause(bool paused) { SDL_PauseAudio(paused ? 1 : 0); }
void sdl_lock() { SDL_LockAudio(); }
void sdl_unlock() { SDL_UnlockAudio(); }
const char *sdl_error() { return SDL_GetError(); }

// Filled by position, so the order must follow HostAudioOps; swapping close with lock, which share
// a type, would still compile.
constexpr HostAudioOps SdlAudio = { sdl_init, sdl_quit, sdl_open, sdl_close, sdl_pause, sdl_lock, sdl_unlock, sdl_error };

// Headless

HostAudioRequest headless_request = {};
bool headless_paused = true;
bool headless_init_fails = false;
bool headless_open_fails = false;

bool headless_init() { return !headless_init_fails; }
void headless_quit() {}
bool headless_open(const HostAudioRequest &request, uint32_t *buffer_bytes)
{
	// Kept before the failure test, so a refused request can be read back too.
	headless_request = request;
	if (headless_open_fails)
		return false;
	*buffer_bytes = static_cast<uint32_t>(request.samples) * 4;
	// Starts paused, as an SDL device does.
	headless_paused = true;
	return true;
}
void headless_close() { headless_paused = true; }
void headless_pause(bool paused) { headless_paused = paused; }
// Serves as both lock and unlock, as no audio thread exists to hold off.
void headless_nothing() {}
const char *headless_error() { return "headless audio device refused"; }

constexpr HostAudioOps HeadlessAudio = {
	headless_init, headless_quit, headless_open, headless_close, headless_pause, headless_nothing, headless_nothing, headless_error,
};

// Never null, since HostAudio_Install turns null into the SDL table; the forwarders below rely on
// that.
const HostAudioOps *Ops = &SdlAudio;

} // namespace

bool HostAudio_Init() { return Ops->init(); }
void HostAudio_Quit() { Ops->quit(); }
bool HostAudio_Open(const HostAudioRequest &request, uint32_t *buffer_bytes) { return Ops->open(request, buffer_bytes); }
void HostAudio_Close() { Ops->close(); }
void HostAudio_Pause(bool paused) { Ops->pause(paused); }
void HostAudio_Lock() { Ops->lock(); }
void HostAudio_Unlock() { Ops->unlock(); }
const char *HostAudio_Error() { return Ops->error(); }

// Only the pointer is kept, so the table must outlive its use. Switching closes nothing: a device
// opened through the old table must be closed before.
void HostAudio_Install(const HostAudioOps *ops) { Ops = ops ? ops : &SdlAudio; }

void HostAudio_UseHeadless()
{
	// Failures set by an earlier test are cleared, but the last request stays readable until the
	// next open.
	headless_init_fails = headless_open_fails = false;
	headless_paused = true;
	Ops = &HeadlessAudio;
}

void HostAudio_HeadlessFail(bool init_fails, bool open_fails)
{
	// Takes effect at the next init or open; a device already open is unaffected.
	headless_init_fails = init_fails;
	headless_open_fails = open_fails;
}

// The reference is to the stored request itself, so a later open changes what it shows.
const HostAudioRequest &HostAudio_HeadlessRequest() { return headless_request; }
bool HostAudio_HeadlessPaused() { return headless_paused; }
