// Instruction families: each file of cpu/gen/families/ writes the handlers
// of one group of instructions (the immediate instructions, the bit
// instructions, MOVE ...) and is entered once in family_list
// (cpu/gen/families/families.cpp). For every base opcode of a table the
// generator asks the families in list order; the first that claims it
// writes its handler. A base that no family claims gets the stand-in
// handler <prefix>_unwritten, which takes the illegal-instruction exception.
#pragma once

#include <cstdint>
#include <span>

#include "cpu/gen/backend.h"
#include "cpu/gen/describe.h"

// A table row whose fields differ from the defaults (length = the form's
// length, branch = 1 for the flow forms of the description). level -1
// means every level.
struct RowOverride {
	uint16_t opcode;
	int8_t level;
	int8_t length;  // -1: keep the form's length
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
	// The CPU levels whose forms the family writes: every family so far is
	// written in 68000/68010 terms, so a 68020 table never takes them.
	int8_t first_level = 0, last_level = 1;
};

// The registered families, in the order they are asked.
std::span<const Family *const> Family_List();

// The family that writes `form` at `level`, null when none does yet.
const Family *Family_Find(const InstrForm &form, int level);

// How many families claim `form` at `level` (the generator requires one).
int Family_ClaimCount(const InstrForm &form, int level);
