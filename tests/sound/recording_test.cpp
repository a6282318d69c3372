// Sound recording: the format chosen by the file name, a WAV recording of a
// tone read back (header, sizes, the samples the ring held, the tone's
// frequency), write failures and full disks, and the YM register dump's
// layout, envelope column and frame limit.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/hostfs.h"
#include "log.h"
#include "sound/wavformat.h"
#include "sound/ymformat.h"
#include "paths.h"
#include "support/capture.h"
#include "support/fulldisk.h"
#include "support/scratchhost.h"
#include "support/testdata.h"
#include "soundfixture.h"
#include "soundprobe.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecordingTest : public SoundFixture {
protected:
	void SetUp() override
	{
		SoundFixture::SetUp();
		saved_level = TextLogLevel;
		TextLogLevel = LOG_INFO;
		dir = TestData_ScratchDir("sound_recording");
		Audio_Init();
	}
	void TearDown() override
	{
		Sound_StopRecording();
		TextLogLevel = saved_level;
		SoundFixture::TearDown();
	}
	// One emulated frame: the YM frame, the frame's sound, the host playing it.
	static void Frame()
	{
		YMFormat_AddFrame();
		Sound_EndOfFrame();
		std::vector<uint8_t> stream(SoundMixRing.pending * 4);
		Audio_Callback(nullptr, stream.data(), static_cast<int>(stream.size()));
	}

	// In a child process whose files may grow to `limit` bytes: frames until
	// the recording stops (the log on standard error).
	static void RecordOntoAFullDisk(const std::string &path, rlim_t limit)
	{
		signal(SIGXFSZ, SIG_IGN);
		LogFile = stderr;
		const rlimit lim = {limit, limit};
		if (setrlimit(RLIMIT_FSIZE, &lim) != 0 || !Sound_StartRecording(path.c_str()))
			_exit(2);
		for (int f = 0; f < 100 && WAVFormat_IsRecording(); f++)
			Frame();
		_exit(WAVFormat_IsRecording() ? 3 : 0);
	}

	FileCapture log{LogFile};
	std::string dir;
	int saved_level = 0;
};

TEST_F(RecordingTest, TheFileNameChoosesTheFormat)
{
	struct Case {
		const char *name;
		bool started;
		bool wav;
		const char *message;
	};
	const Case cases[] = {
		{nullptr, false, false, "Illegal sound recording file name!\n"},
		{"a.y", false, false, "Illegal sound recording file name!\n"},
		{"tone.WAV", true, true, "WAV sound data recording has been started."},
		{"tone.wav", true, true, "WAV sound data recording has been started."},
		{"tune.Ym", true, false, "YM sound data recording has been started."},
		{"tune.mp3", false, false, "Unknown Sound Recording format.\nPlease specify a .YM or .WAV output file."},
		{"tune.ym.txt", false, false, "Unknown Sound Recording format."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name ? c.name : "(none)");
		// The length rule counts the whole name as given.
		const std::string path = !c.name ? "" : strlen(c.name) <= 3 ? c.name : dir + "/" + c.name;
		log.Take();
		EXPECT_EQ(Sound_StartRecording(c.name ? path.c_str() : nullptr), c.started);
		EXPECT_EQ(Sound_IsRecording(), c.started);
		EXPECT_EQ(WAVFormat_IsRecording(), c.started && c.wav);
		EXPECT_EQ(YMFormat_IsRecording(), c.started && !c.wav);
		EXPECT_NE(log.Take().find(c.message), std::string::npos);
		Sound_StopRecording();
		EXPECT_FALSE(Sound_IsRecording());
	}
}

