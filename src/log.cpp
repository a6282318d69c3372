// Placeholder bodies; being implemented.
#include "log.h"

int TextLogLevel = 3;
int AlertDlgLogLevel = 0;
FILE *LogFile = nullptr;
FILE *TraceFile = nullptr;
uint64_t TraceFlags = 0;

void Log_SetDefaults() {}
bool Log_Init() { return {}; }
void Log_UnInit() {}
int Log_SetAlertLevel(int level) { return {}; }
void Log_Print(int level, const char *format, ...) {}
void Log_AlertDlg(int level, const char *format, ...) {}
void core_log_printf(const char *format, ...) {}
int Log_ParseLevel(const char *name) { return {}; }
const char * Log_OptionFlags(const char *list) { return nullptr; }
const char * Log_ParseExceptionFlags(const char *list) { return nullptr; }
char * Log_MatchTrace(const char *text, int state) { return nullptr; }
