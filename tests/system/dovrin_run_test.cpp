// The dovrin program itself: `dovrin --run-vbls N` boots EmuTOS with a
// 720 KB floppy in drive A (made with mkfs.fat and mtools) that holds the
// autorun program in its AUTO folder, records the frames and the sound into
// an AVI file,
// and quits with exit value 0 after N frames. The last frame shows the
// desktop, and the file the program wrote on the floppy is in the image
// after the quit. Once headless (SDL's dummy driver), once in its window on
// a virtual X display.
//
// The program's own ending: signals to a running dovrin (the shut-down
// runs and keeps everything), signals during its start-up, a closed pipe
// on its standard error, and what it says and returns when its files
// cannot be read or written (a full disk is a file size limit here).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/mediaprobe.h"
#include "support/otheruser.h"
#include "support/testdata.h"
#include "support/pngread.h"
#include "support/processwait.h"
#include "support/tosimage.h"
#include "support/xdisplay.h"
#include "sound/soundprobe.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "main.h"
#include "stmemory.h"
#include "storage/gemdos.h"
#include "storage/xbios.h"
#include "video/resolution.h"
#include "video/screen.h"

extern char **environ;

namespace {

// With the program on the disk in drive A, the desktop comes after about
// 810 frames: TOS reads and writes the floppy at its real pace.
constexpr int RUN_VBLS = 900;

// The signals whose default action ends the program, which dovrin takes to
// end its run through the shut-down: SIGTERM, SIGINT, SIGHUP (the terminal
// closed), SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF and
// SIGXCPU (a CPU-time limit)
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// Clusters of a FAT12 image in all and free, from its boot sector and its
// first FAT.
void FatClusters(const std::vector<uint8_t> &disk, uint32_t *total, uint32_t *free)
{
	*total = *free = 0;
	if (disk.size() < 512)
		return;
	const uint32_t sector = disk[11] | disk[12] << 8, per_cluster = disk[13];
	const uint32_t reserved = disk[14] | disk[15] << 8, fats = disk[16];
	const uint32_t root_entries = disk[17] | disk[18] << 8, sectors = disk[19] | disk[20] << 8;
	const uint32_t per_fat = disk[22] | disk[23] << 8;
	if (sector != 512 || per_cluster == 0)
		return;
	const uint32_t data = reserved + fats * per_fat + root_entries * 32 / 512;
	*total = (sectors - data) / per_cluster;
	const size_t fat = static_cast<size_t>(reserved) * 512;
	for (uint32_t c = 2; c < *total + 2; c++) {
		const size_t at = fat + c * 3 / 2;
		if (at + 1 >= disk.size())
			return;
		const uint32_t pair = disk[at] | disk[at + 1] << 8;
		if (((c & 1) ? pair >> 4 : pair & 0xFFF) == 0)
			++*free;
	}
}

void RunDovrinToTheDesktop(const char *video_driver)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const std::string dir = TestData_ScratchDir("run");
	const std::string disk = dir + "/disk.st";
	ASSERT_TRUE(DiskFixture_Format(disk, 80, 9, 2)) << "720 KB";
	ASSERT_TRUE(DiskFixture_MakeDir(disk, "AUTO"));
	const std::vector<uint8_t> program = Guest_Program("autorun_prg");
	ASSERT_FALSE(program.empty());
	ASSERT_TRUE(DiskFixture_CopyIn(disk, "AUTO/AUTORUN.PRG", program));
	ASSERT_TRUE(DiskFixture_CopyIn(disk, "HOST.DAT", {'1', '2', '3', '4', '5'}));

	Command command = TestData_DovrinCommand(dir, {"--tos", TestData_Path("tos/etos256us.img"), "--disk-a", "disk.st",
	                                               "--fast-forward", "on", "--frameskips", "0", "--run-vbls",
	                                               std::to_string(RUN_VBLS), "--avirecord", "--avi-file", "run.avi",
	                                               "--png-level", "1"});
	command.env.push_back(std::string("SDL_VIDEODRIVER=") + video_driver);
	const int status = Command_Run(command);
	ASSERT_TRUE(WIFEXITED(status)) << Command_Text(command);
	EXPECT_EQ(WEXITSTATUS(status), 0) << Command_Text(command) << " (output in " << dir << "/out.txt)";

	int frames = 0;
	size_t sound_bytes = 0;
	const PngImage last = Desktop_LastAviFrame(dir + "/run.avi", &frames, &sound_bytes);
	EXPECT_EQ(frames, RUN_VBLS);
	// Each frame's sound follows it: 44100 / 60.04 stereo 16-bit samples.
	const double per_frame = 44100 / (8021247.0 / (263 * 508));
	EXPECT_NEAR(static_cast<double>(sound_bytes) / 4, RUN_VBLS * per_frame, per_frame + 1) << "sound frames";
	// The stream's rate is the machine's: this US EmuTOS keeps 60 Hz, frames
	// of 263 lines of 508 cycles.
	const std::vector<uint8_t> avi = ReadWholeFile(dir + "/run.avi");
	ASSERT_GT(avi.size(), 136u);
	const auto le32 = [&](size_t at) {
		return avi[at] | avi[at + 1] << 8 | avi[at + 2] << 16 | static_cast<uint32_t>(avi[at + 3]) << 24;
	};
	ASSERT_NE(le32(128), 0u);
	EXPECT_NEAR(static_cast<double>(le32(132)) / le32(128), 8021247.0 / (263 * 508), 0.001) << "frames per second";
	ASSERT_TRUE(last.ok) << "no frame recorded";
	const DesktopPicture picture = Desktop_FromPng(last);
	const std::string missing = Desktop_Missing(picture);
	if (!missing.empty()) {
		Desktop_WritePpm(picture, dir + "/last.ppm");
		ADD_FAILURE() << "no desktop in the last frame: " << missing << "(picture in " << dir << "/last.ppm)";
	}

	// What the program wrote to the floppy, read back with mtools
	const std::vector<uint8_t> written = DiskFixture_CopyOut(disk, "AUTOTEST.DAT");
	EXPECT_EQ(std::string(written.begin(), written.end()), "ABCDEFGHIJxyzNOPQRSTUVWXYZ");
	const auto r = Guest_ResultLines(DiskFixture_CopyOut(disk, "RESULT.TXT"));
	ASSERT_EQ(r.count("SUPEXEC"), 1u) << "no complete result file in the image";
	EXPECT_EQ(r.at("DRIVE"), "A");
	EXPECT_LT(std::stoul(r.at("FCREATE"), nullptr, 16), 0x8000u) << "a TOS file handle: " << r.at("FCREATE");
	EXPECT_EQ(r.at("FREAD"), "00000012");
	EXPECT_EQ(r.at("DATA"), "IJxyzNOPQRSTUVWXYZ");
	// Free space as the FAT tells it: one cluster more than now, before the
	// result file took its own.
	uint32_t total = 0, free = 0;
	FatClusters(DiskFixture_ReadFile(disk), &total, &free);
	char dfree[64];
	snprintf(dfree, sizeof dfree, "00000000 %08X %08X 00000200 00000002", free + 1, total);
	EXPECT_EQ(r.at("DFREE"), dfree) << total << " clusters, " << free << " free now";
	// The floppy's directory order: the host's file first, then the new one.
	EXPECT_EQ(r.at("FSFIRST"), "00000000 HOST.DAT 00000005");
	EXPECT_EQ(r.at("FSNEXT"), "00000000 AUTOTEST.DAT 0000001A");
	EXPECT_EQ(r.at("GETREZ"), "00000000");
	EXPECT_EQ(r.at("SUPEXEC").substr(0, 8), "005EC0DE");
}

TEST(DovrinRun, HeadlessRunReachesTheDesktopAndRunsTheFloppysAutoProgram)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	RunDovrinToTheDesktop("dummy");
}

// The same run with its OpenGL window on a virtual X display.
TEST(DisplayWindow, DovrinInItsWindowReachesTheDesktopAndRunsTheFloppysAutoProgram)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	TESTDATA_REQUIRE("tos/etos256us.img");
	RunDovrinToTheDesktop("x11");
}

// ---- The program's own ending

// How a dovrin process is started besides its arguments.
struct Launch {
	rlim_t file_size_limit = RLIM_INFINITY; // with SIGXFSZ ignored: writes past it fail, as on a full disk
	bool output_to_closed_pipe = false;     // standard output and error: a pipe nobody reads
	const struct passwd *user = nullptr;    // run as this user (the test runs as root), else as the test's
	bool window = false;                    // in a real window: the video driver the environment names
};

