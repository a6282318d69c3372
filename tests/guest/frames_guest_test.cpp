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
#include "memorysnapshot.h"
#include "stmemory.h"
#include "support/guestmachine.h"
#include "support/snapshotpc.h"
#include "support/tempfolder.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04, BADADDR = 0x0F10;

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

// The machine a program runs on, and an address in its bus-error space that
// the test stores at BADADDR for the program (0: none). The programs run on
// a 32-bit map, where a bus error in the I/O page's copy at $FFFF8000 names
// the address the CPU put on the bus (the registers decode 24 bits of it).
struct Board {
	const char *name;
	int model;
	uint32_t bad;
	uint32_t decoded; // the address bits a fault address keeps
	int ram_mb = 0;   // ST RAM in MB; 0: the default
	int tt_ram_mb = 0; // TT RAM in MB; 0: as configured
};
constexpr Board STE = {"STE", MACHINE_STE, 0, 0xFFFFFFFF};
constexpr Board STE_IO = {"STE", MACHINE_STE, 0xFFFF8E00, 0xFFFFFFFF};
constexpr Board TT_NO_TTRAM = {"TT", MACHINE_TT, 0x01000000, 0xFFFFFFFF};
constexpr Board FALCON = {"Falcon", MACHINE_FALCON, 0, 0xFFFFFFFF};
constexpr Board STE_4MB = {"STE, 4 MB", MACHINE_STE, 0, 0xFFFFFFFF, 4};

// Boots the ROM program on `board` with CPU level `level` in `mode`, the
// MMU on or off, stores the longs of `stores` (address, value) after the
// boot, and runs it to its end.
void RunProgram(GuestMachine &machine, const char *rom, int level, const Mode &mode, bool mmu, const Board &board,
                const std::vector<std::pair<uint32_t, uint32_t>> &stores = {})
{
	machine.Cfg().System.nModelType = board.model;
	machine.UseCpu(level, mmu, mode.prefetch, mode.cycle_exact);
	if (board.ram_mb != 0)
		machine.Cfg().Memory.nMemorySize = board.ram_mb;
	if (board.tt_ram_mb != 0)
		machine.Cfg().Memory.nTTRamSize = board.tt_ram_mb;
	ASSERT_TRUE(machine.BootRom(rom));
	if (board.bad != 0)
		STMemory_WriteLong(BADADDR, board.bad);
	for (const auto &[address, value] : stores)
		STMemory_WriteLong(address, value);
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
// I/O and the TT's missing TT RAM, in every CPU mode. The 68010 (on the
// STE) does the same from its format 8 frame (DF and RW for the read, FC 5),
// whose PC is the one the access reports; a handler that moves that PC
// goes on where it put it.
TEST(GuestFrames, BusErrorWithoutMmuRestartsFromTheInstructionsRegisters)
{
	constexpr uint32_t BUF = 0x30000;
	for (const Board &board : {STE_IO, TT_NO_TTRAM}) {
		const uint32_t bad = board.bad;
		RunInEveryMode(
			"busrestart_rom", board.model == MACHINE_STE ? std::initializer_list<int>{1, 2, 3, 4, 5}
			                                             : std::initializer_list<int>{2, 3, 4, 5},
			false,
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
					if (level >= 2) {
						EXPECT_EQ(machine.ReadLong(at(n, 0x14)), machine.ReadLong(RESULTS + 0x110 + 4 * n))
							<< "the frame's PC is the instruction's";
					}
					uint32_t address = 0, status = 0;
					if (level == 1) {
						EXPECT_EQ(machine.ReadWord(at(n, 0)), 0x8008u);
						status = machine.ReadLong(at(n, 0x04)) >> 16;
						EXPECT_EQ(status, read ? 0x1105u : 0x0005u) << std::hex << "SSW " << status;
						address = machine.ReadLong(at(n, 0x04)) << 16 | machine.ReadLong(at(n, 0x08)) >> 16;
					} else if (level <= 3) {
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
					// (The 68010 puts out 24 address bits.)
					const uint32_t decoded = level == 1 ? 0x00FFFFFF : board.decoded;
					EXPECT_EQ(address, faulted[n] & decoded) << std::hex << "fault address " << address;
				}
			},
			board);
	}
}

// Bus errors of the 68000 and the 68010 in every CPU mode
// (tests/guest/busframe000_rom.s). A fetch is in program space (FC 6), and
// one at a jump's new PC reports the target + 2 whatever came before the
// jump; the 68000's frame is its 14-byte group-0 frame. The 68010 stacks
// its own format 8 frame, whose special status word tells an instruction
// fetch (IF), a data read (DF) and a byte written on the upper half of the
// bus (BY, HB), and whose RTE runs the faulted instruction again from its
// start with the registers it started with (-(A0) steps once in all); its
// RTE takes a format $B frame as a format error.
TEST(GuestFrames, BusErrorFramesOfThe68000And68010)
{
	constexpr uint32_t BAD = 0xFFFF8E00, DECODED = 0xFF8E00, BUF = 0x30000, STACK = 0x8000, RERUN = 0x0F14;
	for (const int level : {0, 1})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(CpuName(level) + ", " + mode.name);
			GuestMachine machine;
			machine.Cfg().System.nModelType = MACHINE_STE;
			machine.Cfg().System.nCpuLevel = level;
			machine.Cfg().System.n_FPUType = FPU_NONE;
			machine.Cfg().System.bCompatibleCpu = mode.prefetch;
			machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
			ASSERT_TRUE(machine.BootRom("busframe000_rom"));
			STMemory_WriteByte(RERUN, level == 1 ? 1 : 0);
			machine.RunVbls(4);
			ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
			const auto at = [](uint32_t n, uint32_t offset) { return RESULTS + 0x40 * n + offset; };
			// The frame's PC, status (68000: its low 5 bits) and fault address.
			const auto pc = [&](uint32_t n) { return machine.ReadLong(at(n, level == 0 ? 10 : 2)); };
			const auto status = [&](uint32_t n) {
				return level == 0 ? machine.ReadWord(at(n, 0)) & 0x1Fu : machine.ReadWord(at(n, 8));
			};
			const auto address = [&](uint32_t n) { return machine.ReadLong(at(n, level == 0 ? 2 : 10)); };
			for (uint32_t n = 0; n < 5; n++) {
				SCOPED_TRACE("case " + std::to_string(n));
				EXPECT_EQ(machine.ReadLong(at(n, 0x3C)), 1u) << "faults";
				EXPECT_EQ(address(n), DECODED) << std::hex << "fault address " << address(n);
				if (level == 1) {
					EXPECT_EQ(machine.ReadWord(at(n, 6)), 0x8008u) << "format 8, vector 2";
				}
			}
			for (uint32_t n = 0; n < 3; n++) {
				SCOPED_TRACE("jump, case " + std::to_string(n));
				EXPECT_EQ(pc(n), BAD + 2) << std::hex << "the frame's PC " << pc(n);
				// read, supervisor program; 68010: IF, RW
				EXPECT_EQ(status(n), level == 0 ? 0x16u : 0x2106u) << std::hex << "status " << status(n);
			}
			// read, supervisor data (68010: DF, RW); byte write on the upper
			// half (68010: BY, HB), supervisor data
			EXPECT_EQ(status(3), level == 0 ? 0x15u : 0x1105u) << std::hex << "read's status " << status(3);
			EXPECT_EQ(status(4), level == 0 ? 0x05u : 0x0605u) << std::hex << "write's status " << status(4);
			if (mode.prefetch) {
				EXPECT_EQ(pc(3), machine.ReadLong(RESULTS + 0x210) + 2) << "the read's PC";
				if (level == 1) {
					EXPECT_EQ(machine.ReadWord(at(4, 16)), 0x8888u) << "data output buffer";
				}
			}
			EXPECT_EQ(machine.ReadLong(at(3, 0x20)), BAD) << "A0 at the read's fault";
			if (level == 0) {
				EXPECT_EQ(machine.ReadLong(at(4, 0x20)), BAD) << "A0 at the write's fault: stepped";
				continue;
			}
			EXPECT_EQ(machine.ReadLong(at(4, 0x20)), BAD + 1) << "A0 at the write's fault: given back";
			EXPECT_EQ(machine.ReadLong(at(3, 0x24)), BUF + 2) << "A0 after the read";
			EXPECT_EQ(machine.ReadLong(at(3, 0x28)) & 0xFFFF, 0x1234u) << "the word read";
			EXPECT_EQ(machine.ReadLong(at(3, 0x2C)), STACK) << "SP after the read's RTE";
			EXPECT_EQ(machine.ReadLong(at(4, 0x24)), BUF) << "A0 after the write";
			EXPECT_EQ(machine.ReadWord(RESULTS + 0x200), 0x8834u) << "the byte written";
			EXPECT_EQ(machine.ReadLong(at(4, 0x2C)), STACK) << "SP after the write's RTE";
			EXPECT_EQ(machine.ReadLong(at(5, 0x3C)), 1u) << "format errors";
			EXPECT_EQ(machine.ReadWord(at(5, 0x36)), 0x0038u) << "format 0, vector 14";
			EXPECT_EQ(machine.ReadLong(at(5, 0x32)), machine.ReadLong(RESULTS + 0x218)) << "the RTE's PC";
		}
}

// The 68010's RR bit in every CPU mode (tests/guest/buscomplete010_rom.s):
// a handler that sets it has done the faulted cycle, and its RTE goes on
// with the instruction, a read with the data input buffer (a byte with its
// low byte), a write as done, each (An)+ stepped once and the next
// instruction run; with RR clear the cycle runs again, at the address the
// handler moved A0 to. A completed cycle whose re-run went elsewhere does
// not answer a later access; the two faulting words of a long are each
// completed. TAS's cycles are read-modify-write (RM).
TEST(GuestFrames, The68010sRrBitCompletesTheFaultedCycle)
{
	constexpr uint32_t BAD = 0xFFFF8E00, BUF = 0x30000;
	struct Case {
		const char *name;
		uint32_t faults, a0, d0, next_ran, ssw;
	};
	const Case cases[] = {
		{"MOVE.W (A0)+,D0, RR", 1, BAD + 2, 0x1111BEEF, 1, 0x1105},
		{"MOVE.W D0,(A0)+, RR", 1, BAD + 2, 0xCAFE, 1, 0x0005},
		{"MOVE.B (A0),D0 at an odd address, RR", 1, BAD + 1, 0x222222AB, 1, 0x1305},
		{"MOVE.W (A0)+,D0, RR clear, A0 moved", 1, BUF + 2, 0x1234, 1, 0x1105},
		{"MOVE.W (A0)+,D0, RR, A0 moved", 1, BUF + 2, 0x1234, 1, 0x1105},
		{"MOVE.W (A0),D0 after it, given up", 1, BAD, 0x55555555, 0, 0x1105},
		{"TAS (A0), given up", 1, BAD, 0, 0, 0x1F05},
		{"MOVE.L (A0)+,D0, RR at both words", 2, BAD + 4, 0x11112222, 1, 0x1105},
	};
	RunInEveryMode("buscomplete010_rom", {1}, false, [&](const GuestMachine &machine, int, const Mode &) {
		for (uint32_t n = 0; n < std::size(cases); n++) {
			const Case &c = cases[n];
			SCOPED_TRACE(c.name);
			const uint32_t at = RESULTS + 0x40 * n;
			EXPECT_EQ(machine.ReadLong(at + 0x3C), c.faults) << "faults";
			EXPECT_EQ(machine.ReadWord(at + 6), 0x8008u) << "format 8, vector 2";
			EXPECT_EQ(machine.ReadWord(at + 8), c.ssw) << std::hex << "SSW " << machine.ReadWord(at + 8);
			EXPECT_EQ(machine.ReadLong(at + 10), 0xFF8E00u + (n == 2 ? 1 : 0)) << "fault address";
			EXPECT_EQ(machine.ReadLong(at + 0x20), c.a0) << std::hex << "A0 " << machine.ReadLong(at + 0x20);
			EXPECT_EQ(machine.ReadLong(at + 0x24), c.d0) << std::hex << "D0 " << machine.ReadLong(at + 0x24);
			EXPECT_EQ(machine.ReadLong(at + 0x28), c.next_ran) << "the next instruction ran";
		}
		EXPECT_EQ(machine.ReadWord(RESULTS + 0x40 * 7 + 0x30), 0x1105u) << "the long's second fault";
		EXPECT_EQ(machine.ReadWord(BUF), 0x1234u) << "BUF unwritten";
	});
}

