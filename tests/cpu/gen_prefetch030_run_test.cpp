// The prefetch 68030 handlers run on the recording bus with the 68030's
// buffer and instruction cache (prefetch020_bus.h, Prefetch030Bus): the
// published count of every instruction group with its data accesses in
// order, and the steps of the published sequences: the next word fetched
// before a destination write, the stream across a long boundary, the
// privilege test, the flow paths and their counts, the exceptions and
// their frames, the MMU instructions, the line-A and illegal opcodes.
// Departures from the published sequences, each shown here: a branch
// not taken refills through the 68030's instruction cache; RTE leaves a
// frame of an unknown format on the stack; CALLM, RTM and BKPT take the
// illegal instruction with PC at the instruction; a refused MMU operation
// leaves its address register as it was.
#include <functional>

#include "cpu/exceptions.h"
#include "cpu/m68kcore.h"
#include "generated_output.h"
#include "prefetch020_bus.h"
#include "prefetch030_handlers.h"

namespace {

constexpr uint32_t DATA = 0x2000;  // A0: the operands
constexpr uint32_t DATA2 = 0x3000; // A1: the second operands
constexpr uint32_t FRAME = 0x2800; // A6: LINK's frame pointer
constexpr uint32_t STACK = 0x8000; // A7, the interrupt stack
// Where exception n leads: every vector has a handler address of its own.
constexpr uint32_t Vector(int n) { return 0x6000 + 8 * static_cast<uint32_t>(n); }

class Prefetch030Run : public Prefetch030Bus {
protected:
	// PlaceWithNop(), supervisor state with mask 7 and A7 at STACK, every
	// vector set; A0, A1 and A6 at their operands, D1 = $10 (the index of
	// the indexed operands: brief word $1010 is (16,An,D1.W)), D0 = $50,
	// D2 = 0; the operands' words all $0001.
	static void Start(const std::vector<uint16_t> &words)
	{
		PlaceWithNop(words);
		regs.s = 1;
		regs.m = 0;
		regs.t1 = regs.t0 = 0;
		regs.imask = 7;
		regs.regs[15] = STACK;
		regs.isp = STACK;
		for (int n = 2; n < 64; n++)
			SetLong(4 * n, Vector(n));
		for (uint32_t a = DATA - 0x100; a < DATA2 + 0x100; a += 2)
			SetWord(a, 0x0001);
		SetRegs({{0, 0x50}, {1, 0x10}, {2, 0}, {8, DATA}, {9, DATA2}, {14, FRAME}});
	}
	// Exception n was taken: its handler runs, and its frame on the
	// supervisor stack holds `pc`.
	static void ExpectException(int n, uint32_t pc)
	{
		EXPECT_EQ(regs.pc, Vector(n));
		EXPECT_EQ(Word(regs.regs[15] + 6) & 0xFFF, 4 * n);
		EXPECT_EQ(StackedPc(), pc);
	}
	static void RunCounts(const std::vector<CountRow> &rows)
	{
		for (const CountRow &c : rows) {
			SCOPED_TRACE(c.name);
			ASSERT_NE(opcode_handler_table[c.words[0]], m68k_handler_illegal);
			Start(c.words);
			ExpectCounts(c);
		}
	}
};

// The declared count of each form, returned on its only path, with its
// data accesses: the transfer rule (4 per 16-bit transfer, else 4 per
// instruction word), 2 more for -(An) in the effective-address field, and
// each group's own terms.
TEST_F(Prefetch030Run, MoveCounts)
{
	RunCounts({
		{"MOVE.B D1,D0", {0x1001}, "", 4},
		{"MOVE.W A1,D0", {0x3009}, "", 4},
		{"MOVE.L D1,(A1)", {0x2281}, "wl", 8},
		{"MOVE.B (A0),D0", {0x1010}, "rb", 4},
		{"MOVE.L (A0),D0", {0x2010}, "rl", 8},
		{"MOVE.B -(A0),D0", {0x1020}, "rb", 6},
		{"MOVE.L -(A0),D0", {0x2020}, "rl", 10},
		{"MOVE.B (A0),(A1)", {0x1290}, "rb wb", 8},
		{"MOVE.L (A0),(A1)", {0x2290}, "rl wl", 16},
		{"MOVE.W -(A0),(A1)", {0x32A0}, "rw ww", 10},
		{"MOVE.L -(A0),-(A1)", {0x2320}, "rl wl", 18},
		{"MOVE.B D0,-(A1)", {0x1300}, "wb", 4},
		{"MOVE.B #imm,D0", {0x103C, 0x0012}, "", 4},
		{"MOVE.W #imm,D0", {0x303C, 0x1234}, "", 8},
		{"MOVE.L #imm,D0", {0x203C, 0x1234, 0x5678}, "", 12},
		{"MOVE.B #imm,(A1)", {0x12BC, 0x0012}, "wb", 8},
		{"MOVE.W #imm,(A1)", {0x32BC, 0x1234}, "ww", 4},
		{"MOVE.L #imm,(xxx).L", {0x23FC, 0x1234, 0x5678, 0x0000, 0x3000}, "wl", 8},
		{"MOVE.W (d8,A0,D1.W),(d16,A1)", {0x3370, 0x1010, 0x0010}, "rw ww", 8},
		{"MOVE.B (d8,PC,D1.W),(d8,A1,D1.W)", {0x13BB, 0x1010, 0x1010}, "rb wb", 8},
		{"MOVEA.W (A0),A1", {0x3250}, "rw", 4},
		{"MOVEA.L -(A0),A1", {0x2260}, "rl", 10},
		{"MOVEA.W #imm,A1", {0x327C, 0x1234}, "", 8},
		{"MOVEQ #1,D0", {0x7001}, "", 4},
	});
}

TEST_F(Prefetch030Run, ImmediateAndBitCounts)
{
	RunCounts({
		{"ORI.B #imm,D0", {0x0000, 0x0012}, "", 4},
		{"ORI.B #imm,(A0)", {0x0010, 0x0012}, "rb wb", 12},
		{"ORI.B #imm,-(A0)", {0x0020, 0x0012}, "rb wb", 14},
		{"ANDI.W #imm,(A0)", {0x0250, 0x1234}, "rw ww", 8},
		{"EORI.W #imm,-(A0)", {0x0A60, 0x1234}, "rw ww", 10},
		{"SUBI.L #imm,D0", {0x0480, 0x0000, 0x0001}, "", 12},
		{"ADDI.L #imm,(A0)", {0x0690, 0x0000, 0x0001}, "rl wl", 16},
		{"ADDI.L #imm,-(A0)", {0x06A0, 0x0000, 0x0001}, "rl wl", 18},
		{"SUBI.B #imm,(d8,A0,D1.W)", {0x0430, 0x0001, 0x1010}, "rb wb", 12},
		{"CMPI.B #imm,(A0)", {0x0C10, 0x0012}, "rb", 8},
		{"CMPI.W #imm,D0", {0x0C40, 0x1234}, "", 8},
		{"CMPI.W #imm,(A0)", {0x0C50, 0x1234}, "rw", 4},
		{"CMPI.W #imm,(d16,PC)", {0x0C7A, 0x1234, 0x0010}, "rw", 4},
		{"CMPI.L #imm,-(A0)", {0x0CA0, 0x0000, 0x0001}, "rl", 10},
		{"ORI #imm,CCR", {0x003C, 0x0000}, "", 8},
		{"ANDI #imm,SR", {0x027C, 0x2700}, "", 8},
		{"EORI #imm,SR", {0x0A7C, 0x0000}, "", 8},
		{"BTST D1,D0", {0x0300}, "", 4},
		{"BTST D1,(A0)", {0x0310}, "rb", 4},
		{"BTST D1,-(A0)", {0x0320}, "rb", 6},
		{"BTST D1,#imm", {0x033C, 0x00FF}, "", 4},
		{"BCHG D1,(A0)", {0x0350}, "rb wb", 8},
		{"BSET D1,-(A0)", {0x03E0}, "rb wb", 10},
		{"BTST #n,D0", {0x0800, 0x0003}, "", 8},
		{"BTST #n,(A0)", {0x0810, 0x0003}, "rb", 4},
		{"BCLR #n,(A0)", {0x0890, 0x0003}, "rb wb", 8},
		{"BCHG #n,-(A0)", {0x0860, 0x0003}, "rb wb", 10},
		{"BSET #n,D0", {0x08C0, 0x0003}, "", 8},
		{"MOVEP.W (d16,A0),D0", {0x0108, 0x0010}, "rb rb", 8},
		{"MOVEP.L (d16,A0),D0", {0x0148, 0x0010}, "rb rb rb rb", 16},
		{"MOVEP.W D0,(d16,A0)", {0x0188, 0x0010}, "wb wb", 8},
		{"MOVEP.L D0,(d16,A0)", {0x01C8, 0x0010}, "wb wb wb wb", 16},
	});
}

// CMP2 (CHK2's row, bit 11 clear) by mode, CAS whose comparison fails (a
// read and no write, counted with one), CAS2 likewise, MOVES (-(An) 4 more).
TEST_F(Prefetch030Run, BoundsCompareAndSwapAndMovesCounts)
{
	RunCounts({
		{"CMP2.B (A0),D0", {0x00D0, 0x0000}, "rb rb", 8},
		{"CMP2.W (d16,A0),D0", {0x02E8, 0x0000, 0x0010}, "rw rw", 12},
		{"CMP2.W (d8,A0,D1.W),D0", {0x02F0, 0x0000, 0x1010}, "rw rw", 12},
		{"CMP2.B (d16,PC),D0", {0x00FA, 0x0000, 0x1000}, "rb rb", 12},
		{"CMP2.L (xxx).L,D0", {0x04F9, 0x0000, 0x0000, 0x2000}, "rl rl", 16},
		{"CAS.W D0,D1,(A0)", {0x0CD0, 0x0040}, "rw", 8},
		{"CAS.B D0,D1,-(A0)", {0x0AE0, 0x0040}, "rb", 10},
		{"CAS.L D0,D1,-(A0)", {0x0EE0, 0x0040}, "rl", 18},
		{"CAS2.W", {0x0CFC, 0x8040, 0x9040}, "rw rw", 12},
		{"MOVES.W (A0),D0", {0x0E50, 0x0000}, "rw", 8},
		{"MOVES.B D0,-(A0)", {0x0E20, 0x0800}, "wb", 12},
		{"MOVES.L D0,-(A0)", {0x0EA0, 0x0800}, "wl", 20},
		{"MOVES.L (d8,A0,D1.W),D0", {0x0EB0, 0x0000, 0x1010}, "rl", 16},
	});
}

TEST_F(Prefetch030Run, SingleOperandAndStatusRegisterCounts)
{
	RunCounts({
		{"NEG.B D0", {0x4400}, "", 4},
		{"NEGX.W (A0)", {0x4050}, "rw ww", 8},
		{"NOT.L (A0)+", {0x4698}, "rl wl", 16},
		{"NEG.L -(A0)", {0x44A0}, "rl wl", 18},
		{"NBCD -(A0)", {0x4820}, "rb wb", 10},
		{"CLR.W (A0)", {0x4250}, "ww", 4},
		{"CLR.L -(A0)", {0x42A0}, "wl", 10},
		{"TST.B #imm", {0x4A3C, 0x0012}, "", 4},
		{"TST.W #imm", {0x4A7C, 0x1234}, "", 8},
		{"TST.L #imm", {0x4ABC, 0x1234, 0x5678}, "", 12},
		{"TST.W A0", {0x4A48}, "", 4},
		{"TST.L -(A0)", {0x4AA0}, "rl", 10},
		{"TAS (A0)", {0x4AD0}, "rb wb", 10},
		{"TAS -(A0)", {0x4AE0}, "rb wb", 12},
		{"EXTB.L D0", {0x49C0}, "", 4},
		{"SWAP D0", {0x4840}, "", 4},
		{"MOVE SR,(A0)", {0x40D0}, "ww", 4},
		{"MOVE SR,-(A0)", {0x40E0}, "ww", 6},
		{"MOVE CCR,(A0)", {0x42D0}, "ww", 4},
		{"MOVE (A0),CCR", {0x44D0}, "rw", 8},
		{"MOVE -(A0),CCR", {0x44E0}, "rw", 10},
		{"MOVE #imm,CCR", {0x44FC, 0x001F}, "", 8},
		{"MOVE #imm,SR", {0x46FC, 0x2700}, "", 8},
	});
}

TEST_F(Prefetch030Run, AddressStackAndSystemCounts)
{
	RunCounts({
		{"LEA (A0),A1", {0x43D0}, "", 4},
		{"LEA (d8,A0,D1.W),A1", {0x43F0, 0x1010}, "", 8},
		{"LEA (xxx).L,A1", {0x43F9, 0x0000, 0x2000}, "", 12},
		{"PEA (A0)", {0x4850}, "wl", 8},
		{"PEA (d8,A0,D1.W)", {0x4870, 0x1010}, "wl", 12},
		{"PEA (xxx).L", {0x4879, 0x0000, 0x2000}, "wl", 8},
		{"LINK.W A6,#-8", {0x4E56, 0xFFF8}, "wl", 8},
		{"LINK.L A6,#-8", {0x480E, 0xFFFF, 0xFFF8}, "wl", 8},
		{"UNLK A6", {0x4E5E}, "rl", 8},
		{"CHK.W D1,D2", {0x4581}, "", 4},
		{"CHK.W (A0),D2", {0x4590}, "rw", 10},
		{"CHK.W -(A0),D2", {0x45A0}, "rw", 12},
		{"CHK.W #imm,D2", {0x45BC, 0x0010}, "", 8},
		{"CHK.L (A0),D2", {0x4510}, "rl", 14},
		{"CHK.L -(A0),D2", {0x4520}, "rl", 16},
		{"CHK.L #imm,D2", {0x453C, 0x0000, 0x0010}, "", 12},
		{"TRAPV, V clear", {0x4E76}, "", 4},
		{"MOVE A0,USP", {0x4E60}, "", 4},
		{"MOVE USP,A1", {0x4E69}, "", 4},
		{"NOP", {0x4E71}, "", 4},
		{"MOVEC VBR,D0", {0x4E7A, 0x0801}, "", 8},
		{"MOVEC D0,USP", {0x4E7B, 0x0800}, "", 8},
		{"MOVEM.W D0/D1,(A0)", {0x4890, 0x0003}, "ww ww", 4},
		{"MOVEM.W D0,-(A0)", {0x48A0, 0x8000}, "ww", 6},
		{"MOVEM.L D0/D1,-(A0)", {0x48E0, 0xC000}, "wl wl", 10},
		{"MOVEM.W (A0)+,D0/D1", {0x4C98, 0x0003}, "rw rw", 8},
		{"MOVEM.L (A0)+,D0/D1", {0x4CD8, 0x0003}, "rl rl", 12},
		{"MOVEM.L (d16,PC),D0", {0x4CFA, 0x0001, 0x0010}, "rl", 8},
		{"MULU.L D1,D0", {0x4C01, 0x0000}, "", 8},
		{"MULU.L (A0),D0", {0x4C10, 0x0000}, "rl", 8},
		{"MULS.L -(A0),D0", {0x4C20, 0x0800}, "rl", 10},
		{"MULU.L #imm,D0", {0x4C3C, 0x0000, 0x0000, 0x0002}, "", 16},
		{"DIVU.L (A0),D0", {0x4C50, 0x0000}, "rl", 8},
		{"DIVU.L #imm,D0", {0x4C7C, 0x0000, 0x0000, 0x0002}, "", 16},
	});
}

TEST_F(Prefetch030Run, QuickAndConditionCounts)
{
	RunCounts({
		{"ADDQ.B #1,D0", {0x5200}, "", 4},
		{"ADDQ.W #1,A0", {0x5248}, "", 4},
		{"ADDQ.B #1,(A0)", {0x5210}, "rb wb", 8},
		{"ADDQ.W #1,-(A0)", {0x5260}, "rw ww", 10},
		{"ADDQ.L #1,(A0)", {0x5290}, "rl wl", 16},
		{"SUBQ.L #1,-(A0)", {0x53A0}, "rl wl", 18},
		{"SUBQ.L #1,A0", {0x5388}, "", 4},
		{"SUBQ.W #1,(d8,A0,D1.W)", {0x5370, 0x1010}, "rw ww", 8},
		{"ST D0", {0x50C0}, "", 4},
		{"ST (A0)", {0x50D0}, "wb", 4},
		{"SF -(A0)", {0x51E0}, "wb", 6},
		{"SEQ (xxx).L", {0x57F9, 0x0000, 0x2000}, "wb", 4},
		{"TRAPF.W", {0x51FA, 0x1234}, "", 8},
		{"TRAPF.L", {0x51FB, 0x1234, 0x5678}, "", 12},
		{"TRAPF", {0x51FC}, "", 4},
	});
}

TEST_F(Prefetch030Run, LogicMultiplyDivideAndDecimalCounts)
{
	RunCounts({
		{"OR.B (A0),D0", {0x8010}, "rb", 4},
		{"OR.W #imm,D0", {0x807C, 0x1234}, "", 8},
		{"OR.L (A0),D0", {0x8090}, "rl", 10},
		{"OR.L -(A0),D0", {0x80A0}, "rl", 12},
		{"OR.L #imm,D0", {0x80BC, 0x1234, 0x5678}, "", 12},
		{"OR.B D0,(A0)", {0x8110}, "rb wb", 8},
		{"OR.L D0,-(A0)", {0x81A0}, "rl wl", 18},
		{"AND.W D0,(A0)", {0xC150}, "rw ww", 8},
		{"AND.B #imm,D0", {0xC03C, 0x000F}, "", 4},
		{"EXG D0,A1", {0xC189}, "", 4},
		{"MULU.W D1,D0", {0xC0C1}, "", 58},
		{"MULU.W (A0),D0", {0xC0D0}, "rw", 38},
		{"MULU.W -(A0),D0", {0xC0E0}, "rw", 40},
		{"MULU.W #imm,D0", {0xC0FC, 0x0002}, "", 62},
		{"MULS.W (A0)+,D0", {0xC1D8}, "rw", 38},
		{"DIVU.W D1,D0", {0x80C1}, "", 110},
		{"DIVU.W (A0),D0", {0x80D0}, "rw", 4},
		{"DIVU.W -(A0),D0", {0x80E0}, "rw", 6},
		{"DIVU.W #imm,D0", {0x80FC, 0x0002}, "", 114},
		{"DIVS.W D1,D0", {0x81C1}, "", 142},
		{"DIVS.W (A0),D0", {0x81D0}, "rw", 4},
		{"DIVS.W #imm,D0", {0x81FC, 0x0002}, "", 146},
		{"SBCD D1,D0", {0x8101}, "", 4},
		{"SBCD -(A1),-(A0)", {0x8109}, "rb rb wb", 14},
		{"ABCD -(A1),-(A0)", {0xC109}, "rb rb wb", 14},
		{"PACK D1,D0,#0", {0x8141, 0x0000}, "", 8},
		{"PACK -(A1),-(A0),#0", {0x8149, 0x0000}, "rb rb wb", 8},
		{"UNPK D1,D0,#0", {0x8181, 0x0000}, "", 8},
		{"UNPK -(A1),-(A0),#0", {0x8189, 0x0000}, "rb wb wb", 8},
	});
}

TEST_F(Prefetch030Run, ShiftBitFieldArithmeticAndCompareCounts)
{
	RunCounts({
		{"LSL.L #1,D0", {0xE388}, "", 4},
		{"ASR.W D1,D0", {0xE260}, "", 4},
		{"ASL.W (A0)", {0xE1D0}, "rw ww", 8},
		{"ROR.W -(A0)", {0xE6E0}, "rw ww", 10},
		{"ROXL.W (xxx).L", {0xE5F9, 0x0000, 0x2000}, "rw ww", 8},
		{"BFTST D0{0:8}", {0xE8C0, 0x0008}, "", 8},
		{"BFEXTU (A0){0:8},D2", {0xE9D0, 0x2008}, "rb", 8},
		{"BFEXTU (d8,A0,D1.W){0:8},D2", {0xE9F0, 0x2008, 0x1010}, "rb", 12},
		{"BFCHG (d16,A0){0:8}", {0xEAE8, 0x0008, 0x0010}, "rb wb", 12},
		{"BFTST (d16,PC){0:8}", {0xE8FA, 0x0008, 0x0010}, "rb", 12},
		{"BFSET (xxx).L{0:8}", {0xEEF9, 0x0008, 0x0000, 0x2000}, "rb wb", 16},
		{"BFINS D2,(A0){0:8}", {0xEFD0, 0x2008}, "rb wb", 8},
		{"ADD.L (A0),D0", {0xD090}, "rl", 10},
		{"ADD.W #imm,D0", {0xD07C, 0x0001}, "", 8},
		{"ADDA.W (A0),A1", {0xD2D0}, "rw", 8},
		{"ADDA.W -(A0),A1", {0xD2E0}, "rw", 10},
		{"ADDA.W #imm,A1", {0xD2FC, 0x0001}, "", 8},
		{"ADDA.L (A0),A1", {0xD3D0}, "rl", 10},
		{"ADDA.L #imm,A1", {0xD3FC, 0x0000, 0x0001}, "", 12},
		{"ADD.B D0,(A0)", {0xD110}, "rb wb", 8},
		{"SUB.L D0,-(A0)", {0x91A0}, "rl wl", 18},
		{"ADDX.W D1,D0", {0xD141}, "", 4},
		{"ADDX.W -(A1),-(A0)", {0xD149}, "rw rw ww", 14},
		{"SUBX.L -(A1),-(A0)", {0x9189}, "rl rl wl", 26},
		{"CMP.B (A0),D0", {0xB010}, "rb", 4},
		{"CMP.L -(A0),D0", {0xB0A0}, "rl", 12},
		{"CMPA.W (A0),A1", {0xB2D0}, "rw", 6},
		{"CMPA.W -(A0),A1", {0xB2E0}, "rw", 8},
		{"CMPA.W #imm,A1", {0xB2FC, 0x0001}, "", 8},
		{"CMPA.L (A0),A1", {0xB3D0}, "rl", 10},
		{"CMPM.B (A1)+,(A0)+", {0xB109}, "rb rb", 8},
		{"CMPM.L (A1)+,(A0)+", {0xB189}, "rl rl", 16},
		{"EOR.W D0,(A0)", {0xB150}, "rw ww", 8},
		{"EOR.L D0,-(A0)", {0xB1A0}, "rl wl", 18},
		{"EOR.B D0,D1", {0xB101}, "", 4},
	});
}

// The next opcode word is read before a destination is written (ADDI,
// AND Dn,<ea>, NEG, ADDQ): a write over it leaves IRC with the word as it
// was.
TEST_F(Prefetch030Run, TheNextWordIsFetchedBeforeTheWrite)
{
	const std::vector<uint16_t> forms[] = {{0x0650, 0x0001}, {0xC150}, {0x4450}, {0x5250}};
	for (const std::vector<uint16_t> &words : forms) {
		SCOPED_TRACE(Hex(words[0]));
		Start(words);
		const uint32_t next = CODE + 2 * static_cast<uint32_t>(words.size());
		regs.regs[8] = next;
		Run();
		EXPECT_EQ(regs.irc, 0x4E71);
		EXPECT_NE(Word(next), 0x4E71);
		EXPECT_EQ(regs.pc, next);
	}
}

// An instruction at PC = 4k + 2 whose last extension word and the next
// opcode share a long, and the next instruction after it: each gets its
// own words. MOVE.W #$1234,D0 at $1002, MOVE.L #$89ABCDEF,D1 at $1006,
// NOP at $100C.
TEST_F(Prefetch030Run, WordsAcrossALongBoundary)
{
	Place({0x303C, 0x1234, 0x223C, 0x89AB, 0xCDEF, 0x4E71}, CODE + 2);
	ASSERT_EQ(regs.irc, 0x303C);
	Run();
	EXPECT_EQ(regs.regs[0] & 0xFFFF, 0x1234u);
	EXPECT_EQ(regs.pc, CODE + 6);
	EXPECT_EQ(regs.irc, 0x223C);
	Run();
	EXPECT_EQ(regs.regs[1], 0x89ABCDEFu);
	EXPECT_EQ(regs.pc, CODE + 12);
	EXPECT_EQ(regs.irc, 0x4E71);
}

// The full format with a long base displacement: MOVE.B (d8,A0,D1.W),(A1)
// advances PC by 8 in all.
TEST_F(Prefetch030Run, FullFormatIndexAdvancesPastItsWords)
{
	Start({0x12B0, 0x1130, 0x0000, 0x0100});
	SetByte(DATA + 0x100 + 0x10, 0x5A);
	EXPECT_EQ(Run(), "rb wb");
	EXPECT_EQ(Events()[0].address, DATA + 0x110);
	EXPECT_EQ(Byte(DATA2), 0x5A);
	ExpectPast(CODE, 8);
}

// Privileged instructions in user state change nothing before vector 8;
// the frame holds their own address, the handler returns its count.
TEST_F(Prefetch030Run, PrivilegeViolations)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		int cycles;
	} cases[] = {
		{"ORI #imm,SR", {0x007C, 0x0700}, 8},     {"MOVE (A0),SR", {0x46D0}, 8},
		{"MOVE SR,-(A0)", {0x40E0}, 6},           {"MOVE A0,USP", {0x4E60}, 4},
		{"RESET", {0x4E70}, 4},                   {"STOP", {0x4E72, 0x2000}, 8},
		{"RTE", {0x4E73}, 16},                    {"MOVEC D0,VBR", {0x4E7B, 0x0801}, 8},
		{"MOVES.L D0,-(A0)", {0x0EA0, 0x0800}, 20}, {"PMOVE (A0)+", {0xF018, 0x4200}, 4},
		{"FSAVE -(A0)", {0xF320}, 4},             {"FRESTORE (A0)+", {0xF358}, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		regs.usp = 0x7000;
		regs.sr = 0x0000;
		m68k_apply_sr();
		Run();
		ExpectException(8, CODE);
		EXPECT_EQ(Events()[0].address, STACK - 2); // the exception's own accesses alone
		EXPECT_EQ(regs.regs[8], DATA);
		EXPECT_EQ(regs.usp, 0x7000u);
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// Flow: each path's count and where it leaves PC, IRC and the stack.
TEST_F(Prefetch030Run, BranchPaths)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint16_t nzvc;
		uint32_t pc;
		int cycles;
	} cases[] = {
		{"BEQ.B taken", {0x6710}, 0x4000, CODE + 0x12, 10},
		{"BEQ.B not taken", {0x6710}, 0, CODE + 2, 8},
		{"BEQ.W taken", {0x6700, 0x0010}, 0x4000, CODE + 0x12, 10},
		{"BEQ.W not taken", {0x6700, 0x0010}, 0, CODE + 4, 12},
		{"BEQ.L not taken", {0x67FF, 0x0000, 0x0010}, 0, CODE + 6, 12},
		{"BRA.L", {0x60FF, 0x0000, 0x0010}, 0, CODE + 0x12, 10},
		{"DBF D2, count 5", {0x51CA, 0x0010}, 0, CODE + 0x12, 10},
		{"DBEQ D2, condition holds", {0x57CA, 0x0010}, 0x4000, CODE + 4, 12},
		{"DBT D2", {0x50CA, 0x0010}, 0, CODE + 4, 12},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		SetWord(CODE + 0x12, 0x4E75);
		regs.regs[2] = 5;
		regflags.nzvc = c.nzvc;
		EXPECT_EQ(Run(), "");
		EXPECT_EQ(regs.pc, c.pc);
		EXPECT_EQ(regs.irc, c.pc == CODE + 0x12 ? 0x4E75 : 0x4E71);
		EXPECT_EQ(Cycles(), c.cycles);
	}
	// DBF whose count expires: the low word wraps, the instruction after.
	Start({0x51CA, 0x0010});
	regs.regs[2] = 0x12340000;
	Run();
	EXPECT_EQ(regs.regs[2], 0x1234FFFFu);
	ExpectPast(CODE, 4);
	EXPECT_EQ(regs.instr_pc, CODE + 4);
	EXPECT_EQ(Cycles(), 12);
	// DBF to an odd target: the address error with PC at the target and
	// the count lowered; 12.
	Start({0x51CA, 0x0011});
	regs.regs[2] = 5;
	Run();
	EXPECT_EQ(regs.pc, Vector(3));
	EXPECT_EQ(AddressErrorInfo.fault_e3, CODE + 0x13);
	EXPECT_EQ(regs.regs[2], 4u);
	EXPECT_EQ(Cycles(), 12);
	// Bcc.B to an odd target faults only when taken, PC on the branch.
	Start({0x6711});
	regflags.nzvc = 0x4000;
	Run();
	ExpectException(3, CODE);
	EXPECT_EQ(AddressErrorInfo.fault_e3, CODE + 0x13);
	EXPECT_EQ(Cycles(), 8);
}