// A dovrin process started in `dir` (its working folder and HOME), headless,
// with the signals that end it at their defaults as from a terminal; its
// output goes to dir/out.txt.
class DovrinProcess {
public:
	DovrinProcess(const std::string &dir, const std::vector<std::string> &args, const Launch &launch = {})
		: dir_(dir)
	{
		std::vector<std::string> env_text;
		for (char **e = environ; *e; e++) {
			const std::string entry = *e;
			if (entry.rfind("HOME=", 0) != 0 && (launch.window || entry.rfind("SDL_VIDEODRIVER=", 0) != 0) &&
			    entry.rfind("SDL_AUDIODRIVER=", 0) != 0)
				env_text.push_back(entry);
		}
		env_text.push_back("HOME=" + dir);
		if (!launch.window)
			env_text.push_back("SDL_VIDEODRIVER=dummy");
		env_text.push_back("SDL_AUDIODRIVER=dummy");
		std::vector<std::string> arg_text = {DOVRIN_BINARY_DIR "/src/dovrin"};
		arg_text.insert(arg_text.end(), args.begin(), args.end());
		std::vector<char *> envp, argv;
		for (std::string &e : env_text)
			envp.push_back(e.data());
		envp.push_back(nullptr);
		for (std::string &a : arg_text)
			argv.push_back(a.data());
		argv.push_back(nullptr);
		// The output file is emptied before the process starts: a wait for
		// what this run says never finds a line of the run before it in the
		// same folder (on a loaded host the child may not run for a while).
		int fd = -1;
		if (int ends[2]; !launch.output_to_closed_pipe)
			fd = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		else if (pipe2(ends, O_CLOEXEC) == 0) {
			close(ends[0]); // every write will meet a pipe without a reader
			fd = ends[1];
		}
		pid_ = fork();
		if (pid_ == 0) {
			if (chdir(dir.c_str()) != 0 || fd < 0)
				_exit(126);
			dup2(fd, 1);
			dup2(fd, 2);
			// No user at the console: a debugger entry reads the end of its input
			if (const int none = open("/dev/null", O_RDONLY); none >= 0)
				dup2(none, 0);
			for (int sig : EndSignals)
				signal(sig, SIG_DFL);
			signal(SIGPIPE, SIG_DFL);
			signal(SIGXFSZ, SIG_DFL);
			sigset_t none;
			sigemptyset(&none);
			sigprocmask(SIG_SETMASK, &none, nullptr);
			if (launch.file_size_limit != RLIM_INFINITY) {
				signal(SIGXFSZ, SIG_IGN);
				const struct rlimit limit = {launch.file_size_limit, launch.file_size_limit};
				setrlimit(RLIMIT_FSIZE, &limit);
			}
			if (launch.user && !OtherUser_Become(launch.user))
				_exit(125);
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
		if (fd >= 0)
			close(fd);
	}
	~DovrinProcess()
	{
		if (pid_ > 0 && !ended_) {
			kill(pid_, SIGKILL);
			waitpid(pid_, nullptr, 0);
		}
	}

	bool Started() const { return pid_ > 0; }
	pid_t Pid() const { return pid_; }
	void Signal(int sig) const { kill(pid_, sig); }
	std::string Output() const
	{
		const std::vector<uint8_t> bytes = ReadWholeFile(dir_ + "/out.txt");
		return std::string(bytes.begin(), bytes.end());
	}
	// Waits until `ready` holds or the process ended; true when `ready`
	// held. The wait is bounded by the program's progress, not by the
	// clock (support/processwait.h): a loaded host only makes it longer.
	bool WaitUntil(const std::function<bool()> &ready, const ProcessWaitLimits &limits = {})
	{
		return Process_WaitUntil(pid_, ready, [this] { return Ended(); }, &why_, limits);
	}
	// The wait status once the process ended; false when it hung instead,
	// or passed `limits` (it is then killed).
	bool WaitForEnd(int *status, const ProcessWaitLimits &limits = {})
	{
		if (!WaitUntil([this] { return Ended(); }, limits) && !ended_) {
			kill(pid_, SIGKILL);
			waitpid(pid_, &status_, 0);
			ended_ = true;
			*status = status_;
			return false;
		}
		*status = status_;
		return true;
	}
	// Why the last wait gave up, when it did.
	const std::string &Why() const { return why_; }

	bool Ended()
	{
		if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
			ended_ = true;
		return ended_;
	}

private:
	std::string dir_;
	std::string why_;
	pid_t pid_ = -1;
	bool ended_ = false;
	int status_ = 0;
};

std::string StatusText(int status)
{
	if (WIFEXITED(status))
		return "exit value " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return std::string("killed by ") + strsignal(WTERMSIG(status));
	return "status " + std::to_string(status);
}

void WriteText(const std::string &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

uint32_t Le32(const std::vector<uint8_t> &bytes, size_t at)
{
	return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A finished AVI recording: the main header's frame count is the number of
// frames in the file, and the index follows them.
void ExpectCompleteAvi(const std::string &path)
{
	int frames = 0;
	size_t sound = 0;
	Desktop_LastAviFrame(path, &frames, &sound);
	const std::vector<uint8_t> avi = ReadWholeFile(path);
	ASSERT_GT(avi.size(), 404u) << path;
	EXPECT_GT(frames, 0);
	EXPECT_EQ(Le32(avi, 48), static_cast<uint32_t>(frames)) << "frames in the main header";
	EXPECT_NE(std::string(avi.begin(), avi.end()).rfind("idx1"), std::string::npos) << "the index";
}

constexpr int SPT = 9, SIDES = 2;

// The floppy test program's written sector (track 1, side 0, sector 5: i * 3 + 1).
bool HoldsTheWrittenSector(const std::vector<uint8_t> &disk)
{
	const size_t at = DiskFixture_Offset(1, 0, 5, SPT, SIDES);
	if (disk.size() < at + 512)
		return false;
	for (int i = 0; i < 512; i++)
		if (disk[at + i] != static_cast<uint8_t>(i * 3 + 1))
			return false;
	return true;
}

// A folder with the floppy test program as TOS and a 720 KB image in drive A.
struct FloppyRun {
	std::string dir, rom, disk;
	std::vector<uint8_t> image;
	explicit FloppyRun(const std::string &name) : dir(TestData_ScratchDir(name)), rom(dir + "/rom.img"), disk(dir + "/disk.st")
	{
		image = DiskFixture_Pattern(80, SPT, SIDES);
		DiskFixture_WriteFile(disk, image);
		Guest_WriteRomImage("floppy_rom", rom);
		std::filesystem::create_directories(dir + "/.dovrin");
	}
};

// Each of the EndSignals while the machine runs: the program ends through
// its quit and shut-down, so the floppy changes are written back, the NVRAM
// is stored, the auto-save snapshot is written and the AVI file is
// finished, and it returns 0.
TEST(DovrinEnd, SignalsEndTheRunThroughTheShutDown)
{
	for (int sig : EndSignals) {
		SCOPED_TRACE(strsignal(sig));
		const FloppyRun run(std::string("signal_") + std::to_string(sig));
		WriteText(run.dir + "/.dovrin/dovrin.cfg", "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + run.dir +
			  "/auto.sav\n");
		const std::string avi = run.dir + "/run.avi";
		DovrinProcess dovrin(run.dir, {"--tos", run.rom, "--disk-a", run.disk, "--fast-forward", "on",
					       "--avirecord", "--avi-file", avi, "--png-level", "1"});
		ASSERT_TRUE(dovrin.Started());
		// The test program has written its sector well before 450 frames.
		const bool running = dovrin.WaitUntil([&] {
			int frames = 0;
			size_t sound = 0;
			Desktop_LastAviFrame(avi, &frames, &sound);
			return frames >= 450;
		});
		ASSERT_TRUE(running) << dovrin.Why() << "\n" << dovrin.Output();
		dovrin.Signal(sig);
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after the signal";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << dovrin.Output();
		EXPECT_TRUE(HoldsTheWrittenSector(DiskFixture_ReadFile(run.disk))) << "the floppy changes";
		EXPECT_TRUE(std::filesystem::is_regular_file(run.dir + "/.dovrin/dovrin.nvram")) << "the NVRAM";
		EXPECT_TRUE(std::filesystem::is_regular_file(run.dir + "/auto.sav")) << "the auto-save snapshot";
		ExpectCompleteAvi(avi);
	}
}

// A guest that restores the snapshot it saved, again and again, through
// XBIOS 255 (tests/guest/stateloop_prg.s): its machine never reaches the
// next frame, whose event poll would take a signal, and SIGTERM went
// unanswered. The signal is taken after a restore and between remote
// lines: the program ends through its shut-down.
TEST(DovrinEnd, ASignalEndsAGuestsLoopOfRestores)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("restore_loop");
	const TestData_RemovedAtEnd removed{dir};
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "LOOP.PRG", Guest_Program("stateloop_prg")));
	DovrinProcess dovrin(dir, {"--tos", TestData_Path("tos/etos256us.img"), "--bios-intercept", "--fast-forward", "on",
				   "--sound", "off", "drive"});
	ASSERT_TRUE(dovrin.Started());
	// (Their lines are throttled as a remote line's: a few are written.)
	ASSERT_TRUE(dovrin.WaitUntil([&] { return TestData_Count(dovrin.Output(), "Memory state file restored") >= 5; }))
		<< dovrin.Why() << "\n" << dovrin.Output();
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after SIGTERM";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
}

// The same guest (tests/guest/stateloop_prg.s) used to hold the program's
// frames off for ever: --run-vbls 2000 never ended the run (a run of
// 100000 frames went on for 567 s until SIGTERM). Its machine never reaches
// the frame's end again; each restore after the first counts a frame of
// the run, so the run ends at its count with exit value 0 (after some 500
// restores here).
TEST(DovrinEnd, RunVblsEndsAGuestsLoopOfRestores)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("restore_loop_vbls");
	const std::string &dir = scratch.dir;
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "LOOP.PRG", Guest_Program("stateloop_prg")));
	DovrinProcess looping(dir, {"--tos", TestData_Path("tos/etos256us.img"), "--bios-intercept", "--fast-forward",
				    "on", "--sound", "off", "--run-vbls", "500", "drive"});
	ASSERT_TRUE(looping.Started());
	int status = 0;
	ASSERT_TRUE(looping.WaitForEnd(&status)) << looping.Why() << "did not end at its count";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
	const std::string output = looping.Output();
	EXPECT_NE(output.find("Memory state file restored"), std::string::npos) << output.substr(0, 30000);
}

// A machine in the test's process for a guest that steers it by remote
// lines, with the host events scripted and no question before a quit.
class GuestLoopMachine : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!XBios_CommandsEnabled())
			XBios_ToggleCommands();
		HostEvents_UseScript(true);
		machine.Cfg().Log.bConfirmQuit = false;
	}
	void TearDown() override
	{
		if (XBios_CommandsEnabled())
			XBios_ToggleCommands();
		HostEvents_UseScript(false);
	}
	// The host's `quit` event, given while the guest's loop runs, ends the
	// run before the guest has run its `turns` (`turns_run` counts them).
	void ExpectQuitTakenDuringTheLoop(const HostEvent &quit, const std::function<size_t()> &turns_run, size_t turns)
	{
		ASSERT_GE(turns_run(), 1u) << "the guest did not start";
		HostEvents_Push(quit);
		EXPECT_LT(Main_RunVbls(100000), 100000u) << "no quit ended the run";
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left)) << "the quit was not taken";
		EXPECT_LT(turns_run(), turns) << "the quit was taken only after the guest's loop";
	}
	GuestMachine machine;
};

// The window's close, and Alt+Q pressed
const HostEvent QuitEvents[] = {
	{.type = HostEventType::Quit},
	{.type = HostEventType::KeyDown, .key = HOSTKEY_Q, .modifiers = HOSTMOD_LALT},
};

// A guest that restores the snapshot it saved at once, 50 times, and then
// quits the program itself (tests/guest/restoreturns_prg.s): a quit the
// user asks for in the window, through the scripted host event queue, is
// taken during the loop, not once the guest has run all its turns.
TEST_F(GuestLoopMachine, AQuitInTheWindowIsTakenDuringAGuestsLoopOfRestores)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	for (const HostEvent &quit : QuitEvents) {
		SCOPED_TRACE(quit.type == HostEventType::Quit ? "close" : "Alt+Q");
		const TestData_Scratch scratch("restore_loop_quit");
		const std::string root = scratch.dir + "/drive", count = root + "/COUNT.TXT";
		ASSERT_TRUE(Guest_WriteAutoProgram(root, "LOOP.PRG", Guest_Program("restoreturns_prg")));
		// The guest names its snapshot from the folder that holds the shared one
		struct Scope {
			const std::filesystem::path folder = std::filesystem::current_path();
			~Scope()
			{
				std::filesystem::current_path(folder);
				Screen_UnInit();
				HostDisplay_Install(nullptr);
				GemDOS_UnInitDrives();
			}
		} scope;
		std::filesystem::current_path(scratch.dir);
		machine.UseHostDrive(root);
		HostDisplay_UseHeadless();
		Resolution_Init();
		Screen_Init();
		ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
		// Until the guest counted its first turn
		for (int vbls = 0; vbls < 3000 && !std::filesystem::exists(count); vbls += 10)
			machine.RunVbls(10);
		ExpectQuitTakenDuringTheLoop(quit, [&] { return TestData_ReadText(count).size(); }, 51);
	}
}

// The same for resets: a ROM that asks for a warm reset by a remote line
// as soon as it starts, 50 times (tests/guest/resetturns_rom.s).
TEST_F(GuestLoopMachine, AQuitInTheWindowIsTakenDuringAGuestsLoopOfResets)
{
	constexpr uint32_t STARTS = 0x400;
	for (const HostEvent &quit : QuitEvents) {
		SCOPED_TRACE(quit.type == HostEventType::Quit ? "close" : "Alt+Q");
		ASSERT_TRUE(machine.BootRom("resetturns_rom"));
		STMemory_WriteLong(STARTS, 0);
		machine.RunVbls(1);
		ExpectQuitTakenDuringTheLoop(quit, [&] { return machine.ReadLong(STARTS); }, 50);
	}
}

// ---- A guest's loop of remote lines

// The program of tests/guest/remoteloop_rom.s as the ROM at `path`, with
// the text it sends once and the one it sends again and again written
// over their marks, and the XBIOS call it makes again and again.
bool WriteRemoteLoopRom(const std::string &path, const std::string &once, const std::string &again, int call = 255)
{
	if (!Guest_WriteRomImage("remoteloop_rom", path))
		return false;
	std::vector<uint8_t> rom = ReadWholeFile(path);
	const std::string call_mark = "REMOTE LOOP CALL";
	const auto at = std::search(rom.begin(), rom.end(), call_mark.begin(), call_mark.end());
	if (at == rom.end())
		return false;
	at[16] = static_cast<uint8_t>(call >> 8);
	at[17] = static_cast<uint8_t>(call);
	const std::pair<std::string, std::string> texts[] = {{"REMOTE TEXT ONCE", once}, {"REMOTE TEXT LOOP", again}};
	for (const auto &[mark, text] : texts) {
		const auto at = std::search(rom.begin(), rom.end(), mark.begin(), mark.end());
		if (at == rom.end() || text.size() >= 1024)
			return false;
		std::fill_n(std::copy(text.begin(), text.end(), at), 1024 - text.size(), 0);
	}
	return Guest_WriteFile(path, rom);
}

// A guest's remote line, sent in a loop (tests/guest/remoteloop_rom.s)
// once a frame, and what the run is given besides: the files in the shared
// folder, `once` sent before the loop, the machine's options.
struct RemoteLoopRow {
	const char *again;
	const char *once = "";
	std::vector<std::string> machine = {};
	int call = 255; // the XBIOS call the loop makes with `again`
	bool in_shared_folder = false; // the working folder the shared one: its screenshots land there
	bool quits = false; // the line ends the program itself: no signal for it to take
	bool auto_save = false; // with the auto-save on: its snapshot is written at the end
};

