// POSIX file-system helpers for the host layer: the current directory,
// folder creation, stat-based tests, the image lock, what a file was when
// read, atomic replacement of a file and a sorted directory scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

#include <string>

bool HostFs_GetCwd(char *buf, size_t size);
bool HostFs_MakeDir(const char *path);        // one level, mode 0755 (HostFs_MayUse as an entry)
bool HostFs_IsRegularFile(const char *path);  // exists, read or write bit for the owner, not a directory
bool HostFs_IsDirectory(const char *path);
// Whether this process may write `path` (its effective user and groups, as
// an open for writing asks; root may write any file on a writable file
// system). HostFs_MayReplace asks what the atomic save below needs to
// replace `path`: the file (the target of a link at `path`), when it exists,
// may be written, and its folder may take a new file. Both say no for a path
// that HostFs_WriteRefusedHook refuses; HostFs_MayReplace also for one the
// shared folders' rule (below) refuses. (HostFs_MayWrite is asked at every
// status read of a floppy drive: the write it asks about is judged when it
// is made.)
bool HostFs_MayWrite(const char *path);
bool HostFs_MayReplace(const char *path);
// Both names reach one file (the same device and inode: a link, or the
// same path written differently); false when either status cannot be read.
bool HostFs_SameFile(const char *a, const char *b);
// A descriptor of a regular file opened for reading, or -1 (errno EINVAL for
// a folder, FIFO, device or socket, which is refused without blocking).
int HostFs_OpenRegularForReading(const char *path);
int HostFs_OpenRegular(const char *path, bool writable); // the same, for reading and writing when writable
// Test seam: when set and true for a path, HostFs_OpenRegular refuses to
// open it for writing with EACCES, and HostFs_MayWrite and HostFs_MayReplace
// say no, as the host does for a file its user may not write (root may write
// any file: a test refuses writing whatever user runs it).
extern bool (*HostFs_WriteRefusedHook)(const char *path);

// The lock that Dovrin's users of an image file share (flock: the hard-disk
// images take it too), taken without waiting: exclusive for a writer, shared
// for a reader. False only when another program holds it against this kind;
// a file system without locks has no holder to respect.
bool HostFs_TryLock(int fd, bool exclusive);
// A descriptor of the regular file `path` that holds its exclusive lock
// until it is closed, for a user that will write the file (or a file that
// stands for it) while it is open. -1 with errno EWOULDBLOCK when another
// program holds the lock, or with the open's errno.
int HostFs_LockExclusive(const char *path);

// What a file was when it was read, to tell at a later write whether another
// program changed it since: its identity, size and modification time (with
// its nanoseconds), and a CRC-32 of its bytes for a change that kept those.
struct HostFsFileState {
	bool exists = false;
	uint64_t device = 0, inode = 0, size = 0;
	int64_t mtime_sec = 0, mtime_nsec = 0;
	uint32_t crc = 0;
};
// The state of `path` as it is now: exists false when there is no file by
// that name; false when it exists but cannot be read.
bool HostFs_ReadFileState(const char *path, HostFsFileState *state);
// Whether a file at `path` now is not the one `before` recorded: another
// file, other bytes, another size or time, one that cannot be read, or one
// where there was none. A file that is gone now holds nothing to keep: no change.
bool HostFs_FileChangedSince(const char *path, const HostFsFileState &before);

// Whether `path` is `root` or lies below it: compared at separator
// boundaries, so a root /x/st does not hold /x/st2. Only the names are
// compared; links are the caller's to resolve first.
bool HostFs_PathWithin(const char *root, const char *path);

// Folders a guest named through remote control: `name` (a real path) is a
// file that a remote line gave, in or below the real shared folder `root`;
// its folder is confined. A file of such a folder is opened only while the
// way to it from `root` holds no link (each folder on it opened without
// following one): the guest can rename folders, and a link the user made
// could take the place of one after the name was checked. A file a remote
// line named (`file`, or a companion of it: the same name up to its last
// dot, then a dot and more) must be no link itself, as the guest could have
// renamed a link the user made onto it; the user's own links beside it are
// followed as ever. The opening functions of the host layer ask
// HostFs_ConfinedReachable before they open, and so does a caller before
// it removes such a file (the breakpoint file beside a snapshot).
void HostFs_ConfineName(const char *name, const char *root);
// False, after a warning naming `path` (errno ELOOP), when `path` lies in a
// confined folder and a link now stands on its way; true otherwise.
bool HostFs_ConfinedReachable(const char *path);

