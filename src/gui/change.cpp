// Applying a changed configuration: the components whose settings differ are
// shut down while the old settings are in force, the new record is installed,
// then they start again in a fixed order and the machine is cold-reset when
// the change alters what the machine is.
#include "gui/change.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "iomem.h"
#include "log.h"
#include "main.h"
#include "memorysnapshot.h"
#include "options.h"
#include "reset.h"
#include "gui/control.h"
#include "gui/dlgalert.h"
#include "io/keymap.h"
#include "io/midi.h"
#include "io/printer.h"
#include "io/rs232.h"
#include "sound/audio.h"
#include "sound/sound.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "storage/hdc.h"
#include "storage/ide.h"
#include "video/screen.h"
#include "video/statusbar.h"

namespace {

bool Differ(const char *a, const char *b) { return strcmp(a, b) != 0; }

// An ACSI device counts as changed when its use flag differs, or when it is
// used and its file differs (in_both: used in both records, else in the new).
bool AcsiChanged(const ConfigParams &o, const ConfigParams &n, bool in_both)
{
	// The result answers one question for all units together, so a change to a single device makes
	// the caller shut down and start ACSI as a whole.
	for (int i = 0; i < MAX_ACSI_DEVS; i++) {
		const ConfigDiskDevice &a = o.Acsi[i], &b = n.Acsi[i];
		if (a.bUseDevice != b.bUseDevice)
			return true;
		// The use flags are equal from here on, so a new file name for a device that is switched
		// off in both records is no change.
		if (b.bUseDevice && (!in_both || a.bUseDevice) && Differ(a.sDeviceFile, b.sDeviceFile))
			return true;
	}
	return false;
}

// A directory name edited while the directory drive is off is no change either; it counts once the
// new record uses it. Of the directory list, entry 0 is compared.
bool GemdosChanged(const ConfigParams &o, const ConfigParams &n)
{
	return o.HardDisk.nGemdosDrive != n.HardDisk.nGemdosDrive ||
	       o.HardDisk.bUseHardDiskDirectory != n.HardDisk.bUseHardDiskDirectory ||
	       (n.HardDisk.bUseHardDiskDirectory && Differ(o.HardDisk.szHardDiskDirectory[0], n.HardDisk.szHardDiskDirectory[0]));
}

} // namespace

// The test is not symmetric, so the old record must come first. The blitter counts when the new
// model is MACHINE_ST, and the DSP when the new type is DSP_TYPE_EMU and the old one was not:
// turning emulation on gives true, turning it off does not by itself. Printer, RS232, sound and
// floppy settings are absent, so Change_ApplyConfiguration restarts those without a reset.
bool Change_FieldsDiffer(const ConfigParams &o, const ConfigParams &n)
{
	const ConfigHardDisk &oh = o.HardDisk, &nh = n.HardDisk;
	const ConfigSystem &os = o.System, &ns = n.System;
	return Differ(o.Rom.szTosImageFileName, n.Rom.szTosImageFileName) || AcsiChanged(o, n, true) ||
	       oh.bUseIdeMasterHardDiskImage != nh.bUseIdeMasterHardDiskImage ||
	       Differ(oh.szIdeMasterHardDiskImage, nh.szIdeMasterHardDiskImage) ||
	       oh.bUseIdeSlaveHardDiskImage != nh.bUseIdeSlaveHardDiskImage ||
	       Differ(oh.szIdeSlaveHardDiskImage, nh.szIdeSlaveHardDiskImage) || oh.nGemdosDrive != nh.nGemdosDrive ||
	       oh.bUseHardDiskDirectory != nh.bUseHardDiskDirectory ||
	       (nh.bUseHardDiskDirectory && Differ(oh.szHardDiskDirectory[0], nh.szHardDiskDirectory[0])) ||
	       os.nModelType != ns.nModelType || (ns.nModelType == MACHINE_ST && os.bBlitter != ns.bBlitter) ||
	       (ns.nDSPType == DSP_TYPE_EMU && os.nDSPType != DSP_TYPE_EMU) || os.nCpuLevel != ns.nCpuLevel ||
	       os.bAddressSpace24 != ns.bAddressSpace24 || os.bCompatibleCpu != ns.bCompatibleCpu ||
	       os.bCycleExactCpu != ns.bCycleExactCpu || os.bMMU != ns.bMMU || os.n_FPUType != ns.n_FPUType ||
	       o.Memory.nTTRamSize != n.Memory.nTTRamSize || o.Memory.nMemorySize != n.Memory.nMemorySize ||
	       o.Midi.bEnableMidi != n.Midi.bEnableMidi;
}

