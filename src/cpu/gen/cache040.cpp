// The 68040/68060 cache back-end (see cache040.h).
#include "cpu/gen/cache040.h"

#include <cstdio>

#include "cpu/gen/ea.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

FastConfig Config()
{
	FastConfig c;
	c.name = "cache040";
	c.levels = {4, 5};
	c.matrix_modes = {3, 4};
	c.runtime_header = "cpu/gen/handler_runtime_cache040.h";
	c.word = "m68k_iword_040";
	c.stream_long = "m68k_ilong_040";
	c.ea_indexed = "m68k_ea_indexed_040(%s)";
	c.data_prefix = "x_";
	c.bitfield_get = "x_get_bitfield";
	c.bitfield_put = "x_put_bitfield";
	return c;
}

// RTS pops and BSR pushes the return address through the stack's bank.
bool BankStackForm(const Handler &h) { return h.form.mnemonic == MN_RTS || h.form.mnemonic == MN_BSR; }

} // namespace

Cache040Backend::Cache040Backend() : FastBackend(Config()) {}

int Cache040Backend::row_length_at(const InstrForm &form, int length, int level) const
{
	const int row = FastBackend::row_length_at(form, length, level);
	if (row < 0)
		return row;
	// CALLM advances by its opcode alone.
	if (form.mnemonic == MN_CALLM)
		return 2;
	// MOVES with an indexed address.
	if (form.mnemonic == MN_MOVES && Indexed(form.dst_mode == am_none ? form.src_mode : form.dst_mode))
		return 8;
	// CAS.W and CAS.L on a memory operand without an index count it twice.
	if (form.mnemonic == MN_CAS && form.size != OPERAND_SIZE_BYTE && !Indexed(form.dst_mode) &&
	    !Indexed(form.src_mode))
		return 2 * row;
	return row;
}

void Cache040Backend::row_positions(const InstrForm &form, int, int &disp1, int &disp2) const
{
	disp1 = disp2 = 0;
	if ((form.opcode & 0xF000) == 0xF000 || form.mnemonic == MN_CALLM)
		return;
	if (form.mnemonic == MN_MOVES && (Indexed(form.src_mode) || Indexed(form.dst_mode))) {
		disp1 = 6;
		disp2 = 2;
		return;
	}
	// Each indexed operand in order: 2 plus the fixed bytes after its
	// extension word, up to the next indexed operand or the end.
	int *next = &disp1;
	const bool src = Indexed(form.src_mode), dst = Indexed(form.dst_mode);
	if (src) {
		const int end = dst ? form.dst_ext : form.length;
		*next = 2 + (end - (form.src_ext + 2));
		next = &disp2;
	}
	if (dst) {
		const int ext = form.dst_ext > 0 ? form.dst_ext : 2;
		*next = 2 + (form.length - (ext + 2));
	}
}

// The mnemonic alone: the run loops time the instruction.
void Cache040Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
}

void Cache040Backend::leave(Handler &h) { h.line("return 0;"); }

void Cache040Backend::take_long(Handler &h, const char *name)
{
	h.line("const uint32_t %s = %s(%d);", name, config_.stream_long, Stream(h).word);
	final_prefetch(h);
	final_prefetch(h);
}

void Cache040Backend::immediate(Handler &h, int size, const char *name)
{
	if (size == OPERAND_SIZE_LONG)
		take_long(h, name);
	else
		FastBackend::immediate(h, size, name);
}

// PC+L: PC moves by what it has not moved yet (an indexed operand moved it
// past its extension words).
void Cache040Backend::advance_pc(Handler &h, int bytes)
{
	const FastState &s = Stream(h);
	if (bytes != s.moved)
		h.line("regs.pc += %d;", bytes - s.moved);
}

void Cache040Backend::jump(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	h.line("regs.instr_pc = regs.pc;");
	Stream(h).moved = 0;
}

void Cache040Backend::branch(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	Stream(h).moved = 0;
}

// An indexed operand: PC to its extension word, m68k_ea_indexed_040 takes
// it and the full format's words and leaves PC past them; the words after
// it lie at offsets from the moved PC.
EaOperand Cache040Backend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                                   bool predecrement_cycles)
{
	if (!Indexed(mode))
		return Queue000Backend::address(h, mode, size, reg, name, predecrement_cycles);
	const EaOperand ea = Ea_OperandAt(h, mode, size, reg, name, predecrement_cycles, 0);
	FastState &s = Stream(h);
	if (s.word != 0)
		h.line("regs.pc += %d;", s.word);
	s.moved += s.word + 2;
	s.word = 0;
	s.next_fetch += 2;
	char call[96];
	snprintf(call, sizeof call, config_.ea_indexed, mode == Ad8r ? ("m68k_areg(" + reg + ")").c_str() : "regs.pc");
	h.line("const uint32_t %s = %s;", name, call);
	return ea;
}

void Cache040Backend::control_target(Handler &h, int mode, const std::string &reg, const char *name)
{
	if (mode == absl)
		take_long(h, name);
	else
		FastBackend::control_target(h, mode, reg, name);
}

void Cache040Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("const uint32_t %s = %s(%s);", name, BankStackForm(h) ? "get_long" : "x_get_long", address.c_str());
}

void Cache040Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.count_long();
	h.line("%s(%s, %s);", BankStackForm(h) ? "put_long" : "x_put_long", address.c_str(), value.c_str());
}

// The FPU unit left PC where the instruction goes on; after a branch it
// took (and no exception), its flag is cleared and the stream resynchronised.
void Cache040Backend::leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken)
{
	if (branch_taken != nullptr) {
		h.code.open("if (!%s && %s)", exception_taken, branch_taken);
		h.line("%s = 0;", branch_taken);
		h.line("m68k_resync_prefetch();");
		h.code.close();
	}
	h.leave();
}
