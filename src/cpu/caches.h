// The instruction fetch of the 68020 and 68030 in the prefetch and
// cycle-exact modes (a two-long prefetch buffer refilled through the
// instruction cache, a pipeline tracker that stops prefetching after a
// branch, decode time the instruction's bus time may absorb), the caches of
// the 68020, 68030 and 68040/68060, the refill of the pipeline after a
// change of flow, and the bus-timed accesses of the memory-cycle-exact modes.
// The fast mode uses none of this.
#pragma once

#include <cstdint>

#include "cpu/cebus.h"
#include "cpu/m68k.h"

// Cache structures
struct ICache020Entry {
	uint32_t data;  // the cached long
	uint32_t tag;   // aligned address with its low 8 bits replaced by S
	uint8_t valid;
};
struct Cache030Line {
	uint32_t data[4];  // four longs
	uint8_t valid[4];  // per long
	uint32_t tag;      // (address AND NOT 0xFF) OR S
	void Invalidate() { valid[0] = valid[1] = valid[2] = valid[3] = 0; }
};
// The 68020/68030 caches' tag of an address: its line address with S in bit 0.
inline uint32_t m68k_cache_tag(uint32_t address) { return (address & ~0xFFu) | (regs.s ? 1u : 0u); }
// The 68030 data cache's tag: with the privilege of the access, which a
// MOVES takes from SFC or DFC.
inline uint32_t m68k_data_cache_tag(uint32_t address)
{
	return (address & ~0xFFu) | (m68k_access_supervisor() ? 1u : 0u);
}
// A count of CPU cycles in the 1/256-cycle units of the time slots.
inline uint32_t m68k_cycle_units(int cycles) { return static_cast<uint32_t>(cycles * regs.cycleunit); }
struct ICache040Way {
	uint32_t data[4];  // a 16-byte line
	uint32_t tag;      // (address AND NOT 0x3FF) OR S
	uint8_t valid;
};
constexpr int ICACHE020_ENTRIES = 64;
constexpr int CACHE030_LINES = 16;
constexpr int ICACHE040_SETS = 64, ICACHE040_WAYS = 4;

extern ICache020Entry icache020[ICACHE020_ENTRIES];
extern Cache030Line icache030[CACHE030_LINES];
extern Cache030Line dcache030[CACHE030_LINES];
extern ICache040Way icache040[ICACHE040_SETS][ICACHE040_WAYS];
// The 68040's line read while its instruction cache is off (address -1: none)
struct ICache040Line {
	uint32_t data[4];
	uint32_t address;
};
extern ICache040Line icache040_uncached;
extern uint32_t icache040_replacement; // counts hits; picks the way a full set replaces

// Cache events since the CPU profiler last read and cleared them
struct CpuCacheCounters {
	uint32_t icache_hits, icache_misses;
	uint32_t dcache_hits, dcache_misses;
};
extern CpuCacheCounters cpu_cache_counters;

// 68020/68030 instruction fetch: the word at PC + offset
uint32_t m68k_iword_020(int offset);
uint32_t m68k_iword_020_ce(int offset); // with decode time
// The long at PC + offset, the bus latch left as its high word set it
uint32_t m68k_ilong_020_ce(int offset);
uint32_t m68k_iword_030(int offset);
uint32_t m68k_iword_030_ce(int offset);
// The same for the next instruction's opcode (IRC): a bus error on its long
// is held (PREFETCH020_IRC_FAULTED) until that instruction starts.
uint32_t m68k_irc_020(int offset);
uint32_t m68k_irc_020_ce(int offset);
uint32_t m68k_irc_030(int offset);
uint32_t m68k_irc_030_ce(int offset);

// The pipe reads its two buffer longs ahead of the instructions. A long
// whose read ends in a bus error only marks its place (bits of
// regs.prefetch020_faulted): an instruction that takes one of its words
// takes the bus error then, the opcode in IRC when its instruction starts
// (m68k_take_held_opcode_fault), and a change of flow refills the buffer
// and drops it.
constexpr uint8_t PREFETCH020_LONG0_FAULTED = 1;
constexpr uint8_t PREFETCH020_LONG1_FAULTED = 2;
constexpr uint8_t PREFETCH020_IRC_FAULTED = 4;
[[noreturn]] void m68k_take_held_opcode_fault();
// The long at an aligned address through the caches, left in the holding data.
using InstructionFill = uint32_t (*)(uint32_t address);
void m68k_icache020_fetch(uint32_t address, InstructionFill fill);
void m68k_icache030_fetch(uint32_t address);
// An instruction long in the memory-cycle-exact modes; ahead of need, a bus
// error held on it ends the read where it faulted (cpu/faults.h).
uint32_t m68k_fetch_long_timed(uint32_t address);
uint32_t m68k_fetch_long_timed_ahead(uint32_t address);
void m68k_pipeline_track_word(uint16_t word);

