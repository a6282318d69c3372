// Exception processing of the 680x0: stack frames, the interrupt-acknowledge
// cycle, the four model-dependent exception sequences, interrupts, illegal and
// unimplemented instructions, address and bus errors, and the bookkeeping of
// the recovery points that a fault unwinds to.
#include "cpu/exceptions.h"

#include <cstdio>
#include <cstdlib>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/cebus.h"
#include "cpu/cputime.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "cpu/memaccess.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/mmu/restart030.h"
#include "cpu/runloop.h"
#include "debug/debugui.h"
#include "gui/control.h"
#include "io/mfp.h"

AddressErrorRecord AddressErrorInfo = {};
int exception_stacking = 0;
int32_t bus_error_pc_offset = 0;
int32_t mmu_try_fault_value = 0;
uint8_t cpu_fetching = 0;
uint32_t cpu_held_read_ahead_long = 0xFFFFFFFFu;
bool cpu_read_ahead_faulted = false;
bool cpu_locked = false;
int cpu_first_cycle_bytes = 0;
uint32_t cpu_line_fill_long = CPU_NO_LINE_FILL;
int cpu_alternate_fc = -1;
MmuRegisterFixupPair MmuRegisterFixup[2] = {{-1, 0}, {-1, 0}};
FastRestartNotes fast_restart_notes = {};

bool (*m68k_trap2_hook)(uint32_t) = nullptr;
bool (*m68k_bios_hook)() = nullptr;
bool (*m68k_xbios_hook)() = nullptr;
int (*m68k_dsp_vector_hook)() = nullptr;
bool (*m68k_dsp_pending_hook)() = nullptr;
int (*m68k_mfp_ack_hook)(int) = nullptr;
bool (*m68k_halt_hook)() = nullptr;

