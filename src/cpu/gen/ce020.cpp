// The cycle-exact 68020 back-end (see ce020.h).
#include "cpu/gen/ce020.h"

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
	c.refill = "m68k_refill_prefetch_020";
	c.refill_not_taken = "m68k_refill_prefetch_not_taken_ce";
	c.indexed = "m68k_ea_indexed_ce020(%s)";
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

std::unique_ptr<SequencerState> Ce020Backend::new_state(const InstrForm &form) const
{
	auto state = std::make_unique<Ce020State>();
	state->end = form.length;
	state->line = Ce020_StepLine(form);
	return state;
}

Ce020Step::Kind Ce020Backend::NextAccess(Handler &h)
{
	const Ce020State &s = Line(h);
	for (size_t i = s.at; i < s.line.size(); i++)
		if (s.line[i].kind != Ce020Step::Time && s.line[i].kind != Ce020Step::Note)
			return s.line[i].kind;
	return Ce020Step::Note;
}

void Ce020Backend::TimeUpToNextAccess(Handler &h)
{
	Ce020State &s = Line(h);
	for (; s.at < s.line.size(); s.at++) {
		const Ce020Step &step = s.line[s.at];
		if (step.kind == Ce020Step::Note)
			continue;
		if (step.kind != Ce020Step::Time)
			return;
		if (step.text == "balance 0") {
			h.line("regs.memory_cycle_balance = 0;");
			continue;
		}
		const size_t space = step.text.find(' ');
		const std::string what = step.text.substr(0, space);
		const char *call = what == "clamp" ? "ce020_clamp_balance"
		                   : what == "internal" ? "ce020_internal_cycles"
		                                        : "ce020_plain_cycles";
		h.line("%s(%s);", call, step.text.substr(space + 1).c_str());
	}
}

void Ce020Backend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	if (boundary == HandlerCode::Boundary::Open && NextAccess(h) == Ce020Step::Transfers)
		TimeUpToNextAccess(h);
	Prefetch020Backend::settle(h, boundary);
}

void Ce020Backend::Expect(Handler &h, Ce020Step::Kind kind, int offset)
{
	Ce020State &s = Line(h);
	TimeUpToNextAccess(h);
	const bool left = s.at < s.line.size();
	if (kind == Ce020Step::Note) { // the handler's end
		if (left) {
			const std::string what = "the row's step line has '" + s.line[s.at].text + "' after the handler's last step";
			h.refuse(what.c_str());
		}
		return;
	}
	if (!left) {
		const std::string what = std::string("the row's step line has no ") + KindName(kind) + " left";
		h.refuse(what.c_str());
		return;
	}
	const Ce020Step &step = s.line[s.at++];
	const bool transfer = step.kind == Ce020Step::Transfers && (kind == Ce020Step::Read || kind == Ce020Step::Write);
	if ((step.kind != kind && !transfer) || (offset >= 0 && step.offset != offset)) {
		const std::string what = std::string("the row's step line has '") + step.text + "' where the family makes " +
		                         KindName(kind) + (offset >= 0 ? " at " + std::to_string(offset) : "");
		h.refuse(what.c_str());
	}
}

void Ce020Backend::begin(Handler &h, int mnemonic, int)
{
	h.declared = 0;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
}

void Ce020Backend::leave(Handler &h)
{
	Expect(h, Ce020Step::Note);
	h.line("return 0;");
	Pipe(h).taken = false;
}

void Ce020Backend::leave_exception(Handler &h)
{
	h.line("return 0;");
	Pipe(h).taken = false;
}

void Ce020Backend::take_word(Handler &h, const char *name)
{
	Expect(h, Ce020Step::Fetch, Pipe(h).pos);
	Prefetch020Backend::take_word(h, name);
}

// A 32-bit extension: both words with the bus latch kept.
void Ce020Backend::take_long(Handler &h, const char *name)
{
	PipeState &p = Pipe(h);
	Expect(h, Ce020Step::LongFetch, p.pos);
	h.line("const uint32_t %s = m68k_ilong_020_ce(%d);", name, p.pos);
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

void Ce020Backend::refill(Handler &h)
{
	Expect(h, Ce020Step::Refill);
	Prefetch020Backend::refill(h);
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

// Where the row's line fetches IRC before the operand's read, the read
// waits for it.
void Ce020Backend::read_modify(Handler &h, const EaOperand &ea, const char *name)
{
	if (NextAccess(h) == Ce020Step::IrcFetch)
		end_fetch(h);
	Prefetch020Backend::read_modify(h, ea, name);
}

std::string Ce020Backend::read(Handler &h, int size, const std::string &address)
{
	Expect(h, Ce020Step::Read);
	return Prefetch020Backend::read(h, size, address);
}

void Ce020Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	Expect(h, Ce020Step::Write);
	Prefetch020Backend::write(h, size, address, value);
}

void Ce020Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	Expect(h, Ce020Step::Read);
	Prefetch020Backend::read_long(h, name, address);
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
