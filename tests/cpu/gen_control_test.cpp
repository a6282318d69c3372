// LEA, PEA, JMP, JSR and CHK in the cycle-exact 68000/68010 tables.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

TEST(Ce000Control, RowsLengthsAndBranchFlags)
{
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_ce000_68010}) {
		// LEA 7, CHK.W 11, PEA 7 beside SWAP, JSR 7, JMP 7
		ExpectCounts(table, {{0x41C0, 0x41FF, 7}, {0x4180, 0x41BF, 11}, {0x4840, 0x487F, 8}, {0x4E80, 0x4EBF, 7},
		                     {0x4EC0, 0x4EFF, 7}}, "control");
		// Indexed JSR and JMP rows declare length 2, without their extension word, while LEA in
		// the same mode (0x41F0) declares 4.
		const struct {
			uint16_t opcode;
			int length, branch;
		} rows[] = {
			{0x41F0, 4, 0}, {0x4879, 6, 0}, {0x41BC, 4, 0}, {0x4E90, 2, 1}, {0x4EA8, 4, 1},
			{0x4EB0, 2, 1}, {0x4EB9, 6, 1}, {0x4EBB, 2, 1}, {0x4EF0, 2, 1}, {0x4EFA, 4, 1},
		};
		for (const auto &r : rows) {
			const OpcodeTableEntry *row = RowFor(table, r.opcode);
			// The assertion ends the test here, because the next lines dereference the row.
			ASSERT_NE(row, nullptr) << std::hex << r.opcode;
			EXPECT_EQ(row->length, r.length) << std::hex << r.opcode;
			EXPECT_EQ(row->branch, r.branch) << std::hex << r.opcode;
		}
	}
}

class Ce000ControlBus : public Line4Bus {};

TEST_F(Ce000ControlBus, LoadAndPushAddresses)
{
	// Bit 11 of the extension word selects the index size. D1 = $0001FFFE counts as -2 when taken
	// as a word, giving $2000 + 4 - 2 = $2002. Taken as a long it gives $22002.
	RunCases({
		{"LEA (d8,A0,D1.W),A2 uses the low word", {0x45F0, 0x1004}, [] { regs.regs[8] = 0x2000; regs.regs[1] = 0x0001FFFE; },
		 "I2 P4 I2 S P6", 12, [] { EXPECT_EQ(regs.regs[10], 0x2002u); }},
		{"LEA (d8,A0,D1.L),A2 uses all of D1", {0x45F0, 0x1804}, [] { regs.regs[8] = 0x2000; regs.regs[1] = 0x0001FFFE; },
		 "I2 P4 I2 S P6", 12, [] { EXPECT_EQ(regs.regs[10], 0x22002u); }},
		{"LEA (xxx).L,A0", {0x41F9, 0x0012, 0x3456}, nullptr,
		 "P4 P6 S P8", 12, [] { EXPECT_EQ(regs.regs[8], 0x123456u); }},
		{"PEA (A0) writes after its last prefetch", {0x4850}, [] { regs.regs[8] = 0x12345678; },
		 "S P4 ww S ww", 12, [] {
			 // The long push moves A7 from 0x8000 to 0x7FFC, with the high word at the lower
			 // address.
			 EXPECT_EQ(regs.regs[15], 0x7FFCu);
			 EXPECT_EQ(Word(0x7FFC), 0x1234);
			 EXPECT_EQ(Word(0x7FFE), 0x5678);
		 }},
		{"PEA (xxx).L writes before it", {0x4879, 0x0012, 0x3456}, nullptr,
		 "P4 P6 ww ww S P8", 20, [] { EXPECT_EQ(Word(0x7FFE), 0x3456); }},
		{"PEA (d8,A0,D0.W)", {0x4870, 0x0002}, [] { regs.regs[8] = 0x2000; },
		 "I2 P4 S P6 I2 ww S ww", 20, [] { EXPECT_EQ(Word(0x7FFE), 0x2002); }},
		{"PEA (A0) with an odd A7", {0x4850}, [] { UserMode(); regs.regs[15] = 0x6001; }, "", 0, [] {
			 // The push would go to 0x6001 - 4 = 0x5FFD, which is the address the fault reports,
			 // as a write.
			 ExpectAddressError(A + 4, 0x5FFD, 1, 0x4850);
			 // Exception processing has switched to the supervisor stack, so the user A7 is found
			 // in usp, not decremented.
			 EXPECT_EQ(regs.usp, 0x6001u);
		 }},
	});
}

