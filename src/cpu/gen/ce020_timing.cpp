// The step lines of the cycle-exact 68020 table: for each row the steps of
// its form in the order the 68020 makes them, time steps and accesses
// alike. The lines are data, set out as the 68020's timing tables set them
// out (by group, then by addressing mode and size); the back-end takes the
// time steps from them and checks the families' accesses against them.
//
// Notation: clamp k, internal k, plain k, balance 0 (the time steps);
// fetch o, fetch o -> IRC, fetch o+fetch o+2 (long, latch kept); read s,
// write s; EA indexed; refill, refill (not taken); anything else (PC += n,
// An += step) is a note the back-end passes over.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "cpu/gen/ce020.h"
#include "cpu/gen/ce020_lines.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// ADD and SUB <ea>,Dn at every size, ADDA.L and SUBA.L; the long
// immediate has a line of its own.
constexpr Ce020ModeLine kAddSubSource[] = {
	{Dreg, "fetch 2 -> IRC; PC += 2"},
	{Areg, "fetch 2 -> IRC; PC += 2"},
	{Aind, "clamp 1; internal 1; internal 1; read s; fetch 2 -> IRC; balance 0; PC += 2"},
	{Aipi, "balance 0; plain 2; internal 1; read s; An += step; fetch 2 -> IRC; balance 0; PC += 2"},
	{Apdi, "clamp 2; internal 2; read s; An -= step; fetch 2 -> IRC; balance 0; PC += 2"},
	{Ad16, "clamp 2; fetch 2; read s; fetch 4 -> IRC; balance 0; PC += 4"},
	{absw, "clamp 2; fetch 2; read s; fetch 4 -> IRC; balance 0; PC += 4"},
	{PC16, "clamp 2; fetch 2; read s; fetch 4 -> IRC; balance 0; PC += 4"},
	{Ad8r, "clamp 4; internal 4; PC += 2; EA indexed; read s; fetch 0 -> IRC; balance 0"},
	{PC8r, "clamp 4; internal 4; PC += 2; EA indexed; read s; fetch 0 -> IRC; balance 0"},
	{absl, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read s; fetch 6 -> IRC; balance 0; PC += 6"},
	{Immd, "balance 0; fetch 2; fetch 4 -> IRC; balance 0; PC += 4"},
};
constexpr const char *kAddSubLongImmediate =
	"balance 0; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; PC += 6";

// ADD and SUB Dn,<ea>: IRC is fetched before the operand's read.
constexpr Ce020ModeLine kAddSubDestination[] = {
	{Aind, "clamp 1; internal 1; fetch 2 -> IRC; balance 0; read s; internal 1; write s; PC += 2"},
	{Aipi, "balance 0; plain 2; fetch 2 -> IRC; balance 0; read s; An += step; internal 1; write s; PC += 2"},
	{Apdi, "clamp 2; fetch 2 -> IRC; balance 0; read s; An -= step; internal 1; write s; PC += 2"},
	{Ad16, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; read s; internal 1; write s; PC += 4"},
	{absw, "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; read s; internal 1; write s; PC += 4"},
	{Ad8r, "clamp 4; PC += 2; EA indexed; fetch 0 -> IRC; balance 0; read s; internal 1; write s"},
	{absl, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; read s; internal 1; "
	       "write s; PC += 6"},
};

// ADDX and SUBX.
constexpr const char *kAddSubXRegisters = "fetch 2 -> IRC; PC += 2";
constexpr const char *kAddSubXMemory = "read s at Ay - step; Ay -= step; read s at Ax - step; Ax -= step; "
                                       "fetch 2 -> IRC; internal 7; write s to Ax; PC += 2";

// The word forms of ADDA and SUBA end apart from the Table of the long
// ones: from a register, internal 2 after the IRC fetch; from memory or an
// immediate, SUBA.W charges its last 2 cycles whole after the final balance
// 0, ADDA.W takes them from what the IRC fetch left, clamped to 4 cycles.
std::string AddressWordLine(const std::string &line, bool add, int mode)
{
	if (mode == Dreg || mode == Areg)
		return "fetch 2 -> IRC; internal 2; PC += 2";
	const size_t last = line.rfind("balance 0");
	return line.substr(0, last) + (add ? "clamp 4; internal 2" : "balance 0; plain 2") +
	       line.substr(last + std::string("balance 0").size());
}

// The line of an ADD, ADDA, ADDX, SUB, SUBA or SUBX row, empty for none.
std::string AddSubLine(const InstrForm &form)
{
	const bool add = form.mnemonic == MN_ADD || form.mnemonic == MN_ADDA || form.mnemonic == MN_ADDX;
	switch (form.mnemonic) {
	case MN_ADDX: case MN_SUBX:
		return form.src_mode == Dreg ? kAddSubXRegisters : kAddSubXMemory;
	case MN_ADDA: case MN_SUBA: {
		const std::string line = Ce020_ReadOperandLine(form.src_mode, form.size);
		return form.size == OPERAND_SIZE_WORD ? AddressWordLine(line, add, form.src_mode) : line;
	}
	case MN_ADD: case MN_SUB:
		if (form.dst_mode == Dreg) {
			const char *line = Ce020_ReadOperandLine(form.src_mode, form.size);
			return line ? line : "";
		} else {
			const char *line = Ce020_LineOfMode(kAddSubDestination, form.dst_mode);
			return line ? line : "";
		}
	default:
		return "";
	}
}

// CMP <ea>,Dn takes the lines of ADD <ea>,Dn; CMPA a register source
// internal 2 after the IRC fetch, every other source plain 2 after the
// final balance 0; CMPM its own.
constexpr const char *kCmpm = "read s at Ay; Ay += step; read s at Ax; Ax += step; fetch 2 -> IRC; internal 6; PC += 2";

std::string CompareLine(const InstrForm &form)
{
	if (form.mnemonic == MN_CMPM)
		return kCmpm;
	const std::string line = Ce020_ReadOperandLine(form.src_mode, form.size);
	if (form.mnemonic != MN_CMPA)
		return line;
	if (form.src_mode == Dreg || form.src_mode == Areg)
		return "fetch 2 -> IRC; internal 2; PC += 2";
	const size_t last = line.rfind("balance 0") + std::string("balance 0").size();
	return line.substr(0, last) + "; plain 2" + line.substr(last);
}

// MOVE and MOVEA: the source's part, then the destination's, which
// depends on whether the source is a register; o is the offset of the
// destination's first extension word (or of the next instruction).
struct MoveSource {
	int mode;
	const char *line; // empty: none
	int words;        // bytes of its extension words (-1: the indexed step moved PC)
};
constexpr MoveSource kMoveSource[] = {
	{Dreg, "", 0},
	{Areg, "", 0},
	{Aind, "clamp 1; internal 1; internal 1; read s", 0},
	{Aipi, "balance 0; plain 2; internal 1; read s; An += step", 0},
	{Apdi, "clamp 2; internal 2; read s at An - step; An -= step", 0},
	{Ad16, "clamp 2; fetch 2; read s", 2},
	{absw, "clamp 2; fetch 2; read s", 2},
	{PC16, "clamp 2; fetch 2; read s", 2},
	{absl, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read s", 4},
	{Ad8r, "clamp 4; internal 4; PC += 2; EA indexed; read s", -1},
	{PC8r, "clamp 4; internal 4; PC += 2; EA indexed; read s", -1},
	{Immd, "clamp 2; fetch 2", 2},
};
constexpr const char *kMoveLongImmediate = "clamp 4; fetch 2+fetch 4 (long, latch kept)";

std::string MoveDestination(int mode, bool from_register, int o)
{
	const std::string first = from_register ? "balance 0; " : "";
	switch (mode) {
	case Dreg:
		return from_register ? "flags; fetch " + Ce020_Offset(o) + " -> IRC; Dn := value"
		                     : "fetch " + Ce020_Offset(o) + " -> IRC; balance 0; flags; Dn := value";
	case Areg:
		return from_register ? "fetch " + Ce020_Offset(o) + " -> IRC; An := value"
		                     : "fetch " + Ce020_Offset(o) + " -> IRC; balance 0; An := value";
	case Aind:
		return from_register ? "flags; fetch " + Ce020_Offset(o) + " -> IRC; internal 1; write s"
		                     : "fetch " + Ce020_Offset(o) + " -> IRC; flags; clamp 2; internal 2; write s";
	case Aipi:
		return from_register ? "An += step; flags; fetch " + Ce020_Offset(o) + " -> IRC; internal 1; write s"
		                     : "An += step; fetch " + Ce020_Offset(o) + " -> IRC; flags; clamp 2; internal 2; write s";
	case Apdi:
		return from_register ? "An -= step; flags; fetch " + Ce020_Offset(o) + " -> IRC; internal 2; write s"
		                     : "An -= step; fetch " + Ce020_Offset(o) + " -> IRC; flags; clamp 2; internal 2; write s";
	case Ad16: case absw:
		return first + "fetch " + Ce020_Offset(o) + "; fetch " + Ce020_Offset(o, 2) + " -> IRC; flags; clamp 2; internal 2; write s";
	case Ad8r:
		return first + "PC += " + Ce020_Offset(o) + "; EA indexed; fetch 0 -> IRC; flags; clamp 4; internal 4; write s";
	case absl:
		return first + "fetch " + Ce020_Offset(o) + "+fetch " + Ce020_Offset(o, 2) + " (long, latch kept); fetch " + Ce020_Offset(o, 4) +
		       " -> IRC; balance 0; flags; plain 4; write s";
	default:
		return "";
	}
}

std::string MoveLine(const InstrForm &form)
{
	for (const MoveSource &src : kMoveSource) {
		if (src.mode != form.src_mode)
			continue;
		const bool long_immediate = src.mode == Immd && form.size == OPERAND_SIZE_LONG;
		const std::string source = long_immediate ? kMoveLongImmediate : src.line;
		const int e = long_immediate ? 4 : src.words;
		const int o = e < 0 ? 0 : 2 + e;
		const std::string destination =
			MoveDestination(form.dst_mode, form.src_mode == Dreg || form.src_mode == Areg, o);
		if (destination.empty())
			return "";
		return source.empty() ? destination : source + "; " + destination;
	}
	return "";
}

// The bit fields: the extension word, the operand's words, the field read
// and (BFCHG, BFCLR, BFSET, BFINS) its write, then IRC; a register field
// makes no access.
constexpr Ce020ModeLine kBitfield[] = {
	{Dreg, "fetch 2; fetch 4 -> IRC; PC += 4"},
	{Aind, "fetch 2; field read; field write; fetch 4 -> IRC; PC += 4"},
	{Ad16, "fetch 2; fetch 4; field read; field write; fetch 6 -> IRC; PC += 6"},
	{Ad8r, "fetch 2; PC += 4; EA indexed; field read; field write; fetch 0 -> IRC"},
	{absw, "fetch 2; fetch 4; field read; field write; fetch 6 -> IRC; PC += 6"},
	{absl, "fetch 2; fetch 4+fetch 6 (long, latch kept); field read; field write; fetch 8 -> IRC; PC += 8"},
	{PC16, "fetch 2; fetch 4; field read; fetch 6 -> IRC; PC += 6"},
	{PC8r, "fetch 2; PC += 4; EA indexed; field read; fetch 0 -> IRC"},
};

std::string BitfieldLine(const InstrForm &form)
{
	const char *line = Ce020_LineOfMode(kBitfield, form.dst_mode);
	if (line == nullptr)
		return "";
	const bool writes = form.mnemonic == MN_BFCHG || form.mnemonic == MN_BFCLR || form.mnemonic == MN_BFSET ||
	                    form.mnemonic == MN_BFINS;
	std::string text = line;
	const size_t at = text.find("; field write");
	if (!writes && at != std::string::npos)
		text.erase(at, std::string("; field write").size());
	return text;
}

// MOVEM: the mask, the mode's words, internal 2 (to memory) or 6 (to
// registers) once, the transfers, IRC after the last.
std::string MovemLine(const InstrForm &form)
{
	const bool to_memory = form.mnemonic == MN_MVMLE;
	const int mode = form.dst_mode; // the EA in both directions
	const std::string internal = to_memory ? "internal 2" : "internal 6";
	switch (mode) {
	case Aind: case Aipi: case Apdi:
		return "fetch 2; " + internal + "; transfers; fetch 4 -> IRC; PC += 4";
	case Ad16: case absw: case PC16:
		return "fetch 2; fetch 4; " + internal + "; transfers; fetch 6 -> IRC; PC += 6";
	case Ad8r: case PC8r:
		return "fetch 2; PC += 4; EA indexed; " + internal + "; transfers; fetch 0 -> IRC";
	case absl:
		return "fetch 2; fetch 4+fetch 6 (long, latch kept); " + internal + "; transfers; fetch 8 -> IRC; PC += 8";
	default:
		return "";
	}
}

// LEA, PEA, JSR and JMP by the mode of their address ("odd" is the test
// of an odd target, which the line places but which is no access).
constexpr Ce020ControlLine kControl[] = {
	{Aind, "clamp 4; internal 2; fetch 2 -> IRC; PC += 2",
	 "clamp 2; internal 2; fetch 2 -> IRC; balance 0; plain 2; write long; PC += 2",
	 "clamp 2; internal 2; balance 0; odd; write long; refill", "clamp 6; internal 2; odd; refill"},
	{Ad16, "clamp 4; fetch 2; fetch 4 -> IRC; PC += 4",
	 "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; plain 2; write long; PC += 4",
	 "clamp 4; fetch 2; balance 0; odd; write long; refill", "clamp 8; fetch 2; odd; refill"},
	{Ad8r, "clamp 6; PC += 2; EA indexed; fetch 0 -> IRC",
	 "clamp 4; PC += 2; EA indexed; fetch 0 -> IRC; balance 0; plain 2; write long",
	 "PC += 2; balance 0; EA indexed; balance 0; odd; write long; refill",
	 "PC += 2; balance 0; EA indexed; clamp 4; odd; refill"},
	{absw, "clamp 4; fetch 2; fetch 4 -> IRC; PC += 4",
	 "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; plain 2; write long; PC += 4",
	 "clamp 2; fetch 2; balance 0; odd; write long; refill", "clamp 6; fetch 2; odd; refill"},
	{absl, "clamp 6; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; PC += 6",
	 "clamp 4; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; plain 2; write long; PC += 6",
	 "clamp 2; fetch 2+fetch 4 (long, latch kept); balance 0; odd; write long; refill",
	 "clamp 6; fetch 2+fetch 4 (long, latch kept); odd; refill"},
	{PC16, "clamp 4; fetch 2; fetch 4 -> IRC; PC += 4",
	 "clamp 2; fetch 2; fetch 4 -> IRC; balance 0; plain 2; write long; PC += 4",
	 "clamp 4; fetch 2; balance 0; odd; write long; refill", "clamp 8; fetch 2; odd; refill"},
	{PC8r, "clamp 6; PC += 2; EA indexed; fetch 0 -> IRC",
	 "clamp 4; PC += 2; EA indexed; fetch 0 -> IRC; balance 0; plain 2; write long",
	 "balance 0; PC += 2; EA indexed; balance 0; odd; write long; refill",
	 "balance 0; PC += 2; EA indexed; clamp 4; odd; refill"},
};

// Bcc, BRA and BSR: the displacement's words (none for the byte form),
// then the refill; a Bcc refills its own way where it is not taken; BSR
// pushes first. No time step of their own.
std::string BranchLine(const InstrForm &form)
{
	const int displacement = form.opcode & 0xFF;
	const std::string words = displacement == 0      ? "fetch 2; "
	                          : displacement == 0xFF ? "fetch 2+fetch 4 (long, latch kept); "
	                                                 : "";
	if (form.mnemonic == MN_BSR)
		return words + "write long; refill";
	if (form.cond == 0)
		return words + "refill";
	return words + "refill (not taken) | " + words + "refill";
}

// Lines 9 and D: the ADD and SUB groups.
bool IsAddSubRow(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	return line == 0x9 || line == 0xD;
}

std::string OwnLine(const InstrForm &form)
{
	const int line = form.opcode >> 12;
	if (IsAddSubRow(form))
		return AddSubLine(form);
	if (line == 0xB && (form.mnemonic == MN_CMP || form.mnemonic == MN_CMPA || form.mnemonic == MN_CMPM))
		return CompareLine(form);
	if (line >= 1 && line <= 3)
		return MoveLine(form);
	if (line == 0xE && form.mnemonic >= MN_BFTST && form.mnemonic <= MN_BFINS)
		return BitfieldLine(form);
	if (form.mnemonic == MN_MVMLE || form.mnemonic == MN_MVMEL)
		return MovemLine(form);
	if (form.mnemonic == MN_LEA || form.mnemonic == MN_PEA || form.mnemonic == MN_JSR || form.mnemonic == MN_JMP)
		return Ce020_ControlLineOf(kControl, form);
	if (line == 0x6)
		return BranchLine(form);
	return "";
}

// The row's line from the one group that has it.
std::string LineText(const InstrForm &form)
{
	return Ce020_OneLine(form, {OwnLine(form), Ce020_OperandLines(form), Ce020_ArithmeticLines(form),
	                            Ce020_SystemLines(form)});
}

Ce020Step Parse(const std::string &text)
{
	Ce020Step step{Ce020Step::Note, 0, text};
	auto starts = [&](const char *prefix) { return text.rfind(prefix, 0) == 0; };
	if (starts("clamp ") || starts("internal ") || starts("plain ") || text == "balance 0") {
		step.kind = Ce020Step::Time;
	} else if (starts("fetch ")) {
		step.offset = atoi(text.c_str() + 6);
		step.kind = text.find("-> IRC") != std::string::npos ? Ce020Step::IrcFetch
		            : text.find("(long") != std::string::npos ? Ce020Step::LongFetch
		                                                      : Ce020Step::Fetch;
	} else if (starts("read")) {
		step.kind = Ce020Step::Read;
	} else if (starts("write")) {
		step.kind = Ce020Step::Write;
	} else if (text == "field read") {
		step.kind = Ce020Step::FieldRead;
	} else if (text == "field write") {
		step.kind = Ce020Step::FieldWrite;
	} else if (text == "repeat") {
		step.kind = Ce020Step::Repeat;
	} else if (text == "transfers") {
		step.kind = Ce020Step::Transfers;
	} else if (text == "EA indexed") {
		step.kind = Ce020Step::Indexed;
	} else if (text == "refill (not taken)") {
		step.kind = Ce020Step::RefillNotTaken;
	} else if (text == "refill") {
		step.kind = Ce020Step::Refill;
	}
	return step;
}

} // namespace

const char *Ce020_LineOfMode(const Ce020ModeLine *lines, size_t count, int mode)
{
	for (size_t i = 0; i < count; i++)
		if (lines[i].mode == mode)
			return lines[i].line;
	return nullptr;
}

std::string Ce020_Offset(int o, int plus) { return std::to_string(o + plus); }

std::string Ce020_OneLine(const InstrForm &form, std::initializer_list<std::string> lines)
{
	std::string found;
	for (const std::string &line : lines) {
		if (line.empty())
			continue;
		if (!found.empty()) {
			fprintf(stderr, "dovrin_cpugen: two groups give a step line to the row %04x\n", form.opcode);
			exit(1);
		}
		found = line;
	}
	const bool privileged = form.privilege == PRIVILEGE_SUPERVISOR || form.privilege == PRIVILEGE_FROM_68010;
	if (privileged && !found.empty())
		found = "exception 8 | " + found;
	return found;
}

std::string Ce020_ControlLineOf(const Ce020ControlLine *lines, size_t count, const InstrForm &form)
{
	for (size_t i = 0; i < count; i++) {
		if (lines[i].mode != form.src_mode)
			continue;
		switch (form.mnemonic) {
		case MN_LEA: return lines[i].lea;
		case MN_PEA: return lines[i].pea;
		case MN_JSR: return lines[i].jsr;
		case MN_JMP: return lines[i].jmp;
		default: return "";
		}
	}
	return "";
}

const char *Ce020_ReadOperandLine(int mode, int size)
{
	if (mode == Immd && size == OPERAND_SIZE_LONG)
		return kAddSubLongImmediate;
	return Ce020_LineOfMode(kAddSubSource, mode);
}

const char *Ce020_ModifyOperandLine(int mode) { return Ce020_LineOfMode(kAddSubDestination, mode); }

const char *Ce020_StepLineText(const InstrForm &form)
{
	static std::map<uint16_t, std::string> lines;
	auto found = lines.find(form.opcode);
	if (found == lines.end())
		found = lines.emplace(form.opcode, LineText(form)).first;
	return found->second.empty() ? nullptr : found->second.c_str();
}

std::vector<std::vector<Ce020Step>> Ce020_StepLine(const InstrForm &form)
{
	const char *text = Ce020_StepLineText(form);
	return text == nullptr ? std::vector<std::vector<Ce020Step>>{} : Ce020_ParseLine(text);
}

std::vector<std::vector<Ce020Step>> Ce020_ParseLine(const std::string &line)
{
	std::vector<std::vector<Ce020Step>> paths;
	paths.emplace_back();
	size_t start = 0;
	while (start <= line.size()) {
		size_t end = line.find_first_of(";|", start);
		if (end == std::string::npos)
			end = line.size();
		std::string step = line.substr(start, end - start);
		step.erase(0, step.find_first_not_of(' '));
		step.erase(step.find_last_not_of(' ') + 1);
		if (!step.empty())
			paths.back().push_back(Parse(step));
		if (end < line.size() && line[end] == '|')
			paths.emplace_back();
		start = end + 1;
	}
	return paths;
}
