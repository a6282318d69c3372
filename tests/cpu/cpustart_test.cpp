/*
 * Puts the CPU configuration, startup and cache-control code through its paths by way of global
 * state: the current and pending configurations, regs, the change flags and the access function
 * pointers. A test usually edits the pending copy, calls one m68k_ function and checks what
 * reached the current copy, which change flags were raised and what was logged to stderr. The
 * fixture gives each test the same starting CPU and restores the saved globals afterwards. Table
 * selections are counted through a hook, so a test can tell a rebuild from a mere request to the
 * run loop.
 */
#include "cpu/cpustart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/readcpu.h"
#include "cpu/runloop.h"

namespace {

int selections;
void CountSelection() { selections++; }

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
int Occurrences(const std::string &text, const std::string &what)
{
	int n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		n++;
	return n;
}

class CpuStart : public testing::Test {
protected:
	void SetUp() override
	{
		saved_current = current_cpu_config;
		saved_pending = pending_cpu_config;
		saved_regs = regs;
		saved_hook = m68k_post_select_hook;
		// The hook is a plain function pointer, so the count has to live in a global and is zeroed
		// here for each test.
		m68k_post_select_hook = CountSelection;
		selections = 0;
		m68k_cpu_change_flags = 0;
		regs.SpecialFlags = 0;
		// Configuration changes reach the core once its decoded table exists.
		if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
			// Remembered so that TearDown frees only a table this fixture built; one that already
			// existed stays in place.
			built_table = true;
		}
		// A running 68000 in cycle-exact mode, both copies alike.
		CpuConfig c{};
		c.cpu_model = 68000;
		c.cpu_level = 0;
		c.cycle_exact = 1;
		c.memory_cycle_exact = 1;
		c.prefetch = 1;
		c.address_24bit = 1;
		c.clock_multiplier = 512;
		c.trap_unimplemented_integer = 1;
		c.trap_unimplemented_fpu = 1;
		// Both copies start equal, so a later difference is one the test made. Fields not set
		// above, such as speed, frequency, FPU and MMU model, are zero.
		current_cpu_config = c;
		pending_cpu_config = c;
	}
	void TearDown() override
	{
		current_cpu_config = saved_current;
		pending_cpu_config = saved_pending;
		regs = saved_regs;
		m68k_post_select_hook = saved_hook;
		m68k_cpu_change_flags = 0;
		// Must follow the restored configuration, because the choice of access functions depends
		// on it and tests leave x_cycles changed.
		m68k_select_access_funcs();
		if (built_table)
			readcpu_free_table();
	}
	bool built_table = false;
	CpuConfig saved_current{}, saved_pending{};
	CpuRegFile saved_regs{};
	void (*saved_hook)() = nullptr;
};

TEST_F(CpuStart, MovemTables)
{
	// Each row gives the lowest set bit, 7 minus that bit, and the mask without it. For 0x12 the
	// lowest bit is 1, so reversed is 6 and 0x10 remains. An empty mask yields 8 and, by the same
	// subtraction, -1.
	const struct {
		int mask;
		int32_t first, reversed, rest;
	} cases[] = {
		{0x00, 8, -1, 0x00}, {0x01, 0, 7, 0x00}, {0x80, 7, 0, 0x00},
		{0x12, 1, 6, 0x10},  {0xFF, 0, 7, 0xFE}, {0xC0, 6, 1, 0x80},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(movem_first_reg[c.mask], c.first) << c.mask;
		EXPECT_EQ(movem_first_reg_reversed[c.mask], c.reversed) << c.mask;
		EXPECT_EQ(movem_rest_mask[c.mask], c.rest) << c.mask;
	}
}