namespace {

// Vector numbers
constexpr int VECTOR_BUS_ERROR = 2;
constexpr int VECTOR_ADDRESS_ERROR = 3;
constexpr int VECTOR_ILLEGAL = 4;
constexpr int VECTOR_TRACE = 9;
constexpr int VECTOR_LINE_A = 10;
constexpr int VECTOR_LINE_F = 11;
constexpr int VECTOR_SPURIOUS = 24;
constexpr int VECTOR_TRAP_2 = 34;
constexpr int VECTOR_TRAP_13 = 45;
constexpr int VECTOR_TRAP_14 = 46;
constexpr int VECTOR_FPU_PROTOCOL = 56;
constexpr int VECTOR_UNIMPLEMENTED_060 = 61;

// The cartridge's VDI hook, where an intercepted TRAP #2 returns to.
constexpr uint32_t VDI_HOOK_ADDRESS = 0xFA0028;

constexpr uint16_t SR_S_BIT = 0x2000;
constexpr int LOGGED_MESSAGES_MAX = 20; // illegal and 68060-unimplemented messages each, per reset

// 68000 exception time in CPU cycles, vectors 2-11
constexpr int ExceptionCycles68000[12] = {0, 0, 50, 50, 34, 38, 40, 34, 34, 34, 34, 34};

int try_depth = 0;
// A guest's handler may take the same fault again and again: the line of
// each kind of fault is throttled, counted again at each machine reset.
Log_Throttle bus_error_lines = {"Bus Error lines: further reports suppressed until the next reset."};
Log_Throttle address_error_lines = {"Address Error lines: further reports suppressed until the next reset."};
Log_Throttle illegal_lines = {"Illegal instruction lines: further reports suppressed until the next reset.",
                              LOGGED_MESSAGES_MAX};
Log_Throttle unimplemented_lines = {"68060 unimplemented opcode lines: further reports suppressed until the next reset.",
                                    LOGGED_MESSAGES_MAX};

Log_Throttle &FaultLines(int n) { return n == VECTOR_BUS_ERROR ? bus_error_lines : address_error_lines; }
uint32_t unsupported_formats_logged = 0; // bit per frame format already reported

bool IsGroup0(int n) { return n == VECTOR_BUS_ERROR || n == VECTOR_ADDRESS_ERROR; }
bool IsInterrupt(int n) { return n >= 24 && n <= 31; }
bool IsTrap(int n) { return n >= 32 && n <= 47; }
uint32_t Model() { return current_cpu_config.cpu_model; }
bool Is68000Or68010() { return Model() <= 68010; }
uint32_t &A7() { return m68k_areg(7); }
uint32_t VectorAddress(int n) { return regs.vbr + 4 * static_cast<uint32_t>(n); }
// The vector's long as the debugger sees it: no device side effects, no bus error.
uint32_t PeekVector(int n) { return STMemory_ReadLong(VectorAddress(n)); }

// The line of a bus or address error that a 68010 or later reports:
// "Exception 2 (...) at ... -> ...!"
void Group0ExceptionLine(int n, uint32_t pc, uint32_t reported_pc)
{
	Log_Throttled(FaultLines(n), LOG_WARN, "Exception %d (%x) at %x -> %x!\n", n, pc, reported_pc, PeekVector(n));
}

void PushWord(uint32_t value)
{
	A7() -= 2;
	x_put_word(A7(), value & 0xFFFF);
}

void PushLong(uint32_t value)
{
	A7() -= 4;
	x_put_long(A7(), value);
}

// Time spent outside the cycle-exact counter goes straight to the scheduler
// and the CPU clocks.
void ChargeCycles(int cycles) { cpu_charge_cycles(cycles); }

// Hands the time collected in the cycle-exact counter to the scheduler;
// fractions of a cycle are dropped.
void ChargeCeCounter() { cpu_charge_ce_counter(true); }

// A data access of an instruction, not of exception processing.
bool InstructionDataAccess(const AddressErrorRecord &e) { return !e.instruction_access && !e.not_instruction; }

// Function code of the faulting access: for MOVES's operand the one in SFC
// (a read) or DFC (a write), which the CPU puts on its lines for that
// cycle; otherwise the mode it was made in (the S bit of the SR image;
// accesses of exception processing itself are supervisor ones), program or
// data space.
uint32_t FaultFunctionCode()
{
	const AddressErrorRecord &e = AddressErrorInfo;
	// (A MOVES's access has the code of the space it names; so has its
	// operand's address error, taken before the access is made.)
	if (e.space != 0)
		return e.space & 7u;
	if (current_mnemonic == MN_MOVES && InstructionDataAccess(e))
		return (e.write ? regs.dfc : regs.sfc) & 7u;
	const bool super = e.not_instruction || (regs.sr & SR_S_BIT) != 0;
	return (super ? 4u : 0u) + (e.instruction_access ? 2u : 1u);
}

// Status word of the 68000 group-0 frame: the opcode's upper bits, R/W, I/N, FC.
uint32_t Group0StatusWord()
{
	const AddressErrorRecord &e = AddressErrorInfo;
	return (e.op_e3 & ~0x1Fu) | (e.write ? 0u : 0x10u) | (e.not_instruction ? 0x08u : 0u) | FaultFunctionCode();
}

// Special status word of the 68020/68030 format B frame: word size, read,
// FC. A bus error has the 68030's (a data fault or a fault of the
// instruction fetch's stage B, with the access's size), recorded with the
// bus error (m68k_bus_error).
uint32_t SpecialStatusWord(int n)
{
	if (n == VECTOR_BUS_ERROR)
		return regs.mmu_ssw;
	return 0x20u | (AddressErrorInfo.write ? 0u : 0x40u) | FaultFunctionCode();
}

// The 68010's special status word: RR clear (the CPU runs the faulted
// cycle again when RTE takes the frame back; a handler that did the cycle
// itself sets it), IF for a read of the instruction stream, DF for a data
// read, RM for a locked cycle of TAS's read-modify-write, RW for any read, BY for a
// byte with HB when it crossed the upper half of the bus (an even address),
// and the function code.
constexpr uint32_t SSW010_RR = 0x8000, SSW010_IF = 0x2000, SSW010_DF = 0x1000, SSW010_RM = 0x0800,
                   SSW010_HB = 0x0400, SSW010_BY = 0x0200, SSW010_RW = 0x0100;

uint32_t SpecialStatusWord68010()
{
	const AddressErrorRecord &e = AddressErrorInfo;
	uint32_t ssw = FaultFunctionCode();
	if (!e.write)
		ssw |= SSW010_RW | (e.instruction_access ? SSW010_IF : SSW010_DF);
	if (e.size == 1)
		ssw |= SSW010_BY | ((e.fault_e3 & 1) == 0 ? SSW010_HB : 0u);
	if (e.locked)
		ssw |= SSW010_RM;
	return ssw;
}

// The bus cycles the handlers completed belong to one instruction, the one
// at `completion_pc`: installed from its RTE (`AfterRte`) while it runs
// (`Running`); held, with the pages' own banks back, while a handler takes
// a later cycle of the same instruction that faulted (`Held`), and
// installed again with that cycle (if completed too) by the RTE that runs
// the instruction again, which on the chip goes on after the cycles done.
enum class Completion : uint8_t { None, AfterRte, Running, Held };
Completion completion_stage = Completion::None;
uint32_t completion_pc = 0;

// A group-0 fault: a later cycle of the instruction whose cycles are
// installed holds them; any other fault drops them.
void HoldOrDropCompletedCycles(int n, uint32_t resume_pc)
{
	if (completion_stage == Completion::None)
		return;
	const bool same = completion_stage != Completion::Held && n == VECTOR_BUS_ERROR && resume_pc == completion_pc &&
	                  InstructionDataAccess(AddressErrorInfo);
	if (same) {
		Memory_RemoveCompletedCycles();
		completion_stage = Completion::Held;
		M68000_UnsetSpecial(SPCFLAG_COMPLETED_CYCLE);
	} else {
		m68k_drop_completed_cycles();
	}
}

// Where a 68010's group-0 fault goes on once its handler returns: a bus
// error where the run loop left the PC (the faulting instruction's start
// with its registers given back, or the new PC whose fetch faulted), an
// address error at the PC it stacks (no access of the instruction can run
// again: the same address faults again).
uint32_t ResumePc68010(int n)
{
	return n == VECTOR_BUS_ERROR ? m68k_getpc() : AddressErrorInfo.addr_e3;
}

// The 68010's bus and address error frame, format 8, 29 words: SR, the PC
// the fault reports, the format word, the special status word, the fault
// address, the data output, data input and instruction input buffers (each
// a word after an unused one) and 16 words of the CPU's internal state.
// The first of them holds the processor's version number in bits 13-10,
// which its RTE checks: a frame of another version is a format error.
// Dovrin's internal state is a mark in that word, in the next two
// the address where the instruction stream goes on when RTE takes the
// frame back (m68k_frame8_return: the instruction that faulted, run again
// from its start, or the new PC whose fetch faulted), in the two after
// them the PC stacked, by which RTE tells that the handler moved it, then
// the faulted cycle, which a handler that sets RR has completed: a word of
// its kind (FRAME8_CYCLE_*) and the address, two words.
constexpr uint32_t FRAME8_INTERNAL = 26;
constexpr uint16_t FRAME8_VERSION_MASK = 0x3C00, FRAME8_VERSION = 0x0400; // version 1
constexpr uint16_t FRAME8_MARK = FRAME8_VERSION | 0x0108;
constexpr uint32_t FRAME8_SSW = 8, FRAME8_DATA_INPUT = 20, FRAME8_CYCLE = FRAME8_INTERNAL + 10;
constexpr uint16_t FRAME8_CYCLE_DATA = 1, FRAME8_CYCLE_WRITE = 2, FRAME8_CYCLE_BYTE = 4;
void PushFrame68010Group0(int n)
{
	const AddressErrorRecord &e = AddressErrorInfo;
	const uint32_t pc = e.addr_e3;
	const uint32_t resume_pc = ResumePc68010(n);
	HoldOrDropCompletedCycles(n, resume_pc);
	// Only a bus error's data cycle of an instruction can be completed.
	const bool data = n == VECTOR_BUS_ERROR && InstructionDataAccess(e);
	for (int i = 0; i < 8; i++)
		PushWord(0);
	PushLong(e.fault_e3);
	PushWord(data ? FRAME8_CYCLE_DATA | (e.write ? FRAME8_CYCLE_WRITE : 0) | (e.size == 1 ? FRAME8_CYCLE_BYTE : 0)
	              : 0);
	PushLong(pc);
	PushLong(resume_pc);
	PushWord(FRAME8_MARK);
	PushWord(0);                             // instruction input buffer: not kept
	PushWord(0);
	PushWord(0);                             // data input buffer: the read did not complete
	PushWord(0);
	PushWord(e.write ? e.data_output : 0u);  // data output buffer
	PushWord(0);
	PushLong(e.fault_e3);
	PushWord(SpecialStatusWord68010());
	PushWord(0x8000u | (4 * static_cast<uint32_t>(n)));
	PushLong(pc);
	PushWord(regs.sr);
}

// The PC a bus error at `address` reports: the instruction's offset of the
// access. On the 68000 and 68010 a refill at a new PC (a jump's, branch's,
// call's, return's or exception's target, the next instruction once PC
// moved there) reports the address past the word it fetched, whatever the
// instruction before left in the offset: its two words are the only ones
// fetched at PC and PC + 2, an instruction's own from PC + 4 on. The bank
// sees the 24 address bits these CPUs put out; the PC keeps its upper byte.
uint32_t FaultPc(uint32_t address, bool program)
{
	const uint32_t pc = m68k_getpc();
	const uint32_t past_pc = (address - pc) & 0xFFFFFFu;
	if (program && Model() <= 68010 && past_pc < 4)
		return pc + past_pc + 2;
	return pc + static_cast<uint32_t>(bus_error_pc_offset);
}

void Group0Message(int n)
{
	const AddressErrorRecord &e = AddressErrorInfo;
	// The TOS ROM's own probe of the blitter at 0xFF8A00 prints nothing.
	if (n == VECTOR_BUS_ERROR && e.fault_e3 == 0xFF8A00 && TOS_ImageHolds(m68k_getpc()))
		return;
	Log_Throttled(FaultLines(n), LOG_WARN, "%s Error at address $%x, PC=$%x addr_e3=%x op_e3=%x\n",
	              n == VECTOR_BUS_ERROR ? "Bus" : "Address", e.fault_e3, m68k_getpc(), e.addr_e3, e.op_e3);
}

void TraceLineCe(int n)
{
	if (!LOG_TRACE_LEVEL(TRACE_CPU_EXCEPTION) || !TraceFile)
		return;
	const AddressErrorRecord &e = AddressErrorInfo;
	fprintf(TraceFile, "cpu exception %d currpc %x buspc %x newpc %x fault_e3 %x op_e3 %hx addr_e3 %x SR %x\n", n,
	        m68k_getpc(), regs.instr_pc, PeekVector(n), e.fault_e3, e.op_e3, e.addr_e3, regs.sr);
	fflush(TraceFile);
}

void TraceLine(int n)
{
	if (!LOG_TRACE_LEVEL(TRACE_CPU_EXCEPTION) || !TraceFile)
		return;
	const AddressErrorRecord &e = AddressErrorInfo;
	fprintf(TraceFile,
	        "cpu exception %d vector %x currpc %x buspc %x newpc %x fault_e3 %x op_e3 %hx addr_e3 %x SR %x\n", n,
	        VectorAddress(n), m68k_getpc(), regs.instr_pc, PeekVector(n), e.fault_e3, e.op_e3, e.addr_e3, regs.sr);
	fflush(TraceFile);
}

// The PC that the log and trace lines report for vector n.
uint32_t ReportedPc(int n)
{
	if (Model() == 68000)
		return m68k_getpc();
	switch (n) {
	case 2: case 3: case 4: case 8: case 10: case 11:
		return regs.instr_pc;
	default:
		return m68k_getpc();
	}
}

// The record's space of an access: a MOVES's data access has its own.
uint8_t DataAccessSpace(bool program)
{
	return !program && cpu_alternate_fc >= 0 ? static_cast<uint8_t>(8 + cpu_alternate_fc) : 0;
}

// The record of an address error at `address`, stacked with the PC
// `addr_e3`: a word's access (a byte has no odd address to fault on), with
// nothing in the data output buffer.
void RecordAddressError(uint32_t address, bool write, bool instruction, bool not_instruction, uint32_t addr_e3,
                        uint32_t opcode)
{
	AddressErrorRecord &e = AddressErrorInfo;
	e.not_instruction = not_instruction ? 1 : 0;
	e.instruction_access = instruction ? 1 : 0;
	e.write = write ? 1 : 0;
	e.fault_e3 = Model() >= 68040 ? (address & ~1u) : address;
	e.addr_e3 = addr_e3;
	e.op_e3 = static_cast<uint16_t>(opcode);
	e.size = 2;
	e.data_output = 0;
	e.locked = 0;
	e.space = DataAccessSpace(instruction);
}

// An address error raised by exception processing itself: an odd stack
// pointer or an odd vector.
void ProcessingAddressError(uint32_t address, bool write, bool not_instruction)
{
	RecordAddressError(address, write, false, not_instruction, Is68000Or68010() ? m68k_getpc() : regs.instr_pc,
	                   regs.opcode);
	m68k_take_exception(VECTOR_ADDRESS_ERROR);
}

// Supervisor state for the exception: SR is composed first (the frame stacks
// the old one); a switch from user state saves A7 as USP and takes ISP, or
// MSP when M is set on a 68020-68060 and `master_allowed`.
void EnterSupervisor(bool master_allowed)
{
	m68k_compose_sr();
	if (!regs.s) {
		regs.usp = A7();
		regs.s = 1;
		A7() = (master_allowed && Model() >= 68020 && regs.m) ? regs.msp : regs.isp;
	}
	if (current_cpu_config.mmu_model != 0)
		mmu_set_super(true);
}

// A device that answers no vector during the acknowledge leaves the CPU
// with the spurious-interrupt vector, as on the hardware.
int AcknowledgeInterrupt(int n)
{
	const int v = m68k_interrupt_ack(n);
	return v < 0 ? VECTOR_SPURIOUS : v;
}

// Loads the new PC and refills the pipeline: the last step of every sequence
// but the cycle-exact one.
void Jump(uint32_t new_pc, int n)
{
	m68k_setpc(new_pc);
	CycInt_RunDueEvents();
	m68k_resync_prefetch();
	m68k_exception_trace_check(n);
}

// 68000/68010 in the cycle-exact mode: every stack write and vector read
// at its own bus cycle.
void ExceptionCe000(int n)
{
	const uint32_t unit = static_cast<uint32_t>(regs.cycleunit);
	int before = 8;
	if (n == VECTOR_ILLEGAL || (n >= 8 && n <= 11) || IsTrap(n))
		before = 4;
	else if (n == 7)
		before = 0; // TRAPV
	else if (IsInterrupt(n))
		before = 6;
	if (before)
		x_cycles(static_cast<uint32_t>(before) * unit);

	m68k_compose_sr();
	TraceLineCe(n);
	m68k_exception_debug_check(n);
	m68k_compose_sr();
	if (!regs.s) {
		regs.usp = A7();
		regs.s = 1;
		A7() = regs.isp;
	}

	int v = n;
	uint32_t new_pc;
	if (IsGroup0(n)) {
		if ((A7() & 1) || exception_stacking < 0) {
			m68k_double_fault(n);
			return;
		}
		const AddressErrorRecord &e = AddressErrorInfo;
		exception_stacking = -1;
		if (Model() == 68010) {
			PushFrame68010Group0(n);
		} else {
			A7() -= 14;
			const uint32_t sp = A7();
			x_put_word(sp + 12, e.addr_e3 & 0xFFFF);
			x_put_word(sp + 8, regs.sr);
			x_put_word(sp + 10, e.addr_e3 >> 16);
			x_put_word(sp + 6, e.op_e3);
			x_put_word(sp + 4, e.fault_e3 & 0xFFFF);
			x_put_word(sp + 0, Group0StatusWord());
			x_put_word(sp + 2, e.fault_e3 >> 16);
		}
		x_cycles(2 * unit);
		Group0Message(n);
		new_pc = x_get_word(VectorAddress(n)) << 16;
		new_pc |= x_get_word(VectorAddress(n) + 2);
		exception_stacking = 0;
		if (new_pc & 1) {
			m68k_double_fault(n);
			return;
		}
	} else {
		const uint32_t pc = m68k_getpc();
		const bool is_68010 = Model() == 68010;
		const uint32_t frame = is_68010 ? 8 : 6;
		if ((A7() - frame) & 1) {
			ProcessingAddressError(A7() - frame, true, true);
			return;
		}
		A7() -= frame;
		const uint32_t sp = A7();
		exception_stacking = 1;
		// The low word of the PC goes out before the acknowledge cycle.
		x_put_word(sp + 4, pc & 0xFFFF);
		if (IsInterrupt(n))
			v = AcknowledgeInterrupt(n);
		x_put_word(sp, regs.sr);
		x_put_word(sp + 2, pc >> 16);
		if (is_68010)
			x_put_word(sp + 6, 4 * static_cast<uint32_t>(v));
		new_pc = x_get_word(VectorAddress(v)) << 16;
		new_pc |= x_get_word(VectorAddress(v) + 2);
		exception_stacking = 0;
		if (new_pc & 1) {
			ProcessingAddressError(new_pc, true, true);
			return;
		}
	}

	m68k_setpc(new_pc);
	regs.ir = static_cast<uint16_t>(x_fetch_word(0));
	// Between the handler's first two words a bus or address error spends
	// 2 + 2 cycles; every other exception 2, which gives the 68000's 34
	// cycles for TRAP, line A/F, illegal and privilege violations.
	x_cycles(2 * unit);
	if (IsGroup0(n))
		x_cycles(2 * unit);
	ChargeCeCounter();
	CycInt_RunDueEvents();
	regs.ipl_sampled = Glue_InterruptLevel();
	regs.ipl = regs.ipl_sampled;
	regs.irc = static_cast<uint16_t>(x_fetch_word(2));
	m68k_exception_trace_check(n);
	ChargeCeCounter();
}

// 68000 exception time outside the cycle-exact mode: the scheduler is charged
// in 4-cycle bus steps, the access functions' time counter the exact value.
void ChargeException68000(int original)
{
	int exact = 4, charged = 4;
	if (IsInterrupt(original)) {
		exact = charged = (original == 26 || original == 28 || original == 30) ? 32 : 48;
	} else if (IsTrap(original)) {
		exact = 30;
		charged = 32;
	} else if (original >= 2 && original <= 11) {
		exact = ExceptionCycles68000[original];
		charged = (exact + 3) & ~3;
	}
	ChargeCycles(charged);
	x_cycles(static_cast<uint32_t>(cpu_scale_cycles(exact * 256)));
}

// Every model without MMU, except the 68000/68010 in the cycle-exact mode.
void ExceptionGeneral(int n)
{
	const int original = n;
	const uint32_t model = Model();
	if (IsInterrupt(n))
		n = AcknowledgeInterrupt(n);
	m68k_exception_debug_check(n);
	EnterSupervisor(true);

	if (model <= 68010 && (A7() & 1)) {
		if (IsGroup0(n))
			m68k_double_fault(n);
		else
			ProcessingAddressError(A7(), true, true);
		return;
	}
	if (IsGroup0(n) && exception_stacking < 0) {
		m68k_double_fault(n);
		return;
	}
	if (model == 68000)
		ChargeException68000(original);
	TraceLine(n);

	const uint32_t pc = m68k_getpc();
	const uint32_t vector_offset = 4 * static_cast<uint32_t>(n);
	bool frame_done = false; // the 68000 group-0 frame already holds SR and PC
	if (model == 68000 && IsGroup0(n)) {
		const AddressErrorRecord &e = AddressErrorInfo;
		exception_stacking = -1;
		A7() -= 14;
		const uint32_t sp = A7();
		x_put_word(sp, Group0StatusWord());
		x_put_long(sp + 2, e.fault_e3);
		x_put_word(sp + 6, e.op_e3);
		x_put_word(sp + 8, regs.sr);
		x_put_long(sp + 10, e.addr_e3);
		Group0Message(n);
		frame_done = true;
	} else if (model == 68010 && IsGroup0(n)) {
		exception_stacking = -1;
		PushFrame68010Group0(n);
		Group0ExceptionLine(n, regs.instr_pc, ReportedPc(n));
		frame_done = true;
	} else if (IsGroup0(n)) {
		const AddressErrorRecord &e = AddressErrorInfo;
		if (model <= 68030) {
			// Format B, 92 bytes: the fault address at offset 16, the special
			// status word at 10; a bus error has the address in
			// the stage B address at 36 too, as the MMU's frame has it (a
			// fault of the instruction fetch names it there).
			for (int i = 0; i < 26; i++)
				PushWord(0);
			PushLong(n == VECTOR_BUS_ERROR ? e.fault_e3 : 0);
			for (int i = 0; i < 8; i++)
				PushWord(0);
			PushLong(e.fault_e3);
			PushWord(0);
			PushWord(0);
			PushWord(SpecialStatusWord(n));
			PushWord(0);
			PushWord(0xB000 | vector_offset);
		} else if (n == VECTOR_BUS_ERROR) {
			// The 68040 and the 68060 run the instruction again from its
			// start (the run loop gave its registers back): the frame holds
			// its address. The 68060's is its access fault frame (format 4)
			// with the fault status the bus error recorded.
			if (model == 68060) {
				m68k_push_exception_frame(regs.mmu_fault_addr, regs.instr_pc, 0, n, 4);
			} else {
				// Format 7, the 68040 access error frame.
				for (int i = 0; i < 18; i++)
					PushWord(0);
				PushLong(e.fault_e3);
				// The fault status the bus error recorded; no write-back is
				// pending, since the instruction runs again.
				regs.wb3_status = regs.wb2_status = 0;
				PushWord(0);
				PushWord(0);
				PushWord(0);
				PushWord(regs.mmu_ssw);
				PushLong(e.addr_e3);
				PushWord(0x7000 | vector_offset);
				PushLong(regs.instr_pc);
				PushWord(regs.sr);
			}
			const uint32_t new_pc = x_get_long(VectorAddress(n));
			exception_stacking = 0;
			if (new_pc & 1)
				m68k_double_fault(n);
			else
				Jump(new_pc, n);
			return;
		} else {
			PushLong(e.fault_e3);
			PushWord(0x2000 | vector_offset);
		}
		Group0ExceptionLine(n, regs.instr_pc, ReportedPc(n));
	} else if (model >= 68010) {
		// The 68010 has no format 2: its CHK, TRAPV, zero-divide and trace
		// frames are format 0, which its RTE takes back.
		if (model >= 68020 && (n == 5 || n == 6 || n == 7 || n == VECTOR_TRACE)) {
			PushLong(regs.instr_pc);
			PushWord(0x2000 | vector_offset);
		} else if (IsInterrupt(original) && regs.m && model >= 68020 && model < 68060) {
			// Format 0 on the master stack, then a throwaway frame on the
			// interrupt stack, completed below.
			PushWord(vector_offset);
			PushLong(pc);
			PushWord(regs.sr);
			regs.sr |= SR_S_BIT;
			regs.m = 0;
			regs.msp = A7();
			A7() = regs.isp;
			PushWord(0x1000 | vector_offset);
		} else {
			PushWord(vector_offset);
		}
	}
	if (!frame_done) {
		PushLong(pc);
		PushWord(regs.sr);
		if (model == 68060 && IsInterrupt(original))
			regs.m = 0;
	}

	const uint32_t new_pc = x_get_long(VectorAddress(n));
	exception_stacking = 0;
	if (new_pc & 1) {
		if (IsGroup0(n))
			m68k_double_fault(n);
		else
			ProcessingAddressError(new_pc, true, true);
		return;
	}
	Jump(new_pc, n);
}

// 68030 with its MMU.
void ExceptionMmu030(int n)
{
	const int original = n;
	// An exception the instruction itself takes after RTE brought back a
	// faulted instruction (the frame's PC odd): its handler runs, not the
	// faulted instruction.
	mmu030_rerun_request = 0;
	if (IsInterrupt(n))
		n = AcknowledgeInterrupt(n);
	m68k_compose_sr();
	TraceLine(n);
	m68k_exception_debug_check(n);
	EnterSupervisor(true);
	const uint32_t new_pc = x_get_long(VectorAddress(n));
	const uint32_t pc = m68k_getpc();

	if (IsInterrupt(original) && regs.m) {
		m68k_push_exception_frame(0, pc, 0, n, 0);
		regs.m = 0;
		regs.msp = A7();
		A7() = regs.isp;
		m68k_push_exception_frame(0, pc, 0, n, 1);
	} else if (n == VECTOR_TRACE || n == VECTOR_FPU_PROTOCOL || n == 5 || n == 6 || n == 7) {
		m68k_push_exception_frame(regs.instr_pc, pc, 0, n, 2);
	} else if (n == VECTOR_BUS_ERROR) {
		m68k_push_exception_frame(regs.mmu_fault_addr, pc, regs.mmu_ssw, n, 0xB);
	} else if (n == VECTOR_ADDRESS_ERROR) {
		// The short frame carries no MOVEM progress.
		mmu030_forget_restart();
		regs.mmu_fault_addr = AddressErrorInfo.fault_e3;
		m68k_push_exception_frame(regs.mmu_fault_addr, pc, (regs.sr & SR_S_BIT) ? 0x66 : 0x62, n, 0xA);
	} else {
		m68k_push_exception_frame(0, pc, 0, n, 0);
	}

	if (new_pc & 1) {
		if (IsGroup0(n))
			m68k_double_fault(n);
		else
			ProcessingAddressError(new_pc, false, false);
		return;
	}
	Jump(new_pc, n);
}

// 68040 and 68060 with their MMU.
void ExceptionMmu040(int n)
{
	const int original = n;
	const uint32_t model = Model();
	if (IsInterrupt(n))
		n = AcknowledgeInterrupt(n);
	m68k_compose_sr();
	TraceLine(n);
	m68k_exception_debug_check(n);
	EnterSupervisor(true);
	const uint32_t new_pc = x_get_long(VectorAddress(n));
	const uint32_t pc = m68k_getpc();

	if (n == VECTOR_BUS_ERROR) {
		if (model == 68040)
			m68k_push_exception_frame(0, pc, regs.mmu_ssw, n, 7);
		else
			m68k_push_exception_frame(regs.mmu_fault_addr, pc, 0, n, 4);
		if (new_pc & 1)
			m68k_double_fault(n);
		else
			Jump(new_pc, n);
		return;
	}
	if (n == VECTOR_ADDRESS_ERROR) {
		m68k_push_exception_frame(AddressErrorInfo.fault_e3, pc, 0, n, 2);
		Group0ExceptionLine(n, AddressErrorInfo.fault_e3, pc);
		if (new_pc & 1)
			m68k_double_fault(n);
		else
			Jump(new_pc, n);
		return;
	}

	if (n == 5 || n == 6 || n == 7 || n == VECTOR_TRACE) {
		m68k_push_exception_frame(regs.instr_pc, pc, 0, n, 2);
	} else if (IsInterrupt(original) && regs.m) {
		m68k_push_exception_frame(0, pc, 0, n, 0);
		regs.m = 0;
		m68k_compose_sr();
		if (model == 68040) {
			regs.msp = A7();
			A7() = regs.isp;
			m68k_push_exception_frame(0, pc, 0, n, 1);
		}
	} else if (n == VECTOR_UNIMPLEMENTED_060) {
		m68k_push_exception_frame(0, regs.instr_pc, 0, n, 0);
	} else {
		m68k_push_exception_frame(0, pc, 0, n, 0);
	}
	if (new_pc & 1) {
		ProcessingAddressError(new_pc, false, false);
		return;
	}
	Jump(new_pc, n);
}

void FillAddressError(uint32_t opcode, uint32_t address, int write, int instruction, uint32_t addr_e3)
{
	RecordAddressError(address, write != 0, instruction != 0, false, addr_e3, opcode);
	m68k_exception(VECTOR_ADDRESS_ERROR);
}

[[noreturn]] void TryStackFatal(const char *text, int line)
{
	fputs(text, stderr);
	core_log_printf("Internal error; file %s, line %d\n", __FILE__, line);
	abort();
}

} // namespace

