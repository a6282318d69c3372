// The cycle-exact 68030's lines of MOVE and MOVEA, and of ADD, SUB, AND,
// OR, CMP and EOR with their address, extended and memory forms: the
// operand rule up to the read (Ce030_OperandSteps), then what each
// instruction does after it.
#include <string>

#include "cpu/gen/ce030.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Register(int mode) { return mode == Dreg || mode == Areg; }

// A source operand of the arithmetic read into a register, up to its read
// (an immediate drops the balance first); `end` gets the end prefetch's offset.
std::string SourceSteps(const InstrForm &form, int &end)
{
	const int mode = form.src_mode;
	end = Ce030_EndOffset(mode, form.size, 0);
	if (Register(mode))
		return "";
	if (mode == Immd)
		return form.size == OPERAND_SIZE_LONG ? "L 0, E 2, E 4, " : "L 0, E 2, ";
	const char *steps = Ce030_OperandSteps(mode, Ce030Column::A);
	return steps ? std::string(steps) + ", " : "";
}

// <ea>,Dn and <ea>,An: the source, then the register's tail or the
// memory source's (after the end prefetch at `end` and the final PC step).
std::string ReadIntoRegister(const InstrForm &form, const char *register_tail, const char *memory_tail)
{
	int end;
	const std::string source = SourceSteps(form, end);
	if (Register(form.src_mode))
		return register_tail;
	const std::string last = Ce030_FinalStep(form.src_mode, form.size, 0);
	return source + "N " + std::to_string(end) + ", " + memory_tail + (last.empty() ? "" : ", " + last);
}

// Dn,<ea> to memory: the end prefetch before the read, one internal cycle
// before the write.
std::string ModifyMemory(const InstrForm &form)
{
	const char *steps = Ce030_OperandSteps(form.dst_mode, Ce030Column::D);
	if (steps == nullptr)
		return "";
	const std::string last = Ce030_FinalStep(form.dst_mode, form.size, 0);
	return std::string(steps) + ", cc, I 1, W" + (last.empty() ? "" : ", " + last);
}

// MULU and MULS: 23 internal cycles, at most 2 of the prefetch's balance
// set against them. DIVU and DIVS: 52 for every divisor but zero, last,
// after the PC step; a zero divisor takes vector 5 without them, a
// register one before any fetch, one from memory or an immediate after
// the read, the end prefetch and L 0.
std::string MultiplyDivideLine(InstrForm form)
{
	form.size = OPERAND_SIZE_WORD;
	if (form.mnemonic == MN_MULU || form.mnemonic == MN_MULS)
		return form.src_mode == Dreg ? "L 0, N 2, L 2, cc, I 23, Dn, P 2"
		                             : ReadIntoRegister(form, "", "L 2, cc, I 23, Dn");
	if (form.src_mode == Dreg)
		return "P 2, exception 5 | division, P 2, N 0, I 52";
	int end;
	const std::string steps = SourceSteps(form, end);
	const std::string source = steps + "N " + std::to_string(end) + ", L 0";
	const std::string last = Ce030_FinalStep(form.src_mode, form.size, 0);
	return source + (last.empty() ? "" : ", " + last) + ", exception 5 | " + source + ", division, cc, Dn" +
	       (last.empty() ? "" : ", " + last) + ", I 52";
}

// ABCD, SBCD, PACK, UNPK and EXG: no limit and no L 0, so their internal
// cycles are paid first from what the last access left.
std::string DecimalLine(const InstrForm &form)
{
	const bool registers = form.src_mode == Dreg || form.mnemonic == MN_EXG;
	switch (form.mnemonic) {
	case MN_ABCD: case MN_SBCD:
		return registers ? "cc, N 2, I 2, Dn, P 2" : "R.b at Ay - s, An, R.b at Ax - s, An, cc, N 2, I 11, W.b, P 2";
	case MN_PACK:
		return registers ? "E 2, Dn, N 4, P 4" : "An, R.b, An, R.b, E 2, An, W.b, N 4, P 4";
	case MN_UNPK:
		return registers ? "E 2, Dn, N 4, P 4" : "An, R.b, E 2, An, W.b, W.b, N 4, P 4";
	case MN_EXG: return "N 2, I 2, Dn, P 2";
	default: return "";
	}
}

