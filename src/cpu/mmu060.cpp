// The 68060 MMU handler table's access operations (see mmu060.h).
#include "cpu/mmu060.h"

uint32_t mmu060_victim_counter = 0;
