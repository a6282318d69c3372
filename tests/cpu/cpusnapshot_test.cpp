// The CPU's chunks in a snapshot stream: a round trip gives back the
// registers and the accuracy mode, every model's layout keeps what follows
// it in step, and a restored CPU is runnable (pipeline, stack pointer, STOP).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmuop.h"
#include "cpu/mmu/mmu030.h"
#include "support/capture.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t MARKER = 0x600DF00D;

class CpuSnapshotTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_regs = regs;
		saved_pending = pending_cpu_config;
		saved_current = current_cpu_config;
		Memory_Init();
		Memory_InitMap(0x80000, 0, 0xE00000);
		pending_cpu_config = current_cpu_config = cpu_config_cycle_exact_68000();
		path = TestData_ScratchDir("cpu_snapshot") + "/cpu.sav";
	}
	void TearDown() override
	{
		MemorySnapShot_CloseFile();
		regs = saved_regs;
		pending_cpu_config = saved_pending;
		current_cpu_config = saved_current;
	}
	// Writes the CPU chunks (or only the CPU chunk) and a marker after them.
	void Save(bool whole)
	{
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
		if (whole)
			M68000_MemorySnapShot_Capture(true);
		else
			m68k_save_state();
		MemorySnapShot_PutU32(MARKER);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
	}
	// Reads them back; the marker shows the reader took exactly what was written.
	void Restore(bool whole)
	{
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		if (whole)
			M68000_MemorySnapShot_Capture(false);
		else
			m68k_restore_state();
		EXPECT_EQ(MemorySnapShot_GetU32(), MARKER);
		EXPECT_FALSE(MemorySnapShot_HasFailed());
		MemorySnapShot_CloseFile();
	}

	std::string path;
	CpuRegFile saved_regs{};
	CpuConfig saved_pending{}, saved_current{};
};

TEST_F(CpuSnapshotTest, RoundTripGivesBackTheRunnableCpu)
{
	// A short program in RAM at 0x1000: the restored pipeline holds its
	// first two words.
	STMemory_WriteWord(0x1000, 0x4E71);
	STMemory_WriteWord(0x1002, 0x4E75);
	struct {
		bool supervisor, stopped;
	} cases[] = {{true, false}, {false, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.supervisor ? "supervisor" : "user, stopped");
		for (int i = 0; i < 15; i++)
			regs.regs[i] = 0x01010101u * static_cast<uint32_t>(i + 1);
		regs.s = c.supervisor;
		regs.isp = 0x8000;
		regs.usp = 0x4000;
		regs.regs[15] = c.supervisor ? 0x7FF0 : 0x3FF0; // the active stack pointer
		regs.imask = 3;
		regflags.nzvc = CCR_NZVC_Z | CCR_NZVC_C;
		regs.pc = 0x1000;
		regs.stopped = c.stopped;
		regs.chip_latch = 0xCAFE;
		Save(true);

		const uint32_t expected_a7 = regs.regs[15];
		const CpuRegFile before = regs;
		regs = CpuRegFile{};
		regs.cycleunit = before.cycleunit;
		Restore(true);
		for (int i = 0; i < 15; i++)
			EXPECT_EQ(regs.regs[i], before.regs[i]) << "register " << i;
		EXPECT_EQ(regs.regs[15], expected_a7);
		EXPECT_EQ(c.supervisor ? regs.usp : regs.isp, c.supervisor ? 0x4000u : 0x8000u);
		EXPECT_EQ(m68k_getpc(), 0x1000u);
		EXPECT_EQ(regs.ir, 0x4E71);
		EXPECT_EQ(regs.irc, 0x4E75);
		EXPECT_EQ(regs.imask, 3);
		EXPECT_EQ(regs.s, c.supervisor ? 1 : 0);
		EXPECT_EQ(regflags.nzvc & (CCR_NZVC_Z | CCR_NZVC_C), CCR_NZVC_Z | CCR_NZVC_C);
		EXPECT_EQ(regs.chip_latch, 0xCAFEu);
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_STOP) != 0, c.stopped);
		EXPECT_EQ(current_cpu_config.cpu_model, 68000u);
		EXPECT_TRUE(current_cpu_config.cycle_exact);
	}
}

// A 68020 in master state runs on the MSP: the snapshot keeps all three
// stack pointers, and the restored CPU runs on the MSP again.
TEST_F(CpuSnapshotTest, MasterStateKeepsEveryStackPointer)
{
	pending_cpu_config.cpu_model = current_cpu_config.cpu_model = 68020;
	pending_cpu_config.cpu_level = current_cpu_config.cpu_level = 2;
	regs.s = 1;
	regs.m = 1;
	regs.usp = 0x4000;
	regs.isp = 0x8000;
	regs.regs[15] = 0x9FF0; // the active MSP
	regs.msp = 0;           // stale while A7 holds it
	regs.pc = 0x1000;
	Save(true);
	regs = CpuRegFile{};
	Restore(true);
	EXPECT_EQ(regs.m, 1);
	EXPECT_EQ(regs.regs[15], 0x9FF0u);
	EXPECT_EQ(regs.isp, 0x8000u);
	EXPECT_EQ(regs.usp, 0x4000u);
	// Leaving master state takes the interrupt stack.
	m68k_compose_sr();
	regs.sr = static_cast<uint16_t>(regs.sr & ~0x1000);
	m68k_apply_sr();
	EXPECT_EQ(regs.regs[15], 0x8000u);
	EXPECT_EQ(regs.msp, 0x9FF0u);
}

