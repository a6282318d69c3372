// The prefetch 68020 handler table, which handler_table_matrix leaves out
// until every row has its family's handler: a copy of the matrix with the
// table in its slot, and the rows still on the stand-in handler.
#pragma once

#include <algorithm>
#include <iterator>

#include "prefetch020_handlers.h"
#include "cpu/handlertable.h"

inline HandlerTableMatrix &MatrixWithPrefetch020()
{
	static const OpcodeTableEntry *matrix[HANDLER_LEVELS * HANDLER_MODES];
	static const bool filled = [] {
		std::copy(std::begin(handler_table_matrix), std::end(handler_table_matrix), matrix);
		matrix[CPU_LEVEL_68020 * HANDLER_MODES + HANDLER_MODE_PREFETCH] = handler_table_prefetch020_68020;
		return true;
	}();
	(void)filled;
	return matrix;
}

// A row whose family is not converted yet: the stand-in takes the illegal
// instruction exception.
inline bool Prefetch020OnStandIn(const OpcodeTableEntry &row) { return row.handler == handler_prefetch020_unwritten; }

inline int Prefetch020StandInRows()
{
	int count = 0;
	for (const OpcodeTableEntry *row = handler_table_prefetch020_68020; row->handler != nullptr; row++)
		count += Prefetch020OnStandIn(*row);
	return count;
}
