// The order guard: every handler of every back-end the generator writes
// (found from its output: each back-end writes <name>_handlers.h; one with
// no rule here fails), read from the generated files and walked along
// every straight path (each block entered or skipped, each loop run once
// or not at all, to the first return), must keep the rules of its CPU
// class's frame and make the data accesses of the rows it serves. A family
// that writes a step order of its own, or a sequencer step placed wrong,
// shows here for every handler it touches, not only for the handlers a
// test names.
//
// Data accesses, in every class: the reads and writes of each path that
// ends normally (outside loops; MOVEM's loop makes one transfer per turn)
// are those of each row the handler serves, taken from the row itself:
// its cycle-exact step line on the 68020/68030 cycle-exact tables, else its
// form's operand modes and sizes (a read-modify-write operand is one read
// and one write of its size, MOVE one read and one write, a push or pop of
// its own besides), with each chip's exceptions declared below (the 68000
// reads the destination of CLR, Scc and MOVE from SR, its bus a long as
// two words and one word after a list MOVEM loads, CAS writes only where
// it compared equal); the instructions whose accesses a core routine or
// the frame decides are listed apart.
// The 68000/68010 queue (cycle-exact and prefetch back-ends): every refill
// P(k) reads the word after the last one it read since the PC was loaded
// (the not-taken branch's stale-word refill excepted), and a path that
// ends normally copies IRC into IR exactly once and ends with the word
// after the next opcode read.
// The 68020 and 68030 prefetch buffer: the instruction's words are read in rising
// order, none skipped and none twice, the indexed step taking its words at
// PC; one IRC fetch or refill on a path that ends normally, after every
// word, IRC the word at the new PC; the flags are stored before it and no
// data is read after it (on the cycle-exact tables, except where the row's
// step line has a read or the operation's time after the IRC fetch); a
// refill follows a new PC.
// The fast stream, the 68040/68060 cache and MMU tables' streams: the words
// in rising order, none twice, and PC moved once past them by the row's
// length on a path that ends normally without a new PC (besides its move
// to an indexed operand's word).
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
// The 68030 MMU table: see its rule.
//
// The guard's own test plants seven faults of the kinds the generator had
// before in the generated handlers and must fail on every table each one
// reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/gen/ce020.h"
#include "cpu/gen/ce030.h"
#include "cpu/gen/describe.h"
#include "cpu/mnemonics.h"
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
	std::vector<std::string> lines; // the body's lines, its closing brace last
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

std::vector<Node> Parsed(const std::vector<std::string> &lines)
{
	size_t at = 0;
	return ParseBlock(lines, at);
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
			h.lines.assign(lines.begin() + static_cast<long>(i) + 2, lines.begin() + static_cast<long>(at));
			handlers.push_back(std::move(h));
			i = at;
		}
	}
	return handlers;
}

// One straight path: its statements in order, a block's head standing
// before the statements it guards ("? head" entered, "! head" skipped, its
// else block then following) and "}" where the block it opened ends.
using Path = std::vector<std::string>;

bool Head(const std::string &s) { return s[0] == '?' || s[0] == '!' || s == "}"; }

// Appends to `paths` every way through `nodes` from `prefix`; a path ends
// at its first return. A loop without a condition is entered; a path that
// goes on with the loop's next turn ("continue;") is left, as the paths
// from the loop's head cover that turn.
void Walk(const std::vector<Node> &nodes, size_t index, Path prefix, std::vector<Path> &done,
          const std::function<void(Path)> &rest)
{
	if (index == nodes.size()) {
		rest(std::move(prefix));
		return;
	}
	const Node &n = nodes[index];
	auto next = [&](Path p) {
		p.push_back("}");
		Walk(nodes, index + 1, std::move(p), done, rest);
	};
	if (n.kind == Node::Statement) {
		if (n.text == "continue;")
			return;
		prefix.push_back(n.text);
		if (n.text.rfind("return", 0) == 0) {
			done.push_back(std::move(prefix));
			return;
		}
		Walk(nodes, index + 1, std::move(prefix), done, rest);
		return;
	}
	// Entered: the block's statements, then what follows it.
	Path in = prefix;
	in.push_back("? " + n.text);
	Walk(n.body, 0, std::move(in), done, next);
	if (n.text == "for (;;)")
		return;
	// Skipped (a loop run no time), or its else block.
	Path out = std::move(prefix);
	out.push_back("! " + n.text);
	Walk(n.other, 0, std::move(out), done, next);
}

std::vector<Path> Paths(const std::vector<Node> &body)
{
	std::vector<Path> done;
	Walk(body, 0, {}, done, [&](Path p) { done.push_back(std::move(p)); });
	return done;
}

bool Contains(const std::string &text, const char *what) { return text.find(what) != std::string::npos; }

// The rows a handler serves: the form of each and the CPU level of the
// table that holds it (0 for the 68000 ... 5 for the 68060).
struct Row {
	const InstrForm *form;
	int level;
};

// What a rule knows of the handler besides its text: the rows it serves
// (none for a handler written by hand in the guard's own cases).
struct Context {
	std::vector<Row> rows;
};

// A path the machine never takes: the write cycle of TAS is never
// suppressed (tas_write_blocked() is false on every machine).
bool Unreachable(const Path &p) { return std::find(p.begin(), p.end(), "! if (!tas_write_blocked())") != p.end(); }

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

using Rule = std::function<std::string(const Path &, const Context &)>;

// The 68000/68010 queue: refills at rising addresses since the PC was
// loaded, none skipped, IR taken once on a path that ends normally, and
// the queue full at the next instruction there (its word after the opcode
// read).
std::string QueueRule(const Path &p, const char *fetch)
{
	int base = 0, last = 2; // irc holds the word at PC + 2 at entry
	int ir = 0;
	bool stale_refill = false;
	for (const std::string &s : p) {
		if (Head(s))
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
			if (at > last + 2)
				return "refill P(" + std::to_string(k) + ") skips the word at PC + " + std::to_string(last + 2);
			if (at <= last)
				stale_refill = true;
			last = at;
		}
		if (s == "regs.ir = regs.irc;")
			ir++;
		// RESET fetches the words after it again once the devices are reset.
		if (s == "m68k_reset_instruction();")
			last = base + 2;
	}
	if (ExceptionPath(p))
		return "";
	if (ir != 1)
		return "IR taken " + std::to_string(ir) + " times on a path that ends normally";
	if (last != base + 2)
		return "the queue ends at PC + " + std::to_string(last) + " with PC moved by " + std::to_string(base);
	return "";
}

