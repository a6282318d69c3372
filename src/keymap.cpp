// Host keyboard mapping. For now only the key-name table: the names under
// which host keys are written in the configuration file and remap files.
#include "keymap.h"

#include <strings.h>

namespace {

// One row pairs a code with its name, and the table serves both directions: Keymap_GetKeyName
// matches on the code, Keymap_GetKeyFromName on the name. In the rows below no code and no name
// occurs twice, even ignoring case, so a code turned into its name and back comes out unchanged.
struct KeyName {
	// Never 0 in a row: both lookups keep 0 for "no key".
	int32_t code;     // SDL 1.2 key symbol
	// Must not be null, since the name lookup passes it straight to strcasecmp, nor empty, since
	// "" is the answer for a code without a row.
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

// The result is never null and points to a string literal, so it stays valid for the whole run and
// must not be freed or written to. For example, 97 gives "A" and 282 gives "F1".
const char *Keymap_GetKeyName(int32_t code)
{
	if (code == 0)
		return "";
	for (const KeyName &row : KeyNameTable) {
		if (row.code == code)
			return row.name;
	}
	// Reached for codes without a row, such as 37 ('%') or 65 to 90: letter keys are listed under
	// their lower-case codes 97 to 122.
	return "";
}

int32_t Keymap_GetKeyFromName(const char *name)
{
	// The null test has to come first, as name[0] and strcasecmp both read through the pointer.
	if (name == nullptr || name[0] == '\0')
		return 0;
	for (const KeyName &row : KeyNameTable) {
		// The whole name has to match, with no trimming or prefixes: "f1" finds 282 and not the
		// 291 of "F10", while " F1" finds nothing. Case folding works byte by byte, so in a UTF-8
		// locale it covers ASCII letters only, and the accented capitals (192 to 222) stay
		// distinct from their small forms (224 to 254).
		if (strcasecmp(row.name, name) == 0)
			return row.code;
	}
	// An unknown name gives the same 0 as an empty one, so a caller that must tell a misspelt key
	// from an unset one has to check the text itself.
	return 0;
}
