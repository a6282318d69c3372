// ST/STE/TT video timing: frames, scanlines, end-of-line events, borders,
// the screen address and the palette, as the devices and the frame
// converter see them.
#pragma once

#include <cstdint>

// Beam position
extern int32_t nHBL;                  // current scanline of the frame
extern int32_t VblCounter;            // emulated frames since the last machine reset
extern int32_t VideoDisplayStartLine; // first displayed scanline of this frame
extern int32_t VideoDisplayEndLine;   // end (exclusive) of the displayed scanlines
void Video_GetBeamPosition(int *frame_cycles, int *line, int *line_cycle);

// Timer B input (the end of each display line)
extern int32_t TB_pos;                // timer-B position within the line
extern int32_t TimerBEventArmCycle;   // video counter when timer B entered event-count mode; -1 at frame start
int Video_GetTimerBPosition(int line);
void Video_ScheduleTimerB(int line, int write_line_cycle, int position);

// What the frame converter reads of each shown line
extern uint32_t LineFlagWords[280];         // palette registers written (bits 0-15), resolution (16-17), valid (18)
extern uint16_t LinePaletteTable[280][16];  // colour register values written during each shown line
extern uint32_t FrameBorderFlags;           // top/bottom border removal of the current frame
extern uint8_t *ScreenCopyCursor;           // where the next shown line is copied in the frame copy
