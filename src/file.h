// Host file utilities: path manipulation, whole-file reads (plain, gzip or a
// zip member), atomic saves, and a sorted directory scan. Host paths use '/'
// as separator; every path buffer is FILE_PATH_MAX bytes including the NUL.
// Functions that write into a caller's buffer never write more than the size
// given next to them; a result that does not fit is refused or cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

constexpr size_t FILE_PATH_MAX = 260;
constexpr char PATHSEP = '/';

// Largest result File_ReadAll unpacks from a gzip stream or a zip member;
// bigger (or claimed bigger) contents are refused rather than allocated.
constexpr size_t FILE_UNPACKED_MAX = 64u * 1024 * 1024;

// Separators and extensions
void File_StripTrailingSeparators(char *path);     // never strips a lone "/"
size_t File_AppendSeparator(char *path);           // path: FILE_PATH_MAX buffer; a full one is left as it is
bool File_EndsWithSeparator(const char *path);
bool File_ExtensionMatches(const char *name, const char *suffix);
// dest: FILE_PATH_MAX bytes (may be the same buffer as name)
bool File_ReplaceExtension(const char *name, const char *old_suffix, char *dest, const char *new_suffix);

// Existence and size
bool File_Exists(const char *path);                // a regular file
bool File_DirExists(const char *path);
long File_GetSize(const char *path);               // -1 when it cannot be opened or is no regular file
// Opens a regular file for reading ("rb"); anything else (a folder, FIFO,
// device or socket) is refused without blocking, with a message naming it.
FILE *File_OpenRegular(const char *path);

// Files the user names for the machine's devices (keymap, NVRAM, the MIDI,
// serial and printer ports) are opened through these two, which never wait:
// a FIFO without a writer or reader cannot stall the emulator.
enum class FileKind {
	Regular, // a regular file only (files read whole)
	Stream,  // a port file the user names: also a FIFO, pipe or character device,
	         // and "stdin" / "stdout" / "stderr" for the standard streams
	Device,  // a port's default device: an existing FIFO or character device only
};
// A descriptor open for reading, or -1 with errno set (EINVAL: a kind of
// file refused with "File '%s' is not a regular file!"; Device kinds are
// refused silently, the caller names them). Regular files come back in
// blocking mode, streams stay non-blocking.
int File_OpenInputFd(const char *path, FileKind kind);
// A non-blocking descriptor open for writing, or -1 with errno set after a
// message. Stream: a missing file is created, a regular file is cut to 0 or,
// with `append`, written at its end. Device: nothing is created or cut. A
// FIFO that no program reads is refused (ENXIO), as a write would wait.
int File_OpenOutputFd(const char *path, FileKind kind, bool append);
// Reads a regular file of at most max_size bytes whole, without unpacking.
// Returns a malloc'd buffer (size in *size) or null with errno: ENOENT
// missing, EINVAL no regular file, EFBIG larger than max_size, EIO read.
uint8_t *File_ReadRegular(const char *path, long *size, size_t max_size);
bool File_ConfirmOverwrite(const char *path);

// Whole-file save and read. File_Save replaces the file atomically (a failed
// save leaves the old file as it was) and gzips it for a ".gz" name.
// File_ReadAll returns a malloc'd buffer the caller frees, or null with size 0;
// it reads only regular files, and refuses contents over max_size bytes (at
// most FILE_UNPACKED_MAX) before reading or unpacking them whole.
bool File_Save(const char *path, const uint8_t *data, size_t length, bool ask);
// What could not be written to `name` (a full disk, a file another program
// changed) goes into a new file "<stem>-unsaved[-n]<suffix>": beside `name`,
// else in the user's configuration folder; a name some entry has (a link
// too, also a dangling one) is passed over. `stem_len` is the length of
// `name` up to the part that `suffix` replaces; `write` writes one such file
// and says whether it holds everything. The name taken is left in `saved`
// (empty when no folder took a file).
bool File_SaveUnsavedCopy(const char *name, size_t stem_len, const char *suffix,
                          const std::function<bool(const char *path)> &write, char (&saved)[FILE_PATH_MAX]);
uint8_t *File_ReadAll(const char *path, long *size, const char *const extensions[],
                      size_t max_size = FILE_UNPACKED_MAX);
char *File_FindPossibleExtFileName(const char *path, const char *const extensions[]); // malloc'd

// Path composition
// dir, name and ext (ext may be null): FILE_PATH_MAX bytes each
void File_SplitPath(const char *path, char *dir, char *name, char *ext);
// malloc'd; null when the result would not fit a FILE_PATH_MAX buffer
char *File_MakePath(const char *dir, const char *name, const char *ext);
// dest: min(width, FILE_PATH_MAX - 1) + 1 bytes; the result is cut to that width
void File_ShrinkName(char *dest, const char *name, int width);
// `path` by its absolute name, from the working folder, with "." and ".."
// taken out, at any length; empty when the working folder is unknown.
std::string File_AbsoluteName(const char *path);
// The following edit a FILE_PATH_MAX buffer in place.
void File_MakeAbsoluteName(char *path);
void File_MakeAbsoluteUnlessStream(char *path);
void File_TrimToExistingDir(char *path);
void File_StripDirLevels(char *path, int n);
void File_ResolveDotDirs(char *path);

// Streams
// "stdin", "stdout" and "stderr" name the process's own streams
FILE *File_Open(const char *path, const char *mode);
// The process's own standard output or error. While a remote text runs,
// `stdout` and `stderr` name bounded streams over them (gui/control.cpp):
// a file opened then as "stderr" stays the process's after the text.
FILE *File_StdStream(bool error);
// A standard stream, the process's own or the one `stdout`/`stderr` name
// now: one File_Close does not close.
bool File_IsStdStream(FILE *fp);
FILE *File_Close(FILE *fp);
// Locks against other programs (exclusive for writing, shared for reading);
// false when another program holds the file.
bool File_Lock(FILE *fp);
void File_Unlock(FILE *fp);
bool File_InputAvailable(FILE *fp);
