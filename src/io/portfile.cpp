/*
 * Moves single bytes between the emulated ports and a host file through a raw descriptor. Both
 * open calls first close what was held, then hand the new descriptor to one helper, which stores
 * it with its name or tells a missing default device from a failed user file. A negative fd_ means
 * closed, and InputWaiting, Read, Write and Close test for it first.
 */
#include "io/portfile.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "log.h"
#include "main.h"

namespace {

bool IsDefaultDevice(const char *path, const char *default_device)
{
	return default_device && std::strcmp(path, default_device) == 0;
}

PortOpen Opened(int fd, int *out, std::string *name, const char *path, bool is_default, const char *what)
{
	if (fd >= 0) {
		*out = fd;
		*name = path;
		return PortOpen::Opened;
	}
	if (!is_default)
		return PortOpen::Failed;
	// errno must still be the one the failed open left, so no call that may change it can come
	// before this.
	const char *why = errno == EINVAL ? "no FIFO or character device" : std::strerror(errno);
	Log_Print(LOG_WARN, "%s device '%s' cannot be used (%s): %s is off.\n", what, path, why, what);
	return PortOpen::Off;
}

} // namespace

PortOpen PortFile::OpenInput(const char *path, const char *default_device, const char *what)
{
	Close();
	const bool is_default = IsDefaultDevice(path, default_device);
	const int fd = File_OpenInputFd(path, is_default ? FileKind::Device : FileKind::Stream);
	return Opened(fd, &fd_, &name_, path, is_default, what);
}

PortOpen PortFile::OpenOutput(const char *path, const char *default_device, const char *what, bool append)
{
	Close();
	const bool is_default = IsDefaultDevice(path, default_device);
	const int fd = File_OpenOutputFd(path, is_default ? FileKind::Device : FileKind::Stream, append);
	return Opened(fd, &fd_, &name_, path, is_default, what);
}

bool PortFile::InputWaiting(int timeout_ms) const
{
	if (fd_ < 0)
		return false;
	struct pollfd waiting = {fd_, POLLIN, 0};
	// A hang-up or error counts as waiting too, so that the following Read can report it.
	return poll(&waiting, 1, timeout_ms) > 0 && (waiting.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

PortRead PortFile::Read(uint8_t *byte)
{
	if (fd_ < 0)
		return PortRead::Nothing;
	for (;;) {
		const ssize_t n = read(fd_, byte, 1);
		if (n == 1)
			return PortRead::Byte;
		if (n == 0)
			return PortRead::End;
		if (errno == EINTR)
			continue;
		return errno == EAGAIN || errno == EWOULDBLOCK ? PortRead::Nothing : PortRead::Error;
	}
}

bool PortFile::Write(uint8_t byte)
{
	if (fd_ < 0) {
		errno = EBADF;
		return false;
	}
	for (int waits = 0;;) {
		const ssize_t n = write(fd_, &byte, 1);
		if (n == 1)
			return true;
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			// A pipe or device that is full: its reader gets a while to
			// take some (a reader that went away makes the next write
			// fail with EPIPE), then the byte counts as not written.
			struct pollfd ready = {fd_, POLLOUT, 0};
			// At most two polls: a timeout fails the byte after 1000 ms, while a wake-up that
			// finds the pipe full again allows one more, about 2000 ms in all.
			if (waits++ < 2 && poll(&ready, 1, PORTFILE_WRITE_WAIT_MS) > 0)
				continue;
			// poll may have changed errno, which callers turn into their message.
			errno = EAGAIN;
			return false;
		}
		if (n == 0)
			errno = EIO;
		return false;
	}
}

bool PortFile::Close(const char *what)
{
	if (fd_ < 0)
		return true;
	const int fd = fd_;
	// Cleared before close, so a failed close is never repeated on a descriptor number the system
	// may have reused.
	fd_ = -1;
	if (close(fd) == 0 || errno == EINTR)
		return true;
	if (what) {
		Log_AlertDlg(LOG_ERROR, "%s file could not be closed (%s): output may be lost.", what, std::strerror(errno));
		PortFile_NoteLost(what, name_.c_str());
	}
	return false;
}

void PortFile_NoteLost(const char *what, const char *path)
{
	Main_NoteNotSaved(std::string(what) + " to '" + path +
	                  "' could not be written whole: what the guest sent after the failure is lost.");
}
