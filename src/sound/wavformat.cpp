// WAV recording. The 44-byte header goes out first with both sizes 0; the
// sizes are brought up to date at the first frames, then once a second of
// recording and at the stop, for the frames that reached the file, so that a
// file the program could not finish (killed, a crash, a power loss) reads up
// to its last second, also in its first second.
#include "sound/wavformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "configuration.h"
#include "file.h"
#include "host/hostfs.h"
#include "log.h"
#include "main.h"
#include "sound/sound.h"

namespace {

constexpr int HEADER_SIZE = 44;
constexpr int RIFF_SIZE_OFFSET = 4;
constexpr int DATA_SIZE_OFFSET = 40;

bool Recording = false;
bool WriteFailed = false; // a write of the recording was refused
bool Seekable = false;    // a regular file, whose header can be written again
uint32_t DataBytes = 0;
uint32_t SizedBytes = 0;  // the data size the file's header holds
uint32_t BytesPerSecond = 0;
FILE *WavFile = nullptr;
std::string FileName;
uint8_t Header[HEADER_SIZE];

void Put16(uint8_t *p, uint32_t v)
{
	p[0] = static_cast<uint8_t>(v);
	p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v)
{
	Put16(p, v);
	Put16(p + 2, v >> 16);
}

// The header with the sizes of the frames the file holds, written in place
// (the stream's own position stays at the end of the data). The frames the
// stream still buffered go first, so that the header never counts more than
// the file holds.
bool WriteSizes()
{
	if (fflush(WavFile) != 0)
		return false;
	Put32(Header + RIFF_SIZE_OFFSET, DataBytes + 36);
	Put32(Header + DATA_SIZE_OFFSET, DataBytes);
	if (HostFs_WriteAt(fileno(WavFile), Header, HEADER_SIZE, 0) != HEADER_SIZE)
		return false;
	SizedBytes = DataBytes;
	return true;
}

// A recording that could not be written as asked: the run does not end as
// a success.
void NoteNotWritten(const char *what)
{
	Main_NoteNotSaved("The WAV recording could not be written whole: '" + FileName + "' " + what);
}

// After a refused write: the stream is closed, dropping what it still
// buffered (a full disk would refuse it again at every seek), and the file
// opened again with its data cut back to the whole frames that reached it,
// no more than were counted.
bool ReopenAtTheFramesWritten()
{
	if (File_IsStdStream(WavFile))
		return false;
	fclose(WavFile);
	WavFile = HostFs_OpenStream(FileName.c_str(), "rb+");
	struct stat st;
	if (!WavFile || fstat(fileno(WavFile), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < HEADER_SIZE)
		return false;
	const uint64_t on_disk = static_cast<uint64_t>(st.st_size - HEADER_SIZE) & ~3ull;
	DataBytes = static_cast<uint32_t>(std::min<uint64_t>(DataBytes, on_disk));
	return ftruncate(fileno(WavFile), HEADER_SIZE + static_cast<off_t>(DataBytes)) == 0;
}

} // namespace

bool WAVFormat_IsRecording() { return Recording; }

bool WAVFormat_OpenFile(const char *file_name)
{
	// A recording still running is finished first, so its file gets its sizes.
	WAVFormat_CloseFile();
	Recording = false;
	WriteFailed = false;
	DataBytes = 0;
	FileName = file_name ? file_name : "";
	WavFile = File_Open(file_name, "wb");
	if (!WavFile) {
		perror("WAVFormat_OpenFile");
		Log_AlertDlg(LOG_ERROR, "WAV recording: Failed to open file!");
		NoteNotWritten("was not made.");
		return false;
	}
	struct stat st;
	Seekable = !File_IsStdStream(WavFile) && fstat(fileno(WavFile), &st) == 0 && S_ISREG(st.st_mode);
	const uint32_t rate = static_cast<uint32_t>(Config.Sound.nPlaybackFreq);
	BytesPerSecond = rate * 4;
	SizedBytes = 0;
	static const uint8_t start[16] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
	memcpy(Header, start, sizeof(start));
	Put32(Header + 16, 16);            // format block length
	Put16(Header + 20, 1);             // PCM
	Put16(Header + 22, 2);             // channels
	Put32(Header + 24, rate);
	Put32(Header + 28, BytesPerSecond);
	Put16(Header + 32, 4);             // bytes per frame
	Put16(Header + 34, 16);            // bits per sample
	memcpy(Header + 36, "data", 4);
	Put32(Header + DATA_SIZE_OFFSET, 0);
	if (fwrite(Header, 1, sizeof(Header), WavFile) == sizeof(Header)) {
		Recording = true;
		Log_AlertDlg(LOG_INFO, "WAV sound data recording has been started.");
	} else {
		perror("WAVFormat_OpenFile");
		Log_AlertDlg(LOG_ERROR, "WAV recording: Failed to write header!");
		NoteNotWritten("was not made.");
		WavFile = File_Close(WavFile);
	}
	return Recording;
}

void WAVFormat_CloseFile()
{
	if (!Recording)
		return;
	Recording = false;
	// The sizes count only frames on the disk: a refused write (now, or
	// one the stream buffered) cuts the file back to them.
	if (WriteFailed || fflush(WavFile) != 0) {
		if (!WriteFailed)
			perror("WAVFormat_CloseFile");
		Log_AlertDlg(LOG_ERROR, "WAV recording: Failed to write sound data!");
		if (!ReopenAtTheFramesWritten()) {
			perror("WAVFormat_CloseFile");
			NoteNotWritten("may not read to its end.");
			WavFile = File_Close(WavFile);
			return;
		}
		NoteNotWritten("holds what was recorded before the failure.");
	}
	// A stream (standard output) keeps the sizes 0 of a file whose end is
	// not known.
	if (Seekable && !WriteSizes()) {
		perror("WAVFormat_CloseFile");
		NoteNotWritten("may not read to its end.");
		WavFile = File_Close(WavFile);
		return;
	}
	const bool closed = File_IsStdStream(WavFile) || fclose(WavFile) == 0;
	WavFile = nullptr;
	if (!closed) {
		perror("WAVFormat_CloseFile");
		NoteNotWritten("may not read to its end.");
	}
	Log_AlertDlg(LOG_INFO, "WAV Sound data recording has been stopped.");
}

void WAVFormat_Update(const int16_t (*ring)[2], uint32_t first, uint32_t count)
{
	if (!Recording)
		return;
	// Little-endian left and right, a bounded run of frames per write.
	uint8_t bytes[256 * 4];
	uint32_t done = 0;
	while (done < count) {
		const uint32_t run = std::min<uint32_t>(count - done, sizeof(bytes) / 4);
		for (uint32_t n = 0; n < run; n++) {
			const int16_t *frame = ring[(first + done + n) % SOUND_RING_FRAMES];
			Put16(bytes + 4 * n, static_cast<uint16_t>(frame[0]));
			Put16(bytes + 4 * n + 2, static_cast<uint16_t>(frame[1]));
		}
		if (fwrite(bytes, 4, run, WavFile) != run) {
			perror("WAVFormat_Update");
			WriteFailed = true;
			WAVFormat_CloseFile();
			return;
		}
		done += run;
	}
	DataBytes += count * 4;
	const bool due = SizedBytes == 0 || DataBytes - SizedBytes >= BytesPerSecond;
	if (Seekable && count != 0 && due && !WriteSizes()) {
		perror("WAVFormat_Update");
		WriteFailed = true;
		WAVFormat_CloseFile();
	}
}
