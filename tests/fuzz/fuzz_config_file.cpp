// Feeds its input to the configuration file reader as a file, over the
// defaults, then rewrites one section of that file the way a save does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "configuration.h"
#include "fuzzscratch.h"
#include "paths.h"

namespace {

// The files of one process, in its scratch folder, which is also the home
// folder (the user's configuration file is looked for there).
struct FuzzFiles {
	std::string load; // the file read
	std::string save; // the copy rewritten
};

const FuzzFiles &Files()
{
	static const FuzzFiles files = [] {
		const std::string &dir = Fuzz_ScratchDir("config");
		setenv("HOME", dir.c_str(), 1);
		Paths_Init("dovrin");
		Configuration_SetDefaults();
		return FuzzFiles{dir + "/load.cfg", dir + "/save.cfg"};
	}();
	return files;
}

// A section table of every value type over variables of its own.
bool Flag = true;
int Number = 5;
char Name[FILE_PATH_MAX] = "name";
int Key = 13;
const ConfigKeyEntry Table[] = {
	{"bFlag", ConfigValueType::Bool, &Flag},
	{"nNumber", ConfigValueType::Int, &Number},
	{"szName", ConfigValueType::String, Name},
	{"kKey", ConfigValueType::Key, &Key},
	{nullptr, ConfigValueType::Int, nullptr},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const FuzzFiles &files = Files();
	Fuzz_WriteFile(files.load, data, size);
	Configuration_LoadFile(files.load.c_str());

	read_config_section(files.load.c_str(), Table, "[Screen]");
	Fuzz_WriteFile(files.save, data, size);
	update_config(files.save.c_str(), Table, "[Screen]");
	return 0;
}
