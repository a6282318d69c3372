// Decoded-instruction table: the expansion of the definitions into opcodes
// (mnemonic, size, operand modes, registers, levels), the merge pass that
// lets one handler serve every operand variant, and the internal errors of
// a faulty definition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/instrdef.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// The table built by the pure builders, shared by the tests of this file
class DecodedTable : public testing::Test {
protected:
	// The suite builds the table once and its tests only read it. A failed decode ends the setup
	// before the merge, so functions_ stays 0.
	static void SetUpTestSuite()
	{
		// Both builders get a bare pointer and no length, so the vector must have an entry for
		// each opcode before they run.
		table_.resize(OPCODE_COUNT);
		ASSERT_TRUE(readcpu_decode(instruction_definition_table, table_.data(), readcpu_default_error));
		// The merge works on decoded records, so it comes second. It fills in merged_opcode and
		// returns the number of opcodes that keep a handler of their own.
		functions_ = readcpu_merge(table_.data(), readcpu_default_error);
	}
	// Swapping with an empty temporary gives the memory back at once, where clear() would keep the
	// capacity until the program ends.
	static void TearDownTestSuite() { std::vector<DecodedInstruction>().swap(table_); }
	// The index is not checked: callers pass 16-bit opcodes or count up to OPCODE_COUNT, and the
	// table must already be built.
	static const DecodedInstruction &At(uint32_t opcode) { return table_[opcode]; }

	// Static because googletest makes a new fixture object for each test, and the table has to
	// outlive them.
	static std::vector<DecodedInstruction> table_;
	static int functions_;
};
std::vector<DecodedInstruction> DecodedTable::table_;
int DecodedTable::functions_ = 0;

// The -1 reads back as 0xFF from the record. MOVEQ #-1 has the same value in src_reg as its data
// byte, so only the operand mode tells "no register" from an immediate of 0xFF.
constexpr int kNoReg = 0xFF; // register of an operand without one (-1)

// The expected record of one opcode. Sizes are 0 byte, 1 word and 2 long; the rows marked unsized
// carry size 2 as well, so the flag has to be checked along with the size.
struct DecodeCase {
	uint16_t opcode;
	const char *what;
	int mnemonic;
	int size;
	bool unsized;
	// The condition number from bits 11-8 for the conditional families: 0x57C0 (SEQ) gives 7 and
	// 0x51C8 (DBRA) gives 1. Rows without a condition hold 0, and so does BRA, whose condition is
	// number 0.
	int cond;
	int src_mode, src_reg;
	int dst_mode, dst_reg;
	// min_level is the first CPU level that has the instruction, and unimpl_level the first that
	// no longer implements it, with 0 for none. CALLM has 2 and 3, so it exists on the 68020
	// alone.
	int min_level, unimpl_level, privilege;
};

