// The cycle-exact 68020 back-end (see ce020.h).
#include "cpu/gen/ce020.h"

#include <algorithm>
#include <utility>

#include "cpu/gen/ea.h"
#include "cpu/readcpu.h"

namespace {

Stream020Config Ce020Config()
{
	Stream020Config c;
	c.name = "ce020";
	c.levels = {2};
	c.runtime_header = "cpu/gen/handler_runtime_ce020.h";
	c.word = "m68k_iword_020_ce";
	c.irc_word = "m68k_irc_020_ce";
	c.refill = "m68k_refill_prefetch_020";
	c.refill_not_taken = "m68k_refill_prefetch_not_taken_ce";
	c.indexed = "m68k_ea_indexed_ce020(%s)";
	c.return_stack = Stream020Config::StackLong::AccessSet; // RTS's and BSR's stack longs are timed bus accesses too
	return c;
}

const char *KindName(Ce020Step::Kind kind)
{
	switch (kind) {
	case Ce020Step::Fetch: return "a fetch";
	case Ce020Step::IrcFetch: return "the IRC fetch";
	case Ce020Step::LongFetch: return "a long fetch";
	case Ce020Step::Read: return "a read";
	case Ce020Step::Write: return "a write";
	case Ce020Step::Indexed: return "the indexed step";
	case Ce020Step::Refill: return "a refill";
	case Ce020Step::RefillNotTaken: return "the not-taken refill";
	case Ce020Step::FieldRead: return "a field read";
	case Ce020Step::FieldWrite: return "a field write";
	default: return "a step";
	}
}

} // namespace

Ce020Backend::Ce020Backend() : Prefetch020Backend(Ce020Config()) {}

Ce020Backend::Ce020Backend(Stream020Config stream, CeTiming timing)
	: Prefetch020Backend(std::move(stream)), timing_(timing)
{
}

std::unique_ptr<SequencerState> Ce020Backend::new_state(const InstrForm &form) const
{
	auto state = std::make_unique<Ce020State>();
	state->end = form.length;
	state->paths = timing_.line(form);
	for (size_t i = 0; i < state->paths.size(); i++)
		state->cursors.push_back({i, 0});
	state->finished.assign(state->paths.size(), false);
	return state;
}

namespace {

const Ce020Step *StepAt(const Ce020State &s, const Ce020State::Cursor &c)
{
	const std::vector<Ce020Step> &path = s.paths[c.path];
	return c.at < path.size() ? &path[c.at] : nullptr;
}

// The union of two sets of cursors.
std::vector<Ce020State::Cursor> Joined(std::vector<Ce020State::Cursor> a, const std::vector<Ce020State::Cursor> &b)
{
	for (const Ce020State::Cursor &c : b)
		if (std::find(a.begin(), a.end(), c) == a.end())
			a.push_back(c);
	return a;
}

// Whether a step is time or a note, which no access anchors.
bool Passed(const Ce020Step &step) { return step.kind == Ce020Step::Time || step.kind == Ce020Step::Note; }

} // namespace

void Ce020Backend::WriteTime(Handler &h, const Ce020Step &step) const
{
	if (step.text == "balance 0") {
		h.line("regs.memory_cycle_balance = 0;");
		return;
	}
	const size_t space = step.text.find(' ');
	const std::string what = step.text.substr(0, space);
	const char *call = what == "clamp" ? timing_.clamp : what == "internal" ? timing_.internal : timing_.plain;
	h.line("%s(%s);", call, step.text.substr(space + 1).c_str());
}

Ce020Step::Kind Ce020Backend::NextAccess(Handler &h)
{
	const Ce020State &s = Line(h);
	if (s.cursors.empty())
		return Ce020Step::Note;
	const Ce020State::Cursor c = s.cursors.front();
	for (size_t i = c.at; i < s.paths[c.path].size(); i++)
		if (s.paths[c.path][i].kind != Ce020Step::Time && s.paths[c.path][i].kind != Ce020Step::Note)
			return s.paths[c.path][i].kind;
	return Ce020Step::Note;
}

