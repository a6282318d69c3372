// Scc: a byte set to 0xFF when the condition holds and to 0x00 when it does
// not. The data-register form is the same on both CPUs; the memory forms
// read the byte first on the 68000 (the value is dropped) and only write it
// on the 68010. The destination is the first (source) operand of the form.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int) { return form.mnemonic == MN_Scc; }

int Condition(const InstrForm &form) { return form.cond; }

// The 68000 reads before it writes.
bool ReadsFirst(int level) { return level == 0; }

// Bus-error PC offset of the write-only byte (the 68010 forms).
int WriteOffset(int mode) { return mode == absl ? 6 : 4; }

void Write(Handler &h)
{
	const InstrForm &form = h.form;
	h.begin(MN_Scc);
	h.line("const bool holds = sem_condition(%d, regflags.nzvc);", Condition(form));
	OperationEnd end;
	if (form.src_mode == Dreg) {
		// The low byte set or cleared; the 68000 spends 2 internal cycles
		// where the condition holds.
		const std::string reg = h.src_reg();
		end.result = [&h, reg] {
			h.code.open("if (holds)");
			h.internal_000(2);
			h.line("m68k_dreg(%s) |= 0xFF;", reg.c_str());
			h.code.otherwise();
			h.line("m68k_dreg(%s) &= ~0xFFu;", reg.c_str());
			h.code.close();
		};
		Operand_Finish(h, end);
		return;
	}
	// A write-only byte (the 68000 reads it first): (An)+ and -(An) update
	// their register before the write.
	const EaOperand ea = Ea_Address(h, form.src_mode, OPERAND_SIZE_BYTE, Operand::Src, "address", true);
	if (ReadsFirst(h.level)) {
		h.offset(ea.k);
		h.line("%s;", h.read(OPERAND_SIZE_BYTE, ea.address).c_str());
		Ea_Update(h, ea);
	} else {
		Ea_Update(h, ea);
		h.offset(WriteOffset(form.src_mode));
	}
	end.write = &ea;
	end.value = "holds ? 0xFF : 0x00";
	Operand_Finish(h, end);
}

} // namespace

const Family family_scc = {"scc", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
