// LINK and UNLK, which build and drop a frame on A7, and the returns RTS,
// RTD, RTR and RTE, which pop a program counter (and status) and restart the
// prefetch there. The 68000's RTE pops three words, the 68010's reads a
// frame with a format word.
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

void Write(Handler &h);

bool Claims(const InstrForm &form, int)
{
	if (form.opcode < 0x4E50 || form.opcode > 0x4E7F)
		return false;
	switch (form.mnemonic) {
	case MN_LINK: return form.size == OPERAND_SIZE_WORD; // LINK.L is a 68020 instruction
	case MN_UNLK: case MN_RTE: case MN_RTD: case MN_RTS: case MN_RTR: return true;
	default: return false;
	}
}

// An odd stack pointer: PC advanced by `pc_offset`, the read or write
// entry. The back-end's data test: the fast tables have none, and access
// an odd stack as it is.
void StackTest(Handler &h, const char *address, int pc_offset, bool write)
{
	h.odd_test(address, pc_offset, write);
}

// Reads the long at `at` into `const uint32_t <name>`, high word first.
void PopLong(Handler &h, const char *name, const std::string &at) { h.read_long(name, at); }

// An odd return address leaves PC at the instruction.
void TargetTest(Handler &h)
{
	h.code.open("if (target & 1)");
	h.exception("m68k_address_error_on_fetch(opcode, target);");
	h.code.close();
}

// The refill at the popped address, the level latched between its two fetches.
void Refill(Handler &h, bool sample_first)
{
	h.jump("target");
	if (sample_first)
		h.sample();
	h.prefetch(0);
	h.ir();
	if (!sample_first)
		h.sample();
	h.prefetch(2);
}

void WriteLink(Handler &h)
{
	h.begin(MN_LINK);
	const std::string reg = h.src_reg();
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	StackTest(h, "sp", 4, true);
	h.areg_update("m68k_areg(7) = sp;");
	h.offset(4);
	// LINK A7 pushes the stack pointer already decremented.
	h.line("const uint32_t value = m68k_areg(%s);", reg.c_str());
	h.line("const uint32_t displacement = %s;", h.ext().c_str());
	h.prefetch(4);
	h.write_long("sp", "value", LongOrder::HighFirst, false);
	h.line("m68k_areg(%s) = sp;", reg.c_str());
	h.areg_update("m68k_areg(7) = sp + sem_sext16(displacement);");
	h.ir();
	h.sample();
	h.prefetch(6);
	h.pc_add(4);
}

void WriteUnlk(Handler &h)
{
	h.begin(MN_UNLK);
	const std::string reg = h.src_reg();
	h.line("const uint32_t address = m68k_areg(%s);", reg.c_str());
	h.areg_update("m68k_areg(7) = address;");
	StackTest(h, "address", 2, false);
	h.offset(2);
	PopLong(h, "value", "address");
	h.areg_update("m68k_areg(7) = address + 4;");
	h.end_fetch();
	h.line("m68k_areg(%s) = value;", reg.c_str());
	h.pc_add(2);
}

// RTS does not test A7: its reads at an odd A7 go to the bus as they are. A
// bus error on them reports the address after the RTS.
void WriteRts(Handler &h)
{
	h.begin(MN_RTS);
	h.line("const uint32_t sp = m68k_areg(7);");
	h.offset(2);
	h.be.read_stack_long(h, "target", "sp");
	h.areg_update("m68k_areg(7) = sp + 4;");
	TargetTest(h);
	Refill(h, false);
}

void WriteRtd(Handler &h)
{
	h.begin(MN_RTD);
	h.line("const uint32_t sp = m68k_areg(7);");
	StackTest(h, "sp", 2, false);
	h.offset(2);
	PopLong(h, "target", "sp");
	h.areg_update("m68k_areg(7) = sp + 4;");
	h.line("const uint32_t displacement = %s;", h.ext().c_str());
	h.prefetch(4);
	h.areg_update("m68k_areg(7) += sem_sext16(displacement);");
	TargetTest(h);
	Refill(h, false);
}

// RTR: the popped condition codes replace the low byte of SR only; they
// stay even when the return address is odd.
void WriteRtr(Handler &h)
{
	h.begin(MN_RTR);
	h.line("m68k_compose_sr();");
	h.line("const uint32_t sp = m68k_areg(7);");
	StackTest(h, "sp", 2, false);
	h.offset(2);
	h.line("const uint32_t ccr = %s;", h.read(1, "sp").c_str());
	h.areg_update("m68k_areg(7) = sp + 2;");
	h.offset(2);
	PopLong(h, "target", "sp + 2");
	h.areg_update("m68k_areg(7) = sp + 6;");
	h.line("regs.sr = static_cast<uint16_t>((regs.sr & 0xFF00u) | (ccr & 0xFFu));");
	h.line("m68k_apply_sr();");
	h.sr_changed();
	TargetTest(h);
	Refill(h, false);
}

