// The 68040 and 68060 MMU tables against the fast table of their model,
// their reference: every row, for several opcodes of the row, the
// pseudo-random instruction states of the differential tests
// (differential_states.h) on the vector runner's plain-RAM machine, once
// with the MMU model translating every address onto itself through page
// tables (4 KB pages, every descriptor already used and modified, so the
// table search writes nothing) and once on the fast table. Both must leave
// the same registers, stacks, SR and PC, stop the CPU alike and leave the
// same value in every memory word either one wrote; time is not compared.
// PLPA gives the physical address, which the mapping takes from the
// logical address's low 24 bits (memory repeats every 16 MB): that is what
// the MMU table must leave in An. Not compared: a DBcc to an odd target
// (the MMU tables fault with PC at the target, as the cache tables do), and
// a state whose instruction wrote into the page tables, which then
// translate otherwise.
//
// One test per model and opcode line: --gtest_filter='*DifferentialMmu*68060Line5*'.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/handlertable.h"
#include "differential_states.h"
#include "mmu040_handlers.h"
#include "mmu060_handlers.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

// The tables, in the background between the exception handlers' addresses
// and the end of the 24-bit space: 128 root descriptors, all onto one
// pointer table, whose 128 descriptors lead to the 64 page tables of the
// 16 MB space (twice: the space repeats above 16 MB as memory does).
constexpr uint32_t ROOT = HANDLERS + 0x1000, POINTERS = ROOT + 0x200, PAGES = ROOT + 0x400;
constexpr uint32_t TABLES_END = PAGES + 64 * 256;
constexpr uint32_t TC_4K = 0x8000;
constexpr uint32_t USED = 0x08, MODIFIED = 0x10, RESIDENT_TABLE = 0x02, RESIDENT_PAGE = 0x01;

const std::vector<uint8_t> &MappedBackground()
{
	static const std::vector<uint8_t> bytes = [] {
		std::vector<uint8_t> b = Background();
		for (uint32_t i = 0; i < 128; i++) {
			Memory_StoreBE32(&b[ROOT + 4 * i], POINTERS | USED | RESIDENT_TABLE);
			Memory_StoreBE32(&b[POINTERS + 4 * i], (PAGES + 256 * (i & 63)) | USED | RESIDENT_TABLE);
		}
		for (uint32_t page = 0; page < 4096; page++)
			Memory_StoreBE32(&b[PAGES + 4 * page], (page << 12) | MODIFIED | USED | RESIDENT_PAGE);
		return b;
	}();
	return bytes;
}

// PLPA's An the mapped address of the fast table's An, all else alike.
bool PlpaMapped(const State &st, VectorOutcome tested, const VectorOutcome &fast)
{
	const uint16_t opcode = st.words[0];
	if ((opcode & 0xFFB8) != 0xF588)
		return false;
	// PLPA is privileged: A7 is the supervisor stack pointer.
	const int reg = opcode & 7;
	uint32_t &an = reg == 7 ? tested.ssp : tested.a[reg];
	const uint32_t fast_an = reg == 7 ? fast.ssp : fast.a[reg];
	if (an != (fast_an & 0xFFFFFF))
		return false;
	an = fast_an;
	return Differences(tested, fast, st, "MMU").empty();
}

bool WroteTheTables(const VectorOutcome &o)
{
	for (const VectorRamWord &w : o.written)
		if (w.address >= ROOT && w.address < TABLES_END)
			return true;
	return false;
}

struct Model {
	uint32_t model;
	int level;
	const OpcodeTableEntry *table;
};
const Model MODELS[] = {{68040, CPU_LEVEL_68040, handler_table_mmu040_68040},
                        {68060, CPU_LEVEL_68060, handler_table_mmu060_68060}};

class DifferentialMmu : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(DifferentialMmu, TheTableMatchesTheFastOneThroughAOneToOneMapping)
{
	const Model &m = MODELS[std::get<0>(GetParam())];
	const uint32_t line = static_cast<uint32_t>(std::get<1>(GetParam()));
	const std::vector<OpcodeTableEntry> rows = table_rows::Rows(m.table, line << 12, (line << 12) | 0xFFF);
	if (rows.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line << ": the table has no rows there";
	std::vector<State> states;
	for (const OpcodeTableEntry &row : rows)
		AddStates(row.opcode, m.level, states);
	printf("[   NOTE   ] line %X: %zu rows compared in %zu states\n", line, rows.size(), states.size());

	const std::vector<VectorOutcome> tested =
		RunAll(handler_table_matrix, VectorFamily::Mmu, m.model, states, MappedBackground(), ROOT, TC_4K);
	const std::vector<VectorOutcome> fast =
		RunAll(handler_table_matrix, VectorFamily::Fast, m.model, states, MappedBackground(), ROOT, TC_4K);
	Mismatches mismatches;
	int odd_dbcc = 0, tables = 0;
	for (size_t i = 0; i < states.size(); i++) {
		const std::string diff = Differences(tested[i], fast[i], states[i], "MMU");
		if (diff.empty())
			continue;
		if (PlpaMapped(states[i], tested[i], fast[i]))
			continue;
		if (OddDbccTargetFault(states[i], tested[i]))
			odd_dbcc++;
		else if (WroteTheTables(tested[i]) || WroteTheTables(fast[i]))
			tables++;
		else
			mismatches.Add(states[i], diff);
	}
	if (odd_dbcc + tables != 0)
		RecordProperty("not_compared", std::to_string(odd_dbcc) + " states DBcc to an odd target, " +
		                                   std::to_string(tables) + " writing into the page tables");
	EXPECT_EQ(mismatches.count, 0) << "of " << states.size() << " states; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

INSTANTIATE_TEST_SUITE_P(Lines, DifferentialMmu, testing::Combine(testing::Range(0, 2), testing::Range(0, 16)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
	                         static constexpr char digits[] = "0123456789ABCDEF";
	                         return std::to_string(MODELS[std::get<0>(info.param)].model) + "Line" +
	                                digits[std::get<1>(info.param)];
                         });

} // namespace
