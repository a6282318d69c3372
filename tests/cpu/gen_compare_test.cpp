// CMP, CMPA and CMPM: rows, cycles, sequences, flags and address errors of
// the generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

// Pins down the compare handlers of the cycle-exact tables: how many rows they have, what each
// source mode costs, and what single runs leave in registers, flags and fault information. The
// cases are tables of lambdas that set up registers and memory. The shared fixture runs them on a
// recording bus, then repeats the run on the prefetch handler of the same opcode. A compare stores
// no result, so the checks rest on flags, stepped address registers and the order of accesses.
TEST(GenCompare, Rows)
{
	// An has no byte form, so CMP.B has 11 source modes and CMP.W and CMP.L have 12 each: 11 + 12
	// + 12 = 35.
	EXPECT_EQ(FamilyRows(0xB, {MN_CMP}).size(), 35u);
	EXPECT_EQ(FamilyRows(0xB, {MN_CMPA}).size(), 24u);
	EXPECT_EQ(FamilyRows(0xB, {MN_CMPM}).size(), 3u);
}

class GenCompareRun : public FamilySequences {};

TEST_F(GenCompareRun, CycleTables)
{
	// CMP.B, CMP.W, CMP.L, CMPA.W, CMPA.L per source mode (0: no member)
	const int cycles[12][5] = {
		{4, 4, 6, 6, 6},       {0, 4, 6, 6, 6},       {8, 8, 14, 10, 14},    {8, 8, 14, 10, 14},
		{10, 10, 16, 12, 16},  {12, 12, 18, 14, 18},  {14, 14, 20, 16, 20},  {12, 12, 18, 14, 18},
		{16, 16, 22, 18, 22},  {12, 12, 18, 14, 18},  {14, 14, 20, 16, 20},  {8, 8, 14, 10, 14},
	};
	const uint32_t opmodes[5] = {0x000, 0x040, 0x080, 0x0C0, 0x1C0};
	for (int m = 0; m < 12; m++)
		for (int k = 0; k < 5; k++) {
			if (cycles[m][k] != 0) {
				// 0x0A00 selects D5 or A5 as destination. With m = 4 and k = 2 the opcode is
				// 0xBAA0, CMP.L -(A0),D5, at 16 cycles.
				EXPECT_EQ(TimedRun(0xB000 | 0x0A00 | opmodes[k] | mode_fields[m]), static_cast<uint32_t>(cycles[m][k]));
			}
		}
	EXPECT_EQ(TimedRun(0xB348), 12u); // CMPM.W
	EXPECT_EQ(TimedRun(0xB388), 20u); // CMPM.L
}