// MOVES on the 68010, in every CPU mode (tests/guest/moves010_rom.s): with
// SFC and DFC set by MOVEC a long is written and a word and a byte read
// back (a byte into An sign-extended); in user mode it takes the privilege
// violation with the MOVES's own PC; a MOVES to the STE's bus-error space
// takes the bus error in the 68010's format 8 frame (version 1 in its
// first internal word), whose status word has the access's direction and
// size and the function code of SFC (a read) or DFC (a write), as does
// the address error of a word at an odd address (the fast mode writes it
// there as it is). A long written over the end of ST RAM goes out high word
// first: that word lands, the low word's cycle at the hole takes the bus
// error. MOVES's time places its read of the video counter: the counter
// moves by 2 for each 4 cycles of it between a MOVE's read and the MOVES's
// (24 cycles for MOVES.B -(A0),D1 on the 68010's bus, the fast mode's 12).
TEST(GuestFrames, The68010sMovesRunsInEveryMode)
{
	constexpr uint32_t BUF = 0x30000, EDGE = 0x400000;
	struct Fault {
		const char *name;
		uint16_t ssw;
		uint32_t address, d0;
	};
	const Fault faults[] = {
		{"MOVES.W (A0),D0 with SFC 1", 0x1101, 0xFF8E00, 0x66660000},
		{"MOVES.B D0,(A0) with DFC 3", 0x0203, 0xFF8E01, 0x77},
		{"MOVES.L (A0),D0 with SFC 2", 0x1102, 0xFF8E00, 0x88888888},
		{"MOVES.L D0,(A0) over the end of ST RAM with DFC 1", 0x0001, EDGE, 0xA1B2C3D4},
	};
	RunInEveryMode("moves010_rom", {1}, false, [&](const GuestMachine &machine, int, const Mode &mode) {
		for (uint32_t n = 0; n < 8; n++)
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x40 * n + 0x38), 0u) << "case " << n << ": an illegal instruction";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x3C), 0u) << "exceptions of the moves through SFC and DFC";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x200), 0x12345678u) << "the long written";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x24), 0xAAAA1234u) << "D2: the word read";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x28), BUF + 2) << "A0 stepped by the word";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x2C), 0x56u) << "A3: the byte read";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x204), 1u) << "SFC";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x208), 1u) << "DFC";

		const uint32_t user = RESULTS + 0x40;
		EXPECT_EQ(machine.ReadLong(user + 0x3C), 1u) << "privilege violations";
		EXPECT_EQ(machine.ReadWord(user + 6), 0x0020u) << "format 0, vector 8";
		EXPECT_EQ(machine.ReadWord(user) & 0x2000u, 0u) << "taken in user mode";
		EXPECT_EQ(machine.ReadLong(user + 2), machine.ReadLong(user + 0x30)) << "the frame's PC: the MOVES";
		EXPECT_EQ(machine.ReadLong(user + 0x20), 0x5555AAAAu) << "D0 untouched";

		for (uint32_t n = 0; n < std::size(faults); n++) {
			const Fault &f = faults[n];
			SCOPED_TRACE(f.name);
			const uint32_t at = RESULTS + 0x40 * (n + 2);
			EXPECT_EQ(machine.ReadLong(at + 0x3C), 1u) << "bus errors";
			EXPECT_EQ(machine.ReadWord(at + 6), 0x8008u) << "format 8, vector 2";
			EXPECT_EQ(machine.ReadWord(at + 8), f.ssw) << std::hex << "SSW " << machine.ReadWord(at + 8);
			EXPECT_EQ(machine.ReadLong(at + 10), f.address) << "fault address";
			EXPECT_EQ(machine.ReadWord(at + 26), 0x0508u) << "the first internal word: version 1";
			EXPECT_EQ(machine.ReadLong(at + 0x20), f.d0) << "the register untouched";
		}
		const uint32_t edge = RESULTS + 0x40 * 5;
		EXPECT_EQ(machine.ReadLong(edge + 0x2C), 0x1122A1B2u) << "the high word written before the hole";
		if (mode.prefetch) {
			EXPECT_EQ(machine.ReadWord(edge + 16), 0xC3D4u) << "data output buffer: the low word";
		}

		EXPECT_EQ(machine.ReadByte(RESULTS + 0x40 * 7), mode.prefetch ? 12u : 6u) << "the counter's step";

		const uint32_t odd = RESULTS + 0x40 * 6;
		if (!mode.prefetch) {
			EXPECT_EQ(machine.ReadLong(odd + 0x3C), 0u) << "the fast mode's odd word: no exception";
			EXPECT_EQ(machine.ReadLong(BUF) & 0x00FFFF00u, 0x00999900u) << "written at BUF + 1";
			return;
		}
		EXPECT_EQ(machine.ReadLong(odd + 0x3C), 1u) << "address errors";
		EXPECT_EQ(machine.ReadWord(odd + 6), 0x800Cu) << "format 8, vector 3";
		EXPECT_EQ(machine.ReadWord(odd + 8), 0x0001u) << std::hex << "SSW: a write, DFC's 1 "
		                                              << machine.ReadWord(odd + 8);
		EXPECT_EQ(machine.ReadLong(odd + 10), BUF + 1) << "fault address";
		EXPECT_EQ(machine.ReadLong(BUF), 0x12345678u) << "BUF unwritten";
	}, STE_4MB);
}

// The 68010's RTE checks the version number in its format 8 frame
// (tests/guest/frameversion010_rom.s): a bus error handler that flips the
// version bits of the first internal word or clears the word gets a format
// error from its RTE, in every CPU mode, with the bus error frame left
// whole under the format error's own; put back, that frame runs the read
// again.
TEST(GuestFrames, The68010sRteTakesAFrameOfAnotherVersionAsAFormatError)
{
	constexpr uint32_t BUF = 0x30000;
	const char *cases[] = {"version bits flipped", "internal word cleared"};
	RunInEveryMode("frameversion010_rom", {1}, false, [&](const GuestMachine &machine, int, const Mode &) {
		const uint32_t rte = machine.ReadLong(RESULTS + 0x200);
		for (uint32_t n = 0; n < std::size(cases); n++) {
			SCOPED_TRACE(cases[n]);
			const uint32_t at = RESULTS + 0x40 * n;
			EXPECT_EQ(machine.ReadLong(at + 0x1C), 1u) << "bus errors";
			EXPECT_EQ(machine.ReadWord(at + 0x24), 0x8008u) << "format 8, vector 2";
			ASSERT_EQ(machine.ReadLong(at + 0x20), 1u) << "format errors";
			EXPECT_EQ(machine.ReadWord(at + 0x06), 0x0038u) << "format 0, vector 14";
			EXPECT_EQ(machine.ReadWord(at + 0x00) & 0xFF00, 0x2700u) << "the format error's SR: the RTE's";
			EXPECT_EQ(machine.ReadLong(at + 0x02), rte) << "the format error's PC: the RTE";
			EXPECT_EQ(machine.ReadLong(at + 0x08) + 8, machine.ReadLong(at + 0x0C)) << "the bus error frame left";
			EXPECT_EQ(machine.ReadLong(at + 0x14) & 0xFFFF, 0x1234u) << "D0: the read run again at BUF";
			EXPECT_EQ(machine.ReadLong(at + 0x18), BUF) << "A0";
		}
	});
}

