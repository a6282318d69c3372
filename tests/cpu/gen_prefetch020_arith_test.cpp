// The prefetch 68020 handlers of the arithmetic and logic groups: ADDQ and
// SUBQ, OR and AND, ADD and SUB, ADDA and SUBA, ADDX and SUBX, ABCD and
// SBCD, and the word forms of MULU, MULS, DIVU and DIVS, run on the
// recording bus with the table installed. Their rows, their accesses and
// counts, their results and condition codes at the published edge cases,
// what a fault of each access leaves behind (which shows the order of the
// flags, the IRC fetch and the write), and the zero divide's exception.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cpu/m68kcore.h"
#include "fault_bank.h"
#include "generated_output.h"
#include "prefetch020_bus.h"

namespace {

constexpr uint16_t NOP = 0x4E71;

// The condition codes as one XNZVC value (bit 4 X ... bit 0 C).
void SetCcr(int xnzvc)
{
	regflags.nzvc = ((xnzvc & 8) ? CCR_NZVC_N : 0) | ((xnzvc & 4) ? CCR_NZVC_Z : 0) |
	                ((xnzvc & 2) ? CCR_NZVC_V : 0) | ((xnzvc & 1) ? CCR_NZVC_C : 0);
	regflags.x = (xnzvc & 16) ? CCR_X : 0;
}

int Ccr()
{
	return ((regflags.x & CCR_X) ? 16 : 0) | ((regflags.nzvc & CCR_NZVC_N) ? 8 : 0) |
	       ((regflags.nzvc & CCR_NZVC_Z) ? 4 : 0) | ((regflags.nzvc & CCR_NZVC_V) ? 2 : 0) |
	       ((regflags.nzvc & CCR_NZVC_C) ? 1 : 0);
}

// Register numbers of the sixteen-register file.
enum : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };

struct Mem {
	uint32_t address;
	int size; // 0 byte, 1 word, 2 long
	uint32_t value;
};

} // namespace

class Arith020 : public Prefetch020Bus {
protected:
	static void Store(const Mem &m)
	{
		if (m.size == 0)
			SetByte(m.address, static_cast<uint8_t>(m.value));
		else if (m.size == 1)
			SetWord(m.address, static_cast<uint16_t>(m.value));
		else
			SetLong(m.address, m.value);
	}
	static uint32_t Load(const Mem &m)
	{
		return m.size == 0 ? Byte(m.address) : m.size == 1 ? Word(m.address) : Long(m.address);
	}
	// The data accesses with their addresses: "rb 1fff wb 1fff".
	static std::string Trace()
	{
		std::string text;
		for (const Bus020Event &e : Events()) {
			if (!text.empty())
				text += ' ';
			text += Token(e.kind, e.size) + " " + Hex(e.address);
		}
		return text;
	}
};

// Every row of lines 8, 9, C and D but PACK, UNPK and EXG, and the 52
// ADDQ/SUBQ rows of line 5 (0x5000 or 0x5100, plus 0x40 per size, plus the
// mode offset; no byte form on An), hold their own handler, from the
// family that writes them in the 68000/68010 tables too; the indexed rows
// say length 2 and the word at remaining length 2.
TEST(Arith020Rows, EveryRowOfTheGroupsIsBuilt)
{
	std::istringstream in(GeneratedFile("prefetch020_table_68020.cpp"));
	std::set<unsigned> built;
	std::map<unsigned, std::pair<int, int>> lengths;
	for (std::string line; std::getline(in, line);) {
		char handler[64];
		unsigned opcode;
		int length, disp1;
		if (sscanf(line.c_str(), " {%63[^,], 0x%x, %d, %d,", handler, &opcode, &length, &disp1) != 4)
			continue;
		built.insert(opcode);
		lengths[opcode] = {length, disp1};
	}
	const unsigned modes[] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39};
	int quick = 0;
	for (unsigned operation : {0x5000u, 0x5100u})
		for (unsigned size = 0; size < 3; size++)
			for (unsigned mode : modes) {
				if (size == 0 && mode == 0x08)
					continue;
				const unsigned opcode = operation + 0x40 * size + mode;
				EXPECT_TRUE(built.count(opcode)) << Hex(opcode);
				quick++;
			}
	EXPECT_EQ(quick, 52);
	for (unsigned opcode : {0x50B0u, 0x80F0u, 0x81FBu, 0x9130u, 0xC0F0u, 0xD1FBu, 0xC1B0u}) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(lengths[opcode], std::make_pair(2, 2));
	}
	// Each written by its family.
	const struct {
		const char *file;
		const char *family;
		unsigned opcode;
	} families[] = {
		{"line5", "(quick)", 0x5188}, {"line8", "(or_and)", 0x8190}, {"line8", "(divide)", 0x81FC},
		{"line8", "(bcd)", 0x8108},   {"line9", "(addxsubx)", 0x9188}, {"line9", "(addasuba)", 0x91FC},
		{"linec", "(multiply)", 0xC1FC}, {"linec", "(bcd)", 0xC100}, {"lined", "(addsub)", 0xD1B9},
	};
	for (const auto &f : families) {
		const std::string s = GeneratedFile(std::string("prefetch020_") + f.file + ".cpp");
		const size_t at = s.find("uint32_t handler_prefetch020_" + Hex(f.opcode) + "(");
		ASSERT_NE(at, std::string::npos) << Hex(f.opcode);
		const size_t comment = s.rfind("\n//", at);
		EXPECT_NE(s.substr(comment, at - comment).find(f.family), std::string::npos) << Hex(f.opcode);
	}
}

