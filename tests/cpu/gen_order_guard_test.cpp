// The order guard: every handler each back-end generates, read from the
// generator's output and walked along every straight path (each block
// entered or skipped, each loop run once or not at all, to the first
// return), must keep the rules of its CPU class's frame. A family that
// writes a step order of its own, or a sequencer step placed wrong, shows
// here for every handler it touches, not only for the handlers a test
// names.
//
// The 68000/68010 queue (cycle-exact and prefetch back-ends): every refill
// P(k) reads a word after the last one it read since the PC was loaded
// (the not-taken branch's stale-word refill excepted), and a path that
// ends normally copies IRC into IR exactly once.
// The 68020 and 68030 prefetch buffer: the instruction's words are read in rising
// order, none skipped and none twice, the indexed step taking its words at
// PC; one IRC fetch or refill on a path that ends normally, after every
// word; the flags are stored before it and no data is read after it; a
// refill follows a new PC.
// The fast stream: the pointer moves once on a path.
// The 68040/68060 cache tables: the mnemonic first, no IRC and no count;
// PC moves once on a path (besides its moves to an indexed operand's
// word), after every stream word and every data access.
// The 68040 MMU table: the mnemonic and the declared count first, every
// exit returning the count (or a taken branch's 10) x 256; PC moves once,
// after every access but a committed final write; a commit (the restart
// flag cleared) comes with no register fix-up recorded and is followed by
// the PC and instruction PC (and a data register's result) and then
// exactly one write (one per write checked before it: UNPK's two bytes;
// TRAP's exception in its place), nothing after it;
// no fix-up is recorded after the commit or left recorded at an exit.
// The 68060 MMU table: the mnemonic and the count first; every stream word
// and data access through the MMU's operations (none through the banks,
// the access set's data slots or the host pointer); PC moves once, after
// every access; an address register changed before a later access (or an
// exception) has been recorded in a fix-up pair first on the path, and a
// path that recorded one empties the pairs before it returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "generated_output.h"

