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
// its cycle-exact step line on the 68020/68030 cycle-exact tables (kind and
// size of each access, in the line's order), else its form's operand modes
// and sizes (a read-modify-write operand is one read and one write of its
// size, MOVE one read and one write, a push or pop of its own besides),
// with each chip's exceptions declared below (the 68000 reads the
// destination of CLR, Scc and MOVE from SR, its bus a long as two words,
// high word first, written back low word first by the read-modify-write
// instructions and CLR, and one word after a list MOVEM loads; CAS writes
// where it compared equal, and where it did not on the tables that write
// the destination back, the fast and 68040/68060 ones). The accesses come in the line's order,
// else the form's (source, destination, then the stack; a
// read-modify-write reads before it writes), as every class's contract
// gives it: the 68000/68010 queue's bus sequences, the 68020/68030
// buffer's, the fast handler's steps. Each access's address is its
// operand's, rebuilt for its mode and compared whole: the address
// register of the operand's field ((An)+ and (An) the register, -(An) the
// register less the operand's size, a byte on A7 by its step of 2), its
// extension words at their offsets from the instruction (past an indexed
// step, from the end of its words), the PC-relative base the extension
// word's own address, the brief index of the 68000/68010 or the back-end's
// indexed step on the base (with its slot on the 68030 MMU), the constant
// added last the word's offset in the operand; the stack at A7, a push
// below it by its size, a register the path wrote standing for its value.
// And each access goes through the routine and in the space its table
// gives it (RoutinesOf); every data access of TAS, CAS and CAS2, and no
// other, lies inside the lock mark, and no indexed step does (LockRule). A path that ends normally leaves each (An)+ and
// -(An) register past its operand (MOVE16's past its line, the register its
// extension word names too, once where the two are one) and the stack
// pointer moved by what the stack instructions push and pop; MOVEM walks its list in its order and
// writes (An)+ and -(An) back with the address the walk reached.
// The instructions the operand table does not describe take
// their accesses from gen_order_guard_accesses.h: RTE its frame (SR, PC,
// the format word, a throwaway frame followed by the next; the frame's
// size removed by its format, and every format the row's CPU stacks taken
// back), the bit fields the bytes from that of the field's first bit with
// the offset and width of the extension word, CAS2 its four accesses (both
// writes where both compared equal, none where one did not), MOVES one (a long on the 68000 bus two words) in
// either direction, MOVE16 the 16-byte lines; those a core routine makes, decided
// at run time, are named there with the reason, and their handlers make
// none of their own.
// The 68000/68010 queue (cycle-exact and prefetch back-ends): every refill
// P(k) reads the word after the last one it read since the PC was loaded
// (the not-taken branch's stale-word refill excepted), and a path that
// ends normally copies IRC into IR exactly once, ends with the word after
// the next opcode read, and stores its flags after every data read.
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
// A path that ends in an exception keeps these rules but those of a path
// that ends normally (IR, the IRC fetch, the stream's move, the flags before
// the IRC fetch); its data accesses are the first of the row's, up to where
// it stops, and a privilege violation's none.
//
// The guard's own test plants faults of the kinds the generator had before,
// and of each kind its rules cover, in the generated handlers and must fail
// on every table each one reaches.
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
#include "gen_order_guard_accesses.h"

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
	std::string flags;      // the first flag store
	std::string read_after; // the first data read after it
	static const std::regex flag_store("^regflags\\.|handler_store_xflags\\(|m68k_set_divide_by_zero_flags\\(");
	static const std::regex data_read("(^|[^A-Za-z0-9_])(x_|prefetch000_)get_(byte|word)\\(");
	for (const std::string &s : p) {
		if (s[0] == '?' && !flags.empty() && read_after.empty() && std::regex_search(s, data_read))
			read_after = s;
		if (Head(s))
			continue;
		if (!flags.empty() && read_after.empty() && std::regex_search(s, data_read))
			read_after = s;
		if (flags.empty() && std::regex_search(s, flag_store))
			flags = s;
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
	// The flags are made of the operands: stored once every read is made,
	// on a path that ends in an exception too.
	if (!read_after.empty())
		return "data read after the flags were stored (" + flags + "): " + read_after;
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
	// The stream word (m68k_iword_...) or the next opcode for IRC (m68k_irc_...)
	std::string name = word;
	name.replace(name.find("iword"), 5, "i(word|rc)");
	const std::regex iword(name + "\\((\\d+)\\)");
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
			const int k = std::stoi((*m)[2]);
			if (irc != ((*m)[1] == "rc"))
				return irc ? "IRC read as an instruction's own word: " + s : "a word read as the next opcode: " + s;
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
	// No data read after the IRC fetch, on a path that ends in an
	// exception too (whose flags may be the exception's).
	if (after_irc.rfind("data read", 0) == 0)
		return after_irc;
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
// A data access of a path: read or write, its size in bytes (0 where a
// core routine chooses it: a bit field, a locked access, a list walked by
// a routine), its address as the path computes it, and whether it is made
// inside a loop's body.
struct Access {
	char kind;           // 'r' or 'w'
	int size;            // bytes, 0 a routine's
	std::string address; // see PathValues::Expanded
	bool looped;
	std::string routine = ""; // the call that makes it (x_get_word, mmu030_logged_read ...)
	std::string space = "";   // the function code the call names (the 68030 MMU's log), else empty
	std::vector<std::string> args = {}; // a routine's arguments, as the path made them (a bit field's offset and width last)
	bool locked = false; // made inside the lock mark (LockMarked)
};

std::string Token(char kind, int size) { return std::string(1, kind) + (size ? std::to_string(size) : "?"); }

// The values a path gives its names, so an access's address reads as what
// it is made of: a name is replaced by the value it was given last on the
// path, a register field of the opcode by R0 (bits 0-2) or R9 (bits 9-11),
// a stream word by W<k> and a stream long by L<k>, k its offset from the
// instruction's start (the 68000/68010 queue's IRC standing for the word
// it was last refilled with), or XW<k> and XL<k> past an indexed step, k
// from the end of its words.
class PathValues {
public:
	std::string Expanded(const std::string &text) const
	{
		static const std::regex word(
			R"(((?:fast|altindirect)_word|m68k_i(?:word|rc)_0[234]0(?:_ce)?|mmu030_iword)\((\d+)\)|mmu0[46]0_get_iword\(regs\.pc \+ (\d+)\))");
		static const std::regex along(
			R"(((?:fast|altindirect)_long|m68k_ilong_0[234]0(?:_ce)?|mmu030_ilong)\((\d+)\)|mmu0[46]0_get_ilong\(regs\.pc \+ (\d+)\))");
		std::string s = Registers(Streamed(Streamed(text, word, "W"), along, "L"));
		for (size_t at = 0; (at = s.find("regs.irc", at)) != std::string::npos;)
			s.replace(at, 8, "W" + std::to_string(irc_));
		// The PC as the opcode's address and how far it has moved (past an
		// indexed step: XPC, from the end of its words).
		static const std::regex pc(R"(regs\.pc(?![A-Za-z0-9_])|fast_pc\(\))");
		const std::string here = std::string(indexed_ ? "XPC" : "PC");
		s = std::regex_replace(s, pc, moved_ == 0 ? here : "(" + here + " + " + std::to_string(moved_) + ")");
		static const std::regex name(R"([A-Za-z_]\w*)");
		std::string out;
		size_t last = 0;
		for (std::sregex_iterator m(s.begin(), s.end(), name), end; m != end; ++m) {
			const size_t at = static_cast<size_t>(m->position(0)), after = at + static_cast<size_t>(m->length(0));
			const bool member = at > 0 && (s[at - 1] == '.' || s[at - 1] == '>');
			const bool call = after < s.size() && s[after] == '(';
			const auto value = values_.find(m->str(0));
			out += s.substr(last, at - last);
			if (member || call || value == values_.end())
				out += m->str(0);
			else
				out += value->second.find(' ') == std::string::npos ? value->second : "(" + value->second + ")";
			last = after;
		}
		return out + s.substr(last);
	}

	// Takes the statement's definition, PC move or queue refill.
	void Step(const std::string &s, const char *queue_fetch)
	{
		if (const int n = PcAdvance(s))
			moved_ += n;
		if (s.rfind("regs.pc_host += ", 0) == 0)
			moved_ += atoi(s.c_str() + 16);
		if (queue_fetch != nullptr) {
			const int k = Argument(s, queue_fetch);
			if (k >= 0)
				irc_ = moved_ + k;
		}
		static const std::regex definition(
			R"(^(?:const )?(?:(?:u?int(?:8|16|32|64)_t|int|auto) )?([A-Za-z_]\w*) = (.*);$)");
		std::smatch m;
		if (std::regex_match(s, m, definition)) {
			const std::string value = m[2];
			values_[m[1]] = value == "opcode & 7" ? "R0" : value == "(opcode >> 9) & 7" ? "R9" : Expanded(value);
		}
		// A name stepped by a value (MOVEM's walk of the list).
		static const std::regex stepped(R"(^([A-Za-z_]\w*) ([-+])= (.*);$)");
		if (std::regex_match(s, m, stepped) && values_.count(m[1]))
			values_[m[1]] = "(" + values_[m[1]] + ") " + m[2].str() + " (" + Expanded(m[3]) + ")";
		// An address register the path has written stands for its value.
		static const std::regex areg(R"(^m68k_areg\(([^()]*)\) (=|\+=|-=) (.*);$)");
		if (std::regex_match(s, m, areg)) {
			const std::string key = Expanded(m[1]), value = Expanded(m[3]);
			const auto held = aregs_.find(key);
			const std::string now = held == aregs_.end() ? "m68k_areg(" + key + ")" : held->second;
			aregs_[key] = m[2] == "=" ? value : "(" + now + ") " + m[2].str().substr(0, 1) + " (" + value + ")";
		}
		// The indexed step moves PC past its words, one or more: the words
		// after it are counted from there.
		if (Contains(s, "ea_indexed")) {
			indexed_ = true;
			moved_ = 0;
		}
	}

	// The value the path left in each address register it wrote (by the
	// register's number as the path names it: R0, R9, 7 ...).
	const std::map<std::string, std::string> &Aregs() const { return aregs_; }

private:
	// m68k_areg(n) of a register the path wrote, replaced by its value.
	std::string Registers(const std::string &s) const
	{
		if (aregs_.empty())
			return s;
		static const std::regex areg(R"(m68k_areg\(([^()]*)\))");
		std::string out;
		size_t last = 0;
		for (std::sregex_iterator m(s.begin(), s.end(), areg), end; m != end; ++m) {
			const auto held = aregs_.find(Expanded((*m)[1]));
			out += s.substr(last, static_cast<size_t>(m->position(0)) - last) +
			       (held == aregs_.end() ? m->str(0) : "(" + held->second + ")");
			last = static_cast<size_t>(m->position(0) + m->length(0));
		}
		return out + s.substr(last);
	}

	std::string Streamed(const std::string &s, const std::regex &call, const char *letter) const
	{
		std::string out;
		size_t last = 0;
		for (std::sregex_iterator m(s.begin(), s.end(), call), end; m != end; ++m) {
			const int k = std::stoi((*m)[2].matched ? (*m)[2].str() : (*m)[3].str());
			out += s.substr(last, static_cast<size_t>(m->position(0)) - last) + (indexed_ ? "X" : "") + letter +
			       std::to_string(moved_ + k);
			last = static_cast<size_t>(m->position(0) + m->length(0));
		}
		return out + s.substr(last);
	}

	std::map<std::string, std::string> values_;
	std::map<std::string, std::string> aregs_;
	bool indexed_ = false; // past an indexed step, whose words are of no fixed count
	int moved_ = 0; // PC's advance so far (past an indexed step: since it)
	int irc_ = 2;   // the queue: the offset of the word in IRC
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

int SizeArgument(const std::string &size)
{
	if (size == "0" || size == "1" || size == "2")
		return 1 << (size[0] - '0');
	return 0;
}

// The data accesses of a statement, by the calls every class makes them
// through: the bank and access-set slots, the MMU tables' accesses, the
// 68030 restart log, the core's bit-field and list routines.
void StatementAccesses(const std::string &s, bool looped, const PathValues &values, bool word_bus,
                       std::vector<Access> &out)
{
	static const std::regex sized(
		R"((^|[^A-Za-z0-9_])(x_|prefetch000_|mmu040_|mmu060_|mmu_moves_)?(get|put)_(byte|word|long)(_rmw|_locked)?\()");
	static const std::regex logged(R"(mmu030_logged_(read|write|get_locked|put_locked)\()");
	static const std::regex routine(
		R"((^|[^A-Za-z0-9_])(x_|mmu_|mmu040_)?(get|put)_bitfield(_rmw)?\(|mmu_(get|put)_locked(_whole)?\(|m68k_dcache030_(read|write)\(|mmu030_movem_(load|store)\(|mmu_move16_(read|write)_line\()");
	if (!Contains(s, "get") && !Contains(s, "put") && !Contains(s, "read") && !Contains(s, "write") &&
	    !Contains(s, "load") && !Contains(s, "store"))
		return;
	std::vector<std::pair<size_t, Access>> found;
	auto address = [&](const std::smatch &m) {
		const std::vector<std::string> args = Arguments(s, static_cast<size_t>(m.position(0) + m.length(0) - 1));
		return values.Expanded(args[0]);
	};
	for (std::sregex_iterator m(s.begin(), s.end(), sized), end; m != end; ++m) {
		const std::string unit = (*m)[4];
		const int bytes = unit == "byte" ? 1 : unit == "word" ? 2 : 4;
		const char kind = (*m)[3] == "get" ? 'r' : 'w';
		const size_t at = static_cast<size_t>(m->position(0));
		// On a 16-bit bus a long access is two word accesses: a read high
		// word first, a write too unless the prefetch 68000's routine is
		// told the other order.
		const std::string routine = (*m)[2].str() + (*m)[3].str() + "_" + unit + (*m)[5].str();
		if (word_bus && bytes == 4 && (*m)[2] != "mmu040_" && (*m)[2] != "mmu060_") {
			const std::vector<std::string> args = Arguments(s, static_cast<size_t>(m->position(0) + m->length(0) - 1));
			const std::string a = values.Expanded(args[0]), b = "(" + a + ") + 2";
			const bool high_first = kind == 'r' || args.size() < 3 || args[2] == "true";
			found.push_back({at, {kind, 2, high_first ? a : b, looped, routine}});
			found.push_back({at, {kind, 2, high_first ? b : a, looped, routine}});
			continue;
		}
		found.push_back({at, {kind, bytes, address(*m), looped, routine}});
	}
	for (std::sregex_iterator m(s.begin(), s.end(), logged), end; m != end; ++m) {
		const std::string what = (*m)[1];
		const bool read = what == "read" || what == "get_locked";
		const std::vector<std::string> args = Arguments(s, static_cast<size_t>(m->position(0) + m->length(0) - 1));
		const size_t size_at = read ? 1 : 2;
		const bool spaced = what == "read" || what == "write";
		found.push_back({static_cast<size_t>(m->position(0)),
		                 {read ? 'r' : 'w', args.size() > size_at ? SizeArgument(args[size_at]) : 0, address(*m),
		                  looped, "mmu030_logged_" + what, spaced && args.size() > size_at + 1 ? args[size_at + 1] : ""}});
	}
	for (std::sregex_iterator m(s.begin(), s.end(), routine), end; m != end; ++m) {
		const std::string call = m->str(0);
		const bool read = Contains(call, "get") || Contains(call, "read") || Contains(call, "load");
		const size_t name_at = call.find_first_not_of("!&|(*+-=<>,? ");
		std::vector<std::string> args = Arguments(s, static_cast<size_t>(m->position(0) + m->length(0) - 1));
		for (std::string &arg : args)
			arg = values.Expanded(arg);
		// A routine that walks MOVEM's list makes its transfers.
		found.push_back({static_cast<size_t>(m->position(0)),
		                 {read ? 'r' : 'w', 0, address(*m), looped || Contains(call, "movem_"),
		                  call.substr(name_at, call.size() - 1 - name_at), "", args}});
	}
	std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (auto &f : found)
		out.push_back(f.second);
}

// The mark of the locked cycles of TAS, CAS and CAS2: the handler declares
// it before its first locked access, and it stands from there to the end of
// the block that declares it.
const std::string kLockMark = "const CpuLockedScope locked_cycles;";

// Whether the lock mark stands at each statement of a path (a block's
// head, whose condition is evaluated in the block around it, included).
std::vector<bool> LockMarked(const Path &p)
{
	std::vector<bool> marked(p.size());
	int depth = 0, mark = -1; // the open blocks; those open where the mark was declared, -1 none
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		if (s == "}") {
			mark = depth == mark ? -1 : mark;
			depth--;
			continue;
		}
		if (s == kLockMark && mark < 0)
			mark = depth;
		marked[i] = mark >= 0;
		depth += s[0] == '?' || s[0] == '!' ? 1 : 0;
	}
	return marked;
}

// The data accesses of a path in order (a block's condition is evaluated
// whether it is entered or not; a loop's head makes none), with their
// addresses; `queue_fetch` names the 68000/68010 queue's refill, and
// `word_bus` says the table's bus is of 16 bits.
std::vector<Access> PathAccesses(const Path &p, const char *queue_fetch, bool word_bus)
{
	std::vector<Access> accesses;
	std::vector<bool> in_loop; // per open block: a loop entered
	int looped = 0;
	PathValues values;
	const std::vector<bool> marked = LockMarked(p);
	for (size_t i = 0; i < p.size(); i++) {
		const std::string &s = p[i];
		const size_t before = accesses.size();
		const auto mark = [&] {
			for (size_t a = before; a < accesses.size(); a++)
				accesses[a].locked = marked[i];
		};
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
				StatementAccesses(s.substr(2), looped > 0, values, word_bus, accesses);
			mark();
			in_loop.push_back(loop && s[0] == '?');
			looped += in_loop.back() ? 1 : 0;
			continue;
		}
		StatementAccesses(s, looped > 0, values, word_bus, accesses);
		mark();
		values.Step(s, queue_fetch);
	}
	return accesses;
}