TEST_F(Prefetch030Run, SubroutinesAndReturns)
{
	// BSR.W pushes the address after it through the stack's bank: 10.
	Start({0x6100, 0x0010});
	EXPECT_EQ(Run(), "wl");
	EXPECT_EQ(regs.regs[15], STACK - 4);
	EXPECT_EQ(Long(STACK - 4), CODE + 4);
	EXPECT_EQ(regs.pc, CODE + 0x12);
	EXPECT_EQ(Cycles(), 10);
	// BSR to an odd target pushes nothing.
	Start({0x6111});
	regs.usp = 0x7000;
	regs.sr = 0x0000;
	m68k_apply_sr();
	Run();
	ExpectException(3, CODE);
	EXPECT_EQ(AddressErrorInfo.fault_e3, CODE + 0x13);
	EXPECT_EQ(regs.usp, 0x7000u);
	EXPECT_EQ(Long(0x7000 - 4), 0u);
	EXPECT_EQ(Cycles(), 10);
	// JSR (xxx).L 8, JSR (xxx).W 10; the return address after the operand.
	for (const bool word : {false, true}) {
		Start(word ? std::vector<uint16_t>{0x4EB8, 0x2000} : std::vector<uint16_t>{0x4EB9, 0x0000, 0x2000});
		EXPECT_EQ(Run(), "wl");
		EXPECT_EQ(regs.pc, DATA);
		EXPECT_EQ(regs.instr_pc, DATA);
		EXPECT_EQ(regs.irc, 0x0001);
		EXPECT_EQ(Long(STACK - 4), CODE + (word ? 4 : 6));
		EXPECT_EQ(Cycles(), word ? 10 : 8);
	}
	// JMP (A0) to an odd address: vector 3 at the JMP, A0 the fault address.
	Start({0x4ED0});
	regs.regs[8] = DATA + 1;
	Run();
	ExpectException(3, CODE);
	EXPECT_EQ(AddressErrorInfo.fault_e3, DATA + 1);
	EXPECT_EQ(Cycles(), 4);
	// RTS, RTD, RTR: 8, 8, 12; an odd return address faults at the
	// instruction with the stack popped (user state: the popped stack is USP).
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t popped;
		int cycles;
	} returns[] = {
		{"RTS", {0x4E75}, 4, 8},
		{"RTD #8", {0x4E74, 0x0008}, 12, 8},
		{"RTR", {0x4E77}, 6, 12},
	};
	for (const auto &r : returns) {
		SCOPED_TRACE(r.name);
		for (const bool odd : {false, true}) {
			Start(r.words);
			regs.usp = 0x7000;
			regs.sr = 0x0000;
			m68k_apply_sr();
			const bool rtr = r.words[0] == 0x4E77;
			SetWord(0x7000, 0x0004);
			SetLong(0x7000 + (rtr ? 2 : 0), DATA + (odd ? 1 : 0));
			EXPECT_EQ(Run().rfind(rtr ? "rw rl" : "rl", 0), 0u);
			if (odd) {
				ExpectException(3, CODE);
				EXPECT_EQ(regs.usp, 0x7000 + r.popped);
			} else {
				EXPECT_EQ(regs.pc, DATA);
				EXPECT_EQ(regs.instr_pc, DATA);
				EXPECT_EQ(regs.regs[15], 0x7000 + r.popped);
				EXPECT_EQ(regs.irc, 0x0001);
			}
			EXPECT_EQ(Cycles(), r.cycles);
		}
	}
}

