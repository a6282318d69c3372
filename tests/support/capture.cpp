#include "capture.h"

#include <cstdlib>

FileCapture::FileCapture(FILE *&target)
	: target_(target), saved_(target), stream_(open_memstream(&buffer_, &length_))
{
	target_ = stream_;
}

FileCapture::~FileCapture()
{
	target_ = saved_;
	if (stream_)
		fclose(stream_);
	free(buffer_);
}

std::string FileCapture::Text()
{
	if (!stream_)
		return {};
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
