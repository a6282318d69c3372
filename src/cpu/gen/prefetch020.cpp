// The prefetch 68020/68030 back-end (see prefetch020.h).
#include "cpu/gen/prefetch020.h"

#include <cstdio>

#include "cpu/gen/ea.h"

#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

// The returned count of a taken branch, whatever the form.
constexpr int TAKEN_BRANCH_CYCLES = 10;


} // namespace

// The coprocessor rows of line F say -1: the tracker cannot follow their
// lengths, which the coprocessor's command words decide.
int Prefetch020Backend::row_length(const InstrForm &form, int length) const
{
	if ((form.opcode >> 12) == 0xF)
		return -1;
	// CALLM takes the illegal-instruction exception on the 68020 without
	// reading its words: its rows hold the opcode alone.
	if (form.mnemonic == MN_CALLM)
		return 2;
	return length - (Indexed(form.src_mode) ? 2 : 0) - (Indexed(form.dst_mode) ? 2 : 0);
}

void Prefetch020Backend::row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const
{
	disp1 = disp2 = 0;
	// The 68030 MMU's own rows: the index word follows the MMU extension
	// word, its position taken on the row's length as it stands (-1: the
	// tracker stops before it is due).
	if (form.mnemonic == MN_MMUOP030) {
		if (Indexed(form.src_mode))
			disp1 = row_length(form, length) - 2;
		return;
	}
	if ((form.opcode >> 12) == 0xF)
		return; // the coprocessor decodes the operand: no position to track
	// A form the table's model no longer has (CALLM on the 68030) takes the
	// illegal instruction at its opcode: no operand of it is tracked.
	if (form.last_level < config_.levels.front())
		return;
	int *next = &disp1;
	if (Indexed(form.src_mode)) {
		*next = length; // the source's words come first
		next = &disp2;
	}
	if (Indexed(form.dst_mode)) {
		const int before = ((form.dst_ext > 0 ? form.dst_ext : 2) - 2) / 2 - (Indexed(form.src_mode) ? 1 : 0);
		*next = length - 2 * before;
	}
}

bool Prefetch020Backend::declared_count(const Handler &h, int &count) const
{
	if (h.dynamic_time)
		return false;
	const Ledger &l = h.ledger;
	if (l.fixed_count >= 0) {
		count = l.fixed_count;
		return true;
	}
	const int transfers = l.data_words + (l.immediate_size == OPERAND_SIZE_BYTE ? 1 : 0);
	count = transfers > 0 ? 4 * transfers : 4 * (1 + l.stream_words);
	count += 2 * l.predecrement + l.terms;
	return true;
}

std::unique_ptr<SequencerState> Prefetch020Backend::new_state(const InstrForm &form) const
{
	auto state = std::make_unique<PipeState>();
	state->end = form.length;
	return state;
}

void Prefetch020Backend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	PipeState &p = Pipe(h);
	if (boundary == HandlerCode::Boundary::Open) {
		p.blocks.push_back({p.pos, p.end, p.taken});
		return;
	}
	const PipeState::Mark mark = p.blocks.back();
	p.pos = mark.pos;
	p.end = mark.end;
	p.taken = mark.taken;
	if (boundary == HandlerCode::Boundary::Close)
		p.blocks.pop_back();
}

void Prefetch020Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
	h.line("instr_base_cycles = %s;", h.declared_text().c_str());
}

void Prefetch020Backend::leave(Handler &h)
{
	PipeState &p = Pipe(h);
	if (p.taken)
		h.line("return %d * 256;", TAKEN_BRANCH_CYCLES);
	else
		h.line("return %s * 256;", h.declared_text().c_str());
	p.taken = false;
}

void Prefetch020Backend::leave_exception(Handler &h)
{
	h.line("return %s * 256;", h.declared_text().c_str());
	Pipe(h).taken = false;
}

std::string Prefetch020Backend::stream_word(Handler &h)
{
	return std::string(config_.word) + "(" + std::to_string(Pipe(h).pos) + ")";
}

void Prefetch020Backend::take_word(Handler &h, const char *name)
{
	h.line("const uint32_t %s = %s;", name, stream_word(h).c_str());
	Pipe(h).pos += 2;
}

