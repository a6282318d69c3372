// The CPU profiler: per instruction address, how often it ran, the cycles it
// took and the cache events it caused, collected between two stops in the
// debugger; whole-run totals, cache histograms, tight loops and caller
// tracking on top.
#include "debug/profile.h"

#include <cerrno>
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "clockstimings.h"
#include "configuration.h"
#include "cycles.h"
#include "memory.h"
#include "tos.h"
#include "cpu/caches.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "debug/debuginfo.h"
#include "debug/debugui.h"
#include "debug/disasm.h"
#include "debug/symbols.h"
#include "video/video.h"
#include "gui/control.h"

// ---------------------------------------------------------------------------
// The counter array's layout

namespace {

// One stretch of the profiled address space, in array order
struct ProfileArea {
	uint32_t start;  // first address
	uint32_t size;   // bytes
	uint32_t offset; // byte offset of its first record in the array
};

// Every area's records follow those of the area before it, and start addresses rise in array
// order, except for a RAM TOS, whose addresses the first area already covers. IndexAtOrAbove
// relies on that order. The TT-RAM offset adds both ROM sizes, so it holds whichever ROM comes
// first. With 1 MB of ST RAM and 0x40000 bytes of TOS at 0xE00000, TOS starts at offset 0x100000
// and the cartridge at 0x140000.
std::array<ProfileArea, 4> Areas(const ProfileCpuMap &map)
{
	// The ROM areas follow ST RAM in address order: the cartridge comes
	// first when TOS sits at 0xFC0000.
	const uint32_t rom = map.ram_size;
	const bool cart_first = map.tos_address >= ProfileCpuMap::CART_END;
	const ProfileArea tos{map.tos_address, map.tos_size, rom + (cart_first ? ProfileCpuMap::CART_SIZE : 0)};
	const ProfileArea cart{ProfileCpuMap::CART_START, ProfileCpuMap::CART_SIZE,
	                       rom + (map.tos_address < ProfileCpuMap::CART_START ? map.tos_size : 0)};
	return {ProfileArea{0, map.ram_size, 0}, cart_first ? cart : tos, cart_first ? tos : cart,
	        ProfileArea{ProfileCpuMap::TTRAM_START, map.tt_size, rom + map.tos_size + ProfileCpuMap::CART_SIZE}};
}

} // namespace

// One record serves two bytes, so an odd address shares the record of the even one below it. The
// unsigned subtraction tests both ends at once: an address below the start wraps to a huge value
// and fails. With 1 MB of RAM and TOS at 0xE00000, address 0xE00010 fails the RAM test, is 0x10
// into TOS and gives (0x100000 + 0x10) / 2 = 0x80008. An area of size 0 matches nothing.
uint32_t ProfileCpuMap::Index(uint32_t address) const
{
	for (const ProfileArea &area : Areas(*this))
		if (address - area.start < area.size)
			return (area.offset + (address - area.start)) / 2;
	return InvalidIndex();
}

// Turns a range limit into an index even when it falls between two areas: the first area ending
// above the address is taken, and an address below its start rounds up to its first record. With 1
// MB of RAM and TOS next in the array, 0x200000 gives 0x80000, the first TOS record. Past the last
// area the result is InvalidIndex(), which works as an exclusive end.
uint32_t ProfileCpuMap::IndexAtOrAbove(uint32_t address) const
{
	for (const ProfileArea &area : Areas(*this))
		if (address < area.start + area.size)
			return (area.offset + (address > area.start ? address - area.start : 0)) / 2;
	return InvalidIndex();
}

// The inverse of Index for even addresses, with the same wrapping test applied to array offsets.
// An index outside the areas gives 0, which is also the proper result for index 0, so callers have
// to pass indices that belong to an area.
uint32_t ProfileCpuMap::Address(uint32_t index) const
{
	const uint32_t offset = index * 2;
	for (const ProfileArea &area : Areas(*this))
		if (offset - area.offset < area.size)
			return area.start + (offset - area.offset);
	return 0;
}

