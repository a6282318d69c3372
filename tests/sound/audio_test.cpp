// Host audio: the device buffer asked for, opening and its failures, the
// callback draining the ring (wrapping, padding with silence), the speed
// correction for frame pacing, rate changes, pause, one open of SDL's own
// dummy audio driver, and the close on an exit that skips the shut-down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "log.h"
#include "main.h"
#include "support/capture.h"
#include "soundfixture.h"

namespace {

class AudioTest : public SoundFixture {
protected:
	void SetUp() override
	{
		SoundFixture::SetUp();
		Config.Sound.bEnableSound = true;
		Config.Sound.bEnableSoundSync = false;
		Audio_SetBufferSetting(0);
	}
	void TearDown() override
	{
		Main_SetVideoVblRate(50);
		Audio_SetBufferSetting(0);
		SoundFixture::TearDown();
	}
	// One callback of `frames` frames; returns the stream's samples.
	static std::vector<int16_t> Play(uint32_t frames)
	{
		std::vector<uint8_t> stream(frames * 4, 0xAA);
		Audio_Callback(nullptr, stream.data(), static_cast<int>(stream.size()));
		std::vector<int16_t> samples(frames * 2);
		for (size_t i = 0; i < samples.size(); i++)
			samples[i] = static_cast<int16_t>(stream[2 * i] | stream[2 * i + 1] << 8);
		return samples;
	}
};

TEST_F(AudioTest, DeviceBufferIsThePowerOfTwoCoveringTheSetting)
{
	struct Case {
		int setting; // ms as configured
		int rate;
		int samples;
	};
	const Case cases[] = {
		{0, 44100, 1024},    // device default
		{20, 44100, 1024},   // 880
		{10, 44100, 512},    // 440
		{5, 44100, 512},     // raised to 10 ms
		{100, 50066, 8192},  // 5000
		{250, 44100, 8192},  // lowered to 100 ms: 4400
		{1, 8000, 128},      // 10 ms of 8 frames a millisecond: 80
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.setting << " ms at " << c.rate);
		Audio_SetBufferSetting(c.setting);
		Audio_SetOutputRate(c.rate);
		EXPECT_EQ(Audio_RequestedSamples(), c.samples);
		testing::internal::CaptureStderr();
		Audio_Init();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "8192 is not too big";
		EXPECT_TRUE(AudioDeviceOpen);
		EXPECT_EQ(HostAudio_HeadlessRequest().frequency, c.rate);
		EXPECT_EQ(HostAudio_HeadlessRequest().samples, c.samples);
		EXPECT_EQ(AudioHostBufferFrames, static_cast<uint32_t>(c.samples));
		EXPECT_FALSE(HostAudio_HeadlessPaused()) << "playback starts at once";
		Audio_UnInit();
		EXPECT_FALSE(AudioDeviceOpen);
	}
	Audio_SetBufferSetting(100);
	Audio_SetOutputRate(96000);
	testing::internal::CaptureStderr();
	Audio_Init();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Soundbuffer size is too big!\n");
	EXPECT_TRUE(AudioDeviceOpen) << "and used as it is";
	EXPECT_EQ(AudioHostBufferFrames, 16384u);
}

TEST_F(AudioTest, FailuresLeaveTheEmulationWithoutADevice)
{
	FileCapture log{LogFile};
	const int saved_level = TextLogLevel;
	TextLogLevel = LOG_DEBUG;
	Config.Sound.bEnableSound = false;
	Audio_Init();
	EXPECT_FALSE(AudioDeviceOpen);
	EXPECT_NE(log.Take().find("Sound: Disabled\n"), std::string::npos);
	TextLogLevel = saved_level;

	Config.Sound.bEnableSound = true;
	HostAudio_HeadlessFail(true, false);
	testing::internal::CaptureStderr();
	Audio_Init();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not init audio: headless audio device refused\n");
	EXPECT_FALSE(AudioDeviceOpen);
	EXPECT_TRUE(Config.Sound.bEnableSound) << "the setting stays on";

	HostAudio_HeadlessFail(false, true);
	testing::internal::CaptureStderr();
	Audio_Init();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't use audio: headless audio device refused\n");
	EXPECT_FALSE(AudioDeviceOpen);
	EXPECT_FALSE(Config.Sound.bEnableSound);
	HostAudio_HeadlessFail(false, false);
}

