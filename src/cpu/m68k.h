// The emulated 680x0's state: the register file every handler, run loop and
// device glue reads and writes directly, the condition codes kept apart from
// SR, and the special-flag word that asks the run loop for work between
// instructions.
#pragma once

#include <cstdint>

#include "cpu/faults.h"

// FPU registers and the pending FPU exception (68881/68882 or internal FPU)
struct FpuState {
	double fp_regs[8];           // FP0-FP7 as host doubles
	double last_result;          // source of the FPSR condition codes (1.0 after reset)
	uint32_t status_bits;        // exception-status bits, FPSR exception-byte layout
	uint32_t fpcr;
	uint32_t fpsr;               // stored part of FPSR
	uint32_t fpiar;
	uint32_t busy;               // selects IDLE rather than NULL frames in FSAVE
	uint32_t pending_state;      // 0 none, 1 FPU exception taken, 2 unimplemented data type
	double pending_operand1;
	double pending_operand2;
	uint32_t pending_packed[3];
	uint16_t pending_opcode;
	uint16_t pending_extension;
	uint16_t pending_kind;       // FpuExceptionKind
	uint16_t pending_marker;     // 0xFFFF when an exception is raised
	uint8_t exception_taken;     // an FPU routine changed the program flow
	uint8_t branch_taken;        // FBcc/FDBcc branched
};

// The register file. Fields before `cycleunit` are cleared by a cold reset.
struct CpuRegFile {
	uint32_t regs[16];           // D0-D7, A0-A7; A7 is always the active stack pointer
	uint32_t pc;                 // program counter
	uint32_t pc_branch_floor;    // fast mode: a relative branch to [floor, floor + 64 KB) only moves pc_host
	uint8_t *pc_host;            // fast mode: host address of the next instruction word
	uint8_t *pc_host_base;       // fast mode: host address corresponding to pc
	uint8_t *pc_host_end;        // fast mode: end of the memory pc_host reads in place (cpu/stream.cpp)
	uint8_t *pc_host_limit;      // fast mode: from here an instruction might reach past pc_host_end
	uint32_t opcode;             // opcode of the executing instruction
	uint32_t instr_pc;           // address of the executing instruction
	uint16_t irc;                // 68000/68010 prefetch: the word after the opcode
	uint16_t ir;                 // 68000/68010 prefetch: instruction register
	uint16_t data_bus;           // last word that crossed the data bus
	uint32_t SpecialFlags;       // work requests between instructions (SPCFLAG_*)
	uint32_t chip_latch;         // "Chip latch" of the register dump
	uint32_t chip_latch_spare[2]; // kept with chip_latch in the CPU snapshot
	uint32_t usp, isp, msp;      // user, interrupt and master stack pointers
	uint16_t sr;                 // status register as last composed
	uint8_t t1, t0, s, m;        // trace, supervisor and master bits
	uint8_t stopped;             // STOP or LPSTOP executed
	int32_t halted;              // double-fault halt state
	int32_t exception_number;    // exception being processed
	int32_t imask;               // interrupt priority mask 0-7
	int32_t ipl;                 // interrupt level acted on by the run loop
	int32_t ipl_sampled;         // level sampled from the interrupt lines
	uint32_t vbr, sfc, dfc;      // vector base, source and destination function codes
	FpuState fpu;
	uint32_t cacr, caar;         // cache control and address registers
	uint32_t itt0, itt1, dtt0, dtt1; // 68040/68060 transparent translation
	uint32_t tc, mmusr, urp, srp, buscr; // 68040/68060 MMU, 68060 bus control
	// 68040/68060 access-fault status, stacked by the access error frames
	uint32_t fslw;               // 68060 fault status long word
	uint32_t mmu_fault_addr;     // fault address (68040 FA and WB3A)
	uint32_t mmu_effective_addr; // 68040 EA field
	uint16_t mmu_ssw;            // 68030/68040 special status word of the last access fault
	uint32_t mmu_page_size;      // MMU page size in bytes, 0 while no page size is set
	uint32_t wb2_address;        // 68040 write-back 2 address
	uint32_t wb3_data;           // 68040 write-back 3 data: the faulting write's value
	uint8_t wb3_status, wb2_status; // 68040 write-back status bytes
	uint32_t pcr;                // 68060 processor configuration
	// 68020/68030 instruction prefetch and pipeline tracking
	uint32_t prefetch020[2];     // two aligned longs of the instruction stream, big-endian values
	uint32_t prefetch020_addr2;  // second holding address (68040 cache, run loops); -1 none
	uint32_t cache_holding_data; // long last delivered by an instruction-cache fetch
	uint32_t cache_holding_addr; // its aligned address; -1 none
	int32_t pipeline_remaining;  // bytes of the tracked instruction not yet seen; <0 stops tracking
	int32_t pipeline_ext1, pipeline_ext2; // remaining counts at which indexed extension words arrive
	int32_t pipeline_branch;     // 0 normal, 1 branch tracked, -1 its last word arrived
	int32_t memory_cycle_balance; // 1/256-cycle units of bus time later decodes may absorb
	int32_t fast_fetch_count;    // instruction words fetched at negative speed (cycle-exact)
	uint8_t memory_access_done;  // set by the timed data accessors, cleared by cache misses
	uint8_t prefetch020_faulted; // bus errors held by the 68020/68030 pipe (PREFETCH020_*_FAULTED, cpu/caches.h)
	int32_t pc_access_mode;      // how pc is kept (by the handler table): 0 a host pointer, its stream read
	                             // in place; -1 a host pointer, its stream read through the banks; 1 counted
	int32_t cycleunit;           // 1/256-cycle units per bus cycle of the emulated CPU
};

