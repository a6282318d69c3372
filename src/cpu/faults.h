// Faults inside an instruction: the record of the last bus or address error
// from which exception processing builds the group-0 frame, the program-counter
// offset the handlers set before each data access, and the way a fault leaves
// the instruction.
//
// A bus error or MMU fault abandons the rest of the instruction by throwing a
// CpuFault, caught at the innermost recovery point (the run loop, the bus-error
// exception entry, or an MMU unit that absorbs or amends the fault). The
// recovery points keep a depth count through mmu_try_push/mmu_try_pop, so any
// code can ask whether a fault would be caught (mmu_try_active). Without an
// active recovery point a fault is not thrown: m68k_bus_error (cpu/m68kcore.h)
// then records it, asks for the bus error before the next instruction
// (SPCFLAG_BUSERROR) and returns, so the access reads 0 or has no effect.
//
// Shape of a recovery point:
//
//	mmu_try_push();
//	try {
//		work();
//		mmu_try_pop();
//	} catch (const CpuFault &fault) {
//		// the level is still counted here: handle the fault, then either
//		mmu_try_pop();              // absorb it and go on, or
//		// mmu_try_pop(); throw;    // hand it on to the next outer level
//	}
#pragma once

#include <cstdint>

// Record of the last group-0 fault (bus or address error). Its size is a
// multiple of 8, so that every copy moves it in the same pieces: a copy
// that reads one just written (a held fault at a hole's edge is copied at
// every turn of a loop) is then served from the write.
struct alignas(8) AddressErrorRecord {
	uint8_t not_instruction;    // fault during exception processing: the I/N bit of the 68000 frame
	uint8_t instruction_access; // 1 program-space access, 0 data
	uint8_t write;              // 1 write, 0 read
	uint32_t fault_e3;          // access address that faulted (68040 and later: bit 0 cleared)
	uint32_t addr_e3;           // program counter stacked with the fault
	uint16_t op_e3;             // opcode of the faulting instruction
	uint8_t size = 0;           // bytes the access moves (1, 2 or 4; the bank's own for a bus error)
	uint16_t data_output = 0;   // word on the data bus when a write faulted (68010 data output buffer)
	uint8_t locked = 0;         // 1 a data cycle of a locked read-modify-write (TAS, CAS, CAS2)
	uint8_t space = 0;          // 8 + the function code of a data access MOVES made (cpu_alternate_fc); 0 none
};
extern AddressErrorRecord AddressErrorInfo;

// What the CPU reads from memory now: its data (0), its instruction stream
// (CPU_FETCH: the 68020/68030 instruction cache, the 68040/68060 line fills
// and opcode reads, the MMUs' instruction reads), so that a bus error the
// memory signals there is the instruction fetch's (program space) whatever
// the bank reports, or the stream ahead of need (CPU_FETCH_AHEAD).
//
// Ahead of need are the 68020/68030 pipe's buffer longs (cpu/fetch020.cpp)
// and the 68040/68060 line after the one they run in
// (m68k_icache040_read_ahead, cpu/caches.h). A bus error the memory signals
// there is held, not taken: the machine glue does not report it (the fault
// is reported when an instruction takes it); the 68020/68030 keep its record
// for the instruction that needs the word, the 68040/68060 record nothing
// (the fetch that needs the line reads it again). The read may run into a
// hole at every turn of a loop, so the fault costs no more than the read:
// where the access has no effect beyond the fault (anything but an I/O
// bank, whose registers act on each access) m68k_bus_error returns, the
// access reads 0, and cpu_read_ahead_faulted tells the fetch code to stop
// the read there, as a thrown fault would (the fetch code clears it);
// otherwise the fault leaves the read as any fault does.
constexpr uint8_t CPU_FETCH = 1;
constexpr uint8_t CPU_FETCH_AHEAD = 3;
extern uint8_t cpu_fetching;
extern bool cpu_read_ahead_faulted;
inline bool CpuReadingAhead() { return cpu_fetching == CPU_FETCH_AHEAD; }
// The 68020/68030 without MMU keep the last bus error held on a read ahead
// where nothing answers: the address read (cpu_held_read_ahead_long, -1 when
// none) and the record. m68k_hold_read_ahead_fault_again(a): when a long
// read ahead at `a` from the current state would make that record, it is
// made again (AddressErrorInfo, the SSW, cpu_read_ahead_faulted), without
// asking the memory, and the answer is true. (A loop at a hole's edge reads
// there at every turn.)
extern uint32_t cpu_held_read_ahead_long;
bool m68k_hold_read_ahead_fault_again(uint32_t address);
// A read of the instruction stream for the scope's life (still ahead of
// need inside a read ahead).
struct CpuFetchScope {
	CpuFetchScope() : saved(cpu_fetching) { cpu_fetching = saved | CPU_FETCH; }
	~CpuFetchScope() { cpu_fetching = saved; }
	CpuFetchScope(const CpuFetchScope &) = delete;
	CpuFetchScope &operator=(const CpuFetchScope &) = delete;
	const uint8_t saved;
};
// A read ahead of need for the scope's life; a fault it held is gone after.
struct CpuReadAheadScope {
	CpuReadAheadScope() : saved(cpu_fetching) { cpu_fetching = CPU_FETCH_AHEAD; }
	~CpuReadAheadScope()
	{
		cpu_fetching = saved;
		cpu_read_ahead_faulted = false;
	}
	CpuReadAheadScope(const CpuReadAheadScope &) = delete;
	CpuReadAheadScope &operator=(const CpuReadAheadScope &) = delete;
	const uint8_t saved;
};

// `*Flag` set for the scope's life.
template <bool *Flag>
struct CpuFlagScope {
	CpuFlagScope() { *Flag = true; }
	~CpuFlagScope() { *Flag = false; }
	CpuFlagScope(const CpuFlagScope &) = delete;
	CpuFlagScope &operator=(const CpuFlagScope &) = delete;
};