// The time steps of the first path the handler may be on; every other
// path passes its own (the lines of one row agree on them).
void Ce020Backend::TimeUpToNextAccess(Handler &h, bool common)
{
	Ce020State &s = Line(h);
	if (common) {
		// The time steps every path has, in the same order, before its next access.
		for (;;) {
			std::vector<const Ce020Step *> next;
			for (Ce020State::Cursor &c : s.cursors) {
				const Ce020Step *step;
				while ((step = StepAt(s, c)) != nullptr && step->kind == Ce020Step::Note)
					c.at++;
				next.push_back(step);
			}
			if (next.empty() || next[0] == nullptr || next[0]->kind != Ce020Step::Time)
				return;
			for (const Ce020Step *step : next)
				if (step == nullptr || step->text != next[0]->text)
					return;
			WriteTime(h, *next[0]);
			for (Ce020State::Cursor &c : s.cursors)
				c.at++;
		}
	}
	for (size_t n = 0; n < s.cursors.size(); n++) {
		Ce020State::Cursor &c = s.cursors[n];
		for (const Ce020Step *step; (step = StepAt(s, c)) != nullptr && Passed(*step); c.at++)
			if (n == 0 && step->kind == Ce020Step::Time)
				WriteTime(h, *step);
	}
}

// The first path with no access left ends where the handler leaves: its
// time is charged before it, and it is no longer followed (paths that
// end alike end at the handler's leaves in their order).
void Ce020Backend::EndPaths(Handler &h)
{
	Ce020State &s = Line(h);
	for (Ce020State::Cursor c : s.cursors) {
		const Ce020Step *step;
		std::vector<const Ce020Step *> time;
		while ((step = StepAt(s, c)) != nullptr && Passed(*step)) {
			time.push_back(step);
			c.at++;
		}
		if (step != nullptr)
			continue;
		for (const Ce020Step *t : time)
			if (t->kind == Ce020Step::Time)
				WriteTime(h, *t);
		if (step == nullptr) {
			s.finished[c.path] = true;
			return;
		}
	}
}

void Ce020Backend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	Ce020State &s = Line(h);
	switch (boundary) {
	case HandlerCode::Boundary::Open:
		if (IrcFetchNext(h))
			end_fetch(h);
		TimeUpToNextAccess(h, true);
		s.blocks.push_back({s.cursors, {}, false, false, false});
		break;
	case HandlerCode::Boundary::Otherwise: {
		Ce020State::Block &b = s.blocks.back();
		b.has_else = true;
		b.first = s.cursors;
		b.first_left = b.left;
		b.left = false;
		s.cursors = b.at_open;
		break;
	}
	case HandlerCode::Boundary::Close: {
		// A loop's body ends with the time its line puts before "repeat".
		if (!s.cursors.empty()) {
			Ce020State::Cursor c = s.cursors.front();
			std::vector<const Ce020Step *> time;
			const Ce020Step *step;
			for (; (step = StepAt(s, c)) != nullptr && Passed(*step); c.at++)
				time.push_back(step);
			if (step != nullptr && step->kind == Ce020Step::Repeat) {
				for (const Ce020Step *t : time)
					if (t->kind == Ce020Step::Time)
						WriteTime(h, *t);
				for (Ce020State::Cursor &k : s.cursors)
					if (k.path == c.path)
						k.at = c.at + 1;
			}
		}
		const Ce020State::Block b = s.blocks.back();
		s.blocks.pop_back();
		// The paths that go on after the block: a branch that left the
		// handler leaves none; a block without else may also be skipped.
		const std::vector<Ce020State::Cursor> second = b.left ? std::vector<Ce020State::Cursor>{} : s.cursors;
		const std::vector<Ce020State::Cursor> first =
			b.has_else ? (b.first_left ? std::vector<Ce020State::Cursor>{} : b.first) : b.at_open;
		s.cursors = Joined(first, second);
		std::erase_if(s.cursors, [&s](const Ce020State::Cursor &c) { return s.finished[c.path]; });
		// One path is one way through the blocks: where it has gone through
		// the block's accesses, it took the block.
		std::erase_if(s.cursors, [&s](const Ce020State::Cursor &c) {
			return std::any_of(s.cursors.begin(), s.cursors.end(),
			                   [&c](const Ce020State::Cursor &d) { return d.path == c.path && d.at > c.at; });
		});
		if (s.cursors.empty())
			s.cursors = b.at_open; // nothing follows on any path
		break;
	}
	}
	Prefetch020Backend::settle(h, boundary);
}

// Whether the line sets apart two or more paths the handler may still be
// on and each fetches IRC next, at the offset where the stream has the next
// instruction: then the fetch comes before whatever test parts them. (A
// single path says nothing of a test's other way out: CHK's trap fetches
// no IRC.)
bool Ce020Backend::IrcFetchNext(Handler &h)
{
	const Ce020State &s = Line(h);
	if (s.irc_done || s.cursors.size() < 2)
		return false;
	for (const Ce020State::Cursor &c : s.cursors) {
		const std::vector<Ce020Step> &path = s.paths[c.path];
		size_t i = c.at;
		while (i < path.size() && Passed(path[i]))
			i++;
		if (i == path.size() || path[i].kind != Ce020Step::IrcFetch || path[i].offset != s.end)
			return false;
	}
	return true;
}

