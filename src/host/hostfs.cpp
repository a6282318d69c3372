// Placeholder bodies; being implemented.
#include "host/hostfs.h"


bool HostFs_GetCwd(char *buf, size_t size) { return {}; }
bool HostFs_MakeDir(const char *path) { return {}; }
bool HostFs_IsRegularFile(const char *path) { return {}; }
bool HostFs_IsDirectory(const char *path) { return {}; }
bool HostFs_AtomicOpen(HostFsAtomicFile *f, const char *path) { return {}; }
bool HostFs_AtomicCommit(HostFsAtomicFile *f) { return {}; }
void HostFs_AtomicAbort(HostFsAtomicFile *f) {}
