// YM2149 register interface and ports. Sound registers are handed to the
// synthesis after the sound has been brought up to the current cycle, so a
// write takes effect at the sample it belongs to.
#include "sound/psg.h"

#include "configuration.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "io/joy.h"
#include "io/mfp.h"
#include "dsp/dsp.h"
#include "io/printer.h"
#include "sound/sound.h"
#include "storage/fdc.h"
#include "video/video.h"
#include "video/statusbar.h"

// The guest writes the PSG's port as often as it likes: the lines about it are throttled.
static Log_Throttle psg_lines = {"PSG port lines: further reports suppressed until the next reset."};

PsgState Psg;

namespace {

constexpr int PSG_REGS = 16;
constexpr int PORT_A = 14;
constexpr int PORT_B = 15;

// Bits each register keeps.
constexpr uint8_t PsgRegisterMasks[PSG_REGS] = {
	0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF,
};

// The chip sits behind wait states: 4 cycles at an instruction's first
// access. A MOVEM spreads its accesses over the bus, paying 4 more at every
// fourth access after the first; any other instruction pays once.
void AddWaitStates()
{
	const uint64_t clock = static_cast<uint64_t>(GlobalCpuClock);
	if (clock != Psg.last_access_clock) {
		M68000_AddCpuCycles(4);
		Psg.access_count = 0;
		Psg.last_access_clock = clock;
	} else if (current_mnemonic == MN_MVMEL || current_mnemonic == MN_MVMLE) {
		if (++Psg.access_count % 4 == 0)
			M68000_AddCpuCycles(4);
	}
}

bool IsByteAccess() { return IoMemAccessSize == 1; }
// A wider access's odd byte comes in the bus cycle of its even neighbour,
// which paid that cycle's wait.
bool BeginsBusCycle() { return IoAccessCurrentAddress == IoAccessBaseAddress || !(IoAccessCurrentAddress & 1); }
uint8_t WrittenByte() { return AtariMemory[IoAccessCurrentAddress]; }

// Trace lines carry the beam position, the PC and the instruction's cycles.
void Trace(const char *what, uint32_t address, uint32_t value)
{
	int frame_cycles, line, line_cycle;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
	fprintf(TraceFile, "ym %s %x=0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", what, address, value,
		frame_cycles, line, line_cycle, regs.instr_pc, instr_base_cycles);
	fflush(TraceFile);
}

void TraceWrite(const char *what)
{
	if (LOG_TRACE_LEVEL(TRACE_PSG_WRITE))
		Trace(what, IoAccessCurrentAddress, WrittenByte());
}

void SelectRegister(uint8_t value)
{
	Psg.selected = value;
	if (value < PSG_REGS)
		Psg.latch = Psg.regs[value];
	if (LOG_TRACE_LEVEL(TRACE_PSG_WRITE)) {
		int frame_cycles, line, line_cycle;
		Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
		fprintf(TraceFile, "ym write reg=0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", value,
			frame_cycles, line, line_cycle, regs.instr_pc, instr_base_cycles);
		fflush(TraceFile);
	}
}

void WritePortA(uint8_t old_value, uint8_t value)
{
	const bool falcon = Config.System.nModelType == MACHINE_FALCON;
	// A falling strobe edge hands port B's byte to the printer, which
	// acknowledges on the MFP's busy line at once.
	if (Config.Printer.bEnablePrinting && Psg.strobe == PSG_PORTA_STROBE && !(value & PSG_PORTA_STROBE)) {
		PsgPorts.printer_byte(Psg.regs[PORT_B]);
		PsgPorts.raise_mfp(0, 0);
		if (falcon)
			PsgPorts.raise_mfp(1, 0);
	}
	Psg.strobe = value & PSG_PORTA_STROBE;

	PsgPorts.floppy_led(0, (value & PSG_PORTA_DRIVE_A) ? LED_STATE_OFF : LED_STATE_ON);
	PsgPorts.floppy_led(1, (value & PSG_PORTA_DRIVE_B) ? LED_STATE_OFF : LED_STATE_ON);
	PsgPorts.drive_side(old_value & 7, value & 7);

	if (falcon) {
		if (value & PSG_PORTA_DSP_RESET) {
			Log_Throttled(psg_lines, LOG_DEBUG, "Calling DSP_Reset?\n");
			if (Config.System.nDSPType == DSP_TYPE_EMU)
				PsgPorts.dsp_reset();
		}
		if (value & PSG_PORTA_IDE_RESET)
			Log_Throttled(psg_lines, LOG_DEBUG, "Falcon: Reset IDE subsystem\n");
	}
}

bool StickEnabled(int port) { return Config.Joysticks[port].nJoystickMode != JOYSTICK_DISABLED; }

// The parallel-port joysticks pull the port lines low: the fire of stick 5
// on port A bit 5 (the strobe line), the directions of stick 4 on port B's
// high half and of stick 5 on its low half.
void RefreshPortInputs()
{
	if (Psg.selected == PORT_A && StickEnabled(5)) {
		if (PsgPorts.read_stick(5) & 0x80)
			Psg.regs[PORT_A] &= static_cast<uint8_t>(~PSG_PORTA_STROBE);
		else
			Psg.regs[PORT_A] |= PSG_PORTA_STROBE;
	} else if (Psg.selected == PORT_B) {
		if (StickEnabled(4))
			Psg.regs[PORT_B] = static_cast<uint8_t>((Psg.regs[PORT_B] & 0x0F) | (~PsgPorts.read_stick(4) << 4));
		if (StickEnabled(5))
			Psg.regs[PORT_B] = static_cast<uint8_t>((Psg.regs[PORT_B] & 0xF0) | (~PsgPorts.read_stick(5) & 0x0F));
	}
}

} // namespace

