// A byte's line time is 10 bits of 256 cycles of the 8 MHz CPU; the data
// register is free again one bit time after the byte started. Input is
// polled every byte time and never waits: a byte is read only when the
// host file has one.
#include "io/midi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "io/acia.h"
#include "io/mfp.h"
#include "io/portfile.h"
#include "video/video.h"

MidiState MidiPort;

namespace {

constexpr uint32_t MIDI_CONTROL = 0xFFFC04, MIDI_DATA = 0xFFFC06;
constexpr uint8_t SR_RDRF = 0x01, SR_TDRE = 0x02, SR_IRQ = 0x80;

PortFile MidiOut;
PortFile MidiIn;

int ByteTime() { return 2560 << CpuClockShift; }
int BitTime() { return 256 << CpuClockShift; }
uint64_t Now() { return static_cast<uint64_t>(GlobalCpuClock); }

void Trace(const char *format, unsigned value)
{
	if (LOG_TRACE_LEVEL(TRACE_MIDI))
		fprintf(TraceFile, format, value, VblCounter, nHBL);
}

bool TransmitIrqEnabled() { return (MidiPort.cr & 0x60) == 0x20; }

void SetIrq(bool irq)
{
	if (irq == ((MidiPort.sr & SR_IRQ) != 0))
		return;
	Trace("midi update irq irq_new=%d VBL=%d HBL=%d\n", irq);
	MidiPort.sr = static_cast<uint8_t>(irq ? MidiPort.sr | SR_IRQ : MidiPort.sr & ~SR_IRQ);
	MFP_SetGpipLine(4, irq ? 0 : 1); // active low
}

void RefreshTdre()
{
	if (!(MidiPort.sr & SR_TDRE) && Now() > MidiPort.TxEmptyTime) {
		MidiPort.sr |= SR_TDRE;
		MIDI_UpdateIrq();
	}
}

void CloseFiles()
{
	MidiOut.Close("MIDI output");
	MidiIn.Close();
}

// Opens one direction; false when the file the user named cannot be used,
// which switches MIDI off. A missing default device leaves only its own
// direction off.
bool OpenDirection(PortFile &file, const char *name, bool output)
{
	if (!name[0])
		return true;
	const char *what = output ? "MIDI output" : "MIDI input";
	const PortOpen result = output ? file.OpenOutput(name, MIDI_DEFAULT_DEVICE, what, false)
	                               : file.OpenInput(name, MIDI_DEFAULT_DEVICE, what);
	if (result == PortOpen::Failed) {
		Log_AlertDlg(LOG_ERROR, output ? "MIDI output file open failed. MIDI support disabled."
		                               : "MIDI input file open failed. MIDI support disabled.");
		if (output)
			PortFile_NoteLost(what, name);
		Config.Midi.bEnableMidi = false;
		return false;
	}
	if (result == PortOpen::Opened && LOG_TRACE_LEVEL(TRACE_MIDI))
		fprintf(TraceFile, output ? "MIDI: Opened file '%s' for output\n" : "MIDI: Opened file '%s' for input\n",
		        name);
	return true;
}

uint8_t &RegisterByte(uint32_t address) { return AtariMemory[address]; }

} // namespace

void MIDI_Init()
{
	if (!Config.Midi.bEnableMidi)
		return;
	if (OpenDirection(MidiOut, Config.Midi.sMidiOutFileName, true))
		OpenDirection(MidiIn, Config.Midi.sMidiInFileName, false);
}

void MIDI_UnInit()
{
	CloseFiles();
	CycInt_RemovePending(CYCINT_ID_MIDI);
}

void MIDI_Reset()
{
	MidiPort.cr = 0;
	MidiPort.sr = SR_TDRE;
	MidiPort.rdr = 1;
	MidiPort.TxEmptyTime = 0;
	MidiPort.TxLineFreeTime = 0;
	CycInt_AddRelative(ByteTime(), CYCINT_CYCLES_CPU, CYCINT_ID_MIDI);
}

void MIDI_UpdateIrq()
{
	const bool irq = ((MidiPort.cr & 0x80) && (MidiPort.sr & SR_RDRF)) ||
		(TransmitIrqEnabled() && (MidiPort.sr & SR_TDRE));
	SetIrq(irq);
}

void MIDI_ReadStatus()
{
	ACIA_WaitEClock();
	RefreshTdre();
	Trace("midi read fffc04 sr=0x%02x VBL=%d HBL=%d\n", MidiPort.sr);
	RegisterByte(MIDI_CONTROL) = MidiPort.sr;
}

