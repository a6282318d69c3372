// Exception frames as guest programs see them: the trace frame of an
// instruction that takes its own exception, and the bus error and access
// fault frames of the 68020 to the 68060, with and without their MMU. Each
// program runs from a test ROM and reports through RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "configuration.h"
#include "stmemory.h"
#include "support/guestmachine.h"
#include "support/tempfolder.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04, BADADDR = 0x0F10;

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

// The machine a program runs on, and an address in its bus-error space that
// the test stores at BADADDR for the program (0: none). The STE decodes 24
// address bits: a bus error in its I/O names the address within them.
struct Board {
	const char *name;
	int model;
	uint32_t bad;
	uint32_t decoded; // the address bits a fault address keeps
};
constexpr Board STE = {"STE", MACHINE_STE, 0, 0xFFFFFFFF};
constexpr Board STE_IO = {"STE", MACHINE_STE, 0xFFFF8E00, 0x00FFFFFF};
constexpr Board TT_NO_TTRAM = {"TT", MACHINE_TT, 0x01000000, 0xFFFFFFFF};

// Boots the ROM program on `board` with CPU level `level` in `mode`, the
// MMU on or off, and runs it to its end.
void RunProgram(GuestMachine &machine, const char *rom, int level, const Mode &mode, bool mmu, const Board &board)
{
	machine.Cfg().System.nModelType = board.model;
	machine.Cfg().System.nCpuLevel = level;
	machine.Cfg().System.n_FPUType = level >= 4 ? FPU_CPU : FPU_NONE;
	machine.Cfg().System.bAddressSpace24 = false;
	machine.Cfg().System.bMMU = mmu;
	machine.Cfg().System.bCompatibleCpu = mode.prefetch;
	machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
	ASSERT_TRUE(machine.BootRom(rom));
	if (board.bad != 0)
		STMemory_WriteLong(BADADDR, board.bad);
	machine.RunVbls(4);
	ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
}

std::string CpuName(int level) { return level == 5 ? "68060" : "680" + std::to_string(level) + "0"; }

