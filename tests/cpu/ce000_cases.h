// Shared by the tests of the cycle-exact handlers of opcodes 0x4000-0x4FFF:
// tables of cases run on the recording bus, each with its instruction words,
// its setup, the expected bus sequence and cycles, and a check of the result.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ce000_handlers.h"
#include "prefetch000_handlers.h"
#include "cpu/handlertable.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68kcore.h"
#include "cpu/readcpu.h"
#include "cpu/recording_bus.h"
#include "table_rows.h"

namespace ce000_cases {

using table_rows::Decoded;
using table_rows::Rows;
using table_rows::RowFor;

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C, X = CCR_X;
constexpr uint32_t A = RecordingBus::CODE;

// Counts rows per opcode range of a table: {first, last, rows}.
struct RangeCount {
	uint32_t first, last;
	size_t rows;
};

struct Case {
	const char *name;
	std::vector<uint16_t> words; // opcode, extension words, following words
	std::function<void()> setup;
	const char *sequence;        // the whole recording; for an exception, what comes before it
	uint32_t cycles;             // elapsed cycles; 0 when not checked (exceptions)
	std::function<void()> check;
	const OpcodeTableEntry *table = handler_table_ce000_68000;
};

class Line4Bus : public RecordingBus {
protected:
	// Runs each case; a case whose run ends in exception processing gives
	// the sequence before it (cycles 0).
	void RunCases(const std::vector<Case> &cases)
	{
		for (const Case &c : cases) {
			SCOPED_TRACE(c.name);
			// Every case starts from clear registers, flags and low memory.
			std::fill(AtariMemory, AtariMemory + 0x10000, 0);
			for (uint32_t &r : regs.regs)
				r = 0;
			regflags = CpuCondCodes{};
			Place(c.words);
			// Exception processing stacks the frames of the table's processor.
			current_cpu_config.cpu_model = c.table == handler_table_ce000_68010 ? 68010 : 68000;
			regs.usp = 0x6000;
			regs.isp = 0x8000;
			regs.regs[15] = 0x8000;
			if (c.setup)
				c.setup();
			const OpcodeTableEntry *row = RowFor(c.table, c.words[0]);
			ASSERT_NE(row, nullptr);
			ASSERT_NE(row->handler, nullptr);
			AddressErrorInfo = {};
			const StartState start = SaveStart();
			const std::string log = Run(row->handler);
			const std::string expected = c.sequence;
			if (c.cycles != 0) {
				EXPECT_EQ(log, expected);
				EXPECT_EQ(Cycles(), c.cycles);
			} else {
				EXPECT_EQ(log.substr(0, expected.size()), expected) << log;
				if (log.size() > expected.size() && !expected.empty()) {
					EXPECT_EQ(log[expected.size()], ' ') << log;
				}
			}
			const TwinState ce = Capture(log);
			if (c.check)
				c.check();
			// The same start on the prefetch handler: the same accesses,
			// results and faults; only the timing differs.
			const OpcodeTableEntry *twin =
			    RowFor(c.table == handler_table_ce000_68010 ? handler_table_prefetch000_68010
			                                                : handler_table_prefetch000_68000,
			           c.words[0]);
			ASSERT_NE(twin, nullptr);
			RestoreStart(start);
			AddressErrorInfo = {};
			ExpectTwins(ce, Capture(Run(twin->handler)));
		}
	}
	// The address error recorded for the instruction: stacked PC, address, direction.
	static void ExpectAddressError(uint32_t pc, uint32_t address, int write, uint16_t opcode)
	{
		EXPECT_EQ(AddressErrorInfo.addr_e3, pc);
		EXPECT_EQ(AddressErrorInfo.fault_e3, address);
		EXPECT_EQ(AddressErrorInfo.write, write);
		EXPECT_EQ(AddressErrorInfo.op_e3, opcode);
	}
	// Vector `n` points at `handler`, so exception processing lands there.
	static void SetVector(int n, uint32_t handler)
	{
		SetWord(4 * n, static_cast<uint16_t>(handler >> 16));
		SetWord(4 * n + 2, static_cast<uint16_t>(handler));
	}
	static void UserMode()
	{
		regs.sr = 0x0000;
		m68k_unpack_sr();
		regs.regs[15] = 0x6000;
		regs.usp = 0x6000;
		regs.isp = 0x8000;
	}
};

inline void ExpectCounts(const OpcodeTableEntry *table, const std::vector<RangeCount> &counts, const char *what)
{
	for (const RangeCount &c : counts)
		EXPECT_EQ(Rows(table, c.first, c.last).size(), c.rows) << what << " " << std::hex << c.first;
}

} // namespace ce000_cases
