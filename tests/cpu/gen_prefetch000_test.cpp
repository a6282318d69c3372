// The generated prefetch 68000/68010 tables: rows, handler membership and
// names, and every handler against its cycle-exact twin on a recording bus.
// Both families are written from the same operations, so for any starting
// state they must make the same accesses in the same order and leave the
// same registers, flags and faults; only the time differs (the prefetch
// handler returns the count of its path, the cycle-exact one spends it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ce000_handlers.h"
#include "fault_bank.h"
#include "memory.h"
#include "prefetch000_handlers.h"
#include "cpu/exceptions.h"
#include "cpu/gen/handler_runtime.h"
#include "cpu/handlertable.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"
#include "cpu/recording_bus.h"
#include "table_rows.h"
#include "cpu/runloop.h"

namespace {

using table_rows::Decoded;
using table_rows::Rows;
using table_rows::RowFor;

constexpr uint32_t Z = CCR_NZVC_Z;

const OpcodeTableEntry *RowOf(const OpcodeTableEntry *table, uint16_t opcode)
{
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if (row->opcode == opcode)
			return row;
	return nullptr;
}

// The forms whose handler differs between the 68000 and the 68010 tables.
bool PerLevel(uint16_t opcode)
{
	const int m = Decoded()[opcode].mnemonic;
	return (m == MN_MVSR2 && opcode < 0x4200) || m == MN_CLR || m == MN_Scc || m == MN_RTE;
}

TEST(Prefetch000Tables, RowsMembershipAndHandlerCount)
{
	const std::vector<OpcodeTableEntry> r000 = Rows(handler_table_prefetch000_68000);
	const std::vector<OpcodeTableEntry> r010 = Rows(handler_table_prefetch000_68010);
	EXPECT_EQ(r000.size(), 1541u);
	EXPECT_EQ(r010.size(), 1573u); // 1552 and the 21 of MOVES, which came with the 68010
	ASSERT_FALSE(r000.empty());
	EXPECT_EQ(r000.back().opcode, 0xE7F9);
	EXPECT_EQ(r010.back().opcode, 0xE7F9);

	std::set<cpuop_func> both, only000, only010;
	std::vector<uint16_t> extra010; // rows the 68000 table lacks
	for (const OpcodeTableEntry &row : r010) {
		const OpcodeTableEntry *twin = RowOf(handler_table_prefetch000_68000, row.opcode);
		EXPECT_NE(row.handler, nullptr) << std::hex << row.opcode;
		if (twin == nullptr) {
			extra010.push_back(row.opcode);
			only010.insert(row.handler);
		} else if (PerLevel(row.opcode)) {
			EXPECT_NE(twin->handler, row.handler) << std::hex << row.opcode;
			only000.insert(twin->handler);
			only010.insert(row.handler);
		} else {
			EXPECT_EQ(twin->handler, row.handler) << std::hex << row.opcode;
			both.insert(row.handler);
		}
		if (twin != nullptr) {
			EXPECT_EQ(twin->length, row.length) << std::hex << row.opcode;
			EXPECT_EQ(twin->branch, row.branch) << std::hex << row.opcode;
		}
	}
	EXPECT_EQ(both.size(), 1380u);
	EXPECT_EQ(only000.size(), 161u);
	EXPECT_EQ(only010.size(), 193u); // 172 and the 21 of MOVES
	// MOVES (seven modes in three sizes), MOVE from CCR (8 rows), RTD and
	// MOVEC in both directions.
	std::vector<uint16_t> expected_extra;
	for (uint16_t size : {0x0000, 0x0040, 0x0080})
		for (uint16_t mode : {0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39})
			expected_extra.push_back(static_cast<uint16_t>(0x0E00 | size | mode));
	expected_extra.insert(expected_extra.end(), {0x42C0, 0x42D0, 0x42D8, 0x42E0, 0x42E8, 0x42F0, 0x42F8, 0x42F9,
	                                             0x4E74, 0x4E7A, 0x4E7B});
	EXPECT_EQ(extra010, expected_extra);
	// The names of the handlers only the 68010 table holds.
	EXPECT_EQ(RowOf(handler_table_prefetch000_68010, 0x42C0)->handler, handler_prefetch010_42c0);
	EXPECT_EQ(RowOf(handler_table_prefetch000_68010, 0x0EB9)->handler, handler_prefetch010_0eb9);
	EXPECT_EQ(RowOf(handler_table_prefetch000_68010, 0x4E73)->handler, handler_prefetch010_4e73);
	EXPECT_EQ(RowOf(handler_table_prefetch000_68000, 0x4E73)->handler, handler_prefetch000_4e73);
	EXPECT_EQ(RowOf(handler_table_prefetch000_68010, 0x51C0)->handler, handler_prefetch010_51c0);
}

// The handler counts per instruction group, as the family's description
// of each group gives them (rows of one opcode line and mnemonics).
TEST(Prefetch000Tables, HandlersPerGroup)
{
	const struct {
		const char *group;
		int line;
		std::vector<int> mnemonics;
		size_t handlers;
	} groups[] = {
		{"immediate arithmetic and logic", 0, {MN_OR, MN_AND, MN_SUB, MN_ADD, MN_EOR, MN_CMP, MN_ORSR, MN_ANDSR, MN_EORSR}, 150},
		{"bit operations", 0, {MN_BTST, MN_BCHG, MN_BCLR, MN_BSET}, 69},
		{"MOVEP", 0, {MN_MVPRM, MN_MVPMR}, 4},
		{"MOVE.B", 1, {MN_MOVE}, 88},
		{"MOVE.L and MOVEA.L", 2, {MN_MOVE, MN_MOVEA}, 108},
		{"MOVE.W and MOVEA.W", 3, {MN_MOVE, MN_MOVEA}, 108},
		{"ADDQ and SUBQ", 5, {MN_ADD, MN_SUB, MN_ADDA, MN_SUBA}, 52},
		{"OR", 8, {MN_OR}, 54},
		{"DIVU and DIVS", 8, {MN_DIVU, MN_DIVS}, 22},
		{"SUB, SUBA and SUBX", 9, {MN_SUB, MN_SUBA, MN_SUBX}, 86},
		{"CMP, CMPA, CMPM and EOR", 0xB, {MN_CMP, MN_CMPA, MN_CMPM, MN_EOR}, 86},
		{"AND and EXG", 0xC, {MN_AND, MN_EXG}, 57},
		{"MULU and MULS", 0xC, {MN_MULU, MN_MULS}, 22},
	};
	for (const auto &g : groups) {
		std::set<cpuop_func> handlers;
		for (const OpcodeTableEntry &row : Rows(handler_table_prefetch000_68000)) {
			if ((row.opcode >> 12) != g.line)
				continue;
			const int m = Decoded()[row.opcode].mnemonic;
			for (int wanted : g.mnemonics)
				if (m == wanted)
					handlers.insert(row.handler);
		}
		EXPECT_EQ(handlers.size(), g.handlers) << g.group;
	}
}

// Length, branch kind and the two displacement-position fields: the row's
// length + 2 minus the offset of each brief-indexed operand's extension word.
TEST(Prefetch000Tables, RowFields)
{
	const struct {
		uint16_t opcode;
		int length, disp1, disp2, branch;
	} cases[] = {
		{0x0030, 6, 4, 0, 0},  // ORI.B #imm,(d8,An,Xn): extension word at 4
		{0x31B0, 6, 6, 4, 0},  // MOVE.W (d8,An,Xn),(d8,An,Xn): words at 2 and 4
		{0x303B, 4, 4, 0, 0},  // MOVE.W (d8,PC,Xn),D0
		{0x4EF0, 2, 2, 0, 1},  // JMP (d8,An,Xn): the row holds length 2
		{0x4EB9, 6, 0, 0, 1},  // JSR (xxx).L
		{0x60FF, 2, 0, 0, 0},  // BRA with displacement 0xFF: one word, no branch
		{0x61FF, 2, 0, 0, 1},  // BSR with 0xFF
		{0x6000, 4, 0, 0, 1},  // BRA.W
		{0x51C8, 4, 0, 0, 1},  // DBF
		{0x4E75, 2, 0, 0, 1},  // RTS
		{0x4E71, 2, 0, 0, 0},  // NOP
	};
	for (const auto &c : cases) {
		const OpcodeTableEntry *row = RowOf(handler_table_prefetch000_68000, c.opcode);
		ASSERT_NE(row, nullptr) << std::hex << c.opcode;
		EXPECT_EQ(row->length, c.length) << std::hex << c.opcode;
		EXPECT_EQ(row->disp1, c.disp1) << std::hex << c.opcode;
		EXPECT_EQ(row->disp2, c.disp2) << std::hex << c.opcode;
		EXPECT_EQ(row->branch, c.branch) << std::hex << c.opcode;
	}
}

class Prefetch000Twins : public RecordingBus {
protected:
	// A small generator of start states, the same sequence for both runs.
	struct Random {
		uint32_t state;
		uint32_t Next()
		{
			state ^= state << 13;
			state ^= state >> 17;
			state ^= state << 5;
			return state;
		}
	};

	struct Outcome {
		std::vector<BusEvent> bus; // without the internal cycles
		uint32_t regs_[16], pc, sr, usp, isp;
		uint16_t ir, irc;
		uint32_t fault_address, fault_pc, fault_write, fault_instruction, fault_opcode, extra;
		uint16_t data_bus; // the last word moved on the bus
		bool exception;    // a vector was read
	};

	static void Start(uint16_t opcode, uint32_t seed)
	{
		Random random{seed * 2654435761u + opcode + 1};
		std::vector<uint16_t> words = {opcode};
		for (int i = 0; i < 5; i++)
			words.push_back(static_cast<uint16_t>(random.Next()));
		Place(words);
		for (uint32_t &r : regs.regs)
			r = random.Next() & 0x00FFFFFF;
		// Every second run keeps the addresses even, so the accesses happen.
		if (seed & 1)
			for (int i = 8; i < 16; i++)
				regs.regs[i] &= ~1u;
		regs.sr = static_cast<uint16_t>(0x2700 | (random.Next() & 0x1F));
		regs.isp = regs.regs[15];
		regs.usp = random.Next() & 0x00FFFFFE;
		m68k_unpack_sr();
		AddressErrorInfo = {};
		extra_instruction_cycles = 0;
		regs.data_bus = 0;
	}

	static Outcome Finish()
	{
		Outcome o{};
		for (const BusEvent &e : Events())
			if (e.kind != 'I')
				o.bus.push_back(e);
		for (int i = 0; i < 16; i++)
			o.regs_[i] = regs.regs[i];
		m68k_compose_sr();
		o.pc = regs.pc;
		o.sr = regs.sr;
		o.usp = regs.usp;
		o.isp = regs.isp;
		o.ir = regs.ir;
		o.irc = regs.irc;
		o.fault_address = AddressErrorInfo.fault_e3;
		o.fault_pc = AddressErrorInfo.addr_e3;
		o.fault_write = AddressErrorInfo.write;
		o.fault_instruction = AddressErrorInfo.instruction_access;
		o.fault_opcode = AddressErrorInfo.op_e3;
		o.data_bus = regs.data_bus;
		o.extra = static_cast<uint32_t>(extra_instruction_cycles);
		for (const BusEvent &e : o.bus)
			o.exception = o.exception || (e.kind == 'r' && (e.address & 0xFFFFFF) < 0x400);
		// Memory outside the first 64 KB goes back to 0 for the next run.
		for (const BusEvent &e : o.bus)
			if (e.kind == 'w') {
				SetByte(e.address, 0);
				if (e.size != 0)
					SetByte(e.address + 1, 0);
			}
		return o;
	}

