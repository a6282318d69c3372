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

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

// RTS pops and BSR pushes its return address as one long access; every
// other stack long is two word accesses.
bool LongStackAccess(const Handler &h) { return h.form.mnemonic == MN_RTS || h.form.mnemonic == MN_BSR; }

// TAS and RESET return their published counts on every path: TAS's
// indivisible read-modify-write cycle and RESET's reset time are longer than
// the sum of their steps.
bool ReturnsDeclared(const Handler &h) { return h.form.mnemonic == MN_TAS || h.form.mnemonic == MN_RESET; }

// Bcc, BRA and BSR load the PC but leave the instruction PC the run loop
// set; the other flow instructions set both.
bool KeepsInstructionPc(const Handler &h) { return h.form.mnemonic == MN_Bcc || h.form.mnemonic == MN_BSR; }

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
	disp1 = disp2 = 0;
	int *next = &disp1;
	if (Indexed(form.src_mode)) {
		*next = length + 2 - form.src_ext;
		next = &disp2;
	}
	if (Indexed(form.dst_mode))
		*next = length + 2 - (form.dst_ext > 0 ? form.dst_ext : 2);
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

// A brief-indexed operand raises extra_instruction_cycles by 2, except in
// LEA, PEA, JMP and JSR, whose declared and returned counts hold those 2
// cycles instead, and in MOVEM, whose counts are the published ones as
// they stand.
void Prefetch000Backend::index_penalty(Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_LEA: case MN_PEA: case MN_JMP: case MN_JSR:
		h.pending += 2;
		h.count(2);
		break;
	case MN_MVMEL: case MN_MVMLE:
		break;
	default:
		h.line("extra_instruction_cycles += 2;");
		break;
	}
}

// Data moves through the banks of the memory map directly (get_word ...),
// as the prefetch mode's access set does, without its indirect call.
std::string Prefetch000Backend::read(Handler &h, int size, const std::string &address)
{
	h.pending += 4;
	return (size == 0 ? "get_byte(" : "get_word(") + address + ")";
}

void Prefetch000Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.pending += 4;
	h.line("%s(%s, %s);", size == 0 ? "put_byte" : "put_word", address.c_str(), value.c_str());
}

void Prefetch000Backend::jump(Handler &h, const std::string &target)
{
	if (KeepsInstructionPc(h))
		h.line("regs.pc = %s;", target.c_str());
	else
		Queue000Backend::jump(h, target);
}

void Prefetch000Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	if (!LongStackAccess(h)) {
		Queue000Backend::read_stack_long(h, name, address);
		return;
	}
	h.pending += 8;
	h.count(8);
	h.line("const uint32_t %s = get_long(%s);", name, address.c_str());
}

void Prefetch000Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	if (!LongStackAccess(h)) {
		Queue000Backend::write_stack_long(h, address, value);
		return;
	}
	h.pending += 8;
	h.count(8);
	h.line("put_long(%s, %s);", address.c_str(), value.c_str());
}
