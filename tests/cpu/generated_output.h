// Test helper: reading the handler generator's output (build/src/cpugen):
// a whole file, a handler's comment and statements, and the hex of an
// opcode as the handler names spell it.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The text of the generated file `name` ("prefetch020_line4.cpp").
inline std::string GeneratedFile(const std::string &name)
{
	std::ifstream in(std::string(DOVRIN_BINARY_DIR) + "/src/cpugen/" + name);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// A row of a generated table: its handler and fields.
struct GeneratedRow {
	std::string handler;
	int length, disp1, disp2, branch;
};

// The rows of the generated table file `file` by opcode.
inline std::map<unsigned, GeneratedRow> GeneratedTableRows(const std::string &file)
{
	std::map<unsigned, GeneratedRow> rows;
	std::istringstream lines(GeneratedFile(file));
	for (std::string line; std::getline(lines, line);) {
		char handler[64];
		unsigned opcode;
		GeneratedRow row;
		if (sscanf(line.c_str(), " {%63[^,], 0x%x, %d, %d, %d, %d,", handler, &opcode, &row.length, &row.disp1,
		           &row.disp2, &row.branch) == 6) {
			row.handler = handler;
			rows[opcode] = row;
		}
	}
	return rows;
}

// At least four lower-case hex digits: "d0b0".
inline std::string Hex(unsigned value)
{
	char buffer[16];
	snprintf(buffer, sizeof buffer, "%04x", value);
	return buffer;
}

// The comment line above the handler `function` of `file` and its body,
// one statement per entry without its indentation; both empty where the
// file has no such handler.
struct HandlerText {
	std::string comment;
	std::vector<std::string> body;
};

// Handler name -> the family its comment names, over a back-end's line files.
inline std::map<std::string, std::string> GeneratedFamilies(const std::string &backend)
{
	std::map<std::string, std::string> families;
	for (int line = 0; line < 16; line++) {
		std::istringstream in(GeneratedFile(backend + "_line" + "0123456789abcdef"[line] + ".cpp"));
		std::string previous;
		for (std::string text; std::getline(in, text); previous = text)
			if (text.rfind("uint32_t handler_", 0) == 0 && previous.rfind("// ", 0) == 0)
				families[text.substr(9, text.find('(') - 9)] = previous.substr(previous.rfind('('));
	}
	return families;
}

inline HandlerText Handler(const std::string &file, const std::string &function)
{
	const std::string text = GeneratedFile(file);
	HandlerText h;
	const size_t at = text.find("uint32_t " + function + "(");
	if (at == std::string::npos)
		return h;
	const size_t comment_end = text.rfind('\n', at - 1);
	const size_t comment_start = text.rfind('\n', comment_end - 1) + 1;
	h.comment = text.substr(comment_start, comment_end - comment_start);
	std::istringstream lines(text.substr(text.find("{\n", at) + 2));
	for (std::string line; std::getline(lines, line) && line != "}";)
		h.body.push_back(line.substr(line.find_first_not_of('\t')));
	return h;
}

inline std::vector<std::string> Body(const std::string &file, const std::string &function)
{
	return Handler(file, function).body;
}

// The lines, each ended by a newline.
inline std::string Joined(const std::vector<std::string> &lines)
{
	std::string text;
	for (const std::string &line : lines)
		text += line + "\n";
	return text;
}

// "in order" when each of `steps` begins a statement of `body`, in that
// order; else which step is missing or out of order.
inline std::string StepOrder(const std::vector<std::string> &body, const std::vector<std::string> &steps)
{
	size_t from = 0;
	for (const std::string &step : steps) {
		size_t i = from;
		while (i < body.size() && body[i].rfind(step, 0) != 0)
			i++;
		if (i == body.size())
			return "\"" + step + "\" missing or out of order";
		from = i + 1;
	}
	return "in order";
}
