// MC6850 ACIAs. The keyboard ACIA is clocked bit by bit: each bit time of
// its clock shifts one bit out on the transmit line and samples one from the
// receive line, through the keyboard processor's line hooks, so both sides
// see real serial frames with their timing (a byte of 8N1 at divide-by-64
// takes 10 x 1024 cycles of the 8 MHz CPU).
#include "io/acia.h"

#include <cstdio>
#include <cstring>

#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "cpu/m68k.h"
#include "io/mfp.h"
#include "video/video.h"

namespace {

constexpr uint32_t ACIA_CPU8_CLOCK = 8021247; // the 8 MHz CPU clock the bit period is counted in
constexpr int ACIA_ACCESS_WAIT = 6;           // cycles of every register access

// Control register bits 4-2: word format.
struct AciaWordFormat {
	uint8_t data_bits;
	uint8_t parity; // 0 none, 1 even, 2 odd
	uint8_t stop_bits;
};
constexpr uint8_t PARITY_NONE = 0;
constexpr uint8_t PARITY_EVEN = 1;
constexpr uint8_t PARITY_ODD = 2;
constexpr AciaWordFormat WordSelect[8] = {
	{7, PARITY_EVEN, 2}, {7, PARITY_ODD, 2}, {7, PARITY_EVEN, 1}, {7, PARITY_ODD, 1},
	{8, PARITY_NONE, 2}, {8, PARITY_NONE, 1}, {8, PARITY_EVEN, 1}, {8, PARITY_ODD, 1},
};
// Control register bits 1-0: clock divider; 3 is a master reset.
constexpr int32_t Dividers[4] = {1, 16, 64, 0};
constexpr uint8_t CR_MASTER_RESET = 0x03;

const AciaWordFormat &Format(const AciaState *acia) { return WordSelect[(acia->cr >> 2) & 7]; }

// The beam position and the CPU state that the register access traces end with.
struct AccessPoint {
	int frame_cycles, line, line_cycle;
};
AccessPoint Beam()
{
	AccessPoint p;
	Video_GetBeamPosition(&p.frame_cycles, &p.line, &p.line_cycle);
	return p;
}

void AciaSetLineIrq(int level) { MFP_SetGpipLine(4, level); }
uint8_t AciaGetLineCts() { return 0; }
uint8_t AciaGetLineDcd() { return 0; }
void AciaSetLineRts(AciaState *, int level)
{
	LOG_TRACE(TRACE_ACIA, "acia set rts val=%d VBL=%d HBL=%d\n", level, VblCounter, nHBL);
}

// The ACIA's own callbacks and names; the peer's line hooks are left as
// they are.
void InstallOwnCallbacks(AciaState *pair)
{
	for (int i = 0; i < 2; i++) {
		pair[i].set_line_irq = AciaSetLineIrq;
		pair[i].get_line_cts = AciaGetLineCts;
		pair[i].get_line_dcd = AciaGetLineDcd;
		pair[i].set_line_rts = AciaSetLineRts;
		pair[i].start_timer = nullptr;
	}
	pair[0].start_timer = ACIA_StartTimer;
	snprintf(pair[0].name, sizeof pair[0].name, "ikbd");
	snprintf(pair[1].name, sizeof pair[1].name, "midi");
}

int BitPeriodCycles(const AciaState *acia)
{
	return static_cast<int>(ACIA_CPU8_CLOCK / acia->tx_clock * static_cast<uint32_t>(acia->divider));
}

void UpdateIrq(AciaState *acia)
{
	const bool rx_irq = (acia->cr & 0x80) && ((acia->sr & (ACIA_SR_RDRF | ACIA_SR_DCD)) || acia->overrun);
	const bool tx_irq = acia->tx_irq_enable && (acia->sr & ACIA_SR_TDRE) && !(acia->sr & ACIA_SR_CTS);
	const uint8_t irq = (rx_irq || tx_irq) ? ACIA_SR_IRQ : 0;
	if (irq == (acia->sr & ACIA_SR_IRQ))
		return;
	LOG_TRACE(TRACE_ACIA, "acia %s update irq irq_new=%d VBL=%d HBL=%d\n", acia->name, irq ? 1 : 0, VblCounter, nHBL);
	acia->sr = static_cast<uint8_t>((acia->sr & ~ACIA_SR_IRQ) | irq);
	acia->set_line_irq(irq ? 0 : 1);
}

void ClockTx(AciaState *acia)
{
	LOG_TRACE(TRACE_ACIA, "acia %s clock_tx tx_state=%d VBL=%d HBL=%d\n", acia->name, acia->tx_state, VblCounter, nHBL);
	const AciaWordFormat &format = Format(acia);
	int bit = 1;
	switch (acia->tx_state) {
	case ACIA_STATE_IDLE:
		if (acia->tx_break) {
			bit = 0;
			break;
		}
		if (acia->sr & ACIA_SR_TDRE)
			break; // nothing to send: the line stays high
		acia->sr |= ACIA_SR_TDRE;
		acia->tsr = acia->tdr;
		acia->tx_parity = 0;
		acia->tx_size = format.data_bits;
		acia->tx_stop = format.stop_bits;
		LOG_TRACE(TRACE_ACIA, "acia %s prepare tx tsr=0x%02x size=%d stop=%d VBL=%d HBL=%d\n", acia->name, acia->tsr,
		      acia->tx_size, acia->tx_stop, VblCounter, nHBL);
		bit = 0; // start bit
		acia->tx_state = ACIA_STATE_DATA_BIT;
		break;
	case ACIA_STATE_DATA_BIT:
		bit = acia->tsr & 1;
		acia->tsr >>= 1;
		acia->tx_parity ^= bit;
		if (--acia->tx_size == 0)
			acia->tx_state = format.parity != PARITY_NONE ? ACIA_STATE_PARITY_BIT : ACIA_STATE_STOP_BIT;
		break;
	case ACIA_STATE_PARITY_BIT:
		bit = format.parity == PARITY_EVEN ? acia->tx_parity : acia->tx_parity ^ 1;
		acia->tx_state = ACIA_STATE_STOP_BIT;
		break;
	case ACIA_STATE_STOP_BIT:
		bit = 1;
		if (--acia->tx_stop == 0)
			acia->tx_state = ACIA_STATE_IDLE;
		break;
	default:
		break;
	}
	if (acia->set_line_tx)
		acia->set_line_tx(bit);
}

uint8_t ReadStatus(AciaState *acia)
{
	if (acia->get_line_cts())
		acia->sr |= ACIA_SR_CTS;
	else
		acia->sr &= static_cast<uint8_t>(~ACIA_SR_CTS);
	acia->sr_read = 1;
	uint8_t value = acia->sr;
	if (value & ACIA_SR_CTS)
		value &= static_cast<uint8_t>(~ACIA_SR_TDRE);
	LOG_TRACE(TRACE_ACIA, "acia %s read sr data=0x%02x VBL=%d HBL=%d\n", acia->name, value, VblCounter, nHBL);
	return value;
}

uint8_t ReadData(AciaState *acia)
{
	acia->sr &= static_cast<uint8_t>(~(ACIA_SR_RDRF | ACIA_SR_PE));
	if (acia->sr_read) {
		acia->sr_read = 0;
		acia->sr &= static_cast<uint8_t>(~(ACIA_SR_RDRF | ACIA_SR_DCD | ACIA_SR_OVRN | ACIA_SR_PE));
		if (acia->get_line_dcd())
			acia->sr |= ACIA_SR_DCD;
	}
	const bool overrun = acia->overrun != 0;
	if (overrun) {
		acia->overrun = 0;
		acia->sr |= ACIA_SR_OVRN;
	}
	UpdateIrq(acia);
	LOG_TRACE(TRACE_ACIA, "acia %s read rdr data=0x%02x new sr=0x%02x overrun=%s VBL=%d HBL=%d\n", acia->name, acia->rdr,
	      acia->sr, overrun ? "yes" : "no", VblCounter, nHBL);
	return acia->rdr;
}

void WriteData(AciaState *acia, uint8_t value)
{
	LOG_TRACE(TRACE_ACIA, "acia %s write tdr data=0x%02x overwrite=%s tx_state=%d VBL=%d HBL=%d\n", acia->name, value,
	      (acia->sr & ACIA_SR_TDRE) ? "no" : "yes", acia->tx_state, VblCounter, nHBL);
	acia->tdr = value;
	acia->sr &= static_cast<uint8_t>(~ACIA_SR_TDRE);
	UpdateIrq(acia);
}

void WriteControl(AciaState *acia, uint8_t value)
{
	LOG_TRACE(TRACE_ACIA, "acia %s write cr data=0x%02x VBL=%d HBL=%d\n", acia->name, value, VblCounter, nHBL);
	const uint8_t tx_control = (value >> 5) & 3;
	if ((value & 3) == CR_MASTER_RESET) {
		// Registers and the divider stay; the bit clock keeps running.
		LOG_TRACE(TRACE_ACIA, "acia %s master reset VBL=%d HBL=%d\n", acia->name, VblCounter, nHBL);
		acia->tx_state = ACIA_STATE_IDLE;
		acia->rx_state = ACIA_STATE_IDLE;
		acia->tsr = acia->tx_size = 0;
		acia->rsr = acia->rx_size = 0;
		acia->tx_break = 0;
		acia->overrun = 0;
		acia->sr = static_cast<uint8_t>(acia->get_line_cts() * ACIA_SR_CTS + acia->get_line_dcd() * ACIA_SR_DCD +
		                                ACIA_SR_TDRE);
		acia->set_line_irq(1);
		if (acia->first_reset) {
			acia->set_line_rts(acia, 1);
			acia->first_reset = 0;
		} else {
			acia->set_line_rts(acia, tx_control == 2);
		}
	} else {
		if ((value & 3) != (acia->cr & 3)) {
			acia->divider = Dividers[value & 3];
			if (acia->start_timer)
				acia->start_timer(acia);
		}
		acia->set_line_rts(acia, tx_control == 2);
	}
	acia->tx_irq_enable = tx_control == 1;
	acia->tx_break = tx_control == 3;
	acia->cr = value;
	UpdateIrq(acia);
}

// Register access traces of the keyboard ACIA.
void TraceAccess(uint64_t flag, const char *what, uint8_t value, int instr_cycle)
{
	if (!LOG_TRACE_LEVEL(flag) || !TraceFile)
		return;
	const AccessPoint p = Beam();
	fprintf(TraceFile, "acia %s %s=0x%02x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", pAciaIkbd->name, what, value,
	        p.frame_cycles, p.line, p.line_cycle, m68k_getpc(), instr_cycle);
	fflush(TraceFile);
}

// Snapshot layout of one record: the fields at their offsets, the callback
// slots and the padding written as 0.
void StoreRecord(uint8_t *out, const AciaState &a)
{
	memset(out, 0, ACIA_SNAPSHOT_RECORD_SIZE);
	out[0] = a.cr;
	out[1] = a.sr;
	out[2] = a.tdr;
	out[3] = a.rdr;
	MemorySnapShot_StoreLE(out + 4, a.tx_clock, 4);
	MemorySnapShot_StoreLE(out + 8, a.rx_clock, 4);
	MemorySnapShot_StoreLE(out + 12, static_cast<uint32_t>(a.divider), 4);
	out[16] = a.first_reset;
	out[17] = a.sr_read;
	MemorySnapShot_StoreLE(out + 20, static_cast<uint32_t>(a.tx_state), 4);
	out[24] = a.tsr;
	out[25] = a.tx_size;
	out[26] = a.tx_parity;
	out[27] = a.tx_stop;
	out[28] = a.tx_irq_enable;
	out[29] = a.tx_break;
	MemorySnapShot_StoreLE(out + 32, static_cast<uint32_t>(a.rx_state), 4);
	out[36] = a.rsr;
	out[37] = a.rx_size;
	out[38] = a.rx_parity;
	out[39] = a.rx_stop;
	out[40] = a.overrun;
	memcpy(out + 72, a.name, 5);
}

// False when the block holds a value no save could have written.
bool LoadRecord(const uint8_t *in, AciaState *a)
{
	const int32_t divider = static_cast<int32_t>(MemorySnapShot_LoadLE(in + 12, 4));
	const int32_t tx_state = static_cast<int32_t>(MemorySnapShot_LoadLE(in + 20, 4));
	const int32_t rx_state = static_cast<int32_t>(MemorySnapShot_LoadLE(in + 32, 4));
	const uint32_t tx_clock = static_cast<uint32_t>(MemorySnapShot_LoadLE(in + 4, 4));
	const uint32_t rx_clock = static_cast<uint32_t>(MemorySnapShot_LoadLE(in + 8, 4));
	const bool divider_ok = divider == 0 || divider == 1 || divider == 16 || divider == 64;
	const bool states_ok = tx_state >= ACIA_STATE_IDLE && tx_state <= ACIA_STATE_STOP_BIT &&
	                       rx_state >= ACIA_STATE_IDLE && rx_state <= ACIA_STATE_STOP_BIT;
	// A clock above the CPU's gives a bit period of 0 cycles, and the bit
	// clock would then re-arm at once, for ever.
	const bool clocks_ok = tx_clock != 0 && rx_clock != 0 && tx_clock <= ACIA_CPU8_CLOCK && rx_clock <= ACIA_CPU8_CLOCK;
	if (!divider_ok || !states_ok || !clocks_ok || in[24 + 1] > 8 || in[37] > 8 || in[27] > 2 || in[39] > 2)
		return false;
	a->cr = in[0];
	a->sr = in[1];
	a->tdr = in[2];
	a->rdr = in[3];
	a->tx_clock = tx_clock;
	a->rx_clock = rx_clock;
	a->divider = divider;
	a->first_reset = in[16] != 0;
	a->sr_read = in[17] != 0;
	a->tx_state = tx_state;
	a->tsr = in[24];
	a->tx_size = in[25];
	a->tx_parity = in[26] & 1;
	a->tx_stop = in[27];
	a->tx_irq_enable = in[28] != 0;
	a->tx_break = in[29] != 0;
	a->rx_state = rx_state;
	a->rsr = in[36];
	a->rx_size = in[37];
	a->rx_parity = in[38] & 1;
	a->rx_stop = in[39];
	a->overrun = in[40] != 0;
	return true;
}

constexpr uint32_t ACIA_CLOCK = 501327; // of every machine type

// Both records as ACIA_Init leaves them, so that the registers work even
// before start-up has run it.
struct AciaPair {
	AciaState records[2]{};
	AciaPair()
	{
		for (AciaState &record : records) {
			record.tx_clock = record.rx_clock = ACIA_CLOCK;
			record.first_reset = 1;
		}
		InstallOwnCallbacks(records);
	}
};

} // namespace

