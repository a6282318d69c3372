// The prefetch 68020 handlers of opcode line 0 that the immediate, bit and
// MOVEP families write, run on the recording bus: ORI, ANDI, SUBI, ADDI,
// EORI and CMPI on every destination mode, to CCR and to SR; BTST, BCHG,
// BCLR and BSET, dynamic and static; MOVEP. Each form's accesses, count,
// stream length and result, the edge cases of their flags, and where a
// faulting write finds the end of the operation (flags and IRC before the
// write, PC after it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/m68kcore.h"
#include "fault_bank.h"
#include "generated_output.h"
#include "prefetch020_bus.h"
#include "prefetch020_operands.h"

namespace {

constexpr uint32_t DATA = 0x2000;   // the memory operand
constexpr uint16_t NEXT = 0x4E71;   // the next instruction's first word
constexpr uint32_t FAULTING = 0x20000; // the bank whose writes fault

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

uint32_t SizeMask(int size) { return size == 0 ? 0xFF : size == 1 ? 0xFFFF : 0xFFFFFFFF; }

} // namespace

class Prefetch020Line0 : public Prefetch020Bus {
protected:
	// Places `opcode`, `before` (immediate or bit-number words), the
	// operand's words and the next instruction, and sets the operand's
	// registers; returns the operand.
	Ea020Operand PlaceForm(uint16_t opcode, const std::vector<uint16_t> &before, Ea020 mode, uint32_t step)
	{
		const Ea020Operand ea = Ea020_At(mode, DATA, step, CODE, 2 + 2 * static_cast<int>(before.size()));
		std::vector<uint16_t> words = {opcode};
		words.insert(words.end(), before.begin(), before.end());
		words.insert(words.end(), ea.words.begin(), ea.words.end());
		words.push_back(NEXT);
		Place(words);
		ea.Apply();
		length_ = static_cast<uint32_t>(2 * (words.size() - 1));
		return ea;
	}
	// The stream after a straight path: PC at the next instruction, IRC its word.
	void ExpectNext()
	{
		EXPECT_EQ(regs.pc, CODE + length_);
		EXPECT_EQ(regs.irc, NEXT);
	}
	uint32_t length_ = 0;
};

// Every operand form of ORI, ANDI, SUBI, ADDI, EORI and CMPI: the
// immediate, then the destination's words, its read, the write back
// (CMPI: none), PC past every word and IRC the next instruction's. The
// counts are the published table's: a byte immediate counts as a
// transfer, -(An) 2 more.
TEST_F(Prefetch020Line0, ImmediateFormsAndCounts)
{
	struct Operation {
		uint16_t base;
		bool compare;
		uint32_t (*result)(uint32_t dst, uint32_t src);
	};
	const Operation operations[] = {
		{0x0000, false, [](uint32_t d, uint32_t s) { return d | s; }},
		{0x0200, false, [](uint32_t d, uint32_t s) { return d & s; }},
		{0x0400, false, [](uint32_t d, uint32_t s) { return d - s; }},
		{0x0600, false, [](uint32_t d, uint32_t s) { return d + s; }},
		{0x0A00, false, [](uint32_t d, uint32_t s) { return d ^ s; }},
		{0x0C00, true, nullptr},
	};
	//                          Dn            memory (-(An) 2 more)
	const int register_counts[] = {4, 8, 12};
	const int memory_counts[] = {12, 8, 16};
	const int compare_counts[] = {8, 4, 8};
	const Ea020 modes[] = {Ea020::Dn,   Ea020::Ind,  Ea020::PostInc, Ea020::PreDec, Ea020::D16,
	                       Ea020::Index, Ea020::AbsW, Ea020::AbsL,   Ea020::PcD16,  Ea020::PcIndex};
	const uint32_t src = 0x5A5AA5A5, dst = 0x0FF0F00F;
	for (const Operation &op : operations) {
		for (int size = 0; size < 3; size++) {
			for (Ea020 mode : modes) {
				if ((mode == Ea020::PcD16 || mode == Ea020::PcIndex) && !op.compare)
					continue;
				const uint16_t opcode = static_cast<uint16_t>(op.base | size << 6 | Ea020_Field(mode));
				SCOPED_TRACE(Hex(opcode));
				const uint32_t step = size == 2 ? 4 : size == 1 ? 2 : 1;
				const Ea020Operand ea = PlaceForm(opcode, Ea020_Immediate(size, src), mode, step);
				const uint32_t mask = SizeMask(size);
				regs.regs[0] = dst;
				if (size == 0)
					SetByte(DATA, dst & 0xFF);
				else if (size == 1)
					SetWord(DATA, dst & 0xFFFF);
				else
					SetLong(DATA, dst);
				const std::string accesses = Run();
				ASSERT_FALSE(Faulted());
				int count;
				if (mode == Ea020::Dn) {
					EXPECT_EQ(accesses, "");
					const uint32_t expected = op.compare ? dst : (dst & ~mask) | (op.result(dst, src) & mask);
					EXPECT_EQ(regs.regs[0], expected);
					count = register_counts[size];
				} else {
					EXPECT_EQ(accesses, Token('r', size) + (op.compare ? "" : " " + Token('w', size)));
					for (const Bus020Event &e : Events())
						EXPECT_EQ(e.address, DATA);
					if (!op.compare && Events().size() == 2) {
						EXPECT_EQ(Events()[1].value, op.result(dst & mask, src & mask) & mask);
					}
					EXPECT_EQ(regs.regs[8], ea.a0_after);
					count = (op.compare ? compare_counts : memory_counts)[size] + (mode == Ea020::PreDec ? 2 : 0);
				}
				EXPECT_EQ(Cycles(), count);
				ExpectNext();
			}
		}
	}
}