// Recovery-point bookkeeping

void mmu_try_push()
{
	if (try_depth >= MMU_TRY_LEVELS)
		TryStackFatal("try stack overflow...\n", __LINE__);
	++try_depth;
}

void mmu_try_pop()
{
	if (try_depth <= 0)
		TryStackFatal("try stack underflow...\n", __LINE__);
	--try_depth;
}

bool mmu_try_active() { return try_depth > 0; }
int mmu_try_depth() { return try_depth; }

void m68k_raise_fault(int32_t value)
{
	// A throw that no recovery point catches would end the program without
	// a word; reaching this without one is a bug of the raiser.
	if (!mmu_try_active())
		TryStackFatal("fault raised without a recovery point...\n", __LINE__);
	throw CpuFault{value};
}

// Stack frames

void m68k_push_exception_frame(uint32_t address, uint32_t pc, uint32_t ssw, int vector, int format)
{
	const uint32_t vector_offset = 4 * static_cast<uint32_t>(vector);
	switch (format) {
	case 0x0:
	case 0x1:
		break;
	case 0x2:
		PushLong(address);
		break;
	case 0x9:
		PushLong(0);
		PushLong(0);
		PushLong(address);
		break;
	case 0x4:
		if (Model() == 68040)
			goto unsupported;
		PushLong(regs.fslw);
		PushLong(address);
		break;
	case 0x7:
		// The MOVE16 line buffer, PD0 at 44 to PD3 at 56
		for (int i = 3; i >= 0; i--)
			PushLong(mmu_move16_line[i]);
		PushLong(0);                  // WB1A
		PushLong(0);                  // WB2D
		PushLong(regs.wb2_address);   // WB2A
		PushLong(regs.wb3_data);      // WB3D
		PushLong(regs.mmu_fault_addr); // WB3A
		PushLong(regs.mmu_fault_addr); // FA
		PushWord(0);                  // WB1S
		PushWord(regs.wb2_status);
		PushWord(regs.wb3_status);
		regs.wb2_status = 0;
		regs.wb3_status = 0;
		PushWord(ssw);
		PushLong(regs.mmu_effective_addr);
		break;
	case 0xB:
		// The 68030 MMU's restart state: the access-log values (entry i at
		// 0x58 - 4i, up to the index; FMOVEM's two longs at 0x3C and 0x38
		// while it flags them), the log index, the three state words, the
		// data input buffer, the stage B address and indexed slot 1.
		for (int i = 0; i < MMU030_FRAME_LOG_VALUES; i++) {
			uint32_t value = i <= mmu030_log_index ? mmu030_log[i].value : 0;
			if ((mmu030_restart.restart_flags & MMU030_FPU_VALUES) && i > mmu030_log_index && i >= 7)
				value = mmu030_restart.fpu_values[i - 7];
			PushLong(value);
		}
		PushWord(static_cast<uint32_t>(mmu030_log_index));
		PushWord(mmu030_restart.indexed_ea_words);
		PushWord(mmu030_restart.restart_flags);
		PushWord(mmu030_restart.movem_count);
		PushLong(address); // data input buffer
		PushWord(0);
		PushWord(0);
		PushLong(mmu030_data_fault_address); // stage B address
		PushLong(mmu030_restart.indexed_ea[1]);
		[[fallthrough]];
	case 0xA:
		PushLong(mmu030_restart.indexed_ea[0]);
		PushLong(mmu030_data_output());
		PushLong(static_cast<uint32_t>(mmu030_frame_opcode));
		PushLong(address);
		PushWord(0); // stage B
		PushWord(0); // stage C
		PushWord(ssw);
		PushWord(0);
		break;
	default:
	unsupported:
		// Formats without a layout here: report once per format and stack a
		// format 0 frame, so the guest's handler and RTE still find SR, PC
		// and the vector.
		if (!(unsupported_formats_logged & (1u << (format & 0xF)))) {
			unsupported_formats_logged |= 1u << (format & 0xF);
			if (format == 3 || format == 8 || format == 4)
				core_log_printf("Exception stack frame format %X not implemented\n", format);
			else
				core_log_printf("Unknown exception stack frame format: %X\n", format);
		}
		format = 0;
		break;
	}
	PushWord((static_cast<uint32_t>(format) << 12) | vector_offset);
	PushLong(pc);
	PushWord(regs.sr);
}

