// Host seams that fail as a full disk does: a commit hook for
// HostFs_SyncHook, and a write hook for HostFs_WriteHook.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

// The commit hook: fails the first `FailingSyncs` saves, or every save
// while it is negative.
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

// The write hook: the disk takes `DiskRoom` bytes more; a write past them
// stops there, and one that finds none fails with ENOSPC.
inline size_t DiskRoom = SIZE_MAX;
inline ssize_t WriteWithinRoom(int fd, const void *data, size_t size, off_t offset)
{
	if (DiskRoom == 0) {
		errno = ENOSPC;
		return -1;
	}
	const ssize_t n = pwrite(fd, data, std::min(size, DiskRoom), offset);
	if (n > 0)
		DiskRoom -= static_cast<size_t>(n);
	return n;
}
