// Data-ALU operations with their operands and flags, run as instructions
// without a parallel move ($2000xx) and, for DIV and NORM, in their own forms.
#include <gtest/gtest.h>

#include "dspfixture.h"

namespace {

using DspAlu = DspFixture;

// Short forms of the status register flags, so that a table row can spell out its whole expected
// SR.
constexpr uint32_t C = DSP_SR_C, V = DSP_SR_V, Z = DSP_SR_Z, N = DSP_SR_N, U = DSP_SR_U, E = DSP_SR_E, L = DSP_SR_L;

// One instruction with the state before and after it. The accumulators are 56-bit values put
// together by Acc56 from extension, high and low parts. want_sr is compared with the whole
// register, so a flag that is not listed must be clear, and mode bits set in sr must be listed
// again.
struct AluCase {
	const char *text;
	uint32_t opcode;
	uint64_t a, b;
	uint32_t x0, x1, y0, y1, sr;
	uint64_t want_a, want_b;
	uint32_t want_sr;
};

// In the first row 0x7FFFFF + 1 carries into bit 47 while the extension stays 0: the extension no
// longer merely repeats the sign, which sets E, but 56 bits still hold the sum, so V stays clear.
// The DIV rows each make one quotient bit: 0x100000 doubled less 0x400000 is negative and leaves C
// clear, whereas 0x300000 doubled less 0x400000 leaves 0x200000 and sets C. The C that was set
// before enters at the bottom of A0.
const AluCase kAluCases[] = {
    // 56-bit overflow is not 48-bit overflow: E set, V clear
    {"add x0,a", 0x200040, Acc56(0, 0x7FFFFF, 0), 0, 1, 0, 0, 0, 0, Acc56(0, 0x800000, 0), 0, E},
    {"asl a", 0x200032, Acc56(0x40, 0, 0), 0, 0, 0, 0, 0, 0, Acc56(0x80, 0, 0), 0, V | L | N | E | U},
    {"neg a of the most negative", 0x200036, Acc56(0x80, 0, 0), 0, 0, 0, 0, 0, 0, Acc56(0x80, 0, 0), 0, V | L | N | E | U},
    {"abs a of the most negative", 0x200026, Acc56(0x80, 0, 0), 0, 0, 0, 0, 0, 0, Acc56(0x80, 0, 0), 0, V | L | N | E | U},
    {"abs b", 0x20002E, 0, Acc56(0xFF, 0xFFFFFF, 0), 0, 0, 0, 0, 0, 0, Acc56(0, 1, 0), U},
    {"mpy x0,x0,a: -1 x -1", 0x200080, 0, 0, 0x800000, 0, 0, 0, 0, Acc56(0, 0x800000, 0), 0, E},
    {"mpy -x0,x0,a", 0x200084, 0, 0, 0x800000, 0, 0, 0, 0, Acc56(0xFF, 0x800000, 0), 0, N},
    {"mpyr y1,x1,b", 0x2000F9, 0, 0, 0, 0x400001, 0, 0x400000, 0, 0, Acc56(0, 0x200000, 0), U},
    {"mac y0,x0,a", 0x2000D2, Acc56(0, 0x100000, 0), 0, 0x400000, 0, 0x400000, 0, 0, Acc56(0, 0x300000, 0), 0, U},
    {"mac overflow keeps C", 0x2000D2, Acc56(0x7F, 0xFFFFFF, 0xFFFFFF), 0, 0x400000, 0, 0x400000, 0, C,
     Acc56(0x80, 0x1FFFFF, 0xFFFFFF), 0, C | V | L | N | E | U},
    {"macr -x0,y1,b", 0x2000CF, 0, Acc56(0, 0x100000, 0x900000), 0x400000, 0, 0, 0x000002, 0,
     0, Acc56(0, 0x100000, 0), U},
    {"rnd a: exact half to even", 0x200011, Acc56(0, 0x123456, 0x800000), 0, 0, 0, 0, 0, 0, Acc56(0, 0x123456, 0), 0, U},
    {"rnd a: exact half up to even", 0x200011, Acc56(0, 0x123457, 0x800000), 0, 0, 0, 0, 0, 0, Acc56(0, 0x123458, 0), 0, U},
    {"rnd a scaled down", 0x200011, Acc56(0, 0x123457, 0x000000), 0, 0, 0, 0, 0, DSP_SR_S0, Acc56(0, 0x123458, 0), 0,
     DSP_SR_S0 | U},
    {"tfr x0,a", 0x200041, 0, 0, 0x800000, 0, 0, 0, 0, Acc56(0xFF, 0x800000, 0), 0, 0},
    {"tfr b,a copies all parts", 0x200001, 0, Acc56(0x12, 0x345678, 0x9ABCDE), 0, 0, 0, 0, C, Acc56(0x12, 0x345678, 0x9ABCDE),
     Acc56(0x12, 0x345678, 0x9ABCDE), C},
    {"clr a keeps C and L", 0x200013, Acc56(0x12, 1, 2), 0, 0, 0, 0, 0, C | L | N | V, 0, 0, C | L | Z | U},
    {"add x0,a in scaling mode 3", 0x200040, 0, 0, 0, 0, 0, 0, DSP_SR_S0 | DSP_SR_S1, 0, 0, DSP_SR_S0 | DSP_SR_S1},
    {"sub x0,a borrows", 0x200044, 0, 0, 1, 0, 0, 0, 0, Acc56(0xFF, 0xFFFFFF, 0), 0, C | N | U},
    {"cmp x0,a equal", 0x200045, Acc56(0, 1, 0), 0, 1, 0, 0, 0, 0, Acc56(0, 1, 0), 0, Z | U},
    {"cmpm y0,b", 0x20005F, 0, Acc56(0xFF, 0xFFFFFF, 0), 0, 0, 2, 0, 0, 0, Acc56(0xFF, 0xFFFFFF, 0), C | N | U},
    {"tst a clears V", 0x200003, Acc56(0xFF, 0x800000, 0), 0, 0, 0, 0, 0, V | L, Acc56(0xFF, 0x800000, 0), 0, L | N},
    {"and x0,a on A1 only", 0x200046, Acc56(0x12, 0xF0F0F0, 0x345678), 0, 0x0FF000, 0, 0, 0, V, Acc56(0x12, 0x00F000, 0x345678),
     0, 0},
    {"or y1,b", 0x20007A, 0, Acc56(0, 0x800000, 5), 0, 0, 0, 0x000001, 0, 0, Acc56(0, 0x800001, 5), N},
    {"eor x1,a to zero", 0x200063, Acc56(1, 0x00FF00, 0), 0, 0, 0x00FF00, 0, 0, 0, Acc56(1, 0, 0), 0, Z},
    {"not b", 0x20001F, 0, Acc56(0, 0x0F0F0F, 7), 0, 0, 0, 0, 0, 0, Acc56(0, 0xF0F0F0, 7), N},
    {"lsl a", 0x200033, Acc56(0, 0x800001, 0), 0, 0, 0, 0, 0, E | U, Acc56(0, 0x000002, 0), 0, C | E | U},
    {"lsr a", 0x200023, Acc56(0xFF, 0x000001, 0), 0, 0, 0, 0, 0, N, Acc56(0xFF, 0, 0), 0, C | Z},
    {"rol a", 0x200037, Acc56(0, 0x800001, 0), 0, 0, 0, 0, 0, 0, Acc56(0, 0x000003, 0), 0, C},
    {"ror a", 0x200027, Acc56(0, 0x000001, 0), 0, 0, 0, 0, 0, 0, Acc56(0, 0x800000, 0), 0, C | N},
    {"asr b", 0x20002A, 0, Acc56(0x80, 0, 1), 0, 0, 0, 0, 0, 0, Acc56(0xC0, 0, 0), C | N | E | U},
    {"addr b,a", 0x200002, Acc56(0, 3, 0), Acc56(0, 1, 0), 0, 0, 0, 0, 0, Acc56(0, 2, 0x800000), Acc56(0, 1, 0), U},
    {"subr a,b", 0x20000E, Acc56(0, 1, 0), Acc56(0, 0, 1), 0, 0, 0, 0, 0, Acc56(0, 1, 0), Acc56(0xFF, 0xFFFFFF, 0), C | N | U},
    {"addl a,b", 0x20001A, Acc56(0, 1, 0), Acc56(0x40, 0, 0), 0, 0, 0, 0, 0, Acc56(0, 1, 0), Acc56(0x80, 1, 0),
     V | L | N | E | U},
    {"subl b,a", 0x200016, Acc56(0, 1, 0), Acc56(0, 1, 0), 0, 0, 0, 0, 0, Acc56(0, 1, 0), Acc56(0, 1, 0), U},
    {"adc x,a with carry", 0x200021, 0, 0, 1, 0, 0, 0, C, Acc56(0, 0, 2), 0, U},
    {"sbc y,b with borrow", 0x20003D, 0, 0, 0, 0, 1, 0, C, 0, Acc56(0xFF, 0xFFFFFF, 0xFFFFFE), C | N | U},
    {"div x0,a", 0x018040, Acc56(0, 0x100000, 0), 0, 0x400000, 0, 0, 0, 0, Acc56(0xFF, 0xE00000, 0), 0, 0},
    {"div x0,a: quotient bit 1", 0x018040, Acc56(0, 0x300000, 0), 0, 0x400000, 0, 0, 0, C, Acc56(0, 0x200000, 1), 0, C},
    {"norm r0,a shifts left", 0x01D815, Acc56(0, 0x200000, 0), 0, 0, 0, 0, 0, U, Acc56(0, 0x400000, 0), 0, 0},
};

// Runs each row as a program of one word and compares both accumulators, so an operation that also
// touched the one it should leave alone would fail.
TEST_F(DspAlu, OperationsGiveTheirResultsAndFlags)
{
	for (const AluCase &c : kAluCases) {
		SCOPED_TRACE(c.text);
		// The framework calls SetUp once per test, not per row. Calling it here, before anything
		// of the row is put in place, keeps flags, PC and registers of the previous row out of
		// this one.
		SetUp();
		LoadProgram(0, {c.opcode});
		SetAcc(0, c.a);
		SetAcc(1, c.b);
		Reg(DSP_REG_X0) = c.x0;
		Reg(DSP_REG_X1) = c.x1;
		Reg(DSP_REG_Y0) = c.y0;
		Reg(DSP_REG_Y1) = c.y1;
		// SR is an input too: ADC and SBC take C from it, and the scaling bits move the rounding
		// position. With S0 set, 0x123457 with an empty low part is itself a half-way case and
		// rounds to 0x123458.
		Reg(DSP_REG_SR) = c.sr;
		Step();
		EXPECT_EQ(Acc(0), c.want_a) << std::hex << Acc(0);
		EXPECT_EQ(Acc(1), c.want_b) << std::hex << Acc(1);
		EXPECT_EQ(Reg(DSP_REG_SR), c.want_sr) << std::hex << Reg(DSP_REG_SR);
		// Holds for every row, DIV and NORM included: one word and two cycles.
		EXPECT_EQ(dsp_core.pc, 1);
		EXPECT_EQ(dsp_core.instrCycles, 2);
	}
}

// NORM moves Rn against the shift, linearly whatever Mn holds
TEST_F(DspAlu, NormStepsItsAddressRegister)
{
	// NORM decides by the flags left in SR, so each row sets the ones that match its accumulator:
	// U asks for a left shift and R0 - 1, E for a right shift and R0 + 1, neither for no change.
	struct {
		const char *text;
		uint64_t a;
		uint32_t sr;
		uint64_t want_a;
		uint32_t want_r0;
	} cases[] = {
	    {"normalised: shift left", Acc56(0, 0x200000, 0), U, Acc56(0, 0x400000, 0), 0x0FFF},
	    {"extension in use: shift right", Acc56(0x01, 0, 0), E, Acc56(0, 0x800000, 0), 0x1001},
	    {"already normal: nothing", Acc56(0, 0x400000, 0), 0, Acc56(0, 0x400000, 0), 0x1000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		LoadProgram(0, {0x01D815});
		SetAcc(0, c.a);
		Reg(DSP_REG_SR) = c.sr;
		Reg(DSP_REG_R0) = 0x1000;
		// A modifier of 3 means modulo 4. Stepping down from 0x1000 would then wrap to 0x1003, so
		// the expected 0x0FFF shows that the modifier is ignored.
		Reg(DSP_REG_M0) = 3;
		Step();
		EXPECT_EQ(Acc(0), c.want_a) << std::hex << Acc(0);
		EXPECT_EQ(Reg(DSP_REG_R0), c.want_r0);
	}
}

// The undefined ALU cells are illegal: the PC stays and the move still runs
TEST_F(DspAlu, UndefinedOperationStaysOnItsOpcode)
{
	// The upper bits are the parallel move, the low byte is the ALU operation, so R0 tells whether
	// the move ran even though the operation is undefined.
	LoadProgram(0, {0x205804}); // (r0)+ with the undefined operation $04
	testing::internal::CaptureStderr();
	// As the PC does not advance, both steps execute the same word. The second adds to a count and
	// prints nothing.
	Step(2);
	const std::string err = testing::internal::GetCapturedStderr();
	// Said once; how often it ran once another one is met
	EXPECT_EQ(err, "Dsp: 0x0000: 0x205804 Illegal instruction\n");
	testing::internal::CaptureStderr();
	// Ends the run of repeats by hand, since no other illegal instruction follows here to do it.
	// The call has to be inside the capture, as it is what prints the count.
	DspCpu_EndIllegalRepeats();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dsp: 0x0000: 0x205804 Illegal instruction executed 2 times\n");
	EXPECT_EQ(dsp_core.pc, 0);
	// One increment for each of the two executions.
	EXPECT_EQ(Reg(DSP_REG_R0), 2u);
	EXPECT_EQ(dsp_core.instrCycles, 102);
}

} // namespace
