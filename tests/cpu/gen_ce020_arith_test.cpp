// The cycle-exact 68020 lines of ADDQ, SUBQ, MOVEQ, Scc, DBcc, TRAPcc, OR,
// AND, EOR, the decimal group, PACK, UNPK, EXG, the word multiplies and
// divides and the shifts: each generated handler read back as steps must
// be the 68020's line for its form (register updates and PC advances left
// out), and every row of these groups is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ce020_steps.h"

namespace {

void ExpectLines(const std::map<unsigned, std::string> &expected)
{
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
}

TEST(Ce020ArithmeticLines, QuickScccDbccAndTrapcc)
{
	ExpectLines({
		{0x5040, "fetch 2 -> IRC"},                                                          // ADDQ.W #,D0
		{0x5188, "fetch 2 -> IRC"},                                                          // SUBQ.L #,A0
		{0x5190, "clamp 1; internal 1; fetch 2 -> IRC; balance 0; read; internal 1; write"}, // SUBQ.L #,(A0)
		{0x5018, "balance 0; plain 2; fetch 2 -> IRC; balance 0; read; internal 1; write"},  // ADDQ.B #,(A0)+
		{0x5170, "clamp 4; EA indexed; fetch 0 -> IRC; balance 0; read; internal 1; write"}, // SUBQ.W #,(d8,A0,Xn)
		{0x50B9, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; read; "
		         "internal 1; write"}, // ADDQ.L #,(xxx).L
		{0x7000, "fetch 2 -> IRC"},    // MOVEQ
		{0x57C0, "fetch 2 -> IRC"},    // SEQ D0
		{0x50D0, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; write"},            // ST (A0)
		{0x51D8, "balance 0; plain 2; fetch 2 -> IRC; balance 0; write"},             // SF (A0)+
		{0x5EE0, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; write"},            // SGT -(A0)
		{0x56F0, "clamp 4; EA indexed; fetch 0 -> IRC; balance 0; write"},            // SNE (d8,A0,Xn)
		{0x5BF9, "clamp 4; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; write"}, // SMI (xxx).L
		{0x50C8, "fetch 2"},                                  // DBT: the displacement read all the same
		{0x51C8, "fetch 2"},                                  // DBF
		{0x50FC, "fetch 0 -> IRC"},                           // TRAPT
		{0x57FA, "fetch 2; fetch 0 -> IRC"},                  // TRAPEQ.W
		{0x51FB, "fetch 2+fetch 4 (long, latch kept); fetch 0 -> IRC"}, // TRAPF.L
	});
}

TEST(Ce020ArithmeticLines, LogicBetweenRegisterAndMemory)
{
	ExpectLines({
		{0x8000, "fetch 2 -> IRC"},                                                        // OR.B D0,D0
		{0xC040, "balance 0; fetch 2 -> IRC; clamp 2"},                                    // AND.W D0,D0
		{0x8050, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0"},      // OR.W (A0),D0
		{0xC050, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0; plain 1"}, // AND.W (A0),D0
		{0x80BB, "clamp 4; internal 4; EA indexed; read; fetch 0 -> IRC; balance 0"},      // OR.L (d8,PC,Xn),D0
		{0x803C, "balance 0; fetch 2; fetch 4 -> IRC; balance 0"},                         // OR.B #,D0
		{0xC0BC, "balance 0; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; plain 1"}, // AND.L #
		{0x8158, "balance 0; plain 2; fetch 2 -> IRC; balance 0; read; internal 1; write"}, // OR.W D0,(A0)+
		{0xC1A8, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; read; internal 1; write"},   // AND.L D0,(d16,A0)
		{0xB120, "clamp 2; fetch 2 -> IRC; balance 0; read; internal 1; write"},            // EOR.B D0,-(A0)
		{0xB180, "fetch 2 -> IRC"},                                                         // EOR.L D0,D0
	});
}

TEST(Ce020ArithmeticLines, DecimalPackUnpackAndExchange)
{
	ExpectLines({
		{0xC100, "fetch 2 -> IRC; internal 2"},                          // ABCD D0,D0
		{0x8108, "read; read; fetch 2 -> IRC; internal 11; write"},      // SBCD -(A0),-(A0)
		{0x8140, "fetch 2; fetch 4 -> IRC"},                             // PACK D0,D0,#
		{0x8148, "read; read; fetch 2; write; fetch 4 -> IRC"},          // PACK -(A0),-(A0),#
		{0x8188, "read; fetch 2; write; write; fetch 4 -> IRC"},         // UNPK -(A0),-(A0),#
		{0xC188, "fetch 2 -> IRC; internal 2"},                          // EXG D0,A0
	});
}

// The divides: 52 cycles after the IRC fetch of a register divisor, plain
// after a balance of 0 otherwise; the multiplies 23 after a clamp to 2.
TEST(Ce020ArithmeticLines, WordMultiplyAndDivide)
{
	ExpectLines({
		{0x80C0, "fetch 0 -> IRC; internal 52"},                                           // DIVU.W D0,D0
		{0x81D0, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0; plain 52"}, // DIVS.W (A0),D0
		{0x80E0, "clamp 2; internal 2; read; fetch 2 -> IRC; balance 0; plain 52"},         // DIVU.W -(A0),D0
		{0x81FC, "balance 0; fetch 2; fetch 4 -> IRC; balance 0; plain 52"},                // DIVS.W #,D0
		{0xC0C0, "balance 0; fetch 2 -> IRC; clamp 2; internal 23"},                        // MULU.W D0,D0
		{0xC1F0, "clamp 4; internal 4; EA indexed; read; fetch 0 -> IRC; clamp 2; internal 23"}, // MULS (d8,A0,Xn)
		{0xC0F9, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; clamp 2; "
		         "internal 23"}, // MULU.W (xxx).L,D0
	});
}

// A zero divisor: a register one is tested before any fetch; a memory or
// immediate one after the operand's read and the IRC fetch (and the balance
// 0 after it). The 52 cycles belong to the path that divides.
TEST(Ce020ArithmeticLines, ZeroDivideTestedWhereTheLinePlacesIt)
{
	struct Case {
		unsigned opcode;
		std::vector<std::string> order;
	};
	const Case cases[] = {
		{0x80C0, {"if ((src & 0xFFFF) == 0)", "m68k_exception(5);", "}", "regs.irc = m68k_irc_020_ce(0);",
		          "ce020_internal_cycles(52);"}},
		{0x81D0, {"const uint32_t src = x_get_word(", "regs.irc = m68k_irc_020_ce(2);",
		          "regs.memory_cycle_balance = 0;", "if ((src & 0xFFFF) == 0)", "m68k_exception(5);", "}",
		          "ce020_plain_cycles(52);"}},
		{0x80FC, {"const uint32_t src = m68k_iword_020_ce(2);", "regs.irc = m68k_irc_020_ce(4);",
		          "regs.memory_cycle_balance = 0;", "if ((src & 0xFFFF) == 0)", "m68k_exception(5);", "}",
		          "ce020_plain_cycles(52);"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Hex(c.opcode));
		const std::vector<std::string> body = Body("ce020_line8.cpp", "handler_ce020_" + Hex(c.opcode));
		EXPECT_EQ(StepOrder(body, c.order), "in order") << Joined(body);
		// One IRC fetch, on the path that divides or before the test.
		EXPECT_EQ(std::count_if(body.begin(), body.end(),
		                        [](const std::string &s) { return s.rfind("regs.irc =", 0) == 0; }),
		          1);
	}
}

// Shifts and rotates: a register form's internal cycles by kind and count
// source, whatever the size; a memory form's plain cycles before its write.
TEST(Ce020ArithmeticLines, ShiftsAndRotates)
{
	ExpectLines({
		{0xE008, "fetch 2 -> IRC; internal 2"},  // LSR.B #,D0
		{0xE0A8, "fetch 2 -> IRC; internal 4"},  // LSR.L D0,D0
		{0xE140, "fetch 2 -> IRC; internal 4"},  // ASL.W #,D0
		{0xE110, "fetch 2 -> IRC; internal 10"}, // ROXL.B #,D0
		{0xE0B0, "fetch 2 -> IRC; internal 10"}, // ROXR.L D0,D0
		{0xE058, "fetch 2 -> IRC; internal 4"},  // ROR.W #,D0
		{0xE1B8, "fetch 2 -> IRC; internal 6"},  // ROL.L D0,D0
		{0xE6D0, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0; plain 4; write"}, // ROR (A0)
		{0xE0D0, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0; plain 2; write"}, // ASR (A0)
		{0xE4D8, "balance 0; plain 2; internal 1; read; fetch 2 -> IRC; balance 0; plain 2; write"},  // ROXR (A0)+
		{0xE7F0, "clamp 4; internal 4; EA indexed; read; fetch 0 -> IRC; balance 0; plain 4; write"}, // ROL (d8,A0,Xn)
		{0xE3F9, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; balance 0; plain 2; "
		         "write"}, // LSL (xxx).L
	});
}

// Every row of these groups is built from its line.
TEST(Ce020ArithmeticLines, EveryRowOfTheGroupsBuilt)
{
	const Ce020RowCounts counts = Ce020CountRows([](unsigned opcode) {
		const int group = static_cast<int>(opcode >> 12);
		const bool bitfield = (opcode & 0xF8C0) == 0xE8C0;
		// EOR Dn,<ea>: opmode 4-6 of line B, mode 1 being CMPM's
		const bool eor = group == 0xB && (opcode & 0x0100) != 0 && (opcode & 0x01C0) != 0x01C0 &&
		                 (opcode & 0x0038) != 0x0008;
		const bool ours = group == 5 || group == 7 || group == 8 || group == 0xC || (group == 0xE && !bitfield) || eor;
		return ours ? group : -1;
	});
	const std::map<int, int> expected = {{5, 244}, {7, 1}, {8, 82}, {0xB, 24}, {0xC, 81}, {0xE, 104}};
	EXPECT_EQ(counts.rows, expected);
}

} // namespace
