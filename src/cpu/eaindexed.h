// The 68020 and later indexed effective address: the modes (d8,An,Xn) and
// (d8,PC,Xn) with the brief extension word and every form of the full one
// (base and index suppress, base and outer displacements of a word or a
// long, memory indirection pre- or post-indexed). The variants differ only
// in how they read the extension words and the indirect long and in the
// time they charge; each leaves the PC past the words it read.
#pragma once

#include <cstdint>

// base: An, or the address of the extension word for the PC-relative modes.
uint32_t m68k_ea_indexed_fast(uint32_t base); // host PC pointer, bank reads, no time
// Through x_fetch_next_word/long and x_get_long; charges the full format's
// time in the cycle-exact mode. `slot` is used only by the 68030 MMU's variant.
uint32_t m68k_ea_indexed(uint32_t base, int slot);
// The 68020 and 68030 cycle-exact tables (their fetch charges the time) and
// the 68040/68060 cache table (through the instruction cache, no time).
uint32_t m68k_ea_indexed_ce020(uint32_t base);
uint32_t m68k_ea_indexed_ce030(uint32_t base);
uint32_t m68k_ea_indexed_040(uint32_t base);
// The 68030 MMU table's computation: every read through the restart log;
// `words` receives the number of extension words it took.
uint32_t m68k_ea_indexed_mmu030(uint32_t base, uint32_t &words);
