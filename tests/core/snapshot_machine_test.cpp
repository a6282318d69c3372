// Whole-machine snapshots of a running guest: what the machine does after a
// restore is what it did after the save, and the snapshot brings its own
// machine with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "reset.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "host/hostfs.h"
#include "io/acia.h"
#include "io/ikbd.h"
#include "sound/dmasnd.h"
#include "sound/sound.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/gzfile.h"
#include "support/snapshotpc.h"
#include "support/testdata.h"
#include "../sound/soundprobe.h"

namespace {

using Bytes = std::vector<uint8_t>;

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

// The tone of tests/guest/ymtone_rom.s on an ST.
constexpr double YM_TONE_HZ = 2005311.0 / (16 * 284);

// tests/guest/lmcsound_rom.s
constexpr uint32_t LMC_PLAY = 0x600, LMC_READY = 0x604;

void SaveOrFail(const std::string &path)
{
	MemorySnapShot_SaveFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
}

// An STE running tests/guest/lmcsound_rom.s with its LMC1992 set, playing
// when `play` is set.
void RunLmcSound(GuestMachine &m, bool play)
{
	m.Cfg().System.nModelType = MACHINE_STE;
	ASSERT_TRUE(m.BootRom("lmcsound_rom"));
	m.RunVbls(3);
	ASSERT_EQ(m.ReadLong(LMC_READY), 0x600DF00Du);
	if (play) {
		STMemory_WriteByte(LMC_PLAY, 1);
		m.RunVbls(3);
		ASSERT_TRUE(DmaSnd_IsPlaying());
	}
}

// What the machine plays over the next `frames` frames.
SoundProbeWav Record(GuestMachine &m, const std::string &path, int frames)
{
	EXPECT_TRUE(Sound_StartRecording(path.c_str()));
	m.RunVbls(frames);
	Sound_StopRecording();
	return SoundProbe_ReadWav(path);
}

int Peak(const std::vector<int16_t> &samples)
{
	int peak = 0;
	for (int16_t s : samples)
		peak = std::max(peak, std::abs(static_cast<int>(s)));
	return peak;
}

// The LMC1992's filter: both shelf tables, the combined coefficients and
// the two gain factors.
std::vector<float> LmcFilter()
{
	std::vector<float> f;
	for (const LmcShelf *table : {Lmc.bass_table, Lmc.treble_table})
		for (int i = 0; i < 13; i++)
			f.insert(f.end(), {table[i].a, table[i].b0, table[i].b1});
	f.insert(f.end(), {Lmc.a1, Lmc.a2, Lmc.b0, Lmc.b1, Lmc.b2, Lmc.left_factor, Lmc.right_factor});
	return f;
}

Bytes LittleEndian(std::initializer_list<uint64_t> values, int bytes)
{
	Bytes out;
	for (uint64_t v : values)
		for (int i = 0; i < bytes; i++)
			out.push_back(static_cast<uint8_t>(v >> (8 * i)));
	return out;
}

template <typename T>
Bytes RawBytes(const T &record)
{
	const auto *p = reinterpret_cast<const uint8_t *>(&record);
	return Bytes(p, p + sizeof record);
}

// Where a component's block, recognised by the state it saved, lies in the
// decompressed stream.
size_t Find(const Bytes &stream, const Bytes &block)
{
	const auto at = std::search(stream.begin(), stream.end(), block.begin(), block.end());
	return at == stream.end() ? std::string::npos : static_cast<size_t>(at - stream.begin());
}

// The snapshot with `bytes` written at `offset` of its stream, as a new file.
std::string Damaged(const std::string &path, size_t offset, const Bytes &bytes, const std::string &name)
{
	Bytes stream = TestGz_Read(path);
	if (offset + bytes.size() > stream.size()) {
		ADD_FAILURE() << "offset " << offset << " lies outside the stream";
		return path;
	}
	std::copy(bytes.begin(), bytes.end(), stream.begin() + static_cast<long>(offset));
	const std::string damaged = path.substr(0, path.rfind('/') + 1) + name;
	EXPECT_TRUE(TestGz_Write(damaged, stream));
	return damaged;
}

// The same snapshot without its end marker: every block is read, then the
// restore fails.
std::string WithoutEndMarker(const std::string &path)
{
	return Damaged(path, TestGz_Read(path).size() - 4, {0, 0, 0, 0}, "no_marker.sav");
}

// The messages of the restore
class LogAtWarnings {
public:
	LogAtWarnings() : saved_level(TextLogLevel) { TextLogLevel = LOG_WARN; }
	~LogAtWarnings() { TextLogLevel = saved_level; }
	bool Holds(const std::string &text) { return log.Text().find(text) != std::string::npos; }
	FileCapture log{LogFile};
	int saved_level;
};

} // namespace

