// The decoded-instruction table: for each of the 65536 opcodes, which
// instruction it is, how its operands are encoded, the CPU levels that have
// it, and the opcode whose handler also serves it. Built from
// instruction_definition_table by pure functions (the handler generator
// runs them too) and kept by the CPU core in decoded_instruction_table.
#pragma once

#include <cstdint>
#include <span>

#include "cpu/instrdef.h"

// Addressing modes of the decoded operands
enum AddressingMode : uint8_t {
	Dreg = 0,   // Dn
	Areg = 1,   // An
	Aind = 2,   // (An)
	Aipi = 3,   // (An)+
	Apdi = 4,   // -(An)
	Ad16 = 5,   // (d16,An)
	Ad8r = 6,   // (d8,An,Xn)
	absw = 7,   // (xxx).W
	absl = 8,   // (xxx).L
	PC16 = 9,   // (d16,PC)
	PC8r = 10,  // (d8,PC,Xn)
	Immd = 11,  // immediate of the instruction size
	imm0 = 12,  // immediate of 0 extension words (the operand is implied)
	imm1 = 13,  // immediate of 1 extension word
	imm2 = 14,  // immediate of 2 extension words
	immi = 15,  // immediate held in the opcode itself
	am_none = 16, // no operand
};

// Kinds of an in-opcode source immediate (mode immi)
constexpr uint32_t IMM_KIND_NONE = 0;
constexpr uint32_t IMM_KIND_DATA8 = 1;  // i: MOVEQ data, Bcc/BSR displacement
constexpr uint32_t IMM_KIND_TRAP = 2;   // J: TRAP vector
constexpr uint32_t IMM_KIND_QUICK = 3;  // j: quick value 1-8
constexpr uint32_t IMM_KIND_BKPT = 4;   // k: breakpoint number
constexpr uint32_t IMM_KIND_FPU_COND = 5; // K: FPU condition
constexpr uint32_t IMM_KIND_CACHE = 7;  // p: cache scope

// One decoded opcode: what instruction it is and how its operands are encoded.
struct DecodedInstruction {
	int32_t merged_opcode;       // -1, or the opcode whose handler also serves this one
	uint8_t dst_reg;             // destination register, or an in-opcode immediate
	uint8_t src_reg;             // source register, or an in-opcode immediate
	int8_t dst_pos;              // bit position of the destination register field, -1 none
	int8_t src_pos;              // bit position of the source register field, -1 none
	uint8_t flow;                // control-flow code
	uint8_t flag_masks[2];       // derived from the flag use/set codes
	uint8_t mnemonic;            // Mnemonic id, 0 = not an instruction
	uint32_t cond : 4;           // condition field
	uint32_t privilege : 2;      // 0 user, 1 privileged from the 68010 on, 2 supervisor
	uint32_t size : 2;           // operand size: 0 byte, 1 word, 2 long
	uint32_t unsized : 1;        // no size suffix in the instruction text
	uint32_t src_mode : 5;       // AddressingMode of the source operand
	uint32_t src_imm_kind : 3;   // IMM_KIND_* of an in-opcode source immediate
	uint32_t dst_mode : 5;       // AddressingMode of the destination operand
	uint32_t src_used : 1;       // the merge compares the source operand
	uint32_t dst_used : 1;       // the merge compares the destination operand
	uint32_t spare1 : 1;
	uint32_t min_level : 3;      // first CPU level that implements it
	uint32_t unimpl_level : 3;   // 0, or the first CPU level that no longer does
	uint32_t flag_bit : 1;       // derived from the flag codes
	uint8_t spare2;
	uint8_t head, tail, clocks, fetch_mode; // timing numbers of the definition
};

static_assert(sizeof(DecodedInstruction) == 24, "24 bytes per opcode");

// Operand sizes of DecodedInstruction::size
constexpr uint32_t OPERAND_SIZE_BYTE = 0;
constexpr uint32_t OPERAND_SIZE_WORD = 1;
constexpr uint32_t OPERAND_SIZE_LONG = 2;

constexpr int OPCODE_COUNT = 65536;

// Internal errors of the builder: the definition table is fixed data, so
// any of these is a fault of the table. The values are the line numbers
// that the "Internal error; file %s, line %d" message reports.
enum ReadcpuError : int {
	READCPU_BAD_PATTERN = 100,       // fixed-bit mask, variable count and field kinds disagree
	READCPU_BAD_MODE_NAME = 172,     // mode name not in the list
	READCPU_BAD_MODE_FIELD = 198,    // mode field above 7
	READCPU_BAD_SIZE_FIELD = 318,    // z suffix without a valid z value
	READCPU_BAD_SIZE_LETTER = 321,   // size letter other than B, W, L or z
	READCPU_BAD_DIRECTION = 330,     // direction value other than 0 or 1
	READCPU_BAD_SRC_DREG = 355,      // source D form: register letter other than r or R
	READCPU_BAD_SRC_AREG = 363,      // source A form: the same
	READCPU_BAD_SRC_IMM = 427,       // source immediate letter not in the list
	READCPU_BAD_SRC_OPERAND = 525,   // source operand letter not in the list
	READCPU_BAD_DST_DREG = 549,      // destination D form: register letter
	READCPU_BAD_DST_DREG_POS = 552,  // D form: register field position above 31
	READCPU_BAD_DST_AREG = 560,      // destination A form: register letter
	READCPU_BAD_DST_AREG_POS = 563,  // A form: register field position above 31
	READCPU_BAD_DST_IMM = 583,       // destination immediate letter not in the list
	READCPU_BAD_DST_OPERAND = 683,   // destination operand letter not in the list
	READCPU_NO_MNEMONIC = 711,       // mnemonic missing from mnemonic_table
	READCPU_BAD_IMM_KIND = 810,      // source immediate kind 6 in the merge
};

// Receives an internal error. The default, readcpu_default_error, prints
// "Internal error; file %s, line %d\n" to standard error and aborts; a
// function that returns makes the builder stop and report failure.
using ReadcpuErrorFunc = void (*)(const char *file, int line);
extern ReadcpuErrorFunc readcpu_error_hook;
[[noreturn]] void readcpu_default_error(const char *file, int line);

// Pure builders (no global state). `table` holds OPCODE_COUNT records.
// readcpu_decode expands the definitions into a table it first clears
// (mnemonic 0, merged opcode -1); readcpu_merge runs the merge pass and
// returns the number of opcodes that keep their own handler. Both return
// false / -1 after an internal error that the error function returned from.
bool readcpu_decode(std::span<const InstructionDefinition> definitions, DecodedInstruction *table,
                    ReadcpuErrorFunc on_error);
int readcpu_merge(DecodedInstruction *table, ReadcpuErrorFunc on_error);

// Mode number 0-11 of the four-letter name at `text` (Dreg .. Immd); any
// other text is an internal error (-1 when the error function returns).
int readcpu_parse_mode(const char *text);

// The CPU core's table: one malloc'd block of OPCODE_COUNT records, null
// until built; readcpu_build_table frees the previous block first; the
// machine glue frees it at shut-down with readcpu_free_table.
extern DecodedInstruction *decoded_instruction_table;
extern int readcpu_function_count; // opcodes that keep their own handler (1870)
void readcpu_build_table();
void readcpu_merge_table();
void readcpu_free_table();
