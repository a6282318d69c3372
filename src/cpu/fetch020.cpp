// The 68020/68030 instruction stream: the prefetch buffer, the instruction
// caches' lookup, the pipeline tracker, decode time and the 68030 data
// cache's update on a write.
#include "cpu/caches.h"

#include <type_traits>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/cycles020.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "m68000.h"
#include "memory.h"

ICache020Entry icache020[ICACHE020_ENTRIES];
Cache030Line icache030[CACHE030_LINES];
Cache030Line dcache030[CACHE030_LINES];
CpuCacheCounters cpu_cache_counters;

namespace {

constexpr uint32_t CACR_ENABLE = 0x0001;            // instruction cache on
constexpr uint32_t CACR_FREEZE = 0x0002;            // instruction cache frozen
constexpr uint32_t CACR_INSTRUCTION_BURST = 0x0010; // 68030
constexpr uint32_t CACR_DATA_ENABLE = 0x0100;       // 68030
constexpr uint32_t CACR_WRITE_ALLOCATE = 0x2000;    // 68030
constexpr int CE_SIZE_WORD = 2;  // an instruction word on the 68020 bus
constexpr int CE_SIZE_LONG = -2; // an instruction long

inline uint32_t InstructionLong(uint32_t address) { return Memory_GetBank(address)->lgeti(address); }
// The same read ahead, where a long that held a bus error is read again
// from the same state: its record is taken again (cpu/faults.h).
[[gnu::always_inline]] inline uint32_t InstructionLongAhead(uint32_t address)
{
	if (address == cpu_held_read_ahead_long && m68k_hold_read_ahead_fault_again(address)) [[unlikely]]
		return 0;
	return InstructionLong(address);
}

// The pipe's read of a buffer long from memory, ahead of need (cpu/faults.h);
// never inside another read of the stream.
struct BufferLongReadScope {
	BufferLongReadScope() { cpu_fetching = CPU_FETCH_AHEAD; }
	~BufferLongReadScope() { cpu_fetching = 0; }
	BufferLongReadScope(const BufferLongReadScope &) = delete;
	BufferLongReadScope &operator=(const BufferLongReadScope &) = delete;
};
// The scope of a cache's read of memory: the pipe's, or a plain fetch's.
template <bool Ahead>
using CacheFillScope = std::conditional_t<Ahead, BufferLongReadScope, CpuFetchScope>;

// A cache miss restarts the memory-cycle balance unless a data access of the
// same instruction already did, then adds the bus time of the fill to it
// (none when a bus error held on the read ahead ended the fill).
template <bool Ahead>
[[gnu::always_inline]] inline uint32_t FillCountingBalance(uint32_t address, InstructionFill fill)
{
	if (!regs.memory_access_done)
		regs.memory_cycle_balance = 0;
	regs.memory_access_done = 0;
	const uint32_t start = ce_cycle_counter;
	const uint32_t value = fill(address);
	if (Ahead && cpu_read_ahead_faulted)
		return 0;
	regs.memory_cycle_balance += static_cast<int32_t>(ce_cycle_counter - start);
	return value;
}

// Decode time of a cycle-exact instruction word: 2 internal cycles,
// absorbed by the bus time the instruction has already spent.
inline void ChargeDecode() { ce020_internal_cycles(2); }

// The tracker's step for one stream word (m68k_pipeline_track_word),
// inline in this file's fetch paths.
inline void TrackWord(uint16_t w)
{
	int32_t &remaining = regs.pipeline_remaining;
	if (remaining < 0)
		return;
	if (remaining != 0 && (remaining == regs.pipeline_ext1 || remaining == regs.pipeline_ext2)) {
		// An indexed extension word: a full one brings its displacements.
		(remaining == regs.pipeline_ext1 ? regs.pipeline_ext1 : regs.pipeline_ext2) = 0;
		if (w & 0x100) {
			static constexpr int32_t size[4] = {0, 0, 2, 4};
			remaining += size[(w >> 4) & 3] + size[w & 3];
		}
		return;
	}
	if (remaining > 2) {
		remaining -= 2;
		if (regs.pipeline_branch == 1 && remaining == 2)
			regs.pipeline_branch = -1;
		return;
	}
	// A new instruction starts with this word; after a branch the stream
	// stops until the refill.
	if (regs.pipeline_branch != 0) {
		regs.pipeline_branch = -1;
		return;
	}
	const OpcodeInfo &info = opcode_info_table[w];
	remaining = info.length;
	regs.pipeline_ext1 = info.disp1;
	regs.pipeline_ext2 = info.disp2;
	if (info.branch && info.length > 0)
		regs.pipeline_branch = 1;
}

// One model's fetch of a buffer long into the cache's holding register:
// false when a bus error on it is held.
using RefillFunc = bool (*)(uint32_t address);

// The 68020's instruction cache (m68k_icache020_fetch), inline in this
// file's fetch paths. While CACR's enable bit is clear the chip does not
// look the cache up and leaves its entries as they are: code patched with
// the cache off runs patched, and the old entries come back when it is
// switched on again without a clear. `Ahead`: the pipe's read ahead, which
// returns false when it holds a bus error (nothing cached, nothing held:
// the read stopped as a thrown fault stops it).
template <bool Ahead>
[[gnu::always_inline]] inline bool ICache020Fetch(uint32_t address, InstructionFill fill)
{
	const uint32_t a = address & ~3u;
	if (a == regs.cache_holding_addr)
		return true;
	ICache020Entry &entry = icache020[(a >> 2) & 63];
	const uint32_t tag = m68k_cache_tag(a);
	const bool enabled = (regs.cacr & CACR_ENABLE) != 0;
	if (enabled && entry.valid && entry.tag == tag) {
		cpu_cache_counters.icache_hits++;
		regs.cache_holding_data = entry.data;
	} else {
		cpu_cache_counters.icache_misses++;
		uint32_t value;
		{
			const CacheFillScope<Ahead> fetching;
			value = FillCountingBalance<Ahead>(a, fill);
		}
		if (Ahead && cpu_read_ahead_faulted) [[unlikely]]
			return false;
		if (enabled && !(regs.cacr & CACR_FREEZE)) {
			entry.tag = tag;
			entry.data = value;
			entry.valid = 1;
		}
		regs.cache_holding_data = value;
	}
	regs.cache_holding_addr = a;
	return true;
}

// The cycle-exact fill of a missed long.
template <bool Ahead>
[[gnu::always_inline]] inline uint32_t FillCe(uint32_t address)
{
	return FillCountingBalance<Ahead>(address, Ahead ? m68k_fetch_long_timed_ahead : m68k_fetch_long_timed);
}

// The 68030's instruction cache, as m68k_icache030_fetch, filled through
// the mode's `Fill`.
template <bool Ahead, InstructionFill Fill>
bool ICache030Fetch(uint32_t address)
{
	const uint32_t a = address & ~3u;
	if (a == regs.cache_holding_addr)
		return true;
	Cache030Line &line = icache030[(a >> 4) & 15];
	const int slot = static_cast<int>((a >> 2) & 3);
	const uint32_t tag = m68k_cache_tag(a);
	// As on the 68020, a disabled cache is not looked up and keeps its lines.
	if ((regs.cacr & CACR_ENABLE) && line.valid[slot] && line.tag == tag) {
		cpu_cache_counters.icache_hits++;
		regs.cache_holding_data = line.data[slot];
		regs.cache_holding_addr = a;
		return true;
	}
	cpu_cache_counters.icache_misses++;
	uint32_t value;
	{
		const CacheFillScope<Ahead> fetching;
		value = Fill(a);
	}
	if (Ahead && cpu_read_ahead_faulted) [[unlikely]]
		return false;
	// Filled only while enabled and not frozen. A burst loads the rest of the
	// line when its first long missed, the others are empty and the bank is
	// a plain 32-bit one.
	if ((regs.cacr & (CACR_ENABLE | CACR_FREEZE)) == CACR_ENABLE) {
		if (line.tag != tag)
			line.Invalidate();
		line.tag = tag;
		line.data[slot] = value;
		line.valid[slot] = 1;
		if ((regs.cacr & CACR_INSTRUCTION_BURST) && slot == 0 && !line.valid[1] && !line.valid[2] &&
		    !line.valid[3] && BankTimingClass[a >> 16] == 0) {
			const CacheFillScope<Ahead> fetching;
			for (int i = 1; i < 4; i++) {
				line.data[i] = InstructionLong(a + 4u * i);
				line.valid[i] = 1;
			}
			if (current_cpu_config.cycle_exact)
				x_cycles_entry(m68k_cycle_units(6));
		}
	}
	regs.cache_holding_addr = a;
	regs.cache_holding_data = value;
	return true;
}

bool Refill020(uint32_t address)
{
	// (Each fill called directly: the prefetch mode's inline.)
	if (current_cpu_config.memory_cycle_exact)
		return ICache020Fetch<true>(address, m68k_fetch_long_timed_ahead);
	return ICache020Fetch<true>(address, InstructionLongAhead);
}
bool Refill020Ce(uint32_t address) { return ICache020Fetch<true>(address, m68k_fetch_long_timed_ahead); }
bool Refill030(uint32_t address)
{
	if (current_cpu_config.memory_cycle_exact)
		return ICache030Fetch<true, m68k_fetch_long_timed_ahead>(address);
	return ICache030Fetch<true, InstructionLongAhead>(address);
}
bool Refill030Ce(uint32_t address) { return ICache030Fetch<true, FillCe<true>>(address); }

// The bus errors the pipe holds: the record of each buffer long's fault and
// of the word in IRC (its long's), as the read left it, so the frame is the
// one the read would have given had it been taken at once. A mark points
// at its record, which stays as written while a mark points at it: the
// marks move with the words, the records stay in place.
struct HeldFetchFault {
	AddressErrorRecord info;
	uint16_t ssw;
};
HeldFetchFault held_records[4];
uint8_t held_faults[3] = {0, 1, 2}; // the records of long 0, long 1 and IRC

[[noreturn]] void TakeHeldFault(const HeldFetchFault &held)
{
	M68000_ReportTakenBusError(held.info.fault_e3, true, held.info.size);
	AddressErrorInfo = held.info;
	regs.mmu_ssw = held.ssw;
	m68k_raise_fault(CPU_FAULT_VALUE);
}

// A record no mark points at (the three marks leave one of four).
uint8_t FreeRecord()
{
	const uint8_t marks = regs.prefetch020_faulted;
	unsigned used = 0;
	if (marks & PREFETCH020_LONG0_FAULTED)
		used |= 1u << held_faults[0];
	if (marks & PREFETCH020_LONG1_FAULTED)
		used |= 1u << held_faults[1];
	if (marks & PREFETCH020_IRC_FAULTED)
		used |= 1u << held_faults[2];
	return static_cast<uint8_t>(__builtin_ctz(~used));
}

// A bus error on the read of buffer long `slot`: its mark and record.
[[gnu::noinline, gnu::cold]] void MarkFaultedLong(int slot)
{
	const uint8_t free = FreeRecord();
	held_records[free].info = AddressErrorInfo;
	held_records[free].ssw = regs.mmu_ssw;
	held_faults[slot] = free;
	regs.prefetch020[slot] = 0;
	regs.prefetch020_faulted |= static_cast<uint8_t>(PREFETCH020_LONG0_FAULTED << slot);
}

// Buffer long `slot`, unmarked, from the long at `address` through the
// model's fetch, a read ahead of need. A bus error there marks the slot
// instead of being taken: returned by the memory, or thrown from an I/O
// register (the caller has a recovery point).
template <RefillFunc Fetch>
[[gnu::always_inline]] inline void FetchBufferLong(uint32_t address, int slot)
{
	try {
		if (Fetch(address)) [[likely]] {
			regs.prefetch020[slot] = regs.cache_holding_data;
			return;
		}
		cpu_read_ahead_faulted = false;
	} catch (const CpuFault &) {
	}
	MarkFaultedLong(slot);
}

// The word taken comes from buffer long 0, which a bus error marked: an
// instruction's own word takes the fault now; the next opcode carries it
// into IRC, for the instruction there.
template <bool Opcode>
void TakeMarkedWord()
{
	if (!Opcode)
		TakeHeldFault(held_records[held_faults[0]]);
	held_faults[2] = held_faults[0];
	regs.prefetch020_faulted |= PREFETCH020_IRC_FAULTED;
}

// The word at PC + offset from the buffer. The buffer stays one long ahead:
// taking the low half of the first long moves the second into its place and
// prefetches the next, unless the tracker saw a branch end. `Opcode`: the
// word is the next instruction's opcode, for IRC. `Marked`: the pipe holds
// a bus error (otherwise it has no mark to clear or move).
template <RefillFunc Refill, bool Opcode, bool Marked>
[[gnu::always_inline]] inline uint32_t BufferWord(int offset)
{
	const uint32_t a = m68k_getpc() + static_cast<uint32_t>(offset);
	if (Marked) {
		if (Opcode)
			regs.prefetch020_faulted &= static_cast<uint8_t>(~PREFETCH020_IRC_FAULTED);
		if (regs.prefetch020_faulted & PREFETCH020_LONG0_FAULTED)
			TakeMarkedWord<Opcode>();
	}
	if (a & 2) {
		const uint32_t word = regs.prefetch020[0] & 0xFFFF;
		TrackWord(static_cast<uint16_t>(regs.prefetch020[1]));
		regs.prefetch020[0] = regs.prefetch020[1];
		if (Marked) {
			const uint8_t faulted = regs.prefetch020_faulted;
			if (faulted & PREFETCH020_LONG1_FAULTED)
				held_faults[0] = held_faults[1];
			regs.prefetch020_faulted = static_cast<uint8_t>((faulted & PREFETCH020_IRC_FAULTED) |
			                                                ((faulted & PREFETCH020_LONG1_FAULTED) >> 1));
		}
		if (regs.pipeline_branch >= 0)
			FetchBufferLong<Refill>((a + 6) & ~3u, 1);
		regs.data_bus = static_cast<uint16_t>(regs.prefetch020[0] >> 16); // the word at PC + o + 2
		return word;
	}
	TrackWord(static_cast<uint16_t>(regs.prefetch020[1] >> 16));
	regs.data_bus = static_cast<uint16_t>(regs.prefetch020[1] >> 16); // the word at PC + o + 4
	return regs.prefetch020[0] >> 16;
}

template <RefillFunc Refill, bool Opcode>
[[gnu::noinline]] uint32_t MarkedBufferWord(int offset)
{
	return BufferWord<Refill, Opcode, true>(offset);
}

template <RefillFunc Refill, bool Opcode>
inline uint32_t IWord(int offset)
{
	if (regs.prefetch020_faulted != 0) [[unlikely]]
		return MarkedBufferWord<Refill, Opcode>(offset);
	return BufferWord<Refill, Opcode, false>(offset);
}

// The same charged its decode time, for the cycle-exact tables.
template <RefillFunc Refill, bool Opcode>
inline uint32_t IWordCe(int offset)
{
	const uint32_t word = IWord<Refill, Opcode>(offset);
	ChargeDecode();
	return word;
}

// The stream words at PC and PC + 2 from a freshly filled buffer.
void TrackRefilledWords()
{
	const uint32_t pc = m68k_getpc();
	if (pc & 2) {
		TrackWord(static_cast<uint16_t>(regs.prefetch020[0]));
		TrackWord(static_cast<uint16_t>(regs.prefetch020[1] >> 16));
	} else {
		TrackWord(static_cast<uint16_t>(regs.prefetch020[0] >> 16));
		TrackWord(static_cast<uint16_t>(regs.prefetch020[0]));
	}
}

// A new stream after a change of flow: both buffer longs through the
// model's cache (each charged decode time in the cycle-exact mode), the
// tracker restarted on the words at PC and PC + 2, and the opcode at PC in
// IRC; the marks of the old stream go.
template <RefillFunc Fetch, uint32_t (*Irc)(int)>
void RefillBuffer()
{
	regs.pipeline_remaining = 0;
	regs.pipeline_branch = 0;
	regs.prefetch020_faulted = 0;
	const uint32_t base = m68k_getpc() & ~3u;
	for (int i = 0; i < 2; i++) {
		FetchBufferLong<Fetch>(base + 4u * i, i);
		if (current_cpu_config.cycle_exact)
			ChargeDecode();
	}
	TrackRefilledWords();
	regs.irc = static_cast<uint16_t>(Irc(0));
}

// The bytes of a write that fall in the long at `long_address`: a mask of
// byte positions (bit 3 the most significant byte) and the bytes in place.
struct LongPart {
	uint32_t long_address;
	uint32_t byte_mask;
	uint32_t bytes;
};

// Merges a write's bytes into a valid cached long of the same tag; with
// write-allocate, a slot that does not hold the long stops being valid.
void UpdateDataCacheLong(const LongPart &part)
{
	Cache030Line &line = dcache030[(part.long_address >> 4) & 15];
	const int slot = static_cast<int>((part.long_address >> 2) & 3);
	if (line.tag == m68k_data_cache_tag(part.long_address) && line.valid[slot]) {
		uint32_t mask = 0;
		for (int i = 0; i < 4; i++)
			if (part.byte_mask & (8u >> i))
				mask |= 0xFF000000u >> (8 * i);
		line.data[slot] = (line.data[slot] & ~mask) | (part.bytes & mask);
	} else if (regs.cacr & CACR_WRITE_ALLOCATE) {
		line.valid[slot] = 0;
	}
}

// The long at `a` as two word cycles; a bus error held on the first ends
// the read there.
template <bool Ahead>
[[gnu::always_inline]] inline uint32_t FetchLongAsWords(uint32_t a)
{
	const uint32_t high = ce_read_68020_inline<Ahead>(a, CE_SIZE_WORD);
	if (Ahead && cpu_read_ahead_faulted)
		return 0;
	return (high << 16) | ce_read_68020_inline<Ahead>(a + 2, CE_SIZE_WORD);
}

// The long at `a` in one access taking `cycles`, unless a bus error is
// held on it.
template <bool Ahead>
[[gnu::always_inline]] inline uint32_t FetchLongTaking(uint32_t a, int cycles)
{
	const uint32_t value = InstructionLong(a);
	if (!(Ahead && cpu_read_ahead_faulted))
		x_cycles_entry(m68k_cycle_units(cycles), value);
	return value;
}

template <bool Ahead>
[[gnu::always_inline]] inline uint32_t FetchLongTimed(uint32_t a)
{
	switch (BankTimingClass[a >> 16]) {
	case 0:
		return FetchLongTaking<Ahead>(a, (a & 3) ? 6 : 3);
	case 1:
		return FetchLongAsWords<Ahead>(a);
	case 2:
		if ((a & 3) == 0)
			return ce_read_68020_inline<Ahead>(a, CE_SIZE_LONG);
		return FetchLongAsWords<Ahead>(a);
	case 4:
		return FetchLongTaking<Ahead>(a, 6);
	default:
		return InstructionLong(a);
	}
}

} // namespace