void Prefetch020Backend::take_long(Handler &h, const char *name)
{
	PipeState &p = Pipe(h);
	// Two statements: the buffer moves as its words are read, so the high
	// word must be read first (the operands of | are not sequenced).
	h.line("const uint32_t %s_high = %s(%d);", name, config_.word, p.pos);
	h.line("const uint32_t %s = (%s_high << 16) | %s(%d);", name, name, config_.word, p.pos + 2);
	p.pos += 4;
}

void Prefetch020Backend::discard_word(Handler &h, const char *)
{
	h.line("%s(%d);", config_.word, Pipe(h).pos);
	Pipe(h).pos += 2;
}

void Prefetch020Backend::end_fetch(Handler &h)
{
	h.line("regs.irc = %s(%d);", config_.irc_word != nullptr ? config_.irc_word : config_.word, Pipe(h).end);
}

void Prefetch020Backend::refill(Handler &h) { h.line("%s();", config_.refill); }

void Prefetch020Backend::refill_not_taken(Handler &h, bool) { h.line("%s();", config_.refill_not_taken); }

void Prefetch020Backend::advance_pc(Handler &h, int bytes)
{
	PipeState &p = Pipe(h);
	const int rest = bytes - (h.form.length - p.end);
	if (rest != 0)
		h.line("regs.pc += %d;", rest);
	p.end -= rest;
	p.pos -= rest;
}

void Prefetch020Backend::Rebase(Handler &h)
{
	PipeState &p = Pipe(h);
	if (p.pos != 0)
		h.line("regs.pc += %d;", p.pos);
	p.end -= p.pos;
	p.pos = 0;
}

// The indexed modes: PC moves to the extension word, which the indexed
// step takes with the full format's displacements.
EaOperand Prefetch020Backend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                                      bool predecrement_cycles)
{
	const EaOperand ea = Ea_OperandAt(h, mode, size, reg, name, predecrement_cycles, Pipe(h).pos);
	if (mode != Ad8r && mode != PC8r)
		return ea;
	Rebase(h);
	const std::string base = mode == Ad8r ? "m68k_areg(" + reg + ")" : "regs.pc";
	h.line("const uint32_t %s = %s;", name, indexed_address(h, base).c_str());
	Pipe(h).end -= 2;
	return ea;
}

std::string Prefetch020Backend::indexed_address(Handler &, const std::string &base)
{
	char call[128];
	snprintf(call, sizeof call, config_.indexed, base.c_str());
	return call;
}

void Prefetch020Backend::immediate(Handler &h, int size, const char *name)
{
	PipeState &p = Pipe(h);
	if (size == OPERAND_SIZE_LONG) {
		take_long(h, name);
	} else if (size == OPERAND_SIZE_BYTE) {
		h.line("const uint32_t %s = %s(%d) & 0xFF;", name, config_.word, p.pos);
		p.pos += 2;
	} else {
		take_word(h, name);
	}
}

void Prefetch020Backend::control_target(Handler &h, int mode, const std::string &reg, const char *name)
{
	address(h, mode, OPERAND_SIZE_LONG, reg, name, false);
}

// The 68020 end: result and flags, then the next instruction's first word,
// then the register or memory write and the PC (PC first where the kernel
// may still take an exception with PC at the next instruction; then the
// word is read at offset 0); an operation that can still trap after its
// operands moves PC and writes its register before the word is read.
void Prefetch020Backend::finish_operation(Handler &h, const OperationEnd &end)
{
	if (end.pc_first)
		h.pc_add(h.form.length);
	if (end.kernel)
		end.kernel();
	if (!end.flags.empty())
		h.store_flags(end.flags);
	if (end.traps_after_operands) {
		if (end.result)
			end.result();
		h.pc_add(h.form.length);
		end_fetch(h);
		h.leave();
		return;
	}
	if (!end.no_end_fetch)
		end_fetch(h);
	const bool result_later = end.result_after_write && end.write != nullptr;
	if (end.result && !result_later)
		end.result();
	if (end.write != nullptr) {
		const EaOperand &ea = *end.write;
		if (!end.write_when.empty())
			h.code.open("if (%s)", end.write_when.c_str());
		h.commit();
		if (end.locked)
			h.write_locked(ea.size, ea.address, end.value);
		else if (ea.size == OPERAND_SIZE_LONG)
			h.write_long(ea.address, end.value, LongOrder::HighFirst, false);
		else
			h.write(ea.size, ea.address, end.value);
		if (!end.write_when.empty())
			h.code.close();
	}
	if (end.result && result_later)
		end.result();
	if (!end.pc_first)
		h.pc_add(h.form.length);
	h.leave();
}

