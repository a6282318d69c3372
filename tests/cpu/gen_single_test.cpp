// NBCD, SWAP, EXT, TST and TAS in the cycle-exact 68000/68010 tables.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

TEST(Ce000Single, RowsPerTable)
{
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_ce000_68010}) {
		// Eight rows are Dn plus seven memory modes, and TST has them in three sizes, hence 24.
		// The range at 0x49C0 is EXTB.L, which came with the 68020, so it must be empty.
		ExpectCounts(table, {{0x4800, 0x483F, 8}, {0x4A00, 0x4ABF, 24}, {0x4AC0, 0x4AFF, 8}, {0x49C0, 0x49C7, 0}}, "single");
		for (uint16_t op : {0x4840, 0x4880, 0x48C0})
			EXPECT_NE(RowFor(table, op), nullptr) << std::hex << op;
		// The opcode falls inside the TAS range counted above, so it must not be taken for a TAS
		// form.
		EXPECT_EQ(RowFor(table, 0x4AFC), nullptr); // ILLEGAL
	}
}

class Ce000SingleBus : public Line4Bus {};

TEST_F(Ce000SingleBus, RegisterForms)
{
	RunCases({
		{"NBCD D0 of 0, X clear", {0x4800}, [] { regflags.nzvc = Z; }, "I2 S P4", 6, [] {
			 EXPECT_EQ(regs.regs[0], 0u);
			 // NBCD never sets Z, it only clears it on a nonzero result. Z therefore has to be set
			 // beforehand to be seen here.
			 EXPECT_EQ(regflags.nzvc, Z);
			 EXPECT_FALSE(regflags.x & X);
		 }},
		{"NBCD D1 of 0, X set", {0x4801}, [] { regs.regs[1] = 0x12345600; regflags.nzvc = Z; regflags.x = X; }, "I2 S P4", 6,
		 [] {
			 // 0 - 0 - 1 in decimal is 99 with a borrow, and only the low byte changes.
			 EXPECT_EQ(regs.regs[1], 0x12345699u);
			 EXPECT_EQ(regflags.nzvc, N | C);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"SWAP D0 moves bit 15 to bit 31", {0x4840}, [] { regs.regs[0] = 0x00008000; regflags.x = X; }, "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[0], 0x80000000u);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"SWAP of 0", {0x4842}, [] { regflags.nzvc = V | C; }, "S P4", 4, [] { EXPECT_EQ(regflags.nzvc, Z); }},
		{"EXT.W D0", {0x4880}, [] { regs.regs[0] = 0x12345680; }, "S P4", 4, [] {
			 // The sign of the low byte fills bits 8-15: 0x80 becomes 0xFF80, with the upper word
			 // kept.
			 EXPECT_EQ(regs.regs[0], 0x1234FF80u);
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"EXT.L D3", {0x48C3}, [] { regs.regs[3] = 0x12340000; }, "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[3], 0u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"TST.B D0", {0x4A00}, [] { regs.regs[0] = 0xFF80; regflags.nzvc = V | C; }, "S P4", 4,
		 [] { EXPECT_EQ(regflags.nzvc, N); }},
		{"TAS D0", {0x4AC0}, nullptr, "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[0], 0x80u);
			 // TAS takes its flags from the value before bit 7 is set, so Z accompanies a result
			 // of 0x80.
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"TAS D1 keeps bits 8-31 and X", {0x4AC1}, [] { regs.regs[1] = 0x12345601; regflags.nzvc = V | C; regflags.x = X; },
		 "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[1], 0x12345681u);
			 EXPECT_EQ(regflags.nzvc, 0u);
			 EXPECT_TRUE(regflags.x & X);
		 }},
	});
}

TEST_F(Ce000SingleBus, MemoryForms)
{
	// Cases without a setup rely on A7 starting at 0x8000: a byte step of 2 leads to 0x7FFE or
	// 0x8002, keeping the stack pointer even.
	RunCases({
		{"NBCD (A0) at an odd address", {0x4810}, [] { regs.regs[8] = 0x2001; SetByte(0x2001, 0x25); }, "rb S P4 S wb", 12,
		 [] { EXPECT_EQ(Byte(0x2001), 0x75); }},
		{"NBCD -(A7) moves A7 by 2", {0x4827}, nullptr, "I2 rb S P4 S wb", 14,
		 [] { EXPECT_EQ(regs.regs[15], 0x7FFEu); }},
		{"TST.W -(A0)", {0x4A60}, [] { regs.regs[8] = 0x2002; }, "I2 rw S P4", 10, [] {
			 EXPECT_EQ(regs.regs[8], 0x2000u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"TST.L (xxx).W", {0x4AB8, 0x2000}, [] { SetWord(0x2002, 1); }, "P4 rw rw S P6", 16,
		 [] { EXPECT_EQ(regflags.nzvc, 0u); }},
		{"TST.L (A0) odd", {0x4A90}, [] { regs.regs[8] = 0x2001; }, "", 0, [] {
			 // The third argument is 0 for a read and 1 for a write.
			 ExpectAddressError(A + 2, 0x2001, 0, 0x4A90);
			 EXPECT_EQ(regs.regs[8], 0x2001u);
		 }},
		{"TAS (A0) of 0", {0x4AD0}, [] { regs.regs[8] = 0x2000; }, "rb I2 S P4 S wb", 14, [] {
			 EXPECT_EQ(Byte(0x2000), 0x80);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"TAS (A0) of $80", {0x4AD0}, [] { regs.regs[8] = 0x2000; SetByte(0x2000, 0x80); }, "rb I2 S P4 S wb", 14, [] {
			 EXPECT_EQ(Byte(0x2000), 0x80);
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"TAS (A7)+ moves A7 by 2", {0x4ADF}, nullptr, "rb I2 S P4 S wb", 14,
		 [] { EXPECT_EQ(regs.regs[15], 0x8002u); }},
	});
}

// NBCD (A0): 0 - operand - X in decimal, Z only ever cleared, V set where
// the correction of the high digit clears bit 7; an invalid low digit is
// corrected before the high digit is taken.
TEST_F(Ce000SingleBus, NbcdDigits)
{
	const struct {
		const char *name;
		uint8_t value;
		bool x;
		// For $50, 0 - 0x50 = 0xB0 and the correction by 0x60 gives 0x50, which clears bit 7 and
		// sets V. For $7B the low digit is corrected first, giving 0x7F, then 0x7F - 0x60 = 0x1F
		// without V.
		uint8_t result;
		uint32_t flags; // from Z set
	} digits[] = {
		{"0, X clear: Z kept", 0x00, false, 0x00, Z},
		{"0, X set", 0x00, true, 0x99, N | C},
		{"$01", 0x01, false, 0x99, N | C},
		{"$50", 0x50, false, 0x50, V | C},
		{"$7B", 0x7B, false, 0x1F, C},
		{"$7A, X set", 0x7A, true, 0x1F, C},
	};
	std::vector<Case> cases;
	// The lambdas copy d, as they run only once the whole list has been built.
	for (const auto &d : digits)
		cases.push_back({d.name, {0x4810},
		                 [d] {
			                 regs.regs[8] = 0x2000;
			                 SetByte(0x2000, d.value);
			                 regflags.nzvc = Z;
			                 regflags.x = d.x ? X : 0;
		                 },
		                 "rb S P4 S wb", 12, [d] {
			                 EXPECT_EQ(Byte(0x2000), d.result);
			                 EXPECT_EQ(regflags.nzvc, d.flags);
			                 // X must end up equal to C, whatever it was before.
			                 EXPECT_EQ((regflags.x & X) != 0, (d.flags & C) != 0);
		                 }});
	RunCases(cases);
}

} // namespace
