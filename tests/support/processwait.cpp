#include "support/processwait.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

bool Process_CpuState(pid_t pid, double *cpu_seconds, bool *runnable)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string text;
	if (!std::getline(in, text))
		return false;
	// The command name in parentheses may hold blanks: the fields after it
	// start at the last ')'. Then the state (field 3), ..., utime and
	// stime (fields 14 and 15) in clock ticks.
	const size_t close = text.rfind(')');
	if (close == std::string::npos)
		return false;
	std::istringstream fields(text.substr(close + 1));
	std::string state, skip;
	fields >> state;
	for (int field = 4; field <= 13; field++)
		fields >> skip;
	unsigned long long user = 0, system = 0;
	if (!(fields >> user >> system))
		return false;
	*cpu_seconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
	*runnable = state == "R";
	return true;
}

bool Process_WaitUntil(pid_t pid, const std::function<bool()> &ready, const std::function<bool()> &ended,
		       std::string *why, const ProcessWaitLimits &limits)
{
	using Clock = std::chrono::steady_clock;
	const double cpu_limit = limits.cpu_seconds * TEST_SLOWDOWN;
	const double stall_limit = limits.stall_seconds * TEST_SLOWDOWN;
	double start_cpu = -1, last_cpu = -1;
	Clock::time_point last_progress = Clock::now();
	for (;;) {
		if (ready())
			return true;
		if (ended())
			return false;
		double cpu = 0;
		bool runnable = false;
		if (Process_CpuState(pid, &cpu, &runnable)) {
			if (start_cpu < 0)
				start_cpu = last_cpu = cpu;
			if (cpu - start_cpu > cpu_limit) {
				if (why)
					*why = "it used " + std::to_string(cpu - start_cpu) + " s of CPU time without getting there";
				return false;
			}
			const Clock::time_point now = Clock::now();
			if (cpu != last_cpu || runnable) {
				last_cpu = cpu;
				last_progress = now;
			} else if (std::chrono::duration<double>(now - last_progress).count() > stall_limit) {
				if (why)
					*why = "it used no CPU time for " + std::to_string(stall_limit) + " s";
				return false;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}
