// LINK and UNLK, which build and drop a frame on A7, and the returns RTS,
// RTD, RTR and RTE, which pop a program counter (and status) and restart the
// prefetch there. The 68000's RTE pops three words; from the 68010 on it
// reads a frame with a format word, of the formats its model stacks.
#include <algorithm>
#include <span>

#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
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

// Reads the long at `at` into `uint32_t <name>` (the 68000: high word first).
void PopLong(Handler &h, const char *name, const std::string &at) { h.read_long(name, at); }

// An odd return address leaves PC at the instruction.
void TargetTest(Handler &h) { h.odd_target("target"); }

// PC at the popped address, the stream refilled there; the 68010's RTE
// latches the level before the target's first fetch.
void Return(Handler &h, bool latch_first = false)
{
	h.jump("target");
	RefillWith with;
	with.latch_first_000 = latch_first;
	h.refill_with(with);
	h.leave();
}

// The stack long LINK pushes, as the destination of its end.
EaOperand StackLong(const char *address)
{
	EaOperand stack;
	stack.size = OPERAND_SIZE_LONG;
	stack.address = address;
	return stack;
}

// LINK An,#d16: A7 lowered by 4, An pushed there, An := that A7 and A7
// moved by the displacement; a faulting push leaves An and A7's move
// undone. The 68000 pushes (high word first) before its end fetch, the
// 68020 after it. LINK A7 pushes the decremented A7 on every model (and
// so does LINK.L).
void WriteLink(Handler &h)
{
	h.begin(MN_LINK);
	const std::string reg = h.src_reg();
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	StackTest(h, "sp", 4, true);
	h.areg_update("m68k_areg(7) = sp;");
	h.offset(4);
	h.line("const uint32_t value = m68k_areg(%s);", reg.c_str());
	h.take_word("displacement");
	const EaOperand stack = StackLong("sp");
	OperationEnd end;
	end.write = &stack;
	end.value = "value";
	end.long_high_first_000 = true;
	end.write_before_fetch_000 = true;
	end.result_after_write = true;
	end.result = [&h, reg] {
		h.line("m68k_areg(%s) = sp;", reg.c_str());
		h.areg_update("m68k_areg(7) = sp + sem_sext16(displacement);");
	};
	Operand_Finish(h, end);
}

// UNLK An: A7 := An, the long there popped into An (UNLK A7 leaves A7 the
// long popped), An written once the next instruction's first word is in.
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
	OperationEnd end;
	end.result = [&h, reg] { h.line("m68k_areg(%s) = value;", reg.c_str()); };
	Operand_Finish(h, end);
}

// RTS does not test A7: its reads at an odd A7 go to the bus as they are. A
// bus error on them reports the address after the RTS. An odd return
// address faults with A7 popped.
void WriteRts(Handler &h)
{
	h.begin(MN_RTS);
	h.line("const uint32_t sp = m68k_areg(7);");
	h.offset(2);
	h.seq()->read_stack_long(h, "target", "sp");
	h.areg_update("m68k_areg(7) = sp + 4;");
	TargetTest(h);
	Return(h);
}

// RTD #d16: the return address popped, A7 moved by the displacement too,
// also when the address is odd. A table whose instructions restart after a
// fault reads the displacement first, before A7 moves.
void WriteRtd(Handler &h)
{
	h.begin(MN_RTD);
	const bool displacement_first = h.be.restartable();
	if (displacement_first)
		h.take_word("displacement");
	h.line("const uint32_t sp = m68k_areg(7);");
	StackTest(h, "sp", 2, false);
	h.offset(2);
	PopLong(h, "target", "sp");
	h.areg_update("m68k_areg(7) = sp + 4;");
	if (!displacement_first)
		h.take_word("displacement");
	h.areg_update("m68k_areg(7) += sem_sext16(displacement);");
	TargetTest(h);
	Return(h);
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
	Return(h);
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
	Return(h);
}

// The frames the RTE of the 68010 and later takes back: the formats beside
// format 0 (8 bytes) with their sizes. From the 68010's bus-fault frame
// (format 8) it takes the internal state, which says where the faulted
// instruction goes on and, by its version number, whether the frame is the
// processor's own at all (m68k_frame8_return); the 68020/68030 take their frame 2
// (CHK, TRAPcc, TRAPV, the zero divide, trace), the coprocessor's
// mid-instruction frame 9 and the short and long bus-fault frames $A and
// $B, and, from a throwaway frame 1, only its SR, which selects the stack
// of the frame under it.
struct FrameSize {
	int format, bytes;
};
constexpr FrameSize frames_68010[] = {{8, 58}};
constexpr FrameSize frames_68020[] = {{2, 12}, {9, 20}, {0xA, 32}, {0xB, 92}};

