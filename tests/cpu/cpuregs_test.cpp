/*
 * Checks how the status register is composed, split and written, and how pending interrupt levels
 * reach the CPU. The code under test works on globals, so the fixture saves the ones it changes
 * before each test and puts them back afterwards. A typical test picks a model, calls Start to set
 * up a running CPU, writes a new SR through WriteSr and reads the split fields or the recomposed
 * SR. The model has to be set before the write, because it decides which SR bits exist and which
 * stack pointer becomes live.
 */
#include "cpu/m68k.h"

#include <gtest/gtest.h>

#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68kcore.h"
#include "m68000.h"

namespace {

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

class StatusRegister : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = current_cpu_config;
		saved_regs = regs;
		saved_flags = regflags;
		saved_pending = pending_interrupts;
		saved_ce = ce_table_active;
		current_cpu_config.cpu_model = 68000;
		current_cpu_config.mmu_model = 0;
		current_cpu_config.prefetch = 0;
		ce_table_active = 0;
		pending_interrupts = 0;
		regs.SpecialFlags = 0;
		// -1 is no interrupt level, so a later sample into this field is visible.
		regs.ipl_sampled = -1;
	}
	void TearDown() override
	{
		current_cpu_config = saved_config;
		regs = saved_regs;
		regflags = saved_flags;
		pending_interrupts = saved_pending;
		ce_table_active = saved_ce;
	}
	// The machine state of a running CPU: SR split into its parts, A7 live.
	static void Start(uint16_t sr, uint32_t a7, uint32_t usp, uint32_t isp, uint32_t msp)
	{
		regs.sr = sr;
		regs.usp = usp;
		regs.isp = isp;
		regs.msp = msp;
		// Unpacking loads A7 from USP or ISP, so the live value has to be stored after it; in the
		// other order a7 would be lost.
		m68k_unpack_sr();
		m68k_areg(7) = a7;
	}
	// The old SR value is gone before m68k_apply_sr runs, so the previous S and M can be learned
	// only from the split fields. Start has to fill them first, or the live A7 would be saved to
	// the wrong stack pointer.
	static void WriteSr(uint16_t sr)
	{
		regs.sr = sr;
		m68k_apply_sr();
	}
	CpuConfig saved_config{};
	CpuRegFile saved_regs{};
	CpuCondCodes saved_flags{};
	uint32_t saved_pending = 0;
	uint8_t saved_ce = 0;
};

TEST_F(StatusRegister, ComposeGathersTheParts)
{
	const struct {
		uint8_t t1, t0, s, m;
		int32_t imask;
		uint32_t nzvc, x;
		// The second row adds up as T1 0x8000, S 0x2000 and mask 7 shifted left by 8, 0x0700,
		// which gives 0xA700.
		uint16_t sr;
	} cases[] = {
		{0, 0, 0, 0, 0, 0, 0, 0x0000},
		{1, 0, 1, 0, 7, 0, 0, 0xA700},
		{0, 1, 0, 1, 3, 0, 0, 0x5300},
		{0, 0, 1, 0, 0, N, 0, 0x2008},
		{0, 0, 0, 0, 0, Z, 0, 0x0004},
		{0, 0, 0, 0, 0, V, 0, 0x0002},
		{0, 0, 0, 0, 0, C, 0, 0x0001},
		{0, 0, 0, 0, 0, 0, CCR_X, 0x0010},
		{0, 0, 0, 0, 0, 0x3EFE, 0xFEFF, 0x0000}, // bits outside the flag positions are not SR
		{1, 1, 1, 1, 7, N | Z | V | C, CCR_X, 0xF71F},
	};
	for (const auto &c : cases) {
		regs.t1 = c.t1;
		regs.t0 = c.t0;
		regs.s = c.s;
		regs.m = c.m;
		regs.imask = c.imask;
		regflags.nzvc = c.nzvc;
		regflags.x = c.x;
		m68k_compose_sr();
		EXPECT_EQ(regs.sr, c.sr);
	}
}

TEST_F(StatusRegister, ConditionCodeWriteChangesNothingElse)
{
	for (uint32_t model : {68000u, 68020u, 68060u}) {
		SCOPED_TRACE(model);
		current_cpu_config.cpu_model = model;
		// A7 differs from all three stored stack pointers, so a needless reload during the write
		// would show.
		Start(0x2300, 0x1000, 0x2000, 0x3000, 0x4000);
		regflags.nzvc = 0x1234 & ~(N | Z | V | C); // bits outside the flags stay
		regs.SpecialFlags = SPCFLAG_BRK;
		// Only the low byte is new: 0x1B is X 0x10, N 8, V 2 and C 1, with Z clear.
		WriteSr(0x231B);
		EXPECT_EQ(m68k_areg(7), 0x1000u);
		EXPECT_EQ(regs.usp, 0x2000u);
		EXPECT_EQ(regs.isp, 0x3000u);
		EXPECT_EQ(regs.imask, 3);
		EXPECT_EQ(regs.SpecialFlags, SPCFLAG_BRK);
		EXPECT_EQ(regflags.nzvc, (0x1234 & ~(N | Z | V | C)) | N | V | C);
		EXPECT_EQ(regflags.x, CCR_X);
		m68k_compose_sr();
		EXPECT_EQ(regs.sr, 0x231B);
	}
}

