// OR and AND with a data register in the cycle-exact tables: rows, declared
// and elapsed cycles of every form, sequences, flags, steps and odd
// addresses.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

TEST(GenOrAnd, RowsOfBothInstructions)
{
	// Eleven source modes (no An) and seven alterable memory destinations, each in three sizes:
	// (11 + 7) * 3 = 54.
	EXPECT_EQ(FamilyRows(8, {MN_OR}).size(), 54u);
	EXPECT_EQ(FamilyRows(0xC, {MN_AND}).size(), 54u);
}

class GenOrAndSequences : public FamilySequences {};

TEST_F(GenOrAndSequences, DeclaredCyclesAreTheElapsedCycles)
{
	// Source forms, by mode_fields (no An source): .B/.W and .L
	const int source_word[12] = {4, -1, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
	// A long from a register or an immediate ends with I4, one from memory with I2: Dn is 4 + 4 =
	// 8, (An) is two reads, a prefetch and 2 = 14, and the immediate is three prefetches and 4 =
	// 16.
	const int source_long[12] = {8, -1, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16};
	// Memory destinations, mode_fields 2-8
	const int memory_word[9] = {-1, -1, 12, 12, 14, 16, 18, 16, 20};
	// A long destination costs two reads, one prefetch and two writes, 20 cycles for (An), plus
	// the time of its address mode.
	const int memory_long[9] = {-1, -1, 20, 20, 22, 24, 26, 24, 28};
	for (uint32_t line : {0x8000u, 0xC000u}) {
		for (int size = 0; size < 3; size++) {
			const int *source = size == 2 ? source_long : source_word;
			const int *memory = size == 2 ? memory_long : memory_word;
			for (int m = 0; m < 12; m++) {
				const uint32_t opcode = line | (size << 6) | static_cast<uint32_t>(mode_fields[m]);
				if (source[m] >= 0) {
					Clear();
					EXPECT_EQ(TimedRun(opcode), static_cast<uint32_t>(source[m])) << std::hex << opcode;
				}
				// The bound must be tested first, as the memory tables have nine entries:
				// PC-relative and immediate operands cannot be destinations. The -1 entries skip
				// the register modes, whose opcodes with bit 8 set are not OR or AND.
				if (m < 9 && memory[m] >= 0) {
					Clear();
					// Bit 8 turns the direction round, making the memory operand the destination.
					EXPECT_EQ(TimedRun(opcode | 0x100), static_cast<uint32_t>(memory[m])) << std::hex << (opcode | 0x100);
				}
			}
		}
	}
}

TEST_F(GenOrAndSequences, FormsAndResults)
{
	// The PC-relative cases count from the extension word at A + 2: d16 of 0x10 reaches A + 0x12,
	// and the indexed form A + 2 + 4 + 2 = A + 8, using only the low word of D1.
	const SequenceCase cases[] = {
		{"OR.B D1,D0", {0x8001}, [] { regs.regs[1] = 0x0F; regs.regs[0] = 0xABCDEFF0; regflags.nzvc = V | C; regflags.x = X; },
		 "S P4", 4, [] {
			 // Only the low byte changes, 0xF0 | 0x0F = 0xFF. V and C are cleared while X is left
			 // alone.
			 EXPECT_EQ(regs.regs[0], 0xABCDEFFFu);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_EQ(regflags.x, X);
		 }},
		{"AND.W #0,D3", {0xC67C, 0x0000}, [] { regs.regs[3] = 0x1234FFFF; regflags.nzvc = N | V | C; }, "P4 S P6", 8, [] {
			 // Z comes from the word result alone; the 0x1234 above it is neither changed nor
			 // tested.
			 EXPECT_EQ(regs.regs[3], 0x12340000u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"AND.L #imm,D0", {0xC0BC, 0xFF00, 0x00FF}, [] { regs.regs[0] = 0x12345678; }, "P4 P6 S P8 I4", 16, [] {
			 // The immediate is 0xFF0000FF, high word first in the stream, so the middle two bytes
			 // are cleared.
			 EXPECT_EQ(regs.regs[0], 0x12000078u);
			 EXPECT_EQ(regs.pc, A + 6);
		 }},
		{"OR.L (A0),D0", {0x8090}, [] { regs.regs[8] = 0x4000; SetWord(0x4000, 0x8000); SetWord(0x4002, 0x0001); },
		 "rw rw S P4 I2", 14, [] {
			 EXPECT_EQ(regs.regs[0], 0x80000001u);
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"OR.L D1,D0", {0x8081}, [] { regs.regs[1] = 1; }, "S P4 I4", 8, [] { EXPECT_EQ(regs.regs[0], 1u); }},
		{"OR.W (d16,PC),D2", {0x847A, 0x0010}, [] { SetWord(A + 0x12, 0x0F0F); }, "P4 rw S P6", 12,
		 [] { EXPECT_EQ(regs.regs[2], 0x0F0Fu); }},
		{"OR.W (d8,PC,D1.W),D2", {0x847B, 0x1002}, [] { regs.regs[1] = 0x00010004; SetWord(A + 8, 0x00F0); },
		 "I2 P4 rw S P6", 14, [] { EXPECT_EQ(regs.regs[2], 0x00F0u); }},
		{"OR.B (A7)+,D0 steps A7 by 2", {0x801F}, [] { regs.regs[15] = 0x4000; }, "rb S P4", 8,
		 [] { EXPECT_EQ(regs.regs[15], 0x4002u); }},
		{"AND.B D1,-(A7) steps A7 by 2", {0xC327}, [] { regs.regs[15] = 0x4002; regs.regs[1] = 0x0F; SetByte(0x4000, 0x3C); },
		 "I2 rb S P4 S wb", 14, [] {
			 EXPECT_EQ(regs.regs[15], 0x4000u);
			 EXPECT_EQ(Byte(0x4000), 0x0C);
		 }},
		{"AND.L D0,(A0) writes the low word first", {0xC190},
		 [] { regs.regs[8] = 0x4000; regs.regs[0] = 0xFFFF0000; SetWord(0x4000, 0x1234); SetWord(0x4002, 0x5678); },
		 "rw rw S P4 ww S ww", 20, [] {
			 // Entries 0 to 2 are the two reads and the prefetch; S has no entry of its own.
			 EXPECT_EQ(Events()[3].address, 0x4002u);
			 EXPECT_EQ(Events()[4].address, 0x4000u);
			 EXPECT_EQ(Word(0x4000), 0x1234);
			 EXPECT_EQ(Word(0x4002), 0x0000);
		 }},
		{"OR.W D0,(xxx).L", {0x8179, 0x0000, 0x4000}, [] { regs.regs[0] = 0x0001; }, "P4 P6 rw S P8 S ww", 20,
		 [] { EXPECT_EQ(Word(0x4000), 0x0001); }},
	};
	for (const SequenceCase &c : cases) {
		Clear();
		RunCase(c);
	}
}

TEST_F(GenOrAndSequences, OddAddressesFailBeforeTheRead)
{
	// The reported PC is A + 2 for (A1) and (A2)+, but A + 4 for -(A1), although no prefetch has
	// run, and for (xxx).W, which has fetched past its extension word. Flags, data registers and
	// the address registers of both stepping modes must be as they were before the instruction.
	const AddressErrorCase cases[] = {
		{"OR.W D0,(A1)", {0x8151}, [] { regs.regs[9] = 0x4001; regflags.nzvc = C; }, "", A + 2, 0x4001,
		 [] { EXPECT_EQ(regflags.nzvc, C); }},
		{"OR.W D0,-(A1)", {0x8161}, [] { regs.regs[9] = 0x4003; }, "I2", A + 4, 0x4001,
		 [] { EXPECT_EQ(regs.regs[9], 0x4003u); }},
		{"AND.L (xxx).W,D1", {0xC2B8, 0x4001}, [] { regs.regs[1] = 7; }, "P4", A + 4, 0x4001,
		 [] { EXPECT_EQ(regs.regs[1], 7u); }},
		{"AND.W (A2)+,D1", {0xC25A}, [] { regs.regs[10] = 0x4001; }, "", A + 2, 0x4001,
		 [] { EXPECT_EQ(regs.regs[10], 0x4001u); }},
	};
	for (const AddressErrorCase &c : cases) {
		// Each case sets only the state it needs, so what the previous one left has to go first.
		Clear();
		RunAddressError(c);
	}
}

} // namespace
