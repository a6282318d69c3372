// A guest's calls to the emulator itself (tests/guest/guestcalls_rom.s):
// the Native Features' text output, XBIOS Dbmsg with a text and halting in
// the debugger, XBIOS Scrdmp, XBIOS 255 remote lines, a remote step whose
// debugger entry nobody answers. They take host time and none of the
// machine's: what the machine does in N of its frames is the same in
// fast-forward and paced, on an idle or a loaded host and with a slow
// standard error. And a shortcut the user gives while a guest's calls hold
// the machine acts between two instructions, as at a frame's end: the
// machine goes on exactly from where the snapshot or the reset put it; so
// does what the user types in a debugger entry the guest caused. A quit is
// taken after the line under way, whatever shortcut waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cpu/m68k.h"
#include "debug/breakcond.h"
#include "debug/debugui.h"
#include "gui/sdlgui.h"
#include "gui/shortcut.h"
#include "host/hostclock.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "storage/xbios.h"
#include "support/guestmachine.h"
#include "support/pngread.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "video/screen.h"

// Where the video's interrupt jitter stands (video.cpp)
extern int32_t VblJitterIndex, HblJitterIndex;

namespace {

constexpr uint32_t COUNT = 0x400, FRAMES = 0x404;

struct CallRow {
	const char *name;
	uint16_t kind; // the guest's kind of call, as its ROM names them
	const char *text;
};
const CallRow CallRows[] = {
	{"NF_STDERR", 0, "x\n"},
	{"Dbmsg with a text", 1, "x"},
	{"Dbmsg halting in the debugger", 2, ""},
	{"Scrdmp", 3, ""},
	{"a remote line", 4, "dovrin-debug evaluate 1"},
	{"a remote step: a debugger entry nobody answers", 4, "dovrin-debug step"},
};

// The guest's ROM image for `row`, its kind and text written over their marks.
bool WriteCallsRom(const std::string &path, const CallRow &row)
{
	if (!Guest_WriteRomImage("guestcalls_rom", path))
		return false;
	std::vector<uint8_t> rom = ReadWholeFile(path);
	const auto mark = [&](const std::string &m) { return std::search(rom.begin(), rom.end(), m.begin(), m.end()); };
	const auto kind = mark("GUEST CALL KIND "), text = mark("GUEST CALL TEXT ");
	const std::string t = row.text;
	if (kind == rom.end() || text == rom.end() || t.size() >= 256)
		return false;
	kind[16] = 0;
	kind[17] = static_cast<uint8_t>(row.kind);
	std::fill_n(std::copy(t.begin(), t.end(), text + 16), 256 - t.size(), 0);
	return Guest_WriteFile(path, rom);
}

// The host's fake clock while it lives: every reading comes `step`
// microseconds after the one before (a loaded host, or calls that take that
// long), and sleeps pass at once. It starts far past any real reading, so
// that no mark of before lies ahead.
struct SteppingClock {
	explicit SteppingClock(int64_t step) { HostClock_UseFake(int64_t{1} << 56, step); }
	~SteppingClock() { HostClock_Install(nullptr); }
	SteppingClock(const SteppingClock &) = delete;
	SteppingClock &operator=(const SteppingClock &) = delete;
};

// Standard error through a pipe that a thread reads slowly, as a slow
// terminal takes it: the guest's text waits for it.
class SlowStandardError {
public:
	SlowStandardError()
	{
		fflush(stderr);
		int fds[2];
		if (pipe(fds) != 0) {
			ADD_FAILURE() << "no pipe for standard error";
			return;
		}
		saved_ = dup(2);
		dup2(fds[1], 2);
		close(fds[1]);
		reader_ = std::thread([fd = fds[0]] {
			char buffer[512];
			while (read(fd, buffer, sizeof buffer) > 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			close(fd);
		});
	}
	~SlowStandardError()
	{
		fflush(stderr);
		if (saved_ >= 0) {
			dup2(saved_, 2);
			close(saved_);
		}
		if (reader_.joinable())
			reader_.join();
	}
private:
	int saved_ = -1;
	std::thread reader_;
};

// The console's input at its end for the debugger entries, as in a run
// whose standard input is not a terminal.
class NoConsoleInput {
public:
	NoConsoleInput() : saved_(dup(0))
	{
		const int null = open("/dev/null", O_RDONLY);
		dup2(null, 0);
		close(null);
		clearerr(stdin);
	}
	~NoConsoleInput()
	{
		dup2(saved_, 0);
		close(saved_);
		clearerr(stdin);
	}

private:
	int saved_;
};

// The console's input: the lines of `text`, then its end, as in a run
// whose standard input is a file.
class ConsoleInput {
public:
	ConsoleInput(const std::string &folder, const std::string &text) : saved_(dup(0))
	{
		const std::string path = folder + "/console.txt";
		Guest_WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
		const int fd = open(path.c_str(), O_RDONLY);
		dup2(fd, 0);
		close(fd);
		clearerr(stdin);
	}
	~ConsoleInput()
	{
		dup2(saved_, 0);
		close(saved_);
		clearerr(stdin);
	}
	ConsoleInput(const ConsoleInput &) = delete;
	ConsoleInput &operator=(const ConsoleInput &) = delete;

private:
	int saved_;
};

struct MachineState {
	uint32_t count, frames, pc, sr;
	std::array<uint32_t, 16> regs;
	uint64_t ram;
	bool operator==(const MachineState &) const = default;
};

// What the machine is: the guest's counts, the CPU's PC, SR and stack
// pointer, the other registers and the RAM the guest uses (below $8000:
// the vectors, its counts, its stack) when asked for; the RAM above keeps
// what the machine before this boot left there. (From one boot to the
// next in one process the machine's timing may shift by a few cycles,
// which moves the CPU's stop inside the guest's delay loop: the delay's
// counter is left out where runs of two boots are compared. It also moves
// which of the guest's calls an interrupt comes in, whose frame stays in
// the RAM under the stack pointer: the stack is its part from the stack
// pointer up.)
MachineState StateOf(bool with_ram, bool with_regs)
{
	constexpr uint32_t STACK_DEPTH = 0x100; // more than the guest's calls and an interrupt take
	m68k_compose_sr();
	MachineState s{STMemory_ReadLong(COUNT), STMemory_ReadLong(FRAMES), m68k_getpc(), regs.sr, {}, 0};
	for (int r = 0; r < 16; r++)
		if (with_regs || r == 15)
			s.regs[r] = regs.regs[r];
	if (with_ram)
		for (uint32_t a = 0; a < 0x8000; a += 4)
			if (a < 0x8000 - STACK_DEPTH || a >= regs.regs[15])
				s.ram = s.ram * 1000003 + STMemory_ReadLong(a);
	return s;
}

// The guest's counts of calls and frames alone, where a machine of a
// second boot is compared (after a reset) or one restored while it stands
// against one restored in its run loop on a 68030: those may run a few
// cycles apart, which moves where the CPU stops in the guest's loop (its
// PC, its flags, its stack inside a call).
MachineState CountsOf()
{
	return {STMemory_ReadLong(COUNT), STMemory_ReadLong(FRAMES), 0, 0, {}, 0};
}

std::string Describe(const MachineState &s)
{
	char text[400];
	snprintf(text, sizeof text, "%u calls, %u frames, PC $%06X, SR $%04X, RAM %016llx, D0-A7", s.count, s.frames, s.pc,
	         s.sr, static_cast<unsigned long long>(s.ram));
	std::string t = text;
	for (const uint32_t r : s.regs)
		t += " " + std::to_string(r);
	return t;
}

class GuestCalls : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!XBios_CommandsEnabled())
			XBios_ToggleCommands();
		HostEvents_UseScript(true);
	}
	void TearDown() override
	{
		if (XBios_CommandsEnabled())
			XBios_ToggleCommands();
		HostEvents_UseScript(false);
		Shortcut_PendingAction = SHORTCUT_NONE;
		QuitRequested = false;
	}
	// A machine of the guest for `row`, cold-booted, fast-forward `fast`
	bool Boot(GuestMachine &machine, const CallRow &row, bool fast)
	{
		if (!WriteCallsRom(folder.dir + "/calls.img", row))
			return false;
		machine.Cfg().Log.bNatFeats = true;
		machine.Cfg().Log.bConfirmQuit = false;
		machine.Cfg().System.bFastForward = fast;
		if (!machine.BootTos(folder.dir + "/calls.img"))
			return false;
		// The interrupts' jitter goes on from the machine before: each run
		// starts it alike.
		VblJitterIndex = HblJitterIndex = 0;
		return true;
	}
	TestData_Scratch folder{"guest_calls"};
	NoConsoleInput no_input;
};

