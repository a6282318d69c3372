// What the generated 68040 and 68060 MMU handlers call besides the CPU
// core's interfaces and what the 68040/68060 cache handlers call: the
// 68060 MMU's stream and data access operations (cpu/mmu060.h; the
// 68040's are in handler_runtime_mmu040.h), the MMU core's locked cycles,
// bit fields, MOVES and MOVE16 (cpu/mmu040.h), the restart flag and the
// record of the address-register updates a fault must undo. Included first
// by every generated file of the 68060 family, through
// handler_runtime_mmu040.h by the 68040's.
#pragma once

#include <cstdint>

#include "cpu/faults.h"
#include "cpu/gen/handler_runtime_cache040.h"
#include "cpu/mmu040.h"
#include "cpu/mmu060.h"
#include "cpu/runloop.h"

// Records address register `reg` (0-7) and its value in fix-up pair `pair`
// before an update that a later access of the instruction may have to undo.
inline void mmu_fixup_record(int pair, uint32_t reg)
{
	MmuRegisterFixup[pair].reg = static_cast<int32_t>(8 + reg);
	MmuRegisterFixup[pair].value = regs.regs[8 + reg];
}

// The check that a locked write would translate, marked locked so a fault
// there reports LK as the write itself would.
inline void mmu_probe_locked_write(uint32_t address, int size)
{
	mmu040.locked = 1;
	mmu_probe_write(address, size, true);
	mmu040.locked = 0;
}

// The locked write of TAS and CAS: one that crosses a page is checked
// first, so a fault on its second piece cannot leave the first written
// (the restarted CAS would compare against its own result).
inline void mmu_put_locked_whole(uint32_t address, uint32_t value, int size)
{
	if (size != 0 && mmu_crosses_page(address, size == 1 ? 2 : 4))
		mmu_probe_locked_write(address, size);
	mmu_put_locked(address, value, size);
}