uint32_t m68k_fetch_long_timed(uint32_t a) { return FetchLongTimed<false>(a); }
uint32_t m68k_fetch_long_timed_ahead(uint32_t a) { return FetchLongTimed<true>(a); }

void m68k_icache020_fetch(uint32_t address, InstructionFill fill) { ICache020Fetch<false>(address, fill); }
void m68k_icache030_fetch(uint32_t address)
{
	const CpuConfig &c = current_cpu_config;
	if (c.cycle_exact)
		ICache030Fetch<false, FillCe<false>>(address);
	else if (c.memory_cycle_exact)
		ICache030Fetch<false, m68k_fetch_long_timed>(address);
	else
		ICache030Fetch<false, InstructionLong>(address);
}

void m68k_pipeline_track_word(uint16_t w) { TrackWord(w); }

uint32_t m68k_iword_020(int offset) { return IWord<Refill020, false>(offset); }
uint32_t m68k_irc_020(int offset) { return IWord<Refill020, true>(offset); }
uint32_t m68k_iword_020_ce(int offset) { return IWordCe<Refill020Ce, false>(offset); }
uint32_t m68k_irc_020_ce(int offset) { return IWordCe<Refill020Ce, true>(offset); }

uint32_t m68k_ilong_020_ce(int offset)
{
	const uint32_t high = m68k_iword_020_ce(offset);
	const uint16_t bus = regs.data_bus;
	const uint32_t low = m68k_iword_020_ce(offset + 2);
	regs.data_bus = bus;
	return (high << 16) | low;
}

