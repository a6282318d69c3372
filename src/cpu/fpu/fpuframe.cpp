// FSAVE and FRESTORE, and the FPU's reset. All FPU work is done at once on
// host doubles, so a state frame carries only what the guest can observe:
// whether the FPU has been used, whether an exception is pending and the
// pending operands, in the layout of the configured FPU.
#include <cmath>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/fpu/fpu.h"
#include "cpu/fpu/fpucommon.h"
#include "cpu/fpu/fpuformat.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "log.h"

// A guest may save and restore the FPU state in a loop: the lines about its frames are throttled.
static Log_Throttle fpu_frame_lines = {"FPU frame lines: further reports suppressed until the next reset."};

using namespace fpu_common;

namespace {

constexpr int FRAME_LONGS_MAX = 25; // the 68040 BUSY frame

struct Frame {
	uint32_t longs[FRAME_LONGS_MAX] = {};
	int count = 0;
	void add(uint32_t value) { longs[count++] = value; }
};

// The 68040's tag of an operand in extended form (bits 31-29).
uint32_t Tag(const uint32_t x[3], bool source)
{
	const uint32_t exponent = (x[0] >> 16) & 0x7FFF;
	const bool mantissa_zero = x[1] == 0 && x[2] == 0;
	if (exponent == 0)
		return mantissa_zero ? 0x20000000u : (source && regs.fpu.pending_marker < 2) ? 0xA0000000u : 0x80000000u;
	if (exponent == 0x7FFF)
		return ((x[1] & 0x7FFFFFFFu) == 0 && x[2] == 0) ? 0x40000000u : 0x60000000u;
	return (x[1] & 0x80000000u) ? 0 : 0x80000000u;
}

// The body of a 68040 UNIMP frame (revision 0x41 layout, or 0x40), after its header.
void Unimp040Body(Frame &frame, bool revision41, uint32_t cmd)
{
	const FpuState &f = regs.fpu;
	uint32_t src[3], dst[3];
	fpu_to_extended(f.pending_operand1, src);
	fpu_to_extended(f.pending_operand2, dst);
	const int kind = f.pending_kind;
	uint32_t flags = regs.pcr & 2;
	if (kind == FPU_KIND_PACKED_SOURCE || (!revision41 && kind == FPU_KIND_PACKED_DESTINATION))
		flags = 0x04000000u;
	else if (kind == FPU_KIND_PACKED_DESTINATION)
		flags = 0x00100000u;
	if (revision41) {
		const uint32_t remapped = (cmd & 0x3C3) | ((cmd >> 1) & 0x1C) | ((cmd & 4) ? 0x20 : 0);
		frame.add(remapped << 16);
		frame.add(0);
	}
	frame.add(Tag(src, true));
	frame.add(cmd << 16);
	frame.add(Tag(dst, false));
	frame.add(flags);
	if (kind == FPU_KIND_PACKED_SOURCE) {
		for (uint32_t value : {0u, 0u, f.pending_packed[0], 0u, f.pending_packed[1], f.pending_packed[2]})
			frame.add(value);
	} else {
		for (uint32_t value : {dst[0], dst[1], dst[2], src[0], src[1], src[2]})
			frame.add(value);
	}
}

// (Each kind's line is formatted only when the log lets it through.)
void Log040Frame(int size, uint32_t cmd)
{
	const FpuState &f = regs.fpu;
	if (f.pending_kind == FPU_KIND_PACKED_SOURCE) {
		Log_Throttled(fpu_frame_lines, LOG_INFO, "68040 FSAVE %d (%d), CMDREG=%04X PACKED %08x-%08x-%08x\n",
		              f.pending_kind, size, cmd, f.pending_packed[0], f.pending_packed[1], f.pending_packed[2]);
	} else if (f.pending_kind == FPU_KIND_PACKED_DESTINATION) {
		uint32_t src[3], dst[3];
		fpu_to_extended(f.pending_operand1, src);
		fpu_to_extended(f.pending_operand2, dst);
		Log_Throttled(fpu_frame_lines, LOG_INFO,
		              "68040 FSAVE %d (%d), CMDREG=%04X SRC=%e (%08x-%08x-%08x %d), DST=%e (%08x-%08x-%08x %d)\n",
		              f.pending_kind, size, cmd, f.pending_operand1, src[0], src[1], src[2],
		              static_cast<int>(Tag(src, true) >> 29), f.pending_operand2, dst[0], dst[1], dst[2],
		              static_cast<int>(Tag(dst, false) >> 29));
	} else {
		Log_Throttled(fpu_frame_lines, LOG_INFO, "68040 FSAVE %d (%d), CMDREG=%04X\n", f.pending_kind, size, cmd);
	}
}

void Build040(Frame &frame)
{
	const FpuState &f = regs.fpu;
	const uint32_t version = current_cpu_config.fpu_revision == 0x40 ? 0x40 : 0x41;
	if (f.pending_state == 0) {
		if (f.busy)
			frame.add(version << 24);
		else
			frame.add(0);
		return;
	}
	uint32_t cmd = f.pending_extension;
	if ((cmd & 0x7F) == 4)
		cmd |= 1;
	if (f.pending_state == 1) {
		const bool revision41 = version == 0x41;
		frame.add(revision41 ? 0x41300000u : 0x40280000u);
		Unimp040Body(frame, revision41, cmd);
	} else {
		frame.add(version << 24 | 0x600000u);
		for (int i = 0; i < 9; i++)
			frame.add(0);
		frame.add(f.fpiar);
		frame.add(0);
		frame.add(0);
		Unimp040Body(frame, true, cmd);
	}
	Log040Frame(frame.count * 4, cmd);
}

void BuildFrame(Frame &frame)
{
	const FpuState &f = regs.fpu;
	switch (FpuModel()) {
	case 68881:
	case 68882:
		if (!f.busy) {
			frame.add(0);
		} else {
			// IDLE: the header, then the body's longs ending with 0x70000000.
			const bool is_68882 = FpuModel() == 68882;
			frame.add(is_68882 ? 0x1F380000u : 0x1F180000u);
			const int body = is_68882 ? 14 : 6;
			for (int i = 1; i < body; i++)
				frame.add(0);
			frame.add(0x70000000u);
		}
		break;
	case 68040: Build040(frame); break;
	default:
		if (f.pending_state >= 2) {
			uint32_t x[3];
			fpu_to_extended(f.pending_operand1, x);
			Log_Throttled(fpu_frame_lines, LOG_INFO, "68060 FSAVE EXCP %e\n", f.pending_operand1);
			frame.add((x[0] & 0xFFFF0000u) | 0xE000u);
			frame.add(x[1]);
			frame.add(x[2]);
		} else {
			frame.add(f.busy ? 0x6000u : 0);
			frame.add(0);
			frame.add(0);
		}
		break;
	}
}

// The address of FSAVE and FRESTORE, or false after the exception taken
// for a mode the instructions do not have, or for an absent FPU. For (An)+
// and -(An) the address is An; the caller moves An by the frame.
bool FrameAddress(uint32_t opcode, uint32_t instruction, uint32_t *address)
{
	regs.fpu.exception_taken = 0;
	if (NoFpuModel()) {
		fpu_absent_exception(opcode, 0, 0, instruction);
		return false;
	}
	const int mode = static_cast<int>((opcode >> 3) & 7);
	const int reg = static_cast<int>(opcode & 7);
	bool immediate = false;
	if (mode == 3 || mode == 4) {
		*address = m68k_areg(reg);
	} else if (mode <= 1 || !OperandAddress(opcode, 0, address, &immediate) || immediate) {
		if (Present())
			UnknownInstruction(opcode, instruction);
		else
			fpu_absent_exception(opcode, 0, 0, instruction);
		return false;
	}
	if (!Present()) {
		fpu_absent_exception(opcode, 0, *address, instruction);
		return false;
	}
	return true;
}

// FPU reset through a NULL frame: the unit as after power-up, FP0-FP7 NaNs.
void ResetByNullFrame()
{
	FpuState &f = regs.fpu;
	f.busy = 0;
	f.pending_state = 0;
	f.fpcr = f.fpsr = f.fpiar = f.status_bits = 0;
	f.last_result = 0.0;
	for (double &r : f.fp_regs)
		r = fpu_from_double_bits(0x7FFFFFFFu, 0xFFFFFFFFu);
}

} // namespace