// Fifty frames of a 441 Hz tone on the ST, recorded as the ring is filled.
TEST_F(RecordingTest, WavRecordingHoldsWhatTheHostHeard)
{
	const std::string path = dir + "/tone.wav";
	WriteYm(0, 284 & 0xFF);
	WriteYm(1, 284 >> 8);
	WriteYm(7, 0x3E);
	WriteYm(8, 15);
	ASSERT_TRUE(Sound_StartRecording(path.c_str()));
	std::vector<int16_t> heard;
	uint32_t frames = 0;
	for (int f = 0; f < 50; f++) {
		YMFormat_AddFrame();
		const uint32_t first = SoundMixRing.write_index;
		Sound_EndOfFrame();
		for (uint32_t i = first; i != SoundMixRing.write_index; i = (i + 1) % SOUND_RING_FRAMES, frames++)
			heard.push_back(SoundMixRing.frames[i][0]);
		std::vector<uint8_t> stream(SoundMixRing.pending * 4);
		Audio_Callback(nullptr, stream.data(), static_cast<int>(stream.size()));
	}
	Sound_StopRecording();
	EXPECT_NE(log.Take().find("WAV Sound data recording has been stopped."), std::string::npos);

	const SoundProbeWav wav = SoundProbe_ReadWav(path);
	ASSERT_TRUE(wav.ok);
	EXPECT_EQ(wav.fmt_size, 16u);
	EXPECT_EQ(wav.format, 1);
	EXPECT_EQ(wav.channels, 2);
	EXPECT_EQ(wav.rate, 44100u);
	EXPECT_EQ(wav.byte_rate, 44100u * 4);
	EXPECT_EQ(wav.block_align, 4);
	EXPECT_EQ(wav.bits, 16);
	EXPECT_EQ(wav.data_size, frames * 4);
	EXPECT_EQ(wav.riff_size, frames * 4 + 36);
	EXPECT_EQ(wav.file_size, 44 + frames * 4u);
	EXPECT_EQ(wav.left, heard);
	EXPECT_EQ(wav.right, heard);
	EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 2005311.0 / (16 * 284), 0.5);
}

TEST_F(RecordingTest, OneSecondOfWavHasTheSizesOfOneSecond)
{
	const std::string path = dir + "/second.wav";
	const std::string before = dir + "/before.wav";
	Config.Sound.nPlaybackFreq = 44100;
	ASSERT_TRUE(WAVFormat_OpenFile(before.c_str()));
	WAVFormat_Update(SoundMixRing.frames, 0, 441);
	// Starting another recording finishes the one that runs.
	ASSERT_TRUE(WAVFormat_OpenFile(path.c_str()));
	EXPECT_EQ(SoundProbe_ReadWav(before).data_size, 441u * 4);
	for (uint32_t done = 0; done < 44100; done += 4410)
		WAVFormat_Update(SoundMixRing.frames, 16000, 4410); // wraps at the ring's end
	WAVFormat_CloseFile();
	const SoundProbeWav wav = SoundProbe_ReadWav(path);
	EXPECT_EQ(wav.data_size, 176400u);
	EXPECT_EQ(wav.riff_size, 176436u);
	EXPECT_EQ(wav.file_size, 44u + 176400u);
}

TEST_F(RecordingTest, WavFailuresStopTheRecording)
{
	log.Take();
	const std::string missing = dir + "/no/such/folder/x.wav";
	testing::internal::CaptureStderr();
	EXPECT_FALSE(WAVFormat_OpenFile(missing.c_str()));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WAVFormat_OpenFile"), std::string::npos);
	EXPECT_NE(log.Take().find("WAV recording: Failed to open file!"), std::string::npos);
	EXPECT_FALSE(WAVFormat_IsRecording());

	// A device that takes no data: the header is buffered, the frames fail.
	if (!std::filesystem::exists("/dev/full"))
		GTEST_SKIP() << "no /dev/full on this host";
	ASSERT_TRUE(WAVFormat_OpenFile("/dev/full"));
	testing::internal::CaptureStderr();
	WAVFormat_Update(SoundMixRing.frames, 0, 8192);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WAVFormat_Update"), std::string::npos);
	EXPECT_FALSE(WAVFormat_IsRecording());
	WAVFormat_Update(SoundMixRing.frames, 0, 10); // nothing more happens
}

// A disk that takes 10002 bytes of sound: the recording of a tone stops as
// the disk refuses a write, says so, and its sizes are those of the 2500
// whole frames on the disk (the half frame is cut off).
TEST_F(RecordingTest, WavOnAFullDiskHasTheSizesOfWhatWasWritten)
{
	const std::string path = dir + "/full.wav";
	WriteYm(0, 100);
	WriteYm(7, 0x3E);
	WriteYm(8, 15);
	GTEST_FLAG_SET(death_test_style, "fast");
	EXPECT_EXIT(RecordOntoAFullDisk(path, 44 + 10002), testing::ExitedWithCode(0),
		    "WAV recording: Failed to write sound data!");
	const SoundProbeWav wav = SoundProbe_ReadWav(path);
	ASSERT_TRUE(wav.ok);
	EXPECT_EQ(wav.file_size, 44u + 10000);
	EXPECT_EQ(wav.data_size, 10000u);
	EXPECT_EQ(wav.riff_size, 10036u);
	EXPECT_EQ(wav.left.size(), 2500u);
}

