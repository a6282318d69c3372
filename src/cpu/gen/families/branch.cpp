// BRA, BSR and the conditional branches Bcc with a word displacement (low
// opcode byte 0), a byte displacement, or the byte 0xFF, which on the
// 68000 and 68010 is a displacement of -1 and so an odd target.
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

// From the 68020 on, the 0xFF forms take a long displacement: the 68020
// family's Bcc.L and BSR.L.
bool Claims(const InstrForm &form, int level)
{
	if (form.mnemonic != MN_Bcc && form.mnemonic != MN_BSR)
		return false;
	return level < 2 || (form.opcode & 0xFF) != 0xFF;
}

enum class Form { Word, Byte, FF };

Form FormOf(const InstrForm &form)
{
	switch (form.opcode & 0xFF) {
	case 0x00: return Form::Word;
	case 0xFF: return Form::FF;
	default: return Form::Byte;
	}
}

// The displacement expression of the form; the word form's word is taken
// by the sequencer's rule before any path splits off.
std::string Displacement(Handler &h, Form f)
{
	switch (f) {
	case Form::Word: return "sem_sext16(" + h.peek_word("displacement") + ")";
	case Form::Byte: return "sem_sext8(opcode)";
	default: return "0xFFFFFFFFu";
	}
}

// PC := target and the stream refilled there; a taken branch counts 10 in
// the fast tables, whatever its form.
void Jump(Handler &h)
{
	h.branch("target");
	h.refill();
	h.exit_count(10);
	h.leave();
}

// BSR: the return address pushed, then PC at the target. An odd target
// fails before any cycle, nothing pushed: the target is the faulting
// address and the faulting PC. The 68020 counts 10 on every path, its
// push going to the stack page's bank directly.
void WriteBsr(Handler &h, Form f)
{
	// The 0xFF form only faults: it declares BSR's published 18.
	if (f == Form::FF)
		h.begin(MN_BSR, 18);
	else
		h.begin(MN_BSR);
	h.fixed_count(CLASS_FAST, 10); // on every path, the fault's included
	h.fixed_count(CLASS_68020, 10);
	h.line("const uint32_t target = %s + 2 + %s;", h.pc().c_str(), Displacement(h, f).c_str());
	if (f == Form::FF) {
		h.exception("m68k_address_error(opcode, target, 0, 1, target);");
		return;
	}
	OddTarget subroutine;
	subroutine.target_as_pc = true;
	h.odd_target("target", subroutine);
	h.internal_000(2);
	h.line("const uint32_t return_address = %s + %d;", h.pc().c_str(), h.form.length);
	h.line("const uint32_t stack = m68k_areg(7) - 4;");
	h.areg_update("m68k_areg(7) = stack;");
	// A bus error in the push reports the offset of a write-only -(A7)
	// operand plus the displacement word, as JSR does, not a stale one.
	h.offset(f == Form::Word ? 6 : 4);
	h.seq()->write_stack_long(h, "stack", "return_address");
	h.branch("target");
	h.refill();
	h.leave();
}

// Bcc and BRA. The published counts are those of the paths that do not
// branch (12 for the word form, 8 for the byte forms), the 68020's too; a
// taken branch returns 10 where the class counts per path. An odd target
// faults with PC still at the instruction, and only where the branch is
// taken.
void WriteBcc(Handler &h, Form f)
{
	const int cond = h.form.cond;
	h.begin(MN_Bcc, f == Form::Word ? 12 : 8);
	h.fixed_count(CLASS_68020, f == Form::Word ? 12 : 8);
	// The fast tables: the same counts, but 4 on both paths of the 0xFF
	// form (the faulting byte branch).
	h.fixed_count(CLASS_FAST, f == Form::Word ? 12 : f == Form::FF ? 4 : 8);
	h.internal_000(2);
	const std::string displacement = Displacement(h, f);
	const bool always = cond == 0;
	if (!always)
		h.code.open("if (sem_condition(%d, regflags.nzvc))", cond);
	if (f == Form::FF) {
		h.exception("m68k_address_error_on_fetch(opcode, %s + 1);", h.pc().c_str());
	} else {
		h.line("const uint32_t target = %s + 2 + %s;", h.pc().c_str(), displacement.c_str());
		h.odd_target("target");
		Jump(h);
	}
	if (always)
		return;
	h.code.close();
	// Not taken: the stream goes on at the next instruction; of the 68000
	// forms only the 0xFF one copies the level on the way.
	h.pc_add(f == Form::Word ? 4 : 2);
	h.internal_000(2);
	h.refill_not_taken(f == Form::FF);
	h.leave();
}

void Write(Handler &h)
{
	const Form f = FormOf(h.form);
	if (h.form.mnemonic == MN_BSR)
		WriteBsr(h, f);
	else
		WriteBcc(h, f);
}

// Of the 0xFF forms only BSR's counts as a branch.
constexpr RowOverride rows[] = {
	{0x60FF, -1, -1, 0}, {0x62FF, -1, -1, 0}, {0x63FF, -1, -1, 0}, {0x64FF, -1, -1, 0},
	{0x65FF, -1, -1, 0}, {0x66FF, -1, -1, 0}, {0x67FF, -1, -1, 0}, {0x68FF, -1, -1, 0},
	{0x69FF, -1, -1, 0}, {0x6AFF, -1, -1, 0}, {0x6BFF, -1, -1, 0}, {0x6CFF, -1, -1, 0},
	{0x6DFF, -1, -1, 0}, {0x6EFF, -1, -1, 0}, {0x6FFF, -1, -1, 0},
};

} // namespace

const Family family_branch = {"branch", Claims, Write, rows, CLASS_68000 | CLASS_68020 | CLASS_FAST};
