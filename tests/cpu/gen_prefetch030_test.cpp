// The prefetch 68030 table, read from the generator's output and from the
// table built into the core: its 1836 rows (per opcode line, by mnemonic,
// length, indexed operand and branch kind), the declared counts and the
// count each path returns, and its handlers: the 68020 sequencer's
// handlers configured with the 68030 buffer, so every handler the 68020
// table has too is that handler with the 68030's stream services.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generated_output.h"
#include "table_rows.h"
#include "prefetch030_handlers.h"

namespace {

struct GeneratedBody {
	std::string mnemonic;          // "MN_OR"
	int declared = -1;             // instr_base_cycles
	std::set<int> returned;        // the counts its paths return
	std::string text;              // the body
};

// Every handler of a back-end's line files by its opcode.
std::map<unsigned, GeneratedBody> Bodies(const std::string &backend)
{
	std::map<unsigned, GeneratedBody> bodies;
	static const std::regex head("^uint32_t handler_[a-z0-9]+_([0-9a-f]{4})\\(");
	for (int line = 0; line < 16; line++) {
		char file[64];
		snprintf(file, sizeof file, "%s_line%x.cpp", backend.c_str(), line);
		std::istringstream in(GeneratedFile(file));
		GeneratedBody *current = nullptr;
		for (std::string text; std::getline(in, text);) {
			std::smatch m;
			if (std::regex_search(text, m, head)) {
				current = &bodies[std::stoul(m[1], nullptr, 16)];
				continue;
			}
			if (current == nullptr)
				continue;
			if (text == "}") {
				current = nullptr;
				continue;
			}
			current->text += text + "\n";
			int n = 0;
			char name[32];
			if (sscanf(text.c_str(), "\tcurrent_mnemonic = %31[A-Za-z0-9_];", name) == 1)
				current->mnemonic = name;
			else if (sscanf(text.c_str(), "\tinstr_base_cycles = %d;", &n) == 1)
				current->declared = n;
			else if (const size_t at = text.find("return "); at != std::string::npos)
				if (sscanf(text.c_str() + at + 7, "%d * 256;", &n) == 1)
					current->returned.insert(n);
		}
	}
	return bodies;
}

const std::map<unsigned, GeneratedBody> &Prefetch030()
{
	static const std::map<unsigned, GeneratedBody> bodies = Bodies("prefetch030");
	return bodies;
}

std::vector<OpcodeTableEntry> Rows() { return table_rows::Rows(handler_table_prefetch030_68030); }

// The rows per opcode line, and per line the rows of each mnemonic, the
// rows of each length, those with an indexed operand and the branch rows,
// as the published table counts them. Departure: the three MOVES
// rows with an indexed operand keep the row format of every other row, 4
// bytes and the position 2 (not 8, 6 and 2, which would make the pipeline
// tracker take the next instruction's words for the MOVES's own), so line
// 0 holds three rows of 4 bytes more and three of 8 fewer, and no MOVES
// row has a second position.
TEST(Prefetch030Table, RowsPerLine)
{
	const std::vector<OpcodeTableEntry> rows = Rows();
	ASSERT_EQ(rows.size(), 1836u);
	for (size_t i = 1; i < rows.size(); i++)
		EXPECT_LT(rows[i - 1].opcode, rows[i].opcode) << "rows in strictly ascending order";
	struct Line {
		int rows;
		std::map<int, int> lengths;
		int indexed, branch;
	};
	const std::map<unsigned, Line> expected = {
		{0x0, {303, {{2, 30}, {4, 136}, {6, 93}, {8, 38}, {10, 6}}, 43, 0}},
		{0x1, {88, {{2, 30}, {4, 32}, {6, 19}, {8, 6}, {10, 1}}, 25, 0}},
		{0x2, {108, {{2, 42}, {4, 32}, {6, 25}, {8, 7}, {10, 2}}, 28, 0}},
		{0x3, {108, {{2, 42}, {4, 38}, {6, 21}, {8, 6}, {10, 1}}, 28, 0}},
		{0x4, {306, {{2, 151}, {4, 101}, {6, 46}, {8, 8}}, 48, 18}},
		{0x5, {244, {{2, 130}, {4, 76}, {6, 38}}, 22, 16}},
		{0x6, {48, {{2, 16}, {4, 16}, {6, 16}}, 0, 48}},
		{0x7, {1, {{2, 1}}, 0, 0}},
		{0x8, {82, {{2, 44}, {4, 29}, {6, 9}}, 13, 0}},
		{0x9, {86, {{2, 52}, {4, 24}, {6, 10}}, 13, 0}},
		{0xB, {86, {{2, 52}, {4, 24}, {6, 10}}, 13, 0}},
		{0xC, {81, {{2, 47}, {4, 25}, {6, 9}}, 13, 0}},
		{0xD, {86, {{2, 52}, {4, 24}, {6, 10}}, 13, 0}},
		{0xE, {160, {{2, 80}, {4, 44}, {6, 28}, {8, 8}}, 20, 0}},
		{0xF, {49, {{-1, 49}}, 1, 0}},
	};
	std::map<unsigned, Line> got;
	int two_indexed = 0;
	for (const OpcodeTableEntry &row : rows) {
		Line &l = got[row.opcode >> 12];
		l.rows++;
		l.lengths[row.length]++;
		l.indexed += row.disp1 != 0 || row.disp2 != 0;
		l.branch += row.branch;
		two_indexed += row.disp2 != 0;
		EXPECT_EQ(row.pad[0] | row.pad[1], 0) << Hex(row.opcode);
	}
	for (const auto &[line, e] : expected) {
		SCOPED_TRACE("line " + std::to_string(line));
		EXPECT_EQ(got[line].rows, e.rows);
		EXPECT_EQ(got[line].lengths, e.lengths);
		EXPECT_EQ(got[line].indexed, e.indexed);
		EXPECT_EQ(got[line].branch, e.branch);
	}
	EXPECT_EQ(got.count(0xA), 0u);
	// The six MOVE rows with both operands indexed carry the second position.
	EXPECT_EQ(two_indexed, 6);
}

TEST(Prefetch030Table, MnemonicsPerLine)
{
	const std::map<unsigned, std::map<std::string, int>> expected = {
		{0x0, {{"OR", 24}, {"ORSR", 2}, {"CHK2", 21}, {"BTST", 21}, {"MVPMR", 2}, {"BCHG", 16}, {"BCLR", 16},
		       {"MVPRM", 2}, {"BSET", 16}, {"AND", 24}, {"ANDSR", 2}, {"SUB", 24}, {"ADD", 24}, {"RTM", 2},
		       {"CALLM", 7}, {"EOR", 24}, {"EORSR", 2}, {"CAS", 21}, {"CMP", 30}, {"CAS2", 2}, {"MOVES", 21}}},
		{0x1, {{"MOVE", 88}}},
		{0x2, {{"MOVE", 96}, {"MOVEA", 12}}},
		{0x3, {{"MOVE", 96}, {"MOVEA", 12}}},
		{0x4, {{"NEGX", 24}, {"MVSR2", 16}, {"CHK", 22}, {"LEA", 7}, {"CLR", 24}, {"NEG", 24}, {"MV2SR", 22},
		       {"NOT", 24}, {"NBCD", 8}, {"LINK", 2}, {"SWAP", 1}, {"BKPT", 1}, {"PEA", 7}, {"EXT", 3},
		       {"MVMLE", 12}, {"TST", 35}, {"TAS", 8}, {"MULL", 11}, {"DIVL", 11}, {"MVMEL", 16}, {"TRAP", 1},
		       {"UNLK", 1}, {"MVR2USP", 1}, {"MVUSP2R", 1}, {"RESET", 1}, {"NOP", 1}, {"STOP", 1}, {"RTE", 1},
		       {"RTD", 1}, {"RTS", 1}, {"TRAPV", 1}, {"RTR", 1}, {"MOVEC2", 1}, {"MOVE2C", 1}, {"JSR", 7},
		       {"JMP", 7}}},
		{0x5, {{"ADD", 24}, {"ADDA", 2}, {"Scc", 128}, {"DBcc", 16}, {"TRAPcc", 48}, {"SUB", 24}, {"SUBA", 2}}},
		{0x6, {{"Bcc", 45}, {"BSR", 3}}},
		{0x7, {{"MOVE", 1}}},
		{0x8, {{"OR", 54}, {"DIVU", 11}, {"SBCD", 2}, {"PACK", 2}, {"UNPK", 2}, {"DIVS", 11}}},
		{0x9, {{"SUB", 56}, {"SUBA", 24}, {"SUBX", 6}}},
		{0xB, {{"CMP", 35}, {"CMPA", 24}, {"EOR", 24}, {"CMPM", 3}}},
		{0xC, {{"AND", 54}, {"MULU", 11}, {"ABCD", 2}, {"EXG", 3}, {"MULS", 11}}},
		{0xD, {{"ADD", 56}, {"ADDA", 24}, {"ADDX", 6}}},
		{0xE, {{"ASR", 6},    {"LSR", 6},    {"ROXR", 6},   {"ROR", 6},    {"ASL", 6},    {"LSL", 6},
		       {"ROXL", 6},   {"ROL", 6},    {"ASRW", 7},   {"ASLW", 7},   {"LSRW", 7},   {"LSLW", 7},
		       {"ROXRW", 7},  {"ROXLW", 7},  {"RORW", 7},   {"ROLW", 7},   {"BFTST", 8},  {"BFEXTU", 8},
		       {"BFEXTS", 8}, {"BFFFO", 8},  {"BFCHG", 6},  {"BFCLR", 6},  {"BFSET", 6},  {"BFINS", 6}}},
		{0xF, {{"MMUOP030", 9}, {"FPP", 12}, {"FScc", 8}, {"FDBcc", 1}, {"FTRAPcc", 3}, {"FBcc", 2}, {"FSAVE", 6},
		       {"FRESTORE", 8}}},
	};
	std::map<unsigned, std::map<std::string, int>> got;
	for (const OpcodeTableEntry &row : Rows()) {
		ASSERT_EQ(Prefetch030().count(row.opcode), 1u) << Hex(row.opcode);
		got[row.opcode >> 12][Prefetch030().at(row.opcode).mnemonic.substr(3)]++;
	}
	EXPECT_EQ(got, expected);
}

// Telling rows: the length leaves the indexed extension words out, an
// indexed word's position is the length less the ordinary extension words
// before it (the source's first), the flow rows have branch kind 1. CALLM,
// which the 68030 does not have, tracks no operand; the MMU's indexed row
// holds its position on its length of -1; MOVES keeps the common format
// (see RowsPerLine).
TEST(Prefetch030Table, TellingRows)
{
	const struct {
		const char *name;
		unsigned opcode;
		int length, disp1, disp2, branch;
	} cases[] = {
		{"MOVE.B (d8,A0,Xn),(d16,A0)", 0x1170, 4, 4, 0, 0},
		{"MOVE.B (d16,A0),(d8,A0,Xn)", 0x11A8, 4, 2, 0, 0},
		{"MOVE.B (d8,A0,Xn),(d8,A0,Xn)", 0x11B0, 2, 2, 2, 0},
		{"MOVE.B (d8,PC,Xn),(d8,A0,Xn)", 0x11BB, 2, 2, 2, 0},
		{"MOVE.L #imm,(xxx).L", 0x23FC, 10, 0, 0, 0},
		{"ORI.B #imm,(d8,A0,Xn)", 0x0030, 4, 2, 0, 0},
		{"CMPI.L #imm,(d8,PC,Xn)", 0x0CBB, 6, 2, 0, 0},
		{"CHK2.W (d8,A0,Xn)", 0x02F0, 4, 2, 0, 0},
		{"CAS2.L", 0x0EFC, 6, 0, 0, 0},
		{"MOVES.L (d8,A0,Xn)", 0x0EB0, 4, 2, 0, 0},
		{"CALLM (d8,A0,Xn)", 0x06F0, 2, 0, 0, 0},
		{"RTM Dn", 0x06C0, 2, 0, 0, 0},
		{"MOVEM.L (d8,PC,Xn),<list>", 0x4CFB, 4, 2, 0, 0},
		{"MULL (d8,A0,Xn)", 0x4C30, 4, 2, 0, 0},
		{"JMP (d8,A0,Xn)", 0x4EF0, 2, 2, 0, 1},
		{"JSR (d8,PC,Xn)", 0x4EBB, 2, 2, 0, 1},
		{"RTE", 0x4E73, 2, 0, 0, 1},
		{"DBcc", 0x50C8, 4, 0, 0, 1},
		{"TRAPcc.L", 0x50FB, 6, 0, 0, 0},
		{"Bcc.B", 0x6201, 2, 0, 0, 1},
		{"BSR.L", 0x61FF, 6, 0, 0, 1},
		{"PACK -(Ay),-(Ax)", 0x8148, 4, 0, 0, 0},
		{"BFINS (d8,PC,Xn) has none, BFTST has", 0xE8FB, 4, 2, 0, 0},
		{"PMOVE (d8,A0,Xn)", 0xF030, -1, -3, 0, 0},
		{"PMOVE (d16,A0)", 0xF028, -1, 0, 0, 0},
		{"FPP (d8,A0,Xn)", 0xF230, -1, 0, 0, 0},
		{"FBcc.L", 0xF2C0, -1, 0, 0, 0},
	};
	const std::vector<OpcodeTableEntry> rows = Rows();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const OpcodeTableEntry *row = nullptr;
		for (const OpcodeTableEntry &r : rows)
			if (r.opcode == c.opcode)
				row = &r;
		ASSERT_NE(row, nullptr);
		EXPECT_EQ(row->length, c.length);
		EXPECT_EQ(row->disp1, c.disp1);
		EXPECT_EQ(row->disp2, c.disp2);
		EXPECT_EQ(row->branch, c.branch);
	}
	// Line A and ILLEGAL have no row: the default handler takes them.
	for (const OpcodeTableEntry &r : rows)
		EXPECT_TRUE((r.opcode >> 12) != 0xA && r.opcode != 0x4AFC) << Hex(r.opcode);
}

