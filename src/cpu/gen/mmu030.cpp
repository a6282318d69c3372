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
	// A jump's target, stored into PC at the path's end: a fault on an
	// access after it (JSR's push) must find PC still at the instruction.
	std::string jump_target;
};

MmuPipeState &State(Handler &h) { return static_cast<MmuPipeState &>(*h.state); }

Stream020Config Mmu030Config()
{
	Stream020Config c;
	c.name = "mmu030";
	c.levels = {3};
	c.runtime_header = "cpu/gen/handler_runtime_mmu030.h";
	c.word = "mmu030_iword";
	c.resync = nullptr; // no prefetch: the run loop fetches each opcode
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

// The forms whose table gives a count outright: the control instructions
// of line 4 (their stack accesses and targets count nothing further).
struct FixedCount {
	uint16_t opcode;
	int cycles;
};
constexpr FixedCount kFixedCounts[] = {
	{0x4808, 22}, {0x4E40, 4}, {0x4E50, 18}, {0x4E58, 4}, {0x4E60, 4}, {0x4E68, 4}, {0x4E70, 4},
	{0x4E71, 4},  {0x4E72, 8}, {0x4E73, 16}, {0x4E74, 16}, {0x4E75, 8}, {0x4E76, 4}, {0x4E77, 16},
	{0x4E7A, 8},  {0x4E7B, 8}, {0x4E90, 8},  {0x4EA8, 8},  {0x4EB0, 8}, {0x4EB8, 8}, {0x4EB9, 8},
	{0x4EBA, 8},  {0x4EBB, 8}, {0x4ED0, 4},  {0x4EE8, 8},  {0x4EF0, 8}, {0x4EF8, 8}, {0x4EF9, 12},
	{0x4EFA, 8},  {0x4EFB, 8},
};

bool Bitfield(int mnemonic) { return mnemonic >= MN_BFTST && mnemonic <= MN_BFINS; }

} // namespace

Mmu030Backend::Mmu030Backend() : Prefetch020Backend(Mmu030Config()) {}

void Mmu030Backend::jump(Handler &h, const std::string &target) { State(h).jump_target = target; }

// The jump is made once the path's accesses are done.
void Mmu030Backend::refill(Handler &h)
{
	MmuPipeState &s = State(h);
	if (s.jump_target.empty())
		return;
	Prefetch020Backend::jump(h, s.jump_target);
	s.jump_target.clear();
}

void Mmu030Backend::leave(Handler &h)
{
	refill(h);
	Prefetch020Backend::leave(h);
}

