// The disk DMA chip, the WD1772 floppy controller and the drives' timing.
//
// The DMA chip multiplexes 0xFF8604 between the controller's registers, its
// own sector count and the ACSI port, moves disk data through a 16-byte FIFO
// (RAM is touched once per 16 bytes) and merges the floppy and hard-disk
// interrupts into one latch on MFP GPIP line 5.
//
// Every controller command is a state machine run by one scheduler event
// (slot CYCINT_ID_FDC): a state does its work and names the next state and
// the FDC cycles until it runs; a delay of 0 runs it in the same event. Data
// commands prepare a whole sector or track in the track buffer in one state
// and then hand it out one byte per event, one byte time apart, as the disk
// turns under the head.
#include "storage/fdc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "str.h"
#include "cpu/m68k.h"
#include "host/hostrandom.h"
#include "io/mfp.h"
#include "storage/floppy.h"
#include "storage/hdc.h"
#include "storage/ipf.h"
#include "storage/stx.h"
#include "video/statusbar.h"
#include "video/video.h"

// The guest's floppy commands may fail the same way again and again: their lines are throttled.
static Log_Throttle fdc_lines = {"FDC lines: further reports suppressed until the next reset."};

FdcDmaRecord FdcDma;
FdcStateRecord FdcState;
FdcDriveRecord FdcDriveState[2];
FdcTrackBufferRecord FdcTrackBuffer;
// Optional listener, null by default; DriveIrqLine calls it with the same level it has just put on
// the MFP line.
void (*FDC_IrqLineHook)(int level) = nullptr;

