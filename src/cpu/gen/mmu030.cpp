// The 68030 MMU back-end (see mmu030.h).
#include "cpu/gen/mmu030.h"

#include <algorithm>
#include <regex>

#include "cpu/gen/ea.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// The stream record of the 68020 sequencer, with the indexed operands met
// so far (their slot) and the register updates that may need a fix-up.
struct MmuPipeState : PipeState {
	int indexed = 0;
	struct Update {
		size_t point; // index into Handler::patch_points
		std::string reg;
	};
	std::vector<Update> updates;
};

MmuPipeState &State(Handler &h) { return static_cast<MmuPipeState &>(*h.state); }

Stream020Config Mmu030Config()
{
	Stream020Config c;
	c.name = "mmu030";
	c.levels = {3};
	c.runtime_header = "cpu/gen/handler_runtime_mmu030.h";
	c.word = "mmu030_iword";
	c.return_stack = Stream020Config::StackLong::AccessSet;
	return c;
}

// Steps kept in Handler::steps besides the data accesses: a logged stream
// fetch, an indexed address, a CPU-core routine that reaches memory.
constexpr char STEP_FETCH = 'f', STEP_INDEXED = 'x', STEP_ROUTINE = 'c';

// The function code of a data access: MOVES's SFC and DFC, else the
// current mode's data space.
std::string DataFc(const Handler &h, bool write)
{
	if (h.form.mnemonic == MN_MOVES)
		return write ? "regs.dfc" : "regs.sfc";
	return "mmu030_data_fc()";
}

// The EA cost of an operand: its extension words and its first access.
int EaCost(int mode, int size)
{
	const bool is_long = size == OPERAND_SIZE_LONG;
	switch (mode) {
	case Aind:
	case Aipi: return is_long ? 8 : 4;
	case Apdi: return is_long ? 10 : 6;
	case Ad16:
	case Ad8r:
	case absw:
	case PC16:
	case PC8r: return is_long ? 12 : 8;
	case absl: return is_long ? 16 : 12;
	case Immd: return size == OPERAND_SIZE_WORD ? 4 : 8;
	default: return 0;
	}
}

bool Memory(int mode) { return mode >= Aind && mode <= PC8r; }

// LEA's and PEA's address cost without an access.
int AddressCost(int mode)
{
	switch (mode) {
	case Aind: return 0;
	case absl: return 8;
	default: return 4;
	}
}

} // namespace

Mmu030Backend::Mmu030Backend() : Prefetch020Backend(Mmu030Config()) {}

std::unique_ptr<SequencerState> Mmu030Backend::new_state(const InstrForm &form) const
{
	auto state = std::make_unique<MmuPipeState>();
	state->end = form.length;
	return state;
}

bool Mmu030Backend::declared_count(const Handler &h, int &count) const
{
	if (h.dynamic_time)
		return false;
	const InstrForm &f = h.form;
	if (f.mnemonic == MN_MVMLE || f.mnemonic == MN_MVMEL) {
		count = (f.size == OPERAND_SIZE_LONG ? 8 : 4) + (f.dst_mode == Apdi ? 2 : 0);
		return true;
	}
	if (f.mnemonic == MN_LEA || f.mnemonic == MN_PEA) {
		count = 4 + AddressCost(f.src_mode) + (f.mnemonic == MN_PEA ? 8 : 0);
		return true;
	}
	if (h.ledger.fixed_count >= 0)
		return Prefetch020Backend::declared_count(h, count);
	int dst_cost = EaCost(f.dst_mode, f.size);
	if (f.mnemonic == MN_MOVE && f.dst_mode == Apdi)
		dst_cost = EaCost(Aind, f.size);
	count = 4 + EaCost(f.src_mode, f.size) + dst_cost;
	// A memory destination both read and written: its write.
	const size_t reads = std::count(h.steps.begin(), h.steps.end(), 'r') + std::count(h.steps.begin(), h.steps.end(), 'R');
	const size_t writes = std::count(h.steps.begin(), h.steps.end(), 'w') + std::count(h.steps.begin(), h.steps.end(), 'W');
	if (Memory(f.dst_mode) && writes > 0 && reads > (Memory(f.src_mode) ? 1u : 0u))
		count += f.size == OPERAND_SIZE_LONG ? 8 : 4;
	return true;
}

// A register update gets its fix-up only where an access or a routine of
// the instruction still follows it.
void Mmu030Backend::finish(Handler &h)
{
	for (const MmuPipeState::Update &u : State(h).updates) {
		const Handler::PatchPoint &point = h.patch_points[u.point];
		if (h.steps.size() > point.after)
			h.patch(point, "mmu030_fixup(" + u.reg + ");");
	}
}

void Mmu030Backend::take_word(Handler &h, const char *name)
{
	Prefetch020Backend::take_word(h, name);
	h.steps += STEP_FETCH;
}

