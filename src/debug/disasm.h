// The debugger's table-driven 680x0 disassembler: one opcode table for the
// 68000 to 68040 integer units, the 68030/68851 MMU and the 6888x/68040
// FPU, selected by the configured CPU; six output columns and four output
// flags.
#pragma once

#include <cstdint>
#include <cstdio>

// Output flags (--disasm <bitmask>)
constexpr uint32_t DISASM_OPT_NO_BRACKETS = 1;   // no brackets around absolute addressing
constexpr uint32_t DISASM_OPT_LOWER_OPCODES = 2; // opcodes in small letters
constexpr uint32_t DISASM_OPT_LOWER_REGS = 4;    // register names in small letters
constexpr uint32_t DISASM_OPT_SP = 8;            // stack pointer as 'SP', not 'A7'

// Column positions of an output line, in this order; negative is off
enum DisasmColumn { DISASM_COLUMN_ADDRESS, DISASM_COLUMN_HEXDUMP, DISASM_COLUMN_LABEL,
                    DISASM_COLUMN_OPCODE, DISASM_COLUMN_OPERAND, DISASM_COLUMN_COMMENT,
                    DISASM_COLUMNS };

// Configuration: CPU level 0-5 and FPU type (0, 68881, 68882, 68040)
void Disasm_SetCPUType(int level, int fpu);

// Disassembles `count` lines from `address` into `file` (the core
// disassembler when it is selected); stores the address after the last line.
void Disasm(FILE *file, uint32_t address, uint32_t *next, int count);
// The table-driven disassembler itself; with no file the lines are only
// decoded.
void Disasm_External(FILE *file, uint32_t address, uint32_t *next, int count);
// The address after the instruction at `address`
uint32_t Disasm_GetNextPC(uint32_t address);
// One line of output for `address` into `text` (without a newline); returns
// the line's length in bytes.
int Disasm_Line(uint32_t address, char *text, int size);

// The data layouts: reads (again) DisassStructs.txt, DisassStructs_<TOS
// version>.txt, DisassSymbols.txt and DisassSymbols_<TOS version>.txt of
// `dir`; the first disassembly reads those of the user's folder by itself.
void Disasm_ReadLayouts(const char *dir, uint16_t tos_version);

// The --disasm option: null on success, "" after help, else the error text
const char *Disasm_ParseOption(const char *arg);
uint32_t Disasm_GetOptions();

// Columns
void Disasm_GetColumns(int *columns);
void Disasm_SetColumns(const int *columns);
void Disasm_DisableColumn(int column, const int *oldcols, int *newcols);