// 68030 data cache; size codes 0 byte, 1 word, 2 long
constexpr int DCACHE_BYTE = 0, DCACHE_WORD = 1, DCACHE_LONG = 2;
void m68k_dcache030_write_update(uint32_t address, uint32_t value, int size);
uint32_t m68k_dcache030_read(uint32_t address, int size);
void m68k_dcache030_write(uint32_t address, uint32_t value, int size);

// 68040/68060 instruction cache and stream. m68k_icache040_read gives the
// aligned long that holds the address: a hit (or, with the cache off, a read
// in the line last read) is served here, as it comes with every opcode and
// extension word; a miss fills the line through m68k_icache040_fill.
constexpr uint32_t CACR_040_INSTRUCTION_CACHE = 0x8000;
inline uint32_t m68k_icache040_tag(uint32_t address) { return (address & ~0x3FFu) | (regs.s ? 1u : 0u); }
uint32_t m68k_icache040_fill(uint32_t address);
// The way that holds the address with the cache on, its hit counted; null
// on a miss.
inline const ICache040Way *m68k_icache040_hit(uint32_t address)
{
	const uint32_t tag = m68k_icache040_tag(address);
	for (const ICache040Way &way : icache040[(address >> 4) & 63]) {
		if (way.valid && way.tag == tag) {
			icache040_replacement++;
			cpu_cache_counters.icache_hits++;
			x_cycles_entry(m68k_cycle_units(1));
			return &way;
		}
	}
	return nullptr;
}
inline uint32_t m68k_icache040_read(uint32_t address)
{
	const int slot = static_cast<int>((address >> 2) & 3);
	if (!(regs.cacr & CACR_040_INSTRUCTION_CACHE)) {
		if ((address & ~0xFu) == icache040_uncached.address)
			return icache040_uncached.data[slot];
		return m68k_icache040_fill(address);
	}
	if (const ICache040Way *way = m68k_icache040_hit(address))
		return way->data[slot];
	return m68k_icache040_fill(address);
}
// The read of the line after the one the CPU runs in, ahead of need (with
// each opcode while the cache is on, and in the refill after a change of
// flow): it loads the line as a read does, but a bus error on it is held
// as the chip holds a faulted prefetch: nothing is recorded, reported or
// taken. The fetch that needs a word of the line reads it then and takes
// the fault for the instruction that needs it; until then each read ahead
// asks the memory again, as the chip's prefetch does each time it reaches
// the line.
void m68k_icache040_fill_ahead(uint32_t address);
// The line whose read ahead last found nothing answering, with the cache on
// and a free way in its set (-1: none); a fill or a flush forgets it. The
// same read ahead again then only does what such a fill does
// (m68k_icache040_fill_ahead), without looking the line up.
extern uint32_t icache040_hole_line;
inline void m68k_icache040_read_ahead(uint32_t address)
{
	if ((address & ~0xFu) == icache040_hole_line && (regs.cacr & CACR_040_INSTRUCTION_CACHE)) [[unlikely]] {
		m68k_icache040_fill_ahead(address);
		return;
	}
	const bool present = (regs.cacr & CACR_040_INSTRUCTION_CACHE) ? m68k_icache040_hit(address) != nullptr
	                                                              : (address & ~0xFu) == icache040_uncached.address;
	if (!present)
		m68k_icache040_fill_ahead(address);
}
uint32_t m68k_iword_040(int offset);
uint32_t m68k_ilong_040(int offset);
uint32_t m68k_next_iword_040();
uint32_t m68k_next_ilong_040();
// The 68040/68060 MMU's physical instruction readers
uint32_t phys_icache040_get_iword(uint32_t address);
uint32_t phys_icache040_get_ilong(uint32_t address);

// Flushes (machine glue) and pipeline refills
void m68k_flush_icache();
void m68k_flush_dcache();
void m68k_refill_prefetch();    // by model, when prefetch emulation is on
void m68k_refill_prefetch_020();
void m68k_refill_prefetch_030();
void m68k_refill_prefetch_not_taken();
void m68k_refill_prefetch_not_taken_ce();
void m68k_refill_prefetch_not_taken_030();
// m68k_flush_caches (cpu/cpustart.h), the clears CACR asks for, is kept
// with the caches.

// Memory-cycle-exact accesses of the 68020 and later, timed by the bank's
// timing class; each restarts the memory-cycle balance with its own time.
uint32_t mem_timed_get_long(uint32_t address);
uint32_t mem_timed_get_word(uint32_t address);
uint32_t mem_timed_get_byte(uint32_t address);
void mem_timed_put_long(uint32_t address, uint32_t value);
void mem_timed_put_word(uint32_t address, uint32_t value);
void mem_timed_put_byte(uint32_t address, uint32_t value);
// The 68040/68060 data accesses: timed unless the data cache is on (and the
// address is outside 0xE80000-0xEFFFFF), else plain.
uint32_t phys_ce_get_long(uint32_t address);
uint32_t phys_ce_get_word(uint32_t address);
uint32_t phys_ce_get_byte(uint32_t address);
void phys_ce_put_long(uint32_t address, uint32_t value);
void phys_ce_put_word(uint32_t address, uint32_t value);
void phys_ce_put_byte(uint32_t address, uint32_t value);
