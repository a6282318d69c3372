// The cycle-exact 68030's lines of the shifts and rotates, the bit fields
// and the FPU's instructions.
#include <string>

#include "cpu/gen/ce020_lines.h"
#include "cpu/gen/ce030.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// The shifts and rotates: a register form's internal cycles after the end
// prefetch; a memory form reads its word as the operand rule's column A,
// then the end prefetch, L 0 and the cycles before the write, always
// charged in full.
std::string ShiftLine(const InstrForm &form)
{
	bool memory;
	const Ce020ShiftTime *shift = Ce020_ShiftTimeOf(form.mnemonic, memory);
	if (shift == nullptr)
		return "";
	if (!memory)
		return "cc, N 2, I " + std::to_string(form.src_mode == Dreg ? shift->by_register : shift->immediate) +
		       ", Dn, P 2";
	const char *steps = Ce030_OperandSteps(form.src_mode, Ce030Column::A);
	if (steps == nullptr)
		return "";
	const std::string last = Ce030_FinalStep(form.src_mode, OPERAND_SIZE_WORD, 0);
	return std::string(steps) + ", N " + std::to_string(Ce030_EndOffset(form.src_mode, OPERAND_SIZE_WORD, 0)) +
	       ", L 0, cc, I " + std::to_string(shift->memory) + ", W.w" + (last.empty() ? "" : ", " + last);
}

// The bit fields: no limit and no internal cycle; the extension word, the
// operand's words, the field read and (BFCHG, BFCLR, BFSET, BFINS) its
// write, all before the end prefetch.
std::string BitfieldLine(const InstrForm &form)
{
	const bool writes = form.mnemonic == MN_BFCHG || form.mnemonic == MN_BFCLR || form.mnemonic == MN_BFSET ||
	                    form.mnemonic == MN_BFINS;
	const std::string field = writes ? "F.r, cc, F.w, " : "F.r, cc, ";
	switch (form.dst_mode) {
	case Dreg: return "E 2, cc, N 4, P 4";
	case Aind: return "E 2, " + field + "N 4, P 4";
	case Ad16: case absw: case PC16: return "E 2, E 4, " + field + "N 6, P 6";
	case Ad8r: case PC8r: return "E 2, P 4, X, " + field + "N 0";
	case absl: return "E 2, E 4, E 6, " + field + "N 8, P 8";
	default: return "";
	}
}

// The FPU's instructions: their first words, the service, then the end
// prefetch at the moved PC where it took no exception (a taken branch
// refills at its target instead). No time of their own.
std::string FpuLine(const InstrForm &form)
{
	std::string words;
	switch (form.mnemonic) {
	case MN_FPP: case MN_FScc: case MN_FDBcc: words = "E 2"; break;
	case MN_FTRAPcc:
		words = form.opcode == 0xF27B ? "E 2, E 4, E 6" : form.opcode == 0xF27A ? "E 2, E 4" : "E 2";
		break;
	case MN_FBcc: words = (form.opcode & 0x0040) ? "E 2, E 4" : "E 2"; break;
	case MN_FSAVE: case MN_FRESTORE: words = ""; break;
	default: return "";
	}
	const std::string entry = words + (words.empty() ? "" : ", ") + "entry";
	const bool branches = form.mnemonic == MN_FDBcc || form.mnemonic == MN_FBcc;
	return entry + ", exception | " + (branches ? entry + ", resync | " : "") + entry + ", N 0";
}

// The 68030 MMU's instructions: the extension word, the operand's words,
// the service, then the end prefetch at the moved PC where it took no
// exception. No time of their own.
std::string MmuLine(const InstrForm &form)
{
	std::string words;
	switch (form.src_mode) {
	case Ad16: case absw: words = "E 4, "; break;
	case absl: words = "E 4, E 6, "; break;
	case Ad8r: words = "P 4, X, "; break;
	default: break;
	}
	const std::string operation = "E 2, " + words + "call";
	return operation + ", exit | " + operation + ", N 0";
}

} // namespace

std::string Ce030_ShiftFieldAndCoprocessorLines(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	if (line == 0xF)
		return form.mnemonic == MN_MMUOP030 ? MmuLine(form) : FpuLine(form);
	if (line != 0xE)
		return "";
	if (form.mnemonic >= MN_BFTST && form.mnemonic <= MN_BFINS)
		return BitfieldLine(form);
	return ShiftLine(form);
}
