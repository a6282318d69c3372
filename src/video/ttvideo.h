// TT video: the TT shift mode register ($ff8262), the 256-entry palette
// ($ff8400-$ff85ff) in 16 banks of 16, the ST palette window onto one bank
// ($ff8240-$ff825e), the TT modes' picture sizes and the whole-frame render
// through the generic converter.
#pragma once

// Palette state
extern bool TTPaletteSynced; // the host palette holds the current TT colours

// I/O registers
void Video_WriteTTShiftMode();
void Video_WriteTTPalette();
void Video_WriteSTPaletteOnTT();

// Picture size of the current TT mode (mode 0's for an invalid one)
void Video_GetTTResolution(int *width, int *height, int *planes);
// The TT mode the host screen's reset chooses (4, or 6 on a monochrome monitor)
void Video_SetTTResolution(int res);

// Frame
void Video_UpdateTTPalette(int planes);
void Video_RenderTTFrame();

// Reset and snapshot: the special bits cleared, or taken over from a
// restored block; either way the host palette and mode are built anew.
void Video_ResetTT();
void Video_RestoredTT();