// Takes the line's next access on every path the handler may be on that
// has one of `kind` (at `offset` for a fetch) there; the other paths are
// no longer the handler's.
void Ce020Backend::Expect(Handler &h, Ce020Step::Kind kind, int offset)
{
	Ce020State &s = Line(h);
	TimeUpToNextAccess(h);
	if (s.cursors.empty())
		return;
	if (kind == Ce020Step::Note) { // the handler's end: a path of the line ends here
		for (const Ce020State::Cursor &c : s.cursors)
			if (StepAt(s, c) == nullptr)
				return;
		const std::string what =
			"the row's step line has '" + StepAt(s, s.cursors.front())->text + "' after the handler's last step";
		h.fail(what);
		return;
	}
	std::vector<Ce020State::Cursor> taken;
	for (Ce020State::Cursor c : s.cursors) {
		const Ce020Step *step = StepAt(s, c);
		if (step == nullptr)
			continue;
		const bool transfer =
			step->kind == Ce020Step::Transfers && (kind == Ce020Step::Read || kind == Ce020Step::Write);
		if ((step->kind == kind || transfer) && (offset < 0 || step->offset == offset)) {
			c.at++;
			taken.push_back(c);
		}
	}
	if (taken.empty()) {
		const Ce020Step *step = StepAt(s, s.cursors.front());
		const std::string what = (step == nullptr ? std::string("the row's step line has no access left")
		                                          : "the row's step line has '" + step->text + "'") +
		                         " where the family makes " + KindName(kind) +
		                         (offset >= 0 ? " at " + std::to_string(offset) : "");
		h.fail(what);
		return;
	}
	s.cursors = taken;
}

void Ce020Backend::begin(Handler &h, int mnemonic, int)
{
	if (Line(h).paths.empty())
		h.fail("the row has no step line");
	h.declared = 0;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
}

void Ce020Backend::leave(Handler &h)
{
	Expect(h, Ce020Step::Note);
	EndPaths(h);
	if (!Line(h).blocks.empty())
		Line(h).blocks.back().left = true;
	h.line("return 0;");
	Pipe(h).taken = false;
}

void Ce020Backend::leave_exception(Handler &h)
{
	EndPaths(h);
	if (!Line(h).blocks.empty())
		Line(h).blocks.back().left = true;
	h.line("return 0;");
	Pipe(h).taken = false;
}

// Two extension words the line fetches as one long (CAS2's pair): the
// first word is the long's high half, the second its low half, which the
// next word's step takes without a fetch of its own.
void Ce020Backend::take_word(Handler &h, const char *name)
{
	Ce020State &s = Line(h);
	PipeState &p = Pipe(h);
	if (!s.pair.empty()) {
		h.line("const uint32_t %s = %s & 0xFFFF;", name, s.pair.c_str());
		s.pair.clear();
		return;
	}
	if (NextAccess(h) == Ce020Step::LongFetch) {
		s.pair = std::string(name) + "_pair";
		take_long(h, s.pair.c_str());
		h.line("const uint32_t %s = %s >> 16;", name, s.pair.c_str());
		return;
	}
	Expect(h, Ce020Step::Fetch, p.pos);
	Prefetch020Backend::take_word(h, name);
}

// A 32-bit extension: both words with the bus latch kept, or two words
// where the line fetches them apart.
void Ce020Backend::take_long(Handler &h, const char *name)
{
	PipeState &p = Pipe(h);
	if (NextAccess(h) == Ce020Step::Fetch) {
		Expect(h, Ce020Step::Fetch, p.pos);
		Expect(h, Ce020Step::Fetch, p.pos + 2);
		Prefetch020Backend::take_long(h, name);
		return;
	}
	Expect(h, Ce020Step::LongFetch, p.pos);
	h.line("const uint32_t %s = m68k_ilong_020_ce(%d);", name, p.pos);
	p.pos += 4;
}

void Ce020Backend::discard_word(Handler &h, const char *name)
{
	Expect(h, Ce020Step::Fetch, Pipe(h).pos);
	Prefetch020Backend::discard_word(h, name);
}

void Ce020Backend::discard_long(Handler &h, const char *name)
{
	PipeState &p = Pipe(h);
	if (NextAccess(h) == Ce020Step::Fetch) { // two words, each taking its fetch
		Prefetch020Backend::discard_long(h, name);
		return;
	}
	Expect(h, Ce020Step::LongFetch, p.pos);
	h.line("m68k_ilong_020_ce(%d);", p.pos);
	p.pos += 4;
}

