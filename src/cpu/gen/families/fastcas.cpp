// CAS, CAS2 and MOVES of the fast 68020-68060 tables: the instructions
// whose operand registers an extension word names. CAS and CAS2 compare as
// CMP does and make ordinary bank accesses (nothing makes the read and the
// write indivisible); MOVES is the privileged move whose function codes no
// MMU model sees yet, so SFC and DFC are not consulted and it reaches the
// same location a MOVE of its size would.
#include <initializer_list>

#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	return level >= 2 && (form.mnemonic == MN_CAS || form.mnemonic == MN_CAS2 || form.mnemonic == MN_MOVES);
}

// A memory operand of `size` written at `address`, a long as one access.
void Store(Handler &h, int size, const std::string &address, const std::string &value)
{
	if (size == OPERAND_SIZE_LONG)
		h.write_long(address, value, LongOrder::HighFirst, false);
	else
		h.write(size, address, value);
}

// CAS2's operand of `size` at the address in `address`, read as any other.
EaOperand AtAddress(int size, const char *address)
{
	EaOperand ea;
	ea.mode = Aind;
	ea.size = size;
	ea.address = address;
	return ea;
}

// The start of CAS and MOVES: the extension word, its register fields
// (`fields`, statements over `extension`), then the address of the operand
// in the EA field (-(An) lowered, An not yet stored).
EaOperand BeginWithExtension(Handler &h, int mnemonic, std::initializer_list<const char *> fields)
{
	h.begin(mnemonic);
	h.take_word("extension");
	for (const char *field : fields)
		h.line("%s", field);
	return Ea_Address(h, h.form.dst_mode, h.form.size, Operand::Dst, "address", true);
}

// CAS Dc,Du,<ea>: one read and one write of the destination whatever the
// comparison gives (the count takes both writes of the two paths: 12 for a
// byte or word, 24 for a long, 2 more for -(An)). The 68060 that traps its
// unimplemented integer instructions refuses a misaligned word or long:
// An back to its start, nothing written, the unimplemented-integer trap.
void WriteCas(Handler &h)
{
	const int size = h.form.size;
	const int mode = h.form.dst_mode;
	const EaOperand ea = BeginWithExtension(
		h, MN_CAS, {"const uint32_t dc = extension & 7;", "const uint32_t du = (extension >> 6) & 7;"});
	Ea_Read(h, ea, "dst");
	Ea_Update(h, ea);
	if (size != OPERAND_SIZE_BYTE) {
		h.code.open("if ((address & %d) != 0 && current_cpu_config.trap_unimplemented_integer && "
		            "m68k_get_cpu_model() == 68060)", size == OPERAND_SIZE_WORD ? 1 : 3);
		if (mode == Aipi)
			h.areg_update("m68k_areg(%s) = address;", ea.reg.c_str());
		else if (mode == Apdi)
			h.areg_update("m68k_areg(%s) = address + %s;", ea.reg.c_str(), Ea_Step(size, ea.reg).c_str());
		h.pc_add(h.form.length);
		h.exception("m68k_unimplemented_060(opcode);");
		h.code.close();
	}
	h.flags("regflags.nzvc = sem_cmp_flags(dst, m68k_dreg(dc), %d);", size);
	h.code.open("if (regflags.nzvc & CCR_NZVC_Z)");
	Store(h, size, "address", "m68k_dreg(du)");
	h.code.otherwise();
	Store(h, size, "address", "dst");
	h.line("handler_merge_dreg(dc, dst, %d);", size);
	h.code.close();
	h.pc_add(h.form.length);
	h.leave();
}

// CAS2 Dc1:Dc2,Du1:Du2,(Rn1):(Rn2): both operands read, the second
// compared only when the first is equal; both written when both are
// equal, else both compare registers loaded (Dc2 first, so a shared one
// keeps operand 1). 12 cycles in both sizes, whatever the accesses.
void WriteCas2(Handler &h)
{
	const int size = h.form.size;
	h.begin(MN_CAS2, 12);
	h.take_word("first");
	h.take_word("second");
	h.line("const uint32_t address1 = regs.regs[first >> 12];");
	h.line("const uint32_t address2 = regs.regs[second >> 12];");
	h.line("const uint32_t dc1 = first & 7, du1 = (first >> 6) & 7;");
	h.line("const uint32_t dc2 = second & 7, du2 = (second >> 6) & 7;");
	Ea_Read(h, AtAddress(size, "address1"), "dst1");
	Ea_Read(h, AtAddress(size, "address2"), "dst2");
	h.line("uint32_t nzvc = sem_cmp_flags(dst1, m68k_dreg(dc1), %d);", size);
	h.code.open("if (nzvc & CCR_NZVC_Z)");
	h.line("nzvc = sem_cmp_flags(dst2, m68k_dreg(dc2), %d);", size);
	h.code.close();
	h.flags("regflags.nzvc = nzvc;");
	h.code.open("if (nzvc & CCR_NZVC_Z)");
	Store(h, size, "address1", "m68k_dreg(du1)");
	Store(h, size, "address2", "m68k_dreg(du2)");
	h.code.otherwise();
	h.line("handler_merge_dreg(dc2, dst2, %d);", size);
	h.line("handler_merge_dreg(dc1, dst1, %d);", size);
	h.code.close();
	h.pc_add(6);
	h.leave();
}

// MOVES Rn,<ea> (extension bit 11 set) and MOVES <ea>,Rn. The register is
// taken before the address (MOVES.L A0,-(A0) stores A0's start value); a
// load writes the register after the step (MOVES.W (A0)+,A0 keeps the
// word), an address register whole, sign-extended. The count takes a read
// and a write of the operand whatever the direction, and -(An) twice.
void WriteMoves(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = BeginWithExtension(
		h, MN_MOVES, {"const uint32_t general = extension >> 12;", "const uint32_t value = regs.regs[general];"});
	if (h.form.dst_mode == Apdi)
		h.term(2);
	h.code.open("if (extension & 0x800)");
	Ea_Update(h, ea);
	Store(h, size, ea.address, "value");
	h.code.otherwise();
	Ea_Read(h, ea, "operand");
	Ea_Update(h, ea);
	h.code.open("if (general >= 8)");
	h.line("regs.regs[general] = sem_sext(operand, %d);", size);
	h.code.otherwise();
	h.line("handler_merge_dreg(general, operand, %d);", size);
	h.code.close();
	h.code.close();
	h.pc_add(h.form.length);
	h.leave();
}

void Write(Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_CAS: WriteCas(h); break;
	case MN_CAS2: WriteCas2(h); break;
	default: WriteMoves(h); break;
	}
}

} // namespace

const Family family_fastcas = {"fastcas", Claims, Write, {}, CLASS_FAST};
