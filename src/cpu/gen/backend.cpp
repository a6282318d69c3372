// Shared parts of the back-ends and of the handler being written.
#include "cpu/gen/backend.h"

#include <cstdarg>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cpu/gen/ea.h"
#include "cpu/gen/emit.h"
#include "cpu/readcpu.h"

namespace {

// The result holds at most 1023 characters, and longer text is cut there. The argument list is
// used up by the call, so each caller pairs its own va_start and va_end around it.
std::string Formatted(const char *format, va_list args)
{
	char buffer[1024];
	vsnprintf(buffer, sizeof buffer, format, args);
	return buffer;
}

} // namespace

bool CpuClass_HasLevel(CpuClass cpu_class, int level)
{
	// Each class owns a pair of levels: level 3 passes for CLASS_68020 and fails for CLASS_68040.
	// The default branch serves CLASS_FAST, and a combined mask would land there too.
	switch (cpu_class) {
	case CLASS_68000: return level == 0 || level == 1;
	case CLASS_68020: return level == 2 || level == 3;
	case CLASS_68040: return level == 4 || level == 5;
	default: return level >= 0 && level <= 5;
	}
}

const char *CpuClass_Name(CpuClass cpu_class)
{
	switch (cpu_class) {
	case CLASS_68000: return "68000/68010";
	case CLASS_68020: return "68020/68030";
	case CLASS_68040: return "68040/68060";
	default: return "fast";
	}
}

// These defaults only record the refusal and write no text, so the family's body runs on to its
// end and the fault is read from `refused` afterwards.
void Backend::prefetch(Handler &h, int) { h.refuse("the 68000 queue's P(k)"); }
void Backend::final_prefetch(Handler &h) { h.refuse("the 68000 queue's final prefetch"); }
void Backend::ir_from_irc(Handler &h) { h.refuse("the 68000 queue's IR"); }
void Backend::sample(Handler &h) { h.refuse("the 68000 queue's S"); }

void Handler::refuse(const char *step)
{
	// The first refusal is kept, because later ones may merely follow from it; fail() shares the
	// same field and the same rule.
	if (refused.empty())
		refused = std::string(step) + " is not a step of the " + CpuClass_Name(be.cpu_class()) + " sequencer";
}

std::string Handler::field(const char *name, int position, bool &declared)
{
	// The constant is written where the first call is made, so that call must stand in a block
	// that encloses every later use. Position 9, for example, gives (opcode >> 9) & 7, and later
	// calls return the name alone.
	if (!declared) {
		if (position == 0)
			line("const uint32_t %s = opcode & 7;", name);
		else
			line("const uint32_t %s = (opcode >> %d) & 7;", name, position);
		declared = true;
	}
	return name;
}

// A form with no position for the field (a negative one) falls back to the opcode's low three
// bits.
std::string Handler::src_reg() { return field("src_reg", form.src_pos < 0 ? 0 : form.src_pos, src_declared_); }
std::string Handler::dst_reg() { return field("dst_reg", form.dst_pos < 0 ? 0 : form.dst_pos, dst_declared_); }

// Whether a statement stores flags: an assignment to a field of regflags
// (=, |=, &=, ^=), or the store of an arithmetic operation's flags word.
static bool StoresFlags(const std::string &text)
{
	if (text.find("handler_store_xflags(") != std::string::npos)
		return true;
	for (size_t at = text.find("regflags."); at != std::string::npos; at = text.find("regflags.", at + 1)) {
		// 9 is the length of "regflags.", so the scan starts at the field's name.
		size_t i = at + 9;
		while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
			i++;
		while (i < text.size() && text[i] == ' ')
			i++;
		if (i < text.size() && (text[i] == '|' || text[i] == '&' || text[i] == '^'))
			i++;
		// A second '=' makes it a comparison: "regflags.z == 0" stores nothing, while "regflags.c
		// |= x" does, its '|' having been skipped just above.
		if (i < text.size() && text[i] == '=' && (i + 1 == text.size() || text[i + 1] != '='))
			return true;
	}
	return false;
}

// Whether `text` holds `word` as a name of its own (not part of a longer one).
static bool HoldsWord(const std::string &text, const char *word)
{
	const size_t n = strlen(word);
	for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
		// Letters, digits and underscores continue a name, so "break;" holds the word "break" but
		// "breakpoint" does not.
		const bool start = at == 0 || !(isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
		const bool end = at + n == text.size() || !(isalnum(static_cast<unsigned char>(text[at + n])) || text[at + n] == '_');
		if (start && end)
			return true;
	}
	return false;
}

