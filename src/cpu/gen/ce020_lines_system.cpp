// The step lines of the cycle-exact 68020 table: the status register's
// instructions, the long multiply and divide, the traps, stack frames and
// system control, and the FPU's instruction interface.
#include "cpu/gen/ce020_lines.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// ORI, ANDI and EORI to CCR and SR: both fetches paid from what the last
// instruction left; the new SR is in force before the IRC fetch.
constexpr const char *kImmediateToSr = "compose SR; fetch 2; combine; apply SR; sample; fetch 4 -> IRC; PC += 4";

// MOVE from SR and from CCR, by destination.
constexpr Ce020ModeLine kMoveFromSr[] = {
	{Dreg, "compose SR; fetch 2 -> IRC; internal 2; PC += 2"},
	{Aind, "clamp 4; internal 2; compose SR; fetch 2 -> IRC; internal 2; write word; PC += 2"},
	{Aipi, "balance 0; plain 2; An += 2; fetch 2 -> IRC; clamp 2; compose SR; internal 2; write word; PC += 2"},
	{Apdi, "clamp 4; internal 2; An -= 2; compose SR; fetch 2 -> IRC; internal 2; write word; PC += 2"},
	{Ad16, "clamp 4; fetch 2; compose SR; fetch 4 -> IRC; internal 2; write word; PC += 4"},
	{Ad8r, "clamp 6; PC += 2; EA indexed; compose SR; fetch 0 -> IRC; internal 2; write word"},
	{absw, "clamp 4; fetch 2; compose SR; fetch 4 -> IRC; internal 2; write word; PC += 4"},
	{absl, "clamp 6; fetch 2+fetch 4 (long, latch kept); compose SR; fetch 6 -> IRC; internal 2; write word; PC += 6"},
};

