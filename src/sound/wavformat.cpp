// WAV recording. The 44-byte header goes out first with both sizes 0; the
// sizes are filled in when the recording stops, for the frames that reached
// the file.
#include "sound/wavformat.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "configuration.h"
#include "file.h"
#include "host/hostfs.h"
#include "log.h"
#include "sound/sound.h"

namespace {

bool Recording = false;
bool WriteFailed = false; // a write of the recording was refused
uint32_t DataBytes = 0;
FILE *WavFile = nullptr;
std::string FileName;

constexpr int HEADER_SIZE = 44;
constexpr long RIFF_SIZE_OFFSET = 4;
constexpr long DATA_SIZE_OFFSET = 40;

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

bool WriteSizeAt(long offset, uint32_t value)
{
	uint8_t bytes[4];
	Put32(bytes, value);
	return fseek(WavFile, offset, SEEK_SET) == 0 && fwrite(bytes, 1, 4, WavFile) == 4;
}

// After a refused write: the stream is closed, dropping what it still
// buffered (a full disk would refuse it again at every seek), and the file
// opened again with its data cut back to the whole frames that reached it,
// no more than were counted.
bool ReopenAtTheFramesWritten()
{
	if (WavFile == stdout || WavFile == stderr)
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
		return false;
	}
	const uint32_t rate = static_cast<uint32_t>(Config.Sound.nPlaybackFreq);
	uint8_t header[HEADER_SIZE] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
	Put32(header + 16, 16);       // format block length
	Put16(header + 20, 1);        // PCM
	Put16(header + 22, 2);        // channels
	Put32(header + 24, rate);
	Put32(header + 28, rate * 4); // bytes per second
	Put16(header + 32, 4);        // bytes per frame
	Put16(header + 34, 16);       // bits per sample
	header[36] = 'd'; header[37] = 'a'; header[38] = 't'; header[39] = 'a';
	if (fwrite(header, 1, sizeof(header), WavFile) == sizeof(header)) {
		Recording = true;
		Log_AlertDlg(LOG_INFO, "WAV sound data recording has been started.");
	} else {
		perror("WAVFormat_OpenFile");
		Log_AlertDlg(LOG_ERROR, "WAV recording: Failed to write header!");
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
			WavFile = File_Close(WavFile);
			return;
		}
	}
	if (!WriteSizeAt(RIFF_SIZE_OFFSET, DataBytes + 36)) {
		perror("WAVFormat_CloseFile");
		WavFile = File_Close(WavFile);
		return;
	}
	bool sized = WriteSizeAt(DATA_SIZE_OFFSET, DataBytes);
	if (WavFile != stdout && WavFile != stderr)
		sized = fclose(WavFile) == 0 && sized;
	WavFile = nullptr;
	if (!sized)
		perror("WAVFormat_CloseFile");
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
}
