// ORI, ANDI, EORI, SUBI, ADDI and CMPI with an immediate source on a data
// register or memory, and ORI, ANDI, EORI to CCR and to SR.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

enum class Group { Logic, Arith, Compare };

Group GroupOf(int mnemonic)
{
	switch (mnemonic) {
	case MN_SUB: case MN_ADD: return Group::Arith;
	case MN_CMP: return Group::Compare;
	default: return Group::Logic;
	}
}

bool IsSrForm(int mnemonic) { return mnemonic == MN_ORSR || mnemonic == MN_ANDSR || mnemonic == MN_EORSR; }

bool Claims(const InstrForm &form, int)
{
	if (form.opcode >= 0x1000)
		return false;
	if (IsSrForm(form.mnemonic))
		return true;
	switch (form.mnemonic) {
	case MN_OR: case MN_AND: case MN_EOR: case MN_SUB: case MN_ADD: case MN_CMP:
		return form.src_mode == Immd;
	default:
		return false;
	}
}

// The result expression of dst op src at the size.
std::string Operation(int mnemonic)
{
	switch (mnemonic) {
	case MN_OR: return "dst | src";
	case MN_AND: return "dst & src";
	default: return "dst ^ src";
	}
}

// The CCR and SR forms: the immediate word combined with the composed SR,
// which m68k_apply_sr splits again. On the 68000 the operation takes
// effect after the queue's refill at the new PC, so the level latched
// before it decides the interrupt taken next; the 68020 fetches IRC after
// the new SR, under its S and M.
void WriteSrForm(Handler &h)
{
	const int mnemonic = h.form.mnemonic;
	h.begin(mnemonic);
	h.fixed_count(CLASS_FAST, 8); // the immediate counts as a word in the CCR forms too
	h.line("m68k_compose_sr();");
	h.take_word("src");
	const bool ccr = h.form.size == OPERAND_SIZE_BYTE;
	OperationEnd end;
	end.internal_000 = 8;
	end.refill_000 = true;
	end.kernel = [&h, mnemonic, ccr] {
		switch (mnemonic) {
		case MN_ORSR: h.line("regs.sr = static_cast<uint16_t>(regs.sr | (src%s));", ccr ? " & 0x00FF" : ""); break;
		case MN_ANDSR: h.line("regs.sr = static_cast<uint16_t>(regs.sr & (src%s));", ccr ? " | 0xFF00" : ""); break;
		default: h.line("regs.sr = static_cast<uint16_t>(regs.sr ^ (src%s));", ccr ? " & 0x00FF" : ""); break;
		}
		h.line("m68k_apply_sr();");
		h.sr_changed();
	};
	Operand_Finish(h, end);
}

// The result statements. Logic: the result; arithmetic: the result with
// its flags word, stored with X; compare: nothing but the flags.
void Compute(Handler &h, Group group, int size)
{
	switch (group) {
	case Group::Logic:
		h.line("const uint32_t result = %s;", Operation(h.form.mnemonic).c_str());
		break;
	case Group::Arith:
		h.line("uint32_t flags;");
		h.line("const uint32_t result = sem_%s(dst, src, %d, flags);", h.form.mnemonic == MN_ADD ? "add" : "sub", size);
		break;
	case Group::Compare:
		break;
	}
}

std::string FlagStore(Group group, int size)
{
	switch (group) {
	case Group::Logic: return "regflags.nzvc = sem_logic_flags(result, " + std::to_string(size) + ");";
	case Group::Arith: return "handler_store_xflags(flags);";
	default: return "regflags.nzvc = sem_cmp_flags(dst, src, " + std::to_string(size) + ");";
	}
}

// The end of every operand form: the 68000 stores the logic flags before
// its end fetch, the others after it.
OperationEnd End(Handler &h, Group group)
{
	OperationEnd end;
	end.flags_before_fetch_000 = group == Group::Logic;
	end.flags = FlagStore(group, h.form.size);
	return end;
}

void WriteRegisterForm(Handler &h, Group group)
{
	const int size = h.form.size;
	const std::string reg = h.dst_reg();
	Ea_Immediate(h, size, "src");
	h.line("const uint32_t dst = %s;", Ea_RegisterValue(Dreg, size, reg).c_str());
	Compute(h, group, size);
	OperationEnd end = End(h, group);
	// A long costs the 68000 4 internal cycles after the end fetch (CMPI 2).
	if (size == OPERAND_SIZE_LONG)
		end.internal_000 = group == Group::Compare ? 2 : 4;
	if (group != Group::Compare)
		end.result = [&h, reg, size] { h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), size); };
	Operand_Finish(h, end);
}

// The immediate, then the destination's words and its read; CMPI only
// reads it, the others write the result back to the same address.
void WriteMemoryForm(Handler &h, Group group)
{
	const int size = h.form.size;
	Ea_Immediate(h, size, "src");
	EaOperand ea;
	if (group == Group::Compare) {
		ea = Ea_Address(h, h.form.dst_mode, size, Operand::Dst, "address", true);
		if (size != OPERAND_SIZE_BYTE)
			h.odd_test(ea.address, ea.k, false);
		h.offset(ea.k);
		Ea_Read(h, ea, "dst");
		Ea_Update(h, ea);
	} else {
		ea = Operand_ReadModify(h, size);
	}
	Compute(h, group, size);
	OperationEnd end = End(h, group);
	if (group != Group::Compare)
		end.write = &ea;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	if (IsSrForm(h.form.mnemonic)) {
		WriteSrForm(h);
		return;
	}
	const Group group = GroupOf(h.form.mnemonic);
	h.begin(h.form.mnemonic);
	if (h.form.dst_mode == Dreg)
		WriteRegisterForm(h, group);
	else
		WriteMemoryForm(h, group);
}

} // namespace

const Family family_immediate = {"immediate", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
