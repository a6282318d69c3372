// The program's start-up and shut-down, the run state (running, paused,
// quitting), the frame pacing against host time and the host event pump.
#include "main.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "debug/debugui.h"
#include "file.h"
#include "glue.h"
#include "cpu/exceptions.h"
#include "gui/control.h"
#include "gui/dialogs.h"
#include "gui/dlgalert.h"
#include "gui/shortcut.h"
#include "gui/dlghalt.h"
#include "gui/sdlgui.h"
#include "gui/wincon.h"
#include "host/hostclock.h"
#include "host/hostcpu.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "host/hostrandom.h"
#include "host/hosttime.h"
#include "iomem.h"
#include "cpu/m68k.h"
#include "log.h"
#include "memorysnapshot.h"
#include "m68000.h"
#include "options.h"
#include "paths.h"
#include "reset.h"
#include "sound/audio.h"
#include "sound/sound.h"
#include "sound/ymformat.h"
#include "tos.h"
#include "io/acia.h"
#include "io/ikbd.h"
#include "dsp/dsp.h"
#include "io/joy.h"
#include "io/keymap.h"
#include "io/midi.h"
#include "io/nvram.h"
#include "io/printer.h"
#include "io/rs232.h"
#include "video/avirecord.h"
#include "video/resolution.h"
#include "video/screen.h"
#include "video/statusbar.h"
#include "storage/gemdos.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/hdc.h"
#include "storage/ide.h"
#include "storage/ipf.h"
#include "storage/stx.h"
#include "video/video.h"
#include "video/videl.h"

bool EmulationActive = true;
bool QuitRequested = false;
int QuitExitValue = 0;
bool HostHasAccurateDelays = false;
int VblSlowdown = 1;
uint32_t ExitAfterVbls = 0;
uint32_t RunVblCount = 0;
uint32_t PacedVblCount = 0;
uint32_t SpeedStartTicks = 0;
float LastMeasuredSpeed = 0;
bool RestoreSnapshotAtStart = false;
bool RestoreAutoSaveAtStart = false;
bool RecordAviAtStart = false;

int64_t NextVblDueMicros = 0;
bool IgnoreNextMouseMotion = false;
int MouseRemainderX = 0;
int MouseRemainderY = 0;

