// The cycle-exact 68030 back-end (see ce030.h): its configuration, the
// notation's reading and the operand rule the groups share.
#include "cpu/gen/ce030.h"

#include "cpu/gen/ce020_lines.h"

#include <cctype>
#include <map>

#include "cpu/readcpu.h"

namespace {

// Supplies the 68020 sequencer with the 68030's settings and with parsed steps for each
// instruction row. Ce030Backend passes the configuration and timing to its base class, and the
// timing carries Ce030_StepLine as the callback for a row's steps. That callback takes the row's
// text from Ce030_StepLineText, which builds it once per opcode, has InCommonWords reword it and
// passes the result to Ce020_ParseLine. The group files build their text from the operand, offset
// and final-step helpers here, so their N and P steps agree.
Stream020Config Ce030Config()
{
	Stream020Config c;
	c.name = "ce030";
	c.levels = {3};
	c.runtime_header = "cpu/gen/handler_runtime_ce030.h";
	c.word = "m68k_iword_030_ce";
	c.irc_word = "m68k_irc_030_ce";
	c.refill = "m68k_refill_prefetch_030";
	// The 68030's not-taken refill goes through its own instruction cache.
	c.refill_not_taken = "m68k_refill_prefetch_not_taken_030";
	c.indexed = "m68k_ea_indexed_ce030(%s)";
	c.return_stack = Stream020Config::StackLong::DataCache;
	return c;
}

CeTiming Ce030Timing()
{
	CeTiming t;
	t.line = Ce030_StepLine;
	t.clamp = "ce030_limit_balance";
	t.internal = "ce030_internal_cycles";
	t.plain = "ce020_plain_cycles";
	return t;
}

// The operand rule: the steps up to and including the read, by mode and
// by what came before the operand.
struct OperandRule {
	int mode;
	// Indexed by Ce030Column's numeric value, so the order must match that enum. Column D already
	// holds the end prefetch; after A, B or C the caller adds it.
	const char *steps[4]; // columns A, B, C, D
};
// The PC-relative modes have no column D; BitLine uses the Ad16 and Ad8r rows for them instead.
constexpr OperandRule kOperandRule[] = {
	{Aind, {"L 1, I 1, I 1, R", "L 1, I 1, E 2, R", "L 1, I 3, E 2, E 4, R", "L 1, I 1, N 2, L 0, R"}},
	{Aipi, {"L 0, I 2, I 1, R, An", "L 2, I 2, E 2, R, An", "L 4, I 2, E 2, E 4, R, An", "L 0, I 2, N 2, L 0, R, An"}},
	{Apdi, {"L 2, I 2, R, An", "L 2, E 2, R, An", "L 2, I 2, E 2, E 4, R, An", "L 2, N 2, L 0, R, An"}},
	{Ad16, {"L 2, E 2, R", "L 2, I 2, E 2, E 4, R", "L 4, I 2, E 2, E 4, E 6, R", "L 2, E 2, N 4, L 0, R"}},
	{Ad8r, {"L 4, I 4, P 2, X, R", "L 6, E 2, P 4, X, R", "L 8, E 2, E 4, P 6, X, R", "L 4, P 2, X, N 0, L 0, R"}},
	{absw, {"L 2, E 2, R", "L 4, E 2, E 4, R", "L 6, E 2, E 4, E 6, R", "L 2, E 2, N 4, L 0, R"}},
	{absl,
	 {"L 1, I 3, E 2, E 4, R", "L 3, I 3, E 2, E 4, E 6, R", "L 5, I 3, E 2, E 4, E 6, E 8, R",
	  "L 1, I 3, E 2, E 4, N 6, L 0, R"}},
	{PC16, {"L 2, E 2, R", "L 2, I 2, E 2, E 4, R", "L 4, I 2, E 2, E 4, E 6, R", nullptr}},
	{PC8r, {"L 4, I 4, P 2, X, R", "L 6, E 2, P 4, X, R", "L 8, E 2, E 4, P 6, X, R", nullptr}},
};

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

// One step of the 68030's notation in the words of the 68020's lines,
// which the common reader takes.
std::string Translated(const std::string &step)
{
	auto number = [&step]() { return step.substr(2); };
	// Only a letter, a space and a digit make a numbered step, so "R at Ay" goes on to the tests
	// below.
	if (step.size() >= 3 && step[1] == ' ' && isdigit(static_cast<unsigned char>(step[2]))) {
		switch (step[0]) {
		case 'L': return number() == "0" ? "balance 0" : "clamp " + number();
		case 'I': return "internal " + number();
		case 'E': return "fetch " + number();
		case 'N': return "fetch " + number() + " -> IRC";
		case 'P': return "PC += " + number();
		default: break;
		}
	}
	if (step == "X")
		return "EA indexed";
	if (step == "F.r")
		return "field read";
	if (step == "F.w")
		return "field write";
	if (step == "R" || step.rfind("R.", 0) == 0 || step.rfind("R ", 0) == 0)
		return "read " + step;
	if (step == "W" || step.rfind("W.", 0) == 0 || step.rfind("W ", 0) == 0)
		return "write " + step;
	return step;
}

// The 68030 line as the common reader's text: ", " between steps becomes
// "; ", " | " between paths stays.
std::string InCommonWords(const std::string &line)
{
	std::string out;
	size_t start = 0;
	while (start <= line.size()) {
		const size_t end = line.find_first_of(",|", start);
		std::string step = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
		step.erase(0, step.find_first_not_of(' '));
		step.erase(step.find_last_not_of(' ') + 1);
		// An empty step adds no text, but its separator is still written. "P 2, N 0 | X" becomes
		// "PC += 2; fetch 0 -> IRC | EA indexed".
		if (!step.empty())
			out += Translated(step);
		if (end == std::string::npos)
			break;
		out += line[end] == '|' ? " | " : "; ";
		start = end + 1;
	}
	return out;
}

std::string LineText(const InstrForm &form)
{
	return Ce020_OneLine(form, {Ce030_MoveAndArithmeticLines(form), Ce030_OperandLines(form), Ce030_FlowLines(form),
	                            Ce030_ShiftFieldAndCoprocessorLines(form)});
}

} // namespace

