// Whole-machine snapshots of EmuTOS at its desktop: a machine restored from a
// snapshot runs on exactly as the saved one did (its frames on the host
// surface, its CPU and its memory), on the ST and the STE and with a floppy
// and a GEMDOS host drive in use. Damaged files are refused with their
// messages and a failed save keeps the earlier file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>
#include <SDL.h>

#include "configuration.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "host/hostfs.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/resolution.h"
#include "video/screen.h"
#include "video/video.h"

namespace {

constexpr const char *ETOS = "tos/etos256us.img";
constexpr int DESKTOP_VBLS = 2000; // EmuTOS shows its desktop within about 2000 frames
constexpr int RUN_FRAMES = 200;

uint64_t Mix(uint64_t h, uint64_t v)
{
	h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
	return h;
}

uint64_t HashBytes(const uint8_t *p, size_t n)
{
	uint64_t h = 0xCBF29CE484222325ull;
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t v;
		memcpy(&v, p + i, 8);
		h = (h ^ v) * 0x100000001B3ull;
	}
	for (; i < n; i++)
		h = (h ^ p[i]) * 0x100000001B3ull;
	return h;
}

// What one frame leaves behind.
struct FrameRecord {
	uint64_t surface = 0;
	uint64_t cpu = 0;
	uint64_t memory = 0;
	bool operator==(const FrameRecord &) const = default;
};

FrameRecord Observe()
{
	FrameRecord r;
	// The emulated screen's part of the host surface (the status bar below
	// it shows the host's drive lights, which are no machine state).
	const SDL_Surface *s = HostScreen.Surface;
	const SDL_Rect &area = HostScreen.ScreenArea;
	if (s != nullptr && area.h > 0 && area.y + area.h <= s->h)
		r.surface = HashBytes(static_cast<const uint8_t *>(s->pixels) + static_cast<size_t>(s->pitch) * area.y,
		                      static_cast<size_t>(s->pitch) * area.h);
	// A7 is the active stack pointer; the other one is kept in its field.
	m68k_compose_sr();
	uint64_t cpu = 0;
	for (uint32_t reg : regs.regs)
		cpu = Mix(cpu, reg);
	cpu = Mix(Mix(Mix(cpu, m68k_getpc()), regs.sr), regs.s ? regs.usp : regs.isp);
	r.cpu = cpu;
	r.memory = HashBytes(AtariMemory, STRamSize);
	return r;
}

// The frames after a save, with the mouse moved a little way in: the pointer
// the desktop draws on its frame interrupt moves across the picture.
std::vector<FrameRecord> RunFrames(GuestMachine &m, int frames)
{
	std::vector<FrameRecord> records;
	HostEvents_UseScript(true);
	for (int i = 0; i < frames; i++) {
		if (i == 20) {
			IgnoreNextMouseMotion = false; // host state of the pointer warps, not the machine's
			HostEvents_Push({.type = HostEventType::MouseMotion, .dx = 60, .dy = 40});
		}
		m.RunVbls(1);
		records.push_back(Observe());
	}
	HostEvents_UseScript(false);
	return records;
}

void StartHeadlessScreen(GuestMachine &m)
{
	m.Cfg().Screen.nFrameSkips = 0; // every frame drawn
	HostDisplay_UseHeadless();
	Resolution_Init();
	Screen_Init();
}

// A desktop saved once per kind of machine and the frames that followed the
// save, shared by the tests.
enum class Kind { St, Ste, StWithDevices };

std::vector<uint8_t> ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SavedDesktop {
	std::string path;               // the snapshot, in the scratch folder of the test that made it
	std::vector<uint8_t> snapshot;  // its bytes, for the tests after that one
	std::vector<FrameRecord> after; // the frames after the save
	uint16_t open_handle = 0;       // StWithDevices: the GEMDOS handle open at the save
	std::string disk, root;         // StWithDevices: the disk in drive A and the folder of C:
};

