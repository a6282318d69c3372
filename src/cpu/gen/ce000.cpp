// The cycle-exact 68000/68010 back-end. The statements it writes call the
// inline helpers of cpu/gen/handler_runtime.h.
#include "cpu/gen/ce000.h"

#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

void Ce000Backend::leave(Handler &h) { h.line("return 0;"); }

void Ce000Backend::prefetch(Handler &h, int offset) { h.line("ce000_prefetch(%d);", offset); }

void Ce000Backend::sample(Handler &h) { h.line("regs.ipl = regs.ipl_sampled;"); }

void Ce000Backend::internal(Handler &h, int cycles) { h.line("ce000_internal(%d);", cycles); }

void Ce000Backend::internal_expr(Handler &h, const std::string &cycles)
{
	h.line("ce000_internal(%s);", cycles.c_str());
}

bool Ce000Backend::per_level_handler(const InstrForm &form) const
{
	switch (form.mnemonic) {
	case MN_MVSR2: return form.opcode < 0x4200; // MOVE from CCR is a 68010 form
	case MN_RTE: return true;
	case MN_CLR: return form.src_mode != Dreg;
	case MN_Scc: return form.src_mode != Dreg;
	default: return false;
	}
}