namespace {

// ---------------------------------------------------------------------------
// State

struct AreaStats {
	uint64_t count, cycles, i_misses, d_hits;
	// Meaningful only while active is non-zero: an idle area keeps 0xFFFFFFFF as its lowest, and
	// the sum over the areas leaves both fields at 0.
	uint32_t lowest, highest; // active index range
	uint32_t active;          // addresses with a non-zero count
	bool overflow;            // a cycles counter stuck at its maximum
};

// The counters come from calloc and must go back through free; the default deleter of unique_ptr
// would use delete[] on them.
struct FreeDeleter {
	void operator()(void *p) const { free(p); }
};

// Being the largest 32-bit value, it can stand in loop_end without a PC ever comparing above it.
constexpr uint32_t NO_ADDRESS = 0xFFFFFFFF;
// The highest number of events per instruction that each histogram has a bin for; the arrays are
// one longer because bin 0 counts instructions without such an event.
constexpr uint32_t MAX_I_HITS = 7, MAX_I_MISSES = 7, MAX_D_HITS = 31, MAX_D_MISSES = 19;

struct CpuProfile {
	bool enabled;
	// Cleared by a successful start and set at the stop, so that a second stop does not finish the
	// calls and print the statistics again.
	bool processed;        // statistics done for this run
	ProfileCpuMap map;
	uint32_t pc_mask;      // 24-bit addressing masks the PC
	// Zeroed by calloc, so that a large TT-RAM costs only the pages touched
	std::unique_ptr<ProfileCounters[], FreeDeleter> data;
	// ShowTop reorders this in place, so code that needs address order must walk data instead, as
	// Profile_CpuShowAddresses does.
	std::vector<uint32_t> active; // indices with a non-zero count, sorted by the last list
	std::array<AreaStats, 4> areas; // in array order, as Areas()
	AreaStats all;                  // the four areas together
	// Kept up with each instruction and free of the saturation of the per-address counters,
	// whereas `all` is summed from those counters at the stop.
	ProfileCallCounts totals;
	uint32_t i_hits_bins[MAX_I_HITS + 1], i_misses_bins[MAX_I_MISSES + 1];
	uint32_t d_hits_bins[MAX_D_HITS + 1], d_misses_bins[MAX_D_MISSES + 1];
	// Address of the instruction that the next update will account for, already masked with
	// pc_mask.
	uint32_t prev_pc;
	int64_t prev_clock;
	// Mnemonic of the instruction before the one being accounted for; it decides how control
	// arrived there.
	int prev_mnemonic;
	uint32_t loop_start, loop_end, loop_count; // loop_end NO_ADDRESS: no loop
	uint32_t disasm_address;                   // where `profile addresses` continues
	uint32_t switch_to;                        // EmuTOS's task switch, 0 when absent
	ProfileCallInfo callinfo;
};
CpuProfile cpu;

// Unsigned addition wraps to a smaller number on overflow, which the comparison detects:
// 0xFFFFFFF0 + 0x20 becomes 0x10 and is stored as 0xFFFFFFFF. From then on the counter stays
// there, and the outputs show that value as an overflow.
inline void AddSaturated(uint32_t &counter, uint32_t value)
{
	const uint32_t sum = counter + value;
	counter = sum < counter ? 0xFFFFFFFF : sum;
}

const char *SymbolName(uint32_t address) { return Symbols_GetByCpuAddress(address); }

// Callback for Profile_ShowCallers. The count is 0 without profile data and for an address outside
// the map, so the name can still be listed.
const char *CalleeInfo(uint32_t address, uint32_t *count)
{
	const uint32_t index = cpu.map.Index(address);
	*count = cpu.data && index != cpu.map.InvalidIndex() ? cpu.data[index].count : 0;
	return Symbols_GetByCpuAddress(address);
}

ProfileCpuMap MachineMap()
{
	// A RAM TOS lies inside ST RAM and is counted there
	return ProfileCpuMap{STRamSize, TosImageAddress, TosImageSize, tt_mem_size};
}

// A loop needs at least two backward jumps to be written, and a limit of 0 admits every size. The
// size is the distance from the loop's first instruction to the start of the jumping one, so a
// loop from 0x1000 with its jump at 0x1010 has size 16 and passes a limit of 17 but not of 16.
void WriteLoop(uint32_t start, uint32_t end, uint32_t count)
{
	if (count > 1 && (ProfileLoop.cpu_limit == 0 || end - start < ProfileLoop.cpu_limit))
		fprintf(ProfileLoop.file.get(), "CPU %d 0x%06x %d %d\n", VblCounter, start, end - start, count);
}

// A backward jump repeats the loop or starts one; leaving it forwards
// writes it
void TrackLoop(uint32_t prev, uint32_t pc)
{
	if (pc < prev) {
		if (pc == cpu.loop_start && prev == cpu.loop_end) {
			cpu.loop_count++;
		} else {
			// A backward jump with another start or end replaces the open loop without writing it,
			// so of nested loops the inner one is recorded when it is left forwards.
			cpu.loop_start = pc;
			cpu.loop_end = prev;
			cpu.loop_count = 1;
		}
	} else if (pc > cpu.loop_end && cpu.loop_end != NO_ADDRESS) {
		WriteLoop(cpu.loop_start, cpu.loop_end, cpu.loop_count);
		cpu.loop_end = NO_ADDRESS;
		cpu.loop_count = 0;
	}
}

// A cache event count of one instruction into its histogram bin; a count
// above the last bin is reported and taken as the last bin
uint32_t CountBin(uint32_t *bins, uint32_t value, uint32_t max, const char *what, uint32_t prev, uint32_t pc)
{
	if (value > max) {
		Control_RemoteNote("WARNING: unexpected (%d > %d) %s at 0x%x:\n", value, max, what, pc);
		uint32_t next = 0;
		Disasm(stderr, prev, &next, 1);
		Disasm(stderr, pc, &next, 1);
		value = max;
	}
	bins[value]++;
	return value;
}

// Classifies by the instruction that ran at prev, not by the distance covered, so a conditional
// branch that was not taken still counts as CALL_BRANCH. Other instructions count as running on
// when pc lies 1 to 10 bytes further: 0x1000 to 0x100A is CALL_NEXT, while 0x1000 to 0x100C, a
// step backwards or no step at all is CALL_UNKNOWN.
uint32_t CallType(int mnemonic, uint32_t prev, uint32_t pc)
{
	switch (mnemonic) {
	case MN_JSR: case MN_BSR:
		return CALL_SUBROUTINE;
	case MN_RTS: case MN_RTD: case MN_RTR:
		return CALL_SUBRETURN;
	case MN_RTE:
		return CALL_EXCRETURN;
	case MN_JMP: case MN_Bcc: case MN_DBcc: case MN_FBcc: case MN_FDBcc:
		return CALL_BRANCH;
	case MN_TRAP: case MN_TRAPV: case MN_TRAPcc: case MN_FTRAPcc: case MN_CHK: case MN_CHK2:
	case MN_BKPT: case MN_STOP: case MN_ILLEGAL:
		return CALL_EXCEPTION;
	default:
		return pc > prev && pc - prev <= 10 ? CALL_NEXT : CALL_UNKNOWN;
	}
}

// The transition from prev, whose mnemonic is the remembered one, to pc
uint32_t TrackedCallType(uint32_t prev, uint32_t pc)
{
	// The callback signature has no room for a mnemonic, so it is taken from the shared state; it
	// must still describe prev when Profile_CallUpdate runs.
	const uint32_t type = CallType(cpu.prev_mnemonic, prev, pc);
	// A task switch never returns where it was called
	if ((type & (CALL_SUBROUTINE | CALL_EXCEPTION)) && cpu.switch_to != 0 && pc == cpu.switch_to)
		return CALL_BRANCH;
	// Calling the switch a branch keeps it from being treated as a call that waits for its return.
	return type;
}

// P, the instruction just executed, is the return of the open call or the
// entry of a symbol: charge the call graph
void TrackCaller(uint32_t pc)
{
	Profile_CallUpdate(&cpu.callinfo, &cpu.totals, pc, Symbols_GetCpuAddressIndex(pc), TrackedCallType,
	                   Disasm_GetNextPC);
	// Has to come after the update above: until then the remembered mnemonic belongs to the
	// instruction that led to pc, and from here on to pc itself, ready for the next transition.
	cpu.prev_mnemonic = current_mnemonic;
}

// Makes two passes over the records: the first fills the statistics and counts the active
// addresses, the second lists them in a vector reserved to exactly that size, so push_back never
// has to allocate. Needs cpu.data to be present.
void ComputeAreaStats()
{
	const auto areas = Areas(cpu.map);
	cpu.all = AreaStats{};
	size_t active = 0;
	for (size_t a = 0; a < areas.size(); a++) {
		AreaStats &stats = cpu.areas[a];
		stats = AreaStats{};
		// Above every index, so that the first active record replaces it.
		stats.lowest = 0xFFFFFFFF;
		const uint32_t first = areas[a].offset / 2, end = first + areas[a].size / 2;
		for (uint32_t i = first; i < end; i++) {
			const ProfileCounters &c = cpu.data[i];
			if (c.count == 0)
				continue;
			stats.count += c.count;
			stats.cycles += c.cycles;
			stats.i_misses += c.i_misses;
			stats.d_hits += c.d_hits;
			stats.lowest = std::min(stats.lowest, i);
			stats.highest = i;
			stats.active++;
			// AddSaturated leaves a full counter at this value, so the sum above is then a lower
			// bound.
			if (c.cycles == 0xFFFFFFFF)
				stats.overflow = true;
		}
		cpu.all.count += stats.count;
		cpu.all.cycles += stats.cycles;
		cpu.all.i_misses += stats.i_misses;
		cpu.all.d_hits += stats.d_hits;
		cpu.all.active += stats.active;
		active += stats.active;
	}
	cpu.active.clear();
	try {
		cpu.active.reserve(active);
	} catch (const std::bad_alloc &) {
		Control_RemoteError("ERROR: allocating CPU profile address data: %s\n", strerror(errno));
		// Dropping the counters makes the whole profile count as absent: the output commands
		// report missing data, Profile_CpuStop skips the statistics and Profile_CpuUpdate returns
		// at once until the next start.
		cpu.data.reset();
		return;
	}
	printf("Allocated CPU profile address buffer (%d KB).\n", static_cast<int>((active + 512) / 256));
	for (const ProfileArea &area : areas)
		for (uint32_t i = area.offset / 2, end = i + area.size / 2; i < end; i++)
			if (cpu.data[i].count)
				cpu.active.push_back(i);
}

// A whole of 0 gives 0% instead of a division by zero, which happens for runs without the event in
// question.
double Percent(uint64_t part, uint64_t whole) { return whole ? 100.0 * static_cast<double>(part) / whole : 0.0; }
double Seconds(uint64_t cycles)
{
	return MachineClocks.CpuClock ? static_cast<double>(cycles) / MachineClocks.CpuClock : 0.0;
}

// The percentages compare the area with the sum of the four areas. Areas without activity return
// early because their lowest index is no real record. The cache lines depend on the whole run, so
// an area without misses still shows 0 when another area had some.
void ShowArea(const AreaStats &stats)
{
	if (stats.active == 0) {
		fprintf(stderr, "- no activity\n");
		return;
	}
	fprintf(stderr, "- active address range:\n  0x%06x-0x%06x\n", cpu.map.Address(stats.lowest),
	        cpu.map.Address(stats.highest));
	fprintf(stderr, "- active instruction addresses:\n  %d (%.2f%% of all)\n", stats.active,
	        Percent(stats.active, cpu.all.active));
	fprintf(stderr, "- executed instructions:\n  %" PRIu64 " (%.2f%% of all)\n", stats.count,
	        Percent(stats.count, cpu.all.count));
	if (cpu.all.i_misses)
		fprintf(stderr, "- instruction cache misses:\n  %" PRIu64 " (%.2f%% of all)\n", stats.i_misses,
		        Percent(stats.i_misses, cpu.all.i_misses));
	if (cpu.all.d_hits)
		fprintf(stderr, "- data cache hits:\n  %" PRIu64 " (%.2f%% of all)\n", stats.d_hits,
		        Percent(stats.d_hits, cpu.all.d_hits));
	fprintf(stderr, "- used cycles:\n  %" PRIu64 " (%.2f%% of all)\n  = %.5fs\n", stats.cycles,
	        Percent(stats.cycles, cpu.all.cycles), Seconds(stats.cycles));
	if (stats.overflow)
		fprintf(stderr, "  *** COUNTER OVERFLOW! ***\n");
}

bool HaveData()
{
	if (cpu.data)
		return true;
	Control_RemoteError("ERROR: no CPU profiling data available!\n");
	return false;
}

// The top lists show only opcode and operands
struct OpcodeColumnsOnly {
	int saved[DISASM_COLUMNS];
	OpcodeColumnsOnly()
	{
		Disasm_GetColumns(saved);
		int cols[DISASM_COLUMNS];
		std::memcpy(cols, saved, sizeof(cols));
		// From the left: each disabled column's room goes to the ones after it
		for (const int column : {DISASM_COLUMN_ADDRESS, DISASM_COLUMN_HEXDUMP, DISASM_COLUMN_LABEL,
		                         DISASM_COLUMN_COMMENT}) {
			// A separate output array is passed and copied back, so each call starts from the
			// layout that the previous one produced.
			int next[DISASM_COLUMNS];
			Disasm_DisableColumn(column, cols, next);
			std::memcpy(cols, next, sizeof(cols));
		}
		Disasm_SetColumns(cols);
	}
	~OpcodeColumnsOnly() { Disasm_SetColumns(saved); }
};

// The addresses with the largest values of one counter, largest first
void ShowTop(uint32_t ProfileCounters::*field, uint64_t total, const char *heading, int count, bool symbols_only)
{
	// The list holds record indices, not addresses. Sorting is stable and in place, so addresses
	// with equal values keep the order that the previous list left them in.
	std::stable_sort(cpu.active.begin(), cpu.active.end(),
	                 [field](uint32_t a, uint32_t b) { return cpu.data[a].*field > cpu.data[b].*field; });
	const OpcodeColumnsOnly columns;
	printf("%s\n", heading);
	const int symbols = Symbols_CpuCount();
	int shown = 0;
	for (const uint32_t index : cpu.active) {
		// At most one row per loaded symbol is printed, so a large count cannot carry a symbol
		// list beyond the number of symbols. The interrupt check lets the user break off a long
		// list.
		if (shown >= count || (symbols_only && shown >= symbols) || DebugUI_Interrupted())
			break;
		// The share is taken of the whole run, not of the listed rows: 50 out of a total of 200
		// shows as 25.00%.
		const uint32_t address = cpu.map.Address(index), value = cpu.data[index].*field;
		const char *overflow = value == 0xFFFFFFFF ? " (OVERFLOW)" : "";
		if (symbols_only) {
			const char *name = Symbols_GetByCpuAddress(address);
			if (name == nullptr)
				continue;
			printf("0x%06x\t%5.2f%%\t%u\t%s%s\t", address, Percent(value, total), value, name, overflow);
		} else {
			printf("0x%06x\t%5.2f%%\t%u%s\t", address, Percent(value, total), value, overflow);
		}
		uint32_t next = 0;
		Disasm(stdout, address, &next, 1);
		shown++;
	}
	printf(symbols_only ? "%d CPU symbols listed.\n" : "%d CPU addresses listed.\n", shown);
}

// A cache counter's top list, when the run has any of those events
void ShowCacheTop(uint32_t ProfileCounters::*field, uint64_t total, const char *none, const char *heading, int count)
{
	if (!HaveData())
		return;
	if (total == 0) {
		fputs(none, stderr);
		return;
	}
	ShowTop(field, total, heading, count, false);
}

// The end of the profiled address space, for `save`
uint32_t HighestAddress()
{
	if (cpu.map.tt_size)
		return ProfileCpuMap::TTRAM_START + cpu.map.tt_size;
	return std::max(cpu.map.tos_address + cpu.map.tos_size, ProfileCpuMap::CART_END);
}

uint32_t CpuClockHz() { return MachineClocks.CpuClock; }

} // namespace

