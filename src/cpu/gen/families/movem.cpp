// MOVEM: a list of registers to or from consecutive memory words or longs.
// The mask is the word after the opcode; -(An) walks it in reverse (bit 0 is
// A7), every other mode from D0 up to A7.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	return form.opcode >= 0x4800 && form.opcode <= 0x4CFF &&
	       (form.mnemonic == MN_MVMLE || form.mnemonic == MN_MVMEL);
}

// The start address after the mask word and its refill.
std::string StartAddress(Handler &h, int mode)
{
	switch (mode) {
	case Aind: case Aipi: case Apdi:
		h.line("uint32_t address = m68k_areg(%s);", h.dst_reg().c_str());
		return "address";
	default: {
		const std::string reg = mode >= absw ? "0" : h.dst_reg();
		const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_WORD, reg, "start", false);
		h.line("uint32_t address = %s;", ea.address.c_str());
		return "address";
	}
	}
}

// Whether the handler serves the 68000/68010 alone (their cycle-exact and
// prefetch tables); a handler of any other class serves a 68020 or later,
// or (the fast tables, one handler for every level) asks the configured
// model.
bool Chip000(const Handler &h) { return h.be.cpu_class() == CLASS_68000; }

void WriteToMemory(Handler &h, int mode, bool is_long)
{
	if (mode == Apdi) {
		// Each register goes below the last; a listed An is stored with its
		// value from before the instruction on the 68000/68010, with that
		// value less the size from the 68020 on (in the fast tables, whose
		// one handler serves every level, by the configured model; the
		// 68020's handler confirms the model too).
		const std::string an = h.dst_reg();
		h.code.open("for (int bit = 0; bit < 16; bit++)");
		h.code.open("if (mask & (1u << bit))");
		if (!Chip000(h))
			h.line("const uint32_t value = static_cast<uint32_t>(15 - bit) == 8 + %s && m68k_get_cpu_model() >= 68020 ? m68k_areg(%s) - %d : regs.regs[15 - bit];",
			       an.c_str(), an.c_str(), is_long ? 4 : 2);
		else
			h.line("const uint32_t value = regs.regs[15 - bit];");
		if (is_long) {
			h.write_long("address - 4", "value", LongOrder::HighFirst, false);
			h.line("address -= 4;");
		} else {
			h.line("address -= 2;");
			h.write(1, "address", "value & 0xFFFF");
		}
		h.code.close();
		h.code.close();
		h.seq()->movem_end(h);
		h.areg_update("m68k_areg(%s) = address;", an.c_str());
		return;
	}
	h.code.open("for (int bit = 0; bit < 16; bit++)");
	h.code.open("if (mask & (1u << bit))");
	h.line("const uint32_t value = regs.regs[bit];");
	if (is_long) {
		h.write_long("address", "value", LongOrder::HighFirst, false);
		h.line("address += 4;");
	} else {
		h.write(1, "address", "value & 0xFFFF");
		h.line("address += 2;");
	}
	h.code.close();
	h.code.close();
	h.seq()->movem_end(h);
}

// Words are sign-extended into data registers too. The 68000/68010 bus
// reads one more word after the list (the cycle-exact and prefetch tables
// of those chips); the 68020 on, and the fast tables, whose one handler
// serves every level, take one access per register and nothing after the
// list, which may end just before an unmapped address or an I/O register
// the program never named. (An)+ then leaves An at the final address. A
// table whose instructions restart after a fault from their first
// transfer, with no continuation to give back the start address, reads
// the whole list before it loads any register (a fault then leaves every
// register as it was).
void WriteToRegisters(Handler &h, int mode, bool is_long)
{
	const bool buffered = h.be.restartable() && !h.be.movem_continues();
	const char *target = buffered ? "loaded[bit]" : "regs.regs[bit]";
	if (buffered)
		h.line("uint32_t loaded[16];");
	h.code.open("for (int bit = 0; bit < 16; bit++)");
	h.code.open("if (mask & (1u << bit))");
	if (is_long) {
		h.read_long("value", "address");
		h.line("%s = value;", target);
		h.line("address += 4;");
	} else {
		h.line("%s = sem_sext16(%s);", target, h.read(1, "address").c_str());
		h.line("address += 2;");
	}
	h.code.close();
	h.code.close();
	if (buffered) {
		h.code.open("for (int bit = 0; bit < 16; bit++)");
		h.code.open("if (mask & (1u << bit))");
		h.line("regs.regs[bit] = loaded[bit];");
		h.code.close();
		h.code.close();
	} else if (Chip000(h)) {
		h.line("%s;", h.read(1, "address").c_str());
	}
	h.seq()->movem_end(h);
	if (mode == Aipi)
		h.areg_update("m68k_areg(%s) = address;", h.dst_reg().c_str());
}

void Write(Handler &h)
{
	const bool to_memory = h.form.mnemonic == MN_MVMLE;
	const bool is_long = h.form.size == OPERAND_SIZE_LONG;
	const int mode = h.form.dst_mode;
	h.begin(h.form.mnemonic);
	// The fast tables count one transfer of the size, whatever the list,
	// 2 more for -(An), 4 for (An)+ and 2 for a brief-format index.
	h.fixed_count(CLASS_FAST, (is_long ? 8 : 4) + (mode == Apdi ? 2 : 0) + (mode == Aipi ? 4 : 0) +
	             (h.level < 2 && (mode == Ad8r || mode == PC8r) ? 2 : 0));
	// The 68020's fixed count, whatever the list: one transfer of the
	// size, 2 more for -(An), 4 for (An)+.
	h.fixed_count(CLASS_68020, (is_long ? 8 : 4) + (mode == Apdi ? 2 : 0) + (mode == Aipi ? 4 : 0));
	h.take_word("mask");
	const std::string address = StartAddress(h, mode);
	// Only the start address is tested; the 68000 reports an odd MOVEM
	// address in the direction of the transfer.
	const int k = h.form.length < 6 ? 6 : h.form.length;
	h.odd_test(address, k, to_memory);
	h.offset(k);
	h.seq()->movem_start(h, address);
	// A sequencer that resumes the walk after a fault writes it itself.
	const bool walked = h.seq()->movem_transfer(h, mode, is_long, to_memory, address);
	if (!walked && to_memory)
		WriteToMemory(h, mode, is_long);
	else if (!walked)
		WriteToRegisters(h, mode, is_long);
	// Every access is made before the end fetch.
	Operand_Finish(h, OperationEnd{});
}

} // namespace

// The fast-class tables move whole registers and read nothing after the
// list, as the 68020 does; one handler serves every level of the fast
// tables, which ask the configured model for a listed An of -(An). Their
// handlers are written as the others are, under a family name of their own.
const Family family_movem = {"movem", Claims, Write, {}, CLASS_68000 | CLASS_68020};
const Family family_movem_fast = {"movem_fast", Claims, Write, {}, CLASS_FAST};
