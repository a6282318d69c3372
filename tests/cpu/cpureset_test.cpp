/*
 * Checks the state the CPU has after a reset, the RESET and STOP instructions and the prefetch
 * refill. Reset gives a fresh memory map with known vectors and zeroed registers, Configure then
 * picks a model and mode, and Dirty fills the registers with junk where leftovers matter. That
 * order counts: Reset clears the configuration that Configure writes, and it would wipe the junk
 * as well. Tests that loop over rows call Reset for each row, so no row sees what the one before
 * it left in the registers.
 */
#include "cpu/exceptions.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "stmemory.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "support/capture.h"

namespace {

enum class Mode { Fast, Prefetch, CycleExact };

constexpr uint32_t RESET_SP = 0x0000F000;
constexpr uint32_t RESET_PC = 0x00E00030; // inside the TOS ROM

// A bank that answers address 0 from the ROM's first bytes, as the boot
// mirror of the TOS ROM does.
uint32_t MirrorLget(uint32_t a) { return Memory_LoadBE32(rom_memory + (a & 0xFFFF)); }
uint32_t MirrorWget(uint32_t a) { return Memory_LoadBE16(rom_memory + (a & 0xFFFF)); }
uint32_t MirrorBget(uint32_t a) { return rom_memory[a & 0xFFFF]; }
// Writes go nowhere, so the ROM bytes behind the bank stay as the test stored them.
void MirrorPut(uint32_t, uint32_t) {}
uint8_t *MirrorXlate(uint32_t a) { return rom_memory + (a & 0xFFFF); }
bool MirrorCheck(uint32_t, uint32_t) { return true; }
MemoryBank mirror_bank = {MirrorLget,  MirrorWget,  MirrorBget, MirrorPut,  MirrorPut, MirrorPut,
                          MirrorXlate, MirrorCheck, nullptr,    "mirror",   "ROM mirror", MirrorLget,
                          MirrorWget,  BANK_ROM,    0xFFFF,     0,          0};

class CpuReset : public testing::Test {
protected:
	LogStateGuard log_state;
	void SetUp() override
	{
		// The throttled lines of the log on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		// Saving has to come before Reset, which overwrites the configuration, registers and
		// flags.
		saved_config = current_cpu_config;
		saved_regs = regs;
		saved_flags = regflags;
		saved_ce = ce_table_active;
		saved_mode = handler_table_mode;
		Reset();
	}
	void Reset()
	{
		current_cpu_config = CpuConfig{};
		current_cpu_config.address_24bit = 1;
		Memory_InitMap(0x80000, 0, 0xE00000);
		std::memset(AtariMemory, 0, 0x80000);
		STMemory_WriteLong(0, RESET_SP);
		STMemory_WriteLong(4, RESET_PC);
		// The first two words at the reset PC. A refilled 68000 pipeline shows them as ir 0x46FC
		// and irc 0x2700, a 68020 as the longword 0x46FC2700.
		Memory_StoreBE16(AtariMemory + RESET_PC, 0x46FC);
		Memory_StoreBE16(AtariMemory + RESET_PC + 2, 0x2700);
		regs = CpuRegFile{};
		// Length of one CPU cycle in counter units; the times expected in the Stop test are
		// multiples of it.
		regs.cycleunit = 256;
		regflags = CpuCondCodes{};
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		exception_stacking = 0;
	}
	void TearDown() override
	{
		current_cpu_config = saved_config;
		regs = saved_regs;
		regflags = saved_flags;
		ce_table_active = saved_ce;
		handler_table_mode = saved_mode;
		// Has to be last, since it selects again from the restored settings.
		m68k_select_access_funcs();
	}
	static void Configure(uint32_t model, Mode mode)
	{
		CpuConfig &c = current_cpu_config;
		c.cpu_model = model;
		c.cycle_exact = mode == Mode::CycleExact;
		c.memory_cycle_exact = c.cycle_exact;
		c.prefetch = mode != Mode::Fast;
		// The selection of the handler table decides how the PC is kept.
		handler_table_mode = mode == Mode::Fast         ? HANDLER_MODE_FAST
		                     : mode == Mode::Prefetch ? HANDLER_MODE_PREFETCH
		                                              : HANDLER_MODE_CYCLE_EXACT;
		ce_table_active = mode == Mode::CycleExact ? 1 : 0;
		// Takes no argument and works from the settings above, so it has to follow them.
		m68k_select_access_funcs();
	}
	// Registers as a running program leaves them.
	static void Dirty()
	{
		// Fills every byte before cycleunit with 0xA5, so a field there that the reset does not
		// set shows up as junk. cycleunit and what follows it keep their values from Reset.
		std::memset(static_cast<void *>(&regs), 0xA5, offsetof(CpuRegFile, cycleunit));
		// The junk pattern would be an invalid pointer, so both host pointers are cleared.
		regs.pc_host = nullptr;
		regs.pc_host_base = nullptr;
		regflags.nzvc = 0xFFFFFFFF;
		regflags.x = 0xFFFFFFFF;
		// Neither entry holds register -1, so the -1 expected after the reset can only come from
		// the reset.
		MmuRegisterFixup[0] = {3, 1};
		MmuRegisterFixup[1] = {9, 2};
		exception_stacking = -1;
	}

