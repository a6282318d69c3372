// The 68030 MMU back-end: the 68020 sequencer (cpu/gen/prefetch020.h)
// configured for the 68030 with its MMU, whose every access after the
// opcode word is logged for the instruction restart: the extension words
// at offsets from PC (mmu030_iword, a long as one logged long), the data
// reads and writes and the stack longs (the current mode's data space;
// MOVES the source and destination function codes), the locked cycles of
// TAS, CAS and CAS2, and the indexed operands by slot (mmu030_ea_indexed,
// slot 1 for a second indexed operand). There is no prefetch: the run loop
// fetches the opcode, so the end fetch and the refills write nothing. An
// (An)+ / -(An) update is preceded by its fix-up only where an access of
// the instruction still follows it. MOVEM's transfers resume by position
// after a fault (mmu030_movem_store / _load), and RTE takes back the
// bus-fault frames through mmu030_restore_bus_error_frame.
//
// The count: 4 for the opcode word, plus each operand's EA cost (an
// immediate 8 for a byte, 4 for a word, 8 for a long), plus 4 or 8 for the
// write of a read-modify-write memory operand; MOVE's -(An) destination
// costs as (An); LEA and PEA count their mode's address cost without its
// access, PEA 8 more for its push; MOVEM one transfer of its size, 2 more
// for -(An). Forms the 68020 sequencer counts outright (flow, returns)
// keep that count.
#pragma once

#include "cpu/gen/prefetch020.h"

class Mmu030Backend : public Prefetch020Backend {
public:
	Mmu030Backend();
	std::vector<int> matrix_modes() const override { return {5}; }
	bool declared_count(const Handler &h, int &count) const override;
	std::unique_ptr<SequencerState> new_state(const InstrForm &form) const override;
	void finish(Handler &h) override;

	void take_word(Handler &h, const char *name) override;
	void take_long(Handler &h, const char *name) override;
	void discard_word(Handler &h, const char *name) override;
	void immediate(Handler &h, int size, const char *name) override;
	void end_fetch(Handler &) override {}
	void jump(Handler &h, const std::string &target) override;
	void refill(Handler &h) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override;
	void refill_not_taken(Handler &, bool) override {}
	std::string indexed_address(Handler &h, const std::string &base) override;
	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
	std::string read_locked(Handler &h, int size, const std::string &address) override;
	void write_locked(Handler &h, int size, const std::string &address, const std::string &value) override;
	void register_update(Handler &h, const std::string &statement) override;
	const char *bitfield_get(Handler &h) override;
	const char *bitfield_put(Handler &h) override;
	void leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken) override;
	bool movem_transfer(Handler &h, int mode, bool is_long, bool to_memory, const std::string &address) override;
	void frame_return(Handler &h, const char *sp, const char *format) override;
};
