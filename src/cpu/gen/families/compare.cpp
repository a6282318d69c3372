// CMP <ea>,Dn, CMPA <ea>,An and CMPM (Ay)+,(Ax)+: the flags of a
// subtraction whose result is dropped; X is never touched.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	if ((form.opcode >> 12) != 0xB)
		return false;
	return form.mnemonic == MN_CMP || form.mnemonic == MN_CMPA || form.mnemonic == MN_CMPM;
}

// CMP.L and both CMPA sizes compare 32 bits: 2 internal cycles after the
// final prefetch.
bool ComparesLong(const InstrForm &form) { return form.size == OPERAND_SIZE_LONG || form.mnemonic == MN_CMPA; }

void WriteCompare(Handler &h)
{
	const bool cmpa = h.form.mnemonic == MN_CMPA;
	h.begin(h.form.mnemonic);
	Operand_ReadSource(h, h.form.size, "src");
	// The published rule adds 2 for a 32-bit compare with a memory source.
	if (ComparesLong(h.form) && Operand_IsMemory(h.form.src_mode))
		h.term(2);
	h.end_fetch();
	if (ComparesLong(h.form))
		h.internal(2);
	h.pc_add(h.form.length);
	// CMPA.W compares the whole An with the sign-extended word; An is read
	// after the source's own register update.
	const std::string reg = h.dst_reg();
	if (cmpa)
		h.flags("regflags.nzvc = sem_cmp_flags(m68k_areg(%s), %s, 2);", reg.c_str(),
		       h.form.size == OPERAND_SIZE_WORD ? "sem_sext16(src)" : "src");
	else
		h.flags("regflags.nzvc = sem_cmp_flags(%s, src, %d);", Ea_RegisterValue(Dreg, h.form.size, reg).c_str(),
		       h.form.size);
	h.leave();
}

// CMPM: the source at Ay, then the destination at Ax taken after Ay's
// step, so (A0)+,(A0)+ compares the word at A0 + 2 with the one at A0. An
// odd Ax is found only after the source has been read and Ay stepped.
void WriteCmpm(Handler &h)
{
	const int size = h.form.size;
	h.begin(MN_CMPM);
	const EaOperand src = Ea_Address(h, Aipi, size, Operand::Src, "src_address", false);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(src.address, 2, false);
	h.offset(2);
	Ea_Read(h, src, "src");
	Ea_Update(h, src);
	const EaOperand dst = Ea_Address(h, Aipi, size, Operand::Dst, "address", false);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(dst.address, 2, false);
	h.offset(2);
	Ea_Read(h, dst, "dst");
	Ea_Update(h, dst);
	h.end_fetch();
	h.pc_add(2);
	h.flags("regflags.nzvc = sem_cmp_flags(dst, src, %d);", size);
	h.leave();
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_CMPM)
		WriteCmpm(h);
	else
		WriteCompare(h);
}

} // namespace

const Family family_compare = {"compare", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