// A spread over the sixteen opcode lines, with the decoder's special rules.
// A single operand is the source, whichever fields it comes from.
constexpr DecodeCase kDecodeCases[] = {
	// line 0: immediates, bit operations, MOVEP
	{0x0000, "ORI.B #,D0", MN_OR, 0, false, 0, Immd, kNoReg, Dreg, 0, 0, 0, 0},
	{0x007C, "ORI to SR", MN_ORSR, 1, false, 0, imm1, kNoReg, am_none, kNoReg, 0, 0, 2},
	{0x0C3A, "CMPI.B #,(d16,PC) (68020)", MN_CMP, 0, false, 0, Immd, kNoReg, PC16, kNoReg, 2, 0, 0},
	{0x0800, "BTST #,D0 is long", MN_BTST, 2, false, 0, imm1, kNoReg, Dreg, 0, 0, 0, 0},
	{0x0810, "BTST #,(A0) is byte", MN_BTST, 0, false, 0, imm1, kNoReg, Aind, 0, 0, 0, 0},
	{0x0308, "MOVEP.W (d16,A0),D1", MN_MVPMR, 1, false, 0, Ad16, 0, Dreg, 1, 0, 5, 0},
	{0x0CFC, "CAS2.W", MN_CAS2, 1, false, 0, imm2, kNoReg, am_none, kNoReg, 2, 5, 0},
	{0x06D0, "CALLM (A0)", MN_CALLM, 2, true, 0, Aind, 0, am_none, kNoReg, 2, 3, 0},
	// lines 1-3: MOVE and MOVEA
	{0x1200, "MOVE.B D0,D1", MN_MOVE, 0, false, 0, Dreg, 0, Dreg, 1, 0, 0, 0},
	{0x2A03, "MOVE.L D3,D5", MN_MOVE, 2, false, 0, Dreg, 3, Dreg, 5, 0, 0, 0},
	{0x2040, "MOVEA.L D0,A0", MN_MOVEA, 2, false, 0, Dreg, 0, Areg, 0, 0, 0, 0},
	{0x33FC, "MOVE.W #,(xxx).L", MN_MOVE, 1, false, 0, Immd, kNoReg, absl, kNoReg, 0, 0, 0},
	// line 4: miscellaneous
	{0x4E75, "RTS", MN_RTS, 2, true, 0, am_none, kNoReg, am_none, kNoReg, 0, 0, 0},
	{0x4E71, "NOP", MN_NOP, 2, true, 0, am_none, kNoReg, am_none, kNoReg, 0, 0, 0},
	{0x40C0, "MOVE SR,D0", MN_MVSR2, 1, false, 0, Dreg, 0, am_none, kNoReg, 0, 0, 1},
	{0x42C0, "MOVE CCR,D0 (68010)", MN_MVSR2, 0, false, 0, Dreg, 0, am_none, kNoReg, 1, 0, 0},
	{0x4E7A, "MOVEC (68010)", MN_MOVEC2, 2, true, 0, imm1, kNoReg, am_none, kNoReg, 1, 0, 2},
	{0x4E4F, "TRAP #15", MN_TRAP, 2, true, 0, immi, 15, am_none, kNoReg, 0, 0, 0},
	{0x4ED0, "JMP (A0)", MN_JMP, 2, true, 0, Aind, 0, am_none, kNoReg, 0, 0, 0},
	{0x4CD8, "MOVEM.L (A0)+,list", MN_MVMEL, 2, false, 0, imm1, kNoReg, Aipi, 0, 0, 0, 0},
	{0x49C0, "EXTB.L D0 (68020)", MN_EXT, 0, false, 0, Dreg, 0, am_none, kNoReg, 2, 0, 0},
	// line 5: quick arithmetic, Scc, DBcc
	{0x5040, "ADDQ.W #8,D0", MN_ADD, 1, false, 0, immi, 8, Dreg, 0, 0, 0, 0},
	{0x5E48, "ADDQ.W #7,A0", MN_ADDA, 1, false, 0, immi, 7, Areg, 0, 0, 0, 0},
	{0x51C8, "DBRA D0", MN_DBcc, 1, false, 1, Dreg, 0, imm1, kNoReg, 0, 0, 0},
	{0x57C0, "SEQ D0", MN_Scc, 0, false, 7, Dreg, 0, am_none, kNoReg, 0, 0, 0},
	// line 6: branches
	{0x6100, "BSR.W", MN_BSR, 1, false, 0, imm1, kNoReg, am_none, kNoReg, 0, 0, 0},
	{0x6101, "BSR.B +1", MN_BSR, 0, false, 0, immi, 1, am_none, kNoReg, 0, 0, 0},
	{0x60FF, "BRA.L", MN_Bcc, 2, false, 0, imm2, kNoReg, am_none, kNoReg, 0, 0, 0},
	{0x67FE, "BEQ.B -2", MN_Bcc, 0, false, 7, immi, 0xFE, am_none, kNoReg, 0, 0, 0},
	// line 7: MOVEQ
	{0x72FF, "MOVEQ #-1,D1", MN_MOVE, 2, false, 0, immi, 0xFF, Dreg, 1, 0, 0, 0},
	// lines 8-D: two-operand arithmetic
	{0x8108, "SBCD -(A0),-(A0)", MN_SBCD, 0, false, 0, Apdi, 0, Apdi, 0, 0, 0, 0},
	{0x80FC, "DIVU.W #,D0", MN_DIVU, 1, false, 0, Immd, kNoReg, Dreg, 0, 0, 0, 0},
	{0x9048, "SUB.W A0,D0", MN_SUB, 1, false, 0, Areg, 0, Dreg, 0, 0, 0, 0},
	{0xB30F, "CMPM.B (A7)+,(A1)+", MN_CMPM, 0, false, 0, Aipi, 7, Aipi, 1, 0, 0, 0},
	{0xC188, "EXG D0,A0", MN_EXG, 2, false, 0, Dreg, 0, Areg, 0, 0, 0, 0},
	{0xD3C8, "ADDA.L A0,A1", MN_ADDA, 2, false, 0, Areg, 0, Areg, 1, 0, 0, 0},
	// line E: shifts and bit fields
	{0xE000, "ASR.B #8,D0", MN_ASR, 0, false, 0, immi, 8, Dreg, 0, 0, 0, 0},
	{0xE3A9, "LSL.L D1,D1", MN_LSL, 2, false, 0, Dreg, 1, Dreg, 1, 0, 0, 0},
	{0xE7D0, "ROL.W (A0)", MN_ROLW, 1, false, 0, Aind, 0, am_none, kNoReg, 0, 0, 0},
	{0xE8C0, "BFTST D0 (68020)", MN_BFTST, 2, true, 0, imm1, kNoReg, Dreg, 0, 2, 0, 0},
	// line F: coprocessor, caches, MMU
	{0xF23A, "FPP (d16,PC)", MN_FPP, 2, true, 0, imm1, kNoReg, PC16, kNoReg, 2, 0, 0},
	{0xF2BF, "FBcc.W #63", MN_FBcc, 2, true, 0, immi, 63, imm1, kNoReg, 2, 0, 0},
	{0xF2C0, "FBcc.L #0", MN_FBcc, 2, true, 0, immi, 0, imm2, kNoReg, 2, 0, 0},
	{0xF4C8, "CINVL both caches,A0", MN_CINVL, 2, true, 0, immi, 3, Areg, 0, 4, 0, 2},
	{0xF548, "PTESTW (A0)", MN_PTESTW, 2, true, 0, Aind, 0, am_none, kNoReg, 4, 5, 2},
	{0xF620, "MOVE16 (A0)+,(Ax)+", MN_MOVE16, 2, true, 0, Aipi, 0, Aipi, 0, 4, 0, 0},
	{0xF000, "68030 MMU op D0", MN_MMUOP030, 2, true, 0, Dreg, 0, imm1, kNoReg, 3, 4, 2},
	{0xF800, "LPSTOP", MN_LPSTOP, 2, true, 0, imm1, kNoReg, am_none, kNoReg, 5, 0, 2},
};