namespace {

constexpr double FDC_NOMINAL_CLOCK = 8021247.0; // the clock the delays are written for
// In thousandths of a revolution per minute: 300000 stands for 300 turns a minute, and divided by
// 60 it gives 5000, which is 5 turns a second times 1000.
constexpr int FDC_RPM_STANDARD = 300000;
constexpr int FDC_INDEX_SIGNAL_CYCLES = 29680;    // index signal high for ~3.7 ms after the pulse
constexpr int FDC_DELAY_SPINUP_POLL = 500;
constexpr int FDC_DELAY_NO_INDEX_POLL = 50000;
constexpr int FDC_DELAY_HEAD_SETTLE = 120000;     // 15 ms of V and E
constexpr int FDC_DELAY_TYPE_I_START = 720;
constexpr int FDC_DELAY_TYPE_II_III_START = 8;
constexpr int FDC_DELAY_FORCE_INT = 800;
constexpr int FDC_DELAY_COMPLETE = 8;
constexpr int FDC_INDEX_PULSES_SPINUP = 5;        // the command goes on at the sixth pulse
constexpr int FDC_INDEX_PULSES_SEARCH = 4;        // record not found at the fifth pulse
constexpr int FDC_INDEX_PULSES_MOTOR_OFF = 8;     // motor off at the ninth pulse
constexpr int FDC_SECTOR_ID_FIRST = 72;           // byte of sector 1's ID after the index
// The parts as BuildTrack lays them down: 12 zeros, 10 bytes of sync, ID and CRC, 22 gap bytes, 12
// zeros, 4 sync and mark bytes, 512 data bytes, 2 CRC bytes and 40 gap bytes make 614.
constexpr int FDC_SECTOR_BLOCK_BYTES = 614;       // gap, sync, ID, gap, sync, data, CRC, gap
// Returned by a command's state function for a state number it does not have. Real delays are 0 or
// more, so FDC_UpdateEvent can tell the two apart.
constexpr int FDC_STATE_MISMATCH = -1;

// Step rates r1r0: 6, 12, 2, 3 ms
constexpr int FdcStepRateMs[4] = {6, 12, 2, 3};

bool IsFalcon() { return Config.System.nModelType == MACHINE_FALCON; }
bool IsStFamily() { return Config.System.nModelType <= MACHINE_MEGA_STE; }

// A machine clock of 0 falls back to the nominal one, which also keeps the divisions by this value
// valid.
double FdcClock() { return MachineClocks.FdcClock ? MachineClocks.FdcClock : FDC_NOMINAL_CLOCK; }

// ---------------------------------------------------------------------------
// Trace lines

__attribute__((cold, noinline)) void TraceV(const char *format, va_list args, bool beam)
{
	if (!TraceFile)
		return;
	vfprintf(TraceFile, format, args);
	if (beam) {
		int frame_cycles, line, line_cycle;
		Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
		fprintf(TraceFile, " VBL=%d video_cyc=%d %d@%d pc=%x\n", VblCounter, frame_cycles, line_cycle, line,
		        m68k_getpc());
	}
	fflush(TraceFile);
}

// A line that ends with the beam position and the PC; `format` omits that end.
__attribute__((format(printf, 1, 2))) inline void TraceBeam(const char *format, ...)
{
	// The level is tested before the argument list is opened, so a disabled trace formats nothing.
	// The caller's arguments are still evaluated, which is why costly ones are guarded at the
	// call.
	if (!LOG_TRACE_LEVEL(TRACE_FDC))
		return;
	va_list args;
	va_start(args, format);
	TraceV(format, args, true);
	va_end(args);
}

__attribute__((format(printf, 1, 2))) inline void Trace(const char *format, ...)
{
	if (!LOG_TRACE_LEVEL(TRACE_FDC))
		return;
	va_list args;
	va_start(args, format);
	TraceV(format, args, false);
	va_end(args);
}

// ---------------------------------------------------------------------------
// Small helpers

int SelectedDrive() { return FdcState.DriveSelSignal; }
// DriveSelSignal is -1 while no drive is selected, so this test must come before it is used as an
// index into FdcDriveState.
bool DriveSelected() { return FdcState.DriveSelSignal >= 0 && FdcState.DriveSelSignal < 2; }
bool DriveSelectedAndEnabled() { return DriveSelected() && FdcDriveState[SelectedDrive()].Enabled; }
bool DriveReady()
{
	return DriveSelectedAndEnabled() && FdcDriveState[SelectedDrive()].DiskInserted;
}

// A factor of 1, 2 or 4 for double, high and extra-high density; with no drive selected it is 1,
// so divisions by it stay valid.
int Density() { return DriveSelected() ? FdcDriveState[SelectedDrive()].Density : 1; }
// FDC cycles per byte: 256 at double density, 128 at high, 64 at extra-high. Delays written as n *
// 256 / Density() therefore mean n byte times.
int ByteTime() { return 256 / Density(); }
int HeadTrack() { return DriveSelected() ? FdcDriveState[SelectedDrive()].HeadTrack : -1; }

bool ImageLoaded(int drive)
{
	// The range is tested first, so callers may pass SelectedDrive() without checking for -1.
	return drive >= 0 && drive < MAX_FLOPPYDRIVES && EmulationDrives[drive].bDiskInserted &&
	       EmulationDrives[drive].pBuffer;
}

// An STX track image answers the commands through the STX layer.
bool IsStx(int drive) { return ImageLoaded(drive) && EmulationDrives[drive].ImageType == FLOPPY_IMAGE_TYPE_STX; }

struct ImageGeometry {
	int sectors_per_track = 0;
	int sides = 0;
	int tracks = 0;
};

// All fields stay 0 when no image is loaded or no geometry is found; callers take 0 tracks or
// sectors as nothing to read. An image of 737280 bytes with 9 sectors and 2 sides gives 1440 / 9 /
// 2 = 80 tracks. A partial last track is dropped by the division.
ImageGeometry GeometryOf(int drive)
{
	ImageGeometry g;
	if (!ImageLoaded(drive))
		return g;
	const FloppyDriveImage &image = EmulationDrives[drive];
	uint16_t spt = 0, sides = 0;
	Floppy_GuessGeometry(image.pBuffer, image.nImageBytes, &spt, &sides);
	g.sectors_per_track = spt;
	g.sides = sides;
	if (spt && sides)
		g.tracks = image.nImageBytes / NUMBYTESPERSECTOR / spt / sides;
	return g;
}

// High density from 18 sectors a track, extra-high from 36, else double;
// but a track holds only the sectors whose ID field starts inside it (11 at
// double density, 21 at high), so an image with more sectors than that takes
// the density that holds them all: otherwise its last sectors are never found.
int DensityHolding(int sectors_per_track)
{
	// The sector count gives a first guess, which doubles while the last ID field would start
	// beyond the track. With 12 sectors the last ID starts at byte 72 + 614 * 11 = 6826, too far
	// for double density, so the result is 2.
	int density = sectors_per_track >= 36 ? 4 : sectors_per_track >= 18 ? 2 : 1;
	while (density < 4 && FDC_SECTOR_ID_FIRST + FDC_SECTOR_BLOCK_BYTES * (sectors_per_track - 1) >=
	                          FDC_TRACK_BYTES_STANDARD * density)
		density *= 2;
	return density;
}

// Status register changes light the drive's lamp accordingly.
void SetStatus(uint8_t clear, uint8_t set)
{
	// Bits are cleared before others are set, so a bit named in both ends up set, and a clear mask
	// of 0xFF replaces the whole register.
	FdcState.STR = static_cast<uint8_t>((FdcState.STR & ~clear) | set);
	FDC_RefreshDriveLed(FdcState.STR);
}

uint64_t RevolutionFdcCycles(int drive)
{
	if (IsStx(drive))
		return static_cast<uint64_t>(
		    FDC_RevolutionCycles_STX(drive, FdcDriveState[drive].HeadTrack, FdcState.Side));
	// The speed is turned into thousandths of a revolution per second, with 1 as the least
	// divisor. At 300000 and the nominal clock the result is 8021247 * 1000 / 5000 = 1604249
	// cycles.
	const uint64_t rpm = static_cast<uint64_t>(FdcDriveState[drive].RPM);
	uint64_t cycles = static_cast<uint64_t>(FdcClock()) * 1000 / (rpm / 60 ? rpm / 60 : 1);
	if (IsFalcon())
		cycles /= 2;
	return cycles;
}

uint64_t RevolutionCpuCycles(int drive)
{
	// Takes back the Falcon's halving, rescales from the real FDC clock to the nominal one and
	// then shifts up to the current CPU speed. FDC_IndexPosition makes the same conversion the
	// other way, and the two have to agree or the position would drift against the index pulses.
	uint64_t fdc = RevolutionFdcCycles(drive);
	if (IsFalcon())
		fdc *= 2;
	return static_cast<uint64_t>(std::rint(static_cast<double>(fdc) * FDC_NOMINAL_CLOCK / FdcClock()))
	       << CpuClockShift;
}

// The drive's last index pulse lies 0 to 32767 CPU cycles in the past.
void StartIndexTiming(int drive)
{
	const uint64_t revolution = RevolutionCpuCycles(drive);
	const uint64_t r = HostRandom_Below(32768);
	// The random offset is reduced to less than one revolution, so no index pulse is already due
	// when timing starts.
	uint64_t t = static_cast<uint64_t>(GlobalCpuClock) - (revolution ? r % revolution : 0);
	// Time 0 means that the drive has no index timing, so a real time of 0 is moved to 1.
	if (t == 0)
		t = 1;
	FdcDriveState[drive].IndexPulse_Time = t;
	if (LOG_TRACE_LEVEL(TRACE_FDC))
		Trace("fdc init index drive=%d side=%d counter=%d ip_time=%llu VBL=%d HBL=%d\n", drive, FdcState.Side,
		      FdcState.IndexPulse_Counter, static_cast<unsigned long long>(t), VblCounter, nHBL);
}

// FDC cycles to CPU cycles: the fast-floppy setting shortens the command
// delays, the Falcon's controller runs on a doubled clock.
int FdcCyclesToCpu(int fdc_cycles)
{
	// The setting divides delays above 10 cycles, so a byte time of 256 becomes 25 while the
	// 8-cycle completion delay keeps its length. The division comes before the Falcon doubling, so
	// the limit of 10 applies to the delay as the state tables write it.
	int d = fdc_cycles;
	if (d > 10 && Config.DiskImage.FastFloppy)
		d /= 10;
	if (IsFalcon())
		d *= 2;
	return static_cast<int>(std::rint(d * FDC_NOMINAL_CLOCK / FdcClock())) << CpuClockShift;
}

// The offset is the lateness of the event being served, so a chain of events does not gather
// delay; a command started by a register write passes 0.
void ScheduleEvent(int fdc_cycles, int offset)
{
	CycInt_AddRelativeWithOffset(FdcCyclesToCpu(fdc_cycles), CYCINT_CYCLES_CPU, CYCINT_ID_FDC, offset);
}

// State transitions of the command tables
int Next(int state, int delay)
{
	// Stores the state and passes the delay through, so that a state can set both in its return
	// statement. A state that returns a bare delay runs again as itself.
	FdcState.CommandState = state;
	return delay;
}

// ---------------------------------------------------------------------------
// DMA

void DmaReset()
{
	// Drops the bytes waiting in the FIFO and sets the sector count to 0. Until the guest writes a
	// new count, pushed bytes are discarded with the error status. Mode and status are left alone.
	TraceBeam("fdc reset dma");
	FdcDma.FifoSize = 0;
	FdcDma.BytesInSector = NUMBYTESPERSECTOR;
	FdcDma.SectorCount = 0;
	FdcDma.Reserved[0] = FdcDma.Reserved[1] = 0;
	FdcDma.BytesToTransfer = 0;
}

// A direct reference into the I/O image, without the register handlers, so storing through it has
// no side effect.
uint8_t &IoByte(uint32_t address) { return AtariMemory[address]; }

// GPIP line 5 of the MFP: low while the latch holds a request.
void DriveIrqLine(int level)
{
	MFP_SetGpipLine(5, level);
	if (FDC_IrqLineHook)
		FDC_IrqLineHook(level);
}

// ---------------------------------------------------------------------------
// WD1772 registers

void WriteCommand(uint8_t command);

void WriteRegister(int reg, uint8_t byte)
{
	// Brings the index counter and index time up to date before the access, so that a command or
	// status read works with the current disk position.
	FDC_UpdateIndexPulse();
	const bool busy = FdcState.STR & FDC_STR_BUSY;
	switch (reg) {
	case 0:
		WriteCommand(byte);
		break;
	case 1:
		TraceBeam("fdc write 8604 track=0x%x", byte);
		// A write while busy is traced but still takes effect: the running command reads TR, SR
		// and DR from these same fields.
		if (busy)
			TraceBeam("fdc write 8604 fdc busy, track=0x%x may be ignored", byte);
		FdcState.TR = byte;
		break;
	case 2:
		TraceBeam("fdc write 8604 sector=0x%x", byte);
		if (busy)
			TraceBeam("fdc write 8604 fdc busy, sector=0x%x may be ignored", byte);
		FdcState.SR = byte;
		break;
	default:
		TraceBeam("fdc write 8604 data=0x%x", byte);
		FdcState.DR = byte;
		break;
	}
}

void AcknowledgeIrq()
{
	// A forced interrupt without I3 (0x08) is dropped here first, because FDC_ClearIrq refuses to
	// release the line while the forced bit is set. With I3 still in the condition the line stays
	// low after a status read.
	if ((FdcState.IRQ_Signal & FDC_IRQ_SOURCE_FORCED) && !(FdcState.InterruptCond & 0x08))
		FdcState.IRQ_Signal &= ~FDC_IRQ_SOURCE_FORCED;
	FDC_ClearIrq();
}

uint8_t ReadStatus()
{
	if (FdcState.StatusTypeI) {
		uint8_t str = FdcState.STR;
		if (!DriveSelectedAndEnabled()) {
			str &= ~(FDC_STR_INDEX | FDC_STR_TRACK0 | FDC_STR_WPRT);
		} else {
			const int drive = SelectedDrive();
			str = FdcDriveState[drive].HeadTrack == 0 ? (str | FDC_STR_TRACK0) : (str & ~FDC_STR_TRACK0);
			const int pos = FDC_IndexPosition(nullptr);
			// The index bit is high for the first 29680 cycles after the pulse; a position of -1,
			// with no index timing, gives a low bit.
			str = (pos >= 0 && pos < FDC_INDEX_SIGNAL_CYCLES) ? (str | FDC_STR_INDEX) : (str & ~FDC_STR_INDEX);
			str &= ~FDC_STR_CRC_ERROR;
			// An empty drive reads as write protected.
			const bool wprt = !FdcDriveState[drive].DiskInserted || Floppy_IsWriteProtected(drive);
			str = wprt ? (str | FDC_STR_WPRT) : (str & ~FDC_STR_WPRT);
			// Lets the guest see a protected state while a disk change is under way, whatever the
			// protection of the disk itself, so that a poll of this bit can notice the change.
			if (Floppy_TransitionWriteProtect(drive) == 1) {
				str |= FDC_STR_WPRT;
				if (LOG_TRACE_LEVEL(TRACE_FDC))
					Trace("force wprt=%d VBL=%d drive=%d str=%x\n", 1, VblCounter, drive, str);
			}
		}
		if (str != FdcState.STR)
			SetStatus(0xFF, str);
	}
	const uint8_t value = FdcState.STR;
	// Reading the status is what acknowledges the interrupt; reads of the track, sector and data
	// registers leave it pending.
	AcknowledgeIrq();
	return value;
}

uint8_t ReadRegister(int reg)
{
	FDC_UpdateIndexPulse();
	switch (reg) {
	case 0:
		return ReadStatus();
	case 1:
		return FdcState.TR;
	case 2:
		return FdcState.SR;
	default:
		return FdcState.DR;
	}
}

// ---------------------------------------------------------------------------
// Commands: start

const char *OnOff(bool on) { return on ? "on" : "off"; }

void TraceTypeI(const char *name)
{
	if (!LOG_TRACE_LEVEL(TRACE_FDC))
		return;
	// The command byte is decoded for the trace: bit 3 set means no spin-up, bit 2 asks for a
	// verify and the two low bits pick the step rate.
	const uint8_t cr = FdcState.CR;
	const char *spinup = OnOff(!(cr & 0x08));
	const char *verify = OnOff(cr & 0x04);
	const int rate = FdcStepRateMs[cr & 3];
	if (strcmp(name, "seek") == 0)
		TraceBeam("fdc type I seek dest_track=0x%x spinup=%s verify=%s steprate=%d drive=%d tr=0x%x head_track=0x%x",
		          FdcState.DR, spinup, verify, rate, SelectedDrive(), FdcState.TR, HeadTrack());
	else if (strcmp(name, "step") == 0)
		TraceBeam("fdc type I step %d spinup=%s verify=%s steprate=%d drive=%d tr=0x%x head_track=0x%x",
		          FdcState.StepDirection, spinup, verify, rate, SelectedDrive(), FdcState.TR, HeadTrack());
	else
		TraceBeam("fdc type I %s spinup=%s verify=%s steprate=%d drive=%d tr=0x%x head_track=0x%x", name, spinup,
		          verify, rate, SelectedDrive(), FdcState.TR, HeadTrack());
}

void TraceTypeII(const char *name)
{
	if (!LOG_TRACE_LEVEL(TRACE_FDC))
		return;
	const uint8_t cr = FdcState.CR;
	TraceBeam("fdc type II %s sector=0x%x multi=%s spinup=%s settle=%s tr=0x%x head_track=0x%x side=%d drive=%d "
	          "dmasector=%d addr=0x%x",
	          name, FdcState.SR, OnOff(cr & 0x10), OnOff(!(cr & 0x08)), OnOff(cr & 0x04), FdcState.TR, HeadTrack(),
	          FdcState.Side, SelectedDrive(), FdcDma.SectorCount, FDC_GetDmaAddress());
}

void TraceTypeIII(const char *name)
{
	if (!LOG_TRACE_LEVEL(TRACE_FDC))
		return;
	const uint8_t cr = FdcState.CR;
	TraceBeam("fdc type III %s spinup=%s settle=%s tr=0x%x head_track=0x%x side=%d drive=%d addr=0x%x", name,
	          OnOff(!(cr & 0x08)), OnOff(cr & 0x04), FdcState.TR, HeadTrack(), FdcState.Side, SelectedDrive(),
	          FDC_GetDmaAddress());
}

// One row per range of command bytes, with the first state of the command's state machine.
struct CommandStart {
	uint8_t first, last; // command byte range
	int32_t command;
	int32_t state;
	int32_t direction;   // 0 keeps the step direction
	const char *name;
};

// The ranges do not overlap, and 0xD0 to 0xDF is left out because WriteCommand sends type IV to
// ForceInterrupt. The state numbers must match the case labels of the Run functions and
// CommandFirstState, which checks restored states.
constexpr CommandStart CommandStarts[] = {
	{0x00, 0x0F, FDCEMU_CMD_RESTORE,      1,  0, "restore"},
	{0x10, 0x1F, FDCEMU_CMD_SEEK,         10, 0, "seek"},
	{0x20, 0x3F, FDCEMU_CMD_STEP,         18, 0, "step"},
	{0x40, 0x5F, FDCEMU_CMD_STEP,         18, 1, "step in"},
	{0x60, 0x7F, FDCEMU_CMD_STEP,         18, -1, "step out"},
	{0x80, 0x9F, FDCEMU_CMD_READSECTORS,  26, 0, "read sector"},
	{0xA0, 0xBF, FDCEMU_CMD_WRITESECTORS, 38, 0, "write sector"},
	{0xC0, 0xCF, FDCEMU_CMD_READADDRESS,  50, 0, "read address"},
	{0xE0, 0xEF, FDCEMU_CMD_READTRACK,    59, 0, "read track"},
	{0xF0, 0xFF, FDCEMU_CMD_WRITETRACK,   66, 0, "write track"},
};

void StartCommand()
{
	// A forced interrupt without I3 ends with the next command.
	if ((FdcState.IRQ_Signal & FDC_IRQ_SOURCE_FORCED) && !(FdcState.InterruptCond & 0x08))
		FdcState.IRQ_Signal &= ~FDC_IRQ_SOURCE_FORCED;
	FDC_ClearIrq();
	// Cleared after the test above, which needs the old condition. A forced interrupt with I3
	// survives this start, but with the condition now 0 the next status read or command can drop
	// it.
	FdcState.InterruptCond = 0;

	const uint8_t cr = FdcState.CR;
	const uint8_t type = FDC_CommandTypeOf(cr);
	FdcState.CommandType = type;
	FdcState.StatusTypeI = type == 1;
	for (const CommandStart &start : CommandStarts) {
		if (cr < start.first || cr > start.last)
			continue;
		FdcState.Command = start.command;
		FdcState.CommandState = start.state;
		if (start.direction)
			FdcState.StepDirection = start.direction;
		if (type == 1)
			TraceTypeI(start.name);
		else if (type == 2)
			TraceTypeII(start.name);
		else
			TraceTypeIII(start.name);
		break;
	}

	// Each mask keeps bit 7, the motor, and clears the result bits of the previous command. Type I
	// (0xE5) and write sector (0xC1) also keep bit 6, write protect; WriteSectorProtected then
	// sets or clears it by the disk in the drive.
	if (type == 1)
		FdcState.STR = static_cast<uint8_t>((FdcState.STR & 0xE5) | FDC_STR_BUSY);
	else if (FdcState.Command == FDCEMU_CMD_WRITESECTORS)
		FdcState.STR = static_cast<uint8_t>((FdcState.STR & 0xC1) | FDC_STR_BUSY);
	else
		FdcState.STR = static_cast<uint8_t>((FdcState.STR & 0x81) | FDC_STR_BUSY);
	if (DriveSelected())
		Statusbar_SetFloppyLed(SelectedDrive(), LED_STATE_ON_BUSY);

	// Opens the window in which WriteCommand may replace this command by another of its type; the
	// run functions close it once the spin-up is over.
	FdcState.ReplaceCommandPossible = 1;
	ScheduleEvent(type == 1 ? FDC_DELAY_TYPE_I_START : FDC_DELAY_TYPE_II_III_START, 0);
}

void ForceInterrupt()
{
	// Ends an earlier forced interrupt without I3 before the condition is overwritten; otherwise
	// FDC_ClearIrq below would still find the forced bit and hold the line.
	if ((FdcState.IRQ_Signal & FDC_IRQ_SOURCE_FORCED) && !(FdcState.InterruptCond & 0x08))
		FdcState.IRQ_Signal &= ~FDC_IRQ_SOURCE_FORCED;
	FdcState.InterruptCond = 0;
	FdcState.CommandType = 4;
	TraceBeam("fdc type IV force int 0x%x irq=%d index=%d", FdcState.CR, (FdcState.CR & 0x08) >> 3,
	          (FdcState.CR & 0x04) >> 2);

	if (!(FdcState.STR & FDC_STR_BUSY)) {
		SetStatus(FDC_STR_SPINUP, FDC_STR_MOTOR_ON);
		FdcState.StatusTypeI = 1;
		if (DriveSelected())
			Statusbar_SetFloppyLed(SelectedDrive(), LED_STATE_ON);
	}

	FdcState.InterruptCond = FdcState.CR & 0x0F;
	// I3 raises the interrupt at once. I2 (0x04) waits for FDC_UpdateIndexPulse, which raises one
	// at each index pulse while the condition stands. 0xD0 has neither bit and just ends the
	// command.
	if (FdcState.InterruptCond & 0x08)
		FDC_RaiseIrq(FDC_IRQ_SOURCE_FORCED);
	else
		FDC_ClearIrq();

	// Clears busy without a completion interrupt and puts the motor-stop states in place of the
	// interrupted command; they start after the delay below.
	FDC_FinishCommand(false);
	FdcState.ReplaceCommandPossible = 1;
	ScheduleEvent(FDC_DELAY_FORCE_INT, 0);
}

void WriteCommand(uint8_t command)
{
	TraceBeam("fdc write 8604 command=0x%x", command);
	const uint8_t type = FDC_CommandTypeOf(command);
	if (FdcState.STR & FDC_STR_BUSY) {
		if (type == 4) {
			TraceBeam("fdc write 8604 while fdc busy, current command=0x%x interrupted by command=0x%x", FdcState.CR,
			          command);
		} else if (FdcState.ReplaceCommandPossible && type != 3 && FdcState.CommandType == type) {
			TraceBeam("fdc write 8604 while fdc busy in prepare+spinup, current command=0x%x replaced by command=0x%x",
			          FdcState.CR, command);
		} else {
			TraceBeam("fdc write 8604 fdc busy, command=0x%x ignored", command);
			return;
		}
	}
	FdcState.CR = command;
	if (type == 4)
		ForceInterrupt();
	else
		StartCommand();
}

// ---------------------------------------------------------------------------
// Type I commands

// FDC cycles until the next ID field passes the head, -1 when none will.
int NextIdDelay(int drive)
{
	// Besides the delay, the image variant stores the coming ID field in FdcState, where
	// SectorIdMatches and BuildAddressField read it. The search therefore has to run before them.
	const FdcDriveRecord &d = FdcDriveState[drive];
	if (IsStx(drive))
		return FDC_NextIdDelay_STX(drive, d.NumberOfHeads, d.HeadTrack, FdcState.Side);
	return FDC_NextSectorIdDelay_Image(drive, d.NumberOfHeads, d.HeadTrack, FdcState.Side);
}

// Milliseconds at a round 8000 cycles each: rate bits 00 give 6 * 8000 = 48000 cycles.
int StepTime() { return FdcStepRateMs[FdcState.CR & 3] * 8000; }

// Spin-up: the first state starts the motor, the next one waits for the
// sixth index pulse when the motor had to spin up.
int MotorStartState(int wait_state, int go_state)
{
	// With the motor already running, or spin-up switched off in the command, the go state follows
	// in the same event.
	return FDC_StartMotor(FdcState.CR) ? Next(wait_state, FDC_DELAY_SPINUP_POLL) : Next(go_state, 0);
}

// The counter was set to 0 by FDC_StartMotor and moves only while a disk turns in the selected
// drive, so without a disk the spin-up goes on waiting.
bool SpinUpDone() { return FdcState.IndexPulse_Counter > FDC_INDEX_PULSES_SPINUP; }

// The verify of restore, seek and step: states `search` and `check`, `done`
// after them.
int VerifySearch(int check_state, int done_state, const char *name)
{
	// The counter was cleared by the state before this one, so a verify that finds no matching
	// track gives up at the fifth pulse.
	if (FdcState.IndexPulse_Counter > FDC_INDEX_PULSES_SEARCH) {
		TraceBeam("fdc type I %s track=%d drive=%d verify RNF", name, HeadTrack(), SelectedDrive());
		SetStatus(0, FDC_STR_RNF);
		return Next(done_state, FDC_DELAY_COMPLETE);
	}
	// A bare delay leaves the state unchanged, so the search is tried again later, for example
	// when the guest selects a drive.
	if (!DriveSelected())
		return FDC_DELAY_NO_INDEX_POLL;
	const int d = NextIdDelay(SelectedDrive());
	if (d < 0)
		return FDC_DELAY_NO_INDEX_POLL;
	// 2560 cycles are 10 byte times at double density: three sync bytes, the mark, four ID bytes
	// and two CRC bytes. The check thus runs once the whole ID has passed the head.
	return Next(check_state, d + 2560 / Density());
}

int VerifyCheck(int search_state, int done_state)
{
	if (FDC_CheckTrackOnVerify()) {
		SetStatus(FDC_STR_RNF, 0);
		return Next(done_state, FDC_DELAY_COMPLETE);
	}
	// A failed check goes back to search for the following ID field; the counter is not cleared,
	// so the number of tries stays bounded by the index pulses.
	return Next(search_state, 0);
}

// Tells the caller why the head did not move; seek ends early on both limits, and step skips the
// step time.
enum class StepResult { Moved, AtLimitIn, AtTrack0 };

// One head step in the step direction, when a drive is there to move.
StepResult StepHead()
{
	// Without an enabled drive the step counts as made, so the command takes its normal time and
	// the track register still changes.
	if (!DriveSelectedAndEnabled())
		return StepResult::Moved;
	FdcDriveRecord &drive = FdcDriveState[SelectedDrive()];
	if (FdcState.StepDirection == 1 && drive.HeadTrack >= FDC_PHYSICAL_MAX_TRACK)
		return StepResult::AtLimitIn;
	// Tested before the subtraction, since the 8-bit head position would wrap from 0 to 255.
	if (FdcState.StepDirection == -1 && drive.HeadTrack == 0) {
		SetStatus(0, FDC_STR_TRACK0);
		return StepResult::AtTrack0;
	}
	drive.HeadTrack = static_cast<uint8_t>(drive.HeadTrack + FdcState.StepDirection);
	if (drive.HeadTrack == 0)
		SetStatus(0, FDC_STR_TRACK0);
	return StepResult::Moved;
}

int RunRestore()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 1:
			return MotorStartState(2, 3);
		case 2:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 3;
			continue;
		case 3:
			SetStatus(0, FDC_STR_SPINUP);
			FdcState.ReplaceCommandPossible = 0;
			// The track register doubles as the step budget of restore: it counts down from 255
			// and is set to 0 when the head reaches track 0.
			FdcState.TR = 255;
			FdcState.CommandState = 4;
			[[fallthrough]];
		case 4:
			// Without an enabled drive no track 0 signal comes, so this is also where such a
			// restore ends, after its 255 steps.
			if (FdcState.TR == 0) {
				// 255 steps without reaching track 0
				SetStatus(FDC_STR_TRACK0, FDC_STR_RNF);
				return FDC_FinishCommand(true);
			}
			if (DriveSelectedAndEnabled() && FdcDriveState[SelectedDrive()].HeadTrack == 0) {
				SetStatus(0, FDC_STR_TRACK0);
				FdcState.TR = 0;
				return Next(5, 0);
			}
			SetStatus(FDC_STR_TRACK0, 0);
			FdcState.TR--;
			// Cannot go below 0, because a head at track 0 has left this state above.
			if (DriveSelectedAndEnabled())
				FdcDriveState[SelectedDrive()].HeadTrack--;
			return Next(4, StepTime());
		case 5:
			return (FdcState.CR & 0x04) ? Next(6, FDC_DELAY_HEAD_SETTLE) : Next(9, FDC_DELAY_COMPLETE);
		case 6:
			// The counter is cleared in a state of its own. If the search state did it, each poll
			// would restart the count and the verify would not end.
			FdcState.IndexPulse_Counter = 0;
			FdcState.CommandState = 7;
			continue;
		case 7:
			return VerifySearch(8, 9, "restore");
		case 8:
			return VerifyCheck(7, 9);
		case 9:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

int RunSeek()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 10:
			return MotorStartState(11, 12);
		case 11:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 12;
			continue;
		case 12: {
			SetStatus(0, FDC_STR_SPINUP);
			FdcState.ReplaceCommandPossible = 0;
			// The comparison comes before each step, so a seek to the current track does not move
			// the head. From TR 3 to DR 5 the state runs three times: steps to 4 and 5, then the
			// match.
			if (FdcState.TR == FdcState.DR)
				return Next(13, 0);
			FdcState.StepDirection = FdcState.DR < FdcState.TR ? -1 : 1;
			// The seek works on the track register, not on the real head position. If the two
			// differ, the head ends on the wrong track, which the verify can find.
			FdcState.TR = static_cast<uint8_t>(FdcState.TR + FdcState.StepDirection);
			SetStatus(FDC_STR_TRACK0, 0);
			const StepResult step = StepHead();
			// The head is at its inner stop, so stepping ends although TR may not have reached DR.
			if (step == StepResult::AtLimitIn)
				return Next(13, 0);
			if (step == StepResult::AtTrack0) {
				// At track 0 the register is put right to match the head, and the seek ends there.
				FdcState.TR = 0;
				return Next(13, 0);
			}
			// The state stays 12, so the next event compares again after one step time.
			return StepTime();
		}
		case 13:
			return (FdcState.CR & 0x04) ? Next(14, FDC_DELAY_HEAD_SETTLE) : Next(17, FDC_DELAY_COMPLETE);
		case 14:
			FdcState.IndexPulse_Counter = 0;
			FdcState.CommandState = 15;
			continue;
		case 15:
			return VerifySearch(16, 17, "seek");
		case 16:
			return VerifyCheck(15, 17);
		case 17:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

int RunStep()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 18:
			return MotorStartState(19, 20);
		case 19:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 20;
			continue;
		case 20:
			SetStatus(0, FDC_STR_SPINUP);
			FdcState.ReplaceCommandPossible = 0;
			// Bit 0x10 is the update flag; without it the head moves and the track register keeps
			// its value.
			if (FdcState.CR & 0x10)
				FdcState.TR = static_cast<uint8_t>(FdcState.TR + FdcState.StepDirection);
			SetStatus(FDC_STR_TRACK0, 0);
			// The step time is charged for a real step; at either limit the command goes on in the
			// same event.
			return Next(21, StepHead() == StepResult::Moved ? StepTime() : 0);
		case 21:
			return (FdcState.CR & 0x04) ? Next(22, FDC_DELAY_HEAD_SETTLE) : Next(25, FDC_DELAY_COMPLETE);
		case 22:
			FdcState.IndexPulse_Counter = 0;
			FdcState.CommandState = 23;
			continue;
		case 23:
			return VerifySearch(24, 25, "step");
		case 24:
			return VerifyCheck(23, 25);
		case 25:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

// ---------------------------------------------------------------------------
// Type II and III commands

// The sector ID search of read/write sector and read address: d >= 0 is the
// delay to the next ID field.
int SectorIdSearch()
{
	// Takes the same path as an unreadable disk: the caller polls again later.
	if (!DriveSelected())
		return -1;
	return NextIdDelay(SelectedDrive());
}

bool SectorIdMatches()
{
	// Track, sector and CRC must all agree; the side in the ID field is not compared. For an STX
	// image the fields come from the STX layer, for a sector image from the last NextIdDelay.
	if (DriveSelected() && IsStx(SelectedDrive()))
		return FDC_NextIdTrack_STX() == FdcState.TR && FDC_NextIdSector_STX() == FdcState.SR &&
		       FDC_NextIdCrcOk_STX();
	return FdcState.NextSector_ID_Field_TR == FdcState.TR && FdcState.NextSector_ID_Field_SR == FdcState.SR &&
	       FdcState.NextSector_ID_Field_CRC_OK;
}

// Hands the byte at the read position to the DMA; the next state runs after
// the timing of the byte that follows it.
int StreamOut(int more_state, int done_state, int done_delay)
{
	// The read position moves on with the byte, so the entry looked at below is the one that
	// follows. Its own timing is the delay, which lets a track image give each byte a different
	// length.
	if (FdcTrackBuffer.PosRead < FdcTrackBuffer.Size)
		FDC_DmaPushByte(FdcTrackBuffer.Data[FdcTrackBuffer.PosRead++].Byte);
	if (FdcTrackBuffer.PosRead < FdcTrackBuffer.Size)
		return Next(more_state, FdcTrackBuffer.Data[FdcTrackBuffer.PosRead].Timing);
	return Next(done_state, done_delay);
}

// The delay before the first byte; an empty buffer still gives one byte time rather than reading
// an entry left from an earlier command.
int FirstEntryTiming() { return FdcTrackBuffer.Size > 0 ? FdcTrackBuffer.Data[0].Timing : ByteTime(); }

// One byte from RAM into the buffer; with the sector count at 0 the DMA
// sends 0 and reports an error.
void PullIn()
{
	uint8_t byte;
	if (FdcDma.SectorCount == 0) {
		FdcDma.Status &= ~1;
		byte = 0;
	} else {
		byte = FDC_DmaPullByte();
	}
	FDC_TrackBuffer_AddTimed(byte, static_cast<uint16_t>(ByteTime()));
}

// Returns the status bits to report: record not found when nothing was read, and for STX possibly
// a CRC error along with the data. The caller clears the buffer beforehand, as bytes are appended.
uint8_t ReadSectorIntoBuffer()
{
	const int drive = SelectedDrive();
	if (DriveSelected() && IsStx(drive)) {
		int size = 0;
		const uint8_t status = FDC_ReadSector_STX(drive, HeadTrack(), FdcState.SR, FdcState.Side, &size);
		// The record type is passed on before the data is sent, and not for a sector that was
		// missing.
		if (!(status & FDC_STR_RNF))
			SetStatus(FDC_STR_RECORD_TYPE, status & FDC_STR_RECORD_TYPE);
		return status;
	}
	TraceBeam("fdc read sector addr=0x%x drive=%d track=%d sect=%d side=%d", FDC_GetDmaAddress(), drive,
	          HeadTrack(), FdcState.SR, FdcState.Side);
	uint8_t *data = nullptr;
	int size = 0;
	if (!DriveSelected() ||
	    !Floppy_ReadSectors(drive, &data, FdcState.SR, static_cast<uint16_t>(HeadTrack()), FdcState.Side, 1,
	                        nullptr, &size)) {
		Trace("fdc read sector failed\n");
		return FDC_STR_RNF;
	}
	for (int i = 0; i < size; i++)
		FDC_TrackBuffer_Add(data[i]);
	// A sector image has no record of deleted data marks, so each sector counts as normal data.
	SetStatus(FDC_STR_RECORD_TYPE, 0);
	return 0;
}

int RunReadSector()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 26:
			return MotorStartState(27, 28);
		case 27:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 28;
			continue;
		case 28:
			if (FdcState.CR & 0x04)
				return Next(29, FDC_DELAY_HEAD_SETTLE);
			FdcState.CommandState = 29;
			continue;
		case 29:
			// Multi-sector reads come back to this state, so every sector gets its own five pulses
			// to be found.
			FdcState.ReplaceCommandPossible = 0;
			FdcState.IndexPulse_Counter = 0;
			return Next(30, 0);
		case 30: {
			if (FdcState.IndexPulse_Counter > FDC_INDEX_PULSES_SEARCH)
				return Next(36, 0);
			const int d = SectorIdSearch();
			// With no ID field in sight the state stays 30 and looks again later; otherwise the
			// check waits until the 10 bytes of the ID have passed.
			return d >= 0 ? Next(31, d + 2560 / Density()) : FDC_DELAY_NO_INDEX_POLL;
		}
		case 31:
			// 9728 cycles are 38 byte times at double density: 22 gap bytes, 12 zeros, three sync
			// bytes and the data mark. Then the first data byte comes under the head.
			return SectorIdMatches() ? Next(32, 9728 / Density()) : Next(30, 0);
		case 32:
			FDC_TrackBuffer_Clear();
			// The whole sector is read here at once, and state 33 then gives it out byte by byte.
			// A change to the image during the transfer does not alter the bytes still to come.
			FdcState.StatusTemp = ReadSectorIntoBuffer();
			if (FdcState.StatusTemp & FDC_STR_RNF)
				return Next(36, 0);
			return Next(33, FirstEntryTiming());
		case 33:
			// After the last byte, 512 cycles stand for the two CRC bytes at double density.
			return StreamOut(33, 34, 512 / Density());
		case 34:
			// The CRC is judged after the data, so the guest has all the bytes in the DMA by the
			// time it sees the error. The error also ends a multi-sector read.
			if (FdcState.StatusTemp & FDC_STR_CRC_ERROR) {
				TraceBeam("fdc type II read sector=%d track=0x%x side=%d drive=%d CRC", FdcState.SR, HeadTrack(),
				          FdcState.Side, SelectedDrive());
				SetStatus(0, FDC_STR_CRC_ERROR);
				return FDC_FinishCommand(true);
			}
			FdcState.CommandState = 35;
			continue;
		case 35:
			// With the multi bit (0x10) there is no count of sectors: the read goes on until an ID
			// is not found, a CRC error comes or another command breaks it off. SR then holds the
			// sector that was searched last.
			if (FdcState.CR & 0x10) {
				FdcState.SR++;
				TraceBeam("fdc type II read sector with multi sector=0x%x track=0x%x side=%d drive=%d addr=0x%x",
				          FdcState.SR, HeadTrack(), FdcState.Side, SelectedDrive(), FDC_GetDmaAddress());
				return Next(29, 0);
			}
			return Next(37, FDC_DELAY_COMPLETE);
		case 36:
			TraceBeam("fdc type II read sector=%d track=0x%x side=%d drive=%d RNF", FdcState.SR, HeadTrack(),
			          FdcState.Side, SelectedDrive());
			SetStatus(0, FDC_STR_RNF);
			return FDC_FinishCommand(true);
		case 37:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

// Write sector ends at its first event on a protected disk.
bool WriteSectorProtected()
{
	// RunCommandState calls this ahead of each state of write sector, so a disk that becomes
	// protected during the command ends it as well.
	if (DriveReady() && Floppy_IsWriteProtected(SelectedDrive())) {
		TraceBeam("fdc type II write sector=%d track=0x%x side=%d drive=%d WPRT", FdcState.SR, HeadTrack(),
		          FdcState.Side, SelectedDrive());
		SetStatus(0, FDC_STR_WPRT);
		FDC_FinishCommand(true);
		return true;
	}
	// StartCommand keeps the write protect bit for write sector, so an old one has to be removed
	// here.
	if (FdcState.STR & FDC_STR_WPRT)
		SetStatus(FDC_STR_WPRT, 0);
	return false;
}

int RunWriteSector()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 38:
			return MotorStartState(39, 40);
		case 39:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 40;
			continue;
		case 40:
			if (FdcState.CR & 0x04)
				return Next(41, FDC_DELAY_HEAD_SETTLE);
			FdcState.CommandState = 41;
			continue;
		case 41:
			FdcState.ReplaceCommandPossible = 0;
			FdcState.IndexPulse_Counter = 0;
			FdcState.CommandState = 42;
			[[fallthrough]];
		case 42: {
			if (FdcState.IndexPulse_Counter > FDC_INDEX_PULSES_SEARCH)
				return Next(48, 0);
			const int d = SectorIdSearch();
			// The pulse limit above is checked again on each poll, since the state remains 42.
			return d >= 0 ? Next(43, d + 2560 / Density()) : Next(42, FDC_DELAY_NO_INDEX_POLL);
		}
		case 43:
			return SectorIdMatches() ? Next(44, 9728 / Density()) : Next(42, 0);
		case 44:
			FDC_TrackBuffer_Clear();
			// The size code of the ID field gives the byte count, 128 << code: code 2, which
			// sector images use, means 512. The mask keeps the code between 0 and 3, so at most
			// 1024 bytes.
			FdcDma.BytesToTransfer =
			    128 << ((IsStx(SelectedDrive()) ? FDC_NextIdSize_STX() : FdcState.NextSector_ID_Field_LEN) & 3);
			return Next(45, 0);
		case 45:
			// One byte is taken per event. The test comes before the decrement, so 512 bytes take
			// 512 passes and one more pass, which leaves the counter at -1, moves on.
			if (FdcDma.BytesToTransfer-- > 0) {
				PullIn();
				return Next(45, ByteTime());
			}
			return Next(46, 512 / Density());
		case 46: {
			// The image is written here in one go, after the last byte is in the buffer. A command
			// broken off during the transfer leaves the sector as it was.
			const bool stx = IsStx(SelectedDrive());
			const uint8_t result =
			    stx ? FDC_WriteSector_STX(SelectedDrive(), HeadTrack(), FdcState.SR, FdcState.Side, FdcTrackBuffer.Size)
			        : FDC_WriteSectorToImage(SelectedDrive(), HeadTrack(), FdcState.SR, FdcState.Side,
			                                 FdcTrackBuffer.Size);
			if (stx && (result & FDC_STR_CRC_ERROR) && !(result & FDC_STR_RNF)) {
				// An STX sector with a damaged data field keeps no write:
				// the guest is told, not shown a write that never happened.
				SetStatus(0, FDC_STR_CRC_ERROR);
				return FDC_FinishCommand(true);
			}
			return (result & FDC_STR_RNF) ? Next(48, 0) : Next(47, 0);
		}
		case 47:
			// As with reading, the next sector starts its search anew with a fresh pulse count,
			// and the command ends when no such sector is found.
			if (FdcState.CR & 0x10) {
				FdcState.SR++;
				TraceBeam("fdc type II write sector with multi sector=0x%x track=0x%x side=%d drive=%d addr=0x%x",
				          FdcState.SR, HeadTrack(), FdcState.Side, SelectedDrive(), FDC_GetDmaAddress());
				return Next(41, 0);
			}
			return Next(49, FDC_DELAY_COMPLETE);
		case 48:
			TraceBeam("fdc type II write sector=%d track=0x%x side=%d drive=%d RNF", FdcState.SR, HeadTrack(),
			          FdcState.Side, SelectedDrive());
			SetStatus(0, FDC_STR_RNF);
			return FDC_FinishCommand(true);
		case 49:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

// The six ID bytes of the next sector: built for a sector image, as
// recorded (a damaged CRC included) for an STX image.
uint8_t BuildAddressField()
{
	const int drive = SelectedDrive();
	if (IsStx(drive))
		return FDC_ReadAddress_STX(drive, HeadTrack(), FDC_NextIdSector_STX(), FdcState.Side);
	const ImageGeometry g = GeometryOf(drive);
	if (!ImageLoaded(drive) || HeadTrack() >= g.tracks) {
		Log_Throttled(fdc_lines, LOG_WARN,
		              "fdc : read address drive=%d track=%d side=%d, but maxtrack=%d, return RNF\n", drive, HeadTrack(),
		              FdcState.Side, g.tracks);
		return FDC_STR_RNF;
	}
	// The last byte is the size code; 2 stands for 512-byte sectors.
	const uint8_t id[4] = {static_cast<uint8_t>(HeadTrack()), FdcState.Side, FdcState.NextSector_ID_Field_SR, 2};
	uint16_t crc;
	Crc16_Init(&crc);
	// The CRC covers the sync bytes and the ID mark, but these are not put in the buffer: the
	// guest receives the four ID bytes and the two CRC bytes.
	for (uint8_t b : {0xA1, 0xA1, 0xA1, 0xFE})
		Crc16_AddByte(&crc, b);
	for (uint8_t b : id) {
		Crc16_AddByte(&crc, b);
		FDC_TrackBuffer_Add(b);
	}
	FDC_TrackBuffer_Add(static_cast<uint8_t>(crc >> 8));
	FDC_TrackBuffer_Add(static_cast<uint8_t>(crc));
	TraceBeam("fdc read address 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x", id[0], id[1], id[2], id[3], crc >> 8,
	          crc & 0xFF);
	return 0;
}

int RunReadAddress()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 50:
			return MotorStartState(51, 52);
		case 51:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 52;
			continue;
		case 52:
			FdcState.ReplaceCommandPossible = 0;
			if (FdcState.CR & 0x04)
				return Next(53, FDC_DELAY_HEAD_SETTLE);
			FdcState.CommandState = 53;
			continue;
		case 53:
			// The pulse count starts after the head has settled, so the settling time does not use
			// up the search.
			FdcState.ReplaceCommandPossible = 0;
			FdcState.IndexPulse_Counter = 0;
			return Next(54, 0);
		case 54: {
			if (FdcState.IndexPulse_Counter > FDC_INDEX_PULSES_SEARCH)
				return Next(57, 0);
			const int d = SectorIdSearch();
			// 1024 cycles are four byte times at double density, the sync bytes and the mark, so
			// the command goes on where the first ID byte begins.
			return d >= 0 ? Next(55, d + 1024 / Density()) : FDC_DELAY_NO_INDEX_POLL;
		}
		case 55:
			FDC_TrackBuffer_Clear();
			FdcState.StatusTemp = BuildAddressField();
			if (FdcState.StatusTemp & FDC_STR_RNF)
				return Next(57, 0);
			// The controller puts the track number of the ID field, its first byte, into the
			// sector register.
			FdcState.SR = FdcTrackBuffer.Data[0].Byte;
			return Next(56, FirstEntryTiming());
		case 56:
			return StreamOut(56, 58, FDC_DELAY_COMPLETE);
		case 57:
			TraceBeam("fdc type III read address track=0x%x side=%d drive=%d RNF", HeadTrack(), FdcState.Side,
			          SelectedDrive());
			SetStatus(0, FDC_STR_RNF);
			FdcState.CommandState = 58;
			continue;
		case 58:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

// Waiting for the index pulse before a track command.
int WaitForIndex(int next_state)
{
	// Stays 0 if there is no index timing, since FDC_IndexPosition then returns before writing it.
	int revolution = 0;
	const int p = FDC_IndexPosition(&revolution);
	if (p < 0)
		return FDC_DELAY_NO_INDEX_POLL;
	// Less than two cycles before the pulse a whole further revolution is waited for, so the delay
	// is not 0 or negative when the position has already passed the end of the revolution.
	if (revolution - p > 1)
		return Next(next_state, revolution - p);
	return revolution >= 0 ? Next(next_state, revolution) : FDC_DELAY_NO_INDEX_POLL;
}

void AddRandomTrack()
{
	// Stands for an unformatted track: one track length of random bytes at the drive's density.
	const int length = FDC_TRACK_BYTES_STANDARD * Density();
	for (int i = 0; i < length; i++)
		FDC_TrackBuffer_Add(static_cast<uint8_t>(HostRandom_Next()));
}

void AddBytes(uint8_t byte, int count)
{
	for (int i = 0; i < count; i++)
		FDC_TrackBuffer_Add(byte);
}

// Adds the bytes and their CRC, which starts over the three A1 sync bytes.
void AddWithCrc(const uint8_t *bytes, int count)
{
	// The bytes passed in must begin with the sync bytes, which are part of the CRC. The CRC is
	// stored high byte first, as on the disk.
	uint16_t crc;
	Crc16_Init(&crc);
	for (int i = 0; i < count; i++) {
		Crc16_AddByte(&crc, bytes[i]);
		FDC_TrackBuffer_Add(bytes[i]);
	}
	FDC_TrackBuffer_Add(static_cast<uint8_t>(crc >> 8));
	FDC_TrackBuffer_Add(static_cast<uint8_t>(crc));
}

void BuildTrack()
{
	const int drive = SelectedDrive();
	const int track = HeadTrack();
	const int side = FdcState.Side;
	if (IsStx(drive)) {
		// The STX file says which sides it records; the drive needs its
		// second head for side 1.
		if (side == 1 && FdcDriveState[drive].NumberOfHeads == 1) {
			TraceBeam("fdc type III read track drive=%d track=%d side=%d, side not found", drive, track, side);
			AddRandomTrack();
			return;
		}
		FDC_ReadTrack_STX(drive, track, side);
		return;
	}
	const ImageGeometry g = GeometryOf(drive);
	// Side 1 needs both a two-sided image and a drive with two heads; otherwise the head finds
	// noise.
	if (side == 1 && !(g.sides == 2 && DriveSelected() && FdcDriveState[drive].NumberOfHeads == 2)) {
		TraceBeam("fdc type III read track drive=%d track=%d side=%d, side not found", drive, track, side);
		AddRandomTrack();
		return;
	}
	TraceBeam("fdc type III read track drive=%d track=%d side=%d", drive, track, side);
	if (!ImageLoaded(drive) || track >= g.tracks) {
		Log_Throttled(fdc_lines, LOG_WARN,
		              "fdc : read track drive=%d track=%d side=%d, but maxtrack=%d, building an unformatted track\n",
		              drive, track, side, g.tracks);
		AddRandomTrack();
		return;
	}
	// 60 gap bytes and the 12 zeros of the first sector put its ID at byte 72, which is
	// FDC_SECTOR_ID_FIRST. The layout here and the constants used by FDC_NextSectorIdDelay_Image
	// must change together.
	AddBytes(0x4E, 60);
	for (int sector = 1; sector <= g.sectors_per_track && FdcTrackBuffer.Size < FDC_TRACK_BUFFER_SIZE; sector++) {
		AddBytes(0x00, 12);
		const uint8_t id[8] = {0xA1, 0xA1, 0xA1, 0xFE, static_cast<uint8_t>(track), static_cast<uint8_t>(side),
		                       static_cast<uint8_t>(sector), 2};
		AddWithCrc(id, 8);
		AddBytes(0x4E, 22);
		AddBytes(0x00, 12);
		uint8_t data[4 + NUMBYTESPERSECTOR] = {0xA1, 0xA1, 0xA1, 0xFB};
		uint8_t *sector_data = nullptr;
		// A sector that cannot be read stays filled with zeros and still gets a matching CRC.
		if (Floppy_ReadSectors(drive, &sector_data, static_cast<uint16_t>(sector), static_cast<uint16_t>(track),
		                       static_cast<uint16_t>(side), 1, nullptr, nullptr))
			memcpy(data + 4, sector_data, NUMBYTESPERSECTOR);
		AddWithCrc(data, sizeof data);
		AddBytes(0x4E, 40);
	}
	// A short track is filled with gap bytes up to the nominal length. A track with many sectors
	// may already be longer and is left so.
	const int length = FDC_TRACK_BYTES_STANDARD * Density();
	if (FdcTrackBuffer.Size < length)
		AddBytes(0x4E, length - FdcTrackBuffer.Size);
}

int RunReadTrack()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 59:
			return MotorStartState(60, 61);
		case 60:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 61;
			continue;
		case 61:
			FdcState.ReplaceCommandPossible = 0;
			if (FdcState.CR & 0x04)
				return Next(62, FDC_DELAY_HEAD_SETTLE);
			FdcState.CommandState = 62;
			continue;
		case 62:
			// The read starts at the index pulse; without index timing this state polls until
			// there is some.
			return WaitForIndex(63);
		case 63:
			FDC_TrackBuffer_Clear();
			BuildTrack();
			// The track was built in one step; from here each byte goes to the DMA at its own
			// time.
			return Next(64, FirstEntryTiming());
		case 64:
			return StreamOut(64, 65, FDC_DELAY_COMPLETE);
		case 65:
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

int RunWriteTrack()
{
	for (;;) {
		switch (FdcState.CommandState) {
		case 66:
			return MotorStartState(67, 68);
		case 67:
			if (!SpinUpDone())
				return FDC_DELAY_SPINUP_POLL;
			FdcState.CommandState = 68;
			continue;
		case 68:
			FdcState.ReplaceCommandPossible = 0;
			if (FdcState.CR & 0x04)
				return Next(69, FDC_DELAY_HEAD_SETTLE);
			FdcState.CommandState = 69;
			continue;
		case 69:
			return WaitForIndex(70);
		case 70:
			// Unlike write sector, this command looks at the protection only when the index pulse
			// arrives, after spin-up and head settling.
			if (DriveSelected() && Floppy_IsWriteProtected(SelectedDrive())) {
				TraceBeam("fdc type III write track drive=%d track=0x%x side=%d WPRT", SelectedDrive(), HeadTrack(),
				          FdcState.Side);
				SetStatus(0, FDC_STR_WPRT);
				return FDC_FinishCommand(true);
			}
			SetStatus(FDC_STR_WPRT, 0);
			FDC_TrackBuffer_Clear();
			// A full nominal track is taken from the DMA whatever the sector count; PullIn
			// supplies zeros and the error status once the count is at 0.
			FdcDma.BytesToTransfer = FDC_TRACK_BYTES_STANDARD * Density();
			return Next(71, 0);
		case 71:
			if (FdcDma.BytesToTransfer-- > 0) {
				PullIn();
				return Next(71, ByteTime());
			}
			return Next(72, 0);
		case 72:
			if (IsStx(SelectedDrive())) {
				// A nonzero result from the STX layer is reported to the guest as lost data.
				if (FDC_WriteTrack_STX(SelectedDrive(), HeadTrack(), FdcState.Side, FdcTrackBuffer.Size))
					SetStatus(0, FDC_STR_LOST_DATA);
				return FDC_FinishCommand(true);
			}
			TraceBeam("fdc write track not supported addr=0x%x drive=%d track=%d side=%d", FDC_GetDmaAddress(),
			          SelectedDrive(), HeadTrack(), FdcState.Side);
			// For sector images the bytes have been taken from RAM with the right timing but are
			// not stored, and the guest is told by the lost data bit.
			Log_Throttled(fdc_lines, LOG_TODO,
			              "FDC type III command 'write track' is not supported with ST/MSA files\n");
			Trace("fdc write track failed\n");
			SetStatus(0, FDC_STR_LOST_DATA);
			return FDC_FinishCommand(true);
		default:
			return FDC_STATE_MISMATCH;
		}
	}
}

void MotorStopped()
{
	TraceBeam("fdc motor stopped");
	// Forgetting the index time makes the next motor start choose a new random disk position. The
	// null command is what stops the event chain: FDC_UpdateEvent then returns without scheduling.
	FdcState.IndexPulse_Counter = 0;
	if (DriveSelected())
		FdcDriveState[SelectedDrive()].IndexPulse_Time = 0;
	SetStatus(FDC_STR_MOTOR_ON, 0);
	FdcState.Command = FDCEMU_CMD_NULL;
}

int RunMotorStop()
{
	switch (FdcState.CommandState) {
	case 73:
		// The count starts again after each finished command, so the motor runs on for nine pulses
		// from the last command.
		FdcState.IndexPulse_Counter = 0;
		return Next(74, FDC_DELAY_SPINUP_POLL);
	case 74:
		// The pulses come only from a disk turning in a selected, enabled drive; without one the
		// motor bit stays on and the poll goes on.
		if (FdcState.IndexPulse_Counter > FDC_INDEX_PULSES_MOTOR_OFF) {
			MotorStopped();
			return 0;
		}
		return FDC_DELAY_SPINUP_POLL;
	case 75:
		MotorStopped();
		return 0;
	default:
		return FDC_STATE_MISMATCH;
	}
}

int RunCommandState()
{
	switch (FdcState.Command) {
	case FDCEMU_CMD_RESTORE:
		return RunRestore();
	case FDCEMU_CMD_SEEK:
		return RunSeek();
	case FDCEMU_CMD_STEP:
		return RunStep();
	case FDCEMU_CMD_READSECTORS:
		return RunReadSector();
	case FDCEMU_CMD_WRITESECTORS:
		// The result 0 makes the event loop run again at once, now with the motor-stop command
		// that FDC_FinishCommand has set.
		return WriteSectorProtected() ? 0 : RunWriteSector();
	case FDCEMU_CMD_READADDRESS:
		return RunReadAddress();
	case FDCEMU_CMD_READTRACK:
		return RunReadTrack();
	case FDCEMU_CMD_WRITETRACK:
		return RunWriteTrack();
	case FDCEMU_CMD_MOTOR_STOP:
		return RunMotorStop();
	default:
		return FDC_STATE_MISMATCH;
	}
}

// The first state and one past the last of each command, for checking a
// restored command state.
constexpr int CommandFirstState[] = {0, 1, 10, 18, 26, 38, 50, 59, 66, 73, 76};

} // namespace

