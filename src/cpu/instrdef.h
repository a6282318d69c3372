// The 680x0 instruction set as data: one definition per opcode pattern with
// its operand syntax, CPU levels and privilege, and the mnemonic table whose
// ids every opcode handler stores in current_mnemonic. This file and
// cpu/readcpu.cpp use no emulator state, so the handler generator links
// them on their own.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/mnemonics.h"

// Kind codes of the variable opcode bits: which field a bit belongs to.
// The comment gives the letter that marks the field in an opcode pattern.
enum InstructionFieldKind : uint8_t {
	FIELD_NONE = 0,
	FIELD_COND = 2,       // c: condition of Scc, DBcc, TRAPcc (4 bits)
	FIELD_BCC_COND = 3,   // C: condition of Bcc (4 bits)
	FIELD_DIRECTION = 4,  // f: shift or rotate direction, 0 right, 1 left
	FIELD_DATA8 = 5,      // i: 8-bit signed data (MOVEQ)
	FIELD_DISP8 = 6,      // I: 8-bit branch displacement
	FIELD_QUICK = 7,      // j: 3-bit quick value, 0 means 8
	FIELD_TRAP = 8,       // J: 4-bit trap vector
	FIELD_BKPT = 9,       // k: 3-bit breakpoint number
	FIELD_FPU_COND = 10,  // K: 6-bit FPU condition
	FIELD_SRC_MODE = 11,  // s: source mode (3 bits)
	FIELD_SRC_REG = 12,   // S: source register (3 bits)
	FIELD_DST_MODE = 13,  // d: destination mode (3 bits)
	FIELD_DST_REG = 14,   // D: destination register (3 bits)
	FIELD_REG = 15,       // r: register (3 bits)
	FIELD_REG2 = 16,      // R: second register (3 bits)
	FIELD_SIZE = 17,      // z: size, 0 byte, 1 word, 2 long
	FIELD_CACHE = 18,     // p: cache scope (2 bits)
};
constexpr int FIELD_KIND_COUNT = 19;

// CPU levels of the definitions and of the handler tables
constexpr int CPU_LEVEL_68000 = 0;
constexpr int CPU_LEVEL_68010 = 1;
constexpr int CPU_LEVEL_68020 = 2;
constexpr int CPU_LEVEL_68030 = 3;
constexpr int CPU_LEVEL_68040 = 4;
constexpr int CPU_LEVEL_68060 = 5;

// Privilege of a definition
constexpr int PRIVILEGE_USER = 0;
constexpr int PRIVILEGE_FROM_68010 = 1; // privileged from the 68010 on (MOVE from SR)
constexpr int PRIVILEGE_SUPERVISOR = 2;

// One opcode pattern. The text holds the mnemonic, the size suffix and the
// operand syntax (see docs/cpu-decoding.md); the flag codes, control flow
// and timing numbers are carried for the decoded record and are 0 in every
// row of the table.
struct InstructionDefinition {
	uint32_t bits;               // fixed bits of the pattern
	int32_t variable_count;      // number of variable bits (0-16)
	uint8_t field_kinds[16];     // kind of each variable bit, most significant first
	uint32_t mask;               // 1 for each fixed bit
	int32_t min_level;           // first CPU level that implements it
	int32_t unimpl_level;        // 0, or the first CPU level that no longer does
	int32_t privilege;           // PRIVILEGE_*
	uint32_t flag_codes[5];      // per condition flag: use code bits 0-2, set code bits 3-5
	uint8_t control_flow;        // control-flow code
	uint8_t spare;
	const char *text;            // e.g. "ADD.z s[!Areg,Dreg],Dr"
	int32_t head, tail, clocks, fetch_mode; // timing numbers
};

// Builds a definition from its 16-letter pattern (bit 15 first; '0' and
// '1' are fixed bits, the letters of InstructionFieldKind mark fields).
// A malformed pattern does not compile when used in a constant.
constexpr InstructionDefinition InstrDef(const char *pattern, const char *text, int min_level = 0,
                                         int unimpl_level = 0, int privilege = 0)
{
	InstructionDefinition d{};
	for (int bit = 0; bit < 16; bit++) {
		char c = pattern[bit];
		uint32_t value = 1u << (15 - bit);
		uint8_t kind = FIELD_NONE;
		switch (c) {
		case '0': d.mask |= value; continue;
		case '1': d.mask |= value; d.bits |= value; continue;
		case 'c': kind = FIELD_COND; break;
		case 'C': kind = FIELD_BCC_COND; break;
		case 'f': kind = FIELD_DIRECTION; break;
		case 'i': kind = FIELD_DATA8; break;
		case 'I': kind = FIELD_DISP8; break;
		case 'j': kind = FIELD_QUICK; break;
		case 'J': kind = FIELD_TRAP; break;
		case 'k': kind = FIELD_BKPT; break;
		case 'K': kind = FIELD_FPU_COND; break;
		case 's': kind = FIELD_SRC_MODE; break;
		case 'S': kind = FIELD_SRC_REG; break;
		case 'd': kind = FIELD_DST_MODE; break;
		case 'D': kind = FIELD_DST_REG; break;
		case 'r': kind = FIELD_REG; break;
		case 'R': kind = FIELD_REG2; break;
		case 'z': kind = FIELD_SIZE; break;
		case 'p': kind = FIELD_CACHE; break;
		default: throw "bad letter in an opcode pattern";
		}
		d.field_kinds[d.variable_count++] = kind;
	}
	if (pattern[16] != '\0')
		throw "an opcode pattern has 16 letters";
	d.min_level = min_level;
	d.unimpl_level = unimpl_level;
	d.privilege = privilege;
	d.text = text;
	return d;
}

// The instruction set, in the order in which the builder expands it (a
// later row that covers an opcode overrides an earlier one).
constexpr int INSTRUCTION_DEFINITION_COUNT = 230;
extern const std::array<InstructionDefinition, INSTRUCTION_DEFINITION_COUNT> instruction_definition_table;
extern const int instruction_definition_count; // 230

// Mnemonics: {id, name, alias}, ended by a row with an empty name. FBcc has
// two rows; a name is looked up at its first row.
struct MnemonicEntry {
	int id;
	const char *name;
	const char *alias;           // "MOVEM" / "MOVEC" for the split forms, else ""
};
extern const std::array<MnemonicEntry, 130> mnemonic_table;

// The id of a mnemonic name (first matching row), -1 when it is not in the table.
int mnemonic_lookup(const char *name, int length);