namespace {

// A handler's body as a tree: statements, and blocks (if, else, for) with
// their heads.
struct Node {
	enum Kind { Statement, If, For } kind = Statement;
	std::string text;               // the statement, or the block's head
	std::vector<Node> body, other;  // the block; an if's else block
};

struct GeneratedHandler {
	std::string name, comment;
	std::vector<Node> body;
};

std::string Trimmed(const std::string &line)
{
	const size_t first = line.find_first_not_of("\t ");
	return first == std::string::npos ? "" : line.substr(first);
}

// Parses the statements of `lines` from `at` to the closing brace of the
// block (consumed).
std::vector<Node> ParseBlock(const std::vector<std::string> &lines, size_t &at)
{
	std::vector<Node> nodes;
	while (at < lines.size()) {
		const std::string line = Trimmed(lines[at++]);
		if (line == "}")
			return nodes;
		if (line == "} else {") {
			// The caller's if takes the rest as its else block.
			at--;
			return nodes;
		}
		if (line.size() > 2 && line.compare(line.size() - 2, 2, " {") == 0) {
			Node block;
			block.kind = line.rfind("for (", 0) == 0 ? Node::For : Node::If;
			block.text = line.substr(0, line.size() - 2);
			block.body = ParseBlock(lines, at);
			if (at < lines.size() && Trimmed(lines[at]) == "} else {") {
				at++;
				block.other = ParseBlock(lines, at);
			}
			nodes.push_back(std::move(block));
			continue;
		}
		Node statement;
		statement.text = line;
		nodes.push_back(std::move(statement));
	}
	return nodes;
}

// Every handler of a back-end's sixteen line files.
std::vector<GeneratedHandler> Handlers(const std::string &backend)
{
	std::vector<GeneratedHandler> handlers;
	for (int line = 0; line < 16; line++) {
		char file[64];
		snprintf(file, sizeof file, "%s_line%x.cpp", backend.c_str(), line);
		std::istringstream in(GeneratedFile(file));
		std::vector<std::string> lines;
		for (std::string text; std::getline(in, text);)
			lines.push_back(text);
		for (size_t i = 0; i < lines.size(); i++) {
			if (lines[i].rfind("uint32_t handler_", 0) != 0 || i + 1 >= lines.size() || lines[i + 1] != "{")
				continue;
			GeneratedHandler h;
			h.name = lines[i].substr(9, lines[i].find('(') - 9);
			h.comment = i > 0 ? lines[i - 1] : "";
			size_t at = i + 2;
			h.body = ParseBlock(lines, at);
			handlers.push_back(std::move(h));
			i = at;
		}
	}
	return handlers;
}

// One straight path: its statements in order, a block's head standing
// before the statements it guards ("? head" entered, "! head" skipped).
using Path = std::vector<std::string>;

// Appends to `paths` every way through `nodes` from `prefix`; a path ends
// at its first return.
void Walk(const std::vector<Node> &nodes, size_t index, Path prefix, std::vector<Path> &done,
          const std::function<void(Path)> &rest)
{
	if (index == nodes.size()) {
		rest(std::move(prefix));
		return;
	}
	const Node &n = nodes[index];
	auto next = [&](Path p) { Walk(nodes, index + 1, std::move(p), done, rest); };
	if (n.kind == Node::Statement) {
		prefix.push_back(n.text);
		if (n.text.rfind("return", 0) == 0) {
			done.push_back(std::move(prefix));
			return;
		}
		next(std::move(prefix));
		return;
	}
	// Entered: the block's statements, then what follows it.
	Path in = prefix;
	in.push_back("? " + n.text);
	Walk(n.body, 0, std::move(in), done, next);
	// Skipped (a loop run no time), or its else block.
	Path out = std::move(prefix);
	out.push_back("! " + n.text);
	Walk(n.other, 0, std::move(out), done, next);
}

std::vector<Path> Paths(const GeneratedHandler &h)
{
	std::vector<Path> done;
	Walk(h.body, 0, {}, done, [&](Path p) { done.push_back(std::move(p)); });
	return done;
}

bool Contains(const std::string &text, const char *what) { return text.find(what) != std::string::npos; }

// A path that leaves through exception processing, or through a core
// routine that ends the instruction its own way (the stopped state, an
// FPU or MMU operation that took an exception).
bool ExceptionPath(const Path &p)
{
	static const std::regex exception(
		"m68k_exception\\(|m68k_address_error|m68k_illegal_instruction|m68k_handler_illegal|m68k_unimplemented|"
		"m68k_stop\\(|exception_taken|^\\? if \\(!m68k_|^return m68k_");
	for (const std::string &s : p)
		if ((s[0] != '!' || Contains(s, "exception_taken")) && std::regex_search(s, exception))
			return true;
	// An MMU operation that did not complete took the line-F exception.
	for (const std::string &s : p)
		if (s.rfind("! if (mmu_op30(", 0) == 0 && Contains(s, ") == 0"))
			return true;
	return false;
}

// The first number after `call(` in `s`, or -1.
int Argument(const std::string &s, const std::string &call)
{
	const size_t at = s.find(call + "(");
	if (at == std::string::npos)
		return -1;
	return atoi(s.c_str() + at + call.size() + 1);
}

// `regs.pc += n;` as a statement of its own: n, else 0.
int PcAdvance(const std::string &s)
{
	if (s.rfind("regs.pc += ", 0) != 0)
		return 0;
	return atoi(s.c_str() + 11);
}

using Rule = std::function<std::string(const Path &)>;

// The 68000/68010 queue: refills at rising addresses since the PC was
// loaded, and IR taken once on a path that ends normally.
std::string QueueRule(const Path &p, const char *fetch)
{
	int base = 0, last = 2; // irc holds the word at PC + 2 at entry
	int ir = 0;
	bool stale_refill = false;
	for (const std::string &s : p) {
		if (s[0] == '?' || s[0] == '!')
			continue;
		if (s.rfind("regs.pc = ", 0) == 0) {
			base = 0;
			last = -2;
			continue;
		}
		base += PcAdvance(s);
		const int k = Argument(s, fetch);
		if (k >= 0) {
			const int at = base + k;
			// A branch that is not taken refills the word its displacement left.
			if (at <= last && !(k == 0 && !stale_refill)) {
				return "refill P(" + std::to_string(k) + ") reads PC + " + std::to_string(at) +
				       " after PC + " + std::to_string(last);
			}
			if (at <= last)
				stale_refill = true;
			last = at;
		}
		if (s == "regs.ir = regs.irc;")
			ir++;
		// RESET fetches the words after it again once the devices are reset.
		if (s == "m68k_reset_instruction();")
			last = base;
	}
	if (!ExceptionPath(p) && ir != 1)
		return "IR taken " + std::to_string(ir) + " times on a path that ends normally";
	return "";
}

// The 68020/68030 buffer, read through `word` and refilled after a change
// of flow through `refill`; `irc_first` where a class may fetch IRC before
// the read of a read-modify-write (the cycle-exact 68020, by its rows' step
// lines), whose flags then come after it.
std::string Stream020Rule(const Path &p, const char *word, bool irc_first,
                          const std::string &refill = "m68k_refill_prefetch_020")
{
	int next = 2;        // offset from PC of the next word to read
	int fetches = 0;     // IRC fetches and refills
	bool fetched = false, new_pc = false, moved_pc = false;
	const std::regex iword(std::string(word) + "\\((\\d+)\\)");
	static const std::regex flag_store("^regflags\\.|handler_store_xflags\\(|m68k_set_divide_by_zero_flags\\(");
	static const std::regex data_read("x_get_(byte|word|long)\\(|get_long\\(|x_get_bitfield\\(");
	for (const std::string &s : p) {
		const bool head = s[0] == '?' || s[0] == '!';
		if (head && s[0] == '!')
			continue;
		if (!head && s.rfind("regs.pc = ", 0) == 0) {
			new_pc = true;
			next = -1000; // a new stream: the refill reads it
			continue;
		}
		if (const int n = PcAdvance(s)) {
			next -= n;
			moved_pc = true;
		}
		if (!head && Contains(s, (refill + "(").c_str())) {
			if (!new_pc)
				return "refill without a new PC";
			fetches++;
			fetched = true;
			continue;
		}
		if (!head && Contains(s, "m68k_refill_prefetch_not_taken")) {
			if (!moved_pc)
				return "not-taken refill with PC at the instruction";
			if (next != 0)
				return "not-taken refill with the word at PC + " + std::to_string(next) + " unread";
			fetches++;
			fetched = true;
			continue;
		}
		if (!head && Contains(s, "m68k_resync_prefetch()")) {
			fetches++;
			fetched = true;
			continue;
		}
		if (Contains(s, "m68k_ea_indexed(") || Contains(s, "m68k_ea_indexed_ce020(")) {
			if (next != 0)
				return "indexed step with its word at PC + " + std::to_string(next);
			next = 0; // PC past the index words
		}
		static const std::regex ilong("m68k_ilong_020(_ce)?\\((\\d+)\\)");
		std::smatch long_fetch;
		if (std::regex_search(s, long_fetch, ilong)) {
			const int k = std::stoi(long_fetch[2]);
			if (fetched || k != next)
				return "stream long PC + " + std::to_string(k) + " read where PC + " + std::to_string(next) + " is next";
			next = k + 4;
		}
		const bool irc = s.rfind("regs.irc = ", 0) == 0;
		for (std::sregex_iterator m(s.begin(), s.end(), iword), end; m != end; ++m) {
			const int k = std::stoi((*m)[1]);
			if (fetched)
				return "stream word PC + " + std::to_string(k) + " read after the IRC fetch";
			if (k != next)
				return "stream word PC + " + std::to_string(k) + " read where PC + " + std::to_string(next) +
				       " is next";
			next = k + 2;
		}
		if (irc) {
			fetches++;
			fetched = true;
		}
		if (fetched && !irc_first && !irc && !head && std::regex_search(s, flag_store))
			return "flags stored after the IRC fetch: " + s;
		if (fetched && !irc_first && std::regex_search(s, data_read))
			return "data read after the IRC fetch: " + s;
	}
	if (fetches > 1)
		return std::to_string(fetches) + " IRC fetches or refills";
	if (fetches == 0 && !ExceptionPath(p))
		return "no IRC fetch on a path that ends normally";
	return "";
}

std::string Prefetch020Rule(const Path &p) { return Stream020Rule(p, "m68k_iword_020", false); }
std::string Prefetch030Rule(const Path &p)
{
	return Stream020Rule(p, "m68k_iword_030", false, "m68k_refill_prefetch_030");
}

// The fast stream (and the alternate sets' host pointer): the pointer
// moves once, besides its moves to an indexed operand's word, which the
// indexed step takes.
std::string FastRule(const Path &p)
{
	int moves = 0;
	for (size_t i = 0; i < p.size(); i++)
		if (p[i].rfind("regs.pc_host += ", 0) == 0 &&
		    !(i + 1 < p.size() && (Contains(p[i + 1], "m68k_ea_indexed_fast(") || Contains(p[i + 1], "m68k_ea_indexed("))))
			moves++;
	return moves > 1 ? std::to_string(moves) + " moves of the stream pointer" : "";
}

// The cache tables: see the head of the file.
std::string Cache040Rule(const Path &p)
{
	if (p.empty() || p[0].rfind("current_mnemonic = ", 0) != 0)
		return "the mnemonic is not the first statement";
	int moves = 0;
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (Contains(s, "regs.irc") || Contains(s, "instr_base_cycles"))
			return "IRC or a count written: " + s;
		if (s.rfind("return ", 0) == 0 && s != "return 0;")
			return "a count returned: " + s;
		if (s.rfind("regs.pc += ", 0) == 0) {
			if (!(i + 1 < p.size() && Contains(p[i + 1], "m68k_ea_indexed_040(")))
				moves++;
			continue;
		}
		if (moves == 0)
			continue;
		if (Contains(s, "m68k_iword_040(") || Contains(s, "m68k_ilong_040("))
			return "a stream word read after PC moved: " + s;
		if (Contains(s, "x_get_") || Contains(s, "x_put_") || Contains(s, "get_long(") || Contains(s, "put_long("))
			return "a data access after PC moved: " + s;
	}
	return moves > 1 ? std::to_string(moves) + " moves of PC" : "";
}

