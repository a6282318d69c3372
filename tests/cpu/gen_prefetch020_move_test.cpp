// The prefetch 68020 handlers of MOVE, MOVEA, MOVEQ and EXG, run on the
// recording bus: the published counts by operand class, the event order of
// the published examples (source, destination words, the write-only
// destination's register step, flags, IRC, write), the register steps and
// odd addresses, the indexed operands in both formats, and what a bus
// error leaves done. One table test also checks that every opcode of the
// one-operand groups and of MOVE has its family's handler.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cpu/exceptions.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "fault_bank.h"
#include "prefetch020_bus.h"

namespace {

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;
constexpr uint16_t NOP = 0x4E71;
constexpr uint32_t SRC = 0x2000, DST = 0x3000;

// A bank at $50000-$5FFFF whose data writes (or reads) raise a bus error.
constexpr uint32_t FAULT = 0x50000;

} // namespace

class Prefetch020Move : public Prefetch020Bus {
protected:
	// Place() with a NOP after the instruction, A0 at SRC and A1 at DST.
	static void Start(std::vector<uint16_t> words)
	{
		PlaceWithNop(words);
		regs.regs[8] = SRC;
		regs.regs[9] = DST;
	}
	// The access of `index` as "rw@2000".
	static std::string At(size_t index)
	{
		if (index >= Events().size())
			return "none";
		const Bus020Event &e = Events()[index];
		char text[32];
		snprintf(text, sizeof text, "%c%c@%x", e.kind, "bwl"[e.size], e.address);
		return text;
	}
};

