// The debugger's CPU symbol table: names and addresses, from an nm-style
// text file.
#pragma once

#include <cstdint>

constexpr uint32_t SYMTYPE_TEXT = 1, SYMTYPE_DATA = 2, SYMTYPE_BSS = 4, SYMTYPE_ALL = 7;

bool Symbols_GetCpuAddress(uint32_t type_mask, const char *name, uint32_t *address);
const char *Symbols_GetByCpuAddress(uint32_t address);
int Symbols_CpuCount();
char *Symbols_MatchCpuAddress(const char *text, int state);
// The `symbols` command
int Symbols_Command(int argc, char *argv[]);
