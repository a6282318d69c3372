// Exception frames as guest programs see them: the trace frame of an
// instruction that takes its own exception, and the bus error and access
// fault frames of the 68020 to the 68060, with and without their MMU. Each
// program runs from a test ROM and reports through RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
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

// Runs the ROM program on each CPU level of `levels` in every mode, the MMU
// on or off, and hands each machine that reached the program's end to
// `check` with the level and the mode.
template <typename Check>
void RunInEveryMode(const char *rom, std::initializer_list<int> levels, bool mmu, Check check)
{
	for (const int level : levels)
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name);
			GuestMachine machine;
			RunProgram(machine, rom, level, mode, mmu);
			if (testing::Test::HasFatalFailure())
				return;
			check(machine, level, mode);
		}
}

// TRAP, DIVU by zero, CHK and TRAPV traced with T1: the trace frame that
// follows the instruction's own exception names the handler as its PC and
// the traced instruction as its instruction address, in every mode of the
// 68020 to the 68060.
TEST(GuestFrames, TraceAfterAnInstructionsOwnExceptionNamesTheInstruction)
{
	const char *cases[] = {"TRAP #0", "DIVU by zero", "CHK", "TRAPV"};
	RunInEveryMode("tracetrap_rom", {2, 3, 4, 5}, false, [&](const GuestMachine &machine, int, const Mode &) {
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x44), 4u) << "trace exceptions";
		const uint32_t handler = machine.ReadLong(RESULTS + 0x40);
		for (uint32_t n = 0; n < 4; n++) {
			SCOPED_TRACE(cases[n]);
			const uint32_t at = RESULTS + 16 * n;
			EXPECT_EQ(machine.ReadWord(at), 0x2024u) << "format 2, vector 9";
			EXPECT_EQ(machine.ReadLong(at + 4), handler) << "the exception handler";
			EXPECT_EQ(machine.ReadLong(at + 8), machine.ReadLong(at + 12)) << "the traced instruction";
		}
	});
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
	RunInEveryMode("busrestart_rom", {4, 5}, false, [&](const GuestMachine &machine, int level, const Mode &) {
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
			// TM 5 (supervisor data), RW 10 read or 01 write, RE or WE; SIZE
			// is the bus cycle's (a word where the cycle-exact bus splits the long)
			const uint32_t fslw = machine.ReadLong(at + 8);
			EXPECT_EQ(fslw & ~0x00600000u, n == 0 ? 0x01050020u : 0x00850010u) << std::hex << fslw;
		}
	});
}

// JSR moves the PC to its target before it pushes: when the push takes the
// bus error, the frame names the JSR and the re-run pushes the return
// address, so the subroutine returns to after the JSR.
TEST(GuestFrames, BusErrorOfAJsrsPushRunsTheJsrAgain)
{
	constexpr uint32_t BUF = 0x30000;
	RunInEveryMode("jsrrestart_rom", {4, 5}, false, [&](const GuestMachine &machine, int, const Mode &) {
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 1u) << "faults";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), machine.ReadLong(RESULTS + 0x10)) << "the frame's PC is the JSR";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), BUF + 0x100 - 4) << "SP in the subroutine";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), BUF + 0x100) << "SP after the return";
	});
}

TEST(GuestFrames, BusErrorFramesOfThe68020And68030)
{
	constexpr uint32_t BAD = 0x500000, PAGE = 0x20000, USERCODE = 0x400, NOFETCH = 0x0F0C;
	struct Case {
		const char *what;
		uint16_t ssw; // DF, FB, RB, RW and FC (mask 0x5147)
		uint32_t address;
	};
	const Case cases[] = {
		{"supervisor data read", 0x0145, BAD},
		{"user data write", 0x0101, BAD + 0x10},
		{"user fetch", 0x5042, USERCODE},
		{"supervisor fetch", 0x5046, BAD + 0x20},
		{"supervisor data read through the page", 0x0145, PAGE + 8},
		{"supervisor fetch through the page", 0x5046, PAGE + 0x30},
	};
	for (const bool mmu : {false, true})
		RunInEveryMode("busfault030_rom", mmu ? std::initializer_list<int>{3} : std::initializer_list<int>{2, 3}, mmu,
		               [&](const GuestMachine &machine, int, const Mode &mode) {
			const bool fetches = mmu || mode.prefetch;
			EXPECT_EQ(machine.ReadLong(NOFETCH), fetches ? 0u : 1u) << "the user fetch ran its code";
			for (uint32_t n = 0; n < 6; n++) {
				SCOPED_TRACE(cases[n].what);
				const uint32_t at = RESULTS + 0x20 * n;
				const bool faults = n < 2 || (n < 4 && fetches) || mmu;
				EXPECT_EQ(machine.ReadLong(at + 0x0C), faults ? 1u : 0u) << "faults";
				if (!faults)
					continue;
				EXPECT_EQ(machine.ReadWord(at), 0xB008u) << "format B, vector 2";
				const uint16_t ssw = machine.ReadWord(at + 2);
				EXPECT_EQ(ssw & 0x5147, cases[n].ssw) << std::hex << "SSW " << ssw;
				EXPECT_EQ(machine.ReadLong(at + 4), cases[n].address) << "fault address";
				EXPECT_EQ(machine.ReadLong(at + 8), cases[n].address) << "stage B address";
			}
		});
}

// A bus error that memory signals on a translated access of a 68040 or
// 68060 (tests/guest/busfault040_rom.s): the frame's fault address is the
// logical address the program used, so the handler maps that page and the
// access runs again once (the 68060's write too), in every CPU mode.
TEST(GuestFrames, MmuBusErrorOfThe68040And68060NamesTheLogicalAddress)
{
	constexpr uint32_t READ = 0x20000, WRITE = 0x21000;
	RunInEveryMode("busfault040_rom", {4, 5}, true, [&](const GuestMachine &machine, int level, const Mode &) {
		const uint16_t frame = level == 4 ? 0x7008 : 0x4008;
		for (uint32_t n = 0; n < 2; n++) {
			SCOPED_TRACE(n == 0 ? "read" : "write");
			const uint32_t at = RESULTS + 0x10 * n;
			EXPECT_EQ(machine.ReadWord(at), frame);
			EXPECT_EQ(machine.ReadLong(at + 4), n == 0 ? READ + 8 : WRITE + 0x10) << "fault address";
			EXPECT_EQ(machine.ReadLong(at + 8), 1u) << "faults";
		}
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x20), 0x54415247u) << "the read once mapped";
		// The 68040 leaves a faulted write to the handler (the write-back
		// of its frame), the 68060 writes again.
		if (level == 5) {
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x24), 0x44444444u) << "the write once mapped";
		}
	});
}

} // namespace
