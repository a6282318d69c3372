// Machine reset, in the fixed order of the devices. Each device schedules
// its first events during its own reset call, after the scheduler has been
// emptied; events due at the same time fire in the order of their slot ids,
// not in the order of these calls.
#include "reset.h"

#include "cartridge.h"
#include "cycint.h"
#include "m68000.h"
#include "main.h"
#include "tos.h"
#include "storage/fdc.h"
#include "storage/floppy.h"

int Reset_ColdBoot()
{
	// Main_WarpMouse(width / 2, height / 2, false) with the host surface's size joins here with the screen
	Floppy_SetBootDrive(); // the TOS loader writes it into the system variables
	const int result = TOS_LoadImage();
	if (result != 0)
		return result;
	Cartridge_Load();
	Cartridge_InstallHooks();
	// Video_SetSystemTimings(nModelType, VideoTiming) joins here: the TOS loader may have changed the machine
	return Reset_Machine(true);
}

int Reset_WarmBoot() { return Reset_Machine(false); }

int Reset_Machine(bool cold)
{
	CycInt_Clear();
	// MFP_Reset, Video_Reset, VDI_Reset, NVRAM_Reset and GemDOS_Reset join here
	if (cold)
		FDC_Reset(true); // a warm reset keeps the floppy controller's state
	Floppy_Reset();
	// HDC_Reset joins here on the TT and Falcon, then DSP_Reset and Crossbar_Reset(cold) on the Falcon
	// DmaSnd_Reset(cold) joins here on every machine but the Falcon
	// PSG_Reset and Sound_Reset join here
	// ACIA_Reset of both ACIAs and IKBD_Reset(cold) join here
	// Videl_Reset (Falcon without VDI mode) or Screen_Reset joins here
	M68000_Reset(cold);
	// DebugCpu_UpdateActive and DebugDsp_UpdateActive join here
	// MIDI_Reset joins here
	// Video_StartInterrupts(0) joins here: the first scanline and end-of-line events of the frame;
	// until then the stand-in frame event paces the machine and pumps the host events
	Main_StartFrameStandIn();
	return 0;
}