void MIDI_WriteControl()
{
	ACIA_WaitEClock();
	const uint8_t value = RegisterByte(MIDI_CONTROL);
	Trace("midi write fffc04 cr=0x%02x VBL=%d HBL=%d\n", value);
	if ((value & 0x03) == 0x03) {
		// Master reset, as on the keyboard ACIA: the receiver drops a byte
		// still unread, the transmitter goes idle, and the interrupt output
		// is released. TOS resets the port this way before it enables the
		// ACIA interrupt, so a byte that came in before is not left holding
		// the shared GPIP 4 line low (which would hide every later edge,
		// the keyboard's too).
		if (LOG_TRACE_LEVEL(TRACE_MIDI))
			fprintf(TraceFile, "midi master reset VBL=%d HBL=%d\n", VblCounter, nHBL);
		MidiPort.sr = SR_TDRE;
		MidiPort.TxEmptyTime = MidiPort.TxLineFreeTime = Now();
		MFP_SetGpipLine(4, 1);
	}
	MidiPort.cr = value;
	MIDI_UpdateIrq();
}

void MIDI_ReadData()
{
	ACIA_WaitEClock();
	Trace("midi read fffc06 rdr=0x%02x VBL=%d HBL=%d\n", MidiPort.rdr);
	RegisterByte(MIDI_DATA) = MidiPort.rdr;
	MidiPort.sr &= ~SR_RDRF;
	SetIrq(TransmitIrqEnabled() && (MidiPort.sr & SR_TDRE));
}

void MIDI_WriteData()
{
	ACIA_WaitEClock();
	const uint8_t byte = RegisterByte(MIDI_DATA);
	const uint64_t start = Now() > MidiPort.TxLineFreeTime ? Now() : MidiPort.TxLineFreeTime;
	MidiPort.TxLineFreeTime = start + static_cast<uint64_t>(ByteTime());
	MidiPort.TxEmptyTime = start + static_cast<uint64_t>(BitTime());
	Trace("midi write fffc06 tdr=0x%02x VBL=%d HBL=%d\n", byte);
	MidiPort.sr &= ~SR_TDRE;
	SetIrq((MidiPort.cr & 0x80) && (MidiPort.sr & SR_RDRF));

	if (!Config.Midi.bEnableMidi || !MidiOut.IsOpen())
		return;
	if (!MidiOut.Write(byte)) {
		const int error = errno;
		if (LOG_TRACE_LEVEL(TRACE_MIDI))
			fprintf(TraceFile, "MIDI: write error -> stop MIDI\n");
		Log_AlertDlg(LOG_ERROR, "MIDI output write failed (%s). MIDI output stopped.", std::strerror(error));
		PortFile_NoteLost("MIDI output", MidiOut.Name());
		MIDI_UnInit();
	}
}

void MIDI_PollHandler()
{
	CycInt_Acknowledge();
	RefreshTdre();
	uint8_t byte;
	switch (MidiIn.InputWaiting() ? MidiIn.Read(&byte) : PortRead::Nothing) {
	case PortRead::Byte:
		if (LOG_TRACE_LEVEL(TRACE_MIDI))
			fprintf(TraceFile, "MIDI: Read character -> $%x\n", byte);
		MidiPort.rdr = byte;
		MidiPort.sr |= SR_RDRF;
		MIDI_UpdateIrq();
		break;
	case PortRead::End:
		if (LOG_TRACE_LEVEL(TRACE_MIDI))
			fprintf(TraceFile, "MIDI: read error (doesn't stop MIDI)\n");
		break;
	case PortRead::Error:
		// A device that went away: told once, not at every poll.
		Log_AlertDlg(LOG_ERROR, "MIDI input read failed (%s). MIDI input stopped.", std::strerror(errno));
		MidiIn.Close();
		break;
	case PortRead::Nothing:
		break;
	}
	CycInt_AddRelative(ByteTime(), CYCINT_CYCLES_CPU, CYCINT_ID_MIDI);
}

// cr, sr, rdr, then the two times; a status with bits the port never sets
// is refused.
void MIDI_Snapshot(bool save)
{
	uint8_t block[19] = {};
	if (save) {
		block[0] = MidiPort.cr;
		block[1] = MidiPort.sr;
		block[2] = MidiPort.rdr;
		MemorySnapShot_StoreLE(block + 3, MidiPort.TxEmptyTime, 8);
		MemorySnapShot_StoreLE(block + 11, MidiPort.TxLineFreeTime, 8);
		MemorySnapShot_Transfer(block, sizeof block);
		return;
	}
	if (!MemorySnapShot_Transfer(block, sizeof block))
		return;
	if (block[1] & ~(SR_RDRF | SR_TDRE | SR_IRQ)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	MidiPort.cr = block[0];
	MidiPort.sr = block[1];
	MidiPort.rdr = block[2];
	MidiPort.TxEmptyTime = MemorySnapShot_LoadLE(block + 3, 8);
	MidiPort.TxLineFreeTime = MemorySnapShot_LoadLE(block + 11, 8);
}
