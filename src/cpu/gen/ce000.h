// The cycle-exact 68000/68010 back-end: every step is a timed bus access or
// internal delay made when it happens, through the memory-access set's
// x_fetch_word, x_get_byte/word, x_put_byte/word and x_cycles slots.
#pragma once

#include "cpu/gen/queue000.h"

class Ce000Backend final : public Queue000Backend {
public:
	const char *name() const override { return "ce000"; }
	std::vector<int> levels() const override { return {0, 1}; }
	// The rows of opcodes 0x4000 and up with a brief-format indexed operand
	// carry 4; the table format is shared with the 68020 families, and this
	// family never reads the field.
	int row_extension_position(const InstrForm &form) const override
	{
		const auto indexed = [](int mode) { return mode == Ad8r || mode == PC8r; };
		return form.opcode >= 0x4000 && (indexed(form.src_mode) || indexed(form.dst_mode)) ? 4 : 0;
	}

	std::vector<int> matrix_modes() const override { return {4}; }
	bool lines_include_declarations() const override { return true; }
	// MOVE from SR, RTE, and the memory forms of CLR and Scc (the data
	// register forms are alike on both levels).
	bool per_level_handler(const InstrForm &form) const override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override { leave(h); }
	void prefetch(Handler &h, int offset) override;
	void sample(Handler &h) override;
	void internal(Handler &h, int cycles) override;
	void internal_expr(Handler &h, const std::string &cycles) override;
	void index_penalty(Handler &) override {}
};
