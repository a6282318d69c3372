// The handler text builder.
#include "cpu/gen/code.h"

#include <cstdio>

void HandlerCode::append(const char *format, va_list args)
{
	char buffer[1024];
	vsnprintf(buffer, sizeof buffer, format, args);
	text_.append(static_cast<size_t>(depth_), '\t');
	text_ += buffer;
}

void HandlerCode::line(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	append(format, args);
	va_end(args);
	text_ += '\n';
}

void HandlerCode::open(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	append(format, args);
	va_end(args);
	text_ += " {\n";
	depth_++;
}

void HandlerCode::close()
{
	depth_--;
	text_.append(static_cast<size_t>(depth_), '\t');
	text_ += "}\n";
}

void HandlerCode::otherwise()
{
	text_.append(static_cast<size_t>(depth_ - 1), '\t');
	text_ += "} else {\n";
}