	static std::string Differences(const Outcome &a, const Outcome &b)
	{
		std::string text;
		if (a.bus.size() != b.bus.size())
			text += " accesses " + std::to_string(a.bus.size()) + "/" + std::to_string(b.bus.size());
		for (size_t i = 0; i < a.bus.size() && i < b.bus.size(); i++)
			if (a.bus[i].kind != b.bus[i].kind || a.bus[i].address != b.bus[i].address ||
			    a.bus[i].value != b.bus[i].value || a.bus[i].size != b.bus[i].size) {
				char line[96];
				snprintf(line, sizeof line, " access %zu: %c%d $%06X=$%04X against %c%d $%06X=$%04X", i, a.bus[i].kind,
				         a.bus[i].size, a.bus[i].address, a.bus[i].value, b.bus[i].kind, b.bus[i].size,
				         b.bus[i].address, b.bus[i].value);
				text += line;
				break;
			}
		for (int i = 0; i < 16; i++)
			if (a.regs_[i] != b.regs_[i])
				text += " register " + std::to_string(i);
		if (a.pc != b.pc || a.ir != b.ir || a.irc != b.irc)
			text += " pc/queue";
		if (a.sr != b.sr || a.usp != b.usp || a.isp != b.isp)
			text += " sr/stacks";
		if (a.fault_address != b.fault_address || a.fault_pc != b.fault_pc || a.fault_write != b.fault_write ||
		    a.fault_instruction != b.fault_instruction || a.fault_opcode != b.fault_opcode)
			text += " fault";
		// Exception processing stacks its words in another order outside
		// the cycle-exact mode, so only an instruction that completed
		// leaves the same word on the bus.
		if (!a.exception && !b.exception && a.data_bus != b.data_bus)
			text += " data bus";
		return text;
	}
};

// Every handler of both levels, from several start states (odd and even
// addresses, so the address-error paths run too): the same accesses, results
// and faults; the prefetch count is the cycle-exact time of the path unless
// an exception was taken, and the indexed operands raise the extra cycles.
TEST_F(Prefetch000Twins, EveryHandlerActsAsItsCycleExactTwin)
{
	const struct {
		const OpcodeTableEntry *ce, *prefetch;
	} levels[] = {
		{handler_table_ce000_68000, handler_table_prefetch000_68000},
		{handler_table_ce000_68010, handler_table_prefetch000_68010},
	};
	int compared = 0, timed = 0;
	for (const auto &level : levels) {
		const std::vector<OpcodeTableEntry> ce = Rows(level.ce), pf = Rows(level.prefetch);
		ASSERT_EQ(ce.size(), pf.size());
		for (size_t i = 0; i < ce.size(); i++) {
			const uint16_t opcode = ce[i].opcode;
			ASSERT_EQ(pf[i].opcode, opcode);
			if (Decoded()[opcode].mnemonic == MN_RESET)
				continue; // resets the machine's devices
			for (uint32_t seed = 0; seed < 4; seed++) {
				Start(opcode, seed);
				Run(ce[i].handler, false);
				const uint32_t ce_cycles = Cycles();
				const Outcome expected = Finish();
				Start(opcode, seed);
				Run(pf[i].handler, false);
				const Outcome got = Finish();
				const std::string diff = Differences(expected, got);
				EXPECT_TRUE(diff.empty()) << std::hex << "opcode " << opcode << " seed " << seed << ":" << diff;
				compared++;
				// An indexed operand costs 2 extra cycles on top of the count,
				// except that LEA, PEA, JMP and JSR count them and MOVEM's
				// counts are the published ones as they stand.
				const DecodedInstruction &d = Decoded()[opcode];
				const uint32_t indexed = (d.src_used && (d.src_mode == Ad8r || d.src_mode == PC8r)) +
				                         (d.dst_used && (d.dst_mode == Ad8r || d.dst_mode == PC8r));
				const int m = d.mnemonic;
				const bool counted = m == MN_LEA || m == MN_PEA || m == MN_JMP || m == MN_JSR;
				const bool movem = m == MN_MVMEL || m == MN_MVMLE;
				// TAS on memory returns its published count (the
				// read-modify-write cycle is longer than a read and a write).
				const bool published = m == MN_TAS && d.src_mode != Dreg;
				if (!got.exception && got.fault_pc == 0) {
					EXPECT_EQ(Result() / 256, published ? static_cast<uint32_t>(instr_base_cycles)
					                                    : ce_cycles + (counted ? 2 * indexed : 0))
					    << std::hex << "opcode " << opcode << " seed " << seed;
					EXPECT_EQ(got.extra, counted || movem ? 0 : 2 * indexed) << std::hex << "opcode " << opcode;
					timed++;
				}
			}
		}
	}
	EXPECT_GT(timed, compared / 2);
}

// A few counts as the prefetch family returns them.
TEST_F(Prefetch000Twins, CountsOfTheInstructionParts)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t a0;
		uint32_t count, extra;
	} cases[] = {
		{"ORI.B #$FF,D1", {0x0001, 0x00FF}, 0, 8, 0},
		{"ANDI.L #0,D2", {0x0282, 0x0000, 0x0000}, 0, 16, 0},
		{"CMPI.L #0,D2", {0x0C82, 0x0000, 0x0000}, 0, 14, 0},
		{"CMPI.W #5,(d8,A0,D1.W)", {0x0C70, 0x0005, 0x1000}, 0x2000, 18, 2},
		{"SUBI.L #1,(xxx).L", {0x04B9, 0x0000, 0x0001, 0x0000, 0x2000}, 0, 36, 0},
		{"BSET D0,(A0) (memory: 8 + EA)", {0x01D0}, 0x2000, 12, 0},
		{"MOVEP.L (0,A0),D0", {0x0148, 0x0000}, 0x2000, 24, 0},
		{"NOP", {0x4E71}, 0, 4, 0},
		{"LEA (d8,A0,D0.W),A1", {0x43F0, 0x0000}, 0x2000, 14, 0},
		{"JMP (d8,A0,D0.W)", {0x4EF0, 0x0000}, 0x2000, 16, 0},
		{"MOVEM.W (d8,A0,D1.W),D0", {0x4CB0, 0x0001, 0x1000}, 0x2000, 22, 0},
		{"NOT.W (d8,A0,D1.W)", {0x4670, 0x1000}, 0x2000, 18, 2},
		{"TAS (A0): 10 + EA", {0x4AD0}, 0x2000, 14, 0},
		{"TRAP #1", {0x4E41}, 0, 4, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place(c.words);
		regs.regs[8] = c.a0;
		extra_instruction_cycles = 0;
		const OpcodeTableEntry *row = nullptr;
		const DecodedInstruction &d = Decoded()[c.words[0]];
		row = RowOf(handler_table_prefetch000_68000,
		            static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
		ASSERT_NE(row, nullptr);
		Run(row->handler, false);
		EXPECT_EQ(Result(), c.count * 256);
		EXPECT_EQ(extra_instruction_cycles, static_cast<int32_t>(c.extra));
	}
}

// Edge cases of the family's contract: the fetches (tokens as the
// recording bus prints them, the prefetch family has no internal-cycle or
// latch tokens), the count and the state after the instruction.
TEST_F(Prefetch000Twins, SequencesAndCountsOfTheContract)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		bool user;
		const char *sequence; // the prefix up to the exception processing
		uint32_t count, pc;
	} cases[] = {
		// ORI #imm,CCR fetches PC + 4 twice and PC + 6 once; PC ends at PC + 4.
		{"ORI #imm,CCR", {0x003C, 0x0001, 0x4E71, 0x4E71}, false, "P4 P0 P2", 20, CODE + 4},
		// A user-mode ORI #imm,SR fetches nothing and returns 20.
		{"ORI #imm,SR in user mode", {0x007C, 0x0700}, true, "", 20, 0},
		{"NOP", {0x4E71, 0x4E71}, false, "P4", 4, CODE + 2},
		{"BRA.B taken", {0x6004}, false, "P0 P2", 10, CODE + 6},
		{"BNE.B not taken", {0x6604}, false, "P2", 8, CODE + 2},
		{"BNE.W not taken", {0x6600, 0x0004}, false, "P0 P2", 12, CODE + 4},
		{"RTS as one long read", {0x4E75}, false, "rw rw P0 P2", 16, 0x3000},
		{"BSR.W pushes one long", {0x6100, 0x0010}, false, "ww ww P0 P2", 18, CODE + 0x12},
		// MOVE advances PC before its final prefetch.
		{"MOVE.L D0,(A0)", {0x2080, 0x4E71}, false, "ww ww P2", 12, CODE + 2},
		{"LINK A6,#-8", {0x4E56, 0xFFF8, 0x4E71}, false, "P4 ww ww P6", 16, CODE + 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place(c.words);
		regs.regs[8] = 0x2000;
		regs.regs[15] = 0x8000;
		regflags.nzvc = Z;
		SetWord(0x8000, 0x0000);
		SetWord(0x8002, 0x3000);
		if (c.user) {
			regs.sr = 0x0000;
			m68k_unpack_sr();
			regs.regs[15] = 0x6000;
			regs.isp = 0x8000;
		}
		const DecodedInstruction &d = Decoded()[c.words[0]];
		const OpcodeTableEntry *row = RowOf(handler_table_prefetch000_68000,
		                                    static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
		ASSERT_NE(row, nullptr);
		const std::string log = Run(row->handler, false);
		const std::string expected = c.sequence;
		EXPECT_EQ(log.substr(0, expected.size()), expected) << log;
		EXPECT_EQ(Result(), c.count * 256);
		if (c.pc != 0) {
			EXPECT_EQ(regs.pc, c.pc);
		}
		if (c.user) {
			// The exception's stack writes come first: nothing was fetched.
			ASSERT_FALSE(Events().empty());
			EXPECT_NE(Events()[0].kind, 'P');
			EXPECT_EQ(regs.imask, 0);
		}
	}
}

// Bcc, BRA, BSR and a DBcc that branches load the PC and leave the
// instruction PC the run loop set; JMP, RTS and a DBcc that falls through
// set it to the new PC.
TEST_F(Prefetch000Twins, InstructionPcOfTheFlowInstructions)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t d0;
		bool sets;
	} cases[] = {
		{"BRA.W", {0x6000, 0x0010}, 5, false},
		{"BSR.W", {0x6100, 0x0010}, 5, false},
		{"BEQ.B taken", {0x6710}, 5, false},
		{"JMP (A0)", {0x4ED0}, 5, true},
		{"RTS", {0x4E75}, 5, true},
		{"DBF D0 taken", {0x51C8, 0x0010}, 5, false},
		{"DBF D0 runs out", {0x51C8, 0x0010}, 0, true},
		{"DBEQ D0 condition holds", {0x57C8, 0x0010}, 5, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place(c.words);
		regs.regs[8] = 0x2000;
		regs.regs[15] = 0x8000;
		regs.regs[0] = c.d0;
		regflags.nzvc = Z;
		SetWord(0x8000, 0x0000);
		SetWord(0x8002, 0x3000);
		const DecodedInstruction &d = Decoded()[c.words[0]];
		const OpcodeTableEntry *row = RowOf(handler_table_prefetch000_68000,
		                                    static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
		ASSERT_NE(row, nullptr);
		Run(row->handler, false);
		EXPECT_NE(regs.pc, CODE);
		EXPECT_EQ(regs.instr_pc, c.sets ? regs.pc : CODE);
	}
}


// A bus error on a data access of the immediate, bit, MOVEP and MOVE
// handlers reports the instruction's address plus that access's offset
// (PC is still the instruction's address at every data access), and leaves
// done what the handler did before it: the final prefetch of the
// read-modify-write forms and of MOVE to -(An), the flags set before a
// write, the register steps of the destination; a source step is made
// only after its read.
TEST_F(Prefetch000Twins, BusErrorsReportTheOffsetOfTheFaultingAccess)
{
	constexpr uint32_t FAULT = 0x50000, NVC = CCR_NZVC_N | CCR_NZVC_V | CCR_NZVC_C;
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t a0, a1, a7;
		char kind;
		uint32_t address, offset;
		bool prefetched; // ir and irc hold the two words after the instruction
		int areg;        // an address register (8-15) checked after the fault, 0 none
		uint32_t areg_value, nzvc;
	} cases[] = {
		{"ORI.W #$0F0F,(A0) read", {0x0050, 0x0F0F}, FAULT, 0, 0, 'r', FAULT, 2, false, 0, 0, NVC},
		{"ORI.W #$0F0F,(A0) write", {0x0050, 0x0F0F}, FAULT, 0, 0, 'w', FAULT, 2, true, 0, 0, 0},
		{"ADDI.B #1,-(A7) write", {0x0627, 0x0001}, 0, 0, FAULT + 2, 'w', FAULT, 4, true, 15, FAULT, 0},
		{"SUBI.L #1,(xxx).L read", {0x04B9, 0x0000, 0x0001, 0x0005, 0x0000}, 0, 0, 0, 'r', FAULT, 6, false, 0, 0,
		 NVC},
		// The low word is written first.
		{"SUBI.L #1,(xxx).L write", {0x04B9, 0x0000, 0x0001, 0x0005, 0x0000}, 0, 0, 0, 'w', FAULT + 2, 6, true, 0, 0,
		 CCR_NZVC_N | CCR_NZVC_C},
		{"CMPI.W #5,(d8,A0,D1.W) read", {0x0C70, 0x0005, 0x1000}, FAULT, 0, 0, 'r', FAULT, 2, false, 0, 0, NVC},
		{"BTST D0,-(A0) read", {0x0120}, FAULT + 1, 0, 0, 'r', FAULT, 4, false, 8, FAULT + 1, NVC},
		{"BSET #3,(A0)+ write", {0x08D8, 0x0003}, FAULT, 0, 0, 'w', FAULT, 2, true, 8, FAULT + 1, NVC | Z},
		{"BCHG D0,(xxx).L write", {0x0179, 0x0005, 0x0000}, 0, 0, 0, 'w', FAULT, 6, true, 0, 0, NVC | Z},
		// MOVEP reports the offset of its (d16,An) address.
		{"MOVEP.L D0,(0,A0) write", {0x01C8, 0x0000}, FAULT, 0, 0, 'w', FAULT, 2, false, 0, 0, NVC},
		{"MOVE.W (A1),(xxx).L read", {0x33D1, 0x0005, 0x0000}, 0, FAULT, 0, 'r', FAULT, 2, false, 0, 0, NVC},
		{"MOVE.W (A1),(xxx).L write", {0x33D1, 0x0005, 0x0000}, 0, 0x2000, 0, 'w', FAULT, 6, false, 0, 0, Z},
		{"MOVE.L #imm,(d16,A0) write", {0x217C, 0x1234, 0x5678, 0x0000}, FAULT, 0, 0, 'w', FAULT, 8, false, 0, 0, 0},
		{"MOVE.B (xxx).L,(xxx).L read", {0x13F9, 0x0005, 0x0000, 0x0000, 0x3000}, 0, 0, 0, 'r', FAULT, 6, false, 0, 0,
		 NVC},
		{"MOVE.B (xxx).L,(xxx).L write", {0x13F9, 0x0000, 0x3000, 0x0005, 0x0000}, 0, 0, 0, 'w', FAULT, 10, false, 0,
		 0, Z},
		{"MOVE.W D1,-(A0) write", {0x3101}, FAULT + 2, 0, 0, 'w', FAULT, 4, true, 8, FAULT, Z},
		{"MOVE.L (A1)+,(A0)+ write", {0x20D9}, FAULT, 0x2000, 0, 'w', FAULT, 4, false, 8, FAULT + 4, Z},
		{"MOVE.L (A0)+,D0 read", {0x2018}, FAULT, 0, 0, 'r', FAULT, 2, false, 8, FAULT, NVC},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint16_t> words = c.words;
		words.push_back(0x4E71);
		words.push_back(0x4E75);
		Place(words);
		// The bank at $50000-$5FFFF faults on the reads or on the writes.
		fault_bank::Install(FAULT >> 16, fault_bank::Of(c.kind));
		regs.regs[8] = c.a0;
		regs.regs[9] = c.a1;
		regs.regs[15] = c.a7;
		regflags.nzvc = NVC;
		AddressErrorInfo = {};
		bus_error_pc_offset = -1;
		const DecodedInstruction &d = Decoded()[words[0]];
		const OpcodeTableEntry *row = RowOf(handler_table_prefetch000_68000,
		                                    static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : words[0]));
		ASSERT_NE(row, nullptr);
		Run(row->handler, false);
		EXPECT_EQ(AddressErrorInfo.fault_e3, c.address);
		EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + c.offset);
		EXPECT_EQ(AddressErrorInfo.write, c.kind == 'w' ? 1 : 0);
		EXPECT_EQ(regs.pc, CODE);
		if (c.prefetched) {
			EXPECT_EQ(regs.ir, 0x4E71);
			EXPECT_EQ(regs.irc, 0x4E75);
		} else {
			EXPECT_EQ(regs.ir, words[0]);
		}
		if (c.areg != 0) {
			EXPECT_EQ(regs.regs[c.areg], c.areg_value);
		}
		EXPECT_EQ(regflags.nzvc, c.nzvc);
	}
}


