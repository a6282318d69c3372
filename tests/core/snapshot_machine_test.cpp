// Whole-machine snapshots of a running guest: what the machine does after a
// restore is what it did after the save, and the snapshot brings its own
// machine with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "configuration.h"
#include "memorysnapshot.h"
#include "cpu/m68k.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// What a frame leaves behind: the registers and a checksum of the RAM the
// program touches (vectors, stack, ring).
struct MachineState {
	std::vector<uint32_t> registers;
	uint32_t pc = 0;
	uint32_t ram_sum = 0;
	bool operator==(const MachineState &) const = default;
};

MachineState Observe(const GuestMachine &m)
{
	MachineState s;
	s.registers.assign(regs.regs, regs.regs + 16);
	s.pc = m68k_getpc();
	for (uint32_t a = 0; a < 0x14000; a += 4)
		s.ram_sum = (s.ram_sum << 1 | s.ram_sum >> 31) ^ m.ReadLong(a);
	return s;
}

// The states after each of `frames` frames.
std::vector<MachineState> RunFrames(GuestMachine &m, int frames)
{
	std::vector<MachineState> states;
	for (int i = 0; i < frames; i++) {
		m.RunVbls(1);
		states.push_back(Observe(m));
	}
	return states;
}

TEST(SnapshotMachine, RestoredMachineRunsAsTheSavedOneDid)
{
	const std::string path = TestData_ScratchDir("snapshot_machine") + "/state.sav";
	std::vector<MachineState> after_save;
	{
		GuestMachine m;
		ASSERT_TRUE(m.BootRom("snapshot_rom"));
		m.RunVbls(3);
		MemorySnapShot_SaveFile(path.c_str(), false);
		ASSERT_FALSE(MemorySnapShot_HasFailed());
		after_save = RunFrames(m, 20);
	}
	ASSERT_NE(after_save.front(), after_save.back()) << "the program must move between frames";

	// A fresh machine of another kind: the snapshot's ST comes back.
	GuestMachine m;
	m.Cfg().System.nModelType = MACHINE_STE;
	ASSERT_TRUE(m.BootRom("harness_rom"));
	MemorySnapShot_RestoreFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_EQ(Config.System.nModelType, MACHINE_ST);
	const std::vector<MachineState> after_restore = RunFrames(m, 20);
	ASSERT_EQ(after_restore.size(), after_save.size());
	for (size_t i = 0; i < after_save.size(); i++)
		EXPECT_TRUE(after_restore[i] == after_save[i]) << "frame " << i + 1 << " differs";
}

} // namespace