// The 68030 MMU table: the mnemonic first; no IRC and no refill (the run
// loop fetches each opcode); every access through the restart log (no
// access of the set or of a bank); the stream words and longs at rising
// offsets from PC, none skipped and none twice, the indexed step taking
// its words at PC; and an address register changed while an access still
// follows only after its fix-up, so a fault puts it back.
std::string Mmu030Rule(const Path &p)
{
	if (p.empty() || p[0].rfind("current_mnemonic = ", 0) != 0)
		return "the mnemonic is not the first statement";
	static const std::regex unlogged("(^|[^_a-z])(x_)?(get|put)_(byte|word|long)\\(");
	static const std::regex stream("mmu030_i(word|long)\\((\\d+)\\)");
	static const std::regex an_write("^m68k_areg\\((.+?)\\) = ");
	static const std::regex access("mmu030_(logged_|iword|ilong|ea_indexed|movem_|restore_)|x_(get|put)_bitfield|fpu_");
	int next = 2;
	std::vector<std::string> fixed;
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (s[0] == '!')
			continue;
		if (Contains(s, "regs.irc") || Contains(s, "m68k_refill_prefetch") || Contains(s, "m68k_resync_prefetch"))
			return "a prefetch step: " + s;
		if (std::regex_search(s, unlogged))
			return "an access outside the log: " + s;
		next -= PcAdvance(s);
		if (s.rfind("regs.pc = ", 0) == 0)
			next = -1000; // no stream word after a new PC
		if (Contains(s, "mmu030_ea_indexed(")) {
			if (next != 0)
				return "indexed step with its word at PC + " + std::to_string(next);
			next = 0;
		}
		for (std::sregex_iterator m(s.begin(), s.end(), stream), end; m != end; ++m) {
			const int k = std::stoi((*m)[2]);
			if (k != next)
				return "stream " + (*m)[1].str() + " PC + " + std::to_string(k) + " read where PC + " +
				       std::to_string(next) + " is next";
			next = k + ((*m)[1] == "long" ? 4 : 2);
		}
		std::smatch fix;
		if (s.rfind("mmu030_fixup(", 0) == 0)
			fixed.push_back(s.substr(13, s.size() - 15));
		if (std::regex_search(s, fix, an_write)) {
			bool follows = false;
			for (size_t j = i + 1; j < p.size() && !follows; j++)
				follows = p[j][0] != '!' && std::regex_search(p[j], access);
			if (follows && std::find(fixed.begin(), fixed.end(), fix[1].str()) == fixed.end())
				return "A" + fix[1].str() + " changed without its fix-up while an access follows: " + s;
		}
	}
	return "";
}