// The instruction's own exception (CHK, a division by zero) stacks a frame,
// which can fault: an (An)+ / -(An) update before it needs its fix-up.
void Mmu030Backend::leave_exception(Handler &h)
{
	h.steps += STEP_ROUTINE;
	Prefetch020Backend::leave_exception(h);
}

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
	for (const FixedCount &fixed : kFixedCounts)
		if (fixed.opcode == f.opcode) {
			count = fixed.cycles;
			return true;
		}
	switch (f.mnemonic) {
	case MN_ORSR: // the immediate to CCR or SR, a word
	case MN_ANDSR:
	case MN_EORSR:
		count = 8;
		return true;
	case MN_CALLM: // not carried out: the illegal-instruction path only
	case MN_RTM:
		count = 4;
		return true;
	case MN_MULU: // the word forms: the operation's own count, then the source's cost
	case MN_MULS:
		count = 58 + EaCost(f.src_mode, OPERAND_SIZE_WORD);
		return true;
	case MN_DIVU:
		count = 110 + EaCost(f.src_mode, OPERAND_SIZE_WORD);
		return true;
	case MN_DIVS:
		count = 142 + EaCost(f.src_mode, OPERAND_SIZE_WORD);
		return true;
	case MN_MOVES: // the extension word, then the operand's cost twice
		count = 8 + 2 * EaCost(f.dst_mode, f.size);
		return true;
	case MN_MVPMR:
	case MN_MVPRM:
		count = f.size == OPERAND_SIZE_LONG ? 16 : 8;
		return true;
	case MN_TRAPcc: // the opcode and its operand words
		count = f.src_mode == imm1 ? 8 : f.src_mode == imm2 ? 12 : 4;
		return true;
	case MN_ABCD:
	case MN_SBCD:
	case MN_ADDX:
	case MN_SUBX:
		if (f.src_mode == Apdi) {
			count = f.size == OPERAND_SIZE_LONG ? 28 : 16;
			return true;
		}
		break;
	default:
		break;
	}
	if (Bitfield(f.mnemonic)) {
		// The extension word, the operand's address cost without an access.
		count = 8 + (Memory(f.dst_mode) ? AddressCost(f.dst_mode) : 0);
		return true;
	}
	// A count the family gives the 68020 class outright stands (the flow,
	// the coprocessor and MMU rows, PACK and UNPK), except TAS's: here its
	// locked write counts as a read-modify-write's.
	if (h.ledger.fixed_count >= 0 && f.mnemonic != MN_TAS)
		return Prefetch020Backend::declared_count(h, count);
	int dst_cost = EaCost(f.dst_mode, f.size);
	if (f.mnemonic == MN_MOVE && f.dst_mode == Apdi)
		dst_cost = EaCost(Aind, f.size);
	// MOVE to CCR and SR: an immediate costs as a word.
	const int src_size = f.mnemonic == MN_MV2SR ? OPERAND_SIZE_WORD : f.size;
	count = 4 + EaCost(f.src_mode, src_size) + dst_cost;
	// The instruction's own extension word (CAS's registers, MULL's and
	// DIVL's, a static bit number).
	const bool bit = f.mnemonic >= MN_BTST && f.mnemonic <= MN_BSET;
	if (f.mnemonic == MN_CAS || f.mnemonic == MN_MULL || f.mnemonic == MN_DIVL || (bit && f.src_mode == imm1))
		count += 4;
	// A memory destination both read and written: its write.
	const size_t reads = std::count(h.steps.begin(), h.steps.end(), 'r') + std::count(h.steps.begin(), h.steps.end(), 'R');
	const size_t writes = std::count(h.steps.begin(), h.steps.end(), 'w') + std::count(h.steps.begin(), h.steps.end(), 'W');
	// (A single operand in the source field, TAS's, is its own destination.)
	const bool rmw = Memory(f.dst_mode) ? reads > (Memory(f.src_mode) ? 1u : 0u)
	                                    : f.dst_mode == am_none && Memory(f.src_mode) && reads > 0;
	if (rmw && writes > 0)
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

// The indexed step: the first indexed operand of the instruction takes
// slot 0, a second one slot 1.
std::string Mmu030Backend::indexed_address(Handler &h, const std::string &base)
{
	h.steps += STEP_INDEXED;
	return "mmu030_ea_indexed(" + base + ", " + std::to_string(State(h).indexed++) + ")";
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

// After the FPU unit, a routine that reached memory through the log: it
// left PC at the next instruction, or at its exception's handler, or at its
// branch target; nothing to refill.
void Mmu030Backend::leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken)
{
	h.steps += STEP_ROUTINE;
	Prefetch020Backend::leave_after_routine(h, exception_taken, branch_taken);
}

bool Mmu030Backend::movem_transfer(Handler &h, int mode, bool is_long, bool to_memory, const std::string &address)
{
	const bool an_written = to_memory ? mode == Apdi : mode == Aipi;
	h.steps += to_memory ? 'w' : 'r';
	h.line("%s(mask, %s, %d, %s);", to_memory ? "mmu030_movem_store" : "mmu030_movem_load", address.c_str(),
	       is_long ? 4 : 2, an_written ? ("static_cast<int>(" + h.dst_reg() + ")").c_str() : "-1");
	return true;
}

// A bus-fault frame's restart state comes back before A7 moves past it; a
// frame whose log does not fit is a format error.
void Mmu030Backend::frame_return(Handler &h, const char *sp, const char *)
{
	h.steps += STEP_ROUTINE;
	h.code.open("if (!mmu030_restore_bus_error_frame(%s))", sp);
	h.exception("m68k_exception(14);");
	h.code.close();
}
