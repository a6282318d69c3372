// MOVEQ and EXG in the cycle-exact tables: one bus cycle each, the constant
// and flags of MOVEQ, the register pairs of EXG.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

TEST(GenMoveqExg, Rows)
{
	// MOVEQ is listed under the MOVE mnemonic. One row at the lowest opcode stands for all its
	// registers and constants.
	const std::vector<OpcodeTableEntry> moveq = FamilyRows(7, {MN_MOVE});
	ASSERT_EQ(moveq.size(), 1u);
	EXPECT_EQ(moveq[0].opcode, 0x7000);
	const std::vector<OpcodeTableEntry> exg = FamilyRows(0xC, {MN_EXG});
	ASSERT_EQ(exg.size(), 3u);
	// The three EXG rows are Dx,Dy, then Ax,Ay, then Dx,Ay.
	EXPECT_EQ(exg[0].opcode, 0xC140);
	EXPECT_EQ(exg[1].opcode, 0xC148);
	EXPECT_EQ(exg[2].opcode, 0xC188);
	for (const auto *rows : {&moveq, &exg})
		for (const OpcodeTableEntry &row : *rows)
			EXPECT_EQ(row.length, 2);
}

class GenMoveqExgSequences : public FamilySequences {};

TEST_F(GenMoveqExgSequences, Cases)
{
	const SequenceCase cases[] = {
		{"MOVEQ #-1,D3", {0x76FF}, [] { regflags.x = X; }, "S P2", 4, [] {
			 // Opcode 0x76FF holds the register in bits 11-9 (3) and the constant in the low byte,
			 // 0xFF, which is sign-extended to 32 bits.
			 EXPECT_EQ(regs.regs[3], 0xFFFFFFFFu);
			 EXPECT_EQ(regflags.nzvc, N);
			 // X was set beforehand and must survive, as MOVEQ changes only N, Z, V and C.
			 EXPECT_EQ(regflags.x, X);
			 EXPECT_EQ(regs.pc, A + 2);
			 EXPECT_EQ(instr_base_cycles, 4);
		 }},
		{"MOVEQ #0 clears V and C", {0x7200}, [] { regs.regs[1] = 5; regflags.nzvc = NZVC; }, "S P2", 4, [] {
			 EXPECT_EQ(regs.regs[1], 0u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"MOVEQ #127,D0 clears the upper bits", {0x707F}, [] { regs.regs[0] = 0xFFFFFFFF; }, "S P2", 4, [] {
			 // 0x7F is the largest positive constant; its bit 7 is clear, so the upper 24 bits
			 // become zero.
			 EXPECT_EQ(regs.regs[0], 127u);
			 EXPECT_EQ(regflags.nzvc, 0u);
		 }},
		{"EXG D2,D2", {0xC542}, [] { regs.regs[2] = 0x12345678; }, "S P4 I2", 6, [] {
			 // With the same register on both sides, the swap must leave the value whole.
			 EXPECT_EQ(regs.regs[2], 0x12345678u);
			 EXPECT_EQ(regs.pc, A + 2);
			 EXPECT_EQ(instr_base_cycles, 6);
		 }},
		{"EXG D3,D4", {0xC744}, [] { regs.regs[3] = 3; regs.regs[4] = 4; regflags.nzvc = V; }, "S P4 I2", 6, [] {
			 EXPECT_EQ(regs.regs[3], 4u);
			 EXPECT_EQ(regs.regs[4], 3u);
			 // V was set beforehand: EXG leaves the flags alone.
			 EXPECT_EQ(regflags.nzvc, V);
		 }},
		{"EXG D1,A0", {0xC388}, [] { regs.regs[1] = 0x11111111; regs.regs[8] = 0x88888888; }, "S P4 I2", 6, [] {
			 EXPECT_EQ(regs.regs[1], 0x88888888u);
			 EXPECT_EQ(regs.regs[8], 0x11111111u);
		 }},
		{"EXG A7,A6", {0xCF4E}, [] { regs.regs[15] = 0x7000; regs.regs[14] = 0x6000; }, "S P4 I2", 6, [] {
			 // Address registers sit at index 8 and up, so A7 is 15 and A6 is 14.
			 EXPECT_EQ(regs.regs[15], 0x6000u);
			 EXPECT_EQ(regs.regs[14], 0x7000u);
		 }},
	};
	for (const SequenceCase &c : cases) {
		// Each setup writes only the registers and flags its case needs, so the state is cleared
		// before every run.
		Clear();
		RunCase(c);
	}
}

} // namespace
