// MOVE.B, MOVE.W, MOVE.L and MOVEA.W, MOVEA.L: the source fetched as any
// read operand, then one of four completion orders chosen by the
// destination (register, normal, predecrement, early write).
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

// Handlers whose sequence departs from their class.
enum class MoveQuirk { None, SampleBeforeWrites };
struct MoveIrregular {
	uint16_t opcode;
	MoveQuirk quirk;
};
// MOVE.L #imm,(d16,An) samples the interrupt level before its first write
// and not before its final prefetch.
constexpr MoveIrregular kIrregular[] = {
	{0x217c, MoveQuirk::SampleBeforeWrites},
};

MoveQuirk QuirkOf(uint16_t opcode)
{
	for (const MoveIrregular &row : kIrregular)
		if (row.opcode == opcode)
			return row.quirk;
	return MoveQuirk::None;
}

bool Claims(const InstrForm &form, int)
{
	return (form.mnemonic == MN_MOVE || form.mnemonic == MN_MOVEA) && form.opcode >= 0x1000 && form.opcode < 0x4000;
}

bool IsRegisterMode(int mode) { return mode == Dreg || mode == Areg; }

// The source operand into `const uint32_t value`.
void FetchSource(Handler &h)
{
	const int mode = h.form.src_mode, size = h.form.size;
	if (IsRegisterMode(mode)) {
		const std::string r = h.src_reg();
		h.line("const uint32_t value = %s;", Ea_RegisterValue(mode, size, r).c_str());
		return;
	}
	if (mode == Immd) {
		Ea_Immediate(h, size, "value");
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, size, Operand::Src, "src_address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	Ea_Read(h, ea, "value");
	Ea_Update(h, ea);
}

void StoreFlags(Handler &h) { h.flags("regflags.nzvc = sem_logic_flags(value, %d);", h.form.size); }

// A long is written high word first, at the lower address first.
void WriteValue(Handler &h, const std::string &address, bool sample_between)
{
	if (h.form.size == OPERAND_SIZE_LONG) {
		h.write_long(address, "value", LongOrder::HighFirst, sample_between);
	} else {
		h.write(h.form.size, address, "value");
	}
}

void WriteMovea(Handler &h)
{
	h.begin(MN_MOVEA);
	const std::string dst = h.dst_reg();
	FetchSource(h);
	if (h.form.size == OPERAND_SIZE_WORD)
		h.line("m68k_areg(%s) = sem_sext16(value);", dst.c_str());
	else
		h.line("m68k_areg(%s) = value;", dst.c_str());
	h.pc_add(h.form.length);
	h.ir();
	h.sample();
	h.prefetch(2);
	h.leave();
}

void WriteMove(Handler &h)
{
	const int size = h.form.size, src_mode = h.form.src_mode, dst_mode = h.form.dst_mode;
	const bool is_long = size == OPERAND_SIZE_LONG;
	const int length = h.form.length;
	h.begin(MN_MOVE);
	const std::string dst = dst_mode == Dreg || dst_mode == Aind || dst_mode == Aipi || dst_mode == Apdi ||
	                                dst_mode == Ad16 || dst_mode == Ad8r
	                            ? h.dst_reg()
	                            : "";
	FetchSource(h);
	const bool word_access = size != OPERAND_SIZE_BYTE;

	// Register destination
	if (dst_mode == Dreg) {
		h.line("handler_merge_dreg(%s, value, %d);", dst.c_str(), size);
		StoreFlags(h);
		h.pc_add(length);
		h.ir();
		h.sample();
		h.prefetch(2);
		h.leave();
		return;
	}

	// Predecrement: the final prefetch comes before the write.
	if (dst_mode == Apdi) {
		h.line("const uint32_t address = m68k_areg(%s) - %s;", dst.c_str(), Ea_Step(size, dst).c_str());
		if (word_access)
			h.odd_test("address", length + 2, true);
		h.areg_update("m68k_areg(%s) = address;", dst.c_str());
		h.offset(length + 2);
		h.end_fetch();
		StoreFlags(h);
		if (is_long) {
			WriteValue(h, "address", true);
		} else {
			h.sample();
			WriteValue(h, "address", false);
		}
		h.pc_add(length);
		h.leave();
		return;
	}

	// Early write: (xxx).L destination after a memory source; the second
	// address word is taken without a refill and the write comes before the
	// fetch of the word after the instruction.
	if (dst_mode == absl && !IsRegisterMode(src_mode) && src_mode != Immd) {
		h.take_word("address_high");
		h.line("const uint32_t address = (address_high << 16) | %s;", h.ext().c_str());
		if (word_access)
			h.odd_test("address", length, true);
		h.offset(length);
		StoreFlags(h);
		WriteValue(h, "address", false);
		h.pc_add(length);
		h.prefetch(0);
		h.ir();
		h.sample();
		h.prefetch(2);
		h.leave();
		return;
	}

	// Normal
	const EaOperand ea = Ea_Address(h, dst_mode, size, Operand::Dst, "address", false);
	const int k = dst_mode == Aind || dst_mode == Aipi ? length + 2 : length;
	if (word_access)
		h.odd_test(ea.address, k, true);
	Ea_Update(h, ea);
	h.offset(k);
	StoreFlags(h);
	const bool early_sample = QuirkOf(h.form.opcode) == MoveQuirk::SampleBeforeWrites;
	if (early_sample)
		h.sample();
	WriteValue(h, ea.address, false);
	h.pc_add(length);
	h.ir();
	if (!early_sample)
		h.sample();
	h.prefetch(2);
	h.leave();
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_MOVEA)
		WriteMovea(h);
	else
		WriteMove(h);
}

} // namespace

const Family family_move = {"move", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
