// The system and CPU dialogs: machine type, video timing, DSP, chips, CPU
// type, clock, FPU and CPU modes. Each runs once; any result ends it and
// writes its groups back.
#include "gui/dialogs.h"

#include "configuration.h"
#include "gui/sdlgui.h"

namespace {

// The shortcut characters have to be unique within the dialog, which is why some underscores stand
// in the middle of a word: "Meg_a ST" takes A and "Me_ga STE" takes G, as S, T and E are used by
// other machines.
char SystemTitle[] = "System options", MachineText[] = "Machine type:", St[] = "_ST", MegaSt[] = "Meg_a ST",
     Ste[] = "ST_E", MegaSte[] = "Me_ga STE", Tt[] = "_TT", Falcon[] = "_Falcon", TimingText[] = "Video timing:",
     Random[] = "_Random", Ws1[] = "Wakestate_1", Ws2[] = "Wakestate_2", Ws3[] = "Wakestate_3",
     Ws4[] = "Wakestate_4", DspText[] = "Falcon DSP:", DspNone[] = "_None", DspDummy[] = "Dumm_y",
     DspFull[] = "Ful_l", BlitterText[] = "_Blitter in ST mode", TimerDText[] = "Patch Timer-_D",
     FastBootText[] = "Boot faster by _patching TOS & sysvars", BackText[] = "Back to main menu";

// The three radio groups are separated by box and text rows. Without these, ActivateObject would
// treat neighbouring groups as one and clear the choice in the others. The toggles have no
// SG_EXIT, so they can be changed freely before the button at the bottom ends the run.
DialogObject SystemDialog[] = {
	{SGBOX, 0, 0, 0, 0, 50, 18, nullptr, 0},
	{SGTEXT, 0, 0, 18, 1, 14, 1, SystemTitle, 0},
	{SGBOX, 0, 0, 2, 3, 15, 8, nullptr, 0},
	{SGTEXT, 0, 0, 3, 3, 13, 1, MachineText, 0},
	{SGRADIOBUT, 0, 0, 3, 5, 4, 1, St, 0},
	{SGRADIOBUT, 0, 0, 3, 6, 9, 1, MegaSt, 0},
	{SGRADIOBUT, 0, 0, 3, 7, 5, 1, Ste, 0},
	{SGRADIOBUT, 0, 0, 3, 8, 10, 1, MegaSte, 0},
	{SGRADIOBUT, 0, 0, 3, 9, 4, 1, Tt, 0},
	{SGRADIOBUT, 0, 0, 3, 10, 8, 1, Falcon, 0},
	{SGBOX, 0, 0, 18, 3, 15, 8, nullptr, 0},
	{SGTEXT, 0, 0, 19, 3, 13, 1, TimingText, 0},
	{SGRADIOBUT, 0, 0, 19, 5, 8, 1, Random, 0},
	{SGRADIOBUT, 0, 0, 19, 6, 12, 1, Ws1, 0},
	{SGRADIOBUT, 0, 0, 19, 7, 12, 1, Ws2, 0},
	{SGRADIOBUT, 0, 0, 19, 8, 12, 1, Ws3, 0},
	{SGRADIOBUT, 0, 0, 19, 9, 12, 1, Ws4, 0},
	{SGBOX, 0, 0, 34, 3, 14, 8, nullptr, 0},
	{SGTEXT, 0, 0, 35, 3, 12, 1, DspText, 0},
	{SGRADIOBUT, 0, 0, 35, 5, 6, 1, DspNone, 0},
	{SGRADIOBUT, 0, 0, 35, 6, 7, 1, DspDummy, 0},
	{SGRADIOBUT, 0, 0, 35, 7, 6, 1, DspFull, 0},
	{SGCHECKBOX, 0, 0, 3, 12, 20, 1, BlitterText, 0},
	{SGCHECKBOX, 0, 0, 3, 13, 15, 1, TimerDText, 0},
	{SGCHECKBOX, 0, 0, 3, 14, 39, 1, FastBootText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 16, 16, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Row indices into SystemDialog. MODEL covers rows 4 to 9, TIMING rows 12 to 16 and DSP rows 19 to
// 21; the counts 6, 5 and 3 are given where the groups are read and set.
enum { MODEL = 4, TIMING = 12, DSP = 19, BLITTER = 22, TIMERD = 23, FASTBOOT = 24 };

// Labels without an underscore, such as "68060" and "68881", have no shortcut: the digits that
// would suit them are taken by other labels of this dialog. These buttons are reached with the
// mouse or by moving the focus.
char CpuTitle[] = "CPU options", CpuTypeText[] = "CPU type", C68000[] = "680_00", C68010[] = "680_10",
     C68020[] = "680_20", C68030[] = "680_30", C68040[] = "680_40", C68060[] = "68060", ClockText[] = "CPU clock",
     Mhz8[] = " _8 Mhz", Mhz16[] = "1_6 Mhz", Mhz32[] = "32 _Mhz", FpuText[] = "FPU", FpuNone[] = "N_one",
     Fpu68881[] = "68881", Fpu68882[] = "68882", FpuInternal[] = "_internal", ParamsText[] = "CPU parameters",
     PrefetchText[] = "Prefetc_h mode, slower", CycleText[] = "Cycle e_xact, slower", MmuText[] = "MM_U emulation",
     Addr24Text[] = "24 bits add_ressing";

// Same layout as the system dialog: three radio groups, each under its own box and title, then
// independent check boxes. Prefetch, cycle exact, MMU and addressing are single switches, and
// choosing one does not alter another here.
DialogObject CpuDialog[] = {
	{SGBOX, 0, 0, 0, 0, 46, 23, nullptr, 0},
	{SGTEXT, 0, 0, 17, 1, 14, 1, CpuTitle, 0},
	{SGBOX, 0, 0, 2, 3, 13, 9, nullptr, 0},
	{SGTEXT, 0, 0, 3, 3, 8, 1, CpuTypeText, 0},
	{SGRADIOBUT, 0, 0, 3, 5, 7, 1, C68000, 0},
	{SGRADIOBUT, 0, 0, 3, 6, 7, 1, C68010, 0},
	{SGRADIOBUT, 0, 0, 3, 7, 7, 1, C68020, 0},
	{SGRADIOBUT, 0, 0, 3, 8, 7, 1, C68030, 0},
	{SGRADIOBUT, 0, 0, 3, 9, 7, 1, C68040, 0},
	{SGRADIOBUT, 0, 0, 3, 10, 7, 1, C68060, 0},
	{SGBOX, 0, 0, 16, 3, 13, 9, nullptr, 0},
	{SGTEXT, 0, 0, 17, 3, 15, 1, ClockText, 0},
	{SGRADIOBUT, 0, 0, 17, 5, 8, 1, Mhz8, 0},
	{SGRADIOBUT, 0, 0, 17, 6, 8, 1, Mhz16, 0},
	{SGRADIOBUT, 0, 0, 17, 7, 8, 1, Mhz32, 0},
	{SGBOX, 0, 0, 30, 3, 14, 9, nullptr, 0},
	{SGTEXT, 0, 0, 31, 3, 11, 1, FpuText, 0},
	{SGRADIOBUT, 0, 0, 31, 5, 6, 1, FpuNone, 0},
	{SGRADIOBUT, 0, 0, 31, 6, 7, 1, Fpu68881, 0},
	{SGRADIOBUT, 0, 0, 31, 7, 7, 1, Fpu68882, 0},
	{SGRADIOBUT, 0, 0, 31, 8, 10, 1, FpuInternal, 0},
	{SGBOX, 0, 0, 2, 13, 42, 7, nullptr, 0},
	{SGTEXT, 0, 0, 3, 13, 11, 1, ParamsText, 0},
	{SGCHECKBOX, 0, 0, 3, 15, 23, 1, PrefetchText, 0},
	{SGCHECKBOX, 0, 0, 3, 16, 21, 1, CycleText, 0},
	{SGCHECKBOX, 0, 0, 3, 17, 15, 1, MmuText, 0},
	{SGCHECKBOX, 0, 0, 3, 18, 20, 1, Addr24Text, 0},
	{SGBUTTON, SG_DEFAULT, 0, 13, 21, 19, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Row indices into CpuDialog. CPU_LEVEL covers rows 4 to 9, CPU_CLOCK rows 12 to 14 and FPU rows
// 17 to 20.
enum { CPU_LEVEL = 4, CPU_CLOCK = 12, FPU = 17, PREFETCH = 23, CYCLE = 24, MMU = 25, ADDR24 = 26 };

} // namespace

void DlgSystem_Show()
{
	DialogObject *d = SystemDialog;
	ConfigSystem &s = Config.System;
	SDLGUI_CenterDialog(d);
	// The machine type and the video timing are stored as the position of their button, so the
	// order of the rows in the table has to follow the numbering of the configured values.
	Dialog_SetRadio(d, MODEL, 6, s.nModelType);
	Dialog_SetRadio(d, TIMING, 5, s.VideoTiming);
	// The DSP type is translated by name instead of by position. A value that is neither none nor
	// dummy selects the third button.
	Dialog_SetRadio(d, DSP, 3, s.nDSPType == DSP_TYPE_NONE ? 0 : s.nDSPType == DSP_TYPE_DUMMY ? 1 : 2);
	Dialog_SetCheck(d, BLITTER, s.bBlitter);
	Dialog_SetCheck(d, TIMERD, s.bPatchTimerD);
	Dialog_SetCheck(d, FASTBOOT, s.bFastBoot);

	// The result is not looked at: the button, a quit and an error all lead to the write-back. If
	// the dialog could not be shown, the states read below are those set above.
	SDLGUI_DoDialog(d, nullptr, false);

	// The old value is kept when no button of the group is selected; the timing below follows the
	// same rule.
	if (const int model = Dialog_GetRadio(d, MODEL, 6); model >= 0)
		s.nModelType = model;
	if (const int timing = Dialog_GetRadio(d, TIMING, 5); timing >= 0)
		s.VideoTiming = timing;
	const int dsp = Dialog_GetRadio(d, DSP, 3);
	// The reverse of the translation above. A missing selection counts as the third button and
	// gives DSP_TYPE_EMU.
	s.nDSPType = dsp == 0 ? DSP_TYPE_NONE : dsp == 1 ? DSP_TYPE_DUMMY : DSP_TYPE_EMU;
	s.bBlitter = Dialog_GetCheck(d, BLITTER);
	s.bPatchTimerD = Dialog_GetCheck(d, TIMERD);
	s.bFastBoot = Dialog_GetCheck(d, FASTBOOT);
}

void DlgCpu_Show()
{
	DialogObject *d = CpuDialog;
	ConfigSystem &s = Config.System;
	SDLGUI_CenterDialog(d);
	Dialog_SetRadio(d, CPU_LEVEL, 6, s.nCpuLevel);
	// The clock is stored in MHz, not as a position. A value other than 32 or 16 selects the 8 MHz
	// button, and the write-back then stores 8.
	Dialog_SetRadio(d, CPU_CLOCK, 3, s.nCpuFreq == 32 ? 2 : s.nCpuFreq == 16 ? 1 : 0);
	// An FPU type that is not one of the three named here is shown as the internal one and is
	// stored as FPU_CPU on leaving.
	Dialog_SetRadio(d, FPU, 4,
			s.n_FPUType == FPU_NONE    ? 0
			: s.n_FPUType == FPU_68881 ? 1
			: s.n_FPUType == FPU_68882 ? 2
						   : 3);
	Dialog_SetCheck(d, PREFETCH, s.bCompatibleCpu);
	Dialog_SetCheck(d, CYCLE, s.bCycleExactCpu);
	Dialog_SetCheck(d, MMU, s.bMMU);
	Dialog_SetCheck(d, ADDR24, s.bAddressSpace24);

	SDLGUI_DoDialog(d, nullptr, false);

	// The position in the group is the level itself: the fourth button, "68030", stores 3.
	if (const int level = Dialog_GetRadio(d, CPU_LEVEL, 6); level >= 0)
		s.nCpuLevel = level;
	const int clock = Dialog_GetRadio(d, CPU_CLOCK, 3);
	// No selection gives 8 here, just as an unlisted clock was shown as 8 MHz above.
	s.nCpuFreq = clock == 2 ? 32 : clock == 1 ? 16 : 8;
	const int fpu = Dialog_GetRadio(d, FPU, 4);
	s.n_FPUType = fpu == 0 ? FPU_NONE : fpu == 1 ? FPU_68881 : fpu == 2 ? FPU_68882 : FPU_CPU;
	s.bCompatibleCpu = Dialog_GetCheck(d, PREFETCH);
	s.bCycleExactCpu = Dialog_GetCheck(d, CYCLE);
	s.bMMU = Dialog_GetCheck(d, MMU);
	s.bAddressSpace24 = Dialog_GetCheck(d, ADDR24);
}