// Each kind of call, its machine run for 12 frames on each host: the
// guest's count of calls, its RAM and its stack are those of the run in
// fast-forward on an idle host, to the last bit, whatever ran before it.
TEST_F(GuestCalls, WhatTheMachineDoesInItsFramesIsTheSameOnEveryHost)
{
	constexpr int VBLS = 12;
	enum class Clock { Still, Stepping, Real };
	const struct Host {
		const char *name;
		bool fast;
		Clock clock;
		int64_t step;
		bool slow_stderr;
	} hosts[] = {
	    {"fast-forward", true, Clock::Still, 0, false},
	    {"paced", false, Clock::Stepping, 10, false},
	    {"fast-forward on a loaded host (each clock reading 2 ms on)", true, Clock::Stepping, 2000, false},
	    {"paced on a loaded host", false, Clock::Stepping, 2000, false},
	    {"paced, a slow standard error", false, Clock::Real, 0, true},
	    {"fast-forward, a slow standard error", true, Clock::Real, 0, true},
	};
	for (const CallRow &row : CallRows) {
		SCOPED_TRACE(row.name);
		MachineState first{};
		for (const Host &host : hosts) {
			SCOPED_TRACE(host.name);
			GuestMachine machine;
			ASSERT_TRUE(Boot(machine, row, host.fast));
			{
				std::optional<SteppingClock> clock;
				if (host.clock != Clock::Real)
					clock.emplace(host.step);
				std::optional<SlowStandardError> slow;
				if (host.slow_stderr)
					slow.emplace();
				machine.RunVbls(VBLS);
			}
			MachineState state = StateOf(true, false);
			state.pc = 0; // (where in its loop the CPU stops, as above)
			// (The first frame ends before the guest counts.)
			EXPECT_EQ(state.frames, static_cast<uint32_t>(VBLS - 1)) << Describe(state);
			EXPECT_GT(state.count, 100u * VBLS) << Describe(state);
			if (&host == hosts)
				first = state;
			else
				EXPECT_EQ(state, first) << Describe(state) << "\nin fast-forward: " << Describe(first);
		}
	}
}