namespace {

// The RTE of a format 8 frame going on at `resume`: the cycles held for the
// instruction there, with the frame's cycle when its handler set RR (a
// read's data from the data input buffer), installed for it; any others
// dropped. Only a frame the CPU built names its cycle.
void InstallCompletedCycles(uint32_t sp, bool own, uint32_t resume)
{
	if (!(completion_stage == Completion::Held && own && resume == completion_pc))
		m68k_drop_completed_cycles();
	completion_stage = Completion::None;
	if (own && (x_get_word(sp + FRAME8_SSW) & SSW010_RR)) {
		const uint32_t kind = x_get_word(sp + FRAME8_CYCLE);
		if (kind & FRAME8_CYCLE_DATA) {
			const CompletedCycle cycle = {x_get_long(sp + FRAME8_CYCLE + 2),
			                              static_cast<uint16_t>(x_get_word(sp + FRAME8_DATA_INPUT)),
			                              (kind & FRAME8_CYCLE_WRITE) != 0, (kind & FRAME8_CYCLE_BYTE) != 0};
			// More cycles than an instruction has: none of them is the instruction's.
			if (!Memory_AddCompletedCycle(cycle))
				Memory_DropCompletedCycles();
		}
	}
	if (Memory_CompletedCycleCount() == 0)
		return;
	Memory_InstallCompletedCycles();
	completion_stage = Completion::AfterRte;
	completion_pc = resume;
	M68000_SetSpecial(SPCFLAG_COMPLETED_CYCLE);
}

} // namespace