// The flags of the immediate forms on D0 (Part of the edge cases: a byte
// result leaves bits 8-31, the high byte of a byte immediate does nothing,
// X follows C in SUBI and ADDI and stays in the logic forms and CMPI).
TEST_F(Prefetch020Line0, ImmediateFlags)
{
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t d0, d0_after, nzvc;
		bool x_before, x_after;
	};
	const Case cases[] = {
		{"ORI.B #$80,D0", {0x0000, 0x0080}, 0x12345600, 0x12345680, N, true, true},
		{"ORI.B #$FF01,D0", {0x0000, 0xFF01}, 0, 1, 0, false, false},
		{"ANDI.W #0,D0 clears V and C", {0x0240, 0x0000}, 0xFFFF, 0, Z, true, true},
		{"SUBI.B #1,D0 on 0", {0x0400, 0x0001}, 0x100, 0x1FF, N | C, false, true},
		{"SUBI.W #1,D0 on $8000", {0x0440, 0x0001}, 0x8000, 0x7FFF, V, true, false},
		{"ADDI.L #1,D0 on $7FFFFFFF", {0x0680, 0x0000, 0x0001}, 0x7FFFFFFF, 0x80000000, N | V, true, false},
		{"ADDI.B #1,D0 on $FF", {0x0600, 0x0001}, 0xFF, 0, Z | C, false, true},
		{"CMPI.B #1,D0 on 0", {0x0C00, 0x0001}, 0, 0, N | C, true, true},
		{"EORI.L #-1,D0", {0x0A80, 0xFFFF, 0xFFFF}, 0x0000FFFF, 0xFFFF0000, N, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[0] = c.d0;
		regflags.nzvc = V | C;
		regflags.x = c.x_before ? 0x100 : 0;
		Run();
		EXPECT_EQ(regs.regs[0], c.d0_after);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		EXPECT_EQ(regflags.x & 0x100, c.x_after ? 0x100u : 0u);
	}
}

// CMPI's PC-relative operands count from the displacement word's own
// address (the instruction + 4, + 6 after a long immediate); a byte
// through A7 steps it by 2.
TEST_F(Prefetch020Line0, ImmediateOperandAddresses)
{
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t address;
		uint32_t a7_before, a7_after;
	};
	const Case cases[] = {
		{"CMPI.W #0,($10,PC)", {0x0C7A, 0x0000, 0x0010}, CODE + 4 + 0x10, 0x3000, 0x3000},
		{"CMPI.L #0,($10,PC)", {0x0CBA, 0x0000, 0x0000, 0x0010}, CODE + 6 + 0x10, 0x3000, 0x3000},
		{"ADDI.B #1,(A7)+", {0x061F, 0x0001}, 0x3000, 0x3000, 0x3002},
		{"ADDI.B #1,-(A7)", {0x0627, 0x0001}, 0x2FFE, 0x3000, 0x2FFE},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[15] = c.a7_before;
		Run();
		ASSERT_FALSE(Events().empty());
		for (const Bus020Event &e : Events())
			EXPECT_EQ(e.address, c.address);
		EXPECT_EQ(regs.regs[15], c.a7_after);
	}
}