// The published counts: by size and by the class of each operand
// (register, memory, -(An) source, immediate source), MOVEA in the
// register-destination column, MOVEQ and EXG 4; a -(An) destination adds
// nothing, a word immediate into memory costs less than into a register.
TEST_F(Prefetch020Move, CountsByOperandClass)
{
	const CountRow cases[] = {
		{"MOVE.B D1,D0", {0x1001}, "", 4},
		{"MOVE.W A1,D0", {0x3009}, "", 4},
		{"MOVE.L D1,D0", {0x2001}, "", 4},
		{"MOVE.B (A0),D0", {0x1010}, "rb", 4},
		{"MOVE.W (A0),D0", {0x3010}, "rw", 4},
		{"MOVE.L (A0),D0", {0x2010}, "rl", 8},
		{"MOVE.B -(A0),D0", {0x1020}, "rb", 6},
		{"MOVE.W -(A0),D0", {0x3020}, "rw", 6},
		{"MOVE.L -(A0),D0", {0x2020}, "rl", 10},
		{"MOVE.B #imm,D0", {0x103C, 0x0012}, "", 4},
		{"MOVE.W #imm,D0", {0x303C, 0x1234}, "", 8},
		{"MOVE.L #imm,D0", {0x203C, 0x1234, 0x5678}, "", 12},
		{"MOVE.B D0,(A1)", {0x1280}, "wb", 4},
		{"MOVE.W D0,(A1)", {0x3280}, "ww", 4},
		{"MOVE.L D0,(A1)", {0x2280}, "wl", 8},
		{"MOVE.B D0,-(A1)", {0x1300}, "wb", 4},
		{"MOVE.B (A0),(A1)", {0x1290}, "rb wb", 8},
		{"MOVE.W (d16,A0),(xxx).W", {0x31E8, 0x0010, DST}, "rw ww", 8},
		{"MOVE.L (A0),(A1)", {0x2290}, "rl wl", 16},
		{"MOVE.B -(A0),(A1)", {0x12A0}, "rb wb", 10},
		{"MOVE.W -(A0),(A1)", {0x32A0}, "rw ww", 10},
		{"MOVE.L -(A0),-(A1)", {0x2320}, "rl wl", 18},
		{"MOVE.B #imm,(A1)", {0x12BC, 0x0012}, "wb", 8},
		{"MOVE.W #imm,(A1)", {0x32BC, 0x1234}, "ww", 4},
		{"MOVE.L #imm,(A1)", {0x22BC, 0x1234, 0x5678}, "wl", 8},
		{"MOVE.L (d16,PC),(xxx).L", {0x23FA, 0x0010, 0x0000, DST}, "rl wl", 16},
		{"MOVEA.W (A0),A1", {0x3250}, "rw", 4},
		{"MOVEA.L -(A0),A1", {0x2260}, "rl", 10},
		{"MOVEA.W #imm,A1", {0x327C, 0x1234}, "", 8},
		{"MOVEA.L #imm,A1", {0x227C, 0x1234, 0x5678}, "", 12},
		{"MOVEQ #1,D0", {0x7001}, "", 4},
		{"EXG D0,D1", {0xC141}, "", 4},
		{"EXG A0,A1", {0xC149}, "", 4},
		{"EXG D0,A1", {0xC189}, "", 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		ExpectCounts(c);
	}
}

// The published examples in event order, and the register steps: an
// (An)+ or -(An) source moves right after its read, the destination's as
// soon as its address is formed (byte steps: A7 2, A0-A6 1).
TEST_F(Prefetch020Move, SequencesAndRegisterSteps)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t a0, a1, a7;
		const char *first, *second;
		uint32_t a0_after, a1_after, a7_after;
	} cases[] = {
		{"MOVE.B (d16,A1),(d16,A2)", {0x1569, 0x0010, 0x0020}, SRC, SRC, 0, "rb@2010", "wb@3020", SRC, SRC, 0},
		{"MOVE.L (A0)+,-(A1)", {0x2318}, SRC, DST, 0, "rl@2000", "wl@2ffc", SRC + 4, DST - 4, 0},
		{"MOVE.L (A0)+,(A0)+", {0x20D8}, SRC, 0, 0, "rl@2000", "wl@2004", SRC + 8, 0, 0},
		{"MOVE.W -(A0),-(A0)", {0x3120}, SRC, 0, 0, "rw@1ffe", "ww@1ffc", SRC - 4, 0, 0},
		{"MOVE.B (A0)+,(A0)+", {0x10D8}, SRC, 0, 0, "rb@2000", "wb@2001", SRC + 2, 0, 0},
		{"MOVE.B (A7)+,D0", {0x101F}, 0, 0, SRC, "rb@2000", "none", 0, 0, SRC + 2},
		{"MOVE.B D0,-(A7)", {0x1F00}, 0, 0, SRC, "wb@1ffe", "none", 0, 0, SRC - 2},
		{"MOVE.B D0,(A7)+", {0x1EC0}, 0, 0, SRC, "wb@2000", "none", 0, 0, SRC + 2},
		{"MOVE.W (A0),(xxx).L", {0x33D0, 0x0000, DST}, SRC, 0, 0, "rw@2000", "ww@3000", SRC, 0, 0},
		{"MOVE.L D0,(A0) odd", {0x2080}, SRC + 1, 0, 0, "wl@2001", "none", SRC + 1, 0, 0},
		{"MOVE.W (A1),D1 odd", {0x3211}, 0, DST + 1, 0, "rw@3001", "none", 0, DST + 1, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		regs.regs[8] = c.a0;
		regs.regs[9] = c.a1;
		regs.regs[10] = DST;
		regs.regs[11] = 0;
		regs.regs[15] = c.a7;
		Run();
		EXPECT_FALSE(Faulted());
		EXPECT_EQ(At(0), c.first);
		EXPECT_EQ(At(1), c.second);
		EXPECT_EQ(regs.regs[8], c.a0_after);
		EXPECT_EQ(regs.regs[9], c.a1_after);
		EXPECT_EQ(regs.regs[15], c.a7_after);
		EXPECT_EQ(regs.pc, CODE + 2 * c.words.size());
	}
	// MOVE.B (A3)+ steps A3 by 1.
	Start({0x101B});
	regs.regs[11] = SRC;
	Run();
	EXPECT_EQ(regs.regs[11], SRC + 1);
}

