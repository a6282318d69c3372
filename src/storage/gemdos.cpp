// GEMDOS host drive: the calls. Each trap #1 of a booted TOS executes the
// built-in cartridge's hook opcode, which reaches GemDOS_OpCode. It serves
// the call on a host folder (result in D0), hands it on to TOS, or has the
// cartridge program load a program from a host drive for Pexec. Here too:
// the file handles and their owners, directory searches, the boot hook,
// reset, snapshot, the debugger's information and the trace lines.
#include "storage/gemdos.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cartridge.h"
#include "host/hostfs.h"
#include "host/hosttime.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "str.h"
#include "storage/floppy.h"
#include "tos.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "video/statusbar.h"
#include "debug/symbols.h"

// A guest may repeat a call without end: the lines of each kind of failing call are throttled.
static Log_Throttle gemdos_range_lines = {
		"GEMDOS invalid address lines: further reports suppressed until the next reset."};
static Log_Throttle gemdos_prevented_lines = {
		"GEMDOS PREVENTED lines: further reports suppressed until the next reset."};
static Log_Throttle gemdos_host_lines = {"GEMDOS host file lines: further reports suppressed until the next reset."};
static Log_Throttle gemdos_handle_lines = {
		"GEMDOS file handle lines: further reports suppressed until the next reset."};
static Log_Throttle gemdos_label_lines = {
		"GEMDOS volume label lines: further reports suppressed until the next reset."};

uint16_t GemdosCurrentDrive = 0;

namespace {

/*-----------------------------------------------------------------------*/
/* State */

constexpr int FILE_SLOTS = 32;
constexpr int BASE_HANDLE = 64;     // GEMDOS handle of slot 0
constexpr int FORCED_HANDLES = 5;   // standard handles 0-4
constexpr int SEARCH_RECORDS = 256;
constexpr size_t CALL_PATH_MAX = 256; // host paths of the file calls: 255 characters
constexpr uint32_t DTA_SIZE = 44;
constexpr uint32_t DTA_MARKER = 0x44564E31; // "DVN1": a search on a host drive
constexpr uint32_t BASEPAGE_DTA = 0x20, BASEPAGE_PARENT = 0x24, BASEPAGE_DEFAULT_DRIVE = 0x37, BASEPAGE_SIZE = 256;
constexpr int PROCESS_CHAIN_MAX = 12;

constexpr uint32_t VECTOR_GEMDOS = 0x84;
constexpr uint32_t SYSVAR_SYSBASE = 0x4F2;
constexpr uint32_t SYSVAR_BOOTDEV = 0x446; // word: the drive TOS boots from
constexpr uint32_t CART_OLD_GEMDOS = CARTRIDGE_START + 0x24;
constexpr uint32_t CART_GEMDOS_ENTRY = CARTRIDGE_START + 0x2A;

constexpr uint16_t SR_SUPERVISOR = 0x2000;
constexpr uint16_t SR_N = 0x08, SR_Z = 0x04, SR_V = 0x02;

struct FileSlot {
	bool used;
	uint32_t owner;            // basepage of the process that opened it
	FILE *file;
	char path[CALL_PATH_MAX];  // host path (the GEMDOS name for the autostart file)
};
struct ForcedHandle {
	int32_t slot;              // -1: not forced
	uint32_t owner;
};
struct SearchRecord {
	bool used;
	int32_t count, next;
	int drive;
	std::vector<std::string> entries;
	char directory[CALL_PATH_MAX];
};

FileSlot Slots[FILE_SLOTS];
ForcedHandle Forced[FORCED_HANDLES];
SearchRecord Searches[SEARCH_RECORDS];
std::set<std::string> SameNameFolders; // folders whose entries of one 8.3 name were named
int32_t CurrentSearch = 0;
uint32_t DtaAddress = 0;
bool DtaValid = false;
uint16_t LastSearchAttribute = 0;
bool Initialised = false;
uint32_t CurrentProcessAddress = 0; // TOS variable holding the current basepage
bool ProgramLoading = false;

// Programs the cartridge's loader started with Pexec 4 (before GEMDOS 0.15):
// their basepage and where that call's name field lies. At the program's
// Pterm or Pterm0 the basepage goes into that field, and the loader gives
// the program's memory back; after Ptermres it keeps it.
struct LoaderStart {
	uint32_t basepage;
	uint32_t name_field;
};
std::vector<LoaderStart> LoaderStarts;
constexpr size_t LOADER_STARTS_MAX = 16;

enum class Outcome { Tos, Handled, LoadProgram };

/*-----------------------------------------------------------------------*/
/* Helpers */

bool Traced(uint64_t flags = TRACE_OS_GEMDOS) { return LOG_TRACE_LEVEL(flags) && TraceFile != nullptr; }


uint32_t Pc() { return m68k_getpc(); }
uint16_t ParamWord(uint32_t params, uint32_t offset) { return STMemory_ReadWord(params + offset); }
uint32_t ParamLong(uint32_t params, uint32_t offset) { return STMemory_ReadLong(params + offset); }

// A guest string: read through the memory map, at most size - 1 bytes.
// False when no terminator comes within them (the text is then cut).
bool GuestString(uint32_t address, char *out, size_t size)
{
	for (size_t i = 0; i + 1 < size; i++) {
		out[i] = static_cast<char>(STMemory_ReadByte(address + static_cast<uint32_t>(i)));
		if (out[i] == '\0')
			return true;
	}
	out[size - 1] = '\0';
	return false;
}

bool InRam(uint32_t address, uint32_t size) { return STMemory_CheckRegion(address, size, BANK_RAM); }
uint32_t CurrentBasepage() { return STMemory_ReadLong(CurrentProcessAddress); }
bool WriteProtected() { return Config.HardDisk.nWriteProtection == 1; }
void HardDiskLed() { Statusbar_EnableHDLed(LED_STATE_ON); }

void SetResult(int32_t value) { m68k_dreg(0) = static_cast<uint32_t>(value); }

// Every host path passes here just before the host call that uses it.
bool Reach(int drive, const char *path, bool follow_last)
{
	if (!GemDOS_HostPathInside(drive, path, follow_last)) {
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS: host path '%s' leads outside of drive %c:, refused.\n",
		              path, 'A' + drive);
		return false;
	}
	if (GemDOS_HostPathHook)
		GemDOS_HostPathHook(path);
	return true;
}

// The host error of the last host call, in TOS terms
enum class ErrorTable { Directory, File };
int32_t MapErrno(int error, ErrorTable table)
{
	LOG_TRACE(TRACE_OS_GEMDOS, "-> ERROR (errno = %d)\n", error);
	switch (error) {
	case EPERM:
	case EACCES:
	case EEXIST:
	case EROFS:
	case ENOTEMPTY:
		return GEMDOS_EACCDN;
	case ENOENT:
		return table == ErrorTable::Directory ? GEMDOS_EPTHNF : GEMDOS_EFILNF;
	case ENOTDIR:
		return GEMDOS_EPTHNF;
	default:
		return GEMDOS_ERROR;
	}
}

// A failed open: no file, or no folder for it
int32_t MapOpenErrno(int error, const char *path)
{
	switch (error) {
	case EACCES:
	case EROFS:
	case EPERM:
	case EISDIR:
		return GEMDOS_EACCDN;
	case ENOTDIR:
		return GEMDOS_EPTHNF;
	default:
		break;
	}
	const char *sep = strrchr(path, PATHSEP);
	if (sep == nullptr)
		return GEMDOS_EFILNF;
	char dir[CALL_PATH_MAX];
	snprintf(dir, sizeof dir, "%.*s", static_cast<int>(sep - path), path);
	struct stat st;
	return (dir[0] == '\0' || stat(dir, &st) == 0) ? GEMDOS_EFILNF : GEMDOS_EPTHNF;
}

uint8_t AttributeOf(const struct stat &st)
{
	const bool writable = (st.st_mode & S_IWUSR) != 0;
	if (S_ISDIR(st.st_mode))
		return writable ? 0x10 : 0x11;
	return writable ? 0x00 : 0x01;
}

// GEMDOS time and date words of a host modification time
void DateTimeOf(time_t mtime, const char *path, uint16_t *time_word, uint16_t *date_word)
{
	struct tm tm {};
	HostTime_Local(mtime, &tm);
	if (tm.tm_mday == 0) { // not convertible
		Log_Throttled(gemdos_host_lines, LOG_WARN,
		              "WARNING: '%s' timestamp is invalid for (Windows?) localtime(), defaulting to TOS epoch!", path);
		*time_word = 0;
		*date_word = 0x21;
		return;
	}
	*time_word = static_cast<uint16_t>(tm.tm_sec / 2 + tm.tm_min * 32 + tm.tm_hour * 2048);
	const int year = tm.tm_year + 1900 > 1980 ? tm.tm_year + 1900 - 1980 : 0;
	*date_word = static_cast<uint16_t>(tm.tm_mday + (tm.tm_mon + 1) * 32 + year * 512);
}

/*-----------------------------------------------------------------------*/
/* Host files */