// Every command of the remote control, every debugger command and every
// option it takes, with arguments that make it work (a file in the shared
// folder, a range of memory), and the slowest: a snapshot of a machine
// with 14 MB of ST RAM saved again and again. The lines it refuses are
// rows too: their refusal is what they do.
const RemoteLoopRow RemoteCommandRows[] = {
	{"dovrin-event doubleclick"}, {"dovrin-event rightdown\ndovrin-event rightup"}, {"dovrin-event keypress a"},
	{"dovrin-event keydown 57\ndovrin-event keyup 57"}, {"dovrin-enable printer"}, {"dovrin-toggle midi"},
	{"dovrin-disable rs232"}, {"dovrin-path printout drive/PRINT.TXT"}, {"dovrin-embed-info"},
	{"dovrin-stop\ndovrin-cont"}, {"dovrin-shortcut mousegrab"}, {"dovrin-shortcut coldreset"},
	{"dovrin-shortcut warmreset"}, {"dovrin-shortcut screenshot", "", {}, 255, true},
	{"dovrin-shortcut bosskey\ndovrin-cont"}, {"dovrin-shortcut recanim", "dovrin-option --avi-file drive/RUN.AVI"},
	{"dovrin-shortcut recsound", "dovrin-path soundout drive/SOUND.WAV"},
	{"dovrin-shortcut savemem", "dovrin-path memsave drive/S.SAV"}, {"dovrin-shortcut quit", "", {}, 255, false, true},
	// The guest's screen dumps, held to the same rules
	{"XBIOS Scrdmp", "", {}, 20, true},
};
const std::vector<std::string> FalconDsp = {"--machine", "falcon", "--dsp", "emu"};
const RemoteLoopRow RemoteDebuggerRows[] = {
	// (The breakpoints a line sets are hit at once; the list of the
	// guest's held short, so that the CPU is not slowed by a thousand.)
	{"dovrin-debug breakpoint all\ndovrin-debug address $E00052"},
	{"dovrin-debug breakpoint all\ndovrin-debug breakpoint pc=$E00052"}, {"dovrin-debug disasm $E00030-$E00100"},
	{"dovrin-debug profile on"}, {"dovrin-debug cpureg"}, {"dovrin-debug memdump $0-$20000"},
	{"dovrin-debug memwrite $1000 1 2 3 4"}, {"dovrin-debug loadbin drive/M.BIN $10000", "dovrin-debug savebin drive/M.BIN $0 $8000"},
	{"dovrin-debug savebin drive/M.BIN $0 $E0000"}, {"dovrin-debug symbols drive/SYMS.TXT"}, {"dovrin-debug step"},
	{"dovrin-debug next"}, {"dovrin-debug cont 2"}, {"dovrin-debug dspbreak all\ndovrin-debug dspaddress $10", "", FalconDsp},
	{"dovrin-debug dspbreak all\ndovrin-debug dspbreak pc=$10", "", FalconDsp}, {"dovrin-debug dspdisasm $0-$100", "", FalconDsp},
	{"dovrin-debug dspmemdump p $0-$1000", "", FalconDsp}, {"dovrin-debug dspsymbols drive/SYMS.TXT", "", FalconDsp},
	{"dovrin-debug dspprofile on", "", FalconDsp}, {"dovrin-debug dspreg", "", FalconDsp},
	{"dovrin-debug dspstep", "", FalconDsp}, {"dovrin-debug dspnext", "", FalconDsp},
	{"dovrin-debug dspcont 2", "", FalconDsp}, {"dovrin-debug cd drive"}, {"dovrin-debug evaluate $100*$200"},
	{"dovrin-debug help"}, {"dovrin-debug history on"}, {"dovrin-debug info"}, {"dovrin-debug lock registers"},
	{"dovrin-debug logfile drive/LOG.TXT"}, {"dovrin-debug parse drive/CMDS.TXT"}, {"dovrin-debug rename drive/A drive/B"},
	{"dovrin-debug reset soft"}, {"dovrin-debug setopt --frameskips 1"}, {"dovrin-debug trace cpu_disasm"},
	{"dovrin-debug variables"}, {"dovrin-debug quit 0", "", {}, 255, false, true},
	{"dovrin-debug stateload drive/S.SAV", "dovrin-debug statesave drive/S.SAV"},
	{"dovrin-debug statesave drive/S.SAV", "", {"--memsize", "14"}},
	{"dovrin-debug stateload drive/S.SAV", "dovrin-debug statesave drive/S.SAV", {"--machine", "tt", "--ttram", "128"}},
};
const RemoteLoopRow RemoteOptionRows[] = {
	{"dovrin-option --help"}, {"dovrin-option --version"}, {"dovrin-option --confirm-quit off"},
	{"dovrin-option --configfile drive/D.CFG"}, {"dovrin-option --keymap drive/KEYMAP.TXT"},
	{"dovrin-option --fast-forward on"}, {"dovrin-option --mono"}, {"dovrin-option --monitor rgb"},
	{"dovrin-option --fullscreen"}, {"dovrin-option --window"}, {"dovrin-option --grab"},
	{"dovrin-option --frameskips 2"}, {"dovrin-option --slowdown 2"}, {"dovrin-option --mousewarp off"},
	{"dovrin-option --statusbar off"}, {"dovrin-option --drive-led off"}, {"dovrin-option --max-width 640"},
	{"dovrin-option --max-height 400"}, {"dovrin-option --bpp 16"}, {"dovrin-option --borders on"},
	{"dovrin-option --desktop-st on"}, {"dovrin-option --spec512 100"}, {"dovrin-option --zoom 2"},
	{"dovrin-option --video-timing ws1"}, {"dovrin-option --desktop off"}, {"dovrin-option --force-max on"},
	{"dovrin-option --aspect off"}, {"dovrin-option --vdi on"}, {"dovrin-option --vdi-planes 2"},
	{"dovrin-option --vdi-width 640"}, {"dovrin-option --vdi-height 400"}, {"dovrin-option --crop on"},
	{"dovrin-option --avi-file drive/RUN.AVI --avirecord"}, {"dovrin-option --avi-vcodec bmp"},
	{"dovrin-option --png-level 1"}, {"dovrin-option --avi-fps 50"}, {"dovrin-option --joystick 1"},
	{"dovrin-option --joy0 keys"}, {"dovrin-option --printer drive/PRINT.TXT"},
	{"dovrin-option --midi-in drive/MIDI.IN"}, {"dovrin-option --midi-out drive/MIDI.OUT"},
	{"dovrin-option --rs232-in drive/RS.IN"}, {"dovrin-option --rs232-out drive/RS.OUT"},
	{"dovrin-option --drive-a off"}, {"dovrin-option --drive-b off"}, {"dovrin-option --drive-a-heads 1"},
	{"dovrin-option --drive-b-heads 1"}, {"dovrin-option --disk-a drive/DISK.ST"}, {"dovrin-option --disk-b drive/DISK.ST"},
	{"dovrin-option --fastfdc off"}, {"dovrin-option --protect-floppy on"}, {"dovrin-option --harddrive drive"},
	{"dovrin-option --protect-hd on"}, {"dovrin-option --gemdos-case upper"}, {"dovrin-option --gemdos-conv on"},
	{"dovrin-option --gemdos-drive D"}, {"dovrin-option --acsi 0=drive/HD.IMG"}, {"dovrin-option --ide-master drive/HD.IMG"},
	{"dovrin-option --ide-slave drive/HD.IMG"}, {"dovrin-option --memsize 2"}, {"dovrin-option --ttram 16", "", {"--machine", "tt"}},
	{"dovrin-option --memstate drive/S.SAV", "dovrin-debug statesave drive/S.SAV"}, {"dovrin-option --tos drive/ROM.IMG"},
	{"dovrin-option --patch-tos off"}, {"dovrin-option --cartridge drive/CART.IMG"}, {"dovrin-option --cpulevel 3"},
	// A quit after a CPU change in the same text: the run loop leaves at
	// the change, and the quit's auto-save still owed is written after it
	{.again = "dovrin-option --cpulevel 3\ndovrin-shortcut quit", .quits = true, .auto_save = true},
	{"dovrin-option --cpuclock 16"}, {"dovrin-option --compatible off"}, {"dovrin-option --cpu-exact off"},
	{"dovrin-option --addr24 off", "", {"--machine", "tt"}}, {"dovrin-option --fpu 68882"}, {"dovrin-option --mmu on", "", {"--machine", "tt"}},
	{"dovrin-option --machine ste"}, {"dovrin-option --blitter on"}, {"dovrin-option --dsp emu", "", {"--machine", "falcon"}},
	{"dovrin-option --timer-d on"}, {"dovrin-option --fast-boot on"}, {"dovrin-option --mic off"},
	{"dovrin-option --sound 22050"}, {"dovrin-option --sound-buffer-size 20"}, {"dovrin-option --sound-sync on"},
	{"dovrin-option --ym-mixing linear"}, {"dovrin-option --wincon"}, {"dovrin-option --debug"},
	{"dovrin-option --debug-except bus"}, {"dovrin-option --bios-intercept"}, {"dovrin-option --conout 2"},
	{"dovrin-option --disasm ext"}, {"dovrin-option --natfeats on"}, {"dovrin-option --trace cpu_disasm"},
	{"dovrin-option --trace-file drive/TRACE.TXT"}, {"dovrin-option --parse drive/CMDS.TXT"},
	{"dovrin-option --saveconfig"}, {"dovrin-option --no-parachute"}, {"dovrin-option --log-file drive/LOG.TXT"},
	{"dovrin-option --log-level info"}, {"dovrin-option --alert-level fatal"}, {"dovrin-option --run-vbls 1", "", {}, 255, false, true},
};

// What a run of the remote-loop guest needs beside it: the shared folder
// `drive` with the files the rows name, and the ROM image of an idle guest.
struct RemoteLoopFolder {
	TestData_Scratch scratch;
	explicit RemoteLoopFolder(const std::string &name) : scratch(name)
	{
		const std::string drive = scratch.dir + "/drive";
		std::filesystem::create_directories(drive);
		WriteText(drive + "/CMDS.TXT", "r\n");
		WriteText(drive + "/SYMS.TXT", "00E00030 T start\n00E00040 T loop\n");
		WriteText(drive + "/KEYMAP.TXT", "# no keys\n");
		WriteText(drive + "/A", "a");
		Guest_WriteFile(drive + "/DISK.ST", std::vector<uint8_t>(720 * 1024));
		Guest_WriteFile(drive + "/HD.IMG", std::vector<uint8_t>(1024 * 1024));
		Guest_WriteFile(drive + "/CART.IMG", std::vector<uint8_t>(128 * 1024));
		WriteRemoteLoopRom(drive + "/ROM.IMG", "", "");
	}
	const std::string &Dir() const { return scratch.dir; }
};

// The arguments of a run of the remote-loop guest for `row`: headless,
// paced at the machine's frame rate, until --run-vbls ends it (0: until a
// quit).
std::vector<std::string> RemoteLoopArgs(const std::string &rom, const RemoteLoopRow &row, int vbls)
{
	std::vector<std::string> args = {"--tos", rom, "--bios-intercept", "--sound", "off", "--confirm-quit", "off",
					  "--harddrive", "drive"};
	if (vbls > 0)
		args.insert(args.end(), {"--run-vbls", std::to_string(vbls)});
	args.insert(args.end(), row.machine.begin(), row.machine.end());
	return args;
}

// Each row's guest sends its line once a frame: lines that take host time
// (a snapshot saved, memory dumped or written to a file), lines that put
// the machine back, lines that do neither. The host time a line takes is
// none of the machine's: the run ends at the count of --run-vbls, the
// machine's frames (exit value 0, a row that quits the program itself
// earlier, writing the auto-save snapshot where it is on), however long
// its lines take; and a signal during the loop, with no count of its own
// to end the run first, ends it through its shut-down. A snapshot a row
// saved in its loop restores into it at the next start, and that run ends
// at its count too. Only a hang is judged by time (the wait's limits of
// CPU time and of a stall). The rows of a family run side by side, each in
// a folder of its own.
class RemoteLoopTable : public ::testing::TestWithParam<std::pair<const RemoteLoopRow *, size_t>> {};