// An address as its base and the constant added to it last ("m68k_areg(R0)
// + 2" is m68k_areg(R0) and 2).
std::string WithoutParentheses(std::string e)
{
	while (e.size() > 1 && e.front() == '(' && e.back() == ')') {
		int depth = 0;
		size_t close = 0;
		for (size_t i = 0; i < e.size(); i++) {
			depth += e[i] == '(' ? 1 : e[i] == ')' ? -1 : 0;
			if (depth == 0) {
				close = i;
				break;
			}
		}
		if (close != e.size() - 1)
			break;
		e = e.substr(1, e.size() - 2);
	}
	return e;
}

// The place of the last " + " outside parentheses, or npos.
size_t LastPlus(const std::string &e)
{
	int depth = 0;
	size_t plus = std::string::npos;
	for (size_t i = 0; i + 2 < e.size(); i++) {
		depth += e[i] == '(' ? 1 : e[i] == ')' ? -1 : 0;
		if (depth == 0 && e.compare(i, 3, " + ") == 0)
			plus = i;
	}
	return plus;
}

std::pair<std::string, int> BaseAndOffset(const std::string &address)
{
	std::string e = WithoutParentheses(address);
	int offset = 0;
	for (size_t plus; (plus = LastPlus(e)) != std::string::npos;) {
		const std::string tail = e.substr(plus + 3);
		if (tail.empty() || tail.find_first_not_of("0123456789") != std::string::npos)
			break;
		offset += std::stoi(tail);
		e = WithoutParentheses(e.substr(0, plus));
	}
	return {e, offset};
}

// A bit field's offset and width as the extension word (the stream word
// after the opcode) gives them: each an immediate of the word or a data
// register it names.
const std::string kFieldOffset = "sem_bitfield_offset(W2, m68k_dreg((W2 >> 6) & 7))";
const std::string kFieldWidth = "sem_bitfield_width(W2, m68k_dreg(W2 & 7))";

// A bit field's address: the operand's, and the byte of the field's first
// bit after it (its offset / 8, rounded down), whose span of one to five
// bytes the field routine reads from there.
std::string FieldBase(const std::string &address)
{
	const std::string e = WithoutParentheses(address);
	const size_t plus = LastPlus(e);
	if (plus == std::string::npos)
		return "";
	if (e.substr(plus + 3) != "static_cast<uint32_t>((" + kFieldOffset + ") >> 3)")
		return "";
	return e.substr(0, plus);
}

// An access a row asks for: read or write, its size (0 any), the operand
// whose address it takes ('s' the source, 'd' the destination, 'k' the
// stack or a frame's register, '1' and '2' the register CAS2's first or
// second extension word names, 0 any) and its offset from that address.
struct Want {
	char kind;
	int size;
	char role = 0;
	int offset = 0;
	bool low_first = false; // a long written back on a 16-bit bus: its low word first
	bool optional = false;  // CAS: written only where it compared equal
	bool field = false;     // a bit field's bytes, from the byte of its first bit
	bool line = false;      // MOVE16: the 16-byte line that holds the address, a long per turn of its loop
	int whole = 0;          // a long the bus moves as two words: its size, by which -(An) steps
	int steps = 1;          // -(An): how many steps below the register (PACK's and UNPK's second byte 2)
	bool rmw = false;       // an access of a read-modify-write operand (the 68060 MMU's _rmw routines)
};

// What a row's form asks of its data accesses.
struct Expected {
	bool modelled = true;   // false: a routine makes them (see kOwnAccesses), the handler none of its own
	bool declared = true;   // false: the instruction is in neither list
	std::vector<Want> once; // the accesses outside any loop, in order
	std::vector<Want> instead; // MOVES: the other direction's
	std::string transfer;   // MOVEM: the access of each register of the list
	std::string why;        // where not modelled: the routine's reason
	bool frames = false;    // RTE: the frame read once per frame, a throwaway frame's followed by another
};

bool Memory(int mode) { return mode >= Aind && mode <= PC8r; }

// How an instruction uses its operands: 'r' read, 'w' written, 'm' read
// and written back (one read and one write of the operand's size), '2'
// read twice (the two bounds of CHK2/CMP2), '-' no access (an address, a
// register, an immediate); besides the operands, the accesses of its own
// (a stack push or pop, at rising offsets).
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

int Bytes(int size) { return 1 << size; }

void AddUse(char use, char role, int mode, int size, std::vector<Want> &once)
{
	if (!Memory(mode))
		return;
	if (use == 'r' || use == 'm' || use == '2')
		once.push_back({'r', Bytes(size), role});
	if (use == '2')
		once.push_back({'r', Bytes(size), role, Bytes(size)});
	if (use == 'w' || use == 'm')
		once.push_back({'w', Bytes(size), role, 0, use == 'm'});
	if (use == 'm')
		once[once.size() - 2].rmw = once.back().rmw = true;
}