// ---------------------------------------------------------------------------
// DMA interface

uint32_t FDC_GetDmaAddress()
{
	// The address lives in the three register bytes of the I/O image and nowhere else, so guest
	// writes to them and the steps of the DMA act on the same value.
	return static_cast<uint32_t>(STMemory_ReadByte(0xFF8609)) << 16 |
	       static_cast<uint32_t>(STMemory_ReadByte(0xFF860B)) << 8 | STMemory_ReadByte(0xFF860D);
}

void FDC_SetDmaAddress(uint32_t address)
{
	TraceBeam("fdc write 0x%x to dma address", address);
	// ST machines have 22 address bits and the others 24, and the address is kept even. On an ST,
	// 0x3FFFF0 + 16 therefore wraps to 0.
	address &= IsStFamily() ? 0x3FFFFF : 0xFFFFFF;
	address &= ~1u;
	STMemory_WriteByte(0xFF8609, static_cast<uint8_t>(address >> 16));
	STMemory_WriteByte(0xFF860B, static_cast<uint8_t>(address >> 8));
	STMemory_WriteByte(0xFF860D, static_cast<uint8_t>(address));
}

void FDC_DmaPushByte(uint8_t byte)
{
	FdcDma.Ff8604Recent = static_cast<uint16_t>((FdcDma.Ff8604Recent & 0xFF00) | byte);
	// With a sector count of 0 the byte is lost and status bit 0 goes low, which means an error.
	// The byte still shows in the low half of the last value seen at 0xFF8604.
	if (FdcDma.SectorCount == 0) {
		FdcDma.Status &= ~1;
		return;
	}
	FdcDma.Status |= 1;
	FdcDma.Fifo[FdcDma.FifoSize++] = byte;
	// Bytes wait here until there are 16, and the rest of a transfer stays for the next command.
	// The 6 bytes of one read address do not reach RAM; the third such command completes a block
	// and leaves 2 bytes over.
	if (FdcDma.FifoSize < 16)
		return;
	const uint32_t address = FDC_GetDmaAddress();
	// The result is not used: the address and the counts move on even when part of the block lies
	// outside RAM.
	STMemory_CopyChecked(address, FdcDma.Fifo, 16, "FDC DMA push to fifo");
	FDC_SetDmaAddress(address + 16);
	FdcDma.Ff8604Recent = static_cast<uint16_t>(FdcDma.Fifo[14] << 8 | FdcDma.Fifo[15]);
	FdcDma.FifoSize = 0;
	// 32 blocks of 16 bytes make one sector of 512; the count then drops by one, and at 0 further
	// bytes are refused.
	FdcDma.BytesInSector -= 16;
	if (FdcDma.BytesInSector <= 0) {
		FdcDma.SectorCount--;
		FdcDma.BytesInSector = NUMBYTESPERSECTOR;
	}
}

