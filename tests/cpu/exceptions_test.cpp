/*
 * Drives the CPU core's exception processing directly and compares registers, stacked frames,
 * clocks and log text with tables of expected values. Tests mostly call Reset, Configure and Start
 * in that order, then one core entry point such as m68k_exception or m68k_take_interrupt. Reset
 * points the vectors at distinct handler addresses, so regs.pc tells which exception was taken.
 * Frames are read back from emulated memory, or from a recording bank where the order and time of
 * the bus writes matter. The machine is global state, so the fixture saves the CPU state and
 * configuration before a test and puts them back afterwards.
 */
#include "cpu/exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "stmemory.h"
#include "support/capture.h"
#include "support/testdata.h"
#include "tos.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/runloop.h"

namespace {

// Configure turns these into configuration flags. CycleExact implies prefetch as well, since the
// prefetch flag is set for both modes other than Fast.
enum class Mode { Fast, Prefetch, CycleExact };

// Every vector n points at its own handler, so a test sees which one was taken.
uint32_t Handler(int n) { return 0x20000 + 16 * static_cast<uint32_t>(n); }

constexpr uint32_t PC = 0x1000;        // current PC when the exception starts
// Differs from PC, so a frame that stacks the instruction's address can be told from one that
// stacks the current PC.
constexpr uint32_t INSTR_PC = 0x0FFE;  // address of the executing instruction
// Three separate stack tops, far enough apart that A7 alone shows which stack was used.
constexpr uint32_t USP = 0x7000, ISP = 0x8000, MSP = 0x9000;
constexpr uint32_t BUS_ERROR_ADDRESS = 0x400000; // first bank of the bus-error area

uint16_t Word(uint32_t address) { return STMemory_ReadWord(address); }
uint32_t Long(uint32_t address) { return STMemory_ReadLong(address); }

// A frame field: offset from the final A7, 2 or 4 bytes, expected value.
struct Field {
	uint32_t offset;
	int bytes;
	uint32_t value;
};

// Checks the listed fields and nothing else: a row may leave out parts of the frame, and the size
// of the frame is checked separately through A7.
void ExpectFrame(uint32_t sp, const std::vector<Field> &fields, const char *what)
{
	for (const Field &f : fields) {
		const uint32_t got = f.bytes == 4 ? Long(sp + f.offset) : Word(sp + f.offset);
		EXPECT_EQ(got, f.value) << what << ": offset " << f.offset;
	}
}

// A recording stack bank at 0x60000-0x6FFFF: each word write is kept with the
// time it happened (1/256 cycles) and the pending interrupt levels of that
// moment.
struct BusWrite {
	uint32_t address;
	uint32_t value;
	uint64_t time;
	uint32_t pending;
};
std::vector<BusWrite> bus_writes;
// Rec masks just the start of an access, so a long at offset 0xFFFE runs two bytes past 64 KB; the
// four spare bytes take it.
uint8_t record_ram[0x10000 + 4];
// The bank number is the address divided by 64 KB: 0x60000 >> 16 = 6.
constexpr int RECORD_BANK = 0x06;

// GlobalCpuClock counts whole cycles and ce_cycle_counter 1/256 cycles, so the clock is scaled
// before they are added. Six cycles after a reset read as 1536, whichever of the two holds them.
uint64_t Now() { return static_cast<uint64_t>(GlobalCpuClock) * 256 + ce_cycle_counter; }
uint8_t *Rec(uint32_t a) { return record_ram + (a & 0xFFFF); }
uint32_t RecLget(uint32_t a) { return Memory_LoadBE32(Rec(a)); }
uint32_t RecWget(uint32_t a) { return Memory_LoadBE16(Rec(a)); }
uint32_t RecBget(uint32_t a) { return *Rec(a); }
// A long is recorded as one entry with its full value, so the number of entries also tells whether
// the core wrote a frame in words or in longs.
void RecLput(uint32_t a, uint32_t v)
{
	bus_writes.push_back({a, v, Now(), pending_interrupts});
	Memory_StoreBE32(Rec(a), v);
}
void RecWput(uint32_t a, uint32_t v)
{
	bus_writes.push_back({a, v & 0xFFFF, Now(), pending_interrupts});
	Memory_StoreBE16(Rec(a), v);
}
// Byte writes are stored but leave no entry in bus_writes.
void RecBput(uint32_t a, uint32_t v) { *Rec(a) = static_cast<uint8_t>(v); }
uint8_t *RecXlate(uint32_t a) { return Rec(a); }
bool RecCheck(uint32_t, uint32_t) { return true; }
MemoryBank record_bank = {RecLget, RecWget,  RecBget, RecLput,    RecWput, RecBput,     RecXlate, RecCheck, record_ram,
                          "rec",   "Recording", RecLget, RecWget, BANK_RAM, 0xFFFF, 0x60000, 0};

// Fakes of the components involved in exception processing
int halts = 0;
// Stands in for the halt, so that a double fault is counted and control comes back to the test.
bool CountHalt() { ++halts; return true; }
// With -1 the DSP offers no vector, and the acknowledge goes on to ask the MFP.
int fake_dsp_vector = -1;
bool fake_dsp_pending = false;
int fake_mfp_vector = -1;
int mfp_calls = 0;
int FakeDspVector() { return fake_dsp_vector; }
bool FakeDspPending() { return fake_dsp_pending; }
// The count shows whether the MFP was asked at all, which it must not be once the DSP has given a
// vector.
int FakeMfpAck(int)
{
	++mfp_calls;
	return fake_mfp_vector;
}
// Answer shared by FakeTrap2 and FakeOsCall. For the BIOS and XBIOS hooks true means that the call
// was served; for TRAP #2 it means that the return address is to be replaced.
bool hook_result = false;
uint32_t trap2_return_pc = 0;
bool FakeTrap2(uint32_t return_pc)
{
	trap2_return_pc = return_pc;
	return hook_result;
}
bool FakeOsCall() { return hook_result; }

// Holds one emulated machine per test. Tests that loop over modes or rows mostly call Reset again
// on each pass, because clock, pending interrupts, stack contents and recorded writes would
// otherwise carry over.
class Exceptions : public testing::Test {
protected:
	LogStateGuard log_state;
	void SetUp() override
	{
		// The log's warnings (the throttled fault lines) on standard error
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		// Some messages stop after a number of reports, so counts left by an earlier test could
		// silence lines that this one expects. Reset does not do this, which lets a test count
		// messages across several machines.
		Log_ResetThrottles();
		saved_config = current_cpu_config;
		saved_regs = regs;
		saved_flags = regflags;
		saved_ce = ce_table_active;
		saved_pending_count = pending_count;
		saved_handler = pending_handler;
		saved_mask = Config.Log.nExceptionDebugMask;
		saved_dsp = Config.System.nDSPType;
		Reset();
	}
	// A fresh machine: 512 KB of RAM, a vector table, the CPU state cleared.
	void Reset()
	{
		current_cpu_config = CpuConfig{};
		current_cpu_config.address_24bit = 1;
		Memory_InitMap(0x80000, 0, 0xE00000);
		// Replaces one bank of the RAM just mapped, so it has to follow Memory_InitMap. Tests
		// reach it by starting with a stack at 0x61000.
		Memory_MapBanksClass(&record_bank, RECORD_BANK, 1, 0, 0, 0);
		std::memset(AtariMemory, 0, 0x80000);
		std::memset(record_ram, 0, sizeof(record_ram));
		// The second word depends on the low three bits of the vector, so IR and IRC can be
		// checked separately after the refill. Vector 3 has its handler at 0x20030, holding 0x4E71
		// and then 0x4E73.
		for (int n = 0; n < 256; n++) {
			STMemory_WriteLong(4 * n, Handler(n));
			STMemory_WriteWord(Handler(n), 0x4E71);
			STMemory_WriteWord(Handler(n) + 2, 0x4E70 + (n & 7));
		}
		regs = CpuRegFile{};
		// Set after the register file is zeroed, which would wipe it. 256 units make one cycle,
		// the scale the expected times in this file use.
		regs.cycleunit = 256;
		regflags = CpuCondCodes{};
		GlobalCpuClock = 0;
		PendingCpuCycles = 0;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		// So far ahead that no scheduled event falls due. As pending_handler is null too, a test
		// that sets the count to 0 must install its own handler.
		pending_count = 1 << 30;
		pending_handler = nullptr;
		pending_interrupts = 0;
		CpuInInterruptAck = false;
		AddressErrorInfo = AddressErrorRecord{};
		// A nonzero value marks stacking in progress, and a bus or address error taken then counts
		// as a double fault. Left over from one test, it would halt the next.
		exception_stacking = 0;
		bus_error_pc_offset = 0;
		m68k_speed_multiplier = 0;
		Config.Log.nExceptionDebugMask = 0;
		Config.System.nDSPType = DSP_TYPE_NONE;
		m68k_halt_hook = CountHalt;
		halts = 0;
		fake_dsp_vector = -1;
		fake_dsp_pending = false;
		fake_mfp_vector = -1;
		mfp_calls = 0;
		hook_result = false;
		trap2_return_pc = 0;
		bus_writes.clear();
	}
	// The hooks are global function pointers and are cleared here, so that the fakes do not answer
	// for later tests.
	void TearDown() override
	{
		m68k_trap2_hook = nullptr;
		m68k_bios_hook = nullptr;
		m68k_xbios_hook = nullptr;
		m68k_dsp_vector_hook = nullptr;
		m68k_dsp_pending_hook = nullptr;
		m68k_mfp_ack_hook = nullptr;
		m68k_halt_hook = nullptr;
		exception_stacking = 0;
		current_cpu_config = saved_config;
		regs = saved_regs;
		regflags = saved_flags;
		ce_table_active = saved_ce;
		pending_count = saved_pending_count;
		pending_handler = saved_handler;
		pending_interrupts = 0;
		Config.Log.nExceptionDebugMask = saved_mask;
		Config.System.nDSPType = saved_dsp;
		// Comes after the saved configuration is back, so that the access functions match it and
		// not the last mode tested.
		m68k_select_access_funcs();
	}

