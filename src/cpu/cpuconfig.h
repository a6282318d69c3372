// The CPU core's own configuration: a pending copy that the machine glue
// fills from the emulator configuration, and the current copy that the core
// reads. A change takes effect through the core's configuration change.
#pragma once

#include <cstdint>

struct CpuConfig {
	uint32_t jit_alt_mode;       // with a translation-cache size: matrix mode 2 instead of 1
	uint8_t jit_fpu;
	uint32_t jit_cache_size;     // always 0
	uint8_t cycle_exact;         // cycle-exact accuracy
	uint32_t clock_multiplier;   // 512 from the configuration
	uint32_t cpu_frequency;      // 1000000 is turned into 0 by the fix-up
	uint8_t memory_cycle_exact;  // equal to cycle_exact
	int32_t speed;               // negative: as fast as possible; 0 real speed
	double speed_throttle;
	uint32_t cpu_level;          // 0-5
	uint32_t cpu_model;          // 68000 .. 68060
	uint32_t mmu_model;          // 0 or 68030/68040/68060
	uint32_t cpu_revision;       // 68060 revision in PCR
	uint32_t fpu_model;          // 0, 68881, 68882, 68040, 68060
	uint32_t fpu_revision;
	uint8_t prefetch;            // prefetch-accurate mode
	uint8_t trap_unimplemented_integer;
	uint8_t trap_unimplemented_fpu;
	uint8_t address_24bit;       // 24-bit addressing
};

extern CpuConfig current_cpu_config; // what the core runs with
extern CpuConfig pending_cpu_config; // what the glue asks for next

// Whether the running CPU keeps cycle-exact time: the cycle-exact mode of a
// CPU without MMU. The MMU tables take their counts in every mode, so there
// the position of an access within its instruction and its wait states
// come from the counts, as in the other modes.
inline bool cpu_cycle_exact_timing()
{
	return current_cpu_config.cycle_exact != 0 && current_cpu_config.mmu_model == 0;
}

// Corrects a configuration the core cannot run (FPU or MMU on CPUs without
// one, addressing of the 68000/68010, prefetch under cycle-exact timing).
void cpu_config_fixup(CpuConfig &config);

// The default ST's CPU: a cycle-exact 68000 at real speed with 24-bit
// addressing, as the configuration fills it in.
CpuConfig cpu_config_cycle_exact_68000();
