#include "io/portfile.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "file.h"

FILE *PortFile_OpenInput(const char *path)
{
	if (!path || !*path)
		return nullptr;
	if (std::strcmp(path, "stdin") == 0)
		return stdin;
	const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	FILE *fp = fdopen(fd, "rb");
	if (!fp) {
		close(fd);
		return nullptr;
	}
	setvbuf(fp, nullptr, _IONBF, 0);
	return fp;
}

FILE *PortFile_OpenOutput(const char *path)
{
	FILE *fp = File_Open(path, "wb");
	if (fp)
		setvbuf(fp, nullptr, _IONBF, 0);
	return fp;
}