TEST_F(AudioTest, CallbackPlaysPendingFramesAcrossTheWrapAndPadsWithSilence)
{
	SoundMixRingRecord &ring = SoundMixRing;
	for (uint32_t i = 0; i < SOUND_RING_FRAMES; i++) {
		ring.frames[i][0] = static_cast<int16_t>(i);
		ring.frames[i][1] = static_cast<int16_t>(-static_cast<int>(i));
	}
	ring.read_index = SOUND_RING_FRAMES - 2;
	ring.pending = 5;
	std::vector<int16_t> played = Play(4);
	EXPECT_EQ(played, (std::vector<int16_t>{16382, -16382, 16383, -16383, 0, 0, 1, -1}));
	EXPECT_EQ(ring.read_index, 2u);
	EXPECT_EQ(ring.pending, 1u);

	played = Play(3);
	EXPECT_EQ(played, (std::vector<int16_t>{2, -2, 0, 0, 0, 0})) << "one frame left, then silence";
	EXPECT_EQ(ring.read_index, 3u);
	EXPECT_EQ(ring.pending, 0u);

	played = Play(2);
	EXPECT_EQ(played, std::vector<int16_t>(4, 0)) << "an empty ring plays silence";
	EXPECT_EQ(ring.pending, 0u);
	EXPECT_EQ(ring.read_index, 3u);
}

// With synchronisation on, a ring below 1.5 host buffers speeds the
// emulation up and one above 2.25 slows it down.
TEST_F(AudioTest, SpeedCorrectionKeepsTheRingBetweenItsMarks)
{
	Audio_Init();
	ASSERT_EQ(AudioHostBufferFrames, 1024u);
	struct Case {
		int refresh;
		bool sync;
		uint32_t pending;
		int32_t correction;
	};
	const Case cases[] = {
		{50, true, 1535, -115}, {50, true, 1536, 0}, {50, true, 2304, 0}, {50, true, 2305, 115},
		{50, false, 100, 0},    {50, false, 9000, 0},
		{60, true, 0, -96},     {60, true, 9000, 96},
		{71, true, 0, -81},     {71, true, 9000, 81},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.refresh << " Hz, pending " << c.pending);
		Main_SetVideoVblRate(c.refresh);
		Config.Sound.bEnableSoundSync = c.sync;
		AudioSpeedCorrection = 12345;
		SoundMixRing.pending = c.pending;
		Play(1);
		EXPECT_EQ(AudioSpeedCorrection.load(), c.correction);
	}
	// Host buffers shorter than a frame count the frame instead: a = 882.
	Audio_UnInit();
	Audio_SetBufferSetting(10);
	Audio_Init();
	ASSERT_EQ(AudioHostBufferFrames, 512u);
	Main_SetVideoVblRate(50);
	Config.Sound.bEnableSoundSync = true;
	SoundMixRing.pending = 882 + 441 - 1;
	Play(1);
	EXPECT_EQ(AudioSpeedCorrection.load(), -115);
	SoundMixRing.pending = 882 + 441;
	Play(1);
	EXPECT_EQ(AudioSpeedCorrection.load(), 0);
}

