// DBcc: unless the condition holds, the low word of Dn counts down and the
// instruction branches by its word displacement until the count passes
// below zero. The 68000/68010 test an odd target before they count (Write:
// the closing prefetches come from the target or from the next instruction,
// only the taken branch copies the interrupt level); the 68020 and the fast
// tables count first (WriteFast).
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

bool Claims(const InstrForm &form, int) { return form.mnemonic == MN_DBcc; }

// The fall-through path: the instruction after the DBcc, read afresh into
// IR and IRC; the interrupt level is not copied.
void FallThrough(Handler &h)
{
	h.jump("pc + 4");
	h.prefetch(0);
	h.ir();
	h.prefetch(2);
	h.leave();
}

void Write(Handler &h)
{
	const int cond = h.form.cond;
	// The published count is the taken branch's; the sequence's main path
	// is the expiring one.
	h.begin(MN_DBcc, 10);
	h.line("const uint32_t pc = %s;", h.pc().c_str());
	if (cond == 0) { // DBT: the condition always holds
		h.internal(2);
		h.internal(2);
		FallThrough(h);
		return;
	}
	const std::string reg = h.src_reg();
	h.line("const uint32_t target = pc + 2 + sem_sext16(%s);", h.ext().c_str());
	h.internal(2);
	if (cond != 1) { // DBF never tests its condition
		h.code.open("if (sem_condition(%d, regflags.nzvc))", cond);
		h.internal(2);
		FallThrough(h);
		h.code.close();
	}
	// An odd target faults before its fetch, whatever the count: the
	// target is the fault address (as Bcc), Dn stays as it was, and the
	// frame's PC is that after the displacement word.
	h.code.open("if (target & 1)");
	h.pc_add(2);
	h.exception("m68k_address_error_on_fetch(opcode, target);");
	h.code.close();
	h.branch("target");
	h.prefetch(0);
	h.line("const uint32_t count = (m68k_dreg(%s) - 1) & 0xFFFF;", reg.c_str());
	h.line("handler_merge_dreg(%s, count, 1);", reg.c_str());
	h.code.open("if (count != 0xFFFF)");
	h.ir();
	h.sample();
	h.prefetch(2);
	h.leave();
	h.code.close();
	FallThrough(h);
}

// The DBcc of the 68020 and of the fast tables: the count first, then the
// branch. Every word is read in order where the stream does so (the 68020
// reads the displacement before it looks at the condition, DBT too). An
// odd target faults only where the branch is taken, with Dn counted down,
// PC at the odd target on the 68020 and the 68040/68060 cache tables and
// still on the DBcc in the fast tables. The loop's end goes on at the
// next instruction, the instruction PC with it. A taken branch counts 10,
// the other paths 12.
void WriteFast(Handler &h)
{
	const int cond = h.form.cond;
	h.begin(MN_DBcc);
	h.fixed_count(CLASS_FAST, 12);
	h.fixed_count(CLASS_68020, 12);
	h.line("const uint32_t pc = %s;", h.pc().c_str());
	const auto loop_end = [&h] {
		h.jump_next("pc + 4");
		h.refill_not_taken(false);
		h.leave();
	};
	if (cond == 0) { // DBT: the condition always holds
		h.discard_word("displacement");
		loop_end();
		return;
	}
	const std::string displacement = h.peek_word("displacement");
	const std::string reg = h.src_reg();
	if (cond != 1) { // DBF never tests its condition
		h.code.open("if (sem_condition(%d, regflags.nzvc))", cond);
		loop_end();
		h.code.close();
	}
	h.line("const uint32_t count = (m68k_dreg(%s) - 1) & 0xFFFF;", reg.c_str());
	h.line("handler_merge_dreg(%s, count, 1);", reg.c_str());
	h.code.open("if (count == 0xFFFF)");
	loop_end();
	h.code.close();
	h.line("const uint32_t target = pc + 2 + sem_sext16(%s);", displacement.c_str());
	OddTarget odd;
	odd.pc_at_target = CLASS_68020 | CLASS_68040;
	h.odd_target("target", odd);
	h.branch("target");
	h.refill();
	h.exit_count(10);
	h.leave();
}

} // namespace

const Family family_dbcc = {"dbcc", Claims, Write, {}, CLASS_68000};
const Family family_dbcc_fast = {"dbcc_fast", Claims, WriteFast, {}, CLASS_68020 | CLASS_FAST};