	CpuConfig saved_config{};
	CpuRegFile saved_regs{};
	CpuCondCodes saved_flags{};
	uint8_t saved_ce = 0;
	int saved_mode = -1;
};

TEST_F(CpuReset, PowerOnState)
{
	const struct {
		const char *what;
		uint32_t model;
		Mode mode;
		uint32_t fpu, revision;
		// The 68060 value grows by 0x10000 without an FPU and holds the revision from bit 8 up:
		// 0x04300000 + 0x10000 + (1 << 8) = 0x04310100.
		uint32_t pcr;
	} cases[] = {
		{"68000 cycle-exact", 68000, Mode::CycleExact, 0, 0, 0},
		{"68000 fast", 68000, Mode::Fast, 0, 0, 0},
		{"68010 prefetch", 68010, Mode::Prefetch, 0, 0, 0},
		{"68020", 68020, Mode::Prefetch, 68881, 0, 0},
		{"68060 with its FPU", 68060, Mode::Prefetch, 68060, 0, 0x04300000},
		{"68060 without FPU, revision 1", 68060, Mode::Prefetch, 0, 1, 0x04310100},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, c.mode);
		current_cpu_config.fpu_model = c.fpu;
		current_cpu_config.cpu_revision = c.revision;
		Dirty();
		m68k_cpu_reset();

		EXPECT_EQ(regs.halted, 0) << c.what;
		EXPECT_EQ(regs.SpecialFlags, SPCFLAG_CPURESET) << c.what;
		EXPECT_EQ(regs.ipl, 0) << c.what;
		EXPECT_EQ(regs.ipl_sampled, 0) << c.what;
		EXPECT_EQ(regs.s, 1) << c.what;
		// The fields are ORed, so the result is 0 only if each of them is 0.
		EXPECT_EQ(regs.m | regs.stopped | regs.t1 | regs.t0, 0) << c.what;
		EXPECT_EQ(m68k_areg(7), RESET_SP) << c.what;
		EXPECT_EQ(regs.pc, RESET_PC) << c.what;
		EXPECT_EQ(regs.instr_pc, RESET_PC) << c.what;
		EXPECT_EQ(regflags.x, 0u) << c.what;
		// Dirty set all 32 bits; clearing the flag bits 0xC101 leaves 0xFFFF3EFE, while x is
		// cleared as a whole.
		EXPECT_EQ(regflags.nzvc, 0xFFFF3EFEu) << c.what << ": only the four flags cleared";
		EXPECT_EQ(regs.imask, 7) << c.what;
		EXPECT_EQ(regs.sr, 0x2700) << c.what;
		EXPECT_EQ(regs.sfc | regs.dfc | regs.vbr, 0u) << c.what;
		EXPECT_EQ(regs.cacr | regs.caar, 0u) << c.what;
		EXPECT_EQ(regs.itt0 | regs.itt1 | regs.dtt0 | regs.dtt1, 0u) << c.what;
		EXPECT_EQ(regs.tc | regs.mmusr | regs.urp | regs.srp | regs.buscr, 0u) << c.what;
		EXPECT_EQ(regs.pcr, c.pcr) << c.what;
		EXPECT_EQ(regs.memory_cycle_balance, 0) << c.what;
		EXPECT_EQ(regs.prefetch020_addr2, 0xFFFFFFFFu) << c.what;
		if (c.model == 68020) {
			// The buffer was refilled at the reset PC through the emptied cache.
			EXPECT_EQ(regs.prefetch020[0], 0x46FC2700u) << c.what;
			EXPECT_EQ(regs.irc, 0x46FC) << c.what;
			// (0x00E00030 & ~3) + 4 is 0x00E00034, the longword after the one in prefetch020[0].
			EXPECT_EQ(regs.cache_holding_addr, (RESET_PC & ~3u) + 4) << c.what;
		} else if (c.model <= 68010) {
			EXPECT_EQ(regs.pipeline_remaining, 0) << c.what;
			EXPECT_EQ(regs.cache_holding_addr, 0xFFFFFFFFu) << c.what;
		}
		EXPECT_EQ(MmuRegisterFixup[0].reg, -1) << c.what;
		EXPECT_EQ(MmuRegisterFixup[1].reg, -1) << c.what;
		EXPECT_EQ(regs.exception_number, 0) << c.what;
		EXPECT_EQ(exception_stacking, 0) << c.what;
		if (c.mode == Mode::Fast) {
			EXPECT_EQ(regs.pc_access_mode, 0) << c.what;
			EXPECT_EQ(regs.pc_host, rom_memory + 0x30) << c.what << ": host pointer into the ROM";
			EXPECT_EQ(regs.pc_host_base, rom_memory + 0x30) << c.what;
			EXPECT_EQ(regs.irc, 0xFFFF) << c.what << ": no prefetch to refill";
		} else {
			EXPECT_EQ(regs.pc_access_mode, 1) << c.what;
			EXPECT_EQ(regs.pc_host, nullptr) << c.what;
			// On the 68000 and 68010 the first word sits in ir and the second in irc, whereas the
			// 68020 above has the first word in irc.
			if (c.model <= 68010) {
				EXPECT_EQ(regs.ir, 0x46FC) << c.what << ": prefetch refilled at the reset PC";
				EXPECT_EQ(regs.irc, 0x2700) << c.what;
			}
		}
	}
}

