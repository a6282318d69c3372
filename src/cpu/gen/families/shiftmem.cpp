// The memory forms of the eight shifts and rotates: one word, one bit,
// read-modify-write.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

struct ShiftKind {
	int mnemonic;
	const char *operation; // the semantics function, applied with a count of 1
	bool sets_x;
};

constexpr ShiftKind shift_kinds[] = {
	{MN_ASRW, "sem_asr", true},   {MN_ASLW, "sem_asl", true},   {MN_LSRW, "sem_lsr", true},
	{MN_LSLW, "sem_lsl", true},   {MN_ROXRW, "sem_roxr", true}, {MN_ROXLW, "sem_roxl", true},
	{MN_RORW, "sem_ror", false},  {MN_ROLW, "sem_rol", false},
};

const ShiftKind *KindOf(int mnemonic)
{
	for (const ShiftKind &kind : shift_kinds)
		if (kind.mnemonic == mnemonic)
			return &kind;
	return nullptr;
}

bool Claims(const InstrForm &form, int) { return (form.opcode >> 12) == 0xE && KindOf(form.mnemonic) != nullptr; }

// A read-modify-write of the word: the read (an odd address is reported
// as a read on the 68000/68010, whose test comes first) and the register
// update, the result, then the write back where the sequencer places it.
// The kernel stores X and the flags itself, through the flag step: the
// shift gives them as two words.
void Write(Handler &h)
{
	const ShiftKind &kind = *KindOf(h.form.mnemonic);
	h.begin(kind.mnemonic);
	const EaOperand ea = Ea_Address(h, h.form.src_mode, OPERAND_SIZE_WORD, Operand::Src, "address", true);
	h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	h.seq()->read_modify(h, ea, "value");
	OperationEnd end;
	end.kernel = [&h, &kind] {
		h.line("uint32_t flags;");
		if (kind.sets_x) {
			h.line("uint32_t x = regflags.x;");
			h.line("const uint32_t result = %s(value, 1, 1, flags, x);", kind.operation);
			h.flags("regflags.x = x;");
		} else {
			h.line("const uint32_t result = %s(value, 1, 1, flags);", kind.operation);
		}
		h.flags("regflags.nzvc = flags;");
	};
	end.write = &ea;
	Operand_Finish(h, end);
}

} // namespace

const Family family_shiftmem = {"shiftmem", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
