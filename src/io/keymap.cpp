// Host keyboard mapping. Each host key event is offered to the shortcuts
// and to the joystick keyboard emulation first; what is left becomes an ST
// scancode, sent as a make or break code once per press, so host key
// repeat never reaches the ST (the ST repeats keys itself).
#include "io/keymap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "str.h"
#include "host/hostevents.h"
#include "io/ikbd.h"
#include "io/joy.h"
#include "gui/shortcut.h"

namespace {

constexpr int32_t KEY_CODE_MAX = 322;           // highest host key code a table covers
constexpr int32_t KEY_KP0 = 256;                // Keypad 0..9 are 256..265
constexpr int32_t KEY_NUMLOCK = 300;
constexpr int32_t KEY_LSHIFT = 304;
constexpr uint8_t ST_SCANCODE_MAX = IKBD_SCANCODE_COUNT - 1;

struct KeyMapping {
	int32_t key;
	uint8_t scancode;
};

// Host keys by meaning (symbolic mapping).
constexpr KeyMapping SymbolicKeys[] = {
	{  8, 0x0E}, {  9, 0x0F}, { 12, 0x47}, { 13, 0x1C}, { 27, 0x01}, { 32, 0x39},
	{ 33, 0x09}, { 34, 0x04}, { 35, 0x29}, { 36, 0x1B}, { 38, 0x02}, { 39, 0x28},
	{ 40, 0x63}, { 41, 0x64}, { 42, 0x66}, { 43, 0x1B}, { 44, 0x33}, { 45, 0x35},
	{ 46, 0x34}, { 47, 0x35}, { 48, 0x0B}, { 49, 0x02}, { 50, 0x03}, { 51, 0x04},
	{ 52, 0x05}, { 53, 0x06}, { 54, 0x07}, { 55, 0x08}, { 56, 0x09}, { 57, 0x0A},
	{ 58, 0x34}, { 59, 0x27}, { 60, 0x60}, { 61, 0x0D}, { 62, 0x34}, { 63, 0x35},
	{ 64, 0x28}, { 91, 0x63}, { 92, 0x2B}, { 93, 0x64}, { 94, 0x2B}, { 95, 0x0C},
	{ 96, 0x52},
	{ 97, 0x1E}, { 98, 0x30}, { 99, 0x2E}, {100, 0x20}, {101, 0x12}, {102, 0x21},
	{103, 0x22}, {104, 0x23}, {105, 0x17}, {106, 0x24}, {107, 0x25}, {108, 0x26},
	{109, 0x32}, {110, 0x31}, {111, 0x18}, {112, 0x19}, {113, 0x10}, {114, 0x13},
	{115, 0x1F}, {116, 0x14}, {117, 0x16}, {118, 0x2F}, {119, 0x11}, {120, 0x2D},
	{121, 0x15}, {122, 0x2C},
	{127, 0x53}, {160, 0x0D}, {161, 0x0C}, {162, 0x1A}, {163, 0x28}, {164, 0x27},
	{180, 0x0D}, {223, 0x0C}, {228, 0x28}, {246, 0x27}, {252, 0x1A},
	{256, 0x70}, {257, 0x6D}, {258, 0x6E}, {259, 0x6F}, {260, 0x6A}, {261, 0x6B},
	{262, 0x6C}, {263, 0x67}, {264, 0x68}, {265, 0x69},
	{266, 0x71}, {267, 0x65}, {268, 0x66}, {269, 0x4A}, {270, 0x4E}, {271, 0x72}, {272, 0x61},
	{273, 0x48}, {274, 0x50}, {275, 0x4D}, {276, 0x4B}, {277, 0x52}, {278, 0x47},
	{279, 0x61}, {280, 0x63}, {281, 0x64},
	{282, 0x3B}, {283, 0x3C}, {284, 0x3D}, {285, 0x3E}, {286, 0x3F}, {287, 0x40},
	{288, 0x41}, {289, 0x42}, {290, 0x43}, {291, 0x44}, {294, 0x62},
	{301, 0x3A}, {302, 0x61}, {303, 0x36}, {304, 0x2A}, {305, 0x1D}, {306, 0x1D},
	{307, 0x38}, {308, 0x38}, {315, 0x62}, {316, 0x62}, {322, 0x61},
};

constexpr std::array<uint8_t, KEY_CODE_MAX + 1> MakeSymbolicKeyTable()
{
	std::array<uint8_t, KEY_CODE_MAX + 1> table{};
	for (uint8_t &entry : table)
		entry = KEYMAP_NO_SCANCODE;
	for (const KeyMapping &m : SymbolicKeys)
		table[m.key] = m.scancode;
	return table;
}
constexpr auto SymbolicKeyTable = MakeSymbolicKeyTable();

// Keypad 0-9 by the Num Lock state: digits, or the cursor block.
constexpr uint8_t KeypadNumLockOn[10] = {0x70, 0x6D, 0x6E, 0x6F, 0x6A, 0x6B, 0x6C, 0x67, 0x68, 0x69};
constexpr uint8_t KeypadNumLockOff[10] = {0x70, 0x6D, 0x50, 0x6F, 0x4B, 0x50, 0x4D, 0x52, 0x48, 0x47};

// Keys that scancode mapping still maps by meaning: where they lie differs
// between host keyboards more than the main block does.
constexpr KeyMapping ScancodeMeaningKeys[] = {
	{273, 0x48}, {274, 0x50}, {276, 0x4B}, {275, 0x4D}, {277, 0x52}, {278, 0x47},
	{279, 0x60}, {280, 0x63}, {281, 0x64}, {127, 0x53}, {266, 0x71}, {267, 0x65},
	{268, 0x66}, {269, 0x4A}, {270, 0x4E}, {271, 0x72}, {305, 0x1D}, {316, 0x62},
	{302, 0x61}, { 60, 0x60},
};

// Keys whose place is the same on every common layout: the first one
// pressed tells the offset between host and ST scancodes.
constexpr KeyMapping OffsetDetectionKeys[] = {
	{ 27, 0x01}, { 49, 0x02}, { 50, 0x03}, { 51, 0x04}, { 52, 0x05}, { 53, 0x06},
	{ 54, 0x07}, { 55, 0x08}, { 56, 0x09}, { 57, 0x0A}, { 48, 0x0B}, {  8, 0x0E},
	{  9, 0x0F}, {101, 0x12}, {114, 0x13}, {116, 0x14}, {117, 0x16}, {105, 0x17},
	{111, 0x18}, {112, 0x19}, { 13, 0x1C}, {306, 0x1D}, {115, 0x1F}, {100, 0x20},
	{102, 0x21}, {103, 0x22}, {104, 0x23}, {106, 0x24}, {107, 0x25}, {108, 0x26},
	{304, 0x2A}, {120, 0x2D}, { 99, 0x2E}, {118, 0x2F}, { 98, 0x30}, {110, 0x31},
	{308, 0x38}, { 32, 0x39}, {301, 0x3A}, {282, 0x3B}, {283, 0x3C}, {284, 0x3D},
	{285, 0x3E}, {286, 0x3F}, {287, 0x40}, {288, 0x41}, {289, 0x42}, {290, 0x43},
	{291, 0x44},
};

const KeyMapping *FindKey(const KeyMapping *begin, const KeyMapping *end, int32_t key)
{
	for (const KeyMapping *m = begin; m != end; m++) {
		if (m->key == key)
			return m;
	}
	return nullptr;
}
template <size_t N> const KeyMapping *FindKey(const KeyMapping (&table)[N], int32_t key)
{
	return FindKey(table, table + N, key);
}

struct KeymapRemapEntry {
	int32_t key;
	int32_t scancode; // 0 ends the table
};
std::array<KeymapRemapEntry, KEYMAP_REMAP_ENTRIES> RemapTable{};

uint8_t RememberedScancode[KEY_CODE_MAX + 1];
int32_t ScancodeOffset = -1; // -1 until a key of the detection table tells it

bool InKeyTable(int32_t key) { return key >= 0 && key <= KEY_CODE_MAX; }

struct KeyName {
	int32_t code;     // SDL 1.2 key symbol
	const char *name; // UTF-8
};

// Searched in stored order, so the first row of a code gives its name.
// Printable ASCII keys are named by their character (letters in upper case,
// no row for '%'); Latin-1 keys 161-255 (none for the soft hyphen 173) by
// their character in UTF-8.
constexpr KeyName KeyNameTable[] = {
	{  8, "Backspace"}, {  9, "Tab"}, { 12, "Clear"}, { 13, "Return"}, { 19, "Pause"}, { 27, "Escape"},
	{ 32, "Space"},
	{ 33, "!"}, { 34, "\""}, { 35, "#"}, { 36, "$"}, { 38, "&"}, { 39, "'"},
	{ 40, "("}, { 41, ")"}, { 42, "*"}, { 43, "+"}, { 44, ","}, { 45, "-"},
	{ 46, "."}, { 47, "/"}, { 48, "0"}, { 49, "1"}, { 50, "2"}, { 51, "3"},
	{ 52, "4"}, { 53, "5"}, { 54, "6"}, { 55, "7"}, { 56, "8"}, { 57, "9"},
	{ 58, ":"}, { 59, ";"}, { 60, "<"}, { 61, "="}, { 62, ">"}, { 63, "?"},
	{ 64, "@"},
	{ 91, "["}, { 92, "\\"}, { 93, "]"}, { 94, "^"}, { 95, "_"}, { 96, "`"},
	{ 97, "A"}, { 98, "B"}, { 99, "C"}, {100, "D"}, {101, "E"}, {102, "F"},
	{103, "G"}, {104, "H"}, {105, "I"}, {106, "J"}, {107, "K"}, {108, "L"},
	{109, "M"}, {110, "N"}, {111, "O"}, {112, "P"}, {113, "Q"}, {114, "R"},
	{115, "S"}, {116, "T"}, {117, "U"}, {118, "V"}, {119, "W"}, {120, "X"},
	{121, "Y"}, {122, "Z"},
	{127, "Delete"},
	{256, "Keypad 0"}, {257, "Keypad 1"}, {258, "Keypad 2"}, {259, "Keypad 3"}, {260, "Keypad 4"}, {261, "Keypad 5"},
	{262, "Keypad 6"}, {263, "Keypad 7"}, {264, "Keypad 8"}, {265, "Keypad 9"},
	{266, "Keypad ."}, {267, "Keypad /"}, {268, "Keypad *"}, {269, "Keypad -"}, {270, "Keypad +"}, {271, "Keypad Enter"},
	{272, "Keypad ="},
	{273, "Up"}, {274, "Down"}, {275, "Right"}, {276, "Left"}, {277, "Insert"}, {278, "Home"},
	{279, "End"}, {280, "PageUp"}, {281, "PageDown"},
	{282, "F1"}, {283, "F2"}, {284, "F3"}, {285, "F4"}, {286, "F5"}, {287, "F6"},
	{288, "F7"}, {289, "F8"}, {290, "F9"}, {291, "F10"}, {292, "F11"}, {293, "F12"},
	{294, "F13"}, {295, "F14"}, {296, "F15"},
	{300, "Numlock"}, {301, "CapsLock"}, {302, "ScrollLock"}, {303, "Right Shift"}, {304, "Left Shift"}, {305, "Right Ctrl"},
	{306, "Left Ctrl"}, {307, "Right Alt"}, {308, "Left Alt"}, {309, "Right GUI"}, {310, "Left GUI"},
	{313, "ModeSwitch"},
	{315, "Help"}, {316, "PrintScreen"}, {317, "SysReq"}, {318, "Cancel"}, {319, "Menu"}, {320, "Power"},
	{322, "Undo"},
	{161, "\u00A1"}, {162, "\u00A2"}, {163, "\u00A3"}, {164, "\u00A4"}, {165, "\u00A5"}, {166, "\u00A6"},
	{167, "\u00A7"}, {168, "\u00A8"}, {169, "\u00A9"}, {170, "\u00AA"}, {171, "\u00AB"}, {172, "\u00AC"},
	{174, "\u00AE"}, {175, "\u00AF"}, {176, "\u00B0"}, {177, "\u00B1"}, {178, "\u00B2"}, {179, "\u00B3"},
	{180, "\u00B4"}, {181, "\u00B5"}, {182, "\u00B6"}, {183, "\u00B7"}, {184, "\u00B8"}, {185, "\u00B9"},
	{186, "\u00BA"}, {187, "\u00BB"}, {188, "\u00BC"}, {189, "\u00BD"}, {190, "\u00BE"}, {191, "\u00BF"},
	{192, "\u00C0"}, {193, "\u00C1"}, {194, "\u00C2"}, {195, "\u00C3"}, {196, "\u00C4"}, {197, "\u00C5"},
	{198, "\u00C6"}, {199, "\u00C7"}, {200, "\u00C8"}, {201, "\u00C9"}, {202, "\u00CA"}, {203, "\u00CB"},
	{204, "\u00CC"}, {205, "\u00CD"}, {206, "\u00CE"}, {207, "\u00CF"}, {208, "\u00D0"}, {209, "\u00D1"},
	{210, "\u00D2"}, {211, "\u00D3"}, {212, "\u00D4"}, {213, "\u00D5"}, {214, "\u00D6"}, {215, "\u00D7"},
	{216, "\u00D8"}, {217, "\u00D9"}, {218, "\u00DA"}, {219, "\u00DB"}, {220, "\u00DC"}, {221, "\u00DD"},
	{222, "\u00DE"}, {223, "\u00DF"}, {224, "\u00E0"}, {225, "\u00E1"}, {226, "\u00E2"}, {227, "\u00E3"},
	{228, "\u00E4"}, {229, "\u00E5"}, {230, "\u00E6"}, {231, "\u00E7"}, {232, "\u00E8"}, {233, "\u00E9"},
	{234, "\u00EA"}, {235, "\u00EB"}, {236, "\u00EC"}, {237, "\u00ED"}, {238, "\u00EE"}, {239, "\u00EF"},
	{240, "\u00F0"}, {241, "\u00F1"}, {242, "\u00F2"}, {243, "\u00F3"}, {244, "\u00F4"}, {245, "\u00F5"},
	{246, "\u00F6"}, {247, "\u00F7"}, {248, "\u00F8"}, {249, "\u00F9"}, {250, "\u00FA"}, {251, "\u00FB"},
	{252, "\u00FC"}, {253, "\u00FD"}, {254, "\u00FE"}, {255, "\u00FF"},
};

} // namespace

