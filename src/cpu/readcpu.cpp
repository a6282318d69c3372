// Builds the decoded-instruction table: every definition is expanded into
// all the opcodes it covers, then opcodes that differ only in operand
// fields are merged so one handler serves them all.
//
// Nothing here touches emulator state: the builders write into the
// caller's array and report internal errors through a function they are
// given, so the handler generator links this file with instrdef.cpp alone.
#include "cpu/readcpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

DecodedInstruction *decoded_instruction_table = nullptr;
int readcpu_function_count = 0;

namespace {

constexpr const char *kSourceFile = "src/cpu/readcpu.cpp";

// The twelve mode names of the operand lists, in mode-number order
constexpr const char *kModeNames[12] = {
	"Dreg", "Areg", "Aind", "Aipi", "Apdi", "Ad16", "Ad8r", "absw", "absl", "PC16", "PC8r", "Immd",
};

// Thrown inside one expansion step when the definition table is at fault;
// the public builders turn it into a call of the error function.
struct DefinitionFault {
	int line;
};

// Field values of one opcode of a definition
struct FieldValues {
	uint32_t value[FIELD_KIND_COUNT];
	int pos[FIELD_KIND_COUNT];      // bit number of the field's lowest bit
	bool present[FIELD_KIND_COUNT];
};

// One decoded operand
struct Operand {
	int mode = am_none;
	int reg = -1;
	int pos = -1;
	int imm_kind = IMM_KIND_NONE;
	bool used = false;
};

int ParseModeName(const char *text)
{
	for (int mode = 0; mode < 12; mode++)
		if (strncmp(text, kModeNames[mode], 4) == 0)
			return mode;
	throw DefinitionFault{READCPU_BAD_MODE_NAME};
}

// Applies a mode list ("[!a,b]", "[a,b]" or "[a-b]") to an effective
// address. Returns false when the list rejects the mode; `named` tells
// whether an accept-only list named the mode.
bool ApplyModeList(const char *&p, Operand &operand, bool &named)
{
	named = false;
	if (*p != '[')
		return true;
	p++;
	bool reject_listed = false;
	if (*p == '!') {
		reject_listed = true;
		p++;
	}
	bool listed = false;
	bool accepted = true;
	int recorded_as = -1;
	for (;;) {
		int mode = ParseModeName(p);
		p += 4;
		if (*p == '-') {
			// "a-b": accept only a, record the operand as b
			p++;
			int as = ParseModeName(p);
			p += 4;
			if (mode == operand.mode) {
				listed = true;
				recorded_as = as;
			}
		} else if (mode == operand.mode) {
			listed = true;
		}
		if (*p == ',') {
			p++;
			continue;
		}
		if (*p != ']')
			throw DefinitionFault{READCPU_BAD_MODE_NAME};
		p++;
		break;
	}
	if (reject_listed) {
		accepted = !listed;
	} else {
		accepted = listed;
		named = listed;
		if (recorded_as >= 0)
			operand.mode = recorded_as;
	}
	return accepted;
}

// Effective address from the mode and register fields of kinds mode_kind
// and reg_kind. Returns false when the opcode is no instruction.
bool ParseEffectiveAddress(const char *&p, const FieldValues &f, int mode_kind, int reg_kind, bool is_destination,
                           Operand &operand)
{
	uint32_t mode_field = f.value[mode_kind];
	uint32_t reg_field = f.value[reg_kind];
	if (mode_field > 7)
		throw DefinitionFault{READCPU_BAD_MODE_FIELD};
	bool valid = true;
	if (mode_field < 7) {
		operand.mode = static_cast<int>(mode_field);
		operand.reg = static_cast<int>(reg_field);
		operand.pos = f.present[reg_kind] ? f.pos[reg_kind] : -1;
	} else {
		constexpr int kMode7[8] = {absw, absl, PC16, PC8r, Immd, -1, -1, -1};
		operand.mode = reg_field < 8 ? kMode7[reg_field] : -1;
		operand.reg = -1;
		operand.pos = -1;
		if (operand.mode < 0)
			valid = false;
	}
	bool named = false;
	if (valid) {
		valid = ApplyModeList(p, operand, named);
	} else if (*p == '[') {
		// skip the list of a rejected opcode
		while (*p && *p != ']')
			p++;
		if (*p)
			p++;
	}
	// A destination is never PC-relative or immediate unless its list asks for it.
	if (valid && is_destination && !named &&
	    (operand.mode == PC16 || operand.mode == PC8r || operand.mode == Immd))
		valid = false;
	return valid;
}

// An immediate held in an opcode field: its value and the field's position.
void FieldImmediate(const FieldValues &f, int field, int kind, Operand &operand)
{
	operand.reg = static_cast<int>(f.value[field]);
	operand.pos = f.present[field] ? f.pos[field] : -1;
	operand.imm_kind = kind;
}

// Parses one operand; returns false when the opcode is no instruction.
bool ParseOperand(const char *&p, const FieldValues &f, bool second, Operand &operand)
{
	operand.used = true;
	char c = *p++;
	switch (c) {
	case '#': {
		char k = *p++;
		switch (k) {
		case 'z': operand.mode = Immd; return true;
		case '0': operand.mode = imm0; return true;
		case '1': operand.mode = imm1; return true;
		case '2': operand.mode = imm2; return true;
		case 'i': {
			int kind = f.present[FIELD_DISP8] ? FIELD_DISP8 : FIELD_DATA8;
			operand.reg = static_cast<int8_t>(f.value[kind]); // sign-extended 8-bit data
			operand.pos = f.present[kind] ? f.pos[kind] : -1;
			operand.imm_kind = IMM_KIND_DATA8;
			break;
		}
		case 'j':
			operand.reg = f.value[FIELD_QUICK] ? static_cast<int>(f.value[FIELD_QUICK]) : 8;
			operand.pos = f.present[FIELD_QUICK] ? f.pos[FIELD_QUICK] : -1;
			operand.imm_kind = IMM_KIND_QUICK;
			break;
		case 'J': FieldImmediate(f, FIELD_TRAP, IMM_KIND_TRAP, operand); break;
		case 'k': FieldImmediate(f, FIELD_BKPT, IMM_KIND_BKPT, operand); break;
		case 'K': FieldImmediate(f, FIELD_FPU_COND, IMM_KIND_FPU_COND, operand); break;
		case 'p': FieldImmediate(f, FIELD_CACHE, IMM_KIND_CACHE, operand); break;
		default:
			throw DefinitionFault{second ? READCPU_BAD_DST_IMM : READCPU_BAD_SRC_IMM};
		}
		operand.mode = immi;
		return true;
	}
	case 'D':
	case 'A': {
		bool data = c == 'D';
		char r = *p++;
		int kind;
		if (!data && r == 'x') {
			// "AxP": (A0)+ with no register field
			if (*p == 'P')
				p++;
			operand.mode = Aipi;
			operand.reg = 0;
			operand.pos = -1;
			return true;
		}
		if (r == 'r')
			kind = FIELD_REG;
		else if (r == 'R')
			kind = FIELD_REG2;
		else if (data)
			throw DefinitionFault{second ? READCPU_BAD_DST_DREG : READCPU_BAD_SRC_DREG};
		else
			throw DefinitionFault{second ? READCPU_BAD_DST_AREG : READCPU_BAD_SRC_AREG};
		operand.reg = static_cast<int>(f.value[kind]);
		operand.pos = f.present[kind] ? f.pos[kind] : -1;
		if (operand.pos > 31)
			throw DefinitionFault{data ? READCPU_BAD_DST_DREG_POS : READCPU_BAD_DST_AREG_POS};
		if (data) {
			operand.mode = Dreg;
		} else if (*p == 'a') {
			p++;
			operand.mode = Aind;
		} else if (*p == 'p') {
			p++;
			operand.mode = Apdi;
		} else if (*p == 'P') {
			p++;
			operand.mode = Aipi;
		} else {
			operand.mode = Areg;
		}
		return true;
	}
	case 'L':
		operand.mode = absl;
		return true;
	case 's':
		return ParseEffectiveAddress(p, f, FIELD_SRC_MODE, FIELD_SRC_REG, false, operand);
	case 'd':
		return ParseEffectiveAddress(p, f, FIELD_DST_MODE, FIELD_DST_REG, true, operand);
	default:
		throw DefinitionFault{second ? READCPU_BAD_DST_OPERAND : READCPU_BAD_SRC_OPERAND};
	}
}

// Decodes one opcode of a definition into `out`; returns false when the
// field values make it no instruction of this definition.
bool DecodeOpcode(const InstructionDefinition &def, const FieldValues &f, DecodedInstruction &out)
{
	// Field values that belong to other definitions
	if (f.present[FIELD_SIZE] && f.value[FIELD_SIZE] == 3)
		return false;
	if (f.present[FIELD_BCC_COND] && f.value[FIELD_BCC_COND] == 1)
		return false; // BSR
	if (f.present[FIELD_DISP8] && (f.value[FIELD_DISP8] == 0 || f.value[FIELD_DISP8] == 0xFF))
		return false; // word and long branches

	// Mnemonic, the direction letter f replaced by R or L
	const char *p = def.text;
	char name[16];
	int length = 0;
	while (*p && *p != '.' && *p != ' ') {
		char c = *p++;
		if (c == 'f') {
			uint32_t direction = f.value[FIELD_DIRECTION];
			if (direction > 1)
				throw DefinitionFault{READCPU_BAD_DIRECTION};
			c = direction ? 'L' : 'R';
		}
		if (length >= static_cast<int>(sizeof(name)))
			throw DefinitionFault{READCPU_NO_MNEMONIC};
		name[length++] = c;
	}

	uint32_t size = OPERAND_SIZE_LONG;
	bool unsized = true;
	if (*p == '.') {
		p++;
		switch (*p++) {
		case 'B': size = OPERAND_SIZE_BYTE; break;
		case 'W': size = OPERAND_SIZE_WORD; break;
		case 'L': size = OPERAND_SIZE_LONG; break;
		case 'z':
			if (!f.present[FIELD_SIZE] || f.value[FIELD_SIZE] > 2)
				throw DefinitionFault{READCPU_BAD_SIZE_FIELD};
			size = f.value[FIELD_SIZE];
			break;
		default:
			throw DefinitionFault{READCPU_BAD_SIZE_LETTER};
		}
		unsized = false;
	}

	Operand src, dst;
	while (*p == ' ')
		p++;
	if (*p) {
		if (!ParseOperand(p, f, false, src))
			return false;
		if (*p == ',') {
			p++;
			if (!ParseOperand(p, f, true, dst))
				return false;
			if (*p)
				throw DefinitionFault{READCPU_BAD_DST_OPERAND};
		} else if (*p) {
			throw DefinitionFault{READCPU_BAD_SRC_OPERAND};
		}
	}
	// The 68000 family has no byte access to an address register.
	if (size == OPERAND_SIZE_BYTE && (src.mode == Areg || dst.mode == Areg))
		return false;

	int mnemonic = mnemonic_lookup(name, length);
	if (mnemonic < 0)
		throw DefinitionFault{READCPU_NO_MNEMONIC};

	// Bit instructions work on a long in a data register, else on a byte.
	if (mnemonic == MN_BTST || mnemonic == MN_BCHG || mnemonic == MN_BCLR || mnemonic == MN_BSET) {
		size = dst.mode == Dreg ? OPERAND_SIZE_LONG : OPERAND_SIZE_BYTE;
		unsized = false;
	}
	if (mnemonic == MN_JSR || mnemonic == MN_JMP)
		unsized = true;

	// Flag codes: one use code (bits 0-2) and one set code (bits 3-5) per flag
	uint8_t used_flags = 0, set_flags = 0;
	for (int flag = 0; flag < 5; flag++) {
		if (def.flag_codes[flag] & 7)
			used_flags |= 1 << flag;
		if ((def.flag_codes[flag] >> 3) & 7)
			set_flags |= 1 << flag;
	}

	DecodedInstruction d{};
	d.merged_opcode = -1;
	d.src_reg = static_cast<uint8_t>(src.reg);
	d.dst_reg = static_cast<uint8_t>(dst.reg);
	d.src_pos = static_cast<int8_t>(src.pos);
	d.dst_pos = static_cast<int8_t>(dst.pos);
	d.flow = def.control_flow;
	d.flag_masks[0] = used_flags;
	d.flag_masks[1] = set_flags;
	d.mnemonic = static_cast<uint8_t>(mnemonic);
	d.cond = f.present[FIELD_BCC_COND] ? f.value[FIELD_BCC_COND] : f.value[FIELD_COND];
	d.privilege = static_cast<uint32_t>(def.privilege);
	d.size = size;
	d.unsized = unsized;
	d.src_mode = static_cast<uint32_t>(src.mode);
	d.src_imm_kind = static_cast<uint32_t>(src.imm_kind);
	d.dst_mode = static_cast<uint32_t>(dst.mode);
	d.src_used = src.used;
	d.dst_used = dst.used;
	d.min_level = static_cast<uint32_t>(def.min_level);
	d.unimpl_level = static_cast<uint32_t>(def.unimpl_level);
	d.flag_bit = set_flags != 0;
	d.head = static_cast<uint8_t>(def.head);
	d.tail = static_cast<uint8_t>(def.tail);
	d.clocks = static_cast<uint8_t>(def.clocks);
	d.fetch_mode = static_cast<uint8_t>(def.fetch_mode);
	out = d;
	return true;
}

void ExpandDefinition(const InstructionDefinition &def, DecodedInstruction *table)
{
	// Opcode bit numbers of the variable bits, most significant first
	int positions[16];
	int n = 0;
	for (int bit = 15; bit >= 0; bit--)
		if (!(def.mask & (1u << bit)) && n < 16)
			positions[n++] = bit;
	if (n != def.variable_count)
		throw DefinitionFault{READCPU_BAD_PATTERN};

	for (uint32_t v = 0; v < (1u << n); v++) {
		FieldValues f{};
		uint32_t opcode = def.bits;
		for (int k = 0; k < n; k++) {
			uint32_t bit = (v >> (n - 1 - k)) & 1;
			uint8_t kind = def.field_kinds[k];
			if (kind >= FIELD_KIND_COUNT)
				throw DefinitionFault{READCPU_BAD_PATTERN};
			opcode |= bit << positions[k];
			f.value[kind] = (f.value[kind] << 1) | bit;
			f.pos[kind] = positions[k];
			f.present[kind] = true;
		}
		DecodedInstruction decoded;
		if (DecodeOpcode(def, f, decoded))
			table[opcode & 0xFFFF] = decoded;
	}
}

// Number of values a merged operand field takes, by source immediate kind
int SourceVariants(uint32_t imm_kind)
{
	switch (imm_kind) {
	case IMM_KIND_DATA8: return 256;
	case IMM_KIND_TRAP: return 16;
	case IMM_KIND_FPU_COND: return 64;
	case IMM_KIND_CACHE: return 4;
	case 6: throw DefinitionFault{READCPU_BAD_IMM_KIND};
	default: return 8; // a 3-bit register or quick value
	}
}

bool SameHandler(const DecodedInstruction &base, const DecodedInstruction &x)
{
	if (x.mnemonic != base.mnemonic || x.size != base.size || x.src_used != base.src_used ||
	    x.dst_used != base.dst_used)
		return false;
	if (base.src_used &&
	    (x.src_pos != base.src_pos || x.src_mode != base.src_mode || x.src_imm_kind != base.src_imm_kind))
		return false;
	if (base.dst_used && (x.dst_pos != base.dst_pos || x.dst_mode != base.dst_mode))
		return false;
	return true;
}

} // namespace