// Compares whole records. The checks are EXPECTs, so one run reports each wrong field of each
// case, with the case's text from the trace.
TEST_F(DecodedTable, DecodesOpcodesAcrossEveryLine)
{
	for (const DecodeCase &c : kDecodeCases) {
		SCOPED_TRACE(c.what);
		const DecodedInstruction &d = At(c.opcode);
		EXPECT_EQ(d.mnemonic, c.mnemonic);
		EXPECT_EQ(static_cast<int>(d.size), c.size);
		EXPECT_EQ(d.unsized, c.unsized);
		EXPECT_EQ(static_cast<int>(d.cond), c.cond);
		EXPECT_EQ(static_cast<int>(d.src_mode), c.src_mode);
		EXPECT_EQ(d.src_reg, c.src_reg);
		EXPECT_EQ(static_cast<int>(d.dst_mode), c.dst_mode);
		EXPECT_EQ(d.dst_reg, c.dst_reg);
		EXPECT_EQ(static_cast<int>(d.min_level), c.min_level);
		EXPECT_EQ(static_cast<int>(d.unimpl_level), c.unimpl_level);
		EXPECT_EQ(static_cast<int>(d.privilege), c.privilege);
	}
}

// Checks where a handler finds its operand in the opcode: a position is the lowest bit of the
// field. In 0x2A03 bits 2-0 hold 3 (position 0) and bits 11-9 hold 5 (position 9), which gives D3
// and D5.
TEST_F(DecodedTable, OperandFieldPositionsAndImmediateKinds)
{
	struct Case {
		uint16_t opcode;
		// -1 means that no opcode bits select the operand. It does not mean that the operand is
		// absent: 0x33FC has two operands and -1 for both.
		int src_pos, dst_pos;
		int src_imm_kind;
		// Whether the operand exists at all, independent of its position. MOVE16 has a destination
		// (dst_used) whose register is not in the opcode (dst_pos -1).
		bool src_used, dst_used;
	};
	constexpr Case cases[] = {
		{0x2A03, 0, 9, IMM_KIND_NONE, true, true},     // MOVE: S at bits 0-2, D at 9-11
		{0x7000, 0, 9, IMM_KIND_DATA8, true, true},    // MOVEQ data byte
		{0x6101, 0, -1, IMM_KIND_DATA8, true, false},  // branch displacement replaces the data byte
		{0x5040, 9, 0, IMM_KIND_QUICK, true, true},    // quick value in bits 9-11
		{0x4E40, 0, -1, IMM_KIND_TRAP, true, false},
		{0x4848, 0, -1, IMM_KIND_BKPT, true, false},
		{0xF280, 0, -1, IMM_KIND_FPU_COND, true, true},
		{0xF408, 6, 0, IMM_KIND_CACHE, true, true},
		{0xF620, 0, -1, IMM_KIND_NONE, true, true},    // (Ax)+ of MOVE16 has no register field
		{0x4E75, -1, -1, IMM_KIND_NONE, false, false}, // no operands
		{0x33FC, -1, -1, IMM_KIND_NONE, true, true},   // immediate and absolute: no register
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
		const DecodedInstruction &d = At(c.opcode);
		EXPECT_EQ(d.src_pos, c.src_pos);
		EXPECT_EQ(d.dst_pos, c.dst_pos);
		EXPECT_EQ(static_cast<int>(d.src_imm_kind), c.src_imm_kind);
		EXPECT_EQ(d.src_used, c.src_used);
		EXPECT_EQ(d.dst_used, c.dst_used);
	}
}

