// Scc in the cycle-exact tables: the register form shared by the 68000 and
// the 68010, the memory forms that read first on the 68000 and only write on
// the 68010, their cycles and the byte steps of A7.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"

using namespace family_test;

namespace {

// Compares the Scc handlers of the 68000 and 68010 tables, which share the register form but not
// the memory forms. SccRows gathers the rows for the table checks, while RunOn runs one
// instruction through a chosen table, so the same words and setup can be tried on both processors.
// The remaining tests cover the conditions, address register steps, odd byte addresses and bus
// error offsets. Handlers act on the global regs and regflags, so expectations are read right
// after each run, before the next one replaces them.
std::vector<const OpcodeTableEntry *> SccRows(const OpcodeTableEntry *table)
{
	std::vector<const OpcodeTableEntry *> rows;
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if ((row->opcode >> 12) == 5 && Decoded()[row->opcode].mnemonic == MN_Scc)
			rows.push_back(row);
	return rows;
}

TEST(GenScc, RegisterFormsAreSharedMemoryFormsDiffer)
{
	const auto rows = SccRows(handler_table_ce000_68000);
	// 16 conditions times 8 forms (Dn and seven memory modes) make 128 rows.
	ASSERT_EQ(rows.size(), 128u);
	EXPECT_EQ(SccRows(handler_table_ce000_68010).size(), 128u);
	for (const OpcodeTableEntry *row : rows) {
		const OpcodeTableEntry *twin = RowFor(handler_table_ce000_68010, row->opcode);
		// This has to be an ASSERT, because the lines below dereference twin.
		ASSERT_NE(twin, nullptr);
		EXPECT_NE(row->handler, nullptr);
		EXPECT_EQ(row->length, twin->length);
		EXPECT_EQ(row->branch, 0);
		// Mode bits 3-5 are zero for a data register, the one form whose handler both tables
		// share.
		if ((row->opcode & 0x38) == 0)
			EXPECT_EQ(row->handler, twin->handler) << std::hex << row->opcode;
		else
			EXPECT_NE(row->handler, twin->handler) << std::hex << row->opcode;
	}
}

class GenSccSequences : public FamilySequences {
protected:
	// Runs the instruction in words with the handler found in table and returns its bus sequence.
	// The setup comes after Clear and Place, so its values are the ones the handler sees.
	std::string RunOn(const OpcodeTableEntry *table, const std::vector<uint16_t> &words,
	                  const std::function<void()> &setup)
	{
		Clear();
		Place(words);
		setup();
		const OpcodeTableEntry *row = RowFor(table, words[0]);
		EXPECT_NE(row, nullptr);
		// GoogleTest's ASSERT macros need a function returning void, so a missing row is reported
		// by EXPECT and an empty string is returned instead of dereferencing null.
		return row != nullptr ? Run(row->handler) : std::string();
	}
};

TEST_F(GenSccSequences, MemoryCyclesPerCpuAreTheDeclaredCycles)
{
	// (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L
	const struct {
		// The 68010 leaves out the read before the write, which saves one 4-cycle access in each
		// form, for example 12 against 8 for (An).
		int mode;
		uint32_t cycles_68000, cycles_68010;
		const char *sequence_68000, *sequence_68010;
	} forms[] = {
		{0x10, 12, 8, "rb S P4 S wb", "S P4 S wb"},
		{0x18, 12, 8, "rb S P4 S wb", "S P4 S wb"},
		{0x20, 14, 10, "I2 rb S P4 S wb", "I2 S P4 S wb"},
		{0x28, 16, 12, "P4 rb S P6 S wb", "P4 S P6 S wb"},
		{0x30, 18, 14, "I2 P4 rb S P6 S wb", "I2 P4 S P6 S wb"},
		{0x38, 16, 12, "P4 rb S P6 S wb", "P4 S P6 S wb"},
		{0x39, 20, 16, "P4 P6 rb S P8 S wb", "P4 P6 S P8 S wb"},
	};
	for (const auto &f : forms) {
		// Condition 0 holds for any flags and 1 for none, so the memory timing is shown not to
		// depend on the outcome.
		for (uint16_t cc : {0u, 1u, 7u}) {
			SCOPED_TRACE(f.mode);
			const uint16_t opcode = static_cast<uint16_t>(0x50C0 | (cc << 8) | f.mode);
			// The extension words serve all modes: zero displacement or index word, short address
			// 0, or long address 0x00004000. Forms without them leave them unused.
			const std::vector<uint16_t> words = {opcode, 0x0000, 0x4000, 0x0000};
			const auto setup = [] {
				for (int r = 8; r < 16; r++)
					regs.regs[r] = 0x4002;
			};
			EXPECT_EQ(RunOn(handler_table_ce000_68000, words, setup), f.sequence_68000);
			EXPECT_EQ(Cycles(), f.cycles_68000);
			// The declared base cycles must agree with the cycles actually counted, not just with
			// the expected figure.
			EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), f.cycles_68000);
			EXPECT_EQ(RunOn(handler_table_ce000_68010, words, setup), f.sequence_68010);
			EXPECT_EQ(Cycles(), f.cycles_68010);
			EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), f.cycles_68010);
		}
	}
}

