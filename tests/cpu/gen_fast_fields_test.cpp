// The bit-field, bound-check (CHK2, CMP2, CHK.L) and PACK/UNPK handlers of
// the fast 68020-68060 tables on the recording bus: results, flags, the
// data accesses in order, the traps with their frames, the stream and the
// counts. Every case runs on the handler each of the four tables holds for
// its opcode, at that table's CPU model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fast_handlers.h"
#include "memory.h"
#include "cpu/fast020_bus.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using table_rows::RowFor;

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

const OpcodeTableEntry *const kTables[] = {handler_table_fast_68020, handler_table_fast_68030,
                                           handler_table_fast_68040, handler_table_fast_68060};
constexpr uint32_t kModels[] = {68020, 68030, 68040, 68060};

constexpr uint32_t STACK = 0x8000;
constexpr uint32_t CHK_HANDLER = 0x4000; // vector 6 leads here
// The data the cases use lies in 0x2000-0x6FFF; the frames go below STACK.
constexpr uint32_t DATA_FIRST = 0x2000, DATA_END = 0x7000;

struct Reg {
	int n; // 0-7 D0-D7, 8-15 A0-A7
	uint32_t value;
};
struct Bytes {
	uint32_t address = 0;
	std::vector<uint8_t> bytes;
};

struct Case {
	const char *what;
	std::vector<uint16_t> words; // the whole instruction
	std::vector<Reg> regs;
	Bytes memory;
	uint32_t flags;              // NZVC before; X is set and must stay
	std::vector<Reg> expect_regs;
	Bytes expect_memory;
	uint32_t expect_flags;
	const char *accesses;        // the data accesses in order ("rw@2001 wb@2004"), a long as two words
	bool traps = false;          // vector 6, the frame's PC after the whole instruction
};

// The condition codes of SR from a flags word.
uint32_t Ccr(uint32_t nzvc)
{
	return ((nzvc & N) ? 8 : 0) | ((nzvc & Z) ? 4 : 0) | ((nzvc & V) ? 2 : 0) | ((nzvc & C) ? 1 : 0);
}

class FastFieldHandlers : public Fast020Handlers {
protected:
	// The recorded accesses to the cases' data, as "rb@2000 ww@2002".
	static std::string DataAccesses()
	{
		std::string text;
		for (const BusEvent &e : Events()) {
			if ((e.kind != 'r' && e.kind != 'w') || e.address < DATA_FIRST || e.address >= DATA_END)
				continue;
			char token[32];
			snprintf(token, sizeof(token), "%s%c%c@%x", text.empty() ? "" : " ", e.kind, e.size == 0 ? 'b' : 'w',
			         e.address);
			text += token;
		}
		return text;
	}

	void RunCase(const Case &c, int table)
	{
		SCOPED_TRACE(std::string(c.what) + " on the " + std::to_string(kModels[table]));
		const OpcodeTableEntry *row = RowFor(kTables[table], c.words[0]);
		ASSERT_NE(row, nullptr);
		ASSERT_NE(row->handler, nullptr);
		PlaceFast(c.words);
		current_cpu_config.cpu_model = kModels[table];
		regs.vbr = 0;
		Memory_StoreBE32(AtariMemory + 6 * 4, CHK_HANDLER);
		m68k_areg(7) = STACK;
		for (const Reg &r : c.regs)
			regs.regs[r.n] = r.value;
		for (size_t i = 0; i < c.memory.bytes.size(); i++)
			SetByte(c.memory.address + static_cast<uint32_t>(i), c.memory.bytes[i]);
		regflags.nzvc = c.flags;
		regflags.x = CCR_X;
		Run(row->handler, false);

		for (const Reg &r : c.expect_regs)
			EXPECT_EQ(regs.regs[r.n], r.value) << "register " << r.n;
		for (size_t i = 0; i < c.expect_memory.bytes.size(); i++)
			EXPECT_EQ(Byte(c.expect_memory.address + static_cast<uint32_t>(i)), c.expect_memory.bytes[i])
				<< std::hex << "byte at " << c.expect_memory.address + i;
		EXPECT_EQ(regflags.nzvc, c.expect_flags);
		EXPECT_EQ(regflags.x & CCR_X, CCR_X);
		EXPECT_EQ(DataAccesses(), c.accesses);
		const uint32_t next = CODE + 2 * static_cast<uint32_t>(c.words.size());
		if (!c.traps) {
			EXPECT_EQ(Moved(), static_cast<long>(next - CODE));
			EXPECT_EQ(regs.pc, CODE);
			return;
		}
		// Format 2: SR, the PC of the next instruction, format and vector
		// offset, the instruction's own address.
		EXPECT_EQ(regs.pc, CHK_HANDLER);
		const uint32_t sp = m68k_areg(7);
		ASSERT_EQ(sp, STACK - 12);
		EXPECT_EQ(Word(sp) & 0x1F, 0x10 | Ccr(c.expect_flags));
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + sp + 2), next);
		EXPECT_EQ(Word(sp + 6), 0x2018);
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + sp + 8), CODE);
	}

	void RunCases(const std::vector<Case> &cases)
	{
		for (const Case &c : cases)
			for (int table = 0; table < 4; table++)
				RunCase(c, table);
	}
};

