// The bounds of a wait on a started program (support/processwait.h): a
// program that loops without end or sleeps for good ends the wait with the
// reason; one that gets there ends it at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/processwait.h"

namespace {

// A child that spins (`spin`) or sleeps until it is killed.
pid_t StartChild(bool spin)
{
	const pid_t pid = fork();
	if (pid == 0) {
		if (spin) {
			volatile unsigned n = 0;
			for (;;)
				n = n + 1;
		}
		for (;;)
			pause();
	}
	return pid;
}

TEST(ProcessWait, AHungProgramEndsTheWaitAndOneThatGetsThereAtOnce)
{
	const struct {
		const char *name;
		bool spin;
		ProcessWaitLimits limits;
		const char *reason;
	} cases[] = {
		{"a loop without end", true, {0.5, 600}, "of CPU time without getting there"},
		{"blocked for good", false, {600, 0.3}, "used no CPU time for"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const pid_t pid = StartChild(c.spin);
		ASSERT_GT(pid, 0);
		std::string why;
		bool gone = false;
		const auto ended = [&] { return gone = waitpid(pid, nullptr, WNOHANG) == pid; };
		EXPECT_FALSE(Process_WaitUntil(pid, [] { return false; }, ended, &why, c.limits));
		EXPECT_NE(why.find(c.reason), std::string::npos) << why;
		const auto start = std::chrono::steady_clock::now();
		int polls = 0;
		EXPECT_TRUE(Process_WaitUntil(pid, [&] { return ++polls == 3; }, ended, &why, c.limits));
		// (Far from the three polls' few milliseconds, on any host.)
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
		kill(pid, SIGKILL);
		if (!gone)
			waitpid(pid, nullptr, 0);
	}
}

} // namespace
