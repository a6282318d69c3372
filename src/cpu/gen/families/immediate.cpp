// ORI, ANDI, EORI, SUBI, ADDI and CMPI with an immediate source on a data
// register or memory, and ORI, ANDI, EORI to CCR and to SR.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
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

// The CCR and SR forms: the operation takes effect after the refill at the
// new PC; the level latched before it decides the interrupt taken next.
void WriteSrForm(Handler &h)
{
	const int mnemonic = h.form.mnemonic;
	h.begin(mnemonic);
	h.fast_count(8); // the immediate counts as a word in the CCR forms too
	h.line("m68k_compose_sr();");
	h.line("const uint32_t src = %s;", h.ext().c_str());
	h.prefetch(4);
	h.internal(8);
	h.pc_add(4);
	h.prefetch(0);
	h.ir();
	h.sample();
	h.prefetch(2);
	const bool ccr = h.form.size == OPERAND_SIZE_BYTE;
	switch (mnemonic) {
	case MN_ORSR: h.line("regs.sr = static_cast<uint16_t>(regs.sr | (src%s));", ccr ? " & 0x00FF" : ""); break;
	case MN_ANDSR: h.line("regs.sr = static_cast<uint16_t>(regs.sr & (src%s));", ccr ? " | 0xFF00" : ""); break;
	default: h.line("regs.sr = static_cast<uint16_t>(regs.sr ^ (src%s));", ccr ? " & 0x00FF" : ""); break;
	}
	h.line("m68k_apply_sr();");
	h.sr_changed();
	h.leave();
}

// Result and flags statements. Logic: F with the result; arithmetic: the
// flags word computed with the result, X then F stored where the sequence
// says.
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

void StoreFlags(Handler &h, Group group, int size)
{
	switch (group) {
	case Group::Logic: h.flags("regflags.nzvc = sem_logic_flags(result, %d);", size); break;
	case Group::Arith: h.flags("handler_store_xflags(flags);"); break;
	case Group::Compare: h.flags("regflags.nzvc = sem_cmp_flags(dst, src, %d);", size); break;
	}
}

void WriteRegisterForm(Handler &h, Group group)
{
	const int size = h.form.size;
	const bool is_long = size == OPERAND_SIZE_LONG;
	const std::string reg = h.dst_reg();
	Ea_Immediate(h, size, "src");
	h.line("const uint32_t dst = %s;", Ea_RegisterValue(Dreg, size, reg).c_str());
	Compute(h, group, size);
	h.ir();
	h.sample();
	if (group == Group::Logic)
		StoreFlags(h, group, size);
	h.final_prefetch();
	if (is_long)
		h.internal(group == Group::Compare ? 2 : 4);
	if (group != Group::Compare)
		h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), size);
	if (group != Group::Logic)
		StoreFlags(h, group, size);
	h.pc_add(h.form.length);
	h.leave();
}

void WriteMemoryForm(Handler &h, Group group)
{
	const int size = h.form.size;
	Ea_Immediate(h, size, "src");
	const EaOperand ea = Ea_Address(h, h.form.dst_mode, size, Operand::Dst, "address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	Ea_Read(h, ea, "dst");
	Ea_Update(h, ea);
	Compute(h, group, size);
	if (group == Group::Logic)
		StoreFlags(h, group, size);
	h.end_fetch();
	if (group != Group::Logic)
		StoreFlags(h, group, size);
	if (group != Group::Compare) {
		// A long is written low word first, the level latched before the high word.
		if (size == OPERAND_SIZE_LONG) {
			h.write_long(ea.address, "result", LongOrder::LowFirst, true);
		} else {
			h.sample();
			h.write(size, ea.address, "result");
		}
	}
	h.pc_add(h.form.length);
	h.leave();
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

const Family family_immediate = {"immediate", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
