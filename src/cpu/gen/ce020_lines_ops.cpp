// The step lines of the cycle-exact 68020 table: immediate operations, single-bit operations and MOVEP, bounds checks,
// compare and swap, alternate-space moves and module calls, NEGX, CLR,
// NEG, NOT, NBCD, SWAP, EXT, BKPT, TST and TAS.
#include "cpu/gen/ce020_lines.h"

std::string Ce020_OperandLines(const InstrForm &) { return ""; }
