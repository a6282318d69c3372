// DBcc in the cycle-exact tables: the three outcomes with their prefetches
// and cycles, the counter in the low word, odd branch targets and the
// interrupt level left as the previous instruction latched it.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

TEST(GenDbcc, RowsAreBranchesOfFourBytes)
{
	int rows = 0;
	for (const OpcodeTableEntry *row = handler_table_ce000_68000; row->handler != nullptr; row++) {
		if (Decoded()[row->opcode].mnemonic != MN_DBcc)
			continue;
		rows++;
		EXPECT_EQ(row->opcode & 0xF0FF, 0x50C8) << std::hex << row->opcode;
		EXPECT_EQ(row->length, 4);
		EXPECT_EQ(row->branch, 1);
		EXPECT_NE(row->handler, nullptr);
		const OpcodeTableEntry *twin = RowFor(handler_table_ce000_68010, row->opcode);
		ASSERT_NE(twin, nullptr);
		EXPECT_EQ(twin->handler, row->handler);
		EXPECT_EQ(twin->branch, 1);
	}
	EXPECT_EQ(rows, 16);
}

class GenDbccSequences : public FamilySequences {};

TEST_F(GenDbccSequences, Outcomes)
{
	const SequenceCase cases[] = {
		{"DBF D0 with 5 branches back", {0x51C8, 0xFFFE}, [] { regs.regs[0] = 0xABCD0005; }, "I2 P0 S P2", 10, [] {
			 EXPECT_EQ(regs.regs[0], 0xABCD0004u);
			 EXPECT_EQ(regs.pc, A); // the displacement counts from the DBcc address + 2
			 EXPECT_EQ(regs.ir, 0x51C8);
			 EXPECT_EQ(instr_base_cycles, 10);
		 }},
		{"DBF D0 with 0 expires and falls through", {0x51C8, 0x0010, 0x4E71, 0x1234},
		 [] { regs.regs[0] = 0xABCD0000; }, "I2 P0 P0 P2", 14, [] {
			 EXPECT_EQ(regs.regs[0], 0xABCDFFFFu);
			 EXPECT_EQ(regs.pc, A + 4);
			 EXPECT_EQ(regs.ir, 0x4E71);
			 EXPECT_EQ(regs.irc, 0x1234);
			 EXPECT_EQ(Events()[1].address, A + 0x12); // the target word is fetched and dropped
		 }},
		{"DBEQ D1 with Z set leaves D1", {0x57C9, 0xFFFE, 0x4E71}, [] { regs.regs[1] = 7; regflags.nzvc = Z; },
		 "I2 I2 P0 P2", 12, [] {
			 EXPECT_EQ(regs.regs[1], 7u);
			 EXPECT_EQ(regs.pc, A + 4);
			 EXPECT_EQ(regs.ir, 0x4E71);
		 }},
		{"DBEQ D1 with Z clear counts", {0x57C9, 0xFFFE}, [] { regs.regs[1] = 7; }, "I2 P0 S P2", 10,
		 [] { EXPECT_EQ(regs.regs[1], 6u); }},
		{"DBT never counts", {0x50CA, 0xFFFE}, [] { regs.regs[2] = 0; }, "I2 I2 P0 P2", 12,
		 [] { EXPECT_EQ(regs.regs[2], 0u); }},
		{"DBHI with C set counts", {0x52CB, 0x0020}, [] { regs.regs[3] = 1; regflags.nzvc = C; }, "I2 P0 S P2", 10,
		 [] { EXPECT_EQ(regs.pc, A + 0x22); }},
	};
	for (const SequenceCase &c : cases) {
		Clear();
		RunCase(c);
	}
}

TEST_F(GenDbccSequences, FallingThroughKeepsTheLatchedLevel)
{
	Clear();
	Place({0x51C8, 0x0010});
	const std::string log = Run(HandlerFor(0x51C8));
	EXPECT_EQ(log.find('S'), std::string::npos) << log;
	EXPECT_EQ(regs.ipl, 0);
}

// An odd target faults before it is fetched, whether the count expires or
// not: the target is the fault address, Dn keeps its value, and the frame
// holds the PC after the displacement word.
TEST_F(GenDbccSequences, OddTargetFaultsBeforeItsFetch)
{
	const AddressErrorCase cases[] = {
		{"DBF D5 with a count left", {0x51CD, 0x0011}, [] { regs.regs[5] = 3; }, "I2", A + 4, A + 0x13,
		 [] { EXPECT_EQ(regs.regs[5], 3u); }},
		{"DBF D4 expiring", {0x51CC, 0x0011}, [] { regs.regs[4] = 0; }, "I2", A + 4, A + 0x13,
		 [] { EXPECT_EQ(regs.regs[4], 0u); }},
	};
	for (const AddressErrorCase &c : cases) {
		Clear();
		RunAddressError(c);
		EXPECT_EQ(AddressErrorInfo.instruction_access, 1);
		for (const auto &e : Events())
			EXPECT_NE(e.address & ~1u, (A + 0x13) & ~1u) << c.name << ": the odd target was accessed";
	}
}

} // namespace