bool Change_NeedsReset(const ConfigParams &o, const ConfigParams &n)
{
	const ConfigScreen &a = o.Screen, &b = n.Screen;
	// Switching between two colour monitors passes without a reset, except when the new model is a
	// Falcon; going to or from mono always needs one.
	if (a.nMonitorType != b.nMonitorType &&
	    (n.System.nModelType == MACHINE_FALCON || a.nMonitorType == MONITOR_TYPE_MONO || b.nMonitorType == MONITOR_TYPE_MONO))
		return true;
	if (a.bUseExtVdiResolutions != b.bUseExtVdiResolutions)
		return true;
	// Both records agree on bUseExtVdiResolutions here, so a size or colour depth changed while
	// the extended resolutions are off is ignored.
	if (b.bUseExtVdiResolutions &&
	    (a.nVdiWidth != b.nVdiWidth || a.nVdiHeight != b.nVdiHeight || a.nVdiColors != b.nVdiColors))
		return true;
	return Change_FieldsDiffer(o, n);
}

void Change_ApplyConfiguration(const ConfigParams &old_in, const ConfigParams &new_in, bool force_reset)
{
	// Both records are copied first: either may be the live one.
	const ConfigParams o = old_in, n = new_in;
	// Decided before anything is shut down, from the copies, as the choice steers mode_change,
	// Configuration_ApplySettings and the cold boot at the end.
	const bool reset = force_reset || Change_NeedsReset(o, n);
	const ConfigScreen &os = o.Screen, &ns = n.Screen;
	// False whenever a reset is due: then Reset_ColdBoot runs and Screen_ModeChanged is not
	// called.
	const bool mode_change = !reset && (os.nForceBpp != ns.nForceBpp || os.bAspectCorrect != ns.bAspectCorrect ||
	                                    os.nMaxWidth != ns.nMaxWidth || os.nMaxHeight != ns.nMaxHeight ||
	                                    os.bAllowOverscan != ns.bAllowOverscan || os.bShowStatusbar != ns.bShowStatusbar);

	// Kept in a flag because the restart further down must match this shut-down; the same holds
	// for gemdos, acsi, the IDE pair, iomem and midi.
	const bool printer = o.Printer.bEnablePrinting != n.Printer.bEnablePrinting ||
	                     Differ(o.Printer.szPrintToFileName, n.Printer.szPrintToFileName);
	if (printer)
		Printer_UnInit();
	if (o.RS232.bEnableRS232 != n.RS232.bEnableRS232 || Differ(o.RS232.szOutFileName, n.RS232.szOutFileName) ||
	    Differ(o.RS232.szInFileName, n.RS232.szInFileName))
		RS232_UnInit();
	// A device left closed needs no flag: the restart looks at AudioDeviceOpen. Sound going from
	// off to on at the same frequency skips this block and is still opened below.
	if (!n.Sound.bEnableSound || o.Sound.nPlaybackFreq != n.Sound.nPlaybackFreq) {
		if (Sound_IsRecording())
			Sound_StopRecording();
		Audio_UnInit();
	}
	const ConfigFloppy &of = o.DiskImage, &nf = n.DiskImage;
	const bool drive_a = Differ(of.szDiskAFileName, nf.szDiskAFileName) || Differ(of.szDiskAZipPath, nf.szDiskAZipPath);
	const bool drive_b = Differ(of.szDiskBFileName, nf.szDiskBFileName) || Differ(of.szDiskBZipPath, nf.szDiskBZipPath);
	if (of.EnableDriveA != nf.EnableDriveA)
		FDC_EnableDrive(0, nf.EnableDriveA);
	if (of.EnableDriveB != nf.EnableDriveB)
		FDC_EnableDrive(1, nf.EnableDriveB);
	if (of.DriveA_NumberOfHeads != nf.DriveA_NumberOfHeads)
		FDC_SetDriveHeads(0, nf.DriveA_NumberOfHeads);
	if (of.DriveB_NumberOfHeads != nf.DriveB_NumberOfHeads)
		FDC_SetDriveHeads(1, nf.DriveB_NumberOfHeads);
	const bool gemdos = GemdosChanged(o, n);
	if (gemdos)
		GemDOS_UnInitDrives();
	// The Falcon leaves the ACSI images closed: a change to or from it
	// attaches or closes them.
	const bool acsi = AcsiChanged(o, n, false) ||
	                  (o.System.nModelType == MACHINE_FALCON) != (n.System.nModelType == MACHINE_FALCON);
	if (acsi)
		HDC_UnInit();
	const ConfigHardDisk &oh = o.HardDisk, &nh = n.HardDisk;
	// Master and slave share one IDE_UnInit and one IDE_Init, so replacing the master's image also
	// closes and reopens an unchanged slave.
	const bool ide_master = oh.bUseIdeMasterHardDiskImage != nh.bUseIdeMasterHardDiskImage ||
	                        (nh.bUseIdeMasterHardDiskImage && Differ(oh.szIdeMasterHardDiskImage, nh.szIdeMasterHardDiskImage));
	const bool ide_slave = oh.bUseIdeSlaveHardDiskImage != nh.bUseIdeSlaveHardDiskImage ||
	                       (nh.bUseIdeSlaveHardDiskImage && Differ(oh.szIdeSlaveHardDiskImage, nh.szIdeSlaveHardDiskImage));
	if (ide_master || ide_slave)
		IDE_UnInit();
	// Wider than the reset test: a DSP going from emulated to another type restarts IoMem although
	// Change_NeedsReset does not ask for a reset on that account.
	const bool iomem = o.System.bBlitter != n.System.bBlitter || o.System.nDSPType != n.System.nDSPType ||
	                   o.System.nModelType != n.System.nModelType;
	if (iomem)
		IoMem_UnInit();
	// The enable flag also forces a reset through Change_FieldsDiffer, while a new file name alone
	// just reopens the ports.
	const bool midi = o.Midi.bEnableMidi != n.Midi.bEnableMidi ||
	                  (n.Midi.bEnableMidi && (Differ(o.Midi.sMidiOutFileName, n.Midi.sMidiOutFileName) ||
	                                          Differ(o.Midi.sMidiInFileName, n.Midi.sMidiInFileName)));
	if (midi)
		MIDI_UnInit();

	// The start calls below read Config as well as n, so it must hold the new record before the
	// first of them. When Change_ApplyCommandLine is the caller, Config already has these values.
	Config = n;
	Configuration_ApplySettings(reset);
	// The log's thresholds, read once at start-up, take a level changed
	// now at once. Only a changed one: the debugger console holds the alert
	// level at fatal while it runs, and an unrelated change keeps that.
	if (o.Log.nTextLogLevel != n.Log.nTextLogLevel)
		Log_SetTextLevel(n.Log.nTextLogLevel, Control_RemoteActive());
	if (o.Log.nAlertDlgLogLevel != n.Log.nAlertDlgLogLevel)
		Log_SetAlertLevel(n.Log.nAlertDlgLogLevel);

	if (Config.Keyboard.nKeymapType == KEYMAP_LOADED)
		Keymap_LoadRemapFile(Config.Keyboard.szMappingFileName);
	if (acsi)
		HDC_Init();
	if ((ide_master || ide_slave) && (nh.bUseIdeMasterHardDiskImage || nh.bUseIdeSlaveHardDiskImage))
		IDE_Init();
	if (drive_a)
		Floppy_InsertDiskIntoDrive(0);
	if (drive_b)
		Floppy_InsertDiskIntoDrive(1);
	if (gemdos && nh.bUseHardDiskDirectory)
		GemDOS_InitDrives();
	if (Config.Sound.bEnableSound && !AudioDeviceOpen)
		Audio_Init();
	// Tested on the new setting alone, so RS232_Init is also called when the port was enabled
	// before and nothing about it changed.
	if (Config.RS232.bEnableRS232)
		RS232_Init();
	if (iomem)
		IoMem_Init();
	if (printer)
		Printer_Init();
	if (midi)
		MIDI_Init();
	if (mode_change)
		Screen_ModeChanged(true);
	// Comes after the devices have been started again, so the machine boots with the new set
	// attached.
	if (reset)
		Reset_ColdBoot();
	// Compared with the state of the host window, not with the old record, which may not match it.
	if (HostScreen.FullScreen && !Config.Screen.bFullScreen)
		Screen_LeaveFullScreen();
	else if (!HostScreen.FullScreen && Config.Screen.bFullScreen)
		Screen_EnterFullScreen();
	Statusbar_UpdateInfo();
}

