// The table-driven 680x0 disassembler: matches instruction words against
// the opcode table (disasmtable.cpp), formats the operands and lays out the
// line in six columns.
#include "debug/disasm.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

#include "configuration.h"
#include "cpu/disasmcore.h"
#include "debug/disasmtable.h"
#include "debug/profile.h"
#include "stmemory.h"

namespace {

// ---------------------------------------------------------------------------
// Selection and options

uint32_t cpu_mask = DISASM_CPU_68000;
uint32_t options = DISASM_OPT_NO_BRACKETS | DISASM_OPT_LOWER_OPCODES | DISASM_OPT_LOWER_REGS | DISASM_OPT_SP;
int columns[DISASM_COLUMNS] = {0, 12, 35, 47, 57, 82};

// ---------------------------------------------------------------------------
// Names

struct ControlRegEntry { int32_t code; const char *name; };
constexpr ControlRegEntry control_reg_names[] = {
	{0x000, "SFC"},   {0x001, "DFC"},   {0x002, "CACR"},  {0x003, "TC"},     {0x004, "ITT0"},
	{0x005, "ITT1"},  {0x006, "DTT0"},  {0x007, "DTT1"},  {0x008, "BUSCR"},  {0x800, "USP"},
	{0x801, "VBR"},   {0x802, "CAAR"},  {0x803, "MSP"},   {0x804, "ISP"},    {0x805, "MMUSR"},
	{0x806, "URP"},   {0x807, "SRP"},   {0x808, "PCR"},   {0x10000, "TC"},   {0x10001, "DRP"},
	{0x10002, "SRP"}, {0x10003, "CRP"}, {0x10004, "CAL"}, {0x10005, "VAL"},  {0x10006, "SCCR"},
	{0x10007, "ACR"}, {0x20000, "VAL"}, {0x20010, "NC"},  {0x20011, "IC"},   {0x20012, "DC"},
	{0x20013, "IC/DC"}, {0x30001, "FPIAR"}, {0x30002, "FPSR"}, {0x30004, "FPCR"}, {-1, "CCR"},
	{-2, "SR"},       {-3, "PC"},       {-4, "ZPC"},      {-8, "TT0"},       {-9, "TT1"},
	{-10, "MMUSR"},
};

constexpr const char *branch_conditions[16] = {"RA", "SR", "HI", "LS", "CC", "CS", "NE", "EQ",
                                               "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
constexpr const char *dbcc_conditions[16] = {"T", "RA", "HI", "LS", "CC", "CS", "NE", "EQ",
                                             "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
constexpr const char *scc_conditions[16] = {"T", "F", "HI", "LS", "CC", "CS", "NE", "EQ",
                                            "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
constexpr const char *fpu_conditions[32] = {
	"F",  "EQ",  "OGT", "OGE", "OLT",  "OLE", "OGL", "OR",  "UN",  "UEQ", "UGT",
	"UGE", "ULT", "ULE", "NE",  "T",    "SF",  "SEQ", "GT",  "GE",  "LT",  "LE",
	"GL", "GLE", "NGLE", "NGL", "NLE", "NLT", "NGE", "NGT", "SNE", "ST"};
constexpr const char *mmu_conditions[16] = {"BS", "BC", "LS", "LC", "SS", "SC", "AS", "AC",
                                            "WS", "WC", "IS", "IC", "GS", "GC", "CS", "CC"};

constexpr const char *linea_names[16] = {
	"Line-A Initialization", "Put pixel", "Get pixel", "Arbitrary line", "Horizontal line",
	"Filled rectangle", "Filled polygon", "Bit block transfer", "Text block transfer",
	"Show mouse", "Hide mouse", "Transform mouse", "Undraw sprite", "Draw sprite",
	"Copy raster form", "Seedfill"};

struct ConstantName { uint8_t offset; const char *name; };
constexpr ConstantName fmovecr_names[] = {
	{0x00, "PI"}, {0x0B, "Log10(2)"}, {0x0C, "e"}, {0x0D, "Log2(e)"}, {0x0E, "Log10(e)"},
	{0x0F, "0.0"}, {0x30, "1n(2)"}, {0x31, "1n(10)"}, {0x32, "100"}, {0x33, "10^1"},
	{0x34, "10^2"}, {0x35, "10^4"}, {0x36, "10^8"}, {0x37, "10^16"}, {0x38, "10^32"},
	{0x39, "10^64"}, {0x3A, "10^128"}, {0x3B, "10^256"}, {0x3C, "10^512"}, {0x3D, "10^1024"},
	{0x3E, "10^2048"}, {0x3F, "10^4096"}};

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
	char text[128];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	return text;
}

std::string RegCase(std::string text)
{
	if (options & DISASM_OPT_LOWER_REGS)
		for (char &c : text)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

const char *ControlRegName(int32_t code)
{
	for (const ControlRegEntry &entry : control_reg_names)
		if (entry.code == code)
			return entry.name;
	return nullptr;
}

// Numbers: small values in decimal, four-letter tags in quotes, else hex
std::string Number(uint32_t value)
{
	const int32_t signed_value = static_cast<int32_t>(value);
	if (signed_value >= -9 && signed_value <= 9)
		return Format("%d", signed_value);
	bool tag = true;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const int c = (value >> shift) & 0xFF;
		tag = tag && (std::isalnum(c) || c == '_');
	}
	if (tag)
		return Format("'%c%c%c%c'", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
	return Format("$%x", value);
}

std::string DataReg(int n) { return RegCase(Format("D%d", n & 7)); }
std::string AddrReg(int n)
{
	if ((n & 7) == 7 && (options & DISASM_OPT_SP))
		return RegCase("SP");
	return RegCase(Format("A%d", n & 7));
}
std::string Reg(int n) { return n & 8 ? AddrReg(n) : DataReg(n); }
std::string FpReg(int n) { return RegCase(Format("FP%d", n & 7)); }

// A register list: bit i of `mask` is register i of `count` (D0-D7 A0-A7,
// or FP0-FP7); runs within one bank of eight join with a dash.
std::string RegisterList(uint32_t mask, int count, const char *bank0, const char *bank1)
{
	std::string text;
	for (int bank = 0; bank < count; bank += 8) {
		const char *prefix = bank == 0 ? bank0 : bank1;
		for (int i = 0; i < 8; i++) {
			if (!(mask & (1u << (bank + i))))
				continue;
			int last = i;
			while (last < 7 && (mask & (1u << (bank + last + 1))))
				last++;
			if (!text.empty())
				text += '/';
			text += RegCase(Format("%s%d", prefix, i));
			if (last > i)
				text += RegCase(Format("-%s%d", prefix, last));
			i = last;
		}
	}
	return text.empty() ? "0" : text;
}

uint32_t ReverseBits(uint32_t value, int bits)
{
	uint32_t result = 0;
	for (int i = 0; i < bits; i++)
		if (value & (1u << i))
			result |= 1u << (bits - 1 - i);
	return result;
}

// ---------------------------------------------------------------------------
// Decoding

struct Decoder {
	uint32_t address = 0;  // start of the instruction
	uint32_t pos = 0;      // read position
	uint16_t words[5] = {};
	const DisasmOpcodeEntry *row = nullptr;
	int size = 0;           // operation size in bytes
	char size_letter = 0;
	std::string mnemonic, operands, comment;

	uint16_t ReadWord()
	{
		const uint16_t word = static_cast<uint16_t>(debug_peek_word(pos));
		pos += 2;
		return word;
	}
	uint32_t ReadLong()
	{
		const uint32_t high = ReadWord();
		return high << 16 | ReadWord();
	}
};

bool Immediate(Decoder &d, int size, std::string &out)
{
	uint32_t value;
	switch (size) {
	case 1: value = d.ReadWord() & 0xFF; break;
	case 2: value = d.ReadWord(); break;
	case 4: value = d.ReadLong(); break;
	default: return false; // no immediate of this size
	}
	out = "#" + Number(value);
	return true;
}

std::string AbsoluteShort(uint16_t word)
{
	const uint32_t address = static_cast<uint32_t>(static_cast<int16_t>(word));
	const bool brackets = !(options & DISASM_OPT_NO_BRACKETS);
	if (word & 0x8000)
		return Format(brackets ? "($%8.8x).w" : "$%8.8x.w", address);
	return Format(brackets ? "($%4.4x).w" : "$%4.4x.w", address);
}

std::string AbsoluteLong(uint32_t address)
{
	if (options & DISASM_OPT_NO_BRACKETS)
		return Number(address);
	return "(" + Number(address) + ").l";
}

std::string IndexReg(uint16_t ext)
{
	std::string text = Reg(ext >> 12) + (ext & 0x800 ? ".l" : ".w");
	const int scale = 1 << ((ext >> 9) & 3);
	if (scale != 1)
		text += Format("*%d", scale);
	return text;
}

std::string Join(std::initializer_list<std::string> parts)
{
	std::string text;
	for (const std::string &part : parts) {
		if (part.empty())
			continue;
		if (!text.empty())
			text += ',';
		text += part;
	}
	return text;
}

// Indexed modes on An (reg 0-7) or the PC (pc set)
bool Indexed(Decoder &d, bool pc, int reg, std::string &out)
{
	const uint32_t ext_address = d.pos;
	const uint16_t ext = d.ReadWord();
	const bool scaled = (ext >> 9) & 3;
	if (!(ext & 0x100)) {
		if (scaled && !(cpu_mask & DISASM_CPU_020UP))
			return false;
		const uint8_t disp = ext & 0xFF;
		if (pc) {
			const uint32_t target = ext_address + static_cast<uint32_t>(static_cast<int8_t>(disp));
			out = Format("$%x(", target) + RegCase("PC") + "," + IndexReg(ext) + ")";
		} else {
			out = (disp ? Number(disp) : "") + "(" + AddrReg(reg) + "," + IndexReg(ext) + ")";
		}
		return true;
	}
	// Full extension word (68020 and up)
	if (!(cpu_mask & DISASM_CPU_020UP))
		return false;
	const bool base_suppressed = ext & 0x80, index_suppressed = ext & 0x40;
	const int bd_size = (ext >> 4) & 3, selection = ext & 7;
	if (bd_size == 0 || (ext & 8) || (index_suppressed && selection > 3) || (!index_suppressed && selection == 4))
		return false;
	if (selection != 0 && (cpu_mask & DISASM_CPU_CPU32))
		return false;
	std::string bd;
	if (bd_size == 2)
		bd = Number(static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord())));
	else if (bd_size == 3)
		bd = Number(d.ReadLong());
	std::string od;
	if ((selection & 3) == 2)
		od = Number(static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord())));
	else if ((selection & 3) == 3)
		od = Number(d.ReadLong());
	const std::string base = base_suppressed ? (pc ? RegCase("ZPC") : "") : (pc ? RegCase("PC") : AddrReg(reg));
	const std::string index = index_suppressed ? "" : IndexReg(ext);
	if (selection == 0) {
		const std::string inner = Join({base, index});
		out = bd + "(" + (inner.empty() ? "0" : inner) + ")";
	} else if (selection & 4) { // post-indexed
		out = "([" + Join({bd, base}) + "]," + Join({index, od}) + ")";
	} else { // pre-indexed, or memory indirect without an index
		out = "([" + Join({bd, base, index}) + "]" + (od.empty() ? "" : "," + od) + ")";
	}
	return true;
}

