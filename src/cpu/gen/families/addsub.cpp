// ADD and SUB between a data register and an effective address, both
// directions: <ea>,Dn and Dn,<ea> (the read-modify-write memory forms).
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool IsRegisterOrImmediate(int mode) { return mode == Dreg || mode == Areg || mode == Immd; }

bool Claims(const InstrForm &form, int)
{
	const int line = form.opcode >> 12;
	return (line == 0x9 || line == 0xD) && (form.mnemonic == MN_ADD || form.mnemonic == MN_SUB);
}

bool ToRegister(const InstrForm &form) { return form.dst_mode == Dreg; }

const char *Operation(const InstrForm &form) { return form.mnemonic == MN_ADD ? "sem_add" : "sem_sub"; }

// <ea>,Dn: the source up to the final prefetch; the result and the flags
// after it (and after the long forms' internal cycles).
void WriteToRegister(Handler &h)
{
	const int size = h.form.size;
	Operand_ReadSource(h, h.form.size, "src");
	h.end_fetch();
	if (size == OPERAND_SIZE_LONG)
		h.internal(IsRegisterOrImmediate(h.form.src_mode) ? 4 : 2);
	const std::string reg = h.dst_reg();
	h.line("uint32_t flags;");
	h.line("const uint32_t result = %s(%s, src, %d, flags);", Operation(h.form),
	       Ea_RegisterValue(Dreg, size, reg).c_str(), size);
	h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), size);
	h.line("handler_store_xflags(flags);");
	h.pc_add(h.form.length);
	h.leave();
}

// Dn,<ea>: read, register update, final prefetch, result and flags, then
// the write; a long goes back low word first, the level latched again
// before the high word.
void WriteToMemory(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Operand_ReadModify(h, size);
	h.end_fetch();
	h.line("uint32_t flags;");
	h.line("const uint32_t result = %s(dst, %s, %d, flags);", Operation(h.form),
	       Ea_RegisterValue(Dreg, size, h.src_reg()).c_str(), size);
	h.line("handler_store_xflags(flags);");
	Operand_WriteBack(h, ea, "result");
	h.pc_add(h.form.length);
	h.leave();
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic);
	if (ToRegister(h.form))
		WriteToRegister(h);
	else
		WriteToMemory(h);
}

} // namespace

const Family family_addsub = {"addsub", Claims, Write, {}};
