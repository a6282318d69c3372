// The cartridge ROM area at 0xFA0000-0xFBFFFF: a cartridge image from a
// file, or the emulator's own built-in program that serves the host
// directory drives, the extended VDI resolution and the OS-call tracing,
// and the hook opcodes that program executes.
#pragma once

#include <cstdint>

// The area
constexpr uint32_t CARTRIDGE_START = 0xFA0000;
constexpr uint32_t CARTRIDGE_SIZE = 0x20000; // 128 KB

// 1 when the last Cartridge_Load placed the built-in program, else 0
extern int CartridgeUseBuiltin;

// Cold reset: fill the area (the TOS image must be loaded first, its
// version decides), then enter the hook opcodes into the handler table.
void Cartridge_Load();
void Cartridge_InstallHooks();