// Values and flags: MOVE by the logic pattern at its size, a byte or word
// into Dn keeping the rest; MOVEA sign-extends a word and leaves every
// flag; MOVEQ sign-extends its byte to 32 bits; EXG swaps all 32 bits and
// leaves the flags.
TEST_F(Prefetch020Move, ValuesAndFlags)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		int reg;
		uint32_t before, nzvc, after, nzvc_after;
		int cycles;
	} cases[] = {
		{"MOVE.B #$80,D0", {0x103C, 0x0080}, 0, 0x12345678, Z | V | C, 0x12345680, N, 4},
		{"MOVE.W #0,D0", {0x303C, 0x0000}, 0, 0x12345678, N | V | C, 0x12340000, Z, 8},
		{"MOVE.L #$80000000,D0", {0x203C, 0x8000, 0x0000}, 0, 0, Z, 0x80000000, N, 12},
		{"MOVEA.W #$8000,A0", {0x307C, 0x8000}, 8, 0, N | Z | V | C, 0xFFFF8000, N | Z | V | C, 8},
		{"MOVEA.W D1,A0", {0x3041}, 8, 0x12345678, 0, 0x00007FFF, 0, 4},
		{"MOVEQ #-1,D3", {0x76FF}, 3, 0, Z | V | C, 0xFFFFFFFF, N, 4},
		{"MOVEQ #0,D3", {0x7600}, 3, 0xFFFFFFFF, N | V | C, 0, Z, 4},
		{"MOVEQ #$7F,D3", {0x767F}, 3, 0xFFFFFFFF, N, 0x7F, 0, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		regs.regs[c.reg] = c.before;
		regs.regs[1] = 0xAAAA7FFF;
		regflags.nzvc = c.nzvc;
		EXPECT_EQ(Run(), "");
		EXPECT_EQ(regs.regs[c.reg], c.after);
		EXPECT_EQ(regflags.nzvc, c.nzvc_after);
		EXPECT_EQ(Cycles(), c.cycles);
	}

	Start({0xC188}); // EXG D0,A0
	regs.regs[0] = 0x11112222;
	regs.regs[8] = 0x33334444;
	regflags.nzvc = N | C;
	regflags.x = 0x100;
	Run();
	EXPECT_EQ(regs.regs[0], 0x33334444u);
	EXPECT_EQ(regs.regs[8], 0x11112222u);
	EXPECT_EQ(regflags.nzvc, N | C);
	EXPECT_EQ(regflags.x, 0x100u);
	Start({0xC343}); // EXG D1,D3
	regs.regs[1] = 1;
	regs.regs[3] = 3;
	Run();
	EXPECT_EQ(regs.regs[1], 3u);
	EXPECT_EQ(regs.regs[3], 1u);
	Start({0xC349}); // EXG A1,A1
	regs.regs[9] = 0x1234;
	Run();
	EXPECT_EQ(regs.regs[9], 0x1234u);

	// MOVEA.L -(A7),A0 lowers A7 by 4.
	Start({0x2067});
	regs.regs[15] = SRC;
	SetLong(SRC - 4, 0xCAFEF00D);
	EXPECT_EQ(Run(), "rl");
	EXPECT_EQ(regs.regs[15], SRC - 4);
	EXPECT_EQ(regs.regs[8], 0xCAFEF00Du);
}