// The locked cycles of TAS, CAS and CAS2 (tests/guest/lockedfault_rom.s):
// a bus error on the read of the read-modify-write operand, or on its
// write once the read was answered, is marked as the processor marks a
// locked cycle, with the cycle's own direction and size, in every table
// of every model, through every memory form of TAS and CAS and both
// operands of CAS2 (its registers address or data ones, its writes made
// where both compared equal): the 68010's RM (TAS only: CAS and CAS2 are
// illegal there), the 68020/68030's RM, the 68040's LK, the 68060's LK
// (its locked write a read-modify-write, RW 11; CAS2 is its unimplemented
// integer instruction). The read of a memory-indirect operand's pointer
// is no locked cycle. CAS2 with both pointers on one long writes Du1 and
// then Du2 over it.
TEST(GuestFrames, ALockedCycleOfTasCasAndCas2IsMarkedInEveryTable)
{
	// The I/O page's copy at the top (the 68010 puts out 24 address bits).
	constexpr uint32_t BAD = 0xFFFF8E00, VECTORS = 4, ROMDATA_AT = 0x0F08;
	constexpr int BYTE = 0, WORD = 1, LONG = 2;
	enum Instruction { TAS, CAS, CAS2 };
	enum Target { AT_BAD, AT_ROMDATA, AT_VECTORS, NONE };
	struct Case {
		std::string name;
		Instruction instruction;
		int size;
		bool write;
		Target at;
		bool locked = true;
		bool from_68020 = false; // a 68020 addressing mode, not run on the 68010
	};
	std::vector<Case> cases = {
		{"TAS (An), its read", TAS, BYTE, false, AT_BAD},
		{"CAS.B (An), its read", CAS, BYTE, false, AT_BAD},
		{"CAS.W (An), its read", CAS, WORD, false, AT_BAD},
		{"CAS.L (An), its read", CAS, LONG, false, AT_BAD},
		{"CAS2.W, its first read", CAS2, WORD, false, AT_BAD},
		{"CAS2.L, its first read", CAS2, LONG, false, AT_BAD},
		{"TAS (An), its write in ROM", TAS, BYTE, true, AT_ROMDATA},
		{"CAS.L (An), its write in ROM", CAS, LONG, true, AT_ROMDATA},
		{"CAS2.W, its first write in ROM", CAS2, WORD, true, AT_ROMDATA},
	};
	const char *forms[] = {"(An)", "(An)+", "-(An)", "(d16,An)", "(d8,An,Xn)", "(xxx).W", "(xxx).L"};
	const struct {
		const char *name;
		Instruction instruction;
		int size;
	} with_forms[] = {{"TAS", TAS, BYTE}, {"CAS.B", CAS, BYTE}, {"CAS.W", CAS, WORD}, {"CAS.L", CAS, LONG}};
	for (const auto &i : with_forms)
		for (const bool write : {false, true})
			for (const char *form : forms)
				cases.push_back({std::string(i.name) + " " + form + (write ? ", its write" : ", its read"),
				                 i.instruction, i.size, write, write ? AT_VECTORS : AT_BAD});
	const Case cas2[] = {
		{"CAS2.W, its second read", CAS2, WORD, false, AT_BAD},
		{"CAS2.L, its second read", CAS2, LONG, false, AT_BAD},
		{"CAS2.W, its first write", CAS2, WORD, true, AT_VECTORS},
		{"CAS2.L, its first write", CAS2, LONG, true, AT_VECTORS},
		{"CAS2.W, its second write", CAS2, WORD, true, AT_VECTORS},
		{"CAS2.L, its second write", CAS2, LONG, true, AT_VECTORS},
		{"CAS2.L (Dn):(Dn), its first read", CAS2, LONG, false, AT_BAD},
		{"CAS2.L (Dn):(Dn), its second write", CAS2, LONG, true, AT_VECTORS},
		{"CAS2.W (An):(Dn), its second write", CAS2, WORD, true, AT_VECTORS},
		{"CAS2.L (Dn):(An), its second read", CAS2, LONG, false, AT_BAD},
		{"CAS2.W, both pointers on one long", CAS2, WORD, true, NONE},
		{"CAS2.L, both pointers on one long", CAS2, LONG, true, NONE},
		{"TAS ([bd]), its read", TAS, BYTE, false, AT_BAD, true, true},
		{"CAS.L ([bd]), its read", CAS, LONG, false, AT_BAD, true, true},
		{"TAS ([bd]), the read of its pointer", TAS, LONG, false, AT_BAD, false, true},
		{"CAS.L ([bd]), the read of its pointer", CAS, LONG, false, AT_BAD, false, true},
	};
	cases.insert(cases.end(), std::begin(cas2), std::end(cas2));
	ASSERT_EQ(cases.size(), 81u) << "the program's cases";
	// The status word or long of each model's frame for a locked cycle,
	// and its lock bit; where it and the fault address lie in the frame.
	const auto status = [](int level, const Case &c) -> uint32_t {
		const uint32_t read = c.write ? 0 : 1;
		switch (level) {
		case 1: // DF, RM, HB and BY (an even byte), RW, FC 5
			return (read ? 0x1100u : 0) | 0x0E05u;
		case 2:
		case 3: { // DF, RM, RW, SIZE, FC 5
			static constexpr uint32_t SIZE[] = {0x10, 0x20, 0};
			return 0x0385u | (read ? 0x40u : 0) | SIZE[c.size];
		}
		case 4: { // LK, RW, SIZE, TM 5
			static constexpr uint32_t SIZE[] = {0x20, 0x40, 0};
			return 0x0205u | (read ? 0x100u : 0) | SIZE[c.size];
		}
		default: { // LK, RW (read 10, the locked write 11), SIZE, TM 5, RE or WE
			static constexpr uint32_t SIZE[] = {0x00200000, 0x00400000, 0};
			return 0x02050000u | (read ? 0x01000020u : 0x01800010u) | SIZE[c.size];
		}
		}
	};
	constexpr uint32_t LOCK_BIT[] = {0, 0x0800, 0x80, 0x80, 0x0200, 0x02000000};
	struct Layout {
		uint32_t status, address;
		bool status_long;
	};
	const Layout layouts[] = {{8, 10, false}, {10, 16, false}, {10, 16, false}, {12, 20, false}, {12, 8, true}};
	for (const bool mmu : {false, true})
		RunInEveryMode(
		    "lockedfault_rom", mmu ? std::initializer_list<int>{3, 4, 5} : std::initializer_list<int>{1, 2, 3, 4, 5},
		    mmu,
		    [&](const GuestMachine &machine, int level, const Mode &) {
			    const uint32_t address[] = {level == 1 ? BAD & 0xFFFFFF : BAD, machine.ReadLong(ROMDATA_AT), VECTORS, 0};
			    const Layout &layout = layouts[level - 1];
			    for (uint32_t n = 0; n < cases.size(); n++) {
				    const Case &c = cases[n];
				    if (level == 1 && c.from_68020)
					    continue;
				    SCOPED_TRACE(c.name);
				    const uint32_t at = RESULTS + 0x80 * n;
				    const bool unimplemented = (level == 1 && c.instruction != TAS) || (level == 5 && c.instruction == CAS2);
				    if (c.at == NONE && !unimplemented) {
					    EXPECT_EQ(machine.ReadLong(at + 0x44), 0u) << "exceptions";
					    EXPECT_EQ(machine.ReadWord(at + 0x4A) & 0x1F, 0x04u) << "CCR: both equal";
					    EXPECT_EQ(machine.ReadLong(at + 0x4C), c.size == LONG ? 0x22222222u : 0x22225A5Au)
					        << "the long: Du2 written last";
					    continue;
				    }
				    EXPECT_EQ(machine.ReadLong(at + 0x44), 1u) << "exceptions";
				    const uint32_t vector = machine.ReadLong(at + 0x40);
				    if (unimplemented) {
					    EXPECT_EQ(vector, level == 1 ? 4u : 61u) << "not the model's instruction";
					    continue;
				    }
				    ASSERT_EQ(vector, 2u) << "a bus error";
				    const uint32_t got = layout.status_long ? machine.ReadLong(at + layout.status)
				                                            : machine.ReadWord(at + layout.status);
				    const uint32_t want = status(level, c) & ~(c.locked ? 0 : LOCK_BIT[level]);
				    EXPECT_EQ(got, want) << std::hex << "status " << got;
				    EXPECT_EQ(machine.ReadLong(at + layout.address), address[c.at]) << "fault address";
			    }
		    },
		    STE_IO);
}

// JSR moves the PC to its target before it pushes: when the push takes the
// bus error, the frame names the JSR and the re-run pushes the return
// address, so the subroutine returns to after the JSR, on the 68010 to the
// 68060 alike (the 68010's frame names the access, its RTE the JSR).
TEST(GuestFrames, BusErrorOfAJsrsPushRunsTheJsrAgain)
{
	constexpr uint32_t BUF = 0x30000;
	RunInEveryMode("jsrrestart_rom", {1, 2, 3, 4, 5}, false, [&](const GuestMachine &machine, int level, const Mode &) {
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 1u) << "faults";
		if (level >= 2) {
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), machine.ReadLong(RESULTS + 0x10)) << "the frame's PC is the JSR";
		}
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), BUF + 0x100 - 4) << "SP in the subroutine";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), BUF + 0x100) << "SP after the return";
	});
}

// An instruction that changed the flags or address registers before the
// access that faults runs again from its start state
// (tests/guest/restartnotes_rom.s): ADDX adds the X it started with, a
// MOVEM whose second load faults leaves the register it loaded first as it
// was, and the frame of a MOVE whose write faults holds the flags from
// before the move; each (An)+ or -(An) steps once in all. The 68020 to the
// 68060 without their MMU, in every CPU mode, on an STE with 4 MB.
TEST(GuestFrames, BusErrorRunsAgainFromTheFlagsAndRegistersTheInstructionStartedWith)
{
	constexpr uint32_t BUF = 0x30000;
	for (const int level : {2, 3, 4, 5})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(CpuName(level) + ", " + mode.name);
			GuestMachine machine;
			RunProgram(machine, "restartnotes_rom", level, mode, false, STE_4MB);
			if (testing::Test::HasFatalFailure())
				return;
			const auto at = [](uint32_t n, uint32_t offset) { return RESULTS + 0x20 * n + offset; };
			for (uint32_t n = 0; n < 3; n++)
				EXPECT_EQ(machine.ReadLong(at(n, 0)), 1u) << "faults of case " << n;
			EXPECT_EQ(machine.ReadWord(at(0, 4)) & 0x1F, 0x10u) << "ADDX: the frame's flags";
			EXPECT_EQ(machine.ReadLong(at(0, 0x08)), BUF + 0x11) << "ADDX: A0 at the fault";
			EXPECT_EQ(machine.ReadLong(at(0, 0x14)), BUF + 0x10) << "ADDX: A0 after";
			EXPECT_EQ(machine.ReadByte(RESULTS + 0x60), 0x16u) << "ADDX: 5 + $10 + X";
			EXPECT_EQ(machine.ReadLong(at(1, 0x10)), 0xA2A2A2A2u) << "MOVEM: A2 at the fault";
			EXPECT_EQ(machine.ReadLong(at(1, 0x14)), 0x22222222u) << "MOVEM: A2 after";
			EXPECT_EQ(machine.ReadLong(at(1, 0x18)), 0x33333333u) << "MOVEM: A3 after";
			EXPECT_EQ(machine.ReadWord(at(2, 4)), 0x271Fu) << "MOVE: the frame's SR";
			const uint32_t moved = machine.ReadLong(at(2, 0x08));
			EXPECT_EQ(machine.ReadLong(at(2, 0x14)), BUF + 0x80 + (moved & 0x7F) + 4) << "MOVE: A0 after";
			EXPECT_EQ(machine.ReadLong(BUF + 0x80 + (moved & 0x7F)), 0x12345678u) << "MOVE: the long written";
		}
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
		               [&](const GuestMachine &machine, int, const Mode &) {
			EXPECT_EQ(machine.ReadLong(NOFETCH), 0u) << "the user fetch ran its code";
			for (uint32_t n = 0; n < 7; n++) {
				SCOPED_TRACE(cases[n].what);
				const uint32_t at = RESULTS + 0x20 * n;
				const bool faults = (n != 4 && n != 5) || mmu;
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
			EXPECT_EQ(machine.ReadWord(rte + 0x10), 0x0700u) << "the RTE's frame's SR";
			EXPECT_EQ(machine.ReadLong(rte + 0x14), BAD + 0x50) << "the RTE's frame's PC";
			EXPECT_EQ(machine.ReadLong(rte + 0x18), 0x7000u) << "USP after the RTE";
		});
}

// The 68020/68030 read their instruction stream ahead of the instructions
// (tests/guest/fetchahead_rom.s): a bus error on a long read ahead is taken
// only when an instruction needs a word of it, so code in the last bytes of
// RAM runs, and a fault at the new PC of a jump, branch, call or return is
// the instruction's there however the PC got there: BRA.L, BSR.L (its push
// kept) and BEQ.L stack their target, and an SR write in the last bytes of
// RAM is not taken back. The frame is the same in every CPU mode, with the
// 68030's MMU and without: format B, a supervisor stage B fetch (SSW $5046),
// the address that faulted.
TEST(GuestFrames, FetchAheadFaultsAreTakenByTheInstructionThatNeedsTheWord)
{
	constexpr uint32_t RAMEND = 0x400000, BAD = 0x500000, STACK = 0x8000, RAMCODE = 0x30000;
	struct Case {
		const char *what;
		uint32_t pc;      // the frame's PC (0: no bus error)
		uint32_t address; // the fault address
		uint16_t sr;      // the frame's SR
		uint32_t d0;
		uint32_t sp;      // SP above the frame
	};
	const Case cases[] = {
		{"MOVEQ; RTS in RAM's last long", 0, 0, 0, 7, 0},
		{"four ADDQ in RAM's last 8 bytes", RAMEND, RAMEND, 0x2700, 4, STACK},
		{"RTS to the cartridge's last long", 0, 0, 0, 0, 0},
		{"BRA.L", BAD, BAD, 0x2700, 0, STACK},
		{"BSR.L", BAD, BAD, 0x2700, 0, STACK - 4},
		{"BEQ.L taken", BAD, BAD, 0x2704, 0, STACK},
		{"MOVE to SR in RAM's last 8 bytes", RAMEND, RAMEND, 0x2315, 0, STACK},
	};
	for (const bool mmu : {false, true})
		RunInEveryMode(
			"fetchahead_rom", mmu ? std::initializer_list<int>{3} : std::initializer_list<int>{2, 3}, mmu,
			[&](const GuestMachine &machine, int, const Mode &) {
				for (uint32_t n = 0; n < 7; n++) {
					const Case &c = cases[n];
					SCOPED_TRACE(c.what);
					const uint32_t at = RESULTS + 0x40 * n;
					EXPECT_EQ(machine.ReadLong(at + 0x0C), c.pc != 0 ? 1u : 0u) << "bus errors";
					EXPECT_EQ(machine.ReadLong(at + 0x18), c.d0) << "D0";
					if (c.pc == 0)
						continue;
					EXPECT_EQ(machine.ReadWord(at), 0xB008u) << "format B, vector 2";
					const uint16_t ssw = machine.ReadWord(at + 2);
					EXPECT_EQ(ssw & 0x5177, 0x5046) << std::hex << "SSW " << ssw;
					EXPECT_EQ(machine.ReadLong(at + 4), c.address) << "fault address";
					EXPECT_EQ(machine.ReadLong(at + 8), c.address) << "stage B address";
					EXPECT_EQ(machine.ReadWord(at + 0x10), c.sr) << "the frame's SR";
					EXPECT_EQ(machine.ReadLong(at + 0x14), c.pc) << "the frame's PC";
					EXPECT_EQ(machine.ReadLong(at + 0x1C), c.sp) << "SP above the frame";
				}
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x40 * 4 + 0x20), RAMCODE + 0x16) << "BSR.L's return address";
				const uint32_t line_f = RESULTS + 0x40 * 2;
				EXPECT_EQ(machine.ReadLong(line_f + 0x24), 1u) << "line-F exceptions at the cartridge's end";
				EXPECT_EQ(machine.ReadWord(line_f), 0x002Cu) << "format 0, vector 11";
				EXPECT_EQ(machine.ReadLong(line_f + 0x14), 0xFBFFFCu) << "the line-F frame's PC";
			},
			STE_4MB);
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

