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

std::string CpuName(int level) { return level == 5 ? "68060" : "680" + std::to_string(level) + "0"; }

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

// A 68040 or 68060 without its MMU runs an instruction that took a bus
// error again from its start, with the address registers of its start: an
// (An)+ read that faults steps A0 once, when it is made at last; a write
// that faults after both (An)+ stepped steps each once. The 68060 stacks
// its access fault frame (format 4) with the fault address and a long
// supervisor data read or write in its fault status; the 68040 its access
// error frame (format 7). In every CPU mode.
TEST(GuestFrames, BusErrorWithoutMmuRestartsFromTheInstructionsRegisters)
{
	constexpr uint32_t BUF = 0x30000, BAD = 0x500000;
	for (const int level : {4, 5})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(CpuName(level) + ", " + mode.name);
			GuestMachine machine;
			RunProgram(machine, "busrestart_rom", level, mode, false);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x14), 1u) << "faults of the read";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x18), BAD) << "A0 at the read's fault";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x10), BUF + 4) << "A0 after the read";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x40), 0x11223344u) << "the long read";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x34), 1u) << "faults of the write";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x38), BUF + 0x20) << "A0 at the write's fault";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x3C), BAD + 0x40) << "A1 at the write's fault";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x30), BUF + 0x24) << "A0 after the write";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x4C), BUF + 0x44) << "A1 after the write";
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x50), 0x55667788u) << "the long written";
			for (uint32_t n = 0; n < 2; n++) {
				SCOPED_TRACE(n == 0 ? "read" : "write");
				const uint32_t at = RESULTS + 0x20 * n;
				EXPECT_EQ(machine.ReadLong(at + 0x0C), machine.ReadLong(RESULTS + 0x44 + 4 * n))
				    << "the frame's PC is the instruction's";
				if (level == 4) {
					EXPECT_EQ(machine.ReadWord(at), 0x7008u);
					continue;
				}
				EXPECT_EQ(machine.ReadWord(at), 0x4008u);
				EXPECT_EQ(machine.ReadLong(at + 4), n == 0 ? BAD : BAD + 0x40) << "fault address";
				// TM 5 (supervisor data), RW 10 read or 01 write; SIZE is the
				// bus cycle's (a word where the cycle-exact bus splits the long)
				const uint32_t fslw = machine.ReadLong(at + 8);
				EXPECT_EQ(fslw & ~0x00600000u, n == 0 ? 0x01050000u : 0x00850000u) << std::hex << fslw;
			}
		}
}

} // namespace
