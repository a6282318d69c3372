// GEMDOS host drive: folders of the host served to TOS as drives C: to Z:.
// The built-in cartridge program points trap #1 at its GEMDOS entry, whose
// hook opcode reaches GemDOS_OpCode; the call is then served on the host
// folder or handed on to TOS.
//
// The folder is a boundary: whatever the guest passes, no host path outside
// a drive's root is opened, created, changed, listed or examined.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "configuration.h"
#include "file.h"

// One emulated drive
struct GemdosHostDrive {
	char root[FILE_PATH_MAX];    // host folder of the drive's root, no trailing separator
	char current[FILE_PATH_MAX]; // current folder: begins with root, ends with a separator
	int32_t drive_number;        // 2 = C: ... 25 = Z:
};

// The drive table, index 0 = C: ... 23 = Z:; null entries are not emulated.
// The table itself is null until the first GemDOS_InitDrives.
using GemdosDriveTable = std::array<std::unique_ptr<GemdosHostDrive>, MAX_HARDDRIVES>;
extern std::unique_ptr<GemdosDriveTable> GemdosDrives;
extern uint16_t GemdosCurrentDrive; // GEMDOS drive number of the current drive (0 = A:)

// TOS error codes
constexpr int32_t GEMDOS_EOK = 0;
constexpr int32_t GEMDOS_ERROR = -1;
constexpr int32_t GEMDOS_ESEEK = -6;
constexpr int32_t GEMDOS_EWRPRO = -13;
constexpr int32_t GEMDOS_EFILNF = -33;
constexpr int32_t GEMDOS_EPTHNF = -34;
constexpr int32_t GEMDOS_ENHNDL = -35;
constexpr int32_t GEMDOS_EACCDN = -36;
constexpr int32_t GEMDOS_ENSMEM = -39;
constexpr int32_t GEMDOS_ENMFIL = -49;
constexpr int32_t GEMDOS_ERANGE = -64;
constexpr int32_t GEMDOS_EINTRN = -65;

// Drives
void GemDOS_InitDrives();
void GemDOS_UnInitDrives();
bool GemDOS_IsDriveEmulated(int drive);
// The drive a GEMDOS name is on, or -1 for a character device (CON: and the like).
int GemDOS_PathDrive(const char *name);

// Paths and names. GemDOS_MakeHostPath builds the host path of a GEMDOS path
// on an emulated drive (at most size - 1 characters); false when the path
// cannot be resolved inside the drive (a missing folder on the way, a path
// that does not fit): the call then fails with "path not found".
bool GemDOS_MakeHostPath(int drive, const char *gemdos_path, char *host_path, size_t size);
// Appends one component: the host entry its 8.3 form finds, or else the
// name in its new-name form (the form new files and folders get). Refused
// (path unchanged) when the result would exceed `limit` characters or name
// "." or "..".
enum class GemdosPathPart { Found, NewName, Refused };
GemdosPathPart GemDOS_AddPathPart(char *host_path, size_t limit, const char *name, bool is_dir);
// The first entry of the host folder matching the name (exactly but for
// letter case, or as a GEMDOS pattern); empty when none.
std::string GemDOS_FindHostName(const char *dir, const char *name, bool wildcard);
bool GemDOS_MatchName(const char *pattern, const char *name);
// Whether a host path stays inside the drive's folder once the host resolves
// it (symbolic links included; `follow_last`: the last component too).
bool GemDOS_HostPathInside(int drive, const char *path, bool follow_last);

// Start-up, reset, boot hook, calls
void GemDOS_Init();
void GemDOS_Reset();
void Gemdos_Boot();
void GemDOS_OpCode();
void GemDOS_MemorySnapShot_Capture(bool save);
void GemDOS_Info(FILE *out, uint32_t value);

// The host file slot of a GEMDOS handle (64-95, or a forced standard handle
// 0-4 of the current process or its parents), -1 when it is none of ours.
int GemDOS_HandleToSlot(uint16_t handle);
// Fills the current DTA with a host entry of a search: 0 filled, 1 skipped
// by the search attribute, -1 the entry cannot be examined, -2 no DTA.
int GemDOS_FillDta(int drive, const char *directory, const char *entry);

// Test seam: when set, called with every host path just before the GEMDOS
// layer opens, creates, changes, lists or examines it.
extern void (*GemDOS_HostPathHook)(const char *path);
