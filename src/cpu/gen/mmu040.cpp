// The 68040 MMU back-end (see mmu040.h).
#include "cpu/gen/mmu040.h"

#include <cstdio>
#include <regex>

#include "cpu/gen/ea.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

FastConfig Config()
{
	FastConfig c;
	c.name = "mmu040";
	c.levels = {4};
	c.matrix_modes = {};
	c.tables = {{4, 68040, 4}};
	c.runtime_header = "cpu/gen/handler_runtime_mmu040.h";
	c.word = "mmu040_get_iword";
	c.data_prefix = "mmu040_";
	c.ea_indexed = "m68k_ea_indexed(%s, 0)";
	c.bitfield_get = "x_get_bitfield";
	c.bitfield_put = "mmu040_put_bitfield";
	return c;
}

// What the back-end keeps of a handler while its body is written: the
// fix-ups it recorded (their markers and registers) and the places where
// a recorded fix-up is emptied (every commit and every exit).
struct Mmu040State : FastState {
	struct Fixup {
		std::string marker;
		std::string reg;
	};
	std::vector<Fixup> fixups;
	std::vector<std::string> clears;
	bool jumped = false; // a jump's instruction PC is stored at the exit
	std::vector<bool> jumped_at_open; // per open block
};

Mmu040State &State(Handler &h) { return static_cast<Mmu040State &>(*h.state); }

const char *SizeSuffix(int size) { return size == OPERAND_SIZE_BYTE ? "byte" : size == OPERAND_SIZE_WORD ? "word" : "long"; }

// MOVES reaches the space SFC or DFC names.
bool Moves(const Handler &h) { return h.form.mnemonic == MN_MOVES; }

// The marker of a new patch point, where the back-end fills in the fix-up
// statement once the body is complete.
std::string Marker(Handler &h) { return h.patch_point().marker; }

// The calls after which an instruction may still unwind: the translated
// accesses, the indexed address (its words and memory indirection), the
// exceptions a handler takes and the CPU-core routines that read memory or
// take one themselves.
const std::regex &MayFault()
{
	static const std::regex calls(
		"\\b(mmu040_get_\\w+|mmu040_put_\\w+|mmu_\\w+|x_get_\\w+|x_put_\\w+|m68k_ea_indexed\\w*|m68k_exception|"
		"m68k_apply_sr|m68k_multiply_long|m68k_divide_long|m68k_address_error\\w*|m68k_illegal_instruction|"
		"m68k_unimplemented_060|m68k_stop|m68k_cinv_cpush|fpu_\\w+)\\s*\\(");
	return calls;
}

} // namespace

Mmu040Backend::Mmu040Backend() : Cache040Backend(Config()) {}

int Mmu040Backend::row_length_at(const InstrForm &form, int length, int level) const
{
	if (form.mnemonic == MN_CAS)
		return FastBackend::row_length_at(form, length, level);
	return Cache040Backend::row_length_at(form, length, level);
}

std::unique_ptr<SequencerState> Mmu040Backend::new_state(const InstrForm &) const
{
	return std::make_unique<Mmu040State>();
}

// 4 per instruction word (an indexed operand one), 4 per byte or word
// access and 8 per long, 2 per -(An) operand of the EA field; a byte
// immediate counts two words; the word multiplies and divides add their
// time; MOVEM counts one transfer of its size (2 more to -(An)), CAS2 and
// the bit fields their instruction words alone; the control transfers
// have constants of their own (Bcc.B 8, .W and .L 12, BSR 10, DBcc 12,
// JSR and RTS 8, UNLK 4, RTE 16) and LINK's push counts as a predecrement.
bool Mmu040Backend::declared_count(const Handler &h, int &count) const
{
	const InstrForm &form = h.form;
	const Ledger &l = h.ledger;
	const bool is_long = form.size == OPERAND_SIZE_LONG;
	switch (form.mnemonic) {
	case MN_MVMLE: case MN_MVMEL:
		count = (is_long ? 8 : 4) + (form.mnemonic == MN_MVMLE && form.dst_mode == Apdi ? 2 : 0);
		return true;
	case MN_CAS2: case MN_BFTST: case MN_BFEXTU: case MN_BFCHG: case MN_BFEXTS: case MN_BFCLR: case MN_BFFFO:
	case MN_BFSET: case MN_BFINS:
		count = 2 * form.length;
		return true;
	// The control transfers' own constants.
	case MN_Bcc: count = (form.opcode & 0xFF) == 0 || (form.opcode & 0xFF) == 0xFF ? 12 : 8; return true;
	case MN_BSR: count = 10; return true;
	case MN_DBcc: count = 12; return true;
	case MN_JSR: case MN_RTS: count = 8; return true;
	case MN_UNLK: count = 4; return true;
	case MN_RTE: count = 16; return true;
	default: break;
	}
	const int words = form.length > 0 ? form.length / 2 : 1;
	count = 4 * words + 4 * l.data_words + 2 * l.predecrement;
	if (l.immediate_size == OPERAND_SIZE_BYTE)
		count += 4;
	if (form.mnemonic == MN_LINK)
		count += 2; // its push counts as a predecrement
	switch (form.mnemonic) {
	case MN_MULU: case MN_MULS:
		if (form.size == OPERAND_SIZE_WORD)
			count += 54;
		break;
	case MN_DIVU: if (form.size == OPERAND_SIZE_WORD) count += 106; break;
	case MN_DIVS: if (form.size == OPERAND_SIZE_WORD) count += 138; break;
	default: break;
	}
	return true;
}

