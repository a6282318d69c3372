// The CPU core's entry points that the machine glue and the I/O dispatch
// call: start-up and the outer run loop, reset, exceptions and bus errors,
// interrupt re-evaluation, configuration changes, cache flushes, the CPU
// state in snapshots, and the per-opcode decoded-instruction records.
#pragma once

#include <cstdint>

#include "cpu/readcpu.h" // DecodedInstruction, decoded_instruction_table

// The executing instruction
extern int current_mnemonic;  // Mnemonic id of the executing instruction
extern int instr_base_cycles; // declared cycle count of the executing instruction

// Start-up and the outer run loop
bool Init680x0();
void m68k_go(int may_quit);
void m68k_apply_changed_config();
void m68k_cpu_reset();

// Exceptions, bus errors, interrupts
void m68k_exception(int vector);
int m68k_bus_error(uint32_t address, int read, int size, int function_code);
void m68k_recheck_interrupts();

// Caches
void m68k_flush_icache();
void m68k_flush_dcache();

// CPU state in snapshots
void m68k_save_state();
void m68k_save_state_extra();
void fpu_save_state();
void m68k_save_mmu_model();
void m68k_restore_state();
void m68k_restore_state_extra();
void fpu_restore_state();
void m68k_restore_mmu_model();
void m68k_restore_finish();