TEST_F(CpuReset, ColdMachineResetTakesThePcModeFromTheInstalledTable)
{
	Configure(68000, Mode::CycleExact);
	Dirty();
	regs.SpecialFlags = SPCFLAG_BRK | SPCFLAG_TRACE;
	M68000_Reset(true);
	EXPECT_EQ(regs.pc_access_mode, 1) << "the cold reset cleared it; the reset re-derives it";
	EXPECT_EQ(regs.pc_host, nullptr);
	EXPECT_EQ(regs.pc, RESET_PC);
	EXPECT_EQ(regs.ir, 0x46FC);
	// SPCFLAG_BRK outlives the cold reset, SPCFLAG_TRACE does not.
	EXPECT_EQ(regs.SpecialFlags, SPCFLAG_CPURESET | SPCFLAG_BRK);
}

TEST_F(CpuReset, ResetVectorsComeThroughTheBankOfAddressZero)
{
	Configure(68000, Mode::CycleExact);
	// Differs from the RESET_SP that Reset put into RAM at address 0, so A7 tells which source was
	// read: 0xF000 would mean that the reset bypassed the mapped bank.
	Memory_StoreBE32(rom_memory + 0, 0x00001234);
	Memory_StoreBE32(rom_memory + 4, RESET_PC);
	Memory_MapBanks(&mirror_bank, 0, 1, 0);
	m68k_cpu_reset();
	EXPECT_EQ(m68k_areg(7), 0x1234u);
	EXPECT_EQ(regs.pc, RESET_PC);
}

