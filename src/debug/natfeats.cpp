// Native Features: the emulator's name and interface version, text output
// to the host, shutdown and exit with a code, the debugger and fast-forward.
#include "debug/natfeats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "configuration.h"
#include "debug/debugui.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memory.h"
#include "stmemory.h"

namespace {

constexpr uint32_t NATFEATS_VERSION = 0x00010000;
constexpr uint32_t GUEST_MEMORY = BANK_RAM | BANK_ROM;

#define NF_TRACE(...)                                       \
	do {                                                    \
		if (LOG_TRACE_LEVEL(TRACE_NATFEATS) && TraceFile) { \
			fprintf(TraceFile, __VA_ARGS__);                \
			fflush(TraceFile);                              \
		}                                                   \
	} while (0)

bool NfName(uint32_t args, uint32_t subid, uint32_t *result)
{
	const uint32_t address = STMemory_ReadLong(args), size = STMemory_ReadLong(args + 4);
	NF_TRACE("NF_NAME[%d](0x%x, %d)\n", subid, address, size);
	if (size == 0 || !STMemory_CheckRegion(address, size, GUEST_MEMORY)) {
		M68000_ReportBusError(address, false, 1, 0);
		return false;
	}
	const char *name = subid ? "Dovrin v" DOVRIN_VERSION : "Dovrin";
	const uint32_t length = static_cast<uint32_t>(std::strlen(name));
	const uint32_t copied = length < size - 1 ? length : size - 1;
	for (uint32_t i = 0; i < copied; i++)
		STMemory_WriteByte(address + i, static_cast<uint8_t>(name[i]));
	STMemory_WriteByte(address + copied, 0);
	*result = length;
	return true;
}

bool NfVersion(uint32_t, uint32_t, uint32_t *result)
{
	NF_TRACE("NF_VERSION() -> 0x%08x\n", NATFEATS_VERSION);
	*result = NATFEATS_VERSION;
	return true;
}

// One call prints at most this much: a program's message is a line or a
// screenful, while memory without a zero byte would go on for up to the
// whole of TT RAM.
constexpr uint32_t STDERR_TEXT_MAX = 1024 * 1024;
// A guest can cut text after text: the line saying so is bounded.
Log_Throttle stderr_cut_lines = {"NF_STDERR cut lines: further reports suppressed until the next reset."};
// The text is copied and printed in pieces of this size, each starting at
// a multiple of it, so that one region check covers a piece in one bank.
constexpr uint32_t STDERR_PIECE = 4096;

// How many bytes from `address` on, up to `size`, lie in RAM or ROM: all of
// them but where readable memory ends.
uint32_t ReadablePrefix(uint32_t address, uint32_t size)
{
	if (STMemory_CheckRegion(address, size, GUEST_MEMORY))
		return size;
	uint32_t n = 0;
	while (n < size && STMemory_CheckRegion(address + n, 1, GUEST_MEMORY))
		n++;
	return n;
}

bool NfStderr(uint32_t args, uint32_t, uint32_t *result)
{
	const uint32_t address = STMemory_ReadLong(args);
	NF_TRACE("NF_STDERR(0x%x)\n", address);
	if (!STMemory_CheckRegion(address, 1, GUEST_MEMORY)) {
		M68000_ReportBusError(address, true, 1, 0);
		return false;
	}
	// The text ends at its zero byte or where readable memory ends; it is
	// cut at its bound, and after the first piece when a quit is pending
	// (a signal that ends the program is taken here).
	uint8_t piece[STDERR_PIECE];
	uint32_t count = 0;
	bool ended = false, cut = false;
	while (!ended) {
		if (count >= STDERR_TEXT_MAX || (count != 0 && Main_QuitIfEnding())) {
			cut = true;
			break;
		}
		const uint32_t at = address + count;
		const uint32_t room = std::min(STDERR_PIECE - at % STDERR_PIECE, STDERR_TEXT_MAX - count);
		const uint32_t readable = ReadablePrefix(at, room);
		for (uint32_t i = 0; i < readable; i++)
			piece[i] = STMemory_ReadByte(at + i);
		const auto *zero = static_cast<const uint8_t *>(std::memchr(piece, 0, readable));
		const uint32_t length = zero ? static_cast<uint32_t>(zero - piece) : readable;
		fwrite(piece, 1, length, stderr);
		count += length;
		ended = zero != nullptr || readable < room;
	}
	if (cut) {
		fputc('\n', stderr);
		Log_Throttled(stderr_cut_lines, LOG_WARN, "NF_STDERR: text at 0x%x cut after %u bytes.\n", address, count);
	}
	fflush(stderr);
	*result = count;
	return true;
}

bool NfShutdown(uint32_t, uint32_t, uint32_t *)
{
	NF_TRACE("NF_SHUTDOWN()\n");
	Config.Log.bConfirmQuit = false;
	Main_AskQuit(0);
	return true;
}

bool NfExit(uint32_t args, uint32_t, uint32_t *)
{
	Config.Log.bConfirmQuit = false;
	const int code = static_cast<int>(STMemory_ReadLong(args));
	NF_TRACE("NF_EXIT(%d)\n", code);
	Main_AskQuit(code);
	return true;
}

bool NfDebugger(uint32_t, uint32_t, uint32_t *)
{
	NF_TRACE("NF_DEBUGGER()\n");
	// The guest's own call: its entries write under their budget. The
	// console opens once the call's instruction is done.
	DebugUI_EnterAfterInstruction(REASON_PROGRAM, true);
	return true;
}

bool NfFastForward(uint32_t args, uint32_t, uint32_t *result)
{
	const uint32_t state = STMemory_ReadLong(args);
	*result = Config.System.bFastForward ? 1 : 0;
	NF_TRACE("NF_FASTFORWARD(%d -> %d)\n", *result, state);
	Config.System.bFastForward = state != 0;
	return true;
}

struct NatFeatEntry {
	const char *name;
	bool supervisor_only;
	bool (*handler)(uint32_t args, uint32_t subid, uint32_t *result);
};

constexpr NatFeatEntry features[] = {
	{"NF_NAME", false, NfName},         {"NF_VERSION", false, NfVersion},
	{"NF_STDERR", false, NfStderr},     {"NF_SHUTDOWN", true, NfShutdown},
	{"NF_EXIT", false, NfExit},         {"NF_DEBUGGER", false, NfDebugger},
	{"NF_FASTFORWARD", false, NfFastForward},
};
constexpr int FEATURE_COUNT = sizeof(features) / sizeof(features[0]);

} // namespace

