// The MMUs' physical accessors (cpu/mmu/physical.h).
#include "cpu/mmu/physical.h"

#include "cpu/faults.h"
#include "memory.h"

uint32_t phys_bank_get_long(uint32_t address) { return get_long(address); }
uint32_t phys_bank_get_word(uint32_t address) { return get_word(address); }
uint32_t phys_bank_get_ilong(uint32_t address)
{
	const CpuFetchScope fetching;
	return get_long(address);
}
uint32_t phys_bank_get_iword(uint32_t address)
{
	const CpuFetchScope fetching;
	return get_word(address);
}
uint32_t phys_bank_get_byte(uint32_t address) { return get_byte(address); }
void phys_bank_put_long(uint32_t address, uint32_t value) { put_long(address, value); }
void phys_bank_put_word(uint32_t address, uint32_t value) { put_word(address, value); }
void phys_bank_put_byte(uint32_t address, uint32_t value) { put_byte(address, value); }

MmuBankAccess mmu_bank_access = {};