// The one way the file calls open a host file of a drive. Only a regular
// file is served: a folder, FIFO, device or socket is refused before it is
// opened where the host tells its type, and the open itself never waits (a
// FIFO would block until a peer came, and its writes once its pipe filled),
// with a check of what was really opened before it is used. `create`
// creates a missing file and empties an existing one (Fcreate). Null with
// errno set on failure: EISDIR for a folder, ENODEV for the other kinds.
FILE *OpenRegularFile(const char *path, bool write, bool create)
{
	auto refuse = [](const struct stat &st) {
		errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
		return nullptr;
	};
	struct stat st;
	if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
		return refuse(st);
	const int flags = (write ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
	const int fd = open(path, flags, 0666);
	if (fd < 0)
		return nullptr;
	auto fail = [fd]() {
		const int error = errno;
		close(fd);
		errno = error;
		return nullptr;
	};
	if (fstat(fd, &st) != 0)
		return fail();
	if (!S_ISREG(st.st_mode)) {
		close(fd);
		return refuse(st);
	}
	const int fl = fcntl(fd, F_GETFL);
	if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 || (create && ftruncate(fd, 0) != 0))
		return fail();
	FILE *file = fdopen(fd, write ? "rb+" : "rb");
	if (file == nullptr)
		return fail();
	// Unbuffered: each call reaches the file at once, so no stream buffer
	// holds bytes that a later call or the close would write, or bytes a
	// write has since replaced.
	setvbuf(file, nullptr, _IONBF, 0);
	return file;
}

// A failed open of Fcreate (mode null) or Fopen: the warning, the trace
// line and the TOS code in D0. What is no regular file is refused as a
// folder is, with "access denied".
void OpenFailed(int error, const char *path, const char *mode)
{
	if (error == ENODEV)
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS: '%s' is no regular file, access denied.\n", path);
	else if ((error == EACCES || error == EROFS || error == EPERM || error == EISDIR) && mode == nullptr)
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS failed to create/truncate '%s'\n", path);
	else if (error == EACCES || error == EROFS || error == EPERM || error == EISDIR)
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS missing %s permission to file '%s'\n", mode, path);
	const int32_t code = error == ENODEV ? GEMDOS_EACCDN : MapOpenErrno(error, path);
	if (mode == nullptr)
		LOG_TRACE(TRACE_OS_GEMDOS, "-> ERROR (errno = %d)\n", error);
	else
		LOG_TRACE(TRACE_OS_GEMDOS | TRACE_OS_BASE, "-> ERROR %d (errno = %d)\n", code, error);
	SetResult(code);
}

/*-----------------------------------------------------------------------*/
/* File handles */

int FreeSlot()
{
	for (int i = 0; i < FILE_SLOTS; i++)
		if (!Slots[i].used)
			return i;
	return -1;
}

void ClearSlot(int slot)
{
	FileSlot &s = Slots[slot];
	if (s.file != nullptr && !TOS_CloseAutostartFile(s.file))
		fclose(s.file);
	s = FileSlot{};
	for (ForcedHandle &f : Forced)
		if (f.slot == slot)
			f = ForcedHandle{-1, 0};
}

void CloseAllFiles()
{
	for (int i = 0; i < FILE_SLOTS; i++)
		ClearSlot(i);
	for (ForcedHandle &f : Forced)
		f = ForcedHandle{-1, 0};
}

void ClearSearches()
{
	SameNameFolders.clear();
	for (SearchRecord &r : Searches) {
		r.entries.clear();
		r.entries.shrink_to_fit();
		r.used = false;
		r.count = r.next = 0;
	}
	CurrentSearch = 0;
}

} // namespace

// The slot of a GEMDOS handle, or -1: the call is then TOS's.
int GemDOS_HandleToSlot(uint16_t handle)
{
	int slot;
	bool forced = false;
	if (handle < FORCED_HANDLES && Forced[handle].slot >= 0) {
		ForcedHandle &f = Forced[handle];
		uint32_t basepage = CurrentBasepage();
		bool met = false;
		for (int i = 0; i < PROCESS_CHAIN_MAX && InRam(basepage, BASEPAGE_SIZE); i++) {
			if (basepage == f.owner) {
				met = true;
				break;
			}
			basepage = STMemory_ReadLong(basepage + BASEPAGE_PARENT);
		}
		if (!met) {
			Log_Throttled(gemdos_handle_lines, LOG_WARN, "Removing (stale?) %d->%d file handle redirection.", handle,
			              f.slot);
			f = ForcedHandle{-1, 0};
			return -1;
		}
		slot = f.slot;
		forced = true;
	} else {
		slot = handle - BASE_HANDLE;
	}
	if (slot < 0 || slot >= FILE_SLOTS || !Slots[slot].used)
		return -1;
	if (!forced && Slots[slot].owner != CurrentBasepage()) {
		Log_Throttled(gemdos_prevented_lines, LOG_WARN,
		              "PREVENTED: program 0x%x accessing program 0x%x file handle %d.", CurrentBasepage(),
		              Slots[slot].owner, slot);
		return -1;
	}
	return slot;
}

namespace {

/*-----------------------------------------------------------------------*/
/* Drive and folder calls */

// The drive of a drive word: 0 the current drive, n drive n - 1
int DriveOfWord(uint16_t word) { return word == 0 ? GemdosCurrentDrive : word - 1; }

// The GEMDOS name at the parameter, and its drive when that is emulated.
// False leaves the call to TOS. A name too long to be a GEMDOS path gets
// its drive's "path not found".
struct NameArg {
	char name[FILE_PATH_MAX];
	bool terminated;
	int drive;
};
bool NameOnHostDrive(uint32_t address, NameArg *arg)
{
	arg->terminated = GuestString(address, arg->name, sizeof arg->name);
	arg->drive = GemDOS_PathDrive(arg->name);
	return arg->drive >= 0 && GemDOS_IsDriveEmulated(arg->drive);
}

// The host path of a name argument; false with D0 set when it has none.
bool HostPathOf(const NameArg &arg, char *path, size_t size)
{
	if (!arg.terminated || !GemDOS_MakeHostPath(arg.drive, arg.name, path, size)) {
		SetResult(GEMDOS_EPTHNF);
		return false;
	}
	return true;
}

Outcome Dfree(uint32_t params)
{
	const uint32_t buffer = ParamLong(params, 0);
	const int drive = DriveOfWord(ParamWord(params, 4));
	if (!GemDOS_IsDriveEmulated(drive))
		return Outcome::Tos;
	HardDiskLed();
	if (!InRam(buffer, 16)) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Dfree() failed due to invalid RAM range 0x%x+%i\n", buffer,
		              16);
		SetResult(GEMDOS_ERANGE);
		return Outcome::Handled;
	}
	// Every host drive shows 16 MB free of 32 MB.
	STMemory_WriteLong(buffer, 16384);
	STMemory_WriteLong(buffer + 4, 32768);
	STMemory_WriteLong(buffer + 8, 512);
	STMemory_WriteLong(buffer + 12, 2);
	SetResult(GEMDOS_EOK);
	return Outcome::Handled;
}

// Dcreate, Ddelete and Fdelete: one host call on one path
Outcome PathChange(uint32_t params, const char *call, int (*host_call)(const char *), ErrorTable table)
{
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 0), &arg))
		return Outcome::Tos;
	HardDiskLed();
	if (WriteProtected()) {
		Log_Throttled(gemdos_prevented_lines, LOG_WARN, "PREVENTED: GEMDOS %s(\"%s\")\n", call, arg.name);
		SetResult(GEMDOS_EWRPRO);
		return Outcome::Handled;
	}
	char path[FILE_PATH_MAX];
	if (!HostPathOf(arg, path, sizeof path))
		return Outcome::Handled;
	if (!Reach(arg.drive, path, false)) {
		SetResult(GEMDOS_EACCDN);
		return Outcome::Handled;
	}
	SetResult(host_call(path) == 0 ? GEMDOS_EOK : MapErrno(errno, table));
	return Outcome::Handled;
}

int MakeDir(const char *path) { return mkdir(path, 0755); }
int RemoveDir(const char *path) { return rmdir(path); }
int RemoveFile(const char *path)
{
	// Fdelete removes files, never folders (unlink would refuse them too).
	struct stat st;
	if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
		errno = EACCES;
		return -1;
	}
	return unlink(path);
}

Outcome Dcreate(uint32_t params) { return PathChange(params, "Dcreate", MakeDir, ErrorTable::Directory); }
Outcome Ddelete(uint32_t params) { return PathChange(params, "Ddelete", RemoveDir, ErrorTable::Directory); }
Outcome Fdelete(uint32_t params) { return PathChange(params, "Fdelete", RemoveFile, ErrorTable::File); }

