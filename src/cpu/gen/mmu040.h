// The 68040 MMU back-end: handler_table_mmu040_68040, the table of a 68040
// with MMU emulation (matrix mode 5, m68k_run_mmu040).
//
// It is the 68040 cache tables' stream (the words read in place at
// offsets from PC, PC moved once at the end) over the MMU's access
// helpers: every instruction word and every data access is translated
// (mmu040_get_iword ... mmu040_put_long, handler_runtime_mmu040.h), so any
// of them may fault. A faulting instruction is either restarted from its
// first word or completed by the guest's fault handler, and the handlers
// are written so that each is one or the other:
// - the run loop sets mmu040_restartable before the instruction; a fault
//   while it is set puts PC and the condition codes back and runs the
//   instruction again after the exception;
// - before the final write of an ordinary instruction the handler clears
//   it, moves PC past the instruction and sets the instruction PC there:
//   a fault in that write is reported as the pending write of a complete
//   instruction;
// - an (An)+ / -(An) update that a later restartable step may still undo
//   first records the register's old value in MmuRegisterFixup[0], which
//   the run loop writes back on a fault; the record is emptied before the
//   restart flag is cleared and before every return, and dropped where
//   nothing restartable follows the update;
// - MOVEM keeps the flag and its continuation (the address it started at,
//   carried by the access-error frame across the fault);
// - CAS2 checks both writes before the first, so a fault never leaves one
//   operand written; the memory bit fields check both parts of a 3- or
//   5-byte field likewise; RTE of an access-error frame takes back its
//   continuation state (mmu_rte_040).
// Every handler stores the mnemonic and its declared count
// (instr_base_cycles) and returns that count x 256 (a taken Bcc, BRA or
// DBcc 10 x 256).
#pragma once

#include "cpu/gen/cache040.h"

class Mmu040Backend final : public Cache040Backend {
public:
	Mmu040Backend();
	std::vector<std::vector<int>> level_groups() const override { return {{4}}; }
	bool restartable() const override { return true; }
	// The cache tables' rows, but CAS counts its extension words once.
	int row_length_at(const InstrForm &form, int length, int level) const override;
	bool declared_count(const Handler &h, int &count) const override;
	bool takes_explicit_count(uint8_t) const override { return false; }
	void exit_count(Handler &h, int cycles) override;

	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override { leave(h); }
	std::string stream_word(Handler &h) override;
	// A word only some paths use is read where it stands in the stream,
	// before anything a restart would have to undo (DBcc's count).
	std::string peek_word(Handler &h, const char *name) override;
	std::string stream_word_at(Handler &h, int offset) override;
	void take_long(Handler &h, const char *name) override;
	void immediate(Handler &h, int size, const char *name) override;
	void control_target(Handler &h, int mode, const std::string &reg, const char *name) override;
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
	void commit(Handler &h) override;
	void finish_operation(Handler &h, const OperationEnd &end) override;
	void jump(Handler &h, const std::string &target) override;
	void probe_write(Handler &h, int size, const std::string &address) override;
	bool movem_continues() const override { return true; }
	void movem_start(Handler &h, const std::string &address) override;
	void movem_end(Handler &h) override;
	void frame_return(Handler &h, const char *sp, const char *format) override;
	void leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken) override;
	void finish(Handler &h) override;
	void settle(Handler &h, HandlerCode::Boundary boundary) override;
	std::unique_ptr<SequencerState> new_state(const InstrForm &) const override;
};