TEST_F(CpuStart, CycleUnitFromTheClockMultiplier)
{
	// From a multiplier of 256 up, the 68000 rows equal 131072 / multiplier, so 512 gives 256;
	// below that they equal 512 * multiplier, so 255 gives 130560. The 68040 and 68060 get half,
	// and the result never drops below 1. Multiplier 0 selects a fixed unit by model and
	// cycle-exact mode.
	const struct {
		uint32_t model;
		uint8_t cycle_exact;
		uint32_t multiplier;
		int32_t unit;
	} cases[] = {
		{68000, 1, 512, 256},   {68030, 0, 512, 256},     {68040, 0, 512, 128},    {68060, 1, 512, 128},
		{68000, 0, 1, 512},     {68040, 0, 1, 256},       {68000, 0, 255, 130560}, {68000, 0, 256, 512},
		{68000, 0, 1024, 128},  {68060, 0, 1024, 64},     {68000, 0, 262144, 1},   // would be 0
		{68000, 1, 0, 256},     {68020, 1, 0, 128},       {68030, 1, 0, 64},       {68030, 0, 0, 256},
		{68040, 1, 0, 256},
	};
	for (const auto &c : cases) {
		// The cast makes the uint8_t print as a number instead of a character.
		SCOPED_TRACE(testing::Message() << c.model << " ce " << int{c.cycle_exact} << " x" << c.multiplier);
		current_cpu_config.cpu_model = c.model;
		current_cpu_config.cycle_exact = c.cycle_exact;
		// No row uses 7, so the check below proves that the multiplier was copied from the pending
		// configuration.
		current_cpu_config.clock_multiplier = 7;
		pending_cpu_config.clock_multiplier = c.multiplier;
		pending_cpu_config.cpu_frequency = 32000000;
		// Starts nonzero so that the reset to 0 can be seen.
		m68k_speed_multiplier = 8192;
		testing::internal::CaptureStderr();
		m68k_set_cycle_unit();
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(regs.cycleunit, c.unit);
		EXPECT_EQ(current_cpu_config.clock_multiplier, c.multiplier);
		EXPECT_EQ(current_cpu_config.cpu_frequency, 32000000u);
		EXPECT_EQ(m68k_speed_multiplier, 0);
		EXPECT_EQ(Occurrences(log, "update cyc speed 0 throttle 0.000000 clock_mult "), 1);
		// The unit is logged twice in cycle-exact mode and once otherwise.
		EXPECT_EQ(Occurrences(log, "CPU cycleunit: " + std::to_string(c.unit) + " ("), c.cycle_exact ? 2 : 1);
	}
}

TEST_F(CpuStart, SpeedChangeAsksForARestartWithoutRebuilding)
{
	// The NaN throttle compares unequal to every value, itself included, and still has to count as
	// a change.
	const struct {
		const char *what;
		void (*change)(CpuConfig &);
	} cases[] = {
		{"speed", [](CpuConfig &c) { c.speed = -1; }},
		{"throttle", [](CpuConfig &c) { c.speed_throttle = 2.5; }},
		{"unordered throttle", [](CpuConfig &c) { c.speed_throttle = std::nan(""); }},
		{"clock multiplier", [](CpuConfig &c) { c.clock_multiplier = 1024; }},
		{"frequency", [](CpuConfig &c) { c.cpu_frequency = 16000000; }},
	};
	const CpuConfig running = current_cpu_config;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Each change starts from the running 68000 (a 68030 runs on the
		// fast table in place of the cycle-exact one not built yet).
		pending_cpu_config = running;
		testing::internal::CaptureStderr();
		m68k_apply_changed_config();
		testing::internal::GetCapturedStderr();
		// Leftover flags would satisfy the checks below without the change under test, and a
		// pending flag alone raises SPCFLAG_MODE_CHANGE.
		m68k_cpu_change_flags = 0;
		regs.SpecialFlags = 0;
		selections = 0;
		c.change(pending_cpu_config);
		m68k_apply_changed_config();
		// Compared for equality, so a rebuild flag raised alongside fails too.
		EXPECT_EQ(m68k_cpu_change_flags, CPU_CHANGE_TIMING);
		EXPECT_EQ(regs.SpecialFlags, SPCFLAG_MODE_CHANGE);
		EXPECT_EQ(selections, 0);
	}
}

TEST_F(CpuStart, UnchangedConfigurationDoesNothingUnlessAChangeIsPending)
{
	m68k_apply_changed_config();
	EXPECT_EQ(m68k_cpu_change_flags, 0u);
	EXPECT_EQ(regs.SpecialFlags, 0u);
	EXPECT_EQ(selections, 0);

	m68k_cpu_change_flags = CPU_CHANGE_REBUILT; // not yet handled by the run loop
	m68k_apply_changed_config();
	EXPECT_EQ(regs.SpecialFlags, SPCFLAG_MODE_CHANGE);
	EXPECT_EQ(selections, 0);
}

