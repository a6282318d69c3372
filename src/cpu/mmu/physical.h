// The physical accessors of the MMUs: the functions through which a
// translated (or transparent) access reaches memory once its physical
// address is known. The MMUs bind them to the accuracy settings of the CPU
// configuration (plain banks, or the instruction cache's fetch).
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
extern MmuPhysicalAccess mmu_physical_access;

// The plain accessors: the function of the physical address's memory bank.
uint32_t phys_bank_get_long(uint32_t address);
uint32_t phys_bank_get_word(uint32_t address);
uint32_t phys_bank_get_byte(uint32_t address);
void phys_bank_put_long(uint32_t address, uint32_t value);
void phys_bank_put_word(uint32_t address, uint32_t value);
void phys_bank_put_byte(uint32_t address, uint32_t value);
