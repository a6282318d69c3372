// Pseudo-random instruction states for running a handler table against the
// fast table of its level (the differential tests): every row of a table,
// for several opcodes of its merged pattern, in both supervisor and user
// mode, on the vector runner's plain-RAM machine over a background of
// random memory whose vector table leads each exception to a handler
// address of its own; and what two runs of the same states may not differ
// in (registers, stacks, SR, PC, the stopped state, every word written).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/handlertable.h"
#include "cpu/instrdef.h"
#include "cpu/mmuop.h"
#include "cpu/readcpu.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace differential {

constexpr uint64_t SEED = 0x68020D1FF5EEDull;
constexpr int OPCODES_PER_ROW = 8; // the row's base and others of its merged pattern
constexpr int STATES_PER_ROW = 64; // shared out among them, each in both modes
constexpr int WORDS_AFTER_OPCODE = 15; // more than the longest instruction's 10
constexpr int REPORTED_MAX = 6;       // states reported in full
constexpr size_t ROWS_LISTED_MAX = 40; // differing rows named

// The code goes anywhere below the exception handlers, clear of the vector
// table; exception vector n leads to HANDLERS + 8n, so the PC and the frame
// tell which exception an instruction took.
constexpr uint32_t CODE_LOW = 0x400;
constexpr uint32_t CODE_HIGH = 0xFE0000;
constexpr uint32_t HANDLERS = 0xFF0000;

constexpr uint16_t SR_S = 0x2000, SR_M = 0x1000;

// SplitMix64: one seeded stream per row and state.
class Random {
public:
	explicit Random(uint64_t seed) : state_(seed) {}
	uint32_t Next()
	{
		uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
	}
	uint32_t Below(uint32_t n) { return Next() % n; }

private:
	uint64_t state_;
};

// A data register: any value, a small one (shift counts, bit numbers and
// offsets, quotients that fit) or one at a boundary of the sizes.
inline uint32_t DataValue(Random &r)
{
	static constexpr uint32_t edges[] = {0,          1,          0x7F,       0x80,       0xFF,       0x7FFF,
	                                     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
	                                     0xFFFFFF80, 0xFFFF8000, 0x00FF00FF, 0x0000FFFE};
	switch (r.Below(4)) {
	case 0: return static_cast<uint32_t>(static_cast<int32_t>(r.Below(256)) - 128);
	case 1: return edges[r.Below(std::size(edges))];
	default: return r.Next();
	}
}

// The 24-bit space of random bytes that every state starts from, with the
// vector table in its first 1 KB.
inline const std::vector<uint8_t> &Background()
{
	static const std::vector<uint8_t> bytes = [] {
		std::vector<uint8_t> b(ATARI_MEMORY_SIZE);
		Random r(SEED);
		for (size_t i = 0; i < b.size(); i += 2)
			Memory_StoreBE16(&b[i], r.Next());
		for (uint32_t n = 0; n < 256; n++)
			Memory_StoreBE32(&b[4 * n], HANDLERS + 8 * n);
		return b;
	}();
	return bytes;
}

// What a CPU of `level` runs of the row of `base`: the base and the
// opcodes merged into it, each an instruction of that level.
inline std::vector<uint16_t> Members(uint32_t base, int level)
{
	static std::vector<std::vector<std::vector<uint16_t>>> by_level(HANDLER_LEVELS);
	std::vector<std::vector<uint16_t>> &lists = by_level[level];
	if (lists.empty()) {
		const std::vector<DecodedInstruction> &decoded = table_rows::Decoded();
		lists.resize(OPCODE_COUNT);
		for (uint32_t i = 0; i < OPCODE_COUNT; i++) {
			const DecodedInstruction &d = decoded[i];
			const bool implemented = d.mnemonic != MN_ILLEGAL && d.min_level <= level &&
			                         (d.unimpl_level == 0 || d.unimpl_level > level);
			if (implemented)
				lists[d.merged_opcode >= 0 ? static_cast<uint32_t>(d.merged_opcode) & 0xFFFF : i].push_back(
					static_cast<uint16_t>(i));
		}
	}
	return lists[base];
}

struct State {
	VectorTest test;
	uint32_t row;     // the table row's base opcode
	uint16_t words[1 + WORDS_AFTER_OPCODE];
};