AciaState AciaArray[2] = {AciaPair().records[0], AciaPair().records[1]};
AciaState *pAciaIkbd = &AciaArray[0];
AciaState *pAciaMidi = &AciaArray[1];

/*-----------------------------------------------------------------------*/
/* Start-up, reset, snapshot */

void ACIA_Init(AciaState *pair, uint32_t tx_clock, uint32_t rx_clock)
{
	LOG_TRACE(TRACE_ACIA, "acia init tx_clock=%d rx_clock=%d\n", tx_clock, rx_clock);
	for (int i = 0; i < 2; i++) {
		pair[i] = AciaState{};
		pair[i].tx_clock = tx_clock;
		pair[i].rx_clock = rx_clock;
		pair[i].divider = 0;
		pair[i].first_reset = 1;
	}
	InstallOwnCallbacks(pair);
	pAciaIkbd = &pair[0];
	pAciaMidi = &pair[1];
}

void ACIA_Reset(AciaState *pair)
{
	LOG_TRACE(TRACE_ACIA, "acia reset\n");
	for (int i = 0; i < 2; i++) {
		if (pair[i].divider > 0 && pair[i].start_timer)
			pair[i].start_timer(&pair[i]);
	}
}

void ACIA_Snapshot(bool save)
{
	uint8_t block[2 * ACIA_SNAPSHOT_RECORD_SIZE];
	if (save) {
		StoreRecord(block, AciaArray[0]);
		StoreRecord(block + ACIA_SNAPSHOT_RECORD_SIZE, AciaArray[1]);
		MemorySnapShot_Transfer(block, sizeof block);
		return;
	}
	if (!MemorySnapShot_Transfer(block, sizeof block))
		return;
	AciaState restored[2] = {AciaArray[0], AciaArray[1]};
	if (!LoadRecord(block, &restored[0]) || !LoadRecord(block + ACIA_SNAPSHOT_RECORD_SIZE, &restored[1])) {
		MemorySnapShot_MarkFailed();
		return;
	}
	AciaArray[0] = restored[0];
	AciaArray[1] = restored[1];
	InstallOwnCallbacks(AciaArray);
}

