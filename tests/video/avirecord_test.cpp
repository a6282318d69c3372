// AVI recording: files parsed back by a small RIFF reader (header fields,
// frame and audio chunks, the index), PNG frames decoded, the title timer,
// a recording that meets a full disk or whose program is killed, and the
// frame rate of a machine that changes it after the start.
#include "video/avirecord.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "log.h"
#include "support/display.h"
#include "support/tempfolder.h"
#include "support/guestmachine.h"
#include "support/mediaprobe.h"
#include "support/pngread.h"
#include "support/testdata.h"
#include "video/screen.h"
#include "video/statusbar.h"

namespace {

uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Chunk {
	std::string id;
	size_t pos;  // of the chunk header
	uint32_t size;
};

// The file's RIFF structure: the movi chunks and the idx1 entries.
struct AviFile {
	std::vector<uint8_t> bytes;
	bool valid = false;
	size_t movi_pos = 0; // of the movi list's "LIST"
	std::vector<Chunk> chunks;
	struct Entry {
		std::string id;
		uint32_t flags, offset, size;
	};
	std::vector<Entry> index;
	uint32_t At32(size_t off) const { return Le32(bytes.data() + off); }
	std::string Id(size_t off) const { return std::string(reinterpret_cast<const char *>(bytes.data() + off), 4); }