// The handlers of the divide, multiply, add, subtract and shift groups in
// numbers: one handler per form, the same in both tables.
TEST(Prefetch000Tables, HandlersOfTheAddAndShiftGroups)
{
	const struct {
		const char *group;
		int line;
		std::vector<int> mnemonics;
		size_t handlers;
	} groups[] = {
		{"ADD, ADDA and ADDX", 0xD, {MN_ADD, MN_ADDA, MN_ADDX}, 86},
		{"register shifts and rotates", 0xE, {MN_ASR, MN_ASL, MN_LSR, MN_LSL, MN_ROXR, MN_ROXL, MN_ROR, MN_ROL}, 48},
		{"memory shifts and rotates", 0xE,
		 {MN_ASRW, MN_ASLW, MN_LSRW, MN_LSLW, MN_ROXRW, MN_ROXLW, MN_RORW, MN_ROLW}, 56},
	};
	for (const auto &g : groups) {
		std::set<cpuop_func> handlers;
		for (const OpcodeTableEntry &row : Rows(handler_table_prefetch000_68000)) {
			if ((row.opcode >> 12) != g.line)
				continue;
			const int m = Decoded()[row.opcode].mnemonic;
			for (int wanted : g.mnemonics)
				if (m == wanted) {
					handlers.insert(row.handler);
					const OpcodeTableEntry *twin = RowOf(handler_table_prefetch000_68010, row.opcode);
					ASSERT_NE(twin, nullptr) << std::hex << row.opcode;
					EXPECT_EQ(twin->handler, row.handler) << std::hex << row.opcode;
				}
		}
		EXPECT_EQ(handlers.size(), g.handlers) << g.group;
	}
}