// Whether a path of a cycle-exact row's step line fetches IRC before the
// work its flags are made of: a read (of a read-modify-write, BTST's) or
// the operation's own time (a multiply, a divide, a shift's count) after
// the IRC fetch. Elsewhere the flags are stored before it.
bool LineFetchesIrcBeforeTheFlags(const std::vector<std::vector<Ce020Step>> &line)
{
	for (const std::vector<Ce020Step> &path : line) {
		bool irc = false;
		for (const Ce020Step &step : path) {
			irc = irc || step.kind == Ce020Step::IrcFetch;
			const bool work = step.kind == Ce020Step::Read || step.kind == Ce020Step::FieldRead ||
			                  step.kind == Ce020Step::Transfers ||
			                  (step.kind == Ce020Step::Time && step.text.rfind("balance", 0) != 0);
			if (irc && work)
				return true;
		}
	}
	return false;
}

// The step line of a cycle-exact 68020/68030 row (empty for the others).
std::vector<std::vector<Ce020Step>> StepLine(const std::string &backend, const InstrForm &form)
{
	if (backend == "ce020")
		return Ce020_StepLine(form);
	if (backend == "ce030")
		return Ce030_StepLine(form);
	return {};
}

// The 68020/68030 buffer, read through `word` and refilled after a change
// of flow through `refill`; `irc_first` where the row's step line fetches
// IRC before the work its flags are made of (the cycle-exact 68020 and
// 68030, by their lines). A path that ends in an exception may store the
// exception's flags after the IRC fetch.
std::string Stream020Rule(const Path &p, const char *word, bool irc_first,
                          const std::string &refill = "m68k_refill_prefetch_020")
{
	int next = 2;        // offset from PC of the next word to read
	int fetches = 0;     // IRC fetches and refills
	bool fetched = false, new_pc = false, moved_pc = false, refilled = false;
	std::string after_irc; // the first flag store or data read after the IRC fetch
	const std::regex iword(std::string(word) + "\\((\\d+)\\)");
	static const std::regex flag_store("^regflags\\.|handler_store_xflags\\(|m68k_set_divide_by_zero_flags\\(");
	static const std::regex data_read("x_get_(byte|word|long)\\(|get_long\\(|x_get_bitfield\\(");
	for (const std::string &s : p) {
		const bool head = Head(s);
		if (head && s[0] != '?')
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
			fetched = refilled = true;
			continue;
		}
		if (!head && Contains(s, "m68k_refill_prefetch_not_taken")) {
			if (!moved_pc)
				return "not-taken refill with PC at the instruction";
			if (next != 0)
				return "not-taken refill with the word at PC + " + std::to_string(next) + " unread";
			fetches++;
			fetched = refilled = true;
			continue;
		}
		if (!head && Contains(s, "m68k_resync_prefetch()")) {
			fetches++;
			fetched = refilled = true;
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
		if (fetched && !irc_first && !irc && !head && after_irc.empty() && std::regex_search(s, flag_store))
			after_irc = "flags stored after the IRC fetch: " + s;
		if (fetched && !irc_first && after_irc.empty() && std::regex_search(s, data_read))
			after_irc = "data read after the IRC fetch: " + s;
	}
	if (fetches > 1)
		return std::to_string(fetches) + " IRC fetches or refills";
	if (ExceptionPath(p))
		return "";
	if (!after_irc.empty())
		return after_irc;
	if (fetches == 0)
		return "no IRC fetch on a path that ends normally";
	// IRC is the word after the instruction: PC stands just before it.
	if (!new_pc && !refilled && next != 2)
		return "IRC read at PC + " + std::to_string(next - 2) + " of the next instruction";
	return "";
}

Rule Stream020(const char *word, const std::string &refill, const std::string &backend)
{
	return [=](const Path &p, const Context &c) {
		bool irc_first = false;
		for (const Row &row : c.rows)
			irc_first = irc_first || LineFetchesIrcBeforeTheFlags(StepLine(backend, *row.form));
		return Stream020Rule(p, word, irc_first, refill);
	};
}

// How a stream of the fast, cache and 68040/68060 MMU tables reads its
// words and moves PC.
struct StreamText {
	std::regex word;     // a stream word or long: (word|long), (offset)
	std::string move;    // the move of PC by a count
	std::string indexed; // the indexed step, which takes its words itself
	std::regex flow;     // a new PC
};

// The stream's words at rising offsets from PC, none skipped and none
// twice, and PC moved once, past every word read, by the length of each
// row the handler serves, on a path that ends normally at the next
// instruction (an indexed step, reached with PC at its word, moves PC
// past the index words itself; the words after them follow at PC). A word
// no path uses (TRAPcc's operand, a branch's displacement not taken) may
// be passed unread.
std::string StreamOffsets(const Path &p, const StreamText &t, const Context &c)
{
	int next = 2;
	bool moved = false, indexed = false, flow = false;
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (s == "}" || Contains(s, "? for (") || Contains(s, "! for ("))
			continue;
		if (std::regex_search(s, t.flow))
			flow = true;
		if (s.rfind(t.move, 0) == 0) {
			const int n = atoi(s.c_str() + t.move.size());
			if (i + 1 < p.size() && Contains(p[i + 1], t.indexed.c_str())) {
				if (n != next || moved || indexed)
					return "indexed step with its word at PC + " + std::to_string(next - n);
				indexed = true;
				next = 0;
				continue;
			}
			if (moved)
				return "PC moved again: " + s;
			if (n < next)
				return "PC moved by " + std::to_string(n) + " with the stream read to PC + " + std::to_string(next);
			// The line-F rows' words after the first are the unit's, of no
			// fixed count.
			for (const Row &row : c.rows)
				if (!indexed && n != row.form->length && row.form->opcode < 0xF000)
					return "PC moved by " + std::to_string(n) + " past " + Describe_FormText(*row.form) + " of " +
					       std::to_string(row.form->length) + " bytes";
			moved = true;
			next = 0;
			continue;
		}
		for (std::sregex_iterator m(s.begin(), s.end(), t.word), end; m != end; ++m) {
			const int k = std::stoi((*m)[2]);
			if (moved)
				return "stream " + (*m)[1].str() + " PC + " + std::to_string(k) + " read after PC moved";
			// LPSTOP reads its second word again for the new SR, once its S
			// bit is tested.
			const bool reread = k == next - 2 && (*m)[1] == "word" && !c.rows.empty() &&
			                    c.rows[0].form->mnemonic == MN_LPSTOP;
			if (k != next && !reread)
				return "stream " + (*m)[1].str() + " PC + " + std::to_string(k) + " read where PC + " +
				       std::to_string(next) + " is next";
			next = k + ((*m)[1] == "long" ? 4 : 2);
		}
	}
	if (!moved && !indexed && !flow && !ExceptionPath(p))
		return "the stream never moves on a path that ends normally";
	return "";
}

