// SBCD and ABCD: rows, sequences, decimal results and flags of the
// generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

TEST(GenBcd, Rows)
{
	// Bit 3 of the opcode parts the two rows of each instruction: 0x8100 is the register form,
	// 0x8108 the predecrement memory form.
	const std::vector<OpcodeTableEntry> sbcd = FamilyRows(0x8, {MN_SBCD}), abcd = FamilyRows(0xC, {MN_ABCD});
	ASSERT_EQ(sbcd.size(), 2u);
	ASSERT_EQ(abcd.size(), 2u);
	EXPECT_EQ(sbcd[0].opcode, 0x8100);
	EXPECT_EQ(sbcd[1].opcode, 0x8108);
	EXPECT_EQ(abcd[0].opcode, 0xC100);
	EXPECT_EQ(abcd[1].opcode, 0xC108);
}

class GenBcdRun : public FamilySequences {};

// Register forms on D1 (destination) and D0 (source): the byte result and
// the flags, Z entering as given.
TEST_F(GenBcdRun, RegisterFormResults)
{
	const struct {
		const char *name;
		uint16_t opcode;
		uint8_t dst, src;
		// A zero result leaves Z as it came in and a nonzero one clears it, so $99+$01 stands in
		// the table once with each entering Z.
		bool x_in, z_in;
		// Each digit is corrected by 6 when it passes 9: $45+$38 is $7D in binary, 5+8 passes 9,
		// so the result is $83. The same rule turns the invalid digits of $0A+$0A, $14 in binary,
		// into $1A.
		uint8_t result;
		uint32_t flags; // N Z V C after
	} cases[] = {
		{"ABCD $45+$38", 0xC300, 0x45, 0x38, false, false, 0x83, N | V},
		{"ABCD $99+$01 keeps Z set", 0xC300, 0x99, 0x01, false, true, 0x00, Z | C},
		{"ABCD $99+$01 keeps Z clear", 0xC300, 0x99, 0x01, false, false, 0x00, C},
		{"ABCD 0+0+X", 0xC300, 0x00, 0x00, true, true, 0x01, 0},
		{"ABCD $0A+$0A", 0xC300, 0x0A, 0x0A, false, false, 0x1A, 0},
		{"SBCD $00-$01", 0x8300, 0x00, 0x01, false, false, 0x99, N | C},
		{"SBCD $00-$00-X", 0x8300, 0x00, 0x00, true, false, 0x99, N | C},
		{"SBCD $10-$01", 0x8300, 0x10, 0x01, false, false, 0x09, 0},
		{"SBCD $01-$01 keeps Z", 0x8300, 0x01, 0x01, false, true, 0x00, Z},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode});
		// The pattern in the upper 24 bits shows that the handler replaces the low byte of D1
		// alone.
		regs.regs[1] = 0xABCDEF00 | c.dst;
		regs.regs[0] = c.src;
		regflags = {c.z_in ? Z : 0u, c.x_in ? X : 0u};
		EXPECT_EQ(Run(HandlerFor(c.opcode)), "S P4 I2");
		EXPECT_EQ(Cycles(), 6u);
		EXPECT_EQ(instr_base_cycles, 6);
		EXPECT_EQ(regs.regs[1], 0xABCDEF00u | c.result);
		EXPECT_EQ(regflags.nzvc & NZVC, c.flags);
		// X is not part of the expected flags; it has to leave equal to C.
		EXPECT_EQ((regflags.x & X) != 0, (c.flags & C) != 0);
	}
}

TEST_F(GenBcdRun, MemoryForms)
{
	const SequenceCase cases[] = {
		{"SBCD -(A7),-(A7) steps A7 by 2 twice", {0x8F0F}, [] {
			 // The source is read first, $01 at 0x4002, then the destination, $10 at 0x4000, and
			 // $10-$01 gives $09.
			 regs.regs[15] = 0x4004;
			 SetByte(0x4002, 0x01);
			 SetByte(0x4000, 0x10);
		 },
		 "I2 rb rb S P4 S wb", 18, [] {
			 const std::vector<BusEvent> &e = Events();
			 // S leaves no entry in Events(), so e[3] is the prefetch and e[4] the write.
			 EXPECT_EQ(e[1].address, 0x4002u);
			 EXPECT_EQ(e[2].address, 0x4000u);
			 EXPECT_EQ(e[4].address, 0x4000u);
			 EXPECT_EQ(Byte(0x4000), 0x09);
			 EXPECT_EQ(regs.regs[15], 0x4000u);
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
		{"ABCD -(A1),-(A1) reads A1-1 then A1-2", {0xC309}, [] {
			 regs.regs[9] = 0x4003;
			 SetByte(0x4002, 0x19);
			 SetByte(0x4001, 0x01);
		 },
		 "I2 rb rb S P4 S wb", 18, [] {
			 EXPECT_EQ(Events()[1].address, 0x4002u);
			 EXPECT_EQ(Events()[2].address, 0x4001u);
			 EXPECT_EQ(Byte(0x4001), 0x20);
			 EXPECT_EQ(regs.regs[9], 0x4001u);
			 EXPECT_EQ(regs.pc, A + 2);
		 }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

} // namespace