// The phase steps of the YM and the LMC1992's filter count the output rate:
// a snapshot saved at 44100 Hz and restored at 22050 Hz plays at its pitch
// and through the filter designed for 22050 Hz.
TEST(SnapshotMachine, RestoreAtAnotherOutputRateKeepsThePitchAndTheToneFilter)
{
	const std::string dir = TestData_ScratchDir("snapshot_rate");
	const std::string ym = dir + "/ym.sav", lmc = dir + "/lmc.sav";
	{
		GuestMachine m;
		ASSERT_TRUE(m.BootRom("ymtone_rom"));
		m.RunVbls(3);
		SaveOrFail(ym);
	}
	std::vector<float> filter_at_22050;
	{
		GuestMachine m;
		m.Cfg().Sound.nPlaybackFreq = 22050;
		RunLmcSound(m, false);
		filter_at_22050 = LmcFilter();
	}
	{
		GuestMachine m;
		RunLmcSound(m, false);
		ASSERT_NE(LmcFilter(), filter_at_22050) << "the filter depends on the rate";
		SaveOrFail(lmc);
	}

	GuestMachine m;
	m.Cfg().Sound.nPlaybackFreq = 22050;
	ASSERT_TRUE(m.BootRom("harness_rom"));
	MemorySnapShot_RestoreFile(ym.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	const SoundProbeWav wav = Record(m, dir + "/ym.wav", 50);
	ASSERT_TRUE(wav.ok);
	EXPECT_EQ(wav.rate, 22050u);
	EXPECT_NEAR(SoundProbe_Frequency(wav.left, 22050), YM_TONE_HZ, 0.5);

	MemorySnapShot_RestoreFile(lmc.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_EQ(LmcFilter(), filter_at_22050);
}

// A snapshot of an STE that fails at its end leaves the ST it was restored
// into: the ST's clocks and its YM levels, so its tone keeps pitch and volume.
TEST(SnapshotMachine, FailedRestoreOfAnotherModelLeavesTheMachineItWas)
{
	const std::string dir = TestData_ScratchDir("snapshot_rollback");
	const std::string path = dir + "/ste.sav";
	{
		GuestMachine m;
		RunLmcSound(m, true);
		SaveOrFail(path);
	}
	const std::string damaged = WithoutEndMarker(path);

	GuestMachine m;
	ASSERT_TRUE(m.BootRom("ymtone_rom"));
	m.RunVbls(3);
	const SoundProbeWav before = Record(m, dir + "/before.wav", 50);
	MemorySnapShot_RestoreFile(damaged.c_str(), false);
	ASSERT_TRUE(MemorySnapShot_HasFailed());
	EXPECT_EQ(Config.System.nModelType, MACHINE_ST);
	m.RunVbls(3); // the cold-booted program sets the chip again
	const SoundProbeWav after = Record(m, dir + "/after.wav", 50);
	ASSERT_TRUE(after.ok);
	EXPECT_NEAR(SoundProbe_Frequency(after.left, 44100), YM_TONE_HZ, 0.2) << "the STE's YM clock is 2002653 Hz";
	EXPECT_NEAR(Peak(after.left), Peak(before.left), Peak(before.left) / 50) << "the STE's YM levels are half as loud";
}

// Only the user chooses which file a restored disk is written back to: a
// snapshot naming another file (here a text file) brings its disk back
// without ever writing it, and a failed restore takes the snapshot's disk out
// unwritten and puts the configured one back.
TEST(SnapshotMachine, RestoredDiskIsWrittenBackOnlyToTheConfiguredImage)
{
	const std::string dir = TestData_ScratchDir("snapshot_disk");
	const std::string disk = dir + "/disk.st", path = dir + "/state.sav";
	const Bytes image = DiskFixture_Pattern(80, 9, 2);
	Bytes written;
	{
		GuestMachine m;
		m.Cfg().DiskImage.nWriteProtection = 0;
		ASSERT_TRUE(DiskFixture_WriteFile(disk, image));
		ASSERT_TRUE(m.BootRom("floppy_rom"));
		ASSERT_NE(Floppy_SetDiskFileName(0, disk.c_str(), nullptr), nullptr);
		ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
		for (int i = 0; i < 40 && m.ReadLong(0x400) != 0x600DF00D; i++)
			m.RunVbls(10);
		ASSERT_EQ(m.ReadLong(0x400), 0x600DF00Du);
		ASSERT_TRUE(EmulationDrives[0].bContentsChanged) << "the program wrote a sector";
		written.assign(EmulationDrives[0].pBuffer, EmulationDrives[0].pBuffer + EmulationDrives[0].nImageBytes);
		SaveOrFail(path);
		Floppy_EjectDiskFromDrive(0);
	}
	ASSERT_NE(written, image);
	const std::string damaged = WithoutEndMarker(path);
	const Bytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '\n'};

	const struct {
		const char *name;
		bool configured, fails;
		Bytes file_before, in_drive, file_after;
	} rows[] = {
		{"disk not configured", false, false, notes, written, notes},
		{"disk configured", true, false, image, written, written},
		{"failed restore", true, true, image, image, image},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		ASSERT_TRUE(DiskFixture_WriteFile(disk, row.file_before));
		GuestMachine m;
		m.Cfg().DiskImage.nWriteProtection = 0;
		if (row.configured)
			snprintf(m.Cfg().DiskImage.szDiskAFileName, FILE_PATH_MAX, "%s", disk.c_str());
		ASSERT_TRUE(m.BootRom("harness_rom"));
		if (row.configured) {
			ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0)); // as the program's start does
		}
		LogAtWarnings log;
		MemorySnapShot_RestoreFile((row.fails ? damaged : path).c_str(), false);
		EXPECT_EQ(MemorySnapShot_HasFailed(), row.fails);
		EXPECT_EQ(log.Holds("Floppy image '" + disk + "' of the memory state is not the disk configured for drive A:"),
		          !row.configured);
		ASSERT_TRUE(EmulationDrives[0].bDiskInserted);
		EXPECT_EQ(Bytes(EmulationDrives[0].pBuffer, EmulationDrives[0].pBuffer + EmulationDrives[0].nImageBytes),
		          row.in_drive);
		m.RunVbls(2);
		Floppy_EjectDiskFromDrive(0);
		EXPECT_EQ(DiskFixture_ReadFile(disk), row.file_after);
	}
}