// The counts the arithmetic and shift handlers return where the twin
// comparison does not time them: the data-dependent times of DIVU, DIVS,
// MULU, MULS and the register shifts, and the paths that end in a zero
// divide or an address error, which return the declared count. Each case
// also shows that its path was taken: the address error's stacked PC, or
// the zero divide's trap with the PC past the instruction.
TEST_F(Prefetch000Twins, CountsOfTheArithmeticAndShiftPaths)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t d0, d1, a0, a1;
		uint32_t count, extra;
		uint32_t fault_pc;  // address error: its PC, from the instruction; 0 none
		uint32_t trap_pc;   // zero divide: the stacked PC, from the instruction; 0 none
	} cases[] = {
		{"DIVU.W #1,D0 overflows at once", {0x80FC, 0x0001}, 0x10000, 0, 0, 0, 14, 0, 0, 0},
		{"DIVU.W D1,D0: 0 / 1", {0x80C1}, 0, 1, 0, 0, 136, 0, 0, 0},
		{"DIVU.W D1,D0: $FFFE0001 / $FFFF", {0x80C1}, 0xFFFE0001, 0xFFFF, 0, 0, 76, 0, 0, 0},
		{"DIVU.W D1,D0: 100 / 7", {0x80C1}, 100, 7, 0, 0, 130, 0, 0, 0},
		{"DIVS.W D1,D0: -100 / 7", {0x81C1}, static_cast<uint32_t>(-100), 7, 0, 0, 150, 0, 0, 0},
		{"DIVS.W D1,D0: 100 / -7", {0x81C1}, 100, 0xFFF9, 0, 0, 146, 0, 0, 0},
		{"DIVS.W D1,D0: -100 / -7", {0x81C1}, static_cast<uint32_t>(-100), 0xFFF9, 0, 0, 148, 0, 0, 0},
		{"DIVS.W D1,D0: $80000000 / -1", {0x81C1}, 0x80000000, 0xFFFF, 0, 0, 18, 0, 0, 0},
		{"DIVS.W D1,D0: $8000 / 1 overflows after the full time", {0x81C1}, 0x8000, 1, 0, 0, 148, 0, 0, 0},
		{"DIVS.W D1,D0: -32768 / 1", {0x81C1}, static_cast<uint32_t>(-32768), 1, 0, 0, 154, 0, 0, 0},
		{"DIVU.W D1,D0 by 0", {0x80C1}, 5, 0, 0, 0, 4, 0, 0, 2},
		{"DIVS.W D1,D0 by 0", {0x81C1}, 5, 0x10000, 0, 0, 4, 0, 0, 2},
		{"DIVU.W (d16,PC),D0 by 0", {0x80FA, 0x0010}, 5, 0, 0, 0, 12, 0, 0, 4},
		{"DIVS.W (d8,A0,D1.W),D0 by 0", {0x81F0, 0x1000}, 5, 0, 0x4000, 0, 14, 2, 0, 4},
		{"DIVU.W (A0),D0 at an odd address", {0x80D0}, 5, 0, 0x4001, 0, 8, 0, 2, 0},
		{"DIVS.W (xxx).L,D0 at an odd address", {0x81F9, 0x0000, 0x4001}, 5, 0, 0, 0, 16, 0, 6, 0},
		{"MULU.W #$FFFF,D0 with $FFFF", {0xC0FC, 0xFFFF}, 0xFFFF, 0, 0, 0, 74, 0, 0, 0},
		{"MULU.W D1,D0 by 0", {0xC0C1}, 0xFFFF, 0, 0, 0, 38, 0, 0, 0},
		{"MULU.W D1,D0 by $00FF", {0xC0C1}, 1, 0x00FF, 0, 0, 54, 0, 0, 0},
		{"MULU.W D1,D0: the time follows the source", {0xC0C1}, 0xFFFF, 1, 0, 0, 40, 0, 0, 0},
		{"MULU.W D1,D0: $FFFF as the source", {0xC0C1}, 1, 0xFFFF, 0, 0, 70, 0, 0, 0},
		{"MULS.W D1,D0 by $5555", {0xC1C1}, 1, 0x5555, 0, 0, 70, 0, 0, 0},
		{"MULS.W D1,D0 by $FFFF", {0xC1C1}, 1, 0xFFFF, 0, 0, 40, 0, 0, 0},
		{"MULS.W D1,D0 by $8000", {0xC1C1}, 1, 0x8000, 0, 0, 40, 0, 0, 0},
		{"MULS.W D1,D0 by $AAAA", {0xC1C1}, 1, 0xAAAA, 0, 0, 68, 0, 0, 0},
		{"MULS.W (d8,A0,D1.W),D0", {0xC1F0, 0x1000}, 1, 0, 0x4000, 0, 48, 2, 0, 0},
		{"MULU.W (A0)+,D0 at an odd address", {0xC0D8}, 1, 0, 0x4001, 0, 42, 0, 2, 0},
		{"MULS.W -(A0),D0 at an odd address", {0xC1E0}, 1, 0, 0x4003, 0, 44, 0, 4, 0},
		{"SUB.W (A0),D0 at an odd address", {0x9050}, 0, 0, 0x4001, 0, 8, 0, 2, 0},
		{"SUB.W -(A0),D0 at an odd address", {0x9060}, 0, 0, 0x4003, 0, 10, 0, 4, 0},
		{"SUB.L D0,(xxx).W at an odd address", {0x91B8, 0x4001}, 0, 0, 0, 0, 24, 0, 4, 0},
		{"SUB.B D0,(d8,A0,D1.W)", {0x9130, 0x1000}, 0, 0, 0x4000, 0, 18, 2, 0, 0},
		{"SUBA.L (d8,PC,Xn),A0 at an odd address", {0x91FB, 0x1001}, 0, 0, 0, 0, 20, 2, 2, 0},
		{"SUBX.W -(A0),-(A1), odd source", {0x9348}, 0, 0, 0x4003, 0x5002, 18, 0, 2, 0},
		{"SUBX.L -(A0),-(A1), odd destination", {0x9388}, 0, 0, 0x4004, 0x5005, 30, 0, 2, 0},
		{"ADD.W (A1),D0 at an odd address", {0xD051}, 0, 0, 0, 0x4001, 8, 0, 2, 0},
		{"ADD.L -(A1),D0 at an odd address", {0xD0A1}, 0, 0, 0, 0x4001, 16, 0, 4, 0},
		{"ADD.W D0,(d16,A1) at an odd address", {0xD169, 0x0001}, 0, 0, 0, 0x4000, 16, 0, 2, 0},
		{"ADD.W (d8,A0,D1.W),D0 at an odd address", {0xD070, 0x1001}, 0, 0, 0x4000, 0, 14, 2, 2, 0},
		{"ADD.B (d8,A0,D1.W),D0", {0xD030, 0x1001}, 0, 0, 0x4000, 0, 14, 2, 0, 0},
		{"ADDA.W (xxx).L,A1 at an odd address", {0xD2F9, 0x0000, 0x4001}, 0, 0, 0, 0, 20, 0, 6, 0},
		{"ADDX.W -(A0),-(A1), odd destination", {0xD348}, 0, 0, 0x4002, 0x5001, 18, 0, 2, 0},
		{"ADDX.L D1,D0", {0xD181}, 0xFFFFFFFF, 0, 0, 0, 8, 0, 0, 0},
		{"ADD.L #imm,D0", {0xD0BC, 0x0000, 0x0001}, 0, 0, 0, 0, 16, 0, 0, 0},
		{"LSL.B #1,D0", {0xE308}, 0, 0, 0, 0, 8, 0, 0, 0},
		{"LSL.B #8,D0 (count field 0)", {0xE108}, 0, 0, 0, 0, 22, 0, 0, 0},
		{"LSL.L #8,D0", {0xE188}, 0, 0, 0, 0, 24, 0, 0, 0},
		{"LSR.W D1,D0 by 0", {0xE268}, 0xFFFF, 0, 0, 0, 6, 0, 0, 0},
		{"LSR.W D1,D0 by 64, a count of 0", {0xE268}, 0xFFFF, 64, 0, 0, 6, 0, 0, 0},
		{"LSR.W D1,D0 by 63", {0xE268}, 0xFFFF, 63, 0, 0, 132, 0, 0, 0},
		{"LSR.L D1,D0 by 63", {0xE2A8}, 0xFFFF, 63, 0, 0, 134, 0, 0, 0},
		{"ROXL.B D1,D0 by 9 pays for 9", {0xE330}, 0x12, 9, 0, 0, 24, 0, 0, 0},
		{"ROL.L D1,D0 by 32 pays for 32", {0xE3B8}, 0x12, 32, 0, 0, 72, 0, 0, 0},
		{"ASR.W (A0) at an odd address", {0xE0D0}, 0, 0, 0x4001, 0, 12, 0, 2, 0},
		{"ASR.W -(A0) at an odd address", {0xE0E0}, 0, 0, 0x4001, 0, 14, 0, 4, 0},
		{"ROL.W (xxx).L at an odd address", {0xE7F9, 0x0000, 0x4001}, 0, 0, 0, 0, 20, 0, 6, 0},
		{"ROR.W (d8,A0,D1.W)", {0xE6F0, 0x1000}, 0, 0, 0x4000, 0, 18, 2, 0, 0},
		{"ROXR.W (d8,A0,D1.W) at an odd address", {0xE4F0, 0x1001}, 0, 0, 0x4000, 0, 18, 2, 2, 0},
	};
	constexpr uint32_t VECTOR_TARGET = 0x3000;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		for (const OpcodeTableEntry *table : {handler_table_prefetch000_68000, handler_table_prefetch000_68010}) {
			Place(c.words);
			regs.sr = 0x2700;
			m68k_unpack_sr();
			regs.regs[0] = c.d0;
			regs.regs[1] = c.d1;
			regs.regs[8] = c.a0;
			regs.regs[9] = c.a1;
			regs.regs[15] = 0x8000;
			SetWord(0x0016, VECTOR_TARGET); // vector 5, the zero divide
			AddressErrorInfo = {};
			extra_instruction_cycles = 0;
			const DecodedInstruction &d = Decoded()[c.words[0]];
			const OpcodeTableEntry *row =
			    RowOf(table, static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
			ASSERT_NE(row, nullptr);
			Run(row->handler, false);
			EXPECT_EQ(Result(), c.count * 256);
			EXPECT_EQ(extra_instruction_cycles, static_cast<int32_t>(c.extra));
			EXPECT_EQ(AddressErrorInfo.addr_e3, c.fault_pc != 0 ? CODE + c.fault_pc : 0u);
			if (c.trap_pc != 0) {
				EXPECT_EQ(regs.pc, VECTOR_TARGET);
				const uint32_t stacked = static_cast<uint32_t>(Word(regs.regs[15] + 2)) << 16 | Word(regs.regs[15] + 4);
				EXPECT_EQ(stacked, CODE + c.trap_pc);
			}
		}
	}
}


// The flow and control instructions on the paths that end in an exception,
// which the twin comparison leaves untimed: each returns its declared count
// (the indexed JSR with its 2 cycles in it, CHK's indexed form with them as
// extra cycles), takes its vector and stacks the program counter its
// instruction description gives (for an address error: the one recorded).
class Prefetch000ExceptionPaths : public RecordingBus {
protected:
	static constexpr uint32_t HANDLERS = 0x3000; // vector n points at HANDLERS + 16 n

	static void SetFrame(uint32_t at, std::initializer_list<uint16_t> words)
	{
		for (uint16_t w : words) {
			SetWord(at, w);
			at += 2;
		}
	}
	static void User(uint32_t a7)
	{
		regs.sr = 0x0000;
		m68k_unpack_sr();
		regs.regs[15] = a7;
		regs.isp = 0x8000;
	}
};