// Opcodes that no definition may claim, because of a forbidden operand mode, a bad size field or
// an unassigned pattern. They must come out of both passes as illegal and unmerged.
TEST_F(DecodedTable, RejectedOpcodesAreNoInstruction)
{
	struct Case {
		uint16_t opcode;
		const char *why;
	};
	constexpr Case cases[] = {
		{0x003A, "ORI with a PC-relative destination"},
		{0x003B, "ORI with a PC-relative destination"},
		{0x0008, "ORI.B to an address register (cartridge hook opcode)"},
		{0x000A, "cartridge hook opcode"},
		{0x000C, "cartridge hook opcode"},
		{0x00C0, "size field 3"},
		{0x1008, "MOVE.B from an address register"},
		{0x1040, "MOVE.B to an address register"},
		{0x37C0, "MOVE to (d8,PC,Xn)"},
		{0x203D, "mode 7 with register field 5"},
		{0x5008, "ADDQ.B to an address register"},
		{0x7100, "MOVEQ with bit 8 set"},
		{0x4AFC, "ILLEGAL (mnemonic id 0)"},
		{0xA000, "line A"},
		{0xFFFF, "unassigned line F"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.why);
		EXPECT_EQ(At(c.opcode).mnemonic, MN_ILLEGAL) << std::hex << c.opcode;
		// A base also has merged_opcode -1, so this value alone does not mark an opcode with a
		// handler; the mnemonic has to be looked at too.
		EXPECT_EQ(At(c.opcode).merged_opcode, -1);
	}
}

