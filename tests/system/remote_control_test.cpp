// Remote control on the running machine: dovrin boots EmuTOS headless from a
// host folder whose AUTO program sends commands through XBIOS 255. Its option
// switches the printer on (the program's printed line lands in the file the
// option names, in the shared folder), its simulated key press reaches the
// program's Bconin, and the pause and continue leave the program running to
// its end. Lines that would reach the host beyond the shared folder are
// refused, each with its message, and the program runs on.
//
// The runs end by --run-vbls, whose count is the machine's frames (and the
// remote lines that put its frame back again): the host time a guest's
// lines take is none of the machine's, so a count holds on any host.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/gzfile.h"
#include "support/snapshotpc.h"
#include "support/testdata.h"
#include "support/tosimage.h"

namespace {

TEST(RemoteControl, GuestProgramSteersTheEmulatorThroughXbios255)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("remote_control");
	const TestData_RemovedAtEnd removed{dir};
	const std::string root = dir + "/drive";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "REMOTE.PRG", Guest_Program("remote_prg")));

	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 1500 drive"), 0)
	    << "output in " << dir << "/out.txt";

	const std::string result = TestData_ReadText(root + "/REMOTE.TXT");
	EXPECT_EQ(result, "XBIOS=00000000\r\nBCONIN=00390020\r\n") << "output in " << dir << "/out.txt";
	EXPECT_EQ(TestData_ReadText(root + "/PRINTER.TXT"), "PRINTED BY REMOTE\r\n");
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_NE(out.find("Command line with '2' arguments:\n- '--printer'\n- 'drive/PRINTER.TXT'\n"), std::string::npos) << out;
}

// Every file below `dir` outside `skip` (relative names), with the size and
// a hash of its contents.
std::string Hashed(const std::string &contents)
{
	return std::to_string(contents.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(contents));
}

std::map<std::string, std::string> Tree(const std::string &dir, const std::set<std::string> &skip)
{
	std::map<std::string, std::string> files;
	for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator(); ++it) {
		const std::string name = std::filesystem::relative(it->path(), dir).string();
		if (skip.count(name)) {
			if (it->is_directory())
				it.disable_recursion_pending();
			continue;
		}
		files[name] = it->is_symlink() ? "-> " + std::filesystem::read_symlink(it->path()).string()
		              : it->is_regular_file() ? Hashed(TestData_ReadText(it->path().string())) : "(folder)";
	}
	return files;
}

