// Host file utilities: '/'-separated paths in FILE_PATH_MAX buffers,
// whole-file reads of plain, gzip and zip files, atomic saves.
#include "file.h"

#include "gui/dlgalert.h"

#include "host/hostfs.h"
#include "log.h"
#include "paths.h"
#include "zip.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// The directory scan hands out names in path-sized buffers.
static_assert(sizeof(ScanDirEntry::d_name) == FILE_PATH_MAX);

namespace {

constexpr const char *STREAM_NAMES[] = {"stdin", "stdout", "stderr"};

bool IsStreamName(const char *path)
{
	return std::any_of(std::begin(STREAM_NAMES), std::end(STREAM_NAMES),
	                   [path](const char *s) { return strcmp(path, s) == 0; });
}

bool IsGzipName(const char *name)
{
	return strlen(name) > 2 && File_ExtensionMatches(name, ".gz");
}

// Copies at most size - 1 bytes of src[0..len) and terminates dest.
void CopyBounded(char *dest, size_t size, const char *src, size_t len)
{
	len = std::min(len, size - 1);
	memcpy(dest, src, len);
	dest[len] = '\0';
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Separators and extensions */

void File_StripTrailingSeparators(char *path)
{
	size_t len = strlen(path);
	while (len > 1 && path[len - 1] == PATHSEP)
		path[--len] = '\0';
}

size_t File_AppendSeparator(char *path)
{
	size_t len = strlen(path);
	if (len > 0 && path[len - 1] != PATHSEP && len + 1 < FILE_PATH_MAX) {
		path[len] = PATHSEP;
		path[len + 1] = '\0';
	}
	return len;
}

bool File_EndsWithSeparator(const char *path)
{
	size_t len = strlen(path);
	return len > 0 && path[len - 1] == PATHSEP;
}

bool File_ExtensionMatches(const char *name, const char *suffix)
{
	size_t name_len = strlen(name), suffix_len = strlen(suffix);
	return name_len >= suffix_len && strcasecmp(name + name_len - suffix_len, suffix) == 0;
}

bool File_ReplaceExtension(const char *name, const char *old_suffix, char *dest, const char *new_suffix)
{
	size_t name_len = strlen(name), new_len = strlen(new_suffix);
	if (name_len + new_len >= FILE_PATH_MAX || !File_ExtensionMatches(name, old_suffix))
		return false;
	// Built aside, so that dest may be the name's own buffer.
	char result[FILE_PATH_MAX];
	size_t keep = name_len - strlen(old_suffix);
	memcpy(result, name, keep);
	memcpy(result + keep, new_suffix, new_len + 1);
	memcpy(dest, result, keep + new_len + 1);
	return true;
}

/*-----------------------------------------------------------------------*/
/* Existence and size */

bool File_Exists(const char *path)
{
	return HostFs_IsRegularFile(path);
}

bool File_DirExists(const char *path)
{
	return HostFs_IsDirectory(path);
}

long File_GetSize(const char *path)
{
	// A folder opens for reading and may claim a huge size when sought to
	// its end; only a regular file has a size.
	const int fd = HostFs_OpenRegularForReading(path);
	if (fd < 0)
		return -1;
	struct stat st;
	const long size = fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : -1;
	close(fd);
	return size;
}

namespace {

void RefuseKind(const char *path)
{
	fprintf(stderr, "File '%s' is not a regular file!\n", path);
}

bool IsStreamMode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

bool KindTakes(FileKind kind, mode_t mode)
{
	switch (kind) {
	case FileKind::Regular: return S_ISREG(mode);
	case FileKind::Stream: return S_ISREG(mode) || IsStreamMode(mode);
	case FileKind::Device: return IsStreamMode(mode);
	}
	return false;
}

// The standard stream a port file name stands for, duplicated so that the
// port closes its own descriptor; -2 when the name is no stream name.
int DuplicateStandardStream(const char *path, bool output)
{
	const int fd = !output && strcmp(path, "stdin") == 0   ? STDIN_FILENO
		: output && strcmp(path, "stdout") == 0         ? STDOUT_FILENO
		: output && strcmp(path, "stderr") == 0         ? STDERR_FILENO
		                                                : -2;
	return fd == -2 ? -2 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Closes a refused descriptor and leaves errno saying why.
int Refuse(int fd, int error)
{
	close(fd);
	errno = error;
	return -1;
}

// What both opens decide from the name alone: -1 for no name, a duplicate
// of the standard stream a port's "stdin" / "stdout" / "stderr" stands
// for, or -2 to go on with the file.
int OpenByName(const char *path, FileKind kind, bool output)
{
	if (!path || !*path) {
		errno = ENOENT;
		return -1;
	}
	return kind == FileKind::Stream ? DuplicateStandardStream(path, output) : -2;
}

// Keeps an open descriptor when its file is one `kind` takes (its type in
// *mode), else closes it with the refusal.
int KeepIfKind(int fd, const char *path, FileKind kind, mode_t *mode)
{
	if (fd < 0)
		return -1;
	struct stat st;
	if (fstat(fd, &st) != 0)
		return Refuse(fd, EIO);
	if (!KindTakes(kind, st.st_mode)) {
		if (kind != FileKind::Device)
			RefuseKind(path);
		return Refuse(fd, EINVAL);
	}
	*mode = st.st_mode;
	return fd;
}

} // namespace

int File_OpenInputFd(const char *path, FileKind kind)
{
	if (const int fd = OpenByName(path, kind, false); fd != -2)
		return fd;
	// Opened without waiting, so that a FIFO does not block until a writer
	// comes; the kind of file is checked on the open descriptor.
	if (!HostFs_MayUse(path, HostFsUse::File))
		return -1;
	mode_t mode = 0;
	const int fd = KeepIfKind(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), path, kind, &mode);
	if (fd < 0)
		return -1;
	if (S_ISREG(mode)) {
		const int flags = fcntl(fd, F_GETFL);
		if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
			return Refuse(fd, EIO);
	}
	return fd;
}

int File_OpenOutputFd(const char *path, FileKind kind, bool append)
{
	if (const int fd = OpenByName(path, kind, true); fd != -2)
		return fd;
	if (!HostFs_MayUse(path, HostFsUse::File))
		return -1;
	int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
	if (kind != FileKind::Device)
		flags |= O_CREAT | (append ? O_APPEND : O_TRUNC);
	const int fd = open(path, flags, 0666);
	if (fd < 0) {
		const int error = errno;
		struct stat st;
		if (kind == FileKind::Device)
			; // the caller names the missing device
		else if (error == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
			fprintf(stderr, "File '%s' is a FIFO that no program reads!\n", path);
		else
			fprintf(stderr, "Can't open file '%s' (wr=1, rd=0):\n  %s\n", path, strerror(error));
		errno = error;
		return -1;
	}
	mode_t mode = 0;
	return KeepIfKind(fd, path, kind, &mode);
}

FILE *File_OpenRegular(const char *path)
{
	const int fd = File_OpenInputFd(path, FileKind::Regular);
	if (fd < 0)
		return nullptr;
	FILE *fp = fdopen(fd, "rb");
	if (!fp)
		close(fd);
	return fp;
}

uint8_t *File_ReadRegular(const char *path, long *size, size_t max_size)
{
	if (size)
		*size = 0;
	const int fd = File_OpenInputFd(path, FileKind::Regular);
	if (fd < 0)
		return nullptr;
	uint8_t *buf = nullptr;
	const auto fail = [&](int error) {
		free(buf);
		Refuse(fd, error);
		return nullptr;
	};
	struct stat st;
	if (fstat(fd, &st) != 0 || st.st_size < 0)
		return fail(EIO);
	// The size is checked before anything is read, so a huge file costs nothing.
	const size_t len = static_cast<size_t>(st.st_size);
	if (len > max_size) {
		fprintf(stderr, "File '%s' is larger than %zu bytes!\n", path, max_size);
		return fail(EFBIG);
	}
	buf = static_cast<uint8_t *>(malloc(std::max<size_t>(len, 1)));
	if (!buf)
		return fail(ENOMEM);
	// A file that changed size since fstat is refused, not cut.
	for (size_t done = 0;;) {
		uint8_t extra;
		const ssize_t n = done < len ? read(fd, buf + done, len - done) : read(fd, &extra, 1);
		if (n < 0 && errno == EINTR)
			continue;
		if (n == 0 && done == len)
			break;
		if (n <= 0 || done == len)
			return fail(EIO);
		done += static_cast<size_t>(n);
	}
	close(fd);
	if (size)
		*size = static_cast<long>(len);
	return buf;
}

bool File_ConfirmOverwrite(const char *path)
{
	if (!File_Exists(path))
		return true;
	char question[FILENAME_MAX + 32];
	snprintf(question, sizeof(question), "File '%s' exists, overwrite?", path);
	fprintf(stderr, "%s\n", question);
	return DlgAlert_Query(question);
}

/*-----------------------------------------------------------------------*/
/* Whole-file save */

namespace {

// Compresses into the open temporary file through a duplicate descriptor;
// zlib writes with write(2), so nothing is left in the stdio buffer of fp.
bool WriteGzip(FILE *fp, const uint8_t *data, size_t length)
{
	int fd = dup(fileno(fp));
	if (fd < 0)
		return false;
	gzFile gz = gzdopen(fd, "wb");
	if (!gz) {
		close(fd);
		return false;
	}
	bool ok = true;
	for (size_t done = 0; ok && done < length;) {
		unsigned chunk = (unsigned)std::min(length - done, (size_t)1 << 30);
		int n = gzwrite(gz, data + done, chunk);
		ok = n > 0 && (unsigned)n == chunk;
		done += chunk;
	}
	if (gzclose(gz) != Z_OK)
		ok = false;
	return ok;
}

} // namespace

bool File_Save(const char *path, const uint8_t *data, size_t length, bool ask)
{
	if (ask && !File_ConfirmOverwrite(path))
		return false;

	HostFsAtomicFile out;
	if (!HostFs_AtomicOpen(&out, path))
		return false;
	bool ok;
	if (IsGzipName(path))
		ok = WriteGzip(out.fp, data, length);
	else
		ok = length == 0 || fwrite(data, 1, length, out.fp) == length;
	if (!ok) {
		HostFs_AtomicAbort(&out);
		return false;
	}
	return HostFs_AtomicCommit(&out);
}

bool File_SaveUnsavedCopy(const char *name, size_t stem_len, const char *suffix,
                          const std::function<bool(const char *path)> &write, char (&saved)[FILE_PATH_MAX])
{
	const char *slash = strrchr(name, PATHSEP);
	const char *base = slash ? slash + 1 : name;
	const char *stem_end = name + stem_len;
	const int base_len = stem_end > base ? static_cast<int>(stem_end - base) : 0;
	const int dir_len = slash ? static_cast<int>(slash - name) : 1;
	const char *const folders[] = {slash ? name : ".", Paths_GetUserConfigDir()};
	const int folder_lens[] = {dir_len, static_cast<int>(strlen(folders[1]))};
	for (int f = 0; f < 2; f++) {
		if (f == 1 && folder_lens[f] == 0)
			continue; // no user folder
		for (int n = 1; n <= 99; n++) {
			char number[8] = "";
			if (n > 1)
				snprintf(number, sizeof number, "-%d", n);
			const int written = snprintf(saved, sizeof saved, "%.*s/%.*s-unsaved%s%s", folder_lens[f], folders[f],
			                             base_len, base, number, suffix);
			if (written < 0 || static_cast<size_t>(written) >= sizeof saved)
				break;
			// A new file: a name any entry has is passed over, a link too
			// (a dangling one would have the copy create its target, which
			// may lie outside the folder)
			struct stat st;
			if (lstat(saved, &st) == 0)
				continue;
			if (write(saved))
				return true;
			break; // this folder takes no file: the next one
		}
	}
	saved[0] = '\0';
	return false;
}

/*-----------------------------------------------------------------------*/
/* Whole-file read */

namespace {

// Unpacks the whole stream in one pass into a growing buffer. The stream
// must end cleanly: a truncated stream (Z_BUF_ERROR), a damaged one or a
// wrong CRC or length in the trailer (Z_DATA_ERROR) gives nothing.
uint8_t *ReadGzip(const char *path, long *size, size_t max_size)
{
	const int fd = File_OpenInputFd(path, FileKind::Regular);
	if (fd < 0)
		return nullptr;
	gzFile gz = gzdopen(fd, "rb");
	if (!gz) {
		close(fd);
		return nullptr;
	}

	uint8_t *buf = nullptr;
	size_t len = 0, capacity = 0;
	bool ok = true, too_big = false;
	for (;;) {
		if (len == capacity) {
			if (capacity > max_size) {
				too_big = true;
				break;
			}
			size_t grown = capacity ? std::min(capacity * 2, max_size + 1) : std::min<size_t>(64 * 1024, max_size + 1);
			auto *p = (uint8_t *)realloc(buf, grown);
			if (!p) {
				perror("File_ReadAll");
				ok = false;
				break;
			}
			buf = p;
			capacity = grown;
		}
		int n = gzread(gz, buf + len, (unsigned)std::min(capacity - len, (size_t)INT_MAX));
		if (n < 0) {
			ok = false;
			break;
		}
		if (n == 0)
			break;
		len += (size_t)n;
	}
	int err = Z_OK;
	gzerror(gz, &err);
	if (err != Z_OK)
		ok = false;
	if (gzclose(gz) != Z_OK)
		ok = false;

	if (too_big || !ok) {
		if (too_big)
			fprintf(stderr, "File '%s' unpacks to more than %zu bytes!\n", path, max_size);
		else
			fprintf(stderr, "Failed to read gzip file!\n");
		free(buf);
		return nullptr;
	}
	if (auto *p = (uint8_t *)realloc(buf, std::max<size_t>(len, 1)))
		buf = p;
	*size = (long)len;
	return buf;
}

} // namespace

uint8_t *File_ReadAll(const char *path, long *size, const char *const extensions[], size_t max_size)
{
	if (size)
		*size = 0;
	if (!path || !*path)
		return nullptr;

	char *found = nullptr;
	if (extensions && !File_Exists(path)) {
		found = File_FindPossibleExtFileName(path, extensions);
		if (found)
			path = found;
	}

	long len = 0;
	uint8_t *buf;
	max_size = std::min(max_size, FILE_UNPACKED_MAX);
	if (IsGzipName(path)) {
		buf = ReadGzip(path, &len, max_size);
	} else if (ZIP_FileNameIsZIP(path)) {
		// The archive is opened by name: a FIFO must not block it.
		const int fd = File_OpenInputFd(path, FileKind::Regular);
		if (fd < 0) {
			buf = nullptr;
		} else {
			close(fd);
			buf = ZIP_ReadFirstFile(path, &len, extensions);
		}
		if (buf && static_cast<size_t>(len) > max_size) {
			fprintf(stderr, "File '%s' unpacks to more than %zu bytes!\n", path, max_size);
			free(buf);
			buf = nullptr;
		}
	} else {
		buf = File_ReadRegular(path, &len, max_size);
	}
	free(found);

	if (size && buf)
		*size = len;
	return buf;
}

char *File_FindPossibleExtFileName(const char *path, const char *const extensions[])
{
	char dir[FILE_PATH_MAX], name[FILE_PATH_MAX], ext[FILE_PATH_MAX];
	File_SplitPath(path, dir, name, ext);
	for (int i = 0; extensions[i]; i++) {
		char *candidate = File_MakePath(dir, name, extensions[i]);
		if (candidate && File_Exists(candidate))
			return candidate;
		free(candidate);
	}
	return nullptr;
}

/*-----------------------------------------------------------------------*/
/* Path composition */

void File_SplitPath(const char *path, char *dir, char *name, char *ext)
{
	const char *slash = strrchr(path, PATHSEP);
	const char *base = slash ? slash + 1 : path;
	if (!slash)
		CopyBounded(dir, FILE_PATH_MAX, "./", 2);
	else if (slash == path)
		CopyBounded(dir, FILE_PATH_MAX, path, 1); // a file in the root: the folder is "/"
	else
		CopyBounded(dir, FILE_PATH_MAX, path, (size_t)(slash - path));

	size_t base_len = strlen(base);
	if (ext) {
		const char *dot = strrchr(base, '.');
		if (dot && dot != base) {
			CopyBounded(ext, FILE_PATH_MAX, dot + 1, strlen(dot + 1));
			base_len = (size_t)(dot - base);
		} else {
			ext[0] = '\0';
		}
	}
	CopyBounded(name, FILE_PATH_MAX, base, base_len);
}

char *File_MakePath(const char *dir, const char *name, const char *ext)
{
	if (!dir || !*dir)
		dir = ".";
	if (!name)
		name = "";
	bool has_ext = ext && *ext;
	const char *sep = File_EndsWithSeparator(dir) ? "" : "/";
	const char *dot = has_ext && ext[0] != '.' ? "." : "";
	size_t len = strlen(dir) + strlen(sep) + strlen(name) + strlen(dot) + (has_ext ? strlen(ext) : 0);
	if (len >= FILE_PATH_MAX) {
		errno = ENAMETOOLONG;
		perror("File_MakePath");
		return nullptr;
	}
	auto *path = (char *)malloc(len + 1);
	if (!path) {
		perror("File_MakePath");
		return nullptr;
	}
	snprintf(path, len + 1, "%s%s%s%s%s", dir, sep, name, dot, has_ext ? ext : "");
	return path;
}

void File_ShrinkName(char *dest, const char *name, int width)
{
	width = std::clamp(width, 0, (int)FILE_PATH_MAX - 1);
	size_t len = strlen(name);
	if (len < (size_t)width) {
		memcpy(dest, name, len + 1);
		return;
	}
	if (width < 3) { // no room for the ellipsis
		CopyBounded(dest, (size_t)width + 1, name, len);
		return;
	}
	int n = width / 2;
	int head = (width & 1) ? n - 1 : n - 2;
	int tail = n - 1;
	memcpy(dest, name, (size_t)head);
	memcpy(dest + head, "...", 3);
	memcpy(dest + head + 3, name + len - tail, (size_t)tail);
	dest[width] = '\0';
}

std::string File_AbsoluteName(const char *path)
{
	std::string in;
	if (path[0] != PATHSEP) {
		char cwd[PATH_MAX];
		if (!HostFs_GetCwd(cwd, sizeof(cwd))) {
			perror("File_MakeAbsoluteName - getcwd");
			return "";
		}
		in = std::string(cwd) + PATHSEP;
	}
	in += path;

	// Copy the components; between components `out` ends with a separator.
	std::string out(1, PATHSEP);
	for (const char *p = in.c_str(); *p;) {
		while (*p == PATHSEP)
			p++;
		if (!*p)
			break;
		const char *end = strchr(p, PATHSEP);
		if (!end)
			end = p + strlen(p);
		const size_t len = static_cast<size_t>(end - p);
		const bool last = *end == '\0';
		const bool dot = len == 1 && p[0] == '.';
		const bool dotdot = len == 2 && p[0] == '.' && p[1] == '.';
		if (dotdot && out.size() > 1) {
			out.pop_back(); // the separator after the last directory
			while (out.back() != PATHSEP)
				out.pop_back();
		} else if (!dot && !dotdot) {
			out.append(p, len);
			if (!last)
				out += PATHSEP;
		}
		if (last && (dot || dotdot) && out.size() > 1)
			out.pop_back();
		p = end;
	}
	return out;
}

void File_MakeAbsoluteName(char *path)
{
	const std::string absolute = File_AbsoluteName(path);
	if (absolute.empty())
		return;
	// A result that does not fit is refused, not cut: a cut path names
	// another file. The name stays as it was given.
	if (absolute.size() >= FILE_PATH_MAX)
		fprintf(stderr, "Absolute name of '%s' is longer than %zu characters, the name is kept as it is.\n",
		        path, FILE_PATH_MAX - 1);
	else
		CopyBounded(path, FILE_PATH_MAX, absolute.data(), absolute.size());
}

void File_MakeAbsoluteUnlessStream(char *path)
{
	if (!*path || IsStreamName(path))
		return;
	File_MakeAbsoluteName(path);
}

void File_TrimToExistingDir(char *path)
{
	if (!*path)
		return;
	while (!HostFs_IsDirectory(path)) {
		char *slash = strrchr(path, PATHSEP);
		if (!slash || (slash == path && path[1] == '\0')) {
			snprintf(path, FILE_PATH_MAX, "%c", PATHSEP);
			return;
		}
		if (slash == path)
			slash[1] = '\0'; // down to the root
		else
			*slash = '\0';
	}
	File_AppendSeparator(path);
}

void File_StripDirLevels(char *path, int n)
{
	if (!File_EndsWithSeparator(path))
		return;
	for (; n > 0; n--) {
		size_t len = strlen(path);
		char *prev = nullptr;
		for (size_t i = len - 1; i-- > 0;) {
			if (path[i] == PATHSEP) {
				prev = path + i;
				break;
			}
		}
		if (!prev) {
			snprintf(path, FILE_PATH_MAX, "%c", PATHSEP);
			return;
		}
		prev[1] = '\0';
	}
}

void File_ResolveDotDirs(char *path)
{
	size_t len = strlen(path);
	if (len >= 2 && path[len - 2] == PATHSEP && path[len - 1] == '.') {
		path[len - 1] = '\0';
	} else if (len >= 3 && path[len - 3] == PATHSEP && path[len - 2] == '.' && path[len - 1] == '.') {
		if (len == 3) {
			path[1] = '\0';
		} else {
			path[len - 2] = '\0';
			File_StripDirLevels(path, 1);
		}
	}
}

/*-----------------------------------------------------------------------*/
/* Streams */

// Taken before main runs, while `stdout` and `stderr` are still these
static FILE *const ProcessStdout = stdout;
static FILE *const ProcessStderr = stderr;

FILE *File_StdStream(bool error)
{
	return error ? ProcessStderr : ProcessStdout;
}

bool File_IsStdStream(FILE *fp)
{
	return fp == stdin || fp == stdout || fp == stderr || fp == ProcessStdout || fp == ProcessStderr;
}

FILE *File_Open(const char *path, const char *mode)
{
	if (!path || !*path)
		return nullptr;
	if (strcmp(path, "stdin") == 0)
		return stdin;
	if (strcmp(path, "stdout") == 0)
		return ProcessStdout;
	if (strcmp(path, "stderr") == 0)
		return ProcessStderr;
	if (!HostFs_MayUse(path, HostFsUse::File))
		return nullptr;
	FILE *fp = fopen(path, mode);
	if (!fp) {
		int wr = (strchr(mode, 'w') || strchr(mode, 'a')) ? 1 : 0;
		int rd = strchr(mode, 'r') ? 1 : 0;
		fprintf(stderr, "Can't open file '%s' (wr=%i, rd=%i):\n  %s\n", path, wr, rd, strerror(errno));
	}
	return fp;
}

FILE *File_Close(FILE *fp)
{
	if (fp && !File_IsStdStream(fp))
		fclose(fp);
	return nullptr;
}

// An advisory lock that other programs taking it respect: exclusive on a
// stream open for writing, shared on one open for reading only, so that a
// writer keeps out every other user and readers keep out writers. Held
// until File_Unlock or the stream's close.
bool File_Lock(FILE *fp)
{
	if (!fp)
		return false;
	const int fd = fileno(fp);
	const int flags = fcntl(fd, F_GETFL);
	return HostFs_TryLock(fd, !(flags >= 0 && (flags & O_ACCMODE) == O_RDONLY));
}

void File_Unlock(FILE *fp)
{
	if (fp)
		flock(fileno(fp), LOCK_UN);
}

// Whether a read of the stream would find a byte (or its end) without
// waiting: the stream must be unbuffered, as the port files are.
bool File_InputAvailable(FILE *fp)
{
	if (!fp)
		return false;
	struct pollfd waiting = {fileno(fp), POLLIN, 0};
	return poll(&waiting, 1, 0) > 0 && (waiting.revents & (POLLIN | POLLHUP)) != 0;
}
