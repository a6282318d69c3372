// The prefetch 68020 back-end, read from the generator's output: its table
// and the handlers of ADD.L (d8,An,Xn),Dn, BRA.W and Bcc.W and
// JMP (d8,An,Xn), written by the same families as the 68000/68010 tables
// through the 68020 sequencer. Each handler's steps are checked in order
// against the published 68020 sequence, with its declared count and the
// count every path returns.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generated_output.h"
#include "prefetch020_bus.h"

namespace {

// The family named in the handler comment, "... (addsub)".
std::string FamilyOf(const std::string &comment) { return comment.substr(comment.rfind('(')); }

using Row = GeneratedRow;

// ADD.L (d8,An,Xn),Dn: PC to the extension word, the indexed address in
// one step (which takes the word and any full-format words), the long
// read, X and NZVC stored before IRC, IRC from offset 0 (PC already past
// the instruction), then Dn; 8 for the long transfer plus 2 for a long
// memory source: 10 on every path.
TEST(Prefetch020Handlers, AddLongIndexedToDataRegister)
{
	const HandlerText g = Handler("prefetch020_lined.cpp", "handler_prefetch020_d0b0");
	EXPECT_EQ(Joined(g.body), "current_mnemonic = MN_ADD;\n"
	                          "instr_base_cycles = 10;\n"
	                          "const uint32_t src_reg = opcode & 7;\n"
	                          "regs.pc += 2;\n"
	                          "const uint32_t address = m68k_ea_indexed(m68k_areg(src_reg), 0);\n"
	                          "uint32_t src = x_get_long(address);\n"
	                          "const uint32_t dst_reg = (opcode >> 9) & 7;\n"
	                          "uint32_t flags;\n"
	                          "const uint32_t result = sem_add(m68k_dreg(dst_reg), src, 2, flags);\n"
	                          "handler_store_xflags(flags);\n"
	                          "regs.irc = m68k_irc_020(0);\n"
	                          "handler_merge_dreg(dst_reg, result, 2);\n"
	                          "return 10 * 256;\n");
	EXPECT_EQ(g.comment, Handler("prefetch000_lined.cpp", "handler_prefetch000_d0b0").comment);
}

// Bcc.W: the displacement word read before the condition; taken: PC to
// the target, refill, 10; odd target: the address error with PC unchanged,
// 12; not taken: PC + 4 and the not-taken refill, 12. The instruction PC
// is never written. BRA.W is the taken path alone.
TEST(Prefetch020Handlers, BranchWordForms)
{
	const std::string taken = "const uint32_t target = regs.pc + 2 + sem_sext16(displacement);\n"
	                          "if (target & 1) {\n"
	                          "m68k_address_error_on_fetch(opcode, target);\n"
	                          "return 12 * 256;\n"
	                          "}\n"
	                          "regs.pc = target;\n"
	                          "m68k_refill_prefetch_020();\n"
	                          "return 10 * 256;\n";
	const std::string head = "current_mnemonic = MN_Bcc;\n"
	                         "instr_base_cycles = 12;\n"
	                         "const uint32_t displacement = m68k_iword_020(2);\n";
	EXPECT_EQ(Joined(Handler("prefetch020_line6.cpp", "handler_prefetch020_6000").body), head + taken);
	for (int cc = 2; cc < 16; cc++) {
		SCOPED_TRACE(cc);
		const std::string name = "handler_prefetch020_" + Hex(0x6000 + cc * 0x100);
		const HandlerText g = Handler("prefetch020_line6.cpp", name);
		EXPECT_EQ(Joined(g.body), head + "if (sem_condition(" + std::to_string(cc) + ", regflags.nzvc)) {\n" + taken +
		                              "}\n"
		                              "regs.pc += 4;\n"
		                              "m68k_refill_prefetch_not_taken();\n"
		                              "return 12 * 256;\n");
		EXPECT_EQ(FamilyOf(g.comment), "(branch)");
	}
}

// JMP (d8,An,Xn): PC to the extension word, the target in one indexed
// step; an odd target faults with PC past the extension words; else PC
// and the instruction PC := target and the refill. 8 (two instruction
// words, no transfer) on every path.
TEST(Prefetch020Handlers, JumpIndexed)
{
	const HandlerText g = Handler("prefetch020_line4.cpp", "handler_prefetch020_4ef0");
	EXPECT_EQ(Joined(g.body), "current_mnemonic = MN_JMP;\n"
	                          "instr_base_cycles = 8;\n"
	                          "const uint32_t src_reg = opcode & 7;\n"
	                          "regs.pc += 2;\n"
	                          "const uint32_t target = m68k_ea_indexed(m68k_areg(src_reg), 0);\n"
	                          "if (target & 1) {\n"
	                          "m68k_address_error_on_fetch(opcode, target);\n"
	                          "return 8 * 256;\n"
	                          "}\n"
	                          "regs.pc = target;\n"
	                          "regs.instr_pc = regs.pc;\n"
	                          "m68k_refill_prefetch_020();\n"
	                          "return 8 * 256;\n");
	EXPECT_EQ(g.comment, Handler("prefetch000_line4.cpp", "handler_prefetch000_4ef0").comment);
}

// The table has every 68020 base, 1827 rows (by opcode line as published).
// Rows leave the indexed extension words out of the length (line
// F says -1); an indexed word's position is the remaining length when it
// arrives; the flow rows carry branch kind 1.
TEST(Prefetch020Tables, RowsOfTheBuiltBases)
{
	const std::map<unsigned, Row> rows = GeneratedTableRows("prefetch020_table_68020.cpp");
	EXPECT_EQ(rows.size(), 1827u);
	const std::map<unsigned, Row> &built = rows;
	std::map<unsigned, Row> expected = {
		{0xD0B0, {"handler_prefetch020_d0b0", 2, 2, 0, 0}},
		{0x4EF0, {"handler_prefetch020_4ef0", 2, 2, 0, 1}},
		{0x6000, {"handler_prefetch020_6000", 4, 0, 0, 1}},
	};
	for (unsigned cc = 2; cc < 16; cc++)
		expected[0x6000 + cc * 0x100] = {"handler_prefetch020_" + Hex(0x6000 + cc * 0x100), 4, 0, 0, 1};
	for (const auto &[opcode, row] : expected) {
		SCOPED_TRACE(Hex(opcode));
		ASSERT_EQ(built.count(opcode), 1u);
		const Row &got = built.at(opcode);
		EXPECT_EQ(got.handler, row.handler);
		EXPECT_EQ(got.length, row.length);
		EXPECT_EQ(got.disp1, row.disp1);
		EXPECT_EQ(got.disp2, row.disp2);
		EXPECT_EQ(got.branch, row.branch);
	}
	// Rows per opcode line, and every row of line F has length -1.
	std::map<unsigned, int> per_line;
	for (const auto &[opcode, row] : rows) {
		per_line[opcode >> 12]++;
		if ((opcode >> 12) == 0xF) {
			EXPECT_EQ(row.length, -1) << Hex(opcode);
		}
	}
	const std::map<unsigned, int> expected_lines = {
		{0x0, 303}, {0x1, 88}, {0x2, 108}, {0x3, 108}, {0x4, 306}, {0x5, 244}, {0x6, 48}, {0x7, 1},
		{0x8, 82},  {0x9, 86}, {0xB, 86},  {0xC, 81},  {0xD, 86},  {0xE, 160}, {0xF, 40},
	};
	EXPECT_EQ(per_line, expected_lines);
	// Lengths over the table, and the 82 flow rows (RTE RTD RTS RTR JMP JSR
	// BSR BRA Bcc DBcc) of branch kind 1.
	std::map<int, int> lengths;
	int flow = 0;
	for (const auto &[opcode, row] : rows) {
		lengths[row.length]++;
		flow += row.branch;
	}
	const std::map<int, int> expected_lengths = {{-1, 40}, {2, 769}, {4, 601}, {6, 334}, {8, 73}, {10, 10}};
	EXPECT_EQ(lengths, expected_lengths);
	EXPECT_EQ(flow, 82);
	// Stand-in rows keep the 68020 row format (length/disp1/disp2 of the
	// MOVE forms the row format is told by; PACK and UNPK count their
	// adjustment word).
	const struct {
		unsigned opcode;
		int length, disp1, disp2;
	} telling[] = {
		{0x1030, 2, 2, 0}, // MOVE.B (d8,An,Xn),Dn
		{0x1170, 4, 4, 0}, // MOVE.B (d8,An,Xn),(d16,An)
		{0x11BC, 4, 2, 0}, // MOVE.B #imm,(d8,An,Xn)
		{0x21B9, 6, 2, 0}, // MOVE.L (xxx).L,(d8,An,Xn)
		{0x13F0, 6, 6, 0}, // MOVE.B (d8,An,Xn),(xxx).L
		{0x11B0, 2, 2, 2}, // MOVE.B (d8,An,Xn),(d8,An,Xn)
		{0x8140, 4, 0, 0}, // PACK Dy,Dx,#adjustment
		{0x8188, 4, 0, 0}, // UNPK -(Ay),-(Ax),#adjustment
		{0x06F9, 2, 0, 0}, // CALLM #<data>,(xxx).L: the opcode alone (it takes the illegal instruction)
	};
	for (const auto &t : telling) {
		SCOPED_TRACE(Hex(t.opcode));
		ASSERT_EQ(rows.count(t.opcode), 1u);
		EXPECT_EQ(rows.at(t.opcode).length, t.length);
		EXPECT_EQ(rows.at(t.opcode).disp1, t.disp1);
		EXPECT_EQ(rows.at(t.opcode).disp2, t.disp2);
	}
}

} // namespace

