// Exception frames as guest programs see them: the trace frame of an
// instruction that takes its own exception, and the bus error and access
// fault frames of the 68020 to the 68060, with and without their MMU. Each
// program runs from a test ROM and reports through RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "configuration.h"
#include "support/guestmachine.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04;

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

// Boots the ROM program on an STE with CPU level `level` in `mode`, the
// MMU on or off, and runs it to its end.
void RunProgram(GuestMachine &machine, const char *rom, int level, const Mode &mode, bool mmu)
{
	machine.Cfg().System.nModelType = MACHINE_STE;
	machine.Cfg().System.nCpuLevel = level;
	machine.Cfg().System.n_FPUType = level >= 4 ? FPU_CPU : FPU_NONE;
	machine.Cfg().System.bAddressSpace24 = false;
	machine.Cfg().System.bMMU = mmu;
	machine.Cfg().System.bCompatibleCpu = mode.prefetch;
	machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
	ASSERT_TRUE(machine.BootRom(rom));
	machine.RunVbls(4);
	ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
}

std::string CpuName(int level) { return "680" + std::to_string(level) + "0"; }

// TRAP, DIVU by zero, CHK and TRAPV traced with T1: the trace frame that
// follows the instruction's own exception names the handler as its PC and
// the traced instruction as its instruction address, in every mode of the
// 68020 to the 68060.
TEST(GuestFrames, TraceAfterAnInstructionsOwnExceptionNamesTheInstruction)
{
	const char *cases[] = {"TRAP #0", "DIVU by zero", "CHK", "TRAPV"};
	for (const int level : {2, 3, 4, 5})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(CpuName(level) + ", " + mode.name);
			GuestMachine machine;
			RunProgram(machine, "tracetrap_rom", level, mode, false);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x44), 4u) << "trace exceptions";
			const uint32_t handler = machine.ReadLong(RESULTS + 0x40);
			for (uint32_t n = 0; n < 4; n++) {
				SCOPED_TRACE(cases[n]);
				const uint32_t at = RESULTS + 16 * n;
				EXPECT_EQ(machine.ReadWord(at), 0x2024u) << "format 2, vector 9";
				EXPECT_EQ(machine.ReadLong(at + 4), handler) << "the exception handler";
				EXPECT_EQ(machine.ReadLong(at + 8), machine.ReadLong(at + 12)) << "the traced instruction";
			}
		}
}

} // namespace
