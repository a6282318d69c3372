// The generator's view of the instruction description: every base opcode
// (an opcode with its own handler) of the decoded-instruction table, with
// what a handler needs to know about it. Built from
// instruction_definition_table by the same pure functions the CPU core
// uses, so table rows and decoding cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/readcpu.h"

// One base opcode: an instruction, size and pair of addressing modes.
struct InstrForm {
	uint16_t opcode;        // lowest opcode served: register fields 0, mode-7 sub-modes kept
	int mnemonic;           // Mnemonic id stored in current_mnemonic
	int size;               // 0 byte, 1 word, 2 long
	bool unsized;           // no size suffix in the instruction text
	int src_mode, dst_mode; // AddressingMode; am_none when the operand is absent
	int src_pos, dst_pos;   // bit position of the register field, -1 none
	int src_imm_kind;       // IMM_KIND_* of an in-opcode source immediate
	int cond;               // condition field
	int privilege;          // PRIVILEGE_*
	int min_level;          // first CPU level that has it
	int unimpl_level;       // 0, or the first level that no longer does
	int last_level;         // the last level that has it (unimpl_level - 1, else 5)
	int length;             // instruction bytes: 2 plus the extension words of both operands
	int src_ext, dst_ext;   // byte offset of each operand's first extension word, -1 none
	bool flow;              // loads the PC: branches, jumps, returns
};

// The whole description: the decoded table and its bases in ascending order.
struct Description {
	std::vector<DecodedInstruction> table; // OPCODE_COUNT records
	std::vector<InstrForm> bases;
	// The 68000/68010 reading of the bases whose description row is a
	// 68020 form: Bcc.L and BSR.L (0x6nFF) are there a byte displacement
	// of -1, one word long.
	std::vector<InstrForm> bases_000;
};

// Decodes and merges instruction_definition_table; false (with a message on
// standard error) when the definitions have a fault.
bool Describe_Build(Description &description);

// The bases a table of CPU level `level` has a row for (first level at most
// `level`), each as that level reads it.
std::vector<const InstrForm *> Describe_BasesOfLevel(const Description &description, int level);

// Extension bytes of an operand in `mode` of `size`.
int Describe_ExtensionBytes(int mode, int size);

// "ORI.W #<data>,(d16,An)"-style text of a form for the handler's comment:
// the mnemonic name, the size and both operand modes.
std::string Describe_FormText(const InstrForm &form);

// The enum name of a mnemonic id ("MN_ORSR").
std::string Describe_MnemonicEnum(int mnemonic);

// Text of one addressing mode ("(d16,An)", "#<data>", "Dn" ...).
const char *Describe_ModeText(int mode);