// What in a family's own text (a line's format, before the sequencer's
// expressions are put in) is a step of the sequencer: the flow (return,
// goto, break, a block's brace) or the stream (regs.pc, regs.irc); empty if
// none. A braced initializer ("= {...};") is no block.
static std::string SequencerText(const std::string &format)
{
	for (const char *word : {"return", "goto", "break"})
		if (HoldsWord(format, word))
			return word;
	for (const char *stream : {"regs.pc", "regs.irc"})
		if (format.find(stream) != std::string::npos)
			return stream;
	int depth = 0;
	for (size_t i = 0; i < format.size(); i++) {
		// At the outermost level a brace may open only straight after "= ". So "x[2] = {0, 1};"
		// goes to depth 1 and back to 0 and passes, while "if (a) {" is held. Braces nested in an
		// initializer are not tested again.
		if (format[i] == '{' && !(i >= 2 && format.compare(i - 2, 2, "= ") == 0) && depth == 0)
			return "a brace";
		depth += format[i] == '{' ? 1 : format[i] == '}' ? -1 : 0;
		if (depth < 0)
			return "a brace";
	}
	// An initializer left open at the end of the line counts as a brace too, since the lines after
	// it would fall inside it.
	return depth == 0 ? "" : "a brace";
}

void Handler::line(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const std::string text = Formatted(format, args);
	va_end(args);
	// The order checks follow the flag store as a step (flags()), so the
	// family writes it as one: a raw line that stores flags would pass them.
	if (placing_flags_ == 0 && StoresFlags(text))
		Fault("a flag store as a raw line (" + text + "): write it with flags()");
	// The flow and the stream are the sequencer's: a family's raw line that
	// returns, jumps, opens or closes a block, or moves PC or IRC, would
	// step around the order checks.
	if (sequencer_ == 0) {
		// The format is searched and not the finished text, so a PC or IRC expression that a step
		// returned and the family passes through %s is accepted.
		const std::string held = SequencerText(format);
		if (!held.empty())
			Fault("a raw line holding " + held + " (" + text + "): the sequencer's steps make the flow and the stream");
	}
	// The text goes through "%s" because it is already formatted: a '%' in the generated C++ must
	// not be read as a conversion again.
	code.line("%s", text.c_str());
}

std::string Handler::BlockHead() const
{
	if (order_blocks_.empty())
		return "";
	const std::string &text = code.text();
	// Follow() noted this position before the head was written, so the head is the line that
	// starts here. The " {" is cut off below so that callers can compare with plain text such as
	// "for (;;)".
	const size_t at = order_blocks_.back().head_at;
	if (at >= text.size())
		return "";
	const size_t start = text.find_first_not_of('\t', at), end = text.find('\n', at);
	std::string head = text.substr(start, end - start);
	if (head.size() >= 2 && head.compare(head.size() - 2, 2, " {") == 0)
		head.resize(head.size() - 2);
	return head;
}

std::string Handler::LastLine() const
{
	const std::string &text = code.text();
	if (text.empty())
		return "";
	// The text ends with a newline, whose index is `end`; the search for the one before it starts
	// a character earlier. For "\ta;\n\tb;\n" end is 7, start 3 and first 5, which gives "b;".
	const size_t end = text.size() - 1, start = text.rfind('\n', end - 1);
	const size_t first = text.find_first_not_of('\t', start == std::string::npos ? 0 : start + 1);
	return first >= end ? "" : text.substr(first, end - first);
}

bool Handler::TestCallsRoutine(const std::string &head)
{
	if (head.rfind("if (", 0) != 0)
		return false;
	// The scan begins after "if (", so the keyword's own parenthesis is not taken for a call. "if
	// (mmu_op30(x))" calls a routine; "if (!(a & 1))" does not, as no name stands before its inner
	// parenthesis.
	for (size_t i = 4; i < head.size(); i++)
		if (head[i] == '(' && (isalnum(static_cast<unsigned char>(head[i - 1])) || head[i - 1] == '_'))
			return true;
	return false;
}