// The effective address of `mode` and `reg`, unless its mode bit is in `forbid`
bool EffectiveAddress(Decoder &d, int mode, int reg, int32_t forbid, std::string &out)
{
	static constexpr int32_t mode_bits[8] = {EA_DN, EA_AN, EA_AIND, EA_AIPI, EA_APDI, EA_AD16, EA_AD16, 0};
	static constexpr int32_t special_bits[5] = {EA_ABS, EA_ABS, EA_PC, EA_PC, EA_IMM};
	const int32_t bit = mode < 7 ? mode_bits[mode] : reg < 5 ? special_bits[reg] : 0;
	if (bit == 0 || (bit & forbid))
		return false;
	switch (mode) {
	case 0: out = DataReg(reg); return true;
	case 1: out = AddrReg(reg); return true;
	case 2: out = "(" + AddrReg(reg) + ")"; return true;
	case 3: out = "(" + AddrReg(reg) + ")+"; return true;
	case 4: out = "-(" + AddrReg(reg) + ")"; return true;
	case 5: out = Number(d.ReadWord()) + "(" + AddrReg(reg) + ")"; return true;
	case 6: return Indexed(d, false, reg, out);
	default: break;
	}
	switch (reg) {
	case 0: out = AbsoluteShort(d.ReadWord()); return true;
	case 1: out = AbsoluteLong(d.ReadLong()); return true;
	case 2: {
		const uint32_t ext_address = d.pos;
		const uint32_t target = ext_address + static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord()));
		out = Format("$%x(", target) + RegCase("PC") + ")";
		return true;
	}
	case 3: return Indexed(d, true, 0, out);
	default: return Immediate(d, d.size, out);
	}
}

