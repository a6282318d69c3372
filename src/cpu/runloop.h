// The CPU's run loops: the ten instruction loops (one per CPU family and
// accuracy mode), the work done between two instructions whenever special
// flags are raised, and the timing state the loops keep from one instruction
// to the next. m68k_go, the outer loop that picks a run loop, is declared in
// cpu/m68kcore.h where the machine glue finds it.
#pragma once

#include <cstdint>

// Work between instructions: pending bus error and trace, the STOP state,
// trace arming, interrupts, the debugger hook and the break-out request.
// Non-zero: the run loop must return to m68k_go.
int m68k_service_special_flags();

// The run loops. Each runs until it is told to return to m68k_go.
using RunLoopFunc = void (*)();
void m68k_run_1_ce();   // 68000/68010 cycle-exact (the default machine)
void m68k_run_1();      // 68000/68010 prefetch
void m68k_run_2();      // fast mode, every model
void m68k_run_2p();     // 68020/68030 prefetch
void m68k_run_2ce();    // 68020/68030 cycle-exact
void m68k_run_3p();     // 68040/68060 prefetch
void m68k_run_3ce();    // 68040/68060 cycle-exact
void m68k_run_mmu030(); // 68030 with MMU
void m68k_run_mmu040(); // 68040 with MMU
void m68k_run_mmu060(); // 68060 with MMU

// The run loop m68k_go enters for a CPU configuration
struct CpuConfig;
RunLoopFunc m68k_choose_run_loop(const CpuConfig &config);

// Timing state kept between instructions
extern int32_t m68k_speed_multiplier;  // scales handler results: 8192 = 1.0, 0 = none; cleared by m68k_set_cycle_unit
extern int32_t m68k_prev_cycle_value;  // the previous instruction's cycle value, 1/256-cycle units
extern int32_t extra_instruction_cycles; // penalty cycles of this instruction: the 68000/68010 prefetch
                                         // handlers add 2 for an indexed operand; the loop clears it

// 68000 instruction pairing (prefetch and fast loops)
extern int32_t pairing_prev_mnemonic; // mnemonic id of the previous instruction
extern int32_t pairing_prev_cycles;   // cycles of the previous instruction with its penalty, unrounded
extern bool pairing_detected;         // the last instruction paired with the one before

// 68040/68060 MMU loops: the instruction may be restarted after a fault
// (set before each instruction; handlers clear it where a restart is not
// possible).
extern uint8_t mmu040_restartable;
// What the MMU loops put back after a fault, before they take its
// exception. An instruction to be run again (`restart`) gets back the
// condition codes it started with (`nzvc`, `x`) and its own address as PC,
// and leaves no pending 68040 write-back (running it again makes the
// write); one declared complete (a 68040 final write faulted) keeps them.
// Either way the address registers the first `pairs` MmuRegisterFixup
// pairs recorded are written back, the second pair first.
void m68k_mmu_undo_instruction(uint32_t nzvc, uint32_t x, bool restart, int pairs);
