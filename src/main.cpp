// Placeholder bodies; being implemented.
#include "main.h"

bool EmulationActive = true;
bool QuitRequested = false;
int QuitExitValue = 0;
bool HostHasAccurateDelays = false;
int VblSlowdown = 1;
uint32_t ExitAfterVbls = 0;
uint32_t PacedVblCount = 0;
uint32_t SpeedStartTicks = 0;
float LastMeasuredSpeed = 0;
bool RestoreSnapshotAtStart = false;
bool RestoreAutoSaveAtStart = false;
bool RecordAviAtStart = false;

int Main_Program(int, char **) { return 0; }
bool Main_Pause(bool) { return false; }
bool Main_Resume() { return false; }
void Main_AskQuit(int) {}
void Main_SetExitAfterVbls(int) {}
bool Main_SetSlowdown(int) { return false; }
void Main_PaceVbl() {}
void Main_PollHostEvents() {}
void Main_WarpMouse(int, int, bool) {}
void Main_SetWindowTitle(const char *) {}
