// What the generated handlers of the 68000/68010 families call besides the
// CPU core's interfaces: the prefetch into irc, the prefetch family's data
// accesses, internal cycles (charged only at a non-negative speed setting),
// the index of a brief extension word (the register merge and the flag
// store every class shares are in handler_common.h). Included first by
// every generated file of these families.
#pragma once

#include <cstdint>

#include "memory.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mnemonics.h"
#include "cpu/muldiv.h"
#include "cpu/runloop.h"
#include "cpu/semantics.h"
#include "cpu/gen/handler_common.h"

// P(k): the instruction-stream word at PC + k into irc.
inline void ce000_prefetch(int offset) { regs.irc = static_cast<uint16_t>(x_fetch_word(offset)); }

// The prefetch family's P(k): the instruction word at PC + k into irc,
// read in place from a plain-memory bank, else through the bank's
// instruction fetch (wgeti), as the prefetch mode's access set does, a
// read of program space that a bus error reports. The word also stays on
// the data bus.
inline uint32_t prefetch000_fetch_bank(const MemoryBank *bank, uint32_t address)
{
	const CpuFetchScope fetching;
	return bank->wgeti(address);
}
[[gnu::always_inline]] inline void prefetch000_fetch(int offset)
{
	const uint32_t address = regs.pc + static_cast<uint32_t>(offset);
	const MemoryBank *bank = Memory_GetBank(address);
	if (bank->direct & BANK_DIRECT_READ)
		regs.irc = static_cast<uint16_t>(Memory_LoadBE16(Memory_DirectPointer(bank, address)));
	else
		regs.irc = static_cast<uint16_t>(prefetch000_fetch_bank(bank, address));
	regs.data_bus = regs.irc;
}

// The prefetch family's data accesses through the map: the word moved stays
// on the data bus (a byte on both halves); a write puts its value there
// before the bank sees it. The one-long return address of RTS and BSR goes
// through get_long / put_long and leaves the bus word as it was.
inline uint32_t prefetch000_get_byte(uint32_t address)
{
	const uint32_t value = get_byte(address);
	regs.data_bus = static_cast<uint16_t>((value & 0xFF) * 0x0101);
	return value;
}
inline uint32_t prefetch000_get_word(uint32_t address)
{
	const uint32_t value = get_word(address);
	regs.data_bus = static_cast<uint16_t>(value);
	return value;
}
inline void prefetch000_put_byte(uint32_t address, uint32_t value)
{
	regs.data_bus = static_cast<uint16_t>((value & 0xFF) * 0x0101);
	put_byte(address, value);
}
inline void prefetch000_put_word(uint32_t address, uint32_t value)
{
	regs.data_bus = static_cast<uint16_t>(value);
	put_word(address, value);
}

// A long operand: its two word transfers, high word first for a read, in
// the order given for a write. Where both words lie in one plain-memory
// bank nothing can tell the two transfers from one, and they are made as
// one; the last word moved stays on the data bus.
[[gnu::always_inline]] inline uint32_t prefetch000_get_long(uint32_t address)
{
	const MemoryBank *bank = Memory_GetBank(address);
	if ((bank->direct & BANK_DIRECT_READ) && (address & 0xFFFF) <= 0xFFFC) {
		const uint32_t value = Memory_LoadBE32(Memory_DirectPointer(bank, address));
		regs.data_bus = static_cast<uint16_t>(value);
		return value;
	}
	const uint32_t high = prefetch000_get_word(address);
	return high << 16 | prefetch000_get_word(address + 2);
}
[[gnu::always_inline]] inline void prefetch000_put_long(uint32_t address, uint32_t value, bool high_first)
{
	const MemoryBank *bank = Memory_GetBank(address);
	if ((bank->direct & BANK_DIRECT_WRITE) && (address & 0xFFFF) <= 0xFFFC) {
		regs.data_bus = static_cast<uint16_t>(high_first ? value : value >> 16);
		Memory_StoreBE32(Memory_DirectPointer(bank, address), value);
	} else if (high_first) {
		prefetch000_put_word(address, value >> 16);
		prefetch000_put_word(address + 2, value & 0xFFFF);
	} else {
		prefetch000_put_word(address + 2, value & 0xFFFF);
		prefetch000_put_word(address, value >> 16);
	}
}

// I(n): n internal cycles. With a negative speed setting the CPU runs as
// fast as it can: internal cycles are left out, bus accesses still cost.
inline void ce000_internal(int cycles)
{
	if (current_cpu_config.speed >= 0)
		x_cycles(static_cast<uint32_t>(cycles * regs.cycleunit));
}

// Index plus displacement of a brief extension word: register bits 15-12
// (D0-D7, A0-A7), bit 11 long or sign-extended low word, displacement in bits
// 7-0; bits 10-8 (no scale on the 68000) are ignored.
inline uint32_t handler_brief_index(uint32_t extension)
{
	const uint32_t reg = regs.regs[(extension >> 12) & 15];
	const uint32_t index = (extension & 0x800) ? reg : sem_sext16(reg);
	return index + sem_sext8(extension);
}
