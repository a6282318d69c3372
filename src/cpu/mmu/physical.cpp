// The MMUs' physical accessors (cpu/mmu/physical.h).
#include "cpu/mmu/physical.h"

#include "cpu/faults.h"
#include "memory.h"

uint32_t phys_bank_get_long(uint32_t address) { return get_long(address); }
uint32_t phys_bank_get_word(uint32_t address) { return get_word(address); }
namespace {

// An instruction read through the map, marked as a fetch: a bus error the
// memory signals there is program space.
template <uint32_t (*Get)(uint32_t)>
[[gnu::noinline]] uint32_t FetchThroughMap(uint32_t address)
{
	const CpuFetchScope fetching;
	return Get(address);
}

} // namespace

// The direct window is memory read in place, whose reads never fault: a
// read inside it needs no fetch mark (the MMU tables read nearly every
// stream word there).
uint32_t phys_bank_get_ilong(uint32_t address)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.long_end) [[likely]]
		return Memory_LoadBE32(memory_window.host + offset);
	return FetchThroughMap<get_long>(address);
}
uint32_t phys_bank_get_iword(uint32_t address)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.word_end) [[likely]]
		return Memory_LoadBE16(memory_window.host + offset);
	return FetchThroughMap<get_word>(address);
}
uint32_t phys_bank_get_byte(uint32_t address) { return get_byte(address); }
void phys_bank_put_long(uint32_t address, uint32_t value) { put_long(address, value); }
void phys_bank_put_word(uint32_t address, uint32_t value) { put_word(address, value); }
void phys_bank_put_byte(uint32_t address, uint32_t value) { put_byte(address, value); }

MmuBankAccess mmu_bank_access = {};
