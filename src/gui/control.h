// Remote control: text commands a guest program sends through XBIOS 255 to
// change options, run debugger commands and shortcuts, simulate mouse and key
// events, change file paths, switch devices and pause or continue.
#pragma once

#include <cstdarg>
#include <string>

// Runs the commands, one per line; the text is copied, not changed.
void Control_ProcessCommands(const char *text);
// Mode 1 switches the named device (printer, rs232, midi) on, 0 off, 2 over.
bool Control_SetDevice(const char *name, int mode);

// A guest reaches the host only through what the user shared with the
// machine: its GEMDOS host folder. While the commands of a remote text run
// (and what they run in turn: options, debugger commands and their files),
// the options and debugger commands ask these before they touch the host.
// Outside a remote text both answer true.
bool Control_RemoteActive();
// While one lives, the rules of a remote text hold: a file the guest may
// have written (a snapshot's breakpoint file in the shared folder) runs
// with no more reach than the guest's own lines.
struct Control_RemoteText {
	Control_RemoteText();
	~Control_RemoteText();
	Control_RemoteText(const Control_RemoteText &) = delete;
	Control_RemoteText &operator=(const Control_RemoteText &) = delete;
};
// A debugger entry the guest caused (a step, a breakpoint or an exception
// option a remote line set, the guest's own call for the console) comes
// later, from the CPU or DSP loop, outside any remote text. While one lives
// with `guest` set, what the debugger writes (the entry's position, its
// disassembly and prompt, a breakpoint's hit lines) passes through one byte
// budget of all such entries, which only the user's own reset refills; once
// spent, one line says so and the entries go on in silence. Nested ones
// count once; with `guest` clear it does nothing (the user's own entry).
class Control_GuestEntryOutput {
public:
	explicit Control_GuestEntryOutput(bool guest = true);
	~Control_GuestEntryOutput();
	Control_GuestEntryOutput(const Control_GuestEntryOutput &) = delete;
	Control_GuestEntryOutput &operator=(const Control_GuestEntryOutput &) = delete;

private:
	bool guest_;
};
// A line a debugger entry writes before its console (an exception's, a
// Dbmsg call's): the user's on standard error as always; the guest's, which
// a guest can make again and again, through the log (its level and file)
// under the same budget as the guest's entries.
void Control_EntryLine(bool by_guest, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Whether a remote line's path is read only, or may be written (a file
// made, changed or renamed, an image the machine writes back).
enum class RemoteUse { Read, Write };
// True when `path` names an entry below the shared host folder (an existing
// one as it resolves, a new one by its folder), and for a `use` that writes
// the folder is not write-protected; otherwise the refusal of `what` is
// logged and the answer is false (also for a name that resolves to one too
// long for a FILE_PATH_MAX field). A name taken gets `resolved` (when given)
// set to the absolute name it resolves to, the name to store and open: a
// relative one would mean another file once the working folder changes (a
// command file's `parse` moves it). Outside a remote text it is `path`.
// The folder of a name taken is opened from then on only by a way from the
// shared folder without links (HostFs_ConfineName): a link that takes a
// folder's place later is not followed out.
bool Control_RemotePathShared(const char *what, const char *path, RemoteUse use, std::string *resolved = nullptr);
// The same rule for what the guest asks of the host outside a remote text
// too (its XBIOS Scrdmp): the same answer, the refusal logged only when
// `say` is set.
bool Control_GuestPathShared(const char *what, const char *path, RemoteUse use, std::string *resolved, bool say);
// Whether the screenshots, numbered files of the working folder, would land
// in the shared folder (and it is not write-protected), by the rule above.
bool Control_GuestScreenshotShared(const char *what, bool say);
// The same for a configured name (a FILE_PATH_MAX field) that a remote line
// makes the machine use, as a shortcut's or a device's default file: taken,
// the field holds the name it resolves to.
bool Control_RemoteFieldShared(const char *what, char *field, RemoteUse use);
// After a remote text's options were parsed over `before`: a device they
// switch on (printer, rs232, midi) has every file in the shared folder,
// its other file too (--midi-in opens the MIDI output as well); otherwise
// the refusal is logged and the answer is false.
struct ConfigParams;
bool Control_RemoteDevicesShared(const ConfigParams &before);
// `what` is never done for a remote text: logs its refusal, with `why`,
// and gives false.
bool Control_RemoteAllows(const char *what, const char *why);

// What a remote line writes about itself: its echo (the words it runs), and
// the error that fails it (the line's result is then false, and the lines
// after it in the text do not run). A guest's loop of one line writes them
// under throttles of the log. Outside a remote text both go to standard
// error as they are: the debugger's and the options' errors to the user.
void Control_RemoteEcho(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Control_RemoteError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A line a component writes on standard error for the user (the machine's
// start-up lines), which a remote line's reset, restore or option makes it
// write again: then under the remote control's throttle of its messages.
void Control_RemoteNote(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A line of the log (Log_Print, Log_AlertDlg, the CPU core's) while a remote
// text runs, under the remote control's throttles: errors and warnings with
// its errors, an error failing the line, the other levels with its other
// messages. True when it was written.
bool Control_RemoteVLog(int level, const char *format, va_list args);
