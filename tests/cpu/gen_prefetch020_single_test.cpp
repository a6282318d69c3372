// The prefetch 68020 handlers of the one-operand instructions, run on the
// recording bus: NEGX, CLR, NEG, NOT, NBCD, TST, TAS, EXT and SWAP (line 4),
// Scc and DBcc (line 5). Each case checks the data accesses, the count the
// handler declares and returns, and where PC and IRC end; the flag cases
// come from the published result tables, the conditions from the
// published condition table, and the bus-error cases show which steps are
// done before an access faults (register steps, flags and IRC before the
// write).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/m68kcore.h"
#include "fault_bank.h"
#include "prefetch020_bus.h"

namespace {

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C, X = 0x100;
constexpr uint16_t NOP = 0x4E71;
constexpr uint32_t DATA = 0x2000;

// A bank at $50000-$5FFFF whose data writes (or reads) raise a bus error.
constexpr uint32_t FAULT = 0x50000;

} // namespace

class Prefetch020Single : public Prefetch020Bus {
protected:
	// The opcode has an installed handler.
	static bool Built(uint16_t opcode) { return opcode_handler_table[opcode] != nullptr; }
};

// The published counts of the one-operand instructions (the transfer rule,
// -(An) 2 more, TAS on memory 2 more), each handler's accesses, and PC and
// IRC past the instruction. A0 points at $2000; the indexed case is a full
// format word with a long base displacement.
TEST_F(Prefetch020Single, CountsAndAccesses)
{
	const CountRow cases[] = {
		{"NEG.B D0", {0x4400}, "", 4},
		{"NEG.W (A0)", {0x4450}, "rw ww", 8},
		{"NEG.L (A0)+", {0x4498}, "rl wl", 16},
		{"NEG.B -(A0)", {0x4420}, "rb wb", 10},
		{"NEG.L -(A0)", {0x44A0}, "rl wl", 18},
		{"NEGX.W (d16,A0)", {0x4068, 0x0010}, "rw ww", 8},
		{"NOT.L (xxx).W", {0x46B8, DATA}, "rl wl", 16},
		{"NOT.B (d8,A0,D1) full", {0x4630, 0x1130, 0x0000, 0x0040}, "rb wb", 8},
		{"NBCD D0", {0x4800}, "", 4},
		{"NBCD (A0)", {0x4810}, "rb wb", 8},
		{"NBCD -(A0)", {0x4820}, "rb wb", 10},
		{"TAS D0", {0x4AC0}, "", 4},
		{"TAS (A0)", {0x4AD0}, "rb wb", 10},
		{"TAS -(A0)", {0x4AE0}, "rb wb", 12},
		{"CLR.B D0", {0x4200}, "", 4},
		{"CLR.W (A0)", {0x4250}, "ww", 4},
		{"CLR.L (A0)", {0x4290}, "wl", 8},
		{"CLR.B -(A0)", {0x4220}, "wb", 6},
		{"CLR.L -(A0)", {0x42A0}, "wl", 10},
		{"CLR.W (xxx).L", {0x4279, 0x0000, DATA}, "ww", 4},
		{"TST.B D0", {0x4A00}, "", 4},
		{"TST.W (A0)", {0x4A50}, "rw", 4},
		{"TST.L (A0)", {0x4A90}, "rl", 8},
		{"TST.W -(A0)", {0x4A60}, "rw", 6},
		{"TST.L -(A0)", {0x4AA0}, "rl", 10},
		{"TST.B (d16,PC)", {0x4A3A, 0x0010}, "rb", 4},
		{"TST.L (d8,PC,D0)", {0x4ABB, 0x0010}, "rl", 8},
		{"EXT.W D0", {0x4880}, "", 4},
		{"EXT.L D0", {0x48C0}, "", 4},
		{"SWAP D0", {0x4840}, "", 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(Built(c.words[0]));
		PlaceWithNop(c.words);
		regs.regs[8] = DATA;
		regs.regs[1] = 0x10;
		ExpectCounts(c);
	}
}

// Results and flags on D0 from the published tables: NEGX only clears Z,
// NEG's overflow at the most negative value, CLR, EXT and SWAP keep the
// bits outside their size, NBCD's decimal 0 - s - X, TAS sets bit 7 and
// tests the byte before.
TEST_F(Prefetch020Single, ResultsAndFlags)
{
	const struct {
		const char *name;
		uint16_t opcode;
		uint32_t d0, nzvc, x;
		uint32_t result, result_nzvc, result_x;
	} cases[] = {
		{"NEGX.B 0, X clear", 0x4000, 0x12345600, Z, 0, 0x12345600, Z, 0},
		{"NEGX.B 0, X set", 0x4000, 0x12345600, Z, X, 0x123456FF, N | C, X},
		{"NEGX.W 1, X clear", 0x4040, 0x00000001, Z, 0, 0x0000FFFF, N | C, X},
		{"NEG.W $8000", 0x4440, 0x00008000, 0, 0, 0x00008000, N | V | C, X},
		{"NEG.B 0", 0x4400, 0xAAAAAA00, N | C, X, 0xAAAAAA00, Z, 0},
		{"NEG.L 1", 0x4480, 0x00000001, 0, 0, 0xFFFFFFFF, N | C, X},
		{"NOT.W", 0x4640, 0x1234FFFF, N | V | C, X, 0x12340000, Z, X},
		{"CLR.B keeps bits 8-31", 0x4200, 0x12345678, N | C, X, 0x12345600, Z, X},
		{"CLR.L", 0x4280, 0x12345678, N, 0, 0, Z, 0},
		{"EXT.W keeps bits 16-31", 0x4880, 0x12340080, Z | V | C, 0, 0x1234FF80, N, 0},
		{"EXT.L", 0x48C0, 0x00008000, 0, 0, 0xFFFF8000, N, 0},
		{"EXT.L 0", 0x48C0, 0xFFFF0000, 0, 0, 0, Z, 0},
		{"SWAP $8000", 0x4840, 0x00008000, Z, 0, 0x80000000, N, 0},
		{"NBCD 0, X set", 0x4800, 0x00000000, Z, X, 0x00000099, N | C, X},
		{"NBCD $10, X clear", 0x4800, 0x00000010, Z, 0, 0x00000090, N | C, X},
		{"NBCD 0, X clear keeps Z", 0x4800, 0x00000000, Z | V | C, 0, 0, Z, 0},
		{"NBCD $99, X clear", 0x4800, 0x00000099, Z, 0, 0x00000001, C, X},
		{"TAS 0", 0x4AC0, 0x12345600, N | V | C, 0, 0x12345680, Z, 0},
		{"TAS $80", 0x4AC0, 0x00000080, Z, X, 0x00000080, N, X},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode, NOP});
		regs.regs[0] = c.d0;
		regflags.nzvc = c.nzvc;
		regflags.x = c.x;
		EXPECT_EQ(Run(), "");
		EXPECT_EQ(regs.regs[0], c.result);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.result_nzvc);
		EXPECT_EQ(regflags.x & X, c.result_x);
	}
}