// The bit fields: width 0 is 32, a register field wraps, a register
// offset is signed and reaches bytes below the address, the units of a
// memory field (one to five bytes, at odd addresses too), BFFFO's
// whole-offset result, N and Z from the field before a change (BFINS: from
// the inserted value), V and C cleared, X kept.
TEST_F(FastFieldHandlers, BitFields)
{
	RunCases({
		{"BFEXTU D0{0:0},D1 takes all 32 bits", {0xE9C0, 0x1000}, {{0, 0x80000001}}, {}, V | C,
		 {{1, 0x80000001}}, {}, N, ""},
		{"BFEXTU D0{28:8},D1 takes bits 3-0, then 31-28", {0xE9C0, 0x1708}, {{0, 0xA000000B}}, {}, Z,
		 {{1, 0xBA}}, {}, N, ""},
		{"BFEXTU D0{0:D3},D1 with D3 = 33 is one bit wide", {0xE9C0, 0x1023}, {{0, 0x80000000}, {3, 33}}, {}, 0,
		 {{1, 1}}, {}, N, ""},
		{"BFEXTS (A0){D2:4},D1 with D2 = -1: bit 0 of the byte below, then bits 7-5",
		 {0xEBD0, 0x1884}, {{8, 0x2002}, {2, 0xFFFFFFFF}}, {0x2001, {0x01, 0xA0}}, 0,
		 {{1, 0xFFFFFFFD}}, {}, N, "rw@2001"},
		{"BFSET (A0){7:32}: a long and a byte, written back alike", {0xEED0, 0x01C0}, {{8, 0x2000}},
		 {0x2000, {0x00, 0x00, 0x00, 0x00, 0x00}}, N | V, {}, {0x2000, {0x01, 0xFF, 0xFF, 0xFF, 0xFE}}, Z,
		 "rw@2000 rw@2002 rb@2004 ww@2000 ww@2002 wb@2004"},
		{"BFCHG ($2000).L{4:16}: a word and a byte", {0xEAF9, 0x0110, 0x0000, 0x2000}, {},
		 {0x2000, {0x12, 0x34, 0x56}}, 0, {}, {0x2000, {0x1D, 0xCB, 0xA6}}, 0,
		 "rw@2000 rb@2002 ww@2000 wb@2002"},
		{"BFCLR (16,A0){0:8}: N from the field before", {0xECE8, 0x0008, 0x0010}, {{8, 0x2000}},
		 {0x2010, {0x80}}, Z | C, {}, {0x2010, {0x00}}, N, "rb@2010 wb@2010"},
		{"BFFFO D0{D2:8},D1 of a zero field with D2 = 40", {0xEDC0, 0x1888}, {{2, 40}}, {}, 0, {{1, 48}}, {}, Z, ""},
		{"BFFFO D0{D2:8},D1 whose top bit is 1", {0xEDC0, 0x1888}, {{0, 0x00800000}, {2, 40}}, {}, 0, {{1, 40}}, {},
		 N, ""},
		{"BFINS D1,D0{0:8} with D1 = $180 inserts $80", {0xEFC0, 0x1008}, {{0, 0x12345678}, {1, 0x180}}, {}, Z,
		 {{0, 0x80345678}}, {}, N, ""},
		{"BFINS D1,(A0){4:8} of zero: Z from the inserted value", {0xEFD0, 0x1108}, {{8, 0x2000}, {1, 0xF00}},
		 {0x2000, {0xFF, 0xFF}}, N, {}, {0x2000, {0xF0, 0x0F}}, Z, "rw@2000 ww@2000"},
		{"BFTST (d16,PC){0:8}: the displacement from its own address", {0xE8FA, 0x0008, 0x0FFC}, {},
		 {0x2000, {0x00}}, 0, {}, {}, Z, "rb@2000"},
		{"BFEXTU (0,A0,D1.L*4){8:8},D2", {0xE9F0, 0x2208, 0x1C00}, {{8, 0x2000}, {1, 2}}, {0x2009, {0x5A}}, 0,
		 {{2, 0x5A}}, {}, 0, "rb@2009"},
		{"BFEXTU ([$2000],D1.L*4){0:8},D2: memory indirect, pre-indexed", {0xE9F0, 0x2008, 0x1DA1, 0x2000},
		 {{1, 2}}, {0x2008, {0x00, 0x00, 0x20, 0x0C, 0x9C}}, 0, {{2, 0x9C}}, {}, N, "rw@2008 rw@200a rb@200c"},
	});
}

