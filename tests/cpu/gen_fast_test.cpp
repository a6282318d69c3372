// The generated fast tables: one per CPU level, their rows, the row format
// of each level and which handlers the levels share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fast_handlers.h"
#include "memory.h"
#include "prefetch000_handlers.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmuop.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"
#include "cpu/fast020_bus.h"
#include "table_rows.h"

namespace {

using table_rows::Decoded;
using table_rows::Rows;

const OpcodeTableEntry *const kFastTables[] = {
	handler_table_fast_68000, handler_table_fast_68010, handler_table_fast_68020,
	handler_table_fast_68030, handler_table_fast_68040, handler_table_fast_68060,
};

const OpcodeTableEntry *RowOf(const OpcodeTableEntry *table, uint16_t opcode)
{
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if (row->opcode == opcode)
			return row;
	return nullptr;
}

bool Indexed(uint16_t opcode)
{
	const DecodedInstruction &d = Decoded()[opcode];
	return d.src_mode == Ad8r || d.src_mode == PC8r || d.dst_mode == Ad8r || d.dst_mode == PC8r;
}

TEST(FastTables, RowsOfEveryLevelAscending)
{
	// The 68010: 1552 rows and the 21 of MOVES, which came with the 68010.
	const size_t counts[] = {1541, 1573, 1827, 1836, 1867, 1870};
	for (int level = 0; level < 6; level++) {
		SCOPED_TRACE(level);
		const std::vector<OpcodeTableEntry> rows = Rows(kFastTables[level]);
		EXPECT_EQ(rows.size(), counts[level]);
		for (size_t i = 1; i < rows.size(); i++)
			EXPECT_LT(rows[i - 1].opcode, rows[i].opcode);
		// Each row is a base of the level: a form the level has, merged into no other.
		for (const OpcodeTableEntry &row : rows) {
			const DecodedInstruction &d = Decoded()[row.opcode];
			EXPECT_LT(d.merged_opcode, 0) << std::hex << row.opcode;
			EXPECT_LE(static_cast<int>(d.min_level), level) << std::hex << row.opcode;
		}
	}
	// The later tables hold every row of the earlier ones (the 68000's
	// rows, the 68010's with MOVES and so on).
	for (int level = 1; level < 6; level++)
		for (const OpcodeTableEntry &row : Rows(kFastTables[level - 1]))
			EXPECT_NE(RowOf(kFastTables[level], row.opcode), nullptr) << level << std::hex << " " << row.opcode;
}

// The 68000 and 68010 fast tables are whole and hold the opcodes, lengths
// and branch kinds of the prefetch tables of their levels.
TEST(FastTables, The68000And68010TablesAreWhole)
{
	const OpcodeTableEntry *prefetch[] = {handler_table_prefetch000_68000, handler_table_prefetch000_68010};
	for (int level = 0; level < 2; level++) {
		const std::vector<OpcodeTableEntry> rows = Rows(kFastTables[level]);
		const std::vector<OpcodeTableEntry> twins = Rows(prefetch[level]);
		ASSERT_EQ(rows.size(), twins.size());
		for (size_t i = 0; i < rows.size(); i++) {
			EXPECT_NE(rows[i].handler, nullptr) << std::hex << rows[i].opcode;
			EXPECT_EQ(rows[i].opcode, twins[i].opcode);
			EXPECT_EQ(rows[i].length, twins[i].length) << std::hex << rows[i].opcode;
			EXPECT_EQ(rows[i].branch, twins[i].branch) << std::hex << rows[i].opcode;
		}
	}
}

// The 68020+ rows leave out the indexed operands' extension words, the
// 68000/68010 rows count the brief word: MOVE.B (d8,A0,D0),D1 is 4 long
// there, 2 from the 68020 on.
TEST(FastTables, IndexedRowsOfThe68020AndLaterLeaveOutTheExtension)
{
	for (int level = 0; level < 6; level++) {
		const OpcodeTableEntry *row = RowOf(kFastTables[level], 0x1030);
		ASSERT_NE(row, nullptr);
		EXPECT_EQ(row->length, level < 2 ? 4 : 2) << level;
	}
}

// The F-line rows from the 68020 on say -1 (their entries decode the
// length) and are written: the FPU rows on every level, the cache rows of
// the 68040/68060.
TEST(FastTables, FLineRowsOfThe68020AndLater)
{
	for (int level = 2; level < 6; level++) {
		for (const OpcodeTableEntry &row : Rows(kFastTables[level], 0xF000, 0xFFFF))
			EXPECT_EQ(row.length, -1) << level << std::hex << " " << row.opcode;
		for (uint16_t opcode : {0xF200, 0xF248, 0xF280, 0xF2C0, 0xF310, 0xF350}) {
			const OpcodeTableEntry *row = RowOf(kFastTables[level], opcode);
			ASSERT_NE(row, nullptr) << level << std::hex << " " << opcode;
			EXPECT_NE(row->handler, nullptr) << level << std::hex << " " << opcode;
		}
		for (uint16_t opcode : {0xF408, 0xF418, 0xF438, 0xF500, 0xF600, 0xF620}) {
			const OpcodeTableEntry *row = RowOf(kFastTables[level], opcode);
			EXPECT_EQ(row != nullptr, level >= 4) << level << std::hex << " " << opcode;
			if (row != nullptr) {
				EXPECT_NE(row->handler, nullptr) << level << std::hex << " " << opcode;
			}
		}
	}
}

// How a row's handlers are shared: the levels of each handler, in the
// order of their first level ("01 | 2345": one handler in the 68000 and
// 68010 tables, another in the 68020-68060 tables).
std::string ShareGroup(uint16_t opcode)
{
	std::vector<std::pair<cpuop_func, std::string>> handlers;
	for (int level = 0; level < 6; level++) {
		const OpcodeTableEntry *r = RowOf(kFastTables[level], opcode);
		if (r == nullptr)
			continue;
		auto h = std::find_if(handlers.begin(), handlers.end(), [&](const auto &x) { return x.first == r->handler; });
		if (h == handlers.end())
			handlers.push_back({r->handler, std::to_string(level)});
		else
			h->second += std::to_string(level);
	}
	std::string text;
	for (const auto &[handler, levels] : handlers)
		text += (text.empty() ? "" : " | ") + levels;
	return text;
}

// The group each row belongs to by what it is: the levels that have it,
// the 68000's own handlers (Scc, CLR, MOVE from SR, RTE), the brief-format
// handlers of the 68000/68010 (every indexed form, the byte branches with
// displacement 0xFF, TAS), the 68040's decimal operations.
std::string ExpectedShareGroup(uint16_t opcode)
{
	const DecodedInstruction &d = Decoded()[opcode];
	const int m = d.mnemonic;
	const bool indexed = Indexed(opcode);
	const bool own_000 = m == MN_CLR || m == MN_Scc || m == MN_RTE || (m == MN_MVSR2 && opcode < 0x4200);
	const bool bcd = m == MN_ABCD || m == MN_SBCD || m == MN_NBCD;
	if (d.min_level >= 3)
		return d.min_level == 3 ? "345" : d.min_level == 4 ? "45" : "5";
	if (d.min_level == 2)
		return "2345";
	if (bcd)
		return indexed ? "01 | 23 | 45" : "0123 | 45";
	if (d.min_level == 1)
		return indexed ? "1 | 2345" : "12345";
	if (own_000)
		return indexed ? "0 | 1 | 2345" : "0 | 12345";
	const bool byte_branch_ff = (m == MN_Bcc || m == MN_BSR) && (opcode & 0xFF) == 0xFF;
	if (indexed || byte_branch_ff || m == MN_TAS)
		return "01 | 2345";
	return "012345";
}

// Every row is in the group its kind gives, and the groups hold the
// published numbers of rows: 1124 with one handler in all six tables, and
// so on (1870 in all). MOVES, which came with the 68010, moves its 21 rows
// from the 68020's groups to the 68010's: 18 to "12345" (published 10) and
// its three indexed forms to "1 | 2345" (published 1), "2345" 21 fewer
// than the published 275.
TEST(FastTables, ShareGroupsOfEveryRow)
{
	std::map<std::string, int> histogram;
	for (const OpcodeTableEntry &row : Rows(handler_table_fast_68060)) {
		const std::string group = ShareGroup(row.opcode);
		histogram[group]++;
		EXPECT_EQ(group, ExpectedShareGroup(row.opcode)) << std::hex << row.opcode;
	}
	const std::map<std::string, int> published = {
		{"012345", 1124},      {"2345", 254},   {"01 | 2345", 244}, {"0 | 12345", 141},
		{"0 | 1 | 2345", 20},  {"12345", 28},   {"0123 | 45", 11},  {"1 | 2345", 4},
		{"01 | 23 | 45", 1},   {"345", 9},      {"45", 31},         {"5", 3},
	};
	EXPECT_EQ(histogram, published);
}

// The fast mode's slot of each level holds that level's fast table.
TEST(FastTables, FillTheFastColumnOfTheMatrix)
{
	for (int level = 0; level < 6; level++)
		EXPECT_EQ(handler_table_matrix[level * HANDLER_MODES + HANDLER_MODE_FAST], kFastTables[level]) << level;
}

} // namespace

