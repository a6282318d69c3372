// Feeds the input to the whole-file reader twice: as a ".gz" file and as a
// ".zip" archive, with the extension list of a disk or ROM image. Whatever
// the bytes, the reader must either fail with size 0 or return a buffer that
// holds exactly the size it reports.
#include "file.h"
#include "fuzzscratch.h"
#include "log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Two scratch names made once per process and reused for every input.
struct ScratchFiles {
	std::string gz;
	std::string zip;
};

const ScratchFiles &Files()
{
	static const ScratchFiles files = [] {
		TextLogLevel = LOG_FATAL; // keep the log quiet about damaged inputs
		const std::string &dir = Fuzz_ScratchDir("readall");
		return ScratchFiles{dir + "/input.gz", dir + "/input.zip"};
	}();
	return files;
}

void ReadAs(const std::string &name, const uint8_t *data, size_t size)
{
	Fuzz_WriteFile(name, data, size);
	const char *path = name.c_str();

	static const char *const extensions[] = {".img", ".st", nullptr};
	long len = -1;
	uint8_t *buf = File_ReadAll(path, &len, extensions);
	unlink(path);
	if (!buf) {
		if (len != 0)
			abort();
		return;
	}
	if (len < 0 || (size_t)len > FILE_UNPACKED_MAX)
		abort();
	// Touch every byte, so that a size beyond the allocation shows at once.
	volatile uint8_t sum = 0;
	for (long i = 0; i < len; i++)
		sum = sum + buf[i];
	free(buf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const ScratchFiles &files = Files();
	ReadAs(files.gz, data, size);
	ReadAs(files.zip, data, size);
	return 0;
}
