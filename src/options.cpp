// Placeholder bodies; being implemented.
#include "options.h"

bool Options_Parse(int, const char *const[]) { return true; }
void Options_ShowUsage(const char *, const char *) {}
int Options_NoParachuteFlag() { return 0; }
