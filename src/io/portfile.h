// Host files of the machine's ports (MIDI, RS232, printer): raw bytes through
// a descriptor, unbuffered, so that nothing the guest sent waits in a buffer
// and a byte of input is read as soon as it is there. Nothing here ever
// blocks the emulation: a FIFO opens at once, a read takes only what is
// there, and a write to a full pipe waits a bounded time.
#pragma once

#include <cstdint>
#include <string>

#include "file.h"

// How a port direction came out of its opening
enum class PortOpen {
	Opened,
	Off,    // the port's default device is missing: this direction stays off
	Failed, // the file the user named cannot be used (a message said why)
};

enum class PortRead {
	Byte,    // one byte read
	Nothing, // nothing there yet
	End,     // end of the file or of the writer: more may come later
	Error,   // the input cannot be read (errno)
};

// A full pipe or device gets this long to take one byte before the write
// counts as failed.
constexpr int PORTFILE_WRITE_WAIT_MS = 1000;

class PortFile {
public:
	PortFile() = default;
	PortFile(const PortFile &) = delete;
	PortFile &operator=(const PortFile &) = delete;
	~PortFile() { Close(); }

	// A name equal to `default_device` is the port's default device, which is
	// used only when it exists as a FIFO or character device, never created
	// or cut; when it is missing, a warning naming `what` ("MIDI input") says
	// that this direction is off. Any other name is the user's file.
	PortOpen OpenInput(const char *path, const char *default_device, const char *what);
	PortOpen OpenOutput(const char *path, const char *default_device, const char *what, bool append);

	bool IsOpen() const { return fd_ >= 0; }
	int Fd() const { return fd_; }
	// Whether a read would find a byte or the end now, or within timeout_ms.
	bool InputWaiting(int timeout_ms = 0) const;
	PortRead Read(uint8_t *byte);
	// False when the byte could not be written (errno: EPIPE when the
	// reader went away, ENOSPC, EAGAIN when a pipe stayed full, ...).
	bool Write(uint8_t byte);
	// False when closing reported an error (data written before may be
	// lost); with `what` ("Printer output") the user is told so, and the run
	// does not end as a success.
	bool Close(const char *what = nullptr);
	// The host file or device of the open output (kept after a close).
	const char *Name() const { return name_.c_str(); }

private:
	int fd_ = -1;
	std::string name_;
};

// The guest's output to the host file `path` did not reach it whole (a write
// or close failed, a reader went away, the file could not be opened): said
// again at the end of the run, which then does not end as a success. `what`
// names the output ("Printer output").
void PortFile_NoteLost(const char *what, const char *path);