// RTE: a throwaway frame, then a format-0 frame on the stack its SR
// selects; format $B steps over 92 bytes. A frame of a format the 68030
// does not take back is left on the stack for the format error (vector
// 14), whose own frame lies below it, as the processor does.
TEST_F(Prefetch030Run, ReturnFromException)
{
	// Format 1 on the interrupt stack (its SR selects the master stack),
	// format 0 on the master stack.
	Start({0x4E73});
	SetWord(STACK, 0x3700);
	SetWord(STACK + 6, 0x1000);
	regs.msp = 0x7000;
	SetWord(0x7000, 0x2000);
	SetLong(0x7002, DATA);
	SetWord(0x7006, 0x0000);
	Run();
	EXPECT_EQ(regs.pc, DATA);
	EXPECT_EQ(regs.msp, 0x7008u);
	EXPECT_EQ(regs.regs[15], STACK + 8);
	EXPECT_EQ(regs.m, 0);
	EXPECT_EQ(Cycles(), 16);
	// Format $B: 92 bytes.
	Start({0x4E73});
	SetWord(STACK, 0x2700);
	SetLong(STACK + 2, DATA);
	SetWord(STACK + 6, 0xB008);
	Run();
	EXPECT_EQ(regs.pc, DATA);
	EXPECT_EQ(regs.regs[15], STACK + 92);
	// Format 4: the format error with the frame in place.
	Start({0x4E73});
	SetWord(STACK, 0x0000);
	SetLong(STACK + 2, DATA);
	SetWord(STACK + 6, 0x4008);
	Run();
	ExpectException(14, CODE);
	EXPECT_EQ(regs.regs[15], STACK - 8);
	EXPECT_EQ(Word(STACK + 6), 0x4008);
	EXPECT_EQ(Long(STACK + 2), DATA);
	EXPECT_EQ(regs.s, 1);
	EXPECT_EQ(Cycles(), 16);
}

