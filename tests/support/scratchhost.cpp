#include "support/scratchhost.h"

#include <cstdlib>

#include "paths.h"
#include "support/testdata.h"

namespace fs = std::filesystem;

ScratchHost::ScratchHost(const std::string &name, const std::string &home_name)
    : root_(TestData_ScratchDir(name)), old_cwd_(fs::current_path())
{
	if (const char *home = std::getenv("HOME"))
		old_home_ = home, had_home_ = true;
	home_ = root_ + "/" + home_name;
	work_ = root_ + "/work";
	bin_ = root_ + "/bin";
	fs::create_directories(home_);
	fs::create_directories(work_);
	fs::create_directories(bin_);
	setenv("HOME", home_.c_str(), 1);
	fs::current_path(work_);
	Paths_Init((bin_ + "/dovrin").c_str());
}

ScratchHost::~ScratchHost()
{
	fs::current_path(old_cwd_);
	if (had_home_)
		setenv("HOME", old_home_.c_str(), 1);
	else
		unsetenv("HOME");
	// The folders worked out again from what was put back: no later test
	// finds a scratch home, whose names may be too long for the defaults.
	Paths_Init("dovrin");
}
