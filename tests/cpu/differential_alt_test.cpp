// The alternate fast and the alternate indirect-access tables against the
// fast table of their level. The configuration never installs them (the
// translation-cache size is always 0), so the test installs each one: the
// vector runner's plain-RAM machine of the level with a cache size set, the
// tested table in its column of a copy of the matrix (a duplicate of the
// alternate fast 68000 table in the 68000's slot of column 1). Every row
// runs, for several opcodes of its merged pattern, pseudo-random
// instruction states (fixed seeds, both modes, random memory, the
// exceptions leading to handler addresses of their own) on the table and
// on the fast table: both must leave the same registers, stacks, SR, PC,
// stopped state and written memory. The alternate indirect-access table
// reads its stream through the banks and its data through the access set,
// which on this machine reach the same RAM as the fast table's reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/handlertable.h"
#include "cpu/memaccess.h"
#include "altfast_handlers.h"
#include "altindirect_handlers.h"
#include "differential_states.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

struct AlternateTable {
	const char *name;
	VectorFamily family;
	int level;
	const OpcodeTableEntry *rows;
};

constexpr uint32_t ModelOf(int level) { return level == 5 ? 68060 : 68000 + 10 * static_cast<uint32_t>(level); }

const AlternateTable tables[] = {
	{"altfast_68000", VectorFamily::AltFast, 0, handler_table_altfast_68000},
	{"altfast_68010", VectorFamily::AltFast, 1, handler_table_altfast_68010},
	{"altfast_68020", VectorFamily::AltFast, 2, handler_table_altfast_68020},
	{"altfast_68030", VectorFamily::AltFast, 3, handler_table_altfast_68030},
	{"altfast_68040", VectorFamily::AltFast, 4, handler_table_altfast_68040},
	{"altfast_68060", VectorFamily::AltFast, 5, handler_table_altfast_68060},
	{"altfast_68000_dup1", VectorFamily::AltFast, 0, handler_table_altfast_68000_dup1},
	{"altfast_68000_dup2", VectorFamily::AltFast, 0, handler_table_altfast_68000_dup2},
	{"altfast_68000_dup3", VectorFamily::AltFast, 0, handler_table_altfast_68000_dup3},
	{"altfast_68000_dup4", VectorFamily::AltFast, 0, handler_table_altfast_68000_dup4},
	{"altindirect_68000", VectorFamily::AltIndirect, 0, handler_table_altindirect_68000},
	{"altindirect_68010", VectorFamily::AltIndirect, 1, handler_table_altindirect_68010},
	{"altindirect_68020", VectorFamily::AltIndirect, 2, handler_table_altindirect_68020},
	{"altindirect_68030", VectorFamily::AltIndirect, 3, handler_table_altindirect_68030},
	{"altindirect_68040", VectorFamily::AltIndirect, 4, handler_table_altindirect_68040},
	{"altindirect_68060", VectorFamily::AltIndirect, 5, handler_table_altindirect_68060},
};

class DifferentialAlternate : public testing::TestWithParam<AlternateTable> {};

TEST_P(DifferentialAlternate, SameResultsAsTheFastTable)
{
	const AlternateTable &table = GetParam();
	const uint32_t model = ModelOf(table.level);
	std::vector<State> states;
	const std::vector<OpcodeTableEntry> rows = table_rows::Rows(table.rows);
	for (const OpcodeTableEntry &row : rows)
		AddStates(row.opcode, table.level, states);
	ASSERT_GT(states.size(), 60 * rows.size()) << "nearly every row runs";

	const OpcodeTableEntry *slots[HANDLER_LEVELS * HANDLER_MODES];
	std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots);
	slots[table.level * HANDLER_MODES + VectorRun_FamilyMode(table.family)] = table.rows;
	const std::vector<VectorOutcome> tested = RunAll(slots, table.family, model, states);
	const std::vector<VectorOutcome> fast = RunAll(handler_table_matrix, VectorFamily::Fast, model, states);
	Mismatches mismatches;
	int exceptions = 0, excused = 0;
	for (size_t i = 0; i < states.size(); i++) {
		if (fast[i].pc >= HANDLERS)
			exceptions++;
		const std::string diff = Differences(tested[i], fast[i], states[i], table.name);
		if (diff.empty())
			continue;
		// A DBcc that goes on to an odd target faults with the stream on the
		// target in the alternate tables, on the DBcc in the fast ones: the
		// frames differ.
		// (The 68040/68060 record the fault address with bit 0 clear: there
		// both end in the address-error handler.)
		const bool address_errors = (tested[i].address_error && fast[i].address_error) ||
		                            (tested[i].pc == HANDLERS + 8 * 3 && fast[i].pc == HANDLERS + 8 * 3);
		if ((states[i].row & 0xF0F8) == 0x50C8 && address_errors) {
			excused++;
			continue;
		}
		mismatches.Add(states[i], diff);
	}
	// The states reach the exception paths too (privilege, traps, address
	// and bus errors, illegal opcodes of the pattern).
	EXPECT_GT(exceptions, 0);
	if (excused != 0)
		RecordProperty("not_compared", std::to_string(excused) + " states: DBcc to an odd target, whose fault the "
		                                                          "fast DBcc takes with PC on the DBcc");
	EXPECT_EQ(mismatches.count, 0) << "of " << states.size() << " states; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

