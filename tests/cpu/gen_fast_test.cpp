// The generated fast tables: one per CPU level, their rows, the row format
// of each level and which handlers the levels share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fast_handlers.h"
#include "memory.h"
#include "prefetch000_handlers.h"
#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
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
	const size_t counts[] = {1541, 1552, 1827, 1836, 1867, 1870};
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
	// MOVES-less rows, the 68010's and so on).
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
			EXPECT_NE(rows[i].handler, handler_fast_unwritten) << std::hex << rows[i].opcode;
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
			EXPECT_NE(row->handler, handler_fast_unwritten) << level << std::hex << " " << opcode;
		}
		for (uint16_t opcode : {0xF408, 0xF418, 0xF438, 0xF500, 0xF600, 0xF620}) {
			const OpcodeTableEntry *row = RowOf(kFastTables[level], opcode);
			EXPECT_EQ(row != nullptr, level >= 4) << level << std::hex << " " << opcode;
			if (row != nullptr) {
				EXPECT_NE(row->handler, handler_fast_unwritten) << level << std::hex << " " << opcode;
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
// so on (1870 in all).
TEST(FastTables, ShareGroupsOfEveryRow)
{
	std::map<std::string, int> histogram;
	for (const OpcodeTableEntry &row : Rows(handler_table_fast_68060)) {
		const std::string group = ShareGroup(row.opcode);
		histogram[group]++;
		EXPECT_EQ(group, ExpectedShareGroup(row.opcode)) << std::hex << row.opcode;
	}
	const std::map<std::string, int> published = {
		{"012345", 1124},      {"2345", 275},   {"01 | 2345", 244}, {"0 | 12345", 141},
		{"0 | 1 | 2345", 20},  {"12345", 10},   {"0123 | 45", 11},  {"1 | 2345", 1},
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
// any other format, A7 past the first four words.
TEST_F(FastFaults, RteFramesByFormat)
{
	const struct {
		int level;
		std::vector<uint16_t> stack; // from A7 = $7000 up
		uint32_t pc, sp;
	} cases[] = {
		{2, {0x2700, 0x0000, 0x3000, 0x2018, 0x0000, 0x1234}, 0x3000, 0x700C},           // format 2
		{1, {0x2700, 0x0000, 0x3000, 0xB008}, 0x3000, 0x705C},                           // format $B
		{4, {0x2700, 0x0000, 0x3000, 0x7008}, 0x3000, 0x703C},                           // format 7
		{2, {0x2700, 0x0000, 0x5000, 0x1000, 0x2700, 0x0000, 0x3000, 0x0000}, 0x3000, 0x7010}, // throwaway
		{2, {0x2700, 0x0000, 0x3000, 0x3000}, 0x4100, 0},                               // format 3: error
		{1, {0x2700, 0x0000, 0x3000, 0x8000}, 0x4100, 0},                               // format 8: error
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
		} else { // the format error's frame, below A7 + 8
			EXPECT_EQ(m68k_areg(7), 0x7008u - 8);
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
