// The cycle-exact 68030's lines of Scc, DBcc, TRAPcc, Bcc, BRA, BSR,
// MOVEQ, CHK, LEA, PEA, JMP, JSR, LINK, UNLK, MOVE USP, TRAP, TRAPV,
// RESET, NOP, STOP and the returns. The flow changes make no end prefetch:
// the refills charge their own fetches; an odd target's address error is
// the test the family places ("odd"), no access.
#include <string>

#include "cpu/gen/ce020_lines.h"
#include "cpu/gen/ce030.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

// The words of a mode with no time of its own before them (CHK): its
// extension words or the indexed step.
std::string PlainWords(int mode, int size)
{
	switch (mode) {
	case Ad16: case absw: case PC16: return "E 2, ";
	case absl: return "E 2, E 4, ";
	case Immd: return size == OPERAND_SIZE_LONG ? "E 2, E 4, " : "E 2, ";
	case Ad8r: case PC8r: return "P 2, X, ";
	default: return "";
	}
}

std::string SccLine(const InstrForm &form)
{
	const int mode = form.src_mode;
	if (mode == Dreg)
		return "N 2, Dn, P 2";
	const char *head = Ce030_WriteOnlySteps(mode);
	if (head == nullptr)
		return "";
	const std::string last = Ce030_FinalStep(mode, OPERAND_SIZE_BYTE, 0);
	return std::string(head) + ", N " + std::to_string(Ce030_EndOffset(mode, OPERAND_SIZE_BYTE, 0)) + ", L 0, W" +
	       (last.empty() ? "" : ", " + last);
}

// TRAPcc by its operand (opcode bits 2-0: 2 a word, 3 a long, 4 none): PC
// moves past the instruction before the test, so the IRC fetch of the
// false condition is at offset 0, the word at the instruction's length.
std::string TrapccLine(const InstrForm &form)
{
	const std::string words = (form.opcode & 7) == 2 ? "E 2, P 4" : (form.opcode & 7) == 3 ? "E 2, E 4, P 6" : "P 2";
	return words + ", exception 7 | " + words + ", N 0";
}

std::string BranchLine(const InstrForm &form)
{
	const int displacement = form.opcode & 0xFF;
	const std::string words = displacement == 0 ? "E 2, " : displacement == 0xFF ? "E 2, E 4, " : "";
	if (form.mnemonic == MN_BSR)
		return words + "A7, W.l, refill";
	if (form.cond == 0)
		return words + "refill";
	return words + "refill (not taken) | " + words + "refill";
}

std::string CheckLine(const InstrForm &form)
{
	const int mode = form.src_mode;
	const bool memory = mode != Dreg && mode != Immd;
	return PlainWords(mode, form.size) + (memory ? "R, " : "") +
	       (Indexed(mode) ? "" : "P " + std::to_string(form.length) + ", ") + "N 0";
}

// LEA, PEA, JSR and JMP by the mode of their address.
constexpr Ce020ControlLine kControl[] = {
	{Aind, "L 4, I 2, N 2, An, P 2", "L 2, I 2, N 2, L 0, A7, I 2, W.l, P 2",
	 "L 2, I 2, L 0, odd, jump, A7, W.l, refill", "L 6, I 2, odd, jump, refill"},
	{Ad16, "L 4, E 2, N 4, An, P 4", "L 2, E 2, N 4, L 0, A7, I 2, W.l, P 4",
	 "L 4, E 2, L 0, odd, jump, A7, W.l, refill", "L 8, E 2, odd, jump, refill"},
	{Ad8r, "L 6, P 2, X, N 0, An", "L 4, P 2, X, N 0, L 0, A7, I 2, W.l",
	 "P 2, L 0, X, L 0, odd, jump, A7, W.l, refill", "P 2, L 0, X, L 4, odd, jump, refill"},
	{absw, "L 4, E 2, N 4, An, P 4", "L 2, E 2, N 4, L 0, A7, I 2, W.l, P 4",
	 "L 2, E 2, L 0, odd, jump, A7, W.l, refill", "L 6, E 2, odd, jump, refill"},
	{absl, "L 6, E 2, E 4, N 6, An, P 6", "L 4, E 2, E 4, N 6, L 0, A7, I 2, W.l, P 6",
	 "L 2, E 2, E 4, L 0, odd, jump, A7, W.l, refill", "L 6, E 2, E 4, odd, jump, refill"},
	{PC16, "L 4, E 2, N 4, An, P 4", "L 2, E 2, N 4, L 0, A7, I 2, W.l, P 4",
	 "L 4, E 2, L 0, odd, jump, A7, W.l, refill", "L 8, E 2, odd, jump, refill"},
	{PC8r, "L 6, P 2, X, N 0, An", "L 4, P 2, X, N 0, L 0, A7, I 2, W.l",
	 "L 0, P 2, X, L 0, odd, jump, A7, W.l, refill", "L 0, P 2, X, L 4, odd, jump, refill"},
};