// ORI, ANDI and EORI to CCR change the five flags alone (bits 5-7 have
// no storage); to SR in supervisor mode they set the mask, switch A7 with
// S and start the trace with T1, IRC read at PC + 4 after the new SR.
// 8 cycles each.
TEST_F(Prefetch020Line0, StatusRegisterImmediates)
{
	struct Case {
		const char *name;
		uint16_t opcode, immediate;
		uint16_t sr_before, sr_after; // as composed
	};
	const Case cases[] = {
		{"ANDI #0,CCR", 0x023C, 0x0000, 0x271F, 0x2700},
		{"ORI #$1F,CCR", 0x003C, 0x001F, 0x2700, 0x271F},
		{"EORI #$04,CCR", 0x0A3C, 0x0004, 0x2715, 0x2711},
		{"ORI #$E0,CCR", 0x003C, 0x00E0, 0x2705, 0x2705},
		{"ORI #$0700,SR", 0x007C, 0x0700, 0x2000, 0x2700},
		{"ANDI #$DFFF,SR", 0x027C, 0xDFFF, 0x2700, 0x0700},
		{"EORI #$8000,SR", 0x0A7C, 0x8000, 0x2000, 0xA000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode, c.immediate, NEXT});
		regs.sr = c.sr_before;
		m68k_apply_sr();
		regs.regs[15] = 0x8000; // the interrupt stack
		regs.usp = 0x9000;
		regs.SpecialFlags = 0;
		EXPECT_EQ(Run(), "");
		m68k_compose_sr();
		EXPECT_EQ(regs.sr, c.sr_after);
		EXPECT_EQ(regs.regs[15], (c.sr_after & 0x2000) != 0 ? 0x8000u : 0x9000u);
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_TRACE) != 0, (c.sr_after & 0x8000) != 0);
		EXPECT_EQ(Cycles(), 8);
		EXPECT_EQ(regs.pc, CODE + 4);
		EXPECT_EQ(regs.irc, NEXT);
	}
}

// The SR forms in user mode take the privilege violation before reading
// the immediate: the stacked PC is the instruction's, SR unchanged, 8
// cycles; the CCR forms run in user mode.
TEST_F(Prefetch020Line0, StatusRegisterImmediatesInUserMode)
{
	for (const uint16_t opcode : {0x007C, 0x027C, 0x0A7C}) {
		SCOPED_TRACE(Hex(opcode));
		Place({opcode, 0x0700, NEXT});
		SetLong(8 * 4, 0x3000);
		SetWord(0x3000, NEXT);
		regs.sr = 0x0000;
		m68k_apply_sr();
		regs.isp = 0x8000;
		regs.regs[15] = 0x9000;
		Run();
		ASSERT_FALSE(Events().empty());
		EXPECT_EQ(Events()[0].kind, 'w'); // the frame, no operand read before it
		EXPECT_EQ(Cycles(), 8);
		EXPECT_EQ(regs.pc, 0x3000u);
		EXPECT_EQ(regs.imask, 0);
		EXPECT_EQ(regs.s, 1);
		EXPECT_EQ(Long(regs.regs[15] + 2), CODE);
		EXPECT_EQ(regs.usp, 0x9000u);
	}
	Place({0x003C, 0x0001, NEXT});
	regs.sr = 0x0000;
	m68k_apply_sr();
	Run();
	EXPECT_EQ(regflags.nzvc & C, C);
	EXPECT_EQ(regs.pc, CODE + 4);
}