// ---------------------------------------------------------------------------
// The run

bool Profile_CpuStart()
{
	Profile_FreeCallinfo(&cpu.callinfo);
	if (cpu.data) {
		cpu.data.reset();
		// Assigning a new vector releases the memory, which clear() would keep.
		cpu.active = std::vector<uint32_t>{};
		printf("Freed previous CPU profile buffers.\n");
	}
	if (!cpu.enabled)
		return false;
	cpu.totals = ProfileCallCounts{};
	cpu.areas = {};
	cpu.all = AreaStats{};
	std::memset(cpu.i_hits_bins, 0, sizeof(cpu.i_hits_bins));
	std::memset(cpu.i_misses_bins, 0, sizeof(cpu.i_misses_bins));
	std::memset(cpu.d_hits_bins, 0, sizeof(cpu.d_hits_bins));
	std::memset(cpu.d_misses_bins, 0, sizeof(cpu.d_misses_bins));
	cpu.map = MachineMap();
	const uint32_t records = cpu.map.Records();
	cpu.data.reset(static_cast<ProfileCounters *>(calloc(records, sizeof(ProfileCounters))));
	if (!cpu.data) {
		Control_RemoteError("ERROR, new CPU profile buffer alloc failed: %s\n", strerror(errno));
		return false;
	}
	// 65536 records of 16 bytes make one megabyte; the division rounds down.
	printf("Allocated CPU profile buffer (%d MB).\n", static_cast<int>(records / 65536));

	Profile_AllocCallinfo(&cpu.callinfo, Symbols_CpuCount(), "CPU");
	cpu.switch_to = 0;
	uint32_t switch_to = 0;
	// The lower bound on the address ignores a symbol of the same name in a program loaded below
	// TOS.
	if (!cpu.callinfo.sites.empty() && TosImageIsEmuTos &&
	    Symbols_GetCpuAddress(SYMTYPE_ALL, "_switchto", &switch_to) && switch_to >= TosImageAddress)
		cpu.switch_to = switch_to;

	// Events counted before the start must not be charged to the first profiled instruction; the
	// clock below is taken anew for the same reason.
	cpu_cache_counters = CpuCacheCounters{};
	cpu.pc_mask = Config.System.bAddressSpace24 ? 0xFFFFFF : 0xFFFFFFFF;
	cpu.prev_clock = GlobalCpuClock;
	cpu.prev_mnemonic = current_mnemonic;
	// The first update accounts for the instruction at this PC, so it needs the same mask that
	// Profile_CpuUpdate applies.
	cpu.prev_pc = m68k_getpc() & cpu.pc_mask;
	cpu.loop_end = NO_ADDRESS;
	cpu.loop_count = 0;
	cpu.disasm_address = 0;
	cpu.processed = false;
	fflush(stdout);
	return true;
}

