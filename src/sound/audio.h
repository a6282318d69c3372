// Host audio output: plays the sound mix ring through the host audio device,
// keeps the device's callback and the emulation thread apart with the audio
// lock, and tells the frame pacing how full the ring runs.
#pragma once

#include <atomic>
#include <cstdint>

extern uint32_t AudioOutputRate;       // frames per second produced and played (44100 at start)
extern uint32_t AudioHostBufferFrames; // stereo frames in one device buffer (256 until a device opens)
extern int AudioBufferSetting;         // requested buffer in ms: 0 (device default) or 10-100
extern bool AudioDeviceOpen;
extern bool AudioPlaying;              // the device is unpaused
// Microseconds the next frame's deadline moves, written by the callback and
// read by the frame pacing without the lock.
extern std::atomic<int32_t> AudioSpeedCorrection;

void Audio_Init();
void Audio_UnInit();
void Audio_Lock();
void Audio_Unlock();
void Audio_SetOutputRate(int rate);
void Audio_SetBufferSetting(int ms);   // 1-9 become 10, above 100 becomes 100
void Audio_EnablePlayback(bool enable);
int Audio_RequestedSamples();          // the device buffer the next open asks for, in frames
void Audio_Callback(void *userdata, uint8_t *stream, int length);