	// Must follow Reset, which clears the whole configuration. The mmu argument is a model number
	// such as 68030, or 0 to run without an MMU.
	static void Configure(uint32_t model, Mode mode, uint32_t mmu = 0)
	{
		CpuConfig &c = current_cpu_config;
		c.cpu_model = model;
		c.mmu_model = mmu;
		c.cycle_exact = mode == Mode::CycleExact;
		c.memory_cycle_exact = c.cycle_exact;
		c.prefetch = mode != Mode::Fast;
		regs.pc_access_mode = mode == Mode::Fast ? 0 : 1;
		// Stays 0 for the 68040 and 68060 even in CycleExact mode.
		ce_table_active = (mode == Mode::CycleExact && model <= 68030) ? 1 : 0;
		m68k_select_access_funcs();
	}
	// A running CPU: SR split into its parts, A7 the active stack pointer.
	static void Start(uint16_t sr, uint32_t isp = ISP, uint32_t usp = USP)
	{
		regs.sr = sr;
		regs.usp = usp;
		regs.isp = isp;
		regs.msp = MSP;
		// Splits regs.sr into its parts and makes A7 the active stack pointer, so SR and the stack
		// pointers have to be in place before it.
		m68k_unpack_sr();
		regs.pc = PC;
		regs.instr_pc = INSTR_PC;
		// Returns as the opcode in frames whose fault record the core fills itself. The next three
		// values are likewise distinctive, so a frame field shows which register it came from.
		regs.opcode = 0x4E41;
		regs.fslw = 0x01020304;
		regs.mmu_fault_addr = 0x00ABCDEF;
		regs.mmu_ssw = 0x0765;
	}
	// Stands for a data write to the odd address 0x12345 at PC 0x1002 by opcode 0x3010. The order
	// is not_instruction, instruction access, write, fault address, PC, opcode. Vectors 2 and 3
	// build their frames from this record on several models, so it has to be filled before
	// m68k_exception.
	static void PresetFault()
	{
		AddressErrorInfo = {0, 0, 1, 0x00012345, 0x00001002, 0x3010};
	}