bool OpcodeEA(Decoder &d, int32_t forbid, std::string &out)
{
	return EffectiveAddress(d, (d.words[0] >> 3) & 7, d.words[0] & 7, forbid, out);
}

bool ControlReg(int32_t code, std::string &out)
{
	const char *name = ControlRegName(code);
	if (name == nullptr)
		return false;
	out = RegCase(name);
	return true;
}

bool Branch(Decoder &d, std::string &out)
{
	const uint16_t w0 = d.words[0];
	if ((w0 >> 12) == 6) {
		const int low = w0 & 0xFF;
		if ((low == 0 && d.size != 2) || (low == 0xFF && d.size != 4))
			return false;
	}
	uint32_t target;
	if (d.size == 1) {
		target = d.address + 2 + static_cast<uint32_t>(static_cast<int8_t>(w0 & 0xFF));
	} else if (d.size == 2) {
		const uint32_t at = d.pos;
		target = at + static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord()));
	} else {
		const uint32_t at = d.pos;
		target = at + d.ReadLong();
	}
	out = Format("$%x", target);
	return true;
}

// Data registers are a source only for the integer formats
bool FpuSource(Decoder &d, std::string &out)
{
	const uint16_t w1 = d.words[1];
	if (w1 & 0x4000) {
		const bool integer = d.size_letter == 'L' || d.size_letter == 'W' || d.size_letter == 'B' || d.size_letter == 'S';
		return OpcodeEA(d, EA_AN | (integer ? 0 : EA_DN), out);
	}
	if (d.words[0] & 0x3F)
		return false;
	out = FpReg(w1 >> 10);
	return true;
}

