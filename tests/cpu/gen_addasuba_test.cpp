// ADDA and SUBA <ea>,An: rows, cycles, sequences and results of the
// generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

// Twelve source modes in word and long size give each instruction 24 rows; there is no byte form
// to count.
TEST(GenAddaSuba, RowsOfBothInstructions)
{
	EXPECT_EQ(FamilyRows(0xD, {MN_ADDA}).size(), 24u);
	EXPECT_EQ(FamilyRows(0x9, {MN_SUBA}).size(), 24u);
}

class GenAddaSubaRun : public FamilySequences {};

TEST_F(GenAddaSubaRun, CycleTables)
{
	// Entries follow the order of mode_fields, from Dn to #imm. A long costs more than two extra
	// bus reads would suggest only in appearance: (An) goes from 12 to 14 because the second read
	// adds 4 while the internal time falls from 4 to 2.
	const int word[12] = {8, 8, 12, 12, 14, 16, 18, 16, 20, 16, 18, 12};
	const int longs[12] = {8, 8, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16};
	for (uint32_t line : {0xD000u, 0x9000u})
		for (int m = 0; m < 12; m++) {
			EXPECT_EQ(TimedRun(line | 0x0A00 | 0x0C0 | mode_fields[m]), static_cast<uint32_t>(word[m]));
			EXPECT_EQ(TimedRun(line | 0x0A00 | 0x1C0 | mode_fields[m]), static_cast<uint32_t>(longs[m]));
		}
}

TEST_F(GenAddaSubaRun, SequencesAndResults)
{
	// A word source is sign-extended and then applied to all 32 bits: $8000 is -32768, so 0x10000
	// - (-32768) = 0x18000.
	const SequenceCase cases[] = {
		{"SUBA.W #$8000,A0 adds 32768", {0x90FC, 0x8000}, [] { regs.regs[8] = 0x10000; }, "P4 S P6 I4", 12,
		 [] { EXPECT_EQ(regs.regs[8], 0x18000u); }},
		{"ADDA.W D0,A1 with $FFFF decrements", {0xD2C0}, [] { regs.regs[0] = 0x1234FFFF; regs.regs[9] = 0x5000; },
		 "S P4 I4", 8, [] { EXPECT_EQ(regs.regs[9], 0x4FFFu); }},
		{"ADDA.L A0,A0 doubles", {0xD1C8}, [] { regs.regs[8] = 0x40000001; }, "S P4 I4", 8,
		 [] { EXPECT_EQ(regs.regs[8], 0x80000002u); }},
		{"ADDA.W A0,A0 adds the sign-extended low word", {0xD0C8}, [] { regs.regs[8] = 0x00018000; }, "S P4 I4", 8,
		 [] { EXPECT_EQ(regs.regs[8], 0x00010000u); }},
		{"ADDA.L wrapping past 2^32 changes no flag", {0xD1FC, 0x0000, 0x0002}, [] {
			 // N and V are preset because an ordinary add of 0xFFFFFFFF + 2 would clear both and
			 // set C and X, so a handler that touched the flags would show.
			 regs.regs[8] = 0xFFFFFFFF;
			 regflags = {N | V, 0};
		 },
		 "P4 P6 S P8 I4", 16, [] {
			 EXPECT_EQ(regs.regs[8], 1u);
			 EXPECT_EQ(regflags.nzvc, N | V);
			 EXPECT_EQ(regflags.x, 0u);
		 }},
		{"ADDA.W (A7)+,A7 adds to the stepped A7", {0xDEDF}, [] { regs.regs[15] = 0x4000; SetWord(0x4000, 0x0010); },
		 "rw S P4 I4", 12, [] { EXPECT_EQ(regs.regs[15], 0x4012u); }},
		{"SUBA.L -(A2),A2 subtracts from the lowered A2", {0x95E2}, [] {
			 // The predecrement must land before A2 is read as the destination: 0x4004 - 4 =
			 // 0x4000, less the long 0x1000 gives 0x3000, not 0x3004.
			 regs.regs[10] = 0x4004;
			 SetWord(0x4000, 0x0000);
			 SetWord(0x4002, 0x1000);
		 },
		 "I2 rw rw S P4 I2", 16, [] { EXPECT_EQ(regs.regs[10], 0x3000u); }},
		{"ADDA.L (A0),A1", {0xD3D0}, [] { regs.regs[8] = 0x4000; SetWord(0x4002, 3); }, "rw rw S P4 I2", 14,
		 [] { EXPECT_EQ(regs.regs[9], 3u); }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

TEST_F(GenAddaSubaRun, OddAddresses)
{
	// 0x4003 - 2 is the odd 0x4001, and the fault must leave A3 at its old value.
	const AddressErrorCase cases[] = {
		{"SUBA.W -(A3),A4", {0x98E3}, [] { regs.regs[11] = 0x4003; regs.regs[12] = 0x100; }, "I2", A + 4, 0x4001,
		 [] { EXPECT_EQ(regs.regs[11], 0x4003u); EXPECT_EQ(regs.regs[12], 0x100u); }},
		{"ADDA.L (xxx).L,A0", {0xD1F9, 0x0000, 0x4001}, nullptr, "P4 P6", A + 6, 0x4001, nullptr},
	};
	for (const AddressErrorCase &c : cases)
		RunAddressError(c);
}

} // namespace
