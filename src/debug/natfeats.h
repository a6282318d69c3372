// Native Features: a guest program asks for a feature by name (opcode
// $7300) and calls it by identifier (opcode $7301), its arguments on the
// guest stack and the result in D0.
#pragma once

#include <cstdint>

// Both return true when the instruction may complete
bool NatFeats_QueryId(uint32_t args, uint32_t *result);
bool NatFeats_Call(uint32_t args, bool supervisor, uint32_t *result);
