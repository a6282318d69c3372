// The debugger's log file (`logfile`): what it could not take is said once,
// with the host's reason, whether a dump's flush or the file's close finds it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "debug/debugtest.h"
#include "debug/debugui.h"
#include "support/testdata.h"

namespace {

class DebugLog : public DebugTest {
protected:
	void SetUp() override
	{
		DebugTest::SetUp();
		DebugUI_Init();
	}
	// Standard error of the console lines
	static std::string Run(const std::vector<const char *> &lines)
	{
		testing::internal::CaptureStderr();
		for (const char *line : lines)
			DebugUI_DispatchLine(line);
		return testing::internal::GetCapturedStderr();
	}
};

TEST_F(DebugLog, WhatTheLogFileCouldNotTakeIsSaidOnce)
{
	const int full = open("/dev/full", O_WRONLY);
	if (full < 0)
		GTEST_SKIP() << "no /dev/full on this host";
	const struct {
		const char *name;
		std::vector<const char *> before, after; // the lines around the failure
		std::function<void(int fd)> fail;        // on the log file's descriptor
		const char *reason;
	} cases[] = {
		// Two dumps, each flushed, and the close: one message
		{"a full disk", {}, {"memdump 0-$100", "memdump $100-$200", "logfile"}, [full](int fd) { dup2(full, fd); },
		 "No space left on device"},
		// The dump went whole; the close itself fails
		{"a close that fails", {"memdump 0-$100"}, {"logfile"}, [](int fd) { close(fd); }, "Bad file descriptor"},
	};
	const TestData_Scratch scratch("debug_log");
	const std::string path = scratch.dir + "/x.dlog";
	const std::string open_line = "logfile " + path;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(Run({open_line.c_str()}), "Debug log '" + path + "' opened.\n");
		EXPECT_EQ(Run(c.before), "");
		c.fail(fileno(DebuggerOutputFile));
		const std::string told = Run(c.after);
		EXPECT_EQ(TestData_Count(told, "ERROR: writing debug log '" + path + "' failed (" + c.reason + ")!\n"), 1u)
		    << told;
		EXPECT_EQ(DebuggerOutputFile, stderr);
	}
	close(full);
}

} // namespace