// The 68040 MMU table: see the head of the file.
std::string Mmu040Rule(const Path &p)
{
	if (p.size() < 2 || p[0].rfind("current_mnemonic = ", 0) != 0 || p[1].rfind("instr_base_cycles = ", 0) != 0)
		return "the mnemonic and the count are not the first statements";
	static const std::regex access("\\b(mmu040_get_\\w+|mmu040_put_\\w+|mmu_get_\\w+|mmu_put_\\w+|mmu_moves_\\w+|"
	                               "x_get_\\w+|x_put_\\w+|m68k_ea_indexed)\\(");
	static const std::regex write("\\b(mmu040_put_\\w+|mmu_put_\\w+|mmu_moves_put_\\w+)\\(");
	const std::string count = "return " + p[1].substr(20, p[1].size() - 21) + " * 256;";
	static const std::regex probe("\\bmmu_probe_(locked_)?write\\(");
	bool fixup = false, committed = false, written = false;
	int moves = 0, probes = 0, writes = 0;
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (s.rfind("mmu_fixup_record(0, ", 0) == 0) {
			if (committed)
				return "a fix-up recorded after the commit";
			fixup = true;
			continue;
		}
		if (s == "MmuRegisterFixup[0].reg = -1;") {
			fixup = false;
			continue;
		}
		if (s.rfind("return ", 0) == 0) {
			if (fixup)
				return "a fix-up left recorded at the exit";
			if (s != count && s != "return 10 * 256;")
				return "another count returned: " + s;
			if (committed && !written)
				return "a commit without its final write";
			continue;
		}
		if (std::regex_search(s, probe)) {
			probes++;
			continue;
		}
		if (s == "mmu040_restartable = 0;") {
			if (fixup)
				return "the restart flag cleared with a fix-up recorded";
			if (committed)
				return "the restart flag cleared twice";
			committed = true;
			continue;
		}
		if (s.rfind("regs.pc += ", 0) == 0) {
			if (!(i + 1 < p.size() && Contains(p[i + 1], "m68k_ea_indexed(")))
				moves++;
			continue;
		}
		// Between the commit and the write: the instruction PC, and a data
		// register's result (CAS's Dc), which a complete instruction has.
		if (committed && !written && s.rfind("handler_merge_dreg(", 0) == 0)
			continue;
		// TRAP: complete, then its exception in place of a write.
		if (committed && !written && s.rfind("m68k_exception(32 + ", 0) == 0) {
			written = true;
			continue;
		}
		if (committed && s != "regs.instr_pc = regs.pc;" && !std::regex_search(s, write) && s[0] != '?' &&
		    s[0] != '!')
			return std::string(written ? "a step after the final write: " : "a step between the commit and the final write: ") + s;
		if (!std::regex_search(s, access))
			continue;
		if (committed) {
			// Several writes only where each was checked before the commit.
			if (!std::regex_search(s, write) || ++writes > std::max(probes, 1))
				return "an access after the final write was committed: " + s;
			written = true;
			continue;
		}
		if (moves > 0)
			return "an access after PC moved: " + s;
	}
	return moves > 1 ? std::to_string(moves) + " moves of PC" : "";
}

