// The live configuration record: its built-in defaults, applying it to the
// components that keep derived state, and the configuration file, an
// INI-style text of bracketed sections and "key = value" lines described by
// one key table per section.
#include "configuration.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "clockstimings.h"
#include "debug/disasm.h"
#include "gui/control.h"
#include "host/hostfs.h"
#include "io/joy.h"
#include "io/keymap.h"
#include "log.h"
#include "m68000.h"
#include "memorysnapshot.h"
#include "main.h"
#include "paths.h"
#include "sound/audio.h"
#include "sound/crossbar.h"
#include "dsp/dsp.h"
#include "sound/sound.h"
#include "str.h"
#include "storage/fdc.h"
#include "video/video.h"
#include "video/vdi.h"

ConfigParams Config;
char UserConfigFilePath[FILE_PATH_MAX];

namespace {

// Keys of older files, read but never written: the machine number of the
// old [System] section (-1 = not given) and its real-time-clock flag, which
// told an ST from a Mega ST.
int OldMachineType = -1;
bool OldRealTimeClock = false;

// ---------------------------------------------------------------------------
// Key tables

constexpr ConfigKeyEntry BoolKey(const char *key, bool &field)
{
	return {key, ConfigValueType::Bool, &field};
}
constexpr ConfigKeyEntry IntKey(const char *key, int &field)
{
	return {key, ConfigValueType::Int, &field};
}
constexpr ConfigKeyEntry StringKey(const char *key, char (&field)[FILE_PATH_MAX])
{
	return {key, ConfigValueType::String, field};
}
constexpr ConfigKeyEntry HostKey(const char *key, int &field)
{
	return {key, ConfigValueType::Key, &field};
}
constexpr ConfigKeyEntry EndOfTable = {nullptr, ConfigValueType::Int, nullptr};

constexpr ConfigKeyEntry LogKeys[] = {
	StringKey("sLogFileName",      Config.Log.sLogFileName),
	StringKey("sTraceFileName",    Config.Log.sTraceFileName),
	IntKey   ("nExceptionDebugMask", Config.Log.nExceptionDebugMask),
	IntKey   ("nTextLogLevel",     Config.Log.nTextLogLevel),
	IntKey   ("nAlertDlgLogLevel", Config.Log.nAlertDlgLogLevel),
	BoolKey  ("bConfirmQuit",      Config.Log.bConfirmQuit),
	BoolKey  ("bNatFeats",         Config.Log.bNatFeats),
	BoolKey  ("bConsoleWindow",    Config.Log.bConsoleWindow),
	EndOfTable,
};

constexpr ConfigKeyEntry DebuggerKeys[] = {
	IntKey ("nNumberBase",    Config.Debugger.nNumberBase),
	IntKey ("nDisasmLines",   Config.Debugger.nDisasmLines),
	IntKey ("nMemdumpLines",  Config.Debugger.nMemdumpLines),
	IntKey ("nDisasmOptions", Config.Debugger.nDisasmOptions),
	BoolKey("bDisasmQel",     Config.Debugger.bDisasmQel),
	EndOfTable,
};

constexpr ConfigKeyEntry ScreenKeys[] = {
	IntKey ("nMonitorType",          Config.Screen.nMonitorType),
	IntKey ("nFrameSkips",           Config.Screen.nFrameSkips),
	BoolKey("bFullScreen",           Config.Screen.bFullScreen),
	BoolKey("bKeepResolution",       Config.Screen.bKeepResolution),
	BoolKey("bKeepResolutionST",     Config.Screen.bKeepResolutionST),
	BoolKey("bAllowOverscan",        Config.Screen.bAllowOverscan),
	IntKey ("nSpec512Threshold",     Config.Screen.nSpec512Threshold),
	IntKey ("nForceBpp",             Config.Screen.nForceBpp),
	BoolKey("bAspectCorrect",        Config.Screen.bAspectCorrect),
	BoolKey("bUseExtVdiResolutions", Config.Screen.bUseExtVdiResolutions),
	IntKey ("nVdiWidth",             Config.Screen.nVdiWidth),
	IntKey ("nVdiHeight",            Config.Screen.nVdiHeight),
	IntKey ("nVdiColors",            Config.Screen.nVdiColors),
	BoolKey("bMouseWarp",            Config.Screen.bMouseWarp),
	BoolKey("bShowStatusbar",        Config.Screen.bShowStatusbar),
	BoolKey("bShowDriveLed",         Config.Screen.bShowDriveLed),
	BoolKey("bCrop",                 Config.Screen.bCrop),
	BoolKey("bForceMax",             Config.Screen.bForceMax),
	IntKey ("nMaxWidth",             Config.Screen.nMaxWidth),
	IntKey ("nMaxHeight",            Config.Screen.nMaxHeight),
	EndOfTable,
};

using JoystickTable = std::array<ConfigKeyEntry, 10>;

constexpr JoystickTable MakeJoystickKeys(JoystickPortConfig &port)
{
	return {{
		IntKey ("nJoystickMode",      port.nJoystickMode),
		BoolKey("bEnableAutoFire",    port.bEnableAutoFire),
		BoolKey("bEnableJumpOnFire2", port.bEnableJumpOnFire2),
		IntKey ("nJoyId",             port.nJoyId),
		HostKey("kUp",                port.nKeyCodeUp),
		HostKey("kDown",              port.nKeyCodeDown),
		HostKey("kLeft",              port.nKeyCodeLeft),
		HostKey("kRight",             port.nKeyCodeRight),
		HostKey("kFire",              port.nKeyCodeFire),
		EndOfTable,
	}};
}

// Older files held the same five keys as plain key codes.
constexpr JoystickTable MakeOldJoystickKeys(JoystickPortConfig &port)
{
	return {{
		IntKey("nKeyCodeUp",    port.nKeyCodeUp),
		IntKey("nKeyCodeDown",  port.nKeyCodeDown),
		IntKey("nKeyCodeLeft",  port.nKeyCodeLeft),
		IntKey("nKeyCodeRight", port.nKeyCodeRight),
		IntKey("nKeyCodeFire",  port.nKeyCodeFire),
		EndOfTable,
	}};
}

template <typename Make>
constexpr std::array<JoystickTable, JOYSTICK_COUNT> MakeAllJoystickKeys(Make make)
{
	std::array<JoystickTable, JOYSTICK_COUNT> tables{};
	for (int port = 0; port < JOYSTICK_COUNT; port++)
		tables[port] = make(Config.Joysticks[port]);
	return tables;
}

constexpr auto JoystickKeys = MakeAllJoystickKeys(MakeJoystickKeys);
constexpr auto OldJoystickKeys = MakeAllJoystickKeys(MakeOldJoystickKeys);

constexpr ConfigKeyEntry KeyboardKeys[] = {
	BoolKey  ("bDisableKeyRepeat", Config.Keyboard.bDisableKeyRepeat),
	IntKey   ("nKeymapType",       Config.Keyboard.nKeymapType),
	StringKey("szMappingFileName", Config.Keyboard.szMappingFileName),
	EndOfTable,
};

// The shortcut keys in file order; Pause comes before Debugger in the file
// although the actions are numbered the other way round.
struct ShortcutKeyName {
	const char *key;     // current key, written as a key name
	const char *old_key; // older key, a plain key code
	ShortcutAction action;
};

constexpr ShortcutKeyName ShortcutKeyNames[SHORTCUT_KEYS] = {
	{"kOptions",     "keyOptions",     SHORTCUT_OPTIONS},
	{"kFullScreen",  "keyFullScreen",  SHORTCUT_FULLSCREEN},
	{"kMouseMode",   "keyMouseMode",   SHORTCUT_MOUSEGRAB},
	{"kColdReset",   "keyColdReset",   SHORTCUT_COLDRESET},
	{"kWarmReset",   "keyWarmReset",   SHORTCUT_WARMRESET},
	{"kScreenShot",  "keyScreenShot",  SHORTCUT_SCREENSHOT},
	{"kBossKey",     "keyBossKey",     SHORTCUT_BOSSKEY},
	{"kCursorEmu",   "keyCursorEmu",   SHORTCUT_CURSOREMU},
	{"kFastForward", "keyFastForward", SHORTCUT_FASTFORWARD},
	{"kRecAnim",     "keyRecAnim",     SHORTCUT_RECANIM},
	{"kRecSound",    "keyRecSound",    SHORTCUT_RECSOUND},
	{"kSound",       "keySound",       SHORTCUT_SOUND},
	{"kPause",       "keyPause",       SHORTCUT_PAUSE},
	{"kDebugger",    "keyDebugger",    SHORTCUT_DEBUG},
	{"kQuit",        "keyQuit",        SHORTCUT_QUIT},
	{"kLoadMem",     "keyLoadMem",     SHORTCUT_LOADMEM},
	{"kSaveMem",     "keySaveMem",     SHORTCUT_SAVEMEM},
	{"kInsertDiskA", "keyInsertDiskA", SHORTCUT_INSERTDISKA},
	{"kSwitchJoy0",  "keySwitchJoy0",  SHORTCUT_JOY_0},
	{"kSwitchJoy1",  "keySwitchJoy1",  SHORTCUT_JOY_1},
	{"kSwitchPadA",  "keySwitchPadA",  SHORTCUT_PAD_A},
	{"kSwitchPadB",  "keySwitchPadB",  SHORTCUT_PAD_B},
};

using ShortcutTable = std::array<ConfigKeyEntry, SHORTCUT_KEYS + 1>;

constexpr ShortcutTable MakeShortcutKeys(int (&keys)[SHORTCUT_KEYS], bool old)
{
	ShortcutTable table{};
	for (int i = 0; i < SHORTCUT_KEYS; i++) {
		const ShortcutKeyName &name = ShortcutKeyNames[i];
		table[i] = old ? IntKey(name.old_key, keys[name.action]) : HostKey(name.key, keys[name.action]);
	}
	table[SHORTCUT_KEYS] = EndOfTable;
	return table;
}

constexpr ShortcutTable ShortcutWithModKeys = MakeShortcutKeys(Config.Shortcut.withModifier, false);
constexpr ShortcutTable ShortcutWithoutModKeys = MakeShortcutKeys(Config.Shortcut.withoutModifier, false);
constexpr ShortcutTable OldShortcutWithModKeys = MakeShortcutKeys(Config.Shortcut.withModifier, true);
constexpr ShortcutTable OldShortcutWithoutModKeys = MakeShortcutKeys(Config.Shortcut.withoutModifier, true);

constexpr ConfigKeyEntry SoundKeys[] = {
	BoolKey  ("bEnableMicrophone",   Config.Sound.bEnableMicrophone),
	BoolKey  ("bEnableSound",        Config.Sound.bEnableSound),
	BoolKey  ("bEnableSoundSync",    Config.Sound.bEnableSoundSync),
	IntKey   ("nPlaybackFreq",       Config.Sound.nPlaybackFreq),
	IntKey   ("nSdlAudioBufferSize", Config.Sound.nSdlAudioBufferSize),
	StringKey("szYMCaptureFileName", Config.Sound.szYMCaptureFileName),
	IntKey   ("YmVolumeMixing",      Config.Sound.YmVolumeMixing),
	EndOfTable,
};

constexpr ConfigKeyEntry MemoryKeys[] = {
	IntKey   ("nMemorySize",             Config.Memory.nMemorySize),
	IntKey   ("nTTRamSize",              Config.Memory.nTTRamSize),
	BoolKey  ("bAutoSave",               Config.Memory.bAutoSave),
	StringKey("szMemoryCaptureFileName", Config.Memory.szMemoryCaptureFileName),
	StringKey("szAutoSaveFileName",      Config.Memory.szAutoSaveFileName),
	EndOfTable,
};

constexpr ConfigKeyEntry FloppyKeys[] = {
	BoolKey  ("bAutoInsertDiskB",     Config.DiskImage.bAutoInsertDiskB),
	BoolKey  ("FastFloppy",           Config.DiskImage.FastFloppy),
	BoolKey  ("EnableDriveA",         Config.DiskImage.EnableDriveA),
	IntKey   ("DriveA_NumberOfHeads", Config.DiskImage.DriveA_NumberOfHeads),
	BoolKey  ("EnableDriveB",         Config.DiskImage.EnableDriveB),
	IntKey   ("DriveB_NumberOfHeads", Config.DiskImage.DriveB_NumberOfHeads),
	IntKey   ("nWriteProtection",     Config.DiskImage.nWriteProtection),
	StringKey("szDiskAZipPath",       Config.DiskImage.szDiskAZipPath),
	StringKey("szDiskAFileName",      Config.DiskImage.szDiskAFileName),
	StringKey("szDiskBZipPath",       Config.DiskImage.szDiskBZipPath),
	StringKey("szDiskBFileName",      Config.DiskImage.szDiskBFileName),
	StringKey("szDiskImageDirectory", Config.DiskImage.szDiskImageDirectory),
	EndOfTable,
};

// ACSI device 0 is keyed here as the hard-disk image; only the first GEMDOS
// directory name is keyed.
constexpr ConfigKeyEntry HardDiskKeys[] = {
	IntKey   ("nGemdosDrive",               Config.HardDisk.nGemdosDrive),
	BoolKey  ("bBootFromHardDisk",          Config.HardDisk.bBootFromHardDisk),
	BoolKey  ("bUseHardDiskDirectory",      Config.HardDisk.bUseHardDiskDirectory),
	StringKey("szHardDiskDirectory",        Config.HardDisk.szHardDiskDirectory[0]),
	IntKey   ("nGemdosCase",                Config.HardDisk.nGemdosCase),
	IntKey   ("nWriteProtection",           Config.HardDisk.nWriteProtection),
	BoolKey  ("bFilenameConversion",        Config.HardDisk.bFilenameConversion),
	BoolKey  ("bUseHardDiskImage",          Config.Acsi[0].bUseDevice),
	StringKey("szHardDiskImage",            Config.Acsi[0].sDeviceFile),
	BoolKey  ("bUseIdeMasterHardDiskImage", Config.HardDisk.bUseIdeMasterHardDiskImage),
	BoolKey  ("bUseIdeSlaveHardDiskImage",  Config.HardDisk.bUseIdeSlaveHardDiskImage),
	StringKey("szIdeMasterHardDiskImage",   Config.HardDisk.szIdeMasterHardDiskImage),
	StringKey("szIdeSlaveHardDiskImage",    Config.HardDisk.szIdeSlaveHardDiskImage),
	EndOfTable,
};

// [ACSI] and [SCSI] key devices 1-7 (SCSI device 0 has no key).
constexpr const char *DeviceKeyNames[7][2] = {
	{"bUseDevice1", "sDeviceFile1"}, {"bUseDevice2", "sDeviceFile2"},
	{"bUseDevice3", "sDeviceFile3"}, {"bUseDevice4", "sDeviceFile4"},
	{"bUseDevice5", "sDeviceFile5"}, {"bUseDevice6", "sDeviceFile6"},
	{"bUseDevice7", "sDeviceFile7"},
};

using DeviceTable = std::array<ConfigKeyEntry, 15>;

constexpr DeviceTable MakeDeviceKeys(ConfigDiskDevice (&devices)[8])
{
	DeviceTable table{};
	for (int id = 1; id < 8; id++) {
		table[2 * id - 2] = BoolKey(DeviceKeyNames[id - 1][0], devices[id].bUseDevice);
		table[2 * id - 1] = StringKey(DeviceKeyNames[id - 1][1], devices[id].sDeviceFile);
	}
	table[14] = EndOfTable;
	return table;
}

constexpr DeviceTable AcsiKeys = MakeDeviceKeys(Config.Acsi);
constexpr DeviceTable ScsiKeys = MakeDeviceKeys(Config.Scsi);

constexpr ConfigKeyEntry RomKeys[] = {
	StringKey("szTosImageFileName",       Config.Rom.szTosImageFileName),
	BoolKey  ("bPatchTos",                Config.Rom.bPatchTos),
	StringKey("szCartridgeImageFileName", Config.Rom.szCartridgeImageFileName),
	EndOfTable,
};

constexpr ConfigKeyEntry Rs232Keys[] = {
	BoolKey  ("bEnableRS232",  Config.RS232.bEnableRS232),
	StringKey("szOutFileName", Config.RS232.szOutFileName),
	StringKey("szInFileName",  Config.RS232.szInFileName),
	EndOfTable,
};

constexpr ConfigKeyEntry PrinterKeys[] = {
	BoolKey  ("bEnablePrinting",   Config.Printer.bEnablePrinting),
	StringKey("szPrintToFileName", Config.Printer.szPrintToFileName),
	EndOfTable,
};

constexpr ConfigKeyEntry MidiKeys[] = {
	BoolKey  ("bEnableMidi",      Config.Midi.bEnableMidi),
	StringKey("sMidiInFileName",  Config.Midi.sMidiInFileName),
	StringKey("sMidiOutFileName", Config.Midi.sMidiOutFileName),
	EndOfTable,
};

constexpr ConfigKeyEntry SystemKeys[] = {
	IntKey ("nCpuLevel",       Config.System.nCpuLevel),
	IntKey ("nCpuFreq",        Config.System.nCpuFreq),
	BoolKey("bCompatibleCpu",  Config.System.bCompatibleCpu),
	IntKey ("nModelType",      Config.System.nModelType),
	BoolKey("bBlitter",        Config.System.bBlitter),
	IntKey ("nDSPType",        Config.System.nDSPType),
	BoolKey("bPatchTimerD",    Config.System.bPatchTimerD),
	BoolKey("bFastBoot",       Config.System.bFastBoot),
	BoolKey("bFastForward",    Config.System.bFastForward),
	BoolKey("bAddressSpace24", Config.System.bAddressSpace24),
	BoolKey("bCycleExactCpu",  Config.System.bCycleExactCpu),
	IntKey ("n_FPUType",       Config.System.n_FPUType),
	BoolKey("bMMU",            Config.System.bMMU),
	IntKey ("VideoTiming",     Config.System.VideoTiming),
	EndOfTable,
};

constexpr ConfigKeyEntry OldSystemKeys[] = {
	IntKey ("nMachineType",   OldMachineType),
	BoolKey("bRealTimeClock", OldRealTimeClock),
	EndOfTable,
};

constexpr ConfigKeyEntry VideoKeys[] = {
	IntKey   ("AviRecordVcodec", Config.Video.AviRecordVcodec),
	IntKey   ("AviRecordFps",    Config.Video.AviRecordFps),
	StringKey("AviRecordFile",   Config.Video.AviRecordFile),
	EndOfTable,
};

struct ConfigSection {
	const char *header;
	const ConfigKeyEntry *table;
};

// The enumerated fields and the numbers the machine set-up cannot take
// outside their range: a value read from a file outside its range (or not
// one of `only`) gives way to the default, with a warning naming the key.
struct ConfigRange {
	const char *key;
	int *field;
	int low, high;
	int fallback;                    // the default (as Configuration_SetDefaults sets it)
	int only[4];                     // when only[0] != only[1]: the values allowed
};

const ConfigRange Ranges[] = {
	{"nTextLogLevel", &Config.Log.nTextLogLevel, LOG_FATAL, LOG_DEBUG, LOG_INFO, {0, 0, 0, 0}},
	{"nAlertDlgLogLevel", &Config.Log.nAlertDlgLogLevel, LOG_FATAL, LOG_DEBUG, LOG_ERROR, {0, 0, 0, 0}},
	{"nMonitorType", &Config.Screen.nMonitorType, MONITOR_TYPE_MONO, MONITOR_TYPE_TV, MONITOR_TYPE_RGB, {0, 0, 0, 0}},
	{"nVdiColors", &Config.Screen.nVdiColors, 0, 2, 2, {0, 0, 0, 0}},
	{"nJoystickMode", &Config.Joysticks[0].nJoystickMode, JOYSTICK_DISABLED, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED, {0, 0, 0, 0}},
	{"nJoystickMode", &Config.Joysticks[1].nJoystickMode, JOYSTICK_DISABLED, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED, {0, 0, 0, 0}},
	{"nJoystickMode", &Config.Joysticks[2].nJoystickMode, JOYSTICK_DISABLED, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED, {0, 0, 0, 0}},
	{"nJoystickMode", &Config.Joysticks[3].nJoystickMode, JOYSTICK_DISABLED, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED, {0, 0, 0, 0}},
	{"nJoystickMode", &Config.Joysticks[4].nJoystickMode, JOYSTICK_DISABLED, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED, {0, 0, 0, 0}},
	{"nJoystickMode", &Config.Joysticks[5].nJoystickMode, JOYSTICK_DISABLED, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED, {0, 0, 0, 0}},
	{"nKeymapType", &Config.Keyboard.nKeymapType, KEYMAP_SYMBOLIC, KEYMAP_LOADED, KEYMAP_SYMBOLIC, {0, 0, 0, 0}},
	{"YmVolumeMixing", &Config.Sound.YmVolumeMixing, 1, 3, 2, {0, 0, 0, 0}},
	{"nMemorySize", &Config.Memory.nMemorySize, 0, 14, 1, {0, 0, 0, 0}},
	{"nTTRamSize", &Config.Memory.nTTRamSize, 0, 256, 0, {0, 0, 0, 0}},
	{"DriveA_NumberOfHeads", &Config.DiskImage.DriveA_NumberOfHeads, 1, 2, 2, {0, 0, 0, 0}},
	{"DriveB_NumberOfHeads", &Config.DiskImage.DriveB_NumberOfHeads, 1, 2, 2, {0, 0, 0, 0}},
	{"nWriteProtection", &Config.DiskImage.nWriteProtection, 0, 2, 0, {0, 0, 0, 0}},
	{"nGemdosDrive", &Config.HardDisk.nGemdosDrive, -1, 23, 0, {0, 0, 0, 0}},
	{"nGemdosCase", &Config.HardDisk.nGemdosCase, 0, 2, 0, {0, 0, 0, 0}},
	{"nWriteProtection", &Config.HardDisk.nWriteProtection, 0, 2, 0, {0, 0, 0, 0}},
	{"nCpuLevel", &Config.System.nCpuLevel, 0, 5, 0, {0, 0, 0, 0}},
	{"nCpuFreq", &Config.System.nCpuFreq, 8, 32, 8, {8, 16, 32, 32}},
	{"nModelType", &Config.System.nModelType, MACHINE_ST, MACHINE_FALCON, MACHINE_ST, {0, 0, 0, 0}},
	{"nDSPType", &Config.System.nDSPType, DSP_TYPE_NONE, DSP_TYPE_EMU, DSP_TYPE_NONE, {0, 0, 0, 0}},
	{"n_FPUType", &Config.System.n_FPUType, FPU_NONE, FPU_68882, FPU_NONE, {FPU_NONE, FPU_68881, FPU_68882, FPU_CPU}},
	{"VideoTiming", &Config.System.VideoTiming, 0, 4, 3, {0, 0, 0, 0}},
	{"AviRecordVcodec", &Config.Video.AviRecordVcodec, 1, 2, 2, {0, 0, 0, 0}},
	// The rates --sound takes: the sound ring and the WAV and AVI headers use it.
	{"nPlaybackFreq", &Config.Sound.nPlaybackFreq, PLAYBACK_FREQ_MIN, PLAYBACK_FREQ_MAX, 44100, {0, 0, 0, 0}},
	{"nFrameSkips", &Config.Screen.nFrameSkips, 0, FRAMESKIPS_MAX, 5, {0, 0, 0, 0}},
	{"nMaxWidth", &Config.Screen.nMaxWidth, 0, WINDOW_SIZE_MAX, 832, {0, 0, 0, 0}},
	{"nMaxHeight", &Config.Screen.nMaxHeight, 0, WINDOW_SIZE_MAX, 588, {0, 0, 0, 0}},
	// What the matching options take: --spec512, --bpp, --sound-buffer-size
	// (1-9 are raised to 10 when the buffer is set up) and --avi-fps.
	{"nSpec512Threshold", &Config.Screen.nSpec512Threshold, 0, 512, 1, {0, 0, 0, 0}},
	{"nForceBpp", &Config.Screen.nForceBpp, 0, 32, 0, {0, 15, 16, 32}},
	{"nSdlAudioBufferSize", &Config.Sound.nSdlAudioBufferSize, 0, 100, 0, {0, 0, 0, 0}},
	{"AviRecordFps", &Config.Video.AviRecordFps, 0, 100, 0, {0, 0, 0, 0}},
	// The bases the debugger's setopt switches between, and the lines of one
	// disassembly or memory dump step.
	{"nNumberBase", &Config.Debugger.nNumberBase, 2, 16, 10, {2, 10, 16, 16}},
	{"nDisasmLines", &Config.Debugger.nDisasmLines, 1, DEBUGGER_STEP_LINES_MAX, 8, {0, 0, 0, 0}},
	{"nMemdumpLines", &Config.Debugger.nMemdumpLines, 1, DEBUGGER_STEP_LINES_MAX, 8, {0, 0, 0, 0}},
	// A host joystick index names one of the ports' host joysticks.
	{"nJoyId", &Config.Joysticks[0].nJoyId, 0, JOY_PORT_COUNT - 1, 0, {0, 0, 0, 0}},
	{"nJoyId", &Config.Joysticks[1].nJoyId, 0, JOY_PORT_COUNT - 1, 0, {0, 0, 0, 0}},
	{"nJoyId", &Config.Joysticks[2].nJoyId, 0, JOY_PORT_COUNT - 1, 0, {0, 0, 0, 0}},
	{"nJoyId", &Config.Joysticks[3].nJoyId, 0, JOY_PORT_COUNT - 1, 0, {0, 0, 0, 0}},
	{"nJoyId", &Config.Joysticks[4].nJoyId, 0, JOY_PORT_COUNT - 1, 0, {0, 0, 0, 0}},
	{"nJoyId", &Config.Joysticks[5].nJoyId, 0, JOY_PORT_COUNT - 1, 0, {0, 0, 0, 0}},
};

bool InRange(const ConfigRange &range, int value)
{
	if (range.only[0] != range.only[1])
		return std::find(std::begin(range.only), std::end(range.only), value) != std::end(range.only);
	return value >= range.low && value <= range.high;
}

void CheckRanges(const char *file)
{
	for (const ConfigRange &range : Ranges) {
		if (InRange(range, *range.field))
			continue;
		Log_Print(LOG_WARN, "Configuration file %s: value %d of %s is out of range, the default %d is used.\n",
		          file, *range.field, range.key, range.fallback);
		*range.field = range.fallback;
	}
}

// The sections Dovrin writes back, in file order.
constexpr ConfigSection SaveOrder[] = {
	{"[Log]",       LogKeys},
	{"[Debugger]",  DebuggerKeys},
	{"[Screen]",    ScreenKeys},
	{"[Joystick0]", JoystickKeys[0].data()},
	{"[Joystick1]", JoystickKeys[1].data()},
	{"[Joystick2]", JoystickKeys[2].data()},
	{"[Joystick3]", JoystickKeys[3].data()},
	{"[Joystick4]", JoystickKeys[4].data()},
	{"[Joystick5]", JoystickKeys[5].data()},
	{"[Keyboard]",  KeyboardKeys},
	{"[KeyShortcutsWithMod]",    ShortcutWithModKeys.data()},
	{"[KeyShortcutsWithoutMod]", ShortcutWithoutModKeys.data()},
	{"[Sound]",     SoundKeys},
	{"[Memory]",    MemoryKeys},
	{"[Floppy]",    FloppyKeys},
	{"[HardDisk]",  HardDiskKeys},
	{"[ROM]",       RomKeys},
	{"[RS232]",     Rs232Keys},
	{"[Printer]",   PrinterKeys},
	{"[Midi]",      MidiKeys},
	{"[System]",    SystemKeys},
	{"[Video]",     VideoKeys},
};

// Read before the current sections (after the old [System] keys, which need
// the machine translation at once), so that current keys override them.
constexpr ConfigSection OldKeySets[] = {
	{"[ShortcutsWithModifiers]",    OldShortcutWithModKeys.data()},
	{"[ShortcutsWithoutModifiers]", OldShortcutWithoutModKeys.data()},
	{"[Joystick0]", OldJoystickKeys[0].data()},
	{"[Joystick1]", OldJoystickKeys[1].data()},
	{"[Joystick2]", OldJoystickKeys[2].data()},
	{"[Joystick3]", OldJoystickKeys[3].data()},
	{"[Joystick4]", OldJoystickKeys[4].data()},
	{"[Joystick5]", OldJoystickKeys[5].data()},
};

// Read but never written: ACSI devices 1-7 and SCSI devices 1-7. Their
// fields are distinct from every other section's, so reading them last
// changes nothing.
constexpr ConfigSection ReadOnlySections[] = {
	{"[ACSI]",      AcsiKeys.data()},
	{"[SCSI]",      ScsiKeys.data()},
};

// ---------------------------------------------------------------------------
// Defaults

// Copies a default file name into its field. A name that does not fit is
// refused, leaving the field empty: a cut name would point at another file.
void SetDefaultName(char (&field)[FILE_PATH_MAX], const char *key, const char *dir, const char *name)
{
	const int length = name ? snprintf(field, FILE_PATH_MAX, "%s%c%s", dir, PATHSEP, name)
	                        : snprintf(field, FILE_PATH_MAX, "%s", dir);
	if (length < 0 || static_cast<size_t>(length) >= FILE_PATH_MAX) {
		field[0] = '\0';
		Log_Print(LOG_WARN, "Default %s is longer than %zu characters, left empty.\n", key, FILE_PATH_MAX - 1);
	}
}

void SetDefaultText(char (&field)[FILE_PATH_MAX], const char *text)
{
	snprintf(field, FILE_PATH_MAX, "%s", text);
}

// ---------------------------------------------------------------------------
// Configuration file lines

struct FileCloser {
	void operator()(FILE *fp) const { fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Whole lines of a text file, each trimmed of white space at both ends and
// of its line end. Lines are never split, so the tail of an over-long line is
// never taken for a line of its own: a line longer than CONFIG_LINE_MAX is
// skipped whole with a warning, and memory stays bounded whatever the file
// holds.
constexpr size_t CONFIG_LINE_MAX = 4096;

class LineReader {
public:
	LineReader(FILE *fp, const char *file) : fp_(fp), file_(file) {}

	// The next line, or null at the end of the file or on a read error.
	char *Next()
	{
		for (;;) {
			if (fgets(buffer_, sizeof(buffer_), fp_) == nullptr)
				return nullptr;
			const size_t length = strlen(buffer_);
			if (length + 1 < sizeof(buffer_) || buffer_[length - 1] == '\n' || feof(fp_))
				return Str_Trim(buffer_);
			// Longer than the buffer: the rest of the line is passed over.
			int c;
			while ((c = getc(fp_)) != EOF && c != '\n') {
			}
			Log_Print(LOG_WARN, "Configuration file %s: a line longer than %zu characters, skipped.\n",
			          file_, CONFIG_LINE_MAX);
		}
	}

private:
	FILE *fp_;
	const char *file_;
	char buffer_[CONFIG_LINE_MAX + 2]; // the line, its '\n' and the NUL
};

// The whole text of a configuration file, read once and bounded.
enum class ConfigText { Read, Missing, Refused };

ConfigText ReadConfigText(const char *file, std::string *text)
{
	text->clear();
	FilePtr fp(File_OpenRegular(file));
	if (!fp) {
		if (errno == ENOENT || errno == ENOTDIR)
			return ConfigText::Missing;
		// A FIFO, device or folder has been named by File_OpenRegular.
		if (errno != EINVAL)
			fprintf(stderr, "Can not read configuration file %s: %s\n", file, strerror(errno));
		return ConfigText::Refused;
	}
	struct stat st;
	if (fstat(fileno(fp.get()), &st) == 0 && static_cast<uintmax_t>(st.st_size) > CONFIG_FILE_MAX) {
		fprintf(stderr, "Configuration file %s is larger than %zu bytes, not read.\n", file, CONFIG_FILE_MAX);
		return ConfigText::Refused;
	}
	char chunk[65536];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), fp.get())) > 0 && text->size() <= CONFIG_FILE_MAX)
		text->append(chunk, n);
	if (ferror(fp.get())) {
		fprintf(stderr, "Can not read configuration file %s: %s\n", file, strerror(errno));
		text->clear();
		return ConfigText::Refused;
	}
	if (text->size() > CONFIG_FILE_MAX) {
		// It grew while being read.
		fprintf(stderr, "Configuration file %s is larger than %zu bytes, not read.\n", file, CONFIG_FILE_MAX);
		text->clear();
		return ConfigText::Refused;
	}
	return ConfigText::Read;
}

