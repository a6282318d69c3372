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
#include "gui/shortcut.h"
#include "host/hostclock.h"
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

// A quit (Alt+Q, the window's close, a signal) given while a shortcut the
// user gave before waits for the guest's remote text to end is taken after
// the text's line under way; the waiting shortcut still acts, once the
// call has returned, and so does a second one given behind it.
TEST_F(GuestCalls, AQuitIsTakenAfterTheLineUnderWayWhileAShortcutWaits)
{
	// Ten lines a text, each marking a byte of its own at LINES
	constexpr uint32_t LINES = 0x600;
	const CallRow lines = {"ten remote lines", 4, ""};
	std::string text;
	for (uint32_t i = 0; i < 10; i++) {
		char line[40];
		snprintf(line, sizeof line, "dovrin-debug w $%x 1\n", LINES + i);
		text += line;
	}
	ASSERT_LT(text.size(), 256u);
	const HostEvent alt_k = {.type = HostEventType::KeyDown, .key = 'k', .modifiers = HOSTMOD_LALT};
	const HostEvent alt_q = {.type = HostEventType::KeyDown, .key = 'q', .modifiers = HOSTMOD_LALT};
	const HostEvent alt_c = {.type = HostEventType::KeyDown, .key = 'c', .modifiers = HOSTMOD_LALT};
	const struct Row {
		const char *name;
		std::vector<HostEvent> events;
		bool quits;
	} rows[] = {
	    {"Alt+K, then Alt+Q", {alt_k, alt_q}, true},
	    {"Alt+K, then the window's close", {alt_k, {.type = HostEventType::Quit}}, true},
	    {"Alt+K, then a signal", {alt_k, {.type = HostEventType::Terminate}}, true},
	    {"Alt+K, then Alt+C", {alt_k, alt_c}, false},
	};
	const std::string snapshot = folder.dir + "/K.SAV";
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		CallRow row = lines;
		row.text = text.c_str();
		GuestMachine machine;
		ASSERT_TRUE(Boot(machine, row, true));
		Config.Shortcut.withModifier[SHORTCUT_SAVEMEM] = 'k';
		Config.Shortcut.withModifier[SHORTCUT_QUIT] = 'q';
		Config.Shortcut.withModifier[SHORTCUT_COLDRESET] = 'c';
		snprintf(Config.Memory.szMemoryCaptureFileName, sizeof(Config.Memory.szMemoryCaptureFileName), "%s",
		         snapshot.c_str());
		std::filesystem::remove(snapshot);
		machine.RunVbls(4);
		// (The run stands between two calls, which ran all their lines.)
		for (uint32_t a = LINES; a < LINES + 10; a++)
			STMemory_WriteByte(a, 0);
		const uint32_t count_before = STMemory_ReadLong(COUNT);
		for (const HostEvent &event : r.events)
			HostEvents_Push(event);
		uint32_t frames;
		{
			// Every clock reading a frame on: the host is answered after each line
			const SteppingClock clock(Main_PacedFrameMicros());
			frames = Main_RunVbls(2);
		}
		EXPECT_EQ(frames < 2, r.quits) << "the run ended by a quit";
		// The events were all taken, the shortcut that waited acted
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left)) << "an event was not taken";
		EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_NONE);
		EXPECT_TRUE(std::filesystem::exists(snapshot)) << "Alt+K's snapshot was not saved";
		if (r.quits) {
			// Alt+K taken at the first line's end, the quit at the second's
			int run = 0;
			for (uint32_t a = LINES; a < LINES + 10; a++)
				run += STMemory_ReadByte(a);
			EXPECT_EQ(run, 2) << "lines run";
			EXPECT_EQ(frames, 0u);
		} else {
			// The cold reset came after the call: the guest counts from 0
			// again (two frames of calls against four before), and has made
			// more than one call since
			EXPECT_LT(STMemory_ReadLong(COUNT), count_before);
			EXPECT_GT(STMemory_ReadLong(COUNT), 1u);
		}
	}
}

// What the user types in the console of a debugger entry the guest caused
// (a restore, a reset, a change of the CPU or of the memory) acts as the
// same lines typed in the console at a frame's end: the machine goes on
// exactly from where the snapshot or the reset put it.
TEST_F(GuestCalls, WhatTheUserTypesInAGuestsDebuggerEntryActsAsAtAFramesEnd)
{
	constexpr int VBLS = 3;
	const CallRow entries[] = {
	    {"NF_DEBUGGER", 5, ""},
	    {"Dbmsg halting in the debugger", 2, ""},
	    {"a remote step nobody answers", 4, "dovrin-debug step"},
	    {"a division by zero the guest's line made an entry of", 6, "dovrin-debug setopt --debug-except zerodiv"},
	    {"a breakpoint the guest's line set", 7, "dovrin-debug breakpoint all\ndovrin-debug breakpoint d2 = 1"},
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
	for (const CallRow &row : entries) {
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
		for (const Command &command : commands) {
			SCOPED_TRACE(command.name);
			// (The exception debugging on, as the guest's line changes it: the
			// line then gives it its exceptions, as often as it comes.)
			ExceptionDebugFlags = EXCEPT_ZERODIV;
			GuestMachine machine;
			ASSERT_TRUE(Boot(machine, row, true));
			machine.RunVbls(5);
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
