// The prefetch 68030 back-end: a configuration of the 68020 sequencer
// (cpu/gen/prefetch020.h) for the 68030's level, whose handlers read their
// instruction stream from the 68030 prefetch buffer and instruction cache
// (m68k_iword_030) and refill it after a change of flow through the
// 68030's refill (m68k_refill_prefetch_030), also after a branch not taken
// and a DBcc that falls through (m68k_refill_prefetch_not_taken_030): the
// 68020's instruction cache, which the 68020 tables' not-taken refill
// reads, is no cache of the 68030, and nothing a 68030 program does to its
// caches clears it. The families write the same text as for the 68020
// table; the rows, counts and step orders are the 68020 sequencer's.
#pragma once

#include "cpu/gen/prefetch020.h"

Stream020Config Prefetch030Config();
