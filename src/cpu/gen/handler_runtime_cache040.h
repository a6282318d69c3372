// What the generated 68040/68060 cache handlers call besides the CPU core's
// interfaces: the instruction stream read through the emulated 68040
// instruction cache at offsets from PC (m68k_iword_040, m68k_ilong_040),
// the indexed address whose extension words stand at PC
// (m68k_ea_indexed_040), the data accesses of the mode's access set
// (x_get_byte ... x_put_long), the bit fields, the FPU unit, the cache and
// MMU instructions and the stopped state. Included first by every
// generated file of the family.
#pragma once

#include <cstdint>

#include "memory.h"
#include "cpu/bitfield.h"
#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/eaindexed.h"
#include "cpu/exceptions.h"
#include "cpu/fpu/fpu.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mmuop.h"
#include "cpu/mnemonics.h"
#include "cpu/muldiv.h"
#include "cpu/semantics.h"
#include "cpu/gen/handler_common.h"
