// The CPU's run loops. m68k_go picks the loop that fits the CPU model and
// accuracy mode and re-enters it after every mode change until the emulator
// quits. Each loop runs one instruction after another: it calls the opcode's
// handler, charges the time the instruction took to the cycle counters and
// the scheduler, runs the events that have come due and, when a special flag
// is raised, the work between instructions (m68k_service_special_flags).
//
// A bus or MMU fault deep inside an instruction leaves it by throwing
// CpuFault (cpu/faults.h). Each loop catches it at one recovery point around
// its instruction loop, takes the exception and enters a new recovery point,
// so the per-instruction path pays nothing for faults.
//
// REQUESTS to the owners of other files:
// - Glue_InterruptLevel (glue.cpp) never gives level 7, so outside the
//   cycle-exact mode a level-7 request (M68000_Exception(31) sets bit 7 of
//   pending_interrupts) is never taken; the checks here already treat level 7
//   as non-maskable once it can arrive.
// - Main_AskQuit (main.cpp) should now set SpecialFlags bit 0x10
//   (M68000_SetSpecial(SPCFLAG_BRK)) where it says the CPU joins: the run
//   loops leave only on that bit, and m68k_go then sees the quit flag.
#include "cpu/runloop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "cpu/caches.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/cputime.h"
#include "cpu/disasmcore.h"
#include "cpu/handlertable.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/instrdef.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/mmu/restart030.h"
#include "cpu/semantics.h"
#include "cpu/stream.h"
#include "debug/debugcpu.h"
#include "debug/disasm.h"
#include "dsp/dsp.h"
#include "io/mfp.h"
#include "video/video.h"

int32_t m68k_speed_multiplier = 0;
int32_t m68k_prev_cycle_value = 0;
int32_t extra_instruction_cycles = 0;
int32_t pairing_prev_mnemonic = 0;
int32_t pairing_prev_cycles = 0;
bool pairing_detected = false;
uint8_t mmu040_restartable = 0;

namespace {

int go_depth = 0; // m68k_go runs at most once at a time

constexpr int FAST_FETCH_LIMIT = 15;  // words fetched at negative speed before 8 cycles are charged

// Time

inline int32_t RoundUp4(int32_t cycles) { return (cycles + 3) & ~3; }

inline void ChargeCycles(int32_t cycles) { cpu_charge_cycles(cycles); }

// The whole cycles of the cycle-exact counter go to the counters and the
// scheduler; the 68000 loop starts each instruction at 0, the others keep
// the counter until the next instruction starts.
inline void ChargeCeCounter() { cpu_charge_ce_counter(false); }

// At negative speed the 68020/68030 cycle-exact fetch counts words instead
// of charging them; every 16 words cost 8 cycles.
inline void ChargeFastFetchCount()
{
	if (regs.fast_fetch_count > FAST_FETCH_LIMIT) {
		regs.fast_fetch_count = 0;
		x_cycles(2048);
	}
}

// A handler's cycle value (1/256 cycles) at the configured speed.
inline int32_t ScaleCycleValue(uint32_t result) { return cpu_scale_cycles(static_cast<int32_t>(result)); }

// The wait cycles devices added outside the cycle-exact mode, on the
// 4-cycle bus grid.
inline void ChargeWaitCycles()
{
	if (WaitCycleCount != 0) {
		ChargeCycles(RoundUp4(WaitCycleCount));
		WaitCycleCount = 0;
	}
}

const char *MnemonicName(int id)
{
	for (const MnemonicEntry &entry : mnemonic_table)
		if (entry.id == id)
			return entry.name;
	return "?";
}

[[gnu::cold]] void TracePairing(int prev, int cur, int prev_cycles, int cycles)
{
	FILE *out = TraceFile != nullptr ? TraceFile : stderr;
	fprintf(out, "cpu pairing detected pc=%x family %s/%s cycles %d/%d\n",
	        regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base), MnemonicName(prev),
	        MnemonicName(cur), prev_cycles, cycles);
	fflush(out);
}

// The state the prefetch and fast loops read back after every instruction:
// the previous instruction's cycle value and the pairing state. The loops
// are its only writers and keep it in locals; the prefetch loop stores the
// globals after every instruction, the fast loop only before it runs code
// that is not its own (the work between instructions, a fault's exception,
// its return), so whatever looks at them there (the other loops, a snapshot,
// the debugger, the tests) sees them as if they were stored every time.
// After that code the loops read them again.
//
// The fast loop with the plain access set also adds up the cycle-exact
// counter's share here (`ce_units`): no access of that set reads the counter,
// so the sum reaches it at the same points, and in the same total, as the
// additions would one by one.
struct Carry {
	// The pairing state in one value, which the common path writes at once:
	// the previous cycles in the low bits, the pairing-detected flag in bit
	// 30 (above any count), the previous mnemonic in the upper half.
	static constexpr uint64_t PAIRED = uint64_t{1} << 30;
	static constexpr uint64_t CYCLES = PAIRED - 1;

	static uint64_t PairState(int32_t cycles, bool paired, int32_t mnemonic)
	{
		return (static_cast<uint64_t>(static_cast<uint32_t>(mnemonic)) << 32) | (paired ? PAIRED : 0) |
		       (static_cast<uint32_t>(cycles) & CYCLES);
	}

	int32_t prev_value;    // m68k_prev_cycle_value
	uint64_t pair;         // pairing_prev_cycles, pairing_detected, pairing_prev_mnemonic
	bool scaled;           // a speed multiplier applies to the cycle values
	uint32_t ce_units;     // cycle-exact counter units not yet added to it

	int32_t PrevCycles() const { return static_cast<int32_t>(pair & CYCLES); }
	int32_t PrevMnemonic() const { return static_cast<int32_t>(pair >> 32); }

	void Load()
	{
		prev_value = m68k_prev_cycle_value;
		pair = PairState(pairing_prev_cycles, pairing_detected, pairing_prev_mnemonic);
		scaled = m68k_speed_multiplier != 0 && current_cpu_config.speed >= 0;
		ce_units = 0;
	}

	void Store()
	{
		m68k_prev_cycle_value = prev_value;
		pairing_prev_mnemonic = PrevMnemonic();
		pairing_prev_cycles = PrevCycles();
		pairing_detected = (pair & PAIRED) != 0;
		ce_cycle_counter += ce_units;
		ce_units = 0;
	}
};

