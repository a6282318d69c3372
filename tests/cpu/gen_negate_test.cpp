// NEGX, CLR, NEG and NOT in the cycle-exact 68000/68010 tables: rows, bus
// sequences, results and odd addresses.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

TEST(Ce000Negate, RowsPerTable)
{
	// Each range stops before size field 3, whose opcodes belong to other instructions. The 24
	// rows are three sizes times eight modes: Dn and the seven alterable memory modes.
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_ce000_68010})
		ExpectCounts(table, {{0x4000, 0x40BF, 24}, {0x4200, 0x42BF, 24}, {0x4400, 0x44BF, 24}, {0x4600, 0x46BF, 24}},
		             "negate");
	// NEGX, NEG and NOT share their handlers; CLR has a set per table.
	for (uint16_t op : {0x4000, 0x4090, 0x44B9, 0x4628})
		EXPECT_EQ(RowFor(handler_table_ce000_68000, op)->handler, RowFor(handler_table_ce000_68010, op)->handler)
			<< std::hex << op;
	// These are memory forms, where the two chips differ: the 68000 reads the destination before
	// clearing it and the 68010 does not, so one handler cannot serve both tables.
	for (uint16_t op : {0x4210, 0x4250, 0x42B9})
		EXPECT_NE(RowFor(handler_table_ce000_68000, op)->handler, RowFor(handler_table_ce000_68010, op)->handler)
			<< std::hex << op;
}

class Ce000NegateBus : public Line4Bus {};

