// MC68901 MFP: the 16 interrupt channels with their enable, pending, mask
// and in-service registers, the moment the CPU sees a request, the
// acknowledge that hands over the vector, the eight GPIP lines with their
// edge detection, and the four timers.
//
// A running timer is not stepped cycle by cycle: each period is one event of
// the cycle scheduler in MFP-cycle units, and a program that reads a running
// counter gets it computed from the count the scheduler still has to run.
#include "io/mfp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "host/hostrandom.h"
#include "io/joy.h"
#include "io/rs232.h"
#include "video/video.h"
#include "sound/crossbar.h"
#include "sound/dmasnd.h"

MfpState MfpRegisters;

namespace {

MfpState &R = MfpRegisters;

// Register addresses
constexpr uint32_t MFP_GPIP = 0xFFFA01;
constexpr uint32_t MFP_AER = 0xFFFA03;
constexpr uint32_t MFP_DDR = 0xFFFA05;
constexpr uint32_t MFP_IERA = 0xFFFA07;
constexpr uint32_t MFP_IERB = 0xFFFA09;
constexpr uint32_t MFP_IPRA = 0xFFFA0B;
constexpr uint32_t MFP_IPRB = 0xFFFA0D;
constexpr uint32_t MFP_ISRA = 0xFFFA0F;
constexpr uint32_t MFP_ISRB = 0xFFFA11;
constexpr uint32_t MFP_IMRA = 0xFFFA13;
constexpr uint32_t MFP_IMRB = 0xFFFA15;
constexpr uint32_t MFP_VR = 0xFFFA17;
constexpr uint32_t MFP_TACR = 0xFFFA19;
constexpr uint32_t MFP_TBCR = 0xFFFA1B;
constexpr uint32_t MFP_TCDCR = 0xFFFA1D;

constexpr uint64_t NO_TIME = ~uint64_t{0};
constexpr uint8_t VR_SOFTWARE_EOI = 0x08;
constexpr int REGISTER_WAIT_CYCLES = 4; // every MFP register access
constexpr uint8_t AER_TIMER_B = 0x08;   // AER bit 3: timer B counts at the start of the display line

// The channel of each GPIP line
constexpr int GpipChannel[8] = {
	MFP_CHANNEL_GPIP0, MFP_CHANNEL_GPIP1, MFP_CHANNEL_GPIP2, MFP_CHANNEL_GPIP3,
	MFP_CHANNEL_GPIP4, MFP_CHANNEL_GPIP5, MFP_CHANNEL_GPIP6, MFP_CHANNEL_GPIP7,
};

// MFP clock cycles per counter step, by delay mode (0: stopped)
constexpr uint32_t Prescaler[8] = {0, 4, 10, 16, 50, 64, 100, 200};

struct TimerRow {
	int channel;
	int id;               // scheduler slot
	uint32_t data_address;
	const char *name;     // for traces: the timer, its register's short address, its pair
	const char *short_address;
	const char *pair;
};
constexpr TimerRow Timers[MFP_TIMER_COUNT] = {
	{MFP_CHANNEL_TIMER_A, CYCINT_ID_MFP_TIMERA, 0xFFFA1F, "A", "fa1f", "AB"},
	{MFP_CHANNEL_TIMER_B, CYCINT_ID_MFP_TIMERB, 0xFFFA21, "B", "fa21", "AB"},
	{MFP_CHANNEL_TIMER_C, CYCINT_ID_MFP_TIMERC, 0xFFFA23, "C", "fa23", "CD"},
	{MFP_CHANNEL_TIMER_D, CYCINT_ID_MFP_TIMERD, 0xFFFA25, "D", "fa25", "CD"},
};

// One program counts on the timer's real-world inaccuracy: its timer A and
// B periods get -2 to +2 MFP cycles when it runs this code.
constexpr uint32_t JITTER_PC = 0x14D78;
constexpr uint32_t JITTER_CODE_ADDRESS = 0x14D6C;
constexpr uint32_t JITTER_CODE = 0x11FAFF75;

// The operating system's timer D (the serial port's baud-rate clock) slowed
// to prescaler 200 and data 100 under --timer-d, which saves time on every
// machine that does not use the serial port. A timer D whose interrupt is
// enabled when it starts is a timer the system counts on (EmuTOS and TOS
// time their delay loops with it at boot): it runs as written.
constexpr uint8_t PATCHED_TDDR = 100;
constexpr uint8_t PATCHED_D_MODE = 7;

inline uint8_t &IoByte(uint32_t address) { return AtariMemory[address]; }
inline uint64_t Clock() { return static_cast<uint64_t>(GlobalCpuClock); }
inline uint32_t Count(uint8_t value) { return value == 0 ? 256 : value; }
inline uint8_t Bit(int channel) { return static_cast<uint8_t>(1u << (channel & 7)); }
inline uint8_t &Ier(int channel) { return channel >= 8 ? R.IERA : R.IERB; }
inline uint8_t &Ipr(int channel) { return channel >= 8 ? R.IPRA : R.IPRB; }
inline uint8_t &Isr(int channel) { return channel >= 8 ? R.ISRA : R.ISRB; }
inline uint8_t &Imr(int channel) { return channel >= 8 ? R.IMRA : R.IMRB; }

/*-----------------------------------------------------------------------*/
/* Traces */

struct Beam {
	int frame_cycles, line, line_cycle;
};

Beam BeamNow()
{
	Beam b{};
	Video_GetBeamPosition(&b.frame_cycles, &b.line, &b.line_cycle);
	return b;
}

__attribute__((cold, noinline, format(printf, 1, 2)))
void Trace(const char *format, ...)
{
	FILE *out = TraceFile != nullptr ? TraceFile : stderr;
	va_list args;
	va_start(args, format);
	vfprintf(out, format, args);
	va_end(args);
	fflush(out);
}

/*-----------------------------------------------------------------------*/
/* Interrupt controller */

// Whether channel c, or a channel above it, is in service: that blocks c.
bool BlockedByInService(int c)
{
	if (c >= 8)
		return (R.ISRA >> (c - 8)) != 0;
	return R.ISRA != 0 || (R.ISRB >> c) != 0;
}

// The highest pending, unmasked channel that became pending no later than
// the earliest new request and that no channel in service blocks; -1 for none.
int ChooseChannel()
{
	const unsigned requests = (unsigned{R.IPRA} & R.IMRA) << 8 | (unsigned{R.IPRB} & R.IMRB);
	for (int c = MFP_CHANNEL_COUNT - 1; c >= 0; c--) {
		if ((requests & (1u << c)) && R.ChannelPendingTime[c] <= R.EarliestNewPending && !BlockedByInService(c))
			return c;
	}
	return -1;
}

// Interrupt register writes decide again at the moment of their write access.
void EvaluateAtWrite() { MFP_EvaluateIrq(static_cast<uint64_t>(Cycles_ClockOnWrite())); }

// Every register access first waits; a write handler then takes the
// written byte from the I/O image, a read handler leaves its value there.
void Wait() { M68000_AddCpuCycles(REGISTER_WAIT_CYCLES); }

uint8_t Written(uint32_t address)
{
	Wait();
	return IoByte(address);
}

void ReadRegister(uint32_t address, const uint8_t &reg)
{
	Wait();
	IoByte(address) = reg;
}

void WriteEnable(uint8_t &ier, uint8_t &ipr, uint32_t address)
{
	const uint8_t value = Written(address);
	ipr &= value; // disabling a channel drops its pending request
	ier = value;
	EvaluateAtWrite();
}

void WriteAnd(uint8_t &reg, uint32_t address)
{
	reg &= Written(address);
	EvaluateAtWrite();
}

void WriteMask(uint8_t &imr, uint32_t address)
{
	imr = Written(address);
	EvaluateAtWrite();
}

// GPIP bits 7 (monochrome monitor detect, low for a monochrome monitor) and
// 0 (printer busy, low while printing is enabled) come from the machine's
// configuration; the devices drive bits 1-6 through MFP_SetGpipLine.
uint8_t ComposedInputLines()
{
	const ConfigScreen &screen = Config.Screen;
	const bool mono = screen.bUseExtVdiResolutions ? screen.nVdiColors == 0 : screen.nMonitorType == MONITOR_TYPE_MONO;
	uint8_t lines = R.GPIP & 0x7E;
	if (!mono)
		lines |= 0x80;
	// Bit 7 is inverted while STE/TT DMA sound plays (sound control bit 0)
	// and while the Falcon crossbar plays or records.
	const int machine = Config.System.nModelType;
	if ((machine == MACHINE_STE || machine == MACHINE_MEGA_STE || machine == MACHINE_TT) && DmaSnd_IsPlaying())
		lines ^= 0x80;
	if (machine == MACHINE_FALCON && Crossbar_IsPlayingOrRecording())
		lines ^= 0x80;
	// Bit 0 stays low while the parallel-port joystick 4 presses fire.
	if (!Config.Printer.bEnablePrinting &&
	    !(Config.Joysticks[4].nJoystickMode != JOYSTICK_DISABLED && (Joy_ReadPort(4) & 0x80)))
		lines |= 0x01;
	return lines;
}

// AER bit 3 moves the point of the display line at which timer B counts.
void MoveTimerBPosition()
{
	const Beam beam = BeamNow();
	const int old_pos = TB_pos;
	const int new_pos = Video_GetTimerBPosition(nHBL);
	if (LOG_TRACE_LEVEL(TRACE_MFP_WRITE | TRACE_VIDEO_HBL)) {
		const bool to_start = (R.AER & AER_TIMER_B) != 0;
		Trace("mfp/video AER bit 3 %s, timer B triggers on %s of line, old_pos=%d new_pos=%d video_cyc=%d %d@%d "
		      "pc=%x instr_cyc=%d\n",
		      to_start ? "0->1" : "1->0", to_start ? "start" : "end", old_pos, new_pos, beam.frame_cycles,
		      beam.line, beam.line_cycle, m68k_getpc(), instr_base_cycles);
	}
	TB_pos = new_pos;
	if (new_pos != old_pos)
		Video_ScheduleTimerB(nHBL, beam.line_cycle, new_pos);
}

/*-----------------------------------------------------------------------*/
/* Timers */

int TimerMode(int t)
{
	switch (t) {
	case MFP_TIMER_A: return R.TACR;
	case MFP_TIMER_B: return R.TBCR;
	case MFP_TIMER_C: return (R.TCDCR >> 4) & 7;
	default: return R.TCDCR & 7;
	}
}

bool TracingStarts() { return LOG_TRACE_LEVEL(TRACE_MFP_START); }

void TracePulseMode(int t)
{
	const Beam beam = BeamNow();
	Trace("mfp start AB handler=%d data=%d ctrl=%d timer_cyc=%d pending_cyc=%d video_cyc=%d %d@%d pc=%x "
	      "instr_cyc=%d pulse mode->delay mode\n",
	      Timers[t].id, R.DataRegister[t], TimerMode(t), static_cast<int>(R.timer_cyc[t]), R.pending_cyc,
	      beam.frame_cycles, beam.line, beam.line_cycle, m68k_getpc(), instr_base_cycles);
}

void TraceStartStop(int t, bool start, bool first)
{
	const Beam beam = BeamNow();
	Trace("mfp %s %s handler=%d data=%d ctrl=%d timer_cyc=%d pending_cyc=%d video_cyc=%d %d@%d pc=%x "
	      "instr_cyc=%d first=%s resume=%s\n",
	      start ? "start" : "stop", Timers[t].pair, Timers[t].id, R.DataRegister[t], TimerMode(t),
	      static_cast<int>(R.timer_cyc[t]), R.pending_cyc, beam.frame_cycles, beam.line, beam.line_cycle,
	      m68k_getpc(), instr_base_cycles, first ? "true" : "false", R.Resume[t] ? "true" : "false");
}

// The delay-mode prescaler index of timer A or B; pulse-width modes run as
// delay modes.
int DelayIndexAB(int t, int mode)
{
	if (mode < 9)
		return mode == 8 ? 0 : mode;
	if (TracingStarts())
		TracePulseMode(t);
	return mode & 7;
}

int Jitter()
{
	if (m68k_getpc() == JITTER_PC && STMemory_ReadLong(JITTER_CODE_ADDRESS) == JITTER_CODE)
		return static_cast<int>(HostRandom_Below(5)) - 2;
	return 0;
}

// One period of `value` counts at the prescaler of delay mode `index`, in
// MFP cycles; timers A and B get the jitter.
uint32_t Period(int t, uint8_t value, int index)
{
	uint32_t period = Count(value) * Prescaler[index];
	if (period != 0 && t <= MFP_TIMER_B)
		period = static_cast<uint32_t>(static_cast<int>(period) + Jitter());
	return period;
}

// A control write starts the timer with `period` or, with 0, stops it. A
// start continues a frozen count when the slot holds one, so a change from
// one delay mode to another keeps the count in progress; otherwise the
// period starts at the write access within the instruction.
void StartOrStop(int t, uint32_t period)
{
	const int id = Timers[t].id;
	CycInt_RemovePending(id);
	if (period != 0) {
		if (R.Resume[t]) {
			CycInt_ResumeStopped(id);
		} else {
			CycInt_AddRelativeWithOffset(static_cast<int>(period), CYCINT_CYCLES_MFP, id,
			                             Cycles_InstrOffsetOnWrite() * CYCINT_UNITS_PER_CPU_CYCLE);
			R.Resume[t] = 1;
		}
	}
	R.timer_cyc[t] = period;
	if (TracingStarts())
		TraceStartStop(t, period != 0, true);
}

// Timer B entering event-count mode: the video counts no line end before this.
void ArmTimerBEvents() { TimerBEventArmCycle = Cycles_CounterOnWrite(CYCLES_COUNTER_VIDEO); }

void EnterEventCount(int t)
{
	CycInt_RemovePending(Timers[t].id);
	R.timer_cyc[t] = 0;
	if (t == MFP_TIMER_B)
		ArmTimerBEvents();
}

uint8_t LiveCounter(int t, int mode, bool stopping)
{
	return (t <= MFP_TIMER_B ? MFP_ReadTimerAB : MFP_ReadTimerCD)(mode, R.MainCounter[t], R.timer_cyc[t],
	                                                            Timers[t].id, stopping);
}

void WriteControlAB(int t, uint8_t &control, uint8_t value)
{
	const int mode = value & 0x0F;
	const int old = control;
	if (mode == old)
		return;
	if (mode == 8) {
		control = static_cast<uint8_t>(mode);
		EnterEventCount(t); // the main counter is not reloaded
		return;
	}
	if (mode == 0 && old >= 1 && old <= 7)
		R.MainCounter[t] = LiveCounter(t, old, true);
	control = static_cast<uint8_t>(mode);
	StartOrStop(t, Period(t, R.MainCounter[t], DelayIndexAB(t, mode)));
}

// The scheduler event of a timer: its channel is raised as late as the
// event ran, and the next period, reloaded from the data register, keeps
// the exact cadence; periods missed entirely are dropped.
void TimerEvent(int t)
{
	R.pending_cyc = -pending_count;
	CycInt_Acknowledge();
	const int id = Timers[t].id;
	const int mode = TimerMode(t);
	if (mode != 0)
		MFP_RaiseChannel(Timers[t].channel, R.pending_cyc / CYCINT_UNITS_PER_CPU_CYCLE);
	int index = mode;
	if (t <= MFP_TIMER_B) {
		if (mode == 8) {
			EnterEventCount(t);
			return;
		}
		index = DelayIndexAB(t, mode);
	}
	const uint32_t period = Period(t, R.DataRegister[t], index);
	CycInt_RemovePending(id);
	if (period != 0) {
		const int64_t units = (int64_t{period} * CYCINT_UNITS_PER_MFP_CYCLE) << CpuClockShift;
		if (units < R.pending_cyc)
			R.pending_cyc = static_cast<int32_t>(R.pending_cyc % units);
		CycInt_AddRelativeWithOffset(static_cast<int>(period), CYCINT_CYCLES_MFP, id, -R.pending_cyc);
		R.Resume[t] = 1;
	}
	R.timer_cyc[t] = period;
	if (TracingStarts())
		TraceStartStop(t, period != 0, false);
}

uint8_t ReadLiveCounter(const char *pair, int mode, uint8_t counter, uint32_t period, int id, bool stopping)
{
	if (CycInt_IsActive(id) && mode >= 1 && mode <= 7) {
		const uint32_t step = Prescaler[mode];
		const uint32_t left = static_cast<uint32_t>(std::max(CycInt_CyclesPassed(id, CYCINT_CYCLES_MFP), 0));
		counter = static_cast<uint8_t>((left + step - 1) / step);
		// Stopped between 1 and 0, the counter holds 0 and reads as 256.
		if (stopping && left < step) {
			counter = 0;
			if (LOG_TRACE_LEVEL(TRACE_MFP_READ))
				Trace("mfp read %s handler=%d stopping timer while data reg between 1 and 0 : forcing data to 256\n",
				      pair, id);
		}
	}
	if (LOG_TRACE_LEVEL(TRACE_MFP_READ)) {
		const Beam beam = BeamNow();
		Trace("mfp read %s handler=%d data=%d ctrl=%d timer_cyc=%d video_cyc=%d %d@%d pc=%x instr_cyc=%d\n", pair, id,
		      counter, mode, static_cast<int>(period), beam.frame_cycles, beam.line, beam.line_cycle, m68k_getpc(),
		      instr_base_cycles);
	}
	return counter;
}

bool TimerDPatchApplies()
{
	return Config.System.bPatchTimerD && TOS_ImageHolds(regs.instr_pc);
}

bool TimerDInterruptEnabled() { return (Ier(MFP_CHANNEL_TIMER_D) & Bit(MFP_CHANNEL_TIMER_D)) != 0; }

// Timer D starts as an interrupt timer: the data the patch replaced is the
// one the system wrote.
void UnpatchTimerDData()
{
	if (!R.TddrPatched)
		return;
	R.TddrPatched = 0;
	R.DataRegister[MFP_TIMER_D] = R.SavedTDDR;
	IoByte(Timers[MFP_TIMER_D].data_address) = R.SavedTDDR;
	if ((R.TCDCR & 0x07) == 0 && !R.Resume[MFP_TIMER_D])
		R.MainCounter[MFP_TIMER_D] = R.SavedTDDR;
}

void WriteData(int t)
{
	const uint32_t address = Timers[t].data_address;
	uint8_t value = Written(address);
	if (t == MFP_TIMER_D) {
		R.TddrPatched = 0;
		if (TimerDPatchApplies()) {
			R.SavedTDDR = value;
			R.TddrPatched = value != PATCHED_TDDR;
			value = PATCHED_TDDR;
			IoByte(address) = value;
		}
		if (Config.RS232.bEnableRS232 && (IoByte(MFP_TCDCR) & 0x07))
			RS232_SetBaudRateFromTimerD();
	}
	R.DataRegister[t] = value;
	// A stopped timer loads the value at once and forgets a frozen count; a
	// running one only takes it as its next reload.
	if (TimerMode(t) == 0) {
		R.MainCounter[t] = value;
		R.Resume[t] = 0;
	}
	if (LOG_TRACE_LEVEL(TRACE_MFP_WRITE)) {
		const Beam beam = BeamNow();
		Trace("mfp write data reg %s %s=0x%x new counter=0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n",
		      Timers[t].name, Timers[t].short_address, value, R.MainCounter[t], beam.frame_cycles, beam.line,
		      beam.line_cycle, m68k_getpc(), instr_base_cycles);
	}
}

// A read of a running timer's data register returns the live counter.
void ReadData(int t)
{
	Wait();
	const int mode = TimerMode(t);
	if (t >= MFP_TIMER_C || (mode >= 1 && mode <= 7))
		R.MainCounter[t] = LiveCounter(t, mode, false);
	IoByte(Timers[t].data_address) = R.MainCounter[t];
}

// TBDR in event-count mode: a line end that falls between the start of the
// reading instruction and its read access is already counted in the value
// read (the event itself still arrives through MFP_TimerB_CountEvent).
uint8_t TimerBEventCountRead()
{
	uint8_t &counter = R.MainCounter[MFP_TIMER_B];
	if (Config.Screen.bUseExtVdiResolutions) { // the video counts no lines there
		counter = 1;
		return counter;
	}
	const Beam beam = BeamNow();
	const int pos = beam.line_cycle >> CpuClockShift;
	const int pos_read = pos + (instr_base_cycles > 8 ? 8 : 4);
	uint8_t value = counter;
	if (nHBL >= VideoDisplayStartLine && nHBL < VideoDisplayEndLine && pos < TB_pos && TB_pos < pos_read) {
		value = counter == 1 ? R.DataRegister[MFP_TIMER_B] : static_cast<uint8_t>(counter - 1);
		if (LOG_TRACE_LEVEL(TRACE_MFP_READ))
			Trace("mfp read TB overlaps pos_start=%d TB_pos=%d pos_read=%d nHBL=%d \n", pos, TB_pos, pos_read, nHBL);
	}
	if (LOG_TRACE_LEVEL(TRACE_MFP_READ))
		Trace("mfp read TB data=%d video_cyc=%d %d@%d pc=%x instr_cyc=%d\n", value, beam.frame_cycles, beam.line,
		      beam.line_cycle, m68k_getpc(), instr_base_cycles);
	return value;
}

// One event on the input of timer A or B in event-count mode.
void CountEvent(int t, int32_t delay)
{
	uint8_t &counter = R.MainCounter[t];
	if (counter == 1) {
		counter = R.DataRegister[t];
		MFP_RaiseChannel(Timers[t].channel, delay);
	} else {
		counter--; // 0 wraps to 255: 0 counts as 256
	}
}

/*-----------------------------------------------------------------------*/
/* Snapshot block: the registers, timer data and main counters (1 byte
 * each), timer_cyc (4 each), resume flags (1 each), IrqChannel (4),
 * IrqRaised (1), IrqRaisedTime (8), IrqCpuLine (1), IrqEvaluateNeeded (1),
 * EarliestNewPending (8), ChannelPendingTime (16 x 8); little-endian. */

constexpr int SNAPSHOT_BYTES = 15 + 4 + 4 + 4 * 4 + 4 + 4 + 1 + 8 + 1 + 1 + 8 + 16 * 8;

class BlockCursor {
public:
	explicit BlockCursor(uint8_t *p) : p_(p) {}
	template <typename T>
	void Put(T value)
	{
		MemorySnapShot_StoreLE(p_, static_cast<uint64_t>(value), sizeof(T));
		p_ += sizeof(T);
	}
	template <typename T>
	void Get(T &value)
	{
		value = static_cast<T>(MemorySnapShot_LoadLE(p_, sizeof(T)));
		p_ += sizeof(T);
	}

private:
	uint8_t *p_;
};

// Both directions visit the fields in the block's order.
template <typename Visit>
void VisitFields(MfpState &s, Visit &&visit)
{
	for (uint8_t *reg : {&s.GPIP, &s.AER, &s.DDR, &s.IERA, &s.IERB, &s.IPRA, &s.IPRB, &s.ISRA, &s.ISRB, &s.IMRA,
	                     &s.IMRB, &s.VR, &s.TACR, &s.TBCR, &s.TCDCR})
		visit(*reg);
	for (uint8_t &v : s.DataRegister)
		visit(v);
	for (uint8_t &v : s.MainCounter)
		visit(v);
	for (uint32_t &v : s.timer_cyc)
		visit(v);
	for (uint8_t &v : s.Resume)
		visit(v);
	visit(s.IrqChannel);
	visit(s.IrqRaised);
	visit(s.IrqRaisedTime);
	visit(s.IrqCpuLine);
	visit(s.IrqEvaluateNeeded);
	visit(s.EarliestNewPending);
	for (uint64_t &v : s.ChannelPendingTime)
		visit(v);
}

// Values a save can hold: flags 0 or 1, a channel of -1 to 15.
bool Plausible(const MfpState &s)
{
	bool ok = s.IrqChannel >= -1 && s.IrqChannel < MFP_CHANNEL_COUNT && s.IrqRaised <= 1 && s.IrqCpuLine <= 1
		&& s.IrqEvaluateNeeded <= 1;
	for (uint8_t flag : s.Resume)
		ok = ok && flag <= 1;
	return ok;
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Device inputs */

void MFP_RaiseChannel(int channel, int32_t delay)
{
	const uint8_t bit = Bit(channel);
	uint8_t &ipr = Ipr(channel);
	if (!(Ier(channel) & bit)) {
		ipr &= static_cast<uint8_t>(~bit);
		R.IrqEvaluateNeeded = 1;
		return;
	}
	if (CpuInInterruptAck && LOG_TRACE_LEVEL(TRACE_MFP_EXCEPTION)) {
		const Beam beam = BeamNow();
		if (ipr & bit)
			Trace("mfp input, pending set again during iack for int=%d, skip one interrupt video_cyc=%d %d@%d\n",
			      channel, beam.frame_cycles, beam.line, beam.line_cycle);
		else
			Trace("mfp input, new pending set during iack for int=%d video_cyc=%d %d@%d\n", channel,
			      beam.frame_cycles, beam.line, beam.line_cycle);
	}
	// A channel still pending stays pending once: the second event is lost.
	ipr |= bit;
	R.ChannelPendingTime[channel] = Clock() - static_cast<uint64_t>(static_cast<int64_t>(delay));
	if ((Imr(channel) & bit) && R.ChannelPendingTime[channel] < R.EarliestNewPending)
		R.EarliestNewPending = R.ChannelPendingTime[channel];
	R.IrqEvaluateNeeded = 1;
}

void MFP_SetGpipLine(int line, int level)
{
	const uint8_t bit = static_cast<uint8_t>(1u << line);
	const uint8_t state = level ? bit : 0;
	if ((R.DDR & bit) || (R.GPIP & bit) == state)
		return;
	R.GPIP = static_cast<uint8_t>((R.GPIP & ~bit) | state);
	if ((R.AER & bit) == state)
		MFP_RaiseChannel(GpipChannel[line], 0);
}

void MFP_TimerA_CountEvent() { CountEvent(MFP_TIMER_A, 0); }

void MFP_TimerB_CountEvent(int32_t delay)
{
	if (LOG_TRACE_LEVEL(TRACE_VIDEO_HBL))
		Trace("mfp/video timer B new event count %d, delay=%d\n", R.MainCounter[MFP_TIMER_B] - 1, delay);
	CountEvent(MFP_TIMER_B, delay);
}

/*-----------------------------------------------------------------------*/
/* CPU side */

void MFP_EvaluateIrq(uint64_t time)
{
	const int c = ChooseChannel();
	if (c >= 0) {
		// An output already active keeps the moment it became active.
		if (!R.IrqRaised)
			R.IrqRaisedTime = time != 0 ? time : R.ChannelPendingTime[c];
		R.IrqRaised = 1;
		R.IrqChannel = c;
	} else {
		R.IrqRaised = 0;
	}
	R.EarliestNewPending = NO_TIME;
	R.IrqEvaluateNeeded = 0;
	M68000_SetSpecial(SPCFLAG_MFP);
}

// A request reaches the CPU 4 or more cycles after the output became
// active, never earlier; its end reaches it at once.
void MFP_DelayIrq()
{
	if (!R.IrqRaised) {
		R.IrqCpuLine = 0;
		M68000_UnsetSpecial(SPCFLAG_MFP);
	} else if (Clock() - R.IrqRaisedTime > 3) {
		R.IrqCpuLine = 1;
		M68000_UnsetSpecial(SPCFLAG_MFP);
	}
}

uint8_t MFP_GetIrqLine() { return R.IrqCpuLine; }

// The CPU has run the scheduler events that came due before it asks, so a
// higher channel raised during the acknowledge wins the vector.
int MFP_AcknowledgeIrq(int old_vector)
{
	const uint64_t now = Clock();
	MFP_EvaluateIrq(now);
	const int c = R.IrqChannel;
	const int vector = (R.VR & 0xF0) + c;
	if (vector != old_vector && LOG_TRACE_LEVEL(TRACE_MFP_EXCEPTION)) {
		const Beam beam = BeamNow();
		Trace("mfp iack change old_vec=0x%x new_vec=0x%x new_pc=0x%x video_cyc=%d %d@%d\n", old_vector * 4,
		      vector * 4, STMemory_ReadLong(static_cast<uint32_t>(vector) * 4), beam.frame_cycles, beam.line,
		      beam.line_cycle);
	}
	if (c >= 0) {
		const uint8_t bit = Bit(c);
		Ipr(c) &= static_cast<uint8_t>(~bit);
		if (R.VR & VR_SOFTWARE_EOI)
			Isr(c) |= bit;
		else
			Isr(c) &= static_cast<uint8_t>(~bit);
	}
	MFP_EvaluateIrq(now);
	return vector;
}

int MFP_TakeIrq()
{
	if (!R.IrqRaised || Clock() - R.IrqRaisedTime <= 3 || regs.imask > 5)
		return 0;
	if (LOG_TRACE_LEVEL(TRACE_MFP_EXCEPTION)) {
		const Beam beam = BeamNow();
		const uint32_t address = static_cast<uint32_t>((R.VR & 0xF0) + R.IrqChannel) * 4;
		Trace("mfp excep int=%d vec=0x%x new_pc=0x%x video_cyc=%d %d@%d\n", R.IrqChannel, address,
		      STMemory_ReadLong(address), beam.frame_cycles, beam.line, beam.line_cycle);
	}
	// The request is old enough for the CPU to see it: settle the line first,
	// since the level-6 update takes its level from it.
	MFP_DelayIrq();
	M68000_Exception(30);
	return 1;
}

/*-----------------------------------------------------------------------*/
/* Lifecycle */

// The resume flags stay, and the scheduler's events are left to the
// machine reset, which clears the scheduler first.
void MFP_Reset()
{
	const MfpState kept = R;
	R = MfpState{};
	for (int t = 0; t < MFP_TIMER_COUNT; t++)
		R.Resume[t] = kept.Resume[t];
	R.SavedTDDR = kept.SavedTDDR;
	// Lines 1-6 are the levels the devices drive on the pins, which a reset
	// of the MFP does not change: cleared, an ACIA line already high would
	// show its next fall as no change, and its interrupts would never come.
	R.GPIP = kept.GPIP & 0x7E;
	for (uint64_t &time : R.ChannelPendingTime)
		time = NO_TIME;
	R.EarliestNewPending = NO_TIME;
	R.IrqChannel = -1;
}

// A restore schedules nothing: the timer events come back with the
// scheduler's own block.
void MFP_Snapshot(bool save)
{
	uint8_t block[SNAPSHOT_BYTES] = {};
	if (save) {
		BlockCursor out(block);
		VisitFields(R, [&](auto &field) { out.Put(field); });
		MemorySnapShot_Transfer(block, SNAPSHOT_BYTES);
		return;
	}
	if (!MemorySnapShot_Transfer(block, SNAPSHOT_BYTES))
		return;
	MfpState restored = R;
	BlockCursor in(block);
	VisitFields(restored, [&](auto &field) { in.Get(field); });
	if (!Plausible(restored)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	// Whether the restored data register holds the timer-D patch's value is
	// not saved: it is taken as written.
	restored.TddrPatched = 0;
	R = restored;
}

/*-----------------------------------------------------------------------*/
/* Timers */

void MFP_TimerAHandler() { TimerEvent(MFP_TIMER_A); }
void MFP_TimerBHandler() { TimerEvent(MFP_TIMER_B); }
void MFP_TimerCHandler() { TimerEvent(MFP_TIMER_C); }
void MFP_TimerDHandler() { TimerEvent(MFP_TIMER_D); }

uint8_t MFP_ReadTimerAB(int mode, uint8_t counter, uint32_t period, int id, bool stopping)
{
	return ReadLiveCounter("AB", mode, counter, period, id, stopping);
}

uint8_t MFP_ReadTimerCD(int mode, uint8_t counter, uint32_t period, int id, bool stopping)
{
	return ReadLiveCounter("CD", mode, counter, period, id, stopping);
}

/*-----------------------------------------------------------------------*/
/* Register handlers */

void MFP_ReadGPIP()
{
	Wait();
	const uint8_t value = static_cast<uint8_t>((R.GPIP & R.DDR) | (ComposedInputLines() & ~R.DDR));
	R.GPIP = value;
	IoByte(MFP_GPIP) = value;
	if (LOG_TRACE_LEVEL(TRACE_MFP_READ)) {
		const Beam beam = BeamNow();
		Trace("mfp read gpip fa01=0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", value, beam.frame_cycles,
		      beam.line, beam.line_cycle, m68k_getpc(), instr_base_cycles);
	}
}

// Only output lines change, so a GPIP write never raises a channel.
void MFP_WriteGPIP()
{
	const uint8_t value = Written(MFP_GPIP);
	R.GPIP = static_cast<uint8_t>((R.GPIP & ~R.DDR) | (value & R.DDR));
}

void MFP_ReadAER() { ReadRegister(MFP_AER, R.AER); }

// An input line whose edge selection changes to its present level sees an
// active edge: changing AER alone can interrupt.
void MFP_WriteAER()
{
	const uint8_t old = R.AER;
	R.AER = Written(MFP_AER);
	const uint8_t changed = static_cast<uint8_t>(old ^ R.AER);
	for (int line = 0; line < 8; line++) {
		const uint8_t bit = static_cast<uint8_t>(1u << line);
		if ((changed & bit) && !(R.DDR & bit) && (R.GPIP & bit) == (R.AER & bit))
			MFP_RaiseChannel(GpipChannel[line], 0);
	}
	if (changed & AER_TIMER_B)
		MoveTimerBPosition();
}

void MFP_ReadDDR() { ReadRegister(MFP_DDR, R.DDR); }
void MFP_WriteDDR() { R.DDR = Written(MFP_DDR); }

void MFP_ReadIERA() { ReadRegister(MFP_IERA, R.IERA); }
void MFP_WriteIERA() { WriteEnable(R.IERA, R.IPRA, MFP_IERA); }
void MFP_ReadIERB() { ReadRegister(MFP_IERB, R.IERB); }
void MFP_WriteIERB() { WriteEnable(R.IERB, R.IPRB, MFP_IERB); }

// Writing 0 bits clears pending channels; 1 bits change nothing.
void MFP_ReadIPRA() { ReadRegister(MFP_IPRA, R.IPRA); }
void MFP_WriteIPRA() { WriteAnd(R.IPRA, MFP_IPRA); }
void MFP_ReadIPRB() { ReadRegister(MFP_IPRB, R.IPRB); }
void MFP_WriteIPRB() { WriteAnd(R.IPRB, MFP_IPRB); }

void MFP_ReadISRA() { ReadRegister(MFP_ISRA, R.ISRA); }
void MFP_WriteISRA() { WriteAnd(R.ISRA, MFP_ISRA); }
void MFP_ReadISRB() { ReadRegister(MFP_ISRB, R.ISRB); }
void MFP_WriteISRB() { WriteAnd(R.ISRB, MFP_ISRB); }

// Masking leaves the pending bit alone.
void MFP_ReadIMRA() { ReadRegister(MFP_IMRA, R.IMRA); }
void MFP_WriteIMRA() { WriteMask(R.IMRA, MFP_IMRA); }
void MFP_ReadIMRB() { ReadRegister(MFP_IMRB, R.IMRB); }
void MFP_WriteIMRB() { WriteMask(R.IMRB, MFP_IMRB); }

void MFP_ReadVR() { ReadRegister(MFP_VR, R.VR); }

// Turning software end of interrupt off ends every interrupt in service.
void MFP_WriteVR()
{
	const uint8_t old = R.VR;
	R.VR = Written(MFP_VR);
	if (LOG_TRACE_LEVEL(TRACE_MFP_WRITE)) {
		const Beam beam = BeamNow();
		Trace("mfp write vector reg fa17=0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", R.VR, beam.frame_cycles,
		      beam.line, beam.line_cycle, m68k_getpc(), instr_base_cycles);
	}
	if ((old & VR_SOFTWARE_EOI) && !(R.VR & VR_SOFTWARE_EOI)) {
		R.ISRA = 0;
		R.ISRB = 0;
		EvaluateAtWrite();
	}
}

void MFP_ReadTACR() { ReadRegister(MFP_TACR, R.TACR); }
void MFP_WriteTACR() { WriteControlAB(MFP_TIMER_A, R.TACR, Written(MFP_TACR)); }
void MFP_ReadTBCR() { ReadRegister(MFP_TBCR, R.TBCR); }
void MFP_WriteTBCR() { WriteControlAB(MFP_TIMER_B, R.TBCR, Written(MFP_TBCR)); }
void MFP_ReadTCDCR() { ReadRegister(MFP_TCDCR, R.TCDCR); }

// Timer C's mode and timer D's are separate fields of one register; bits 3
// and 7 are stored only by a write that changes timer D's mode.
void MFP_WriteTCDCR()
{
	uint8_t value = Written(MFP_TCDCR);
	const uint8_t old = R.TCDCR;
	if ((value ^ old) & 0x70) {
		const int mode = (value >> 4) & 7;
		if (mode == 0)
			R.MainCounter[MFP_TIMER_C] = LiveCounter(MFP_TIMER_C, (old >> 4) & 7, true);
		R.TCDCR = static_cast<uint8_t>((value & 0x70) | (old & 0x07));
		StartOrStop(MFP_TIMER_C, Period(MFP_TIMER_C, R.MainCounter[MFP_TIMER_C], mode));
	}
	if ((value ^ old) & 0x07) {
		if (Config.RS232.bEnableRS232)
			RS232_SetBaudRateFromTimerD();
		if ((value & 0x07) != 0 && TimerDPatchApplies()) {
			if (TimerDInterruptEnabled()) {
				UnpatchTimerDData();
			} else if (!R.TimerDPatched) {
				R.TimerDPatched = 1;
				value = static_cast<uint8_t>((value & 0xF0) | PATCHED_D_MODE);
				IoByte(MFP_TCDCR) = value;
			}
		}
		const int mode = value & 0x07;
		if (mode != 0) {
			R.TCDCR = value;
			StartOrStop(MFP_TIMER_D, Period(MFP_TIMER_D, R.MainCounter[MFP_TIMER_D], mode));
		} else {
			R.MainCounter[MFP_TIMER_D] = LiveCounter(MFP_TIMER_D, R.TCDCR & 0x07, true);
			R.TCDCR = value;
			StartOrStop(MFP_TIMER_D, 0);
		}
	}
}

void MFP_ReadTADR() { ReadData(MFP_TIMER_A); }
void MFP_WriteTADR() { WriteData(MFP_TIMER_A); }

void MFP_ReadTBDR()
{
	if (R.TBCR == 8) {
		Wait();
		IoByte(Timers[MFP_TIMER_B].data_address) = TimerBEventCountRead();
	} else {
		ReadData(MFP_TIMER_B);
	}
}

void MFP_WriteTBDR() { WriteData(MFP_TIMER_B); }
void MFP_ReadTCDR() { ReadData(MFP_TIMER_C); }
void MFP_WriteTCDR() { WriteData(MFP_TIMER_C); }

// Under the timer D patch the operating system reads back what it wrote.
void MFP_ReadTDDR()
{
	if (TimerDPatchApplies())
		ReadRegister(Timers[MFP_TIMER_D].data_address, R.SavedTDDR);
	else
		ReadData(MFP_TIMER_D);
}

void MFP_WriteTDDR() { WriteData(MFP_TIMER_D); }
