// The GEMDOS host drive in the machine: a test ROM plays TOS, the built-in
// cartridge hooks trap #1, and Pexec starts a program from the host folder
// that creates, writes, reads, renames, lists and deletes files and folders
// there and writes its results into a file the test reads on the host.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "host/hostfs.h"
#include "storage/gemdos.h"
#include "storage/xbios.h"
#include "log.h"
#include "tos.h"

namespace {

std::string Read(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Boots the test ROM with the host folder `root` as drive C: (mapped before
// the cold boot, as at start-up) and runs it for 20 frames; `log` gets what
// the run logged. False when the machine did not boot.
bool RunWithHostFolder(GuestMachine &machine, const std::string &root, const char *rom, std::string *log = nullptr)
{
	machine.UseHostDrive(root);
	const bool booted = machine.BootRom(rom);
	if (booted) {
		FileCapture capture(LogFile);
		machine.RunVbls(20);
		if (log != nullptr)
			*log = capture.Text();
	}
	GemDOS_UnInitDrives();
	return booted;
}

TEST(GemdosGuest, ProgramFromTheHostFolderWorksWithItsFiles)
{
	const std::string base = TestData_ScratchDir("gemdos_guest");
	const std::string root = base + "/st";
	std::filesystem::create_directory(root);
	const std::vector<uint8_t> program = Guest_Program("gemdos_prg");
	ASSERT_FALSE(program.empty());
	ASSERT_TRUE(Guest_WriteFile(root + "/GEMDOS.PRG", program));
	{
		std::ofstream(root + "/input.txt", std::ios::binary) << "from the host";
	}

	GuestMachine machine;
	FileCapture err(stderr);
	XBios_ToggleCommands();
	const bool booted = RunWithHostFolder(machine, root, "gemdos_rom");
	XBios_ToggleCommands();
	ASSERT_TRUE(booted);

	EXPECT_EQ(machine.ReadLong(0x404), 0x600DF00Du) << "the ROM got back from Pexec";
	EXPECT_EQ(machine.ReadLong(0x40C), 0xFA002Au) << "trap #1 goes through the cartridge";
	// The program's own verdict, step by step, and its exit code
	EXPECT_EQ(Read(root + "/RESULT.TXT"), std::string(30, 'P'));
	EXPECT_EQ(machine.ReadLong(0x400), 0u);
	// What it left on the host
	EXPECT_FALSE(std::filesystem::exists(root + "/NEWDIR"));
	EXPECT_EQ(Read(root + "/input.txt"), "from the host");
	EXPECT_TRUE(std::filesystem::exists(root + "/ESCAPE.TXT"));
	EXPECT_FALSE(std::filesystem::exists(base + "/ESCAPE.TXT"));
	// Control characters, DEL among them, are '+' in the host's name
	EXPECT_TRUE(std::filesystem::exists(root + "/X+Y+.TXT"));
	// The XBIOS extension call took its message and did not reach TOS
	EXPECT_EQ(machine.ReadLong(0x408), 0u);
	EXPECT_NE(err.Text().find("Dbmsg: 0xF000, 0x"), std::string::npos);
	EXPECT_NE(err.Text().find("-> \"from the guest\"\n"), std::string::npos);
}

// The folder's entries that are no regular file, that have a decomposed
// UTF-8 name or too long a host path, or that share an 8.3 name: the
// program started from it must get every call answered at once, see each
// entry it can reach and be told the collision once.
TEST(GemdosGuest, OddEntriesOfTheHostFolderAreAnsweredWithoutEndingTheListing)
{
	const std::string root = TestData_ScratchDir("gemdos_entries") + "/st";
	std::filesystem::create_directory(root);
	ASSERT_TRUE(Guest_WriteFile(root + "/GEMDOS.PRG", Guest_Program("gemdosentries_prg")));
	ASSERT_EQ(mkfifo((root + "/FIFO").c_str(), 0644), 0);
	std::filesystem::create_directory(root + "/FOLDER");
	std::ofstream(root + "/Cafe\xCC\x81.txt", std::ios::binary) << "decomposed";
	std::ofstream(root + "/LongFileName1.txt", std::ios::binary) << "1";
	std::ofstream(root + "/LongFileName2.txt", std::ios::binary) << "2";
	// An entry whose host path is longer than 255 characters
	const std::string long_name = "M" + std::string(std::max<size_t>(251 - root.size(), 8), 'x') + ".txt";
	ASSERT_LE(long_name.size(), 255u);
	std::ofstream(root + "/" + long_name, std::ios::binary) << "long";
	std::ofstream(root + "/ZLAST.TXT", std::ios::binary) << "last";

	GuestMachine machine;
	std::string log;
	ASSERT_TRUE(RunWithHostFolder(machine, root, "gemdos_rom", &log));
	EXPECT_EQ(machine.ReadLong(0x404), 0x600DF00Du) << "the ROM got back from Pexec";

	const std::string out = Read(root + "/RESULT.BIN");
	size_t at = 0;
	auto next_long = [&]() -> int32_t {
		if (at + 4 > out.size())
			return 0x7FFFFFFF;
		uint32_t v = 0;
		for (int i = 0; i < 4; i++)
			v = v << 8 | static_cast<uint8_t>(out[at++]);
		return static_cast<int32_t>(v);
	};
	// Fopen (read, read/write) and Fcreate of the FIFO, Fopen of the folder
	for (const char *what : {"Fopen(FIFO, 0)", "Fopen(FIFO, 2)", "Fcreate(FIFO)", "Fopen(FOLDER, 0)",
				 "Fopen(FOLDER, 2)"})
		EXPECT_EQ(next_long(), GEMDOS_EACCDN) << what;
	const int32_t handle = next_long();
	EXPECT_TRUE(handle >= 64 && handle < 96) << "the decomposed name opens by its composed form: " << handle;
	EXPECT_EQ(next_long(), 10) << "and reads";
	const std::vector<std::string> names = {"CAF\xC3\xA9.TXT", "FIFO", "FOLDER", "GEMDOS.PRG",
	                                        "LONGFILE.TXT", "LONGFILE.TXT", "ZLAST.TXT"};
	for (int listing = 0; listing < 2; listing++) {
		SCOPED_TRACE(listing);
		EXPECT_EQ(next_long(), 0) << "Fsfirst";
		for (const std::string &name : names) {
			ASSERT_LE(at + 14, out.size());
			EXPECT_EQ(std::string(out.c_str() + at), name);
			at += 14;
		}
		EXPECT_EQ(next_long(), GEMDOS_ENMFIL) << "every entry it can reach, then no more";
	}
	EXPECT_EQ(at, out.size());

	EXPECT_NE(log.find("/FIFO' is no regular file"), std::string::npos) << log;
	EXPECT_NE(log.find(long_name + "' in '"), std::string::npos) << "the long entry is named";
	const std::string same = "LONGFILE.TXT <- 'LongFileName1.txt' 'LongFileName2.txt'";
	const size_t first = log.find(same);
	EXPECT_NE(first, std::string::npos) << log;
	EXPECT_EQ(log.find(same, first + 1), std::string::npos) << "one warning for the folder";
}

// A GEMDOS program of text only: its header, the text and an empty fixup list.
std::vector<uint8_t> Program(const std::vector<uint16_t> &text, uint32_t bss)
{
	std::vector<uint8_t> bytes(28, 0);
	auto put = [&bytes](size_t at, uint32_t v, int n) {
		for (int i = 0; i < n; i++)
			bytes[at + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
	};
	put(0, 0x601A, 2);
	put(2, static_cast<uint32_t>(text.size() * 2), 4);
	put(10, bss, 4);
	for (uint16_t word : text) {
		bytes.push_back(static_cast<uint8_t>(word >> 8));
		bytes.push_back(static_cast<uint8_t>(word));
	}
	bytes.insert(bytes.end(), 4, 0);
	return bytes;
}

// The cartridge's program loader, called as TOS's AUTO-folder runner calls
// it: from a stack at the top of the runner's basepage, just above its DTA.
// The program loads and runs without the loader touching that DTA, and a
// load that fails gives back all it took, so the next program loads where
// the first did. Under GEMDOS 0.13, whose Pexec 4 leaves the program's
// memory with the runner, a program that ends without Mshrink gives it all
// back all the same, and one that stays resident keeps it.
TEST(GemdosGuest, LoaderRunsOnItsOwnStackAndGivesBackAFailedLoad)
{
	const std::string root = TestData_ScratchDir("gemdos_auto") + "/st";
	std::filesystem::create_directories(root + "/AUTO");
	// move.l 4(sp),$418.w; Pterm(42)
	const std::vector<uint16_t> first = {0x21EF, 0x0004, 0x0418, 0x3F3C, 0x002A, 0x3F3C, 0x004C, 0x4E41};
	ASSERT_TRUE(Guest_WriteFile(root + "/AUTO/FIRST.PRG", Program(first, 0)));
	ASSERT_TRUE(Guest_WriteFile(root + "/AUTO/BIG.PRG", Program(first, 0x800000)));
	// Ptermres($200, 7)
	const std::vector<uint16_t> tsr = {0x3F3C, 0x0007, 0x2F3C, 0x0000, 0x0200, 0x3F3C, 0x0031, 0x4E41};
	ASSERT_TRUE(Guest_WriteFile(root + "/AUTO/TSR.PRG", Program(tsr, 0)));
	GuestMachine machine;
	ASSERT_TRUE(RunWithHostFolder(machine, root, "gemdosauto_rom"));
	ASSERT_EQ(machine.ReadLong(0x414), 0x600DF00Du) << "the runner got back from its Pexec calls";
	EXPECT_EQ(machine.ReadLong(0x400), 42u) << "the program ran";
	EXPECT_EQ(static_cast<int32_t>(machine.ReadLong(0x404)), GEMDOS_ENSMEM) << "the big one does not fit";
	EXPECT_EQ(machine.ReadLong(0x408), 42u);
	EXPECT_EQ(machine.ReadLong(0x410), 0u) << "bytes of the runner's DTA overwritten";
	EXPECT_EQ(machine.ReadLong(0x40C), 0u) << "blocks never given back";
	EXPECT_EQ(machine.ReadLong(0x418), machine.ReadLong(0x420)) << "the second run's basepage moved";
	// GEMDOS 0.13
	EXPECT_EQ(machine.ReadLong(0x424), 42u);
	EXPECT_EQ(machine.ReadLong(0x428), 0u) << "blocks of the Pexec 4 program never given back";
	EXPECT_EQ(machine.ReadLong(0x42C), machine.ReadLong(0x420)) << "it loaded where the first run did";
	EXPECT_EQ(machine.ReadLong(0x430), 7u);
	EXPECT_EQ(machine.ReadLong(0x434), 2u) << "the resident program keeps its basepage and environment";
}

// A desktop that reads its desktop file from a floppy drive while the
// autostart file waits on the host drive: the user is told, once, why the
// program will not start.
TEST(GemdosGuest, DesktopFileReadFromAnotherDriveIsReported)
{
	const std::string root = TestData_ScratchDir("gemdos_inf") + "/st";
	std::filesystem::create_directory(root);
	ASSERT_TRUE(Guest_WriteFile(root + "/GEMDOS.PRG", Guest_Program("gemdosinf_prg")));
	GuestMachine machine;
	TOS_SetAutostartProgram((root + "/GAME.PRG").c_str());
	std::string log;
	const bool booted = RunWithHostFolder(machine, root, "gemdos_rom", &log);
	TOS_SetAutostartProgram(nullptr);
	ASSERT_TRUE(booted);
	EXPECT_EQ(machine.ReadLong(0x404), 0x600DF00Du) << "the ROM got back from Pexec";
	const std::string told = "TOS reads its desktop file 'A:\\EMUDESK.INF' from drive A:, not the autostart file: "
	                         "when the disk there holds one, 'GAME.PRG' is not started.\n";
	const size_t first = log.find(told);
	EXPECT_NE(first, std::string::npos) << log;
	EXPECT_EQ(log.find(told, first + 1), std::string::npos) << "once";
	EXPECT_NE(log.find("Autostart file 'C:\\EMUDESK.INF' for 'GAME.PRG' matched.\n"), std::string::npos);
	const uint32_t handle = machine.ReadLong(0x400);
	EXPECT_TRUE(handle >= 64 && handle < 96) << handle;
}

// The bytes the files below `folder` hold.
uint64_t FolderBytes(const std::string &folder)
{
	uint64_t bytes = 0;
	std::error_code ec;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(folder, ec))
		if (entry.is_regular_file(ec))
			bytes += entry.file_size(ec);
	return bytes;
}

// A small disk of 64 KB on a folder for one test: a tmpfs mounted there,
// unmounted at its end, when this run may mount one (root); else the host
// layer's write seam, which gives each write the room that the folder's
// files leave on a disk of that size, so that a file deleted makes room.
struct SmallDisk {
	static constexpr uint64_t SIZE = 64 * 1024;
	static inline std::string modelled;
	std::string at;
	bool mounted = false;
	explicit SmallDisk(const std::string &folder) : at(folder)
	{
		mounted = mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
		                ("size=" + std::to_string(SIZE)).c_str()) == 0;
		if (!mounted) {
			modelled = at;
			HostFs_WriteHook = WriteWithinTheRoom;
		}
	}
	~SmallDisk()
	{
		if (mounted)
			umount2(at.c_str(), MNT_DETACH);
		else
			HostFs_WriteHook = nullptr;
	}
	uint64_t FreeBytes() const
	{
		struct statvfs fs {};
		if (mounted)
			return statvfs(at.c_str(), &fs) == 0 ? uint64_t{fs.f_bavail} * fs.f_frsize : 0;
		return SIZE - std::min(SIZE, FolderBytes(at));
	}
	// A write takes what fits of the bytes it adds to its file; one that
	// finds no room fails with ENOSPC.
	static ssize_t WriteWithinTheRoom(int fd, const void *data, size_t size, off_t offset)
	{
		struct stat st {};
		if (fstat(fd, &st) != 0)
			return -1;
		const int64_t room = static_cast<int64_t>(SIZE) - static_cast<int64_t>(FolderBytes(modelled));
		const int64_t fits = std::min<int64_t>(static_cast<int64_t>(size), st.st_size + std::max<int64_t>(room, 0) - offset);
		if (fits <= 0) {
			errno = ENOSPC;
			return -1;
		}
		return pwrite(fd, data, static_cast<size_t>(fits), offset);
	}
};

// A program writes more than a nearly full host disk takes: the call
// returns the bytes that reached the file, fewer than asked (it returned
// ERROR while they reached it), and nothing of the rest reaches the file
// later, when a deleted file has made room (the next write and the close
// used to add the bytes left in a stream buffer). Positions and the read
// back agree with the file.
TEST(GemdosGuest, WriteOnAFullDiskReturnsWhatReachedTheFile)
{
	const std::string root = TestData_ScratchDir("gemdos_full") + "/st";
	std::filesystem::create_directory(root);
	const SmallDisk disk(root);
	ASSERT_TRUE(Guest_WriteFile(root + "/GEMDOS.PRG", Guest_Program("fulldisk_prg")));
	// The disk keeps 20 KB free besides the filler
	const uint64_t free_bytes = disk.FreeBytes();
	ASSERT_GT(free_bytes, 20480u);
	ASSERT_TRUE(Guest_WriteFile(root + "/FILLER", std::vector<uint8_t>(free_bytes - 20480, 'F')));

	GuestMachine machine;
	ASSERT_TRUE(RunWithHostFolder(machine, root, "gemdos_rom"));
	EXPECT_EQ(machine.ReadLong(0x404), 0x600DF00Du) << "the ROM got back from Pexec";
	std::ifstream in(root + "/FULLDISK.TXT", std::ios::binary);
	const auto r = Guest_ResultLines(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
	ASSERT_EQ(r.count("CL"), 1u) << "no complete result file";
	const auto value = [&](const char *name) { return static_cast<int32_t>(std::stoul(r.at(name), nullptr, 16)); };
	EXPECT_EQ(value("W1"), 1000);
	const int32_t part = value("W2");
	EXPECT_GT(part, 0) << "what fitted was written";
	EXPECT_LT(part, 32768) << "the disk had no room for all";
	EXPECT_EQ(value("P1"), 1000 + part);
	EXPECT_EQ(value("DEL"), 0);
	EXPECT_EQ(value("W3"), 1000);
	EXPECT_EQ(value("P2"), 2000 + part);
	EXPECT_EQ(value("R"), 2000 + part);
	EXPECT_EQ(value("CL"), 0);
	const std::string expected = std::string(1000, 'A') + std::string(static_cast<size_t>(std::max(part, 0)), 'B') +
	                             std::string(1000, 'C');
	EXPECT_TRUE(Read(root + "/OUT.DAT") == expected) << "OUT.DAT holds " << Read(root + "/OUT.DAT").size() << " bytes";
}

} // namespace
