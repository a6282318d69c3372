// The generated fast tables: one per CPU level, their rows, the row format
// of each level and which handlers the levels share.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "fast_handlers.h"
#include "prefetch000_handlers.h"
#include "cpu/handlertable.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"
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

// Which handlers the tables share: a form written alike at every level has
// one handler in every table that has it; the forms whose 68000 and 68010
// behaviour differ (CLR, Scc and MOVE from SR on memory, RTE) have one for
// the 68000 and another from the 68010 on, and the indexed forms one for
// the 68000/68010 brief format and another for the 68020-68060.
TEST(FastTables, SharedHandlersAndTheLevelsThatDiffer)
{
	for (const OpcodeTableEntry &row : Rows(handler_table_fast_68060)) {
		std::set<cpuop_func> handlers;
		bool everywhere = true;
		for (const OpcodeTableEntry *table : kFastTables) {
			const OpcodeTableEntry *r = RowOf(table, row.opcode);
			everywhere = everywhere && r != nullptr && r->handler != handler_fast_unwritten;
			if (r != nullptr && r->handler != handler_fast_unwritten)
				handlers.insert(r->handler);
		}
		const int m = Decoded()[row.opcode].mnemonic;
		const bool differs_000 = m == MN_CLR || m == MN_Scc || m == MN_RTE || (m == MN_MVSR2 && row.opcode < 0x4200);
		if (!everywhere)
			continue;
		if (Indexed(row.opcode) && !differs_000 && m != MN_TAS) {
			EXPECT_EQ(handlers.size(), 2u) << std::hex << row.opcode;
			EXPECT_EQ(RowOf(handler_table_fast_68000, row.opcode)->handler,
			          RowOf(handler_table_fast_68010, row.opcode)->handler) << std::hex << row.opcode;
		} else if (!Indexed(row.opcode) && !differs_000 && m != MN_TAS) {
			EXPECT_EQ(handlers.size(), 1u) << std::hex << row.opcode;
		}
		// The 68020-68060 share every handler the families write alike.
		for (int level = 3; level < 6; level++)
			EXPECT_EQ(RowOf(kFastTables[level], row.opcode)->handler,
			          RowOf(handler_table_fast_68020, row.opcode)->handler) << level << std::hex << " " << row.opcode;
	}
}

// The fast mode's slot of each level holds that level's fast table.
TEST(FastTables, FillTheFastColumnOfTheMatrix)
{
	for (int level = 0; level < 6; level++)
		EXPECT_EQ(handler_table_matrix[level * HANDLER_MODES + HANDLER_MODE_FAST], kFastTables[level]) << level;
}

} // namespace