const StreamText &FastStream()
{
	static const StreamText t{std::regex("(?:fast|altindirect)_(word|long)\\((\\d+)\\)"), "regs.pc_host += ",
	                          "m68k_ea_indexed", std::regex("m68k_setpc\\(|fast_branch\\(|^regs\\.pc_host = ")};
	return t;
}

// The fast stream (and the alternate sets' host pointer): its words at
// rising offsets, and the pointer moved once past them, besides its move
// to an indexed operand's word, which the indexed step takes.
std::string FastRule(const Path &p, const Context &c) { return StreamOffsets(p, FastStream(), c); }

// The cache tables: see the head of the file.
std::string Cache040Rule(const Path &p, const Context &c)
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
	if (moves > 1)
		return std::to_string(moves) + " moves of PC";
	static const StreamText t{std::regex("m68k_i(word|long)_040\\((\\d+)\\)"), "regs.pc += ", "m68k_ea_indexed_040(",
	                          std::regex("^regs\\.pc = |m68k_setpc\\(")};
	return StreamOffsets(p, t, c);
}

// The 68040/68060 MMU tables' stream, read at PC + n.
const StreamText &MmuStream()
{
	static const StreamText t{std::regex("mmu0[46]0_get_i(word|long)\\(regs\\.pc \\+ (\\d+)\\)"), "regs.pc += ",
	                          "m68k_ea_indexed(", std::regex("^regs\\.pc = |m68k_setpc\\(")};
	return t;
}
// The 68030 MMU table: the mnemonic first; no IRC and no refill (the run
// loop fetches each opcode); every access through the restart log (no
// access of the set or of a bank); the stream words and longs at rising
// offsets from PC, none skipped and none twice, the indexed step taking
// its words at PC; and an address register changed while an access still
// follows only after its fix-up, so a fault puts it back.
std::string Mmu030Rule(const Path &p, const Context &)
{
	if (p.empty() || p[0].rfind("current_mnemonic = ", 0) != 0)
		return "the mnemonic is not the first statement";
	static const std::regex unlogged("(^|[^_a-z])(x_)?(get|put)_(byte|word|long)\\(");
	static const std::regex stream("mmu030_i(word|long)\\((\\d+)\\)");
	static const std::regex an_write("^m68k_areg\\((.+?)\\) = ");
	static const std::regex access("mmu030_(logged_|iword|ilong|ea_indexed|movem_|restore_)|x_(get|put)_bitfield|fpu_");
	int next = 2;
	bool new_pc = false, indexed = false;
	std::vector<std::string> fixed;
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (s[0] == '!' || s == "}")
			continue;
		if (Contains(s, "regs.irc") || Contains(s, "m68k_refill_prefetch") || Contains(s, "m68k_resync_prefetch"))
			return "a prefetch step: " + s;
		if (std::regex_search(s, unlogged))
			return "an access outside the log: " + s;
		next -= PcAdvance(s);
		if (s.rfind("regs.pc = ", 0) == 0 || Contains(s, "m68k_setpc(")) {
			new_pc = true;
			next = -1000; // no stream word after a new PC
		}
		if (Contains(s, "mmu030_ea_indexed(")) {
			if (next != 0)
				return "indexed step with its word at PC + " + std::to_string(next);
			next = 0;
			indexed = true;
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
	// PC past every word read at the next instruction.
	if (!new_pc && !indexed && next != 0 && !ExceptionPath(p))
		return "PC stands " + std::to_string(-next) + " bytes from the word after the last one read";
	return "";
}

// The 68040 MMU table: see the head of the file.
std::string Mmu040Rule(const Path &p, const Context &c)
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
		if (committed && s != "regs.instr_pc = regs.pc;" && !std::regex_search(s, write) && !Head(s))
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
	if (moves > 1)
		return std::to_string(moves) + " moves of PC";
	return StreamOffsets(p, MmuStream(), c);
}

// The 68060 MMU table: see the head of the file.
std::string Mmu060Rule(const Path &p, const Context &c)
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
	if (moves > 1)
		return std::to_string(moves) + " moves of PC";
	return StreamOffsets(p, MmuStream(), c);
}

// ---- Data accesses ----
//
// A data access of a path: 'r' or 'w' and its size ("r2"), "?" for a size
// a core routine chooses (a bit field, a locked access, a list walked by a
// routine); `looped` inside a loop's body.
struct Access {
	std::string token;
	bool looped;
};

// The arguments of the call that starts at `open` (the index of its "(").
std::vector<std::string> Arguments(const std::string &s, size_t open)
{
	std::vector<std::string> args(1);
	int depth = 0;
	for (size_t i = open + 1; i < s.size(); i++) {
		const char c = s[i];
		if (c == '(')
			depth++;
		if (c == ')' && depth-- == 0)
			break;
		if (c == ',' && depth == 0) {
			args.emplace_back();
			continue;
		}
		if (c != ' ' || !args.back().empty())
			args.back() += c;
	}
	return args;
}

std::string SizeToken(char kind, const std::string &size)
{
	if (size == "0" || size == "1" || size == "2")
		return std::string(1, kind) + std::to_string(1 << (size[0] - '0'));
	return std::string(1, kind) + "?";
}

// The data accesses of a statement, by the calls every class makes them
// through: the bank and access-set slots, the MMU tables' accesses, the
// 68030 restart log, the core's bit-field and list routines.
void StatementAccesses(const std::string &s, bool looped, std::vector<Access> &out)
{
	static const std::regex sized(
		R"((^|[^A-Za-z0-9_])(x_|prefetch000_|mmu040_|mmu060_)?(get|put)_(byte|word|long)(_rmw|_locked)?\()");
	static const std::regex logged(R"(mmu030_logged_(read|write|get_locked|put_locked)\()");
	static const std::regex routine(
		R"((^|[^A-Za-z0-9_])(x_|mmu_|mmu040_)?(get|put)_bitfield(_rmw)?\(|mmu_(get|put)_locked(_whole)?\(|m68k_dcache030_(read|write)\(|mmu030_movem_(load|store)\()");
	if (!Contains(s, "get") && !Contains(s, "put") && !Contains(s, "read") && !Contains(s, "write") &&
	    !Contains(s, "load") && !Contains(s, "store"))
		return;
	std::vector<std::pair<size_t, Access>> found;
	for (std::sregex_iterator m(s.begin(), s.end(), sized), end; m != end; ++m) {
		const std::string unit = (*m)[4];
		const int bytes = unit == "byte" ? 1 : unit == "word" ? 2 : 4;
		found.push_back({static_cast<size_t>(m->position(0)),
		                 {std::string((*m)[3] == "get" ? "r" : "w") + std::to_string(bytes), looped}});
	}
	for (std::sregex_iterator m(s.begin(), s.end(), logged), end; m != end; ++m) {
		const std::string what = (*m)[1];
		const bool read = what == "read" || what == "get_locked";
		const std::vector<std::string> args = Arguments(s, static_cast<size_t>(m->position(0) + m->length(0) - 1));
		const size_t size_at = read ? 1 : 2;
		found.push_back({static_cast<size_t>(m->position(0)),
		                 {SizeToken(read ? 'r' : 'w', args.size() > size_at ? args[size_at] : ""), looped}});
	}
	for (std::sregex_iterator m(s.begin(), s.end(), routine), end; m != end; ++m) {
		const std::string call = m->str(0);
		const bool read = Contains(call, "get") || Contains(call, "read") || Contains(call, "load");
		// A routine that walks MOVEM's list makes its transfers.
		found.push_back({static_cast<size_t>(m->position(0)),
		                 {read ? "r?" : "w?", looped || Contains(call, "movem_")}});
	}
	std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (auto &f : found)
		out.push_back(f.second);
}

