// The prefetch 68020 handlers of opcode line B, run on the recording bus:
// CMP, CMPA, CMPM and EOR in every form the table has (86 handlers), with
// their accesses, counts and stream lengths, the edge cases of their flags,
// and where a faulting EOR write finds the end of the operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/m68kcore.h"
#include "fault_bank.h"
#include "generated_output.h"
#include "prefetch020_bus.h"
#include "prefetch020_operands.h"

namespace {

constexpr uint32_t DATA = 0x2000;      // the memory operand
constexpr uint16_t NEXT = 0x4E71;      // the next instruction's first word
constexpr uint32_t FAULTING = 0x20000; // the bank whose writes fault

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

} // namespace

class Prefetch020LineB : public Prefetch020Bus {};

// Every form of line B: the source (CMP, CMPA) or destination (EOR) at
// A0's modes, D1 or A1 the register operand; the operand read once (EOR
// writes it back), PC past every word, IRC the next instruction's word,
// and the published counts: 4 per transfer, 2 more for -(An), CMP.L and
// CMPA from memory 2 more, an immediate counting its words.
TEST_F(Prefetch020LineB, FormsAndCounts)
{
	enum Kind { Cmp, Cmpa, Eor };
	const Ea020 all[] = {Ea020::Dn,   Ea020::An,   Ea020::Ind,   Ea020::PostInc, Ea020::PreDec,  Ea020::D16,
	                     Ea020::Index, Ea020::AbsW, Ea020::AbsL, Ea020::PcD16,   Ea020::PcIndex, Ea020::Imm};
	struct Form {
		Kind kind;
		int size;
		uint16_t base;
		int reg, memory, predec, imm; // counts by operand
	};
	const Form forms[] = {
		{Cmp, 0, 0xB200, 4, 4, 6, 4},     {Cmp, 1, 0xB240, 4, 4, 6, 8},   {Cmp, 2, 0xB280, 4, 10, 12, 12},
		{Cmpa, 1, 0xB2C0, 4, 6, 8, 8},    {Cmpa, 2, 0xB3C0, 4, 10, 12, 12},
		{Eor, 0, 0xB300, 4, 8, 10, 0},    {Eor, 1, 0xB340, 4, 8, 10, 0},  {Eor, 2, 0xB380, 4, 16, 18, 0},
	};
	int handlers = 0;
	for (const Form &f : forms) {
		for (Ea020 mode : all) {
			if (f.kind == Eor && (mode == Ea020::An || mode == Ea020::PcD16 || mode == Ea020::PcIndex ||
			                      mode == Ea020::Imm))
				continue; // no EOR to An (CMPM), to PC-relative or immediate
			if (f.kind == Cmp && f.size == 0 && mode == Ea020::An)
				continue;
			const uint16_t opcode = static_cast<uint16_t>(f.base | Ea020_Field(mode));
			SCOPED_TRACE(Hex(opcode));
			handlers++;
			const uint32_t step = f.size == 2 ? 4 : f.size == 1 ? 2 : 1;
			const Ea020Operand ea = Ea020_At(mode, DATA, step, CODE, 2);
			std::vector<uint16_t> words = {opcode};
			if (mode == Ea020::Imm)
				words = {opcode, 0x1234, 0x5678};
			if (mode == Ea020::Imm && f.size < 2)
				words.pop_back();
			words.insert(words.end(), ea.words.begin(), ea.words.end());
			words.push_back(NEXT);
			Place(words);
			ea.Apply();
			regs.regs[1] = 0x00FF00FF;
			regs.regs[9] = 0x2468ACE0;
			if (mode == Ea020::Dn || mode == Ea020::An)
				regs.regs[mode == Ea020::Dn ? 0 : 8] = 0x13579BDF;
			SetLong(DATA, 0x89ABCDEF);
			const std::string accesses = Run();
			ASSERT_FALSE(Faulted());
			int count = f.reg;
			if (mode == Ea020::Imm) {
				EXPECT_EQ(accesses, "");
				count = f.imm;
			} else if (Ea020_IsMemory(mode)) {
				EXPECT_EQ(accesses, Token('r', f.size) + (f.kind == Eor ? " " + Token('w', f.size) : ""));
				for (const Bus020Event &e : Events())
					EXPECT_EQ(e.address, DATA);
				EXPECT_EQ(regs.regs[8], ea.a0_after);
				count = mode == Ea020::PreDec ? f.predec : f.memory;
			} else {
				EXPECT_EQ(accesses, "");
			}
			EXPECT_EQ(Cycles(), count);
			EXPECT_EQ(regs.pc, CODE + 2 * (words.size() - 1));
			EXPECT_EQ(regs.irc, NEXT);
			EXPECT_EQ(regs.regs[1], 0x00FF00FFu); // the register operand stays (EOR's source too)
		}
	}
	// CMPM (A0)+,(A1)+: the source first, each register stepped.
	for (int size = 0; size < 3; size++) {
		const uint16_t opcode = static_cast<uint16_t>(0xB308 | size << 6);
		SCOPED_TRACE(Hex(opcode));
		handlers++;
		Place({opcode, NEXT});
		regs.regs[8] = DATA;
		regs.regs[9] = DATA + 0x100;
		const uint32_t step = size == 2 ? 4 : size == 1 ? 2 : 1;
		EXPECT_EQ(Run(), Token('r', size) + " " + Token('r', size));
		ASSERT_EQ(Events().size(), 2u);
		EXPECT_EQ(Events()[0].address, DATA);
		EXPECT_EQ(Events()[1].address, DATA + 0x100);
		EXPECT_EQ(regs.regs[8], DATA + step);
		EXPECT_EQ(regs.regs[9], DATA + 0x100 + step);
		EXPECT_EQ(Cycles(), size == 2 ? 16 : 8);
		EXPECT_EQ(regs.pc, CODE + 2);
		EXPECT_EQ(regs.irc, NEXT);
	}
	EXPECT_EQ(handlers, 86);
}

