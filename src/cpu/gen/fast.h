// The fast back-end: one handler per opcode pattern for every CPU level
// (the tables of the fast accuracy mode, matrix mode 0, and, configured
// apart, the alternate fast and alternate indirect-access tables of the
// translation-cache modes 1 and 2), with no prefetch queue, no bus timing
// and no alignment test of data.
//
// Its sequencer reads the instruction stream through the host pointer
// regs.pc_host: the extension words lie at fixed offsets from it, and the
// pointer moves once, by the instruction's length, at the end (a 68020+
// indexed operand moves it to its index word and lets
// m68k_ea_indexed_fast take the extension words, the words after it then
// lying at offsets from the moved pointer). The queue's sequence serves
// it: a refill P(k) only makes the word at k the next stream word, IR and
// S write nothing; a family that calls those steps itself is refused. Data
// moves through the banks, a long as one access. Each handler returns one
// fixed count, the fast cycle rule applied to its ledger
// (FastBackend::declared_count).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cpu/gen/queue000.h"

// The stream as the handler sees it while the body is written: the offset
// of the next stream word from the pointer, and how far the pointer has
// moved already (the opcode and the words up to a 68020+ indexed operand's
// extension).
struct FastState : QueueState {
	int word = 2;
	int moved = 0;
	int exit_count = -1; // what the next exit returns, -1 the declared count
	// The places the restart notes may go (FastConfig::restart_notes): the
	// handler's start, each address-register update (marker and register),
	// each flag store and each exit.
	std::string start;
	std::vector<std::pair<std::string, std::string>> updates;
	std::vector<std::string> flag_stores;
	std::vector<std::string> exits;
};

// What a configuration of the fast back-end names: its tables, their
// matrix columns, and the services its handlers call for the stream word
// and the data (the banks' get_/put_ routines by default). The fast tables
// are the default; the alternate fast and the alternate indirect-access
// sets of the two translation-cache columns are the others (below).
struct FastConfig {
	const char *name = "fast";
	std::vector<int> levels = {0, 1, 2, 3, 4, 5};
	std::vector<int> matrix_modes = {0};
	const char *runtime_header = "cpu/gen/handler_runtime_fast.h";
	const char *word = "fast_word";   // (offset): the stream word at the pointer + offset
	const char *stream_long = "";     // (offset): a stream long as one read, where the back-end reads it so
	const char *data_prefix = "";     // before get_byte ... put_long
	// The 68020+ indexed address from the index word at the pointer (%s the base).
	const char *ea_indexed = "m68k_ea_indexed_fast(%s)";
	// Memory bit fields.
	const char *bitfield_get = "get_bitfield";
	const char *bitfield_put = "put_bitfield";
	// The tables (empty: one per level) and the mnemonics of the rows a
	// table with a copy prefix points at its own copies of.
	std::vector<Backend::Table> tables;
	std::vector<int> copied_mnemonics;
	// The name of a handler by the tables that hold it (see
	// Backend::final_handler_name; `hex` its four digits); empty: the
	// emitter's names.
	std::function<std::string(const InstrForm &form, const std::string &hex, unsigned levels, bool alone)> names;
	// A DBcc whose loop goes on to an odd target takes the address error
	// with the stream already on the target (the 68020's placement, which
	// the family marks with OddTarget::pc_at_target), not on the DBcc.
	bool dbcc_fault_at_target = false;
	// The 68020+ rows' positions counted as their lengths are (an earlier
	// index word adds nothing), none on a row of length -1; otherwise the
	// 68000 offsets of the extension words (the fast tables).
	bool positions_020 = false;
	// The handlers note what they change of the start state before an
	// access that may still fault (cpu/faults.h, FastRestartNotes), for
	// the fast loop, which restarts the faulted instruction from there.
	bool restart_notes = false;
};

// The fast tables (matrix mode 0).
FastConfig FastConfig_Fast();

// The alternate fast set (matrix mode 1): the fast tables' handlers under
// its own names, with four duplicates of its 68000 table that hold their
// own copies of the 68000's CLR, Scc and RTE.
FastConfig FastConfig_AlternateFast();
// The alternate indirect-access set (matrix mode 2): the PC a host pointer
// as in the fast tables, the instruction stream read through the banks'
// instruction fetch at its guest address, every data access through the
// access set (x_get_byte ... x_put_long).
FastConfig FastConfig_AlternateIndirect();

class FastBackend : public Queue000Backend {
public:
	FastBackend() : config_(FastConfig_Fast()) {}
	explicit FastBackend(FastConfig config) : config_(std::move(config)) {}
	const char *name() const override { return config_.name; }
	std::vector<int> levels() const override { return config_.levels; }
	CpuClass cpu_class() const override { return CLASS_FAST; }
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
	void row_positions_at(const InstrForm &form, int length, int level, int &disp1, int &disp2) const override;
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

	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override;
	void register_update(Handler &h, const std::string &statement) override;
	void store_flags(Handler &h, const std::string &statement) override;
	void finish(Handler &h) override;
	// The queue's own steps serve the stream's sequence (a refill names the
	// next stream word, IR and S write nothing); a family reaches none of
	// them.
	bool queue_steps() const override { return false; }
	bool stream_ends_at_pc() const override { return true; }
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
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
	// The locked accesses are the banks' plain ones, a long as one access.
	std::string read_locked(Handler &h, int size, const std::string &address) override;
	void write_locked(Handler &h, int size, const std::string &address, const std::string &value) override;
	// Memory bit fields through the banks.
	const char *bitfield_get(Handler &) override { return config_.bitfield_get; }
	const char *bitfield_put(Handler &) override { return config_.bitfield_put; }
	std::string stream_word_at(Handler &h, int offset) override;
	std::string data_routine(Handler &, const char *routine) override { return Data(routine); }
	std::vector<Table> tables() const override;
	bool copied_in_table(const InstrForm &form, const Table &table) const override;
	std::string final_handler_name(const InstrForm &form, const std::string &name, unsigned levels,
	                               bool alone) const override;
	// The pointer follows a routine's PC by itself (m68k_setpc re-bases
	// it): the exit alone.
	void leave_after_routine(Handler &h, const char *, const char *) override { h.leave(); }
	void odd_target(Handler &h, const std::string &target, const OddTarget &how) override;

protected:
	// Every level notes, so a form keeps one handler for the levels that
	// share it; only the 68020+ loop reads the notes.
	bool Notes(const Handler &) const { return config_.restart_notes; }
	// A data routine's name: the configuration's prefix, then `routine`.
	std::string Data(const char *routine) const { return std::string(config_.data_prefix) + routine; }
	const FastConfig config_{};
};
