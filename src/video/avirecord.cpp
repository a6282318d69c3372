// AVI recording of the host surface and the emulated sound.
#include "video/avirecord.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "clockstimings.h"
#include "configuration.h"
#include "host/hostfs.h"
#include "log.h"
#include "main.h"
#include "video/screen.h"
#include "video/screensnapshot.h"
#include "video/statusbar.h"

namespace {

constexpr int HEADER_BYTES = 314;
constexpr int PNG_FILTER_NONE_MASK = 0x08; // PNG frames are written unfiltered
constexpr const char *SOFTWARE_FORMAT = "%s - the Atari ST, STE, TT and Falcon emulator";
// Largest file whose RIFF size (file size - 8) still fits in 32 bits.
constexpr uint64_t RIFF_FILE_LIMIT = 0xFFFFFFFFull + 8;

// Frames recorded at one frame rate (16.16 fixed point).
struct RateFrames {
	uint32_t Fps;
	uint32_t Frames;
};

struct AviRecord {
	int VideoCodec;
	int PngLevel;
	SDL_Surface *Surface;
	int CropLeft, CropRight, CropTop, CropBottom;
	uint32_t Fps, FpsScale; // 16.16 fixed point
	// The rate follows the machine: the header takes the rate most frames
	// were recorded at (a machine starts at 60 Hz and TOS may choose 50).
	bool FollowsMachine;
	std::array<RateFrames, 4> Rates; // room for each of a machine's rates (50, 60, 71 Hz)
	int AudioCodec;
	int AudioFreq;
	int Width, Height;
	int BitCount;
	FILE *File;
	char FileName[FILENAME_MAX];
	uint32_t VideoFrames, AudioSamples;
	uint32_t RefreshedFrames; // video frames the header counted at its last refresh
	uint32_t Chunks;        // chunks in the movi list
	long MoviPosition, MoviEnd;
	bool FailureReported;   // a failed chunk has told the user already
	bool NotWrittenNoted;   // the end of the run says that the file is not whole
	bool AskedAtStart;      // asked for on the command line: a file without a frame fails the run
	uint8_t Header[HEADER_BYTES];
};

AviRecord Avi;
bool Recording = false;
int PngLevel = 9; // set by Avi_SetCompressionLevel

void Put32(uint8_t *p, uint32_t v)
{
	p[0] = static_cast<uint8_t>(v);
	p[1] = static_cast<uint8_t>(v >> 8);
	p[2] = static_cast<uint8_t>(v >> 16);
	p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t *p, uint16_t v)
{
	p[0] = static_cast<uint8_t>(v);
	p[1] = static_cast<uint8_t>(v >> 8);
}
void PutId(uint8_t *p, const char *id) { memcpy(p, id, 4); }
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool Write(const void *data, size_t size) { return fwrite(data, 1, size, Avi.File) == size; }
bool Write32(uint32_t v)
{
	uint8_t b[4];
	Put32(b, v);
	return Write(b, 4);
}
bool WriteChunkHeader(const char *id, uint32_t size)
{
	uint8_t b[8];
	PutId(b, id);
	Put32(b + 4, size);
	return Write(b, 8);
}
// A chunk's data of odd length is followed by one zero byte, which its size
// does not count: the next chunk starts on an even offset.
bool WriteChunkPad(uint32_t size) { return (size & 1) == 0 || fputc(0, Avi.File) != EOF; }
// Where the chunk after one of `size` data bytes starts, from this one's header.
long NextChunk(long pos, uint32_t size) { return pos + 8 + static_cast<long>(size) + (size & 1); }

uint32_t FrameBytes() { return static_cast<uint32_t>(Avi.Width) * Avi.Height * 3; }

void BuildHeader()
{
	uint8_t *h = Avi.Header;
	memset(h, 0, HEADER_BYTES);
	const uint32_t frame_bytes = FrameBytes();
	PutId(h + 0, "RIFF");
	PutId(h + 8, "AVI ");
	PutId(h + 12, "LIST");
	Put32(h + 16, 294);
	PutId(h + 20, "hdrl");
	PutId(h + 24, "avih");
	Put32(h + 28, 56);
	Put32(h + 32, static_cast<uint32_t>(1000000ull * Avi.FpsScale / Avi.Fps));
	Put32(h + 36, static_cast<uint32_t>(static_cast<uint64_t>(frame_bytes) * Avi.Fps / Avi.FpsScale) + Avi.AudioFreq * 4);
	Put32(h + 44, 0x910);
	Put32(h + 56, 2);
	Put32(h + 60, frame_bytes);
	Put32(h + 64, Avi.Width);
	Put32(h + 68, Avi.Height);
	// Video stream
	PutId(h + 88, "LIST");
	Put32(h + 92, 116);
	PutId(h + 96, "strl");
	PutId(h + 100, "strh");
	Put32(h + 104, 56);
	PutId(h + 108, "vids");
	if (Avi.VideoCodec == AVI_VCODEC_PNG)
		PutId(h + 112, "MPNG");
	Put32(h + 128, Avi.FpsScale);
	Put32(h + 132, Avi.Fps);
	Put32(h + 144, frame_bytes);
	Put32(h + 148, 0xFFFFFFFF);
	Put16(h + 160, static_cast<uint16_t>(Avi.Width));
	Put16(h + 162, static_cast<uint16_t>(Avi.Height));
	PutId(h + 164, "strf");
	Put32(h + 168, 40);
	Put32(h + 172, 40);
	Put32(h + 176, Avi.Width);
	Put32(h + 180, Avi.Height);
	Put16(h + 184, 1);
	Put16(h + 186, static_cast<uint16_t>(Avi.BitCount));
	if (Avi.VideoCodec == AVI_VCODEC_PNG)
		PutId(h + 188, "MPNG");
	Put32(h + 192, frame_bytes);
	// Audio stream
	PutId(h + 212, "LIST");
	Put32(h + 216, 94);
	PutId(h + 220, "strl");
	PutId(h + 224, "strh");
	Put32(h + 228, 56);
	PutId(h + 232, "auds");
	Put32(h + 252, 1);
	Put32(h + 256, Avi.AudioFreq);
	Put32(h + 268, Avi.AudioFreq * 4 / 50);
	Put32(h + 272, 0xFFFFFFFF);
	Put32(h + 276, 4);
	PutId(h + 288, "strf");
	Put32(h + 292, 18);
	Put16(h + 296, 1);
	Put16(h + 298, 2);
	Put32(h + 300, Avi.AudioFreq);
	Put32(h + 304, Avi.AudioFreq * 4);
	Put16(h + 308, 4);
	Put16(h + 310, 16);
}

// A recording that could not be written as asked (a full or read-only
// disk): the run does not end as a success.
void NoteNotWritten(const char *what)
{
	if (Avi.NotWrittenNoted)
		return;
	Avi.NotWrittenNoted = true;
	Main_NoteNotSaved(std::string("The AVI recording could not be written whole: '") + Avi.FileName + "' " + what);
}

// A recording that could not start leaves no file: what it created holds
// no whole header (a full disk keeps only a part of it, or zeros up to its
// size). Only a regular file is removed, never a device named as the file.
bool StartFailed(const char *message)
{
	perror("AviStartRecording");
	Log_AlertDlg(LOG_ERROR, "%s", message);
	NoteNotWritten("was not made.");
	if (Avi.File) {
		fclose(Avi.File);
		Avi.File = nullptr;
		struct stat st;
		if (stat(Avi.FileName, &st) == 0 && S_ISREG(st.st_mode))
			HostFs_Remove(Avi.FileName);
	}
	return false;
}

// Whether a chunk of `data` bytes still fits: the file with it, its index
// entry and the rest of the index must keep the RIFF size within 32 bits.
bool ChunkFits(uint32_t data)
{
	const long end = ftell(Avi.File);
	if (end < 0)
		return false;
	const uint64_t after = static_cast<uint64_t>(end) + 8 + data + (data & 1) + 8 + 16ull * (Avi.Chunks + 1);
	return after <= RIFF_FILE_LIMIT;
}

// The header could not be brought up to date: the recording ends with the
// file as it is.
bool HeaderUpdateFailed()
{
	perror("AviStopRecording");
	Log_AlertDlg(LOG_ERROR, "%s", "AVI recording : failed to update header");
	NoteNotWritten("may not read to its end.");
	if (Avi.File)
		fclose(Avi.File);
	Avi.File = nullptr;
	Recording = false;
	Main_SetWindowTitle(nullptr);
	return false;
}

// Opens the file again, dropping what the stream still buffered (a full
// disk would refuse it again at every seek), and cuts it back to `length`
// bytes.
bool ReopenCutTo(long length)
{
	fclose(Avi.File);
	Avi.File = HostFs_OpenStream(Avi.FileName, "rb+");
	return Avi.File && length >= 0 && ftruncate(fileno(Avi.File), length) == 0 && fseek(Avi.File, 0, SEEK_END) == 0;
}

// A chunk that cannot be written whole ends the recording: the partial
// chunk is cut off and the file completed with the chunks before it.
bool ChunkFailed(long chunk_start, const char *function, const char *message)
{
	if (function)
		perror(function);
	Log_AlertDlg(LOG_ERROR, "%s", message);
	NoteNotWritten("holds what was recorded before the failure.");
	Avi.FailureReported = true;
	if (!ReopenCutTo(chunk_start))
		return HeaderUpdateFailed();
	AviStopRecording();
	return false;
}

// The chunk reached the file: the stream is flushed so that a full disk
// shows at the chunk that met it.
bool ChunkWritten() { return fflush(Avi.File) == 0; }

// The header with the rate, sizes and counts of what the file holds up to
// `end`, and the size of the movi list up to `movi_end`.
bool WriteHeader(long end, long movi_end)
{
	BuildHeader();
	Put32(Avi.Header + 4, static_cast<uint32_t>(end - 8));
	Put32(Avi.Header + 48, Avi.VideoFrames);
	Put32(Avi.Header + 140, Avi.VideoFrames);
	Put32(Avi.Header + 264, Avi.AudioSamples);
	return fseek(Avi.File, 0, SEEK_SET) == 0 && Write(Avi.Header, HEADER_BYTES) &&
	       fseek(Avi.File, Avi.MoviPosition + 4, SEEK_SET) == 0 &&
	       Write32(static_cast<uint32_t>(movi_end - Avi.MoviPosition - 8));
}

// While recording, the header covers the chunks written so far, so that a
// file whose program was killed still reads up to its last refresh (the
// chunks after it lie past the RIFF size).
bool RefreshHeader()
{
	const long end = ftell(Avi.File);
	if (end < 0 || !WriteHeader(end, end) || fseek(Avi.File, 0, SEEK_END) != 0 || !ChunkWritten())
		return ChunkFailed(end, "Avi_RecordVideoStream_PNG", "AVI recording : failed to update header");
	Avi.RefreshedFrames = Avi.VideoFrames;
	return true;
}

// The header is brought up to date at the first frame and then once a
// second of frames (every frame below one frame per second), so that a
// recording cut off at any point reads up to its last second.
bool HeaderDue(uint32_t fps)
{
	return Avi.RefreshedFrames == 0 || Avi.VideoFrames - Avi.RefreshedFrames >= (fps != 0 ? fps : 1);
}

// The machine's frame rate now, 8.24 fixed point: the video's nominal rate
// (50, 60 or 71 Hz) on this machine's clock.
uint32_t MachineFrameRate()
{
	return ClocksTimings_VblRateFixed(Config.System.nModelType, Main_GetVideoVblRate());
}

// Counts the frame just recorded at the machine's rate; the recording's
// rate becomes the one most of its frames had (ties keep the earlier).
void CountFrameRate()
{
	const uint32_t fps = MachineFrameRate() >> 8;
	if (fps == 0)
		return;
	for (RateFrames &r : Avi.Rates) {
		if (r.Frames == 0)
			r.Fps = fps;
		if (r.Fps == fps) {
			r.Frames++;
			break;
		}
	}
	const RateFrames *most = &Avi.Rates[0];
	for (const RateFrames &r : Avi.Rates)
		if (r.Frames > most->Frames)
			most = &r;
	Avi.Fps = most->Fps;
	Avi.FpsScale = 1u << 16;
}

bool FullBeforeChunk(uint32_t data)
{
	if (ChunkFits(data))
		return false;
	Log_AlertDlg(LOG_ERROR, "%s", "AVI recording : file size limit reached, recording stopped");
	AviStopRecording();
	return true;
}

// The elapsed time of the recording as the window title: MM:SS, and
// H:MM:SS from 100 minutes on.
void ShowElapsed(uint32_t seconds)
{
	char title[32];
	if (seconds < 6000) {
		title[0] = static_cast<char>('0' + seconds / 600);
		title[1] = static_cast<char>('0' + (seconds / 60) % 10);
		title[2] = ':';
		title[3] = static_cast<char>('0' + (seconds % 60) / 10);
		title[4] = static_cast<char>('0' + seconds % 10);
		title[5] = '\0';
	} else {
		snprintf(title, sizeof(title), "%u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
	}
	Main_SetWindowTitle(title);
}

// Row y of the recorded picture as blue, green, red bytes.
void RowToBgr(int y, uint8_t *out)
{
	SDL_Surface *s = Avi.Surface;
	const SDL_PixelFormat *f = s->format;
	const auto *row = static_cast<const uint8_t *>(s->pixels) + (Avi.CropTop + y) * s->pitch;
	for (int x = 0; x < Avi.Width; x++) {
		const int sx = Avi.CropLeft + x;
		uint32_t pixel = 0;
		if (f->BytesPerPixel == 4) {
			memcpy(&pixel, row + 4 * sx, 4);
		} else if (f->BytesPerPixel == 2) {
			uint16_t p16;
			memcpy(&p16, row + 2 * sx, 2);
			pixel = p16;
		} else if (f->BytesPerPixel == 3) {
			out[3 * x] = row[3 * sx];
			out[3 * x + 1] = row[3 * sx + 1];
			out[3 * x + 2] = row[3 * sx + 2];
			continue;
		} else {
			const SDL_Color c = f->palette ? f->palette->colors[row[sx]] : SDL_Color{0, 0, 0, 0};
			out[3 * x] = c.b;
			out[3 * x + 1] = c.g;
			out[3 * x + 2] = c.r;
			continue;
		}
		out[3 * x] = static_cast<uint8_t>(((pixel & f->Bmask) >> f->Bshift) << f->Bloss);
		out[3 * x + 1] = static_cast<uint8_t>(((pixel & f->Gmask) >> f->Gshift) << f->Gloss);
		out[3 * x + 2] = static_cast<uint8_t>(((pixel & f->Rmask) >> f->Rshift) << f->Rloss);
	}
}

// The idx1 list: one entry per chunk of the movi list, read back from the
// chunk headers in the file.
bool BuildIndex()
{
	auto failed = [] {
		perror("Avi_BuildIndex");
		return false;
	};
	if (fseek(Avi.File, 0, SEEK_END) != 0)
		return failed();
	const long index_pos = ftell(Avi.File);
	if (index_pos < 0 || !WriteChunkHeader("idx1", 0))
		return failed();
	long index_end = ftell(Avi.File);
	long pos = Avi.MoviPosition + 12;
	while (pos < Avi.MoviEnd) {
		uint8_t chunk[8];
		if (fseek(Avi.File, pos, SEEK_SET) != 0 || fread(chunk, 1, 8, Avi.File) != 8)
			return failed();
		uint8_t entry[16];
		memcpy(entry, chunk, 4);
		Put32(entry + 4, 0x10);
		Put32(entry + 8, static_cast<uint32_t>(pos - Avi.MoviPosition - 8));
		memcpy(entry + 12, chunk + 4, 4);
		if (fseek(Avi.File, index_end, SEEK_SET) != 0 || !Write(entry, 16))
			return failed();
		index_end = ftell(Avi.File);
		pos = NextChunk(pos, Get32(chunk + 4));
	}
	if (fseek(Avi.File, index_pos + 4, SEEK_SET) != 0 || !Write32(static_cast<uint32_t>(index_end - index_pos - 8)))
		return failed();
	return true;
}

} // namespace

bool AviStartRecording(const char *fileName, bool crop, uint32_t fps, uint32_t fpsScale, int videoCodec)
{
	if (Recording)
		return false;
	Avi = AviRecord{};
	Avi.VideoCodec = videoCodec;
	Avi.PngLevel = PngLevel;
	Avi.Surface = HostScreen.Surface;
	Avi.CropBottom = crop ? Statusbar_GetHeight() : 0;
	Avi.Fps = fps >> 8;
	Avi.FpsScale = fpsScale >> 8;
	Avi.AudioCodec = 1;
	Avi.AudioFreq = Config.Sound.nPlaybackFreq;
	Avi.BitCount = 24;
	if (!Avi.Surface || Avi.Fps == 0 || Avi.FpsScale == 0) {
		Log_AlertDlg(LOG_ERROR, "%s", "AVI recording : failed to open file");
		return false;
	}
	Avi.Width = Avi.Surface->w - Avi.CropLeft - Avi.CropRight;
	Avi.Height = Avi.Surface->h - Avi.CropTop - Avi.CropBottom;

	if (!fileName || snprintf(Avi.FileName, sizeof(Avi.FileName), "%s", fileName) >= static_cast<int>(sizeof(Avi.FileName))) {
		errno = ENAMETOOLONG;
		return StartFailed("AVI recording : failed to open file");
	}
	Avi.File = HostFs_OpenStream(fileName, "wb+");
	if (!Avi.File)
		return StartFailed("AVI recording : failed to open file");
	BuildHeader();
	if (!Write(Avi.Header, HEADER_BYTES))
		return StartFailed("AVI recording : failed to write avi header");

	char software[100] = {};
	snprintf(software, sizeof(software), SOFTWARE_FORMAT, "Dovrin v" DOVRIN_VERSION);
	const uint32_t n = static_cast<uint32_t>(strlen(software)) + 1;
	uint8_t info[20];
	PutId(info, "LIST");
	Put32(info + 4, 12 + n + (n & 1));
	PutId(info + 8, "INFO");
	PutId(info + 12, "ISFT");
	Put32(info + 16, n);
	if (!Write(info, sizeof(info)) || !Write(software, n + (n & 1)))
		return StartFailed("AVI recording : failed to write info header");

	Avi.MoviPosition = ftell(Avi.File);
	uint8_t movi[12];
	PutId(movi, "LIST");
	Put32(movi + 4, 0);
	PutId(movi + 8, "movi");
	if (Avi.MoviPosition < 0 || !Write(movi, sizeof(movi)))
		return StartFailed("AVI recording : failed to write movi header");
	// The headers reach the file now: a disk without room for them fails
	// the start, not a later frame with the file cut back to them.
	if (!ChunkWritten())
		return StartFailed("AVI recording : failed to write avi header");

	Log_AlertDlg(LOG_INFO, "%s", "AVI recording has been started");
	Recording = true;
	Main_SetWindowTitle("00:00");
	return true;
}

bool Avi_RecordVideoStream_BMP()
{
	if (!Recording)
		return false;
	const long start = ftell(Avi.File);
	if (FullBeforeChunk(FrameBytes()))
		return false;
	if (!WriteChunkHeader("00db", FrameBytes()))
		return ChunkFailed(start, "Avi_RecordVideoStream_BMP", "AVI recording : failed to write bmp frame header");
	auto *row = static_cast<uint8_t *>(malloc(3 * static_cast<size_t>(Avi.Width)));
	if (!row)
		return ChunkFailed(start, nullptr, "AVI recording : failed to write bmp video frame");
	for (int y = Avi.Height - 1; y >= 0; y--) {
		if (SDL_MUSTLOCK(Avi.Surface))
			SDL_LockSurface(Avi.Surface);
		RowToBgr(y, row);
		if (SDL_MUSTLOCK(Avi.Surface))
			SDL_UnlockSurface(Avi.Surface);
		if (!Write(row, 3 * static_cast<size_t>(Avi.Width))) {
			free(row);
			return ChunkFailed(start, "Avi_RecordVideoStream_BMP", "AVI recording : failed to write bmp video frame");
		}
	}
	free(row);
	if (!WriteChunkPad(FrameBytes()) || !ChunkWritten())
		return ChunkFailed(start, "Avi_RecordVideoStream_BMP", "AVI recording : failed to write bmp video frame");
	Avi.Chunks++;
	return true;
}

bool Avi_RecordVideoStream_PNG()
{
	if (!Recording)
		return false;
	if (Avi.VideoCodec == AVI_VCODEC_BMP) {
		if (!Avi_RecordVideoStream_BMP())
			return false;
	} else if (Avi.VideoCodec == AVI_VCODEC_PNG) {
		const long start = ftell(Avi.File);
		// A PNG frame is at most a little larger than the raw picture.
		if (FullBeforeChunk(FrameBytes() + FrameBytes() / 16 + 4096))
			return false;
		constexpr const char *message = "AVI recording : failed to write png frame";
		if (start < 0 || !WriteChunkHeader("00dc", 0))
			return ChunkFailed(start, "Avi_RecordVideoStream_PNG", message);
		const long length = ScreenSnapShot_WritePng(Avi.Surface, Avi.File, Avi.PngLevel, PNG_FILTER_NONE_MASK,
							    Avi.CropLeft, Avi.CropRight, Avi.CropTop, Avi.CropBottom);
		if (length <= 0 || !WriteChunkPad(static_cast<uint32_t>(length)))
			return ChunkFailed(start, "Avi_RecordVideoStream_PNG", message);
		if (fseek(Avi.File, start + 4, SEEK_SET) != 0 || !Write32(static_cast<uint32_t>(length)) ||
		    fseek(Avi.File, 0, SEEK_END) != 0 || !ChunkWritten())
			return ChunkFailed(start, "Avi_RecordVideoStream_PNG", message);
		Avi.Chunks++;
	} else {
		return false;
	}
	Avi.VideoFrames++;
	if (Avi.FollowsMachine)
		CountFrameRate();
	const uint32_t fps = Avi.Fps / Avi.FpsScale;
	if (fps != 0 && Avi.VideoFrames % fps == 0)
		ShowElapsed(Avi.VideoFrames / fps);
	return !HeaderDue(fps) || RefreshHeader();
}

bool Avi_RecordAudioStream_PCM(const int16_t ring[][2], int first, int count)
{
	if (!Recording || Avi.AudioCodec != 1 || count < 0)
		return false;
	const long start = ftell(Avi.File);
	const uint32_t bytes = static_cast<uint32_t>(count) * 4;
	if (FullBeforeChunk(bytes))
		return false;
	if (!WriteChunkHeader("01wb", bytes))
		return ChunkFailed(start, "Avi_RecordAudioStream_PCM", "AVI recording : failed to write pcm frame header");
	for (int i = 0; i < count; i++) {
		const int16_t *sample = ring[(first + i) & (AVI_SOUND_RING_FRAMES - 1)];
		uint8_t b[4];
		Put16(b, static_cast<uint16_t>(sample[0]));
		Put16(b + 2, static_cast<uint16_t>(sample[1]));
		if (!Write(b, 4))
			return ChunkFailed(start, "Avi_RecordAudioStream_PCM", "AVI recording : failed to write pcm frame");
	}
	if (!ChunkWritten())
		return ChunkFailed(start, "Avi_RecordAudioStream_PCM", "AVI recording : failed to write pcm frame");
	Avi.Chunks++;
	Avi.AudioSamples += static_cast<uint32_t>(count);
	return true;
}

bool AviStopRecording()
{
	if (!Recording) {
		Main_SetWindowTitle(nullptr);
		return true;
	}
	if (fseek(Avi.File, 0, SEEK_END) != 0)
		return HeaderUpdateFailed();
	Avi.MoviEnd = ftell(Avi.File);
	if (Avi.MoviEnd < 0)
		return HeaderUpdateFailed();
	// An index that does not fit (a full disk) is given up: the file ends
	// with its chunks, which players read in order without one.
	const bool indexed = BuildIndex();
	if (!indexed) {
		perror("AviStopRecording");
		NoteNotWritten("has no index.");
		if (!ReopenCutTo(Avi.MoviEnd))
			return HeaderUpdateFailed();
	}
	if (fseek(Avi.File, 0, SEEK_END) != 0)
		return HeaderUpdateFailed();
	const long end = ftell(Avi.File);
	if (end < 0 || !WriteHeader(end, Avi.MoviEnd))
		return HeaderUpdateFailed();
	FILE *file = Avi.File;
	Avi.File = nullptr;
	if (fclose(file) != 0)
		return HeaderUpdateFailed();
	Recording = false;
	Main_SetWindowTitle(nullptr);
	// A recording the command line asked for that ended before the first
	// frame (the window changed size during the boot) left nothing of what
	// was asked: the run does not end as a success.
	if (Avi.AskedAtStart && Avi.VideoFrames == 0)
		NoteNotWritten("holds no frame.");
	if (!indexed) {
		// One message for the stop: a failed chunk has given it already.
		if (!Avi.FailureReported)
			Log_AlertDlg(LOG_ERROR, "%s", "AVI recording : failed to build index");
		return false;
	}
	Log_AlertDlg(LOG_INFO, "%s", "AVI recording has been stopped");
	return true;
}

bool Avi_StopForNewWindow(int width, int height)
{
	if (!Recording)
		return true;
	Log_AlertDlg(LOG_WARN, "AVI recording : the window changes from %dx%d to %dx%d, recording stopped",
		     Avi.Surface->w, Avi.Surface->h, width, height);
	return AviStopRecording();
}

bool Avi_IsRecording() { return Recording; }

int Avi_CompressionLevel() { return PngLevel; }

bool Avi_SetCompressionLevel(const char *text)
{
	int level = 0;
	for (const char *p = text; *p; p++) {
		if (*p < '0' || *p > '9')
			return false;
		level = level * 10 + (*p - '0');
		if (level > 9)
			return false;
	}
	PngLevel = level;
	return true;
}

bool Avi_StartConfiguredRecording(bool askedAtStart)
{
	// Without a rate of its own the recording takes the machine's, which
	// may change after the start: a machine starts at 60 Hz and TOS may
	// choose 50 Hz in its first frames.
	const bool follows = Config.Video.AviRecordFps == 0;
	const uint32_t rate = follows ? MachineFrameRate() : static_cast<uint32_t>(Config.Video.AviRecordFps) << 24;
	if (!AviStartRecording(Config.Video.AviRecordFile, Config.Screen.bCrop, rate, 1u << 24,
			       Config.Video.AviRecordVcodec))
		return false;
	Avi.FollowsMachine = follows;
	Avi.AskedAtStart = askedAtStart;
	return true;
}