// Up to OPCODES_PER_ROW opcodes of the row (its base first, the others
// drawn from its merged pattern: other registers, conditions, quick
// values), taking turns in the row's states: random registers (A7 and the
// stacks anywhere, odd ones too), SR with a random mask and CCR, S
// alternating from one turn to the next and M random, the T bits clear; the
// instruction anywhere, random words after the opcode (so every indexed
// word is in the brief or the full format by its bit 8, with random
// displacement sizes and indirection, and displacements, immediates and
// the extension words of the bit fields and the long multiplies take any
// value).
inline void AddStates(uint32_t base, int level, std::vector<State> &states)
{
	std::vector<uint16_t> members = Members(base, level);
	Random pick(SEED ^ (static_cast<uint64_t>(base) << 32));
	std::vector<uint16_t> opcodes;
	if (std::find(members.begin(), members.end(), base) != members.end())
		opcodes.push_back(static_cast<uint16_t>(base));
	members.erase(std::remove(members.begin(), members.end(), base), members.end());
	while (opcodes.size() < OPCODES_PER_ROW && !members.empty()) {
		const size_t i = pick.Below(static_cast<uint32_t>(members.size()));
		opcodes.push_back(members[i]);
		members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
	}
	if (opcodes.empty())
		return;
	for (int k = 0; k < STATES_PER_ROW; k++) {
		const uint16_t opcode = opcodes[static_cast<size_t>(k) % opcodes.size()];
		const bool user = (static_cast<size_t>(k) / opcodes.size()) & 1;
		Random r(SEED ^ (static_cast<uint64_t>(base) << 24) ^ static_cast<uint64_t>(k + 1));
		State st{};
		st.row = base;
		VectorState &s = st.test.initial;
		for (uint32_t &d : s.d)
			d = DataValue(r);
		for (uint32_t &a : s.a)
			a = r.Next();
		s.usp = r.Next();
		s.ssp = r.Next();
		s.msp = r.Next();
		s.sr = (user ? 0 : SR_S) | (r.Below(2) ? SR_M : 0) | (r.Below(8) << 8) | r.Below(32);
		const uint32_t code = CODE_LOW + 2 * r.Below((CODE_HIGH - CODE_LOW) / 2);
		st.words[0] = opcode;
		for (int i = 1; i <= WORDS_AFTER_OPCODE; i++)
			st.words[i] = static_cast<uint16_t>(r.Next());
		s.pc = code + 4;
		s.prefetch[0] = st.words[0];
		s.prefetch[1] = st.words[1];
		for (int i = 2; i <= WORDS_AFTER_OPCODE; i++)
			s.ram.push_back({code + 2u * static_cast<uint32_t>(i), st.words[i]});
		char name[40];
		snprintf(name, sizeof(name), "opcode $%04X (row $%04X)", opcode, base);
		st.test.name = name;
		states.push_back(std::move(st));
	}
}

// `background` what memory holds besides the state's words; `translation`
// the MMU registers every state starts with (none by default).
inline std::vector<VectorOutcome> RunAll(HandlerTableMatrix &matrix, VectorFamily family, uint32_t model,
                                         const std::vector<State> &states, const std::vector<uint8_t> &background,
                                         const VectorTranslation &translation)
{
	std::vector<VectorOutcome> outcomes(states.size());
	VectorRun_Begin(matrix, family, model);
	VectorRun_SetBackground(background);
	VectorRun_SetTranslation(translation);
	// The 68030 MMU registers that PMOVE reaches without an MMU model start
	// every state alike.
	const Mmu030RegisterCopies saved = mmu030_copies;
	for (size_t i = 0; i < states.size(); i++) {
		mmu030_copies = {};
		VectorRun_Execute(states[i].test, outcomes[i]);
	}
	mmu030_copies = saved;
	VectorRun_End();
	return outcomes;
}

// The same with the 68040/68060 root table `root` for both privileges and TC `tc`.
inline std::vector<VectorOutcome> RunAll(HandlerTableMatrix &matrix, VectorFamily family, uint32_t model,
                                         const std::vector<State> &states,
                                         const std::vector<uint8_t> &background = Background(), uint32_t root = 0,
                                         uint32_t tc = 0)
{
	VectorTranslation translation;
	translation.urp = translation.srp = root;
	translation.tc = tc;
	return RunAll(matrix, family, model, states, background, translation);
}

// A word's value after a run: what the run wrote there, else what the
// state or the background put there.
inline uint16_t WordAfter(const VectorOutcome &o, const State &st, uint32_t address,
                          const std::vector<uint8_t> &background = Background())
{
	address &= 0xFFFFFE;
	const auto w = std::lower_bound(o.written.begin(), o.written.end(), address,
	                                [](const VectorRamWord &x, uint32_t a) { return x.address < a; });
	if (w != o.written.end() && w->address == address)
		return w->value;
	const VectorState &s = st.test.initial;
	const uint32_t code = s.pc - 4;
	if (address - code < 2u * (1 + WORDS_AFTER_OPCODE))
		return st.words[(address - code) / 2];
	return static_cast<uint16_t>(Memory_LoadBE16(&background[address]));
}

inline bool Wrote(const VectorOutcome &o, uint32_t address)
{
	address &= 0xFFFFFE;
	return std::any_of(o.written.begin(), o.written.end(), [&](const VectorRamWord &w) { return w.address == address; });
}

