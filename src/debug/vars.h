// The debugger's builtin variables.
#pragma once

#include <cstdint>

enum class VarKind : uint8_t { Getter = 2, Counter = 4 };

struct DebugVariable {
	const char *name;
	uint32_t (*getter)();     // Getter kind
	const int32_t *counter;   // Counter kind
	VarKind kind;
	int bits;                 // width for breakpoint comparisons, 0 none given
	const char *note;
};

const DebugVariable *Vars_Find(const char *name);
bool Vars_GetValue(const char *name, uint32_t *value);
uint32_t Vars_GetValueOf(const DebugVariable *variable);
// The `variables` command's listing
void Vars_List();
// Readline generator over the variable names (prefix, case ignored)
char *Vars_MatchCpuVariable(const char *text, int state);