// Pins the merge result as totals. A new definition, or a change to what may be merged, moves
// these numbers, and the level rows show at which CPU level it happened.
TEST_F(DecodedTable, MergeLeavesTheDocumentedNumberOfHandlers)
{
	EXPECT_EQ(functions_, 1870);

	// Each level's table lists the bases valid there; the last row of each
	struct Level {
		int level;
		// Cumulative: a level counts its own bases and those of the levels below. Level 5 has 1870
		// against 1867 for level 4, so three bases are new there, and its total equals functions_.
		int bases;
		// The highest base opcode valid at the level, for example MOVE16 at level 4 and LPSTOP at
		// level 5.
		uint16_t last_opcode;
	};
	constexpr Level levels[] = {
		// The 68010: 1552 bases and the 21 of MOVES, which came with the 68010.
		{0, 1541, 0xE7F9}, {1, 1573, 0xE7F9}, {2, 1827, 0xF37B},
		{3, 1836, 0xF37B}, {4, 1867, 0xF620}, {5, 1870, 0xF800},
	};
	for (const Level &l : levels) {
		int bases = 0;
		uint32_t last = 0;
		for (uint32_t op = 0; op < OPCODE_COUNT; op++) {
			const DecodedInstruction &d = At(op);
			// Illegal opcodes also carry -1 and would be counted as bases without the mnemonic
			// check. The other two conditions drop the borrowers and the instructions of later
			// CPUs.
			if (d.mnemonic != MN_ILLEGAL && d.merged_opcode == -1 && static_cast<int>(d.min_level) <= l.level) {
				bases++;
				// Opcodes are visited in rising order, so the value left after the loop is the
				// highest base.
				last = op;
			}
		}
		EXPECT_EQ(bases, l.bases) << "level " << l.level;
		EXPECT_EQ(last, l.last_opcode) << "level " << l.level;
	}
}

// In these cases the base is the lowest opcode of its group. ADDQ.W #1 points at 0x5040, whose
// quick field 0 means 8, and BRA.B starts at 0x6001 because displacement 0 selects the word form.
TEST_F(DecodedTable, MergedOpcodesPointAtTheirBase)
{
	struct Case {
		uint16_t opcode;
		// The opcode whose handler is borrowed, or -1 for an opcode that keeps its own.
		int merged;
	};
	constexpr Case cases[] = {
		{0x2A03, 0x2000}, // MOVE.L D3,D5 -> MOVE.L D0,D0
		{0x2040, -1},     // MOVEA.L D0,A0: another mnemonic, its own base
		{0x5240, 0x5040}, // ADDQ.W #1,D0 -> ADDQ.W #8,D0
		{0x5040, -1},
		{0xF448, 0xF408}, // CINVL: cache scope merged
		{0xF4C8, 0xF408},
		{0x70FF, 0x7000}, // MOVEQ data byte
		{0x60FE, 0x6001}, // Bcc.B displacement
		{0x6000, -1},     // BRA.W
		{0x6100, -1},     // BSR.W
		{0x4E4F, 0x4E40}, // TRAP vector
		{0x0C3A, -1},     // CMPI to (d16,PC): its own mode
		{0x4E75, -1},     // RTS keeps its own handler
	};
	for (const Case &c : cases)
		EXPECT_EQ(At(c.opcode).merged_opcode, c.merged) << std::hex << c.opcode;
}

// The source field varies over its kind's width, the register fields over
// 8 values: the number of opcodes that borrow one base's handler.
TEST_F(DecodedTable, MergeVariesEachFieldOverItsWidth)
{
	struct Case {
		uint16_t base;
		const char *what;
		// The base itself is not counted, hence the -1 in the products: MOVE.L Dn,Dn has 8 x 8 =
		// 64 opcodes and 63 borrowers. ORI.B has only 7, since its immediate is in an extension
		// word and does not vary the opcode.
		int borrowers;
	};
	constexpr Case cases[] = {
		{0x7000, "MOVEQ: 256 data values x 8 registers", 256 * 8 - 1},
		{0x6001, "BRA.B: displacements 1-0xFE", 0xFE - 1},
		{0x4E40, "TRAP: 16 vectors", 15},
		{0xF280, "FBcc.W: 64 conditions", 63},
		{0xF408, "CINVL: 4 scopes x 8 registers", 4 * 8 - 1},
		{0x2000, "MOVE.L Dn,Dn", 63},
		{0x4E75, "RTS", 0},
		{0x0000, "ORI.B #,Dn", 7},
	};
	// Indexed by base opcode and filled in one pass over the table, so each case below is a single
	// lookup.
	std::vector<int> borrowers(OPCODE_COUNT, 0);
	for (uint32_t op = 0; op < OPCODE_COUNT; op++)
		if (At(op).merged_opcode >= 0)
			borrowers[At(op).merged_opcode]++;
	for (const Case &c : cases)
		EXPECT_EQ(borrowers[c.base], c.borrowers) << c.what;
}

