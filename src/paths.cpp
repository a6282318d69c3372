// Host directories, worked out once at start-up before the configuration is
// read: the working directory, the user's home, the user's program folder
// (configuration, snapshots, NVRAM, printer output) and the data folder beside
// the executable (the default TOS image).
#include "paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file.h"
#include "host/hostfs.h"

namespace {

char WorkingDir[FILE_PATH_MAX];
char UserHomeDir[FILE_PATH_MAX];
char UserConfigDir[FILE_PATH_MAX];
char DataDir[FILE_PATH_MAX];

constexpr const char *USER_DIR_NAME = ".dovrin";

// Copies src, known to fit, into a FILE_PATH_MAX buffer.
void copy_path(char *dest, const char *src)
{
	snprintf(dest, FILE_PATH_MAX, "%s", src);
}

// dir + '/' + name into a FILE_PATH_MAX buffer; false when it does not fit,
// since a cut name would be a different file.
bool join_path(char *dest, const char *dir, const char *name)
{
	int len = snprintf(dest, FILE_PATH_MAX, "%s%c%s", dir, PATHSEP, name);
	return len >= 0 && static_cast<size_t>(len) < FILE_PATH_MAX;
}

// The user's program folder below home: found, or created one level deep
// (its parents are not created); else home itself.
void find_user_config_dir()
{
	char candidate[FILE_PATH_MAX];
	if (join_path(candidate, UserHomeDir, USER_DIR_NAME)
	    && (HostFs_IsDirectory(candidate) || HostFs_MakeDir(candidate)))
		copy_path(UserConfigDir, candidate);
	else
		copy_path(UserConfigDir, UserHomeDir);
}

// The folder of the first PATH element that holds the program as a regular
// file; false when none does. An empty element is the current directory.
bool find_exec_dir_in_path(const char *program, char *exec_dir)
{
	const char *path = getenv("PATH");
	if (path == nullptr || *program == '\0')
		return false;
	const char *element = path;
	for (;;) {
		const char *end = strchr(element, ':');
		size_t len = end != nullptr ? static_cast<size_t>(end - element) : strlen(element);
		if (len == 0) {
			element = ".";
			len = 1;
		}
		if (len < FILE_PATH_MAX) {
			char dir[FILE_PATH_MAX];
			memcpy(dir, element, len);
			dir[len] = '\0';
			char candidate[FILE_PATH_MAX];
			if (join_path(candidate, dir, program) && File_Exists(candidate)) {
				copy_path(exec_dir, dir);
				return true;
			}
		}
		if (end == nullptr)
			return false;
		element = end + 1;
	}
}

// The executable's folder: the program name up to its last separator, else
// the PATH element that holds it; false when neither gives one.
bool find_exec_dir(const char *program, char *exec_dir)
{
	if (program == nullptr)
		return false;
	const char *sep = strrchr(program, PATHSEP);
	if (sep == nullptr)
		return find_exec_dir_in_path(program, exec_dir);
	size_t len = static_cast<size_t>(sep - program);
	if (len >= FILE_PATH_MAX)
		return false;
	memcpy(exec_dir, program, len);
	exec_dir[len] = '\0';
	return true;
}

} // namespace

void Paths_Init(const char *program)
{
	if (!HostFs_GetCwd(WorkingDir, sizeof(WorkingDir)))
		copy_path(WorkingDir, ".");

	// An empty HOME names no folder; it counts as unset. So does one that
	// does not fit a path buffer: cut, it would name another folder.
	const char *home = getenv("HOME");
	if (home != nullptr && strlen(home) >= FILE_PATH_MAX) {
		fprintf(stderr, "HOME is longer than %zu characters, the working folder is used instead.\n",
		        FILE_PATH_MAX - 1);
		home = nullptr;
	}
	if (home != nullptr && *home != '\0') {
		copy_path(UserHomeDir, home);
		find_user_config_dir();
	} else {
		copy_path(UserHomeDir, WorkingDir);
		copy_path(UserConfigDir, WorkingDir);
	}

	char exec_dir[FILE_PATH_MAX];
	if (!find_exec_dir(program, exec_dir) || !join_path(DataDir, exec_dir, "."))
		copy_path(DataDir, ".");
	File_MakeAbsoluteName(DataDir);
}

const char *Paths_GetWorkingDir()
{
	return WorkingDir;
}

const char *Paths_GetUserHome()
{
	return UserHomeDir;
}

const char *Paths_GetUserConfigDir()
{
	return UserConfigDir;
}

const char *Paths_GetDataDir()
{
	return DataDir;
}