// 68000 instruction pairing: when the previous instruction ended 2 cycles
// off the 4-cycle bus grid and the pair's bus accesses overlap, this one
// starts in the gap, so the pair costs 2 cycles less than two rounded-up
// instructions. Returns the cycles to charge for an instruction of `cycles`
// with `penalty` extra cycles.
inline int32_t PairedCyclesWith(int32_t cycles, int32_t penalty, Carry &carry)
{
	const int cur = current_mnemonic & (MNEMONIC_COUNT - 1);
	int32_t charged = RoundUp4(cycles + penalty);
	bool paired = false;
	// Counts are never negative: their remainders are their low two bits.
	// The cheap tests come first, the table last.
	if ((carry.pair & 3) == 2 && ((cycles & 3) == 2 || penalty > 0) && PairingArray[carry.PrevMnemonic()][cur] == 1)
	    [[unlikely]] {
		paired = true;
		if (LOG_TRACE_LEVEL(TRACE_CPU_PAIRING))
			TracePairing(carry.PrevMnemonic(), cur, carry.PrevCycles(), cycles);
		charged = (cycles & 3) == 2 ? cycles - 2 : cycles;
	}
	carry.pair = Carry::PairState(cycles + penalty, paired, cur);
	return charged;
}

// The pairing rule with the penalty the prefetch handlers raised, which it
// takes. Where there is none (every instruction of the fast mode) the store
// is left out.
inline int32_t PairedCycles(int32_t cycles, Carry &carry)
{
	const int32_t penalty = extra_instruction_cycles;
	const int32_t charged = PairedCyclesWith(cycles, penalty, carry);
	if (penalty != 0)
		extra_instruction_cycles = 0;
	return charged;
}

// A handler's cycle value at the configured speed and its whole cycles.
// The value is a small count x 256, never negative: unscaled, its cycles are
// its upper bits; a scaled value divides as any.
struct CycleValue {
	int32_t value;
	int32_t cycles;
};
inline CycleValue HandlerCycles(uint32_t result, bool scaled)
{
	if (scaled) [[unlikely]] {
		const int32_t value = ScaleCycleValue(result);
		return {value, value / 256};
	}
	return {static_cast<int32_t>(result), static_cast<int32_t>(result >> 8)};
}

// Scheduler events that have come due run at the instruction boundary,
// except while the CPU is stopped: the STOP loop of the special-flag
// service runs them then.
inline void RunDueEventsUnlessStopped()
{
	while (pending_count <= 0 && pending_handler != nullptr && !(regs.SpecialFlags & SPCFLAG_STOP))
		pending_handler();
}

// After an instruction that raised or dropped an MFP channel the MFP
// chooses its requesting channel again.
inline void EvaluateMfpWhenAsked()
{
	if (MfpRegisters.IrqEvaluateNeeded)
		MFP_EvaluateIrq(0);
}

// Program counter

inline uint32_t CurrentPc() { return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base); }

// Trace of each instruction before it runs
[[gnu::cold]] void TraceInstruction()
{
	FILE *out = TraceFile != nullptr ? TraceFile : stderr;
	int frame_cycle = 0, line = 0, line_cycle = 0;
	Video_GetBeamPosition(&frame_cycle, &line, &line_cycle);
	fprintf(out, "cpu video_cyc=%6d %3d@%3d : ", frame_cycle, line_cycle, line);
	m68k_disasm_trace_line(out, CurrentPc());
}

inline void TraceIfEnabled()
{
	if (LOG_TRACE_LEVEL(TRACE_CPU_DISASM))
		TraceInstruction();
}

// The service step after an instruction. A mode change leaves the loop
// without service; m68k_go rebuilds and re-enters.
inline void ServiceFlags(bool &exit)
{
	if (regs.SpecialFlags & SPCFLAG_MODE_CHANGE)
		exit = true;
	else if (m68k_service_special_flags())
		exit = true;
}

// The flags that ask for work between instructions: the reset mark only
// records that a reset happened and asks for nothing.
inline bool WorkRequested() { return (regs.SpecialFlags & ~SPCFLAG_CPURESET) != 0; }

// What the user asked for while a guest's call held the machine, and a
// debugger entry that arose inside an instruction (a guest's call for the
// console, an exception the debugger watches), act between two
// instructions, as they would in an event at the frame's end: what runs
// after sees the machine they leave. True when they changed the CPU (a
// snapshot of another, the settings), which runs from its own table: the
// loop leaves, as after an event that changed it.
bool ServeHostRequests()
{
	if (!(regs.SpecialFlags & SPCFLAG_HOST)) [[likely]]
		return false;
	M68000_UnsetSpecial(SPCFLAG_HOST);
	Main_TakeUserRequests();
	return (regs.SpecialFlags & SPCFLAG_MODE_CHANGE) != 0;
}

// Only when a flag is raised (prefetch, fast and 68040/68060 loops)
inline void ServiceOnFlags(bool &exit)
{
	if (WorkRequested())
		ServiceFlags(exit);
}

// Also when the level the instruction latched is above the mask or is the
// non-maskable level 7 (cycle-exact 68000-68030 loops)
inline void ServiceOnFlagsOrLevel(bool &exit)
{
	if (WorkRequested() || cpu_level_admitted(regs.ipl))
		ServiceFlags(exit);
}

// The level sampled at the CPU's inputs becomes the level acted on.
inline void PinInterruptLevel() { regs.ipl = regs.ipl_sampled; }

// The 68010 to the 68060 run an instruction that took a bus error again
// from its start once the handler returns. Their MMU handlers record the
// address-register updates a fault must undo; without the MMU the loops keep
// the address registers, the condition codes and the PC of each
// instruction's start instead, and the fault path gives them back before the
// exception is taken: the handler finds the registers the instruction
// started with, a change it makes to one is kept, and an (An)+ or -(An) made
// before the faulting access is not made twice. `armed` tells that the
// instruction they belong to is still running: a fault in the work between
// instructions or while an exception is stacked finds the registers as they
// are.
struct RestartPoint {
	uint32_t aregs[8];
	CpuCondCodes flags;
	uint32_t pc;
	bool armed;
};
RestartPoint restart_point = {};

// The fast loop keeps none of this per instruction: its handlers note what
// they change before an access that may fault (FastRestartNotes), it keeps
// the PC only when a fault leaves it, and arms the point once for all its
// instructions.
inline void KeepRestartPoint(uint32_t start_pc)
{
	restart_point.pc = start_pc;
	std::memcpy(restart_point.aregs, &regs.regs[8], sizeof restart_point.aregs);
	restart_point.flags = regflags;
	restart_point.armed = true;
}

inline void ArmRestartPoint() { restart_point.armed = true; }
inline void DisarmRestartPoint() { restart_point.armed = false; }

// 68040/68060 opcode fetch: the long that holds the PC through the
// instruction cache, as every other word of the stream, so an instruction
// patched in a cached line runs whole as the cache holds it; with the cache
// on also the long 16 bytes on, so the next line is loaded (a bus error
// there is held until an instruction of that line is needed).
inline uint32_t FetchOpcode040()
{
	const uint32_t pc = regs.pc;
	const uint32_t line = m68k_icache040_read(pc);
	if (regs.cacr & CACR_040_INSTRUCTION_CACHE)
		m68k_icache040_read_ahead(regs.instr_pc + 16);
	return (pc & 2) ? (line & 0xFFFF) : (line >> 16);
}