uint8_t FDC_DmaPullByte()
{
	FdcDma.Status |= 1;
	// FifoSize counts the bytes still to be handed out. A fill sets it to 15 and returns byte 0,
	// so the next call brings it to 14 and takes Fifo[1]; at 0 it takes Fifo[15].
	if (FdcDma.FifoSize > 0) {
		FdcDma.FifoSize--;
		const uint8_t byte = FdcDma.Fifo[15 - FdcDma.FifoSize];
		FdcDma.Ff8604Recent = static_cast<uint16_t>((FdcDma.Ff8604Recent & 0xFF00) | byte);
		return byte;
	}
	// The block is read as stored in the memory image: RAM, ROM and register
	// bytes alike. The address wraps inside the 16 MB image.
	const uint32_t address = FDC_GetDmaAddress();
	for (uint32_t i = 0; i < 16; i++)
		FdcDma.Fifo[i] = AtariMemory[(address + i) & 0xFFFFFF];
	FDC_SetDmaAddress(address + 16);
	FdcDma.FifoSize = 15;
	FdcDma.BytesInSector -= 16;
	// The pull side counts a sector one block late, at the 33rd block.
	if (FdcDma.BytesInSector < 0) {
		FdcDma.SectorCount--;
		FdcDma.BytesInSector = NUMBYTESPERSECTOR;
	}
	FdcDma.Ff8604Recent = static_cast<uint16_t>(FdcDma.Fifo[14] << 8 | FdcDma.Fifo[0]);
	return FdcDma.Fifo[0];
}

