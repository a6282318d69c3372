// The generated prefetch 68000/68010 tables: rows, handler membership and
// names, and every handler against its cycle-exact twin on a recording bus.
// Both families are written from the same operations, so for any starting
// state they must make the same accesses in the same order and leave the
// same registers, flags and faults; only the time differs (the prefetch
// handler returns the count of its path, the cycle-exact one spends it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ce000_handlers.h"
#include "prefetch000_handlers.h"
#include "cpu/exceptions.h"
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
	EXPECT_EQ(r010.size(), 1552u);
	ASSERT_FALSE(r000.empty());
	EXPECT_EQ(r000.back().opcode, 0xE7F9);
	EXPECT_EQ(r010.back().opcode, 0xE7F9);

	std::set<cpuop_func> both, only000, only010;
	std::vector<uint16_t> extra010; // rows the 68000 table lacks
	for (const OpcodeTableEntry &row : r010) {
		const OpcodeTableEntry *twin = RowOf(handler_table_prefetch000_68000, row.opcode);
		EXPECT_NE(row.handler, handler_prefetch000_unwritten) << std::hex << row.opcode;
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
	EXPECT_EQ(only010.size(), 172u);
	// MOVE from CCR (8 rows), RTD and MOVEC in both directions.
	const std::vector<uint16_t> expected_extra = {0x42C0, 0x42D0, 0x42D8, 0x42E0, 0x42E8, 0x42F0,
	                                              0x42F8, 0x42F9, 0x4E74, 0x4E7A, 0x4E7B};
	EXPECT_EQ(extra010, expected_extra);
	// The names of the handlers only the 68010 table holds.
	EXPECT_EQ(RowOf(handler_table_prefetch000_68010, 0x42C0)->handler, handler_prefetch010_42c0);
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

// Bcc, BRA and BSR load the PC and leave the instruction PC the run loop
// set; JMP, RTS and DBcc set it to the new PC.
TEST_F(Prefetch000Twins, InstructionPcOfTheFlowInstructions)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		bool sets;
	} cases[] = {
		{"BRA.W", {0x6000, 0x0010}, false},
		{"BSR.W", {0x6100, 0x0010}, false},
		{"BEQ.B taken", {0x6710}, false},
		{"JMP (A0)", {0x4ED0}, true},
		{"RTS", {0x4E75}, true},
		{"DBF D0 taken", {0x51C8, 0x0010}, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Place(c.words);
		regs.regs[8] = 0x2000;
		regs.regs[15] = 0x8000;
		regs.regs[0] = 5;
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
