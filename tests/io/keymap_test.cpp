#include "io/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeymapNames, CodeToName)
{
	const struct {
		int32_t code;
		const char *name;
	} cases[] = {
		{0,   ""},
		{8,   "Backspace"},
		{19,  "Pause"},
		{34,  "\""},
		{37,  ""}, // '%' has no row
		{61,  "="},
		{92,  "\\"},
		{97,  "A"},
		{122, "Z"},
		{123, ""},
		{127, "Delete"},
		{161, "\xC2\xA1"},
		{173, ""}, // soft hyphen has no row
		{228, "\xC3\xA4"},
		{255, "\xC3\xBF"},
		{256, "Keypad 0"},
		{271, "Keypad Enter"},
		{272, "Keypad ="},
		{276, "Left"},
		{296, "F15"},
		{297, ""},
		{305, "Right Ctrl"},
		{313, "ModeSwitch"},
		{314, ""},
		{322, "Undo"},
		{323, ""},
		{-1,  ""},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(Keymap_GetKeyName(c.code), c.name) << c.code;
}

TEST(KeymapNames, NameToCode)
{
	const struct {
		const char *name;
		int32_t code;
	} cases[] = {
		{"",             0},
		{"Return",       13},
		{"return",       13},
		{"a",            97},
		{"A",            97},
		{"keypad enter", 271},
		{"KEYPAD =",     272},
		{"right shift",  303},
		{"F1",           282},
		{"f12",          293},
		{"\xC3\xA4",     228},
		{"Hyper",        0},
		{"Keypad",       0},
		{" A",           0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Keymap_GetKeyFromName(c.name), c.code) << c.name;
}

// Every name leads back to its own code, so each key survives being written
// to the configuration file and read again; 225 codes have a name.
TEST(KeymapNames, EveryNameRoundTrips)
{
	int named = 0;
	for (int32_t code = -10; code < 400; code++) {
		const std::string name = Keymap_GetKeyName(code);
		if (name.empty())
			continue;
		named++;
		EXPECT_EQ(Keymap_GetKeyFromName(name.c_str()), code) << name;
	}
	EXPECT_EQ(named, 225);
}

} // namespace
