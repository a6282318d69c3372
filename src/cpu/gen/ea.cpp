// Effective addresses: the operand helpers every family uses, and the
// 68000/68010 queue's own address and immediate code.
#include "cpu/gen/ea.h"

#include <cstdio>

#include "cpu/gen/queue000.h"
#include "cpu/readcpu.h"

int Ea_ReadOffset(int mode)
{
	switch (mode) {
	case Apdi: case absw: return 4;
	case absl: return 6;
	default: return 2;
	}
}

namespace {

// The extension words of an address (an indexed operand's word once).
int StreamWords(int mode)
{
	switch (mode) {
	case Ad16: case Ad8r: case absw: case PC16: case PC8r: return 1;
	case absl: return 2;
	default: return 0;
	}
}

} // namespace

std::string Ea_Step(int size, const std::string &reg)
{
	// The register number is known only when the handler runs, so the byte step is a table lookup
	// in the generated text; the word and long steps are plain constants.
	if (size == OPERAND_SIZE_BYTE)
		return "byte_address_step[" + reg + "]";
	return size == OPERAND_SIZE_WORD ? "2" : "4";
}

EaOperand Ea_Address(Handler &h, int mode, int size, Operand which, const char *name,
                     bool predecrement_cycles)
{
	// The register is asked for only in modes that have one; the others pass an empty expression,
	// which their address code doesn't use.
	const bool has_register = mode == Aind || mode == Aipi || mode == Apdi || mode == Ad16 || mode == Ad8r;
	return Ea_Address(h, mode, size, has_register ? h.reg(which) : std::string(), name, predecrement_cycles);
}

EaOperand Ea_Address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                     bool predecrement_cycles)
{
	// A -(An) operand of the EA field: its register is the field at bit 0
	// (MOVE's destination and the -(Ax) of ADDX, SUBX, ABCD and SBCD are not).
	if (mode == Apdi && ((reg == "src_reg" && h.form.src_pos == 0) || (reg == "dst_reg" && h.form.dst_pos == 0)))
		h.ledger.predecrement++;
	// Ea_Address, Ea_ControlTarget and Ea_Immediate add to the same count, so it sums the
	// extension words of all operands written through them. A (d16,An) operand and a long
	// immediate make 1 + 2 = 3.
	h.ledger.stream_words += StreamWords(mode);
	return h.seq()->address(h, mode, size, reg, name, predecrement_cycles);
}

void Ea_ControlTarget(Handler &h, int mode, const std::string &reg, const char *name)
{
	h.ledger.stream_words += StreamWords(mode);
	h.seq()->control_target(h, mode, reg, name);
}

void Ea_Immediate(Handler &h, int size, const char *name)
{
	h.ledger.stream_words += size == OPERAND_SIZE_LONG ? 2 : 1;
	h.ledger.immediate_size = size;
	h.seq()->immediate(h, size, name);
}

EaOperand Ea_OperandAt(Handler &h, int mode, int size, const std::string &reg, const char *name,
                       bool predecrement_cycles, int at)
{
	// The returned operand carries the name of the declared variable, not a value; Ea_Read and
	// Ea_Update build their statements from that name, the size and the register.
	EaOperand ea;
	ea.mode = mode;
	ea.size = size;
	ea.reg = reg;
	ea.address = name;
	ea.k = Ea_ReadOffset(mode);
	const std::string an = "m68k_areg(" + reg + ")";
	switch (mode) {
	case Aind:
	case Aipi:
		h.line("const uint32_t %s = %s;", name, an.c_str());
		break;
	case Apdi:
		if (predecrement_cycles)
			h.internal(2);
		// Only the address is lowered here. The register keeps its old value until Ea_Update
		// writes it.
		h.line("const uint32_t %s = %s - %s;", name, an.c_str(), Ea_Step(size, reg).c_str());
		break;
	case Ad16: {
		const std::string d = std::string(name) + "_d16";
		// The word is taken first because the next statement uses its variable. Its name is built
		// from the operand's, so two operands with different names don't clash in one handler.
		h.seq()->take_word(h, d.c_str());
		h.line("const uint32_t %s = %s + sem_sext16(%s);", name, an.c_str(), d.c_str());
		break;
	}
	case absw: {
		const std::string w = std::string(name) + "_abs";
		h.seq()->take_word(h, w.c_str());
		h.line("const uint32_t %s = sem_sext16(%s);", name, w.c_str());
		break;
	}
	case absl:
		h.seq()->take_long(h, name);
		break;
	case PC16: {
		const std::string d = std::string(name) + "_d16";
		h.seq()->take_word(h, d.c_str());
		// The base is the address of the displacement word, not of the opcode: with `at` 2 and a
		// displacement of 0x10 the address is PC + 0x12.
		h.line("const uint32_t %s = %s + %d + sem_sext16(%s);", name, h.pc().c_str(), at, d.c_str());
		break;
	}
	case Ad8r:
	case PC8r:
		break; // the sequencer's own step
	default:
		// A mode without a memory address puts an #error into the generated text, so the mistake
		// stops the compilation of that handler's file.
		h.line("#error addressing mode %d has no memory address", mode);
		break;
	}
	return ea;
}