// Runs the ROM program on each CPU level of `levels` in every mode, the MMU
// on or off, and hands each machine that reached the program's end to
// `check` with the level and the mode. `skip` leaves out the modes it
// returns true for.
template <typename Check, typename Skip = bool (*)(int, const Mode &)>
void RunInEveryMode(const char *rom, std::initializer_list<int> levels, bool mmu, Check check,
                    const Board &board = STE, Skip skip = [](int, const Mode &) { return false; })
{
	for (const int level : levels)
		for (const Mode &mode : MODES) {
			if (skip(level, mode))
				continue;
			SCOPED_TRACE(std::string(board.name) + ", " + CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name);
			GuestMachine machine;
			RunProgram(machine, rom, level, mode, mmu, board);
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

// The 68020 to the 68060 without their MMU run an instruction that took a
// bus error again from its start once the handler returns, with the
// registers it started with (tests/guest/busrestart_rom.s): the handler
// finds A0 and A1 as the instruction found them, what it changes in them
// is kept, and each (An)+ or -(An) steps once in all, a read that faults
// and a write that faults after both (An)+ stepped alike; a write the
// handler does not mend faults again at the same address. Each frame is
// the CPU's own, with the faulting access's status: a long, supervisor
// data, read or write (the 68020/68030's format B SSW with DF, the 68040's
// format 7 SSW, the 68060's format 4 FSLW with RE or WE). On the STE's
// I/O and the TT's missing TT RAM, in every CPU mode.
TEST(GuestFrames, BusErrorWithoutMmuRestartsFromTheInstructionsRegisters)
{
	constexpr uint32_t BUF = 0x30000;
	for (const Board &board : {STE_IO, TT_NO_TTRAM}) {
		const uint32_t bad = board.bad;
		RunInEveryMode(
			"busrestart_rom", {2, 3, 4, 5}, false,
			[&](const GuestMachine &machine, int level, const Mode &) {
				const auto at = [](uint32_t n, uint32_t offset) { return RESULTS + 0x40 * n + offset; };
				EXPECT_EQ(machine.ReadLong(at(0, 0x18)), 1u) << "faults of the read";
				EXPECT_EQ(machine.ReadLong(at(0, 0x24)), bad) << "A0 at the read's fault";
				EXPECT_EQ(machine.ReadLong(at(0, 0x1C)), BUF + 4) << "A0 after the read";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x100), 0x11223344u) << "the long read";
				EXPECT_EQ(machine.ReadLong(at(1, 0x18)), 1u) << "faults of the copy";
				EXPECT_EQ(machine.ReadLong(at(1, 0x24)), BUF + 0x20) << "A0 at the copy's fault";
				EXPECT_EQ(machine.ReadLong(at(1, 0x30)), bad + 0x40) << "A1 at the copy's fault";
				EXPECT_EQ(machine.ReadLong(at(1, 0x1C)), BUF + 0x24) << "A0 after the copy";
				EXPECT_EQ(machine.ReadLong(at(1, 0x20)), BUF + 0x44) << "A1 after the copy";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x104), 0x55667788u) << "the long copied";
				EXPECT_EQ(machine.ReadLong(at(2, 0x18)), 3u) << "faults of the write left alone";
				for (uint32_t run = 0; run < 3; run++)
					EXPECT_EQ(machine.ReadLong(at(2, 0x24 + 4 * run)), bad) << "A0 at fault " << run + 1;
				EXPECT_EQ(machine.ReadLong(at(2, 0x1C)), bad) << "A0 after the write left alone";
				EXPECT_EQ(machine.ReadLong(at(3, 0x18)), 1u) << "faults of the predecrement";
				EXPECT_EQ(machine.ReadLong(at(3, 0x24)), bad + 0x64) << "A0 at the predecrement's fault";
				EXPECT_EQ(machine.ReadLong(at(3, 0x1C)), BUF + 0x60) << "A0 after the predecrement";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x108), 0x99AABBCCu) << "the long written";
				const uint32_t faulted[4] = {bad, bad + 0x40, bad, bad + 0x60};
				for (uint32_t n = 0; n < 4; n++) {
					SCOPED_TRACE("case " + std::to_string(n));
					const bool read = n == 0;
					EXPECT_EQ(machine.ReadLong(at(n, 0x14)), machine.ReadLong(RESULTS + 0x110 + 4 * n))
						<< "the frame's PC is the instruction's";
					uint32_t address = 0, status = 0;
					if (level <= 3) {
						EXPECT_EQ(machine.ReadWord(at(n, 0)), 0xB008u);
						// DF, RW, SIZE 00 (long), FC 5 (and the data fault's bit 9)
						status = machine.ReadLong(at(n, 0x04)) & 0xFFFF;
						EXPECT_EQ(status, read ? 0x0345u : 0x0305u) << std::hex << "SSW " << status;
						address = machine.ReadLong(at(n, 0x0C));
					} else if (level == 4) {
						EXPECT_EQ(machine.ReadWord(at(n, 0)), 0x7008u);
						// RW, SIZE 00 (long), TM 5; ATC clear: the memory's fault
						status = machine.ReadLong(at(n, 0x08)) >> 16;
						EXPECT_EQ(status, read ? 0x0105u : 0x0005u) << std::hex << "SSW " << status;
						address = machine.ReadLong(at(n, 0x10));
					} else {
						EXPECT_EQ(machine.ReadWord(at(n, 0)), 0x4008u);
						// RW 10 or 01, SIZE 00 (long), TM 5, RE or WE
						status = machine.ReadLong(at(n, 0x08));
						EXPECT_EQ(status, read ? 0x01050020u : 0x00850010u) << std::hex << "FSLW " << status;
						address = machine.ReadLong(at(n, 0x04));
					}
					EXPECT_EQ(address, faulted[n] & board.decoded) << std::hex << "fault address " << address;
				}
			},
			board);
	}
}

// JSR moves the PC to its target before it pushes: when the push takes the
// bus error, the frame names the JSR and the re-run pushes the return
// address, so the subroutine returns to after the JSR, on the 68020 to the
// 68060 alike.
TEST(GuestFrames, BusErrorOfAJsrsPushRunsTheJsrAgain)
{
	constexpr uint32_t BUF = 0x30000;
	RunInEveryMode("jsrrestart_rom", {2, 3, 4, 5}, false, [&](const GuestMachine &machine, int, const Mode &) {
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 1u) << "faults";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), machine.ReadLong(RESULTS + 0x10)) << "the frame's PC is the JSR";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), BUF + 0x100 - 4) << "SP in the subroutine";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), BUF + 0x100) << "SP after the return";
	});
}

