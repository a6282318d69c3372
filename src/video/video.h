// ST/STE/TT video timing: frames, scanlines, end-of-line events, borders,
// the screen address and the palette, as the devices and the frame
// converter see them. The beam model's own records are in video/videostate.h.
#pragma once

#include <cstdint>
#include <cstdio>

// Beam position
extern int32_t nHBL;                  // current scanline of the frame
extern int32_t VblCounter;            // emulated frames since the last machine reset
extern int32_t VideoDisplayStartLine; // first displayed scanline of this frame
extern int32_t VideoDisplayEndLine;   // end (exclusive) of the displayed scanlines
void Video_GetBeamPosition(int *frame_cycles, int *line, int *line_cycle);
void Video_ConvertBeamPosition(int frame_cycles, int *line, int *line_cycle);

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

// The Spectrum 512 colour-change log, replayed by the ST/STE frame
// converter inside each line of a frame with many palette writes. The
// converter owns the colours: `line_colours` are the 16 host pixels of the
// line being converted (rewritten in place), `colour_to_host` maps a 12-bit
// colour register value to a host pixel. `first_line` is the first frame-copy
// line it converts, `skip_bytes` the bytes it skips at each line's start.
bool Spec512_IsActive();
void Spec512_StartReplay(uint32_t *line_colours, const uint32_t *colour_to_host, int first_line);
void Spec512_StartLineReplay(int skip_bytes);
void Spec512_ReplayStep();
void Spec512_EndLineReplay();

// Monitor: a monochrome monitor shows high resolution only
extern bool MonoMonitor;
extern bool VdiMode;     // the extended VDI screen is on (set when the configuration is applied with a reset)

// Timing sets
void Video_InitTimings();
void Video_SetSystemTimings(int machine, int wakestate);
const char *Video_GetTimingSetName();

// Frames and lines
void Video_StartFrame();
void Video_StartLine();
void Video_ResetLineCursors();

// Scheduler events (end of frame, scanline, end of display line)
void Video_VblHandler();
void Video_HblHandler();
void Video_EndLineHandler();
void Video_StartInterrupts(int lateness);

// Reset, snapshot, debugger
void Video_Reset();
void Video_ResetShifterRegs();
void Video_Snapshot(bool save);
void Video_Info(FILE *out);

// I/O registers
void Video_WriteSync();
void Video_ReadSync();
void Video_WriteShiftMode();
void Video_ReadShiftMode();
void Video_WriteScreenBase();
void Video_ReadScreenBaseLow();
void Video_ReadScreenCounter();
void Video_WriteScreenCounter();
void Video_ReadLineWidth();
void Video_WriteLineWidth();
void Video_ReadHorScroll64();
void Video_ReadHorScroll65();
void Video_WriteHorScroll64();
void Video_WriteHorScroll65();
// The bits a colour register keeps: 3 of each colour on the ST and Mega ST,
// 4 on the later machines.
uint16_t Video_PaletteMask();
void Video_WriteColor0();
void Video_WriteColor1();
void Video_WriteColor2();
void Video_WriteColor3();
void Video_WriteColor4();
void Video_WriteColor5();
void Video_WriteColor6();
void Video_WriteColor7();
void Video_WriteColor8();
void Video_WriteColor9();
void Video_WriteColor10();
void Video_WriteColor11();
void Video_WriteColor12();
void Video_WriteColor13();
void Video_WriteColor14();
void Video_WriteColor15();
void Video_ReadColor0();
void Video_ReadColor1();
void Video_ReadColor2();
void Video_ReadColor3();
void Video_ReadColor4();
void Video_ReadColor5();
void Video_ReadColor6();
void Video_ReadColor7();
void Video_ReadColor8();
void Video_ReadColor9();
void Video_ReadColor10();
void Video_ReadColor11();
void Video_ReadColor12();
void Video_ReadColor13();
void Video_ReadColor14();
void Video_ReadColor15();
