// Zip archives (read only): member lists, the first member matching a list
// of extensions, and extraction of one member into memory.
#pragma once

#include <cstdint>
#include <unzip.h>

#include "host/hostfs.h"

// Member names as in the archive's central directory, in archive order.
struct ZipFileList {
	char **names;
	int nfiles;
};

// Name test
bool ZIP_FileNameIsZIP(const char *name);

// Member lists; ZIP_FreeFileList releases every name and the list.
ZipFileList *ZIP_GetFiles(const char *archive);
void ZIP_FreeFileList(ZipFileList *list);
// The entries of one folder inside an archive, for the file selector: dir is
// a member-name prefix ending in a separator, or empty for the top level.
// The first entry is "../"; a sub-folder appears once, with its separator.
// A malloc'd array of count malloc'd entries (ZIP_FreeFilesDir), or null.
ScanDirEntry **ZIP_GetFilesDir(const ZipFileList *files, const char *dir, int *count);
void ZIP_FreeFilesDir(ScanDirEntry **entries, int count);
// First member in archive order whose name ends (ignoring case) with one of
// the extensions, or the first member without a list; malloc'd, 256 bytes.
char *ZIP_FirstFile(const char *archive, const char *const extensions[]);

// Extraction. Both return a malloc'd buffer or null: a member that is not
// found, is damaged, fails its CRC, unpacks to another size than `size` or is
// bigger than FILE_UNPACKED_MAX gives null.
uint8_t *ZIP_ExtractFile(unzFile uf, const char *name, unsigned long size);
// The first matching member, as it is; *size is 0 on failure.
uint8_t *ZIP_ReadFirstFile(const char *archive, long *size, const char *const extensions[]);

// Archives are opened like every file the user names for reading: regular
// files only, never blocking (File_OpenRegular).
//
// A floppy image inside an archive: the given member, or the first one with
// an image extension when `member` is empty. MSA members are decoded and a
// DIM member loses its header; *image_type is a FloppyImageType. Each
// refusal is an alert saying why; an empty member gives an image of size 0.
// Archives are read only: ZIP_WriteDisk always fails.
uint8_t *ZIP_ReadDisk(int drive, const char *archive, const char *member, long *size, int32_t *image_type);
bool ZIP_WriteDisk(int drive, const char *archive, const uint8_t *buffer, int size);
