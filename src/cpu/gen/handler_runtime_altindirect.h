// What the generated alternate indirect-access handlers call besides the
// fast handlers' services (the PC kept as a host pointer, the relative
// branch that only moves it): the instruction stream read through the
// instruction fetch of the bank of each word's guest address (the PC is
// regs.pc plus how far the pointer has moved), and the data through the
// access set (x_get_byte ... x_put_long, x_get_bitfield, x_put_bitfield),
// one call per access, a long as one access.
#pragma once

#include <cstdint>

#include "cpu/gen/handler_runtime_fast.h"
#include "cpu/memaccess.h"
#include "cpu/stream.h"
#include "memory.h"

// The instruction word `offset` bytes from the word the stream pointer is
// on, fetched as the CPU fetches it.
[[gnu::always_inline]] inline uint32_t altindirect_word(int offset)
{
	return m68k_stream_fetch(fast_pc() + static_cast<uint32_t>(offset));
}
