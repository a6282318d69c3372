// Parts of a test run as another user than root: a child process (or a
// program a test starts) becomes "nobody", so that the host judges its file
// access as it does for an ordinary user. Only a test run as root can do so.
#pragma once

#include <pwd.h>
#include <unistd.h>

// The user a child can become, or null when this run cannot make one (not
// root, or no such user).
const struct passwd *OtherUser_Find();
// Makes this process that user, for good (groups, group, user); false when
// the host refused. For a child after fork.
bool OtherUser_Become(const struct passwd *user);

// Skips the test, with the reason, when no child can become another user;
// else sets `user`. For a test whose point is a second user beside the
// test's own (the owner of a file and the process that opens it).
#define OTHERUSER_REQUIRE(user)                                                                       \
	const struct passwd *user = OtherUser_Find();                                                 \
	if (!user)                                                                                    \
		GTEST_SKIP() << "a part can run as another user only when the test runs as root and " \
		                "the host has the user 'nobody'"

// An ordinary user for a part of a test that must be refused what only root
// may do: when the test runs as root, `user` is "nobody" (a child becomes
// it; the test skips when the host has no such user); else `user` is null,
// and the part runs as the test's own user, an ordinary one already. The
// fixture must then refuse that user too: a file or folder without write
// permission for anyone, not only one that root owns.
#define ORDINARYUSER_REQUIRE(user)                                                                    \
	const struct passwd *user = geteuid() == 0 ? OtherUser_Find() : nullptr;                      \
	if (geteuid() == 0 && !user)                                                                  \
		GTEST_SKIP() << "a part runs as an ordinary user: as root it becomes 'nobody', which the " \
		                "host does not have"
