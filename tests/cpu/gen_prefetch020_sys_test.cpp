// The prefetch 68020 handlers of the shifts and rotates, MOVEM, the moves
// to and from SR, CCR and USP, and the system-control instructions (TRAP,
// TRAPV, RESET, NOP, STOP, MOVEC), run on the recording bus with the table
// installed: their accesses (each data access whole), registers, flags,
// PC, IRC and returned count; and, read from the generated text, the
// order of the steps no access shows (the flags before the IRC fetch, the
// write after it).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/m68kcore.h"
#include "fault_bank.h"
#include "generated_output.h"
#include "prefetch020_bus.h"

namespace {

constexpr uint16_t NOP = 0x4E71;
constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

} // namespace

class Prefetch020Sys : public Prefetch020Bus {
protected:
	// PC, IRC and the count after a run that went on to the next instruction.
	static void ExpectNext(uint32_t length, int cycles)
	{
		ExpectPast(CODE, static_cast<int>(length));
		EXPECT_EQ(Cycles(), cycles);
	}
};

// The register shifts at the counts that matter: an immediate of 8
// encoded as 0, a count register taken modulo 64 (its high bits ignored),
// counts of 0 and beyond the width, ROXd's count modulo the width plus
// one, the count register read before the shifted one is written, the
// bits above the size kept. NZVC replaced, X only where the shift moved
// bits. 4 cycles whatever the count.
TEST_F(Prefetch020Sys, RegisterShifts)
{
	const struct {
		const char *name;
		uint16_t opcode;
		uint32_t d0, d1, x_before, d0_after, nzvc, x;
	} cases[] = {
		{"ASL.B #1,D0", 0xE300, 0x40, 0, CCR_X, 0x80, N | V, 0},
		{"ASL.W D1,D0 by 0", 0xE360, 0xFFFF8000, 0, CCR_X, 0xFFFF8000, N, CCR_X},
		{"LSL.L D1,D0 by 32", 0xE3A8, 1, 32, 0, 0, Z | C, CCR_X},
		{"LSL.L D1,D0 by 33", 0xE3A8, 1, 33, CCR_X, 0, Z, 0},
		{"ASL.L D1,D0 by 40", 0xE3A0, 0x80000000, 40, CCR_X, 0, Z | V, 0},
		{"ASL.L D1,D0 by 40, zero", 0xE3A0, 0, 40, CCR_X, 0, Z, 0},
		{"ASR.B D1,D0 by 9", 0xE220, 0xABCD0080, 9, 0, 0xABCD00FF, N | C, CCR_X},
		{"LSR.L D1,D0 by 64", 0xE2A8, 0x80000000, 64, CCR_X, 0x80000000, N, CCR_X},
		{"LSR.L D1,D0 by 65", 0xE2A8, 0x80000000, 65, CCR_X, 0x40000000, 0, 0},
		{"LSR.L D1,D0 by 0x80000021", 0xE2A8, 0x80000000, 0x80000021, CCR_X, 0, Z, 0},
		{"ROXL.B D1,D0 by 9", 0xE330, 0x12, 9, CCR_X, 0x12, C, CCR_X},
		{"ROXR.W D1,D0 by 17", 0xE270, 0x1234, 17, 0, 0x1234, 0, 0},
		{"ROL.W D1,D0 by 16", 0xE378, 0x8001, 16, 0, 0x8001, N | C, 0},
		{"ROR.L D1,D0 by 0", 0xE2B8, 1, 0, CCR_X, 1, 0, CCR_X},
		{"LSR.L #8,D0", 0xE088, 0x12345678, 0, CCR_X, 0x00123456, 0, 0},
		{"LSL.W D0,D0", 0xE168, 0x00010003, 0, 0, 0x00010018, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop({c.opcode});
		regs.regs[0] = c.d0;
		regs.regs[1] = c.d1;
		regflags.x = c.x_before;
		regflags.nzvc = N | Z | V | C;
		EXPECT_EQ(Run(), "");
		EXPECT_EQ(regs.regs[0], c.d0_after);
		EXPECT_EQ(regs.regs[1], c.d1);
		EXPECT_EQ(regflags.nzvc, c.nzvc);
		EXPECT_EQ(regflags.x & CCR_X, c.x);
		ExpectNext(2, 4);
		EXPECT_EQ(instr_base_cycles, 4);
	}
}

// Each of the eight shifts of a memory word by one place, on (A0): the
// word read and written back at A0, X and NZVC by the operation (ROL and
// ROR leave X), 8 cycles.
TEST_F(Prefetch020Sys, MemoryShiftOperations)
{
	const struct {
		const char *name;
		uint16_t opcode, before;
		uint32_t x_before;
		uint16_t after;
		uint32_t nzvc, x;
	} cases[] = {
		{"ASR", 0xE0D0, 0x8001, 0, 0xC000, N | C, CCR_X},
		{"ASL", 0xE1D0, 0x4000, CCR_X, 0x8000, N | V, 0},
		{"LSR", 0xE2D0, 0x8001, 0, 0x4000, C, CCR_X},
		{"LSL", 0xE3D0, 0x8000, 0, 0x0000, Z | C, CCR_X},
		{"ROXR", 0xE4D0, 0x0001, CCR_X, 0x8000, N | C, CCR_X},
		{"ROXL", 0xE5D0, 0x8000, 0, 0x0000, Z | C, CCR_X},
		{"ROR", 0xE6D0, 0x0001, 0, 0x8000, N | C, 0},
		{"ROL", 0xE7D0, 0x8000, CCR_X, 0x0001, C, CCR_X},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop({c.opcode});
		regs.regs[8] = 0x2000;
		SetWord(0x2000, c.before);
		regflags.x = c.x_before;
		regflags.nzvc = Z | V | C;
		EXPECT_EQ(Run(), "rw ww");
		EXPECT_EQ(Events()[0].address, 0x2000u);
		EXPECT_EQ(Events()[1].address, 0x2000u);
		EXPECT_EQ(Word(0x2000), c.after);
		EXPECT_EQ(regflags.nzvc, c.nzvc);
		EXPECT_EQ(regflags.x & CCR_X, c.x);
		ExpectNext(2, 8);
	}
}

// ASL.W in each addressing mode: the address, the register update, the
// length (an indexed operand's words in every format) and the count, 10
// for -(An); no alignment test.
TEST_F(Prefetch020Sys, MemoryShiftModes)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t address, length;
		int cycles;
		int reg;           // register the mode updates, -1 none
		uint32_t reg_after;
	} cases[] = {
		{"(A0)", {0xE1D0}, 0x2000, 2, 8, -1, 0},
		{"(A1) odd", {0xE1D1}, 0x2001, 2, 8, -1, 0},
		{"(A0)+", {0xE1D8}, 0x2000, 2, 8, 8, 0x2002},
		{"-(A7)", {0xE1E7}, 0x2FFE, 2, 10, 15, 0x2FFE},
		{"(d16,A0)", {0xE1E8, 0x0010}, 0x2010, 4, 8, -1, 0},
		{"(d8,A0,D1.L*4) brief", {0xE1F0, 0x1C10}, 0x2000 + 0x10 + 4 * 0x40, 4, 8, -1, 0},
		{"(bd,A0,D1.L*4) full, long base displacement", {0xE1F0, 0x1D30, 0x0000, 0x0100},
		 0x2000 + 0x100 + 4 * 0x40, 8, 8, -1, 0},
		{"(xxx).W", {0xE1F8, 0x2400}, 0x2400, 4, 8, -1, 0},
		{"(xxx).L", {0xE1F9, 0x0000, 0x2400}, 0x2400, 6, 8, -1, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[8] = 0x2000;
		regs.regs[9] = 0x2001;
		regs.regs[15] = 0x3000;
		regs.regs[1] = 0x40;
		SetWord(c.address, 0x0003);
		EXPECT_EQ(Run(), "rw ww");
		ASSERT_EQ(Events().size(), 2u);
		EXPECT_EQ(Events()[0].address, c.address);
		EXPECT_EQ(Events()[1].address, c.address);
		EXPECT_EQ(Events()[1].value, 0x0006u);
		if (c.reg >= 0) {
			EXPECT_EQ(regs.regs[c.reg], c.reg_after);
		}
		ExpectNext(c.length, c.cycles);
	}
}

