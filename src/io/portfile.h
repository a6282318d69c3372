// Host files of the machine's ports (MIDI, RS232): raw bytes, unbuffered.
#pragma once

#include <cstdio>

// Opens a port's input without waiting for a writer (a FIFO opens at once)
// and without buffering, so File_InputAvailable tells whether a byte is
// there. "stdin" gives the standard input. Null on failure.
FILE *PortFile_OpenInput(const char *path);
// Opens a port's output ("wb"; "stdout" and "stderr" give the standard
// streams), unbuffered. Null on failure.
FILE *PortFile_OpenOutput(const char *path);
