// The step lines of the cycle-exact 68020 table: ADDQ, SUBQ, MOVEQ, Scc,
// DBcc, TRAPcc, OR, AND and EOR, decimal arithmetic, PACK, UNPK, EXG,
// word multiply and divide, shifts and rotates.
//
// Most of these read their operand as ADD <ea>,Dn does or modify it in
// memory as ADD Dn,<ea> does; what follows the IRC fetch is each group's
// own (the multiply's and the divide's time, AND's extra cycle, the
// shift's write).
#include <string>

#include "cpu/gen/ce020_lines.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

constexpr const char *kRegisterOnly = "fetch 2 -> IRC; PC += 2";

// A line of ADD <ea>,Dn with what follows its IRC fetch (its closing
// balance 0) replaced by `tail`, and `after` past its PC advance.
std::string SourceWithTail(int mode, int size, const std::string &tail, const std::string &after = "")
{
	const char *read = Ce020_ReadOperandLine(mode, size);
	if (read == nullptr)
		return "";
	std::string line = read;
	const size_t irc = line.find("-> IRC; balance 0");
	if (irc == std::string::npos)
		return "";
	const size_t at = irc + std::string("-> IRC; ").size();
	line.replace(at, std::string("balance 0").size(), tail);
	return after.empty() ? line : line + "; " + after;
}

// Memory modified as ADD Dn,<ea> modifies it.
std::string ModifyLine(int mode)
{
	const char *line = Ce020_ModifyOperandLine(mode);
	return line ? line : "";
}

// ADDQ and SUBQ (size field 0-2 of line 5): a register takes the IRC
// fetch alone.
std::string QuickLine(const InstrForm &form)
{
	if (form.dst_mode == Dreg || form.dst_mode == Areg)
		return kRegisterOnly;
	return ModifyLine(form.dst_mode);
}

