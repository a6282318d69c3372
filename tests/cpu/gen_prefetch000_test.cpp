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
		uint32_t fault_address, fault_pc, fault_write, extra;
		bool exception; // a vector was read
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
		if (a.fault_address != b.fault_address || a.fault_pc != b.fault_pc || a.fault_write != b.fault_write)
			text += " fault";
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

} // namespace

namespace {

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

} // namespace
