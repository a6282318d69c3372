// The FPU instructions while no floating-point unit is emulated: the
// 68881/68882 models take the line-F exception at the instruction, the
// 68040/68060 the unimplemented-FPU frame.
#include "cpu/fpu/fpu.h"

#include <gtest/gtest.h>

#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "memory.h"
#include "support/cpucore.h"

namespace {

constexpr uint32_t INSTRUCTION = 0x1000;
constexpr uint32_t LINE_F_HANDLER = 0x3000;

class FpuAbsent : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		SetVector(11, LINE_F_HANDLER);
	}
	// FADD.X FP1,FP0 (F200 0422) from user mode, the PC past its extension.
	static void Run(uint32_t model)
	{
		current_cpu_config.cpu_model = model;
		m68k_select_access_funcs();
		regs.s = 0;
		regs.regs[15] = 0x4000; // the user stack
		regs.isp = 0x8000;
		regs.instr_pc = INSTRUCTION;
		regs.pc = INSTRUCTION + 4;
		testing::internal::CaptureStderr();
		fpu_execute_general(0xF200, 0x0422);
		testing::internal::GetCapturedStderr();
	}
	static uint32_t Stacked(int offset, int bytes)
	{
		const uint32_t a = regs.regs[15] + static_cast<uint32_t>(offset);
		return bytes == 4 ? get_long(a) : get_word(a);
	}
};

TEST_F(FpuAbsent, EachModelTakesItsException)
{
	const struct {
		uint32_t model;
		uint32_t format_word; // at A7 + 6
		uint32_t stacked_pc;
		int frame_bytes;
	} cases[] = {
		{68020, 0x002C, INSTRUCTION, 8},      // line F at the instruction
		{68030, 0x002C, INSTRUCTION, 8},
		{68040, 0x202C, INSTRUCTION + 4, 12}, // the next instruction, the effective address
		{68060, 0x402C, INSTRUCTION, 16},     // the instruction, and its address again
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.model);
		Run(c.model);
		EXPECT_EQ(regs.pc, LINE_F_HANDLER);
		EXPECT_EQ(regs.s, 1);
		EXPECT_TRUE(regs.fpu.exception_taken);
		EXPECT_EQ(regs.usp, 0x4000u);
		EXPECT_EQ(regs.regs[15], 0x8000u - c.frame_bytes);
		EXPECT_EQ(Stacked(2, 4), c.stacked_pc);
		EXPECT_EQ(Stacked(6, 2), c.format_word);
		if (c.model == 68060) {
			EXPECT_EQ(Stacked(12, 4), INSTRUCTION);
		}
	}
}

} // namespace