// MOVE from SR and from CCR: SR composed (bits 11 and 7-5 zero whatever
// was last written there), one word written after the register step, Dn's
// high word kept; from CCR the high byte 0 and no privilege. 4 cycles, 6
// for -(An).
TEST_F(Prefetch020Sys, MoveFromSrAndCcr)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		const char *bus;
		uint32_t address, value, length;
		int cycles;
		int reg;
		uint32_t reg_after;
	} cases[] = {
		{"MOVE SR,D0", {0x40C0}, "", 0, 0, 2, 4, 0, 0x5555A719},
		{"MOVE SR,(A0)", {0x40D0}, "ww", 0x2000, 0xA719, 2, 4, 8, 0x2000},
		{"MOVE SR,(A0)+", {0x40D8}, "ww", 0x2000, 0xA719, 2, 4, 8, 0x2002},
		{"MOVE SR,-(A0)", {0x40E0}, "ww", 0x1FFE, 0xA719, 2, 6, 8, 0x1FFE},
		{"MOVE SR,(A1) odd", {0x40D1}, "ww", 0x2001, 0xA719, 2, 4, 9, 0x2001},
		{"MOVE SR,(d8,A0,D1.W)", {0x40F0, 0x1004}, "ww", 0x2000 + 4 + 0x10, 0xA719, 4, 4, -1, 0},
		{"MOVE SR,(xxx).L", {0x40F9, 0x0000, 0x2400}, "ww", 0x2400, 0xA719, 6, 4, -1, 0},
		{"MOVE CCR,D0", {0x42C0}, "", 0, 0, 2, 4, 0, 0x55550019},
		{"MOVE CCR,-(A0)", {0x42E0}, "ww", 0x1FFE, 0x0019, 2, 6, 8, 0x1FFE},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[0] = 0x55555555;
		regs.regs[1] = 0x10;
		regs.regs[8] = 0x2000;
		regs.regs[9] = 0x2001;
		regs.sr = 0xFFFF; // a stale composed copy
		regs.t1 = 1;
		regs.imask = 7;
		regflags.nzvc = N | C;
		regflags.x = CCR_X;
		EXPECT_EQ(Run(), c.bus);
		if (c.address != 0) {
			ASSERT_EQ(Events().size(), 1u);
			EXPECT_EQ(Events()[0].address, c.address);
			EXPECT_EQ(Events()[0].value, c.value);
		}
		if (c.reg >= 0) {
			EXPECT_EQ(regs.regs[c.reg], c.reg_after);
		}
		ExpectNext(c.length, c.cycles);
	}
	// MOVE from CCR in user mode is no privilege violation.
	PlaceWithNop({0x42D0});
	regs.s = 0;
	regs.regs[8] = 0x2000;
	regflags.nzvc = Z;
	EXPECT_EQ(Run(), "ww");
	EXPECT_EQ(Word(0x2000), 0x0004);
	ExpectNext(2, 4);
}