// A snapshot restore (Alt+L), a cold and a warm reset (Alt+C, Alt+R) given
// while the guest's calls run, taken in one of them: the machine goes on
// from the snapshot or the reset exactly as when the same shortcut acts at
// a frame's end. (A restore acted inside the call, whose return then made
// one instruction of the restored machine.)
TEST_F(GuestCalls, AShortcutTakenInACallActsBetweenInstructionsAsAtAFramesEnd)
{
	constexpr int VBLS = 3;
	const struct Shortcut {
		const char *name;
		int key;
		int action;
		// The whole state: a reset leaves the RAM as the guest had it, and the
		// machines of the two ways have booted apart
		bool same_state;
	} shortcuts[] = {
	    {"Alt+L", 'l', SHORTCUT_LOADMEM, true},
	    {"Alt+C", 'c', SHORTCUT_COLDRESET, false},
	    {"Alt+R", 'r', SHORTCUT_WARMRESET, false},
	};
	// The ST's 68000, and a 68030 with its MMU, whose run loop is another
	// (its counts compared, as above).
	const struct Cpu {
		const char *name;
		int level;
		bool mmu;
		bool whole_state;
	} cpus[] = {{"68000", 0, false, true}, {"68030 with its MMU", 3, true, false}};
	const std::string snapshot = folder.dir + "/S.SAV";
	for (const Cpu &cpu : cpus)
	for (const CallRow &row : CallRows) {
		SCOPED_TRACE(std::string(row.name) + " on the " + cpu.name);
		for (const Shortcut &shortcut : shortcuts) {
			SCOPED_TRACE(shortcut.name);
			GuestMachine machine;
			machine.UseCpu(cpu.level, cpu.mmu, true, true);
			ASSERT_TRUE(Boot(machine, row, true));
			machine.RunVbls(5);
			MemorySnapShot_SaveFile(snapshot.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			snprintf(Config.Memory.szMemoryCaptureFileName, sizeof(Config.Memory.szMemoryCaptureFileName), "%s",
			         snapshot.c_str());
			Config.Shortcut.withModifier[shortcut.action] = shortcut.key;

			// At a frame's end, where the run stands
			Shortcut_PendingAction = shortcut.action;
			Shortcut_PerformPending();
			const uint32_t count_after = STMemory_ReadLong(COUNT);
			machine.RunVbls(VBLS);
			const bool whole = shortcut.same_state && cpu.whole_state;
			const MachineState at_frame_end = whole ? StateOf(true, true) : CountsOf();

			// In a call: from the snapshot, the key pressed at once
			MemorySnapShot_RestoreFile(snapshot.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			const uint32_t count_before = STMemory_ReadLong(COUNT);
			HostEvents_Push({.type = HostEventType::KeyDown, .key = shortcut.key, .modifiers = HOSTMOD_LALT});
			{
				const SteppingClock clock(1000);
				machine.RunVbls(VBLS);
			}
			HostEvent left;
			EXPECT_FALSE(HostEvents_Poll(&left)) << "the key was not taken";
			EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_NONE);
			const MachineState in_call = whole ? StateOf(true, true) : CountsOf();
			EXPECT_EQ(in_call, at_frame_end) << Describe(in_call) << "\nat a frame's end: " << Describe(at_frame_end)
			                                 << "\n(calls before the shortcut: " << count_before << ", after it at a frame's end: "
			                                 << count_after << ")";
		}
	}
}

// A restore (Alt+L) of a snapshot of another CPU, given while the guest's
// calls run: the machine goes on from the snapshot on the snapshot's CPU
// exactly as when it acts at a frame's end (the run loop of the CPU before
// runs none of its instructions).
TEST_F(GuestCalls, AShortcutRestoringAnotherCpuInACallActsAsAtAFramesEnd)
{
	constexpr int VBLS = 3;
	const CallRow &row = CallRows[4]; // a remote line
	const std::string other = folder.dir + "/S030.SAV", own = folder.dir + "/S000.SAV";
	{
		GuestMachine machine;
		machine.UseCpu(3, false, true, true);
		ASSERT_TRUE(Boot(machine, row, true));
		machine.RunVbls(5);
		MemorySnapShot_SaveFile(other.c_str(), false);
		ASSERT_FALSE(MemorySnapShot_HasFailed());
	}
	GuestMachine machine;
	ASSERT_TRUE(Boot(machine, row, true));
	machine.RunVbls(4);
	MemorySnapShot_SaveFile(own.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	snprintf(Config.Memory.szMemoryCaptureFileName, sizeof(Config.Memory.szMemoryCaptureFileName), "%s", other.c_str());
	Config.Shortcut.withModifier[SHORTCUT_LOADMEM] = 'l';

	Shortcut_PendingAction = SHORTCUT_LOADMEM;
	Shortcut_PerformPending();
	machine.RunVbls(VBLS);
	const MachineState at_frame_end = StateOf(true, true);

	MemorySnapShot_RestoreFile(own.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	snprintf(Config.Memory.szMemoryCaptureFileName, sizeof(Config.Memory.szMemoryCaptureFileName), "%s", other.c_str());
	HostEvents_Push({.type = HostEventType::KeyDown, .key = 'l', .modifiers = HOSTMOD_LALT});
	{
		const SteppingClock clock(1000);
		machine.RunVbls(VBLS);
	}
	EXPECT_EQ(Config.System.nCpuLevel, 3);
	const MachineState in_call = StateOf(true, true);
	EXPECT_EQ(in_call, at_frame_end) << Describe(in_call) << "\nat a frame's end: " << Describe(at_frame_end);
}

// The keyboard's bytes the guest took (its kind 8): the key codes in their
// order, and the relative motion of its mouse packets summed.
struct KeyboardSeen {
	std::vector<uint8_t> keys;
	int dx = 0, dy = 0;
};

KeyboardSeen KeyboardBytes()
{
	constexpr uint32_t KEYS = 0x408, KEY_BYTES = 0x900;
	KeyboardSeen seen;
	const uint32_t count = std::min<uint32_t>(STMemory_ReadLong(KEYS), 1024);
	for (uint32_t i = 0; i < count; i++) {
		const uint8_t b = STMemory_ReadByte(KEY_BYTES + i);
		if ((b & 0xFC) == 0xF8 && i + 2 < count) {
			seen.dx += static_cast<int8_t>(STMemory_ReadByte(KEY_BYTES + i + 1));
			seen.dy += static_cast<int8_t>(STMemory_ReadByte(KEY_BYTES + i + 2));
			i += 2;
		} else if (b < 0xF0) {
			seen.keys.push_back(b);
		}
	}
	return seen;
}

// Somebody at the window who answers the program's questions: the dialogs
// ask headless too, drawn into a surface of their own, and take the
// scripted events as the user's. (For a run whose machine keeps its
// screen: a reset may set up a surface of its own.)
class UserAtTheWindow {
public:
	UserAtTheWindow() : screen_(HostScreen), surface_(HostDisplay_CreateSurface(640, 400))
	{
		HostScreen.Surface = surface_;
		HostScreen.PresentGeometry = {0, 0, 1, 1};
		SDLGUI_InitFonts();
		SDLGUI_AskWhenHeadless(true);
	}
	~UserAtTheWindow()
	{
		SDLGUI_AskWhenHeadless(false);
		HostScreen = screen_;
		SDL_FreeSurface(surface_);
	}
	UserAtTheWindow(const UserAtTheWindow &) = delete;
	UserAtTheWindow &operator=(const UserAtTheWindow &) = delete;

private:
	HostScreenState screen_;
	SDL_Surface *surface_;
};

// A quit (Alt+Q, the window's close, a signal) given while a shortcut the
// user gave before waits for the guest's remote text to end stops the text
// after its line under way; the waiting shortcut and the events held
// behind it, a second shortcut among them, act once the call has returned,
// in their order, and the quit's steps come after them, as the same keys
// at a frame's end: the auto-save is of the machine the shortcuts left (a
// cold reset, a restored snapshot), and a save over a file there asks its
// question first.
TEST_F(GuestCalls, AQuitIsTakenAfterTheLineUnderWayWhileAShortcutWaits)
{
	// Ten lines a text, each marking a byte of its own at LINES
	constexpr uint32_t LINES = 0x600;
	std::string text;
	for (uint32_t i = 0; i < 10; i++) {
		char line[40];
		snprintf(line, sizeof line, "dovrin-debug w $%x 1\n", LINES + i);
		text += line;
	}
	ASSERT_LT(text.size(), 256u);
	const auto alt = [](int key) { return HostEvent{.type = HostEventType::KeyDown, .key = key, .modifiers = HOSTMOD_LALT}; };
	const HostEvent alt_k = alt('k'), alt_q = alt('q'), alt_c = alt('c'), alt_l = alt('l'), alt_r = alt('r');
	const HostEvent close = {.type = HostEventType::Quit}, signal = {.type = HostEventType::Terminate};
	const HostEvent a_down = {.type = HostEventType::KeyDown, .key = 'a'}, a_up = {.type = HostEventType::KeyUp, .key = 'a'};
	const HostEvent answer = {.type = HostEventType::KeyDown, .key = SDLK_RETURN};
	const auto motion = [](int dx, int dy) { return HostEvent{.type = HostEventType::MouseMotion, .dx = dx, .dy = dy}; };
	const struct Row {
		const char *name;
		std::vector<HostEvent> events;
		bool quits;
		bool saves = true;       // K.SAV written
		bool resets = false;     // the machine cold-reset
		bool restores = false;   // R.SAV restored
		bool auto_save = false;  // on, and of the machine the shortcuts left
		bool file_there = false; // K.SAV there before: Alt+K asks (the answer, Return, comes after the quit)
		bool keyboard = false;   // the guest takes the keyboard's bytes (kind 8)
	} rows[] = {
	    {"Alt+K, then Alt+Q", {alt_k, alt_q}, true},
	    {"Alt+K, then the window's close", {alt_k, close}, true},
	    {"Alt+K, then a signal", {alt_k, signal}, true},
	    {"Alt+K, then Alt+C", {alt_k, alt_c}, false, true, true},
	    {"Alt+C, then Alt+Q", {alt_c, alt_q}, true, false, true, false, true},
	    {"Alt+C, then the window's close", {alt_c, close}, true, false, true, false, true},
	    {"Alt+C, then a signal", {alt_c, signal}, true, false, true, false, true},
	    {"Alt+L, then Alt+Q", {alt_l, alt_q}, true, false, false, true, true},
	    {"Alt+L, then the window's close", {alt_l, close}, true, false, false, true, true},
	    {"Alt+L, then a signal", {alt_l, signal}, true, false, false, true, true},
	    {"Alt+K over its file, then Alt+Q", {alt_k, alt_q, answer}, true, true, false, false, true, true},
	    {"Alt+K over its file, then the window's close", {alt_k, close, answer}, true, true, false, false, true, true},
	    {"Alt+K over its file, then a signal", {alt_k, signal, answer}, true, true, false, false, true, true},
	    {"Alt+C, then Alt+K and Alt+R", {alt_c, alt_k, alt_r}, false, true, true},
	    {"Alt+K, then A pressed, the mouse moved twice, A released", {alt_k, a_down, motion(5, -3), motion(2, 1), a_up},
	     false, true, false, false, false, false, true},
	};
	const std::string snapshot = folder.dir + "/K.SAV", restored = folder.dir + "/R.SAV", auto_save = folder.dir + "/A.SAV";
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const CallRow row = {"ten remote lines", static_cast<uint16_t>(r.keyboard ? 8 : 4), text.c_str()};
		GuestMachine machine;
		ASSERT_TRUE(Boot(machine, row, true));
		Config.Shortcut.withModifier[SHORTCUT_SAVEMEM] = 'k';
		Config.Shortcut.withModifier[SHORTCUT_QUIT] = 'q';
		Config.Shortcut.withModifier[SHORTCUT_COLDRESET] = 'c';
		Config.Shortcut.withModifier[SHORTCUT_LOADMEM] = 'l';
		Config.Shortcut.withModifier[SHORTCUT_WARMRESET] = 'r';
		Config.Memory.bAutoSave = r.auto_save;
		snprintf(Config.Memory.szAutoSaveFileName, sizeof(Config.Memory.szAutoSaveFileName), "%s", auto_save.c_str());
		snprintf(Config.Memory.szMemoryCaptureFileName, sizeof(Config.Memory.szMemoryCaptureFileName), "%s",
		         (r.restores ? restored : snapshot).c_str());
		for (const std::string &file : {snapshot, restored, auto_save})
			std::filesystem::remove(file);
		// (The keyboard reports from the 21st frame after the reset on.)
		machine.RunVbls(r.keyboard ? 25 : 4);
		// (The run stands between two calls, which ran all their lines.)
		for (uint32_t a = LINES; a < LINES + 10; a++)
			STMemory_WriteByte(a, 0);
		MachineState before_restore{};
		if (r.restores) {
			MemorySnapShot_SaveFile(restored.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			before_restore = StateOf(true, true);
			// (What the restore takes back)
			STMemory_WriteLong(COUNT, 1);
		}
		if (r.file_there)
			Guest_WriteFile(snapshot, {'o', 'l', 'd'});
		const uint32_t count_before = STMemory_ReadLong(COUNT);
		IgnoreNextMouseMotion = false; // (the motion of the boot's pointer warp)
		for (const HostEvent &event : r.events)
			HostEvents_Push(event);
		uint32_t frames;
		{
			std::optional<UserAtTheWindow> user;
			if (r.file_there)
				user.emplace();
			// Every clock reading a frame on: the host is answered after each line
			const SteppingClock clock(Main_PacedFrameMicros());
			frames = Main_RunVbls(2);
		}
		EXPECT_EQ(frames < 2, r.quits) << "the run ended by a quit";
		// The events were all taken, the shortcuts that waited acted
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left)) << "an event was not taken";
		EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_NONE);
		if (r.saves)
			EXPECT_GT(std::filesystem::exists(snapshot) ? std::filesystem::file_size(snapshot) : 0, 3u)
			    << "Alt+K's snapshot was not saved";
		const MachineState end = StateOf(true, true);
		if (r.quits) {
			EXPECT_EQ(frames, 0u);
			if (!r.resets && !r.restores) {
				// The first shortcut taken at the first line's end, the quit at
				// the second's
				int run = 0;
				for (uint32_t a = LINES; a < LINES + 10; a++)
					run += STMemory_ReadByte(a);
				EXPECT_EQ(run, 2) << "lines run";
			}
		}
		if (r.resets) {
			// The cold reset came after the call: the guest starts again (and
			// counts from 0, two frames of calls against those before)
			if (r.quits)
				EXPECT_EQ(end.pc, TEST_TOS_RESET_PC) << "the cold reset";
			else
				EXPECT_LT(STMemory_ReadLong(COUNT), count_before);
		}
		if (r.restores)
			EXPECT_EQ(end, before_restore) << Describe(end) << "\nthe snapshot: " << Describe(before_restore);
		if (r.auto_save) {
			MemorySnapShot_RestoreFile(auto_save.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed()) << "the auto-save";
			const MachineState saved = StateOf(true, true);
			EXPECT_EQ(saved, end) << "the auto-save: " << Describe(saved) << "\nthe machine at the end: " << Describe(end);
		}
		if (r.keyboard) {
			machine.RunVbls(2);
			const KeyboardSeen seen = KeyboardBytes();
			EXPECT_EQ(seen.keys, (std::vector<uint8_t>{0x1E, 0x9E})) << "A pressed and released";
			EXPECT_EQ(seen.dx, 7);
			EXPECT_EQ(seen.dy, -2);
		}
	}
}

