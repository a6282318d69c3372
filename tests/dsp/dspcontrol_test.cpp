// Program control on the DSP: REP and DO loops, the system stack, the
// interrupt pipeline and the instructions without parallel move.
#include <gtest/gtest.h>

#include <vector>

#include "dspfixture.h"

namespace {

using DspControl = DspFixture;

// The increments serve as counters: R0 or R1 shows afterwards how often the word was executed. The
// registers are 16 bits wide, so 65536 executions read as 0.
constexpr uint32_t NOP = 0x000000, INC_R0 = 0x205800, INC_R1 = 0x205900;
// The address is ORed into the low 12 bits of the opcode, so it must not exceed 0xFFF; a larger
// one would alter the instruction itself.
constexpr uint32_t JmpShort(uint32_t address) { return 0x0C0000 | address; }
constexpr uint32_t JsrShort(uint32_t address) { return 0x0D0000 | address; }

// Steps until the PC reaches an address; the number of instructions run
int StepsUntil(uint16_t pc, int limit = 300000)
{
	// The PC is compared after each instruction, so starting on the target address does not count
	// as arriving. The limit leaves room for the loops of 65536 passes; when it is used up the
	// result is -1, which matches no expected count.
	for (int i = 1; i <= limit; i++) {
		DspCpu_ExecuteInstruction();
		if (dsp_core.pc == pc)
			return i;
	}
	return -1;
}

// The REP itself is one step and each repetition another, so "rep #3" takes 4. A count of 0 means
// 65536, hence 65537 steps and an R0 that has wrapped to 0.
TEST_F(DspControl, RepCounts)
{
	struct {
		const char *text;
		std::vector<uint32_t> program; // ends in the repeated instruction
		uint32_t x0, x5;
		int steps;
		uint32_t r0;
	} cases[] = {
	    {"rep #3", {0x0603A0, INC_R0}, 0, 0, 4, 3},
	    {"rep #1", {0x0601A0, INC_R0}, 0, 0, 2, 1},
	    {"rep #0 repeats 65536 times", {0x0600A0, INC_R0}, 0, 0, 65537, 0},
	    {"rep x0", {0x06C420, INC_R0}, 5, 0, 6, 5},
	    {"rep x:$5 with a count of 0", {0x060520, INC_R0}, 0, 0, 65537, 0},
	    {"rep x:$5", {0x060520, INC_R0}, 0, 2, 3, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		// LoadWords returns the address behind the program, which the PC reaches only when the
		// repetition is over.
		const uint16_t at = LoadWords(0, c.program);
		DspCpu_WriteMemory(DSP_SPACE_X, 5, c.x5);
		Reg(DSP_REG_X0) = c.x0;
		// REP counts in LC, so a recognisable value is put there to show that it comes back.
		Reg(DSP_REG_LC) = 0x1234;
		EXPECT_EQ(StepsUntil(at), c.steps);
		EXPECT_EQ(Reg(DSP_REG_R0), c.r0);
		EXPECT_EQ(Reg(DSP_REG_LC), 0x1234u) << "REP restores LC";
		EXPECT_EQ(dsp_core.repActive, 0u);
	}
}

// The second word of DO is the last address of the loop, so the PC leaves at that word + 1, the
// row's end. In the nested row the inner body is two words, (r1)+ and a nop: each outer pass runs
// (r0)+, the inner DO, 2 * 2 body instructions and the last nop, 7 in all, which with the outer DO
// gives 3 * 7 + 1 = 22 steps.
TEST_F(DspControl, DoLoops)
{
	struct {
		const char *text;
		std::vector<uint32_t> program;
		uint16_t end;
		int steps;
		uint32_t r0, r1;
	} cases[] = {
	    {"do #3 over one instruction", {0x060380, 0x000002, INC_R0}, 3, 4, 3, 0},
	    {"do #1: the last iteration at once", {0x060180, 0x000003, INC_R0, INC_R1}, 4, 3, 1, 1},
	    {"do #0 runs 65536 times", {0x060080, 0x000002, INC_R1}, 3, 65537, 0, 0}, // R1 wraps to 0
	    // outer #3 { (r0)+; inner #2 { (r1)+ }; nop }
	    {"nested", {0x060380, 0x000007, INC_R0, 0x060280, 0x000006, INC_R1, NOP, NOP}, 8, 3 * (1 + 1 + 2 * 2 + 1) + 1, 3, 6},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		LoadWords(0, c.program);
		// DO saves LA and LC on the stack and the end of the loop restores them. These values
		// belong to no loop here, so a lost or misplaced restore is noticed.
		Reg(DSP_REG_LA) = 0x0ABC;
		Reg(DSP_REG_LC) = 0x0DEF;
		EXPECT_EQ(StepsUntil(c.end), c.steps);
		EXPECT_EQ(Reg(DSP_REG_R1), c.r1);
		EXPECT_EQ(Reg(DSP_REG_R0), c.r0);
		EXPECT_EQ(Reg(DSP_REG_LA), 0x0ABCu);
		EXPECT_EQ(Reg(DSP_REG_LC), 0x0DEFu);
		EXPECT_EQ(Reg(DSP_REG_SP), 0u);
		EXPECT_FALSE(Reg(DSP_REG_SR) & DSP_SR_LF);
	}
}

TEST_F(DspControl, DoSetsUpItsLoop)
{
	// The count is split in the opcode: its low eight bits are the middle byte, 0x23, and its high
	// four the last nibble, 1. The second word holds 0x4F, one below the $0050 of the source text.
	LoadProgram(0, {0x062381, 0x00004F}); // do #$123,$0050
	Reg(DSP_REG_SR) = 0x0100;
	Step();
	EXPECT_EQ(Reg(DSP_REG_LC), 0x123u);
	EXPECT_EQ(Reg(DSP_REG_LA), 0x4Fu);
	// Two entries are pushed: first LA and LC, then the address behind the two-word DO with the SR
	// from before it. The loop flag, 0x8000, is added to SR only after that, so the saved copy
	// lacks it.
	EXPECT_EQ(Reg(DSP_REG_SP), 2u);
	EXPECT_EQ(Reg(DSP_REG_SSH), 2u) << "loop start";
	EXPECT_EQ(Reg(DSP_REG_SSL), 0x0100u);
	EXPECT_EQ(Reg(DSP_REG_SR), 0x8100u);
	EXPECT_EQ(dsp_core.instrCycles, 6);
}

// ENDDO in a loop entered with mask 01: the mask stays, LF as before the DO
TEST_F(DspControl, EnddoLeavesTheLoop)
{
	LoadProgram(0, {0x060A80, 0x000003, INC_R0, 0x00008C, NOP});
	Reg(DSP_REG_SR) = 0x0100;
	Reg(DSP_REG_LC) = 7;
	// Runs the DO, (r0)+ and the ENDDO at address 3 in the first of ten passes. Leaving there must
	// drop both stack entries and bring back the LC of 7.
	Step(3);
	EXPECT_EQ(dsp_core.pc, 4);
	EXPECT_EQ(Reg(DSP_REG_SR), 0x0100u);
	EXPECT_EQ(Reg(DSP_REG_LC), 7u);
	EXPECT_EQ(Reg(DSP_REG_SP), 0u);
}

TEST_F(DspControl, StackOverflowAndUnderflow)
{
	// Fifteen nested calls fill the stack; the sixteenth overflows
	for (uint16_t a = 0; a < 16; a++)
		LoadProgram(a, {JsrShort(a + 1u)});
	// Each address calls the next one, so the fifteenth call, at address 14, leaves 15 as its
	// return address on top.
	Step(15);
	EXPECT_EQ(Reg(DSP_REG_SP), 15u);
	EXPECT_EQ(Reg(DSP_REG_SSH), 15u);
	testing::internal::CaptureStderr();
	Step();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dsp: Stack Overflow\n");
	// The four-bit pointer wraps from 15 to 0 and the error flag is set beside it. SSH and SSL
	// then refer to entry 0, which reads as 0.
	EXPECT_EQ(Reg(DSP_REG_SP), DSP_SP_SE);
	EXPECT_EQ(Reg(DSP_REG_SSH), 0u);
	EXPECT_EQ(Reg(DSP_REG_SSL), 0u);
	EXPECT_EQ(dsp_core.irqState, 1) << "the stack error is taken";
	EXPECT_EQ(dsp_core.irqVector, 0x02);

	SetUp();
	LoadProgram(0, {0x00000C}); // rts on an empty stack
	testing::internal::CaptureStderr();
	Step();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dsp: Stack underflow\n");
	// 0 - 1 in the six bits of SP: pointer 15 with both the error and the underflow flag set.
	EXPECT_EQ(Reg(DSP_REG_SP), 0x3Fu);
}

TEST_F(DspControl, StackRegisterMoves)
{
	LoadProgram(0, {0x04C4BC, 0x04C4BC, 0x0445BC, 0x0444BC, 0x0510BB}); // ssh<-x0 twice, x1<-ssh, x0<-ssh, sp<-$10
	Reg(DSP_REG_X0) = 0x1234;
	// Writing SSH pushes: SP goes up first and the word lands in the new entry, so the second
	// write is found at index 2.
	Step(2);
	EXPECT_EQ(Reg(DSP_REG_SP), 2u);
	EXPECT_EQ(dsp_core.stack[0][2], 0x1234);
	Step();
	EXPECT_EQ(Reg(DSP_REG_X1), 0x1234u) << "reading SSH pops";
	EXPECT_EQ(Reg(DSP_REG_SP), 1u);
	Step();
	EXPECT_EQ(Reg(DSP_REG_SP), 0u);
	testing::internal::CaptureStderr();
	// Loading SP with a value that has the error flag reports an error as well, but in other words
	// than a push or a pop does, and the value is kept.
	Step();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dsp: Stack Overflow or Underflow\n");
	EXPECT_EQ(Reg(DSP_REG_SP), 0x10u);
}

// Enables the host sources at level 2 (IPR bits 10-11 = 3) and the SSI at level 0
void EnableInterrupts(uint32_t ipr = 0x1C00)
{
	// Each two-bit field holds the level plus one, and 0 disables the source: 0x1C00 has 3 in bits
	// 10-11 and 1 in bits 12-13.
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_IPR, ipr);
}

// Three instructions of the main program still run after the request, then the two words at the
// vector are fetched in place of the next ones. A fast interrupt saves nothing and goes on at
// 0x43; a JSR among the two words makes it a long one, with 0x43 as the return address.
TEST_F(DspControl, InterruptPipeline)
{
	struct {
		const char *text;
		std::vector<uint32_t> vector_code; // at the "Host receive" vector $20
		// Address of each instruction in the order of execution; the length also sets the number
		// of steps.
		std::vector<uint16_t> pcs;
		uint32_t r1, sp_in_routine;
	} cases[] = {
	    {"fast: two one-word instructions", {INC_R1, INC_R1}, {0x40, 0x41, 0x42, 0x20, 0x21, 0x43, 0x44}, 2, 0},
	    {"fast: one two-word instruction", {0x56F400, 0x123456}, {0x40, 0x41, 0x42, 0x20, 0x43, 0x44}, 0, 0},
	    {"long: a JSR at the vector", {JsrShort(0x30)}, {0x40, 0x41, 0x42, 0x20, 0x30, 0x31, 0x43, 0x44}, 1, 1},
	    {"long: a JSR after a one-word instruction", {INC_R1, JsrShort(0x30)},
	     {0x40, 0x41, 0x42, 0x20, 0x21, 0x30, 0x31, 0x43}, 2, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		for (uint16_t a = 0x40; a < 0x50; a++)
			LoadProgram(a, {INC_R0});
		LoadWords(0x20, c.vector_code);
		LoadProgram(0x30, {INC_R1, 0x000004}); // routine: (r1)+, rti
		EnableInterrupts();
		dsp_core.pc = 0x40;
		// Posted only after the levels are set, because a source that is disabled at this moment
		// is not recorded.
		DspCpu_PostInterrupt(DSP_INTER_HOST_RECEIVE);
		uint32_t sp_seen = 0;
		std::vector<uint16_t> pcs;
		for (size_t i = 0; i < c.pcs.size(); i++) {
			pcs.push_back(dsp_core.pc);
			// 0x31 is the RTI, the last point where the return entry is still on the stack. Fast
			// interrupts never get here and leave the 0.
			if (dsp_core.pc == 0x31)
				sp_seen = Reg(DSP_REG_SP);
			Step();
		}
		EXPECT_EQ(pcs, c.pcs);
		EXPECT_EQ(Reg(DSP_REG_R1), c.r1);
		EXPECT_EQ(sp_seen, c.sp_in_routine);
		EXPECT_EQ(Reg(DSP_REG_SP), 0u);
	}
}

TEST_F(DspControl, LongInterruptRaisesTheMask)
{
	for (uint16_t a = 0x40; a < 0x50; a++)
		LoadProgram(a, {INC_R0});
	LoadProgram(0x20, {JsrShort(0x30)});
	LoadProgram(0x30, {NOP, 0x000004});
	EnableInterrupts();
	dsp_core.pc = 0x40;
	Reg(DSP_REG_SR) = DSP_SR_S0 | DSP_SR_C;
	DspCpu_PostInterrupt(DSP_INTER_HOST_RECEIVE);
	// Three main instructions and the JSR at the vector, so the state seen next is that at the
	// routine's entry.
	Step(4);
	EXPECT_EQ(dsp_core.pc, 0x30);
	EXPECT_EQ(Reg(DSP_REG_SR), 0x0300u | DSP_SR_C) << "mask 3 for a level-2 source, scaling cleared";
	EXPECT_EQ(Reg(DSP_REG_SSH), 0x43u);
	// The nop and the RTI, which restores the complete SR, with mask 0 and the scaling bit.
	Step(2);
	EXPECT_EQ(dsp_core.pc, 0x43);
	EXPECT_EQ(Reg(DSP_REG_SR), DSP_SR_S0 | DSP_SR_C);
}

// A source is taken when its level is at least the mask. 0x0800 gives the host level 1, enough for
// mask 1; 0x0400 gives it level 0, which waits. With 0x2400 the SSI at level 1 beats the host at
// level 0.
TEST_F(DspControl, InterruptPriorities)
{
	struct {
		const char *text;
		uint32_t ipr, sr;
		std::vector<int> posted;
		uint16_t vector; // 0: none taken
	} cases[] = {
	    {"equal levels: the lower source first", 0x1C00, 0, {DSP_INTER_HOST_TRANSMIT, DSP_INTER_HOST_RECEIVE}, 0x20},
	    {"a higher level first", 0x2400, 0, {DSP_INTER_HOST_RECEIVE, DSP_INTER_SSI_RCV}, 0x0C},
	    {"level 3 regardless of the mask", 0x1C00, 0x0300, {DSP_INTER_HOST_RECEIVE, DSP_INTER_ILLEGAL}, 0x3E},
	    {"a level equal to the mask is taken", 0x0800, 0x0100, {DSP_INTER_HOST_TRANSMIT}, 0x22},
	    {"a level below the mask waits", 0x0400, 0x0100, {DSP_INTER_HOST_TRANSMIT}, 0},
	    {"a disabled source is not posted", 0x0000, 0, {DSP_INTER_HOST_TRANSMIT}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		LoadProgram(0, {NOP});
		EnableInterrupts(c.ipr);
		Reg(DSP_REG_SR) = c.sr;
		for (const int s : c.posted)
			DspCpu_PostInterrupt(s);
		// One instruction is enough for the choice to be made and shown in irqVector; the code at
		// the vector has not run yet.
		Step();
		// The 0 in the table stands for the 0xFFFF that irqVector holds while nothing is being
		// taken.
		EXPECT_EQ(dsp_core.irqVector, c.vector ? c.vector : 0xFFFF);
	}
}

TEST_F(DspControl, HostCommandVectorFromCvr)
{
	LoadProgram(0, {NOP});
	EnableInterrupts();
	// Bit 7 is the pending command and the low five bits the vector number: 0x12 * 2 = 0x24.
	// Taking the interrupt clears bit 7, leaving 0x12, and the pending bit in HSR.
	dsp_core.hostPort[DSP_HOST_CVR] = 0x92;
	// Peripheral registers are stored from 0xFFC0 up, hence the subtraction. The pending bit is
	// set by hand, as no host write takes place here.
	dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] |= 4;
	DspCpu_PostInterrupt(DSP_INTER_HOST_COMMAND);
	Step();
	EXPECT_EQ(dsp_core.irqVector, 0x24);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_CVR], 0x12);
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] & 4, 0u);
}

