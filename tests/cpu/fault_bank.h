// Test helper for the recording buses: a memory bank whose accesses raise a
// bus error (writes always, reads when asked), so a test can see which
// steps of a handler were done before a given access.
#pragma once

#include <cstdint>

#include "memory.h"
#include "cpu/faults.h"
#include "cpu/m68kcore.h"

namespace fault_bank {

inline bool &FaultReads()
{
	static bool reads = false;
	return reads;
}

inline uint32_t Long(uint32_t a)
{
	if (FaultReads())
		m68k_bus_error(a, 1, 2, 5);
	return Memory_LoadBE32(AtariMemory + (a & 0xFFFFFF));
}
inline uint32_t Word(uint32_t a)
{
	if (FaultReads())
		m68k_bus_error(a, 1, 1, 5);
	return Memory_LoadBE16(AtariMemory + (a & 0xFFFFFF));
}
inline uint32_t Byte(uint32_t a)
{
	if (FaultReads())
		m68k_bus_error(a, 1, 0, 5);
	return AtariMemory[a & 0xFFFFFF];
}
inline void Put(uint32_t a, uint32_t) { m68k_bus_error(a, 0, 0, 5); }

// Makes bank `bank` (64 KB from bank << 16) fault: on writes, and on reads
// too when `reads` is set. The recording bus puts its own banks back after
// the test.
inline void Install(int bank, bool reads)
{
	static MemoryBank faulting = {Long, Word, Byte, Put, Put, Put, nullptr, nullptr, nullptr,
	                              "fault", "Faulting bank", Long, Word, BANK_IO, 0xFFFFFF, 0, 0};
	FaultReads() = reads;
	MemoryBankMap[bank] = &faulting;
	Memory_UpdateWindow();
}

} // namespace fault_bank