// The guest tries each way out of its shared folder (tests/guest/remoteguard_prg.s):
// host files written, read and renamed by the debugger, its log, snapshot
// and working folder, a self-parsing file, a dump of the whole address
// space, the printer, a floppy image and a folder named by options, the
// configuration saved, the user's floppy write protection lifted, a history
// of 2^31 instructions. Nothing outside the folder changes, each refusal is
// in the log, and the program runs to its end with the printer still
// printing into the folder.
TEST(RemoteControl, GuestLinesReachNoHostPathOutsideTheSharedFolder)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("remote_guard");
	const TestData_RemovedAtEnd removed{dir};
	const std::string root = dir + "/drive";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "GUARD.PRG", Guest_Program("remoteguard_prg")));
	std::filesystem::create_directories(dir + "/outside");
	std::filesystem::create_directories(dir + "/.dovrin");
	std::filesystem::create_directory_symlink("../outside", root + "/LINK");
	std::ofstream(dir + "/outside/secret.txt") << "SECRET\n";
	std::ofstream(dir + "/outside/disk.st") << std::string(368640, '\xE5');
	// The user's floppy in drive A, write-protected
	std::ofstream(dir + "/outside/user.st") << std::string(368640, '\xE5');
	std::ofstream(dir + "/.dovrin/dovrin.cfg") << "[Screen]\nnFrameSkips = 0\n[Floppy]\nnWriteProtection = 1\n";
	// A file that parses itself, then names a file outside
	std::ofstream(root + "/SELF.TXT") << "parse SELF.TXT\nsavebin ../outside/parsed.bin 0 16\n";
	const std::set<std::string> skip = {"drive", "out.txt", ".dovrin/dovrin.nvram"};
	const auto before = Tree(dir, skip);

	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 2000 --disk-a outside/user.st drive"), 0)
	    << "output in " << dir << "/out.txt";

	EXPECT_EQ(Tree(dir, skip), before);
	EXPECT_EQ(TestData_ReadText(root + "/GUARD.TXT"), "DONE\r\n") << TestData_ReadText(dir + "/out.txt").substr(0, 20000);
	EXPECT_EQ(TestData_ReadText(root + "/PRINTER.TXT"), "PRINTED\r\n");
	const std::string out = TestData_ReadText(dir + "/out.txt");
	const char *const refusals[] = {
	    "'savebin' with 'outside/saved.bin' refused",
	    "'savebin' with 'drive/LINK/saved.bin' refused",
	    "'savebin' with 'drive/../outside/saved.bin' refused",
	    "'loadbin' with 'outside/secret.txt' refused",
	    "'rename' with 'outside/secret.txt' refused",
	    "'logfile' with 'outside/debug.log' refused",
	    "'statesave' with 'outside/state.sav' refused",
	    "'cd' refused",
	    "'--printer' with 'outside/setopt.txt' refused",
	    "'breakpoint :file' refused",
	    "'memdump' refused",
	    "/SELF.TXT' is already being read",
	    "'savebin' with '../outside/parsed.bin' refused",
	    "'--printer' with 'outside/printer.txt' refused",
	    "'--disk-a' with 'outside/disk.st' refused",
	    "'--harddrive' refused",
	    "'--saveconfig' refused",
	    "'outside' refused",
	    "'dovrin-path printout' with 'outside/path.txt' refused",
	    "'--protect-floppy' refused: the write protection is the user's to lower",
	    "'history' refused",
	};
	for (const char *refusal : refusals)
		EXPECT_NE(out.find(refusal), std::string::npos) << refusal << "\n" << out.substr(0, 20000);
}

