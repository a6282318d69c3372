// Placeholder bodies; being implemented.
#include "cpu/m68k.h"
#include "cpu/cpuconfig.h"

CpuRegFile regs;
CpuCondCodes regflags;
CpuConfig current_cpu_config;
CpuConfig pending_cpu_config;
