// BRA, BSR and Bcc in the cycle-exact tables: the word, byte and 0xFF forms,
// taken and not taken, their prefetches, cycles and interrupt-level copies,
// the pushed return address and odd targets.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

TEST(GenBranch, RowsOfTheThreeForms)
{
	int rows = 0;
	// The table has no stored size; a row with a null handler ends it.
	for (const OpcodeTableEntry *row = handler_table_ce000_68000; row->handler != nullptr; row++) {
		const int mnemonic = Decoded()[row->opcode].mnemonic;
		if (mnemonic != MN_Bcc && mnemonic != MN_BSR)
			continue;
		rows++;
		SCOPED_TRACE(row->opcode);
		const int low = row->opcode & 0xFF;
		// 0x00 announces a displacement word, 0x01 is the row that serves the byte displacements,
		// and 0xFF has a row of its own.
		EXPECT_TRUE(low == 0x00 || low == 0x01 || low == 0xFF);
		EXPECT_EQ(row->length, low == 0 ? 4 : 2);
		EXPECT_EQ(row->branch, low == 0xFF && mnemonic == MN_Bcc ? 0 : 1);
		EXPECT_NE(row->handler, nullptr);
		const OpcodeTableEntry *twin = RowFor(handler_table_ce000_68010, row->opcode);
		ASSERT_NE(twin, nullptr);
		EXPECT_EQ(twin->handler, row->handler);
		EXPECT_EQ(twin->length, row->length);
		EXPECT_EQ(twin->branch, row->branch);
	}
	// Sixteen condition codes times three forms; code 0 is BRA, counted under MN_Bcc, and code 1
	// is BSR.
	EXPECT_EQ(rows, 48);
}

class GenBranchSequences : public FamilySequences {};

TEST_F(GenBranchSequences, TakenAndNotTaken)
{
	const SequenceCase cases[] = {
		{"BRA.B to itself", {0x60FE}, nullptr, "I2 P0 S P2", 10, [] {
			 // The byte 0xFE is -2 and counts from A + 2, which leads back to A. The bus spends 2
			 // + 4 + 4 = 10 cycles; the declared instr_base_cycles is a separate figure.
			 EXPECT_EQ(regs.pc, A);
			 EXPECT_EQ(regs.ir, 0x60FE);
			 EXPECT_EQ(instr_base_cycles, 8);
		 }},
		{"BRA.W forward", {0x6000, 0x0010}, nullptr, "I2 P0 S P2", 10, [] {
			 // The displacement counts from its own word at A + 2, not from the end of the
			 // instruction: A + 2 + 0x10.
			 EXPECT_EQ(regs.pc, A + 0x12);
			 EXPECT_EQ(instr_base_cycles, 12);
		 }},
		{"BEQ.B not taken uses IRC as the next opcode", {0x6706, 0x4E71}, nullptr, "I2 I2 P2", 8, [] {
			 EXPECT_EQ(regs.pc, A + 2);
			 EXPECT_EQ(regs.ir, 0x4E71);
			 EXPECT_EQ(regs.ipl, 0);
		 }},
		{"BNE.W not taken fetches the next opcode again", {0x6600, 0x0010, 0x4E71}, [] { regflags.nzvc = Z; },
		 "I2 I2 P0 P2", 12, [] {
			 // The word already prefetched is the displacement and no opcode, so two fetches are
			 // needed and the total is 2 + 2 + 4 + 4 = 12 cycles, against 8 for the byte form.
			 EXPECT_EQ(regs.pc, A + 4);
			 EXPECT_EQ(regs.ir, 0x4E71);
			 EXPECT_EQ(regs.ipl, 0);
		 }},
		{"BHI.B taken with C and Z clear", {0x6210}, nullptr, "I2 P0 S P2", 10,
		 [] { EXPECT_EQ(regs.pc, A + 0x12); }},
		{"BHI.B not taken with Z", {0x6210}, [] { regflags.nzvc = Z; }, "I2 I2 P2", 8, nullptr},
		{"BGT.B taken with N and V", {0x6E10}, [] { regflags.nzvc = N | V; }, "I2 P0 S P2", 10, nullptr},
		{"BGT.B not taken with N only", {0x6E10}, [] { regflags.nzvc = N; }, "I2 I2 P2", 8, nullptr},
		{"BEQ with 0xFF not taken copies the level", {0x67FF, 0x4E71}, nullptr, "I2 I2 S P2", 8, [] {
			 EXPECT_EQ(regs.pc, A + 2);
			 EXPECT_EQ(regs.ir, 0x4E71);
		 }},
		{"BSR.W pushes PC + 4", {0x6100, 0x0020}, [] { regs.regs[15] = 0x8000; }, "I2 ww ww P0 S P2", 18, [] {
			 // The long return address takes A7 from 0x8000 to 0x7FFC, with its high word at
			 // 0x7FFC and its low word at 0x7FFE.
			 EXPECT_EQ(regs.regs[15], 0x7FFCu);
			 EXPECT_EQ(Word(0x7FFC), 0x0000);
			 EXPECT_EQ(Word(0x7FFE), A + 4);
			 EXPECT_EQ(regs.pc, A + 0x22);
			 EXPECT_EQ(bus_error_pc_offset, 6);
		 }},
		{"BSR.B pushes PC + 2", {0x6110}, [] { regs.regs[15] = 0x8000; }, "I2 ww ww P0 S P2", 18, [] {
			 EXPECT_EQ(Word(0x7FFE), A + 2);
			 EXPECT_EQ(regs.pc, A + 0x12);
			 EXPECT_EQ(bus_error_pc_offset, 4);
		 }},
		{"BSR with an odd A7 writes at the odd addresses", {0x6110}, [] { regs.regs[15] = 0x8001; },
		 "I2 ww ww P0 S P2", 18, [] {
			 // An odd A7 raises no address error here: the two words go to 0x7FFD and 0x7FFF as
			 // they stand.
			 EXPECT_EQ(regs.regs[15], 0x7FFDu);
			 EXPECT_EQ(Events()[1].address, 0x7FFDu);
			 EXPECT_EQ(Events()[2].address, 0x7FFFu);
		 }},
	};
	for (const SequenceCase &c : cases) {
		Clear();
		RunCase(c);
	}
}

