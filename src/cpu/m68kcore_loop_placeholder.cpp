// Placeholder bodies; being implemented.
#include "cpu/m68kcore.h"

bool Init680x0() { return true; }
