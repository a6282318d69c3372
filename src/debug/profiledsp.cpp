// The DSP profiler: per program-memory address of the DSP56001 the executed
// instructions and cycles, with the smallest and largest cycles of one
// execution, whose difference shows code that changed while it was profiled;
// with DSP symbols loaded, the callers of each symbol in a call graph.
#include "debug/profile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <new>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "debug/debugcpu.h"
#include "debug/debugdsp.h"
#include "debug/debugui.h"
#include "debug/symbols.h"
#include "dsp/dsp.h"
#include "video/video.h"
#include "gui/control.h"

namespace {

constexpr uint32_t DSP_ADDRESSES = 0x10000;
// A 64-bit counter that reaches this value stays there and is shown as an overflow.
constexpr uint64_t ALL_ONES = ~0ULL;

struct DspProfileItem {
	uint64_t count;      // executed instructions
	uint64_t cycles;     // used cycles
	// Starting at the top lets the first execution set the minimum without a special case.
	uint16_t min_cycles; // smallest cycles of one execution, 0xFFFF at start
	uint16_t max_cycles; // largest cycles of one execution
};

struct DspRunStats {
	// Filled at the stop from the items, unlike the totals, which grow with each instruction;
	// cycle_diffs sums the spread between smallest and largest cycles over the executed addresses.
	uint64_t count, cycles, cycle_diffs;
	uint32_t lowest, highest, active;
	bool overflow;
};

struct DspLoop {
	// An end of 0xFFFF stands for no loop, since no 16-bit PC lies above it.
	uint32_t start = 0, end = 0xFFFF, count = 0;
};

struct DspProfile {
	std::vector<DspProfileItem> items; // empty: no profile data
	// The order matters to Profile_DspShowAddresses, which stops at the first address beyond its
	// range.
	std::vector<uint16_t> active;      // executed addresses in ascending order
	DspRunStats stats{};
	ProfileCallCounts totals{};
	uint32_t prev_pc = 0;
	DspLoop loop;
	uint32_t disasm_address = 0;
	bool enabled = false;
	bool processed = false;
	ProfileCallInfo callinfo;
} dsp;

// An address that took 2 cycles once and 6 another time gives 4. Without recorded cycles the
// minimum is still 0xFFFF, and the subtraction would yield 1 instead of 0.
uint16_t CycleDifference(const DspProfileItem &item)
{
	return item.max_cycles ? static_cast<uint16_t>(item.max_cycles - item.min_cycles) : 0;
}

// A loop that ended goes to the loop file when it repeated and fits the limit
void FlushLoop()
{
	if (ProfileLoop.file == nullptr)
		return;
	const uint32_t size = dsp.loop.end - dsp.loop.start;
	if (dsp.loop.count > 1 && (size < ProfileLoop.dsp_limit || ProfileLoop.dsp_limit == 0)) {
		fprintf(ProfileLoop.file.get(), "DSP %d 0x%04x %d %d\n", VblCounter, dsp.loop.start, size, dsp.loop.count);
		Profile_FlushLoops();
	}
	dsp.loop.count = 0;
	dsp.loop.end = 0xFFFF;
}

uint32_t DspClockHz() { return MachineClocks.DspClock; }

double Share(uint64_t part, uint64_t all) { return all ? 100.0 * static_cast<double>(part) / static_cast<double>(all) : 0.0; }

bool HaveData()
{
	if (!dsp.items.empty())
		return true;
	Control_RemoteError("ERROR: no DSP profiling data available!\n");
	return false;
}

// The active addresses sorted by a counter, largest first
std::vector<uint16_t> SortedBy(uint64_t DspProfileItem::*field)
{
	// Sorts a copy, so the shared list stays in address order; the stable sort then lists equal
	// values by ascending address.
	std::vector<uint16_t> sorted = dsp.active;
	std::stable_sort(sorted.begin(), sorted.end(),
	                 [field](uint16_t a, uint16_t b) { return dsp.items[a].*field > dsp.items[b].*field; });
	return sorted;
}

// The first `count` active addresses by a counter, or with symbols_only
// the first of them that carry a DSP symbol, at most as many as there are
// symbols
void ShowList(uint64_t DspProfileItem::*field, uint64_t all, int count, bool symbols_only)
{
	const int limit = symbols_only ? std::min(count, Symbols_DspCount()) : count;
	int shown = 0;
	for (const uint16_t address : SortedBy(field)) {
		if (shown >= limit || DebugUI_Interrupted())
			break;
		const uint64_t value = dsp.items[address].*field;
		const char *overflow = value == ALL_ONES ? " (OVERFLOW)" : "";
		if (symbols_only) {
			const char *name = Symbols_GetByDspAddress(address);
			if (name == nullptr)
				continue;
			printf("0x%04x\t%.2f%%\t%" PRIu64 "\t%s%s\n", address, Share(value, all), value, name, overflow);
		} else {
			printf("0x%04x\t%5.2f%%\t%" PRIu64 "%s\n", address, Share(value, all), value, overflow);
		}
		shown++;
	}
	printf(symbols_only ? "%d DSP symbols listed.\n" : "%d DSP addresses listed.\n", shown);
}

// A callee's DSP symbol and how often its address was executed
const char *Profile_DspCalleeInfo(uint32_t address, uint32_t *count)
{
	*count = address < dsp.items.size() ? static_cast<uint32_t>(std::min<uint64_t>(dsp.items[address].count, 0xFFFFFFFF)) : 0;
	return Symbols_GetByDspAddress(address);
}

uint32_t DspReturnAddress(uint32_t prev) { return DSP_GetNextPC(static_cast<uint16_t>(prev)); }

} // namespace

