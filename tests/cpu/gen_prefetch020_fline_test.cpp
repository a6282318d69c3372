// The F-line rows of the prefetch 68020 table, run on the recording bus:
// the FPU instructions as a frame around the FPU unit. The handler reads the
// words before the ones the unit reads itself, moves PC past them, calls the
// unit and then ends by its outcome: IRC at the PC the unit left, the buffer
// resynchronised at a branch target, or nothing after an exception the unit
// took. Each row has its own fixed count whatever the outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_output.h"
#include "prefetch020_bus.h"
#include "table_rows.h"

namespace {

constexpr uint32_t VECTORS = 0x4000, STACK = 0x8000, DATA = 0x2000;

class FlineRows : public Prefetch020Bus {
protected:
	// The instruction's words, then a NOP; every vector leads to VECTORS +
	// 4 x its number (a word there: the vector's number), the supervisor
	// stack at STACK; `fpu` the configured FPU (0 none).
	static void Start(std::vector<uint16_t> words, uint32_t fpu, uint32_t at = CODE)
	{
		PlaceWithNop(words, at);
		PointVectors(VECTORS, STACK);
		for (uint32_t v = 0; v < 256; v++)
			SetWord(VECTORS + 4 * v, static_cast<uint16_t>(v));
		current_cpu_config.fpu_model = fpu;
		regs.fpu = FpuState{};
	}
	static int Vector() { return VectorEntered(VECTORS); }
	// The run ended at `pc` with the word there in IRC.
	static void ExpectAt(uint32_t pc)
	{
		EXPECT_EQ(Vector(), -1);
		EXPECT_EQ(regs.pc, pc);
		EXPECT_EQ(regs.irc, Word(pc));
	}
};

// The 40 rows F200-F37B: each has an F-line handler, length -1 (the
// tracker stops there), no extension-word position and branch kind 0.
TEST_F(FlineRows, RowsOfLineF)
{
	const std::vector<OpcodeTableEntry> rows = table_rows::Rows(handler_table_prefetch020_68020, 0xF000, 0xFFFF);
	ASSERT_EQ(rows.size(), 40u);
	for (const OpcodeTableEntry &row : rows) {
		SCOPED_TRACE(Hex(row.opcode));
		EXPECT_GE(row.opcode, 0xF200);
		EXPECT_LE(row.opcode, 0xF37B);
		EXPECT_NE(row.handler, nullptr);
		EXPECT_EQ(row.length, -1);
		EXPECT_EQ(row.disp1, 0);
		EXPECT_EQ(row.disp2, 0);
		EXPECT_EQ(row.branch, 0);
	}
}

// Without an FPU every row takes the line-F exception at the instruction
// (the unit puts PC back), makes no access of its own and returns its
// count; the handler leaves IRC to the exception's refill.
TEST_F(FlineRows, NoFpuTakesLineFWithTheRowsCount)
{
	struct Case {
		std::vector<uint16_t> words;
		int cycles;
	};
	const Case cases[] = {
		{{0xF200, 0x4000}, 8},                 // FMOVE.L D0,FP0
		{{0xF228, 0x4000, 0x0010}, 8},         // FMOVE.L (16,A0),FP0
		{{0xF23B, 0x4000, 0x0000}, 8},         // FMOVE.L (d8,PC,D0),FP0
		{{0xF240, 0x000F}, 8},                 // FST D0
		{{0xF248, 0x000F, 0x0010}, 8},         // FDBT D0
		{{0xF27A, 0x000F, 0x1234}, 12},        // FTRAPT.W
		{{0xF27B, 0x000F, 0x1234, 0x5678}, 16}, // FTRAPT.L
		{{0xF27C, 0x000F}, 8},                 // FTRAPT
		{{0xF28F, 0x0010}, 8},                 // FBT.W
		{{0xF2CF, 0x0000, 0x0010}, 12},        // FBT.L
		{{0xF310}, 4},                         // FSAVE (A0)
		{{0xF350}, 4},                         // FRESTORE (A0)
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Hex(c.words[0]));
		Start(c.words, 0);
		m68k_areg(0) = DATA;
		Run();
		EXPECT_EQ(Vector(), 11);
		EXPECT_EQ(StackedPc(), CODE);
		EXPECT_EQ(regs.irc, 11u); // the word at the exception handler
		ASSERT_FALSE(Events().empty());
		EXPECT_EQ(Events()[0].kind, 'w'); // the frame's first push: no access before it
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// FSAVE and FRESTORE in user state: the privilege violation before
// anything else (PC at the instruction, A7 as it was), 4.
TEST_F(FlineRows, SaveAndRestoreArePrivileged)
{
	for (const uint16_t opcode : {uint16_t{0xF327}, uint16_t{0xF35F}}) { // FSAVE -(A7), FRESTORE (A7)+
		SCOPED_TRACE(Hex(opcode));
		Start({opcode}, 68881);
		regs.s = 0;
		regs.usp = 0x6000;
		m68k_areg(7) = 0x6000;
		Run();
		EXPECT_EQ(Vector(), 8);
		EXPECT_EQ(StackedPc(), CODE);
		EXPECT_EQ(regs.usp, 0x6000u);
		EXPECT_EQ(Cycles(), 4);
	}
}

// With a 68881: the general operation, FScc, FTRAPcc that does not trap,
// FSAVE and FRESTORE end with PC where the unit left it (past every word,
// the ones it read itself included) and IRC the word there.
TEST_F(FlineRows, OperationsEndAtTheNextInstruction)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		int length, cycles;
	};
	const Case cases[] = {
		{"FMOVE.L D0,FP0", {0xF200, 0x4000}, 4, 8},
		{"FMOVE.L (16,A0),FP0", {0xF228, 0x4000, 0x0010}, 6, 8},
		{"FMOVE.L #imm,FP0", {0xF23C, 0x4000, 0x0001, 0x0002}, 8, 8},
		{"FST D1", {0xF241, 0x000F}, 4, 8},
		{"FTRAPF.W", {0xF27A, 0x0000, 0x1234}, 6, 12},
		{"FTRAPF.L", {0xF27B, 0x0000, 0x1234, 0x5678}, 8, 16},
		{"FTRAPF", {0xF27C, 0x0000}, 4, 8},
		{"FSAVE (A0)", {0xF310}, 2, 4},
		{"FRESTORE (A0)", {0xF350}, 2, 4},
	};
	for (const uint32_t at : {CODE, CODE + 2})
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, 68881, at);
			m68k_areg(0) = DATA;
			SetLong(DATA + 0x10, 0x00000007);
			Run();
			ExpectAt(at + c.length);
			EXPECT_EQ(Cycles(), c.cycles);
		}
	// The operand the unit read, and FScc's byte.
	Start({0xF228, 0x4000, 0x0010}, 68881);
	m68k_areg(0) = DATA;
	SetLong(DATA + 0x10, 7);
	EXPECT_EQ(Run(), "rl");
	EXPECT_EQ(Events()[0].address, DATA + 0x10);
	EXPECT_EQ(regs.fpu.fp_regs[0], 7.0);
	Start({0xF241, 0x000F}, 68881);
	m68k_dreg(1) = 0x12345600;
	Run();
	EXPECT_EQ(m68k_dreg(1), 0x123456FFu);
}

