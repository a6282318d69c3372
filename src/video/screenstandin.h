// Stand-in frame copy of the stand-in frame event: the picture the shifter's
// registers describe, copied whole once per frame until the video's
// scanline copy fills the frame copy line by line.
#pragma once

#include <cstdint>

// The screen base the guest last wrote ($ff8201, $ff8203, STE $ff820d).
uint32_t Screen_StandInScreenBase();
// Fills the current frame copy, LineFlagWords and LinePaletteTable row 0.
void Screen_FillStandInFrameCopy();
