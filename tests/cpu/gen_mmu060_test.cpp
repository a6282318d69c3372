// The 68060 MMU table: its rows read from the generator's output (the rows
// and columns of the 68060 cache table, every handler named after its
// opcode and written by the family of the fast table's handler), what
// each opcode of a 68060 with an MMU runs with the unimplemented-integer
// trap on and off, and the traps on the running CPU.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "memory.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "generated_output.h"
#include "cpu/handlertable.h"
#include "mmu060_handlers.h"
#include "vectorrun.h"

namespace {

// The rows are the 68060 cache table's, column for column (the same
// sequencer's row format), each with a handler of its own opcode's name
// that the fast 68060 handler's family wrote.
TEST(Mmu060Table, RowsOfThe68060AndTheirFamilies)
{
	const auto rows = GeneratedTableRows("mmu060_table_68060.cpp");
	const auto cache = GeneratedTableRows("cache040_table_68060.cpp");
	const auto fast = GeneratedTableRows("fast_table_68060.cpp");
	EXPECT_EQ(rows.size(), 1870u);
	ASSERT_EQ(rows.size(), cache.size());
	const auto families = GeneratedFamilies("mmu060"), fast_families = GeneratedFamilies("fast");
	for (const auto &[opcode, row] : rows) {
		SCOPED_TRACE(Hex(opcode));
		ASSERT_EQ(cache.count(opcode), 1u);
		const GeneratedRow &c = cache.at(opcode);
		EXPECT_EQ(row.length, c.length);
		EXPECT_EQ(row.disp1, c.disp1);
		EXPECT_EQ(row.disp2, c.disp2);
		EXPECT_EQ(row.branch, c.branch);
		EXPECT_EQ(row.handler, "handler_mmu060_" + Hex(opcode));
		ASSERT_EQ(families.count(row.handler), 1u);
		EXPECT_EQ(families.at(row.handler), fast_families.at(fast.at(opcode).handler));
	}
	// The table is built into the core in its row order, null-ended.
	int count = 0;
	for (const OpcodeTableEntry *r = handler_table_mmu060_68060; r->handler != nullptr; r++, count++) {
		if (r != handler_table_mmu060_68060) {
			EXPECT_LT(r[-1].opcode, r->opcode);
		}
	}
	EXPECT_EQ(count, 1870);
}

class Mmu060Selection : public testing::Test {
protected:
	void SetUp() override { VectorRun_Begin(handler_table_matrix, VectorFamily::Mmu, 68060); }
	void TearDown() override { VectorRun_End(); }

	static void Select(bool trap_integer)
	{
		current_cpu_config.trap_unimplemented_integer = trap_integer;
		m68k_select_handlers_from(handler_table_matrix);
	}
	static cpuop_func Own(uint32_t opcode)
	{
		for (const OpcodeTableEntry *r = handler_table_mmu060_68060; r->handler != nullptr; r++)
			if (r->opcode == opcode)
				return r->handler;
		return nullptr;
	}
};

// What the installation gives the opcodes the 68060 lacks or leaves to
// software: the table's own handler, the unimplemented-integer trap or
// the illegal instruction, by the trap setting.
TEST_F(Mmu060Selection, UnimplementedAndMissingInstructions)
{
	const cpuop_func illegal = m68k_handler_illegal, unimpl = m68k_handler_unimplemented_060;
	struct Case {
		const char *what;
		uint16_t opcode, row;
		cpuop_func trapped, untrapped; // null: the row's own handler
	};
	const Case cases[] = {
		{"CHK2.B (A0)", 0x00D0, 0x00D0, unimpl, nullptr},
		{"CAS2.L", 0x0EFC, 0x0EFC, unimpl, nullptr},
		{"MOVEP.W (d16,A1),D1", 0x0309, 0x0108, unimpl, nullptr},
		{"PTESTW (A0)", 0xF548, 0xF548, unimpl, illegal},
		{"PTESTR (A1)", 0xF569, 0xF568, unimpl, illegal},
		{"CALLM", 0x06D0, 0x06D0, illegal, illegal},
		{"RTM D0", 0x06C0, 0x06C0, illegal, illegal},
		{"68030 PMOVE", 0xF010, 0xF010, illegal, illegal},
		{"CAS.L D0,D1,(A0)", 0x0ED0, 0x0ED0, nullptr, nullptr},
		{"PLPAW (A1)", 0xF589, 0xF588, nullptr, nullptr},
		{"LPSTOP", 0xF800, 0xF800, nullptr, nullptr},
	};
	for (bool trap : {true, false}) {
		Select(trap);
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + (trap ? ", trapped" : ""));
			const cpuop_func want = trap ? c.trapped : c.untrapped;
			EXPECT_EQ(opcode_handler_table[c.opcode], want != nullptr ? want : Own(c.row));
		}
	}
}

// On the running CPU: a trapped CHK2 takes vector 61 with the address of
// the CHK2 stacked; untrapped, it checks its bounds.
TEST_F(Mmu060Selection, TheUnimplementedIntegerTrap)
{
	constexpr uint32_t CODE = 0x10000, HANDLER = 0x50000, BOUNDS = 0x20000;
	for (bool trap : {true, false}) {
		SCOPED_TRACE(trap ? "trapped" : "untrapped");
		Select(trap);
		put_long(61 * 4, HANDLER);
		put_long(6 * 4, HANDLER + 0x100);
		put_word(CODE, 0x00D0);     // CHK2.B (A0),D1
		put_word(CODE + 2, 0x1800);
		put_byte(BOUNDS, 0x10);
		put_byte(BOUNDS + 1, 0x20);
		regs.isp = 0x30000;
		regs.sr = 0x2700;
		m68k_unpack_sr();
		mmu_set_super(true);
		m68k_areg(0) = BOUNDS;
		m68k_dreg(1) = 0x30; // out of bounds
		regs.vbr = 0;
		regs.pc = regs.instr_pc = CODE;
		mmu_try_push();
		opcode_handler_table[0x00D0](0x00D0);
		mmu_try_pop();
		if (trap) {
			EXPECT_EQ(regs.pc, HANDLER);
			EXPECT_EQ(get_long(m68k_areg(7) + 2), CODE);
			EXPECT_EQ(get_word(m68k_areg(7) + 6), 61u * 4);
		} else {
			EXPECT_EQ(regs.pc, HANDLER + 0x100);
			EXPECT_EQ(get_word(m68k_areg(7) + 6) & 0x0FFF, 6u * 4);
		}
	}
}

} // namespace