TEST_F(StatusRegister, The68000KeepsNoT0OrMasterBit)
{
	const struct {
		uint32_t model;
		// 0x7700 holds T0 0x4000, S 0x2000, M 0x1000 and mask 0x0700; without T0 and M, 0x2700 is
		// left.
		uint16_t written, read_back;
	} cases[] = {
		{68000, 0x7700, 0x2700}, {68000, 0xF700, 0xA700}, {68010, 0x7700, 0x2700}, {68010, 0xF71F, 0xA71F},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " SR " << std::hex << c.written);
		current_cpu_config.cpu_model = c.model;
		Start(0x2000, 0x1000, 0x2000, 0x3000, 0x4000);
		WriteSr(c.written);
		EXPECT_EQ(regs.t0, 0);
		EXPECT_EQ(regs.m, 0);
		EXPECT_EQ(regs.s, 1);
		EXPECT_EQ(m68k_areg(7), 0x1000u); // still the supervisor stack
		m68k_compose_sr();
		EXPECT_EQ(regs.sr, c.read_back);
	}
}

TEST_F(StatusRegister, StackPointersFollowSAndM)
{
	// Before: A7 0x1000, USP 0x2000, ISP 0x3000, MSP 0x4000 (A7 is the live one).
	const struct {
		uint32_t model;
		uint16_t from, to;
		// Values after the write. Going from 0x2000 to 0x3000 on a 68020, the live 0x1000 is
		// stored in ISP, the pointer in use so far, and A7 takes 0x4000 from MSP. The field of the
		// pointer that is live keeps its old value until the next switch, as MSP does in that row.
		uint32_t a7, usp, isp, msp;
	} cases[] = {
		{68000, 0x2000, 0x0000, 0x2000, 0x2000, 0x1000, 0x4000},
		{68000, 0x0000, 0x2000, 0x3000, 0x1000, 0x3000, 0x4000},
		{68010, 0x2000, 0x0000, 0x2000, 0x2000, 0x1000, 0x4000},
		{68000, 0x2000, 0x3000, 0x1000, 0x2000, 0x3000, 0x4000}, // M is not a 68000 bit
		{68020, 0x2000, 0x3000, 0x4000, 0x2000, 0x1000, 0x4000}, // enter master mode
		{68020, 0x3000, 0x2000, 0x3000, 0x2000, 0x3000, 0x1000}, // leave it
		{68020, 0x3000, 0x0000, 0x2000, 0x2000, 0x3000, 0x1000}, // master to user
		{68020, 0x2000, 0x0000, 0x2000, 0x2000, 0x1000, 0x4000}, // interrupt to user
		{68030, 0x0000, 0x3000, 0x4000, 0x1000, 0x3000, 0x4000}, // user to master
		{68030, 0x0000, 0x2000, 0x3000, 0x1000, 0x3000, 0x4000}, // user to interrupt
		{68040, 0x1000, 0x0000, 0x1000, 0x2000, 0x3000, 0x4000}, // M in user mode: no switch
		// The 68060 has one supervisor stack: MSP mirrors ISP, M stays 0.
		{68060, 0x0000, 0x2000, 0x3000, 0x1000, 0x3000, 0x3000},
		{68060, 0x2000, 0x0000, 0x2000, 0x2000, 0x1000, 0x3000},
		{68060, 0x2000, 0x3000, 0x1000, 0x2000, 0x3000, 0x3000},
		{68060, 0x0000, 0x3000, 0x3000, 0x1000, 0x3000, 0x3000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " SR " << std::hex << c.from << " to " << c.to);
		current_cpu_config.cpu_model = c.model;
		Start(c.from, 0x1000, 0x2000, 0x3000, 0x4000);
		WriteSr(c.to);
		EXPECT_EQ(m68k_areg(7), c.a7);
		EXPECT_EQ(regs.usp, c.usp);
		EXPECT_EQ(regs.isp, c.isp);
		EXPECT_EQ(regs.msp, c.msp);
	}
}

TEST_F(StatusRegister, The68060ReadsT0AndMBackAsZero)
{
	current_cpu_config.cpu_model = 68060;
	Start(0x2000, 0x1000, 0x2000, 0x3000, 0x4000);
	WriteSr(0x7000);
	m68k_compose_sr();
	EXPECT_EQ(regs.sr, 0x2000);
	EXPECT_EQ(regs.SpecialFlags & SPCFLAG_TRACE, 0u);
	// The same write on a 68020 keeps both bits, so it is the model and not the value that removed
	// them.
	current_cpu_config.cpu_model = 68020;
	WriteSr(0x7000);
	m68k_compose_sr();
	EXPECT_EQ(regs.sr, 0x7000);
}

