// MOVE from SR, MOVE from CCR, MOVE to CCR and MOVE to SR in the cycle-exact
// 68000/68010 tables.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

// Tests the moves between operands and the status register, where the 68000 and 68010 differ in
// privilege, bus accesses and available opcodes. Cases go through RunCases, and those for the
// 68010 name their table as the last field. A setup picks supervisor or user mode, then the check
// looks at the split status fields, the stack pointers or the exception frame in memory. Privilege
// violations are recognised by the program counter arriving at 0x3000, the address placed in
// vector 8.
TEST(Ce000SrMove, RowsPerTable)
{
	// Sources for CCR and SR have 11 forms: Dn, seven alterable memory modes, two PC-relative
	// modes and the immediate. Destinations have 8, and MOVE from CCR does not exist on the 68000.
	ExpectCounts(handler_table_ce000_68000, {{0x40C0, 0x40FF, 8}, {0x42C0, 0x42FF, 0}, {0x44C0, 0x44FF, 11}, {0x46C0, 0x46FF, 11}},
	             "68000");
	ExpectCounts(handler_table_ce000_68010, {{0x40C0, 0x40FF, 8}, {0x42C0, 0x42FF, 8}, {0x44C0, 0x44FF, 11}, {0x46C0, 0x46FF, 11}},
	             "68010");
	// MOVE from SR is privileged on the 68010 only: a set per table.
	EXPECT_NE(RowFor(handler_table_ce000_68000, 0x40D0)->handler, RowFor(handler_table_ce000_68010, 0x40D0)->handler);
	EXPECT_EQ(RowFor(handler_table_ce000_68000, 0x46FC)->handler, RowFor(handler_table_ce000_68010, 0x46FC)->handler);
}

class Ce000SrMoveBus : public Line4Bus {};

// Enters the state given by sr, with A7 at 0x8000. Call it before setting flags or usp in a setup,
// because unpacking spreads sr over the separate fields, condition codes included.
void Supervisor(uint16_t sr)
{
	regs.sr = sr;
	m68k_unpack_sr();
	// Set after the unpacking, so A7 is known whatever the mode change did to it.
	regs.regs[15] = 0x8000;
}

TEST_F(Ce000SrMoveBus, MovesFromTheStatusRegister)
{
	// The flags are merged into the SR value: 0x2700 with Z reads as 0x2704. MOVE CCR gives X, N
	// and C as 0x10 + 0x08 + 0x01 = 0x19 with a zero high byte.
	RunCases({
		{"MOVE SR,D0", {0x40C0}, [] { Supervisor(0x2700); regflags.nzvc = Z; regs.regs[0] = 0xFFFF0000; },
		 "S P4 I2", 6, [] { EXPECT_EQ(regs.regs[0], 0xFFFF2704u); }},
		// The 68000 reads the destination (the value is dropped), then
		// writes the composed SR once.
		{"MOVE SR,(A0)", {0x40D0}, [] { Supervisor(0x2700); regflags.nzvc = C; regs.regs[8] = 0x2000; SetWord(0x2000, 0x5555); },
		 "rw S P4 S ww", 12, [] {
			 EXPECT_EQ(Events().size(), 3u);
			 EXPECT_EQ(Word(0x2000), 0x2701);
		 }},
		{"MOVE SR,D0 in user mode, 68000", {0x40C0}, [] { UserMode(); regflags.nzvc = Z; regs.regs[0] = 0xFFFF1234; },
		 "S P4 I2", 6, [] { EXPECT_EQ(regs.regs[0], 0xFFFF0004u); }},
		{"MOVE SR,D0 in user mode, 68010: privilege violation", {0x40C0},
		 [] { UserMode(); regs.regs[0] = 0xFFFF1234; SetVector(8, 0x3000); }, "", 0, [] {
			 EXPECT_EQ(regs.regs[0], 0xFFFF1234u);
			 EXPECT_EQ(regs.pc, 0x3000u);
			 // The 68010 frame takes 8 bytes below 0x8000: SR at 0x7FF8, the PC from 0x7FFA and
			 // the format word at 0x7FFE. Offset 4 is the low half of the PC.
			 EXPECT_EQ(Word(0x7FF8 + 4), A & 0xFFFF); // stacked PC of the 68010 frame: the instruction
		 }, handler_table_ce000_68010},
		{"MOVE SR,(A0) in user mode, 68000", {0x40D0}, [] { UserMode(); regs.regs[8] = 0x2000; },
		 "rw S P4 S ww", 12, [] { EXPECT_EQ(Word(0x2000), 0x0000); }},
		{"MOVE SR,-(A1)", {0x40E1}, [] { Supervisor(0x2300); regs.regs[9] = 0x2002; },
		 "I2 rw S P4 S ww", 14, [] {
			 EXPECT_EQ(regs.regs[9], 0x2000u);
			 EXPECT_EQ(Word(0x2000), 0x2300);
		 }},
		// The 68010 makes the one write only, in the same time.
		{"MOVE SR,(A0), 68010", {0x40D0}, [] { Supervisor(0x2700); regs.regs[8] = 0x2000; },
		 "I4 S P4 S ww", 12, [] { EXPECT_EQ(Word(0x2000), 0x2700); }, handler_table_ce000_68010},
		{"MOVE SR,(A0) in user mode, 68010: privilege violation", {0x40D0},
		 [] { UserMode(); regs.regs[8] = 0x2000; SetVector(8, 0x3000); }, "", 0, [] {
			 // The privilege test must come before any access to the destination.
			 for (const BusEvent &e : Events())
				 EXPECT_NE(e.address, 0x2000u);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }, handler_table_ce000_68010},
		{"MOVE CCR,D0, 68010", {0x42C0}, [] { regs.regs[0] = 0x12345678; regflags.nzvc = N | C; regflags.x = X; },
		 "S P4 I2", 6, [] { EXPECT_EQ(regs.regs[0], 0x12340019u); }, handler_table_ce000_68010},
		{"MOVE CCR,(A0), 68010: one write", {0x42D0}, [] { UserMode(); regs.regs[8] = 0x2000; regflags.nzvc = Z; },
		 "S P4 S ww", 8, [] { EXPECT_EQ(Word(0x2000), 0x0004); }, handler_table_ce000_68010},
		// An odd destination is reported as the read it is on the 68000, as a
		// write on the 68010.
		{"MOVE SR,-(A1) odd leaves A1", {0x40E1}, [] { regs.regs[9] = 0x2001; }, "I2", 0, [] {
			 // The predecrement is not kept when the access faults: 0x1FFF is reported, but A1
			 // stays at 0x2001.
			 EXPECT_EQ(regs.regs[9], 0x2001u);
			 ExpectAddressError(A + 4, 0x1FFF, 0, 0x40E1);
		 }},
		{"MOVE SR,-(A1) odd leaves A1, 68010", {0x40E1}, [] { Supervisor(0x2700); regs.regs[9] = 0x2001; }, "I2", 0, [] {
			 EXPECT_EQ(regs.regs[9], 0x2001u);
			 ExpectAddressError(A + 4, 0x1FFF, 1, 0x40E1);
		 }, handler_table_ce000_68010},
	});
}

