// The MMUs on an STE from test ROMs, through the MMU handler tables in
// every CPU mode: on the 68040 and the 68060 the program maps a page,
// faults on an invalid one, maps it in its handler and carries on; code
// overwritten in RAM runs from the instruction cache until CINV or CPUSH
// flushes it, in the MMU table and in the cache tables; a snapshot taken
// while they translate goes on translating in a new process; on the 68030 a
// traced instruction faults, runs again and is traced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "configuration.h"
#include "cpu/handlertable.h"
#include "memorysnapshot.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04;

// Runs the ROM of NAME_rom.s on an STE with a 68030 (level 3), 68040
// (level 4) or 68060 (level 5) and its MMU (the 68040's and 68060's FPU
// too), in `mode`, to the end it marks at DONE; whatever the CPU mode, the
// MMU table of the level runs it. Without `mmu`, the table of the mode
// runs it.
testing::AssertionResult RunMmuRom(GuestMachine &machine, const char *name, int level, const Mode &mode,
                                   bool mmu = true)
{
	machine.Cfg().System.nModelType = MACHINE_STE;
	machine.UseCpu(level, mmu, mode.prefetch, mode.cycle_exact);
	if (!machine.BootRom(name))
		return testing::AssertionFailure() << "no boot";
	const int table_mode = mmu               ? HANDLER_MODE_MMU
	                       : mode.cycle_exact ? HANDLER_MODE_CYCLE_EXACT
	                       : mode.prefetch    ? HANDLER_MODE_PREFETCH
	                                          : HANDLER_MODE_FAST;
	if (handler_table_level != level || handler_table_mode != table_mode)
		return testing::AssertionFailure() << "table of level " << handler_table_level << ", mode "
		                                   << handler_table_mode;
	machine.RunVbls(4);
	if (machine.ReadLong(DONE) != 0x600DF00Du)
		return testing::AssertionFailure() << "the program did not reach its end";
	return testing::AssertionSuccess();
}

// The 68040 and the 68060 on an STE, from a test ROM: the mapped page reads
// its target, the read through the invalid page takes one access error
// (the 68040's format 7 frame with the fault address and a supervisor data
// read in its SSW, the 68060's format 4 with the fault address and a read
// of an invalid page in its FSLW), runs again once the handler mapped the
// page, and the write through the mapped page lands in its target. The
// 68040's PTEST finds the mapped page resident and the invalid one neither
// resident nor a bus error.
TEST(GuestMmu, The68040And68060MapFaultAndContinue)
{
	constexpr uint32_t HOLE = 0x21000, TARGET = 0x22000;
	for (const int level : {4, 5})
		for (const Mode &mode : MODES) {
			SCOPED_TRACE(std::string(level == 4 ? "68040, " : "68060, ") + mode.name);
			GuestMachine machine;
			ASSERT_TRUE(RunMmuRom(machine, "mmu040_rom", level, mode));
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 0x54415247u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), 0x52455041u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x08), 0x44444444u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), 0u);
			EXPECT_EQ(machine.ReadLong(RESULTS + 0x10), 1u);
			const uint16_t frame = machine.ReadWord(RESULTS + 0x14);
			const uint32_t at8 = machine.ReadLong(RESULTS + 0x18), at12 = machine.ReadLong(RESULTS + 0x1C),
			               at20 = machine.ReadLong(RESULTS + 0x20);
			if (level == 4) {
				// PTEST: the invalid page is neither resident nor a bus error.
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x24), 0u) << "MMUSR of HOLE";
				EXPECT_EQ(machine.ReadLong(RESULTS + 0x28) & 0xFFFFF801u, TARGET | 1) << "MMUSR of MAPPED";
				EXPECT_EQ(frame, 0x7008u);
				EXPECT_EQ(at20, HOLE) << "fault address";
				const uint32_t ssw = at12 >> 16;
				EXPECT_EQ(ssw & 0x0507, 0x0505u) << std::hex << "ATC fault, read, supervisor data: " << ssw;
			} else {
				EXPECT_EQ(frame, 0x4008u);
				EXPECT_EQ(at8, HOLE) << "fault address";
				EXPECT_EQ((at12 >> 23) & 3, 2u) << std::hex << "a read (RW 10): " << at12;
				EXPECT_EQ((at12 >> 16) & 7, 5u) << std::hex << "supervisor data: " << at12;
				EXPECT_NE(at12 & (1u << 9), 0u) << std::hex << "an invalid page: " << at12;
			}
		}
}

