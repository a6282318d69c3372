// POSIX file-system helpers for the host layer: the current directory,
// folder creation, stat-based tests, atomic replacement of a file and a
// sorted directory scan.
#pragma once

#include <cstddef>
#include <cstdio>

bool HostFs_GetCwd(char *buf, size_t size);
bool HostFs_MakeDir(const char *path);        // one level, mode 0755
bool HostFs_IsRegularFile(const char *path);  // exists, read or write bit for the owner, not a directory
bool HostFs_IsDirectory(const char *path);

// Atomic save: opens a temporary file in the folder of `path`; Commit flushes,
// syncs and renames it over `path`; Abort removes it.
struct HostFsAtomicFile {
	FILE *fp = nullptr;
	char tmp_path[4096] = {};
	char final_path[4096] = {};
};
bool HostFs_AtomicOpen(HostFsAtomicFile *f, const char *path);
bool HostFs_AtomicCommit(HostFsAtomicFile *f);
void HostFs_AtomicAbort(HostFsAtomicFile *f);