bool StartsWithHeader(const char *line, const char *header)
{
	// Only the header's length is compared: "[Screen] old" still matches.
	return strncmp(line, header, strlen(header)) == 0;
}

// The key of a "key = value" line, trimmed, cutting the line at its first
// '=' the way strtok does; `rest` is left at the text after that '='.
// Null for a line without any text besides '=' signs.
char *SplitKey(char *line, char **rest)
{
	char *key = strtok_r(line, "=", rest);
	return key ? Str_Trim(key) : nullptr;
}

// A whole decimal int (the value is trimmed: nothing may follow the digits),
// refusing values that do not fit.
bool ParseInt(const char *text, int *value, bool *out_of_range)
{
	char *end = nullptr;
	errno = 0;
	const long parsed = strtol(text, &end, 10);
	*out_of_range = false;
	if (end == text || *end != '\0')
		return false;
	if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
		*out_of_range = true;
		return false;
	}
	*value = static_cast<int>(parsed);
	return true;
}

void StoreValue(const char *file, const ConfigKeyEntry &row, const char *value)
{
	switch (row.type) {
	case ConfigValueType::Bool:
		// Any text other than TRUE or FALSE leaves the field as it was.
		if (strcasecmp(value, "TRUE") == 0)
			*static_cast<bool *>(row.field) = true;
		else if (strcasecmp(value, "FALSE") == 0)
			*static_cast<bool *>(row.field) = false;
		else
			Log_Print(LOG_WARN, "Configuration file %s: value '%s' of %s is not TRUE or FALSE, ignored.\n", file,
			          value, row.key);
		return;
	case ConfigValueType::Int: {
		int number = 0;
		bool out_of_range = false;
		if (ParseInt(value, &number, &out_of_range))
			*static_cast<int *>(row.field) = number;
		else if (out_of_range)
			Log_Print(LOG_WARN, "Configuration file %s: value of %s is out of range, ignored.\n", file, row.key);
		else
			Log_Print(LOG_WARN, "Configuration file %s: value '%s' of %s is not a number, ignored.\n", file, value,
			          row.key);
		return;
	}
	case ConfigValueType::String: {
		const size_t length = strlen(value);
		if (length >= FILE_PATH_MAX) {
			Log_Print(LOG_WARN, "Configuration file %s: value of %s is longer than %zu characters, ignored.\n",
			          file, row.key, FILE_PATH_MAX - 1);
			return;
		}
		memcpy(row.field, value, length + 1);
		return;
	}
	case ConfigValueType::Key:
		*static_cast<int *>(row.field) = Keymap_GetKeyFromName(value);
		return;
	}
}