TEST_F(CpuReset, ResetInstruction)
{
	const struct {
		uint32_t pc;
		// For pc 0x0FFFFE the log names 100000, two bytes further on and past the 0x80000 bytes of
		// RAM; the first row logs pc itself.
		const char *log;
	} cases[] = {
		{0x11000, "CPU reset PC=11000 (ST memory)..\n"},
		{0x0FFFFE, "Void memory check at 00100000\nCPU Reset PC=100000 (Void memory), invalid memory\n"},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(68000, Mode::CycleExact);
		regs.pc = c.pc;
		regs.SpecialFlags = SPCFLAG_TRACE;
		testing::internal::CaptureStderr();
		m68k_reset_instruction();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
		EXPECT_EQ(regs.SpecialFlags, SPCFLAG_TRACE | SPCFLAG_CPURESET);
		EXPECT_EQ(regs.pc, c.pc) << "the CPU itself is not reset";
	}
}

TEST_F(CpuReset, Stop)
{
	const struct {
		const char *what;
		uint32_t model;
		bool stopped, trace_due;
		bool stopped_after;
		// Leaves out the refill. A released 68000 spends 6 * 256 = 1536 units here plus 2048 for
		// the refill, 3584 in all; the 68010 spends only the 2048.
		uint32_t units; // time spent
	} cases[] = {
		{"enters the stopped state", 68000, false, false, true, 0},
		{"a second STOP changes nothing", 68000, true, false, true, 0},
		{"a due trace releases a stopped 68000", 68000, true, true, false, 6 * 256},
		{"a due trace releases a stopped 68010", 68010, true, true, false, 0},
		{"a due trace keeps the CPU running", 68000, false, true, false, 0},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, Mode::CycleExact);
		regs.pc = RESET_PC;
		// Zeroed so that 0x46FC in ir afterwards proves a refill.
		regs.ir = regs.irc = 0;
		regs.stopped = c.stopped;
		regs.SpecialFlags = (c.stopped ? SPCFLAG_STOP : 0) | (c.trace_due ? SPCFLAG_DOTRACE : 0);
		m68k_stop();
		EXPECT_EQ(regs.stopped, c.stopped_after) << c.what;
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_STOP) != 0, c.stopped_after) << c.what;
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_DOTRACE) != 0, c.trace_due) << c.what << ": the trace stays due";
		// The last row was not stopped to begin with, so it does not count as a release and
		// expects neither refill nor time.
		const bool released = c.stopped && !c.stopped_after;
		// A release refills the pipeline: two word reads of ROM, 4 cycles each.
		EXPECT_EQ(ce_cycle_counter, c.units + (released ? 8u * 256 : 0u)) << c.what;
		EXPECT_EQ(regs.ir, released ? 0x46FC : 0) << c.what;
	}
}

TEST_F(CpuReset, ResyncRefillsThePrefetch)
{
	const struct {
		uint32_t model;
		Mode mode;
		uint16_t ir, irc;
	} cases[] = {
		{68000, Mode::Prefetch, 0x46FC, 0x2700},
		{68010, Mode::CycleExact, 0x46FC, 0x2700},
		{68000, Mode::Fast, 0x1111, 0x2222}, // nothing to refill without prefetch emulation
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, c.mode);
		regs.pc = RESET_PC;
		regs.ir = 0x1111;
		regs.irc = 0x2222;
		// A stale count that has to become 0 in the fast row too, although ir and irc keep their
		// values there.
		regs.pipeline_remaining = 6;
		m68k_resync_prefetch();
		EXPECT_EQ(regs.pipeline_remaining, 0);
		EXPECT_EQ(regs.ir, c.ir) << c.model;
		EXPECT_EQ(regs.irc, c.irc) << c.model;
	}
}

} // namespace
