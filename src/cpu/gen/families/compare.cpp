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

// CMP.L and both CMPA sizes compare 32 bits: on the 68000, 2 internal
// cycles after the final prefetch.
bool ComparesLong(const InstrForm &form) { return form.size == OPERAND_SIZE_LONG || form.mnemonic == MN_CMPA; }

void WriteCompare(Handler &h)
{
	const bool cmpa = h.form.mnemonic == MN_CMPA;
	h.begin(h.form.mnemonic);
	Operand_ReadSource(h, h.form.size, "src");
	// The published rule adds 2 for a 32-bit compare with a memory source.
	if (ComparesLong(h.form) && Operand_IsMemory(h.form.src_mode))
		h.term(2);
	OperationEnd end;
	end.internal_000 = ComparesLong(h.form) ? 2 : 0;
	// CMPA.W compares the whole An with the sign-extended word; An is read
	// after the source's own register update.
	if (cmpa)
		end.flags = "regflags.nzvc = sem_cmp_flags(m68k_areg(" + h.dst_reg() + "), " +
		            (h.form.size == OPERAND_SIZE_WORD ? "sem_sext16(src)" : "src") + ", 2);";
	else
		end.flags = "regflags.nzvc = sem_cmp_flags(" + Ea_RegisterValue(Dreg, h.form.size, h.dst_reg()) + ", src, " +
		            std::to_string(h.form.size) + ");";
	Operand_Finish(h, end);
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
	OperationEnd end;
	end.flags = "regflags.nzvc = sem_cmp_flags(dst, src, " + std::to_string(size) + ");";
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_CMPM)
		WriteCmpm(h);
	else
		WriteCompare(h);
}

} // namespace

const Family family_compare = {"compare", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
