// GEMDOS host drive: the drive table, the drive of a GEMDOS name, and the
// translation of GEMDOS paths into host paths: 8.3 names found among long
// host names, wildcards, the case of new names, the characters the two
// sides cannot share, and the containment of every path in its drive.
#include "storage/gemdos.h"
#include "storage/hdc.h"
#include "storage/ide.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "host/hostfs.h"
#include "log.h"
#include "str.h"
#include "tos.h"
#include "video/vdi.h"
#include "video/video.h"

// A guest may give the same bad name or path in a loop: the lines about it are throttled.
static Log_Throttle gemdos_name_lines = {"GEMDOS name lines: further reports suppressed until the next reset."};

std::unique_ptr<GemdosDriveTable> GemdosDrives;
void (*GemDOS_HostPathHook)(const char *path) = nullptr;

namespace {

// ACSI and IDE partitions come before the first host drive.
int HardDiskPartitions() { return AcsiPartitionCount + IdePartitionCount; }

// Longest host name a lookup compares (converted to the host encoding)
constexpr size_t LOOKUP_NAME_MAX = 36;

bool IsDriveLetterName(const char *name)
{
	return name[0] != '\0' && name[1] == '\0' && toupper(static_cast<unsigned char>(name[0])) >= 'C' &&
	       toupper(static_cast<unsigned char>(name[0])) <= 'Z';
}

void MapDrive(int index, bool per_letter)
{
	(*GemdosDrives)[static_cast<size_t>(index)].reset();
	auto drive = std::make_unique<GemdosHostDrive>();
	*drive = GemdosHostDrive{};
	const char *dir = Config.HardDisk.szHardDiskDirectory[0];
	const int n = snprintf(drive->root, sizeof drive->root, "%s", dir);
	if (n < 0 || static_cast<size_t>(n) >= sizeof drive->root)
		return;
	File_StripTrailingSeparators(drive->root);
	// A root of "/" alone keeps its separator; the letter folder follows it.
	if (per_letter) {
		size_t len = strlen(drive->root);
		if (len + 2 >= sizeof drive->root)
			return;
		if (len == 0 || drive->root[len - 1] != PATHSEP)
			drive->root[len++] = PATHSEP;
		drive->root[len++] = static_cast<char>('C' + index);
		drive->root[len] = '\0';
	}
	Log_Print(LOG_DEBUG, "Checking GEMDOS %c: HDD: %s\n", 'C' + index, drive->root);

	struct stat st;
	if (lstat(drive->root, &st) != 0) {
		// A lower-case letter folder
		size_t len = strlen(drive->root);
		if (len > 0)
			drive->root[len - 1] = static_cast<char>(tolower(static_cast<unsigned char>(drive->root[len - 1])));
		if (lstat(drive->root, &st) != 0)
			return;
	}
	// A letter entry the guest may have made a link: a drive's root never
	// lies outside the folder the user gave.
	if (const std::string why = HostFs_WhyRefused(drive->root, HostFsUse::File); !why.empty()) {
		Log_Print(LOG_WARN, "GEMDOS drive %c: is not mapped: '%s' %s.\n", 'C' + index, drive->root, why.c_str());
		return;
	}
	if (stat(drive->root, &st) != 0 || !S_ISDIR(st.st_mode)) {
		Log_Print(LOG_WARN, "Not suitable as GEMDOS HDD dir: %s\n", drive->root);
		return;
	}
	Log_Print(LOG_INFO, "GEMDOS HDD emulation, %c: <-> %s.\n", 'C' + index, drive->root);
	drive->drive_number = index + 2;
	DriveCount = index + 3;
	if (index < HardDiskPartitions())
		Log_Print(LOG_WARN, "WARNING: GEMDOS HD drive %c: (may) override ACSI/IDE image partitions!\n", 'C' + index);
	(*GemdosDrives)[static_cast<size_t>(index)] = std::move(drive);
}

// A GEMDOS name component in the host's form: converted to the host
// character set, with '/' and control characters, DEL among them (which the
// host would take as a separator or cannot show), replaced like the
// characters the host cannot represent.
void ComponentToHost(const char *component, char *out, size_t size)
{
	char safe[FILE_PATH_MAX];
	size_t i = 0;
	for (; component[i] != '\0' && i + 1 < sizeof safe; i++) {
		const unsigned char c = static_cast<unsigned char>(component[i]);
		safe[i] = (c == PATHSEP || Str_IsControlChar(c)) ? '+' : static_cast<char>(c);
	}
	safe[i] = '\0';
	Str_ConvertAtariToHost(safe, out, size, '+');
}

// Appends a separator (unless the path already ends in one) and a host name
// within `limit` characters; false, path unchanged, when it does not fit or
// the name would be a step within the folder tree ("", "." or "..").
bool AppendHostName(char *path, size_t limit, const char *host_name)
{
	if (host_name[0] == '\0' || strcmp(host_name, ".") == 0 || strcmp(host_name, "..") == 0)
		return false;
	const size_t len = strlen(path);
	const bool sep = len == 0 || path[len - 1] != PATHSEP;
	const size_t add = strlen(host_name);
	if (len + (sep ? 1 : 0) + add > limit)
		return false;
	char *at = path + len;
	if (sep)
		*at++ = PATHSEP;
	memcpy(at, host_name, add + 1);
	return true;
}

// The same for a GEMDOS name, converted to the host form first.
bool AppendComponent(char *path, size_t limit, const char *component)
{
	char host[FILE_PATH_MAX];
	ComponentToHost(component, host, sizeof host);
	return AppendHostName(path, limit, host);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Drives */

void GemDOS_InitDrives()
{
	const char *dir = Config.HardDisk.szHardDiskDirectory[0];
	// A folder always lists "." and "..": no entry at all is a folder the
	// scan could not open (missing, not a folder, not readable), whose drive
	// would serve nothing. That is told, and nothing is mapped.
	ScanDirEntry **list = nullptr;
	const int count = HostFs_ScanDir(dir, &list, nullptr, HostFs_AlphaSort);
	if (count <= 0) {
		free(list);
		Log_AlertDlg(LOG_ERROR, "Error: GEMDOS hard disk emulation failed:\n Can not access '%s'.\n", dir);
		return;
	}

	// One drive per letter folder when the folder holds only those (and
	// hidden entries); otherwise the folder is one drive.
	bool per_letter = false;
	int highest = -1;
	if (count > 2) {
		per_letter = true;
		for (int i = 0; i < count; i++) {
			const char *name = list[i]->d_name;
			if (name[0] == '\0' || name[0] == '.')
				continue;
			if (!IsDriveLetterName(name)) {
				per_letter = false;
				break;
			}
			const int index = toupper(static_cast<unsigned char>(name[0])) - 'C';
			if (index > highest)
				highest = index;
		}
		if (highest < 0)
			per_letter = false;
	}
	for (int i = 0; i < count; i++)
		free(list[i]);
	free(list);

	if (!GemdosDrives)
		GemdosDrives = std::make_unique<GemdosDriveTable>();

	if (per_letter) {
		for (int index = 0; index <= highest; index++)
			MapDrive(index, true);
	} else {
		int index = Config.HardDisk.nGemdosDrive;
		if (index < 0)
			index = HardDiskPartitions();
		if (index >= MAX_HARDDRIVES) {
			Log_Print(LOG_ERROR, "GEMDOS HDD emulation: no drive letter left for '%s'.\n", dir);
			return;
		}
		MapDrive(index, false);
	}
	// The configuration is applied before the drives are mapped at start-up:
	// a VDI screen's resolution reaches the desktop files of drive C: here.
	if (VdiMode)
		VDI_FixDesktopInf();
}

void GemDOS_UnInitDrives()
{
	GemDOS_Reset();
	if (!GemdosDrives)
		return;
	for (auto &drive : *GemdosDrives) {
		if (drive) {
			drive.reset();
			DriveCount--;
		}
	}
	GemdosDrives.reset();
}

bool GemDOS_IsDriveEmulated(int drive)
{
	return drive >= 2 && drive <= 25 && GemdosDrives && (*GemdosDrives)[static_cast<size_t>(drive - 2)] != nullptr;
}

int GemDOS_PathDrive(const char *name)
{
	if (name[0] != '\0' && name[1] == ':') {
		const int drive = toupper(static_cast<unsigned char>(name[0])) - 'A';
		return (drive >= 0 && drive <= 25) ? drive : GemdosCurrentDrive;
	}
	if (strlen(name) == 4 && name[3] == ':')
		return -1;
	return GemdosCurrentDrive;
}

/*-----------------------------------------------------------------------*/
/* Names */

bool GemDOS_MatchName(const char *pattern, const char *name)
{
	if (name[0] == '.')
		return false;
	const char *last_dot = strrchr(name, '.');
	if (last_dot != nullptr && strcmp(pattern, "*") == 0)
		return false;
	const char *end = name + strlen(name);
	while (*name != '\0') {
		if (*pattern == '*') {
			// Up to the last dot; past it (or without one) to the end
			if (last_dot == nullptr || name > last_dot)
				name = end;
			else
				name = last_dot;
			pattern++;
			continue;
		}
		if (*pattern == '\0')
			return false;
		if (*pattern != '?' &&
		    toupper(static_cast<unsigned char>(*pattern)) != toupper(static_cast<unsigned char>(*name)))
			return false;
		pattern++;
		name++;
	}
	return *pattern == '\0' || strcmp(pattern, "*") == 0 || strcmp(pattern, ".*") == 0;
}

std::string GemDOS_FindHostName(const char *dir, const char *name, bool wildcard)
{
	char host_name[LOOKUP_NAME_MAX];
	ComponentToHost(name, host_name, sizeof host_name);
	// The folder itself must lie inside a drive: it was built from one.
	if (GemDOS_HostPathHook)
		GemDOS_HostPathHook(dir);
	DIR *d = opendir(dir);
	if (d == nullptr)
		return {};
	std::string found;
	while (const dirent *entry = readdir(d)) {
		char entry_name[sizeof entry->d_name];
		Str_PrecomposeUtf8(entry->d_name, entry_name);
		const bool hit = wildcard ? GemDOS_MatchName(host_name, entry_name) : strcasecmp(host_name, entry_name) == 0;
		if (hit) {
			// The host's own name: a decomposed one is only compared composed.
			found = entry->d_name;
			break;
		}
	}
	closedir(d);
	return found;
}

/*-----------------------------------------------------------------------*/
/* Paths */

GemdosPathPart GemDOS_AddPathPart(char *path, size_t limit, const char *name, bool is_dir)
{
	if (strlen(path) >= limit)
		return GemdosPathPart::Refused;

	// The 8.3 form of the name
	char clipped[FILE_PATH_MAX];
	snprintf(clipped, sizeof clipped, "%s", name);
	char *dot = strchr(clipped, '.');
	if (dot != nullptr) {
		const size_t ext_len = strlen(dot + 1);
		if (ext_len > 3) {
			Log_Throttled(gemdos_name_lines, LOG_WARN, "WARNING: have to clip %d chars from '%s' extension!\n",
			              static_cast<int>(ext_len - 3), name);
			dot[4] = '\0';
		}
		const size_t base_len = static_cast<size_t>(dot - clipped);
		if (base_len > 8) {
			Log_Throttled(gemdos_name_lines, LOG_WARN, "WARNING: have to clip %d chars from '%s' base!\n",
			              static_cast<int>(base_len - 8), name);
			memmove(clipped + 8, dot, strlen(dot) + 1);
			dot = clipped + 8;
		}
	} else if (strlen(clipped) > 8) {
		Log_Throttled(gemdos_name_lines, LOG_WARN, "WARNING: have to clip %d chars from '%s'!\n",
		              static_cast<int>(strlen(clipped) - 8), name);
		clipped[8] = '\0';
	}
	const size_t clipped_len = strlen(clipped);

	auto take = [&](const char *lookup, bool wildcard) {
		const std::string host_name = GemDOS_FindHostName(path, lookup, wildcard);
		return !host_name.empty() && AppendHostName(path, limit, host_name.c_str());
	};

	// The name as it is
	if (take(clipped, false))
		return GemdosPathPart::Found;

	// A folder 'ABCDEFGH.' is also 'ABCDEFGH'; failing that, only the '+'
	// rule below applies to it.
	bool plus_only = false;
	if (is_dir && clipped_len == 9 && dot == clipped + 8) {
		char bare[9];
		memcpy(bare, clipped, 8);
		bare[8] = '\0';
		if (take(bare, false))
			return GemdosPathPart::Found;
		plus_only = true;
	}

	// As a pattern: '+' stands for a character the TOS name could not show,
	// and a full extension or base may be the start of a longer host name.
	char pattern[FILE_PATH_MAX + 2];
	bool is_pattern = false;
	size_t n = 0;
	for (size_t i = 0; i < clipped_len; i++) {
		if (clipped[i] == '+') {
			pattern[n++] = '?';
			is_pattern = true;
		} else {
			pattern[n++] = clipped[i];
		}
	}
	pattern[n] = '\0';
	if (!plus_only) {
		if (dot != nullptr && strlen(dot + 1) == 3) {
			pattern[n++] = '*';
			pattern[n] = '\0';
			is_pattern = true;
		}
		if (clipped_len == 8 && dot == nullptr) {
			pattern[n++] = '*';
			pattern[n] = '\0';
			is_pattern = true;
		} else if (clipped_len > 8 && dot == clipped + 8) {
			memmove(pattern + 9, pattern + 8, n - 8 + 1);
			pattern[8] = '*';
			is_pattern = true;
		}
	}
	if (is_pattern && take(pattern, true))
		return GemdosPathPart::Found;

	// Not there: the name as the program gave it, in the configured case
	char fresh[FILE_PATH_MAX];
	size_t i = 0;
	for (; name[i] != '\0' && i + 1 < sizeof fresh; i++) {
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (Config.HardDisk.nGemdosCase == 1)
			fresh[i] = static_cast<char>(toupper(c));
		else if (Config.HardDisk.nGemdosCase == 2)
			fresh[i] = static_cast<char>(tolower(c));
		else
			fresh[i] = static_cast<char>(c);
	}
	fresh[i] = '\0';
	return AppendComponent(path, limit, fresh) ? GemdosPathPart::NewName : GemdosPathPart::Refused;
}

bool GemDOS_MakeHostPath(int drive, const char *gemdos_path, char *out, size_t size)
{
	if (size == 0)
		return false;
	out[0] = '\0';
	if (gemdos_path[0] == '\0')
		return true;
	if (!GemDOS_IsDriveEmulated(drive))
		return false;
	const GemdosHostDrive &d = *(*GemdosDrives)[static_cast<size_t>(drive - 2)];
	const size_t limit = size - 1;

	const char *rest = gemdos_path;
	const char *start = d.current;
	if (rest[0] != '\0' && rest[1] == ':') {
		start = d.root;
		rest += 2;
	} else if (rest[0] == '\\') {
		start = d.root;
	}
	const size_t root_len = strlen(d.root);
	if (limit <= root_len + strlen(gemdos_path) + 1) {
		Log_AlertDlg(LOG_ERROR,
		             "Appending GEMDOS path '%s' to HDD emu host root dir doesn't fit to %d chars (current Dovrin limit)!",
		             gemdos_path, static_cast<int>(limit));
		return false;
	}
	if (strlen(start) > limit)
		return false;
	memcpy(out, start, strlen(start) + 1);
	File_StripTrailingSeparators(out);

	for (const char *p = rest;;) {
		while (*p == '\\')
			p++;
		if (*p == '\0')
			break; // the path ended in '\\': nothing more to add
		const char *end = strchr(p, '\\');
		const bool is_dir = end != nullptr;
		if (end == nullptr)
			end = p + strlen(p);
		char component[FILE_PATH_MAX];
		const size_t len = std::min(static_cast<size_t>(end - p), sizeof component - 1);
		memcpy(component, p, len);
		component[len] = '\0';
		p = end;

		if (strcmp(component, ".") == 0)
			continue;
		if (strcmp(component, "..") == 0) {
			char *sep = strrchr(out, PATHSEP);
			if (sep == nullptr)
				continue;
			if (static_cast<size_t>(sep - out) < root_len) {
				Log_Throttled(gemdos_name_lines, LOG_WARN, "GEMDOS path '%s' tried to back out of GEMDOS drive!\n",
				              gemdos_path);
				continue;
			}
			*sep = '\0';
			continue;
		}
		const bool wildcards = strpbrk(component, "?*") != nullptr;
		if (is_dir) {
			if (wildcards)
				Log_Throttled(gemdos_name_lines, LOG_WARN, "GEMDOS dir name '%s' with wildcards in %s!\n", component,
				              gemdos_path);
			const GemdosPathPart part = GemDOS_AddPathPart(out, limit, component, true);
			if (part == GemdosPathPart::NewName)
				Log_Throttled(gemdos_name_lines, LOG_WARN, "No GEMDOS dir '%s'\n", out);
			// A folder that is missing, or leads out of the drive through a
			// symbolic link, ends the translation: the path is not found.
			if (part != GemdosPathPart::Found || !GemDOS_HostPathInside(drive, out, true))
				return false;
			continue;
		}
		if (wildcards) {
			if (!AppendComponent(out, limit, component))
				return false;
			break;
		}
		const GemdosPathPart part = GemDOS_AddPathPart(out, limit, component, false);
		if (part == GemdosPathPart::Refused)
			return false;
		if (part == GemdosPathPart::NewName) {
			if (LOG_TRACE_LEVEL(TRACE_OS_GEMDOS) && TraceFile)
				fprintf(TraceFile, "GEMDOS didn't find filename %s\n", out);
			return true;
		}
		break;
	}
	if (LOG_TRACE_LEVEL(TRACE_OS_GEMDOS) && TraceFile)
		fprintf(TraceFile, "GEMDOS: %s -> host: %s\n", gemdos_path, out);
	return true;
}

bool GemDOS_HostPathInside(int drive, const char *path, bool follow_last)
{
	if (!GemDOS_IsDriveEmulated(drive))
		return false;
	const char *root = (*GemdosDrives)[static_cast<size_t>(drive - 2)]->root;
	if (!HostFs_PathWithin(root, path))
		return false;
	char real_root[PATH_MAX], real[PATH_MAX];
	if (realpath(root, real_root) == nullptr)
		return false;
	if (follow_last) {
		if (realpath(path, real) != nullptr)
			return HostFs_PathWithin(real_root, real);
		struct stat st;
		if (lstat(path, &st) == 0)
			return false; // there, but does not resolve: a dangling or looping link
	}
	// The entry itself is not followed (or does not exist yet): its folder
	// must resolve inside. The root itself is never removed or renamed.
	char parent[PATH_MAX];
	snprintf(parent, sizeof parent, "%s", path);
	File_StripTrailingSeparators(parent);
	if (!follow_last && strcmp(parent, root) == 0)
		return false;
	char *sep = strrchr(parent, PATHSEP);
	if (sep == nullptr)
		return false;
	if (sep == parent)
		sep[1] = '\0';
	else
		*sep = '\0';
	return realpath(parent, real) != nullptr && HostFs_PathWithin(real_root, real);
}
