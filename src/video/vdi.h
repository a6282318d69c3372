// The extended VDI screen: GEM on a screen of a size no Atari video hardware
// offers. The frame events draw the screen memory at that size through the
// generic converter; the operating system is made to believe in it by three
// patches: the Line-A variables at start-up, the results of the VDI calls
// that open a workstation, and the resolution field of the GEM desktop
// files on the host-folder drive C:. Also the interception of TRAP #2 with
// the tracing of VDI and AES calls, and the "vdi" and "aes" info subjects.
#pragma once

#include <cstdint>
#include <cstdio>

// The screen (set by VDI_SetResolution; the video reads it)
extern int VDIPlanes; // bit-planes: 1, 2 or 4
extern int VDIWidth;  // pixels
extern int VDIHeight; // lines
extern int VDIRes;    // the ST resolution of that depth: 2 for 1 plane, 1 for 2, 0 for 4

// TRAP #2 calls are offered to VDI_TrapTwoEntry (VDI mode or VDI/AES
// tracing); once on, it stays on.
extern bool bVdiAesIntercept;

// Size and depth: colour type 0 = 2 colours, 1 = 4, 2 = 16; the size is
// held at about 300 KB of screen and fitted to the VDI's steps, and the
// desktop files of drive C: are patched.
void VDI_SetResolution(int colour_type, int width, int height);
// Creates \DESKTOP.INF and \NEWDESK.INF on a host-folder drive C: when
// missing and sets their "#E" line's resolution digit.
void VDI_FixDesktopInf();
// Turns on the TRAP #2 interception.
void VDI_EnableIntercept();

// The patches
void VDI_SetLineABase(uint32_t base);
// Once TOS has set its palette (at boot, and at the screen's open
// workstation): the 4-colour screen's black pen shows black.
void VDI_SetFourColourBlack();
void VDI_PatchLineAVars(uint32_t base);
void VDI_PatchOpenWorkstation();

// TRAP #2 (D0 the call kind, D1 the parameter block): traces the call;
// true when its results must be patched on return.
bool VDI_TrapTwoEntry();
// The saved return address of an intercepted call (0: none pending).
extern uint32_t VdiReturnAddress;
// Machine reset: a pending return address is dropped.
void VDI_Reset();

// Draws the VDI screen from the frame's screen base into the host surface.
void VDI_RenderFrame();

// Debugger info subjects "aes" and "vdi" (argument not 0: the opcode names)
void VDI_InfoAes(FILE *out, uint32_t arg);
void VDI_InfoVdi(FILE *out, uint32_t arg);
