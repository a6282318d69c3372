// Command-line options: the option table, the parser that writes the
// configuration record and the start-up requests, and the usage text.
//
// Options are applied left to right after both configuration files were
// read, so they override them. An option that changes the emulated machine
// clears the auto-save restore request: a snapshot of another machine would
// not fit.
#include "options.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <strings.h>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "main.h"
#include "paths.h"
#include "tos.h"
#include "debug/console.h"
#include "debug/debugui.h"
#include "debug/disasm.h"
#include "gui/control.h"
#include "io/joy.h"
#include "video/avirecord.h"
#include "storage/floppy.h"
#include "storage/xbios.h"

#ifndef DOVRIN_VERSION
// Fallback for a build that does not define the version itself. It has to be a string literal,
// because BannerLine joins it to its neighbours at compile time. memorysnapshot.cpp also asserts
// that its version text is five characters plus the terminator, so a longer version such as
// "2.0.10" would stop that file from compiling.
#define DOVRIN_VERSION "2.0.0"
#endif

// Set by --no-parachute and not cleared again in this file; Options_NoParachuteFlag turns it into
// the flag bit.
bool NoSdlParachute = false;

// ---------------------------------------------------------------------------
// The option table

constexpr OptionRow OptionTable[OPTION_TABLE_ROWS] = {
	{ OPT_HEADER, nullptr, nullptr, nullptr, "General" },
	{ OPT_HELP, "-h", "--help", nullptr, "Print this help text and exit" },
	{ OPT_VERSION, "-v", "--version", nullptr, "Print the version number and exit" },
	{ OPT_CONFIRMQUIT, nullptr, "--confirm-quit", "<bool>", "Ask before quitting" },
	{ OPT_CONFIGFILE, "-c", "--configfile", "<file>", "Read further configuration values from <file>" },
	{ OPT_KEYMAPFILE, "-k", "--keymap", "<file>", "Read keyboard mappings from <file>" },
	{ OPT_FASTFORWARD, nullptr, "--fast-forward", "<bool>", "Run as fast as the host allows" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Common display" },
	{ OPT_MONO, "-m", "--mono", nullptr, "Start with a monochrome monitor" },
	{ OPT_MONITOR, nullptr, "--monitor", "<x>", "Select the monitor type (x = mono/rgb/vga/tv)" },
	{ OPT_FULLSCREEN, "-f", "--fullscreen", nullptr, "Start in full-screen mode" },
	{ OPT_WINDOW, "-w", "--window", nullptr, "Start in a window" },
	{ OPT_GRAB, nullptr, "--grab", nullptr, "Grab the mouse also in a window" },
	{ OPT_FRAMESKIPS, nullptr, "--frameskips", "<x>", "Skip <x> frames after each shown frame (0=off, >4=auto/max)" },
	{ OPT_SLOWDOWN, nullptr, "--slowdown", "<x>", "VBL wait time multiplier (1-8, default 1)" },
	{ OPT_MOUSEWARP, nullptr, "--mousewarp", "<bool>", "Centre the host mouse on reset and resolution changes" },
	{ OPT_STATUSBAR, nullptr, "--statusbar", "<bool>", "Show the status bar (drive lights, machine)" },
	{ OPT_DRIVE_LED, nullptr, "--drive-led", "<bool>", "Show a drive light when the status bar is hidden" },
	{ OPT_MAXWIDTH, nullptr, "--max-width", "<x>", "Largest window width for borders and zoom" },
	{ OPT_MAXHEIGHT, nullptr, "--max-height", "<x>", "Largest window height for borders and zoom" },
	{ OPT_FORCEBPP, nullptr, "--bpp", "<x>", "Force internal bitdepth (x = 15/16/32, 0=disable)" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "ST/STE specific display" },
	{ OPT_BORDERS, nullptr, "--borders", "<bool>", "Show the screen borders (overscan)" },
	{ OPT_DESKTOP_ST, nullptr, "--desktop-st", "<bool>", "Keep the desktop resolution in full screen" },
	{ OPT_SPEC512, nullptr, "--spec512", "<x>", "Spec512 palette threshold (0 <= x <= 512, 0=disable)" },
	{ OPT_ZOOM, "-z", "--zoom", "<x>", "Double small resolutions (1=no, 2=yes)" },
	{ OPT_VIDEO_TIMING, nullptr, "--video-timing", "<x>", "Wakeup State for MMU/GLUE (x=ws1/ws2/ws3/ws4/random, default ws3)" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "TT/Falcon specific display" },
	{ OPT_DESKTOP, nullptr, "--desktop", "<bool>", "Keep the desktop resolution in full screen" },
	{ OPT_FORCEMAX, nullptr, "--force-max", "<bool>", "Fix the window to the largest size" },
	{ OPT_ASPECT, nullptr, "--aspect", "<bool>", "Correct the monitor's aspect ratio" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "VDI" },
	{ OPT_VDI, nullptr, "--vdi", "<bool>", "Use the extended VDI screen mode" },
	{ OPT_VDI_PLANES, nullptr, "--vdi-planes", "<x>", "VDI screen bit planes (x = 1/2/4)" },
	{ OPT_VDI_WIDTH, nullptr, "--vdi-width", "<w>", "VDI screen width (320-2048)" },
	{ OPT_VDI_HEIGHT, nullptr, "--vdi-height", "<h>", "VDI screen height (208-1280)" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Screen capture" },
	{ OPT_CROP, nullptr, "--crop", "<bool>", "Leave the status bar out of screen captures" },
	{ OPT_AVIRECORD, nullptr, "--avirecord", nullptr, "Record an AVI from the start" },
	{ OPT_AVI_VCODEC, nullptr, "--avi-vcodec", "<x>", "AVI video codec (x = bmp/png)" },
	{ OPT_AVI_PNG_LEVEL, nullptr, "--png-level", "<x>", "Select AVI PNG compression level (x = 0-9)" },
	{ OPT_AVI_FPS, nullptr, "--avi-fps", "<x>", "AVI frame rate (x = 0-100, 0 = the machine's rate)" },
	{ OPT_AVI_FILE, nullptr, "--avi-file", "<file>", "Record the AVI into <file>" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Devices" },
	{ OPT_JOYSTICK, "-j", "--joystick", "<port>", "Drive the joystick in <port> (0-5) with the cursor keys" },
	{ OPT_JOYSTICK0, nullptr, "--joy<port>", "<type>", "Set joystick type (none/keys/real) for given port" },
	{ OPT_JOYSTICK1, nullptr, "--joy<port>", "<type>", "Set joystick type (none/keys/real) for given port" },
	{ OPT_JOYSTICK2, nullptr, "--joy<port>", "<type>", "Set joystick type (none/keys/real) for given port" },
	{ OPT_JOYSTICK3, nullptr, "--joy<port>", "<type>", "Set joystick type (none/keys/real) for given port" },
	{ OPT_JOYSTICK4, nullptr, "--joy<port>", "<type>", "Set joystick type (none/keys/real) for given port" },
	{ OPT_JOYSTICK5, nullptr, "--joy<port>", "<type>", "Set joystick type (none/keys/real) for given port" },
	{ OPT_PRINTER, nullptr, "--printer", "<file>", "Enable the printer and print into <file>" },
	{ OPT_MIDI_IN, nullptr, "--midi-in", "<file>", "Enable MIDI and read its input from <file>" },
	{ OPT_MIDI_OUT, nullptr, "--midi-out", "<file>", "Enable MIDI and write its output to <file>" },
	{ OPT_RS232_IN, nullptr, "--rs232-in", "<file>", "Enable the serial port and read its input from <file>" },
	{ OPT_RS232_OUT, nullptr, "--rs232-out", "<file>", "Enable the serial port and write its output to <file>" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Floppy drive" },
	{ OPT_DRIVEA, nullptr, "--drive-a", "<bool>", "Connect floppy drive A" },
	{ OPT_DRIVEB, nullptr, "--drive-b", "<bool>", "Connect floppy drive B" },
	{ OPT_DRIVEA_HEADS, nullptr, "--drive-a-heads", "<x>", "Heads of drive A (1 = single, 2 = double sided)" },
	{ OPT_DRIVEB_HEADS, nullptr, "--drive-b-heads", "<x>", "Heads of drive B (1 = single, 2 = double sided)" },
	{ OPT_DISKA, nullptr, "--disk-a", "<file>", "Insert the disk image <file> into drive A" },
	{ OPT_DISKB, nullptr, "--disk-b", "<file>", "Insert the disk image <file> into drive B" },
	{ OPT_FASTFLOPPY, nullptr, "--fastfdc", "<bool>", "Speed up the floppy controller" },
	{ OPT_WRITEPROT_FLOPPY, nullptr, "--protect-floppy", "<x>", "Write protect floppy image contents (on/off/auto)" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Hard drive" },
	{ OPT_HARDDRIVE, "-d", "--harddrive", "<dir>", "Use the host folder <dir> as a GEMDOS hard drive" },
	{ OPT_WRITEPROT_HD, nullptr, "--protect-hd", "<x>", "Write protect the GEMDOS hard drive (on/off/auto)" },
	{ OPT_GEMDOS_CASE, nullptr, "--gemdos-case", "<x>", "Case of new GEMDOS file names on the host (off/upper/lower)" },
	{ OPT_GEMDOS_CONVERT, nullptr, "--gemdos-conv", "<bool>", "Convert GEMDOS file names between Atari and host characters" },
	{ OPT_GEMDOS_DRIVE, nullptr, "--gemdos-drive", "<drive>", "Assign GEMDOS HD <dir> to drive letter <drive> (C-Z, skip)" },
	{ OPT_ACSIHDIMAGE, nullptr, "--acsi", "<id>=<file>", "Emulate an ACSI harddrive (0-7) with an image <file>" },
	{ OPT_IDEMASTERHDIMAGE, nullptr, "--ide-master", "<file>", "Emulate an IDE master hard drive with the image <file>" },
	{ OPT_IDESLAVEHDIMAGE, nullptr, "--ide-slave", "<file>", "Emulate an IDE slave hard drive with the image <file>" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Memory" },
	{ OPT_MEMSIZE, "-s", "--memsize", "<x>", "ST RAM size (x = size in MiB from 0 to 14, 0 = 512KiB)" },
	{ OPT_TT_RAM, nullptr, "--ttram", "<x>", "TT RAM size (x = size in MiB from 0 to 256)" },
	{ OPT_MEMSTATE, nullptr, "--memstate", "<file>", "Restore the memory snapshot <file>" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "ROM" },
	{ OPT_TOS, "-t", "--tos", "<file>", "Use the TOS image <file>" },
	{ OPT_PATCHTOS, nullptr, "--patch-tos", "<bool>", "Patch TOS to run under emulation (faster boot)" },
	{ OPT_CARTRIDGE, nullptr, "--cartridge", "<file>", "Use the cartridge image <file>" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "CPU/FPU/bus" },
	{ OPT_CPULEVEL, nullptr, "--cpulevel", "<x>", "Set the CPU type (x => 680x0) (EmuTOS/TOS 2.06 only!)" },
	{ OPT_CPUCLOCK, nullptr, "--cpuclock", "<x>", "CPU clock in MHz (x = 8/16/32)" },
	{ OPT_COMPATIBLE, nullptr, "--compatible", "<bool>", "Use the prefetch-accurate CPU mode" },
	{ OPT_CPU_CYCLE_EXACT, nullptr, "--cpu-exact", "<bool>", "Use the cycle-exact CPU mode" },
	{ OPT_CPU_ADDR24, nullptr, "--addr24", "<bool>", "Use 24-bit instead of 32-bit addressing" },
	{ OPT_FPU_TYPE, nullptr, "--fpu", "<x>", "FPU type (x = none/68881/68882/internal)" },
	{ OPT_MMU, nullptr, "--mmu", "<bool>", "Emulate the CPU's MMU" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Misc system" },
	{ OPT_MACHINE, nullptr, "--machine", "<x>", "Select machine type (x = st/megast/ste/megaste/tt/falcon)" },
	{ OPT_BLITTER, nullptr, "--blitter", "<bool>", "Emulate the blitter on an ST" },
	{ OPT_DSP, nullptr, "--dsp", "<x>", "Falcon DSP (x = none/dummy/emu)" },
	{ OPT_TIMERD, nullptr, "--timer-d", "<bool>", "Patch Timer-D (about doubles ST emulation speed)" },
	{ OPT_FASTBOOT, nullptr, "--fast-boot", "<bool>", "Skip the memory test at boot" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Sound" },
	{ OPT_MICROPHONE, nullptr, "--mic", "<bool>", "Use the host microphone (Falcon)" },
	{ OPT_SOUND, nullptr, "--sound", "<x>", "Sound frequency (x=off/6000-50066, off=fastest)" },
	{ OPT_SOUNDBUFFERSIZE, nullptr, "--sound-buffer-size", "<x>", "Sound buffer size in ms (x=0/10-100, 0=default)" },
	{ OPT_SOUNDSYNC, nullptr, "--sound-sync", "<bool>", "Pace the emulation by the sound output" },
	{ OPT_YM_MIXING, nullptr, "--ym-mixing", "<x>", "YM volume mixing (x = linear/table/model)" },

	{ OPT_HEADER, nullptr, nullptr, nullptr, "Debug" },
	{ OPT_WINCON, "-W", "--wincon", nullptr, "Open a console window for the log and the debugger" },
	{ OPT_DEBUG, "-D", "--debug", nullptr, "Toggle whether CPU exceptions enter the debugger" },
	{ OPT_EXCEPTIONS, nullptr, "--debug-except", "<flags>", "Exceptions that enter the debugger ('help' lists them)" },
	{ OPT_BIOSINTERCEPT, nullptr, "--bios-intercept", nullptr, "Toggle the XBIOS 11/20/255 extension calls" },
	{ OPT_CONOUT, nullptr, "--conout", "<device>", "Show the console output of a device (0-7, 2 = screen)" },
	{ OPT_DISASM, nullptr, "--disasm", "<x>", "Set disassembly options (help/qel/ext/<bitmask>)" },
	{ OPT_NATFEATS, nullptr, "--natfeats", "<bool>", "Enable Native Features" },
	{ OPT_TRACE, nullptr, "--trace", "<flags>", "Trace the emulation ('help' lists the flags)" },
	{ OPT_TRACEFILE, nullptr, "--trace-file", "<file>", "Write the trace into <file> (default stderr)" },
	{ OPT_PARSE, nullptr, "--parse", "<file>", "Run the debugger commands of <file>" },
	{ OPT_SAVECONFIG, nullptr, "--saveconfig", nullptr, "Save current Dovrin configuration and exit" },
	{ OPT_PARACHUTE, nullptr, "--no-parachute", nullptr, "Disable SDL parachute to get Dovrin core dumps" },
	{ OPT_LOGFILE, nullptr, "--log-file", "<file>", "Write the log into <file> (default stderr)" },
	{ OPT_LOGLEVEL, nullptr, "--log-level", "<x>", "Log level (x = fatal/error/warn/info/todo/debug)" },
	{ OPT_ALERTLEVEL, nullptr, "--alert-level", "<x>", "Show dialog for log messages above given level" },
	{ OPT_RUNVBLS, nullptr, "--run-vbls", "<x>", "Exit after x VBLs" },

	{ OPT_NONE, nullptr, nullptr, nullptr, nullptr },
};

// ---------------------------------------------------------------------------
// Usage and help text

constexpr const char BannerLine[] = "\nDovrin v" DOVRIN_VERSION " - the Atari ST, STE, TT and Falcon emulator.\n";
constexpr const char LicenceLine[] = "Dovrin is free software, distributed under the GNU General Public License.\n";

// Finds the row for an error message, where only the id is at hand. The search is linear and the
// first row with the id wins.
static const OptionRow &Options_RowById(int id)
{
	for (const OptionRow &row : OptionTable)
		if (row.id == id)
			return row;
	// An unknown id still yields a valid reference, to the table's last row. Its texts are null,
	// so callers pass them through Options_Text before printing or measuring them.
	return OptionTable[OPTION_TABLE_ROWS - 1];
}

// Rows hold null for a name, argument or help text they do not have, and neither strlen nor a %s
// conversion may be given null.
static const char *Options_Text(const char *text)
{
	return text ? text : "";
}

// Width of a row's name column: name and argument, or name " or -x".
static int Options_RowWidth(const OptionRow &row)
{
	// The result must match what Options_PrintRow puts into its first column, or the help texts of
	// a section no longer line up.
	int len = (int)strlen(Options_Text(row.long_name));
	// The short form of an option with an argument is printed on a line of its own, so it does not
	// count here: "--memsize <x>" is 9 + 1 + 3 = 13 wide, whatever its short name.
	if (row.arg)
		return len + 1 + (int)strlen(row.arg);
	// The 6 is the length of " or -m", which supposes short names of two characters: "--mono or
	// -m" is 6 + 6 = 12 wide.
	if (row.short_name)
		return len + 6;
	return len;
}

static void Options_PrintRow(FILE *fp, const OptionRow &row, int width)
{
	// The name and its argument are joined here first, so that the padding below applies to both
	// as one column. snprintf cuts a text that would not fit in the 64 bytes.
	char names[64];
	const char *long_name = Options_Text(row.long_name);
	if (row.arg) {
		snprintf(names, sizeof(names), "%s %s", long_name, row.arg);
		// The width pads a short name but does not cut a long one; a name wider than the column
		// pushes its help text to the right.
		fprintf(fp, "  %-*s %s\n", width, names, Options_Text(row.help));
		// This second line stands outside the column, which is why Options_RowWidth leaves it out.
		if (row.short_name)
			fprintf(fp, "    or %s %s\n", row.short_name, row.arg);
	} else {
		if (row.short_name)
			snprintf(names, sizeof(names), "%s or %s", long_name, row.short_name);
		else
			snprintf(names, sizeof(names), "%s", long_name);
		fprintf(fp, "  %-*s %s\n", width, names, Options_Text(row.help));
	}
}

// Prints the table section by section in two passes: the first measures the widest name of the
// section, the second prints its rows in a column of that width.
static void Options_ShowHelp()
{
	printf("%s%s", BannerLine, LicenceLine);
	printf("Usage:\n dovrin [options] [directory|disk image|Atari program]\n");

	// The row at start is taken for a title without a look at its id, so the table has to begin
	// with an OPT_HEADER row and end with the OPT_NONE row that stops both loops.
	for (int start = 0; OptionTable[start].id != OPT_NONE;) {
		// One section: its title row, then its options up to the next title
		int end = start + 1;
		// Starts at 0 for each section, so that one long option name widens the column of its own
		// section and not the whole help text.
		int width = 0;
		for (; OptionTable[end].id != OPT_HEADER && OptionTable[end].id != OPT_NONE; end++) {
			int w = Options_RowWidth(OptionTable[end]);
			if (w > width)
				width = w;
		}
		printf("\n%s options:\n", OptionTable[start].help);
		// Long name of the row printed last. Rows that share a name merge into one line only when
		// they stand next to each other in the table.
		const char *previous = nullptr;
		for (int r = start + 1; r < end; r++) {
			// The six --joy<port> rows share one line
			if (previous && strcmp(previous, OptionTable[r].long_name) == 0)
				continue;
			Options_PrintRow(stdout, OptionTable[r], width);
			// The comparison above reads long_name without a null test, so a row between two
			// titles must have a long name.
			previous = OptionTable[r].long_name;
		}
		// end is at the next title or at the terminator; the latter ends the outer loop.
		start = end;
	}

	printf("\nSpecial option values:\n");
	printf("<bool>\tDisable by using 'n', 'no', 'off', 'false', or '0'\n");
	printf("\tEnable by using 'y', 'yes', 'on', 'true' or '1'\n");
	printf("<file>\tDevices accept also special 'stdout' and 'stderr' file names\n");
	printf("\t(if you use stdout for midi or printer, set log to stderr).\n");
	printf("\tSetting the file to 'none', disables given device or disk\n");
}

// Returns true only when there is no error to report. With an error it returns false on every
// path, so an option's action can write "return Options_ShowUsage(...)" to report the problem and
// stop the parse in one statement.
bool Options_ShowUsage(int id, const char *value, const char *error)
{
	// A remote line's error is its error lines alone, under the remote
	// control's throttle: a guest may send the same wrong option in a loop.
	const bool remote = error && Control_RemoteActive();
	if (!remote) {
		printf("%s%s", BannerLine, LicenceLine);
		printf("Usage:\n dovrin [options] [disk image name]\n\n"
		       "Try option \"-h\" or \"--help\" to display more information.\n");
	}
	if (!error)
		return true;

	// OPT_NONE marks an error that belongs to no option, such as an unknown name. There is no row
	// to quote then, so the offending argument is printed beside the message.
	if (id == OPT_NONE) {
		Control_RemoteError("\nError: %s (%s)\n", error, Options_Text(value));
		return false;
	}
	const OptionRow &row = Options_RowById(id);
	const char *long_name = Options_Text(row.long_name);
	// A null value is the case of an option whose argument is missing; the message then names just
	// the option.
	if (value)
		Control_RemoteError("\nError while parsing argument \"%s\" for option \"%s\":\n  %s\n", value, long_name,
		                    error);
	else
		Control_RemoteError("\nError (%s): %s\n", long_name, error);
	if (remote)
		return false;
	// The row is printed with its own width as the column width, so no padding is added to this
	// single line.
	fprintf(stderr, "\nOption usage:\n");
	Options_PrintRow(stderr, row, Options_RowWidth(row));
	return false;
}

// ---------------------------------------------------------------------------
// Value readers

bool Options_ParseBool(const char *text, int id, bool *target)
{
	// Both word lists are compared without regard to case. The help text in Options_ShowHelp
	// repeats them by hand and has to change with them.
	static constexpr const char *yes[] = { "y", "yes", "on", "true", "1" };
	static constexpr const char *no[] = { "n", "no", "off", "false", "0" };
	for (const char *word : yes) {
		if (strcasecmp(text, word) == 0) {
			// A null target makes this a pure check. Options_Parse uses it that way before the
			// option is applied, and the applying code then calls again with the real field.
			if (target)
				*target = true;
			return true;
		}
	}
	for (const char *word : no) {
		if (strcasecmp(text, word) == 0) {
			if (target)
				*target = false;
			return true;
		}
	}
	// An unknown word leaves the target as it was and comes back as false, through the result of
	// Options_ShowUsage.
	return Options_ShowUsage(id, text, "Not a <bool> value");
}

// The leading decimal number of the text, as atol reads it, but held inside
// the 64-bit range (strtoll saturates).
static long long Options_ReadNumber(const char *text)
{
	// Text without leading digits reads as 0, just like a real "0"; telling the two apart is the
	// work of Options_IsNumber.
	return strtoll(text, nullptr, 10);
}

// The same held inside the int range, so that later arithmetic cannot
// overflow; a number beyond it stays beyond every range an option checks.
static int Options_ReadInt(const char *text)
{
	// A bare cast would let a wrapped number through: 4294967297 would become 1 and pass as a
	// valid --zoom value. Held at INT_MAX it fails that range check.
	const long long v = Options_ReadNumber(text);
	if (v > INT_MAX)
		return INT_MAX;
	if (v < INT_MIN)
		return INT_MIN;
	return (int)v;
}

// A whole decimal number (an optional sign and digits, nothing after them).
static bool Options_IsNumber(const char *text)
{
	// Only the end position matters, the number itself is dropped, so an overflow in strtol does
	// no harm here.
	char *end = nullptr;
	strtol(text, &end, 10);
	// "12" ends at the terminator and passes. "12k" stops at the k, and an empty text leaves end
	// at its start, so both fail.
	return end != text && *end == '\0';
}

// Options whose value is a number: other text is a usage error, not 0.
static bool Options_TakesNumber(int id, const char *value)
{
	// Options_ApplySpecial asks this before its switch. A new option whose action reads the number
	// x belongs in this list; without it a word would be read as 0 and could pass a range that
	// includes 0.
	switch (id) {
	case OPT_SOUND:
		// "off" is the one word --sound takes; any other value has to be a number.
		return strcasecmp(value, "off") != 0;
	case OPT_FRAMESKIPS: case OPT_SLOWDOWN: case OPT_MAXWIDTH: case OPT_MAXHEIGHT:
	case OPT_FORCEBPP: case OPT_SPEC512: case OPT_ZOOM: case OPT_VDI_PLANES:
	case OPT_VDI_WIDTH: case OPT_VDI_HEIGHT: case OPT_AVI_FPS: case OPT_DRIVEA_HEADS:
	case OPT_DRIVEB_HEADS: case OPT_MEMSIZE: case OPT_TT_RAM: case OPT_CPULEVEL:
	case OPT_CPUCLOCK: case OPT_SOUNDBUFFERSIZE: case OPT_RUNVBLS: case OPT_CONOUT:
		return true;
	default:
		return false;
	}
}

// An empty text is not "none" here; callers that treat it the same way test for it themselves.
static bool Options_IsNone(const char *text)
{
	return strcasecmp(text, "none") == 0;
}

// Every name stored in the record fits its 260-byte field.
static bool Options_CheckLength(int id, const char *name)
{
	// The limit counts the terminating zero, so a name of exactly FILE_PATH_MAX characters is
	// already too long.
	if (strlen(name) >= FILE_PATH_MAX)
		return Options_ShowUsage(id, name, "File name too long!");
	return true;
}

// The length is tested before the disk is asked. must_exist is false for files the program itself
// creates. "none" has no special meaning here: options that accept the word filter it out before
// they call.
static bool Options_CheckFile(int id, const char *name, bool must_exist)
{
	if (!Options_CheckLength(id, name))
		return false;
	if (must_exist && !File_Exists(name))
		return Options_ShowUsage(id, name, "Given file doesn't exist or permissions prevent access to it!");
	return true;
}

// Copies a name already checked by Options_CheckLength.
static void Options_StoreName(char *dest, const char *name)
{
	// dest must have room for FILE_PATH_MAX bytes. A longer name would be cut without notice and
	// then name another file, hence the check beforehand.
	snprintf(dest, FILE_PATH_MAX, "%s", name);
}

// ---------------------------------------------------------------------------
// Option actions held as data

// Options that change the emulated machine clear the auto-save restore.
static void Options_MachineChanged()
{
	// Clears the auto-save request alone. The request made by --memstate is a separate flag and
	// stays.
	RestoreAutoSaveAtStart = false;
}

// An on/off option whose whole effect is one field of the configuration; Options_Apply does the
// rest.
struct BoolOption {
	int id;
	// A function that returns the field's address, called when the option is applied. Lambdas
	// without a capture convert to plain function pointers, so the table can be constexpr although
	// Config is a run-time object.
	bool *(*field)();
	// True when an auto-saved snapshot would no longer fit after the change.
	bool changes_machine;
};

// An id listed here needs a "<bool>" argument in OptionTable. Options_Apply hands the value
// straight to Options_ParseBool, and a row without an argument would pass it null.
constexpr BoolOption BoolOptions[] = {
	{ OPT_CONFIRMQUIT, [] { return &Config.Log.bConfirmQuit; }, false },
	{ OPT_FASTFORWARD, [] { return &Config.System.bFastForward; }, false },
	{ OPT_MOUSEWARP, [] { return &Config.Screen.bMouseWarp; }, false },
	{ OPT_STATUSBAR, [] { return &Config.Screen.bShowStatusbar; }, false },
	{ OPT_DRIVE_LED, [] { return &Config.Screen.bShowDriveLed; }, false },
	{ OPT_BORDERS, [] { return &Config.Screen.bAllowOverscan; }, false },
	{ OPT_DESKTOP_ST, [] { return &Config.Screen.bKeepResolutionST; }, false },
	{ OPT_DESKTOP, [] { return &Config.Screen.bKeepResolution; }, false },
	{ OPT_FORCEMAX, [] { return &Config.Screen.bForceMax; }, false },
	{ OPT_ASPECT, [] { return &Config.Screen.bAspectCorrect; }, false },
	{ OPT_CROP, [] { return &Config.Screen.bCrop; }, false },
	{ OPT_DRIVEA, [] { return &Config.DiskImage.EnableDriveA; }, false },
	{ OPT_DRIVEB, [] { return &Config.DiskImage.EnableDriveB; }, false },
	{ OPT_FASTFLOPPY, [] { return &Config.DiskImage.FastFloppy; }, false },
	{ OPT_GEMDOS_CONVERT, [] { return &Config.HardDisk.bFilenameConversion; }, false },
	{ OPT_PATCHTOS, [] { return &Config.Rom.bPatchTos; }, false },
	{ OPT_TIMERD, [] { return &Config.System.bPatchTimerD; }, false },
	{ OPT_FASTBOOT, [] { return &Config.System.bFastBoot; }, false },
	{ OPT_MICROPHONE, [] { return &Config.Sound.bEnableMicrophone; }, false },
	{ OPT_SOUNDSYNC, [] { return &Config.Sound.bEnableSoundSync; }, false },
	{ OPT_COMPATIBLE, [] { return &Config.System.bCompatibleCpu; }, true },
	{ OPT_CPU_CYCLE_EXACT, [] { return &Config.System.bCycleExactCpu; }, true },
	{ OPT_CPU_ADDR24, [] { return &Config.System.bAddressSpace24; }, true },
	{ OPT_MMU, [] { return &Config.System.bMMU; }, true },
	{ OPT_BLITTER, [] { return &Config.System.bBlitter; }, true },
	{ OPT_VDI, [] { return &Config.Screen.bUseExtVdiResolutions; }, true },
};

// One word an option accepts and the number stored for it.
struct NamedValue {
	const char *name; // compared without regard to case
	int value;
};

constexpr NamedValue MonitorNames[] = { { "mono", MONITOR_TYPE_MONO }, { "rgb", MONITOR_TYPE_RGB },
					{ "vga", MONITOR_TYPE_VGA }, { "tv", MONITOR_TYPE_TV } };
constexpr NamedValue VideoTimingNames[] = { { "random", 0 }, { "ws1", 1 }, { "ws2", 2 }, { "ws3", 3 }, { "ws4", 4 } };
constexpr NamedValue VcodecNames[] = { { "bmp", 1 }, { "png", 2 } };
// Shared by the floppy and the hard-drive option. The numbers do not rise with the strength of the
// protection, as "on" is 1 and the weaker "auto" is 2, so compare them through the ranking in
// Options_RemoteKeepsProtection and not directly.
constexpr NamedValue ProtectionNames[] = { { "off", 0 }, { "on", 1 }, { "auto", 2 } };
constexpr NamedValue GemdosCaseNames[] = { { "off", 0 }, { "upper", 1 }, { "lower", 2 } };
constexpr NamedValue FpuNames[] = { { "none", FPU_NONE }, { "68881", FPU_68881 }, { "68882", FPU_68882 },
				    { "internal", FPU_CPU } };
constexpr NamedValue DspNames[] = { { "none", DSP_TYPE_NONE }, { "dummy", DSP_TYPE_DUMMY }, { "emu", DSP_TYPE_EMU } };
constexpr NamedValue YmMixingNames[] = { { "linear", 1 }, { "table", 2 }, { "model", 3 } };
// Not tied to a row of ChoiceOptions, because the field to set depends on the port digit in the
// option's name; Options_ApplySpecial searches this list itself.
constexpr NamedValue JoystickTypeNames[] = { { "none", JOYSTICK_DISABLED }, { "keys", JOYSTICK_KEYBOARD },
					     { "real", JOYSTICK_REALSTICK } };

// An option that accepts one word out of a list and stores the word's number in one field.
struct ChoiceOption {
	int id;
	// A view only; the lists it refers to are the constant arrays above, which live as long as the
	// program.
	std::span<const NamedValue> names;
	int *(*field)();
	// Shown with the refused value when no word of the list matches.
	const char *error;
	bool changes_machine;
};

// --mono writes the same field as --monitor, from Options_ApplySpecial, and counts as a machine
// change there too; the two have to stay in step.
constexpr ChoiceOption ChoiceOptions[] = {
	{ OPT_MONITOR, MonitorNames, [] { return &Config.Screen.nMonitorType; }, "Unknown monitor type", true },
	{ OPT_VIDEO_TIMING, VideoTimingNames, [] { return &Config.System.VideoTiming; }, "Unknown video timing mode", false },
	{ OPT_AVI_VCODEC, VcodecNames, [] { return &Config.Video.AviRecordVcodec; }, "Unknown video codec", false },
	{ OPT_WRITEPROT_FLOPPY, ProtectionNames, [] { return &Config.DiskImage.nWriteProtection; }, "Unknown option value", false },
	{ OPT_WRITEPROT_HD, ProtectionNames, [] { return &Config.HardDisk.nWriteProtection; }, "Unknown option value", false },
	{ OPT_GEMDOS_CASE, GemdosCaseNames, [] { return &Config.HardDisk.nGemdosCase; }, "Unknown option value", false },
	{ OPT_FPU_TYPE, FpuNames, [] { return &Config.System.n_FPUType; }, "Unknown FPU type", true },
	{ OPT_DSP, DspNames, [] { return &Config.System.nDSPType; }, "Unknown DSP type", true },
	{ OPT_YM_MIXING, YmMixingNames, [] { return &Config.Sound.YmVolumeMixing; }, "Unknown YM mixing method", false },
};

// Returns a pointer into the caller's list, or null when no word matches.
static const NamedValue *Options_FindName(std::span<const NamedValue> names, const char *text)
{
	for (const NamedValue &nv : names)
		if (strcasecmp(text, nv.name) == 0)
			return &nv;
	return nullptr;
}

// Files stored as given after the length and, where asked, existence check.
struct FileOption {
	int id;
	// Yields the buffer in the record, which Options_StoreName fills up to FILE_PATH_MAX bytes.
	char *(*field)();
	// True for images the machine reads, false for files the program writes and may have to
	// create.
	bool must_exist;
	bool changes_machine;
};

constexpr FileOption FileOptions[] = {
	{ OPT_AVI_FILE, [] { return Config.Video.AviRecordFile; }, false, false },
	{ OPT_TRACEFILE, [] { return Config.Log.sTraceFileName; }, false, false },
	{ OPT_LOGFILE, [] { return Config.Log.sLogFileName; }, false, false },
	{ OPT_TOS, [] { return Config.Rom.szTosImageFileName; }, true, true },
	{ OPT_CARTRIDGE, [] { return Config.Rom.szCartridgeImageFileName; }, true, true },
};

// The log and trace files are opened once, at start-up, and stay for the
// run (the serial input thread writes trace lines at any moment): a name
// given later (setopt, a remote line) that is not the open file's is
// refused rather than taken without effect.
static bool Options_KeepsOpenOutput(int id, const char *value)
{
	// Only these two options are tied to a file opened at start-up; other ids pass at once.
	if (id != OPT_LOGFILE && id != OPT_TRACEFILE)
		return true;
	// Null means no such file is open, as while the start-up options are being read, and any name
	// may still be chosen.
	const char *open = Log_OpenedName(id == OPT_TRACEFILE);
	if (!open)
		return true;
	// The comparison needs the form the name has after File_MakeAbsoluteUnlessStream, so it is
	// worked out in a local copy; the record later gets the name as it was given. The copy relies
	// on the length check that Options_Apply makes first.
	char name[FILE_PATH_MAX];
	Options_StoreName(name, value);
	File_MakeAbsoluteUnlessStream(name);
	if (strcmp(name, open) == 0)
		return true;
	// Held in a named string because the usage call below reads it through a plain pointer.
	const std::string error = std::string(id == OPT_LOGFILE ? "The log" : "The trace") +
	                          " file is opened at start-up only; this run's stays '" + open + "'";
	return Options_ShowUsage(id, value, error.c_str());
}

// Devices: "none" switches them off, a file name switches them on.
struct DeviceOption {
	int id;
	// The two MIDI options share one flag, as do the two serial ones. The last of a pair on the
	// line decides it, so "none" for the output also switches the input off.
	bool *(*enable)();
	char *(*field)();
	bool must_exist;
	bool changes_machine;
	// Makes an accepted image a candidate to boot from, through Options_BootFromAttachedImage.
	bool boot_image;  // a hard-disk image the machine can boot from
};

constexpr DeviceOption DeviceOptions[] = {
	{ OPT_PRINTER, [] { return &Config.Printer.bEnablePrinting; }, [] { return Config.Printer.szPrintToFileName; }, false, false, false },
	{ OPT_MIDI_IN, [] { return &Config.Midi.bEnableMidi; }, [] { return Config.Midi.sMidiInFileName; }, true, false, false },
	{ OPT_MIDI_OUT, [] { return &Config.Midi.bEnableMidi; }, [] { return Config.Midi.sMidiOutFileName; }, false, false, false },
	{ OPT_RS232_IN, [] { return &Config.RS232.bEnableRS232; }, [] { return Config.RS232.szInFileName; }, true, false, false },
	{ OPT_RS232_OUT, [] { return &Config.RS232.bEnableRS232; }, [] { return Config.RS232.szOutFileName; }, false, false, false },
	// The boot drive C: is on the master, never on the slave.
	{ OPT_IDEMASTERHDIMAGE, [] { return &Config.HardDisk.bUseIdeMasterHardDiskImage; },
	  [] { return Config.HardDisk.szIdeMasterHardDiskImage; }, true, true, true },
	{ OPT_IDESLAVEHDIMAGE, [] { return &Config.HardDisk.bUseIdeSlaveHardDiskImage; },
	  [] { return Config.HardDisk.szIdeSlaveHardDiskImage; }, true, true, false },
};

// --machine presets; -1 leaves a setting as it is.
struct MachinePreset {
	const char *name;
	int model;
	// This and the next two fields have no "leave as it is" value: Options_SetMachine stores them
	// whatever they hold.
	int cpu_level;
	int cpu_freq;
	int fpu;
	int mmu;          // bMMU
	int addr24;       // bAddressSpace24
	int fpu_compat;   // bFpuCompatFlag
	int dsp;          // nDSPType
};

constexpr MachinePreset MachinePresets[] = {
	{ "st", MACHINE_ST, 0, 8, FPU_NONE, 0, 1, -1, -1 },
	{ "megast", MACHINE_MEGA_ST, 0, 8, FPU_NONE, 0, 1, -1, -1 },
	{ "ste", MACHINE_STE, 0, 8, FPU_NONE, 0, 1, -1, -1 },
	{ "megaste", MACHINE_MEGA_STE, 0, 16, FPU_NONE, 0, 1, -1, -1 },
	{ "tt", MACHINE_TT, 3, 32, FPU_68882, -1, -1, 1, -1 },
	{ "falcon", MACHINE_FALCON, 3, 16, FPU_NONE, -1, -1, -1, DSP_TYPE_EMU },
};

// A preset is written at the moment its option is reached. In "--machine tt --fpu none" the FPU
// choice holds, while in the opposite order the preset replaces it. An unknown name returns false
// with the record untouched.
static bool Options_SetMachine(const char *name)
{
	for (const MachinePreset &p : MachinePresets) {
		if (strcasecmp(name, p.name) != 0)
			continue;
		ConfigSystem &sys = Config.System;
		sys.nModelType = p.model;
		sys.nCpuLevel = p.cpu_level;
		sys.nCpuFreq = p.cpu_freq;
		sys.n_FPUType = p.fpu;
		// These fields have three states: 0 and 1 are stored as false and true, a negative one is
		// passed over. For "tt" the MMU and address-width settings therefore keep what the
		// configuration files or earlier options gave them.
		if (p.mmu >= 0)
			sys.bMMU = p.mmu != 0;
		if (p.addr24 >= 0)
			sys.bAddressSpace24 = p.addr24 != 0;
		if (p.fpu_compat >= 0)
			sys.bFpuCompatFlag = p.fpu_compat != 0;
		if (p.dsp >= 0)
			sys.nDSPType = p.dsp;
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Storage options

// "none" or an empty name empties the drive; an image name (completed with
// an image extension when needed) becomes the drive's configured image.
static bool Options_SetDiskFileName(int drive, const char *file)
{
	// A null result means the name was not accepted. The null third argument asks for nothing
	// beyond the drive's image.
	return Floppy_SetDiskFileName(drive, file, nullptr) != nullptr;
}

static bool Options_InsertDisk(int id, int drive, const char *file)
{
	if (!Options_CheckLength(id, file))
		return false;
	if (!Options_SetDiskFileName(drive, file))
		return Options_ShowUsage(id, file, "Not a disk image");
	// A disk for drive A takes precedence over booting from the hard disk; drive B has no say in
	// it. A --harddrive further right on the line can turn hard-disk booting on again.
	if (drive == 0)
		Config.HardDisk.bBootFromHardDisk = false;
	Options_MachineChanged();
	return true;
}

// The GEMDOS hard-drive folder of the free argument.
static bool Options_UseHardDiskFolder(const char *dir)
{
	Log_Print(LOG_INFO, "ARG = GEMDOS HD dir: %s\n", dir);
	// Switched off first, so that each way out below that stores no folder leaves the drive off.
	Config.HardDisk.bUseHardDiskDirectory = false;
	if (!Options_IsNone(dir)) {
		// A name that does not fit is refused (a cut name is another
		// folder): after the message the machine starts without the drive.
		if (!Options_CheckLength(OPT_HARDDRIVE, dir)) {
			// The configured drive has gone even though the name was refused, so the auto-saved
			// snapshot is dropped in this case as well.
			Options_MachineChanged();
			return true;
		}
		Options_StoreName(Config.HardDisk.szHardDiskDirectory[0], dir);
		Config.HardDisk.bUseHardDiskDirectory = true;
		// A folder given as the free argument is also the one to boot from, which is what lets an
		// autostarted program run from it.
		Config.HardDisk.bBootFromHardDisk = true;
	}
	Options_MachineChanged();
	return true;
}

// The last argument when it is no option: an Atari program (autostarted
// from its folder), a host folder (GEMDOS hard drive) or a floppy image.
static bool Options_FreeArgument(const char *arg)
{
	// The order of the tests decides what an argument is: first a program file, then a folder, and
	// a disk image last, because that step is the one that writes the drive's setting.
	if (Options_IsAtariProgram(arg)) {
		char dir[FILE_PATH_MAX];
		const char *name;
		const char *sep = strrchr(arg, PATHSEP);
		if (sep) {
			// Splits at the last separator. With '/' as the separator, "/games/run.prg" gives the
			// folder "/games" and the name "run.prg", while "/run.prg" gives length 0, raised to
			// 1, and so the folder "/".
			size_t len = (size_t)(sep - arg);
			if (len == 0)
				len = 1; // a program in the root folder keeps its separator
			// dir also needs room for the terminator, so a folder of exactly FILE_PATH_MAX
			// characters is refused before the copy below.
			if (len >= FILE_PATH_MAX) {
				// As for a folder too long: the message, then no drive.
				Options_ShowUsage(OPT_HARDDRIVE, arg, "File name too long!");
				Config.HardDisk.bUseHardDiskDirectory = false;
				Options_MachineChanged();
				return true;
			}
			memcpy(dir, arg, len);
			dir[len] = '\0';
			name = sep + 1;
		} else {
			// A bare program name is looked for in the working directory, which then becomes the
			// GEMDOS folder.
			const char *cwd = Options_Text(Paths_GetWorkingDir());
			if (!Options_CheckLength(OPT_HARDDRIVE, cwd))
				return false;
			Options_StoreName(dir, cwd);
			name = arg;
		}
		Log_Print(LOG_INFO, "ARG = autostart program: %s\n", name);
		// The machine gets the name without its folder, since that folder becomes the root of the
		// emulated drive.
		TOS_SetAutostartProgram(name);
		if (!File_DirExists(dir)) {
			// Reported as a failed parse, so main ends with exit value 1
			Log_Print(LOG_ERROR, "Given atari program path '%s' doesn't exist (anymore?)!\n", dir);
			return false;
		}
		return Options_UseHardDiskFolder(dir);
	}

	if (File_DirExists(arg))
		return Options_UseHardDiskFolder(arg);

	if (!Options_CheckLength(OPT_DISKA, arg))
		return false;
	// Drive 0 is drive A. As with --disk-a, an accepted image turns hard-disk booting off.
	if (Options_SetDiskFileName(0, arg)) {
		Log_Print(LOG_INFO, "ARG = floppy image: %s\n", arg);
		Config.HardDisk.bBootFromHardDisk = false;
		Options_MachineChanged();
		return true;
	}
	// Reported under OPT_NONE, since the argument was not given for any option.
	return Options_ShowUsage(OPT_NONE, arg, "Not a disk image, Atari program or directory");
}

// A hard-disk image attached from the command line boots the machine when
// drive A has no disk, as on the hardware.
static void Options_BootFromAttachedImage()
{
	// Turns the flag on and does not turn it off. The order of the options does not matter: with
	// the image first, --disk-a clears the flag afterwards, and with the disk first, the name
	// found here keeps it from being set.
	if (Config.DiskImage.szDiskAFileName[0] == '\0')
		Config.HardDisk.bBootFromHardDisk = true;
}

// --acsi [<id>=]<file>
static bool Options_SetAcsi(const char *value)
{
	// Without an id the image goes to device 0.
	int dev = 0;
	const char *file = value;
	// The least length of 3 stands for the digit, the '=' and one character of a name. "3=hd.img"
	// gives device 3 and "hd.img", while "3=" alone is too short and is read as a file name for
	// device 0. Options_RemoteAllows strips the same prefix and must use the same test.
	if (strlen(value) >= 3 && isdigit((unsigned char)value[0]) && value[1] == '=') {
		dev = value[0] - '0';
		file = value + 2;
		// A single digit can still be 8 or 9, beyond the devices there are.
		if (dev >= MAX_ACSI_DEVS)
			return Options_ShowUsage(OPT_ACSIHDIMAGE, value, "Invalid ACSI drive <id>, must be 0-7");
	}
	ConfigDiskDevice &acsi = Config.Acsi[dev];
	// Off before the checks, so a refused file leaves the device disconnected. With "none" the
	// stored file name stays and only the device is switched off.
	acsi.bUseDevice = false;
	if (!Options_IsNone(file)) {
		if (!Options_CheckFile(OPT_ACSIHDIMAGE, file, true))
			return false;
		Options_StoreName(acsi.sDeviceFile, file);
		acsi.bUseDevice = true;
		Options_BootFromAttachedImage();
	}
	Options_MachineChanged();
	return true;
}

// ---------------------------------------------------------------------------
// Options with their own rules

static bool Options_ApplySpecial(const OptionRow &row, const char *arg, const char *value)
{
	const int id = row.id;
	// Checked once here for the whole switch, so the cases below can test ranges without asking
	// whether the text was a number.
	if (value && Options_TakesNumber(id, value) && !Options_IsNumber(value))
		return Options_ShowUsage(id, value, "Not a number");
	// 0 for options without a value and for most words; the cases of such options do not use x.
	int x = value ? Options_ReadInt(value) : 0;

	switch (id) {
	// Help and version return false without an error, which ends the parse like a failure does;
	// the return value alone does not tell the two apart.
	case OPT_HELP:
		Options_ShowHelp();
		return false;
	case OPT_VERSION:
		printf("%s%s", BannerLine, LicenceLine);
		return false;

	case OPT_CONFIGFILE:
		if (!Options_CheckFile(id, value, true))
			return false;
		// From here on --saveconfig writes to this file as well.
		Options_StoreName(UserConfigFilePath, value);
		Configuration_LoadFile(nullptr);
		// The file just read may hold another auto-save setting, so the request is taken from it
		// afresh. Options further right that change the machine clear it again.
		RestoreAutoSaveAtStart = Config.Memory.bAutoSave;
		return true;
	case OPT_KEYMAPFILE:
		if (!Options_CheckFile(id, value, true))
			return false;
		Options_StoreName(Config.Keyboard.szMappingFileName, value);
		// The name alone is not enough: the type has to select the loaded map as well.
		Config.Keyboard.nKeymapType = KEYMAP_LOADED;
		return true;

	case OPT_MONO:
		Config.Screen.nMonitorType = MONITOR_TYPE_MONO;
		Options_MachineChanged();
		return true;
	case OPT_FULLSCREEN:
		Config.Screen.bFullScreen = true;
		return true;
	case OPT_WINDOW:
		Config.Screen.bFullScreen = false;
		return true;
	case OPT_GRAB:
		// The host screen's mouse-grab flag is set here when the screen exists
		return true;
	case OPT_FRAMESKIPS:
		// The limit is not in the help text, so the error gives it.
		if (x < 0 || x > FRAMESKIPS_MAX)
			return Options_ShowUsage(id, value, "Invalid frame skip value, must be 0-50");
		// A warning only. Values from 9 up to FRAMESKIPS_MAX are still taken.
		if (x > 8)
			Log_Print(LOG_WARN, "Extravagant frame skip value %d!\n", x);
		Config.Screen.nFrameSkips = x;
		return true;
	case OPT_SLOWDOWN:
		// The range is kept by Main_SetSlowdown, which also takes the value over; nothing goes
		// into the record here.
		if (!Main_SetSlowdown(x))
			return Options_ShowUsage(id, value, "Invalid VBL wait slowdown multiplier");
		return true;
	case OPT_MAXWIDTH:
	case OPT_MAXHEIGHT:
		// 0 takes the desktop's size
		if (x < 0 || x > WINDOW_SIZE_MAX)
			return Options_ShowUsage(id, value, "Invalid window size, must be 0-8192");
		(id == OPT_MAXWIDTH ? Config.Screen.nMaxWidth : Config.Screen.nMaxHeight) = x;
		return true;
	case OPT_FORCEBPP:
		// 24 is accepted as another name for 32 and is stored as 32.
		if (x == 24)
			x = 32;
		if (x != 15 && x != 16 && x != 32)
			return Options_ShowUsage(id, value, "Invalid bit depth");
		Control_RemoteNote("Dovrin window BPP = %d.\n", x);
		Config.Screen.nForceBpp = x;
		return true;

	case OPT_SPEC512:
		if (x < 0 || x > 512)
			return Options_ShowUsage(id, value, "Invalid palette writes per line threshold for Spec512");
		Control_RemoteNote("Spec512 threshold = %d palette writes per line.\n", x);
		Config.Screen.nSpec512Threshold = x;
		return true;
	case OPT_ZOOM:
		if (x < 1 || x > 2)
			return Options_ShowUsage(id, value, "Invalid zoom value");
		// Zoom has no field of its own and works through the window's size limits. It therefore
		// replaces a --max-width or --max-height given to its left, and gives way to one given to
		// its right.
		Config.Screen.nMaxWidth = x == 1 ? 416 : 832;
		Config.Screen.nMaxHeight = x == 1 ? 312 : 588;
		return true;

	// The record holds the depth as an index, the power of two of the plane count: 1, 2 and 4
	// planes become 0, 1 and 2.
	case OPT_VDI_PLANES:
		if (x == 1)
			Config.Screen.nVdiColors = 0;
		else if (x == 2)
			Config.Screen.nVdiColors = 1;
		else if (x == 4)
			Config.Screen.nVdiColors = 2;
		else
			return Options_ShowUsage(id, value, "Unsupported VDI bit-depth");
		// Choosing a depth or a size also switches the VDI mode on, so a "--vdi off" holds only
		// when it comes later on the line.
		Config.Screen.bUseExtVdiResolutions = true;
		Options_MachineChanged();
		return true;
	case OPT_VDI_WIDTH:
	case OPT_VDI_HEIGHT:
		// Held inside the VDI screen's limits here; the VDI code fits the
		// size to its steps.
		(id == OPT_VDI_WIDTH ? Config.Screen.nVdiWidth : Config.Screen.nVdiHeight) = x;
		// Works on the number just stored in the record, so it has to follow the assignment. A
		// size out of range is adjusted here, where --max-width refuses one.
		Configuration_ClampVdiSize(row.long_name);
		Config.Screen.bUseExtVdiResolutions = true;
		Options_MachineChanged();
		return true;

	case OPT_AVIRECORD:
		RecordAviAtStart = true;
		return true;
	case OPT_AVI_PNG_LEVEL:
		// Takes the text itself and not x, which is why the option is missing from
		// Options_TakesNumber.
		if (!Avi_SetCompressionLevel(value))
			return Options_ShowUsage(id, value, "Invalid compression level");
		return true;
	case OPT_AVI_FPS:
		if (x < 0 || x > 100)
			return Options_ShowUsage(id, value, "Invalid frame rate for avi recording");
		Control_RemoteNote("AVI recording FPS = %d.\n", x);
		Config.Video.AviRecordFps = x;
		return true;

	case OPT_JOYSTICK: {
		const int port = value[0] - '0';
		// One character exactly. The test for a negative port must come before the cast, as a
		// character below '0' would turn into a huge unsigned number. The upper limit is left to
		// Joy_SetKeyboardEmulation.
		if (value[0] == '\0' || value[1] != '\0' || port < 0 || !Joy_SetKeyboardEmulation(static_cast<unsigned>(port)))
			return Options_ShowUsage(id, value, "Invalid joystick port");
		return true;
	}
	case OPT_JOYSTICK0:
	case OPT_JOYSTICK1:
	case OPT_JOYSTICK2:
	case OPT_JOYSTICK3:
	case OPT_JOYSTICK4:
	case OPT_JOYSTICK5: {
		size_t len = strlen(arg);
		// The port is the last character of the argument as typed: "--joy3" gives 3. The literal
		// text "--joy<port>" also finds a row, but its '>' gives 14, which the range check
		// refuses.
		int port = len ? arg[len - 1] - '0' : -1;
		if (port < 0 || port >= JOYSTICK_COUNT)
			return Options_ShowUsage(id, value, "Invalid joystick port");
		const NamedValue *type = Options_FindName(JoystickTypeNames, value);
		if (!type)
			return Options_ShowUsage(id, value, "Invalid joystick type");
		Config.Joysticks[port].nJoystickMode = type->value;
		return true;
	}

	case OPT_DRIVEA_HEADS:
	case OPT_DRIVEB_HEADS:
		if (x != 1 && x != 2)
			return Options_ShowUsage(id, value, "Invalid number of heads");
		(id == OPT_DRIVEA_HEADS ? Config.DiskImage.DriveA_NumberOfHeads
					: Config.DiskImage.DriveB_NumberOfHeads) = x;
		return true;
	case OPT_DISKA:
		return Options_InsertDisk(id, 0, value);
	case OPT_DISKB:
		return Options_InsertDisk(id, 1, value);

	case OPT_HARDDRIVE:
		Config.HardDisk.bUseHardDiskDirectory = false;
		if (!Options_IsNone(value)) {
			if (!Options_CheckLength(id, value))
				return false;
			Options_StoreName(Config.HardDisk.szHardDiskDirectory[0], value);
			// An empty name counts as "none".
			Config.HardDisk.bUseHardDiskDirectory = value[0] != '\0';
		}
		// The boot flag follows the folder in both directions, so "none" also cancels a hard-disk
		// boot that an option further left asked for.
		Config.HardDisk.bBootFromHardDisk = Config.HardDisk.bUseHardDiskDirectory;
		Options_MachineChanged();
		return true;
	case OPT_GEMDOS_DRIVE:
		if (strcasecmp(value, "skip") == 0) {
			// -1 stands for "skip"; real letters start at 0.
			Config.HardDisk.nGemdosDrive = -1;
			return true;
		}
		if (value[0] != '\0' && value[1] == '\0') {
			// The cast keeps characters above 127 from reaching toupper as negative numbers, for
			// which it is not defined. Either case is taken: "d" gives 'D' - 'C' = 1, and Z gives
			// 23.
			int letter = toupper((unsigned char)value[0]);
			if (letter >= 'C' && letter <= 'Z') {
				Config.HardDisk.nGemdosDrive = letter - 'C';
				return true;
			}
		}
		return Options_ShowUsage(id, value, "Invalid <drive>");
	case OPT_ACSIHDIMAGE:
		return Options_SetAcsi(value);

	case OPT_MEMSIZE:
		if (x < 0 || x > 14)
			return Options_ShowUsage(id, value, "Invalid memory size");
		// Stored in megabytes, with 0 standing for 512 KB.
		Config.Memory.nMemorySize = x;
		Options_MachineChanged();
		return true;
	case OPT_TT_RAM:
		// The range is checked before the rounding, and the rounding cannot leave it: 5 gives 8 /
		// 4 * 4 = 8, 253 gives 256, and 256 gives 259 / 4 * 4 = 256.
		if (x < 0 || x > 256)
			return Options_ShowUsage(id, value, "Invalid TT RAM size");
		// Rounded up to whole 4 MiB steps
		Config.Memory.nTTRamSize = (x + 3) / 4 * 4;
		Options_MachineChanged();
		return true;
	case OPT_MEMSTATE:
		if (!Options_CheckFile(id, value, true))
			return false;
		Options_StoreName(Config.Memory.szMemoryCaptureFileName, value);
		RestoreSnapshotAtStart = true;
		// Drops the auto-save request, so that the snapshot named here is the one restore asked
		// for at start-up.
		Options_MachineChanged();
		return true;

	case OPT_CPULEVEL:
		// The record numbers this CPU 5, so 6 is translated. A typed 5 falls through to the range
		// check and is refused.
		if (x == 6)
			x = 5; // the 68060
		else if (x < 0 || x > 4)
			return Options_ShowUsage(id, value, "Invalid CPU level");
		Config.System.nCpuLevel = x;
		Options_MachineChanged();
		return true;
	case OPT_CPUCLOCK:
		if (x != 8 && x != 16 && x != 32)
			return Options_ShowUsage(id, value, "Invalid CPU clock");
		Config.System.nCpuFreq = x;
		Options_MachineChanged();
		return true;

	case OPT_MACHINE:
		if (!Options_SetMachine(value))
			return Options_ShowUsage(id, value, "Unknown machine type");
		Options_MachineChanged();
		return true;

	case OPT_SOUND:
		if (strcasecmp(value, "off") == 0) {
			// The frequency stays as it was, so the note below still shows the last one
			// configured.
			Config.Sound.bEnableSound = false;
		} else {
			if (x < PLAYBACK_FREQ_MIN || x > PLAYBACK_FREQ_MAX)
				return Options_ShowUsage(id, value, "Unsupported sound frequency");
			Config.Sound.nPlaybackFreq = x;
			Config.Sound.bEnableSound = true;
		}
		Control_RemoteNote("Sound %s, frequency = %d.\n", Config.Sound.bEnableSound ? "ON" : "OFF",
			Config.Sound.nPlaybackFreq);
		return true;
	case OPT_SOUNDBUFFERSIZE:
		// 0 picks the default size; 1 to 9 are refused like values above 100.
		if (x != 0 && (x < 10 || x > 100))
			return Options_ShowUsage(id, value, "Unsupported sound buffer size");
		Control_RemoteNote("SDL sound buffer size = %d ms.\n", x);
		Config.Sound.nSdlAudioBufferSize = x;
		return true;

	case OPT_WINCON:
		Config.Log.bConsoleWindow = true;
		return true;
	case OPT_DEBUG:
		// Noted in both directions of the toggle, so it tells whether the latest change came over
		// the remote control.
		ExceptionDebugByGuest = Control_RemoteActive();
		if (ExceptionDebugFlags) {
			ExceptionDebugFlags = 0;
			Control_RemoteNote("Exception debugging disabled.\n");
		} else {
			// Takes the mask that --debug-except has set, so the two options work together in
			// either order.
			ExceptionDebugFlags = static_cast<uint32_t>(Config.Log.nExceptionDebugMask);
			Control_RemoteNote("Exception debugging enabled (0x%x).\n", ExceptionDebugFlags);
		}
		return true;
	case OPT_EXCEPTIONS: {
		const char *error = Log_ParseExceptionFlags(value);
		// The three parsers used this way (here, --disasm and --trace) share one convention: null
		// means accepted, a text is a usage error, and an empty text ends the parse without a
		// message.
		if (error)
			return error[0] ? Options_ShowUsage(id, value, error) : false;
		ExceptionDebugByGuest = Control_RemoteActive();
		// When exception debugging is off, only the mask in the record changes and a later --debug
		// picks it up. When it is on, the new mask takes effect at once.
		if (ExceptionDebugFlags) {
			Control_RemoteNote("Exception debugging changed (0x%x -> 0x%x).\n", ExceptionDebugFlags,
			        static_cast<uint32_t>(Config.Log.nExceptionDebugMask));
			ExceptionDebugFlags = static_cast<uint32_t>(Config.Log.nExceptionDebugMask);
		}
		return true;
	}
	case OPT_BIOSINTERCEPT:
		XBios_ToggleCommands();
		return true;
	case OPT_CONOUT:
		if (x < 0 || x > 7)
			return Options_ShowUsage(id, value, "Invalid console device vector number");
		ConOutDevice = x;
		Control_RemoteNote("Xcounout device %d vector redirection enabled.\n", x);
		return true;
	case OPT_DISASM: {
		const char *error = Disasm_ParseOption(value);
		if (error)
			return error[0] ? Options_ShowUsage(id, value, error) : false;
		return true;
	}
	case OPT_NATFEATS:
		// The result can be ignored, as Options_Parse has already refused a value that is not a
		// <bool>. The option is handled here and not in BoolOptions because of the note it prints.
		Options_ParseBool(value, id, &Config.Log.bNatFeats);
		Control_RemoteNote("Native Features %s.\n", Config.Log.bNatFeats ? "enabled" : "disabled");
		return true;
	case OPT_TRACE: {
		const char *error = Log_OptionFlags(value);
		if (error)
			return error[0] ? Options_ShowUsage(id, value, error) : false;
		return true;
	}
	case OPT_PARSE:
		return DebugUI_SetParseFile(value);
	// Ends the program on the spot: the saved file holds what the options to its left have set,
	// and those to its right are not reached.
	case OPT_SAVECONFIG:
		// A save that failed ends with the failure exit value.
		exit(Configuration_SaveFile(UserConfigFilePath) ? 0 : 1);
	case OPT_PARACHUTE:
		NoSdlParachute = true;
		return true;
	case OPT_LOGLEVEL:
	case OPT_ALERTLEVEL: {
		int level = Log_ParseLevel(value);
		if (level == LOG_UNKNOWN)
			return Options_ShowUsage(id, value, id == OPT_LOGLEVEL ? "Unknown log level!" : "Unknown alert level!");
		(id == OPT_LOGLEVEL ? Config.Log.nTextLogLevel : Config.Log.nAlertDlgLogLevel) = level;
		return true;
	}
	case OPT_RUNVBLS: {
		// 0 would mean never, and a count beyond the int range would wrap
		const long long n = Options_ReadNumber(value);
		// Read again as 64 bits on purpose. x is already held inside the int range, so 2147483648
		// would look like a valid 2147483647 there.
		if (n < 1 || n > INT_MAX)
			return Options_ShowUsage(id, value, "Invalid VBL count, must be 1-2147483647");
		Main_SetExitAfterVbls(static_cast<int>(n));
		return true;
	}
	}
	// Every row of the table has its action above or in the tables
	return Options_ShowUsage(OPT_NONE, arg, "Unrecognized option");
}

// Carries out one option: the four tables are searched by id first, and what they do not hold goes
// to Options_ApplySpecial. The first table with the id ends the search, so an id listed in a table
// no longer reaches a case in the switch.
static bool Options_Apply(const OptionRow &row, const char *arg, const char *value)
{
	const int id = row.id;
	for (const BoolOption &opt : BoolOptions) {
		if (opt.id != id)
			continue;
		if (!Options_ParseBool(value, id, opt.field()))
			return false;
		// Reached only after the value was accepted, so a refused option leaves the auto-save
		// request alone; the other tables keep the same order.
		if (opt.changes_machine)
			Options_MachineChanged();
		return true;
	}
	for (const ChoiceOption &opt : ChoiceOptions) {
		if (opt.id != id)
			continue;
		const NamedValue *nv = Options_FindName(opt.names, value);
		if (!nv)
			return Options_ShowUsage(id, value, opt.error);
		*opt.field() = nv->value;
		if (opt.changes_machine)
			Options_MachineChanged();
		if (id == OPT_VIDEO_TIMING)
			Control_RemoteNote("\nvideo-timing : Work in progress, this option has no effect at the moment\n\n");
		return true;
	}
	for (const FileOption &opt : FileOptions) {
		if (opt.id != id)
			continue;
		// The order counts: the first check also bounds the length, and Options_KeepsOpenOutput
		// copies the name into a buffer of FILE_PATH_MAX bytes.
		if (!Options_CheckFile(id, value, opt.must_exist) || !Options_KeepsOpenOutput(id, value))
			return false;
		Options_StoreName(opt.field(), value);
		if (opt.changes_machine)
			Options_MachineChanged();
		return true;
	}
	for (const DeviceOption &opt : DeviceOptions) {
		if (opt.id != id)
			continue;
		*opt.enable() = false;
		// The device has just been switched off, so "none" needs no more than that, and a refused
		// file leaves it off. The stored name is not cleared.
		if (!Options_IsNone(value)) {
			if (!Options_CheckFile(id, value, opt.must_exist))
				return false;
			Options_StoreName(opt.field(), value);
			*opt.enable() = true;
			if (opt.boot_image)
				Options_BootFromAttachedImage();
		}
		// Applies to "none" as well, since taking a disk away changes the machine too.
		if (opt.changes_machine)
			Options_MachineChanged();
		return true;
	}
	return Options_ApplySpecial(row, arg, value);
}

// ---------------------------------------------------------------------------
// Remote control

// Options whose value "none" empties their device or drive instead of
// naming a file.
static bool Options_NoneEmpties(int id)
{
	// The table's devices all accept "none"; the three ids below do so through their own actions.
	// For other file options, such as --tos, the word is an ordinary file name.
	for (const DeviceOption &opt : DeviceOptions)
		if (opt.id == id)
			return true;
	return id == OPT_DISKA || id == OPT_DISKB || id == OPT_ACSIHDIMAGE;
}

// Only what these options name is read and never written: the others
// write their file, or write back the image they name.
static RemoteUse Options_RemoteUse(int id)
{
	// An id that is not listed is judged as a write, so a new option that merely reads its file
	// has to be added here.
	switch (id) {
	case OPT_KEYMAPFILE:
	case OPT_TOS:
	case OPT_CARTRIDGE:
	case OPT_MEMSTATE:
	case OPT_MIDI_IN:
	case OPT_RS232_IN:
		return RemoteUse::Read;
	default:
		return RemoteUse::Write;
	}
}

// The write protection the user chose for the floppy images or the host
// folder is never lowered by a guest: "on" protects everything, "auto" what
// the host marks read-only, "off" nothing. A value that is no protection is
// left to the option's own check.
static bool Options_RemoteKeepsProtection(const OptionRow &row, const char *value)
{
	// Orders the stored numbers by strength: "on" (1) ranks 2, "auto" (2) ranks 1 and "off" (0)
	// ranks 0. From "auto", a change to "on" passes at once, while a change to "off" is put to
	// Control_RemoteAllows.
	const auto rank = [](int protection) { return protection == 1 ? 2 : protection == 2 ? 1 : 0; };
	const NamedValue *wanted = value ? Options_FindName(ProtectionNames, value) : nullptr;
	const int now = row.id == OPT_WRITEPROT_HD ? Config.HardDisk.nWriteProtection : Config.DiskImage.nWriteProtection;
	return !wanted || rank(wanted->value) >= rank(now) ||
	       Control_RemoteAllows(row.long_name, "the write protection is the user's to lower");
}

// An option a guest sends (XBIOS 255) names no host path outside the folder
// the machine shares, and never saves the configuration, reads another
// configuration file, maps a host folder, lowers a write protection, leaves
// a debugger file to run or starts tracing. A file it names is taken as the
// absolute name it resolves to (`checked`; left empty for other values).
static bool Options_RemoteAllows(const OptionRow &row, const char *value, std::string *checked)
{
	// These options are decided by what they do and not by a path. Control_RemoteAllows has the
	// last word and is given the reason for its message.
	switch (row.id) {
	case OPT_HELP:
	case OPT_VERSION:
		// Their text is written whole each time, a guest's loop would
		// write it without end
		return Control_RemoteAllows(row.long_name, "the usage text is the user's, at the terminal");
	case OPT_SAVECONFIG:
		return Control_RemoteAllows(row.long_name, "the configuration is the user's to save");
	case OPT_CONFIGFILE:
		return Control_RemoteAllows(row.long_name, "a configuration file can map host folders");
	case OPT_HARDDRIVE:
		return Control_RemoteAllows(row.long_name, "host folders are the user's to map");
	case OPT_PARSE:
		return Control_RemoteAllows(row.long_name, "its commands would run later, outside the remote control");
	case OPT_TRACE:
		return Control_RemoteAllows(row.long_name, "tracing writes without bound");
	case OPT_WRITEPROT_FLOPPY:
	case OPT_WRITEPROT_HD:
		return Options_RemoteKeepsProtection(row, value);
	default:
		break;
	}
	if (!value || !row.arg || (!strstr(row.arg, "<file>") && !strstr(row.arg, "<dir>")))
		return true;
	// Points into value, past an ACSI id where there is one. The test matches the one in
	// Options_SetAcsi, so that the name judged here is the name used there.
	const char *file = value;
	if (row.id == OPT_ACSIHDIMAGE && strlen(value) >= 3 && isdigit((unsigned char)value[0]) && value[1] == '=')
		file = value + 2;
	if (Options_NoneEmpties(row.id) && Options_IsNone(file))
		return true;
	// The text in front of the name is put back before the resolved name: the "3=" of "3=hd.img",
	// or nothing when file is value itself.
	std::string resolved;
	if (!Control_RemotePathShared(row.long_name, file, Options_RemoteUse(row.id), &resolved))
		return false;
	*checked = std::string(value, file) + resolved;
	return true;
}

// ---------------------------------------------------------------------------
// Parsing

// The row of an argument: its long or short name, or for a long name with a
// <...> part ("--joy<port>") the text before it and one digit d, which
// selects the d-th following row of the same name.
static const OptionRow *Options_Lookup(const char *arg)
{
	// Title rows have no long name and are passed over. Names are compared with regard to case,
	// because -d and -D, and -w and -W, are different options.
	for (int r = 0; OptionTable[r].id != OPT_NONE; r++) {
		const OptionRow &row = OptionTable[r];
		if (!row.long_name)
			continue;
		if (strcmp(arg, row.long_name) == 0 || (row.short_name && strcmp(arg, row.short_name) == 0))
			return &row;
		const char *open = strchr(row.long_name, '<');
		if (!open)
			continue;
		// For "--joy3" the part before '<' is 5 characters long, the argument has 5 + 1, and the
		// last one is a digit.
		size_t prefix = (size_t)(open - row.long_name);
		if (strlen(arg) != prefix + 1 || strncmp(arg, row.long_name, prefix) != 0 ||
		    !isdigit((unsigned char)arg[prefix]))
			continue;
		int d = arg[prefix] - '0';
		// Walks over the following rows and stops at the first with another name, so the index
		// cannot run past the table: "--joy7" fails at the sixth step. "--joy3" gets through and
		// takes the row three further on.
		for (int k = 1; k <= d; k++) {
			const char *next = OptionTable[r + k].long_name;
			if (!next || strcmp(next, row.long_name) != 0)
				return nullptr;
		}
		return &OptionTable[r + d];
	}
	return nullptr;
}

// Applies the arguments from left to right and stops at the first that fails; what the ones before
// it have set stays set. argv[0] is not read as an option, so a caller with options only must
// still put something there.
bool Options_Parse(int argc, const char *const argv[])
{
	RestoreSnapshotAtStart = false;
	// Taken from the configuration at each call, before any option can clear it.
	RestoreAutoSaveAtStart = Config.Memory.bAutoSave;
	if (argc < 2)
		return true;

	for (int i = 1; i < argc; i++) {
		const char *arg = argv[i];
		if (!arg)
			continue;
		// Only the last argument can be a program, folder or image. The same text earlier on the
		// line goes to the lookup and is reported as an unknown option.
		if (arg[0] != '-' && i == argc - 1) {
			if (!Control_RemoteAllows(arg, "host folders and images are the user's to give"))
				return false;
			return Options_FreeArgument(arg);
		}

		const OptionRow *row = Options_Lookup(arg);
		if (!row)
			return Options_ShowUsage(OPT_NONE, arg, "Unrecognized option");

		const char *value = nullptr;
		// The table alone decides whether the next argument belongs to this option. It is then
		// taken as the value even if it begins with '-'.
		if (row->arg) {
			if (i + 1 >= argc || !argv[i + 1])
				return Options_ShowUsage(row->id, nullptr, "Missing argument");
			value = argv[++i];
			// Checks the word without storing it, so a bad value is reported before the remote
			// rules are asked and before anything changes.
			if (strcmp(row->arg, "<bool>") == 0 && !Options_ParseBool(value, row->id, nullptr))
				return false;
		}
		// Declared outside the tests below because value may point into it until the option has
		// been applied.
		std::string checked;
		// Must come before Options_Apply, which takes effect at once and cannot be undone.
		if (Control_RemoteActive() && !Options_RemoteAllows(*row, value, &checked))
			return false;
		// The name that passed the check replaces the one typed, so a relative name is not
		// resolved a second time in another way.
		if (!checked.empty())
			value = checked.c_str();
		if (!Options_Apply(*row, arg, value))
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Helpers for other components

unsigned Options_NoParachuteFlag()
{
	return NoSdlParachute ? 0x100000u : 0u; // SDL_INIT_NOPARACHUTE
}

int Options_ClampToStep(int value, int step, int min, int max)
{
	// A step of 0 would divide by zero; the value is then returned as it is, without the limits
	// applied.
	if (step <= 0)
		return value;
	// Rounds down to a multiple first and then holds the result in range, where the limit itself
	// is rounded inwards. With step 4 and a minimum of 10, the value 9 becomes 8, is too small,
	// and gives 4 * (13 / 4) = 12. The range must contain a multiple of step.
	int v = step * (value / step);
	if (v > max)
		return step * (max / step);
	if (v < min)
		return step * ((min + step - 1) / step);
	return v;
}

bool Options_IsAtariProgram(const char *file)
{
	if (!file || !File_Exists(file))
		return false;
	// A FIFO or device named here is refused, never waited on.
	FILE *fp = File_OpenRegular(file);
	if (!fp)
		return false;
	// The first two bytes alone decide, not the file's extension. A file shorter than that leaves
	// got below 2 and is no program.
	unsigned char magic[2] = { 0, 0 };
	size_t got = fread(magic, 1, sizeof(magic), fp);
	fclose(fp);
	return got == 2 && magic[0] == 0x60 && magic[1] == 0x1A;
}

// Yields one matching name per call in the manner of a readline completion generator: state 0
// starts a new search, other states go on with it, and null ends it. The position is kept in a
// static variable, so two searches cannot run side by side.
char *Options_MatchOption(const char *text, int state)
{
	static int next_row;
	if (state == 0)
		next_row = 0;
	// An empty text has length 0 and matches every long name. Short names are not offered.
	size_t len = strlen(text);
	for (; OptionTable[next_row].id != OPT_NONE; next_row++) {
		const OptionRow &row = OptionTable[next_row];
		if (!row.long_name)
			continue;
		// The --joy<port> rows complete once
		if (next_row > 0 && OptionTable[next_row - 1].long_name &&
		    strcmp(OptionTable[next_row - 1].long_name, row.long_name) == 0)
			continue;
		// Compared without regard to case, unlike Options_Lookup; the name returned has the
		// table's spelling, which the lookup accepts.
		if (strncasecmp(row.long_name, text, len) == 0) {
			// Moves on before returning, as the loop's own step is skipped; otherwise the next
			// call would find the same row again.
			next_row++;
			// A fresh copy from malloc, which the caller has to free.
			return strdup(row.long_name);
		}
	}
	return nullptr;
}