// What the CPU class of a back-end is, from the levels of its tables.
struct BackendClass {
	// The 68000/68010 tables of their own chip: their bus moves a long as
	// two words.
	bool chip_000 = false;
};

// The accesses of the instructions the operand table leaves to
// kOwnAccesses.
bool OwnAccessesOf(const InstrForm &form, Expected &e)
{
	using order_guard::OwnAccesses;
	const order_guard::OwnAccessEntry *entry = nullptr;
	for (const order_guard::OwnAccessEntry &own : order_guard::kOwnAccesses)
		if (own.mnemonic == form.mnemonic)
			entry = &own;
	if (entry == nullptr)
		return false;
	const int size = Bytes(form.size);
	switch (entry->kind) {
	case OwnAccesses::None:
		break;
	case OwnAccesses::ReturnFrame:
		e.frames = true;
		break;
	case OwnAccesses::Field:
	case OwnAccesses::FieldChange:
		if (Memory(form.dst_mode)) {
			e.once.push_back({'r', 0, 'd', 0, false, false, true});
			if (entry->kind == OwnAccesses::FieldChange) {
				e.once.push_back({'w', 0, 'd', 0, false, false, true});
				e.once[0].rmw = e.once[1].rmw = true;
			}
		}
		break;
	case OwnAccesses::Cas2: // at the registers its two extension words name
		e.once = {{'r', size, '1'}, {'r', size, '2'}, {'w', size, '1', 0, false, true}, {'w', size, '2', 0, false, true}};
		break;
	case OwnAccesses::Moves: { // a read or a write, by the extension word
		const char role = Memory(form.dst_mode) ? 'd' : 's';
		e.once = {{'r', size, role}};
		e.instead = {{'w', size, role}};
		break;
	}
	case OwnAccesses::Move16: // the line that holds each operand's address
		e.once = {{'r', 4, 's'}, {'w', 4, 'd'}};
		for (Want &w : e.once)
			w.line = true;
		break;
	case OwnAccesses::Routine:
		e.modelled = false;
		e.why = entry->note;
		break;
	}
	return true;
}

// A row's expected data accesses from its form's operand modes and sizes,
// with the exceptions of each chip as declared here.
Expected FormAccesses(const InstrForm &form, int level, const BackendClass &c)
{
	Expected e;
	if (OwnAccessesOf(form, e))
		return e;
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
	AddUse(src, 's', form.src_mode, size, e.once);
	AddUse(dst, 'd', form.dst_mode, size, e.once);
	// On a 16-bit bus the read-modify-write instructions and CLR write a
	// long back low word first; ADDX and SUBX, like MOVE, high word first.
	for (Want &w : e.once)
		if (w.kind == 'w')
			w.low_first = form.mnemonic == MN_CLR || (w.low_first && form.mnemonic != MN_ADDX && form.mnemonic != MN_SUBX);
	std::istringstream also(use->also);
	int at = 0;
	for (std::string token; also >> token;) {
		e.once.push_back({token[0], token[1] - '0', 'k', at});
		at += token[1] - '0';
	}
	switch (form.mnemonic) {
	case MN_MVMEL:
		e.transfer = Token('r', Bytes(form.size));
		// The 68000/68010 bus reads one word after the list.
		if (c.chip_000)
			e.once.push_back({'r', 2});
		break;
	case MN_MVMLE:
		e.transfer = Token('w', Bytes(form.size));
		break;
	case MN_MVPMR: case MN_MVPRM: // one byte access for each byte of the register, every other byte
		for (int i = 0; i < (form.size == 2 ? 4 : 2); i++)
			e.once.push_back({form.mnemonic == MN_MVPMR ? 'r' : 'w', 1, form.mnemonic == MN_MVPMR ? 's' : 'd', 2 * i});
		break;
	case MN_PACK: // -(Ay),-(Ax): two bytes read below Ay, the second below the first, one written below Ax
		if (Memory(form.src_mode)) {
			e.once = {{'r', 1, 's'}, {'r', 1, 's'}, {'w', 1, 'd'}};
			e.once[1].steps = 2;
		}
		break;
	case MN_UNPK: // -(Ay),-(Ax): one byte read below Ay, two written below Ax, the second below the first
		if (Memory(form.src_mode)) {
			e.once = {{'r', 1, 's'}, {'w', 1, 'd'}, {'w', 1, 'd'}};
			e.once[2].steps = 2;
		}
		break;
	case MN_CAS: // written only where it compared equal
		e.once.back().optional = true;
		break;
	}
	return e;
}

// The size of a step line's access: its text's, else the operand's.
int LineSize(const std::string &text, int operand)
{
	if (Contains(text, "long") || Contains(text, ".l"))
		return 4;
	if (Contains(text, "word") || Contains(text, ".w"))
		return 2;
	if (Contains(text, "byte") || Contains(text, ".b"))
		return 1;
	return operand;
}

// A cycle-exact row's expected accesses from its step line, one list per
// path of the line, in order; 'T' stands for MOVEM's transfers.
std::vector<std::vector<Want>> LineAccesses(const std::vector<std::vector<Ce020Step>> &line, const InstrForm &form)
{
	// MOVE to and from SR move a word; MOVEP a byte at a time.
	const int operand = form.mnemonic == MN_MV2SR || form.mnemonic == MN_MVSR2   ? 2
	                    : form.mnemonic == MN_MVPMR || form.mnemonic == MN_MVPRM ? 1
	                                                                             : Bytes(form.size);
	std::vector<std::vector<Want>> paths;
	for (const std::vector<Ce020Step> &path : line) {
		std::vector<Want> wants;
		for (const Ce020Step &step : path) {
			if (step.kind == Ce020Step::Read || step.kind == Ce020Step::Write)
				wants.push_back({step.kind == Ce020Step::Read ? 'r' : 'w', LineSize(step.text, operand)});
			if (step.kind == Ce020Step::FieldRead || step.kind == Ce020Step::FieldWrite)
				wants.push_back({step.kind == Ce020Step::FieldRead ? 'r' : 'w', 0});
			if (step.kind == Ce020Step::Transfers)
				wants.push_back({'T', 0});
		}
		paths.push_back(wants);
	}
	return paths;
}

// The accesses as a 16-bit bus makes them: a long as two words, read high
// word first, written high word first or, written back, low word first.
std::vector<Want> OnTheBus(const std::vector<Want> &wants, bool reads, bool writes)
{
	std::vector<Want> out;
	for (const Want &w : wants) {
		if (w.size == 4 && ((w.kind == 'r' && reads) || (w.kind == 'w' && writes))) {
			Want high = w, low = w;
			high.size = low.size = 2;
			high.whole = low.whole = 4;
			low.offset += 2;
			out.push_back(w.low_first ? low : high);
			out.push_back(w.low_first ? high : low);
		} else {
			out.push_back(w);
		}
	}
	return out;
}

std::string Listed(const std::vector<Access> &made)
{
	std::string text;
	for (const Access &a : made)
		text += (text.empty() ? "" : " ") + Token(a.kind, a.size) + "@" + a.address;
	return "{" + text + "}";
}

std::string Listed(const std::vector<Want> &wants)
{
	std::string text;
	for (const Want &w : wants) {
		text += (text.empty() ? "" : " ") + (w.kind == 'T' ? std::string("T") : Token(w.kind, w.size));
		if (w.role)
			text += std::string("@") + w.role + "+" + std::to_string(w.offset);
	}
	return "{" + text + "}";
}

// Whether `text` holds the name `name` (or, with `other`, either) whole.
bool Has(const std::string &text, const std::string &name, const std::string &other = "")
{
	for (const std::string &n : {name, other}) {
		for (size_t at = text.find(n); !n.empty() && at != std::string::npos; at = text.find(n, at + 1)) {
			const bool start = at == 0 || !isalnum(static_cast<unsigned char>(text[at - 1]));
			const size_t end = at + n.size();
			const bool stop = end == text.size() || !isalnum(static_cast<unsigned char>(text[end]));
			if (start && (stop || n.back() == 'W' || n.back() == 'L'))
				return true;
		}
	}
	return false;
}

// An address as a sum: its terms, each with its count ("2 *
// byte_address_step[R0]" twice the term), and the sum of its constants. A
// term with an operator that binds less tightly than + or - inside it (a
// shift, an or) stays whole.
struct Sum {
	std::map<std::string, int> terms;
	int constant = 0;
	bool operator==(const Sum &o) const { return terms == o.terms && constant == o.constant; }
	void Add(const std::string &term, int count)
	{
		if ((terms[term] += count) == 0)
			terms.erase(term);
	}
	void Add(const Sum &o)
	{
		for (const auto &[term, count] : o.terms)
			Add(term, count);
		constant += o.constant;
	}
};

bool Number(const std::string &e) { return !e.empty() && e.find_first_not_of("0123456789") == std::string::npos; }

void AddTerms(const std::string &text, int sign, Sum &sum)
{
	const std::string e = WithoutParentheses(text);
	std::vector<std::pair<int, std::string>> pieces;
	int depth = 0, piece_sign = 1;
	size_t start = 0;
	bool whole = false;
	for (size_t i = 0; i < e.size(); i++) {
		const char c = e[i];
		depth += c == '(' || c == '[' ? 1 : c == ')' || c == ']' ? -1 : 0;
		if (depth != 0)
			continue;
		if (std::string("|&<>?^").find(c) != std::string::npos)
			whole = true;
		if (i + 2 < e.size() && (e.compare(i, 3, " + ") == 0 || e.compare(i, 3, " - ") == 0)) {
			pieces.push_back({piece_sign, e.substr(start, i - start)});
			piece_sign = e[i + 1] == '+' ? 1 : -1;
			start = i + 3;
			i += 2;
		}
	}
	pieces.push_back({piece_sign, e.substr(start)});
	if (whole || pieces.size() == 1) {
		const size_t times = e.find(" * ");
		if (Number(e))
			sum.constant += sign * std::stoi(e);
		else if (pieces.size() == 1 && times != std::string::npos && Number(e.substr(0, times)) &&
		         e.find_first_of("|&<>*/?^", times + 2) == std::string::npos)
			sum.Add(WithoutParentheses(e.substr(times + 3)), sign * std::stoi(e.substr(0, times)));
		else
			sum.Add(e, sign);
		return;
	}
	for (const auto &[piece_sign_of, piece] : pieces)
		AddTerms(piece, sign * piece_sign_of, sum);
}

Sum SumOf(const std::string &address)
{
	Sum sum;
	AddTerms(address, 1, sum);
	return sum;
}

// Where an access is checked: the row's form, the back-end and the level of
// the table.
struct Site {
	const InstrForm &form;
	std::string backend;
	int level;
};

// The indexed step of a back-end's 68020+ tables, as its call reads: the
// routine, and whether its second argument is the operand's slot.
struct IndexedCall {
	const char *routine;
	bool slot;
	bool slots_apart = true; // a second indexed operand's slot is 1 (else 0 for both)
};

IndexedCall IndexedOf(const std::string &backend)
{
	if (backend == "fast" || backend == "altfast")
		return {"m68k_ea_indexed_fast", false};
	if (backend == "ce020")
		return {"m68k_ea_indexed_ce020", false};
	if (backend == "ce030")
		return {"m68k_ea_indexed_ce030", false};
	if (backend == "cache040")
		return {"m68k_ea_indexed_040", false};
	if (backend == "mmu030")
		return {"mmu030_ea_indexed", true};
	return {"m68k_ea_indexed", true, false};
}