	CpuConfig saved_config{};
	CpuRegFile saved_regs{};
	CpuCondCodes saved_flags{};
	uint8_t saved_ce = 0;
	int32_t saved_pending_count = 0;
	CycIntHandler saved_handler = nullptr;
	int saved_mask = 0;
	int saved_dsp = 0;
};

// Frames

TEST_F(Exceptions, FramesOfEveryFormat)
{
	const uint32_t ea = 0x55667788, wb3d = 0x99990000, wb2a = 0x12340000;
	// The word at offset 6 holds the format in its top four bits and the vector times 4 below
	// them: format 2 with vector 5 gives 0x2000 + 0x14 = 0x2014.
	const struct {
		const char *what;
		uint32_t model;
		int format;
		int vector;
		uint32_t size;
		std::vector<Field> fields;
		// Exact text on standard error, empty for a supported format. Since an unsupported format
		// is reported once, it has a single row here; a second one would have to expect no text.
		const char *log;
	} cases[] = {
		{"format 2, divide by zero", 68020, 2, 5, 12,
		 {{0, 2, 0x2700}, {2, 4, 0x00FC0030}, {6, 2, 0x2014}, {8, 4, 0x1234}}, ""},
		{"format 0", 68010, 0, 32, 8, {{0, 2, 0x2700}, {2, 4, 0x00FC0030}, {6, 2, 0x0080}}, ""},
		{"format 1, throwaway", 68020, 1, 26, 8, {{6, 2, 0x1068}}, ""},
		{"format 9, coprocessor mid-instruction", 68030, 9, 11, 20,
		 {{6, 2, 0x902C}, {8, 4, 0x1234}, {12, 4, 0}, {16, 4, 0}}, ""},
		{"format 4, 68060 access fault", 68060, 4, 2, 16, {{6, 2, 0x4008}, {8, 4, 0x1234}, {12, 4, 0x01020304}}, ""},
		{"format 7, 68040 access error", 68040, 7, 2, 60,
		 {{6, 2, 0x7008}, {8, 4, ea},       {12, 2, 0x0765}, {14, 2, 0x85}, {16, 2, 0x86},
		  {18, 2, 0},      {20, 4, 0xABCDEF}, {24, 4, 0xABCDEF}, {28, 4, wb3d}, {32, 4, wb2a},
		  {36, 4, 0},      {40, 4, 0},        {44, 4, 0},        {56, 4, 0}},
		 ""},
		{"format A, 68030 short bus fault", 68030, 0xA, 2, 32,
		 {{6, 2, 0xA008}, {8, 2, 0}, {10, 2, 0x0765}, {12, 4, 0}, {16, 4, 0x1234}}, ""},
		{"format B, 68030 long bus fault", 68030, 0xB, 2, 92,
		 {{6, 2, 0xB008}, {10, 2, 0x0765}, {16, 4, 0x1234}, {44, 4, 0x1234}, {88, 4, 0}}, ""},
		// Formats without a layout are reported once and stack a format 0 frame.
		{"format 4 on a 68040", 68040, 4, 2, 8, {{2, 4, 0x00FC0030}, {6, 2, 0x0008}},
		 "Exception stack frame format 4 not implemented\n"},
		{"format 3", 68020, 3, 2, 8, {{6, 2, 0x0008}}, "Exception stack frame format 3 not implemented\n"},
		{"format 5", 68020, 5, 2, 8, {{6, 2, 0x0008}}, "Unknown exception stack frame format: 5\n"},
		{"format C", 68030, 0xC, 2, 8, {{6, 2, 0x0008}}, "Unknown exception stack frame format: C\n"},
	};
	for (const auto &c : cases) {
		Configure(c.model, Mode::Prefetch);
		// A background other than zero, so that a field expected to be 0 must really have been
		// written. It reaches 4 KB below the starting stack, far more than the largest frame of 92
		// bytes.
		std::memset(AtariMemory + 0xF000, 0xEE, 0x1000);
		regs.sr = 0x2700;
		m68k_areg(7) = 0x10000;
		regs.fslw = 0x01020304;
		regs.mmu_effective_addr = ea;
		regs.mmu_fault_addr = 0xABCDEF;
		regs.wb3_status = 0x85;
		regs.wb2_status = 0x86;
		regs.wb3_data = wb3d;
		regs.wb2_address = wb2a;
		testing::internal::CaptureStderr();
		// The first argument lands at offset 8 in formats 2, 4 and 9 and at 16 in formats A and B;
		// format 7 has the effective address at offset 8 instead. The second is the stacked PC,
		// the third the status word of the fault formats.
		m68k_push_exception_frame(0x1234, 0x00FC0030, 0x0765, c.vector, c.format);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
		EXPECT_EQ(m68k_areg(7), 0x10000 - c.size) << c.what;
		ExpectFrame(m68k_areg(7), c.fields, c.what);
		// Stacking the frame uses up the writeback statuses: 0x85 and 0x86 must be in the frame
		// while the registers already read 0, so they are stored before they are cleared.
		if (c.format == 7) {
			EXPECT_EQ(regs.wb3_status, 0) << "WB3S reads 0 after stacking";
			EXPECT_EQ(regs.wb2_status, 0) << "WB2S reads 0 after stacking";
		}
	}
}

TEST_F(Exceptions, UnsupportedFormatIsReportedOnce)
{
	Configure(68020, Mode::Prefetch);
	m68k_areg(7) = 0x10000;
	testing::internal::CaptureStderr();
	m68k_push_exception_frame(0, 0x2000, 0, 4, 6);
	m68k_push_exception_frame(0, 0x2000, 0, 4, 6);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown exception stack frame format: 6\n");
	// The message is dropped the second time but the frame is not: two format 0 frames of 8 bytes
	// make 16.
	EXPECT_EQ(m68k_areg(7), 0x10000u - 16);
}

// Pushes two frames in a row, so the second must start at the A7 the first one left: 0x10000 - 12
// = 0xFFF4, then 0xFFF4 - 8 = 0xFFEC.
TEST_F(Exceptions, ShortFormatPushes)
{
	Configure(68010, Mode::Prefetch);
	regs.sr = 0x2000;
	m68k_areg(7) = 0x10000;
	m68k_push_frame_format2(0x0FFE, 0x1000, 5);
	EXPECT_EQ(m68k_areg(7), 0xFFF4u);
	ExpectFrame(0xFFF4, {{0, 2, 0x2000}, {2, 4, 0x1000}, {6, 2, 0x2014}, {8, 4, 0x0FFE}}, "format 2");
	m68k_push_frame_format0(0x1000, 32);
	EXPECT_EQ(m68k_areg(7), 0xFFECu);
	ExpectFrame(0xFFEC, {{0, 2, 0x2000}, {2, 4, 0x1000}, {6, 2, 0x0080}}, "format 0");
}

// Interrupt acknowledge

TEST_F(Exceptions, InterruptAcknowledge)
{
	const struct {
		const char *what;
		int vector;
		Mode mode;
		bool dsp_enabled;
		int dsp_vector;
		bool dsp_pending;
		int mfp_vector;
		// Sets the phase of the E clock, which has a period of 10 cycles. In the fast level 4 row,
		// 12 cycles lead from 1000 to 1012, the next multiple of 10 is 8 away, and 8 + 12 more
		// make the 20. From 1005 the wait is 3 and the second part comes to 16. The cycle-exact
		// row waits from 1004 itself, hence 6.
		int64_t clock;
		// Bit n stands for level n, so 0x14 is levels 2 and 4. The acknowledge clears the bit of
		// its own level, except when the DSP still has a request, when the MFP gives no vector, or
		// for level 5 here.
		uint32_t pending_before, pending_after;
		int result;
		int advance;       // cycles charged to the clock and the scheduler
		// In 1/256 cycles: 1024 is 4 cycles that cycle-exact mode puts on this counter and not on
		// GlobalCpuClock. For the level 6 MFP row they complete the 12 of the clock to 16.
		uint32_t ce_after; // cycle-exact counter afterwards
		int mfp_calls;
	} cases[] = {
		{"DSP vector first", 30, Mode::Prefetch, true, 0x40, false, 0x46, 1000, 0x40, 0x00, 0x40, 0, 0, 0},
		{"DSP still pending keeps level 6", 30, Mode::Prefetch, true, 0x40, true, 0x46, 1000, 0x40, 0x40, 0x40, 0,
		 0, 0},
		{"DSP disabled: MFP asked", 30, Mode::Prefetch, false, 0x40, false, 0x46, 1000, 0x40, 0x00, 0x46, 24, 0, 1},
		{"no DSP vector: MFP", 30, Mode::Prefetch, true, -1, false, 0x46, 1000, 0x40, 0x00, 0x46, 24, 0, 1},
		{"MFP gives none", 30, Mode::Prefetch, true, -1, false, -1, 1000, 0x40, 0x40, -1, 24, 0, 1},
		{"level 4, E clock 8", 28, Mode::Fast, false, -1, false, -1, 1000, 0x14, 0x04, 28, 12 + 20, 0, 0},
		{"level 2, E clock 3", 26, Mode::Fast, false, -1, false, -1, 1005, 0x14, 0x10, 26, 12 + 16, 0, 0},
		{"level 5: nothing", 29, Mode::Fast, false, -1, false, -1, 1000, 0x20, 0x20, 29, 0, 0, 0},
		{"cycle-exact level 4, E clock 6", 28, Mode::CycleExact, false, -1, false, -1, 1004, 0x10, 0x00, 28, 16, 1024, 0},
		{"cycle-exact level 6 from the MFP", 30, Mode::CycleExact, false, -1, false, 0x46, 1000, 0x40, 0x00, 0x46, 12,
		 1024, 1},
		{"cycle-exact level 6 from the DSP", 30, Mode::CycleExact, true, 0x41, false, -1, 1000, 0x40, 0x00, 0x41, 0,
		 1024, 0},
	};
	for (const auto &c : cases) {
		Configure(68000, c.mode);
		Config.System.nDSPType = c.dsp_enabled ? DSP_TYPE_EMU : DSP_TYPE_NONE;
		m68k_dsp_vector_hook = FakeDspVector;
		m68k_dsp_pending_hook = FakeDspPending;
		m68k_mfp_ack_hook = FakeMfpAck;
		fake_dsp_vector = c.dsp_vector;
		fake_dsp_pending = c.dsp_pending;
		fake_mfp_vector = c.mfp_vector;
		mfp_calls = 0;
		GlobalCpuClock = c.clock;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		pending_count = 1 << 30;
		pending_interrupts = c.pending_before;
		EXPECT_EQ(m68k_interrupt_ack(c.vector), c.result) << c.what;
		EXPECT_EQ(pending_interrupts, c.pending_after) << c.what;
		EXPECT_EQ(GlobalCpuClock - c.clock, c.advance) << c.what;
		// The scheduler counts down in its own unit, a fixed number per CPU cycle, and must be
		// charged for the same cycles as the clock.
		EXPECT_EQ(pending_count, (1 << 30) - c.advance * CYCINT_UNITS_PER_CPU_CYCLE) << c.what;
		EXPECT_EQ(ce_cycle_counter, c.ce_after) << c.what;
		EXPECT_EQ(mfp_calls, c.mfp_calls) << c.what;
	}
}

// File scope, because the event handler takes no arguments and has no other way to report back.
bool ack_seen_during_event = false;
// Samples the flag at the moment the scheduler runs the event, then moves the next event far ahead
// so that it is not due again at once.
void EventDuringAck()
{
	ack_seen_during_event = CpuInInterruptAck;
	pending_count = 1 << 30;
}

TEST_F(Exceptions, EventsDueDuringTheAcknowledgeSeeIt)
{
	Configure(68000, Mode::Fast);
	// Makes the event due as soon as the acknowledge advances the clock. Level 4 is used because
	// its acknowledge takes time; that of level 5 charges nothing and would not let the event run.
	pending_count = 0;
	pending_handler = EventDuringAck;
	ack_seen_during_event = false;
	pending_interrupts = 0x10;
	m68k_interrupt_ack(28);
	EXPECT_TRUE(ack_seen_during_event);
	EXPECT_FALSE(CpuInInterruptAck);
}

// Exception sequences

TEST_F(Exceptions, FramesOfEachModel)
{
	// The format depends on model, vector and MMU. The 68000 stacks SR and PC in 6 bytes with no
	// format word, and 14 bytes for bus and address errors; from the 68010 on the word at offset 6
	// names the format. Rows with SR 0x0000 start in user mode and so also cover the switch to the
	// supervisor stack.
	const struct {
		const char *what;
		uint32_t model;
		Mode mode;
		uint32_t mmu;
		int vector;
		uint16_t sr;
		uint32_t size;
		std::vector<Field> fields;
	} cases[] = {
		{"68000 TRAP #1", 68000, Mode::Prefetch, 0, 33, 0x0000, 6, {{0, 2, 0x0000}, {2, 4, PC}}},
		{"68000 cycle-exact TRAP #1", 68000, Mode::CycleExact, 0, 33, 0x0000, 6, {{0, 2, 0x0000}, {2, 4, PC}}},
		{"68000 cycle-exact privilege violation", 68000, Mode::CycleExact, 0, 8, 0x0000, 6, {{2, 4, PC}}},
		{"68010 TRAP #1: format 0", 68010, Mode::Prefetch, 0, 33, 0x0000, 8,
		 {{0, 2, 0x0000}, {2, 4, PC}, {6, 2, 0x0084}}},
		{"68010 cycle-exact privilege violation", 68010, Mode::CycleExact, 0, 8, 0x0000, 8,
		 {{2, 4, PC}, {6, 2, 0x0020}}},
		// The 68010 has no format 2: its RTE takes back only formats 0 and 8.
		{"68010 divide by zero: format 0", 68010, Mode::Prefetch, 0, 5, 0x0000, 8, {{2, 4, PC}, {6, 2, 0x0014}}},
		{"68020 trace: format 2", 68020, Mode::Prefetch, 0, 9, 0x2000, 12,
		 {{0, 2, 0x2000}, {6, 2, 0x2024}, {8, 4, INSTR_PC}}},
		{"68040 illegal: format 0", 68040, Mode::Fast, 0, 4, 0x2000, 8, {{6, 2, 0x0010}}},
		{"68030 MMU CHK: format 2", 68030, Mode::Prefetch, 68030, 6, 0x2000, 12, {{6, 2, 0x2018}, {8, 4, INSTR_PC}}},
		{"68040 MMU TRAP: format 0", 68040, Mode::Prefetch, 68040, 32, 0x0000, 8, {{2, 4, PC}, {6, 2, 0x0080}}},
		{"68060 MMU unimplemented: the instruction PC", 68060, Mode::Prefetch, 68060, 61, 0x2000, 8,
		 {{2, 4, INSTR_PC}, {6, 2, 0x00F4}}},
		// Group 0, from the fault record (a write to 0x12345 at PC 0x1002)
		{"68000 address error: group-0 frame", 68000, Mode::Prefetch, 0, 3, 0x2700, 14,
		 {{0, 2, 0x3005}, {2, 4, 0x12345}, {6, 2, 0x3010}, {8, 2, 0x2700}, {10, 4, 0x1002}}},
		{"68000 cycle-exact address error: group-0 frame", 68000, Mode::CycleExact, 0, 3, 0x2700, 14,
		 {{0, 2, 0x3005}, {2, 4, 0x12345}, {6, 2, 0x3010}, {8, 2, 0x2700}, {10, 4, 0x1002}}},
		// The 68010's format 8: the fault's PC, the SSW (a supervisor data
		// write), the fault address, and where RTE goes on: a bus error at
		// the PC the run loop left, an address error at the PC stacked.
		{"68010 bus error: format 8", 68010, Mode::Prefetch, 0, 2, 0x2700, 58,
		 {{0, 2, 0x2700}, {2, 4, 0x1002}, {6, 2, 0x8008}, {8, 2, 0x0005}, {10, 4, 0x12345}, {28, 4, PC}}},
		{"68010 cycle-exact address error: format 8", 68010, Mode::CycleExact, 0, 3, 0x2700, 58,
		 {{0, 2, 0x2700}, {2, 4, 0x1002}, {6, 2, 0x800C}, {8, 2, 0x0005}, {10, 4, 0x12345}, {28, 4, 0x1002}}},
		// Without its MMU too the 68040 stacks the status its bus error recorded.
		{"68040 bus error: format 7", 68040, Mode::Prefetch, 0, 2, 0x2700, 60,
		 {{0, 2, 0x2700}, {2, 4, INSTR_PC}, {6, 2, 0x7008}, {8, 4, 0x1002}, {12, 2, 0x0765}, {20, 4, 0x12345}}},
		{"68040 address error: format 2", 68040, Mode::Prefetch, 0, 3, 0x2700, 12,
		 {{2, 4, PC}, {6, 2, 0x200C}, {8, 4, 0x12345}}},
		{"68060 MMU bus error: format 4", 68060, Mode::Prefetch, 68060, 2, 0x2700, 16,
		 {{2, 4, PC}, {6, 2, 0x4008}, {8, 4, 0xABCDEF}, {12, 4, 0x01020304}}},
		{"68030 MMU address error: format A", 68030, Mode::Prefetch, 68030, 3, 0x2700, 32,
		 {{6, 2, 0xA00C}, {10, 2, 0x0066}, {16, 4, 0x12345}}},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, c.mode, c.mmu);
		Start(c.sr);
		// Set for all rows, though it matters only to vectors 2 and 3.
		PresetFault();
		testing::internal::CaptureStderr();
		m68k_exception(c.vector);
		testing::internal::GetCapturedStderr();
		// Measured from ISP even for rows that start in user mode, since the frame belongs on the
		// supervisor stack.
		EXPECT_EQ(m68k_areg(7), ISP - c.size) << c.what;
		ExpectFrame(m68k_areg(7), c.fields, c.what);
		EXPECT_EQ(regs.pc, Handler(c.vector)) << c.what;
		EXPECT_EQ(regs.instr_pc, Handler(c.vector)) << c.what;
		EXPECT_EQ(regs.s, 1) << c.what;
		EXPECT_EQ(regs.exception_number, 0) << c.what;
		EXPECT_EQ(exception_stacking, 0) << c.what;
		// After a start in user mode, the user stack pointer must have been kept and nothing
		// pushed on that stack.
		if (!(c.sr & 0x2000)) {
			EXPECT_EQ(regs.usp, USP) << c.what;
		}
		if (c.mode != Mode::Fast && c.model <= 68010) {
			EXPECT_EQ(regs.ir, 0x4E71) << c.what << ": pipeline refilled at the handler";
			// The second word of the handler, so IRC must have been read from two bytes on: vector
			// 33 gives 0x4E71, vector 3 gives 0x4E73.
			EXPECT_EQ(regs.irc, 0x4E70 + (c.vector & 7)) << c.what;
		}
	}
}