// The format B frame of a bus error that memory signals on a 68020 or
// 68030, with the 68030's MMU or without (tests/guest/busfault030_rom.s):
// the SSW of each access and its address, in every CPU mode. An RTE whose
// new PC faults on the fetch is done: the fault belongs to the instruction
// there, and the stack the RTE went back to stays.
TEST(GuestFrames, BusErrorFramesOfThe68020And68030)
{
	constexpr uint32_t BAD = 0x500000, PAGE = 0x20000, USERCODE = 0x400, NOFETCH = 0x0F0C;
	struct Case {
		const char *what;
		uint16_t ssw; // DF, FB, RB, RW, SIZE and FC (mask 0x5177)
		uint32_t address;
	};
	// The data accesses are a long read and a word write; the 68030 reads
	// the instruction stream in longs, so a fetch reports a long, in every
	// mode and whichever word of the long the instruction takes.
	const Case cases[] = {
		{"supervisor data read", 0x0145, BAD},
		{"user data write", 0x0121, BAD + 0x10},
		{"user fetch", 0x5042, USERCODE},
		{"supervisor fetch", 0x5046, BAD + 0x20},
		{"supervisor data read through the page", 0x0145, PAGE + 8},
		{"supervisor fetch through the page", 0x5046, PAGE + 0x30},
		{"user fetch after an RTE", 0x5042, BAD + 0x50},
	};
	for (const bool mmu : {false, true})
		RunInEveryMode("busfault030_rom", mmu ? std::initializer_list<int>{3} : std::initializer_list<int>{2, 3}, mmu,
		               [&](const GuestMachine &machine, int, const Mode &mode) {
			const bool fetches = mmu || mode.prefetch;
			EXPECT_EQ(machine.ReadLong(NOFETCH), fetches ? 0u : 1u) << "the user fetch ran its code";
			for (uint32_t n = 0; n < 7; n++) {
				SCOPED_TRACE(cases[n].what);
				const uint32_t at = RESULTS + 0x20 * n;
				const bool faults = n < 2 || ((n < 4 || n == 6) && fetches) || mmu;
				EXPECT_EQ(machine.ReadLong(at + 0x0C), faults ? 1u : 0u) << "faults";
				if (!faults)
					continue;
				EXPECT_EQ(machine.ReadWord(at), 0xB008u) << "format B, vector 2";
				const uint16_t ssw = machine.ReadWord(at + 2);
				EXPECT_EQ(ssw & 0x5177, cases[n].ssw) << std::hex << "SSW " << ssw;
				EXPECT_EQ(machine.ReadLong(at + 4), cases[n].address) << "fault address";
				EXPECT_EQ(machine.ReadLong(at + 8), cases[n].address) << "stage B address";
			}
			// The RTE is done when the fetch at its new PC faults: the frame
			// holds the user SR and the new PC, and the user stack is the
			// one the RTE went back to.
			const uint32_t rte = RESULTS + 0xC0;
			if (fetches) {
				EXPECT_EQ(machine.ReadWord(rte + 0x10), 0x0700u) << "the RTE's frame's SR";
				EXPECT_EQ(machine.ReadLong(rte + 0x14), BAD + 0x50) << "the RTE's frame's PC";
				EXPECT_EQ(machine.ReadLong(rte + 0x18), 0x7000u) << "USP after the RTE";
			}
		});
}

// A bus error that memory signals on a translated access of a 68040 or
// 68060 (tests/guest/busfault040_rom.s): the frame's fault address is the
// logical address the program used, so the handler maps that page and the
// access runs again once (the 68060's write too), in every CPU mode. The
// status is the long access's in every mode: the 68040's SSW with RW (for
// the read), SIZE 00 and TM 5, ATC clear; the 68060's FSLW with RW 10 or
// 01, SIZE 00, TM 5 and RE or WE.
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
			const uint32_t status = machine.ReadLong(at + 0x0C);
			if (level == 4)
				EXPECT_EQ(status >> 16, n == 0 ? 0x0105u : 0x0005u) << std::hex << "SSW " << (status >> 16);
			else
				EXPECT_EQ(status, n == 0 ? 0x01050020u : 0x00850010u) << std::hex << "FSLW " << status;
		}
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x20), 0x54415247u) << "the read once mapped";
		// The 68040 leaves a faulted write to the handler (the write-back
		// of its frame), the 68060 writes again.
		if (level == 5) {
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x24), 0x44444444u) << "the write once mapped";
		}
	});
}

// The frame of a bus error that memory signals on an instruction fetch of
// a 68040 or a 68060, as a guest's handler recorded it at `at` (its format
// and vector offset word, its PC, its longs at 8, 12 and 20): the frame
// names the instruction at `target`, and its status an instruction fetch
// in the mode it was made in (TM `tm`: 6 supervisor, 2 user), a long read,
// the memory's fault: the 68040's SSW with RW and ATC clear, the fault
// address the target; the 68060's FSLW with RW 10, IO and RE, the fault
// address the instruction's.
void ExpectFetchFrame040(const GuestMachine &machine, uint32_t at, int level, uint32_t target, uint32_t tm)
{
	EXPECT_EQ(machine.ReadLong(at + 0x04), target) << "the frame's PC";
	if (level == 4) {
		EXPECT_EQ(machine.ReadWord(at), 0x7008u);
		const uint32_t ssw = machine.ReadLong(at + 0x0C) >> 16;
		EXPECT_EQ(ssw, 0x0100u | tm) << std::hex << "SSW " << ssw;
		EXPECT_EQ(machine.ReadLong(at + 0x10), target) << "fault address";
	} else {
		EXPECT_EQ(machine.ReadWord(at), 0x4008u);
		const uint32_t fslw = machine.ReadLong(at + 0x0C);
		EXPECT_EQ(fslw, 0x01008020u | tm << 16) << std::hex << "FSLW " << fslw;
		EXPECT_EQ(machine.ReadLong(at + 0x08), target) << "fault address";
	}
}