size_t TableRows(const ConfigKeyEntry *table)
{
	size_t rows = 0;
	while (table[rows].field != nullptr)
		rows++;
	return rows;
}

// Header line, every key of the table and an empty line; keys written or -1.
int WriteWholeSection(FILE *out, const ConfigKeyEntry *table, const char *section)
{
	fprintf(out, "%s\n", section);
	int written = 0;
	for (const ConfigKeyEntry *row = table; row->field != nullptr; row++) {
		if (write_config_key(out, row) < 0)
			return -1;
		written++;
	}
	fprintf(out, "\n");
	return written;
}

// Copies the rest of `in` into `out` with the section rewritten; keys
// written or -1.
int RewriteSection(LineReader &in, FILE *out, const ConfigKeyEntry *table, const char *section)
{
	char *line = nullptr;
	bool found = false;
	while (!found && (line = in.Next()) != nullptr) {
		fprintf(out, "%s\n", line);
		found = StartsWithHeader(line, section);
	}
	if (!found) {
		// The section is new: it goes at the end of the file.
		return WriteWholeSection(out, table, section);
	}

	// Keys keep their lines; keys of the table that the file did not have
	// follow the known ones. Unknown keys and empty lines are dropped.
	std::vector<bool> written(TableRows(table), false);
	int count = 0;
	while ((line = in.Next()) != nullptr && line[0] != '[') {
		if (line[0] == '#') {
			fprintf(out, "%s\n", line);
			continue;
		}
		char *rest = nullptr;
		const char *key = SplitKey(line, &rest);
		if (key == nullptr)
			continue;
		for (size_t i = 0; i < written.size(); i++) {
			if (strcmp(key, table[i].key) != 0)
				continue;
			if (write_config_key(out, &table[i]) < 0)
				return -1;
			written[i] = true;
			count++;
		}
	}
	for (size_t i = 0; i < written.size(); i++) {
		if (written[i])
			continue;
		fprintf(stderr, "Wrote new token %s -> %s \n", section, table[i].key);
		if (write_config_key(out, &table[i]) < 0)
			return -1;
		count++;
	}
	if (line != nullptr) {
		// The section ended at the next section's header.
		fprintf(out, "\n%s\n", line);
		while ((line = in.Next()) != nullptr)
			fprintf(out, "%s\n", line);
	}
	return count;
}