bool Operand(Decoder &d, int kind, int32_t param, std::string &out)
{
	const uint16_t w0 = d.words[0], w1 = d.words[1];
	switch (kind) {
	case OP_EA: return OpcodeEA(d, param, out);
	case OP_DN_0: out = DataReg(w0); return true;
	case OP_AN_0: out = AddrReg(w0); return true;
	case OP_AIND_0: out = "(" + AddrReg(w0) + ")"; return true;
	case OP_IMM: return Immediate(d, d.size, out);
	case OP_CREG: return ControlReg(param, out);
	case OP_MOVEC: return ControlReg(w1 & 0xFFF, out);
	case OP_AD16_0: out = Number(d.ReadWord()) + "(" + AddrReg(w0) + ")"; return true;
	case OP_DN_9: out = DataReg(w0 >> 9); return true;
	case OP_AN_9: out = AddrReg(w0 >> 9); return true;
	case OP_RN_W1_12: out = Reg(w1 >> 12); return true;
	case OP_AIPI_W1_12: out = "(" + AddrReg(w1 >> 12) + ")+"; return true;
	case OP_DN_W1_0: out = DataReg(w1); return true;
	case OP_AN_W1_0: out = AddrReg(w1); return true;
	case OP_DN_W1_4: out = DataReg(w1 >> 4); return true;
	case OP_AN_W1_5: out = AddrReg(w1 >> 5); return true;
	case OP_FPLIST: {
		// Control and postincrement lists have FP0 in bit 7, predecrement lists in bit 0
		const bool predecrement = !(w1 & 0x1000);
		out = RegisterList(predecrement ? w1 & 0xFF : ReverseBits(w1 & 0xFF, 8), 8, "FP", "FP");
		return true;
	}
	case OP_FPCLIST: {
		static constexpr const char *names[3] = {"FPIAR", "FPSR", "FPCR"};
		out.clear();
		for (int i = 0; i < 3; i++)
			if (w1 & (0x400 << i))
				out += (out.empty() ? "" : "/") + RegCase(names[i]);
		if (out.empty())
			out = "0";
		return true;
	}
	case OP_MOVE_DST:
		return EffectiveAddress(d, (w0 >> 6) & 7, (w0 >> 9) & 7, EA_AN | EA_PC | EA_IMM, out);
	case OP_ABSL: out = AbsoluteLong(d.ReadLong()); return true;
	case OP_IMM_FIELD: out = "#" + Number(w0 & static_cast<uint32_t>(param)); return true;
	case OP_CAS: out = DataReg(w1) + "," + DataReg(w1 >> 6); return true;
	case OP_CAS2: {
		const uint16_t w2 = d.words[2];
		out = DataReg(w1) + ":" + DataReg(w2) + "," + DataReg(w1 >> 6) + ":" + DataReg(w2 >> 6) + ",(" +
		      Reg(w1 >> 12) + "):(" + Reg(w2 >> 12) + ")";
		return true;
	}
	case OP_QUICK: {
		const int value = (w0 >> 9) & 7;
		out = "#" + Number(value == 0 ? 8 : value);
		return true;
	}
	case OP_IMM_W1: out = "#" + Number(w1 & 0xFF); return true;
	case OP_TRAP_IMM: return Immediate(d, d.size, out);
	case OP_IMM4_W1: out = "#" + Number(w1 & 0xF); return true;
	case OP_IMM3_W1: out = "#" + Number((w1 >> 10) & 7); return true;
	case OP_BRANCH: return Branch(d, out);
	case OP_APDI_0: out = "-(" + AddrReg(w0) + ")"; return true;
	case OP_APDI_9: out = "-(" + AddrReg(w0 >> 9) + ")"; return true;
	case OP_AIPI_0: out = "(" + AddrReg(w0) + ")+"; return true;
	case OP_AIPI_9: out = "(" + AddrReg(w0 >> 9) + ")+"; return true;
	case OP_BITFIELD: {
		if (!OpcodeEA(d, param, out))
			return false;
		std::string offset, width;
		if (w1 & 0x800) {
			if (w1 & 0x600)
				return false;
			offset = DataReg(w1 >> 6);
		} else {
			offset = Format("%d", (w1 >> 6) & 31);
		}
		if (w1 & 0x20) {
			if (w1 & 0x18)
				return false;
			width = DataReg(w1);
		} else {
			width = Format("%d", (w1 & 31) == 0 ? 32 : w1 & 31);
		}
		out += "{" + offset + ":" + width + "}";
		return true;
	}
	case OP_MOVEM: {
		const bool predecrement = ((w0 >> 3) & 7) == 4;
		out = RegisterList(predecrement ? ReverseBits(w1, 16) : w1, 16, "D", "A");
		return true;
	}
	case OP_TBL: out = DataReg(w0) + ":" + DataReg(w1) + "," + DataReg(w1 >> 12); return true;
	case OP_FPGEN: {
		if (!FpuSource(d, out))
			return false;
		const int source = (w1 >> 10) & 7, destination = (w1 >> 7) & 7;
		if ((w1 & 0x4000) || source != destination)
			out += "," + FpReg(destination);
		return true;
	}
	case OP_FPOUT: {
		const int format = (w1 >> 10) & 7;
		const bool integer = format == 0 || format == 1 || format == 4 || format == 6;
		std::string ea;
		if (!OpcodeEA(d, EA_AN | EA_PC | EA_IMM | (integer ? 0 : EA_DN), ea))
			return false;
		out = FpReg(w1 >> 7) + "," + ea;
		if (format == 3) {
			out += Format("{%d}", static_cast<int>(static_cast<int8_t>((w1 & 0x7F) << 1) >> 1));
		} else if (format == 7) {
			if (w1 & 0xF)
				return false;
			out += "{" + DataReg(w1 >> 4) + "}";
		} else if (w1 & 0x7F) {
			return false;
		}
		return true;
	}
	case OP_FMOVECR: {
		const int offset = w1 & 0x7F;
		out = "#" + Number(offset) + "," + FpReg(w1 >> 7);
		for (const ConstantName &constant : fmovecr_names)
			if (constant.offset == offset)
				d.comment = constant.name;
		return true;
	}
	case OP_FSINCOS:
		if (!FpuSource(d, out))
			return false;
		out += "," + FpReg(w1) + "," + FpReg(w1 >> 7);
		return true;
	case OP_LINEA:
		out = "#" + Number(w0 & 0xFFF);
		if ((w0 & 0xFFF) < 16)
			d.comment = linea_names[w0 & 0xFFF];
		return true;
	case OP_MMU_FC:
		if ((w1 & 0x1F) <= 1)
			return ControlReg(w1 & 1, out);
		if ((w1 & 0x18) == 0x08) {
			out = DataReg(w1);
			return true;
		}
		if ((w1 & 0x18) != 0x10)
			return false;
		out = "#" + Number(w1 & 7);
		return true;
	case OP_MMU_MASK: out = "#" + Number((w1 >> 5) & 7); return true;
	default: return false;
	}
}