INSTANTIATE_TEST_SUITE_P(Tables, DifferentialAlternate, testing::ValuesIn(tables),
                         [](const testing::TestParamInfo<AlternateTable> &info) { return std::string(info.param.name); });

// What the alternate indirect-access table reaches memory through: a bank
// whose instruction fetch gives the word after the opcode another value
// than its memory holds (the 68020 fetches the long that holds it), and a
// word read of the access set that counts its calls. MOVE.W #imm,D0 takes
// the fetch's value, where the fast table reads the word in place;
// MOVE.W (A0),D1 reads once through the access set.
constexpr uint32_t MARKED_CODE = 0x1000;
const MemoryBank *ram_bank_of_code = nullptr;
int access_set_word_reads = 0;
MemoryReadFunc access_set_get_word = nullptr;

uint32_t MarkedFetch(uint32_t address)
{
	const uint32_t word = ram_bank_of_code->wgeti(address);
	return address == MARKED_CODE + 2 ? word ^ 0xFF00 : word;
}

uint32_t MarkedLongFetch(uint32_t address)
{
	const uint32_t value = ram_bank_of_code->lgeti(address);
	return address == MARKED_CODE ? value ^ 0xFF00 : value;
}

uint32_t CountedGetWord(uint32_t address)
{
	access_set_word_reads++;
	return access_set_get_word(address);
}

struct Reach {
	VectorFamily family;
	uint16_t immediate_in_d0; // what MOVE.W #$1234,D0 leaves in D0's low word
	int access_set_reads;     // the word reads of MOVE.W (A0),D1 through the access set
};

TEST(AlternateIndirectAccess, StreamThroughTheBanksDataThroughTheAccessSet)
{
	for (const Reach &c : {Reach{VectorFamily::AltIndirect, 0x1234 ^ 0xFF00, 1}, Reach{VectorFamily::Fast, 0x1234, 0}}) {
		SCOPED_TRACE(VectorRun_FamilyName(c.family));
		VectorRun_Begin(handler_table_matrix, c.family, 68020);
		ram_bank_of_code = MemoryBankMap[MARKED_CODE >> 16];
		MemoryBank marked = *ram_bank_of_code;
		marked.wgeti = MarkedFetch;
		marked.lgeti = MarkedLongFetch;
		MemoryBankMap[MARKED_CODE >> 16] = &marked;
		Memory_UpdateWindow();
		access_set_get_word = x_get_word;
		x_get_word = CountedGetWord;
		access_set_word_reads = 0;

		VectorTest move_immediate{};
		move_immediate.initial.sr = SR_S;
		move_immediate.initial.pc = MARKED_CODE + 4;
		move_immediate.initial.prefetch[0] = 0x303C; // MOVE.W #$1234,D0
		move_immediate.initial.prefetch[1] = 0x1234;
		VectorOutcome outcome;
		VectorRun_Execute(move_immediate, outcome);
		EXPECT_EQ(outcome.d[0] & 0xFFFF, c.immediate_in_d0);
		EXPECT_EQ(outcome.pc, MARKED_CODE + 4);

		VectorTest move_memory = move_immediate;
		move_memory.initial.prefetch[0] = 0x3210; // MOVE.W (A0),D1
		move_memory.initial.a[0] = 0x2000;
		move_memory.initial.ram = {{0x2000, 0xBEEF}};
		VectorRun_Execute(move_memory, outcome);
		EXPECT_EQ(outcome.d[1] & 0xFFFF, 0xBEEFu);
		EXPECT_EQ(access_set_word_reads, c.access_set_reads);

		x_get_word = access_set_get_word;
		MemoryBankMap[MARKED_CODE >> 16] = const_cast<MemoryBank *>(ram_bank_of_code);
		Memory_UpdateWindow();
		VectorRun_End();
	}
}

} // namespace
