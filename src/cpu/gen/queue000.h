// The 68000/68010 prefetch-queue sequencer shared by the cycle-exact and
// the prefetch back-ends: the instruction stream is the two-word queue
// (ir, irc) at PC, the PC is regs.pc alone, extension words come from irc,
// and a jump loads PC and the instruction PC. The back-ends differ only in
// how time is kept and in which accesses are made as longs.
#pragma once

#include "cpu/gen/backend.h"

// The queue's record of one handler: the offset of the next refill (at
// entry irc holds the word at PC + 2, so the first refill is P(4)).
struct QueueState : SequencerState {
	int next_fetch = 4;
};

class Queue000Backend : public Backend {
public:
	const char *runtime_header() const override { return "cpu/gen/handler_runtime.h"; }
	CpuClass cpu_class() const override { return CLASS_68000; }
	bool queue_steps() const override { return true; }

	std::unique_ptr<SequencerState> new_state(const InstrForm &) const override { return std::make_unique<QueueState>(); }
	static QueueState &Queue(Handler &h) { return static_cast<QueueState &>(*h.state); }

	// The stream: extension words from irc, each followed by its refill.
	void take_word(Handler &h, const char *name) override;
	// The high word with its refill, the low word left in irc.
	void take_long_last(Handler &h, const char *name) override;
	// An unused word: only its refill.
	void discard_word(Handler &h, const char *) override { final_prefetch(h); }
	void final_prefetch(Handler &h) override;
	void end_fetch(Handler &h) override;
	void refill(Handler &h) override;
	void refill_not_taken(Handler &h, bool latch) override;
	void refill_with(Handler &h, const RefillWith &with) override;
	void internal_000(Handler &h, int cycles) override { h.internal(cycles); }
	// The 68000/68010 effective addresses (cpu/gen/ea.cpp): the brief
	// format only, the indexed modes' I(2) while their word is in irc.
	EaOperand address(Handler &h, int mode, int size, const std::string &reg, const char *name,
	                  bool predecrement_cycles) override;
	void immediate(Handler &h, int size, const char *name) override;
	void control_target(Handler &h, int mode, const std::string &reg, const char *name) override;
	void finish_operation(Handler &h, const OperationEnd &end) override;
	// The end of an operation whose sequence writes before its end fetch
	// (OperationEnd::fetch_last_000).
	void FinishFetchLast(Handler &h, const OperationEnd &end);
	// Index plus displacement of a brief extension word.
	std::string brief_index(const std::string &extension);
	// Row positions of the indexed operands, in order: the row's length + 2
	// minus the byte offset of the operand's extension word (the prefetch
	// and the fast tables).
	static void IndexedRowPositions(const InstrForm &form, int length, int &disp1, int &disp2);
	// The penalty a brief-format indexed operand costs besides its internal
	// cycles (nothing where the sequence times it).
	virtual void index_penalty(Handler &h) = 0;

	void begin(Handler &h, int mnemonic, int cycles) override;
	void ir_from_irc(Handler &h) override;
	void advance_pc(Handler &h, int bytes) override;
	void bus_error_offset(Handler &h, int offset) override;
	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void odd_test(Handler &h, const std::string &address, int pc_offset, bool write) override;

	std::string stream_word(Handler &) override { return "regs.irc"; }
	std::string pc(Handler &) override { return "regs.pc"; }
	void jump(Handler &h, const std::string &target) override;
	void branch(Handler &h, const std::string &target) override;
	void sr_changed(Handler &h) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;

protected:
	// P(k) in the queue's own sequences, its 4 cycles on the path (a
	// family's P(k) comes through Handler::prefetch).
	void Fetch(Handler &h, int offset)
	{
		h.count(4);
		prefetch(h, offset);
	}
};
