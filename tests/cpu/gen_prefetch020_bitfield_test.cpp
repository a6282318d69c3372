// The bit-field instructions of the prefetch 68020 table, run on the
// recording bus: the field located from the extension word (offset and
// width immediate or from registers), each instruction's result and flags,
// the bytes a memory field's routine reads and writes, every addressing
// mode's words and count, and, through a faulting bank, that the register
// results, the flags and the field's write all come before the IRC fetch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_bank.h"
#include "generated_output.h"
#include "prefetch020_bus.h"
#include "table_rows.h"

namespace {

constexpr uint32_t DATA = 0x2000;
constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

// The bit-field extension word: Dr, the offset (immediate, or Do and its
// register), the width (immediate, or Dw and its register).
constexpr uint16_t Ext(int dr, int offset, int width) { return static_cast<uint16_t>(dr << 12 | offset << 6 | width); }
constexpr uint16_t OFFSET_REG = 0x800, WIDTH_REG = 0x20;

class BitField020 : public Prefetch020Bus {};

constexpr uint32_t kAt[] = {Prefetch020Bus::CODE, Prefetch020Bus::CODE + 2};

// The 56 rows: the eight instructions on Dn and the control modes (the
// four that change the field without the PC-relative ones), each row's
// length leaving out the indexed words, whose position is 2.
TEST_F(BitField020, Rows)
{
	const std::vector<OpcodeTableEntry> rows = table_rows::Rows(handler_table_prefetch020_68020, 0xE8C0, 0xEFFF);
	struct Mode {
		uint16_t low;
		int length, disp1;
	};
	const Mode modes[] = {{0x00, 4, 0}, {0x10, 4, 0}, {0x28, 6, 0}, {0x30, 4, 2},
	                      {0x38, 6, 0}, {0x39, 8, 0}, {0x3A, 6, 0}, {0x3B, 4, 2}};
	size_t expected = 0;
	for (int ttt = 0; ttt < 8; ttt++) {
		const bool changes = ttt == 2 || ttt == 4 || ttt == 6 || ttt == 7;
		for (const Mode &m : modes) {
			const uint16_t opcode = static_cast<uint16_t>(0xE8C0 + 0x100 * ttt + m.low);
			const OpcodeTableEntry *row = table_rows::RowFor(handler_table_prefetch020_68020, opcode);
			SCOPED_TRACE(Hex(opcode));
			if (changes && m.low >= 0x3A) {
				EXPECT_EQ(row, nullptr);
				continue;
			}
			expected++;
			ASSERT_NE(row, nullptr);
			EXPECT_EQ(row->opcode, opcode);
			EXPECT_NE(row->handler, nullptr);
			EXPECT_EQ(row->length, m.length);
			EXPECT_EQ(row->disp1, m.disp1);
			EXPECT_EQ(row->branch, 0);
		}
	}
	EXPECT_EQ(expected, 56u);
	size_t in_range = 0;
	for (const OpcodeTableEntry &row : rows)
		in_range += (row.opcode & 0x00C0) == 0x00C0 ? 1 : 0;
	EXPECT_EQ(in_range, 56u);
}

// Register fields: each instruction's result and flags (V and C cleared,
// X kept), no memory access, 8 cycles, IRC the next word.
TEST_F(BitField020, RegisterFields)
{
	struct Case {
		const char *what;
		uint16_t opcode, extension;
		uint32_t d0, d1, d2, d3;
		uint32_t d0_after, d1_after;
		uint32_t nzvc;
	};
	const Case cases[] = {
		{"BFEXTU D0{0:0},D1 takes all 32 bits", 0xE9C0, Ext(1, 0, 0), 0x89ABCDEF, 0, 0, 0, 0x89ABCDEF, 0x89ABCDEF, N},
		{"BFEXTU D0{0:D2},D1 D2 = 32", 0xE9C0, Ext(1, 0, 2) | WIDTH_REG, 0x89ABCDEF, 0, 32, 0, 0x89ABCDEF, 0x89ABCDEF, N},
		{"BFEXTU D0{0:D2},D1 D2 = 64", 0xE9C0, Ext(1, 0, 2) | WIDTH_REG, 0x89ABCDEF, 0, 64, 0, 0x89ABCDEF, 0x89ABCDEF, N},
		{"BFEXTU D0{0:D2},D1 D2 = 33", 0xE9C0, Ext(1, 0, 2) | WIDTH_REG, 0x89ABCDEF, 0, 33, 0, 0x89ABCDEF, 1, N},
		{"BFEXTU D0{28:8},D1 wraps", 0xE9C0, Ext(1, 28, 8), 0x12345678, 0, 0, 0, 0x12345678, 0x81, N},
		{"BFEXTS D0{28:8},D1", 0xEBC0, Ext(1, 28, 8), 0x12345678, 0, 0, 0, 0x12345678, 0xFFFFFF81, N},
		{"BFEXTS D0{4:8},D1 positive", 0xEBC0, Ext(1, 4, 8), 0x07F00000, 0, 0, 0, 0x07F00000, 0x7F, 0},
		{"BFINS D1,D0{28:8}", 0xEFC0, Ext(1, 28, 8), 0x12345678, 0xFFFFFFA5, 0, 0, 0x5234567A, 0xFFFFFFA5, N},
		{"BFINS D1,D0{0:4} zero", 0xEFC0, Ext(1, 0, 4), 0xF0000000, 0x10, 0, 0, 0x00000000, 0x10, Z},
		{"BFFFO D0{4:8},D1 no 1 bit", 0xEDC0, Ext(1, 4, 8), 0xF00FFFFF, 0, 0, 0, 0xF00FFFFF, 12, Z},
		{"BFFFO D0{D3:8},D1 D3 = -3", 0xEDC0, Ext(1, 3, 8) | OFFSET_REG, 0x00000001, 0, 0, 0xFFFFFFFD, 0x00000001,
		 0xFFFFFFFF, 0},
		{"BFCHG D0{0:4}", 0xEAC0, Ext(0, 0, 4), 0xA0000000, 0, 0, 0, 0x50000000, 0, N},
		{"BFCLR D0{8:8}", 0xECC0, Ext(0, 8, 8), 0x00FF0000, 0, 0, 0, 0, 0, N},
		{"BFSET D0{16:16}", 0xEEC0, Ext(0, 16, 16), 0, 0, 0, 0, 0x0000FFFF, 0, Z},
		{"BFTST D0{D3:1} offset taken modulo 32", 0xE8C0, Ext(0, 3, 1) | OFFSET_REG, 0x40000000, 0, 0, 33,
		 0x40000000, 0, N},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			PlaceWithNop({c.opcode, c.extension}, at);
			m68k_dreg(0) = c.d0;
			m68k_dreg(1) = c.d1;
			m68k_dreg(2) = c.d2;
			m68k_dreg(3) = c.d3;
			regflags.nzvc = V | C;
			regflags.x = 0x100;
			EXPECT_EQ(Run(), "");
			EXPECT_EQ(m68k_dreg(0), c.d0_after);
			EXPECT_EQ(m68k_dreg(1), c.d1_after);
			EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
			EXPECT_EQ(regflags.x, 0x100u);
			ExpectPast(at, 4);
			EXPECT_EQ(Cycles(), 8);
		}
}

// Memory fields: the routine reads exactly the bytes of the field (a byte,
// a word, a word and a byte, a long, a long and a byte) at the byte of its
// first bit, at any address, and writes them back the same way; the flags
// from the old field (BFINS: the inserted value).
TEST_F(BitField020, MemoryFieldAccesses)
{
	struct Case {
		const char *what;
		uint16_t opcode, extension;
		uint32_t a0, d1;
		std::vector<uint8_t> before; // the bytes from DATA - 1
		std::string accesses;
		uint32_t first;              // the first access's address
		std::vector<uint8_t> after;
		uint32_t d1_after, nzvc;
	};
	const Case cases[] = {
		{"BFTST (A0){D1:8} D1 = -1", 0xE8D0, Ext(0, 1, 8) | OFFSET_REG, DATA, 0xFFFFFFFF, {0x01, 0xFE, 0}, "rw",
		 DATA - 1, {0x01, 0xFE, 0}, 0xFFFFFFFF, N},
		{"BFEXTU (A0){0:8},D1", 0xE9D0, Ext(1, 0, 8), DATA, 0, {0, 0x5A, 0}, "rb", DATA, {0, 0x5A, 0}, 0x5A, 0},
		{"BFEXTU (A0){0:17},D1", 0xE9D0, Ext(1, 0, 17), DATA, 0, {0, 0x00, 0x00, 0x80}, "rw rb", DATA,
		 {0, 0x00, 0x00, 0x80}, 1, 0},
		{"BFEXTU (A0){0:25},D1", 0xE9D0, Ext(1, 0, 25), DATA, 0, {0, 0x80, 0, 0, 0x80}, "rl", DATA,
		 {0, 0x80, 0, 0, 0x80}, 0x1000001, N},
		{"BFSET (A0){3:32}", 0xEED0, Ext(0, 3, 0), DATA, 0, {0, 0xE0, 0, 0, 0, 0x1F}, "rl rb wl wb", DATA,
		 {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, Z},
		{"BFINS D1,(A0){4:8}", 0xEFD0, Ext(1, 4, 8), DATA, 0xAB, {0, 0x12, 0x34}, "rw ww", DATA, {0, 0x1A, 0xB4},
		 0xAB, N},
		{"BFCLR (A0){0:32} at an odd address", 0xECD0, Ext(0, 0, 0), DATA + 1, 0, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
		 "rl wl", DATA + 1, {0, 0, 0, 0, 0, 0}, 0, N},
		{"BFCHG (A0){D1:1} D1 = -9: bit 0 of A0 - 2", 0xEAD0, Ext(0, 1, 1) | OFFSET_REG, DATA + 2, 0xFFFFFFF7,
		 {0, 0x01, 0xFF}, "rb wb", DATA, {0, 0x00, 0xFF}, 0xFFFFFFF7, N},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PlaceWithNop({c.opcode, c.extension});
		m68k_areg(0) = c.a0;
		m68k_dreg(1) = c.d1;
		for (size_t i = 0; i < c.before.size(); i++)
			SetByte(DATA - 1 + static_cast<uint32_t>(i), c.before[i]);
		regflags.nzvc = V | C;
		EXPECT_EQ(Run(), c.accesses);
		ASSERT_FALSE(Events().empty());
		EXPECT_EQ(Events()[0].address, c.first);
		for (size_t i = 0; i < c.after.size(); i++)
			EXPECT_EQ(Byte(DATA - 1 + static_cast<uint32_t>(i)), c.after[i]) << "byte " << i;
		EXPECT_EQ(m68k_dreg(1), c.d1_after);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		ExpectPast(CODE, 4);
		EXPECT_EQ(Cycles(), 8);
	}
}

// Every addressing mode: its words after the bit-field word, the field's
// address (PC-relative from the displacement or index word, at the
// instruction + 4), PC past every word, and 4 per instruction word (an
// indexed operand's words counting one).
TEST_F(BitField020, AddressingModes)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words; // after the opcode and the bit-field word
		uint16_t mode;
		uint32_t address;            // the field's byte, from the instruction's address for PC modes
		bool pc_relative;
		int length, cycles;
	};
	const Case cases[] = {
		{"(A0)", {}, 0x10, DATA, false, 4, 8},
		{"(d16,A0)", {0x0010}, 0x28, DATA + 0x10, false, 6, 12},
		{"(d8,A0,D2.W) brief", {0x2004}, 0x30, DATA + 0x100 + 4, false, 6, 12},
		{"(d8,A0,D2.L*4) full, long displacement", {0x2D30, 0x0000, 0x0040}, 0x30, DATA + 0x400 + 0x40, false, 10,
		 12},
		{"(xxx).W", {0x2222}, 0x38, 0x2222, false, 6, 12},
		{"(xxx).L", {0x0000, 0x2444}, 0x39, 0x2444, false, 8, 16},
		{"(d16,PC)", {0x0100}, 0x3A, 4 + 0x100, true, 6, 12},
		{"(d8,PC,D2.W) brief", {0x2010}, 0x3B, 4 + 0x100 + 0x10, true, 6, 12},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			std::vector<uint16_t> words = {static_cast<uint16_t>(0xE9C0 | c.mode), Ext(1, 0, 8)};
			words.insert(words.end(), c.words.begin(), c.words.end());
			PlaceWithNop(words, at);
			m68k_areg(0) = DATA;
			m68k_dreg(2) = 0x100;
			const uint32_t address = c.address + (c.pc_relative ? at : 0);
			SetByte(address, 0x3C);
			ASSERT_EQ(Run(), "rb");
			EXPECT_EQ(Events()[0].address, address);
			EXPECT_EQ(m68k_dreg(1), 0x3Cu);
			ExpectPast(at, c.length);
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

// A fault of the field's write finds the flags and Dr stored and IRC not
// yet fetched (PC at the instruction, or past an indexed operand's words);
// a five-byte field whose trailing byte faults has its long written.
TEST_F(BitField020, WritesComeBeforeTheIrcFetch)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t a0;
		int faulting_bank;
		uint32_t nzvc, pc;
	};
	const Case cases[] = {
		{"BFSET (A0){0:8}", {0xEED0, Ext(0, 0, 8)}, 0x30000, 3, N, 0},
		{"BFINS D1,(A0){0:8}", {0xEFD0, Ext(1, 0, 8)}, 0x30000, 3, Z, 0},
		{"BFCHG (d8,A0,D2.W){0:8}", {0xEAF0, Ext(0, 0, 8), 0x2000}, 0x30000, 3, N, 6},
		{"BFCLR (A0){4:32} trailing byte", {0xECD0, Ext(0, 4, 0)}, 0x3FFFC, 4, N, 0},
	};
	MemoryBank *const plain = MemoryBankMap[2];
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MemoryBankMap[3] = MemoryBankMap[4] = plain;
		PlaceWithNop(c.words);
		m68k_areg(0) = c.a0;
		m68k_dreg(1) = 0;
		m68k_dreg(2) = 0;
		for (uint32_t i = 0; i < 5; i++)
			SetByte(c.a0 + i, 0xFF);
		fault_bank::Install(c.faulting_bank, fault_bank::Faults::Writes);
		regflags.nzvc = V | C;
		Run();
		EXPECT_TRUE(Faulted());
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		EXPECT_EQ(regs.irc, c.words[0]);
		EXPECT_EQ(regs.pc, CODE + c.pc);
	}
	// The last case's trailing byte faulted: the field's first four bytes are written.
	EXPECT_EQ(Long(0x3FFFC), 0xF0000000u);
	EXPECT_EQ(Byte(0x40000), 0xFF);
}

} // namespace