void Ce020Backend::immediate(Handler &h, int size, const char *name)
{
	if (size == OPERAND_SIZE_LONG) {
		take_long(h, name);
	} else if (size == OPERAND_SIZE_WORD) {
		take_word(h, name);
	} else {
		Expect(h, Ce020Step::Fetch, Pipe(h).pos);
		Prefetch020Backend::immediate(h, size, name);
	}
}

void Ce020Backend::end_fetch(Handler &h)
{
	Ce020State &s = Line(h);
	if (s.irc_done)
		return;
	Expect(h, Ce020Step::IrcFetch, s.end);
	Prefetch020Backend::end_fetch(h);
	s.irc_done = true;
}

// A "latch" before the refill: the level just sampled is the one the run
// loop compares with the new mask at the next boundary (RTE).
void Ce020Backend::refill(Handler &h)
{
	Ce020State &s = Line(h);
	bool latch = false;
	if (!s.cursors.empty())
		for (const Ce020Step &step : s.paths[s.cursors.front().path])
			latch |= step.text == "latch";
	Expect(h, Ce020Step::Refill);
	if (latch)
		h.line("regs.ipl = regs.ipl_sampled;");
	Prefetch020Backend::refill(h);
}

void Ce020Backend::sr_changed(Handler &h) { h.line("regs.ipl_sampled = Glue_InterruptLevel();"); }

void Ce020Backend::finish_operation(Handler &h, const OperationEnd &end)
{
	Ce020State &s = Line(h);
	if (end.kernel && !s.cursors.empty() && NextAccess(h) == Ce020Step::IrcFetch) {
		const Ce020State::Cursor c = s.cursors.front();
		const std::vector<Ce020Step> &path = s.paths[c.path];
		size_t i = c.at;
		while (i < path.size() && path[i].kind != Ce020Step::IrcFetch)
			i++;
		for (; i < path.size(); i++)
			if (path[i].text == "apply SR")
				end_fetch(h);
	}
	Prefetch020Backend::finish_operation(h, end);
}

void Ce020Backend::refill_not_taken(Handler &h, bool latch)
{
	Expect(h, Ce020Step::RefillNotTaken);
	Prefetch020Backend::refill_not_taken(h, latch);
}

EaOperand Ce020Backend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                                bool predecrement_cycles)
{
	if (mode == Ad8r || mode == PC8r)
		Expect(h, Ce020Step::Indexed);
	return Prefetch020Backend::address(h, mode, size, reg, name, predecrement_cycles);
}

// Where the row's line fetches IRC before the operand's read (ADD
// Dn,<ea>, BTST Dn,<ea>), the read waits for it.
void Ce020Backend::ExpectRead(Handler &h)
{
	if (NextAccess(h) == Ce020Step::IrcFetch)
		end_fetch(h);
	Expect(h, Ce020Step::Read);
}

std::string Ce020Backend::read(Handler &h, int size, const std::string &address)
{
	ExpectRead(h);
	return Prefetch020Backend::read(h, size, address);
}

void Ce020Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	Expect(h, Ce020Step::Write);
	Prefetch020Backend::write(h, size, address, value);
}

void Ce020Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	ExpectRead(h);
	Prefetch020Backend::read_long(h, name, address);
}

// TAS, CAS and CAS2: the line's read and write (nothing locks the bus).
std::string Ce020Backend::read_locked(Handler &h, int size, const std::string &address)
{
	ExpectRead(h);
	return Prefetch020Backend::read_locked(h, size, address);
}

void Ce020Backend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	Expect(h, Ce020Step::Write);
	Prefetch020Backend::write_locked(h, size, address, value);
}

void Ce020Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
                              bool sample_between)
{
	Expect(h, Ce020Step::Write);
	Prefetch020Backend::write_long(h, address, value, order, sample_between);
}

const char *Ce020Backend::bitfield_get(Handler &h)
{
	Expect(h, Ce020Step::FieldRead);
	return Prefetch020Backend::bitfield_get(h);
}

const char *Ce020Backend::bitfield_put(Handler &h)
{
	Expect(h, Ce020Step::FieldWrite);
	return Prefetch020Backend::bitfield_put(h);
}

void Ce020Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	Expect(h, Ce020Step::Read);
	Prefetch020Backend::read_stack_long(h, name, address);
}

void Ce020Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	Expect(h, Ce020Step::Write);
	Prefetch020Backend::write_stack_long(h, address, value);
}
