// The CPU core's disassembler and register dump, driven by the
// decoded-instruction table.
#include "cpu/disasmcore.h"

#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/fpu/fpu.h"
#include "cpu/fpu/fpuformat.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmuop.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/semantics.h"
#include "stmemory.h"

namespace {

// The format attribute sits on a separate declaration because GCC rejects it on a definition. Its
// numbers say that argument 2 is the format and that the values to check start at argument 3.
void Append(std::string *text, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string *text, const char *format, ...)
{
	// One call adds at most 159 characters; vsnprintf cuts off the rest and still terminates the
	// piece.
	char piece[160];
	va_list args;
	va_start(args, format);
	vsnprintf(piece, sizeof(piece), format, args);
	va_end(args);
	// With a null text the piece goes to standard output, so the operand formatters below can
	// print directly as well as collect a string.
	if (text != nullptr)
		*text += piece;
	else
		fputs(piece, stdout);
}

uint32_t PeekWord(uint32_t address) { return debug_peek_iword(address) & 0xFFFF; }
uint32_t PeekLong(uint32_t address) { return debug_peek_ilong(address); }
// The cast drops the upper 16 bits before extending the sign, so a whole register may be passed
// in: 0x0001FFFE gives -2. SignedByte does the same with the low 8 bits.
int32_t SignedWord(uint32_t value) { return static_cast<int16_t>(value); }
int32_t SignedByte(uint32_t value) { return static_cast<int8_t>(value); }

// --- Operands ---------------------------------------------------------------

// Mode 6 and 10: the brief or (68020 on) full extension format of an
// indexed operand. `base` is An or the extension word's address.
uint32_t FormatIndexed(uint32_t address, uint32_t base, const char *base_name, std::string *text, uint32_t *eaddr,
                       int no_indirect)
{
	const uint32_t ext = PeekWord(address);
	address += 2;
	const bool scaled_cpu = current_cpu_config.cpu_level >= CPU_LEVEL_68020;
	const int index_reg = (ext >> 12) & 15;
	const char index_letter = index_reg >= 8 ? 'A' : 'D';
	const char index_size = (ext & 0x800) ? 'L' : 'W';
	// Bits 9 and 10 hold the power of two: 0 to 3 give a scale of 1, 2, 4 or 8.
	const int scale = 1 << ((ext >> 9) & 3);
	uint32_t index = regs.regs[index_reg];
	if (!(ext & 0x800))
		index = static_cast<uint32_t>(SignedWord(index));
	// The 68000 and 68010 ignore the scale and read every word as the brief format.
	if (scaled_cpu)
		index *= static_cast<uint32_t>(scale);
	uint32_t ea;
	// Bit 8 clear selects the brief format, with a signed 8-bit displacement in the low byte. On a
	// 68020, base 0x1000, extension 0x1404 and D1 = 0x10 give scale 4 and displacement 4, so the
	// address is 0x1000 + 4 + 0x40 = 0x1044. A 68000 leaves the index unscaled and gets 0x1014.
	if (!(ext & 0x100) || !scaled_cpu) {
		ea = base + static_cast<uint32_t>(SignedByte(ext)) + index;
		Append(text, "(%s, %c%d.%c*%d, $%02x) == $%08x", base_name, index_letter, index_reg & 7, index_size,
		       scale, ext & 0xFF, ea);
	} else {
		// The full format names the base only when it takes part in the address. With bit 7 set
		// the base counts as zero and its name drops out of the text.
		std::string base_text;
		if (ext & 0x80)
			base = 0; // base suppressed
		else
			base_text = std::string(base_name) + ", ";
		if (ext & 0x40)
			index = 0; // index suppressed
		int32_t base_disp = 0, outer_disp = 0;
		// The base displacement lies in memory before the outer one, so the two switches must stay
		// in this order. Each moves `address` past what it read: 2 is a sign-extended word, 3 a
		// long, and the other values read nothing and leave zero.
		switch ((ext >> 4) & 3) {
		case 2: base_disp = SignedWord(PeekWord(address)); address += 2; break;
		case 3: base_disp = static_cast<int32_t>(PeekLong(address)); address += 4; break;
		default: break;
		}
		switch (ext & 3) {
		case 2: outer_disp = SignedWord(PeekWord(address)); address += 2; break;
		case 3: outer_disp = static_cast<int32_t>(PeekLong(address)); address += 4; break;
		default: break;
		}
		ea = base + static_cast<uint32_t>(base_disp);
		// Zero in the low two bits means no memory indirection: the operand lies at base +
		// displacement + index, and no pointer is read.
		if ((ext & 3) == 0) {
			ea += index;
		} else if (!no_indirect) {
			// Bit 2 decides on which side of the pointer read the index is added. Take base
			// 0x2000, displacement 8, index 0x10 and outer displacement 4. Post-indexed, the
			// pointer comes from 0x2008, and a pointer of 0x5000 gives 0x5014. Pre-indexed, the
			// pointer comes from 0x2018 and only the outer displacement is added to it.
			const bool post_indexed = (ext & 4) != 0;
			if (!post_indexed)
				ea += index;
			ea = PeekLong(ea);
			if (post_indexed)
				ea += index;
			ea += static_cast<uint32_t>(outer_disp);
		} else if (!(ext & 4)) {
			ea += index; // the pointer location of a pre-indexed operand
		}
		Append(text, "(%s%c%d.%c*%d+%d)+%d == $%08x", base_text.c_str(), index_letter, index_reg & 7, index_size,
		       scale, base_disp, outer_disp, ea);
	}
	// With no_indirect set and a memory-indirect operand, this is the address of the pointer, not
	// of the operand; the outer displacement is then not included.
	if (eaddr != nullptr)
		*eaddr = ea;
	return address;
}

// An immediate of an instruction size or FPU format at `address`.
uint32_t FormatImmediate(uint32_t address, int size_kind, std::string *text)
{
	// Each case returns the address after the immediate, which is how the caller finds the next
	// operand. A byte still takes up a whole extension word, so its value is the low half of that
	// word and the step is 2. Kinds not listed are read as a long.
	switch (size_kind) {
	case OPERAND_KIND_BYTE: Append(text, "#$%02x", PeekWord(address) & 0xFF); return address + 2;
	case OPERAND_KIND_WORD: Append(text, "#$%04x", PeekWord(address)); return address + 2;
	case OPERAND_KIND_SINGLE: Append(text, "#%e", fpu_from_single(PeekLong(address))); return address + 4;
	case OPERAND_KIND_DOUBLE:
		Append(text, "#%e", fpu_from_double_bits(PeekLong(address), PeekLong(address + 4)));
		return address + 8;
	case OPERAND_KIND_EXTENDED:
		Append(text, "#%e", fpu_from_extended(PeekLong(address), PeekLong(address + 4), PeekLong(address + 8)));
		return address + 12;
	case OPERAND_KIND_PACKED:
		Append(text, "#$%08x%08x%08x", PeekLong(address), PeekLong(address + 4), PeekLong(address + 8));
		return address + 12;
	default: Append(text, "#$%08x", PeekLong(address)); return address + 4;
	}
}

} // namespace

