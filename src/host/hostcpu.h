// What the emulator needs of the host's processor beyond its compiler's
// baseline.
#pragma once

// False when the CPU core's condition codes cannot run on this processor:
// on x86-64 they read the host's flags with LAHF, which a few of the very
// first x86-64 processors lack in 64-bit mode. Always true elsewhere.
bool HostCpu_Supported();

// The message for a processor HostCpu_Supported refuses
extern const char *const HOST_CPU_UNSUPPORTED;
