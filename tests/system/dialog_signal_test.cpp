// A signal while a dialog of the program waits for the user, in a real
// window on a virtual X display: the settings and one of their pages, the
// file selector, a file name being typed, the window that waits for a key,
// a question of the program (a snapshot file to overwrite, the quit to
// confirm) and the halt dialog. SIGTERM ends the program from each through
// its whole shut-down: the auto-save snapshot written, the NVRAM saved,
// exit value 0; and a guest that loops slow calls (a 4 MB memory dump in
// each frame) makes none of them once the dialog is up (at most the one
// under way lands).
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
#include <thread>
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

// A key pressed in the window: an X key name, with the left Alt or not.
struct Key {
	const char *name;
	bool alt = true;
};

// How a row opens its dialog: the keys, pressed one after the other, each
// once the picture it changed has settled (the first once the emulation
// runs, its dialog's grey face then in the middle of the window); none
// when the guest's own first text opens it.
struct DialogRow {
	const char *dialog;
	std::vector<Key> keys;
	bool confirm_quit = false; // the quit asks first (the auto-save off: with it the quit never asks)
	bool with_guest_loop = true;
	const char *once = "";     // what the guest sends first
};

const DialogRow DialogRows[] = {
    {"the settings", {{"o"}}},
    {"the settings' memory page", {{"o"}, {"m"}}},
    // Back from the memory page (Return) with the auto-save switched off
    // there: the settings' edits go, the auto-save in force stays
    {"the settings, the auto-save switched off in them", {{"o"}, {"m"}, {"l"}, {"Return", false}}},
    {"the file selector of drive A", {{"d"}}},
    // In the selector of a snapshot to save, Tab twice to the file name
    // and Return to edit it
    {"a file name being typed", {{"o"}, {"m"}, {"s"}, {"Tab", false}, {"Tab", false}, {"Return", false}}},
    {"the window that waits for a shortcut's key", {{"o"}, {"k"}, {"d"}}},
    {"the question whether to overwrite a snapshot", {{"k"}}},
    {"the question whether to quit", {{"q"}}, true},
    // The guest's supervisor stack at an odd address: its next interrupt
    // faults twice and halts the CPU
    {"the halt dialog", {}, false, false, "dovrin-debug r a7=$7001"},
};

// Where the dialog's grey face is seen in the window's middle, and later
// keys have changed the picture and it has settled.
bool OpenDialog(WindowDovrin &dovrin, unsigned long window, const DialogRow &row)
{
	const auto face = [&] { return XDisplay_CentreIs(window, 192, 192, 192); };
	for (size_t i = 0; i < row.keys.size(); i++) {
		const unsigned long long before = XDisplay_PictureDigest(window);
		if (row.keys[i].alt ? !XDisplay_PressWithAlt(window, row.keys[i].name) : !XDisplay_Press(window, row.keys[i].name))
			return false;
		if (!dovrin.WaitUntil([&] { return (i > 0 || face()) && XDisplay_PictureDigest(window) != before; }))
			return false;
		// The last key's dialog may keep changing (a blinking cursor);
		// the others settle before the next key
		if (i + 1 < row.keys.size()) {
			unsigned long long last = XDisplay_PictureDigest(window);
			if (!dovrin.WaitUntil([&] {
				    std::this_thread::sleep_for(std::chrono::milliseconds(300));
				    return std::exchange(last, XDisplay_PictureDigest(window)) == last;
			    }))
				return false;
		}
	}
	return !row.keys.empty() || dovrin.WaitUntil(face);
}

// The row's dialog opened by a user, then SIGTERM; on an idle machine or
// while the guest dumps 4 MB of memory into a file in each frame.
void SignalTheDialog(const DialogRow &row, bool guest_loop)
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
	dovrin.Signal(SIGTERM);
	int status = 0;
	ASSERT_TRUE(dovrin.WaitForEnd(&status)) << dovrin.Why() << "did not end after SIGTERM\n"
						<< dovrin.Output().substr(0, 20000);
	const std::string output = dovrin.Output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output.substr(0, 20000);
	if (!row.confirm_quit) {
		EXPECT_TRUE(std::filesystem::is_regular_file(auto_save)) << "the auto-save snapshot\n" << output.substr(0, 20000);
	}
	EXPECT_TRUE(std::filesystem::is_regular_file(nvram)) << "the NVRAM\n" << output.substr(0, 20000);
	// (The dump under way as the dialog was asked for may land after it.)
	EXPECT_LE(dumps.Count(), dumped + 1) << "the guest's dumps after the dialog";
}

void SignalEachDialog(bool guest_loop)
{
	for (const DialogRow &row : DialogRows) {
		if (guest_loop && !row.with_guest_loop)
			continue;
		SCOPED_TRACE(row.dialog);
		SignalTheDialog(row, guest_loop);
	}
}

TEST(DisplayWindow, ASignalEndsTheRunThroughItsShutDownFromEveryDialog)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	SignalEachDialog(false);
}

TEST(DisplayWindow, ASignalEndsTheRunFromEveryDialogWhileAGuestLoopsSlowCalls)
{
	TestXDisplay display;
	XDISPLAY_REQUIRE(display);
	SignalEachDialog(true);
}

} // namespace
