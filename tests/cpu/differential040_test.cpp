// The 68040 and 68060 cache tables, in the prefetch and in the cycle-exact
// mode (one table serves both, each mode with its own access set), against
// the fast 68040 and 68060 tables, their reference: every row of each
// table, for several opcodes of the row, pseudo-random instruction states
// (differential_states.h) on the vector runner's plain-RAM CPU of the model
// (no FPU, no MMU). Both must leave the same registers, stacks, SR and PC,
// stop the CPU alike and leave the same value in every memory word either
// one wrote. The 68040 has no IRC, and time and bus order are not compared.
//
// One test per opcode line and model: --gtest_filter='*Differential040*Line5*'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/handlertable.h"
#include "cache040_handlers.h"
#include "differential_states.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

void CompareWithTheFastTable(const OpcodeTableEntry *table, uint32_t model, VectorFamily family, uint32_t line)
{
	const int level = model == 68060 ? CPU_LEVEL_68060 : CPU_LEVEL_68040;
	std::vector<OpcodeTableEntry> rows = table_rows::Rows(table, line << 12, (line << 12) | 0xFFF);
	if (rows.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line << ": the " << std::dec << model
		             << " cache table has no rows there";
	std::vector<State> states;
	for (const OpcodeTableEntry &row : rows)
		AddStates(row.opcode, level, states);
	printf("[   NOTE   ] line %X: %zu rows compared in %zu states\n", line, rows.size(), states.size());

	const std::vector<VectorOutcome> tested = RunAll(handler_table_matrix, family, model, states);
	const std::vector<VectorOutcome> fast = RunAll(handler_table_matrix, VectorFamily::Fast, model, states);
	const char *name = family == VectorFamily::Prefetch ? "prefetch" : "cycle-exact";
	Mismatches mismatches;
	int excused = 0;
	for (size_t i = 0; i < states.size(); i++) {
		const std::string diff = Differences(tested[i], fast[i], states[i], name);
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
	EXPECT_EQ(mismatches.count, 0) << "the " << name << " mode, of " << states.size()
	                               << " states; rows (states):" << mismatches.RowNames() << "\nthe first ones:\n"
	                               << mismatches.report;
}

class Differential040 : public testing::TestWithParam<int> {};

TEST_P(Differential040, The68040TableMatchesTheFastOne)
{
	for (VectorFamily family : {VectorFamily::Prefetch, VectorFamily::CycleExact})
		CompareWithTheFastTable(handler_table_cache040_68040, 68040, family, static_cast<uint32_t>(GetParam()));
}

TEST_P(Differential040, The68060TableMatchesTheFastOne)
{
	for (VectorFamily family : {VectorFamily::Prefetch, VectorFamily::CycleExact})
		CompareWithTheFastTable(handler_table_cache040_68060, 68060, family, static_cast<uint32_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Lines, Differential040, testing::Range(0, 16), [](const testing::TestParamInfo<int> &info) {
	static constexpr char digits[] = "0123456789ABCDEF";
	return std::string("Line") + digits[info.param];
});

} // namespace
