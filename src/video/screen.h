// Host screen: the frame copy that the video fills and the ST/STE frame
// conversion that turns it into host pixels.
#pragma once

#include <cstdint>

// The emulated screen of one frame as the video copied it, and what the
// converter kept of the last converted frame.
struct FrameCopyRecord {
	uint16_t LinePalettes[280][16]; // palette of each shown line as last converted
	uint32_t LineFlags[280];        // each line's LineFlagWords entry as last converted
	uint8_t *CurrentCopy;           // screen copy filled during this frame (307200 bytes)
	uint8_t *PreviousCopy;          // screen copy of the last presented frame
	uint32_t SavedBorderFlags;      // FrameBorderFlags of the last converted frame
	bool FullUpdate;                // redraw every line at the next conversion
};
extern FrameCopyRecord FrameCopy;

extern int LeftBorderPixels;  // host pixels of left border kept in each frame-copy line: 0, 16, 32 or 48
extern int RightBorderPixels; // the same for the right border

void Screen_Draw(); // once per shown frame: convert the frame copy and present it