Outcome Dsetpath(uint32_t params)
{
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 0), &arg))
		return Outcome::Tos;
	HardDiskLed();
	char path[FILE_PATH_MAX];
	if (!HostPathOf(arg, path, sizeof path))
		return Outcome::Handled;
	File_StripTrailingSeparators(path);
	struct stat st;
	if (!Reach(arg.drive, path, true) || stat(path, &st) != 0) {
		SetResult(GEMDOS_EPTHNF);
		return Outcome::Handled;
	}
	File_AppendSeparator(path);
	File_MakeAbsoluteName(path);
	GemdosHostDrive &drive = *(*GemdosDrives)[static_cast<size_t>(arg.drive - 2)];
	const size_t root_len = strlen(drive.root);
	// Inside the root at a separator boundary, and a folder path to the end
	if (strncmp(path, drive.root, root_len) != 0 || (path[root_len] != PATHSEP) ||
	    !File_EndsWithSeparator(path) || !GemDOS_HostPathInside(arg.drive, path, true)) {
		SetResult(GEMDOS_EPTHNF);
		return Outcome::Handled;
	}
	snprintf(drive.current, sizeof drive.current, "%s", path);
	SetResult(GEMDOS_EOK);
	return Outcome::Handled;
}

Outcome Dgetpath(uint32_t params)
{
	const uint32_t buffer = ParamLong(params, 0);
	const int drive = DriveOfWord(ParamWord(params, 4));
	if (!GemDOS_IsDriveEmulated(drive))
		return Outcome::Tos;
	HardDiskLed();
	const GemdosHostDrive &d = *(*GemdosDrives)[static_cast<size_t>(drive - 2)];
	char text[CALL_PATH_MAX];
	snprintf(text, sizeof text, "%s", d.current + strlen(d.root));
	File_StripTrailingSeparators(text);
	for (char *c = text; *c != '\0'; c++)
		if (*c == PATHSEP)
			*c = '\\';
	const uint32_t length = static_cast<uint32_t>(strlen(text));
	if (!InRam(buffer, length + 1)) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Dgetpath() failed due to invalid RAM range 0x%x+%i\n",
		              buffer, static_cast<int>(length + 1));
		SetResult(GEMDOS_ERANGE);
		return Outcome::Handled;
	}
	for (uint32_t i = 0; i <= length; i++)
		STMemory_WriteByte(buffer + i, static_cast<uint8_t>(text[i]));
	LOG_TRACE(TRACE_OS_GEMDOS, "-> '%s'\n", text);
	SetResult(GEMDOS_EOK);
	return Outcome::Handled;
}

/*-----------------------------------------------------------------------*/
/* File calls */

const char *const OpenModeNames[4] = {"read-only", "write-only", "read/write", "read/write"};

Outcome Fcreate(uint32_t params)
{
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 0), &arg))
		return Outcome::Tos;
	const uint16_t attribute = ParamWord(params, 4);
	HardDiskLed();
	if (attribute == 8) {
		Log_Throttled(gemdos_label_lines, LOG_WARN,
		              "Warning: Dovrin doesn't support GEMDOS volume label setting\n(for '%s')\n", arg.name);
		SetResult(GEMDOS_EFILNF);
		return Outcome::Handled;
	}
	if (WriteProtected()) {
		Log_Throttled(gemdos_prevented_lines, LOG_WARN, "PREVENTED: GEMDOS Fcreate(\"%s\")\n", arg.name);
		SetResult(GEMDOS_EWRPRO);
		return Outcome::Handled;
	}
	char path[CALL_PATH_MAX];
	if (!HostPathOf(arg, path, sizeof path))
		return Outcome::Handled;
	const int slot = FreeSlot();
	if (slot < 0) {
		SetResult(GEMDOS_ENHNDL);
		return Outcome::Handled;
	}
	if (!Reach(arg.drive, path, true)) {
		SetResult(GEMDOS_EACCDN);
		return Outcome::Handled;
	}
	FILE *file = OpenRegularFile(path, true, true);
	if (file == nullptr) {
		OpenFailed(errno, path, nullptr);
		return Outcome::Handled;
	}
	if (attribute & 0x01)
		fchmod(fileno(file), S_IRUSR | S_IRGRP | S_IROTH);
	FileSlot &s = Slots[slot];
	s.used = true;
	s.owner = CurrentBasepage();
	s.file = file;
	snprintf(s.path, sizeof s.path, "%s", path);
	SetResult(slot + BASE_HANDLE);
	LOG_TRACE(TRACE_OS_GEMDOS, "-> FD %d (%s)\n", slot + BASE_HANDLE, (attribute & 0x01) ? "read-only" : "read/write");
	return Outcome::Handled;
}

Outcome Fopen(uint32_t params)
{
	constexpr uint64_t traces = TRACE_OS_GEMDOS | TRACE_OS_BASE;
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 0), &arg)) {
		if (arg.terminated)
			TOS_NoteDesktopFileOnTosDrive(arg.name, arg.drive);
		LOG_TRACE(traces, "-> to TOS\n");
		return Outcome::Tos;
	}
	const int mode = ParamWord(params, 4) & 3;
	HardDiskLed();
	const int slot = FreeSlot();
	if (slot < 0) {
		SetResult(GEMDOS_ENHNDL);
		return Outcome::Handled;
	}
	FileSlot &s = Slots[slot];
	const char *opened;
	if (FILE *autostart = TOS_MatchAutostartFile(arg.name)) {
		s.file = autostart;
		snprintf(s.path, sizeof s.path, "%.255s", arg.name);
		opened = "read-only";
	} else {
		char path[CALL_PATH_MAX];
		if (!HostPathOf(arg, path, sizeof path))
			return Outcome::Handled;
		if (!Reach(arg.drive, path, true)) {
			SetResult(GEMDOS_EACCDN);
			return Outcome::Handled;
		}
		struct stat st;
		const bool writable = stat(path, &st) != 0 || (st.st_mode & S_IWUSR) != 0;
		const bool read_write = mode != 0 && !WriteProtected() && writable;
		opened = read_write ? "read+write" : "read-only";
		FILE *file = OpenRegularFile(path, read_write, false);
		if (file == nullptr) {
			OpenFailed(errno, path, OpenModeNames[mode]);
			return Outcome::Handled;
		}
		s.file = file;
		snprintf(s.path, sizeof s.path, "%s", path);
	}
	s.used = true;
	s.owner = CurrentBasepage();
	if (ProgramLoading) {
		ProgramLoading = false;
		Symbols_ProgramStarted(s.path);
	}
	SetResult(slot + BASE_HANDLE);
	LOG_TRACE(traces, "-> FD %d (%s -> %s)\n", slot + BASE_HANDLE, OpenModeNames[mode], opened);
	return Outcome::Handled;
}

Outcome Fclose(uint32_t params)
{
	const int slot = GemDOS_HandleToSlot(ParamWord(params, 0));
	if (slot < 0)
		return Outcome::Tos;
	HardDiskLed();
	ClearSlot(slot);
	SetResult(GEMDOS_EOK);
	return Outcome::Handled;
}

// Bytes from the position to the end of the host file; false on a failure
bool BytesLeft(FILE *file, uint32_t *left)
{
	const off_t position = ftello(file);
	if (position < 0 || fseeko(file, 0, SEEK_END) != 0)
		return false;
	const off_t end = ftello(file);
	if (end < 0 || fseeko(file, position, SEEK_SET) != 0)
		return false;
	const off_t n = end > position ? end - position : 0;
	*left = n > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
	return true;
}

Outcome Fread(uint32_t params)
{
	const int slot = GemDOS_HandleToSlot(ParamWord(params, 0));
	if (slot < 0)
		return Outcome::Tos;
	const int32_t count = static_cast<int32_t>(ParamLong(params, 2));
	const uint32_t buffer = ParamLong(params, 6);
	HardDiskLed();
	FileSlot &s = Slots[slot];
	if (TosImageVersion < 0x0400 && count < 0) {
		SetResult(GEMDOS_ERROR);
		return Outcome::Handled;
	}
	uint32_t left = 0;
	if (!BytesLeft(s.file, &left)) {
		SetResult(GEMDOS_ESEEK);
		return Outcome::Handled;
	}
	const uint32_t n = std::min(static_cast<uint32_t>(count), left);
	if (n == 0) {
		SetResult(0);
		return Outcome::Handled;
	}
	if (!InRam(buffer, n)) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Fread() failed due to invalid RAM range 0x%x+%i\n", buffer,
		              static_cast<int>(n));
		SetResult(GEMDOS_ERANGE);
		return Outcome::Handled;
	}
	M68000_FlushCaches(buffer, n);
	const size_t got = fread(STMemory_AddrToHostPtr(buffer), 1, n, s.file);
	if (got < n && ferror(s.file)) {
		const int error = errno;
		clearerr(s.file);
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS failed to read from '%s'\n", s.path);
		SetResult(MapErrno(error, ErrorTable::File));
		return Outcome::Handled;
	}
	SetResult(static_cast<int32_t>(got));
	return Outcome::Handled;
}

