// The floating-point unit. Its operand formats are checked as pure
// conversions at the bit level; everything else runs as small programs on
// the fast 68030 (with a 68881 or 68882), 68040 and 68060 tables over the
// plain-RAM machine: the F-line rows call the FPU as a guest program does.
#include "cpu/fpu/fpu.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cycint.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "cpu/cpuconfig.h"
#include "cpu/fpu/fpuformat.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/runloop.h"
#include "support/cpucore.h"
#include "support/testdata.h"
#include "vectorrun.h"

namespace {

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
double FromBits(uint64_t b) { return std::bit_cast<double>(b); }

// --- Conversions at the bit level -------------------------------------------

TEST(FpuFormat, ExtendedToDoubleTakesAnyBitPattern)
{
	const struct {
		uint32_t w1, hi, lo;
		uint64_t expected;
		const char *what;
	} cases[] = {
		{0x3FFF0000, 0x80000000, 0, Bits(1.0), "one"},
		{0xC0000000, 0xC0000000, 0, Bits(-3.0), "minus three"},
		{0x3FFF0000, 0, 0, Bits(0.0), "unnormal zero"},
		{0x80000000, 0, 0, Bits(-0.0), "negative zero"},
		{0x3FFF0000, 0x40000000, 0, Bits(0.5), "unnormal: the mantissa counts as it stands"},
		{0x00000000, 0x80000000, 0, Bits(0.0), "extended denormal, below a double's range"},
		{0x3C010000, 0x80000000, 0, Bits(std::ldexp(1.0, -1022)), "smallest normal double"},
		{0x3BCD0000, 0x80000000, 0, 1, "smallest double denormal"},
		{0x7FFE0000, 0xFFFFFFFF, 0xFFFFFFFF, Bits(INFINITY), "largest extended: beyond a double"},
		{0x3FFF0000, 0xFFFFFFFF, 0xFFFFFFFF, Bits(2.0), "64 mantissa bits round to nearest"},
		{0x7FFF0000, 0, 0, Bits(INFINITY), "infinity"},
		{0xFFFF0000, 0x80000000, 0, Bits(-INFINITY), "minus infinity, integer bit set"},
		{0x7FFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFFFFFFFFFFu, "all-ones NaN"},
		{0x7FFF0000, 0xC0000000, 0x00000800, 0x7FF8000000000001u, "quiet NaN with a payload"},
		{0xFFFF0000, 0x00000000, 0x00000001, 0xFFF0000000000001u, "NaN whose payload lies below a double's"},
		{0x7FFF0000, 0x40000000, 0, 0x7FF8000000000000u, "NaN without integer bit"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(Bits(fpu_from_extended(c.w1, c.hi, c.lo)), c.expected);
	}
}

TEST(FpuFormat, DoubleToExtendedAndBackKeepsEveryBit)
{
	const struct {
		uint64_t value;
		uint32_t w1, hi, lo;
	} cases[] = {
		{Bits(1.0), 0x3FFF0000, 0x80000000, 0},
		{Bits(-0.0), 0x80000000, 0, 0},
		{Bits(0.0), 0, 0, 0},
		{Bits(12.5), 0x40020000, 0xC8000000, 0},
		{1, 0x3BCD0000, 0x80000000, 0},                    // smallest denormal, normalised
		{0x7FEFFFFFFFFFFFFFu, 0x43FE0000, 0xFFFFFFFF, 0xFFFFF800},
		{Bits(INFINITY), 0x7FFF0000, 0, 0},
		{Bits(-INFINITY), 0xFFFF0000, 0, 0},
		{0x7FF8000000000000u, 0x7FFF0000, 0xC0000000, 0},
		{0x7FF0000000000001u, 0x7FFF0000, 0x80000000, 0x800}, // signalling NaN, payload 1
		{0xFFFFFFFFFFFFFFFFu, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFF800},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.value);
		uint32_t x[3];
		fpu_to_extended(FromBits(c.value), x);
		EXPECT_EQ(x[0], c.w1);
		EXPECT_EQ(x[1], c.hi);
		EXPECT_EQ(x[2], c.lo);
		EXPECT_EQ(Bits(fpu_from_extended(x[0], x[1], x[2])), c.value);
	}
}

TEST(FpuFormat, PackedToDoubleTakesAnyDigits)
{
	const struct {
		uint32_t in[3];
		double expected;
		const char *what;
	} cases[] = {
		{{0x00000001, 0, 0}, 1.0, "one"},
		{{0x00010001, 0x25000000, 0}, 12.5, "1.25E1"},
		{{0xC0050001, 0, 0}, -1.0e-5, "minus 1E-5"},
		{{0x00000003, 0x14159265, 0x35897932}, 3.1415926535897932, "sixteen fraction digits"},
		{{0x00000001, 0x2A450000, 0}, 1.2, "a digit above 9 ends the number"},
		{{0x0000000C, 0x50000000, 0}, 0.0, "an integer digit above 9: no number"},
		{{0x09990001, 0, 0}, INFINITY, "exponent 999"},
		{{0x49990001, 0, 0}, 0.0, "exponent -999"},
		{{0x00AB0002, 0, 0}, 2.0, "exponent digits above 9 stop the exponent"},
		{{0x7FFF0000, 0, 0}, INFINITY, "infinity"},
		{{0xFFFF0000, 0, 0}, -INFINITY, "minus infinity"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(fpu_from_packed(c.in), c.expected);
	}
	const uint32_t nan[3] = {0x7FFF0000, 0x40000000, 0};
	EXPECT_TRUE(std::isnan(fpu_from_packed(nan)));
}

TEST(FpuFormat, DoubleToPackedRoundsAtTheKFactor)
{
	const struct {
		double value;
		int k;
		uint32_t out[3];
		bool operr;
	} cases[] = {
		{1.0, 1, {0x00000001, 0, 0}, false},
		{12.5, 2, {0x00010001, 0x30000000, 0}, false},   // 1.3E1
		{0.001, 18, {0x40030001, 0, 0}, true},            // k above 17: OPERR
		{-1.0e-5, 1, {0xC0050001, 0, 0}, false},
		{9.99, 2, {0x00010001, 0, 0}, false},              // carries into 1.0E1
		{3.141592653589793, 17, {0x00000003, 0x14159265, 0x35897931}, false}, // seventeen digits
		{3.141592653589793, 30, {0x00000003, 0x14159265, 0x35897931}, true},
		{123.0, 0, {0x00020001, 0x23000000, 0}, false},    // k 0: the digits up to the point
		{123.456, -1, {0x00020001, 0x23500000, 0}, false}, // one digit after it: 1.235E2
		{0.001234567, -5, {0x40030001, 0x23000000, 0}, false}, // five places: 1.23E-3
		{0.0004, -2, {0x40040004, 0, 0}, false},           // no digit within two places: one digit
		{-0.0, 1, {0x80000000, 0, 0}, false},
		{1.0e300, 1, {0x03000001, 0, 0}, false},
		{INFINITY, 1, {0x7FFF0000, 0, 0}, false},
		{-INFINITY, 1, {0xFFFF0000, 0, 0}, false},
		{NAN, 1, {0x6FFF0000, 0, 0}, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.value << " k=" << c.k);
		uint32_t out[3];
		bool operr = false;
		fpu_to_packed(c.value, c.k, out, &operr);
		EXPECT_EQ(out[0], c.out[0]);
		EXPECT_EQ(out[1], c.out[1]);
		EXPECT_EQ(out[2], c.out[2]);
		EXPECT_EQ(operr, c.operr);
	}
}

// --- Programs on the fast tables --------------------------------------------

constexpr uint32_t CODE = 0x10000;
constexpr uint32_t DATA = 0x20000;   // A0 of every program
constexpr uint32_t OUT = 0x20100;    // A1
constexpr uint32_t STACK = 0x80000;
constexpr uint32_t TRAPS = 0x1000;   // vector n leads to TRAPS + 2n, a branch to itself
constexpr uint16_t BRA_SELF = 0x60FE;

// One instruction's words
using Code = std::vector<uint16_t>;
// The program's prologue (LEA DATA,A0; LEA OUT,A1) and epilogue (BRA *).
const Code LEA_A0 = {0x41F9, DATA >> 16, DATA & 0xFFFF};
const Code LEA_A1 = {0x43F9, OUT >> 16, OUT & 0xFFFF};

uint32_t ReadLong(uint32_t a) { return Memory_GetBank(a)->lget(a); }
uint32_t ReadWord(uint32_t a) { return Memory_GetBank(a)->wget(a); }
void WriteLong(uint32_t a, uint32_t v) { Memory_GetBank(a)->lput(a, v); }
void WriteWord(uint32_t a, uint32_t v) { Memory_GetBank(a)->wput(a, v); }
void WriteDouble(uint32_t a, double v)
{
	WriteLong(a, static_cast<uint32_t>(Bits(v) >> 32));
	WriteLong(a + 4, static_cast<uint32_t>(Bits(v)));
}
double ReadDouble(uint32_t a) { return FromBits(uint64_t{ReadLong(a)} << 32 | ReadLong(a + 4)); }

uint32_t end_address;
int taken_vector;
bool reached_end;

void CheckProgress()
{
	pending_count += 2000 * CYCINT_UNITS_PER_CPU_CYCLE;
	const uint32_t pc = m68k_getpc();
	if (pc == end_address)
		reached_end = true;
	else if (pc >= TRAPS && pc < TRAPS + 512)
		taken_vector = static_cast<int>((pc - TRAPS) / 2);
	M68000_SetSpecial(SPCFLAG_BRK);
}

class FpuProgram : public testing::Test {
protected:
	void TearDown() override { VectorRun_End(); }

	// A fresh machine: `cpu` with `fpu` (0 none), the trap-unimplemented flag.
	void Machine(uint32_t cpu, uint32_t fpu, bool trap = false)
	{
		VectorRun_Begin(handler_table_matrix, VectorFamily::Fast, cpu);
		// What a cold reset clears, the FPU's state included.
		std::memset(static_cast<void *>(&regs), 0, offsetof(CpuRegFile, cycleunit));
		current_cpu_config.fpu_model = fpu;
		current_cpu_config.fpu_revision = 0x41;
		current_cpu_config.trap_unimplemented_fpu = trap ? 1 : 0;
		// A 68000 or 68010 with an FPU gets the fast 68020 table's FPU rows.
		if (cpu <= 68010)
			m68k_select_handlers_from(handler_table_matrix);
		WriteLong(0, STACK);
		WriteLong(4, CODE);
		for (uint32_t n = 2; n < 256; n++) {
			WriteLong(4 * n, TRAPS + 2 * n);
			WriteWord(TRAPS + 2 * n, BRA_SELF);
		}
		m68k_cpu_reset();
	}

	// Makes exception `vector` continue after its format-2 frame (the
	// stacked PC): MOVEA.L 2(A7),A6; LEA 12(A7),A7; JMP (A6).
	static void ReturnFromFormat2(int vector)
	{
		constexpr uint32_t HANDLER = 0x3000;
		const uint16_t code[] = {0x2C6F, 0x0002, 0x4FEF, 0x000C, 0x4ED6};
		for (uint32_t i = 0; i < 5; i++)
			WriteWord(HANDLER + 2 * i, code[i]);
		WriteLong(4u * static_cast<uint32_t>(vector), HANDLER);
	}

	// Runs the words from CODE (after LEA DATA,A0 and LEA OUT,A1) in
	// supervisor mode, from the machine's state, until the closing BRA *
	// or an exception; true when the end was reached.
	bool Run(std::initializer_list<Code> code)
	{
		uint32_t a = CODE;
		for (const Code &instruction : {LEA_A0, LEA_A1})
			for (uint16_t w : instruction) {
				WriteWord(a, w);
				a += 2;
			}
		for (const Code &instruction : code)
			for (uint16_t w : instruction) {
				WriteWord(a, w);
				a += 2;
			}
		WriteWord(a, BRA_SELF);
		end_address = a;
		regs.s = 1;
		regs.regs[15] = STACK;
		m68k_setpc(CODE);
		reached_end = false;
		taken_vector = -1;
		pending_handler = CheckProgress;
		pending_count = 2000 * CYCINT_UNITS_PER_CPU_CYCLE;
		for (int slices = 0; slices < 100 && !reached_end && taken_vector < 0; slices++)
			m68k_choose_run_loop(current_cpu_config)();
		pending_handler = nullptr;
		return reached_end;
	}
	void RunExpectingVector(std::initializer_list<Code> code, int vector)
	{
		testing::internal::CaptureStderr();
		EXPECT_FALSE(Run(code));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(taken_vector, vector);
	}
};

// Instructions
const Code FMOVE_D_A0_FP0 = {0xF210, 0x5400};         // FMOVE.D (A0),FP0
const Code FMOVE_D_8A0_FP1 = {0xF228, 0x5480, 0x0008}; // FMOVE.D 8(A0),FP1
const Code FMOVE_D_FP0_A1 = {0xF211, 0x7400};         // FMOVE.D FP0,(A1)
const Code FMOVE_FPSR_D0 = {0xF200, 0xA800};          // FMOVE.L FPSR,D0
// FMOVE.L #value,FPCR and FPSR
Code MoveToFpcr(uint32_t v) { return {0xF23C, 0x9000, static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)}; }
Code MoveToFpsr(uint32_t v) { return {0xF23C, 0x8800, static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)}; }