// The differences of the run of the table `name` from the fast one in the
// registers, stacks, SR, PC, the stopped state and the words either wrote,
// one line each; empty when alike.
inline std::string Differences(const VectorOutcome &p, const VectorOutcome &f, const State &st, const char *name,
                               const std::vector<uint8_t> &background = Background())
{
	std::string text;
	auto compare = [&](const std::string &what, uint32_t x, uint32_t y, int digits = 8) {
		if (x == y)
			return;
		char line[120];
		snprintf(line, sizeof(line), "    %s $%0*X on the %s table, $%0*X on the fast one\n", what.c_str(), digits, x,
		         name, digits, y);
		text += line;
	};
	for (int i = 0; i < 8; i++)
		compare("D" + std::to_string(i), p.d[i], f.d[i]);
	for (int i = 0; i < 7; i++)
		compare("A" + std::to_string(i), p.a[i], f.a[i]);
	compare("USP", p.usp, f.usp);
	compare("ISP", p.ssp, f.ssp);
	compare("MSP", p.msp, f.msp);
	compare("SR", p.sr, f.sr, 4);
	compare("PC", p.pc, f.pc);
	compare("stopped", p.stopped, f.stopped, 1);
	std::vector<uint32_t> addresses;
	for (const VectorRamWord &w : p.written)
		addresses.push_back(w.address);
	for (const VectorRamWord &w : f.written)
		addresses.push_back(w.address);
	std::sort(addresses.begin(), addresses.end());
	addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
	for (uint32_t address : addresses) {
		char word[24];
		snprintf(word, sizeof(word), "word at $%06X", address);
		compare(word, WordAfter(p, st, address, background), WordAfter(f, st, address, background), 4);
	}
	return text;
}

inline const char *MnemonicName(int id)
{
	for (const MnemonicEntry &m : mnemonic_table)
		if (m.id == id && m.name[0] != '\0')
			return m.name;
	return "?";
}

// The state a mismatch report starts with: the instruction and the
// registers before it.
inline std::string Describe(const State &st)
{
	const VectorState &s = st.test.initial;
	const uint16_t opcode = st.words[0];
	std::string text;
	char line[200];
	snprintf(line, sizeof(line), "  %s %s at $%06X, words", st.test.name.c_str(),
	         MnemonicName(table_rows::Decoded()[opcode].mnemonic), s.pc - 4);
	text += line;
	for (int i = 0; i < 8; i++) {
		snprintf(line, sizeof(line), " %04X", st.words[i]);
		text += line;
	}
	text += "\n    before:";
	for (int i = 0; i < 8; i++) {
		snprintf(line, sizeof(line), " D%d=%08X", i, s.d[i]);
		text += line;
	}
	text += "\n           ";
	for (int i = 0; i < 7; i++) {
		snprintf(line, sizeof(line), " A%d=%08X", i, s.a[i]);
		text += line;
	}
	snprintf(line, sizeof(line), "\n            USP=%08X ISP=%08X MSP=%08X SR=%04X\n", s.usp, s.ssp, s.msp, s.sr);
	text += line;
	return text;
}

// "rows (states): 4E73 (3) ..." of the rows that differed, in order.
inline std::string RowList(const std::vector<std::pair<uint32_t, int>> &differing_rows)
{
	std::string list;
	for (size_t i = 0; i < differing_rows.size() && i < ROWS_LISTED_MAX; i++) {
		char item[24];
		snprintf(item, sizeof(item), " %04X (%d)", differing_rows[i].first, differing_rows[i].second);
		list += item;
	}
	if (differing_rows.size() > ROWS_LISTED_MAX)
		list += " and " + std::to_string(differing_rows.size() - ROWS_LISTED_MAX) + " more";
	return list;
}

// The states that differed: how many, the first ones in full (the state
// and its differences), and the rows with the count of each.
struct Mismatches {
	int count = 0;
	std::string report;
	std::vector<std::pair<uint32_t, int>> rows; // base, states
	void Add(const State &st, const std::string &diff)
	{
		if (++count <= REPORTED_MAX)
			report += Describe(st) + diff;
		if (rows.empty() || rows.back().first != st.row)
			rows.push_back({st.row, 0});
		rows.back().second++;
	}
	std::string RowNames() const { return RowList(rows); }
};

// A DBcc that branches to an odd target: the 68020-68060 tables take the
// fault with PC at the target, the fast tables with PC on the DBcc, so the
// frames differ (the state is left out of the comparison).
inline bool OddDbccTargetFault(const State &st, const VectorOutcome &tested)
{
	return (st.row & 0xF0F8) == 0x50C8 && tested.pc == HANDLERS + 8 * 3;
}

} // namespace differential