Outcome Fwrite(uint32_t params)
{
	const int slot = GemDOS_HandleToSlot(ParamWord(params, 0));
	if (slot < 0)
		return Outcome::Tos;
	const uint32_t count = ParamLong(params, 2);
	const uint32_t buffer = ParamLong(params, 6);
	HardDiskLed();
	FileSlot &s = Slots[slot];
	if (WriteProtected()) {
		Log_Throttled(gemdos_prevented_lines, LOG_WARN, "PREVENTED: GEMDOS Fwrite(%d,...)\n", slot);
		SetResult(GEMDOS_EWRPRO);
		return Outcome::Handled;
	}
	if (!InRam(buffer, count)) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Fwrite() failed due to invalid RAM range 0x%x+%i\n", buffer,
		              static_cast<int>(count));
		SetResult(GEMDOS_ERANGE);
		return Outcome::Handled;
	}
	// Written past the stream at the file's position, which then moves on
	// by what reached the file. A full disk takes part of a write: like
	// TOS, the call returns fewer bytes than asked, and the rest is gone,
	// never written later; only a write of which nothing reached the file
	// fails.
	const int fd = fileno(s.file);
	const off_t at = fd >= 0 && fflush(s.file) == 0 ? ftello(s.file) : -1;
	if (at < 0) {
		const int error = fd < 0 ? EBADF : errno;
		clearerr(s.file);
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS failed to write to '%s'\n", s.path);
		SetResult(MapErrno(error, ErrorTable::File));
		return Outcome::Handled;
	}
	const size_t written = count != 0 ? HostFs_WriteAt(fd, STMemory_AddrToHostPtr(buffer), count, at) : 0;
	const int error = errno;
	if (written != 0 && fseeko(s.file, at + static_cast<off_t>(written), SEEK_SET) != 0)
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GemDOS_Write: %s\n", strerror(errno));
	if (written < count) {
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS failed to write to '%s'\n", s.path);
		if (written == 0) {
			SetResult(MapErrno(error, ErrorTable::File));
			return Outcome::Handled;
		}
	}
	SetResult(static_cast<int32_t>(written));
	return Outcome::Handled;
}

Outcome Fseek(uint32_t params)
{
	const int32_t offset = static_cast<int32_t>(ParamLong(params, 0));
	const int slot = GemDOS_HandleToSlot(ParamWord(params, 4));
	if (slot < 0)
		return Outcome::Tos;
	const uint16_t mode = ParamWord(params, 6);
	HardDiskLed();
	FILE *file = Slots[slot].file;
	const off_t old = ftello(file);
	if (fseeko(file, 0, SEEK_END) != 0) {
		SetResult(GEMDOS_ESEEK);
		return Outcome::Handled;
	}
	const off_t end = ftello(file);
	int64_t target;
	switch (mode) {
	case 0: target = offset; break;
	case 1: target = int64_t{old} + offset; break;
	case 2: target = int64_t{end} + offset; break;
	default: target = -1; break;
	}
	if (target < 0 || target > end) {
		if (fseeko(file, old, SEEK_SET) != 0)
			Log_Throttled(gemdos_host_lines, LOG_WARN, "GemDOS_LSeek: %s\n", strerror(errno));
		SetResult(GEMDOS_ERANGE);
		return Outcome::Handled;
	}
	if (fseeko(file, static_cast<off_t>(target), SEEK_SET) != 0)
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GemDOS_LSeek: %s\n", strerror(errno));
	SetResult(static_cast<int32_t>(target));
	return Outcome::Handled;
}

Outcome Fattrib(uint32_t params)
{
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 0), &arg))
		return Outcome::Tos;
	const uint16_t set = ParamWord(params, 4);
	const uint16_t attribute = ParamWord(params, 6);
	HardDiskLed();
	char path[CALL_PATH_MAX];
	if (!HostPathOf(arg, path, sizeof path))
		return Outcome::Handled;
	if (attribute == 8) {
		Log_Throttled(gemdos_label_lines, LOG_WARN,
		              "Warning: Dovrin doesn't support GEMDOS volume label setting\n(for '%s')\n", path);
		SetResult(GEMDOS_EFILNF);
		return Outcome::Handled;
	}
	struct stat st;
	if (!Reach(arg.drive, path, true) || stat(path, &st) != 0) {
		SetResult(GEMDOS_EFILNF);
		return Outcome::Handled;
	}
	if (set == 0) {
		SetResult(AttributeOf(st));
		return Outcome::Handled;
	}
	if (Config.HardDisk.nWriteProtection == 1 || Config.HardDisk.nWriteProtection == 2) {
		Log_Throttled(gemdos_prevented_lines, LOG_WARN, "PREVENTED: GEMDOS Fattrib(\"%s\",...)\n", arg.name);
		SetResult(GEMDOS_EWRPRO);
		return Outcome::Handled;
	}
	const bool is_dir = S_ISDIR(st.st_mode);
	if ((attribute & 0x10) && !is_dir) {
		SetResult(GEMDOS_EPTHNF);
		return Outcome::Handled;
	}
	if (!(attribute & 0x10) && is_dir) {
		SetResult(GEMDOS_EFILNF);
		return Outcome::Handled;
	}
	const mode_t mode = (attribute & 0x01) ? (S_IRUSR | S_IRGRP | S_IROTH) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
	if (chmod(path, mode | (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) != 0) {
		const int error = errno;
		LOG_TRACE(TRACE_OS_GEMDOS, "-> ERROR (errno = %d)\n", error);
		int32_t code = MapErrno(error, ErrorTable::File);
		if (error == ENOENT && (attribute & 0x10))
			code = GEMDOS_EPTHNF;
		SetResult(code);
		return Outcome::Handled;
	}
	SetResult(attribute);
	return Outcome::Handled;
}

Outcome Fforce(uint32_t params)
{
	const uint16_t a = ParamWord(params, 0), b = ParamWord(params, 2);
	const uint16_t standard = std::min(a, b), other = std::max(a, b);
	const int slot = GemDOS_HandleToSlot(other);
	if (slot < 0)
		return Outcome::Tos;
	if (standard >= FORCED_HANDLES) {
		Log_Throttled(gemdos_handle_lines, LOG_WARN, "Warning: forcing of non-standard %d (> %d) handle ignored.\n",
		              standard, FORCED_HANDLES);
		return Outcome::Tos;
	}
	Forced[standard] = ForcedHandle{slot, CurrentBasepage()};
	SetResult(GEMDOS_EOK);
	return Outcome::Handled;
}

Outcome Frename(uint32_t params)
{
	NameArg from, to;
	if (!NameOnHostDrive(ParamLong(params, 2), &from) || !NameOnHostDrive(ParamLong(params, 6), &to))
		return Outcome::Tos;
	HardDiskLed();
	if (WriteProtected()) {
		Log_Throttled(gemdos_prevented_lines, LOG_WARN, "PREVENTED: GEMDOS Frename(\"%s\", \"%s\")\n", from.name,
		              to.name);
		SetResult(GEMDOS_EWRPRO);
		return Outcome::Handled;
	}
	char old_path[CALL_PATH_MAX], new_path[CALL_PATH_MAX];
	if (!HostPathOf(from, old_path, sizeof old_path) || !HostPathOf(to, new_path, sizeof new_path))
		return Outcome::Handled;
	// The entry renamed must itself resolve inside, as one opened does: a
	// link that leads out of the folder (or nowhere) is only listed and
	// removed, never moved to a name of the guest's choosing, where the
	// host could write through it.
	if (!Reach(from.drive, old_path, false) || !Reach(from.drive, old_path, true) ||
	    !Reach(to.drive, new_path, false)) {
		SetResult(GEMDOS_EACCDN);
		return Outcome::Handled;
	}
	// As on TOS, an existing entry of the new name is not replaced: the host
	// rename would silently delete it.
	struct stat st;
	if (lstat(new_path, &st) == 0 && strcmp(old_path, new_path) != 0) {
		SetResult(GEMDOS_EACCDN);
		return Outcome::Handled;
	}
	SetResult(rename(old_path, new_path) == 0 ? GEMDOS_EOK : MapErrno(errno, ErrorTable::File));
	return Outcome::Handled;
}

