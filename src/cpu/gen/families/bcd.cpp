// SBCD and ABCD: packed-decimal byte subtract and add with extend, Dy,Dx
// and -(Ay),-(Ax).
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	const int line = form.opcode >> 12;
	return (line == 0x8 || line == 0xC) && (form.mnemonic == MN_SBCD || form.mnemonic == MN_ABCD);
}

const char *Operation(const InstrForm &form) { return form.mnemonic == MN_ABCD ? "sem_abcd" : "sem_sbcd"; }

} // namespace

// The 68040 and 68060 leave N and V of a decimal operation as they were
// (`flags` started as the flag word before it).
void Bcd_KeepNV(Handler &h)
{
	if (h.level >= 4)
		h.line("flags = (flags & ~(CCR_NZVC_N | CCR_NZVC_V)) | (regflags.nzvc & (CCR_NZVC_N | CCR_NZVC_V));");
}

namespace {

// The decimal operation on `dst` and `src` into `result` and `flags`.
void Kernel(Handler &h)
{
	h.line("uint32_t flags = regflags.nzvc;");
	h.line("const uint32_t result = %s(dst, src, regflags.x, flags);", Operation(h.form));
	Bcd_KeepNV(h);
}

// Dy,Dx: the 68000 spends the decimal correction's 2 internal cycles after
// its final prefetch, before the byte goes into Dx.
void WriteRegisterForm(Handler &h)
{
	h.begin(h.form.mnemonic);
	const std::string src = h.src_reg(), dst = h.dst_reg();
	h.line("const uint32_t src = m68k_dreg(%s) & 0xFF;", src.c_str());
	h.line("const uint32_t dst = m68k_dreg(%s) & 0xFF;", dst.c_str());
	OperationEnd end;
	end.internal_000 = 2;
	end.kernel = [&h] { Kernel(h); };
	end.result = [&h, dst] { h.line("handler_merge_dreg(%s, result, 0);", dst.c_str()); };
	end.flags = "handler_store_xflags(flags);";
	Operand_Finish(h, end);
}

// -(Ay),-(Ax): both reads and the write report PC + 2 on a bus error. Ax is
// taken after Ay's store, so -(A1),-(A1) reads A1 - 1 and then A1 - 2. The
// 68000 spends the predecrement's 2 internal cycles once, before the first
// read; the 68020 counts -(Ay) as a -(An) of the EA field.
void WriteMemoryForm(Handler &h)
{
	h.begin(h.form.mnemonic);
	EaOperand src = Ea_Address(h, Apdi, OPERAND_SIZE_BYTE, Operand::Src, "src_address", true);
	src.k = 2;
	h.offset(src.k);
	Ea_Read(h, src, "src");
	Ea_Update(h, src);
	EaOperand dst = Ea_Address(h, Apdi, OPERAND_SIZE_BYTE, Operand::Dst, "address", false);
	dst.k = 2;
	h.offset(dst.k);
	h.seq()->read_modify(h, dst, "dst");
	OperationEnd end;
	end.kernel = [&h] { Kernel(h); };
	end.flags = "handler_store_xflags(flags);";
	end.write = &dst;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	if (h.form.src_mode == Dreg)
		WriteRegisterForm(h);
	else
		WriteMemoryForm(h);
}

} // namespace

const Family family_bcd = {"bcd", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
