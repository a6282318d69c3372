// The instructions that work with a control address: LEA, PEA, JMP, JSR, and
// CHK, which bounds a data register by its operand.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

// The register field, declared only for the modes that use a register.
std::string EaReg(Handler &h, int mode, bool source = true)
{
	if (mode >= absw)
		return "0";
	return source ? h.src_reg() : h.dst_reg();
}

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

// From the 68020 on, JSR with an indexed target is the 68020 family's: its
// return address follows the full format's words.
bool Claims(const InstrForm &form, int level)
{
	if (form.opcode < 0x4000 || form.opcode > 0x4FFF)
		return false;
	switch (form.mnemonic) {
	case MN_LEA: case MN_PEA: case MN_JMP: return true;
	case MN_JSR: return level < 2 || !Indexed(form.src_mode);
	case MN_CHK: return form.size == OPERAND_SIZE_WORD;
	default: return false;
	}
}

// The fast tables' counts of LEA and JMP (4 per instruction word, an
// indexed operand's words counted once) and of JSR, by control mode:
// (An), (d16,An), (d8,An,Xn), (xxx).W, (xxx).L, (d16,PC), (d8,PC,Xn). The
// 68000/68010 brief-format forms count as the 68020's.
struct ControlCounts {
	int mode;
	int lea_jmp, jsr;
};
constexpr ControlCounts control_counts[] = {
	{Aind, 4, 8}, {Ad16, 8, 10}, {Ad8r, 8, 14}, {absw, 8, 10}, {absl, 12, 8}, {PC16, 8, 10}, {PC8r, 8, 14},
};
constexpr bool lea_counts = true, jsr_counts = false;

int ControlCount(const InstrForm &form, bool lea_or_jmp)
{
	for (const ControlCounts &c : control_counts)
		if (c.mode == form.src_mode)
			return lea_or_jmp ? c.lea_jmp : c.jsr;
	return 0;
}

// LEA and PEA: the address with its extension words (and their refills
// on the 68000).
EaOperand ControlAddress(Handler &h)
{
	return Ea_Address(h, h.form.src_mode, OPERAND_SIZE_LONG, EaReg(h, h.form.src_mode), "address", false);
}

// LEA: the address into An, written once the next instruction's first
// word is in; the 68000 spends 2 more internal cycles on an indexed
// address before that fetch.
void WriteLea(Handler &h)
{
	h.begin(MN_LEA);
	h.fixed_count(CLASS_FAST, ControlCount(h.form, lea_counts));
	const std::string dst = h.dst_reg();
	const EaOperand ea = ControlAddress(h);
	OperationEnd end;
	end.internal_before_fetch_000 = Indexed(h.form.src_mode) ? 2 : 0;
	end.result = [&h, dst, address = ea.address] { h.line("m68k_areg(%s) = %s;", dst.c_str(), address.c_str()); };
	Operand_Finish(h, end);
}

// PEA pushes the address as a long, A7 lowered first (PEA (A7) pushes the
// A7 it started with). The 68000 writes the high word first, the absolute
// forms both words before their final prefetch, the others after it with
// the level latched between; the 68020 writes once the next instruction's
// first word is in, and counts 4 more than its rule for an indexed address.
void WritePea(Handler &h)
{
	const int mode = h.form.src_mode;
	h.begin(MN_PEA);
	h.fixed_count(CLASS_FAST, Indexed(mode) ? 12 : 8);
	if (Indexed(mode))
		h.term(4, CLASS_68020);
	const EaOperand ea = ControlAddress(h);
	const int k = mode == Aind ? 4 : mode == absl ? 8 : 6;
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	h.odd_test("sp", k, true);
	h.areg_update("m68k_areg(7) = sp;");
	h.offset(k);
	EaOperand stack;
	stack.size = OPERAND_SIZE_LONG;
	stack.address = "sp";
	OperationEnd end;
	end.write = &stack;
	end.value = ea.address;
	end.long_high_first_000 = true;
	end.write_before_fetch_000 = mode == absw || mode == absl;
	end.internal_000 = Indexed(mode) ? 2 : 0;
	Operand_Finish(h, end);
}

// The target of JMP and JSR, by the sequencer's rule; an odd one faults
// before anything changes. The 68000 spends its address's internal cycles
// after the test.
void WriteTarget(Handler &h)
{
	const int mode = h.form.src_mode;
	Ea_ControlTarget(h, mode, EaReg(h, mode), "target");
	h.odd_target("target");
	if (Indexed(mode))
		h.internal_000(6);
	else if (mode != Aind && mode != absl)
		h.internal_000(2);
}