namespace {

// The statements of a generated handler, trimmed, one per line.
std::string Statements(const char *file, unsigned opcode)
{
	return Joined(Body(std::string("prefetch020_") + file + ".cpp", "handler_prefetch020_" + Hex(opcode)));
}

} // namespace

// Where the two Parts put an end apart from the usual one, whose order
// only a fault of the IRC fetch would show: ADDQ/SUBQ to An writes An
// before IRC; DIVU/DIVS moves PC past the instruction (on the zero
// divide's path too) and writes Dn before it reads IRC at offset 0.
TEST(Arith020Text, EndsApartFromTheUsualOne)
{
	EXPECT_EQ(Statements("line5", 0x5048), "current_mnemonic = MN_ADDA;\n"
	                                 "instr_base_cycles = 4;\n"
	                                 "const uint32_t src = quick_value_table[(opcode >> 9) & 7];\n"
	                                 "const uint32_t dst_reg = opcode & 7;\n"
	                                 "m68k_areg(dst_reg) += src;\n"
	                                 "regs.irc = m68k_irc_020(2);\n"
	                                 "regs.pc += 2;\n"
	                                 "return 4 * 256;\n");
	EXPECT_EQ(Statements("line8", 0x80C0), "current_mnemonic = MN_DIVU;\n"
	                                 "instr_base_cycles = 110;\n"
	                                 "const uint32_t src_reg = opcode & 7;\n"
	                                 "const uint32_t src = (m68k_dreg(src_reg) & 0xFFFF);\n"
	                                 "const uint32_t dst_reg = (opcode >> 9) & 7;\n"
	                                 "const uint32_t dividend = m68k_dreg(dst_reg);\n"
	                                 "regflags.nzvc = 0;\n"
	                                 "if ((src & 0xFFFF) == 0) {\n"
	                                 "m68k_set_divide_by_zero_flags(false, static_cast<int32_t>(dividend));\n"
	                                 "regs.pc += 2;\n"
	                                 "m68k_exception(5);\n"
	                                 "return 110 * 256;\n"
	                                 "}\n"
	                                 "uint32_t flags;\n"
	                                 "m68k_dreg(dst_reg) = sem_divu(dividend, src, flags);\n"
	                                 "regflags.nzvc = flags;\n"
	                                 "regs.pc += 2;\n"
	                                 "regs.irc = m68k_irc_020(0);\n"
	                                 "return 110 * 256;\n");
}

