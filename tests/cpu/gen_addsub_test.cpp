// ADD and SUB between a data register and an effective address: rows,
// cycles, bus sequences, results and address errors of the generated
// cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

// Twelve source modes in three sizes, less An as a byte, make the 35; seven writable memory modes
// in three sizes make the 21.
TEST(GenAddSub, RowsOfBothInstructions)
{
	// 35 <ea>,Dn forms (no byte An source) and 21 Dn,<ea> forms each
	EXPECT_EQ(FamilyRows(0xD, {MN_ADD}).size(), 56u);
	EXPECT_EQ(FamilyRows(0x9, {MN_SUB}).size(), 56u);
}

class GenAddSubRun : public FamilySequences {};

// The published timing of every member, charged and declared alike.
TEST_F(GenAddSubRun, CycleTables)
{
	// Rows follow mode_fields, columns are byte, word and long. The 0 marks An as a byte source,
	// which has no instruction and is skipped below.
	const int to_register[12][3] = {
		{4, 4, 8}, {0, 4, 8}, {8, 8, 14}, {8, 8, 14}, {10, 10, 16}, {12, 12, 18},
		{14, 14, 20}, {12, 12, 18}, {16, 16, 22}, {12, 12, 18}, {14, 14, 20}, {8, 8, 16},
	};
	// Rows run from (An) to (xxx).L, so row m belongs to mode_fields[m + 2].
	const int to_memory[7][3] = {
		{12, 12, 20}, {12, 12, 20}, {14, 14, 22}, {16, 16, 24}, {18, 18, 26}, {16, 16, 24}, {20, 20, 28},
	};
	for (uint32_t line : {0xD000u, 0x9000u})
		for (uint32_t size = 0; size < 3; size++) {
			for (int m = 0; m < 12; m++) {
				if (to_register[m][size] == 0)
					continue;
				EXPECT_EQ(TimedRun(line | 0x0A00 | size << 6 | mode_fields[m]), static_cast<uint32_t>(to_register[m][size]));
			}
			// Bit 8 turns the direction to Dn,<ea>. The two register modes are left out because
			// with that bit they encode ADDX and SUBX, and the loop ends before the PC-relative
			// and immediate modes, which cannot be written.
			for (int m = 0; m < 7; m++)
				EXPECT_EQ(TimedRun(line | 0x0A00 | 0x100 | size << 6 | mode_fields[m + 2]),
				          static_cast<uint32_t>(to_memory[m][size]));
		}
}