// The rule that makes sharing a handler possible: a borrower may differ from its base in register
// numbers or immediate data, but not in instruction, size, operand modes or CPU levels.
TEST_F(DecodedTable, EveryMergedOpcodeSharesItsBasesInstruction)
{
	for (uint32_t op = 0; op < OPCODE_COUNT; op++) {
		const DecodedInstruction &d = At(op);
		// Skips the bases and the illegal opcodes, which both hold -1.
		if (d.merged_opcode < 0)
			continue;
		// ASSERT stops at the first bad opcode; a broken merge would otherwise print thousands of
		// failures.
		ASSERT_NE(d.mnemonic, MN_ILLEGAL) << std::hex << op;
		// One step must reach the base. If the base were itself a borrower, code that follows
		// merged_opcode once would land on an opcode without its own handler.
		const DecodedInstruction &base = At(static_cast<uint32_t>(d.merged_opcode));
		ASSERT_EQ(base.merged_opcode, -1) << std::hex << op; // no chains
		ASSERT_EQ(base.mnemonic, d.mnemonic) << std::hex << op;
		ASSERT_EQ(base.size, d.size) << std::hex << op;
		ASSERT_EQ(base.src_mode, d.src_mode) << std::hex << op;
		ASSERT_EQ(base.dst_mode, d.dst_mode) << std::hex << op;
		ASSERT_EQ(base.min_level, d.min_level) << std::hex << op;
		ASSERT_EQ(base.unimpl_level, d.unimpl_level) << std::hex << op;
	}
}

// Ids are written as plain numbers here, so a renumbering of the mnemonics shows up even if the
// MN_ constants move along with the table.
TEST(Mnemonics, TableIdsAndAliases)
{
	struct Case {
		const char *name;
		int id;
		const char *alias;
	};
	constexpr Case cases[] = {
		{"ILLEGAL", 0, ""}, {"OR", 1, ""},       {"CHK", 80, ""},      {"NOP", 43, ""},
		{"RESET", 42, ""},  {"RTS", 49, ""},     {"MVMEL", 37, "MOVEM"}, {"MVMLE", 38, "MOVEM"},
		{"MOVE2C", 83, "MOVEC"}, {"MOVEC2", 82, "MOVEC"}, {"FBcc", 108, ""}, {"LPSTOP", 127, ""},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(mnemonic_lookup(c.name, static_cast<int>(strlen(c.name))), c.id) << c.name;
		// Without this flag a name missing from the table would pass, as the alias check inside
		// the loop would simply not run.
		bool found = false;
		for (const MnemonicEntry &row : mnemonic_table)
			if (row.id == c.id && std::string(row.name) == c.name) {
				EXPECT_STREQ(row.alias, c.alias) << c.name;
				found = true;
				break;
			}
		EXPECT_TRUE(found) << c.name;
	}
	EXPECT_EQ(mnemonic_lookup("MOVE", 4), MN_MOVE); // not MOVEA, MOVE16 ...
	EXPECT_EQ(mnemonic_lookup("NOSUCH", 6), -1);
	EXPECT_STREQ(mnemonic_table.back().name, "");
	// The number of definitions that expand into the whole opcode table; it changes with each
	// definition added or removed.
	EXPECT_EQ(instruction_definition_count, 230);
}

// Internal errors of faulty definitions, through an error function that returns
std::vector<int> ErrorLines;
std::string ErrorFile;
// Stands in for the default error function, which aborts. Because this one returns, the builders
// have to give up by themselves and report failure through their result. Lines pile up over calls,
// so tests clear ErrorLines before they count.
void RecordError(const char *file, int line)
{
	ErrorFile = file;
	ErrorLines.push_back(line);
}

