// CAS2 where both comparisons succeed, on every table that has CAS2 (the
// fast, alternate fast and alternate indirect-access, prefetch, cycle-exact
// and MMU tables of the 68020, 68030 and 68040): with both pointers on one
// long, Du1 is written first and Du2 over it, so the long ends as Du2. Two
// writes made in the other order, or one of them left out, leave Du1 or
// the long as it was. Random states rarely make both comparisons succeed,
// and never with the writes on one place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "cpu/handlertable.h"
#include "altfast_handlers.h"
#include "altindirect_handlers.h"
#include "vectorrun.h"

namespace {

struct Cas2Table {
	const char *name;
	VectorFamily family;
	uint32_t model;
	const OpcodeTableEntry *rows; // null: the matrix's own table of the family
};

const Cas2Table kTables[] = {
	{"fast", VectorFamily::Fast, 68020, nullptr},
	{"fast", VectorFamily::Fast, 68030, nullptr},
	{"fast", VectorFamily::Fast, 68040, nullptr},
	{"altfast", VectorFamily::AltFast, 68020, handler_table_altfast_68020},
	{"altfast", VectorFamily::AltFast, 68030, handler_table_altfast_68030},
	{"altfast", VectorFamily::AltFast, 68040, handler_table_altfast_68040},
	{"altindirect", VectorFamily::AltIndirect, 68020, handler_table_altindirect_68020},
	{"altindirect", VectorFamily::AltIndirect, 68030, handler_table_altindirect_68030},
	{"altindirect", VectorFamily::AltIndirect, 68040, handler_table_altindirect_68040},
	{"prefetch", VectorFamily::Prefetch, 68020, nullptr},
	{"prefetch", VectorFamily::Prefetch, 68030, nullptr},
	{"prefetch", VectorFamily::Prefetch, 68040, nullptr},
	{"cycle-exact", VectorFamily::CycleExact, 68020, nullptr},
	{"cycle-exact", VectorFamily::CycleExact, 68030, nullptr},
	{"cycle-exact", VectorFamily::CycleExact, 68040, nullptr},
	{"MMU", VectorFamily::Mmu, 68030, nullptr},
	{"MMU", VectorFamily::Mmu, 68040, nullptr},
};

TEST(Cas2EveryTable, BothPointersOnOneLongEndAsDu2)
{
	constexpr uint32_t CODE = 0x1000, ONE = 0x2000;
	const struct {
		const char *what;
		uint16_t opcode;
		uint32_t before, after; // the long at ONE
	} cases[] = {
		// CAS2.W D0:D2,D1:D3,(A0):(A1): the word at ONE, Du2's low word last.
		{"CAS2.W", 0x0CFC, 0x5A5AA5A5, 0x2222A5A5},
		{"CAS2.L", 0x0EFC, 0x5A5AA5A5, 0x22222222},
	};
	for (const Cas2Table &table : kTables) {
		SCOPED_TRACE(std::string(table.name) + " " + std::to_string(table.model));
		const int level = static_cast<int>(table.model - 68000) / 10;
		const OpcodeTableEntry *slots[HANDLER_LEVELS * HANDLER_MODES];
		std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), slots);
		if (table.rows != nullptr)
			slots[level * HANDLER_MODES + VectorRun_FamilyMode(table.family)] = table.rows;
		ASSERT_TRUE(VectorRun_HasTable(slots, table.family, table.model));
		VectorRun_Begin(slots, table.family, table.model);
		for (const auto &c : cases) {
			SCOPED_TRACE(c.what);
			VectorTest test{};
			VectorState &s = test.initial;
			s.sr = 0x2700;
			s.ssp = 0x8000;
			s.a[0] = s.a[1] = ONE;
			s.d[0] = s.d[2] = c.opcode == 0x0CFC ? c.before >> 16 : c.before; // Dc1 and Dc2: both equal
			s.d[1] = 0x11111111;        // Du1
			s.d[3] = 0x22222222;        // Du2
			s.pc = CODE + 4;
			s.prefetch[0] = c.opcode;
			s.prefetch[1] = 0x8040; // A0, Du1 D1, Dc1 D0
			s.ram = {{CODE + 4, 0x90C2}, // A1, Du2 D3, Dc2 D2
			         {CODE + 6, 0x4E71},
			         {ONE, static_cast<uint16_t>(c.before >> 16)},
			         {ONE + 2, static_cast<uint16_t>(c.before)}};
			VectorOutcome outcome;
			VectorRun_Execute(test, outcome);
			EXPECT_EQ(outcome.pc, CODE + 6) << "the next instruction";
			EXPECT_EQ(outcome.sr & 0x1F, 0x04u) << "Z: both equal";
			uint32_t after = c.before;
			for (const VectorRamWord &w : outcome.written) {
				if (w.address == ONE)
					after = (after & 0xFFFF) | static_cast<uint32_t>(w.value) << 16;
				if (w.address == ONE + 2)
					after = (after & 0xFFFF0000) | w.value;
			}
			EXPECT_EQ(after, c.after) << std::hex << "the long at ONE: $" << after;
		}
		VectorRun_End();
	}
}

} // namespace