namespace {

// Bcc.L and BSR.L: the long displacement from the opcode's address + 2;
// a branch that is not taken moves past the 6 bytes.
TEST_F(Fast020Handlers, LongBranches)
{
	PlaceFast({0x66FF, 0x0000, 0x0100});
	EXPECT_EQ(handler_fast_66ff_68020(0x66FF), 10u * 256);
	EXPECT_EQ(Moved(), 0x102);
	PlaceFast({0x66FF, 0x0000, 0x0100});
	regflags.nzvc = CCR_NZVC_Z;
	handler_fast_66ff_68020(0x66FF);
	EXPECT_EQ(Moved(), 6);
	PlaceFast({0x61FF, 0xFFFF, 0xFF00});
	m68k_areg(7) = 0x8000;
	handler_fast_61ff_68020(0x61FF);
	EXPECT_EQ(Moved(), 2 - 0x100);
	EXPECT_EQ(m68k_areg(7), 0x7FFCu);
	EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x7FFC), CODE + 6);
}

// JSR ([0,A0]) in the full format, memory indirect: the return address is
// past the index word, wherever the format ends; TRAPcc traps past its
// operand; LINK.L takes a long displacement.
TEST_F(Fast020Handlers, IndexedJsrTrapccAndLinkLong)
{
	PlaceFast({0x4EB0, 0x0151, 0x4E71}); // ([A0]): base displacement null, outer null, index suppressed
	m68k_areg(0) = 0x2000;
	Memory_StoreBE32(AtariMemory + 0x2000, 0x3000);
	m68k_areg(7) = 0x8000;
	handler_fast_4eb0_68020(0x4EB0);
	EXPECT_EQ(regs.pc, 0x3000u);
	EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x7FFC), CODE + 4);

	PlaceFast({0x57FA, 0x1234}); // TRAPEQ.W with Z set
	regflags.nzvc = CCR_NZVC_Z;
	regs.vbr = 0;
	Memory_StoreBE32(AtariMemory + 7 * 4, 0x4000);
	m68k_areg(7) = 0x8000;
	handler_fast_57fa(0x57FA);
	EXPECT_EQ(regs.pc, 0x4000u);
	EXPECT_EQ(Memory_LoadBE32(AtariMemory + m68k_areg(7) + 2), CODE + 4); // the stacked PC

	PlaceFast({0x4808 | 6, 0xFFFF, 0xFF00}); // LINK.L A6,#-256
	m68k_areg(6) = 0x11223344;
	m68k_areg(7) = 0x8000;
	handler_fast_4808(0x480E);
	EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x7FFC), 0x11223344u);
	EXPECT_EQ(m68k_areg(6), 0x7FFCu);
	EXPECT_EQ(m68k_areg(7), 0x7FFCu - 0x100);
	EXPECT_EQ(Moved(), 6);
}

// MOVEM.L D0/A0,-(A0) stores A0 less 4 from the 68020 on (its start
// value on the 68000/68010), and leaves A0 at the lowest address: one
// handler in every fast table, the configured model deciding.
TEST_F(Fast020Handlers, MovemToPredecrementStoresTheListedAnLessTheSize)
{
	const struct {
		uint32_t model;
		uint32_t stored;
	} cases[] = {{68020, 0x1FFC}, {68060, 0x1FFC}, {68000, 0x2000}, {68010, 0x2000}};
	for (const auto &[model, stored] : cases) {
		PlaceFast({0x48E0, 0x8080});
		current_cpu_config.cpu_model = model;
		m68k_areg(0) = 0x2000;
		m68k_dreg(0) = 0x55;
		handler_fast_48e0(0x48E0);
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x1FFC), stored) << model;
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x1FF8), 0x55u);
		EXPECT_EQ(m68k_areg(0), 0x1FF8u);
		EXPECT_EQ(Moved(), 4);
	}
}

TEST_F(Fast020Handlers, ExtbTstAndLongMultiply)
{
	PlaceFast({0x49C0});
	m68k_dreg(0) = 0x12345680;
	handler_fast_49c0(0x49C0);
	EXPECT_EQ(m68k_dreg(0), 0xFFFFFF80u);
	EXPECT_EQ(regflags.nzvc & (CCR_NZVC_N | CCR_NZVC_Z), CCR_NZVC_N);
	EXPECT_EQ(Moved(), 2);

	// TST.W A0 tests the low word; TST.B #imm the low byte of its word
	PlaceFast({0x4A48});
	m68k_areg(0) = 0x18000;
	EXPECT_EQ(handler_fast_4a48(0x4A48), 4u * 256);
	EXPECT_EQ(regflags.nzvc, CCR_NZVC_N);
	PlaceFast({0x4A3C, 0x7F00});
	EXPECT_EQ(handler_fast_4a3c(0x4A3C), 12u * 256);
	EXPECT_EQ(regflags.nzvc, CCR_NZVC_Z);
	EXPECT_EQ(Moved(), 4);

	// MULU.L D1,D0
	PlaceFast({0x4C01, 0x0000});
	m68k_dreg(0) = 0x10000;
	m68k_dreg(1) = 0x10;
	handler_fast_4c00(0x4C01);
	EXPECT_EQ(m68k_dreg(0), 0x100000u);
	EXPECT_EQ(Moved(), 4);

	// MULU.L (0,A0,D1.L*4),D0: the scaled index of the 68020 format
	PlaceFast({0x4C30, 0x0000, 0x1C00});
	m68k_areg(0) = 0x2000;
	m68k_dreg(1) = 2;
	m68k_dreg(0) = 5;
	Memory_StoreBE32(AtariMemory + 0x2008, 3);
	handler_fast_4c30(0x4C30);
	EXPECT_EQ(m68k_dreg(0), 15u);
	EXPECT_EQ(Moved(), 6);
}

} // namespace