// FPSR's condition codes of a result: N its sign (a NaN's sets nothing),
// Z, I or NAN.
uint32_t ConditionCodes(double v)
{
	if (std::isnan(v))
		return FPSR_CC_NAN;
	return (std::signbit(v) ? FPSR_CC_N : 0) | (v == 0.0 ? FPSR_CC_Z : std::isinf(v) ? FPSR_CC_I : 0);
}

TEST_F(FpuProgram, ArithmeticResultsAndExceptionBits)
{
	// FPSR bits 15-0 afterwards: the exception byte and the accrued byte it
	// leads to (OPERR gives IOP, OVFL also INEX, UNFL with INEX2 UNFL).
	// HOST: whatever the host's math library raises.
	constexpr uint32_t NONE = 0, INEX = 0x0208, DZ = 0x0410, OPERR = 0x2080, OVFL_INEX = 0x1248,
	                   UNFL_INEX = 0x0A28, HOST = 0xFFFFFFFF;
	const struct {
		const char *name;
		uint16_t opmode;
		double dst, src, result;
		uint32_t fpsr_low;
	} cases[] = {
		{"FADD", 0x22, 1.5, 2.25, 3.75, NONE},
		{"FSUB inexact", 0x28, 1.0, 1e-20, 1.0, INEX},
		{"FMUL overflow", 0x23, 1e300, 1e300, INFINITY, OVFL_INEX},
		{"FMUL underflow", 0x23, 1e-300, 1e-300, 0.0, UNFL_INEX},
		{"FDIV by zero", 0x20, 1.0, 0.0, INFINITY, DZ},
		{"FDIV zero by zero", 0x20, 0.0, 0.0, NAN, OPERR},
		{"FSGLDIV", 0x24, 1.0, 3.0, static_cast<double>(1.0f / 3.0f), INEX},
		{"FSGLMUL", 0x27, 1.0 / 3.0, 3.0, 1.0, INEX},
		{"FSADD rounds to single", 0x62, 1.0, 1e-10, 1.0, INEX},
		{"FDADD keeps the double", 0x66, 1.0, 1e-10, 1.0 + 1e-10, INEX},
		{"FINT 2.5: halves to even", 0x01, 0, 2.5, 2.0, INEX},
		{"FINT -2.5", 0x01, 0, -2.5, -2.0, INEX},
		{"FINT 3.5", 0x01, 0, 3.5, 4.0, INEX},
		{"FINT 1E12+0.5", 0x01, 0, 1.0e12 + 0.5, 1.0e12, INEX},
		{"FINT -0.25 keeps the sign", 0x01, 0, -0.25, -0.0, INEX},
		{"FINT exact", 0x01, 0, 7.0, 7.0, NONE},
		{"FINTRZ", 0x03, 0, -2.7, -2.0, INEX},
		{"FREM 7 by 2", 0x25, 7.0, 2.0, -1.0, NONE},
		{"FREM 5 by 2: the quotient 2.5 goes to 2", 0x25, 5.0, 2.0, 1.0, NONE},
		{"FREM of a large dividend is exact", 0x25, 1e300, 3.0, std::remainder(1e300, 3.0), NONE},
		{"FMOD", 0x21, 7.0, 2.0, 1.0, NONE},
		{"FMOD of a large dividend is exact", 0x21, 1e300, 3.0, std::fmod(1e300, 3.0), NONE},
		{"FMOD by zero", 0x21, 7.0, 0.0, NAN, OPERR},
		{"FSQRT", 0x04, 0, 2.0, std::sqrt(2.0), INEX},
		{"FSQRT of -1", 0x04, 0, -1.0, NAN, OPERR},
		{"FABS of -0", 0x18, 0, -0.0, -0.0, NONE},
		{"FNEG", 0x1A, 0, 1.0, -1.0, NONE},
		{"FGETEXP", 0x1E, 0, 12.0, 3.0, NONE},
		{"FGETEXP of a denormal", 0x1E, 0, std::ldexp(1.0, -1074), -1074.0, NONE},
		{"FGETEXP of -0", 0x1E, 0, -0.0, -0.0, NONE},
		{"FGETEXP of infinity", 0x1E, 0, INFINITY, NAN, OPERR},
		{"FGETEXP of a NaN", 0x1E, 0, NAN, NAN, NONE},
		{"FGETMAN", 0x1F, 0, -12.0, -1.5, NONE},
		{"FGETMAN of infinity", 0x1F, 0, -INFINITY, NAN, OPERR},
		{"FGETMAN of a NaN", 0x1F, 0, NAN, NAN, NONE},
		{"FSCALE", 0x26, 3.0, 2.0, 12.0, NONE},
		{"FSCALE by 1000 is exact", 0x26, 1.0, 1000.0, std::ldexp(1.0, 1000), NONE},
		{"FSCALE by -2.9 truncates", 0x26, 12.0, -2.9, 3.0, NONE},
		{"FSCALE by 0", 0x26, 3.0, 0.0, 3.0, NONE},
		{"FSCALE by a NaN", 0x26, 3.0, NAN, NAN, NONE},
		{"FTWOTOX", 0x11, 0, 10.0, 1024.0, HOST},
		{"FTENTOX", 0x12, 0, 3.0, 1000.0, HOST},
		{"FLOG2 of 8", 0x16, 0, 8.0, 3.0, HOST},
		{"FLOGNP1 of 1E-20", 0x06, 0, 1e-20, 1e-20, HOST},
		{"FETOXM1 of 1E-20", 0x08, 0, 1e-20, 1e-20, HOST},
		{"FLOGN of 0", 0x14, 0, 0.0, -INFINITY, DZ},
		{"FLOGN of -1", 0x14, 0, -1.0, NAN, OPERR},
		{"FATANH of 1", 0x0D, 0, 1.0, INFINITY, DZ},
		{"FSIN", 0x0E, 0, 0.5, std::sin(0.5), HOST},
		{"FETOX", 0x10, 0, 1.0, std::exp(1.0), HOST},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Machine(68030, 68882);
		WriteDouble(DATA, c.dst);
		WriteDouble(DATA + 8, c.src);
		const Code op = {0xF200, static_cast<uint16_t>(0x0400 | c.opmode)}; // <op> FP1,FP0
		ASSERT_TRUE(Run({FMOVE_D_A0_FP0, FMOVE_D_8A0_FP1, op, FMOVE_FPSR_D0, FMOVE_D_FP0_A1}));
		const double result = ReadDouble(OUT);
		if (std::isnan(c.result)) {
			EXPECT_TRUE(std::isnan(result)) << result;
		} else {
			EXPECT_EQ(Bits(result), Bits(c.result)) << result;
		}
		const uint32_t fpsr = m68k_dreg(0);
		EXPECT_EQ(fpsr & 0x0F000000, ConditionCodes(c.result));
		if (c.fpsr_low != HOST) {
			EXPECT_EQ(fpsr & 0xFFFF, c.fpsr_low);
		}
	}
}


