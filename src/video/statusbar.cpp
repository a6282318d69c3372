// Status bar. Messages and lights are accepted and not shown until the
// status bar is built.
#include "video/statusbar.h"

void Statusbar_AddMessage(const char *, int) {}
void Statusbar_SetFloppyLed(int, DriveLedState) {}
void Statusbar_EnableHDLed(DriveLedState) {}
