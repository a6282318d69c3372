// The debugger's CPU symbol table: names and addresses, from an nm-style
// text file or a program's DRI/GST symbol table, and loaded by itself for
// the last program started from a GEMDOS drive.
#pragma once

#include <cstdint>

constexpr uint32_t SYMTYPE_TEXT = 1, SYMTYPE_DATA = 2, SYMTYPE_BSS = 4, SYMTYPE_ALL = 7;

bool Symbols_GetCpuAddress(uint32_t type_mask, const char *name, uint32_t *address);
const char *Symbols_GetByCpuAddress(uint32_t address);
int Symbols_CpuCount();
// Position in the address order, or -1
int Symbols_GetCpuAddressIndex(uint32_t address);
// The DSP's table, from `dspsymbols` (addresses up to $FFFF)
bool Symbols_GetDspAddress(uint32_t type_mask, const char *name, uint32_t *address);
const char *Symbols_GetByDspAddress(uint32_t address);
int Symbols_DspCount();
int Symbols_GetDspAddressIndex(uint32_t address);
char *Symbols_MatchDspAddress(const char *text, int state);
char *Symbols_MatchDspCodeAddress(const char *text, int state);
char *Symbols_MatchDspDataAddress(const char *text, int state);
char *Symbols_MatchCpuAddress(const char *text, int state);
char *Symbols_MatchCpuCodeAddress(const char *text, int state); // TEXT symbols
char *Symbols_MatchCpuDataAddress(const char *text, int state); // DATA and BSS symbols
// Completion of the commands' words: "addr", "free", "name", "prg"
char *Symbols_MatchCommand(const char *text, int state);
// The `symbols` and `dspsymbols` commands (argv[0] tells which)
int Symbols_Command(int argc, char *argv[]);
extern const char Symbols_Usage[]; // the usage text both commands share

// The GEMDOS drive: the first file opened after a program start, and the
// program's end (and the drive's reset)
void Symbols_ProgramStarted(const char *path);
void Symbols_ProgramEnded();
// At each console entry: the recorded program's symbols, tried once
void Symbols_LoadCurrentProgram();