// The size of the row: fixed, or from an integer or FPU format field
bool RowSize(Decoder &d)
{
	const uint8_t *size = d.row->size;
	d.size_letter = 0;
	if (size[0] != 0xFF) {
		d.size = size[0];
		return true;
	}
	const uint16_t word = d.words[size[1] >> 4];
	const int field = (word >> (size[1] & 15)) & ((1 << size[2]) - 1);
	if (size[3] == 0) {
		static constexpr char letters[3] = {'B', 'W', 'L'};
		static constexpr int bytes[3] = {1, 2, 4};
		if (field == 3)
			return false;
		d.size_letter = letters[field];
		d.size = bytes[field];
		return true;
	}
	const uint16_t w1 = d.words[1];
	if (!(w1 & 0x4000)) {
		d.size_letter = 'X';
		d.size = 12;
		return true;
	}
	static constexpr char letters[8] = {'L', 'S', 'X', 'P', 'W', 'D', 'B', 'P'};
	static constexpr int bytes[8] = {4, 4, 12, 12, 2, 8, 1, 12};
	if (field == 7 && (w1 >> 13) != 3)
		return false;
	d.size_letter = letters[field];
	d.size = bytes[field];
	return true;
}

bool Mnemonic(Decoder &d)
{
	const uint16_t w0 = d.words[0], w1 = d.words[1];
	std::string text;
	for (const char *p = d.row->mnemonic; *p; p++) {
		if (*p == '?') {
			text += d.size_letter;
		} else if (*p == 'c' && p[1] != 0) {
			const char *name = nullptr;
			switch (*++p) {
			case 'b': name = branch_conditions[(w0 >> 8) & 15]; break;
			case 'd': name = dbcc_conditions[(w0 >> 8) & 15]; break;
			case 'i': name = scc_conditions[(w0 >> 8) & 15]; break;
			case 'F': name = (w0 & 0x3F) < 32 ? fpu_conditions[w0 & 0x3F] : nullptr; break;
			case 'f': name = (w1 & 0x3F) < 32 ? fpu_conditions[w1 & 0x3F] : nullptr; break;
			case 'p': name = mmu_conditions[w1 & 15]; break;
			default: break;
			}
			if (name == nullptr)
				return false;
			text += name;
		} else {
			text += *p;
		}
	}
	if (options & DISASM_OPT_LOWER_OPCODES)
		for (char &c : text)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	d.mnemonic = text;
	return true;
}

