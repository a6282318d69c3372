// Floppies in the running machine: a guest program reads and writes an
// image through the DMA chip and the WD1772 on its own
// (tests/guest/floppy_rom.s), the sectors it reads are those mtools wrote and
// the one it writes reaches the image file at eject or at the program's
// shut-down; the cold reset hands TOS its boot drive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "configuration.h"
#include "host/hostfs.h"
#include "log.h"
#include "main.h"
#include "paths.h"
#include "storage/floppy.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "support/tosimage.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int SPT = 9, SIDES = 2;

// Runs tests/guest/floppy_rom.s with the image in drive A, protection off.
void RunFloppyRom(GuestMachine &machine, const std::string &path)
{
	machine.Cfg().DiskImage.nWriteProtection = 0;
	ASSERT_TRUE(machine.BootRom("floppy_rom"));
	ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
	ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
	machine.RunVbls(400);
}

TEST(FloppyGuest, ProgramReadsAndWritesSectorsThroughTheController)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string path = TestData_ScratchDir("floppy_guest") + "/disk.st";
	ASSERT_TRUE(DiskFixture_Format(path, 80, SPT, SIDES));
	Bytes big(16 * 1024);
	for (size_t i = 0; i < big.size(); i++)
		big[i] = static_cast<uint8_t>(i * 13 + (i >> 10));
	ASSERT_TRUE(DiskFixture_CopyIn(path, "BIG.DAT", big));
	const Bytes disk = DiskFixture_ReadFile(path);

	// Where the guest's write (track 1, side 0, sector 5) falls inside BIG.DAT.
	const int spc = disk[13], spf = disk[22] | disk[23] << 8, root_entries = disk[17] | disk[18] << 8;
	const int root = 1 + disk[16] * spf, data = root + root_entries * 32 / 512;
	int first_cluster = -1;
	for (int e = 0; e < root_entries; e++)
		if (memcmp(&disk[static_cast<size_t>(root * 512 + e * 32)], "BIG     DAT", 11) == 0)
			first_cluster = disk[static_cast<size_t>(root * 512 + e * 32 + 26)];
	ASSERT_EQ(first_cluster, 2) << "the only file starts at the first cluster";
	const int written = (1 * SIDES + 0) * SPT + 5 - 1;
	const long offset_in_file = static_cast<long>(written - data) * 512;
	ASSERT_GE(offset_in_file, 0);
	ASSERT_LT(offset_in_file + 512, static_cast<long>(big.size()));
	(void)spc;

	GuestMachine machine;
	RunFloppyRom(machine, path);
	ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du) << "the program ran every step";
	EXPECT_EQ(machine.ReadWord(0x404) & 0x1D, 0x04u) << "restore: track 0, no error";
	for (uint32_t status : {0x406u, 0x408u, 0x40Cu})
		EXPECT_EQ(machine.ReadWord(status) & 0x7D, 0x00u) << std::hex << status;
	EXPECT_EQ(machine.ReadWord(0x40A) & 0x19, 0x00u) << "seek with verify found track 1";
	EXPECT_EQ(machine.ReadWord(0x410), 1u);
	EXPECT_EQ(machine.ReadWord(0x40E) & 0x7D, 0x00u) << "write sector";
	EXPECT_EQ(machine.ReadWord(0x412) & 3, 1u) << "reads: no DMA error, count run down";
	EXPECT_EQ(machine.ReadWord(0x414) & 3, 3u) << "a one-sector write leaves the count at 1";

	for (int i = 0; i < 1024; i++)
		ASSERT_EQ(machine.ReadByte(0x10000 + i), disk[static_cast<size_t>(i)]) << i;
	const size_t track1 = DiskFixture_Offset(1, 0, 1, SPT, SIDES);
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(machine.ReadByte(0x10400 + i), disk[track1 + i]) << i;

	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	Bytes expect = big;
	for (int i = 0; i < 512; i++)
		expect[static_cast<size_t>(offset_in_file + i)] = static_cast<uint8_t>(i * 3 + 1);
	EXPECT_TRUE(DiskFixture_CopyOut(path, "BIG.DAT") == expect);
	Floppy_ClearDiskFileName(0);
}


