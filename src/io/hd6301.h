// Hitachi HD6301, the 8-bit microcontroller inside the keyboard unit: a
// stand-alone, table-driven interpreter of its instruction set with its
// register area and internal RAM. The keyboard processor works at the level
// of its command protocol and does not run this core; it has no ROM
// contents, timer, ports, serial interface or interrupts.
#pragma once

#include <cstdint>

// Condition codes (CCR); bits 7 and 6 read as 1 after reset and TAP
constexpr uint8_t HD6301_CCR_H = 0x20; // half carry
constexpr uint8_t HD6301_CCR_I = 0x10; // interrupt mask
constexpr uint8_t HD6301_CCR_N = 0x08;
constexpr uint8_t HD6301_CCR_Z = 0x04;
constexpr uint8_t HD6301_CCR_V = 0x02;
constexpr uint8_t HD6301_CCR_C = 0x01;

// Memory map
constexpr uint16_t HD6301_REGISTERS_START = 0x0000; // 32 bytes of plain storage
constexpr int HD6301_REGISTERS_SIZE = 32;
constexpr uint16_t HD6301_RAM_START = 0x0080;       // 128 bytes of internal RAM
constexpr int HD6301_RAM_SIZE = 128;
constexpr uint16_t HD6301_ROM_START = 0xF000;       // up to $FFFF: reads 0, writes refused

// One row per opcode. Length 0: the handler sets PC itself.
struct Hd6301OpcodeEntry {
	uint8_t opcode;
	uint8_t length;          // bytes
	void (*handler)();
	int cycles;              // the step adds the low 8 bits
	const char *format;      // printf format of the disassembly
	uint8_t operand_mode;    // HD6301_OPERAND_*
};
constexpr uint8_t HD6301_OPERAND_NONE = 0;   // illegal opcode
constexpr uint8_t HD6301_OPERAND_INHERENT = 1;
constexpr uint8_t HD6301_OPERAND_BYTE = 2;   // immediate, direct, indexed or relative byte
constexpr uint8_t HD6301_OPERAND_WORD = 3;   // extended address or 16-bit immediate
constexpr uint8_t HD6301_OPERAND_MASK = 4;   // mask and address of AIM, OIM, EIM, TIM

struct Hd6301State {
	uint8_t ccr;
	uint16_t pc;
	uint16_t sp;             // next free byte: a push stores, then decrements
	uint16_t x;
	uint8_t b, a;            // D is A:B
	uint8_t opcode;          // of the instruction being executed
	uint8_t cycles;          // wraps at 256
	Hd6301OpcodeEntry row;   // copy of the executing opcode's row
	char text[32];           // disassembly of the current instruction
	bool stopped;            // an illegal opcode or access stopped the core until the next reset
};

extern Hd6301State HD6301_Cpu;
extern uint8_t HD6301_RegisterArea[HD6301_REGISTERS_SIZE];
extern uint8_t HD6301_Ram[HD6301_RAM_SIZE];
extern const Hd6301OpcodeEntry HD6301_Opcodes[256];

void HD6301_Reset();           // CCR = $C0 and the core runs again; nothing else changes
void HD6301_Step();            // one instruction at PC, traced on standard error; nothing while stopped
void HD6301_Disassemble();     // the trace line of the current instruction
void HD6301_PrintRegisters();  // the register lines of the trace
