// The decoded-instruction table and the rows of a handler table, shared by
// the tests of the generated tables.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/handlertable.h"
#include "cpu/instrdef.h"
#include "cpu/readcpu.h"

namespace table_rows {

// The decoded-instruction table as the CPU core builds it (merged forms included).
inline const std::vector<DecodedInstruction> &Decoded()
{
	static const std::vector<DecodedInstruction> table = [] {
		std::vector<DecodedInstruction> t(OPCODE_COUNT);
		readcpu_decode(instruction_definition_table, t.data(), readcpu_default_error);
		readcpu_merge(t.data(), readcpu_default_error);
		return t;
	}();
	return table;
}

// The rows of `table` whose opcodes lie in first..last.
inline std::vector<OpcodeTableEntry> Rows(const OpcodeTableEntry *table, uint32_t first = 0, uint32_t last = 0xFFFF)
{
	std::vector<OpcodeTableEntry> rows;
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if (row->opcode >= first && row->opcode <= last)
			rows.push_back(*row);
	return rows;
}

// The row serving `opcode` (its own or its merged base's), null when none.
inline const OpcodeTableEntry *RowFor(const OpcodeTableEntry *table, uint32_t opcode)
{
	const DecodedInstruction &d = Decoded()[opcode];
	const uint32_t base = d.merged_opcode >= 0 ? static_cast<uint32_t>(d.merged_opcode) : opcode;
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if (row->opcode == base)
			return row;
	return nullptr;
}

} // namespace table_rows