// The accesses and the count of each form of the published cycle tables:
// 4 per transfer, 4 per instruction word without one, 2 more for -(An),
// a byte immediate a transfer, and the groups' terms (long memory source
// into Dn +2, ADDA/SUBA from memory +4 word / +2 long, ADDX/SUBX/ABCD/SBCD
// on memory +2 (the -(Ay)), MULU/MULS +54 or +34, DIVU/DIVS +106/+138 with
// a register or immediate divisor). Every instruction ends with PC at the
// next one and its word in IRC.
TEST_F(Arith020, CountsAndAccesses)
{
	struct Case {
		std::vector<uint16_t> words; // the instruction
		const char *accesses;
		int cycles;
	};
	const Case cases[] = {
		// ADDQ and SUBQ
		{{0x5200}, "", 4},               // ADDQ.B #1,D0
		{{0x5340}, "", 4},               // SUBQ.W #1,D0
		{{0x5080}, "", 4},               // ADDQ.L #8,D0
		{{0x5048}, "", 4},               // ADDQ.W #8,A0
		{{0x5188}, "", 4},               // SUBQ.L #8,A0
		{{0x5010}, "rb wb", 8},          // ADDQ.B #8,(A0)
		{{0x5158}, "rw ww", 8},          // SUBQ.W #8,(A0)+
		{{0x5120}, "rb wb", 10},         // SUBQ.B #8,-(A0)
		{{0x51A0}, "rl wl", 18},         // SUBQ.L #8,-(A0)
		{{0x50A8, 0x0010}, "rl wl", 16}, // ADDQ.L #8,(d16,A0)
		{{0x5070, 0x8000}, "rw ww", 8},  // ADDQ.W #8,(d8,A0,A0.W)
		{{0x50B8, 0x4000}, "rl wl", 16}, // ADDQ.L #8,(xxx).W
		{{0x5139, 0x0000, 0x4000}, "rb wb", 8}, // SUBQ.B #8,(xxx).L
		// OR and AND
		{{0x8001}, "", 4},                   // OR.B D1,D0
		{{0x8010}, "rb", 4},                 // OR.B (A0),D0
		{{0x8020}, "rb", 6},                 // OR.B -(A0),D0
		{{0x803C, 0x0001}, "", 4},           // OR.B #imm,D0
		{{0x807C, 0x8000}, "", 8},           // OR.W #imm,D0
		{{0x8090}, "rl", 10},                // OR.L (A0),D0
		{{0x80A0}, "rl", 12},                // OR.L -(A0),D0
		{{0x80BC, 0x8000, 0x0000}, "", 12},  // OR.L #imm,D0
		{{0x80BA, 0x0100}, "rl", 10},        // OR.L (d16,PC),D0
		{{0x8150}, "rw ww", 8},              // OR.W D0,(A0)
		{{0x8160}, "rw ww", 10},             // OR.W D0,-(A0)
		{{0x8190}, "rl wl", 16},             // OR.L D0,(A0)
		{{0x81A0}, "rl wl", 18},             // OR.L D0,-(A0)
		{{0xC081}, "", 4},                   // AND.L D1,D0
		{{0xC0B0, 0x8000}, "rl", 10},        // AND.L (d8,A0,A0.W),D0
		{{0xC0BB, 0x8000}, "rl", 10},        // AND.L (d8,PC,A0.W),D0
		{{0xC03C, 0x000F}, "", 4},           // AND.B #imm,D0
		{{0xC07C, 0x8001}, "", 8},           // AND.W #imm,D0
		{{0xC118}, "rb wb", 8},              // AND.B D0,(A0)+
		{{0xC1A0}, "rl wl", 18},             // AND.L D0,-(A0)
		// SUB, SUBA, SUBX
		{{0x9001}, "", 4},                   // SUB.B D1,D0
		{{0x9048}, "", 4},                   // SUB.W A0,D0
		{{0x9088}, "", 4},                   // SUB.L A0,D0
		{{0x9060}, "rw", 6},                 // SUB.W -(A0),D0
		{{0x9090}, "rl", 10},                // SUB.L (A0),D0
		{{0x903C, 0x0001}, "", 4},           // SUB.B #imm,D0
		{{0x907C, 0x0001}, "", 8},           // SUB.W #imm,D0
		{{0x90BC, 0x0000, 0x0001}, "", 12},  // SUB.L #imm,D0
		{{0x9150}, "rw ww", 8},              // SUB.W D0,(A0)
		{{0x91A0}, "rl wl", 18},             // SUB.L D0,-(A0)
		{{0x90C1}, "", 4},                   // SUBA.W D1,A0
		{{0x90C9}, "", 4},                   // SUBA.W A1,A0
		{{0x90D0}, "rw", 8},                 // SUBA.W (A0),A0
		{{0x90E0}, "rw", 10},                // SUBA.W -(A0),A0
		{{0x90FC, 0xFFFF}, "", 8},           // SUBA.W #imm,A0
		{{0x91C1}, "", 4},                   // SUBA.L D1,A0
		{{0x91D0}, "rl", 10},                // SUBA.L (A0),A0
		{{0x91E0}, "rl", 12},                // SUBA.L -(A0),A0
		{{0x91FC, 0x0000, 0x0001}, "", 12},  // SUBA.L #imm,A0
		{{0x9101}, "", 4},                   // SUBX.B D1,D0
		{{0x9181}, "", 4},                   // SUBX.L D1,D0
		{{0x9109}, "rb rb wb", 14},          // SUBX.B -(A1),-(A0)
		{{0x9149}, "rw rw ww", 14},          // SUBX.W -(A1),-(A0)
		{{0x9189}, "rl rl wl", 26},          // SUBX.L -(A1),-(A0)
		// ADD, ADDA, ADDX
		{{0xD03C, 0x0001}, "", 4},           // ADD.B #imm,D0
		{{0xD07C, 0x0001}, "", 8},           // ADD.W #imm,D0
		{{0xD0BC, 0x0000, 0x0001}, "", 12},  // ADD.L #imm,D0
		{{0xD088}, "", 4},                   // ADD.L A0,D0
		{{0xD0A0}, "rl", 12},                // ADD.L -(A0),D0
		{{0xD0B9, 0x0000, 0x4000}, "rl", 10}, // ADD.L (xxx).L,D0
		{{0xD158}, "rw ww", 8},              // ADD.W D0,(A0)+
		{{0xD1A0}, "rl wl", 18},             // ADD.L D0,-(A0)
		{{0xD0D0}, "rw", 8},                 // ADDA.W (A0),A0
		{{0xD0E0}, "rw", 10},                // ADDA.W -(A0),A0
		{{0xD1D0}, "rl", 10},                // ADDA.L (A0),A0
		{{0xD1FC, 0x0000, 0x0001}, "", 12},  // ADDA.L #imm,A0
		{{0xD141}, "", 4},                   // ADDX.W D1,D0
		{{0xD109}, "rb rb wb", 14},          // ADDX.B -(A1),-(A0)
		{{0xD189}, "rl rl wl", 26},          // ADDX.L -(A1),-(A0)
		// ABCD and SBCD
		{{0xC101}, "", 4},                   // ABCD D1,D0
		{{0xC109}, "rb rb wb", 14},          // ABCD -(A1),-(A0)
		{{0x8101}, "", 4},                   // SBCD D1,D0
		{{0x8109}, "rb rb wb", 14},          // SBCD -(A1),-(A0)
		// MULU and MULS
		{{0xC0C1}, "", 58},                  // MULU.W D1,D0
		{{0xC0D0}, "rw", 38},                // MULU.W (A0),D0
		{{0xC0E0}, "rw", 40},                // MULU.W -(A0),D0
		{{0xC0FC, 0x0003}, "", 62},          // MULU.W #imm,D0
		{{0xC1C1}, "", 58},                  // MULS.W D1,D0
		{{0xC1E8, 0x0010}, "rw", 38},        // MULS.W (d16,A0),D0
		{{0xC1F9, 0x0000, 0x4000}, "rw", 38}, // MULS.W (xxx).L,D0
		{{0xC1FC, 0x0003}, "", 62},          // MULS.W #imm,D0
		// DIVU and DIVS (no zero divisor here)
		{{0x80C1}, "", 110},                 // DIVU.W D1,D0
		{{0x80D0}, "rw", 4},                 // DIVU.W (A0),D0
		{{0x80E0}, "rw", 6},                 // DIVU.W -(A0),D0
		{{0x80F0, 0x8000}, "rw", 4},         // DIVU.W (d8,A0,A0.W),D0
		{{0x80FA, 0x0100}, "rw", 4},         // DIVU.W (d16,PC),D0
		{{0x80FC, 0x0007}, "", 114},         // DIVU.W #imm,D0
		{{0x81C1}, "", 142},                 // DIVS.W D1,D0
		{{0x81D8}, "rw", 4},                 // DIVS.W (A0)+,D0
		{{0x81E0}, "rw", 6},                 // DIVS.W -(A0),D0
		{{0x81FC, 0x0007}, "", 146},         // DIVS.W #imm,D0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Hex(c.words[0]));
		PlaceWithNop(c.words);
		// Every data register non-zero in its low word, every address
		// register in its own page of non-zero words.
		for (uint32_t a = 0x2000; a < 0xC000; a += 2)
			SetWord(a, 0x0003);
		SetWord(CODE + 0x102, 0x0003); // the (d16,PC) operands
		for (int n = D0; n <= D7; n++)
			regs.regs[n] = 0x00050007;
		for (int n = A0; n <= A7; n++)
			regs.regs[n] = 0x3000 + 0x100 * (n - A0);
		EXPECT_EQ(Run(), c.accesses);
		ExpectCounted(static_cast<uint32_t>(2 * c.words.size()), c.cycles);
	}
}

