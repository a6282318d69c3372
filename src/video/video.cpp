// Video timing. Until the beam model is built the beam stands at the top
// of the frame and timer B never counts.
#include "video/video.h"

int32_t nHBL = 0;
int32_t VblCounter = 0;
int32_t VideoDisplayStartLine = 0;
int32_t VideoDisplayEndLine = 0;
int32_t TB_pos = 400;
int32_t TimerBEventArmCycle = -1;
uint32_t LineFlagWords[280];
uint16_t LinePaletteTable[280][16];
uint32_t FrameBorderFlags = 0;
uint8_t *ScreenCopyCursor = nullptr;

void Video_GetBeamPosition(int *frame_cycles, int *line, int *line_cycle)
{
	*frame_cycles = 0;
	*line = 0;
	*line_cycle = 0;
}

int Video_GetTimerBPosition(int) { return 400; }
void Video_ScheduleTimerB(int, int, int) {}