// The folders the user shares with the guest as its GEMDOS drive, every
// one shared in this run (the guest may have reshaped any of them). The
// guest renames, removes and makes entries there at will, links included,
// so where a name in such a folder leads is judged at each use, never once
// for all: a name whose way (the folders on it, and the links at the name,
// as the host follows them) passes through a shared folder must end at a
// file inside one of them, and a link there must lead to something. The
// user's own links in the folder are judged alike. A path whose way never
// enters a shared folder is not judged.
void HostFs_AddSharedFolder(const char *path);
enum class HostFsUse {
	File,  // opened, read, written or created: the links at the name are followed
	Entry, // the name itself removed, renamed or made: the last name is not followed
};
// Why `path` may not be used so, as words that follow "it" ("leads out of
// the shared host folder '/x/st', to '/x/other'"), or empty when it may.
// Says nothing; a walk that fails on the way (a folder missing) is left to
// the call, which fails the same.
std::string HostFs_WhyRefused(const char *path, HostFsUse use);
// Whether `path` may be used so: HostFs_ConfinedReachable, then the shared
// folders' rule; false after a warning naming `path` and why (errno EACCES
// for the shared folders' rule). Every opening function of the host layer
// and of file.cpp asks it before it opens.
bool HostFs_MayUse(const char *path, HostFsUse use);
// fopen of `path` once HostFs_MayUse lets it be opened; null (errno set)
// otherwise.
FILE *HostFs_OpenStream(const char *path, const char *mode);
// remove and rename of names HostFs_MayUse lets be used as entries; -1
// (errno set) otherwise.
int HostFs_Remove(const char *path);
int HostFs_Rename(const char *from, const char *to);

// Atomic save: opens a temporary file in the folder of `path`; Commit flushes,
// syncs and renames it over `path`; Abort removes it. The new file keeps the
// permission bits of the file it replaces (a new one gets 0666 less the
// umask); a symbolic link at `path` is kept and its target replaced (or
// created, for a link whose target does not exist), as HostFs_MayUse lets
// it. Open refuses anything but a regular file (a folder, device, FIFO or
// socket) and an existing file that is not writable. After Commit or Abort
// the record is empty, so a further Abort does nothing.
struct HostFsAtomicFile {
	FILE *fp = nullptr;
	char tmp_path[4096] = {};
	char final_path[4096] = {};
};
bool HostFs_AtomicOpen(HostFsAtomicFile *f, const char *path);
// Test seam: when set, Commit calls it in place of fsync (a test fails it
// with ENOSPC as a full disk does).
extern int (*HostFs_SyncHook)(int fd);
bool HostFs_AtomicCommit(HostFsAtomicFile *f);
void HostFs_AtomicAbort(HostFsAtomicFile *f);

// Writes `size` bytes at byte `offset` of the file (pwrite, resumed after
// signals and partial writes) and returns how many reached it: fewer, with
// errno set, when the host fails (a full disk: ENOSPC). What it returns is
// exactly what the file holds; nothing is kept back to be written later.
size_t HostFs_WriteAt(int fd, const void *data, size_t size, int64_t offset);
// Reads `size` bytes at byte `offset` of the file (pread, resumed alike) and
// returns how many it got: fewer at the file's end or on a host error.
size_t HostFs_ReadAt(int fd, void *data, size_t size, int64_t offset);
// Test seam: when set, HostFs_WriteAt calls it in place of pwrite (a test
// fails it with ENOSPC once a budget is used up, as a full disk does).
extern ssize_t (*HostFs_WriteHook)(int fd, const void *data, size_t size, off_t offset);

// Directory scan: one malloc'd entry per directory entry ("." and ".."
// included), in a malloc'd list that ends with a null entry; the caller frees
// every entry and the list.
struct ScanDirEntry {
	uint8_t reserved[8];   // left unset
	char d_name[260];      // entry name, NUL-terminated (a FILE_PATH_MAX buffer)
};
using HostFsScanFilter = int (*)(const ScanDirEntry *entry);                 // non-zero keeps the entry
using HostFsScanCompare = int (*)(const ScanDirEntry **a, const ScanDirEntry **b);
// Returns the number of entries; 0 with a null list when the directory cannot
// be opened; -1 with a null list when memory runs out. filter and compare may
// be null (keep everything, directory order).
int HostFs_ScanDir(const char *dir, ScanDirEntry ***list, HostFsScanFilter filter, HostFsScanCompare compare);
int HostFs_AlphaSort(const ScanDirEntry **a, const ScanDirEntry **b); // names, ignoring case