// The exceptions of the instructions and where they leave the stacked PC:
// past the instruction for TRAP, TRAPV, TRAPcc, CHK, CHK2 and the zero
// divides (whose flags the 68030 sets), at it for the illegal ones.
// Departure: CALLM, RTM and BKPT take the illegal instruction with PC at
// the instruction, as an opcode without a handler does.
TEST_F(Prefetch030Run, InstructionExceptions)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		std::function<void()> setup;
		int vector;
		uint32_t stacked;
		int cycles;
	} cases[] = {
		{"TRAP #15", {0x4E4F}, nullptr, 47, CODE + 2, 4},
		{"TRAPV, V set", {0x4E76}, [] { regflags.nzvc = 1; }, 7, CODE + 2, 4},
		{"TRAPT.L", {0x50FB, 0x1234, 0x5678}, nullptr, 7, CODE + 6, 12},
		{"CHK.W (d16,A0),D0 above", {0x41A8, 0x0010}, nullptr, 6, CODE + 4, 10},
		{"CHK2.W (d8,A0,D1.W),D0", {0x02F0, 0x0800, 0x1010}, nullptr, 6, CODE + 6, 12},
		{"CHK2.B (xxx).L,D0", {0x00F9, 0x0800, 0x0000, 0x2000}, nullptr, 6, CODE + 8, 16},
		{"DIVU.W #0,D0", {0x80FC, 0x0000}, [] { regs.regs[0] = 0x80000000; }, 5, CODE + 4, 114},
		{"DIVS.W (A0),D0 by 0", {0x81D0}, [] { SetWord(DATA, 0); }, 5, CODE + 2, 4},
		{"DIVU.L #0,D1", {0x4C7C, 0x1000, 0x0000, 0x0000}, nullptr, 5, CODE + 8, 16},
		{"CALLM #0,(A0)", {0x06D0, 0x0000}, nullptr, 4, CODE, 4},
		{"RTM D0", {0x06C0}, nullptr, 4, CODE, 4},
		{"BKPT #3", {0x484B}, nullptr, 4, CODE, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		if (c.setup)
			c.setup();
		Run();
		ExpectException(c.vector, c.stacked);
		EXPECT_EQ(Cycles(), c.cycles);
	}
	// The flags a zero divide leaves on the 68030.
	Start({0x80FC, 0x0000});
	regs.regs[0] = 5;
	Run();
	EXPECT_EQ(regflags.nzvc & 0xC101, 0x4001u);
	Start({0x81FC, 0x0000});
	regs.regs[0] = 0x80000000;
	Run();
	EXPECT_EQ(regflags.nzvc & 0xC101, 0x4000u);
}