namespace {

// Whether the guest's remote line under way put the machine's frame back;
// how deep the guest's calls to the emulator are nested; whether a quit
// taken in one owes its auto-save to the next instruction boundary; and
// the host time at which the host's events were last taken (0: never).
bool RemoteLineLostFrame = false;
// Whether a remote line put the machine's frame back since its last frame.
bool FrameLostSinceMachineFrame = false;
int GuestCallDepth = 0;
bool AutoSaveOwed = false;
int64_t HostAnsweredMicros = 0;

constexpr const char *PROG_NAME = "Dovrin v" DOVRIN_VERSION;

// The video's nominal VBL rate and frame-skip count; the video takes them over.
int VideoNominalVblRate = 50;
int VideoFrameSkipCount = 0;

// Motion in host pixels as emulated pixels of a screen shown `zoom` times
// larger; the remainder (truncating, keeping the sign) waits for the next.
int ZoomMotion(int delta, int zoom, int *remainder)
{
	if (zoom <= 1)
		return delta;
	const int total = delta + *remainder;
	*remainder = total % zoom;
	return total / zoom;
}

// A late frame moves the schedule to now and, with frame skipping allowed,
// skips one more frame after each shown one.
void ResynchroniseVbl(int64_t now, int64_t duration)
{
	if (Config.Screen.nFrameSkips > VideoFrameSkipCount)
		VideoFrameSkipCount++;
	NextVblDueMicros = now + duration;
}

// Sleeps most of the spare time of a frame. Hosts with coarse delays sleep
// only when more than 5 ms remain and at most 9 ms, so that they do not
// oversleep the frame.
void SleepSpareTime(int64_t wait)
{
	if (HostHasAccurateDelays) {
		if (wait > 1000)
			HostClock_SleepMicros(wait - 1000);
	} else if (wait > 5000) {
		HostClock_SleepMicros(wait < 10000 ? wait - 1000 : 9000);
	}
}

// Prints the frame rate measured since fast-forward started and restarts
// the measurement.
void ReportMeasuredSpeed()
{
	uint32_t elapsed = HostClock_Ticks() - SpeedStartTicks;
	if (elapsed == 0)
		elapsed = 1; // a pause within the first millisecond would give an infinite speed
	const float speed = PacedVblCount * 1000.0f / elapsed;
	const float diff = LastMeasuredSpeed > 0 ? (speed - LastMeasuredSpeed) * 100 / LastMeasuredSpeed : 0;
	printf("SPEED: %.1f VBL/s (%d/%.1fs), diff=%.1f%%\n", speed, static_cast<int>(PacedVblCount),
	       elapsed / 1000.0f, diff);
	SpeedStartTicks = 0;
	PacedVblCount = 0;
	LastMeasuredSpeed = speed;
}

// The start-up test of the host's sleeping accuracy: a 1 ms delay that takes
// more than 8 ms means the pacing must not rely on short sleeps.
void TestHostDelays()
{
	HostClock_Delay(10);
	const uint32_t start = HostClock_Ticks();
	HostClock_Delay(1);
	const int elapsed = static_cast<int>(HostClock_Ticks() - start);
	HostHasAccurateDelays = elapsed <= 8;
	if (HostHasAccurateDelays)
		Log_Print(LOG_DEBUG, "Host system has accurate delays. (%d)\n", elapsed);
	else
		Log_Print(LOG_WARN, "Host system does not have accurate delays. (%d)\n", elapsed);
}

// ---- Signals

// SIGTERM, SIGINT, SIGHUP (the terminal closed), SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU (a CPU-time limit reached), whose
// default action ends the program, end it here. Until the emulation starts
// nothing needs saving, so a signal ends it at once, whatever start-up step
// is under way; from then on it becomes a Terminate host event and the
// program ends through its shut-down, which writes the floppy changes, the
// NVRAM and the AVI file. A signal ignored when the program started (nohup,
// a background job) stays ignored. SIGPIPE is ignored: a closed pipe on
// standard error must not end the program without its shut-down (writes to
// it simply fail).
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
volatile sig_atomic_t EmulationStarted = 0;

void EndSignalHandler(int sig)
{
	if (EmulationStarted) {
		HostEvents_PostTerminate();
		return;
	}
	// The default action, taken when the handler returns (the signal is
	// blocked until then).
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	sigaction(sig, &action, nullptr);
	raise(sig);
}

// Installs the program's signal handling for one run of Main_Program and
// puts back what was there before. It comes before any SDL subsystem
// starts: SDL takes only signals left at their default, and its own
// handlers would only queue a quit event that nobody reads during start-up.
class SignalHandling {
public:
	SignalHandling()
	{
		EmulationStarted = 0;
		for (size_t i = 0; i < std::size(EndSignals); i++) {
			sigaction(EndSignals[i], nullptr, &saved_[i]);
			if (saved_[i].sa_handler == SIG_IGN)
				continue;
			struct sigaction action = {};
			action.sa_handler = EndSignalHandler;
			sigemptyset(&action.sa_mask);
			sigaction(EndSignals[i], &action, nullptr);
		}
		struct sigaction ignore = {};
		ignore.sa_handler = SIG_IGN;
		sigaction(SIGPIPE, &ignore, &saved_pipe_);
	}
	~SignalHandling()
	{
		// What the streams still hold goes out while a closed pipe can only
		// fail the write.
		fflush(nullptr);
		EmulationStarted = 0;
		for (size_t i = 0; i < std::size(EndSignals); i++)
			sigaction(EndSignals[i], &saved_[i], nullptr);
		sigaction(SIGPIPE, &saved_pipe_, nullptr);
	}
	SignalHandling(const SignalHandling &) = delete;
	SignalHandling &operator=(const SignalHandling &) = delete;

private:
	struct sigaction saved_[std::size(EndSignals)];
	struct sigaction saved_pipe_;
};

// ---- Quitting

// Whether the auto-save snapshot of this run's quit could not be written.
bool AutoSaveFailed = false;
// What else this run could not write, each said once at the end: the
// first NOT_SAVED_KEPT messages, and a count of the others (a guest can
// name a new file that fails at every remote line).
constexpr size_t NOT_SAVED_KEPT = 64;
std::vector<std::string> NotSaved;
size_t NotSavedMore = 0;

// Writes the auto-save snapshot of a quit when the configuration in force
// asks for one; no overwrite question, and a failure is reported (by the
// snapshot code, and at the end of the shut-down) while the quit goes on.
void SaveAutoSnapshot()
{
	// Inside a guest's call the machine stands in the middle of an
	// instruction: the snapshot waits for the call's end, so that a restore
	// goes on after the call as the machine would. Under a dialog its owner
	// has yet to apply or undo what it holds (the settings' edits, the
	// auto-save's own setting among them): the snapshot waits until the
	// dialogs have gone, for the next instruction as well.
	if (GuestCallDepth > 0 || SDLGUI_DialogRunning()) {
		AutoSaveOwed = true;
		M68000_SetSpecial(SPCFLAG_HOST);
		return;
	}
	AutoSaveOwed = false;
	if (!Config.Memory.bAutoSave)
		return;
	MemorySnapShot_SaveFile(Config.Memory.szAutoSaveFileName, false);
	AutoSaveFailed = MemorySnapShot_HasFailed();
}

void StopForQuit()
{
	QuitRequested = true;
	M68000_SetSpecial(SPCFLAG_BRK);
}

// The host ends the program (a signal): auto-save as at any quit, but no
// question, which nobody might be there to answer.
void QuitForTerminate()
{
	// Set before the save, which takes a further signal as this same quit.
	QuitRequested = true;
	// (Under a dialog the configuration in force is known once it has gone.)
	if (Config.Memory.bAutoSave || SDLGUI_DialogRunning())
		SaveAutoSnapshot();
	QuitExitValue = 0;
	StopForQuit();
}

// What the shut-down could not save, said on standard error after the
// messages of the components that failed; true when something was lost.
bool ReportLostData(bool floppy_lost, bool nvram_lost)
{
	if (floppy_lost)
		fputs("The changes of a floppy disk could not be written back: its image file is left as "
		      "it stands (the message above says where the changes were saved, if anywhere).\n", stderr);
	if (nvram_lost)
		fputs("The NVRAM could not be saved: its file keeps the settings it held before this run.\n", stderr);
	if (AutoSaveFailed)
		fprintf(stderr, "The auto-save snapshot could not be written: '%s' is left as it was.\n",
		        Config.Memory.szAutoSaveFileName);
	for (const std::string &message : NotSaved)
		fprintf(stderr, "%s\n", message.c_str());
	if (NotSavedMore > 0)
		fprintf(stderr, "Further files could not be written whole (%zu more failures).\n", NotSavedMore);
	return floppy_lost || nvram_lost || AutoSaveFailed || !NotSaved.empty();
}

// A host key event for the keyboard mapping.
void Main_KeyEvent(const HostEvent &event, bool pressed)
{
	const HostKeyEvent key = {static_cast<uint8_t>(event.scancode), event.key, event.modifiers};
	if (pressed)
		Keymap_KeyDown(&key);
	else
		Keymap_KeyUp(&key);
}

} // namespace