// The address a mode computes from the operand's register and extension
// words, exactly: `an` the register, `word` and `along` its first extension
// word and long, `next` the word after it, `pc` the PC as its words count
// it (the base of the PC-relative modes is the extension word's address).
// An indexed mode's address on the 68020 and later is the back-end's
// indexed step on that base (`slot` its second argument where it has one:
// the 68030 MMU's slot 1 for a second indexed operand, 0 elsewhere); on
// the 68000/68010 the brief format's index added to it. -(An) steps down
// `steps` times (PACK's and UNPK's second byte twice).
bool ModeAddress(const Sum &made, int mode, int size, int steps, const std::string &an, const std::string &word,
                 const std::string &along, const std::string &next, const Sum &pc, const Site &site, int slot)
{
	switch (mode) {
	case Aind:
	case Aipi:
		return made == SumOf(an);
	case Apdi: { // below the register by the operand's size in bytes (a byte on A7 by 2), `steps` times
		Sum want = SumOf(an);
		if (size == 1)
			want.Add("byte_address_step[" + an.substr(10, 2) + "]", -steps);
		else
			want.constant -= steps * size;
		return made == want;
	}
	case Ad16:
		return made == SumOf(an + " + sem_sext16(" + word + ")");
	case absw:
		return made == SumOf("sem_sext16(" + word + ")");
	case absl:
		return made == SumOf(along) || made == SumOf("(" + word + " << 16) | " + next);
	case PC16: {
		Sum want = SumOf("sem_sext16(" + word + ")");
		want.Add(pc);
		return made == want;
	}
	case Ad8r:
	case PC8r: {
		const Sum base = mode == Ad8r ? SumOf(an) : pc;
		if (site.level <= 1 && site.backend.rfind("mmu", 0) != 0) {
			Sum want = base;
			want.Add("handler_brief_index(" + word + ")", 1);
			return made == want;
		}
		const IndexedCall call = IndexedOf(site.backend);
		const std::string head = std::string(call.routine) + "(";
		if (made.constant != 0 || made.terms.size() != 1 || made.terms.begin()->second != 1 ||
		    made.terms.begin()->first.rfind(head, 0) != 0)
			return false;
		const std::vector<std::string> args = Arguments(made.terms.begin()->first, head.size() - 1);
		if (args.size() != (call.slot ? 2u : 1u) ||
		    (call.slot && args[1] != std::to_string(call.slots_apart ? slot : 0)))
			return false;
		return SumOf(args[0]) == base;
	}
	default:
		return true;
	}
}

// The register MOVE16's extension word names, as a path reads it: bits
// 12-14 of the word after the opcode.
bool NamesExtensionRegister(const std::string &reg) { return WithoutParentheses(reg) == "(W2 >> 12) & 7"; }

// Whether an address is that of the row's operand `role` at `offset`: the
// base made of the operand's register and extension words as its mode
// computes it, the constant after it the offset.
bool AddressFits(const std::string &address, const Want &w, const Site &site)
{
	const InstrForm &form = site.form;
	if (w.role == 0)
		return true;
	if (w.field && FieldBase(address).empty())
		return false;
	if (w.line) {
		std::string e = WithoutParentheses(address);
		if (e.size() > 8 && e.compare(e.size() - 8, 8, " + 4 * i") == 0)
			e = WithoutParentheses(e.substr(0, e.size() - 8));
		if (e.size() < 7 || e.compare(e.size() - 7, 7, " & ~15u") != 0)
			return false;
		Want whole = w;
		whole.line = false;
		return AddressFits(e.substr(0, e.size() - 7), whole, site);
	}
	const auto [base, offset] = BaseAndOffset(w.field ? FieldBase(address) : address);
	if ((w.role == '1' || w.role == '2') && offset != w.offset)
		return false;
	// The stack at A7 (UNLK's frame at its register): a pop at the pointer
	// and above it, a push below it by its size.
	if (w.role == 'k') {
		Sum want = SumOf(form.mnemonic == MN_UNLK ? "m68k_areg(R0)" : "m68k_areg(7)");
		want.constant = w.offset - (w.kind == 'w' ? (w.whole ? w.whole : w.size) : 0);
		return SumOf(address) == want;
	}
	// CAS2's words are the stream's at 2 and 4, or the halves of its long at 2.
	if (w.role == '1' || w.role == '2')
		return Contains(base, "regs.regs[") &&
		       (w.role == '1' ? Has(base, "W2") || Contains(base, "(L2 >> 16)") : Has(base, "W4") || Contains(base, "(L2 & 0xFFFF)"));
	const int mode = w.role == 's' ? form.src_mode : form.dst_mode;
	const int pos = w.role == 's' ? form.src_pos : form.dst_pos;
	const int ext = w.role == 's' ? form.src_ext : form.dst_ext;
	// A register the extension word names (MOVE16's second).
	if (pos < 0 && (mode == Aind || mode == Aipi))
		return base.rfind("m68k_areg(", 0) == 0 && base.back() == ')' &&
		       NamesExtensionRegister(base.substr(10, base.size() - 11));
	const std::string an = "m68k_areg(R" + std::to_string(pos) + ")";
	// A destination's words after an indexed source follow its index words.
	const bool after_index = w.role == 'd' && (form.src_mode == Ad8r || form.src_mode == PC8r) && Has(base, "XW", "XL");
	const std::string at = after_index ? std::to_string(ext - form.src_ext - 2) : std::to_string(ext);
	const std::string word = (after_index ? "XW" : "W") + at, along = (after_index ? "XL" : "L") + at;
	const std::string next = (after_index ? "XW" : "W") + std::to_string(std::stoi(at) + 2);
	// The constant after the address is the offset in the operand.
	Sum made = SumOf(w.field ? FieldBase(address) : address);
	made.constant -= w.offset;
	Sum pc = SumOf(after_index ? "XPC" : "PC");
	pc.constant = std::stoi(at);
	// A second indexed operand takes the 68030 MMU's slot 1.
	const int slot = w.role == 'd' && (form.src_mode == Ad8r || form.src_mode == PC8r) ? 1 : 0;
	return ModeAddress(made, mode, w.whole ? w.whole : w.size, w.steps, an, word, along, next, pc, site, slot);
}

// The routines of each back-end's data accesses, and the space of each:
// its data routines (the access set's, the banks', the prefetch 68000's,
// the MMU's, the 68030 MMU's log in the mode's data space); the return
// address of RTS and BSR where a table moves it apart (the stack page's
// bank, the 68030's data cache); the locked cycles of TAS, CAS and CAS2
// where the table has them (the MMU tables) and MOVES's spaces of SFC and
// DFC, each for those alone; the 68060 MMU's read-modify-write operand
// through its _rmw routines and no other access so.
struct Routines {
	std::regex data;
	std::regex stack_long;   // RTS's and BSR's return address
	std::regex locked;       // TAS, CAS, CAS2 (none: the data routines)
	std::regex moves;        // MOVES (none: the data routines), or the 68030 log's spaces
	bool rmw = false;        // read-modify-write operands through the _rmw routines
	bool spaces = false;     // the 68030 log: the data space, SFC's or DFC's by MOVES
	bool locks = false;      // TAS, CAS and CAS2 through `locked` alone
	bool moves_apart = false; // MOVES through `moves` alone
	bool return_apart = false; // RTS's and BSR's return address through `stack_long` alone
};

const Routines &RoutinesOf(const std::string &backend)
{
	static const std::regex none("(?!)");
	static const std::regex access_set(R"(^x_(get|put)_(byte|word|long|bitfield)$)");
	static const std::regex bank_long(R"(^(get|put)_long$)");
	static const std::map<std::string, Routines> routines = {
		{"ce000", {std::regex(R"(^x_(get|put)_(byte|word)$)"), none, none, none}},
		{"prefetch000", {std::regex(R"(^prefetch000_(get|put)_(byte|word|long)$)"), bank_long, none, none, false, false, false, false, true}},
		{"fast", {std::regex(R"(^(get|put)_(byte|word|long|bitfield)$)"), none, none, none}},
		{"altfast", {std::regex(R"(^(get|put)_(byte|word|long|bitfield)$)"), none, none, none}},
		{"altindirect", {access_set, none, none, none}},
		{"prefetch020", {access_set, bank_long, none, none, false, false, false, false, true}},
		{"prefetch030", {access_set, bank_long, none, none, false, false, false, false, true}},
		{"ce020", {access_set, none, none, none}},
		{"ce030", {access_set, std::regex(R"(^m68k_dcache030_(read|write)$)"), none, none, false, false, false, false, true}},
		{"cache040", {access_set, bank_long, none, none, false, false, false, false, true}},
		{"mmu030",
		 {std::regex(R"(^mmu030_logged_(read|write)$|^x_(get|put)_bitfield$|^mmu030_movem_(load|store)$)"), none,
		  std::regex(R"(^mmu030_logged_(get|put)_locked$)"), none, false, true, true}},
		{"mmu040",
		 {std::regex(R"(^mmu040_(get|put)_(byte|word|long|bitfield)$|^x_get_bitfield$|^mmu_move16_(read|write)_line$)"),
		  none, std::regex(R"(^mmu_(get|put)_locked(_whole)?$)"), std::regex(R"(^mmu_moves_(get|put)_(byte|word|long)$)"),
		  false, false, true, true}},
		{"mmu060",
		 {std::regex(R"(^mmu060_(get|put)_(byte|word|long)(_rmw)?$|^mmu_(get|put)_bitfield_rmw$|^x_get_bitfield$|^mmu_move16_(read|write)_line$)"),
		  none, std::regex(R"(^mmu_(get|put)_locked(_whole)?$)"), std::regex(R"(^mmu_moves_(get|put)_(byte|word|long)$)"),
		  true, false, true, true}},
	};
	static const Routines unknown{none, none, none, none};
	const auto found = routines.find(backend);
	return found == routines.end() ? unknown : found->second;
}

// Whether an access is made through the routine and in the space its
// back-end gives the access `w` of the row.
bool RoutineFits(const Access &a, const Want &w, const Site &site)
{
	if (a.kind == 'T')
		return true; // the list's transfers, each checked in its turn
	const Routines &r = RoutinesOf(site.backend);
	const int mnemonic = site.form.mnemonic;
	const bool locked = mnemonic == MN_TAS || mnemonic == MN_CAS || mnemonic == MN_CAS2;
	const bool moves = mnemonic == MN_MOVES;
	if (std::regex_match(a.routine, r.locked))
		return locked;
	if (std::regex_match(a.routine, r.moves))
		return moves;
	if (locked && r.locks)
		return false; // a locked cycle made as a plain one
	if (moves && r.moves_apart)
		return false; // MOVES in the mode's own space
	// RTS's and BSR's return address, the only stack access of theirs
	// (a step line's access names no operand).
	const bool return_row = mnemonic == MN_RTS || mnemonic == MN_BSR;
	if (std::regex_match(a.routine, r.stack_long))
		return return_row && (w.role == 'k' || w.role == 0);
	if (return_row && r.return_apart && (w.role == 'k' || w.role == 0))
		return false;
	if (!std::regex_match(a.routine, r.data))
		return false;
	if (r.spaces && (a.routine == "mmu030_logged_read" || a.routine == "mmu030_logged_write")) {
		const std::string want = !moves ? "mmu030_data_fc()" : a.kind == 'r' ? "regs.sfc" : "regs.dfc";
		if (a.space != want)
			return false;
	}
	if (r.rmw) {
		const bool marked = a.routine.size() > 4 && a.routine.compare(a.routine.size() - 4, 4, "_rmw") == 0;
		if (marked != w.rmw)
			return false;
	}
	return true;
}