// Tries one row at the decoder's address
bool MatchRow(Decoder &d, const DisasmOpcodeEntry &row)
{
	d.row = &row;
	d.pos = d.address;
	std::memset(d.words, 0, sizeof(d.words));
	for (int i = 0; i < 5 && row.pattern[i].mask != 0; i++) {
		d.words[i] = static_cast<uint16_t>(debug_peek_word(d.pos));
		if ((d.words[i] & row.pattern[i].mask) != row.pattern[i].value)
			return false;
		d.pos += 2;
	}
	if (!RowSize(d) || !Mnemonic(d))
		return false;
	d.operands.clear();
	d.comment.clear();
	for (int i = 0; i < 4 && row.kind[i] != OP_NONE; i++) {
		std::string text;
		if (!Operand(d, row.kind[i], row.param[i], text))
			return false;
		if (i > 0)
			d.operands += ',';
		d.operands += text;
	}
	return true;
}

void Decode(Decoder &d)
{
	for (const DisasmOpcodeEntry &row : DisasmOpcodes) {
		if (row.mnemonic == nullptr)
			break;
		if ((row.cpu & cpu_mask) && MatchRow(d, row))
			return;
	}
	// No row fits: the word is data
	d.mnemonic = options & DISASM_OPT_LOWER_OPCODES ? "dc.w" : "DC.W";
	d.operands = Format("$%4.4x", debug_peek_word(d.address) & 0xFFFF);
	d.comment.clear();
	d.pos = d.address + 2;
}