// Scc: a byte written, never read; (An)+ alone opens with balance 0 and
// plain 2.
constexpr Ce020ModeLine kScc[] = {
	{Dreg, "fetch 2 -> IRC; PC += 2"},
	{Aind, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; write byte; PC += 2"},
	{Aipi, "balance 0; plain 2; An += byte step; fetch 2 -> IRC; balance 0; write byte; PC += 2"},
	{Apdi, "clamp 2; internal 2; An -= byte step; fetch 2 -> IRC; balance 0; write byte; PC += 2"},
	{Ad16, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; write byte; PC += 4"},
	{Ad8r, "clamp 4; PC += 2; EA indexed; fetch 0 -> IRC; balance 0; write byte"},
	{absw, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; write byte; PC += 4"},
	{absl, "clamp 4; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; write byte; PC += 6"},
};

// DBcc: the displacement, then the refill of the loop's end (condition
// true, count run out) or of the branch; no time step of its own.
constexpr const char *kDbcc = "fetch 2; PC += 4; refill (not taken) | fetch 2; PC += 4; refill (not taken) | "
                              "fetch 2; PC += 2 + d16; refill";

// TRAPcc by its operand (opcode bits 2-0: 2 a word, 3 a long, 4 none): the
// trap, or IRC after the operand. PC moves past the instruction before the
// condition is tested (the trap's frame holds the next instruction), so the
// IRC fetch that follows is at offset 0: the same word as at the
// instruction's length before the move.
std::string TrapccLine(const InstrForm &form)
{
	switch (form.opcode & 7) {
	case 2: return "fetch 2; PC += 4; exception 7 | fetch 2; PC += 4; fetch 0 -> IRC";
	case 3:
		return "fetch 2+fetch 4 (long, latch kept); PC += 6; exception 7 | "
		       "fetch 2+fetch 4 (long, latch kept); PC += 6; fetch 0 -> IRC";
	default: return "PC += 2; exception 7 | PC += 2; fetch 0 -> IRC";
	}
}

// OR and AND (lines 8 and C), EOR (line B). <ea>,Dn reads as ADD does; AND
// spends one plain cycle more after a memory or immediate source, and its
// register source has a line of its own. Dn,<ea> modifies memory as ADD
// does.
std::string LogicLine(const InstrForm &form)
{
	const bool to_memory = form.mnemonic == MN_EOR ? form.dst_mode != Dreg : (form.opcode & 0x100) != 0;
	if (to_memory)
		return ModifyLine(form.dst_mode);
	if (form.src_mode == Dreg && form.mnemonic == MN_AND)
		return "balance 0; fetch 2 -> IRC; clamp 2; PC += 2";
	if (form.src_mode == Dreg)
		return kRegisterOnly;
	return SourceWithTail(form.src_mode, form.size, form.mnemonic == MN_AND ? "balance 0; plain 1" : "balance 0");
}

// ABCD, SBCD, PACK, UNPK and EXG: no clamp and no balance 0.
std::string DecimalLine(const InstrForm &form)
{
	const bool registers = form.src_mode == Dreg || form.mnemonic == MN_EXG;
	switch (form.mnemonic) {
	case MN_ABCD: case MN_SBCD:
		return registers ? "fetch 2 -> IRC; internal 2; PC += 2"
		                 : "read byte at Ay - step; Ay -= step; read byte at Ax - step; Ax -= step; fetch 2 -> IRC; "
		                   "internal 11; write byte at Ax; PC += 2";
	case MN_PACK:
		return registers ? "fetch 2; fetch 4 -> IRC; PC += 4"
		                 : "Ay -= step; read byte at Ay; Ay -= step; read byte at Ay; fetch 2; Ax -= step; "
		                   "write byte at Ax; fetch 4 -> IRC; PC += 4";
	case MN_UNPK:
		return registers ? "fetch 2; fetch 4 -> IRC; PC += 4"
		                 : "Ay -= step; read byte at Ay; fetch 2; Ax -= 2 x step; write byte at Ax + step; "
		                   "write byte at Ax; fetch 4 -> IRC; PC += 4";
	case MN_EXG: return "fetch 2 -> IRC; internal 2; PC += 2";
	default: return "";
	}
}

// MULU and MULS: 23 internal cycles after a clamp to 2; DIVU and DIVS: 52
// cycles for every divisor but zero, internal after the IRC fetch of a
// register divisor, plain after a balance 0 otherwise. A zero divisor
// takes exception 5 without them: a register one before any fetch, one
// from memory or an immediate after the read and the IRC fetch.
std::string MultiplyDivideLine(const InstrForm &form)
{
	if (form.mnemonic == MN_MULU || form.mnemonic == MN_MULS)
		return form.src_mode == Dreg ? "balance 0; fetch 2 -> IRC; clamp 2; internal 23; PC += 2"
		                             : SourceWithTail(form.src_mode, OPERAND_SIZE_WORD, "clamp 2; internal 23");
	if (form.src_mode == Dreg)
		return "PC += 2; exception 5 | division; PC += 2; fetch 0 -> IRC; internal 52";
	return SourceWithTail(form.src_mode, OPERAND_SIZE_WORD, "balance 0") + "; exception 5 | " +
	       SourceWithTail(form.src_mode, OPERAND_SIZE_WORD, "balance 0; division", "plain 52");
}

// The shifts and rotates. A register form: IRC, then internal cycles by
// kind and count source, the same for every size and count; a memory form
// reads its word as ADD <ea>,Dn reads it, then writes it back after a
// balance 0 and plain cycles.
std::string ShiftLine(const InstrForm &form)
{
	bool memory;
	const Ce020ShiftTime *shift = Ce020_ShiftTimeOf(form.mnemonic, memory);
	if (shift == nullptr)
		return "";
	if (!memory)
		return "fetch 2 -> IRC; internal " +
		       std::to_string(form.src_mode == Dreg ? shift->by_register : shift->immediate) + "; PC += 2";
	return SourceWithTail(form.src_mode, OPERAND_SIZE_WORD,
	                      "balance 0; plain " + std::to_string(shift->memory) + "; write word");
}

constexpr Ce020ShiftTime kShifts[] = {
	{MN_ASL, MN_ASLW, 4, 4, 2},     {MN_ASR, MN_ASRW, 4, 4, 2},     {MN_LSL, MN_LSLW, 2, 4, 2},
	{MN_LSR, MN_LSRW, 2, 4, 2},     {MN_ROXL, MN_ROXLW, 10, 10, 2}, {MN_ROXR, MN_ROXRW, 10, 10, 2},
	{MN_ROL, MN_ROLW, 4, 6, 4},     {MN_ROR, MN_RORW, 4, 6, 4},
};

} // namespace

const Ce020ShiftTime *Ce020_ShiftTimeOf(int mnemonic, bool &memory)
{
	for (const Ce020ShiftTime &shift : kShifts) {
		if (mnemonic == shift.mnemonic || mnemonic == shift.memory_mnemonic) {
			memory = mnemonic == shift.memory_mnemonic;
			return &shift;
		}
	}
	return nullptr;
}

std::string Ce020_ArithmeticLines(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	switch (form.mnemonic) {
	case MN_ADD: case MN_SUB: case MN_ADDA: case MN_SUBA:
		return line == 5 ? QuickLine(form) : "";
	case MN_MOVE: return line == 7 ? kRegisterOnly : "";
	case MN_Scc: {
		const char *scc = Ce020_LineOfMode(kScc, form.src_mode);
		return scc ? scc : "";
	}
	case MN_DBcc: return kDbcc;
	case MN_TRAPcc: return TrapccLine(form);
	case MN_OR: case MN_AND: case MN_EOR: return line == 8 || line == 0xB || line == 0xC ? LogicLine(form) : "";
	case MN_ABCD: case MN_SBCD: case MN_PACK: case MN_UNPK: case MN_EXG: return DecimalLine(form);
	case MN_MULU: case MN_MULS: case MN_DIVU: case MN_DIVS: return MultiplyDivideLine(form);
	default: return line == 0xE ? ShiftLine(form) : "";
	}
}
