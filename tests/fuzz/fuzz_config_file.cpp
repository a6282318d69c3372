// Feeds its input to the configuration file reader as a file, over the
// defaults, then rewrites one section of that file the way a save does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "configuration.h"
#include "paths.h"

namespace {

struct FuzzFiles {
	std::string dir;
	std::string load; // the file read
	std::string save; // the copy rewritten
};

const FuzzFiles &Files();

void RemoveFiles()
{
	std::error_code ec;
	std::filesystem::remove_all(Files().dir, ec);
}

// A scratch folder, also the home folder, made once per process; in memory
// where the host has such a folder, since every rewrite syncs the file.
const FuzzFiles &Files()
{
	static const FuzzFiles files = [] {
		char shm_dir[] = "/dev/shm/dovrin-fuzz-config-XXXXXX";
		char tmp_dir[] = "/tmp/dovrin-fuzz-config-XXXXXX";
		const char *dir = mkdtemp(shm_dir);
		if (!dir)
			dir = mkdtemp(tmp_dir);
		if (!dir)
			abort();
		setenv("HOME", dir, 1);
		Paths_Init("dovrin");
		Configuration_SetDefaults();
		return FuzzFiles{dir, std::string(dir) + "/load.cfg", std::string(dir) + "/save.cfg"};
	}();
	static const bool cleanup = atexit(RemoveFiles) == 0;
	(void)cleanup;
	return files;
}

void WriteInput(const std::string &path, const uint8_t *data, size_t size)
{
	FILE *fp = fopen(path.c_str(), "wb");
	if (!fp)
		abort();
	if (size > 0 && fwrite(data, 1, size, fp) != size)
		abort();
	fclose(fp);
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
	WriteInput(files.load, data, size);
	Configuration_LoadFile(files.load.c_str());

	read_config_section(files.load.c_str(), Table, "[Screen]");
	WriteInput(files.save, data, size);
	update_config(files.save.c_str(), Table, "[Screen]");
	return 0;
}