// ---------------------------------------------------------------------------
// Line layout

void PadTo(std::string &line, int column)
{
	if (column >= 0 && static_cast<int>(line.size()) < column)
		line.append(column - line.size(), ' ');
}

std::string Layout(const Decoder &d)
{
	const uint32_t length = d.pos - d.address;
	std::string line;
	if (columns[DISASM_COLUMN_ADDRESS] >= 0) {
		PadTo(line, columns[DISASM_COLUMN_ADDRESS]);
		line += Format("$%*.*x :", 8, 8, d.address);
	}
	if (columns[DISASM_COLUMN_HEXDUMP] >= 0) {
		PadTo(line, columns[DISASM_COLUMN_HEXDUMP]);
		const size_t start = line.size();
		std::string hex;
		for (uint32_t i = 0; i < length; i += 2) {
			if (i > 0)
				hex += ' ';
			hex += i + 1 < length ? Format("%4.4x", debug_peek_word(d.address + i) & 0xFFFF)
			                      : Format("%2.2x", debug_peek_byte(d.address + i) & 0xFF);
		}
		const int label = columns[DISASM_COLUMN_LABEL];
		if (label > 0 && start + hex.size() >= static_cast<size_t>(label)) {
			hex.resize(label - start - 1);
			hex.back() = '+';
		}
		line += hex;
	}
	PadTo(line, columns[DISASM_COLUMN_OPCODE]);
	line += d.mnemonic;
	if (!d.operands.empty()) {
		if (line.back() != ' ')
			line += ' ';
		PadTo(line, columns[DISASM_COLUMN_OPERAND]);
		line += d.operands;
	}
	float percentage;
	uint32_t count, cycles, i_misses, d_hits;
	if (columns[DISASM_COLUMN_COMMENT] >= 0 &&
	    Profile_CpuAddressData(d.address, &percentage, &count, &cycles, &i_misses, &d_hits)) {
		// The CPU profiler's data of the address take the comment's place
		PadTo(line, columns[DISASM_COLUMN_COMMENT] + 1);
		line += Format("%5.2f%% (%u, %u, %u, %u)", percentage, count, cycles, i_misses, d_hits);
	} else if (!d.comment.empty() && columns[DISASM_COLUMN_COMMENT] >= 0) {
		PadTo(line, columns[DISASM_COLUMN_COMMENT]);
		line += " ;";
		PadTo(line, columns[DISASM_COLUMN_COMMENT] + 3);
		line += d.comment;
	}
	return line;
}

} // namespace

// ---------------------------------------------------------------------------
// Interface

void Disasm_SetCPUType(int level, int fpu)
{
	switch (level) {
	case 1: cpu_mask = DISASM_CPU_68010; break;
	case 2: cpu_mask = DISASM_CPU_68020; break;
	case 3: cpu_mask = DISASM_CPU_68030; break;
	case 4: cpu_mask = DISASM_CPU_68040; break;
	default: cpu_mask = DISASM_CPU_68000; break;
	}
	if (fpu == FPU_68881 || fpu == FPU_68882)
		cpu_mask |= DISASM_CPU_6888X;
}

int Disasm_Line(uint32_t address, char *text, int size)
{
	Decoder d;
	d.address = address;
	Decode(d);
	if (text != nullptr && size > 0)
		snprintf(text, size, "%s", Layout(d).c_str());
	return static_cast<int>(d.pos - address);
}