// Runs after each instruction: the PC has already moved on, so the costs go to the previous PC,
// and the new one is kept for the next call.
void Profile_CpuUpdate()
{
	if (!cpu.data)
		return; // the address buffer of the last stop could not be had
	const uint32_t prev = cpu.prev_pc;
	const uint32_t pc = m68k_getpc() & cpu.pc_mask;
	cpu.prev_pc = pc;
	if (ProfileLoop.file != nullptr)
		TrackLoop(prev, pc);

	if (prev & 1)
		Control_RemoteNote("WARNING: odd CPU profile instruction address 0x%x!\n", prev);
	// RAM is the first area at offset 0, so its index is simply half the address; this shortcut
	// gives the same result as Index without building the area table for the most direct case.
	const uint32_t index = prev < cpu.map.ram_size ? prev / 2 : cpu.map.Index(prev);
	// The counts are still written to the record at this index, so the buffer sized by Records()
	// has to have room for it.
	if (index == cpu.map.InvalidIndex())
		Control_RemoteNote("WARNING: 'invalid' CPU PC profile instruction address 0x%x!\n", prev);
	ProfileCounters &counters = cpu.data[index];

	const CpuCacheCounters events = cpu_cache_counters;
	// Cleared right after the copy, so that the next update sees just the events of its own
	// instruction.
	cpu_cache_counters = CpuCacheCounters{};
	const uint32_t cycles = static_cast<uint32_t>(GlobalCpuClock - cpu.prev_clock);
	cpu.prev_clock = GlobalCpuClock;
	// An implausible number of events is reported and limited, in the
	// address's counters as in the histograms and the totals
	CountBin(cpu.i_hits_bins, events.icache_hits, MAX_I_HITS, "number of CPU instruction cache hits", prev, pc);
	const uint32_t i_misses = CountBin(cpu.i_misses_bins, events.icache_misses, MAX_I_MISSES,
	                                   "number of CPU instruction cache misses", prev, pc);
	const uint32_t d_hits = CountBin(cpu.d_hits_bins, events.dcache_hits, MAX_D_HITS,
	                                 "number of CPU data cache hits", prev, pc);
	CountBin(cpu.d_misses_bins, events.dcache_misses, MAX_D_MISSES, "number of CPU data cache misses", prev, pc);
	AddSaturated(counters.count, 1);
	AddSaturated(counters.cycles, cycles);
	AddSaturated(counters.i_misses, i_misses);
	AddSaturated(counters.d_hits, d_hits);

	// The call graph is charged before the totals take in this instruction. When prev is the entry
	// of a symbol, the totals passed on therefore cover what ran before that symbol was entered.
	if (!cpu.callinfo.sites.empty())
		TrackCaller(prev);

	cpu.totals.count++;
	cpu.totals.cycles += cycles;
	cpu.totals.i_misses += i_misses;
	cpu.totals.d_hits += d_hits;
}

