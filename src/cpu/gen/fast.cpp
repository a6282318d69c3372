// The fast back-end (see fast.h).
#include "cpu/gen/fast.h"

#include "cpu/gen/ea.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

int IndexedOperands(const InstrForm &form) { return (Indexed(form.src_mode) ? 1 : 0) + (Indexed(form.dst_mode) ? 1 : 0); }

} // namespace

// The 68000 reads the memory operand of CLR, Scc and MOVE from SR before
// it writes it and has its own RTE; the 68000/68010 brief-format indexed
// operands differ from the 68020+ ones, and so do TAS, the byte branch
// with displacement 0xFF; the 68040's decimal operations keep N and V.
bool FastBackend::per_level_handler(const InstrForm &form) const
{
	switch (form.mnemonic) {
	case MN_MVSR2: case MN_CLR: case MN_Scc: case MN_RTE: case MN_TAS: return true;
	case MN_ABCD: case MN_SBCD: case MN_NBCD: return true; // the 68040's N and V
	case MN_Bcc: case MN_BSR: return (form.opcode & 0xFF) == 0xFF;
	default: return IndexedOperands(form) > 0;
	}
}

int FastBackend::apart_from_level(const InstrForm &form) const
{
	switch (form.mnemonic) {
	case MN_CLR: case MN_Scc: case MN_RTE: return 1;
	case MN_MVSR2: return form.size == OPERAND_SIZE_WORD ? 1 : 0; // MOVE from SR, not from CCR
	case MN_TAS: return 2;
	default: return 0;
	}
}

// The F-line rows of the 68020+ tables, whose length their entries decode, say -1.
int FastBackend::row_length_at(const InstrForm &form, int length, int level) const
{
	if (level >= 2 && (form.opcode & 0xF000) == 0xF000)
		return -1;
	return level >= 2 ? length - 2 * IndexedOperands(form) : length;
}

// Each indexed operand, in order: the row's length + 2 minus the byte
// offset of its extension word (the fast mode itself reads neither field).
void FastBackend::row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const
{
	IndexedRowPositions(form, length, disp1, disp2);
}

// The fast cycle rule: 4 per 16-bit data transfer (at least one), 2 per
// -(An) operand of the EA field, 2 per brief-format indexed operand of the
// 68000/68010 tables, the immediate's term where no memory operand is
// accessed (a byte 8, a word 4, a long 8), and the family's own terms;
// or the figure the family's published table gives the form outright.
bool FastBackend::declared_count(const Handler &h, int &count) const
{
	const Ledger &l = h.ledger;
	if (l.fixed_count >= 0) {
		count = l.fixed_count;
		return true;
	}
	count = 4 * (l.data_words > 0 ? l.data_words : 1) + 2 * l.predecrement + l.terms;
	if (h.level < 2)
		count += 2 * IndexedOperands(h.form);
	if (l.data_words == 0 && l.immediate_size >= 0)
		count += l.immediate_size == OPERAND_SIZE_WORD ? 4 : 8;
	return true;
}

// Every exit returns the declared count, or the count its path was given.
void FastBackend::leave(Handler &h)
{
	FastState &s = Stream(h);
	h.line("return %s * 256;", s.exit_count >= 0 ? std::to_string(s.exit_count).c_str() : h.declared_text().c_str());
	s.exit_count = -1;
}

void FastBackend::leave_exception(Handler &h) { leave(h); }

// A refill of the queue names the next stream word; the fast stream reads
// it where it lies.
void FastBackend::prefetch(Handler &h, int offset) { Stream(h).word = offset - Stream(h).moved; }

std::string FastBackend::stream_word(Handler &h)
{
	return std::string(config_.word) + "(" + std::to_string(Stream(h).word) + ")";
}

// PC+L: the pointer moves by what it has not moved yet. The stream's
// record stays, as the queue's irc does (the words after are the family's
// next refills, or none: an exception or the end follows).
void FastBackend::advance_pc(Handler &h, int bytes)
{
	const FastState &s = Stream(h);
	if (bytes != s.moved)
		h.line("regs.pc_host += %d;", bytes - s.moved);
}

// An absolute jump re-bases the stream on the target's bank.
void FastBackend::jump(Handler &h, const std::string &target)
{
	h.line("m68k_setpc(%s);", target.c_str());
	Stream(h).moved = 0;
}

void FastBackend::branch(Handler &h, const std::string &target)
{
	h.line("fast_branch(%s);", target.c_str());
	Stream(h).moved = 0;
}

// The 68020+ indexed modes: the pointer moves to the index word and
// m68k_ea_indexed_fast takes it and the full format's words; the words
// after them lie at offsets from the moved pointer.
EaOperand FastBackend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                               bool predecrement_cycles)
{
	if (h.level < 2 || !Indexed(mode))
		return Queue000Backend::address(h, mode, size, reg, name, predecrement_cycles);
	const EaOperand ea = Ea_OperandAt(h, mode, size, reg, name, predecrement_cycles, 0);
	FastState &s = Stream(h);
	if (s.word != 0)
		h.line("regs.pc_host += %d;", s.word);
	s.moved += s.word + 2;
	s.word = 0;
	s.next_fetch += 2;
	h.line("const uint32_t %s = m68k_ea_indexed_fast(%s);", name,
	       mode == Ad8r ? ("m68k_areg(" + reg + ")").c_str() : "fast_pc()");
	return ea;
}

void FastBackend::control_target(Handler &h, int mode, const std::string &reg, const char *name)
{
	if (h.level < 2 || !Indexed(mode)) {
		Queue000Backend::control_target(h, mode, reg, name);
		return;
	}
	address(h, mode, OPERAND_SIZE_LONG, reg, name, false);
}

std::string FastBackend::read(Handler &, int size, const std::string &address)
{
	return Data(size == 0 ? "get_byte" : size == 1 ? "get_word" : "get_long") + "(" + address + ")";
}

void FastBackend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s;", write_call(h, size, address, value).c_str());
}

std::string FastBackend::write_call(Handler &, int size, const std::string &address, const std::string &value)
{
	return Data(size == 0 ? "put_byte" : size == 1 ? "put_word" : "put_long") + "(" + address + ", " + value + ")";
}

void FastBackend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = %s(%s);", name, Data("get_long").c_str(), address.c_str());
}

void FastBackend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder, bool)
{
	h.count_long();
	h.line("%s(%s, %s);", Data("put_long").c_str(), address.c_str(), value.c_str());
}

void FastBackend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("const uint32_t %s = %s(%s);", name, Data("get_long").c_str(), address.c_str());
}

void FastBackend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	write_long(h, address, value, LongOrder::HighFirst, false);
}

std::string FastBackend::read_locked(Handler &h, int size, const std::string &address)
{
	return size == OPERAND_SIZE_LONG ? Data("get_long") + "(" + address + ")" : read(h, size, address);
}

void FastBackend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	if (size == OPERAND_SIZE_LONG)
		h.line("%s(%s, %s);", Data("put_long").c_str(), address.c_str(), value.c_str());
	else
		write(h, size, address, value);
}