Outcome Fdatime(uint32_t params)
{
	const uint32_t buffer = ParamLong(params, 0);
	const int slot = GemDOS_HandleToSlot(ParamWord(params, 4));
	if (slot < 0)
		return Outcome::Tos;
	const uint16_t set = ParamWord(params, 6);
	FileSlot &s = Slots[slot];
	struct stat st;
	if (set == 1) {
		if (WriteProtected()) {
			Log_Throttled(gemdos_prevented_lines, LOG_WARN, "PREVENTED: GEMDOS Fdatime(,%d,)\n", slot);
			SetResult(GEMDOS_EWRPRO);
			return Outcome::Handled;
		}
		fflush(s.file);
		const uint16_t time_word = STMemory_ReadWord(buffer), date_word = STMemory_ReadWord(buffer + 2);
		struct tm tm {};
		tm.tm_sec = (time_word & 0x1F) * 2;
		tm.tm_min = (time_word >> 5) & 0x3F;
		tm.tm_hour = time_word >> 11;
		tm.tm_mday = date_word & 0x1F;
		tm.tm_mon = ((date_word >> 5) & 0x0F) - 1;
		tm.tm_year = 80 + (date_word >> 9);
		tm.tm_isdst = -1;
		const time_t t = mktime(&tm);
		struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
		if (fstat(fileno(s.file), &st) != 0 || t == static_cast<time_t>(-1) ||
		    futimens(fileno(s.file), times) != 0) {
			SetResult(GEMDOS_EACCDN);
			return Outcome::Handled;
		}
		SetResult(GEMDOS_EOK);
		return Outcome::Handled;
	}
	if (fstat(fileno(s.file), &st) != 0) {
		SetResult(GEMDOS_ERROR);
		return Outcome::Handled;
	}
	uint16_t time_word, date_word;
	DateTimeOf(st.st_mtime, s.path, &time_word, &date_word);
	if (!InRam(buffer, 4)) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Fdatime() failed due to invalid RAM range 0x%x+%i\n",
		              buffer, 4);
		SetResult(GEMDOS_ERANGE);
		return Outcome::Handled;
	}
	STMemory_WriteWord(buffer, time_word);
	STMemory_WriteWord(buffer + 2, date_word);
	SetResult(GEMDOS_EOK);
	return Outcome::Handled;
}

/*-----------------------------------------------------------------------*/
/* Searches */

Outcome Fsetdta(uint32_t params)
{
	DtaAddress = ParamLong(params, 0);
	DtaValid = InRam(DtaAddress, DTA_SIZE);
	if (!DtaValid) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Fsetdta() failed due to invalid DTA address 0x%x\n",
		              DtaAddress);
		DtaAddress = 0;
	}
	return Outcome::Tos;
}

// The current process's DTA; false (with the warning) when it is not in RAM
bool TakeDta(const char *call)
{
	DtaAddress = STMemory_ReadLong(CurrentBasepage() + BASEPAGE_DTA);
	DtaValid = InRam(DtaAddress, DTA_SIZE);
	if (!DtaValid) {
		Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS %s() failed due to invalid DTA address 0x%x\n", call,
		              DtaAddress);
		DtaAddress = 0;
	}
	return DtaValid;
}

void PutDtaName(const char *name)
{
	for (uint32_t i = 0; i < 14; i++) {
		STMemory_WriteByte(DtaAddress + 30 + i, static_cast<uint8_t>(name[i]));
		if (name[i] == '\0')
			break;
	}
}

} // namespace

int GemDOS_FillDta(int drive, const char *directory, const char *entry)
{
	char path[CALL_PATH_MAX];
	const int n = snprintf(path, sizeof path, "%s%c%s", directory, PATHSEP, entry);
	if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
		// A cut path would name another entry.
		Log_Throttled(gemdos_host_lines, LOG_WARN, "GEMDOS: host path of '%s' in '%s' is longer than %d characters.\n",
		              entry, directory, static_cast<int>(CALL_PATH_MAX - 1));
		return -1;
	}
	struct stat st;
	// An entry that leads outside the drive shows itself, not its target.
	const bool inside = Reach(drive, path, true);
	if ((inside ? stat(path, &st) : lstat(path, &st)) != 0) {
		Log_Throttled(gemdos_host_lines, LOG_WARN, "%s: %s\n", path, strerror(errno));
		return -1;
	}
	if (!DtaValid)
		return -2;
	const uint8_t attribute = AttributeOf(st);
	if (attribute != 0 && (attribute & (LastSearchAttribute | 0x21)) == 0)
		return 1;
	uint16_t time_word, date_word;
	DateTimeOf(st.st_mtime, path, &time_word, &date_word);
	M68000_FlushDataCache(DtaAddress, DTA_SIZE);
	// The host's own name reaches the entry; TOS sees its composed form.
	char shown[FILE_PATH_MAX];
	Str_PrecomposeUtf8(entry, shown);
	char tos_name[14];
	Str_ToTosName(shown, tos_name);
	PutDtaName(tos_name);
	STMemory_WriteLong(DtaAddress + 26, st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size));
	STMemory_WriteWord(DtaAddress + 22, time_word);
	STMemory_WriteWord(DtaAddress + 24, date_word);
	STMemory_WriteByte(DtaAddress + 21, attribute);
	return 0;
}

namespace {

// Host names that become the same 8.3 name are one name to TOS: it sees
// both in a listing but reaches only one of them by that name. One warning
// per folder names them.
void WarnSameTosNames(const SearchRecord &r)
{
	if (r.entries.size() < 2 || SameNameFolders.count(r.directory) != 0)
		return;
	std::map<std::string, std::vector<const std::string *>> by_tos_name;
	for (const std::string &entry : r.entries) {
		char shown[FILE_PATH_MAX], tos_name[14];
		Str_PrecomposeUtf8(entry.c_str(), shown);
		Str_ToTosName(shown, tos_name);
		by_tos_name[tos_name].push_back(&entry);
	}
	std::string list;
	for (const auto &[tos_name, names] : by_tos_name) {
		if (names.size() < 2)
			continue;
		list += list.empty() ? "" : "; ";
		list += tos_name + " <-";
		for (const std::string *name : names)
			list += " '" + *name + "'";
	}
	if (list.empty())
		return;
	SameNameFolders.insert(r.directory);
	constexpr size_t LIST_MAX = 1000;
	if (list.size() > LIST_MAX)
		list = list.substr(0, LIST_MAX) + " ...";
	Log_Print(LOG_WARN, "GEMDOS: host names in '%s' share their 8.3 names, TOS reaches one of each: %s\n",
	          r.directory, list.c_str());
}

// The next entry of the DTA's search; false lets TOS have the call.
Outcome Fsnext(uint32_t)
{
	if (!TakeDta("Fsnext")) {
		SetResult(GEMDOS_EINTRN);
		return Outcome::Handled;
	}
	if (STMemory_ReadLong(DtaAddress + 2) != DTA_MARKER)
		return Outcome::Tos;
	HardDiskLed();
	SearchRecord &r = Searches[STMemory_ReadByte(DtaAddress + 1)];
	if (LastSearchAttribute == 8) {
		SetResult(GEMDOS_ENMFIL);
		return Outcome::Handled;
	}
	while (r.used && r.next < r.count) {
		const std::string &entry = r.entries[static_cast<size_t>(r.next++)];
		const int filled = GemDOS_FillDta(r.drive, r.directory, entry.c_str());
		if (filled == 0) {
			SetResult(GEMDOS_EOK);
			return Outcome::Handled;
		}
		// One entry that cannot be examined (gone since Fsfirst, or too
		// long a path) is passed over; the listing goes on while its folder
		// is there.
		if (filled == -1 && HostFs_IsDirectory(r.directory))
			continue;
		if (filled < 0) {
			Log_Throttled(gemdos_range_lines, LOG_WARN, "GEMDOS Fsnext(): Error setting DTA.\n");
			SetResult(GEMDOS_EINTRN);
			return Outcome::Handled;
		}
	}
	SetResult(GEMDOS_ENMFIL);
	return Outcome::Handled;
}

Outcome Fsfirst(uint32_t params)
{
	LastSearchAttribute = ParamWord(params, 4);
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 0), &arg))
		return Outcome::Tos;
	HardDiskLed();
	char path[CALL_PATH_MAX];
	if (!HostPathOf(arg, path, sizeof path))
		return Outcome::Handled;
	if (!TakeDta("Fsfirst")) {
		SetResult(GEMDOS_EINTRN);
		return Outcome::Handled;
	}
	M68000_FlushDataCache(DtaAddress, DTA_SIZE);
	STMemory_WriteWord(DtaAddress, static_cast<uint16_t>(CurrentSearch));
	STMemory_WriteLong(DtaAddress + 2, DTA_MARKER);

	SearchRecord &r = Searches[CurrentSearch];
	r.entries.clear();
	r.count = r.next = 0;
	r.used = true;
	r.drive = arg.drive;

	if (LastSearchAttribute == 8) {
		char label[14];
		snprintf(label, sizeof label, "EMULATED.00%c", '0' + arg.drive);
		PutDtaName(label);
		SetResult(GEMDOS_EOK);
		return Outcome::Handled;
	}

	const char *sep = strrchr(path, PATHSEP);
	const char *pattern = sep != nullptr ? sep + 1 : path;
	if (sep == nullptr || sep == path)
		r.directory[0] = '\0';
	else
		snprintf(r.directory, sizeof r.directory, "%.*s", static_cast<int>(sep - path), path);

	struct stat st;
	if (!Reach(arg.drive, r.directory, true) || stat(r.directory, &st) != 0 || !S_ISDIR(st.st_mode)) {
		SetResult(GEMDOS_EPTHNF);
		return Outcome::Handled;
	}
	ScanDirEntry **list = nullptr;
	const int count = HostFs_ScanDir(r.directory, &list, nullptr, HostFs_AlphaSort);
	if (count < 0) {
		SetResult(GEMDOS_EFILNF);
		return Outcome::Handled;
	}
	// The record keeps the host's own names: a decomposed UTF-8 name is
	// matched and shown composed, but examined as the host has it.
	for (int i = 0; i < count; i++) {
		char name[sizeof list[i]->d_name];
		Str_PrecomposeUtf8(list[i]->d_name, name);
		if (GemDOS_MatchName(pattern, name))
			r.entries.emplace_back(list[i]->d_name);
		free(list[i]);
	}
	free(list);
	r.count = static_cast<int32_t>(r.entries.size());
	WarnSameTosNames(r);
	if (r.count == 0) {
		r.entries.clear();
		SetResult(GEMDOS_EFILNF);
		return Outcome::Handled;
	}
	Fsnext(params);
	CurrentSearch = (CurrentSearch + 1) % SEARCH_RECORDS;
	return Outcome::Handled;
}