// The data accesses of a path in order (a block's condition is evaluated
// whether it is entered or not; a loop's head makes none).
std::vector<Access> PathAccesses(const Path &p)
{
	std::vector<Access> accesses;
	std::vector<bool> in_loop; // per open block: a loop entered
	int looped = 0;
	for (const std::string &s : p) {
		if (s == "}") {
			if (!in_loop.empty()) {
				looped -= in_loop.back() ? 1 : 0;
				in_loop.pop_back();
			}
			continue;
		}
		if (s[0] == '?' || s[0] == '!') {
			const bool loop = s.compare(1, 6, " for (") == 0;
			if (!loop)
				StatementAccesses(s.substr(2), looped > 0, accesses);
			in_loop.push_back(loop && s[0] == '?');
			looped += in_loop.back() ? 1 : 0;
			continue;
		}
		StatementAccesses(s, looped > 0, accesses);
	}
	return accesses;
}

// What a row's form asks of its data accesses.
struct Expected {
	bool modelled = true;          // false: a core routine or a frame decides them (see kUnmodelled)
	bool declared = true;          // false: the instruction is in neither list below
	std::vector<std::string> once; // the accesses outside any loop, sorted
	std::string transfer;          // MOVEM: the access of each register of the list
	std::string optional_write;    // CAS: the write made only where it compared equal
};

bool Memory(int mode) { return mode >= Aind && mode <= PC8r; }

std::string Token(char kind, int size) { return std::string(1, kind) + std::to_string(1 << size); }

// How an instruction uses its operands: 'r' read, 'w' written, 'm' read
// and written back (one read and one write of the operand's size), '2'
// read twice (the two bounds of CHK2/CMP2), '-' no access (an address, a
// register, an immediate); besides the operands, the accesses of its own
// (a stack push or pop).
struct OperandUse {
	int mnemonic;
	char src, dst;
	const char *also; // tokens, space-separated
};

const OperandUse kOperandUses[] = {
	{MN_OR, 'r', 'm', ""}, {MN_AND, 'r', 'm', ""}, {MN_EOR, 'r', 'm', ""}, {MN_SUB, 'r', 'm', ""},
	{MN_ADD, 'r', 'm', ""}, {MN_ADDX, 'r', 'm', ""}, {MN_SUBX, 'r', 'm', ""}, {MN_ABCD, 'r', 'm', ""},
	{MN_SBCD, 'r', 'm', ""}, {MN_ADDA, 'r', '-', ""}, {MN_SUBA, 'r', '-', ""}, {MN_CMP, 'r', 'r', ""},
	{MN_CMPA, 'r', '-', ""}, {MN_CMPM, 'r', 'r', ""}, {MN_CHK, 'r', '-', ""}, {MN_CHK2, '2', '2', ""},
	{MN_MULU, 'r', '-', ""}, {MN_MULS, 'r', '-', ""}, {MN_DIVU, 'r', '-', ""}, {MN_DIVS, 'r', '-', ""},
	{MN_MULL, 'r', 'r', ""}, {MN_DIVL, 'r', 'r', ""}, {MN_MOVE, 'r', 'w', ""}, {MN_MOVEA, 'r', '-', ""},
	{MN_MV2SR, 'r', '-', ""}, {MN_MVSR2, 'w', 'w', ""}, {MN_NEG, 'm', 'm', ""}, {MN_NEGX, 'm', 'm', ""},
	{MN_NOT, 'm', 'm', ""}, {MN_NBCD, 'm', 'm', ""}, {MN_TAS, 'm', 'm', ""}, {MN_CLR, 'w', 'w', ""},
	{MN_TST, 'r', 'r', ""}, {MN_Scc, 'w', 'w', ""}, {MN_ASL, 'm', 'm', ""}, {MN_ASR, 'm', 'm', ""},
	{MN_LSL, 'm', 'm', ""}, {MN_LSR, 'm', 'm', ""}, {MN_ROL, 'm', 'm', ""}, {MN_ROR, 'm', 'm', ""},
	{MN_ROXL, 'm', 'm', ""}, {MN_ROXR, 'm', 'm', ""}, {MN_ASLW, 'm', 'm', ""}, {MN_ASRW, 'm', 'm', ""},
	{MN_LSLW, 'm', 'm', ""}, {MN_LSRW, 'm', 'm', ""}, {MN_ROLW, 'm', 'm', ""}, {MN_RORW, 'm', 'm', ""},
	{MN_ROXLW, 'm', 'm', ""}, {MN_ROXRW, 'm', 'm', ""}, {MN_BTST, '-', 'r', ""}, {MN_BCHG, '-', 'm', ""},
	{MN_BCLR, '-', 'm', ""}, {MN_BSET, '-', 'm', ""}, {MN_ANDSR, '-', '-', ""}, {MN_ORSR, '-', '-', ""},
	{MN_EORSR, '-', '-', ""}, {MN_EXG, '-', '-', ""}, {MN_EXT, '-', '-', ""}, {MN_SWAP, '-', '-', ""},
	{MN_NOP, '-', '-', ""}, {MN_MVR2USP, '-', '-', ""}, {MN_MVUSP2R, '-', '-', ""}, {MN_MOVE2C, '-', '-', ""},
	{MN_MOVEC2, '-', '-', ""}, {MN_RESET, '-', '-', ""}, {MN_STOP, '-', '-', ""}, {MN_TRAP, '-', '-', ""},
	{MN_TRAPV, '-', '-', ""}, {MN_TRAPcc, '-', '-', ""}, {MN_BKPT, '-', '-', ""}, {MN_ILLEGAL, '-', '-', ""},
	{MN_Bcc, '-', '-', ""}, {MN_DBcc, '-', '-', ""}, {MN_LEA, '-', '-', ""}, {MN_JMP, '-', '-', ""},
	{MN_PEA, '-', '-', "w4"}, {MN_JSR, '-', '-', "w4"}, {MN_BSR, '-', '-', "w4"}, {MN_LINK, '-', '-', "w4"},
	{MN_UNLK, '-', '-', "r4"}, {MN_RTS, '-', '-', "r4"}, {MN_RTD, '-', '-', "r4"}, {MN_RTR, '-', '-', "r2 r4"},
	{MN_MVMEL, '-', '-', ""}, {MN_MVMLE, '-', '-', ""}, {MN_MVPMR, '-', '-', ""}, {MN_MVPRM, '-', '-', ""},
	{MN_PACK, '-', '-', ""}, {MN_UNPK, '-', '-', ""}, {MN_CAS, '-', 'm', ""},
};

