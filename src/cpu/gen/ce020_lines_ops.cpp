// The step lines of the cycle-exact 68020 table for the operand groups:
// the immediate operations (ORI, ANDI, SUBI, ADDI, EORI, CMPI), the
// single-bit operations and MOVEP, the bound checks (CHK2, CMP2, CHK),
// compare and swap (CAS, CAS2), MOVES, the module calls (CALLM, RTM), NEGX,
// CLR, NEG and NOT, NBCD, SWAP, EXT, BKPT, TST and TAS.
//
// Most lines are the row's time steps (its opening clamp and internal
// cycles, data per mode and size) followed by the operand's words and
// accesses, which follow from the mode; the lines that share the time of
// ADD's take ADD's lines. Trailing PC advances are left out: the families
// place them (the notation is ce020_timing.cpp's).
#include <string>

#include "cpu/gen/ce020_lines.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

// The extension words of an operand whose first word stands at PC + at, as
// a line writes them, and the offset of the word after them: 0 for an
// indexed operand, whose step moved PC past its words. An immediate is a
// word (a byte's too) or a long.
struct Words {
	std::string text; // ends with "; " where not empty
	int next;
};

Words WordsOf(int mode, int size, int at)
{
	const std::string o = Ce020_Offset(at);
	switch (mode) {
	case Ad16: case absw: case PC16:
		return {"fetch " + o + "; ", at + 2};
	case Immd:
		if (size != OPERAND_SIZE_LONG)
			return {"fetch " + o + "; ", at + 2};
		[[fallthrough]];
	case absl:
		return {"fetch " + o + "+fetch " + Ce020_Offset(at, 2) + " (long, latch kept); ", at + 4};
	case Ad8r: case PC8r:
		return {"PC += " + o + "; EA indexed; ", 0};
	default:
		return {"", at};
	}
}

std::string IrcAt(int offset) { return "fetch " + Ce020_Offset(offset) + " -> IRC"; }

// A line of ADD's without its trailing PC advance, for the steps that
// follow it here; empty for none.
std::string AddLine(const char *line)
{
	if (line == nullptr)
		return "";
	std::string text = line;
	const size_t at = text.rfind("; PC += ");
	if (at != std::string::npos && text.find(';', at + 1) == std::string::npos)
		text.erase(at);
	return text;
}

// ORI, ANDI, SUBI, ADDI, EORI and CMPI: the time before the immediate, by
// destination mode, for byte and word and for long; (d16,PC) and
// (d8,PC,Xn) are CMPI's alone. The static bit number of BTST, BCHG, BCLR
// and BSET takes the byte and word column (it is one word).
struct ImmediateTime {
	int mode;
	const char *word, *wide;
};
constexpr ImmediateTime kImmediateTime[] = {
	{Dreg, "clamp 4", "clamp 6"},
	{Aind, "clamp 1; internal 1", "clamp 1; internal 3"},
	{Aipi, "clamp 2; internal 2", "clamp 4; internal 2"},
	{Apdi, "clamp 2", "clamp 2; internal 2"},
	{Ad16, "clamp 2; internal 2", "clamp 4; internal 2"},
	{Ad8r, "clamp 6", "clamp 8"},
	{absw, "clamp 4", "clamp 6"},
	{absl, "clamp 3; internal 3", "clamp 5; internal 3"},
	{PC16, "clamp 2; internal 2", "clamp 4; internal 2"},
	{PC8r, "clamp 6", "clamp 8"},
};

// The time, the immediate, the destination's words, its read, then IRC and
// (from memory) balance 0: what the writes of the group then add to.
std::string ImmediateLine(int mode, int size)
{
	for (const ImmediateTime &t : kImmediateTime) {
		if (t.mode != mode)
			continue;
		const Words immediate = WordsOf(Immd, size, 2);
		const Words destination = WordsOf(mode, size, immediate.next);
		const std::string time = size == OPERAND_SIZE_LONG ? t.wide : t.word;
		if (mode == Dreg)
			return time + "; " + immediate.text + IrcAt(immediate.next);
		return time + "; " + immediate.text + destination.text + "read; " + IrcAt(destination.next) + "; balance 0";
	}
	return "";
}