/*-----------------------------------------------------------------------*/
/* Bit clock */

void ACIA_StartTimer(AciaState *acia)
{
	const int cycles = BitPeriodCycles(acia);
	LOG_TRACE(TRACE_ACIA, "acia %s start timer divider=%d cpu_cycles=%d VBL=%d HBL=%d\n", acia->name, acia->divider,
	      cycles, VblCounter, nHBL);
	CycInt_AddRelativeWithOffset(cycles, CYCINT_CYCLES_CPU8, CYCINT_ID_ACIA_IKBD, 0);
}

void ACIA_IkbdClockHandler()
{
	// pending_count at entry is 0 or how late this bit time runs; keeping it
	// as the offset of the next one holds the cadence exact.
	const int lateness = pending_count;
	LOG_TRACE(TRACE_ACIA, "acia ikbd interrupt handler pending_cyc=%d VBL=%d HBL=%d\n",
	      -lateness / CYCINT_UNITS_PER_CPU_CYCLE, VblCounter, nHBL);
	CycInt_Acknowledge();
	AciaState *acia = pAciaIkbd;
	ClockTx(acia);
	UpdateIrq(acia);
	ACIA_ClockRx(acia);
	const int cycles = BitPeriodCycles(acia);
	// Without a divider (only a damaged snapshot runs the clock then) the
	// period is 0: the clock stops instead of re-arming at once, for ever.
	if (cycles <= 0)
		return;
	LOG_TRACE(TRACE_ACIA, "acia %s start timer divider=%d cpu_cycles=%d VBL=%d HBL=%d\n", acia->name, acia->divider,
	      cycles, VblCounter, nHBL);
	CycInt_AddRelativeWithOffset(cycles, CYCINT_CYCLES_CPU8, CYCINT_ID_ACIA_IKBD, lateness);
}