// MOVE to CCR and to SR: the source's part, then the tail that applies
// the new SR after the IRC fetch (with the old S bit).
constexpr Ce020ModeLine kMoveToSrSource[] = {
	{Dreg, "balance 0; fetch 2 -> IRC; balance 0"},
	{Aind, "clamp 1; internal 2; read word; fetch 2 -> IRC; balance 0"},
	{Aipi, "balance 0; plain 2; internal 1; read word; An += 2; fetch 2 -> IRC; balance 0"},
	{Apdi, "clamp 2; internal 2; read word; An -= 2; fetch 2 -> IRC; balance 0"},
	{Ad16, "clamp 2; fetch 2; read word; fetch 4 -> IRC; balance 0"},
	{Ad8r, "clamp 4; internal 4; PC += 2; EA indexed; read word; fetch 0 -> IRC; balance 0"},
	{absw, "clamp 2; fetch 2; read word; fetch 4 -> IRC; balance 0"},
	{absl, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read word; fetch 6 -> IRC; balance 0"},
	{PC16, "clamp 2; fetch 2; read word; fetch 4 -> IRC; balance 0"},
	{PC8r, "clamp 4; internal 4; PC += 2; EA indexed; read word; fetch 0 -> IRC; balance 0"},
	{Immd, "balance 0; fetch 2; fetch 4 -> IRC; balance 0"},
};
constexpr const char *kMoveDnToCcr = "compose SR; SR low byte from Dn; apply SR; sample; fetch 2 -> IRC; internal 2; PC += 2";

std::string StatusRegisterLine(const InstrForm &form)
{
	switch (form.mnemonic) {
	case MN_ORSR: case MN_ANDSR: case MN_EORSR:
		return kImmediateToSr;
	case MN_MVSR2: {
		const char *line = Ce020_LineOfMode(kMoveFromSr, form.src_mode);
		return line ? line : "";
	}
	case MN_MV2SR: {
		const bool ccr = form.size == OPERAND_SIZE_BYTE;
		if (ccr && form.src_mode == Dreg)
			return kMoveDnToCcr;
		const char *source = Ce020_LineOfMode(kMoveToSrSource, form.src_mode);
		if (source == nullptr)
			return "";
		return std::string(source) + (ccr ? "; compose SR; SR low byte from the source; apply SR; sample; internal 2"
		                                  : "; SR = source; apply SR; sample; internal 6");
	}
	default:
		return "";
	}
}

// MULL and DIVL: the extension word, the source long, the core's
// operation, then IRC and the fixed internal cycles; a division by zero
// leaves after the operation.
constexpr Ce020ModeLine kLongSource[] = {
	{Dreg, ""},
	{Aind, "read long"},
	{Aipi, "read long"},
	{Apdi, "read long"},
	{Ad16, "fetch 4; read long"},
	{absw, "fetch 4; read long"},
	{PC16, "fetch 4; read long"},
	{Ad8r, "EA indexed; read long"},
	{PC8r, "EA indexed; read long"},
	{absl, "fetch 4+fetch 6 (long, latch kept); read long"},
	{Immd, "fetch 4+fetch 6 (long, latch kept)"},
};

std::string LongMultiplyLine(const InstrForm &form)
{
	if (form.mnemonic != MN_MULL && form.mnemonic != MN_DIVL)
		return "";
	const char *source = Ce020_LineOfMode(kLongSource, form.dst_mode);
	if (source == nullptr)
		return "";
	const std::string operation = "fetch 2; " + std::string(source) + (*source ? "; " : "") + "call";
	return operation + "; exit | " + operation + "; fetch 0 -> IRC; internal " +
	       (form.mnemonic == MN_MULL ? "28" : "48");
}

// RTE: each frame's three reads and internal 6, a throwaway frame's SR
// applied and the next frame read; then internal 4, the new SR and, past
// an odd-target test, the level just sampled latched and the refill.
constexpr const char *kRteFrame = "read word; read long; read word; internal 6";

std::string SystemControlLine(const InstrForm &form)
{
	switch (form.mnemonic) {
	case MN_LINK:
		return form.size == OPERAND_SIZE_LONG
		           ? "A7 -= 4; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; internal 4; write long; PC += 6"
		           : "A7 -= 4; fetch 2; fetch 4 -> IRC; internal 2; write long; PC += 4";
	case MN_UNLK: return "read long; fetch 2 -> IRC; internal 3; PC += 2";
	case MN_MVR2USP: case MN_MVUSP2R: return "fetch 2 -> IRC; internal 2; PC += 2";
	case MN_TRAP: return "PC += 2; exception 32 + n";
	case MN_TRAPV: return "PC += 2; exception 7 | PC += 2; fetch 0 -> IRC";
	case MN_NOP: return "fetch 2 -> IRC; PC += 2";
	case MN_RTS: return "read long; address error | read long; internal 3; refill";
	case MN_RTD: return "read long; fetch 2; address error | read long; fetch 2; refill";
	case MN_RTR:
		return "compose SR; read word; read long; SR change; address error | "
		       "compose SR; read word; read long; SR change; refill";
	case MN_RTE:
		return std::string(kRteFrame) + "; format error | " + kRteFrame + "; internal 4; SR change; address error | " +
		       kRteFrame + "; internal 4; SR change; latch; refill | " + kRteFrame + "; SR change; " + kRteFrame +
		       "; repeat; internal 4; SR change; latch; refill";
	case MN_STOP: return "fetch 2; SR change; stop; PC += 4; internal 6";
	case MN_RESET: return "reset; PC += 2; fetch 0 -> IRC";
	case MN_MOVEC2: case MN_MOVE2C: return "fetch 2; failure | fetch 2; fetch 4 -> IRC; internal 4; PC += 4";
	default: return "";
	}
}

// The FPU's instructions: their first extension words, the entry point,
// then IRC where it took no exception (a taken branch resynchronises the
// pipeline instead). No time of their own.
std::string FpuLine(const InstrForm &form)
{
	std::string words;
	switch (form.mnemonic) {
	case MN_FPP: case MN_FScc: words = "fetch 2"; break;
	case MN_FDBcc: words = "fetch 2"; break;
	case MN_FTRAPcc:
		words = form.opcode == 0xF27B   ? "fetch 2; fetch 4+fetch 6 (long, latch kept)"
		        : form.opcode == 0xF27A ? "fetch 2; fetch 4"
		                                : "fetch 2";
		break;
	case MN_FBcc:
		// (the displacement at PC + 2, read before PC moves past it)
		words = (form.opcode & 0x0040) ? "fetch 2+fetch 4 (long, latch kept)" : "fetch 2";
		break;
	case MN_FSAVE: case MN_FRESTORE: words = ""; break;
	default: return "";
	}
	const std::string entry = words + (words.empty() ? "" : "; ") + "entry";
	const bool branches = form.mnemonic == MN_FDBcc || form.mnemonic == MN_FBcc;
	return entry + "; exception | " + (branches ? entry + "; resync | " : "") + entry + "; fetch 0 -> IRC";
}

} // namespace

std::string Ce020_SystemLines(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	if (line == 0xF)
		return FpuLine(form);
	if (line == 0x0 && (form.mnemonic == MN_ORSR || form.mnemonic == MN_ANDSR || form.mnemonic == MN_EORSR))
		return StatusRegisterLine(form);
	if (line != 0x4)
		return "";
	std::string text = StatusRegisterLine(form);
	if (text.empty())
		text = LongMultiplyLine(form);
	if (text.empty())
		text = SystemControlLine(form);
	return text;
}
