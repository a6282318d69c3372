// Shifts and rotates of a memory word: rows, cycles, sequences, results and
// address errors of the generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

// Covers the eight one-bit shifts and rotates of a memory word, from table rows to timing, results
// and address errors. One loop crosses every kind with every addressing mode, since the timing
// depends on the mode alone. Results are then tried through (A0), where the operand is easy to
// place and read back. The loops do not call Clear, so each case must set the registers, memory
// and flags it relies on.
TEST(GenShiftMem, RowsOfEachKind)
{
	for (int m : {MN_ASRW, MN_ASLW, MN_LSRW, MN_LSLW, MN_ROXRW, MN_ROXLW, MN_RORW, MN_ROLW})
		EXPECT_EQ(FamilyRows(0xE, {m}).size(), 7u) << m; // the seven alterable memory modes
}

class GenShiftMemRun : public FamilySequences {};

TEST_F(GenShiftMemRun, CycleTablesAndSequences)
{
	const struct {
		int field;
		const char *sequence;
		uint32_t cycles;
	} modes[] = {
		{0x10, "rw S P4 S ww", 12},        {0x18, "rw S P4 S ww", 12},       {0x20, "I2 rw S P4 S ww", 14},
		{0x28, "P4 rw S P6 S ww", 16},     {0x30, "I2 P4 rw S P6 S ww", 18}, {0x38, "P4 rw S P6 S ww", 16},
		{0x39, "P4 P6 rw S P8 S ww", 20},
	};
	for (uint32_t kind = 0; kind < 8; kind++)
		for (const auto &m : modes) {
			// Bit 8 is the direction and bits 9-10 the kind: kind 3 with field 0x28 gives 0xE3E8,
			// LSL.W (d16,A0).
			const uint32_t opcode = 0xE0C0 | kind << 8 | static_cast<uint32_t>(m.field);
			Place({static_cast<uint16_t>(opcode), 0x0000, 0x4000, 0x0000});
			// Reloaded on each pass, because the (An)+ and -(An) forms move their register.
			for (int r = 8; r < 16; r++)
				regs.regs[r] = 0x4002;
			EXPECT_EQ(Run(HandlerFor(opcode)), m.sequence) << std::hex << opcode;
			EXPECT_EQ(Cycles(), m.cycles) << std::hex << opcode;
			EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), m.cycles) << std::hex << opcode;
		}
}

TEST_F(GenShiftMemRun, Results)
{
	// ASL sets V when the sign changes: 0x4000 becomes 0x8000 with V, whereas 0xC000 becomes
	// 0x8000 with only the lost top bit in C. ROXR shifts the old X into bit 15, so 0 with X set
	// gives 0x8000.
	const struct {
		const char *name;
		uint16_t opcode; // on (A0)
		uint16_t value;
		bool x_in;
		uint16_t result;
		uint32_t flags;
		int x_out; // -1: unchanged
	} cases[] = {
		{"ASL on $4000", 0xE1D0, 0x4000, false, 0x8000, N | V, 0},
		{"ASL on $C000", 0xE1D0, 0xC000, false, 0x8000, N | C, 1},
		{"ASR on $8001", 0xE0D0, 0x8001, false, 0xC000, N | C, 1},
		{"LSR on $8001", 0xE2D0, 0x8001, false, 0x4000, C, 1},
		{"LSL on $8000", 0xE3D0, 0x8000, false, 0x0000, Z | C, 1},
		{"ROXR on 1 with X clear", 0xE4D0, 0x0001, false, 0x0000, Z | C, 1},
		{"ROXR on 0 with X set", 0xE4D0, 0x0000, true, 0x8000, N, 0},
		{"ROXL on $8000 with X set", 0xE5D0, 0x8000, true, 0x0001, C, 1},
		{"ROR on 1", 0xE6D0, 0x0001, false, 0x8000, N | C, -1},
		{"ROL on $8000", 0xE7D0, 0x8000, true, 0x0001, C, -1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode});
		regs.regs[8] = 0x4000;
		SetWord(0x4000, c.value);
		// V starts set, so every case but ASL on $4000 also proves that the operation clears it.
		regflags = {V, c.x_in ? X : 0u};
		Run(HandlerFor(c.opcode));
		EXPECT_EQ(Word(0x4000), c.result);
		EXPECT_EQ(regflags.nzvc & NZVC, c.flags);
		if (c.x_out < 0) {
			// ROR and ROL leave X alone; one case starts with it clear and the other with it set.
			EXPECT_EQ((regflags.x & X) != 0, c.x_in);
		} else {
			EXPECT_EQ((regflags.x & X) != 0, c.x_out == 1);
		}
	}
}

TEST_F(GenShiftMemRun, AddressStepsAndErrors)
{
	const SequenceCase step = {"ASR.W (A7)+ writes before the step", {0xE0DF}, [] { regs.regs[15] = 0x4000; SetWord(0x4000, 2); },
	                           "rw S P4 S ww", 12, [] {
		                           EXPECT_EQ(regs.regs[15], 0x4002u);
		                           EXPECT_EQ(Word(0x4000), 1);
		                           // Event 2 is the write, after the read and the prefetch. It
		                           // must use 0x4000, the address from before the increment.
		                           EXPECT_EQ(Events()[2].address, 0x4000u);
		                           EXPECT_EQ(bus_error_pc_offset, 2);
	                           }};
	RunCase(step);
	// A fault leaves operand, flags and address register as they were: -(A1) reports 0x2001 - 2 =
	// 0x1FFF while A1 keeps 0x2001. The indexed case reaches 0x4001 as 0x4000 + 1 and so needs the
	// low word of D0 to be zero.
	const AddressErrorCase cases[] = {
		{"LSR.W -(A1) at $2001", {0xE2E1}, [] { regs.regs[9] = 0x2001; }, "I2", A + 4, 0x1FFF,
		 [] { EXPECT_EQ(regs.regs[9], 0x2001u); }},
		{"ROL.W (xxx).L", {0xE7F9, 0x0000, 0x4001}, [] { SetWord(0x4000, 0x1234); regflags = {Z, X}; }, "P4 P6", A + 6, 0x4001,
		 [] { EXPECT_EQ(Word(0x4000), 0x1234); EXPECT_EQ(regflags.nzvc, Z); }},
		{"ASL.W (d8,A0,D0.W)", {0xE1F0, 0x0001}, [] { regs.regs[8] = 0x4000; }, "I2 P4", A + 2, 0x4001, nullptr},
	};
	for (const AddressErrorCase &c : cases)
		RunAddressError(c);
}

} // namespace
