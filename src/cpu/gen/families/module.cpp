// BKPT, CALLM and RTM of the 68020-68060 tables. No breakpoint
// acknowledge cycle, module descriptor or module frame is emulated: each
// takes the illegal-instruction exception with the stream left on its
// opcode and no extension word read, so the frame holds the instruction's
// own address, as for any opcode without a handler (and as the 68030 and
// later, which lack CALLM and RTM, get from the handler selection for
// those opcodes). 4 cycles, the one instruction word.
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	return level >= 2 && (form.mnemonic == MN_BKPT || form.mnemonic == MN_CALLM || form.mnemonic == MN_RTM);
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic, 4);
	h.exception("m68k_illegal_instruction(opcode);");
}

} // namespace

const Family family_module = {"module", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