// Line A, ILLEGAL and line F outside the 68030's rows take the default
// handler; without an FPU the FPU rows take the line-F exception with PC
// at the instruction and their count.
TEST_F(Prefetch030Run, IllegalAndCoprocessorOpcodes)
{
	EXPECT_EQ(opcode_handler_table[0xA000], m68k_handler_illegal);
	EXPECT_EQ(opcode_handler_table[0x4AFC], m68k_handler_illegal);
	EXPECT_EQ(opcode_handler_table[0xF400], m68k_handler_illegal);
	EXPECT_EQ(opcode_handler_table[0xF040], m68k_handler_illegal);
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		int vector, cycles;
	} cases[] = {
		{"line A", {0xA123}, 10, 4}, // the default handler's count is its own
		{"ILLEGAL", {0x4AFC}, 4, 4},
		{"FMOVE FP0,FP1", {0xF200, 0x0080}, 11, 8},
		{"FBEQ.W", {0xF281, 0x0010}, 11, 8},
		{"FTRAPEQ.L", {0xF27B, 0x0001, 0x1234, 0x5678}, 11, 16},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		Run();
		ExpectException(c.vector, CODE);
		if (c.words[0] >= 0xF000) {
			EXPECT_EQ(Cycles(), c.cycles);
		}
	}
}