// The row's length is the instruction's bytes, wherever its handler reads
// the next word: CHK, TRAPV, RESET, the register divides, MULL and DIVL
// advance PC past the instruction before a step that may still take an
// exception and then read IRC at offset 0; the line-F rows hold -1 while
// the FPU unit decides the length. Neither figure is taken from the other.
TEST(Prefetch030Table, LengthAndTheEndFetchApart)
{
	const struct {
		const char *name;
		unsigned opcode;
		int length;
		const char *advance;
	} cases[] = {
		{"CHK.W #imm,Dn", 0x41BC, 4, "regs.pc += 4;"},  {"CHK.L #imm,Dn", 0x413C, 6, "regs.pc += 6;"},
		{"CHK.W Dn,Dn", 0x4180, 2, "regs.pc += 2;"},    {"TRAPV", 0x4E76, 2, "regs.pc += 2;"},
		{"RESET", 0x4E70, 2, "regs.pc += 2;"},          {"DIVU.W Dn,Dn", 0x80C0, 2, "regs.pc += 2;"},
		{"DIVS.W #imm,Dn", 0x81FC, 4, "regs.pc += 4;"}, {"MULL Dn", 0x4C00, 4, "regs.pc += 4;"},
		{"DIVL #imm", 0x4C7C, 8, "regs.pc += 8;"},      {"CHK2.L (xxx).L", 0x04F9, 8, "regs.pc += 8;"},
		{"FPP Dn", 0xF200, -1, "regs.pc += 4;"},        {"FTRAPcc.L", 0xF27B, -1, "regs.pc += 8;"},
	};
	const std::vector<OpcodeTableEntry> rows = Rows();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		int length = 0;
		for (const OpcodeTableEntry &r : rows)
			if (r.opcode == c.opcode)
				length = r.length;
		EXPECT_EQ(length, c.length);
		const std::string &text = Prefetch030().at(c.opcode).text;
		const size_t advance = text.find(c.advance);
		ASSERT_NE(advance, std::string::npos);
		EXPECT_NE(text.find("regs.irc = m68k_irc_030(0);", advance), std::string::npos);
		EXPECT_EQ(text.find("regs.irc = m68k_irc_030(", 0), text.find("regs.irc = m68k_irc_030(0);"));
	}
}