TEST_F(CpuStart, CpuChangeRebuildsTheTablesAtOnce)
{
	const struct {
		const char *what;
		void (*change)(CpuConfig &);
	} cases[] = {
		{"model", [](CpuConfig &c) { c.cpu_model = 68030; }},
		{"FPU", [](CpuConfig &c) { c.fpu_model = 68881; }},
		{"MMU", [](CpuConfig &c) { c.mmu_model = 68030; }},
		{"addressing", [](CpuConfig &c) { c.address_24bit = 0; }},
		{"prefetch", [](CpuConfig &c) { c.prefetch = 0; }},
		{"integer trap", [](CpuConfig &c) { c.trap_unimplemented_integer = 0; }},
		{"FPU trap", [](CpuConfig &c) { c.trap_unimplemented_fpu = 0; }},
		{"cycle-exact", [](CpuConfig &c) { c.cycle_exact = 0; }},
		{"memory-cycle-exact", [](CpuConfig &c) { c.memory_cycle_exact = 0; }},
	};
	const CpuConfig running = current_cpu_config;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Each change starts from the running 68000 (a 68030 runs on the
		// fast table in place of the cycle-exact one not built yet).
		pending_cpu_config = running;
		testing::internal::CaptureStderr();
		// Brings the core back from the previous row's CPU. That can itself select tables, hence
		// the counter is cleared only afterwards.
		m68k_apply_changed_config();
		testing::internal::GetCapturedStderr();
		m68k_cpu_change_flags = 0;
		regs.SpecialFlags = 0;
		selections = 0;
		c.change(pending_cpu_config);
		testing::internal::CaptureStderr();
		m68k_apply_changed_config();
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(m68k_cpu_change_flags, CPU_CHANGE_REBUILT);
		EXPECT_EQ(regs.SpecialFlags, SPCFLAG_MODE_CHANGE);
		EXPECT_EQ(selections, 1);
	}
}

TEST_F(CpuStart, SwitchTo68030CopiesTheCorrectedConfiguration)
{
	// Sets x_cycles for the cycle-exact 68000, so the later check shows that applying the change
	// left it alone.
	m68k_select_access_funcs();
	pending_cpu_config.cpu_model = 68030;
	pending_cpu_config.cycle_exact = 0;
	pending_cpu_config.memory_cycle_exact = 0;
	pending_cpu_config.prefetch = 0;
	pending_cpu_config.address_24bit = 0;
	pending_cpu_config.mmu_model = 68030;
	pending_cpu_config.fpu_model = 68882;
	pending_cpu_config.cpu_frequency = 1000000;
	pending_cpu_config.speed = -1;
	m68k_apply_changed_config();
	// Both flags are due: the model change rebuilds, and the new speed asks for new timing.
	EXPECT_EQ(m68k_cpu_change_flags, CPU_CHANGE_REBUILT | CPU_CHANGE_TIMING);
	EXPECT_EQ(current_cpu_config.cpu_model, 68030u);
	// The 68030 MMU table takes it, the MMU kept.
	EXPECT_EQ(current_cpu_config.mmu_model, 68030u);
	EXPECT_EQ(current_cpu_config.fpu_model, 68882u);
	EXPECT_EQ(current_cpu_config.address_24bit, 0);
	EXPECT_EQ(current_cpu_config.cycle_exact, 0);
	EXPECT_EQ(pending_cpu_config.cpu_frequency, 0u); // the fix-up ran on the pending copy
	// The speed fields wait for the timing unit; the access functions for m68k_go.
	EXPECT_EQ(current_cpu_config.speed, 0);
	EXPECT_EQ(x_cycles, ce_accumulate_cycles);

	// A CPU the core cannot run is corrected before it is taken over.
	m68k_cpu_change_flags = 0;
	// The pending copy still names a 68030 MMU, which a 68020 cannot use, so the fix-up drops it
	// to 0 and logs why.
	pending_cpu_config.cpu_model = 68020;
	testing::internal::CaptureStderr();
	m68k_apply_changed_config();
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(current_cpu_config.mmu_model, 0u);
	EXPECT_NE(log.find("MMU emulation requires 68030/040/060 and it is not JIT compatible."), std::string::npos);
}