// Rewrites `count` sections of the file: the whole new text is built in
// memory, section by section, and then replaces the file once, so a failure
// anywhere leaves the file as it was. Keys written, or -1 (with the section
// that failed in *failed, or null when the file itself failed).
int SaveSections(const char *file, const ConfigSection *sections, size_t count, const ConfigSection **failed)
{
	if (failed)
		*failed = nullptr;
	// The current text; a file that exists but cannot be read is never
	// replaced: its other sections would be lost.
	std::string text;
	if (ReadConfigText(file, &text) == ConfigText::Refused)
		return -1;
	int total = 0;
	for (size_t i = 0; i < count; i++) {
		char *out_text = nullptr;
		size_t out_size = 0;
		FilePtr out(open_memstream(&out_text, &out_size));
		if (!out) {
			perror("update_config");
			return -1;
		}
		// A new (or empty) file takes the section whole; otherwise the
		// section is rewritten within the text so far.
		int written = -1;
		if (text.empty()) {
			written = WriteWholeSection(out.get(), sections[i].table, sections[i].header);
		} else if (FilePtr old_text(fmemopen(text.data(), text.size(), "r")); old_text) {
			LineReader reader(old_text.get(), file);
			written = RewriteSection(reader, out.get(), sections[i].table, sections[i].header);
		}
		const bool write_error = ferror(out.get()) != 0;
		out.reset(); // out_text now holds the new text
		if (written < 0 || write_error || out_text == nullptr) {
			free(out_text);
			if (failed)
				*failed = &sections[i];
			return -1;
		}
		text.assign(out_text, out_size);
		free(out_text);
		total += written;
	}

	// The file is replaced whole or not at all; a failure says why (a full
	// disk, no permission).
	HostFsAtomicFile out;
	if (!HostFs_AtomicOpen(&out, file)) {
		fprintf(stderr, "Can not write configuration file %s: %s\n", file, strerror(errno));
		return -1;
	}
	if ((!text.empty() && fwrite(text.data(), 1, text.size(), out.fp) != text.size()) || fflush(out.fp) != 0) {
		const int err = errno;
		HostFs_AtomicAbort(&out);
		fprintf(stderr, "Can not write configuration file %s: %s\n", file, strerror(err));
		return -1;
	}
	if (!HostFs_AtomicCommit(&out)) {
		fprintf(stderr, "Can not write configuration file %s: %s\n", file, strerror(errno));
		return -1;
	}
	return total;
}