// Nothing answers on a 32-bit map from 16 MB up to the copy of the low 16
// MB at $FF000000 (tests/guest/farbus_rom.s): JMP, JSR, RTS, RTE and BRA.L
// to $80000000 take the bus error of the fetch there (the first four with
// the target as the frame's PC), and reads and writes there and in the TT's VME window
// take the bus error of the access, on the TT, the Falcon and a 32-bit STE,
// with their 68030 or a 68040, in every CPU mode and with the MMU. The CPU
// used to run the zeros there as ORI.B #0,D0 and print a line for each
// long it read; every such message is throttled now: of the program's 208
// bus errors 50 are reported, then one line says the rest are not.
TEST(GuestFrames, NothingAnswersAboveTheTtRamSpace)
{
	constexpr uint32_t FAR = 0x80000000;
	const uint32_t data_address[4] = {FAR, 0xFE000001, 0xFEFFFFFE, 0xC0000000};
	for (const Board &board : {TT_NO_TTRAM, FALCON, STE})
		for (const int level : {3, 4})
			for (const bool mmu : {false, true})
				for (const Mode &mode : MODES) {
					SCOPED_TRACE(std::string(board.name) + ", " + CpuName(level) + (mmu ? " with MMU, " : ", ") +
					             mode.name);
					GuestMachine machine;
					testing::internal::CaptureStderr();
					RunProgram(machine, "farbus_rom", level, mode, mmu, board);
					const std::string err = testing::internal::GetCapturedStderr();
					if (testing::Test::HasFatalFailure())
						return;
					for (uint32_t n = 0; n < 9; n++) {
						SCOPED_TRACE(n);
						const uint32_t at = RESULTS + 0x20 * n;
						EXPECT_EQ(machine.ReadLong(at + 0x0C), n == 8 ? 200u : 1u) << "faults";
						EXPECT_EQ(machine.ReadWord(at) & 0x0FFF, 0x008u) << "vector 2";
						if (n < 4) {
							EXPECT_EQ(machine.ReadLong(at + 0x04), FAR) << "the frame's PC";
						} else if (n >= 5 && level == 3) {
							EXPECT_EQ(machine.ReadLong(at + 0x08), data_address[n - 5]) << "fault address";
						}
					}
					EXPECT_EQ(TestData_Count(err, "Illegal lget"), 0u) << err.substr(0, 3000);
					EXPECT_EQ(TestData_Count(err, "M68000 Bus Error"), 50u) << err.substr(0, 2000);
					EXPECT_EQ(TestData_Count(err, "Suppressing further reports of bus errors.\n"), 1u);
					EXPECT_EQ(TestData_Count(err, "Suppressing further messages about illegal memory accesses.\n"), 1u);
				}
}

// The same program run by the emulator from its command line on the TT and
// the Falcon with 32-bit addressing and a 32-bit STE, in every CPU mode and
// with the MMU: it takes its 208 bus errors and ends the emulator with that
// number through the Native Features, its output a few lines long. A
// snapshot of the program's end given $80000000 as its PC, restored in a new
// process, takes one bus error more there (209).
TEST(GuestFrames, TheRunningMachineFaultsAboveTheTtRamSpace)
{
	const std::string dir = TestData_ScratchDir("farbus");
	const std::string rom = dir + "/rom.img";
	ASSERT_TRUE(Guest_WriteRomImage("farbus_rom", rom));
	const char *const machines[] = {"--machine tt --addr24 off", "--machine falcon --addr24 off",
	                                "--machine ste --cpulevel 3 --addr24 off"};
	const char *const modes[] = {"--compatible off --cpu-exact off", "--compatible on --cpu-exact off",
	                             "--compatible on --cpu-exact on", "--compatible on --cpu-exact off --mmu on"};
	for (const char *machine : machines)
		for (const char *mode : modes) {
			SCOPED_TRACE(std::string(machine) + " " + mode);
			EXPECT_EQ(TestData_RunDovrin(dir, std::string(machine) + " " + mode +
			                                      " --natfeats on --fast-forward on --sound off --run-vbls 100",
			                             "", rom),
			          208);
			const std::string out = TestData_ReadText(dir + "/out.txt");
			EXPECT_LT(out.size(), 16384u) << out.substr(0, 2000);
			EXPECT_EQ(TestData_Count(out, "M68000 Bus Error"), 50u) << out.substr(0, 2000);
		}

	const std::string state = dir + "/end.sav", far_state = dir + "/far.sav";
	{
		// Booted from the image in `dir`, which the snapshot names.
		GuestMachine machine;
		machine.Cfg().System.nModelType = MACHINE_TT;
		machine.Cfg().System.nCpuLevel = 3;
		machine.Cfg().System.bAddressSpace24 = false;
		ASSERT_TRUE(machine.BootTos(rom));
		machine.RunVbls(4);
		ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
		MemorySnapShot_SaveFile(state.c_str(), false);
		ASSERT_FALSE(MemorySnapShot_HasFailed());
	}
	ASSERT_TRUE(TestSnapshot_WriteWithPc(state, far_state, 68030, 0x80000000));
	EXPECT_EQ(TestData_RunDovrin(dir, "--memstate '" + far_state + "' --natfeats on --fast-forward on --run-vbls 100",
	                             "", rom),
	          209)
	    << TestData_ReadText(dir + "/out.txt").substr(0, 2000);
}

// An instruction whose extension word lies past the end of the ROM
// (tests/guest/extfetch_rom.s), in every CPU mode, with the MMU or without
// it: the 68060 names the instruction and marks the fetch that faulted as
// a later one of it than its opcode's (MA); a fault on the opcode's own
// fetch has MA clear. The 68040 names the long that faulted.
TEST(GuestFrames, AFetchFaultPastTheOpcodeOfThe68060IsMarkedMisaligned)
{
	constexpr uint32_t ROM_END = 0xF00000;
	for (const bool mmu : {false, true})
		RunInEveryMode("extfetch_rom", {4, 5}, mmu, [&](const GuestMachine &machine, int level, const Mode &) {
			for (uint32_t n = 0; n < 2; n++) {
				SCOPED_TRACE(n == 0 ? "the extension word past the end" : "the opcode past the end");
				const uint32_t at = RESULTS + 0x20 * n;
				const uint32_t instruction = n == 0 ? ROM_END - 2 : ROM_END;
				EXPECT_EQ(machine.ReadLong(at + 0x14), 1u) << "faults";
				EXPECT_EQ(machine.ReadLong(at + 0x04), instruction) << "the frame's PC";
				if (level == 4) {
					EXPECT_EQ(machine.ReadLong(at + 0x0C) >> 16, 0x0106u) << "SSW";
					EXPECT_EQ(machine.ReadLong(at + 0x10), ROM_END) << "fault address";
				} else {
					const uint32_t fslw = machine.ReadLong(at + 0x0C);
					EXPECT_EQ(fslw, n == 0 ? 0x09068020u : 0x01068020u) << std::hex << "FSLW " << fslw;
					EXPECT_EQ(machine.ReadLong(at + 0x08), instruction) << "fault address";
				}
			}
		});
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

// Code in the last long of TT RAM on the TT (tests/guest/holeedge_rom.s),
// whose stream the 68020 to the 68060 read ahead past the end: a call of
// MOVEQ #7,D0 and RTS there returns with D0 7, and NOP; BRA.S * there loops
// until the VBL handler moves it on, with no bus error taken. A fault held
// and never taken is not reported: neither the CPU's "M68000 Bus Error"
// line nor the memory's illegal access line appears, in any CPU mode.
TEST(GuestFrames, CodeInTheLastLongOfTtRamRunsAndItsHeldFaultIsNotReported)
{
	constexpr uint32_t TTEND = 0x01400000;
	const Board tt = {"TT with 4 MB TT RAM", MACHINE_TT, 0, 0xFFFFFFFF, 0, 4};
	for (const bool mmu : {false, true})
		for (const int level : {2, 3, 4, 5})
			for (const Mode &mode : MODES) {
				if (mmu && level == 2)
					continue;
				SCOPED_TRACE(CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name);
				GuestMachine machine;
				testing::internal::CaptureStderr();
				RunProgram(machine, "holeedge_rom", level, mode, mmu, tt);
				const std::string err = testing::internal::GetCapturedStderr();
				if (testing::Test::HasFatalFailure())
					return;
				EXPECT_EQ(machine.ReadLong(RESULTS), 0u) << "bus errors";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), 7u) << "D0 after the call";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), 2u) << "frames in the loop";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), TTEND - 2) << "the loop's PC";
				EXPECT_EQ(TestData_Count(err, "Bus Error"), 0u) << err.substr(0, 2000);
				EXPECT_EQ(TestData_Count(err, "Bus error"), 0u) << err.substr(0, 2000);
			}
}


// The frame at `at` of a bus error in one bus cycle of an access that the
// CPU made in several: on the 68000 to the 68030 the cycle's own address,
// the 68020/68030's SIZE the bytes left there; on the 68040 and the 68060
// the access's start, MA when a later part than the first faulted, SIZE
// the part's (a byte or a word). A supervisor data access (FC 5).
struct SplitFault {
	bool write;
	uint32_t start;      // the access's first byte
	uint32_t cycle;      // the address of the cycle that faulted
	uint32_t bytes_left; // there, with dynamic bus sizing
	uint32_t part;       // the bytes of the 68040/68060's part there
	uint32_t decoded = 0xFFFFFFFF; // the address bits compared
};

void ExpectSplitFault(const GuestMachine &machine, uint32_t at, int level, const SplitFault &f)
{
	const auto word = [&](uint32_t offset) -> uint32_t { return machine.ReadWord(at + offset); };
	const auto dword = [&](uint32_t offset) { return machine.ReadLong(at + offset); };
	const uint32_t rw = f.write ? 0 : 1;
	const bool later = f.cycle != f.start;
	uint32_t address = 0, status = 0, expected = 0;
	if (level == 0) {
		// R/W, I/N clear, FC 5
		address = dword(2);
		status = word(0) & 0x1F;
		expected = rw << 4 | 5;
	} else if (level == 1) {
		EXPECT_EQ(word(6), 0x8008u) << "format 8";
		address = dword(10);
		status = word(8);
		expected = (f.write ? 0x0005 : 0x1105);
	} else if (level <= 3) {
		EXPECT_EQ(word(6), 0xB008u) << "format B";
		address = dword(16);
		status = word(10);
		// DF (and the data fault's bit 9), RW, SIZE the bytes left, FC 5
		expected = 0x0305 | rw << 6 | (f.bytes_left & 3) << 4;
	} else if (level == 4) {
		EXPECT_EQ(word(6), 0x7008u) << "format 7";
		address = dword(20);
		status = word(12);
		// MA, RW, SIZE 01 byte or 10 word, TM 5
		expected = (later ? 0x0800 : 0) | rw << 8 | (f.part == 1 ? 0x20 : 0x40) | 5;
	} else {
		EXPECT_EQ(word(6), 0x4008u) << "format 4";
		address = dword(8);
		status = dword(12);
		// MA, RW 10 or 01, SIZE 01 byte or 10 word, TM 5, RE or WE
		expected = (later ? 0x08000000 : 0) | (f.write ? 0x00800010 : 0x01000020) |
		           (f.part == 1 ? 0x00200000 : 0x00400000) | 0x00050000;
	}
	EXPECT_EQ(address & f.decoded, (level >= 4 ? f.start : f.cycle) & f.decoded)
		<< std::hex << "fault address " << address;
	EXPECT_EQ(status, expected) << std::hex << "status " << status;
}

