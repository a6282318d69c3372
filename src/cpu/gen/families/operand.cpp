// Operand steps shared by the families of lines 5-C.
#include "cpu/gen/families/operand.h"

#include "cpu/readcpu.h"

bool Operand_HasAddressCycles(int mode) { return mode == Apdi || mode == Ad8r || mode == PC8r; }

// Absolute and PC-relative modes count as memory too, so multiply's term is 34 for them and 54 for
// Dn or an immediate.
bool Operand_IsMemory(int mode) { return mode != Dreg && mode != Areg && mode != Immd; }

void Operand_ReadSource(Handler &h, int size, const char *name)
{
	const int mode = h.form.src_mode;
	if (mode == Dreg || mode == Areg) {
		h.line("const uint32_t %s = %s;", name, Ea_RegisterValue(mode, size, h.src_reg()).c_str());
		return;
	}
	if (mode == Immd) {
		Ea_Immediate(h, size, name);
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, size, Operand::Src, "address", true);
	// A byte may sit at an odd address, so only words and longs get the test.
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	Ea_Read(h, ea, name);
	// Stepping An after the read means a bus error there finds it unstepped.
	Ea_Update(h, ea);
}

EaOperand Operand_ReadModify(Handler &h, int size)
{
	const EaOperand ea = Ea_Address(h, h.form.dst_mode, size, Operand::Dst, "address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	// This also steps the register, so no Ea_Update follows.
	h.seq()->read_modify(h, ea, "dst");
	// Callers point `end.write` at their copy, which must outlive Operand_Finish.
	return ea;
}

void Operand_Finish(Handler &h, const OperationEnd &end) { h.finish_operation(end); }