// Decodes one faulty definition at a time and expects one report with the right code.
TEST(ReadcpuErrors, FaultyDefinitionsReportTheirLine)
{
	struct Case {
		InstructionDefinition def;
		int line;
	};
	// Each row is sound up to its fault, so that decoding gets as far as the check under test:
	// "NOP Dr,Dq" needs a good source before its destination is looked at. In the last row two
	// operands are valid and the third is reported as a bad destination.
	const Case cases[] = {
		{InstrDef("0100111001110001", "NOSUCH"), READCPU_NO_MNEMONIC},
		{InstrDef("0100111001110001", "NOP.Q"), READCPU_BAD_SIZE_LETTER},
		{InstrDef("0100111001110001", "NOP.z"), READCPU_BAD_SIZE_FIELD},
		{InstrDef("11100000000000ff", "ASf.W"), READCPU_BAD_DIRECTION},
		{InstrDef("0100000000sssSSS", "NEGX.B s[!Xreg]"), READCPU_BAD_MODE_NAME},
		{InstrDef("0100111001110rrr", "NOP Dq"), READCPU_BAD_SRC_DREG},
		{InstrDef("0100111001110rrr", "NOP Aq"), READCPU_BAD_SRC_AREG},
		{InstrDef("0100111001110rrr", "NOP Dr,Dq"), READCPU_BAD_DST_DREG},
		{InstrDef("0100111001110rrr", "NOP Dr,Aq"), READCPU_BAD_DST_AREG},
		{InstrDef("0100111001110001", "NOP #q"), READCPU_BAD_SRC_IMM},
		{InstrDef("0100111001110001", "NOP #1,#q"), READCPU_BAD_DST_IMM},
		{InstrDef("0100111001110001", "NOP Q"), READCPU_BAD_SRC_OPERAND},
		{InstrDef("0100111001110001", "NOP #1,Q"), READCPU_BAD_DST_OPERAND},
		{InstrDef("0100111001110001", "NOP #1,#2,#1"), READCPU_BAD_DST_OPERAND},
	};
	std::vector<DecodedInstruction> table(OPCODE_COUNT);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.def.text);
		ErrorLines.clear();
		// The span presents the single definition as a table of one row.
		EXPECT_FALSE(readcpu_decode(std::span(&c.def, 1), table.data(), RecordError));
		// Exactly one report, even where the pattern covers eight opcodes (rrr): decoding stops at
		// the first error. The check also guards the index below.
		ASSERT_EQ(ErrorLines.size(), 1u);
		EXPECT_EQ(ErrorLines[0], c.line);
		EXPECT_EQ(ErrorFile, "src/cpu/readcpu.cpp");
	}
}

// NOP decodes without operands, so the test writes a source operand with an unknown immediate kind
// into its record between the two passes. The merge must then report it and return -1 instead of a
// handler count.
TEST(ReadcpuErrors, MergeRefusesImmediateKind6)
{
	std::vector<DecodedInstruction> table(OPCODE_COUNT);
	const InstructionDefinition nop = InstrDef("0100111001110001", "NOP");
	ASSERT_TRUE(readcpu_decode(std::span(&nop, 1), table.data(), RecordError));
	table[0x4E71].src_pos = 0;
	table[0x4E71].src_imm_kind = 6;
	table[0x4E71].src_used = 1;
	ErrorLines.clear();
	EXPECT_EQ(readcpu_merge(table.data(), RecordError), -1);
	EXPECT_EQ(ErrorLines, std::vector<int>{READCPU_BAD_IMM_KIND});
}