int Main_Program(int argc, char **argv)
{
	if (!HostCpu_Supported()) {
		fputs(HOST_CPU_UNSUPPORTED, stderr);
		return 1;
	}
	// Start-up
	const SignalHandling signals;
	AutoSaveFailed = false;
	NotSaved.clear();
	NotSavedMore = 0;
	const time_t start_time = HostTime_Now();
	srand(static_cast<unsigned>(start_time));
	HostRandom_Seed(static_cast<uint32_t>(start_time));
	Log_SetDefaults();
	Paths_Init(argc > 0 && argv[0] ? argv[0] : "dovrin");
	Joy_Init();
	FDC_Init();
	STX_Init();
	Video_InitTimings();
	Configuration_SetDefaults();

	// The working directory's configuration file, then the user's, which overrides it.
	char local_config[FILE_PATH_MAX];
	snprintf(local_config, sizeof(local_config), ".%cdovrin.cfg", PATHSEP);
	Configuration_LoadFile(local_config);
	Configuration_LoadFile(nullptr);

	if (!Options_Parse(argc, argv))
		return 1;
	Configuration_ApplySettings(true);
	WinCon_Open();

	if (!Log_Init()) {
		fputs("Logging/tracing initialization failed\n", stderr);
		return -1;
	}
	// Every return from here closes the log and trace files (the shut-down
	// closes them before its last messages).
	const struct LogClosedAtReturn {
		~LogClosedAtReturn() { Log_UnInit(); }
	} log_closed;
	Log_Print(LOG_INFO, "%s, compiled on:  %s, %s\n", PROG_NAME, __DATE__, __TIME__);
	// The host joysticks were opened before the configuration was read: the
	// ports it sets to a real joystick are checked against them now.
	for (int port = 0; port < JOY_PORT_COUNT; port++)
		Joy_ValidateHostJoystick(port);

	if (SDL_Init(SDL_INIT_VIDEO | Options_NoParachuteFlag()) < 0) {
		fprintf(stderr, "Could not initialize the SDL library:\n %s\n", SDL_GetError());
		return -1;
	}
	if (!IPF_Init()) {
		fputs("Could not initialize the IPF support\n", stderr);
		return -1;
	}

	ClocksTimings_SetMachine(Config.System.nModelType);
	Video_SetSystemTimings(Config.System.nModelType, Config.System.VideoTiming);
	Resolution_Init();
	if (SDLGUI_InitFonts() != 0)
		return -1;
	m68k_halt_hook = DlgHalt_Show;
	Printer_Init();
	RS232_Init();
	MIDI_Init();
	Videl_Init();
	Screen_Init();
	Main_SetWindowTitle(nullptr);
	ACIA_Init(AciaArray, MachineClocks.AciaClock, MachineClocks.AciaClock);
	IKBD_Init();
	DSP_Init();
	Floppy_Init();
	M68000_Init();
	Audio_Init();
	Keymap_Init();
	HDC_Init();
	IDE_Init();
	GemDOS_Init();
	if (Config.HardDisk.bUseHardDiskDirectory)
		GemDOS_InitDrives();

	// Without a usable TOS image the settings open, so that the user can
	// choose another image (the ROM dialog) before the program gives up.
	if (Reset_ColdBoot() != 0)
		Dialog_RunSettings();
	if (!TosImageLoaded || QuitRequested) {
		fputs("Failed to load TOS image!\n", stderr);
		SDL_Quit();
		return -2;
	}

	IoMem_Init();
	NVRAM_Load();
	Sound_Init();
	DebugUI_Init();
	{
		char message[64];
		const int key = Config.Shortcut.withoutModifier[SHORTCUT_OPTIONS];
		snprintf(message, sizeof(message), "Press %s for Options", SDL_GetKeyName(static_cast<SDLKey>(key)));
		Statusbar_AddMessage(message, 5000);
		Statusbar_UpdateInfo();
	}

	TestHostDelays();
	// From here a signal ends the program through its shut-down.
	EmulationStarted = 1;
	if (RecordAviAtStart)
		Avi_StartConfiguredRecording(true);
	if (!EmulationActive)
		Main_Resume();

	M68000_Run();
	// A quit's auto-save that a guest's call held back, where the run loop
	// left before the instruction's end was served (a CPU change)
	if (AutoSaveOwed)
		SaveAutoSnapshot();

	// Shut-down
	if (Avi_IsRecording()) {
		Statusbar_AddMessage("Finishing AVI file...", 100);
		Statusbar_Update(HostScreen.Surface, true);
		AviStopRecording();
	}
	Screen_LeaveFullScreen();
	Floppy_UnInit();
	const bool floppy_lost = !Floppy_AllWrittenBack();
	HDC_UnInit();
	MIDI_UnInit();
	RS232_UnInit();
	Printer_UnInit();
	IoMem_UnInit();
	const bool nvram_lost = !NVRAM_Save();
	GemDOS_UnInitDrives();
	IDE_UnInit();
	Joy_UnInit();
	if (Sound_IsRecording())
		Sound_StopRecording();
	Audio_UnInit();
	SDLGUI_FreeFonts();
	DSP_UnInit();
	Screen_UnInit();
	Glue_ReleaseCpu();
	IPF_UnInit();
	DebugUI_UnInit();
	SDL_Quit();
	Log_UnInit();
	// A run whose data could not all be saved does not end as a success.
	if (ReportLostData(floppy_lost, nvram_lost) && QuitExitValue == 0)
		return MAIN_EXIT_NOT_SAVED;
	return QuitExitValue;
}

