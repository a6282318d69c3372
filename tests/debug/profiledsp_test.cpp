// The DSP profiler's view of a PC change: the program word at the
// instruction before it tells a call, a return, a jump or a step.
#include "debug/profile.h"

#include <gtest/gtest.h>

#include "debug/debugcpu.h"
#include "dsp/dsp.h"
#include "dsp/dspfixture.h"

namespace {

class ProfileDsp : public DspFixture {
protected:
	void SetUp() override
	{
		DspFixture::SetUp();
		DSP_Enable();
	}
	void TearDown() override { DSP_Disable(); }
};

TEST_F(ProfileDsp, CallTypeFollowsTheProgramWord)
{
	struct Case {
		uint32_t word, prev, pc, type;
		const char *what;
	};
	static constexpr Case cases[] = {
		{0x00000C, 0x50, 0x42, CALL_SUBRETURN, "rts"},
		{0x00000C, 0x50, 0x51, CALL_SUBRETURN, "rts to the next address"},
		// Unconditional calls are calls wherever they go
		{0x0D0050, 0x40, 0x50, CALL_SUBROUTINE, "jsr $50 (short)"},
		{0x0D0041, 0x40, 0x41, CALL_SUBROUTINE, "jsr to the next address"},
		{0x0BF080, 0x40, 0x50, CALL_SUBROUTINE, "jsr p:$50"},
		// Conditional calls: taken, or on to the next instruction
		{0x0F0050, 0x40, 0x50, CALL_SUBROUTINE, "jscc $50 taken"},
		{0x0F0050, 0x40, 0x41, CALL_NEXT, "jscc $50 not taken"},
		{0x0BF0A0, 0x40, 0x42, CALL_NEXT, "jscc p:$50 not taken"},
		{0x0BF0A0, 0x40, 0x44, CALL_NEXT, "4 words on is still the next instruction"},
		{0x0BF0A0, 0x40, 0x45, CALL_SUBROUTINE, "5 words on is a call"},
		{0x0BF0A0, 0x40, 0x3C, CALL_SUBROUTINE, "a call backwards"},
		{0x0B1080, 0x40, 0x42, CALL_NEXT, "jsclr #0,x:$10 not taken"},
		{0x0B1080, 0x40, 0x50, CALL_SUBROUTINE, "jsclr #0,x:$10 taken"},
		{0x0BA980, 0x40, 0x50, CALL_SUBROUTINE, "jsclr #0,x:$ffe9 taken"},
		{0x0B10A0, 0x40, 0x50, CALL_SUBROUTINE, "jsset #0,x:$10 taken"},
		{0x0BC400, 0x40, 0x50, CALL_SUBROUTINE, "jsclr #0,x0 taken"},
		{0x0BA9A0, 0x40, 0x42, CALL_NEXT, "jsset #0,x:$ffe9 not taken"},
		{0x000004, 0x60, 0x42, CALL_EXCRETURN, "rti"},
		// Jumps and loops are branches also when they fall through
		{0x0AF080, 0x42, 0x40, CALL_BRANCH, "jmp p:$40"},
		{0x0C0040, 0x42, 0x40, CALL_BRANCH, "jmp $40 (short)"},
		{0x0EA040, 0x42, 0x40, CALL_BRANCH, "jeq $40 (short)"},
		{0x0AF0A0, 0x42, 0x44, CALL_BRANCH, "jcc p:$40 not taken"},
		{0x0AA980, 0x42, 0x42, CALL_BRANCH, "jclr #0,x:$ffe9,p:$42"},
		{0x0AA980, 0x42, 0x44, CALL_BRANCH, "jclr #0,x:$ffe9 not taken"},
		{0x0A1080, 0x42, 0x40, CALL_BRANCH, "jclr #0,x:$10"},
		{0x0AC400, 0x42, 0x40, CALL_BRANCH, "jclr #0,x0"},
		{0x061000, 0x42, 0x44, CALL_BRANCH, "do x:$10"},
		{0x06C400, 0x42, 0x44, CALL_BRANCH, "do x0"},
		{0x060380, 0x42, 0x44, CALL_BRANCH, "do #3"},
		// Any other instruction
		{0x200040, 0x46, 0x47, CALL_NEXT, "add x0,a"},
		{0x44F400, 0x40, 0x42, CALL_NEXT, "move #>1,x0"},
		{0x200040, 0x46, 0x4B, CALL_UNKNOWN, "add x0,a, then 5 words on"},
		{0x200040, 0x46, 0x46, CALL_UNKNOWN, "add x0,a, then the same address"},
		{0x200040, 0x46, 0x10, CALL_UNKNOWN, "add x0,a, then backwards"},
		{0x200040, 0xFFFFFFFF, 0x40, CALL_UNKNOWN, "no instruction before"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.prev <= 0xFFFF)
			LoadProgram(static_cast<uint16_t>(c.prev), {c.word});
		EXPECT_EQ(Profile_DspCallType(c.prev, c.pc), c.type);
	}
}

} // namespace