// A ROM boots from drive A as an ST's does: the boot sector is loaded through
// the controller and run only when it is executable.
TEST(FloppyGuest, AnExecutableBootSectorIsLoadedAndRun)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const Bytes code = Guest_Binary("bootcode_prg");
	ASSERT_FALSE(code.empty());
	for (bool executable : {true, false}) {
		SCOPED_TRACE(executable ? "executable" : "plain");
		const std::string path = TestData_ScratchDir("floppy_boot") + "/boot.st";
		ASSERT_TRUE(DiskFixture_Format(path, 80, SPT, SIDES));
		Bytes disk = DiskFixture_ReadFile(path);
		DiskFixture_SetBootCode(disk, code, executable);
		ASSERT_TRUE(DiskFixture_WriteFile(path, disk));

		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("floppyboot_rom"));
		ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
		ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
		machine.RunVbls(200);
		EXPECT_EQ(machine.ReadWord(0x406) & 0x1D, 0u) << "the read found the sector";
		EXPECT_EQ(machine.ReadWord(0x404), executable ? 0x1234u : 0x1235u);
		EXPECT_EQ(machine.ReadLong(0x400), executable ? 0x600DF00Du : 0xBADu);
		EXPECT_EQ(machine.ReadLong(0x408), executable ? 0xB007C0DEu : 0u);
		Floppy_EjectDiskFromDrive(0);
		Floppy_ClearDiskFileName(0);
	}
}

// The disk as an MSA file of raw track records, but for track 0, side 1: a
// coded record whose run passes the track's end, and two bytes after it
// that belong to no track.
Bytes DamagedMsa(const Bytes &disk)
{
	const size_t track = SPT * 512;
	Bytes file = {0x0E, 0x0F, 0, SPT, 0, SIDES - 1, 0, 0, 0, 79};
	for (size_t t = 0; t < disk.size() / track; t++) {
		const Bytes record = t == 1 ? Bytes{0xE5, 0x00, 0x20, 0x00, 0x12, 0x00}
		                            : Bytes(disk.begin() + static_cast<long>(t * track),
		                                    disk.begin() + static_cast<long>((t + 1) * track));
		file.push_back(static_cast<uint8_t>(record.size() >> 8));
		file.push_back(static_cast<uint8_t>(record.size()));
		file.insert(file.end(), record.begin(), record.end());
	}
	return file;
}

// The disk as an MSA file of raw track records, and after them the record
// of one more track than its header declares.
Bytes LongerMsa(const Bytes &disk)
{
	const size_t track = SPT * 512;
	Bytes file = {0x0E, 0x0F, 0, SPT, 0, SIDES - 1, 0, 0, 0, 79};
	for (size_t t = 0; t <= disk.size() / track; t++) {
		const size_t from = t * track % disk.size();
		file.push_back(static_cast<uint8_t>(track >> 8));
		file.push_back(static_cast<uint8_t>(track));
		file.insert(file.end(), disk.begin() + static_cast<long>(from), disk.begin() + static_cast<long>(from + track));
	}
	return file;
}

// A disk whose writes could never be saved (a DIM or zipped image, a
// read-only file with protection off, a boot sector not to be written, an
// MSA image with a damaged track or with more tracks than its header
// declares) shows the guest its write-protect tab:
// the write sector command ends with the write-protect bit, and the file
// stays as it was. The tracks read are the disk's.
TEST(FloppyGuest, ADiskThatCannotBeSavedIsWriteProtected)
{
	const std::string dir = TestData_ScratchDir("floppy_guest_protected");
	const Bytes disk = DiskFixture_Pattern(80, SPT, SIDES);
	Bytes dim(32, 0);
	dim[0] = dim[1] = 'B';
	dim.insert(dim.end(), disk.begin(), disk.end());
	Bytes pacifist = disk;
	pacifist[13] = 0;
	struct Case {
		const char *name;
		Bytes bytes;
		bool zip, read_only;
	};
	const Case cases[] = {
		{"d.dim", dim, false, false},
		{"d.zip", disk, true, false},
		{"ro.st", disk, false, true},
		{"pacifist.st", pacifist, false, false},
		{"damaged.msa", DamagedMsa(disk), false, false},
		{"longer.msa", LongerMsa(disk), false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir + "/" + c.name;
		chmod(path.c_str(), 0644);
		ASSERT_TRUE(c.zip ? DiskFixture_Zip(path, {{"d.st", c.bytes}}) : DiskFixture_WriteFile(path, c.bytes));
		if (c.read_only) {
			// Read-only for this process, whatever user runs the test
			ASSERT_EQ(chmod(path.c_str(), 0444), 0);
			HostFs_WriteRefusedHook = [](const char *) { return true; };
		}
		const Bytes before = DiskFixture_ReadFile(path);

		GuestMachine machine;
		RunFloppyRom(machine, path);
		HostFs_WriteRefusedHook = nullptr;
		ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du) << "the program ran every step";
		EXPECT_EQ(machine.ReadWord(0x40C) & 0x1D, 0x00u) << "the disk reads";
		const size_t track1 = DiskFixture_Offset(1, 0, 1, SPT, SIDES);
		for (int i = 0; i < 512; i += 97)
			EXPECT_EQ(machine.ReadByte(0x10400 + i), disk[track1 + i]) << i;
		EXPECT_EQ(machine.ReadWord(0x40E) & 0x40, 0x40u) << "the write ends write-protected";
		Floppy_EjectDiskFromDrive(0);
		Floppy_ClearDiskFileName(0);
		EXPECT_TRUE(DiskFixture_ReadFile(path) == before);
	}
}