// The flags: compare pattern (X never changes), CMPA on all 32 bits of An
// with a sign-extended word, CMPA (A0)+,A0 after the step, CMPM with one
// register (the source first), EOR's logic pattern (V and C cleared).
TEST_F(Prefetch020LineB, Flags)
{
	struct Case {
		const char *name;
		uint16_t opcode;
		uint32_t d0, d1, a0, a1;
		uint32_t nzvc;
		uint32_t d0_after;
	};
	const Case cases[] = {
		{"CMP.B D1,D0: 0 - 1", 0xB001, 0x00, 0x01, 0, 0, N | C, 0x00},
		{"CMP.B D1,D0: $80 - 1", 0xB001, 0x80, 0x01, 0, 0, V, 0x80},
		{"CMP.W D0,D0", 0xB040, 0x1234, 0, 0, 0, Z, 0x1234},
		{"CMP.W A1,D0: the low word of A1", 0xB049, 0x0005, 0, 0, 0x12340005, Z, 0x0005},
		{"CMPA.W D1,A0: $FFFF against $FFFFFFFF", 0xB0C1, 0, 0x0000FFFF, 0xFFFFFFFF, 0, Z, 0},
		{"CMPA.L D1,A0: unsigned below", 0xB1C1, 0, 0x80000000, 0x7FFFFFFF, 0, N | V | C, 0},
		{"CMPA.W (A0)+,A0: after the step", 0xB0D8, 0, 0, DATA, 0, Z, 0},
		{"CMPM.W (A0)+,(A0)+: 3 - 1", 0xB148, 0, 0, DATA, 0, 0, 0},
		{"EOR.W D0,D0", 0xB140, 0x12345678, 0, 0, 0, Z, 0x12340000},
		{"EOR.B D1,D0", 0xB300, 0x12345678, 0xFF, 0, 0, N, 0x12345687},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Place({c.opcode, NEXT});
		regs.regs[0] = c.d0;
		regs.regs[1] = c.d1;
		regs.regs[8] = c.a0;
		regs.regs[9] = c.a1;
		SetWord(DATA, static_cast<uint16_t>(DATA + 2)); // CMPA (A0)+,A0 reads A0's next value
		SetWord(DATA + 2, 3);
		if (c.opcode == 0xB148)
			SetWord(DATA, 1);
		regflags.nzvc = V | C;
		regflags.x = 0x100;
		Run();
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		EXPECT_EQ(regflags.x, 0x100u);
		EXPECT_EQ(regs.regs[0], c.d0_after);
	}
	// CMPM.B (A7)+,(A7)+ reads at A7 and A7 + 2 and steps A7 by 4.
	Place({0xBF0F, NEXT});
	regs.regs[15] = 0x3000;
	EXPECT_EQ(Run(), "rb rb");
	EXPECT_EQ(Events()[0].address, 0x3000u);
	EXPECT_EQ(Events()[1].address, 0x3002u);
	EXPECT_EQ(regs.regs[15], 0x3004u);
}

// EOR.L D0,(A0)+ whose write faults: A0 stepped, the flags and IRC done,
// PC still at the instruction.
TEST_F(Prefetch020LineB, FaultingEorWrite)
{
	fault_bank::Install(FAULTING >> 16, fault_bank::Faults::Writes);
	Place({0xB198, NEXT});
	regs.regs[0] = 0xFFFFFFFF;
	regs.regs[8] = FAULTING;
	SetLong(FAULTING, 0x0000FFFF);
	regflags.nzvc = V | C;
	Run(); // the faulting bank's accesses are not recorded
	EXPECT_TRUE(Faulted());
	EXPECT_EQ(regs.regs[8], FAULTING + 4);
	EXPECT_EQ(regflags.nzvc & (N | Z | V | C), N);
	EXPECT_EQ(regs.irc, NEXT);
	EXPECT_EQ(regs.pc, CODE);
}