// Applies one section of a file's text; keys applied (0 when the section
// is missing).
int ReadSection(const std::string &text, const char *file, const ConfigKeyEntry *table, const char *section)
{
	if (text.empty())
		return 0;
	FilePtr fp(fmemopen(const_cast<char *>(text.data()), text.size(), "r"));
	if (!fp) {
		fprintf(stderr, "Can not load configuration file %s (section %s).\n", file, section);
		return -1;
	}
	LineReader in(fp.get(), file);

	char *line = nullptr;
	while ((line = in.Next()) != nullptr && !StartsWithHeader(line, section)) {
	}
	if (line == nullptr)
		return 0;

	int applied = 0;
	for (int line_number = 1; (line = in.Next()) != nullptr && line[0] != '['; line_number++) {
		if (line[0] == '#')
			continue;
		char *rest = nullptr;
		const char *key = SplitKey(line, &rest);
		if (key == nullptr || key[0] == '\0')
			continue;
		for (const ConfigKeyEntry *row = table; row->field != nullptr; row++) {
			if (strcmp(key, row->key) != 0)
				continue;
			// A number or flag ends at the next '=' sign; a string and a key
			// name take the whole rest of the line (a file name may hold '=',
			// and the keys "=" and "Keypad =" do).
			const bool whole_rest = row->type == ConfigValueType::Key || row->type == ConfigValueType::String;
			char *raw = whole_rest ? (rest && *rest ? rest : nullptr) : strtok_r(nullptr, "=", &rest);
			const char *value = raw ? Str_Trim(raw) : nullptr;
			if (value == nullptr) {
				if (row->type != ConfigValueType::String && row->type != ConfigValueType::Key) {
					fprintf(stdout, "Error in Config file %s on line %d\n", file, line_number);
					continue;
				}
				value = "";
			}
			StoreValue(file, *row, value);
			applied++;
		}
	}
	return applied;
}

// The machine number of older files: 0 ST (Mega ST with the real-time
// clock), 1 STE, 2 TT, 3 Falcon.
void TranslateOldMachineType()
{
	switch (OldMachineType) {
	case 0:
		Config.System.nModelType = OldRealTimeClock ? MACHINE_MEGA_ST : MACHINE_ST;
		break;
	case 1:
		Config.System.nModelType = MACHINE_STE;
		break;
	case 2:
		Config.System.nModelType = MACHINE_TT;
		break;
	case 3:
		Config.System.nModelType = MACHINE_FALCON;
		break;
	default:
		break;
	}
}

} // namespace

