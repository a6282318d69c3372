// The prefetch 68000/68010 back-end: the same prefetch-queue sequences as
// the cycle-exact tables, made through the plain banks without timing each
// bus cycle. The handler returns one count for the whole instruction (cycles
// x 256): 4 per bus access plus the internal cycles of the path it took, or
// the declared count on an exception path; a brief-format indexed operand
// also raises extra_instruction_cycles by 2, which the run loop adds before
// it rounds the count to the 4-cycle bus grid. Interrupts are taken between
// instructions only, so the sampling steps write nothing.
#pragma once

#include "cpu/gen/queue000.h"

class Prefetch000Backend final : public Queue000Backend {
public:
	const char *name() const override { return "prefetch000"; }
	std::vector<int> levels() const override { return {0, 1}; }
	std::vector<int> matrix_modes() const override { return {3}; }
	bool lines_include_declarations() const override { return true; }
	// A handler only the 68010 table holds is handler_prefetch010_<opcode>.
	std::string later_level_name(const InstrForm &, const std::string &hex, int) const override
	{
		return "handler_prefetch010_" + hex;
	}
	std::string later_level_only_name(const std::string &hex) const override
	{
		return "handler_prefetch010_" + hex;
	}
	// MOVE from SR, CLR, Scc and RTE, every mode.
	bool per_level_handler(const InstrForm &form) const override;
	// Each (d8,An,Xn) or (d8,PC,Xn) operand, in order: the row's length + 2
	// minus the byte offset of its extension word.
	void row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const override;

	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override;
	void finish(Handler &h) override;
	void settle(Handler &h, HandlerCode::Boundary boundary) override;
	void prefetch(Handler &h, int offset) override;
	void sample(Handler &) override {}
	void internal(Handler &h, int cycles) override { h.pending += cycles; }
	void internal_expr(Handler &h, const std::string &cycles) override;
	void index_penalty(Handler &h) override;
	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void branch(Handler &h, const std::string &target) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
};