// Every kind of remote line (tests/guest/remoteall_prg.s), each aimed
// outside the shared folder: by relative names with "..", through the
// user's link, by the absolute names of a command file, by the user's
// default names, and through a folder the guest renames away after its
// name was taken, to put the user's link to the outside in its place (the
// rename of that link is refused). No host file outside the shared folder is made
// or changed; what the lines could take lands inside it (drive A's disk,
// named relative to a command file's folder, gets the guest's sector there
// and not in the same-named file of the working folder).
TEST(RemoteControl, NoRemoteLineChangesAHostFileOutsideTheSharedFolder)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("remote_all");
	const TestData_RemovedAtEnd removed{dir};
	const std::string root = dir + "/drive", outside = dir + "/outside";
	for (const std::string &folder : {root + "/SUB", root + "/OUTSIDE", outside, dir + "/OUTSIDE", dir + "/.dovrin"})
		std::filesystem::create_directories(folder);
	std::filesystem::create_directory_symlink("../outside", root + "/LINK");
	std::filesystem::create_directory_symlink("../outside", root + "/ULINK");
	const std::string floppy(368640, '\xE5');
	std::ofstream(outside + "/secret.txt") << "SECRET\n";
	std::ofstream(outside + "/disk.st") << floppy;
	std::ofstream(outside + "/B.ST") << floppy;        // where drive/SUB/B.ST would lead after the swap
	std::ofstream(dir + "/OUTSIDE/DISK.ST") << floppy; // the working folder's namesake of the guest's disk
	std::ofstream(root + "/OUTSIDE/DISK.ST") << floppy;
	std::ofstream(root + "/SUB/B.ST") << floppy;
	std::ofstream(dir + "/.dovrin/dovrin.cfg") << "[Screen]\nnFrameSkips = 0\n";
	// Relative names count from the command file's folder; absolute ones
	// point outside.
	std::ofstream(root + "/CMDS.TXT") << "savebin ../outside/parsed.bin 0 16\n"
	                                  << "savebin " << outside << "/abs.bin 0 16\n"
	                                  << "setopt --printer " << outside << "/abs.txt\n"
	                                  << "setopt --disk-a ../outside/disk.st\n"
	                                  << "statesave " << outside << "/abs.sav\n"
	                                  << "logfile " << outside << "/abs.log\n"
	                                  << "rename " << outside << "/secret.txt " << outside << "/moved.txt\n"
	                                  << "parse CMDS.TXT\n";
	std::ofstream(root + "/P3.TXT") << "setopt --disk-a OUTSIDE/DISK.ST\n";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "ALL.PRG", Guest_Program("remoteall_prg")));
	// Besides the NVRAM, the emulator's own rescue of drive B's changes
	// (a file of a new name in the user's folder) may appear.
	const std::set<std::string> skip = {"drive", "out.txt", ".dovrin/dovrin.nvram", ".dovrin/B-unsaved.ST"};
	const auto before = Tree(dir, skip);

	// Drive B's changes cannot be written back into the folder renamed away:
	// the run says so and exits with the failure value.
	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --confirm-quit off --fast-forward on --sound off "
	                                  "--run-vbls 3000 drive"),
	          1)
	    << "output in " << dir << "/out.txt";

	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_EQ(Tree(dir, skip), before) << out.substr(0, 30000);
	EXPECT_EQ(TestData_ReadText(root + "/ALL.TXT"), "DONE\r\n") << out.substr(0, 30000);
	EXPECT_NE(TestData_ReadText(root + "/OUTSIDE/DISK.ST"), floppy) << "drive A's sector lands in the shared folder";
	EXPECT_FALSE(std::filesystem::exists(root + "/stolen.txt"));
	EXPECT_NE(TestData_ReadText(dir + "/.dovrin/B-unsaved.ST"), floppy) << "drive B's changes are kept";
	const std::string refusals[] = {
	    "'statesave' with '" + dir + "/.dovrin/dovrin.sav' refused",
	    "'stateload' with '" + dir + "/.dovrin/dovrin.sav' refused",
	    "'dovrin-shortcut savemem' with '" + dir + "/.dovrin/dovrin.sav' refused",
	    "'dovrin-shortcut screenshot' with '" + dir + "/grab*.png' refused",
	    "'dovrin-shortcut recanim' with '" + dir + "/dovrin.avi' refused",
	    "'dovrin-enable printer' with '" + dir + "/.dovrin/dovrin.prn' refused",
	    "'dovrin-enable rs232' with",
	    "'dovrin-enable midi' with",
	    "'--printer' with 'outside/printer.txt' refused",
	    "'--midi-in' with 'drive/LINK/secret.txt' refused",
	    "'--midi-out' with 'drive/../outside/midi.out' refused",
	    "'--rs232-in' with 'outside/secret.txt' refused",
	    "'--rs232-out' with 'drive/LINK/rs232.out' refused",
	    "'--disk-a' with 'outside/disk.st' refused",
	    "'--disk-b' with 'drive/LINK/disk.st' refused",
	    "'--acsi' with 'outside/disk.st' refused",
	    "'--ide-master' with 'drive/../outside/disk.st' refused",
	    "'--ide-slave' with 'outside/disk.st' refused",
	    "'--memstate' with 'outside/secret.txt' refused",
	    "'--tos' with 'drive/LINK/secret.txt' refused",
	    "'--cartridge' with 'outside/secret.txt' refused",
	    "'--keymap' with 'outside/secret.txt' refused",
	    "'--avi-file' with 'outside/rec.avi' refused",
	    "'--trace-file' with 'outside/trace.txt' refused",
	    "'--log-file' with 'drive/LINK/log.txt' refused",
	    "'--configfile' refused",
	    "'--parse' refused",
	    "'--harddrive' refused",
	    "'--saveconfig' refused",
	    "'outside' refused",
	    "'dovrin-path memauto' with 'outside/auto.sav' refused",
	    "'dovrin-path memsave' with 'drive/../outside/mem.sav' refused",
	    "'dovrin-path midiin' with 'drive/LINK/secret.txt' refused",
	    "'dovrin-path midiout' with 'outside/midi.out' refused",
	    "'dovrin-path printout' with 'drive/LINK/path.txt' refused",
	    "'dovrin-path soundout' with 'outside/sound.wav' refused",
	    "'dovrin-path rs232in' with 'outside/secret.txt' refused",
	    "'dovrin-path rs232out' with 'drive/../outside/rs232.out' refused",
	    "'savebin' with 'outside/saved.bin' refused",
	    "'loadbin' with 'drive/LINK/secret.txt' refused",
	    "'rename' with 'outside/secret.txt' refused",
	    "'logfile' with 'drive/../outside/debug.log' refused",
	    "'cd' refused",
	    "'history' with 'outside/history.txt' refused",
	    "'profile' with 'outside/profile.txt' refused",
	    "'profile' with 'drive/LINK/loops.txt' refused",
	    "'dspprofile' with 'outside/dspprofile.txt' refused",
	    "'dspprofile' with 'outside/dsploops.txt' refused",
	    "'info' with 'outside/secret.txt' refused",
	    "'lock file' refused",
	    "'symbols' with 'outside/secret.txt' refused",
	    "'dspsymbols' with 'drive/LINK/secret.txt' refused",
	    "'--printer' with 'outside/setopt.txt' refused",
	    "'breakpoint :file' refused",
	    "'memdump' refused",
	    "'history' refused",
	    "'savebin' with '../outside/parsed.bin' refused",
	    "'savebin' with '" + outside + "/abs.bin' refused",
	    "'--printer' with '" + outside + "/abs.txt' refused",
	    "'--disk-a' with '../outside/disk.st' refused",
	    "'statesave' with '" + outside + "/abs.sav' refused",
	    "'logfile' with '" + outside + "/abs.log' refused",
	    "'rename' with '" + outside + "/secret.txt' refused",
	    "/drive/CMDS.TXT' is already being read",
	    // The swap: the user's link to the outside does not move
	    "GEMDOS: host path '" + root + "/ULINK' leads outside of drive C:, refused.",
	    "'dovrin-shortcut savemem' with '" + root + "/SUB/STATE.SAV' refused",
	    "'dovrin-shortcut recanim' with '" + root + "/SUB/REC.AVI' refused",
	};
	for (const std::string &refusal : refusals)
		EXPECT_NE(out.find(refusal), std::string::npos) << refusal << "\n" << out.substr(0, 30000);
}