bool NatFeats_QueryId(uint32_t args, uint32_t *result)
{
	const uint32_t address = STMemory_ReadLong(args);
	if (!STMemory_CheckRegion(address, 16, GUEST_MEMORY)) {
		M68000_ReportBusError(address, true, 1, 0);
		return false;
	}
	char name[17];
	for (int i = 0; i < 16; i++)
		name[i] = static_cast<char>(STMemory_ReadByte(address + i));
	name[16] = 0;
	NF_TRACE("NF ID(0x%x \"%s\")\n", address, name);
	*result = 0;
	for (int row = 0; row < FEATURE_COUNT; row++) {
		if (std::strcmp(name, features[row].name) == 0) {
			*result = static_cast<uint32_t>(row + 1) << 20;
			break;
		}
	}
	return true;
}

bool NatFeats_Call(uint32_t args, bool supervisor, uint32_t *result)
{
	const uint32_t value = STMemory_ReadLong(args);
	const int id = static_cast<int>(value >> 20) - 1;
	if (id < 0 || id >= FEATURE_COUNT) {
		NF_TRACE("ERROR: invalid NF ID %d requested\n", id);
		return true;
	}
	if (features[id].supervisor_only && !supervisor) {
		NF_TRACE("ERROR: NF function %d called without supervisor mode\n", id);
		M68000_Exception(8);
		return false;
	}
	// A call takes host time the machine does not run in (a message
	// written, the debugger).
	const Main_GuestCall call;
	return features[id].handler(args + 4, value & 0xFFFFF, result);
}
