// POSIX implementation of the host file-system seam.
#include "host/hostfs.h"

#include "log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

/*-----------------------------------------------------------------------*/
/* Current directory, folders, stat tests */

bool HostFs_GetCwd(char *buf, size_t size)
{
	return buf && size > 0 && getcwd(buf, size) != nullptr;
}

bool HostFs_MakeDir(const char *path)
{
	return HostFs_MayUse(path, HostFsUse::Entry) && mkdir(path, 0755) == 0;
}

bool HostFs_IsRegularFile(const char *path)
{
	struct stat st;
	if (!path || stat(path, &st) != 0)
		return false;
	return (st.st_mode & (S_IRUSR | S_IWUSR)) != 0 && !S_ISDIR(st.st_mode);
}

bool (*HostFs_WriteRefusedHook)(const char *path) = nullptr;

bool HostFs_MayWrite(const char *path)
{
	if (!path || (HostFs_WriteRefusedHook && HostFs_WriteRefusedHook(path)))
		return false;
	return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool HostFs_SameFile(const char *a, const char *b)
{
	struct stat sa, sb;
	return a && b && stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int HostFs_OpenRegularForReading(const char *path)
{
	// Opened without waiting, so that a FIFO does not block until a writer
	// comes; anything but a regular file is then refused.
	return HostFs_OpenRegular(path, false);
}

int HostFs_OpenRegular(const char *path, bool writable)
{
	if (writable && path && HostFs_WriteRefusedHook && HostFs_WriteRefusedHook(path)) {
		errno = EACCES;
		return -1;
	}
	if (!HostFs_MayUse(path, HostFsUse::File))
		return -1;
	const int fd = path ? open(path, (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC) : -1;
	if (fd < 0)
		return -1;
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		close(fd);
		errno = EINVAL;
		return -1;
	}
	const int flags = fcntl(fd, F_GETFL);
	if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

bool HostFs_TryLock(int fd, bool exclusive)
{
	int result;
	do
		result = flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
	while (result < 0 && errno == EINTR);
	return result == 0 || errno != EWOULDBLOCK;
}

int HostFs_LockExclusive(const char *path)
{
	// flock takes an exclusive lock on a descriptor open for reading: the
	// file locked need not be the one written.
	const int fd = HostFs_OpenRegular(path, false);
	if (fd >= 0 && !HostFs_TryLock(fd, true)) {
		close(fd);
		errno = EWOULDBLOCK;
		return -1;
	}
	return fd;
}

bool HostFs_ReadFileState(const char *path, HostFsFileState *state)
{
	*state = HostFsFileState{};
	struct stat st;
	if (!path || stat(path, &st) != 0)
		return path && errno == ENOENT;
	const int fd = HostFs_OpenRegularForReading(path);
	if (fd < 0)
		return false;
	// The bytes of the file that was opened, whatever its name holds now
	bool ok = fstat(fd, &st) == 0;
	uLong crc = crc32(0, Z_NULL, 0);
	unsigned char chunk[65536];
	while (ok) {
		const ssize_t n = read(fd, chunk, sizeof chunk);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			ok = n == 0;
			break;
		}
		crc = crc32(crc, chunk, static_cast<uInt>(n));
	}
	close(fd);
	if (!ok)
		return false;
	state->exists = true;
	state->device = st.st_dev;
	state->inode = st.st_ino;
	state->size = static_cast<uint64_t>(st.st_size);
	state->mtime_sec = st.st_mtim.tv_sec;
	state->mtime_nsec = st.st_mtim.tv_nsec;
	state->crc = static_cast<uint32_t>(crc);
	return true;
}

bool HostFs_FileChangedSince(const char *path, const HostFsFileState &before)
{
	HostFsFileState now;
	if (!HostFs_ReadFileState(path, &now))
		return true;
	return now.exists && (!before.exists || now.device != before.device || now.inode != before.inode ||
	                      now.size != before.size || now.mtime_sec != before.mtime_sec ||
	                      now.mtime_nsec != before.mtime_nsec || now.crc != before.crc);
}

bool HostFs_IsDirectory(const char *path)
{
	struct stat st;
	return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostFs_PathWithin(const char *root, const char *path)
{
	const size_t len = strlen(root);
	if (strncmp(root, path, len) != 0)
		return false;
	return path[len] == '\0' || path[len] == '/' || (len > 0 && root[len - 1] == '/');
}

/*-----------------------------------------------------------------------*/
/* Folders a guest named */

namespace {

struct ConfinedFolder {
	std::string folder, root;
	std::vector<std::string> stems; // the names remote lines gave, up to their last dot
};

// An absolute name as its folder ("/" at the top) and the name in it
struct FolderAndFile {
	std::string folder, file;
};
FolderAndFile SplitName(const std::string &name)
{
	const size_t sep = name.rfind('/');
	return {sep == 0 ? "/" : name.substr(0, sep), name.substr(sep + 1)};
}

std::string NameStem(const std::string &file)
{
	const size_t dot = file.rfind('.');
	return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Whether `file` is a name a remote line gave in the folder, or a companion
// of one (its stem, a dot, more: "DISK.wd1772" beside "DISK.STX",
// "STATE.SAV.debug" beside "STATE.SAV")
bool NamedByRemote(const ConfinedFolder &c, const std::string &file)
{
	for (const std::string &stem : c.stems)
		if (file == stem || (file.size() > stem.size() && file.compare(0, stem.size(), stem) == 0 &&
		                     file[stem.size()] == '.'))
			return true;
	return false;
}
std::vector<ConfinedFolder> ConfinedFolders;

// Opens each folder of `below` (names separated by '/') from the open
// folder `fd` without following a link; the last one's descriptor, or -1
// with errno set. `fd` is closed either way.
int OpenBelowWithoutLinks(int fd, const std::string &below)
{
	size_t at = 0;
	while (fd >= 0 && at < below.size()) {
		const size_t end = std::min(below.find('/', at), below.size());
		const std::string name = below.substr(at, end - at);
		at = end + 1;
		if (name.empty())
			continue;
		const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		const int error = errno;
		close(fd);
		fd = next;
		errno = error;
	}
	return fd;
}

} // namespace

void HostFs_ConfineName(const char *name, const char *root)
{
	const FolderAndFile split = SplitName(name);
	auto c = std::find_if(ConfinedFolders.begin(), ConfinedFolders.end(),
	                      [&split](const ConfinedFolder &f) { return f.folder == split.folder; });
	if (c == ConfinedFolders.end())
		c = ConfinedFolders.insert(ConfinedFolders.end(), {split.folder, root, {}});
	c->root = root;
	const std::string stem = NameStem(split.file);
	if (!stem.empty() && std::find(c->stems.begin(), c->stems.end(), stem) == c->stems.end())
		c->stems.push_back(stem);
}

bool HostFs_ConfinedReachable(const char *path)
{
	if (ConfinedFolders.empty() || !path || !*path)
		return true;
	std::string name = path;
	if (name[0] != '/') {
		char cwd[PATH_MAX];
		if (!getcwd(cwd, sizeof cwd))
			return true;
		name = std::string(cwd) + "/" + name;
	}
	const FolderAndFile split = SplitName(name);
	const std::string &folder = split.folder, &file = split.file;
	const auto c = std::find_if(ConfinedFolders.begin(), ConfinedFolders.end(),
	                            [&folder](const ConfinedFolder &f) { return f.folder == folder; });
	if (c == ConfinedFolders.end())
		return true;
	const int fd = OpenBelowWithoutLinks(open(c->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
	                                     folder.substr(std::min(c->root.size(), folder.size())));
	if (fd < 0 && errno == ENOENT)
		return true; // nothing to follow: the open finds nothing either
	bool reachable = fd >= 0;
	if (reachable) {
		struct stat st;
		reachable = file.empty() || !NamedByRemote(*c, file) ||
		            (fstatat(fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISLNK(st.st_mode) : errno == ENOENT);
		close(fd);
	}
	if (!reachable) {
		Log_Print(LOG_WARN, "'%s' is not opened: a remote line named it, and the way to it from the shared host "
		                    "folder now holds a link.\n", path);
		errno = ELOOP;
	}
	return reachable;
}

/*-----------------------------------------------------------------------*/
/* The shared folders */

namespace {

std::vector<std::string> SharedFolders; // by their real paths

// The shared folder that holds `path`, or null
const std::string *SharedFolderOf(const std::string &path)
{
	for (const std::string &root : SharedFolders)
		if (HostFs_PathWithin(root.c_str(), path.c_str()))
			return &root;
	return nullptr;
}

// The names of a path, in their order ("" and "." left out)
void PushNames(std::vector<std::string> &names, const std::string &path)
{
	for (size_t at = 0; at <= path.size();) {
		const size_t end = std::min(path.find('/', at), path.size());
		if (end > at && path.compare(at, end - at, ".") != 0)
			names.push_back(path.substr(at, end - at));
		at = end + 1;
	}
}

std::string ParentOf(const std::string &folder)
{
	const size_t sep = folder.rfind('/');
	return sep == 0 || sep == std::string::npos ? "/" : folder.substr(0, sep);
}

// Where a path leads, walked name by name as the host resolves it: every
// link met on the way, and at the name when it is followed, is read and
// walked in its turn, from the folder it stands in.
struct PathWalk {
	const std::string *entered = nullptr; // the shared folder a name was first looked up in
	bool stopped = false;  // the walk failed on the way: the call fails the same
	bool exists = false;   // `real` is there
	bool from_link = false; // the last name came out of a link
	std::string real;      // the entry reached, by its real path
};

PathWalk WalkPath(const char *path, bool follow_last)
{
	PathWalk w;
	std::string folder = "/";
	if (path[0] != '/') {
		char cwd[PATH_MAX];
		if (!getcwd(cwd, sizeof cwd)) {
			w.stopped = true;
			return w;
		}
		folder = cwd;
	}
	// Kept in reverse, so that a link's names go in front of the rest
	std::vector<std::string> todo;
	PushNames(todo, path);
	std::reverse(todo.begin(), todo.end());
	for (int links = 0; !todo.empty();) {
		const std::string name = std::move(todo.back());
		todo.pop_back();
		const bool last = todo.empty();
		if (name == "..") {
			folder = ParentOf(folder);
			continue;
		}
		if (!w.entered)
			w.entered = SharedFolderOf(folder);
		const std::string entry = folder == "/" ? "/" + name : folder + "/" + name;
		struct stat st;
		if (lstat(entry.c_str(), &st) != 0) {
			w.stopped = !last || errno != ENOENT;
			w.real = entry;
			return w;
		}
		if (S_ISLNK(st.st_mode) && (!last || follow_last)) {
			char target[PATH_MAX];
			const ssize_t n = readlink(entry.c_str(), target, sizeof target - 1);
			if (n < 0 || ++links > 40) {
				w.stopped = true;
				return w;
			}
			target[n] = '\0';
			if (target[0] == '/')
				folder = "/";
			std::vector<std::string> names;
			PushNames(names, target);
			todo.insert(todo.end(), names.rbegin(), names.rend());
			w.from_link = last || w.from_link;
			continue;
		}
		if (!last && !S_ISDIR(st.st_mode)) {
			w.stopped = true;
			return w;
		}
		if (last) {
			w.real = entry;
			w.exists = true;
			return w;
		}
		folder = entry;
	}
	// Ended in a folder (a last "..", a link to one)
	w.real = folder;
	w.exists = true;
	return w;
}

} // namespace

void HostFs_AddSharedFolder(const char *path)
{
	char real[PATH_MAX];
	if (!path || !*path || !realpath(path, real))
		return;
	if (std::find(SharedFolders.begin(), SharedFolders.end(), real) == SharedFolders.end())
		SharedFolders.emplace_back(real);
}

std::string HostFs_WhyRefused(const char *path, HostFsUse use)
{
	if (SharedFolders.empty() || !path || !*path)
		return "";
	const PathWalk w = WalkPath(path, use == HostFsUse::File);
	if (!w.entered || w.stopped)
		return "";
	if (!w.exists && w.from_link)
		return "is a link in the shared host folder '" + *w.entered + "' that leads nowhere";
	if (!SharedFolderOf(w.real))
		return "leads out of the shared host folder '" + *w.entered + "', to '" + w.real + "'";
	return "";
}

bool HostFs_MayUse(const char *path, HostFsUse use)
{
	if (!HostFs_ConfinedReachable(path))
		return false;
	const std::string why = HostFs_WhyRefused(path, use);
	if (why.empty())
		return true;
	Log_Print(LOG_WARN, "'%s' is refused: it %s.\n", path, why.c_str());
	errno = EACCES;
	return false;
}

FILE *HostFs_OpenStream(const char *path, const char *mode)
{
	return HostFs_MayUse(path, HostFsUse::File) ? fopen(path, mode) : nullptr;
}

int HostFs_Remove(const char *path)
{
	return HostFs_MayUse(path, HostFsUse::Entry) ? remove(path) : -1;
}

int HostFs_Rename(const char *from, const char *to)
{
	return HostFs_MayUse(from, HostFsUse::Entry) && HostFs_MayUse(to, HostFsUse::Entry) ? rename(from, to) : -1;
}

/*-----------------------------------------------------------------------*/
/* Atomic replacement of a file */

namespace {

void AtomicReset(HostFsAtomicFile *f)
{
	f->fp = nullptr;
	f->tmp_path[0] = '\0';
	f->final_path[0] = '\0';
}

// Makes the rename itself durable; a failure here does not undo the save.
void SyncFolderOf(const char *path)
{
	char dir[sizeof(HostFsAtomicFile::final_path)];
	const char *slash = strrchr(path, '/');
	if (!slash)
		snprintf(dir, sizeof(dir), ".");
	else if (slash == path)
		snprintf(dir, sizeof(dir), "/");
	else
		snprintf(dir, sizeof(dir), "%.*s", (int)(slash - path), path);
	int fd = open(dir, O_RDONLY | O_DIRECTORY);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

// The file a chain of symbolic links at `path` ends at, whether it exists
// or not: relative link contents count from the link's folder.
bool FollowLinks(const char *path, char *out, size_t size)
{
	if ((size_t)snprintf(out, size, "%s", path) >= size) {
		errno = ENAMETOOLONG;
		return false;
	}
	for (int hops = 0;; hops++) {
		struct stat st;
		if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
			return true;
		if (hops == 40) {
			errno = ELOOP;
			return false;
		}
		char link[PATH_MAX];
		const ssize_t n = readlink(out, link, sizeof(link) - 1);
		if (n < 0)
			return false;
		link[n] = '\0';
		const char *slash = strrchr(out, '/');
		const int dir_len = link[0] == '/' || !slash ? 0 : (int)(slash - out + 1);
		char next[PATH_MAX];
		if ((size_t)snprintf(next, sizeof(next), "%.*s%s", dir_len, out, link) >= sizeof(next)
		    || (size_t)snprintf(out, size, "%s", next) >= size) {
			errno = ENAMETOOLONG;
			return false;
		}
	}
}

} // namespace

bool HostFs_MayReplace(const char *path)
{
	char final_path[sizeof(HostFsAtomicFile::final_path)];
	if (!path || (HostFs_WriteRefusedHook && HostFs_WriteRefusedHook(path)) ||
	    !HostFs_WhyRefused(path, HostFsUse::File).empty())
		return false;
	if (!FollowLinks(path, final_path, sizeof final_path))
		return false;
	struct stat st;
	if (stat(final_path, &st) == 0 && (!S_ISREG(st.st_mode) || faccessat(AT_FDCWD, final_path, W_OK, AT_EACCESS) != 0))
		return false;
	// The new file is made in the folder of the file it replaces.
	const char *slash = strrchr(final_path, '/');
	char folder[sizeof final_path];
	if (!slash)
		snprintf(folder, sizeof folder, ".");
	else
		snprintf(folder, sizeof folder, "%.*s", slash == final_path ? 1 : static_cast<int>(slash - final_path),
		         final_path);
	return faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0;
}

bool HostFs_AtomicOpen(HostFsAtomicFile *f, const char *path)
{
	AtomicReset(f);
	if (!path || !*path) {
		errno = EINVAL;
		return false;
	}
	if (!HostFs_MayUse(path, HostFsUse::File))
		return false;

	// Replace the target of a symbolic link, not the link itself; a link
	// whose target does not exist yet creates that target.
	if (!FollowLinks(path, f->final_path, sizeof(f->final_path))) {
		f->final_path[0] = '\0';
		return false;
	}

	mode_t mode;
	struct stat st;
	if (stat(f->final_path, &st) == 0) {
		// Only a regular file is replaced: a device, FIFO or socket would be
		// turned into a plain file (and its users cut off).
		if (!S_ISREG(st.st_mode)) {
			errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
			goto fail;
		}
		// A file the user may not write stays protected, as with a plain fopen.
		if (access(f->final_path, W_OK) != 0)
			goto fail;
		mode = st.st_mode & 07777;
	} else {
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
	}

	{
		const char *slash = strrchr(f->final_path, '/');
		int dir_len = slash ? (int)(slash - f->final_path + 1) : 0;
		const char *base = f->final_path + dir_len;
		int base_len = std::min((int)strlen(base), 200);
		if ((size_t)snprintf(f->tmp_path, sizeof(f->tmp_path), "%.*s.%.*s-XXXXXX",
		                     dir_len, f->final_path, base_len, base) >= sizeof(f->tmp_path)) {
			errno = ENAMETOOLONG;
			goto fail;
		}
		int fd = mkstemp(f->tmp_path);
		if (fd < 0) {
			f->tmp_path[0] = '\0';
			goto fail;
		}
		if (fchmod(fd, mode) != 0 || !(f->fp = fdopen(fd, "wb"))) {
			int err = errno;
			close(fd);
			unlink(f->tmp_path);
			errno = err;
			goto fail;
		}
	}
	return true;

fail:
	{
		int err = errno;
		AtomicReset(f);
		errno = err;
	}
	return false;
}

ssize_t (*HostFs_WriteHook)(int fd, const void *data, size_t size, off_t offset) = nullptr;

namespace {

// Moves `size` bytes at byte `offset` of the file through `op` (pread or
// pwrite), resumed after signals and partial transfers; returns how many
// moved. A transfer of nothing stops it: for a write the disk has no room.
template <typename Op>
size_t TransferAt(size_t size, int64_t offset, bool write, Op op)
{
	size_t done = 0;
	while (done < size) {
		const ssize_t n = op(done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			if (n == 0 && write)
				errno = ENOSPC;
			break;
		}
		done += static_cast<size_t>(n);
	}
	return done;
}

} // namespace

size_t HostFs_WriteAt(int fd, const void *data, size_t size, int64_t offset)
{
	const auto *bytes = static_cast<const uint8_t *>(data);
	return TransferAt(size, offset, true, [&](size_t done, off_t at) {
		return HostFs_WriteHook ? HostFs_WriteHook(fd, bytes + done, size - done, at)
		                        : pwrite(fd, bytes + done, size - done, at);
	});
}

size_t HostFs_ReadAt(int fd, void *data, size_t size, int64_t offset)
{
	auto *bytes = static_cast<uint8_t *>(data);
	return TransferAt(size, offset, false,
	                  [&](size_t done, off_t at) { return pread(fd, bytes + done, size - done, at); });
}

int (*HostFs_SyncHook)(int fd) = nullptr;

bool HostFs_AtomicCommit(HostFsAtomicFile *f)
{
	if (!f->fp) {
		errno = EINVAL;
		return false;
	}
	bool ok = !ferror(f->fp) && fflush(f->fp) == 0 && (HostFs_SyncHook ? HostFs_SyncHook : fsync)(fileno(f->fp)) == 0;
	int err = errno;
	if (fclose(f->fp) != 0 && ok) {
		ok = false;
		err = errno;
	}
	f->fp = nullptr;
	if (ok && rename(f->tmp_path, f->final_path) != 0) {
		ok = false;
		err = errno;
	}
	if (ok)
		SyncFolderOf(f->final_path);
	else
		unlink(f->tmp_path);
	AtomicReset(f);
	if (!ok)
		errno = err ? err : EIO;
	return ok;
}

void HostFs_AtomicAbort(HostFsAtomicFile *f)
{
	if (f->fp)
		fclose(f->fp);
	if (f->tmp_path[0])
		unlink(f->tmp_path);
	AtomicReset(f);
}

/*-----------------------------------------------------------------------*/
/* Directory scan */

int HostFs_AlphaSort(const ScanDirEntry **a, const ScanDirEntry **b)
{
	return strcasecmp((*a)->d_name, (*b)->d_name);
}

namespace {

void FreeScanList(ScanDirEntry **list, int count)
{
	for (int i = 0; i < count; i++)
		free(list[i]);
	free(list);
}

} // namespace

int HostFs_ScanDir(const char *dir, ScanDirEntry ***list, HostFsScanFilter filter, HostFsScanCompare compare)
{
	*list = nullptr;
	Log_Print(LOG_DEBUG, "scandir : findIn orign='%s'\n", dir ? dir : "");

	// An empty name means the current directory.
	const char *folder = (dir && *dir) ? dir : ".";
	Log_Print(LOG_DEBUG, "scandir : findIn processed='%s'\n", folder);

	DIR *d = opendir(folder);
	if (!d) {
		Log_Print(LOG_DEBUG, "scandir : opendir error\n");
		return 0;
	}

	constexpr int GROW = 32;
	ScanDirEntry **entries = nullptr;
	int count = 0, capacity = 0;
	for (;;) {
		errno = 0;
		const struct dirent *de = readdir(d);
		if (!de) {
			if (errno != 0)
				Log_Print(LOG_DEBUG, "scandir: last error = %ld\n", (long)errno);
			break;
		}
		size_t len = strlen(de->d_name);
		if (len >= sizeof(ScanDirEntry::d_name))
			continue; // cannot be named in a path buffer
		auto *entry = (ScanDirEntry *)malloc(sizeof(ScanDirEntry));
		if (!entry)
			goto out_of_memory;
		memcpy(entry->d_name, de->d_name, len + 1);
		if (filter && !filter(entry)) {
			free(entry);
			continue;
		}
		// Keep room for the entry and the closing null entry.
		if (count + 1 >= capacity) {
			auto *grown = (ScanDirEntry **)realloc(entries, (capacity + GROW) * sizeof(*entries));
			if (!grown) {
				free(entry);
				goto out_of_memory;
			}
			entries = grown;
			capacity += GROW;
		}
		entries[count++] = entry;
		entries[count] = nullptr;
	}
	closedir(d);

	if (!entries) {
		entries = (ScanDirEntry **)malloc(sizeof(*entries));
		if (!entries)
			return -1;
		entries[0] = nullptr;
	}
	if (compare) {
		std::stable_sort(entries, entries + count, [compare](ScanDirEntry *a, ScanDirEntry *b) {
			return compare((const ScanDirEntry **)&a, (const ScanDirEntry **)&b) < 0;
		});
	}
	*list = entries;
	return count;

out_of_memory:
	closedir(d);
	FreeScanList(entries, count);
	return -1;
}