std::string ArithmeticLine(const InstrForm &form)
{
	const bool to_register = form.dst_mode == Dreg;
	switch (form.mnemonic) {
	case MN_ADD: case MN_SUB:
		return to_register ? ReadIntoRegister(form, "cc, N 2, Dn, P 2", "L 0, cc, Dn") : ModifyMemory(form);
	case MN_AND:
		return to_register ? ReadIntoRegister(form, "L 0, N 2, L 2, Dn, cc, P 2", "L 0, cc, I 1, Dn")
		                   : ModifyMemory(form);
	case MN_OR:
		return to_register ? ReadIntoRegister(form, "cc, N 2, Dn, P 2", "L 0, Dn, cc") : ModifyMemory(form);
	case MN_EOR:
		return to_register ? "cc, N 2, Dn, P 2" : ModifyMemory(form);
	case MN_CMP:
		return ReadIntoRegister(form, "cc, N 2, P 2", "L 0, cc");
	case MN_CMPA:
		return ReadIntoRegister(form, "cc, N 2, I 2, P 2", "L 0, cc, I 2");
	case MN_ADDA:
		return form.size == OPERAND_SIZE_WORD ? ReadIntoRegister(form, "N 2, I 2, An, P 2", "L 4, I 2, An")
		                                      : ReadIntoRegister(form, "N 2, An, P 2", "L 0, An");
	case MN_SUBA:
		return form.size == OPERAND_SIZE_WORD ? ReadIntoRegister(form, "N 2, I 2, An, P 2", "L 0, I 2, An")
		                                      : ReadIntoRegister(form, "N 2, An, P 2", "L 0, An");
	case MN_ADDX: case MN_SUBX:
		// No limit before the seven internal cycles: the end prefetch's
		// balance pays for them first.
		return form.src_mode == Dreg ? "cc, N 2, Dn, P 2" : "R at Ay - s, An, R at Ax - s, An, cc, N 2, I 7, W, P 2";
	case MN_CMPM:
		return "R at Ay, An, R at Ax, An, cc, N 2, I 6, P 2";
	case MN_MULU: case MN_MULS: case MN_DIVU: case MN_DIVS:
		return MultiplyDivideLine(form);
	case MN_ABCD: case MN_SBCD: case MN_PACK: case MN_UNPK: case MN_EXG:
		return DecimalLine(form);
	default:
		return "";
	}
}

// MOVE and MOVEA: the source's time, words and read; the destination's
// words and register step, the end prefetch, then the destination's time
// and write.
std::string MoveLine(const InstrForm &form)
{
	const int src = form.src_mode, dst = form.dst_mode;
	const bool from_register = Register(src);
	std::string line;
	auto add = [&line](const std::string &step) { line += (line.empty() ? "" : ", ") + step; };
	if (from_register && (dst == Ad16 || dst == Ad8r || dst == absw || dst == absl))
		add("L 0");
	int o = 2; // the offset of the next word to fetch
	if (src == Immd) {
		add(form.size == OPERAND_SIZE_LONG ? "L 4, E 2, E 4" : "L 2, E 2");
		o = Ce030_EndOffset(src, form.size, 0);
	} else if (!from_register) {
		const char *steps = Ce030_OperandSteps(src, Ce030Column::A);
		if (steps == nullptr)
			return "";
		add(steps);
		o = Ce030_EndOffset(src, form.size, 0);
	}
	switch (dst) {
	case Ad16: case absw:
		add("E " + std::to_string(o));
		o += 2;
		break;
	case absl:
		add("E " + std::to_string(o) + ", E " + std::to_string(o + 2));
		o += 4;
		break;
	case Ad8r:
		if (o != 0)
			add("P " + std::to_string(o));
		add("X");
		o = 0;
		break;
	case Aipi: case Apdi:
		add("An");
		break;
	default:
		break;
	}
	add("N " + std::to_string(o));
	if (form.mnemonic == MN_MOVE)
		add("cc");
	switch (dst) {
	case Dreg: case Areg:
		if (!from_register)
			add("L 0");
		add(dst == Dreg ? "Dn" : "An");
		break;
	case Aind: case Aipi:
		add(from_register ? "I 1, W" : "L 2, I 2, W");
		break;
	case Apdi:
		add(from_register ? "I 2, W" : "L 2, I 2, W");
		break;
	case Ad16: case absw:
		add("L 2, I 2, W");
		break;
	case Ad8r:
		add("L 4, I 4, W");
		break;
	case absl:
		add("L 0, I 4, W");
		break;
	default:
		return "";
	}
	if (o != 0)
		add("P " + std::to_string(o));
	return line;
}

} // namespace

std::string Ce030_MoveAndArithmeticLines(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	if (line >= 1 && line <= 3)
		return MoveLine(form);
	// Lines 8, 9, B, C and D: OR, SUB, CMP and EOR, AND, ADD (the others
	// of those lines have no line here)
	if (line == 0x8 || line == 0x9 || line == 0xB || line == 0xC || line == 0xD)
		return ArithmeticLine(form);
	return "";
}