void ACIA_MidiClockHandler()
{
	ClockTx(pAciaMidi);
	UpdateIrq(pAciaMidi);
	ACIA_ClockRx(pAciaMidi);
}

void ACIA_ClockRx(AciaState *acia)
{
	const int bit = acia->get_line_rx ? acia->get_line_rx() : 1;
	LOG_TRACE(TRACE_ACIA, "acia %s clock_rx rx_state=%d bit=%d VBL=%d HBL=%d\n", acia->name, acia->rx_state, bit,
	      VblCounter, nHBL);
	const AciaWordFormat &format = Format(acia);
	switch (acia->rx_state) {
	case ACIA_STATE_IDLE:
		if (bit == 0) { // start bit
			acia->rsr = 0;
			acia->rx_parity = 0;
			acia->rx_size = format.data_bits;
			acia->rx_stop = format.stop_bits;
			LOG_TRACE(TRACE_ACIA, "acia %s prepare rx size=%d stop=%d VBL=%d HBL=%d\n", acia->name, acia->rx_size,
			      acia->rx_stop, VblCounter, nHBL);
			acia->rx_state = ACIA_STATE_DATA_BIT;
		}
		break;
	case ACIA_STATE_DATA_BIT:
		if (bit)
			acia->rsr |= 0x80;
		acia->rx_parity ^= bit;
		if (--acia->rx_size > 0) {
			acia->rsr >>= 1;
		} else {
			if (format.data_bits == 7)
				acia->rsr >>= 1; // a 7-bit word ends in bits 0-6
			acia->rx_state = format.parity != PARITY_NONE ? ACIA_STATE_PARITY_BIT : ACIA_STATE_STOP_BIT;
		}
		break;
	case ACIA_STATE_PARITY_BIT: {
		const bool wrong = format.parity == PARITY_EVEN ? bit != acia->rx_parity : bit == acia->rx_parity;
		if (wrong) {
			acia->sr |= ACIA_SR_PE;
			LOG_TRACE(TRACE_ACIA, "acia %s clock_rx parity error VBL=%d HBL=%d\n", acia->name, VblCounter, nHBL);
		}
		acia->rx_state = ACIA_STATE_STOP_BIT;
		break;
	}
	case ACIA_STATE_STOP_BIT:
		if (bit == 0) {
			// The data bits still reach RDR, but RDRF does not announce them.
			acia->sr |= ACIA_SR_FE;
			acia->rdr = acia->rsr;
			LOG_TRACE(TRACE_ACIA, "acia %s clock_rx framing error VBL=%d HBL=%d\n", acia->name, VblCounter, nHBL);
			acia->rx_state = ACIA_STATE_IDLE;
		} else if (--acia->rx_stop == 0) {
			acia->sr &= static_cast<uint8_t>(~ACIA_SR_FE);
			if (acia->sr & ACIA_SR_RDRF) {
				acia->overrun = 1;
				LOG_TRACE(TRACE_ACIA, "acia %s clock_rx overrun rsr=0x%02x unread rdr=0x%02x VBL=%d HBL=%d\n",
				      acia->name, acia->rsr, acia->rdr, VblCounter, nHBL);
			} else {
				acia->rdr = acia->rsr;
				acia->sr |= ACIA_SR_RDRF;
				LOG_TRACE(TRACE_ACIA, "acia %s clock_rx received rdr=0x%02x VBL=%d HBL=%d\n", acia->name, acia->rdr,
				      VblCounter, nHBL);
			}
			acia->rx_state = ACIA_STATE_IDLE;
		}
		break;
	default:
		break;
	}
	UpdateIrq(acia);
}