void Mmu040Backend::exit_count(Handler &h, int cycles) { Stream(h).exit_count = cycles; }

void Mmu040Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
	h.line("instr_base_cycles = %s;", h.declared_text().c_str());
}

// Every exit: a fix-up still recorded is emptied, the instruction PC
// follows a jump, then the count.
void Mmu040Backend::leave(Handler &h)
{
	State(h).clears.push_back(Marker(h));
	if (State(h).jumped)
		h.line("regs.instr_pc = regs.pc;");
	FastState &s = Stream(h);
	if (s.exit_count >= 0)
		h.line("return %d * 256;", s.exit_count);
	else
		h.line("return instr_base_cycles * 256;");
	s.exit_count = -1;
}

std::string Mmu040Backend::stream_word(Handler &h) { return stream_word_at(h, Stream(h).word + Stream(h).moved); }

std::string Mmu040Backend::stream_word_at(Handler &h, int offset)
{
	return "mmu040_get_iword(regs.pc + " + std::to_string(offset - Stream(h).moved) + ")";
}

std::string Mmu040Backend::peek_word(Handler &h, const char *name)
{
	take_word(h, name);
	return name;
}

void Mmu040Backend::take_long(Handler &h, const char *name)
{
	h.line("const uint32_t %s = mmu040_get_ilong(regs.pc + %d);", name, Stream(h).word);
	final_prefetch(h);
	final_prefetch(h);
}

void Mmu040Backend::immediate(Handler &h, int size, const char *name)
{
	if (size == OPERAND_SIZE_LONG)
		take_long(h, name);
	else
		FastBackend::immediate(h, size, name);
}

void Mmu040Backend::control_target(Handler &h, int mode, const std::string &reg, const char *name)
{
	if (mode == absl)
		take_long(h, name);
	else
		FastBackend::control_target(h, mode, reg, name);
}

std::string Mmu040Backend::read(Handler &h, int size, const std::string &address)
{
	return std::string(Moves(h) ? "mmu_moves_get_" : "mmu040_get_") + SizeSuffix(size) + "(" + address + ")";
}

void Mmu040Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s%s(%s, %s);", Moves(h) ? "mmu_moves_put_" : "mmu040_put_", SizeSuffix(size), address.c_str(),
	       value.c_str());
}

void Mmu040Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = %s;", name, read(h, OPERAND_SIZE_LONG, address).c_str());
}

void Mmu040Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder, bool)
{
	h.count_long();
	write(h, OPERAND_SIZE_LONG, address, value);
}

void Mmu040Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("const uint32_t %s = mmu040_get_long(%s);", name, address.c_str());
}

void Mmu040Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.count_long();
	h.line("mmu040_put_long(%s, %s);", address.c_str(), value.c_str());
}

// TAS, CAS and CAS2: the MMU's locked cycles (LK in a fault's status).
std::string Mmu040Backend::read_locked(Handler &, int size, const std::string &address)
{
	return "mmu_get_locked(" + address + ", " + std::to_string(size) + ")";
}

void Mmu040Backend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("mmu_put_locked(%s, %s, %d);", address.c_str(), value.c_str(), size);
}

// The old value of the register first, where finish() keeps it.
void Mmu040Backend::register_update(Handler &h, const std::string &statement)
{
	static const std::string prefix = "m68k_areg(";
	if (statement.compare(0, prefix.size(), prefix) == 0) {
		const size_t end = statement.find(')');
		State(h).fixups.push_back({Marker(h), statement.substr(prefix.size(), end - prefix.size())});
	} else {
		h.fail("an address-register update the 68040 MMU table cannot record: " + statement);
	}
	h.line("%s", statement.c_str());
}