namespace {

// The counts the fast tables' handlers declare and return, by their
// published rule and tables, each path of the branches its own: a few rows
// of every family whose figures are not the 68000's, on the levels given.
// Each runs from the table of its level with the stream read through the
// host pointer; A0 = $2000 (the word there 5), A7 = $8000, D0 = 0, D1 = 1.
struct CountCase {
	const char *name;
	int first_level, last_level;
	std::vector<uint16_t> words;
	uint32_t nzvc;       // the flag word before
	int declared, returned;
};

const CountCase count_cases[] = {
	{"MULU.W D1,D0", 0, 5, {0xC0C1}, 0, 58, 58},
	{"MULU.W (A0),D0", 0, 5, {0xC0D0}, 0, 38, 38},
	{"MULS.W #imm,D0", 0, 5, {0xC1FC, 3}, 0, 62, 62},
	{"MULU.W (d8,A0,D0),D0", 0, 1, {0xC0F0, 0x0000}, 0, 40, 40},
	{"DIVU.W D1,D0", 0, 5, {0x80C1}, 0, 110, 110},
	{"DIVS.W #imm,D0", 0, 5, {0x81FC, 1}, 0, 146, 146},
	{"DIVU.W -(A0),D0", 0, 5, {0x80E0}, 0, 6, 6},
	{"LSL.L #1,D0", 0, 5, {0xE388}, 0, 4, 4},
	{"ROXR.W D1,D0", 0, 5, {0xE270}, 0, 4, 4},
	{"ASL.W -(A0)", 0, 5, {0xE1E0}, 0, 10, 10},
	{"CHK.W (A0),D0", 0, 5, {0x4190}, 0, 10, 10},
	{"CHK.W #imm,D0", 0, 5, {0x41BC, 5}, 0, 8, 8},
	{"CMP.L (A0),D0", 0, 5, {0xB090}, 0, 10, 10},
	{"AND.L -(A0),D0", 0, 5, {0xC0A0}, 0, 12, 12},
	{"NEG.W -(A0)", 0, 5, {0x4460}, 0, 10, 10},
	{"TST.L -(A0)", 0, 5, {0x4AA0}, 0, 10, 10},
	{"BTST #1,D0", 0, 5, {0x0800, 1}, 0, 8, 8},
	{"TAS (A0)", 0, 5, {0x4AD0}, 0, 10, 10},
	{"TAS -(A0)", 0, 5, {0x4AE0}, 0, 12, 12},
	{"MOVE (A0),CCR", 0, 5, {0x44D0}, 0, 8, 8},
	{"MOVE -(A0),SR", 0, 5, {0x46E0}, 0, 10, 10},
	{"ORI #imm,CCR", 0, 5, {0x003C, 0}, 0, 8, 8},
	{"CLR.W -(A0) (reads first)", 0, 0, {0x4260}, 0, 10, 10},
	{"CLR.W -(A0)", 1, 5, {0x4260}, 0, 6, 6},
	{"MOVE SR,-(A0) (reads first)", 0, 0, {0x40E0}, 0, 10, 10},
	{"MOVE CCR,-(A0)", 1, 5, {0x42E0}, 0, 6, 6},
	{"MOVE CCR,(d8,A0,D0)", 2, 5, {0x42F0, 0x0000}, 0, 4, 4},
	{"MOVEM.W D0,-(A0)", 0, 5, {0x48A0, 0x8000}, 0, 6, 6},
	{"MOVEM.L (A0)+,D0-D1", 0, 5, {0x4CD8, 0x0003}, 0, 12, 12},
	{"MOVEM.W (A0),D0/D1", 0, 5, {0x4C90, 0x0003}, 0, 4, 4},
	{"MOVEM.L (d8,A0,D0),D0", 0, 1, {0x4CF0, 0x0001, 0x0000}, 0, 10, 10},
	{"LEA (xxx).L,A1", 0, 5, {0x43F9, 0, 0x3000}, 0, 12, 12},
	{"LEA (d8,A0,D0),A1", 0, 5, {0x43F0, 0x0000}, 0, 8, 8},
	{"PEA (d8,A0,D0)", 0, 5, {0x4870, 0x0000}, 0, 12, 12},
	{"JMP (d16,A0)", 0, 5, {0x4EE8, 0x0100}, 0, 8, 8},
	{"JSR (A0)", 0, 5, {0x4E90}, 0, 8, 8},
	{"JSR (xxx).L", 0, 5, {0x4EB9, 0, 0x3000}, 0, 8, 8},
	{"JSR (d8,A0,D0)", 0, 5, {0x4EB0, 0x0000}, 0, 14, 14},
	{"NOP", 0, 5, {0x4E71}, 0, 4, 4},
	{"BSR.B", 0, 5, {0x6102}, 0, 10, 10},
	{"BNE.B taken", 0, 5, {0x6602}, 0, 8, 10},
	{"BNE.B not taken", 0, 5, {0x6602}, CCR_NZVC_Z, 8, 8},
	{"BNE.W taken", 0, 5, {0x6600, 0x0010}, 0, 12, 10},
	{"BNE.W not taken", 0, 5, {0x6600, 0x0010}, CCR_NZVC_Z, 12, 12},
	{"BEQ.B $FF not taken (a byte branch)", 0, 1, {0x67FF}, 0, 4, 4},
	{"BNE.L taken", 2, 5, {0x66FF, 0, 0x0010}, 0, 12, 10},
	{"BNE.L not taken", 2, 5, {0x66FF, 0, 0x0010}, CCR_NZVC_Z, 12, 12},
	{"DBF D1 taken", 0, 5, {0x51C9, 0xFFFE}, 0, 12, 10},
	{"DBF D0 expiring", 0, 5, {0x51C8, 0xFFFE}, 0, 12, 12},
	{"DBNE D0 holding", 0, 5, {0x56C8, 0xFFFE}, 0, 12, 12},
	{"MULU.L D1,D0", 2, 5, {0x4C01, 0x0000}, 0, 8, 8},
	{"DIVU.L #imm,D0", 2, 5, {0x4C7C, 0x0000, 0, 1}, 0, 16, 16},
};

class FastCounts : public Fast020Handlers {};

TEST_F(FastCounts, DeclaredAndReturnedByLevel)
{
	static constexpr uint32_t models[] = {68000, 68010, 68020, 68030, 68040, 68060};
	for (const CountCase &c : count_cases)
		for (int level = c.first_level; level <= c.last_level; level++) {
			SCOPED_TRACE(testing::Message() << c.name << " at level " << level);
			const OpcodeTableEntry *row = table_rows::RowFor(kFastTables[level], c.words[0]);
			ASSERT_NE(row, nullptr);
			PlaceFast(c.words);
			current_cpu_config.cpu_model = models[level];
			m68k_areg(0) = 0x2000;
			m68k_areg(7) = 0x8000;
			m68k_dreg(1) = 1;
			Memory_StoreBE16(AtariMemory + 0x2000, 5);
			regflags.nzvc = c.nzvc;
			EXPECT_EQ(row->handler(c.words[0]), static_cast<uint32_t>(c.returned) * 256);
			EXPECT_EQ(instr_base_cycles, c.declared);
		}
}

} // namespace