bool Main_Pause(bool visualize)
{
	if (!EmulationActive)
		return false;
	Audio_EnablePlayback(false);
	EmulationActive = false;
	if (!visualize)
		return true;
	if (SpeedStartTicks != 0)
		ReportMeasuredSpeed();
	Statusbar_AddMessage("Emulation paused", 100);
	Statusbar_Update(HostScreen.Surface, true);
	if (!HostScreen.FullScreen)
		HostDisplay_GrabInput(false);
	return true;
}

bool Main_Resume()
{
	if (EmulationActive)
		return false;
	// The sound's "restart the mix position at the next frame" request joins here
	Audio_EnablePlayback(Config.Sound.bEnableSound);
	EmulationActive = true;
	Screen_SetFullUpdate();
	if (HostScreen.GrabMouse)
		HostDisplay_GrabInput(true);
	return true;
}

namespace {
bool QuitHeld = false;
void TakeQuitEvent(const HostEvent &event);
} // namespace

bool Main_QuitIfEnding()
{
	HostEvent event;
	if (!QuitRequested && !QuitHeld && HostEvents_TerminatePending() && HostEvents_Poll(&event) &&
	    event.type == HostEventType::Terminate)
		TakeQuitEvent(event);
	return QuitRequested || QuitHeld;
}