// The instructions whose accesses a core routine or the frame decides: a
// return from exception (its frame's format), the bit fields (a field of
// one to five bytes), CAS2 (two operands through registers),
// CALLM/RTM, MOVES and MOVE16, the FPU, MMU and cache operations, LPSTOP.
const int kUnmodelled[] = {
	MN_RTE, MN_BFCHG, MN_BFCLR, MN_BFEXTS, MN_BFEXTU, MN_BFFFO, MN_BFINS, MN_BFSET, MN_BFTST, MN_CAS2,
	MN_CALLM, MN_RTM, MN_MOVES, MN_MOVE16, MN_FPP, MN_FScc, MN_FBcc, MN_FDBcc, MN_FTRAPcc, MN_FSAVE,
	MN_FRESTORE, MN_MMUOP030, MN_PFLUSH, MN_PFLUSHA, MN_PFLUSHAN, MN_PFLUSHN, MN_PTESTR, MN_PTESTW, MN_PLPAR,
	MN_PLPAW, MN_CINVA, MN_CINVL, MN_CINVP, MN_CPUSHA, MN_CPUSHL, MN_CPUSHP, MN_LPSTOP,
};

void AddUse(char role, int mode, int size, std::vector<std::string> &once)
{
	if (!Memory(mode))
		return;
	if (role == 'r' || role == 'm' || role == '2')
		once.push_back(Token('r', size));
	if (role == '2')
		once.push_back(Token('r', size));
	if (role == 'w' || role == 'm')
		once.push_back(Token('w', size));
}

// What the CPU class of a back-end is, from the levels of its tables.
struct BackendClass {
	// The 68000/68010 tables of their own chip: their bus moves a long as
	// two words.
	bool chip_000 = false;
};

// A row's expected data accesses from its form's operand modes and sizes,
// with the exceptions of each chip as declared here.
Expected FormAccesses(const InstrForm &form, int level, const BackendClass &c)
{
	Expected e;
	if (std::find(std::begin(kUnmodelled), std::end(kUnmodelled), form.mnemonic) != std::end(kUnmodelled)) {
		e.modelled = false;
		return e;
	}
	const OperandUse *use = nullptr;
	for (const OperandUse &u : kOperandUses)
		if (u.mnemonic == form.mnemonic)
			use = &u;
	if (use == nullptr) {
		e.modelled = e.declared = false;
		return e;
	}
	char dst = use->dst, src = use->src;
	// MOVE to and from CCR move SR's word.
	const int size = form.mnemonic == MN_MV2SR || form.mnemonic == MN_MVSR2 ? static_cast<int>(OPERAND_SIZE_WORD) : form.size;
	// The 68000 reads the destination of CLR, Scc and MOVE from SR before
	// it writes it.
	if (level == 0 && (form.mnemonic == MN_CLR || form.mnemonic == MN_Scc || form.mnemonic == MN_MVSR2)) {
		dst = dst == 'w' ? 'm' : dst;
		src = src == 'w' ? 'm' : src;
	}
	AddUse(src, form.src_mode, size, e.once);
	AddUse(dst, form.dst_mode, size, e.once);
	std::istringstream also(use->also);
	for (std::string token; also >> token;)
		e.once.push_back(token);
	switch (form.mnemonic) {
	case MN_MVMEL:
		e.transfer = Token('r', form.size);
		// The 68000/68010 bus reads one word after the list.
		if (c.chip_000)
			e.once.push_back("r2");
		break;
	case MN_MVMLE:
		e.transfer = Token('w', form.size);
		break;
	case MN_MVPMR: case MN_MVPRM: // one byte access for each byte of the register
		for (int i = 0; i < (form.size == 2 ? 4 : 2); i++)
			e.once.push_back(form.mnemonic == MN_MVPMR ? "r1" : "w1");
		break;
	case MN_PACK: // -(Ax),-(Ay): two bytes read, one written
		if (Memory(form.src_mode))
			e.once = {"r1", "r1", "w1"};
		break;
	case MN_UNPK: // -(Ax),-(Ay): one byte read, two written
		if (Memory(form.src_mode))
			e.once = {"r1", "w1", "w1"};
		break;
	case MN_CAS: // written only where it compared equal
		e.optional_write = Token('w', form.size);
		break;
	}
	return e;
}

// A cycle-exact row's expected accesses from its step line: one list of
// kinds per path of the line, 'T' standing for MOVEM's transfers.
std::vector<std::string> LineAccesses(const std::vector<std::vector<Ce020Step>> &line)
{
	std::vector<std::string> paths;
	for (const std::vector<Ce020Step> &path : line) {
		std::string kinds;
		for (const Ce020Step &step : path) {
			if (step.kind == Ce020Step::Read || step.kind == Ce020Step::FieldRead)
				kinds += 'r';
			if (step.kind == Ce020Step::Write || step.kind == Ce020Step::FieldWrite)
				kinds += 'w';
			if (step.kind == Ce020Step::Transfers)
				kinds += 'T';
		}
		std::sort(kinds.begin(), kinds.end());
		paths.push_back(kinds);
	}
	return paths;
}

// Long accesses as the two word accesses of a 16-bit bus.
std::vector<std::string> OnTheBus(const std::vector<std::string> &tokens, bool word_bus)
{
	std::vector<std::string> out;
	for (const std::string &t : tokens) {
		if (word_bus && t[1] == '4') {
			out.push_back(t.substr(0, 1) + "2");
			out.push_back(t.substr(0, 1) + "2");
		} else {
			out.push_back(t);
		}
	}
	std::sort(out.begin(), out.end());
	return out;
}