// CHK2 and CMP2: signed bounds at the address and right after it, an
// address register compared whole, a data register at the size; CHK2
// traps with the stream past every extension word in every mode, CMP2
// never; N and V stay.
TEST_F(FastFieldHandlers, Chk2AndCmp2)
{
	const Bytes words_0_100 = {0x2010, {0x00, 0x00, 0x00, 0x64}};
	RunCases({
		{"CMP2.B (A0),D0 bounds -128..127: $00 in range", {0x00D0, 0x0000}, {{8, 0x2000}, {0, 0x00}},
		 {0x2000, {0x80, 0x7F}}, N | V | Z | C, {}, {}, N | V, "rb@2000 rb@2001"},
		{"CMP2.B bounds -128..127: $80 is the lower bound", {0x00D0, 0x0000}, {{8, 0x2000}, {0, 0x12345680}},
		 {0x2000, {0x80, 0x7F}}, C, {}, {}, Z, "rb@2000 rb@2001"},
		{"CMP2.B bounds -128..127: $7F the upper", {0x00D0, 0x0000}, {{8, 0x2000}, {0, 0x7F}},
		 {0x2000, {0x80, 0x7F}}, 0, {}, {}, Z, "rb@2000 rb@2001"},
		{"CMP2.W (A0),D1 out of range sets C and does not trap", {0x02D0, 0x1000}, {{8, 0x2010}, {1, 101}},
		 words_0_100, 0, {}, {}, C, "rw@2010 rw@2012"},
		{"CHK2.W (A0),D1 in range", {0x02D0, 0x1800}, {{8, 0x2010}, {1, 100}}, words_0_100, N, {}, {}, N | Z,
		 "rw@2010 rw@2012"},
		{"CHK2.W (A0),D1 below the range", {0x02D0, 0x1800}, {{8, 0x2010}, {1, 0xFFFF}}, words_0_100, V, {}, {},
		 V | C, "rw@2010 rw@2012", true},
		{"CHK2.W (16,A0),D1", {0x02E8, 0x1800, 0x0010}, {{8, 0x2000}, {1, 101}}, words_0_100, 0, {}, {}, C,
		 "rw@2010 rw@2012", true},
		{"CHK2.W ($2010).W,D1", {0x02F8, 0x1800, 0x2010}, {{1, 101}}, words_0_100, 0, {}, {}, C,
		 "rw@2010 rw@2012", true},
		{"CHK2.W ($2010).L,D1", {0x02F9, 0x1800, 0x0000, 0x2010}, {{1, 101}}, words_0_100, 0, {}, {}, C,
		 "rw@2010 rw@2012", true},
		{"CHK2.W (d16,PC),D1", {0x02FA, 0x1800, 0x100C}, {{1, 101}}, words_0_100, 0, {}, {}, C,
		 "rw@2010 rw@2012", true},
		{"CHK2.W (16,A0,D0.W),D1", {0x02F0, 0x1800, 0x0010}, {{8, 0x2000}, {1, 101}}, words_0_100, 0, {}, {}, C,
		 "rw@2010 rw@2012", true},
		{"CHK2.W (bd.L,PC),D1, full format", {0x02FB, 0x1800, 0x0170, 0x0000, 0x100C}, {{1, 101}}, words_0_100, 0,
		 {}, {}, C, "rw@2010 rw@2012", true},
		{"CHK2.B (A1),A0 compares the whole A0", {0x00D1, 0x8800}, {{9, 0x2000}, {8, 0x100}},
		 {0x2000, {0x00, 0x7F}}, 0, {}, {}, C, "rb@2000 rb@2001", true},
		{"CHK2.B (A1),D0 the low byte alone", {0x00D1, 0x0800}, {{9, 0x2000}, {0, 0x100}},
		 {0x2000, {0x00, 0x7F}}, 0, {}, {}, Z, "rb@2000 rb@2001"},
		{"CHK2.L (A0),A1 with negative bounds", {0x04D0, 0x9800}, {{8, 0x2000}, {9, 0xFFFFFFF0}},
		 {0x2000, {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xF0}}, 0, {}, {}, Z,
		 "rw@2000 rw@2002 rw@2004 rw@2006"},
	});
}