void WriteJmp(Handler &h)
{
	h.begin(MN_JMP);
	h.fixed_count(CLASS_FAST, ControlCount(h.form, lea_counts));
	WriteTarget(h);
	h.jump("target");
	h.refill();
	h.leave();
}

// JSR: PC at the target, then the return address pushed. The 68000 pushes
// between the target's first fetch and IR, so a bus error on the push
// reports the target + 2, the word after the one fetched; the 68020 pushes
// before its refill and counts 2 more than its rule for (d16,An), (xxx).W
// and (d16,PC).
void WriteJsr(Handler &h)
{
	const int mode = h.form.src_mode;
	h.begin(MN_JSR);
	h.fixed_count(CLASS_FAST, ControlCount(h.form, jsr_counts));
	if (mode == Ad16 || mode == absw || mode == PC16)
		h.term(2, CLASS_68020);
	WriteTarget(h);
	h.line("const uint32_t return_pc = %s + %d;", h.pc().c_str(), h.form.length);
	RefillWith push;
	push.between = [&h] {
		h.line("const uint32_t sp = m68k_areg(7) - 4;");
		h.areg_update("m68k_areg(7) = sp;");
		h.offset(2);
		h.seq()->write_stack_long(h, "sp", "return_pc");
	};
	// A table whose instructions restart after a fault pushes before it
	// jumps, so a fault there finds the instruction's own address in place.
	if (h.be.restartable()) {
		push.between();
		h.jump("target");
		h.refill();
	} else {
		h.jump("target");
		h.refill_with(push);
	}
	h.leave();
}

// CHK: PC already addresses the next instruction when the exception is
// raised. The upper-bound test comes first and clears N; a negative value
// sets N (the 68000 after 2 more cycles). Only the path without exception
// fetches the next instruction's first word. The published counts add 6
// for a bound from memory (the fast tables' and the 68020's).
void WriteChk(Handler &h)
{
	const int mode = h.form.src_mode;
	h.begin(MN_CHK);
	const std::string dst = h.dst_reg();
	if (mode == Dreg) {
		const std::string src = h.src_reg();
		h.line("const uint32_t bound = m68k_dreg(%s) & 0xFFFF;", src.c_str());
	} else if (mode == Immd) {
		Ea_Immediate(h, OPERAND_SIZE_WORD, "bound");
	} else {
		const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_WORD, EaReg(h, mode), "address", true);
		h.odd_test(ea.address, ea.k, false);
		h.offset(ea.k);
		Ea_Read(h, ea, "bound");
		Ea_Update(h, ea);
		h.term(6);
	}
	OperationEnd end;
	end.pc_first = true;
	end.flags_before_fetch_000 = true;
	end.kernel = [&h, dst] {
		h.internal_000(4);
		h.line("const int16_t value = static_cast<int16_t>(m68k_dreg(%s));", dst.c_str());
		h.code.open("if (value > static_cast<int16_t>(bound))");
		h.flags("regflags.nzvc &= ~CCR_NZVC_N;");
		h.exception("m68k_exception(6);");
		h.code.close();
		h.internal_000(2);
		h.code.open("if (value < 0)");
		h.flags("regflags.nzvc |= CCR_NZVC_N;");
		h.exception("m68k_exception(6);");
		h.code.close();
	};
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_LEA: WriteLea(h); break;
	case MN_PEA: WritePea(h); break;
	case MN_JMP: WriteJmp(h); break;
	case MN_JSR: WriteJsr(h); break;
	default: WriteChk(h); break;
	}
}

// JMP and JSR change the flow; their indexed forms' rows have length 2 and
// first extension position 2.
constexpr RowOverride kRows[] = {
	{0x4E90, -1, -1, 1}, {0x4EA8, -1, -1, 1}, {0x4EB0, -1, 2, 1, 2}, {0x4EB8, -1, -1, 1},
	{0x4EB9, -1, -1, 1}, {0x4EBA, -1, -1, 1}, {0x4EBB, -1, 2, 1, 2},
	{0x4ED0, -1, -1, 1}, {0x4EE8, -1, -1, 1}, {0x4EF0, -1, 2, 1, 2}, {0x4EF8, -1, -1, 1},
	{0x4EF9, -1, -1, 1}, {0x4EFA, -1, -1, 1}, {0x4EFB, -1, 2, 1, 2},
};

} // namespace

const Family family_control = {"control", Claims, Write, kRows, CLASS_68000 | CLASS_68020 | CLASS_FAST};