// Decides from the program word at prev and the distance to pc how control moved. A conditional
// jump at 0x100 followed by 0x102 is CALL_NEXT; followed by 0x180 it keeps the type of the
// instruction word. An unconditional transfer keeps its type even when its target is the next
// instruction.
uint32_t Profile_DspCallType(uint32_t prev, uint32_t pc)
{
	// Nothing ran before the first instruction of a run
	if (prev > 0xFFFF)
		return CALL_UNKNOWN;
	// The step must be forward and at most 4 words; anything else cannot count as running on.
	const bool next = pc > prev && pc - prev <= 4;
	bool conditional = false;
	const uint32_t type = DebugDsp_WordType(DSP_ReadMemory(static_cast<uint16_t>(prev), 'P', nullptr), &conditional);
	// A conditional call whose condition failed, and any other instruction,
	// go on to the next instruction
	if (next && (conditional || type == CALL_UNKNOWN))
		return CALL_NEXT;
	return type;
}

// Old results go first, also when profiling is disabled, so false leaves no items behind.
// Everything that Profile_DspUpdate and Profile_DspStop accumulate into is reset here, including
// the statistics, which the stop adds to rather than sets.
bool Profile_DspStart()
{
	Profile_FreeCallinfo(&dsp.callinfo);
	if (!dsp.items.empty()) {
		dsp.items = {};
		dsp.active = {};
		printf("Freed previous DSP profile buffers.\n");
	}
	if (!dsp.enabled)
		return false;
	dsp.stats = DspRunStats{};
	dsp.totals = ProfileCallCounts{};
	try {
		dsp.items.assign(DSP_ADDRESSES, DspProfileItem{0, 0, 0xFFFF, 0});
	} catch (const std::bad_alloc &) {
		Control_RemoteError("ERROR, new DSP profile buffer alloc failed: %s\n", strerror(ENOMEM));
		return false;
	}
	// 65536 items of 24 bytes, 20 of data padded to the alignment of the 64-bit counters, make
	// 1536 KB.
	printf("Allocated DSP profile buffer (%d KB).\n", 1536);
	Profile_AllocCallinfo(&dsp.callinfo, Symbols_DspCount(), "DSP");
	// The first update charges the instruction at this address.
	dsp.prev_pc = DSP_GetPC();
	dsp.loop = DspLoop{};
	dsp.disasm_address = 0;
	dsp.processed = false;
	return true;
}

