// The two MC6850 ACIAs: the keyboard ACIA at 0xFFFC00/0xFFFC02, emulated bit
// by bit on its serial link to the keyboard processor, and the MIDI ACIA at
// 0xFFFC04/0xFFFC06, whose record is kept here but whose registers the MIDI
// port serves byte by byte. The interrupt output drives MFP GPIP line 4.
#pragma once

#include <cstdint>

struct AciaState;

// Lines between an ACIA and its peer
using AciaGetLine = uint8_t (*)();                 // level of an input line, 0 or 1
using AciaSetLine = void (*)(int level);           // level of an output line
using AciaStartTimer = void (*)(AciaState *acia);  // (re)starts the bit clock
using AciaSetRts = void (*)(AciaState *acia, int level);

// Status register bits
constexpr uint8_t ACIA_SR_RDRF = 0x01; // receive data register full
constexpr uint8_t ACIA_SR_TDRE = 0x02; // transmit data register empty
constexpr uint8_t ACIA_SR_DCD = 0x04;  // data carrier lost
constexpr uint8_t ACIA_SR_CTS = 0x08;  // clear to send is high
constexpr uint8_t ACIA_SR_FE = 0x10;   // framing error
constexpr uint8_t ACIA_SR_OVRN = 0x20; // receiver overrun
constexpr uint8_t ACIA_SR_PE = 0x40;   // parity error
constexpr uint8_t ACIA_SR_IRQ = 0x80;  // interrupt requested

struct AciaState {
	uint8_t cr;            // control register as last written
	uint8_t sr;            // status register (ACIA_SR_*)
	uint8_t tdr;           // transmit data register
	uint8_t rdr;           // receive data register
	uint32_t tx_clock;     // transmit clock in Hz
	uint32_t rx_clock;     // receive clock in Hz
	int32_t divider;       // 1, 16 or 64; 0 until a control write selects one
	uint8_t first_reset;   // 1 until the first master reset
	uint8_t sr_read;       // the status was read since the last data read

	int32_t tx_state;      // ACIA_STATE_*
	uint8_t tsr;           // transmit shift register
	uint8_t tx_size;       // data bits still to send
	uint8_t tx_parity;     // XOR of the data bits sent
	uint8_t tx_stop;       // stop bits still to send
	uint8_t tx_irq_enable; // control bits 6-5 are 01
	uint8_t tx_break;      // control bits 6-5 are 11

	int32_t rx_state;      // ACIA_STATE_*
	uint8_t rsr;           // receive shift register
	uint8_t rx_size;       // data bits still to receive
	uint8_t rx_parity;     // XOR of the data bits received
	uint8_t rx_stop;       // stop bits still to receive
	uint8_t overrun;       // a byte was lost while RDR was full; shown at the next data read

	AciaGetLine get_line_rx;    // next bit on the receive line (the peer's)
	AciaSetLine set_line_tx;    // next bit on the transmit line (the peer's)
	AciaSetLine set_line_irq;   // interrupt output: 0 requesting, 1 released
	AciaStartTimer start_timer; // bit clock (keyboard ACIA only)
	AciaGetLine get_line_cts;
	AciaGetLine get_line_dcd;
	AciaSetRts set_line_rts;
	char name[8];               // "ikbd" or "midi"
};

// State machines of both directions: idle (waiting for a start bit), data
// bits, parity bit, stop bits.
constexpr int ACIA_STATE_IDLE = 0;
constexpr int ACIA_STATE_DATA_BIT = 1;
constexpr int ACIA_STATE_PARITY_BIT = 2;
constexpr int ACIA_STATE_STOP_BIT = 3;

extern AciaState AciaArray[2];  // keyboard, then MIDI
extern AciaState *pAciaIkbd;
extern AciaState *pAciaMidi;

// Start-up, reset, snapshot
void ACIA_Init(AciaState *pair, uint32_t tx_clock, uint32_t rx_clock);
void ACIA_Reset(AciaState *pair);
void ACIA_Snapshot(bool save);
constexpr int ACIA_SNAPSHOT_RECORD_SIZE = 84; // one record in the snapshot block

// Bit clock of the keyboard ACIA (CYCINT_ID_ACIA_IKBD) and one bit of each direction
void ACIA_IkbdClockHandler();
void ACIA_MidiClockHandler();
void ACIA_StartTimer(AciaState *acia);
void ACIA_ClockRx(AciaState *acia);

// The wait of every ACIA register access (also the MIDI registers')
void ACIA_WaitEClock();

// Register handlers of the keyboard ACIA
void ACIA_ReadIkbdStatus();   // 0xFFFC00
void ACIA_WriteIkbdControl(); // 0xFFFC00
void ACIA_ReadIkbdData();     // 0xFFFC02
void ACIA_WriteIkbdData();    // 0xFFFC02

