// The instruction history: one ring of items, each the address of an
// executed instruction, shown as the code reads now.
#include "debug/history.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cpu/m68k.h"
#include "debug/debugui.h"
#include "debug/disasm.h"
#include "dsp/dsp.h"
#include "gui/control.h"
#include "host/hostfs.h"
#include "main.h"

namespace {

constexpr uint8_t ITEM_SHOWN = 1, ITEM_VALID = 2, ITEM_DSP = 4;
constexpr uint32_t MIN_LIMIT = 64;
// The most items the ring holds (8 bytes each, 128 MB)
constexpr uint32_t MAX_LIMIT = 1u << 24;
// Most items a remote line may ask for: the ring is allocated zeroed on
// the host's memory.
constexpr uint32_t REMOTE_LIMIT_MAX = 0x100000;

struct HistoryItem {
	uint8_t flags;
	uint8_t reason; // DebuggerReason, 0 none
	uint32_t pc;
};

std::vector<HistoryItem> ring; // empty until the first mode is chosen
uint32_t newest;               // index of the newest item
uint32_t added;                // items added (clamped to the limit when shown)
int track_mode;

const char *ReasonText(int reason)
{
	switch (reason) {
	case REASON_CPU_EXCEPTION: return "CPU exception";
	case REASON_CPU_BREAKPOINT: return "CPU breakpoint";
	case REASON_DSP_BREAKPOINT: return "DSP breakpoint";
	case REASON_CPU_STEPS: return "CPU steps";
	case REASON_DSP_STEPS: return "DSP steps";
	case REASON_PROGRAM: return "Program break";
	case REASON_USER: return "User break";
	default: return "Unknown reason";
	}
}

} // namespace

int History_TrackMode() { return track_mode; }

namespace {

void Add(uint32_t pc, uint8_t dsp_flag)
{
	if (ring.empty())
		return;
	newest = (newest + 1) % ring.size();
	HistoryItem &item = ring[newest];
	item.pc = pc;
	item.reason = 0;
	item.flags = static_cast<uint8_t>((item.flags & ~(ITEM_SHOWN | ITEM_DSP)) | ITEM_VALID | dsp_flag);
	added++;
}

} // namespace

void History_AddCpu() { Add(m68k_getpc(), 0); }
void History_AddDsp() { Add(DSP_GetPC(), ITEM_DSP); }

void History_Mark(int reason)
{
	if (!ring.empty())
		ring[newest].reason = static_cast<uint8_t>(reason);
}

int History_Show(uint32_t count, FILE *file)
{
	const uint32_t limit = static_cast<uint32_t>(ring.size());
	if (added > limit)
		added = limit;
	if (count == 0 || count > added) {
		if (added == 0) {
			Control_RemoteNote("No history items to show.\n");
			return 0;
		}
		count = added;
	}
	const bool newest_shown = ring[newest].flags & ITEM_SHOWN;
	for (uint32_t i = count; i > 0 && !DebugUI_Interrupted(); i--) {
		HistoryItem &item = ring[(newest + limit - (i - 1)) % limit];
		if (!(item.flags & ITEM_VALID))
			Control_RemoteError("ERROR: invalid history item %d!", i);
		if (!newest_shown && (item.flags & ITEM_SHOWN))
			continue;
		item.flags |= ITEM_SHOWN;
		uint32_t next = 0;
		if (item.flags & ITEM_DSP)
			DSP_DisasmAddress(file, static_cast<uint16_t>(item.pc), static_cast<uint16_t>(item.pc));
		else
			Disasm(file, item.pc, &next, 1);
		if (item.reason)
			fprintf(file, "Debugger: *%s*\n", ReasonText(item.reason));
	}
	return static_cast<int>(count);
}

int History_Command(int argc, char *argv[])
{
	if (argc < 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	const long requested = argc > 2 ? strtol(argv[2], nullptr, 10) : 0;
	uint32_t limit = requested > 0 && requested <= MAX_LIMIT ? static_cast<uint32_t>(requested)
	                                                          : static_cast<uint32_t>(ring.size());
	if (limit < MIN_LIMIT)
		limit = MIN_LIMIT;
	if (atoi(argv[1]) > 0) {
		History_Show(static_cast<uint32_t>(atoi(argv[1])), stderr);
		return DebugCmd_Done;
	}
	struct Mode { const char *word; int mode; const char *text; };
	static constexpr Mode modes[] = {{"on", 3, "enabled for CPU & DSP"}, {"off", 0, "disabled"},
	                                 {"cpu", 1, "enabled for CPU"}, {"dsp", 2, "enabled for DSP"}};
	for (const Mode &mode : modes) {
		if (std::strcmp(argv[1], mode.word) != 0)
			continue;
		if (requested > REMOTE_LIMIT_MAX &&
		    !Control_RemoteAllows("history", "a remote line tracks at most 1048576 instructions"))
			return DebugCmd_Done;
		if (requested > MAX_LIMIT) {
			Control_RemoteError("ERROR: history limit %ld is above the maximum of %u instructions!\n", requested,
			        MAX_LIMIT);
			return DebugCmd_Done;
		}
		if (mode.mode != track_mode || limit != ring.size()) {
			Control_RemoteNote("Re-allocating & zeroing history due to type/limit change.\n");
			try {
				std::vector<HistoryItem>(limit, HistoryItem{}).swap(ring);
			} catch (const std::bad_alloc &) {
				Control_RemoteError("ERROR: allocating the history of %u instructions failed!\n", limit);
				return DebugCmd_Done;
			}
			newest = added = 0;
		}
		track_mode = mode.mode;
		Control_RemoteNote("History tracking %s (max. %d instructions).\n", mode.text, static_cast<int>(limit));
		return DebugCmd_Done;
	}
	if (std::strcmp(argv[1], "save") == 0 && argc == 3) {
		// Never overwrites: the file must be new (an exclusive create, which
		// no link at the name passes either)
		FILE *file = HostFs_OpenStream(argv[2], "wx");
		if (file == nullptr && errno == EEXIST) {
			Control_RemoteError("ERROR: file '%s' already exists!\n", argv[2]);
			return DebugCmd_Done;
		}
		if (file == nullptr) {
			Control_RemoteError("ERROR: opening '%s' failed (%d).\n", argv[2], errno);
			return DebugCmd_Done;
		}
		const int count = ring.empty() ? (Control_RemoteNote("No history items to show.\n"), 0) : History_Show(0, file);
		const bool written = !ferror(file);
		if (fclose(file) != 0 || !written) {
			// A full disk: the file holds a part of the history
			Control_RemoteError("ERROR: writing '%s' failed (%s).\n", argv[2], strerror(errno));
			Main_NoteNotSaved(std::string("The history could not be saved whole in '") + argv[2] + "'.");
			return DebugCmd_Done;
		}
		Control_RemoteNote("%d history items saved to '%s'.\n", count, argv[2]);
		return DebugCmd_Done;
	}
	Control_RemoteNote("History range is 1-%d\n", static_cast<int>(limit));
	return DebugUI_PrintCmdHelp(argv[0]);
}

char *History_Match(const char *text, int state)
{
	static constexpr const char *words[] = {"cpu", "dsp", "off", "save"};
	return DebugUI_CompleteFromList(words, text, state);
}