// A snapshot's host folder is not mapped as C: in a run that gives none.
TEST(SnapshotMachine, HostFolderOfTheSnapshotIsNotMappedWithoutTheUser)
{
	const std::string dir = TestData_ScratchDir("snapshot_folder");
	const std::string root = dir + "/c", path = dir + "/state.sav";
	ASSERT_TRUE(HostFs_MakeDir(root.c_str()) || HostFs_IsDirectory(root.c_str()));
	{
		GuestMachine m;
		m.Cfg().HardDisk.bUseHardDiskDirectory = true;
		snprintf(m.Cfg().HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
		GemDOS_Init();
		GemDOS_InitDrives();
		ASSERT_TRUE(GemDOS_IsDriveEmulated(2));
		ASSERT_TRUE(m.BootRom("snapshot_rom"));
		m.RunVbls(2);
		SaveOrFail(path);
		GemDOS_UnInitDrives();
	}
	GuestMachine m;
	ASSERT_TRUE(m.BootRom("harness_rom"));
	LogAtWarnings log;
	MemorySnapShot_RestoreFile(path.c_str(), false);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_FALSE(GemDOS_IsDriveEmulated(2));
	EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory);
	EXPECT_TRUE(log.Holds("Host folder '" + root + "' of the memory state is not configured for this run: it is not mapped as drive C:."));
	m.RunVbls(2);
	GemDOS_UnInitDrives();
}