// The declared counts over the table, and the paths that return another
// count: the taken branch of the 45 Bcc rows and the loop of the 15 DBcc
// rows other than DBT, 10 cycles each; every other path of every handler
// returns its declared count, exception paths included.
TEST(Prefetch030Table, DeclaredAndReturnedCounts)
{
	std::map<int, int> declared;
	int other_paths = 0;
	for (const OpcodeTableEntry &row : Rows()) {
		const GeneratedBody &b = Prefetch030().at(row.opcode);
		declared[b.declared]++;
		std::set<int> returned = b.returned;
		returned.erase(b.declared);
		if (returned.empty())
			continue;
		other_paths++;
		EXPECT_EQ(returned, std::set<int>{10}) << Hex(row.opcode);
		EXPECT_TRUE(b.mnemonic == "MN_Bcc" || (b.mnemonic == "MN_DBcc" && row.opcode != 0x50C8)) << Hex(row.opcode);
	}
	EXPECT_EQ(other_paths, 60);
	const std::map<int, int> expected = {
		{4, 550},  {6, 50},  {8, 653}, {10, 153}, {12, 180}, {14, 21},  {16, 177},  {18, 23},  {20, 1},
		{26, 2},   {38, 16}, {40, 2},  {58, 2},   {62, 2},   {110, 1},  {114, 1},   {142, 1},  {146, 1},
	};
	EXPECT_EQ(declared, expected);
}

