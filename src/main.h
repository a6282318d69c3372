// Start-up and shut-down, the run state of the emulator (running, paused,
// quitting) and the frame pacing against host time.
#pragma once

#include <cstdint>
#include <string>

// Run state
extern bool EmulationActive;        // false while paused
extern bool QuitRequested;          // a quit was requested and confirmed
extern int QuitExitValue;           // what the program returns after a quit
extern bool HostHasAccurateDelays;  // result of the start-up delay test
extern int VblSlowdown;             // multiplier of the host frame duration, 1-8
extern uint32_t ExitAfterVbls;      // exit after this many frames of the run's count; 0 = never
extern uint32_t RunVblCount;        // frames (and lines that put the frame back) since ExitAfterVbls was set
extern uint32_t PacedVblCount;      // frames paced since the last speed report
extern uint32_t SpeedStartTicks;    // ticks when the fast-forward measurement started; 0 = none
extern float LastMeasuredSpeed;     // frames per second of the previous report

// Start-up requests filled by the command line
extern bool RestoreSnapshotAtStart; // --memstate given
extern bool RestoreAutoSaveAtStart; // restore the auto-save snapshot
extern bool RecordAviAtStart;       // --avirecord

// The whole program: start-up, the emulation, shut-down; returns the exit value.
int Main_Program(int argc, char **argv);
// The exit value of a run whose shut-down could not save everything (floppy
// changes, NVRAM, auto-save snapshot), or that could not write a file it was
// asked for (a debugger statesave, an AVI recording), when the quit asked
// for 0.
constexpr int MAIN_EXIT_NOT_SAVED = 1;
// A file of this run that could not be written whole: `message` says so
// again at the end of the shut-down, and the run ends with
// MAIN_EXIT_NOT_SAVED.
void Main_NoteNotSaved(const std::string &message);

// Run-state changes
bool Main_Pause(bool visualize);
bool Main_Resume();
// The program's quit request (the quit shortcut, the window's close, the
// dialogs' Quit buttons, the debugger, the guest): by the configuration in
// force (under the settings, the one they keep while they edit), the
// auto-save and the quit, or the quit question, or the quit at once. A
// request while the question is up (the window's close) is its answer
// "quit"; one while a quit is under way changes only the exit value. Under
// a dialog the quit is taken at once all the same (its question comes
// over the dialog, whose run goes on after a No); the dialogs then end,
// and the auto-save waits until they have gone.
void Main_AskQuit(int exit_value);
struct HostEvent;
// A quit of the host (the window's close, a signal) that a dialog's event
// loop took: the program takes it at once, as its own event loop would
// (the close by Main_AskQuit, a signal without a question). True when the
// program now ends; false when the user declined the quit question.
bool Main_TakeHostQuit(const HostEvent &event);
// Where the emulation may not reach its next frame's event poll (between
// remote lines, after a snapshot restore): a signal that ended the program
// meanwhile starts its quit now, or waits behind the shortcuts given
// before it. True when a quit is under way or waits so.
bool Main_QuitIfEnding();
void Main_SetExitAfterVbls(int n);
// Runs the machine from where it stands until `vbls` more frames have been
// counted (the count of --run-vbls, restarted here), then returns with that
// count's quit undone and the emulation paused; the next call goes on from
// there. Returns the frames counted, short of `vbls` only when another quit
// ended the run. For the programs that drive the machine themselves.
uint32_t Main_RunVbls(int vbls);
bool Main_SetSlowdown(int factor);

// Frame pacing and host events
extern int64_t NextVblDueMicros;   // host time (us) at which the current frame should end; 0 before the first
extern bool IgnoreNextMouseMotion; // drop the motion that warping the host pointer causes
extern int MouseRemainderX;        // host motion not yet passed on because of the zoom
extern int MouseRemainderY;
void Main_PaceVbl();
// The program's part of the end of a frame of the machine (its end-of-frame
// handler calls it): the shortcut the user asked for with the host events
// held behind it, the pacing with the
// count of --run-vbls, the host events.
void Main_EndFrame();
// A guest's call to the emulator itself (its XBIOS Dbmsg, Scrdmp and
// remote-control calls, a Native Features call, a debugger entry it caused)
// takes host time and none of the machine's: no frame ends in it, nothing
// paces, and the count of --run-vbls goes on only by the machine's frames,
// and by one for each remote line that put the machine's frame back (a
// reset, a snapshot restored) after the first since the machine's last
// frame, so that a guest's loop of restores still ends at the count.
// What answers the host comes on inside the call: its events are taken
// once a frame's worth of host time has passed since they were last
// taken, and a quit (a window close, Alt+Q, a signal) ends the guest's
// remote text after its line, whatever shortcut waits. What else the user
// asks for through a shortcut acts once the call has returned, between two
// instructions, as at a frame's end (Main_TakeUserRequests), and the host
// events after it wait for it there, a quit among them; so does the
// auto-save of a quit taken in the call. While a Main_GuestCall lives the machine is in
// such a call; each reset and restore tells Main_FramePositionLost, and
// each line of a remote text ends with Main_EndRemoteLine, outside the
// remote control's rules.
class Main_GuestCall {
public:
	Main_GuestCall();
	~Main_GuestCall();
	Main_GuestCall(const Main_GuestCall &) = delete;
	Main_GuestCall &operator=(const Main_GuestCall &) = delete;
};
void Main_FramePositionLost();
void Main_EndRemoteLine();
// Between two instructions (the CPU's service of SPCFLAG_HOST): the
// auto-save of a quit, a debugger entry that arose inside the instruction,
// and the shortcut that a guest's call held back with the host events
// that came after it.
void Main_TakeUserRequests();
// The host time that the pacing gives one frame of the running machine:
// the frame's emulated length at the video's current rate, times the
// slow-down factor.
int64_t Main_PacedFrameMicros();
void Main_PollHostEvents();
void Main_WarpMouse(int x, int y, bool force);
void Main_SetWindowTitle(const char *title);
void Main_IconifyWindow();

// The video's nominal VBL rate (50, 60 or 71 Hz, initially 50) and its
// current frame-skip count, held here until the video holds them.
void Main_SetVideoVblRate(int rate);
int Main_GetVideoVblRate();
void Main_SetVideoFrameSkips(int count);
int Main_GetVideoFrameSkips();