// CHK.L: above the bound clears N and traps, a negative Dn sets N and traps
// (the upper test first: negative and above a negative bound leaves N
// clear); in range nothing changes.
TEST_F(FastFieldHandlers, ChkLong)
{
	RunCases({
		{"CHK.L D1,D0 with D0 = -1 and bound 5", {0x4101}, {{0, 0xFFFFFFFF}, {1, 5}}, {}, Z, {}, {}, N | Z, "",
		 true},
		{"CHK.L D1,D0 with D0 = 6 and bound 5", {0x4101}, {{0, 6}, {1, 5}}, {}, N | V, {}, {}, V, "", true},
		{"CHK.L D1,D0 with D0 = 5 and bound 5", {0x4101}, {{0, 5}, {1, 5}}, {}, N | C, {}, {}, N | C, ""},
		{"CHK.L D1,D0 with D0 = -1 above the bound -5", {0x4101}, {{0, 0xFFFFFFFF}, {1, 0xFFFFFFFB}}, {}, N, {},
		 {}, 0, "", true},
		{"CHK.L D1,D0 with D0 = $10000: the whole long", {0x4101}, {{0, 0x10000}, {1, 0xFFFF}}, {}, 0, {}, {}, 0,
		 "", true},
		{"CHK.L #5,D0 with D0 = 6", {0x413C, 0x0000, 0x0005}, {{0, 6}}, {}, 0, {}, {}, 0, "", true},
		{"CHK.L -(A0),D0", {0x4120}, {{8, 0x2004}, {0, 7}}, {0x2000, {0x00, 0x00, 0x00, 0x07}}, 0, {{8, 0x2000}},
		 {}, 0, "rw@2000 rw@2002"},
	});
}