// RTE from the 68010 on: SR, PC and the format word read at A7; a
// throwaway frame's SR applied and the frame under it read; A7 past the
// frame; any other format is a format error with SR unchanged and the
// frame left on the stack, as the processor leaves it, so the format
// error's own frame stands below it. The popped SR is in force before the
// PC is tested. A bus error on its reads reports the address after the
// RTE.
void WriteRteFrames(Handler &h)
{
	const bool throwaway = h.level >= 2;
	const std::span<const FrameSize> frames =
		throwaway ? std::span<const FrameSize>(frames_68020) : std::span<const FrameSize>(frames_68010);
	h.begin(MN_RTE);
	// One frame's reads, SR, PC and format word; a throwaway frame's repeat them.
	h.fixed_count(CLASS_68020, 16);
	const char *kind = throwaway ? "uint32_t" : "const uint32_t"; // read again under a throwaway frame
	h.line("%s sp = m68k_areg(7);", kind);
	h.offset(2);
	h.line("%s popped_sr = %s;", kind, h.read(1, "sp").c_str());
	PopLong(h, "target", "sp + 2");
	h.line("%s format = %s >> 12;", kind, h.read(1, "sp + 6").c_str());
	if (throwaway) {
		h.code.open("while (format == 1)");
		h.areg_update("m68k_areg(7) = sp + 8;");
		h.line("regs.sr = static_cast<uint16_t>(popped_sr);");
		h.line("m68k_apply_sr();");
		h.sr_changed();
		h.line("sp = m68k_areg(7);");
		h.line("popped_sr = %s;", h.read(1, "sp").c_str());
		PopLong(h, "frame_target", "sp + 2");
		h.line("target = frame_target;");
		h.line("format = %s >> 12;", h.read(1, "sp + 6").c_str());
		h.code.close();
	}
	for (const FrameSize &frame : frames) {
		h.code.open("if (format == %d)", frame.format);
		if (frame.format >= 0xA)
			h.seq()->frame_return(h, "sp", std::to_string(frame.format).c_str());
		if (frame.format == 8) {
			h.code.open("if (!m68k_frame8_return(sp, target))");
			h.exception("m68k_exception(14);");
			h.code.close();
		}
		h.areg_update("m68k_areg(7) = sp + %d;", frame.bytes);
		h.code.otherwise();
	}
	h.code.open("if (format != 0)");
	h.exception("m68k_exception(14);");
	h.code.close();
	h.areg_update("m68k_areg(7) = sp + 8;");
	for (size_t i = 0; i < frames.size(); i++)
		h.code.close();
	h.line("regs.sr = static_cast<uint16_t>(popped_sr);");
	h.line("m68k_apply_sr();");
	h.sr_changed();
	TargetTest(h);
	Return(h, true);
}

// The fast tables' RTE from the 68010 on: every frame the fast mode's
// exception sequences stack is taken back whole (of the 68010's bus-fault
// frame, format 8, also where its instruction goes on; of the others
// nothing beyond SR and PC is used); a throwaway frame (format 1) is
// dropped and the frame under it, on the stack its SR selects, read next;
// any other format, and a 68010 format 8 frame of another version, is a
// format error with the frame left on the stack and SR unchanged, as the
// other tables take it. One handler serves the 68010
// to the 68060: the 68010 takes formats 0 and 8 only, the later models
// also the 68040's formats 4 and 7 on a 68020 or 68030, which never stacks
// them.
void WriteRteFast(Handler &h)
{
	h.begin(MN_RTE);
	h.fixed_count(CLASS_FAST, 16);
	h.line("static constexpr uint8_t frame_size[16] = {8, 8, 12, 0, 16, 0, 0, 60, 0, 20, 32, 92, 0, 0, 0, 0};");
	// Only a table that serves the 68010 takes its formats apart (the
	// 68040/68060 cache and MMU tables never run one).
	const std::vector<int> levels = h.be.levels();
	const bool serves_68010 = std::find(levels.begin(), levels.end(), 1) != levels.end();
	const char *sizes = serves_68010 ? "sizes" : "frame_size";
	if (serves_68010) {
		h.line("static constexpr uint8_t frame_size_68010[16] = {8, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 0, 0, 0, 0};");
		h.line("const uint8_t *const sizes = current_cpu_config.cpu_model == 68010 ? frame_size_68010 : frame_size;");
	}
	h.code.open("for (;;)");
	h.line("const uint32_t sp = m68k_areg(7);");
	h.line("const uint32_t popped_sr = %s;", h.read(1, "sp").c_str());
	PopLong(h, "target", "sp + 2");
	h.line("const uint32_t format = %s >> 12;", h.read(1, "sp + 6").c_str());
	h.seq()->frame_return(h, "sp", "format");
	// The 68010's format 8 frame of another version is a format error too.
	h.code.open("if (%s[format] == 0%s)", sizes,
	            serves_68010 ? " || (format == 8 && !m68k_frame8_return(sp, target))" : "");
	h.exception("m68k_exception(14);");
	h.code.close();
	h.areg_update("m68k_areg(7) = sp + %s[format];", sizes);
	h.line("regs.sr = static_cast<uint16_t>(popped_sr);");
	h.line("m68k_apply_sr();");
	h.sr_changed();
	h.code.open("if (format == 1)");
	h.line("continue;");
	h.code.close();
	TargetTest(h);
	h.jump("target");
	h.leave();
	h.close_endless_loop();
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
			WriteRteFrames(h);
		else
			WriteRte68000(h);
		break;
	}
}

// The returns change the flow.
constexpr RowOverride kRows[] = {
	{0x4E73, -1, -1, 1},
	{0x4E74, -1, -1, 1},
	{0x4E75, -1, -1, 1},
	{0x4E77, -1, -1, 1},
};

} // namespace

const Family family_frames = {"frames", Claims, Write, kRows, CLASS_68000 | CLASS_68020};
const Family family_frames_fast = {"frames_fast", Claims, WriteFast, kRows, CLASS_FAST};