bool m68k_frame8_return(uint32_t sp, uint32_t &target)
{
	const uint32_t internal = x_get_word(sp + FRAME8_INTERNAL);
	if ((internal & FRAME8_VERSION_MASK) != FRAME8_VERSION)
		return false;
	const bool own = internal == FRAME8_MARK && x_get_long(sp + FRAME8_INTERNAL + 6) == target;
	if (own)
		target = x_get_long(sp + FRAME8_INTERNAL + 2);
	InstallCompletedCycles(sp, own, target);
	return true;
}

bool m68k_completed_cycles_step()
{
	if (completion_stage == Completion::AfterRte && !(regs.SpecialFlags & (SPCFLAG_DOTRACE | SPCFLAG_BUSERROR))) {
		completion_stage = Completion::Running;
		return true;
	}
	m68k_drop_completed_cycles();
	return false;
}

void m68k_drop_completed_cycles()
{
	Memory_DropCompletedCycles();
	completion_stage = Completion::None;
	M68000_UnsetSpecial(SPCFLAG_COMPLETED_CYCLE);
}

void m68k_push_frame_format2(uint32_t address, uint32_t pc, int vector)
{
	PushLong(address);
	PushWord(0x2000 | (4 * static_cast<uint32_t>(vector)));
	PushLong(pc);
	PushWord(regs.sr);
}