// MOVE from SR and from CCR (compose SR before the end prefetch but in the
// (An)+ form), by destination.
constexpr Ce020ModeLine kMoveFromSr[] = {
	{Dreg, "compose SR, N 2, I 2, Dn, P 2"},
	{Aind, "L 4, I 2, compose SR, N 2, I 2, W.w, P 2"},
	{Aipi, "L 0, I 2, An, N 2, L 2, compose SR, I 2, W.w, P 2"},
	{Apdi, "L 4, I 2, An, compose SR, N 2, I 2, W.w, P 2"},
	{Ad16, "L 4, E 2, compose SR, N 4, I 2, W.w, P 4"},
	{absw, "L 4, E 2, compose SR, N 4, I 2, W.w, P 4"},
	{Ad8r, "L 6, P 2, X, compose SR, N 0, I 2, W.w"},
	{absl, "L 6, E 2, E 4, compose SR, N 6, I 2, W.w, P 6"},
};

// MOVE to CCR and to SR: the source read as the operand rule's column A
// (an immediate or Dn its own), the end prefetch, L 0, then the new SR
// (made after the prefetch, with the old S bit, but from Dn to CCR) and
// 2 (CCR) or 6 (SR) internal cycles.
std::string MoveToSrLine(const InstrForm &form)
{
	const bool ccr = form.size == OPERAND_SIZE_BYTE;
	const std::string tail = std::string("apply SR, lvl, I ") + (ccr ? "2" : "6");
	const int mode = form.src_mode;
	if (mode == Dreg)
		return ccr ? "apply SR, lvl, N 2, I 2, P 2" : "L 0, N 2, L 0, " + tail + ", P 2";
	if (mode == Immd)
		return "L 0, E 2, N 4, L 0, " + tail + ", P 4";
	const char *steps = Ce030_OperandSteps(mode, Ce030Column::A);
	if (steps == nullptr)
		return "";
	const std::string last = Ce030_FinalStep(mode, OPERAND_SIZE_WORD, 0);
	return std::string(steps) + ", N " + std::to_string(Ce030_EndOffset(mode, OPERAND_SIZE_WORD, 0)) + ", L 0, " +
	       tail + (last.empty() ? "" : ", " + last);
}

// MOVEM: the mask, the mode's words, 2 internal cycles before the first
// store or 6 before the first load, the transfers, the end prefetch after
// the last; no limit.
std::string MovemLine(const InstrForm &form)
{
	const std::string internal = form.mnemonic == MN_MVMLE ? "I 2" : "I 6";
	switch (form.dst_mode) {
	case Aind: case Aipi: case Apdi: return "E 2, " + internal + ", transfers, N 4, P 4";
	case Ad16: case absw: case PC16: return "E 2, E 4, " + internal + ", transfers, N 6, P 6";
	case Ad8r: case PC8r: return "E 2, P 4, X, " + internal + ", transfers, N 0";
	case absl: return "E 2, E 4, E 6, " + internal + ", transfers, N 8, P 8";
	default: return "";
	}
}