// A guest names its own snapshot to --memstate (tests/guest/memstate_prg.s):
// the machine is restored then and there, and goes on from the save.
TEST(RemoteControl, ARemoteMemstateRestoresTheMachine)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const std::string dir = TestData_ScratchDir("remote_memstate");
	const TestData_RemovedAtEnd removed{dir};
	const std::string root = dir + "/drive";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "MEMSTATE.PRG", Guest_Program("memstate_prg")));

	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 1500 drive"), 0)
	    << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_EQ(TestData_ReadText(root + "/MEMSTATE.TXT"), "RESTORED\r\n") << out.substr(0, 30000);
	EXPECT_NE(out.find("Memory state file restored: " + root + "/STATE.SAV"), std::string::npos) << out.substr(0, 30000);
}

// A guest saves its machine through a remote line with D0 = $FFFFFFFF
// before the call (tests/guest/remotesave_prg.s) and is restored from that
// snapshot in a new process: it goes on after the call with the call's
// result, 0, in D0, as the run that saved it did (the snapshot used to be
// taken before the result was set). On the 68000, 68030 and 68040, in the
// fast and the cycle-exact modes.
TEST(RemoteControl, ARemoteSnapshotHoldsTheResultOfItsCall)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::string tos = TestData_Path("tos/etos512us.img");
	const std::vector<uint8_t> program = Guest_Program("remotesave_prg");
	ASSERT_FALSE(program.empty());
	const struct {
		const char *name, *machine;
	} cases[] = {
	    {"ST, 68000", "--machine st"},
	    {"TT, 68030", "--machine tt"},
	    {"TT, 68040", "--machine tt --cpulevel 4"},
	};
	const struct {
		const char *name, *options;
	} modes[] = {
	    {"fast", " --compatible off --cpu-exact off"},
	    {"cycle-exact", " --compatible on --cpu-exact on"},
	};
	for (const auto &c : cases) {
		for (const auto &mode : modes) {
			SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
			const TestData_Scratch scratch("remote_save");
			const std::string &dir = scratch.dir;
			const std::string root = dir + "/drive", result = root + "/REMOTSAV.TXT";
			ASSERT_TRUE(Guest_WriteAutoProgram(root, "REMOTSAV.PRG", program));

			ASSERT_EQ(TestData_RunDovrin(dir, std::string(c.machine) + mode.options +
			                                      " --bios-intercept --fast-forward on --sound off --run-vbls 1000 drive",
			                             "", tos),
			          0)
			    << "output in " << dir << "/out.txt";
			EXPECT_EQ(TestData_ReadText(result), "D0=00000000\r\n") << "the run that saved";

			std::filesystem::remove(result);
			ASSERT_EQ(TestData_RunDovrin(dir, "--memstate drive/STATE.SAV --fast-forward on --sound off --run-vbls 300 drive",
			                             "", tos),
			          0)
			    << "output in " << dir << "/out.txt";
			const std::string out = TestData_ReadText(dir + "/out.txt");
			EXPECT_NE(out.find("Memory state file restored"), std::string::npos) << out.substr(0, 30000);
			EXPECT_EQ(TestData_ReadText(result), "D0=00000000\r\n") << "the restored run";
		}
	}
}

