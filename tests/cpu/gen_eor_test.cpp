// EOR Dn,<ea>: rows, cycles, sequences, flags and address errors of the
// generated cycle-exact handlers.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

namespace {

using namespace family_test;

// Covers EOR to a data register or memory: three sizes times eight destination modes give the 24
// rows. The runs compare cycles, access order, results and flags on a recording bus. Two further
// tests provoke faults, one in the final prefetch and one at an odd operand address, to fix what
// has changed by then.
TEST(GenEor, Rows) { EXPECT_EQ(FamilyRows(0xB, {MN_EOR}).size(), 24u); }

class GenEorRun : public FamilySequences {};

TEST_F(GenEorRun, CycleTables)
{
	// destination: Dy (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L
	const int fields[8] = {0x00, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39};
	const int word[8] = {4, 12, 12, 14, 16, 18, 16, 20};
	const int longs[8] = {8, 20, 20, 22, 24, 26, 24, 28};
	for (int m = 0; m < 8; m++) {
		// The opcodes use D5 as source. Byte and word share a table because either takes one bus
		// access each way.
		EXPECT_EQ(TimedRun(0xBB00 | fields[m]), static_cast<uint32_t>(word[m]));
		EXPECT_EQ(TimedRun(0xBB40 | fields[m]), static_cast<uint32_t>(word[m]));
		EXPECT_EQ(TimedRun(0xBB80 | fields[m]), static_cast<uint32_t>(longs[m]));
	}
}

TEST_F(GenEorRun, SequencesAndFlags)
{
	// The indexed case has extension word $9802, which is A1.L plus 2, so it works on $4000 + $10
	// + 2 = $4012, where $0F0F ^ $FFFF is $F0F0.
	const SequenceCase cases[] = {
		{"EOR.B D0,D0", {0xB100}, [] { regs.regs[0] = 0x123456AA; regflags = {N | V | C, X}; }, "S P4", 4, [] {
			 EXPECT_EQ(regs.regs[0], 0x12345600u);
			 EXPECT_EQ(regflags.nzvc & NZVC, Z);
			 EXPECT_EQ(regflags.x, X);
		 }},
		{"EOR.L D1,D2", {0xB382}, [] { regs.regs[1] = 0x80000000; }, "S P4 I4", 8,
		 [] { EXPECT_EQ(regs.regs[2], 0x80000000u); EXPECT_EQ(regflags.nzvc & NZVC, N); }},
		{"EOR.L D0,-(A7): low word first at the new A7", {0xB1A7}, [] {
			 regs.regs[15] = 0x4004;
			 regs.regs[0] = 0x0001FFFF;
		 },
		 "I2 rw rw S P4 ww S ww", 22, [] {
			 const std::vector<BusEvent> &e = Events();
			 // Internal cycles count as events and S does not: I2, two reads and the prefetch take
			 // indexes 0 to 3, so the writes are 4 and 5.
			 ASSERT_EQ(e.size(), 6u);
			 EXPECT_EQ(e[4].address, 0x4002u);
			 EXPECT_EQ(e[4].value, 0xFFFFu);
			 EXPECT_EQ(e[5].address, 0x4000u);
			 EXPECT_EQ(e[5].value, 0x0001u);
			 EXPECT_EQ(regs.regs[15], 0x4000u);
		 }},
		{"EOR.B D0,(A7)+ steps A7 by 2", {0xB11F}, [] { regs.regs[15] = 0x4000; regs.regs[0] = 0x0F; }, "rb S P4 S wb", 12,
		 [] { EXPECT_EQ(regs.regs[15], 0x4002u); EXPECT_EQ(Byte(0x4000), 0x0F); }},
		{"EOR.W D1,(d8,A0,A1.L)", {0xB370, 0x9802}, [] {
			 regs.regs[8] = 0x4000;
			 regs.regs[9] = 0x10;
			 regs.regs[1] = 0xFFFF;
			 SetWord(0x4012, 0x0F0F);
		 },
		 "I2 P4 rw S P6 S ww", 18, [] { EXPECT_EQ(Word(0x4012), 0xF0F0); EXPECT_EQ(regflags.nzvc & NZVC, N); }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

// A bus error in the final prefetch leaves the new flags in place and Dy
// not yet written.
TEST_F(GenEorRun, FlagsStandBeforeTheFinalPrefetch)
{
	Place({0xB182}); // EOR.L D0,D2
	regs.regs[0] = 0;
	regs.regs[2] = 0x1234;
	// 0 ^ $1234 is neither zero nor negative, so the N set here is cleared only if the flags are
	// updated before the failing fetch.
	regflags.nzvc = N;
	x_fetch_word = [](int) -> uint32_t { m68k_raise_fault(CPU_FAULT_VALUE); return 0; };
	mmu_try_push();
	try {
		// The row's handler has register field 0 in its name and takes D2 from the opcode passed.
		// It is called directly so that the fault reaches the catch here, after which the pop
		// balances the push.
		handler_ce000_b180(0xB182);
	} catch (const CpuFault &) {
	}
	mmu_try_pop();
	EXPECT_EQ(regflags.nzvc, 0u);
	EXPECT_EQ(regs.regs[2], 0x1234u);
}

TEST_F(GenEorRun, OddAddressIsReportedAsARead)
{
	// The destination is read before it is written, so the fault comes from the read and Z is
	// still set.
	const AddressErrorCase c = {"EOR.W D0,(A0)", {0xB150}, [] { regs.regs[8] = 0x4001; regflags.nzvc = Z; }, "", A + 2,
	                            0x4001, [] { EXPECT_EQ(regflags.nzvc, Z); }};
	RunAddressError(c);
}

} // namespace