void m68k_push_frame_format0(uint32_t pc, int vector)
{
	PushWord(4 * static_cast<uint32_t>(vector));
	PushLong(pc);
	PushWord(regs.sr);
}

// Interrupt acknowledge

namespace {

// Scheduler events that fall inside the acknowledge cycle see CpuInInterruptAck.
void RunDueEventsInAck(bool evaluate_mfp)
{
	CpuInInterruptAck = true;
	CycInt_RunDueEvents();
	if (evaluate_mfp && MfpRegisters.IrqEvaluateNeeded)
		MFP_EvaluateIrq(0);
	CpuInInterruptAck = false;
}

} // namespace

int m68k_interrupt_ack(int vector)
{
	const bool cycle_exact = cpu_cycle_exact_timing();
	const uint32_t unit = static_cast<uint32_t>(regs.cycleunit);
	int result = vector;

	if (vector == 30) {
		int source = -1;
		if (m68k_dsp_vector_hook && Config.System.nDSPType == DSP_TYPE_EMU)
			source = m68k_dsp_vector_hook();
		if (source < 0) {
			if (!cycle_exact) {
				ChargeCycles(24);
			} else {
				x_cycles(12 * unit);
				ChargeCeCounter();
			}
			RunDueEventsInAck(false);
			source = m68k_mfp_ack_hook ? m68k_mfp_ack_hook(30) : -1;
		}
		if (source >= 0 && !(m68k_dsp_pending_hook && m68k_dsp_pending_hook()))
			pending_interrupts &= ~(1u << 6);
		result = source;
	} else if (vector == 26 || vector == 28) {
		// The video interrupts are autovectored: the acknowledge waits for
		// the E clock.
		if (!cycle_exact) {
			ChargeCycles(12);
			ChargeCycles((M68000_WaitEClock() + 13) & ~3);
		} else {
			ChargeCeCounter();
			x_cycles(static_cast<uint32_t>(M68000_WaitEClock() + 10) * unit);
			ChargeCeCounter();
		}
		RunDueEventsInAck(true);
		pending_interrupts &= ~(1u << (vector - 24));
	}

	if (cycle_exact)
		x_cycles(4 * unit);
	return result;
}

// Checks after every exception

void m68k_exception_trace_check(int vector)
{
	M68000_UnsetSpecial(SPCFLAG_TRACE | SPCFLAG_DOTRACE);
	// A trap taken while tracing (T1 alone) is traced before its handler runs.
	if (regs.t1 && !regs.t0 && (vector == 5 || vector == 6 || vector == 7 || IsTrap(vector)))
		M68000_SetSpecial(SPCFLAG_DOTRACE);
	regs.t0 = 0;
	regs.t1 = 0;
}

void m68k_exception_debug_check(int vector)
{
	if ((static_cast<uint32_t>(Config.Log.nExceptionDebugMask) & EXCEPT_NOHANDLER) && PeekVector(vector) == 0) {
		Control_EntryLine(ExceptionDebugByGuest, "Uninitialized exception handler #%i!\n", vector);
		if (ExceptionDebugFlags & EXCEPT_NOHANDLER)
			DebugUI_EnterAfterInstruction(REASON_CPU_EXCEPTION, ExceptionDebugByGuest);
		return;
	}
	DebugUI_CheckException(vector, m68k_getpc());
}

// Taking exceptions and interrupts