// The privileged forms in user mode: vector 8 with the stacked PC at the
// instruction, the count returned, no operand touched ((A0)+ not stepped,
// SR not loaded).
TEST_F(Prefetch020Sys, PrivilegeViolations)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		int cycles;
	} cases[] = {
		{"MOVE SR,(A0)+", {0x40D8}, 4},
		{"MOVE SR,-(A0)", {0x40E0}, 6},
		{"MOVE (A0)+,SR", {0x46D8}, 8},
		{"MOVE #imm,SR", {0x46FC, 0x0700}, 8},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.s = 0;
		regs.imask = 0;
		regs.regs[15] = 0x6000; // the user stack
		regs.isp = 0x8000;
		regs.regs[8] = 0x2000;
		SetLong(8 * 4, 0x3000);
		Run();
		EXPECT_FALSE(Faulted());
		EXPECT_EQ(regs.regs[8], 0x2000u);
		EXPECT_EQ(Word(0x2000), 0);
		EXPECT_EQ(Word(0x1FFE), 0);
		EXPECT_EQ(regs.imask, 0);
		EXPECT_EQ(regs.s, 1);
		EXPECT_EQ(regs.regs[15], 0x8000u - 8);
		EXPECT_EQ(Long(0x8000 - 6), CODE);         // the stacked PC
		EXPECT_EQ(Word(0x8000 - 2), 8 * 4);        // format 0, vector 8
		EXPECT_EQ(regs.pc, 0x3000u);
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// MOVE to CCR and to SR: CCR takes the low byte alone, the system byte
// kept; SR switches the stack pointers (S cleared: to USP; M set: ISP to
// MSP). 4 for Dn, 8 for memory, PC-relative and #imm (4 over the rule for
// memory), 10 for -(An).
TEST_F(Prefetch020Sys, MoveToCcrAndSr)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		const char *bus;
		uint16_t source; // at 0x2000 (A0), 0x1FFE (-(A0)) or PC-relative
		uint32_t length;
		int cycles;
		uint16_t sr_after;
		uint32_t a7_after;
	} cases[] = {
		{"MOVE D0,CCR", {0x44C0}, "", 0, 2, 4, 0x2715, 0x8000},
		{"MOVE (A0),CCR", {0x44D0}, "rw", 0xFF0A, 2, 8, 0x270A, 0x8000},
		{"MOVE #imm,CCR", {0x44FC, 0xFF1F}, "", 0, 4, 8, 0x271F, 0x8000},
		{"MOVE -(A0),SR", {0x46E0}, "rw", 0x2004, 2, 10, 0x2004, 0x8000},
		{"MOVE (d16,PC),SR clears S", {0x46FA, 0x0FFE}, "rw", 0x0001, 4, 8, 0x0001, 0x6000},
		{"MOVE #imm,SR sets M", {0x46FC, 0x3700}, "", 0, 4, 8, 0x3700, 0xA000},
		{"MOVE D0,SR", {0x46C0}, "", 0, 2, 4, 0x2715, 0x8000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[0] = 0x12342715;
		regs.regs[8] = 0x2000;
		regs.s = 1;
		regs.m = 0;
		regs.imask = 7;
		regs.regs[15] = 0x8000; // the interrupt stack, active
		regs.usp = 0x6000;
		regs.msp = 0xA000;
		SetWord(0x2000, c.source);
		SetWord(0x1FFE, c.source);
		EXPECT_EQ(Run(), c.bus);
		m68k_compose_sr();
		EXPECT_EQ(regs.sr, c.sr_after);
		EXPECT_EQ(regs.regs[15], c.a7_after);
		ExpectNext(c.length, c.cycles);
	}
}

