// MC68901 MFP: the level-6 interrupt controller with its GPIP lines and
// four timers.
#pragma once

#include <cstdint>

// Interrupt channels, 15 the highest priority. Channel c of 8 or more is bit
// c - 8 of the A registers (IERA, IPRA, ISRA, IMRA), a lower one bit c of
// the B registers.
enum MfpChannel : int {
	MFP_CHANNEL_GPIP0 = 0,     // printer busy
	MFP_CHANNEL_GPIP1 = 1,
	MFP_CHANNEL_GPIP2 = 2,
	MFP_CHANNEL_GPIP3 = 3,     // blitter done
	MFP_CHANNEL_TIMER_D = 4,
	MFP_CHANNEL_TIMER_C = 5,
	MFP_CHANNEL_GPIP4 = 6,     // keyboard and MIDI ACIAs (active low)
	MFP_CHANNEL_GPIP5 = 7,     // floppy, ACSI and IDE controllers (active low)
	MFP_CHANNEL_TIMER_B = 8,
	MFP_CHANNEL_TX_ERROR = 9,
	MFP_CHANNEL_TX_EMPTY = 10, // serial transmit buffer empty
	MFP_CHANNEL_RX_ERROR = 11,
	MFP_CHANNEL_RX_FULL = 12,  // serial receive buffer full
	MFP_CHANNEL_TIMER_A = 13,
	MFP_CHANNEL_GPIP6 = 14,
	MFP_CHANNEL_GPIP7 = 15,    // DMA sound frame end
	MFP_CHANNEL_COUNT = 16,
};

// Timers, indexing the per-timer fields below
enum MfpTimer : int {
	MFP_TIMER_A = 0,
	MFP_TIMER_B = 1,
	MFP_TIMER_C = 2,
	MFP_TIMER_D = 3,
	MFP_TIMER_COUNT = 4,
};

// The MFP's whole state. Times are values of the CPU clock (GlobalCpuClock)
// in cycles of the CPU at its current clock.
struct MfpState {
	// Interrupt registers, $FFFA01-$FFFA17
	uint8_t GPIP;  // line levels, bit n = line n
	uint8_t AER;   // active edge: 1 = a change to 1 is active, 0 = a change to 0
	uint8_t DDR;   // 1 = the line is an output
	uint8_t IERA, IERB; // enabled channels (A: 15-8, B: 7-0)
	uint8_t IPRA, IPRB; // pending
	uint8_t ISRA, ISRB; // in service
	uint8_t IMRA, IMRB; // 1 = the channel may request
	uint8_t VR;    // bits 4-7 vector base, bit 3 software end of interrupt
	// Timer control, $FFFA19-$FFFA1D
	uint8_t TACR, TBCR; // low 4 bits: 0 stop, 1-7 delay, 8 event count, 9-15 pulse width
	uint8_t TCDCR;      // bits 4-6 timer C mode, bits 0-2 timer D mode
	// Per timer (MfpTimer)
	uint8_t DataRegister[MFP_TIMER_COUNT]; // TADR-TDDR: the reload value, 0 standing for 256
	uint8_t MainCounter[MFP_TIMER_COUNT];  // counter as last loaded or computed; 0 standing for 256
	uint32_t timer_cyc[MFP_TIMER_COUNT]; // period last scheduled in MFP cycles, 0 while not running
	uint8_t Resume[MFP_TIMER_COUNT];       // 1: the scheduler slot holds a frozen count the next start continues
	int32_t pending_cyc;                 // lateness of the timer event being handled, scheduler units
	uint8_t TimerDPatched;                 // the operating system's timer D start was slowed since reset
	uint8_t SavedTDDR;                     // what the operating system last wrote to TDDR under that patch
	uint8_t TddrPatched;                   // timer D's data register holds the patch's value, not SavedTDDR
	// Interrupt output
	uint64_t ChannelPendingTime[MFP_CHANNEL_COUNT]; // when each channel last became pending
	uint64_t EarliestNewPending; // earliest of the unmasked channels raised since the last evaluation
	int32_t IrqChannel;          // channel chosen by the last evaluation that found one; -1 after reset
	uint8_t IrqRaised;           // the interrupt output is active
	uint64_t IrqRaisedTime;      // when it became active
	uint8_t IrqCpuLine;          // the request as the CPU sees it, 4 cycles after the output
	uint8_t IrqEvaluateNeeded;   // a channel was raised or dropped since the last evaluation
};
extern MfpState MfpRegisters;

// Device inputs (emulation thread)
void MFP_SetGpipLine(int line, int level);          // drive general-purpose input 0-7 to 0 or 1
void MFP_RaiseChannel(int channel, int32_t delay);  // channel 0-15 became pending `delay` CPU cycles ago
void MFP_TimerA_CountEvent();                       // timer A event input (DMA sound frame end)
void MFP_TimerB_CountEvent(int32_t delay);          // timer B event input (video end of display line)

// CPU side. The run loops call MFP_EvaluateIrq(0) after an instruction
// while IrqEvaluateNeeded is set, and MFP_DelayIrq while special flag 0x200
// is set; the level-6 acknowledge takes its vector from MFP_AcknowledgeIrq.
void MFP_EvaluateIrq(uint64_t time); // choose the requesting channel; time 0: its own pending time
void MFP_DelayIrq();                 // bring the CPU's line up to date
uint8_t MFP_GetIrqLine();
int MFP_AcknowledgeIrq(int old_vector); // the vector number of a level-6 acknowledge
int MFP_TakeIrq();                   // raises the level-6 autovector when the CPU would take it now

// Lifecycle
void MFP_Reset();
void MFP_Snapshot(bool save);

// Timers: scheduler handlers (CYCINT_ID_MFP_TIMERA-D) and the live counter
// of a running timer (mode: its delay mode; counter: the stored main
// counter; period: its timer_cyc; stopping: the read stops the timer)
void MFP_TimerAHandler();
void MFP_TimerBHandler();
void MFP_TimerCHandler();
void MFP_TimerDHandler();
uint8_t MFP_ReadTimerAB(int mode, uint8_t counter, uint32_t period, int id, bool stopping);
uint8_t MFP_ReadTimerCD(int mode, uint8_t counter, uint32_t period, int id, bool stopping);

// Register handlers, $FFFA01-$FFFA25 in the order of the register map
void MFP_ReadGPIP();
void MFP_WriteGPIP();
void MFP_ReadAER();
void MFP_WriteAER();
void MFP_ReadDDR();
void MFP_WriteDDR();
void MFP_ReadIERA();
void MFP_WriteIERA();
void MFP_ReadIERB();
void MFP_WriteIERB();
void MFP_ReadIPRA();
void MFP_WriteIPRA();
void MFP_ReadIPRB();
void MFP_WriteIPRB();
void MFP_ReadISRA();
void MFP_WriteISRA();
void MFP_ReadISRB();
void MFP_WriteISRB();
void MFP_ReadIMRA();
void MFP_WriteIMRA();
void MFP_ReadIMRB();
void MFP_WriteIMRB();
void MFP_ReadVR();
void MFP_WriteVR();
void MFP_ReadTACR();
void MFP_WriteTACR();
void MFP_ReadTBCR();
void MFP_WriteTBCR();
void MFP_ReadTCDCR();
void MFP_WriteTCDCR();
void MFP_ReadTADR();
void MFP_WriteTADR();
void MFP_ReadTBDR();
void MFP_WriteTBDR();
void MFP_ReadTCDR();
void MFP_WriteTCDR();
void MFP_ReadTDDR();
void MFP_WriteTDDR();