namespace {

// Faults and frames as the fast tables take them, from the table of each
// level: only a jump, branch or return to an odd target is an address
// error; the stack is read and written at an odd A7 as it is.
class FastFaults : public Fast020Handlers {
protected:
	// The handler of `opcode` at `level`, run on the words PlaceFast put in
	// place with A7 = `sp` (the vectors at 0: address error at $4000,
	// format error at $4100).
	void RunAt(int level, uint16_t opcode, uint32_t sp)
	{
		static constexpr uint32_t models[] = {68000, 68010, 68020, 68030, 68040, 68060};
		current_cpu_config.cpu_model = models[level];
		current_cpu_config.cpu_level = static_cast<uint32_t>(level);
		regs.vbr = 0;
		Memory_StoreBE32(AtariMemory + 3 * 4, 0x4000);
		Memory_StoreBE32(AtariMemory + 14 * 4, 0x4100);
		m68k_areg(7) = sp;
		AddressErrorInfo = {};
		table_rows::RowFor(kFastTables[level], opcode)->handler(opcode);
	}
	static uint32_t Pc() { return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base); }
};

// DBcc counts down before it tests its target and tests it only where it
// branches: an odd target faults with Dn counted down (the 68000 frame's
// PC after the opcode, the stream still on the DBcc), a count that expires
// falls through.
TEST_F(FastFaults, DbccTestsAnOddTargetOnlyWhereItBranches)
{
	const struct {
		uint32_t d0;
		uint32_t d0_after, pc_after;
		bool fault;
	} cases[] = {{1, 0, 0x4000, true}, {0, 0xFFFF, CODE + 4, false}, {0x10005, 0x10004, 0x4000, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.d0);
		PlaceFast({0x51C8, 0x0003}); // DBF D0 to CODE + 5
		m68k_dreg(0) = c.d0;
		RunAt(0, 0x51C8, 0x8000);
		EXPECT_EQ(m68k_dreg(0), c.d0_after);
		EXPECT_EQ(Pc(), c.pc_after);
		EXPECT_EQ(AddressErrorInfo.fault_e3, c.fault ? CODE + 5 : 0u);
		if (c.fault) {
			EXPECT_EQ(Memory_LoadBE32(AtariMemory + m68k_areg(7) + 10), CODE + 2); // the frame's PC
		}
	}
}

// RTS, UNLK and LINK at an odd A7 (or An) read and write there.
TEST_F(FastFaults, OddStackIsAccessedAsItIs)
{
	for (int level : {0, 1, 2}) {
		SCOPED_TRACE(level);
		PlaceFast({0x4E75});
		Memory_StoreBE32(AtariMemory + 0x7001, 0x3000);
		RunAt(level, 0x4E75, 0x7001); // RTS
		EXPECT_EQ(AddressErrorInfo.fault_e3, 0u);
		EXPECT_EQ(Pc(), 0x3000u);
		EXPECT_EQ(m68k_areg(7), 0x7005u);

		PlaceFast({0x4E56, 0xFFF0});
		m68k_areg(6) = 0x12345678;
		RunAt(level, 0x4E56, 0x7001); // LINK A6,#-16
		EXPECT_EQ(AddressErrorInfo.fault_e3, 0u);
		EXPECT_EQ(m68k_areg(6), 0x6FFDu);
		EXPECT_EQ(m68k_areg(7), 0x6FEDu);
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + 0x6FFD), 0x12345678u);

		PlaceFast({0x4E5E});
		m68k_areg(6) = 0x6FFD;
		Memory_StoreBE32(AtariMemory + 0x6FFD, 0x55667788);
		RunAt(level, 0x4E5E, 0x8000); // UNLK A6
		EXPECT_EQ(AddressErrorInfo.fault_e3, 0u);
		EXPECT_EQ(m68k_areg(6), 0x55667788u);
		EXPECT_EQ(m68k_areg(7), 0x7001u);
	}
}

// RTE from the 68010 on takes back every frame the fast mode stacks, drops
// a throwaway frame to read the one under it, and takes a format error for
// any other format with the frame left on the stack: the 68010 takes its
// own formats 0 and 8 only (a format 8 frame it did not build goes on at
// the stacked PC; one of another version number is a format error).
TEST_F(FastFaults, RteFramesByFormat)
{
	const struct {
		int level;
		std::vector<uint16_t> stack; // from A7 = $7000 up
		uint32_t pc, sp;
	} cases[] = {
		{2, {0x2700, 0x0000, 0x3000, 0x2018, 0x0000, 0x1234}, 0x3000, 0x700C},           // format 2
		{2, {0x2700, 0x0000, 0x3000, 0xB008}, 0x3000, 0x705C},                           // format $B
		{4, {0x2700, 0x0000, 0x3000, 0x7008}, 0x3000, 0x703C},                           // format 7
		{2, {0x2700, 0x0000, 0x5000, 0x1000, 0x2700, 0x0000, 0x3000, 0x0000}, 0x3000, 0x7010}, // throwaway
		{2, {0x2700, 0x0000, 0x3000, 0x3000}, 0x4100, 0},                               // format 3: error
		{2, {0x2700, 0x0000, 0x3000, 0x8000}, 0x4100, 0},                               // format 8: error
		{1, {0x2700, 0x0000, 0x3000, 0x8008, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0400}, 0x3000, 0x703A}, // 68010 format 8
		{1, {0x2700, 0x0000, 0x3000, 0x8008}, 0x4100, 0}, // 68010 format 8, version 0: error
		{1, {0x2700, 0x0000, 0x3000, 0xB008}, 0x4100, 0},                               // 68010 format $B: error
		{1, {0x2700, 0x0000, 0x5000, 0x1000, 0x2700, 0x0000, 0x3000, 0x0000}, 0x4100, 0}, // 68010 format 1: error
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "level " << c.level << " format word " << std::hex << c.stack[3]);
		PlaceFast({0x4E73});
		for (size_t i = 0; i < c.stack.size(); i++)
			Memory_StoreBE16(AtariMemory + 0x7000 + 2 * i, c.stack[i]);
		RunAt(c.level, 0x4E73, 0x7000);
		EXPECT_EQ(Pc(), c.pc);
		if (c.pc != 0x4100) {
			EXPECT_EQ(m68k_areg(7), c.sp);
		} else { // the format error's frame, below the kept frame
			EXPECT_EQ(m68k_areg(7), 0x7000u - 8);
			EXPECT_EQ(Memory_LoadBE16(AtariMemory + 0x7006), c.stack[3]);
			EXPECT_EQ(Memory_LoadBE32(AtariMemory + m68k_areg(7) + 2), CODE);
		}
	}
}