// A DMA sound block with a coefficient that is not a number is refused (it
// would turn the STE's output into a full-scale constant), and a reset lets
// nothing of what the filter held play on.
TEST(SnapshotMachine, DamagedDmaSoundBlockIsRefusedAndResetSilencesTheFilter)
{
	const std::string dir = TestData_ScratchDir("snapshot_dmasound");
	const std::string path = dir + "/state.sav";
	GuestMachine m;
	RunLmcSound(m, true);
	SaveOrFail(path);
	// The block's LMC1992 settings, then its 85 filter floats; a1 is float 78.
	const Bytes settings = LittleEndian({Lmc.data, Lmc.mask, Lmc.bits_left, Lmc.credit, Lmc.mixing, Lmc.bass,
	                                     Lmc.treble, Lmc.master_gain, Lmc.left_gain, Lmc.right_gain}, 2);
	const size_t at = Find(TestGz_Read(path), settings);
	ASSERT_NE(at, std::string::npos);
	const std::string damaged = Damaged(path, at + settings.size() + 78 * 4, LittleEndian({0x7FC00000}, 4), "nan.sav");

	MemorySnapShot_RestoreFile(damaged.c_str(), false);
	ASSERT_TRUE(MemorySnapShot_HasFailed());
	RunLmcSound(m, true); // the rolled-back machine, started again
	const SoundProbeWav wav = Record(m, dir + "/after.wav", 20);
	EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 50066.0 / 128, 1) << "the square wave, not a constant";

	Reset_WarmBoot(); // the settings stay, the sound stops
	const SoundProbeWav reset = Record(m, dir + "/reset.wav", 2);
	ASSERT_FALSE(reset.left.empty());
	EXPECT_EQ(Peak(reset.left), 0) << "the filter starts from silence";
}

// Keyboard-processor and ACIA blocks whose timing would re-arm an event at
// once, for ever, are refused, or (a divider of 0, which only the scheduler
// block shows to be wrong) stop the bit clock; the machine runs on.
TEST(SnapshotMachine, BlocksThatWouldHangTheMachineLeaveItRunning)
{
	const std::string path = TestData_ScratchDir("snapshot_hang") + "/state.sav";
	GuestMachine m;
	ASSERT_TRUE(m.BootRom("ikbd_rom"));
	m.RunVbls(30);
	ASSERT_EQ(m.ReadWord(0x402), 1) << "the keyboard processor answered";
	SaveOrFail(path);
	const Bytes stream = TestGz_Read(path);
	const size_t keyboard = Find(stream, RawBytes(IkbdKeyboard));
	const AciaState &acia = AciaArray[0];
	Bytes acia_record = {acia.cr, acia.sr, acia.tdr, acia.rdr};
	const Bytes clocks = LittleEndian({acia.tx_clock, acia.rx_clock, static_cast<uint32_t>(acia.divider)}, 4);
	acia_record.insert(acia_record.end(), clocks.begin(), clocks.end());
	const size_t acia_at = Find(stream, acia_record);
	ASSERT_NE(keyboard, std::string::npos);
	ASSERT_NE(acia_at, std::string::npos);
	ASSERT_EQ(acia.divider, 64);

	const struct {
		const char *name;
		size_t offset;
		uint32_t value;
		bool refused;
	} rows[] = {
		{"periodic interval 0", keyboard + offsetof(IkbdKeyboardState, AutoSendCycles), 0, true},
		{"ACIA clock above the CPU's: a bit of 0 cycles", acia_at + 4, 9000000, true},
		{"ACIA divider 0 while its clock runs", acia_at + 12, 0, false},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		const std::string damaged = Damaged(path, row.offset, LittleEndian({row.value}, 4), "hang.sav");
		MemorySnapShot_RestoreFile(damaged.c_str(), false);
		EXPECT_EQ(MemorySnapShot_HasFailed(), row.refused);
		m.RunVbls(30);
		EXPECT_EQ(m.ReadWord(0x402), 1) << "the machine runs on";
	}
}

