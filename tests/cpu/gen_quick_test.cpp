// ADDQ and SUBQ in the cycle-exact 68000/68010 tables: rows, bus sequences,
// declared cycles, results and flags, odd addresses.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

TEST(GenQuick, RowsStandInBothTablesWithTheirLengths)
{
	const std::vector<OpcodeTableEntry> rows = FamilyRows(5, {MN_ADD, MN_SUB, MN_ADDA, MN_SUBA});
	// For each of ADDQ and SUBQ the byte size has 8 forms (Dn and seven memory modes), word and
	// long have 9 because An joins in: 8 + 9 + 9 = 26, twice 26 is 52.
	EXPECT_EQ(rows.size(), 52u);
	for (const OpcodeTableEntry &row : rows) {
		const int mode = row.opcode & 0x3F;
		// Two bytes for the opcode, two more for one extension word, and four more for the 32-bit
		// address of mode 0x39.
		const int length = mode == 0x39 ? 6 : (mode == 0x28 || mode == 0x30 || mode == 0x38) ? 4 : 2;
		EXPECT_EQ(row.length, length) << std::hex << row.opcode;
		EXPECT_EQ(row.opcode & 0x0E00, 0) << std::hex << row.opcode; // one row serves every quick value
	}
	// No byte form on an address register
	EXPECT_EQ(RowFor(handler_table_ce000_68000, 0x5008), nullptr);
	EXPECT_EQ(RowFor(handler_table_ce000_68000, 0x5108), nullptr);
}

class GenQuickSequences : public FamilySequences {};

TEST_F(GenQuickSequences, DeclaredCyclesAreTheElapsedCycles)
{
	// Dn An (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L; -1 no form
	const int byte_cycles[9] = {4, -1, 12, 12, 14, 16, 18, 16, 20};
	const int word_cycles[9] = {4, 8, 12, 12, 14, 16, 18, 16, 20};
	const int long_cycles[9] = {8, 8, 20, 20, 22, 24, 26, 24, 28};
	const int *sizes[3] = {byte_cycles, word_cycles, long_cycles};
	for (uint32_t base : {0x5000u, 0x5100u}) {
		for (int size = 0; size < 3; size++) {
			for (int m = 0; m < 9; m++) {
				// Byte size has no address register form, so the -1 entry is skipped instead of
				// run.
				if (sizes[size][m] < 0)
					continue;
				// Size goes into bits 6-7 and the mode into bits 0-5: 0x5100 with size 2 and mode
				// 0x10 gives 0x5190, SUBQ.L #8,(A0), expected to take 20 cycles.
				const uint32_t opcode = base | (size << 6) | static_cast<uint32_t>(mode_fields[m]);
				Clear();
				EXPECT_EQ(TimedRun(opcode), static_cast<uint32_t>(sizes[size][m])) << std::hex << opcode;
			}
		}
	}
}