// A zero divisor of DIVU/DIVS leaves the flags the CPU model leaves: on
// the 68000/68010 as the other tables do (DIVU clears them, DIVS keeps
// them); on the 68020/68030 Z for DIVS, N and V (negative dividend) or Z and
// V for DIVU; on the 68040/68060 only C cleared (DIVU cleared them all
// before). Vector 5 at $4000, D0 unchanged.
TEST_F(FastFaults, ZeroDivisorLeavesTheFlagsOfTheModel)
{
	constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;
	const struct {
		uint16_t opcode; // DIVU or DIVS D1,D0
		int level;
		uint32_t dividend, nzvc;
	} cases[] = {
		{0x80C1, 0, 5, 0},         {0x81C1, 1, 5, N | Z | V | C},
		{0x80C1, 2, 5, Z | V},     {0x80C1, 3, 0x80000000, N | V}, {0x81C1, 2, 0x80000000, Z},
		{0x80C1, 4, 5, 0},         {0x81C1, 5, 5, N | Z | V},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.opcode << " level " << c.level);
		PlaceFast({c.opcode});
		Memory_StoreBE32(AtariMemory + 5 * 4, 0x4000);
		m68k_dreg(0) = c.dividend;
		m68k_dreg(1) = 0;
		regflags.nzvc = N | Z | V | C;
		RunAt(c.level, c.opcode, 0x8000);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		EXPECT_EQ(m68k_dreg(0), c.dividend);
		EXPECT_EQ(Pc(), 0x4000u);
	}
}

// The 68040 and 68060 keep N and V of ABCD, SBCD and NBCD; the 68000-68030
// set them from the result.
TEST_F(FastFaults, DecimalOperationsKeepNAndVFromThe68040On)
{
	for (int level = 0; level < 6; level++) {
		SCOPED_TRACE(level);
		PlaceFast({0xC101}); // ABCD D1,D0: $45 + $45 = $90, N set, V clear
		m68k_dreg(0) = 0x45;
		m68k_dreg(1) = 0x45;
		regflags.nzvc = CCR_NZVC_V;
		RunAt(level, 0xC101, 0x8000);
		EXPECT_EQ(m68k_dreg(0), 0x90u);
		EXPECT_EQ(regflags.nzvc & (CCR_NZVC_N | CCR_NZVC_V), level >= 4 ? CCR_NZVC_V : CCR_NZVC_N);
	}
}

} // namespace