// A long, or on the 68020 and later a misaligned word or long, that starts
// in memory and ends in the hole after it (tests/guest/straddle_rom.s):
// the bus cycle that reaches the hole takes the bus error, with the hole's
// first address in the frame, and the cycles before it are done: a write
// leaves its first part in memory. The 68000 and the 68010 make a long in
// two word cycles; the 68020 and the 68030 size their cycles dynamically,
// the one at the hole telling the bytes left (SIZE); the 68040 and the
// 68060 split the access into aligned cycles, the one at the hole a byte
// or a word. At the end of 4 MB and of 1 MB of ST RAM on the STE, where the
// ROM also meets the hole after it at $F00000, and at the end of 4 MB of TT
// RAM on the TT; in every CPU mode, with the MMU and without, and on the
// 68030 with its data cache on too.
struct StraddleCase {
	const char *what;
	bool write;
	uint32_t before;     // the access's bytes before the hole
	uint32_t bytes_left; // at the hole, with dynamic bus sizing
	uint32_t part;       // the bytes of the 68040/68060's part at the hole
	uint32_t kept;       // the long before the hole afterwards
};
constexpr StraddleCase STRADDLE_CASES[] = {
	{"long read at H-2", false, 2, 2, 2, 0x11223344},
	{"long write at H-2", true, 2, 2, 2, 0x1122A1B2},
	{"long read at the ROM's end - 2", false, 2, 2, 2, 0x11223344},
	{"long read at H-1", false, 1, 3, 2, 0x11223344},
	{"long write at H-1", true, 1, 3, 2, 0x112233A1},
	{"long read at H-3", false, 3, 1, 1, 0x11223344},
	{"long write at H-3", true, 3, 1, 1, 0x11A1B2C3},
	{"word read at H-1", false, 1, 1, 1, 0x11223344},
	{"word write at H-1", true, 1, 1, 1, 0x112233C3},
};

void RunStraddles(const Board &board, uint32_t edge, uint32_t device, std::initializer_list<int> levels,
                  uint32_t cacr = 0)
{
	constexpr uint32_t EDGE = 0x0F10, MISALIGNED = 0x0F14, DEVICE = 0x0F18, CACHE = 0x0F1C;
	for (const int level : levels)
		for (const bool mmu : {false, true})
			for (const Mode &mode : MODES) {
				if (mmu && level < 3)
					continue;
				SCOPED_TRACE(std::string(board.name) + ", " + CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name);
				GuestMachine machine;
				RunProgram(machine, "straddle_rom", level, mode, mmu, board,
				           {{EDGE, edge}, {MISALIGNED, level >= 2 ? 1u : 0u}, {DEVICE, device}, {CACHE, cacr}});
				if (testing::Test::HasFatalFailure())
					return;
				const uint32_t cases = level >= 2 ? 9 : 3;
				for (uint32_t n = 0; n < cases; n++) {
					const StraddleCase &c = STRADDLE_CASES[n];
					if (n == 2 && device == 0)
						continue;
					SCOPED_TRACE(c.what);
					const uint32_t at = RESULTS + 0x40 * n;
					EXPECT_EQ(machine.ReadLong(at + 0x3C), 1u) << "bus errors";
					EXPECT_EQ(machine.ReadLong(at + 0x34), c.kept) << std::hex << "the long before the hole";
					// The cycle at the hole; on the 68040/68060 the access's start.
					const uint32_t hole = n == 2 ? device : edge;
					ExpectSplitFault(machine, at, level, {c.write, hole - c.before, hole, c.bytes_left, c.part});
				}
			}
}

TEST(GuestFrames, AnAccessIntoTheHoleAfterStRamFaultsAtTheHole)
{
	RunStraddles(STE_4MB, 0x400000, 0xF00000, {0, 1, 2, 3, 4, 5});
	constexpr Board STE_8MB = {"STE, 8 MB", MACHINE_STE, 0, 0xFFFFFFFF, 8};
	RunStraddles(STE_8MB, 0x800000, 0, {0, 1, 2, 3, 4, 5});
	// The 68030's data cache on: a misaligned read runs on into the hole.
	RunStraddles(STE_4MB, 0x400000, 0, {3}, 0x0100);
}

TEST(GuestFrames, AnAccessIntoTheHoleAfterTtRamFaultsAtTheHole)
{
	constexpr Board TT_4MB = {"TT, 4 MB TT RAM", MACHINE_TT, 0, 0xFFFFFFFF, 0, 4};
	RunStraddles(TT_4MB, 0x01400000, 0, {2, 3, 4, 5});
}

// Bus errors in the I/O page on the TT's and the Falcon's 32-bit map, where
// the page answers at $00FF8000 and again at $FFFF8000
// (tests/guest/topmirror_rom.s): the frame names the address the CPU put on
// the bus, not the 24 bits the registers decode, and a long at $FFFFFFFE
// whose first part faults is not marked as faulting in a later part (MA
// clear on the 68040 and the 68060). The 68020 to the 68060, in every CPU
// mode, with the MMU and without.
TEST(GuestFrames, ABusErrorInTheTopIoMirrorNamesTheAddressOnTheBus)
{
	struct TopCase {
		const char *what;
		uint32_t address;
		bool write;
		uint32_t size; // the SIZE field of the 68020 to the 68040 (0 long, 1 byte, 2 word)
	};
	constexpr TopCase CASES[] = {
		{"word read at $FFFF8E10", 0xFFFF8E10, false, 2},
		{"word write at $FFFF8E10", 0xFFFF8E10, true, 2},
		{"word read at $00FF8E10", 0x00FF8E10, false, 2},
		{"long read at $FFFFFFFE", 0xFFFFFFFE, false, 0},
		{"long write at $FFFFFFFE", 0xFFFFFFFE, true, 0},
		{"byte write the DMA refuses at $FFFF8604", 0xFFFF8604, true, 1},
	};
	for (const Board &board : {TT_NO_TTRAM, FALCON})
		for (const bool mmu : {false, true})
			RunInEveryMode(
				"topmirror_rom", {2, 3, 4, 5}, mmu,
				[&](const GuestMachine &machine, int level, const Mode &) {
					for (uint32_t n = 0; n < std::size(CASES); n++) {
						const TopCase &c = CASES[n];
						SCOPED_TRACE(c.what);
						const uint32_t at = RESULTS + 0x40 * n;
						const uint32_t rw = c.write ? 0 : 1;
						EXPECT_EQ(machine.ReadLong(at + 0x3C), 1u) << "bus errors";
						uint32_t address = 0, status = 0, expected = 0;
						if (level <= 3) {
							EXPECT_EQ(machine.ReadWord(at + 6), 0xB008u) << "format B";
							address = machine.ReadLong(at + 16);
							status = machine.ReadWord(at + 10);
							// DF, RW, SIZE the access's, FC 5
							expected = 0x0305 | rw << 6 | c.size << 4;
						} else if (level == 4) {
							EXPECT_EQ(machine.ReadWord(at + 6), 0x7008u) << "format 7";
							address = machine.ReadLong(at + 20);
							status = machine.ReadWord(at + 12);
							// RW, SIZE (a long's first part a word), TM 5; MA clear
							expected = rw << 8 | (c.size == 1 ? 0x20 : 0x40) | 5;
						} else {
							EXPECT_EQ(machine.ReadWord(at + 6), 0x4008u) << "format 4";
							address = machine.ReadLong(at + 8);
							status = machine.ReadLong(at + 12);
							// RW 10 or 01, SIZE as the 68040's, TM 5, RE or WE; MA clear
							expected = (c.write ? 0x00800010 : 0x01000020) | (c.size == 1 ? 0x00200000 : 0x00400000) |
							           0x00050000;
						}
						EXPECT_EQ(address, c.address) << std::hex << "fault address " << address;
						EXPECT_EQ(status, expected) << std::hex << "status " << status;
					}
				},
				board, [mmu](int level, const Mode &) { return mmu && level == 2; });
}

// Instruction fetches of the 68040 and the 68060 that fault
// (tests/guest/jumpfetch_rom.s): at a jump's, call's or return's target in
// a hole (after ST RAM on the STE, at 16 MB on the TT without TT RAM, an
// unused word of the I/O page's copy at $FFFF8E14 on the TT and the Falcon),
// also where the line the fetch reads begins with other longs (H+4, and
// $FFFF8E10 before the I/O word), the opcode's own fetch faults: the 68060 names the instruction with MA clear, the
// 68040 the long its fetch needed. An extension long that runs into the
// hole after RAM (ORI.L at H-4) faults on a later fetch than the opcode's:
// the 68060 names the instruction with MA set, the 68040 the long at H with
// MA clear; where H-4 itself lies in the hole the opcode's fetch faults
// there. One rule in every CPU mode, with the MMU and without, with the
// instruction cache on and off.
TEST(GuestFrames, AFetchFaultIsNamedByTheFetchThatFaultedInEveryTable)
{
	constexpr uint32_t EDGE = 0x0F10, PLANT = 0x0F14, CACHE = 0x0F1C;
	struct Hole {
		Board board;
		uint32_t edge;
		bool ram_before;
	};
	const Hole holes[] = {{STE_4MB, 0x400000, true},
	                      {TT_NO_TTRAM, 0x01000000, false},
	                      {TT_NO_TTRAM, 0xFFFF8E14, false},
	                      {FALCON, 0xFFFF8E14, false}};
	const char *const cases[] = {"JMP 4(A4)", "JSR 4(A4)", "JMP (A3)", "RTS", "ORI.L at H-4", "JMP 2(A3)", "JMP 4(A3)"};
	const uint32_t targets[] = {0, 0, 0, 0, static_cast<uint32_t>(-4), 2, 4}; // from H
	for (const Hole &hole : holes)
		for (const uint32_t cacr : {0u, 0x80008000u})
			for (const bool mmu : {false, true})
				for (const int level : {4, 5})
					for (const Mode &mode : MODES) {
						char edge[12];
						snprintf(edge, sizeof edge, "$%X", hole.edge);
						SCOPED_TRACE(std::string(hole.board.name) + " at " + edge + ", " +
						             CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name +
						             (cacr != 0 ? ", cache on" : ", cache off"));
						GuestMachine machine;
						RunProgram(machine, "jumpfetch_rom", level, mode, mmu, hole.board,
						           {{EDGE, hole.edge}, {PLANT, hole.ram_before ? 1u : 0u}, {CACHE, cacr}});
						if (testing::Test::HasFatalFailure())
							return;
						const uint32_t h = hole.edge;
						for (uint32_t n = 0; n < std::size(cases); n++) {
							SCOPED_TRACE(cases[n]);
							const uint32_t at = RESULTS + 0x20 * n;
							const bool later_fetch = n == 4 && hole.ram_before;
							const uint32_t instruction = h + targets[n];
							const uint32_t fetched = later_fetch ? h : instruction & ~3u;
							EXPECT_EQ(machine.ReadLong(at + 0x14), 1u) << "faults";
							EXPECT_EQ(machine.ReadLong(at + 0x04), instruction) << "the frame's PC";
							if (level == 4) {
								EXPECT_EQ(machine.ReadLong(at + 0x0C) >> 16, 0x0106u) << "SSW";
								EXPECT_EQ(machine.ReadLong(at + 0x10), fetched) << "fault address";
							} else {
								const uint32_t fslw = machine.ReadLong(at + 0x0C);
								EXPECT_EQ(fslw, later_fetch ? 0x09068020u : 0x01068020u) << std::hex << "FSLW " << fslw;
								EXPECT_EQ(machine.ReadLong(at + 0x08), instruction) << "fault address";
							}
						}
					}
}

