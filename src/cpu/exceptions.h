// Exception processing of the 680x0: the stack frames of every format, the
// interrupt-acknowledge cycle, taking an exception or an interrupt, the
// illegal and unimplemented instruction entries, address and bus errors, and
// the RESET and STOP instructions with the CPU's power-on reset.
// (m68k_exception, m68k_bus_error and m68k_cpu_reset are declared in
// cpu/m68kcore.h, where the machine glue finds them.)
#pragma once

#include <cstdint>

#include "cpu/faults.h"

// Stack frames (68010 and later), written on the current A7 through the
// memory-access set; the field written first ends at the highest address.
void m68k_push_exception_frame(uint32_t address, uint32_t pc, uint32_t ssw, int vector, int format);
void m68k_push_frame_format2(uint32_t address, uint32_t pc, int vector);
void m68k_push_frame_format0(uint32_t pc, int vector);
// RTE of a 68010 bus or address error frame (format 8) at `sp`, whose
// stacked PC is `target`: false when the version number in its first
// internal word is not the processor's (the RTE takes a format error);
// otherwise true with `target` the address where the instruction stream
// goes on, which the frame's internal state holds, left at the stacked PC
// where the handler moved it or for a frame the CPU did not build.
bool m68k_frame8_return(uint32_t sp, uint32_t &target);
// The bus cycles a 68010's bus error handler completed (RR set in its
// format 8 frame), served to the instruction its RTE runs again
// (Memory_InstallCompletedCycles). The work between instructions calls the
// step while SPCFLAG_COMPLETED_CYCLE is set: true after the RTE, when the
// instruction is yet to run (no interrupt is taken before it, as the chip
// takes none before it finishes the instruction); after that instruction,
// or before an exception taken first, it drops them. A CPU reset drops them.
bool m68k_completed_cycles_step();
void m68k_drop_completed_cycles();

// Interrupt acknowledge of the autovector `vector` (24 + level): the vector
// number to use (DSP or MFP vector for level 6, negative when the MFP gives
// none), else `vector` unchanged.
int m68k_interrupt_ack(int vector);

// Checks run after every taken exception
void m68k_exception_trace_check(int vector);
void m68k_exception_debug_check(int vector);

// Taking exceptions and interrupts
void m68k_take_exception(int vector);
void m68k_take_interrupt(int level);
void m68k_bus_error_exception(); // run loops: take the bus error after a fault unwound

// Illegal and unimplemented instructions. The handlers return, like every
// handler, CPU cycles x 256 (4 cycles).
uint32_t m68k_illegal_instruction(uint32_t opcode);
uint32_t m68k_handler_illegal(uint32_t opcode);
void m68k_unimplemented_060(uint32_t opcode);
uint32_t m68k_handler_unimplemented_060(uint32_t opcode);
constexpr uint32_t ILLEGAL_INSTRUCTION_CYCLES = 4 * 256;

// Address errors: fill AddressErrorInfo and take vector 3. For
// m68k_address_error, pc M68K_CURRENT_PC stands for the current PC (+ 2 on a
// 68000/68010); a real PC is always even, so the all-ones value is free.
constexpr uint32_t M68K_CURRENT_PC = 0xFFFFFFFFu;
void m68k_address_error_on_read(uint32_t opcode, uint32_t address);
void m68k_address_error_on_write(uint32_t opcode, uint32_t address);
void m68k_address_error_on_fetch(uint32_t opcode, uint32_t address);
void m68k_address_error(uint32_t opcode, uint32_t address, int write, int instruction, uint32_t pc);

// A bus error that memory signalled while the 68000/68010 read its
// instruction stream through a path that does not mark the read as a
// fetch (cpu_fetching; the cycle-exact fetch keeps its common path free of
// it): the fault's record becomes the fetch's before the fault goes on.
void m68k_bus_error_was_fetch();

// RESET instruction, common tail of STOP/LPSTOP, pipeline refill after code
// outside the handlers moved the PC
void m68k_reset_instruction();
void m68k_stop();
// Ends the stopped state (a trace due, a mode change): the CPU refills its
// queue (6 cycles on the cycle-exact 68000) and goes on; nothing when not stopped.
void m68k_leave_stop();
void m68k_resync_prefetch();

// Hooks of the components involved in exception processing; each is null
// until its component sets it, and null means "not present".
// TRAP #2 while VDI/AES interception is on: true when the call must return
// through the cartridge's VDI hook; the hook keeps return_pc as the VDI
// return address.
extern bool (*m68k_trap2_hook)(uint32_t return_pc);
extern bool (*m68k_bios_hook)();  // TRAP #13: true when the call was served
extern bool (*m68k_xbios_hook)(); // TRAP #14: true when the call was served
// Level-6 sources of the interrupt acknowledge: the DSP's host interrupt
// vector (negative while none is pending) and whether it is still pending;
// the MFP's acknowledge (vector number, negative when no channel is pending).
extern int (*m68k_dsp_vector_hook)();
extern bool (*m68k_dsp_pending_hook)();
extern int (*m68k_mfp_ack_hook)(int vector);
// Double fault: the halt dialog (called after the halt has been logged);
// true when its choice took the CPU out of the halt (a reset, a quit).
extern bool (*m68k_halt_hook)();
// A double fault: logs the halt, then shows the halt dialog or, without one,
// leaves the CPU halted (regs.halted) until the next reset.
void m68k_double_fault(int n);