// Results and condition codes at the groups' edge cases, with the address
// of every access.
TEST_F(Arith020, ResultsAndFlags)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		std::vector<Reg> in;
		std::vector<Mem> memory;
		int ccr_in;
		std::vector<Reg> out;
		int ccr_out;
		const char *trace;
		std::vector<Mem> written = {};
	};
	const Case cases[] = {
		// ADDQ and SUBQ
		{"ADDQ.B #8,D0", {0x5000}, {{D0, 0x123456F8}}, {}, 0, {{D0, 0x12345600}}, 0x15, ""},
		{"SUBQ.W #1,D0", {0x5340}, {{D0, 0x12340000}}, {}, 0, {{D0, 0x1234FFFF}}, 0x19, ""},
		{"SUBQ.L #1,D0", {0x5380}, {{D0, 0x80000000}}, {}, 0x1F, {{D0, 0x7FFFFFFF}}, 0x02, ""},
		{"ADDQ.W #1,A0", {0x5248}, {{A0, 0xFFFF}}, {}, 0x1F, {{A0, 0x10000}}, 0x1F, ""},
		{"SUBQ.W #1,A0: all 32 bits", {0x5348}, {{A0, 0x10000}}, {}, 0, {{A0, 0xFFFF}}, 0, ""},
		{"ADDQ.B #1,(A7)+", {0x521F}, {{A7, 0x2000}}, {{0x2000, 0, 0x7F}}, 0, {{A7, 0x2002}}, 0x0A,
		 "rb 2000 wb 2000", {{0x2000, 0, 0x80}}},
		{"SUBQ.L #4,-(A1)", {0x59A1}, {{A1, 0x2004}}, {{0x2000, 2, 5}}, 0, {{A1, 0x2000}}, 0, "rl 2000 wl 2000",
		 {{0x2000, 2, 1}}},
		// OR and AND: the logic pattern, X kept
		{"OR.B D1,D0, both zero", {0x8001}, {{D0, 0xABCDEF00}, {D1, 0x12345600}}, {}, 0x13, {{D0, 0xABCDEF00}}, 0x14,
		 ""},
		{"OR.W #$8000,D0", {0x807C, 0x8000}, {{D0, 0x00000001}}, {}, 0x03, {{D0, 0x00008001}}, 0x08, ""},
		{"OR.L #$80000000,D0", {0x80BC, 0x8000, 0x0000}, {}, {}, 0, {{D0, 0x80000000}}, 0x08, ""},
		{"OR.B #$FF01,D0: the high byte unused", {0x803C, 0xFF01}, {}, {}, 0x04, {{D0, 0x01}}, 0, ""},
		{"OR.B (A7)+,D0", {0x801F}, {{A7, 0x2000}}, {{0x2000, 0, 0x81}}, 0, {{A7, 0x2002}, {D0, 0x81}}, 0x08,
		 "rb 2000"},
		{"OR.B -(A7),D0", {0x8027}, {{A7, 0x2002}}, {}, 0, {{A7, 0x2000}}, 0x04, "rb 2000"},
		{"OR.B (A3)+,D0", {0x801B}, {{A3, 0x2000}}, {}, 0, {{A3, 0x2001}}, 0x04, "rb 2000"},
		{"OR.W (d16,PC),D0", {0x807A, 0x0100}, {}, {{CODE + 0x102, 1, 0x0101}}, 0, {{D0, 0x0101}}, 0, "rw 1102"},
		{"AND.B D1,D0", {0xC001}, {{D0, 0x123456F0}, {D1, 0x0F}}, {}, 0x1B, {{D0, 0x12345600}}, 0x14, ""},
		{"AND.W #$8001,D0", {0xC07C, 0x8001}, {{D0, 0x8000}}, {}, 0, {{D0, 0x8000}}, 0x08, ""},
		{"AND.L #$80000000,D0", {0xC0BC, 0x8000, 0x0000}, {{D0, 0xFFFFFFFF}}, {}, 0x03, {{D0, 0x80000000}}, 0x08,
		 ""},
		{"AND.B #$FF0F,D0", {0xC03C, 0xFF0F}, {{D0, 0xF1}}, {}, 0, {{D0, 0x01}}, 0, ""},
		{"AND.W (d16,PC),D0", {0xC07A, 0x0100}, {{D0, 0xFFFF}}, {{CODE + 0x102, 1, 0x8000}}, 0, {{D0, 0x8000}}, 0x08,
		 "rw 1102"},
		// SUB, SUBA, SUBX
		{"SUB.B D1,D0", {0x9001}, {{D0, 0xABCDEF00}, {D1, 0x01}}, {}, 0, {{D0, 0xABCDEFFF}}, 0x19, ""},
		{"SUB.B D1,D0: overflow", {0x9001}, {{D0, 0x80}, {D1, 0x01}}, {}, 0x11, {{D0, 0x7F}}, 0x02, ""},
		{"SUB.W D0,D0", {0x9040}, {{D0, 0x12345678}}, {}, 0x1B, {{D0, 0x12340000}}, 0x04, ""},
		{"SUB.W A1,D0: the low word", {0x9049}, {{D0, 0x00010005}, {A1, 0x00020003}}, {}, 0, {{D0, 0x00010002}}, 0, ""},
		{"SUB.L A1,D0: all of it", {0x9089}, {{D0, 0x00030005}, {A1, 0x00020003}}, {}, 0, {{D0, 0x00010002}}, 0, ""},
		{"SUBA.W #$FFFF,A0", {0x90FC, 0xFFFF}, {{A0, 0x1000}}, {}, 0x1F, {{A0, 0x1001}}, 0x1F, ""},
		{"SUBA.W (A0)+,A0", {0x90D8}, {{A0, 0x2000}}, {{0x2000, 1, 2}}, 0, {{A0, 0x2000}}, 0, "rw 2000"},
		{"SUBX.B D1,D0, X in", {0x9101}, {}, {}, 0x14, {{D0, 0xFF}}, 0x19, ""},
		{"SUBX.L D1,D0, zero keeps Z", {0x9181}, {{D0, 5}, {D1, 5}}, {}, 0x04, {{D0, 0}}, 0x04, ""},
		{"SUBX.B -(A7),-(A7)", {0x9F0F}, {{A7, 0x2004}}, {{0x2002, 0, 1}, {0x2000, 0, 3}}, 0, {{A7, 0x2000}}, 0,
		 "rb 2002 rb 2000 wb 2000", {{0x2000, 0, 2}}},
		{"SUBX.L -(A0),-(A1)", {0x9388}, {{A0, 0x2008}, {A1, 0x2010}}, {{0x2004, 2, 1}, {0x200C, 2, 3}}, 0x10,
		 {{A0, 0x2004}, {A1, 0x200C}}, 0, "rl 2004 rl 200c wl 200c", {{0x200C, 2, 1}}},
		// ADD, ADDA, ADDX
		{"ADD.B #1,D0", {0xD03C, 0x0001}, {{D0, 0xABCDEFFF}}, {}, 0, {{D0, 0xABCDEF00}}, 0x15, ""},
		{"ADD.W #1,D0", {0xD07C, 0x0001}, {{D0, 0x7FFF}}, {}, 0, {{D0, 0x8000}}, 0x0A, ""},
		{"ADD.L D1,D0", {0xD081}, {{D0, 0x80000000}, {D1, 0x80000000}}, {}, 0, {{D0, 0}}, 0x17, ""},
		{"ADDX.L D1,D0, zero keeps Z", {0xD181}, {{D0, 0xFFFFFFFF}}, {}, 0x14, {{D0, 0}}, 0x15, ""},
		{"ADDX.L D1,D0, non-zero clears Z", {0xD181}, {{D0, 0xFFFFFFFE}}, {}, 0x14, {{D0, 0xFFFFFFFF}}, 0x08, ""},
		{"ADDX.B -(A7),-(A7)", {0xDF0F}, {{A7, 0x2004}}, {{0x2002, 0, 1}, {0x2000, 0, 3}}, 0, {{A7, 0x2000}}, 0,
		 "rb 2002 rb 2000 wb 2000", {{0x2000, 0, 4}}},
		{"ADDA.W #$FFFF,A0", {0xD0FC, 0xFFFF}, {{A0, 0x1000}}, {}, 0x1F, {{A0, 0x0FFF}}, 0x1F, ""},
		{"ADDA.W (A0)+,A0", {0xD0D8}, {{A0, 0x2000}}, {{0x2000, 1, 0x10}}, 0, {{A0, 0x2012}}, 0, "rw 2000"},
		{"ADDA.L -(A0),A0", {0xD1E0}, {{A0, 0x2004}}, {{0x2000, 2, 0x10}}, 0, {{A0, 0x2010}}, 0, "rl 2000"},
		{"ADD.W (d16,PC),D0", {0xD07A, 0x0100}, {}, {{CODE + 0x102, 1, 5}}, 0, {{D0, 5}}, 0, "rw 1102"},
		// ABCD and SBCD: Z only ever cleared
		{"ABCD D1,D0", {0xC101}, {{D0, 0x45}, {D1, 0x38}}, {}, 0x04, {{D0, 0x83}}, 0x0A, ""},
		{"ABCD D1,D0: carry, Z kept", {0xC101}, {{D0, 0x99}, {D1, 0x01}}, {}, 0x04, {{D0, 0x00}}, 0x15, ""},
		{"ABCD D1,D0: 99 + 99 + X", {0xC101}, {{D0, 0x99}, {D1, 0x99}}, {}, 0x10, {{D0, 0x99}}, 0x1B, ""},
		{"ABCD D1,D0: not BCD", {0xC101}, {{D0, 0x0F}, {D1, 0x0F}}, {}, 0, {{D0, 0x24}}, 0, ""},
		{"ABCD -(A7),-(A7)", {0xCF0F}, {{A7, 0x2004}}, {{0x2002, 0, 0x19}, {0x2000, 0, 0x23}}, 0, {{A7, 0x2000}}, 0,
		 "rb 2002 rb 2000 wb 2000", {{0x2000, 0, 0x42}}},
		{"ABCD -(A0),-(A1)", {0xC308}, {{A0, 0x2001}, {A1, 0x2011}}, {{0x2000, 0, 0x01}, {0x2010, 0, 0x02}}, 0,
		 {{A0, 0x2000}, {A1, 0x2010}}, 0, "rb 2000 rb 2010 wb 2010", {{0x2010, 0, 0x03}}},
		{"SBCD D1,D0: 00 - 01", {0x8101}, {{D1, 0x01}}, {}, 0, {{D0, 0x99}}, 0x19, ""},
		{"SBCD D1,D0: 45 - 45 keeps Z", {0x8101}, {{D0, 0x45}, {D1, 0x45}}, {}, 0x04, {{D0, 0x00}}, 0x04, ""},
		{"SBCD D1,D0: 45 - 45 - X", {0x8101}, {{D0, 0x45}, {D1, 0x45}}, {}, 0x14, {{D0, 0x99}}, 0x19, ""},
		{"SBCD D1,D0: 00 - 21", {0x8101}, {{D1, 0x21}}, {}, 0, {{D0, 0x79}}, 0x13, ""},
		{"SBCD D1,D0: not BCD", {0x8101}, {{D0, 0x10}, {D1, 0x0F}}, {}, 0, {{D0, 0xFB}}, 0x19, ""},
		{"SBCD -(A7),-(A7)", {0x8F0F}, {{A7, 0x2004}}, {{0x2002, 0, 0x19}, {0x2000, 0, 0x23}}, 0, {{A7, 0x2000}}, 0,
		 "rb 2002 rb 2000 wb 2000", {{0x2000, 0, 0x04}}},
		// MULU and MULS: the logic pattern on the 32-bit product
		{"MULU.W #$FFFF,D0", {0xC0FC, 0xFFFF}, {{D0, 0x1234FFFF}}, {}, 0x13, {{D0, 0xFFFE0001}}, 0x18, ""},
		{"MULS.W #$FFFF,D0", {0xC1FC, 0xFFFF}, {{D0, 0x8000}}, {}, 0, {{D0, 0x00008000}}, 0, ""},
		{"MULS.W D1,D0", {0xC1C1}, {{D0, 0x8000}, {D1, 0x8000}}, {}, 0, {{D0, 0x40000000}}, 0, ""},
		{"MULU.W D1,D0: zero", {0xC0C1}, {{D0, 0xFFFF1234}, {D1, 0x12340000}}, {}, 0x0B, {{D0, 0}}, 0x04, ""},
		{"MULU.W D3,D3", {0xC6C3}, {{D3, 0xFFFF0003}}, {}, 0, {{D3, 9}}, 0, ""},
		{"MULU.W (A7)+,D0", {0xC0DF}, {{A7, 0x2000}, {D0, 2}}, {{0x2000, 1, 3}}, 0, {{A7, 0x2002}, {D0, 6}}, 0,
		 "rw 2000"},
		{"MULS.W -(A2),D0", {0xC1E2}, {{A2, 0x2002}, {D0, 2}}, {{0x2000, 1, 0xFFFD}}, 0, {{A2, 0x2000}, {D0, 0xFFFFFFFA}},
		 0x08, "rw 2000"},
		// DIVU and DIVS: NZVC replaced whole, X kept
		{"DIVU.W D1,D0", {0x80C1}, {{D0, 100}, {D1, 7}}, {}, 0x1F, {{D0, 0x0002000E}}, 0x10, ""},
		{"DIVU.W D1,D0: overflow", {0x80C1}, {{D0, 65536}, {D1, 1}}, {}, 0x05, {{D0, 65536}}, 0x0A, ""},
		{"DIVU.W D1,D0: quotient $FFFF", {0x80C1}, {{D0, 65535}, {D1, 1}}, {}, 0, {{D0, 0x0000FFFF}}, 0x08, ""},
		{"DIVU.W D1,D0: zero dividend", {0x80C1}, {{D0, 0}, {D1, 5}}, {}, 0x0B, {{D0, 0}}, 0x04, ""},
		{"DIVS.W D1,D0: -7 / 2", {0x81C1}, {{D0, 0xFFFFFFF9}, {D1, 2}}, {}, 0, {{D0, 0xFFFFFFFD}}, 0x08, ""},
		{"DIVS.W D1,D0: 7 / -2", {0x81C1}, {{D0, 7}, {D1, 0xFFFE}}, {}, 0, {{D0, 0x0001FFFD}}, 0x08, ""},
		{"DIVS.W D1,D0: -7 / -2", {0x81C1}, {{D0, 0xFFFFFFF9}, {D1, 0xFFFE}}, {}, 0x0F, {{D0, 0xFFFF0003}}, 0, ""},
		{"DIVS.W D1,D0: $80000000 / -1", {0x81C1}, {{D0, 0x80000000}, {D1, 0xFFFF}}, {}, 0x10, {{D0, 0x80000000}},
		 0x1A, ""},
		{"DIVS.W D1,D0: 32768 / 1", {0x81C1}, {{D0, 32768}, {D1, 1}}, {}, 0, {{D0, 32768}}, 0x0A, ""},
		{"DIVS.W D1,D0: -32768 / 1", {0x81C1}, {{D0, 0xFFFF8000}, {D1, 1}}, {}, 0, {{D0, 0x00008000}}, 0x08, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PlaceWithNop(c.words);
		SetRegs(c.in);
		for (const Mem &m : c.memory)
			Store(m);
		SetCcr(c.ccr_in);
		Run();
		EXPECT_FALSE(Faulted());
		ExpectRegs(c.out);
		EXPECT_EQ(Ccr(), c.ccr_out);
		EXPECT_EQ(Trace(), c.trace);
		for (const Mem &m : c.written)
			EXPECT_EQ(Load(m), m.value) << Hex(m.address);
		EXPECT_EQ(regs.pc, CODE + 2 * c.words.size());
		EXPECT_EQ(regs.irc, NOP);
	}
}