// The handlers run on the recording bus with the table installed.
class Prefetch020Run : public Prefetch020Bus {};

// ADD.L (A0)+,D1: one long read at A0, A0 stepped by 4, the sum and its
// flags, IRC the next instruction's word, 10 cycles (the run loop charges
// 12); ADD.L (d8,A0,D1.L*4),D2 in the brief and the full format: the
// extension words taken by the indexed step, PC past them.
TEST_F(Prefetch020Run, AddLongFromMemory)
{
	Place({0xD298, 0x4E71});
	regs.regs[8] = 0x2000;
	regs.regs[1] = 0x7FFFFFFF;
	SetLong(0x2000, 1);
	EXPECT_EQ(Run(), "rl");
	EXPECT_EQ(regs.regs[1], 0x80000000u);
	EXPECT_EQ(regs.regs[8], 0x2004u);
	EXPECT_EQ(regflags.nzvc & 0xC101, 0x8001u); // N and V
	EXPECT_EQ(regs.pc, CODE + 2);
	EXPECT_EQ(regs.irc, 0x4E71);
	EXPECT_EQ(Cycles(), 10);

	struct Case {
		std::vector<uint16_t> words;
		uint32_t address;
	};
	const Case cases[] = {
		{{0xD4B0, 0x1C10, 0x4E71}, 0x2000 + 0x10 + 4 * 0x100},             // brief, D1.L*4, d8 $10
		{{0xD4B0, 0x1D30, 0x0000, 0x0040, 0x4E71}, 0x2000 + 0x40 + 4 * 0x100}, // full, long base displacement
	};
	for (const Case &c : cases) {
		Place(c.words);
		regs.regs[8] = 0x2000;
		regs.regs[1] = 0x100;
		regs.regs[2] = 5;
		SetLong(c.address, 7);
		EXPECT_EQ(Run(), "rl");
		ASSERT_EQ(Events().size(), 1u);
		EXPECT_EQ(Events()[0].address, c.address);
		EXPECT_EQ(regs.regs[2], 12u);
		EXPECT_EQ(regs.pc, CODE + 2 * (c.words.size() - 1));
		EXPECT_EQ(regs.irc, 0x4E71);
		EXPECT_EQ(Cycles(), 10);
	}
}

// Bcc.W taken and not taken: 10 and 12 cycles, IRC from the refill at the
// target or after the instruction.
TEST_F(Prefetch020Run, BranchWordBothWays)
{
	for (const bool taken : {true, false}) {
		Place({0x6700, 0x0010, 0x4E71});
		SetWord(CODE + 0x12, 0x4E75);
		regflags.nzvc = taken ? 0x4000 : 0;
		EXPECT_EQ(Run(), "");
		EXPECT_EQ(regs.pc, taken ? CODE + 0x12 : CODE + 4);
		EXPECT_EQ(regs.irc, taken ? 0x4E75 : 0x4E71);
		EXPECT_EQ(Cycles(), taken ? 10 : 12);
	}
}
