// The alternate fast and the alternate indirect-access handler tables (the
// translation-cache columns 1 and 2 of the matrix, which the configuration
// never selects): their rows, the handlers each table holds and their
// names, the four duplicates of the alternate fast 68000 table, and that
// both sets are the fast back-end's handlers: the alternate fast set the
// fast tables' text under its own names, the alternate indirect set the
// same operations with the stream read through the banks and the data
// through the access set.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cpu/handlertable.h"
#include "cpu/mnemonics.h"
#include "altfast_handlers.h"
#include "altindirect_handlers.h"
#include "fast_handlers.h"
#include "generated_output.h"
#include "table_rows.h"

namespace {

constexpr int MODELS[6] = {68000, 68010, 68020, 68030, 68040, 68060};
// The 68010: 1552 rows and the 21 of MOVES, which came with the 68010.
constexpr size_t ROWS[6] = {1541, 1573, 1827, 1836, 1867, 1870};

const OpcodeTableEntry *const FAST[6] = {handler_table_fast_68000, handler_table_fast_68010, handler_table_fast_68020,
                                         handler_table_fast_68030, handler_table_fast_68040, handler_table_fast_68060};
const OpcodeTableEntry *const ALTFAST[6] = {handler_table_altfast_68000, handler_table_altfast_68010,
                                            handler_table_altfast_68020, handler_table_altfast_68030,
                                            handler_table_altfast_68040, handler_table_altfast_68060};
const OpcodeTableEntry *const ALTINDIRECT[6] = {handler_table_altindirect_68000, handler_table_altindirect_68010,
                                                handler_table_altindirect_68020, handler_table_altindirect_68030,
                                                handler_table_altindirect_68040, handler_table_altindirect_68060};
const OpcodeTableEntry *const DUPLICATES[4] = {handler_table_altfast_68000_dup1, handler_table_altfast_68000_dup2,
                                               handler_table_altfast_68000_dup3, handler_table_altfast_68000_dup4};

const OpcodeTableEntry *Row(const OpcodeTableEntry *table, uint32_t opcode)
{
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if (row->opcode == opcode)
			return row;
	return nullptr;
}

// The handler names of a generated table file, in row order, with opcodes.
std::vector<std::pair<uint16_t, std::string>> RowNames(const std::string &file)
{
	std::vector<std::pair<uint16_t, std::string>> rows;
	const std::string text = GeneratedFile(file);
	static const std::regex row(R"(\t\{(handler_\w+), 0x([0-9a-f]{4}),)");
	for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
		rows.push_back({static_cast<uint16_t>(std::stoul((*it)[2], nullptr, 16)), (*it)[1]});
	return rows;
}

// Handler name -> the tables (by file suffix) whose rows point at it.
std::map<std::string, std::set<std::string>> TablesOfHandlers(const std::string &set,
                                                              const std::vector<std::string> &tables)
{
	std::map<std::string, std::set<std::string>> of;
	for (const std::string &table : tables)
		for (const auto &[opcode, name] : RowNames(set + "_table_" + table + ".cpp"))
			of[name].insert(table);
	return of;
}

// Every table ends in an all-zero row, its rows ascend strictly, and each
// row has the opcode, length and branch kind of the fast table's row of the
// level, and its positions where both tables count them alike.
TEST(AlternateTables, RowsAreTheFastTablesRows)
{
	for (const auto *set : {ALTFAST, ALTINDIRECT}) {
		for (int level = 0; level < 6; level++) {
			SCOPED_TRACE(std::string(set == ALTFAST ? "altfast " : "altindirect ") + std::to_string(MODELS[level]));
			const std::vector<OpcodeTableEntry> rows = table_rows::Rows(set[level]);
			const std::vector<OpcodeTableEntry> fast = table_rows::Rows(FAST[level]);
			ASSERT_EQ(rows.size(), ROWS[level]);
			ASSERT_EQ(fast.size(), rows.size());
			const OpcodeTableEntry &end = set[level][rows.size()];
			EXPECT_TRUE(end.handler == nullptr && end.opcode == 0 && end.length == 0 && end.disp1 == 0 &&
			            end.disp2 == 0 && end.branch == 0);
			for (size_t i = 0; i < rows.size(); i++) {
				if (i > 0) {
					EXPECT_LT(rows[i - 1].opcode, rows[i].opcode);
				}
				EXPECT_EQ(rows[i].opcode, fast[i].opcode);
				EXPECT_EQ(rows[i].length, fast[i].length) << Hex(rows[i].opcode);
				EXPECT_EQ(rows[i].branch, fast[i].branch) << Hex(rows[i].opcode);
				if (level < 2) {
					EXPECT_EQ(rows[i].disp1, fast[i].disp1) << Hex(rows[i].opcode);
					EXPECT_EQ(rows[i].disp2, fast[i].disp2) << Hex(rows[i].opcode);
				} else if ((rows[i].opcode & 0xF000) == 0xF000) {
					// Line F: no fixed length, so no positions either.
					EXPECT_EQ(rows[i].length, -1) << Hex(rows[i].opcode);
					EXPECT_EQ(rows[i].disp1 | rows[i].disp2, 0) << Hex(rows[i].opcode);
				} else if (Row(handler_table_fast_68000, rows[i].opcode) != nullptr &&
				           Row(handler_table_fast_68000, rows[i].opcode)->disp2 != 0) {
					// Both operands indexed (MOVE): the destination's index word
					// follows the source's, which the 68020+ length leaves out.
					EXPECT_EQ(rows[i].disp1, rows[i].length) << Hex(rows[i].opcode);
					EXPECT_EQ(rows[i].disp2, rows[i].length) << Hex(rows[i].opcode);
				} else {
					EXPECT_EQ(rows[i].disp1, fast[i].disp1) << Hex(rows[i].opcode);
					EXPECT_EQ(rows[i].disp2, fast[i].disp2) << Hex(rows[i].opcode);
				}
			}
		}
	}
}

// Column 1 holds the alternate fast tables, column 2 the alternate
// indirect-access ones; the duplicates are in no slot.
TEST(AlternateTables, FillTheTranslationCacheColumns)
{
	for (int level = 0; level < 6; level++) {
		EXPECT_EQ(handler_table_matrix[level * HANDLER_MODES + HANDLER_MODE_JIT], ALTFAST[level]) << level;
		EXPECT_EQ(handler_table_matrix[level * HANDLER_MODES + HANDLER_MODE_JIT_ALT], ALTINDIRECT[level]) << level;
	}
	for (const OpcodeTableEntry *slot : handler_table_matrix)
		for (const OpcodeTableEntry *duplicate : DUPLICATES)
			EXPECT_NE(slot, duplicate);
}

// The rows whose handlers the tables name apart, with their fields.
TEST(AlternateTables, NamedRows)
{
	const struct {
		const OpcodeTableEntry *table;
		uint16_t opcode;
		cpuop_func handler;
		int length, disp1, disp2, branch;
	} cases[] = {
		// BRA with byte 0xFF: the odd target on the 68000/68010, a 32-bit displacement above
		{handler_table_altfast_68000, 0x60FF, handler_altfast_60ff_010, 2, 0, 0, 0},
		{handler_table_altfast_68010, 0x60FF, handler_altfast_60ff_010, 2, 0, 0, 0},
		{handler_table_altfast_68020, 0x60FF, handler_altfast_60ff, 6, 0, 0, 1},
		{handler_table_altfast_68000, 0x61FF, handler_altfast_61ff_010, 2, 0, 0, 1},
		{handler_table_altfast_68060, 0x61FF, handler_altfast_61ff, 6, 0, 0, 1},
		// CLR.B (d8,A0,Xn): the 68000's own, the 68010's brief index, the full format
		{handler_table_altfast_68000, 0x4230, handler_altfast_4230_000, 4, 4, 0, 0},
		{handler_table_altfast_68010, 0x4230, handler_altfast_4230_brief, 4, 4, 0, 0},
		{handler_table_altfast_68020, 0x4230, handler_altfast_4230, 2, 2, 0, 0},
		{handler_table_altfast_68000_dup2, 0x4230, handler_altfast_dup2_4230, 4, 4, 0, 0},
		// MOVE.B (d8,A0,Xn),(d8,A0,Xn)
		{handler_table_altfast_68000, 0x11B0, handler_altfast_11b0_brief, 6, 6, 4, 0},
		{handler_table_altfast_68030, 0x11B0, handler_altfast_11b0, 2, 2, 2, 0},
		// TAS Dn, the decimal operations of the 68040/68060, RTS
		{handler_table_altfast_68010, 0x4AC0, handler_altfast_4ac0_010, 2, 0, 0, 0},
		{handler_table_altfast_68020, 0x4AC0, handler_altfast_4ac0, 2, 0, 0, 0},
		{handler_table_altfast_68030, 0xC100, handler_altfast_c100, 2, 0, 0, 0},
		{handler_table_altfast_68040, 0xC100, handler_altfast_c100_040, 2, 0, 0, 0},
		{handler_table_altfast_68000, 0x4E75, handler_altfast_4e75, 2, 0, 0, 1},
		// CAS.W Dc,Du,(xxx).L; MOVES.L (d8,An,Xn)
		{handler_table_altfast_68020, 0x0CF9, handler_altfast_0cf9, 8, 0, 0, 0},
		{handler_table_altfast_68020, 0x0EB0, handler_altfast_0eb0, 4, 2, 0, 0},
		{handler_table_altindirect_68020, 0x0CF9, handler_altindirect_0cf9, 8, 0, 0, 0},
		{handler_table_altindirect_68020, 0x0EB0, handler_altindirect_0eb0, 4, 2, 0, 0},
		// The alternate indirect set: shared, 68000-68030 decimal, 68000/68010 and 68000 handlers
		{handler_table_altindirect_68000, 0x4200, handler_altindirect68000_4200, 2, 0, 0, 0},
		{handler_table_altindirect_68010, 0x4200, handler_altindirect_4200, 2, 0, 0, 0},
		{handler_table_altindirect_68000, 0x4230, handler_altindirect68000_4230, 4, 4, 0, 0},
		{handler_table_altindirect_68010, 0x4230, handler_altindirect000_4230, 4, 4, 0, 0},
		{handler_table_altindirect_68060, 0x4230, handler_altindirect_4230, 2, 2, 0, 0},
		{handler_table_altindirect_68010, 0x4830, handler_altindirect000_4830, 4, 4, 0, 0},
		{handler_table_altindirect_68030, 0x4830, handler_altindirect030_4830, 2, 2, 0, 0},
		{handler_table_altindirect_68040, 0x4830, handler_altindirect_4830, 2, 2, 0, 0},
		{handler_table_altindirect_68000, 0xC100, handler_altindirect030_c100, 2, 0, 0, 0},
		{handler_table_altindirect_68060, 0xC100, handler_altindirect_c100, 2, 0, 0, 0},
		{handler_table_altindirect_68000, 0x60FF, handler_altindirect000_60ff, 2, 0, 0, 0},
		{handler_table_altindirect_68020, 0x60FF, handler_altindirect_60ff, 6, 0, 0, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(Hex(c.opcode));
		const OpcodeTableEntry *row = Row(c.table, c.opcode);
		ASSERT_NE(row, nullptr);
		EXPECT_EQ(row->handler, c.handler);
		EXPECT_EQ(row->length, c.length);
		EXPECT_EQ(row->disp1, c.disp1);
		EXPECT_EQ(row->disp2, c.disp2);
		EXPECT_EQ(row->branch, c.branch);
	}
}

// The handlers by the tables that hold them: the alternate fast set's
// groups (the duplicates counted with the 68000 table where they hold the
// same handler), and the alternate indirect set's four groups per table.
TEST(AlternateTables, HandlerGroups)
{
	const std::vector<std::string> main = {"68000", "68010", "68020", "68030", "68040", "68060"};
	std::vector<std::string> all = main;
	for (int n = 1; n <= 4; n++)
		all.push_back("68000_dup" + std::to_string(n));
	const auto fast_of = TablesOfHandlers("altfast", all);
	// MOVES came with the 68010: its three indexed forms have a 68010
	// handler of their own besides the 68020's (2921 before), and its other
	// 18 move from the 68020's groups to the 68010's.
	EXPECT_EQ(fast_of.size(), 2924u);
	const std::set<std::string> dups = {"68000_dup1", "68000_dup2", "68000_dup3", "68000_dup4"};
	auto with = [&](std::set<std::string> tables, bool duplicates) {
		if (duplicates)
			tables.insert(dups.begin(), dups.end());
		return tables;
	};
	std::map<std::set<std::string>, int> groups;
	for (const auto &[name, tables] : fast_of)
		groups[tables]++;
	const std::pair<std::set<std::string>, int> expected[] = {
		{with({"68000", "68010", "68020", "68030", "68040", "68060"}, true), 1124},
		{with({"68020", "68030", "68040", "68060"}, false), 522},           // 540 before MOVES on the 68010
		{with({"68010", "68020", "68030", "68040", "68060"}, false), 169}, // 151 before
		{with({"68000", "68010"}, true), 245},
		{with({"68010"}, false), 24},                                       // 21 before
		{with({"68000", "68010", "68020", "68030"}, true), 11},
		{with({"68020", "68030"}, false), 1},
		{with({"68030", "68040", "68060"}, false), 9},
		{with({"68040", "68060"}, false), 43},
		{with({"68060"}, false), 3},
		{with({"68000"}, true), 8},
		{with({"68000"}, false), 153},
		{{"68000_dup1"}, 153}, {{"68000_dup2"}, 153}, {{"68000_dup3"}, 153}, {{"68000_dup4"}, 153},
	};
	int listed = 0;
	for (const auto &[tables, count] : expected) {
		std::string which;
		for (const std::string &t : tables)
			which += t + " ";
		EXPECT_EQ(groups[tables], count) << which;
		listed += count;
	}
	EXPECT_EQ(listed, 2924);

	// The alternate indirect set: shared, decimal (68000-68030), 68000/68010 and 68000 handlers
	const auto indirect_of = TablesOfHandlers("altindirect", main);
	// With MOVES on the 68010 (2309, 1275 and 266 before).
	EXPECT_EQ(indirect_of.size(), 2312u);
	const int per_table[6][4] = {{1124, 11, 245, 161}, {1293, 11, 269, 0}, {1815, 12, 0, 0},
	                             {1824, 12, 0, 0},     {1867, 0, 0, 0},    {1870, 0, 0, 0}};
	const char *const prefixes[4] = {"handler_altindirect_", "handler_altindirect030_", "handler_altindirect000_",
	                                 "handler_altindirect68000_"};
	for (int level = 0; level < 6; level++) {
		int counts[4] = {};
		for (const auto &[opcode, name] : RowNames("altindirect_table_" + main[level] + ".cpp"))
			for (int g = 0; g < 4; g++)
				if (name.rfind(prefixes[g], 0) == 0 && name.size() == std::string(prefixes[g]).size() + 4)
					counts[g]++;
		for (int g = 0; g < 4; g++)
			EXPECT_EQ(counts[g], per_table[level][g]) << main[level] << " " << prefixes[g];
	}
	// The 68060 table holds exactly the shared handlers, each of them.
	int shared = 0;
	for (const auto &[name, tables] : indirect_of)
		if (name.rfind(prefixes[0], 0) == 0) {
			shared++;
			EXPECT_TRUE(tables.count("68060")) << name;
		}
	EXPECT_EQ(shared, 1870);
}

// Each duplicate has the 68000 table's rows; only its CLR, Scc and RTE rows
// point at its own copies, which no other table holds and whose text is
// that of the 68000 table's handler.
TEST(AlternateTables, DuplicatesOfThe68000Table)
{
	const std::vector<OpcodeTableEntry> original = table_rows::Rows(handler_table_altfast_68000);
	const auto names = RowNames("altfast_table_68000.cpp");
	for (int n = 0; n < 4; n++) {
		SCOPED_TRACE("duplicate " + std::to_string(n + 1));
		const std::vector<OpcodeTableEntry> rows = table_rows::Rows(DUPLICATES[n]);
		const auto dup_names = RowNames("altfast_table_68000_dup" + std::to_string(n + 1) + ".cpp");
		ASSERT_EQ(rows.size(), 1541u);
		ASSERT_EQ(dup_names.size(), 1541u);
		int own = 0;
		for (size_t i = 0; i < rows.size(); i++) {
			EXPECT_EQ(rows[i].opcode, original[i].opcode);
			EXPECT_EQ(rows[i].length, original[i].length);
			EXPECT_EQ(rows[i].disp1, original[i].disp1);
			EXPECT_EQ(rows[i].disp2, original[i].disp2);
			EXPECT_EQ(rows[i].branch, original[i].branch);
			const int mnemonic = table_rows::Decoded()[rows[i].opcode].mnemonic;
			const bool copied = mnemonic == MN_CLR || mnemonic == MN_Scc || mnemonic == MN_RTE;
			if (!copied) {
				EXPECT_EQ(rows[i].handler, original[i].handler) << Hex(rows[i].opcode);
				continue;
			}
			own++;
			EXPECT_NE(rows[i].handler, original[i].handler) << Hex(rows[i].opcode);
			const std::string copy = dup_names[i].second;
			EXPECT_EQ(copy, "handler_altfast_dup" + std::to_string(n + 1) + "_" + Hex(rows[i].opcode));
			const std::string file = "altfast_line" + Hex(rows[i].opcode >> 12).substr(3) + ".cpp";
			EXPECT_EQ(Body(file, copy), Body(file, names[i].second)) << copy;
			for (const OpcodeTableEntry *other : {handler_table_altfast_68000, handler_table_altfast_68010})
				EXPECT_NE(Row(other, rows[i].opcode)->handler, rows[i].handler);
		}
		EXPECT_EQ(own, 153);
	}
}

// The alternate fast handlers are the fast tables' text, row for row, under
// their own names; the alternate indirect ones are the same with the stream
// through the banks and the data through the access set, and never reach
// memory in another way.
TEST(AlternateTables, HandlersAreTheFastBackEndsText)
{
	const std::vector<std::pair<std::string, std::string>> swaps = {
		{"fast_word(", "altindirect_word("}, {"m68k_ea_indexed_fast(", "m68k_ea_indexed("},
		{"get_", "x_get_"}, {"put_", "x_put_"}};
	auto indirect_text = [&](std::string line) {
		std::string out;
		for (size_t i = 0; i < line.size();) {
			bool swapped = false;
			for (const auto &[from, to] : swaps)
				if (line.compare(i, from.size(), from) == 0 && (i == 0 || !(isalnum(line[i - 1]) || line[i - 1] == '_'))) {
					out += to;
					i += from.size();
					swapped = true;
					break;
				}
			if (!swapped)
				out += line[i++];
		}
		// The indexed address from the access set's stream takes a slot argument.
		const std::regex indexed(R"(m68k_ea_indexed\((m68k_areg\(\w+\)|fast_pc\(\))\))");
		return std::regex_replace(out, indexed, "m68k_ea_indexed($1, 0)");
	};
	for (int level = 0; level < 6; level++) {
		const std::string model = std::to_string(MODELS[level]);
		const auto fast = RowNames("fast_table_" + model + ".cpp");
		const auto alternate = RowNames("altfast_table_" + model + ".cpp");
		const auto indirect = RowNames("altindirect_table_" + model + ".cpp");
		ASSERT_EQ(fast.size(), alternate.size());
		ASSERT_EQ(fast.size(), indirect.size());
		for (size_t i = 0; i < fast.size(); i++) {
			const std::string line = Hex(fast[i].first >> 12).substr(3);
			std::vector<std::string> body = Body("fast_line" + line + ".cpp", fast[i].second);
			ASSERT_FALSE(body.empty()) << fast[i].second;
			// The alternate sets' DBcc takes an odd target's fault with the stream on the target.
			if ((fast[i].first & 0xF0F8) == 0x50C8 && fast[i].first != 0x50C8) {
				const auto odd = std::find(body.begin(), body.end(), "if (target & 1) {");
				ASSERT_NE(odd, body.end()) << fast[i].second;
				body.insert(odd + 1, "fast_branch(target);");
			}
			EXPECT_EQ(Body("altfast_line" + line + ".cpp", alternate[i].second), body) << alternate[i].second;
			std::vector<std::string> expected;
			for (const std::string &statement : body)
				expected.push_back(indirect_text(statement));
			EXPECT_EQ(Body("altindirect_line" + line + ".cpp", indirect[i].second), expected) << indirect[i].second;
		}
	}
	// Nothing of the indirect set reads the stream in place or memory through the banks directly.
	const std::regex direct(R"((^|[^\w])(fast_word|m68k_host_\w+|m68k_ea_indexed_fast|get_(byte|word|long|bitfield)|put_(byte|word|long|bitfield))\()");
	for (const char *line : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"}) {
		const std::string text = GeneratedFile(std::string("altindirect_line") + line + ".cpp");
		ASSERT_FALSE(text.empty()) << line;
		std::smatch found;
		EXPECT_FALSE(std::regex_search(text, found, direct)) << "line " << line << ": " << found.str();
	}
}

} // namespace
