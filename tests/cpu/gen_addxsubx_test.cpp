// ADDX and SUBX, Dy,Dx and -(Ay),-(Ax): rows, cycles, sequences, results
// and address errors of the generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

TEST(GenAddxSubx, RowsOfBothInstructions)
{
	const struct {
		int line, mnemonic;
		// Listed in ascending order, as the rows are compared by index. Bit 3 selects -(Ay),-(Ax)
		// over Dy,Dx, and bits 6 and 7 hold the size.
		std::vector<uint16_t> opcodes;
	} cases[] = {
		{0xD, MN_ADDX, {0xD100, 0xD108, 0xD140, 0xD148, 0xD180, 0xD188}},
		{0x9, MN_SUBX, {0x9100, 0x9108, 0x9140, 0x9148, 0x9180, 0x9188}},
	};
	for (const auto &c : cases) {
		const std::vector<OpcodeTableEntry> rows = FamilyRows(c.line, {c.mnemonic});
		// Asserted rather than expected, since the loop indexes c.opcodes by the row number.
		ASSERT_EQ(rows.size(), c.opcodes.size());
		for (size_t i = 0; i < rows.size(); i++) {
			EXPECT_EQ(rows[i].opcode, c.opcodes[i]);
			// Neither form has an extension word, so the opcode word is the whole instruction.
			EXPECT_EQ(rows[i].length, 2);
		}
	}
}

class GenAddxSubxRun : public FamilySequences {};

TEST_F(GenAddxSubxRun, Sequences)
{
	const struct {
		uint16_t opcode;
		const char *sequence;
		uint32_t cycles;
	} cases[] = {
		{0xD100, "S P4", 4},
		{0xD108, "I2 rb rb S P4 S wb", 18},
		{0x9140, "S P4", 4},
		{0x9148, "I2 rw rw S P4 S ww", 18},
		{0xD180, "S P4 I4", 8},
		{0x9188, "I2 rw rw rw rw S P4 ww S ww", 30},
	};
	for (const auto &c : cases) {
		Place({c.opcode});
		// Even addresses keep the word and long cases clear of address errors.
		regs.regs[8] = 0x4000;
		regs.regs[9] = 0x5000;
		regs.regs[10] = 0x6000;
		EXPECT_EQ(Run(HandlerFor(c.opcode | 0x0201)), c.sequence) << std::hex << c.opcode; // Ax = 1, Ay = 1
		EXPECT_EQ(Cycles(), c.cycles) << std::hex << c.opcode;
		// The cycles the handler declares must equal those it charged.
		EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), c.cycles) << std::hex << c.opcode;
	}
}