const char *Keymap_GetKeyName(int32_t code)
{
	if (code == 0)
		return "";
	for (const KeyName &row : KeyNameTable) {
		if (row.code == code)
			return row.name;
	}
	return "";
}

int32_t Keymap_GetKeyFromName(const char *name)
{
	if (name == nullptr || name[0] == '\0')
		return 0;
	for (const KeyName &row : KeyNameTable) {
		if (strcasecmp(row.name, name) == 0)
			return row.code;
	}
	return 0;
}

namespace {

uint8_t SymbolicScancode(int32_t key)
{
	return key >= 8 && key <= KEY_CODE_MAX ? SymbolicKeyTable[key] : KEYMAP_NO_SCANCODE;
}

// Position mapping: the host scancode less the offset that the first
// detection key showed.
uint8_t ScancodeMapping(HostKeyEvent *event)
{
	if (InKeyTable(event->key)) {
		if (event->scancode != 0)
			RememberedScancode[event->key] = event->scancode;
		else
			event->scancode = RememberedScancode[event->key];
	}
	if (event->scancode == 0)
		fputs("Warning: Key scancode is 0!\n", stderr);
	if (const KeyMapping *m = FindKey(ScancodeMeaningKeys, event->key))
		return m->scancode;
	if (ScancodeOffset == -1 && event->scancode != 0) {
		if (const KeyMapping *m = FindKey(OffsetDetectionKeys, event->key)) {
			const int offset = event->scancode - m->scancode;
			if (offset != -1) {
				ScancodeOffset = offset;
				fprintf(stderr, "Detected scancode offset = %d (key: '%s' with scancode $%02x)\n", offset,
				        Keymap_GetKeyName(event->key), event->scancode);
			}
		}
	}
	int scancode;
	if (ScancodeOffset >= 0) {
		scancode = event->scancode - ScancodeOffset;
	} else {
		fprintf(stderr, "Offset detection failed with key '%s', scancode = 0x%02x, symcode =  0x%02x\n",
		        Keymap_GetKeyName(event->key), event->scancode, event->key);
		scancode = event->scancode - 8;
	}
	// A host scancode far from the ST's layout (or 0) lies outside the ST
	// keyboard's codes: such a key has no ST key.
	return scancode >= 1 && scancode <= ST_SCANCODE_MAX ? static_cast<uint8_t>(scancode) : KEYMAP_NO_SCANCODE;
}

// Num Lock, Right Alt, the GUI keys and ModeSwitch have no ST key.
bool IgnoredKey(int32_t key) { return key == KEY_NUMLOCK || key == 307 || key == 309 || key == 310 || key == 313; }

// The shortcuts and the joystick keyboard emulation see the key first.
bool TakenBeforeMapping(const HostKeyEvent *event, bool pressed)
{
	if (Shortcut_CheckKey(event->modifiers, event->key, pressed))
		return true;
	if (pressed ? Joy_KeyDown(event->key, event->modifiers) : Joy_KeyUp(event->key, event->modifiers))
		return true;
	return IgnoredKey(event->key);
}

uint8_t MapForSt(const HostKeyEvent *event)
{
	HostKeyEvent copy = *event;
	const uint8_t scancode = Keymap_HostKeyToScancode(&copy);
	LOG_TRACE(TRACE_KEYMAP, "key map: sym=0x%x to ST-scan=0x%02x\n", event->key, scancode);
	return scancode <= ST_SCANCODE_MAX ? scancode : KEYMAP_NO_SCANCODE;
}

void SimulateKey(int32_t key, int modifiers, bool press)
{
	const HostKeyEvent event = {0, key, modifiers};
	if (press)
		Keymap_KeyDown(&event);
	else
		Keymap_KeyUp(&event);
}

// The key of a remap line: a key code of 10 or more, else a key name
// ("\\#" and "\\;" for the keys that would start a comment).
int32_t ParseRemapKey(const char *field)
{
	const int32_t number = atoi(field);
	if (number >= 10)
		return number;
	if (field[0] == '\\' && field[1] != '\0' && field[2] == '\0')
		field++;
	return Keymap_GetKeyFromName(field);
}

// A remap file holds one short line per key: anything bigger is no remap
// file and is refused before it is read.
constexpr size_t KEYMAP_FILE_MAX = 1024 * 1024;
constexpr size_t KEYMAP_LINE_MAX = 1023; // characters of a usable line

// Copies the line [begin, end) into `line` (KEYMAP_LINE_MAX + 1 bytes),
// cut to the longest usable length. False when the line cannot be used
// whole: too long, or holding a NUL byte (no text), which then ends the
// copy; the rest of the file goes on at the next line either way.
bool CopyLine(char *line, const char *begin, const char *end)
{
	const size_t length = static_cast<size_t>(end - begin);
	const size_t kept = std::min(length, KEYMAP_LINE_MAX);
	memcpy(line, begin, kept);
	line[kept] = '\0';
	return length <= KEYMAP_LINE_MAX && memchr(begin, '\0', length) == nullptr;
}

void WarnBadRemapLine(const char *key_field, int32_t key, const char *scancode_field, int32_t scancode)
{
	Log_Print(LOG_WARN, "Could not parse keymap file: '%s' (%d >= 8), '%s' (0 > %d <= %d)\n", key_field, key,
	          scancode_field, scancode, KEYMAP_REMAP_ENTRIES);
}

} // namespace