TEST_F(AudioTest, RateChangesReopenTheDeviceAndSetTheStrongLowPass)
{
	struct Case {
		int model;
		int rate;
		bool strong;
	};
	const Case cases[] = {
		{MACHINE_ST, 44100, true},     {MACHINE_ST, 22050, false},   {MACHINE_MEGA_ST, 40000, true},
		{MACHINE_MEGA_ST, 39999, false}, {MACHINE_STE, 48000, false}, {MACHINE_FALCON, 48000, false},
	};
	for (const Case &c : cases) {
		Config.System.nModelType = c.model;
		Audio_SetOutputRate(c.rate);
		EXPECT_EQ(YmSynth.strong_lowpass, c.strong) << c.model << " at " << c.rate;
	}
	Config.System.nModelType = MACHINE_ST;
	Audio_SetOutputRate(44100);
	Audio_Init();
	Audio_SetOutputRate(22050);
	EXPECT_TRUE(AudioDeviceOpen);
	EXPECT_EQ(HostAudio_HeadlessRequest().frequency, 22050) << "reopened at the new rate";
	EXPECT_EQ(AudioOutputRate, 22050u);
	HostAudio_HeadlessFail(false, true); // a reopen now would fail
	Audio_SetOutputRate(22050);
	EXPECT_TRUE(AudioDeviceOpen) << "the same rate does not reopen";
	HostAudio_HeadlessFail(false, false);
	Audio_SetOutputRate(0);
	EXPECT_EQ(AudioOutputRate, 22050u) << "no rate is not a rate";
}

TEST_F(AudioTest, PauseAndResumeFollowTheEmulation)
{
	Audio_Init();
	ASSERT_FALSE(HostAudio_HeadlessPaused());
	Audio_EnablePlayback(false);
	EXPECT_TRUE(HostAudio_HeadlessPaused());
	EXPECT_FALSE(AudioPlaying);
	Audio_EnablePlayback(true);
	EXPECT_FALSE(HostAudio_HeadlessPaused());
	EXPECT_TRUE(AudioPlaying);
	Audio_UnInit();
	EXPECT_TRUE(HostAudio_HeadlessPaused());
	EXPECT_FALSE(AudioPlaying);
	Audio_UnInit(); // closing twice is harmless

	// A resume while no device is open (sound off) must not keep a later
	// device from starting.
	Audio_EnablePlayback(false);
	Audio_EnablePlayback(true);
	EXPECT_FALSE(AudioPlaying);
	Audio_Init();
	EXPECT_FALSE(HostAudio_HeadlessPaused());
}

// The real host layer on SDL's dummy driver: the device opens with the
// buffer asked for and the lock can be taken against its callback.
TEST_F(AudioTest, SdlDummyDriverOpensAndCloses)
{
	HostAudio_Install(nullptr);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	Audio_Init();
	ASSERT_TRUE(AudioDeviceOpen) << "SDL dummy audio did not open";
	EXPECT_EQ(AudioHostBufferFrames, 1024u);
	Audio_Lock();
	SoundMixRing.pending = 0;
	Audio_Unlock();
	Audio_UnInit();
	EXPECT_FALSE(AudioDeviceOpen);
	HostAudio_Quit();
}

// A fatal error's exit() leaves the device open: it is closed on the way
// out, before the libraries go (its callback thread would run on under
// them).
const HostAudioOps REPORTING_DEVICE = {
	[] { return true; },
	[] {},
	[](const HostAudioRequest &request, uint32_t *bytes) {
		*bytes = static_cast<uint32_t>(request.samples) * 4;
		return true;
	},
	[] { fputs("device closed\n", stderr); },
	[](bool) {},
	[] {},
	[] {},
	[] { return ""; },
};

void OpenTheDeviceAndExit()
{
	HostAudio_Install(&REPORTING_DEVICE);
	Config.Sound.bEnableSound = true;
	Audio_Init();
	if (AudioDeviceOpen)
		exit(3);
}

TEST(AudioExitDeathTest, AnExitWithTheDeviceOpenClosesIt)
{
	EXPECT_EXIT(OpenTheDeviceAndExit(), testing::ExitedWithCode(3), "device closed");
}

} // namespace