TEST_P(RemoteLoopTable, EachLineInALoopEndsTheRunAtItsCountAndAtASignal)
{
	constexpr int VBLS = 50;
	constexpr size_t SIDE_BY_SIDE = 8;
	const auto [rows, count] = GetParam();
	for (size_t first = 0; first < count; first += SIDE_BY_SIDE) {
		struct Run {
			const RemoteLoopRow *row;
			std::unique_ptr<RemoteLoopFolder> folder;
			std::unique_ptr<DovrinProcess> process;
		};
		std::vector<Run> runs;
		enum class Kind { Count, Restored, Signal };
		const auto start_runs = [&](Kind kind) {
			for (Run &run : runs) {
				const std::string &dir = run.folder->Dir();
				run.process.reset();
				if (kind == Kind::Restored && !std::filesystem::exists(dir + "/drive/S.SAV"))
					continue;
				// (A signal that comes as the program ends itself finds its
				// default action back.)
				if (kind == Kind::Signal && run.row->quits)
					continue;
				std::vector<std::string> args = RemoteLoopArgs("loop.img", *run.row, kind == Kind::Signal ? 0 : VBLS);
				if (kind == Kind::Restored)
					args.insert(args.end(), {"--memstate", "drive/S.SAV"});
				std::string work = dir;
				if (run.row->auto_save) {
					std::filesystem::create_directories(dir + "/.dovrin");
					WriteText(dir + "/.dovrin/dovrin.cfg",
					          "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + dir + "/auto.sav\n");
				}
				if (run.row->in_shared_folder) {
					work += "/drive";
					std::replace(args.begin(), args.end(), std::string("loop.img"), std::string("../loop.img"));
					std::replace(args.begin(), args.end(), std::string("drive"), std::string("."));
				}
				run.process = std::make_unique<DovrinProcess>(work, args);
			}
		};
		for (size_t i = first; i < std::min(count, first + SIDE_BY_SIDE); i++) {
			auto folder = std::make_unique<RemoteLoopFolder>("row" + std::to_string(i));
			ASSERT_TRUE(WriteRemoteLoopRom(folder->Dir() + "/loop.img", rows[i].once, rows[i].again, rows[i].call));
			runs.push_back({&rows[i], std::move(folder), nullptr});
		}
		for (const Kind kind : {Kind::Count, Kind::Restored, Kind::Signal}) {
			// The signal's guest first asks a line that answers, so that the
			// signal comes once it runs
			const char *const marker = "dovrin-debug evaluate 1\n", *const answered = "(hex)";
			if (kind == Kind::Signal) {
				for (const Run &run : runs) {
					ASSERT_TRUE(WriteRemoteLoopRom(run.folder->Dir() + "/loop.img", marker + std::string(run.row->once),
					                               run.row->again, run.row->call));
				}
			}
			start_runs(kind);
			if (kind == Kind::Signal)
				for (Run &run : runs)
					if (run.process &&
					    run.process->WaitUntil([&] { return run.process->Output().find(answered) != std::string::npos; }))
						run.process->Signal(SIGTERM);
			for (Run &run : runs) {
				if (!run.process)
					continue;
				SCOPED_TRACE(std::string(run.row->once) + " | " + run.row->again +
				             (kind == Kind::Restored ? " (its snapshot restored)"
				              : kind == Kind::Signal ? " (SIGTERM)" : ""));
				int status = 0;
				if (!run.process->WaitForEnd(&status)) {
					ADD_FAILURE() << run.process->Why() << "did not end\n" << run.process->Output().substr(0, 20000);
					continue;
				}
				EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
				    << StatusText(status) << "\n" << run.process->Output().substr(0, 20000);
				if (run.row->auto_save) {
					EXPECT_GT(TestData_ReadText(run.folder->Dir() + "/auto.sav").size(), 0u)
					    << "the auto-save snapshot\n" << run.process->Output().substr(0, 20000);
				}
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteLoopTable,
			 ::testing::Values(std::make_pair(RemoteCommandRows, std::size(RemoteCommandRows)),
					   std::make_pair(RemoteDebuggerRows, std::size(RemoteDebuggerRows)),
					   std::make_pair(RemoteOptionRows, std::size(RemoteOptionRows))),
			 [](const auto &info) {
				 return info.param.first == RemoteCommandRows    ? "RemoteCommands"
				        : info.param.first == RemoteDebuggerRows ? "DebuggerCommands"
				                                                 : "Options";
			 });

// A guest's loops in a real window (Xvfb, with X's test extension for the
// keys): a snapshot of 14 MB of ST RAM saved again and again over the one
// before, and an option whose change resets the machine. A remote line
// does in a window what it does headless: no question ("File ... exists,
// overwrite?") and no alert (the machine must be reset) opens for the
// user, whose keys it would take (Alt+Q was not taken within 150 s, a
// close took seconds, SIGTERM did not end the run within 5 s). A close of
// the window, Alt+Q and SIGTERM are each taken within a few of the guest's
// lines after it, also inside one text of many: the program ends through
// its shut-down with exit value 0. With the quit question on, a close asks
// it, as the user chose (the guest's lines do not ask; the host's quit
// does), and the answer "yes" ends the run the same way.
TEST(DisplayWindow, AQuitInTheWindowIsTakenDuringAGuestsLoopThatWouldAsk)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	const char *const saved = "Memory state file saved";
	std::string twenty_saves;
	for (int line = 0; line < 20; line++)
		twenty_saves += "dovrin-debug statesave drive/S.SAV\n";
	const struct {
		const char *again;
		std::vector<std::string> machine;
		const char *each_line_says; // counted before and after the quit
	} loops[] = {
	    {"dovrin-debug statesave drive/S.SAV", {"--memsize", "14"}, saved},
	    // (Each option line says what it takes.)
	    {"dovrin-option --memsize 2\ndovrin-option --memsize 1", {}, "- '--memsize'\n"},
	    // One text of 20 lines: the host is answered, and a signal taken,
	    // between its lines, each line under the remote rules alone
	    {twenty_saves.c_str(), {"--memsize", "14"}, saved},
	};
	enum class Quit { Close, AltQ, Signal, CloseAsked };
	for (const auto &loop : loops)
		for (const Quit quit : {Quit::Close, Quit::AltQ, Quit::Signal, Quit::CloseAsked}) {
			SCOPED_TRACE(std::string(loop.again).substr(0, 40) + (quit == Quit::Close        ? ": the window closed"
			                                                      : quit == Quit::AltQ       ? ": Alt+Q"
			                                                      : quit == Quit::Signal     ? ": SIGTERM"
			                                                                                 : ": closed, asked"));
			const RemoteLoopFolder folder("window_loop");
			const std::string &dir = folder.Dir();
			ASSERT_TRUE(WriteRemoteLoopRom(dir + "/loop.img", "", loop.again));
			Launch launch;
			launch.window = true;
			RemoteLoopRow row{"", "", loop.machine};
			if (quit == Quit::CloseAsked)
				row.machine.insert(row.machine.end(), {"--confirm-quit", "on"});
			DovrinProcess dovrin(dir, RemoteLoopArgs("loop.img", row, 0), launch);
			ASSERT_TRUE(dovrin.Started());
			unsigned long window = 0;
			const auto lines = [&] { return TestData_Count(dovrin.Output(), loop.each_line_says); };
			// The window open and the guest's loop running
			ASSERT_TRUE(dovrin.WaitUntil([&] {
				window = XDisplay_WindowOf(dovrin.Pid());
				return window != 0 && lines() >= 3;
			})) << dovrin.Why() << "\n" << dovrin.Output().substr(0, 20000);
			if (quit == Quit::Signal)
				dovrin.Signal(SIGTERM);
			else
				ASSERT_TRUE(quit == Quit::AltQ ? XDisplay_PressWithAlt(window, "q") : XDisplay_Close(window));
			// Counted once the quit was given (the X server has passed it
			// on): the lines before it are the test's pace, not the program's.
			const size_t before = lines();
			if (quit == Quit::CloseAsked) {
				// The question's grey face in the middle of the window
				ASSERT_TRUE(dovrin.WaitUntil([&] { return XDisplay_CentreIs(window, 192, 192, 192); }))
				    << dovrin.Why() << "the quit question did not open\n" << dovrin.Output().substr(0, 20000);
				ASSERT_TRUE(XDisplay_Press(window, "Return"));
			}
			int status = 0;
			ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after the quit";
			const std::string output = dovrin.Output();
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output.substr(0, 20000);
			EXPECT_LE(lines(), before + 5) << output.substr(0, 20000);
		}
}

// The settings open in a real window (Alt+O), a modal dialog that waits
// for the user's events: SIGTERM ends the program all the same, through
// its shut-down (the auto-save snapshot written), with exit value 0.
TEST(DisplayWindow, ASignalEndsTheRunWhileTheSettingsAreOpen)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("settings_signal");
	const std::string &dir = scratch.dir;
	std::filesystem::create_directories(dir + "/.dovrin");
	WriteText(dir + "/.dovrin/dovrin.cfg",
		  "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + dir + "/auto.sav\n");
	Launch launch;
	launch.window = true;
	// (The log's debug lines say when the CPU runs.)
	DovrinProcess dovrin(dir, {"--tos", TestData_Path("tos/etos256us.img"), "--sound", "off", "--log-level", "debug"},
			     launch);
	ASSERT_TRUE(dovrin.Started());
	unsigned long window = 0;
	ASSERT_TRUE(dovrin.WaitUntil([&] {
		return (window = XDisplay_WindowOf(dovrin.Pid())) != 0 && dovrin.Output().find("m68k_run_") != std::string::npos;
	})) << dovrin.Why() << "\n" << dovrin.Output();
	ASSERT_TRUE(XDisplay_PressWithAlt(window, "o"));
	// The settings' grey face in the middle of the window: the dialog waits
	// for the user's events
	ASSERT_TRUE(dovrin.WaitUntil([&] { return XDisplay_CentreIs(window, 192, 192, 192); }))
		<< dovrin.Why() << "the settings did not open\n" << dovrin.Output();
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after SIGTERM";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << dovrin.Output();
	EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/auto.sav")) << "the auto-save snapshot\n" << dovrin.Output();
}

// A guest on a TT with 16 MB of TT RAM that saves its machine again and
// again, one remote line per XBIOS 255 call (tests/guest/saveloop_prg.s):
// a signal used to wait for the frame's end, many saves later. It is taken
// after the save under way: the program ends through its shut-down with at
// most that save (and one that completed as the signal was sent) more.
TEST(DovrinEnd, ASignalEndsAGuestsLoopOfSavesAfterTheCurrentSave)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::string dir = TestData_ScratchDir("save_loop");
	const TestData_RemovedAtEnd removed{dir};
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "LOOP.PRG", Guest_Program("saveloop_prg")));
	DovrinProcess dovrin(dir, {"--tos", TestData_Path("tos/etos512us.img"), "--machine", "tt", "--ttram", "16",
				   "--bios-intercept", "--fast-forward", "on", "--sound", "off", "drive"});
	ASSERT_TRUE(dovrin.Started());
	const char *const saved = "Memory state file saved";
	ASSERT_TRUE(dovrin.WaitUntil([&] { return TestData_Count(dovrin.Output(), saved) >= 3; }))
		<< dovrin.Why() << "\n" << dovrin.Output();
	const size_t before = TestData_Count(dovrin.Output(), saved);
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after SIGTERM";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
	EXPECT_LE(TestData_Count(dovrin.Output(), saved), before + 2) << dovrin.Output().substr(0, 30000);
}

// A guest that pauses and continues the emulation and then resets it by
// its warm-reset shortcut, at every boot (tests/guest/pausereset_prg.s):
// the pause's speed report used to restart the count of --run-vbls, which
// the run then never reached. The run ends at its count, after four resets:
// its AVI recording holds exactly that many frames.
TEST(DovrinEnd, RunVblsEndsAtItsCountThroughPausesAndResets)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("pause_reset");
	const std::string &dir = scratch.dir;
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "PAUSE.PRG", Guest_Program("pausereset_prg")));
	const std::string avi = dir + "/run.avi";
	DovrinProcess dovrin(dir, {"--tos", TestData_Path("tos/etos256us.img"), "--bios-intercept", "--fast-forward", "on",
				   "--sound", "off", "--frameskips", "0", "--run-vbls", "1000", "--avirecord", "--avi-file", avi,
				   "--png-level", "1", "drive"});
	ASSERT_TRUE(dovrin.Started());
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end at its count";
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
	// A speed report at each boot's pause and at the end
	EXPECT_GE(TestData_Count(output, "SPEED: "), 6u) << output;
	int frames = 0;
	size_t sound = 0;
	Desktop_LastAviFrame(avi, &frames, &sound);
	EXPECT_EQ(frames, 1000);
}

// An STE whose CPU a hog blit of 4.3 G words keeps stopped for hours of
// emulated time (tests/guest/hogblit_rom.s): the frames go on, and the run
// ends as at any other time, after the frames --run-vbls asks for or at
// SIGTERM through the shut-down. It used to end only at SIGKILL.
TEST(DovrinEnd, AQuitEndsTheRunDuringAHogBlit)
{
	constexpr int FRAMES = 50, SIGNAL_AFTER = 20;
	const std::string dir = TestData_ScratchDir("hog_blit");
	const TestData_RemovedAtEnd removed{dir};
	ASSERT_TRUE(Guest_WriteRomImage("hogblit_rom", dir + "/rom.img"));
	for (bool by_signal : {false, true}) {
		SCOPED_TRACE(by_signal ? "SIGTERM" : "--run-vbls");
		const std::string avi = dir + (by_signal ? "/signal.avi" : "/limit.avi");
		std::vector<std::string> args = {"--machine", "ste", "--tos", dir + "/rom.img", "--fast-forward", "on",
						 "--avirecord", "--avi-file", avi, "--png-level", "1"};
		if (!by_signal)
			args.insert(args.end(), {"--run-vbls", std::to_string(FRAMES)});
		DovrinProcess dovrin(dir, args);
		ASSERT_TRUE(dovrin.Started());
		int frames = 0;
		if (by_signal) {
			ASSERT_TRUE(dovrin.WaitUntil([&] {
				size_t sound = 0;
				Desktop_LastAviFrame(avi, &frames, &sound);
				return frames >= SIGNAL_AFTER;
			})) << dovrin.Why() << "\n" << dovrin.Output();
			dovrin.Signal(SIGTERM);
		}
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << dovrin.Output();
		ExpectCompleteAvi(avi);
		int recorded = 0;
		size_t sound = 0;
		Desktop_LastAviFrame(avi, &recorded, &sound);
		if (by_signal)
			EXPECT_GE(recorded, frames);
		else
			EXPECT_EQ(recorded, FRAMES);
	}
}

// A signal during the start-up ends it: here the start-up reads a keymap
// from an endless device, which used to hold it (and SDL's handlers only
// queued the signal as an event nobody read).
TEST(DovrinEnd, ASignalEndsTheStartUp)
{
	const std::string dir = TestData_ScratchDir("signal_startup");
	DovrinProcess dovrin(dir, {"--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--keymap", "/dev/zero"});
	ASSERT_TRUE(dovrin.Started());
	// Past the configuration, the options and the screen's set-up
	ASSERT_TRUE(dovrin.WaitUntil([&] { return dovrin.Output().find("Configured max Dovrin resolution") != std::string::npos; }))
		<< dovrin.Why() << "\n" << dovrin.Output();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after SIGTERM:\n" << dovrin.Output();
	// Ended by the signal during the start-up, or (once the keymap read is
	// bounded) through the shut-down
	EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
		<< StatusText(status);
}