std::string Listed(const std::vector<std::string> &tokens)
{
	std::string text;
	for (const std::string &t : tokens)
		text += (text.empty() ? "" : " ") + t;
	return "{" + text + "}";
}

// Whether the tokens match, a size "?" matching any size.
bool SameAccesses(const std::vector<std::string> &made, const std::vector<std::string> &expected)
{
	if (made.size() != expected.size())
		return false;
	bool any = false;
	for (const std::string &t : made)
		any = any || t[1] == '?';
	if (!any)
		return made == expected;
	std::string a, b;
	for (const std::string &t : made)
		a += t[0];
	for (const std::string &t : expected)
		b += t[0];
	std::sort(a.begin(), a.end());
	std::sort(b.begin(), b.end());
	return a == b;
}

// The data accesses of one path against what the row asks, from its step
// line (the cycle-exact 68020/68030) or its form; `transferred` is set when
// the path made a transfer of MOVEM's list.
std::string DataRule(const Path &p, const std::string &backend, const Row &row, const BackendClass &c,
                     bool &transferred)
{
	if (ExceptionPath(p))
		return "";
	const std::vector<Access> accesses = PathAccesses(p);
	std::vector<std::string> once, looped;
	for (const Access &a : accesses)
		(a.looped ? looped : once).push_back(a.token);
	const std::vector<std::vector<Ce020Step>> line = StepLine(backend, *row.form);
	if (!line.empty()) {
		std::string kinds;
		for (const std::string &t : once)
			kinds += t[0];
		if (!looped.empty())
			kinds += 'T';
		std::sort(kinds.begin(), kinds.end());
		// The line's transfers stand for none on a path that skips the list;
		// the writes of CAS and CAS2 are made only where they compared equal.
		auto less = [](std::string l, char step) {
			const size_t at = l.find(step);
			if (at != std::string::npos)
				l.erase(at, 1);
			return l;
		};
		for (const std::string &l : LineAccesses(line)) {
			if (l == kinds || (looped.empty() && less(l, 'T') == kinds) ||
			    ((row.form->mnemonic == MN_CAS || row.form->mnemonic == MN_CAS2) && less(less(l, 'w'), 'w') == kinds) ||
			    (row.form->mnemonic == MN_CAS && less(l, 'w') == kinds)) {
				if (looped.size() > 1)
					return "two transfers in one turn of the list";
				transferred = transferred || !looped.empty();
				return "";
			}
		}
		return "data accesses " + kinds + " where the step line has none such";
	}
	const Expected e = FormAccesses(*row.form, row.level, c);
	if (!e.declared)
		return "an instruction the guard has no operand use for: declare it";
	if (!e.modelled)
		return "";
	std::vector<std::string> expected = e.once;
	// The fast 68000 table's CLR is the 68000's own: it reads a long
	// destination as its two words.
	const bool word_bus = c.chip_000 || (row.level == 0 && row.form->mnemonic == MN_CLR);
	const std::vector<std::string> made = OnTheBus(once, word_bus);
	std::vector<std::string> without = expected;
	const auto optional = std::find(without.begin(), without.end(), e.optional_write);
	if (optional != without.end())
		without.erase(optional);
	expected = OnTheBus(expected, word_bus);
	if (!SameAccesses(made, expected) && !SameAccesses(made, OnTheBus(without, word_bus)))
		return "data accesses " + Listed(made) + " where the form makes " + Listed(expected);
	if (!looped.empty()) {
		const std::vector<std::string> turn = OnTheBus(looped, c.chip_000);
		const std::vector<std::string> one = OnTheBus({e.transfer.empty() ? "(none)" : e.transfer}, c.chip_000);
		if (e.transfer.empty() || !SameAccesses(turn, one))
			return "data accesses " + Listed(turn) + " in one turn of a loop where the form makes " +
			       (e.transfer.empty() ? "none" : Listed(one));
		transferred = true;
	}
	return "";
}

// Whether a row's form moves a list of registers (whose transfers some
// path of the handler must make).
bool Transfers(const InstrForm &form) { return form.mnemonic == MN_MVMEL || form.mnemonic == MN_MVMLE; }

// ---- The back-ends ----

// The folder the generator writes.
std::string OutputFolder() { return std::string(DOVRIN_BINARY_DIR) + "/src/cpugen"; }

// Every back-end the generator wrote (each writes <name>_handlers.h), and
// the models of its tables (<name>_table_<model><suffix>.cpp).
std::map<std::string, std::set<int>> GeneratedBackends()
{
	std::map<std::string, std::set<int>> backends;
	static const std::regex handlers("(\\w+)_handlers\\.h"), table("(\\w+)_table_(\\d{5})\\w*\\.cpp");
	for (const auto &entry : std::filesystem::directory_iterator(OutputFolder())) {
		const std::string file = entry.path().filename().string();
		std::smatch m;
		if (std::regex_match(file, m, handlers))
			backends[m[1]];
	}
	for (const auto &entry : std::filesystem::directory_iterator(OutputFolder())) {
		const std::string file = entry.path().filename().string();
		std::smatch m;
		if (std::regex_match(file, m, table) && backends.count(m[1]))
			backends[m[1]].insert(std::stoi(m[2]));
	}
	return backends;
}

int LevelOfModel(int model)
{
	static const int models[] = {68000, 68010, 68020, 68030, 68040, 68060};
	for (int level = 0; level < 6; level++)
		if (models[level] == model)
			return level;
	return -1;
}

BackendClass ClassOf(const std::set<int> &models)
{
	BackendClass c;
	c.chip_000 = !models.empty() && *models.rbegin() <= 68010;
	return c;
}

// The order rule of each back-end; a back-end the generator writes that has
// none here fails the guard.
const std::map<std::string, Rule> &OrderRules()
{
	static const std::map<std::string, Rule> rules = {
		{"ce000", [](const Path &p, const Context &) { return QueueRule(p, "ce000_prefetch"); }},
		{"prefetch000", [](const Path &p, const Context &) { return QueueRule(p, "prefetch000_fetch"); }},
		{"prefetch020", Stream020("m68k_iword_020", "m68k_refill_prefetch_020", "prefetch020")},
		{"prefetch030", Stream020("m68k_iword_030", "m68k_refill_prefetch_030", "prefetch030")},
		{"ce020", Stream020("m68k_iword_020_ce", "m68k_refill_prefetch_020", "ce020")},
		{"ce030", Stream020("m68k_iword_030_ce", "m68k_refill_prefetch_030", "ce030")},
		{"fast", FastRule},
		{"altfast", FastRule},
		{"altindirect", FastRule},
		{"cache040", Cache040Rule},
		{"mmu030", Mmu030Rule},
		{"mmu040", Mmu040Rule},
		{"mmu060", Mmu060Rule},
	};
	return rules;
}