uint8_t FDC_DmaPullByteChecked()
{
	// FDC_DmaPullByte does not look at the sector count itself, so callers that must respect the
	// end of the transfer come through here.
	if (FdcDma.SectorCount == 0) {
		FdcDma.Status &= ~1;
		return 0;
	}
	return FDC_DmaPullByte();
}

void FDC_SetDmaStatusError(bool error)
{
	// Bit 0 of the status is inverted: set means no error.
	FdcDma.Status = static_cast<uint16_t>(error ? (FdcDma.Status & ~1) : (FdcDma.Status | 1));
}

int FDC_DmaIsWriteMode() { return FdcDma.Mode & 0x100; }

void FDC_RaiseIrq(uint8_t source)
{
	// The MFP line is pulled low only on the change from no source to one; a further source is
	// just recorded in the latch.
	if (FdcState.IRQ_Signal == 0) {
		DriveIrqLine(0);
		if (LOG_TRACE_LEVEL(TRACE_FDC))
			Trace("fdc set irq 0x%x source 0x%x VBL=%d HBL=%d\n", FdcState.IRQ_Signal, source, VblCounter, nHBL);
	} else if (LOG_TRACE_LEVEL(TRACE_FDC)) {
		Trace("fdc set irq, irq 0x%x already set VBL=%d HBL=%d\n", FdcState.IRQ_Signal, VblCounter, nHBL);
	}
	// A floppy source drops the hard-disk bit; the hard disk replaces the floppy bits.
	if (source == FDC_IRQ_SOURCE_HDC)
		FdcState.IRQ_Signal = FDC_IRQ_SOURCE_HDC;
	else
		FdcState.IRQ_Signal = static_cast<uint8_t>(source | (FdcState.IRQ_Signal & 0xE7));
}

