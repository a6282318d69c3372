// Correction of a CPU configuration before the core uses it: combinations
// the core cannot run are brought to the nearest one it can.
#include "cpu/cpuconfig.h"

#include "log.h"

namespace {

bool Is68000Or68010(uint32_t model) { return model == 68000 || model == 68010; }

// One line each on standard error.
void FixupMessage(const char *text)
{
	core_log_printf("%s\n", text);
}

void RemoveMmu(CpuConfig &config)
{
	FixupMessage("MMU emulation requires 68030/040/060 and it is not JIT compatible.");
	config.mmu_model = 0;
}

} // namespace

void cpu_config_fixup(CpuConfig &config)
{
	if (config.cpu_frequency == 1000000)
		config.cpu_frequency = 0;

	if (Is68000Or68010(config.cpu_model) && config.fpu_model != 0 && (config.prefetch || config.cycle_exact)) {
		FixupMessage("FPU is not supported in 68000/010 configurations.");
		config.fpu_model = 0;
	}

	if (Is68000Or68010(config.cpu_model)) {
		config.address_24bit = 1;
		if (config.jit_cache_size != 0) {
			FixupMessage("JIT requires 68020 or better CPU.");
			config.jit_cache_size = 0;
		}
	}

	// The 68040 and 68060 have their FPU on the chip.
	if (config.cpu_model == 68040 && config.fpu_model != 0)
		config.fpu_model = 68040;
	if (config.cpu_model == 68060 && config.fpu_model != 0)
		config.fpu_model = 68060;

	if ((Is68000Or68010(config.cpu_model) || config.cpu_model == 68020) && config.mmu_model != 0)
		RemoveMmu(config);

	// A translation cache: the configuration never asks for one, but a
	// record that does is corrected the same way.
	if (config.jit_cache_size != 0) {
		if (config.cpu_model == 68040 || config.cpu_model == 68060)
			config.prefetch = 0;
		if ((config.cpu_model == 68030 || config.cpu_model == 68040 || config.cpu_model == 68060) &&
		    config.mmu_model != 0)
			RemoveMmu(config);
		if (config.cycle_exact) {
			FixupMessage("JIT and cycle-exact can't be enabled simultaneously.");
			config.jit_cache_size = 0;
		} else if (config.trap_unimplemented_integer || config.trap_unimplemented_fpu) {
			FixupMessage("JIT is not compatible with unimplemented CPU/FPU instruction emulation.");
			config.trap_unimplemented_integer = 0;
			config.trap_unimplemented_fpu = 0;
		}
	}

	if (config.cycle_exact)
		config.prefetch = 1;
}

CpuConfig cpu_config_cycle_exact_68000()
{
	CpuConfig c{};
	c.cpu_model = 68000;
	c.cpu_level = 0;
	c.cycle_exact = 1;
	c.memory_cycle_exact = 1;
	c.prefetch = 1;
	c.address_24bit = 1;
	c.speed = 0;
	c.clock_multiplier = 512;
	return c;
}