// The 68060 MMU table: see the head of the file.
std::string Mmu060Rule(const Path &p)
{
	if (p.size() < 2 || p[0].rfind("current_mnemonic = ", 0) != 0 || p[1].rfind("instr_base_cycles = ", 0) != 0)
		return "the mnemonic and the count are not the first statements";
	static const std::regex past_the_mmu(
		R"((^|[^_a-z0-9])(x_(get|put)_(byte|word|long)|get_(byte|word|long)|put_(byte|word|long)|m68k_iword_040|m68k_ilong_040)\(|regs\.pc_host|regs\.irc)");
	static const std::regex access(
		R"(mmu060_(get_|put_)|mmu_(probe|get|put|moves|move16)_|x_get_bitfield\(|m68k_ea_indexed\()");
	static const std::regex exception(R"(m68k_exception\(|m68k_address_error|m68k_unimplemented_060\()");
	static const std::regex areg(R"(^m68k_areg\(([^)]*)\) (=|\+=|-=) )");
	int moves = 0;
	bool recorded_any = false, emptied = false;
	std::vector<std::string> recorded, unrecorded;
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (std::regex_search(s, past_the_mmu))
			return "an access past the MMU: " + s;
		if (s.rfind("mmu_fixup_record(", 0) == 0) {
			const size_t comma = s.find(", ");
			recorded.push_back(s.substr(comma + 2, s.rfind(')') - comma - 2));
			recorded_any = true;
			continue;
		}
		if (s.rfind("MmuRegisterFixup[0].reg = ", 0) == 0)
			emptied = true;
		std::smatch m;
		if (std::regex_search(s, m, areg) &&
		    std::find(recorded.begin(), recorded.end(), m[1].str()) == recorded.end())
			unrecorded.push_back(m[1].str());
		const bool accesses = std::regex_search(s, access);
		if ((accesses || std::regex_search(s, exception)) && !unrecorded.empty())
			return "A" + unrecorded[0] + " changed before an access without its fix-up: " + s;
		if (accesses) {
			if (moves > 0 && !(i > 0 && p[i - 1].rfind("regs.pc += ", 0) == 0 && Contains(s, "m68k_ea_indexed(")))
				return "an access after PC moved: " + s;
		}
		if (s.rfind("regs.pc += ", 0) == 0 && !(i + 1 < p.size() && Contains(p[i + 1], "m68k_ea_indexed(")))
			moves++;
		if (s.rfind("return ", 0) == 0 && recorded_any && !emptied)
			return "a return with its fix-up pairs still recorded";
	}
	return moves > 1 ? std::to_string(moves) + " moves of PC" : "";
}