TEST_F(CpuStart, StartupBuildsTheCoreFromThePendingCopy)
{
	// A blank current copy means the values expected below can only come from the pending one.
	current_cpu_config = CpuConfig{};
	pending_cpu_config.prefetch = 0;        // cycle-exact forces it on
	pending_cpu_config.fpu_model = 68881;   // not with a cycle-exact 68000
	pending_cpu_config.address_24bit = 0;   // forced on for the 68000
	// Any function other than the expected one will do; it shows that startup selects the access
	// functions itself.
	x_cycles = ce_add_cycles;
	testing::internal::CaptureStderr();
	m68k_startup();
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(current_cpu_config.cpu_model, 68000u);
	EXPECT_EQ(current_cpu_config.prefetch, 1);
	EXPECT_EQ(current_cpu_config.fpu_model, 0u);
	EXPECT_EQ(current_cpu_config.address_24bit, 1);
	EXPECT_EQ(current_cpu_config.cycle_exact, 1);
	EXPECT_EQ(current_cpu_config.trap_unimplemented_integer, 1);
	EXPECT_EQ(current_cpu_config.clock_multiplier, 512u);
	EXPECT_EQ(regs.cycleunit, 256);
	EXPECT_EQ(selections, 1);
	EXPECT_EQ(x_cycles, ce_accumulate_cycles); // access functions of the cycle-exact 68000
	EXPECT_NE(log.find(" CPU functions\n"), std::string::npos);
	EXPECT_NE(log.find("FPU is not supported in 68000/010 configurations."), std::string::npos);
}

TEST_F(CpuStart, CacheCommandsOfCacr)
{
	// The clear commands are bits 2 and 3, plus bits 10 and 11 on the 68030, and do not stay set:
	// 0x3F1F without 0x0C0C is 0x3313.
	const struct {
		const char *what;
		uint32_t model;
		uint32_t cacr_before, cacr_after;
	} cases[] = {
		{"68020 clear cache and entry", 68020, 0x0000000F, 0x00000003},
		{"68030 instruction and data clears", 68030, 0x00003F1F, 0x00003313},
		{"68030 without clears", 68030, 0x00003111, 0x00003111},
		{"68040 CACR is not looked at", 68040, 0x80008000, 0x80008000},
		{"68000 has no cache", 68000, 0x0000000C, 0x0000000C},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		current_cpu_config.cpu_model = c.model;
		current_cpu_config.prefetch = 0;
		current_cpu_config.memory_cycle_exact = 0;
		regs.cacr = c.cacr_before;
		// Plausible addresses are planted so that the invalidation to 0xFFFFFFFF shows; it is
		// expected for every model, even where CACR stays untouched.
		regs.cache_holding_addr = 0x1000;
		regs.prefetch020_addr2 = 0x1004;
		m68k_cacr_changed(regs.cacr);
		EXPECT_EQ(regs.cacr, c.cacr_after);
		EXPECT_EQ(regs.cache_holding_addr, 0xFFFFFFFFu);
		EXPECT_EQ(regs.prefetch020_addr2, 0xFFFFFFFFu);
	}
}

TEST_F(CpuStart, CinvCpushFlushesOnlyWithTheInstructionCache)
{
	current_cpu_config.cpu_model = 68030; // the flush is visible through CACR's command bits
	// Bits 7-6 of the opcode choose the cache: 01 data, 10 instruction, 11 both. 0xF458 has 01, so
	// the command bits in CACR survive.
	const struct {
		uint32_t opcode;
		uint32_t cacr_after;
	} cases[] = {
		{0xF458, 0x0000080C}, // data cache only: nothing
		{0xF4D8, 0x00000000}, // both caches
		{0xF498, 0x00000000}, // instruction cache
	};
	for (const auto &c : cases) {
		// Set again for each opcode, since a flush leaves 0 behind and would hide the next result.
		regs.cacr = 0x0000080C;
		m68k_cinv_cpush(c.opcode);
		EXPECT_EQ(regs.cacr, c.cacr_after) << std::hex << c.opcode;
	}
}

} // namespace