// Condition codes kept apart from SR, in the layout host arithmetic gives.
struct CpuCondCodes {
	uint32_t nzvc; // N bit 15, Z bit 14, C bit 8, V bit 0
	uint32_t x;    // X bit 8
};

// Flag bits of CpuCondCodes
constexpr uint32_t CCR_NZVC_N = 1u << 15;
constexpr uint32_t CCR_NZVC_Z = 1u << 14;
constexpr uint32_t CCR_NZVC_C = 1u << 8;
constexpr uint32_t CCR_NZVC_V = 1u << 0;
constexpr uint32_t CCR_X = 1u << 8;

extern CpuRegFile regs;
extern CpuCondCodes regflags;

// SpecialFlags bits
constexpr uint32_t SPCFLAG_DEBUGGER = 0x0001;       // call the debugger hook after each instruction
constexpr uint32_t SPCFLAG_STOP = 0x0002;           // STOP/LPSTOP executed
constexpr uint32_t SPCFLAG_BUSERROR = 0x0004;       // take a bus error before the next instruction
constexpr uint32_t SPCFLAG_INT = 0x0008;            // compare pending level with the mask (68000/68010 prefetch)
constexpr uint32_t SPCFLAG_BRK = 0x0010;            // leave the run loop
constexpr uint32_t SPCFLAG_COMPLETED_CYCLE = 0x0020; // 68010: bus cycles software completed are installed
constexpr uint32_t SPCFLAG_TRACE = 0x0040;          // trace enabled
constexpr uint32_t SPCFLAG_DOTRACE = 0x0080;        // take a trace exception after this instruction
constexpr uint32_t SPCFLAG_DOINT = 0x0100;          // re-evaluate interrupts before the next instruction
constexpr uint32_t SPCFLAG_MFP = 0x0200;            // re-evaluate the MFP interrupt line
constexpr uint32_t SPCFLAG_HOST = 0x0400;           // the user's request a guest's call held back (Main_TakeUserRequests)
constexpr uint32_t SPCFLAG_MODE_CHANGE = 0x0800;    // CPU mode change: rebuild and re-enter
constexpr uint32_t SPCFLAG_DSP = 0x1000;            // DSP host interrupt raised
constexpr uint32_t SPCFLAG_CPURESET = 0x8000;       // CPU reset performed or requested

inline void M68000_SetSpecial(uint32_t flags) { regs.SpecialFlags |= flags; }
inline void M68000_UnsetSpecial(uint32_t flags) { regs.SpecialFlags &= ~flags; }

// Status register: SR is composed from its parts on demand and split back
// after a write. m68k_compose_sr fills regs.sr from t1/t0/s/m/imask and the
// condition codes; m68k_apply_sr makes the parts agree with a new regs.sr
// (stack-pointer switch, interrupt re-evaluation, trace flag);
// m68k_unpack_sr only splits it and loads A7 from isp or usp (reset,
// snapshot restore).
void m68k_compose_sr();
void m68k_apply_sr();
void m68k_unpack_sr();
// The stack pointer the state selects (A7's value where it is not active):
// USP in user state, MSP in master state (68020-68040), else ISP.
inline uint32_t &m68k_stack_of_state() { return !regs.s ? regs.usp : regs.m ? regs.msp : regs.isp; }
// m68k_recheck_interrupts (cpu/m68kcore.h) asks for a new interrupt evaluation.

