// The 68060 MMU table for the tests while it stays out of the handler
// matrix: the matrix with the table in its slot (level 5, mode 5).
#pragma once

#include <cstddef>
#include <utility>

#include "cpu/handlertable.h"
#include "cpu/instrdef.h"
#include "mmu060_handlers.h"

namespace mmu060_table {

inline const OpcodeTableEntry *Slot(size_t i)
{
	return i == CPU_LEVEL_68060 * HANDLER_MODES + HANDLER_MODE_MMU ? handler_table_mmu060_68060
	                                                                : handler_table_matrix[i];
}

template <size_t... I>
HandlerTableMatrix &Build(std::index_sequence<I...>)
{
	static HandlerTableMatrix matrix = {Slot(I)...};
	return matrix;
}

inline HandlerTableMatrix &Matrix() { return Build(std::make_index_sequence<HANDLER_LEVELS * HANDLER_MODES>()); }

} // namespace mmu060_table