void readcpu_default_error(const char *file, int line)
{
	fprintf(stderr, "Internal error; file %s, line %d\n", file, line);
	abort();
}

ReadcpuErrorFunc readcpu_error_hook = readcpu_default_error;

bool readcpu_decode(std::span<const InstructionDefinition> definitions, DecodedInstruction *table,
                    ReadcpuErrorFunc on_error)
{
	for (int i = 0; i < OPCODE_COUNT; i++) {
		table[i] = DecodedInstruction{};
		table[i].merged_opcode = -1;
		table[i].mnemonic = MN_ILLEGAL;
	}
	try {
		for (const InstructionDefinition &def : definitions)
			ExpandDefinition(def, table);
	} catch (const DefinitionFault &fault) {
		on_error(kSourceFile, fault.line);
		return false;
	}
	return true;
}

int readcpu_merge(DecodedInstruction *table, ReadcpuErrorFunc on_error)
{
	int functions = 0;
	try {
		for (uint32_t i = 0; i < OPCODE_COUNT; i++) {
			const DecodedInstruction &base = table[i];
			if (base.mnemonic == MN_ILLEGAL || base.merged_opcode != -1)
				continue;
			functions++;
			int src_count = base.src_pos < 0 ? 1 : SourceVariants(base.src_imm_kind);
			int dst_count = base.dst_pos < 0 ? 1 : 8;
			for (int sv = 0; sv < src_count; sv++) {
				for (int dv = 0; dv < dst_count; dv++) {
					uint32_t x = i;
					if (base.src_pos >= 0)
						x = (x & ~(static_cast<uint32_t>(src_count - 1) << base.src_pos)) |
						    (static_cast<uint32_t>(sv) << base.src_pos);
					if (base.dst_pos >= 0)
						x = (x & ~(7u << base.dst_pos)) | (static_cast<uint32_t>(dv) << base.dst_pos);
					x &= 0xFFFF;
					if (x != i && SameHandler(base, table[x]))
						table[x].merged_opcode = static_cast<int32_t>(i);
				}
			}
		}
	} catch (const DefinitionFault &fault) {
		on_error(kSourceFile, fault.line);
		return -1;
	}
	return functions;
}

int readcpu_parse_mode(const char *text)
{
	try {
		return ParseModeName(text);
	} catch (const DefinitionFault &fault) {
		readcpu_error_hook(kSourceFile, fault.line);
		return -1;
	}
}

void readcpu_build_table()
{
	readcpu_free_table();
	decoded_instruction_table =
		static_cast<DecodedInstruction *>(malloc(sizeof(DecodedInstruction) * OPCODE_COUNT));
	if (decoded_instruction_table == nullptr) {
		fprintf(stderr, "Out of memory for the decoded-instruction table\n");
		abort();
	}
	readcpu_decode(instruction_definition_table, decoded_instruction_table, readcpu_error_hook);
}

void readcpu_merge_table()
{
	readcpu_function_count = 0;
	if (decoded_instruction_table == nullptr)
		return;
	int functions = readcpu_merge(decoded_instruction_table, readcpu_error_hook);
	readcpu_function_count = functions < 0 ? 0 : functions;
}

void readcpu_free_table()
{
	free(decoded_instruction_table);
	decoded_instruction_table = nullptr;
}
