// Shared by the structural tests of the generated instruction families of
// lines 8-E: the rows of a family in both cycle-exact tables, and runs of
// one handler on the recording bus compared with the expected sequence,
// cycles, results and address errors.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ce000_handlers.h"
#include "prefetch000_handlers.h"
#include "cpu/handlertable.h"
#include "cpu/exceptions.h"
#include "cpu/m68kcore.h"
#include "cpu/readcpu.h"
#include "cpu/recording_bus.h"
#include "table_rows.h"

namespace family_test {

using table_rows::Decoded;
using table_rows::Rows;
using table_rows::RowFor;

inline cpuop_func HandlerFor(uint32_t opcode, const OpcodeTableEntry *table = handler_table_ce000_68000)
{
	const OpcodeTableEntry *row = RowFor(table, opcode);
	return row != nullptr ? row->handler : nullptr;
}

// The rows of the 68000 table in opcode line `line` whose instruction is
// one of `mnemonics`; each must stand with the same handler, length and
// branch flag in the 68010 table.
inline std::vector<OpcodeTableEntry> FamilyRows(int line, std::initializer_list<int> mnemonics)
{
	std::vector<OpcodeTableEntry> rows;
	for (const OpcodeTableEntry *row = handler_table_ce000_68000; row->handler != nullptr; row++) {
		if ((row->opcode >> 12) != line)
			continue;
		bool member = false;
		for (int m : mnemonics)
			member = member || Decoded()[row->opcode].mnemonic == m;
		if (!member)
			continue;
		rows.push_back(*row);
		const OpcodeTableEntry *twin = RowFor(handler_table_ce000_68010, row->opcode);
		EXPECT_NE(twin, nullptr) << std::hex << row->opcode;
		if (twin != nullptr) {
			EXPECT_EQ(twin->handler, row->handler) << std::hex << row->opcode;
			EXPECT_EQ(twin->length, row->length) << std::hex << row->opcode;
		}
		EXPECT_NE(row->handler, nullptr) << std::hex << row->opcode;
		EXPECT_EQ(row->branch, 0) << std::hex << row->opcode;
	}
	return rows;
}

// One handler run: the words placed at CODE, the setup, the expected
// recording and elapsed cycles (0: not checked), and the checks after it.
struct SequenceCase {
	const char *name;
	std::vector<uint16_t> words;
	std::function<void()> setup;
	const char *sequence;
	uint32_t cycles;
	std::function<void()> check;
};

// One odd-address case: the recording before exception processing starts,
// the program counter and address the fault reports, and the checks.
struct AddressErrorCase {
	const char *name;
	std::vector<uint16_t> words;
	std::function<void()> setup;
	const char *sequence;
	uint32_t fault_pc, fault_address;
	std::function<void()> check;
};

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C, X = CCR_X;
constexpr uint32_t NZVC = N | Z | V | C;

class FamilySequences : public RecordingBus {
protected:
	void RunCase(const SequenceCase &c)
	{
		SCOPED_TRACE(c.name);
		Place(c.words);
		if (c.setup)
			c.setup();
		const cpuop_func handler = HandlerFor(c.words[0]);
		ASSERT_NE(handler, nullptr);
		const StartState start = SaveStart();
		const std::string log = Run(handler);
		EXPECT_EQ(log, c.sequence);
		if (c.cycles != 0) {
			EXPECT_EQ(Cycles(), c.cycles);
		}
		const TwinState ce = Capture(log);
		if (c.check)
			c.check();
		RunPrefetchTwin(c.words[0], start, ce);
	}

	// The same start on the prefetch handler of the opcode: the same
	// accesses, results and faults (only the timing differs).
	void RunPrefetchTwin(uint16_t opcode, const StartState &start, const TwinState &ce)
	{
		const cpuop_func twin = HandlerFor(opcode, handler_table_prefetch000_68000);
		ASSERT_NE(twin, nullptr);
		RestoreStart(start);
		ExpectTwins(ce, Capture(Run(twin)));
	}

	// The fault is reported as a read: every operand of these families is
	// read before it is written.
	void RunAddressError(const AddressErrorCase &c)
	{
		SCOPED_TRACE(c.name);
		Place(c.words);
		if (c.setup)
			c.setup();
		AddressErrorInfo = {};
		const StartState start = SaveStart();
		const std::string log = Run(HandlerFor(c.words[0]));
		const std::string expected = c.sequence;
		EXPECT_EQ(log.substr(0, expected.size()), expected);
		if (log.size() > expected.size() && !expected.empty()) {
			EXPECT_EQ(log[expected.size()], ' ');
		}
		EXPECT_EQ(AddressErrorInfo.addr_e3, c.fault_pc);
		EXPECT_EQ(AddressErrorInfo.fault_e3, c.fault_address);
		EXPECT_EQ(AddressErrorInfo.write, 0);
		EXPECT_EQ(AddressErrorInfo.op_e3, c.words[0]);
		const TwinState ce = Capture(log);
		if (c.check)
			c.check();
		AddressErrorInfo = {};
		RunPrefetchTwin(c.words[0], start, ce);
	}

	// Runs `opcode` with every address register at 0x4000 and returns the
	// elapsed cycles; the declared count must be the same.
	uint32_t TimedRun(uint32_t opcode)
	{
		Place({static_cast<uint16_t>(opcode), 0x0000, 0x4000, 0x0000});
		for (int r = 8; r < 16; r++)
			regs.regs[r] = 0x4000;
		Run(HandlerFor(opcode));
		EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), Cycles()) << std::hex << opcode;
		return Cycles();
	}
};

constexpr uint32_t A = RecordingBus::CODE;

// Mode fields in the order of the cycle tables: Dn An (An) (An)+ -(An)
// (d16,An) (d8,An,Xn) (xxx).W (xxx).L (d16,PC) (d8,PC,Xn) #imm
constexpr int mode_fields[12] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};

} // namespace family_test
