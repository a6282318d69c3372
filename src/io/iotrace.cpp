/*
 * Prints to TraceFile unchecked; IO_TRACE tests it first.
 */
#include "io/iotrace.h"

#include <cstdarg>
#include <cstdio>

void IoTrace_Print(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vfprintf(TraceFile, format, args);
	va_end(args);
	// Buffered lines would be lost in a crash.
	fflush(TraceFile);
}