TEST_F(GenSccSequences, ConditionsAndRegisterForm)
{
	const struct {
		const char *name;
		uint16_t opcode;
		uint32_t flags;
		bool holds;
	} cases[] = {
		{"SEQ with Z", 0x57C0, Z, true},       {"SEQ without Z", 0x57C0, 0, false},
		{"SHI with C and Z clear", 0x52C0, N | V, true}, {"SHI with C", 0x52C0, C, false},
		{"SHI with Z", 0x52C0, Z, false},      {"SGE with N and V", 0x5CC0, N | V, true},
		{"SLT with N only", 0x5DC0, N, true},  {"SLT with N and V", 0x5DC0, N | V, false},
		{"ST", 0x50C0, 0, true},               {"SF", 0x51C0, NZVC, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Clear();
		Place({c.opcode});
		// The low byte starts as the opposite of the expected result, so a handler that writes
		// nothing fails. The upper 24 bits must survive.
		regs.regs[0] = c.holds ? 0x12345600 : 0x123456FF;
		regflags.nzvc = c.flags;
		// A true condition costs 2 idle cycles more in the register form: 4 + 2 = 6.
		EXPECT_EQ(Run(HandlerFor(c.opcode)), c.holds ? "S P4 I2" : "S P4");
		EXPECT_EQ(Cycles(), c.holds ? 6u : 4u);
		EXPECT_EQ(regs.regs[0], c.holds ? 0x123456FFu : 0x12345600u);
		EXPECT_EQ(regflags.nzvc, c.flags);
		EXPECT_EQ(regs.pc, A + 2);
	}
}

TEST_F(GenSccSequences, StepsOddAddressesAndTheWrittenByte)
{
	const struct {
		const char *name;
		uint16_t opcode;
		int reg;
		// The write goes to the old address for (An)+ and to the new one for -(An).
		uint32_t before, after, written_at;
		uint8_t value;
	} cases[] = {
		{"ST (A7)+ moves A7 by 2", 0x50DF, 15, 0x4000, 0x4002, 0x4000, 0xFF},
		{"SF -(A7) moves A7 by 2", 0x51E7, 15, 0x4002, 0x4000, 0x4000, 0x00},
		{"ST (A3)+ moves A3 by 1", 0x50DB, 11, 0x4000, 0x4001, 0x4000, 0xFF},
		{"ST (A0) at an odd address writes it", 0x50D0, 8, 0x4001, 0x4001, 0x4001, 0xFF},
	};
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_ce000_68010}) {
		for (const auto &c : cases) {
			SCOPED_TRACE(c.name);
			RunOn(table, {c.opcode}, [&c] {
				// 0x5A is neither 0xFF nor 0x00, so the byte check proves that a write took place.
				SetByte(c.written_at, 0x5A);
				regs.regs[c.reg] = c.before;
			});
			EXPECT_EQ(regs.regs[c.reg], c.after);
			EXPECT_EQ(Byte(c.written_at), c.value);
			// The last event is the write on both processors; the 68000's read comes earlier in
			// the list.
			EXPECT_EQ(Events().back().address, c.written_at);
			EXPECT_EQ(regs.pc, A + 2);
		}
	}
}

TEST_F(GenSccSequences, BusErrorOffsets)
{
	// The read offset on the 68000, the write-only offset on the 68010.
	const struct {
		uint16_t opcode;
		int offset_68000, offset_68010;
	} cases[] = {
		{0x50D0, 2, 4}, {0x50E0, 4, 4}, {0x50E8, 2, 4}, {0x50F8, 4, 4}, {0x50F9, 6, 6},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.opcode);
		const auto setup = [] {
			regs.regs[8] = 0x4002;
			// Set inside the setup so that it stands directly before the handler runs; no expected
			// offset is -1.
			bus_error_pc_offset = -1;
		};
		RunOn(handler_table_ce000_68000, {c.opcode, 0x0000, 0x4000}, setup);
		EXPECT_EQ(bus_error_pc_offset, c.offset_68000);
		RunOn(handler_table_ce000_68010, {c.opcode, 0x0000, 0x4000}, setup);
		EXPECT_EQ(bus_error_pc_offset, c.offset_68010);
	}
}

} // namespace
