// Start-up of the CPU core from the pending configuration, configuration
// changes while the machine runs, the CPU timing unit and the cache flushes.
#include "cpu/cpustart.h"

#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/readcpu.h"
#include "cpu/runloop.h"
#include "log.h"

uint32_t m68k_cpu_change_flags = 0;

namespace {

constexpr int32_t UNITS_PER_CYCLE = 256;
constexpr uint32_t NO_ADDRESS = 0xFFFFFFFFu; // prefetch-buffer address: buffer invalid

// CINV/CPUSH: bit 7 of the opcode selects the instruction cache.
constexpr uint32_t CINV_INSTRUCTION_CACHE = 0x80;

// The fields whose change rebuilds the CPU.
bool CpuFieldsDiffer(const CpuConfig &a, const CpuConfig &b)
{
	return a.cpu_model != b.cpu_model || a.fpu_model != b.fpu_model || a.mmu_model != b.mmu_model ||
	       a.address_24bit != b.address_24bit || a.prefetch != b.prefetch ||
	       a.trap_unimplemented_integer != b.trap_unimplemented_integer ||
	       a.trap_unimplemented_fpu != b.trap_unimplemented_fpu || a.cycle_exact != b.cycle_exact ||
	       a.memory_cycle_exact != b.memory_cycle_exact;
}

void CopyCpuFields(CpuConfig &to, const CpuConfig &from)
{
	to.cpu_model = from.cpu_model;
	to.fpu_model = from.fpu_model;
	to.mmu_model = from.mmu_model;
	to.prefetch = from.prefetch;
	to.address_24bit = from.address_24bit;
	to.cycle_exact = from.cycle_exact;
	to.memory_cycle_exact = from.memory_cycle_exact;
	to.trap_unimplemented_integer = from.trap_unimplemented_integer;
	to.trap_unimplemented_fpu = from.trap_unimplemented_fpu;
}

// An unordered throttle (NaN) counts as a change.
bool TimingFieldsDiffer(const CpuConfig &a, const CpuConfig &b)
{
	return a.speed != b.speed || !(a.speed_throttle == b.speed_throttle) ||
	       a.clock_multiplier != b.clock_multiplier || a.cpu_frequency != b.cpu_frequency;
}

bool Is040Or060(uint32_t model) { return model == 68040 || model == 68060; }

int32_t CycleUnitFor(const CpuConfig &c)
{
	const int32_t m = static_cast<int32_t>(c.clock_multiplier);
	if (c.clock_multiplier != 0) {
		int32_t unit = m <= 255 ? m * 512 : 512 / (m / 256);
		if (Is040Or060(c.cpu_model))
			unit /= 2;
		return unit <= 0 ? 1 : unit;
	}
	if (c.cycle_exact) {
		if (c.cpu_model == 68020)
			return 128;
		if (c.cpu_model == 68030)
			return 64;
	}
	return UNITS_PER_CYCLE;
}

// The CPU fields last asked for, while the CPU runs on the fast table in
// place of a table not built yet (the current copy then differs from them).
CpuConfig requested_cpu_fields{};
bool running_on_fast_fallback = false;

// The current copy takes the pending CPU fields, falling back to the fast
// table where the asked-for one is missing.
void TakePendingCpuFields()
{
	cpu_config_fixup(pending_cpu_config);
	CopyCpuFields(requested_cpu_fields, pending_cpu_config);
	CopyCpuFields(current_cpu_config, pending_cpu_config);
	running_on_fast_fallback = m68k_fall_back_to_fast_table(current_cpu_config);
}

} // namespace

// Start-up and configuration change

void m68k_startup()
{
	TakePendingCpuFields();
	m68k_set_cycle_unit();
	// The MOVEM tables are constant (cpu/cpustart.h).
	readcpu_build_table();
	readcpu_merge_table();
	core_log_printf("%d CPU functions\n", readcpu_function_count);
	m68k_select_handlers();
	m68k_select_access_funcs();
}

void m68k_apply_changed_config()
{
	const CpuConfig &asked = running_on_fast_fallback ? requested_cpu_fields : current_cpu_config;
	if (CpuFieldsDiffer(pending_cpu_config, asked)) {
		m68k_cpu_change_flags |= CPU_CHANGE_REBUILT;
		TakePendingCpuFields();
		m68k_select_handlers();
	}
	if (TimingFieldsDiffer(pending_cpu_config, current_cpu_config))
		m68k_cpu_change_flags |= CPU_CHANGE_TIMING;
	// The run loop returns to m68k_go, which installs the access functions
	// for the new configuration and re-enters.
	if (m68k_cpu_change_flags & (CPU_CHANGE_REBUILT | CPU_CHANGE_TIMING))
		M68000_SetSpecial(SPCFLAG_MODE_CHANGE);
}

void m68k_set_cycle_unit()
{
	CpuConfig &current = current_cpu_config;
	core_log_printf("update cyc speed %d throttle %f clock_mult %d\n", current.speed, current.speed_throttle,
	                static_cast<int>(pending_cpu_config.clock_multiplier));
	m68k_speed_multiplier = 0;
	regs.cycleunit = UNITS_PER_CYCLE;
	current.clock_multiplier = pending_cpu_config.clock_multiplier;
	current.cpu_frequency = pending_cpu_config.cpu_frequency;
	regs.cycleunit = CycleUnitFor(current);
	const int lines = current.cycle_exact ? 2 : 1;
	for (int i = 0; i < lines; i++)
		core_log_printf("CPU cycleunit: %d (%.3f)\n", regs.cycleunit, regs.cycleunit / 512.0);
}

// Caches: m68k_flush_caches is kept with them (cpu/caches.cpp).

void m68k_cinv_cpush(uint32_t opcode)
{
	if (opcode & CINV_INSTRUCTION_CACHE)
		m68k_flush_caches(0);
}

void m68k_cacr_changed(uint32_t)
{
	regs.cache_holding_addr = NO_ADDRESS;
	regs.prefetch020_addr2 = NO_ADDRESS;
	m68k_flush_caches(0);
}

