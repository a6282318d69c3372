// The host screen of a benchmark: the default configuration, the headless
// display, the host surface of the ST's default mode.
#pragma once

#include "configuration.h"
#include "host/hostdisplay.h"
#include "video/resolution.h"
#include "video/screen.h"

inline void Bench_StartScreen()
{
	Configuration_SetDefaults();
	HostDisplay_UseHeadless();
	Resolution_Init();
	Screen_Init();
}