// Standard output and error into a pipe whose reader is gone: every message
// fails with EPIPE instead of ending the program, whose run and recording
// complete.
TEST(DovrinEnd, AClosedPipeOnStandardErrorDoesNotEndTheRun)
{
	const std::string dir = TestData_ScratchDir("closed_pipe");
	const std::string avi = dir + "/run.avi";
	DovrinProcess dovrin(dir,
			     {"--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--fast-forward", "on", "--run-vbls", "30",
			      "--avirecord", "--avi-file", avi, "--png-level", "1"},
			     Launch{.output_to_closed_pipe = true});
	ASSERT_TRUE(dovrin.Started());
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
	ExpectCompleteAvi(avi);
}

// A shut-down that could not write the floppy changes, the NVRAM or the
// auto-save snapshot says what was kept where and returns 1.
TEST(DovrinEnd, AShutDownThatLostDataEndsWithOne)
{
	const struct {
		const char *name;
		std::function<void(const FloppyRun &)> prepare;
		std::vector<std::string> args;
		Launch launch;
		bool quit_by_signal;
		const char *message;
	} cases[] = {
		{"floppy changes on a full disk", nullptr, {"--run-vbls", "450"}, Launch{.file_size_limit = 64 * 1024}, false,
		 "The changes of a floppy disk could not be written back: its image file is left as it stands"},
		{"NVRAM file that is a folder",
		 [](const FloppyRun &run) { std::filesystem::create_directories(run.dir + "/.dovrin/dovrin.nvram"); },
		 {"--run-vbls", "450"}, {}, false,
		 "The NVRAM could not be saved: its file keeps the settings it held before this run."},
		{"auto-save snapshot into a folder",
		 [](const FloppyRun &run) {
			 std::filesystem::create_directories(run.dir + "/auto.sav");
			 WriteText(run.dir + "/.dovrin/dovrin.cfg",
				   "[Memory]\nbAutoSave = TRUE\nszAutoSaveFileName = " + run.dir + "/auto.sav\n");
		 },
		 {"--avirecord", "--avi-file", "run.avi", "--png-level", "1"}, {}, true,
		 "The auto-save snapshot could not be written: '"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const FloppyRun run(std::string("lost_") + std::to_string(&c - cases));
		if (c.prepare)
			c.prepare(run);
		std::vector<std::string> args = {"--tos", run.rom, "--disk-a", run.disk, "--fast-forward", "on"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		DovrinProcess dovrin(run.dir, args, c.launch);
		ASSERT_TRUE(dovrin.Started());
		if (c.quit_by_signal) {
			ASSERT_TRUE(dovrin.WaitUntil([&] { return std::filesystem::exists(run.dir + "/run.avi"); })) << dovrin.Why();
			dovrin.Signal(SIGTERM);
		}
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
		EXPECT_NE(output.find(c.message), std::string::npos) << output;
	}
}

// Waits until the run's AVI file holds `frames` frames.
bool WaitForFrames(DovrinProcess &dovrin, const std::string &avi, int frames)
{
	return dovrin.WaitUntil([&] {
		int recorded = 0;
		size_t sound = 0;
		Desktop_LastAviFrame(avi, &recorded, &sound);
		return recorded >= frames;
	});
}

// Waits until the run says that its disk is in drive A.
bool WaitForTheDisk(DovrinProcess &dovrin)
{
	return dovrin.WaitUntil([&] { return dovrin.Output().find("Inserted disk '") != std::string::npos; });
}

// The floppy test program writes its sector to the disk in drive A while
// another program changes the image on the host: mtools adds HOST.TXT once
// the disk is in. The shut-down (a signal once the program has written)
// leaves the image as mtools left it, saves the machine's disk beside it
// and returns 1.
TEST(DovrinFloppy, AnImageChangedOnTheHostDuringTheRunIsNotOverwritten)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	const FloppyRun run("floppy_changed");
	ASSERT_TRUE(DiskFixture_Format(run.disk, 80, SPT, SIDES));
	const std::string avi = run.dir + "/run.avi";
	DovrinProcess dovrin(run.dir, {"--tos", run.rom, "--disk-a", run.disk, "--protect-floppy", "off", "--fast-forward",
	                               "on", "--log-level", "info", "--avirecord", "--avi-file", avi, "--png-level", "1"});
	ASSERT_TRUE(dovrin.Started());
	ASSERT_TRUE(WaitForTheDisk(dovrin)) << dovrin.Why() << "\n" << dovrin.Output();
	ASSERT_TRUE(DiskFixture_CopyIn(run.disk, "HOST.TXT", {'h', 'o', 's', 't'}));
	ASSERT_TRUE(WaitForFrames(dovrin, avi, 450)) << dovrin.Why() << "\n" << dovrin.Output();
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
	const std::string saved = run.dir + "/disk-unsaved.st";
	EXPECT_NE(output.find("Floppy image '" + run.disk + "' was changed by another program since it was read: did not "
	                      "write the changes over it.\nThey were saved in '" + saved + "'."),
	          std::string::npos)
	    << output;
	EXPECT_EQ(output.find("Updated the contents"), std::string::npos) << output;
	EXPECT_EQ(DiskFixture_CopyOut(run.disk, "HOST.TXT"), (std::vector<uint8_t>{'h', 'o', 's', 't'}));
	EXPECT_FALSE(HoldsTheWrittenSector(DiskFixture_ReadFile(run.disk)));
	EXPECT_TRUE(HoldsTheWrittenSector(DiskFixture_ReadFile(saved))) << "the machine's disk";
	EXPECT_TRUE(DiskFixture_CopyOut(saved, "HOST.TXT").empty());
}

// The same with TOS: EmuTOS runs the AUTO program of the disk in drive A,
// which writes AUTOTEST.DAT, while mtools adds HOST.TXT on the host. The
// image keeps HOST.TXT; the machine's disk, with the program's file, is
// saved beside it.
TEST(DovrinFloppy, AFileTosWritesWhileTheHostChangesTheImageGoesBesideIt)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("floppy_changed_tos");
	const std::string disk = scratch.dir + "/disk.st", avi = scratch.dir + "/run.avi";
	ASSERT_TRUE(DiskFixture_Format(disk, 80, SPT, SIDES));
	ASSERT_TRUE(DiskFixture_MakeDir(disk, "AUTO"));
	ASSERT_TRUE(DiskFixture_CopyIn(disk, "AUTO/AUTORUN.PRG", Guest_Program("autorun_prg")));
	DovrinProcess dovrin(scratch.dir, {"--tos", TestData_Path("tos/etos256us.img"), "--disk-a", disk,
	                                   "--protect-floppy", "off", "--fast-forward", "on", "--log-level", "info",
	                                   "--avirecord", "--avi-file", avi, "--png-level", "1"});
	ASSERT_TRUE(dovrin.Started());
	ASSERT_TRUE(WaitForTheDisk(dovrin)) << dovrin.Why() << "\n" << dovrin.Output();
	ASSERT_TRUE(DiskFixture_CopyIn(disk, "HOST.TXT", {'h', 'o', 's', 't'}));
	ASSERT_TRUE(WaitForFrames(dovrin, avi, RUN_VBLS)) << dovrin.Why() << "\n" << dovrin.Output();
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
	const std::string saved = scratch.dir + "/disk-unsaved.st";
	EXPECT_NE(output.find("They were saved in '" + saved + "'."), std::string::npos) << output;
	EXPECT_EQ(DiskFixture_CopyOut(disk, "HOST.TXT"), (std::vector<uint8_t>{'h', 'o', 's', 't'}));
	EXPECT_TRUE(DiskFixture_CopyOut(disk, "AUTOTEST.DAT").empty());
	const std::vector<uint8_t> written = DiskFixture_CopyOut(saved, "AUTOTEST.DAT");
	EXPECT_EQ(std::string(written.begin(), written.end()), "ABCDEFGHIJxyzNOPQRSTUVWXYZ");
}

// Two runs on one image, each with the floppy test program writing its
// sector: the first holds the image's lock until its end, so the second
// finds the disk write-protected, says so and writes nothing back; the
// first then writes its changes at its end (a signal).
TEST(DovrinFloppy, TwoRunsOnOneImageLeaveItToTheFirst)
{
	const FloppyRun first("floppy_first"), second("floppy_second");
	const std::string avi = first.dir + "/run.avi";
	DovrinProcess holder(first.dir, {"--tos", first.rom, "--disk-a", first.disk, "--protect-floppy", "off",
	                                 "--fast-forward", "on", "--log-level", "info", "--avirecord", "--avi-file", avi,
	                                 "--png-level", "1"});
	ASSERT_TRUE(holder.Started());
	ASSERT_TRUE(WaitForTheDisk(holder)) << holder.Why() << "\n" << holder.Output();

	DovrinProcess other(second.dir, {"--tos", second.rom, "--disk-a", first.disk, "--protect-floppy", "off",
	                                 "--fast-forward", "on", "--run-vbls", "450", "--log-level", "info"});
	ASSERT_TRUE(other.Started());
	int status = 0;
	ASSERT_TRUE(other.WaitForEnd(&status)) << other.Why();
	const std::string output = other.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
	EXPECT_NE(output.find("Floppy image '" + first.disk + "' is in use by another program: it is write-protected in "
	                      "drive A:, and not written back."),
	          std::string::npos)
	    << output;
	EXPECT_EQ(output.find("Updated the contents"), std::string::npos) << output;
	EXPECT_TRUE(DiskFixture_ReadFile(first.disk) == first.image) << "the second run wrote nothing";

	ASSERT_TRUE(WaitForFrames(holder, avi, 450)) << holder.Why() << "\n" << holder.Output();
	holder.Signal(SIGTERM);
	ASSERT_TRUE(holder.WaitForEnd(&status)) << holder.Why();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << holder.Output();
	EXPECT_NE(holder.Output().find("Updated the contents of floppy image '" + first.disk + "'."), std::string::npos);
	EXPECT_TRUE(HoldsTheWrittenSector(DiskFixture_ReadFile(first.disk)));
}

// An image the user running the program may not write, with
// --protect-floppy auto: the disk is write-protected for the guest, whose
// write fails, so nothing is lost at the end: no changes saved beside the
// image, exit value 0. A test run as root runs the program as nobody on a
// root-owned 0644 image; one run by an ordinary user, as that user on an
// image of its own that nobody may write.
TEST(DovrinFloppy, AnImageThisUserMayNotWriteIsWriteProtected)
{
	ORDINARYUSER_REQUIRE(user);
	const FloppyRun run("floppy_other_user");
	if (user) {
		ASSERT_EQ(chown(run.disk.c_str(), 0, 0), 0);
		ASSERT_EQ(chmod(run.disk.c_str(), 0644), 0);
		// The run's own files (its folder and settings) are the user's.
		ASSERT_EQ(chown(run.dir.c_str(), user->pw_uid, user->pw_gid), 0);
		ASSERT_EQ(chown((run.dir + "/.dovrin").c_str(), user->pw_uid, user->pw_gid), 0);
	} else {
		ASSERT_EQ(chmod(run.disk.c_str(), 0444), 0);
	}
	Launch launch;
	launch.user = user;
	DovrinProcess dovrin(run.dir, {"--tos", run.rom, "--disk-a", run.disk, "--protect-floppy", "auto",
	                               "--fast-forward", "on", "--run-vbls", "450"},
	                     launch);
	ASSERT_TRUE(dovrin.Started());
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
	EXPECT_TRUE(DiskFixture_ReadFile(run.disk) == run.image);
	EXPECT_FALSE(std::filesystem::exists(run.dir + "/disk-unsaved.st")) << output;
}

// A debugger statesave on a disk without room for it (a file size limit):
// the snapshot is not made, and neither is its breakpoint file; the run
// goes on, says at its end what it could not save and returns 1.
TEST(DovrinEnd, AFailedStatesaveEndsWithOneAndWritesNoBreakpointFile)
{
	const std::string dir = TestData_ScratchDir("statesave_full_disk");
	const TestData_RemovedAtEnd removed{dir};
	WriteText(dir + "/save.txt", "b pc = $123456\nstatesave snap.sav\n");
	DovrinProcess dovrin(dir,
			     {"--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--fast-forward", "on", "--run-vbls", "5",
			      "--parse", "save.txt"},
			     Launch{.file_size_limit = 4096});
	ASSERT_TRUE(dovrin.Started());
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
	EXPECT_NE(output.find("Unable to save memory state to file: snap.sav"), std::string::npos) << output;
	EXPECT_NE(output.find("The memory state file could not be saved: 'snap.sav' is left as it was."), std::string::npos)
	    << output;
	EXPECT_FALSE(std::filesystem::exists(dir + "/snap.sav"));
	EXPECT_FALSE(std::filesystem::exists(dir + "/snap.sav.debug"));
}