TEST_F(Ce000SrMoveBus, MovesToTheStatusRegister)
{
	// After the 4 idle cycles, P0 and P2 fetch both prefetch words again, which is why even MOVE
	// D0,SR takes 4 + 4 + 4 = 12 cycles.
	RunCases({
		{"MOVE #$FF1F,CCR keeps the system byte", {0x44FC, 0xFF1F}, [] { Supervisor(0x2700); },
		 "P4 I4 P0 S P2", 16, [] {
			 EXPECT_EQ(regflags.nzvc, N | Z | V | C);
			 EXPECT_TRUE(regflags.x & X);
			 EXPECT_EQ(regs.imask, 7);
			 EXPECT_EQ(regs.s, 1);
			 EXPECT_EQ(regs.pc, A + 4);
		 }},
		{"MOVE (A0)+,CCR", {0x44D8}, [] { regs.regs[8] = 0x2000; SetWord(0x2000, 0x0001); },
		 "rw I4 P0 S P2", 16, [] {
			 // The operand is a word although only its low byte reaches the CCR, so A0 steps by 2.
			 EXPECT_EQ(regs.regs[8], 0x2002u);
			 EXPECT_EQ(regflags.nzvc, C);
		 }},
		{"MOVE D0,SR clearing S switches to the user stack", {0x46C0}, [] { Supervisor(0x2700); regs.usp = 0x6000; },
		 "I4 P0 S P2", 12, [] {
			 // D0 is 0, so S and the interrupt mask are both cleared. A7 is then loaded from usp,
			 // and the old supervisor value 0x8000 is saved in isp.
			 EXPECT_EQ(regs.s, 0);
			 EXPECT_EQ(regs.imask, 0);
			 EXPECT_EQ(regs.regs[15], 0x6000u);
			 EXPECT_EQ(regs.isp, 0x8000u);
		 }},
		{"MOVE -(A0),SR", {0x46E0}, [] { Supervisor(0x2000); regs.regs[8] = 0x2002; SetWord(0x2000, 0x2504); },
		 "I2 rw I4 P0 S P2", 18, [] {
			 // 0x2504 splits into S, mask 5 and Z.
			 EXPECT_EQ(regs.imask, 5);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"MOVE (A0),SR in user mode: privilege violation", {0x46D0},
		 [] { UserMode(); regs.regs[8] = 0x2000; SetVector(8, 0x3000); }, "", 0, [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 // The 68000 frame has no format word and takes 6 bytes, from 0x7FFA, with the low
			 // half of the PC at offset 4.
			 EXPECT_EQ(Word(0x7FFA + 4), A & 0xFFFF); // stacked PC: the instruction
		 }},
		// T0 and M stay clear on the 68000 and 68010.
		{"MOVE #$7000,SR", {0x46FC, 0x7000}, [] { Supervisor(0x2700); }, "P4 I4 P0 S P2", 16, [] {
			 // Gathers the separate fields back into regs.sr, which the comparison below reads. Of
			 // 0x7000 only S, 0x2000, remains.
			 m68k_compose_sr();
			 EXPECT_EQ(regs.sr, 0x2000);
		 }},
		// The privilege test comes before the odd-address test.
		{"MOVE (A0),SR odd in user mode: privilege violation", {0x46D0},
		 [] { UserMode(); regs.regs[8] = 0x2001; SetVector(8, 0x3000); }, "", 0, [] {
			 // A zero address here shows that no address error was recorded for the odd A0.
			 EXPECT_EQ(AddressErrorInfo.addr_e3, 0u);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }},
		{"MOVE (A0),CCR odd: read error at PC + 2, SR kept", {0x44D0},
		 [] { Supervisor(0x2700); regflags.nzvc = V; regs.regs[8] = 0x2001; }, "", 0, [] {
			 ExpectAddressError(A + 2, 0x2001, 0, 0x44D0);
			 // The 68000 address error frame is 14 bytes long and holds SR at offset 8: 0x8000 -
			 // 14 + 8 = 0x7FFA. 0x2702 is the old 0x2700 with V.
			 EXPECT_EQ(Word(0x8000 - 14 + 8), 0x2702); // stacked SR
		 }},
	});
}

} // namespace