// Every form of BTST, BCHG, BCLR and BSET, dynamic (bit number in D1) and
// static: the operand's words after the bit-number word, one byte read and
// written back in memory (BTST: read), the bit number modulo 32 on D0 and
// modulo 8 in memory, Z from the bit as it was; the published counts.
TEST_F(Prefetch020Line0, BitFormsAndCounts)
{
	const Ea020 modes[] = {Ea020::Dn,  Ea020::Ind,  Ea020::PostInc, Ea020::PreDec, Ea020::D16,    Ea020::Index,
	                       Ea020::AbsW, Ea020::AbsL, Ea020::PcD16,   Ea020::PcIndex, Ea020::Imm};
	for (const bool dynamic : {true, false}) {
		for (int type = 0; type < 4; type++) { // BTST BCHG BCLR BSET
			for (Ea020 mode : modes) {
				const bool pc_or_immediate = mode == Ea020::PcD16 || mode == Ea020::PcIndex || mode == Ea020::Imm;
				if ((type != 0 && pc_or_immediate) || (!dynamic && mode == Ea020::Imm))
					continue;
				const uint16_t opcode =
				    static_cast<uint16_t>((dynamic ? 0x0300 : 0x0800) | type << 6 | Ea020_Field(mode));
				SCOPED_TRACE(Hex(opcode));
				// Bit 4 on a byte in memory and on the immediate, bit 20 on D0.
				const uint32_t number = mode == Ea020::Dn ? 20 + 32 : 4 + 8;
				std::vector<uint16_t> before;
				if (!dynamic)
					before.push_back(static_cast<uint16_t>(number));
				if (mode == Ea020::Imm)
					before.push_back(0xFF0F);
				const Ea020Operand ea = PlaceForm(opcode, before, mode, 1);
				regs.regs[1] = number;
				regs.regs[0] = 0x000F000F;
				SetByte(DATA, 0x0F);
				regflags.nzvc = N | V | C;
				regflags.x = 0x100;
				const std::string accesses = Run();
				const uint32_t bit = mode == Ea020::Dn ? 1u << 20 : 1u << 4;
				const uint32_t before_value = mode == Ea020::Dn ? 0x000F000F : 0x0F;
				const uint32_t after[] = {before_value, before_value ^ bit, before_value & ~bit, before_value | bit};
				if (mode == Ea020::Dn) {
					EXPECT_EQ(accesses, "");
					EXPECT_EQ(regs.regs[0], after[type]);
				} else if (mode == Ea020::Imm) {
					EXPECT_EQ(accesses, "");
				} else {
					EXPECT_EQ(accesses, type == 0 ? "rb" : "rb wb");
					EXPECT_EQ(Byte(DATA), after[type]);
					for (const Bus020Event &e : Events())
						EXPECT_EQ(e.address, DATA);
					EXPECT_EQ(regs.regs[8], ea.a0_after);
				}
				EXPECT_EQ(regflags.nzvc, N | Z | V | C);
				EXPECT_EQ(regflags.x, 0x100u);
				int count;
				if (mode == Ea020::Dn)
					count = dynamic ? 4 : 8;
				else if (mode == Ea020::Imm || type == 0)
					count = 4;
				else
					count = 8;
				EXPECT_EQ(Cycles(), count + (mode == Ea020::PreDec ? 2 : 0));
				ExpectNext();
			}
		}
	}
}

// The bit edge cases: Z clear for a set bit, BCLR D0,D0, the immediate's
// low byte alone, the PC-relative bases, a byte through A7.
TEST_F(Prefetch020Line0, BitEdgeCases)
{
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t d0, d1, byte;
		bool z;
		uint32_t d0_after, address; // address: the byte accessed, 0 none
	};
	const Case cases[] = {
		{"BTST D1,D0, D1 = 33", {0x0300}, 0x2, 33, 0, false, 0x2, 0},
		{"BTST D1,(A0), D1 = 33", {0x0310}, 0, 33, 0x02, false, 0, DATA},
		{"BSET #39,D0", {0x08C0, 39}, 0, 0, 0, true, 0x80, 0},
		{"BCHG D1,D0 on a set bit", {0x0340}, 0x10, 4, 0, false, 0, 0},
		{"BCLR D0,D0, D0 = 3", {0x0180}, 3, 0, 0, true, 3, 0},
		{"BTST D0,#$81, D0 = 7", {0x013C, 0x0081}, 7, 0, 0, false, 7, 0},
		{"BTST D0,#$FF01, D0 = 7", {0x013C, 0xFF01}, 7, 0, 0, true, 7, 0},
		{"BTST D1,($10,PC)", {0x033A, 0x0010}, 0, 0, 0, true, 0, CODE + 2 + 0x10},
		{"BTST #0,($10,PC)", {0x083A, 0x0000, 0x0010}, 0, 0, 0, true, 0, CODE + 4 + 0x10},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[0] = c.d0;
		regs.regs[1] = c.d1;
		regs.regs[8] = DATA;
		SetByte(DATA, static_cast<uint8_t>(c.byte));
		Run();
		EXPECT_EQ((regflags.nzvc & Z) != 0, c.z);
		EXPECT_EQ(regs.regs[0], c.d0_after);
		if (c.address != 0) {
			ASSERT_EQ(Events().size(), 1u);
			EXPECT_EQ(Events()[0].address, c.address);
		}
	}
	// BSET #0,(A7)+ changes the byte at A7 and steps A7 by 2.
	Place({0x08DF, 0x0000, NEXT});
	regs.regs[15] = 0x3000;
	EXPECT_EQ(Run(), "rb wb");
	EXPECT_EQ(Byte(0x3000), 1);
	EXPECT_EQ(regs.regs[15], 0x3002u);
}

