// The cycle-exact 68000/68010 back-end. The statements it writes call the
// inline helpers of cpu/gen/handler_runtime.h.
#include "cpu/gen/ce000.h"

void Ce000Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.line("current_mnemonic = %d;", mnemonic);
	h.line("instr_base_cycles = %d;", cycles);
}

void Ce000Backend::leave(Handler &h) { h.line("return 0;"); }

void Ce000Backend::prefetch(Handler &h, int offset) { h.line("ce000_prefetch(%d);", offset); }

void Ce000Backend::ir_from_irc(Handler &h) { h.line("regs.ir = regs.irc;"); }

void Ce000Backend::sample(Handler &h) { h.line("regs.ipl = regs.ipl_sampled;"); }

void Ce000Backend::advance_pc(Handler &h, int bytes) { h.line("regs.pc += %d;", bytes); }

void Ce000Backend::internal(Handler &h, int cycles) { h.line("ce000_internal(%d);", cycles); }

void Ce000Backend::internal_expr(Handler &h, const std::string &cycles)
{
	h.line("ce000_internal(%s);", cycles.c_str());
}

void Ce000Backend::bus_error_offset(Handler &h, int offset) { h.line("bus_error_pc_offset = %d;", offset); }

std::string Ce000Backend::read(Handler &, int size, const std::string &address)
{
	return (size == 0 ? "x_get_byte(" : "x_get_word(") + address + ")";
}

void Ce000Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s);", size == 0 ? "x_put_byte" : "x_put_word", address.c_str(), value.c_str());
}

void Ce000Backend::odd_test(Handler &h, const std::string &address, int pc_offset, bool write)
{
	h.code.open("if (%s & 1)", address.c_str());
	h.line("regs.pc += %d;", pc_offset);
	h.line("%s(opcode, %s);", write ? "m68k_address_error_on_write" : "m68k_address_error_on_read",
	       address.c_str());
	h.leave();
	h.code.close();
}