const Description &TheDescription()
{
	static const Description d = [] {
		Description built;
		EXPECT_TRUE(Describe_Build(built));
		return built;
	}();
	return d;
}

// Handler name -> the rows it serves, over every table of the back-end.
std::map<std::string, Context> Contexts(const std::string &backend)
{
	std::map<std::string, Context> contexts;
	std::map<std::string, std::set<std::pair<int, bool>>> seen;
	for (const auto &entry : std::filesystem::directory_iterator(OutputFolder())) {
		const std::string file = entry.path().filename().string();
		if (file.rfind(backend + "_table_", 0) != 0)
			continue;
		const int level = LevelOfModel(atoi(file.c_str() + backend.size() + 7));
		if (level < 0)
			continue;
		std::map<unsigned, const InstrForm *> forms;
		for (const InstrForm *form : Describe_BasesOfLevel(TheDescription(), level))
			forms[form->opcode] = form;
		for (const auto &[opcode, row] : GeneratedTableRows(file)) {
			const auto form = forms.find(opcode);
			// A row's level matters to its accesses only on the 68000.
			if (form != forms.end() && seen[row.handler].insert({opcode, level == 0}).second)
				contexts[row.handler].rows.push_back({form->second, level});
		}
	}
	return contexts;
}

// The first fault of a handler: its class's order on every path, then its
// data accesses against each row it serves.
std::string HandlerFault(const std::vector<Node> &body, const std::string &backend, const Rule &rule,
                         const BackendClass &c, const Context &context)
{
	std::vector<Path> paths = Paths(body);
	paths.erase(std::remove_if(paths.begin(), paths.end(), Unreachable), paths.end());
	for (const Path &p : paths) {
		const std::string fault = rule(p, context);
		if (!fault.empty())
			return fault;
	}
	for (const Row &row : context.rows) {
		bool transferred = false;
		for (const Path &p : paths) {
			const std::string fault = DataRule(p, backend, row, c, transferred);
			if (!fault.empty())
				return fault + " (" + Describe_FormText(*row.form) + ", level " + std::to_string(row.level) + ")";
		}
		if (Transfers(*row.form) && !transferred)
			return "no path moves a register of the list";
	}
	return "";
}

// The back-ends among `backends` that have no order rule.
std::vector<std::string> Unguarded(const std::map<std::string, std::set<int>> &backends)
{
	std::vector<std::string> names;
	for (const auto &entry : backends)
		if (OrderRules().count(entry.first) == 0)
			names.push_back(entry.first);
	return names;
}

TEST(OrderGuard, EveryHandlerOfEveryBackEnd)
{
	const std::map<std::string, std::set<int>> backends = GeneratedBackends();
	ASSERT_FALSE(backends.empty()) << "no back-end in " << OutputFolder();
	EXPECT_EQ(Unguarded(backends), std::vector<std::string>{}) << "back-ends the generator writes with no rule here";
	for (const auto &[name, models] : backends) {
		SCOPED_TRACE(name);
		const auto rule = OrderRules().find(name);
		if (rule == OrderRules().end())
			continue;
		const std::vector<GeneratedHandler> handlers = Handlers(name);
		ASSERT_FALSE(handlers.empty()) << "no generated handlers of " << name;
		const std::map<std::string, Context> contexts = Contexts(name);
		const BackendClass c = ClassOf(models);
		int broken = 0;
		std::string report;
		for (const GeneratedHandler &h : handlers) {
			const auto context = contexts.find(h.name);
			const std::string fault =
				HandlerFault(h.body, name, rule->second, c, context == contexts.end() ? Context{} : context->second);
			if (!fault.empty() && ++broken <= 12)
				report += h.name + " " + h.comment + ": " + fault + "\n";
		}
		EXPECT_EQ(broken, 0) << "handlers of " << name << " that break their class's order; the first ones:\n"
		                     << report;
	}
}

// ---- The planted faults ----

// The statement of a line, and its indentation.
std::string Indent(const std::string &line) { return line.substr(0, line.find_first_not_of('\t')); }

// The first data access call of `lines` from `from` to `to`, as a statement
// of its own ("get_word(address);"), or empty.
std::string AccessCall(const std::vector<std::string> &lines, size_t from, size_t to, bool read)
{
	static const std::regex call(
		R"((^|[^A-Za-z0-9_])((x_|prefetch000_|mmu040_|mmu060_)?(get|put)_(byte|word|long)(_rmw)?|mmu030_logged_(read|write))\()");
	for (size_t i = from; i < to && i < lines.size(); i++) {
		const std::string &s = lines[i];
		for (std::sregex_iterator m(s.begin(), s.end(), call), end; m != end; ++m) {
			const bool is_read = (*m)[4] == "get" || (*m)[7] == "read";
			if (is_read != read)
				continue;
			const size_t start = static_cast<size_t>(m->position(2));
			size_t at = static_cast<size_t>(m->position(0) + m->length(0) - 1);
			for (int depth = 0; at < s.size(); at++) {
				depth += s[at] == '(' ? 1 : s[at] == ')' ? -1 : 0;
				if (depth == 0)
					break;
			}
			return s.substr(start, at + 1 - start) + ";";
		}
	}
	return "";
}

// A read made a second time right after the first data read.
bool ReadTwice(std::vector<std::string> &lines)
{
	for (size_t i = 0; i < lines.size(); i++) {
		const std::string read = AccessCall(lines, i, i + 1, true);
		if (!read.empty()) {
			lines.insert(lines.begin() + static_cast<long>(i) + 1, Indent(lines[i]) + read);
			return true;
		}
	}
	return false;
}

// The seven faults of the kinds the generator had before, each planted in
// the handlers of the rows it names, in every back-end that has a place for
// it: the guard must fail on each such handler.
struct PlantedFault {
	const char *what;
	std::function<bool(const InstrForm &)> row;
	std::function<bool(std::vector<std::string> &)> plant;
};

bool Opcode(const InstrForm &form, unsigned opcode) { return form.opcode == opcode; }