const PsgPortWiring PsgMachineWiring = {
	FDC_SetDriveSide, Printer_TransferByteTo, MFP_RaiseChannel, Statusbar_SetFloppyLed, DSP_Reset, Joy_ReadPort,
};
PsgPortWiring PsgPorts = PsgMachineWiring;

/*-----------------------------------------------------------------------*/
/* Register handlers */

void PSG_ff8800_ReadByte()
{
	AddWaitStates();
	uint8_t value = 0xFF;
	if (Psg.selected < PSG_REGS) {
		// The latch is not refreshed: the new port value reads from the
		// register's next selection on.
		RefreshPortInputs();
		value = Psg.latch;
	}
	AtariMemory[IoAccessCurrentAddress] = value;
	if (LOG_TRACE_LEVEL(TRACE_PSG_READ))
		Trace("read data", IoAccessCurrentAddress, value);
}

void PSG_ff880x_ReadByte()
{
	if (BeginsBusCycle())
		AddWaitStates();
	AtariMemory[IoAccessCurrentAddress] = 0xFF;
	if (LOG_TRACE_LEVEL(TRACE_PSG_READ))
		Trace("read void", IoAccessCurrentAddress, 0xFF);
}

void PSG_ff8800_WriteByte()
{
	AddWaitStates();
	TraceWrite("write");
	SelectRegister(WrittenByte());
}

// The odd bytes answer only byte accesses; a wider access's odd byte is
// already served by its even neighbour.
void PSG_ff8801_WriteByte()
{
	if (!IsByteAccess()) {
		TraceWrite("write ignored");
		return;
	}
	AddWaitStates();
	TraceWrite("write");
	SelectRegister(WrittenByte());
}

void PSG_ff8802_WriteByte()
{
	AddWaitStates();
	TraceWrite("write");
	PSG_WriteData(WrittenByte());
}

void PSG_ff8803_WriteByte()
{
	if (!IsByteAccess()) {
		TraceWrite("write ignored");
		return;
	}
	AddWaitStates();
	TraceWrite("write");
	PSG_WriteData(WrittenByte());
}

void PSG_WriteData(uint8_t value)
{
	const int reg = Psg.selected;
	if (reg >= PSG_REGS)
		return;
	Sound_GenerateToCycle(false);

	// The latch keeps the byte as written; the register keeps its bits.
	Psg.latch = value;
	const uint8_t old_value = Psg.regs[reg];
	const uint8_t stored = value & PsgRegisterMasks[reg];
	Psg.regs[reg] = stored;
	if (LOG_TRACE_LEVEL(TRACE_PSG_WRITE)) {
		int frame_cycles, line, line_cycle;
		Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
		fprintf(TraceFile, "ym write data reg=0x%x val=0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", reg, value,
			frame_cycles, line, line_cycle, regs.instr_pc, instr_base_cycles);
		fflush(TraceFile);
	}

	if (reg < PORT_A)
		Sound_WriteYmRegister(reg, stored);
	else if (reg == PORT_A)
		WritePortA(old_value, stored);
}

/*-----------------------------------------------------------------------*/
/* Reset, snapshot, debugger */

void PSG_Reset()
{
	if (LOG_TRACE_LEVEL(TRACE_PSG_WRITE)) {
		int frame_cycles, line, line_cycle;
		Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
		fprintf(TraceFile, "ym reset video_cyc=%d %d@%d pc=%x instr_cycle %d\n",
			frame_cycles, line, line_cycle, regs.instr_pc, instr_base_cycles);
		fflush(TraceFile);
	}
	for (int r = 0; r < PSG_REGS; r++)
		Psg.regs[r] = 0;
	Psg.regs[PORT_A] = 0xFF; // every port A line high: no drive selected
	Psg.selected = 0;
	Psg.latch = 0;
	for (int r = 0; r < PORT_A; r++)
		Sound_WriteYmRegister(r, 0);
	// The strobe counts as low until port A is written: TOS's first write
	// of port A at boot clears bit 5, and that must not print a byte.
	Psg.strobe = 0;
}

void PSG_MemorySnapShot_Capture(bool save)
{
	uint8_t block[1 + 1 + PSG_REGS + 4] = {};
	if (save) {
		block[0] = Psg.selected;
		block[1] = Psg.latch;
		for (int r = 0; r < PSG_REGS; r++)
			block[2 + r] = Psg.regs[r];
		MemorySnapShot_StoreLE(block + 2 + PSG_REGS, Psg.strobe, 4);
		MemorySnapShot_Transfer(block, sizeof(block));
		return;
	}
	if (!MemorySnapShot_Transfer(block, sizeof(block)))
		return;
	const uint32_t strobe = static_cast<uint32_t>(MemorySnapShot_LoadLE(block + 2 + PSG_REGS, 4));
	if (strobe != 0 && strobe != PSG_PORTA_STROBE) {
		MemorySnapShot_MarkFailed();
		return;
	}
	Psg.selected = block[0];
	Psg.latch = block[1];
	for (int r = 0; r < PSG_REGS; r++)
		Psg.regs[r] = block[2 + r] & PsgRegisterMasks[r];
	Psg.strobe = strobe;
}

void PSG_Info(FILE *out)
{
	for (int r = 0; r < PSG_REGS; r++)
		fprintf(out, "Reg $%02X : $%02X\n", r, Psg.regs[r]);
}
