// Placeholder bodies; being implemented.
#include "cpu/m68kcore.h"

DecodedInstruction *decoded_instruction_table = nullptr;
int current_mnemonic = 0;
int instr_base_cycles = 0;

bool Init680x0() { return true; }
void m68k_go(int) {}
void m68k_apply_changed_config() {}
void m68k_cpu_reset() {}
void m68k_exception(int) {}
int m68k_bus_error(uint32_t, int, int, int) { return 0; }
void m68k_recheck_interrupts() {}
void m68k_flush_icache() {}
void m68k_flush_dcache() {}
void m68k_save_state() {}
void m68k_save_state_extra() {}
void fpu_save_state() {}
void m68k_save_mmu_model() {}
void m68k_restore_state() {}
void m68k_restore_state_extra() {}
void fpu_restore_state() {}
void m68k_restore_mmu_model() {}
void m68k_restore_finish() {}
