// The DSP trace: one listing line per executed instruction, the looping
// note for a DSP that stays on one instruction, register and memory changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dsp/dsp.h"
#include "dspfixture.h"
#include "log.h"

namespace {

// The listing's text field is 50 columns wide
std::string Padded(const char *text)
{
	std::string padded(text);
	padded.resize(50, ' ');
	return padded + "\n";
}

class DspTrace : public DspFixture {
protected:
	void SetUp() override
	{
		DspFixture::SetUp();
		saved_file = TraceFile;
		saved_flags = TraceFlags;
		TraceFile = tmpfile();
	}
	void TearDown() override
	{
		fclose(TraceFile);
		TraceFile = saved_file;
		TraceFlags = saved_flags;
	}
	std::string Traced() { return DspReadBack(TraceFile); }
	FILE *saved_file;
	uint64_t saved_flags;
};

TEST_F(DspTrace, ListsEachInstructionAndNotesALoopOnce)
{
	TraceFlags = TRACE_DSP_DISASM | TRACE_DSP_DISASM_REG | TRACE_DSP_DISASM_MEM;
	LoadProgram(0, {0x56F400, 0x123456, 0x567000, 0x000010, 0x0C0004, 0x000001});
	Step(5);
	const std::string want = std::string("p:0000  56f400 123456  (04 cyc)  ") + Padded("move #$123456,a") +
	                         "\tReg: a   $00:000000:000000 -> $00:123456:000000\n"
	                         "p:0002  567000 000010  (04 cyc)  " + Padded("move a,x:$0010") +
	                         "\tMem: x:0x0010  0x000000 -> 0x123456\n"
	                         "p:0004  0c0004         (04 cyc)  " + Padded("jmp p:$0004") +
	                         "Looping on DSP instruction at PC = $0004\n";
	EXPECT_EQ(Traced(), want);
}

TEST_F(DspTrace, DisassemblyOfARangeRunsOnACopy)
{
	TraceFlags = 0;
	DSP_Init();
	DSP_Enable();
	DspCore_Reset();
	LoadProgram(0, {0x56F400, 0x123456, 0x000001, 0x0AF080, 0x000040});
	FILE *out = tmpfile();
	EXPECT_EQ(DSP_DisasmAddress(out, 0, 3), 5);
	const std::string text = DspReadBack(out);
	fclose(out);
	EXPECT_EQ(text, std::string("p:0000  56f400 123456  (04 cyc)  ") + Padded("move #$123456,a") +
	                    "p:0002  000001         (00 cyc)  " + Padded("dc $000001") +
	                    "p:0003  0af080 000040  (06 cyc)  " + Padded("jmp p:$0040"));
	EXPECT_EQ(dsp_core.pc, 0);
	EXPECT_EQ(Reg(DSP_REG_A1), 0u);
	EXPECT_EQ(DSP_GetNextPC(0), 2);

	// A trial write to HTX with the host's RREQ set raises no 68030 interrupt
	LoadProgram(0x10, {0x447000, 0x00FFEB}); // move x0,x:$ffeb
	DspCore_HostWrite(0, 0x01);
	out = tmpfile();
	DSP_DisasmAddress(out, 0x10, 0x10);
	fclose(out);
	EXPECT_FALSE(DSP_GetHostInterruptPending());
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR] & 0x80, 0);
	DSP_Disable();
}

} // namespace