// The immediate operations: a memory destination but CMPI's has one plain
// cycle and the write after the balance is dropped.
std::string ImmediateOperationLine(const InstrForm &form)
{
	const std::string line = ImmediateLine(form.dst_mode, form.size);
	if (line.empty() || form.dst_mode == Dreg || form.mnemonic == MN_CMP)
		return line;
	return line + "; plain 1; write";
}

// BTST, BCHG, BCLR and BSET: k cycles of the bit operation after the read
// (BTST 2, the others 4), internal cycles where the bit number is in a
// register or the operand is, plain ones where the immediate bit number's
// line has dropped the balance already; every one but BTST writes the byte
// back. With the number in a register, memory takes ADD Dn,<ea>'s line to
// its read (IRC first) and the PC-relative modes (BTST's) that of the mode
// with the same words; BTST Dn,#<data> the line of an immediate source.
std::string BitLine(const InstrForm &form)
{
	const bool test = form.mnemonic == MN_BTST;
	const std::string k = test ? "2" : "4";
	const std::string write = test ? "" : "; write";
	const int mode = form.dst_mode;
	if (form.src_mode == Dreg) {
		if (mode == Dreg)
			return "fetch 2 -> IRC; internal " + k;
		if (mode == Immd)
			return AddLine(Ce020_ReadOperandLine(Immd, OPERAND_SIZE_BYTE)) + "; plain 2";
		const std::string line = AddLine(Ce020_ModifyOperandLine(mode == PC16 ? Ad16 : mode == PC8r ? Ad8r : mode));
		const std::string tail = "; internal 1; write s";
		const size_t at = line.find(tail);
		if (at == std::string::npos)
			return "";
		return line.substr(0, at) + "; internal " + k + write;
	}
	if (mode == Dreg)
		return "fetch 2; fetch 4 -> IRC; internal " + k;
	const std::string line = ImmediateLine(mode, OPERAND_SIZE_WORD);
	return line.empty() ? "" : line + "; plain " + k + write;
}

// MOVEP: the displacement, the bytes one by one, IRC; no time step.
std::string MovepLine(const InstrForm &form)
{
	const std::string access = form.mnemonic == MN_MVPRM ? "write; " : "read; ";
	std::string bytes;
	for (int i = 0; i < (form.size == OPERAND_SIZE_LONG ? 4 : 2); i++)
		bytes += access;
	return WordsOf(Ad16, OPERAND_SIZE_WORD, 2).text + bytes + IrcAt(4);
}

// CHK and CHK2 leave PC past the instruction before the bound's test and
// fetch IRC from there (the exception stacks the next instruction); the
// indexed modes have PC there already.
std::string PastTheInstruction(const InstrForm &form, int mode)
{
	return (Indexed(mode) ? "" : "PC += " + std::to_string(form.length) + "; ") + IrcAt(0);
}

// CHK2 and CMP2: the extension word, the operand's words, both bounds,
// IRC; CHK: the bound's words and its read. No time step.
std::string BoundLine(const InstrForm &form)
{
	if (form.mnemonic == MN_CHK2) {
		const int mode = form.dst_mode;
		return "fetch 2; " + WordsOf(mode, form.size, 4).text + "read; read; " + PastTheInstruction(form, mode);
	}
	const int mode = form.src_mode;
	const std::string read = mode == Dreg || mode == Immd ? "" : "read; ";
	return WordsOf(mode, form.size, 2).text + read + PastTheInstruction(form, mode);
}

