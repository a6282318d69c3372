// The prefetch and the cycle-exact 68020 handler tables against the fast
// 68020 table, their reference, and the prefetch and the cycle-exact 68030
// tables against the fast 68030 table. Every row of each table runs, for several opcodes of
// the row, pseudo-random instruction states (fixed seeds) on both tables: one instruction on the vector runner's
// plain-RAM 68020 or 68030 (no FPU, no MMU), over a background of random memory
// whose vector table leads each exception to a handler address of its own.
// Both must leave the same D0-D7, A0-A6, USP, ISP, MSP, SR and PC, stop the
// CPU alike and leave the same value in every memory word either one
// wrote, and the buffered table's IRC must be the word at the new PC.
// Time and bus order are not compared.
//
// One test per opcode line, so the developer of a family runs only its
// line: --gtest_filter='*Differential020*Line5*' (the 68030:
// '*Differential030*Line5*'). The states of a row do
// not depend on the other rows, so a line's states are the same alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/handlertable.h"
#include "ce020_handlers.h"
#include "differential_states.h"
#include "prefetch020_handlers.h"
#include "prefetch030_handlers.h"
#include "ce030_handlers.h"
#include "mmu030_handlers.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

// The differences of the shared comparison, and the next instruction's
// first word: one the instruction itself wrote after prefetching it is
// stale on the 68020 and 68030 too. STOP fetches none: the exception that ends the
// stopped state refills.
std::string Differences020(const VectorOutcome &p, const VectorOutcome &f, const State &st, const char *name,
                           bool prefetched = true)
{
	std::string text = Differences(p, f, st, name);
	if (prefetched && !(p.pc & 1) && !Wrote(p, p.pc) && !p.stopped) {
		const uint16_t at_pc = WordAfter(p, st, p.pc);
		if (p.irc != at_pc) {
			char line[120];
			snprintf(line, sizeof(line), "    IRC $%04X on the %s table, the word at the new PC $%04X\n", p.irc, name,
			         at_pc);
			text += line;
		}
	}
	return text;
}

// The table of `family` (prefetch or cycle-exact) for `model`, in its slot
// of a copy of the matrix.
struct Table020 {
	const char *name;
	VectorFamily family;
	const OpcodeTableEntry *rows;
	uint32_t model = 68020;
};

void CompareWithTheFastTable(const Table020 &table, uint32_t line)
{
	std::vector<OpcodeTableEntry> rows = table_rows::Rows(table.rows, line << 12, (line << 12) | 0xFFF);
	if (rows.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line << ": the " << std::dec << table.model << " "
		             << table.name << " table has no rows there";
	const int level = static_cast<int>(table.model - 68000) / 10;
	std::vector<State> states;
	for (const OpcodeTableEntry &row : rows)
		AddStates(row.opcode, level, states);
	printf("[   NOTE   ] line %X: %zu rows compared in %zu states\n", line, rows.size(), states.size());

	const OpcodeTableEntry *slots[HANDLER_LEVELS * HANDLER_MODES];
	std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots);
	slots[level * HANDLER_MODES + VectorRun_FamilyMode(table.family)] = table.rows;
	const std::vector<VectorOutcome> tested = RunAll(slots, table.family, table.model, states);
	const std::vector<VectorOutcome> fast = RunAll(handler_table_matrix, VectorFamily::Fast, table.model, states);
	Mismatches mismatches;
	int excused = 0;
	for (size_t i = 0; i < states.size(); i++) {
		const bool mmu = table.family == VectorFamily::Mmu;
		const std::string diff = Differences020(tested[i], fast[i], states[i], table.name, !mmu);
		if (diff.empty())
			continue;
		// With its MMU the 68030 stacks the short bus-fault frame (format
		// $A) for an address error where it stacks the long one without;
		// its MMU instructions change the translation, which the fast
		// table's only copy.
		if (mmu && (tested[i].address_error || (states[i].row >= 0xF000 && states[i].row <= 0xF03F))) {
			excused++;
			continue;
		}
		// The fast tables' one RTE of the 68010-68060 takes back the 68040's
		// formats 4 and 7, which a 68020 or 68030 refuses with a format
		// error; of another format the fast RTE pops four words before
		// that error, the 68030's leaves the frame.
		if (states[i].row == 0x4E73 && tested[i].pc == HANDLERS + 8 * 14) {
			excused++;
			continue;
		}
		if (OddDbccTargetFault(states[i], tested[i])) {
			excused++;
			continue;
		}
		mismatches.Add(states[i], diff);
	}
	if (excused != 0)
		testing::Test::RecordProperty("not_compared", std::to_string(excused) +
		                                                  " states: RTE of a frame the table refuses with a format "
		                                                  "error, which the fast RTE takes back or pops otherwise; "
		                                                  "DBcc to an odd target, whose fault the fast DBcc "
		                                                  "takes with PC on the DBcc; on the MMU table an "
		                                                  "address error's frame and the MMU instructions");
	EXPECT_EQ(mismatches.count, 0) << "of " << states.size() << " states; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

class Differential020 : public testing::TestWithParam<int> {};

TEST_P(Differential020, PrefetchTableMatchesTheFastOne)
{
	CompareWithTheFastTable({"prefetch", VectorFamily::Prefetch, handler_table_prefetch020_68020},
	                        static_cast<uint32_t>(GetParam()));
}

TEST_P(Differential020, CycleExactTableMatchesTheFastOne)
{
	CompareWithTheFastTable({"cycle-exact", VectorFamily::CycleExact, handler_table_ce020_68020},
	                        static_cast<uint32_t>(GetParam()));
}

std::string LineName(const testing::TestParamInfo<int> &info)
{
	static constexpr char digits[] = "0123456789ABCDEF";
	return std::string("Line") + digits[info.param];
}

INSTANTIATE_TEST_SUITE_P(Lines, Differential020, testing::Range(0, 16), LineName);

class Differential030 : public testing::TestWithParam<int> {};

TEST_P(Differential030, PrefetchTableMatchesTheFastOne)
{
	CompareWithTheFastTable({"prefetch", VectorFamily::Prefetch, handler_table_prefetch030_68030, 68030},
	                        static_cast<uint32_t>(GetParam()));
}

TEST_P(Differential030, CycleExactTableMatchesTheFastOne)
{
	CompareWithTheFastTable({"cycle-exact", VectorFamily::CycleExact, handler_table_ce030_68030, 68030},
	                        static_cast<uint32_t>(GetParam()));
}

// The 68030 MMU table with the MMU on and every address translated to
// itself (so the accesses go through the ATC and the page-crossing forms).
TEST_P(Differential030, MmuTableMatchesTheFastOne)
{
	CompareWithTheFastTable({"MMU", VectorFamily::Mmu, handler_table_mmu030_68030, 68030},
	                        static_cast<uint32_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Lines, Differential030, testing::Range(0, 16), LineName);

} // namespace
