/*
 * Swaps global output pointers and settings for the lifetime of an object.
 */
#include "capture.h"

#include "log.h"

#include <cstdlib>

FileCapture::FileCapture(FILE *&target)
	: target_(target), saved_(target), stream_(open_memstream(&buffer_, &length_))
{
	target_ = stream_;
}

FileCapture::~FileCapture()
{
	// The global gets its old file back before the stream is closed, so it never points to a
	// closed one.
	target_ = saved_;
	if (stream_)
		fclose(stream_);
	free(buffer_);
}

std::string FileCapture::Text()
{
	if (!stream_)
		return {};
	// buffer_ and length_ are only up to date after a flush.
	fflush(stream_);
	return std::string(buffer_, length_);
}

std::string FileCapture::Take()
{
	const std::string text = Text();
	const std::string news = text.substr(taken_);
	taken_ = text.size();
	return news;
}

LogStateGuard::LogStateGuard()
	: text_level_(TextLogLevel), alert_level_(AlertDlgLogLevel), log_file_(LogFile), trace_file_(TraceFile),
	  trace_flags_(TraceFlags)
{
}

LogStateGuard::~LogStateGuard()
{
	TextLogLevel = text_level_;
	AlertDlgLogLevel = alert_level_;
	LogFile = log_file_;
	TraceFile = trace_file_;
	TraceFlags = trace_flags_;
}