// A long of the stream is one logged long.
void Mmu030Backend::take_long(Handler &h, const char *name)
{
	PipeState &p = Pipe(h);
	h.line("const uint32_t %s = mmu030_ilong(%d);", name, p.pos);
	p.pos += 4;
	h.steps += STEP_FETCH;
}

void Mmu030Backend::discard_word(Handler &h, const char *name)
{
	Prefetch020Backend::discard_word(h, name);
	h.steps += STEP_FETCH;
}

void Mmu030Backend::immediate(Handler &h, int size, const char *name)
{
	Prefetch020Backend::immediate(h, size, name);
	h.steps += STEP_FETCH;
}

// The indexed modes: PC moves to the extension word; the first indexed
// operand of the instruction takes slot 0, a second one slot 1.
EaOperand Mmu030Backend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                                 bool predecrement_cycles)
{
	const EaOperand ea = Ea_OperandAt(h, mode, size, reg, name, predecrement_cycles, Pipe(h).pos);
	if (mode != Ad8r && mode != PC8r)
		return ea;
	Rebase(h);
	const std::string base = mode == Ad8r ? "m68k_areg(" + reg + ")" : "regs.pc";
	h.line("const uint32_t %s = mmu030_ea_indexed(%s, %d);", name, base.c_str(), State(h).indexed++);
	h.steps += STEP_INDEXED;
	Pipe(h).end -= 2;
	return ea;
}

std::string Mmu030Backend::read(Handler &h, int size, const std::string &address)
{
	return "mmu030_logged_read(" + address + ", " + std::to_string(size) + ", " + DataFc(h, false) + ")";
}

void Mmu030Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("mmu030_logged_write(%s, %s, %d, %s);", address.c_str(), value.c_str(), size, DataFc(h, true).c_str());
}

void Mmu030Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = mmu030_logged_read(%s, 2, %s);", name, address.c_str(), DataFc(h, false).c_str());
}

void Mmu030Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder, bool)
{
	h.count_long();
	h.line("mmu030_logged_write(%s, %s, 2, %s);", address.c_str(), value.c_str(), DataFc(h, true).c_str());
}

void Mmu030Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.steps += 'r';
	h.line("const uint32_t %s = mmu030_logged_read(%s, 2, mmu030_data_fc());", name, address.c_str());
}

void Mmu030Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.count_long();
	h.steps += 'w';
	h.line("mmu030_logged_write(%s, %s, 2, mmu030_data_fc());", address.c_str(), value.c_str());
}

std::string Mmu030Backend::read_locked(Handler &, int size, const std::string &address)
{
	return "mmu030_logged_get_locked(" + address + ", " + std::to_string(size) + ")";
}

void Mmu030Backend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("mmu030_logged_put_locked(%s, %s, %d);", address.c_str(), value.c_str(), size);
}

void Mmu030Backend::register_update(Handler &h, const std::string &statement)
{
	static const std::regex an_write(R"(^m68k_areg\((.+?)\) = )");
	std::smatch m;
	if (std::regex_search(statement, m, an_write)) {
		h.patch_point();
		State(h).updates.push_back({h.patch_points.size() - 1, m[1].str()});
	}
	h.line("%s", statement.c_str());
}

// The bit-field routines reach memory through the access set's auxiliary
// slots, which are the logged accessors in this mode.
const char *Mmu030Backend::bitfield_get(Handler &h)
{
	h.steps += STEP_ROUTINE;
	return Prefetch020Backend::bitfield_get(h);
}

const char *Mmu030Backend::bitfield_put(Handler &h)
{
	h.steps += STEP_ROUTINE;
	return Prefetch020Backend::bitfield_put(h);
}

// After the FPU unit: it left PC at the next instruction, or at its
// exception's handler, or at its branch target; nothing to refill.
void Mmu030Backend::leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken)
{
	h.steps += STEP_ROUTINE;
	h.code.open("if (%s)", exception_taken);
	h.leave();
	h.code.close();
	if (branch_taken != nullptr) {
		h.code.open("if (%s)", branch_taken);
		h.line("%s = 0;", branch_taken);
		h.leave();
		h.code.close();
	}
	Pipe(h).end = 0;
	h.leave();
}

bool Mmu030Backend::movem_transfer(Handler &h, int mode, bool is_long, bool to_memory, const std::string &address)
{
	const bool an_written = to_memory ? mode == Apdi : mode == Aipi;
	h.steps += to_memory ? 'w' : 'r';
	h.line("%s(mask, %s, %d, %s);", to_memory ? "mmu030_movem_store" : "mmu030_movem_load", address.c_str(),
	       is_long ? 4 : 2, an_written ? ("static_cast<int>(" + h.dst_reg() + ")").c_str() : "-1");
	return true;
}

// The frame's restart state comes back before A7 moves past it; a frame
// whose log does not fit is a format error.
void Mmu030Backend::frame_restore(Handler &h, int)
{
	h.steps += STEP_ROUTINE;
	h.code.open("if (!mmu030_restore_bus_error_frame(sp))");
	h.exception("m68k_exception(14);");
	h.code.close();
}