// A bit field's bytes: the routine is given the field's offset and width
// (its last two arguments), from which it takes the span of one to five
// bytes from the byte of the first bit.
bool FieldFits(const Access &a, const Want &w)
{
	if (!w.field)
		return true;
	const size_t n = a.args.size();
	return n >= 2 && WithoutParentheses(a.args[n - 2]) == kFieldOffset && WithoutParentheses(a.args[n - 1]) == kFieldWidth;
}

bool Fits(const Access &a, const Want &w, const Site &site)
{
	return a.kind == w.kind && (a.size == w.size || a.size == 0 || w.size == 0) && AddressFits(a.address, w, site) &&
	       FieldFits(a, w) && RoutineFits(a, w, site);
}

// Whether the accesses made are those asked for, in their order; the
// optional ones may be left out, all of them.
// On a path that ends in an exception (`prefix`) the accesses made are the
// first of those asked for: the instruction stops at the exception.
bool SameAccesses(const std::vector<Access> &made, const std::vector<Want> &wanted, const Site &form,
                  bool prefix = false)
{
	for (const bool with_optional : {true, false}) {
		std::vector<Want> w;
		for (const Want &x : wanted)
			if (with_optional || !x.optional)
				w.push_back(x);
		bool same = prefix ? made.size() <= w.size() : w.size() == made.size();
		for (size_t i = 0; i < made.size() && same; i++)
			same = Fits(made[i], w[i], form);
		if (same)
			return true;
	}
	return false;
}

// RTE: the frame's SR, PC and (from the 68010) format word, read at the
// stack pointer; a path through a throwaway frame reads the next frame the
// same way. The 68000/68010 bus reads the PC as its two words.
std::string FrameRule(const std::vector<Access> &made, int level, const BackendClass &c, const Site &form,
                      bool prefix = false)
{
	std::vector<Want> frame = {{'r', 2, 'k', 0}, {'r', 4, 'k', 2}};
	if (level > 0)
		frame.push_back({'r', 2, 'k', 6});
	frame = OnTheBus(frame, c.chip_000, c.chip_000);
	if (!prefix && (made.empty() || made.size() % frame.size() != 0))
		return "frame reads " + Listed(made) + " where a frame is " + Listed(frame);
	// A frame after a throwaway frame lies above it, past its 8 bytes.
	for (size_t i = 0; i < made.size(); i++) {
		Want at = frame[i % frame.size()];
		at.offset += static_cast<int>(i / frame.size()) * 8;
		if (!Fits(made[i], at, form))
			return "frame reads " + Listed(made) + " where a frame is " + Listed(frame);
	}
	return "";
}

// RTE removes the frame of its format: where a path has decided the
// format (format == F entered) the stack pointer moves past its size, and
// a handler's table of sizes holds the size of each format it takes.
std::string FramePops(const Path &p)
{
	auto bytes = [](int format) {
		for (const order_guard::FrameFormat &f : order_guard::kFrameBytes)
			if (f.format == format)
				return f.bytes;
		return 0;
	};
	static const std::regex decided(R"(^\? if \(format == (\d+)\)$)"), pop(R"(^m68k_areg\(7\) = sp \+ (\d+);$)"),
		table(R"(^static constexpr uint8_t frame_size\[16\] = \{(.*)\};$)");
	int format = -1;
	for (const std::string &s : p) {
		std::smatch m;
		if (std::regex_match(s, m, decided))
			format = std::stoi(m[1]);
		if (std::regex_match(s, m, pop) && format >= 0 && std::stoi(m[1]) != bytes(format))
			return "a frame of format " + std::to_string(format) + " removed as " + m[1].str() + " bytes";
		if (std::regex_match(s, m, table)) {
			std::istringstream sizes(m[1].str());
			std::string size;
			for (int f = 0; std::getline(sizes, size, ','); f++)
				if (std::stoi(size) != 0 && std::stoi(size) != bytes(f))
					return "the frame size table gives format " + std::to_string(f) + " " + std::to_string(std::stoi(size)) +
					       " bytes";
		}
	}
	return "";
}

// The formats a handler's RTE takes back (bit F for format F) on a CPU of
// `level`: those of its table of sizes (the fast tables' RTE has one for
// the 68010 and one for the others), or those its paths that end normally
// decide (format 0 where none is decided, a throwaway frame where its loop
// runs).
unsigned FramesTaken(const std::vector<Path> &paths, int level)
{
	static const std::regex decided(R"(^\? if \(format == (\d+)\)$)"),
		table(R"(^static constexpr uint8_t frame_size(_68010)?\[16\] = \{(.*)\};$)");
	unsigned taken = 0;
	for (const Path &p : paths) {
		int format = 0;
		bool tables = false;
		unsigned general = 0, own_68010 = 0;
		bool has_68010 = false;
		for (const std::string &s : p) {
			std::smatch m;
			if (std::regex_match(s, m, decided))
				format = std::stoi(m[1]);
			if (s == "? while (format == 1)")
				taken |= 1u << 1;
			if (std::regex_match(s, m, table)) {
				tables = true;
				unsigned mask = 0;
				std::istringstream sizes(m[2].str());
				std::string size;
				for (int f = 0; std::getline(sizes, size, ','); f++)
					mask |= std::stoi(size) != 0 ? 1u << f : 0;
				if (m[1].matched) {
					own_68010 = mask;
					has_68010 = true;
				} else {
					general = mask;
				}
			}
		}
		if (tables)
			return level == 1 && has_68010 ? own_68010 : general;
		if (!ExceptionPath(p))
			taken |= 1u << format;
	}
	return taken;
}

// RTE takes back every format the CPU of each row stacks, each of its size
// (FramePops).
std::string FramesRule(const std::vector<Path> &paths, const std::string &, const Context &context)
{
	for (const Row &row : context.rows) {
		if (row.form->mnemonic != MN_RTE)
			continue;
		const unsigned missing = order_guard::kFramesOfLevel[row.level] & ~FramesTaken(paths, row.level);
		for (int f = 0; f < 16; f++)
			if (missing & (1u << f))
				return "RTE takes no frame of format " + std::to_string(f) + ", which its CPU stacks";
	}
	return "";
}

// Whether a row's form moves a list of registers (whose transfers some
// path of the handler must make).
bool Transfers(const InstrForm &form) { return form.mnemonic == MN_MVMEL || form.mnemonic == MN_MVMLE; }

const char *QueueFetch(const std::string &backend)
{
	return backend == "ce000" ? "ce000_prefetch" : backend == "prefetch000" ? "prefetch000_fetch" : nullptr;
}

// The stack pointer a stack instruction leaves, and the frame pointer of
// LINK, on a path that ends normally (W2 the displacement word; a long
// one, LINK.L's, is its two words, or L2 where the stream reads it whole).
std::map<std::string, std::string> StackFinals(const InstrForm &form)
{
	switch (form.mnemonic) {
	case MN_PEA: case MN_JSR: case MN_BSR: return {{"7", "m68k_areg(7) - 4"}};
	case MN_RTS: return {{"7", "m68k_areg(7) + 4"}};
	case MN_RTR: return {{"7", "m68k_areg(7) + 6"}};
	case MN_RTD: return {{"7", "m68k_areg(7) + 4 + sem_sext16(W2)"}};
	case MN_LINK:
		return {{"7", form.size == OPERAND_SIZE_LONG ? "m68k_areg(7) - 4 + ((W2 << 16) | W4)" : "m68k_areg(7) - 4 + sem_sext16(W2)"},
		        {"R0", "m68k_areg(7) - 4"}};
	case MN_UNLK: return {{"7", "m68k_areg(R0) + 4"}};
	default: return {};
	}
}

// The value an (An)+ or -(An) operand leaves in its register: past the
// operand by its size (a byte on A7 by its step of 2), -(An) once per
// access below the register (PACK's and UNPK's two bytes twice).
Sum StepFinal(int mode, int pos, int size, int steps)
{
	const std::string an = "R" + std::to_string(pos);
	Sum v = SumOf("m68k_areg(" + an + ")");
	const int sign = mode == Aipi ? 1 : -1;
	if (size == 1)
		v.Add("byte_address_step[" + an + "]", sign * steps);
	else
		v.constant += sign * steps * size;
	return v;
}

// MOVEM's list on a path: walked from the operand's address (where a
// resumed walk starts, the place the fault left it), bit 0 of the mask (the
// stream word after the opcode) D0 and bit 15 A7, but for -(An), which
// stores A7 first; each turn of one register, -(An) stepping down, the
// others up (the first transfer at the start,
// below it for -(An)); and (An)+ or -(An) written back
// with the address the walk reached, no other mode's register written.
std::string ListRule(const Path &p, const Site &site, const Expected &e)
{
	const InstrForm &form = site.form;
	const bool to_memory = form.mnemonic == MN_MVMLE;
	const int mode = Memory(form.dst_mode) ? form.dst_mode : form.src_mode;
	const int pos = Memory(form.dst_mode) ? form.dst_pos : form.src_pos;
	const int size = Bytes(form.size);
	const std::string an = "R" + std::to_string(pos);
	PathValues values;
	std::string base;          // the walk's address where the list starts
	std::vector<bool> in_list; // per open block: the list's loop
	int turns = 0, depth = 0;
	bool first = true;
	for (const std::string &s : p) {
		if (s == "}") {
			if (!in_list.empty()) {
				depth -= in_list.back() ? 1 : 0;
				in_list.pop_back();
			}
			continue;
		}
		if (s[0] == '?' || s[0] == '!') {
			// The first loop is the list's, run or not (a second one, the 68060
			// MMU's, moves the registers it loaded).
			const bool head = s.compare(1, std::string::npos, " for (int bit = 0; bit < 16; bit++)") == 0 && base.empty();
			if (head)
				base = values.Expanded("address");
			const bool list = head && s[0] == '?';
			if (s.rfind("? for (", 0) == 0 && depth == 0 && !head && base.empty())
				return "a loop other than the list's: " + s;
			if (depth > 0 && s[0] == '?') {
				if (s != "? if (mask & (1u << bit))" || values.Expanded("mask") != "W2")
					return "a turn of the list not taken by its bit of the mask (the word at PC + 2): " + s;
				turns++;
			}
			in_list.push_back(list);
			depth += list ? 1 : 0;
			continue;
		}
		if (depth > 0) {
			// The register of the turn's bit.
			static const std::regex reg(R"(regs\.regs\[([^\]]*)\])");
			for (std::sregex_iterator m(s.begin(), s.end(), reg), end; m != end; ++m)
				if ((*m)[1] != (to_memory && mode == Apdi ? "15 - bit" : "bit"))
					return "the list moved in the wrong order: " + s;
			std::vector<Access> made;
			StatementAccesses(s, true, values, false, made);
			if (!made.empty() && first) {
				first = false;
				Sum at = SumOf(base);
				at.constant -= mode == Apdi ? size : 0;
				if (!(SumOf(made[0].address) == at))
					return "the list's first transfer at " + made[0].address + " where the walk starts at " + base;
			}
		}
		values.Step(s, QueueFetch(site.backend));
	}
	if (base.empty() || !e.modelled)
		return "";
	const bool resumed = Contains(base, "resume");
	if (!resumed) {
		Want operand{to_memory ? 'w' : 'r', size, Memory(form.dst_mode) ? 'd' : 's'};
		const bool fits = mode == Aipi || mode == Apdi ? base == "m68k_areg(" + an + ")" : AddressFits(base, operand, site);
		if (!fits)
			return "the list walked from " + base + ", not the operand's address";
	}
	const auto held = values.Aregs().find(an);
	if (mode != Aipi && mode != Apdi) {
		if (held != values.Aregs().end())
			return "A" + an + " written by a list of a mode with no write-back: " + held->second;
		return "";
	}
	Sum want = SumOf(base);
	want.constant += (mode == Apdi ? -1 : 1) * turns * size;
	if (held == values.Aregs().end() || !(SumOf(held->second) == want))
		return "A" + an + " left " + (held == values.Aregs().end() ? "unwritten" : held->second) +
		       " after a list of " + std::to_string(turns) + " registers from " + base;
	return "";
}

