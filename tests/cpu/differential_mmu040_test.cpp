// The 68040 MMU table against the fast 68040 table, its reference: every
// row, for several opcodes of the row, the pseudo-random instruction states
// of the differential tests (differential_states.h) on the vector runner's
// plain-RAM 68040, once with the MMU model and translation off (every
// access through the MMU's access functions, reaching memory untranslated)
// and once on the fast table. Both must leave the same registers, stacks,
// SR and PC, stop the CPU alike and leave the same value in every memory
// word either one wrote; time is not compared. A DBcc to an odd target
// faults with PC at the target, as on the 68040 cache table.
//
// One test per opcode line: --gtest_filter='*DifferentialMmu040*Line5*'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/handlertable.h"
#include "differential_states.h"
#include "mmu040_handlers.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

// The matrix with the 68040 MMU slot holding the table.
HandlerTableMatrix &MatrixWithTheTable()
{
	static const OpcodeTableEntry *rows[HANDLER_LEVELS * HANDLER_MODES];
	std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), rows);
	rows[CPU_LEVEL_68040 * HANDLER_MODES + HANDLER_MODE_MMU] = handler_table_mmu040_68040;
	return reinterpret_cast<HandlerTableMatrix &>(rows);
}

class DifferentialMmu040 : public testing::TestWithParam<int> {};

TEST_P(DifferentialMmu040, TheTableMatchesTheFastOneWithTranslationOff)
{
	const uint32_t line = static_cast<uint32_t>(GetParam());
	std::vector<OpcodeTableEntry> rows = table_rows::Rows(handler_table_mmu040_68040, line << 12, (line << 12) | 0xFFF);
	if (rows.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line << ": the table has no rows there";
	std::vector<State> states;
	for (const OpcodeTableEntry &row : rows)
		AddStates(row.opcode, CPU_LEVEL_68040, states);
	printf("[   NOTE   ] line %X: %zu rows compared in %zu states\n", line, rows.size(), states.size());

	const std::vector<VectorOutcome> tested = RunAll(MatrixWithTheTable(), VectorFamily::Mmu, 68040, states);
	const std::vector<VectorOutcome> fast = RunAll(handler_table_matrix, VectorFamily::Fast, 68040, states);
	Mismatches mismatches;
	int excused = 0;
	for (size_t i = 0; i < states.size(); i++) {
		const std::string diff = Differences(tested[i], fast[i], states[i], "MMU");
		if (diff.empty())
			continue;
		if (OddDbccTargetFault(states[i], tested[i])) {
			excused++;
			continue;
		}
		mismatches.Add(states[i], diff);
	}
	if (excused != 0)
		testing::Test::RecordProperty("not_compared", std::to_string(excused) +
		                                                  " states: DBcc to an odd target, whose fault the fast "
		                                                  "DBcc takes with PC on the DBcc");
	EXPECT_EQ(mismatches.count, 0) << "of " << states.size() << " states; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

INSTANTIATE_TEST_SUITE_P(Lines, DifferentialMmu040, testing::Range(0, 16),
                         [](const testing::TestParamInfo<int> &info) {
	                         static constexpr char digits[] = "0123456789ABCDEF";
	                         return std::string("Line") + digits[info.param];
                         });

} // namespace