uint32_t m68k_iword_030(int offset) { return IWord<Refill030, false>(offset); }
uint32_t m68k_irc_030(int offset) { return IWord<Refill030, true>(offset); }
uint32_t m68k_iword_030_ce(int offset) { return IWordCe<Refill030Ce, false>(offset); }
uint32_t m68k_irc_030_ce(int offset) { return IWordCe<Refill030Ce, true>(offset); }

void m68k_take_held_opcode_fault() { TakeHeldFault(held_records[held_faults[2]]); }

void m68k_refill_prefetch_020()
{
	regs.pipeline_ext1 = regs.pipeline_ext2 = -1;
	if (current_cpu_config.cycle_exact) // (the cycle-exact fill itself, as the readers')
		RefillBuffer<Refill020Ce, m68k_irc_020_ce>();
	else
		RefillBuffer<Refill020, m68k_irc_020>();
}

void m68k_refill_prefetch_030()
{
	if (current_cpu_config.cycle_exact)
		RefillBuffer<Refill030Ce, m68k_irc_030_ce>();
	else
		RefillBuffer<Refill030, m68k_irc_030>();
}

// Both 68020 tables' not-taken branch paths refill as the 68020 does.
void m68k_refill_prefetch_not_taken() { m68k_refill_prefetch_020(); }
void m68k_refill_prefetch_not_taken_ce() { m68k_refill_prefetch_020(); }
// The 68030's through its own instruction cache: the 68020's model is no
// cache of the 68030, and neither its clears nor the flushes reach it there.
void m68k_refill_prefetch_not_taken_030() { m68k_refill_prefetch_030(); }