void m68k_take_exception(int vector)
{
	regs.exception_number = vector;

	if (vector == VECTOR_TRAP_2 && m68k_trap2_hook && m68k_trap2_hook(m68k_getpc())) {
		// The trap's frame returns to the cartridge's VDI hook, which patches
		// the results and goes on at the saved return address.
		m68k_setpc(VDI_HOOK_ADDRESS);
	} else if ((vector == VECTOR_TRAP_13 && m68k_bios_hook && m68k_bios_hook()) ||
	           (vector == VECTOR_TRAP_14 && m68k_xbios_hook && m68k_xbios_hook())) {
		// Served by the emulator: the trap is not taken.
		m68k_resync_prefetch();
		regs.exception_number = 0;
		return;
	}

	const CpuConfig &config = current_cpu_config;
	if (config.cycle_exact && config.cpu_model <= 68010)
		ExceptionCe000(vector);
	else if (config.mmu_model == 68030)
		ExceptionMmu030(vector);
	else if (config.mmu_model != 0)
		ExceptionMmu040(vector);
	else
		ExceptionGeneral(vector);
	regs.exception_number = 0;
}

void m68k_exception(int vector) { m68k_take_exception(vector); }

void m68k_take_interrupt(int level)
{
	// The interrupt ends STOP; its own exception sequence refills the queue.
	regs.stopped = 0;
	M68000_UnsetSpecial(SPCFLAG_STOP);
	const CpuConfig &config = current_cpu_config;
	for (;;) {
		m68k_take_exception(24 + level);
		regs.imask = level;
		if (!config.prefetch || config.cpu_model == 68060)
			break;
		// A higher level that became pending during the acknowledge is
		// stacked at once on top of this one.
		const int next = ce_table_active ? regs.ipl : Glue_InterruptLevel();
		if (next <= 0 || next <= regs.imask)
			break;
		level = next;
	}
	if (ce_table_active) {
		regs.ipl_sampled = Glue_InterruptLevel();
		M68000_UnsetSpecial(SPCFLAG_INT);
	} else if (config.cpu_model <= 68010 && config.prefetch) {
		M68000_SetSpecial(SPCFLAG_INT);
	} else {
		M68000_SetSpecial(SPCFLAG_DOINT);
	}
}

// A fault while a group-0 frame is stacked: the CPU halts. Processing ends
// here; the marker is cleared so that the CPU can take group-0 faults again
// after the halt dialog's reset or the debugger. Without the halt dialog (or
// a choice that keeps the halt) the CPU stays halted as the real one does with its HALT line asserted: it
// runs no instruction and takes no interrupt until a reset, while time,
// frames and quit requests go on (the run loops wait in m68k_wait_halted).
void m68k_double_fault(int n)
{
	exception_stacking = 0;
	core_log_printf("CPU halted: double fault in exception %d at PC=$%x\n", n, m68k_getpc());
	if (m68k_halt_hook && m68k_halt_hook()) // the halt dialog (DlgHalt_Show)
		return;
	regs.halted = 1;
	M68000_SetSpecial(SPCFLAG_STOP);
}

void m68k_bus_error_exception()
{
	mmu_try_push();
	try {
		m68k_take_exception(VECTOR_BUS_ERROR);
		mmu_try_pop();
	} catch (const CpuFault &fault) {
		// A bus error while the bus error itself is stacked.
		mmu_try_fault_value = fault.value;
		m68k_double_fault(VECTOR_BUS_ERROR);
		mmu_try_pop();
	}
}

// Illegal and unimplemented instructions

uint32_t m68k_illegal_instruction(uint32_t opcode)
{
	if ((opcode & 0xF000) == 0xA000) {
		m68k_exception(VECTOR_LINE_A);
	} else if ((opcode & 0xF000) == 0xF000) {
		m68k_exception(VECTOR_LINE_F);
	} else {
		Log_Throttled(illegal_lines, LOG_WARN, "Illegal instruction: %04x at %08X -> %08X\n", opcode & 0xFFFF,
		              m68k_getpc(), PeekVector(VECTOR_ILLEGAL));
		m68k_exception(VECTOR_ILLEGAL);
	}
	return ILLEGAL_INSTRUCTION_CYCLES;
}

uint32_t m68k_handler_illegal(uint32_t opcode) { return m68k_illegal_instruction(opcode); }

void m68k_unimplemented_060(uint32_t opcode)
{
	Log_Throttled(unimplemented_lines, LOG_WARN, "68060 unimplemented opcode %04X, PC=%08x\n", opcode & 0xFFFF,
	              regs.instr_pc);
	// The frame holds the instruction's own address, so the emulation
	// handler finds the instruction and returns past it itself.
	m68k_setpc(regs.instr_pc);
	m68k_exception(VECTOR_UNIMPLEMENTED_060);
}

uint32_t m68k_handler_unimplemented_060(uint32_t opcode)
{
	if ((opcode & 0xF000) == 0xF000 || Model() < 68060)
		m68k_illegal_instruction(opcode);
	else
		m68k_unimplemented_060(opcode);
	return ILLEGAL_INSTRUCTION_CYCLES;
}

// Address errors

void m68k_address_error_on_read(uint32_t opcode, uint32_t address)
{
	FillAddressError(opcode, address, 0, 0, Is68000Or68010() ? m68k_getpc() : regs.instr_pc);
}

void m68k_address_error_on_write(uint32_t opcode, uint32_t address)
{
	FillAddressError(opcode, address, 1, 0, Is68000Or68010() ? m68k_getpc() : regs.instr_pc);
}

void m68k_address_error_on_fetch(uint32_t opcode, uint32_t address)
{
	FillAddressError(opcode, address, 0, 1, Is68000Or68010() ? m68k_getpc() + 2 : regs.instr_pc);
}

void m68k_address_error(uint32_t opcode, uint32_t address, int write, int instruction, uint32_t pc)
{
	uint32_t addr_e3 = regs.instr_pc;
	if (Is68000Or68010())
		addr_e3 = pc == M68K_CURRENT_PC ? m68k_getpc() + 2 : pc;
	FillAddressError(opcode, address, write, instruction, addr_e3);
}

// Bus errors

void m68k_bus_error_was_fetch()
{
	AddressErrorRecord &e = AddressErrorInfo;
	e.instruction_access = 1;
	e.locked = 0; // a fetch between TAS's cycles is not one of them
	e.space = 0;
	e.addr_e3 = FaultPc(e.fault_e3, true);
}

namespace {

// A bus error on a read ahead of need, its record made as the model keeps
// it: returned to the fetch code (the read gives 0) unless the access was
// an I/O register's, which leaves the read through the read's own recovery
// point.
int HoldReadAheadFault(uint32_t address)
{
	if (Memory_GetBank(address)->flags & BANK_IO)
		m68k_raise_fault(CPU_FAULT_VALUE);
	cpu_read_ahead_faulted = true;
	return 0;
}

// The last bus error held on a read ahead of the 68020/68030 without MMU
// where nothing answers (its address in cpu_held_read_ahead_long), with
// everything its record was made from. A loop at a hole's edge reads there
// at every turn, from the same state: the record is the same, and is taken
// again without being made again.
struct HeldReadAhead {
	int read, size, function_code;
	const MemoryBank *bank;
	uint32_t pc, opcode, model; // model 0: nothing to take again
	int32_t pc_offset;
	int stacking;
	uint16_t data_bus;
	uint8_t supervisor;
	AddressErrorRecord info;
	uint16_t ssw;

