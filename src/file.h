// Host file utilities: path manipulation, whole-file reads (plain, gzip or a
// zip member), atomic saves, and a sorted directory scan. Host paths use '/'
// as separator; every path buffer is FILE_PATH_MAX bytes including the NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t FILE_PATH_MAX = 260;
constexpr char PATHSEP = '/';

// Separators and extensions
void File_StripTrailingSeparators(char *path);
size_t File_AppendSeparator(char *path);
bool File_EndsWithSeparator(const char *path);
bool File_ExtensionMatches(const char *name, const char *suffix);
bool File_ReplaceExtension(const char *name, const char *old_suffix, char *dest, const char *new_suffix);

// Existence and size
bool File_Exists(const char *path);
bool File_DirExists(const char *path);
long File_GetSize(const char *path);
bool File_ConfirmOverwrite(const char *path);

// Whole-file save and read
bool File_Save(const char *path, const uint8_t *data, size_t length, bool ask);
uint8_t *File_ReadAll(const char *path, long *size, const char *const extensions[]);
char *File_FindPossibleExtFileName(const char *path, const char *const extensions[]);

// Path composition
void File_SplitPath(const char *path, char *dir, char *name, char *ext);
char *File_MakePath(const char *dir, const char *name, const char *ext);
void File_ShrinkName(char *dest, const char *name, int width);
void File_MakeAbsoluteName(char *path);
void File_MakeAbsoluteUnlessStream(char *path);
void File_TrimToExistingDir(char *path);
void File_StripDirLevels(char *path, int n);
void File_ResolveDotDirs(char *path);

// Streams
FILE *File_Open(const char *path, const char *mode);
FILE *File_Close(FILE *fp);
bool File_Lock(FILE *fp);
void File_Unlock(FILE *fp);
bool File_InputAvailable(FILE *fp);
