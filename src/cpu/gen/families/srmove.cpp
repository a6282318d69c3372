// The moves between the status register and an operand: MOVE from SR (the
// 68000's unprivileged set and the 68010's privileged one), the 68010's MOVE
// from CCR, and MOVE to CCR and to SR.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

// The register field, declared only for the modes that use a register.
std::string EaReg(Handler &h, int mode, bool source = true)
{
	if (mode >= absw)
		return "0";
	return source ? h.src_reg() : h.dst_reg();
}

bool Claims(const InstrForm &form, int)
{
	return form.opcode >= 0x4000 && form.opcode <= 0x46FF &&
	       (form.mnemonic == MN_MVSR2 || form.mnemonic == MN_MV2SR);
}

// MOVE from SR and from CCR: one write of the freshly composed word, after
// the end fetch; a -(An) or (An)+ register steps as soon as the address is
// formed. The 68000's MOVE from SR first reads its destination (so an odd
// one is a read error); the 68010's spends that read's time idle; the
// 68020's tests no address.
void WriteFrom(Handler &h)
{
	const bool ccr = h.form.size == OPERAND_SIZE_BYTE;
	const int mode = h.form.src_mode;
	h.begin(MN_MVSR2);
	const std::string reg = EaReg(h, mode);
	OperationEnd end;
	end.kernel = [&h] { h.line("m68k_compose_sr();"); };
	if (mode == Dreg) {
		end.internal_000 = 2;
		end.result = [&h, &reg, ccr] {
			h.line("m68k_dreg(%s) = (m68k_dreg(%s) & 0xFFFF0000u) | %s;", reg.c_str(), reg.c_str(),
			       ccr ? "(regs.sr & 0xFFu)" : "regs.sr");
		};
		Operand_Finish(h, end);
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_WORD, reg, "address", true);
	if (!ccr && h.level == 0) {
		// The 68000 reads the destination first, as CLR does, and does not
		// use the value: one read, then the one write of SR.
		h.odd_test(ea.address, ea.k, false);
		h.offset(ea.k);
		h.line("%s;", h.read(1, ea.address).c_str());
		Ea_Update(h, ea);
	} else {
		const int k = mode == absl ? 6 : 4;
		h.odd_test(ea.address, k, true);
		Ea_Update(h, ea);
		h.offset(k);
		// The 68010's MOVE from SR spends the time of the 68000's read
		// without the access.
		if (!ccr && h.level == 1)
			h.internal(4);
	}
	end.write = &ea;
	end.value = ccr ? "regs.sr & 0xFFu" : "regs.sr";
	Operand_Finish(h, end);
}

// MOVE to CCR and to SR: the new SR takes effect before the next
// instruction's first word is fetched, so under the new S and M (the
// 68000/68010 refill their queue there), and an interrupt that the new
// mask admits comes next.
void WriteTo(Handler &h)
{
	const bool ccr = h.form.size == OPERAND_SIZE_BYTE;
	const int mode = h.form.src_mode;
	h.begin(MN_MV2SR);
	if (mode == Dreg) {
		const std::string reg = h.src_reg();
		h.line("const uint32_t src = m68k_dreg(%s) & 0xFFFF;", reg.c_str());
	} else if (mode == Immd) {
		Ea_Immediate(h, OPERAND_SIZE_WORD, "src");
	} else {
		const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_WORD, EaReg(h, mode), "address", true);
		h.odd_test(ea.address, ea.k, false);
		h.offset(ea.k);
		Ea_Read(h, ea, "src");
		Ea_Update(h, ea);
		h.term(4); // the published term of a memory source (the fast and the 68020 tables)
	}
	OperationEnd end;
	end.refill_000 = true;
	end.kernel_before_refill_000 = true;
	end.internal_000 = 4;
	end.kernel = [&h, ccr] {
		if (ccr) {
			h.line("m68k_compose_sr();");
			h.line("regs.sr = static_cast<uint16_t>((regs.sr & 0xFF00u) | (src & 0xFFu));");
		} else {
			h.line("regs.sr = static_cast<uint16_t>(src);");
		}
		h.line("m68k_apply_sr();");
		h.sr_changed();
	};
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_MVSR2)
		WriteFrom(h);
	else
		WriteTo(h);
}

} // namespace

const Family family_srmove = {"srmove", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