// The debugger's output files that cannot be written whole: a profile or a
// memory dump whose name is a folder, the breakpoint file beside a snapshot
// where a folder of its name stands, a history that a full disk (a file size
// limit) cuts short, saved when a breakpoint at frame 30 runs its command
// file, and the log file of `logfile` that a full disk stops taking (said
// when its first dump fails, not again at the next). Each is said when it
// fails and again at the end of the run, which returns 1.
TEST(DovrinEnd, DebuggerFilesThatCannotBeWrittenWholeEndTheRunWithOne)
{
	const TestData_Scratch scratch("debugger_files");
	const std::string &dir = scratch.dir;
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	std::filesystem::create_directories(dir + "/taken");
	std::filesystem::create_directories(dir + "/snap.sav.debug");
	WriteText(dir + "/later.txt", "history save hist.txt\n");
	const struct {
		const char *commands;
		Launch launch;
		std::string message;
		std::string told = {}; // when it failed, once
	} cases[] = {
		{"profile save taken\n", {}, "The CPU profile could not be saved: 'taken' is left as it was."},
		{"savebin taken 0 16\n", {}, "The memory dump could not be saved: 'taken' is left as it was."},
		{"b pc = $123456\nstatesave snap.sav\n", {},
		 "The breakpoints of memory state file 'snap.sav' could not be saved whole in 'snap.sav.debug'."},
		{"history cpu 20000\nb VBL = 30 :once :quiet :file later.txt\n", Launch{.file_size_limit = 64 * 1024},
		 "The history could not be saved whole in 'hist.txt'."},
		{"logfile x.dlog\nmemdump 0-$4000\nmemdump\n", Launch{.file_size_limit = 64 * 1024},
		 "The debug log 'x.dlog' could not be written whole.",
		 "ERROR: writing debug log 'x.dlog' failed (File too large)!\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.commands);
		WriteText(dir + "/commands.txt", c.commands);
		std::filesystem::remove(dir + "/hist.txt");
		DovrinProcess dovrin(dir, {"--tos", tos, "--fast-forward", "on", "--run-vbls", "40", "--parse", "commands.txt"},
		                     c.launch);
		ASSERT_TRUE(dovrin.Started());
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
		EXPECT_EQ(TestData_Count(output, c.message), 1u) << output;
		if (!c.told.empty()) {
			EXPECT_EQ(TestData_Count(output, c.told), 1u) << output;
		}
	}
}

// Hard disk images on a disk that stops taking their blocks part of the way
// in (a file size limit below the images' size): EmuTOS boots from C:,
// whose AUTO program (tests/guest/imagefull_prg.s) writes a large file on
// C: and on D:. Each drive's write fails in the guest; each image is said
// once, with its name and the host's reason, when its first write fails
// (not once for each block), and again at the end of the run, which
// returns 1. An ACSI disk on the ST; the Falcon's IDE master and slave.
TEST(DovrinEnd, AHardDiskImageTheHostStopsWritingIsSaidAndEndsTheRunWithOne)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	constexpr int PARTITION_SECTORS = 32768; // 16 MB, from 1 MB on
	const struct {
		const char *name, *tos;
		std::vector<std::string> disks; // the options that attach master.img (C:) and slave.img (D:) of '@'
		std::vector<std::string> drives;
	} cases[] = {
		{"ACSI on the ST", "tos/etos256us.img", {"--machine", "st", "--acsi", "0=@/master.img"}, {"C"}},
		{"IDE master and slave on the Falcon", "tos/etos512us.img",
		 {"--machine", "falcon", "--ide-master", "@/master.img", "--ide-slave", "@/slave.img"}, {"C", "D"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		TESTDATA_REQUIRE(c.tos);
		const TestData_Scratch scratch("image_full");
		const std::string &dir = scratch.dir;
		const std::string master = DiskFixture_HardDisk(dir + "/master.img", PARTITION_SECTORS);
		ASSERT_FALSE(master.empty());
		ASSERT_TRUE(DiskFixture_MakeDir(master, "AUTO"));
		ASSERT_TRUE(DiskFixture_CopyIn(master, "AUTO/IMAGFULL.PRG", Guest_Program("imagefull_prg")));
		ASSERT_FALSE(DiskFixture_HardDisk(dir + "/slave.img", PARTITION_SECTORS).empty());
		std::vector<std::string> args = {"--tos", TestData_Path(c.tos), "--natfeats", "on", "--fast-forward", "on",
		                                 "--sound", "off", "--run-vbls", "5000"};
		for (std::string disk : c.disks) {
			if (const size_t at = disk.find('@'); at != std::string::npos)
				disk.replace(at, 1, dir);
			args.push_back(disk);
		}
		// The file systems' tables and the program lie below the limit, the
		// large files' blocks mostly above it.
		DovrinProcess dovrin(dir, args, Launch{.file_size_limit = (1 << 20) + (256 << 10)});
		ASSERT_TRUE(dovrin.Started());
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
		const std::string reason = " (File too large)";
		for (size_t i = 0; i < c.drives.size(); i++) {
			const std::string &drive = c.drives[i];
			SCOPED_TRACE(drive);
			const size_t at = output.find(drive + ": FWRITE=");
			ASSERT_NE(at, std::string::npos) << "the program did not get past " << drive << ":\n" << output;
			const int32_t result = static_cast<int32_t>(std::stoul(output.substr(at + 10, 8), nullptr, 16));
			EXPECT_LT(result, 32768) << "the guest got its error: " << output.substr(at, 18);
			const std::string image = dir + (i == 0 ? "/master.img" : "/slave.img");
			EXPECT_EQ(TestData_Count(output, "Writing hard disk image '" + image + "' failed" + reason +
			                                     ": the guest got an error, the image lacks what it wrote.\n"),
			          1u)
			    << output;
			EXPECT_EQ(TestData_Count(output, "The hard disk image '" + image +
			                                     "' could not be written whole: it lacks writes the host refused" +
			                                     reason + ".\n"),
			          1u)
			    << output;
		}
	}
}

// A recording on a disk without room for it (a file size limit): one
// that cannot write its headers fails to start and leaves no file; one
// whose first frame or index meets the limit ends with the file cut back to
// the chunks before, its RIFF header saying the file's size. The run goes
// on to its end and returns 1.
TEST(DovrinEnd, AnAviOnAFullDiskLeavesNoFileWithoutItsHeader)
{
	const struct {
		rlim_t limit;
		bool file_left;
	} cases[] = {
	    {300, false}, // within the headers
	    {404, true},  // the headers, no room for the index
	    {1024, true}, // the headers and the index, no room for a frame
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.limit);
		const std::string dir = TestData_ScratchDir("avi_full_disk");
		const TestData_RemovedAtEnd removed{dir};
		const std::string avi = dir + "/run.avi";
		DovrinProcess dovrin(dir,
				     {"--tos", TestTos_WriteSpinning(dir + "/tos.img"), "--fast-forward", "on", "--run-vbls", "5",
				      "--avirecord", "--avi-file", avi},
				     Launch{.file_size_limit = c.limit});
		ASSERT_TRUE(dovrin.Started());
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		// (The limit cuts the output file short too: its messages are not all there.)
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << dovrin.Output();
		ASSERT_EQ(std::filesystem::exists(avi), c.file_left);
		if (!c.file_left)
			continue;
		const std::string file = TestData_ReadText(avi);
		ASSERT_GE(file.size(), 12u);
		EXPECT_EQ(file.substr(0, 4), "RIFF");
		EXPECT_EQ(file.substr(8, 4), "AVI ");
		const uint32_t riff_size = static_cast<uint8_t>(file[4]) | static_cast<uint8_t>(file[5]) << 8 |
		                           static_cast<uint8_t>(file[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(file[7])) << 24;
		EXPECT_EQ(riff_size + 8u, file.size());
	}
}

// An ordinary reader (ffprobe) decodes all `data_size` bytes of sound of
// the WAV file and reports nothing; without the reader this checks nothing.
void ExpectWavReads(const std::string &path, uint32_t data_size)
{
	if (!MediaProbe_Available()) {
		EXPECT_EQ(std::getenv("CI"), nullptr) << "ffprobe missing (tools/setup-debian.sh)";
		return;
	}
	const MediaProbe probe = MediaProbe_Read(path);
	EXPECT_TRUE(probe.ran) << path;
	EXPECT_EQ(probe.errors, "") << path;
	EXPECT_EQ(probe.audio_samples, data_size / 4) << path;
	EXPECT_EQ(probe.video_frames, 0) << path;
}

// A folder with the output test program as TOS (tests/guest/outputs_rom.s),
// its host folder "drive" shared (the sound recording it asks for must lie
// there) and `recording` named as the sound capture file.
struct OutputRun {
	std::string dir, rom, drive;
	OutputRun(const std::string &name, const std::string &recording)
		: dir(TestData_ScratchDir(name)), rom(dir + "/rom.img"), drive(dir + "/drive")
	{
		std::filesystem::remove_all(dir);
		std::filesystem::create_directories(drive);
		std::filesystem::create_directories(dir + "/.dovrin");
		Guest_WriteRomImage("outputs_rom", rom);
		WriteText(dir + "/.dovrin/dovrin.cfg", "[Sound]\nszYMCaptureFileName = " + drive + "/" + recording + "\n");
	}
	// The program's arguments, then `more`
	std::vector<std::string> Args(const std::vector<std::string> &more) const
	{
		std::vector<std::string> args = {"--tos", rom, "--fast-forward", "on", "--bios-intercept", "--sound", "44100",
		                                 "--harddrive", drive};
		args.insert(args.end(), more.begin(), more.end());
		return args;
	}
};

// The guest's output into each kind of host file the machine writes
// (tests/guest/outputs_rom.s: the printer, the serial port, MIDI, and a
// sound recording it asks for through XBIOS 255). Where the host takes it
// all, the run returns 0 with every file whole. Where it cannot be written
// whole (a full device, a full disk: a file size limit), the failure is said
// when it happens and again at the end of the run, which returns 1; a YM
// recording whose file cannot be made goes into a new file beside it, and
// one that no file can take is said to be lost.
TEST(DovrinEnd, AnOutputThatCannotBeWrittenWholeEndsTheRunWithOne)
{
	const std::string full = "/dev/full";
	if (!std::filesystem::exists(full))
		GTEST_SKIP() << "no /dev/full on this host";
	const std::string lost = "' could not be written whole: what the guest sent after the failure is lost.";
	const struct {
		const char *name;
		const char *recording;
		std::vector<std::string> args;
		Launch launch;
		std::function<void(const OutputRun &)> prepare;
		int exit_value;
		std::vector<std::string> messages;
		std::function<void(const OutputRun &)> check;
	} cases[] = {
		{"every file written", "rec.wav", {"--run-vbls", "100", "--printer", "drive/printer.txt", "--rs232-out",
		  "drive/rs232.out", "--midi-out", "drive/midi.out"}, {}, nullptr, 0, {"WAV Sound data recording has been stopped."},
		 [](const OutputRun &run) {
			 for (const char *file : {"printer.txt", "rs232.out", "midi.out"}) {
				 const std::string text = TestData_ReadText(run.drive + "/" + file);
				 EXPECT_GE(text.size(), 100u) << file;
				 EXPECT_EQ(text.substr(0, 4), "ABCD") << file;
			 }
			 const SoundProbeWav wav = SoundProbe_ReadWav(run.drive + "/rec.wav");
			 EXPECT_TRUE(wav.ok);
			 EXPECT_EQ(wav.file_size, 44u + wav.data_size);
			 EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 2005311.0 / (16 * 284), 1.0);
			 ExpectWavReads(run.drive + "/rec.wav", wav.data_size);
		 }},
		{"printer on a full device", "rec.wav", {"--run-vbls", "20", "--printer", full}, {}, nullptr, 1,
		 {"Printer output file write failed (No space left on device). Printing disabled.",
		  "Printer output to '" + full + lost}, nullptr},
		{"serial port on a full device", "rec.wav", {"--run-vbls", "20", "--rs232-out", full}, {}, nullptr, 1,
		 {"RS232 output write failed (No space left on device). RS232 output stopped.",
		  "RS232 output to '" + full + lost}, nullptr},
		{"MIDI on a full device", "rec.wav", {"--run-vbls", "20", "--midi-out", full}, {}, nullptr, 1,
		 {"MIDI output write failed (No space left on device). MIDI output stopped.", "MIDI output to '" + full + lost},
		 nullptr},
		{"WAV on a full disk", "rec.wav", {"--run-vbls", "100"}, Launch{.file_size_limit = 64 * 1024}, nullptr, 1,
		 {"WAV recording: Failed to write sound data!", "The WAV recording could not be written whole: '"},
		 [](const OutputRun &run) {
			 const SoundProbeWav wav = SoundProbe_ReadWav(run.drive + "/rec.wav");
			 EXPECT_TRUE(wav.ok);
			 EXPECT_EQ(wav.file_size, 44u + wav.data_size) << "the frames on the disk";
			 EXPECT_GT(wav.data_size, 60000u);
		 }},
		{"YM whose file is a folder", "rec.ym", {"--run-vbls", "100"}, {},
		 [](const OutputRun &run) { std::filesystem::create_directories(run.drive + "/rec.ym"); }, 1,
		 {"YM recording: Failed to write file!\nIts frames were saved in '", "/drive/rec-unsaved.ym'.",
		  "The YM recording could not be written to '"},
		 [](const OutputRun &run) {
			 const std::string ym = TestData_ReadText(run.drive + "/rec-unsaved.ym");
			 EXPECT_EQ(ym.size(), 4u + 14 * 100);
			 EXPECT_EQ(ym.substr(0, 4), "YM3!");
		 }},
		{"YM on a full disk", "rec.ym", {"--run-vbls", "1500"}, Launch{.file_size_limit = 16 * 1024}, nullptr, 1,
		 {"YM recording: Failed to write file!\nNor could it be saved in a new file: the recording is lost.",
		  "', nor saved in a new file: the recording is lost."},
		 nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const OutputRun run(std::string("outputs_") + std::to_string(&c - cases), c.recording);
		if (c.prepare)
			c.prepare(run);
		DovrinProcess dovrin(run.dir, run.Args(c.args), c.launch);
		ASSERT_TRUE(dovrin.Started());
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_value) << StatusText(status) << "\n" << output;
		for (const std::string &message : c.messages)
			EXPECT_NE(output.find(message), std::string::npos) << message << "\n" << output;
		if (c.exit_value != 0) {
			// said once when it failed, and once more at the end
			EXPECT_EQ(TestData_Count(output, c.messages.back()), 1u) << output;
			EXPECT_GT(output.rfind(c.messages.back()), output.rfind(c.messages.front())) << output;
		}
		if (c.check)
			c.check(run);
	}
}

// A guest's screen dump (XBIOS Scrdmp, tests/guest/scrdmp_rom.s) into its
// shared folder, which the user running the program may not write: the
// screenshot is not made, which is said at once and again at the end of the
// run, which returns 1.
TEST(DovrinEnd, AScreenshotThatCannotBeSavedEndsTheRunWithOne)
{
	ORDINARYUSER_REQUIRE(user);
	const TestData_Scratch scratch("screenshot_refused");
	const std::string &dir = scratch.dir;
	ASSERT_TRUE(Guest_WriteRomImage("scrdmp_rom", dir + "/rom.img"));
	std::filesystem::create_directories(dir + "/.dovrin");
	std::ofstream(dir + "/out.txt"); // (the test's own, made before the folder closes)
	std::filesystem::permissions(dir, std::filesystem::perms(0555));
	std::filesystem::permissions(dir + "/.dovrin", std::filesystem::perms::all); // the NVRAM is saved
	DovrinProcess dovrin(dir, {"--tos", dir + "/rom.img", "--fast-forward", "on", "--bios-intercept", "--run-vbls", "30",
	                           "--harddrive", dir},
	                     Launch{.user = user});
	ASSERT_TRUE(dovrin.Started());
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status) << "\n" << output;
	EXPECT_NE(output.find("Screen dump failed!"), std::string::npos) << output;
	EXPECT_EQ(TestData_Count(output, "A screenshot could not be saved in '" + dir + "'."), 1u) << output;
	EXPECT_FALSE(std::filesystem::exists(dir + "/grab0001.png"));
}

