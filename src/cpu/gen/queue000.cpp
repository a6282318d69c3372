// The 68000/68010 prefetch-queue sequencer (see queue000.h).
#include "cpu/gen/queue000.h"

void Queue000Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
	h.line("instr_base_cycles = %s;", h.declared_text().c_str());
}

void Queue000Backend::ir_from_irc(Handler &h) { h.line("regs.ir = regs.irc;"); }

void Queue000Backend::advance_pc(Handler &h, int bytes) { h.line("regs.pc += %d;", bytes); }

void Queue000Backend::bus_error_offset(Handler &h, int offset) { h.line("bus_error_pc_offset = %d;", offset); }

std::string Queue000Backend::read(Handler &, int size, const std::string &address)
{
	return (size == 0 ? "x_get_byte(" : "x_get_word(") + address + ")";
}

void Queue000Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s);", size == 0 ? "x_put_byte" : "x_put_word", address.c_str(), value.c_str());
}

void Queue000Backend::odd_test(Handler &h, const std::string &address, int pc_offset, bool write)
{
	h.code.open("if (%s & 1)", address.c_str());
	h.pc_add(pc_offset);
	h.exception("%s(opcode, %s);", write ? "m68k_address_error_on_write" : "m68k_address_error_on_read",
	            address.c_str());
	h.code.close();
}

void Queue000Backend::jump(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	h.line("regs.instr_pc = regs.pc;");
}

// The cycle-exact sequences load both on a taken branch too.
void Queue000Backend::branch(Handler &h, const std::string &target) { jump(h, target); }

std::string Queue000Backend::brief_index(Handler &, const std::string &extension)
{
	return "handler_brief_index(" + extension + ")";
}

void Queue000Backend::privilege_test(Handler &h)
{
	h.code.open("if (!regs.s)");
	h.exception("m68k_exception(8);");
	h.code.close();
}

void Queue000Backend::sr_changed(Handler &h) { h.line("regs.ipl_sampled = Glue_InterruptLevel();"); }

void Queue000Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.line("uint32_t %s = %s << 16;", name, h.read(1, address).c_str());
	h.line("%s |= %s;", name, h.read(1, address + " + 2").c_str());
}

void Queue000Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
                                 bool sample_between)
{
	const std::string high = value + " >> 16", low = value + " & 0xFFFF";
	if (order == LongOrder::HighFirst)
		h.write(1, address, high);
	else
		h.write(1, address + " + 2", low);
	if (sample_between)
		h.sample();
	if (order == LongOrder::HighFirst)
		h.write(1, address + " + 2", low);
	else
		h.write(1, address, high);
}

void Queue000Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	read_long(h, name, address);
}

void Queue000Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.write(1, address, value + " >> 16");
	h.write(1, address + " + 2", value + " & 0xFFFF");
}
