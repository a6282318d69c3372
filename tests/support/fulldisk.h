// A commit hook for HostFs_SyncHook that fails as a full disk does: the
// first `FailingSyncs` saves, or every save while it is negative.
#pragma once

#include <cerrno>
#include <unistd.h>

inline int FailingSyncs = 0;

inline int FullDiskSync(int fd)
{
	if (FailingSyncs == 0)
		return fsync(fd);
	if (FailingSyncs > 0)
		FailingSyncs--;
	errno = ENOSPC;
	return -1;
}