	void Note(uint32_t a, int r, int sz, int fc)
	{
		cpu_held_read_ahead_long = a;
		*this = {r,
		         sz,
		         fc,
		         Memory_GetBank(a),
		         m68k_getpc(),
		         regs.opcode,
		         current_cpu_config.mmu_model == 0 ? Model() : 0,
		         bus_error_pc_offset,
		         exception_stacking,
		         regs.data_bus,
		         regs.s,
		         AddressErrorInfo,
		         regs.mmu_ssw};
	}
	// The access's own part of the state (the bank decides it).
	bool SameAccess(int r, int sz, int fc) const { return r == read && sz == size && fc == function_code; }
	// The rest, the CPU's.
	bool SameState(uint32_t a) const
	{
		return m68k_getpc() == pc && regs.opcode == opcode && regs.data_bus == data_bus &&
		       bus_error_pc_offset == pc_offset && exception_stacking == stacking && regs.s == supervisor &&
		       Memory_GetBank(a) == bank && !(bank->flags & BANK_IO) && model != 0 && Model() == model;
	}
	int TakeAgain() const
	{
		AddressErrorInfo = info;
		regs.mmu_ssw = ssw;
		cpu_read_ahead_faulted = true;
		return 0;
	}
};
HeldReadAhead held_read_ahead;

} // namespace

namespace {

// The bus error's record (m68k_bus_error) and what follows it.
[[gnu::noinline]] int MakeBusError(uint32_t address, int read, int size, int function_code)
{
	// The access's function code: the CPU's mode, and program space for an
	// instruction fetch (the bank's code, or a fetch of the 68020/68030
	// instruction cache through a bank that reports data space).
	const bool program = cpu_fetching != 0 || (function_code & 1) == 0;
	// (A data access in another space, MOVES's, has that space's code.)
	const uint32_t fc = !program && cpu_alternate_fc >= 0 ? static_cast<uint32_t>(cpu_alternate_fc)
	                                                      : (regs.s ? 4u : 0u) | (program ? 2u : 1u);
	const int bank_size = size;
	// The access's size: the 68020 to the 68060 read the instruction stream
	// in longs, and the first bus cycle of a split data access carries the
	// whole access's size; otherwise the bank's.
	if (program)
		size = 4;
	else if (cpu_first_cycle_bytes != 0)
		size = cpu_first_cycle_bytes;
	// (Three bytes are left after the first byte of a long at an odd address.)
	const uint32_t size_bits = size == 1 ? 0x10u : size == 2 ? 0x20u : size == 3 ? 0x30u : 0u;
	// A data cycle of the instruction's locked read-modify-write (not a
	// fetch between its cycles, nor exception processing after them).
	const bool locked = cpu_locked && !program && exception_stacking == 0;
	const uint32_t mmu_model = current_cpu_config.mmu_model;
	// With an MMU model the MMU units record their own fault status, at
	// the logical address of the access the MMU was making (the 68040/68060's
	// below). The 68030's record feeds its format B frame; without a recovery
	// point the plain record below still asks for the bus error before the
	// next instruction.
	if (mmu_model == 68030)
		mmu030_bus_error(address, read, size_bits, fc, locked);
	else if (mmu_model == 0 && (Model() == 68020 || Model() == 68030))
		regs.mmu_ssw = static_cast<uint16_t>(mmu030_bus_error_ssw(read, size_bits, fc, locked));
	// The 68040 and the 68060 fetch aligned longs: a fetch's fault is that
	// of its long, in a line fill the long the fetch needed.
	uint32_t fault_address = address;
	if (program && Model() >= 68040)
		fault_address = cpu_line_fill_long != CPU_NO_LINE_FILL ? cpu_line_fill_long : address & ~3u;
	uint32_t logical = fault_address;
	if ((mmu_model == 68040 || mmu_model == 68060) && mmu040.enabled)
		mmu_bank_fault_logical(fault_address, mmu040.page_offset_mask, logical);
	AddressErrorRecord &e = AddressErrorInfo;
	e.fault_e3 = logical;
	e.addr_e3 = FaultPc(address, program);
	e.size = static_cast<uint8_t>(bank_size);
	e.data_output = regs.data_bus;
	e.write = read ? 0 : 1;
	e.instruction_access = program ? 1 : 0;
	e.op_e3 = static_cast<uint16_t>(regs.opcode);
	e.not_instruction = exception_stacking != 0 ? 1 : 0;
	e.locked = locked ? 1 : 0;
	e.space = DataAccessSpace(program);
	// The 68040 and the 68060 record their fault status in the same way
	// without their MMU.
	if (mmu_model == 68040 || mmu_model == 68060 || (mmu_model == 0 && Model() >= 68040)) {
		// The bank reports the access's size in bytes.
		const int mmu_size = size == 4 ? MMU_SIZE_LONG : size == 2 ? MMU_SIZE_WORD : MMU_SIZE_BYTE;
		// A locked cycle reports LK, as the MMU's own faults of it do.
		if (locked)
			mmu040.locked = 1;
		// A data access reports data space with its privilege (the 68040
		// takes a MOVES's TT and TM from its space, cpu_alternate_fc).
		mmu_raise_fault(logical, program ? fc : (fc & 4u) | 1u, read == 0, mmu_size, false, 0, true);
	}
	if (CpuReadingAhead()) {
		HoldReadAheadFault(address);
		if (memory_region_bus_error(address))
			held_read_ahead.Note(address, read, bank_size, function_code);
		return 0;
	}
	if (mmu_try_active())
		m68k_raise_fault(CPU_FAULT_VALUE);

	// No recovery point (debugger, device code outside the run loop): the
	// access completes (a read gives 0), and the bus error is taken before
	// the next instruction.
	// The glue has reported the access on standard error already.
	M68000_SetSpecial(SPCFLAG_BUSERROR);
	Log_Print(LOG_DEBUG, "Bus error at $%x outside the CPU's instruction loop: taken before the next instruction\n",
	          address);
	return 0;
}

} // namespace

int m68k_bus_error(uint32_t address, int read, int size, int function_code)
{
	// A read ahead of need holds the fault (cpu/faults.h): the 68040/68060
	// make the fault's record when a fetch needs the line.
	if (CpuReadingAhead()) {
		if (Model() >= 68040)
			return HoldReadAheadFault(address);
		if (address == cpu_held_read_ahead_long && held_read_ahead.SameAccess(read, size, function_code) &&
		    held_read_ahead.SameState(address))
			return held_read_ahead.TakeAgain();
	}
	return MakeBusError(address, read, size, function_code);
}

bool m68k_hold_read_ahead_fault_again(uint32_t address)
{
	// (A long read through any of the bank's long reads: the record of an
	// instruction fetch does not depend on the function code the bank gives.)
	if (held_read_ahead.read != 1 || held_read_ahead.size != 4 || !held_read_ahead.SameState(address))
		return false;
	held_read_ahead.TakeAgain();
	return true;
}
