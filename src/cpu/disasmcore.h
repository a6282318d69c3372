// The CPU core's own disassembler and register dump. It is driven by the
// decoded-instruction table (mnemonic, size, operand modes and registers of
// every opcode), so it knows exactly the instructions the configured CPU
// runs; it serves the cpu_disasm trace, the register dump of the debugger
// and the debugger's disassembly when "--disasm qel" is selected. Every
// instruction word is read without side effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Size kinds of an operand, for immediates: the instruction sizes, then the
// FPU formats.
enum OperandSizeKind : int {
	OPERAND_KIND_BYTE = 0,
	OPERAND_KIND_WORD = 1,
	OPERAND_KIND_LONG = 2,
	OPERAND_KIND_SINGLE = 3,
	OPERAND_KIND_DOUBLE = 4,
	OPERAND_KIND_EXTENDED = 5,
	OPERAND_KIND_PACKED = 6,
};

// Formats one operand of addressing mode `mode` (AddressingMode) with
// register `reg`, its extension words at `address`: appends the text to
// `text` (standard output when null), stores the effective address it
// designates with the current registers in `eaddr` (when not null) and
// returns the address after the extension words. With `no_indirect` set a
// memory-indirect operand's address is the pointer location.
uint32_t m68k_format_operand(uint32_t address, int reg, int mode, int size_kind, std::string *text,
                             uint32_t *eaddr, int no_indirect);

// Disassembles `count` instructions from `address`, one line each, into
// `buffer` (cleared first, cut at `size`); stores the address after the
// last one in `next` and the effective addresses of the last instruction's
// source and destination in `seaddr` / `deaddr` (each may be null).
void m68k_disassemble(char *buffer, size_t size, uint32_t address, uint32_t *next, int count, uint32_t *seaddr,
                      uint32_t *deaddr, int no_indirect);
// The same lines, whole, as text.
std::string m68k_disassemble_text(uint32_t address, uint32_t *next, int count);
// One instruction at `address` into `file` (the cpu_disasm trace).
void m68k_disasm_trace_line(FILE *file, uint32_t address);
// `count` instructions from `address` into `file`; the address after them into `next`.
void m68k_disasm_to_file(FILE *file, uint32_t address, uint32_t *next, int count);

// The register dump: data and address registers, stack pointers, the
// model's control registers, the status flags, the FPU and 68030 MMU
// registers when present, the 68000 prefetch words, then (unless `address`
// is 0xFFFFFFFF) the instruction at `address` and with `next` its
// "Next PC" line. Written to standard output.
void m68k_dump_registers(uint32_t address, uint32_t *next);
// The dump for the current PC into `file`.
void m68k_dump_registers_to_file(FILE *file, uint32_t *next);
