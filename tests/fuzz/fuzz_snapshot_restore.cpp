// Runs the whole memory snapshot restore on a real machine, then runs that
// machine for a few frames: whether the restore succeeded or failed, the
// machine must go on without a crash, an out-of-bounds access or a hang.
// A restore is whole or nothing: one that succeeded holds the TT RAM of its
// stream, one that failed leaves the machine it was restored into.
//
// The input is one of two kinds:
// - 'R', a cut length (32-bit little-endian, counted from the end) and then
//   edits of 5 bytes each (a 32-bit position, counted from the end when its
//   top bit is set, and a byte to XOR there): these damage a real snapshot,
//   saved at start-up from a test ROM machine in motion, so the mutations
//   reach every component's block;
// - anything else: the decompressed stream itself (the target gzips it) and
//   the file's raw bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "configuration.h"
#include "fuzzscratch.h"
#include "log.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "support/guestmachine.h"

namespace {

struct FuzzFiles {
	std::string raw;
	std::string gz;
	std::string real;
};

const FuzzFiles &Files()
{
	static const FuzzFiles files = [] {
		const std::string &dir = Fuzz_ScratchDir("snapshot");
		return FuzzFiles{ dir + "/raw.sav", dir + "/packed.sav", dir + "/real.sav" };
	}();
	return files;
}

void WriteGzip(const std::string &path, const uint8_t *data, size_t size)
{
	gzFile gz = gzopen(path.c_str(), "wb1");
	if (!gz)
		abort();
	if (size > 0 && gzwrite(gz, data, static_cast<unsigned>(size)) != static_cast<int>(size))
		abort();
	gzclose(gz);
}

std::vector<uint8_t> ReadGzip(const std::string &path)
{
	std::vector<uint8_t> bytes;
	gzFile gz = gzopen(path.c_str(), "rb");
	if (!gz)
		abort();
	uint8_t buf[65536];
	int n;
	while ((n = gzread(gz, buf, sizeof buf)) > 0)
		bytes.insert(bytes.end(), buf, buf + n);
	gzclose(gz);
	return bytes;
}

uint32_t LoadLE32(const uint8_t *p)
{
	return static_cast<uint32_t>(MemorySnapShot_LoadLE(p, 4));
}

// The machine every input is restored into, booted once as a TT with the
// smallest ST RAM and 1 MB of TT RAM, and the snapshot it saved after a few
// frames.
GuestMachine *Machine = nullptr;
std::vector<uint8_t> RealSnapshot;

void StartMachine()
{
	Machine = new GuestMachine;
	// Its end at the exit removes its ROM image.
	atexit([] { delete Machine; });
	Machine->Cfg().Memory.nMemorySize = 0; // 512 KB
	Machine->Cfg().Memory.nTTRamSize = 1;
	Machine->Cfg().System.nModelType = MACHINE_TT;
	Machine->Cfg().System.nCpuLevel = 3;
	Machine->Cfg().System.bAddressSpace24 = false;
	if (!Machine->BootRom("snapshot_rom")) {
		fprintf(stderr, "the snapshot test ROM does not boot (is it built?)\n");
		abort();
	}
	Machine->RunVbls(3);
	MemorySnapShot_SaveFile(Files().real.c_str(), false);
	if (MemorySnapShot_HasFailed())
		abort();
	RealSnapshot = ReadGzip(Files().real);
	// The unchanged snapshot restores, or the target would test nothing.
	MemorySnapShot_RestoreFile(Files().real.c_str(), false);
	if (MemorySnapShot_HasFailed()) {
		fprintf(stderr, "the real snapshot does not restore\n");
		abort();
	}
}

// The TT RAM a stream of the current layout holds for a machine with as
// much TT RAM as this one: its bytes, null when the stream holds another
// size, is of the first layout or is too short. The memory block follows
// the header (7 bytes), the configuration block (3973) and the TOS block
// (18): the ST RAM size, the TT RAM size, ST RAM, 2 MB from $E00000, TT RAM.
const uint8_t *StreamTtRam(const std::vector<uint8_t> &stream)
{
	constexpr size_t ST_SIZE = 7 + 3973 + 18;
	if (stream.size() < ST_SIZE + 8 || stream[6] < MEMORY_SNAPSHOT_VERSION_TT_RAM ||
	    LoadLE32(&stream[ST_SIZE + 4]) != tt_mem_size)
		return nullptr;
	const uint64_t at = ST_SIZE + 8 + uint64_t{LoadLE32(&stream[ST_SIZE])} + 0x200000;
	return at + tt_mem_size <= stream.size() ? &stream[at] : nullptr;
}

// Restores the file, `stream` being its decompressed bytes when the test
// knows them, and checks that the restore was whole or left the machine.
void RestoreAndRun(const std::string &path, const std::vector<uint8_t> *stream = nullptr)
{
	const ConfigSystem system = Config.System;
	const ConfigMemory memory = Config.Memory;
	MemorySnapShot_RestoreFile(path.c_str(), false);
	if (MemorySnapShot_HasFailed()) {
		if (Config.System.nModelType != system.nModelType || Config.System.nCpuLevel != system.nCpuLevel ||
		    Config.System.bAddressSpace24 != system.bAddressSpace24 ||
		    Config.Memory.nMemorySize != memory.nMemorySize || Config.Memory.nTTRamSize != memory.nTTRamSize) {
			fprintf(stderr, "a failed restore left another machine\n");
			abort();
		}
	} else if (stream != nullptr) {
		const uint8_t *tt_ram = StreamTtRam(*stream);
		if (tt_ram != nullptr && tt_mem_size != 0 && memcmp(tt_memory, tt_ram, tt_mem_size) != 0) {
			fprintf(stderr, "a restore that succeeded left TT RAM other than its stream's\n");
			abort();
		}
	}
	Machine->RunVbls(3);
}

std::vector<uint8_t> DamagedRealSnapshot(const uint8_t *data, size_t size)
{
	std::vector<uint8_t> bytes = RealSnapshot;
	const uint32_t cut = size >= 5 ? LoadLE32(data + 1) : 0;
	for (size_t at = 5; at + 5 <= size; at += 5) {
		const uint32_t where = LoadLE32(data + at);
		const size_t offset = (where & 0x7FFFFFFFu) % bytes.size();
		bytes[(where & 0x80000000u) ? bytes.size() - 1 - offset : offset] ^= data[at + 4];
	}
	bytes.resize(bytes.size() - cut % (bytes.size() + 1));
	return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool ready = [] {
		LogFile = nullptr; // the restore's messages are not what is tested
		TraceFile = nullptr;
		StartMachine();
		return true;
	}();
	(void)ready;

	const FuzzFiles &files = Files();
	if (size >= 1 && data[0] == 'R') {
		const std::vector<uint8_t> bytes = DamagedRealSnapshot(data, size);
		WriteGzip(files.gz, bytes.data(), bytes.size());
		RestoreAndRun(files.gz, &bytes);
		return 0;
	}
	WriteGzip(files.gz, data, size);
	const std::vector<uint8_t> stream(data, data + size);
	RestoreAndRun(files.gz, &stream);
	Fuzz_WriteFile(files.raw, data, size);
	RestoreAndRun(files.raw);
	return 0;
}