void Profile_CpuStop()
{
	if (cpu.processed || !cpu.enabled || !cpu.data)
		return;
	if (ProfileLoop.file != nullptr) {
		// A loop still running at the stop has no forward exit that would write it.
		if (cpu.loop_end != NO_ADDRESS)
			WriteLoop(cpu.loop_start, cpu.loop_end, cpu.loop_count);
		Profile_FlushLoops();
	}
	// Closes the calls that are still open against the final totals; must run once per run, which
	// the processed flag ensures.
	Profile_FinishCalls(&cpu.callinfo, &cpu.totals, SymbolName);
	ComputeAreaStats();
	fflush(stdout);
	// ComputeAreaStats gives up the counters when it finds no memory for the address list.
	if (cpu.data)
		Profile_CpuShowStats();
	cpu.processed = true;
}

// The outputs are left untouched when the result is false. An address inside the map that never
// ran gives true with zero counts.
bool Profile_CpuAddressData(uint32_t address, float *percentage, uint32_t *count, uint32_t *cycles,
                            uint32_t *i_misses, uint32_t *d_hits)
{
	if (!cpu.data)
		return false;
	const uint32_t index = cpu.map.Index(address);
	if (index == cpu.map.InvalidIndex())
		return false;
	const ProfileCounters &c = cpu.data[index];
	*percentage = static_cast<float>(Percent(c.count, cpu.totals.count));
	*count = c.count;
	*cycles = c.cycles;
	*i_misses = c.i_misses;
	*d_hits = c.d_hits;
	return true;
}