bool Handler::ExceptionBefore() const
{
	const std::string last = LastLine();
	// The entries are compared as prefixes; "m68k_address_error" has no parenthesis so that it
	// also covers m68k_address_error_on_fetch.
	for (const char *entry : {"m68k_exception(", "m68k_address_error", "m68k_illegal_instruction(", "m68k_unimplemented"})
		if (last.rfind(entry, 0) == 0)
			return true;
	return last.size() > 2 && last.compare(last.size() - 2, 2, " {") == 0 && TestCallsRoutine(last);
}

void Handler::areg_update(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const std::string text = Formatted(format, args);
	va_end(args);
	register_update(text);
}

void Handler::flags(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const std::string text = Formatted(format, args);
	va_end(args);
	store_flags(text);
}

void Handler::exception(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const std::string text = Formatted(format, args);
	va_end(args);
	// Written straight to the code, past the checks of line(). leave_exception() then looks for
	// the entry in the last line written, so nothing may be put between the two.
	code.line("%s", text.c_str());
	leave_exception();
}

std::vector<Backend::Table> Backend::tables() const
{
	std::vector<Table> list;
	for (int level : levels())
		list.push_back({level, Emit_ModelOfLevel(level), level});
	return list;
}

std::vector<std::vector<int>> Backend::level_groups() const
{
	std::vector<std::vector<int>> groups;
	for (int level : levels())
		groups.push_back({level});
	return groups;
}

bool Backend::declared_count(const Handler &h, int &count) const
{
	// main_path stays -1 until a leave() outside every block, so a handler that leaves only inside
	// blocks has no count here. `count` is left untouched on false.
	if (h.main_path < 0 || h.dynamic_time)
		return false;
	count = h.main_path;
	return true;
}

void Backend::privilege_test(Handler &h)
{
	// The exception leaves inside the block, so when the block closes its path is dropped and the
	// instruction goes on from the state before the test.
	h.code.open("if (!regs.s)");
	h.exception("m68k_exception(8);");
	h.code.close();
}

void Backend::take_long(Handler &h, const char *name)
{
	const std::string hi = std::string(name) + "_high", lo = std::string(name) + "_low";
	// The back-end's own take_word() is called, not the Handler's: Handler::take_long() has
	// already entered both words in the ledger, and going through it again would count them twice.
	// Words 0x0001 and 0x8000 make 0x00018000.
	take_word(h, hi.c_str());
	take_word(h, lo.c_str());
	h.line("const uint32_t %s = (%s << 16) | %s;", name, hi.c_str(), lo.c_str());
}

void Backend::discard_word(Handler &h, const char *name)
{
	take_word(h, name);
	// The cast to void uses the constant, so the generated handler compiles without an
	// unused-variable warning.
	h.line("static_cast<void>(%s);", name);
}

void Backend::discard_long(Handler &h, const char *name)
{
	const std::string high = std::string(name) + "_high", low = std::string(name) + "_low";
	discard_word(h, high.c_str());
	discard_word(h, low.c_str());
}

void Backend::read_modify(Handler &h, const EaOperand &ea, const char *name)
{
	Ea_Read(h, ea, name);
	Ea_Update(h, ea);
}

std::string Backend::read_locked(Handler &h, int size, const std::string &address) { return read(h, size, address); }

void Backend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	write(h, size, address, value);
}

void Backend::leave_after_routine(Handler &h, const char *, const char *)
{
	h.refuse("the end after a CPU-core routine");
	// The path is still ended, so the body keeps a complete shape behind the recorded refusal.
	h.leave();
}

std::string Backend::stream_word_at(Handler &h, int)
{
	h.refuse("a stream word by its place");
	// A stand-alone expression, so the line the family builds around it can still be formed.
	return "0";
}

std::string Backend::data_routine(Handler &h, const char *routine)
{
	h.refuse("a data routine by name");
	return routine;
}

void Backend::odd_target(Handler &h, const std::string &target, const OddTarget &how)
{
	h.code.open("if (%s & 1)", target.c_str());
	// The PC moves are written inside the block, so they happen for an odd target alone, and
	// before the call that reports the fault.
	if (how.pc_offset != 0)
		h.pc_add(how.pc_offset);
	if ((how.pc_at_target & cpu_class()) != 0)
		h.line("regs.pc = %s;", target.c_str());
	if (how.target_as_pc)
		h.exception("m68k_address_error(opcode, %s, 0, 1, %s);", target.c_str(), target.c_str());
	else
		h.exception("m68k_address_error_on_fetch(opcode, %s);", target.c_str());
	h.code.close();
}