// One instruction of each loop

// The 68000/68010 loops; the 68010's (`Restart`) keep the restart point of
// each instruction, which its bus-fault frame goes on at.
template <bool Restart>
inline void Step_1_ce(bool &exit)
{
	const uint32_t opcode = regs.ir;
	regs.opcode = opcode;
	TraceIfEnabled();
	regs.instr_pc = regs.pc;
	if (Restart)
		KeepRestartPoint(regs.pc);
	ce_cycle_counter = 0;
	// The handler charges every bus access and internal delay as it goes.
	opcode_handler_table[opcode](opcode);
	if (Restart)
		DisarmRestartPoint();
	ChargeFastFetchCount();
	ChargeCeCounter();
	ce_cycle_counter = 0;
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlagsOrLevel(exit);
	if (!current_cpu_config.cycle_exact || current_cpu_config.cpu_model > 68010)
		exit = true;
}

template <bool Restart>
inline void Step_1(bool &exit, Carry &carry)
{
	const uint32_t opcode = regs.ir;
	regs.opcode = opcode;
	TraceIfEnabled();
	regs.instr_pc = regs.pc;
	if (Restart)
		KeepRestartPoint(regs.pc);
	ce_cycle_counter += static_cast<uint32_t>(carry.prev_value);
	const CycleValue v = HandlerCycles(opcode_handler_table[opcode](opcode), carry.scaled);
	if (Restart)
		DisarmRestartPoint();
	carry.prev_value = v.value;
	// Device wait cycles count as part of the instruction here.
	const int32_t cycles = v.cycles + WaitCycleCount;
	WaitCycleCount = 0;
	ChargeCycles(PairedCycles(cycles, carry));
	carry.Store();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlags(exit);
	carry.Load();
	PinInterruptLevel();
	if (!current_cpu_config.prefetch || (current_cpu_config.cycle_exact && current_cpu_config.cpu_model <= 68010))
		exit = true;
}

// After the handler: the instruction address is the instruction's own
// again. A handler that jumps or takes an exception leaves its target there
// (an odd target's address error reports it), but a trace taken after the
// instruction stacks the address of the instruction traced.
inline void EndInstruction(uint32_t start_pc) { regs.instr_pc = start_pc; }

// The work after a fast-mode instruction, taken only when one of its
// conditions holds: a due event, an MFP evaluation, a raised flag (a trace
// due among them). Each step tests its own condition again, in the order of
// the other loops. True when the loop must return.
[[gnu::noinline]] bool FinishFastInstructionRarely(Carry &carry, uint32_t start_pc)
{
	bool exit = false;
	EndInstruction(start_pc);
	DisarmRestartPoint();
	carry.Store();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlags(exit);
	carry.Load();
	return exit;
}

// An instruction that may reach past the memory the fast stream reads in
// place, or that lies outside it (cpu/stream.h): its opcode and the
// handler to run it with. Its opcode fetch may go through a bank, with the
// effects of a fetch there, so the trace follows it.
struct StreamInstruction {
	cpuop_func handler;
	uint32_t opcode;
};
[[gnu::noinline, gnu::cold]] StreamInstruction FetchAtStreamEnd()
{
	StreamInstruction next;
	next.handler = m68k_stream_block_end(next.opcode);
	regs.opcode = next.opcode;
	TraceIfEnabled();
	return next;
}

// The plain form of the fast loop serves the common case: the plain access
// set and no speed multiplier. Both are taken where the carried state is
// read (where the loop starts and after the work between instructions), so
// the form is chosen there.
inline bool PlainForm(const Carry &carry) { return x_fetch_word == m68k_host_fetch_word && !carry.scaled; }

// The fast loop runs instructions until it must return. `Plain` is its form
// for the common case above, which reads the opcode in place through the
// host pointer; the other form fetches through the fetch slot (the
// memory-cycle-exact and MMU access sets that also run in this loop) and
// scales the count where a multiplier applies. The carried state
// lives in a copy of its own here, which the compiler keeps in registers;
// the caller's copy gets it back before any other code runs (the work
// between instructions, the other form, a fault on its way to the loop's
// recovery point).
template <bool Plain, bool Restart>
void Step_2(bool &exit, Carry &carry)
{
	if (Plain && !PlainForm(carry)) {
		Step_2<false, Restart>(exit, carry);
		return;
	}
	Carry c = carry;
	// The instruction's address, for the restart point of a fault.
	uint32_t start_pc = 0;
	if (Restart)
		ArmRestartPoint();
	try {
		for (;;) {
			start_pc = CurrentPc();
			regs.instr_pc = start_pc;
			// From the limit on an instruction might reach past the memory
			// the stream reads in place (cpu/stream.cpp), where the fast
			// handlers read it (the plain form, and PC access mode 0).
			StreamInstruction next;
			if (m68k_stream_at_limit() && (Plain || regs.pc_access_mode == 0)) [[unlikely]] {
				next = FetchAtStreamEnd();
			} else {
				// The plain fetch has no side effect, so the trace can come
				// first: the opcode then need not outlive the trace's call.
				if (Plain)
					TraceIfEnabled();
				next.opcode = Plain ? m68k_host_word(0) : x_fetch_word(0);
				regs.opcode = next.opcode;
				if (!Plain)
					TraceIfEnabled();
				next.handler = opcode_handler_table[next.opcode];
			}
			if (Plain)
				c.ce_units += static_cast<uint32_t>(c.prev_value);
			else
				ce_cycle_counter += static_cast<uint32_t>(c.prev_value);
			const auto [value, cycles] = HandlerCycles(next.handler(next.opcode), !Plain && c.scaled);
			c.prev_value = value;
			// The wait cycles rounded up to 4 are charged after the paired
			// count; both go to the counters in one charge. Without wait
			// cycles or a penalty (nearly always) one test covers both.
			int32_t charged;
			if ((WaitCycleCount | extra_instruction_cycles) == 0) [[likely]] {
				charged = PairedCyclesWith(cycles, 0, c);
			} else {
				charged = PairedCycles(cycles, c);
				if (WaitCycleCount != 0) {
					charged += RoundUp4(WaitCycleCount);
					WaitCycleCount = 0;
				}
			}
			ChargeCycles(charged);
			if (pending_count <= 0 || MfpRegisters.IrqEvaluateNeeded || WorkRequested()) [[unlikely]] {
				carry = c;
				exit = FinishFastInstructionRarely(carry, start_pc);
				if (Restart && !exit)
					ArmRestartPoint();
				c = carry;
				if (dsp_enabled)
					DSP_RunCycles(value / 128);
				if (exit)
					return;
				if (Plain && !PlainForm(c)) [[unlikely]]
					break;
				continue;
			}
			if (dsp_enabled)
				DSP_RunCycles(value / 128);
		}
	} catch (const CpuFault &) {
		carry = c;
		if (Restart)
			restart_point.pc = start_pc;
		throw;
	}
	// The plain form leaves its loop only for the other form, which goes on
	// outside this form's handling of a fault (`carry` holds the state).
	if constexpr (Plain)
		Step_2<false, Restart>(exit, carry);
}

