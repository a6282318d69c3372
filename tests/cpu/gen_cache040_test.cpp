// The 68040/68060 cache tables: their rows read from the generator's output
// (the two tables alike but for the 68060's three rows, the column rules
// and the rows that break them, the same family per row as the fast
// tables of the model), and what the line-F group does on the running
// CPU: CINV and CPUSH on the instruction cache, MOVE16 on unaligned
// addresses, LPSTOP, and the frame the 68040/68060 stack for a format
// their RTE does not know.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/caches.h"
#include "cpu/cpustart.h"
#include "cpu/exceptions.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "generated_output.h"
#include "handler_tables.h"
#include "vectorrun.h"

namespace {

using Rows = std::map<unsigned, GeneratedRow>;

const Rows &Table(int model)
{
	static const Rows t40 = GeneratedTableRows("cache040_table_68040.cpp");
	static const Rows t60 = GeneratedTableRows("cache040_table_68060.cpp");
	return model == 68040 ? t40 : t60;
}

TEST(Cache040Tables, BothTablesAlikeButTheThreeRowsOfThe68060)
{
	const Rows &t40 = Table(68040), &t60 = Table(68060);
	EXPECT_EQ(t40.size(), 1867u);
	EXPECT_EQ(t60.size(), 1870u);
	std::vector<unsigned> own;
	for (const auto &[opcode, row] : t60) {
		const auto other = t40.find(opcode);
		if (other == t40.end()) {
			own.push_back(opcode);
			continue;
		}
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(other->second.handler, row.handler);
		EXPECT_EQ(other->second.length, row.length);
		EXPECT_EQ(other->second.disp1, row.disp1);
		EXPECT_EQ(other->second.disp2, row.disp2);
		EXPECT_EQ(other->second.branch, row.branch);
	}
	EXPECT_EQ(own, (std::vector<unsigned>{0xF588, 0xF5C8, 0xF800})); // PLPAW, PLPAR, LPSTOP
	for (const auto &[opcode, row] : t60)
		EXPECT_EQ(row.handler, "handler_cache040_" + Hex(opcode));
}

// Line F: length -1, no positions, no flow; the flow rows of the integer
// instructions: 82 in each table.
TEST(Cache040Tables, LineFAndTheFlowRows)
{
	for (int model : {68040, 68060}) {
		SCOPED_TRACE(model);
		int flow = 0;
		for (const auto &[opcode, row] : Table(model)) {
			flow += row.branch;
			if (opcode >= 0xF000) {
				EXPECT_EQ(row.length, -1) << Hex(opcode);
				EXPECT_EQ(row.disp1, 0) << Hex(opcode);
				EXPECT_EQ(row.branch, 0) << Hex(opcode);
			}
		}
		EXPECT_EQ(flow, 82);
	}
}

// Every row of MOVE and MOVEA: per size and destination, the columns of
// the sources Dn, An (not for bytes), (An), (An)+, -(An), (d16,An),
// indexed, (xxx).W, (xxx).L, (d16,PC), indexed on PC, #imm, each
// "length[/disp1[/disp2]]".
TEST(Cache040Tables, MoveColumns)
{
	struct Line {
		unsigned first; // the opcode of the Dn source
		const char *columns;
	};
	const char *b = "2 2 2 2 4 2/2 4 6 4 2/2 4", *b16 = "4 4 4 4 6 4/4 6 8 6 4/4 6";
	const char *bx = "2/2 2/2 2/2 2/2 4/2 2/2/2 4/2 6/2 4/2 2/2/2 4/2", *bl = "6 6 6 6 8 6/6 8 10 8 6/6 8";
	const char *w = "2 2 2 2 2 4 2/2 4 6 4 2/2 4", *w16 = "4 4 4 4 4 6 4/4 6 8 6 4/4 6";
	const char *wx = "2/2 2/2 2/2 2/2 2/2 4/2 2/2/2 4/2 6/2 4/2 2/2/2 4/2", *wl = "6 6 6 6 6 8 6/6 8 10 8 6/6 8";
	const char *l = "2 2 2 2 2 4 2/2 4 6 4 2/2 6", *l16 = "4 4 4 4 4 6 4/4 6 8 6 4/4 8";
	const char *lx = "2/2 2/2 2/2 2/2 2/2 4/2 2/2/2 4/2 6/2 4/2 2/2/2 6/2", *ll = "6 6 6 6 6 8 6/6 8 10 8 6/6 10";
	const Line lines[] = {
		{0x1000, b},  {0x1080, b},  {0x10C0, b},  {0x1100, b},  {0x1140, b16}, {0x1180, bx}, {0x11C0, b16},
		{0x13C0, bl}, {0x3000, w},  {0x3040, w},  {0x3080, w},  {0x30C0, w},   {0x3100, w},  {0x3140, w16},
		{0x3180, wx}, {0x31C0, w16}, {0x33C0, wl}, {0x2000, l}, {0x2040, l},   {0x2080, l},  {0x20C0, l},
		{0x2100, l},  {0x2140, l16}, {0x2180, lx}, {0x21C0, l16}, {0x23C0, ll},
	};
	static constexpr unsigned sources[] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
	int checked = 0;
	for (const Line &line : lines) {
		const bool byte = (line.first & 0xF000) == 0x1000;
		std::istringstream in(line.columns);
		size_t s = 0;
		for (std::string item; in >> item; s++) {
			if (byte && sources[s] == 0x08)
				s++; // no MOVE.B from An
			const unsigned opcode = line.first + sources[s];
			int length = 0, disp1 = 0, disp2 = 0;
			sscanf(item.c_str(), "%d/%d/%d", &length, &disp1, &disp2);
			for (int model : {68040, 68060}) {
				const auto row = Table(model).find(opcode);
				ASSERT_NE(row, Table(model).end()) << Hex(opcode);
				EXPECT_EQ(row->second.length, length) << Hex(opcode);
				EXPECT_EQ(row->second.disp1, disp1) << Hex(opcode);
				EXPECT_EQ(row->second.disp2, disp2) << Hex(opcode);
				EXPECT_EQ(row->second.branch, 0) << Hex(opcode);
			}
			checked++;
		}
		EXPECT_EQ(s, std::size(sources)) << Hex(line.first);
	}
	EXPECT_EQ(checked, 26 * 12 - 8); // MOVE.B has no An source
}

// The rows whose columns break the rule, and indexed operands after
// instruction words of their own.
TEST(Cache040Tables, IrregularRows)
{
	struct Case {
		unsigned opcode;
		int length, disp1, disp2, branch;
		const char *what;
	};
	const Case cases[] = {
		{0x0AD0, 4, 0, 0, 0, "CAS.B (An): the rule"},
		{0x0CD0, 8, 0, 0, 0, "CAS.W (An): twice"},
		{0x0CE8, 12, 0, 0, 0, "CAS.W (d16,An): twice"},
		{0x0EF9, 16, 0, 0, 0, "CAS.L (xxx).L: twice"},
		{0x0CF0, 4, 2, 0, 0, "CAS.W indexed: the rule"},
		{0x0E30, 8, 6, 2, 0, "MOVES.B indexed"},
		{0x0EB0, 8, 6, 2, 0, "MOVES.L indexed"},
		{0x0E10, 4, 0, 0, 0, "MOVES.B (An)"},
		{0x06D0, 2, 0, 0, 0, "CALLM (An)"},
		{0x06F9, 2, 0, 0, 0, "CALLM (xxx).L"},
		{0x00F0, 4, 2, 0, 0, "CHK2.B indexed"},
		{0xE8F0, 4, 2, 0, 0, "BFTST indexed"},
		{0x0830, 4, 2, 0, 0, "BTST #n indexed"},
		{0x4EB0, 2, 2, 0, 1, "JSR indexed"},
		{0x4EFB, 2, 2, 0, 1, "JMP indexed on PC"},
		{0x60FF, 6, 0, 0, 1, "BRA.L"},
		{0x4E73, 2, 0, 0, 1, "RTE"},
		{0x4E40, 2, 0, 0, 0, "TRAP"},
		{0x0C3B, 4, 2, 0, 0, "CMPI.B #imm,(d8,PC,Xn)"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const auto row = Table(68040).find(c.opcode);
		ASSERT_NE(row, Table(68040).end());
		EXPECT_EQ(row->second.length, c.length);
		EXPECT_EQ(row->second.disp1, c.disp1);
		EXPECT_EQ(row->second.disp2, c.disp2);
		EXPECT_EQ(row->second.branch, c.branch);
	}
}

// One family text serves the fast tables and these: every row's handler
// comes from the family that writes the fast table's row of its model.
TEST(Cache040Tables, TheFamiliesOfTheFastTables)
{
	const std::map<std::string, std::string> cache = GeneratedFamilies("cache040"), fast = GeneratedFamilies("fast");
	for (int model : {68040, 68060}) {
		const Rows fast_rows = GeneratedTableRows("fast_table_" + std::to_string(model) + ".cpp");
		ASSERT_EQ(fast_rows.size(), Table(model).size());
		for (const auto &[opcode, row] : Table(model)) {
			const auto f = fast_rows.find(opcode);
			ASSERT_NE(f, fast_rows.end()) << Hex(opcode);
			ASSERT_TRUE(cache.count(row.handler)) << row.handler;
			EXPECT_EQ(cache.at(row.handler), fast.at(f->second.handler)) << Hex(opcode);
		}
	}
}

// One instruction on the cache table of a model in the prefetch mode, on
// the vector runner's plain RAM: exception vector n leads to HANDLERS + 8n.
class Cache040Machine : public testing::TestWithParam<uint32_t> {
protected:
	static constexpr uint32_t CODE = 0x10000, STACK = 0x8000, HANDLERS = 0xF000;
	void SetUp() override { Begin(GetParam()); }
	void Begin(uint32_t model)
	{
		VectorRun_Begin(handler_table_matrix, VectorFamily::Prefetch, model);
		for (uint32_t n = 0; n < 256; n++)
			PutLong(4 * n, HANDLERS + 8 * n);
		regs.vbr = 0;
		regs.cacr = 0;
		m68k_flush_caches(0);
	}
	void TearDown() override { VectorRun_End(); }
	static void PutWord(uint32_t a, uint32_t v) { Memory_GetBank(a)->wput(a, v); }
	static void PutLong(uint32_t a, uint32_t v) { Memory_GetBank(a)->lput(a, v); }
	static uint32_t GetLong(uint32_t a) { return Memory_GetBank(a)->lget(a); }
	static uint32_t GetWord(uint32_t a) { return Memory_GetBank(a)->wget(a); }
	// Runs the words at CODE with SR `sr`; returns the PC it leaves. The
	// instruction cache is emptied first (the words are new code), unless
	// `keep_cache`.
	uint32_t Run(std::vector<uint16_t> words, uint16_t sr = 0x2700, bool keep_cache = false)
	{
		for (size_t i = 0; i < words.size(); i++)
			PutWord(CODE + 2 * static_cast<uint32_t>(i), words[i]);
		if (!keep_cache)
			m68k_flush_caches(0);
		regs.sr = sr;
		regs.isp = regs.usp = STACK;
		m68k_unpack_sr();
		m68k_areg(7) = STACK;
		regs.stopped = 0;
		regs.pc = regs.instr_pc = CODE;
		opcode_handler_table[words[0]](words[0]);
		return m68k_getpc();
	}
	static int ValidLines()
	{
		int n = 0;
		for (const auto &set : icache040)
			for (const ICache040Way &way : set)
				n += way.valid;
		return n;
	}
};

// CINV and CPUSH act on the instruction cache when their cache field
// selects it (bit 7), whatever the scope and register; the data cache
// alone changes nothing. In user mode: a privilege violation, PC on the
// instruction, the cache as it was.
TEST_P(Cache040Machine, CinvAndCpushOnTheInstructionCache)
{
	struct Case {
		uint16_t opcode;
		bool user;
		bool invalidates;
		const char *what;
	};
	const Case cases[] = {
		{0xF488, false, true, "CINVL IC,(A0)"},
		{0xF490, false, true, "CINVP IC,(A0)"},
		{0xF4D8, false, true, "CINVA BC"},
		{0xF448, false, false, "CINVL DC,(A0)"},
		{0xF478, false, false, "CPUSHA DC"},
		{0xF4B8, false, true, "CPUSHA IC"},
		{0xF4F8, false, true, "CPUSHA BC"},
		{0xF4A9, false, true, "CPUSHL IC,(A1)"},
		{0xF4F8, true, false, "CPUSHA BC in user mode"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		regs.cacr = 0x8000; // the instruction cache on
		m68k_flush_caches(0);
		PutWord(CODE, c.opcode);
		for (uint32_t a = 0x20000; a < 0x20000 + 0x400; a += 16)
			m68k_icache040_read(a);
		const int before = ValidLines();
		ASSERT_GE(before, 64);
		const uint32_t pc = Run({c.opcode}, c.user ? 0x0000 : 0x2700, true);
		EXPECT_EQ(pc, c.user ? HANDLERS + 8 * 8 : CODE + 2);
		if (c.invalidates)
			EXPECT_EQ(ValidLines(), 0);
		else
			EXPECT_GE(ValidLines(), before); // the exception's own reads may add lines
	}
}

// MOVE16 copies the 16-byte line holding the source to the line holding
// the destination, the low four bits of both ignored; the (An)+ forms step
// An by 16 from its own value, (A0)+,(A0)+ once.
TEST_P(Cache040Machine, Move16CopiesWholeLines)
{
	struct Case {
		std::vector<uint16_t> words;
		uint32_t a0, a1;
		uint32_t from, to;    // the lines copied
		uint32_t a0_after, a1_after;
		uint32_t length;
		const char *what;
	};
	const Case cases[] = {
		{{0xF600, 0x0003, 0x000B}, 0x4007, 0, 0x4000, 0x30000, 0x4017, 0, 6, "(A0)+,(xxx).L unaligned"},
		{{0xF608, 0x0000, 0x400F}, 0x3000D, 0, 0x4000, 0x30000, 0x3001D, 0, 6, "(xxx).L,(A0)+"},
		{{0xF610, 0x0003, 0x0001}, 0x4009, 0, 0x4000, 0x30000, 0x4009, 0, 6, "(A0),(xxx).L"},
		{{0xF618, 0x0000, 0x4004}, 0x30002, 0, 0x4000, 0x30000, 0x30002, 0, 6, "(xxx).L,(A0)"},
		{{0xF620, 0x9000}, 0x4003, 0x3000F, 0x4000, 0x30000, 0x4013, 0x3001F, 4, "(A0)+,(A1)+"},
		{{0xF620, 0x8000}, 0x4005, 0x4005, 0x4000, 0x4000, 0x4015, 0x4005, 4, "(A0)+,(A0)+"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (uint32_t i = 0; i < 16; i += 4) {
			PutLong(0x4000 + i, 0x11223344u + 0x01010101u * i);
			PutLong(0x30000 + i, 0);
		}
		PutLong(0x3FFC, 0xAAAAAAAA);
		PutLong(0x4010, 0xBBBBBBBB);
		m68k_areg(0) = c.a0;
		m68k_areg(1) = c.a1;
		EXPECT_EQ(Run(c.words), CODE + c.length);
		for (uint32_t i = 0; i < 16; i += 4)
			EXPECT_EQ(GetLong(c.to + i), 0x11223344u + 0x01010101u * i) << i;
		EXPECT_EQ(GetLong(0x3FFC), 0xAAAAAAAAu); // nothing around the lines
		EXPECT_EQ(GetLong(0x4010), 0xBBBBBBBBu);
		EXPECT_EQ(m68k_areg(0), c.a0_after);
		if (c.a1 != 0) {
			EXPECT_EQ(m68k_areg(1), c.a1_after);
		}
	}
}

// LPSTOP (the 68060's): a second word other than $01C0 is an illegal
// instruction; a new SR without S a privilege violation, as in user mode,
// PC on the instruction; otherwise SR takes the value, the CPU stops and PC
// passes the instruction. (A new SR with T1 but not S does not stop.) The
// 68040 has no LPSTOP: line F.
TEST_P(Cache040Machine, Lpstop)
{
	if (GetParam() == 68040) {
		EXPECT_EQ(Run({0xF800, 0x01C0, 0x2000}), HANDLERS + 8 * 11);
		EXPECT_FALSE(regs.stopped);
		return;
	}
	struct Case {
		std::vector<uint16_t> words;
		uint16_t sr;
		uint32_t pc;
		bool stopped;
		const char *what;
	};
	const Case cases[] = {
		{{0xF800, 0x01C0, 0x2000}, 0x2700, CODE + 6, true, "LPSTOP #$2000"},
		{{0xF800, 0x01C0, 0x2714}, 0x2000, CODE + 6, true, "LPSTOP #$2714"},
		{{0xF800, 0x01C0, 0xA000}, 0x2700, CODE + 6, true, "LPSTOP #$A000"},
		{{0xF800, 0x01C0, 0x8000}, 0x2700, HANDLERS + 8 * 8, false, "LPSTOP #$8000: no S"},
		{{0xF800, 0x01C0, 0x0000}, 0x2700, HANDLERS + 8 * 8, false, "LPSTOP #0: no S"},
		{{0xF800, 0x01C1, 0x2000}, 0x2700, HANDLERS + 8 * 4, false, "second word $01C1"},
		{{0xF800, 0x01C0, 0x2000}, 0x0000, HANDLERS + 8 * 8, false, "user mode"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(Run(c.words, c.sr), c.pc);
		EXPECT_EQ(regs.stopped != 0, c.stopped);
		if (c.stopped) {
			m68k_compose_sr();
			EXPECT_EQ(regs.sr, c.words[2] & 0xA71F);
		} else {
			EXPECT_EQ(GetLong(m68k_areg(7) + 2), CODE); // the frame's PC: the instruction
		}
	}
}

// The 68030's MMU forms (F000-F03F) are none of the 68040's or 68060's:
// the line-F exception with the instruction's address stacked.
TEST_P(Cache040Machine, The68030MmuFormsAreLineF)
{
	for (uint16_t opcode : {0xF000, 0xF010, 0xF039}) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Run({opcode, 0x4000, 0x0000, 0x0000}), HANDLERS + 8 * 11);
		EXPECT_EQ(GetLong(m68k_areg(7) + 2), CODE);
	}
}

// CAS.W Dc,Du,(A0)+ on an odd address: a 68060 that traps its
// unimplemented integer instructions reads the word, puts A0 back and
// takes vector 61 with the instruction's own address stacked, as for every
// instruction it leaves to software; otherwise the comparison is made
// (a mismatch loads Dc and writes the word back, a match writes Du).
TEST_P(Cache040Machine, CasOnAnOddAddress)
{
	struct Case {
		bool trap;
		uint32_t d0;
		uint32_t pc, a0, d0_after;
		uint16_t word_after;
		const char *what;
	};
	const bool traps_here = GetParam() == 68060;
	const Case cases[] = {
		{true, 0xFFFF1234, traps_here ? HANDLERS + 8 * 61 : CODE + 4, traps_here ? 0x5001u : 0x5003u,
		 traps_here ? 0xFFFF1234u : 0xFFFFABCDu, 0xABCD, "the trap asked, a mismatch"},
		{false, 0xFFFF1234, CODE + 4, 0x5003, 0xFFFFABCD, 0xABCD, "a mismatch"},
		{false, 0x0000ABCD, CODE + 4, 0x5003, 0x0000ABCD, 0x5678, "a match"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		current_cpu_config.trap_unimplemented_integer = c.trap;
		PutWord(0x5000, 0x00AB);
		PutWord(0x5002, 0xCD00);
		m68k_areg(0) = 0x5001;
		m68k_dreg(0) = c.d0;
		m68k_dreg(1) = 0x5678;
		EXPECT_EQ(Run({0x0CD8, 0x0040}), c.pc); // CAS.W D0,D1,(A0)+
		EXPECT_EQ(m68k_areg(0), c.a0);
		EXPECT_EQ(m68k_dreg(0), c.d0_after);
		EXPECT_EQ(((GetWord(0x5000) & 0xFF) << 8) | (GetWord(0x5002) >> 8), c.word_after);
		if (c.pc == HANDLERS + 8 * 61) { // the frame: the instruction, for its emulation
			EXPECT_EQ(GetLong(m68k_areg(7) + 2), CODE);
		}
	}
	current_cpu_config.trap_unimplemented_integer = 0;
}

// DBcc to an odd target: the address error with the counter counted
// down, PC at the target when the fault is taken (so the frame is the
// fetch's at the target); a count that expires falls through.
TEST_P(Cache040Machine, DbccToAnOddTarget)
{
	m68k_dreg(0) = 0x12340005;
	EXPECT_EQ(Run({0x51C8, 0x0001}), HANDLERS + 8 * 3); // DBF D0,*+3
	EXPECT_EQ(m68k_dreg(0), 0x12340004u);
	m68k_dreg(0) = 0x12340000;
	EXPECT_EQ(Run({0x51C8, 0x0001}), CODE + 4);
	EXPECT_EQ(m68k_dreg(0), 0x1234FFFFu);
}

// A frame the 68040/68060 RTE does not know (format 3, the floating-point
// post-instruction frame) is never stacked: the exception stacks format 0,
// which RTE takes back.
TEST_P(Cache040Machine, NoFrameTheRteRefuses)
{
	regs.sr = 0x2700;
	m68k_unpack_sr();
	m68k_areg(7) = STACK + 8;
	m68k_push_exception_frame(0x1234, 0x3000, 0, 11, 3);
	EXPECT_EQ(m68k_areg(7), STACK);
	EXPECT_EQ(GetWord(STACK + 6), 4u * 11); // format 0, vector 11
	PutWord(0x3000, 0x4E71);
	EXPECT_EQ(Run({0x4E73}), 0x3000u); // RTE: no format error
	EXPECT_EQ(m68k_areg(7), STACK + 8);
}

INSTANTIATE_TEST_SUITE_P(Models, Cache040Machine, testing::Values(68040u, 68060u),
                         [](const testing::TestParamInfo<uint32_t> &info) { return std::to_string(info.param); });

} // namespace
