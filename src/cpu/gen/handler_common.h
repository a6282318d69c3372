// Helpers the generated handlers of every CPU class call: the result of an
// operation into a data register, and the flag store of an arithmetic
// operation.
#pragma once

#include <cstdint>

#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/semantics.h"

// Dn := value in its low byte (size 0), word (1) or all 32 bits (2), the
// rest of Dn kept.
inline void handler_merge_dreg(uint32_t reg, uint32_t value, int size)
{
	m68k_dreg(reg) = sem_merge(m68k_dreg(reg), value, size);
}

// X and N, Z, V, C from one flags word of an arithmetic operation.
inline void handler_store_xflags(uint32_t flags)
{
	regflags.x = flags;
	regflags.nzvc = flags;
}