// Memory forms: the byte step of A7 is 2, of A3 1; TAS writes the byte
// back with bit 7 set; CLR writes without reading; a word at an odd address
// is accessed there, without an address error.
TEST_F(Prefetch020Single, MemoryOperands)
{
	Place({0x4227, NOP}); // CLR.B -(A7)
	regs.regs[15] = DATA + 2;
	SetWord(DATA, 0xFFFF);
	EXPECT_EQ(Run(), "wb");
	EXPECT_EQ(regs.regs[15], DATA);
	EXPECT_EQ(Word(DATA), 0x00FF);

	Place({0x4A1F, NOP}); // TST.B (A7)+
	regs.regs[15] = DATA;
	SetByte(DATA, 0x80);
	EXPECT_EQ(Run(), "rb");
	EXPECT_EQ(regs.regs[15], DATA + 2);
	EXPECT_EQ(regflags.nzvc, N);

	Place({0x4A1B, NOP}); // TST.B (A3)+
	regs.regs[11] = DATA;
	EXPECT_EQ(Run(), "rb");
	EXPECT_EQ(regs.regs[11], DATA + 1);
	EXPECT_EQ(regflags.nzvc, Z);

	Place({0x4AD0, NOP}); // TAS (A0) of a zero byte
	regs.regs[8] = DATA;
	regflags.nzvc = N | C;
	EXPECT_EQ(Run(), "rb wb");
	EXPECT_EQ(Byte(DATA), 0x80);
	EXPECT_EQ(regflags.nzvc, Z);

	Place({0x4458, NOP}); // NEG.W (A0)+ at an odd address
	regs.regs[8] = DATA + 1;
	SetWord(DATA + 1, 0x0001);
	EXPECT_EQ(Run(), "rw ww");
	EXPECT_FALSE(Faulted());
	EXPECT_EQ(Events()[1].address, DATA + 1);
	EXPECT_EQ(Word(DATA + 1), 0xFFFF);
	EXPECT_EQ(regs.regs[8], DATA + 3);
}