void FDC_ClearIrq()
{
	// A forced interrupt holds the line: the other sources are dropped and the line stays low.
	// Callers that may end it remove the forced bit first.
	if (FdcState.IRQ_Signal & FDC_IRQ_SOURCE_FORCED) {
		FdcState.IRQ_Signal = FDC_IRQ_SOURCE_FORCED;
		if (LOG_TRACE_LEVEL(TRACE_FDC))
			Trace("fdc clear irq not done, irq forced VBL=%d HBL=%d\n", VblCounter, nHBL);
		return;
	}
	FdcState.IRQ_Signal = 0;
	DriveIrqLine(1);
	if (LOG_TRACE_LEVEL(TRACE_FDC))
		Trace("fdc clear irq VBL=%d HBL=%d\n", VblCounter, nHBL);
}

void FDC_ClearHdcIrq()
{
	// Takes away the hard-disk source alone; a floppy interrupt that is still pending keeps the
	// line low.
	FdcState.IRQ_Signal &= ~FDC_IRQ_SOURCE_HDC;
	if (FdcState.IRQ_Signal == 0)
		DriveIrqLine(1);
}

// ---------------------------------------------------------------------------
// DMA registers

bool FDC_DmaWordRefusesRead(int size) { return size == 1 && !IsFalcon(); }
// Byte writes are refused on all machines, while byte reads are allowed on the Falcon.
bool FDC_DmaWordRefusesWrite(int size) { return size == 1; }

namespace {

// A refused access to a word register faults and has no effect on the chip.
bool RefusedByteAccess(bool read)
{
	if (!(read ? FDC_DmaWordRefusesRead : FDC_DmaWordRefusesWrite)(IoMemAccessSize))
		return false;
	IoMem_ReportBusError(IoAccessCurrentAddress, read, 1);
	return true;
}

} // namespace

void FDC_DiskController_WriteWord()
{
	// Must come first: a refused access may not change the mode, the count or a controller
	// register.
	if (RefusedByteAccess(false))
		return;
	M68000_AddCpuCycles(4);
	const uint16_t value = static_cast<uint16_t>(Memory_LoadBE16(&IoByte(0xFF8604)));
	TraceBeam("fdc write 8604 data=0x%x", value);
	// The mode bits are tested in order: 0x10 picks the sector count, then 0x08 the hard-disk
	// port, else bits 1 and 2 choose a controller register. Mode 0x80 is the command register,
	// 0x82 track, 0x84 sector and 0x86 data.
	if (FdcDma.Mode & 0x10) {
		FdcDma.SectorCount = value & 0xFF;
		TraceBeam("fdc write 8604 dma sector count=0x%x", FdcDma.SectorCount);
		return;
	}
	// Comes before the dispatch, so the last value on the bus is right for both the hard-disk and
	// the floppy path. A sector count write leaves it unchanged.
	FdcDma.Ff8604Recent = static_cast<uint16_t>((FdcDma.Ff8604Recent & 0xFF00) | (value & 0xFF));
	if (FdcDma.Mode & 0x08) {
		TraceBeam("fdc write 8604 hdc command addr=%x command=0x%x", FdcDma.Mode & 7, value & 0xFF);
		HDC_ReceiveCommandByte(FdcDma.Mode & 7, static_cast<uint8_t>(value));
		return;
	}
	WriteRegister((FdcDma.Mode >> 1) & 3, static_cast<uint8_t>(value));
}

void FDC_DiskControllerStatus_ReadWord()
{
	if (RefusedByteAccess(true))
		return;
	uint16_t value;
	if (FdcDma.Mode & 0x10) {
		// The sector count cannot be read back.
		value = FdcDma.Ff8604Recent;
	} else {
		// The extra cycles apply when a controller is really asked; reading in sector count mode
		// returns the last bus value without them.
		M68000_AddCpuCycles(4);
		if (FdcDma.Mode & 0x08)
			value = HDC_StatusByte();
		else
			value = ReadRegister((FdcDma.Mode >> 1) & 3);
		FdcDma.Ff8604Recent = static_cast<uint16_t>((FdcDma.Ff8604Recent & 0xFF00) | (value & 0xFF));
	}
	Memory_StoreBE16(&IoByte(0xFF8604), value);
	TraceBeam("fdc read 8604 ctrl status=0x%x", value);
}

void FDC_DmaModeControl_WriteWord()
{
	if (RefusedByteAccess(false))
		return;
	M68000_AddCpuCycles(4);
	const uint16_t old_mode = FdcDma.Mode;
	// The old mode is kept above so that a change of bit 0x100, the direction, can be seen;
	// writing the same direction again does not reset the DMA.
	FdcDma.Mode = static_cast<uint16_t>(Memory_LoadBE16(&IoByte(0xFF8606)));
	TraceBeam("fdc write 8606 ctrl=0x%x", FdcDma.Mode);
	// A driver resets the DMA (flipping the direction bit) before and after
	// each hard-disk command; the status byte belongs to the target, not to
	// the DMA chip, and survives it until the next command starts.
	if ((old_mode ^ FdcDma.Mode) & 0x100)
		DmaReset();
}

void FDC_DmaStatus_ReadWord()
{
	if (RefusedByteAccess(true))
		return;
	// Bit 1 tells whether sectors are left and is worked out at each read, so the code that
	// changes the count need not keep it.
	FdcDma.Status = static_cast<uint16_t>(FdcDma.SectorCount ? (FdcDma.Status | 2) : (FdcDma.Status & ~2));
	// Just the low three bits come from the status; the others show the last value that passed
	// through 0xFF8604.
	Memory_StoreBE16(&IoByte(0xFF8606), (FdcDma.Ff8604Recent & 0xFFF8) | FdcDma.Status);
}

void FDC_DmaAddress_WriteByte()
{
	// The guest's byte is already in the I/O image when this runs, so bits that the address cannot
	// have are cleared in place: the high ones by machine, and the lowest to keep the address
	// even.
	const uint32_t reg = IoAccessCurrentAddress;
	if (reg == 0xFF8609)
		IoByte(reg) &= M68000_DmaAddressHighMask();
	else if (reg == 0xFF860D)
		IoByte(reg) &= 0xFE;
	if (LOG_TRACE_LEVEL(TRACE_FDC))
		TraceBeam("fdc write dma address %x val=0x%02x address=0x%x", reg, IoByte(reg), FDC_GetDmaAddress());
}

void FDC_DmaAddress_ReadByte()
{
	if (LOG_TRACE_LEVEL(TRACE_FDC))
		TraceBeam("fdc read dma address %x val=0x%02x address=0x%x", IoAccessCurrentAddress,
		          IoByte(IoAccessCurrentAddress), FDC_GetDmaAddress());
}

void FDC_ff860f_ReadByte() { IoByte(0xFF860F) = 0x80; }
void FDC_ff860f_WriteByte() {}

// ---------------------------------------------------------------------------
// WD1772

uint8_t FDC_CommandTypeOf(uint8_t command)
{
	if (!(command & 0x80))
		return 1;
	if ((command & 0xC0) == 0x80)
		return 2;
	if ((command & 0xF0) == 0xD0)
		return 4;
	return 3;
}

int FDC_FinishCommand(bool raise_irq)
{
	TraceBeam("fdc complete command");
	FdcState.STR &= ~FDC_STR_BUSY;
	if (DriveSelected())
		Statusbar_SetFloppyLed(SelectedDrive(), LED_STATE_ON);
	// A forced interrupt ends a command without this source; the normal and failing ends of
	// commands raise it.
	if (raise_irq)
		FDC_RaiseIrq(FDC_IRQ_SOURCE_COMPLETE);
	// The motor keeps running after a command, so the motor-stop states follow. The 0 returned
	// lets a state end with this call and state 73 run in the same event.
	FdcState.Command = FDCEMU_CMD_MOTOR_STOP;
	FdcState.CommandState = 73;
	return 0;
}

bool FDC_CheckTrackOnVerify()
{
	if (!DriveReady()) {
		TraceBeam("fdc type I verify track failed disabled/empty drive=%d", SelectedDrive());
		return false;
	}
	const int drive = SelectedDrive();
	// Compares the real head position with the track register, which is how a seek that started
	// from a wrong TR is found out.
	if (FdcDriveState[drive].HeadTrack != FdcState.TR) {
		TraceBeam("fdc type I verify track failed TR=0x%x head=0x%x drive=%d", FdcState.TR,
		          FdcDriveState[drive].HeadTrack, drive);
		return false;
	}
	// Side 1 needs a two-sided disk in a two-headed drive; otherwise there are no ID fields to
	// verify against.
	if (FdcState.Side == 1 && !(GeometryOf(drive).sides == 2 && FdcDriveState[drive].NumberOfHeads == 2)) {
		TraceBeam("fdc type I verify track failed TR=0x%x head=0x%x side=1 doesn't exist drive=%d", FdcState.TR,
		          FdcDriveState[drive].HeadTrack, drive);
		return false;
	}
	return true;
}

int FDC_GetStatusBarText(char *buffer, int size)
{
	struct CommandName {
		uint8_t first;
		const char *name;
	};
	// Sorted from high to low, so the first entry not above CR is the right one: 0x84 gives "RS"
	// and 0x50 gives "SI".
	static constexpr CommandName Names[] = {
		{0xF0, "WT"}, {0xE0, "RT"}, {0xD0, "FI"}, {0xC0, "RA"}, {0xA0, "WS"}, {0x80, "RS"},
		{0x60, "SO"}, {0x40, "SI"}, {0x20, "ST"}, {0x10, "SE"}, {0x00, "RE"},
	};
	const char *name = "RE";
	for (const CommandName &n : Names) {
		if (FdcState.CR >= n.first) {
			name = n.name;
			break;
		}
	}
	// Drive 0 is shown when none is selected, so the index stays valid.
	const int drive = DriveSelected() ? SelectedDrive() : 0;
	if (!buffer || size <= 0)
		return 0;
	const int length = snprintf(buffer, static_cast<size_t>(size), "%s:%02X %02X:%02X:%02X:%d", name, FdcState.CR,
	                            FdcDriveState[drive].HeadTrack, FdcState.TR, FdcState.SR, FdcState.Side);
	// snprintf returns the length the full text would have; for a text that was cut, the length
	// really stored is returned.
	return length < size ? length : size - 1;
}

// Sets up the parts that FDC_Reset leaves alone, such as the head positions, speed, density and
// heads of the drives.
void FDC_Init()
{
	Trace("fdc init\n");
	for (FdcDriveRecord &drive : FdcDriveState) {
		drive.Enabled = 1;
		drive.DiskInserted = 0;
		drive.RPM = FDC_RPM_STANDARD;
		drive.Density = 1;
		drive.HeadTrack = 0;
		drive.NumberOfHeads = 2;
		drive.IndexPulse_Time = 0;
	}
	FDC_TrackBuffer_Clear();
	FdcState.EmulationMode = 1;
}

void FDC_Reset(bool cold)
{
	Trace("fdc reset mode=%s\n", cold ? "cold" : "warm");
	FdcState.CR = 0;
	FdcState.STR = 0;
	FdcState.SR = 1;
	FdcState.StatusTypeI = 0;
	// A warm reset keeps the track and data registers and the last bus value; a cold one clears
	// them too.
	if (cold) {
		FdcState.TR = 0;
		FdcState.DR = 0;
		FdcDma.Ff8604Recent = 0;
	}
	FdcState.StepDirection = 1;
	FdcState.Command = FDCEMU_CMD_NULL;
	FdcState.CommandState = 0;
	FdcState.CommandType = 0;
	FdcState.InterruptCond = 0;
	FdcState.IRQ_Signal = 0;
	FdcState.IndexPulse_Counter = 0;
	// The motor is off after the reset, so neither drive has index timing until it starts again.
	for (FdcDriveRecord &drive : FdcDriveState)
		drive.IndexPulse_Time = 0;
	// Bit 0 set means no DMA error.
	FdcDma.Status = 1;
	FdcDma.Mode = 0;
	DmaReset();
	// The reset line also resets the hard disks; a DMA reset through
	// 0xFF8606 alone does not reach them (see FDC_DmaModeControl_WriteWord).
	HDC_ClearStatus();
	FDC_TrackBuffer_Clear();
	IPF_Reset();
}