TEST_F(GenBranchSequences, OddTargets)
{
	// After the sequence come the PC recorded with the fault and the faulting address. 0x6011 aims
	// at A + 2 + 0x11 = A + 0x13, and 0xFF is -1, thus A + 1. BRA and Bcc record A + 2, BSR the
	// target itself.
	const AddressErrorCase cases[] = {
		{"BRA.B to an odd target", {0x6011}, nullptr, "I2", A + 2, A + 0x13,
		 [] { EXPECT_EQ(AddressErrorInfo.instruction_access, 1); }},
		{"BEQ.W taken to an odd target", {0x6700, 0x0011}, [] { regflags.nzvc = Z; }, "I2", A + 2, A + 0x13, nullptr},
		{"BRA with 0xFF", {0x60FF}, nullptr, "I2", A + 2, A + 1, nullptr},
		{"BEQ with 0xFF taken", {0x67FF}, [] { regflags.nzvc = Z; }, "I2", A + 2, A + 1, nullptr},
		{"BSR.W to an odd target touches nothing", {0x6100, 0x0011}, [] { regs.regs[15] = 0x8000; }, "", A + 0x13,
		 A + 0x13, [] { EXPECT_EQ(AddressErrorInfo.instruction_access, 1); }},
		{"BSR with 0xFF", {0x61FF}, [] { regs.regs[15] = 0x8000; }, "", A + 1, A + 1, nullptr},
	};
	for (const AddressErrorCase &c : cases) {
		Clear();
		RunAddressError(c);
	}
}

TEST_F(GenBranchSequences, OddBsrTakesNoCycleBeforeTheFault)
{
	// The same exception processing follows both; BRA has made its 2
	// internal cycles first, BSR nothing at all.
	Clear();
	Place({0x6011});
	regs.regs[15] = 0x8000;
	const std::string bra = Run(HandlerFor(0x6011));
	Clear();
	Place({0x6111});
	regs.regs[15] = 0x8000;
	const std::string bsr = Run(HandlerFor(0x6111));
	// The three characters are the first entry and its space. Stack and target are the same in
	// both runs, so what remains of the BRA log is the exception alone and must equal the whole
	// BSR log.
	ASSERT_EQ(bra.substr(0, 3), "I2 ");
	EXPECT_EQ(bsr, bra.substr(3));
}

} // namespace
