/*
 * The first folder request creates the directory and registers its removal at exit; later ones
 * return the same path, whatever name they pass.
 */
#include "fuzzscratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string scratch_dir;

void RemoveScratchDir()
{
	std::error_code ec;
	std::filesystem::remove_all(scratch_dir, ec);
}

} // namespace

const std::string &Fuzz_ScratchDir(const char *name)
{
	if (scratch_dir.empty()) {
		std::string shm = std::string("/dev/shm/dovrin-fuzz-") + name + "-XXXXXX";
		std::string tmp = std::string("/tmp/dovrin-fuzz-") + name + "-XXXXXX";
		const char *dir = mkdtemp(shm.data());
		if (!dir)
			dir = mkdtemp(tmp.data());
		if (!dir)
			abort();
		scratch_dir = dir;
		// Registered after scratch_dir is constructed, so it runs before that string's destructor.
		atexit(RemoveScratchDir);
	}
	return scratch_dir;
}

void Fuzz_WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
	FILE *fp = fopen(path.c_str(), "wb");
	if (!fp)
		abort();
	// An empty input may come with a null pointer; it skips fwrite and leaves an empty file.
	if (size > 0 && fwrite(data, 1, size, fp) != size)
		abort();
	// Buffered bytes may reach the file only here, so a full disk can first show up now.
	if (fclose(fp) != 0)
		abort();
}