void Main_NoteNotSaved(const std::string &message)
{
	if (std::find(NotSaved.begin(), NotSaved.end(), message) != NotSaved.end())
		return;
	if (NotSaved.size() < NOT_SAVED_KEPT)
		NotSaved.push_back(message);
	else
		NotSavedMore++;
}

namespace {
// Whether the quit question is up: a quit asked meanwhile (the window's
// close) is its answer "quit".
bool QuitQuestionOpen = false;
} // namespace

void Main_AskQuit(int exit_value)
{
	if (QuitQuestionOpen) {
		QuitRequested = true;
		return;
	}
	// Kept also when the user declines, so the next request overwrites it.
	QuitExitValue = exit_value;
	// A quit under way takes no second one (no second auto-save).
	if (QuitRequested)
		return;
	// Under the settings the live record holds their edits: the quit goes
	// by the configuration in force.
	const ConfigParams &in_force = Dialog_ConfigInForce();
	if (in_force.Memory.bAutoSave) {
		QuitRequested = true;
		SaveAutoSnapshot();
		M68000_SetSpecial(SPCFLAG_BRK);
	} else if (in_force.Log.bConfirmQuit) {
		QuitQuestionOpen = true;
		const bool confirmed = DlgAlert_Query("All unsaved data will be lost.\nDo you really want to quit?");
		QuitQuestionOpen = false;
		// (A quit taken while it was up, a close or a signal, stands.)
		QuitRequested = QuitRequested || confirmed;
		if (QuitRequested)
			M68000_SetSpecial(SPCFLAG_BRK);
	} else {
		StopForQuit();
	}
}

bool Main_TakeHostQuit(const HostEvent &event)
{
	if (event.type == HostEventType::Quit)
		Main_AskQuit(0);
	else if (event.type == HostEventType::Terminate)
		QuitForTerminate();
	return QuitRequested;
}

void Main_SetExitAfterVbls(int n)
{
	fprintf(stderr, "Exit after %d VBLs.\n", n);
	ExitAfterVbls = static_cast<uint32_t>(n);
	RunVblCount = 0;
	PacedVblCount = 0;
}