// Runs after each DSP instruction and charges it to the PC remembered from the call before. The
// items must have been allocated by Profile_DspStart, as they are indexed without a test. The
// cycles are handed back to the caller.
uint16_t Profile_DspUpdate()
{
	const uint32_t prev = dsp.prev_pc, pc = DSP_GetPC();
	dsp.prev_pc = pc;
	if (ProfileLoop.file != nullptr) {
		if (pc < prev) {
			// The same jump again repeats the loop; another backward jump replaces it without
			// writing. Two jumps from 0x48 to 0x40 followed by 0x49 give a loop of size 8 with
			// count 2.
			if (pc == dsp.loop.start && prev == dsp.loop.end) {
				dsp.loop.count++;
			} else {
				dsp.loop.start = pc;
				dsp.loop.end = prev;
				dsp.loop.count = 1;
			}
		} else if (pc > dsp.loop.end) {
			FlushLoop();
		}
	}
	DspProfileItem &item = dsp.items[prev & 0xFFFF];
	if (item.count != ALL_ONES)
		item.count++;
	const uint16_t cycles = DSP_GetInstrCycles();
	// Compares with the room left before adding, since the sum itself could wrap; 16-bit cycles
	// against a 64-bit counter make this the simple form of the test.
	item.cycles = item.cycles > ALL_ONES - cycles ? ALL_ONES : item.cycles + cycles;
	item.min_cycles = std::min(item.min_cycles, cycles);
	item.max_cycles = std::max(item.max_cycles, cycles);
	// Comes before the totals are increased, so they still exclude the instruction at prev when
	// the call graph is charged for what led to it.
	if (!dsp.callinfo.sites.empty())
		Profile_CallUpdate(&dsp.callinfo, &dsp.totals, prev, Symbols_GetDspAddressIndex(prev), Profile_DspCallType,
		                   DspReturnAddress);
	dsp.totals.cycles += cycles;
	dsp.totals.count++;
	return cycles;
}

// Closes the run once: pending loop, open calls, statistics and then the list of active addresses.
// Later calls return at the first test until a new start clears the flag.
void Profile_DspStop()
{
	if (dsp.processed || !dsp.enabled || dsp.items.empty())
		return;
	FlushLoop();
	Profile_FlushLoops();
	Profile_FinishCalls(&dsp.callinfo, &dsp.totals, Symbols_GetByDspAddress);
	DspRunStats &stats = dsp.stats;
	// One above the highest address, so the first executed address replaces it.
	stats.lowest = DSP_ADDRESSES;
	for (uint32_t address = 0; address < DSP_ADDRESSES; address++) {
		const DspProfileItem &item = dsp.items[address];
		if (item.count == 0)
			continue;
		stats.count += item.count;
		stats.cycles += item.cycles;
		stats.cycle_diffs += CycleDifference(item);
		if (item.cycles == ALL_ONES)
			stats.overflow = true;
		stats.lowest = std::min(stats.lowest, address);
		stats.highest = address;
		stats.active++;
	}
	try {
		dsp.active.clear();
		dsp.active.reserve(stats.active);
	} catch (const std::bad_alloc &) {
		Control_RemoteError("ERROR: allocating DSP profile address data: %s\n", strerror(ENOMEM));
		// Empty items mark the profile as absent, so the lists refuse to print and a further stop
		// returns at once.
		dsp.items = {};
		return;
	}
	printf("Allocated DSP profile address buffer (%d KB).\n", static_cast<int>((stats.active + 512) / 512));
	for (uint32_t address = 0; address < DSP_ADDRESSES; address++)
		if (dsp.items[address].count)
			dsp.active.push_back(static_cast<uint16_t>(address));
	Profile_DspShowStats();
	dsp.processed = true;
}

// The outputs are cleared first and are thus defined even when the result is false, which covers
// both missing data and an address that never ran. The percentage refers to the statistics made at
// the stop and is 0 until they exist.
bool ProfileDsp_AddressData(uint16_t address, float *percentage, uint64_t *count, uint64_t *cycles,
                            uint16_t *cycle_diff)
{
	*percentage = 0;
	*count = *cycles = 0;
	*cycle_diff = 0;
	if (dsp.items.empty())
		return false;
	const DspProfileItem &item = dsp.items[address];
	*count = item.count;
	*cycles = item.cycles;
	*cycle_diff = CycleDifference(item);
	*percentage = static_cast<float>(Share(item.count, dsp.stats.count));
	return item.count > 0;
}

void Profile_DspShowStats()
{
	// Needs no test for missing data: a start resets the statistics, and an active count of 0 ends
	// the output before the range is read.
	const DspRunStats &stats = dsp.stats;
	fprintf(stderr, "DSP profile statistics (0x0-0xFFFF):\n");
	if (stats.active == 0) {
		fprintf(stderr, "- no activity\n");
		return;
	}
	fprintf(stderr, "- active address range:\n  0x%04x-0x%04x\n", stats.lowest, stats.highest);
	fprintf(stderr, "- active instruction addresses:\n  %d\n", stats.active);
	fprintf(stderr, "- executed instructions:\n  %" PRIu64 "\n", stats.count);
	fprintf(stderr, "- sum of per instruction cycle changes\n  (can indicate code change during profiling):\n  %" PRIu64 "\n",
	        stats.cycle_diffs);
	fprintf(stderr, "- used cycles:\n  %" PRIu64 "\n", stats.cycles);
	if (stats.overflow)
		fprintf(stderr, "  *** COUNTERS OVERFLOW! ***\n");
	fprintf(stderr, "\n= %.5fs\n", DspClockHz() ? static_cast<double>(stats.cycles) / DspClockHz() : 0.0);
}