void Change_RestoreGivenSnapshot()
{
	if (!RestoreSnapshotAtStart)
		return;
	// Cleared before the restore, so one request leads to one restore.
	RestoreSnapshotAtStart = false;
	MemorySnapShot_RestoreFile(Config.Memory.szMemoryCaptureFileName, true);
}

// Options_Parse writes straight into Config, so `saved` is both the old record for the comparison
// and the way back. Each path after Main_Pause reaches Main_Resume.
bool Change_ApplyCommandLine(int argc, const char *const argv[])
{
	Main_Pause(false);
	const ConfigParams saved = Config;
	// Without a full-screen option on the line, the window then stays in the mode it is in.
	Config.Screen.bFullScreen = HostScreen.FullScreen;
	bool applied = false;
	if (Options_Parse(argc, argv) && Control_RemoteDevicesShared(saved)) {
		// The question appears when a reset is needed and the alert level in force before the
		// parse is above 0. At level 0 or below, a new memory size, for example, is applied and
		// the machine reset without asking.
		if (!Change_NeedsReset(saved, Config) || saved.Log.nAlertDlgLogLevel <= 0 ||
		    DlgAlert_Query("The emulated system must be reset to apply these changes. "
		                   "Apply changes now and reset the emulator?")) {
			Change_ApplyConfiguration(saved, Config, false);
			// Has to follow the apply, whose cold boot would otherwise reset the restored machine.
			Change_RestoreGivenSnapshot();
			applied = true;
		}
	}
	// A parse that fails midway may already have changed some settings, so the whole record is put
	// back.
	if (!applied)
		Config = saved;
	// Drops the request of a line that was not applied; a later command would otherwise load that
	// snapshot.
	RestoreSnapshotAtStart = false;
	Main_Resume();
	return applied;
}

