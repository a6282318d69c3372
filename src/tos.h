// TOS image loading and patching: reads the ROM image at every cold reset,
// checks it, fits the emulated machine to it, places and patches it, sets the
// TOS system variables, and serves the virtual desktop INF file that makes
// the desktop start an autostart program.
#pragma once

#include <cstdint>
#include <cstdio>

// The loaded image, kept for the rest of the system
extern uint16_t TosImageVersion; // version word of the header (0x0206 is 2.06), 0 until loaded
extern uint32_t TosImageAddress; // 0xFC0000 or 0xE00000 for a ROM, the RAM address of a RAM TOS
extern uint32_t TosImageSize;    // bytes of the image, without a RAM TOS header
extern bool TosImageIsEmuTos;    // the header carries the "ETOS" mark at offset 0x2C
extern bool TosImageIsRamTos;    // the file is a RAM TOS (starts with 0x46FC2700)
extern bool TosImageLoaded;      // the last load succeeded
// Drives the emulator knows of: A: and B:, then what the hard-disk
// partitions and the GEMDOS host drives add (kept in snapshots)
extern int DriveCount;
// Whether `pc` lies in the loaded image, its start and end address included:
// bus errors raised by the ROM's own hardware probes are not reported.
inline bool TOS_ImageHolds(uint32_t pc)
{
	return pc >= TosImageAddress && uint64_t{pc} <= uint64_t{TosImageAddress} + TosImageSize;
}

// Whether an extended VDI resolution is active, for the loader, the system
// variables and the cartridge: the configured mode, which the video's
// VdiMode takes over when the configuration is applied with a reset.
bool TOS_ExtVdiActive();

// Loading at a cold reset: 0, -1 when the file cannot be read, -2 when it is
// not a valid TOS image (the memory map is then left as it was).
int TOS_LoadImage();
void TOS_MemorySnapShot_Capture(bool save);

// Autostart: the program named on the command line, and the virtual INF
// file that the GEMDOS layer serves to the desktop in place of the host's.
void TOS_SetAutostartProgram(const char *path);   // null or "" clears it
FILE *TOS_MatchAutostartFile(const char *name);  // the file when name is its INF name, else null
bool TOS_CloseAutostartFile(FILE *file);         // false unless file is the autostart file
// The GEMDOS layer hands TOS an open of `name` on `drive`, which is no host
// drive: when that is the INF name while the autostart file waits, the user
// is told (once per boot) that a desktop file there keeps the program from
// being started.
void TOS_NoteDesktopFileOnTosDrive(const char *name, int drive);