void Profile_DspShowCycles(int count)
{
	if (!HaveData())
		return;
	printf("addr:\tcycles:\n");
	ShowList(&DspProfileItem::cycles, dsp.stats.cycles, count, false);
}

void Profile_DspShowCounts(int count, bool symbols_only)
{
	if (!HaveData())
		return;
	if (symbols_only && Symbols_DspCount() == 0) {
		Control_RemoteError("ERROR: no DSP symbols loaded!\n");
		return;
	}
	printf(symbols_only ? "addr:\tcount:\t\tsymbol:\n" : "addr:\tcount:\n");
	ShowList(&DspProfileItem::count, dsp.stats.count, count, symbols_only);
}

uint32_t Profile_DspShowAddresses(uint32_t lower, uint32_t upper, FILE *out)
{
	// Unlike the CPU listing, which gives 0, missing data leaves the caller's position unchanged.
	if (!HaveData())
		return lower;
	int limit = static_cast<int>(dsp.active.size());
	// An upper of 0 lists to the end of memory but obeys the configured line limit; an explicit
	// one is exclusive, is cut to the address space and takes as many rows as there are active
	// addresses.
	if (upper == 0) {
		upper = DSP_ADDRESSES;
		if (Config.Debugger.nDisasmLines > 0 && Config.Debugger.nDisasmLines < limit)
			limit = Config.Debugger.nDisasmLines;
	} else if (upper > DSP_ADDRESSES) {
		upper = DSP_ADDRESSES;
	}
	fputs("# disassembly with profile data: <instructions percentage>% (<sum of instructions>, <sum of cycles>, "
	      "<max cycle difference>)\n", out);
	int shown = 0;
	uint32_t next = 0, address = lower;
	for (const uint16_t active : dsp.active) {
		if (active < lower)
			continue;
		if (active >= upper || shown >= limit || DebugUI_Interrupted())
			break;
		// No marker precedes the first row, as next is still 0. Later, an active address other
		// than the one following the last instruction means that unexecuted memory was skipped.
		if (next != 0 && next != active)
			fprintf(out, "[...]\n");
		if (const char *symbol = Symbols_GetByDspAddress(active))
			fprintf(out, "%s:\n", symbol);
		next = DSP_DisasmAddress(out, active, active);
		// Kept as the position to continue from; it remains lower when no row was printed.
		address = next;
		shown++;
	}
	printf("Disassembled %d (of active %d) DSP addresses.\n", shown, static_cast<int>(dsp.active.size()));
	return address;
}

void Profile_DspShowCallers(FILE *out)
{
	Profile_ShowCallers(out, dsp.callinfo.sites, Profile_DspCalleeInfo);
}

void Profile_DspSave(FILE *out)
{
	fputs("Field names:\tExecuted instructions, Used cycles, Largest cycle differences (= code changes during profiling)\n",
	      out);
	fputs("Field regexp:\t^p:([0-9a-f]+) .*% \\((.*)\\)$\n", out);
	// Passing the full range instead of 0 keeps the configured line limit out of the saved file.
	Profile_DspShowAddresses(0, DSP_ADDRESSES, out);
	Profile_DspShowCallers(out);
}

void Profile_DspGetPointers(bool **enabled, uint32_t **disasm_address)
{
	*enabled = &dsp.enabled;
	*disasm_address = &dsp.disasm_address;
}

ProfileCallInfo *Profile_DspGetCallinfo(const char *(**symbol_name)(uint32_t address))
{
	*symbol_name = Symbols_GetByDspAddress;
	return &dsp.callinfo;
}

// One constant table serves all callers, so generic profiler code can drive the DSP through the
// same set of functions as the CPU.
const ProfileProcessor *Profile_DspProcessor()
{
	static constexpr ProfileProcessor processor = {
		"DSP", 0xFFFF, Profile_DspGetPointers, Profile_DspGetCallinfo, DspClockHz,
		Profile_DspShowStats, Profile_DspShowCycles, Profile_DspShowCounts, Profile_DspShowAddresses,
		Profile_DspShowCallers, Profile_DspSave,
	};
	return &processor;
}
