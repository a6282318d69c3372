// Zip archives through minizip. Everything an archive says about itself
// (member count, names, sizes) is outside input: names are cut to the
// 256-byte buffer, sizes are capped and checked against the bytes unpacked.
#include "zip.h"

#include "file.h"
#include "log.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t ZIP_NAME_SIZE = 256;

// minizip's own stdio functions, except that the archive is opened like
// every file the user names for reading: a regular file only, never
// blocking on a FIFO, refused with the common message.
voidpf ZCALLBACK OpenRegularArchive(voidpf, const char *filename, int mode)
{
	if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
		return nullptr;
	return File_OpenRegular(filename);
}

unzFile OpenArchive(const char *archive)
{
	zlib_filefunc_def funcs;
	fill_fopen_filefunc(&funcs);
	funcs.zopen_file = OpenRegularArchive;
	return unzOpen2(archive, &funcs);
}

// The current member's name and information. minizip leaves a name that fills
// the buffer unterminated, so it gets one byte less and the NUL goes last.
bool CurrentMemberInfo(unzFile uf, char (&name)[ZIP_NAME_SIZE], unz_file_info *info)
{
	name[ZIP_NAME_SIZE - 1] = '\0';
	return unzGetCurrentFileInfo(uf, info, name, ZIP_NAME_SIZE - 1, nullptr, 0, nullptr, 0) == UNZ_OK;
}

