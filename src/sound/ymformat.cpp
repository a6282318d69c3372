// YM register-dump recording. Frames are kept as they come (14 registers
// each) and interleaved register by register when the file is written, so
// that players read all values of register 0 first, then register 1, ...
#include "sound/ymformat.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "file.h"
#include "log.h"
#include "main.h"
#include "sound/sound.h"

namespace {

constexpr int YM_REGS = 14;
constexpr uint32_t YM_MAX_FRAMES = 24000; // 8 minutes at 50 Hz
constexpr uint32_t YM_HEADER = 4;
constexpr uint32_t YM_BUFFER_SIZE = YM_HEADER + YM_MAX_FRAMES * YM_REGS;
constexpr uint8_t YM_ENVELOPE_KEPT = 0xFF; // register 13 not written in this frame

bool Recording = false;
std::string FileName;
std::unique_ptr<uint8_t[]> Frames;
uint32_t WritePos = 0;
uint32_t FrameCount = 0;

std::unique_ptr<uint8_t[]> NewBuffer() { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[YM_BUFFER_SIZE]); }

// The file could not be written (a full disk, a folder that takes no file):
// the frames go into a new file beside it, else in the user's folder, as a
// floppy's unsaved changes do; the end of the run says where, or that the
// recording is lost, and does not end as a success.
void SaveElsewhere(const uint8_t *data, uint32_t size)
{
	perror("YMFormat_StopRecording");
	const char *name = FileName.c_str();
	const char *dot = strrchr(name, '.');
	const char *slash = strrchr(name, '/');
	const char *suffix = dot && (!slash || dot > slash) ? dot : name + FileName.size();
	char saved[FILE_PATH_MAX];
	const auto write = [&](const char *path) { return File_Save(path, data, size, false); };
	if (File_SaveUnsavedCopy(name, static_cast<size_t>(suffix - name), suffix, write, saved)) {
		Log_AlertDlg(LOG_ERROR, "YM recording: Failed to write file!\nIts frames were saved in '%s'.", saved);
		Main_NoteNotSaved("The YM recording could not be written to '" + FileName + "': its frames were saved in '" +
		                  saved + "'.");
		return;
	}
	Log_AlertDlg(LOG_ERROR, "YM recording: Failed to write file!\nNor could it be saved in a new file: the recording "
	                        "is lost.");
	Main_NoteNotSaved("The YM recording could not be written to '" + FileName +
	                  "', nor saved in a new file: the recording is lost.");
}

} // namespace

bool YMFormat_IsRecording() { return Recording; }

bool YMFormat_StartRecording(const char *file_name)
{
	// A recording still running is written out first rather than lost; the
	// stop also releases whatever a failed start left behind.
	YMFormat_StopRecording();
	if (!file_name || file_name[0] == '\0')
		return false;
	FileName = file_name;
	Frames = NewBuffer();
	if (!Frames) {
		FileName.clear();
		return false;
	}
	memcpy(Frames.get(), "YM3!", YM_HEADER);
	WritePos = YM_HEADER;
	FrameCount = 0;
	Recording = true;
	Log_AlertDlg(LOG_INFO, "YM sound data recording has been started.");
	return true;
}

void YMFormat_AddFrame()
{
	if (!Recording)
		return;
	for (int r = 0; r < YM_REGS - 1; r++)
		Frames[WritePos++] = YmSynth.regs[r];
	Frames[WritePos++] = YmSynth.env_written ? YmSynth.regs[13] : YM_ENVELOPE_KEPT;
	if (++FrameCount >= YM_MAX_FRAMES)
		YMFormat_StopRecording();
}

void YMFormat_StopRecording()
{
	if (Recording && !FileName.empty() && Frames && FrameCount > 0) {
		std::unique_ptr<uint8_t[]> file = NewBuffer();
		if (file) {
			const uint32_t n = FrameCount;
			memcpy(file.get(), Frames.get(), YM_HEADER);
			for (int r = 0; r < YM_REGS; r++)
				for (uint32_t j = 0; j < n; j++)
					file[YM_HEADER + r * n + j] = Frames[YM_HEADER + j * YM_REGS + r];
			Frames.reset();
			// The file is written whole or not at all; what it could not take
			// goes elsewhere.
			if (File_Save(FileName.c_str(), file.get(), YM_HEADER + YM_REGS * n, false))
				Log_AlertDlg(LOG_INFO, "YM sound data recording has been stopped.");
			else
				SaveElsewhere(file.get(), YM_HEADER + YM_REGS * n);
		} else {
			Log_AlertDlg(LOG_ERROR, "YM sound data conversion failed!");
			Main_NoteNotSaved("The YM recording could not be converted for '" + FileName +
			                  "' (no memory): the recording is lost.");
		}
	}
	Frames.reset();
	FileName.clear();
	WritePos = FrameCount = 0;
	Recording = false;
}
