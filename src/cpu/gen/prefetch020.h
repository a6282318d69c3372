// The prefetch 68020/68030 back-end: the 68020 sequencer, whose instruction stream is the prefetch buffer read at
// offsets from PC (m68k_iword_020), whose indexed operands are one step
// (m68k_ea_indexed: brief and full format, PC re-based past the extension
// words), whose changes of flow end in a refill, and which stores the
// flags before the next instruction's first word is fetched. No data
// address is tested for oddness and no bus-error offset is kept. Each
// handler declares one count by the 68020 transfer-and-word rule (from the
// handler's ledger) and returns it on every path, except a taken branch,
// which returns 10.
//
// The table fills the prefetch column of the matrix at the 68020's level.
#pragma once

#include <utility>

#include "cpu/gen/backend.h"
#include "cpu/mnemonics.h"

// Where the stream stands in one handler: `pos` the offset from regs.pc of
// the next word to read, `end` the offset of the next instruction (both in
// the bytes of the instruction's 68000 length, an indexed operand's words
// counting 2), `taken` while the path is a taken branch.
struct PipeState : SequencerState {
	int pos = 2;
	int end = 0;
	bool taken = false;
	// Where the stream stood when each open block began (see settle).
	struct Mark {
		int pos, end;
		bool taken;
	};
	std::vector<Mark> blocks;
};

// What a configuration of the back-end names: its tables and the CPU
// core's stream services its handlers call (the 68020's buffer by default).
struct Stream020Config {
	const char *name = "prefetch020";
	std::vector<int> levels = {2};
	const char *runtime_header = "cpu/gen/handler_runtime_020.h";
	const char *word = "m68k_iword_020";                        // (offset): the word at PC + offset
	// (offset): the next instruction's opcode at PC + offset, for IRC; a bus
	// error on it waits for that instruction (null: `word`)
	const char *irc_word = "m68k_irc_020";
	const char *refill = "m68k_refill_prefetch_020";            // after a change of flow
	const char *refill_not_taken = "m68k_refill_prefetch_not_taken"; // after a branch not taken
	const char *indexed = "m68k_ea_indexed(%s, 0)";             // the indexed address, from its base
	const char *resync = "m68k_resync_prefetch";                // at a CPU-core routine's branch target; null: no buffer
	// How RTS pops and BSR pushes their long: through the stack page's bank
	// (bypassing the access set and its time), as one access of the set, or
	// through the 68030's data cache (its read and write services). Every
	// other stack long is an access of the set.
	enum class StackLong { Bank, AccessSet, DataCache } return_stack = StackLong::Bank;
};

class Prefetch020Backend : public Backend {
public:
	Prefetch020Backend() = default;
	explicit Prefetch020Backend(Stream020Config config) : config_(std::move(config)) {}
	const char *name() const override { return config_.name; }
	std::vector<int> levels() const override { return config_.levels; }
	CpuClass cpu_class() const override { return CLASS_68020; }
	const char *runtime_header() const override { return config_.runtime_header; }
	std::vector<int> matrix_modes() const override { return {3}; }
	bool per_level_handler(const InstrForm &) const override { return false; }
	// The row leaves out the indexed extension words (line F: -1); each
	// indexed word's position is the remaining-length count when it
	// arrives: the row length less 2 for every ordinary extension word
	// before it (line F: none, the tracker stops there).
	int row_length(const InstrForm &form, int length) const override;
	void row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const override;
	// 4 per 16-bit data transfer (a byte immediate counting one), else 4
	// per instruction word; 2 per -(An) of the EA field; the family's terms.
	bool declared_count(const Handler &h, int &count) const override;
	// The explicit figures of the families are other classes' counts: the
	// 68020 count is the rule's, or the family's fixed_count for the class.
	bool takes_explicit_count(uint8_t) const override { return false; }

	std::unique_ptr<SequencerState> new_state(const InstrForm &form) const override;
	// A block's path starts from the stream as it stood where the block
	// opened, and the path after it resumes there (as the cycles of
	// Handler's paths do): a PC advance on a path that leaves, a zero
	// divide's, does not move the stream of the path that goes on.
	void settle(Handler &h, HandlerCode::Boundary boundary) override;

	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override;

	void take_word(Handler &h, const char *name) override;
	// Every word is read in order, on every path.
	std::string peek_word(Handler &h, const char *name) override
	{
		take_word(h, name);
		return name;
	}
	// A long is two words of the buffer, high first.
	void take_long(Handler &h, const char *name) override;
	// An unused word is read all the same: the buffer moves as its words are read.
	void discard_word(Handler &h, const char *name) override;
	void end_fetch(Handler &h) override;
	void refill(Handler &h) override;
	void refill_not_taken(Handler &h, bool latch) override;
	EaOperand address(Handler &h, int mode, int size, const std::string &reg, const char *name,
	                  bool predecrement_cycles) override;
	void immediate(Handler &h, int size, const char *name) override;
	void control_target(Handler &h, int mode, const std::string &reg, const char *name) override;
	void finish_operation(Handler &h, const OperationEnd &end) override;
	void advance_pc(Handler &h, int bytes) override;

	// The 68020 prefetch rule counts no internal cycles: its counts come
	// from the ledger.
	void internal(Handler &, int) override {}
	void internal_expr(Handler &h, const std::string &cycles) override;

	void bus_error_offset(Handler &, int) override {}
	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void odd_test(Handler &, const std::string &, int, bool) override {}

	std::string stream_word(Handler &h) override;
	std::string pc(Handler &) override { return "regs.pc"; }
	void jump(Handler &h, const std::string &target) override;
	void branch(Handler &h, const std::string &target) override;
	// PC still stands at the instruction: it advances, so the not-taken
	// refill that follows reloads at the next instruction.
	void jump_next(Handler &h, const std::string &target) override;
	void sr_changed(Handler &h) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
	// The locked accesses of CAS and CAS2: the access set's, a long as one access.
	std::string read_locked(Handler &h, int size, const std::string &address) override;
	void write_locked(Handler &h, int size, const std::string &address, const std::string &value) override;
	// After the FPU unit: nothing more after its exception, the buffer
	// resynchronised at its branch target, else IRC from the PC it left.
	void leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken) override;

protected:
	static PipeState &Pipe(Handler &h) { return static_cast<PipeState &>(*h.state); }
	// PC := PC + pos, so the indexed extension word stands at PC.
	void Rebase(Handler &h);
	// The indexed step's expression: the address from `base`, with the
	// extension word at PC (the configured call by default).
	virtual std::string indexed_address(Handler &h, const std::string &base);
	// How this handler's stack long goes: the configured way for RTS and
	// BSR, an access of the set for every other.
	Stream020Config::StackLong ReturnStack(const Handler &h) const
	{
		const bool returns = h.form.mnemonic == MN_RTS || h.form.mnemonic == MN_BSR;
		return returns ? config_.return_stack : Stream020Config::StackLong::AccessSet;
	}
	const Stream020Config config_{};
};