// The 68020/68030 pipe read the opcode in IRC from a long that took a bus
// error: the fault is the instruction's that starts here, however the PC
// got here, taken as a fault of its handler would be.
inline void TakeHeldOpcodeFault()
{
	if (regs.prefetch020_faulted & PREFETCH020_IRC_FAULTED) [[unlikely]]
		m68k_take_held_opcode_fault();
}

inline void Step_2p(bool &exit)
{
	const uint32_t start_pc = regs.pc;
	regs.instr_pc = start_pc;
	KeepRestartPoint(start_pc);
	const uint32_t opcode = regs.irc;
	regs.opcode = opcode;
	TraceIfEnabled();
	x_cycles(static_cast<uint32_t>(m68k_prev_cycle_value));
	TakeHeldOpcodeFault();
	const int32_t value = ScaleCycleValue(opcode_handler_table[opcode](opcode));
	EndInstruction(start_pc);
	DisarmRestartPoint();
	m68k_prev_cycle_value = value;
	// The DSP runs for the cycles the clocks advance by (twice as many of
	// its own), the count raised to a multiple of 4: a count of 10 takes
	// 12 cycles of the machine, not 10 of the DSP's 12.
	const int32_t charged = RoundUp4(value / 256);
	ChargeCycles(charged);
	ChargeWaitCycles();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlags(exit);
	if (dsp_enabled)
		DSP_RunCycles(2 * charged);
	PinInterruptLevel();
}

inline void Step_2ce(bool &exit)
{
	const uint32_t start_pc = regs.pc;
	regs.instr_pc = start_pc;
	KeepRestartPoint(start_pc);
	const uint32_t opcode = regs.irc;
	regs.opcode = opcode;
	TraceIfEnabled();
	ce_cycle_counter = 0;
	TakeHeldOpcodeFault();
	opcode_handler_table[opcode](opcode);
	EndInstruction(start_pc);
	DisarmRestartPoint();
	ChargeFastFetchCount();
	ChargeCeCounter();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlagsOrLevel(exit);
	if (dsp_enabled)
		DSP_RunCycles(static_cast<int32_t>(ce_cycle_counter / 128));
	PinInterruptLevel();
}

// The 68040/68060 prefetch mode charges 1 cycle per instruction whatever
// the handler returns.
inline void Step_3p(bool &exit)
{
	const uint32_t start_pc = regs.pc;
	regs.instr_pc = start_pc;
	KeepRestartPoint(start_pc);
	const uint32_t opcode = FetchOpcode040();
	regs.opcode = opcode;
	TraceIfEnabled();
	opcode_handler_table[opcode](opcode);
	EndInstruction(start_pc);
	DisarmRestartPoint();
	m68k_prev_cycle_value = 256;
	ChargeCycles(1);
	ChargeWaitCycles();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlags(exit);
	if (dsp_enabled)
		DSP_RunCycles(2);
}

inline void Step_3ce(bool &exit)
{
	const uint32_t start_pc = regs.pc;
	regs.instr_pc = start_pc;
	KeepRestartPoint(start_pc);
	ce_cycle_counter = 256; // the opcode fetch takes 1 cycle
	const uint32_t opcode = FetchOpcode040();
	regs.opcode = opcode;
	TraceIfEnabled();
	opcode_handler_table[opcode](opcode);
	EndInstruction(start_pc);
	DisarmRestartPoint();
	ChargeCeCounter();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	ServiceOnFlags(exit);
	if (dsp_enabled)
		DSP_RunCycles(static_cast<int32_t>(ce_cycle_counter / 128));
}

// The MMU loops keep the condition codes of the instruction's start, so a
// faulting instruction can be restarted by RTE from its original state.
struct InstructionStart {
	uint32_t nzvc;
	uint32_t x;
};

inline void CaptureStart(InstructionStart &start)
{
	start.nzvc = regflags.nzvc;
	start.x = regflags.x;
}

// Charging, events and service of the MMU loops; false when the loop must
// return at once (the DSP step is then skipped).
inline bool FinishMmuInstruction(int32_t value)
{
	ChargeCycles(RoundUp4(value / 256));
	ChargeWaitCycles();
	RunDueEventsUnlessStopped();
	EvaluateMfpWhenAsked();
	if (WorkRequested()) {
		if ((regs.SpecialFlags & SPCFLAG_MODE_CHANGE) || m68k_service_special_flags())
			return false;
	}
	if (dsp_enabled)
		DSP_RunCycles(value / 128);
	return true;
}

// The opcode of the 68030 MMU loop: after a change of TC's enable bit the
// word prefetched under the old mapping runs once when the instruction's
// page now maps elsewhere.
inline uint32_t Mmu030Opcode()
{
	uint32_t opcode;
	if (mmu030_state.fake_prefetch < 0 || !mmu030_take_fake_prefetch(regs.instr_pc, opcode)) [[likely]]
		opcode = x_prefetch_word(0);
	return opcode;
}

// An instruction slot that still asks for a re-run after its last allowed
// run halts the CPU, as a double fault does.
void HaltAfterReruns()
{
	core_log_printf("CPU halted: the instruction at PC=$%x was run %d times\n", regs.instr_pc, MMU030_MAX_RUNS);
	if (m68k_halt_hook && m68k_halt_hook())
		return;
	regs.halted = 1;
	M68000_SetSpecial(SPCFLAG_STOP);
}

void ArmTraceFor(uint32_t opcode);

