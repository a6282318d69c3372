// The physical accessors of the MMUs: the functions through which a
// translated (or transparent) access reaches memory once its physical
// address is known. The 68040/68060 MMU binds them to the accuracy settings
// of the CPU configuration (plain banks, or the instruction cache's fetch);
// the 68030's reads its instruction words through its own pipeline.
#pragma once

#include <cstdint>

struct MmuPhysicalAccess {
	uint32_t (*phys_get_ilong)(uint32_t address); // instruction long
	uint32_t (*phys_get_iword)(uint32_t address); // instruction word
	uint32_t (*phys_get_long)(uint32_t address);
	uint32_t (*phys_get_word)(uint32_t address);
	uint32_t (*phys_get_byte)(uint32_t address);
	void (*phys_put_long)(uint32_t address, uint32_t value);
	void (*phys_put_word)(uint32_t address, uint32_t value);
	void (*phys_put_byte)(uint32_t address, uint32_t value);
};

// The access an MMU is making: the logical address the program used and the
// physical address it reaches (the same with translation off or through a
// transparent-translation register). A bus error that the memory signals
// for it is reported at the logical address, where the program's handler
// can find the page.
struct MmuBankAccess {
	uint32_t logical;
	uint32_t physical;
};
extern MmuBankAccess mmu_bank_access;

// Notes the access and gives its physical address.
inline uint32_t mmu_note_access(uint32_t logical, uint32_t physical)
{
	mmu_bank_access = {logical, physical};
	return physical;
}

// The logical address of a bus error at `physical`: true when `physical`
// lies in the page (offset bits `page_offset_mask`) of the noted access,
// which the access's own bus cycles never leave (a long's later word, a
// cache line's other longs).
inline bool mmu_bank_fault_logical(uint32_t physical, uint32_t page_offset_mask, uint32_t &logical)
{
	if (((physical ^ mmu_bank_access.physical) & ~page_offset_mask) != 0)
		return false;
	logical = (mmu_bank_access.logical & ~page_offset_mask) | (physical & page_offset_mask);
	return true;
}

// The plain accessors: the function of the physical address's memory bank;
// the instruction reads mark the fetch (cpu_fetching, cpu/faults.h).
uint32_t phys_bank_get_long(uint32_t address);
uint32_t phys_bank_get_word(uint32_t address);
uint32_t phys_bank_get_ilong(uint32_t address);
uint32_t phys_bank_get_iword(uint32_t address);
uint32_t phys_bank_get_byte(uint32_t address);
void phys_bank_put_long(uint32_t address, uint32_t value);
void phys_bank_put_word(uint32_t address, uint32_t value);
void phys_bank_put_byte(uint32_t address, uint32_t value);
