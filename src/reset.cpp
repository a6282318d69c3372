// Machine reset, in the fixed order of the devices. Each device schedules
// its first events during its own reset call, after the scheduler has been
// emptied; events due at the same time fire in the order of their slot ids,
// not in the order of these calls.
#include "reset.h"

#include "cartridge.h"
#include "configuration.h"
#include "cycint.h"
#include "log.h"
#include "debug/debugcpu.h"
#include "debug/debugdsp.h"
#include "gui/control.h"
#include "m68000.h"
#include "main.h"
#include "sound/crossbar.h"
#include "sound/psg.h"
#include "sound/sound.h"
#include "tos.h"
#include "io/acia.h"
#include "io/ikbd.h"
#include "dsp/dsp.h"
#include "io/mfp.h"
#include "io/midi.h"
#include "io/nvram.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/hdc.h"
#include "storage/gemdos.h"
#include "video/screen.h"
#include "sound/dmasnd.h"
#include "video/video.h"
#include "video/vdi.h"
#include "video/videl.h"

int Reset_ColdBoot()
{
	if (HostScreen.Surface)
		Main_WarpMouse(HostScreen.Surface->w / 2, HostScreen.Surface->h / 2, false);
	Floppy_SetBootDrive(); // the TOS loader writes it into the system variables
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
	// The diagnostics a guest repeats are counted again from here, after a
	// reset the user asked for: a guest's remote line that resets or
	// restores the machine in a loop would start every count afresh.
	if (!Control_RemoteActive())
		Log_ResetThrottles();
	Main_FramePositionLost();
	CycInt_Clear();
	MFP_Reset();
	Video_Reset();
	VDI_Reset();
	NVRAM_Reset();
	GemDOS_Reset();
	if (cold)
		FDC_Reset(true); // a warm reset keeps the floppy controller's state
	Floppy_Reset();
	if (Config.System.nModelType == MACHINE_TT || Config.System.nModelType == MACHINE_FALCON)
		HDC_Reset();
	if (Config.System.nModelType == MACHINE_FALCON) {
		DSP_Reset();
		Crossbar_Reset(cold);
	}
	else
		DmaSnd_Reset(cold);
	PSG_Reset();
	Sound_Reset();
	ACIA_Reset(AciaArray);
	IKBD_Reset(cold);
	if (Config.System.nModelType == MACHINE_FALCON && !Config.Screen.bUseExtVdiResolutions)
		Videl_Reset();
	else
		Screen_Reset();
	M68000_Reset(cold);
	DebugCpu_UpdateActive();
	DebugDsp_UpdateActive();
	MIDI_Reset();
	Video_StartInterrupts(0);
	return 0;
}