// Accesses in the I/O page that the CPU makes in more than one bus cycle,
// over registers and bytes where nothing answers (tests/guest/iocycles_rom.s):
// each cycle is judged by itself, so the cycle that reaches the unmapped
// word takes the bus error with its own address, and the cycles after it
// are not made: a write whose first word is unmapped leaves the register
// after it as it was, a read gives no value. The 68000 and the 68010 make
// a long in two word cycles; the 68020 and the 68030 size their cycles
// dynamically on the 16-bit port, the one that faults telling the bytes
// left; the 68040 and the 68060 split a misaligned access into its parts (a
// fault in a later one names the access's start, with MA) and make an
// aligned long in one cycle, which faults only when all of it is unmapped.
// The 68020 to the 68060 make a long at an odd address a byte, a word and
// a byte. A word cycle with one byte that answers (the MFP's odd bytes, a
// register beside the ST's unmapped $FF8208) answers. On the STE, the ST
// (odd longs with their first, second or fourth byte alone unmapped; no
// map has one with the third alone), the TT and the Falcon, whose
// STE-compatible decoding makes the unused word before its palette
// answer, and in the I/O page's top
// mirror (its fault address the one on the bus); in every CPU mode, with
// the MMU and without, and with the 68030's data cache and the 68040/68060's
// caches on.
struct IoCycleCase {
	const char *what;
	uint32_t kind;       // the program's: 0 long read, 1 long write, 2 word read, 3 word write
	uint32_t address;
	uint32_t fault;      // the cycle at the unmapped bytes; 0: none faults
	uint32_t bytes_left; // there, with dynamic bus sizing
	uint32_t part;       // the 68040/68060's part there; 0: an aligned long that answers
	uint32_t probe;      // a register the access must leave alone (0: none)
	uint32_t after = 0;  // or the long it holds after the case, a cycle before the fault written
};

// Runs an I/O cycles program (iocycles_rom.s, widthcycles_rom.s) on each
// CPU level of `levels` in every mode, the MMU on or off: `cases(level)`
// gives the longs that store its cases, and `check(machine, level)` looks
// at each machine that reached the program's end. `strict`: on the
// Falcon, its STE-compatible decoding off; else on. `cacr`: the CACR the
// program sets first (0: left alone).
template <typename Cases, typename Check>
void RunIoProgram(const char *rom, const Board &board, std::initializer_list<int> levels, bool strict, uint32_t cacr,
                  Cases cases, Check check)
{
	constexpr uint32_t STRICT = 0x0F0C, CACHE = 0x0F10;
	const uint32_t decoding = strict ? 1u : board.model == MACHINE_FALCON ? 0xFFFFFFFFu : 0u;
	for (const int level : levels)
		for (const bool mmu : {false, true})
			for (const Mode &mode : MODES) {
				if (mmu && level < 3)
					continue;
				SCOPED_TRACE(std::string(board.name) + (strict ? " (STE decoding off), " : ", ") + CpuName(level) +
				             (mmu ? " with MMU, " : ", ") + mode.name + (cacr != 0 ? ", caches on" : ""));
				std::vector<std::pair<uint32_t, uint32_t>> stores = {{STRICT, decoding}, {CACHE, cacr}};
				const std::vector<std::pair<uint32_t, uint32_t>> case_stores = cases(level);
				stores.insert(stores.end(), case_stores.begin(), case_stores.end());
				GuestMachine machine;
				RunProgram(machine, rom, level, mode, mmu, board, stores);
				if (testing::Test::HasFatalFailure())
					return;
				check(machine, level);
			}
}

void RunIoCycles(const Board &board, std::initializer_list<IoCycleCase> cases, std::initializer_list<int> levels,
                 bool strict = false, uint32_t cacr = 0)
{
	constexpr uint32_t CASES = 0x0E00, PRESET = 0x01230456;
	// Misaligned accesses only where the CPU makes them.
	const auto run_at = [&](int level) {
		std::vector<IoCycleCase> run;
		for (const IoCycleCase &c : cases)
			if (level >= 2 || (c.address & 1) == 0)
				run.push_back(c);
		return run;
	};
	RunIoProgram(
		"iocycles_rom", board, levels, strict, cacr,
		[&](int level) {
			const std::vector<IoCycleCase> run = run_at(level);
			std::vector<std::pair<uint32_t, uint32_t>> stores;
			for (uint32_t n = 0; n < run.size(); n++) {
				const uint32_t at = CASES + 16 * n;
				stores.insert(stores.end(), {{at, run[n].kind}, {at + 4, run[n].address}, {at + 8, run[n].probe},
				                             {at + 12, PRESET}});
			}
			stores.push_back({CASES + 16 * static_cast<uint32_t>(run.size()), 0xFFFFFFFF});
			return stores;
		},
		[&](const GuestMachine &machine, int level) {
			const std::vector<IoCycleCase> run = run_at(level);
			for (uint32_t n = 0; n < run.size(); n++) {
				const IoCycleCase &c = run[n];
				SCOPED_TRACE(c.what);
				const uint32_t at = RESULTS + 0x40 * n;
				const bool faults = c.fault != 0 && (level < 4 || c.part != 0);
				EXPECT_EQ(machine.ReadLong(at + 0x3C), faults ? 1u : 0u) << "bus errors";
				if (!faults)
					continue;
				const bool write = c.kind & 1;
				if (!write) {
					EXPECT_EQ(machine.ReadLong(at + 0x30), 0u) << std::hex << "D0 after the read";
				}
				if (c.probe != 0) {
					EXPECT_EQ(machine.ReadLong(at + 0x38), c.after != 0 ? c.after : machine.ReadLong(at + 0x34))
						<< std::hex << "the registers at $" << c.probe;
				}
				// (The 68000 and the 68010 put out 24 address bits.)
				const uint32_t decoded = level <= 1 && c.address >= 0x01000000 ? 0x00FFFFFF : 0xFFFFFFFF;
				ExpectSplitFault(machine, at, level, {write, c.address, c.fault, c.bytes_left, c.part, decoded});
			}
		});
}

TEST(GuestFrames, AnIoAccessOverAnUnmappedWordFaultsInTheCycleThatReachesIt)
{
	constexpr uint32_t PALETTE0 = 0xFF8240, HALFTONE0 = 0xFF8A00;
	const std::initializer_list<IoCycleCase> ste = {
			    {"long write at $FF823E: unmapped, then palette 0", 1, 0xFF823E, 0xFF823E, 4, 2, PALETTE0},
			    {"long read at $FF800E: void, then unmapped", 0, 0xFF800E, 0xFF8010, 2, 2, 0},
			    {"long read at $FF89FE: unmapped, then halftone 0", 0, 0xFF89FE, 0xFF89FE, 4, 2, 0},
			    {"long write at $FF89FE: unmapped, then halftone 0", 1, 0xFF89FE, 0xFF89FE, 4, 2, HALFTONE0},
			    {"long read at $FF8A3E: the blitter's last word, then unmapped", 0, 0xFF8A3E, 0xFF8A40, 2, 2, 0},
			    {"long write at $FF8A3E: the blitter's last word, then unmapped", 1, 0xFF8A3E, 0xFF8A40, 2, 2, 0},
			    {"aligned long read at $FF9000: void, then unmapped", 0, 0xFF9000, 0xFF9002, 2, 0, 0},
			    {"long read at $FFFA00: words of the MFP's odd bytes", 0, 0xFFFA00, 0, 0, 0, 0},
			    {"word write at $FF89FF: unmapped, then halftone 0", 3, 0xFF89FF, 0xFF89FF, 2, 1, HALFTONE0},
			    {"word read at $FF8A3F: void, then unmapped", 2, 0xFF8A3F, 0xFF8A40, 1, 1, 0},
			    {"long read at $FF8A3F: void, then unmapped", 0, 0xFF8A3F, 0xFF8A40, 3, 2, 0},
			    {"long write at $FF823F: unmapped, then palette 0", 1, 0xFF823F, 0xFF823F, 4, 1, PALETTE0},
			    {"long write at $FFFF823E, the top mirror", 1, 0xFFFF823E, 0xFFFF823E, 4, 2, PALETTE0},
			    {"long read at $FFFF800E, the top mirror", 0, 0xFFFF800E, 0xFFFF8010, 2, 2, 0},
	};
	RunIoCycles(STE, ste, {0, 1, 2, 3, 4, 5});
	RunIoCycles(STE, ste, {3}, false, 0x0100);
	RunIoCycles(STE, ste, {4, 5}, false, 0x80008000);
	// Odd longs on the ST with one byte alone unmapped: a byte, a word and a
	// byte, so the first or the last byte faults in its own cycle (the
	// 68020/68030 telling 4 bytes left or 1, the 68040/68060 naming the
	// start with MA after the first), and a middle one answers with the
	// word cycle it shares with a register.
	constexpr Board ST = {"ST", MACHINE_ST, 0, 0xFFFFFFFF};
	RunIoCycles(ST,
	            {
			    {"long read at $FF823F: unmapped, then palette 0", 0, 0xFF823F, 0xFF823F, 4, 1, 0},
			    {"long write at $FF823F: unmapped, then palette 0", 1, 0xFF823F, 0xFF823F, 4, 1, PALETTE0},
			    {"long read at $FF8207: only $FF8208 unmapped", 0, 0xFF8207, 0, 0, 0, 0},
			    {"long write at $FF8207: only $FF8208 unmapped", 1, 0xFF8207, 0, 0, 0, 0},
			    {"long read at $FF8209: only $FF820C unmapped", 0, 0xFF8209, 0xFF820C, 1, 1, 0},
			    {"long write at $FF8209: only $FF820C unmapped", 1, 0xFF8209, 0xFF820C, 1, 1, 0},
		    },
	            {2, 3, 4, 5});
	constexpr Board TT = {"TT", MACHINE_TT, 0, 0xFFFFFFFF};
	constexpr uint32_t TT_PALETTE0 = 0xFF8400;
	RunIoCycles(TT,
	            {
			    {"long write at $FF83FE: unmapped, then TT palette 0", 1, 0xFF83FE, 0xFF83FE, 4, 2, TT_PALETTE0},
			    {"long read at $FF83FE: unmapped, then TT palette 0", 0, 0xFF83FE, 0xFF83FE, 4, 2, 0},
			    {"word write at $FF83FF: unmapped, then TT palette 0", 3, 0xFF83FF, 0xFF83FF, 2, 1, TT_PALETTE0},
			    {"long write at $FF85FE: TT palette 255, then unmapped", 1, 0xFF85FE, 0xFF8600, 2, 2, 0xFF85FC,
			     0x01230777},
			    {"long write at $FFFF83FE, the top mirror", 1, 0xFFFF83FE, 0xFFFF83FE, 4, 2, TT_PALETTE0},
			    {"long read at $FFFF83FE, the top mirror", 0, 0xFFFF83FE, 0xFFFF83FE, 4, 2, 0},
		    },
	            {2, 3, 4, 5});
	// (The bus control bit survives the machine: the last run leaves it clear.)
	constexpr uint32_t FALCON_PALETTE0 = 0xFF9800;
	for (const bool strict : {true, false})
		RunIoCycles(FALCON,
		            {
				    {"long write at $FF97FE: unused, then palette 0", 1, 0xFF97FE, strict ? 0xFF97FEu : 0u, 4, 2,
				     FALCON_PALETTE0},
				    {"long read at $FF8A3E: the blitter's last word, then unmapped", 0, 0xFF8A3E, 0xFF8A40, 2, 2, 0},
			    },
		            {2, 3, 4, 5}, strict);
}