TEST(ReadcpuErrors, ParseModeNamesTheTwelveModes)
{
	// The mode parser takes no error function as a parameter and reports through this global hook,
	// so the test swaps it. The checks that follow are EXPECTs, so a failure still reaches the
	// line that puts the hook back.
	ReadcpuErrorFunc saved = readcpu_error_hook;
	readcpu_error_hook = RecordError;
	ErrorLines.clear();
	EXPECT_EQ(readcpu_parse_mode("Dreg"), Dreg);
	EXPECT_EQ(readcpu_parse_mode("PC8r,Immd]"), PC8r); // four letters compared
	EXPECT_EQ(readcpu_parse_mode("Immd"), Immd);
	EXPECT_TRUE(ErrorLines.empty());
	// Three letters are too few to match, which gives -1 and one report; the list was still empty
	// up to here.
	EXPECT_EQ(readcpu_parse_mode("Dre"), -1);
	EXPECT_EQ(ErrorLines, std::vector<int>{READCPU_BAD_MODE_NAME});
	readcpu_error_hook = saved;
}

// The call runs in a child process, whose standard error is matched against the pattern.
// Googletest runs suites named *DeathTest before the others.
TEST(ReadcpuErrorsDeathTest, DefaultErrorPrintsAndAborts)
{
	EXPECT_DEATH(readcpu_default_error("src/cpu/readcpu.cpp", READCPU_NO_MNEMONIC),
	             "Internal error; file src/cpu/readcpu.cpp, line 711");
}

// A later definition overrides an earlier one; a rejected opcode keeps the earlier record.
TEST(ReadcpuDecode, LaterDefinitionsOverride)
{
	// The order is the point. LINK claims 0x4E70-0x4E77, RTS then takes 0x4E71, and TST.B Ar comes
	// last to show that a rejected opcode does not wipe the record already there.
	const InstructionDefinition defs[] = {
		InstrDef("0100111001110rrr", "LINK.W Ar,#1"),
		InstrDef("0100111001110001", "RTS"),      // overrides one LINK opcode
		InstrDef("0100111001110rrr", "TST.B Ar"), // byte access to An: rejected everywhere
	};
	std::vector<DecodedInstruction> table(OPCODE_COUNT);
	// A rejected operand mode is no error: decoding carries on and still returns true.
	ASSERT_TRUE(readcpu_decode(defs, table.data(), RecordError));
	EXPECT_EQ(table[0x4E70].mnemonic, MN_LINK);
	EXPECT_EQ(table[0x4E71].mnemonic, MN_RTS);
	EXPECT_EQ(table[0x4E72].mnemonic, MN_LINK);
	EXPECT_EQ(table[0x4E72].src_mode, Areg);
	// The register comes from the rrr field: the low three bits of 0x4E72 are 2, so A2.
	EXPECT_EQ(table[0x4E72].src_reg, 2);
	EXPECT_EQ(table[0x4E72].src_pos, 0);
	EXPECT_EQ(table[0x4E72].dst_mode, imm1);
	// The first opcode past the pattern, with bit 3 set; no definition covers it, so it stays
	// illegal.
	EXPECT_EQ(table[0x4E78].mnemonic, MN_ILLEGAL);
}

// The core's own table: built into one block, replaced by each build.
TEST(ReadcpuBuild, BuildsAndMergesTheCoreTable)
{
	DecodedInstruction *saved = decoded_instruction_table;
	// The build frees the table it finds, so the saved one has to be out of its reach until the
	// end of the test.
	decoded_instruction_table = nullptr;
	readcpu_build_table();
	ASSERT_NE(decoded_instruction_table, nullptr);
	readcpu_merge_table();
	EXPECT_EQ(readcpu_function_count, 1870);
	EXPECT_EQ(decoded_instruction_table[0x4E75].mnemonic, MN_RTS);
	EXPECT_EQ(decoded_instruction_table[0xA000].merged_opcode, -1);
	readcpu_build_table(); // the previous block is freed first (the sanitizers check)
	// The rebuilt records are unmerged again, so each build needs its own merge. The same count
	// afterwards shows that nothing carries over from the first round.
	readcpu_merge_table();
	EXPECT_EQ(readcpu_function_count, 1870);
	readcpu_free_table();
	EXPECT_EQ(decoded_instruction_table, nullptr);
	// Hands the earlier table back to the core, for code that runs after this test.
	decoded_instruction_table = saved;
}

} // namespace
