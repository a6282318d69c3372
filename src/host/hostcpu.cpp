#include "host/hostcpu.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

const char *const HOST_CPU_UNSUPPORTED =
	"Dovrin needs a processor with the LAHF instruction in 64-bit mode; this one has not.\n";

bool HostCpu_Supported()
{
#if defined(__x86_64__)
	// Extended feature leaf: ECX bit 0 is LAHF/SAHF in 64-bit mode.
	unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
	if (!__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
		return false;
	return (ecx & 1) != 0;
#else
	return true;
#endif
}