void Keymap_Init()
{
	memset(RememberedScancode, 0, sizeof RememberedScancode);
	Keymap_LoadRemapFile(Config.Keyboard.szMappingFileName);
}

uint8_t Keymap_HostKeyToScancode(HostKeyEvent *event)
{
	const int type = Config.Keyboard.nKeymapType;
	if (type == KEYMAP_LOADED) {
		for (const KeymapRemapEntry &entry : RemapTable) {
			if (entry.scancode == 0)
				break;
			if (entry.key == event->key)
				return static_cast<uint8_t>(entry.scancode);
		}
		return SymbolicScancode(event->key);
	}
	if (event->key >= KEY_KP0 && event->key <= KEY_KP0 + 9) {
		const bool num_lock = (HostEvents_GetModState() & HOSTMOD_NUM) != 0;
		return (num_lock ? KeypadNumLockOn : KeypadNumLockOff)[event->key - KEY_KP0];
	}
	if (type == KEYMAP_SCANCODE)
		return ScancodeMapping(event);
	return SymbolicScancode(event->key);
}

void Keymap_KeyDown(const HostKeyEvent *event)
{
	LOG_TRACE(TRACE_KEYMAP, "key down: sym=%i scan=%i mod=0x%x name='%s'\n", event->key, event->scancode,
	         event->modifiers, Keymap_GetKeyName(event->key));
	if (TakenBeforeMapping(event, true))
		return;
	const uint8_t scancode = MapForSt(event);
	if (scancode == KEYMAP_NO_SCANCODE || IkbdKeyboard.HostKeyDown[scancode])
		return; // host key repeat of a held key
	IkbdKeyboard.HostKeyDown[scancode] = 1;
	IKBD_SendKey(scancode, true);
}

