// AVI recording: what the host surface shows, once per emulated frame, with
// the emulated sound, into one RIFF AVI file (uncompressed 24-bit or PNG
// frames, 16-bit stereo PCM). Every chunk is in RIFF form: its size is its
// data's length, and a zero byte after data of odd length is not counted.
// The header's sizes and counts are refreshed at the first frame and then
// once a second while recording; the index is written when it stops.
#pragma once

#include <cstdint>

constexpr int AVI_VCODEC_BMP = 1;
constexpr int AVI_VCODEC_PNG = 2;
constexpr int AVI_SOUND_RING_FRAMES = 16384; // stereo frames of the sound's mix ring

bool AviStartRecording(const char *fileName, bool crop, uint32_t fps, uint32_t fpsScale, int videoCodec);
bool Avi_RecordVideoStream_PNG();
bool Avi_RecordVideoStream_BMP();
// Adds the frame's sound: count stereo samples from the ring, starting at
// index first (taken modulo the ring's size).
bool Avi_RecordAudioStream_PCM(const int16_t ring[][2], int first, int count);
bool AviStopRecording();
// The host window is made again at width x height: the recording, bound to
// the surface it started on, stops with a warning that says so.
bool Avi_StopForNewWindow(int width, int height);
bool Avi_IsRecording();
bool Avi_SetCompressionLevel(const char *text);
int Avi_CompressionLevel(); // the PNG level the next recording takes
// The recording the configuration asks for (file, crop, rate, codec); with
// no rate configured the file takes the rate most of its frames had on the
// machine. One asked for on the command line (askedAtStart) that ends
// without a frame counts as a failed write for the program's exit value.
bool Avi_StartConfiguredRecording(bool askedAtStart);