// ---------------------------------------------------------------------------
// Outputs

void Profile_CpuShowStats()
{
	if (!HaveData())
		return;
	const uint32_t tos_end = cpu.map.tos_address + cpu.map.tos_size;
	// Printed in the order RAM, TOS, cartridge, TT-RAM whatever the array order
	const bool cart_first = cpu.map.tos_address >= ProfileCpuMap::CART_END;
	fprintf(stderr, "Normal RAM (0-0x%X):\n", cpu.map.ram_size);
	ShowArea(cpu.areas[0]);
	fprintf(stderr, "ROM TOS (0x%X-0x%X):\n", cpu.map.tos_address, tos_end);
	ShowArea(cpu.areas[cart_first ? 2 : 1]);
	fprintf(stderr, "Cartridge ROM (0x%X-%X):\n", ProfileCpuMap::CART_START, ProfileCpuMap::CART_END);
	ShowArea(cpu.areas[cart_first ? 1 : 2]);
	if (cpu.map.tt_size) {
		fprintf(stderr, "TT-RAM (0x%X-%X):\n", ProfileCpuMap::TTRAM_START, ProfileCpuMap::TTRAM_START + cpu.map.tt_size);
		ShowArea(cpu.areas[3]);
	}
	fprintf(stderr, "\n= %.5fs\n", Seconds(cpu.all.cycles));
}

