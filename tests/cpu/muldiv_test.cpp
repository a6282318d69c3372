/*
 * Checks the 680x0 multiply and divide helpers by calling them directly, without running an
 * instruction handler. The 68000 cycle rules are pure tables of operands and expected counts. The
 * long forms work on the global regs and regflags, so RunLongCase loads two data registers and the
 * flags, makes the call and compares what is left there. The MulDiv fixture gives each test a
 * 68020 with zeroed registers and puts the configuration and registers back afterwards. Tests that
 * depend on the model change current_cpu_config themselves.
 */
#include "cpu/muldiv.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "memory.h"

namespace {

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;
// Masks regflags.nzvc down to the four condition bits, so other bits in that field do not affect a
// comparison.
constexpr uint32_t NZVC = N | Z | V | C;

// Extension word of MULx.L / DIVx.L
constexpr uint16_t Ext(int low_reg, bool is_signed, bool wide, int high_reg)
{
	return static_cast<uint16_t>((low_reg << 12) | (is_signed ? 0x0800 : 0) | (wide ? 0x0400 : 0) | high_reg);
}

class MulDiv : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = current_cpu_config;
		saved_regs = regs;
		current_cpu_config.address_24bit = 1;
		Memory_Init();
		Memory_InitMap(0x80000, 0, 0xE00000);
		// A supervisor stack and a zero-divide vector, for the exception path.
		regs.s = 1;
		regs.vbr = 0;
		m68k_areg(7) = 0x8000;
		// Vector 5 lies at 5 * 4 = 0x14 because VBR is 0.
		Memory_StoreBE32(AtariMemory + 5 * 4, 0x1000);
		current_cpu_config.cpu_model = 68020;
		current_cpu_config.trap_unimplemented_integer = 0;
		m68k_select_access_funcs();
		std::memset(regs.regs, 0, sizeof(regs.regs));
		// The memset has just cleared A7 with the other registers, so the stack pointer is set
		// again.
		m68k_areg(7) = 0x8000;
		regflags.nzvc = 0;
		regflags.x = 0;
	}
	void TearDown() override
	{
		current_cpu_config = saved_config;
		// Runs after the configuration is back, so that the access functions are chosen for the
		// restored model.
		m68k_select_access_funcs();
		regs = saved_regs;
	}
	CpuConfig saved_config{};
	CpuRegFile saved_regs{};
};

// The count depends on the operands, not just on the quotient: 0xFFFF / 1 and 0xFFFE0001 / 0xFFFF
// both give 0xFFFF, yet take 106 and 76 cycles. Overflow ends early at 10 cycles, as soon as the
// upper half of the dividend is not below the divisor.
TEST_F(MulDiv, DivuCyclesOf68000)
{
	const struct {
		uint32_t dividend;
		uint16_t divisor;
		int cycles;
	} cases[] = {
		{0, 1, 136},
		{0x0000FFFF, 1, 106},
		{0xFFFFu * 0xFFFFu, 0xFFFF, 76},
		{0x00010000, 1, 10},  // quotient overflows
		{0xFFFFFFFF, 0xFFFF, 10},
		{12345, 0, 0},        // zero divide is taken before the time counts
		{0x80000000, 0x8000, 10}, // upper half equal to the divisor
	};
	for (const auto &c : cases)
		EXPECT_EQ(m68k_divu_cycles_68000(c.dividend, c.divisor), c.cycles) << c.dividend << " / " << c.divisor;
}