struct GuardedBackend {
	const char *name;
	Rule rule;
	std::vector<int> models; // its tables
	bool complete;           // no row on the stand-in
};

// Rows of a table that hold the stand-in handler.
int StandInRows(const std::string &backend, int model)
{
	std::istringstream in(GeneratedFile(backend + "_table_" + std::to_string(model) + ".cpp"));
	int rows = 0;
	for (std::string line; std::getline(in, line);)
		rows += Contains(line, ("{handler_" + backend + "_unwritten,").c_str()) ? 1 : 0;
	return rows;
}

void CheckBackend(const GuardedBackend &b)
{
	const std::vector<GeneratedHandler> handlers = Handlers(b.name);
	ASSERT_FALSE(handlers.empty()) << "no generated handlers of " << b.name;
	int broken = 0;
	std::string report;
	for (const GeneratedHandler &h : handlers) {
		for (const Path &p : Paths(h)) {
			const std::string fault = b.rule(p);
			if (fault.empty())
				continue;
			if (++broken <= 12)
				report += h.name + " " + h.comment + ": " + fault + "\n";
			break;
		}
	}
	EXPECT_EQ(broken, 0) << "handlers of " << b.name << " that break their class's order; the first ones:\n"
	                     << report;
	if (b.complete) {
		for (int model : b.models) {
			EXPECT_EQ(StandInRows(b.name, model), 0) << "the " << model << " table of a complete back-end";
		}
	}
}

TEST(OrderGuard, EveryHandlerOfEveryBackEnd)
{
	const GuardedBackend backends[] = {
		{"ce000", [](const Path &p) { return QueueRule(p, "ce000_prefetch"); }, {68000, 68010}, true},
		{"prefetch000", [](const Path &p) { return QueueRule(p, "prefetch000_fetch"); }, {68000, 68010}, true},
		{"prefetch020", Prefetch020Rule, {68020}, true},
		{"prefetch030", Prefetch030Rule, {68030}, true},
		{"ce020", [](const Path &p) { return Stream020Rule(p, "m68k_iword_020_ce", true); }, {68020}, true},
		{"ce030",
		 [](const Path &p) { return Stream020Rule(p, "m68k_iword_030_ce", true, "m68k_refill_prefetch_030"); },
		 {68030}, true},
		{"fast", FastRule, {68000, 68010, 68020, 68030, 68040, 68060}, true},
		{"altfast", FastRule, {68000, 68010, 68020, 68030, 68040, 68060}, true},
		{"altindirect", FastRule, {68000, 68010, 68020, 68030, 68040, 68060}, true},
		{"cache040", Cache040Rule, {68040, 68060}, true},
		{"mmu030", Mmu030Rule, {68030}, true},
		{"mmu040", Mmu040Rule, {68040}, true},
		{"mmu060", Mmu060Rule, {68060}, true},
	};
	for (const GuardedBackend &b : backends) {
		SCOPED_TRACE(b.name);
		CheckBackend(b);
	}
}

