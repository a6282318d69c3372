// The total time of each exception class on the cycle-exact 68000, from the
// start of the instruction (or of exception processing) to the handler's
// first two words in IR and IRC: the figures the timing choices are pinned to
// (see docs/cpu-faults.md).
#include "cpu/ce000_cases.h"

#include "cycles.h"
#include "m68000.h"

namespace {

using namespace ce000_cases;

constexpr uint32_t HANDLER = 0x3000;

int AckVector = -1;
int MfpAck(int) { return AckVector; }

// The exception Take() starts, or 24 + level for an interrupt.
int TakenVector = 0;
uint32_t Take(uint32_t)
{
	if (TakenVector >= 25) {
		pending_interrupts = 1u << (TakenVector - 24);
		m68k_take_interrupt(TakenVector - 24);
	} else {
		m68k_exception(TakenVector);
	}
	return 0;
}

class ExceptionTiming : public Line4Bus {
protected:
	void SetUp() override
	{
		Line4Bus::SetUp();
		saved_clock_ = GlobalCpuClock;
		saved_hook_ = m68k_mfp_ack_hook;
		saved_pending_ = pending_interrupts;
	}
	void TearDown() override
	{
		GlobalCpuClock = saved_clock_;
		m68k_mfp_ack_hook = saved_hook_;
		pending_interrupts = saved_pending_;
		Line4Bus::TearDown();
	}
	// Supervisor mode, a stack, and every vector on the handler.
	static void Machine()
	{
		Clear();
		for (int n = 0; n < 256; n++)
			SetVector(n, HANDLER);
		regs.sr = 0x2000;
		m68k_unpack_sr();
		regs.isp = regs.regs[15] = 0x8000;
		regs.usp = 0x6000;
		current_cpu_config.cpu_model = 68000;
	}

private:
	uint64_t saved_clock_ = 0;
	int (*saved_hook_)(int) = nullptr;
	uint32_t saved_pending_ = 0;
};

// Exceptions raised by an instruction: the instruction's own time included,
// as the published exception times count it.
TEST_F(ExceptionTiming, InstructionExceptionsTakeThePublishedTimes)
{
	const struct {
		const char *what;
		std::vector<uint16_t> words;
		std::function<void()> setup;
		uint32_t cycles;
	} cases[] = {
		{"TRAP #0", {0x4E40}, nullptr, 34},
		{"TRAPV with V set", {0x4E76}, [] { regflags.nzvc = V; }, 34},
		// CHK spends 8 cycles before stacking, as every exception outside
		// the 4-cycle group does: 2 and 4 above the published 40.
		{"CHK.W D1,D0 below zero", {0x4181}, [] { regs.regs[0] = 0xFFFF; }, 44},
		{"CHK.W D1,D0 above the bound", {0x4181}, [] { regs.regs[0] = 5; regs.regs[1] = 4; }, 42},
		{"DIVU.W D1,D0 by zero", {0x80C1}, [] { regs.regs[1] = 0; }, 38},
		{"ILLEGAL", {0x4AFC}, nullptr, 34},
		{"line A", {0xA000}, nullptr, 34},
		{"line F", {0xF000}, nullptr, 34},
		{"MOVE A0,USP in user mode (privilege)", {0x4E60}, [] { UserMode(); }, 34},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine();
		Place(c.words);
		for (int n = 0; n < 256; n++)
			SetVector(n, HANDLER);
		if (c.setup)
			c.setup();
		// ILLEGAL has no row: the core's illegal-instruction handler serves it.
		const OpcodeTableEntry *row = RowFor(handler_table_ce000_68000, c.words[0]);
		Run(row != nullptr ? row->handler : m68k_handler_illegal);
		EXPECT_EQ(Cycles(), c.cycles);
		EXPECT_EQ(regs.pc, HANDLER);
	}
}

// Bus and address errors from the start of exception processing, and the
// interrupts with their acknowledge: the MFP's vectored one, and the
// autovectored video ones, which wait for the E clock (one tenth of the CPU
// clock) before they are acknowledged.
TEST_F(ExceptionTiming, Group0AndInterruptTimes)
{
	const struct {
		const char *what;
		int vector;            // exception taken, or 24 + level for an interrupt
		uint64_t clock;        // the CPU clock at the start (the E-clock phase)
		uint32_t cycles;
	} cases[] = {
		// 8 before stacking, 7 writes, 2 + 2 between the handler's words.
		{"bus error", 2, 0, 58},
		{"address error", 3, 0, 58},
		// 6 before stacking, 3 writes, the acknowledge, 2 vector reads, 2,
		// 2 prefetches: 36 plus the acknowledge.
		{"level 6 (MFP), vectored: acknowledge 16", 30, 0, 52},
		{"level 6 (MFP), whatever the E clock", 30, 3, 52},
		{"level 4 (VBL), E clock in phase: acknowledge 14", 28, 0, 50},
		{"level 4 (VBL), E clock 9 cycles away", 28, 1, 59},
		{"level 2 (HBL), E clock 5 cycles away", 26, 5, 55},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine();
		Place({0x4E71});
		for (int n = 0; n < 256; n++)
			SetVector(n, HANDLER);
		AddressErrorInfo = {0, 0, 1, 0x00012345, 0x00001002, 0x3010};
		AckVector = 0x46;
		m68k_mfp_ack_hook = MfpAck;
		GlobalCpuClock = c.clock;
		TakenVector = c.vector;
		testing::internal::CaptureStderr();
		Run(Take);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(Cycles(), c.cycles);
		EXPECT_EQ(regs.pc, HANDLER);
	}
}

} // namespace