TEST_F(Exceptions, Group0StatusWordCarriesTheAccess)
{
	// The status word keeps the top eleven bits of the opcode, 0x3010 & 0xFFE0 = 0x3000, and adds
	// 0x10 for a read, 0x08 for a fault during exception processing and the function code in the
	// low three bits. A supervisor data read is 0x3000 + 0x10 + 5 = 0x3015. In the last row the
	// function code is 5 although SR says user mode.
	const struct {
		uint16_t sr;
		uint8_t not_instruction, instruction, write;
		uint16_t status;
	} cases[] = {
		{0x2700, 0, 0, 0, 0x3015}, // supervisor data read
		{0x0000, 0, 0, 1, 0x3001}, // user data write
		{0x0000, 0, 1, 0, 0x3012}, // user program read
		{0x2000, 0, 1, 1, 0x3006}, // supervisor program write
		{0x0000, 1, 0, 1, 0x300D}, // during exception processing: supervisor, I/N set
	};
	for (Mode mode : {Mode::Prefetch, Mode::CycleExact}) {
		for (const auto &c : cases) {
			Reset();
			Configure(68000, mode);
			Start(c.sr);
			AddressErrorInfo = {c.not_instruction, c.instruction, c.write, 0x00012345, 0x1002, 0x3010};
			testing::internal::CaptureStderr();
			m68k_exception(2);
			EXPECT_EQ(testing::internal::GetCapturedStderr(),
			          "Bus Error at address $12345, PC=$1000 addr_e3=1002 op_e3=3010\n");
			// The status word is the lowest of the 14 bytes stacked below ISP.
			EXPECT_EQ(Word(ISP - 14), c.status) << "SR " << c.sr << " write " << int(c.write);
		}
	}
}

// The TOS ROM probes the blitter at 0xFF8A00 with its bus-error handler in
// place: that one fault is taken without the message.
TEST_F(Exceptions, RomProbeOfTheBlitterIsQuiet)
{
	// The fixture does not save the ROM's place and size, so the test puts them back itself.
	const uint32_t saved_address = TosImageAddress, saved_size = TosImageSize;
	const struct {
		uint32_t rom_start, fault;
		bool printed;
	} cases[] = {
		{0x0000, 0xFF8A00, false}, // the PC ($1000) in the ROM
		{0x0000, 0xFF8A02, true},  // another address
		{0x2000, 0xFF8A00, true},  // the PC outside the ROM
	};
	for (const auto &c : cases) {
		Reset();
		Configure(68000, Mode::CycleExact);
		Start(0x2700);
		TosImageAddress = c.rom_start;
		TosImageSize = 0x1000;
		AddressErrorInfo = {0, 0, 0, c.fault, 0x1002, 0x3010};
		testing::internal::CaptureStderr();
		m68k_exception(2);
		EXPECT_EQ(!testing::internal::GetCapturedStderr().empty(), c.printed) << std::hex << c.fault;
		// Vector 2 is the long at address 8, read here as two words. It shows that silence
		// concerns the message alone and the fault is still processed.
		EXPECT_EQ(m68k_getpc(), Word(0x08) * 0x10000u + Word(0x0A)) << "the exception is taken";
	}
	TosImageAddress = saved_address;
	TosImageSize = saved_size;
}

TEST_F(Exceptions, CycleExactGroup0WriteOrder)
{
	Configure(68000, Mode::CycleExact);
	// A stack in the recording bank, so that each word of the frame is kept in the order written.
	Start(0x2700, 0x61000);
	PresetFault();
	testing::internal::CaptureStderr();
	m68k_exception(3);
	testing::internal::GetCapturedStderr();
	const uint32_t sp = 0x61000 - 14;
	// The order is neither ascending nor descending: PC low word, SR, PC high word, opcode, fault
	// address low word, status word, fault address high word. For 0x12345 this puts 0x2345 at sp +
	// 4 before the status word and 0x0001 at sp + 2 after it.
	const std::vector<std::pair<uint32_t, uint32_t>> expected = {
		{sp + 12, 0x1002}, {sp + 8, 0x2700}, {sp + 10, 0x0000}, {sp + 6, 0x3010},
		{sp + 4, 0x2345},  {sp + 0, 0x3005}, {sp + 2, 0x0001},
	};
	// Stops the test on a wrong count, as the loop below would otherwise index past the end of
	// bus_writes.
	ASSERT_EQ(bus_writes.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(bus_writes[i].address, expected[i].first) << "write " << i;
		EXPECT_EQ(bus_writes[i].value, expected[i].second) << "write " << i;
	}
	EXPECT_EQ(regs.pc, Handler(3));
}

