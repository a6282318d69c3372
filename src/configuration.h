// The live configuration record: one sub-record per section of the
// configuration file, its defaults, applying it to the components, and the
// configuration file reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "file.h"

// Machine, CPU and attached-hardware kinds held in the record
enum MachineType : int {
	MACHINE_ST = 0,
	MACHINE_MEGA_ST = 1,
	MACHINE_STE = 2,
	MACHINE_MEGA_STE = 3,
	MACHINE_TT = 4,
	MACHINE_FALCON = 5,
};

enum FpuType : int {
	FPU_NONE = 0,
	FPU_68881 = 68881,
	FPU_68882 = 68882,
	FPU_CPU = 68040, // FPU inside the 68040/68060
};

enum DspType : int {
	DSP_TYPE_NONE = 0,
	DSP_TYPE_DUMMY = 1,
	DSP_TYPE_EMU = 2,
};

enum MonitorType : int {
	MONITOR_TYPE_MONO = 0,
	MONITOR_TYPE_RGB = 1,
	MONITOR_TYPE_VGA = 2,
	MONITOR_TYPE_TV = 3,
};

// [Log]
struct ConfigLog {
	char sLogFileName[FILE_PATH_MAX];   // log file, or stdout/stderr
	char sTraceFileName[FILE_PATH_MAX]; // trace file, or stdout/stderr
	int nExceptionDebugMask;            // CPU exceptions that enter the debugger
	int nTextLogLevel;                  // LogLevel of the log file
	int nAlertDlgLogLevel;              // LogLevel of alert dialogs
	bool bConfirmQuit;                  // ask before quitting
	bool bNatFeats;                     // Native Features enabled
	bool bConsoleWindow;                // open a host console window
};

// [Debugger]
struct ConfigDebugger {
	int nNumberBase;    // default number base of the debugger
	int nDisasmLines;   // lines per disassembly step
	int nMemdumpLines;  // lines per memory dump step
	int nDisasmOptions; // disassembler output options
	bool bDisasmQel;    // external disassembler syntax
};

// [Screen]
struct ConfigScreen {
	int nMonitorType;        // MonitorType
	int nFrameSkips;         // 0-4 fixed skip; above 4: automatic up to this many
	bool bFullScreen;
	bool bKeepResolution;    // keep the desktop resolution in full screen (TT/Falcon)
	bool bKeepResolutionST;  // the same for ST/STE
	bool bAllowOverscan;     // show borders
	bool bAspectCorrect;
	bool bUseExtVdiResolutions; // extended VDI screen mode
	int nSpec512Threshold;   // palette writes per line for Spectrum 512; 0 off
	int nForceBpp;           // host bit depth 15, 16 or 32; 0 none
	int nVdiColors;          // 0 = 2 colours, 1 = 4, 2 = 16
	int nVdiWidth;           // VDI_WIDTH_MIN-VDI_WIDTH_MAX
	int nVdiHeight;          // VDI_HEIGHT_MIN-VDI_HEIGHT_MAX
	bool bMouseWarp;         // centre the host mouse on reset and resolution changes
	bool bShowStatusbar;
	bool bShowDriveLed;
	bool bCrop;              // cut the status bar from screen captures
	bool bForceMax;          // fix the window to the maximum size
	int nMaxWidth;
	int nMaxHeight;
};

// [Joystick0]..[Joystick5]
enum JoystickMode : int {
	JOYSTICK_DISABLED = 0,
	JOYSTICK_REALSTICK = 1,
	JOYSTICK_KEYBOARD = 2,
};

struct JoystickPortConfig {
	int nJoystickMode;       // JoystickMode
	bool bEnableAutoFire;
	bool bEnableJumpOnFire2;
	int nJoyId;              // host joystick index
	int nKeyCodeUp;          // host key codes in cursor-key mode
	int nKeyCodeDown;
	int nKeyCodeLeft;
	int nKeyCodeRight;
	int nKeyCodeFire;
};
constexpr int JOYSTICK_COUNT = 6;

// [Keyboard]
enum KeymapType : int {
	KEYMAP_SYMBOLIC = 0,
	KEYMAP_SCANCODE = 1,
	KEYMAP_LOADED = 2, // use the remap file
};

struct ConfigKeyboard {
	bool bDisableKeyRepeat;
	int nKeymapType;                       // KeymapType
	char szMappingFileName[FILE_PATH_MAX]; // remap file
};

