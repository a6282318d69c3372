// ADDX and SUBX: Dy,Dx and -(Ay),-(Ax), with the X flag as carry or borrow
// in; Z is only ever cleared, so a multi-precision chain keeps it set only
// when the whole multi-precision result is zero.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	const int line = form.opcode >> 12;
	return (line == 0x9 || line == 0xD) && (form.mnemonic == MN_ADDX || form.mnemonic == MN_SUBX);
}

const char *Operation(const InstrForm &form) { return form.mnemonic == MN_ADDX ? "sem_addx" : "sem_subx"; }

void WriteRegisterForm(Handler &h)
{
	const int size = h.form.size;
	OperationEnd end;
	if (size == OPERAND_SIZE_LONG)
		end.internal_000 = 4;
	end.kernel = [&h, size] {
		const std::string src = h.src_reg(), dst = h.dst_reg();
		h.line("uint32_t flags = regflags.nzvc;");
		h.line("const uint32_t result = %s(%s, %s, regflags.x, %d, flags);", Operation(h.form),
		       Ea_RegisterValue(Dreg, size, dst).c_str(), Ea_RegisterValue(Dreg, size, src).c_str(), size);
	};
	end.result = [&h, size] { h.line("handler_merge_dreg(%s, result, %d);", h.dst_reg().c_str(), size); };
	end.flags = "handler_store_xflags(flags);";
	Operand_Finish(h, end);
}

// Both predecrement operands report PC + 2 on a bus or address error, not
// the PC + 4 of an ordinary -(An) operand. Each register is stored after
// its own reads, so the destination, taken from Ax after Ay's store, lies
// one step below the source when both are the same register. The 68000
// spends the predecrement's 2 internal cycles once, before the first read;
// the 68020 counts -(Ay) as a -(An) of the EA field.
void WriteMemoryForm(Handler &h)
{
	const int size = h.form.size;
	EaOperand src = Ea_Address(h, Apdi, size, Operand::Src, "src_address", true);
	src.k = 2;
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(src.address, src.k, false);
	h.offset(src.k);
	Ea_Read(h, src, "src");
	Ea_Update(h, src);
	EaOperand dst = Ea_Address(h, Apdi, size, Operand::Dst, "address", false);
	dst.k = 2;
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(dst.address, dst.k, false);
	h.offset(dst.k);
	h.seq()->read_modify(h, dst, "dst");
	OperationEnd end;
	end.kernel = [&h, size] {
		h.line("uint32_t flags = regflags.nzvc;");
		h.line("const uint32_t result = %s(dst, src, regflags.x, %d, flags);", Operation(h.form), size);
	};
	end.flags = "handler_store_xflags(flags);";
	end.write = &dst;
	// A long result goes out high word first on the 68000, unlike the
	// other read-modify-write instructions.
	end.long_high_first_000 = true;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic);
	if (h.form.src_mode == Dreg)
		WriteRegisterForm(h);
	else
		WriteMemoryForm(h);
}

} // namespace

const Family family_addxsubx = {"addxsubx", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
