// The debugger console: command list, line dispatch, quoted expressions and
// command files.
#pragma once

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

void DebugUI(DebuggerReason reason);
void DebugUI_Init();
bool DebugUI_SetParseFile(const char *path);
bool DebugUI_RunCommandLine(const char *line);
bool DebugUI_RunCommandFile(const char *path, bool reinit);
int DebugUI_DispatchLine(const char *line);
// The line with each quoted expression replaced by "$value"; null after an error
char *DebugUI_ExpandQuotes(const char *line);
int DebugUI_PrintCmdHelp(const char *name);
void DebugUI_CheckException(int vector, unsigned long pc);
// The instruction history's mark of a debugger entry (the history joins here)
void DebugUI_HistoryMark(DebuggerReason reason);
// The breakpoints kept beside a memory snapshot (its name with ".debug"):
// written with the snapshot; a restore replaces the breakpoints with them
void DebugUI_SnapshotBreakpoints(const char *snapshot, bool save);
