// A scratch host for tests: HOME, the working folder and the program's
// folder below a fresh scratch folder, with the host directories worked out
// from them; the destructor puts HOME and the working folder back and works
// the folders out again from them.
#pragma once

#include <filesystem>
#include <string>

class ScratchHost {
public:
	// name: the scratch folder; home_name: HOME below it (may hold nested folders)
	explicit ScratchHost(const std::string &name, const std::string &home_name = "home");
	~ScratchHost();

	std::string root_, home_, work_, bin_;

private:
	std::filesystem::path old_cwd_;
	std::string old_home_;
	bool had_home_ = false;
};