TEST_F(Ce000NegateBus, RegisterForms)
{
	RunCases({
		{"NEG.W D0 of $8000", {0x4440}, [] { regs.regs[0] = 0x00018000; },
		 "S P4", 4, [] {
			 // 0 - $8000 is $8000 again in 16 bits, which is the overflow case: V is set along
			 // with the borrow. The 1 in the upper word shows that a word operation leaves it
			 // alone.
			 EXPECT_EQ(regs.regs[0], 0x00018000u);
			 EXPECT_EQ(regflags.nzvc, N | V | C);
			 EXPECT_TRUE(regflags.x & X);
			 EXPECT_EQ(regs.pc, A + 2);
		 }},
		{"NEG.B D0 of 0", {0x4400}, [] { regflags.nzvc = C; regflags.x = X; },
		 "S P4", 4, [] {
			 // Negating 0 borrows nothing, so the C and X set beforehand must both be cleared.
			 EXPECT_EQ(regflags.nzvc, Z);
			 EXPECT_FALSE(regflags.x & X);
		 }},
		{"NEGX.B D1 of 0, X clear, keeps Z", {0x4001}, [] { regs.regs[1] = 0x12345600; regflags.nzvc = Z; },
		 "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[1], 0x12345600u);
			 // NEGX clears Z on a nonzero result but never sets it, so that a multi-precision
			 // chain can test the whole number. Here the result is 0 and Z stays as it was preset.
			 EXPECT_EQ(regflags.nzvc, Z);
			 EXPECT_FALSE(regflags.x & X);
		 }},
		{"NEGX.L D0 of 0, X set", {0x4080}, [] { regflags.nzvc = Z; regflags.x = X; },
		 "S P4 I2", 6, [] {
			 // 0 - 0 - X gives -1 with a borrow, and the nonzero result clears the preset Z.
			 EXPECT_EQ(regs.regs[0], 0xFFFFFFFFu);
			 EXPECT_EQ(regflags.nzvc, N | C);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"NOT.W D2 keeps the upper word and X", {0x4642}, [] { regs.regs[2] = 0xABCD00FF; regflags.x = X; },
		 "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[2], 0xABCDFF00u);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"NEG.L D0 of $80000000", {0x4480}, [] { regs.regs[0] = 0x80000000; },
		 "S P4 I2", 6, [] {
			 EXPECT_EQ(regs.regs[0], 0x80000000u);
			 EXPECT_EQ(regflags.nzvc, N | V | C);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"CLR.L D3", {0x4283}, [] { regs.regs[3] = 0x12345678; regflags.nzvc = N | V | C; },
		 "S P4 I2", 6, [] {
			 EXPECT_EQ(regs.regs[3], 0u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
	});
}

TEST_F(Ce000NegateBus, MemoryForms)
{
	// Worked operands: in the indexed case only D1's low word counts, so the address is 0x2000 +
	// 0x10 + 2 = 0x2012; NEGX.W of 2 with X set is 0 - 2 - 1 = 0xFFFD. Each bus access takes 4
	// cycles and I2 takes 2, so "I2 P4 rw S P6 S ww" is 18.
	RunCases({
		// A long read-modify-write writes the low word first, the level latched before each word.
		{"NOT.L (A0)", {0x4690}, [] { regs.regs[8] = 0x2000; SetWord(0x2002, 0xFFFF); },
		 "rw rw S P4 S ww S ww", 20, [] {
			 EXPECT_EQ(Word(0x2000), 0xFFFF);
			 EXPECT_EQ(Word(0x2002), 0x0000);
			 // The S steps are not counted in Events(): entries 0 and 1 are the reads, 2 is the
			 // prefetch, and 3 and 4 are the writes, low word first.
			 EXPECT_EQ(Events()[3].address, 0x2002u);
			 EXPECT_EQ(Events()[4].address, 0x2000u);
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"NEG.B (A7)+ moves A7 by 2", {0x441F}, [] { regs.regs[15] = 0x7000; SetByte(0x7000, 1); },
		 "rb S P4 S wb", 12, [] {
			 // A byte step on A7 is 2, which keeps the stack pointer even; the A6 case below moves
			 // by 1.
			 EXPECT_EQ(regs.regs[15], 0x7002u);
			 EXPECT_EQ(Byte(0x7000), 0xFF);
		 }},
		{"NEG.W (d8,A0,D1.W)", {0x4470, 0x1002}, [] { regs.regs[8] = 0x2000; regs.regs[1] = 0xFFFF0010; SetWord(0x2012, 1); },
		 "I2 P4 rw S P6 S ww", 18, [] { EXPECT_EQ(Word(0x2012), 0xFFFF); }},
		{"NEGX.W (xxx).L", {0x4079, 0x0000, 0x3000}, [] { SetWord(0x3000, 2); regflags.x = X; },
		 "P4 P6 rw S P8 S ww", 20, [] { EXPECT_EQ(Word(0x3000), 0xFFFD); }},
		{"NEG.B -(A6) moves A6 by 1", {0x4426}, [] { regs.regs[14] = 0x2001; SetByte(0x2000, 1); },
		 "I2 rb S P4 S wb", 14, [] {
			 EXPECT_EQ(regs.regs[14], 0x2000u);
			 EXPECT_EQ(Byte(0x2000), 0xFF);
		 }},
		// The 68000 reads the long it clears high word first, then writes
		// the low word first.
		{"CLR.L (A0), 68000", {0x4290}, [] { regs.regs[8] = 0x2000; SetWord(0x2000, 0x1111); SetWord(0x2002, 0x2222); },
		 "rw rw S P4 S ww S ww", 20, [] {
			 // Entry 2 is the prefetch; its 0 is a placeholder that the loop skips.
			 const uint32_t order[] = {0x2000, 0x2002, 0, 0x2002, 0x2000};
			 for (int i : {0, 1, 3, 4})
				 EXPECT_EQ(Events()[i].address, order[i]) << i;
			 EXPECT_EQ(Word(0x2000), 0);
			 EXPECT_EQ(Word(0x2002), 0);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"CLR.W (A0), 68000: reads before it writes", {0x4250}, [] { regs.regs[8] = 0x2000; SetWord(0x2000, 0x1234); },
		 "rw S P4 S ww", 12, [] { EXPECT_EQ(Word(0x2000), 0); }},
		{"CLR.B -(A7), 68000", {0x4227}, [] { SetByte(0x7FFE, 0x55); },
		 "I2 rb S P4 S wb", 14, [] {
			 // A7 drops by 2 for a byte, and the read before the write accounts for 4 of the 14
			 // cycles; the 68010 case below takes 10 without it.
			 EXPECT_EQ(regs.regs[15], 0x7FFEu);
			 EXPECT_EQ(Byte(0x7FFE), 0);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"CLR.B -(A7), 68010: writes only", {0x4227}, [] { SetByte(0x7FFE, 0x55); },
		 "I2 S P4 S wb", 10, [] {
			 EXPECT_EQ(regs.regs[15], 0x7FFEu);
			 EXPECT_EQ(Byte(0x7FFE), 0);
		 }, handler_table_ce000_68010},
		{"CLR.L (d16,A0), 68010", {0x42A8, 0x0010}, [] { regs.regs[8] = 0x2000; SetWord(0x2010, 0x1111); SetWord(0x2012, 0x2222); },
		 "P4 S P6 S ww S ww", 16, [] {
			 EXPECT_EQ(Word(0x2010), 0);
			 // Entries 0 and 1 are the two prefetches, so entry 2 is the first write, at the low
			 // word.
			 EXPECT_EQ(Events()[2].address, 0x2012u);
		 }, handler_table_ce000_68010},
		{"CLR.W (A0)+, 68010", {0x4258}, [] { regs.regs[8] = 0x2000; },
		 "S P4 S ww", 8, [] { EXPECT_EQ(regs.regs[8], 0x2002u); }, handler_table_ce000_68010},
	});
}

TEST_F(Ce000NegateBus, OddAddresses)
{
	// The third argument of ExpectAddressError is 0 for a read and 1 for a write. The same CLR
	// therefore faults differently on each chip: the 68000 on its read of the destination, the
	// 68010 on the write itself. Byte operands have no alignment rule, so the last case runs to
	// its end.
	RunCases({
		{"CLR.W (A0) odd, 68000: a read error at PC + 2", {0x4250}, [] { regs.regs[8] = 0x2001; }, "", 0,
		 [] { ExpectAddressError(A + 2, 0x2001, 0, 0x4250); }},
		{"CLR.W (A0) odd, 68010: a write error at PC + 4", {0x4250}, [] { regs.regs[8] = 0x2001; }, "", 0,
		 [] { ExpectAddressError(A + 4, 0x2001, 1, 0x4250); }, handler_table_ce000_68010},
		{"CLR.L (xxx).L odd, 68010", {0x42B9, 0x0000, 0x3001}, nullptr, "P4 P6", 0,
		 [] { ExpectAddressError(A + 6, 0x3001, 1, 0x42B9); }, handler_table_ce000_68010},
		{"NEGX.L -(A0) odd leaves A0", {0x40A0}, [] { regs.regs[8] = 0x2001; }, "I2", 0, [] {
			 // The long decrement gives 0x2001 - 4 = 0x1FFD, the address reported, while A0 keeps
			 // its value from before the instruction.
			 EXPECT_EQ(regs.regs[8], 0x2001u);
			 ExpectAddressError(A + 4, 0x1FFD, 0, 0x40A0);
		 }},
		{"NOT.B (A0) odd is no error", {0x4610}, [] { regs.regs[8] = 0x2001; SetByte(0x2001, 0x0F); }, "rb S P4 S wb", 12,
		 [] { EXPECT_EQ(Byte(0x2001), 0xF0); }},
	});
}

} // namespace