// One instruction of the 68030 MMU loop with its restart: the restart
// state is reset, the opcode fetched (or taken from the guest's stage B
// fix), and the handler runs; when it is an RTE that brought back a
// faulted instruction's frame, that instruction runs again at once, from
// the flags the RTE restored, with the log as the frame left it.
inline void Step_mmu030(bool &exit, InstructionStart &start)
{
	CaptureStart(start);
	regs.instr_pc = regs.pc;
	mmu030_new_instruction();
	uint32_t opcode;
	if (mmu030_pending_opcode >= 0) [[unlikely]] {
		opcode = static_cast<uint32_t>(mmu030_pending_opcode);
		mmu030_pending_opcode = -1;
	} else {
		opcode = Mmu030Opcode();
	}
	regs.opcode = opcode;
	mmu030_frame_opcode = static_cast<int32_t>(opcode);
	TraceIfEnabled();
	ce_cycle_counter += static_cast<uint32_t>(m68k_prev_cycle_value);
	int32_t value = 0;
	// The address of the instruction run last: a handler that jumps leaves
	// its target in the instruction PC, and a trace taken after the
	// instruction names the instruction itself.
	uint32_t run_pc = regs.instr_pc;
	for (int run = 1;; run++) {
		mmu030_log_index = 0;
		mmu030_rerun_request = 0;
		value += ScaleCycleValue(opcode_handler_table[opcode](opcode));
		MmuRegisterFixup[0].reg = -1;
		MmuRegisterFixup[1].reg = -1;
		if (!mmu030_rerun_request) [[likely]]
			break;
		run_pc = regs.instr_pc; // RTE brought the faulted instruction back
		if (mmu030_frame_opcode < 0)
			break; // the fault was on the opcode fetch: the next instruction starts at PC
		if (run == MMU030_MAX_RUNS) {
			HaltAfterReruns();
			break;
		}
		opcode = static_cast<uint32_t>(mmu030_frame_opcode) & 0xFFFF;
		regs.opcode = opcode;
		// The RTE brought the frame's trace bits back: the instruction
		// starts again with them, and is traced as any other would be.
		if (regs.SpecialFlags & SPCFLAG_TRACE)
			ArmTraceFor(opcode);
		CaptureStart(start);
	}
	EndInstruction(run_pc);
	mmu030_frame_opcode = -1;
	m68k_prev_cycle_value = value;
	if (!FinishMmuInstruction(value))
		exit = true;
}

inline void Step_mmu040(bool &exit, InstructionStart &start)
{
	CaptureStart(start);
	const uint32_t start_pc = regs.pc;
	regs.instr_pc = start_pc;
	mmu040_restartable = 1;
	ce_cycle_counter += static_cast<uint32_t>(m68k_prev_cycle_value);
	const uint32_t opcode = x_prefetch_word(0);
	regs.opcode = opcode;
	TraceIfEnabled();
	const int32_t value = ScaleCycleValue(opcode_handler_table[opcode](opcode));
	EndInstruction(start_pc);
	m68k_prev_cycle_value = value;
	if (!FinishMmuInstruction(value))
		exit = true;
}

inline void Step_mmu060(bool &exit, InstructionStart &start)
{
	CaptureStart(start);
	const uint32_t start_pc = regs.pc;
	regs.instr_pc = start_pc;
	ce_cycle_counter += static_cast<uint32_t>(m68k_prev_cycle_value);
	const uint32_t opcode = x_prefetch_word(0);
	regs.opcode = opcode;
	TraceIfEnabled();
	const int32_t value = ScaleCycleValue(opcode_handler_table[opcode](opcode));
	EndInstruction(start_pc);
	m68k_prev_cycle_value = value;
	if (!FinishMmuInstruction(value))
		exit = true;
}

// Fault paths of the loops without MMU: the bus error exception (taken
// under its own recovery point), then the loop's service step.
void AfterFaultFlags(bool &exit)
{
	m68k_bus_error_exception();
	ServiceOnFlags(exit);
}

void AfterFaultFlagsPin(bool &exit)
{
	m68k_bus_error_exception();
	ServiceOnFlags(exit);
	PinInterruptLevel();
}

// The 68000/68010 prefetch loop: the faulting instruction's count is not
// charged (the bus error's own time stands for it), so neither are the
// extra cycles its indexed operands raised; cleared here, they would
// otherwise be charged to the first instruction of the handler.
void AfterFaultPrefetch000(bool &exit)
{
	extra_instruction_cycles = 0;
	AfterFaultFlagsPin(exit);
}

void AfterFaultFlagsOrLevel(bool &exit)
{
	m68k_bus_error_exception();
	ServiceOnFlagsOrLevel(exit);
}

void AfterFaultFlagsOrLevelPin(bool &exit)
{
	m68k_bus_error_exception();
	ServiceOnFlagsOrLevel(exit);
	PinInterruptLevel();
}

// An instruction that writes SR (RTE, STOP, MOVE, ANDI, EORI or ORI to SR)
// may have switched the stack that A7 stands for before its last access,
// the refill at its new PC: a fault there is taken with the registers as
// the instruction left them, at the new PC.
bool WritesStatusRegister(uint32_t opcode)
{
	return opcode == 0x4E73 || opcode == 0x4E72 || (opcode & 0xFFC0) == 0x46C0 || opcode == 0x007C ||
	       opcode == 0x027C || opcode == 0x0A7C;
}

void UndoRegisterFixups(int pairs);

// The start state the fast handlers noted: all address registers, then the
// pairs (each holds its register's value from before the instruction too),
// then the flags.
void RestoreNotedStart()
{
	FastRestartNotes &notes = fast_restart_notes;
	if (notes.aregs_noted)
		std::memcpy(&regs.regs[8], notes.aregs, sizeof notes.aregs);
	UndoRegisterFixups(2);
	if (notes.flags_noted) {
		regflags.nzvc = notes.nzvc;
		regflags.x = notes.x;
	}
}

// The loops of the 68010 to the 68060 without MMU: the faulting
// instruction's start state first, then the loop's own fault path. The fast
// loop (`Noted`) finds it in its handlers' notes, the others in the copy
// they keep per instruction.
// `QueuePc`: the 68010's prefetch queue, whose PC stays at the instruction
// until its end (or moves to a jump's or branch's new PC): a fetch once PC
// has moved is the one the instruction makes at its new PC.
template <void (*FaultPath)(bool &), bool QueuePc = false, bool Noted = false>
void AfterFaultRestart(bool &exit)
{
	// A fetch that faults at the new PC of a jump, branch, call or return
	// belongs to the instruction there: the one that went there is done.
	const bool moved = regs.instr_pc != restart_point.pc || (QueuePc && regs.pc != restart_point.pc);
	const bool done_at_new_pc = AddressErrorInfo.instruction_access != 0 && moved;
	if (restart_point.armed && regs.exception_number == 0 && !done_at_new_pc && !WritesStatusRegister(regs.opcode)) {
		if (Noted) {
			RestoreNotedStart();
		} else {
			std::memcpy(&regs.regs[8], restart_point.aregs, sizeof restart_point.aregs);
			regflags = restart_point.flags;
		}
		m68k_setpc(restart_point.pc);
		regs.instr_pc = restart_point.pc;
	}
	if (Noted)
		ClearFastRestartNotes();
	DisarmRestartPoint();
	FaultPath(exit);
}

// Levels a fault left behind (a recovery point that did not pop before
// handing the fault on) are dropped, so the loop returns with every level it
// pushed popped.
void DropLevelsAbove(int depth)
{
	while (mmu_try_depth() > depth)
		mmu_try_pop();
}