	explicit AviFile(const std::string &path) : AviFile(ReadWholeFile(path)) {}
	explicit AviFile(std::vector<uint8_t> file) : bytes(std::move(file))
	{
		if (bytes.size() < 12 || Id(0) != "RIFF" || Id(8) != "AVI " || At32(4) != bytes.size() - 8)
			return;
		size_t pos = 12;
		while (pos + 8 <= bytes.size()) {
			const std::string id = Id(pos);
			const uint32_t size = At32(pos + 4);
			if (pos + 8 + size > bytes.size())
				return;
			if (id == "LIST" && Id(pos + 8) == "movi") {
				movi_pos = pos;
				for (size_t c = pos + 12; c < pos + 8 + size;) {
					const uint32_t csize = At32(c + 4);
					chunks.push_back({Id(c), c, csize});
					c += 8 + csize + (csize & 1);
				}
			} else if (id == "idx1") {
				for (size_t e = pos + 8; e + 16 <= pos + 8 + size; e += 16)
					index.push_back({Id(e), At32(e + 4), At32(e + 8), At32(e + 12)});
			}
			pos += 8 + size + (size & 1);
		}
		valid = pos == bytes.size() && movi_pos != 0;
	}
	// The index names every chunk in file order, offsets from "movi".
	bool IndexMatchesChunks() const
	{
		if (index.size() != chunks.size())
			return false;
		for (size_t i = 0; i < chunks.size(); i++)
			if (index[i].id != chunks[i].id || index[i].flags != 0x10 ||
			    index[i].offset != chunks[i].pos - movi_pos - 8 || index[i].size != chunks[i].size)
				return false;
		return true;
	}
	int Count(const char *id) const
	{
		int n = 0;
		for (const Chunk &c : chunks)
			n += c.id == id;
		return n;
	}
};

class AviRecordTest : public DisplayTest {
protected:
	void SetUp() override
	{
		DisplayTest::SetUp();
		for (int i = 0; i < AVI_SOUND_RING_FRAMES; i++) {
			ring[i][0] = static_cast<int16_t>(i);
			ring[i][1] = static_cast<int16_t>(-i);
		}
	}
	TempFolder folder{"avi-test"}; // the recordings, gone with the test
	std::string path = folder / "test.avi";
	int16_t ring[AVI_SOUND_RING_FRAMES][2];
};

TEST_F(AviRecordTest, BmpRecordingHeaderChunksAndIndex)
{
	ASSERT_TRUE(Screen_OpenWindow(640, 400, 32, true));
	SDL_Surface *s = HostScreen.Surface;
	Display_SetPixel(s, 0, 399, {10, 20, 30});
	Display_SetPixel(s, 639, 0, {40, 50, 60});
	ASSERT_TRUE(AviStartRecording(path.c_str(), false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	EXPECT_FALSE(AviStartRecording(path.c_str(), false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	EXPECT_TRUE(Avi_IsRecording());
	EXPECT_TRUE(Avi_RecordVideoStream_PNG());
	EXPECT_TRUE(Avi_RecordAudioStream_PCM(ring, 16380, 882)); // wraps round the ring
	EXPECT_TRUE(Avi_RecordVideoStream_PNG());
	EXPECT_TRUE(Avi_RecordAudioStream_PCM(ring, 100, 882));
	EXPECT_TRUE(Avi_RecordVideoStream_PNG());
	EXPECT_TRUE(AviStopRecording());
	EXPECT_FALSE(Avi_IsRecording());

	const AviFile avi(path);
	ASSERT_TRUE(avi.valid);
	struct Field {
		size_t offset;
		uint32_t value;
	};
	const Field fields[] = {
		{16, 294},      {28, 56},       {32, 20000},    {36, 38576400}, {44, 0x910},   {48, 3},
		{56, 2},        {60, 768000},   {64, 640},      {68, 400},      {92, 116},     {112, 0},
		{128, 1 << 16}, {132, 50 << 16}, {140, 3},      {144, 768000},  {176, 640},    {180, 400},
		{188, 0},       {192, 768000},  {216, 94},      {256, 44100},   {264, 1764},   {268, 3528},
		{276, 4},       {300, 44100},   {304, 176400},
	};
	for (const Field &f : fields)
		EXPECT_EQ(avi.At32(f.offset), f.value) << "offset " << f.offset;
	EXPECT_EQ(avi.Id(108), "vids");
	EXPECT_EQ(avi.Id(232), "auds");
	EXPECT_EQ(Le16(avi.bytes.data() + 186), 24);
	EXPECT_EQ(Le16(avi.bytes.data() + 160), 640);
	EXPECT_EQ(Le16(avi.bytes.data() + 162), 400);
	EXPECT_EQ(Le16(avi.bytes.data() + 296), 1);
	EXPECT_EQ(Le16(avi.bytes.data() + 298), 2);
	EXPECT_EQ(Le16(avi.bytes.data() + 310), 16);
	EXPECT_EQ(avi.Id(326), "ISFT");
	EXPECT_EQ(avi.At32(330), 58u);
	EXPECT_STREQ(reinterpret_cast<const char *>(avi.bytes.data() + 334),
		     "Dovrin v" DOVRIN_VERSION " - the Atari ST, STE, TT and Falcon emulator");
	EXPECT_EQ(avi.movi_pos, 392u);

	ASSERT_EQ(avi.chunks.size(), 5u);
	const char *order[] = {"00db", "01wb", "00db", "01wb", "00db"};
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(avi.chunks[i].id, order[i]);
	EXPECT_EQ(avi.chunks[0].size, 768000u);
	EXPECT_EQ(avi.chunks[1].size, 882u * 4);
	EXPECT_TRUE(avi.IndexMatchesChunks());
	// Rows bottom-up, pixels blue, green, red.
	const uint8_t *frame = avi.bytes.data() + avi.chunks[0].pos + 8;
	EXPECT_EQ(frame[0], 30);
	EXPECT_EQ(frame[1], 20);
	EXPECT_EQ(frame[2], 10);
	const uint8_t *top_right = frame + 399 * 640 * 3 + 639 * 3;
	EXPECT_EQ(top_right[0], 60);
	EXPECT_EQ(top_right[2], 40);
	// Left then right, the ring taken modulo its size.
	const uint8_t *pcm = avi.bytes.data() + avi.chunks[1].pos + 8;
	EXPECT_EQ(static_cast<int16_t>(Le16(pcm)), 16380);
	EXPECT_EQ(static_cast<int16_t>(Le16(pcm + 2)), -16380);
	EXPECT_EQ(static_cast<int16_t>(Le16(pcm + 16)), 0);
	EXPECT_EQ(static_cast<int16_t>(Le16(pcm + 20)), 1);
}

// PNG frames of the picture without the status bar: each chunk one whole
// PNG image, its size the image's length; a zero byte, not counted,
// follows an image of odd length.
TEST_F(AviRecordTest, PngFramesWithCrop)
{
	Config.Screen.bAllowOverscan = false;
	StartScreen();
	SDL_Surface *s = HostScreen.Surface;
	ASSERT_EQ(s->h, 436);
	ASSERT_EQ(Statusbar_GetHeight(), 36);
	Display_SetPixel(s, 5, 7, {200, 100, 50});
	Avi_SetCompressionLevel("1");
	ASSERT_TRUE(AviStartRecording(path.c_str(), true, 50u << 24, 1u << 24, AVI_VCODEC_PNG));
	for (int i = 0; i < 3; i++) {
		Display_SetPixel(s, 0, 0, {i, 0, 0});
		EXPECT_TRUE(Avi_RecordVideoStream_PNG());
	}
	EXPECT_TRUE(AviStopRecording());
	Avi_SetCompressionLevel("9");

	const AviFile avi(path);
	ASSERT_TRUE(avi.valid);
	EXPECT_EQ(avi.Id(112), "MPNG");
	EXPECT_EQ(avi.Id(188), "MPNG");
	EXPECT_EQ(avi.At32(64), 640u);
	EXPECT_EQ(avi.At32(68), 400u);
	EXPECT_EQ(avi.At32(180), 400u);
	EXPECT_EQ(avi.At32(60), 640u * 400 * 3);
	ASSERT_EQ(avi.Count("00dc"), 3);
	EXPECT_TRUE(avi.IndexMatchesChunks());
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const Chunk &c = avi.chunks[i];
		const uint8_t *data = avi.bytes.data() + c.pos + 8;
		const PngImage png = Png_Read(data, c.size);
		ASSERT_TRUE(png.ok);
		EXPECT_EQ(png.width, 640);
		EXPECT_EQ(png.height, 400);
		EXPECT_EQ(png.R(0, 0), i);
		EXPECT_EQ(png.R(5, 7), 200);
		EXPECT_EQ(png.B(5, 7), 50);
		EXPECT_EQ(c.size, png.length);
		if (png.length & 1) {
			EXPECT_EQ(data[png.length], 0);
		}
	}
}

// A BMP frame of odd width and height has an odd length: its size is that
// length and a zero byte after it, not counted, puts the next chunk on an
// even offset (the reader above walks the file by those rules).
TEST_F(AviRecordTest, AnOddBmpFrameIsFollowedByAPadByteItsSizeDoesNotCount)
{
	ASSERT_TRUE(Screen_OpenWindow(15, 15, 32, true));
	Display_SetPixel(HostScreen.Surface, 14, 0, {1, 2, 3});
	ASSERT_TRUE(AviStartRecording(path.c_str(), false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	for (int i = 0; i < 2; i++) {
		EXPECT_TRUE(Avi_RecordVideoStream_PNG());
		EXPECT_TRUE(Avi_RecordAudioStream_PCM(ring, 0, 10));
	}
	EXPECT_TRUE(AviStopRecording());
	const AviFile avi(path);
	ASSERT_TRUE(avi.valid);
	ASSERT_EQ(avi.Count("00db"), 2);
	EXPECT_TRUE(avi.IndexMatchesChunks());
	const Chunk &frame = avi.chunks[0];
	EXPECT_EQ(frame.size, 15u * 15 * 3);
	EXPECT_EQ(avi.bytes[frame.pos + 8 + frame.size], 0) << "the pad byte";
	EXPECT_EQ(avi.chunks[1].pos, frame.pos + 8 + frame.size + 1);
	EXPECT_EQ(avi.bytes[frame.pos + 8 + frame.size - 1], 1) << "the top row's last pixel, its red byte last";
}

// The window title shows the recording's time at every full second, with
// hours past 99 minutes.
TEST_F(AviRecordTest, TitleTimer)
{
	ASSERT_TRUE(Screen_OpenWindow(16, 16, 32, true));
	// One frame per second.
	ASSERT_TRUE(AviStartRecording(path.c_str(), false, 1u << 24, 1u << 24, AVI_VCODEC_BMP));
	auto title = [] {
		char *t = nullptr, *icon = nullptr;
		SDL_WM_GetCaption(&t, &icon);
		return std::string(t ? t : "");
	};
	EXPECT_EQ(title(), "00:00");
	struct Step {
		int frames;
		const char *title;
	};
	const Step steps[] = {{10, "00:10"}, {60, "01:00"}, {5999, "99:59"}, {6000, "1:40:00"}, {7261, "2:01:01"}};
	int done = 0;
	for (const Step &s : steps) {
		for (; done < s.frames; done++)
			ASSERT_TRUE(Avi_RecordVideoStream_PNG());
		EXPECT_EQ(title(), s.title);
	}
	EXPECT_TRUE(AviStopRecording());
	EXPECT_NE(title(), "2:01:01");
	// At 50 frames per second: 500 frames are 10 seconds.
	ASSERT_TRUE(AviStartRecording(path.c_str(), false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	for (int i = 0; i < 500; i++)
		ASSERT_TRUE(Avi_RecordVideoStream_PNG());
	EXPECT_EQ(title(), "00:10");
}

TEST_F(AviRecordTest, CompressionLevelAndIdleCalls)
{
	struct Case {
		const char *text;
		bool ok;
	};
	const Case cases[] = {{"0", true}, {"9", true}, {"", true}, {"10", false}, {"-1", false}, {"5x", false}};
	for (const Case &c : cases)
		EXPECT_EQ(Avi_SetCompressionLevel(c.text), c.ok) << "'" << c.text << "'";
	Avi_SetCompressionLevel("9");
	// Nothing recording: stopping succeeds, chunks are refused.
	EXPECT_TRUE(AviStopRecording());
	EXPECT_FALSE(Avi_RecordVideoStream_PNG());
	EXPECT_FALSE(Avi_RecordVideoStream_BMP());
	EXPECT_FALSE(Avi_RecordAudioStream_PCM(ring, 0, 10));
	// A file that cannot be made starts nothing.
	ASSERT_TRUE(Screen_OpenWindow(16, 16, 32, true));
	EXPECT_FALSE(AviStartRecording("/nonexistent-dir/x.avi", false, 50u << 24, 1u << 24, AVI_VCODEC_BMP));
	EXPECT_FALSE(Avi_IsRecording());
}

// A full disk ends the recording with one message, and the file stays a
// valid AVI of the chunks before it: with its index when that still fits,
// else without one.
struct FullDiskCase {
	const char *name;
	int room;          // bytes the disk takes past two frames and their sound
	bool third_frame;  // a third frame meets the full disk, else the stop does
	bool indexed;
	const char *error; // the one error message
};

// Header 392 + movi 12, two frames of 16 x 16 (776 bytes each) and two
// sound chunks (48 bytes each); then the disk has `room` bytes left.
void RecordUntilTheDiskIsFull(const char *path, const char *log_path, const FullDiskCase &c,
			      const int16_t ring[][2])
{
	signal(SIGXFSZ, SIG_IGN);
	LogFile = fopen(log_path, "w");
	if (!LogFile || !AviStartRecording(path, false, 50u << 24, 1u << 24, AVI_VCODEC_BMP))
		_exit(2);
	for (int i = 0; i < 2; i++)
		if (!Avi_RecordVideoStream_PNG() || !Avi_RecordAudioStream_PCM(ring, 0, 10))
			_exit(3);
	struct stat st;
	if (stat(path, &st) != 0)
		_exit(4);
	const rlim_t limit = static_cast<rlim_t>(st.st_size + c.room);
	const rlimit lim = {limit, limit};
	if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
		_exit(5);
	if (c.third_frame ? Avi_RecordVideoStream_PNG() : AviStopRecording())
		_exit(6);
	if (Avi_IsRecording())
		_exit(7);
	// Stopped: later frames and sound are refused without a word.
	if (Avi_RecordVideoStream_PNG() || Avi_RecordAudioStream_PCM(ring, 0, 10))
		_exit(8);
	fclose(LogFile);
	_exit(0);
}

TEST_F(AviRecordTest, FullDiskStopsWithOneMessageAndAValidFile)
{
	const FullDiskCase cases[] = {
		{"a frame meets it, the index fits", 300, true, true, "AVI recording : failed to write bmp video frame"},
		{"a frame meets it, no room for the index", 20, true, false,
		 "AVI recording : failed to write bmp video frame"},
		{"the index meets it", 4, false, false, "AVI recording : failed to build index"},
	};
	ASSERT_TRUE(Screen_OpenWindow(16, 16, 32, true));
	GTEST_FLAG_SET(death_test_style, "fast");
	const std::string log_path = path + ".log";
	for (const FullDiskCase &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(RecordUntilTheDiskIsFull(path.c_str(), log_path.c_str(), c, ring), testing::ExitedWithCode(0),
			    "");
		const std::vector<uint8_t> log_bytes = ReadWholeFile(log_path);
		const std::string log(log_bytes.begin(), log_bytes.end());
		size_t errors = 0;
		for (size_t at = log.find("AVI recording :"); at != std::string::npos; at = log.find("AVI recording :", at + 1))
			errors++;
		EXPECT_EQ(errors, 1u) << log;
		EXPECT_NE(log.find(c.error), std::string::npos) << log;

		const AviFile avi(path);
		ASSERT_TRUE(avi.valid);
		EXPECT_EQ(avi.Count("00db"), 2);
		EXPECT_EQ(avi.Count("01wb"), 2);
		if (c.indexed)
			EXPECT_TRUE(avi.IndexMatchesChunks());
		else
			EXPECT_TRUE(avi.index.empty());
		EXPECT_EQ(avi.At32(48), 2u);
		EXPECT_EQ(avi.At32(140), 2u);
		EXPECT_EQ(avi.At32(264), 20u);
	}
}

// A program killed while it records leaves a file whose header was brought
// up to date at the first frame and then once a second of frames: read up
// to its RIFF size, it is a valid AVI of those frames and their sound.
void RecordAndGetKilled(const char *path, const int16_t ring[][2], int frames)
{
	if (!AviStartRecording(path, false, 50u << 24, 1u << 24, AVI_VCODEC_BMP))
		_exit(2);
	for (int i = 0; i < frames; i++)
		if (!Avi_RecordVideoStream_PNG() || !Avi_RecordAudioStream_PCM(ring, 0, 882))
			_exit(3);
	raise(SIGKILL);
}

TEST_F(AviRecordTest, KilledRecordingReadsUpToItsLastHeaderRefresh)
{
	// Frames recorded at 50 per second before the kill, and the frame the
	// header was last brought up to date at (before that frame's sound).
	const struct {
		int frames, refreshed;
	} cases[] = {{1, 1}, {50, 1}, {51, 51}, {100, 51}, {130, 101}};
	ASSERT_TRUE(Screen_OpenWindow(16, 16, 32, true));
	GTEST_FLAG_SET(death_test_style, "fast");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.frames);
		EXPECT_EXIT(RecordAndGetKilled(path.c_str(), ring, c.frames), testing::KilledBySignal(SIGKILL), "");
		std::vector<uint8_t> bytes = ReadWholeFile(path);
		ASSERT_GT(bytes.size(), 8u);
		const size_t riff_end = Le32(bytes.data() + 4) + 8u;
		ASSERT_LE(riff_end, bytes.size());
		bytes.resize(riff_end);
		const AviFile avi(std::move(bytes));
		ASSERT_TRUE(avi.valid);
		const uint32_t refreshed = static_cast<uint32_t>(c.refreshed);
		EXPECT_EQ(avi.Count("00db"), c.refreshed);
		EXPECT_EQ(avi.Count("01wb"), c.refreshed - 1);
		EXPECT_EQ(avi.At32(48), refreshed);
		EXPECT_EQ(avi.At32(140), refreshed);
		EXPECT_EQ(avi.At32(264), (refreshed - 1) * 882);
	}
}

// `dovrin --avirecord` on a machine that its ROM switches to 50 Hz in the
// first frame (a machine starts at 60 Hz after reset): the stream takes the
// rate of its frames, so the picture lasts as long as its sound.
TEST(AviRecordRun, TheStreamHasTheRateOfItsFrames)
{
	const TempFolder folder("avi-run");
	const std::string &dir = folder.Path();
	ASSERT_TRUE(Guest_WriteRomImage("display_rom", dir + "/rom.img"));
	constexpr int FRAMES = 150;
	const Command command =
	    TestData_DovrinCommand(dir, {"--tos", "rom.img", "--fast-forward", "on", "--frameskips", "0", "--run-vbls",
	                                 std::to_string(FRAMES), "--avirecord", "--avi-file", "run.avi", "--png-level", "1"});
	ASSERT_EQ(Command_Run(command), 0) << Command_Text(command);

	const AviFile avi(dir + "/run.avi");
	ASSERT_TRUE(avi.valid);
	EXPECT_EQ(avi.Count("00dc"), FRAMES);
	ASSERT_NE(avi.At32(128), 0u);
	const double fps = static_cast<double>(avi.At32(132)) / avi.At32(128);
	// A 50 Hz frame of the ST: 313 lines of 512 cycles.
	EXPECT_NEAR(fps, 8021247.0 / (313 * 512), 0.001);
	EXPECT_NEAR(avi.At32(32), 1e6 / fps, 1.0) << "microseconds per frame";
	uint32_t samples = 0;
	for (const Chunk &c : avi.chunks)
		if (c.id == "01wb")
			samples += c.size / 4;
	EXPECT_EQ(avi.At32(264), samples);
	EXPECT_NEAR(samples / 44100.0, FRAMES / fps, 1.0 / fps) << "seconds of sound against seconds of picture";
}

// `dovrin --avirecord` of a screen that changes in every frame
// (tests/guest/avipattern_rom.s), in PNG and in BMP frames, read by an
// ordinary reader: every frame recorded decodes, with all the sound, and
// the reader reports nothing. PNG images of odd length are among them (the
// reader used to take their pad byte, counted in the chunk's size, for the
// next chunk: 73 of 400 frames decoded).
TEST(AviRecordRun, EveryFrameOfAPngAndABmpRecordingDecodes)
{
	MEDIAPROBE_REQUIRE();
	const struct {
		const char *codec, *id;
		int frames;
	} cases[] = {{"png", "00dc", 150}, {"bmp", "00db", 50}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.codec);
		const TempFolder folder("avi-decode");
		const std::string &dir = folder.Path();
		ASSERT_TRUE(Guest_WriteRomImage("avipattern_rom", dir + "/rom.img"));
		const Command command = TestData_DovrinCommand(
		    dir, {"--tos", "rom.img", "--fast-forward", "on", "--frameskips", "0", "--zoom", "1", "--borders", "off",
		          "--crop", "on", "--run-vbls", std::to_string(c.frames), "--avirecord", "--avi-vcodec", c.codec,
		          "--avi-file", "run.avi", "--png-level", "1"});
		ASSERT_EQ(Command_Run(command), 0) << Command_Text(command);

		const AviFile avi(dir + "/run.avi");
		ASSERT_TRUE(avi.valid);
		ASSERT_EQ(avi.Count(c.id), c.frames);
		EXPECT_EQ(avi.At32(48), static_cast<uint32_t>(c.frames));
		int odd = 0;
		for (const Chunk &chunk : avi.chunks)
			odd += chunk.id == c.id && (chunk.size & 1);
		if (std::string(c.codec) == "png") {
			EXPECT_GT(odd, 0) << "no PNG frame of odd length";
		}
		const MediaProbe probe = MediaProbe_Read(dir + "/run.avi");
		EXPECT_TRUE(probe.ran);
		EXPECT_EQ(probe.errors, "");
		EXPECT_EQ(probe.video_frames, c.frames);
		EXPECT_EQ(probe.audio_samples, avi.At32(264));
		EXPECT_GT(probe.audio_samples, 0u);
	}
}

// `dovrin --avirecord` on a Falcon under EmuTOS: the window changes size
// during the boot, which stops the recording with a warning that says so.
// On the colour monitor that comes before the first frame: the file holds
// no frame, and the run, which recorded nothing of what its command line
// asked, ends with 1 (it used to end with 0, the stop said as information).
// On the monochrome monitor frames came first: the file holds them and the
// run ends with 0.
TEST(AviRecordRun, AStopByTheWindowSaysWhyAndARecordingWithoutAFrameFailsTheRun)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const struct {
		const char *monitor;
		bool frames;
	} cases[] = {
		{"rgb", false},
		{"mono", true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.monitor);
		const TempFolder folder("avi-window");
		const std::string &dir = folder.Path();
		const int status = Command_Run(TestData_DovrinCommand(
		    dir, {"--machine", "falcon", "--monitor", c.monitor, "--tos", TestData_Path("tos/etos512us.img"),
		          "--fast-forward", "on", "--run-vbls", "100", "--avirecord", "--avi-file", "run.avi", "--png-level", "1"}));
		const std::string output = TestData_ReadText(dir + "/out.txt");
		ASSERT_TRUE(WIFEXITED(status)) << output;
		EXPECT_EQ(WEXITSTATUS(status), c.frames ? 0 : 1) << output;
		EXPECT_NE(output.find("AVI recording : the window changes from 640x516 to "), std::string::npos) << output;
		EXPECT_EQ(output.find("' holds no frame.") != std::string::npos, !c.frames) << output;
		const AviFile avi(dir + "/run.avi");
		ASSERT_TRUE(avi.valid);
		EXPECT_EQ(avi.At32(48) > 0, c.frames) << "frames in the header";
		EXPECT_EQ(avi.Count("00dc") > 0, c.frames);
	}
}

} // namespace