TEST_F(CpuSnapshotTest, SpeedTravelsThroughTheClockWordOrTheModeChunk)
{
	for (int32_t speed : {0, -1, 1024}) {
		SCOPED_TRACE(speed);
		pending_cpu_config.speed = current_cpu_config.speed = speed;
		regs.pc = 0x1000;
		Save(true);
		pending_cpu_config.speed = current_cpu_config.speed = 77;
		Restore(true);
		EXPECT_EQ(pending_cpu_config.speed, speed);
		EXPECT_EQ(current_cpu_config.speed, speed);
	}
}

// Each model stores its own registers and cache layout; the reader must
// take as many bytes as the writer gave, or everything after is misread.
TEST_F(CpuSnapshotTest, EveryModelsLayoutKeepsTheStreamInStep)
{
	for (uint32_t model : {68000u, 68010u, 68020u, 68030u, 68040u, 68060u}) {
		SCOPED_TRACE(model);
		current_cpu_config.cpu_model = pending_cpu_config.cpu_model = model;
		regs.vbr = model >= 68010 ? 0x400u : 0;
		regs.cacr = model >= 68020 ? 0x1u : 0;
		regs.pcr = model >= 68060 ? 0x04300000u : 0;
		// The 68030 MMU registers as PMOVE left them without an MMU model.
		const Mmu030RegisterCopies mmu{0x7FFF000200001000ull, 0x8000000300002000ull, 0x00FF8507, 0x1, 0x80C08880, 0x42};
		mmu030_copies = model >= 68030 ? mmu : Mmu030RegisterCopies{};
		Save(false);
		regs.vbr = regs.cacr = regs.pcr = 0;
		mmu030_copies = {};
		current_cpu_config.cpu_model = pending_cpu_config.cpu_model = 68000;
		Restore(false);
		EXPECT_EQ(current_cpu_config.cpu_model, model);
		EXPECT_EQ(regs.vbr, model >= 68010 ? 0x400u : 0);
		EXPECT_EQ(regs.cacr, model >= 68020 ? 0x1u : 0);
		EXPECT_EQ(regs.pcr, model >= 68060 ? 0x04300000u : 0);
		if (model >= 68030) {
			EXPECT_EQ(mmu030_copies.crp, mmu.crp);
			EXPECT_EQ(mmu030_copies.srp, mmu.srp);
			EXPECT_EQ(mmu030_copies.tt0, mmu.tt0);
			EXPECT_EQ(mmu030_copies.tt1, mmu.tt1);
			EXPECT_EQ(mmu030_copies.tc, mmu.tc);
			EXPECT_EQ(mmu030_copies.mmusr, mmu.mmusr);
		}
	}
}

// With the 68030 MMU the chunk carries the MMU's own registers; a restore
// puts them into both the MMU (decoded again) and the copies.
TEST_F(CpuSnapshotTest, The68030MmuRegistersComeFromTheMmuAndGoToBoth)
{
	const Mmu030RegisterCopies saved_regs = mmu030_regs, saved_copies = mmu030_copies;
	const Mmu030Derived saved_state = mmu030_state;
	current_cpu_config.cpu_model = pending_cpu_config.cpu_model = 68030;
	current_cpu_config.mmu_model = 68030;
	const Mmu030RegisterCopies mmu{0x7FFF000200001000ull, 0x8000000300002000ull, 0x00FF8507, 0x1, 0x80C84800, 0x42};
	mmu030_regs = mmu;
	mmu030_copies = {};
	Save(false);
	mmu030_regs = {};
	mmu030_state.enabled = 0;
	Restore(false);
	for (const Mmu030RegisterCopies *r : {&mmu030_regs, &mmu030_copies}) {
		EXPECT_EQ(r->crp, mmu.crp);
		EXPECT_EQ(r->tt0, mmu.tt0);
		EXPECT_EQ(r->tc, mmu.tc);
		EXPECT_EQ(r->mmusr, mmu.mmusr);
	}
	// TC E, 4 KB pages, IS 8, TIA 4, TIB 8; TT0 enabled.
	EXPECT_EQ(mmu030_state.enabled, 1);
	EXPECT_EQ(mmu030_state.config_valid, 1);
	EXPECT_EQ(mmu030_state.page_mask, 0xFFFFF000u);
	EXPECT_EQ(mmu030_state.levels[1].shift, 12);
	EXPECT_EQ(mmu030_state.tt_enabled, 1);
	mmu030_regs = saved_regs;
	mmu030_copies = saved_copies;
	mmu030_state = saved_state;
}