// MOVEP: the bytes at An + d16 and every second byte after it, most
// significant first, whatever the parity; a word into D0 keeps its upper
// half; 8 and 16 cycles; every access before the IRC fetch.
TEST_F(Prefetch020Line0, Movep)
{
	struct Case {
		const char *name;
		uint16_t opcode;
		std::string accesses;
		int cycles;
	};
	const Case cases[] = {
		{"MOVEP.W (1,A0),D0", 0x0108, "rb rb", 8},
		{"MOVEP.L (1,A0),D0", 0x0148, "rb rb rb rb", 16},
		{"MOVEP.W D0,(1,A0)", 0x0188, "wb wb", 8},
		{"MOVEP.L D0,(1,A0)", 0x01C8, "wb wb wb wb", 16},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode, 0x0001, NEXT});
		regs.regs[8] = DATA;
		regs.regs[0] = 0x11223344;
		for (uint32_t i = 0; i < 4; i++)
			SetByte(DATA + 1 + 2 * i, static_cast<uint8_t>(0xA0 + i));
		EXPECT_EQ(Run(), c.accesses);
		const bool to_memory = (c.opcode & 0x80) != 0;
		const int bytes = (c.opcode & 0x40) != 0 ? 4 : 2;
		for (int i = 0; i < bytes; i++) {
			EXPECT_EQ(Events()[i].address, DATA + 1 + 2 * i);
			if (to_memory) {
				EXPECT_EQ(Events()[i].value, (0x11223344u >> (8 * (bytes - 1 - i))) & 0xFF);
			}
		}
		if (!to_memory) {
			EXPECT_EQ(regs.regs[0], bytes == 4 ? 0xA0A1A2A3u : 0x1122A0A1u);
		}
		EXPECT_EQ(Cycles(), c.cycles);
		EXPECT_EQ(regs.pc, CODE + 4);
		EXPECT_EQ(regs.irc, NEXT);
	}
}

// A faulting write ends the handler where it stands: a read-modify-write
// finds the flags, the stepped An and IRC done and PC at the instruction;
// MOVEP finds its earlier bytes written and IRC not yet fetched.
TEST_F(Prefetch020Line0, FaultingWrites)
{
	fault_bank::Install(FAULTING >> 16, fault_bank::Faults::Writes);
	struct Case {
		const char *name;
		std::vector<uint16_t> words;
		uint32_t memory, a0, a0_after, nzvc;
		bool irc_fetched;
	};
	const Case cases[] = {
		{"ADDI.L #1,(A0)+", {0x0698, 0x0000, 0x0001}, 0x7FFFFFFF, FAULTING, FAULTING + 4, N | V, true},
		{"BSET #0,(A0)+", {0x08D8, 0x0000}, 0x7E000000, FAULTING, FAULTING + 1, Z, true},
		{"MOVEP.L D0,(0,A0)", {0x01C8, 0x0000}, 0, FAULTING - 4, FAULTING - 4, 0, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaceWithNop(c.words);
		regs.regs[8] = c.a0;
		regs.regs[0] = 0x11223344;
		SetLong(FAULTING, c.memory);
		Run();
		EXPECT_TRUE(Faulted());
		EXPECT_EQ(regs.regs[8], c.a0_after);
		EXPECT_EQ(regs.pc, CODE);
		EXPECT_EQ(regs.irc, c.irc_fetched ? NEXT : c.words[0]);
		if (c.irc_fetched) {
			EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		} else {
			EXPECT_EQ(Byte(FAULTING - 4), 0x11);
			EXPECT_EQ(Byte(FAULTING - 2), 0x22);
		}
	}
}