// The configured CPU model: 68000, 68010, 68020, 68030, 68040 or 68060.
uint32_t m68k_get_cpu_model();

// Control registers by their MOVEC number (extension bits 11-0), for the
// configured model. Read and write take the illegal-instruction exception
// for a number the model lacks and return false, leaving every register
// as it was; m68k_get_control_reg reads with no test (0 for an unknown number).
bool m68k_movec_read(int number, uint32_t *reg);
bool m68k_movec_write(int number, const uint32_t *reg);
bool m68k_movec_invalid(int number); // true when the model lacks the number
uint32_t m68k_get_control_reg(int number);

// Interrupt level at the CPU's inputs from the pending autovector levels:
// 6 (MFP or DSP), 4 (frame), 2 (line) or -1 for none.
int Glue_InterruptLevel();

// Register access by number (0-7 data, 8-15 address)
inline uint32_t &m68k_dreg(int n) { return regs.regs[n]; }
inline uint32_t &m68k_areg(int n) { return regs.regs[8 + n]; }
// The privilege of the access being made: supervisor when the CPU is in
// supervisor state, unless a data access names another space (MOVES,
// cpu_alternate_fc); a fetch is always the CPU's own.
inline bool m68k_access_supervisor()
{
	if (cpu_alternate_fc < 0 || cpu_fetching != 0) [[likely]]
		return regs.s != 0;
	return (cpu_alternate_fc & 4) != 0;
}
// Sets the program counter and the instruction address to an emulated
// address; in fast mode also the host address of the PC in its bank.
void m68k_setpc(uint32_t pc);
// Fast mode: bases the instruction stream on `pc` (pc and the pc_host
// fields), the instruction address left as it is (cpu/stream.cpp).
void m68k_base_stream(uint32_t pc);
// Sets pc with no host pointer: the PC is counted (the other modes), or no
// memory is mapped yet.
void m68k_clear_stream(uint32_t pc);

// The fast mode's instruction stream, big-endian through the host pointer:
// the word `offset` bytes on, and the next word or long, which moves the
// pointer past it. The handlers read so only the words of an instruction
// that lies whole in the memory the stream reads in place; the run loop
// sees to it (cpu/stream.cpp).
inline uint32_t m68k_host_word(int offset)
{
	const uint8_t *p = regs.pc_host + offset;
	return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}
inline uint32_t m68k_host_long(int offset) { return (m68k_host_word(offset) << 16) | m68k_host_word(offset + 2); }
inline uint32_t m68k_next_host_word()
{
	const uint32_t value = m68k_host_word(0);
	regs.pc_host += 2;
	return value;
}
inline uint32_t m68k_next_host_long()
{
	const uint32_t value = m68k_host_long(0);
	regs.pc_host += 4;
	return value;
}

// From pc_host_limit on, an instruction might reach past the memory the
// stream reads in place (always so where it reads none): the run loop then
// takes it through m68k_stream_block_end (cpu/stream.h).
inline bool m68k_stream_at_limit()
{
	return reinterpret_cast<uintptr_t>(regs.pc_host) >= reinterpret_cast<uintptr_t>(regs.pc_host_limit);
}

// The word `offset` bytes from the stream pointer wherever it lies: in
// place inside the stream's memory, else through the bank map's
// instruction fetch (the fetch slots of the fast mode, cpu/stream.cpp).
uint32_t m68k_stream_word_outside(int offset);
inline uint32_t m68k_stream_word(int offset)
{
	const uint8_t *p = regs.pc_host + offset;
	if (reinterpret_cast<uintptr_t>(p) + 2 > reinterpret_cast<uintptr_t>(regs.pc_host_end)) [[unlikely]]
		return m68k_stream_word_outside(offset);
	return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// The current program counter: where the PC is a host pointer (the fast
// mode, pc_access_mode 0, and the alternate indirect-access table, -1) pc
// plus how far the host pointer has moved since pc was last set.
inline uint32_t m68k_getpc()
{
	if (regs.pc_access_mode <= 0 && regs.pc_host != nullptr)
		return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base);
	return regs.pc;
}