// Whether the path went on where the register the extension word names is
// the opcode's register `pos`: a test of the two for inequality not taken,
// or for equality taken.
bool OneRegister(const Path &p, const PathValues &values, int pos)
{
	for (const std::string &s : p) {
		if (s.size() < 8 || s.compare(1, 5, " if (") != 0 || s.back() != ')')
			continue;
		const std::string test = values.Expanded(s.substr(6, s.size() - 7));
		const std::string op = s[0] == '!' ? " != " : " == ";
		const size_t at = test.find(op);
		if (at == std::string::npos)
			continue;
		const std::string a = WithoutParentheses(test.substr(0, at)), b = WithoutParentheses(test.substr(at + 4));
		const std::string reg = "R" + std::to_string(pos);
		if ((NamesExtensionRegister(a) && b == reg) || (NamesExtensionRegister(b) && a == reg))
			return true;
	}
	return false;
}

// The address registers a path that ends normally leaves: each (An)+ and
// -(An) operand's past its accesses (MOVE16's past its line, its second
// register, which the extension word names, too, but where it is the first
// register, which steps once), the stack pointer (and LINK's and UNLK's
// frame pointer) of the stack instructions moved by what they push and pop;
// MOVEM's by its list (ListRule).
std::string RegisterRule(const Path &p, const Site &site, const Expected &e)
{
	const InstrForm &form = site.form;
	if (Transfers(form))
		return ListRule(p, site, e);
	std::map<std::string, Sum> want;
	for (const auto &[key, value] : StackFinals(form))
		want[key] = SumOf(value);
	int named_mode = 0, named_size = 0, other_pos = -1; // the register the extension word names
	for (const char role : {'s', 'd'}) {
		const int mode = role == 's' ? form.src_mode : form.dst_mode;
		const int pos = role == 's' ? form.src_pos : form.dst_pos;
		if (mode != Aipi && mode != Apdi)
			continue;
		int size = 0, steps = 0;
		for (const std::vector<Want> *list : {&e.once, &e.instead})
			for (const Want &w : *list)
				if (w.role == role) {
					size = w.line ? 16 : w.whole ? w.whole : w.size;
					steps = std::max(steps, w.steps);
				}
		if (size == 0)
			continue;
		if (pos >= 0) {
			want["R" + std::to_string(pos)] = StepFinal(mode, pos, size, steps);
			other_pos = pos;
		} else {
			named_mode = mode;
			named_size = size;
		}
	}
	if (want.empty() && named_size == 0)
		return "";
	PathValues values;
	for (const std::string &s : p)
		if (!Head(s))
			values.Step(s, QueueFetch(site.backend));
	if (named_size != 0) {
		std::string key;
		for (const auto &[reg, value] : values.Aregs())
			if (NamesExtensionRegister(reg))
				key = reg;
		if (!key.empty()) {
			Sum sum = SumOf("m68k_areg(" + key + ")");
			sum.constant += (named_mode == Aipi ? 1 : -1) * named_size;
			want[key] = sum;
		} else if (!OneRegister(p, values, other_pos)) {
			return "the register the extension word names left unwritten";
		}
	}
	for (const auto &[key, sum] : want) {
		const auto held = values.Aregs().find(key);
		if (held == values.Aregs().end())
			return "A" + key + " left unwritten";
		Sum made = SumOf(held->second);
		// A long of the stream read whole stands for its two words.
		Sum whole = SumOf(std::regex_replace(held->second, std::regex(R"(\bL2\b)"), "((W2 << 16) | W4)"));
		if (!(made == sum) && !(whole == sum))
			return "A" + key + " left " + held->second;
	}
	return "";
}

// The locked cycles: every data access of TAS, CAS and CAS2 (the reads and
// writes of their read-modify-write operands, the only data they access)
// lies inside the lock mark, and nothing else does: no access of another
// instruction, and no indexed step of theirs, whose memory indirection
// reads plain data.
std::string LockRule(const Path &p, const std::vector<Access> &accesses, const InstrForm &form)
{
	const bool locked = form.mnemonic == MN_TAS || form.mnemonic == MN_CAS || form.mnemonic == MN_CAS2;
	for (const Access &a : accesses)
		if (a.locked != locked)
			return std::string(locked ? "a locked access outside" : "a plain access inside") + " the lock mark: " +
			       Listed({a});
	const std::vector<bool> marked = LockMarked(p);
	for (size_t i = 0; i < p.size(); i++)
		if (marked[i] && Contains(p[i], "ea_indexed"))
			return "the indexed step inside the lock mark";
	return "";
}

// The data accesses of one path against what the row asks, from its step
// line (the cycle-exact 68020/68030) or its form; `transferred` is set when
// the path made a transfer of MOVEM's list.
std::string DataRule(const Path &p, const std::string &backend, const Row &row, const BackendClass &c,
                     bool &transferred)
{
	// A path that ends in an exception makes the first of the accesses of
	// one that ends normally, up to where it stops; the privilege
	// violation none at all, as its test comes before the instruction's
	// first access.
	const bool prefix = ExceptionPath(p);
	const std::vector<Access> accesses = PathAccesses(p, QueueFetch(backend), c.chip_000);
	const std::string lock = LockRule(p, accesses, *row.form);
	if (!lock.empty())
		return lock;
	const auto privilege = std::find(p.begin(), p.end(), "? if (!regs.s)");
	if (prefix && !accesses.empty() && privilege != p.end() &&
	    std::find(privilege, p.end(), "m68k_exception(8);") != p.end())
		return "data accesses " + Listed(accesses) + " before the privilege violation";
	std::vector<Access> once, looped;
	for (const Access &a : accesses)
		(a.looped ? looped : once).push_back(a);
	const InstrForm &form = *row.form;
	const Site site{form, backend, row.level};
	Expected e = FormAccesses(form, row.level, c);
	// CAS writes its destination where it compared equal, and where it did
	// not only on the tables that write it back (the fast ones and the
	// 68040/68060's); the 68020/68030 tables write nothing there.
	const bool cas_equal = std::find(p.begin(), p.end(), "? if (regflags.nzvc & CCR_NZVC_Z)") != p.end();
	const bool cas_unequal = std::find(p.begin(), p.end(), "! if (regflags.nzvc & CCR_NZVC_Z)") != p.end();
	const bool writes_back = backend != "prefetch020" && backend != "prefetch030" && backend != "ce020" &&
	                         backend != "ce030" && backend != "mmu030";
	// CAS2 writes both operands where both compared equal (the last test of
	// the flags its two comparisons made), and neither where one did not,
	// on every table.
	std::string cas2_test;
	for (const std::string &s : p)
		if (s == "? if (nzvc & CCR_NZVC_Z)" || s == "! if (nzvc & CCR_NZVC_Z)")
			cas2_test = s;
	const auto cas_write = [&](std::vector<Want> &wants) {
		const bool cas = form.mnemonic == MN_CAS && (cas_equal || cas_unequal);
		const bool cas2 = form.mnemonic == MN_CAS2 && !cas2_test.empty();
		if (!cas && !cas2)
			return;
		for (Want &w : wants)
			w.optional = false;
		if ((cas && cas_unequal && !writes_back) || (cas2 && cas2_test[0] == '!'))
			wants.erase(std::remove_if(wants.begin(), wants.end(), [](const Want &w) { return w.kind == 'w'; }),
			            wants.end());
	};
	cas_write(e.once);
	if (!prefix) {
		const std::string registers = RegisterRule(p, site, e);
		if (!registers.empty())
			return registers;
	}
	if (e.frames) {
		const std::string pops = FramePops(p);
		if (!pops.empty())
			return pops;
	}
	const std::vector<std::vector<Ce020Step>> line = StepLine(backend, form);
	if (!line.empty()) {
		// The made accesses with 'T' where the list's transfers start.
		std::vector<Access> made;
		for (const Access &a : accesses) {
			if (!a.looped)
				made.push_back(a);
			else if (made.empty() || made.back().kind != 'T')
				made.push_back({'T', 0, "", false});
		}
		for (std::vector<Want> l : LineAccesses(line, form)) {
			// The line's transfers stand for none on a path that skips the
			// list; the writes of CAS and CAS2 are made only where they
			// compared equal.
			if (looped.empty())
				l.erase(std::remove_if(l.begin(), l.end(), [](const Want &w) { return w.kind == 'T'; }), l.end());
			for (Want &w : l)
				w.optional = form.mnemonic == MN_CAS || form.mnemonic == MN_CAS2 ? w.kind == 'w' : false;
			cas_write(l);
			// The addresses are the form's where it asks for the line's
			// accesses (in either direction of MOVES), RTE's its frame's.
			for (const std::vector<Want> &f : {e.once, e.instead}) {
				std::vector<Want> plain;
				for (const Want &w : f)
					plain.push_back({w.kind, w.size, 0, 0, false, w.optional});
				if (e.modelled && !e.frames && e.transfer.empty() && !f.empty() &&
				    SameAccesses(made, plain, site, prefix) && SameAccesses(made, l, site, prefix)) {
					l = f;
					break;
				}
			}
			if (SameAccesses(made, l, site, prefix)) {
				if (e.frames) {
					const std::string frame = FrameRule(made, row.level, c, site, prefix);
					if (!frame.empty())
						return frame;
				}
				if (looped.size() > 1 && Transfers(form))
					return "two transfers in one turn of the list";
				// Each transfer of the list is of the form's size.
				if (!looped.empty() && !e.transfer.empty() &&
				    (looped[0].kind != e.transfer[0] || looped[0].size != e.transfer[1] - '0'))
					return "data accesses " + Listed(looped) + " in one turn of the list where the form makes " +
					       e.transfer;
				transferred = transferred || (!prefix && !looped.empty());
				return "";
			}
		}
		return "data accesses " + Listed(made) + " where the step line has none such";
	}
	if (!e.declared)
		return prefix && accesses.empty() ? "" : "an instruction the guard has no operand use for: declare it";
	if (!e.modelled)
		return accesses.empty() ? "" : "data accesses " + Listed(accesses) + " of its own where " + e.why;
	if (e.frames)
		return FrameRule(accesses, row.level, c, site, prefix);
	// The fast 68000 table's CLR is the 68000's own: it reads a long
	// destination as its two words.
	const bool clr_000 = row.level == 0 && form.mnemonic == MN_CLR;
	const std::vector<Want> expected = OnTheBus(e.once, c.chip_000 || clr_000, c.chip_000);
	// The other direction (MOVES's write) on the same bus: the 68010's long as two words.
	const std::vector<Want> instead = OnTheBus(e.instead, c.chip_000, c.chip_000);
	if (!SameAccesses(once, expected, site, prefix) &&
	    (instead.empty() || !SameAccesses(once, instead, site, prefix)))
		return "data accesses " + Listed(once) + " where the form makes " + Listed(expected);
	if (!looped.empty()) {
		std::vector<Want> one;
		if (!e.transfer.empty())
			one = OnTheBus({{e.transfer[0], e.transfer[1] - '0'}}, c.chip_000, c.chip_000);
		if (one.empty() || !SameAccesses(looped, one, site, prefix))
			return "data accesses " + Listed(looped) + " in one turn of a loop where the form makes " +
			       (one.empty() ? "none" : Listed(one));
		transferred = transferred || !prefix;
	}
	return "";
}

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
	std::map<std::string, std::set<std::pair<int, int>>> seen;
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
			// A row's level matters to its accesses only on the 68000, and to
			// the frames RTE takes back.
			const int apart = form == forms.end() ? 0 : level == 0 || form->second->mnemonic == MN_RTE ? level : 1;
			if (form != forms.end() && seen[row.handler].insert({opcode, apart}).second)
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
	const std::string frames = FramesRule(paths, backend, context);
	if (!frames.empty())
		return frames;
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