// Follows the three stack writes of a 68000 interrupt frame. The recorded pending levels place the
// acknowledge: bit 4 is still set at the first write and clear at the second, so it falls between
// the PC low word and SR.
TEST_F(Exceptions, CycleExactInterruptStacksThePcLowWordBeforeTheAcknowledge)
{
	Configure(68000, Mode::CycleExact);
	Start(0x2000, 0x61000);
	pending_interrupts = 0x10;
	m68k_take_interrupt(4);
	ASSERT_EQ(bus_writes.size(), 3u);
	EXPECT_EQ(bus_writes[0].address, 0x61000u - 2);
	EXPECT_EQ(bus_writes[0].value, PC & 0xFFFF);
	EXPECT_EQ(bus_writes[0].time, 6u * 256) << "6 cycles before the first stack write";
	EXPECT_EQ(bus_writes[0].pending, 0x10u) << "level 4 still pending: not yet acknowledged";
	EXPECT_EQ(bus_writes[1].address, 0x61000u - 6);
	EXPECT_EQ(bus_writes[1].value, 0x2000u);
	EXPECT_EQ(bus_writes[1].pending, 0u);
	EXPECT_EQ(bus_writes[2].address, 0x61000u - 4);
	EXPECT_EQ(bus_writes[2].value, PC >> 16);
	EXPECT_EQ(regs.pc, Handler(28));
	EXPECT_EQ(regs.imask, 4);
	// No level is left pending, which is recorded as -1.
	EXPECT_EQ(regs.ipl_sampled, -1);
}

// With the M bit set, a 68020 interrupt stacks twice: a format 0 frame on the master stack, then,
// with M cleared, a format 1 frame on the interrupt stack, where A7 ends up. Both carry the old SR
// 0x3000 and differ in the format bits: vector 29 gives 0x0074 and 0x1074.
TEST_F(Exceptions, InterruptWithMasterBitOn68020)
{
	Configure(68020, Mode::Prefetch);
	Start(0x3000);
	m68k_areg(7) = MSP;
	m68k_take_interrupt(5);
	ExpectFrame(MSP - 8, {{0, 2, 0x3000}, {2, 4, PC}, {6, 2, 0x0074}}, "master stack, format 0");
	ExpectFrame(ISP - 8, {{0, 2, 0x3000}, {2, 4, PC}, {6, 2, 0x1074}}, "interrupt stack, throwaway");
	EXPECT_EQ(regs.m, 0);
	EXPECT_EQ(regs.msp, MSP - 8);
	EXPECT_EQ(m68k_areg(7), ISP - 8);
	EXPECT_EQ(regs.imask, 5);
	EXPECT_EQ(regs.pc, Handler(29));
}

TEST_F(Exceptions, DoubleFaultsHalt)
{
	const struct {
		const char *what;
		uint32_t model;
		Mode mode;
		uint32_t mmu;
		int vector;
		// Initial value of exception_stacking; -1 makes the exception look as if it came up while
		// another bus or address error was being stacked.
		int marker;
		uint32_t isp;
		// Puts the odd handler address 0x3001 in the vector under test. For vectors 2 and 3 this
		// halts the CPU, while for a trap it would be one more address error.
		bool odd_vector;
	} cases[] = {
		{"group 0 while group 0 is stacked", 68000, Mode::CycleExact, 0, 3, -1, ISP, false},
		{"group 0 while group 0 is stacked", 68000, Mode::Prefetch, 0, 2, -1, ISP, false},
		{"odd stack in group 0", 68000, Mode::CycleExact, 0, 2, 0, ISP + 1, false},
		{"odd stack in group 0", 68010, Mode::Prefetch, 0, 3, 0, ISP + 1, false},
		{"odd bus-error vector", 68000, Mode::CycleExact, 0, 2, 0, ISP, true},
		{"odd bus-error vector", 68020, Mode::Prefetch, 0, 2, 0, ISP, true},
		{"odd bus-error vector", 68040, Mode::Prefetch, 68040, 2, 0, ISP, true},
		{"odd address-error vector", 68030, Mode::Prefetch, 68030, 3, 0, ISP, true},
		// A trap on an odd stack is an address error, which finds the same stack.
		{"trap on an odd stack", 68000, Mode::CycleExact, 0, 32, 0, ISP + 1, false},
		{"trap on an odd stack", 68000, Mode::Prefetch, 0, 32, 0, ISP + 1, false},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, c.mode, c.mmu);
		Start(0x2700, c.isp);
		PresetFault();
		exception_stacking = c.marker;
		if (c.odd_vector)
			STMemory_WriteLong(4 * c.vector, 0x3001);
		testing::internal::CaptureStderr();
		m68k_exception(c.vector);
		const std::string log = testing::internal::GetCapturedStderr();
		// Exactly one halt: the failed exception must not be tried again and counted twice.
		EXPECT_EQ(halts, 1) << c.what << " " << c.model;
		EXPECT_NE(log.find("CPU halted: double fault"), std::string::npos) << c.what;
		EXPECT_EQ(exception_stacking, 0) << c.what << ": a later fault is not a double fault";
		EXPECT_EQ(regs.pc, PC) << c.what;
		// Rows with an odd vector are left out, because A7 is expected to stay put only where the
		// fault comes before any stacking.
		if (!c.odd_vector) {
			EXPECT_EQ(m68k_areg(7), c.isp) << c.what << ": nothing stacked";
		}
	}
}

// The trap has stacked its frame by the time its vector turns out odd, so two frames lie on the
// stack: 6 bytes for the trap and 14 for the address error, 20 below ISP.
TEST_F(Exceptions, OddVectorIsAnAddressError)
{
	for (Mode mode : {Mode::Prefetch, Mode::CycleExact}) {
		Reset();
		Configure(68000, mode);
		Start(0x2700);
		STMemory_WriteLong(4 * 32, 0x2001);
		testing::internal::CaptureStderr();
		m68k_exception(32);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(regs.pc, Handler(3));
		EXPECT_EQ(AddressErrorInfo.fault_e3, 0x2001u);
		// The fault is recorded as a write during exception processing, which leaves the read bit
		// clear and sets 0x08 in the status word.
		EXPECT_EQ(AddressErrorInfo.write, 1);
		EXPECT_EQ(AddressErrorInfo.not_instruction, 1);
		EXPECT_EQ(AddressErrorInfo.instruction_access, 0);
		EXPECT_EQ(m68k_areg(7), ISP - 6 - 14);
		// The status word is the opcode 0x4E41 without its low five bits, 0x4E40, plus 0x08 and
		// function code 5: 0x4E4D.
		ExpectFrame(ISP - 20, {{0, 2, 0x4E4D}, {2, 4, 0x2001}, {6, 2, 0x4E41}, {10, 4, PC}}, "group-0 frame");
		EXPECT_EQ(halts, 0);
	}
}

TEST_F(Exceptions, TraceCheckAfterAnException)
{
	// The trace goes on only with T1 set, T0 clear and a vector raised by an instruction, here 5,
	// 7, 32 and 47. Illegal instruction (4) and interrupt (28) drop it.
	const struct {
		int vector;
		uint8_t t1, t0;
		bool trace_follows;
	} cases[] = {
		{32, 1, 0, true},  {47, 1, 0, true}, {5, 1, 0, true},   {7, 1, 0, true}, {28, 1, 0, false},
		{4, 1, 0, false},  {32, 1, 1, false}, {32, 0, 1, false}, {32, 0, 0, false},
	};
	for (const auto &c : cases) {
		regs.t1 = c.t1;
		regs.t0 = c.t0;
		// SPCFLAG_DOTRACE is set beforehand, so rows without a trace prove that it is taken away.
		// SPCFLAG_BRK has nothing to do with tracing and must survive.
		regs.SpecialFlags = SPCFLAG_TRACE | SPCFLAG_DOTRACE | SPCFLAG_BRK;
		m68k_exception_trace_check(c.vector);
		EXPECT_EQ((regs.SpecialFlags & SPCFLAG_DOTRACE) != 0, c.trace_follows) << "vector " << c.vector;
		EXPECT_EQ(regs.SpecialFlags & ~SPCFLAG_DOTRACE, SPCFLAG_BRK);
		EXPECT_EQ(regs.t1, 0);
		EXPECT_EQ(regs.t0, 0);
	}
}

