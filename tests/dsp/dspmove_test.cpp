// Parallel moves: each move class, the order of move reads, ALU operation
// and move writes, the accumulator limiter, and the disassembler's text.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dsp/dspdisasm.h"
#include "dspfixture.h"

namespace {

using DspMove = DspFixture;

// One instruction with its surroundings: the test loads the words at P:$0000, runs setup, compares
// the disassembly with text, executes a single instruction, then runs check and compares the
// cycles.
struct MoveCase {
	const char *text; // as the disassembler prints it
	std::vector<uint32_t> words;
	std::function<void()> setup;
	std::function<void()> check;
	int cycles;
};

// These helpers repeat the fixture's accessors as free functions, because the lambdas in Cases are
// not members of the fixture and cannot reach its protected ones.
uint32_t &R(int code) { return dsp_core.registerFile[code]; }
uint64_t A() { return Acc56(R(DSP_REG_A2), R(DSP_REG_A1), R(DSP_REG_A0)); }
uint64_t B() { return Acc56(R(DSP_REG_B2), R(DSP_REG_B1), R(DSP_REG_B0)); }
// Splits a 56-bit value the way Acc56 joins it: bits 48 to 55 go to A2, 24 to 47 to A1 and 0 to 23
// to A0.
void SetA(uint64_t v)
{
	R(DSP_REG_A2) = (v >> 48) & 0xFF, R(DSP_REG_A1) = (v >> 24) & 0xFFFFFF, R(DSP_REG_A0) = v & 0xFFFFFF;
}
void SetB(uint64_t v)
{
	R(DSP_REG_B2) = (v >> 48) & 0xFF, R(DSP_REG_B1) = (v >> 24) & 0xFFFFFF, R(DSP_REG_B0) = v & 0xFFFFFF;
}
uint32_t Mem(int space, uint16_t a) { return DspCpu_ReadMemory(space, a); }

// The rows fix the order within one instruction. Sources are read first: in "asl a a,x0" X0 gets
// the unshifted 0x100000 while A becomes 0x200000. Move results are written last: in "add x0,a
// x:(r0)+,a" the loaded word replaces the sum. A 24-bit word loaded into an accumulator is
// sign-extended into the top part and clears the low part, so 0x923456 becomes FF:923456:000000.
const std::vector<MoveCase> &Cases()
{
	// A move out of an accumulator goes through scaling and then the limiter. S1 doubles:
	// 00:200000:800000 is read as 0x400001, and 00:400000 becomes too large and is limited to
	// 0x7FFFFF. S0 halves: 00:400001 is read as 0x200000. An L: move limits both halves together,
	// giving 7FFFFF and FFFFFF or 800000 and 000000. A short immediate fills the top byte of X0 or
	// A but the low byte of an address register.
	static const std::vector<MoveCase> cases = {
	    {"add x0,a x:(r0)+,a", {0x56D840},
	     [] { R(DSP_REG_R0) = 0x10, R(DSP_REG_X0) = 1, DspCpu_WriteMemory(DSP_SPACE_X, 0x10, 0x923456); },
	     [] { EXPECT_EQ(A(), Acc56(0xFF, 0x923456, 0)); EXPECT_EQ(R(DSP_REG_R0), 0x11u); }, 2},
	    {"asl a a,x0", {0x21C432}, [] { SetA(Acc56(0, 0x100000, 0)); },
	     [] { EXPECT_EQ(R(DSP_REG_X0), 0x100000u); EXPECT_EQ(A(), Acc56(0, 0x200000, 0)); }, 2},
	    {"move a,x0", {0x21C400}, [] { SetA(Acc56(0, 0x800000, 0)); },
	     [] {
		     // 00:800000 is +1.0, just above the largest 24-bit fraction, so X0 gets 0x7FFFFF and
		     // the L flag is set. Limiting changes the value on its way out, and A itself keeps
		     // what it had.
		     EXPECT_EQ(R(DSP_REG_X0), 0x7FFFFFu);
		     EXPECT_TRUE(R(DSP_REG_SR) & DSP_SR_L);
		     EXPECT_EQ(A(), Acc56(0, 0x800000, 0));
	     }, 2},
	    {"move a,x0", {0x21C400}, [] { SetA(Acc56(0xFF, 0x123456, 0)); },
	     [] { EXPECT_EQ(R(DSP_REG_X0), 0x800000u); EXPECT_TRUE(R(DSP_REG_SR) & DSP_SR_L); }, 2},
	    {"move a,x0", {0x21C400}, [] { SetA(Acc56(0, 0x400000, 0)), R(DSP_REG_SR) = DSP_SR_S1; },
	     [] { EXPECT_EQ(R(DSP_REG_X0), 0x7FFFFFu); }, 2},
	    {"move a,x0", {0x21C400}, [] { SetA(Acc56(0, 0x200000, 0x800000)), R(DSP_REG_SR) = DSP_SR_S1; },
	     [] { EXPECT_EQ(R(DSP_REG_X0), 0x400001u); }, 2},
	    {"move a,x0", {0x21C400}, [] { SetA(Acc56(0, 0x800000, 0)), R(DSP_REG_SR) = DSP_SR_S1; },
	     [] { EXPECT_EQ(R(DSP_REG_X0), 0u); EXPECT_FALSE(R(DSP_REG_SR) & DSP_SR_L); }, 2},
	    {"move a,x0", {0x21C400}, [] { SetA(Acc56(0, 0x400001, 0)), R(DSP_REG_SR) = DSP_SR_S0; },
	     [] { EXPECT_EQ(R(DSP_REG_X0), 0x200000u); }, 2},
	    {"move #$80,x0", {0x248000}, [] {}, [] { EXPECT_EQ(R(DSP_REG_X0), 0x800000u); }, 2},
	    {"move #$80,r0", {0x308000}, [] {}, [] { EXPECT_EQ(R(DSP_REG_R0), 0x0080u); }, 2},
	    {"move #$80,a", {0x2E8000}, [] { SetA(Acc56(0, 0, 5)); }, [] { EXPECT_EQ(A(), Acc56(0xFF, 0x800000, 0)); }, 2},
	    {"move a,l:$0010", {0x487000, 0x000010}, [] { SetA(Acc56(0x01, 0, 0)); },
	     [] { EXPECT_EQ(Mem(DSP_SPACE_X, 0x10), 0x7FFFFFu); EXPECT_EQ(Mem(DSP_SPACE_Y, 0x10), 0xFFFFFFu); }, 4},
	    {"move a,l:$0010", {0x487000, 0x000010}, [] { SetA(Acc56(0x80, 0, 0x123456)); },
	     [] { EXPECT_EQ(Mem(DSP_SPACE_X, 0x10), 0x800000u); EXPECT_EQ(Mem(DSP_SPACE_Y, 0x10), 0u); }, 4},
	    {"move a,l:(r0)+", {0x485800}, [] { SetA(Acc56(0, 0x123456, 0x789ABC)); },
	     [] {
		     // The value fits in 48 bits, so both halves are stored unchanged, A1 in X and A0 in
		     // Y. One address serves both spaces, and R0 steps once.
		     EXPECT_EQ(Mem(DSP_SPACE_X, 0), 0x123456u);
		     EXPECT_EQ(Mem(DSP_SPACE_Y, 0), 0x789ABCu);
		     EXPECT_EQ(R(DSP_REG_R0), 1u);
	     }, 2},
	    {"move l:$0010,ab", {0x4AF000, 0x000010},
	     [] { DspCpu_WriteMemory(DSP_SPACE_X, 0x10, 0x800000), DspCpu_WriteMemory(DSP_SPACE_Y, 0x10, 0x123456); },
	     [] { EXPECT_EQ(A(), Acc56(0xFF, 0x800000, 0)); EXPECT_EQ(B(), Acc56(0, 0x123456, 0)); }, 4},
	    {"move l:$0010,a", {0x48F000, 0x000010},
	     [] { DspCpu_WriteMemory(DSP_SPACE_X, 0x10, 0x800000), DspCpu_WriteMemory(DSP_SPACE_Y, 0x10, 0x123456); },
	     [] { EXPECT_EQ(A(), Acc56(0xFF, 0x800000, 0x123456)); }, 4},
	    {"add x0,a x:(r0),a b,y0", {0x1AA040},
	     [] { R(DSP_REG_X0) = 1, SetB(Acc56(0, 0x345678, 0)), DspCpu_WriteMemory(DSP_SPACE_X, 0, 0x111111); },
	     [] { EXPECT_EQ(A(), Acc56(0, 0x111111, 0)); EXPECT_EQ(R(DSP_REG_Y0), 0x345678u); }, 2},
	    {"move a,x0 y:(r4)+,y1", {0x11DC00},
	     [] { SetA(Acc56(0, 0x222222, 0)), DspCpu_WriteMemory(DSP_SPACE_Y, 0, 0x333333); },
	     [] {
		     // 00:222222 is in range, so it passes the limiter unchanged; the Y move beside it
		     // uses R4 and steps it on its own.
		     EXPECT_EQ(R(DSP_REG_X0), 0x222222u);
		     EXPECT_EQ(R(DSP_REG_Y1), 0x333333u);
		     EXPECT_EQ(R(DSP_REG_R4), 1u);
	     }, 2},
	    // The MAC uses X0 and Y0 as they were before the moves load them
	    {"mac +y0,x0,a x:(r0)+,x0 y:(r4)+,y0", {0xF098D2},
	     [] {
		     R(DSP_REG_X0) = 0x400000, R(DSP_REG_Y0) = 0x400000;
		     DspCpu_WriteMemory(DSP_SPACE_X, 0, 0x111111), DspCpu_WriteMemory(DSP_SPACE_Y, 0, 0x222222);
	     },
	     [] {
		     // With the old operands 0.5 * 0.5 = 0.25, which is 0x200000. A result built from
		     // 0x111111 and 0x222222 would mean that the moves had run before the multiplication.
		     EXPECT_EQ(A(), Acc56(0, 0x200000, 0));
		     EXPECT_EQ(R(DSP_REG_X0), 0x111111u);
		     EXPECT_EQ(R(DSP_REG_Y0), 0x222222u);
		     EXPECT_EQ(R(DSP_REG_R0), 1u);
		     EXPECT_EQ(R(DSP_REG_R4), 1u);
	     }, 2},
	    {"move x0,x:(r0) y1,y:(r5)+n5", {0x912000},
	     [] { R(DSP_REG_X0) = 0xAAAAAA, R(DSP_REG_Y1) = 0xBBBBBB, R(DSP_REG_R5) = 3, R(DSP_REG_N0 + 5) = 4; },
	     [] {
		     // X and Y moves update their address registers separately. Y1 goes to the old R5,
		     // address 3, and R5 then becomes 3 + 4 = 7, while (r0) has no update.
		     EXPECT_EQ(Mem(DSP_SPACE_X, 0), 0xAAAAAAu);
		     EXPECT_EQ(Mem(DSP_SPACE_Y, 3), 0xBBBBBBu);
		     EXPECT_EQ(R(DSP_REG_R5), 7u);
		     EXPECT_EQ(R(DSP_REG_R0), 0u);
	     }, 2},
	    // Class II: the limited accumulator goes to memory, X0 to the accumulator
	    {"move a,x:(r0)+ x0,a", {0x081800}, [] { SetA(Acc56(0x01, 0, 0)), R(DSP_REG_X0) = 0x800000; },
	     [] { EXPECT_EQ(Mem(DSP_SPACE_X, 0), 0x7FFFFFu); EXPECT_EQ(A(), Acc56(0xFF, 0x800000, 0)); }, 2},
	    {"move y:(r4)-,b", {0x5FD400}, [] { R(DSP_REG_R4) = 5, DspCpu_WriteMemory(DSP_SPACE_Y, 5, 0x654321); },
	     [] { EXPECT_EQ(B(), Acc56(0, 0x654321, 0)); EXPECT_EQ(R(DSP_REG_R4), 4u); }, 2},
	    {"move b,y:$0005", {0x5F7000, 0x000005}, [] { SetB(Acc56(0, 0x123456, 0)); },
	     [] { EXPECT_EQ(Mem(DSP_SPACE_Y, 5), 0x123456u); }, 4},
	    {"move #$123456,a", {0x56F400, 0x123456}, [] {}, [] { EXPECT_EQ(A(), Acc56(0, 0x123456, 0)); }, 4},
	    {"move x:(r0+n0),x1", {0x45E800},
	     [] { R(DSP_REG_R0) = 2, R(DSP_REG_N0) = 3, DspCpu_WriteMemory(DSP_SPACE_X, 5, 0x555555); },
	     [] { EXPECT_EQ(R(DSP_REG_X1), 0x555555u); EXPECT_EQ(R(DSP_REG_R0), 2u); }, 4},
	    {"move x:-(r0),x1", {0x45F800}, [] { R(DSP_REG_R0) = 2, DspCpu_WriteMemory(DSP_SPACE_X, 1, 0x444444); },
	     [] { EXPECT_EQ(R(DSP_REG_X1), 0x444444u); EXPECT_EQ(R(DSP_REG_R0), 1u); }, 4},
	    {"move (r0)+n0,r0", {0x204800}, [] { R(DSP_REG_R0) = 2, R(DSP_REG_N0) = 3; },
	     [] { EXPECT_EQ(R(DSP_REG_R0), 5u); }, 2},
	    {"move ", {0x200000}, [] { SetA(Acc56(1, 2, 3)); }, [] { EXPECT_EQ(A(), Acc56(1, 2, 3)); }, 2},
	};
	return cases;
}

TEST_F(DspMove, EachClassReadsRunsTheOperationAndWrites)
{
	for (const MoveCase &c : Cases()) {
		SCOPED_TRACE(c.text);
		// Several rows count on the state after a reset, such as R0 and R4 at 0 and an empty A
		// before the MAC, so the core is set up again for each row.
		SetUp();
		LoadWords(0, c.words);
		// Runs after the words are loaded and before the instruction, so registers and data memory
		// are in place when Step fetches it.
		c.setup();
		dsp_core.pc = 0;
		// The decoder returns the instruction's length in words, which must be the number of words
		// in the row. It works at the PC, so it has to run before Step moves on.
		ASSERT_EQ(DspDisasm_Decode(true, nullptr), static_cast<int>(c.words.size()));
		EXPECT_STREQ(DspDisasm_Text(), c.text);
		Step();
		c.check();
		// Execution must consume the extension word too: a two-word move leaves the PC at 2.
		EXPECT_EQ(dsp_core.pc, c.words.size());
		EXPECT_EQ(dsp_core.instrCycles, c.cycles);
	}
}

// A data-ALU instruction with an external X move fetched from external P
// pays for the second external access
TEST_F(DspMove, TwoExternalAccessesCostTwoCycles)
{
	// P and X are internal below 0x200. One external access, whether the fetch at 0x0300 or the
	// read at 0x0200, still costs 2 cycles; when both are external the instruction takes 4. R4
	// stays 0, so the Y read is internal throughout.
	struct {
		uint16_t pc;
		uint16_t r0;
		int cycles;
	} cases[] = {{0x0000, 0x0000, 2}, {0x0000, 0x0200, 2}, {0x0300, 0x0000, 2}, {0x0300, 0x0200, 4}};
	for (const auto &c : cases) {
		// Packs both addresses into one number to tell the rows apart: the PC in the upper 16
		// bits, R0 in the lower.
		SCOPED_TRACE(c.pc * 0x10000 + c.r0);
		SetUp();
		// The same MAC with an X and a Y move as in Cases, so one instruction can make a fetch and
		// an X read.
		DspCpu_WriteMemory(DSP_SPACE_P, c.pc, 0xF098D2);
		dsp_core.pc = c.pc;
		Reg(DSP_REG_R0) = c.r0;
		Step();
		EXPECT_EQ(dsp_core.instrCycles, c.cycles);
	}
}

} // namespace
