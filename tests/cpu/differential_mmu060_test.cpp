// The 68060 MMU table against the fast 68060 table, its reference: every
// row, for several opcodes of the row, pseudo-random instruction states
// (differential_states.h) on the vector runner's plain-RAM 68060 with its
// MMU configured and translation off. Both must leave the same registers,
// stacks, SR and PC, stop the CPU alike and leave the same value in every
// memory word either one wrote; time and bus order are not compared.
//
// One test per opcode line: --gtest_filter='*DifferentialMmu060*Line5*'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "differential_states.h"
#include "mmu060_table.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

class DifferentialMmu060 : public testing::TestWithParam<int> {};

TEST_P(DifferentialMmu060, TheTableMatchesTheFastOne)
{
	const uint32_t line = static_cast<uint32_t>(GetParam());
	const std::vector<OpcodeTableEntry> rows =
		table_rows::Rows(handler_table_mmu060_68060, line << 12, (line << 12) | 0xFFF);
	if (rows.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line << ": the table has no rows there";
	std::vector<State> states;
	for (const OpcodeTableEntry &row : rows)
		AddStates(row.opcode, CPU_LEVEL_68060, states);
	printf("[   NOTE   ] line %X: %zu rows compared in %zu states\n", line, rows.size(), states.size());

	const std::vector<VectorOutcome> tested = RunAll(mmu060_table::Matrix(), VectorFamily::Mmu, 68060, states);
	const std::vector<VectorOutcome> fast = RunAll(handler_table_matrix, VectorFamily::Fast, 68060, states);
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
		RecordProperty("not_compared", std::to_string(excused) +
		                                   " states: DBcc to an odd target, whose fault the fast DBcc takes with PC "
		                                   "on the DBcc");
	EXPECT_EQ(mismatches.count, 0) << "of " << states.size() << " states; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

INSTANTIATE_TEST_SUITE_P(Lines, DifferentialMmu060, testing::Range(0, 16),
                         [](const testing::TestParamInfo<int> &info) {
	                         static constexpr char digits[] = "0123456789ABCDEF";
	                         return std::string("Line") + digits[info.param];
                         });

} // namespace