// Set while an instruction makes the locked read-modify-write cycles of
// TAS, CAS or CAS2 (from its first locked cycle to the handler's end): a
// bus error the memory signals on a data access then is a locked cycle's,
// marked as the processor marks it (the 68010's and 68020/68030's RM, the
// 68040's and 68060's LK).
extern bool cpu_locked;
using CpuLockedScope = CpuFlagScope<&cpu_locked>;

// Set while the 68040/68060 fill a line for a fetch: the address of the long
// the fetch needs (CPU_NO_LINE_FILL otherwise). The fill reads the line from
// its first long, but a bus error on any of its longs is the fault of that
// fetch: the 68040 names the long, and the 68060's MA says whether it lies
// past the opcode's long (clear for the opcode's own fetch).
constexpr uint32_t CPU_NO_LINE_FILL = 1; // (odd: no long's address)
extern uint32_t cpu_line_fill_long;
struct CpuLineFillScope {
	explicit CpuLineFillScope(uint32_t address) { cpu_line_fill_long = address & ~3u; }
	~CpuLineFillScope() { cpu_line_fill_long = CPU_NO_LINE_FILL; }
	CpuLineFillScope(const CpuLineFillScope &) = delete;
	CpuLineFillScope &operator=(const CpuLineFillScope &) = delete;
};

// Set while the first bus cycle of an access that the bus splits into
// smaller cycles runs (a long through a 16-bit port, a word at an odd
// address): the access's size in bytes; 0 otherwise. The CPU's size
// signals tell the bytes still to transfer, so a bus error on that first
// cycle reports the access's own size, one on a later cycle the bytes left
// (the bank's own size for that cycle).
extern int cpu_first_cycle_bytes;
struct CpuFirstCycleScope {
	explicit CpuFirstCycleScope(int bytes) { cpu_first_cycle_bytes = bytes; }
	~CpuFirstCycleScope() { cpu_first_cycle_bytes = 0; }
	CpuFirstCycleScope(const CpuFirstCycleScope &) = delete;
	CpuFirstCycleScope &operator=(const CpuFirstCycleScope &) = delete;
};

// The function code of the data access being made when the instruction
// makes it in another space than its mode's data space: MOVES reads in the
// space of SFC and writes in that of DFC. -1 otherwise, and inside an
// access the CPU makes for itself (a table search of the MMU). The memory
// judges a supervisor-only address by the access's privilege
// (m68k_access_supervisor), and a bus error on the access reports that
// function code.
extern int cpu_alternate_fc;
// The access space `fc` (its low 3 bits; -1: the CPU's own) for the
// scope's life.
struct CpuAlternateFcScope {
	explicit CpuAlternateFcScope(int fc) : saved(cpu_alternate_fc) { cpu_alternate_fc = fc < 0 ? -1 : fc & 7; }
	~CpuAlternateFcScope() { cpu_alternate_fc = saved; }
	CpuAlternateFcScope(const CpuAlternateFcScope &) = delete;
	CpuAlternateFcScope &operator=(const CpuAlternateFcScope &) = delete;
	const int saved;
};

// Group-0 progress marker: -1 while a 68000 group-0 frame is being stacked,
// 1 while a 68000/68010 cycle-exact group 1/2 frame is being stacked, else 0.
extern int exception_stacking;

// Distance from PC to the program counter that a bus error on the current data
// access reports; the 68000/68010 prefetch and cycle-exact handlers set it
// before each data access.
extern int32_t bus_error_pc_offset;

// The fault that leaves an instruction. Trivially copyable; value is the
// exception vector the recovery point takes (2, bus error / access fault).
struct CpuFault {
	int32_t value;
};
constexpr int32_t CPU_FAULT_VALUE = 2;

// Recovery-point bookkeeping. At most MMU_TRY_LEVELS nested levels; a push
// beyond them or a pop at depth 0 is an internal error that ends the program.
constexpr int MMU_TRY_LEVELS = 256;
void mmu_try_push();
void mmu_try_pop();
bool mmu_try_active();
int mmu_try_depth();
extern int32_t mmu_try_fault_value; // value the last unwinding arrived with; 0 when none

// Leaves the instruction: throws CpuFault{value}. Only call with a recovery
// point active (mmu_try_active()); fault raisers record their status first.
[[noreturn]] void m68k_raise_fault(int32_t value = CPU_FAULT_VALUE);

// Address-register updates that a fault must undo: an MMU-mode instruction
// stores the register number (0-15, D0-D7 then A0-A7) and its old value before
// an (An)+ or -(An) access that may still fault, and empties the pair (-1) when
// its accesses are done. The run loop's fault path writes back non-empty pairs.
struct MmuRegisterFixupPair {
	int32_t reg;    // register number, -1 empty
	uint32_t value; // value to restore
};
extern MmuRegisterFixupPair MmuRegisterFixup[2];

// What a fast-mode 68020+ handler changed of its start state before an
// access that may still fault, for the fast loop's restart: up to two
// address registers in MmuRegisterFixup, the flags, or (an instruction that
// writes address registers from memory) all eight. Every exit of a handler
// that noted something empties the notes; the fault path gives them back
// and empties them.
struct FastRestartNotes {
	uint32_t nzvc, x; // the flags (CpuCondCodes)
	uint32_t aregs[8];
	bool flags_noted;
	bool aregs_noted;
};
extern FastRestartNotes fast_restart_notes;
// No notes: both register pairs free, neither the flags nor the address
// registers noted.
inline void ClearFastRestartNotes()
{
	MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;
	fast_restart_notes.flags_noted = fast_restart_notes.aregs_noted = false;
}