TEST_F(CpuSnapshotTest, RestoreLogNamesTheModel)
{
	std::string logged;
	{
		FileCapture log{stderr};
		current_cpu_config.cpu_model = 68030;
		current_cpu_config.address_24bit = 1;
		regs.pc = 0x00E00030;
		Save(false);
		Restore(false);
		logged = log.Take();
	}
	EXPECT_NE(logged.find("CPU: 68EC030, PC=00E00030"), std::string::npos) << logged;
}

TEST_F(CpuSnapshotTest, UnknownModelFailsTheRestoreAndLeavesTheCpu)
{
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	MemorySnapShot_PutU32(68070);
	for (int i = 0; i < 40; i++)
		MemorySnapShot_PutU32(0x11111111);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	regs.regs[0] = 0x1234;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	M68000_MemorySnapShot_Capture(false);
	EXPECT_TRUE(MemorySnapShot_HasFailed());
	MemorySnapShot_CloseFile();
	EXPECT_EQ(regs.regs[0], 0x1234u);
	EXPECT_EQ(current_cpu_config.cpu_model, 68000u);
}

// The levels the devices raised and the one the instruction latched come
// back with the CPU; levels and a clock multiplier no machine has are
// refused.
TEST_F(CpuSnapshotTest, InterruptLevelsComeBackAndImpossibleValuesAreRefused)
{
	const uint32_t saved_levels = pending_interrupts;
	pending_interrupts = (1u << 4) | (1u << 2);
	regs.ipl = 2;
	regs.pc = 0x1000;
	Save(true);
	pending_interrupts = 0;
	regs.ipl = 0;
	Restore(true);
	EXPECT_EQ(pending_interrupts, (1u << 4) | (1u << 2));
	EXPECT_EQ(regs.ipl, 2);
	if (ce_table_active) {
		EXPECT_EQ(regs.ipl_sampled, 4) << "sampled from the restored levels";
	}

	const struct {
		const char *name;
		uint32_t levels;
		int32_t latched;
		uint32_t multiplier;
	} bad[] = {
		{"level 0 pending", 1u << 0, 2, 512},
		{"level 8 pending", 1u << 8, 2, 512},
		{"latched level 8", 1u << 4, 8, 512},
		{"latched level -2", 1u << 4, -2, 512},
		{"clock multiplier beyond 16 bits", 1u << 4, 2, 0x80000000u},
	};
	for (const auto &b : bad) {
		SCOPED_TRACE(b.name);
		pending_interrupts = b.levels;
		regs.ipl = b.latched;
		current_cpu_config.clock_multiplier = b.multiplier;
		Save(true);
		current_cpu_config.clock_multiplier = 512;
		pending_interrupts = 0x10;
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		M68000_MemorySnapShot_Capture(false);
		EXPECT_TRUE(MemorySnapShot_HasFailed());
		MemorySnapShot_CloseFile();
		EXPECT_EQ(pending_interrupts, 0x10u);
	}
	pending_interrupts = saved_levels;
}

// Every value comes back by its bit pattern: NaNs with their payloads,
// infinities, signed zeros, denormals and the extremes.
TEST_F(CpuSnapshotTest, FpuRegistersSurviveTheExtendedForm)
{
	const uint64_t values[8] = {
		0x7FF8000000000000u, // quiet NaN
		0xFFF0000000000123u, // signalling NaN with a payload, negative
		0x7FF0000000000000u, // +infinity
		0xFFF0000000000000u, // -infinity
		0x8000000000000000u, // -0
		0x0000000000000001u, // smallest denormal
		0x7FEFFFFFFFFFFFFFu, // largest double
		0xC00921FB54442D18u, // -pi
	};
	for (int i = 0; i < 8; i++)
		regs.fpu.fp_regs[i] = std::bit_cast<double>(values[i]);
	regs.fpu.pending_operand1 = std::bit_cast<double>(values[1]);
	regs.fpu.pending_operand2 = std::bit_cast<double>(values[5]);
	regs.fpu.fpcr = 0x30;
	regs.fpu.busy = 1;
	regs.fpu.pending_state = 2;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	fpu_save_state();
	MemorySnapShot_PutU32(MARKER);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	regs.fpu = FpuState{};
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	fpu_restore_state();
	EXPECT_EQ(MemorySnapShot_GetU32(), MARKER);
	MemorySnapShot_CloseFile();
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(std::bit_cast<uint64_t>(regs.fpu.fp_regs[i]), values[i]) << i;
	EXPECT_EQ(std::bit_cast<uint64_t>(regs.fpu.pending_operand1), values[1]);
	EXPECT_EQ(std::bit_cast<uint64_t>(regs.fpu.pending_operand2), values[5]);
	EXPECT_EQ(regs.fpu.fpcr, 0x30u);
	EXPECT_EQ(regs.fpu.busy, 1u);
	EXPECT_EQ(regs.fpu.pending_state, 2u);
}

} // namespace