// CAS: the extension word, the operand's words, its read, IRC, then the
// write where it compared equal; CAS2: both extension words as one long,
// both reads, both writes where both compared equal, IRC; MOVES: the
// extension word, the operand's words, the access of its direction, IRC.
// No time step.
std::string CompareAndSwapLine(const InstrForm &form)
{
	if (form.mnemonic == MN_CAS2)
		return "fetch 2+fetch 4 (long, latch kept); read; read; write; write; " + IrcAt(6);
	const Words words = WordsOf(form.dst_mode, form.size, 4);
	const std::string start = "fetch 2; " + words.text;
	if (form.mnemonic == MN_CAS)
		return start + "read; " + IrcAt(words.next) + "; write";
	return start + "write; " + IrcAt(words.next) + " | " + start + "read; " + IrcAt(words.next);
}

// NEGX, NEG and NOT read their operand as ADD <ea>,Dn does, then one plain
// cycle and the write; CLR writes only.
constexpr Ce020ModeLine kClear[] = {
	{Dreg, "fetch 2 -> IRC"},
	{Aind, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; plain 1; write"},
	{Aipi, "balance 0; plain 2; fetch 2 -> IRC; balance 0; plain 1; write"},
	{Apdi, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; plain 1; write"},
	{Ad16, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; plain 1; write"},
	{Ad8r, "clamp 4; PC += 2; EA indexed; fetch 0 -> IRC; balance 0; plain 1; write"},
	{absw, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; plain 1; write"},
	{absl, "clamp 4; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; plain 1; write"},
};

std::string NegateLine(const InstrForm &form)
{
	const int mode = form.src_mode;
	if (form.mnemonic == MN_CLR) {
		const char *line = Ce020_LineOfMode(kClear, mode);
		return line ? line : "";
	}
	const std::string line = AddLine(Ce020_ReadOperandLine(mode, form.size));
	return line.empty() || mode == Dreg ? line : line + "; plain 1; write";
}

// TST reads as ADD <ea>,Dn does, but from An it drops the balance before
// and after the IRC fetch; TAS then writes the byte back.
std::string TestLine(const InstrForm &form)
{
	const int mode = form.src_mode;
	if (mode == Areg)
		return "balance 0; fetch 2 -> IRC; balance 0";
	const std::string line = AddLine(Ce020_ReadOperandLine(mode, form.size));
	return line.empty() || form.mnemonic != MN_TAS || mode == Dreg ? line : line + "; write";
}

// NBCD: the operand's words and its read, IRC, internal 4 and the write
// (Dn: internal 4 after IRC); SWAP, EXT and EXTB: internal 2 after IRC.
std::string DecimalAndRegisterLine(const InstrForm &form)
{
	if (form.mnemonic != MN_NBCD)
		return "fetch 2 -> IRC; internal 2";
	const int mode = form.src_mode;
	if (mode == Dreg)
		return "fetch 2 -> IRC; internal 4";
	const Words words = WordsOf(mode, OPERAND_SIZE_BYTE, 2);
	return words.text + "read; " + IrcAt(words.next) + "; internal 4; write";
}

} // namespace

std::string Ce020_OperandLines(const InstrForm &form)
{
	switch (form.mnemonic) {
	case MN_OR: case MN_AND: case MN_SUB: case MN_ADD: case MN_EOR: case MN_CMP:
		return form.opcode < 0x1000 && form.src_mode == Immd ? ImmediateOperationLine(form) : "";
	case MN_BTST: case MN_BCHG: case MN_BCLR: case MN_BSET:
		return BitLine(form);
	case MN_MVPMR: case MN_MVPRM:
		return MovepLine(form);
	case MN_CHK2: case MN_CHK:
		return BoundLine(form);
	case MN_CAS: case MN_CAS2: case MN_MOVES:
		return CompareAndSwapLine(form);
	// Illegal instructions here, taken with PC on the opcode: no access.
	case MN_CALLM: case MN_RTM: case MN_BKPT:
		return "illegal instruction";
	case MN_NEGX: case MN_CLR: case MN_NEG: case MN_NOT:
		return NegateLine(form);
	case MN_TST: case MN_TAS:
		return TestLine(form);
	case MN_NBCD: case MN_SWAP: case MN_EXT:
		return DecimalAndRegisterLine(form);
	default:
		return "";
	}
}