// What a guest's Fopen(name, 0) does, made from outside between two
// instructions: the call's frame and name go below the stack, the GEMDOS
// layer serves it, and the registers and memory are put back as they were.
// Returns the handle (D0).
int32_t GuestFopen(const char *name)
{
	const CpuRegFile saved_regs = regs;
	const CpuCondCodes saved_flags = regflags;
	m68k_compose_sr();
	const uint32_t sp = regs.s ? regs.regs[15] : regs.isp;
	const uint32_t frame = (sp - 0x200) & ~1u;
	std::vector<uint8_t> kept(0x200);
	for (uint32_t i = 0; i < kept.size(); i++)
		kept[i] = STMemory_ReadByte(frame + i);
	const uint32_t name_at = frame + 0x100;
	for (uint32_t i = 0; i <= strlen(name); i++)
		STMemory_WriteByte(name_at + i, static_cast<uint8_t>(name[i]));
	STMemory_WriteWord(frame, 0x2300);  // a supervisor caller's SR
	STMemory_WriteLong(frame + 2, m68k_getpc());
	STMemory_WriteWord(frame + 6, 0x3D); // Fopen
	STMemory_WriteLong(frame + 8, name_at);
	STMemory_WriteWord(frame + 12, 0);  // read only
	regs.s = 1;
	regs.regs[15] = frame;
	GemDOS_OpCode();
	const int32_t handle = static_cast<int32_t>(regs.regs[0]);
	regs = saved_regs;
	regflags = saved_flags;
	for (uint32_t i = 0; i < kept.size(); i++)
		STMemory_WriteByte(frame + i, kept[i]);
	return handle;
}

class SnapshotDesktop : public ::testing::Test {
protected:
	void TearDown() override
	{
		HostFs_SyncHook = nullptr;
		Floppy_EjectDiskFromDrive(0);
		GemDOS_UnInitDrives();
		Screen_UnInit();
		HostDisplay_Install(nullptr);
		ScreenStRes = 0;
		IgnoreNextMouseMotion = false; // left by the screen's pointer warps
	}
	static const SavedDesktop &Desktop(Kind kind);
	static std::map<Kind, SavedDesktop> desktops;
};
std::map<Kind, SavedDesktop> SnapshotDesktop::desktops;

