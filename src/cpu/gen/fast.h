// The fast back-end: one handler per opcode pattern for every CPU level
// (the tables of the fast accuracy mode, matrix mode 0), with no prefetch
// queue, no bus timing and no alignment test of data.
//
// Its sequencer reads the instruction stream through the host pointer
// regs.pc_host: the extension words lie at fixed offsets from it, and the
// pointer moves once, by the instruction's length, at the end (a 68020+
// indexed operand moves it to its index word and lets
// m68k_ea_indexed_fast take the extension words, the words after it then
// lying at offsets from the moved pointer). The 68000 families serve it
// through their queue steps: a refill P(k) only makes the word at k the
// next stream word, IR and S write nothing. Data moves through the banks,
// a long as one access. Each handler returns one fixed count, the fast
// cycle rule applied to its ledger (FastBackend::declared_count).
#pragma once

#include <utility>

#include "cpu/gen/queue000.h"

// The stream as the handler sees it while the body is written: the offset
// of the next stream word from the pointer, and how far the pointer has
// moved already (the opcode and the words up to a 68020+ indexed operand's
// extension).
struct FastState : QueueState {
	int word = 2;
	int moved = 0;
	int exit_count = -1; // what the next exit returns, -1 the declared count
};

// What a configuration of the fast back-end names: its tables, their
// matrix columns, and the services its handlers call for the stream word
// and the data (the banks' get_/put_ routines by default).
struct FastConfig {
	const char *name = "fast";
	std::vector<int> levels = {0, 1, 2, 3, 4, 5};
	std::vector<int> matrix_modes = {0};
	const char *runtime_header = "cpu/gen/handler_runtime_fast.h";
	const char *word = "fast_word";   // (offset): the stream word at the pointer + offset
	const char *data_prefix = "";     // before get_byte ... put_long
};

class FastBackend : public Queue000Backend {
public:
	FastBackend() = default;
	explicit FastBackend(FastConfig config) : config_(std::move(config)) {}
	const char *name() const override { return config_.name; }
	std::vector<int> levels() const override { return config_.levels; }
	CpuClass cpu_class() const override { return CLASS_FAST; }
	// Every row of the six tables has its family: an unclaimed base is a
	// generator error.
	bool complete() const override { return true; }
	const char *runtime_header() const override { return config_.runtime_header; }
	std::vector<int> matrix_modes() const override { return config_.matrix_modes; }
	// The 68000, the 68010, the 68020/68030 and the 68040/68060 each have
	// handlers of their own where a form differs; a form written per level
	// whose text is the same as at an earlier level shares that level's
	// handler.
	std::vector<std::vector<int>> level_groups() const override { return {{0}, {1}, {2, 3}, {4, 5}}; }
	bool share_equal_handlers() const override { return true; }
	// The 68000's own CLR, Scc, MOVE from SR and RTE, their Dn forms too,
	// and the 68000/68010's own TAS.
	int apart_from_level(const InstrForm &form) const override;
	bool per_level_handler(const InstrForm &form) const override;
	// The 68020+ rows leave out the indexed operands' extension words.
	int row_length_at(const InstrForm &form, int length, int level) const override;
	void row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const override;
	bool declared_count(const Handler &h, int &count) const override;
	// The 68000 families' figures are that class's counts: the fast rule
	// replaces them; the fast families' own figures stand.
	bool takes_explicit_count(uint8_t family_classes) const override { return (family_classes & CLASS_68000) == 0; }
	void exit_count(Handler &h, int cycles) override { Stream(h).exit_count = cycles; }

	std::unique_ptr<SequencerState> new_state(const InstrForm &) const override
	{
		return std::make_unique<FastState>();
	}
	static FastState &Stream(Handler &h) { return static_cast<FastState &>(*h.state); }

	void leave(Handler &h) override;
	void leave_exception(Handler &h) override;
	void prefetch(Handler &h, int offset) override;
	void ir_from_irc(Handler &) override {}
	void sample(Handler &) override {}
	void advance_pc(Handler &h, int bytes) override;
	void internal(Handler &, int) override {}
	void internal_expr(Handler &, const std::string &) override {}
	void index_penalty(Handler &) override {}
	void bus_error_offset(Handler &, int) override {}
	void odd_test(Handler &, const std::string &, int, bool) override {}
	std::string stream_word(Handler &h) override;
	std::string pc(Handler &) override { return "fast_pc()"; }
	void jump(Handler &h, const std::string &target) override;
	void branch(Handler &h, const std::string &target) override;
	EaOperand address(Handler &h, int mode, int size, const std::string &reg, const char *name,
	                  bool predecrement_cycles) override;
	void control_target(Handler &h, int mode, const std::string &reg, const char *name) override;
	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	std::string write_call(Handler &h, int size, const std::string &address, const std::string &value) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
	// The locked accesses are the banks' plain ones, a long as one access.
	std::string read_locked(Handler &h, int size, const std::string &address) override;
	void write_locked(Handler &h, int size, const std::string &address, const std::string &value) override;
	// Memory bit fields through the banks.
	const char *bitfield_get(Handler &) override { return "get_bitfield"; }
	const char *bitfield_put(Handler &) override { return "put_bitfield"; }
	// The pointer follows a routine's PC by itself (m68k_setpc re-bases
	// it): the exit alone.
	void leave_after_routine(Handler &h, const char *, const char *) override { h.leave(); }

protected:
	// A data routine's name: the configuration's prefix, then `routine`.
	std::string Data(const char *routine) const { return std::string(config_.data_prefix) + routine; }
	const FastConfig config_{};
};