const char *Ce030_OperandSteps(int mode, Ce030Column column)
{
	// Register and immediate modes have no row and give null, so callers handle them first or test
	// the result before making a string of it.
	for (const OperandRule &rule : kOperandRule)
		if (rule.mode == mode)
			return rule.steps[static_cast<int>(column)];
	return nullptr;
}

const char *Ce030_WriteOnlySteps(int mode)
{
	switch (mode) {
	case Aind: return "L 2, I 2";
	case Aipi: return "L 0, I 2, An";
	case Apdi: return "L 2, I 2, An";
	case Ad16: case absw: return "L 2, E 2";
	case Ad8r: return "L 4, P 2, X";
	case absl: return "L 4, E 2, E 4";
	default: return nullptr;
	}
}

int Ce030_EndOffset(int mode, int size, int before)
{
	// The 2 is the opcode word. A long immediate before an absl operand gives 2 + 4 + 4 = 10, just
	// past column C's last fetch at E 8.
	return Indexed(mode) ? 0 : 2 + before + Describe_ExtensionBytes(mode, size);
}

std::string Ce030_FinalStep(int mode, int size, int before)
{
	return Indexed(mode) ? "" : "P " + std::to_string(Ce030_EndOffset(mode, size, before));
}

const char *Ce030_StepLineText(const InstrForm &form)
{
	// Keyed by opcode alone, so the first form seen decides the text. Map nodes stay put and none
	// is erased, so the returned pointers remain valid; empty lines are kept too and come back as
	// null.
	static std::map<uint16_t, std::string> lines;
	auto found = lines.find(form.opcode);
	if (found == lines.end())
		found = lines.emplace(form.opcode, LineText(form)).first;
	return found->second.empty() ? nullptr : found->second.c_str();
}

std::vector<std::vector<Ce020Step>> Ce030_StepLine(const InstrForm &form)
{
	const char *text = Ce030_StepLineText(form);
	return text == nullptr ? std::vector<std::vector<Ce020Step>>{} : Ce020_ParseLine(InCommonWords(text));
}

Ce030Backend::Ce030Backend() : Ce020Backend(Ce030Config(), Ce030Timing()) {}
