// Test helper for the recording buses: a memory bank whose data accesses
// raise a bus error (its writes, its reads, or both), so a test can see
// which steps of a handler were done before a given access. The accesses
// that do not fault go to AtariMemory (24-bit addresses), unrecorded.
#pragma once

#include <cstdint>

#include "memory.h"
#include "cpu/faults.h"
#include "cpu/m68kcore.h"

namespace fault_bank {

enum class Faults { Writes, Reads, Both };

// 'r' faults the reads, 'w' the writes.
constexpr Faults Of(char kind) { return kind == 'r' ? Faults::Reads : Faults::Writes; }

inline Faults &Which()
{
	static Faults which = Faults::Writes;
	return which;
}

// Raises the bus error of an access of `size` (0 byte, 1 word, 2 long)
// when the bank faults on its direction.
inline void Check(uint32_t a, bool read, int size)
{
	if (Which() != (read ? Faults::Writes : Faults::Reads))
		m68k_bus_error(a, read ? 1 : 0, size, 5);
}

inline uint8_t *At(uint32_t a) { return AtariMemory + (a & 0xFFFFFF); }

inline uint32_t Long(uint32_t a)
{
	Check(a, true, 2);
	return Memory_LoadBE32(At(a));
}
inline uint32_t Word(uint32_t a)
{
	Check(a, true, 1);
	return Memory_LoadBE16(At(a));
}
inline uint32_t Byte(uint32_t a)
{
	Check(a, true, 0);
	return *At(a);
}
inline void PutLong(uint32_t a, uint32_t v)
{
	Check(a, false, 2);
	Memory_StoreBE32(At(a), v);
}
inline void PutWord(uint32_t a, uint32_t v)
{
	Check(a, false, 1);
	Memory_StoreBE16(At(a), static_cast<uint16_t>(v));
}
inline void PutByte(uint32_t a, uint32_t v)
{
	Check(a, false, 0);
	*At(a) = static_cast<uint8_t>(v);
}

// Makes bank `bank` (64 KB from bank << 16) fault on `which` accesses.
// The recording bus puts its own banks back after the test.
inline void Install(int bank, Faults which)
{
	static MemoryBank faulting = {Long, Word, Byte, PutLong, PutWord, PutByte, nullptr, nullptr, nullptr,
	                              "fault", "Faulting bank", Long, Word, BANK_IO, 0xFFFFFF, 0, 0};
	Which() = which;
	MemoryBankMap[bank] = &faulting;
	Memory_UpdateWindow();
}

} // namespace fault_bank