namespace {

// The rows of the alternate-space instruction from the 68010 on, of the
// compare-and-swap, breakpoint and module instructions from the 68020 on
// and of the 68030 MMU instructions from the 68030 on, all written; a row of a form a later model no longer has
// (CALLM and RTM from the 68030, the 68030 MMU rows from the 68040, MOVEP,
// CAS2 and PTEST on the 68060) holds the handler of the form's last level,
// which the handler selection runs on a 68060 that does not trap them.
TEST(FastTables, SystemRowsAndTheRowsOfFormsALaterModelLacks)
{
	const struct {
		int mnemonic, first_level;
		size_t rows;
	} members[] = {
		{MN_CAS, 2, 21}, {MN_CAS2, 2, 2}, {MN_MOVES, 1, 21}, {MN_BKPT, 2, 1},
		{MN_CALLM, 2, 7}, {MN_RTM, 2, 2}, {MN_MMUOP030, 3, 9},
	};
	for (const auto &m : members)
		for (int level = 0; level < 6; level++) {
			size_t rows = 0;
			for (const OpcodeTableEntry &row : Rows(kFastTables[level]))
				if (Decoded()[row.opcode].mnemonic == m.mnemonic) {
					rows++;
					EXPECT_NE(row.handler, nullptr) << level << std::hex << " " << row.opcode;
				}
			EXPECT_EQ(rows, level >= m.first_level ? m.rows : 0u) << level << " mnemonic " << m.mnemonic;
		}
	const struct {
		uint16_t opcode;
		int last_level;
	} gone[] = {{0x06C0, 2}, {0x06D0, 2}, {0x06FB, 2}, {0xF010, 3}, {0xF039, 3}, {0x0108, 4}, {0x0CFC, 4}, {0x0EFC, 4}, {0xF548, 4}};
	for (const auto &g : gone)
		for (int level = g.last_level + 1; level < 6; level++) {
			const OpcodeTableEntry *row = RowOf(kFastTables[level], g.opcode);
			ASSERT_NE(row, nullptr) << level << std::hex << " " << g.opcode;
			EXPECT_EQ(row->handler, RowOf(kFastTables[g.last_level], g.opcode)->handler) << level << std::hex << " "
			                                                                             << g.opcode;
			EXPECT_NE(row->handler, nullptr) << level << std::hex << " " << g.opcode;
		}
}

// Exceptions taken by the handlers below: every vector leads to its own
// address, the supervisor stack starts at STACK.
constexpr uint32_t VECTORS = 0x4000, STACK = 0x8000, DATA = 0x2000;

class FastSystemHandlers : public Fast020Handlers {
protected:
	// Places the instruction's words and returns the handler that `table`
	// gives its opcode (the row of the opcode's base).
	cpuop_func PlaceRow(const std::vector<uint16_t> &words, const OpcodeTableEntry *table = handler_table_fast_68020)
	{
		PlaceFast(words);
		for (uint32_t v = 0; v < 256; v++)
			Memory_StoreBE32(AtariMemory + 4 * v, VECTORS + 4 * v);
		regs.vbr = 0;
		regs.isp = STACK;
		m68k_areg(7) = STACK;
		const int merged = Decoded()[words[0]].merged_opcode;
		const OpcodeTableEntry *row = RowOf(table, merged >= 0 ? static_cast<uint16_t>(merged) : words[0]);
		EXPECT_NE(row, nullptr) << std::hex << words[0];
		return row != nullptr ? row->handler : m68k_handler_illegal;
	}
	// The vector the last exception entered (-1: none) and the PC it stacked.
	static int Vector() { return m68k_areg(7) == STACK ? -1 : static_cast<int>((regs.pc - VECTORS) / 4); }
	static uint32_t StackedPc() { return Memory_LoadBE32(AtariMemory + m68k_areg(7) + 2); }
	// Operands of the size in opcode bits 10-9 (CAS: 1 byte, 2 word, 3 long).
	static int CasSize(uint16_t opcode) { return ((opcode >> 9) & 3) - 1; }
	static uint32_t Load(int size, uint32_t a)
	{
		return size == 0 ? Byte(a) : size == 1 ? Word(a) : Memory_LoadBE32(AtariMemory + a);
	}
	static void Store(int size, uint32_t a, uint32_t v)
	{
		if (size == 0)
			SetByte(a, static_cast<uint8_t>(v));
		else if (size == 1)
			SetWord(a, static_cast<uint16_t>(v));
		else
			Memory_StoreBE32(AtariMemory + a, v);
	}
};

// CAS D0,D1,<ea>: compared as CMP does (X kept); equal writes D1, else the
// operand is written back and loaded into D0's low part; one read and one
// write whatever the outcome; (An)+ and -(An) step An either way, a byte
// through A7 by 2.
TEST_F(FastSystemHandlers, CasComparesAndWritesOnceWhateverTheOutcome)
{
	const uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, C = CCR_NZVC_C;
	const struct {
		const char *what;
		std::vector<uint16_t> code; // opcode, extension (Dc D0, Du D1), the address's words
		uint32_t an, d0, d1, operand, address;
		uint32_t operand_after, d0_after, an_after, nzvc;
		long moved;
		const char *accesses;
	} cases[] = {
		{"CAS.B (A0), equal", {0x0AD0, 0x0040}, DATA, 0x1234565A, 0xAABBCCDD, 0x5A, DATA,
		 0xDD, 0x1234565A, DATA, Z, 4, "rb wb"},
		{"CAS.W (A0), different", {0x0CD0, 0x0040}, DATA, 0xABCD2222, 0x9999, 0x1111, DATA,
		 0x1111, 0xABCD1111, DATA, N | C, 4, "rw ww"},
		{"CAS.L (A0)+, equal", {0x0ED8, 0x0040}, DATA, 0x11223344, 0x55667788, 0x11223344, DATA,
		 0x55667788, 0x11223344, DATA + 4, Z, 4, "rw rw ww ww"},
		{"CAS.L (A0)+, different", {0x0ED8, 0x0040}, DATA, 0x11223344, 0x55667788, 0x11223345, DATA,
		 0x11223345, 0x11223345, DATA + 4, 0, 4, "rw rw ww ww"},
		{"CAS.W -(A0)", {0x0CE0, 0x0040}, DATA + 2, 0x7777, 0x8888, 0x7777, DATA,
		 0x8888, 0x7777, DATA, Z, 4, "rw ww"},
		{"CAS.B (A7)+ steps by 2", {0x0ADF, 0x0040}, DATA, 0x01, 0x02, 0x01, DATA,
		 0x02, 0x01, DATA + 2, Z, 4, "rb wb"},
		{"CAS.W (d16,A0)", {0x0CE8, 0x0040, 0x0010}, DATA - 0x10, 0x4444, 0x5555, 0x4444, DATA,
		 0x5555, 0x4444, DATA - 0x10, Z, 6, "rw ww"},
		{"CAS.L (0,A0,A0.L)", {0x0EF0, 0x0040, 0x8800}, DATA / 2, 0x01, 0x02, 0x01, DATA,
		 0x02, 0x01, DATA / 2, Z, 6, "rw rw ww ww"},
		{"CAS.W (xxx).L", {0x0CF9, 0x0040, 0x0000, DATA}, 0, 0x00010000, 0x0001, 0x0000, DATA,
		 0x0001, 0x00010000, 0, Z, 8, "rw ww"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const cpuop_func handler = PlaceRow(c.code);
		const int size = CasSize(c.code[0]), an = c.code[0] & 7;
		m68k_areg(an) = c.an;
		m68k_dreg(0) = c.d0;
		m68k_dreg(1) = c.d1;
		Store(size, c.address, c.operand);
		regflags.x = CCR_NZVC_C;
		EXPECT_EQ(Run(handler), c.accesses);
		EXPECT_EQ(Load(size, c.address), c.operand_after);
		EXPECT_EQ(m68k_dreg(0), c.d0_after);
		EXPECT_EQ(m68k_dreg(1), c.d1);
		EXPECT_EQ(m68k_areg(an), c.an_after);
		EXPECT_EQ(regflags.nzvc, c.nzvc);
		EXPECT_EQ(regflags.x, CCR_NZVC_C);
		EXPECT_EQ(Moved(), c.moved);
	}
}

// A misaligned CAS.W (odd) or CAS.L (not a multiple of 4) on a 68060 that
// traps its unimplemented integer instructions: the unimplemented-integer
// trap (vector 61) with the CAS's own address stacked, An back at its
// start, nothing written, D0 and the flags unchanged. Another model, the
// 68060 without the trap, an aligned long and a byte run the CAS.
TEST_F(FastSystemHandlers, MisalignedCasOnA68060ThatTrapsTakesTheUnimplementedIntegerTrap)
{
	const struct {
		const char *what;
		uint16_t opcode;
		uint32_t model;
		bool trap_flag;
		uint32_t a0, address;
		bool traps;
	} cases[] = {
		{"CAS.W (A0)+ odd, 68060 trapping", 0x0CD8, 68060, true, DATA + 1, DATA + 1, true},
		{"CAS.W -(A0) odd, 68060 trapping", 0x0CE0, 68060, true, DATA + 3, DATA + 1, true},
		{"CAS.L (A0) at 4n + 2, 68060 trapping", 0x0ED0, 68060, true, DATA + 2, DATA + 2, true},
		{"CAS.W (A0) at 4n + 2, 68060 trapping", 0x0CD0, 68060, true, DATA + 2, DATA + 2, false},
		{"CAS.B (A0)+ odd, 68060 trapping", 0x0AD8, 68060, true, DATA + 1, DATA + 1, false},
		{"CAS.W (A0)+ odd, 68060 not trapping", 0x0CD8, 68060, false, DATA + 1, DATA + 1, false},
		{"CAS.W (A0)+ odd, 68040", 0x0CD8, 68040, true, DATA + 1, DATA + 1, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const cpuop_func handler = PlaceRow({c.opcode, 0x0040});
		current_cpu_config.cpu_model = c.model;
		current_cpu_config.trap_unimplemented_integer = c.trap_flag;
		const int size = CasSize(c.opcode);
		m68k_areg(0) = c.a0;
		m68k_dreg(0) = 0x11;
		m68k_dreg(1) = 0x22;
		Store(size, c.address, 0x11);
		regflags.nzvc = CCR_NZVC_V;
		EXPECT_EQ(handler(c.opcode), size == 2 ? 24u * 256 : (c.opcode & 0x38) == 0x20 ? 14u * 256 : 12u * 256);
		if (c.traps) {
			EXPECT_EQ(Vector(), 61);
			EXPECT_EQ(StackedPc(), CODE);
			EXPECT_EQ(m68k_areg(0), c.a0);
			EXPECT_EQ(Load(size, c.address), 0x11u);
			EXPECT_EQ(regflags.nzvc, CCR_NZVC_V);
		} else {
			EXPECT_EQ(Vector(), -1);
			EXPECT_EQ(Load(size, c.address), 0x22u);
			EXPECT_EQ(regflags.nzvc, CCR_NZVC_Z);
		}
	}
}

// CAS2 D0:D1,D2:D3,(Rn1):(Rn2): both operands read; both written (Du1
// first) when both equal, else D1 and then D0 loaded (word: low words) and
// nothing written; the flags of the first comparison when it failed.
TEST_F(FastSystemHandlers, Cas2)
{
	const uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, C = CCR_NZVC_C;
	const struct {
		const char *what;
		uint16_t opcode, ext1, ext2;
		uint32_t operand1, operand2, d0, d1;
		uint32_t after1, after2, d0_after, d1_after, nzvc;
		const char *accesses;
	} cases[] = {
		{"CAS2.W both equal", 0x0CFC, 0x8080, 0x90C1, 0x1111, 0x2222, 0xAAAA1111, 0xBBBB2222,
		 0x5555, 0x6666, 0xAAAA1111, 0xBBBB2222, Z, "rw rw ww ww"},
		{"CAS2.W first differs", 0x0CFC, 0x8080, 0x90C1, 0x1112, 0x2223, 0xAAAA1111, 0xBBBB2222,
		 0x1112, 0x2223, 0xAAAA1112, 0xBBBB2223, 0, "rw rw"},
		{"CAS2.W second differs", 0x0CFC, 0x8080, 0x90C1, 0x1111, 0x2221, 0xAAAA1111, 0xBBBB2222,
		 0x1111, 0x2221, 0xAAAA1111, 0xBBBB2221, N | C, "rw rw"},
		{"CAS2.L D0:D0 failing keeps operand 1", 0x0EFC, 0x8080, 0x90C0, 0x11111111, 0x33333333, 0x22222222, 0,
		 0x11111111, 0x33333333, 0x11111111, 0, N | C, "rw rw rw rw"},
		{"CAS2.L address 1 from D4", 0x0EFC, 0x4080, 0x90C1, 0x01, 0x02, 0x01, 0x02,
		 0x5555, 0x6666, 0x01, 0x02, Z, "rw rw rw rw ww ww ww ww"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const cpuop_func handler = PlaceRow({c.opcode, c.ext1, c.ext2});
		const int size = c.opcode == 0x0EFC ? 2 : 1;
		const uint32_t address1 = DATA, address2 = DATA + 0x100;
		m68k_areg(0) = m68k_dreg(4) = address1;
		m68k_areg(1) = address2;
		m68k_dreg(0) = c.d0;
		m68k_dreg(1) = c.d1;
		m68k_dreg(2) = 0x5555;
		m68k_dreg(3) = 0x6666;
		Store(size, address1, c.operand1);
		Store(size, address2, c.operand2);
		EXPECT_EQ(Run(handler), c.accesses);
		EXPECT_EQ(Result(), 12u * 256);
		EXPECT_EQ(Load(size, address1), c.after1);
		EXPECT_EQ(Load(size, address2), c.after2);
		EXPECT_EQ(m68k_dreg(0), c.d0_after);
		EXPECT_EQ(m68k_dreg(1), c.d1_after);
		EXPECT_EQ(regflags.nzvc, c.nzvc);
		EXPECT_EQ(Moved(), 6);
		// Du1 is written before Du2, each at its own address.
		if (std::string(c.accesses).find("ww") != std::string::npos) {
			EXPECT_EQ(Events()[Events().size() / 2].address, address1);
		}
	}
}

// MOVES: the register taken before the address (MOVES.L A0,-(A0) stores
// A0's start), a load written after the step (MOVES.W (A0)+,A0 keeps the
// word), an address register whole and sign-extended; SFC and DFC reach
// nothing without an MMU model, the access is the one MOVE makes.
TEST_F(FastSystemHandlers, MovesReachesTheLocationMoveWould)
{
	const struct {
		const char *what;
		std::vector<uint16_t> code;
		int gen; // the general register (0-15)
		uint32_t gen_value, an_value, memory, address;
		int size;
		uint32_t memory_after, gen_after, an_after;
		long moved;
	} cases[] = {
		{"MOVES.L A0,-(A0)", {0x0EA0, 0x8800}, 8, DATA + 4, DATA + 4, 0, DATA, 2, DATA + 4, DATA, DATA, 4},
		{"MOVES.W (A0)+,A0", {0x0E58, 0x8000}, 8, DATA, DATA, 0x8001, DATA, 1, 0x8001, 0xFFFF8001, 0xFFFF8001, 4},
		{"MOVES.B (A1),A2", {0x0E11, 0xA000}, 10, 0x12345678, DATA, 0x80, DATA, 0, 0x80, 0xFFFFFF80, DATA, 4},
		{"MOVES.B (A1),D2", {0x0E11, 0x2000}, 2, 0x12345678, DATA, 0x80, DATA, 0, 0x80, 0x12345680, DATA, 4},
		{"MOVES.W D2,(d16,A1)", {0x0E69, 0x2800, 0x0010}, 2, 0x12345678, DATA - 0x10, 0, DATA, 1, 0x5678,
		 0x12345678, DATA - 0x10, 6},
		{"MOVES.L (xxx).L,D2", {0x0EB9, 0x2000, 0x0000, DATA}, 2, 0, 0, 0xCAFEF00D, DATA, 2, 0xCAFEF00D,
		 0xCAFEF00D, 0, 8},
	};
	for (const auto &c : cases) {
		for (const uint32_t function_code : {1u, 5u, 7u}) {
			SCOPED_TRACE(std::string(c.what) + " with function code " + std::to_string(function_code));
			const cpuop_func handler = PlaceRow(c.code);
			regs.sfc = regs.dfc = function_code;
			const int an = 8 + (c.code[0] & 7);
			regs.regs[c.gen] = c.gen_value;
			regs.regs[an] = c.an_value;
			Store(c.size, c.address, c.memory);
			handler(c.code[0]);
			EXPECT_EQ(Load(c.size, c.address), c.memory_after);
			EXPECT_EQ(regs.regs[c.gen], c.gen_after);
			EXPECT_EQ(regs.regs[an], c.an_after);
			EXPECT_EQ(Moved(), c.moved);
			EXPECT_EQ(Vector(), -1);
		}
		// In user mode: the privilege violation at the MOVES, nothing moved.
		SCOPED_TRACE(std::string(c.what) + " in user mode");
		const cpuop_func handler = PlaceRow(c.code);
		regs.s = 0;
		regs.usp = m68k_areg(7) = 0x7000;
		regs.regs[c.gen] = c.gen_value;
		Store(c.size, c.address, c.memory);
		handler(c.code[0]);
		regs.s = 1;
		EXPECT_EQ(regs.pc, VECTORS + 4 * 8);
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + STACK - 6), CODE);
		EXPECT_EQ(Load(c.size, c.address), c.memory);
		EXPECT_EQ(regs.regs[c.gen], c.gen_value);
	}
}

// The counts of CAS, CAS2 and MOVES by mode and size: CAS's destination a
// read and two writes, MOVES a read and a write whatever the direction,
// -(An) 2 more for CAS, 4 for MOVES.
TEST_F(FastSystemHandlers, CasAndMovesCounts)
{
	const struct {
		uint16_t low; // mode and register bits of the row
		uint32_t cas_b, cas_w, cas_l, moves_b, moves_w, moves_l;
	} counts[] = {
		{0x10, 12, 12, 24, 8, 8, 16},  {0x18, 12, 12, 24, 8, 8, 16},  {0x20, 14, 14, 26, 12, 12, 20},
		{0x28, 12, 12, 24, 8, 8, 16},  {0x30, 12, 12, 24, 8, 8, 16},  {0x38, 12, 12, 24, 8, 8, 16},
		{0x39, 12, 12, 24, 8, 8, 16},
	};
	for (const auto &c : counts) {
		const std::pair<uint16_t, uint32_t> rows[] = {
			{0x0AC0 | c.low, c.cas_b}, {0x0CC0 | c.low, c.cas_w}, {0x0EC0 | c.low, c.cas_l},
			{0x0E00 | c.low, c.moves_b}, {0x0E40 | c.low, c.moves_w}, {0x0E80 | c.low, c.moves_l},
		};
		for (const auto &[opcode, cycles] : rows) {
			SCOPED_TRACE(testing::Message() << std::hex << opcode);
			const cpuop_func handler = PlaceRow({opcode});
			m68k_areg(0) = DATA;
			EXPECT_EQ(handler(opcode), cycles * 256);
			EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), cycles);
		}
	}
	for (const uint16_t opcode : {0x0CFC, 0x0EFC}) {
		const cpuop_func handler = PlaceRow({opcode});
		EXPECT_EQ(handler(opcode), 12u * 256);
	}
}

