// Parts of a test run as another user than root: a child process (or a
// program a test starts) becomes "nobody", so that the host judges its file
// access as it does for an ordinary user. Only a test run as root can do so.
#pragma once

#include <pwd.h>

// The user a child can become, or null when this run cannot make one (not
// root, or no such user).
const struct passwd *OtherUser_Find();
// Makes this process that user, for good (groups, group, user); false when
// the host refused. For a child after fork.
bool OtherUser_Become(const struct passwd *user);

// Skips the test, with the reason, when no child can become another user;
// else sets `user`.
#define OTHERUSER_REQUIRE(user)                                                                       \
	const struct passwd *user = OtherUser_Find();                                                 \
	if (!user)                                                                                    \
		GTEST_SKIP() << "a part can run as another user only when the test runs as root and " \
		                "the host has the user 'nobody'"