/*-----------------------------------------------------------------------*/
/* Registers */

// 6 cycles per access, and at its first byte the wait for the next E-clock
// edge, which the 68000 synchronises the ACIA's bus cycle with (the first
// byte of the CPU's access, whatever cycles it is made in).
void ACIA_WaitEClock()
{
	const bool first_byte =
		IoMemAccessIndex == 1 || (IoMemAccessIndex == 0 && IoAccessCpuAddress == IoAccessCurrentAddress);
	M68000_AddCpuCycles(ACIA_ACCESS_WAIT + (first_byte ? M68000_WaitEClock() : 0));
}

void ACIA_ReadIkbdStatus()
{
	ACIA_WaitEClock();
	const uint8_t value = ReadStatus(pAciaIkbd);
	AtariMemory[0xFFFC00] = value;
	TraceAccess(TRACE_ACIA, "read fffc00 sr", value, Cycles_InstrOffsetOnRead());
}

void ACIA_WriteIkbdControl()
{
	ACIA_WaitEClock();
	const uint8_t value = AtariMemory[0xFFFC00];
	TraceAccess(TRACE_IKBD_ACIA, "write fffc00 cr", value, Cycles_InstrOffsetOnWrite());
	WriteControl(pAciaIkbd, value);
}

void ACIA_ReadIkbdData()
{
	ACIA_WaitEClock();
	const uint8_t value = ReadData(pAciaIkbd);
	AtariMemory[0xFFFC02] = value;
	TraceAccess(TRACE_IKBD_ACIA, "read fffc02 rdr", value, Cycles_InstrOffsetOnRead());
}

void ACIA_WriteIkbdData()
{
	ACIA_WaitEClock();
	const uint8_t value = AtariMemory[0xFFFC02];
	TraceAccess(TRACE_IKBD_ACIA, "write fffc02 tdr", value, Cycles_InstrOffsetOnWrite());
	WriteData(pAciaIkbd, value);
}