void Disasm_External(FILE *file, uint32_t address, uint32_t *next, int count)
{
	for (int i = 0; i < count; i++) {
		Decoder d;
		d.address = address;
		Decode(d);
		if (file != nullptr)
			fprintf(file, "%s\n", Layout(d).c_str());
		address = d.pos;
	}
	if (next != nullptr)
		*next = address;
}

void Disasm(FILE *file, uint32_t address, uint32_t *next, int count)
{
	if (Config.Debugger.bDisasmQel)
		m68k_disasm_to_file(file, address, next, count);
	else
		Disasm_External(file, address, next, count);
}

uint32_t Disasm_GetNextPC(uint32_t address)
{
	uint32_t next = address;
	Disasm_External(nullptr, address, &next, 1);
	return next;
}

uint32_t Disasm_GetOptions() { return options; }

const char *Disasm_ParseOption(const char *arg)
{
	static constexpr const char *flag_names[4] = {
		"no brackets around absolute addressing", "opcodes in small letters",
		"register names in small letters", "stack pointer as 'SP', not 'A7'"};
	if (strcasecmp(arg, "help") == 0) {
		fputs("Disassembly settings:\n"
		      "\tqel - use CPU core internal disassembler which has better\n"
		      "\t      instruction support\n"
		      "\text - use external disassembler which has nicer output\n"
		      "\t      and supports options below\n"
		      "\t<bitmask> - disassembly output option flags\n"
		      "Flag values:\n", stderr);
		for (int i = 0; i < 4; i++)
			fprintf(stderr, "\t%d: %s\n", 1 << i, flag_names[i]);
		fprintf(stderr, "Current settings are:\n\t--disasm %s --disasm %d\n",
		        Config.Debugger.bDisasmQel ? "qel" : "ext", Config.Debugger.nDisasmOptions);
		return "";
	}
	if (strcasecmp(arg, "qel") == 0) {
		fputs("Selected QEL CPU core internal disassembler.\n", stderr);
		Config.Debugger.bDisasmQel = true;
		return nullptr;
	}
	if (strcasecmp(arg, "ext") == 0) {
		fputs("Selected external disassembler.\n", stderr);
		fprintf(stderr, "Disassembly output flags are %d.\n", options);
		Config.Debugger.bDisasmQel = false;
		return nullptr;
	}
	if (!std::isdigit(static_cast<unsigned char>(*arg)))
		return "invalid disasm option";
	char *end = nullptr;
	const unsigned long value = strtoul(arg, &end, 0);
	if (*end != 0 || value > 15)
		return "unknown flags in the bitmask";
	fprintf(stderr, "Changed CPU disassembly output flags from %d to %lu.\n", Config.Debugger.nDisasmOptions, value);
	options = static_cast<uint32_t>(value);
	Config.Debugger.nDisasmOptions = static_cast<int>(value);
	if (Config.Debugger.bDisasmQel)
		fputs("WARNING: disassembly options are supported only for '--disasm ext'!\n", stderr);
	return nullptr;
}

void Disasm_GetColumns(int *out)
{
	std::memcpy(out, columns, sizeof(columns));
}

void Disasm_SetColumns(const int *in)
{
	std::memcpy(columns, in, sizeof(columns));
	if (Config.Debugger.bDisasmQel)
		fputs("WARNING: disassembly options are supported only for '--disasm ext'!\n", stderr);
}

void Disasm_DisableColumn(int column, const int *oldcols, int *newcols)
{
	if (column < 0 || column >= DISASM_COLUMNS)
		return;
	for (int i = 0; i + 1 < DISASM_COLUMNS; i++) {
		if (oldcols[i] > oldcols[i + 1]) {
			fputs("WARNING: disassembly columns aren't in the expected order!\n", stderr);
			return;
		}
	}
	const int width = column + 1 < DISASM_COLUMNS ? oldcols[column + 1] - oldcols[column] : 0;
	for (int i = 0; i < DISASM_COLUMNS; i++)
		newcols[i] = i < column ? oldcols[i] : i == column ? -1 : oldcols[i] - width;
}
