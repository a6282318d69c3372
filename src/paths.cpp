// Placeholder bodies; being implemented.
#include "paths.h"


void Paths_Init(const char *program) {}
const char * Paths_GetWorkingDir() { return nullptr; }
const char * Paths_GetUserHome() { return nullptr; }
const char * Paths_GetUserConfigDir() { return nullptr; }
const char * Paths_GetDataDir() { return nullptr; }
