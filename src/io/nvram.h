// TT and Falcon NVRAM: the battery-backed clock and configuration RAM
// (64 registers in the layout of an MC146818), reached through an index
// register at $FF8961 and a data register at $FF8963. The 50 RAM bytes
// persist between runs in "dovrin.nvram" in the user's folder.
#pragma once

#include <cstdint>

constexpr int NVRAM_SIZE = 64;
constexpr int NVRAM_RAM_START = 14;              // first checksummed RAM byte
constexpr int NVRAM_FILE_SIZE = NVRAM_SIZE - NVRAM_RAM_START; // bytes 14-63

// Start-up, shut-down, machine reset
void NVRAM_Load();
bool NVRAM_Save(); // false when this run's NVRAM could not be written to its file
void NVRAM_Reset();

// Register handlers
void NVRAM_ReadIndex();
void NVRAM_WriteIndex();
void NVRAM_ReadData();
void NVRAM_WriteData();

// The image and the file it lives in, for tests and the settings
extern uint8_t NvramImage[NVRAM_SIZE];
extern char NvramPath[260]; // empty: the NVRAM lives in memory only
