// Placeholder bodies; being implemented.
#include "configuration.h"

ConfigParams Config;
char UserConfigFilePath[FILE_PATH_MAX];

void Configuration_SetDefaults() {}
void Configuration_ApplySettings(bool reset) {}
void Configuration_LoadFile(const char *path) {}
void Configuration_SaveFile(const char *path) {}
void Configuration_MemorySnapShot_Capture(bool save) {}