// ---------------------------------------------------------------------------
// Defaults and apply

void Configuration_SetDefaults()
{
	const char *working_dir = Paths_GetWorkingDir();
	const char *user_dir = Paths_GetUserConfigDir();
	const char *data_dir = Paths_GetDataDir();

	memset(&Config, 0, sizeof(Config));

	ConfigLog &log = Config.Log;
	SetDefaultText(log.sLogFileName, "stderr");
	SetDefaultText(log.sTraceFileName, "stderr");
	log.nExceptionDebugMask = EXCEPT_BUS | EXCEPT_ADDRESS | EXCEPT_DSP;
	log.nTextLogLevel = LOG_INFO;
	log.nAlertDlgLogLevel = LOG_ERROR;
	log.bConfirmQuit = true;
	log.bNatFeats = false;
	log.bConsoleWindow = false;

	ConfigDebugger &debugger = Config.Debugger;
	debugger.nNumberBase = 10;
	debugger.nDisasmLines = 8;
	debugger.nMemdumpLines = 8;
	debugger.nDisasmOptions = static_cast<int>(Disasm_GetOptions());
	debugger.bDisasmQel = false;

	ConfigFloppy &floppy = Config.DiskImage;
	floppy.bAutoInsertDiskB = true;
	floppy.FastFloppy = false;
	floppy.EnableDriveA = true;
	FDC_EnableDrive(0, true);
	floppy.EnableDriveB = true;
	FDC_EnableDrive(1, true);
	floppy.DriveA_NumberOfHeads = 2;
	FDC_SetDriveHeads(0, 2);
	floppy.DriveB_NumberOfHeads = 2;
	FDC_SetDriveHeads(1, 2);
	floppy.nWriteProtection = 0;
	SetDefaultName(floppy.szDiskImageDirectory, "szDiskImageDirectory", working_dir, nullptr);
	// The separator is added only where it fits; without it the name still
	// names the same folder.
	if (strlen(floppy.szDiskImageDirectory) + 1 < FILE_PATH_MAX)
		File_AppendSeparator(floppy.szDiskImageDirectory);

	ConfigHardDisk &hard_disk = Config.HardDisk;
	hard_disk.nGemdosDrive = 0; // drive C:
	hard_disk.bUseHardDiskDirectory = false;
	hard_disk.bUseIdeMasterHardDiskImage = false;
	hard_disk.bUseIdeSlaveHardDiskImage = false;
	hard_disk.nWriteProtection = 0;
	hard_disk.nGemdosCase = 0;
	hard_disk.bFilenameConversion = false;
	hard_disk.bBootFromHardDisk = false;
	for (char (&dir)[FILE_PATH_MAX] : hard_disk.szHardDiskDirectory) {
		SetDefaultName(dir, "szHardDiskDirectory", working_dir, nullptr);
		File_StripTrailingSeparators(dir);
	}
	SetDefaultName(hard_disk.szIdeMasterHardDiskImage, "szIdeMasterHardDiskImage", working_dir, nullptr);
	SetDefaultName(hard_disk.szIdeSlaveHardDiskImage, "szIdeSlaveHardDiskImage", working_dir, nullptr);

	for (ConfigDiskDevice &device : Config.Acsi) {
		device.bUseDevice = false;
		SetDefaultName(device.sDeviceFile, "sDeviceFile", working_dir, nullptr);
	}
	for (ConfigDiskDevice &device : Config.Scsi) {
		device.bUseDevice = false;
		SetDefaultName(device.sDeviceFile, "sDeviceFile", working_dir, nullptr);
	}

	// Host joysticks are not known yet (Joy_GetMaxId joins with the joystick
	// code): with none, every port keeps host joystick 0 and no port is
	// switched to a real joystick.
	for (JoystickPortConfig &port : Config.Joysticks) {
		port.nJoystickMode = JOYSTICK_DISABLED;
		port.bEnableAutoFire = false;
		port.bEnableJumpOnFire2 = false;
		port.nJoyId = 0;
		port.nKeyCodeUp = 273;    // cursor up
		port.nKeyCodeDown = 274;  // cursor down
		port.nKeyCodeLeft = 276;  // cursor left
		port.nKeyCodeRight = 275; // cursor right
		port.nKeyCodeFire = 305;  // right control
	}

	ConfigKeyboard &keyboard = Config.Keyboard;
	keyboard.bDisableKeyRepeat = false;
	keyboard.nKeymapType = KEYMAP_SYMBOLIC;
	keyboard.szMappingFileName[0] = '\0';

	int (&with_mod)[SHORTCUT_KEYS] = Config.Shortcut.withModifier;
	with_mod[SHORTCUT_OPTIONS] = 111;     // 'o'
	with_mod[SHORTCUT_FULLSCREEN] = 13;   // return
	with_mod[SHORTCUT_MOUSEGRAB] = 103;   // 'g'
	with_mod[SHORTCUT_COLDRESET] = 99;    // 'c'
	with_mod[SHORTCUT_WARMRESET] = 114;   // 'r'
	with_mod[SHORTCUT_SCREENSHOT] = 115;  // 's'
	with_mod[SHORTCUT_BOSSKEY] = 105;     // 'i'
	with_mod[SHORTCUT_CURSOREMU] = 106;   // 'j'
	with_mod[SHORTCUT_FASTFORWARD] = 119; // 'w'
	with_mod[SHORTCUT_RECANIM] = 97;      // 'a'
	with_mod[SHORTCUT_RECSOUND] = 121;    // 'y'
	with_mod[SHORTCUT_SOUND] = 109;       // 'm'
	with_mod[SHORTCUT_DEBUG] = 19;        // pause
	with_mod[SHORTCUT_PAUSE] = 0;
	with_mod[SHORTCUT_QUIT] = 113;        // 'q'
	with_mod[SHORTCUT_LOADMEM] = 108;     // 'l'
	with_mod[SHORTCUT_SAVEMEM] = 107;     // 'k'
	with_mod[SHORTCUT_INSERTDISKA] = 100; // 'd'
	with_mod[SHORTCUT_JOY_0] = 282;       // F1
	with_mod[SHORTCUT_JOY_1] = 283;       // F2
	with_mod[SHORTCUT_PAD_A] = 284;       // F3
	with_mod[SHORTCUT_PAD_B] = 285;       // F4
	int (&without_mod)[SHORTCUT_KEYS] = Config.Shortcut.withoutModifier;
	for (int &key : without_mod)
		key = 0;
	without_mod[SHORTCUT_OPTIONS] = 293;    // F12
	without_mod[SHORTCUT_FULLSCREEN] = 292; // F11
	// The Pause key: bound to the letter p, typing p would pause the machine
	without_mod[SHORTCUT_PAUSE] = 19;       // pause

	ConfigMemory &memory = Config.Memory;
	memory.nMemorySize = 1;
	memory.nTTRamSize = 0;
	memory.bAutoSave = false;
	SetDefaultName(memory.szMemoryCaptureFileName, "szMemoryCaptureFileName", user_dir, "dovrin.sav");
	SetDefaultName(memory.szAutoSaveFileName, "szAutoSaveFileName", user_dir, "auto.sav");

	Config.Printer.bEnablePrinting = false;
	SetDefaultName(Config.Printer.szPrintToFileName, "szPrintToFileName", user_dir, "dovrin.prn");

	Config.RS232.bEnableRS232 = false;
	SetDefaultText(Config.RS232.szOutFileName, RS232_DEFAULT_DEVICE);
	SetDefaultText(Config.RS232.szInFileName, RS232_DEFAULT_DEVICE);

	Config.Midi.bEnableMidi = false;
	SetDefaultText(Config.Midi.sMidiInFileName, MIDI_DEFAULT_DEVICE);
	SetDefaultText(Config.Midi.sMidiOutFileName, MIDI_DEFAULT_DEVICE);

	ConfigScreen &screen = Config.Screen;
	screen.nMonitorType = MONITOR_TYPE_RGB;
	screen.nFrameSkips = 5;
	screen.bFullScreen = false;
	screen.bKeepResolution = true;
	screen.bKeepResolutionST = false;
	screen.bAllowOverscan = true;
	screen.bAspectCorrect = true;
	screen.bUseExtVdiResolutions = false;
	screen.nSpec512Threshold = 1;
	screen.nForceBpp = 0;
	screen.nVdiColors = 2; // 16 colours
	screen.nVdiWidth = 640;
	screen.nVdiHeight = 480;
	screen.bMouseWarp = true;
	screen.bShowStatusbar = true;
	screen.bShowDriveLed = true;
	screen.bCrop = false;
	screen.bForceMax = false;
	screen.nMaxWidth = 832;
	screen.nMaxHeight = 588;

	ConfigSound &sound = Config.Sound;
	sound.bEnableMicrophone = true;
	sound.bEnableSound = true;
	sound.bEnableSoundSync = false;
	sound.nPlaybackFreq = 44100;
	sound.nSdlAudioBufferSize = 0; // automatic
	SetDefaultName(sound.szYMCaptureFileName, "szYMCaptureFileName", working_dir, "dovrin.wav");
	sound.YmVolumeMixing = 2; // table

	SetDefaultName(Config.Rom.szTosImageFileName, "szTosImageFileName", data_dir, "tos.img");
	Config.Rom.bPatchTos = true;
	Config.Rom.szCartridgeImageFileName[0] = '\0';

	ConfigSystem &system = Config.System;
	system.nCpuLevel = 0;
	system.nCpuFreq = 8;
	system.bCompatibleCpu = true;
	system.nModelType = MACHINE_ST;
	system.bBlitter = false;
	system.nDSPType = DSP_TYPE_NONE;
	system.bPatchTimerD = true;
	system.bFastBoot = false;
	system.bFastForward = false;
	system.bAddressSpace24 = true;
	system.VideoTiming = 3; // WS3
	system.bCycleExactCpu = true;
	system.n_FPUType = FPU_NONE;
	system.bFpuCompatFlag = true;
	system.bMMU = false;

	Config.Video.AviRecordVcodec = 2; // PNG
	Config.Video.AviRecordFps = 0;    // the machine's rate
	SetDefaultName(Config.Video.AviRecordFile, "AviRecordFile", working_dir, "dovrin.avi");

	// A user folder name that leaves no room for the file name falls back
	// to the file of the working folder.
	if (strlen(user_dir) > 246)
		snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "dovrin.cfg");
	else
		snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "%s%cdovrin.cfg", user_dir, PATHSEP);
}