// A WAV recording whose program is killed (SIGKILL: no shut-down runs, as
// at a crash or a power loss) in its first second or later: its header holds
// the sizes of what reached the file up to its last second of recording, no
// more, so that a strict reader plays all but that last second (the sizes
// were once 0 through the whole first second).
TEST(DovrinEnd, AKilledWavRecordingReadsUpToItsLastSecond)
{
	constexpr uint32_t SECOND = 44100 * 4;
	const struct {
		const char *name;
		uint32_t data; // bytes of sound in the file when the program is killed
	} cases[] = {{"in its first second", SECOND / 4}, {"after five seconds", 5 * SECOND}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const OutputRun run(std::string("wav_killed_") + std::to_string(&c - cases), "rec.wav");
		const std::string wav_path = run.drive + "/rec.wav";
		DovrinProcess dovrin(run.dir, run.Args({}));
		ASSERT_TRUE(dovrin.Started());
		ASSERT_TRUE(dovrin.WaitUntil([&] {
			return std::filesystem::exists(wav_path) && std::filesystem::file_size(wav_path) > 44 + c.data;
		})) << dovrin.Why() << "\n" << dovrin.Output();
		dovrin.Signal(SIGKILL);
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status));
		ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << StatusText(status);
		const SoundProbeWav wav = SoundProbe_ReadWav(wav_path);
		ASSERT_TRUE(wav.ok);
		EXPECT_GT(wav.data_size, 0u) << "sized from the first frames on";
		EXPECT_EQ(wav.riff_size, wav.data_size + 36);
		EXPECT_EQ(wav.data_size % 4, 0u);
		EXPECT_LE(44 + wav.data_size, wav.file_size) << "no more than the file holds";
		// Behind the file by less than a second and the batch of frames after it
		EXPECT_LT(wav.file_size - 44 - wav.data_size, SECOND + 16384 * 4) << wav.data_size << " of " << wav.file_size;
		if (wav.data_size >= SECOND) {
			EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 2005311.0 / (16 * 284), 1.0);
		}
		// Taken up to its RIFF size, as a strict reader does.
		std::filesystem::resize_file(wav_path, 8 + wav.riff_size);
		ExpectWavReads(wav_path, wav.data_size);
	}
}

// An AVI recording whose program is killed (SIGKILL) right after its first
// frame, or after one and a half seconds: its header holds the sizes and
// counts of what reached the file up to its last second (it used to be
// brought up to date only every two seconds, so a file cut off in its first
// two seconds had all its sizes 0). An ordinary reader that takes the file
// up to its RIFF size decodes every frame the header counts, with their
// sound, and reports nothing.
TEST(DovrinEnd, AKilledAviRecordingReadsUpToItsLastSecond)
{
	MEDIAPROBE_REQUIRE();
	constexpr int FPS = 50;
	const struct {
		const char *name;
		int frames; // whole video frames in the file when the program is killed
	} cases[] = {{"after the first frame", 2}, {"after 1.5 s", FPS * 3 / 2 + 1}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const TestData_Scratch scratch("avi_killed");
		const std::string &dir = scratch.dir;
		const std::string avi = dir + "/run.avi";
		ASSERT_TRUE(Guest_WriteRomImage("avipattern_rom", dir + "/rom.img"));
		DovrinProcess dovrin(dir, {"--tos", dir + "/rom.img", "--frameskips", "0", "--zoom", "1", "--borders", "off",
		                           "--crop", "on", "--run-vbls", "100000", "--avirecord", "--avi-vcodec", "png",
		                           "--avi-file", avi, "--png-level", "1"});
		ASSERT_TRUE(dovrin.Started());
		int frames = 0;
		size_t sound = 0;
		ASSERT_TRUE(dovrin.WaitUntil([&] {
			Desktop_LastAviFrame(avi, &frames, &sound);
			return frames >= c.frames;
		})) << dovrin.Why() << "\n" << dovrin.Output();
		dovrin.Signal(SIGKILL);
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status));
		ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << StatusText(status);

		Desktop_LastAviFrame(avi, &frames, &sound);
		std::vector<uint8_t> file = ReadWholeFile(avi);
		ASSERT_GT(file.size(), 404u);
		const uint32_t counted = Le32(file, 48);
		EXPECT_GE(counted, 1u);
		EXPECT_LE(counted, static_cast<uint32_t>(frames));
		EXPECT_LE(frames - static_cast<int>(counted), FPS) << "no more than a second of frames behind the file";
		const size_t riff_end = Le32(file, 4) + 8u;
		ASSERT_LE(riff_end, file.size());
		file.resize(riff_end);
		const std::string cut = dir + "/cut.avi";
		std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char *>(file.data()),
		                                           static_cast<std::streamsize>(file.size()));
		const MediaProbe probe = MediaProbe_Read(cut);
		EXPECT_TRUE(probe.ran);
		EXPECT_EQ(probe.errors, "");
		EXPECT_EQ(probe.video_frames, static_cast<int>(counted));
		EXPECT_EQ(probe.audio_samples, Le32(file, 264));
	}
}

// Files the program writes and reads for itself: a log or trace file on a full disk,
// --saveconfig on a full disk, configuration files it cannot read. Each is
// said on standard error, once, with its reason; nothing is read without bound.
TEST(DovrinEnd, FilesThatCannotBeWrittenOrReadAreSaidSo)
{
	const std::string dir = TestData_ScratchDir("files_said");
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	std::filesystem::create_directories(dir + "/.dovrin");
	const std::string user_cfg = dir + "/.dovrin/dovrin.cfg";
	const std::string old_cfg = "[Screen]\nnFrameSkips = 2\n";
	const auto text_of = [](const std::string &path) {
		const std::vector<uint8_t> bytes = ReadWholeFile(path);
		return std::string(bytes.begin(), bytes.end());
	};
	const struct {
		const char *name;
		std::function<void()> prepare;
		std::vector<std::string> args;
		Launch launch;
		int exit_value;
		std::string message;
	} cases[] = {
		{"log file on a full disk", nullptr, {"--log-file", "/dev/full", "--run-vbls", "3"}, {}, 0,
		 "Could not write to '/dev/full' (No space left on device): messages written there are lost."},
		// Its VBL lines are written by the video itself, between the log's
		// flushes: the reason is the one the failed write met.
		{"trace file on a full disk", nullptr, {"--machine", "falcon", "--trace-file", "/dev/full", "--trace", "video_vbl", "--run-vbls", "3"}, {},
		 0, "Could not write to '/dev/full' (No space left on device): messages written there are lost."},
		{"--saveconfig on a full disk", [&] { WriteText(user_cfg, old_cfg); }, {"--memsize", "4", "--saveconfig"},
		 Launch{.file_size_limit = 1024}, 1, "Can not write configuration file " + user_cfg + ": File too large"},
		{"configuration file that is a loop of links",
		 [&] {
			 std::filesystem::remove(user_cfg);
			 std::filesystem::create_symlink(user_cfg, user_cfg);
		 },
		 {"--run-vbls", "3"}, {}, 0,
		 "Can not read configuration file " + user_cfg + ": Too many levels of symbolic links"},
		{"configuration file of 3 GB",
		 [&] {
			 std::filesystem::remove(user_cfg);
			 WriteText(user_cfg, old_cfg);
			 std::filesystem::resize_file(user_cfg, 3ull << 30);
		 },
		 {"--run-vbls", "3"}, {}, 0, "Configuration file " + user_cfg + " is larger than 1048576 bytes, not read."},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.prepare)
			c.prepare();
		std::vector<std::string> args = {"--tos", tos};
		args.insert(args.end(), c.args.begin(), c.args.end());
		DovrinProcess dovrin(dir, args, c.launch);
		ASSERT_TRUE(dovrin.Started());
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_value) << StatusText(status) << "\n" << output;
		EXPECT_EQ(TestData_Count(output, c.message), 1u) << output;
		if (c.launch.file_size_limit != RLIM_INFINITY) {
			EXPECT_EQ(text_of(user_cfg), old_cfg) << "the file that could not be replaced";
		}
	}
	std::filesystem::remove(user_cfg);
}

