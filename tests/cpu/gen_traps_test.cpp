// TRAP, TRAPV, the USP moves, RESET, NOP and STOP in the cycle-exact
// 68000/68010 tables.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

TEST(Ce000Traps, RowsPerTable)
{
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_ce000_68010}) {
		// The vector number is in the low four bits of a TRAP opcode, so its sixteen opcodes share
		// one row. The sixteen USP moves need two, one for each direction.
		ExpectCounts(table, {{0x4E40, 0x4E4F, 1}, {0x4E60, 0x4E6F, 2}}, "traps");
		for (uint16_t op : {0x4E70, 0x4E71, 0x4E72, 0x4E76}) {
			const OpcodeTableEntry *row = RowFor(table, op);
			ASSERT_NE(row, nullptr) << std::hex << op;
			EXPECT_NE(row->handler, nullptr) << std::hex << op;
			// STOP carries its new SR in a second word, so its row is 4 bytes long.
			EXPECT_EQ(row->length, op == 0x4E72 ? 4 : 2);
			EXPECT_EQ(row->branch, 0);
		}
	}
	EXPECT_EQ(RowFor(handler_table_ce000_68000, 0x4E7A), nullptr); // MOVEC: 68010 only
	EXPECT_NE(RowFor(handler_table_ce000_68010, 0x4E7A), nullptr);
}

// The whole of line 4: its rows in each table.
TEST(Ce000Line4, Rows)
{
	// The 68010 table has eleven rows more than this one, MOVEC among them.
	EXPECT_EQ(Rows(handler_table_ce000_68000, 0x4000, 0x4FFF).size(), 248u);
	EXPECT_EQ(Rows(handler_table_ce000_68010, 0x4000, 0x4FFF).size(), 259u);
}

// TEST_F names the suite after its fixture, so this empty subclass gives these tests a suite of
// their own.
class Ce000TrapsBus : public Line4Bus {};

// The bank of the code answers its storage check, as RESET's log line asks.
void CheckableCodeBank()
{
	// Static because the bank map keeps a pointer to it after the function returns.
	static MemoryBank bank;
	bank = *MemoryBankMap[0];
	bank.check = [](uint32_t, uint32_t) { return true; };
	MemoryBankMap[0] = &bank;
	Memory_UpdateWindow();
}

TEST_F(Ce000TrapsBus, Traps)
{
	// TRAP #n uses vector 32 + n, so TRAP #15 takes vector 47.
	RunCases({
		{"TRAP #15 stacks the PC after it", {0x4E4F}, [] { SetVector(47, 0x3000); }, "", 0, [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 // The low word of the stacked long PC.
			 EXPECT_EQ(Word(0x7FFE), A + 2);
		 }},
		{"TRAPV with V clear", {0x4E76}, nullptr, "S P2", 4, [] { EXPECT_EQ(regs.pc, A + 2); }},
		{"TRAPV with V set traps after the prefetch", {0x4E76}, [] { regflags.nzvc = V; SetVector(7, 0x3000); }, "S P2", 0,
		 [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(Word(0x7FFE), A + 2);
		 }},
		{"NOP", {0x4E71}, nullptr, "S P4", 4, [] { EXPECT_EQ(regs.pc, A + 2); }},
	});
}

TEST_F(Ce000TrapsBus, ProcessorControl)
{
	RunCases({
		{"MOVE A0,USP", {0x4E60}, [] { regs.regs[8] = 0x4000; }, "S P4", 4, [] { EXPECT_EQ(regs.usp, 0x4000u); }},
		{"MOVE USP,A1", {0x4E69}, [] { regs.usp = 0x5000; }, "S P4", 4, [] { EXPECT_EQ(regs.regs[9], 0x5000u); }},
		{"MOVE A0,USP in user mode", {0x4E60}, [] { UserMode(); regs.regs[8] = 0x4000; SetVector(8, 0x3000); }, "", 0, [] {
			 // A0 held 0x4000, so an unchanged USP shows that the privilege violation, vector 8,
			 // came before the move.
			 EXPECT_EQ(regs.usp, 0x6000u);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }},
		// The word after RESET is fetched again once the devices are reset.
		{"RESET", {0x4E70, 0x4E71, 0x1234}, [] { CheckableCodeBank(); regs.SpecialFlags = 0; }, "S P4 I128 P2", 136, [] {
			 EXPECT_TRUE(regs.SpecialFlags & SPCFLAG_CPURESET);
			 EXPECT_EQ(regs.pc, A + 2);
			 EXPECT_EQ(regs.ir, 0x4E71);
			 EXPECT_EQ(regs.irc, 0x1234);
			 // Each prefetch takes 4 cycles, so the whole is 4 + 128 + 4 = 136, while the base
			 // count stops at 132.
			 EXPECT_EQ(instr_base_cycles, 132);
		 }},
		{"RESET in user mode resets nothing", {0x4E70}, [] { UserMode(); regs.SpecialFlags = 0; SetVector(8, 0x3000); }, "", 0,
		 [] { EXPECT_FALSE(regs.SpecialFlags & SPCFLAG_CPURESET); }},
		{"STOP #$2700", {0x4E72, 0x2700}, [] { regs.sr = 0x2000; m68k_unpack_sr(); }, "I8", 8, [] {
			 EXPECT_EQ(regs.stopped, 1);
			 // The mask was 0 before, so 7 can only come from bits 8-10 of the operand.
			 EXPECT_EQ(regs.imask, 7);
			 EXPECT_EQ(regs.pc, A + 4);
		 }},
		{"STOP #$0000 switches A7 to USP", {0x4E72, 0x0000}, [] { regs.sr = 0x2700; m68k_unpack_sr(); }, "I8", 8, [] {
			 EXPECT_EQ(regs.s, 0);
			 // Operand 0 clears the S bit, so A7 must now hold the user stack pointer.
			 EXPECT_EQ(regs.regs[15], 0x6000u);
		 }},
	});
}

} // namespace