// The frame of the loops without MMU. Each pass is one recovery point; a
// fault ends the pass after its fault path ran. A fault inside the fault path
// itself (taking an interrupt in the service step, say) runs the fault path
// again, as a second unwinding to the same recovery point would.
// A loop whose step keeps a Carry reads it at the start of each pass.
template <auto Step, void (*AfterFault)(bool &)>
void RunLoop(const char *name)
{
	Log_Print(LOG_DEBUG, "%s\n", name);
	bool exit = false;
	const int depth = mmu_try_depth();
	Carry carry;
	for (;;) {
		mmu_try_push();
		try {
			if constexpr (std::is_invocable_v<decltype(Step), bool &, Carry &>) {
				carry.Load();
				while (!exit)
					Step(exit, carry);
				carry.Store();
			} else {
				while (!exit)
					Step(exit);
			}
		} catch (const CpuFault &fault) {
			if constexpr (std::is_invocable_v<decltype(Step), bool &, Carry &>)
				carry.Store();
			int32_t value = fault.value;
			for (;;) {
				DropLevelsAbove(depth + 1);
				mmu_try_fault_value = value;
				try {
					AfterFault(exit);
					break;
				} catch (const CpuFault &again) {
					value = again.value;
				}
			}
		}
		DropLevelsAbove(depth);
		if (exit)
			return;
	}
}

// How much of the start state each MMU loop restores after a fault
enum class MmuRestart {
	Mmu030, // PC always, both register fix-ups
	Mmu040, // PC when the instruction may be restarted, the first fix-up
	Mmu060, // PC always, both register fix-ups
};

// The second pair first: a register an instruction updated twice is in
// both, the first pair holding its value from before the instruction.
void UndoRegisterFixups(int pairs)
{
	for (int i = pairs - 1; i >= 0; i--) {
		MmuRegisterFixupPair &fixup = MmuRegisterFixup[i];
		if (fixup.reg >= 0 && fixup.reg < 16)
			regs.regs[fixup.reg] = fixup.value;
		fixup.reg = -1;
	}
}

} // namespace

void m68k_mmu_undo_instruction(uint32_t nzvc, uint32_t x, bool restart, int pairs)
{
	if (restart) {
		regflags.nzvc = nzvc;
		regflags.x = x;
		regs.pc = regs.instr_pc;
		regs.wb2_status = regs.wb3_status = 0;
	}
	UndoRegisterFixups(pairs);
}