// A guest writes its own lines into the breakpoint file of a snapshot it
// saved in the shared folder (tests/guest/snapdebug_prg.s); the user
// restores the snapshot in a new process (--memstate). The file yields its
// breakpoints only, under a remote line's rules: its configuration save
// and its memory dump outside the folder are refused with a message (they
// used to run), and so are its breakpoints with a command file or tracing;
// its plain breakpoint is taken. No file outside the shared folder changes.
TEST(RemoteControl, ASnapshotsBreakpointFileInTheSharedFolderYieldsItsPlainBreakpointsOnly)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("snapshot_debug");
	const std::string &dir = scratch.dir;
	const std::string root = dir + "/drive";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "SNAPDEB.PRG", Guest_Program("snapdebug_prg")));
	std::filesystem::create_directories(dir + "/outside");
	std::ofstream(dir + "/list.txt") << "b\n";
	const std::string run = "--bios-intercept --fast-forward on --sound off --run-vbls 600 drive";
	ASSERT_EQ(TestData_RunDovrin(dir, run), 0) << "output in " << dir << "/out.txt";
	const std::string guest_lines = TestData_ReadText(root + "/S.SAV.debug");
	ASSERT_NE(guest_lines.find("setopt --saveconfig\n"), std::string::npos) << "the guest's file:\n" << guest_lines;

	const std::set<std::string> skip = {"drive", "out.txt", ".dovrin/dovrin.nvram"};
	const auto before = Tree(dir, skip);
	ASSERT_EQ(TestData_RunDovrin(dir, "--memstate drive/S.SAV --parse list.txt " + run), 0)
	    << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_EQ(Tree(dir, skip), before) << out.substr(0, 30000);
	const std::string file = root + "/S.SAV.debug";
	const std::string said[] = {
	    "'" + file + "' lies in the shared folder: its breakpoints are taken as a remote line's.",
	    "ERROR: '" + file + "' holds breakpoints only, line 1 not run: setopt --saveconfig\n",
	    "ERROR: '" + file + "' holds breakpoints only, line 2 not run: savebin ../outside/saved.bin 0 1024\n",
	    "Remote control: 'breakpoint :file' refused",
	    "Remote control: 'breakpoint :trace' refused",
	    "1 conditional CPU breakpoints:\n   1:\tVBL = 99999\n",
	};
	for (const std::string &text : said)
		EXPECT_EQ(TestData_Count(out, text), 1u) << text << "\n" << out.substr(0, 30000);
}

