/*
 * Checks the debugger's number, expression and range parsing and its built-in variables by calling
 * the functions directly and comparing results, return codes and stderr text. Where a result
 * depends on the machine, a test first writes the globals AtariMemory, regs or Config, so the
 * setup lines must stay ahead of the calls that read them. Tables of cases carry most of the
 * syntax rules, and the failing text is added to the assertions to identify the case.
 */
#include "debug/calculate.h"
#include "debug/vars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "configuration.h"
#include "cpu/m68k.h"
#include "memory.h"
#include "debug/debugtest.h"

namespace {

class Calculate : public DebugTest {
protected:
	// Stores the value big-endian, as the 68000 reads it: i = 0 shifts by 24 and puts the top byte
	// at the lowest address, so 0x2000 becomes 00 00 20 00.
	static void PutLong(uint32_t address, uint32_t value)
	{
		for (int i = 0; i < 4; i++)
			AtariMemory[address + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
	}
};

TEST_F(Calculate, NumbersTakeTheirBase)
{
	for (const char *text : {"$10", "#16", "%10000", "0x10", "0h10", "0d16", "0b10000", "0o20"}) {
		uint32_t value = 0;
		EXPECT_TRUE(Calculate_Number(text, &value)) << text;
		EXPECT_EQ(value, 16u) << text;
	}
	uint32_t value = 0;
	ASSERT_TRUE(Calculate_Number("10", &value));
	EXPECT_EQ(value, 10u);
	// Only text without a prefix follows this setting, so the same "10" that gave 10 above now
	// gives 16.
	Config.Debugger.nNumberBase = 16;
	ASSERT_TRUE(Calculate_Number("10", &value));
	EXPECT_EQ(value, 16u);
	int base = -1;
	// The return value 2 is the number of characters read, and base reports the number base that
	// was used.
	EXPECT_EQ(Calculate_GetValue("ff", &value, &base, false), 2);
	EXPECT_EQ(value, 255u);
	EXPECT_EQ(base, 16);
}

TEST_F(Calculate, BadNumbersSayWhy)
{
	struct Case { const char *text; const char *message; };
	// 4294967296 is 2^32, one more than a uint32_t can hold.
	const Case cases[] = {
		{"", "Value missing!\n"},
		{"4294967296", "Overflow with value '4294967296'!\n"},
		{"$", "Invalid value '$'!\n"},
		{"!5", "Unrecognized number prefix in '!5'!\n"},
		{"12z", "Extra characters in decimal based number '12z'!\n"},
		{"$1g", "Extra characters in hexadecimal based number '$1g'!\n"},
		{"%102", "Extra characters in binary based number '%102'!\n"},
	};
	for (const Case &c : cases) {
		uint32_t value = 0;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(Calculate_Number(c.text, &value)) << c.text;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
	}
}

TEST_F(Calculate, ExpressionsFollowPrecedence)
{
	PutLong(3, 5);       // (1+2) reads the long at address 3
	PutLong(0x1000, 0x2000);
	PutLong(0x2000, 7);
	regs.regs[0] = 0x12;   // D0
	regs.regs[8 + 1] = 0x1000; // A1
	struct Case { const char *text; uint32_t value; };
	// Parentheses around a complete expression read memory: ((a1)) goes from 0x1000 to 0x2000 to
	// 7. With something after them they only group, so (a1)+1 is 0x2001. Addition binds tighter
	// than a shift, making 1<<4+1 equal 1<<5, and -8>>1 keeps the sign.
	const Case cases[] = {
		{"1+2*3", 7},
		{"(1+2)*3", 15},
		{"-1", 0xFFFFFFFF},
		{"~0", 0xFFFFFFFF},
		{"+5", 5},
		{"10-4-3", 3},
		{"100/10/5", 2},
		{"1<<64", 1},
		{"-8>>1", 0xFFFFFFFC},
		{"1<<4+1", 32},
		{"6&3|8", 10},
		{"6|3&1", 1},  // the bit operators share one level, left to right
		{"$ff^%1111", 0xF0},
		{"d0*2", 0x24},
		{"D0 + a1", 0x1012},
		{"((a1))", 7},
		{"(a1)+1", 0x2001},
		{"-(1+2)", 0xFFFFFFFB},
		{"  2 *\t3 ", 6},
		{"VBL", 0},
	};
	for (const Case &c : cases) {
		uint32_t value = 1;
		int offset = -1;
		testing::internal::CaptureStderr();
		EXPECT_EQ(Calculate_Expression(c.text, &value, &offset, false), nullptr) << c.text;
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(value, c.value) << c.text;
	}
}

TEST_F(Calculate, ExpressionErrorsTellWhereReadingStopped)
{
	struct Case { const char *text; const char *error; int offset; };
	// Offsets count from 0: "2*-3" stops at index 2, the minus sign. "1/0" reports 3, the end of
	// the text, and the nested case fails at its seventeenth parenthesis.
	const Case cases[] = {
		{"2*-3", "Syntax error", 2},
		{"1+", "Syntax error", 2},
		{"1<2", "Syntax error", 1},
		{"1 2", "Syntax error", 2},
		{"1~2", "Syntax error", 1},
		{"1(2)", "Syntax error", 1},
		{"()", "Syntax error", 1},
		{"(1", "Mismatched parenthesis", 2},
		{"1)", "Mismatched parenthesis", 1},
		{"", "No expression given", 0},
		{"   ", "No expression given", 3},
		{"1/0", "Undefined result (1/0)", 3},
		{"(((((((((((((((((1)))))))))))))))))", "Operation/value stack full", 16},
	};
	for (const Case &c : cases) {
		// Starts nonzero so that the final check proves a failed evaluation sets the result to 0.
		uint32_t value = 1;
		int offset = -1;
		testing::internal::CaptureStderr();
		const char *error = Calculate_Expression(c.text, &value, &offset, false);
		testing::internal::GetCapturedStderr();
		EXPECT_STREQ(error, c.error) << c.text;
		EXPECT_EQ(offset, c.offset) << c.text;
		EXPECT_EQ(value, 0u) << c.text;
	}
}

TEST_F(Calculate, RangesNeedAnOrderedPair)
{
	char text[32];
	uint32_t start = 0, end = 0;
	std::strcpy(text, "$1000-$2000");
	// Returns 1 for a range, 0 for a single address and -1 for an error; the text must read the
	// same afterwards.
	EXPECT_EQ(Calculate_Range(text, &start, &end, false), 1);
	EXPECT_EQ(start, 0x1000u);
	EXPECT_EQ(end, 0x2000u);
	EXPECT_STREQ(text, "$1000-$2000");
	std::strcpy(text, "$1000");
	EXPECT_EQ(Calculate_Range(text, &start, &end, false), 0);
	testing::internal::CaptureStderr();
	std::strcpy(text, "$2000-$1000");
	EXPECT_EQ(Calculate_Range(text, &start, &end, false), -1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid range ($2000 > $1000)!\n");
	testing::internal::CaptureStderr();
	std::strcpy(text, "d0x-5");
	EXPECT_EQ(Calculate_Range(text, &start, &end, false), -1);
	testing::internal::GetCapturedStderr();
}

TEST_F(Calculate, VariablesLookAtTheInstructionAtThePc)
{
	m68k_setpc(0x1000);
	AtariMemory[0x1000] = 0xA0;
	AtariMemory[0x1001] = 0x0A;
	uint32_t value = 0;
	ASSERT_TRUE(Vars_GetValue("lineaopcode", &value));
	EXPECT_EQ(value, 0x0Au);
	ASSERT_TRUE(Vars_GetValue("NextPC", &value));
	EXPECT_EQ(value, 0x1002u);
	AtariMemory[0x1000] = 0x4E; // TRAP #1 with Pterm0 on the stack
	AtariMemory[0x1001] = 0x41;
	// regs[15] is A7. The GEMDOS function number is a big-endian word on the stack, so its low
	// byte belongs at 0x2001, and the expected 0x4C relies on 0x2000 holding 0.
	regs.regs[15] = 0x2000;
	AtariMemory[0x2001] = 0x4C;
	ASSERT_TRUE(Vars_GetValue("GemdosOpcode", &value));
	EXPECT_EQ(value, 0x4Cu);
	ASSERT_TRUE(Vars_GetValue("LineAOpcode", &value));
	EXPECT_EQ(value, 0xFFFFu);
	ASSERT_TRUE(Vars_GetValue("CpuOpcodeType", &value));
	EXPECT_EQ(value, 32u); // an exception
	EXPECT_EQ(Vars_Find("nosuchvar"), nullptr);
	// Every name of the table is found by the binary search
	testing::internal::CaptureStderr();
	Vars_List();
	const std::string listing = testing::internal::GetCapturedStderr();
	EXPECT_EQ(listing.rfind("Dovrin debugger builtin symbols and their values are:\n", 0), 0u);
	EXPECT_NE(listing.find("  - GemdosOpcode: $4C / #76 -- $FFFF when not on GEMDOS trap\n"), std::string::npos);
	size_t names = 0;
	// A name starts 4 characters after the match, past the "  - " marker, and runs up to the
	// colon.
	for (size_t at = listing.find("  - "); at != std::string::npos; at = listing.find("  - ", at + 1)) {
		const size_t colon = listing.find(':', at);
		EXPECT_NE(Vars_Find(listing.substr(at + 4, colon - at - 4).c_str()), nullptr);
		names++;
	}
	// Without this count, a listing with no entries would pass the loop unnoticed. Adding or
	// removing a variable means changing it.
	EXPECT_EQ(names, 21u);
}

} // namespace