TEST_F(Prefetch000ExceptionPaths, CountVectorAndStackedPc)
{
	constexpr uint32_t A = CODE;
	const struct {
		const char *name;
		bool on_68010;
		std::vector<uint16_t> words;
		void (*setup)();
		uint32_t count, extra;
		int vector;
		uint32_t pc; // stacked, or recorded with the address error
	} cases[] = {
		{"BRA.W to an odd target", false, {0x6000, 0x0011}, nullptr, 12, 0, 3, A + 2},
		{"BRA.B to an odd target", false, {0x6011}, nullptr, 8, 0, 3, A + 2},
		{"BEQ with 0xFF taken", false, {0x67FF}, [] { regflags.nzvc = Z; }, 8, 0, 3, A + 2},
		{"BSR.W to an odd target", false, {0x6100, 0x0011}, nullptr, 18, 0, 3, A + 0x13},
		{"BSR with 0xFF", false, {0x61FF}, nullptr, 18, 0, 3, A + 1},
		{"JMP (A0) to an odd target", false, {0x4ED0}, [] { regs.regs[8] = 0x2001; }, 8, 0, 3, A + 2},
		{"JSR (d8,A0,D0.W) to an odd target", false, {0x4EB0, 0x0001}, [] { regs.regs[8] = 0x2000; }, 24, 0, 3,
		 A + 2},
		{"JSR (xxx).L to an odd target", false, {0x4EB9, 0x0000, 0x2001}, nullptr, 20, 0, 3, A + 2},
		{"CHK D1,D0 above the bound", false, {0x4181}, [] { regs.regs[0] = 5; regs.regs[1] = 4; }, 10, 0, 6, A + 2},
		{"CHK (d8,A0,D1.W),D0 negative", false, {0x41B0, 0x1000},
		 [] { regs.regs[8] = 0x2000; SetWord(0x2000, 4); regs.regs[0] = 0xFFFF; }, 20, 2, 6, A + 4},
		{"CHK #3,D0 above the bound", false, {0x41BC, 0x0003}, [] { regs.regs[0] = 4; }, 14, 0, 6, A + 4},
		{"CHK (A0),D0 at an odd address", false, {0x4190}, [] { regs.regs[8] = 0x2001; }, 14, 0, 3, A + 2},
		{"TRAPV with V set", false, {0x4E76}, [] { regflags.nzvc = CCR_NZVC_V; }, 4, 0, 7, A + 2},
		{"TRAP #15", false, {0x4E4F}, nullptr, 4, 0, 47, A + 2},
		{"PEA (xxx).L with an odd A7", false, {0x4879, 0x0000, 0x2000}, [] { User(0x6001); }, 20, 0, 3, A + 8},
		{"LINK with an odd A7", false, {0x4E56, 0x0000}, [] { User(0x6001); }, 16, 0, 3, A + 4},
		{"UNLK with an odd A6", false, {0x4E5E}, [] { User(0x6000); regs.regs[14] = 0x5001; }, 12, 0, 3, A + 2},
		{"RTS to an odd address", false, {0x4E75}, [] { SetFrame(0x8000, {0x0000, 0x3001}); }, 16, 0, 3, A + 2},
		{"RTR with an odd A7", false, {0x4E77}, [] { User(0x6001); }, 20, 0, 3, A + 2},
		{"RTR to an odd address", false, {0x4E77}, [] { SetFrame(0x8000, {0x0000, 0x0000, 0x3001}); }, 20, 0, 3,
		 A + 2},
		{"RTE in user mode", false, {0x4E73}, [] { User(0x6000); }, 20, 0, 8, A},
		{"RTE to an odd address", false, {0x4E73}, [] { SetFrame(0x8000, {0x0000, 0x0000, 0x3001}); }, 20, 0, 3,
		 A + 2},
		{"RESET in user mode", false, {0x4E70}, [] { User(0x6000); }, 132, 0, 8, A},
		{"STOP in user mode", false, {0x4E72, 0x2700}, [] { User(0x6000); }, 8, 0, 8, A},
		{"MOVE A0,USP in user mode", false, {0x4E60}, [] { User(0x6000); }, 4, 0, 8, A},
		{"MOVE USP,A0 in user mode", false, {0x4E68}, [] { User(0x6000); }, 4, 0, 8, A},
		{"68010 RTE in user mode", true, {0x4E73}, [] { User(0x6000); }, 24, 0, 8, A},
		{"68010 RTE with format 2", true, {0x4E73}, [] { SetFrame(0x8000, {0x2000, 0x0000, 0x3000, 0x2008}); }, 24,
		 0, 14, A},
		{"68010 RTE to an odd address", true, {0x4E73},
		 [] { SetFrame(0x8000, {0x2000, 0x0000, 0x3001, 0x0000}); }, 24, 0, 3, A + 2},
		{"RTD with an odd A7", true, {0x4E74, 0x0008}, [] { User(0x6001); }, 20, 0, 3, A + 2},
		{"RTD to an odd address", true, {0x4E74, 0x0008}, [] { SetFrame(0x8000, {0x0000, 0x3001}); }, 20, 0, 3,
		 A + 2},
		{"MOVEC in user mode", true, {0x4E7A, 0x0801}, [] { User(0x6000); }, 8, 0, 8, A},
		{"MOVEC with a control register the 68010 lacks", true, {0x4E7A, 0x0002}, nullptr, 8, 0, 4, A},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place(c.words);
		current_cpu_config.cpu_model = c.on_68010 ? 68010 : 68000;
		regs.sr = 0x2700;
		m68k_unpack_sr();
		regs.regs[15] = 0x8000;
		regs.usp = 0x6000;
		regs.vbr = 0;
		for (int n = 2; n < 48; n++) {
			SetWord(4 * n, 0);
			SetWord(4 * n + 2, static_cast<uint16_t>(HANDLERS + 16 * n));
		}
		if (c.setup)
			c.setup();
		AddressErrorInfo = {};
		extra_instruction_cycles = 0;
		const DecodedInstruction &d = Decoded()[c.words[0]];
		const OpcodeTableEntry *row =
		    RowOf(c.on_68010 ? handler_table_prefetch000_68010 : handler_table_prefetch000_68000,
		          static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
		ASSERT_NE(row, nullptr);
		Run(row->handler, false);
		EXPECT_EQ(Result(), c.count * 256);
		EXPECT_EQ(instr_base_cycles, static_cast<int32_t>(c.count));
		EXPECT_EQ(extra_instruction_cycles, static_cast<int32_t>(c.extra));
		EXPECT_EQ(regs.pc, HANDLERS + 16 * c.vector);
		if (c.vector == 3) {
			EXPECT_EQ(AddressErrorInfo.addr_e3, c.pc);
		} else {
			const uint32_t sp = regs.regs[15];
			EXPECT_EQ(static_cast<uint32_t>(Word(sp + 2) << 16 | Word(sp + 4)), c.pc);
		}
	}
}


// A bus error on the stack or operand transfer of the flow and frame
// instructions: the program counter it reports (PC + the offset each handler
// stores before the transfer) and the stack pointer the handler has left.
// The stack lies in a 64 KB bank whose every data access is a bus error.
class Prefetch000BusErrors : public RecordingBus {
protected:
	static constexpr uint32_t FAULTING = 0x20000;

	void SetUp() override
	{
		RecordingBus::SetUp();
		fault_bank::Install(FAULTING >> 16, fault_bank::Faults::Both);
	}
};

TEST_F(Prefetch000BusErrors, ReportedProgramCounterAndStack)
{
	constexpr uint32_t A = CODE, SP = FAULTING + 0x100;
	const struct {
		const char *name;
		bool on_68010;
		std::vector<uint16_t> words;
		void (*setup)();
		uint32_t pc, address;
		bool write;
		uint32_t a7;
	} cases[] = {
		{"PEA (A0)", false, {0x4850}, nullptr, A + 4, SP - 4, true, SP - 4},
		{"PEA (d16,A0)", false, {0x4868, 0x0010}, nullptr, A + 6, SP - 4, true, SP - 4},
		{"PEA (xxx).L", false, {0x4879, 0x0000, 0x2000}, nullptr, A + 8, SP - 4, true, SP - 4},
		{"LINK A6,#-8", false, {0x4E56, 0xFFF8}, nullptr, A + 4, SP - 4, true, SP - 4},
		{"UNLK A6", false, {0x4E5E}, [] { regs.regs[14] = SP + 0x20; }, A + 2, SP + 0x20, false, SP + 0x20},
		// PC already holds the target when JSR pushes.
		{"JSR (A0)", false, {0x4E90}, [] { regs.regs[8] = 0x3000; }, 0x3002, SP - 4, true, SP - 4},
		{"BSR.W", false, {0x6100, 0x0010}, nullptr, A + 6, SP - 4, true, SP - 4},
		{"BSR.B", false, {0x6110}, nullptr, A + 4, SP - 4, true, SP - 4},
		{"RTS", false, {0x4E75}, nullptr, A + 2, SP, false, SP},
		{"RTR", false, {0x4E77}, nullptr, A + 2, SP, false, SP},
		{"RTE", false, {0x4E73}, nullptr, A + 2, SP, false, SP},
		{"68010 RTE", true, {0x4E73}, nullptr, A + 2, SP, false, SP},
		{"RTD #8", true, {0x4E74, 0x0008}, nullptr, A + 2, SP, false, SP},
		{"CHK (A0),D0", false, {0x4190}, [] { regs.regs[8] = FAULTING; }, A + 2, FAULTING, false, SP},
		{"CHK -(A0),D0", false, {0x41A0}, [] { regs.regs[8] = FAULTING + 2; }, A + 4, FAULTING, false, SP},
		{"CHK (xxx).L,D0", false, {0x41B9, 0x0002, 0x0000}, nullptr, A + 6, FAULTING, false, SP},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place(c.words);
		current_cpu_config.cpu_model = c.on_68010 ? 68010 : 68000;
		regs.regs[15] = SP;
		regs.opcode = c.words[0];
		if (c.setup)
			c.setup();
		AddressErrorInfo = {};
		bus_error_pc_offset = 0x40; // a stale offset must not be reported
		const DecodedInstruction &d = Decoded()[c.words[0]];
		const OpcodeTableEntry *row =
		    RowOf(c.on_68010 ? handler_table_prefetch000_68010 : handler_table_prefetch000_68000,
		          static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
		ASSERT_NE(row, nullptr);
		Run(row->handler, false);
		EXPECT_EQ(AddressErrorInfo.addr_e3, c.pc);
		EXPECT_EQ(AddressErrorInfo.fault_e3, c.address);
		EXPECT_EQ(AddressErrorInfo.write, c.write ? 1 : 0);
		EXPECT_EQ(regs.regs[15], c.a7);
	}
}


class Prefetch000Reset : public RecordingBus {};

// RESET fetches the word after it before and again after the device reset
// (its steps add up to 136 cycles) and returns its published 132.
TEST_F(Prefetch000Reset, FetchesTwiceAndReturnsThePublishedCount)
{
	static MemoryBank bank;
	bank = *MemoryBankMap[0];
	bank.check = [](uint32_t, uint32_t) { return true; }; // for RESET's log line
	MemoryBankMap[0] = &bank;
	Memory_UpdateWindow();
	for (const OpcodeTableEntry *table : {handler_table_prefetch000_68000, handler_table_prefetch000_68010}) {
		Place({0x4E70, 0x4E71, 0x1234});
		regs.SpecialFlags = 0;
		EXPECT_EQ(Run(RowOf(table, 0x4E70)->handler, false), "P4 P2");
		EXPECT_EQ(Result(), 132u * 256);
		EXPECT_NE(regs.SpecialFlags & SPCFLAG_CPURESET, 0u);
		EXPECT_EQ(regs.pc, CODE + 2);
		EXPECT_EQ(regs.ir, 0x4E71);
		EXPECT_EQ(regs.irc, 0x1234);
	}
}

// An operand mode of the count tables below: its mode field, whether it is
// in memory, and its extension words for an even and for an odd address
// (the odd run also sets A0 odd).
struct CountMode {
	int field;
	bool memory;
	std::vector<uint16_t> even, odd;
};
const CountMode dn_mode{0x00, false, {}, {}}, an_mode{0x08, false, {}, {}}, ind_mode{0x10, true, {}, {}},
    post_mode{0x18, true, {}, {}}, pre_mode{0x20, true, {}, {}}, d16_mode{0x28, true, {0x0100}, {0x0100}},
    d8_mode{0x30, true, {0x0000}, {0x0000}}, absw_mode{0x38, true, {0x4000}, {0x4001}},
    absl_mode{0x39, true, {0x0000, 0x4000}, {0x0000, 0x4001}}, pc16_mode{0x3A, true, {0x0100}, {0x0101}},
    pc8_mode{0x3B, true, {0x0000}, {0x0001}}, imm_mode{0x3C, false, {0x0001, 0x0002}, {0x0001, 0x0002}},
    // the opcode as it stands, with memory operands through A0
    mem_pair{0x00, true, {}, {}};

// The counts of ADDQ and SUBQ, OR, AND, EOR, CMP, CMPA, CMPM, SBCD and ABCD
// in both prefetch tables, form by form: the count returned and declared,
// with the operand at an even address and again at an odd one, where a
// word or long memory operand takes the address error and still returns
// the count and a byte operand is accessed all the same; an indexed
// operand adds 2 extra cycles on both paths.
TEST_F(Prefetch000Twins, CountsOfTheQuickLogicCompareAndDecimalForms)
{
	const std::vector<CountMode> memory = {ind_mode, post_mode, pre_mode, d16_mode, d8_mode, absw_mode, absl_mode};
	const std::vector<CountMode> quick = {dn_mode, ind_mode, post_mode, pre_mode, d16_mode, d8_mode, absw_mode, absl_mode};
	const std::vector<CountMode> quick_a = {dn_mode,  an_mode,  ind_mode,  post_mode, pre_mode,
	                                        d16_mode, d8_mode,  absw_mode, absl_mode};
	const std::vector<CountMode> sources = {dn_mode,   ind_mode,  post_mode, pre_mode, d16_mode, d8_mode,
	                                        absw_mode, absl_mode, pc16_mode, pc8_mode, imm_mode};
	const std::vector<CountMode> all = {dn_mode,  an_mode,   ind_mode,  post_mode, pre_mode, d16_mode,
	                                    d8_mode,  absw_mode, absl_mode, pc16_mode, pc8_mode, imm_mode};
	const struct {
		const char *name;
		std::vector<uint16_t> bases;
		std::vector<CountMode> modes;
		std::vector<uint32_t> counts; // one per mode
	} groups[] = {
		{"ADDQ.B, SUBQ.B", {0x5000, 0x5100}, quick, {4, 12, 12, 14, 16, 18, 16, 20}},
		{"ADDQ.W, SUBQ.W", {0x5040, 0x5140}, quick_a, {4, 8, 12, 12, 14, 16, 18, 16, 20}},
		{"ADDQ.L, SUBQ.L", {0x5080, 0x5180}, quick_a, {8, 8, 20, 20, 22, 24, 26, 24, 28}},
		// sources: Dn (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L (d16,PC) (d8,PC,Xn) #imm
		{"OR, AND <ea>,Dn .B .W", {0x8000, 0x8040, 0xC000, 0xC040}, sources, {4, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8}},
		{"OR, AND <ea>,Dn .L", {0x8080, 0xC080}, sources, {8, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16}},
		{"OR, AND, EOR Dn,<ea> .B .W", {0x8100, 0x8140, 0xC100, 0xC140, 0xB100, 0xB140}, memory,
		 {12, 12, 14, 16, 18, 16, 20}},
		{"OR, AND, EOR Dn,<ea> .L", {0x8180, 0xC180, 0xB180}, memory, {20, 20, 22, 24, 26, 24, 28}},
		{"EOR Dn,Dn .B .W", {0xB100, 0xB140}, {dn_mode}, {4}},
		{"EOR Dn,Dn .L", {0xB180}, {dn_mode}, {8}},
		{"CMP.B", {0xB000}, sources, {4, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8}},
		// all: Dn An (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L (d16,PC) (d8,PC,Xn) #imm
		{"CMP.W", {0xB040}, all, {4, 4, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8}},
		{"CMP.L", {0xB080}, all, {6, 6, 14, 14, 16, 18, 20, 18, 22, 18, 20, 14}},
		{"CMPA.W", {0xB0C0}, all, {6, 6, 10, 10, 12, 14, 16, 14, 18, 14, 16, 10}},
		{"CMPA.L", {0xB1C0}, all, {6, 6, 14, 14, 16, 18, 20, 18, 22, 18, 20, 14}},
		{"CMPM.B, CMPM.W (A0)+,(A0)+", {0xB108, 0xB148}, {mem_pair}, {12}},
		{"CMPM.L (A0)+,(A0)+", {0xB188}, {mem_pair}, {20}},
		{"SBCD, ABCD D0,D0", {0x8100, 0xC100}, {dn_mode}, {6}},
		{"SBCD, ABCD -(A0),-(A0)", {0x8108, 0xC108}, {mem_pair}, {18}},
	};
	for (const OpcodeTableEntry *table : {handler_table_prefetch000_68000, handler_table_prefetch000_68010}) {
		for (const auto &g : groups) {
			ASSERT_EQ(g.modes.size(), g.counts.size()) << g.name;
			for (uint16_t base : g.bases) {
				for (size_t i = 0; i < g.modes.size(); i++) {
					const CountMode &m = g.modes[i];
					const uint16_t opcode = static_cast<uint16_t>(base | m.field);
					const bool indexed = m.field == 0x30 || m.field == 0x3B;
					for (bool odd : {false, true}) {
						SCOPED_TRACE(testing::Message() << g.name << ", opcode $" << std::hex << opcode
						                                << (odd ? ", odd address" : ", even address")
						                                << (table == handler_table_prefetch000_68010 ? ", 68010" : ""));
						std::vector<uint16_t> words = {opcode};
						const std::vector<uint16_t> &ext = odd ? m.odd : m.even;
						words.insert(words.end(), ext.begin(), ext.end());
						words.insert(words.end(), {0x4E71, 0x4E71});
						Place(words);
						regs.regs[8] = odd ? 0x4001 : 0x4000;
						regs.regs[15] = 0x8000;
						AddressErrorInfo = {};
						extra_instruction_cycles = 0;
						const OpcodeTableEntry *row = RowOf(table, opcode);
						ASSERT_NE(row, nullptr);
						Run(row->handler, false);
						EXPECT_EQ(Result(), g.counts[i] * 256);
						EXPECT_EQ(instr_base_cycles, static_cast<int32_t>(g.counts[i]));
						EXPECT_EQ(extra_instruction_cycles, indexed ? 2 : 0);
						const bool faults = odd && m.memory && Decoded()[opcode].size != OPERAND_SIZE_BYTE;
						EXPECT_EQ(AddressErrorInfo.fault_e3 != 0, faults);
					}
				}
			}
		}
	}
}

// Scc and DBcc in both prefetch tables: the count of each path and the
// declared count. Scc Dn takes 2 cycles more when the condition holds; the
// memory forms take the same count either way, the 68000's reading the byte
// first and taking 4 cycles more than the 68010's, which only write it.
// DBcc declares 10 on every path.
TEST_F(Prefetch000Twins, CountsOfSccAndDBcc)
{
	const std::vector<CountMode> memory = {ind_mode, post_mode, pre_mode, d16_mode, d8_mode, absw_mode, absl_mode};
	const uint32_t scc_68000[] = {12, 12, 14, 16, 18, 16, 20}, scc_68010[] = {8, 8, 10, 12, 14, 12, 16};
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t flags, d0;
		uint32_t count, declared, d0_after;
	} registers[] = {
		{"ST D0", {0x50C0}, 0, 0x12345600, 6, 4, 0x123456FF},
		{"SF D0", {0x51C0}, 0, 0x123456FF, 4, 4, 0x12345600},
		{"SEQ D0 with Z", {0x57C0}, Z, 0, 6, 4, 0xFF},
		{"SEQ D0 without Z", {0x57C0}, 0, 0xFF, 4, 4, 0},
		{"DBT D0 never counts", {0x50C8, 0x0010}, 0, 5, 12, 10, 5},
		{"DBEQ D0 with Z leaves the loop", {0x57C8, 0x0010}, Z, 5, 12, 10, 5},
		{"DBF D0 branches", {0x51C8, 0x0010}, 0, 0xABCD0005, 10, 10, 0xABCD0004},
		{"DBF D0 runs out and falls through", {0x51C8, 0x0010}, 0, 0xABCD0000, 14, 10, 0xABCDFFFF},
		{"DBF D0 to an odd target faults", {0x51C8, 0x0011}, 0, 5, 10, 10, 5},
	};
	for (const OpcodeTableEntry *table : {handler_table_prefetch000_68000, handler_table_prefetch000_68010}) {
		const bool is_68000 = table == handler_table_prefetch000_68000;
		for (const auto &c : registers) {
			SCOPED_TRACE(testing::Message() << c.name << (is_68000 ? "" : ", 68010"));
			std::vector<uint16_t> words = c.words;
			words.insert(words.end(), {0x4E71, 0x4E71});
			Place(words);
			regs.regs[0] = c.d0;
			regs.regs[15] = 0x8000;
			regflags.nzvc = c.flags;
			const OpcodeTableEntry *row = RowOf(table, c.words[0]);
			ASSERT_NE(row, nullptr);
			Run(row->handler, false);
			EXPECT_EQ(Result(), c.count * 256);
			EXPECT_EQ(instr_base_cycles, static_cast<int32_t>(c.declared));
			EXPECT_EQ(regs.regs[0], c.d0_after);
		}
		for (size_t i = 0; i < memory.size(); i++) {
			for (uint16_t cc : {0, 1}) {
				const uint16_t opcode = static_cast<uint16_t>(0x50C0 | cc << 8 | memory[i].field);
				SCOPED_TRACE(testing::Message() << "S" << (cc ? "F" : "T") << " $" << std::hex << opcode
				                                << (is_68000 ? "" : ", 68010"));
				std::vector<uint16_t> words = {opcode};
				words.insert(words.end(), memory[i].even.begin(), memory[i].even.end());
				Place(words);
				regs.regs[8] = 0x4000;
				extra_instruction_cycles = 0;
				const OpcodeTableEntry *row = RowOf(table, opcode);
				ASSERT_NE(row, nullptr);
				Run(row->handler, false);
				const uint32_t count = is_68000 ? scc_68000[i] : scc_68010[i];
				EXPECT_EQ(Result(), count * 256);
				EXPECT_EQ(instr_base_cycles, static_cast<int32_t>(count));
				EXPECT_EQ(extra_instruction_cycles, memory[i].field == 0x30 ? 2 : 0);
				int reads = 0, writes = 0;
				for (const BusEvent &e : Events()) {
					reads += e.kind == 'r';
					writes += e.kind == 'w';
				}
				EXPECT_EQ(reads, is_68000 ? 1 : 0);
				EXPECT_EQ(writes, 1);
				EXPECT_EQ(Events().back().value, cc == 0 ? 0xFFu : 0x00u);
			}
		}
	}
}

// The instruction fetch at one address ends in a bus error; every other
// fetch goes to the bank it replaces.
uint32_t faulting_fetch_address = 0;
uint32_t (*plain_fetch)(uint32_t) = nullptr;
uint32_t FaultingFetch(uint32_t address)
{
	if (address == faulting_fetch_address)
		m68k_bus_error(address, 1, 1, 6);
	return plain_fetch(address);
}

// A bus error on the final prefetch: OR, AND and EOR have set their flags
// before it, CMP, CMPA, CMPM, ADDQ, SUBQ and ABCD set theirs only after it;
// no destination is written yet and the PC is not yet advanced, so the
// reported PC is the instruction's address plus the offset of its operand.
TEST_F(Prefetch000Twins, FlagsAtABusErrorOnTheFinalPrefetch)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		std::function<void()> setup;
		uint32_t nzvc, x; // the flags when the bus error is taken
		std::function<void()> check;
	} cases[] = {
		{"OR.W D1,D0", {0x8041}, [] { regs.regs[0] = 0x8000; regs.regs[1] = 1; }, CCR_NZVC_N, 0,
		 [] { EXPECT_EQ(regs.regs[0], 0x8000u); }},
		{"AND.B #0,D0", {0xC03C, 0x0000}, [] { regs.regs[0] = 0xFF; }, Z, 0,
		 [] { EXPECT_EQ(regs.regs[0], 0xFFu); }},
		{"EOR.L D0,(A0)", {0xB190}, [] { regs.regs[0] = 0x80000000; }, CCR_NZVC_N, 0, [] {
			 EXPECT_EQ(Word(0x4000), 0u);
			 EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + 2);
		 }},
		{"CMP.W D1,D0", {0xB041}, [] { regs.regs[0] = regs.regs[1] = 5; }, 0, 0, nullptr},
		{"CMPA.L A0,A0", {0xB1C8}, nullptr, 0, 0, nullptr},
		{"CMPM.B (A0)+,(A1)+", {0xB308}, [] { regs.regs[9] = 0x5000; }, 0, 0, [] {
			 EXPECT_EQ(regs.regs[8], 0x4001u);
			 EXPECT_EQ(regs.regs[9], 0x5001u);
			 EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + 2);
		 }},
		{"ADDQ.B #1,D0", {0x5200}, [] { regs.regs[0] = 0xFF; }, 0, 0, [] { EXPECT_EQ(regs.regs[0], 0xFFu); }},
		{"SUBQ.W #1,(A0)", {0x5350}, [] { SetWord(0x4000, 1); }, 0, 0, [] {
			 EXPECT_EQ(Word(0x4000), 1u);
			 EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + 2);
		 }},
		{"ABCD D1,D0", {0xC101}, [] { regs.regs[0] = 0x99; regs.regs[1] = 0x01; }, 0, 0,
		 [] { EXPECT_EQ(regs.regs[0], 0x99u); }},
	};
	MemoryBank *const plain = MemoryBankMap[0];
	MemoryBank faulting = *plain;
	plain_fetch = plain->wgeti;
	faulting.wgeti = FaultingFetch;
	for (const OpcodeTableEntry *table : {handler_table_prefetch000_68000, handler_table_prefetch000_68010}) {
		for (const auto &c : cases) {
			SCOPED_TRACE(testing::Message() << c.name << (table == handler_table_prefetch000_68010 ? ", 68010" : ""));
			Place(c.words);
			regs.regs[8] = 0x4000;
			if (c.setup)
				c.setup();
			regflags = CpuCondCodes{};
			AddressErrorInfo = {};
			bus_error_pc_offset = 0;
			const DecodedInstruction &d = Decoded()[c.words[0]];
			const OpcodeTableEntry *row =
			    RowOf(table, static_cast<uint16_t>(d.merged_opcode >= 0 ? d.merged_opcode : c.words[0]));
			ASSERT_NE(row, nullptr);
			faulting_fetch_address = CODE + static_cast<uint32_t>(row->length) + 2;
			MemoryBankMap[0] = &faulting;
			Memory_UpdateWindow();
			Run(row->handler, false);
			MemoryBankMap[0] = plain;
			Memory_UpdateWindow();
			EXPECT_EQ(AddressErrorInfo.fault_e3, faulting_fetch_address);
			EXPECT_EQ(regflags.nzvc, c.nzvc);
			EXPECT_EQ(regflags.x, c.x);
			EXPECT_EQ(regs.pc, CODE);
			if (c.check)
				c.check();
		}
	}
}