// MULL and DIVL: the extension word, the source long, the core's
// operation, then (where it took no exception) the end prefetch at the
// new PC and 28 or 48 internal cycles, whatever the operands.
std::string LongMultiplyLine(const InstrForm &form)
{
	const char *source = nullptr;
	switch (form.dst_mode) {
	case Dreg: source = ""; break;
	case Aind: case Aipi: case Apdi: source = "R.l, "; break;
	case Ad16: case absw: case PC16: source = "E 4, R.l, "; break;
	case absl: source = "E 4, E 6, R.l, "; break;
	case Immd: source = "E 4, E 6, "; break;
	case Ad8r: case PC8r: source = "P 4, X, R.l, "; break;
	default: return "";
	}
	const std::string operation = "E 2, " + std::string(source) + "call";
	return operation + ", exit | " + operation + ", N 0, I " + (form.mnemonic == MN_MULL ? "28" : "48");
}

// RTE: each frame's three reads and 6 internal cycles; a throwaway frame's
// SR applied and the next frame read; else 4 internal, the new SR and,
// past an odd-target test, the level just sampled latched and the refill.
constexpr const char *kRteFrame = "R.w, R.l, R.w, I 6";

std::string SystemLine(const InstrForm &form)
{
	switch (form.mnemonic) {
	case MN_MVSR2: {
		const char *line = Ce020_LineOfMode(kMoveFromSr, form.src_mode);
		return line ? line : "";
	}
	case MN_MV2SR: return MoveToSrLine(form);
	case MN_MVMLE: case MN_MVMEL: return MovemLine(form);
	case MN_MULL: case MN_DIVL: return LongMultiplyLine(form);
	case MN_MOVEC2: case MN_MOVE2C: return "E 2, failure | E 2, N 4, I 4, P 4";
	case MN_LINK:
		return form.size == OPERAND_SIZE_LONG ? "A7, E 2, E 4, N 6, I 4, W.l, An, A7, P 6"
		                                      : "A7, E 2, N 4, I 2, W.l, An, A7, P 4";
	case MN_UNLK: return "A7, R.l, A7, N 2, I 3, An, P 2";
	case MN_MVR2USP: return "N 2, I 2, P 2";
	case MN_MVUSP2R: return "N 2, I 2, An, P 2";
	case MN_TRAP: return "P 2, exception 32 + n";
	case MN_TRAPV: return "P 2, exception 7 | P 2, N 0";
	case MN_RESET: return "reset, P 2, N 0";
	case MN_NOP: return "N 2, P 2";
	case MN_STOP: return "E 2, SR, lvl, stop, P 4, I 6";
	case MN_RTS: return "R.l, address error | R.l, I 3, refill";
	case MN_RTD: return "R.l, E 2, address error | R.l, E 2, refill";
	case MN_RTR:
		return "compose SR, R.w, R.l, SR change, address error | compose SR, R.w, R.l, SR change, refill";
	case MN_RTE:
		return std::string(kRteFrame) + ", format error | " + kRteFrame + ", I 4, SR change, address error | " +
		       kRteFrame + ", I 4, SR change, latch, refill | " + kRteFrame + ", SR change, " + kRteFrame +
		       ", repeat, I 4, SR change, latch, refill";
	default: return "";
	}
}

} // namespace

std::string Ce030_FlowLines(const InstrForm &form)
{
	switch (form.mnemonic) {
	case MN_Scc: return SccLine(form);
	case MN_DBcc: return "E 2, P 4, refill (not taken) | E 2, P 4, refill (not taken) | E 2, refill";
	case MN_TRAPcc: return TrapccLine(form);
	case MN_Bcc: case MN_BSR: return BranchLine(form);
	case MN_CHK: return CheckLine(form);
	case MN_LEA: case MN_PEA: case MN_JMP: case MN_JSR: return Ce020_ControlLineOf(kControl, form);
	default: break;
	}
	if ((form.opcode >> 12) == 0x7)
		return "cc, N 2, Dn, P 2"; // MOVEQ
	return (form.opcode >> 12) == 0x4 ? SystemLine(form) : "";
}
