// The recordings the machine makes (AVI, WAV) read by an ordinary reader:
// ffprobe of FFmpeg, which follows RIFF as written (a chunk's size is its
// data's length, a pad byte follows odd data) and decodes every frame. A
// test that needs it calls MEDIAPROBE_REQUIRE: without ffprobe it skips
// with the reason, or fails when the CI environment variable is set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/require.h"

struct MediaProbe {
	bool ran = false;        // ffprobe ran and ended with 0
	int video_frames = 0;    // frames decoded
	uint64_t audio_samples = 0; // stereo samples decoded
	std::string errors;      // what it said at its error level (empty: none)
};

// Decodes every frame of the file.
MediaProbe MediaProbe_Read(const std::string &path);
bool MediaProbe_Available();

#define MEDIAPROBE_REQUIRE() TEST_REQUIRE_OR_SKIP(MediaProbe_Available(), "ffprobe missing (tools/setup-debian.sh)")
