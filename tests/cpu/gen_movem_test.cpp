// MOVEM in the cycle-exact 68000/68010 tables.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

// Memory to registers has eight address modes: (An), (An)+, (d16,An), (d8,An,Xn), the two absolute
// and the two PC-relative ones. Registers to memory has six, with -(An) in place of (An)+ and no
// PC-relative forms, so EXT makes its count 7.
TEST(Ce000Movem, RowsPerTable)
{
	// Each register-to-memory range also holds EXT in its Dn slot.
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_ce000_68010})
		ExpectCounts(table, {{0x4880, 0x48BF, 7}, {0x48C0, 0x48FF, 7}, {0x4C80, 0x4CBF, 8}, {0x4CC0, 0x4CFF, 8}}, "movem");
}

class Ce000MovemBus : public Line4Bus {};

TEST_F(Ce000MovemBus, Transfers)
{
	// The times follow from the traces: a bus access counts 4 cycles, I2 adds 2 and S adds
	// nothing. P4 rw rw rw S P6 is five accesses, so 20.
	RunCases({
		{"MOVEM.W (A0)+,D0/A1 sign-extends and reads once more", {0x4C98, 0x0201},
		 [] { regs.regs[8] = 0x2000; SetWord(0x2000, 0x8000); SetWord(0x2002, 0x0001); SetWord(0x2004, 0x7777); },
		 "P4 rw rw rw S P6", 20, [] {
			 // Mask 0x0201 has bits 0 and 9 set, D0 and A1. A word load fills the whole register,
			 // so 0x8000 arrives as 0xFFFF8000.
			 EXPECT_EQ(regs.regs[0], 0xFFFF8000u);
			 EXPECT_EQ(regs.regs[9], 1u);
			 EXPECT_EQ(regs.regs[8], 0x2004u);
			 // Event 0 is the prefetch and events 1 and 2 the two loads. Event 3 is the extra
			 // read, whose 0x7777 reaches no register and does not move A0 past 0x2004.
			 EXPECT_EQ(Events()[3].address, 0x2004u);
		 }},
		{"MOVEM.L (A0)+,A0 leaves the final address", {0x4CD8, 0x0100},
		 [] { regs.regs[8] = 0x2000; SetWord(0x2000, 0x1234); SetWord(0x2002, 0x5678); },
		 "P4 rw rw rw S P6", 20, [] { EXPECT_EQ(regs.regs[8], 0x2004u); }},
		{"MOVEM.W (A0) with an empty mask", {0x4C90, 0x0000}, [] { regs.regs[8] = 0x2000; },
		 "P4 rw S P6", 12, [] { EXPECT_EQ(regs.regs[8], 0x2000u); }},
		{"MOVEM.L D0/A7,-(A7) stores A7 from before", {0x48E7, 0x8001}, [] { regs.regs[0] = 0x11112222; },
		 "P4 ww ww ww ww S P6", 24, [] {
			 // For -(An) the mask runs backwards: bit 0 is A7 and bit 15 is D0. A7 is therefore
			 // stored first, at 0x7FFC, with its start value 0x00008000.
			 EXPECT_EQ(regs.regs[15], 0x7FF8u);
			 EXPECT_EQ(Word(0x7FFC), 0x0000);
			 EXPECT_EQ(Word(0x7FFE), 0x8000);
			 EXPECT_EQ(Word(0x7FF8), 0x1111);
			 EXPECT_EQ(Word(0x7FFA), 0x2222);
			 // Within a long the high word is written first, although the registers go down in
			 // memory.
			 EXPECT_EQ(Events()[1].address, 0x7FFCu);
			 EXPECT_EQ(Events()[2].address, 0x7FFEu);
		 }},
		{"MOVEM.L (A0),A0 keeps the loaded long", {0x4CD0, 0x0100},
		 [] { regs.regs[8] = 0x2000; SetWord(0x2000, 0x1234); SetWord(0x2002, 0x5678); },
		 "P4 rw rw rw S P6", 20, [] { EXPECT_EQ(regs.regs[8], 0x12345678u); }},
		{"MOVEM.W A0,-(A0) stores A0 from before", {0x48A0, 0x0080}, [] { regs.regs[8] = 0x2000; },
		 "P4 ww S P6", 12, [] {
			 EXPECT_EQ(regs.regs[8], 0x1FFEu);
			 EXPECT_EQ(Word(0x1FFE), 0x2000);
		 }},
		{"MOVEM.W to -(A0) with an empty mask", {0x48A0, 0x0000}, [] { regs.regs[8] = 0x2000; },
		 "P4 S P6", 8, [] { EXPECT_EQ(regs.regs[8], 0x2000u); }},
		{"MOVEM.W (d16,PC),D0 reads through the data path", {0x4CBA, 0x0001, 0x0010}, [] { SetWord(A + 4 + 0x10, 0x1234); },
		 "P4 P6 rw rw S P8", 20, [] {
			 EXPECT_EQ(regs.regs[0], 0x1234u);
			 // The base is the address of the displacement word, A + 4, after the opcode and the
			 // mask.
			 EXPECT_EQ(Events()[2].address, A + 4 + 0x10);
		 }},
		{"MOVEM.W D0,(d16,A0)", {0x48A8, 0x0001, 0x0010}, [] { regs.regs[8] = 0x2000; regs.regs[0] = 0xABCD1234; },
		 "P4 P6 ww S P8", 16, [] { EXPECT_EQ(Word(0x2010), 0x1234); }},
		{"MOVEM.W (d8,A0,D0.W),D0", {0x4CB0, 0x0001, 0x0000}, [] { regs.regs[8] = 0x2000; SetWord(0x2000, 5); },
		 "P4 I2 P6 rw rw S P8", 22, [] { EXPECT_EQ(regs.regs[0], 5u); }},
		{"MOVEM.L D0-D7/A0-A7,(A0) writes 32 words, D0 first", {0x48D0, 0xFFFF},
		 [] {
			 for (int r = 0; r < 16; r++)
				 regs.regs[r] = 0x01000100u * static_cast<uint32_t>(r + 1);
			 // A0 is the base address, so it gives up its pattern value, and the check below
			 // expects 0x2000 in its slot.
			 regs.regs[8] = 0x2000;
		 },
		 "", 0, [] {
			 // 32 data words and two prefetches make 34 accesses of 4 cycles.
			 EXPECT_EQ(Cycles(), 136u);
			 for (int r = 0; r < 16; r++) {
				 const uint32_t value = r == 8 ? 0x2000 : 0x01000100u * static_cast<uint32_t>(r + 1);
				 EXPECT_EQ(Word(0x2000 + 4 * r), value >> 16) << r;
				 EXPECT_EQ(Word(0x2002 + 4 * r), value & 0xFFFF) << r;
			 }
		 }},
		{"MOVEM.L D0-D7/A0-A6,-(A7) writes 30 words", {0x48E7, 0xFFFE}, nullptr, "", 0, [] {
			 EXPECT_EQ(regs.regs[15], 0x8000u - 60);
			 EXPECT_EQ(Cycles(), 8u + 30 * 4);
			 // The declared count covers the two prefetches alone, not the 120 cycles of the
			 // transfers.
			 EXPECT_EQ(instr_base_cycles, 8);
		 }},
	});
}

TEST_F(Ce000MovemBus, OddStartAddresses)
{
	// The traces end before any data access. The stacked PC is two bytes past the four-byte
	// instruction for a read, and at the end of the eight-byte one for the write. An empty mask
	// fails too, because the extra read is still made.
	RunCases({
		{"MOVEM.W (A0),D0 odd: a read error at PC + 6", {0x4C90, 0x0001}, [] { regs.regs[8] = 0x2001; }, "P4", 0,
		 [] { ExpectAddressError(A + 6, 0x2001, 0, 0x4C90); }},
		{"MOVEM.W (A0) odd with an empty mask still fails", {0x4C90, 0x0000}, [] { regs.regs[8] = 0x2001; }, "P4", 0,
		 [] { ExpectAddressError(A + 6, 0x2001, 0, 0x4C90); }},
		{"MOVEM.L D0,(xxx).L odd: a write error at PC + 8", {0x48F9, 0x0001, 0x0000, 0x2001}, nullptr, "P4 P6 P8", 0,
		 [] { ExpectAddressError(A + 8, 0x2001, 1, 0x48F9); }},
	});
}

} // namespace