// ---------------------------------------------------------------------------
// Snapshot: five blocks with fixed little-endian layouts

namespace {

constexpr int SNAP_STATE_BYTES = 52;
constexpr int SNAP_DMA_BYTES = 44;
constexpr int SNAP_DRIVE_BYTES = 24;
// Size and read position take 8 bytes; each entry then takes 4: the byte, one unused byte and a
// 16-bit timing.
constexpr int SNAP_TRACK_BYTES = 8 + 4 * FDC_TRACK_BUFFER_SIZE;
constexpr int SNAP_RESERVED_BYTES = FDC_TRACK_BUFFER_SIZE;

using Le = uint8_t;
void Put(Le *p, int offset, uint64_t v, int bytes) { MemorySnapShot_StoreLE(p + offset, v, bytes); }
uint64_t Get(const Le *p, int offset, int bytes) { return MemorySnapShot_LoadLE(p + offset, bytes); }
// Goes through the unsigned 32-bit type, so a stored 0xFFFFFFFF comes back as -1, for example when
// no drive is selected.
int32_t GetS32(const Le *p, int offset) { return static_cast<int32_t>(static_cast<uint32_t>(Get(p, offset, 4))); }

// The offsets are the file format and must match DecodeState. The gaps between fields stay 0
// because the block is cleared before.
void EncodeState(Le *p)
{
	const FdcStateRecord &s = FdcState;
	Put(p, 0, s.DR, 1);
	Put(p, 1, s.TR, 1);
	Put(p, 2, s.SR, 1);
	Put(p, 3, s.CR, 1);
	Put(p, 4, s.STR, 1);
	Put(p, 8, static_cast<uint32_t>(s.StepDirection), 4);
	Put(p, 12, s.Side, 1);
	Put(p, 16, static_cast<uint32_t>(s.DriveSelSignal), 4);
	Put(p, 20, s.IRQ_Signal, 1);
	Put(p, 24, static_cast<uint32_t>(s.Command), 4);
	Put(p, 28, static_cast<uint32_t>(s.CommandState), 4);
	Put(p, 32, s.CommandType, 1);
	Put(p, 33, s.ReplaceCommandPossible, 1);
	Put(p, 34, s.StatusTemp, 1);
	Put(p, 35, s.StatusTypeI, 1);
	Put(p, 36, static_cast<uint32_t>(s.IndexPulse_Counter), 4);
	Put(p, 40, s.NextSector_ID_Field_TR, 1);
	Put(p, 41, s.NextSector_ID_Field_SR, 1);
	Put(p, 42, s.NextSector_ID_Field_LEN, 1);
	Put(p, 43, s.NextSector_ID_Field_CRC_OK, 1);
	Put(p, 44, s.InterruptCond, 1);
	Put(p, 48, static_cast<uint32_t>(s.EmulationMode), 4);
}

// Fills the caller's record and then says whether it can be used; the record must not be taken
// over when the result is false.
bool DecodeState(const Le *p, FdcStateRecord *s)
{
	s->DR = p[0];
	s->TR = p[1];
	s->SR = p[2];
	s->CR = p[3];
	s->STR = p[4];
	s->StepDirection = GetS32(p, 8);
	s->Side = p[12];
	s->DriveSelSignal = GetS32(p, 16);
	s->IRQ_Signal = p[20];
	s->Command = GetS32(p, 24);
	s->CommandState = GetS32(p, 28);
	s->CommandType = p[32];
	s->ReplaceCommandPossible = p[33];
	s->StatusTemp = p[34];
	s->StatusTypeI = p[35];
	s->IndexPulse_Counter = GetS32(p, 36);
	s->NextSector_ID_Field_TR = p[40];
	s->NextSector_ID_Field_SR = p[41];
	s->NextSector_ID_Field_LEN = p[42];
	s->NextSector_ID_Field_CRC_OK = p[43];
	s->InterruptCond = p[44];
	s->EmulationMode = GetS32(p, 48);
	// The command is checked before it indexes CommandFirstState, and the state must lie from that
	// entry up to the next. A command that starts at state 10 accepts 10 to 17, as the next one
	// starts at 18.
	const bool state_fits = s->Command == FDCEMU_CMD_NULL ||
	                        (s->Command > 0 && s->Command <= FDCEMU_CMD_MOTOR_STOP &&
	                         s->CommandState >= CommandFirstState[s->Command] &&
	                         s->CommandState < CommandFirstState[s->Command + 1]);
	// The drive number and the side serve as indexes and geometry values elsewhere, so values out
	// of range are refused here rather than at each use.
	return state_fits && (s->StepDirection == 1 || s->StepDirection == -1) && s->Side <= 1 &&
	       s->DriveSelSignal >= -1 && s->DriveSelSignal <= 1 && s->CommandType <= 4 &&
	       s->ReplaceCommandPossible <= 1 && s->StatusTypeI <= 1 && s->IndexPulse_Counter >= 0 &&
	       (s->EmulationMode == 1 || s->EmulationMode == 2);
}

void EncodeDma(Le *p)
{
	const FdcDmaRecord &d = FdcDma;
	Put(p, 0, d.Status, 2);
	Put(p, 2, d.Mode, 2);
	Put(p, 4, d.SectorCount, 2);
	Put(p, 6, static_cast<uint16_t>(d.BytesInSector), 2);
	memcpy(p + 8, d.Fifo, 16);
	Put(p, 24, static_cast<uint32_t>(d.FifoSize), 4);
	Put(p, 28, d.Ff8604Recent, 2);
	Put(p, 32, static_cast<uint32_t>(d.Reserved[0]), 4);
	Put(p, 36, static_cast<uint32_t>(d.Reserved[1]), 4);
	Put(p, 40, static_cast<uint32_t>(d.BytesToTransfer), 4);
}

bool DecodeDma(const Le *p, FdcDmaRecord *d)
{
	d->Status = static_cast<uint16_t>(Get(p, 0, 2));
	d->Mode = static_cast<uint16_t>(Get(p, 2, 2));
	d->SectorCount = static_cast<uint16_t>(Get(p, 4, 2));
	d->BytesInSector = static_cast<int16_t>(Get(p, 6, 2));
	memcpy(d->Fifo, p + 8, 16);
	d->FifoSize = GetS32(p, 24);
	d->Ff8604Recent = static_cast<uint16_t>(Get(p, 28, 2));
	d->Reserved[0] = GetS32(p, 32);
	d->Reserved[1] = GetS32(p, 36);
	d->BytesToTransfer = GetS32(p, 40);
	// FDC_DmaPushByte stores at Fifo[FifoSize] before it compares, so a restored size of 16 or
	// more would write past the array.
	return d->FifoSize >= 0 && d->FifoSize < 16 && d->BytesInSector <= NUMBYTESPERSECTOR;
}

void EncodeDrive(Le *p, const FdcDriveRecord &d)
{
	Put(p, 0, d.Enabled, 1);
	Put(p, 1, d.DiskInserted, 1);
	Put(p, 4, static_cast<uint32_t>(d.RPM), 4);
	Put(p, 8, static_cast<uint32_t>(d.Density), 4);
	Put(p, 12, d.HeadTrack, 1);
	Put(p, 13, d.NumberOfHeads, 1);
	Put(p, 16, d.IndexPulse_Time, 8);
}

bool DecodeDrive(const Le *p, FdcDriveRecord *d)
{
	d->Enabled = p[0];
	d->DiskInserted = p[1];
	d->RPM = GetS32(p, 4);
	d->Density = GetS32(p, 8);
	d->HeadTrack = p[12];
	d->NumberOfHeads = p[13];
	d->IndexPulse_Time = Get(p, 16, 8);
	// The lower speed limit keeps the divisor in RevolutionFdcCycles at 1000 or more, and the
	// density must be one of the three factors that the byte time is divided by.
	return d->Enabled <= 1 && d->DiskInserted <= 1 && d->RPM >= 60000 &&
	       (d->Density == 1 || d->Density == 2 || d->Density == 4) && d->HeadTrack <= FDC_PHYSICAL_MAX_TRACK &&
	       (d->NumberOfHeads == 1 || d->NumberOfHeads == 2);
}

} // namespace

void FDC_MemorySnapShot_Capture(bool save)
{
	static uint8_t state[SNAP_STATE_BYTES], dma[SNAP_DMA_BYTES], drives[2 * SNAP_DRIVE_BYTES];
	static uint8_t track[SNAP_TRACK_BYTES], reserved[SNAP_RESERVED_BYTES];
	// The blocks are static and so keep the data of the last call; clearing them keeps old bytes
	// out of the gaps and the reserved block.
	memset(state, 0, sizeof state);
	memset(dma, 0, sizeof dma);
	memset(drives, 0, sizeof drives);
	memset(track, 0, sizeof track);
	memset(reserved, 0, sizeof reserved);
	if (save) {
		EncodeState(state);
		EncodeDma(dma);
		EncodeDrive(drives, FdcDriveState[0]);
		EncodeDrive(drives + SNAP_DRIVE_BYTES, FdcDriveState[1]);
		Put(track, 0, static_cast<uint32_t>(FdcTrackBuffer.Size), 4);
		Put(track, 4, static_cast<uint32_t>(FdcTrackBuffer.PosRead), 4);
		for (int i = 0; i < FDC_TRACK_BUFFER_SIZE; i++) {
			track[8 + 4 * i] = FdcTrackBuffer.Data[i].Byte;
			Put(track, 8 + 4 * i + 2, FdcTrackBuffer.Data[i].Timing, 2);
		}
	}
	// The same five transfers in the same order serve saving and restoring, so the layout cannot
	// differ between the two.
	MemorySnapShot_Transfer(state, sizeof state);
	MemorySnapShot_Transfer(dma, sizeof dma);
	MemorySnapShot_Transfer(drives, sizeof drives);
	MemorySnapShot_Transfer(track, sizeof track);
	MemorySnapShot_Transfer(reserved, sizeof reserved);
	if (save)
		return;

	// Everything is decoded into local records first. If one check fails, the running state stays
	// untouched and the restore is marked as failed.
	FdcStateRecord new_state{};
	FdcDmaRecord new_dma{};
	FdcDriveRecord new_drives[2]{};
	const int32_t size = GetS32(track, 0);
	const int32_t pos = GetS32(track, 4);
	if (!DecodeState(state, &new_state) || !DecodeDma(dma, &new_dma) || !DecodeDrive(drives, &new_drives[0]) ||
	    !DecodeDrive(drives + SNAP_DRIVE_BYTES, &new_drives[1]) || size < 0 || size > FDC_TRACK_BUFFER_SIZE ||
	    pos < 0 || pos > size) {
		MemorySnapShot_MarkFailed();
		return;
	}
	FdcState = new_state;
	FdcDma = new_dma;
	FdcDriveState[0] = new_drives[0];
	FdcDriveState[1] = new_drives[1];
	FdcTrackBuffer.Size = size;
	FdcTrackBuffer.PosRead = pos;
	for (int i = 0; i < FDC_TRACK_BUFFER_SIZE; i++) {
		FdcTrackBuffer.Data[i].Byte = track[8 + 4 * i];
		FdcTrackBuffer.Data[i].Timing = static_cast<uint16_t>(Get(track, 8 + 4 * i + 2, 2));
	}
}

// ---------------------------------------------------------------------------
// Drives

void FDC_SetDriveSide(uint8_t old_port_a, uint8_t new_port_a)
{
	// The three port bits are active low: bit 0 picks the side, bit 1 drive 0 and bit 2 drive 1.
	// Value 5 selects drive 0, side 0; value 2 selects drive 1, side 1. With both drive bits low,
	// drive 0 wins.
	old_port_a &= 7;
	new_port_a &= 7;
	if (old_port_a == new_port_a)
		return;
	const int drive = !(new_port_a & 2) ? 0 : !(new_port_a & 4) ? 1 : -1;
	const uint8_t side = static_cast<uint8_t>(1 - (new_port_a & 1));
	if (LOG_TRACE_LEVEL(TRACE_FDC))
		Trace("fdc change drive/side io_porta_old=0x%x io_porta_new=0x%x side %d->%d drive %d->%d VBL=%d HBL=%d\n",
		      old_port_a, new_port_a, FdcState.Side, side, FdcState.DriveSelSignal, drive, VblCounter, nHBL);
	// A change of side alone keeps the index timing, as the same disk goes on turning. On a change
	// of drive the old one loses its timing, and the new one starts at a random position if the
	// motor is on and it holds a disk.
	if (drive != FdcState.DriveSelSignal) {
		if (DriveSelected())
			FdcDriveState[SelectedDrive()].IndexPulse_Time = 0;
		if (drive >= 0) {
			if (FdcDriveState[drive].DiskInserted && (FdcState.STR & FDC_STR_MOTOR_ON))
				StartIndexTiming(drive);
			else
				FdcDriveState[drive].IndexPulse_Time = 0;
		}
	}
	FdcState.DriveSelSignal = drive;
	FdcState.Side = side;
	IPF_SetDriveSelect(old_port_a, new_port_a);
}