// What the program cannot use as it was given is said at the start, and the
// machine runs on without it: a host folder that is not there, an IDE slave
// without a master, ACSI images on the Falcon (it has no ACSI bus), a TOS
// image of half a ROM's size, and an image another program is writing (it
// holds the image's lock: here the test), which is attached read-only.
// Each is said at the error level, the one whose messages are alerts by
// default: the log shows no other level here.
TEST(DovrinStart, WhatCannotBeUsedIsSaid)
{
	const TestData_Scratch scratch("start_said");
	const std::string &dir = scratch.dir;
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	const std::string disk = dir + "/disk.img";
	ASSERT_TRUE(DiskFixture_WriteFile(disk, std::vector<uint8_t>(1 << 20)));
	std::vector<uint8_t> half = ReadWholeFile(tos);
	half.resize(half.size() / 2);
	const std::string half_tos = dir + "/half.img";
	ASSERT_TRUE(DiskFixture_WriteFile(half_tos, half));
	const int holder = open(disk.c_str(), O_RDWR);
	ASSERT_GE(holder, 0);
	const struct {
		const char *name;
		std::vector<std::string> args;
		std::string message;
	} cases[] = {
		{"a missing host folder", {"--harddrive", dir + "/missing"},
		 "Error: GEMDOS hard disk emulation failed:\n Can not access '" + dir + "/missing'."},
		{"an IDE slave alone", {"--ide-slave", disk},
		 "IDE slave hard drive image '" + disk + "' is not used: there is no IDE master image."},
		{"ACSI on the Falcon", {"--machine", "falcon", "--acsi", "0=" + disk},
		 "ACSI hard drive image '" + disk + "' is ignored: the Falcon has no ACSI bus."},
		{"half a TOS ROM", {"--tos", half_tos},
		 "TOS image '" + half_tos + "' holds 128 KB, not the 256, 512 or 1024 KB of a TOS ROM at $e00000: it may "
		 "be cut short and fail."},
		{"an image another program writes", {"--acsi", "0=" + disk},
		 "HD image '" + disk + "' is in use by another program: it is attached read-only, writes to it will fail."},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		flock(holder, c.args[0] == "--acsi" && c.args.size() == 2 ? LOCK_EX | LOCK_NB : LOCK_UN);
		std::vector<std::string> args = {"--tos", tos, "--run-vbls", "3", "--log-level", "error"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		DovrinProcess dovrin(dir, args);
		ASSERT_TRUE(dovrin.Started());
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
		EXPECT_NE(output.find(c.message), std::string::npos) << output;
	}
	close(holder);
}

// Breakpoints saved beside a snapshot keep their options: restored in a
// new process, the breakpoint on VBL 150 with :trace :once :quiet :file
// runs its file once, quietly, and never stops (restored without them it
// stopped at every instruction of that frame). A breakpoint file without
// options, as older runs wrote them, still loads.
TEST(DovrinEnd, BreakpointsBesideASnapshotKeepTheirOptions)
{
	const TestData_Scratch scratch("breakpoint_options");
	const std::string &dir = scratch.dir;
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	WriteText(dir + "/save.txt", "b VBL = 150 :trace :once :quiet :file hit.txt\nb pc = $123456 :3 :lock :noinit\n"
				     "statesave snap.sav\n");
	WriteText(dir + "/hit.txt", "evaluate VBL\n");
	WriteText(dir + "/list.txt", "b\n");
	const std::vector<std::string> restore = {"--tos", tos, "--memstate", "snap.sav", "--fast-forward", "on",
						  "--run-vbls", "300", "--parse", "list.txt"};
	DovrinProcess save(dir, {"--tos", tos, "--fast-forward", "on", "--run-vbls", "5", "--parse", "save.txt"});
	int status = 0;
	ASSERT_TRUE(save.WaitForEnd(&status)) << save.Why();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << save.Output();
	const std::string options = "VBL = 150 :once :quiet :trace :file " + dir + "/hit.txt\n";
	EXPECT_EQ(TestData_ReadText(dir + "/snap.sav.debug"), "b " + options + "b pc = $123456 :3 :lock :noinit\n");

	DovrinProcess restored(dir, restore);
	ASSERT_TRUE(restored.WaitForEnd(&status)) << restored.Why();
	std::string output = restored.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
	EXPECT_NE(output.find("2 conditional CPU breakpoints:\n   1:\t" + options + "   2:\tpc = $123456 :3 :lock :noinit\n"),
		  std::string::npos)
	    << output;
	const std::string ran = "Reading debugger commands from '" + dir + "/hit.txt'...\n";
	EXPECT_EQ(TestData_Count(output, ran), 1u) << "once\n" << output;
	EXPECT_NE(output.find(ran + "Changed to input file dir '" + dir + "'.\n> evaluate VBL\n= %10010110 (bin), #150 (dec)"),
		  std::string::npos)
	    << output;
	EXPECT_EQ(output.find("matched"), std::string::npos) << "quiet\n" << output;

	WriteText(dir + "/snap.sav.debug", "b pc = $123456\n");
	DovrinProcess old(dir, restore);
	ASSERT_TRUE(old.WaitForEnd(&status)) << old.Why();
	output = old.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
	EXPECT_NE(output.find("1 conditional CPU breakpoints:\n   1:\tpc = $123456\n"), std::string::npos) << output;
}

// A breakpoint whose command file saves the snapshot is not in the
// snapshot's breakpoint file: its hit is being taken, and with :once it is
// spent. (Saved as pending, the restore in a new process matched it at its
// first instruction and saved over the snapshot.) The other breakpoint is
// kept.
TEST(DovrinEnd, ABreakpointWhoseFileSavesTheSnapshotIsLeftOutOfIt)
{
	const TestData_Scratch scratch("breakpoint_spent");
	const std::string &dir = scratch.dir;
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	WriteText(dir + "/save.txt", "b VBL = 150 :once :file act.txt\nb pc = $123456\n");
	WriteText(dir + "/act.txt", "statesave snap.sav\n");
	DovrinProcess save(dir, {"--tos", tos, "--fast-forward", "on", "--run-vbls", "200", "--parse", "save.txt"});
	int status = 0;
	ASSERT_TRUE(save.WaitForEnd(&status));
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << save.Output();
	EXPECT_EQ(TestData_ReadText(dir + "/snap.sav.debug"), "b pc = $123456\n");
	const std::string snapshot = TestData_ReadText(dir + "/snap.sav");
	ASSERT_FALSE(snapshot.empty());

	DovrinProcess restored(dir, {"--tos", tos, "--memstate", "snap.sav", "--fast-forward", "on", "--run-vbls", "300"});
	ASSERT_TRUE(restored.WaitForEnd(&status));
	const std::string output = restored.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
	EXPECT_NE(output.find("Memory state file restored"), std::string::npos) << output;
	EXPECT_EQ(output.find("act.txt"), std::string::npos) << output;
	EXPECT_EQ(TestData_ReadText(dir + "/snap.sav"), snapshot) << "saved over";
}

// A command file runs in its own folder: a snapshot it saves by a relative
// name lands beside it, and so does one that a breakpoint's file it names
// by a relative name saves, which each hit finds from the working folder
// the run is back in (taken from there, the hit failed: "No such file or
// directory"). Each file puts back the working folder, also one whose name
// is longer than 260 characters (the folder was ".", so the run stayed in
// the command file's), and the breakpoint's file is found from there too
// (its relative name was kept, so its hit missed it, or ran a file of that
// name in the working folder).
TEST(DovrinEnd, ACommandFileRunsInItsOwnFolder)
{
	const TestData_Scratch scratch("command_file_folder");
	const std::string tos = TestTos_WriteSpinning(scratch.dir + "/tos.img");
	const struct {
		std::string work;
	} cases[] = {
		{scratch.dir + "/work"},
		{scratch.dir + "/" + std::string(150, 'w') + "/" + std::string(150, 'x')},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.work);
		std::filesystem::create_directories(c.work + "/sub");
		WriteText(c.work + "/sub/cmds.txt", "b VBL = 5 :once :file hit.txt\nstatesave first.sav\n");
		WriteText(c.work + "/sub/hit.txt", "statesave hit.sav\n");
		WriteText(c.work + "/hit.txt", "statesave wrong.sav\n"); // a file of that name in the working folder
		DovrinProcess dovrin(c.work,
				     {"--tos", tos, "--fast-forward", "on", "--run-vbls", "20", "--parse", "sub/cmds.txt"});
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why();
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output;
		EXPECT_TRUE(std::filesystem::exists(c.work + "/sub/first.sav")) << output;
		EXPECT_TRUE(std::filesystem::exists(c.work + "/sub/hit.sav")) << output;
		for (const char *name : {"first.sav", "hit.sav", "wrong.sav", "sub/wrong.sav"})
			EXPECT_FALSE(std::filesystem::exists(c.work + "/" + name)) << name;
		const std::string back = "Changed back to '" + c.work + "' dir.\n";
		EXPECT_EQ(TestData_Count(output, back), 2u) << output;
		EXPECT_NE(output.find("Reading debugger commands from '" + c.work +
				      "/sub/hit.txt'...\nChanged to input file dir '" + c.work + "/sub'.\n"),
			  std::string::npos)
		    << output;
	}
}

// Standard input at its end for the processes started while it lives: the
// console a breakpoint stops in reads nothing and goes on.
struct EmptyInput {
	EmptyInput() : kept(dup(0))
	{
		const int null = open("/dev/null", O_RDONLY);
		dup2(null, 0);
		close(null);
	}
	~EmptyInput()
	{
		dup2(kept, 0);
		close(kept);
	}
	const int kept;
};

// The user's own breakpoints print every hit, as the user asked: one whose
// hits print the locked registers (:lock), one whose hits run a command
// file that prints them (:file), each 4000 times, some 1.7 MB, past the
// budget of the debugger entries a guest causes (1 MiB), and no line says
// a guest's entries were held back. (Written under that budget, a user's
// breakpoint with :lock printed 5147 of its 24400 hits.)
TEST(DovrinEnd, TheUsersOwnBreakpointsPrintEveryHit)
{
	constexpr int VBLS = 4000;
	const char *const summary = "Guest debugger entries: further output suppressed until the next reset.";
	const struct {
		const char *name, *commands;
	} breakpoints[] = {
	    {":lock", "lock registers\nb VBL ! VBL :lock :trace\n"},
	    {":file", "b VBL ! VBL :file regs.txt :trace\n"},
	};
	for (const auto &b : breakpoints) {
		SCOPED_TRACE(b.name);
		const RemoteLoopFolder folder("user_breakpoint");
		const std::string &dir = folder.Dir();
		WriteText(dir + "/user.txt", b.commands);
		WriteText(dir + "/regs.txt", "r\n");
		DovrinProcess dovrin(dir, {"--tos", "drive/ROM.IMG", "--fast-forward", "on", "--sound", "off", "--run-vbls",
					   std::to_string(VBLS), "--parse", "user.txt"});
		int status = 0;
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end";
		const std::string output = dovrin.Output();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << output.substr(0, 4000);
		EXPECT_GE(TestData_Count(output, "CPU breakpoint condition(s) matched"), static_cast<size_t>(VBLS - 2));
		EXPECT_GE(TestData_Count(output, "  D0 "), static_cast<size_t>(VBLS - 2)) << output.substr(0, 4000);
		EXPECT_GT(output.size(), 1024u * 1024);
		EXPECT_EQ(output.find(summary), std::string::npos);
	}
}

// Breakpoints on every instruction whose command file adds another such
// breakpoint: given by --parse, quietly, and beside a snapshot, naming that
// file itself. Those a pass adds match from the next instruction on, and
// the list stops at 1024 breakpoints; SIGTERM then ends the run through
// its shut-down. (One pass used to walk the list its hits kept growing:
// 278889 breakpoints and 342 MB in 20 s, and only SIGKILL ended it.)
TEST(DovrinEnd, BreakpointsThatAddThemselvesStopAtAFullListAndEndOnSigterm)
{
	const TestData_Scratch scratch("breakpoint_loop");
	const std::string &dir = scratch.dir;
	const std::string tos = TestTos_WriteSpinning(dir + "/tos.img");
	WriteText(dir + "/save.txt", "statesave snap.sav\n");
	DovrinProcess save(dir, {"--tos", tos, "--fast-forward", "on", "--run-vbls", "2", "--parse", "save.txt"});
	int status = 0;
	ASSERT_TRUE(save.WaitForEnd(&status));
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status) << "\n" << save.Output();
	const struct {
		const char *name, *file, *line;
		std::vector<std::string> args;
		bool quiet;
	} cases[] = {
	    {"--parse", "p.ini", "b pc>0 :file p.ini\n", {"--parse", "p.ini"}, false},
	    {"--parse, quiet", "p.ini", "b pc>0 :quiet :file p.ini\n", {"--parse", "p.ini"}, true},
	    {"beside a snapshot", "snap.sav.debug", "b pc>0 :file snap.sav.debug\n", {"--memstate", "snap.sav"}, false},
	};
	const std::string full = "ERROR: CPU breakpoint list is full (1024 breakpoints)!\n";
	const std::string out = dir + "/out.txt";
	// The last bytes of the output, which grows fast
	const auto tail = [&] {
		std::ifstream file(out, std::ios::binary | std::ios::ate);
		const std::streamoff size = file.tellg();
		const std::streamoff from = std::max<std::streamoff>(0, size - 4096);
		file.seekg(from);
		return std::string(std::istreambuf_iterator<char>(file), {});
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		WriteText(dir + "/" + c.file, c.line);
		// (No count of its own: the run ends at the signal only.)
		std::vector<std::string> args = {"--tos", tos, "--fast-forward", "on"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const EmptyInput input;
		DovrinProcess dovrin(dir, args);
		ASSERT_TRUE(dovrin.Started());
		EXPECT_TRUE(dovrin.WaitUntil([&] {
			return std::filesystem::exists(out) &&
			       (tail().find(full) != std::string::npos || std::filesystem::file_size(out) > (64u << 20));
		}));
		dovrin.Signal(SIGTERM);
		ASSERT_TRUE(dovrin.WaitForEnd(&status)) << "SIGTERM";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
		const std::string output = dovrin.Output();
		EXPECT_LT(output.size(), 64u << 20);
		EXPECT_NE(output.find(full), std::string::npos) << output.substr(0, 20000);
		EXPECT_EQ(output.find("\n1025. CPU breakpoint"), std::string::npos);
		EXPECT_EQ(output.find("CPU condition breakpoint 1025 "), std::string::npos);
		if (!c.quiet) {
			// The first pass's hit adds breakpoint 2, which the second pass takes after the first
			const size_t first = output.find("1. CPU breakpoint condition(s) matched 2 times.");
			EXPECT_LT(first, output.find("2. CPU breakpoint condition(s) matched 1 times.")) << output.substr(0, 20000);
		}
	}
}

} // namespace