// A YM dump that its file cannot take (a full disk) is saved in a new file
// beside it, else in the user folder, as a floppy's unsaved changes are, and
// the message names it; only when no file takes it is it said to be lost.
// Never the message that it was saved as asked. A copy an earlier stop left
// there is kept as it is: the dump takes the next name.
TEST_F(RecordingTest, YmDumpTheDiskCannotTakeIsSavedInANewFileOrSaidLost)
{
	ScratchHost host("ym_rescue");
	const std::string user = Paths_GetUserConfigDir();
	ASSERT_FALSE(user.empty());
	std::filesystem::create_directories(user);
	const std::string path = dir + "/full.ym";
	const std::vector<uint8_t> earlier_copy = {'Y', 'M', '3', '!', 1, 2, 3};
	const struct {
		const char *what;
		int failing_syncs;
		std::string saved;   // empty: lost
		std::string earlier; // a copy there before the stop (empty: none)
	} cases[] = {
		{"the file alone cannot be written", 1, dir + "/full-unsaved.ym", ""},
		{"an earlier copy beside it", 1, dir + "/full-unsaved-2.ym", dir + "/full-unsaved.ym"},
		{"its folder takes no file", 2, user + "/full-unsaved.ym", ""},
		{"no folder takes a file", -1, "", ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		for (const std::string &folder : {dir, user})
			for (const char *name : {"/full-unsaved.ym", "/full-unsaved-2.ym"})
				std::filesystem::remove(folder + name);
		if (!c.earlier.empty()) {
			std::ofstream out(c.earlier, std::ios::binary);
			out.write(reinterpret_cast<const char *>(earlier_copy.data()),
			          static_cast<std::streamsize>(earlier_copy.size()));
		}
		ASSERT_TRUE(Sound_StartRecording(path.c_str()));
		for (int f = 0; f < 3; f++)
			Frame();
		log.Take();
		FailingSyncs = c.failing_syncs;
		HostFs_SyncHook = FullDiskSync;
		testing::internal::CaptureStderr();
		Sound_StopRecording();
		testing::internal::GetCapturedStderr();
		HostFs_SyncHook = nullptr;
		const std::string text = log.Take();
		EXPECT_NE(text.find("YM recording: Failed to write file!\n" +
		                    (c.saved.empty() ? std::string("Nor could it be saved in a new file: the recording is lost.")
		                                     : "Its frames were saved in '" + c.saved + "'.")),
		          std::string::npos)
		    << text;
		EXPECT_EQ(text.find("has been stopped"), std::string::npos) << text;
		EXPECT_FALSE(Sound_IsRecording());
		EXPECT_FALSE(std::filesystem::exists(path));
		if (!c.saved.empty()) {
			const std::vector<uint8_t> file = ReadFile(c.saved);
			ASSERT_EQ(file.size(), 4u + 14 * 3);
			EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "YM3!");
		}
		if (!c.earlier.empty()) {
			EXPECT_EQ(ReadFile(c.earlier), earlier_copy) << "the earlier copy untouched";
		}
	}
	EXPECT_FALSE(std::filesystem::exists(dir + "/full-unsaved.ym"));
	EXPECT_FALSE(std::filesystem::exists(user + "/full-unsaved.ym"));
}