// The line of the data access `n` (from 0) of its kind in `lines`, or
// lines.size().
size_t AccessLine(const std::vector<std::string> &lines, bool read, int n)
{
	for (size_t i = 0; i < lines.size(); i++)
		if (!AccessCall(lines, i, i + 1, read).empty() && n-- == 0)
			return i;
	return lines.size();
}

// The first argument of a call "f(a, b);", and the call with another.
std::string FirstArgument(const std::string &call)
{
	const size_t open = call.find('(');
	return Arguments(call, open)[0];
}

std::string WithFirstArgument(const std::string &call, const std::string &argument)
{
	const size_t open = call.find('(');
	const std::string first = FirstArgument(call);
	return call.substr(0, open + 1) + argument + call.substr(open + 1 + first.size());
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

// The first line of `lines` that `pattern` matches, with its first match
// replaced; false where none matches.
bool Replaced(std::vector<std::string> &lines, const std::regex &pattern, const std::string &with)
{
	for (std::string &line : lines)
		if (std::regex_search(line, pattern)) {
			line = std::regex_replace(line, pattern, with, std::regex_constants::format_first_only);
			return true;
		}
	return false;
}

// Faults of the kinds the generator had before, and of each kind a rule
// covers, each planted in the handlers of the rows it names, in every
// back-end that has a place for it: the guard must fail on each such
// handler.
struct PlantedFault {
	const char *what;
	std::function<bool(const InstrForm &)> row;
	std::function<bool(std::vector<std::string> &)> plant;
};

bool Opcode(const InstrForm &form, unsigned opcode) { return form.opcode == opcode; }

// The line of the first data access of `lines` from `from` on, or lines.size().
size_t DataAccessLine(const std::vector<std::string> &lines, size_t from)
{
	for (size_t i = from; i < lines.size(); i++) {
		std::vector<Access> found;
		StatementAccesses(Trimmed(lines[i]), false, PathValues(), false, found);
		if (!found.empty())
			return i;
	}
	return lines.size();
}

// The lock mark taken out and declared again just before line `to` of the
// lines without it (given as the line of the lines with it), at its
// indentation; false where the handler has no mark.
bool LockMarkMoved(std::vector<std::string> &lines, const std::function<size_t(const std::vector<std::string> &)> &to)
{
	const auto mark = std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return Trimmed(l) == kLockMark; });
	if (mark == lines.end())
		return false;
	lines.erase(mark);
	const size_t at = to(lines);
	if (at >= lines.size())
		return false;
	lines.insert(lines.begin() + static_cast<long>(at), Indent(lines[at]) + kLockMark);
	return true;
}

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
	{"the destination's high word written before the source's low word is read (MOVE.L (An),(An))",
	 [](const InstrForm &f) { return Opcode(f, 0x2090); },
	 [](std::vector<std::string> &lines) {
		 const size_t second = AccessLine(lines, true, 1), write = AccessLine(lines, false, 0);
		 if (second == lines.size() || write == lines.size())
			 return false;
		 const std::string moved = lines[write];
		 lines.erase(lines.begin() + static_cast<long>(write));
		 lines.insert(lines.begin() + static_cast<long>(second), moved);
		 return true;
	 }},
	{"the destination's two words written in the other order (MOVE.L (An),(An))",
	 [](const InstrForm &f) { return Opcode(f, 0x2090); },
	 [](std::vector<std::string> &lines) {
		 const size_t first = AccessLine(lines, false, 0), second = AccessLine(lines, false, 1);
		 if (second == lines.size())
			 return false;
		 std::swap(lines[first], lines[second]);
		 return true;
	 }},
	{"the source read at its address + 2 (OR and AND (d16,An),Dn)",
	 [](const InstrForm &f) { return (f.opcode & 0xB1F8) == 0x8028 || (f.opcode & 0xB1F8) == 0x8068 || (f.opcode & 0xB1F8) == 0x80a8; },
	 [](std::vector<std::string> &lines) {
		 const size_t read = AccessLine(lines, true, 0);
		 if (read == lines.size())
			 return false;
		 const std::string call = AccessCall(lines, read, read + 1, true);
		 const std::string bare = call.substr(0, call.size() - 1);
		 lines[read].replace(lines[read].find(bare), bare.size(), WithFirstArgument(bare, FirstArgument(bare) + " + 2"));
		 return true;
	 }},
	{"a long written as a word (ADDQ.L #q,<memory>)",
	 [](const InstrForm &f) { return (f.opcode & 0xF1C0) == 0x5080 && f.dst_mode >= Aind && f.dst_mode <= absl; },
	 [](std::vector<std::string> &lines) {
		 static const std::regex long_write(R"(put_long(_rmw)?\(|(mmu030_logged_write\([^,]+, [^,]+, )2,)");
		 for (std::string &line : lines) {
			 std::smatch m;
			 if (std::regex_search(line, m, long_write)) {
				 line.replace(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.length(0)),
				              m[2].matched ? m[2].str() + "1," : "put_word" + m[1].str() + "(");
				 return true;
			 }
		 }
		 return false;
	 }},
	{"the flags stored before the operand is read on the 68000 queue (TST.W (An))",
	 [](const InstrForm &f) { return Opcode(f, 0x4a50); },
	 [](std::vector<std::string> &lines) {
		 bool queue = false;
		 for (const std::string &line : lines)
			 queue = queue || Contains(line, "ce000_prefetch(") || Contains(line, "prefetch000_fetch(");
		 const size_t read = AccessLine(lines, true, 0);
		 if (!queue || read == lines.size())
			 return false;
		 for (size_t f = read + 1; f < lines.size(); f++) {
			 if (Trimmed(lines[f]).rfind("regflags.", 0) == 0) {
				 const std::string flags = lines[f];
				 lines.erase(lines.begin() + static_cast<long>(f));
				 lines.insert(lines.begin() + static_cast<long>(read), flags);
				 return true;
			 }
		 }
		 return false;
	 }},
	{"an extra stack read in RTE", [](const InstrForm &f) { return f.mnemonic == MN_RTE; },
	 [](std::vector<std::string> &lines) {
		 const size_t read = AccessLine(lines, true, 0);
		 if (read == lines.size())
			 return false;
		 const std::string call = AccessCall(lines, read, read + 1, true);
		 lines.insert(lines.begin() + static_cast<long>(read) + 1,
		              Indent(lines[read]) + WithFirstArgument(call, FirstArgument(call) + " + 2"));
		 return true;
	 }},
	// The addresses of every mode, exactly.
	{"-(An) of a byte on A7 stepped by 1 (OR.B -(An),Dn)", [](const InstrForm &f) { return Opcode(f, 0x8020); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(byte_address_step\[src_reg\])"), "1"); }},
	{"(d16,PC) based at PC + 4 (OR.W (d16,PC),Dn)", [](const InstrForm &f) { return Opcode(f, 0x807a); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(((?:regs\.pc|fast_pc\(\)) \+ )2( \+ sem_sext16))"), "$014$2");
	 }},
	{"the index made wrong: an unsigned d8 in the brief format, the base off by 2 in the full one (OR.W (d8,An,Xn),Dn)",
	 [](const InstrForm &f) { return Opcode(f, 0x8070); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(handler_brief_index\((\w+)\))"), "($1 & 0xFF) + handler_brief_index($1 & 0xFF00)") ||
		        Replaced(lines, std::regex(R"((ea_indexed\w*)\(m68k_areg\(src_reg\))"), "$1(m68k_areg(src_reg) + 2");
	 }},
	{"a second indexed operand in the first one's slot (MOVE.W (d8,An,Xn),(d8,An,Xn))",
	 [](const InstrForm &f) { return Opcode(f, 0x31b0); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(mmu030_ea_indexed\(m68k_areg\(dst_reg\), 1\))"), "mmu030_ea_indexed(m68k_areg(dst_reg), 0)");
	 }},
	{"an absolute long's words swapped (OR.W (xxx).L,Dn)", [](const InstrForm &f) { return Opcode(f, 0x8079); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(\((address_high) << 16\) \| (address_low))"), "($2 << 16) | $1");
	 }},
	// The routine and the space of each access.
	{"a bank read past the MMU or the access set (OR.W (An),Dn)", [](const InstrForm &f) { return Opcode(f, 0x8050); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(\b(x_|mmu040_|mmu060_)get_word\()"), "get_word("); }},
	{"a write in program space on the 68030 MMU (MOVE.W Dn,(An))", [](const InstrForm &f) { return Opcode(f, 0x3080); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"((mmu030_logged_write\(.*), mmu030_data_fc\(\)\))"), "$1, regs.s ? 6 : 2)");
	 }},
	{"a plain read of a read-modify-write operand on the 68060 MMU (ADDQ.W #q,(An))",
	 [](const InstrForm &f) { return Opcode(f, 0x5050); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(mmu060_get_word_rmw\()"), "mmu060_get_word("); }},
	{"TAS's locked read made plain on the MMU tables (TAS.B (An))", [](const InstrForm &f) { return Opcode(f, 0x4ad0); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(mmu030_logged_get_locked\(address, 0\))"), "mmu030_logged_read(address, 0, mmu030_data_fc())") ||
		        Replaced(lines, std::regex(R"(mmu_get_locked\(address, 0\))"), "mmu060_get_byte_rmw(address)");
	 }},
	// The lock mark of the locked cycles.
	{"the lock mark declared after the locked read (TAS.B -(An), CAS.W #<word>,(An)+)",
	 [](const InstrForm &f) { return Opcode(f, 0x4ae0) || Opcode(f, 0x0cd8); },
	 [](std::vector<std::string> &lines) {
		 return LockMarkMoved(lines, [](const std::vector<std::string> &l) {
			 const size_t read = DataAccessLine(l, 0);
			 return read < l.size() ? read + 1 : read;
		 });
	 }},
	{"the lock mark declared before the indexed step (CAS.L #<word>,(d8,An,Xn))",
	 [](const InstrForm &f) { return Opcode(f, 0x0ef0); },
	 [](std::vector<std::string> &lines) {
		 return LockMarkMoved(lines, [](const std::vector<std::string> &l) {
			 return static_cast<size_t>(std::find_if(l.begin(), l.end(),
			                                         [](const std::string &s) { return Contains(s, "ea_indexed"); }) -
			                            l.begin());
		 });
	 }},
	{"the lock mark declared in CAS2's second comparison, which closes before the writes (CAS2.L #<long>)", [](const InstrForm &f) { return Opcode(f, 0x0efc); },
	 [](std::vector<std::string> &lines) {
		 return LockMarkMoved(lines, [](const std::vector<std::string> &l) {
			 const auto compare = std::find_if(l.begin(), l.end(), [](const std::string &s) {
				 return Trimmed(s).rfind("nzvc = sem_cmp_flags(dst2", 0) == 0;
			 });
			 return static_cast<size_t>(compare - l.begin());
		 });
	 }},
	{"the lock mark on a plain read-modify-write (ADDQ.W #q,(An))", [](const InstrForm &f) { return Opcode(f, 0x5050); },
	 [](std::vector<std::string> &lines) {
		 const size_t read = DataAccessLine(lines, 0);
		 if (read == lines.size())
			 return false;
		 lines.insert(lines.begin() + static_cast<long>(read), Indent(lines[read]) + kLockMark);
		 return true;
	 }},
	{"MOVES's write in the mode's own space (MOVES.W #<word>,(An))", [](const InstrForm &f) { return Opcode(f, 0x0e50); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(, regs\.dfc\))"), ", mmu030_data_fc())") ||
		        Replaced(lines, std::regex(R"(mmu_moves_put_word\()"), "mmu040_put_word(");
	 }},
	{"RTS's return address through the access set where the stack page's bank pops it (RTS)",
	 [](const InstrForm &f) { return f.mnemonic == MN_RTS; },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(= get_long\(sp\))"), "= x_get_long(sp)") ||
		        Replaced(lines, std::regex(R"(m68k_dcache030_read\(sp, DCACHE_LONG\))"), "x_get_long(sp)");
	 }},
	// Paths that end in an exception.
	{"a stack read before the privilege violation (every privileged row)",
	 [](const InstrForm &f) { return f.privilege == PRIVILEGE_SUPERVISOR; },
	 [](std::vector<std::string> &lines) {
		 std::string text;
		 for (const std::string &line : lines)
			 text += line + "\n";
		 const char *read = Contains(text, "mmu030_") ? "mmu030_logged_read(m68k_areg(7), 1, mmu030_data_fc());"
		                    : Contains(text, "mmu040_") ? "mmu040_get_word(m68k_areg(7));"
		                    : Contains(text, "mmu060_") ? "mmu060_get_word(m68k_areg(7));"
		                    : Contains(text, "prefetch000_") ? "prefetch000_get_word(m68k_areg(7));"
		                    : Contains(text, "fast_word(") ? "get_word(m68k_areg(7));"
		                                                   : "x_get_word(m68k_areg(7));";
		 for (size_t i = 0; i < lines.size(); i++)
			 if (lines[i] == "\tif (!regs.s) {") {
				 lines.insert(lines.begin() + static_cast<long>(i) + 1, std::string("\t\t") + read);
				 return true;
			 }
		 return false;
	 }},
	{"a second read of the divisor before the divide-by-zero exception (DIVU.W (An),Dn)",
	 [](const InstrForm &f) { return Opcode(f, 0x80d0); },
	 [](std::vector<std::string> &lines) {
		 const size_t read = AccessLine(lines, true, 0);
		 if (read == lines.size())
			 return false;
		 const std::string call = AccessCall(lines, read, read + 1, true);
		 for (size_t i = read + 1; i < lines.size(); i++)
			 if (Contains(lines[i], "m68k_divide_by_zero") || Contains(lines[i], "m68k_exception(5)")) {
				 lines.insert(lines.begin() + static_cast<long>(i), Indent(lines[i]) + call);
				 return true;
			 }
		 return false;
	 }},
	// The instructions taken from data.
	{"a write after CAS's failed comparison on the 68020/68030, none on the tables that write back (CAS.W #<word>,(An))",
	 [](const InstrForm &f) { return Opcode(f, 0x0cd0); },
	 [](std::vector<std::string> &lines) {
		 for (size_t i = 0; i + 1 < lines.size(); i++)
			 if (Trimmed(lines[i]) == "} else {") {
				 const std::string write = AccessCall(lines, i + 1, i + 2, false);
				 if (!write.empty()) { // the write back dropped
					 lines.erase(lines.begin() + static_cast<long>(i) + 1);
					 return true;
				 }
				 const std::string equal = AccessCall(lines, i - 1, i, false);
				 if (equal.empty())
					 return false;
				 lines.insert(lines.begin() + static_cast<long>(i) + 1, Indent(lines[i]) + "\t" + equal);
				 return true;
			 }
		 return false;
	 }},
	{"CAS2's writes made where a comparison failed, none where both compared equal (CAS2.W #<long>)",
	 [](const InstrForm &f) { return f.opcode == 0x0cfc; },
	 [](std::vector<std::string> &lines) {
		 for (size_t i = 0; i < lines.size(); i++)
			 if (Trimmed(lines[i]) == "} else {" && !AccessCall(lines, i - 1, i, false).empty()) {
				 size_t open = i;
				 while (open > 0 && Trimmed(lines[open]) != "if (nzvc & CCR_NZVC_Z) {")
					 open--;
				 const std::vector<std::string> writes(lines.begin() + static_cast<long>(open) + 1,
				                                       lines.begin() + static_cast<long>(i));
				 lines.erase(lines.begin() + static_cast<long>(open) + 1, lines.begin() + static_cast<long>(i));
				 lines.insert(lines.begin() + static_cast<long>(open) + 2, writes.begin(), writes.end());
				 return true;
			 }
		 return false;
	 }},
	{"RTE's bus-fault format dropped: $B from the 68020/68030 tables, 8 from the 68010's, 4, 7 and $B from the tables of sizes",
	 [](const InstrForm &f) { return f.mnemonic == MN_RTE; },
	 [](std::vector<std::string> &lines) {
		 if (Replaced(lines, std::regex(R"(\{8, 8, 12, 0, 16, 0, 0, 60, 0, 20, 32, 92,)"), "{8, 8, 12, 0, 0, 0, 0, 0, 0, 20, 32, 0,"))
			 return true;
		 // The format's branch taken out, its else block in its place.
		 for (size_t i = 0; i < lines.size(); i++) {
			 if (!std::regex_search(lines[i], std::regex(R"(^\t+if \(format == (8|11)\) \{$)")))
				 continue;
			 const std::string indent = Indent(lines[i]);
			 size_t other = i + 1, close;
			 while (other < lines.size() && lines[other] != indent + "} else {")
				 other++;
			 for (close = other + 1; close < lines.size() && lines[close] != indent + "}"; close++)
				 lines[close].erase(0, 1);
			 if (close >= lines.size())
				 return false;
			 lines.erase(lines.begin() + static_cast<long>(close));
			 lines.erase(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(other) + 1);
			 return true;
		 }
		 return false;
	 }},
	{"a bit field's width one short (BFCHG #<word>,(An))", [](const InstrForm &f) { return Opcode(f, 0xead0); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(, offset, width\))"), ", offset, width - 1)"); }},
	{"MOVEM's list stored in the order of a load (MOVEM.W <list>,-(An))",
	 [](const InstrForm &f) { return Opcode(f, 0x48a0); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(regs\.regs\[15 - bit\])"), "regs.regs[bit]"); }},
	{"MOVEM's (An)+ write-back lost (MOVEM.L (An)+,<list>)", [](const InstrForm &f) { return Opcode(f, 0x4cd8); },
	 [](std::vector<std::string> &lines) {
		 for (size_t i = 0; i < lines.size(); i++)
			 if (Trimmed(lines[i]) == "m68k_areg(dst_reg) = address;") {
				 lines.erase(lines.begin() + static_cast<long>(i));
				 return true;
			 }
		 return false;
	 }},
	{"(An)+ stepped by a byte on a word operand (OR.W (An)+,Dn)", [](const InstrForm &f) { return Opcode(f, 0x8058); },
	 [](std::vector<std::string> &lines) {
		 return Replaced(lines, std::regex(R"(^(\t+m68k_areg\(src_reg\) (\+= |= .* \+ ))2;)"), "${1}1;");
	 }},
	{"MOVE16's second register left where it was (MOVE16 (An)+,(An)+)", [](const InstrForm &f) { return Opcode(f, 0xf620); },
	 [](std::vector<std::string> &lines) {
		 for (size_t i = 0; i < lines.size(); i++)
			 if (Trimmed(lines[i]) == "m68k_areg(ay) += 16;") {
				 lines.erase(lines.begin() + static_cast<long>(i));
				 return true;
			 }
		 return false;
	 }},
	{"MOVE16's second register stepped by a long, not by its line (MOVE16 (An)+,(An)+)",
	 [](const InstrForm &f) { return Opcode(f, 0xf620); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(^(\t+m68k_areg\(ay\) \+= )16;)"), "${1}4;"); }},
	{"MOVE16's line written at its first register, not at the one its extension word names (MOVE16 (An)+,(An)+)",
	 [](const InstrForm &f) { return Opcode(f, 0xf620); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(m68k_areg\(ay\) & ~15u)"), "m68k_areg(src_reg) & ~15u"); }},
	{"MOVE16's (An)+ stepped by a long, not by its line (MOVE16 (An)+,(xxx).L)", [](const InstrForm &f) { return Opcode(f, 0xf600); },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(^(\t+m68k_areg\(src_reg\) \+= )16;)"), "${1}4;"); }},
	{"RTS's stack pointer moved by a word (RTS)", [](const InstrForm &f) { return f.mnemonic == MN_RTS; },
	 [](std::vector<std::string> &lines) { return Replaced(lines, std::regex(R"(^(\t+m68k_areg\(7\) = .*)4;$)"), "${1}2;"); }},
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
		 {"const uint32_t d = m68k_iword_020(2);", "regs.irc = m68k_irc_020(4);", "regflags.nzvc = 0;",
		  "regs.pc += 4;", "return 4 * 256;", "}"},
		 p020},
		{"a word skipped", {"regs.irc = m68k_irc_020(4);", "regs.pc += 4;", "return 4 * 256;", "}"}, p020},
		{"IRC through an instruction word's fetch", {"regs.irc = m68k_iword_020(2);", "regs.pc += 2;", "return 4 * 256;", "}"},
		 p020},
		{"an extension word through IRC's fetch",
		 {"const uint32_t d = m68k_irc_020(2);", "regs.irc = m68k_irc_020(4);", "regs.pc += 4;", "return 4 * 256;", "}"},
		 p020},
		{"a word twice",
		 {"const uint32_t a = m68k_iword_020(2);", "const uint32_t b = m68k_iword_020(2);",
		  "regs.irc = m68k_irc_020(4);", "return 4 * 256;", "}"},
		 p020},
		{"no IRC on one path",
		 {"if (regflags.nzvc) {", "regs.irc = m68k_irc_020(2);", "}", "regs.pc += 2;", "return 4 * 256;", "}"},
		 p020},
		{"a read after IRC",
		 {"regs.irc = m68k_irc_020(2);", "const uint32_t v = x_get_word(0);", "return 4 * 256;", "}"}, p020},
		{"a read after IRC on a path that ends in an exception",
		 {"regs.irc = m68k_irc_020(2);", "const uint32_t v = x_get_word(0);", "m68k_exception(6);", "return 4 * 256;",
		  "}"},
		 p020},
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
		{"the queue's flags before the read",
		 {"regflags.nzvc = 0;", "const uint32_t v = x_get_word(a);", "regs.ir = regs.irc;", "ce000_prefetch(2);",
		  "return 0;", "}"},
		 queue},
		{"the queue's flags before a read on a path that ends in an exception",
		 {"regflags.nzvc = 0;", "const uint32_t v = x_get_word(a);", "m68k_exception(6);", "return 0;", "}"}, queue},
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