// The single-operand instructions, the status-register moves and MOVEM as
// the prefetch tables run them, every mode of every member: the returned
// and declared count (the published times), the extra cycles of an indexed
// operand, the program counter a bus error on the operand reports, and the
// odd-address path, whose frame holds the same program counter and which
// returns the same count. A byte operand at an odd address is accessed.
class Prefetch000OperandForms : public Prefetch000Twins {
protected:
	void SetUp() override
	{
		Prefetch000Twins::SetUp();
		saved_offset_ = bus_error_pc_offset;
		saved_extra_ = extra_instruction_cycles;
		saved_fault_ = AddressErrorInfo;
	}
	void TearDown() override
	{
		bus_error_pc_offset = saved_offset_;
		extra_instruction_cycles = saved_extra_;
		AddressErrorInfo = saved_fault_;
		Prefetch000Twins::TearDown();
	}

	// The modes in the order of the count tables: Dn, (An), (An)+, -(An),
	// (d16,An), (d8,An,Xn), (xxx).W, (xxx).L, (d16,PC), (d8,PC,Xn), #imm.
	enum Mode { DN, AIND, AIPI, APDI, AD16, AD8R, ABSW, ABSL, PC16, PC8R, IMM, MODES };
	static constexpr uint16_t mode_field[MODES] = {0x00, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};

