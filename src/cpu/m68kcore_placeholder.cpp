// Placeholder bodies; the CPU state snapshot is built later.
#include "cpu/m68kcore.h"

void m68k_save_state() {}
void m68k_save_state_extra() {}
void fpu_save_state() {}
void m68k_save_mmu_model() {}
void m68k_restore_state() {}
void m68k_restore_state_extra() {}
void fpu_restore_state() {}
void m68k_restore_mmu_model() {}
void m68k_restore_finish() {}