// The 68000 queue's indexed modes: I(2) while the brief extension word is
// in irc, then its refill; the PC-relative base is the word's own address.
EaOperand Queue000Backend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                                   bool predecrement_cycles)
{
	const int at = Queue(h).next_fetch - 2; // the next extension word's own address
	const EaOperand ea = Ea_OperandAt(h, mode, size, reg, name, predecrement_cycles, at);
	// The other modes are complete at this point. For the indexed ones Ea_OperandAt has filled in
	// the operand but written no text, so the address is declared below.
	if (mode != Ad8r && mode != PC8r)
		return ea;
	const std::string x = std::string(name) + "_ext";
	index_penalty(h);
	h.internal(2);
	take_word(h, x.c_str());
	const std::string base = mode == Ad8r ? "m68k_areg(" + reg + ")" : h.pc() + " + " + std::to_string(at);
	h.line("const uint32_t %s = %s + %s;", name, base.c_str(), brief_index(x).c_str());
	return ea;
}

void Ea_Update(Handler &h, const EaOperand &ea)
{
	// For (An)+ the address is still the old register value and the step is added now: a long at
	// 0x1000 leaves 0x1004. For -(An) the address is already the lowered one and is stored as it
	// is.
	if (ea.mode == Aipi)
		h.register_update("m68k_areg(" + ea.reg + ") = " + ea.address + " + " + Ea_Step(ea.size, ea.reg) + ";");
	else if (ea.mode == Apdi)
		h.register_update("m68k_areg(" + ea.reg + ") = " + ea.address + ";");
}

void Ea_Read(Handler &h, const EaOperand &ea, const char *name)
{
	if (ea.size == OPERAND_SIZE_LONG) {
		// read_long is handed the name and declares the variable itself; h.read only returns an
		// expression, so the shorter sizes are declared here.
		h.read_long(name, ea.address);
	} else {
		h.line("const uint32_t %s = %s;", name, h.read(ea.size, ea.address).c_str());
	}
}

void Queue000Backend::immediate(Handler &h, int size, const char *name)
{
	// The high word goes through take_word; the last word of a long or a byte is used straight
	// from h.ext(), in a statement written before the final prefetch. High 0x1234 and low 0x5678
	// give 0x12345678, and a byte immediate in the word 0x0012 gives 0x12.
	if (size == OPERAND_SIZE_LONG) {
		const std::string hi = std::string(name) + "_high";
		take_word(h, hi.c_str());
		h.line("const uint32_t %s = (%s << 16) | %s;", name, hi.c_str(), h.ext().c_str());
		final_prefetch(h);
	} else if (size == OPERAND_SIZE_BYTE) {
		h.line("const uint32_t %s = %s & 0xFF;", name, h.ext().c_str());
		final_prefetch(h);
	} else {
		take_word(h, name);
	}
}

std::string Ea_RegisterValue(int mode, int size, const std::string &reg)
{
	// Any mode but Areg is read as a data register. Byte and word values are masked and put in
	// parentheses so they can stand inside a larger expression: 0x12345678 gives 0x78 or 0x5678.
	const std::string r = (mode == Areg ? "m68k_areg(" : "m68k_dreg(") + reg + ")";
	if (size == OPERAND_SIZE_LONG)
		return r;
	return "(" + r + (size == OPERAND_SIZE_BYTE ? " & 0xFF)" : " & 0xFFFF)");
}