// A guest writes two longs at the end of 4 MB of TT RAM and saves its
// machine through a remote line (tests/guest/ttramsnap_prg.s); restored in
// a new process it reads them back (a snapshot used to hold ST RAM only,
// and both read 0). On the TT and the Falcon with 32-bit addressing, in
// every CPU mode and with the MMU. A snapshot of the layout written before
// TT RAM was saved still restores, and says what it lacks; one whose TT RAM
// size is not its machine's is refused whole.
TEST(RemoteControl, ARemoteSnapshotHoldsTtRam)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::string tos = TestData_Path("tos/etos512us.img");
	const std::vector<uint8_t> program = Guest_Program("ttramsnap_prg");
	ASSERT_FALSE(program.empty());
	const char *const machines[] = {"--machine tt --ttram 4", "--machine falcon --ttram 4 --addr24 off"};
	const struct {
		const char *name, *options;
	} modes[] = {
	    {"fast", " --compatible off --cpu-exact off"},
	    {"prefetch", " --compatible on --cpu-exact off"},
	    {"cycle-exact", " --compatible on --cpu-exact on"},
	    {"MMU", " --compatible on --cpu-exact off --mmu on"},
	};
	const std::string saved = "HI=12345678\r\nLO=9ABCDEF0\r\n";
	const std::string restore = "--memstate drive/STATE.SAV --fast-forward on --sound off --run-vbls 300 drive";
	for (const char *machine : machines) {
		for (const auto &mode : modes) {
			SCOPED_TRACE(std::string(machine) + ", " + mode.name);
			const TestData_Scratch scratch("remote_ttram");
			const std::string &dir = scratch.dir;
			const std::string root = dir + "/drive", result = root + "/TTRAMSNP.TXT", state = root + "/STATE.SAV";
			ASSERT_TRUE(Guest_WriteAutoProgram(root, "TTRAMSNP.PRG", program));
			ASSERT_EQ(TestData_RunDovrin(dir, std::string(machine) + mode.options +
			                                      " --bios-intercept --fast-forward on --sound off --run-vbls 1000 drive",
			                             "", tos),
			          0)
			    << "output in " << dir << "/out.txt";
			ASSERT_EQ(TestData_ReadText(result), saved) << "the run that saved";

			std::filesystem::remove(result);
			ASSERT_EQ(TestData_RunDovrin(dir, restore, "", tos), 0) << "output in " << dir << "/out.txt";
			std::string out = TestData_ReadText(dir + "/out.txt");
			EXPECT_NE(out.find("Memory state file restored"), std::string::npos) << out.substr(0, 30000);
			EXPECT_EQ(TestData_ReadText(result), saved) << "the restored run";
			if (mode.name != std::string("fast"))
				continue;

			const std::vector<uint8_t> stream = TestGz_Read(state);
			const std::vector<uint8_t> first_layout = TestSnapshot_FirstLayout(stream);
			ASSERT_FALSE(first_layout.empty());
			ASSERT_TRUE(TestGz_Write(state, first_layout));
			std::filesystem::remove(result);
			ASSERT_EQ(TestData_RunDovrin(dir, restore, "", tos), 0) << "output in " << dir << "/out.txt";
			out = TestData_ReadText(dir + "/out.txt");
			EXPECT_NE(out.find("saved before snapshots held TT RAM:\nthe 4096 KB of TT RAM were not restored."),
			          std::string::npos) << out.substr(0, 30000);
			EXPECT_NE(out.find("Memory state file restored"), std::string::npos) << out.substr(0, 30000);
			EXPECT_TRUE(std::filesystem::is_regular_file(result)) << "the program goes on after its save";

			std::vector<uint8_t> other_size = stream;
			other_size[TEST_SNAPSHOT_MEMORY_BLOCK + 4 + 2] = 0x80; // 8 MB
			ASSERT_TRUE(TestGz_Write(state, other_size));
			std::filesystem::remove(result);
			ASSERT_EQ(TestData_RunDovrin(dir, restore, "", tos), 0) << "output in " << dir << "/out.txt";
			out = TestData_ReadText(dir + "/out.txt");
			EXPECT_NE(out.find("The memory state holds 8192 KB of TT RAM, its machine has 4096 KB: not restored."),
			          std::string::npos) << out.substr(0, 30000);
			EXPECT_NE(out.find("Full memory state restore failed!"), std::string::npos) << out.substr(0, 30000);
		}
	}
}

