// Start-up of the CPU core and configuration changes while it runs, the CPU
// timing unit, the MOVEM register-mask tables and the cache flushes that
// CACR writes, CINV/CPUSH and the core itself request.
// (m68k_apply_changed_config, m68k_flush_icache and m68k_flush_dcache are
// declared in cpu/m68kcore.h; cpu_go_start_hook in cpu/cebus.h.)
#pragma once

#include <array>
#include <cstdint>

// Start-up and configuration change
void m68k_startup();        // builds the core from pending_cpu_config
void m68k_set_cycle_unit(); // recomputes regs.cycleunit from the speed settings

// What m68k_apply_changed_config found changed since m68k_go last handled it.
// m68k_go reads and clears the word.
extern uint32_t m68k_cpu_change_flags;
constexpr uint32_t CPU_CHANGE_REBUILT = 0x1; // the CPU was rebuilt
constexpr uint32_t CPU_CHANGE_TIMING = 0x2;  // timing or speed changed

// MOVEM register masks, indexed by 8 bits of the register list
namespace movem_detail {
constexpr std::array<int32_t, 256> FirstRegTable(bool reversed)
{
	std::array<int32_t, 256> t{};
	t[0] = reversed ? -1 : 8;
	for (int m = 1; m < 256; m++) {
		int n = 0;
		while (!(m & (1 << n)))
			n++;
		t[m] = reversed ? 7 - n : n;
	}
	return t;
}
constexpr std::array<int32_t, 256> RestMaskTable()
{
	std::array<int32_t, 256> t{};
	for (int m = 0; m < 256; m++)
		t[m] = m & (m - 1);
	return t;
}
} // namespace movem_detail
// number of the lowest register in the mask (8 for an empty mask)
inline constexpr std::array<int32_t, 256> movem_first_reg = movem_detail::FirstRegTable(false);
// 7 minus that: register order of the predecrement form (-1 for an empty mask)
inline constexpr std::array<int32_t, 256> movem_first_reg_reversed = movem_detail::FirstRegTable(true);
// the mask without its lowest register
inline constexpr std::array<int32_t, 256> movem_rest_mask = movem_detail::RestMaskTable();

// Caches
void m68k_flush_caches(uint32_t flags); // the clears CACR asks for; flags unused
void m68k_cinv_cpush(uint32_t opcode);  // CINV/CPUSH: acts when the instruction cache is selected
void m68k_cacr_changed(uint32_t value); // after MOVEC wrote CACR