// Appends the operand's text, stores its address through `eaddr` and returns the address after its
// extension words. Nothing is executed: (An)+ and -(An) both report An as it stands, without the
// increment or decrement.
uint32_t m68k_format_operand(uint32_t address, int reg, int mode, int size_kind, std::string *text,
                             uint32_t *eaddr, int no_indirect)
{
	// The mask is needed because `reg` is not limited to a register number: mode immi passes an
	// 8-bit value in it.
	const int r = reg & 7;
	const uint32_t an = regs.regs[8 + r];
	// This default stays for operands that have no address of their own. For Immd it is where the
	// immediate starts, since only `address` moves on.
	uint32_t ea = address;
	switch (mode) {
	case Dreg: Append(text, "D%d", r); break;
	case Areg: Append(text, "A%d", r); break;
	case Aind: Append(text, "(A%d)", r); ea = an; break;
	case Aipi: Append(text, "(A%d)+", r); ea = an; break;
	case Apdi: Append(text, "-(A%d)", r); ea = an; break;
	case Ad16: {
		const int32_t disp = SignedWord(PeekWord(address));
		address += 2;
		ea = an + static_cast<uint32_t>(disp);
		if (disp < 0)
			Append(text, "(A%d, -$%04x) == $%08x", r, static_cast<uint32_t>(-disp), ea);
		else
			Append(text, "(A%d, $%04x) == $%08x", r, static_cast<uint32_t>(disp), ea);
		break;
	}
	case Ad8r: {
		char name[4] = {'A', static_cast<char>('0' + r), 0, 0};
		// FormatIndexed stores the address through `eaddr` itself, so the two indexed modes return
		// at once and skip the common ending.
		return FormatIndexed(address, an, name, text, eaddr, no_indirect);
	}
	case absw:
		ea = static_cast<uint32_t>(SignedWord(PeekWord(address)));
		address += 2;
		Append(text, "$%08x", ea);
		break;
	case absl:
		ea = PeekLong(address);
		address += 4;
		Append(text, "$%08x", ea);
		break;
	case PC16: {
		const uint32_t disp = PeekWord(address);
		// PC-relative operands count from the extension word itself, so the address is formed
		// before `address` moves on. A word of 0x0010 at 0x1002 refers to 0x1012.
		ea = address + static_cast<uint32_t>(SignedWord(disp));
		address += 2;
		Append(text, "(PC,$%04x) == $%08x", disp, ea);
		break;
	}
	case PC8r: return FormatIndexed(address, address, "PC", text, eaddr, no_indirect);
	case Immd: address = FormatImmediate(address, size_kind, text); break;
	// Modes 12-15 are branch displacements as well as immediates: their
	// address is the target, counted from the address after the opcode.
	case imm0: {
		const uint32_t byte = PeekWord(address) & 0xFF;
		ea = address + 2 + static_cast<uint32_t>(SignedByte(byte));
		address += 2;
		Append(text, "#$%02x", byte);
		break;
	}
	case imm1: {
		const uint32_t word = PeekWord(address);
		ea = address + static_cast<uint32_t>(SignedWord(word));
		address += 2;
		Append(text, "#$%04x", word);
		break;
	}
	case imm2: {
		const uint32_t value = PeekLong(address);
		ea = address + value;
		address += 4;
		Append(text, "#$%08x", value);
		break;
	}
	case immi: {
		// The value was taken from the opcode and arrives in `reg`, so no extension word is read
		// and `address` stays. With `address` 0x1002 and reg 0xFE the text is #$fffffffe and the
		// target 0x1000.
		const uint32_t value = static_cast<uint32_t>(SignedByte(static_cast<uint32_t>(reg)));
		ea = address + value;
		Append(text, "#$%08x", value);
		break;
	}
	default: break;
	}
	if (eaddr != nullptr)
		*eaddr = ea;
	return address;
}