TEST_F(Exceptions, TracedTrapIsTracedBeforeItsHandler)
{
	Configure(68000, Mode::CycleExact);
	// 0xA000 is T1 plus supervisor mode. SR has to be stacked before T1 is cleared, or returning
	// from the trap would end the tracing.
	Start(0xA000);
	m68k_exception(32);
	EXPECT_EQ(Word(ISP - 6), 0xA000) << "the stacked SR keeps T1";
	EXPECT_NE(regs.SpecialFlags & SPCFLAG_DOTRACE, 0u);
	EXPECT_EQ(regs.t1, 0);
	EXPECT_EQ(regs.pc, Handler(32));
}

TEST_F(Exceptions, OperatingSystemTraps)
{
	// Selects the one hook a row installs; the other two are null, so a hook must not be consulted
	// for another trap's vector.
	enum Hook { Trap2, Bios, Xbios };
	const struct {
		const char *what;
		int vector;
		Hook hook;
		bool result;
		bool taken;
		// PC on the exception frame, unused where the call is served without an exception.
		uint32_t stacked_pc;
	} cases[] = {
		{"BIOS served", 45, Bios, true, false, 0},
		{"BIOS declined", 45, Bios, false, true, PC},
		{"XBIOS served", 46, Xbios, true, false, 0},
		{"XBIOS hook does not serve TRAP #13", 45, Xbios, true, true, PC},
		{"VDI redirected", 34, Trap2, true, true, 0xFA0028},
		{"VDI not redirected", 34, Trap2, false, true, PC},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(68000, Mode::Prefetch);
		Start(0x0000);
		// Recognisable words at the PC, to show the refill of IR and IRC when a served call
		// returns without entering a handler.
		STMemory_WriteWord(PC, 0x1234);
		STMemory_WriteWord(PC + 2, 0x5678);
		m68k_trap2_hook = c.hook == Trap2 ? FakeTrap2 : nullptr;
		m68k_bios_hook = c.hook == Bios ? FakeOsCall : nullptr;
		m68k_xbios_hook = c.hook == Xbios ? FakeOsCall : nullptr;
		hook_result = c.result;
		m68k_exception(c.vector);
		EXPECT_EQ(regs.exception_number, 0) << c.what;
		// A served call must look like a completed instruction: still user mode, A7 still the user
		// stack, and execution going on at PC.
		if (!c.taken) {
			EXPECT_EQ(regs.s, 0) << c.what;
			EXPECT_EQ(m68k_areg(7), USP) << c.what;
			EXPECT_EQ(regs.pc, PC) << c.what;
			EXPECT_EQ(regs.ir, 0x1234) << c.what << ": prefetch refilled at the PC";
			EXPECT_EQ(regs.irc, 0x5678) << c.what;
			continue;
		}
		EXPECT_EQ(regs.pc, Handler(c.vector)) << c.what;
		// The 68000 frame is SR at ISP - 6 and PC at ISP - 4. A redirected VDI call is still
		// taken, but returns to 0xFA0028 in place of PC.
		EXPECT_EQ(Long(ISP - 4), c.stacked_pc) << c.what;
		if (c.hook == Trap2) {
			// The hook is handed the real return address, which is no longer on the stack once it
			// has been replaced.
			EXPECT_EQ(trap2_return_pc, PC) << c.what;
		}
	}
}

// Illegal and unimplemented instructions

TEST_F(Exceptions, IllegalAndUnimplementedInstructions)
{
	// Opcodes starting with A go to vector 10, those starting with F to vector 11, and the rest to
	// vector 4. 0x0108 through the unimplemented handler goes to 61 on the 68060 but to 4 on the
	// 68040.
	const struct {
		uint32_t opcode;
		uint32_t model;
		bool unimplemented_handler;
		int vector;
	} cases[] = {
		{0x4AFC, 68000, false, 4},  {0xA000, 68000, false, 10}, {0xAFFF, 68030, false, 10},
		{0xF200, 68000, false, 11}, {0x0108, 68060, true, 61},  {0xF800, 68060, true, 11},
		{0x0108, 68040, true, 4},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, Mode::Prefetch);
		Start(0x2000);
		// Read before the handler runs, because taking the exception moves regs.instr_pc to the
		// new handler.
		const uint32_t instruction = regs.instr_pc;
		testing::internal::CaptureStderr();
		const uint32_t cycles = c.unimplemented_handler ? m68k_handler_unimplemented_060(c.opcode)
		                                                : m68k_handler_illegal(c.opcode);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(cycles, 4u * 256) << "handler result in cycles x 256";
		EXPECT_EQ(regs.pc, Handler(c.vector)) << std::hex << c.opcode;
		if (c.vector == 61) { // the emulation handler finds the instruction
			// The PC lies 2 bytes above A7, after SR. Here it must be the address of the
			// instruction and not that of the next one.
			EXPECT_EQ(get_long(regs.regs[15] + 2), instruction);
		}
	}
}

TEST_F(Exceptions, InstructionMessagesStopAfterTwenty)
{
	const struct {
		uint32_t model;
		bool unimplemented;
		const char *line;    // the message of this setup
		const char *summary; // the line after the twentieth
	} cases[] = {
		{68000, false, "Illegal instruction: 4afc at 00001000 -> 00020040\n",
		 "Illegal instruction lines: further reports suppressed until the next reset.\n"},
		{68060, true, "68060 unimplemented opcode 0108, PC=00000ffe\n",
		 "68060 unimplemented opcode lines: further reports suppressed until the next reset.\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line);
		// Takes one exception on a fresh machine and returns what it printed. Reset leaves the
		// message counts alone, so successive calls add up to the limit.
		const auto take = [this, &c] {
			Reset();
			Configure(c.model, Mode::Prefetch);
			Start(0x2000);
			testing::internal::CaptureStderr();
			if (c.unimplemented)
				m68k_handler_unimplemented_060(0x0108);
			else
				m68k_handler_illegal(0x4AFC);
			return testing::internal::GetCapturedStderr();
		};
		// Both rows start counting from zero, whatever the row before has used up.
		Log_ResetThrottles(); // as the machine's reset does
		for (int i = 0; i < 19; i++)
			EXPECT_EQ(take(), c.line) << i;
		// The twentieth message is still printed in full, with the summary right after it in the
		// same output.
		EXPECT_EQ(take(), std::string(c.line) + c.summary) << "the twentieth and the summary";
		EXPECT_EQ(take(), "") << "the 21st is taken silently";
		Log_ResetThrottles();
		EXPECT_EQ(take(), c.line) << "counted again after a reset";
	}
}

// Address errors

TEST_F(Exceptions, AddressErrorEntriesFillTheRecord)
{
	enum Entry { Read, Write, Fetch, Explicit };
	const struct {
		Entry entry;
		uint32_t model;
		// Passed on by the Explicit entry alone. M68K_CURRENT_PC asks for the core's own choice,
		// PC + 2 for an instruction access; a real address such as 0x4000 is taken over on the
		// 68010 but not on the 68030, which records the instruction's address.
		uint32_t pc_argument;
		uint8_t write, instruction;
		// The address asked for is 0x1235 throughout; with bit 0 cleared it is recorded as 0x1234.
		uint32_t fault, addr;
	} cases[] = {
		{Read, 68000, 0, 0, 0, 0x1235, PC},
		{Write, 68000, 0, 1, 0, 0x1235, PC},
		{Fetch, 68000, 0, 0, 1, 0x1235, PC + 2},
		{Explicit, 68000, M68K_CURRENT_PC, 1, 1, 0x1235, PC + 2},
		{Explicit, 68010, 0x4000, 0, 1, 0x1235, 0x4000},
		{Read, 68020, 0, 0, 0, 0x1235, INSTR_PC},
		{Explicit, 68030, 0x4000, 1, 0, 0x1235, INSTR_PC},
		{Write, 68040, 0, 1, 0, 0x1234, INSTR_PC}, // bit 0 cleared from the 68040 on
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, Mode::Prefetch);
		Start(0x2000);
		testing::internal::CaptureStderr();
		switch (c.entry) {
		case Read: m68k_address_error_on_read(0x3210, 0x1235); break;
		case Write: m68k_address_error_on_write(0x3210, 0x1235); break;
		case Fetch: m68k_address_error_on_fetch(0x3210, 0x1235); break;
		case Explicit: m68k_address_error(0x3210, 0x1235, c.write, c.instruction, c.pc_argument); break;
		}
		testing::internal::GetCapturedStderr();
		const AddressErrorRecord &e = AddressErrorInfo;
		EXPECT_EQ(e.not_instruction, 0) << c.entry << " " << c.model;
		EXPECT_EQ(e.write, c.write) << c.entry << " " << c.model;
		EXPECT_EQ(e.instruction_access, c.instruction) << c.entry << " " << c.model;
		EXPECT_EQ(e.fault_e3, c.fault) << c.entry << " " << c.model;
		EXPECT_EQ(e.addr_e3, c.addr) << c.entry << " " << c.model;
		EXPECT_EQ(e.op_e3, 0x3210) << c.entry << " " << c.model;
		// The entry takes the exception before it returns, so the record and the new PC can be
		// checked together.
		EXPECT_EQ(regs.pc, Handler(3)) << c.entry << " " << c.model;
	}
}