// A bus error that memory signals on an instruction fetch of a 68040 or
// 68060, with the MMU (the fetch transparent through ITT0) or without it
// (tests/guest/busfetch040_rom.s), for a jump's target in supervisor and
// in user state. In every CPU mode but the fast one without MMU, whose
// instruction stream reads the jump's target otherwise.
TEST(GuestFrames, BusErrorOfAFetchOfThe68040And68060IsInProgramSpace)
{
	constexpr uint32_t BAD = 0x500000;
	const uint32_t target[2] = {BAD + 0x20, BAD + 0x40};
	for (const bool mmu : {false, true})
		RunInEveryMode(
			"busfetch040_rom", {4, 5}, mmu,
			[&](const GuestMachine &machine, int level, const Mode &) {
				for (uint32_t n = 0; n < 2; n++) {
					SCOPED_TRACE(n == 0 ? "supervisor fetch" : "user fetch");
					const uint32_t at = RESULTS + 0x20 * n;
					EXPECT_EQ(machine.ReadLong(at + 0x14), 1u) << "faults";
					ExpectFetchFrame040(machine, at, level, target[n], n == 0 ? 6 : 2);
				}
			},
			STE, [mmu](int, const Mode &mode) { return !mmu && !mode.prefetch; });
}

// Code in the last 16-byte line before a block of memory ends, on a 68040
// and a 68060 (tests/guest/readahead040_rom.s): at the ends of ST RAM, TT
// RAM, the ROM and the cartridge, a call of the line's MOVEQ #7,D0 and RTS
// returns with D0 7, a TRAP whose handler is the line's MOVEQ #9,D0 and RTE
// returns with D0 9, and a jump to its last four ADDQs runs them and takes
// the bus error of the fetch past the end, for the instruction there. With
// the instruction cache on, whose read of the next line ahead of need
// faults while the line runs, as with it off (the exception's refill reads
// that line too), in every CPU mode, with the MMU or without it.
TEST(GuestFrames, CodeInTheLastLineBeforeMemoryEndsRunsBeforeTheFetchPastItFaults)
{
	constexpr uint32_t ENDS[] = {0x400000, 0x01400000, 0xF00000, 0xFC0000};
	const char *const names[] = {"the end of ST RAM", "the end of TT RAM", "the end of the ROM",
	                             "the end of the cartridge"};
	const char *const ways[] = {", a call", ", a trap", ", a jump"};
	const uint32_t d0[] = {7, 9, 4};
	const std::vector<uint8_t> program = Guest_Binary("readahead040_rom");
	ASSERT_GE(program.size(), 16u);
	TempFolder folder{"readahead-guest"};
	std::vector<uint8_t> cartridge(0x20000, 0);
	std::copy(program.end() - 16, program.end(), cartridge.end() - 16);
	const std::string cartridge_path = folder / "cartridge.img";
	ASSERT_TRUE(Guest_WriteFile(cartridge_path, cartridge));
	const Board tt = {"TT with 4 MB TT RAM", MACHINE_TT, 0, 0xFFFFFFFF};
	for (const bool mmu : {false, true})
		for (const int level : {4, 5})
			for (const Mode &mode : MODES) {
				SCOPED_TRACE(CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name);
				GuestMachine machine;
				ConfigParams &cfg = machine.Cfg();
				cfg.Memory.nMemorySize = 4;
				cfg.Memory.nTTRamSize = 4;
				snprintf(cfg.Rom.szCartridgeImageFileName, sizeof cfg.Rom.szCartridgeImageFileName, "%s",
				         cartridge_path.c_str());
				RunProgram(machine, "readahead040_rom", level, mode, mmu, tt);
				if (testing::Test::HasFatalFailure())
					return;
				for (uint32_t n = 0; n < 24; n++) {
					const uint32_t end = ENDS[(n / 3) % 4];
					const uint32_t way = n % 3;
					SCOPED_TRACE(std::string(names[(n / 3) % 4]) + ways[way] + (n < 12 ? ", cache on" : ", cache off"));
					const uint32_t at = RESULTS + 0x20 * n;
					EXPECT_EQ(machine.ReadLong(at + 0x18), d0[way]) << "D0";
					EXPECT_EQ(machine.ReadLong(at + 0x14), way == 2 ? 1u : 0u) << "exceptions";
					if (way == 2)
						ExpectFetchFrame040(machine, at, level, end, 6);
				}
			}
}

} // namespace
