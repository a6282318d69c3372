// The rows of the prefetch 68020 handler table still on the stand-in
// handler (none once every family serves the 68020).
#pragma once

#include "prefetch020_handlers.h"
#include "cpu/handlertable.h"

// A row whose family is not converted yet: the stand-in takes the illegal
// instruction exception.
inline bool Prefetch020OnStandIn(const OpcodeTableEntry &row) { return row.handler == handler_prefetch020_unwritten; }