const PlantedFault kPlantedFaults[] = {
	{"the flags after the IRC fetch (CHK2/CMP2)",
	 [](const InstrForm &f) { return f.mnemonic == MN_CHK2; },
	 [](std::vector<std::string> &lines) {
		 for (size_t f = 0; f < lines.size(); f++) {
			 if (Trimmed(lines[f]).rfind("regflags.", 0) != 0)
				 continue;
			 for (size_t i = f + 1; i < lines.size(); i++) {
				 if (Trimmed(lines[i]).rfind("regs.irc = ", 0) == 0 && Indent(lines[i]) == Indent(lines[f])) {
					 lines.insert(lines.begin() + static_cast<long>(i) + 1, lines[f]);
					 lines.erase(lines.begin() + static_cast<long>(f));
					 return true;
				 }
			 }
			 return false;
		 }
		 return false;
	 }},
	{"a stream word read twice (ORI.W #<data>,(d16,An))", [](const InstrForm &f) { return Opcode(f, 0x0068); },
	 [](std::vector<std::string> &lines) {
		 static const std::regex word(
			 R"(((?:fast|altindirect)_word|m68k_iword_0[234]0(?:_ce)?|mmu030_iword|ce000_prefetch|prefetch000_fetch)\((\d+)\)|(mmu0[46]0_get_iword)\(regs\.pc \+ (\d+)\))");
		 std::string first;
		 for (std::string &line : lines) {
			 std::smatch m;
			 if (!std::regex_search(line, m, word))
				 continue;
			 const std::string offset = m[2].matched ? m[2].str() : m[4].str();
			 if (first.empty()) {
				 first = offset;
				 continue;
			 }
			 const size_t at = static_cast<size_t>(m.position(m[2].matched ? 2 : 4));
			 line.replace(at, offset.size(), first);
			 return true;
		 }
		 return false;
	 }},
	{"a read after MOVEM's list (MOVEM.W (An),<list>)", [](const InstrForm &f) { return Opcode(f, 0x4c90); },
	 [](std::vector<std::string> &lines) {
		 for (size_t i = 0; i < lines.size(); i++) {
			 if (lines[i] == "\tfor (int bit = 0; bit < 16; bit++) {") {
				 size_t close = i + 1;
				 while (close < lines.size() && lines[close] != "\t}")
					 close++;
				 const std::string read = AccessCall(lines, i, close, true);
				 if (read.empty())
					 return false;
				 lines.insert(lines.begin() + static_cast<long>(close) + 1, "\t" + read);
				 return true;
			 }
			 // The 68030 MMU table walks the list in a routine.
			 if (Contains(lines[i], "mmu030_movem_load(")) {
				 lines.insert(lines.begin() + static_cast<long>(i) + 1, "\tmmu030_logged_read(address, 1, mmu030_data_fc());");
				 return true;
			 }
		 }
		 return false;
	 }},
	{"a refill missed (JMP (An))", [](const InstrForm &f) { return Opcode(f, 0x4ed0); },
	 [](std::vector<std::string> &lines) {
		 bool new_pc = false;
		 for (size_t i = 0; i < lines.size(); i++) {
			 const std::string s = Trimmed(lines[i]);
			 new_pc = new_pc || s.rfind("regs.pc = ", 0) == 0;
			 if (Contains(s, "m68k_refill_prefetch") ||
			     (new_pc && (s == "ce000_prefetch(0);" || s == "prefetch000_fetch(0);"))) {
				 lines.erase(lines.begin() + static_cast<long>(i));
				 return true;
			 }
		 }
		 return false;
	 }},
	{"an operand read twice (EOR.W Dn,(An))", [](const InstrForm &f) { return Opcode(f, 0xb150); }, ReadTwice},
	{"a stream move missed (EOR.W Dn,(d16,An))", [](const InstrForm &f) { return Opcode(f, 0xb168); },
	 [](std::vector<std::string> &lines) {
		 // The move at the end, not an exception's.
		 for (size_t i = lines.size(); i-- > 0;) {
			 const std::string &s = lines[i];
			 if (s.rfind("\tregs.pc_host += ", 0) == 0 || s.rfind("\tregs.pc += ", 0) == 0) {
				 lines.erase(lines.begin() + static_cast<long>(i));
				 return true;
			 }
		 }
		 return false;
	 }},
	{"an extra data read (AND.L Dn,(An), AND.W Dn,(An))",
	 [](const InstrForm &f) { return Opcode(f, 0xc190) || Opcode(f, 0xc150); }, ReadTwice},
};

TEST(OrderGuard, FailsOnEachPlantedFault)
{
	const size_t faults = std::size(kPlantedFaults);
	std::vector<int> reached(faults);
	std::vector<std::string> passed(faults);
	for (const auto &[name, models] : GeneratedBackends()) {
		const auto rule = OrderRules().find(name);
		if (rule == OrderRules().end())
			continue; // the guard's walk fails on it
		const std::map<std::string, Context> contexts = Contexts(name);
		const std::vector<GeneratedHandler> handlers = Handlers(name);
		for (size_t f = 0; f < faults; f++) {
			bool here = false;
			for (const GeneratedHandler &h : handlers) {
				const auto context = contexts.find(h.name);
				if (context == contexts.end())
					continue;
				bool targeted = false;
				for (const Row &row : context->second.rows)
					targeted = targeted || kPlantedFaults[f].row(*row.form);
				std::vector<std::string> lines = h.lines;
				if (!targeted || !kPlantedFaults[f].plant(lines))
					continue;
				here = true;
				if (HandlerFault(Parsed(lines), name, rule->second, ClassOf(models), context->second).empty())
					passed[f] += " " + h.name;
			}
			reached[f] += here ? 1 : 0;
		}
	}
	for (size_t f = 0; f < faults; f++) {
		SCOPED_TRACE(kPlantedFaults[f].what);
		EXPECT_GT(reached[f], 0) << "the fault has no place in any table";
		EXPECT_EQ(passed[f], "") << "the guard passed the planted fault in";
	}
}

// A back-end the generator writes is found from its output, and one the
// guard has no rule for is named.
TEST(OrderGuard, FindsEveryBackEndAndNamesOneWithoutARule)
{
	const std::map<std::string, std::set<int>> backends = GeneratedBackends();
	EXPECT_EQ(backends.at("fast"), (std::set<int>{68000, 68010, 68020, 68030, 68040, 68060}));
	EXPECT_EQ(backends.at("cache040"), (std::set<int>{68040, 68060}));
	EXPECT_EQ(Unguarded({{"fast", {68000}}, {"trial", {68020}}}), std::vector<std::string>{"trial"});
}

// The guard itself: a handler that breaks each rule is caught.
TEST(OrderGuard, CatchesEachFault)
{
	struct Case {
		const char *what;
		std::vector<std::string> lines;
		Rule rule;
	};
	const Rule p020 = OrderRules().at("prefetch020");
	const Rule p030 = OrderRules().at("prefetch030");
	const Rule queue = OrderRules().at("ce000");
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
		bool caught = false;
		for (const Path &p : Paths(Parsed(c.lines)))
			caught = caught || !c.rule(p, Context{}).empty();
		EXPECT_TRUE(caught);
	}
}

} // namespace