// The cold reset tells TOS its boot drive through the word at 0x446.
TEST(FloppyGuest, ColdResetStoresTheBootDrive)
{
	struct Case {
		bool from_hard_disk, ide_master;
		uint16_t drive;
	};
	for (const Case &c : {Case{false, true, 0}, Case{true, true, 2}, Case{true, false, 0}}) {
		SCOPED_TRACE(std::to_string(c.from_hard_disk) + std::to_string(c.ide_master));
		GuestMachine machine;
		machine.Cfg().HardDisk.bBootFromHardDisk = c.from_hard_disk;
		machine.Cfg().HardDisk.bUseIdeMasterHardDiskImage = c.ide_master;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		EXPECT_EQ(machine.ReadWord(0x446), c.drive);
	}
}


// Runs the whole program on the floppy ROM with `disk_path` in drive A and
// protection off, in a scratch home below `dir`; its exit status.
int RunFloppyProgram(const std::string &dir, const std::string &disk_path)
{
	std::filesystem::create_directories(dir + "/home");
	Bytes rom = TestTos_SpinningImage();
	const Bytes code = Guest_Binary("floppy_rom");
	EXPECT_FALSE(code.empty());
	std::copy(code.begin(), code.end(), rom.begin() + (TEST_TOS_RESET_PC - TEST_TOS_START));
	const std::string rom_path = dir + "/floppy.img";
	EXPECT_TRUE(DiskFixture_WriteFile(rom_path, rom));

	const ConfigParams saved_config = Config;
	const LogStateGuard saved_log;
	const std::filesystem::path old_cwd = std::filesystem::current_path();
	const char *home = getenv("HOME");
	const std::string old_home = home ? home : "";
	std::filesystem::current_path(dir);
	setenv("HOME", (dir + "/home").c_str(), 1);
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	QuitRequested = false;
	EmulationActive = true;
	ExitAfterVbls = 0;
	NextVblDueMicros = 0;
	Config = {};

	std::vector<std::string> args = {"dovrin", "--tos", rom_path, "--disk-a", disk_path, "--protect-floppy", "off",
	                                 "--fast-forward", "on", "--run-vbls", "400", "--log-level", "error"};
	std::vector<char *> argv;
	for (std::string &arg : args)
		argv.push_back(arg.data());
	argv.push_back(nullptr);
	testing::internal::CaptureStderr();
	const int result = Main_Program(static_cast<int>(args.size()), argv.data());
	testing::internal::GetCapturedStderr();

	std::filesystem::current_path(old_cwd);
	setenv("HOME", old_home.c_str(), 1);
	Paths_Init("dovrin"); // the program worked its folders out in the scratch home
	Config = saved_config;
	QuitRequested = false;
	EmulationActive = true; // the run's quit paused it
	ExitAfterVbls = 0;
	IgnoreNextMouseMotion = false; // the program's window warped the pointer
	return result;
}

// The image with the sector that floppy_rom writes (track 1, side 0, sector 5).
Bytes WithGuestWrite(Bytes disk)
{
	const size_t at = DiskFixture_Offset(1, 0, 5, SPT, SIDES);
	for (int i = 0; i < 512; i++)
		disk[at + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 3 + 1);
	return disk;
}

// The whole program: --disk-a inserts the image at start-up, the guest
// writes a sector, and the shut-down that follows --run-vbls writes the
// changed image back to its file.
TEST(FloppyGuest, ShutDownWritesTheChangedImageBack)
{
	const std::string dir = TestData_ScratchDir("floppy_program");
	const std::string disk_path = dir + "/disk.st";
	const Bytes disk = DiskFixture_Pattern(80, SPT, SIDES);
	ASSERT_TRUE(DiskFixture_WriteFile(disk_path, disk));
	EXPECT_EQ(RunFloppyProgram(dir, disk_path), 0);
	EXPECT_TRUE(DiskFixture_ReadFile(disk_path) == WithGuestWrite(disk));
	EXPECT_FALSE(EmulationDrives[0].bDiskInserted) << "ejected at shut-down";
	EXPECT_TRUE(Floppy_AllWrittenBack());
}