// PACK and UNPK: the adjustment added to the unpacked word, -(An) by the
// byte step (2 for A7) on both sides, UNPK's word written low byte first;
// no flag changes.
TEST_F(FastFieldHandlers, PackAndUnpk)
{
	RunCases({
		{"PACK D0,D1,#0 with D0.W = $0304", {0x8340, 0x0000}, {{0, 0xAAAA0304}, {1, 0xFFFFFFFF}}, {}, N | Z | V | C,
		 {{1, 0xFFFFFF34}}, {}, N | Z | V | C, ""},
		{"PACK D0,D1,#1 adds before packing", {0x8340, 0x0001}, {{0, 0x0309}}, {}, 0, {{1, 0x3A}}, {}, 0, ""},
		{"UNPK D0,D1,#$3030 with D0 = $47", {0x8380, 0x3030}, {{0, 0x47}, {1, 0xAAAA0000}}, {}, 0,
		 {{1, 0xAAAA3437}}, {}, 0, ""},
		{"PACK -(A7),-(A6),#0: A7 down by two steps of 2, A6 by 1", {0x8D4F, 0x0000}, {{15, 0x3000}, {14, 0x2800}},
		 {0x2FFC, {0x03, 0x00, 0x04}}, Z, {{15, 0x2FFC}, {14, 0x27FF}}, {0x27FF, {0x34}}, Z,
		 "rb@2ffe rb@2ffc wb@27ff"},
		{"UNPK -(A0),-(A1),#$3030", {0x8388, 0x3030}, {{8, 0x2001}, {9, 0x3002}}, {0x2000, {0x47}}, 0,
		 {{8, 0x2000}, {9, 0x3000}}, {0x3000, {0x34, 0x37}}, 0, "rb@2000 wb@3001 wb@3000"},
		{"UNPK -(A0),-(A7),#0: A7 down by 4", {0x8F88, 0x0000}, {{8, 0x2001}, {15, 0x3004}}, {0x2000, {0x47}}, 0,
		 {{15, 0x3000}}, {0x3000, {0x04, 0x00, 0x07}}, 0, "rb@2000 wb@3002 wb@3000"},
	});
}

// The members of the families in the 68020-68060 tables, with the count
// each declares and returns and the mnemonic it stores; the 68000 and
// 68010 tables have none of them, and the bit fields no (An)+, -(An) or
// immediate forms (nor PC-relative ones for the four that write).
TEST_F(FastFieldHandlers, MembersCountsAndMnemonics)
{
	struct Member {
		uint16_t opcode;
		uint32_t count;
		int mnemonic;
	};
	std::vector<Member> members;
	const struct {
		uint16_t low;
		uint32_t count;
	} bitfield_modes[] = {{0x00, 8}, {0x10, 8}, {0x28, 12}, {0x30, 12}, {0x38, 12}, {0x39, 16}, {0x3A, 12}, {0x3B, 12}};
	for (int m = MN_BFTST; m <= MN_BFINS; m++) {
		const bool writes = m == MN_BFCHG || m == MN_BFCLR || m == MN_BFSET || m == MN_BFINS;
		for (const auto &mode : bitfield_modes)
			if (!writes || mode.low < 0x3A)
				members.push_back({static_cast<uint16_t>(0xE8C0 + ((m - MN_BFTST) << 8) + mode.low), mode.count, m});
	}
	for (uint16_t size : {0x00C0, 0x02C0, 0x04C0})
		for (const auto &mode : bitfield_modes)
			if (mode.low != 0x00)
				members.push_back({static_cast<uint16_t>(size + mode.low), mode.count, MN_CHK2});
	const struct {
		uint16_t low;
		uint32_t count;
	} chk_modes[] = {{0x00, 4},  {0x10, 14}, {0x18, 14}, {0x20, 16}, {0x28, 14}, {0x30, 14},
	                 {0x38, 14}, {0x39, 14}, {0x3A, 14}, {0x3B, 14}, {0x3C, 12}};
	for (const auto &mode : chk_modes)
		members.push_back({static_cast<uint16_t>(0x4100 + mode.low), mode.count, MN_CHK});
	for (uint16_t opcode : {0x8140, 0x8148})
		members.push_back({opcode, 8, MN_PACK});
	for (uint16_t opcode : {0x8180, 0x8188})
		members.push_back({opcode, 8, MN_UNPK});

	for (const Member &member : members) {
		SCOPED_TRACE(testing::Message() << std::hex << member.opcode);
		EXPECT_EQ(RowFor(handler_table_fast_68000, member.opcode), nullptr);
		EXPECT_EQ(RowFor(handler_table_fast_68010, member.opcode), nullptr);
		const OpcodeTableEntry *first = RowFor(kTables[0], member.opcode);
		ASSERT_NE(first, nullptr);
		ASSERT_EQ(first->opcode, member.opcode);
		for (int table = 0; table < 4; table++) {
			const OpcodeTableEntry *row = RowFor(kTables[table], member.opcode);
			ASSERT_NE(row, nullptr);
			EXPECT_EQ(row->handler, first->handler) << kModels[table];
			EXPECT_NE(row->handler, nullptr);
		}
		PlaceFast({member.opcode});
		EXPECT_EQ(first->handler(member.opcode), member.count * 256);
		EXPECT_EQ(instr_base_cycles, static_cast<int>(member.count));
		EXPECT_EQ(current_mnemonic, member.mnemonic);
	}
	// No other row in their opcode ranges
	std::vector<std::pair<uint32_t, uint32_t>> ranges = {{0x00C0, 0x00FF}, {0x02C0, 0x02FF}, {0x04C0, 0x04FF},
	                                                     {0x4100, 0x413F}, {0x8140, 0x814F}, {0x8180, 0x818F}};
	for (uint32_t base = 0xE8C0; base <= 0xEFC0; base += 0x100)
		ranges.push_back({base, base + 0x3F});
	size_t rows = 0;
	for (const auto &[first, last] : ranges)
		rows += table_rows::Rows(kTables[0], first, last).size();
	EXPECT_EQ(rows, members.size());
}