TEST_F(GenAddSubRun, SequencesAndResults)
{
	// The cycle count can be checked against the sequence: each bus access is 4, In adds n, and S
	// adds nothing. "I2 rb S P4 S wb" is 2 + 3 * 4 = 14.
	const SequenceCase cases[] = {
		{"ADD.B (A7)+,D0 steps A7 by 2", {0xD01F}, [] { regs.regs[15] = 0x4000; SetByte(0x4000, 1); },
		 "rb S P4", 8, [] { EXPECT_EQ(regs.regs[15], 0x4002u); EXPECT_EQ(regs.regs[0], 1u); }},
		{"ADD.B (A0)+,D0 steps A0 by 1", {0xD018}, [] { regs.regs[8] = 0x4000; }, "rb S P4", 8,
		 [] { EXPECT_EQ(regs.regs[8], 0x4001u); }},
		{"SUB.B D1,-(A7) writes at the new A7", {0x9327}, [] {
			 // A7 moves by 2 even for a byte to stay even, so the operand is at 0x4000, and 3 - 1
			 // = 2 is written back there.
			 regs.regs[15] = 0x4002;
			 regs.regs[1] = 1;
			 SetByte(0x4000, 3);
		 },
		 "I2 rb S P4 S wb", 14, [] { EXPECT_EQ(regs.regs[15], 0x4000u); EXPECT_EQ(Byte(0x4000), 2); }},
		{"SUB.W A3,D1 takes the low word of A3", {0x924B}, [] { regs.regs[11] = 0x00050001; regs.regs[1] = 0x00010003; },
		 "S P4", 4, [] { EXPECT_EQ(regs.regs[1], 0x00010002u); }},
		{"ADD.B D0,D0 on $80", {0xD000}, [] { regs.regs[0] = 0x12345680; }, "S P4", 4, [] {
			 // 0x80 + 0x80 = 0x100: the byte becomes 0 with a carry, and two negatives giving a
			 // non-negative set V. The upper 24 bits of D0 must survive.
			 EXPECT_EQ(regs.regs[0], 0x12345600u);
			 EXPECT_EQ(regflags.nzvc & NZVC, Z | C | V);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"SUB.L D1,D0: 0 - 1", {0x9081}, [] { regs.regs[1] = 1; }, "S P4 I4", 8, [] {
			 EXPECT_EQ(regs.regs[0], 0xFFFFFFFFu);
			 EXPECT_EQ(regflags.nzvc & NZVC, N | C);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"ADD.L D0,(A0) writes the low word first", {0xD190}, [] {
			 // 1 + 0x0001FFFF = 0x00020000, so the carry between the words shows in both writes.
			 // All flags start set to prove that the add clears them.
			 regs.regs[0] = 1;
			 regs.regs[8] = 0x4000;
			 SetWord(0x4000, 1);
			 SetWord(0x4002, 0xFFFF);
			 regflags = {NZVC, X};
		 },
		 "rw rw S P4 ww S ww", 20, [] {
			 // S takes no place in Events(): the two reads are 0 and 1, the prefetch is 2, and the
			 // writes are 3 and 4. The size is asserted first so that the indexing stays in range.
			 const std::vector<BusEvent> &e = Events();
			 ASSERT_EQ(e.size(), 5u);
			 EXPECT_EQ(e[3].address, 0x4002u);
			 EXPECT_EQ(e[3].value, 0u);
			 EXPECT_EQ(e[4].address, 0x4000u);
			 EXPECT_EQ(e[4].value, 2u);
			 EXPECT_EQ(regflags.nzvc & NZVC, 0u);
			 EXPECT_FALSE(regflags.x & X);
			 // The expected offset depends on the destination mode: 2 here for (A0), 4 for -(A1)
			 // and 6 for (xxx).L in the cases below.
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
		{"SUB.L #imm,D0", {0x90BC, 0x0001, 0x0002}, [] { regs.regs[0] = 0x00010003; }, "P4 P6 S P8 I4", 16, [] {
			 EXPECT_EQ(regs.regs[0], 1u);
			 EXPECT_EQ(regs.pc, A + 6);
		 }},
		{"SUB.L (A0),D0", {0x9090}, [] { regs.regs[8] = 0x4000; }, "rw rw S P4 I2", 14, nullptr},
		{"SUB.L D1,(A0) has no internal cycles", {0x9390}, [] { regs.regs[8] = 0x4000; }, "rw rw S P4 ww S ww", 20, nullptr},
		{"ADD.W (d16,PC),D0 from the extension word's address", {0xD07A, 0x0010}, [] { SetWord(A + 2 + 0x10, 0x1234); },
		 "P4 rw S P6", 12, [] { EXPECT_EQ(Events()[1].address, A + 0x12); EXPECT_EQ(regs.regs[0], 0x1234u); }},
		{"SUB.W (d8,A0,D1.W),D2", {0x9470, 0x1004}, [] {
			 // Extension word 0x1004 names D1.W with displacement 4. Only the low word of D1
			 // counts, so the address is 0x4000 + 2 + 4 = 0x4006; the 0xFFFF above it would show a
			 // long index.
			 regs.regs[8] = 0x4000;
			 regs.regs[1] = 0xFFFF0002;
			 SetWord(0x4006, 1);
		 },
		 "I2 P4 rw S P6", 14, [] { EXPECT_EQ(regs.regs[2], 0xFFFFu); }},
		{"ADD.W D1,(xxx).L", {0xD379, 0x0000, 0x4000}, [] { regs.regs[1] = 0x7FFF; SetWord(0x4000, 1); },
		 "P4 P6 rw S P8 S ww", 20, [] {
			 // 0x7FFF + 1 crosses into the negative range without a carry out, hence V and N but
			 // not C.
			 EXPECT_EQ(Word(0x4000), 0x8000);
			 EXPECT_EQ(regflags.nzvc & NZVC, N | V);
			 EXPECT_EQ(bus_error_pc_offset, 6);
		 }},
		{"SUB.W D0,-(A1) keeps the flags of the borrow", {0x9161}, [] { regs.regs[9] = 0x4002; regs.regs[0] = 2; SetWord(0x4000, 1); },
		 "I2 rw S P4 S ww", 14, [] {
			 // 1 - 2 borrows and gives 0xFFFF. The flags come from the subtraction, and the write
			 // that follows must not alter them.
			 EXPECT_EQ(Word(0x4000), 0xFFFF);
			 EXPECT_EQ(regflags.nzvc & NZVC, N | C);
			 EXPECT_EQ(regs.regs[9], 0x4000u);
			 EXPECT_EQ(bus_error_pc_offset, 4);
		 }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

TEST_F(GenAddSubRun, OddAddresses)
{
	const AddressErrorCase cases[] = {
		{"SUB.W -(A0),D0", {0x9060}, [] { regs.regs[8] = 0x4003; regs.regs[0] = 7; regflags.nzvc = Z; }, "I2", A + 4, 0x4001,
		 [] {
			 // The fault comes before anything is committed: A0 is not lowered, and D0 and the
			 // flags keep their values.
			 EXPECT_EQ(regs.regs[8], 0x4003u);
			 EXPECT_EQ(regs.regs[0], 7u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"ADD.L D2,(xxx).L", {0xD5B9, 0x0000, 0x4001}, [] { regs.regs[2] = 1; SetWord(0x4000, 0x1234); }, "P4 P6", A + 6,
		 0x4001, [] { EXPECT_EQ(Word(0x4000), 0x1234); EXPECT_EQ(Word(0x4002), 0); }},
		{"ADD.W D0,(A0)+ reports a read", {0xD158}, [] { regs.regs[8] = 0x4001; }, "", A + 2, 0x4001,
		 [] { EXPECT_EQ(regs.regs[8], 0x4001u); }},
		{"SUB.W (xxx).W,D0", {0x9078, 0x4001}, nullptr, "P4", A + 4, 0x4001, nullptr},
	};
	for (const AddressErrorCase &c : cases)
		RunAddressError(c);
}

TEST_F(GenAddSubRun, ByteOperandsAtOddAddressesProceed)
{
	// Only word and long accesses need an even address, so ADD.B (A0),D0 at 0x4001 must run its
	// normal sequence.
	Place({0xD010});
	regs.regs[8] = 0x4001;
	SetByte(0x4001, 5);
	EXPECT_EQ(Run(HandlerFor(0xD010)), "rb S P4");
	EXPECT_EQ(regs.regs[0], 5u);
}

TEST_F(GenAddSubRun, NegativeSpeedLeavesOutInternalCycles)
{
	// With this setting only bus accesses are charged. SUB.W -(A0),D0 drops from 10 to 8 cycles, a
	// read and a prefetch; SUB.L D1,D0 drops from 8 to 4, the prefetch alone.
	current_cpu_config.speed = -1;
	for (uint32_t opcode : {0x9060u, 0x9081u}) { // SUB.W -(A0),D0; SUB.L D1,D0
		Place({static_cast<uint16_t>(opcode)});
		// Even after the predecrement to 0x4000, so the SUB.W reads its operand instead of
		// faulting.
		regs.regs[8] = 0x4002;
		Run(HandlerFor(opcode));
		EXPECT_EQ(Cycles(), 4u + (opcode == 0x9060 ? 4u : 0u)) << std::hex << opcode;
	}
}

} // namespace
