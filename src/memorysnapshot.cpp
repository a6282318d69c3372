// Memory snapshot files: the gzip stream and its header, the transfer
// primitives of the component functions, and the fixed order in which the
// components save and restore their blocks.
#include "memorysnapshot.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <unistd.h>
#include <zlib.h>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "file.h"
#include "host/hostfs.h"
#include "cartridge.h"
#include "clockstimings.h"
#include "iomem.h"
#include "reset.h"
#include "sound/psg.h"
#include "sound/sound.h"
#include "stmemory.h"
#include "tos.h"
#include "io/acia.h"
#include "io/blitter.h"
#include "io/ikbd.h"
#include "dsp/dsp.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "io/mfp.h"
#include "io/midi.h"
#include "storage/gemdos.h"
#include "video/screenconvert.h"
#include "video/statusbar.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/ipf.h"
#include "storage/stx.h"
#include "sound/crossbar.h"
#include "sound/dmasnd.h"
#include "video/video.h"
#include "debug/debugui.h"
#include "video/videl.h"

namespace {

// Header: the program version as a NUL-terminated text, then the version of
// the blocks' layout (memorysnapshot.h); a restore takes every layout from
// the first, a save writes the newest.
constexpr char SnapshotVersion[] = DOVRIN_VERSION;
static_assert(sizeof(SnapshotVersion) == 6, "the version text fills 6 header bytes");
constexpr uint32_t END_MARKER = 0xDEADBEEF;

// The stream of the save or restore in progress
gzFile Stream = nullptr;
bool Saving = false;
bool Failed = false;
uint8_t StreamVersion = MEMORY_SNAPSHOT_VERSION; // the layout of the stream in progress
HostFsAtomicFile SaveTarget; // the temporary file a save writes



void Put(uint64_t value, int bytes)
{
	if (!Stream)
		return;
	if (!Saving) {
		Failed = true; // a component wrote while restoring
		return;
	}
	uint8_t buf[8];
	MemorySnapShot_StoreLE(buf, value, bytes);
	MemorySnapShot_Transfer(buf, bytes);
}

uint64_t Get(int bytes)
{
	if (!Stream)
		return 0;
	if (Saving) {
		Failed = true; // a component read while saving
		return 0;
	}
	uint8_t buf[8] = {};
	MemorySnapShot_Transfer(buf, bytes);
	return MemorySnapShot_LoadLE(buf, bytes);
}

bool OpenForSaving(const char *file, bool confirm)
{
	if (confirm && file && !File_ConfirmOverwrite(file)) {
		Log_Print(LOG_INFO, "Save canceled.");
		return false;
	}
	int fd = -1;
	if (HostFs_AtomicOpen(&SaveTarget, file)) {
		// zlib writes through its own descriptor; the FILE stays empty and
		// is only used to commit or remove the temporary file.
		fd = dup(fileno(SaveTarget.fp));
		Stream = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
	}
	if (!Stream) {
		const int err = errno;
		if (fd >= 0)
			close(fd);
		HostFs_AtomicAbort(&SaveTarget);
		Log_Print(LOG_WARN, "Save file open error: %s", strerror(err));
		Failed = true;
		return false;
	}
	Saving = true;
	StreamVersion = MEMORY_SNAPSHOT_VERSION;
	uint8_t header[sizeof(SnapshotVersion) + 1];
	memcpy(header, SnapshotVersion, sizeof(SnapshotVersion));
	header[sizeof(SnapshotVersion)] = StreamVersion;
	MemorySnapShot_Transfer(header, sizeof(header));
	return true;
}

void RefuseRestore(const char *message)
{
	Log_AlertDlg(LOG_ERROR, "%s", message);
	Failed = true;
	gzclose(Stream);
	Stream = nullptr;
}

bool OpenForRestoring(const char *file)
{
	if (!file || !*file)
		errno = ENOENT;
	else if (HostFs_IsDirectory(file))
		errno = EISDIR;
	else if (const int fd = HostFs_OpenRegularForReading(file); fd >= 0) {
		// A FIFO or device is refused rather than waited on.
		Stream = gzdopen(fd, "rb");
		if (!Stream)
			close(fd);
	} else if (errno == EINVAL) {
		Log_Print(LOG_WARN, "File '%s' is not a regular file!\n", file);
	}
	if (!Stream) {
		Log_Print(LOG_WARN, "File open error: %s", strerror(errno ? errno : ENOENT));
		Failed = true;
		return false;
	}
	Saving = false;
	char version[sizeof(SnapshotVersion)] = {};
	MemorySnapShot_Transfer(version, sizeof(version));
	if (memcmp(version, SnapshotVersion, sizeof(version)) != 0) {
		RefuseRestore("Unable to restore Dovrin memory state.\nGiven state file is compatible only with\n"
		              "Dovrin version " DOVRIN_VERSION ".");
		return false;
	}
	StreamVersion = MemorySnapShot_GetU8();
	if (StreamVersion < MEMORY_SNAPSHOT_VERSION_FIRST || StreamVersion > MEMORY_SNAPSHOT_VERSION) {
		RefuseRestore("Unable to restore Dovrin memory state.\nGiven state file is for different Dovrin\n"
		              "CPU core version.");
		return false;
	}
	return true;
}

// The memory map, I/O tables and ROM built for the configuration, and the
// machine cold-booted on them.
void RebuildMachine()
{
	IoMem_UnInit();
	IoMem_Init();
	Reset_ColdBoot();
}

// After a failed restore part of the machine may hold the damaged state or
// another machine's: it starts afresh as the program's start-up starts it,
// with the configuration it had before the restore applied whole (clocks,
// YM volume table, CPU), the ACIAs and the keyboard processor's lines set
// up, the snapshot's disks taken out unwritten and the configured ones put
// back, and a cold boot.
void RollBack(const ConfigParams &kept_config)
{
	Config = kept_config;
	Configuration_ApplySettings(true);
	ACIA_Init(AciaArray, MachineClocks.AciaClock, MachineClocks.AciaClock);
	IKBD_Init();
	Floppy_MemorySnapShot_EndRestore(true);
	RebuildMachine();
}

// Every component's block, in the one order saving and restoring share.
// The configuration and the TOS come first; on a restore the machine is then
// rebuilt to fit them before the machine state is read over it.
using SnapshotBlock = void (*)(bool save);
constexpr SnapshotBlock ConfigurationBlocks[] = {
	Configuration_MemorySnapShot_Capture,
	TOS_MemorySnapShot_Capture,
};
// The snapshot file of the capture in progress
const char *CaptureFile = nullptr;

// The debugger's breakpoints go to a file beside the snapshot; nothing of
// them is in the stream. A restore reads them here; a save writes them only
// once the snapshot itself is complete (MemorySnapShot_SaveFile), so a
// failed save leaves both files as they were.
void DebuggerBreakpoints(bool save)
{
	if (!save)
		DebugUI_SnapshotBreakpoints(CaptureFile, false);
}

constexpr SnapshotBlock MachineBlocks[] = {
	STMemory_MemorySnapShot_Capture,
	Cycles_MemorySnapShot_Capture,
	FDC_MemorySnapShot_Capture,
	Floppy_MemorySnapShot_Capture,
	IPF_MemorySnapShot_Capture,
	STX_MemorySnapShot_Capture,
	GemDOS_MemorySnapShot_Capture,
	ACIA_Snapshot,
	IKBD_Snapshot,
	MIDI_Snapshot,
	CycInt_MemorySnapShot_Capture,
	M68000_MemorySnapShot_Capture,
	MFP_Snapshot,
	PSG_MemorySnapShot_Capture,
	Sound_MemorySnapShot_Capture,
	Video_Snapshot,
	Blitter_Snapshot,
	DmaSnd_MemorySnapShot_Capture,
	Crossbar_MemorySnapShot_Capture,
	Videl_Snapshot,
	DSP_MemorySnapShot_Capture,
	DebuggerBreakpoints,
	IoMem_MemorySnapShot_Capture,
	ScreenConvert_Snapshot,
};

// Runs the blocks in order; a restore stops at the first block that failed,
// as the blocks after it would be read out of step.
bool CaptureBlocks(std::span<const SnapshotBlock> blocks, bool save)
{
	for (SnapshotBlock block : blocks) {
		block(save);
		if (!save && Failed)
			return false;
	}
	return true;
}

void CaptureComponents(const char *file, bool save)
{
	CaptureFile = file;
	if (!CaptureBlocks(ConfigurationBlocks, save))
		return;
	if (!save)
		RebuildMachine();
	CaptureBlocks(MachineBlocks, save);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* The stream */

bool MemorySnapShot_OpenFile(const char *file, bool save, bool confirm)
{
	if (Stream) {
		// Left open by an earlier caller: a save that was not closed is dropped.
		Failed = true;
		MemorySnapShot_CloseFile();
	}
	Failed = false;
	errno = 0;
	return save ? OpenForSaving(file, confirm) : OpenForRestoring(file);
}

bool MemorySnapShot_CloseFile()
{
	if (!Stream)
		return !Failed;
	if (gzclose(Stream) != Z_OK)
		Failed = true;
	Stream = nullptr;
	if (Saving) {
		// Whole or nothing: the target is replaced only by a complete snapshot.
		if (Failed)
			HostFs_AtomicAbort(&SaveTarget);
		else if (!HostFs_AtomicCommit(&SaveTarget))
			Failed = true;
	}
	return !Failed;
}

bool MemorySnapShot_Transfer(void *data, int size)
{
	if (!Stream || size <= 0)
		return size == 0 || !Stream;
	int done;
	if (Saving) {
		done = gzwrite(Stream, data, static_cast<unsigned>(size));
	} else {
		done = gzread(Stream, data, static_cast<unsigned>(size));
		// What a truncated or damaged stream could not give reads as zeros.
		const int kept = done > 0 ? done : 0;
		if (kept < size)
			memset(static_cast<uint8_t *>(data) + kept, 0, static_cast<size_t>(size - kept));
	}
	if (done != size) {
		Failed = true;
		return false;
	}
	return true;
}

void MemorySnapShot_Skip(int size)
{
	if (!Stream)
		return;
	if (size < 0 || gzseek(Stream, size, SEEK_CUR) < 0)
		Failed = true;
}

void MemorySnapShot_PutU8(uint8_t value) { Put(value, 1); }
void MemorySnapShot_PutU16(uint16_t value) { Put(value, 2); }
void MemorySnapShot_PutU32(uint32_t value) { Put(value, 4); }
void MemorySnapShot_PutU64(uint64_t value) { Put(value, 8); }
uint8_t MemorySnapShot_GetU8() { return static_cast<uint8_t>(Get(1)); }
uint16_t MemorySnapShot_GetU16() { return static_cast<uint16_t>(Get(2)); }
uint32_t MemorySnapShot_GetU32() { return static_cast<uint32_t>(Get(4)); }
uint64_t MemorySnapShot_GetU64() { return Get(8); }

int MemorySnapShot_Version()
{
	return StreamVersion;
}

void MemorySnapShot_MarkFailed()
{
	Failed = true;
}

bool MemorySnapShot_HasFailed()
{
	return Failed;
}

void MemorySnapShot_NoteIfNotSaved(const char *file)
{
	if (Failed)
		Main_NoteNotSaved(std::string("The memory state file could not be saved: '") + (file ? file : "") +
		                  "' is left as it was.");
}

/*-----------------------------------------------------------------------*/
/* Whole files */

namespace {

void SaveFile(const char *file, bool confirm)
{
	if (!MemorySnapShot_OpenFile(file, true, confirm)) {
		if (Failed)
			Log_AlertDlg(LOG_ERROR, "Unable to save memory state to file: %s", file);
		return;
	}
	CaptureComponents(file, true);
	MemorySnapShot_PutU32(END_MARKER);
	if (!MemorySnapShot_CloseFile()) {
		Log_AlertDlg(LOG_ERROR, "Unable to save memory state to file: %s", file);
		return;
	}
	DebugUI_SnapshotBreakpoints(file, true);
	if (confirm)
		Log_AlertDlg(LOG_INFO, "Memory state file saved: %s", file);
	else
		Log_Print(LOG_INFO, "Memory state file saved: %s", file);
}

void RestoreFile(const char *file, bool confirm)
{
	if (!MemorySnapShot_OpenFile(file, false, confirm)) {
		Log_AlertDlg(LOG_ERROR, "Unable to restore memory state from file: %s", file);
		return;
	}
	// The machine's scheduler and frame become the snapshot's (or, after a
	// failure, those of a cold boot).
	Main_FramePositionLost();
	const ConfigParams kept_config = Config;
	CaptureComponents(file, false);
	if (!Failed) {
		uint8_t marker[4] = {};
		if (MemorySnapShot_Transfer(marker, sizeof(marker)) && MemorySnapShot_LoadLE(marker, 4) != END_MARKER)
			Failed = true;
	}
	MemorySnapShot_CloseFile();
	Cartridge_InstallHooks();
	Statusbar_UpdateInfo();
	if (Failed) {
		Log_AlertDlg(LOG_ERROR, "Full memory state restore failed!\nPlease reboot emulation.");
		RollBack(kept_config);
		return;
	}
	Floppy_MemorySnapShot_EndRestore(false);
	if (confirm)
		Log_AlertDlg(LOG_INFO, "Memory state file restored: %s", file);
	else
		Log_Print(LOG_INFO, "Memory state file restored: %s", file);
}

} // namespace

// A save or a restore of a large machine takes a while, and one asked for
// again and again (a guest's remote line; a restore also takes the machine
// back in time) keeps it from the frame whose event poll would take a
// signal that ended the program: that is taken after each, however it went.
void MemorySnapShot_SaveFile(const char *file, bool confirm)
{
	SaveFile(file, confirm);
	Main_QuitIfEnding();
}

void MemorySnapShot_RestoreFile(const char *file, bool confirm)
{
	RestoreFile(file, confirm);
	Main_QuitIfEnding();
}