void Configuration_ApplySettings(bool reset)
{
	// The guest's folder is known to the host layer before anything opens
	// a file in it (the devices at start-up, after a change, a restore)
	if (Config.HardDisk.bUseHardDiskDirectory)
		HostFs_AddSharedFolder(Config.HardDisk.szHardDiskDirectory[0]);
	ConfigScreen &screen = Config.Screen;
	if (reset) {
		VdiMode = screen.bUseExtVdiResolutions;
		MonoMonitor = VdiMode ? screen.nVdiColors == 0 : screen.nMonitorType == MONITOR_TYPE_MONO;
		if (VdiMode) {
			VDI_SetResolution(screen.nVdiColors, screen.nVdiWidth, screen.nVdiHeight);
			VDI_EnableIntercept();
		}
	}
	// Above 4 the automatic frame skipping keeps its current count.
	if (screen.nFrameSkips <= 4)
		Main_SetVideoFrameSkips(screen.nFrameSkips);
	if (screen.nForceBpp <= 14)
		screen.nForceBpp = 0;

	ClocksTimings_SetMachine(Config.System.nModelType);
	Video_SetSystemTimings(Config.System.nModelType, Config.System.VideoTiming);

	// The audio buffer takes nSdlAudioBufferSize, 1-9 raised to 10 and above
	// 100 lowered to 100; the record keeps the value as given.
	Audio_SetBufferSetting(Config.Sound.nSdlAudioBufferSize);
	Audio_SetOutputRate(Config.Sound.nPlaybackFreq);

	ConfigSound &sound = Config.Sound;
	if (sound.YmVolumeMixing < 1 || sound.YmVolumeMixing > 3)
		sound.YmVolumeMixing = 2;
	Sound_SetYmVolumeMixing();

	if (Config.System.nModelType == MACHINE_FALCON)
		Recalculate_clock_Cycles();
	M68000_ApplyCpuConfig();

	File_MakeAbsoluteName(Config.Rom.szTosImageFileName);
	if (Config.Rom.szCartridgeImageFileName[0] != '\0')
		File_MakeAbsoluteName(Config.Rom.szCartridgeImageFileName);
	File_StripTrailingSeparators(Config.HardDisk.szHardDiskDirectory[0]);
	File_MakeAbsoluteName(Config.HardDisk.szHardDiskDirectory[0]);
	File_MakeAbsoluteName(Config.Memory.szMemoryCaptureFileName);
	File_MakeAbsoluteName(sound.szYMCaptureFileName);
	if (Config.Keyboard.szMappingFileName[0] != '\0')
		File_MakeAbsoluteName(Config.Keyboard.szMappingFileName);
	File_MakeAbsoluteName(Config.Video.AviRecordFile);
	for (ConfigDiskDevice &device : Config.Acsi)
		File_MakeAbsoluteName(device.sDeviceFile);
	for (ConfigDiskDevice &device : Config.Scsi)
		File_MakeAbsoluteName(device.sDeviceFile);

	// Device names may be the standard streams; those stay as they are.
	File_MakeAbsoluteUnlessStream(Config.Log.sLogFileName);
	File_MakeAbsoluteUnlessStream(Config.Log.sTraceFileName);
	File_MakeAbsoluteUnlessStream(Config.RS232.szInFileName);
	File_MakeAbsoluteUnlessStream(Config.RS232.szOutFileName);
	File_MakeAbsoluteUnlessStream(Config.Midi.sMidiInFileName);
	File_MakeAbsoluteUnlessStream(Config.Midi.sMidiOutFileName);
	File_MakeAbsoluteUnlessStream(Config.Printer.szPrintToFileName);

	FDC_EnableDrive(0, Config.DiskImage.EnableDriveA);
	FDC_EnableDrive(1, Config.DiskImage.EnableDriveB);
	FDC_SetDriveHeads(0, Config.DiskImage.DriveA_NumberOfHeads);
	FDC_SetDriveHeads(1, Config.DiskImage.DriveB_NumberOfHeads);
	Disasm_SetCPUType(Config.System.nCpuLevel, Config.System.n_FPUType);
	// The DSP exists on the Falcon only
	if (Config.System.nDSPType == DSP_TYPE_EMU && Config.System.nModelType == MACHINE_FALCON)
		DSP_Enable();
	else
		DSP_Disable();
}

// ---------------------------------------------------------------------------
// Configuration file

int read_config_section(const char *file, const ConfigKeyEntry *table, const char *section)
{
	std::string text;
	if (ReadConfigText(file, &text) != ConfigText::Read)
		return -1;
	return ReadSection(text, file, table, section);
}

int write_config_key(FILE *out, const ConfigKeyEntry *row)
{
	switch (row->type) {
	case ConfigValueType::Bool:
		fprintf(out, "%s = %s\n", row->key, *static_cast<const bool *>(row->field) ? "TRUE" : "FALSE");
		return 0;
	case ConfigValueType::Int:
		fprintf(out, "%s = %d\n", row->key, *static_cast<const int *>(row->field));
		return 0;
	case ConfigValueType::String: {
		const char *text = static_cast<const char *>(row->field);
		fprintf(out, "%s = %.*s\n", row->key, static_cast<int>(strnlen(text, FILE_PATH_MAX - 1)), text);
		return 0;
	}
	case ConfigValueType::Key:
		fprintf(out, "%s = %s\n", row->key, Keymap_GetKeyName(*static_cast<const int *>(row->field)));
		return 0;
	}
	fprintf(stderr, "Error in Config structure (Contact author).\n");
	return -1;
}

int update_config(const char *file, const ConfigKeyEntry *table, const char *section)
{
	const ConfigSection one = {section, table};
	return SaveSections(file, &one, 1, nullptr);
}

void Configuration_LoadFile(const char *path)
{
	const char *file = path ? path : UserConfigFilePath;
	// Read once, whole and bounded: a FIFO or device is refused without
	// waiting on it, a file that exists but cannot be read is said so.
	std::string text;
	switch (ReadConfigText(file, &text)) {
	case ConfigText::Missing:
		Log_Print(LOG_DEBUG, "Configuration file %s not found.\n", file);
		return;
	case ConfigText::Refused:
		return;
	case ConfigText::Read:
		break;
	}
	const auto load = [&](const ConfigSection &section) { ReadSection(text, file, section.table, section.header); };

	OldMachineType = -1;
	load({"[System]", OldSystemKeys});
	TranslateOldMachineType();

	for (const ConfigSection &section : OldKeySets)
		load(section);
	for (const ConfigSection &section : SaveOrder)
		load(section);
	for (const ConfigSection &section : ReadOnlySections)
		load(section);
	CheckRanges(file);
	char source[FILE_PATH_MAX + 32];
	snprintf(source, sizeof source, "Configuration file %s", file);
	Configuration_ClampVdiSize(source);
}