TEST_F(FpuProgram, SourceFormatsFromMemoryAndImmediates)
{
	const struct {
		const char *what;
		int format;                   // extension bits 12-10
		std::vector<uint32_t> memory; // big-endian longs at (A0); a byte or word in the top bits
		uint64_t expected;
	} cases[] = {
		{"byte", 6, {0xFF000000}, Bits(-1.0)},
		{"word", 4, {0x80000000}, Bits(-32768.0)},
		{"long", 0, {0x80000000}, Bits(-2147483648.0)},
		{"single", 1, {0x3FC00000}, Bits(1.5)},
		{"single NaN keeps its payload", 1, {0x7FC00001}, 0x7FF8000020000000u},
		{"single infinity", 1, {0xFF800000}, Bits(-INFINITY)},
		{"double", 5, {0x400921FB, 0x54442D18}, Bits(3.141592653589793)},
		{"extended", 2, {0x3FFF0000, 0x80000000, 0}, Bits(1.0)},
		{"extended unnormal zero", 2, {0x3FFF0000, 0, 0}, Bits(0.0)},
		{"extended NaN with payload", 2, {0x7FFF0000, 0xC0000000, 0x00000800}, 0x7FF8000000000001u},
		{"extended huge exponent", 2, {0x7FFE0000, 0x80000000, 0}, Bits(INFINITY)},
		{"packed", 3, {0x00010001, 0x25000000, 0}, Bits(12.5)},
		{"packed digits above 9", 3, {0x00000001, 0x2A450000, 0}, Bits(1.2)},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		for (bool immediate : {false, true}) {
			Machine(68030, 68882);
			const uint16_t extension = static_cast<uint16_t>(0x4000 | c.format << 10);
			Code fmove = {static_cast<uint16_t>(immediate ? 0xF23C : 0xF210), extension};
			if (immediate) {
				// A byte immediate is a word whose low byte counts, a word one word.
				if (c.format == 6 || c.format == 4)
					fmove.push_back(static_cast<uint16_t>(c.format == 6 ? 0xAB00 | c.memory[0] >> 24 : c.memory[0] >> 16));
				else
					for (uint32_t v : c.memory)
						fmove.insert(fmove.end(), {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)});
			}
			for (size_t i = 0; i < c.memory.size(); i++)
				WriteLong(DATA + 4 * static_cast<uint32_t>(i), c.memory[i]);
			ASSERT_TRUE(Run({fmove, FMOVE_D_FP0_A1}));
			EXPECT_EQ(Bits(ReadDouble(OUT)), c.expected) << (immediate ? "immediate" : "(A0)");
		}
	}
}