namespace {

// The frame of the MMU loops: the faulting instruction's start state comes
// back, then the exception the fault carries is taken under a second
// recovery point; a fault while taking it is a double fault, which halts.
template <void (*Step)(bool &, InstructionStart &), MmuRestart restart>
void RunMmuLoop(const char *name)
{
	Log_Print(LOG_DEBUG, "%s\n", name);
	bool exit = false;
	InstructionStart start = {regflags.nzvc, regflags.x};
	const int depth = mmu_try_depth();
	for (;;) {
		mmu_try_push();
		try {
			while (!exit)
				Step(exit, start);
		} catch (const CpuFault &fault) {
			DropLevelsAbove(depth + 1);
			mmu_try_fault_value = fault.value;
			m68k_mmu_undo_instruction(start.nzvc, start.x, restart != MmuRestart::Mmu040 || mmu040_restartable,
			                          restart == MmuRestart::Mmu040 ? 1 : 2);
			bool double_fault = false;
			mmu_try_push();
			try {
				m68k_take_exception(fault.value);
			} catch (const CpuFault &) {
				double_fault = true;
			}
			DropLevelsAbove(depth);
			if (double_fault) {
				m68k_double_fault(fault.value);
				return;
			}
			// Before the handler's first instruction, as the loops without
			// MMU serve their flags after the fault path
			exit = ServeHostRequests();
			continue;
		}
		DropLevelsAbove(depth);
		if (exit)
			return;
	}
}

// Which run loop m68k_go enters: first matching row, else the fast loop.
enum class RunLoopNeed { CycleExact, Prefetch, Mmu };

struct RunLoopChoice {
	uint32_t model_a, model_b; // the CPU models the row applies to
	RunLoopNeed need;
	RunLoopFunc loop;
};

constexpr RunLoopChoice RunLoopChoices[] = {
	{68000, 68010, RunLoopNeed::CycleExact, m68k_run_1_ce},
	{68000, 68010, RunLoopNeed::Prefetch,   m68k_run_1},
	{68030, 68030, RunLoopNeed::Mmu,        m68k_run_mmu030},
	{68040, 68040, RunLoopNeed::Mmu,        m68k_run_mmu040},
	{68060, 68060, RunLoopNeed::Mmu,        m68k_run_mmu060},
	{68020, 68030, RunLoopNeed::CycleExact, m68k_run_2ce},
	{68040, 68060, RunLoopNeed::CycleExact, m68k_run_3ce},
	{68040, 68060, RunLoopNeed::Prefetch,   m68k_run_3p},
	{68020, 68030, RunLoopNeed::Prefetch,   m68k_run_2p},
};

bool ConfigHas(const CpuConfig &config, RunLoopNeed need)
{
	switch (need) {
	case RunLoopNeed::CycleExact:
		return config.cycle_exact != 0;
	case RunLoopNeed::Prefetch:
		return config.prefetch != 0;
	case RunLoopNeed::Mmu:
		return config.mmu_model != 0;
	}
	return false;
}

// Special-flag service

// Bit f of entry c is set when condition c holds for the flags
// f = N<<3 | Z<<2 | V<<1 | C.
constexpr std::array<uint16_t, 16> BuildConditionTable()
{
	std::array<uint16_t, 16> table{};
	for (int cond = 0; cond < 16; cond++)
		for (int f = 0; f < 16; f++)
			if (sem_condition(cond, ((f & 8) ? CCR_NZVC_N : 0) | ((f & 4) ? CCR_NZVC_Z : 0) |
			                        ((f & 2) ? CCR_NZVC_V : 0) | ((f & 1) ? CCR_NZVC_C : 0)))
				table[cond] |= static_cast<uint16_t>(1u << f);
	return table;
}
constexpr std::array<uint16_t, 16> ConditionTable = BuildConditionTable();

bool ConditionTrue(int cond)
{
	const uint32_t f = regflags.nzvc;
	const int flags = ((f & CCR_NZVC_N) ? 8 : 0) | ((f & CCR_NZVC_Z) ? 4 : 0) | ((f & CCR_NZVC_V) ? 2 : 0) |
	                  ((f & CCR_NZVC_C) ? 1 : 0);
	return (ConditionTable[cond & 15] >> flags) & 1;
}

// T0 (68020 and later) traces only instructions that change the flow: does
// the instruction word w, about to run, change it?
bool ChangesFlow(uint32_t w)
{
	if (w >= 0x4E73 && w <= 0x4E77) // RTE, RTD, RTS, TRAPV, RTR
		return true;
	if ((w & 0xFF80) == 0x4E80) // JSR, JMP
		return true;
	if ((w & 0xFF00) == 0x6100) // BSR
		return true;
	if ((w & 0xF000) == 0x6000) // Bcc: taken
		return ConditionTrue(static_cast<int>((w >> 8) & 15));
	if ((w & 0xF0F8) == 0x50C8) // DBcc: loops
		return !ConditionTrue(static_cast<int>((w >> 8) & 15)) && (m68k_dreg(static_cast<int>(w & 7)) & 0xFFFF) != 0;
	return false;
}

void ArmTrace()
{
	M68000_UnsetSpecial(SPCFLAG_TRACE);
	M68000_SetSpecial(SPCFLAG_DOTRACE);
}

// The trace of the instruction `opcode` about to run: T1 traces every
// instruction, T0 alone (68020 and later) only one that changes the flow.
void ArmTraceFor(uint32_t opcode)
{
	if (regs.t0 && current_cpu_config.cpu_model >= 68020) {
		if (ChangesFlow(opcode))
			ArmTrace();
	} else if (regs.t1) {
		ArmTrace();
	}
}

// Time passing while stopped: 4 cycles per pass.
constexpr int32_t STOPPED_PASS_CYCLES = 4;
constexpr int64_t STOPPED_PASS_SCHEDULER_UNITS = int64_t{STOPPED_PASS_CYCLES} * CYCINT_UNITS_PER_CPU_CYCLE;
constexpr int64_t IDLE_PASSES_MAX = int64_t{1} << 24; // keeps one charge well inside 32 bits

// What one pass adds to the cycle-exact counter (1/256 cycles).
inline uint32_t StoppedPassUnits() { return current_cpu_config.cycle_exact ? 1024 : 2048; }

// The DSP runs on while the CPU is stopped: a pass gives it the pass's time,
// counted as the run loops count it (two per CPU cycle).
inline void RunDspThroughStoppedPass()
{
	if (dsp_enabled)
		DSP_RunCycles(2 * STOPPED_PASS_CYCLES);
}

void PassStoppedTime()
{
	x_cycles(StoppedPassUnits());
	if (!cpu_cycle_exact_timing()) {
		ChargeCycles(STOPPED_PASS_CYCLES);
	} else {
		ChargeCeCounter();
		ce_cycle_counter = 0;
	}
	RunDspThroughStoppedPass();
}

// True when a pass of the STOP wait, run in the present state, would change
// nothing but the time: no flag of the wait is raised, the MFP has nothing to
// evaluate and no request in its 4-cycle delay to the CPU, the interrupt
// level is below the mask, and the time functions of the counter add
// exactly. Such a state stays as it is until a scheduler event runs.
bool StoppedPassIsIdle()
{
	if (pending_handler == nullptr || (regs.SpecialFlags & (SPCFLAG_MODE_CHANGE | SPCFLAG_BRK)))
		return false;
	if (!regs.halted) {
		if (MfpRegisters.IrqEvaluateNeeded || (regs.SpecialFlags & SPCFLAG_MFP))
			return false;
		if (ce_table_active) {
			if (regs.ipl != regs.ipl_sampled || cpu_level_admitted(regs.ipl))
				return false;
		} else if (regs.SpecialFlags & (SPCFLAG_INT | SPCFLAG_DOINT)) {
			return false;
		}
	}
	if (!cpu_cycle_exact_timing())
		return x_cycles == ce_add_cycles;
	// From an empty counter a pass charges exactly 4 cycles and empties it
	// again; the accumulating time function keeps its remainder, since a
	// pass adds whole half slots.
	if (ce_cycle_counter != 0)
		return false;
	if (x_cycles == ce_accumulate_cycles)
		return ce_accumulated_units < 512;
	return x_cycles == ce_add_cycles || x_cycles == ce_do_cycles_stepwise;
}

// Runs at once the idle passes before the one in which the next scheduler
// event comes due; that pass and every pass after it run one at a time, so
// each event runs and each interrupt is taken at the same cycle as with
// passes of 4 cycles.
void PassIdleStoppedTime()
{
	if (pending_count <= STOPPED_PASS_SCHEDULER_UNITS || !StoppedPassIsIdle())
		return;
	const int64_t passes = std::min((pending_count - 1) / STOPPED_PASS_SCHEDULER_UNITS, IDLE_PASSES_MAX);
	const auto charge = [](int64_t n) {
		if (!cpu_cycle_exact_timing())
			ce_cycle_counter += StoppedPassUnits() * static_cast<uint32_t>(n);
		ChargeCycles(static_cast<int32_t>(n) * STOPPED_PASS_CYCLES);
	};
	if (!DSP_IsRunning()) {
		charge(passes);
		return;
	}
	// A running DSP may raise its host interrupt in any pass: the passes go
	// one at a time, each with the DSP's share, while each leaves the wait
	// idle.
	for (int64_t pass = 0; pass < passes && StoppedPassIsIdle(); pass++) {
		charge(1);
		RunDspThroughStoppedPass();
	}
}

// An interrupt request the loop acts on between instructions: in the
// cycle-exact 68000-68030 loops the level the last instruction latched,
// elsewhere the level at the inputs once one of `request` flags asks for
// the check. Level 7 is non-maskable.
void TakeInterruptIfAdmitted(uint32_t request)
{
	if (ce_table_active) {
		if (cpu_level_admitted(regs.ipl))
			m68k_take_interrupt(regs.ipl);
	} else if (regs.SpecialFlags & request) {
		const int level = Glue_InterruptLevel();
		M68000_UnsetSpecial(SPCFLAG_INT | SPCFLAG_DOINT);
		if (level > 0 && cpu_level_admitted(level))
			m68k_take_interrupt(level);
	}
}

void UpdateMfpLine()
{
	MFP_DelayIrq();
	M68000_UpdateIntLevel();
}

// The STOP state: time passes and scheduler events run until an interrupt
// is taken, the loop is told to break out, or a mode change releases the
// CPU. True when the run loop must return (mode change). A halted CPU waits
// here too, but no interrupt ends its wait: only a reset (which clears the
// STOP flag) or a break.
bool WaitWhileStopped()
{
	bool first = true;
	while ((regs.SpecialFlags & SPCFLAG_STOP) && !(regs.SpecialFlags & SPCFLAG_BRK)) {
		if (!first) {
			PassIdleStoppedTime();
			PassStoppedTime();
		}
		first = false;
		CycInt_RunDueEvents();
		if (regs.halted) {
			if (regs.SpecialFlags & SPCFLAG_MODE_CHANGE)
				return true;
			continue;
		}
		EvaluateMfpWhenAsked();
		if (regs.SpecialFlags & SPCFLAG_MFP)
			UpdateMfpLine();
		// Level 7 is non-maskable: it ends STOP #$2700 in every mode.
		if (ce_table_active)
			regs.ipl = regs.ipl_sampled;
		TakeInterruptIfAdmitted(SPCFLAG_INT | SPCFLAG_DOINT);
		// A mode change ends STOP: the CPU refills its pipeline and goes on.
		if (regs.SpecialFlags & SPCFLAG_MODE_CHANGE) {
			m68k_leave_stop();
			return true;
		}
	}
	return false;
}

} // namespace

