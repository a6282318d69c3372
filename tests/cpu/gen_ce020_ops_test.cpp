// The cycle-exact 68020 rows of the operand groups (the immediate
// operations, the bit operations and MOVEP, the bound checks, CAS, CAS2,
// MOVES and the module calls, the single-operand instructions), read back
// from the generator's output as the steps of their lines and compared
// with the 68020's published lines (register updates and PC advances left
// out; the two paths of MOVES in text order).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "ce020_steps.h"

namespace {

void ExpectLines(const std::map<unsigned, std::string> &expected)
{
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
}

// The six share a line per mode and size: the clamp and internal cycles
// grow with the long immediate; CMPI ends without the plain cycle and the
// write.
TEST(Ce020OperandLines, ImmediateOperations)
{
	ExpectLines({
		{0x0000, "clamp 4; fetch 2; fetch 4 -> IRC"},                                      // ORI.B #,D0
		{0x0680, "clamp 6; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC"},          // ADDI.L #,D0
		{0x0010, "clamp 1; internal 1; fetch 2; read; fetch 4 -> IRC; balance 0; plain 1; write"}, // ORI.B #,(A0)
		{0x0290, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; balance 0; plain 1; "
		         "write"}, // ANDI.L #,(A0)
		{0x0258, "clamp 2; internal 2; fetch 2; read; fetch 4 -> IRC; balance 0; plain 1; write"}, // ANDI.W #,(A0)+
		{0x04A0, "clamp 2; internal 2; fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; balance 0; plain 1; "
		         "write"}, // SUBI.L #,-(A0)
		{0x0A30, "clamp 6; fetch 2; EA indexed; read; fetch 0 -> IRC; balance 0; plain 1; write"}, // EORI.B #,(d8,A0,Xn)
		{0x06B0, "clamp 8; fetch 2+fetch 4 (long, latch kept); EA indexed; read; fetch 0 -> IRC; balance 0; plain 1; "
		         "write"}, // ADDI.L #,(d8,A0,Xn)
		{0x00B9, "clamp 5; internal 3; fetch 2+fetch 4 (long, latch kept); fetch 6+fetch 8 (long, latch kept); read; "
		         "fetch 10 -> IRC; balance 0; plain 1; write"}, // ORI.L #,(xxx).L
		{0x0C10, "clamp 1; internal 1; fetch 2; read; fetch 4 -> IRC; balance 0"},                  // CMPI.B #,(A0)
		{0x0C78, "clamp 4; fetch 2; fetch 4; read; fetch 6 -> IRC; balance 0"},                     // CMPI.W #,(xxx).W
		{0x0CBA, "clamp 4; internal 2; fetch 2+fetch 4 (long, latch kept); fetch 6; read; fetch 8 -> IRC; balance 0"},
		{0x0C3B, "clamp 6; fetch 2; EA indexed; read; fetch 0 -> IRC; balance 0"}, // CMPI.B #,(d8,PC,Xn)
	});
}

// The bit number in a register: IRC before the operand's read, internal k
// (BTST 2, the others 4) after it; in an extension word: IRC after the
// read, then the balance dropped and plain k. MOVEP: its bytes one by one.
TEST(Ce020OperandLines, BitOperationsAndMovep)
{
	ExpectLines({
		{0x0100, "fetch 2 -> IRC; internal 2"},                                              // BTST D0,D0
		{0x0110, "clamp 1; internal 1; fetch 2 -> IRC; balance 0; read; internal 2"},        // BTST D0,(A0)
		{0x0158, "balance 0; plain 2; fetch 2 -> IRC; balance 0; read; internal 4; write"},  // BCHG D0,(A0)+
		{0x01F9, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; read; "
		         "internal 4; write"}, // BSET D0,(xxx).L
		{0x013A, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; read; internal 2"},            // BTST D0,(d16,PC)
		{0x013B, "clamp 4; EA indexed; fetch 0 -> IRC; balance 0; read; internal 2"},         // BTST D0,(d8,PC,Xn)
		{0x013C, "balance 0; fetch 2; fetch 4 -> IRC; balance 0; plain 2"},                   // BTST D0,#<data>
		{0x0880, "fetch 2; fetch 4 -> IRC; internal 4"},                                      // BCLR #n,D0
		{0x0810, "clamp 1; internal 1; fetch 2; read; fetch 4 -> IRC; balance 0; plain 2"},   // BTST #n,(A0)
		{0x0870, "clamp 6; fetch 2; EA indexed; read; fetch 0 -> IRC; balance 0; plain 4; write"}, // BCHG #n,(d8,A0,Xn)
		{0x08F9, "clamp 3; internal 3; fetch 2; fetch 4+fetch 6 (long, latch kept); read; fetch 8 -> IRC; balance 0; "
		         "plain 4; write"}, // BSET #n,(xxx).L
		{0x083A, "clamp 2; internal 2; fetch 2; fetch 4; read; fetch 6 -> IRC; balance 0; plain 2"}, // BTST #n,(d16,PC)
		{0x0108, "fetch 2; read; read; fetch 4 -> IRC"},                                      // MOVEP.W (d16,A0),D0
		{0x01C8, "fetch 2; write; write; write; write; fetch 4 -> IRC"},                      // MOVEP.L D0,(d16,A0)
	});
}

// No time step of their own. CHK and CHK2 move PC past the instruction
// before the test that may trap, so IRC is the word at offset 0 from
// there (the word the 68020 fetches at the instruction's end). CAS writes
// after IRC, CAS2 both writes before it; BKPT, CALLM and RTM make no access.
TEST(Ce020OperandLines, BoundsCompareAndSwapMovesAndModuleCalls)
{
	ExpectLines({
		{0x00D0, "fetch 2; read; read; fetch 0 -> IRC"},                                         // CHK2.B (A0)
		{0x02E8, "fetch 2; fetch 4; read; read; fetch 0 -> IRC"},                                // CHK2.W (d16,A0)
		{0x04F9, "fetch 2; fetch 4+fetch 6 (long, latch kept); read; read; fetch 0 -> IRC"},     // CHK2.L (xxx).L
		{0x04FB, "fetch 2; EA indexed; read; read; fetch 0 -> IRC"},                              // CHK2.L (d8,PC,Xn)
		{0x4180, "fetch 0 -> IRC"},                                                               // CHK.W D0,D0
		{0x4120, "read; fetch 0 -> IRC"},                                                         // CHK.L -(A0),D0
		{0x41BA, "fetch 2; read; fetch 0 -> IRC"},                                                // CHK.W (d16,PC),D0
		{0x4130, "EA indexed; read; fetch 0 -> IRC"},                                             // CHK.L (d8,A0,Xn),D0
		{0x413C, "fetch 2+fetch 4 (long, latch kept); fetch 0 -> IRC"},                           // CHK.L #,D0
		{0x0AD8, "fetch 2; read; fetch 4 -> IRC; write"},                                         // CAS.B (A0)+
		{0x0CF0, "fetch 2; EA indexed; read; fetch 0 -> IRC; write"},                             // CAS.W (d8,A0,Xn)
		{0x0EF9, "fetch 2; fetch 4+fetch 6 (long, latch kept); read; fetch 8 -> IRC; write"},     // CAS.L (xxx).L
		{0x0EFC, "fetch 2+fetch 4 (long, latch kept); read; read; write; write; fetch 6 -> IRC"}, // CAS2.L
		{0x0E68, "fetch 2; fetch 4; write; read; fetch 6 -> IRC"},                                // MOVES.W (d16,A0)
		{0x0EB0, "fetch 2; EA indexed; write; read; fetch 0 -> IRC"},                             // MOVES.L (d8,A0,Xn)
		{0x06D0, ""},                                                                             // CALLM #,(A0)
		{0x06C8, ""},                                                                             // RTM A0
		{0x4848, ""},                                                                             // BKPT
	});
}

// NEGX, NEG and NOT read as ADD <ea>,Dn does and write after plain 1; CLR
// only writes; NBCD charges internal 4 between IRC and its write; TST reads
// as ADD does but from An; TAS writes after TST's line.
TEST(Ce020OperandLines, SingleOperandInstructions)
{
	ExpectLines({
		{0x4000, "fetch 2 -> IRC"},                                                                // NEGX.B D0
		{0x4450, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0; plain 1; write"}, // NEG.W (A0)
		{0x4698, "balance 0; plain 2; internal 1; read; fetch 2 -> IRC; balance 0; plain 1; write"},  // NOT.L (A0)+
		{0x4430, "clamp 4; internal 4; EA indexed; read; fetch 0 -> IRC; balance 0; plain 1; write"}, // NEG.B (d8,A0,Xn)
		{0x40B9, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; balance 0; plain 1; "
		         "write"}, // NEGX.L (xxx).L
		{0x4250, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; plain 1; write"},                 // CLR.W (A0)
		{0x4218, "balance 0; plain 2; fetch 2 -> IRC; balance 0; plain 1; write"},                  // CLR.B (A0)+
		{0x42B0, "clamp 4; EA indexed; fetch 0 -> IRC; balance 0; plain 1; write"},                 // CLR.L (d8,A0,Xn)
		{0x42B9, "clamp 4; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; plain 1; write"}, // CLR.L (xxx).L
		{0x4800, "fetch 2 -> IRC; internal 4"},                                                    // NBCD D0
		{0x4820, "read; fetch 2 -> IRC; internal 4; write"},                                       // NBCD -(A0)
		{0x4830, "EA indexed; read; fetch 0 -> IRC; internal 4; write"},                           // NBCD (d8,A0,Xn)
		{0x4839, "fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; internal 4; write"},   // NBCD (xxx).L
		{0x4840, "fetch 2 -> IRC; internal 2"},                                                    // SWAP D0
		{0x49C0, "fetch 2 -> IRC; internal 2"},                                                    // EXTB.L D0
		{0x4A00, "fetch 2 -> IRC"},                                                                // TST.B D0
		{0x4A48, "balance 0; fetch 2 -> IRC; balance 0"},                                          // TST.W A0
		{0x4ABA, "clamp 2; fetch 2; read; fetch 4 -> IRC; balance 0"},                             // TST.L (d16,PC)
		{0x4A7C, "balance 0; fetch 2; fetch 4 -> IRC; balance 0"},                                 // TST.W #
		{0x4ABC, "balance 0; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0"},      // TST.L #
		{0x4AC0, "fetch 2 -> IRC"},                                                                // TAS D0
		{0x4AD8, "balance 0; plain 2; internal 1; read; fetch 2 -> IRC; balance 0; write"},        // TAS (A0)+
		{0x4AE0, "clamp 2; internal 2; read; fetch 2 -> IRC; balance 0; write"},                   // TAS -(A0)
	});
}

// What the steps alone do not show: CAS writes only where it compared
// equal, CAS2's second extension word is the low half of its long, and
// MOVES tests the privilege before its first fetch.
TEST(Ce020OperandLines, PlacesOfTheAccesses)
{
	const std::string cas = GeneratedFile("ce020_line0.cpp");
	const auto body = [&cas](const char *name) {
		const size_t at = cas.find(std::string("uint32_t ") + name + "(");
		return at == std::string::npos ? std::string() : cas.substr(at, cas.find("\n}\n", at) - at);
	};
	EXPECT_TRUE(std::regex_search(body("handler_ce020_0cd0"),
	                              std::regex("if \\(regflags\\.nzvc & CCR_NZVC_Z\\) \\{\\s*x_put_word\\(address")));
	EXPECT_NE(body("handler_ce020_0cfc").find("const uint32_t second = first_pair & 0xFFFF;"), std::string::npos);
	const std::string moves = body("handler_ce020_0e50");
	EXPECT_LT(moves.find("if (!regs.s)"), moves.find("m68k_iword_020_ce("));
}

// Every row of the groups is built: the handlers of lines 0 and 4 by
// mnemonic, each group's rows of the 68020 table.
TEST(Ce020OperandLines, EveryRowOfTheGroupsBuilt)
{
	const std::map<std::string, std::string> group_of = {
		{"OR", "immediate"},   {"AND", "immediate"},  {"SUB", "immediate"},  {"ADD", "immediate"},
		{"EOR", "immediate"},  {"CMP", "immediate"},  {"BTST", "bits"},      {"BCHG", "bits"},
		{"BCLR", "bits"},      {"BSET", "bits"},      {"MVPMR", "bits"},     {"MVPRM", "bits"},
		{"CHK2", "bounds"},    {"CHK", "bounds"},     {"CAS", "cas"},        {"CAS2", "cas"},
		{"MOVES", "moves"},    {"CALLM", "moves"},    {"RTM", "moves"},      {"NEGX", "negate"},
		{"CLR", "negate"},     {"NEG", "negate"},     {"NOT", "negate"},     {"NBCD", "nbcd"},
		{"SWAP", "nbcd"},      {"EXT", "nbcd"},       {"BKPT", "nbcd"},      {"TST", "tst"},
		{"TAS", "tst"},
	};
	std::map<std::string, int> built;
	static const std::regex comment("^// ([A-Z0-9]+)[ .]");
	for (const char *file : {"ce020_line0.cpp", "ce020_line4.cpp"}) {
		std::istringstream lines(GeneratedFile(file));
		std::smatch m;
		for (std::string line; std::getline(lines, line);)
			if (std::regex_search(line, m, comment) && group_of.count(m[1]))
				built[group_of.at(m[1])]++;
	}
	const std::map<std::string, int> rows = {{"immediate", 150}, {"bits", 73}, {"bounds", 43}, {"cas", 23},
	                                         {"moves", 30},      {"negate", 96}, {"nbcd", 13}, {"tst", 43}};
	EXPECT_EQ(built, rows);
}

} // namespace