// [KeyShortcutsWithMod] and [KeyShortcutsWithoutMod], indexed by ShortcutAction
enum ShortcutAction : int {
	SHORTCUT_OPTIONS = 0,
	SHORTCUT_FULLSCREEN,
	SHORTCUT_MOUSEGRAB,
	SHORTCUT_COLDRESET,
	SHORTCUT_WARMRESET,
	SHORTCUT_SCREENSHOT,
	SHORTCUT_BOSSKEY,
	SHORTCUT_CURSOREMU,
	SHORTCUT_FASTFORWARD,
	SHORTCUT_RECANIM,
	SHORTCUT_RECSOUND,
	SHORTCUT_SOUND,
	SHORTCUT_DEBUG,
	SHORTCUT_PAUSE,
	SHORTCUT_QUIT,
	SHORTCUT_LOADMEM,
	SHORTCUT_SAVEMEM,
	SHORTCUT_INSERTDISKA,
	SHORTCUT_JOY_0,
	SHORTCUT_JOY_1,
	SHORTCUT_PAD_A,
	SHORTCUT_PAD_B,
	SHORTCUT_KEYS // number of actions
};

struct ConfigShortcuts {
	int withModifier[SHORTCUT_KEYS];    // keys used with the shortcut modifier; 0 = none
	int withoutModifier[SHORTCUT_KEYS]; // keys used alone; 0 = none
};

// [Sound]
struct ConfigSound {
	bool bEnableMicrophone;
	bool bEnableSound;
	bool bEnableSoundSync;
	int nPlaybackFreq;
	int nSdlAudioBufferSize;                 // ms; 0 = automatic, else 10-100
	char szYMCaptureFileName[FILE_PATH_MAX]; // WAV or YM recording
	int YmVolumeMixing;                      // 1 linear, 2 table, 3 model
};

// [Memory]
struct ConfigMemory {
	int nMemorySize;   // ST RAM in MB, 0 = 512 KB, at most 14
	int nTTRamSize;    // TT RAM in MB
	bool bAutoSave;
	char szMemoryCaptureFileName[FILE_PATH_MAX];
	char szAutoSaveFileName[FILE_PATH_MAX];
};

// [Floppy]
struct ConfigFloppy {
	bool bAutoInsertDiskB;
	bool FastFloppy;
	bool EnableDriveA;
	bool EnableDriveB;
	int DriveA_NumberOfHeads;
	int DriveB_NumberOfHeads;
	int nWriteProtection; // 0 off, 1 on, 2 auto
	char szDiskAZipPath[FILE_PATH_MAX];
	char szDiskBZipPath[FILE_PATH_MAX];
	char szDiskAFileName[FILE_PATH_MAX];
	char szDiskBFileName[FILE_PATH_MAX];
	char szDiskImageDirectory[FILE_PATH_MAX];
};

// [HardDisk]
constexpr int MAX_HARDDRIVES = 24; // GEMDOS drives C: to Z:

struct ConfigHardDisk {
	int nGemdosDrive;     // -1 = skip, 0-23 = drive C:-Z:
	bool bUseHardDiskDirectory;
	bool bUseIdeMasterHardDiskImage;
	bool bUseIdeSlaveHardDiskImage;
	int nWriteProtection; // 0 off, 1 on, 2 auto
	int nGemdosCase;      // 0 off, 1 upper, 2 lower
	bool bFilenameConversion; // convert between host and Atari character sets
	bool bBootFromHardDisk;
	char szHardDiskDirectory[MAX_HARDDRIVES][FILE_PATH_MAX]; // only the first is used
	char szIdeMasterHardDiskImage[FILE_PATH_MAX];
	char szIdeSlaveHardDiskImage[FILE_PATH_MAX];
};

// [HardDisk] (ACSI 0), [ACSI] (1-7), [SCSI] (1-7)
struct ConfigDiskDevice {
	bool bUseDevice;
	char sDeviceFile[FILE_PATH_MAX];
};
constexpr int MAX_ACSI_DEVS = 8;
constexpr int MAX_SCSI_DEVS = 8;

// [ROM]
struct ConfigRom {
	char szTosImageFileName[FILE_PATH_MAX];
	bool bPatchTos;
	char szCartridgeImageFileName[FILE_PATH_MAX];
};

// The ports' default devices, used only when they exist (never created).
constexpr char RS232_DEFAULT_DEVICE[] = "/dev/modem";
constexpr char MIDI_DEFAULT_DEVICE[] = "/dev/snd/midiC1D0";

// [RS232]
struct ConfigRs232 {
	bool bEnableRS232;
	char szOutFileName[FILE_PATH_MAX];
	char szInFileName[FILE_PATH_MAX];
};

// [Printer]
struct ConfigPrinter {
	bool bEnablePrinting;
	char szPrintToFileName[FILE_PATH_MAX];
};

// [Midi]
struct ConfigMidi {
	bool bEnableMidi;
	char sMidiInFileName[FILE_PATH_MAX];
	char sMidiOutFileName[FILE_PATH_MAX];
};