	// The words after the opcode (after MOVEM's list): with A0 = 0x4000 (or
	// 0x4001 for an odd operand) and D0 = 0 as the index, the operand lies
	// at 0x4000 or in the code, or at an odd address.
	static void Operand(std::vector<uint16_t> &words, int mode, bool odd)
	{
		uint16_t first = 0, second = 0;
		switch (mode) {
		case ABSW: first = odd ? 0x4001 : 0x4000; break;
		case ABSL: second = odd ? 0x4001 : 0x4000; break;
		case PC16: case PC8R: first = odd ? 1 : 0; break;
		case IMM: first = 0x2700; break;
		default: break; // An alone, or An plus 0
		}
		words.insert(words.end(), {first, second, 0x4E71, 0x4E71});
	}

	static void Start(const std::vector<uint16_t> &words, bool odd, int level)
	{
		Place(words);
		current_cpu_config.cpu_model = level == 0 ? 68000 : 68010;
		regs.sr = 0x2700;
		m68k_unpack_sr();
		regs.regs[8] = odd ? 0x4001 : 0x4000;
		regs.regs[15] = 0x8000;
		regs.isp = 0x8000;
		regs.usp = 0x6000;
		AddressErrorInfo = {};
		extra_instruction_cycles = 0;
		bus_error_pc_offset = -1;
	}

	static const OpcodeTableEntry *Table(int level)
	{
		return level == 0 ? handler_table_prefetch000_68000 : handler_table_prefetch000_68010;
	}

private:
	int32_t saved_offset_ = 0, saved_extra_ = 0;
	decltype(AddressErrorInfo) saved_fault_{};
};

TEST_F(Prefetch000OperandForms, SingleOperandAndStatusRegisterForms)
{
	// Counts by mode; 0 where the form has no handler.
	using Counts = std::array<int, MODES>;
	constexpr Counts rmw = {4, 12, 12, 14, 16, 18, 16, 20};
	constexpr Counts rmw_long = {6, 20, 20, 22, 24, 26, 24, 28};
	constexpr Counts write_only = {4, 8, 8, 10, 12, 14, 12, 16};
	constexpr Counts write_only_long = {6, 12, 12, 14, 16, 18, 16, 20};
	constexpr Counts tst = {4, 8, 8, 10, 12, 14, 12, 16};
	constexpr Counts tst_long = {4, 12, 12, 14, 16, 18, 16, 20};
	constexpr Counts nbcd = {6, 12, 12, 14, 16, 18, 16, 20};
	constexpr Counts tas = {4, 14, 14, 16, 18, 20, 18, 22};
	constexpr Counts from_sr = {6, 12, 12, 14, 16, 18, 16, 20};
	constexpr Counts from_ccr = {6, 8, 8, 10, 12, 14, 12, 16};
	constexpr Counts to_sr = {12, 16, 16, 18, 20, 22, 20, 24, 20, 22, 16};
	// The program counter reported for the operand, less the instruction's
	// address: a read operand, or an operand only written (0: no operand in
	// memory).
	constexpr Counts read = {0, 2, 2, 4, 2, 2, 4, 6, 2, 2, 0};
	constexpr Counts written = {0, 4, 4, 4, 4, 4, 4, 6, 0, 0, 0};
	constexpr int BOTH = 2;
	const struct {
		const char *name;
		uint16_t base;
		bool byte; // never tested for an odd address
		int level; // 0 the 68000 table, 1 the 68010 table, or BOTH
		const Counts &counts, &offsets;
		bool write;
	} forms[] = {
		{"NEGX.B", 0x4000, true, BOTH, rmw, read, false},
		{"NEGX.W", 0x4040, false, BOTH, rmw, read, false},
		{"NEGX.L", 0x4080, false, BOTH, rmw_long, read, false},
		{"NEG.B", 0x4400, true, BOTH, rmw, read, false},
		{"NEG.W", 0x4440, false, BOTH, rmw, read, false},
		{"NEG.L", 0x4480, false, BOTH, rmw_long, read, false},
		{"NOT.B", 0x4600, true, BOTH, rmw, read, false},
		{"NOT.W", 0x4640, false, BOTH, rmw, read, false},
		{"NOT.L", 0x4680, false, BOTH, rmw_long, read, false},
		// The 68000 reads what it clears; the 68010 only writes.
		{"CLR.B, 68000", 0x4200, true, 0, rmw, read, false},
		{"CLR.W, 68000", 0x4240, false, 0, rmw, read, false},
		{"CLR.L, 68000", 0x4280, false, 0, rmw_long, read, false},
		{"CLR.B, 68010", 0x4200, true, 1, write_only, written, true},
		{"CLR.W, 68010", 0x4240, false, 1, write_only, written, true},
		{"CLR.L, 68010", 0x4280, false, 1, write_only_long, written, true},
		{"NBCD", 0x4800, true, BOTH, nbcd, read, false},
		{"TST.B", 0x4A00, true, BOTH, tst, read, false},
		{"TST.W", 0x4A40, false, BOTH, tst, read, false},
		{"TST.L", 0x4A80, false, BOTH, tst_long, read, false},
		{"TAS", 0x4AC0, true, BOTH, tas, read, false},
		// The 68000's MOVE from SR reads its destination before its one
		// write, so an odd destination is a read; the 68010 only writes.
		{"MOVE from SR, 68000", 0x40C0, false, 0, from_sr, read, false},
		{"MOVE from SR, 68010", 0x40C0, false, 1, from_sr, written, true},
		{"MOVE from CCR, 68010", 0x42C0, false, 1, from_ccr, written, true},
		{"MOVE to CCR", 0x44C0, false, BOTH, to_sr, read, false},
		{"MOVE to SR", 0x46C0, false, BOTH, to_sr, read, false},
	};
	for (const auto &f : forms) {
		for (int level = 0; level < 2; level++) {
			if (f.level != BOTH && f.level != level)
				continue;
			for (int mode = 0; mode < MODES; mode++) {
				if (f.counts[mode] == 0)
					continue;
				const uint16_t opcode = static_cast<uint16_t>(f.base | mode_field[mode]);
				const OpcodeTableEntry *row = RowOf(Table(level), opcode);
				ASSERT_NE(row, nullptr) << f.name << std::hex << " " << opcode;
				const bool memory = f.offsets[mode] != 0;
				for (const bool odd : {false, true}) {
					if (odd && !memory)
						continue;
					SCOPED_TRACE(testing::Message() << f.name << ", level " << level << ", mode " << mode
					                                << (odd ? ", odd" : ", even"));
					std::vector<uint16_t> words = {opcode};
					Operand(words, mode, odd);
					Start(words, odd, level);
					Run(row->handler, false);
					EXPECT_EQ(Result(), static_cast<uint32_t>(f.counts[mode]) * 256);
					EXPECT_EQ(instr_base_cycles, f.counts[mode]);
					EXPECT_EQ(extra_instruction_cycles, mode == AD8R || mode == PC8R ? 2 : 0);
					if (odd && !f.byte) {
						EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + f.offsets[mode]);
						EXPECT_EQ(AddressErrorInfo.fault_e3 & 1, 1u);
						EXPECT_EQ(AddressErrorInfo.write, f.write ? 1 : 0);
						EXPECT_EQ(AddressErrorInfo.op_e3, opcode);
					} else {
						EXPECT_EQ(AddressErrorInfo.addr_e3, 0u);
						if (memory) {
							EXPECT_EQ(bus_error_pc_offset, f.offsets[mode]);
						}
						EXPECT_EQ(regs.pc, CODE + row->length);
					}
				}
			}
		}
	}
}

// MOVEM: the base count plus 4 per word register or 8 per long register,
// nothing in the extra cycles, one offset for every transfer, and one test
// of the start address whatever the list, reported in the transfer's
// direction as the 68000 reports it.
TEST_F(Prefetch000OperandForms, Movem)
{
	const struct {
		const char *name;
		uint16_t opcode;
		int mode, base, offset;
	} forms[] = {
		{"to (An)", 0x4890, AIND, 8, 6},
		{"to -(An)", 0x48A0, APDI, 8, 6},
		{"to (d16,An)", 0x48A8, AD16, 12, 6},
		{"to (d8,An,Xn)", 0x48B0, AD8R, 14, 6},
		{"to (xxx).W", 0x48B8, ABSW, 12, 6},
		{"to (xxx).L", 0x48B9, ABSL, 16, 8},
		{"from (An)", 0x4C90, AIND, 12, 6},
		{"from (An)+", 0x4C98, AIPI, 12, 6},
		{"from (d16,An)", 0x4CA8, AD16, 16, 6},
		{"from (d8,An,Xn)", 0x4CB0, AD8R, 18, 6},
		{"from (xxx).W", 0x4CB8, ABSW, 16, 6},
		{"from (xxx).L", 0x4CB9, ABSL, 20, 8},
		{"from (d16,PC)", 0x4CBA, PC16, 16, 6},
		{"from (d8,PC,Xn)", 0x4CBB, PC8R, 18, 6},
	};
	for (const auto &f : forms) {
		for (const bool is_long : {false, true}) {
			const uint16_t opcode = static_cast<uint16_t>(f.opcode | (is_long ? 0x0040 : 0));
			const bool to_memory = (opcode & 0x0400) == 0;
			for (int level = 0; level < 2; level++) {
				const OpcodeTableEntry *row = RowOf(Table(level), opcode);
				ASSERT_NE(row, nullptr) << std::hex << opcode;
				// No register, or D1, D2 and A1 (A6, A5 and D6 to -(An)).
				for (const uint16_t list : {0x0000, 0x0206}) {
					for (const bool odd : {false, true}) {
						SCOPED_TRACE(testing::Message() << "MOVEM" << (is_long ? ".L " : ".W ") << f.name << ", level "
						                                << level << ", list " << list << (odd ? ", odd" : ", even"));
						std::vector<uint16_t> words = {opcode, list};
						Operand(words, f.mode, odd);
						Start(words, odd, level);
						Run(row->handler, false);
						const int moved = odd || list == 0 ? 0 : 3;
						EXPECT_EQ(Result(), static_cast<uint32_t>(f.base + moved * (is_long ? 8 : 4)) * 256);
						EXPECT_EQ(instr_base_cycles, f.base);
						EXPECT_EQ(extra_instruction_cycles, 0);
						if (odd) {
							EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + f.offset);
							EXPECT_EQ(AddressErrorInfo.fault_e3 & 1, 1u);
							EXPECT_EQ(AddressErrorInfo.write, to_memory ? 1 : 0);
						} else {
							EXPECT_EQ(AddressErrorInfo.addr_e3, 0u);
							EXPECT_EQ(bus_error_pc_offset, f.offset);
							EXPECT_EQ(regs.pc, CODE + row->length);
						}
					}
				}
			}
		}
	}
}