TEST_F(FpuProgram, AddressRegistersStepByTheOperandSize)
{
	const struct {
		const char *what;
		uint16_t opcode, extension;
		int reg;
		int32_t step;
	} cases[] = {
		{"FMOVE.W (A0)+,FP0", 0xF218, 0x5000, 0, 2},
		{"FMOVE.X -(A0),FP0", 0xF220, 0x4800, 0, -12},
		{"FMOVE.B (A7)+,FP0 keeps A7 even", 0xF21F, 0x5800, 7, 2},
		{"FMOVE.B -(A7),FP0", 0xF227, 0x5800, 7, -2},
		{"FMOVE.D FP0,-(A1)", 0xF221, 0x7400, 1, -8},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(68030, 68882);
		ASSERT_TRUE(Run({{0x2E7C, DATA >> 16, 0x0080}, {c.opcode, c.extension}})); // MOVEA.L #DATA+$80,A7 first
		const uint32_t start = c.reg == 7 ? DATA + 0x80 : c.reg == 0 ? DATA : OUT;
		EXPECT_EQ(m68k_areg(c.reg), start + static_cast<uint32_t>(c.step));
	}
}

TEST_F(FpuProgram, DestinationFormatsRoundAndLimit)
{
	const struct {
		const char *what;
		double value;
		int format;          // extension bits 12-10
		int k;               // k-factor (static packed)
		uint32_t fpcr;       // rounding mode in bits 5-4
		std::vector<uint32_t> expected; // longs at (A1); a byte or word in the top bits
		uint32_t exceptions;
	} cases[] = {
		{"byte limited above", 300.0, 6, 0, 0x00, {0x7FAAAAAA}, FPSR_OPERR},
		{"byte limited below", -1000.0, 6, 0, 0x00, {0x80AAAAAA}, FPSR_OPERR},
		{"byte exact", -128.0, 6, 0, 0x00, {0x80AAAAAA}, 0},
		{"long 3.5 to nearest", 3.5, 0, 0, 0x00, {4}, FPSR_INEX2},
		{"long 3.5 toward zero", 3.5, 0, 0, 0x10, {3}, FPSR_INEX2},
		{"long 3.5 toward minus", 3.5, 0, 0, 0x20, {3}, FPSR_INEX2},
		{"long 3.5 toward plus", 3.5, 0, 0, 0x30, {4}, FPSR_INEX2},
		{"long 2.5 to nearest: halves to even", 2.5, 0, 0, 0x00, {2}, FPSR_INEX2},
		{"long -2.5 to nearest", -2.5, 0, 0, 0x00, {0xFFFFFFFE}, FPSR_INEX2},
		{"word NaN", NAN, 4, 0, 0x00, {0x7FFFAAAA}, FPSR_OPERR},
		{"long NaN", NAN, 0, 0, 0x00, {0x80000000}, FPSR_OPERR},
		{"single", 1.5, 1, 0, 0x00, {0x3FC00000}, 0},
		{"single rounded", 0.1, 1, 0, 0x00, {0x3DCCCCCD}, FPSR_INEX2},
		{"single overflow", 1e300, 1, 0, 0x00, {0x7F800000}, FPSR_OVFL | FPSR_INEX2},
		{"extended one", 1.0, 2, 0, 0x00, {0x3FFF0000, 0x80000000, 0}, 0},
		{"extended minus zero", -0.0, 2, 0, 0x00, {0x80000000, 0, 0}, 0},
		{"extended infinity", INFINITY, 2, 0, 0x00, {0x7FFF0000, 0, 0}, 0},
		{"packed 1.0 k=1", 1.0, 3, 1, 0x00, {0x00000001, 0, 0}, 0},
		{"packed 12.5 k=2", 12.5, 3, 2, 0x00, {0x00010001, 0x30000000, 0}, 0},
		{"packed 0.001 k=18", 0.001, 3, 18, 0x00, {0x40030001, 0, 0}, FPSR_OPERR},
		{"packed -1E-5", -1.0e-5, 3, 1, 0x00, {0xC0050001, 0, 0}, 0},
		{"packed 0.001234567 k=-5", 0.001234567, 3, -5, 0x00, {0x40030001, 0x23000000, 0}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(68030, 68881);
		WriteDouble(DATA, c.value);
		for (uint32_t i = 0; i < 3; i++)
			WriteLong(OUT + 4 * i, 0xAAAAAAAA);
		const Code store = {0xF211, static_cast<uint16_t>(0x6000 | c.format << 10 | (c.k & 0x7F))};
		ASSERT_TRUE(Run({FMOVE_D_A0_FP0, MoveToFpcr(c.fpcr), store, FMOVE_FPSR_D0}));
		for (size_t i = 0; i < c.expected.size(); i++)
			EXPECT_EQ(ReadLong(OUT + 4 * static_cast<uint32_t>(i)), c.expected[i]) << "long " << i;
		EXPECT_EQ(m68k_dreg(0) & 0xFF00, c.exceptions);
	}
}

TEST_F(FpuProgram, DataRegistersTakeIntegersAndSingles)
{
	Machine(68030, 68882);
	WriteDouble(DATA, -2.5);
	ASSERT_TRUE(Run({{0x203C, 0x1234, 0x5678},    // MOVE.L #$12345678,D0
	                 {0x2200},                    // MOVE.L D0,D1
	                 {0x2400},                    // MOVE.L D0,D2
	                 FMOVE_D_A0_FP0,
	                 {0xF200, 0x7800},            // FMOVE.B FP0,D0
	                 {0xF201, 0x7000},            // FMOVE.W FP0,D1
	                 {0xF202, 0x6400},            // FMOVE.S FP0,D2
	                 {0x7603, 0xF203, 0x4000}}));  // MOVEQ #3,D3; FMOVE.L D3,FP0
	EXPECT_EQ(m68k_dreg(0), 0x123456FEu); // -2 (to even), only the low byte replaced
	EXPECT_EQ(m68k_dreg(1), 0x1234FFFEu);
	EXPECT_EQ(m68k_dreg(2), 0xC0200000u);
	EXPECT_EQ(regs.fpu.fp_regs[0], 3.0);
}

TEST_F(FpuProgram, ConstantRomAndInvalidOffsets)
{
	const struct {
		int offset;
		double value;
	} cases[] = {
		{0x00, 3.141592653589793}, {0x0B, 0.3010299956639812}, {0x0C, 2.718281828459045},
		{0x0D, 1.4426950408889634}, {0x0E, 0.4342944819032518}, {0x0F, 0.0},
		{0x30, 0.6931471805599453}, {0x31, 2.302585092994046}, {0x32, 1.0},
		{0x33, 10.0}, {0x34, 100.0}, {0x35, 1.0e4}, {0x36, 1.0e8}, {0x37, 1.0e16},
		{0x38, 1.0e32}, {0x39, 1.0e64}, {0x3A, 1.0e128}, {0x3B, 1.0e256},
		{0x3C, INFINITY}, {0x3F, INFINITY},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.offset);
		Machine(68030, 68882);
		ASSERT_TRUE(Run({{0xF200, static_cast<uint16_t>(0x5C00 | c.offset)}, FMOVE_D_FP0_A1, FMOVE_FPSR_D0}));
		EXPECT_EQ(ReadDouble(OUT), c.value);
		EXPECT_EQ(m68k_dreg(0) & FPSR_CC_Z, c.value == 0.0 ? FPSR_CC_Z : 0u);
	}
	for (int offset : {0x01, 0x0A, 0x10, 0x2F, 0x40, 0x7F}) {
		SCOPED_TRACE(offset);
		Machine(68030, 68882);
		RunExpectingVector({{0xF200, static_cast<uint16_t>(0x5C00 | offset)}}, 11);
		EXPECT_EQ(ReadLong(STACK - 6), end_address - 4) << "the line-F frame holds the instruction";
	}
}

