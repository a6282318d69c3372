// TRAP, TRAPV, the moves to and from USP, RESET, NOP, STOP and the 68010's
// MOVEC: the control instructions of 0x4E40-0x4E7B that do not unwind a
// stack frame.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	if (form.opcode < 0x4E40 || form.opcode > 0x4E7F)
		return false;
	switch (form.mnemonic) {
	case MN_TRAP: case MN_TRAPV: case MN_MVR2USP: case MN_MVUSP2R:
	case MN_RESET: case MN_NOP: case MN_STOP: case MN_MOVEC2: case MN_MOVE2C:
		return true;
	default:
		return false;
	}
}

void Write(Handler &h)
{
	const int mnemonic = h.form.mnemonic;
	// TRAP and RESET declare the 68000's published counts: TRAP's 4 before
	// the exception sequence's own time, RESET's 132 (its sequence fetches
	// the word after it again, 136); the others, and every count of the
	// other classes, are derived.
	if (mnemonic == MN_TRAP || mnemonic == MN_RESET)
		h.begin(mnemonic, mnemonic == MN_RESET ? 132 : 4);
	else
		h.begin(mnemonic);
	OperationEnd end;
	switch (mnemonic) {
	case MN_TRAP:
		// The exception sequence makes every bus cycle; it stacks the PC
		// after the TRAP, which is complete (commit) before it.
		if (h.be.commits())
			h.commit();
		else
			h.pc_add(2);
		h.exception("m68k_exception(32 + static_cast<int>(opcode & 15));");
		return;
	case MN_TRAPV:
		// The exception stacks the PC after the TRAPV; the 68000 tests V
		// after its end fetch, the 68020 fetches only when V is clear.
		end.pc_first = true;
		end.kernel = [&h] {
			h.code.open("if (regflags.nzvc & CCR_NZVC_V)");
			h.exception("m68k_exception(7);");
			h.code.close();
		};
		break;
	case MN_NOP:
		break;
	case MN_MVR2USP:
		// USP is written before the 68020's end fetch, An loaded after it.
		end.kernel = [&h, reg = h.src_reg()] { h.line("regs.usp = m68k_areg(%s);", reg.c_str()); };
		break;
	case MN_MVUSP2R:
		end.result = [&h, reg = h.src_reg()] { h.line("m68k_areg(%s) = regs.usp;", reg.c_str()); };
		break;
	case MN_RESET:
		// The devices see the RESET line after the 68000's end fetch, and it
		// fetches the word after RESET again once they are reset; the 68020
		// resets them first and advances PC before its fetch.
		end.kernel = [&h] { h.line("m68k_reset_instruction();"); };
		end.refetch_000 = 128;
		end.traps_after_operands = true;
		break;
	case MN_MOVEC2:
	case MN_MOVE2C:
		h.fixed_count(CLASS_FAST, 8);
		// The core knows which control registers the model has; for any other
		// number it has taken the illegal instruction with PC on the MOVEC,
		// and the handler leaves before its end fetch.
		h.take_word("extension");
		end.kernel = [&h, mnemonic] {
			h.code.open("if (!m68k_movec_%s(static_cast<int>(extension & 0xFFF), &regs.regs[extension >> 12]))",
			            mnemonic == MN_MOVEC2 ? "read" : "write");
			h.leave();
			h.code.close();
		};
		break;
	default: {
		// STOP: the immediate becomes SR; the CPU waits with no fetch of its
		// own (the exception that ends the stopped state refills).
		h.fixed_count(CLASS_FAST, 8);
		const std::string immediate = h.peek_word("immediate");
		end.no_end_fetch = true;
		end.internal_000 = 8;
		end.kernel = [&h, immediate] {
			h.line("regs.sr = %s;", immediate.c_str());
			h.line("m68k_apply_sr();");
			h.sr_changed();
			h.line("m68k_stop();");
		};
		break;
	}
	}
	Operand_Finish(h, end);
}

} // namespace

const Family family_traps = {"traps", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
