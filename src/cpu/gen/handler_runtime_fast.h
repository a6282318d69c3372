// What the generated fast handlers call besides the CPU core's interfaces:
// the instruction stream read through the host pointer of the code
// (regs.pc_host, set with regs.pc and regs.pc_host_base by every absolute
// jump), the current PC, and the relative branch that only moves that
// pointer. Data goes through the banks of the memory map (get_word,
// put_long ... of memory.h), one call per access, a long as one access.
#pragma once

#include <cstdint>

#include "cpu/bitfield.h"
#include "cpu/cpustart.h"
#include "cpu/eaindexed.h"
#include "cpu/fpu/fpu.h"
#include "cpu/mmuop.h"
#include "cpu/gen/handler_runtime.h"

// The instruction word at `offset` bytes from the stream pointer.
[[gnu::always_inline]] inline uint32_t fast_word(int offset) { return m68k_host_word(offset); }

// The address of the word the stream pointer is on.
[[gnu::always_inline]] inline uint32_t fast_pc()
{
	return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base);
}

// A branch out of the 64 KB page of `pc`: the target may lie in another
// bank, or beyond the host memory of this one (a 32-bit displacement reaches
// any address), so the stream is based on the target's bank as a jump's is;
// the instruction PC stays.
[[gnu::cold, gnu::noinline]] inline void fast_branch_to_another_page(uint32_t target)
{
	const uint32_t instr_pc = regs.instr_pc;
	m68k_setpc(target);
	regs.instr_pc = instr_pc;
}

// A taken relative branch: within the 64 KB from regs.pc_branch_floor
// (the page of `pc`, a bank's storage contiguous there; in user state in
// the system page, from the end of the supervisor's area on) the pointer
// moves to `target`, no bank is looked up, PC and the instruction PC stay.
// (A target past the page lies past the stream's memory unless that
// continues the page, and the run loop bases the stream there afresh.)
[[gnu::always_inline]] inline void fast_branch(uint32_t target)
{
	if ((target - regs.pc_branch_floor) >> 16 != 0) [[unlikely]] {
		fast_branch_to_another_page(target);
		return;
	}
	regs.pc_host = regs.pc_host_base + static_cast<int32_t>(target - regs.pc);
}

// The restart notes (cpu/faults.h): address register `reg` in pair `pair`,
// the flags, or all eight address registers, as they are before the
// instruction changes them. A handler that may reach a note twice takes the
// _first form, which keeps the value from before the instruction.
[[gnu::always_inline]] inline void fast_note_areg(int pair, uint32_t reg)
{
	MmuRegisterFixup[pair].reg = static_cast<int32_t>(8 + reg);
	MmuRegisterFixup[pair].value = regs.regs[8 + reg];
}
[[gnu::always_inline]] inline void fast_note_areg_first(int pair, uint32_t reg)
{
	if (MmuRegisterFixup[pair].reg < 0)
		fast_note_areg(pair, reg);
}
[[gnu::always_inline]] inline void fast_note_flags()
{
	fast_restart_notes.nzvc = regflags.nzvc;
	fast_restart_notes.x = regflags.x;
	fast_restart_notes.flags_noted = true;
}
[[gnu::always_inline]] inline void fast_note_flags_first()
{
	if (!fast_restart_notes.flags_noted)
		fast_note_flags();
}
inline void fast_note_aregs()
{
	for (int i = 0; i < 8; i++)
		fast_restart_notes.aregs[i] = regs.regs[8 + i];
	fast_restart_notes.aregs_noted = true;
}
// An exit empties what the handler may have noted.
[[gnu::always_inline]] inline void fast_notes_clear(int pairs, bool flags, bool aregs)
{
	if (pairs > 0)
		MmuRegisterFixup[0].reg = -1;
	if (pairs > 1)
		MmuRegisterFixup[1].reg = -1;
	if (flags)
		fast_restart_notes.flags_noted = false;
	if (aregs)
		fast_restart_notes.aregs_noted = false;
}