TEST_F(GenQuickSequences, FormsAndResults)
{
	const SequenceCase cases[] = {
		{"ADDQ.B #1,D0 carries out of the low byte", {0x5200}, [] { regs.regs[0] = 0x123456FF; },
		 "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[0], 0x12345600u);
			 EXPECT_EQ(regflags.nzvc, Z | C);
			 EXPECT_EQ(regflags.x & X, X);
		 }},
		{"ADDQ.W #8,D1 overflows", {0x5041}, [] { regs.regs[1] = 0xAAAA7FF9; }, "S P4", 4, [] {
			 // A count field of 0 encodes 8, so 0x7FF9 + 8 = 0x8001 crosses into the negative
			 // range while the upper word stays.
			 EXPECT_EQ(regs.regs[1], 0xAAAA8001u);
			 EXPECT_EQ(regflags.nzvc, N | V);
		 }},
		{"SUBQ.L #1,D2 borrows", {0x5382}, [] { regs.regs[2] = 0; }, "S P4 I4", 8, [] {
			 EXPECT_EQ(regs.regs[2], 0xFFFFFFFFu);
			 EXPECT_EQ(regflags.nzvc, N | C);
			 EXPECT_EQ(regflags.x & X, X);
		 }},
		{"SUBQ.B #1 of 0x80 overflows", {0x5303}, [] { regs.regs[3] = 0x80; }, "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[3], 0x7Fu);
			 EXPECT_EQ(regflags.nzvc, V);
		 }},
		{"ADDQ.W #1,A0 changes all 32 bits, no flags", {0x5248},
		 [] { regs.regs[8] = 0x0000FFFF; regflags.nzvc = N | C; regflags.x = 0; }, "S P4 I4", 8, [] {
			 // A 16-bit add would wrap to 0; address registers take the full 32-bit sum whatever
			 // the size.
			 EXPECT_EQ(regs.regs[8], 0x00010000u);
			 EXPECT_EQ(regflags.nzvc, N | C);
			 EXPECT_EQ(regflags.x, 0u);
		 }},
		{"SUBQ.W #8,A7", {0x514F}, [] { regs.regs[15] = 0x00010004; }, "S P4 I4", 8,
		 [] { EXPECT_EQ(regs.regs[15], 0x0000FFFCu); }},
		{"ADDQ.B #1,(A7)+ steps A7 by 2", {0x521F}, [] { regs.regs[15] = 0x4000; SetByte(0x4000, 0x41); },
		 "rb S P4 S wb", 12, [] {
			 EXPECT_EQ(regs.regs[15], 0x4002u);
			 EXPECT_EQ(Byte(0x4000), 0x42);
		 }},
		{"ADDQ.B #1,(A6)+ steps A6 by 1", {0x521E}, [] { regs.regs[14] = 0x4000; }, "rb S P4 S wb", 12,
		 [] { EXPECT_EQ(regs.regs[14], 0x4001u); }},
		{"SUBQ.W #2,-(A1)", {0x5561}, [] { regs.regs[9] = 0x4002; SetWord(0x4000, 0x0005); },
		 "I2 rw S P4 S ww", 14, [] {
			 EXPECT_EQ(regs.regs[9], 0x4000u);
			 EXPECT_EQ(Word(0x4000), 0x0003);
		 }},
		{"ADDQ.W #3,(d16,A2)", {0x566A, 0x0010}, [] { regs.regs[10] = 0x4000; }, "P4 rw S P6 S ww", 16,
		 [] { EXPECT_EQ(Word(0x4010), 0x0003); }},
		{"ADDQ.W #1,(d8,A0,D1.W)", {0x5270, 0x1004}, [] { regs.regs[8] = 0x4000; regs.regs[1] = 0xFFFF0010; },
		 "I2 P4 rw S P6 S ww", 18, [] { EXPECT_EQ(Word(0x4014), 0x0001); }},
		{"ADDQ.L #1,(A0) writes the low word first", {0x5290},
		 [] { regs.regs[8] = 0x4000; SetWord(0x4000, 0x0001); SetWord(0x4002, 0xFFFF); },
		 "rw rw S P4 ww S ww", 20, [] {
			 // S is not an event, so indexes 0 to 2 are two reads and a prefetch, and 3 and 4 are
			 // the writes.
			 EXPECT_EQ(Events()[3].address, 0x4002u);
			 EXPECT_EQ(Events()[4].address, 0x4000u);
			 // The carry crosses the words: 0x0001FFFF + 1 = 0x00020000.
			 EXPECT_EQ(Word(0x4000), 0x0002);
			 EXPECT_EQ(Word(0x4002), 0x0000);
		 }},
		{"SUBQ.L #4,(xxx).L", {0x59B9, 0x0000, 0x4000}, [] { SetWord(0x4002, 0x0004); }, "P4 P6 rw rw S P8 ww S ww",
		 28, [] {
			 EXPECT_EQ(Word(0x4002), 0x0000);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
	};
	for (const SequenceCase &c : cases) {
		// Some cases set no operand, such as the one expecting 0 + 3 at 0x4010, and so depend on
		// cleared memory.
		Clear();
		RunCase(c);
	}
}

TEST_F(GenQuickSequences, BusErrorOffsetOfTheOperand)
{
	// (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L
	const struct {
		int mode, offset;
	} cases[] = {{0x10, 2}, {0x18, 2}, {0x20, 4}, {0x28, 2}, {0x30, 2}, {0x38, 4}, {0x39, 6}};
	for (const auto &c : cases) {
		Clear();
		// No case expects -1, so a handler that leaves the offset unset fails the comparison.
		bus_error_pc_offset = -1;
		TimedRun(0x5240u | static_cast<uint32_t>(c.mode));
		EXPECT_EQ(bus_error_pc_offset, c.offset) << std::hex << c.mode;
	}
}

TEST_F(GenQuickSequences, OddAddressesFailBeforeTheRead)
{
	// The string lists what happens before the fault; an empty one means no bus access or idle
	// time at all. For -(A0) the address is 0x4003 - 2 = 0x4001, yet A0 must still hold 0x4003
	// afterwards.
	const AddressErrorCase cases[] = {
		{"ADDQ.L #1,(A0)", {0x5290}, [] { regs.regs[8] = 0x4001; }, "", A + 2, 0x4001,
		 [] { EXPECT_EQ(regs.regs[8], 0x4001u); }},
		{"ADDQ.W #1,-(A0)", {0x5260}, [] { regs.regs[8] = 0x4003; }, "I2", A + 4, 0x4001,
		 [] { EXPECT_EQ(regs.regs[8], 0x4003u); }},
		{"ADDQ.L #1,(xxx).L", {0x52B9, 0x0000, 0x4001}, nullptr, "P4 P6", A + 6, 0x4001, nullptr},
		{"SUBQ.W #1,(An)+ keeps An and the flags", {0x5358}, [] { regs.regs[8] = 0x4001; regflags.nzvc = V; },
		 "", A + 2, 0x4001, [] {
			 EXPECT_EQ(regs.regs[8], 0x4001u);
			 EXPECT_EQ(regflags.nzvc, V);
		 }},
	};
	for (const AddressErrorCase &c : cases) {
		Clear();
		RunAddressError(c);
	}
}

} // namespace