TEST_F(FpuProgram, ControlRegistersMoveInTheirOrder)
{
	Machine(68030, 68882);
	WriteLong(DATA, 0xFFFFFFFF); // FPCR
	WriteLong(DATA + 4, FPSR_CC_Z | 0x00AA00F8); // FPSR: Z, a quotient byte, every accrued bit
	WriteLong(DATA + 8, 0x12345678); // FPIAR
	ASSERT_TRUE(Run({{0xF210, 0x9C00},                     // FMOVEM.L (A0),FPCR/FPSR/FPIAR
	                 {0xF221, 0xBC00},                     // FMOVEM.L FPCR/FPSR/FPIAR,-(A1)
	                 {0xF200, 0xB000},                     // FMOVE.L FPCR,D0
	                 {0xF281, 0x0006},                     // FBEQ over the next instruction
	                 {0x7E01, 0x4E71},                     // MOVEQ #1,D7 (skipped); NOP
	                 {0x4E71}}));
	EXPECT_EQ(m68k_dreg(0), 0x0000FFFFu);
	EXPECT_EQ(m68k_areg(1), OUT - 12);
	EXPECT_EQ(ReadLong(OUT - 12), 0x0000FFFFu);
	EXPECT_EQ(ReadLong(OUT - 8), FPSR_CC_Z | 0x00AA00F8);
	EXPECT_EQ(ReadLong(OUT - 4), 0x12345678u);
	EXPECT_EQ(m68k_dreg(7), 0u) << "FBEQ branches on the Z written to FPSR";
}

TEST_F(FpuProgram, MoveMultipleOrdersAndSteps)
{
	Machine(68030, 68882);
	WriteDouble(DATA, 1.0);
	WriteDouble(DATA + 8, -2.0);
	ASSERT_TRUE(Run({FMOVE_D_A0_FP0,
	                 {0xF228, 0x5500, 0x0008},  // FMOVE.D 8(A0),FP2
	                 {0x2E49},                  // MOVEA.L A1,A7
	                 {0xF227, 0xE005},          // FMOVEM.X FP0/FP2,-(A7): predecrement list, bit n = FPn
	                 {0xF21F, 0xD020}}));       // FMOVEM.X (A7)+,FP2: postincrement list, bit 7 = FP0
	// FP2 went just below the start, FP0 below it; reading back from the
	// lower block start puts FP0's value into FP2 and leaves A7 past it.
	EXPECT_EQ(ReadLong(OUT - 12), 0xC0000000u);
	EXPECT_EQ(ReadLong(OUT - 24), 0x3FFF0000u);
	EXPECT_EQ(ReadLong(OUT - 20), 0x80000000u);
	EXPECT_EQ(regs.fpu.fp_regs[2], 1.0);
	EXPECT_EQ(m68k_areg(7), OUT - 12);
}

