// Machine reset, in the fixed order of the devices. Each device schedules
// its first events during its own reset call, after the scheduler has been
// emptied; events due at the same time fire in the order of their slot ids,
// not in the order of these calls.
#include "reset.h"

#include "cartridge.h"
#include "configuration.h"
#include "cycint.h"
#include "m68000.h"
#include "main.h"
#include "tos.h"
#include "video/video.h"

int Reset_ColdBoot()
{
	// Main_WarpMouse(width / 2, height / 2, false) with the host surface's size joins here with the screen
	// Floppy_SetBootDrive joins here
	const int result = TOS_LoadImage();
	if (result != 0)
		return result;
	Cartridge_Load();
	Cartridge_InstallHooks();
	// The TOS loader may have changed the machine.
	Video_SetSystemTimings(Config.System.nModelType, Config.System.VideoTiming);
	return Reset_Machine(true);
}

int Reset_WarmBoot() { return Reset_Machine(false); }

int Reset_Machine(bool cold)
{
	CycInt_Clear();
	// MFP_Reset joins here
	Video_Reset();
	// VDI_Reset, NVRAM_Reset and GemDOS_Reset join here
	// FDC_Reset(true) joins here on a cold reset; a warm reset keeps the floppy controller's state
	// Floppy_Reset joins here (both kinds of reset)
	// HDC_Reset joins here on the TT and Falcon, then DSP_Reset and Crossbar_Reset(cold) on the Falcon
	// DmaSnd_Reset(cold) joins here on every machine but the Falcon
	// PSG_Reset and Sound_Reset join here
	// ACIA_Reset of both ACIAs and IKBD_Reset(cold) join here
	// Videl_Reset (Falcon without VDI mode) or Screen_Reset joins here
	M68000_Reset(cold);
	// DebugCpu_UpdateActive and DebugDsp_UpdateActive join here
	// MIDI_Reset joins here
	Video_StartInterrupts(0);
	return 0;
}
