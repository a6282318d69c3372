// The cycle-exact 68000/68010 back-end. The statements it writes call the
// inline helpers of cpu/gen/handler_runtime.h.
#include "cpu/gen/ce000.h"

void Ce000Backend::leave(Handler &h) { h.line("return 0;"); }

void Ce000Backend::prefetch(Handler &h, int offset) { h.line("ce000_prefetch(%d);", offset); }

void Ce000Backend::sample(Handler &h) { h.line("regs.ipl = regs.ipl_sampled;"); }

void Ce000Backend::internal(Handler &h, int cycles) { h.line("ce000_internal(%d);", cycles); }

void Ce000Backend::internal_expr(Handler &h, const std::string &cycles)
{
	h.line("ce000_internal(%s);", cycles.c_str());
}
