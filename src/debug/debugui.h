// The debugger console: command list, line dispatch, quoted expressions and
// command files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Why the console was entered
enum DebuggerReason { REASON_CPU_EXCEPTION = 1, REASON_DSP_EXCEPTION, REASON_CPU_BREAKPOINT,
                      REASON_DSP_BREAKPOINT, REASON_CPU_STEPS, REASON_DSP_STEPS, REASON_PROGRAM,
                      REASON_USER };

// Results of a command
enum DebugCmdResult { DebugCmd_Leave = 0, DebugCmd_Repeat = 1, DebugCmd_Done = 2 };

struct DebuggerCommand {
	int (*handler)(int argc, char *argv[]);
	const char *long_name;
	const char *short_name;
	const char *help;
	const char *usage;
	bool no_split;
	char *(*completer)(const char *text, int state) = nullptr; // readline generator; none: file names
};

// Register dumps, memory dumps and disassembly go here (standard error by default)
extern FILE *DebuggerOutputFile;
// The exceptions that enter the console (EXCEPT_* bits; --debug toggles them)
extern uint32_t ExceptionDebugFlags;
// Whether a remote line made the last change of them (--debug or
// --debug-except): their entries are then the guest's
extern bool ExceptionDebugByGuest;

// Enters the console. `by_guest`: the guest caused the entry (a step, a
// breakpoint or an option a remote line set, its own call for the console):
// what the entry writes before the console reads its first line counts for
// the budget of the guest's entries (Control_GuestEntryOutput). The user's
// own entries, and every line the user gives the console, print in full.
void DebugUI(DebuggerReason reason, bool by_guest = false);
// An entry that arises inside an instruction (a guest's call for the
// console, an exception the debugger watches): the console opens once the
// instruction is done, before the next one, so that what the user does
// there (a restore, a reset, a change of the machine, its CPU or memory)
// acts on a machine between two instructions, as at a frame's end. The
// first of several such entries in one instruction is the one entered.
void DebugUI_EnterAfterInstruction(DebuggerReason reason, bool by_guest);
// The entry asked for above, if any (between two instructions)
void DebugUI_EnterDeferred();
void DebugUI_Init();
// Closes the `logfile` file at the end of the run
void DebugUI_UnInit();
// Flushes what a command wrote to DebuggerOutputFile; a log file that could
// not take it is said, once, and fails the run at its end.
void DebugUI_FlushOutput();
bool DebugUI_SetParseFile(const char *path);
// Runs the --parse file, once, on the machine the run starts with: after
// the start-up restore of a snapshot, whose breakpoint file would otherwise
// replace the breakpoints it sets.
void DebugUI_RunParseFile();
bool DebugUI_RunCommandLine(const char *line);
bool DebugUI_RunCommandFile(const char *path, bool reinit);
// Whether a command file runs in its own folder, the working folder until
// it ends (relative names in it are taken from there).
bool DebugUI_InCommandFileFolder();
int DebugUI_DispatchLine(const char *line);
// The line with each quoted expression replaced by "$value"; null after an error
char *DebugUI_ExpandQuotes(const char *line);
int DebugUI_PrintCmdHelp(const char *name);
// Readline generator over a word list: the next word that starts with
// `text` (case ignored), a new copy; state 0 starts at the first word.
char *DebugUI_CompleteFromList(const char *const *words, size_t count, const char *text, int state);
template <size_t N>
char *DebugUI_CompleteFromList(const char *const (&words)[N], const char *text, int state)
{
	return DebugUI_CompleteFromList(words, N, text, state);
}
// Readline generator over the command long names (case matters)
char *DebugUI_CompleteCommandName(const char *text, int state);
// Readline's completion of `text`, which starts at `start` of the line
// being edited: command names, the last result, symbols in a quoted
// expression, else the command's own completer (null: file names)
char **DebugUI_CompleteLine(const char *text, int start, int end);
// True once the program was told to end (a signal, pending or taken, or
// any quit under way): long output stops, and the console and command
// files end, so that the shut-down can run.
bool DebugUI_Interrupted();
// Between pages of a long listing: prints the prompt and reads a whole line
// from a terminal; false for "q" (or the input's end). Input that is not a
// terminal is never read as an answer: the listing goes on.
bool DebugUI_AskToContinue(const char *prompt);
// A file the debugger writes (its log, the profiler's loop file): a regular
// file only, made or emptied, opened without waiting; null after a message.
FILE *DebugUI_OpenOutputFile(const char *path);
void DebugUI_CheckException(int vector, unsigned long pc);
// The instruction history's mark of a debugger entry (the history joins here)
void DebugUI_HistoryMark(DebuggerReason reason);
// The breakpoints kept beside a memory snapshot (its name with ".debug"):
// written with the snapshot; a restore replaces the breakpoints with them
void DebugUI_SnapshotBreakpoints(const char *snapshot, bool save);