void fpu_execute_save(uint32_t opcode)
{
	const uint32_t instruction = m68k_getpc() - 2;
	uint32_t address = 0;
	if (!FrameAddress(opcode, instruction, &address))
		return;
	Frame frame;
	BuildFrame(frame);
	const uint32_t bytes = 4u * static_cast<uint32_t>(frame.count);
	const int mode = static_cast<int>((opcode >> 3) & 7);
	if (mode == 4)
		address -= bytes;
	for (int i = 0; i < frame.count; i++)
		x_put_long(address + 4u * static_cast<uint32_t>(i), frame.longs[i]);
	if (mode == 3)
		m68k_areg(static_cast<int>(opcode & 7)) = address + bytes;
	else if (mode == 4)
		m68k_areg(static_cast<int>(opcode & 7)) = address;
	regs.fpu.pending_state = 0;
}

void fpu_execute_restore(uint32_t opcode)
{
	FpuState &f = regs.fpu;
	const uint32_t instruction = m68k_getpc() - 2;
	uint32_t address = 0;
	if (!FrameAddress(opcode, instruction, &address))
		return;
	f.fpiar = instruction;
	const int mode = static_cast<int>((opcode >> 3) & 7);
	uint32_t frame_bytes;
	if (FpuModel() == 68060) {
		// Three longs; -(An) reads them downwards from An - 4.
		uint32_t longs[3];
		for (uint32_t i = 0; i < 3; i++)
			longs[i] = x_get_long(mode == 4 ? address - 4 * (i + 1) : address + 4 * i);
		frame_bytes = 12;
		switch ((longs[0] >> 8) & 0xFF) {
		case 0x60:
			f.busy = 1;
			f.pending_state = 0;
			break;
		case 0xE0:
			f.pending_state = 1;
			f.pending_operand1 = fpu_from_extended(longs[0] & 0xFFFF0000u, longs[1], longs[2]);
			break;
		case 0x00: ResetByNullFrame(); break;
		default:
			Log_Throttled(fpu_frame_lines, LOG_INFO, "FRESTORE invalid frame format %X!\n", (longs[0] >> 8) & 0xFF);
			break;
		}
	} else {
		const uint32_t header = x_get_long(mode == 4 ? address - 4 : address);
		if ((header >> 24) != 0) {
			f.busy = 1;
			frame_bytes = 4 + ((header >> 16) & 0xFF);
		} else {
			ResetByNullFrame();
			frame_bytes = 4;
		}
	}
	if (mode == 3)
		m68k_areg(static_cast<int>(opcode & 7)) = address + frame_bytes;
	else if (mode == 4)
		m68k_areg(static_cast<int>(opcode & 7)) = address - frame_bytes;
}

void fpu_reset()
{
	FpuState &f = regs.fpu;
	f.fpiar = f.fpsr = f.fpcr = f.status_bits = 0;
	f.pending_state = 0;
	f.last_result = 1.0;
	fpcr_changed_hook();
}