// MOVEM: one access per register, longs whole, no read after the list;
// -(An) walks A7 down to D0 at falling addresses, a listed An stored as
// its start value less the size, An written once at the end; (An)+ the
// same, its final address replacing a loaded An. The count is fixed per
// mode and size whatever the list: 4/8, -(An) 6/10, (An)+ 8/12.
TEST_F(Prefetch020Sys, Movem)
{
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		std::function<void()> setup;
		const char *bus;
		uint32_t length;
		int cycles;
		std::function<void()> check;
	};
	const Case cases[] = {
		{"MOVEM.W (A0)+,D0/A1", {0x4C98, 0x0201},
		 [] { SetWord(0x2000, 0x8000); SetWord(0x2002, 0x0001); }, "rw rw", 4, 8, [] {
			 EXPECT_EQ(regs.regs[0], 0xFFFF8000u);
			 EXPECT_EQ(regs.regs[9], 1u);
			 EXPECT_EQ(regs.regs[8], 0x2004u);
		 }},
		{"MOVEM.L (A0)+,A0", {0x4CD8, 0x0100}, [] { SetLong(0x2000, 0x12345678); }, "rl", 4, 12,
		 [] { EXPECT_EQ(regs.regs[8], 0x2004u); }},
		{"MOVEM.L (A0),A0", {0x4CD0, 0x0100}, [] { SetLong(0x2000, 0x12345678); }, "rl", 4, 8,
		 [] { EXPECT_EQ(regs.regs[8], 0x12345678u); }},
		{"MOVEM.W (A0)+ with an empty mask", {0x4C98, 0x0000}, nullptr, "", 4, 8,
		 [] { EXPECT_EQ(regs.regs[8], 0x2000u); }},
		{"MOVEM.L D0-D7/A0-A7,-(A7)", {0x48E7, 0xFFFF}, nullptr,
		 "wl wl wl wl wl wl wl wl wl wl wl wl wl wl wl wl", 4, 10, [] {
			 EXPECT_EQ(regs.regs[15], 0x8000u - 64);
			 EXPECT_EQ(Long(0x8000 - 4), 0x8000u - 4); // A7 as it started, less 4
			 EXPECT_EQ(Long(0x8000 - 64), 0x10101010u); // D0 lowest
			 EXPECT_EQ(Long(0x8000 - 8), 0x1E1E1E1Eu);  // A6
		 }},
		{"MOVEM.W D0/A0,-(A0)", {0x48A0, 0x8080}, nullptr, "ww ww", 4, 6, [] {
			 EXPECT_EQ(regs.regs[8], 0x2000u - 4);
			 EXPECT_EQ(Word(0x2000 - 2), 0x1FFE);
			 EXPECT_EQ(Word(0x2000 - 4), 0x1010);
			 EXPECT_EQ(Events()[0].address, 0x1FFEu);
			 EXPECT_EQ(Events()[1].address, 0x1FFCu);
		 }},
		{"MOVEM.L to -(A0) with an empty mask", {0x48E0, 0x0000}, nullptr, "", 4, 10,
		 [] { EXPECT_EQ(regs.regs[8], 0x2000u); }},
		{"MOVEM.L D0-D7/A0-A7,(A0): 8 as with one register", {0x48D0, 0xFFFF}, nullptr,
		 "wl wl wl wl wl wl wl wl wl wl wl wl wl wl wl wl", 4, 8, [] {
			 EXPECT_EQ(Long(0x2000), 0x10101010u);
			 EXPECT_EQ(Long(0x2000 + 4 * 8), 0x2000u); // A0 itself
			 EXPECT_EQ(Events()[15].address, 0x2000u + 60);
		 }},
		{"MOVEM.L D1,(A1) odd", {0x48D1, 0x0002}, nullptr, "wl", 4, 8,
		 [] { EXPECT_EQ(Events()[0].address, 0x2001u); }},
		{"MOVEM.W (d16,PC),D0/D1", {0x4CBA, 0x0003, 0x0FFC},
		 [] { SetWord(CODE + 4 + 0x0FFC, 0x1234); SetWord(CODE + 6 + 0x0FFC, 0xFFFF); }, "rw rw", 6, 4, [] {
			 EXPECT_EQ(Events()[0].address, CODE + 4 + 0x0FFC);
			 EXPECT_EQ(regs.regs[0], 0x1234u);
			 EXPECT_EQ(regs.regs[1], 0xFFFFFFFFu);
		 }},
		{"MOVEM.L (d8,A0,D1.W),D2", {0x4CF0, 0x0004, 0x1010},
		 [] { regs.regs[1] = 0x20; SetLong(0x2000 + 0x20 + 0x10, 0xCAFEF00D); }, "rl", 6, 8,
		 [] { EXPECT_EQ(regs.regs[2], 0xCAFEF00Du); }},
		{"MOVEM.W D2,(xxx).L", {0x48B9, 0x0004, 0x0000, 0x2400}, nullptr, "ww", 8, 4,
		 [] { EXPECT_EQ(Word(0x2400), 0x1212); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		for (int r = 0; r < 16; r++)
			regs.regs[r] = 0x01010101u * static_cast<uint32_t>(r + 16); // D0 0x10101010 ...
		regs.regs[8] = 0x2000;
		regs.regs[9] = 0x2001;
		regs.regs[15] = 0x8000;
		if (c.setup)
			c.setup();
		EXPECT_EQ(Run(), c.bus);
		c.check();
		ExpectNext(c.length, c.cycles);
	}
}

namespace {

// The code bank answers its storage check, as RESET's log line asks.
void CheckableBanks()
{
	static MemoryBank bank;
	bank = *MemoryBankMap[0];
	bank.check = [](uint32_t, uint32_t) { return true; };
	for (int i = 0; i < MEMORY_BANKS; i++)
		MemoryBankMap[i] = &bank;
	Memory_UpdateWindow();
}

} // namespace

// TRAP, TRAPV, NOP, the USP moves, RESET, STOP and MOVEC: the PC each
// stacks or leaves, IRC fetched on the paths that go on (STOP fetches
// none), the registers they move; 4 cycles, STOP and MOVEC 8, on every path.
TEST_F(Prefetch020Sys, SystemControl)
{
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		std::function<void()> setup;
		std::function<void()> check;
		int cycles;
	};
	const Case cases[] = {
		{"TRAP #15", {0x4E4F}, [] { SetLong(47 * 4, 0x3000); }, [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(StackedPc(), CODE + 2);
			 EXPECT_EQ(StackedFormat(), 47 * 4);
		 }, 4},
		{"TRAPV with V clear", {0x4E76}, [] { regflags.nzvc = N | Z | C; }, [] { ExpectNext(2, 4); }, 4},
		{"TRAPV with V set", {0x4E76}, [] { regflags.nzvc = V; SetLong(7 * 4, 0x3000); }, [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(StackedPc(), CODE + 2);
			 EXPECT_EQ(StackedFormat(), 0x2000 | 7 * 4);
			 EXPECT_EQ(Long(regs.regs[15] + 8), CODE); // the instruction's address
		 }, 4},
		{"NOP", {NOP}, nullptr, [] { ExpectNext(2, 4); }, 4},
		{"MOVE A3,USP", {0x4E63}, [] { regs.regs[11] = 0x12345678; }, [] {
			 EXPECT_EQ(regs.usp, 0x12345678u);
			 ExpectNext(2, 4);
		 }, 4},
		{"MOVE USP,A7", {0x4E6F}, [] { regs.usp = 0x6000; }, [] {
			 EXPECT_EQ(regs.regs[15], 0x6000u); // the active supervisor stack pointer
			 EXPECT_EQ(regs.s, 1);
			 ExpectNext(2, 4);
		 }, 4},
		{"RESET", {0x4E70}, [] { CheckableBanks(); regs.SpecialFlags = 0; regs.regs[3] = 0x33; regflags.nzvc = N; }, [] {
			 EXPECT_TRUE(regs.SpecialFlags & SPCFLAG_CPURESET);
			 EXPECT_EQ(regs.regs[3], 0x33u);
			 EXPECT_EQ(regs.regs[15], 0x8000u);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_EQ(regs.s, 1);
			 ExpectNext(2, 4);
		 }, 4},
		{"STOP #0x2700", {0x4E72, 0x2700}, [] { regs.imask = 3; }, [] {
			 EXPECT_EQ(regs.imask, 7);
			 EXPECT_TRUE(regs.SpecialFlags & SPCFLAG_STOP);
			 EXPECT_EQ(regs.pc, CODE + 4);
			 EXPECT_EQ(regs.irc, 0x4E72); // not fetched
		 }, 8},
		{"MOVEC D1,VBR then MOVEC VBR,A7", {0x4E7B, 0x1801}, [] { regs.regs[1] = 0x12340; }, [] {
			 EXPECT_EQ(regs.vbr, 0x12340u);
			 ExpectNext(4, 8);
			 PlaceWithNop({0x4E7A, 0xF801});
			 Run();
			 EXPECT_EQ(regs.regs[15], 0x12340u);
			 ExpectNext(4, 8);
		 }, 8},
		{"MOVEC with code 0x004", {0x4E7A, 0x0004}, [] { regs.regs[0] = 0x55; SetLong(4 * 4, 0x3000); }, [] {
			 EXPECT_EQ(regs.regs[0], 0x55u);
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(StackedPc(), CODE);
			 EXPECT_EQ(StackedFormat(), 4 * 4);
		 }, 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.s = 1;
		regs.m = 0;
		regs.vbr = 0;
		regs.SpecialFlags = 0;
		regs.regs[15] = 0x8000;
		if (c.setup)
			c.setup();
		Run();
		EXPECT_FALSE(Faulted());
		c.check();
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// In user mode MOVE USP, RESET, STOP and MOVEC take vector 8 with PC at
// the instruction and change nothing else: STOP does not stop.
TEST_F(Prefetch020Sys, SystemControlPrivileged)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		int cycles;
	} cases[] = {
		{"MOVE A0,USP", {0x4E60}, 4},
		{"MOVE USP,A0", {0x4E68}, 4},
		{"RESET", {0x4E70}, 4},
		{"STOP #0", {0x4E72, 0x0000}, 8},
		{"MOVEC D0,VBR", {0x4E7B, 0x0801}, 8},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.s = 0;
		regs.SpecialFlags = 0;
		regs.regs[15] = 0x6000;
		regs.usp = 0x6000;
		regs.isp = 0x8000;
		regs.regs[8] = 0x2000;
		regs.regs[0] = 0x4000;
		SetLong(8 * 4, 0x3000);
		Run();
		EXPECT_EQ(StackedPc(), CODE);
		EXPECT_EQ(StackedFormat(), 8 * 4);
		EXPECT_EQ(regs.pc, 0x3000u);
		EXPECT_EQ(regs.regs[8], 0x2000u);
		EXPECT_EQ(regs.usp, 0x6000u);
		EXPECT_EQ(regs.vbr, 0u);
		EXPECT_FALSE(regs.SpecialFlags & (SPCFLAG_STOP | SPCFLAG_CPURESET));
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// A bus error ends the handler at the faulting access with the steps
// before it done: a write fault after the register step, the flags and the
// IRC fetch, PC still at the instruction; MOVEM's accesses all before the
// IRC fetch, An written back only at the end; a faulting read of SR's
// source leaves SR alone.
TEST_F(Prefetch020Sys, FaultsLeaveTheStepsBeforeThemDone)
{
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		bool reads;
		std::function<void()> setup, check;
		bool irc_fetched;
	};
	const Case cases[] = {
		{"ASL.W (A0)+ faulting on the write", {0xE1D8}, false, [] { regs.regs[8] = 0x30000; }, [] {
			 EXPECT_EQ(regs.regs[8], 0x30002u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }, true},
		{"MOVE SR,-(A0) faulting on the write", {0x40E0}, false, [] { regs.regs[8] = 0x30002; },
		 [] { EXPECT_EQ(regs.regs[8], 0x30000u); }, true},
		{"MOVEM.L D0/D1,-(A0) faulting on the second write", {0x48E0, 0xC000}, false, [] {
			 regs.regs[8] = 0x40004;
			 regs.regs[1] = 0x11111111;
		 }, [] {
			 EXPECT_EQ(Long(0x40000), 0x11111111u);
			 EXPECT_EQ(regs.regs[8], 0x40004u);
		 }, false},
		{"MOVEM.L (A0)+,D0/D1 faulting on the second read", {0x4CD8, 0x0003}, true, [] {
			 regs.regs[8] = 0x2FFFC;
			 SetLong(0x2FFFC, 0x12345678);
		 }, [] {
			 EXPECT_EQ(regs.regs[0], 0x12345678u);
			 EXPECT_EQ(regs.regs[8], 0x2FFFCu);
		 }, false},
		{"MOVE (A0),SR faulting on the read", {0x46D0}, true, [] { regs.regs[8] = 0x30000; }, [] {
			 EXPECT_EQ(regs.imask, 7);
			 EXPECT_EQ(regs.s, 1);
		 }, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.s = 1;
		regs.imask = 7;
		regs.regs[15] = 0x8000;
		regflags.nzvc = N;
		// Banks 0x30000-0x3FFFF fault on writes (or on reads too).
		fault_bank::Install(3, c.reads ? fault_bank::Faults::Both : fault_bank::Faults::Writes);
		c.setup();
		Run();
		EXPECT_TRUE(Faulted());
		EXPECT_EQ(regs.pc, CODE);
		EXPECT_EQ(regs.irc, c.irc_fetched ? NOP : c.words[0]);
		c.check();
	}
}

// The order no access shows: the flags stored before the IRC fetch, the
// memory write after it, the PC advance last (none for an indexed operand,
// whose PC has moved already).
TEST(Prefetch020SysSteps, StepOrder)
{
	const struct {
		const char *file, *handler;
		std::vector<std::string> steps;
	} cases[] = {
		{"prefetch020_linee.cpp", "handler_prefetch020_e4d8",
		 {"const uint32_t value = x_get_word(address);", "m68k_areg(src_reg) = address + 2;", "regflags.x = x;",
		  "regflags.nzvc = flags;", "regs.irc = m68k_irc_020(2);", "x_put_word(address, result);",
		  "regs.pc += 2;", "return 8 * 256;"}},
		{"prefetch020_linee.cpp", "handler_prefetch020_e1f0",
		 {"regs.pc += 2;", "const uint32_t address = m68k_ea_indexed(", "regflags.nzvc = flags;",
		  "regs.irc = m68k_irc_020(0);", "x_put_word(address, result);", "return 8 * 256;"}},
		{"prefetch020_linee.cpp", "handler_prefetch020_e1a0",
		 {"const int count = static_cast<int>(m68k_dreg(src_reg) & 63);", "regflags.x = x;",
		  "regflags.nzvc = flags;", "regs.irc = m68k_irc_020(2);", "handler_merge_dreg(dst_reg, result, 2);",
		  "regs.pc += 2;", "return 4 * 256;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_48e0",
		 {"const uint32_t mask = m68k_iword_020(2);", "x_put_long(address - 4, value);",
		  "m68k_areg(dst_reg) = address;", "regs.irc = m68k_irc_020(4);", "regs.pc += 4;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_4cfb",
		 {"const uint32_t mask = m68k_iword_020(2);", "regs.pc += 4;", "const uint32_t start = m68k_ea_indexed(regs.pc, 0);",
		  "uint32_t value = x_get_long(address);", "regs.irc = m68k_irc_020(0);", "return 8 * 256;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_4e60",
		 {"if (!regs.s)", "regs.usp = m68k_areg(src_reg);", "regs.irc = m68k_irc_020(2);", "regs.pc += 2;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_4e68",
		 {"regs.irc = m68k_irc_020(2);", "m68k_areg(src_reg) = regs.usp;", "regs.pc += 2;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_4e70",
		 {"if (!regs.s)", "m68k_reset_instruction();", "regs.pc += 2;", "regs.irc = m68k_irc_020(0);"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_4e76",
		 {"regs.pc += 2;", "if (regflags.nzvc & CCR_NZVC_V)", "m68k_exception(7);", "return 4 * 256;",
		  "regs.irc = m68k_irc_020(0);", "return 4 * 256;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_4e7a",
		 {"const uint32_t extension = m68k_iword_020(2);", "if (!m68k_movec_read(", "return 8 * 256;",
		  "regs.irc = m68k_irc_020(4);", "regs.pc += 4;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_40d8",
		 {"if (!regs.s)", "m68k_areg(src_reg) = address + 2;", "m68k_compose_sr();",
		  "regs.irc = m68k_irc_020(2);", "x_put_word(address, regs.sr);", "regs.pc += 2;"}},
		{"prefetch020_line4.cpp", "handler_prefetch020_46d8",
		 {"const uint32_t src = x_get_word(address);", "m68k_areg(src_reg) = address + 2;", "m68k_apply_sr();",
		  "regs.irc = m68k_irc_020(2);", "regs.pc += 2;"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.handler);
		const std::vector<std::string> body = Body(c.file, c.handler);
		ASSERT_FALSE(body.empty());
		EXPECT_EQ(StepOrder(body, c.steps), "in order");
	}
}
