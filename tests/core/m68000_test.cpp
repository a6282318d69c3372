// CPU glue: the CPU configuration taken from the emulator's, the clock shift,
// interrupt levels, device wait states and bus alignment, bus-error reports,
// reset, the DMA address mask and the 68000 instruction-pairing table.
#include <gtest/gtest.h>

#include <string>

#include "configuration.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "support/capture.h"

namespace {

class M68000Test : public ::testing::Test {
protected:
	LogStateGuard log_state;
	void SetUp() override
	{
		// The throttled lines of the log on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		saved_config = Config;
		saved_regs = regs;
		saved_pending = pending_cpu_config;
		saved_current = current_cpu_config;
		saved_shift = CpuClockShift;
		saved_interrupts = pending_interrupts;
		saved_clock = GlobalCpuClock;
		saved_wait = WaitCycleCount;
		saved_ce = ce_cycle_counter;
		saved_base_cycles = instr_base_cycles;
		saved_hook = M68000_BusErrorHook;
		saved_ce_table = ce_table_active;
		saved_decoded = decoded_instruction_table;
		// The glue as before the core is built: no decoded table, so a new
		// configuration stays pending as set, and no cycle-exact table, so a
		// level change only raises the interrupt checks.
		ce_table_active = 0;
		decoded_instruction_table = nullptr;
		current_cpu_config = CpuConfig{};
		pending_cpu_config = CpuConfig{};
	}
	void TearDown() override
	{
		Config = saved_config;
		regs = saved_regs;
		pending_cpu_config = saved_pending;
		current_cpu_config = saved_current;
		CpuClockShift = saved_shift;
		pending_interrupts = saved_interrupts;
		GlobalCpuClock = saved_clock;
		WaitCycleCount = saved_wait;
		ce_cycle_counter = saved_ce;
		instr_base_cycles = saved_base_cycles;
		M68000_BusErrorHook = saved_hook;
		BusMode = BUS_MODE_CPU;
		ce_table_active = saved_ce_table;
		decoded_instruction_table = saved_decoded;
	}

private:
	ConfigParams saved_config;
	CpuRegFile saved_regs;
	CpuConfig saved_pending, saved_current;
	int saved_shift;
	uint32_t saved_interrupts;
	int64_t saved_clock;
	int32_t saved_wait;
	uint32_t saved_ce;
	int saved_base_cycles;
	void (*saved_hook)(uint32_t, bool, int);
	uint8_t saved_ce_table;
	DecodedInstruction *saved_decoded;
};

TEST_F(M68000Test, CpuFrequencySnapsToTheThreeClocks)
{
	struct {
		int freq;
		int snapped;
		int shift;
	} cases[] = {{0, 8, 0}, {8, 8, 0}, {11, 8, 0}, {12, 16, 1}, {26, 16, 1}, {27, 32, 2}, {40, 32, 2}};
	for (const auto &c : cases) {
		Config.System.nCpuFreq = c.freq;
		M68000_ApplyCpuConfig();
		EXPECT_EQ(Config.System.nCpuFreq, c.snapped) << c.freq;
		EXPECT_EQ(CpuClockShift, c.shift) << c.freq;
	}
}

TEST_F(M68000Test, PendingCpuConfigFollowsTheSystemSettings)
{
	struct {
		int level;
		bool mmu;
		uint32_t model;
		uint32_t mmu_model;
	} cases[] = {
		{0, false, 68000, 0},
		{1, false, 68010, 0},
		{2, true, 68020, 68020}, // removed later by the configuration fix-up
		{3, true, 68030, 68030},
		{4, false, 68040, 0},
		{5, true, 68060, 68060},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.level);
		Config.System.nCpuLevel = c.level;
		Config.System.bMMU = c.mmu;
		Config.System.bCompatibleCpu = true;
		Config.System.bAddressSpace24 = false;
		Config.System.bCycleExactCpu = true;
		Config.System.n_FPUType = FPU_68882;
		current_cpu_config.clock_multiplier = 0;
		current_cpu_config.speed = -1;
		M68000_ApplyCpuConfig();
		EXPECT_EQ(pending_cpu_config.cpu_model, c.model);
		EXPECT_EQ(pending_cpu_config.mmu_model, c.mmu_model);
		EXPECT_EQ(pending_cpu_config.cpu_level, static_cast<uint32_t>(c.level));
		EXPECT_EQ(pending_cpu_config.prefetch, 1);
		EXPECT_EQ(pending_cpu_config.address_24bit, 0);
		EXPECT_EQ(pending_cpu_config.cycle_exact, 1);
		EXPECT_EQ(pending_cpu_config.memory_cycle_exact, 1);
		EXPECT_EQ(pending_cpu_config.fpu_model, 68882u);
		for (const CpuConfig *config : {&pending_cpu_config, &current_cpu_config}) {
			EXPECT_EQ(config->cpu_level, static_cast<uint32_t>(c.level));
			EXPECT_EQ(config->clock_multiplier, 512u);
			EXPECT_EQ(config->speed, 0);
			EXPECT_EQ(config->jit_cache_size, 0u);
		}
	}
}