// The MMU tables and the cache tables fetch code through the instruction
// cache in the prefetch and cycle-exact modes, the opcode as well as the
// words after it: an overwritten instruction runs whole as cached until
// CINVA or CPUSHA flushes the cache (tests/guest/icache040_rom.s). The
// fast mode has no cache: the new code runs at once.
TEST(GuestMmu, OverwrittenCodeRunsFromTheInstructionCacheUntilItIsFlushed)
{
	const uint32_t cached[] = {0x11111111, 0x11111111, 0x22222322, 0x22222322, 0x33333333};
	const uint32_t uncached[] = {0x11111111, 0x22222322, 0x22222322, 0x33333333, 0x33333333};
	for (const bool mmu : {true, false})
		for (const int level : {4, 5})
			for (const Mode &mode : MODES) {
				SCOPED_TRACE(std::string(level == 4 ? "68040, " : "68060, ") + (mmu ? "MMU table, " : "") + mode.name);
				GuestMachine machine;
				ASSERT_TRUE(RunMmuRom(machine, "icache040_rom", level, mode, mmu));
				for (uint32_t i = 0; i < 5; i++)
					EXPECT_EQ(machine.ReadLong(RESULTS + 4 * i), mode.prefetch ? cached[i] : uncached[i])
					    << std::hex << "call " << i;
			}
}

// A snapshot saved while the 68040's or the 68060's MMU translates (8 KB
// pages, a page mapped elsewhere, instruction fetches through ITT0, the
// supervisor's own root table), restored by a new run of the emulator:
// the program goes on where it was and its read through the remapped page
// gives the other page's long, as the run that was not saved does. The
// new run reports through the Native Features' exit value.
TEST(GuestMmu, AMidRunSnapshotOfThe68040And68060TranslatesInANewProcess)
{
	constexpr uint32_t READY = 0x0F00, RESULT = 0x0F04;
	constexpr int REMAPPED = 42;
	for (const int level : {4, 5}) {
		SCOPED_TRACE(level == 4 ? "68040" : "68060");
		const std::string dir = TestData_ScratchDir(level == 4 ? "snap040" : "snap060");
		const std::string rom = dir + "/rom.img", state = dir + "/mmu.sav";
		ASSERT_TRUE(Guest_WriteRomImage("mmu040snap_rom", rom));
		{
			GuestMachine machine;
			machine.Cfg().System.nModelType = MACHINE_STE;
			machine.Cfg().System.nCpuLevel = level;
			machine.Cfg().System.n_FPUType = FPU_CPU;
			machine.Cfg().System.bAddressSpace24 = false;
			machine.Cfg().System.bMMU = true;
			ASSERT_TRUE(machine.BootTos(rom));
			for (int vbls = 0; vbls < 20 && machine.ReadLong(READY) != 0x600DF00Du; vbls++)
				machine.RunVbls(1);
			ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du) << "translation never came on";
			MemorySnapShot_SaveFile(state.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			ASSERT_EQ(machine.ReadLong(RESULT), 0u) << "the snapshot must be taken before the read";
			machine.RunVbls(100);
			EXPECT_EQ(machine.ReadLong(RESULT), static_cast<uint32_t>(REMAPPED)) << "the run that was not saved";
		}
		const int exit_value = TestData_RunDovrin(
			dir, "--memstate '" + state + "' --natfeats on --fast-forward on --run-vbls 300", "", rom);
		EXPECT_EQ(exit_value, REMAPPED) << TestData_ReadText(dir + "/out.txt");
	}
}

// The 68030 with its MMU: with T1 set, the MOVE that faults on the invalid
// page runs again once the handler mapped it, and is traced then; so are
// the NOP after it and the MOVE to SR that clears T1, each trace frame
// naming the instruction after the traced one.
TEST(GuestMmu, The68030TracesTheRestartedInstruction)
{
	for (const Mode &mode : MODES) {
		SCOPED_TRACE(mode.name);
		GuestMachine machine;
		ASSERT_TRUE(RunMmuRom(machine, "mmu030trace_rom", 3, mode));
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x18), 1u) << "bus errors";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x14), 0x52455041u) << "the MOVE's long, read once mapped";
		EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 3u) << "traces";
		// move.l (a1),d5 is 2 bytes, nop 2, move.w #imm,sr 4
		const uint32_t expected[] = {2, 4, 8};
		for (uint32_t i = 0; i < 3; i++)
			EXPECT_EQ(machine.ReadLong(RESULTS + 4 + 4 * i), expected[i]) << "trace " << i;
	}
}

} // namespace
