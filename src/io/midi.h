// MIDI ACIA (an MC6850 at $FFFC04/$FFFC06), emulated at byte level: bytes
// the guest sends go to a host file, bytes of a host input file (or FIFO)
// arrive as received data. Its interrupt drives MFP GPIP 4 like the
// keyboard ACIA's.
#pragma once

#include <cstdint>

struct MidiState {
	uint8_t cr;               // control: bit 7 receive interrupt, bits 6-5 transmit interrupt
	uint8_t sr;               // status: bit 0 RDRF, bit 1 TDRE, bit 7 IRQ
	uint8_t rdr;              // last byte received
	uint64_t TxEmptyTime;     // CPU clock after which TDRE is 1 again
	uint64_t TxLineFreeTime;  // CPU clock at which the byte in progress is sent
};
extern MidiState MidiPort;

void MIDI_Init();   // start-up and after a change of the MIDI settings
void MIDI_UnInit(); // shut-down and before a settings change
void MIDI_Reset();  // every machine reset: also starts the input poll
void MIDI_Snapshot(bool save);

// Register handlers
void MIDI_ReadStatus();
void MIDI_WriteControl(); // bits 1-0 = 3: master reset (status TDRE only, GPIP 4 released)
void MIDI_ReadData();
void MIDI_WriteData();

void MIDI_PollHandler(); // scheduler event: input and transmitter state
void MIDI_UpdateIrq();
