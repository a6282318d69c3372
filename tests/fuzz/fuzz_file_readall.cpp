// Feeds the input to the whole-file reader twice: as a ".gz" file and as a
// ".zip" archive, with the extension list of a disk or ROM image. Whatever
// the bytes, the reader must either fail with size 0 or return a buffer that
// holds exactly the size it reports.
#include "file.h"
#include "log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Two scratch names made once per process and reused for every input; the
// file is removed after each read, as libFuzzer may end the process without
// running destructors.
struct ScratchFiles {
	char gz[64] = "/tmp/dovrin-fuzz-readall-XXXXXX.gz";
	char zip[64] = "/tmp/dovrin-fuzz-readall-XXXXXX.zip";
	bool ok = false;

	ScratchFiles()
	{
		int gz_fd = mkstemps(gz, 3);
		int zip_fd = mkstemps(zip, 4);
		ok = gz_fd >= 0 && zip_fd >= 0;
		if (gz_fd >= 0)
			close(gz_fd);
		if (zip_fd >= 0)
			close(zip_fd);
		TextLogLevel = LOG_FATAL; // keep the log quiet about damaged inputs
	}
};

ScratchFiles &Files()
{
	static ScratchFiles files;
	return files;
}

void ReadAs(const char *path, const uint8_t *data, size_t size)
{
	FILE *fp = fopen(path, "wb");
	if (!fp)
		return;
	if (size)
		fwrite(data, 1, size, fp);
	fclose(fp);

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
	ScratchFiles &files = Files();
	if (!files.ok)
		return 0;
	ReadAs(files.gz, data, size);
	ReadAs(files.zip, data, size);
	return 0;
}