void Keymap_KeyUp(const HostKeyEvent *event)
{
	LOG_TRACE(TRACE_KEYMAP, "key up: sym=%i scan=%i mod=0x%x name='%s'\n", event->key, event->scancode,
	         event->modifiers, Keymap_GetKeyName(event->key));
	if (TakenBeforeMapping(event, false))
		return;
	const uint8_t scancode = MapForSt(event);
	if (scancode == KEYMAP_NO_SCANCODE || !IkbdKeyboard.HostKeyDown[scancode])
		return; // its press never reached the ST
	IKBD_SendKey(scancode, false);
	IkbdKeyboard.HostKeyDown[scancode] = 0;
}

void Keymap_SimulateCharacter(char ch, bool press)
{
	const unsigned char c = static_cast<unsigned char>(ch);
	if (isupper(c)) {
		const int32_t lower = tolower(c);
		if (press) {
			SimulateKey(KEY_LSHIFT, 0, true);
			SimulateKey(lower, HOSTMOD_LSHIFT, true);
		} else {
			SimulateKey(lower, HOSTMOD_LSHIFT, false);
			SimulateKey(KEY_LSHIFT, 0, false);
		}
		return;
	}
	SimulateKey(static_cast<signed char>(ch), 0, press);
}

// In fast-forward the ST would repeat held keys many times a host second;
// releasing them each frame stops that. Shift, Control, Alt and Esc stay
// held so that combinations still work.
void Keymap_ReleaseHeldKeys()
{
	if (!Config.System.bFastForward || !Config.Keyboard.bDisableKeyRepeat)
		return;
	for (int scancode = 1; scancode <= ST_SCANCODE_MAX; scancode++) {
		if (!IkbdKeyboard.HostKeyDown[scancode])
			continue;
		if (scancode == 0x01 || scancode == 0x1D || scancode == 0x2A || scancode == 0x36 || scancode == 0x38)
			continue;
		IKBD_SendKey(static_cast<uint8_t>(scancode), false);
		IkbdKeyboard.HostKeyDown[scancode] = 0;
	}
}