// What a fault of an operand access leaves: a read fault nothing but the
// register updates of the operands before it (and the indexed operand's PC
// past its words); a write fault, of the write that follows the IRC fetch,
// the stepped registers, the condition codes and IRC already updated and PC
// at the instruction. The operand under test lies in the faulting bank.
TEST_F(Arith020, FaultsLeaveTheStepsBeforeThem)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		bool read_fault;
		std::vector<Reg> in;
		std::vector<Reg> out; // registers after the fault
		int ccr_out;          // from 0 (a read fault: from 0x1F, kept)
		bool irc_updated;
		uint32_t pc;          // offset from CODE
	};
	const Case cases[] = {
		{"OR.L D0,(A0)+ write", {0x8198}, false, {{A0, 0x30000}, {D0, 0x80000000}}, {{A0, 0x30004}}, 0x08, true, 0},
		{"AND.L D0,(A0)+ write", {0xC198}, false, {{A0, 0x30000}}, {{A0, 0x30004}}, 0x04, true, 0},
		{"ADD.W D0,(A1)+ write", {0xD159}, false, {{A1, 0x30000}}, {{A1, 0x30002}}, 0x04, true, 0},
		{"SUB.L D0,(A0)+ write", {0x9198}, false, {{A0, 0x30000}, {D0, 1}}, {{A0, 0x30004}}, 0x19, true, 0},
		{"SUBQ.L #4,-(A1) write", {0x59A1}, false, {{A1, 0x30004}}, {{A1, 0x30000}}, 0x19, true, 0},
		{"ADDQ.W #1,(d8,A0,D0.W) write", {0x5270, 0x0000}, false, {{A0, 0x30000}}, {}, 0, true, 4},
		{"SBCD -(A1),-(A0) write", {0x8109}, false, {{A0, 0x30001}, {A1, 0x30011}}, {{A0, 0x30000}, {A1, 0x30010}},
		 0, true, 0},
		{"ADDX.W -(A1),-(A0) write", {0xD149}, false, {{A0, 0x30002}, {A1, 0x30012}}, {{A0, 0x30000}, {A1, 0x30010}},
		 0, true, 0},
		{"OR.L D0,(A0)+ read", {0x8198}, true, {{A0, 0x30000}}, {{A0, 0x30000}}, 0x1F, false, 0},
		{"ADDQ.B #1,-(A0) read", {0x5220}, true, {{A0, 0x30001}}, {{A0, 0x30001}}, 0x1F, false, 0},
		{"MULU.W (A0)+,D0 read", {0xC0D8}, true, {{A0, 0x30000}, {D0, 3}}, {{A0, 0x30000}, {D0, 3}}, 0x1F, false, 0},
		{"DIVU.W (A0)+,D0 read", {0x80D8}, true, {{A0, 0x30000}, {D0, 3}}, {{A0, 0x30000}, {D0, 3}}, 0x1F, false, 0},
		{"ADD.L (d8,A0,D0.W),D1 read", {0xD2B0, 0x0000}, true, {{A0, 0x30000}}, {}, 0x1F, false, 4},
		// The destination's read: the source's register is stepped already.
		{"ADDX.B -(A1),-(A0) second read", {0xD109}, true, {{A0, 0x30001}, {A1, 0x2001}},
		 {{A0, 0x30001}, {A1, 0x2000}}, 0x1F, false, 0},
		{"ABCD -(A1),-(A0) second read", {0xC109}, true, {{A0, 0x30001}, {A1, 0x2001}},
		 {{A0, 0x30001}, {A1, 0x2000}}, 0x1F, false, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PlaceWithNop(c.words);
		// Bank 3 of the map (0x30000-0x3FFFF) faults: on writes only, or on
		// every data access.
		fault_bank::Install(3, c.read_fault ? fault_bank::Faults::Both : fault_bank::Faults::Writes);
		SetRegs(c.in);
		SetCcr(c.read_fault ? 0x1F : 0);
		Run();
		EXPECT_TRUE(Faulted());
		ExpectRegs(c.out);
		EXPECT_EQ(Ccr(), c.ccr_out);
		EXPECT_EQ(regs.irc, c.irc_updated ? NOP : c.words[0]);
		EXPECT_EQ(regs.pc, CODE + c.pc);
	}
}