// Each operation sets the exception byte anew, the accrued byte gathers
// them until FPSR is written, and a written FPSR reads back whole.
TEST_F(FpuProgram, ExceptionByteOfEachOperationAccruedUntilWritten)
{
	Machine(68030, 68882);
	WriteDouble(DATA, 1.0);
	WriteDouble(DATA + 8, 0.0);
	ASSERT_TRUE(Run({FMOVE_D_A0_FP0, FMOVE_D_8A0_FP1,
	                 {0xF200, 0x0420},             // FDIV FP1,FP0: +inf, DZ
	                 {0xF200, 0xA800},             // FMOVE.L FPSR,D0
	                 {0xF200, 0x0422},             // FADD FP1,FP0: exact
	                 {0xF201, 0xA800},             // FMOVE.L FPSR,D1
	                 {0xF200, 0x04B8},             // FCMP FP1,FP1
	                 {0xF202, 0xA800},             // FMOVE.L FPSR,D2
	                 MoveToFpsr(0x0000FEF8),
	                 {0xF203, 0xA800},             // FMOVE.L FPSR,D3
	                 {0xF200, 0x0422},             // FADD FP1,FP0: exact
	                 {0xF204, 0xA800}}));          // FMOVE.L FPSR,D4
	EXPECT_EQ(m68k_dreg(0), FPSR_CC_I | FPSR_DZ | FPSR_AEXC_DZ);
	EXPECT_EQ(m68k_dreg(1), FPSR_CC_I | FPSR_AEXC_DZ) << "an exact FADD clears DZ, not its accrued bit";
	EXPECT_EQ(m68k_dreg(2), FPSR_CC_Z | FPSR_AEXC_DZ) << "FCMP keeps the accrued byte";
	EXPECT_EQ(m68k_dreg(3), 0x0000FEF8u) << "every written bit reads back";
	EXPECT_EQ(m68k_dreg(4), FPSR_CC_I | 0x000000F8u);
}

// --fpu on each CPU model: the 68000 and 68010 in the fast mode run the
// FPU instructions, a 68060 whose FPU PCR disables takes the
// unimplemented-FPU frame.
TEST_F(FpuProgram, EachCpuModelWithAnFpuComputes)
{
	const Code FADD_FP1_FP0 = {0xF200, 0x0422};
	for (uint32_t cpu : {68000u, 68010u, 68020u, 68030u, 68040u, 68060u}) {
		SCOPED_TRACE(cpu);
		Machine(cpu, cpu >= 68040 ? cpu : 68881);
		WriteDouble(DATA, 1.25);
		WriteDouble(DATA + 8, 2.5);
		ASSERT_TRUE(Run({FMOVE_D_A0_FP0, FMOVE_D_8A0_FP1, FADD_FP1_FP0, FMOVE_D_FP0_A1}));
		EXPECT_EQ(ReadDouble(OUT), 3.75);
	}
	Machine(68060, 68060);
	RunExpectingVector({{0x7002}, {0x4E7B, 0x0808} /* MOVEC D0,PCR: bit 1 disables the FPU */, FADD_FP1_FP0}, 11);
	EXPECT_EQ(ReadWord(m68k_areg(7) + 6), 0x402Cu);
	EXPECT_EQ(ReadLong(m68k_areg(7) + 2), end_address - 4) << "the instruction's address";
}

// The predicates against each kind of last result, as FScc writes them.
TEST_F(FpuProgram, PredicatesOverEveryKindOfResult)
{
	struct Kind {
		const char *name;
		double value;
		bool nan, z, n;   // as the predicates see the value
		uint32_t cc;      // FPSR's condition codes
	};
	const Kind kinds[] = {
		{"NaN", NAN, true, false, false, FPSR_CC_NAN},
		{"+0", 0.0, false, true, false, FPSR_CC_Z},
		{"-0", -0.0, false, true, false, FPSR_CC_N | FPSR_CC_Z},
		{"-1", -1.0, false, false, true, FPSR_CC_N},
		{"+1", 1.0, false, false, false, 0},
		{"+inf", INFINITY, false, false, false, FPSR_CC_I},
		{"-inf", -INFINITY, false, false, true, FPSR_CC_N | FPSR_CC_I},
	};
	using Predicate = bool (*)(bool nan, bool z, bool n);
	const Predicate predicates[16] = {
		[](bool, bool, bool) { return false; },                  // F
		[](bool, bool z, bool) { return z; },                    // EQ
		[](bool nan, bool z, bool n) { return !(nan || z || n); }, // OGT
		[](bool nan, bool z, bool n) { return z || !(nan || n); }, // OGE
		[](bool nan, bool z, bool n) { return n && !(nan || z); }, // OLT
		[](bool nan, bool z, bool n) { return z || (n && !nan); }, // OLE
		[](bool nan, bool z, bool) { return !(nan || z); },      // OGL
		[](bool nan, bool, bool) { return !nan; },               // OR
		[](bool nan, bool, bool) { return nan; },                // UN
		[](bool nan, bool z, bool) { return nan || z; },         // UEQ
		[](bool nan, bool z, bool n) { return nan || !(n || z); }, // UGT
		[](bool nan, bool z, bool n) { return nan || z || !n; }, // UGE
		[](bool nan, bool z, bool n) { return nan || (n && !z); }, // ULT
		[](bool nan, bool z, bool n) { return nan || z || n; },  // ULE
		[](bool, bool z, bool) { return !z; },                   // NE
		[](bool, bool, bool) { return true; },                   // T
	};
	for (const Kind &k : kinds) {
		SCOPED_TRACE(k.name);
		for (bool signalling : {false, true}) {
			Machine(68030, 68882);
			WriteDouble(DATA, k.value);
			Code program;
			for (int p = 0; p < 16; p++)
				program.insert(program.end(), {0xF259, static_cast<uint16_t>(p + (signalling ? 16 : 0))}); // FScc (A1)+
			ASSERT_TRUE(Run({FMOVE_D_A0_FP0, {0xF200, 0x003A} /* FTST FP0 */, program, FMOVE_FPSR_D0}));
			for (int p = 0; p < 16; p++)
				EXPECT_EQ(Memory_GetBank(OUT + p)->bget(OUT + static_cast<uint32_t>(p)),
				          predicates[p](k.nan, k.z, k.n) ? 0xFFu : 0x00u)
				    << "predicate " << p + (signalling ? 16 : 0);
			EXPECT_EQ(m68k_dreg(0) & 0x0F000000, k.cc);
			EXPECT_EQ(m68k_dreg(0) & 0xFFFF, signalling && k.nan ? FPSR_BSUN | FPSR_AEXC_IOP : 0u)
			    << "BSUN and its accrued IOP, no other bit";
		}
	}
}

TEST_F(FpuProgram, CompareOfEqualValuesIncludingInfinities)
{
	for (double v : {3.0, double{INFINITY}, -double{INFINITY}}) {
		SCOPED_TRACE(v);
		Machine(68030, 68882);
		WriteDouble(DATA, v);
		WriteDouble(DATA + 8, v);
		ASSERT_TRUE(Run({FMOVE_D_A0_FP0, FMOVE_D_8A0_FP1,
		                 {0xF200, 0x0438},           // FCMP FP1,FP0
		                 {0xF241, 0x0001},           // FSEQ D1
		                 {0xF242, 0x000E},           // FSNE D2
		                 {0xF243, 0x0003},           // FSOGE D3
		                 {0xF244, 0x000D},           // FSULE D4
		                 FMOVE_FPSR_D0}));
		EXPECT_EQ(regs.fpu.fp_regs[0], v) << "FCMP leaves FP0";
		EXPECT_EQ(m68k_dreg(1) & 0xFF, 0xFFu);
		EXPECT_EQ(m68k_dreg(2) & 0xFF, 0x00u);
		EXPECT_EQ(m68k_dreg(3) & 0xFF, 0xFFu);
		EXPECT_EQ(m68k_dreg(4) & 0xFF, 0xFFu);
		EXPECT_EQ(m68k_dreg(0) & 0x0F00FF00, FPSR_CC_Z);
	}
}