uint32_t Main_RunVbls(int vbls)
{
	QuitRequested = false;
	Main_Resume();
	Main_SetExitAfterVbls(vbls);
	M68000_Run();
	const uint32_t counted = RunVblCount;
	ExitAfterVbls = 0;
	QuitRequested = false;
	// The keyboard processor's periodic handler stops re-arming when it
	// comes due between the count's quit and the end of the loop; the next
	// run would then get no host events. It is armed again, one interval
	// on, as it would have re-armed itself.
	if (!CycInt_IsActive(CYCINT_ID_IKBD_AUTOSEND))
		CycInt_AddRelative(IkbdKeyboard.AutoSendCycles, CYCINT_CYCLES_CPU8, CYCINT_ID_IKBD_AUTOSEND);
	return counted;
}

bool Main_SetSlowdown(int factor)
{
	if (factor < 1 || factor > 8) {
		fprintf(stderr, "ERROR: invalid VBL slowdown factor %d, should be 1-8!\n", factor);
		return false;
	}
	fprintf(stderr, "Slow down host VBL wait by factor of %d.\n", factor);
	VblSlowdown = factor;
	return true;
}

int64_t Main_PacedFrameMicros()
{
	return static_cast<int64_t>(VblSlowdown) *
	       ClocksTimings_VblMicroseconds(Config.System.nModelType, VideoNominalVblRate);
}

namespace {

// One more of the run's count (a pause's speed report restarts only the
// measurement); true when it ended the run, by an orderly quit, so that
// the shut-down writes changed floppy images and the NVRAM.
bool CountRunVbl()
{
	RunVblCount++;
	if (ExitAfterVbls == 0 || RunVblCount < ExitAfterVbls)
		return false;
	Main_Pause(true);
	QuitRequested = true;
	QuitExitValue = 0;
	M68000_SetSpecial(SPCFLAG_BRK);
	return true;
}

} // namespace

// Holds the emulation to the frame rate of the machine. The due time advances
// by exactly one frame duration per frame, so short delays are caught up in
// the following frames; only a frame more than four durations late (or far
// ahead after a host clock jump) or fast-forward moves the schedule to now.
void Main_PaceVbl()
{
	PacedVblCount++;
	if (CountRunVbl())
		return;

	const int64_t duration = Main_PacedFrameMicros();
	const int64_t now = HostClock_Micros();
	const int64_t base = NextVblDueMicros != 0 ? NextVblDueMicros : now + duration;
	NextVblDueMicros = base + AudioSpeedCorrection.load(std::memory_order_relaxed);

	if (Config.System.bFastForward) {
		if (SpeedStartTicks == 0)
			SpeedStartTicks = HostClock_Ticks();
		ResynchroniseVbl(now, duration);
		return;
	}

	const int64_t wait = NextVblDueMicros - now;
	if (wait < -4 * duration || wait > 50 * duration) {
		ResynchroniseVbl(now, duration);
		return;
	}

	// Automatic frame skipping gives a skipped frame back while there is spare time.
	if (Config.Screen.nFrameSkips > 4 && VideoFrameSkipCount > 0) {
		if (2 * wait > duration / VideoFrameSkipCount)
			VideoFrameSkipCount--;
	}

	SleepSpareTime(wait);
	if (wait > 0) {
		int64_t remaining;
		do {
			remaining = NextVblDueMicros - HostClock_Micros();
		} while (remaining > 0 && remaining <= duration);
	}
	NextVblDueMicros += duration;
}

namespace {
bool TakeHostEvent(const HostEvent &event);
void PerformUserShortcuts();
} // namespace

void Main_EndFrame()
{
	FrameLostSinceMachineFrame = false;
	PerformUserShortcuts();
	Main_PaceVbl();
	// After the quit that --run-vbls asks for the emulation is paused, where
	// polling would wait for an event.
	if (!QuitRequested)
		Main_PollHostEvents();
}

void Main_FramePositionLost()
{
	if (Control_RemoteActive())
		RemoteLineLostFrame = true;
}