// Accesses in the I/O page over registers that refuse a width
// (tests/guest/widthcycles_rom.s): the DMA chip's word registers at
// $FF8604 and $FF8606 refuse byte writes, and byte reads except on the
// Falcon; the Falcon's byte-only and word-only registers refuse the other
// widths, and every access with its STE-compatible decoding off. An
// access the CPU makes in several bus cycles is judged cycle by cycle, as
// the same cycle made alone by a MOVE.B or MOVE.W at its address is: it
// faults in the first of them that faults alone, with that cycle's frame
// (ExpectSplitFault), and completes where none does. MOVE, MOVES, CMPM and
// BFEXTU alike; on the ST, Mega ST, STE, Mega STE, TT and Falcon, in every
// CPU mode, with the MMU and without, and with the 68030's data cache and
// the 68040/68060's caches on.
struct WidthAccess {
	uint32_t kind; // the program's: 0-5 MOVE.L, .W, .B read and write, 6/7 MOVES.L, 8 CMPM.L, 9 BFEXTU
	uint32_t address;
};

// The bus cycles (address, bytes) the CPU at `level` makes an access in;
// none when it makes it in one, or cannot make it (a misaligned access on
// the 68000/68010).
std::vector<std::pair<uint32_t, uint32_t>> CpuCycles(int level, uint32_t address, uint32_t size)
{
	const bool splits = level <= 1   ? size == 4 && !(address & 1)
	                    : level <= 3 ? size == 4 || (address & 1)
	                                 : (address & (size - 1)) != 0;
	std::vector<std::pair<uint32_t, uint32_t>> cycles;
	for (uint32_t done = 0; splits && done < size;) {
		const uint32_t bytes = ((address + done) & 1) || size - done == 1 ? 1 : 2;
		cycles.push_back({address + done, bytes});
		done += bytes;
	}
	return cycles;
}

void RunWidthCycles(const Board &board, std::initializer_list<WidthAccess> accesses, bool strict = false,
                    std::initializer_list<int> levels = {0, 1, 2, 3, 4, 5}, uint32_t cacr = 0)
{
	constexpr uint32_t CASES = 0x2000, WIDTH_RESULTS = 0x3000;
	struct Kind {
		uint32_t size;
		bool write;
		int first_level;
	};
	constexpr Kind KINDS[] = {{4, false, 0}, {4, true, 0}, {2, false, 0}, {2, true, 0}, {1, false, 0},
	                          {1, true, 0},  {4, false, 1}, {4, true, 1}, {4, false, 0}, {4, false, 2}};
	const char *const NAMES[] = {"MOVE.L read", "MOVE.L write", "MOVE.W read", "MOVE.W write", "", "",
	                             "MOVES.L read", "MOVES.L write", "CMPM.L", "BFEXTU {0:32}"};
	// Each access the CPU at `level` splits, then its cycles made alone.
	struct Split {
		WidthAccess access;
		uint32_t index;
		std::vector<std::pair<uint32_t, uint32_t>> cycles;
	};
	std::vector<Split> splits;
	std::vector<WidthAccess> run;
	const auto plan = [&](int level) {
		splits.clear();
		run.clear();
		for (const WidthAccess &a : accesses) {
			const Kind &k = KINDS[a.kind];
			const auto cycles = CpuCycles(level, a.address, k.size);
			if (level < k.first_level || cycles.empty())
				continue;
			splits.push_back({a, static_cast<uint32_t>(run.size()), cycles});
			run.push_back(a);
			for (const auto &[at, bytes] : cycles)
				run.push_back({(bytes == 1 ? 4u : 2u) + (k.write ? 1u : 0u), at});
		}
	};
	RunIoProgram(
		"widthcycles_rom", board, levels, strict, cacr,
		[&](int level) {
			plan(level);
			std::vector<std::pair<uint32_t, uint32_t>> stores;
			for (uint32_t n = 0; n < run.size(); n++)
				stores.insert(stores.end(), {{CASES + 8 * n, run[n].kind}, {CASES + 8 * n + 4, run[n].address}});
			stores.push_back({CASES + 8 * static_cast<uint32_t>(run.size()), 0xFFFFFFFF});
			return stores;
		},
		[&](const GuestMachine &machine, int level) {
			const auto faults = [&](uint32_t n) { return machine.ReadLong(WIDTH_RESULTS + 0x40 * n + 0x3C); };
			for (const Split &s : splits) {
				const Kind &k = KINDS[s.access.kind];
				char what[64];
				snprintf(what, sizeof what, "%s at $%X", NAMES[s.access.kind], s.access.address);
				SCOPED_TRACE(what);
				uint32_t n = s.index + 1;
				while (n <= s.index + s.cycles.size() && faults(n) == 0)
					n++;
				if (n > s.index + s.cycles.size()) {
					EXPECT_EQ(faults(s.index), 0u) << "bus errors, where no cycle faults alone";
					continue;
				}
				const auto [cycle, bytes] = s.cycles[n - s.index - 1];
				EXPECT_EQ(faults(s.index), 1u) << std::hex << "bus errors, where the cycle at $" << cycle
				                               << " faults alone";
				if (faults(s.index) != 1)
					continue;
				const uint32_t decoded = level <= 1 && s.access.address >= 0x01000000 ? 0x00FFFFFF : 0xFFFFFFFF;
				ExpectSplitFault(machine, WIDTH_RESULTS + 0x40 * s.index, level,
				                 {k.write, s.access.address, cycle, k.size - (cycle - s.access.address), bytes,
				                  decoded});
			}
		});
}

TEST(GuestFrames, AnIoAccessFaultsInTheCycleWhoseRegisterRefusesItsWidth)
{
	constexpr Board ST = {"ST", MACHINE_ST, 0, 0xFFFFFFFF};
	constexpr Board MEGA_ST = {"Mega ST", MACHINE_MEGA_ST, 0, 0xFFFFFFFF};
	constexpr Board MEGA_STE = {"Mega STE", MACHINE_MEGA_STE, 0, 0xFFFFFFFF};
	constexpr Board TT = {"TT", MACHINE_TT, 0, 0xFFFFFFFF};
	const std::initializer_list<WidthAccess> dma = {
		{0, 0xFF8604}, {1, 0xFF8604}, {0, 0xFF8606}, {1, 0xFF8606}, {2, 0xFF8603}, {3, 0xFF8603},
		{2, 0xFF8605}, {3, 0xFF8605}, {2, 0xFF8607}, {3, 0xFF8607}, {0, 0xFF8603}, {1, 0xFF8603},
		{0, 0xFF8605}, {1, 0xFF8605}, {0, 0xFF8607}, {1, 0xFF8607}, {6, 0xFF8605}, {7, 0xFF8605},
		{7, 0xFF8604}, {8, 0xFF8605}, {8, 0xFF8604}, {9, 0xFF8605}, {9, 0xFF8607}, {1, 0xFFFF8605},
	};
	for (const Board &board : {ST, MEGA_ST, STE, MEGA_STE, TT})
		RunWidthCycles(board, dma);
	RunWidthCycles(STE, dma, false, {3}, 0x0100);
	RunWidthCycles(STE, dma, false, {4, 5}, 0x80008000);
	// The Falcon's one-size registers: $FFC020-$FFC021 and $FF8564 take
	// bytes, $FFD074 words; unassigned bytes beside them. (The bus control
	// bit survives the machine: the last run leaves it clear.)
	const std::initializer_list<WidthAccess> falcon = {
		{0, 0xFF8604}, {1, 0xFF8604}, {2, 0xFF8605}, {3, 0xFF8605}, {2, 0xFF8607}, {3, 0xFF8607},
		{0, 0xFF8605}, {1, 0xFF8605}, {0, 0xFF8607}, {1, 0xFF8607}, {6, 0xFF8605}, {7, 0xFF8605},
		{8, 0xFF8605}, {9, 0xFF8607}, {0, 0xFFC020}, {1, 0xFFC020}, {2, 0xFFC021}, {3, 0xFFC021},
		{0, 0xFFC021}, {1, 0xFFC01F}, {0, 0xFF8562}, {1, 0xFF8562}, {0, 0xFFD074}, {1, 0xFFD074},
		{2, 0xFFD075}, {3, 0xFFD075}, {6, 0xFFC020}, {7, 0xFFD074}, {8, 0xFFD074}, {9, 0xFFC021},
	};
	for (const bool strict : {true, false})
		RunWidthCycles(FALCON, falcon, strict);
}

// The key fields of a bus error frame a guest stored at `at` (its first 48
// bytes), by CPU level: the status (the 68000's low 5 bits, the 68010's
// and 68020-68040's special status word, the 68060's FSLW), the fault
// address, the stacked SR and PC, and the format word from the 68010 on.
struct FrameFields {
	uint32_t status, address, sr, pc, format;
	bool operator==(const FrameFields &) const = default;
};

FrameFields ReadFrame(const GuestMachine &machine, uint32_t at, int level)
{
	const auto word = [&](uint32_t offset) -> uint32_t { return machine.ReadWord(at + offset); };
	const auto dword = [&](uint32_t offset) { return machine.ReadLong(at + offset); };
	switch (level) {
	case 0: return {word(0) & 0x1Fu, dword(2), word(8), dword(10), 0};
	case 1: return {word(8), dword(10), word(0), dword(2), word(6)};
	case 2:
	case 3: return {word(10), dword(16), word(0), dword(2), word(6)};
	case 4: return {word(12), dword(20), word(0), dword(2), word(6)};
	default: return {dword(12), dword(8), word(0), dword(2), word(6)};
	}
}

// The function code in a frame's status.
uint32_t FrameFc(const FrameFields &f, int level) { return level == 5 ? (f.status >> 16) & 7 : f.status & 7; }

std::string Describe(const FrameFields &f)
{
	char text[96];
	snprintf(text, sizeof text, "status %x address %x SR %x PC %x format %x", f.status, f.address, f.sr, f.pc,
	         f.format);
	return text;
}

