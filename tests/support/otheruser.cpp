#include "support/otheruser.h"

#include <grp.h>
#include <unistd.h>

const struct passwd *OtherUser_Find()
{
	return geteuid() == 0 ? getpwnam("nobody") : nullptr;
}

bool OtherUser_Become(const struct passwd *user)
{
	return user && setgroups(0, nullptr) == 0 && setgid(user->pw_gid) == 0 && setuid(user->pw_uid) == 0;
}
