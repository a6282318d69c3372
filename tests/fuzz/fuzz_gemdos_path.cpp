// Feeds guest path strings through the GEMDOS host drive: path building and
// the file, folder and search calls against a scratch root that holds
// files, folders and symbolic links leading out of it. Aborts when any host
// path the layer is about to use resolves outside the root, or when the
// files beside the root change.
//
// The input is split at NUL bytes into records: the first byte of each
// picks the call (and its mode), the rest is the GEMDOS name; Frename takes
// the previous record's name as its old name.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "configuration.h"
#include "fuzzscratch.h"
#include "../support/trapcall.h"
#include "log.h"
#include "memory.h"
#include "stmemory.h"
#include "tos.h"
#include "storage/gemdos.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"

namespace {

constexpr uint32_t OS_HEADER = 0x1000, PROCESS_VAR = 0x2000, BASEPAGE = 0x30000, DTA = 0x31000;
constexpr uint32_t BUFFER = 0x40000, NAMES = 0x20000, USER_SP = 0x7000, FRAME = 0x8000;

std::string base, root, real_root, outside_file;
struct stat outside_before;

bool Inside(const std::string &path)
{
	char real[PATH_MAX];
	std::string probe = path;
	while (realpath(probe.c_str(), real) == nullptr) {
		const size_t sep = probe.find_last_of('/');
		if (sep == std::string::npos || sep == 0)
			return false;
		probe.resize(sep);
	}
	const std::string r = real;
	return r == real_root || (r.compare(0, real_root.size(), real_root) == 0 && r[real_root.size()] == '/');
}

void CheckPath(const char *path)
{
	const std::string p = path;
	const size_t sep = p.find_last_of('/');
	if (p != root && !Inside(sep == std::string::npos ? p : p.substr(0, sep))) {
		fprintf(stderr, "GEMDOS host path outside the root: %s\n", path);
		abort();
	}
}

void MakeFixture()
{
	std::error_code ec;
	std::filesystem::remove_all(root, ec);
	std::filesystem::create_directories(root + "/SUB/DEEP");
	FILE *f = fopen((root + "/FILE.TXT").c_str(), "wb");
	if (f == nullptr)
		abort();
	fputs("inside", f);
	fclose(f);
	std::filesystem::create_directory_symlink(base + "/outside", root + "/link", ec);
	std::filesystem::create_symlink(outside_file, root + "/flink", ec);
	std::filesystem::create_symlink(base + "/outside/none", root + "/dangle", ec);
	std::filesystem::create_directory_symlink(base, root + "/SUB/up", ec);
}

void SetUp()
{
	base = Fuzz_ScratchDir("gemdos_path");
	root = base + "/st";
	std::filesystem::create_directories(base + "/outside");
	outside_file = base + "/outside.txt";
	FILE *f = fopen(outside_file.c_str(), "wb");
	if (f == nullptr)
		abort();
	fputs("outside", f);
	fclose(f);
	MakeFixture();
	char real[PATH_MAX];
	if (realpath(root.c_str(), real) == nullptr)
		abort();
	real_root = real;
	stat(outside_file.c_str(), &outside_before);

	TextLogLevel = LOG_FATAL;
	TraceFlags = 0;
	Config.System.bAddressSpace24 = true;
	Config.HardDisk.bUseHardDiskDirectory = true;
	Config.HardDisk.nGemdosDrive = 0;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
	current_cpu_config.cpu_level = 0;
	Memory_InitMap(0x80000, 0, 0xFC0000);
	std::memset(AtariMemory, 0, 0x80000);
	TosImageVersion = 0x0206;
	STMemory_WriteLong(0x4F2, OS_HEADER);
	STMemory_WriteLong(OS_HEADER + 0x28, PROCESS_VAR);
	STMemory_WriteLong(PROCESS_VAR, BASEPAGE);
	STMemory_WriteLong(BASEPAGE + 0x20, DTA);
	regs.sr = 0x2700;
	m68k_unpack_sr();
	GemDOS_Init();
	GemDOS_InitDrives();
	GemDOS_Reset();
	Gemdos_Boot();
	GemDOS_HostPathHook = CheckPath;
}

int32_t Call(uint16_t number, std::initializer_list<TrapArg> args)
{
	GemdosCall_Stack(number, args, USER_SP, FRAME, 0xDEADBEEF);
	GemDOS_OpCode();
	return static_cast<int32_t>(m68k_dreg(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool ready = false;
	if (!ready) {
		SetUp();
		ready = true;
	}
	MakeFixture();
	GemDOS_Reset();
	GemdosCurrentDrive = 2;
	// The records, each name NUL-terminated in RAM; the last one may run to
	// the end of the names area without a terminator.
	std::memset(AtariMemory + NAMES, 0, 0x10000);
	if (size > 0)
		std::memcpy(AtariMemory + NAMES, data, size < 0x10000 ? size : 0x10000);
	uint32_t previous = NAMES + 1;
	for (size_t start = 0; start < size && start < 0x10000;) {
		const uint8_t op = data[start];
		const uint32_t name = NAMES + static_cast<uint32_t>(start) + 1;
		char host[FILE_PATH_MAX];
		switch (op % 12) {
		case 0: {
			char text[FILE_PATH_MAX];
			size_t i = 0;
			for (; i + 1 < sizeof text && STMemory_ReadByte(name + i) != 0; i++)
				text[i] = static_cast<char>(STMemory_ReadByte(name + i));
			text[i] = '\0';
			const int drive = GemDOS_PathDrive(text);
			if (GemDOS_IsDriveEmulated(drive) && GemDOS_MakeHostPath(drive, text, host, (op >> 4) * 16 + 2) &&
			    host[0] != '\0')
				CheckPath(host);
			break;
		}
		case 1: {
			const int32_t h = Call(0x3D, {L(name), W(op >> 4)});
			if (h >= 64) {
				Call(0x3F, {W(h), L(64), L(BUFFER)});
				Call(0x40, {W(h), L(4), L(BUFFER)});
				Call(0x42, {L(0), W(h), W(2)});
				Call(0x3E, {W(h)});
			}
			break;
		}
		case 2: {
			const int32_t h = Call(0x3C, {L(name), W(op >> 4)});
			if (h >= 64) {
				Call(0x40, {W(h), L(4), L(BUFFER)});
				Call(0x3E, {W(h)});
			}
			break;
		}
		case 3: Call(0x39, {L(name)}); break;
		case 4: Call(0x3A, {L(name)}); break;
		case 5: Call(0x41, {L(name)}); break;
		case 6: Call(0x3B, {L(name)}); break;
		case 7: Call(0x43, {L(name), W(1), W(op >> 4)}); break;
		case 8:
			if (Call(0x4E, {L(name), W(op >> 4)}) == 0)
				for (int i = 0; i < 16 && Call(0x4F, {}) == 0; i++) {
				}
			break;
		case 9: Call(0x56, {W(0), L(previous), L(name)}); break;
		case 10: Call(0x43, {L(name), W(0), W(0)}); break;
		default: Call(0x4B, {W(op >> 4), L(name), L(BUFFER), L(0)}); break;
		}
		// The current folder stays inside, whatever Dsetpath was given
		CheckPath((*GemdosDrives)[0]->current);
		previous = name;
		const uint8_t *end = static_cast<const uint8_t *>(memchr(data + start, 0, size - start));
		if (end == nullptr)
			break;
		start = static_cast<size_t>(end - data) + 1;
	}
	GemDOS_Reset();
	struct stat now;
	if (stat(outside_file.c_str(), &now) != 0 || now.st_size != outside_before.st_size ||
	    now.st_mtime != outside_before.st_mtime || now.st_mode != outside_before.st_mode ||
	    !std::filesystem::is_empty(base + "/outside")) {
		fprintf(stderr, "A file beside the root changed\n");
		abort();
	}
	return 0;
}
