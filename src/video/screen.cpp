// Host screen. Until the display is built frames are not converted.
#include "video/screen.h"

FrameCopyRecord FrameCopy;
int LeftBorderPixels = 0;
int RightBorderPixels = 0;

void Screen_Draw() {}
