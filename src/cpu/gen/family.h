// Instruction families: each file of cpu/gen/families/ writes the handlers
// of one group of instructions (the immediate instructions, the bit
// instructions, MOVE ...) and is entered once in family_list
// (cpu/gen/families/families.cpp). For every base opcode of a table the
// generator asks the families written for the back-end's CPU class; the one
// that claims it writes its handler (none or two claims are a generator
// error).
#pragma once

#include <cstdint>
#include <span>

#include "cpu/gen/backend.h"
#include "cpu/gen/describe.h"

// A table row whose fields differ from the defaults (length = the
// back-end's row length of the form, branch = 1 for the flow forms of the
// description). level -1 means every level; a length of ROW_LENGTH_NONE
// makes the row's length -1 (a row whose length the pipeline tracker
// cannot follow).
constexpr int8_t ROW_LENGTH_NONE = -2;
struct RowOverride {
	uint16_t opcode;
	int8_t level;
	int8_t length;  // -1: keep the back-end's row length; ROW_LENGTH_NONE: -1
	int8_t branch;  // -1: keep the description's flow flag
	int8_t disp1 = -1; // first 68020 extension position; -1: the back-end's
};

struct Family {
	const char *name;
	// True for the bases this family writes at table level `level`.
	bool (*claims)(const InstrForm &form, int level);
	// Writes the handler body of h.form for h.level, from the first
	// statement to the last return.
	void (*write)(Handler &h);
	std::span<const RowOverride> rows;  // irregular rows, by opcode
	// The CPU classes (a CpuClass mask) whose sequencers the family's
	// Write is written for. A family serves a class only where it reaches
	// the machine through the steps every sequencer implements; one that
	// uses a class's private steps (the 68000 queue) names that class alone.
	uint8_t classes = CLASS_68000;
};

// The registered families, in the order they are asked.
std::span<const Family *const> Family_List();

// The family that writes `form` at `level` for a sequencer of `cpu_class`
// that consumes the families of the classes `consumed` (a CpuClass mask;
// its own class by default), null when none does.
const Family *Family_Find(const InstrForm &form, int level, CpuClass cpu_class, uint8_t consumed);

// How many families claim `form` at `level` for `cpu_class` (the generator
// allows one).
int Family_ClaimCount(const InstrForm &form, int level, CpuClass cpu_class, uint8_t consumed);