TEST_F(M68000Test, UnknownCpuLevelKeepsTheModel)
{
	Config.System.nCpuLevel = 3;
	M68000_ApplyCpuConfig();
	Config.System.nCpuLevel = 7;
	testing::internal::CaptureStderr();
	M68000_ApplyCpuConfig();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Init680x0() : Error, cpu_level unknown\n");
	EXPECT_EQ(pending_cpu_config.cpu_model, 68030u);
}

// Autovector levels go to pending_interrupts; level 6 is the MFP/DSP line,
// which follows the line itself (low while no MFP or DSP raises it).
TEST_F(M68000Test, AutovectorInterruptsBecomePendingLevels)
{
	struct {
		int vector;
		uint32_t pending;
	} cases[] = {{26, 0x04}, {28, 0x10}, {30, 0x00}, {25, 0x02}, {31, 0x80}};
	for (const auto &c : cases) {
		pending_interrupts = 0;
		M68000_Exception(c.vector);
		EXPECT_EQ(pending_interrupts, c.pending) << c.vector;
	}
}

TEST_F(M68000Test, LevelUpdateWithNothingPendingDropsTheInterruptChecks)
{
	struct {
		uint32_t pending;
		uint32_t flags_before;
		uint32_t flags_after;
	} cases[] = {
		{0x00, SPCFLAG_INT | SPCFLAG_DOINT | SPCFLAG_BRK, SPCFLAG_BRK},
		{0x40, SPCFLAG_INT | SPCFLAG_DOINT, 0},                              // line 6 is low: dropped too
		{0x10, SPCFLAG_INT | SPCFLAG_DOINT, SPCFLAG_INT | SPCFLAG_DOINT},    // left to the core
	};
	for (const auto &c : cases) {
		pending_interrupts = c.pending;
		regs.SpecialFlags = c.flags_before;
		M68000_UpdateIntLevel();
		EXPECT_EQ(regs.SpecialFlags, c.flags_after) << std::hex << c.pending;
		EXPECT_EQ(pending_interrupts & 0x40, 0u);
	}
}

TEST_F(M68000Test, LevelUpdateLeavesTheLatchedLevelToTheInstruction)
{
	// The running instruction latches the new level at its sampling point;
	// the glue only changes what the CPU's inputs present.
	for (bool cycle_exact : {false, true}) {
		Config.System.bCycleExactCpu = cycle_exact;
		regs.ipl = 0;
		regs.ipl_sampled = 4;
		M68000_UpdateIntLevel();
		EXPECT_EQ(regs.ipl, 0);
	}
}

// The MMU tables take their counts in every mode: with the MMU on, the
// cycle-exact mode's wait states are charged as the other modes' are.
TEST_F(M68000Test, WaitCyclesGoToTheCounterOfTheAccuracyMode)
{
	const uint32_t saved_mmu = current_cpu_config.mmu_model;
	for (uint32_t mmu : {0u, 68030u})
		for (bool cycle_exact : {false, true}) {
			SCOPED_TRACE(mmu);
			Config.System.bCycleExactCpu = cycle_exact;
			current_cpu_config.mmu_model = mmu;
			const bool counter = cycle_exact && mmu == 0;
			WaitCycleCount = 2;
			ce_cycle_counter = 0x100;
			M68000_AddCpuCycles(6);
			EXPECT_EQ(WaitCycleCount, counter ? 2 : 8);
			EXPECT_EQ(ce_cycle_counter, counter ? 0x100u + 6 * 256 : 0x100u);
		}
	current_cpu_config.mmu_model = saved_mmu;
}

TEST_F(M68000Test, WaitEClockCountsToTheNextTenCycleEdge)
{
	struct {
		int64_t clock;
		int wait;
	} cases[] = {{1234, 6}, {1240, 0}, {1239, 1}, {1231, 9}, {0, 0}};
	for (const auto &c : cases) {
		GlobalCpuClock = c.clock;
		EXPECT_EQ(M68000_WaitEClock(), c.wait) << c.clock;
	}
}

// A read in the fast mode happens 4 cycles before the end of the
// instruction; the alignment waits up to the next multiple of 4.
TEST_F(M68000Test, AlignReadAccessPutsTheAccessOnTheBusGrid)
{
	struct {
		int64_t access_clock;
		int phase;
		int waits;
	} cases[] = {{400, 0, 0}, {401, 1, 3}, {402, 2, 2}, {403, 3, 1}};
	Config.System.bCycleExactCpu = false;
	current_cpu_config.cycle_exact = 0;
	BusMode = BUS_MODE_CPU;
	regs.opcode = 0x4E71;
	instr_base_cycles = 8;
	for (const auto &c : cases) {
		WaitCycleCount = 0;
		GlobalCpuClock = c.access_clock - (8 - 4);
		ASSERT_EQ(Cycles_ClockOnRead(), c.access_clock);
		EXPECT_EQ(M68000_AlignReadAccess(), c.phase) << c.access_clock;
		EXPECT_EQ(WaitCycleCount, c.waits) << c.access_clock;
	}
}