TEST_F(Ce000ControlBus, Jumps)
{
	RunCases({
		{"JMP (d16,A0)", {0x4EE8, 0x0010}, [] { regs.regs[8] = 0x3000; },
		 "I2 P0 S P2", 10, [] {
			 EXPECT_EQ(regs.pc, 0x3010u);
			 EXPECT_EQ(regs.instr_pc, 0x3010u);
		 }},
		{"JMP (xxx).L", {0x4EF9, 0x0000, 0x3000}, nullptr, "P4 P0 S P2", 12, [] { EXPECT_EQ(regs.pc, 0x3000u); }},
		{"JMP (d8,PC,D0.W)", {0x4EFB, 0x0004}, nullptr, "I6 P0 S P2", 14, [] { EXPECT_EQ(regs.pc, A + 6); }},
		{"JSR (d16,PC) pushes PC + 4", {0x4EBA, 0x0100}, nullptr,
		 "I2 P0 ww ww S P2", 18, [] {
			 // The displacement counts from its own word at A + 2, so the target is A + 2 + 0x100.
			 EXPECT_EQ(regs.pc, A + 0x102);
			 EXPECT_EQ(regs.regs[15], 0x7FFCu);
			 EXPECT_EQ(Word(0x7FFE), A + 4);
		 }},
		{"JSR (A0) pushes PC + 2", {0x4E90}, [] { regs.regs[8] = 0x3000; },
		 "P0 ww ww S P2", 16, [] {
			 // The return address depends on the instruction's length: A + 2 here, A + 4 with a
			 // displacement word.
			 EXPECT_EQ(Word(0x7FFE), A + 2);
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
		{"JMP (A0) odd: fetch error, PC at the instruction", {0x4ED0}, [] { regs.regs[8] = 0x3001; }, "", 0, [] {
			 EXPECT_EQ(AddressErrorInfo.fault_e3, 0x3001u);
			 EXPECT_EQ(AddressErrorInfo.instruction_access, 1);
		 }},
		{"JSR (A0) odd pushes nothing", {0x4E90}, [] { UserMode(); regs.regs[8] = 0x3001; }, "", 0, [] {
			 // JSR fetches the first target word before it pushes, so an odd target faults while
			 // the user stack pointer is still unchanged.
			 EXPECT_EQ(regs.usp, 0x6000u);
			 EXPECT_EQ(AddressErrorInfo.fault_e3, 0x3001u);
		 }},
	});
}

TEST_F(Ce000ControlBus, Check)
{
	// Builds a setup with the value in D0 and the bound in D1. It captures by copy because the
	// lambda runs after these parameters are gone. All four flags start set, so a cleared one
	// shows.
	const auto bounds = [](uint32_t value, uint32_t bound) {
		return [=] {
			regs.regs[0] = value;
			regs.regs[1] = bound;
			regflags.nzvc = N | Z | V | C;
			SetVector(6, 0x3000);
		};
	};
	// The upper test comes after I4 and the test for a negative value after a further I2. With
	// bound -5, the value -3 is above it and traps at once with N clear. The value -7 passes the
	// first test and traps in the second with N set.
	RunCases({
		{"CHK D1,D0 at the bound", {0x4181}, bounds(4, 4), "I4 I2 S P2", 10, [] {
			 EXPECT_EQ(regflags.nzvc, N | Z | V | C);
			 EXPECT_EQ(regs.pc, A + 2);
		 }},
		{"CHK D1,D0 above the bound clears N", {0x4181}, bounds(5, 4), "I4", 0, [] {
			 EXPECT_EQ(regflags.nzvc & N, 0u);
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(Word(0x7FFE), A + 2); // stacked PC: after the CHK
		 }},
		{"CHK D1,D0 negative sets N", {0x4181}, bounds(0xFFFF, 4), "I4 I2", 0,
		 [] { EXPECT_EQ(regs.sr & 0x8, 0x8); }},
		{"CHK bound -5, value -3: the upper test first", {0x4181}, bounds(0xFFFD, 0xFFFB), "I4", 0,
		 [] { EXPECT_EQ(regs.sr & 0x8, 0); }},
		{"CHK bound -5, value -7", {0x4181}, bounds(0xFFF9, 0xFFFB), "I4 I2", 0,
		 [] { EXPECT_EQ(regs.sr & 0x8, 0x8); }},
		{"CHK #16,D0", {0x41BC, 0x0010}, bounds(3, 0), "P4 I4 I2 S P2", 14, [] { EXPECT_EQ(regs.pc, A + 4); }},
		{"CHK -(A0),D0", {0x41A0}, [] { regs.regs[8] = 0x2002; SetWord(0x2000, 9); regs.regs[0] = 9; },
		 "I2 rw I4 I2 S P2", 16, [] { EXPECT_EQ(regs.regs[8], 0x2000u); }},
		{"CHK (A0),D0 odd", {0x4190}, [] { regs.regs[8] = 0x2001; }, "", 0,
		 [] { ExpectAddressError(A + 2, 0x2001, 0, 0x4190); }},
	});
}

} // namespace
