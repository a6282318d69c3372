// The MMU instructions without an MMU model: the 68030 register copies that
// PMOVE reaches, the instructions that are only logged, and the forms that
// take the line-F exception.
#include "cpu/mmuop.h"

#include <gtest/gtest.h>

#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "memory.h"
#include "support/cpucore.h"

namespace {

constexpr uint32_t LINE_F_HANDLER = 0x3000;
constexpr uint32_t DATA = 0x4000;
constexpr uint32_t PC = 0x1000;

class MmuOp : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		saved_copies = mmu030_copies;
		current_cpu_config.cpu_model = 68030;
		current_cpu_config.cpu_level = 3;
		regs.s = 1;
		regs.regs[15] = 0x8000;
		regs.pc = PC + 4;
		m68k_select_access_funcs();
		SetVector(11, LINE_F_HANDLER);
		mmu030_copies = {};
	}
	void TearDown() override
	{
		mmu030_copies = saved_copies;
		CpuCoreTest::TearDown();
	}
	static bool TookLineF() { return regs.pc == LINE_F_HANDLER; }
	Mmu030RegisterCopies saved_copies{};
};

// PMOVE (A0): opcode F010; extension bits 15-10 the register, bit 9 to memory.
constexpr uint32_t PMOVE_A0 = 0xF010;
uint32_t PmoveExt(uint32_t reg, bool to_memory) { return (reg << 10) | (to_memory ? 0x200u : 0); }

TEST_F(MmuOp, PmoveWritesAndReadsBackEachRegisterCopy)
{
	const struct {
		uint32_t number;
		int bytes;
	} registers[] = {{2, 4}, {3, 4}, {16, 4}, {18, 8}, {19, 8}, {24, 2}};
	for (const auto &r : registers) {
		SCOPED_TRACE(r.number);
		Memory_StoreBE32(AtariMemory + DATA, 0x81234567);
		Memory_StoreBE32(AtariMemory + DATA + 4, 0x89ABCDEF);
		ASSERT_EQ(mmu_op30(PC, PMOVE_A0, PmoveExt(r.number, false), DATA), 0);
		Memory_StoreBE32(AtariMemory + DATA, 0);
		Memory_StoreBE32(AtariMemory + DATA + 4, 0);
		ASSERT_EQ(mmu_op30(PC, PMOVE_A0, PmoveExt(r.number, true), DATA), 0);
		if (r.bytes == 2) {
			EXPECT_EQ(Memory_LoadBE16(AtariMemory + DATA), 0x8123u);
		} else {
			EXPECT_EQ(Memory_LoadBE32(AtariMemory + DATA), 0x81234567u);
			EXPECT_EQ(Memory_LoadBE32(AtariMemory + DATA + 4), r.bytes == 8 ? 0x89ABCDEFu : 0u);
		}
		EXPECT_FALSE(TookLineF());
	}
	EXPECT_EQ(mmu030_copies.tc, 0x81234567u);
	EXPECT_EQ(mmu030_copies.crp, 0x8123456789ABCDEFull);
	// A CPU reset disables translation in the copies; the root pointers stay.
	mmu030_copies_reset();
	EXPECT_EQ(mmu030_copies.tc, 0x01234567u);
	EXPECT_EQ(mmu030_copies.tt0, 0x81234567u & ~0x8000u);
	EXPECT_EQ(mmu030_copies.mmusr, 0u);
	EXPECT_EQ(mmu030_copies.crp, 0x8123456789ABCDEFull);
}

TEST_F(MmuOp, FormsWithoutAnMmuThatTakeTheLineFException)
{
	const struct {
		const char *form;
		uint32_t opcode, ext;
	} cases[] = {
		{"PMOVE to TC from D0", 0xF000, PmoveExt(16, false)},
		{"PMOVE to TC from -(A0)", 0xF020, PmoveExt(16, false)},
		{"PMOVE to a 68851 register (number 28)", PMOVE_A0, PmoveExt(28, false)},
		{"PLOAD", PMOVE_A0, 0x2000},
		{"PFLUSH by address from D0", 0xF000, 0x3800},
		{"PFLUSH mode 2", PMOVE_A0, 0x2800},
		{"extension bits 15-13 = 5", PMOVE_A0, 0xA000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.form);
		regs.pc = PC + 4;
		regs.regs[15] = 0x8000;
		EXPECT_NE(mmu_op30(PC, c.opcode, c.ext, DATA), 0);
		EXPECT_TRUE(TookLineF());
		// The frame holds the instruction's own address, not the PC past it.
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + regs.regs[15] + 2), PC);
	}
}

TEST_F(MmuOp, PflushAndPtestAreAcceptedAndPtestClearsMmusr)
{
	mmu030_copies.mmusr = 0xFFFF;
	EXPECT_EQ(mmu_op30(PC, PMOVE_A0, 0x2400, DATA), 0); // PFLUSHA
	EXPECT_EQ(mmu_op30(PC, PMOVE_A0, 0x3010, DATA), 0); // PFLUSH by function code
	EXPECT_EQ(mmu_op30(PC, PMOVE_A0, 0x3810, DATA), 0); // PFLUSH by address
	EXPECT_EQ(mmu030_copies.mmusr, 0xFFFFu);
	EXPECT_EQ(mmu_op30(PC, PMOVE_A0, 0x8210, DATA), 0); // PTESTR
	EXPECT_EQ(mmu030_copies.mmusr, 0u);
	EXPECT_FALSE(TookLineF());
}

TEST_F(MmuOp, The040And060FormsByModel)
{
	const struct {
		uint32_t model, opcode;
		bool line_f;
	} cases[] = {
		{68040, 0xF518, false}, // PFLUSHA
		{68040, 0xF548, false}, // PTESTW (A0)
		{68060, 0xF548, true},  // the 68060 has no PTEST
		{68060, 0xF588, false}, // PLPAW (A0)
		{68040, 0xF588, true},  // nor the 68040 PLPA
		{68040, 0xF5C0, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.opcode);
		current_cpu_config.cpu_model = c.model;
		regs.pc = PC + 2;
		regs.regs[15] = 0x8000;
		regs.mmusr = 0x1234;
		mmu_op(c.opcode, 0);
		EXPECT_EQ(TookLineF(), c.line_f);
		if (c.line_f) { // the frame holds the instruction's own address
			EXPECT_EQ(Memory_LoadBE32(AtariMemory + regs.regs[15] + 2), PC);
		}
		if (c.opcode == 0xF518) {
			EXPECT_EQ(regs.mmusr, 0u);
		}
	}
}

} // namespace