// Indexed operands: PC moves to the extension word, the indexed step takes
// it with any full-format words, the words after it and IRC follow from
// there. Both formats cost the same.
TEST_F(Prefetch020Move, IndexedOperands)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		const char *accesses; // a memory-indirect operand's pointer is read by the indexed step
		uint32_t source, destination;
		int cycles;
	} cases[] = {
		// MOVE.L (d8,A0,D0.L*4),(d8,A1,D1.W*2), brief words
		{"both indexed, brief", {0x23B0, 0x0C04, 0x1208}, "rl wl", SRC + 4 + 4 * 0x10, DST + 8 + 2 * 0x20, 16},
		// the same, full format: a word base displacement on the source, a
		// pre-indexed memory-indirect destination (the long at A1 + D1.W*2,
		// plus a word outer displacement $30)
		{"both indexed, full",
		 {0x23B0, 0x0D20, 0x0100, 0x1312, 0x0030},
		 "rl rl wl",
		 SRC + 0x100 + 4 * 0x10,
		 0x4000 + 0x30,
		 16},
		// MOVE.W (d8,A0,D1.W),(xxx).L
		{"indexed source, absolute long destination", {0x33F0, 0x1006, 0x0000, DST}, "rw ww", SRC + 6 + 0x20, DST,
		 8},
		// MOVE.B #imm,(d8,A1,D0.L*4)
		{"immediate source, indexed destination", {0x13BC, 0x0055, 0x0C00}, "wb", 0, DST + 4 * 0x10, 8},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.words);
		regs.regs[0] = 0x10;
		regs.regs[1] = 0x20;
		SetLong(DST + 2 * 0x20, 0x4000); // the indirect destination's pointer
		SetLong(c.source, 0x55555555);
		EXPECT_EQ(Run(), c.accesses);
		EXPECT_FALSE(Faulted());
		if (c.source != 0) {
			EXPECT_EQ(Events().front().address, c.source);
		}
		EXPECT_EQ(Events().back().address, c.destination);
		EXPECT_EQ(regs.pc, CODE + 2 * c.words.size());
		EXPECT_EQ(regs.irc, NOP);
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// A bus error ends the handler where it is raised: a faulting source read
// leaves the registers as they were; a faulting write finds both register
// steps, the flags and IRC done, and PC at the instruction.
TEST_F(Prefetch020Move, BusErrorsLeaveTheEarlierStepsDone)
{
	const struct {
		const char *name;
		uint16_t opcode;
		char kind;
		uint32_t a0_after, a1_after;
	} cases[] = {
		{"MOVE.W (A0)+,-(A1) read", 0x3318, 'r', FAULT, FAULT + 0x10},
		{"MOVE.W (A0)+,-(A1) write", 0x3318, 'w', FAULT + 2, FAULT + 0x0E},
		{"MOVE.L (A0)+,(A1)+ write", 0x22D8, 'w', FAULT + 4, FAULT + 0x14},
		{"MOVE.B D0,(A1)+ write", 0x12C0, 'w', FAULT, FAULT + 0x11},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Start({c.opcode});
		fault_bank::Install(FAULT >> 16, fault_bank::Of(c.kind));
		regs.regs[0] = 0x80;
		regs.regs[8] = FAULT;
		regs.regs[9] = FAULT + 0x10;
		SetLong(FAULT, 0x80008000);
		regflags.nzvc = V | C;
		Run();
		MemoryBankMap[FAULT >> 16] = MemoryBankMap[0];
		EXPECT_TRUE(Faulted());
		EXPECT_EQ(regs.pc, CODE);
		EXPECT_EQ(regs.regs[8], c.a0_after);
		EXPECT_EQ(regs.regs[9], c.a1_after);
		EXPECT_EQ(regflags.nzvc, c.kind == 'w' ? N : V | C);
		EXPECT_EQ(regs.irc, c.kind == 'w' ? NOP : c.opcode);
	}
}

// Every opcode of MOVE, MOVEA, MOVEQ, EXG and the one-operand groups
// (NEGX CLR NEG NOT NBCD TST TAS EXT SWAP, Scc, DBcc) that the 68020 has
// runs its family's handler, except TST on An and on an
// immediate and EXTB.L (68020 forms of their own); the handlers are as many
// as the published rows of each group.
TEST_F(Prefetch020Move, EveryOpcodeOfTheGroupsHasItsHandler)
{
	const struct {
		const char *name;
		std::vector<int> mnemonics;
		size_t handlers;
	} groups[] = {
		{"MOVE MOVEA MOVEQ", {MN_MOVE, MN_MOVEA}, 305},
		{"EXG", {MN_EXG}, 3},
		{"NEGX CLR NEG NOT", {MN_NEGX, MN_CLR, MN_NEG, MN_NOT}, 96},
		{"NBCD TST TAS EXT SWAP", {MN_NBCD, MN_TST, MN_TAS, MN_EXT, MN_SWAP}, 49},
		{"Scc DBcc", {MN_Scc, MN_DBcc}, 144},
	};
	for (const auto &g : groups) {
		SCOPED_TRACE(g.name);
		std::set<cpuop_func> handlers;
		for (uint32_t opcode = 0; opcode < 0x10000; opcode++) {
			const DecodedInstruction &d = decoded_instruction_table[opcode];
			bool member = false;
			for (int m : g.mnemonics)
				member = member || d.mnemonic == m;
			const bool level = d.min_level <= 2 && (d.unimpl_level == 0 || d.unimpl_level > 2);
			const bool own_020_form = (d.mnemonic == MN_TST && (d.src_mode == Areg || d.src_mode == Immd)) ||
			                          (d.mnemonic == MN_EXT && d.size == 0);
			if (!member || !level || own_020_form)
				continue;
			SCOPED_TRACE(opcode);
			ASSERT_NE(opcode_handler_table[opcode], nullptr);
			ASSERT_NE(opcode_handler_table[opcode], m68k_handler_illegal);
			handlers.insert(opcode_handler_table[opcode]);
		}
		EXPECT_EQ(handlers.size(), g.handlers);
	}
}
