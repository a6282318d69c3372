// Test helper: the cycle-exact 68020's and 68030's cycles, measured by
// running every handler of a table against the counts the timing tables
// give for the form.
//
// The state: the fastest speed setting, where a handler charges no time and
// counts instead every internal cycle it spends and 2 for every word it
// takes from the instruction stream (each extension word once, then the
// next opcode; after a jump the CPU core's refill counts its own). The count is so
// free of the bus, the caches and the balance: what it measures is the
// internal cycles of the form and the words it fetches, the two things a
// handler itself decides. The expected counts below are the tables'
// internal cycles by instruction, size and addressing mode; every placed
// word after the opcode adds 2, the next opcode 2 or the refill 6. The tables are kept
// here, apart from the generator's lines: a slip in a line, or a handler
// that lost one of its internal cycles, differs from them.
//
// The 68020's and the 68030's timing tables give the same internal cycles
// form for form: where the 68020 runs two internal steps together as one
// charge the 68030 charges each apart, which the count does not tell apart.
// So one set of figures serves both chips' tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/mnemonics.h"
#include "prefetch020_bus.h"

namespace ce_counts {

constexpr int NONE = -1000; // a form the table has no figure for (any sum with it stays negative)

// What the CPU core's refill at a jump's target counts: the new stream's
// first long (two words) and the next opcode from it.
constexpr int kRefill = 6;

// Internal cycles by addressing mode, in AddressingMode order:
//                        Dn  An (An) (An)+ -(An) (d16,An) (d8,An,Xn) .W  .L (d16,PC) (d8,PC,Xn) #
using ModeCycles = int[12];

// What a form spends before its operand read, by what the instruction
// fetched before the mode: nothing (the source of the common two-operand
// instructions, MOVE, the operand of NEG, NOT, TST), an immediate word, an
// immediate long, or a register source that prefetches before it reads a
// read-modify-write operand.
constexpr ModeCycles kBeforeRead = {0, 0, 2, 3, 2, 0, 4, 0, 3, 0, 4, 0};
constexpr ModeCycles kAfterWord = {0, 0, 1, 2, 0, 2, 0, 0, 3, 2, 0, 0};
constexpr ModeCycles kAfterLong = {0, 0, 3, 2, 2, 2, 0, 0, 3, 2, 0, 0};
constexpr ModeCycles kRegisterFirst = {0, 0, 1, 2, 0, 0, 0, 0, 3, NONE, NONE, NONE};
// A destination only written (CLR, Scc): its opening before the prefetch.
constexpr ModeCycles kWriteOnly = {0, NONE, 2, 2, 2, 0, 0, 0, 0, NONE, NONE, NONE};
// MOVE from SR and from CCR: the opening and 2 after the prefetch.
constexpr ModeCycles kFromStatus = {2, NONE, 4, 4, 4, 2, 2, 2, 2, NONE, NONE, NONE};

// MOVE: the source's part, then the destination's, which differs after a
// register source.
constexpr ModeCycles kMoveSource = {0, 0, 2, 3, 2, 0, 4, 0, 3, 0, 4, 0};
constexpr ModeCycles kMoveDestAfterRegister = {0, 0, 1, 1, 2, 2, 4, 2, 4, NONE, NONE, NONE};
constexpr ModeCycles kMoveDestAfterMemory = {0, 0, 2, 2, 2, 2, 4, 2, 4, NONE, NONE, NONE};

// The bit instructions: the opening by destination, with the bit number in
// a register or in an immediate word; then BTST 2, the others 4.
constexpr ModeCycles kBitDynamic = {0, NONE, 1, 2, 0, 0, 0, 0, 3, 0, 0, 0};
constexpr ModeCycles kBitStatic = {0, NONE, 1, 2, 0, 2, 0, 0, 3, 2, 0, NONE};

// A table's figure for the mode; NONE for a mode beyond the table.
inline int At(const ModeCycles &table, int mode) { return mode <= Immd ? table[mode] : NONE; }

inline bool IsMemory(int mode) { return mode >= Aind && mode <= PC8r; }

inline int InternalOf(uint16_t opcode, const DecodedInstruction &d);

// The table's internal cycles of the form, or NONE (a sum with an absent
// figure is absent).
inline int ExpectedInternal(uint16_t opcode, const DecodedInstruction &d)
{
	const int cycles = InternalOf(opcode, d);
	return cycles < 0 ? NONE : cycles;
}

inline int InternalOf(uint16_t opcode, const DecodedInstruction &d)
{
	const bool line0 = (opcode >> 12) == 0;
	const int src = d.src_mode, dst = d.dst_mode;
	// The operand of a single-operand instruction, wherever it is decoded.
	const int one = dst == am_none ? src : dst;
	const bool long_size = d.size == 2;
	switch (d.mnemonic) {
	case MN_MOVE: case MN_MOVEA: {
		if (src == immi) // MOVEQ
			return 0;
		if (src > Immd || dst > absl)
			return NONE;
		const bool register_source = src == Dreg || src == Areg;
		const int dest = register_source ? At(kMoveDestAfterRegister, dst) : At(kMoveDestAfterMemory, dst);
		return At(kMoveSource, src) + dest;
	}
	case MN_OR: case MN_AND: case MN_SUB: case MN_ADD: case MN_EOR: case MN_CMP: {
		if (src == immi) // ADDQ and SUBQ: a register alone, memory as a register source's
			return dst == Dreg || dst == Areg ? 0 : At(kRegisterFirst, dst) + 1;
		if (src == Immd && IsMemory(dst)) {
			// The immediate instructions on memory: the word's or the
			// long's opening, then (but CMPI) 1 before the write.
			const int head = long_size ? At(kAfterLong, dst) : At(kAfterWord, dst);
			return head + (d.mnemonic == MN_CMP ? 0 : 1);
		}
		if (line0 && dst == Dreg) // an immediate to Dn: its words alone
			return 0;
		if (dst == Dreg) {
			// <ea>,Dn: the read's opening; AND spends 1 after a memory or
			// immediate source's prefetch.
			if (src > Immd)
				return NONE;
			return At(kBeforeRead, src) + (d.mnemonic == MN_AND && src != Dreg ? 1 : 0);
		}
		if (src == Dreg && IsMemory(dst)) // Dn,<ea>: prefetch, read, 1, write
			return At(kRegisterFirst, dst) + 1;
		return NONE;
	}
	case MN_ADDA: case MN_SUBA:
		if (src == immi) // ADDQ and SUBQ to An: the words alone
			return 0;
		return src <= Immd ? At(kBeforeRead, src) + (d.size == 1 ? 2 : 0) : NONE;
	case MN_CMPA:
		return src <= Immd ? At(kBeforeRead, src) + 2 : NONE;
	case MN_ADDX: case MN_SUBX:
		return src == Dreg ? 0 : src == Apdi ? 7 : NONE;
	case MN_CMPM:
		return 6;
	case MN_ORSR: case MN_ANDSR: case MN_EORSR: case MN_MVPRM: case MN_MVPMR:
		return 0; // their words alone
	case MN_BTST: case MN_BCHG: case MN_BCLR: case MN_BSET: {
		const int opening = src == Dreg ? At(kBitDynamic, dst) : At(kBitStatic, dst);
		return opening == NONE ? NONE : opening + (d.mnemonic == MN_BTST ? 2 : 4);
	}
	// The single-operand group.
	case MN_NEGX: case MN_NEG: case MN_NOT: // read, prefetch, 1, write
		return one == Dreg ? 0 : At(kBeforeRead, one) + 1;
	case MN_CLR: // the write-only opening, prefetch, 1, write
		return one == Dreg ? 0 : At(kWriteOnly, one) + 1;
	case MN_Scc:
		return one == Dreg ? 0 : At(kWriteOnly, one);
	case MN_TST: case MN_TAS:
		return At(kBeforeRead, one);
	case MN_NBCD:
		return 4;
	case MN_SWAP: case MN_EXT: case MN_EXG: case MN_MVR2USP: case MN_MVUSP2R: case MN_LINK:
		return d.mnemonic == MN_LINK && d.size == 2 ? 4 : 2;
	case MN_UNLK: case MN_RTS:
		return 3;
	case MN_MVSR2: // MOVE from SR and CCR
		return At(kFromStatus, one);
	case MN_MV2SR: // MOVE to CCR 2 after the read's opening, to SR 6
		return At(kBeforeRead, src) + ((opcode & 0xFF00) == 0x4400 ? 2 : 6);
	case MN_LEA:
		return src == Aind ? 2 : 0;
	case MN_PEA:
		return src == Aind ? 4 : 2;
	case MN_JMP: case MN_JSR:
		return src == Aind ? 2 : 0;
	case MN_MVMLE: // registers to memory
		return 2;
	case MN_MVMEL:
		return 6;
	case MN_CHK2: case MN_CAS: case MN_CAS2: case MN_MOVES: // no internal cycles at all
	case MN_CHK: case MN_NOP: case MN_RTD: case MN_RTR: case MN_Bcc: case MN_BSR: case MN_DBcc:
	case MN_PACK: case MN_UNPK: case MN_TRAPV:
		return 0;
	case MN_TRAPcc: // the condition false with the flags clear: the words alone
		return (d.cond & 1) != 0 ? 0 : NONE;
	case MN_RTE: // a format 0 frame
		return 6 + 4;
	case MN_MOVE2C: case MN_MOVEC2:
		return 4;
	case MN_MULL:
		return 28;
	case MN_DIVL:
		return 48;
	case MN_MULU: case MN_MULS:
		return At(kBeforeRead, src) + 23;
	case MN_DIVU: case MN_DIVS:
		return At(kBeforeRead, src) + 52;
	case MN_ABCD: case MN_SBCD:
		return src == Dreg ? 2 : 11;
	// Shifts and rotates: in a register by operation and kind of count,
	// whatever the count; in memory the read's opening and 2 (4 for ROL and
	// ROR) before the write.
	case MN_ASL: case MN_ASR:
		return 4;
	case MN_LSL: case MN_LSR:
		return src == Dreg ? 4 : 2;
	case MN_ROXL: case MN_ROXR:
		return 10;
	case MN_ROL: case MN_ROR:
		return src == Dreg ? 6 : 4;
	case MN_ASLW: case MN_ASRW: case MN_LSLW: case MN_LSRW: case MN_ROXLW: case MN_ROXRW:
		return At(kBeforeRead, one) + 2;
	case MN_ROLW: case MN_RORW:
		return At(kBeforeRead, one) + 4;
	case MN_BFTST: case MN_BFEXTU: case MN_BFCHG: case MN_BFEXTS: case MN_BFCLR: case MN_BFFFO: case MN_BFSET:
	case MN_BFINS:
		return 0;
	default:
		return NONE;
	}
}

} // namespace ce_counts

