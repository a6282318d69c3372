// The 68060 MMU handler table's access operations: every instruction-stream
// and data access of those handlers, with the cheap paths inline (MMU off,
// a transparent-translation hit, a hit in the address translation cache)
// and everything else handed to the 68040/68060 MMU core (cpu/mmu040.h):
// an ATC miss or a write the cached entry does not allow goes to the miss
// functions, which search the tables and refill the entry the lookup
// delivered; an access that straddles a page goes to the page-crossing
// functions; a write into a write-protected transparent region to the
// write fault.
//
// The read-modify-write forms (the read and the write-back of an operand an
// instruction reads and writes back) hand that mark to the fault record,
// so the 68060 FSLW reports RW = 11. The _aligned forms skip the
// page-crossing test.
//
// The lookup shares the last-hit way with the MMU core but picks its
// victims with a counter of its own.
#pragma once

#include <cstdint>

#include "cpu/m68k.h"
#include "cpu/mmu040.h"

// The victim counter of these operations' ATC lookups.
extern uint32_t mmu060_victim_counter;

// Looks `address` up in the instruction (cache 0) or data (1) ATC. Returns
// true on a usable hit; false on a miss, or on a write (`write` set) to an
// entry whose M bit is clear or whose W bit is set. `entry` is always
// delivered: the hit, the matching entry a write may not use, or the
// victim with its tag already set to the address's.
inline bool mmu060_atc_lookup(uint32_t address, int cache, bool write, Mmu040AtcEntry *&entry)
{
	const uint32_t tag = mmu_atc_tag(address, mmu040.super_key), set = mmu_atc_set(address);
	const uint32_t first = mmu040.last_way;
	for (uint32_t i = 0; i < MMU_ATC_WAYS; i++) {
		const uint32_t way = (first + i) & 3;
		Mmu040AtcEntry &e = mmu040.atc[cache][way][set];
		if (e.tag == tag && (e.status & MMU_ATC_VALID)) {
			mmu040.last_way = way;
			entry = &e;
			return !write || (e.status & (MMU_ATC_MODIFIED | MMU_ATC_WRITE_PROTECT)) == MMU_ATC_MODIFIED;
		}
	}
	Mmu040AtcEntry &victim = mmu040.atc[cache][mmu060_victim_counter++ & 3][set];
	victim.tag = tag;
	entry = &victim;
	return false;
}

// Whether a transparent-translation register matches `address` in the
// current privilege: E set, the top address byte equal to the base wherever
// the mask bit is clear, and the S field matching (bit 14: both modes).
inline bool mmu060_tt_matches(uint32_t tt, uint32_t address)
{
	if (!(tt & 0x8000))
		return false;
	if ((((address ^ tt) >> 24) & ~(tt >> 16) & 0xFF) != 0)
		return false;
	return (tt & 0x4000) || ((tt >> 13) & 1) == (mmu040.super_key != 0 ? 1u : 0u);
}
// The first of the two registers that matches, or 0.
inline uint32_t mmu060_tt_match(uint32_t address, uint32_t tt0, uint32_t tt1)
{
	if (mmu060_tt_matches(tt0, address))
		return tt0;
	return mmu060_tt_matches(tt1, address) ? tt1 : 0;
}

using Mmu060Read = uint32_t (*)(uint32_t);
using Mmu060Write = void (*)(uint32_t, uint32_t);
using Mmu060ReadMiss = uint32_t (*)(uint32_t, bool, bool, int, bool, Mmu040AtcEntry *);
using Mmu060WriteMiss = void (*)(uint32_t, uint32_t, bool, bool, int, bool, Mmu040AtcEntry *);

inline uint32_t mmu060_translated(uint32_t address, const Mmu040AtcEntry *e)
{
	return (address & mmu040.page_offset_mask) | e->physical_page;
}

// One read without the page-crossing test: MMU off or a transparent hit
// at the address itself, an ATC hit at its translation, else the miss
// function with the entry the lookup delivered. With translation on the
// access is noted (mmu_note_access) for a bus error of the memory.
// `cache` selects the TT registers and the ATC (data or instruction
// stream).
inline uint32_t mmu060_read(uint32_t address, int cache, int size, bool rmw, Mmu060Read phys, Mmu060ReadMiss miss)
{
	if (!mmu040.enabled)
		return phys(address);
	const bool data = cache == MMU_ATC_DATA;
	if (mmu040.tt_enabled &&
	    mmu060_tt_match(address, data ? regs.dtt0 : regs.itt0, data ? regs.dtt1 : regs.itt1) != 0)
		return phys(mmu_note_access(address, address));
	Mmu040AtcEntry *e;
	if (mmu060_atc_lookup(address, cache, false, e))
		return phys(mmu_note_access(address, mmu060_translated(address, e)));
	return miss(address, mmu040.super_key != 0, data, size, rmw, e);
}

// One data write without the page-crossing test; a transparent hit whose
// W bit is set is the write fault of a protected region.
inline void mmu060_write(uint32_t address, uint32_t value, int size, bool rmw, Mmu060Write phys,
                         Mmu060WriteMiss miss)
{
	if (!mmu040.enabled) {
		phys(address, value);
		return;
	}
	if (mmu040.tt_enabled) {
		const uint32_t tt = mmu060_tt_match(address, regs.dtt0, regs.dtt1);
		if (tt != 0) {
			if (tt & 4)
				mmu_write_fault(address, mmu040.super_key != 0, true, value, size);
			else
				phys(mmu_note_access(address, address), value);
			return;
		}
	}
	Mmu040AtcEntry *e;
	if (mmu060_atc_lookup(address, MMU_ATC_DATA, true, e))
		phys(mmu_note_access(address, mmu060_translated(address, e)), value);
	else
		miss(address, value, mmu040.super_key != 0, true, size, rmw, e);
}

