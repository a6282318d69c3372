// Test helper: a generated cycle-exact 68020 handler read back as the steps
// of its row's line.
#pragma once

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "generated_output.h"

// The steps of a generated handler of the cycle-exact back-end `backend`
// ("ce020", "ce030"), in the notation of the 68020's step lines (the PC's
// advances left out: they may stand anywhere between accesses).
inline std::string CeSteps(const std::string &backend, unsigned opcode)
{
	const std::string file = backend + "_line" + std::string(1, "0123456789abcdef"[opcode >> 12]) + ".cpp";
	const std::string text = GeneratedFile(file);
	const size_t at = text.find("uint32_t handler_" + backend + "_" + Hex(opcode) + "(");
	if (at == std::string::npos)
		return "(no handler)";
	std::istringstream lines(text.substr(text.find("{\n", at) + 2));
	static const std::regex time("ce0[23]0_(clamp_balance|limit_balance|internal_cycles|plain_cycles)\\((\\d+)\\)");
	static const std::regex word("m68k_(?:iword|irc)_0[23]0_ce\\((\\d+)\\)");
	static const std::regex along("m68k_ilong_020_ce\\((\\d+)\\)");
	std::vector<std::string> steps;
	std::smatch m;
	for (std::string line; std::getline(lines, line) && line != "}";) {
		if (std::regex_search(line, m, time)) {
			const std::string kind = m[1];
			const bool clamp = kind == "clamp_balance" || kind == "limit_balance";
			steps.push_back((clamp ? "clamp " : kind == "internal_cycles" ? "internal " : "plain ") +
			                m[2].str());
		} else if (line.find("regs.memory_cycle_balance = 0;") != std::string::npos) {
			steps.push_back("balance 0");
		} else if (std::regex_search(line, m, along)) {
			const int o = std::stoi(m[1]);
			steps.push_back("fetch " + std::to_string(o) + "+fetch " + std::to_string(o + 2) + " (long, latch kept)");
		} else if (std::regex_search(line, m, word)) {
			steps.push_back("fetch " + m[1].str() + (line.find("regs.irc =") != std::string::npos ? " -> IRC" : ""));
		} else if (line.find("m68k_ea_indexed_ce020(") != std::string::npos ||
		           line.find("m68k_ea_indexed_ce030(") != std::string::npos) {
			steps.push_back("EA indexed");
		} else if (line.find("x_get_bitfield(") != std::string::npos) {
			steps.push_back("field read");
		} else if (line.find("x_put_bitfield(") != std::string::npos) {
			steps.push_back("field write");
		} else if (line.find("x_get_") != std::string::npos || line.find("m68k_dcache030_read(") != std::string::npos) {
			steps.push_back("read");
		} else if (line.find("x_put_") != std::string::npos || line.find("m68k_dcache030_write(") != std::string::npos) {
			steps.push_back("write");
		}
	}
	std::string joined;
	for (const std::string &s : steps)
		joined += (joined.empty() ? "" : "; ") + s;
	return joined;
}

inline std::string Ce020Steps(unsigned opcode) { return CeSteps("ce020", opcode); }

// The rows of the cycle-exact 68020 table counted by the group that
// `group_of(opcode)` gives them (rows it gives a negative group are left
// out).
struct Ce020RowCounts {
	std::map<int, int> rows;
};

template <class GroupOf>
Ce020RowCounts Ce020CountRows(GroupOf group_of, const std::string &backend = "ce020")
{
	std::istringstream lines(GeneratedFile(backend + (backend == "ce020" ? "_table_68020.cpp" : "_table_68030.cpp")));
	Ce020RowCounts counts;
	for (std::string line; std::getline(lines, line);) {
		char handler[64];
		unsigned opcode;
		if (sscanf(line.c_str(), " {%63[^,], 0x%x,", handler, &opcode) != 2)
			continue;
		const int group = group_of(opcode);
		if (group >= 0)
			counts.rows[group]++;
	}
	return counts;
}
