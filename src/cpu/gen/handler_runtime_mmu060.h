// What the generated 68060 MMU handlers call besides the CPU core's
// interfaces and what the 68040/68060 cache handlers call: the stream and
// data access operations of the 68060 MMU (cpu/mmu060.h), the MMU core's
// locked cycles, bit fields, MOVES and MOVE16 (cpu/mmu040.h), and the
// record of the address-register updates a fault must undo. Included first
// by every generated file of the family.
#pragma once

#include "cpu/faults.h"
#include "cpu/mmu040.h"
#include "cpu/mmu060.h"
#include "cpu/gen/handler_runtime_cache040.h"

// The instruction stream at PC + offset (PC stays on the opcode).
inline uint32_t mmu060_iword(int offset) { return mmu060_get_iword(regs.pc + static_cast<uint32_t>(offset)); }
inline uint32_t mmu060_ilong(int offset) { return mmu060_get_ilong(regs.pc + static_cast<uint32_t>(offset)); }

// Records address register `reg` (0-7) and its value in fix-up pair `pair`
// before an update that a later access of the instruction may have to undo.
inline void mmu060_fixup_record(int pair, uint32_t reg)
{
	MmuRegisterFixup[pair].reg = static_cast<int32_t>(8 + reg);
	MmuRegisterFixup[pair].value = regs.regs[8 + reg];
}

// The check that a locked write would translate, marked locked so a fault
// there reports LK as the write itself would.
inline void mmu060_probe_locked_write(uint32_t address, int size)
{
	mmu040.locked = 1;
	mmu_probe_write(address, size, true);
	mmu040.locked = 0;
}

// The locked write of TAS and CAS: one that crosses a page is checked
// first, so a fault on its second piece cannot leave the first written
// (the restarted CAS would compare against its own result).
inline void mmu060_put_locked(uint32_t address, uint32_t value, int size)
{
	if (size != 0 && mmu_crosses_page(address, size == 1 ? 2 : 4))
		mmu060_probe_locked_write(address, size);
	mmu_put_locked(address, value, size);
}