namespace {

// --- Names ------------------------------------------------------------------

struct ControlRegisterName {
	int number;
	const char *name;
};
// Serves both MOVEC operands and the register dump, which prints in this order. The array size
// must match the number of rows: a larger size would add entries with a null name.
constexpr std::array<ControlRegisterName, 18> control_register_names = {{
	{0x000, "SFC"}, {0x001, "DFC"}, {0x002, "CACR"}, {0x003, "TC"}, {0x004, "ITT0"}, {0x005, "ITT1"},
	{0x006, "DTT0"}, {0x007, "DTT1"}, {0x008, "BUSC"}, {0x800, "USP"}, {0x801, "VBR"}, {0x802, "CAAR"},
	{0x803, "MSP"}, {0x804, "ISP"}, {0x805, "MMUS"}, {0x806, "URP"}, {0x807, "SRP"}, {0x808, "PCR"},
}};

const char *ControlRegisterText(int number)
{
	for (const ControlRegisterName &r : control_register_names)
		if (r.number == number)
			return r.name;
	return "?";
}

// Conditions of Scc, DBcc, TRAPcc and Bcc by the condition field
constexpr std::array<const char *, 16> integer_conditions = {
	"T", "F", "HI", "LS", "CC", "CS", "NE", "EQ", "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
// FPU predicates by the low 5 bits of the condition
constexpr std::array<const char *, 32> fpu_conditions = {
	"F",  "EQ",  "OGT", "OGE", "OLT", "OLE", "OGL", "OR",  "UN",   "UEQ", "UGT", "UGE", "ULT", "ULE", "NE",  "T",
	"SF", "SEQ", "GT",  "GE",  "LT",  "LE",  "GL",  "GLE", "NGLE", "NGL", "NLE", "NLT", "NGE", "NGT", "SNE", "ST"};

// The name an opcode shows: the mnemonic table's, or its alias for the
// split forms (MOVEM, MOVEC).
const char *MnemonicName(int id)
{
	// A row with an empty name ends the table, so rows placed after one would not be found. An id
	// without a row shows as "?".
	for (const MnemonicEntry &row : mnemonic_table) {
		if (row.name[0] == '\0')
			break;
		if (row.id == id)
			return row.alias[0] != '\0' ? row.alias : row.name;
	}
	return "?";
}

// FPU general operations by the extension's operation field; null for the
// unassigned ones.
const char *FpuOperationName(int op)
{
	struct Op { int code; const char *name; };
	static constexpr Op ops[] = {
		{0x00, "FMOVE"},   {0x01, "FINT"},    {0x02, "FSINH"},   {0x03, "FINTRZ"},  {0x04, "FSQRT"},
		{0x06, "FLOGNP1"}, {0x08, "FETOXM1"}, {0x09, "FTANH"},   {0x0A, "FATAN"},   {0x0C, "FASIN"},
		{0x0D, "FATANH"},  {0x0E, "FSIN"},    {0x0F, "FTAN"},    {0x10, "FETOX"},   {0x11, "FTWOTOX"},
		{0x12, "FTENTOX"}, {0x14, "FLOGN"},   {0x15, "FLOG10"},  {0x16, "FLOG2"},   {0x18, "FABS"},
		{0x19, "FCOSH"},   {0x1A, "FNEG"},    {0x1C, "FACOS"},   {0x1D, "FCOS"},    {0x1E, "FGETEXP"},
		{0x1F, "FGETMAN"}, {0x20, "FDIV"},    {0x21, "FMOD"},    {0x22, "FADD"},    {0x23, "FMUL"},
		{0x24, "FSGLDIV"}, {0x25, "FREM"},    {0x26, "FSCALE"},  {0x27, "FSGLMUL"}, {0x28, "FSUB"},
		{0x38, "FCMP"},    {0x3A, "FTST"},    {0x40, "FSMOVE"},  {0x41, "FSSQRT"},  {0x44, "FDMOVE"},
		{0x45, "FDSQRT"},  {0x58, "FSABS"},   {0x5A, "FSNEG"},   {0x5C, "FDABS"},   {0x5E, "FDNEG"},
		{0x60, "FSDIV"},   {0x62, "FSADD"},   {0x63, "FSMUL"},   {0x64, "FDDIV"},   {0x66, "FDADD"},
		{0x67, "FDMUL"},   {0x68, "FSSUB"},   {0x6C, "FDSUB"},
	};
	// The whole range 0x30 to 0x37 is one operation, whose low three bits name the cosine's
	// register. It is therefore matched by mask before the search for exact codes.
	if ((op & 0x78) == 0x30)
		return "FSINCOS";
	for (const Op &o : ops)
		if (o.code == op)
			return o.name;
	return nullptr;
}

// FPU data formats by the extension's format field: size letter and size kind
constexpr char fpu_format_letters[8] = {'L', 'S', 'X', 'P', 'W', 'D', 'B', 'P'};
// Runs parallel to the letters above and must keep the same order. Entry 7 is used only when a
// register is stored, as packed with its k-factor in a data register; for a load FpuGeneral takes
// format 7 as FMOVECR before it looks here.
constexpr int fpu_format_kinds[8] = {OPERAND_KIND_LONG,     OPERAND_KIND_SINGLE, OPERAND_KIND_EXTENDED,
                                     OPERAND_KIND_PACKED,   OPERAND_KIND_WORD,   OPERAND_KIND_DOUBLE,
                                     OPERAND_KIND_BYTE,     OPERAND_KIND_PACKED};

// --- Register lists ---------------------------------------------------------

enum class RegisterKind { Integer, FpuData, FpuControl };

// Mirrors the low `bits` bits and drops those above them: 0x01 over 8 bits becomes 0x80, and
// 0x8000 over 16 bits becomes 0x0001.
uint16_t Reverse(uint16_t value, int bits)
{
	uint16_t out = 0;
	for (int i = 0; i < bits; i++)
		if (value & (1u << i))
			out |= static_cast<uint16_t>(1u << (bits - 1 - i));
	return out;
}

// A MOVEM or FMOVEM register list: ascending, "/" between entries, runs of
// three or more within a bank of eight as first-last.
std::string RegisterList(uint16_t mask, int mode, RegisterKind kind)
{
	std::string out;
	auto add = [&out](const std::string &item) {
		if (!out.empty())
			out += '/';
		out += item;
	};
	// The three control registers have one fixed bit order, so `mode` plays no part for them.
	if (kind == RegisterKind::FpuControl) {
		static constexpr const char *names[3] = {"FPCR", "FPSR", "FPIAR"}; // mask bits 2, 1, 0
		for (int i = 0; i < 3; i++)
			if (mask & (4u >> i))
				add(names[i]);
		return out;
	}
	int registers = 16;
	if (kind == RegisterKind::Integer) {
		// The predecrement mode lists A7 in bit 0 and D0 in bit 15.
		if (mode == Apdi)
			mask = Reverse(mask, 16);
	} else {
		// The other modes list FP0 in bit 7.
		registers = 8;
		if (mode != Apdi)
			mask = Reverse(mask & 0xFF, 8);
	}
	auto name = [kind](int n) {
		char text[8];
		if (kind == RegisterKind::FpuData)
			snprintf(text, sizeof(text), "FP%d", n);
		else
			snprintf(text, sizeof(text), "%c%d", n < 8 ? 'D' : 'A', n & 7);
		return std::string(text);
	};
	// From here bit n stands for register n whatever order the instruction used. Mask 0x0707 gives
	// D0-D2/A0-A2.
	for (int n = 0; n < registers;) {
		if (!(mask & (1u << n))) {
			n++;
			continue;
		}
		int last = n;
		// The modulo test ends a run at the last register of a bank, so D7 and A0 are not joined:
		// mask 0x0180 gives D7/A0 as two entries.
		while (last + 1 < registers && (last + 1) % 8 != 0 && (mask & (1u << (last + 1))))
			last++;
		if (last - n >= 2)
			add(name(n) + "-" + name(last));
		else if (last == n + 1)
			add(name(n) + "/" + name(last));
		else
			add(name(n));
		n = last + 1;
	}
	return out;
}

// --- Instructions -----------------------------------------------------------

struct Line {
	// Working state for one instruction. The operand helpers append to `operands` and move `pc`,
	// so the final `pc` also gives the instruction's length.
	std::string mnemonic;        // with its size suffix
	std::string operands;
	uint32_t pc = 0;             // the address after what has been read
	// Both stay zero when the instruction has no such operand, and DisassembleOne hands that zero
	// to its caller.
	uint32_t src_ea = 0, dst_ea = 0;
	uint32_t last_ea = 0;        // the last operand's address: the target of a conditional
	int no_indirect = 0;
	// A value of -1 means there is no condition, and then no (T) or (F) is shown.
	int condition = -1;          // condition field of a cc mnemonic
	// Selects the meaning of `condition`: an index into fpu_conditions, tested by the FPU, instead
	// of one into integer_conditions, tested on the integer flags.
	bool fpu_condition = false;
};

// Reads the operand at line.pc and leaves line.pc after it. Calls must therefore follow the order
// of the extension words in memory, even where the text lists the parts in another order.
void Operand(Line &line, int reg, int mode, int size_kind, uint32_t *ea_out)
{
	uint32_t ea = 0;
	line.pc = m68k_format_operand(line.pc, reg, mode, size_kind, &line.operands, &ea, line.no_indirect);
	line.last_ea = ea;
	if (ea_out != nullptr)
		*ea_out = ea;
}
void Src(Line &line, const DecodedInstruction &d, int size_kind)
{
	Operand(line, d.src_reg, d.src_mode, size_kind, &line.src_ea);
}
void Dst(Line &line, const DecodedInstruction &d, int size_kind)
{
	Operand(line, d.dst_reg, d.dst_mode, size_kind, &line.dst_ea);
}
void Text(Line &line, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Text(Line &line, const char *format, ...)
{
	// A piece is cut after 63 characters. The longest integer register list, with two pairs and a
	// single pair in each bank as in D0/D1/D3/D4/D6/D7, takes 35 and fits.
	char piece[64];
	va_list args;
	va_start(args, format);
	vsnprintf(piece, sizeof(piece), format, args);
	va_end(args);
	line.operands += piece;
}
// Takes the instruction's own extension word. It has to run before Src or Dst where the address's
// words come after that word, or they would read it as part of the address.
uint32_t Extension(Line &line)
{
	const uint32_t ext = PeekWord(line.pc);
	line.pc += 2;
	return ext;
}
// Bit 15 chooses address or data register and bits 12 to 14 give the number, so 0x9000 is A1.
std::string GeneralRegister(uint32_t ext)
{
	char text[4] = {(ext & 0x8000) ? 'A' : 'D', static_cast<char>('0' + ((ext >> 12) & 7)), 0, 0};
	return text;
}

// An FPU general instruction: the operation and operands from its extension word.
void FpuGeneral(Line &line, const DecodedInstruction &d)
{
	const uint32_t ext = Extension(line);
	const int cls = static_cast<int>(ext >> 13);
	// This field has two uses: the data format for a memory operand, and the source FPU register
	// in class 0. Extension 0x0422 is class 0 with field 1, destination 0 and operation 0x22,
	// which shows as FADD.X FP1,FP0.
	const int format = static_cast<int>((ext >> 10) & 7);
	const int dst_fp = static_cast<int>((ext >> 7) & 7);
	const char *op = FpuOperationName(static_cast<int>(ext & 0x7F));
	auto destination = [&](void) {
		if ((ext & 0x7F) == 0x3A)
			return; // FTST has no destination
		if ((ext & 0x78) == 0x30)
			Text(line, ",FP%d:FP%d", static_cast<int>(ext & 7), dst_fp);
		else
			Text(line, ",FP%d", dst_fp);
	};
	switch (cls) {
	case 0: // register to register
		// An unassigned operation leaves the switch and is shown in the raw form at the end of the
		// function.
		if (op == nullptr)
			break;
		line.mnemonic = std::string(op) + ".X";
		Text(line, "FP%d", format);
		destination();
		return;
	case 2: // memory or data register to register, FMOVECR
		// Format 7 in this class means a constant from the FPU's ROM, so there is no address to
		// read and the low 7 bits are the constant's number, not an operation.
		if (format == 7) {
			double value = 0;
			line.mnemonic = "FMOVECR.X";
			if (fpu_get_rom_constant(static_cast<int>(ext & 0x7F), &value))
				Text(line, "#%e,FP%d", value, dst_fp);
			else
				Text(line, "#?,FP%d", dst_fp);
			return;
		}
		if (op == nullptr)
			break;
		line.mnemonic = std::string(op) + "." + fpu_format_letters[format];
		Dst(line, d, fpu_format_kinds[format]);
		// The table describes the address of an FPU instruction as its destination. In this class
		// it is the source, so it is copied; dst_ea keeps the same value.
		line.src_ea = line.dst_ea;
		destination();
		return;
	case 3: // register to memory or data register
		line.mnemonic = std::string("FMOVE.") + fpu_format_letters[format];
		Text(line, "FP%d,", dst_fp);
		Dst(line, d, fpu_format_kinds[format]);
		// A static k-factor is a 7-bit signed number. Bit 6 is copied into bit 7 so that
		// SignedByte extends it: 0x7F becomes 0xFF and shows as -1, 0x40 becomes 0xC0 and shows as
		// -64. Format 7 names a data register instead.
		if (format == 3)
			Text(line, "{#%d}", SignedByte((ext & 0x7F) | ((ext & 0x40) ? 0x80 : 0)));
		else if (format == 7)
			Text(line, "{D%d}", static_cast<int>((ext >> 4) & 7));
		return;
	case 4:
	case 5: { // control registers
		const uint16_t list = static_cast<uint16_t>((ext >> 10) & 7);
		const int count = (list & 1) + ((list >> 1) & 1) + ((list >> 2) & 1);
		line.mnemonic = count == 1 ? "FMOVE.L" : "FMOVEM.L";
		const std::string names = RegisterList(list, d.dst_mode, RegisterKind::FpuControl);
		if (cls == 5)
			Text(line, "%s,", names.c_str());
		// This reads and shows a single long. For an immediate with three registers it covers 4 of
		// the 12 bytes, and the step below adds the other 8 so that the next instruction is found.
		Dst(line, d, OPERAND_KIND_LONG);
		// An immediate source holds one long per register.
		if (d.dst_mode == Immd && count > 1)
			line.pc += 4 * static_cast<uint32_t>(count - 1);
		if (cls == 4)
			Text(line, ",%s", names.c_str());
		return;
	}
	case 6:
	case 7: { // data registers
		// Bit 0 set means the mask is in a data register, so only the register can be named. Bit 1
		// gives the order of a static mask. Aind and Apdi are passed merely to choose that order
		// in RegisterList, whatever the operand's real mode is.
		const int list_mode = static_cast<int>((ext >> 11) & 3);
		std::string names;
		if (list_mode & 1)
			names = "D" + std::to_string((ext >> 4) & 7);
		else
			names = RegisterList(static_cast<uint16_t>(ext & 0xFF), (list_mode & 2) ? Aind : Apdi,
			                     RegisterKind::FpuData);
		line.mnemonic = "FMOVEM.X";
		if (cls == 7)
			Text(line, "%s,", names.c_str());
		Dst(line, d, OPERAND_KIND_EXTENDED);
		if (cls == 6)
			Text(line, ",%s", names.c_str());
		return;
	}
	default: break;
	}
	// No operation of this encoding: the extension word and the address as they stand.
	line.mnemonic = "FPP";
	// Shows the extension word unchanged but still formats the address, so that line.pc passes any
	// words belonging to it.
	Text(line, "#$%04x,", ext);
	Dst(line, d, OPERAND_KIND_LONG);
}

// The operands of one decoded instruction at line.pc (after the opcode).
void Operands(Line &line, uint32_t opcode, const DecodedInstruction &d)
{
	const int size = d.size;
	switch (d.mnemonic) {
	case MN_MVMLE: { // registers to memory
		const uint32_t mask = Extension(line);
		Text(line, "%s,", RegisterList(static_cast<uint16_t>(mask), d.dst_mode, RegisterKind::Integer).c_str());
		Dst(line, d, size);
		return;
	}
	case MN_MVMEL: { // memory to registers
		// The mask precedes the address's words in memory but follows the address in the text, so
		// it is read first and kept until the operand has been formatted.
		const uint32_t mask = Extension(line);
		Dst(line, d, size);
		Text(line, ",%s", RegisterList(static_cast<uint16_t>(mask), d.dst_mode, RegisterKind::Integer).c_str());
		return;
	}
	case MN_MOVEC2: { // control register to general register
		const uint32_t ext = Extension(line);
		Text(line, "%s,%s", ControlRegisterText(static_cast<int>(ext & 0xFFF)), GeneralRegister(ext).c_str());
		return;
	}
	case MN_MOVE2C: {
		const uint32_t ext = Extension(line);
		Text(line, "%s,%s", GeneralRegister(ext).c_str(), ControlRegisterText(static_cast<int>(ext & 0xFFF)));
		return;
	}
	case MN_MOVES: {
		const uint32_t ext = Extension(line);
		// Bit 11 gives the direction: set, the register is written to memory; clear, memory is
		// read into the register.
		if (ext & 0x800) {
			Text(line, "%s,", GeneralRegister(ext).c_str());
			Dst(line, d, size);
		} else {
			Dst(line, d, size);
			Text(line, ",%s", GeneralRegister(ext).c_str());
		}
		return;
	}
	case MN_CHK2: {
		const uint32_t ext = Extension(line);
		// CHK2 and CMP2 share their opcodes and differ in bit 11 of the extension. Replacing just
		// four characters keeps the size suffix.
		if (!(ext & 0x800))
			line.mnemonic.replace(0, 4, "CMP2");
		Dst(line, d, size);
		Text(line, ",%s", GeneralRegister(ext).c_str());
		return;
	}
	case MN_CAS: {
		const uint32_t ext = Extension(line);
		Text(line, "D%d,D%d,", static_cast<int>(ext & 7), static_cast<int>((ext >> 6) & 7));
		Dst(line, d, size);
		return;
	}
	case MN_MULL:
	case MN_DIVL: {
		const uint32_t ext = Extension(line);
		const int low = static_cast<int>((ext >> 12) & 7), high = static_cast<int>(ext & 7);
		const bool wide = (ext & 0x400) != 0;
		// Bit 11 selects signed and bit 10 the 64-bit form. A 32-bit division with separate
		// remainder and quotient registers gets the extra L: bit 11 set, bit 10 clear, low 1 and
		// high 2 give DIVSL.L with ,D2:D1 at the end.
		line.mnemonic = std::string(d.mnemonic == MN_MULL ? "MUL" : "DIV") + ((ext & 0x800) ? "S" : "U") +
		                (d.mnemonic == MN_DIVL && !wide && high != low ? "L.L" : ".L");
		Dst(line, d, OPERAND_KIND_LONG);
		if (wide || (d.mnemonic == MN_DIVL && high != low))
			Text(line, ",D%d:D%d", high, low);
		else
			Text(line, ",D%d", low);
		return;
	}
	case MN_BFTST: case MN_BFEXTU: case MN_BFCHG: case MN_BFEXTS:
	case MN_BFCLR: case MN_BFFFO: case MN_BFSET: case MN_BFINS: {
		const uint32_t ext = Extension(line);
		const int reg = static_cast<int>((ext >> 12) & 7);
		if (d.mnemonic == MN_BFINS)
			Text(line, "D%d,", reg);
		Dst(line, d, size);
		// Each field is a number or, if its flag bit is set, a data register in its low three
		// bits. A width of 0 stands for 32. Extension 0x00C8 shows as {3:8}.
		const int offset = static_cast<int>((ext >> 6) & 31), width = static_cast<int>(ext & 31);
		line.operands += " {";
		if (ext & 0x800)
			Text(line, "D%d", offset & 7);
		else
			Text(line, "%d", offset);
		line.operands += ':';
		if (ext & 0x20)
			Text(line, "D%d", width & 7);
		else
			Text(line, "%d", width == 0 ? 32 : width);
		line.operands += '}';
		if (d.mnemonic == MN_BFEXTU || d.mnemonic == MN_BFEXTS || d.mnemonic == MN_BFFFO)
			Text(line, ",D%d", reg);
		return;
	}
	case MN_MOVE16:
		// Only this form has an extension word. The other MOVE16 forms go on to the general
		// operand code at the end.
		if ((opcode & 0xFFF8) == 0xF620) { // (Ax)+,(Ay)+: Ay in the extension word
			const uint32_t ext = Extension(line);
			Src(line, d, size);
			Text(line, ",(A%d)+", static_cast<int>((ext >> 12) & 7));
			return;
		}
		break;
	case MN_CALLM: // the argument count, then the module descriptor
		// The argument count comes first in memory as well as in the text, so it must be formatted
		// before the descriptor's address.
		line.pc = FormatImmediate(line.pc, OPERAND_KIND_BYTE, &line.operands);
		line.operands += ',';
		Src(line, d, size);
		return;
	case MN_PACK:
	case MN_UNPK: // the adjustment word after the registers
		Src(line, d, size);
		line.operands += ',';
		Dst(line, d, size);
		line.operands += ',';
		line.pc = FormatImmediate(line.pc, OPERAND_KIND_WORD, &line.operands);
		return;
	case MN_MMUOP030: { // the extension word comes before the address's own words
		const uint32_t ext = Extension(line);
		const uint32_t op = ext >> 13;
		// The top three bits choose the instruction. Value 4 is PTEST; value 1 is PLOAD when bits
		// 10 to 12 are zero and PFLUSH otherwise; the rest show as PMOVE.
		line.mnemonic = op == 4 ? "PTEST" : op != 1 ? "PMOVE" : ((ext >> 10) & 7) == 0 ? "PLOAD" : "PFLUSH";
		Text(line, "#$%04x,", ext);
		Src(line, d, size);
		return;
	}
	case MN_FPP: FpuGeneral(line, d); return;
	case MN_FScc:
	case MN_FDBcc:
	case MN_FTRAPcc: {
		// The condition is known only once this word has been read. DisassembleOne therefore fills
		// in the "cc" of FPU mnemonics after Operands returns.
		line.condition = static_cast<int>(Extension(line) & 0x1F);
		line.fpu_condition = true;
		if (d.mnemonic == MN_FScc) {
			Dst(line, d, OPERAND_KIND_BYTE);
		} else if (d.mnemonic == MN_FDBcc) {
			Dst(line, d, size);
			line.operands += ',';
			// Formatting the displacement as imm1 makes last_ea the branch target, counted from
			// the displacement word; the suffix then shows it.
			Operand(line, 0, imm1, OPERAND_KIND_WORD, &line.src_ea);
		} else if ((opcode & 7) == 2) {
			Operand(line, 0, Immd, OPERAND_KIND_WORD, &line.src_ea);
		} else if ((opcode & 7) == 3) {
			Operand(line, 0, Immd, OPERAND_KIND_LONG, &line.src_ea);
		}
		return;
	}
	case MN_FBcc: // the condition is in the opcode, the displacement follows
		line.condition = static_cast<int>(opcode & 0x1F);
		line.fpu_condition = true;
		Dst(line, d, size);
		return;
	default: break;
	}
	// Source words come before destination words in memory, so the source is formatted first.
	if (d.src_mode != am_none)
		Src(line, d, size);
	if (d.dst_mode != am_none) {
		if (d.src_mode != am_none)
			line.operands += ',';
		Dst(line, d, size);
	}
}

bool ConditionHolds(const Line &line)
{
	if (!line.fpu_condition)
		return sem_condition(line.condition, regflags.nzvc);
	// The FPU's test may note a BSUN; showing an instruction changes nothing.
	const uint32_t status = regs.fpu.status_bits, stored = regs.fpu.fpsr;
	// Any result other than 1 is shown as not holding. The two saved fields are put back straight
	// after the test.
	const int result = fpu_test_condition(line.condition);
	regs.fpu.status_bits = status;
	regs.fpu.fpsr = stored;
	return result == 1;
}

const DecodedInstruction &Decoded(uint32_t opcode)
{
	// Allows disassembly before m68k_startup has run. The build has to come before the merge, as
	// it does there. `opcode` indexes the table directly and must be a 16-bit value, which
	// PeekWord's mask ensures for opcodes read from memory.
	if (decoded_instruction_table == nullptr) {
		readcpu_build_table();
		readcpu_merge_table();
	}
	return decoded_instruction_table[opcode];
}

// One line for the instruction at `address`; returns the address after it.
uint32_t DisassembleOne(std::string &out, uint32_t address, uint32_t *seaddr, uint32_t *deaddr, int no_indirect)
{
	const uint32_t opcode = PeekWord(address);
	// Whether the instruction is available is judged by the handler installed for it, while its
	// text comes from the decoded table. An opcode the present CPU lacks can thus still be shown
	// by name, in square brackets.
	const cpuop_func handler = opcode_handler_table[opcode];
	const bool unavailable =
		handler == nullptr || handler == m68k_handler_illegal || handler == m68k_handler_unimplemented_060;
	const DecodedInstruction *d = &Decoded(opcode);
	// Opcodes decoded as illegal all use the entry of 0x4AFC, the ILLEGAL instruction, so they
	// show alike. The opcode word printed on the line is still the real one.
	if (d->mnemonic == MN_ILLEGAL)
		d = &Decoded(0x4AFC);

	Line line;
	line.pc = address + 2;
	line.no_indirect = no_indirect;
	std::string name = MnemonicName(d->mnemonic);
	const size_t cc = name.find("cc");
	// The F-line conditions come from the FPU's condition field (below).
	if (cc != std::string::npos && (opcode >> 12) != 0xF) {
		line.condition = d->cond;
		if (d->mnemonic == MN_Bcc && d->cond == 0)
			name = "BRA"; // condition T of the branch
		else
			name.replace(cc, 2, integer_conditions[d->cond]);
	}
	line.mnemonic = name;
	if (!d->unsized)
		line.mnemonic += d->size == OPERAND_SIZE_BYTE ? ".B" : d->size == OPERAND_SIZE_WORD ? ".W" : ".L";
	line.last_ea = line.pc;
	Operands(line, opcode, *d);
	// Must follow Operands, which sets the condition. Where FpuGeneral has replaced the mnemonic
	// there is no "cc" to find and nothing changes.
	if (line.fpu_condition) {
		const size_t at = line.mnemonic.find("cc");
		if (at != std::string::npos)
			line.mnemonic.replace(at, 2, fpu_conditions[line.condition & 31]);
	}
	// Branches show their target; every conditional instruction whether its
	// condition holds on the current flags.
	const bool branch = d->mnemonic == MN_Bcc || d->mnemonic == MN_BSR || d->mnemonic == MN_DBcc ||
	                    d->mnemonic == MN_FBcc || d->mnemonic == MN_FDBcc;
	std::string suffix;
	if (branch)
		Append(&suffix, " == $%08x", line.last_ea);
	// BRA is left out because it has no condition to test. A conditional branch to 0x1010 whose
	// condition holds ends in " == $00001010 (T)".
	if (line.condition >= 0 && !(d->mnemonic == MN_Bcc && d->cond == 0))
		Append(&suffix, " (%c)", ConditionHolds(line) ? 'T' : 'F');

	// An unavailable instruction counts as its opcode word alone, although its operands are still
	// shown. The next line then starts 2 bytes further on.
	const uint32_t next = unavailable ? address + 2 : line.pc;
	const uint32_t words = (next - address) / 2;
	Append(&out, "%08X ", address);
	// The column holds five words and is padded with blanks so that the text lines up. A longer
	// instruction shows its first five, while `next` still covers its whole length.
	for (uint32_t i = 0; i < 5; i++) {
		if (i < words)
			Append(&out, "%04x ", PeekWord(address + 2 * i));
		else
			out += "     ";
	}
	std::string body = line.mnemonic;
	if (!line.operands.empty())
		body += " " + line.operands;
	body += suffix;
	if (unavailable)
		body = "[" + body + "]";
	out += body;
	out += '\n';
	if (seaddr != nullptr)
		*seaddr = line.src_ea;
	if (deaddr != nullptr)
		*deaddr = line.dst_ea;
	return next;
}

std::string Disassemble(uint32_t address, uint32_t *next, int count, uint32_t *seaddr, uint32_t *deaddr,
                        int no_indirect)
{
	std::string text;
	// Each pass overwrites the source and destination addresses, so with a count above 1 the
	// caller gets those of the last instruction. A count of zero gives empty text and `next` equal
	// to the start.
	for (int i = 0; i < count; i++)
		address = DisassembleOne(text, address, seaddr, deaddr, no_indirect);
	if (next != nullptr)
		*next = address;
	return text;
}

// Where the register dump goes: standard output unless a file call set it.
FILE *dump_stream = nullptr;

void Dump(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Dump(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vfprintf(dump_stream != nullptr ? dump_stream : stdout, format, args);
	va_end(args);
}

} // namespace

void m68k_disassemble(char *buffer, size_t size, uint32_t address, uint32_t *next, int count, uint32_t *seaddr,
                      uint32_t *deaddr, int no_indirect)
{
	// Runs even without a buffer, so a caller may pass null to get just the next address and the
	// operand addresses. Text that does not fit is cut and terminated.
	const std::string text = Disassemble(address, next, count, seaddr, deaddr, no_indirect);
	if (buffer != nullptr && size > 0)
		snprintf(buffer, size, "%s", text.c_str());
}

std::string m68k_disassemble_text(uint32_t address, uint32_t *next, int count)
{
	return Disassemble(address, next, count, nullptr, nullptr, 0);
}

void m68k_disasm_trace_line(FILE *file, uint32_t address)
{
	fputs(Disassemble(address, nullptr, 1, nullptr, nullptr, 0).c_str(), file);
}

void m68k_disasm_to_file(FILE *file, uint32_t address, uint32_t *next, int count)
{
	fputs(Disassemble(address, next, count, nullptr, nullptr, 0).c_str(), file);
}

// Does not only read: it also updates the saved stack pointer of the current mode and the composed
// status register.
void m68k_dump_registers(uint32_t address, uint32_t *next)
{
	for (int i = 0; i < 16; i++) {
		Dump("  %c%d %08X ", i < 8 ? 'D' : 'A', i & 7, regs.regs[i]);
		if ((i & 3) == 3)
			Dump("\n");
	}
	// A7 is the active stack pointer: bring its saved copy up to date first.
	if (!regs.s)
		regs.usp = regs.regs[15];
	else if (regs.m)
		regs.msp = regs.regs[15];
	else
		regs.isp = regs.regs[15];
	Dump("USP  %08X ISP  %08X ", regs.usp, regs.isp);
	// USP and ISP are already on this row, so the count starts at 2 to keep four registers to a
	// row, and the loop skips their numbers. Registers that m68k_movec_invalid reports as invalid
	// are left out too.
	int items = 2;
	for (const ControlRegisterName &r : control_register_names) {
		if (r.number == 0x800 || r.number == 0x804 || m68k_movec_invalid(r.number))
			continue;
		Dump("%-4s %08X ", r.name, m68k_get_control_reg(r.number));
		if (++items % 4 == 0)
			Dump("\n");
	}
	if (items % 4 != 0)
		Dump("\n");
	// X, N, Z, V and C are taken from regs.sr below, so it has to be composed before it is read.
	// The other values on the line come from their own fields.
	m68k_compose_sr();
	const uint32_t sr = regs.sr;
	Dump("T=%d%d S=%d M=%d X=%d N=%d Z=%d V=%d C=%d IMASK=%d STP=%d\n", regs.t1 != 0, regs.t0 != 0, regs.s != 0,
	     regs.m != 0, (sr >> 4) & 1, (sr >> 3) & 1, (sr >> 2) & 1, (sr >> 1) & 1, sr & 1, regs.imask,
	     regs.stopped != 0);
	if (current_cpu_config.fpu_model != 0) {
		for (int i = 0; i < 8; i++) {
			Dump("FP%d: %g ", i, regs.fpu.fp_regs[i]);
			if ((i & 3) == 3)
				Dump("\n");
		}
		// The FPU's condition codes are bits 27 to 24 of the composed value: N, Z, infinity and
		// NaN.
		const uint32_t fpsr = fpu_compose_fpsr();
		Dump("FPSR: %04X FPCR: %08x FPIAR: %08x N=%d Z=%d I=%d NAN=%d\n", fpsr, regs.fpu.fpcr, regs.fpu.fpiar,
		     (fpsr >> 27) & 1, (fpsr >> 26) & 1, (fpsr >> 25) & 1, (fpsr >> 24) & 1);
	}
	if (current_cpu_config.mmu_model == 68030) {
		Dump("SRP: %" PRIX64 " CRP: %" PRIX64 "\n", mmu030_regs.srp, mmu030_regs.crp);
		Dump("TT0: %08X TT1: %08X TC: %08X\n", mmu030_regs.tt0, mmu030_regs.tt1, mmu030_regs.tc);
	}
	if (current_cpu_config.cpu_level == CPU_LEVEL_68000 &&
	    (current_cpu_config.prefetch || current_cpu_config.cycle_exact)) {
		Dump("Prefetch %04x (%s) %04x (%s) Chip latch %08X\n", regs.irc, MnemonicName(Decoded(regs.irc).mnemonic),
		     regs.ir, MnemonicName(Decoded(regs.ir).mnemonic), regs.chip_latch);
	}
	// The address 0xFFFFFFFF asks for registers only; `next` is then left untouched.
	if (address != 0xFFFFFFFFu) {
		uint32_t after = 0;
		Dump("%s", Disassemble(address, &after, 1, nullptr, nullptr, 0).c_str());
		if (next != nullptr) {
			*next = after;
			Dump("Next PC: %08x\n", after);
		}
	}
}

void m68k_dump_registers_to_file(FILE *file, uint32_t *next)
{
	// Dump writes to this shared stream, so it is set for this one call and cleared afterwards,
	// which returns later dumps to standard output.
	dump_stream = file;
	m68k_dump_registers(m68k_getpc(), next);
	dump_stream = nullptr;
}