RunLoopFunc m68k_choose_run_loop(const CpuConfig &config)
{
	for (const RunLoopChoice &row : RunLoopChoices)
		if (config.cpu_model >= row.model_a && config.cpu_model <= row.model_b && ConfigHas(config, row.need))
			return row.loop;
	return m68k_run_2;
}

void m68k_go(int may_quit)
{
	if (go_depth != 0 || may_quit == 0) {
		core_log_printf("Bug! m68k_go is not reentrant.\n");
		core_log_printf("Internal error; file %s, line %d\n", __FILE__, __LINE__);
		abort();
	}
	cpu_go_start_hook();
	m68k_set_cycle_unit();
	m68k_cpu_change_flags = 0;
	go_depth++;
	for (;;) {
		if (QuitRequested) {
			go_depth--;
			return;
		}
		if (regs.SpecialFlags & SPCFLAG_MODE_CHANGE) {
			if (m68k_cpu_change_flags & CPU_CHANGE_REBUILT) {
				printf("cpu change %d\n", static_cast<int>(m68k_cpu_change_flags));
				// The new handler table may keep the PC differently.
				m68k_setpc(CurrentPc());
				m68k_resync_prefetch();
			}
			m68k_cpu_change_flags = 0;
		}
		m68k_select_access_funcs();
		M68000_UnsetSpecial(SPCFLAG_MODE_CHANGE);
		if (regs.halted) {
			// A halted CPU runs no instruction: it waits in the run loop's
			// STOP service until a reset, a break or a mode change.
			M68000_SetSpecial(SPCFLAG_STOP);
			WaitWhileStopped();
			M68000_UnsetSpecial(SPCFLAG_BRK);
			if (regs.halted)
				continue;
		}
		m68k_choose_run_loop(current_cpu_config)();
		Log_Print(LOG_DEBUG, "exit m68k_run\n");
	}
}

int m68k_service_special_flags()
{
	// After the instruction's own work (a call, an exception it took)
	if (ServeHostRequests())
		return 1;
	// The 68010's RTE of a frame whose cycle its handler completed goes on
	// with the instruction: no interrupt comes before it.
	const bool resuming = (regs.SpecialFlags & SPCFLAG_COMPLETED_CYCLE) && m68k_completed_cycles_step();
	// A bus error that was raised outside an instruction
	if (regs.SpecialFlags & SPCFLAG_BUSERROR) {
		M68000_UnsetSpecial(SPCFLAG_BUSERROR);
		m68k_take_exception(2);
	}
	// Exception processing clears both trace bits.
	if (regs.SpecialFlags & SPCFLAG_DOTRACE)
		m68k_take_exception(9);
	if ((regs.SpecialFlags & SPCFLAG_STOP) && WaitWhileStopped())
		return 1;
	if (regs.halted) {
		// Broken out of the halt: the loop returns and m68k_go waits on.
		M68000_UnsetSpecial(SPCFLAG_BRK);
		return 1;
	}

	if (regs.SpecialFlags & SPCFLAG_TRACE) {
		uint32_t next = 0;
		if (regs.t0 && current_cpu_config.cpu_model >= 68020) {
			m68k_setpc(CurrentPc());
			m68k_resync_prefetch();
			next = x_get_word(regs.pc) & 0xFFFF;
		}
		ArmTraceFor(next);
	}

	if (regs.SpecialFlags & SPCFLAG_MFP)
		UpdateMfpLine();

	if (!resuming)
		TakeInterruptIfAdmitted(SPCFLAG_INT);
	// The check asked for before the next instruction moves to the next pass.
	if (regs.SpecialFlags & SPCFLAG_DOINT) {
		M68000_UnsetSpecial(SPCFLAG_DOINT);
		M68000_SetSpecial(SPCFLAG_INT);
	}

	if (regs.SpecialFlags & SPCFLAG_DEBUGGER) {
		DebugCpu_InstructionHook();
		// A CPU that a breakpoint's or a step's console changed
		if (regs.SpecialFlags & SPCFLAG_MODE_CHANGE)
			return 1;
	}
	// After an exception the service took (an interrupt, a trace)
	if (ServeHostRequests())
		return 1;

	if (regs.SpecialFlags & SPCFLAG_BRK) {
		M68000_UnsetSpecial(SPCFLAG_BRK);
		return 1;
	}
	return 0;
}

void m68k_run_1_ce()
{
	if (current_cpu_config.cpu_model == 68010)
		RunLoop<Step_1_ce<true>, AfterFaultRestart<AfterFaultFlagsOrLevel, true>>("m68k_run_1_ce");
	else
		RunLoop<Step_1_ce<false>, AfterFaultFlagsOrLevel>("m68k_run_1_ce");
}
void m68k_run_1()
{
	if (current_cpu_config.cpu_model == 68010)
		RunLoop<Step_1<true>, AfterFaultRestart<AfterFaultPrefetch000, true>>("m68k_run_1");
	else
		RunLoop<Step_1<false>, AfterFaultPrefetch000>("m68k_run_1");
}
void m68k_run_2()
{
	// The 68000 loop leaves the notes of a faulted handler; the loop that
	// restarts starts with none.
	ClearFastRestartNotes();
	if (current_cpu_config.cpu_model >= 68010)
		RunLoop<Step_2<true, true>, AfterFaultRestart<AfterFaultFlags, false, true>>("m68k_run_2");
	else
		RunLoop<Step_2<true, false>, AfterFaultFlags>("m68k_run_2");
}
void m68k_run_2p() { RunLoop<Step_2p, AfterFaultRestart<AfterFaultFlagsPin>>("m68k_run_2p"); }
void m68k_run_2ce() { RunLoop<Step_2ce, AfterFaultRestart<AfterFaultFlagsOrLevelPin>>("m68k_run_2ce"); }
void m68k_run_3p() { RunLoop<Step_3p, AfterFaultRestart<AfterFaultFlags>>("m68k_run_3p"); }
void m68k_run_3ce() { RunLoop<Step_3ce, AfterFaultRestart<AfterFaultFlags>>("m68k_run_3ce"); }
void m68k_run_mmu030() { RunMmuLoop<Step_mmu030, MmuRestart::Mmu030>("m68k_run_mmu030"); }
void m68k_run_mmu040() { RunMmuLoop<Step_mmu040, MmuRestart::Mmu040>("m68k_run_mmu040"); }
void m68k_run_mmu060() { RunMmuLoop<Step_mmu060, MmuRestart::Mmu060>("m68k_run_mmu060"); }
