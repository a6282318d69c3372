/*
 * Runs cpu_config_fixup over a table of settings and checks both the corrected CpuConfig and the
 * exact text printed to standard error. Config builds a base setting, With edits a copy of it, and
 * each row pairs an input with the output expected from it. The fixup changes its argument in
 * place, so the loop hands it a local copy and then compares that with the expected struct through
 * Same.
 */
#include "cpu/cpuconfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FixupCase {
	const char *what;
	CpuConfig in;
	CpuConfig out;
	// Has to match the whole captured text, so an empty string demands that the fixup prints
	// nothing.
	const char *messages;
};

// ce sets cycle_exact and memory_cycle_exact together. Fields not assigned here stay zero, among
// them address_24bit, jit_cache_size and speed, so a row that expects another value there has to
// set it through With. In the first row prefetch goes in as 0 and has to come out as 1, because
// cycle-exact forces it, and a24 adds the 24-bit addressing.
CpuConfig Config(uint32_t model, uint32_t fpu = 0, uint32_t mmu = 0, uint8_t prefetch = 0, uint8_t ce = 0)
{
	CpuConfig c{};
	c.cpu_model = model;
	c.fpu_model = fpu;
	c.mmu_model = mmu;
	c.prefetch = prefetch;
	c.cycle_exact = ce;
	c.memory_cycle_exact = ce;
	c.clock_multiplier = 512;
	c.cpu_frequency = 8000000;
	c.trap_unimplemented_integer = 1;
	c.trap_unimplemented_fpu = 1;
	return c;
}

template <typename F>
CpuConfig With(CpuConfig c, F change)
{
	change(c);
	return c;
}

// Compares field by field; a new CpuConfig field that the fixup can change has to be added here,
// or the table will not notice it.
bool Same(const CpuConfig &a, const CpuConfig &b)
{
	return a.jit_alt_mode == b.jit_alt_mode && a.jit_fpu == b.jit_fpu && a.jit_cache_size == b.jit_cache_size &&
	       a.cycle_exact == b.cycle_exact && a.clock_multiplier == b.clock_multiplier &&
	       a.cpu_frequency == b.cpu_frequency && a.memory_cycle_exact == b.memory_cycle_exact &&
	       a.speed == b.speed && a.speed_throttle == b.speed_throttle && a.cpu_level == b.cpu_level &&
	       a.cpu_model == b.cpu_model && a.mmu_model == b.mmu_model && a.cpu_revision == b.cpu_revision &&
	       a.fpu_model == b.fpu_model && a.fpu_revision == b.fpu_revision && a.prefetch == b.prefetch &&
	       a.trap_unimplemented_integer == b.trap_unimplemented_integer &&
	       a.trap_unimplemented_fpu == b.trap_unimplemented_fpu && a.address_24bit == b.address_24bit;
}

constexpr const char *NO_FPU = "FPU is not supported in 68000/010 configurations.\n";
constexpr const char *NO_MMU = "MMU emulation requires 68030/040/060 and it is not JIT compatible.\n";

TEST(CpuConfigFixup, CorrectsWhatTheCoreCannotRun)
{
	const auto a24 = [](CpuConfig &c) { c.address_24bit = 1; };
	const FixupCase cases[] = {
		{"68000 cycle-exact drops the FPU", Config(68000, 68881, 0, 0, 1),
		 With(Config(68000, 0, 0, 1, 1), a24), NO_FPU},
		{"68010 prefetch drops the FPU", Config(68010, 68882, 0, 1, 0),
		 With(Config(68010, 0, 0, 1, 0), a24), NO_FPU},
		{"68000 fast mode keeps the FPU", Config(68000, 68881), With(Config(68000, 68881), a24), ""},
		{"68040 takes its internal FPU", Config(68040, 68882), Config(68040, 68040), ""},
		{"68060 takes its internal FPU", Config(68060, 68881), Config(68060, 68060), ""},
		{"68060 without FPU stays without", Config(68060), Config(68060), ""},
		{"68020 drops the MMU", Config(68020, 0, 68030), Config(68020), NO_MMU},
		{"68000 drops the MMU", Config(68000, 0, 68030), With(Config(68000), a24), NO_MMU},
		{"68030 keeps its MMU", Config(68030, 68882, 68030), Config(68030, 68882, 68030), ""},
		{"cycle-exact forces prefetch", Config(68030, 0, 0, 0, 1), Config(68030, 0, 0, 1, 1), ""},
		{"1 MHz is no frequency", With(Config(68030), [](CpuConfig &c) { c.cpu_frequency = 1000000; }),
		 With(Config(68030), [](CpuConfig &c) { c.cpu_frequency = 0; }), ""},
		{"32-bit stays on a 68030", With(Config(68030), [](CpuConfig &c) { c.address_24bit = 0; }),
		 With(Config(68030), [](CpuConfig &c) { c.address_24bit = 0; }), ""},
		{"68000 translation cache", With(Config(68000), [](CpuConfig &c) { c.jit_cache_size = 8192; }),
		 With(Config(68000), a24), "JIT requires 68020 or better CPU.\n"},
		{"68040 translation cache", With(Config(68040, 0, 68040, 1), [](CpuConfig &c) { c.jit_cache_size = 8192; }),
		 With(Config(68040), [](CpuConfig &c) {
			 // The cache size stays while the MMU, the prefetch and both traps go, so this row
			 // needs two corrections and expects their messages in this order.
			 c.jit_cache_size = 8192;
			 c.trap_unimplemented_integer = 0;
			 c.trap_unimplemented_fpu = 0;
		 }),
		 "MMU emulation requires 68030/040/060 and it is not JIT compatible.\n"
		 "JIT is not compatible with unimplemented CPU/FPU instruction emulation.\n"},
		{"translation cache and cycle-exact", With(Config(68030, 0, 0, 0, 1), [](CpuConfig &c) { c.jit_cache_size = 8192; }),
		 Config(68030, 0, 0, 1, 1), "JIT and cycle-exact can't be enabled simultaneously.\n"},
	};
	for (const FixupCase &c : cases) {
		SCOPED_TRACE(c.what);
		CpuConfig config = c.in;
		testing::internal::CaptureStderr();
		cpu_config_fixup(config);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
		EXPECT_TRUE(Same(config, c.out));
		// Same yields only true or false; repeating these fields makes a failing row print both
		// values.
		EXPECT_EQ(config.fpu_model, c.out.fpu_model);
		EXPECT_EQ(config.mmu_model, c.out.mmu_model);
		EXPECT_EQ(config.prefetch, c.out.prefetch);
		EXPECT_EQ(config.address_24bit, c.out.address_24bit);
	}
}

} // namespace