// A zero divisor: the 68020's zero-divide flags (DIVU: N and V for a
// negative dividend, else Z and V; DIVS: Z alone; X kept), Dn untouched, a
// stepped An kept, and exception 5 with PC past the instruction (past the
// full format's words of an indexed operand); the count is the form's on
// this path too.
TEST_F(Arith020, ZeroDivideTakesItsException)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t d0;
		int ccr_out; // from 0x10 (X set)
		uint32_t a0_out;
		int cycles;
	};
	const Case cases[] = {
		{"DIVU.W D1,D0 negative", {0x80C1}, 0x80000000, 0x1A, 0x2000, 110},
		{"DIVU.W D1,D0 positive", {0x80C1}, 5, 0x16, 0x2000, 110},
		{"DIVS.W D1,D0", {0x81C1}, 0x80000000, 0x14, 0x2000, 142},
		{"DIVS.W #0,D0", {0x81FC, 0x0000}, 5, 0x14, 0x2000, 146},
		{"DIVU.W (A0)+,D0", {0x80D8}, 5, 0x16, 0x2002, 4},
		{"DIVU.W (d8,A0,D1.L*4) full format", {0x80F0, 0x1D30, 0x0000, 0x0040}, 5, 0x16, 0x2000, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PlaceWithNop(c.words);
		SetLong(5 * 4, 0x1800); // the zero-divide vector
		regs.regs[D0] = c.d0;
		regs.regs[D1] = 0x00010000; // low word zero
		regs.regs[A0] = 0x2000;
		regs.regs[A7] = 0x7000;
		SetCcr(0x10);
		Run();
		EXPECT_FALSE(Faulted());
		EXPECT_EQ(regs.regs[D0], c.d0);
		EXPECT_EQ(regs.regs[A0], c.a0_out);
		EXPECT_EQ(Ccr(), c.ccr_out);
		EXPECT_EQ(Cycles(), c.cycles);
		// The format 2 frame: SR, the PC after the instruction, the vector
		// offset, the instruction's address.
		EXPECT_EQ(regs.regs[A7], 0x7000u - 12);
		EXPECT_EQ(Long(0x7000 - 10), CODE + 2 * c.words.size());
		EXPECT_EQ(Word(0x7000 - 6), 0x2014);
		EXPECT_EQ(Long(0x7000 - 4), CODE);
		EXPECT_EQ(regs.pc, 0x1800u);
	}
}