// The 68000's RTE keeps its old SR when the popped PC is odd.
void WriteRte68000(Handler &h)
{
	h.begin(MN_RTE);
	h.line("const uint32_t sp = m68k_areg(7);");
	StackTest(h, "sp", 2, false);
	h.offset(2);
	h.line("const uint32_t popped_sr = %s;", h.read(1, "sp").c_str());
	h.areg_update("m68k_areg(7) = sp + 2;");
	h.offset(2);
	PopLong(h, "target", "sp + 2");
	h.areg_update("m68k_areg(7) = sp + 6;");
	h.line("regs.sr = static_cast<uint16_t>(popped_sr);");
	TargetTest(h);
	h.line("m68k_apply_sr();");
	h.sr_changed();
	Refill(h, false);
}

// The 68010's RTE reads four words; format 8 drops the rest of its long
// frame unread, an unknown format is a format error. The popped SR is in
// force before the PC is tested, and the level is latched before the refill.
// A bus error on its reads reports the address after the RTE.
void WriteRte68010(Handler &h)
{
	h.begin(MN_RTE);
	h.line("const uint32_t sp = m68k_areg(7);");
	h.offset(2);
	h.line("const uint32_t popped_sr = %s;", h.read(1, "sp").c_str());
	PopLong(h, "target", "sp + 2");
	h.line("const uint32_t format = %s >> 12;", h.read(1, "sp + 6").c_str());
	h.code.open("if (format == 8)");
	h.areg_update("m68k_areg(7) = sp + 58;");
	h.code.otherwise();
	h.areg_update("m68k_areg(7) = sp + 8;");
	h.code.open("if (format != 0)");
	h.exception("m68k_exception(14);");
	h.code.close();
	h.code.close();
	h.line("regs.sr = static_cast<uint16_t>(popped_sr);");
	h.line("m68k_apply_sr();");
	h.sr_changed();
	TargetTest(h);
	Refill(h, true);
}

// The fast tables' RTE from the 68010 on: every frame the fast mode's
// exception sequences stack is taken back whole (nothing of it beyond SR
// and PC is used); a throwaway frame (format 1) is dropped and the frame
// under it, on the stack its SR selects, read next; any other format is a
// format error with A7 past the first four words and SR unchanged (the
// fast mode's 68010 stacks format $B, not its format 8, for a bus or
// address error).
void WriteRteFast(Handler &h)
{
	h.begin(MN_RTE);
	h.fast_count(16);
	h.line("static constexpr uint8_t frame_size[16] = {8, 8, 12, 0, 16, 0, 0, 60, 0, 20, 32, 92, 0, 0, 0, 0};");
	h.code.open("for (;;)");
	h.line("const uint32_t sp = m68k_areg(7);");
	h.line("const uint32_t popped_sr = %s;", h.read(1, "sp").c_str());
	PopLong(h, "target", "sp + 2");
	h.line("const uint32_t format = %s >> 12;", h.read(1, "sp + 6").c_str());
	h.code.open("if (frame_size[format] == 0)");
	h.areg_update("m68k_areg(7) = sp + 8;");
	h.exception("m68k_exception(14);");
	h.code.close();
	h.areg_update("m68k_areg(7) = sp + frame_size[format];");
	h.line("regs.sr = static_cast<uint16_t>(popped_sr);");
	h.line("m68k_apply_sr();");
	h.sr_changed();
	h.code.open("if (format == 1)");
	h.line("continue;");
	h.code.close();
	TargetTest(h);
	h.jump("target");
	h.leave();
	h.code.close();
}

// The fast tables: the same, but their own RTE from the 68010 on.
void WriteFast(Handler &h)
{
	if (h.form.mnemonic == MN_RTE && h.level >= 1)
		WriteRteFast(h);
	else
		Write(h);
}

void Write(Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_LINK: WriteLink(h); break;
	case MN_UNLK: WriteUnlk(h); break;
	case MN_RTS: WriteRts(h); break;
	case MN_RTD: WriteRtd(h); break;
	case MN_RTR: WriteRtr(h); break;
	default:
		if (h.level >= 1)
			WriteRte68010(h);
		else
			WriteRte68000(h);
		break;
	}
	h.leave();
}

// The returns change the flow.
constexpr RowOverride kRows[] = {
	{0x4E73, -1, -1, 1},
	{0x4E74, -1, -1, 1},
	{0x4E75, -1, -1, 1},
	{0x4E77, -1, -1, 1},
};

} // namespace

const Family family_frames = {"frames", Claims, Write, kRows, CLASS_68000};
const Family family_frames_fast = {"frames", Claims, WriteFast, kRows, CLASS_FAST};