namespace {

// The host's events taken while a shortcut waits for a guest's call to
// end: they follow it in their order once it has acted, as the frames'
// polls would take them after it, so that the user's requests act in the
// order given. A run of mouse motion takes one place; past HELD_EVENTS_MAX
// events the rest are dropped, said once, but for a quit (a window close,
// the quit shortcut, a signal), which is always kept and is the last:
// nothing is taken after it.
std::deque<HostEvent> HeldEvents;
constexpr size_t HELD_EVENTS_MAX = 4096;
bool HeldEventsDropped = false;

// A shortcut waits for a guest's call to end, or events wait behind one.
bool RequestsWaiting()
{
	return (GuestCallDepth > 0 && Shortcut_PendingAction != SHORTCUT_NONE) || !HeldEvents.empty();
}

void HoldEvent(const HostEvent &event, bool quit)
{
	if (event.type == HostEventType::MouseMotion && !HeldEvents.empty() &&
	    HeldEvents.back().type == HostEventType::MouseMotion) {
		HeldEvents.back().dx += event.dx;
		HeldEvents.back().dy += event.dy;
		return;
	}
	if (HeldEvents.size() < HELD_EVENTS_MAX || quit) {
		HeldEvents.push_back(event);
	} else if (!HeldEventsDropped) {
		HeldEventsDropped = true;
		Log_Print(LOG_WARN, "Host events dropped: too many came while a shortcut waited for the guest's call to end.\n");
	}
	QuitHeld = QuitHeld || quit;
}

// A quit of the host taken where no frame's poll comes soon (between the
// lines of a guest's remote text): behind the shortcuts still waiting to
// act, else at once. Held, it ends the guest's text after its line all the
// same.
void TakeQuitEvent(const HostEvent &event)
{
	if (RequestsWaiting())
		HoldEvent(event, true);
	else
		TakeHostEvent(event);
}

// While a shortcut waits for the guest's call to end: the host's events
// are taken all the same and held behind it, up to a quit (a window close,
// the quit shortcut, a signal), which ends the guest's remote text after
// its line.
void HoldHostEvents()
{
	HostAnsweredMicros = HostClock_Micros();
	HostEvent event;
	while (!QuitHeld && HostEvents_Poll(&event)) {
		const bool quit = event.type == HostEventType::Quit || event.type == HostEventType::Terminate ||
		                  (event.type == HostEventType::KeyDown &&
		                   Shortcut_KeyAction(event.modifiers, event.key) == SHORTCUT_QUIT);
		HoldEvent(event, quit);
	}
}

// Inside a guest's call: the host's events once a frame's worth of host
// time has passed since they were last taken (or `now`, after a line that
// put the machine back, which may hold it as long again at once). A quit
// ends a guest's text after the line under way: taken at once, or held
// behind a shortcut that waits for the call's end. Any other shortcut, and
// the events after it, wait for the call's end.
void AnswerHost(bool now)
{
	// (While paused the poll would wait for the user's events.)
	if (!EmulationActive || QuitRequested || QuitHeld)
		return;
	// (A host clock that went back leaves the events due.)
	const int64_t since = HostClock_Micros() - HostAnsweredMicros;
	if (!now && since >= 0 && since < Main_PacedFrameMicros())
		return;
	if (RequestsWaiting()) {
		HoldHostEvents();
	} else {
		Main_PollHostEvents();
		if (Shortcut_PendingAction == SHORTCUT_QUIT)
			Shortcut_PerformPending();
	}
	if (RequestsWaiting())
		M68000_SetSpecial(SPCFLAG_HOST);
}

// The pending shortcut, then the events held behind it, each shortcut
// among them acting after its event. Those still held wait while one
// acts: a quit that comes meanwhile is held behind them too.
void PerformUserShortcuts()
{
	Shortcut_PerformPending();
	HeldEventsDropped = false;
	while (!HeldEvents.empty() && !QuitRequested) {
		const HostEvent event = HeldEvents.front();
		HeldEvents.pop_front();
		if (HeldEvents.empty())
			QuitHeld = false; // (the quit, if one was held, is this one)
		TakeHostEvent(event);
		Shortcut_PerformPending();
	}
	// What came after the quit is left, as after a quit at a poll.
	HeldEvents.clear();
	QuitHeld = false;
}

} // namespace

Main_GuestCall::Main_GuestCall() { GuestCallDepth++; }

// (The host answered before the depth falls: a quit taken there owes its
// auto-save to the instruction's end too.)
Main_GuestCall::~Main_GuestCall()
{
	AnswerHost(false);
	GuestCallDepth--;
}