// A bus error ends the handler where it is raised: a faulting read leaves
// everything as it was; a faulting write finds the register step, the
// flags and IRC done and PC still at the instruction. A0 starts at $50000
// ($50004 for -(A0)), where the faulting bank lies.
TEST_F(Prefetch020Single, BusErrorsLeaveTheEarlierStepsDone)
{
	const struct {
		const char *name;
		uint16_t opcode;
		char kind;
		uint32_t a0_after, nzvc_after;
		bool irc; // IRC holds the next instruction's word
	} cases[] = {
		{"NEG.W (A0)+ read", 0x4458, 'r', FAULT, N | V, false},
		{"NEG.W (A0)+ write", 0x4458, 'w', FAULT + 2, N | C, true},
		{"NOT.L -(A0) write", 0x46A0, 'w', FAULT, N, true},
		{"CLR.B (A0)+ write", 0x4218, 'w', FAULT + 1, Z, true},
		{"NBCD -(A0) write", 0x4820, 'w', FAULT + 3, N | C, true},
		{"TAS (A0)+ write", 0x4AD8, 'w', FAULT + 1, 0, true},
		{"SEQ -(A0) write", 0x57E0, 'w', FAULT + 3, N | V, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode, NOP});
		fault_bank::Install(FAULT >> 16, fault_bank::Of(c.kind));
		const uint32_t a0 = (c.opcode & 0x38) == 0x20 ? FAULT + 4 : FAULT;
		regs.regs[8] = a0;
		SetLong(FAULT, 0x01010101);
		regflags.nzvc = N | V;
		Run();
		MemoryBankMap[FAULT >> 16] = MemoryBankMap[0];
		EXPECT_TRUE(Faulted());
		EXPECT_EQ(regs.pc, CODE);
		EXPECT_EQ(regs.regs[8], c.kind == 'r' ? a0 : c.a0_after);
		EXPECT_EQ(regflags.nzvc, c.nzvc_after);
		EXPECT_EQ(regs.irc, c.irc ? NOP : c.opcode);
		EXPECT_EQ(Long(FAULT), 0x01010101u);
	}
}

// Scc Dn for every condition and every N, Z, V, C: the low byte is $FF
// where the published condition table holds and $00 elsewhere, bits 8-31
// stay, and the count is 4 either way.
TEST_F(Prefetch020Single, SccFollowsTheConditionTable)
{
	const auto holds = [](int cc, uint32_t f) {
		const bool n = f & N, z = f & Z, v = f & V, c = f & C;
		switch (cc) {
		case 0: return true;
		case 1: return false;
		case 2: return !c && !z;
		case 3: return c || z;
		case 4: return !c;
		case 5: return c;
		case 6: return !z;
		case 7: return z;
		case 8: return !v;
		case 9: return v;
		case 10: return !n;
		case 11: return n;
		case 12: return n == v;
		case 13: return n != v;
		case 14: return !z && n == v;
		default: return z || n != v;
		}
	};
	for (int cc = 0; cc < 16; cc++) {
		const uint16_t opcode = static_cast<uint16_t>(0x50C0 + 0x100 * cc);
		ASSERT_TRUE(Built(opcode));
		for (uint32_t bits = 0; bits < 16; bits++) {
			const uint32_t f = (bits & 1 ? N : 0) | (bits & 2 ? Z : 0) | (bits & 4 ? V : 0) | (bits & 8 ? C : 0);
			SCOPED_TRACE(testing::Message() << "cc " << cc << " nzvc " << std::hex << f);
			Place({opcode, NOP});
			regs.regs[0] = 0x12345678;
			regflags.nzvc = f | 0x3EFE; // bits outside N, Z, V, C change nothing
			EXPECT_EQ(Run(), "");
			EXPECT_EQ(regs.regs[0], holds(cc, f) ? 0x123456FFu : 0x12345600u);
			EXPECT_EQ(regflags.nzvc, f | 0x3EFE);
			EXPECT_EQ(Cycles(), 4);
			EXPECT_EQ(regs.irc, NOP);
		}
	}
}