const SavedDesktop &SnapshotDesktop::Desktop(Kind kind)
{
	auto found = desktops.find(kind);
	if (found != desktops.end())
		return found->second;
	SavedDesktop d;
	const std::string scratch = TestData_ScratchDir("snapshot_tos_" + std::to_string(static_cast<int>(kind)));
	d.path = scratch + "/desktop.sav";
	GuestMachine m;
	m.Cfg().System.nModelType = kind == Kind::Ste ? MACHINE_STE : MACHINE_ST;
	StartHeadlessScreen(m);
	if (kind == Kind::StWithDevices) {
		// A blank double-sided disk in drive A and a host folder as C:
		const std::string disk = d.disk = scratch + "/blank.st";
		const std::string root = d.root = scratch + "/c";
		Guest_WriteFile(disk, std::vector<uint8_t>(80 * 2 * 9 * 512, 0));
		HostFs_MakeDir(root.c_str());
		Guest_WriteFile(root + "/OPEN.TXT", {'k', 'e', 'p', 't'});
		snprintf(m.Cfg().DiskImage.szDiskAFileName, FILE_PATH_MAX, "%s", disk.c_str());
		m.Cfg().HardDisk.bUseHardDiskDirectory = true;
		snprintf(m.Cfg().HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
		GemDOS_Init();
		GemDOS_InitDrives();
	}
	if (m.BootTos(TestData_Path(ETOS))) {
		if (kind == Kind::StWithDevices)
			Floppy_InsertDiskIntoDrive(0); // as the program's start does
		m.RunVbls(DESKTOP_VBLS);
		if (kind == Kind::StWithDevices) {
			const int32_t handle = GuestFopen("C:\\OPEN.TXT");
			if (handle < 0 || GemDOS_HandleToSlot(static_cast<uint16_t>(handle)) < 0 ||
			    !EmulationDrives[0].bDiskInserted)
				return desktops.emplace(kind, d).first->second;
			d.open_handle = static_cast<uint16_t>(handle);
		}
		MemorySnapShot_SaveFile(d.path.c_str(), false);
		if (!MemorySnapShot_HasFailed()) {
			d.snapshot = ReadFile(d.path);
			d.after = RunFrames(m, RUN_FRAMES);
		}
	}
	Floppy_EjectDiskFromDrive(0);
	GemDOS_UnInitDrives();
	return desktops.emplace(kind, d).first->second;
}

// Each kind of desktop restored in a fresh machine of the other model: the
// snapshot brings its own machine, and the frames, the CPU and the memory
// follow the saved run's exactly.
TEST_F(SnapshotDesktop, RestoredMachineRunsAsTheSavedOne)
{
	TESTDATA_REQUIRE(ETOS);
	const struct {
		Kind kind;
		int saved_model, other_model;
	} rows[] = {
		{Kind::St, MACHINE_ST, MACHINE_STE},
		{Kind::Ste, MACHINE_STE, MACHINE_ST},
		{Kind::StWithDevices, MACHINE_ST, MACHINE_STE},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(static_cast<int>(row.kind));
		const SavedDesktop &d = Desktop(row.kind);
		ASSERT_EQ(d.after.size(), static_cast<size_t>(RUN_FRAMES));
		ASSERT_NE(d.after.front().memory, d.after.back().memory) << "the desktop must run between frames";
		ASSERT_NE(d.after.front().surface, d.after.back().surface) << "the pointer must move on the host surface";

		GuestMachine m;
		m.Cfg().System.nModelType = row.other_model;
		StartHeadlessScreen(m);
		if (row.kind == Kind::StWithDevices) {
			// The user gives this run the snapshot's disk and host folder.
			snprintf(m.Cfg().DiskImage.szDiskAFileName, FILE_PATH_MAX, "%s", d.disk.c_str());
			m.Cfg().HardDisk.bUseHardDiskDirectory = true;
			snprintf(m.Cfg().HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", d.root.c_str());
			GemDOS_Init();
			GemDOS_InitDrives();
		}
		ASSERT_TRUE(m.BootRom("harness_rom"));
		MemorySnapShot_RestoreFile(d.path.c_str(), false);
		ASSERT_FALSE(MemorySnapShot_HasFailed());
		EXPECT_EQ(Config.System.nModelType, row.saved_model);
		if (row.kind == Kind::StWithDevices) {
			EXPECT_TRUE(EmulationDrives[0].bDiskInserted);
			EXPECT_TRUE(GemDOS_IsDriveEmulated(2));
			EXPECT_LT(GemDOS_HandleToSlot(d.open_handle), 0) << "open files do not survive a restore";
		}
		const std::vector<FrameRecord> after = RunFrames(m, RUN_FRAMES);
		for (int i = 0; i < RUN_FRAMES; i++) {
			EXPECT_EQ(after[i].surface, d.after[i].surface) << "frame " << i + 1;
			EXPECT_EQ(after[i].cpu, d.after[i].cpu) << "frame " << i + 1;
			ASSERT_EQ(after[i].memory, d.after[i].memory) << "frame " << i + 1;
		}
		Floppy_EjectDiskFromDrive(0);
		GemDOS_UnInitDrives();
	}
}


std::vector<uint8_t> Unpack(const std::string &path)
{
	std::vector<uint8_t> bytes;
	gzFile gz = gzopen(path.c_str(), "rb");
	uint8_t buf[65536];
	int n;
	while (gz && (n = gzread(gz, buf, sizeof buf)) > 0)
		bytes.insert(bytes.end(), buf, buf + n);
	if (gz)
		gzclose(gz);
	return bytes;
}

void Pack(const std::string &path, const std::vector<uint8_t> &bytes)
{
	gzFile gz = gzopen(path.c_str(), "wb1");
	ASSERT_NE(gz, nullptr);
	ASSERT_EQ(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
	gzclose(gz);
}

// Damaged copies of a real snapshot: each gives its message, and the machine
// runs on afterwards (cold-booted after a failed restore, untouched after a
// refused header).
TEST_F(SnapshotDesktop, DamagedSnapshotsAreReportedAndTheMachineRunsOn)
{
	TESTDATA_REQUIRE(ETOS);
	const SavedDesktop &d = Desktop(Kind::St);
	ASSERT_FALSE(d.after.empty());
	const std::string dir = TestData_ScratchDir("snapshot_tos_damaged");
	const std::string path = dir + "/damaged.sav";
	Guest_WriteFile(dir + "/good.sav", d.snapshot);
	const std::vector<uint8_t> good = Unpack(dir + "/good.sav");
	const std::vector<uint8_t> &packed = d.snapshot;
	ASSERT_GT(good.size(), 1u << 20);
	const std::string failed = "Full memory state restore failed!\nPlease reboot emulation.\n";
	const std::string refused = "Unable to restore memory state from file: " + path + "\n";

	const struct {
		const char *name;
		std::function<void()> write;
		std::string message;
		bool header_refused; // nothing of the machine changes
	} rows[] = {
		{"cut in the middle of the RAM", [&] { Pack(path, {good.begin(), good.begin() + good.size() / 2}); }, failed, false},
		{"cut inside the devices' blocks", [&] { Pack(path, {good.begin(), good.end() - 2000}); }, failed, false},
		{"compressed bytes damaged", [&] {
			 std::vector<uint8_t> b = packed;
			 for (size_t i = b.size() / 2; i < b.size() / 2 + 64; i++)
				 b[i] ^= 0x5A;
			 Guest_WriteFile(path, b);
		 }, failed, false},
		{"every byte of the devices' blocks inverted", [&] {
			 std::vector<uint8_t> b = good;
			 for (size_t i = b.size() - 24000; i < b.size(); i++)
				 b[i] = static_cast<uint8_t>(~b[i]);
			 Pack(path, b);
		 }, failed, false},
		{"another program version", [&] {
			 std::vector<uint8_t> b = good;
			 b[4] = '1';
			 Pack(path, b);
		 }, "Unable to restore Dovrin memory state.\nGiven state file is compatible only with\nDovrin version 2.0.0.\n" + refused, true},
		{"a later layout version", [&] {
			 std::vector<uint8_t> b = good;
			 b[6] = 3;
			 Pack(path, b);
		 }, "Unable to restore Dovrin memory state.\nGiven state file is for different Dovrin\nCPU core version.\n" + refused, true},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		row.write();
		GuestMachine m;
		StartHeadlessScreen(m);
		ASSERT_TRUE(m.BootRom("snapshot_rom"));
		m.RunVbls(2);
		const FrameRecord before = Observe();
		const int saved_level = TextLogLevel;
		TextLogLevel = LOG_INFO;
		std::string log;
		{
			FileCapture capture(LogFile);
			MemorySnapShot_RestoreFile(path.c_str(), false);
			log = capture.Text();
		}
		TextLogLevel = saved_level;
		EXPECT_TRUE(MemorySnapShot_HasFailed());
		EXPECT_NE(log.find(row.message), std::string::npos) << log;
		if (row.header_refused) {
			EXPECT_EQ(Observe().memory, before.memory);
			EXPECT_EQ(Observe().cpu, before.cpu);
		}
		// The test ROM counts its steps at 0x400.
		const uint32_t count = STMemory_ReadLong(0x400);
		m.RunVbls(3);
		EXPECT_NE(STMemory_ReadLong(0x400), count) << "the machine must run on";
	}
}

int FullDisk(int)
{
	errno = ENOSPC;
	return -1;
}

// A save that the disk cannot take keeps the snapshot that was there.
TEST_F(SnapshotDesktop, SaveOntoAFullDiskKeepsTheEarlierFile)
{
	TESTDATA_REQUIRE(ETOS);
	const SavedDesktop &d = Desktop(Kind::St);
	ASSERT_FALSE(d.after.empty());
	const std::string dir = TestData_ScratchDir("snapshot_tos_full");
	const std::string path = dir + "/state.sav";
	const std::vector<uint8_t> &earlier = d.snapshot;
	Guest_WriteFile(path, earlier);

	GuestMachine m;
	StartHeadlessScreen(m);
	ASSERT_TRUE(m.BootRom("harness_rom"));
	MemorySnapShot_RestoreFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	m.RunVbls(5);
	HostFs_SyncHook = FullDisk;
	std::string log;
	{
		FileCapture capture(LogFile);
		MemorySnapShot_SaveFile(path.c_str(), false);
		log = capture.Text();
	}
	HostFs_SyncHook = nullptr;
	EXPECT_TRUE(MemorySnapShot_HasFailed());
	EXPECT_NE(log.find("Unable to save memory state to file: " + path), std::string::npos) << log;
	EXPECT_EQ(ReadFile(path), earlier);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
		<< "no temporary file is left";

	// The earlier snapshot still restores.
	MemorySnapShot_RestoreFile(path.c_str(), false);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
}

} // namespace
