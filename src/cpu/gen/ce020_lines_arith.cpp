// The step lines of the cycle-exact 68020 table: aDDQ, SUBQ, MOVEQ, Scc, DBcc, TRAPcc, OR, AND and EOR, decimal
// arithmetic, PACK, UNPK, EXG, word multiply and divide, shifts and
// rotates.
#include "cpu/gen/ce020_lines.h"

std::string Ce020_ArithmeticLines(const InstrForm &) { return ""; }