// The 68030 MMU instructions without an MMU model: PMOVE through the
// register copies, the operand's address formed after the MMU extension
// word, PC past the instruction and the next word fetched when the
// operation completes; 4, 2 more for -(An), 4 per word of the operand.
// PTEST through (A0)+ and -(A0) completes and steps A0 by 4. Departure: a
// form the operation refuses (PMOVE through (A0)+, -(A0) or an indexed
// address) takes the line-F exception with A0 as it was, its frame at the
// instruction.
TEST_F(Prefetch030Run, MmuInstructions)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		const char *accesses;
		int cycles;
		uint32_t a0;
	} done[] = {
		{"PMOVE (A0),TC", {0xF010, 0x4000}, "rl", 4, DATA},
		{"PMOVE TC,(d16,A0)", {0xF028, 0x4200, 0x0010}, "wl", 8, DATA},
		{"PMOVE (xxx).W,TC", {0xF038, 0x4000, 0x2000}, "rl", 8, DATA},
		{"PMOVE TC,(xxx).L", {0xF039, 0x4200, 0x0000, 0x2000}, "wl", 12, DATA},
		{"PFLUSHA", {0xF000, 0x2400}, "", 4, DATA},
		{"PTESTW (A0)+", {0xF018, 0x8000}, "", 4, DATA + 4},
		{"PTESTW -(A0)", {0xF020, 0x8000}, "", 6, DATA - 4},
	};
	for (const auto &c : done) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		EXPECT_EQ(Run(), c.accesses);
		ExpectCounted(static_cast<uint32_t>(2 * c.words.size()), c.cycles);
		EXPECT_EQ(regs.regs[8], c.a0);
	}
	const struct {
		std::vector<uint16_t> words;
		int cycles;
	} refused[] = {{{0xF018, 0x4000}, 4}, {{0xF020, 0x4000}, 6}, {{0xF030, 0x4000, 0x1010}, 8}};
	for (const auto &c : refused) {
		SCOPED_TRACE(Hex(c.words[0]));
		Start(c.words);
		Run();
		ExpectException(11, CODE);
		EXPECT_EQ(regs.regs[8], DATA);
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// STOP: the new SR in force, the CPU stopped, PC past it, no IRC read
// (IRC still holds STOP's own opcode).
TEST_F(Prefetch030Run, Stop)
{
	Start({0x4E72, 0x2100});
	Run();
	EXPECT_EQ(regs.pc, CODE + 4);
	EXPECT_EQ(regs.imask, 1);
	EXPECT_NE(regs.SpecialFlags & SPCFLAG_STOP, 0u);
	EXPECT_EQ(regs.irc, 0x4E72);
	EXPECT_EQ(Cycles(), 8);
	M68000_UnsetSpecial(SPCFLAG_STOP);
	regs.stopped = 0;
}

// Departure: a branch not taken refills through the 68030's instruction
// cache like every other refill. With the cache on, code the guest
// replaces and then clears from its cache (MOVEC to CACR with the clear
// bit) is fetched anew after a branch that is not taken; the 68020's
// cache, which the 68020 tables' not-taken refill reads, would still hold
// the old words, for nothing on a 68030 clears it.
TEST_F(Prefetch030Run, ABranchNotTakenRefillsThroughThe68030Cache)
{
	uint32_t cacr = 0x0001; // instruction cache on
	for (const bool replaced : {false, true}) {
		SCOPED_TRACE(replaced);
		Start({0x6702});
		if (replaced) {
			SetWord(CODE + 2, 0x4E75);
			cacr = 0x0009; // clear it
		}
		ASSERT_TRUE(m68k_movec_write(0x002, &cacr));
		regflags.nzvc = 0;
		Run();
		EXPECT_EQ(regs.pc, CODE + 2);
		EXPECT_EQ(regs.irc, replaced ? 0x4E75 : 0x4E71);
	}
	for (const ICache020Entry &entry : icache020)
		EXPECT_FALSE(entry.valid);
	cacr = 0x0008;
	m68k_movec_write(0x002, &cacr);
}

} // namespace
