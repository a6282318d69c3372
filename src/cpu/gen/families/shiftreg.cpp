// ASR, ASL, LSR, LSL, ROXR, ROXL, ROR and ROL on a data register, by an
// immediate count of 1-8 or by the low 6 bits of a data register. The only
// bus access is the end fetch; the 68000/68010 then spend 2 internal cycles
// per bit, while the 68020's count is the same whatever the shift count.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

struct ShiftKind {
	int mnemonic;
	const char *operation; // the semantics function
	bool sets_x;           // ROL and ROR leave X alone
};

constexpr ShiftKind shift_kinds[] = {
	{MN_ASR, "sem_asr", true},   {MN_ASL, "sem_asl", true},   {MN_LSR, "sem_lsr", true},
	{MN_LSL, "sem_lsl", true},   {MN_ROXR, "sem_roxr", true}, {MN_ROXL, "sem_roxl", true},
	{MN_ROR, "sem_ror", false},  {MN_ROL, "sem_rol", false},
};

const ShiftKind *KindOf(int mnemonic)
{
	for (const ShiftKind &kind : shift_kinds)
		if (kind.mnemonic == mnemonic)
			return &kind;
	return nullptr;
}

bool Claims(const InstrForm &form, int) { return (form.opcode >> 12) == 0xE && KindOf(form.mnemonic) != nullptr; }

// The count (read before the shifted register is written), the result and
// the flags, then the register where the sequencer places it. The kernel
// stores X and the flags itself, through the flag step: the shift gives
// them as two words.
void Write(Handler &h)
{
	const ShiftKind &kind = *KindOf(h.form.mnemonic);
	const int size = h.form.size;
	const bool is_long = size == OPERAND_SIZE_LONG;
	// The 68000's time depends on the shift count at run time; the declared
	// one is its published base (a count of 0). The 68020's count is its
	// rule's, whatever the shift count.
	h.begin(kind.mnemonic, is_long ? 8 : 6);
	// The count field names the count (0 meaning 8) or the count register.
	if (h.form.src_mode == Dreg)
		h.line("const int count = static_cast<int>(m68k_dreg(%s) & 63);", h.src_reg().c_str());
	else
		h.line("const int count = static_cast<int>(quick_value_table[(opcode >> 9) & 7]);");
	OperationEnd end;
	end.kernel = [&h, &kind, size] {
		const std::string reg = h.dst_reg();
		h.line("uint32_t flags;");
		if (kind.sets_x) {
			h.line("uint32_t x = regflags.x;");
			h.line("const uint32_t result = %s(m68k_dreg(%s), count, %d, flags, x);", kind.operation, reg.c_str(),
			       size);
			h.flags("regflags.x = x;");
		} else {
			h.line("const uint32_t result = %s(m68k_dreg(%s), count, %d, flags);", kind.operation, reg.c_str(), size);
		}
		h.flags("regflags.nzvc = flags;");
	};
	// The 68000's 2 per bit of the count as given, before any reduction:
	// ROXR.B by 9 rotates by nothing and still spends 18 cycles on it.
	end.time_000 = [&h, is_long] { h.internal_expr(std::string(is_long ? "4" : "2") + " + 2 * count"); };
	end.result = [&h, size] { h.line("handler_merge_dreg(%s, result, %d);", h.dst_reg().c_str(), size); };
	Operand_Finish(h, end);
}

} // namespace

const Family family_shiftreg = {"shiftreg", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