class CeCounts : public Prefetch020Bus {
protected:
	// The cycle-exact table `table` of the CPU model `model` (68020 or
	// 68030), run at the fastest speed.
	CeCounts(uint32_t model, const OpcodeTableEntry *table) : Prefetch020Bus(model), table_(table) {}

	void SetUp() override
	{
		Prefetch020Bus::SetUp();
		current_cpu_config.cycle_exact = 1;
		current_cpu_config.memory_cycle_exact = 1;
		current_cpu_config.speed = -1;
		std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots_);
		slots_[current_cpu_config.cpu_level * HANDLER_MODES + HANDLER_MODE_CYCLE_EXACT] = table_;
		m68k_select_handlers_from(slots_);
		m68k_select_access_funcs();
	}

	// The opcode that stands for the row: its own, register fields 0; a
	// short branch's displacement 2 (the row's own, 1, is odd).
	static uint16_t Instance(const OpcodeTableEntry &row)
	{
		return (row.opcode & 0xF0FF) == 0x6001 ? static_cast<uint16_t>(row.opcode + 1) : row.opcode;
	}

	// The row's instruction as placed: the opcode, its fixed extension
	// words and a brief extension word (index D0.W, 0) for each indexed
	// operand, all zero: displacements 0, absolute addresses 0, zero
	// immediates.
	static std::vector<uint16_t> Words(const OpcodeTableEntry &row, uint16_t opcode)
	{
		std::vector<uint16_t> words(static_cast<size_t>(row.length / 2), 0);
		words[0] = opcode;
		if (row.disp1 != 0)
			words.push_back(0);
		if (row.disp2 != 0)
			words.push_back(0);
		return words;
	}

	// Runs the placed instruction and returns what it counted. A division
	// finds 2 in its immediate, its extension words and memory (and in D0,
	// the dividend and the register divisor), so that it divides.
	int Count(std::vector<uint16_t> words, bool division)
	{
		if (division)
			std::fill(words.begin() + 1, words.end(), 2);
		PlaceWithNop(words);
		if (division) {
			const uint32_t code_end = CODE + 2 * static_cast<uint32_t>(words.size()) + 2;
			for (uint32_t a = 0; a < 0x30000; a += 2)
				if (a < CODE || a >= code_end)
					SetWord(a, 2);
			regs.regs[0] = 2;
		}
		regs.sr = 0x2700; // supervisor, the flags clear (an earlier row may have left user state)
		m68k_apply_sr();
		for (int n = 8; n < 15; n++)
			regs.regs[n] = 0x2000;
		regs.regs[15] = 0x3000;
		regs.fast_fetch_count = 0;
		Run();
		EXPECT_FALSE(Faulted());
		return regs.fast_fetch_count;
	}

	// Every row of the table with a figure counts its internal cycles and
	// its words.
	void ExpectEveryForm()
	{
		using namespace ce_counts;
		for (const OpcodeTableEntry *row = table_; row->handler != nullptr; row++) {
			const uint16_t opcode = Instance(*row);
			const DecodedInstruction &d = decoded_instruction_table[opcode];
			const int internal = ExpectedInternal(opcode, d);
			if (internal == NONE || row->length < 2)
				continue;
			char name[8];
			std::snprintf(name, sizeof name, "%04X", opcode);
			SCOPED_TRACE(name);
			const std::vector<uint16_t> words = Words(*row, opcode);
			const bool division = d.mnemonic == MN_DIVU || d.mnemonic == MN_DIVS || d.mnemonic == MN_DIVL;
			// The next opcode's word, or a jump's refill at the target.
			const int next = row->branch ? kRefill : 2;
			EXPECT_EQ(Count(words, division), internal + 2 * static_cast<int>(words.size() - 1) + next);
		}
	}

	const OpcodeTableEntry *const table_;
	const OpcodeTableEntry *slots_[HANDLER_LEVELS * HANDLER_MODES];
};