// BKPT, CALLM and RTM take the illegal-instruction exception with their
// own address stacked, as an opcode without a handler does, and count 4.
TEST_F(FastSystemHandlers, BkptCallmAndRtmTakeTheIllegalInstructionExceptionAtTheirAddress)
{
	for (const uint16_t opcode : {0x484B /* BKPT #3 */, 0x06D0 /* CALLM (A0) */, 0x06FB /* CALLM (d8,PC,Xn) */,
	                              0x06C0 /* RTM D0 */, 0x06C8 /* RTM A0 */}) {
		SCOPED_TRACE(testing::Message() << std::hex << opcode);
		const cpuop_func handler = PlaceRow({opcode, 0x0000, 0x0000});
		testing::internal::CaptureStderr();
		EXPECT_EQ(handler(opcode), 4u * 256);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(Vector(), 4);
		EXPECT_EQ(StackedPc(), CODE);
	}
}

// LPSTOP (privileged): a second word other than 0x01C0 is an illegal
// instruction, a new SR without S a privilege violation, both with the
// LPSTOP's address stacked; otherwise the SR is loaded and the CPU stops
// past the instruction. 4 cycles on every path.
TEST_F(FastSystemHandlers, LpstopChecksItsSecondWordAndTheNewSr)
{
	const struct {
		uint16_t second, sr;
		bool supervisor;
		int vector; // -1: stops
	} cases[] = {
		{0x01C0, 0x2300, true, -1},
		{0x01C1, 0x2300, true, 4},
		{0x01C0, 0x0300, true, 8},
		{0x01C0, 0x2300, false, 8},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.second << " " << c.sr << " S=" << c.supervisor);
		const cpuop_func handler = PlaceRow({0xF800, c.second, c.sr}, handler_table_fast_68060);
		current_cpu_config.cpu_model = 68060;
		regs.sr = 0x2700;
		regs.s = c.supervisor ? 1 : 0;
		regs.stopped = 0;
		EXPECT_EQ(handler(0xF800), 4u * 256);
		EXPECT_EQ(Vector(), c.vector);
		if (c.vector < 0) {
			EXPECT_EQ(regs.sr, c.sr);
			EXPECT_EQ(regs.stopped, 1);
			EXPECT_EQ(Moved(), 6);
		} else {
			EXPECT_EQ(StackedPc(), CODE);
			EXPECT_EQ(regs.stopped, 0);
		}
		regs.stopped = 0;
		regs.SpecialFlags = 0;
	}
}

