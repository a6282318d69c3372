// Waits on a program a test started, bounded by the program's own
// progress rather than by the clock: a loaded host (other builds, the
// whole suite side by side) slows a run down, while only a hang keeps it
// from ever getting there. A wait gives up when the program has used far
// more CPU time than its work needs (a loop without end), or when it has
// used none for a long time while not waiting for the CPU (blocked for
// good). Both limits grow in the sanitizer build, whose program runs
// several times slower.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// How many times slower a program of the sanitizer build runs; 1 in the
// normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int TEST_SLOWDOWN = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int TEST_SLOWDOWN = 5;
#else
constexpr int TEST_SLOWDOWN = 1;
#endif
#else
constexpr int TEST_SLOWDOWN = 1;
#endif

struct ProcessWaitLimits {
	double cpu_seconds = 120;   // CPU time this wait may see the program use
	double stall_seconds = 60;  // host time without progress while it is not runnable
};

// CPU time (user and system, all threads) that process `pid` has used, in
// seconds, and whether it is runnable now; false when /proc cannot tell.
bool Process_CpuState(pid_t pid, double *cpu_seconds, bool *runnable);

// Waits until `ready` holds (true) or `ended` holds (false; the process is
// gone), or until the program passed a limit, each times TEST_SLOWDOWN
// (false, with the reason in *why when given).
bool Process_WaitUntil(pid_t pid, const std::function<bool()> &ready, const std::function<bool()> &ended,
		       std::string *why = nullptr, const ProcessWaitLimits &limits = {});
