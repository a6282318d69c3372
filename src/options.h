// Command-line options: the option table, parsing the command line into the
// configuration record and the start-up requests, and the usage text.
#pragma once

// Option ids, in table order; 0 marks a section title, OPT_NONE the end row.
enum OptionId : int {
	OPT_HEADER = 0,
	// General
	OPT_HELP = 1,
	OPT_VERSION,
	OPT_CONFIRMQUIT,
	OPT_CONFIGFILE,
	OPT_KEYMAPFILE,
	OPT_FASTFORWARD,
	// Common display
	OPT_MONO,
	OPT_MONITOR,
	OPT_FULLSCREEN,
	OPT_WINDOW,
	OPT_GRAB,
	OPT_FRAMESKIPS,
	OPT_SLOWDOWN,
	OPT_MOUSEWARP,
	OPT_STATUSBAR,
	OPT_DRIVE_LED,
	OPT_MAXWIDTH,
	OPT_MAXHEIGHT,
	OPT_FORCEBPP,
	// ST/STE specific display
	OPT_BORDERS,
	OPT_DESKTOP_ST,
	OPT_SPEC512,
	OPT_ZOOM,
	OPT_VIDEO_TIMING,
	// TT/Falcon specific display
	OPT_DESKTOP,
	OPT_FORCEMAX,
	OPT_ASPECT,
	// VDI
	OPT_VDI,
	OPT_VDI_PLANES,
	OPT_VDI_WIDTH,
	OPT_VDI_HEIGHT,
	// Screen capture
	OPT_CROP,
	OPT_AVIRECORD,
	OPT_AVI_VCODEC,
	OPT_AVI_PNG_LEVEL,
	OPT_AVI_FPS,
	OPT_AVI_FILE,
	// Devices
	OPT_JOYSTICK,
	OPT_JOYSTICK0,
	OPT_JOYSTICK1,
	OPT_JOYSTICK2,
	OPT_JOYSTICK3,
	OPT_JOYSTICK4,
	OPT_JOYSTICK5,
	OPT_PRINTER,
	OPT_MIDI_IN,
	OPT_MIDI_OUT,
	OPT_RS232_IN,
	OPT_RS232_OUT,
	// Floppy drive
	OPT_DRIVEA,
	OPT_DRIVEB,
	OPT_DRIVEA_HEADS,
	OPT_DRIVEB_HEADS,
	OPT_DISKA,
	OPT_DISKB,
	OPT_FASTFLOPPY,
	OPT_WRITEPROT_FLOPPY,
	// Hard drive
	OPT_HARDDRIVE,
	OPT_WRITEPROT_HD,
	OPT_GEMDOS_CASE,
	OPT_GEMDOS_CONVERT,
	OPT_GEMDOS_DRIVE,
	OPT_ACSIHDIMAGE,
	OPT_IDEMASTERHDIMAGE,
	OPT_IDESLAVEHDIMAGE,
	// Memory
	OPT_MEMSIZE,
	OPT_TT_RAM,
	OPT_MEMSTATE,
	// ROM
	OPT_TOS,
	OPT_PATCHTOS,
	OPT_CARTRIDGE,
	// CPU/FPU/bus
	OPT_CPULEVEL,
	OPT_CPUCLOCK,
	OPT_COMPATIBLE,
	OPT_CPU_CYCLE_EXACT,
	OPT_CPU_ADDR24,
	OPT_FPU_TYPE,
	OPT_MMU,
	// Misc system
	OPT_MACHINE,
	OPT_BLITTER,
	OPT_DSP,
	OPT_TIMERD,
	OPT_FASTBOOT,
	// Sound
	OPT_MICROPHONE,
	OPT_SOUND,
	OPT_SOUNDBUFFERSIZE,
	OPT_SOUNDSYNC,
	OPT_YM_MIXING,
	// Debug
	OPT_WINCON,
	OPT_DEBUG,
	OPT_EXCEPTIONS,
	OPT_BIOSINTERCEPT,
	OPT_CONOUT,
	OPT_DISASM,
	OPT_NATFEATS,
	OPT_TRACE,
	OPT_TRACEFILE,
	OPT_PARSE,
	OPT_SAVECONFIG,
	OPT_PARACHUTE,
	OPT_LOGFILE = 102, // 101 has no row
	OPT_LOGLEVEL,
	OPT_ALERTLEVEL,
	OPT_RUNVBLS,
	OPT_NONE, // the end row; also "no option" for Options_ShowUsage
};

// One row of the option table. Section titles have id 0 and only the help
// text (the title); the end row has id OPT_NONE and no names.
struct OptionRow {
	int id;
	const char *short_name; // "-h", or nullptr
	const char *long_name;  // "--help"; "--joy<port>" stands for --joy0 .. --joy5
	const char *arg;        // argument kind ("<bool>", "<file>", "<x>"...), nullptr for none
	const char *help;       // help text, or the section title
};

// 119 rows (section titles and options) plus the end row.
constexpr int OPTION_TABLE_ROWS = 120;
extern const OptionRow OptionTable[OPTION_TABLE_ROWS];

// Start-up request: --no-parachute was given
extern bool NoSdlParachute;
// The PNG compression level of recorded frames (0-9), from --png-level

// Parsing; false means the program ends with exit value 1 (also after
// --help and --version). argv[0] is the program name.
bool Options_Parse(int argc, const char *const argv[]);
bool Options_ParseBool(const char *text, int id, bool *target);

// Usage text: prints the short usage and, with an error, the error and the
// option's usage line; false unless error is null.
bool Options_ShowUsage(int id, const char *value, const char *error);

// Helpers for the screen, dialogs and debugger
unsigned Options_NoParachuteFlag();
int Options_ClampToStep(int value, int step, int min, int max);
bool Options_IsAtariProgram(const char *file);
char *Options_MatchOption(const char *text, int state); // result malloc'd, caller frees