// Signs add to the count: 100 / 7 takes 144, a negative divisor makes it 146, two negatives 148
// and a negative dividend alone 150. The early overflow exit costs 16, or 18 for a negative
// dividend, and compares magnitudes: 0x80000000 has upper half 0x8000, which equals the divisor's
// 32768.
TEST_F(MulDiv, DivsCyclesOf68000)
{
	const struct {
		int32_t dividend;
		int16_t divisor;
		int cycles;
	} cases[] = {
		{0, 1, 150},       {-1, 1, 156},       {100, 7, 144},    {-100, 7, 150},
		{100, -7, 146},    {-100, -7, 148},
		{-32768, -1, 152}, // the quotient overflows 16 bits, the time rule does not see it
		{0x00010000, 1, 16},
		{-0x00010000, 1, 18},
		{INT32_MIN, -32768, 18}, // |dividend| stays 0x80000000
		{5, 0, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(m68k_divs_cycles_68000(c.dividend, c.divisor), c.cycles) << c.dividend << " / " << c.divisor;
}

// The flags set beforehand show what each model keeps. In these rows the 68040 and 68060 clear C
// alone, the 68000 and 68010 clear all four, and the 68020 and 68030 set theirs afresh. X survives
// throughout.
TEST_F(MulDiv, ZeroDivideFlagsFollowTheModel)
{
	const struct {
		uint32_t model;
		bool is_signed;
		int32_t dividend;
		uint32_t before, after;
	} cases[] = {
		{68020, true, 5, NZVC, Z},
		{68030, true, -5, N | C, Z},
		{68020, false, -5, 0, N | V},
		{68020, false, 5, NZVC, Z | V},
		{68040, true, 5, NZVC, N | Z | V},
		{68060, false, -5, C | Z, Z},
		{68000, true, 5, NZVC, 0},
		{68010, false, -5, NZVC, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << (c.is_signed ? " DIVS " : " DIVU ") << c.dividend);
		current_cpu_config.cpu_model = c.model;
		regflags.nzvc = c.before;
		regflags.x = CCR_X;
		m68k_set_divide_by_zero_flags(c.is_signed, c.dividend);
		EXPECT_EQ(regflags.nzvc & NZVC, c.after);
		EXPECT_EQ(regflags.x, CCR_X);
	}
}

struct LongCase {
	const char *what;
	uint16_t extension;
	uint32_t low, high, source; // Dq/Dl (D1), Dr/Dh (D2) before, divisor or multiplier
	uint32_t flags_before;
	uint32_t low_after, high_after, flags_after;
};

// Registers: low half in D1, high half in D2, unless the case names one register for both.
void RunLongCase(const LongCase &c, bool divide)
{
	SCOPED_TRACE(c.what);
	const int low_reg = (c.extension >> 12) & 7;
	const int high_reg = c.extension & 7;
	m68k_dreg(high_reg) = c.high;
	// Written after the high half, so the low value wins when both fields name one register.
	m68k_dreg(low_reg) = c.low;
	regflags.nzvc = c.flags_before;
	regflags.x = CCR_X;
	const bool done = divide ? m68k_divide_long(0x4C40, c.source, c.extension)
	                         : m68k_multiply_long(0x4C00, c.source, c.extension);
	// An overflow also returns true; it shows in V and in the unchanged registers.
	EXPECT_TRUE(done);
	EXPECT_EQ(m68k_dreg(low_reg), c.low_after);
	// With one register for both halves there is a single result, already checked above.
	if (high_reg != low_reg) {
		EXPECT_EQ(m68k_dreg(high_reg), c.high_after);
	}
	EXPECT_EQ(regflags.nzvc & NZVC, c.flags_after);
	EXPECT_EQ(regflags.x, CCR_X);
}

// On overflow both registers keep their values, N and V are set, C is cleared and Z stays as it
// was. The remainder takes the dividend's sign: -100 / 7 leaves -2, 100 / -7 leaves 2. The 32-bit
// forms ignore the old Dr, hence the 0xAAAA there.
TEST_F(MulDiv, LongDivide)
{
	const LongCase cases[] = {
		{"DIVU.L 32", Ext(1, false, false, 2), 100, 0xAAAA, 7, NZVC, 14, 2, 0},
		{"DIVU.L 32 zero quotient", Ext(1, false, false, 2), 3, 0, 7, N, 0, 3, Z},
		{"DIVU.L 32 quotient with bit 31", Ext(1, false, false, 2), 0xFFFFFFFF, 0, 1, 0, 0xFFFFFFFF, 0, N},
		{"DIVU.L 32 Dr = Dq keeps the quotient", Ext(3, false, false, 3), 100, 100, 7, 0, 14, 14, 0},
		{"DIVU.L 64", Ext(1, false, true, 2), 0x00000000, 0x00000001, 2, 0, 0x80000000, 0, N},
		{"DIVU.L 64 overflow", Ext(1, false, true, 2), 0, 1, 1, Z | C, 0, 1, N | Z | V},
		{"DIVU.L 64 overflow keeps Z clear", Ext(1, false, true, 2), 0, 5, 5, C, 0, 5, N | V},
		{"DIVS.L 32 negative dividend", Ext(1, true, false, 2), static_cast<uint32_t>(-100), 0, 7, 0,
		 static_cast<uint32_t>(-14), static_cast<uint32_t>(-2), N},
		{"DIVS.L 32 negative divisor", Ext(1, true, false, 2), 100, 0, static_cast<uint32_t>(-7), 0,
		 static_cast<uint32_t>(-14), 2, N},
		{"DIVS.L 32 0x80000000 / -1", Ext(1, true, false, 2), 0x80000000, 0x1234, 0xFFFFFFFF, Z | C,
		 0x80000000, 0x1234, N | Z | V},
		{"DIVS.L 64 0x80000000:00000000 / -1", Ext(1, true, true, 2), 0, 0x80000000, 0xFFFFFFFF, C, 0,
		 0x80000000, N | V},
		{"DIVS.L 64", Ext(1, true, true, 2), 0xFFFFFFFE, 0xFFFFFFFF, 2, 0, 0xFFFFFFFF, 0, N}, // -2 / 2
		{"DIVS.L 64 quotient too large", Ext(1, true, true, 2), 0, 1, 1, 0, 0, 1, N | V},
		{"DIVS.L 64 most negative quotient", Ext(1, true, true, 2), 0x80000000, 0xFFFFFFFF, 1, 0,
		 0x80000000, 0, N},
	};
	for (const auto &c : cases)
		RunLongCase(c, true);
}

// N and Z follow the full 64-bit product even when the 32-bit form stores only its low half.
// 0x10000 * 0x10000 stores 0 with V set but Z clear, and 0x80000000 * 2 signed stores 0 with N and
// V. The 32-bit form leaves D2 alone.
TEST_F(MulDiv, LongMultiply)
{
	const LongCase cases[] = {
		{"MULU.L 32", Ext(1, false, false, 2), 1000, 0x5555, 1000, NZVC, 1000000, 0x5555, 0},
		{"MULU.L 32 overflow", Ext(1, false, false, 2), 0x10000, 0x5555, 0x10000, 0, 0, 0x5555, V},
		{"MULU.L 32 zero", Ext(1, false, false, 2), 0, 0, 0x1234, N, 0, 0, Z},
		{"MULU.L 64", Ext(1, false, true, 2), 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0x00000001, 0xFFFFFFFE, N},
		{"MULU.L 64 Dh = Dl holds the low half", Ext(4, false, true, 4), 0x10000, 0x10000, 0x10001, 0,
		 0x10000, 0x10000, 0},
		{"MULS.L 32 of 0x10000 by 0x10000", Ext(1, true, false, 2), 0x10000, 0, 0x10000, Z, 0, 0, V},
		{"MULS.L 32 negative fits", Ext(1, true, false, 2), static_cast<uint32_t>(-3), 0, 5, 0,
		 static_cast<uint32_t>(-15), 0, N},
		{"MULS.L 32 negative overflow keeps N", Ext(1, true, false, 2), 0x80000000, 0, 2, 0, 0, 0, N | V},
		{"MULS.L 32 0x80000000 fits", Ext(1, true, false, 2), 0x80000000, 0, 1, 0, 0x80000000, 0, N},
		{"MULS.L 64", Ext(1, true, true, 2), static_cast<uint32_t>(-2), 0, 3, 0, static_cast<uint32_t>(-6),
		 0xFFFFFFFF, N},
		{"MULS.L 64 zero", Ext(1, true, true, 2), static_cast<uint32_t>(-2), 7, 0, N | V | C, 0, 0, Z},
	};
	for (const auto &c : cases)
		RunLongCase(c, false);
}

TEST_F(MulDiv, LongDivideByZeroChangesNothing)
{
	m68k_dreg(1) = 100;
	m68k_dreg(2) = 7;
	// The registers are loaded once, before the loop, so the signed pass also relies on the
	// unsigned one having left them alone.
	for (bool is_signed : {false, true}) {
		regflags.nzvc = N | C;
		EXPECT_FALSE(m68k_divide_long(0x4C40, 0, Ext(1, is_signed, true, 2)));
		EXPECT_EQ(m68k_dreg(1), 100u);
		EXPECT_EQ(m68k_dreg(2), 7u);
		EXPECT_EQ(regflags.nzvc, N | C);
	}
}

TEST_F(MulDiv, The68060TrapsTheWideFormsWhenAsked)
{
	const struct {
		uint32_t model;
		uint8_t trap;
		bool wide;
		bool completes;
	} cases[] = {
		{68060, 1, true, false}, {68060, 1, false, true}, {68060, 0, true, true}, {68040, 1, true, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " trap " << int{c.trap} << " wide " << c.wide);
		current_cpu_config.cpu_model = c.model;
		current_cpu_config.trap_unimplemented_integer = c.trap;
		m68k_dreg(1) = 6;
		// As the upper half of the wide dividend this must be 0, so that 6 / 3 gives 2 in both
		// forms.
		m68k_dreg(2) = 0;
		regflags.nzvc = C;
		// The trap comes before the divisor is looked at: a zero divisor does not matter.
		EXPECT_EQ(m68k_divide_long(0x4C40, c.completes ? 3 : 0, Ext(1, false, c.wide, 2)), c.completes);
		EXPECT_EQ(m68k_dreg(1), c.completes ? 2u : 6u);
		// A completed divide has left 2 in D1, so the multiplicand is loaded again for 6 * 3 = 18.
		m68k_dreg(1) = 6;
		regflags.nzvc = C;
		EXPECT_EQ(m68k_multiply_long(0x4C00, 3, Ext(1, false, c.wide, 2)), c.completes);
		EXPECT_EQ(m68k_dreg(1), c.completes ? 18u : 6u);
		if (!c.completes) {
			EXPECT_EQ(regflags.nzvc, C);
		}
	}
}

} // namespace