// One sequencer, two configurations: a handler of the 68030 table whose
// form the 68020 table has too is the 68020's handler with the 68030's
// buffer and refills (the not-taken refill through the 68030's cache as
// well). Apart from it stand the MMU rows, which only the 68030 table has.
TEST(Prefetch030Table, TheHandlersOfThe68020SequencerWithThe68030Buffer)
{
	static const std::pair<const char *, const char *> services[] = {
		{"m68k_iword_020(", "m68k_iword_030("},
		{"m68k_irc_020(", "m68k_irc_030("},
		{"m68k_refill_prefetch_020(", "m68k_refill_prefetch_030("},
		{"m68k_refill_prefetch_not_taken(", "m68k_refill_prefetch_not_taken_030("},
	};
	const std::map<unsigned, GeneratedBody> p020 = Bodies("prefetch020");
	std::set<unsigned> apart;
	int same = 0;
	for (const auto &[opcode, body] : Prefetch030()) {
		const auto twin = p020.find(opcode);
		if (twin == p020.end()) {
			apart.insert(opcode);
			continue;
		}
		std::string text = twin->second.text;
		for (const auto &[from, to] : services)
			for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
				text.replace(at, strlen(from), to);
		if (text == body.text)
			same++;
		else
			apart.insert(opcode);
	}
	EXPECT_EQ(same, 1836 - 9);
	const std::set<unsigned> expected = {0xF000, 0xF008, 0xF010, 0xF018, 0xF020, 0xF028, 0xF030, 0xF038, 0xF039};
	EXPECT_EQ(apart, expected);
}

} // namespace