// Address errors of word and long operands, on both tables: the access
// address, the read or write flag (a data access), the opcode, and the PC
// of the frame, the instruction address plus the access's bus-error offset
// (the offset of a read operand, of an operand only written, of MOVE's
// destination after its source's extension words, or the instruction's
// own); the address-register update of the faulting operand does not
// happen, an earlier operand's does, no flag changes, and the handler
// returns its declared count. A byte at an odd address is accessed.
TEST_F(Prefetch000Twins, AddressErrorsReportTheAccessAndTheOffsetPc)
{
	constexpr int BOTH = -1;
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		int level;                  // BOTH, 0 (68000 table) or 1 (68010 table)
		uint32_t a0, a1;            // A0, A1 at the start
		uint32_t fault, write, pc;  // fault address, write flag, PC offset; fault 0: none
		uint32_t a0_after, a1_after;
	} cases[] = {
		{"ORI.W #1,-(A1)", {0x0061, 0x0001}, BOTH, 0x2000, 0x2001, 0x1FFF, 0, 4, 0x2000, 0x2001},
		{"ORI.L #imm,(xxx).L: the immediate does not count", {0x00B9, 0x0000, 0x0001, 0x0000, 0x2001},
		 BOTH, 0x2000, 0x3000, 0x2001, 0, 6, 0x2000, 0x3000},
		{"TST.W (xxx).W", {0x4A78, 0x2001}, BOTH, 0x2000, 0x3000, 0x2001, 0, 4, 0x2000, 0x3000},
		{"MOVE.W (A1)+,D0", {0x3019}, BOTH, 0x2000, 0x3001, 0x3001, 0, 2, 0x2000, 0x3001},
		{"MOVE.W D0,(xxx).L", {0x33C0, 0x0000, 0x2001}, BOTH, 0x2000, 0x3000, 0x2001, 1, 6, 0x2000, 0x3000},
		{"MOVE.W #imm,(A1): 4 + the immediate", {0x32BC, 0x1234}, BOTH, 0x2000, 0x3001, 0x3001, 1, 6, 0x2000,
		 0x3001},
		{"MOVE.L (d16,A0),(d16,A1): 4 + the source's word", {0x2368, 0x0010, 0x0020}, BOTH, 0x2000, 0x3001,
		 0x3021, 1, 6, 0x2000, 0x3001},
		{"MOVE.L (A0)+,-(A1): the source's update stays", {0x2318}, BOTH, 0x2000, 0x3001, 0x2FFD, 1, 4, 0x2004,
		 0x3001},
		{"CMPM.W (A0)+,(A1)+: the first operand's update stays", {0xB348}, BOTH, 0x2000, 0x3001, 0x3001, 0, 2,
		 0x2002, 0x3001},
		{"ADDX.W -(A0),-(A1): 2 for both reads", {0xD348}, BOTH, 0x2002, 0x3001, 0x2FFF, 0, 2, 0x2000, 0x3001},
		{"MOVEM.W (A1),D0: 6, a read", {0x4C91, 0x0001}, BOTH, 0x2000, 0x3001, 0x3001, 0, 6, 0x2000, 0x3001},
		{"MOVEM.L D0,-(A1): 6, a write", {0x48E1, 0x8000}, BOTH, 0x2000, 0x3001, 0x3001, 1, 6, 0x2000, 0x3001},
		{"CLR.W (A1) reads first on the 68000", {0x4251}, 0, 0x2000, 0x3001, 0x3001, 0, 2, 0x2000, 0x3001},
		{"CLR.W (A1) only writes on the 68010", {0x4251}, 1, 0x2000, 0x3001, 0x3001, 1, 4, 0x2000, 0x3001},
		{"ORI.B #1,(A1): a byte is never tested", {0x0011, 0x0001}, BOTH, 0x2000, 0x3001, 0, 0, 0, 0x2000, 0x3001},
		{"MOVE.B (A1)+,D0", {0x1019}, BOTH, 0x2000, 0x3001, 0, 0, 0, 0x2000, 0x3002},
	};
	for (const auto &c : cases)
		for (int level = 0; level < 2; level++) {
			if (c.level != BOTH && c.level != level)
				continue;
			SCOPED_TRACE(std::string(c.name) + (level ? " (68010)" : " (68000)"));
			const OpcodeTableEntry *row =
			    RowFor(level ? handler_table_prefetch000_68010 : handler_table_prefetch000_68000, c.words[0]);
			ASSERT_NE(row, nullptr);
			Place(c.words);
			regs.regs[8] = c.a0;
			regs.regs[9] = c.a1;
			regs.regs[15] = 0x8000;
			regflags.nzvc = Z;
			regflags.x = 0;
			AddressErrorInfo = {};
			Run(row->handler, false);
			EXPECT_EQ(regs.regs[8], c.a0_after);
			EXPECT_EQ(regs.regs[9], c.a1_after);
			if (c.fault == 0) {
				EXPECT_EQ(AddressErrorInfo.op_e3, 0);
				continue;
			}
			EXPECT_EQ(AddressErrorInfo.fault_e3, c.fault);
			EXPECT_EQ(AddressErrorInfo.write, c.write);
			EXPECT_EQ(AddressErrorInfo.instruction_access, 0);
			EXPECT_EQ(AddressErrorInfo.addr_e3, CODE + c.pc);
			EXPECT_EQ(AddressErrorInfo.op_e3, c.words[0]);
			EXPECT_EQ(regflags.nzvc & (CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C), Z);
			EXPECT_EQ(Result(), static_cast<uint32_t>(instr_base_cycles) * 256);
		}
}

// Effective addresses by the addressing rules, seen at the bus: the brief
// extension word (index register and size from bits 15-11, no scale, bit 8
// not looked at), (xxx).W sign-extended, the PC-relative base at the
// extension word that holds the displacement (after BTST's bit number),
// the byte step of (An)+ and -(An) (A7 by 2) and the immediate byte.
TEST_F(Prefetch000Twins, EffectiveAddressesOfTheAddressingRules)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t address;       // of the first data access
		int reg;                // a register to check afterwards (-1 none)
		uint32_t reg_after;
	} cases[] = {
		{"MOVE.W (4,A0,D3.L), scale bits set", {0x3030, 0x3A04}, 0x2000 + 0x1FFFE + 4, -1, 0},
		{"MOVE.W (4,A0,D3.W): the low word sign-extended", {0x3030, 0x3204}, 0x2000 - 2 + 4, -1, 0},
		{"MOVE.W (-2,A0,A1.W), full-format bit set", {0x3030, 0x91FE}, 0x2000 + 0x3000 - 2, -1, 0},
		{"MOVE.W $8000.W,D0", {0x3038, 0x8000}, 0xFFFF8000, -1, 0},
		{"MOVE.W (6,PC),D0", {0x303A, 0x0006}, RecordingBus::CODE + 2 + 6, -1, 0},
		{"BTST #1,(6,PC): the base is the second word", {0x083A, 0x0001, 0x0006}, RecordingBus::CODE + 4 + 6, -1, 0},
		{"MOVE.B (A7)+,D0 steps by 2", {0x101F}, 0x8000, 15, 0x8002},
		{"MOVE.B D0,-(A7) steps by 2", {0x1F00}, 0x7FFE, 15, 0x7FFE},
		{"MOVE.B -(A6),D0 steps by 1", {0x1026}, 0x5FFF, 14, 0x5FFF},
		{"ORI.B #$1234,(A0) takes the low byte", {0x0010, 0x1234}, 0x2000, -1, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const OpcodeTableEntry *row = RowFor(handler_table_prefetch000_68000, c.words[0]);
		ASSERT_NE(row, nullptr);
		Place(c.words);
		regs.regs[3] = 0x0001FFFE; // D3: high word 1, low word -2
		regs.regs[8] = 0x2000;
		regs.regs[9] = 0x00013000; // A1: its low word 0x3000
		regs.regs[14] = 0x6000;
		regs.regs[15] = 0x8000;
		SetByte(0x2000, 0x41);
		Run(row->handler, false);
		const BusEvent *data = nullptr;
		for (const BusEvent &e : Events())
			if (e.kind == 'r' || e.kind == 'w') {
				data = &e;
				break;
			}
		ASSERT_NE(data, nullptr);
		EXPECT_EQ(data->address, c.address) << std::hex << data->address;
		if (c.reg >= 0) {
			EXPECT_EQ(regs.regs[c.reg], c.reg_after);
		}
	}
	// The byte operand of ORI.B #$1234: $41 | $34.
	EXPECT_EQ(AtariMemory[0x2000], 0x75);
}

// The condition codes of the integer rules as the handlers leave them:
// logic (V and C cleared, X kept), add, subtract and compare (X = C, but
// not for a compare), negate, the extended rules (Z only ever cleared) and
// CMPA's 32-bit compare of a sign-extended word.
TEST_F(Prefetch000Twins, ConditionCodesOfTheIntegerRules)
{
	constexpr uint32_t N = CCR_NZVC_N, V = CCR_NZVC_V, C = CCR_NZVC_C, X = CCR_X;
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t d0, d1, nzvc, x; // before
		uint32_t result;          // D0 after (A0 for CMPA)
		uint32_t nzvc_after, x_after;
	} cases[] = {
		{"ORI.B #0,D0 of $80", {0x0000, 0x0000}, 0x12345680, 0, Z | C | V, X, 0x12345680, N, X},
		{"ADDI.B #1,D0 of $FF", {0x0600, 0x0001}, 0x000000FF, 0, 0, 0, 0x00000000, Z | C, X},
		{"ADDI.B #1,D0 of $7F", {0x0600, 0x0001}, 0x0000007F, 0, 0, X, 0x00000080, N | V, 0},
		{"SUBI.W #1,D0 of 0", {0x0440, 0x0001}, 0xABCD0000, 0, 0, 0, 0xABCDFFFF, N | C, X},
		{"SUBI.L #1,D0 of $80000000", {0x0480, 0x0000, 0x0001}, 0x80000000, 0, 0, X, 0x7FFFFFFF, V, 0},
		{"CMPI.B #$10,D0 of $10 keeps X", {0x0C00, 0x0010}, 0x00000010, 0, 0, X, 0x00000010, Z, X},
		{"NEG.B D0 of $80", {0x4400}, 0x00000080, 0, 0, 0, 0x00000080, N | V | C, X},
		{"NEGX.B D0 of 0, X clear: Z kept", {0x4000}, 0, 0, Z, 0, 0, Z, 0},
		{"NEGX.B D0 of 0, X set: Z cleared", {0x4000}, 0, 0, Z, X, 0x000000FF, N | C, X},
		{"ADDX.B D1,D0 of 0 + 0: a clear Z stays clear", {0xD101}, 0, 0, 0, 0, 0, 0, 0},
		{"CMPA.W #$FFFF,A0 of $FFFFFFFF", {0xB0FC, 0xFFFF}, 0, 0, 0, X, 0xFFFFFFFF, Z, X},
		{"MOVE.W D1,D0 of $8000", {0x3001}, 0, 0x8000, V | C, X, 0x00008000, N, X},
		{"CLR.L D0", {0x4280}, 0xFFFFFFFF, 0, N | V | C, X, 0, Z, X},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const OpcodeTableEntry *row = RowFor(handler_table_prefetch000_68000, c.words[0]);
		ASSERT_NE(row, nullptr);
		Place(c.words);
		regs.regs[0] = c.d0;
		regs.regs[1] = c.d1;
		regs.regs[8] = 0xFFFFFFFF;
		regflags.nzvc = c.nzvc;
		regflags.x = c.x;
		Run(row->handler, false);
		EXPECT_EQ(c.words[0] == 0xB0FC ? regs.regs[8] : regs.regs[0], c.result);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc_after);
		EXPECT_EQ(regflags.x & X, c.x_after);
	}
}

} // namespace

namespace {

// The prefetch family's long operands over plain memory: made as one access
// inside a bank, as two word accesses across a bank boundary or in a bank
// with its own functions, with the same memory, value and data-bus word.
TEST(Prefetch000LongAccess, OneAccessOrTwoWordsAlike)
{
	const CpuRegFile saved = regs;
	Memory_Init();
	Memory_InitMap(0x100000, 0, 0xE00000);
	regs.s = 1; // the first 64 KB are open to the supervisor
	const struct {
		const char *name;
		uint32_t address;
	} cases[] = {
		{"inside an ST RAM bank", 0x20000},
		{"the last long of a bank", 0x2FFFC},
		{"across two ST RAM banks", 0x2FFFE},
		{"in the system bank's own functions", 0x1000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		for (const bool high_first : {true, false}) {
			prefetch000_put_long(c.address, 0x11223344, high_first);
			EXPECT_EQ(regs.data_bus, high_first ? 0x3344 : 0x1122);
			EXPECT_EQ(get_word(c.address), 0x1122u);
			EXPECT_EQ(get_word(c.address + 2), 0x3344u);
			put_word(c.address + 2, 0xA5A6);
			EXPECT_EQ(prefetch000_get_long(c.address), 0x1122A5A6u);
			EXPECT_EQ(regs.data_bus, 0xA5A6);
		}
	}
	regs = saved;
}

} // namespace