// The 68060 has CHK2 and CMP2 in its software package alone: its fast
// table holds their handler, which the handler selection installs unless
// the CPU traps unimplemented integer instructions (vector 61, the frame's
// PC the instruction's own address). Run through the selection and the
// fast run loop's step: CHK2.W (A0),D1 with D1 above the bounds.
TEST(FastFields060, Chk2RunsUnlessUnimplementedIntegerInstructionsTrap)
{
	for (const bool trap : {false, true}) {
		SCOPED_TRACE(trap ? "trapped" : "run");
		VectorRun_Begin(handler_table_matrix, VectorFamily::Fast, 68060);
		current_cpu_config.trap_unimplemented_integer = trap;
		m68k_select_handlers_from(handler_table_matrix);
		VectorTest test{};
		VectorState &s = test.initial;
		s.d[1] = 101;
		s.a[0] = 0x2010;
		s.ssp = STACK;
		s.sr = 0x2700;
		s.pc = 0x1000 + 4;
		s.prefetch[0] = 0x02D0;
		s.prefetch[1] = 0x1800;
		s.ram = {{0x2010, 0}, {0x2012, 100}, {6 * 4, 0}, {6 * 4 + 2, 0x4000}, {61 * 4, 0}, {61 * 4 + 2, 0x5000}};
		VectorOutcome out{};
		VectorRun_Execute(test, out);
		VectorRun_End();
		const std::vector<VectorRamWord> frame =
			trap ? std::vector<VectorRamWord>{{0x7FF8, 0x2700}, {0x7FFA, 0}, {0x7FFC, 0x1000}, {0x7FFE, 0x00F4}}
			     : std::vector<VectorRamWord>{{0x7FF4, 0x2701}, {0x7FF6, 0}, {0x7FF8, 0x1004},
			                                  {0x7FFA, 0x2018}, {0x7FFC, 0}, {0x7FFE, 0x1000}};
		EXPECT_EQ(out.pc, trap ? 0x5000u : 0x4000u);
		ASSERT_EQ(out.written.size(), frame.size());
		for (size_t i = 0; i < frame.size(); i++) {
			EXPECT_EQ(out.written[i].address, frame[i].address) << i;
			EXPECT_EQ(out.written[i].value, frame[i].value) << std::hex << frame[i].address;
		}
	}
}

} // namespace