// TT RAM goes into the snapshot whole and comes back whole in a machine
// whose TT RAM starts afresh (a snapshot used to hold ST RAM only, and the
// longs read 0). An ST RAM or TT RAM size the snapshot's machine does not
// have is refused, saying both sizes, before any memory is written, and the
// machine is the one it was restored into (an ST RAM size of another machine
// used to be taken over a map built for the configured one); a snapshot of
// the layout written before TT RAM was saved restores as it did, and says
// that its TT RAM was not saved.
TEST(SnapshotMachine, TtRamComesBackWholeOrNotAtAll)
{
	constexpr uint32_t TT_END = 0x01400000, ST_MARK = 0x20000;
	const std::string dir = TestData_ScratchDir("snapshot_ttram");
	const std::string path = dir + "/tt.sav";
	const auto boot_tt = [](GuestMachine &m) {
		m.Cfg().System.nModelType = MACHINE_TT;
		m.Cfg().System.nCpuLevel = 3;
		m.Cfg().System.bAddressSpace24 = false;
		m.Cfg().Memory.nMemorySize = 2;
		m.Cfg().Memory.nTTRamSize = 4;
		return m.BootRom("harness_rom");
	};
	{
		GuestMachine m;
		ASSERT_TRUE(boot_tt(m));
		STMemory_WriteLong(0x01000000, 0x0BADCAFE);
		STMemory_WriteLong(TT_END - 8, 0x12345678);
		STMemory_WriteLong(TT_END - 4, 0x9ABCDEF0);
		STMemory_WriteLong(ST_MARK, 0x5354524D);
		SaveOrFail(path);
	}
	const Bytes stream = TestGz_Read(path);
	const std::string first_layout = dir + "/first.sav";
	ASSERT_TRUE(TestGz_Write(first_layout, TestSnapshot_FirstLayout(stream)));
	const std::string other_size = Damaged(path, TEST_SNAPSHOT_MEMORY_BLOCK + 4, LittleEndian({8u << 20}, 4), "8mb.sav");
	const std::string other_st = Damaged(path, TEST_SNAPSHOT_MEMORY_BLOCK, LittleEndian({4u << 20}, 4), "st4mb.sav");
	const std::string no_st = Damaged(path, TEST_SNAPSHOT_MEMORY_BLOCK, LittleEndian({15u << 20}, 4), "st15mb.sav");

	const struct {
		const char *name;
		std::string file;
		bool restored;
		const char *message;
	} rows[] = {
		{"whole", path, true, nullptr},
		{"8 MB of TT RAM", other_size, false,
		 "The memory state holds 8192 KB of TT RAM, its machine has 4096 KB: not restored.\n"},
		{"4 MB of ST RAM", other_st, false,
		 "The memory state holds 4096 KB of ST RAM, its machine has 2048 KB: not restored.\n"},
		{"more ST RAM than any machine has", no_st, false,
		 "The memory state holds 15360 KB of ST RAM, its machine has 2048 KB: not restored.\n"},
		{"the first layout", first_layout, true,
		 "This memory state was saved before snapshots held TT RAM:\nthe 4096 KB of TT RAM were not restored.\n"},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		GuestMachine m;
		ASSERT_TRUE(boot_tt(m));
		STMemory_WriteLong(ST_MARK, 0);
		STMemory_WriteLong(TT_END - 8, 0x0000FEED);
		LogAtWarnings log;
		MemorySnapShot_RestoreFile(row.file.c_str(), false);
		EXPECT_EQ(MemorySnapShot_HasFailed(), !row.restored);
		if (row.message != nullptr) {
			EXPECT_TRUE(log.Holds(row.message)) << log.log.Text();
		}
		EXPECT_EQ(Config.System.nModelType, MACHINE_TT);
		EXPECT_EQ(tt_mem_size, 4u << 20);
		EXPECT_EQ(STRamSize, 2u << 20);
		if (!row.restored) {
			EXPECT_EQ(STMemory_ReadLong(ST_MARK), 0u) << "no memory written";
			continue;
		}
		EXPECT_EQ(STMemory_ReadLong(ST_MARK), 0x5354524Du);
		if (row.message == nullptr) {
			EXPECT_EQ(STMemory_ReadLong(0x01000000), 0x0BADCAFEu);
			EXPECT_EQ(STMemory_ReadLong(TT_END - 8), 0x12345678u);
			EXPECT_EQ(STMemory_ReadLong(TT_END - 4), 0x9ABCDEF0u);
		}
	}
}
