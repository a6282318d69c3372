// Catches what components write to one of the global output files (the log
// file, the trace file) while the object lives, in a memory stream; the
// file before it is put back at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class FileCapture {
public:
	explicit FileCapture(FILE *&target);
	~FileCapture();
	FileCapture(const FileCapture &) = delete;
	FileCapture &operator=(const FileCapture &) = delete;

	// Everything written so far
	std::string Text();
	// What was written since the last call
	std::string Take();

private:
	FILE *&target_;
	FILE *saved_;
	FILE *stream_;
	char *buffer_ = nullptr;
	size_t length_ = 0;
	size_t taken_ = 0;
};

// Keeps the log and trace settings (levels, files, flags) of before a test
// that runs the whole program, whose start-up sets them from its options and
// whose shut-down closes the files, and puts them back at the end.
class LogStateGuard {
public:
	LogStateGuard();
	~LogStateGuard();
	LogStateGuard(const LogStateGuard &) = delete;
	LogStateGuard &operator=(const LogStateGuard &) = delete;

private:
	int text_level_, alert_level_;
	FILE *log_file_, *trace_file_;
	uint64_t trace_flags_;
};
