// A quit of the host while a dialog of the program waits for the user, in
// a real window on a virtual X display: the settings and one of their
// pages, the file selector, a file name being typed, the window that waits
// for a key, a question of the program (a snapshot file to overwrite, the
// quit to confirm) and the halt dialog. SIGTERM and the window's close end
// the program from each as the quit shortcut at a frame's end would,
// through its whole shut-down: the auto-save snapshot written as the
// configuration in force asks (none where it is off), the NVRAM saved,
// exit value 0 (a close where the quit asks first, once the question has
// its answer; at the quit question itself the close is that answer); and
// a guest that loops slow calls (a 4 MB memory dump in each frame) makes
// none of them once the dialog is up (at most the one under way lands).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/pngread.h"
#include "support/processwait.h"
#include "support/testdata.h"
#include "support/xdisplay.h"

extern char **environ;

namespace {

// Host time a wait may take at most: a run of a row takes a few seconds,
// a dialog that never gives way to the signal waits for ever (its event
// loop uses too little CPU time for the wait's own limits to end it soon).
constexpr auto WAIT_LIMIT = std::chrono::seconds(180 * TEST_SLOWDOWN);

// The dovrin program in a window on the display the environment names
// (TestXDisplay), in `dir` (its working folder and HOME), its output in
// dir/out.txt, with the signals that end it at their defaults.
class WindowDovrin {
public:
	WindowDovrin(const std::string &dir, const std::vector<std::string> &args) : out_(dir + "/out.txt")
	{
		std::vector<std::string> env_text;
		for (char **e = environ; *e; e++)
			if (strncmp(*e, "HOME=", 5) != 0 && strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
				env_text.push_back(*e);
		env_text.push_back("HOME=" + dir);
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
		pid_ = fork();
		if (pid_ == 0) {
			const int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			const int none = open("/dev/null", O_RDONLY);
			if (chdir(dir.c_str()) != 0 || fd < 0 || none < 0)
				_exit(126);
			dup2(fd, 1);
			dup2(fd, 2);
			dup2(none, 0);
			for (const int sig : {SIGTERM, SIGINT, SIGHUP})
				signal(sig, SIG_DFL);
			sigset_t nothing;
			sigemptyset(&nothing);
			sigprocmask(SIG_SETMASK, &nothing, nullptr);
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
	}
	~WindowDovrin()
	{
		if (pid_ > 0 && !Ended()) {
			kill(pid_, SIGKILL);
			waitpid(pid_, nullptr, 0);
		}
	}
	WindowDovrin(const WindowDovrin &) = delete;
	WindowDovrin &operator=(const WindowDovrin &) = delete;

	pid_t Pid() const { return pid_; }
	void Signal(int sig) const { kill(pid_, sig); }
	std::string Output() const { return TestData_ReadText(out_); }
	const std::string &Why() const { return why_; }
	// Until `ready` holds (true), or the program ended, hung or passed
	// WAIT_LIMIT (false, the reason in Why()).
	bool WaitUntil(const std::function<bool()> &ready)
	{
		const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
		bool late = false;
		const bool got = Process_WaitUntil(
		    pid_, [&] { return ready() || (late = std::chrono::steady_clock::now() > deadline); },
		    [this] { return Ended(); }, &why_);
		if (late)
			why_ = "it did not get there within " + std::to_string(WAIT_LIMIT.count()) + " s";
		if (!why_.empty() && why_.back() != '\n')
			why_ += "\n";
		return got && !late;
	}
	// The wait status once it ended; false when it did not (it is then killed).
	bool WaitForEnd(int *status)
	{
		if (!WaitUntil([this] { return Ended(); }) && !Ended()) {
			kill(pid_, SIGKILL);
			waitpid(pid_, &status_, 0);
			ended_ = true;
			*status = status_;
			return false;
		}
		*status = status_;
		return true;
	}
	bool Ended()
	{
		if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
			ended_ = true;
		return ended_;
	}

private:
	std::string out_, why_;
	pid_t pid_ = -1;
	bool ended_ = false;
	int status_ = 0;
};

// The remote-loop guest (tests/guest/remoteloop_rom.s) as the ROM at
// `path`: it sends `once`, then `again` in each frame; with both empty the
// machine is idle.
bool WriteLoopRom(const std::string &path, const std::string &once, const std::string &again)
{
	if (!Guest_WriteRomImage("remoteloop_rom", path))
		return false;
	std::vector<uint8_t> rom = ReadWholeFile(path);
	for (const auto &[mark, text] : {std::pair<std::string, std::string>{"REMOTE TEXT ONCE", once}, {"REMOTE TEXT LOOP", again}}) {
		const auto at = std::search(rom.begin(), rom.end(), mark.begin(), mark.end());
		if (at == rom.end() || text.size() >= 1024)
			return false;
		std::fill_n(std::copy(text.begin(), text.end(), at), 1024 - text.size(), 0);
	}
	return Guest_WriteFile(path, rom);
}

// The guest's dumps into a file of `folder`, counted as they land: each
// one writes a new file and renames it over the last.
class DumpCounter {
public:
	DumpCounter(const std::string &folder, const char *file) : file_(file), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
	{
		if (fd_ >= 0)
			inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
	}
	~DumpCounter()
	{
		if (fd_ >= 0)
			close(fd_);
	}
	DumpCounter(const DumpCounter &) = delete;
	DumpCounter &operator=(const DumpCounter &) = delete;
	bool Ready() const { return fd_ >= 0; }
	size_t Count()
	{
		alignas(inotify_event) char buffer[4096];
		ssize_t got;
		while (fd_ >= 0 && (got = read(fd_, buffer, sizeof buffer)) > 0)
			for (ssize_t at = 0; at < got;) {
				const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
				count_ += event->len > 0 && file_ == event->name;
				at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
			}
		return count_;
	}

private:
	std::string file_;
	int fd_;
	size_t count_ = 0;
};

// What only a dialog shows: its frame, `columns` x `rows` cells, whole on
// top of the picture; and for a file name being typed, the edit's cursor
// (a block of the cell's size in the cursor's grey) in the dialog's line
// `field_row` of cells, somewhere in the `field_width` cells from
// `field_column`.
struct Face {
	int columns, rows;
	int field_column = 0, field_row = -1, field_width = 0;
};
constexpr Face MainMenu{50, 19}, MemoryPage{40, 24}, KeyboardPage{46, 24}, KeyWindow{30, 6}, FileSelector{64, 25},
    FileNameTyped{64, 25, 7, 4, 56}, Question{52, 7}, HaltDialog{52, 7};

bool Shows(const XPicture &picture, const Face &face)
{
	if (!XDisplay_ShowsDialog(picture, face.columns, face.rows))
		return false;
	if (face.field_row < 0)
		return true;
	// (The dialog's cells as XDisplay_ShowsDialog lays them out.)
	constexpr int CELL_W = 10, CELL_H = 16;
	const int left = (picture.width / CELL_W - face.columns) / 2 + face.field_column;
	const int top = ((picture.height / CELL_H - face.rows) / 2 + face.field_row) * CELL_H;
	for (int column = left; column < left + face.field_width; column++) {
		bool cursor = true;
		for (int y = top; y < top + CELL_H && cursor; y++)
			for (int x = column * CELL_W; x < (column + 1) * CELL_W && cursor; x++)
				cursor = picture.At(x, y) == 0x808080;
		if (cursor)
			return true;
	}
	return false;
}

// A key pressed in the window: an X key name, with the left Alt or not,
// and the face of the dialog it opens; none when the dialog that took the
// key before takes this one too (its events come in their order).
struct Key {
	const char *name;
	bool alt = true;
	const Face *opens = nullptr;
};

// How a row opens its dialog: the keys, pressed one after the other, each
// once the dialog it opens shows (the first once the emulation runs);
// none when the guest's own first text opens it.
struct DialogRow {
	const char *dialog;
	std::vector<Key> keys;
	// The auto-save off and the quit asking first (with the auto-save on the
	// quit never asks): a close under another dialog asks over it
	bool confirm_quit = false;
	bool with_guest_loop = true;
	const char *once = "";          // what the guest sends first
	const Face *opened_by_guest = nullptr;
};

const DialogRow DialogRows[] = {
    {"the settings", {{"o", true, &MainMenu}}},
    {"the settings' memory page", {{"o", true, &MainMenu}, {"m", true, &MemoryPage}}},
    // Back from the memory page (Return) with the auto-save switched off
    // there: the settings' edits go, the auto-save in force stays
    {"the settings, the auto-save switched off in them",
     {{"o", true, &MainMenu}, {"m", true, &MemoryPage}, {"l"}, {"Return", false, &MainMenu}}},
    {"the window that waits for a shortcut's key, the auto-save switched off in the settings",
     {{"o", true, &MainMenu}, {"m", true, &MemoryPage}, {"l"}, {"Return", false, &MainMenu}, {"k", true, &KeyboardPage},
      {"d", true, &KeyWindow}}},
    {"the file selector of drive A", {{"d", true, &FileSelector}}},
    {"the file selector of drive A, the quit asking first", {{"d", true, &FileSelector}}, true},
    // In the selector of a snapshot to save, Tab twice to the file name
    // and Return to edit it
    {"a file name being typed",
     {{"o", true, &MainMenu}, {"m", true, &MemoryPage}, {"s", true, &FileSelector}, {"Tab", false}, {"Tab", false},
      {"Return", false, &FileNameTyped}}},
    {"the window that waits for a shortcut's key", {{"o", true, &MainMenu}, {"k", true, &KeyboardPage}, {"d", true, &KeyWindow}}},
    {"the question whether to overwrite a snapshot", {{"k", true, &Question}}},
    {"the question whether to quit", {{"q", true, &Question}}, true},
    // The guest's supervisor stack at an odd address: its next interrupt
    // faults twice and halts the CPU
    {"the halt dialog", {}, false, false, "dovrin-debug r a7=$7001", &HaltDialog},
};

// Until the row's dialog shows, its keys pressed in turn.
bool OpenDialog(WindowDovrin &dovrin, unsigned long window, const DialogRow &row)
{
	const auto shows = [&](const Face &face) { return dovrin.WaitUntil([&] { return Shows(XDisplay_Picture(window), face); }); };
	for (const Key &key : row.keys) {
		if (key.alt ? !XDisplay_PressWithAlt(window, key.name) : !XDisplay_Press(window, key.name))
			return false;
		if (key.opens && !shows(*key.opens))
			return false;
	}
	return !row.opened_by_guest || shows(*row.opened_by_guest);
}

// How the user ends the program
enum class Ending { Signal, Close };

// The row's dialog opened by a user, then SIGTERM or the window's close;
// on an idle machine or while the guest dumps 4 MB of memory into a file
// in each frame.
void EndTheDialog(const DialogRow &row, bool guest_loop, Ending ending)
{
	const TestData_Scratch scratch("dialog_signal");
	const std::string &dir = scratch.dir;
	std::filesystem::create_directories(dir + "/.dovrin");
	std::filesystem::create_directories(dir + "/drive");
	DumpCounter dumps(dir + "/drive", "M.BIN");
	ASSERT_TRUE(dumps.Ready()) << strerror(errno);
	const std::string auto_save = dir + "/auto.sav", nvram = dir + "/.dovrin/dovrin.nvram";
	// The snapshot the saving shortcut asks to overwrite
	std::ofstream(dir + "/s.sav") << "older";
	std::ofstream(dir + "/.dovrin/dovrin.cfg")
	    << "[Memory]\nbAutoSave = " << (row.confirm_quit ? "FALSE" : "TRUE") << "\nszAutoSaveFileName = " << auto_save
	    << "\nszMemoryCaptureFileName = " << dir << "/s.sav\n";
	ASSERT_TRUE(WriteLoopRom(dir + "/loop.img", row.once, guest_loop ? "dovrin-debug savebin drive/M.BIN $0 $400000" : ""));
	WindowDovrin dovrin(dir, {"--tos", "loop.img", "--memsize", "14", "--bios-intercept", "--sound", "off",
				  "--harddrive", "drive", "--confirm-quit", row.confirm_quit ? "on" : "off"});
	unsigned long window = 0;
	ASSERT_TRUE(dovrin.WaitUntil([&] {
		return (window = XDisplay_WindowOf(dovrin.Pid())) != 0 &&
		       (!guest_loop || dumps.Count() >= 3);
	})) << dovrin.Why() << "\n" << dovrin.Output().substr(0, 20000);
	ASSERT_TRUE(OpenDialog(dovrin, window, row)) << dovrin.Why() << "the dialog did not open\n"
						      << dovrin.Output().substr(0, 20000);
	const size_t dumped = dumps.Count();
	if (ending == Ending::Signal) {
		dovrin.Signal(SIGTERM);
	} else {
		ASSERT_TRUE(XDisplay_Close(window));
		// Under another dialog the quit asks over it; at the quit question
		// the close is its answer
		if (row.confirm_quit && row.keys.front().opens != &Question) {
			ASSERT_TRUE(dovrin.WaitUntil([&] { return Shows(XDisplay_Picture(window), Question); }))
			    << dovrin.Why() << "the quit question did not open\n" << dovrin.Output().substr(0, 20000);
			ASSERT_TRUE(XDisplay_Press(window, "Return"));
		}
	}
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after the quit\n"
						<< dovrin.Output().substr(0, 20000);
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output.substr(0, 20000);
	EXPECT_EQ(std::filesystem::is_regular_file(auto_save), !row.confirm_quit) << "the auto-save snapshot\n"
										 << output.substr(0, 20000);
	EXPECT_TRUE(std::filesystem::is_regular_file(nvram)) << "the NVRAM\n" << output.substr(0, 20000);
	// (The dump under way as the dialog was asked for may land after it.)
	EXPECT_LE(dumps.Count(), dumped + 1) << "the guest's dumps after the dialog";
}

void EndEachDialog(bool guest_loop)
{
	for (const Ending ending : {Ending::Signal, Ending::Close})
		for (const DialogRow &row : DialogRows) {
			if (guest_loop && !row.with_guest_loop)
				continue;
			SCOPED_TRACE(std::string(row.dialog) + (ending == Ending::Signal ? ", SIGTERM" : ", the window's close"));
			EndTheDialog(row, guest_loop, ending);
		}
}

TEST(DisplayWindow, ASignalOrTheWindowsCloseEndsTheRunThroughItsShutDownFromEveryDialog)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	EndEachDialog(false);
}

TEST(DisplayWindow, ASignalOrTheWindowsCloseEndsTheRunFromEveryDialogWhileAGuestLoopsSlowCalls)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	EndEachDialog(true);
}

} // namespace
