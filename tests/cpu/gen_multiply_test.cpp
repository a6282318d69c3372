// MULU and MULS in the cycle-exact tables: rows, declared cycles, the time
// after the final prefetch that follows the source bits, products and flags.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

TEST(GenMultiply, Rows)
{
	// Eleven of the twelve source modes have a row, as An cannot be the source of either multiply.
	EXPECT_EQ(FamilyRows(0xC, {MN_MULU}).size(), 11u);
	EXPECT_EQ(FamilyRows(0xC, {MN_MULS}).size(), 11u);
}

class GenMultiplySequences : public FamilySequences {};

TEST_F(GenMultiplySequences, DeclaredCyclesAreThoseOfASourceWithNoBitsCounted)
{
	// Indexed like mode_fields, with -1 for An. Each value is the 38 cycles of a zero data
	// register plus the operand's fetch: (An) adds a 4-cycle read for 42, -(An) 2 more for 44.
	const int declared[12] = {38, -1, 42, 42, 44, 46, 48, 46, 50, 46, 48, 42};
	for (uint32_t base : {0xC0C0u, 0xC1C0u}) {
		for (int m = 0; m < 12; m++) {
			if (declared[m] < 0)
				continue;
			// TimedRun's source words are all 0: MULU and MULS count no bit.
			Clear();
			EXPECT_EQ(TimedRun(base | static_cast<uint32_t>(mode_fields[m])), static_cast<uint32_t>(declared[m]))
				<< std::hex << base << " " << mode_fields[m];
		}
	}
}

TEST_F(GenMultiplySequences, ProductsFlagsAndTime)
{
	// The time after the prefetch is 34 + 2n. For MULU n is the number of 1 bits in the source
	// word: 0xAAAA has 8, hence I50. For MULS n counts the changes between neighbouring bits with
	// a 0 appended below bit 0: 0x5555 has 16 (I66), 0xAAAA 15 (I64), 0xFFFF and 0xFFFE one each
	// (I36).
	const SequenceCase cases[] = {
		{"MULU.W D1,D0 with 0", {0xC0C1}, [] { regs.regs[0] = 0x1234; regflags.nzvc = N | V | C; }, "S P4 I34", 38, [] {
			 EXPECT_EQ(regs.regs[0], 0u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"MULU.W D1,D0 with 0xFFFF squared", {0xC0C1}, [] { regs.regs[0] = 0xABCDFFFF; regs.regs[1] = 0x1234FFFF; regflags.x = X; },
		 "S P4 I66", 70, [] {
			 EXPECT_EQ(regs.regs[0], 0xFFFE0001u);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_EQ(regflags.x, X);
		 }},
		{"MULS.W D1,D0 with -1 counts one change", {0xC1C1}, [] { regs.regs[0] = 3; regs.regs[1] = 0xFFFF; },
		 "S P4 I36", 40, [] {
			 EXPECT_EQ(regs.regs[0], static_cast<uint32_t>(-3));
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"MULS.W with 0x5555", {0xC1C1}, [] { regs.regs[1] = 0x5555; }, "S P4 I66", 70, nullptr},
		{"MULS.W with 0xAAAA", {0xC1C1}, [] { regs.regs[1] = 0xAAAA; }, "S P4 I64", 68, nullptr},
		{"MULU.W with 0xAAAA", {0xC0C1}, [] { regs.regs[1] = 0xAAAA; }, "S P4 I50", 54, nullptr},
		{"MULS.W #-2,D0", {0xC1FC, 0xFFFE}, [] { regs.regs[0] = 0xFFFF0003; }, "P4 S P6 I36", 44, [] {
			 // Only D0's low word is a factor, so this is 3 * -2 = -6 whatever the upper word
			 // held.
			 EXPECT_EQ(regs.regs[0], 0xFFFFFFFAu);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_EQ(regs.pc, A + 4);
		 }},
		{"MULU.W (A0)+,D2", {0xC4D8}, [] { regs.regs[8] = 0x4000; SetWord(0x4000, 0x0003); regs.regs[2] = 5; },
		 "rw S P4 I38", 46, [] {
			 EXPECT_EQ(regs.regs[2], 15u);
			 EXPECT_EQ(regs.regs[8], 0x4002u);
		 }},
	};
	for (const SequenceCase &c : cases) {
		Clear();
		RunCase(c);
	}
}

TEST_F(GenMultiplySequences, NegativeSpeedLeavesOutTheTime)
{
	Clear();
	Place({0xC0C1});
	regs.regs[1] = 0xFFFF;
	// At normal speed the source 0xFFFF would add I66 for 70 cycles; here only the prefetch's 4
	// remain.
	current_cpu_config.speed = -1;
	EXPECT_EQ(Run(HandlerFor(0xC0C1)), "S P4");
	EXPECT_EQ(Cycles(), 4u);
}

TEST_F(GenMultiplySequences, OddSourceFailsBeforeAnything)
{
	const AddressErrorCase c = {"MULS.W -(A1),D0", {0xC1E1}, [] { regs.regs[9] = 0x4003; regs.regs[0] = 9; }, "I2", A + 4,
	                            0x4001, [] {
		                            // The decremented address is 0x4003 - 2 = 0x4001, but A1 must
		                            // keep its old value because the read never completes.
		                            EXPECT_EQ(regs.regs[0], 9u);
		                            EXPECT_EQ(regs.regs[9], 0x4003u);
	                            }};
	Clear();
	RunAddressError(c);
}

} // namespace