void FDC_EnableDrive(int drive, bool on)
{
	if (drive < 0 || drive > 1)
		return;
	Trace("fdc enable drive=%d %s\n", drive, on ? "on" : "off");
	FdcDriveState[drive].Enabled = on;
	IPF_SetDriveEnabled(drive, on);
}

void FDC_SetDriveHeads(int drive, int heads)
{
	if (drive < 0 || drive > 1)
		return;
	Trace("fdc set nbr heads drive=%d %d\n", drive, heads);
	// Any count other than 1 is stored as 2, the two values that a snapshot restore accepts.
	FdcDriveState[drive].NumberOfHeads = static_cast<uint8_t>(heads == 1 ? 1 : 2);
	IPF_SetDriveDoubleSided(drive, heads == 2);
}

void FDC_DiskInserted(int drive)
{
	if (drive < 0 || drive > 1)
		return;
	Trace("fdc insert drive=%d\n", drive);
	FdcDriveState[drive].DiskInserted = 1;
	// A disk put in while the motor runs starts turning at once; otherwise timing begins with
	// FDC_StartMotor.
	if (FdcState.STR & FDC_STR_MOTOR_ON)
		StartIndexTiming(drive);
	else
		FdcDriveState[drive].IndexPulse_Time = 0;
	// An STX image records double-density tracks; its file is no sector
	// image to guess a geometry from.
	FdcDriveState[drive].Density = IsStx(drive) ? 1 : DensityHolding(GeometryOf(drive).sectors_per_track);
}

void FDC_DiskEjected(int drive)
{
	if (drive < 0 || drive > 1)
		return;
	Trace("fdc eject drive=%d\n", drive);
	FdcDriveState[drive].DiskInserted = 0;
	// Without an index time FDC_IndexPosition gives -1, so searches and waits find no disk
	// position any more.
	FdcDriveState[drive].IndexPulse_Time = 0;
}

int FDC_TrackLengthBytes(int drive) { return FDC_TRACK_BYTES_STANDARD * FdcDriveState[drive & 1].Density; }

int FDC_IndexPosition(int *cycles_per_revolution)
{
	// Returns before the revolution is written, so callers that pass a pointer set their variable
	// beforehand.
	if (!DriveSelected() || FdcDriveState[SelectedDrive()].IndexPulse_Time == 0)
		return -1;
	const int drive = SelectedDrive();
	if (cycles_per_revolution)
		*cycles_per_revolution = static_cast<int>(RevolutionFdcCycles(drive));
	// CPU cycles since the pulse, shifted down to the base CPU speed. The position is not reduced
	// to one revolution, so it can pass the end until FDC_UpdateIndexPulse has moved the index
	// time on.
	const uint32_t elapsed =
	    static_cast<uint32_t>(static_cast<uint64_t>(GlobalCpuClock) - FdcDriveState[drive].IndexPulse_Time) >>
	    CpuClockShift;
	int position = static_cast<int>(std::rint(elapsed * FdcClock() / FDC_NOMINAL_CLOCK));
	if (IsFalcon())
		position /= 2;
	return position;
}

int FDC_IndexPositionBytes()
{
	const int p = FDC_IndexPosition(nullptr);
	// One byte lasts 256 cycles divided by the density: position 2560 is byte 10 at double density
	// and byte 20 at high.
	return p < 0 ? -1 : p * Density() / 256;
}

int FDC_IndexSignalActive()
{
	const int p = FDC_IndexPosition(nullptr);
	return p >= 0 && p < FDC_INDEX_SIGNAL_CYCLES ? 1 : 0;
}

int FDC_DelayToNextIndex()
{
	int revolution = 0;
	const int p = FDC_IndexPosition(&revolution);
	if (p < 0)
		return -1;
	// When the pulse is less than two cycles away or already due, the one after it is meant, a
	// full revolution later.
	return revolution - p < 2 ? revolution : revolution - p;
}

void FDC_UpdateIndexPulse()
{
	// No pulses come without a turning disk, so the waits that count them stand still.
	if (!(FdcState.STR & FDC_STR_MOTOR_ON) || !DriveReady())
		return;
	const int drive = SelectedDrive();
	FdcDriveRecord &d = FdcDriveState[drive];
	if (d.IndexPulse_Time == 0)
		StartIndexTiming(drive);
	const uint64_t revolution = RevolutionCpuCycles(drive);
	if (static_cast<uint64_t>(GlobalCpuClock) - d.IndexPulse_Time < revolution)
		return;
	// The time moves on by exactly one revolution, not to the current clock, so a late call does
	// not shift later pulses. Each call counts at most one pulse; a longer gap is caught up by the
	// following calls.
	d.IndexPulse_Time += revolution;
	FdcState.IndexPulse_Counter++;
	if (LOG_TRACE_LEVEL(TRACE_FDC))
		Trace("fdc update index drive=%d side=%d counter=%d ip_time=%llu VBL=%d HBL=%d\n", drive, FdcState.Side,
		      FdcState.IndexPulse_Counter, static_cast<unsigned long long>(d.IndexPulse_Time), VblCounter, nHBL);
	// I2 of a force interrupt: each index pulse raises an interrupt until the next command clears
	// the condition.
	if (FdcState.InterruptCond & 0x04) {
		TraceBeam("fdc type IV force int on index, set irq");
		FDC_RaiseIrq(FDC_IRQ_SOURCE_INDEX);
	}
}

bool FDC_StartMotor(uint8_t command)
{
	bool spin_up;
	// Bit 0x08 of the command switches the spin-up off, and a motor that already runs needs none.
	if ((command & 0x08) || (FdcState.STR & FDC_STR_MOTOR_ON)) {
		TraceBeam("fdc start motor without spinup");
		FdcState.STR |= FDC_STR_MOTOR_ON;
		spin_up = false;
	} else {
		TraceBeam("fdc start motor with spinup");
		// The spin-up bit goes low and the pulse count starts at 0; the command sets the bit again
		// after the sixth pulse.
		FdcState.STR &= ~FDC_STR_SPINUP;
		FdcState.IndexPulse_Counter = 0;
		FdcState.STR |= FDC_STR_MOTOR_ON;
		spin_up = true;
	}
	FDC_RefreshDriveLed(FdcState.STR);
	if (DriveReady()) {
		// A disk that is already turning keeps its position, so commands in a row see one steady
		// rotation.
		if (FdcDriveState[SelectedDrive()].IndexPulse_Time == 0)
			StartIndexTiming(SelectedDrive());
	} else {
		TraceBeam("fdc start motor : no disk/drive");
	}
	return spin_up;
}

void FDC_RefreshDriveLed(uint8_t status)
{
	if (DriveSelected())
		Statusbar_SetFloppyLed(SelectedDrive(), (status & FDC_STR_BUSY) ? LED_STATE_ON_BUSY : LED_STATE_ON);
}

int FDC_NextSectorIdDelay_Image(int drive, int heads, int track, int side)
{
	const int p = FDC_IndexPosition(nullptr);
	if (p < 0 || drive < 0 || drive > 1)
		return -1;
	const int density = FdcDriveState[drive].Density;
	const int b = p * density / 256;
	// Side 1 of a single-headed drive has no ID fields; the caller then polls until its pulse
	// limit ends the search.
	if (b < 0 || (side == 1 && heads == 1) || !ImageLoaded(drive))
		return -1;
	const ImageGeometry g = GeometryOf(drive);
	if (g.sectors_per_track == 0 || track >= g.tracks)
		return -1;

	// The next ID field whose start lies after the head's byte position.
	int sector = b < FDC_SECTOR_ID_FIRST ? 1 : (b - FDC_SECTOR_ID_FIRST) / FDC_SECTOR_BLOCK_BYTES + 2;
	// At byte 700 of a double-density track the ID of sector 2, at 686, has gone by: (700 - 72) /
	// 614 + 2 = 3. Sector 3 starts at 72 + 1228 = 1300, so 600 bytes remain, 153600 cycles.
	int delay_bytes;
	if (sector > g.sectors_per_track) {
		// Past the last ID the search goes on with sector 1 of the next revolution: the rest of
		// this track plus the 72 bytes before that ID.
		sector = 1;
		delay_bytes = FDC_TRACK_BYTES_STANDARD * density - b + FDC_SECTOR_ID_FIRST;
	} else {
		delay_bytes = FDC_SECTOR_ID_FIRST + FDC_SECTOR_BLOCK_BYTES * (sector - 1) - b;
	}
	// The ID found is kept for the state that runs when it has passed the head. A sector image
	// holds no IDs, so the track is the head's own, the size code is 2 and the CRC counts as good.
	FdcState.NextSector_ID_Field_TR = static_cast<uint8_t>(track);
	FdcState.NextSector_ID_Field_SR = static_cast<uint8_t>(sector);
	FdcState.NextSector_ID_Field_LEN = 2;
	FdcState.NextSector_ID_Field_CRC_OK = 1;
	return delay_bytes * 256 / density;
}

void FDC_UpdateEvent()
{
	// Taken before the event is acknowledged, so that the lateness of this event can be taken off
	// the next delay.
	const int pending = pending_count;
	CycInt_Acknowledge();
	// States with delay 0 follow each other here within one event. The index pulse is brought up
	// to date before each of them, because the states compare its counter.
	for (;;) {
		if (FdcState.STR & FDC_STR_MOTOR_ON)
			FDC_UpdateIndexPulse();
		if (FdcState.Command == FDCEMU_CMD_NULL)
			return;
		int delay = RunCommandState();
		if (delay == FDC_STATE_MISMATCH) {
			// Only a damaged state gets here: end the command with an error
			// rather than run a state that does not exist.
			Log_Throttled(fdc_lines, LOG_WARN, "FDC: command %d has no state %d, command ended\n", FdcState.Command,
			              FdcState.CommandState);
			SetStatus(0, FDC_STR_RNF);
			// A broken motor-stop state switches the motor off directly; other commands end
			// through the normal path with record not found and an interrupt.
			if (FdcState.Command == FDCEMU_CMD_MOTOR_STOP) {
				MotorStopped();
				return;
			}
			delay = FDC_FinishCommand(true);
		}
		// The motor has stopped inside the state just run, so no further event is scheduled.
		if (FdcState.Command == FDCEMU_CMD_NULL)
			return;
		if (delay > 0) {
			ScheduleEvent(delay, pending);
			return;
		}
	}
}

// ---------------------------------------------------------------------------
// Track buffer

void FDC_TrackBuffer_Clear()
{
	FdcTrackBuffer.Size = 0;
	FdcTrackBuffer.PosRead = 0;
}

void FDC_TrackBuffer_AddTimed(uint8_t byte, uint16_t timing)
{
	// Bytes beyond the buffer are dropped without a sign, so callers may append without checking
	// the room left.
	if (FdcTrackBuffer.Size >= FDC_TRACK_BUFFER_SIZE)
		return;
	FdcTrackBuffer.Data[FdcTrackBuffer.Size].Byte = byte;
	FdcTrackBuffer.Data[FdcTrackBuffer.Size].Timing = timing;
	FdcTrackBuffer.Size++;
}

void FDC_TrackBuffer_Add(uint8_t byte) { FDC_TrackBuffer_AddTimed(byte, static_cast<uint16_t>(ByteTime())); }

uint8_t FDC_TrackBuffer_ByteAt(int index)
{
	// An index outside the filled part gives 0, so entries left from an earlier command are not
	// seen.
	return index >= 0 && index < FdcTrackBuffer.Size ? FdcTrackBuffer.Data[index].Byte : 0;
}

int FDC_TrackBuffer_Size() { return FdcTrackBuffer.Size; }

uint8_t FDC_TrackBuffer_NextByte()
{
	// At the end the position stays where it is and further calls return 0.
	if (FdcTrackBuffer.PosRead >= FdcTrackBuffer.Size)
		return 0;
	return FdcTrackBuffer.Data[FdcTrackBuffer.PosRead++].Byte;
}

uint16_t FDC_TrackBuffer_CurrentTiming()
{
	// Past the last entry the normal byte time is given, so a caller still gets a usable delay.
	if (FdcTrackBuffer.PosRead >= FdcTrackBuffer.Size)
		return static_cast<uint16_t>(ByteTime());
	return FdcTrackBuffer.Data[FdcTrackBuffer.PosRead].Timing;
}

uint8_t FDC_WriteSectorToImage(int drive, int track, int sector, int side, int size)
{
	TraceBeam("fdc write sector addr=0x%x drive=%d track=%d sect=%d side=%d", FDC_GetDmaAddress(), drive, track,
	          sector, side);
	uint8_t data[1024] = {};
	// The count is limited to the 1024 bytes of the local block, and a shorter buffer leaves zeros
	// at its end.
	const int count = size < 0 ? 0 : size > 1024 ? 1024 : size;
	for (int i = 0; i < count; i++)
		data[i] = FdcTrackBuffer.Data[i].Byte;
	// A track of -1, from HeadTrack() without a drive, is refused here before the casts would turn
	// it into a large number. Each failure, a refused write included, reads as record not found.
	if (drive < 0 || track < 0 ||
	    !Floppy_WriteSectors(drive, data, static_cast<uint16_t>(sector), static_cast<uint16_t>(track),
	                         static_cast<uint16_t>(side), 1, nullptr, nullptr)) {
		Trace("fdc write sector failed\n");
		return FDC_STR_RNF;
	}
	return 0;
}
