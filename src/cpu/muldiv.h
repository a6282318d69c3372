// Divide and multiply helpers shared by the generated handlers: the exact
// 68000 DIVU/DIVS times, the flags a divide by zero leaves on each CPU
// model, and the 68020+ long multiply and divide. They work on the data
// registers and the N, Z, V, C flags; X is never touched.
#pragma once

#include <cstdint>

// 68000 divide time in CPU cycles for a data-register source, including the
// prefetch of the next word (0 for a zero divisor).
int m68k_divu_cycles_68000(uint32_t dividend, uint16_t divisor);
int m68k_divs_cycles_68000(int32_t dividend, int16_t divisor);

// N, Z, V, C after a 16-bit or long divide by zero, as the configured model
// leaves them; `dividend` is the destination register's value.
void m68k_set_divide_by_zero_flags(bool is_signed, int32_t dividend);

// DIVU.L/DIVS.L and MULU.L/MULS.L with their extension word. True when the
// instruction completed (a divide overflow included), false when an
// exception was taken (zero divide, 68060 unimplemented instruction).
bool m68k_divide_long(uint16_t opcode, uint32_t divisor, uint16_t extension);
bool m68k_multiply_long(uint16_t opcode, uint32_t source, uint16_t extension);