void Backend::refill_with(Handler &h, const RefillWith &with)
{
	if (with.between)
		with.between();
	refill(h);
}

// The access is made in the space of SFC (a read) or DFC (a write) until
// the end of the block it stands in, which holds no other access: the
// memory judges it by that space's privilege, and a bus error on it
// reports that function code.
void Backend::moves_read(Handler &h, int size, const std::string &address, const char *name)
{
	h.line("const CpuAlternateFcScope moves_space(static_cast<int>(regs.sfc));");
	EaOperand ea;
	ea.size = size;
	ea.address = address;
	Ea_Read(h, ea, name);
}

void Backend::moves_write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("const CpuAlternateFcScope moves_space(static_cast<int>(regs.dfc));");
	// A long takes its own step because Handler::write() accepts only a byte (0) or a word (1).
	if (size == OPERAND_SIZE_LONG)
		h.write_long(address, value, LongOrder::HighFirst, false);
	else
		h.write(size, address, value);
}

// All four longs are read before the first is written, so a fault during the reads leaves the
// destination unchanged.
void Backend::move16_line(Handler &h, const char *from, const char *to)
{
	h.line("uint32_t line[4];");
	h.line("for (int i = 0; i < 4; i++)");
	h.line("\tline[i] = %s(%s + 4 * i);", data_routine(h, "get_long").c_str(), from);
	h.line("for (int i = 0; i < 4; i++)");
	h.line("\t%s(%s + 4 * i, line[i]);", data_routine(h, "put_long").c_str(), to);
}

void Backend::register_update(Handler &h, const std::string &statement) { h.line("%s", statement.c_str()); }
void Backend::store_flags(Handler &h, const std::string &statement) { h.line("%s", statement.c_str()); }

void Handler::Follow(HandlerCode::Boundary boundary)
{
	if (boundary == HandlerCode::Boundary::Open) {
		blocks_.push_back(path);
		order_blocks_.push_back({order_, code.text().size()});
		return;
	}
	// The cycles counted inside the block are dropped: with 8 on the path at the opening and 4
	// added within, the path resumes at 8.
	path = blocks_.back();
	BlockOrder &block = order_blocks_.back();
	if (boundary == HandlerCode::Boundary::Otherwise && block.otherwise)
		fail("otherwise() twice in one block");
	// `after` starts as a path that has left, which Join() ignores, so the first way through is
	// taken as it is. With an end fetch in both branches the joined path counts as fetched; with
	// one in a single branch it does not.
	block.after = Join(block.after, order_);
	order_ = block.at_open;
	if (boundary == HandlerCode::Boundary::Otherwise) {
		block.otherwise = true;
		return;
	}
	// Without an else, the way around the block goes on from the state at its opening and must be
	// joined too. Where that way is a routine's exception it counts as an exit instead.
	if (block.end == BlockEnd::AroundIsException)
		exits_++;
	else if (!block.otherwise)
		block.after = Join(block.after, block.at_open);
	// The initial `after` is a path that has left, so a step written after an endless loop is
	// reported as a fault.
	order_ = block.end == BlockEnd::NoWayPast ? BlockOrder().after : block.after;
	blocks_.pop_back();
	order_blocks_.pop_back();
}

void Handler::check_body()
{
	// The tests run from the structural faults to the path's end, and one at most is recorded.
	// order_ can be trusted for the last test only once every block is closed.
	if (!code.fault.empty())
		fail(code.fault);
	else if (!begun_)
		fail("no begin()");
	else if (!blocks_.empty())
		fail(std::to_string(blocks_.size()) + (blocks_.size() == 1 ? " block" : " blocks") + " left open");
	else if (exits_ == 0)
		fail("no leave() nor any other exit");
	else if (!order_.left)
		fail("a path that runs off the end of the handler, with no leave() nor any other exit");
}

bool Handler::settle_declared()
{
	// A count given explicitly to begin() is already in the text, so there is nothing to replace.
	if (!derived_)
		return true;
	int count = 0;
	if (!be.declared_count(*this, count))
		return false;
	declared = count;
	// begin() wrote the marker before the sequence was known. When no count can be derived the
	// marker stays in the text, so the caller must not use the handler after a false result.
	code.replace_all(DECLARED_TEXT, std::to_string(count));
	return true;
}