/*-----------------------------------------------------------------------*/
/* Programs */

// The loader's own Pexec 4 of the program it loaded (the call returns into
// the cartridge, as the trap's exception frame says): noted for the
// program's end.
void NoteLoaderStart(uint32_t params)
{
	const uint32_t caller_pc = STMemory_ReadLong(m68k_areg(7) + 2);
	if (caller_pc < CARTRIDGE_START || caller_pc >= CARTRIDGE_START + CARTRIDGE_SIZE)
		return;
	const LoaderStart start{ParamLong(params, 6), params + 2};
	std::erase_if(LoaderStarts, [&](const LoaderStart &s) { return s.basepage == start.basepage; });
	if (LoaderStarts.size() == LOADER_STARTS_MAX)
		LoaderStarts.erase(LoaderStarts.begin());
	LoaderStarts.push_back(start);
}

// The current process ends; `gives_back` unless it stays resident. A
// program of the loader's Pexec 4 that gives its memory back has its
// basepage written into that call's name field, while the call is still
// the one the loader made (a start whose end was never seen may have left
// its record behind).
void LoaderStartEnds(bool gives_back)
{
	const uint32_t basepage = CurrentBasepage();
	for (auto it = LoaderStarts.begin(); it != LoaderStarts.end(); ++it) {
		if (it->basepage != basepage)
			continue;
		const uint32_t field = it->name_field;
		LoaderStarts.erase(it);
		if (gives_back && InRam(field - 4, 16) && STMemory_ReadWord(field - 4) == 0x4B &&
		    STMemory_ReadWord(field - 2) == 4 && STMemory_ReadLong(field) == 0 &&
		    STMemory_ReadLong(field + 4) == basepage)
			STMemory_WriteLong(field, basepage);
		return;
	}
}

Outcome Pexec(uint32_t params)
{
	const uint16_t mode = ParamWord(params, 0);
	if (mode == 4)
		NoteLoaderStart(params);
	if (mode != 0 && mode != 3)
		return Outcome::Tos;
	NameArg arg;
	if (!NameOnHostDrive(ParamLong(params, 2), &arg))
		return Outcome::Tos;
	// The cartridge program loads it through our own file calls; the first
	// Fopen after this is the program's.
	ProgramLoading = true;
	return Outcome::LoadProgram;
}

// Program termination: the process's files and forced handles go.
void ProcessEnds()
{
	const uint32_t basepage = CurrentBasepage();
	int closed = 0, unforced = 0;
	// The forced handles first: closing a slot also drops those naming it.
	for (ForcedHandle &f : Forced) {
		if (f.slot >= 0 && f.owner == basepage) {
			f = ForcedHandle{-1, 0};
			unforced++;
		}
	}
	for (int i = 0; i < FILE_SLOTS; i++) {
		if (Slots[i].used && Slots[i].owner == basepage) {
			ClearSlot(i);
			closed++;
		}
	}
	if (closed != 0 || unforced != 0)
		Log_Throttled(gemdos_handle_lines, LOG_WARN,
		              "Closing %d & unforcing %d file handle(s) remaining at program 0x%x exit.\n", closed, unforced,
		              basepage);
}

Outcome Pterm(uint32_t)
{
	ProcessEnds();
	LoaderStartEnds(true);
	Symbols_ProgramEnded();
	return Outcome::Tos;
}

Outcome Ptermres(uint32_t)
{
	ProcessEnds();
	LoaderStartEnds(false);
	return Outcome::Tos;
}

Outcome Dsetdrv(uint32_t params)
{
	GemdosCurrentDrive = ParamWord(params, 0);
	return Outcome::Tos;
}

/*-----------------------------------------------------------------------*/
/* Dispatch and trace lines */

constexpr uint16_t CALL_COUNT = 0x58;

using CallHandler = Outcome (*)(uint32_t params);
struct CallRow {
	uint16_t number;
	CallHandler handler;
};
constexpr CallRow CallRows[] = {
	{0x00, Pterm},   {0x0E, Dsetdrv},  {0x1A, Fsetdta}, {0x31, Ptermres}, {0x36, Dfree},   {0x39, Dcreate},
	{0x3A, Ddelete}, {0x3B, Dsetpath}, {0x3C, Fcreate}, {0x3D, Fopen},    {0x3E, Fclose},  {0x3F, Fread},
	{0x40, Fwrite},  {0x41, Fdelete},  {0x42, Fseek},   {0x43, Fattrib},  {0x46, Fforce},  {0x47, Dgetpath},
	{0x4B, Pexec},   {0x4C, Pterm},    {0x4E, Fsfirst}, {0x4F, Fsnext},   {0x56, Frename}, {0x57, Fdatime},
};
constexpr auto CallTable = [] {
	std::array<CallHandler, CALL_COUNT> table{};
	for (const CallRow &row : CallRows)
		table[row.number] = row.handler;
	return table;
}();

constexpr const char *CallNames[CALL_COUNT] = {
	"Pterm0",  "Cconin",   "Cconout",  "Cauxin",   "Cauxout",  "Cprnout", "Crawio",  "Crawcin",  // 0x00
	"Cnecin",  "Cconws",   "Cconrs",   "Cconis",   "-",        "-",       "Dsetdrv", "-",        // 0x08
	"Cconos",  "Cprnos",   "Cauxis",   "Cauxos",   "Maddalt",  "Srealloc", "-",      "-",        // 0x10
	"-",       "Dgetdrv",  "Fsetdta",  "-",        "-",        "-",       "-",       "-",        // 0x18
	"Super",   "-",        "-",        "-",        "-",        "-",       "-",       "-",        // 0x20
	"-",       "-",        "Tgetdate", "Tsetdate", "Tgettime", "Tsettime", "-",      "Fgetdta",  // 0x28
	"Sversion", "Ptermres", "-",       "-",        "-",        "-",       "Dfree",   "-",        // 0x30
	"-",       "Dcreate",  "Ddelete",  "Dsetpath", "Fcreate",  "Fopen",   "Fclose",  "Fread",    // 0x38
	"Fwrite",  "Fdelete",  "Fseek",    "Fattrib",  "Mxalloc",  "Fdup",    "Fforce",  "Dgetpath", // 0x40
	"Malloc",  "Mfree",    "Mshrink",  "Pexec",    "Pterm",    "-",       "Fsfirst", "Fsnext",   // 0x48
	"-",       "-",        "-",        "-",        "-",        "-",       "Frename", "Fdatime",  // 0x50
};

const char *CallName(uint16_t number) { return number < CALL_COUNT ? CallNames[number] : "MiNT?"; }

// How the generic trace line shows a call's arguments
enum class ArgShape : uint8_t { Other, None, Word, Long };
constexpr auto ArgShapes = [] {
	std::array<ArgShape, CALL_COUNT> shapes{};
	for (uint16_t n : {0x01, 0x03, 0x07, 0x08, 0x0B, 0x10, 0x11, 0x12, 0x13, 0x19, 0x2A, 0x2C, 0x2F, 0x30})
		shapes[n] = ArgShape::None;
	for (uint16_t n : {0x02, 0x04, 0x05, 0x06, 0x2B, 0x2D, 0x45})
		shapes[n] = ArgShape::Word;
	for (uint16_t n : {0x09, 0x0A, 0x20, 0x48, 0x49})
		shapes[n] = ArgShape::Long;
	return shapes;
}();

// The name argument at a parameter, for a trace line
std::string TraceName(uint32_t params, uint32_t offset)
{
	char name[FILE_PATH_MAX];
	GuestString(ParamLong(params, offset), name, sizeof name);
	return name;
}