TEST_F(FpuProgram, BranchesDecrementsAndTraps)
{
	// FDBF D0: with D0.W = 0 it falls through leaving $FFFF, with 5 it
	// branches leaving 4; the high word never changes.
	for (uint32_t start : {0xABCD0000u, 0xABCD0005u}) {
		Machine(68030, 68882);
		ASSERT_TRUE(Run({{0x203C, static_cast<uint16_t>(start >> 16), static_cast<uint16_t>(start)},
		                 {0xF248, 0x0000, 0x0004},  // FDBF D0,*+6 (over the MOVEQ)
		                 {0x7E01}}));                // MOVEQ #1,D7
		EXPECT_EQ(m68k_dreg(0), start == 0xABCD0000u ? 0xABCDFFFFu : 0xABCD0004u);
		EXPECT_EQ(m68k_dreg(7), start == 0xABCD0000u ? 1u : 0u);
	}
	// FBcc with a long displacement, taken and not taken
	for (uint16_t predicate : {0x0Fu, 0x00u}) {
		Machine(68030, 68882);
		ASSERT_TRUE(Run({{0x7E00}, {static_cast<uint16_t>(0xF2C0 | predicate), 0x0000, 0x0006}, {0x7E01}}));
		EXPECT_EQ(m68k_dreg(7), predicate == 0x0F ? 0u : 1u);
	}
	// FTRAPT traps through vector 7, FTRAPF does not; FBcc and FScc with
	// a predicate above 31 are line-F instructions.
	Machine(68030, 68882);
	EXPECT_TRUE(Run({{0xF27C, 0x0000}}));
	Machine(68030, 68882);
	RunExpectingVector({{0xF27C, 0x000F}}, 7);
	Machine(68030, 68882);
	RunExpectingVector({{0xF2A0, 0x0002}}, 11);
	EXPECT_EQ(ReadLong(STACK - 6), end_address - 4);
	Machine(68030, 68882);
	RunExpectingVector({{0xF241, 0x0020}}, 11);
	// FSNE -(A7) stores the byte at A7-2 and leaves A7 two lower
	Machine(68030, 68882);
	ASSERT_TRUE(Run({{0xF267, 0x000E}}));
	EXPECT_EQ(m68k_areg(7), STACK - 2);
	EXPECT_EQ(Memory_GetBank(STACK - 2)->bget(STACK - 2), 0xFFu);
}