void Prefetch020Backend::internal_expr(Handler &h, const std::string &) { h.refuse("run-time internal cycles"); }

std::string Prefetch020Backend::read(Handler &, int size, const std::string &address)
{
	return (size == 0 ? "x_get_byte(" : "x_get_word(") + address + ")";
}

void Prefetch020Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s);", size == 0 ? "x_put_byte" : "x_put_word", address.c_str(), value.c_str());
}

void Prefetch020Backend::jump(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	h.line("regs.instr_pc = regs.pc;");
}

// PC advances by what is left of the instruction, the instruction PC is
// the target, the same address. The path leaves after it (the not-taken
// refill and the exit), so the stream's record stays for the paths that go
// on after the block.
void Prefetch020Backend::jump_next(Handler &h, const std::string &target)
{
	if (Pipe(h).end != 0)
		h.line("regs.pc += %d;", Pipe(h).end);
	h.line("regs.instr_pc = %s;", target.c_str());
}

// A relative branch moves PC only; the instruction PC stays.
void Prefetch020Backend::branch(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	Pipe(h).taken = true;
}

// m68k_apply_sr asks for the interrupt re-check itself.
void Prefetch020Backend::sr_changed(Handler &) {}

// Longs are one access of the installed access set.
void Prefetch020Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = x_get_long(%s);", name, address.c_str());
}

void Prefetch020Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder,
                                    bool)
{
	h.count_long();
	h.line("x_put_long(%s, %s);", address.c_str(), value.c_str());
}

void Prefetch020Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	const Stream020Config::StackLong kind = ReturnStack(h);
	if (kind == Stream020Config::StackLong::DataCache)
		h.line("const uint32_t %s = m68k_dcache030_read(%s, DCACHE_LONG);", name, address.c_str());
	else
		h.line("const uint32_t %s = %s(%s);", name, kind == Stream020Config::StackLong::Bank ? "get_long" : "x_get_long",
		       address.c_str());
}

void Prefetch020Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.count_long();
	const Stream020Config::StackLong kind = ReturnStack(h);
	if (kind == Stream020Config::StackLong::DataCache)
		h.line("m68k_dcache030_write(%s, %s, DCACHE_LONG);", address.c_str(), value.c_str());
	else
		h.line("%s(%s, %s);", kind == Stream020Config::StackLong::Bank ? "put_long" : "x_put_long", address.c_str(),
		       value.c_str());
}

std::string Prefetch020Backend::read_locked(Handler &, int size, const std::string &address)
{
	return (size == OPERAND_SIZE_BYTE ? "x_get_byte(" : size == OPERAND_SIZE_WORD ? "x_get_word(" : "x_get_long(") +
	       address + ")";
}

void Prefetch020Backend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s);",
	       size == OPERAND_SIZE_BYTE ? "x_put_byte" : size == OPERAND_SIZE_WORD ? "x_put_word" : "x_put_long",
	       address.c_str(), value.c_str());
}

// The FPU unit read the words it needed past those the handler took and
// left PC at the next instruction, where IRC is read; after an exception
// its entry has refilled, after a branch the buffer is resynchronised at
// the target the unit set.
void Prefetch020Backend::leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken)
{
	h.code.open("if (%s)", exception_taken);
	h.leave();
	h.code.close();
	if (branch_taken != nullptr) {
		h.code.open("if (%s)", branch_taken);
		h.line("%s = 0;", branch_taken);
		if (config_.resync != nullptr)
			h.line("%s();", config_.resync);
		h.leave();
		h.code.close();
	}
	Pipe(h).end = 0; // the routine left PC past the instruction
	end_fetch(h);
	h.leave();
}
