/*
 * Drives the conditional CPU breakpoints through their command text and compares the replies on
 * stderr word for word. A test sets breakpoints with a command, puts values into the CPU registers
 * or the emulated memory, then runs a match pass as the debugger would. The breakpoints and their
 * hit counts are state shared by all these calls, so the order of commands and passes inside a
 * test matters.
 */
#include "debug/breakcond.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "configuration.h"
#include "cpu/m68k.h"
#include "memory.h"
#include "debug/debugtest.h"
#include "gui/control.h"

namespace {

// Wraps the two entry points so that a test gets the reply as a string.
class BreakCond : public DebugTest {
protected:
	void TearDown() override
	{
		testing::internal::CaptureStderr();
		// Breakpoints outlive the test that set them, and the expected replies contain their
		// numbers, so every test has to start from none.
		BreakCond_Command("all", false);
		testing::internal::GetCapturedStderr();
		DebugTest::TearDown();
	}
	// Returns what the command printed; ok receives whether it was accepted. A null text lists the
	// breakpoints, and a number removes that one.
	static std::string Command(const char *text, bool *ok = nullptr)
	{
		testing::internal::CaptureStderr();
		const bool result = BreakCond_Command(text, false);
		if (ok != nullptr)
			*ok = result;
		return testing::internal::GetCapturedStderr();
	}
	// Each call is a real pass, not a query: it advances hit counts, refreshes tracked values and
	// can remove a breakpoint.
	static bool Match(std::string *out = nullptr)
	{
		testing::internal::CaptureStderr();
		const bool hit = BreakCond_MatchCpu();
		const std::string text = testing::internal::GetCapturedStderr();
		if (out != nullptr)
			*out = text;
		return hit;
	}
};

TEST_F(BreakCond, RefusedConditionsSayWhereAndWhy)
{
	struct Case { const char *text; const char *output; };
	// The caret is placed in the text as echoed. An error found after tokenizing echoes the tokens
	// joined by single spaces, so d0.w comes back as 'd0 . w' and the caret column counts those
	// added spaces.
	const Case cases[] = {
		{"pc", "ERROR in parsed string:\n'pc'\n  ^-condition comparison missing\n"},
		{"pc = 1 @", "ERROR in parsed string:\n'pc = 1 @'\n        ^-invalid character\n"},
		{"nosuch = 1", "Unrecognized number prefix in 'nosuch'!\nERROR in tokenized string:\n'nosuch = 1'\n ^-invalid variable/register/symbol name\n"},
		{"d0 =", "ERROR in tokenized string:\n'd0 ='\n      ^-right side missing\n"},
		{"d0.w = 1", "ERROR in tokenized string:\n'd0 . w = 1'\n    ^-space/width modifier makes sense only for an address (register)\n"},
		{"(a0).q = 1", "ERROR in tokenized string:\n'( a0 ) . q = 1'\n          ^-invalid address width modifier\n"},
		{"d0 & 0 = 1", "ERROR in tokenized string:\n'd0 & 0 = 1'\n        ^-mask zeroes value\n"},
		{"d0 = 1 d1", "ERROR in tokenized string:\n'd0 = 1 d1'\n        ^-trailing content for breakpoint condition\n"},
		{"d0 = 1 :1", "ERROR: invalid breakpoint skip count '1'!\n"},
		{"d0 = 1 :sometimes", "ERROR: unrecognized breakpoint option 'sometimes'!\n"},
		{"d0 = 1 :file /no/such/file", "ERROR: given file '/no/such/file' doesn't exist!\n(if you use 'cd' command, do it before setting breakpoints)\n"},
		{"(a0).w & $ff = $100", "ERROR in tokenized string:\n'( a0 ) . w & $ff = $100'\n                         ^-number doesn't fit the other side address width&mask\n"},
	};
	for (const Case &c : cases) {
		// Starts as true, so a refusal has to be written by the command to pass.
		bool ok = true;
		EXPECT_EQ(Command(c.text, &ok), c.output) << c.text;
		EXPECT_FALSE(ok) << c.text;
	}
	// A refused condition must leave no breakpoint behind.
	EXPECT_EQ(BreakCond_CpuBreakPointCount(), 0);
	EXPECT_EQ(Command(nullptr), "No conditional CPU breakpoints.\n");
	EXPECT_EQ(Command("0"), "No (more) CPU breakpoints to remove.\n");
}

TEST_F(BreakCond, ConditionsMatchRegistersMemoryAndWidths)
{
	EXPECT_EQ(Command("pc=$1000"), "CPU condition breakpoint 1 with 1 condition(s) added:\n\tpc = $1000\n");
	m68k_setpc(0x1000);
	std::string out;
	EXPECT_TRUE(Match(&out));
	EXPECT_EQ(out, "1. CPU breakpoint condition(s) matched 1 times.\n\tpc = $1000\n");
	m68k_setpc(0x1002);
	EXPECT_FALSE(Match());
	EXPECT_EQ(Command("2"), "ERROR: No such CPU breakpoint.\n");
	Command("1");

	// Memory through a register, a width and a mask; both conditions must hold
	regs.regs[8] = 0x2000; // A0
	// Memory is big-endian: the word at $2000 is $1234, and the mask $ff leaves $34.
	AtariMemory[0x2000] = 0x12;
	AtariMemory[0x2001] = 0x34;
	Command("(a0).w & $ff = $34 && d1 > 5 :trace");
	// The comparison is strict, so 5 fails although the memory condition holds.
	regs.regs[1] = 5;
	EXPECT_FALSE(Match());
	regs.regs[1] = 6;
	EXPECT_FALSE(Match(&out)); // trace reports without stopping
	// A count of 1 shows that the failed pass before was not counted.
	EXPECT_NE(out.find("matched 1 times"), std::string::npos);
	Command("all");

	// Same sides: "=" compares with the value now, "!" tracks changes
	regs.regs[0] = 7;
	EXPECT_EQ(Command("d0 = d0"), "CPU condition breakpoint 1 with 1 condition(s) added:\n\td0 = d0\n\t1. condition: = $7\n");
	Command("all");
	AtariMemory[0x3001] = 1;
	Command("($3000).w ! ($3000).w");
	// The first pass finds the value recorded when the breakpoint was set. After the change to 2
	// one pass matches and makes 2 the new reference, so the pass after it does not match.
	EXPECT_FALSE(Match());
	AtariMemory[0x3001] = 2;
	EXPECT_TRUE(Match(&out));
	EXPECT_EQ(out.rfind("  $3000 = $2\n", 0), 0u) << out;
	EXPECT_FALSE(Match());
	Command("all");

	// Every second hit; once is removed after the pass
	Command("d2 = 0 :2");
	regs.regs[2] = 0;
	// With a count of 2 the passes go miss, hit, miss: the first and third hits are swallowed.
	EXPECT_FALSE(Match());
	EXPECT_TRUE(Match());
	EXPECT_FALSE(Match());
	Command("all");
	EXPECT_EQ(Command("d3 = 0 :once :quiet"), "");
	regs.regs[3] = 0;
	EXPECT_TRUE(Match());
	EXPECT_EQ(BreakCond_CpuBreakPointCount(), 0);
}

// A breakpoint a remote line set is the guest's: a pass that stops is the
// guest's debugger entry only when no breakpoint of the user's asked for it
// (one of the user's that only traces asks for none).
TEST_F(BreakCond, AStopIsTheGuestsOnlyWhenNoBreakpointOfTheUsersAskedForIt)
{
	{
		// The mark lasts as long as this object. The inner block ends it before the next two
		// commands, which therefore count as the user's.
		const Control_RemoteText remote;
		ASSERT_TRUE(BreakCond_Command("pc = $1000 :quiet", false));
	}
	Command("d0 = 1 :quiet");
	Command("d1 = 1 :trace");
	m68k_setpc(0x1000);
	// The guest's breakpoint matches in every row because the PC stays at $1000, so each pass
	// stops; d0 alone decides whose stop it is.
	const struct {
		uint32_t d0, d1;
		bool by_guest;
	} cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, false}};
	for (const auto &c : cases) {
		regs.regs[0] = c.d0;
		regs.regs[1] = c.d1;
		// Seeded with the wrong answer, so a pass that leaves it unwritten fails.
		bool by_guest = !c.by_guest;
		testing::internal::CaptureStderr();
		EXPECT_TRUE(BreakCond_MatchCpu(&by_guest));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(by_guest, c.by_guest) << "d0 " << c.d0 << ", d1 " << c.d1;
	}
}

} // namespace
