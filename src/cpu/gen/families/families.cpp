// The list of instruction families. A new family: one file in this folder
// defining `const Family family_<name>`, its declaration in families.h and
// one line here.
#include "cpu/gen/families/families.h"

#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

const Family *const family_list[] = {
	&family_immediate,
	&family_bits,
	&family_movep,
	&family_move,
	&family_quick,
	&family_scc,
	&family_dbcc,
	&family_dbcc_fast,
	&family_branch,
	&family_moveq_exg,
	&family_or_and,
	&family_divide,
	&family_multiply,
	&family_negate,
	&family_srmove,
	&family_control,
	&family_movem,
	&family_movem_fast,
	&family_single,
	&family_traps,
	&family_frames,
	&family_frames_fast,
	&family_bcd,
	&family_addsub,
	&family_addasuba,
	&family_addxsubx,
	&family_compare,
	&family_eor,
	&family_shiftreg,
	&family_shiftmem,
	&family_forms020,
	&family_fline,
	&family_bitfield,
	&family_bounds,
	&family_pack,
	&family_cas_moves,
	&family_moves,
	&family_module,
	&family_fastmmu030,
};

} // namespace

std::span<const Family *const> Family_List() { return family_list; }

namespace {

// The fast tables of the 68020-68060 take the forms the 68010 has from the
// families written for the 68000 class (a family of the fast class alone
// claims its own forms at each level), as those claim them at the 68010's
// level; the 68020 forms have families of their own. JSR with an indexed
// target is forms020's there: its return address follows the full
// format's words, which the 68000 family cannot know; Bcc and BSR
// with displacement byte 0xFF are the 68020's long branches there.
// Of the 68020 forms, TST and CMPI with a PC-relative operand are the
// 68000 operations on one more memory mode, which the families' operand
// steps already take (TST on An and on an immediate are not).
bool FastAtLevel020(const InstrForm &form)
{
	const bool indexed = form.src_mode == Ad8r || form.src_mode == PC8r;
	const bool pc_relative = form.src_mode == PC16 || form.src_mode == PC8r || form.dst_mode == PC16 ||
	                         form.dst_mode == PC8r;
	if (form.min_level == 2 && pc_relative &&
	    (form.mnemonic == MN_TST || (form.mnemonic == MN_CMP && (form.opcode & 0xF000) == 0)))
		return true;
	const bool long_branch = (form.mnemonic == MN_Bcc || form.mnemonic == MN_BSR) && (form.opcode & 0xFF) == 0xFF;
	return form.min_level <= 1 && !(form.mnemonic == MN_JSR && indexed) && !long_branch;
}

bool Claims(const Family &family, const InstrForm &form, int level, CpuClass cpu_class, uint8_t consumed)
{
	if ((family.classes & consumed) == 0 || !CpuClass_HasLevel(cpu_class, level))
		return false;
	// A table that takes the fast families takes their forms as the fast
	// tables of its level do.
	if ((consumed & CLASS_FAST) != 0)
		cpu_class = CLASS_FAST;
	// A form a later model no longer implements (CALLM and RTM from the
	// 68030, the 68030 MMU rows on the 68040/68060, MOVEP, CAS2 and PTEST
	// on the 68060) keeps its row there with the handler of its last level: the
	// handler selection gives those opcodes the illegal-instruction or
	// the unimplemented-integer handler, or, on a 68060 that does not trap
	// them, runs that handler.
	if (level > form.last_level) {
		if (!CpuClass_HasLevel(cpu_class, form.last_level))
			return false;
		level = form.last_level;
	}
	if (cpu_class == CLASS_FAST && level >= 2 && (family.classes & CLASS_68000) != 0)
		return FastAtLevel020(form) && family.claims(form, 1);
	return family.claims(form, level);
}

} // namespace

const Family *Family_Find(const InstrForm &form, int level, CpuClass cpu_class, uint8_t consumed)
{
	for (const Family *family : family_list)
		if (Claims(*family, form, level, cpu_class, consumed))
			return family;
	return nullptr;
}

int Family_ClaimCount(const InstrForm &form, int level, CpuClass cpu_class, uint8_t consumed)
{
	int count = 0;
	for (const Family *family : family_list)
		count += Claims(*family, form, level, cpu_class, consumed) ? 1 : 0;
	return count;
}