// The image's folder is full at shut-down: the changes go to a new file in
// the user folder, and the program can tell that the write-back failed.
std::string FullFolder;
int FullFolderSync(int fd)
{
	char link[64], target[PATH_MAX] = {};
	snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	if (readlink(link, target, sizeof target - 1) > 0 && std::string(target).rfind(FullFolder + "/", 0) == 0) {
		errno = ENOSPC;
		return -1;
	}
	return fsync(fd);
}

TEST(FloppyGuest, ShutDownSavesChangesThatCannotBeWrittenBackInTheUserFolder)
{
	const std::string dir = TestData_ScratchDir("floppy_program_full");
	std::filesystem::create_directories(dir + "/disks");
	const std::string disk_path = dir + "/disks/disk.st";
	const Bytes disk = DiskFixture_Pattern(80, SPT, SIDES);
	ASSERT_TRUE(DiskFixture_WriteFile(disk_path, disk));
	FullFolder = std::filesystem::canonical(dir + "/disks").string();
	HostFs_SyncHook = FullFolderSync;
	RunFloppyProgram(dir, disk_path);
	HostFs_SyncHook = nullptr;
	EXPECT_TRUE(DiskFixture_ReadFile(disk_path) == disk) << "the full folder kept the old image";
	EXPECT_FALSE(std::filesystem::exists(dir + "/disks/disk-unsaved.st"));
	EXPECT_TRUE(DiskFixture_ReadFile(dir + "/home/.dovrin/disk-unsaved.st") == WithGuestWrite(disk));
	EXPECT_FALSE(EmulationDrives[0].bDiskInserted);
	EXPECT_FALSE(Floppy_AllWrittenBack());
}

// EmuTOS reads a track sector by sector, with delay loops that it times
// against timer D at boot. On the TT and the Falcon it reads the sectors of
// a high-density track one after the other (a disk turn is 10 frames),
// not one a turn: timer D, started by the system with its interrupt
// enabled, runs as the system programmed it, also under the timer-D patch.
TEST(FloppyGuest, EmuTosReadsAHighDensityTrackSectorAfterSector)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string path = TestData_ScratchDir("floppy_hd") + "/hd.st";
	ASSERT_TRUE(DiskFixture_Format(path, 80, 18, 2));
	for (const int model : {MACHINE_TT, MACHINE_FALCON}) {
		SCOPED_TRACE(model);
		GuestMachine machine;
		machine.Cfg().System.nModelType = model;
		machine.Cfg().System.nCpuLevel = 3;
		machine.Cfg().System.nCpuFreq = model == MACHINE_TT ? 32 : 16;
		ASSERT_TRUE(machine.Cfg().System.bPatchTimerD);
		ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos512us.img")));
		ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
		ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
		FILE *trace = tmpfile();
		ASSERT_NE(trace, nullptr);
		FILE *const saved_file = TraceFile;
		const uint64_t saved_flags = TraceFlags;
		TraceFile = trace;
		TraceFlags |= TRACE_FDC;
		machine.RunVbls(700);
		TraceFlags = saved_flags;
		TraceFile = saved_file;
		// The frames of the first reads of sectors 2 and 6 of track 0, side 0
		std::map<int, int> frame;
		rewind(trace);
		char line[512];
		while (fgets(line, sizeof line, trace)) {
			int sector = 0, vbl = 0;
			const char *at = strstr(line, "fdc type II read sector sector=0x");
			const char *v = strstr(line, " VBL=");
			if (at && v && strstr(line, " tr=0x0 ") && strstr(line, " side=0 ") &&
			    sscanf(at, "fdc type II read sector sector=0x%x", &sector) == 1 && sscanf(v, " VBL=%d", &vbl) == 1)
				frame.emplace(sector, vbl);
		}
		fclose(trace);
		Floppy_EjectDiskFromDrive(0);
		Floppy_ClearDiskFileName(0);
		ASSERT_TRUE(frame.count(2) && frame.count(6)) << "the boot read the sectors of the FAT";
		EXPECT_LE(frame[6] - frame[2], 5) << "frames for sectors 2 to 6";
	}
}

} // namespace
