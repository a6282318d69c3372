// The cycle-exact 68030's cycles, measured by running every handler of its
// table against the counts the 68030's timing tables give for the form.
//
// The state: the fastest speed setting, where a handler charges no time and
// counts instead every internal cycle it spends and 2 for every word it
// takes from the instruction stream (each extension word once, the next
// opcode once, or the refill's first word after a jump). The count is so
// free of the bus, the caches and the balance: what it measures is the
// internal cycles of the form and the words it fetches, the two things a
// handler itself decides. The expected counts below are the tables'
// internal cycles by instruction, size and addressing mode; every placed
// word after the opcode, plus the next opcode, adds 2. The tables are kept
// here, apart from the generator's lines: a slip in a line, or a handler
// that lost one of its internal cycles, differs from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/mnemonics.h"
#include "ce030_handlers.h"
#include "prefetch020_bus.h"

namespace {

constexpr int NONE = -1; // a form the table has no figure for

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

// MOVE: the source's part, then the destination's, which differs after a
// register source.
constexpr ModeCycles kMoveSource = {0, 0, 2, 3, 2, 0, 4, 0, 3, 0, 4, 0};
constexpr ModeCycles kMoveDestAfterRegister = {0, 0, 1, 1, 2, 2, 4, 2, 4, NONE, NONE, NONE};
constexpr ModeCycles kMoveDestAfterMemory = {0, 0, 2, 2, 2, 2, 4, 2, 4, NONE, NONE, NONE};

// The bit instructions: the opening by destination, with the bit number in
// a register or in an immediate word; then BTST 2, the others 4.
constexpr ModeCycles kBitDynamic = {0, NONE, 1, 2, 0, 0, 0, 0, 3, 0, 0, 0};
constexpr ModeCycles kBitStatic = {0, NONE, 1, 2, 0, 2, 0, 0, 3, 2, 0, NONE};

bool IsMemory(int mode) { return mode >= Aind && mode <= PC8r; }

// The table's internal cycles of the form, or NONE.
int ExpectedInternal(uint16_t opcode, const DecodedInstruction &d)
{
	const bool line0 = (opcode >> 12) == 0;
	const int src = d.src_mode, dst = d.dst_mode;
	const bool long_size = d.size == 2;
	switch (d.mnemonic) {
	case MN_MOVE: case MN_MOVEA: {
		if (src > Immd || dst > absl)
			return NONE;
		const bool register_source = src == Dreg || src == Areg;
		const int dest = register_source ? kMoveDestAfterRegister[dst] : kMoveDestAfterMemory[dst];
		return kMoveSource[src] + dest;
	}
	case MN_OR: case MN_AND: case MN_SUB: case MN_ADD: case MN_EOR: case MN_CMP: {
		if (src == Immd && IsMemory(dst)) {
			// The immediate instructions on memory: the word's or the
			// long's opening, then (but CMPI) 1 before the write.
			const int head = long_size ? kAfterLong[dst] : kAfterWord[dst];
			return head + (d.mnemonic == MN_CMP ? 0 : 1);
		}
		if (line0 && dst == Dreg) // an immediate to Dn: its words alone
			return 0;
		if (dst == Dreg) {
			// <ea>,Dn: the read's opening; AND spends 1 after a memory or
			// immediate source's prefetch.
			if (src > Immd)
				return NONE;
			return kBeforeRead[src] + (d.mnemonic == MN_AND && src != Dreg ? 1 : 0);
		}
		if (src == Dreg && IsMemory(dst)) // Dn,<ea>: prefetch, read, 1, write
			return kRegisterFirst[dst] + 1;
		return NONE;
	}
	case MN_ADDA: case MN_SUBA:
		return src <= Immd ? kBeforeRead[src] + (d.size == 1 ? 2 : 0) : NONE;
	case MN_CMPA:
		return src <= Immd ? kBeforeRead[src] + 2 : NONE;
	case MN_ADDX: case MN_SUBX:
		return src == Dreg ? 0 : src == Apdi ? 7 : NONE;
	case MN_CMPM:
		return 6;
	case MN_ORSR: case MN_ANDSR: case MN_EORSR: case MN_MVPRM: case MN_MVPMR:
		return 0; // their words alone
	case MN_BTST: case MN_BCHG: case MN_BCLR: case MN_BSET: {
		const int opening = src == Dreg ? kBitDynamic[dst] : kBitStatic[dst];
		return opening == NONE ? NONE : opening + (d.mnemonic == MN_BTST ? 2 : 4);
	}
	default:
		return NONE;
	}
}

class Ce030Counts : public Prefetch030Bus {
protected:
	void SetUp() override
	{
		Prefetch030Bus::SetUp();
		current_cpu_config.cycle_exact = 1;
		current_cpu_config.memory_cycle_exact = 1;
		current_cpu_config.speed = -1;
		std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots_);
		slots_[CPU_LEVEL_68030 * HANDLER_MODES + HANDLER_MODE_CYCLE_EXACT] = handler_table_ce030_68030;
		m68k_select_handlers_from(slots_);
		m68k_select_access_funcs();
	}

	// The opcode that stands for the row: its own, register fields 0.
	static uint16_t Instance(const OpcodeTableEntry &row) { return row.opcode; }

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

	// Runs the placed instruction and returns what it counted.
	int Count(const std::vector<uint16_t> &words)
	{
		PlaceWithNop(words);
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

	const OpcodeTableEntry *slots_[HANDLER_LEVELS * HANDLER_MODES];
};

// Every row with a figure in the tables counts its internal cycles and
// its words.
TEST_F(Ce030Counts, EveryFormCountsAsTheTablesGive)
{
	for (const OpcodeTableEntry *row = handler_table_ce030_68030; row->handler != nullptr; row++) {
		const uint16_t opcode = Instance(*row);
		const DecodedInstruction &d = decoded_instruction_table[opcode];
		const int internal = ExpectedInternal(opcode, d);
		if (internal == NONE || row->length < 2)
			continue;
		char name[8];
		std::snprintf(name, sizeof name, "%04X", opcode);
		SCOPED_TRACE(name);
		const std::vector<uint16_t> words = Words(*row, opcode);
		EXPECT_EQ(Count(words), internal + 2 * static_cast<int>(words.size()));
	}
}

} // namespace
