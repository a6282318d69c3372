// Operands for running the prefetch 68020 handlers of the one-operand and
// immediate families on the recording bus (prefetch020_bus.h): the
// extension words of an effective address that reaches a chosen data
// address, and the address registers that make it so. The address
// register of the EA field is A0; the indexed modes take A6.L as their
// index with displacement 8, in the brief format.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/m68k.h"

// The EA field's modes, mode and register of bits 5-0 together.
enum class Ea020 { Dn, An, Ind, PostInc, PreDec, D16, Index, AbsW, AbsL, PcD16, PcIndex, Imm };

constexpr bool Ea020_IsMemory(Ea020 m) { return m != Ea020::Dn && m != Ea020::An && m != Ea020::Imm; }

// Bits 5-0 of the opcode, register 0 for the register modes.
constexpr uint16_t Ea020_Field(Ea020 m)
{
	constexpr uint16_t fields[] = {000, 010, 020, 030, 040, 050, 060, 070, 071, 072, 073, 074};
	return fields[static_cast<int>(m)];
}

// The operand of mode `m` at `address` for an access of `step` bytes
// ((An)+ and -(An)): its extension words, given that the first of them
// stands at instruction address + `at`, and the registers to set once the
// instruction is placed. An immediate's words are the caller's.
struct Ea020Operand {
	std::vector<uint16_t> words;
	uint32_t a0 = 0, a6 = 0;
	uint32_t a0_after = 0; // A0 after the instruction

	void Apply() const
	{
		regs.regs[8] = a0;
		regs.regs[14] = a6;
	}
};

inline Ea020Operand Ea020_At(Ea020 m, uint32_t address, uint32_t step, uint32_t code, int at)
{
	Ea020Operand o;
	const uint32_t word_address = code + at;
	switch (m) {
	case Ea020::Ind: o.a0 = address; break;
	case Ea020::PostInc: o.a0 = address; o.a0_after = address + step; break;
	case Ea020::PreDec: o.a0 = address + step; o.a0_after = address; break;
	case Ea020::D16: o.a0 = address - 0x10; o.words = {0x0010}; break;
	case Ea020::Index: o.a0 = address - 0x108; o.a6 = 0x100; o.words = {0xE808}; break;
	case Ea020::AbsW: o.words = {static_cast<uint16_t>(address)}; break;
	case Ea020::AbsL: o.words = {static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address)}; break;
	case Ea020::PcD16: o.words = {static_cast<uint16_t>(address - word_address)}; break;
	case Ea020::PcIndex: o.a6 = address - word_address - 8; o.words = {0xE808}; break;
	default: break;
	}
	if (m != Ea020::PostInc && m != Ea020::PreDec)
		o.a0_after = o.a0;
	return o;
}

// The words of an immediate of `size` (0 byte, 1 word, 2 long).
inline std::vector<uint16_t> Ea020_Immediate(int size, uint32_t value)
{
	if (size == 2)
		return {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value)};
	return {static_cast<uint16_t>(size == 0 ? value & 0xFF : value)};
}