// Scc to memory writes the byte without reading it; (An)+ and -(An) step
// by the byte step (A7 by 2); -(An) costs 6, every other mode 4.
TEST_F(Prefetch020Single, SccToMemory)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t nzvc;
		int areg;
		uint32_t areg_after, address;
		uint8_t value;
		int cycles;
	} cases[] = {
		{"SEQ (A7)+", {0x57DF}, Z, 15, DATA + 2, DATA, 0xFF, 4},
		{"SNE -(A3)", {0x56E3}, Z, 11, DATA - 1, DATA - 1, 0x00, 6},
		{"SF (d16,A0)", {0x51E8, 0x0010}, 0, 8, DATA, DATA + 0x10, 0x00, 4},
		{"ST (xxx).L", {0x50F9, 0x0000, DATA + 4}, 0, 8, DATA, DATA + 4, 0xFF, 4},
		{"SHI (d8,A0,D1)", {0x52F0, 0x1008}, 0, 8, DATA, DATA + 0x18, 0xFF, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[8] = regs.regs[11] = regs.regs[15] = DATA;
		regs.regs[1] = 0x10;
		SetLong(DATA - 4, 0x5A5A5A5A);
		SetLong(DATA, 0x5A5A5A5A);
		SetLong(DATA + 4, 0x5A5A5A5A);
		SetLong(DATA + 0x10, 0x5A5A5A5A);
		SetLong(DATA + 0x18, 0x5A5A5A5A);
		regflags.nzvc = c.nzvc;
		EXPECT_EQ(Run(), "wb");
		EXPECT_EQ(Events()[0].address, c.address);
		EXPECT_EQ(Byte(c.address), c.value);
		EXPECT_EQ(regs.regs[c.areg], c.areg_after);
		EXPECT_EQ(Cycles(), c.cycles);
		EXPECT_EQ(instr_base_cycles, c.cycles);
		EXPECT_EQ(regs.pc, CODE + 2 * c.words.size());
		EXPECT_EQ(regs.irc, NOP);
	}
}

// DBcc: the loop's end (the condition holds, or the count runs out) goes
// on at the DBcc + 4 with the instruction PC there too, 12 cycles; the
// taken branch leaves the instruction PC alone, 10 cycles. Dn counts in
// its low word only.
TEST_F(Prefetch020Single, DbccPaths)
{
	constexpr uint16_t TARGET_WORD = 0x4E75;
	const struct {
		const char *name;
		uint16_t opcode;
		uint32_t d0, nzvc;
		uint32_t d0_after;
		bool taken;
	} cases[] = {
		{"DBF low word 0", 0x51C8, 0xABCD0000, 0, 0xABCDFFFF, false},
		{"DBF low word 1", 0x51C8, 0xABCD0001, 0, 0xABCD0000, true},
		{"DBEQ with Z set", 0x57C8, 0x00000005, Z, 0x00000005, false},
		{"DBEQ with Z clear", 0x57C8, 0x00000005, 0, 0x00000004, true},
		{"DBT", 0x50C8, 0x00000005, 0, 0x00000005, false},
		{"DBHI with C set", 0x52C8, 0x00010000, C, 0x0001FFFF, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(Built(c.opcode));
		Place({c.opcode, 0x0010, NOP});
		SetWord(CODE + 0x12, TARGET_WORD);
		regs.regs[0] = c.d0;
		regflags.nzvc = c.nzvc;
		EXPECT_EQ(Run(), "");
		EXPECT_FALSE(Faulted());
		EXPECT_EQ(regs.regs[0], c.d0_after);
		EXPECT_EQ(regs.pc, c.taken ? CODE + 0x12 : CODE + 4);
		EXPECT_EQ(regs.irc, c.taken ? TARGET_WORD : NOP);
		EXPECT_EQ(regs.instr_pc, c.taken ? CODE : CODE + 4);
		EXPECT_EQ(Cycles(), c.taken ? 10 : 12);
		EXPECT_EQ(instr_base_cycles, 12);
	}
}

// DBcc with an odd displacement faults only where the branch is taken:
// the target is the fault address, Dn is counted down, and PC already
// holds the target, so the frame's PC is the odd target; 12 cycles. A count that
// runs out or a condition that holds never looks at the displacement.
TEST_F(Prefetch020Single, DbccOddTarget)
{
	constexpr uint32_t STACK = 0x8000;
	for (const bool taken : {true, false}) {
		SCOPED_TRACE(taken ? "taken" : "count runs out");
		Place({0x56C8, 0x0011, NOP}); // DBNE D0
		regs.regs[0] = taken ? 3 : 0;
		regs.regs[15] = STACK;
		regflags.nzvc = Z; // NE false: the count decides
		Run();
		EXPECT_EQ(Cycles(), 12);
		EXPECT_EQ(regs.regs[0], taken ? 2u : 0xFFFFu);
		if (!taken) {
			EXPECT_EQ(regs.pc, CODE + 4);
			continue;
		}
		EXPECT_EQ(AddressErrorInfo.fault_e3, CODE + 0x13);
		const uint32_t sp = regs.regs[15];
		EXPECT_EQ(Word(sp + 6) >> 12, 0xBu); // the long bus-fault frame
		EXPECT_EQ(Word(sp + 6) & 0xFFF, 3u * 4);
		EXPECT_EQ(Long(sp + 2), CODE + 0x13);
	}
}
