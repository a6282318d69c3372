// The 68060 MMU back-end: handler_table_mmu060_68060, the table of a 68060
// with an MMU (matrix level 5, mode 5; m68k_run_mmu060).
//
// It is the 68040/68060 sequencer (Cache040Backend: the fast families, the
// stream read in place at byte offsets from PC, PC moved once at the end)
// with the 68060 MMU's services in place of the caches' and with what an
// instruction needs to be restarted after an access fault:
// - every stream word and long through mmu060_get_iword / mmu060_get_ilong
//   at PC + offset, an indexed operand through m68k_ea_indexed (the access
//   set's stream reads, which translate the same way);
// - every data access through the mmu060_get_* / mmu060_put_* operations,
//   the read and the write-back of an operand the instruction reads and
//   writes back through their read-modify-write forms; the locked cycles
//   of TAS, CAS and CAS2, MOVES, MOVE16 and the bit fields that modify
//   memory through the MMU core's own routines;
// - an (An)+ / -(An) or stack-pointer update recorded in a MmuRegisterFixup
//   pair before the register changes (at most two registers per
//   instruction; a register updated again keeps the value recorded first)
//   and every pair the handler used emptied at each exit, so the run loop
//   can put the registers back after a fault;
// - each handler stores current_mnemonic and instr_base_cycles first and
//   returns its count.
// A back-end of the same shape serves the 68040 MMU table; the two differ
// in the access operations' names and in what the MMU core's stack and
// MOVEM routines do, so they can be one class with two configurations.
#pragma once

#include "cpu/gen/cache040.h"

// The MMU table's access services, by name (the 68060's by default).
struct MmuTableNames {
	const char *prefix = "mmu060_";          // mmu060_get_byte ... mmu060_put_long, their _rmw forms
	const char *stream_word = "mmu060_iword"; // (offset): mmu060_get_iword(PC + offset)
	const char *stream_long = "mmu060_ilong";
	const char *rte_hook = "mmu_rte_hook_060();";
	const char *cache_hook = "mmu_cache_op_hook_060();";
};

class Mmu060Backend : public Cache040Backend {
public:
	Mmu060Backend();
	std::vector<std::vector<int>> level_groups() const override { return {{5}}; }
	std::unique_ptr<SequencerState> new_state(const InstrForm &form) const override;

	void begin(Handler &h, int mnemonic, int cycles) override;
	bool declared_count(const Handler &h, int &count) const override;
	void exit_count(Handler &h, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override { leave(h); }
	void finish(Handler &h) override;
	bool restartable() const override { return true; }

	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_modify(Handler &h, const EaOperand &ea, const char *name) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
	std::string read_locked(Handler &h, int size, const std::string &address) override;
	void write_locked(Handler &h, int size, const std::string &address, const std::string &value) override;
	void probe_locked_write(Handler &h, int size, const std::string &address) override;
	const char *bitfield_get(Handler &h) override;
	const char *bitfield_put(Handler &h) override;
	void register_update(Handler &h, const std::string &statement) override;
	// Every word is read where the family names it, before any register
	// changes (DBcc's displacement before its count).
	std::string peek_word(Handler &h, const char *name) override;
	void moves_read(Handler &h, int size, const std::string &address, const char *name) override;
	void moves_write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void move16_line(Handler &h, const char *from, const char *to) override;
	void settle(Handler &h, HandlerCode::Boundary boundary) override;

private:
	MmuTableNames names_;
};