// A program in user state fetches from the supervisor's first 2 KB
// (tests/guest/protect_rom.s): through a jump, a call through a null
// pointer, a branch back from the user memory after the area, a return, an
// RTE into user state, and a jump to an instruction whose last word lies
// past the area. Each fetch takes the bus error in user program space, with
// the address fetched, and nothing there runs, on every CPU in every mode,
// with the MMU and without; the fast mode's frame is the prefetch mode's.
// A MOVE to SR that enters
// user state inside the area: the next fetch faults where it is made then;
// the 68020 to the 68060 without the 68030's MMU hold the next words in
// their pipeline already, fetched as the supervisor, and run them.
TEST(GuestFrames, AUserFetchFromTheSupervisorAreaTakesTheBusError)
{
	constexpr uint32_t LEVEL = 0x0F0C;
	constexpr int AFTER_SR_WRITE = 5;
	struct Case {
		const char *what;
		uint32_t address;
	};
	const Case cases[] = {
		{"JMP $7FC", 0x7FC},       {"JSR through a null pointer", 0}, {"BRA.S back from $802", 0x7FC},
		{"RTS to $7FC", 0x7FC},    {"RTE to $7FC", 0x7FC},            {"the NOP after MOVE to SR", 0x7F4},
		{"JMP $7FE", 0x7FE},
	};
	constexpr int CASES = sizeof cases / sizeof cases[0];
	for (int level = 0; level <= 5; level++) {
		FrameFields reference[CASES]{};
		for (const bool mmu : {false, true}) {
			if (mmu && level < 3)
				continue;
			// The prefetch mode without MMU first: the reference.
			for (const Mode &mode : {MODES[1], MODES[0], MODES[2]}) {
				SCOPED_TRACE(CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name);
				GuestMachine machine;
				RunProgram(machine, "protect_rom", level, mode, mmu, STE, {{LEVEL, static_cast<uint32_t>(level)}});
				if (testing::Test::HasFatalFailure())
					return;
				for (int n = 0; n < CASES; n++) {
					SCOPED_TRACE(cases[n].what);
					const uint32_t at = RESULTS + 0x40 * n;
					const bool pipelined = level >= 2 && mode.prefetch && !(mmu && level == 3);
					if (n == AFTER_SR_WRITE && pipelined) {
						EXPECT_EQ(machine.ReadLong(at + 0x3C), 0u) << "bus errors";
						EXPECT_EQ(machine.ReadLong(at + 0x38), 1u) << "the words the pipeline held ran";
						continue;
					}
					EXPECT_EQ(machine.ReadLong(at + 0x3C), 1u) << "bus errors";
					EXPECT_EQ(machine.ReadLong(at + 0x38), 0u) << "the area's code ran";
					FrameFields f = ReadFrame(machine, at, level);
					EXPECT_EQ(FrameFc(f, level), 2u) << "user program space: " << Describe(f);
					// (The 68020 to the 68040 name the long that holds the word.)
					const uint32_t unit = level >= 2 && level <= 4 ? ~3u : ~0u;
					EXPECT_EQ(f.address & unit, cases[n].address & unit) << Describe(f);
					EXPECT_EQ(f.sr & 0x2000, 0u) << "the stacked SR is the user's: " << Describe(f);
					if (mmu)
						continue;
					if (mode.prefetch && !mode.cycle_exact) {
						reference[n] = f;
					} else if (n != AFTER_SR_WRITE) {
						EXPECT_EQ(Describe(f), Describe(reference[n])) << "the prefetch mode's frame";
					}
				}
			}
		}
	}
}
// The same fetches through the system page's copy at the top of a 32-bit
// map (tests/guest/topsys_rom.s): a user JMP to $FF0007FC takes the bus
// error naming the address on the bus, as the one to $7FC names its own,
// with the same frame in every mode (the 68060's MA clear: the opcode's own
// fetch faulted).
TEST(GuestFrames, AUserFetchFromTheSystemPagesTopCopyNamesTheAddressOnTheBus)
{
	constexpr uint32_t ADDRESSES[] = {0x7FC, 0xFF0007FC};
	for (int level = 2; level <= 5; level++) {
		FrameFields reference[2]{};
		for (const Mode &mode : {MODES[1], MODES[0], MODES[2]}) {
			SCOPED_TRACE(CpuName(level) + ", " + mode.name);
			GuestMachine machine;
			RunProgram(machine, "topsys_rom", level, mode, false, STE);
			if (testing::Test::HasFatalFailure())
				return;
			for (int n = 0; n < 2; n++) {
				SCOPED_TRACE(n == 0 ? "JMP $7FC" : "JMP $FF0007FC");
				const uint32_t at = RESULTS + 0x40 * n;
				EXPECT_EQ(machine.ReadLong(at + 0x3C), 1u) << "bus errors";
				const FrameFields f = ReadFrame(machine, at, level);
				EXPECT_EQ(FrameFc(f, level), 2u) << "user program space: " << Describe(f);
				EXPECT_EQ(f.address, ADDRESSES[n]) << Describe(f);
				if (level == 5) {
					EXPECT_EQ(f.status & 0x08000000u, 0u) << "MA: " << Describe(f);
				}
				if (mode.prefetch && !mode.cycle_exact)
					reference[n] = f;
				else
					EXPECT_EQ(Describe(f), Describe(reference[n])) << "the prefetch mode's frame";
			}
		}
	}
}

// A 68010 bus-error handler that completes a user write to $400 (RR)
// leaves the completion held for page 0 while the write runs again
// (tests/guest/rrfetch010_rom.s): a user branch back to $7FC after it
// still takes the bus error of its fetch, in every mode, and nothing in
// the supervisor's area runs.
TEST(GuestFrames, A68010CompletedCycleLeavesTheSupervisorAreaRefusingUserFetches)
{
	RunInEveryMode("rrfetch010_rom", {1}, false, [](const GuestMachine &machine, int, const Mode &) {
		EXPECT_EQ(machine.ReadLong(RESULTS), 2u) << "bus errors: the write, then the fetch at $7FC";
		EXPECT_EQ(machine.ReadLong(RESULTS + 4), 0u) << "the area's TRAP #1 ran";
		EXPECT_EQ(machine.ReadLong(RESULTS + 8), 0u) << "the TRAP #2 after the branch ran";
	});
}

// A 68010 long over a register and an unmapped word of the I/O page
// faults in its second word cycle; a handler that completes that cycle
// (RR, its data input buffer) gets the long made with the completed word,
// in every mode (tests/guest/rrlong010_rom.s).
TEST(GuestFrames, A68010CompletedSecondWordOfALongEndsIt)
{
	RunInEveryMode("rrlong010_rom", {1}, false, [](const GuestMachine &machine, int, const Mode &) {
		EXPECT_EQ(machine.ReadLong(RESULTS), 1u) << "bus errors";
		EXPECT_EQ(machine.ReadLong(RESULTS + 8), 0xFF8010u) << "fault address";
		EXPECT_EQ(machine.ReadLong(RESULTS + 4) & 0xFFFF, 0xBEEFu) << std::hex << machine.ReadLong(RESULTS + 4);
	});
}

// MOVES in supervisor state through a user space of SFC or DFC
// (tests/guest/moves_rom.s): the access is the user's, so the
// supervisor's first 2 KB and the I/O page refuse it with a bus error, the
// 68030's data cache holding the supervisor's read of the same long too;
// the frame names a data access in the function code of SFC or DFC, its
// direction and size, and nothing is read or written. Through the
// supervisor's space, and to the user's memory, MOVES reaches them. The
// other register always names the other space (a read with SFC 1 has DFC
// 5, a write with DFC 1 SFC 5, and the reverse), so a read made in DFC's
// space or a write in SFC's shows. On the 68020 to the 68060 in every
// mode, with the MMU and without, and with the MMU translating through its
// tables (every address onto itself).
TEST(GuestFrames, MovesIsJudgedByTheFunctionCodeOfItsSpace)
{
	constexpr uint32_t TRANSLATE = 0x0F18, CACHE = 0x0F1C, PALETTE_START = 0x0123, D1 = 0xA1B2C3D4;
	struct Case {
		const char *what;
		uint32_t fc, address;
		bool write;
		int size; // bytes
	};
	const Case faulting[] = {
		{"SFC 1, DFC 5: MOVES.L $7FE,D1", 1, 0x7FE, false, 4},
		{"SFC 5, DFC 1: MOVES.W D1,$7F0", 1, 0x7F0, true, 2},
		{"SFC 1, DFC 5: MOVES.W $FF8240,D1", 1, 0xFF8240, false, 2},
		{"SFC 5, DFC 1: MOVES.W D1,$FF8240", 1, 0xFF8240, true, 2},
		{"SFC 2, DFC 5: MOVES.L $7FC,D1", 2, 0x7FC, false, 4},
		{"SFC 1, DFC 5, after the supervisor's read", 1, 0x7FC, false, 4},
	};
	for (const uint32_t cacr : {0u, 0x0100u})
		for (const int mmu : {0, 1, 2}) // off, on, translating
			for (const int level : {2, 3, 4, 5})
				for (const Mode &mode : MODES) {
					if ((mmu != 0 && level < 3) || (cacr != 0 && level != 3))
						continue;
					SCOPED_TRACE(CpuName(level) + (mmu == 2 ? " translating, " : mmu ? " with MMU, " : ", ") +
					             mode.name + (cacr != 0 ? ", data cache on" : ""));
					GuestMachine machine;
					const uint32_t translate = mmu == 2 ? (level == 3 ? 3 : 4) : 0;
					RunProgram(machine, "moves_rom", level, mode, mmu != 0, STE,
					           {{CACHE, cacr}, {TRANSLATE, translate}});
					if (testing::Test::HasFatalFailure())
						return;
					for (uint32_t n = 0; n < 6; n++) {
						const Case &c = faulting[n];
						SCOPED_TRACE(c.what);
						const uint32_t at = RESULTS + 0x40 * n;
						EXPECT_EQ(machine.ReadLong(at + 0x3C), 1u) << "bus errors";
						EXPECT_EQ(machine.ReadLong(at + 0x30), D1) << "D1";
						EXPECT_EQ(machine.ReadWord(at + 0x34), 0x5A5Au) << "the word at $7F0";
						EXPECT_EQ(machine.ReadWord(at + 0x36), PALETTE_START) << "colour 0";
						const FrameFields f = ReadFrame(machine, at, level);
						uint32_t status = 0, format = 0;
						if (level <= 3) {
							// DF (and bit 9), RW, SIZE, FC
							format = 0xB008;
							status = 0x0300 | (c.write ? 0 : 0x40) | (c.size == 2 ? 0x20 : 0) | c.fc;
						} else if (level == 4) {
							// RW, SIZE, TM: the code, bit 1 cleared (TT 00 for codes 1 and 2)
							format = 0x7008;
							status = (c.write ? 0 : 0x100) | (c.size == 2 ? 0x40 : 0) | (c.fc & ~2u);
						} else {
							// RW and RE or WE, SIZE, TM: data space with the code's privilege
							format = 0x4008;
							status = (c.write ? 0x00800010 : 0x01000020) | (c.size == 2 ? 0x00400000 : 0) |
							         ((c.fc & 4) | 1) << 16;
						}
						EXPECT_EQ(f.format, format) << Describe(f);
						EXPECT_EQ(f.status, status) << Describe(f);
						// (The cycle-exact 68030's data cache without MMU reads the long that
						// holds a misaligned long's first byte.)
						const bool cached_long = cacr != 0 && mode.cycle_exact && !mmu;
						EXPECT_EQ(f.address, cached_long ? c.address & ~3u : c.address) << Describe(f);
						EXPECT_NE(f.sr & 0x2000, 0u) << "the stacked SR is the supervisor's: " << Describe(f);
					}
					const auto reached = [&](uint32_t n, const char *what) {
						SCOPED_TRACE(what);
						EXPECT_EQ(machine.ReadLong(RESULTS + 0x40 * n + 0x3C), 0u) << "bus errors";
					};
					reached(6, "SFC 5, DFC 1: MOVES.L $7FC,D1");
					EXPECT_EQ(machine.ReadLong(RESULTS + 0x40 * 6 + 0x30), 0x11223344u) << "the supervisor's long";
					reached(7, "SFC 1, DFC 5: MOVES.L $20000,D1");
					EXPECT_EQ(machine.ReadLong(RESULTS + 0x40 * 7 + 0x30), 0x99AABBCCu) << "the user's long";
					reached(8, "SFC 1, DFC 5: MOVES.W D1,$FF8240");
					EXPECT_EQ(machine.ReadWord(RESULTS + 0x40 * 8 + 0x36), D1 & 0x0FFF) << "colour 0 written";
				}
}

} // namespace