void Keymap_LoadRemapFile(const char *path)
{
	RemapTable = {};
	if (path == nullptr || path[0] == '\0')
		return;
	if (!File_Exists(path)) {
		// Chosen as the mapping, a missing file is worth telling the user.
		Log_Print(Config.Keyboard.nKeymapType == KEYMAP_LOADED ? LOG_WARN : LOG_DEBUG,
		          "Keymap_LoadRemapFile: '%s' not a file\n", path);
		return;
	}
	// Read whole and bounded: a FIFO or device is refused without waiting
	// for it, and no file is read without end.
	long size = 0;
	uint8_t *bytes = File_ReadRegular(path, &size, KEYMAP_FILE_MAX);
	if (!bytes) {
		Log_Print(LOG_ERROR, "Keymap_LoadRemapFile: failed to  open keymap file '%s'\n", path);
		return;
	}
	const char *next = reinterpret_cast<const char *>(bytes), *file_end = next + size;
	size_t stored = 0;
	char line[KEYMAP_LINE_MAX + 1];
	while (stored < RemapTable.size() && next < file_end) {
		const char *newline = static_cast<const char *>(memchr(next, '\n', static_cast<size_t>(file_end - next)));
		const char *line_end = newline ? newline : file_end;
		const bool overlong = !CopyLine(line, next, line_end);
		next = newline ? newline + 1 : file_end;
		char *text = Str_Trim(line);
		if (text[0] == '\0' || text[0] == '#' || text[0] == ';')
			continue;
		char *comma = strchr(text, ',');
		if (comma == nullptr) {
			WarnBadRemapLine(text, 0, "", 0);
			continue;
		}
		*comma = '\0';
		const char *key_field = Str_Trim(text);
		char *scancode_field = comma + 1;
		scancode_field[strcspn(scancode_field, "\r\n")] = '\0';
		const int32_t key = ParseRemapKey(key_field);
		const int32_t scancode = atoi(scancode_field);
		if (!overlong && scancode >= 1 && scancode <= KEYMAP_REMAP_ENTRIES && key >= 8) {
			RemapTable[stored++] = {key, scancode};
			LOG_TRACE(TRACE_KEYMAP, "keymap from file: sym=%i --> scan=%i\n", key, scancode);
		} else {
			WarnBadRemapLine(key_field, key, scancode_field, scancode);
		}
	}
	free(bytes);
}
