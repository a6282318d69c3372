// What the generated handlers of the cycle-exact 68020 family call besides
// the 68020 family's stream and the CPU core's shared interfaces: the time
// steps of their step lines (the opening clamp of the balance of the last
// bus access, internal cycles taken from it first, plain cycles charged
// whole) and the long extension fetched with the bus latch kept. The CPU
// core does not build these yet: the family is compiled, not linked.
#pragma once

#include "cpu/gen/handler_runtime_020.h"
#include "cpu/caches.h"
#include "cpu/eaindexed.h"

// mem cycle balance := min(balance, cycles x cycle unit)
void ce020_clamp_balance(int cycles);
// `cycles` internal cycles, paid from the balance first
void ce020_internal_cycles(int cycles);
// `cycles` charged whole; the balance stays
void ce020_plain_cycles(int cycles);
// The words at PC + offset and PC + offset + 2 as one long, the bus latch
// left as the first fetch set it
uint32_t m68k_ilong_020_ce(int offset);