TEST_F(M68000Test, DmaAddressHighMask)
{
	struct {
		int machine;
		int memory_mb;
		uint8_t mask;
	} cases[] = {
		{MACHINE_ST, 4, 0x3F},     {MACHINE_ST, 8, 0xFF},     {MACHINE_STE, 0, 0x3F},
		{MACHINE_MEGA_STE, 5, 0xFF}, {MACHINE_TT, 0, 0xFF},   {MACHINE_FALCON, 4, 0xFF},
	};
	for (const auto &c : cases) {
		Config.System.nModelType = c.machine;
		Config.Memory.nMemorySize = c.memory_mb;
		EXPECT_EQ(M68000_DmaAddressHighMask(), c.mask) << c.machine << " " << c.memory_mb;
	}
}

struct ReportedBusError {
	uint32_t address;
	bool read;
	int size;
};
ReportedBusError LastReport;
int Reports;
void RecordReport(uint32_t address, bool read, int size)
{
	LastReport = {address, read, size};
	Reports++;
}

TEST_F(M68000Test, BusErrorsAreReportedAndHandedOver)
{
	struct {
		uint32_t address;
		bool read;
		int size;
		const char *message;
	} cases[] = {
		{0xFF8100, true, 2, "M68000 Bus Error reading at address $ff8100 PC=$fc0120.\n"},
		{0x400000, false, 4, "M68000 Bus Error writing at address $400000 PC=$fc0120.\n"},
		{0xFFFA42, true, 1, ""}, // probed by TOS; not worth a message
	};
	M68000_BusErrorHook = RecordReport;
	regs.instr_pc = 0xFC0120;
	for (const auto &c : cases) {
		Reports = 0;
		testing::internal::CaptureStderr();
		M68000_ReportBusError(c.address, c.read, c.size, M68000_FC_DATA);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
		ASSERT_EQ(Reports, 1);
		EXPECT_EQ(LastReport.address, c.address);
		EXPECT_EQ(LastReport.read, c.read);
		EXPECT_EQ(LastReport.size, c.size);
	}
}

TEST_F(M68000Test, ResetKeepsBreakAndModeChangeRequests)
{
	struct {
		bool cold;
		uint32_t d0_after;
	} cases[] = {{false, 0x12345678}, {true, 0}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.cold ? "cold" : "warm");
		// D0 is a register the CPU reset itself does not set: only a cold
		// reset clears it. VBR and the other special flags are set by every
		// CPU reset.
		regs.regs[0] = 0x12345678;
		regs.vbr = 0x100;
		regs.cycleunit = 128;
		regs.SpecialFlags = SPCFLAG_BRK | SPCFLAG_MODE_CHANGE | SPCFLAG_TRACE;
		BusMode = BUS_MODE_BLITTER;
		CpuInInterruptAck = true;
		M68000_Reset(c.cold);
		EXPECT_EQ(regs.regs[0], c.d0_after);
		EXPECT_EQ(regs.vbr, 0u);
		EXPECT_EQ(regs.cycleunit, 128);
		EXPECT_EQ(regs.SpecialFlags & (SPCFLAG_BRK | SPCFLAG_MODE_CHANGE), SPCFLAG_BRK | SPCFLAG_MODE_CHANGE);
		EXPECT_FALSE(regs.SpecialFlags & SPCFLAG_TRACE);
		EXPECT_EQ(BusMode, BUS_MODE_CPU);
		EXPECT_FALSE(CpuInInterruptAck);
	}
}

TEST(M68000Pairing, TableHoldsTheOverlappingPairs)
{
	M68000_Init();
	int pairs = 0;
	for (const auto &row : PairingArray)
		for (uint8_t entry : row) {
			EXPECT_LE(entry, 1);
			pairs += entry;
		}
	EXPECT_EQ(pairs, 156);

	struct {
		Mnemonic prev, cur;
		uint8_t paired;
	} cases[] = {
		{MN_SUB, MN_MOVE, 1},   {MN_ADD, MN_MOVE, 1},    {MN_MOVE, MN_ADD, 0},  {MN_SUBA, MN_MOVE, 0},
		{MN_ABCD, MN_DBcc, 1},  {MN_CMPA, MN_Bcc, 1},    {MN_CMPM, MN_Bcc, 0},  {MN_BTST, MN_Bcc, 1},
		{MN_EXG, MN_MOVEA, 1},  {MN_EXG, MN_LEA, 0},     {MN_MULS, MN_JSR, 1},  {MN_MULU, MN_DIVS, 1},
		{MN_MULU, MN_MULU, 0},  {MN_ASL, MN_DBcc, 1},    {MN_ROXR, MN_LEA, 1},  {MN_LSR, MN_ADDX, 1},
		{MN_ROL, MN_NOT, 1},    {MN_ASR, MN_ADDA, 0},    {MN_ASLW, MN_MOVE, 0}, {MN_LSL, MN_JSR, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(PairingArray[c.prev][c.cur], c.paired) << int{c.prev} << " " << int{c.cur};
}

} // namespace