// Data reads
inline uint32_t mmu060_get_byte(uint32_t address)
{
	return mmu060_read(address, MMU_ATC_DATA, MMU_SIZE_BYTE, false, mmu_physical.phys_get_byte, mmu_get_byte_miss);
}
inline uint32_t mmu060_get_byte_rmw(uint32_t address)
{
	return mmu060_read(address, MMU_ATC_DATA, MMU_SIZE_BYTE, true, mmu_physical.phys_get_byte, mmu_get_byte_miss);
}
inline uint32_t mmu060_get_word_aligned(uint32_t address, bool rmw)
{
	return mmu060_read(address, MMU_ATC_DATA, MMU_SIZE_WORD, rmw, mmu_physical.phys_get_word, mmu_get_word_miss);
}
inline uint32_t mmu060_get_word_as(uint32_t address, bool rmw)
{
	if (mmu_crosses_page(address, 2))
		return mmu_get_word_unaligned(address, true, rmw);
	return mmu060_get_word_aligned(address, rmw);
}
inline uint32_t mmu060_get_word(uint32_t address) { return mmu060_get_word_as(address, false); }
inline uint32_t mmu060_get_word_rmw(uint32_t address) { return mmu060_get_word_as(address, true); }
inline uint32_t mmu060_get_long_aligned(uint32_t address, bool rmw)
{
	return mmu060_read(address, MMU_ATC_DATA, MMU_SIZE_LONG, rmw, mmu_physical.phys_get_long, mmu_get_long_miss);
}
inline uint32_t mmu060_get_long_as(uint32_t address, bool rmw)
{
	if (mmu_crosses_page(address, 4))
		return mmu_get_long_unaligned(address, true, rmw);
	return mmu060_get_long_aligned(address, rmw);
}
inline uint32_t mmu060_get_long(uint32_t address) { return mmu060_get_long_as(address, false); }
inline uint32_t mmu060_get_long_rmw(uint32_t address) { return mmu060_get_long_as(address, true); }

// Instruction-stream reads (words are always even: no crossing test)
inline uint32_t mmu060_get_iword(uint32_t address)
{
	return mmu060_read(address, MMU_ATC_INSTRUCTION, MMU_SIZE_FETCH, false, mmu_physical.phys_get_iword,
	                   mmu_get_iword_miss);
}
inline uint32_t mmu060_get_ilong(uint32_t address)
{
	if (mmu_crosses_page(address, 4))
		return mmu_get_ilong_unaligned(address);
	return mmu060_read(address, MMU_ATC_INSTRUCTION, MMU_SIZE_LONG, false, mmu_physical.phys_get_ilong,
	                   mmu_get_ilong_miss);
}

// Data writes
inline void mmu060_put_byte(uint32_t address, uint32_t value)
{
	mmu060_write(address, value & 0xFF, MMU_SIZE_BYTE, false, mmu_physical.phys_put_byte, mmu_put_byte_miss);
}
inline void mmu060_put_byte_rmw(uint32_t address, uint32_t value)
{
	mmu060_write(address, value & 0xFF, MMU_SIZE_BYTE, true, mmu_physical.phys_put_byte, mmu_put_byte_miss);
}
inline void mmu060_put_word_aligned(uint32_t address, uint32_t value, bool rmw)
{
	mmu060_write(address, value & 0xFFFF, MMU_SIZE_WORD, rmw, mmu_physical.phys_put_word, mmu_put_word_miss);
}
inline void mmu060_put_word(uint32_t address, uint32_t value)
{
	if (mmu_crosses_page(address, 2))
		mmu_put_word_unaligned(address, value & 0xFFFF, true, false);
	else
		mmu060_put_word_aligned(address, value, false);
}
// The write-back of a read-modify-write that crosses a page checks both
// pages first: a fault on the second piece after the first was written
// would have the restarted instruction read its own half-written result.
inline void mmu060_put_word_rmw(uint32_t address, uint32_t value)
{
	if (mmu_crosses_page(address, 2)) {
		mmu_probe_write(address, MMU_SIZE_WORD, true);
		mmu_put_word_unaligned(address, value & 0xFFFF, true, true);
		return;
	}
	mmu060_put_word_aligned(address, value, true);
}
inline void mmu060_put_long_aligned(uint32_t address, uint32_t value, bool rmw)
{
	mmu060_write(address, value, MMU_SIZE_LONG, rmw, mmu_physical.phys_put_long, mmu_put_long_miss);
}
inline void mmu060_put_long(uint32_t address, uint32_t value)
{
	if (mmu_crosses_page(address, 4))
		mmu_put_long_unaligned(address, value, true, false);
	else
		mmu060_put_long_aligned(address, value, false);
}
inline void mmu060_put_long_rmw(uint32_t address, uint32_t value)
{
	if (mmu_crosses_page(address, 4)) {
		mmu_probe_write(address, MMU_SIZE_LONG, true);
		mmu_put_long_unaligned(address, value, true, true);
		return;
	}
	mmu060_put_long_aligned(address, value, true);
}