void Profile_CpuShowCaches()
{
	if (!HaveData())
		return;
	// The histograms of cache hits and data misses alone do not count as cache information;
	// without any instruction misses or data hits nothing is printed.
	if (cpu.totals.i_misses == 0 && cpu.totals.d_hits == 0) {
		fprintf(stderr, "No instruction/data cache information.\n");
		return;
	}
	struct Histogram {
		const char *title;
		const uint32_t *bins;
		size_t size;
	};
	const Histogram histograms[] = {
		{"Instruction cache hits per instruction", cpu.i_hits_bins, std::size(cpu.i_hits_bins)},
		{"Instruction cache misses per instruction", cpu.i_misses_bins, std::size(cpu.i_misses_bins)},
		{"Data cache hits per instruction", cpu.d_hits_bins, std::size(cpu.d_hits_bins)},
		{"Data cache misses per instruction", cpu.d_misses_bins, std::size(cpu.d_misses_bins)},
	};
	for (const Histogram &h : histograms) {
		fprintf(stderr, "\n%s, number of occurrencies:\n", h.title);
		uint64_t sum = 0;
		for (size_t i = 0; i < h.size; i++)
			sum += h.bins[i];
		for (size_t i = 0; i < h.size; i++) {
			if (h.bins[i] == 0)
				continue;
			fprintf(stderr, " %2d: ", static_cast<int>(i));
			// The bar has one mark plus one for each full 2% of the instructions: 30 of 120 gives
			// 30 * 50 / 120 + 1 = 13 marks. Empty bins were skipped above, so sum is never 0 here,
			// and the 64-bit factor keeps the product from overflowing.
			for (uint64_t n = h.bins[i] * 50ULL / sum + 1; n > 0; n--)
				fputc('#', stderr);
			fprintf(stderr, " %.3f%%\n", Percent(h.bins[i], sum));
		}
	}
}

void Profile_CpuShowCounts(int count, bool symbols_only)
{
	if (!HaveData())
		return;
	if (symbols_only) {
		if (Symbols_CpuCount() == 0) {
			Control_RemoteError("ERROR: no CPU symbols loaded!\n");
			return;
		}
		ShowTop(&ProfileCounters::count, cpu.totals.count, "addr:\t\tcount:\t\tsymbol:", count, true);
		return;
	}
	ShowTop(&ProfileCounters::count, cpu.totals.count, "addr:\t\tcount:", count, false);
}

void Profile_CpuShowCycles(int count)
{
	if (HaveData())
		ShowTop(&ProfileCounters::cycles, cpu.totals.cycles, "addr:\t\tcycles:", count, false);
}

void Profile_CpuShowIMisses(int count)
{
	ShowCacheTop(&ProfileCounters::i_misses, cpu.totals.i_misses,
	             "No CPU instruction cache miss information available.\n", "addr:\t\ti-cache misses:", count);
}

void Profile_CpuShowDHits(int count)
{
	ShowCacheTop(&ProfileCounters::d_hits, cpu.totals.d_hits, "No CPU data cache hit information available.\n",
	             "addr:\t\td-cache hits:", count);
}

