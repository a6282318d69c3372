// What the generated 68040 MMU handlers call besides what the 68060's call
// (handler_runtime_mmu.h): the eight translated accesses of instruction
// words and data (mmu040_get_iword ... mmu040_put_long). Included first by
// every generated file of the family.
//
// Each access takes the fast path inline: a word or long that crosses a
// page goes whole to the MMU's page-crossing functions (also with
// translation off); translation off, or a transparent-translation match
// (TT0 before TT1; a write-protected one faults on a write), reaches the
// physical accessor with the address as it is; otherwise the ATC of the
// access is probed, a hit reaching the physical accessor with the
// translated address (a write only where the entry is modified and not
// write-protected, else the miss function with that entry), a miss
// claiming the victim way and handing the access to the MMU's miss
// function, which walks the tables, accesses memory or records the fault
// and unwinds.
#pragma once

#include <cstdint>

#include "cpu/gen/handler_runtime_mmu.h"

namespace mmu040_access {

inline bool TtMatches(uint32_t tt, uint32_t address)
{
	if (!(tt & 0x8000))
		return false;
	if (((address ^ tt) & ~(tt << 8) & 0xFF000000u) != 0)
		return false;
	return (tt & 0x4000) || ((tt >> 13) & 1) == (regs.s ? 1u : 0u);
}

// The matching transparent-translation register of the pair, or 0.
inline uint32_t TtMatch(uint32_t first, uint32_t second, uint32_t address)
{
	if (TtMatches(first, address))
		return first;
	if (TtMatches(second, address))
		return second;
	return 0;
}

inline uint32_t Translated(const Mmu040AtcEntry &e, uint32_t address)
{
	return (address & mmu040.page_offset_mask) | e.physical_page;
}

// A read of `size` (MMU_SIZE_*) through the ATC `atc`, after the crossing
// and TT tests: `phys` the physical accessor, `miss` the MMU's miss function.
// With translation on the access is noted (mmu_note_access) for a bus error
// of the memory.
template <class Phys, class Miss>
inline uint32_t Read(uint32_t address, int atc, uint32_t tt0, uint32_t tt1, Phys phys, Miss miss)
{
	if (!mmu040.enabled)
		return phys(address);
	if (mmu040.tt_enabled && TtMatch(tt0, tt1, address) != 0)
		return phys(mmu_note_access(address, address));
	if (Mmu040AtcEntry *e = mmu_atc_probe(address, atc, mmu040.super_key))
		return phys(mmu_note_access(address, Translated(*e, address)));
	return miss(address, regs.s != 0, mmu_atc_victim(address, atc, mmu040.super_key));
}

template <class Phys, class Miss>
inline void Write(uint32_t address, uint32_t value, int size, Phys phys, Miss miss)
{
	if (!mmu040.enabled) {
		phys(address, value);
		return;
	}
	if (mmu040.tt_enabled) {
		const uint32_t tt = TtMatch(regs.dtt0, regs.dtt1, address);
		if (tt != 0 && !(tt & 4)) {
			phys(mmu_note_access(address, address), value);
			return;
		}
		if (tt != 0)
			mmu_write_fault(address, regs.s != 0, true, value, size); // returns only outside an instruction
	}
	Mmu040AtcEntry *e = mmu_atc_probe(address, MMU_ATC_DATA, mmu040.super_key);
	if (e == nullptr) {
		e = mmu_atc_victim(address, MMU_ATC_DATA, mmu040.super_key);
	} else if ((e->status & (MMU_ATC_MODIFIED | MMU_ATC_WRITE_PROTECT)) == MMU_ATC_MODIFIED) {
		phys(mmu_note_access(address, Translated(*e, address)), value);
		return;
	}
	miss(address, value, regs.s != 0, e);
}

} // namespace mmu040_access

inline uint32_t mmu040_get_byte(uint32_t address)
{
	return mmu040_access::Read(
		address, MMU_ATC_DATA, regs.dtt0, regs.dtt1, mmu_physical.phys_get_byte,
		[](uint32_t a, bool s, Mmu040AtcEntry *e) { return mmu_get_byte_miss(a, s, true, MMU_SIZE_BYTE, false, e); });
}

inline uint32_t mmu040_get_word(uint32_t address)
{
	if (mmu_crosses_page(address, 2))
		return mmu_get_word_unaligned(address, true, false);
	return mmu040_access::Read(
		address, MMU_ATC_DATA, regs.dtt0, regs.dtt1, mmu_physical.phys_get_word,
		[](uint32_t a, bool s, Mmu040AtcEntry *e) { return mmu_get_word_miss(a, s, true, MMU_SIZE_WORD, false, e); });
}

inline uint32_t mmu040_get_long(uint32_t address)
{
	if (mmu_crosses_page(address, 4))
		return mmu_get_long_unaligned(address, true, false);
	return mmu040_access::Read(
		address, MMU_ATC_DATA, regs.dtt0, regs.dtt1, mmu_physical.phys_get_long,
		[](uint32_t a, bool s, Mmu040AtcEntry *e) { return mmu_get_long_miss(a, s, true, MMU_SIZE_LONG, false, e); });
}

inline uint32_t mmu040_get_iword(uint32_t address)
{
	return mmu040_access::Read(address, MMU_ATC_INSTRUCTION, regs.itt0, regs.itt1, mmu_physical.phys_get_iword,
	                           [](uint32_t a, bool s, Mmu040AtcEntry *e) {
		                           return mmu_get_iword_miss(a, s, false, MMU_SIZE_FETCH, false, e);
	                           });
}

inline uint32_t mmu040_get_ilong(uint32_t address)
{
	if (mmu_crosses_page(address, 4))
		return mmu_get_ilong_unaligned(address);
	return mmu040_access::Read(address, MMU_ATC_INSTRUCTION, regs.itt0, regs.itt1, mmu_physical.phys_get_ilong,
	                           [](uint32_t a, bool s, Mmu040AtcEntry *e) {
		                           return mmu_get_ilong_miss(a, s, false, MMU_SIZE_LONG, false, e);
	                           });
}

inline void mmu040_put_byte(uint32_t address, uint32_t value)
{
	mmu040_access::Write(address, value & 0xFF, MMU_SIZE_BYTE, mmu_physical.phys_put_byte,
	                     [](uint32_t a, uint32_t v, bool s, Mmu040AtcEntry *e) {
		                     mmu_put_byte_miss(a, v, s, true, MMU_SIZE_BYTE, false, e);
	                     });
}

inline void mmu040_put_word(uint32_t address, uint32_t value)
{
	if (mmu_crosses_page(address, 2)) {
		mmu_put_word_unaligned(address, value & 0xFFFF, true, false);
		return;
	}
	mmu040_access::Write(address, value & 0xFFFF, MMU_SIZE_WORD, mmu_physical.phys_put_word,
	                     [](uint32_t a, uint32_t v, bool s, Mmu040AtcEntry *e) {
		                     mmu_put_word_miss(a, v, s, true, MMU_SIZE_WORD, false, e);
	                     });
}

inline void mmu040_put_long(uint32_t address, uint32_t value)
{
	if (mmu_crosses_page(address, 4)) {
		mmu_put_long_unaligned(address, value, true, false);
		return;
	}
	mmu040_access::Write(address, value, MMU_SIZE_LONG, mmu_physical.phys_put_long,
	                     [](uint32_t a, uint32_t v, bool s, Mmu040AtcEntry *e) {
		                     mmu_put_long_miss(a, v, s, true, MMU_SIZE_LONG, false, e);
	                     });
}