TEST_F(StatusRegister, TraceBitsSetTheTraceFlag)
{
	const struct {
		uint32_t model;
		uint16_t sr;
		bool trace;
	} cases[] = {
		{68000, 0xA000, true}, {68000, 0x2000, false}, {68000, 0x6000, false}, // no T0 on the 68000
		{68020, 0x6000, true}, {68020, 0xE000, true},  {68030, 0x2000, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " SR " << std::hex << c.sr);
		current_cpu_config.cpu_model = c.model;
		Start(0x2700, 0x1000, 0x2000, 0x3000, 0x4000);
		// Starts from the opposite of the expected state, so the write itself has to set or clear
		// the flag.
		regs.SpecialFlags = c.trace ? 0 : SPCFLAG_TRACE;
		WriteSr(c.sr);
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_TRACE) != 0, c.trace);
	}
}

TEST_F(StatusRegister, InterruptsAreSampledByMode)
{
	// A level-4 request is pending; the SR write lowers the mask.
	const struct {
		const char *mode;
		uint32_t model;
		uint8_t ce, prefetch;
		// In cycle-exact mode the level goes to ipl_sampled and neither flag is left set.
		// Otherwise one flag is raised: SPCFLAG_INT for a 68000 or 68010 with prefetch,
		// SPCFLAG_DOINT in the remaining rows.
		uint32_t flags_set;
		int32_t sampled;
	} cases[] = {
		{"68000 cycle-exact", 68000, 1, 1, 0, 4},
		{"68000 prefetch", 68000, 0, 1, SPCFLAG_INT, -1},
		{"68010 prefetch", 68010, 0, 1, SPCFLAG_INT, -1},
		{"68000 fast", 68000, 0, 0, SPCFLAG_DOINT, -1},
		{"68020 prefetch", 68020, 0, 1, SPCFLAG_DOINT, -1},
		{"68030 cycle-exact", 68030, 1, 1, 0, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mode);
		current_cpu_config.cpu_model = c.model;
		current_cpu_config.prefetch = c.prefetch;
		ce_table_active = c.ce;
		pending_interrupts = 1u << 4;
		Start(0x2700, 0x1000, 0x2000, 0x3000, 0x4000);
		regs.ipl_sampled = -1;
		regs.SpecialFlags = c.ce ? SPCFLAG_INT : 0; // the cycle-exact path clears a stale check
		WriteSr(0x2300);
		EXPECT_EQ(regs.SpecialFlags & (SPCFLAG_INT | SPCFLAG_DOINT), c.flags_set);
		EXPECT_EQ(regs.ipl_sampled, c.sampled);

		// A new pending level reaches the CPU the same way.
		pending_interrupts = 1u << 6;
		regs.SpecialFlags = 0;
		// ipl_sampled is not reset in between, so a cycle-exact row has to move from 4 to 6 while
		// the others still hold -1.
		m68k_recheck_interrupts();
		EXPECT_EQ(regs.SpecialFlags & (SPCFLAG_INT | SPCFLAG_DOINT), c.flags_set);
		EXPECT_EQ(regs.ipl_sampled, c.ce ? 6 : -1);
	}
}

TEST_F(StatusRegister, UnpackSplitsWithoutSideEffects)
{
	const struct {
		uint16_t sr;
		uint32_t a7;
	} cases[] = {
		{0x2000, 0x3000},
		{0x0000, 0x2000},
		{0xB51F, 0x3000}, // M set: still the interrupt stack
	};
	current_cpu_config.cpu_model = 68020;
	for (const auto &c : cases) {
		regs.usp = 0x2000;
		regs.isp = 0x3000;
		regs.msp = 0x4000;
		regs.SpecialFlags = 0;
		// Level 6 lies above the mask of each row, which is 5 in 0xB51F, yet SpecialFlags has to
		// stay 0: unpacking checks no interrupts, and the T1 bit of that row raises no trace flag.
		pending_interrupts = 1u << 6;
		regs.sr = c.sr;
		m68k_unpack_sr();
		EXPECT_EQ(m68k_areg(7), c.a7);
		EXPECT_EQ(regs.SpecialFlags, 0u);
		EXPECT_EQ(regs.usp, 0x2000u);
		EXPECT_EQ(regs.isp, 0x3000u);
		m68k_compose_sr();
		EXPECT_EQ(regs.sr, c.sr);
	}
}

TEST_F(StatusRegister, InterruptLevelIsTheHighestAutovectorLevel)
{
	const struct {
		// Bit n stands for level n. With bits 4 and 2 set the answer is 4; with none of the levels
		// 2, 4 and 6 pending it is -1.
		uint32_t pending;
		int level;
	} cases[] = {
		{0, -1}, {1u << 2, 2}, {1u << 4, 4}, {(1u << 4) | (1u << 2), 4}, {(1u << 6) | (1u << 2), 6},
		{(1u << 1) | (1u << 3) | (1u << 5) | (1u << 7), -1}, // the machine raises only 2, 4 and 6
	};
	for (const auto &c : cases) {
		pending_interrupts = c.pending;
		EXPECT_EQ(Glue_InterruptLevel(), c.level) << c.pending;
	}
}

} // namespace