// Lists the executed addresses from lower up to, but not including, upper. An upper of 0 means no
// end, and then the configured number of disassembly lines limits the rows. The result is where a
// following call can continue: the address after the last row, or lower when no row was printed.
uint32_t Profile_CpuShowAddresses(uint32_t lower, uint32_t upper, FILE *out)
{
	if (!HaveData())
		return 0;
	const int active = static_cast<int>(cpu.active.size());
	int limit = active;
	uint32_t end = cpu.map.InvalidIndex();
	if (upper != 0)
		end = cpu.map.IndexAtOrAbove(upper);
	else if (Config.Debugger.nDisasmLines > 0 && Config.Debugger.nDisasmLines < active)
		limit = Config.Debugger.nDisasmLines;

	int saved[DISASM_COLUMNS], cols[DISASM_COLUMNS];
	Disasm_GetColumns(saved);
	Disasm_DisableColumn(DISASM_COLUMN_HEXDUMP, saved, cols);
	Disasm_SetColumns(cols);
	fputs("# disassembly with profile data: <instructions percentage>% (<sum of instructions>, <sum of cycles>, "
	      "<sum of i-cache misses>, <sum of d-cache hits>)\n", out);
	int shown = 0;
	uint32_t next = 0;
	for (uint32_t index = cpu.map.IndexAtOrAbove(lower); index < end && shown < limit && !DebugUI_Interrupted();
	     index++) {
		if (cpu.data[index].count == 0)
			continue;
		const uint32_t address = cpu.map.Address(index);
		// Disasm sets next to the address behind the instruction, so a difference means skipped
		// code. After a 4-byte instruction at 0x1000 next is 0x1004, and a row at 0x1010 gets the
		// marker first.
		if (next != 0 && next != address)
			fputs("[...]\n", out);
		if (const char *symbol = Symbols_GetByCpuAddress(address))
			fprintf(out, "%s:\n", symbol);
		Disasm(out, address, &next, 1);
		shown++;
	}
	fflush(out);
	printf("Disassembled %d (of active %d) CPU addresses.\n", shown, active);
	// The columns are global to the debugger; an early return added above would have to restore
	// them as well.
	Disasm_SetColumns(saved);
	return shown ? next : lower;
}

void Profile_CpuShowCallers(FILE *out)
{
	Profile_ShowCallers(out, cpu.callinfo.sites, CalleeInfo);
}

// The header names the fields, gives the pattern that finds them in the disassembly lines and
// lists the address ranges, so that a reader of the file can assign each address to an area.
void Profile_CpuSave(FILE *out)
{
	const uint32_t tos_end = cpu.map.tos_address + cpu.map.tos_size;
	fputs("Field names:\tExecuted instructions, Used cycles, Instruction cache misses, Data cache hits\n", out);
	fputs("Field regexp:\t^\\$([0-9a-f]+) :.*% \\((.*)\\)$\n", out);
	fprintf(out, "ST_RAM:\t\t0x%06x-0x%06x\n", 0u, cpu.map.ram_size);
	fprintf(out, "ROM_TOS:\t0x%06x-0x%06x\n", cpu.map.tos_address, tos_end);
	fprintf(out, "CARTRIDGE:\t0x%06x-0x%06x\n", ProfileCpuMap::CART_START, ProfileCpuMap::CART_END);
	const uint32_t text = Symbols_CpuCount() > 0 ? DebugInfo_GetTEXT() : 0;
	// A TEXT section from the TOS address up to 0xFFFFFF is left out: with TOS at 0xE00000,
	// 0x12000 is written but 0xE10000 is not.
	if (text != 0 && (text < cpu.map.tos_address || text > 0xFFFFFF))
		fprintf(out, "PROGRAM_TEXT:\t0x%06x-0x%06x\n", text, DebugInfo_GetTEXTEnd());
	if (cpu.map.tt_size)
		fprintf(out, "TT_RAM:\t\t0x%08x-0x%08x\n", ProfileCpuMap::TTRAM_START, ProfileCpuMap::TTRAM_START + cpu.map.tt_size);
	// A non-zero upper limit avoids the row limit of the interactive listing, so every active
	// address is saved.
	Profile_CpuShowAddresses(0, HighestAddress(), out);
	Profile_ShowCallers(out, cpu.callinfo.sites, CalleeInfo);
}

// The pointers lead into the static state and stay valid for the whole program; writes through
// them take effect directly, the enabled flag at the next start.
void Profile_CpuGetPointers(bool **enabled, uint32_t **disasm_address)
{
	*enabled = &cpu.enabled;
	*disasm_address = &cpu.disasm_address;
}

ProfileCallInfo *Profile_CpuGetCallinfo(const char *(**symbol_name)(uint32_t address))
{
	*symbol_name = SymbolName;
	return &cpu.callinfo;
}

const ProfileProcessor *Profile_CpuProcessor()
{
	static constexpr ProfileProcessor processor = {
		"CPU", 0xFFFFFFFF, Profile_CpuGetPointers, Profile_CpuGetCallinfo, CpuClockHz,
		Profile_CpuShowStats, Profile_CpuShowCycles, Profile_CpuShowCounts, Profile_CpuShowAddresses,
		Profile_CpuShowCallers, Profile_CpuSave,
	};
	return &processor;
}
