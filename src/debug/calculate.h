// The debugger's numbers, values, ranges and expressions.
#pragma once

#include <cstdint>

// A plain number with an optional base prefix ($ hex, % binary, # decimal,
// 0x/0h, 0b, 0d, 0o); messages go to standard error
bool Calculate_Number(const char *text, uint32_t *value);
// One variable, register, symbol or number at the start of `text`: the
// characters consumed (0 on failure); base 0 for a name
int Calculate_GetValue(const char *text, uint32_t *value, int *base, bool for_dsp);
// "start" or "start-end": -1 error, 0 start only, 1 start and end
int Calculate_Range(char *text, uint32_t *start, uint32_t *end, bool for_dsp);
// A full expression: null on success, else the error text; `error_offset`
// is where reading stopped
const char *Calculate_Expression(const char *text, uint32_t *value, int *error_offset, bool for_dsp);