bool Change_ApplyCommandText(char *text)
{
	// Split in place: a blank after a backslash loses the backslash and stays
	// in its word; any other blank ends the word.
	std::vector<const char *> args{"dovrin"};
	// Each step writes at most one character for each one it reads, so `out` cannot overtake `p`.
	char *out = text;
	bool in_word = false;
	for (char *p = text; *p; p++) {
		// A backslash before anything but a blank, or at the end of the text, is kept as an
		// ordinary character.
		if (*p == '\\' && p[1] && isspace(static_cast<unsigned char>(p[1]))) {
			if (!in_word)
				args.push_back(out);
			in_word = true;
			*out++ = *++p;
		} else if (isspace(static_cast<unsigned char>(*p))) {
			// In a run of blanks the first ends the word and the rest write nothing, so no empty
			// words arise.
			if (in_word)
				*out++ = '\0';
			in_word = false;
		} else {
			if (!in_word)
				args.push_back(out);
			in_word = true;
			*out++ = *p;
		}
	}
	*out = '\0';
	// The program name in args[0] is left out of the count and added back for argc below.
	const int words = static_cast<int>(args.size()) - 1;
	if (words == 0)
		return false;
	Control_RemoteEcho("Command line with '%d' arguments:\n", words);
	for (int i = 1; i <= words; i++)
		Control_RemoteEcho("- '%s'\n", args[i]);
	// Ends the list as in main's argv, outside argc. data() is taken after this last push_back,
	// which may move the array.
	args.push_back(nullptr);
	return Change_ApplyCommandLine(words + 1, args.data());
}
