// TRAP, TRAPV, the moves to and from USP, RESET, NOP, STOP and the 68010's
// MOVEC: the control instructions of 0x4E40-0x4E7B that do not unwind a
// stack frame.
#include "cpu/gen/families/families.h"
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
	// TRAP and RESET declare their published counts: TRAP's 4 before the
	// exception sequence's own time, RESET's 132 (its sequence fetches the
	// word after it again, 136); the others derive theirs.
	if (mnemonic == MN_TRAP || mnemonic == MN_RESET)
		h.begin(mnemonic, mnemonic == MN_RESET ? 132 : 4);
	else
		h.begin(mnemonic);
	switch (mnemonic) {
	case MN_TRAP:
		// The exception sequence makes every bus cycle; it stacks the PC after the TRAP.
		h.pc_add(2);
		h.exception("m68k_exception(32 + static_cast<int>(opcode & 15));");
		return;
	case MN_TRAPV:
		h.pc_add(2);
		h.ir();
		h.sample();
		h.prefetch(2);
		h.code.open("if (regflags.nzvc & CCR_NZVC_V)");
		h.line("m68k_exception(7);");
		h.code.close();
		break;
	case MN_NOP:
		h.end_fetch();
		h.pc_add(2);
		break;
	case MN_MVR2USP:
	case MN_MVUSP2R: {
		const std::string reg = h.src_reg();
		h.end_fetch();
		if (mnemonic == MN_MVR2USP)
			h.line("regs.usp = m68k_areg(%s);", reg.c_str());
		else
			h.line("m68k_areg(%s) = regs.usp;", reg.c_str());
		h.pc_add(2);
		break;
	}
	case MN_RESET:
		// The devices see the RESET line after the prefetch; the word after
		// RESET is fetched again once they are reset.
		h.end_fetch();
		h.line("m68k_reset_instruction();");
		h.pc_add(2);
		h.internal(128);
		h.prefetch(2);
		break;
	case MN_MOVEC2:
	case MN_MOVE2C:
		h.fast_count(8);
		// The core knows which control registers the model has; for any other
		// number it has taken the illegal instruction with PC on the MOVEC.
		h.take_word("extension");
		h.end_fetch();
		h.code.open("if (!m68k_movec_%s(static_cast<int>(extension & 0xFFF), &regs.regs[extension >> 12]))",
		            mnemonic == MN_MOVEC2 ? "read" : "write");
		h.leave();
		h.code.close();
		h.pc_add(4);
		break;
	default:
		// STOP: the immediate becomes SR; the CPU waits with no prefetch of its own.
		h.fast_count(8);
		h.line("regs.sr = %s;", h.ext().c_str());
		h.internal(8);
		h.line("m68k_apply_sr();");
		h.sr_changed();
		h.line("m68k_stop();");
		h.pc_add(4);
		break;
	}
	h.leave();
}

} // namespace

const Family family_traps = {"traps", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