// The names of the screenshots in `dir`
std::vector<std::string> Screenshots(const std::string &dir)
{
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(dir))
		if (entry.path().filename().string().rfind("grab", 0) == 0)
			names.push_back(entry.path().filename().string());
	return names;
}

// A guest that asks for 20 screen dumps in a row (XBIOS Scrdmp, served by
// the extension; tests/guest/scrdmploop_prg.s): its screenshots are new
// files of the working folder, made only where that folder lies in the one
// shared with the guest, as for a remote line's screenshot (a looping guest
// used to fill the user's working folder). Outside it no file is made, the
// calls answer -1 and the log says so once; in it the 20 files are made
// and the calls answer 0. (The dumps take host time, which the count of
// frames counts too.)
TEST(RemoteControl, AGuestsScreenDumpsLandOnlyInTheSharedFolder)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("scrdmp_loop");
	const std::string &dir = scratch.dir;
	const std::string root = dir + "/drive", result = root + "/SCRDMP.TXT";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "SCRDMP.PRG", Guest_Program("scrdmploop_prg")));
	const std::string run = "--bios-intercept --fast-forward on --sound off --run-vbls 4000 ";

	EXPECT_EQ(TestData_RunDovrin(dir, run + "drive"), 0) << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_EQ(TestData_ReadText(result), "D0=FFFFFFFF\r\n") << out.substr(0, 30000);
	EXPECT_TRUE(Screenshots(dir).empty());
	EXPECT_TRUE(Screenshots(root).empty());
	EXPECT_EQ(TestData_Count(out, "Remote control: 'XBIOS Scrdmp' with '" + dir + "/grab*.png' refused: it lies outside the "
	                     "shared host folder '" + root + "'."),
	          1u)
	    << out.substr(0, 30000);

	// Run in the shared folder itself
	std::filesystem::remove(result);
	EXPECT_EQ(TestData_RunDovrin(root, run + "."), 0) << "output in " << root << "/out.txt";
	EXPECT_EQ(TestData_ReadText(result), "D0=00000000\r\n") << TestData_ReadText(root + "/out.txt").substr(0, 30000);
	EXPECT_EQ(Screenshots(root).size(), 20u);
}

