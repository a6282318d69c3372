// ADDX and SUBX: Dy,Dx and -(Ay),-(Ax), with the X flag as carry or borrow
// in; Z is only ever cleared, so a multi-precision chain keeps it set only
// when the whole multi-precision result is zero.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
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
	h.end_fetch();
	if (size == OPERAND_SIZE_LONG)
		h.internal(4);
	const std::string src = h.src_reg(), dst = h.dst_reg();
	h.line("uint32_t flags = regflags.nzvc;");
	h.line("const uint32_t result = %s(%s, %s, regflags.x, %d, flags);", Operation(h.form),
	       Ea_RegisterValue(Dreg, size, dst).c_str(), Ea_RegisterValue(Dreg, size, src).c_str(), size);
	h.line("handler_merge_dreg(%s, result, %d);", dst.c_str(), size);
	h.flags("handler_store_xflags(flags);");
	h.pc_add(2);
	h.leave();
}

// Both predecrement operands report PC + 2 on a bus or address error, not
// the PC + 4 of an ordinary -(An) operand. Each register is stored after
// its own reads, so the destination, taken from Ax after Ay's store, lies
// one step below the source when both are the same register.
void WriteMemoryForm(Handler &h)
{
	const int size = h.form.size;
	h.internal(2);
	EaOperand src = Ea_Address(h, Apdi, size, Operand::Src, "src_address", false);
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
	Ea_Read(h, dst, "dst");
	Ea_Update(h, dst);
	h.end_fetch();
	h.line("uint32_t flags = regflags.nzvc;");
	h.line("const uint32_t result = %s(dst, src, regflags.x, %d, flags);", Operation(h.form), size);
	h.flags("handler_store_xflags(flags);");
	// A long result goes out high word first, unlike the other
	// read-modify-write instructions.
	if (size == OPERAND_SIZE_LONG) {
		h.write_long(dst.address, "result", LongOrder::HighFirst, true);
	} else {
		h.sample();
		h.write(size, dst.address, "result");
	}
	h.pc_add(2);
	h.leave();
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

const Family family_addxsubx = {"addxsubx", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