bool AppendName(ZipFileList *list, int *capacity, const char *name)
{
	if (list->nfiles == *capacity) {
		if (*capacity > INT_MAX / 2)
			return false;
		int grown = *capacity ? *capacity * 2 : 16;
		auto *names = (char **)realloc(list->names, (size_t)grown * sizeof(char *));
		if (!names)
			return false;
		list->names = names;
		*capacity = grown;
	}
	char *copy = strdup(name);
	if (!copy)
		return false;
	list->names[list->nfiles++] = copy;
	return true;
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Name test */

bool ZIP_FileNameIsZIP(const char *name)
{
	return File_ExtensionMatches(name, ".zip");
}

/*-----------------------------------------------------------------------*/
/* Member lists */

ZipFileList *ZIP_GetFiles(const char *archive)
{
	unzFile uf = OpenArchive(archive);
	if (!uf) {
		Log_Print(LOG_ERROR, "ZIP_GetFiles: Cannot open %s\n", archive);
		return nullptr;
	}
	unz_global_info gi;
	int err = unzGetGlobalInfo(uf, &gi);
	if (err != UNZ_OK) {
		Log_Print(LOG_ERROR, "Error %d with zipfile in unzGetGlobalInfo \n", err);
		unzClose(uf);
		return nullptr;
	}

	auto *list = (ZipFileList *)calloc(1, sizeof(ZipFileList));
	if (!list) {
		perror("ZIP_GetFiles");
		unzClose(uf);
		return nullptr;
	}
	// The count is only a claim: the walk stops at the first member that
	// cannot be read, and the list grows with the members really found.
	int capacity = 0;
	for (uLong i = 0; i < gi.number_entry; i++) {
		char name[ZIP_NAME_SIZE];
		unz_file_info info;
		if (!CurrentMemberInfo(uf, name, &info) ||
		    (i + 1 < gi.number_entry && unzGoToNextFile(uf) != UNZ_OK)) {
			Log_Print(LOG_ERROR, "ZIP_GetFiles: Error in ZIP-file\n");
			ZIP_FreeFileList(list);
			unzClose(uf);
			return nullptr;
		}
		if (!AppendName(list, &capacity, name)) {
			perror("ZIP_GetFiles");
			ZIP_FreeFileList(list);
			unzClose(uf);
			return nullptr;
		}
	}
	unzClose(uf);
	return list;
}

void ZIP_FreeFileList(ZipFileList *list)
{
	if (!list)
		return;
	for (int i = 0; i < list->nfiles; i++)
		free(list->names[i]);
	free(list->names);
	free(list);
}

char *ZIP_FirstFile(const char *archive, const char *const extensions[])
{
	ZipFileList *list = ZIP_GetFiles(archive);
	if (!list)
		return nullptr;

	const char *match = nullptr;
	for (int i = 0; i < list->nfiles && !match; i++) {
		if (!extensions) {
			match = list->names[i];
			break;
		}
		for (int e = 0; extensions[e]; e++) {
			if (File_ExtensionMatches(list->names[i], extensions[e])) {
				match = list->names[i];
				break;
			}
		}
	}

	char *result = nullptr;
	if (match) {
		result = (char *)malloc(ZIP_NAME_SIZE);
		if (result)
			snprintf(result, ZIP_NAME_SIZE, "%s", match);
		else
			perror("ZIP_FirstFile");
	}
	ZIP_FreeFileList(list);
	return result;
}

/*-----------------------------------------------------------------------*/
/* Extraction */

uint8_t *ZIP_ExtractFile(unzFile uf, const char *name, unsigned long size)
{
	if (unzLocateFile(uf, name, 0) != UNZ_OK) {
		Log_Print(LOG_ERROR, "ZIP_ExtractFile: could not find file in archive\n");
		return nullptr;
	}
	char member[ZIP_NAME_SIZE];
	unz_file_info info;
	if (!CurrentMemberInfo(uf, member, &info)) {
		Log_Print(LOG_ERROR, "ZIP_ExtractFile: could not get file info\n");
		return nullptr;
	}
	if (size > FILE_UNPACKED_MAX) {
		Log_Print(LOG_ERROR, "ZIP_ExtractFile: file in archive is too large\n");
		return nullptr;
	}
	auto *buf = (uint8_t *)malloc(std::max<size_t>(size, 1));
	if (!buf) {
		perror("ZIP_ExtractFile");
		return nullptr;
	}
	if (unzOpenCurrentFile(uf) != UNZ_OK) {
		Log_Print(LOG_ERROR, "ZIP_ExtractFile: could not open file\n");
		free(buf);
		return nullptr;
	}

	unsigned long done = 0;
	bool ok = true;
	while (done < size) {
		int n = unzReadCurrentFile(uf, buf + done, (unsigned)std::min<unsigned long>(size - done, 1u << 30));
		if (n <= 0) {
			ok = false;
			break;
		}
		done += (unsigned long)n;
	}
	// The member must hold exactly `size` bytes: not fewer, and not more.
	uint8_t extra;
	if (done != size || unzReadCurrentFile(uf, &extra, 1) != 0)
		ok = false;
	int close_err = unzCloseCurrentFile(uf);
	if (!ok) {
		Log_Print(LOG_ERROR, "ZIP_ExtractFile: could not read file\n");
	} else if (close_err == UNZ_CRCERROR) {
		Log_Print(LOG_ERROR, "ZIP_ExtractFile: CRC error in file\n");
		ok = false;
	}
	if (!ok) {
		free(buf);
		return nullptr;
	}
	return buf;
}

uint8_t *ZIP_ReadFirstFile(const char *archive, long *size, const char *const extensions[])
{
	if (size)
		*size = 0;
	unzFile uf = OpenArchive(archive);
	if (!uf) {
		Log_Print(LOG_ERROR, "Cannot open '%s'\n", archive);
		return nullptr;
	}
	uint8_t *buf = nullptr;
	char member[ZIP_NAME_SIZE];
	unz_file_info info;
	char *name = ZIP_FirstFile(archive, extensions);
	if (!name)
		Log_Print(LOG_ERROR, "Failed to locate first file in '%s'\n", archive);
	else if (unzLocateFile(uf, name, 0) != UNZ_OK)
		Log_Print(LOG_ERROR, "Error: Can not locate '%s' in the archive!\n", name);
	else if (!CurrentMemberInfo(uf, member, &info))
		Log_Print(LOG_ERROR, "Error with zipfile in unzGetCurrentFileInfo.\n");
	else
		buf = ZIP_ExtractFile(uf, name, info.uncompressed_size);
	free(name);
	unzClose(uf);
	if (buf && size)
		*size = (long)info.uncompressed_size;
	return buf;
}

/*-----------------------------------------------------------------------*/
/* Floppy images inside archives */

#include "storage/dim.h"
#include "storage/floppy.h"
#include "storage/ipf.h"
#include "storage/msa.h"

namespace {

// The image extensions that pick a member, in this order.
const char *const ZipImageExtensions[] = {".msa", ".st", ".dim", ".ipf", ".raw", ".ctr", ".stx", nullptr};

int32_t ImageTypeOfMember(const char *name)
{
	struct Suffix {
		const char *ending;
		int32_t type;
	};
	static constexpr Suffix Types[] = {
		{".stx", FLOPPY_IMAGE_TYPE_STX}, {".ipf", FLOPPY_IMAGE_TYPE_IPF}, {".msa", FLOPPY_IMAGE_TYPE_MSA},
		{".st", FLOPPY_IMAGE_TYPE_ST},   {".dim", FLOPPY_IMAGE_TYPE_DIM},
	};
	for (const Suffix &s : Types) {
		if (File_ExtensionMatches(name, s.ending))
			return s.type;
	}
	return FLOPPY_IMAGE_TYPE_NONE;
}

} // namespace

// Every refusal is an alert that says why; the insertion adds one only for
// an image read whole that it cannot take (no sectors, STX).
uint8_t *ZIP_ReadDisk(int drive, const char *archive, const char *member, long *size, int32_t *image_type)
{
	*size = 0;
	*image_type = FLOPPY_IMAGE_TYPE_NONE;
	unzFile uf = OpenArchive(archive);
	if (!uf) {
		Log_AlertDlg(LOG_ERROR, "Cannot open %s\n", archive);
		return nullptr;
	}
	char name[ZIP_NAME_SIZE];
	if (member && member[0]) {
		snprintf(name, sizeof name, "%s", member);
	} else {
		char *first = ZIP_FirstFile(archive, ZipImageExtensions);
		if (!first) {
			Log_AlertDlg(LOG_ERROR, "Cannot open %s: it holds no floppy image\n", archive);
			unzClose(uf);
			return nullptr;
		}
		snprintf(name, sizeof name, "%s", first);
		free(first);
	}

	unz_file_info info{};
	char found[ZIP_NAME_SIZE];
	const int32_t type = ImageTypeOfMember(name);
	bool usable = false;
	if (unzLocateFile(uf, name, 0) != UNZ_OK)
		Log_AlertDlg(LOG_ERROR, "Error: File \"%s\" not found in the archive!\n", name);
	else if (!CurrentMemberInfo(uf, found, &info))
		Log_AlertDlg(LOG_ERROR, "Error with zipfile in unzGetCurrentFileInfo\n");
	else if (type == FLOPPY_IMAGE_TYPE_NONE)
		Log_AlertDlg(LOG_ERROR, "Not an .ST, .MSA, .DIM, .IPF or .STX file.\n");
	else
		usable = true;
	if (!usable) {
		unzClose(uf);
		return nullptr;
	}
	uint8_t *raw = ZIP_ExtractFile(uf, name, info.uncompressed_size);
	unzCloseCurrentFile(uf);
	unzClose(uf);
	if (!raw) {
		Log_AlertDlg(LOG_ERROR, "Could not unpack '%s' from %s\n", name, archive);
		return nullptr;
	}
	// An empty member comes back as an image of no sectors, which the
	// insertion refuses with its reason.
	const long raw_size = (long)info.uncompressed_size;

	switch (type) {
	case FLOPPY_IMAGE_TYPE_MSA: {
		uint8_t *image = MSA_UnCompress(raw, size, raw_size);
		free(raw);
		if (image)
			*image_type = type;
		return image;
	}
	case FLOPPY_IMAGE_TYPE_DIM: {
		// Inside an archive the header is dropped without being checked.
		if (raw_size < DIM_HEADER_BYTES) {
			Log_AlertDlg(LOG_ERROR, "This is not a valid DIM image!\n");
			free(raw);
			return nullptr;
		}
		memmove(raw, raw + DIM_HEADER_BYTES, (size_t)(raw_size - DIM_HEADER_BYTES));
		*size = raw_size - DIM_HEADER_BYTES;
		*image_type = type;
		return raw;
	}
	case FLOPPY_IMAGE_TYPE_IPF:
		free(raw);
		return IPF_ReadDisk(drive, archive, size, image_type);
	default:
		*size = raw_size;
		*image_type = type;
		return raw;
	}
}

bool ZIP_WriteDisk(int, const char *, const uint8_t *, int) { return false; }

ScanDirEntry **ZIP_GetFilesDir(const ZipFileList *files, const char *dir, int *count)
{
	*count = 0;
	const size_t prefix = strlen(dir);
	const int capacity = files->nfiles + 1;
	auto **entries = static_cast<ScanDirEntry **>(calloc(static_cast<size_t>(capacity) + 1, sizeof(ScanDirEntry *)));
	if (!entries) {
		perror("ZIP_GetFilesDir");
		return nullptr;
	}
	auto add = [&](const char *name, size_t len) {
		auto *e = static_cast<ScanDirEntry *>(calloc(1, sizeof(ScanDirEntry)));
		if (!e)
			return false;
		len = std::min(len, sizeof(e->d_name) - 1);
		memcpy(e->d_name, name, len);
		entries[(*count)++] = e;
		return true;
	};
	bool ok = add("../", 3);
	for (int i = 0; ok && i < files->nfiles; i++) {
		const char *name = files->names[i];
		if (strlen(name) <= prefix || strncasecmp(name, dir, prefix) != 0)
			continue;
		const char *rest = name + prefix;
		if (rest[0] == '/' || rest[0] == '\\') {
			ok = add(rest, strlen(rest));
			continue;
		}
		const char *sep = strpbrk(rest + 1, "/\\");
		if (!sep) {
			ok = add(rest, strlen(rest));
			continue;
		}
		// A sub-folder is listed once, by its first member.
		const size_t len = static_cast<size_t>(sep - rest) + 1;
		bool seen = false;
		for (int j = 1; j < *count && !seen; j++)
			seen = strncasecmp(entries[j]->d_name, rest, len) == 0;
		if (!seen)
			ok = add(rest, len);
	}
	if (!ok) {
		perror("ZIP_GetFilesDir");
		ZIP_FreeFilesDir(entries, *count);
		*count = 0;
		return nullptr;
	}
	return entries;
}

void ZIP_FreeFilesDir(ScanDirEntry **entries, int count)
{
	if (!entries)
		return;
	for (int i = 0; i < count; i++)
		free(entries[i]);
	free(entries);
}