TEST_F(GenAddxSubxRun, Results)
{
	const SequenceCase cases[] = {
		{"SUBX.B D1,D0 with equal bytes and X set", {0x9101}, [] {
			 // 0x55 - 0x55 - 1 = 0xFF: X alone causes the borrow, so N, C and X are set and the
			 // preset Z is cleared. The upper 24 bits stay.
			 regs.regs[0] = 0x1234AA55;
			 regs.regs[1] = 0x55;
			 regflags = {Z, X};
		 },
		 "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[0], 0x1234AAFFu);
			 EXPECT_EQ(regflags.nzvc & NZVC, N | C);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"ADDX.B D1,D0: $7F + 0 + X", {0xD101}, [] { regs.regs[0] = 0x7F; regflags = {Z, X}; }, "S P4", 4, [] {
			 // 0x7F + 0 + 1 = 0x80 overflows only because X is added, and gives no carry, so X
			 // ends clear.
			 EXPECT_EQ(regs.regs[0], 0x80u);
			 EXPECT_EQ(regflags.nzvc & NZVC, N | V);
			 EXPECT_FALSE(regflags.x & X);
		 }},
		{"ADDX.B -(A7),-(A7) steps A7 by 2 twice", {0xDF0F}, [] {
			 // Both operands use the same register, so the steps add up: the source is at 0x4002,
			 // the destination at 0x4000, and the sum 1 + 2 goes back to 0x4000.
			 regs.regs[15] = 0x4004;
			 SetByte(0x4002, 0x01);
			 SetByte(0x4000, 0x02);
		 },
		 "I2 rb rb S P4 S wb", 18, [] {
			 const std::vector<BusEvent> &e = Events();
			 EXPECT_EQ(e[1].address, 0x4002u);
			 EXPECT_EQ(e[2].address, 0x4000u);
			 EXPECT_EQ(e[4].address, 0x4000u);
			 EXPECT_EQ(Byte(0x4000), 3);
			 EXPECT_EQ(regs.regs[15], 0x4000u);
		 }},
		{"ADDX.L -(A0),-(A1) writes the high word first", {0xD388}, [] {
			 // 0x00028000 + 0x00018000 = 0x00040000, so the low words carry into the high word and
			 // the two writes differ.
			 regs.regs[8] = 0x4004;
			 regs.regs[9] = 0x5004;
			 SetWord(0x4000, 0x0001);
			 SetWord(0x4002, 0x8000);
			 SetWord(0x5000, 0x0002);
			 SetWord(0x5002, 0x8000);
		 },
		 "I2 rw rw rw rw S P4 ww S ww", 30, [] {
			 const std::vector<BusEvent> &e = Events();
			 ASSERT_EQ(e.size(), 8u);
			 const uint32_t reads[4] = {0x4000, 0x4002, 0x5000, 0x5002};
			 for (int i = 0; i < 4; i++)
				 EXPECT_EQ(e[1 + i].address, reads[i]);
			 // Events 0 and 5 are the internal cycles and the prefetch. The high word goes out
			 // first here, the reverse of ADD.L D0,(A0).
			 EXPECT_EQ(e[6].address, 0x5000u);
			 EXPECT_EQ(e[6].value, 0x0004u);
			 EXPECT_EQ(e[7].address, 0x5002u);
			 EXPECT_EQ(e[7].value, 0x0000u);
			 EXPECT_EQ(regs.regs[8], 0x4000u);
			 EXPECT_EQ(regs.regs[9], 0x5000u);
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

// A chain of ADDX.L over two 64-bit numbers started with Z set keeps Z only
// when both halves of the sum are zero.
TEST_F(GenAddxSubxRun, MultiPrecisionZ)
{
	// The low halves are added first, then the high halves with the X of the first sum. In the
	// second case 1 + 0xFFFFFFFF gives 0 with X set, and 0 + 0xFFFFFFFF + 1 gives 0 again, so Z
	// survives.
	const struct {
		uint32_t low0, low1, high0, high1;
		bool z;
	} cases[] = {
		{0x00000000, 0x00000000, 0x00000000, 0x00000000, true},
		{0x00000001, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, true}, // both halves carry to 0
		{0x00000001, 0x00000000, 0x00000000, 0x00000000, false},
		{0x00000000, 0x00000000, 0x00000001, 0x00000000, false},
	};
	for (const auto &c : cases) {
		Place({0xD380}); // ADDX.L D0,D1
		// Z has to start set because ADDX only ever clears it; a zero result leaves it as it was.
		regflags = {Z, 0};
		regs.regs[0] = c.low0;
		regs.regs[1] = c.low1;
		Run(HandlerFor(0xD380));
		// The flags are kept across the second Place, so the high half starts with exactly the X
		// and Z the low half left.
		const CpuCondCodes carried = regflags;
		Place({0xD380});
		regflags = carried;
		regs.regs[0] = c.high0;
		regs.regs[1] = c.high1;
		Run(HandlerFor(0xD380));
		EXPECT_EQ((regflags.nzvc & Z) != 0, c.z) << std::hex << c.low0 << " " << c.high0;
	}
}

TEST_F(GenAddxSubxRun, OddAddressesReportPcPlus2)
{
	const AddressErrorCase cases[] = {
		{"SUBX.W -(A0),-(A1), odd destination", {0x9348}, [] {
			 // The operands are handled in turn: the source read is done and A0 stays lowered to
			 // 0x4000, while the faulting A1 keeps 0x5003 and the flags are untouched. With an odd
			 // source, no read takes place and A0 is kept as well.
			 regs.regs[8] = 0x4002;
			 regs.regs[9] = 0x5003;
			 regflags.nzvc = Z;
		 },
		 "I2 rw", A + 2, 0x5001, [] {
			 EXPECT_EQ(regs.regs[8], 0x4000u);
			 EXPECT_EQ(regs.regs[9], 0x5003u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"SUBX.W -(A0),-(A1), odd source", {0x9348}, [] { regs.regs[8] = 0x4003; regs.regs[9] = 0x5002; }, "I2", A + 2,
		 0x4001, [] { EXPECT_EQ(regs.regs[8], 0x4003u); }},
		{"ADDX.L -(A2),-(A3), odd source", {0xD78A}, [] { regs.regs[10] = 0x4005; }, "I2", A + 2, 0x4001, nullptr},
	};
	for (const AddressErrorCase &c : cases)
		RunAddressError(c);
}

} // namespace
