// The memory-access set: the function-pointer slots through which every
// memory access of the CPU core goes outside the fast handlers, so the same
// handler, FPU and exception code runs against plain banks, cycle-exact bus
// timing, the 68020/68030 caches or an MMU. One set exists at a time;
// m68k_select_access_funcs fills it for the current CPU model, accuracy mode
// and MMU, and nothing else writes the slots.
//
// The time slots x_cycles, x_cycles_post and x_cycles_entry live with the
// cycle-exact bus wrappers (cpu/cebus.h) and are filled here too.
#pragma once

#include <cstdint>

#include "cpu/cebus.h"

// Slot types. Reads return the value zero-extended; fetch offsets are
// relative to the current PC.
using MemoryReadFunc = uint32_t (*)(uint32_t address);
using MemoryWriteFunc = void (*)(uint32_t address, uint32_t value);
using FetchFunc = uint32_t (*)(int offset);
using FetchNextFunc = uint32_t (*)();
using EaIndexedFunc = uint32_t (*)(uint32_t base, int slot);

// Data reads and writes
extern MemoryReadFunc x_get_byte, x_get_word, x_get_long;
extern MemoryWriteFunc x_put_byte, x_put_word, x_put_long;

// Instruction stream: the word (long, low byte of the word) at PC + offset;
// the next forms read at PC and advance it by 2 or 4. A slot the current
// mode does not use is null; the handlers of that mode never call it.
extern FetchFunc x_fetch_byte, x_fetch_word, x_fetch_long;
extern FetchNextFunc x_fetch_next_word, x_fetch_next_long;
extern FetchFunc x_prefetch_word; // opcode fetch of the MMU run loops

// The fast mode's word fetch through the host pointer: x_fetch_word holds
// it while the stream is read in place, which lets the fast run loop read
// the opcode inline instead of through the slot.
uint32_t m68k_host_fetch_word(int offset);

// Accesses of the FPU and the bit-field functions: copies of the handler
// slots, except with the 68030 MMU (restartable access-log variants).
extern MemoryReadFunc aux_get_byte, aux_get_word, aux_get_long;
extern MemoryWriteFunc aux_put_byte, aux_put_word, aux_put_long;
extern FetchNextFunc aux_next_iword, aux_next_ilong;
extern EaIndexedFunc aux_ea_indexed; // 68020 indexed effective address of the FPU

// Selection: both read current_cpu_config and regs.pc_access_mode.
// Before the first selection the data and auxiliary slots use the banks and
// the fetch slots the counted PC (x_prefetch_word and aux_ea_indexed are
// empty), so device and start-up code can already access memory.
void m68k_select_access_funcs();
void m68k_select_fetch_funcs(); // the five fetch slots of the fast mode
