// YM2149 as the CPU sees it at $FF8800-$FF8803: register select, data, the
// sixteen registers and the chip's two I/O ports. Port A (register 14)
// drives the floppy drive and side select, the printer strobe and on the
// Falcon the DSP and IDE resets; port B (register 15) is the printer data.
#pragma once

#include <cstdint>
#include <cstdio>

#include "video/statusbar.h"

struct PsgState {
	uint8_t regs[16];         // register file; 14 = port A, 15 = port B
	uint8_t selected;         // last byte written to the select port (16-255 select nothing)
	uint8_t latch;            // what a data read returns
	uint32_t strobe;          // port A bit 5 as last written: 0 or 0x20
	uint64_t last_access_clock; // CPU clock at the last counted access
	uint32_t access_count;    // accesses of the current instruction after its first
};
extern PsgState Psg;

// Port A bits
constexpr uint8_t PSG_PORTA_SIDE = 0x01;     // side select, inverted
constexpr uint8_t PSG_PORTA_DRIVE_A = 0x02;  // low active
constexpr uint8_t PSG_PORTA_DRIVE_B = 0x04;  // low active
constexpr uint8_t PSG_PORTA_DSP_RESET = 0x10; // Falcon
constexpr uint8_t PSG_PORTA_STROBE = 0x20;   // printer strobe
constexpr uint8_t PSG_PORTA_IDE_RESET = 0x80; // Falcon

// Where the ports' lines lead. The machine wires them to the floppy
// controller, the printer, the MFP, the status bar, the DSP and the
// parallel-port joysticks; a test can rewire them to watch the lines.
struct PsgPortWiring {
	void (*drive_side)(uint8_t old_bits, uint8_t new_bits); // port A bits 0-2 changed
	bool (*printer_byte)(uint8_t byte);                      // strobed out of port B
	void (*raise_mfp)(int channel, int32_t delay);           // printer acknowledge
	void (*floppy_led)(int drive, DriveLedState state);
	void (*dsp_reset)();                                     // Falcon port A bit 4
	uint8_t (*read_stick)(int port);                         // joystick ports 4 and 5
};
extern PsgPortWiring PsgPorts;
extern const PsgPortWiring PsgMachineWiring;

// I/O register handlers
void PSG_ff8800_ReadByte();
void PSG_ff880x_ReadByte();
void PSG_ff8800_WriteByte();
void PSG_ff8801_WriteByte();
void PSG_ff8802_WriteByte();
void PSG_ff8803_WriteByte();

void PSG_WriteData(uint8_t value);
void PSG_Reset();
void PSG_MemorySnapShot_Capture(bool save);
void PSG_Info(FILE *out);