TEST_F(FpuProgram, SixtyEightFortyAndSixtyTrapWhatTheyLeaveToSoftware)
{
	const Code FSIN_FP0 = {0xF200, 0x000E};
	const Code FINT_FP0 = {0xF200, 0x0001};
	const struct {
		const char *what;
		uint32_t cpu;
		Code instruction;
		int vector;        // -1: runs
		uint16_t format;   // format word of the frame
	} cases[] = {
		{"68040 FSIN", 68040, FSIN_FP0, 11, 0x202C},
		{"68040 FINT", 68040, FINT_FP0, 11, 0x202C},
		{"68060 FINT", 68060, FINT_FP0, -1, 0},
		{"68060 FSIN", 68060, FSIN_FP0, 11, 0x202C},
		{"68040 FADD", 68040, {0xF200, 0x0022}, -1, 0},
		{"68060 packed source", 68060, {0xF210, 0x4C00}, 55, 0x20DC},
		{"68060 FScc", 68060, {0xF241, 0x0001}, 11, 0x202C},
		{"68060 FBcc runs", 68060, {0xF281, 0x0002}, -1, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(c.cpu, c.cpu, true);
		if (c.vector < 0) {
			EXPECT_TRUE(Run({c.instruction}));
			continue;
		}
		RunExpectingVector({c.instruction}, c.vector);
		EXPECT_EQ(ReadWord(m68k_areg(7) + 6), c.format);
	}
	// Without the trap flag everything runs.
	Machine(68040, 68040, false);
	EXPECT_TRUE(Run({FSIN_FP0}));
}

// --- State frames, reset, snapshot ------------------------------------------

TEST_F(FpuProgram, SaveAndRestoreFramesOfEachModel)
{
	const Code FSAVE_PREDEC = {0xF327};  // FSAVE -(A7)
	const Code FRESTORE_POSTINC = {0xF35F}; // FRESTORE (A7)+
	const Code FNOP = {0xF280, 0x0000};
	// An unused 68881 saves a NULL frame; a used 68882 its 60-byte IDLE
	// frame, which FRESTORE (A7)+ takes back whole.
	Machine(68030, 68881);
	ASSERT_TRUE(Run({FSAVE_PREDEC}));
	EXPECT_EQ(m68k_areg(7), STACK - 4);
	EXPECT_EQ(ReadLong(STACK - 4), 0u);

	Machine(68030, 68882);
	ASSERT_TRUE(Run({FNOP, FSAVE_PREDEC, {0x2A4F} /* MOVEA.L A7,A5 */, FRESTORE_POSTINC}));
	EXPECT_EQ(m68k_areg(5), STACK - 60);
	EXPECT_EQ(ReadLong(STACK - 60), 0x1F380000u);
	EXPECT_EQ(ReadLong(STACK - 4), 0x70000000u);
	EXPECT_EQ(m68k_areg(7), STACK);
	EXPECT_EQ(regs.fpu.busy, 1u);

	// Restoring a NULL frame resets the unit: control registers cleared,
	// FP0-FP7 NaNs, and the next FSAVE saves NULL again.
	Machine(68030, 68881);
	WriteDouble(DATA, 2.0);
	ASSERT_TRUE(Run({FMOVE_D_A0_FP0, MoveToFpcr(0x30), {0x42A7} /* CLR.L -(A7) */, FRESTORE_POSTINC, FSAVE_PREDEC,
	                 {0xF200, 0xB000} /* FMOVE.L FPCR,D0 */}));
	EXPECT_EQ(m68k_dreg(0), 0u);
	EXPECT_EQ(Bits(regs.fpu.fp_regs[0]), 0x7FFFFFFFFFFFFFFFu);
	EXPECT_EQ(ReadLong(m68k_areg(7)), 0u);
	EXPECT_EQ(m68k_areg(7), STACK - 4);

	// A 68040 after an FSIN trapped as unimplemented: a 52-byte UNIMP frame
	// with the operands, then IDLE once it has been saved.
	Machine(68040, 68040, true);
	WriteDouble(DATA, 0.5);
	ReturnFromFormat2(11);
	ASSERT_TRUE(Run({FMOVE_D_A0_FP0, {0xF200, 0x000E}, FSAVE_PREDEC, {0x2A4F}, FSAVE_PREDEC})) << taken_vector;
	const uint32_t first = m68k_areg(5);
	EXPECT_EQ(first, STACK - 52);
	EXPECT_EQ(ReadLong(first), 0x41300000u);
	EXPECT_EQ(ReadLong(first + 0x10), 0x000E0000u) << "CMD";
	EXPECT_EQ(ReadLong(first + 0x28), 0x3FFE0000u) << "source exponent";
	EXPECT_EQ(ReadLong(first + 0x2C), 0x80000000u) << "source mantissa";
	EXPECT_EQ(m68k_areg(7), first - 4);
	EXPECT_EQ(ReadLong(first - 4), 0x41000000u);

	// A 68060 with a packed source trapped: the EXCP frame.
	Machine(68060, 68060, true);
	ReturnFromFormat2(55);
	ASSERT_TRUE(Run({{0xF210, 0x4C00}, FSAVE_PREDEC}));
	EXPECT_EQ(m68k_areg(7), STACK - 12);
	EXPECT_EQ(ReadLong(STACK - 12) & 0xFFFF, 0xE000u);
}

TEST_F(FpuProgram, CpuResetKeepsTheRegistersButNotTheControlState)
{
	Machine(68030, 68882);
	WriteDouble(DATA, -4.0);
	ASSERT_TRUE(Run({FMOVE_D_A0_FP0, MoveToFpcr(0x30), MoveToFpsr(0x08000000)}));
	m68k_cpu_reset();
	EXPECT_EQ(regs.fpu.fp_regs[0], -4.0);
	EXPECT_EQ(regs.fpu.fpcr, 0u);
	EXPECT_EQ(fpu_compose_fpsr(), 0u) << "last result 1.0: no condition code";
}

TEST_F(FpuProgram, SnapshotOfAUsedFpuRestoresIntoAFreshMachine)
{
	// FP0 = 1/0, FP1 = 0/0, FP2 = -0, FP3 = pi, FP4 = smallest denormal,
	// FP5 = a NaN with a payload; FPCR, FPSR and FPIAR set; the frame busy.
	const std::string path = TestData_ScratchDir("fpu_snapshot") + "/fpu.sav";
	Machine(68030, 68882);
	WriteDouble(DATA, 0.0);
	WriteDouble(DATA + 8, -0.0);
	WriteDouble(DATA + 16, FromBits(1));
	WriteDouble(DATA + 24, FromBits(0x7FF4000000000123u));
	ASSERT_TRUE(Run({{0xF200, 0x5C32},               // FMOVECR #$32,FP0 (1.0)
	                 {0xF210, 0x5480},               // FMOVE.D (A0),FP1
	                 {0xF200, 0x0420},               // FDIV FP1,FP0: +inf
	                 {0xF200, 0x04A0},               // FDIV FP1,FP1: NaN
	                 {0xF228, 0x5500, 0x0008},       // FMOVE.D 8(A0),FP2
	                 {0xF200, 0x5D80},               // FMOVECR #0,FP3
	                 {0xF228, 0x5600, 0x0010},       // FMOVE.D 16(A0),FP4
	                 {0xF228, 0x5680, 0x0018},       // FMOVE.D 24(A0),FP5
	                 MoveToFpcr(0x00000020),
	                 MoveToFpsr(0x0A5A2288)}));      // N, I, a quotient, OPERR, INEX2, IOP, INEX
	const FpuState used = regs.fpu;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	fpu_save_state();
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	Machine(68020, 0);
	testing::internal::CaptureStderr();
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	fpu_restore_state();
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	MemorySnapShot_CloseFile();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(current_cpu_config.fpu_model, 68882u);
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(Bits(regs.fpu.fp_regs[i]), Bits(used.fp_regs[i])) << "FP" << i;
	EXPECT_TRUE(std::isinf(regs.fpu.fp_regs[0]));
	EXPECT_TRUE(std::isnan(regs.fpu.fp_regs[1]));
	EXPECT_EQ(regs.fpu.fpcr, 0x20u);
	EXPECT_EQ(fpu_compose_fpsr(), 0x0A5A2288u) << "FPSR whole";
	EXPECT_EQ(regs.fpu.busy, 1u);
	// The restored unit runs: FP0 stored as a double is still +inf.
	ASSERT_TRUE(Run({FMOVE_D_FP0_A1, {0xF200, 0x5D00} /* FMOVECR #0,FP2: use it */}));
	EXPECT_EQ(ReadDouble(OUT), INFINITY);
}

} // namespace

namespace {

// Without a floating-point unit the 68881/68882 models take the line-F
// exception at the instruction, the 68040/68060 the unimplemented-FPU frame.

constexpr uint32_t INSTRUCTION = 0x1000;
constexpr uint32_t LINE_F_HANDLER = 0x3000;

class FpuAbsent : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		SetVector(11, LINE_F_HANDLER);
	}
	// FADD.X FP1,FP0 (F200 0422) from user mode, the PC past its extension.
	static void Run(uint32_t model)
	{
		current_cpu_config.cpu_model = model;
		m68k_select_access_funcs();
		regs.s = 0;
		regs.regs[15] = 0x4000; // the user stack
		regs.isp = 0x8000;
		regs.instr_pc = INSTRUCTION;
		regs.pc = INSTRUCTION + 4;
		testing::internal::CaptureStderr();
		fpu_execute_general(0xF200, 0x0422);
		testing::internal::GetCapturedStderr();
	}
	static uint32_t Stacked(int offset, int bytes)
	{
		const uint32_t a = regs.regs[15] + static_cast<uint32_t>(offset);
		return bytes == 4 ? get_long(a) : get_word(a);
	}
};

TEST_F(FpuAbsent, EachModelTakesItsException)
{
	const struct {
		uint32_t model;
		uint32_t format_word; // at A7 + 6
		uint32_t stacked_pc;
		int frame_bytes;
	} cases[] = {
		{68020, 0x002C, INSTRUCTION, 8},      // line F at the instruction
		{68030, 0x002C, INSTRUCTION, 8},
		{68040, 0x202C, INSTRUCTION + 4, 12}, // the next instruction, the effective address
		{68060, 0x402C, INSTRUCTION, 16},     // the instruction, and its address again
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.model);
		Run(c.model);
		EXPECT_EQ(regs.pc, LINE_F_HANDLER);
		EXPECT_EQ(regs.s, 1);
		EXPECT_TRUE(regs.fpu.exception_taken);
		EXPECT_EQ(regs.usp, 0x4000u);
		EXPECT_EQ(regs.regs[15], 0x8000u - c.frame_bytes);
		EXPECT_EQ(Stacked(2, 4), c.stacked_pc);
		EXPECT_EQ(Stacked(6, 2), c.format_word);
		if (c.model == 68060) {
			EXPECT_EQ(Stacked(12, 4), INSTRUCTION);
		}
	}
}

} // namespace
