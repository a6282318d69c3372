// Shifts and rotates on a data register: rows, run-time cycles, results
// and flags at every kind of count of the generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

TEST(GenShiftReg, RowsOfEachKind)
{
	for (int m : {MN_ASR, MN_ASL, MN_LSR, MN_LSL, MN_ROXR, MN_ROXL, MN_ROR, MN_ROL})
		EXPECT_EQ(FamilyRows(0xE, {m}).size(), 6u) << m; // three sizes, two count sources
}

class GenShiftRegRun : public FamilySequences {};

// Opcode of kind `kind` (0 AS, 1 LS, 2 ROX, 3 RO), direction (0 right, 1
// left) and size on D1 with the count in D0 (register) or immediate.
constexpr uint16_t Shift(int kind, int left, int size, bool by_register, int count_field)
{
	return static_cast<uint16_t>(0xE001 | count_field << 9 | left << 8 | size << 6 | (by_register ? 0x20 : 0) | kind << 3);
}

TEST_F(GenShiftRegRun, ResultsFlagsAndCycles)
{
	const struct {
		const char *name;
		uint16_t opcode;
		uint32_t value, count; // D1 before; D0 (register counts)
		bool x_in;
		uint32_t result, flags; // D1 after; N Z V C after
		int x_out;              // -1: X unchanged
		uint32_t cycles;
	} cases[] = {
		{"ASL.B #1 on $40", Shift(0, 1, 0, false, 1), 0x40, 0, false, 0x80, N | V, 0, 8},
		{"ASL.B #1 on $C0", Shift(0, 1, 0, false, 1), 0xC0, 0, false, 0x80, N | C, 1, 8},
		{"ASL.B #2 on $C0", Shift(0, 1, 0, false, 2), 0xC0, 0, false, 0x00, Z | V | C, 1, 10},
		{"ASL.W by 16 on 1", Shift(0, 1, 1, true, 0), 0x0001, 16, false, 0, Z | V | C, 1, 38},
		{"ASL.W by 17 on 1", Shift(0, 1, 1, true, 0), 0x0001, 17, true, 0, Z | V, 0, 40},
		{"LSR.L by 32", Shift(1, 0, 2, true, 0), 0x80000000, 32, false, 0, Z | C, 1, 72},
		{"LSR.L by 33", Shift(1, 0, 2, true, 0), 0x80000000, 33, true, 0, Z, 0, 74},
		{"ASR.B #8 on $80", Shift(0, 0, 0, false, 0), 0x80, 0, false, 0xFF, N | C, 1, 22},
		{"LSL.B by 64 is a count of 0", Shift(1, 1, 0, true, 0), 0x81, 64, true, 0x81, N, -1, 6},
		{"ROXR.B by 64 copies X into C", Shift(2, 0, 0, true, 0), 0x01, 0x40, true, 0x01, C, -1, 6},
		{"ASR.L by 0x80 is a count of 0", Shift(0, 0, 2, true, 0), 0x80000000, 0x80, false, 0x80000000, N, -1, 8},
		{"ROXR.B by 9 rotates by 0", Shift(2, 0, 0, true, 0), 0x01, 9, false, 0x01, 0, 0, 24},
		{"ROXL.L by 63 rotates by 30", Shift(2, 1, 2, true, 0), 0x00000004, 63, false, 0, Z | C, 1, 134},
		{"ROXR.W #1 brings X into bit 15", Shift(2, 0, 1, false, 1), 0x0000, 0, true, 0x8000, N, 0, 8},
		{"ROR.W by 16", Shift(3, 0, 1, true, 0), 0x8001, 16, false, 0x8001, N | C, -1, 38},
		{"ROL.B #8", Shift(3, 1, 0, false, 0), 0x01, 0, false, 0x01, C, -1, 22},
		{"ROL.L #1 leaves X", Shift(3, 1, 2, false, 1), 0x80000000, 0, true, 0x00000001, C, -1, 10},
		{"LSL.W #3", Shift(1, 1, 1, false, 3), 0x2001, 0, false, 0x0008, C, 1, 12},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode});
		regs.regs[1] = 0xAB000000u | c.value;
		if ((c.opcode & 0xC0) == 0x80)
			regs.regs[1] = c.value;
		regs.regs[0] = 0xFFFFFF00u | c.count; // higher bits of the count register are ignored
		if (c.count >= 0x40)
			regs.regs[0] = c.count;
		regflags = {V, c.x_in ? X : 0u};
		EXPECT_EQ(Run(HandlerFor(c.opcode)), "S P4 I" + std::to_string(c.cycles - 4));
		EXPECT_EQ(Cycles(), c.cycles);
		EXPECT_EQ(instr_base_cycles, (c.opcode & 0xC0) == 0x80 ? 8 : 6);
		const uint32_t mask = (c.opcode & 0xC0) == 0x00 ? 0xFF : (c.opcode & 0xC0) == 0x40 ? 0xFFFF : 0xFFFFFFFF;
		EXPECT_EQ(regs.regs[1] & mask, c.result);
		if (mask != 0xFFFFFFFF) {
			EXPECT_EQ(regs.regs[1] & ~mask, 0xAB000000u & ~mask);
		}
		EXPECT_EQ(regflags.nzvc & NZVC, c.flags);
		const bool x = regflags.x & X;
		if (c.x_out < 0) {
			EXPECT_EQ(x, c.x_in);
		} else {
			EXPECT_EQ(x, c.x_out == 1);
		}
	}
}

TEST_F(GenShiftRegRun, NegativeSpeedChargesOnlyThePrefetch)
{
	current_cpu_config.speed = -1;
	Place({Shift(2, 1, 2, true, 0)});
	regs.regs[0] = 63;
	Run(HandlerFor(Shift(2, 1, 2, true, 0)));
	EXPECT_EQ(Cycles(), 4u);
}

} // namespace