TEST_F(GenCompareRun, SequencesAndFlags)
{
	const SequenceCase cases[] = {
		{"CMP.B looks at the low byte only", {0xB001}, [] { regs.regs[0] = 0x00000005; regs.regs[1] = 0xFF000005; regflags = {0, X}; },
		 "S P4", 4, [] { EXPECT_EQ(regflags.nzvc & NZVC, Z); EXPECT_EQ(regflags.x, X); EXPECT_EQ(regs.regs[0], 5u); }},
		{"CMP.W -(A1),D0", {0xB061}, [] { regs.regs[9] = 0x4002; SetWord(0x4000, 1); }, "I2 rw S P4", 10, [] {
			 EXPECT_EQ(regs.regs[9], 0x4000u);
			 // This is 0 - 1, so D0 must start at zero and not at the 5 of the case before.
			 EXPECT_EQ(regflags.nzvc & NZVC, N | C);
			 EXPECT_EQ(bus_error_pc_offset, 4);
		 }},
		{"CMP.L D1,D0: sample before the final prefetch, I2 after", {0xB081}, nullptr, "S P4 I2", 6,
		 [] { EXPECT_EQ(regflags.nzvc & NZVC, Z); }},
		{"CMP.L #imm,D0", {0xB0BC, 0x8000, 0x0000}, nullptr, "P4 P6 S P8 I2", 14,
		 [] { EXPECT_EQ(regflags.nzvc & NZVC, V | C | N); EXPECT_EQ(regs.pc, A + 6); }},
		{"CMPA.W #$8000,A0 with $FFFF8000", {0xB0FC, 0x8000}, [] { regs.regs[8] = 0xFFFF8000; }, "P4 S P6 I2", 10,
		 [] { EXPECT_EQ(regflags.nzvc & NZVC, Z); }},
		{"CMPA.W #$8000,A0 with $00018000", {0xB0FC, 0x8000}, [] { regs.regs[8] = 0x00018000; }, "P4 S P6 I2", 10,
		 [] { EXPECT_EQ(regflags.nzvc & NZVC, C); }},
		{"CMPA.L (A0)+,A0 compares with the stepped A0", {0xB1D8}, [] { regs.regs[8] = 0x4000; SetWord(0x4002, 0x4004); },
		 "rw rw S P4 I2", 14, [] { EXPECT_EQ(regs.regs[8], 0x4004u); EXPECT_EQ(regflags.nzvc & NZVC, Z); }},
		{"CMPM.W (A0)+,(A0)+", {0xB148}, [] { regs.regs[8] = 0x4000; SetWord(0x4000, 2); SetWord(0x4002, 1); },
		 "rw rw S P4", 12, [] {
			 EXPECT_EQ(Events()[0].address, 0x4000u);
			 // The first read steps A0 before the second address is taken, so one register serves
			 // both operands.
			 EXPECT_EQ(Events()[1].address, 0x4002u);
			 EXPECT_EQ(regs.regs[8], 0x4004u);
			 EXPECT_EQ(regflags.nzvc & NZVC, N | C); // 1 - 2
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
		{"CMPM.B (A7)+,(A7)+ steps A7 by 4", {0xBF0F}, [] { regs.regs[15] = 0x4000; }, "rb rb S P4", 12,
		 [] { EXPECT_EQ(regs.regs[15], 0x4004u); }},
		{"CMPM.L (A1)+,(A2)+", {0xB589}, [] { regs.regs[9] = 0x4000; regs.regs[10] = 0x5000; }, "rw rw rw rw S P4", 20,
		 [] { EXPECT_EQ(regs.regs[9], 0x4004u); EXPECT_EQ(regs.regs[10], 0x5004u); }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

TEST_F(GenCompareRun, OddAddresses)
{
	// A faulting operand leaves its own address register unstepped, while an Ay already read keeps
	// its step.
	const AddressErrorCase cases[] = {
		{"CMP.W -(A1),D0 at $1003", {0xB061}, [] { regs.regs[9] = 0x1003; }, "I2", A + 4, 0x1001,
		 [] { EXPECT_EQ(regs.regs[9], 0x1003u); }},
		{"CMPA.L (d16,A0),A1", {0xB3E8, 0x0001}, [] { regs.regs[8] = 0x4000; regflags.nzvc = Z; }, "P4", A + 2, 0x4001,
		 [] { EXPECT_EQ(regflags.nzvc, Z); }},
		{"CMPM.W, odd Ay", {0xB348}, [] { regs.regs[8] = 0x4001; regs.regs[9] = 0x5000; }, "", A + 2, 0x4001,
		 [] { EXPECT_EQ(regs.regs[8], 0x4001u); }},
		{"CMPM.W, even Ay and odd Ax", {0xB348}, [] { regs.regs[8] = 0x4000; regs.regs[9] = 0x5001; }, "rw", A + 2, 0x5001,
		 [] { EXPECT_EQ(regs.regs[8], 0x4002u); EXPECT_EQ(regs.regs[9], 0x5001u); }},
	};
	for (const AddressErrorCase &c : cases)
		RunAddressError(c);
}

TEST_F(GenCompareRun, NegativeSpeedLeavesOutInternalCycles)
{
	// At this speed the I2 of S P4 I2 takes no time: 4 cycles elapse, though the handler still
	// declares 6.
	current_cpu_config.speed = -1;
	Place({0xB081});
	Run(HandlerFor(0xB081));
	EXPECT_EQ(Cycles(), 4u);
	EXPECT_EQ(instr_base_cycles, 6);
}

} // namespace