// The first line that puts the frame back after one of the machine's
// frames is left to the machine's frames, so that a guest that resets or
// restores once in a while keeps the frames it shows and records; each
// one after it, with no frame of the machine between, counts one.
void Main_EndRemoteLine()
{
	const bool lost = std::exchange(RemoteLineLostFrame, false);
	if (lost && std::exchange(FrameLostSinceMachineFrame, true) && CountRunVbl())
		return;
	AnswerHost(lost);
}

void Main_TakeUserRequests()
{
	if (AutoSaveOwed)
		SaveAutoSnapshot();
	DebugUI_EnterDeferred();
	PerformUserShortcuts();
}

namespace {

// One host event; true for those after which a running poll returns (a
// key, a button, a quit), false for those it drains (motion and the rest).
bool TakeHostEvent(const HostEvent &event)
{
	switch (event.type) {
	case HostEventType::KeyDown:
		Main_KeyEvent(event, true);
		return true;
	case HostEventType::KeyUp:
		Main_KeyEvent(event, false);
		return true;
	case HostEventType::MouseMotion:
		// The motion of the emulator's own pointer warp, and any motion
		// in the first frames after a reset, is dropped.
		if (IgnoreNextMouseMotion || VblCounter < 10) {
			IgnoreNextMouseMotion = false;
			return false;
		}
		// Host pixels to emulated pixels: a zoomed screen divides the
		// motion, and what the division leaves goes with the next one.
		IKBD_AddMouseMotion(ZoomMotion(event.dx, HostScreen.HostZoomX, &MouseRemainderX),
				    ZoomMotion(event.dy, HostScreen.HostZoomY, &MouseRemainderY));
		return false;
	case HostEventType::MouseButtonDown:
		IKBD_SetMouseButton(event.button, true);
		return true;
	case HostEventType::MouseButtonUp:
		IKBD_SetMouseButton(event.button, false);
		return true;
	case HostEventType::Quit:
		Main_AskQuit(0);
		return true;
	case HostEventType::Terminate:
		QuitForTerminate();
		return true;
	case HostEventType::None:
	case HostEventType::Other:
	case HostEventType::JoyAxis:
	case HostEventType::JoyButtonDown:
	case HostEventType::JoyButtonUp:
		break;
	}
	return false;
}

} // namespace

// While running, one call drains mouse motion and returns after the first
// key, button or quit event; the next is taken at the next periodic call.
// While paused it waits for events until the emulation resumes or a quit.
void Main_PollHostEvents()
{
	// (Events that wait behind a shortcut go first.)
	if (EmulationActive && !HeldEvents.empty()) {
		HoldHostEvents();
		return;
	}
	// A shortcut that waits for the frame's end leaves the events after it
	// in the host's queue, in their order: a second shortcut of the frame
	// acts after it, not in its place, and a dialog it opens takes them as
	// typed ahead.
	if (EmulationActive && Shortcut_PendingAction != SHORTCUT_NONE)
		return;
	HostAnsweredMicros = HostClock_Micros();
	for (;;) {
		HostEvent event;
		if (EmulationActive) {
			if (!HostEvents_Poll(&event))
				return;
		} else {
			PerformUserShortcuts();
			if (EmulationActive || QuitRequested)
				return;
			if (!HostEvents_Wait(&event))
				return; // the host's wait failed: give control back instead of spinning
		}
		if (TakeHostEvent(event) && (EmulationActive || QuitRequested))
			return;
	}
}

// Host window services: they act on the host window itself and so call SDL
// directly.
void Main_WarpMouse(int x, int y, bool force)
{
	if (!force && !Config.Screen.bMouseWarp)
		return;
	SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
	IgnoreNextMouseMotion = true;
}

void Main_SetWindowTitle(const char *title)
{
	SDL_WM_SetCaption(title ? title : PROG_NAME, "Dovrin");
}

void Main_IconifyWindow() { SDL_WM_IconifyWindow(); }

void Main_SetVideoVblRate(int rate)
{
	VideoNominalVblRate = rate;
}

int Main_GetVideoVblRate() { return VideoNominalVblRate; }

void Main_SetVideoFrameSkips(int count)
{
	VideoFrameSkipCount = count;
}

int Main_GetVideoFrameSkips()
{
	return VideoFrameSkipCount;
}