// [System]
struct ConfigSystem {
	int nCpuLevel;        // 0-5 = 68000, 68010, 68020, 68030, 68040, 68060
	int nCpuFreq;         // MHz: 8, 16 or 32
	bool bCompatibleCpu;  // prefetch-accurate CPU mode
	int nModelType;       // MachineType
	bool bBlitter;        // blitter on ST
	int nDSPType;         // DspType
	bool bPatchTimerD;
	bool bFastBoot;
	bool bFastForward;    // run without frame pacing
	bool bAddressSpace24; // 24-bit addressing
	int VideoTiming;      // wake-up state: 0 random, 1-4 = WS1-WS4
	bool bCycleExactCpu;  // cycle-exact CPU mode
	int n_FPUType;        // FpuType
	bool bFpuCompatFlag;  // unkeyed; carried in snapshots
	bool bMMU;            // MMU emulation
};

// [Video]
struct ConfigVideo {
	int AviRecordVcodec; // 1 BMP, 2 PNG
	int AviRecordFps;    // 0 = machine rate
	char AviRecordFile[FILE_PATH_MAX];
};

// The whole record, in the order of its sections.
struct ConfigParams {
	ConfigLog Log;
	ConfigDebugger Debugger;
	ConfigScreen Screen;
	JoystickPortConfig Joysticks[JOYSTICK_COUNT];
	ConfigKeyboard Keyboard;
	ConfigShortcuts Shortcut;
	ConfigSound Sound;
	ConfigMemory Memory;
	ConfigFloppy DiskImage;
	ConfigHardDisk HardDisk;
	ConfigDiskDevice Acsi[MAX_ACSI_DEVS];
	ConfigDiskDevice Scsi[MAX_SCSI_DEVS];
	ConfigRom Rom;
	ConfigRs232 RS232;
	ConfigPrinter Printer;
	ConfigMidi Midi;
	ConfigSystem System;
	ConfigVideo Video;
};

// The live configuration of the running emulator.
extern ConfigParams Config;
// The user's configuration file (~/.dovrin/dovrin.cfg).
extern char UserConfigFilePath[FILE_PATH_MAX];

// Defaults and apply
void Configuration_SetDefaults();
void Configuration_ApplySettings(bool reset);

// Limits of values the command line and the configuration file share: the
// sound rates, the frame skips (one frame drawn a second at most skipping)
// and the largest window (0 = the desktop's; beyond 8192 pixels exceeds
// what host textures commonly take).
constexpr int PLAYBACK_FREQ_MIN = 6000, PLAYBACK_FREQ_MAX = 50066;
constexpr int FRAMESKIPS_MAX = 50;
constexpr int WINDOW_SIZE_MAX = 8192;

// Most lines one debugger disassembly or memory dump step shows
constexpr int DEBUGGER_STEP_LINES_MAX = 1000;

// The sizes an extended VDI screen can have, in pixels.
constexpr int VDI_WIDTH_MIN = 320, VDI_WIDTH_MAX = 2048;
constexpr int VDI_HEIGHT_MIN = 208, VDI_HEIGHT_MAX = 1280;
// Brings nVdiWidth and nVdiHeight inside those sizes, with a warning that
// names `source` (where the values were read) for each value changed.
void Configuration_ClampVdiSize(const char *source);

// Configuration file. A file is read whole once, at most CONFIG_FILE_MAX
// bytes; a larger or unreadable one is refused with a message.
constexpr size_t CONFIG_FILE_MAX = 1024 * 1024;
void Configuration_LoadFile(const char *path); // nullptr = the user's file
// nullptr = the user's file; false (after the message) when nothing was saved
bool Configuration_SaveFile(const char *path);
void Configuration_MemorySnapShot_Capture(bool save);

// Generic section reader and writer over key tables
enum class ConfigValueType : int {
	Bool = 1,   // "TRUE" / "FALSE", read case-insensitively
	Int = 4,    // decimal
	String = 8, // a FILE_PATH_MAX-byte field
	Key = 9,    // an SDL key code (int) written as its key name
};

// One row of a section's key table; a table ends with a row whose field is null.
struct ConfigKeyEntry {
	const char *key; // matched exactly, case-sensitive
	ConfigValueType type;
	void *field;     // the field in ConfigParams (or another variable)
};

// Keys applied, 0 when the section is missing, -1 when the file cannot be opened.
int read_config_section(const char *file, const ConfigKeyEntry *table, const char *section);
// Writes "key = value"; 0, or -1 for an unknown type.
int write_config_key(FILE *out, const ConfigKeyEntry *row);
// Rewrites one section of the file (whole or not at all); keys written, or -1.
int update_config(const char *file, const ConfigKeyEntry *table, const char *section);
