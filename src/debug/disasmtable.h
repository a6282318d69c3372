// The opcode table of the table-driven disassembler (disasm.cpp): one row
// per instruction form, matched in order against the instruction words.
#pragma once

#include <array>
#include <cstdint>

// One instruction form. A pattern pair with mask 0 ends the pattern; the
// mask 0x10000 matches no bit of a word, so it takes an extension word
// without constraining it.
struct DisasmOpcodeEntry {
	uint32_t cpu; // CPU mask bits that have this form
	struct { uint32_t mask, value; } pattern[5];
	uint8_t size[4];     // size in bytes, or 0xFF: field word<<4|bit, width, 0 integer / 1 FPU format
	uint8_t kind[4];     // operand kinds in output order
	const char *mnemonic; // '?' size letter, "c" + list letter a condition name
	int32_t param[4];    // forbidden modes, a control-register code or a bit mask
	uint32_t symbol;     // immediates are also looked up as data-layout names
};

// CPU mask bits of the selection
constexpr uint32_t DISASM_CPU_68000 = 0x1;
constexpr uint32_t DISASM_CPU_68010 = 0x10;
constexpr uint32_t DISASM_CPU_68020 = 0x20;
constexpr uint32_t DISASM_CPU_68030 = 0x80;
constexpr uint32_t DISASM_CPU_68040 = 0x200;
constexpr uint32_t DISASM_CPU_6888X = 0xC0000;
constexpr uint32_t DISASM_CPU_020UP = 0x1FFE0; // scaled index and full extension words
constexpr uint32_t DISASM_CPU_CPU32 = 0x3000;  // no memory-indirect modes

// Effective-address mode bits of the forbidden-mode parameters
constexpr int32_t EA_DN = 0x001, EA_AN = 0x002, EA_AIND = 0x004, EA_AIPI = 0x008, EA_APDI = 0x010,
                  EA_AD16 = 0x020, EA_PC = 0x040, EA_ABS = 0x080, EA_IMM = 0x100;

// Operand kinds
enum DisasmOperandKind : uint8_t {
	OP_NONE, OP_EA, OP_DN_0, OP_AN_0, OP_AIND_0, OP_IMM, OP_CREG, OP_MOVEC, OP_AD16_0, OP_DN_9,
	OP_AN_9, OP_RN_W1_12, OP_AIPI_W1_12, OP_DN_W1_0, OP_AN_W1_0, OP_DN_W1_4, OP_AN_W1_5, OP_FPLIST,
	OP_FPCLIST, OP_MOVE_DST, OP_ABSL, OP_IMM_FIELD, OP_CAS, OP_CAS2, OP_QUICK, OP_IMM_W1,
	OP_TRAP_IMM, OP_IMM4_W1, OP_IMM3_W1, OP_BRANCH, OP_APDI_0, OP_APDI_9, OP_AIPI_0, OP_AIPI_9,
	OP_BITFIELD, OP_MOVEM, OP_TBL, OP_FPGEN, OP_FPOUT, OP_FMOVECR, OP_FSINCOS, OP_LINEA,
	OP_MMU_FC,   // MMU function code: SFC, DFC, Dn or an immediate, word 1 bits 0-4
	OP_MMU_MASK, // MMU function code mask, word 1 bits 5-7
};

constexpr int DISASM_OPCODE_ROWS = 359;
extern const std::array<DisasmOpcodeEntry, DISASM_OPCODE_ROWS + 1> DisasmOpcodes;