// The 68030 MMU rows: the extension word and the operand's address to
// mmu_op30 with the stream past the instruction; PMOVE reaches the register
// copies; a form refused with the line-F exception stacks its own address
// and leaves An; privileged; the counts of the rows.
TEST_F(FastSystemHandlers, Mmu030RowsHandTheInstructionToTheMmuDispatch)
{
	const Mmu030RegisterCopies saved = mmu030_copies;
	testing::internal::CaptureStderr();
	// PTESTR (accepted by every mode) on each row, with its count.
	const std::pair<uint16_t, uint32_t> counts[] = {{0xF000, 4}, {0xF008, 4}, {0xF010, 4},  {0xF018, 4}, {0xF020, 6},
	                                                {0xF028, 8}, {0xF030, 8}, {0xF038, 8}, {0xF039, 12}};
	for (const auto &[opcode, cycles] : counts) {
		SCOPED_TRACE(testing::Message() << std::hex << opcode);
		const cpuop_func handler = PlaceRow({opcode, 0x8200}, handler_table_fast_68030);
		m68k_areg(0) = DATA;
		mmu030_copies.mmusr = 0xFFFF;
		EXPECT_EQ(handler(opcode), cycles * 256);
		EXPECT_EQ(mmu030_copies.mmusr, 0u);
		EXPECT_EQ(m68k_areg(0), opcode == 0xF018 ? DATA + 4 : opcode == 0xF020 ? DATA - 4 : DATA);
		EXPECT_EQ(Vector(), -1);
	}
	// PMOVE (A0),TC, then PMOVE TC,(d16,A1)
	cpuop_func handler = PlaceRow({0xF010, 0x4000}, handler_table_fast_68030);
	m68k_areg(0) = DATA;
	Memory_StoreBE32(AtariMemory + DATA, 0x80C08888);
	handler(0xF010);
	EXPECT_EQ(mmu030_copies.tc, 0x80C08888u);
	EXPECT_EQ(Moved(), 4);
	handler = PlaceRow({0xF029, 0x4200, 0x0010}, handler_table_fast_68030);
	m68k_areg(1) = DATA;
	handler(0xF029);
	EXPECT_EQ(Memory_LoadBE32(AtariMemory + DATA + 0x10), 0x80C08888u);
	EXPECT_EQ(Moved(), 6);
	// PMOVE -(A0),TC and D0,TC are refused: line F at the PMOVE, A0 kept.
	for (const uint16_t opcode : {0xF020, 0xF000}) {
		handler = PlaceRow({opcode, 0x4000}, handler_table_fast_68030);
		m68k_areg(0) = DATA;
		handler(opcode);
		EXPECT_EQ(Vector(), 11) << std::hex << opcode;
		EXPECT_EQ(StackedPc(), CODE);
		EXPECT_EQ(m68k_areg(0), DATA);
	}
	// In user mode: the privilege violation at the instruction.
	handler = PlaceRow({0xF010, 0x4000}, handler_table_fast_68030);
	regs.s = 0;
	regs.usp = m68k_areg(7) = 0x7000;
	mmu030_copies.tc = 0;
	handler(0xF010);
	regs.s = 1;
	EXPECT_EQ(regs.pc, VECTORS + 4 * 8);
	EXPECT_EQ(mmu030_copies.tc, 0u);
	testing::internal::GetCapturedStderr();
	mmu030_copies = saved;
}

} // namespace