// The instruction is complete from here: no fix-up, the restart flag
// cleared, PC and the instruction PC at the next instruction, then its
// final write.
void Mmu040Backend::commit(Handler &h)
{
	State(h).clears.push_back(Marker(h));
	h.line("mmu040_restartable = 0;");
	advance_pc(h, h.form.length);
	Stream(h).moved = h.form.length;
	h.line("regs.instr_pc = regs.pc;");
}

// Every register result comes before the final write: a fault there
// leaves a complete instruction (LINK's An and A7 included).
void Mmu040Backend::finish_operation(Handler &h, const OperationEnd &end)
{
	OperationEnd e = end;
	e.result_after_write = false;
	e.write_before_fetch_000 = false;
	Cache040Backend::finish_operation(h, e);
}

// The new PC at once; the instruction PC, which a fault in a later step
// (JSR's push) restarts the instruction from, only at the exit.
void Mmu040Backend::jump(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	Stream(h).moved = 0;
	State(h).jumped = true;
}

void Mmu040Backend::probe_write(Handler &h, int size, const std::string &address)
{
	h.line("mmu_probe_write(%s, %d, %s);", address.c_str(), size, h.form.mnemonic == MN_CAS2 ? "true" : "false");
}

// The continuation: the address a faulted MOVEM had started at, which the
// return from the access error gave back, replaces the one just computed;
// it is kept until the transfers are done.
void Mmu040Backend::movem_start(Handler &h, const std::string &address)
{
	h.code.open("if (mmu040.movem_continue)");
	h.line("%s = mmu040.movem_address;", address.c_str());
	h.code.close();
	h.line("mmu040.movem_address = %s;", address.c_str());
	h.line("mmu040.movem_continue = 1;");
}

void Mmu040Backend::movem_end(Handler &h) { h.line("mmu040.movem_continue = 0;"); }

// An access-error frame (format 7) gives back its continuation state.
void Mmu040Backend::frame_return(Handler &h, const char *sp, const char *format)
{
	h.code.open("if (%s == 7)", format);
	h.line("mmu_rte_040(%s);", sp);
	h.code.close();
}

// The FPU unit left PC where the instruction goes on (a branch target
// included): nothing to resynchronise, its branch flag cleared.
void Mmu040Backend::leave_after_routine(Handler &h, const char *, const char *branch_taken)
{
	if (branch_taken != nullptr)
		h.line("%s = 0;", branch_taken);
	h.leave();
}

// A jump inside a block counts for that block's exits alone.
void Mmu040Backend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	Mmu040State &s = State(h);
	if (boundary == HandlerCode::Boundary::Open) {
		s.jumped_at_open.push_back(s.jumped);
		return;
	}
	s.jumped = s.jumped_at_open.back();
	if (boundary == HandlerCode::Boundary::Close)
		s.jumped_at_open.pop_back();
}

// A fix-up is kept where a step that may unwind follows its update before
// the instruction is declared complete; an emptying place is kept where a
// kept fix-up stands before it. Two fix-ups whose windows overlap would
// need two registers restored, which the record cannot hold.
void Mmu040Backend::finish(Handler &h)
{
	Mmu040State &s = State(h);
	const std::string text = h.code.text();
	struct Kept {
		size_t at;
		size_t window_end;
		std::string reg;
	};
	std::vector<Kept> kept;
	std::vector<std::pair<std::string, std::string>> patches;
	for (const Mmu040State::Fixup &f : s.fixups) {
		const size_t at = text.find(f.marker);
		size_t end = text.find("mmu040_restartable = 0;", at);
		if (end == std::string::npos)
			end = text.size();
		if (!std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at),
		                       text.begin() + static_cast<std::ptrdiff_t>(end), MayFault()))
			continue;
		// The same register moved again while its first record stands
		// (PACK's two source bytes): the first old value is the one to restore.
		bool recorded = false;
		for (const Kept &k : kept) {
			if (at >= k.window_end)
				continue;
			if (k.reg != f.reg)
				h.fail("two address registers a fault would have to restore (" + k.reg + ", " + f.reg + ")");
			recorded = true;
		}
		if (recorded)
			continue;
		kept.push_back({at, end, f.reg});
		patches.push_back({f.marker, "MmuRegisterFixup[0] = {8 + static_cast<int32_t>(" + f.reg + "), m68k_areg(" +
		                                 f.reg + ")};"});
	}
	for (const std::string &marker : s.clears) {
		const size_t at = text.find(marker);
		for (const Kept &k : kept)
			if (k.at < at) {
				patches.push_back({marker, "MmuRegisterFixup[0].reg = -1;"});
				break;
			}
	}
	for (const auto &[marker, statement] : patches)
		h.patch({marker, 0}, statement);
}
