// The cycle-exact 68030's lines of the immediate operations and their CCR
// and SR forms, NEGX, NEG, NOT, CLR, ADDQ, SUBQ, NBCD, SWAP, EXT, TST, TAS
// and BKPT.
#include <string>

#include "cpu/gen/ce030.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

std::string Joined(const std::string &a, const std::string &b)
{
	return a.empty() ? b : b.empty() ? a : a + ", " + b;
}

std::string Offset(int o) { return std::to_string(o); }

// A memory operand read first and written back after the end prefetch:
// the operand rule's column, the prefetch, L 0, then `tail` (the final PC
// step appended); `before` bytes of immediate ahead of the operand.
std::string ReadThenPrefetch(const InstrForm &form, int mode, Ce030Column column, int before, const char *tail)
{
	const char *steps = Ce030_OperandSteps(mode, column);
	if (steps == nullptr)
		return "";
	return Joined(Joined(std::string(steps) + ", N " + Offset(Ce030_EndOffset(mode, form.size, before)) + ", L 0", tail),
	              Ce030_FinalStep(mode, form.size, before));
}

// ORI, ANDI, SUBI, ADDI, EORI and CMPI: to Dn, to memory (the immediate
// before the operand, column B or C), and the CCR and SR forms.
std::string ImmediateLine(const InstrForm &form)
{
	if (form.mnemonic == MN_ORSR || form.mnemonic == MN_ANDSR || form.mnemonic == MN_EORSR)
		return "E 2, lvl, N 4, P 4"; // no limit: both fetches use the balance left
	const bool compare = form.mnemonic == MN_CMP;
	const bool is_long = form.size == OPERAND_SIZE_LONG;
	if (form.dst_mode == Dreg)
		return is_long ? (compare ? "L 6, E 2, E 4, cc, N 6, P 6" : "L 6, E 2, E 4, cc, N 6, Dn, P 6")
		               : (compare ? "L 4, E 2, cc, N 4, P 4" : "L 4, E 2, cc, N 4, Dn, P 4");
	return ReadThenPrefetch(form, form.dst_mode, is_long ? Ce030Column::C : Ce030Column::B, is_long ? 4 : 2,
	                        compare ? "cc" : "cc, I 1, W");
}

// NEGX, NEG, NOT (read, prefetch, write) and CLR (written only).
std::string SingleOperandLine(const InstrForm &form)
{
	const int mode = form.dst_mode != am_none ? form.dst_mode : form.src_mode;
	if (mode == Dreg)
		return "cc, N 2, Dn, P 2";
	if (form.mnemonic != MN_CLR)
		return ReadThenPrefetch(form, mode, Ce030Column::A, 0, "cc, I 1, W");
	const char *head = Ce030_WriteOnlySteps(mode);
	if (head == nullptr)
		return "";
	return Joined(std::string(head) + ", N " + Offset(Ce030_EndOffset(mode, form.size, 0)) + ", L 0, cc, I 1, W",
	              Ce030_FinalStep(mode, form.size, 0));
}

// ADDQ and SUBQ: registers, or memory with the prefetch before the read (column D).
std::string QuickLine(const InstrForm &form)
{
	if (form.dst_mode == Dreg)
		return "cc, N 2, Dn, P 2";
	if (form.dst_mode == Areg)
		return "N 2, An, P 2";
	const char *steps = Ce030_OperandSteps(form.dst_mode, Ce030Column::D);
	if (steps == nullptr)
		return "";
	return Joined(std::string(steps) + ", cc, I 1, W", Ce030_FinalStep(form.dst_mode, form.size, 0));
}

// NBCD: no limit or internal cycle before its read; 4 internal after the prefetch.
std::string NbcdLine(const InstrForm &form)
{
	const int mode = form.dst_mode != am_none ? form.dst_mode : form.src_mode;
	const std::string end = ", N " + Offset(Ce030_EndOffset(mode, form.size, 0)) + ", I 4";
	switch (mode) {
	case Dreg: return "cc, N 2, I 4, P 2, Dn";
	case Aind: return "R, cc" + end + ", W, P 2";
	case Aipi: case Apdi: return "R, An, cc" + end + ", W, P 2";
	case Ad16: case absw: return "E 2, R, cc" + end + ", W, P 4";
	case Ad8r: return "P 2, X, R, cc" + end + ", W";
	case absl: return "E 2, E 4, R, cc" + end + ", W, P 6";
	default: return "";
	}
}

std::string TestLine(const InstrForm &form)
{
	const int mode = form.src_mode != am_none ? form.src_mode : form.dst_mode;
	const bool tas = form.mnemonic == MN_TAS;
	switch (mode) {
	case Dreg: return tas ? "cc, N 2, Dn, P 2" : "cc, N 2, P 2";
	case Areg: return "L 0, N 2, L 0, cc, P 2";
	case Immd:
		return form.size == OPERAND_SIZE_LONG ? "L 0, E 2, E 4, N 6, L 0, cc, P 6" : "L 0, E 2, N 4, L 0, cc, P 4";
	default: return ReadThenPrefetch(form, mode, Ce030Column::A, 0, tas ? "cc, W" : "cc");
	}
}