// The header's sizes follow the data from its first frames, then once a
// second of recording, with one write each time (here 2.5 s: three), so that
// a file the program could not finish reads up to its last second, also in
// its first; the stop writes them for all of it.
TEST_F(RecordingTest, WavHeaderSizesFollowTheDataFromTheFirstFramesThenEverySecond)
{
	static int header_writes;
	header_writes = 0;
	HostFs_WriteHook = [](int fd, const void *data, size_t size, off_t offset) -> ssize_t {
		header_writes += offset == 0 && size == 44;
		return pwrite(fd, data, size, offset);
	};
	const std::string path = dir + "/growing.wav";
	Config.Sound.nPlaybackFreq = 44100;
	ASSERT_TRUE(WAVFormat_OpenFile(path.c_str()));
	std::vector<uint32_t> sized;
	for (int tenth = 1; tenth <= 25; tenth++) {
		WAVFormat_Update(SoundMixRing.frames, 0, 4410);
		const SoundProbeWav wav = SoundProbe_ReadWav(path);
		ASSERT_TRUE(wav.ok);
		EXPECT_EQ(wav.riff_size, wav.data_size + 36);
		EXPECT_LE(44 + wav.data_size, wav.file_size) << "never more than the file holds";
		sized.push_back(wav.data_size);
	}
	constexpr uint32_t TENTH = 4410 * 4, SECOND = 10 * TENTH;
	EXPECT_EQ(header_writes, 3);
	EXPECT_EQ(sized[0], TENTH) << "from the first frames on";
	EXPECT_EQ(sized[9], TENTH);
	EXPECT_EQ(sized[10], TENTH + SECOND) << "a second later";
	EXPECT_EQ(sized[19], TENTH + SECOND);
	EXPECT_EQ(sized[20], TENTH + 2 * SECOND);
	EXPECT_EQ(sized[24], TENTH + 2 * SECOND);
	WAVFormat_CloseFile();
	HostFs_WriteHook = nullptr;
	EXPECT_EQ(SoundProbe_ReadWav(path).data_size, 25 * 4410u * 4);
}

// The dump holds all values of register 0, then all of register 1, ...;
// register 13 reads 0xFF in frames that did not write it.
TEST_F(RecordingTest, YmDumpIsStoredRegisterByRegister)
{
	const std::string path = dir + "/tune.ym";
	Sound_EndOfFrame(); // the reset's envelope write is behind us
	ASSERT_TRUE(Sound_StartRecording(path.c_str()));
	for (int reg = 0; reg < 13; reg++)
		WriteYm(reg, static_cast<uint8_t>(0x10 + reg));
	Frame();
	WriteYm(0, 0x21);
	WriteYm(13, 0x0A);
	Frame();
	WriteYm(0, 0x22);
	Frame();
	Sound_StopRecording();
	EXPECT_NE(log.Take().find("YM sound data recording has been stopped."), std::string::npos);

	const std::vector<uint8_t> file = ReadFile(path);
	ASSERT_EQ(file.size(), 4u + 14 * 3);
	EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "YM3!");
	auto column = [&](int reg) { return std::vector<uint8_t>(file.begin() + 4 + 3 * reg, file.begin() + 4 + 3 * reg + 3); };
	EXPECT_EQ(column(0), (std::vector<uint8_t>{0x10, 0x21, 0x22}));
	EXPECT_EQ(column(1), (std::vector<uint8_t>{0x01, 0x01, 0x01})) << "the synthesis's own masked copy";
	EXPECT_EQ(column(7), (std::vector<uint8_t>{0x17, 0x17, 0x17}));
	EXPECT_EQ(column(12), (std::vector<uint8_t>{0x1C, 0x1C, 0x1C}));
	EXPECT_EQ(column(13), (std::vector<uint8_t>{0xFF, 0x0A, 0xFF}));
}

TEST_F(RecordingTest, YmRecordingEndsAtItsFrameLimitAndNeedsAFrame)
{
	const std::string empty = dir + "/empty.ym";
	ASSERT_TRUE(YMFormat_StartRecording(empty.c_str()));
	YMFormat_StopRecording();
	EXPECT_FALSE(std::filesystem::exists(empty)) << "no frames, no file";
	EXPECT_FALSE(YMFormat_StartRecording(""));

	// Starting a recording over a running one writes the first out.
	const std::string first = dir + "/first.ym";
	ASSERT_TRUE(YMFormat_StartRecording(first.c_str()));
	YMFormat_AddFrame();
	YMFormat_AddFrame();
	ASSERT_TRUE(YMFormat_StartRecording(empty.c_str()));
	EXPECT_EQ(std::filesystem::file_size(first), 4u + 2 * 14);
	YMFormat_StopRecording();

	const std::string path = dir + "/long.ym";
	ASSERT_TRUE(YMFormat_StartRecording(path.c_str()));
	for (int f = 0; f < 23999; f++)
		YMFormat_AddFrame();
	EXPECT_TRUE(YMFormat_IsRecording());
	EXPECT_FALSE(std::filesystem::exists(path));
	YMFormat_AddFrame();
	EXPECT_FALSE(YMFormat_IsRecording()) << "8 minutes at 50 Hz";
	EXPECT_EQ(std::filesystem::file_size(path), 4u + 336000u);
	YMFormat_AddFrame(); // after the stop nothing is kept
}

} // namespace