void m68k_dcache030_write_update(uint32_t address, uint32_t value, int size)
{
	if (!(regs.cacr & CACR_DATA_ENABLE) || !BankCacheable[address >> 16])
		return;
	if (size == DCACHE_LONG && (address & 3) == 0 && (regs.cacr & CACR_WRITE_ALLOCATE)) {
		Cache030Line &line = dcache030[(address >> 4) & 15];
		const int slot = static_cast<int>((address >> 2) & 3);
		const uint32_t tag = m68k_data_cache_tag(address);
		if (line.tag != tag)
			line.Invalidate();
		line.tag = tag;
		line.data[slot] = value;
		line.valid[slot] = 1;
		return;
	}
	// The written bytes, split between the long they start in and the next
	// one (a word at byte offset 3, an unaligned long).
	const int count = size == DCACHE_LONG ? 4 : size == DCACHE_WORD ? 2 : 1;
	LongPart parts[2] = {{address & ~3u, 0, 0}, {(address & ~3u) + 4, 0, 0}};
	for (int i = 0; i < count; i++) {
		const uint32_t byte = (value >> (8 * (count - 1 - i))) & 0xFF;
		const uint32_t at = (address & 3) + static_cast<uint32_t>(i);
		LongPart &part = parts[at >> 2];
		part.byte_mask |= 8u >> (at & 3);
		part.bytes |= byte << (8 * (3 - (at & 3)));
	}
	for (const LongPart &part : parts)
		if (part.byte_mask != 0)
			UpdateDataCacheLong(part);
}