// The words of an operand whose extension words follow the instruction's
// own (at `o`): its fetches, or PC moved past the words before it and the
// indexed step; `next` gets the offset after them (0 past an indexed step).
std::string WordsAt(int mode, int o, int &next)
{
	switch (mode) {
	case Ad16: case absw: case PC16: next = o + 2; return "E " + Offset(o) + ", ";
	case absl: next = o + 4; return "E " + Offset(o) + ", E " + Offset(o + 2) + ", ";
	case Ad8r: case PC8r: next = 0; return "P " + Offset(o) + ", X, ";
	default: next = o; return "";
	}
}

std::string FinalAt(int next) { return next == 0 ? "" : ", P " + Offset(next); }

// BTST, BCHG, BCLR and BSET: the bit number in a register (the end
// prefetch before the read, the read's time still in the balance for the
// tail) or in the first extension word (the read, then the end prefetch
// and L 0: the tail charged in full). The tail: BTST 2 internal, the
// others 4 and the write back.
std::string BitLine(const InstrForm &form)
{
	const bool test = form.mnemonic == MN_BTST;
	const int mode = form.dst_mode;
	const std::string tail = test ? "I 2" : mode == Dreg ? "I 4, Dn" : "I 4, W";
	if (form.src_mode == Dreg) {
		if (mode == Dreg)
			return "cc, N 2, " + tail + ", P 2";
		if (mode == Immd)
			return "L 0, E 2, N 4, L 0, cc, I 2, P 4";
		const char *steps = Ce030_OperandSteps(mode == PC16 ? Ad16 : mode == PC8r ? Ad8r : mode, Ce030Column::D);
		if (steps == nullptr)
			return "";
		return std::string(steps) + ", cc, " + tail + FinalAt(Ce030_EndOffset(mode, OPERAND_SIZE_BYTE, 0));
	}
	if (mode == Dreg)
		return "E 2, cc, N 4, " + tail + ", P 4";
	const char *steps = Ce030_OperandSteps(mode, Ce030Column::B);
	if (steps == nullptr)
		return "";
	const int end = Ce030_EndOffset(mode, OPERAND_SIZE_BYTE, 2);
	return std::string(steps) + ", N " + Offset(end) + ", L 0, cc, " + tail + FinalAt(end);
}

// MOVEP: the displacement, the bytes one by one, the end prefetch; no time step.
std::string MovepLine(const InstrForm &form)
{
	const char *access = form.mnemonic == MN_MVPRM ? "W.b, " : "R.b, ";
	std::string bytes;
	for (int i = 0; i < (form.size == OPERAND_SIZE_LONG ? 4 : 2); i++)
		bytes += access;
	return "E 2, " + bytes + "N 4, P 4";
}

// CHK2 and CMP2, CAS, CAS2 and MOVES: no limit and no internal cycle;
// the extension word, the operand's words, the accesses and the end
// prefetch in the family's order. CHK2 and CMP2 move PC past the
// instruction before the bounds' test (the trap stacks the next
// instruction), so their end prefetch is at offset 0.
std::string CompareAndSwapLine(const InstrForm &form)
{
	if (form.mnemonic == MN_CAS2)
		return "E 2, E 4, R, R, W, W, N 6, P 6";
	int next;
	const std::string start = "E 2, " + WordsAt(form.dst_mode, 4, next);
	switch (form.mnemonic) {
	case MN_CHK2:
		return start + "R, R, " + (next == 0 ? "" : "P " + Offset(next) + ", ") + "N 0";
	case MN_CAS:
		return start + "R, cc, N " + Offset(next) + ", W" + FinalAt(next);
	case MN_MOVES:
		return start + "W, N " + Offset(next) + FinalAt(next) + " | " + start + "R, N " + Offset(next) + FinalAt(next);
	default:
		return "";
	}
}

} // namespace

std::string Ce030_OperandLines(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	if (line == 5 && (form.mnemonic == MN_ADD || form.mnemonic == MN_SUB || form.mnemonic == MN_ADDA ||
	                  form.mnemonic == MN_SUBA))
		return QuickLine(form);
	switch (form.mnemonic) {
	case MN_OR: case MN_AND: case MN_SUB: case MN_ADD: case MN_EOR: case MN_CMP:
		return line == 0 && form.src_mode == Immd ? ImmediateLine(form) : "";
	case MN_ORSR: case MN_ANDSR: case MN_EORSR: return ImmediateLine(form);
	case MN_NEGX: case MN_NEG: case MN_NOT: case MN_CLR: return SingleOperandLine(form);
	case MN_NBCD: return NbcdLine(form);
	case MN_TST: case MN_TAS: return TestLine(form);
	case MN_SWAP: case MN_EXT: return "cc, N 2, I 2, Dn, P 2";
	case MN_BKPT: case MN_CALLM: case MN_RTM: return "P 2, illegal instruction";
	case MN_BTST: case MN_BCHG: case MN_BCLR: case MN_BSET: return BitLine(form);
	case MN_MVPMR: case MN_MVPRM: return MovepLine(form);
	case MN_CHK2: case MN_CAS: case MN_CAS2: case MN_MOVES: return CompareAndSwapLine(form);
	default: return "";
	}
}