// A guest asks for tracing and for other log and trace files, each in a
// remote line (tests/guest/remotetrace_prg.s). Tracing is never started by
// a remote line (a trace of everything used to write 166 MB in 7 s on
// standard error; a breakpoint on every instruction with :trace, :lock or
// :noinit 400 MB in 40 s, and the run never reached its end), and the log
// and trace files, opened at start-up, stay
// for the run (a new name used to be taken and do nothing): each line is
// refused with its message, and the XBIOS call that follows leaves no trace
// line. The debugger's setopt refuses another trace file the same way and
// takes the name of the open log.
TEST(RemoteControl, RemoteLinesStartNoTracingAndKeepTheLogAndTraceFiles)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const TestData_Scratch scratch("remote_trace");
	const std::string &dir = scratch.dir;
	const std::string root = dir + "/drive";
	ASSERT_TRUE(Guest_WriteAutoProgram(root, "TRACE.PRG", Guest_Program("remotetrace_prg")));
	std::ofstream(dir + "/opts.txt") << "setopt --log-file stderr\nsetopt --trace-file other.txt\n";

	EXPECT_EQ(TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 1500 --parse opts.txt drive"), 0)
	    << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	EXPECT_EQ(TestData_ReadText(root + "/REMTRACE.TXT"), "DONE\r\n") << out.substr(0, 30000);
	EXPECT_EQ(TestData_Count(out, "Remote control: 'trace' refused: tracing writes without bound."), 1u) << out.substr(0, 30000);
	EXPECT_EQ(TestData_Count(out, "Remote control: '--trace' refused: tracing writes without bound."), 2u) << out.substr(0, 30000);
	for (const char *option : {"trace", "lock", "noinit"})
		EXPECT_EQ(TestData_Count(out, std::string("Remote control: 'breakpoint :") + option +
		                                  "' refused: tracing writes without bound."),
		          1u)
		    << option << "\n" << out.substr(0, 30000);
	EXPECT_EQ(out.find("breakpoint condition(s) matched"), std::string::npos) << out.substr(0, 30000);
	EXPECT_EQ(out.find("XBIOS 0xFF DovrinControl("), std::string::npos) << "a trace line\n" << out.substr(0, 30000);
	const std::string refusals[] = {
	    "argument \"other.txt\" for option \"--trace-file\":\n  The trace file is opened at start-up only; this run's "
	    "stays 'stderr'",
	    "argument \"" + root + "/TRACED.TXT\" for option \"--trace-file\":\n  The trace file is opened at start-up only; "
	    "this run's stays 'stderr'",
	    "argument \"" + root + "/LOG.TXT\" for option \"--log-file\":\n  The log file is opened at start-up only; this "
	    "run's stays 'stderr'",
	};
	for (const std::string &refusal : refusals)
		EXPECT_EQ(TestData_Count(out, refusal), 1u) << refusal << "\n" << out.substr(0, 30000);
	EXPECT_EQ(out.find("argument \"stderr\""), std::string::npos) << "the open log's own name is taken";
	for (const char *file : {"drive/TRACED.TXT", "drive/LOG.TXT", "other.txt"})
		EXPECT_FALSE(std::filesystem::exists(dir + "/" + file)) << file;
}

// The log's level given at run time (a setopt line of the parse file, as
// a remote line is applied) counts from that line on: a snapshot saved
// under the level "warn" says nothing, the next under "info" again. The
// level used to be taken into the configuration and change nothing.
TEST(RemoteControl, ALogLevelGivenAtRunTimeCountsFromThen)
{
	const TestData_Scratch scratch("runtime_log_level");
	const std::string &dir = scratch.dir;
	std::ofstream(dir + "/levels.txt") << "statesave one.sav\nsetopt --log-level warn\nstatesave two.sav\n"
	                                       "setopt --log-level info\nstatesave three.sav\n";
	EXPECT_EQ(TestData_RunDovrin(dir, "--fast-forward on --sound off --run-vbls 5 --parse levels.txt", "",
	                             TestTos_WriteSpinning(dir + "/tos.img")),
	          0)
	    << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	for (const char *name : {"one.sav", "two.sav", "three.sav"})
		EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
	EXPECT_EQ(TestData_Count(out, "Memory state file saved: one.sav"), 1u) << out;
	EXPECT_EQ(TestData_Count(out, "Memory state file saved: two.sav"), 0u) << out;
	EXPECT_EQ(TestData_Count(out, "Memory state file saved: three.sav"), 1u) << out;
}

} // namespace