TEST_F(Exceptions, UninitialisedVectorIsReported)
{
	Configure(68000, Mode::Prefetch);
	Start(0x2000);
	STMemory_WriteLong(4 * 40, 0);
	// Reset sets the mask to 0, so the test asks for this report itself.
	Config.Log.nExceptionDebugMask = EXCEPT_NOHANDLER;
	testing::internal::CaptureStderr();
	m68k_exception(40);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Uninitialized exception handler #40!\n");
	EXPECT_EQ(regs.pc, 0u) << "processing goes on at address 0";
}

TEST_F(Exceptions, TraceLinesOfTheSequences)
{
	// Compares the trace lines of two exception sequences, cycle-exact 68000 and prefetch 68010.
	// The second also prints the vector offset in hex, 32 * 4 = 0x80. Both show the handler
	// 0x20000 + 16 * 32 = 0x20200.
	const std::string path = TestData_ScratchDir("exceptions_trace") + "/trace.txt";
	FILE *file = fopen(path.c_str(), "w+");
	ASSERT_NE(file, nullptr);
	FILE *saved_file = TraceFile;
	const uint64_t saved_flags = TraceFlags;
	TraceFile = file;
	TraceFlags = TRACE_CPU_EXCEPTION;
	Configure(68000, Mode::CycleExact);
	Start(0x2700);
	m68k_exception(32);
	Reset();
	Configure(68010, Mode::Prefetch);
	Start(0x2700);
	m68k_exception(32);
	// Put back before the file is closed, so that no later trace line goes to a closed stream.
	TraceFile = saved_file;
	TraceFlags = saved_flags;
	// A stream opened for update must be repositioned between writing and reading, and the text is
	// wanted from its start.
	rewind(file);
	char text[512] = {};
	const size_t got = fread(text, 1, sizeof(text) - 1, file);
	fclose(file);
	EXPECT_EQ(std::string(text, got),
	          "cpu exception 32 currpc 1000 buspc ffe newpc 20200 fault_e3 0 op_e3 0 addr_e3 0 SR 2700\n"
	          "cpu exception 32 vector 80 currpc 1000 buspc ffe newpc 20200 fault_e3 0 op_e3 0 addr_e3 0 SR 2700\n");
}

// Interrupts

TEST_F(Exceptions, TakeInterruptLeavesStopAndSetsTheCheck)
{
	const struct {
		const char *what;
		uint32_t model;
		Mode mode;
		// Flags expected after the interrupt and flags that must be gone. The latter are set
		// beforehand, so their absence means that the core removed them.
		uint32_t flags_set, flags_clear;
	} cases[] = {
		{"cycle-exact 68000", 68000, Mode::CycleExact, 0, SPCFLAG_INT},
		{"68000 prefetch", 68000, Mode::Prefetch, SPCFLAG_INT, 0},
		{"68020 prefetch", 68020, Mode::Prefetch, SPCFLAG_DOINT, 0},
		{"68000 fast", 68000, Mode::Fast, SPCFLAG_DOINT, 0},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(c.model, c.mode);
		Start(0x2000);
		regs.stopped = 1;
		regs.SpecialFlags = SPCFLAG_STOP | c.flags_clear;
		// Levels 2 and 4. Taking level 4 leaves 0x04, the bit of level 2, which cycle-exact mode
		// then samples as the value 2.
		pending_interrupts = 0x14;
		m68k_take_interrupt(4);
		EXPECT_EQ(regs.stopped, 0) << c.what;
		EXPECT_EQ(regs.SpecialFlags & SPCFLAG_STOP, 0u) << c.what;
		EXPECT_EQ(regs.SpecialFlags & (c.flags_set | c.flags_clear), c.flags_set) << c.what;
		EXPECT_EQ(regs.imask, 4) << c.what;
		EXPECT_EQ(regs.pc, Handler(28)) << c.what;
		EXPECT_EQ(pending_interrupts, 0x04u) << c.what << ": level 4 acknowledged";
		if (c.mode == Mode::CycleExact) {
			EXPECT_EQ(regs.ipl_sampled, 2) << c.what << ": the level still pending";
		}
	}
}

// An event that raises level 6 while level 4 is being acknowledged, then moves the next event out
// of reach.
void RaiseLevel6()
{
	pending_interrupts |= 0x40;
	pending_count = 1 << 30;
}

TEST_F(Exceptions, HigherLevelDuringTheAcknowledgeIsStackedAtOnce)
{
	Configure(68000, Mode::Prefetch);
	Start(0x2000);
	m68k_mfp_ack_hook = FakeMfpAck;
	fake_mfp_vector = 0x46;
	pending_interrupts = 0x10;
	// Due at once, so the event runs when the acknowledge of level 4 charges its cycles.
	pending_count = 0;
	pending_handler = RaiseLevel6;
	m68k_take_interrupt(4);
	EXPECT_EQ(m68k_areg(7), ISP - 12);
	ExpectFrame(ISP - 6, {{0, 2, 0x2000}, {2, 4, PC}}, "level 4");
	// The second frame carries mask 4 in SR and the level 4 handler as its return address: level 4
	// had been fully entered before level 6 interrupted it, ahead of the handler's first
	// instruction.
	ExpectFrame(ISP - 12, {{0, 2, 0x2400}, {2, 4, Handler(28)}}, "level 6 on top");
	EXPECT_EQ(regs.pc, Handler(0x46));
	EXPECT_EQ(regs.imask, 6);
	EXPECT_EQ(pending_interrupts, 0u);
}

TEST_F(Exceptions, Level7IsTakenWhateverTheMask)
{
	for (Mode mode : {Mode::CycleExact, Mode::Prefetch}) {
		Reset();
		Configure(68000, mode);
		// The mask is already 7, which holds back the levels below 7. Level 7 is taken all the
		// same, and only once although the mask does not change.
		Start(0x2700);
		regs.stopped = 1;
		regs.SpecialFlags = SPCFLAG_STOP;
		m68k_take_interrupt(7);
		EXPECT_EQ(m68k_areg(7), ISP - 6) << "one frame";
		EXPECT_EQ(Word(ISP - 6), 0x2700);
		EXPECT_EQ(regs.pc, Handler(31));
		EXPECT_EQ(regs.imask, 7);
		EXPECT_EQ(regs.stopped, 0);
	}
}

TEST_F(Exceptions, ExceptionTimeOf68000)
{
	const struct {
		int vector;
		// Scales the access functions' time and not the clock: for vector 5, 16384 doubles 38
		// cycles to 76 while the charge stays at 40.
		int32_t multiplier;
		int charged;          // cycles to the clock and the scheduler
		uint32_t timed_units; // to the access functions' time
	} cases[] = {
		{5, 0, 40, 38 * 256},  {2, 0, 52, 50 * 256},  {4, 0, 36, 34 * 256}, {32, 0, 32, 30 * 256},
		{25, 0, 48, 48 * 256}, {48, 0, 4, 4 * 256},   {5, 16384, 40, 76 * 256},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(68000, Mode::Prefetch);
		Start(0x2700);
		// Set after Reset, which puts the multiplier back to 0.
		m68k_speed_multiplier = c.multiplier;
		testing::internal::CaptureStderr();
		m68k_exception(c.vector);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(GlobalCpuClock, c.charged) << "vector " << c.vector;
		EXPECT_EQ(PendingCpuCycles, c.charged) << "vector " << c.vector;
		EXPECT_EQ(pending_count, (1 << 30) - c.charged * CYCINT_UNITS_PER_CPU_CYCLE) << "vector " << c.vector;
		EXPECT_EQ(ce_cycle_counter, c.timed_units) << "vector " << c.vector;
	}
}

// Bus errors

