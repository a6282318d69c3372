// The cycle-exact 68030 back-end as started: the same families as the
// 68030's prefetch table, timed by each row's line in the 68030's
// notation. Its handlers are read from the generator's output and turned
// back into steps, which must be the 68030's published lines: the limits
// and internal cycles where the line puts them (each I step a charge of
// its own), the accesses in the line's order.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "ce020_steps.h"

namespace {

// A 68030 line with its notes (cc, Dn, An, P k) left out and each access
// without its size or place: "L 1, I 1, R.w, An, N 2" -> "L 1, I 1, R, N 2".
std::string Timed(const std::string &line)
{
	std::string out;
	std::istringstream steps(line);
	for (std::string step; std::getline(steps, step, ',');) {
		step.erase(0, step.find_first_not_of(' '));
		if (step.empty())
			continue;
		const char kind = step[0];
		if (kind == 'R' || kind == 'W' || kind == 'X')
			step = std::string(1, kind);
		else if (!((kind == 'L' || kind == 'I' || kind == 'E' || kind == 'N') && step.size() > 2 && step[1] == ' '))
			continue;
		else
			step = step.substr(0, step.find(' ', 2));
		out += (out.empty() ? "" : ", ") + step;
	}
	return out;
}

// The generated handler's steps in the 68030's notation.
std::string Ce030Steps(unsigned opcode)
{
	const std::string steps = CeSteps("ce030", opcode);
	std::string out;
	std::istringstream list(steps);
	for (std::string step; std::getline(list, step, ';');) {
		step.erase(0, step.find_first_not_of(' '));
		std::string s;
		if (step == "balance 0")
			s = "L 0";
		else if (step.rfind("clamp ", 0) == 0)
			s = "L " + step.substr(6);
		else if (step.rfind("internal ", 0) == 0)
			s = "I " + step.substr(9);
		else if (step.rfind("fetch ", 0) == 0)
			s = (step.find("-> IRC") != std::string::npos ? "N " : "E ") + step.substr(6, step.find(' ', 6) - 6);
		else if (step == "read")
			s = "R";
		else if (step == "write")
			s = "W";
		else if (step == "EA indexed")
			s = "X";
		else
			s = step;
		out += (out.empty() ? "" : ", ") + s;
	}
	return out;
}

// The lines the 68030's timing tables print, by row.
TEST(Ce030StepLines, MoveAndArithmeticAsPublished)
{
	const std::map<unsigned, const char *> lines = {
		// ADD, ADDA
		{0xD090, "L 1, I 1, I 1, R.l, N 2, L 0, cc, Dn, P 2"},         // ADD.L (A0),D1
		{0xD0E8, "L 2, E 2, R.w, N 4, L 4, I 2, An, P 4"},             // ADDA.W (d16,A0),A1
		{0xD158, "L 0, I 2, N 2, L 0, R.w, An, cc, I 1, W.w, P 2"},    // ADD.W D0,(A1)+
		{0xD080, "cc, N 2, Dn, P 2"},                                  // ADD.L D1,D0
		// AND, OR
		{0xC058, "L 0, I 2, I 1, R.w, An, N 2, L 0, cc, I 1, Dn, P 2"}, // AND.W (A0)+,D1
		{0xC0BC, "L 0, E 2, E 4, N 6, L 0, cc, I 1, Dn, P 6"},          // AND.L #imm,D0
		{0xC000, "L 0, N 2, L 2, Dn, cc, P 2"},                        // AND.B D1,D0
		{0x8050, "L 1, I 1, I 1, R.w, N 2, L 0, Dn, cc, P 2"},          // OR.W (An),D1
		{0x81B0, "L 4, P 2, X, N 0, L 0, R, cc, I 1, W"},               // OR.L Dn,(d8,An,Xn)
		// SUB, SUBA, SUBX
		{0x90B9, "L 1, I 3, E 2, E 4, R, N 6, L 0, cc, Dn, P 6"},       // SUB.L (xxx).L,Dn
		{0x90D0, "L 1, I 1, I 1, R, N 2, L 0, I 2, An, P 2"},           // SUBA.W (An),An
		{0x91C0, "N 2, An, P 2"},                                       // SUBA.L Dn,An
		{0x9148, "R, An, R, An, cc, N 2, I 7, W, P 2"},                 // SUBX.W -(Ay),-(Ax)
		// CMP, CMPA, CMPM, EOR
		{0xB050, "L 1, I 1, I 1, R, N 2, L 0, cc, P 2"},                // CMP.W (A0),D0
		{0xB0D8, "L 0, I 2, I 1, R, An, N 2, L 0, cc, I 2, P 2"},       // CMPA.W (A0)+,A0
		{0xB1F0, "L 4, I 4, P 2, X, R, N 0, L 0, cc, I 2"},             // CMPA.L (d8,An,Xn),An
		{0xB1C0, "cc, N 2, I 2, P 2"},                                  // CMPA.L Dn,An
		{0xB148, "R, An, R, An, cc, N 2, I 6, P 2"},                    // CMPM.W
		{0xB150, "L 1, I 1, N 2, L 0, R, cc, I 1, W, P 2"},             // EOR.W D0,(A0)
		// MOVE: the source's part, the destination's words, IRC, then the
		// destination's time and write
		{0x3090, "L 1, I 1, I 1, R.w, N 2, cc, L 2, I 2, W.w, P 2"},    // MOVE.W (A0),(A0)
		{0x23FC, "L 4, E 2, E 4, E 6, E 8, N 10, cc, L 0, I 4, W, P 10"}, // MOVE.L #imm,(xxx).L
		{0x21B0, "L 4, I 4, P 2, X, R, X, N 0, cc, L 4, I 4, W"},       // MOVE.L (d8,An,Xn),(d8,An,Xn)
		{0x1000, "N 2, cc, Dn, P 2"},                                   // MOVE.B D0,D0
		{0x2140, "L 0, E 2, N 4, cc, L 2, I 2, W, P 4"},                // MOVE.L D0,(d16,A0)
		{0x20C0, "N 2, cc, I 1, W, P 2"},                               // MOVE.L D0,(A0)+
		{0x2010, "L 1, I 1, I 1, R, N 2, cc, L 0, Dn, P 2"},            // MOVE.L (A0),D0
	};
	for (const auto &[opcode, line] : lines) {
		SCOPED_TRACE(Hex(opcode) + ": " + line);
		EXPECT_EQ(Ce030Steps(opcode), Timed(line));
	}
}

// The immediate operations, the single-operand group and the quick forms.
TEST(Ce030StepLines, OperandGroupsAsPublished)
{
	const std::map<unsigned, const char *> lines = {
		{0x0010, "L 1, I 1, E 2, R, N 4, L 0, cc, I 1, W, P 4"},                  // ORI.B #,(An)
		{0x06A8, "L 4, I 2, E 2, E 4, E 6, R, N 8, L 0, cc, I 1, W, P 8"},        // ADDI.L #,(d16,An)
		{0x0C70, "L 6, E 2, P 4, X, R, N 0, L 0, cc"},                             // CMPI.W #,(d8,An,Xn)
		{0x0280, "L 6, E 2, E 4, cc, N 6, Dn, P 6"},                               // ANDI.L #,Dn
		{0x007C, "E 2, lvl, N 4, P 4"},                                            // ORI #,SR
		{0x4010, "L 1, I 1, I 1, R.b, N 2, L 0, cc, I 1, W.b, P 2"},               // NEGX.B (An)
		{0x42A0, "L 2, I 2, An, N 2, L 0, cc, I 1, W, P 2"},                       // CLR.L -(An)
		{0x4279, "L 4, E 2, E 4, N 6, L 0, cc, I 1, W, P 6"},                      // CLR.W (xxx).L
		{0x5058, "L 0, I 2, N 2, L 0, R.s, An, cc, I 1, W.s, P 2"},                // ADDQ.W #,(An)+
		{0x5188, "N 2, An, P 2"},                                                  // SUBQ.L #,An
		{0x4A88, "L 0, N 2, L 0, cc, P 2"},                                        // TST.L An
		{0x4A7C, "L 0, E 2, N 4, L 0, cc, P 4"},                                   // TST.W #imm
		{0x4AE0, "L 2, I 2, R.b, An, N 2, L 0, cc, W.b, P 2"},                     // TAS -(An)
		{0x4828, "E 2, R.b, cc, N 4, I 4, W.b, P 4"},                              // NBCD (d16,An)
		{0x4840, "cc, N 2, I 2, Dn, P 2"},                                         // SWAP
		{0x49C0, "cc, N 2, I 2, Dn, P 2"},                                         // EXTB.L
	};
	for (const auto &[opcode, line] : lines) {
		SCOPED_TRACE(Hex(opcode) + ": " + line);
		EXPECT_EQ(Ce030Steps(opcode), Timed(line));
	}
}

// The flow changes, the address instructions and the system group: the
// refills charge their own fetches, the odd-target test is no access.
TEST(Ce030StepLines, FlowAndSystemGroupsAsPublished)
{
	const std::map<unsigned, const char *> lines = {
		{0x50D0, "L 2, I 2, N 2, L 0, W.b, P 2"},                   // ST (An)
		{0x50F9, "L 4, E 2, E 4, N 6, L 0, W.b, P 6"},              // ST (xxx).L
		{0x51C8, "E 2"},                                            // DBF (every path: the displacement, a refill)
		{0x50FA, "E 2, P 4, N 0"},                                  // TRAPT.W (the trap, else IRC past it)
		{0x6000, "E 2"},                                            // BRA.W
		{0x6100, "E 2, A7, W.l"},                                   // BSR.W
		{0x7000, "cc, N 2, Dn, P 2"},                               // MOVEQ
		{0x41A8, "E 2, R, P 4, N 0"},                               // CHK.W (d16,An),Dn
		{0x41F0, "L 6, P 2, X, N 0, An"},                           // LEA (d8,An,Xn),An
		{0x4850, "L 2, I 2, N 2, L 0, A7, I 2, W.l, P 2"},          // PEA (An)
		{0x4EF0, "P 2, L 0, X, L 4"},                               // JMP (d8,An,Xn)
		{0x4E90, "L 2, I 2, L 0, A7, W.l"},                         // JSR (An)
		{0x4E50, "A7 (-4), E 2, N 4, I 2, W.l, An, A7 (+d), P 4"},  // LINK.W
		{0x4808, "A7 (-4), E 2, E 4, N 6, I 4, W.l, An, A7 (+d), P 6"}, // LINK.L
		{0x4E58, "A7 (= An), R.l, A7 (+4), N 2, I 3, An, P 2"},     // UNLK
		{0x4E71, "N 2, P 2"},                                       // NOP
		{0x4E72, "E 2, I 6"},                                       // STOP
		{0x4E75, "R.l, I 3"},                                       // RTS (through the data cache)
	};
	for (const auto &[opcode, line] : lines) {
		SCOPED_TRACE(Hex(opcode) + ": " + line);
		EXPECT_EQ(Ce030Steps(opcode), Timed(line));
	}
	// BSR pushes and RTS pops through the 68030's data cache.
	EXPECT_NE(Body("ce030_line6.cpp", "handler_ce030_6100").empty(), true);
	EXPECT_EQ(StepOrder(Body("ce030_line6.cpp", "handler_ce030_6100"),
	                    {"const uint32_t displacement = m68k_iword_030_ce(2);",
	                     "m68k_dcache030_write(stack, return_address, DCACHE_LONG);", "m68k_refill_prefetch_030();"}),
	          "in order");
	EXPECT_EQ(StepOrder(Body("ce030_line4.cpp", "handler_ce030_4e75"),
	                    {"const uint32_t target = m68k_dcache030_read(sp, DCACHE_LONG);", "ce030_internal_cycles(3);",
	                     "m68k_refill_prefetch_030();"}),
	          "in order");
}

// Every row of MOVE, MOVEA, ADD, SUB and their forms, CMP, CMPA, CMPM
// and EOR is built from its line (a family access the line lacks stops
// the generator).
TEST(Ce030StepLines, EveryRowOfTheGroupsWithLinesBuilt)
{
	const Ce020RowCounts counts = Ce020CountRows(
		[](unsigned opcode) {
			const int group = static_cast<int>(opcode >> 12);
			return (group >= 1 && group <= 3) || group == 9 || group == 0xB || group == 0xD ? group : -1;
		},
		"ce030");
	const std::map<int, int> expected = {{1, 88}, {2, 108}, {3, 108}, {0x9, 86}, {0xB, 86}, {0xD, 86}};
	EXPECT_EQ(counts.rows, expected);
}

} // namespace
