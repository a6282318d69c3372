// Trace lines of the peripheral chips: written to the trace file and flushed
// when the flag is selected; one bit test when it is not.
#pragma once

#include <cstdint>

#include "log.h"

__attribute__((cold, noinline, format(printf, 1, 2))) void IoTrace_Print(const char *format, ...);

#define IO_TRACE(flag, ...)                        \
	do {                                       \
		if (LOG_TRACE_LEVEL(flag) && TraceFile) \
			IoTrace_Print(__VA_ARGS__); \
	} while (0)