// The guard itself: a handler that breaks each rule is caught.
TEST(OrderGuard, CatchesEachFault)
{
	struct Case {
		const char *what;
		std::vector<std::string> lines;
		Rule rule;
	};
	const Rule p020 = Prefetch020Rule;
	const Rule p030 = Prefetch030Rule;
	const Rule queue = [](const Path &p) { return QueueRule(p, "ce000_prefetch"); };
	const Rule cache = Cache040Rule;
	const Rule mmu = Mmu030Rule;
	const Rule mmu040 = Mmu040Rule;
	const Rule mmu060 = Mmu060Rule;
	const Case cases[] = {
		{"flags after IRC",
		 {"const uint32_t d = m68k_iword_020(2);", "regs.irc = m68k_iword_020(4);", "regflags.nzvc = 0;",
		  "regs.pc += 4;", "return 4 * 256;", "}"},
		 p020},
		{"a word skipped", {"regs.irc = m68k_iword_020(4);", "regs.pc += 4;", "return 4 * 256;", "}"}, p020},
		{"a word twice",
		 {"const uint32_t a = m68k_iword_020(2);", "const uint32_t b = m68k_iword_020(2);",
		  "regs.irc = m68k_iword_020(4);", "return 4 * 256;", "}"},
		 p020},
		{"no IRC on one path",
		 {"if (regflags.nzvc) {", "regs.irc = m68k_iword_020(2);", "}", "regs.pc += 2;", "return 4 * 256;", "}"},
		 p020},
		{"a read after IRC",
		 {"regs.irc = m68k_iword_020(2);", "const uint32_t v = x_get_word(0);", "return 4 * 256;", "}"}, p020},
		{"a refill at the old PC", {"m68k_refill_prefetch_020();", "return 4 * 256;", "}"}, p020},
		{"the 68020's refill in the 68030 buffer",
		 {"regs.pc = target;", "m68k_refill_prefetch_020();", "return 10 * 256;", "}"}, p030},
		{"no IRC after a completed MMU operation",
		 {"regs.pc += 4;", "if (mmu_op30(pc, opcode, extension, 0) == 0) {", "}", "return 4 * 256;", "}"}, p030},
		{"a not-taken refill before the last word",
		 {"regs.pc += 4;", "m68k_refill_prefetch_not_taken();", "return 12 * 256;", "}"}, p020},
		{"a queue refill backwards",
		 {"ce000_prefetch(4);", "ce000_prefetch(4);", "regs.ir = regs.irc;", "return 0;", "}"}, queue},
		{"IR twice", {"regs.ir = regs.irc;", "ce000_prefetch(4);", "regs.ir = regs.irc;", "return 0;", "}"}, queue},
		{"a write after the PC advance",
		 {"current_mnemonic = MN_CLR;", "regs.pc += 2;", "x_put_word(0, 0);", "return 0;", "}"}, cache},
		{"a stream word after the PC advance",
		 {"current_mnemonic = MN_CLR;", "regs.pc += 2;", "const uint32_t a = m68k_iword_040(2);", "return 0;", "}"},
		 cache},
		{"PC moved twice on one path",
		 {"current_mnemonic = MN_NOP;", "if (regflags.nzvc) {", "regs.pc += 2;", "}", "regs.pc += 2;", "return 0;",
		  "}"},
		 cache},
		{"a count from a cache handler", {"current_mnemonic = MN_NOP;", "regs.pc += 2;", "return 4 * 256;", "}"}, cache},
		{"an access outside the restart log",
		 {"current_mnemonic = MN_CLR;", "x_put_word(0, 0);", "regs.pc += 2;", "return 4 * 256;", "}"}, mmu},
		{"an MMU stream word skipped",
		 {"current_mnemonic = MN_ORI;", "const uint32_t a = mmu030_iword(4);", "return 4 * 256;", "}"}, mmu},
		{"An changed before an access without its fix-up",
		 {"current_mnemonic = MN_MOVE;", "m68k_areg(src_reg) = a + 2;", "mmu030_logged_write(b, v, 1, 5);",
		  "return 4 * 256;", "}"},
		 mmu},
		{"a refill in the MMU table",
		 {"current_mnemonic = MN_JMP;", "regs.pc = target;", "m68k_refill_prefetch_030();", "return 4 * 256;", "}"},
		 mmu},
		{"a fix-up left at the exit",
		 {"current_mnemonic = MN_CMPM;", "instr_base_cycles = 12;", "mmu_fixup_record(0, 0);",
		  "m68k_areg(0) += 2;", "regs.pc += 2;", "return 12 * 256;", "}"},
		 mmu040},
		{"the restart flag cleared with a fix-up recorded",
		 {"current_mnemonic = MN_ADD;", "instr_base_cycles = 12;", "mmu_fixup_record(0, 0);",
		  "mmu040_restartable = 0;", "regs.pc += 2;", "regs.instr_pc = regs.pc;", "mmu040_put_word(a, r);",
		  "MmuRegisterFixup[0].reg = -1;", "return 12 * 256;", "}"},
		 mmu040},
		{"a read after the commit",
		 {"current_mnemonic = MN_ADD;", "instr_base_cycles = 12;", "mmu040_restartable = 0;", "regs.pc += 2;",
		  "regs.instr_pc = regs.pc;", "const uint32_t v = mmu040_get_word(a);", "mmu040_put_word(a, v);",
		  "return 12 * 256;", "}"},
		 mmu040},
		{"two writes after the commit",
		 {"current_mnemonic = MN_MOVE;", "instr_base_cycles = 12;", "mmu040_restartable = 0;", "regs.pc += 2;",
		  "regs.instr_pc = regs.pc;", "mmu040_put_word(a, v);", "mmu040_put_word(a + 2, v);",
		  "return 12 * 256;", "}"},
		 mmu040},
		{"a register written between the commit and the write",
		 {"current_mnemonic = MN_LINK;", "instr_base_cycles = 16;", "mmu040_restartable = 0;", "regs.pc += 4;",
		  "regs.instr_pc = regs.pc;", "m68k_areg(6) = sp;", "mmu040_put_long(sp, v);",
		  "return 16 * 256;", "}"},
		 mmu040},
		{"no count stored", {"current_mnemonic = MN_NOP;", "regs.pc += 2;", "return 4 * 256;", "}"},
		 mmu040},
		{"a register written after the final write",
		 {"current_mnemonic = MN_LINK;", "instr_base_cycles = 16;", "mmu040_restartable = 0;", "regs.pc += 4;",
		  "regs.instr_pc = regs.pc;", "mmu040_put_long(sp, v);", "m68k_areg(6) = sp;",
		  "return 16 * 256;", "}"},
		 mmu040},
		{"an MMU handler without its count", {"current_mnemonic = MN_NOP;", "regs.pc += 2;", "return 4 * 256;", "}"},
		 mmu060},
		{"a data access past the MMU",
		 {"current_mnemonic = MN_CLR;", "instr_base_cycles = 8;", "x_put_word(0, 0);", "regs.pc += 2;",
		  "return 8 * 256;", "}"},
		 mmu060},
		{"an update an access follows without its fix-up",
		 {"current_mnemonic = MN_MOVE;", "instr_base_cycles = 8;", "m68k_areg(src_reg) = address + 2;",
		  "mmu060_put_word(0, 0);", "regs.pc += 2;", "return 8 * 256;", "}"},
		 mmu060},
		{"a return with a pair recorded",
		 {"current_mnemonic = MN_MOVE;", "instr_base_cycles = 8;", "mmu_fixup_record(0, src_reg);",
		  "m68k_areg(src_reg) = address + 2;", "mmu060_put_word(0, 0);", "regs.pc += 2;", "return 8 * 256;", "}"},
		 mmu060},
		{"an access after the PC advance",
		 {"current_mnemonic = MN_TST;", "instr_base_cycles = 8;", "regs.pc += 4;", "const uint32_t a = mmu060_get_iword(regs.pc + 2);",
		  "return 8 * 256;", "}"},
		 mmu060},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		size_t at = 0;
		GeneratedHandler h;
		h.body = ParseBlock(c.lines, at);
		bool caught = false;
		for (const Path &p : Paths(h))
			caught = caught || !c.rule(p).empty();
		EXPECT_TRUE(caught);
	}
}

} // namespace