TEST_F(DspControl, InterruptWaitsForTheEndOfARep)
{
	LoadProgram(0, {0x0603A0, INC_R0, NOP, NOP});
	EnableInterrupts();
	Step();
	// Posted when the REP has run but none of its three repetitions. After two of them the request
	// must still wait; it is taken with the third.
	DspCpu_PostInterrupt(DSP_INTER_HOST_RECEIVE);
	Step(2);
	EXPECT_EQ(dsp_core.irqState, 0);
	Step();
	EXPECT_EQ(Reg(DSP_REG_R0), 3u);
	EXPECT_EQ(dsp_core.irqState, 1);
}

// A program with its own preparation and checks, for instructions whose effects do not fit a
// common set of columns.
struct ProgramCase {
	const char *text;
	std::vector<uint32_t> program;
	int steps;
	std::function<void()> setup;
	std::function<void()> check;
};

TEST_F(DspControl, InstructionsWithoutParallelMove)
{
	// Being static, the pointer can be used in the lambdas without a capture.
	static uint32_t &(*reg)(int) = Reg;
	// BSET on A shows the accumulator as an operand: A1 is read as 0, bit 4 is set, and writing
	// 0x000010 back replaces the whole accumulator, so the old low part is gone. MOVEC to SR keeps
	// the low 16 bits, 0x3456, less bit 12: 0x2456.
	const ProgramCase cases[] = {
	    {"bset #4,a reads A limited and writes it back", {0x0ACE64}, 1,
	     [] { SetAcc(0, Acc56(0, 0, 0x123456)); }, [] { EXPECT_EQ(Acc(0), Acc56(0, 0x000010, 0)); }},
	    {"btst #0,x:$3 sets C", {0x0B7020, 0x000003}, 1, [] { DspCpu_WriteMemory(DSP_SPACE_X, 3, 1); },
	     [] { EXPECT_EQ(reg(DSP_REG_SR), DSP_SR_C); EXPECT_EQ(dsp_core.instrCycles, 6); }},
	    {"bchg #1,x:(r0)", {0x0B6001}, 1, [] { DspCpu_WriteMemory(DSP_SPACE_X, 0, 0x000003); },
	     [] { EXPECT_EQ(DspCpu_ReadMemory(DSP_SPACE_X, 0), 1u); EXPECT_EQ(reg(DSP_REG_SR), DSP_SR_C); }},
	    {"jsclr #3,x:$ffe9 pushes the word after its second word", {0x0BA983, 0x000040}, 1, [] {},
	     [] {
		     EXPECT_EQ(dsp_core.pc, 0x40);
		     // The instruction has two words, so the return address is 2 and not 1.
		     EXPECT_EQ(reg(DSP_REG_SSH), 2u);
		     EXPECT_EQ(dsp_core.instrCycles, 6);
	     }},
	    {"jset not taken", {0x0AA0E2, 0x000050}, 1, [] {}, [] { EXPECT_EQ(dsp_core.pc, 2); }},
	    {"andi #$fe,ccr clears C only", {0x00FEB9}, 1, [] { reg(DSP_REG_SR) = 0x0F; },
	     [] { EXPECT_EQ(reg(DSP_REG_SR), 0x0Eu); }},
	    {"ori #$03,mr", {0x0003F8}, 1, [] {}, [] { EXPECT_EQ(reg(DSP_REG_SR), 0x0300u); }},
	    {"tgt x0,a r0,r1", {0x037041}, 1, [] { reg(DSP_REG_X0) = 0x800000, reg(DSP_REG_R0) = 0x77; },
	     [] { EXPECT_EQ(Acc(0), Acc56(0xFF, 0x800000, 0)); EXPECT_EQ(reg(DSP_REG_R1), 0x77u); }},
	    {"tgt false", {0x037041}, 1, [] { reg(DSP_REG_X0) = 0x800000, reg(DSP_REG_SR) = DSP_SR_Z; },
	     [] { EXPECT_EQ(Acc(0), 0u); EXPECT_EQ(reg(DSP_REG_R1), 0u); }},
	    {"tcc with pair 3 clears B", {0x020018}, 1, [] { SetAcc(1, Acc56(1, 2, 3)); }, [] { EXPECT_EQ(Acc(1), 0u); }},
	    {"lua (r0)+n0,n1", {0x044819}, 1, [] { reg(DSP_REG_R0) = 5, reg(DSP_REG_N0) = 2; },
	     [] {
		     EXPECT_EQ(reg(DSP_REG_N0 + 1), 7u);
		     EXPECT_EQ(reg(DSP_REG_R0), 5u);
		     EXPECT_EQ(dsp_core.instrCycles, 4);
	     }},
	    {"movec #$123456,sr masks", {0x05F439, 0x123456}, 1, [] {}, [] { EXPECT_EQ(reg(DSP_REG_SR), 0x2456u); }},
	    {"movem p:$0012,a", {0x07F08E, 0x000012}, 1, [] { DspCpu_WriteMemory(DSP_SPACE_P, 0x12, 0x876543); },
	     [] { EXPECT_EQ(Acc(0), Acc56(0xFF, 0x876543, 0)); }},
	    {"movep x0,x:$ffff sets the interrupt levels", {0x08C43F}, 1, [] { reg(DSP_REG_X0) = 0x2400; },
	     [] {
		     EXPECT_EQ(dsp_core.irqIpl[DSP_INTER_HOST_RECEIVE], 0);
		     EXPECT_EQ(dsp_core.irqIpl[DSP_INTER_SSI_RCV], 1);
	     }},
	    {"jscs taken", {0x0BF0A8, 0x000040}, 1, [] { reg(DSP_REG_SR) = DSP_SR_C; },
	     [] { EXPECT_EQ(dsp_core.pc, 0x40); EXPECT_EQ(reg(DSP_REG_SSH), 2u); }},
	    {"jmp (r0)", {0x0AE080}, 1, [] { reg(DSP_REG_R0) = 0x123; },
	     [] { EXPECT_EQ(dsp_core.pc, 0x123); EXPECT_EQ(dsp_core.instrCycles, 4); }},
	    {"jsr then rts", {JsrShort(3), NOP, NOP, 0x00000C}, 2, [] {}, [] { EXPECT_EQ(dsp_core.pc, 1); }},
	    {"wait then nop run in consecutive calls", {0x000086, INC_R0}, 2, [] {}, [] { EXPECT_EQ(reg(DSP_REG_R0), 1u); }},
	    {"jmp to itself", {JmpShort(0)}, 3, [] {}, [] { EXPECT_EQ(dsp_core.pc, 0); }},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		LoadWords(0, c.program);
		// Comes after SetUp and LoadWords, so that a row's registers and memory are the last thing
		// written before the run.
		c.setup();
		Step(c.steps);
		c.check();
	}
}

// The DSP side of the host port: HRX and HTX
TEST_F(DspControl, HostPortWordsSeenFromTheDsp)
{
	LoadProgram(0, {0x44F000, 0xFFEB, 0x45F000, 0xFFEB, 0x467000, 0xFFEB}); // x0<-hrx, x1<-hrx, htx<-y0
	// A word from the host is waiting, and bit 0 of HSR announces it. The first read takes the
	// word and clears the bit; the second finds the same word again.
	dsp_core.hostRx = 0x123456;
	dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] |= 1;
	Reg(DSP_REG_Y0) = 0xABCDEF;
	Step(3);
	EXPECT_EQ(Reg(DSP_REG_X0), 0x123456u);
	EXPECT_EQ(Reg(DSP_REG_X1), 0x123456u) << "nothing new to transfer";
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] & 1, 0u);
	// The host reads the word as three bytes, high to low. It gets there at once because the host
	// side is empty, and bit 0 of ISR tells the host so.
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_RXH], 0xAB);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_RXM], 0xCD);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_RXL], 0xEF);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR] & 1, 1) << "RXDF";
}

} // namespace