// What the user types in the console of a debugger entry the guest caused
// (a restore, a reset, a change of the CPU or of the memory) acts as the
// same lines typed in the console at a frame's end: the machine goes on
// exactly from where the snapshot or the reset put it. The console of an
// exception stands at its handler's first instruction.
TEST_F(GuestCalls, WhatTheUserTypesInAGuestsDebuggerEntryActsAsAtAFramesEnd)
{
	constexpr int VBLS = 3;
	const struct Entry {
		CallRow row;
		int exception = -1;  // the exception whose handler the console stands at (-1: not looked at)
		bool mmu030 = false; // on a 68030 with its MMU, else the 68000
	} entries[] = {
	    {{"NF_DEBUGGER", 5, ""}},
	    {{"Dbmsg halting in the debugger", 2, ""}},
	    {{"a remote step nobody answers", 4, "dovrin-debug step"}},
	    {{"a division by zero the guest's line made an entry of", 6, "dovrin-debug setopt --debug-except zerodiv"}, 5},
	    {{"a breakpoint the guest's line set", 7, "dovrin-debug breakpoint all\ndovrin-debug breakpoint d2 = 1"}},
	    // The division's vector cleared: the ROM's first word at 0 branches
	    // to $30, where the line puts an RTE
	    {{"a division by zero without a handler (no handler watched)", 6,
	      "dovrin-debug setopt --debug-except nohandler\ndovrin-debug w $14 0 0 0 0\ndovrin-debug w $30 $4e $73"},
	     5},
	    {{"a trace exception the service takes (traces watched)", 9, "dovrin-debug setopt --debug-except trace"}, 9},
	    {{"the bus error of an MMU fault (bus errors watched)", 10, "dovrin-debug setopt --debug-except bus"}, 2, true},
	};
	const std::string snapshot = folder.dir + "/S.SAV", other = folder.dir + "/S020.SAV";
	const struct Command {
		const char *name;
		std::string lines;
		bool same_state; // the whole state, else the counts (a reset boots the machine again)
	} commands[] = {
	    {"stateload", "stateload " + snapshot + "\nc\n", true},
	    {"reset hard", "reset hard\n", false},
	    {"reset soft", "reset soft\n", false},
	    {"another CPU", "setopt --cpulevel 1\nc\n", false},
	    {"stateload of another CPU's machine", "stateload " + other + "\nc\n", true},
	    {"the memory's size", "setopt --memsize 1\nc\n", false},
	    {"another machine", "setopt --machine ste\nc\n", false},
	};
	for (const Entry &entry : entries) {
		const CallRow &row = entry.row;
		SCOPED_TRACE(row.name);
		{
			// The guest's machine on a 68020
			ExceptionDebugFlags = EXCEPT_ZERODIV;
			GuestMachine machine;
			machine.UseCpu(2, false, true, true);
			ASSERT_TRUE(Boot(machine, row, true));
			machine.RunVbls(5);
			MemorySnapShot_SaveFile(other.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
		}
		// The entry's machine, booted and run for 5 frames
		const auto start = [&](GuestMachine &machine) {
			if (entry.mmu030)
				machine.UseCpu(3, true, true, true);
			const bool booted = Boot(machine, row, true);
			machine.RunVbls(5);
			return booted;
		};
		if (entry.exception >= 0) {
			// Where the console stands: D5 set to its PC
			ExceptionDebugFlags = EXCEPT_ZERODIV;
			GuestMachine machine;
			ASSERT_TRUE(start(machine));
			regs.regs[5] = 0xFFFFFFFF;
			{
				const ConsoleInput input(folder.dir, "r d5=\"pc\"\nc\n");
				machine.RunVbls(1);
			}
			EXPECT_EQ(regs.regs[5], STMemory_ReadLong(4 * entry.exception)) << "the console's PC, not its handler's";
			ExceptionDebugFlags = 0;
		}
		for (const Command &command : commands) {
			SCOPED_TRACE(command.name);
			// (The exception debugging on, as the guest's line changes it: the
			// line then gives it its exceptions, as often as it comes.)
			ExceptionDebugFlags = EXCEPT_ZERODIV;
			GuestMachine machine;
			ASSERT_TRUE(start(machine));
			MemorySnapShot_SaveFile(snapshot.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			const ConfigParams before = Config;

			// At a frame's end, where the run stands (the user's own entry)
			{
				const ConsoleInput input(folder.dir, command.lines);
				DebugUI(REASON_USER);
				machine.RunVbls(VBLS);
			}
			const MachineState at_frame_end = command.same_state ? StateOf(true, true) : CountsOf();
			const int level = Config.System.nCpuLevel, memory = Config.Memory.nMemorySize,
			          machine_type = Config.System.nModelType;

			// In the guest's entry: from the snapshot, the machine as before
			Config = before;
			MemorySnapShot_RestoreFile(snapshot.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			{
				const ConsoleInput input(folder.dir, command.lines);
				machine.RunVbls(VBLS);
			}
			EXPECT_EQ(Config.System.nCpuLevel, level);
			EXPECT_EQ(Config.Memory.nMemorySize, memory);
			EXPECT_EQ(Config.System.nModelType, machine_type);
			const MachineState in_entry = command.same_state ? StateOf(true, true) : CountsOf();
			EXPECT_EQ(in_entry, at_frame_end) << Describe(in_entry) << "\nat a frame's end: " << Describe(at_frame_end);
			ExceptionDebugFlags = 0;
			BreakCond_Command("all", false);
		}
	}
}

} // namespace