void Configuration_ClampVdiSize(const char *source)
{
	struct Size {
		const char *name;
		int *field;
		int low, high;
	};
	const Size sizes[] = {
		{"width", &Config.Screen.nVdiWidth, VDI_WIDTH_MIN, VDI_WIDTH_MAX},
		{"height", &Config.Screen.nVdiHeight, VDI_HEIGHT_MIN, VDI_HEIGHT_MAX},
	};
	for (const Size &size : sizes) {
		const int clamped = std::clamp(*size.field, size.low, size.high);
		if (clamped == *size.field)
			continue;
		Log_Print(LOG_WARN, "%s: VDI screen %s %d is out of range (%d-%d), %d is used.\n", source, size.name,
		          *size.field, size.low, size.high, clamped);
		*size.field = clamped;
	}
}

bool Configuration_SaveFile(const char *path)
{
	const char *file = path ? path : UserConfigFilePath;
	const ConfigSection *failed = nullptr;
	if (SaveSections(file, SaveOrder, std::size(SaveOrder), &failed) >= 0)
		return true;
	fprintf(stderr, "Error while updating section %s in %s\n", failed ? failed->header : SaveOrder[0].header, file);
	Log_AlertDlg(LOG_ERROR, "Error saving config file.");
	Main_NoteNotSaved(std::string("The configuration could not be saved: '") + file + "' is left as it was.");
	return false;
}

namespace {

// The machine-defining fields of a snapshot, as raw little-endian values in
// one fixed order: a text field is its whole 260-byte buffer, a flag one
// byte, a number four bytes.
class ConfigBlock {
public:
	explicit ConfigBlock(bool save) : save_(save) {}
	// A host file the machine reads (a ROM image). While a remote line
	// restores the snapshot, a file other than the one in use must lie in
	// the shared host folder (no name is no file): the snapshot may be the
	// guest's own work.
	void Text(char (&field)[FILE_PATH_MAX], const char *what)
	{
		char buffer[FILE_PATH_MAX] = {};
		TransferText(field, buffer);
		if (save_)
			return;
		std::string text(buffer, strnlen(buffer, sizeof buffer));
		// Taken as the absolute name that passed the check
		std::string resolved;
		if (valid_ && !text.empty() && text != field) {
			if (!Control_RemotePathShared(what, text.c_str(), RemoteUse::Read, &resolved))
				valid_ = false;
			else
				text = resolved;
		}
		texts_.push_back({field, text});
	}
	void Flag(bool &field)
	{
		const bool value = TransferFlag(field);
		if (!save_)
			flags_.push_back({&field, value});
	}
	// A host path that this run's configuration chooses and the stream
	// never does (what a write-back replaces, the host folder of a drive):
	// saved and checked like the others, but the configured value stays.
	void ConfiguredText(char (&field)[FILE_PATH_MAX])
	{
		char buffer[FILE_PATH_MAX] = {};
		TransferText(field, buffer);
	}
	void ConfiguredFlag(bool &field) { TransferFlag(field); }
	// A number, taken only within [low, high].
	void Number(int &field, int low, int high)
	{
		const int value = TransferNumber(field);
		if (!save_ && (value < low || value > high))
			valid_ = false;
	}
	// A number, taken only when it is one of `allowed`.
	void OneOf(int &field, std::initializer_list<int> allowed)
	{
		const int value = TransferNumber(field);
		if (!save_ && std::find(allowed.begin(), allowed.end(), value) == allowed.end())
			valid_ = false;
	}
	// Puts the restored values in place, all of them or, when one of them
	// is not a value the emulator can run with, none.
	bool Commit()
	{
		if (save_ || !valid_ || MemorySnapShot_HasFailed())
			return false;
		for (auto &[field, text] : texts_)
			snprintf(field, FILE_PATH_MAX, "%s", text.c_str());
		for (auto &[field, value] : flags_)
			*field = value;
		for (auto &[field, value] : numbers_)
			*field = value;
		return true;
	}
	bool Valid() const { return valid_; }

private:
	void TransferText(const char (&field)[FILE_PATH_MAX], char (&buffer)[FILE_PATH_MAX])
	{
		if (save_)
			memcpy(buffer, field, sizeof buffer);
		MemorySnapShot_Transfer(buffer, sizeof buffer);
		// A name without its end inside the buffer is refused, never used cut.
		if (!save_ && memchr(buffer, 0, sizeof buffer) == nullptr)
			valid_ = false;
	}
	bool TransferFlag(const bool &field)
	{
		uint8_t value = field ? 1 : 0;
		MemorySnapShot_Transfer(&value, 1);
		return value != 0;
	}
	// Four little-endian bytes; a restored value is kept for Commit.
	int TransferNumber(int &field)
	{
		uint8_t bytes[4];
		MemorySnapShot_StoreLE(bytes, static_cast<uint32_t>(field), 4);
		MemorySnapShot_Transfer(bytes, 4);
		if (save_)
			return field;
		const int value = static_cast<int>(static_cast<uint32_t>(MemorySnapShot_LoadLE(bytes, 4)));
		numbers_.push_back({&field, value});
		return value;
	}

	bool save_;
	bool valid_ = true;
	std::vector<std::pair<char *, std::string>> texts_;
	std::vector<std::pair<bool *, bool>> flags_;
	std::vector<std::pair<int *, int>> numbers_;
};

} // namespace

void Configuration_MemorySnapShot_Capture(bool save)
{
	ConfigBlock b(save);
	ConfigParams &c = Config;
	b.Text(c.Rom.szTosImageFileName, "snapshot TOS image");
	b.Text(c.Rom.szCartridgeImageFileName, "snapshot cartridge image");
	b.Number(c.Memory.nMemorySize, 0, 14);
	b.Number(c.Memory.nTTRamSize, 0, 256);
	// The disk images, hard-disk images and host folder stay this run's
	// (the floppy and GEMDOS blocks say what they leave out).
	b.ConfiguredText(c.DiskImage.szDiskAFileName);
	b.ConfiguredText(c.DiskImage.szDiskAZipPath);
	b.Flag(c.DiskImage.EnableDriveA);
	b.Number(c.DiskImage.DriveA_NumberOfHeads, 1, 2);
	b.ConfiguredText(c.DiskImage.szDiskBFileName);
	b.ConfiguredText(c.DiskImage.szDiskBZipPath);
	b.Flag(c.DiskImage.EnableDriveB);
	b.Number(c.DiskImage.DriveB_NumberOfHeads, 1, 2);
	b.ConfiguredFlag(c.HardDisk.bUseHardDiskDirectory);
	b.ConfiguredText(c.HardDisk.szHardDiskDirectory[0]);
	for (ConfigDiskDevice &device : c.Acsi) {
		b.ConfiguredFlag(device.bUseDevice);
		b.ConfiguredText(device.sDeviceFile);
	}
	b.Number(c.Screen.nMonitorType, MONITOR_TYPE_MONO, MONITOR_TYPE_TV);
	b.Flag(c.Screen.bUseExtVdiResolutions);
	b.Number(c.Screen.nVdiWidth, 0, 4096);
	b.Number(c.Screen.nVdiHeight, 0, 4096);
	b.Number(c.Screen.nVdiColors, 0, 2);
	b.Number(c.System.nCpuLevel, 0, 5);
	b.OneOf(c.System.nCpuFreq, {8, 16, 32});
	b.Flag(c.System.bCompatibleCpu);
	b.Number(c.System.nModelType, MACHINE_ST, MACHINE_FALCON);
	b.Flag(c.System.bBlitter);
	b.Number(c.System.nDSPType, DSP_TYPE_NONE, DSP_TYPE_EMU);
	b.Flag(OldRealTimeClock);
	b.Flag(c.System.bPatchTimerD);
	b.Flag(c.System.bAddressSpace24);
	b.Flag(c.System.bCycleExactCpu);
	b.OneOf(c.System.n_FPUType, {FPU_NONE, FPU_68881, FPU_68882, FPU_CPU});
	b.Flag(c.System.bFpuCompatFlag);
	b.Flag(c.System.bMMU);
	b.Flag(c.DiskImage.FastFloppy);
	if (save)
		return;
	if (!b.Valid())
		MemorySnapShot_MarkFailed();
	if (b.Commit()) {
		Configuration_ClampVdiSize("Memory snapshot");
		Configuration_ApplySettings(true);
	}
}
