// The prefetch 68000/68010 back-end (see prefetch000.h). The cycles of a
// path are summed while the body is written; a block whose path goes on
// after it writes what it added as `clocks += n;` before it closes, a block
// that leaves returns its own sum, so a handler whose branches only leave
// returns constants.
#include "cpu/gen/prefetch000.h"

#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

constexpr const char *CLOCKS_DECLARATION = "\tint32_t clocks = 0;";

// Where this family's instructions depart from the shared sequences, by
// mnemonic:
// - LONG_STACK: RTS pops and BSR pushes its return address as one long
//   access (every other stack long is two word accesses);
// - RETURNS_DECLARED: TAS (on memory) and RESET return their published
//   counts on every path, their read-modify-write cycle and reset time
//   being longer than the sum of their steps;
// - INDEX_COUNTED: LEA, PEA, JMP and JSR count a brief-indexed operand's 2
//   cycles in their declared and returned counts instead of raising
//   extra_instruction_cycles; INDEX_NONE: MOVEM's counts are the published
//   ones as they stand, with nothing added.
enum : uint8_t {
	LONG_STACK = 1,
	RETURNS_DECLARED = 2,
	INDEX_COUNTED = 4,
	INDEX_NONE = 8,
};
struct Policy {
	int mnemonic;
	uint8_t flags;
};
constexpr Policy policies[] = {
	{MN_RTS, LONG_STACK},
	{MN_BSR, LONG_STACK},
	{MN_TAS, RETURNS_DECLARED},
	{MN_RESET, RETURNS_DECLARED},
	{MN_LEA, INDEX_COUNTED},
	{MN_PEA, INDEX_COUNTED},
	{MN_JMP, INDEX_COUNTED},
	{MN_JSR, INDEX_COUNTED},
	{MN_MVMEL, INDEX_NONE},
	{MN_MVMLE, INDEX_NONE},
};

bool Has(const Handler &h, uint8_t flag)
{
	for (const Policy &p : policies)
		if (p.mnemonic == h.form.mnemonic)
			return (p.flags & flag) != 0;
	return false;
}

bool LongStackAccess(const Handler &h) { return Has(h, LONG_STACK); }
bool ReturnsDeclared(const Handler &h) { return Has(h, RETURNS_DECLARED); }

} // namespace

bool Prefetch000Backend::per_level_handler(const InstrForm &form) const
{
	switch (form.mnemonic) {
	case MN_MVSR2: return form.opcode < 0x4200; // MOVE from CCR is a 68010 form
	case MN_CLR: case MN_Scc: case MN_RTE: return true;
	default: return false;
	}
}

void Prefetch000Backend::row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const
{
	IndexedRowPositions(form, length, disp1, disp2);
}

void Prefetch000Backend::begin(Handler &h, int mnemonic, int cycles)
{
	Queue000Backend::begin(h, mnemonic, cycles);
	h.code.line("%s", CLOCKS_DECLARATION + 1);
}

void Prefetch000Backend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	if (boundary == HandlerCode::Boundary::Open) {
		h.pending_blocks.push_back({h.pending, false});
		return;
	}
	Handler::PendingBlock &block = h.pending_blocks.back();
	// The path that goes on after the block keeps what it added at run time.
	if (!block.ended && h.pending != block.base)
		h.line("clocks += %d;", h.pending - block.base);
	h.pending = block.base;
	block.ended = false;
	if (boundary == HandlerCode::Boundary::Close)
		h.pending_blocks.pop_back();
}

void Prefetch000Backend::leave(Handler &h)
{
	if (ReturnsDeclared(h) && h.form.src_mode != Dreg)
		h.line("return %s * 256;", h.declared_text().c_str());
	else if (h.code.text().find("clocks +=") == std::string::npos)
		h.line("return %d * 256;", h.pending);
	else if (h.pending != 0)
		h.line("return (clocks + %d) * 256;", h.pending);
	else
		h.line("return clocks * 256;");
	if (!h.pending_blocks.empty())
		h.pending_blocks.back().ended = true;
}

void Prefetch000Backend::leave_exception(Handler &h)
{
	h.line("return %s * 256;", h.declared_text().c_str());
	if (!h.pending_blocks.empty())
		h.pending_blocks.back().ended = true;
}

void Prefetch000Backend::finish(Handler &h)
{
	if (h.code.text().find("clocks") == h.code.text().rfind("clocks"))
		h.code.erase_line(CLOCKS_DECLARATION);
}

void Prefetch000Backend::prefetch(Handler &h, int offset)
{
	h.line("prefetch000_fetch(%d);", offset);
	h.pending += 4;
}

void Prefetch000Backend::internal_expr(Handler &h, const std::string &cycles)
{
	h.line("clocks += %s;", cycles.c_str());
}

// A brief-indexed operand raises extra_instruction_cycles by 2, except
// where the policy table says otherwise.
void Prefetch000Backend::index_penalty(Handler &h)
{
	if (Has(h, INDEX_COUNTED)) {
		h.pending += 2;
		h.count(2);
	} else if (!Has(h, INDEX_NONE)) {
		h.line("extra_instruction_cycles += 2;");
	}
}

// Data moves through the banks of the memory map directly
// (prefetch000_get_word ...), as the prefetch mode's access set does,
// without its indirect call; the word moved stays on the data bus.
std::string Prefetch000Backend::read(Handler &h, int size, const std::string &address)
{
	h.pending += 4;
	return (size == 0 ? "prefetch000_get_byte(" : "prefetch000_get_word(") + address + ")";
}

void Prefetch000Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.pending += 4;
	h.line("%s(%s, %s);", size == 0 ? "prefetch000_put_byte" : "prefetch000_put_word", address.c_str(),
	       value.c_str());
}

// Long operands as their two word transfers, one access where nothing can
// tell them apart (prefetch000_get_long, prefetch000_put_long).
void Prefetch000Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.pending += 8;
	h.count_long();
	h.line("uint32_t %s = prefetch000_get_long(%s);", name, address.c_str());
}

void Prefetch000Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
                                    bool)
{
	h.pending += 8;
	h.count_long();
	h.line("prefetch000_put_long(%s, %s, %s);", address.c_str(), value.c_str(),
	       order == LongOrder::HighFirst ? "true" : "false");
}

// A taken Bcc, BRA, BSR or DBcc leaves the instruction PC the run loop set
// (JMP, JSR, the returns and a DBcc that falls through set both).
void Prefetch000Backend::branch(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
}

void Prefetch000Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	if (!LongStackAccess(h)) {
		Queue000Backend::read_stack_long(h, name, address);
		return;
	}
	h.pending += 8;
	h.count_long();
	h.line("const uint32_t %s = get_long(%s);", name, address.c_str());
}

void Prefetch000Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	if (!LongStackAccess(h)) {
		Queue000Backend::write_stack_long(h, address, value);
		return;
	}
	h.pending += 8;
	h.count_long();
	h.line("put_long(%s, %s);", address.c_str(), value.c_str());
}
