// The instruction history: a ring of the addresses of the last executed
// instructions, marked with the reason when the debugger is entered.
#pragma once

#include <cstdint>
#include <cstdio>

// Tracking mode bits
constexpr int HISTORY_TRACK_CPU = 1;
constexpr int HISTORY_TRACK_DSP = 2;

int History_TrackMode();
void History_AddCpu();
void History_AddDsp();
void History_Mark(int reason);
// Prints the last `count` items (all when 0) oldest first; the count chosen
int History_Show(uint32_t count, FILE *file);
// The `history` command
int History_Command(int argc, char *argv[]);
// Completion of its words: "cpu", "dsp", "off", "save"
char *History_Match(const char *text, int state);