TEST_F(Exceptions, BusErrorRecordsTheAccessAndUnwinds)
{
	// The access is described by arguments and the record is derived from them: write is the
	// opposite of read, function codes 2 and 6 are program space, and a nonzero marker sets
	// not_instruction whatever its sign.
	const struct {
		int read, size, function_code, marker;
		uint8_t write, instruction, not_instruction;
	} cases[] = {
		{0, 2, 1, 0, 1, 0, 0}, {0, 2, 2, 0, 1, 1, 0},  {0, 2, 6, 0, 1, 1, 0},
		{1, 1, 5, 0, 0, 0, 0}, {1, 4, 1, 1, 0, 0, 1},  {1, 4, 1, -1, 0, 0, 1},
	};
	for (const auto &c : cases) {
		Reset();
		Configure(68000, Mode::CycleExact);
		Start(0x2700);
		regs.opcode = 0x3039;
		bus_error_pc_offset = 4;
		exception_stacking = c.marker;
		int value = 0;
		// With a recovery point active m68k_bus_error throws and does not return, so the level has
		// to be pushed before the try block.
		mmu_try_push();
		try {
			m68k_bus_error(BUS_ERROR_ADDRESS, c.read, c.size, c.function_code);
			ADD_FAILURE() << "returned with a recovery point active";
		} catch (const CpuFault &fault) {
			value = fault.value;
		}
		// Catching the fault does not remove the level; it must be popped by hand or later
		// accesses would believe they can still unwind.
		mmu_try_pop();
		EXPECT_EQ(value, 2);
		const AddressErrorRecord &e = AddressErrorInfo;
		EXPECT_EQ(e.fault_e3, BUS_ERROR_ADDRESS);
		// The recorded PC is regs.pc plus bus_error_pc_offset: 0x1000 + 4 = 0x1004.
		EXPECT_EQ(e.addr_e3, PC + 4);
		EXPECT_EQ(e.op_e3, 0x3039);
		EXPECT_EQ(e.write, c.write) << "fc " << c.function_code;
		EXPECT_EQ(e.instruction_access, c.instruction) << "fc " << c.function_code;
		EXPECT_EQ(e.not_instruction, c.not_instruction) << "marker " << c.marker;
	}
}

// A data access in the space a MOVES names (CpuAlternateFcScope) records
// that function code, which the 68000's status word and the 68010's SSW
// stack whatever the SR; a fetch inside the scope keeps the CPU's own.
TEST_F(Exceptions, BusErrorInAnotherSpaceStacksItsFunctionCode)
{
	const struct {
		uint32_t model;
		int fc;
		bool fetch;
		// Where the status lies in the frame, which bits count and their value. On the 68000 0x11
		// is a read (0x10) with function code 1. In the 68010's SSW 0x0100 is a read, 0x1000 a
		// data access and 0x2000 an instruction fetch, so 0x2106 is a fetch with function code 6.
		uint32_t offset, mask, status;
	} cases[] = {
		{68000, 1, false, 0, 0x1F, 0x11}, {68000, 2, false, 0, 0x1F, 0x12}, {68000, 1, true, 0, 0x1F, 0x16},
		{68010, 1, false, 8, 0xFFFF, 0x1101}, {68010, 3, false, 8, 0xFFFF, 0x1103}, {68010, 1, true, 8, 0xFFFF, 0x2106},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.model) + " fc " + std::to_string(c.fc) + (c.fetch ? " fetch" : ""));
		Reset();
		Configure(c.model, Mode::Prefetch);
		Start(0x2700);
		mmu_try_push();
		try {
			const CpuAlternateFcScope space(c.fc);
			const CpuFetchScope fetching;
			// The fetch scope is opened for all rows, and data rows then clear the flag
			// themselves.
			if (!c.fetch)
				cpu_fetching = 0;
			m68k_bus_error(BUS_ERROR_ADDRESS, 1, 2, 1);
		} catch (const CpuFault &) {
		}
		mmu_try_pop();
		// Unwinding destroyed the scope object, so the exception below must take the function code
		// from the fault record.
		EXPECT_EQ(cpu_alternate_fc, -1);
		testing::internal::CaptureStderr();
		m68k_exception(2);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(Word(m68k_areg(7) + c.offset) & c.mask, c.status);
	}
}

TEST_F(Exceptions, BusErrorOutsideTheLoopIsTakenLater)
{
	Configure(68000, Mode::Prefetch);
	Start(0x2700);
	// Precondition of this test: with a level still active the call below would throw.
	ASSERT_FALSE(mmu_try_active());
	const std::string path = TestData_ScratchDir("exceptions_buserror") + "/log.txt";
	FILE *file = fopen(path.c_str(), "w+");
	ASSERT_NE(file, nullptr);
	FILE *saved_file = LogFile;
	const int saved_level = TextLogLevel;
	LogFile = file;
	TextLogLevel = LOG_DEBUG;
	// Without a recovery point the call returns 0, sets a flag for the run loop and leaves PC
	// alone. The record is filled right away, since the access is over by the time the exception
	// is taken.
	EXPECT_EQ(m68k_bus_error(BUS_ERROR_ADDRESS, 1, 2, 1), 0);
	LogFile = saved_file;
	TextLogLevel = saved_level;
	rewind(file);
	char text[256] = {};
	const size_t got = fread(text, 1, sizeof(text) - 1, file);
	fclose(file);
	EXPECT_EQ(std::string(text, got),
	          "Bus error at $400000 outside the CPU's instruction loop: taken before the next instruction\n");
	EXPECT_NE(regs.SpecialFlags & SPCFLAG_BUSERROR, 0u);
	EXPECT_EQ(AddressErrorInfo.fault_e3, BUS_ERROR_ADDRESS);
	EXPECT_EQ(regs.pc, PC) << "no exception taken yet";
}

TEST_F(Exceptions, BusErrorFromTheMemoryMap)
{
	Configure(68000, Mode::Prefetch);
	Start(0x2700);
	testing::internal::CaptureStderr();
	bool caught = false;
	mmu_try_push();
	try {
		x_get_word(BUS_ERROR_ADDRESS);
	} catch (const CpuFault &) {
		caught = true;
	}
	mmu_try_pop();
	EXPECT_TRUE(caught) << "inside a recovery point the access never returns";
	EXPECT_EQ(AddressErrorInfo.write, 0);

	// Cleared so that the flag checked at the end can come only from the two accesses outside a
	// recovery point.
	regs.SpecialFlags = 0;
	x_put_word(BUS_ERROR_ADDRESS + 2, 0x1234);
	EXPECT_EQ(x_get_word(BUS_ERROR_ADDRESS + 2), 0u) << "outside, a read gives 0";
	testing::internal::GetCapturedStderr();
	EXPECT_NE(regs.SpecialFlags & SPCFLAG_BUSERROR, 0u);
}

TEST_F(Exceptions, BusErrorExceptionEntry)
{
	Configure(68000, Mode::Prefetch);
	Start(0x2700);
	PresetFault();
	testing::internal::CaptureStderr();
	// Manages its own recovery level, so the depth must be 0 again afterwards, both here and when
	// stacking fails.
	m68k_bus_error_exception();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(regs.pc, Handler(2));
	EXPECT_EQ(m68k_areg(7), ISP - 14);
	EXPECT_EQ(mmu_try_depth(), 0);
	EXPECT_EQ(halts, 0);

	// The stack itself faults: a double fault, and the level is popped.
	for (Mode mode : {Mode::Prefetch, Mode::CycleExact}) {
		Reset();
		Configure(68000, mode);
		// The stack top is 0x400010, so the 14 bytes of the frame fall at 0x400002 and up, inside
		// the bus-error area, and the first push faults.
		Start(0x2700, BUS_ERROR_ADDRESS + 0x10);
		PresetFault();
		testing::internal::CaptureStderr();
		m68k_bus_error_exception();
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(halts, 1);
		EXPECT_NE(log.find("CPU halted"), std::string::npos);
		EXPECT_EQ(mmu_try_depth(), 0);
		EXPECT_EQ(exception_stacking, 0);
	}
}

// Recovery points

TEST(TryStack, NestedLevels)
{
	// Fills the stack to its exact limit, which is still allowed, and empties it again.
	for (int i = 0; i < MMU_TRY_LEVELS; i++)
		mmu_try_push();
	EXPECT_EQ(mmu_try_depth(), MMU_TRY_LEVELS);
	for (int i = 0; i < MMU_TRY_LEVELS; i++)
		mmu_try_pop();
	EXPECT_FALSE(mmu_try_active());

	// An inner level that absorbs a fault leaves the outer one in charge.
	int outer = 0, inner = 0;
	mmu_try_push();
	try {
		mmu_try_push();
		try {
			m68k_raise_fault();
		} catch (const CpuFault &) {
			inner++;
			// The inner level is popped while its fault is handled, so the next raise finds the
			// outer level on top and lands in the outer catch block.
			mmu_try_pop();
		}
		EXPECT_EQ(mmu_try_depth(), 1);
		m68k_raise_fault();
	} catch (const CpuFault &fault) {
		outer = fault.value;
	}
	mmu_try_pop();
	EXPECT_EQ(inner, 1);
	EXPECT_EQ(outer, 2);
	EXPECT_FALSE(mmu_try_active());
}

TEST(TryStackDeathTest, LimitsAreFatal)
{
	// One push more than the limit. A death test runs its statement in a child process, so the
	// levels pushed here do not exist in the parent, and the pop and raise below still start from
	// an empty stack.
	EXPECT_DEATH(
		{
			for (int i = 0; i <= MMU_TRY_LEVELS; i++)
				mmu_try_push();
		},
		"try stack overflow");
	EXPECT_DEATH(mmu_try_pop(), "try stack underflow");
	EXPECT_DEATH(m68k_raise_fault(), "without a recovery point");
}

} // namespace