// FTRAPcc whose condition holds: vector 7 with PC past the instruction,
// reported by the unit as an exception taken, so the handler leaves the
// exception's refill alone; the row's count all the same.
TEST_F(FlineRows, TrapTaken)
{
	Start({0xF27B, 0x000F, 0x1234, 0x5678}, 68881);
	Run();
	EXPECT_EQ(Vector(), 7);
	EXPECT_EQ(StackedPc(), CODE + 8);
	EXPECT_EQ(regs.fpu.exception_taken, 1);
	EXPECT_EQ(regs.irc, 7u);
	EXPECT_EQ(Cycles(), 16);
}

// FBcc and FDBcc: taken, PC at the target the unit set (from the
// displacement word's address), the buffer resynchronised there and the
// branch flag cleared; not taken, IRC after the instruction. The count is
// the row's either way.
TEST_F(FlineRows, BranchesBothWays)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t d0;
		uint32_t pc; // from the instruction's address
		int cycles;
	};
	const Case cases[] = {
		{"FBT.W taken", {0xF28F, 0x0020}, 0, 2 + 0x20, 8},
		{"FBF.W not taken", {0xF280, 0x0020}, 0, 4, 8},
		{"FBT.L taken", {0xF2CF, 0x0000, 0x0040}, 0, 2 + 0x40, 12},
		{"FBF.L not taken", {0xF2C0, 0x0000, 0x0040}, 0, 6, 12},
		{"FDBF loops", {0xF248, 0x0000, 0x0030}, 2, 4 + 0x30, 8},
		{"FDBF expires", {0xF248, 0x0000, 0x0030}, 0, 6, 8},
		{"FDBT falls through", {0xF248, 0x000F, 0x0030}, 2, 6, 8},
	};
	for (const uint32_t at : {CODE, CODE + 2})
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, 68881, at);
			SetWord(at + 2 + 0x20, 0x4E75);
			SetWord(at + 2 + 0x40, 0x4E76);
			SetWord(at + 4 + 0x30, 0x4E77);
			m68k_dreg(0) = c.d0;
			EXPECT_EQ(Run(), "");
			ExpectAt(at + c.pc);
			EXPECT_EQ(regs.fpu.branch_taken, 0);
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

} // namespace
