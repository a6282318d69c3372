// MOVE.B, MOVE.W, MOVE.L and MOVEA.W, MOVEA.L: the source fetched as any
// read operand, then the destination: a register, or a write-only memory
// operand whose (An)+ / -(An) register moves as soon as its address is
// formed. The sequencer places the end: the 68000 writes before its end
// fetch, except to -(An), and writes (xxx).L after a memory source before
// it refills the address's last word; the 68020 stores the flags, fetches
// IRC, then writes.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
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

// The end of every MOVE and MOVEA: the flags of the value (MOVE), a
// register destination or the write of a memory destination, a long high
// word first. The 68000 writes before its end fetch, except to -(An).
OperationEnd End(Handler &h)
{
	OperationEnd end;
	end.fetch_last_000 = true;
	end.long_high_first_000 = true;
	end.value = "value";
	if (h.form.mnemonic == MN_MOVE)
		end.flags = "regflags.nzvc = sem_logic_flags(value, " + std::to_string(h.form.size) + ");";
	return end;
}

void WriteMovea(Handler &h)
{
	h.begin(MN_MOVEA);
	const std::string dst = h.dst_reg();
	FetchSource(h);
	OperationEnd end = End(h);
	end.result = [&h, dst] {
		if (h.form.size == OPERAND_SIZE_WORD)
			h.line("m68k_areg(%s) = sem_sext16(value);", dst.c_str());
		else
			h.line("m68k_areg(%s) = value;", dst.c_str());
	};
	Operand_Finish(h, end);
}

// The destination is write-only: an (An)+ or -(An) register moves as soon
// as the address is formed, before the write.
void WriteMove(Handler &h)
{
	const int size = h.form.size, src_mode = h.form.src_mode, dst_mode = h.form.dst_mode;
	const int length = h.form.length;
	h.begin(MN_MOVE);
	const std::string dst = dst_mode == Dreg || dst_mode == Aind || dst_mode == Aipi || dst_mode == Apdi ||
	                                dst_mode == Ad16 || dst_mode == Ad8r
	                            ? h.dst_reg()
	                            : "";
	FetchSource(h);
	const bool word_access = size != OPERAND_SIZE_BYTE;
	OperationEnd end = End(h);

	if (dst_mode == Dreg) {
		end.result = [&h, dst, size] { h.line("handler_merge_dreg(%s, value, %d);", dst.c_str(), size); };
		Operand_Finish(h, end);
		return;
	}

	// Predecrement: the 68000 makes its end fetch before the write.
	if (dst_mode == Apdi) {
		const EaOperand ea = Ea_Address(h, dst_mode, size, dst, "address", false);
		if (word_access)
			h.odd_test(ea.address, length + 2, true);
		Ea_Update(h, ea);
		h.offset(length + 2);
		end.fetch_last_000 = false;
		end.write = &ea;
		Operand_Finish(h, end);
		return;
	}

	// Early write: (xxx).L destination after a memory source; the 68000
	// takes the second address word without a refill and writes before it
	// fetches the word after the instruction.
	if (dst_mode == absl && !IsRegisterMode(src_mode) && src_mode != Immd) {
		h.take_long_last("address");
		if (word_access)
			h.odd_test("address", length, true);
		h.offset(length);
		EaOperand ea;
		ea.mode = dst_mode;
		ea.size = size;
		ea.address = "address";
		end.write = &ea;
		Operand_Finish(h, end);
		return;
	}

	const EaOperand ea = Ea_Address(h, dst_mode, size, Operand::Dst, "address", false);
	const int k = dst_mode == Aind || dst_mode == Aipi ? length + 2 : length;
	if (word_access)
		h.odd_test(ea.address, k, true);
	Ea_Update(h, ea);
	h.offset(k);
	end.sample_before_write_000 = QuirkOf(h.form.opcode) == MoveQuirk::SampleBeforeWrites;
	end.write = &ea;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_MOVEA)
		WriteMovea(h);
	else
		WriteMove(h);
}

} // namespace

const Family family_move = {"move", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