void TraceCall(uint16_t n, uint32_t params)
{
	const bool base_call = n == 0x00 || n == 0x31 || n == 0x4C || n == 0x3D || n == 0x3E || n == 0x4B;
	if (!Traced(base_call ? TRACE_OS_GEMDOS | TRACE_OS_BASE : TRACE_OS_GEMDOS))
		return;
	const uint32_t pc = Pc();
	auto w = [params](uint32_t o) { return ParamWord(params, o); };
	auto l = [params](uint32_t o) { return ParamLong(params, o); };
	FILE *f = TraceFile;
	switch (n) {
	case 0x00: fprintf(f, "GEMDOS 0x00 Pterm0() at PC 0x%X\n", pc); break;
	case 0x0E: fprintf(f, "GEMDOS 0x0E Dsetdrv(0x%x) at PC=0x%X\n", w(0), pc); break;
	case 0x14: fprintf(f, "GEMDOS 0x14 Maddalt(0x%X, 0x%X) at PC 0x%X\n", l(0), l(4), pc); break;
	case 0x1A: fprintf(f, "GEMDOS 0x1A Fsetdta(0x%x) at PC 0x%X\n", l(0), pc); break;
	case 0x31:
		fprintf(f, "GEMDOS 0x31 Ptermres(0x%X, %hd) at PC 0x%X\n", l(0), static_cast<int16_t>(w(4)), pc);
		break;
	case 0x36: fprintf(f, "GEMDOS 0x36 Dfree(0x%x, %i) at PC 0x%X\n", l(0), w(4), pc); break;
	case 0x39: fprintf(f, "GEMDOS 0x39 Dcreate(\"%s\") at PC 0x%X\n", TraceName(params, 0).c_str(), pc); break;
	case 0x3A: fprintf(f, "GEMDOS 0x3A Ddelete(\"%s\") at PC 0x%X\n", TraceName(params, 0).c_str(), pc); break;
	case 0x3B: fprintf(f, "GEMDOS 0x3B Dsetpath(\"%s\") at PC 0x%X\n", TraceName(params, 0).c_str(), pc); break;
	case 0x3C:
		fprintf(f, "GEMDOS 0x3C Fcreate(\"%s\", 0x%x) at PC 0x%X\n", TraceName(params, 0).c_str(), w(4), pc);
		break;
	case 0x3D:
		fprintf(f, "GEMDOS 0x3D Fopen(\"%s\", %s) at PC=0x%X\n", TraceName(params, 0).c_str(),
		        OpenModeNames[w(4) & 3], pc);
		break;
	case 0x3E: fprintf(f, "GEMDOS 0x3E Fclose(%i) at PC 0x%X\n", w(0), pc); break;
	case 0x3F: fprintf(f, "GEMDOS 0x3F Fread(%i, %i, 0x%x) at PC 0x%X\n", w(0), static_cast<int>(l(2)), l(6), pc); break;
	case 0x40: fprintf(f, "GEMDOS 0x40 Fwrite(%i, %i, 0x%x) at PC 0x%X\n", w(0), static_cast<int>(l(2)), l(6), pc); break;
	case 0x41: fprintf(f, "GEMDOS 0x41 Fdelete(\"%s\") at PC 0x%X\n", TraceName(params, 0).c_str(), pc); break;
	case 0x42:
		fprintf(f, "GEMDOS 0x42 Fseek(%li, %i, %i) at PC 0x%X\n", static_cast<long>(static_cast<int32_t>(l(0))), w(4),
		        w(6), pc);
		break;
	case 0x43:
		fprintf(f, "GEMDOS 0x43 Fattrib(\"%s\", %d, 0x%x) at PC 0x%X\n", TraceName(params, 0).c_str(), w(4), w(6), pc);
		break;
	case 0x44: fprintf(f, "GEMDOS 0x44 Mxalloc(0x%X, 0x%hX) at PC 0x%X\n", l(0), w(4), pc); break;
	case 0x46: fprintf(f, "GEMDOS 0x46 Fforce(%d, %d) at PC 0x%X\n", w(0), w(2), pc); break;
	case 0x47: fprintf(f, "GEMDOS 0x47 Dgetpath(0x%x, %i) at PC 0x%X\n", l(0), w(4), pc); break;
	case 0x4A: fprintf(f, "GEMDOS 0x4A Mshrink(0x%X, 0x%X) at PC 0x%X\n", l(2), l(6), pc); break;
	case 0x4B:
		if (w(0) == 0 || w(0) == 3) {
			char line[128];
			const uint32_t cmdline = l(6);
			const int length = STMemory_ReadByte(cmdline);
			int i = 0;
			for (; i < length && i < static_cast<int>(sizeof line) - 1; i++)
				line[i] = static_cast<char>(STMemory_ReadByte(cmdline + 1 + static_cast<uint32_t>(i)));
			line[i] = '\0';
			fprintf(f, "GEMDOS 0x4B Pexec(%i, \"%s\", [%d]\"%s\", 0x%x) at PC 0x%X\n", w(0),
			        TraceName(params, 2).c_str(), length, line, l(10), pc);
		} else {
			fprintf(f, "GEMDOS 0x4B Pexec(%i, 0x%x, 0x%x, 0x%x) at PC 0x%X\n", w(0), l(2), l(6), l(10), pc);
		}
		break;
	case 0x4C: fprintf(f, "GEMDOS 0x4C Pterm(%hd) at PC 0x%X\n", static_cast<int16_t>(w(0)), pc); break;
	case 0x4E:
		fprintf(f, "GEMDOS 0x4E Fsfirst(\"%s\", 0x%x) at PC 0x%X\n", TraceName(params, 0).c_str(), w(4), pc);
		break;
	case 0x4F: fprintf(f, "GEMDOS 0x4F Fsnext() at PC 0x%X\n", pc); break;
	case 0x56:
		fprintf(f, "GEMDOS 0x56 Frename(\"%s\", \"%s\") at PC 0x%X\n", TraceName(params, 2).c_str(),
		        TraceName(params, 6).c_str(), pc);
		break;
	case 0x57: fprintf(f, "GEMDOS 0x57 Fdatime(0x%x, %i, %i) at PC 0x%X\n", l(0), w(4), w(6), pc); break;
	default: {
		const ArgShape shape = n < CALL_COUNT ? ArgShapes[n] : ArgShape::Other;
		if (shape == ArgShape::None)
			fprintf(f, "GEMDOS 0x%02hX %s() at PC 0x%X\n", n, CallName(n), pc);
		else if (shape == ArgShape::Word)
			fprintf(f, "GEMDOS 0x%02hX %s(0x%hX) at PC 0x%X\n", n, CallName(n), w(0), pc);
		else if (shape == ArgShape::Long)
			fprintf(f, "GEMDOS 0x%02hX %s(0x%X) at PC 0x%X\n", n, CallName(n), l(0), pc);
		else
			fprintf(f, "GEMDOS 0x%02hX (%s) at PC 0x%X\n", n, CallName(n), pc);
		break;
	}
	}
	fflush(f);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Hooks */

void GemDOS_OpCode()
{
	m68k_compose_sr();
	uint16_t sr = static_cast<uint16_t>((regs.sr & ~(SR_Z | SR_V)) | SR_N);

	// The caller's parameters: after the exception frame of a supervisor
	// caller (a format word follows it from the 68010 on), else on its user
	// stack.
	const uint32_t sp = m68k_areg(7);
	uint32_t block;
	if (STMemory_ReadWord(sp) & SR_SUPERVISOR)
		block = sp + (current_cpu_config.cpu_level == 0 ? 6 : 8);
	else
		block = regs.usp;
	const uint16_t number = STMemory_ReadWord(block);
	const uint32_t params = block + 2;

	TraceCall(number, params);
	const CallHandler handler = number < CALL_COUNT ? CallTable[number] : nullptr;
	const Outcome outcome = handler != nullptr ? handler(params) : Outcome::Tos;
	if (outcome == Outcome::Handled)
		sr |= SR_Z;
	else if (outcome == Outcome::LoadProgram)
		sr |= SR_V;
	regs.sr = sr;
	m68k_apply_sr();
}

void Gemdos_Boot()
{
	if (Initialised)
		GemDOS_Reset();
	Initialised = true;
	LOG_TRACE(TRACE_OS_GEMDOS, "Gemdos_Boot() at PC 0x%X\n", Pc());
	if (!GemdosDrives && !LOG_TRACE_LEVEL(TRACE_OS_GEMDOS | TRACE_OS_BASE))
		return;
	if (TosImageVersion == 0x0100) {
		const uint16_t country = STMemory_ReadWord(TosImageAddress + 0x1C) >> 1;
		CurrentProcessAddress = country == 4 ? 0x873C : 0x602C;
	} else {
		CurrentProcessAddress = STMemory_ReadLong(STMemory_ReadLong(SYSVAR_SYSBASE) + 0x28);
	}
	STMemory_WriteLong(CART_OLD_GEMDOS, STMemory_ReadLong(VECTOR_GEMDOS));
	STMemory_WriteLong(VECTOR_GEMDOS, CART_GEMDOS_ENTRY);
	// A cold boot without the memory-valid marks clears TOS's boot-drive
	// variable with the rest of the RAM. A host-folder boot drive is set
	// again now that its drive is installed, as a hard-disk driver does, so
	// that the AUTO programs and the desktop read their files from it. TOS
	// 1.04 to 2.06 took their default drive from that variable before
	// (when GEMDOS was set up, while it was still 0), and their later
	// processes inherit it from the current one: like the driver's Dsetdrv,
	// the boot drive becomes the current process's default drive too.
	if (GemDOS_IsDriveEmulated(BootDriveNumber)) {
		STMemory_WriteWord(SYSVAR_BOOTDEV, static_cast<uint16_t>(BootDriveNumber));
		const uint32_t basepage = CurrentBasepage();
		if (basepage != 0 && InRam(basepage, BASEPAGE_SIZE))
			STMemory_WriteByte(basepage + BASEPAGE_DEFAULT_DRIVE, static_cast<uint8_t>(BootDriveNumber));
	}
}

void GemDOS_Init()
{
	Initialised = false;
	for (FileSlot &s : Slots)
		s = FileSlot{};
	for (ForcedHandle &f : Forced)
		f = ForcedHandle{-1, 0};
	ClearSearches();
}

void GemDOS_Reset()
{
	CloseAllFiles();
	ClearSearches();
	if (GemdosDrives) {
		for (auto &drive : *GemdosDrives) {
			if (drive) {
				snprintf(drive->current, sizeof drive->current, "%s", drive->root);
				File_AppendSeparator(drive->current);
			}
		}
	}
	// The boot drive that the cold reset chose (Floppy_SetBootDrive)
	GemdosCurrentDrive = static_cast<uint16_t>(BootDriveNumber);
	LoaderStarts.clear();
	Initialised = false;
	Symbols_ProgramEnded();
	DtaAddress = 0;
	DtaValid = false;
}

/*-----------------------------------------------------------------------*/
/* Snapshot */

namespace {

constexpr size_t SNAPSHOT_PATH = 260;
constexpr size_t SNAPSHOT_RECORD = 2 * SNAPSHOT_PATH + 4;

// A saved current folder is taken only when it names a folder inside the
// drive's configured root.
bool CurrentFolderFits(int drive, const GemdosHostDrive &d, const char *current)
{
	if (memchr(current, '\0', SNAPSHOT_PATH) == nullptr)
		return false;
	const size_t root_len = strlen(d.root);
	if (strncmp(current, d.root, root_len) != 0 || current[root_len] != PATHSEP || !File_EndsWithSeparator(current))
		return false;
	if (strstr(current, "/../") != nullptr || strstr(current, "/./") != nullptr)
		return false;
	return GemDOS_HostPathInside(drive, current, true);
}

} // namespace

void GemDOS_MemorySnapShot_Capture(bool save)
{
	if (save) {
		MemorySnapShot_PutU8(GemdosDrives ? 1 : 0);
		if (GemdosDrives) {
			for (const auto &drive : *GemdosDrives) {
				uint8_t record[SNAPSHOT_RECORD] = {};
				if (drive) {
					memcpy(record, drive->root, SNAPSHOT_PATH);
					memcpy(record + SNAPSHOT_PATH, drive->current, SNAPSHOT_PATH);
					MemorySnapShot_StoreLE(record + 2 * SNAPSHOT_PATH, static_cast<uint32_t>(drive->drive_number), 4);
				}
				MemorySnapShot_Transfer(record, sizeof record);
			}
		}
		MemorySnapShot_PutU32(static_cast<uint32_t>(CurrentSearch));
		MemorySnapShot_PutU8(Initialised ? 1 : 0);
		MemorySnapShot_PutU32(CurrentProcessAddress);
		MemorySnapShot_PutU32(DtaAddress);
		MemorySnapShot_PutU16(GemdosCurrentDrive);
		return;
	}

	// The whole block first; nothing is taken over from a block no save
	// could have written.
	const uint8_t present = MemorySnapShot_GetU8();
	std::vector<uint8_t> records;
	if (present == 1) {
		records.resize(MAX_HARDDRIVES * SNAPSHOT_RECORD);
		MemorySnapShot_Transfer(records.data(), static_cast<int>(records.size()));
	}
	const uint32_t search = MemorySnapShot_GetU32();
	const uint8_t initialised = MemorySnapShot_GetU8();
	const uint32_t process = MemorySnapShot_GetU32();
	const uint32_t dta = MemorySnapShot_GetU32();
	const uint16_t current_drive = MemorySnapShot_GetU16();
	if (present > 1 || search >= SEARCH_RECORDS || initialised > 1 || current_drive > 25 ||
	    MemorySnapShot_HasFailed()) {
		MemorySnapShot_MarkFailed();
		return;
	}

	// The host folders are the user's, never the snapshot's: a drive table
	// is made only from this run's configured folder, and a saved root
	// that is not the configured root of its drive is not mapped.
	if (present == 1 && !GemdosDrives && Config.HardDisk.bUseHardDiskDirectory)
		GemDOS_InitDrives();
	for (int i = 0; present == 1 && i < MAX_HARDDRIVES; i++) {
		const char *saved_root = reinterpret_cast<const char *>(records.data() + i * SNAPSHOT_RECORD);
		const GemdosHostDrive *drive = GemdosDrives ? (*GemdosDrives)[static_cast<size_t>(i)].get() : nullptr;
		if (saved_root[0] != '\0' && (!drive || strncmp(saved_root, drive->root, SNAPSHOT_PATH) != 0))
			Log_AlertDlg(LOG_WARN,
			             "Host folder '%.*s' of the memory state is not configured for this run: it is not mapped "
			             "as drive %c:.",
			             static_cast<int>(SNAPSHOT_PATH - 1), saved_root, 'C' + i);
	}
	if (present == 1 && GemdosDrives) {
		// The configured roots stay; each mapped drive takes the current
		// folder saved for its index when that lies inside its root.
		for (int i = 0; i < MAX_HARDDRIVES; i++) {
			GemdosHostDrive *drive = (*GemdosDrives)[static_cast<size_t>(i)].get();
			if (drive == nullptr)
				continue;
			const char *current = reinterpret_cast<const char *>(records.data() + i * SNAPSHOT_RECORD + SNAPSHOT_PATH);
			if (CurrentFolderFits(i + 2, *drive, current))
				memcpy(drive->current, current, SNAPSHOT_PATH);
			else {
				snprintf(drive->current, sizeof drive->current, "%s", drive->root);
				File_AppendSeparator(drive->current);
			}
		}
	}
	CurrentSearch = static_cast<int32_t>(search);
	Initialised = initialised != 0;
	CurrentProcessAddress = process;
	GemdosCurrentDrive = current_drive;
	DtaAddress = dta;
	DtaValid = dta != 0 && InRam(dta, DTA_SIZE);
	if (!DtaValid)
		DtaAddress = 0;
	// Open files do not survive a restore; search records are not saved.
	CloseAllFiles();
}

/*-----------------------------------------------------------------------*/
/* Debugger information */

void GemDOS_Info(FILE *out, uint32_t value)
{
	if (value != 0) {
		for (uint16_t n = 0; n < 0x5A; n++) {
			fprintf(out, "%02x %-9s", n, CallName(n));
			if ((n + 1) % 6 == 0)
				fputc('\n', out);
		}
		fputc('\n', out);
		return;
	}
	if (!GemdosDrives) {
		fputs("GEMDOS HDD emulation isn't enabled!\n", out);
		return;
	}
	fprintf(out, "Current GEMDOS handler: (0x84) = 0x%x, emu one = 0x%x\n", STMemory_ReadLong(VECTOR_GEMDOS),
	        CART_GEMDOS_ENTRY);
	fprintf(out, "Stored GEMDOS handler: (0x%x) = 0x%x\n\n", CART_OLD_GEMDOS, STMemory_ReadLong(CART_OLD_GEMDOS));
	fprintf(out, "Connected drives mask: 0x%x\n\n", ConnectedDriveMask);
	fputs("GEMDOS HDD emulation drives:\n", out);
	for (const auto &drive : *GemdosDrives)
		if (drive)
			fprintf(out, "- %c: %s\n", 'A' + drive->drive_number, drive->root);

	fputs("\nInternal Fsfirst() DTAs:\n", out);
	bool any = false;
	for (int i = 0; i < SEARCH_RECORDS; i++) {
		const SearchRecord &r = Searches[i];
		if (!r.used)
			continue;
		any = true;
		fprintf(out, "+ %d: %s\n", i, r.directory);
		for (int e = 0; e < r.count; e++)
			fprintf(out, "  - %d: %s%s\n", e, r.entries[static_cast<size_t>(e)].c_str(), e == r.next ? " *" : "");
		fprintf(out, "  Fsnext entry = %d.\n", r.next);
	}
	if (!any)
		fputs("- None in use.\n", out);

	fputs("\nOpen GEMDOS HDD file handles:\n", out);
	any = false;
	for (int i = 0; i < FILE_SLOTS; i++) {
		if (!Slots[i].used)
			continue;
		any = true;
		fprintf(out, "- %d (0x%x): %s\n", i + BASE_HANDLE, Slots[i].owner, Slots[i].path);
	}
	if (!any)
		fputs("- None.\n", out);

	fputs("\nForced GEMDOS HDD file handles:\n", out);
	any = false;
	for (int i = 0; i < FORCED_HANDLES; i++) {
		if (Forced[i].slot < 0)
			continue;
		any = true;
		fprintf(out, "- %d -> %d (0x%x)\n", i, Forced[i].slot + BASE_HANDLE, Forced[i].owner);
	}
	if (!any)
		fputs("- None.\n", out);
}
