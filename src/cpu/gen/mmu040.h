// The 68040/68060 MMU back-end: handler_table_mmu040_68040 and
// handler_table_mmu060_68060, the tables of a 68040 or 68060 with its MMU
// (matrix mode 5; m68k_run_mmu040, m68k_run_mmu060).
//
// One back-end in two configurations. Both are the 68040/68060 sequencer
// (Cache040Backend: the fast families, the stream read in place at byte
// offsets from PC, PC moved once) with the MMU's services in place of the
// caches':
// - every stream word and long through <prefix>get_iword / get_ilong at
//   PC + offset, an indexed operand through m68k_ea_indexed (the access
//   set's stream reads, which translate the same way);
// - every data access through <prefix>get_* / put_*; on the 68060 the
//   read and write-back of an operand the instruction reads and writes
//   back through their read-modify-write forms; the locked cycles of TAS,
//   CAS and CAS2 (a page-crossing locked write checked whole before its
//   first piece), MOVES, MOVE16 and the memory bit-field writes through the
//   MMU core's routines, which check both parts of a 3- or 5-byte field
//   first (a restarted BFCHG would invert a part already written);
// - CAS2 and the memory UNPK check their later write before the first, so
//   a fault never leaves one part written;
// - each handler stores current_mnemonic and instr_base_cycles first and
//   returns its count.
// What an access fault leaves differs between the two processors, so the
// two configurations keep their own restart protocols:
// - 68040 (Restart040): the run loop sets mmu040_restartable before the
//   instruction; before the final write of an ordinary instruction the
//   handler clears it, moves PC past the instruction and sets the
//   instruction PC there, so a fault in that write is reported as the
//   pending write of a complete instruction. One fix-up pair: an (An)+ /
//   -(An) update is recorded only while a later restartable step may still
//   unwind. MOVEM keeps the flag and its continuation (the address it had
//   reached, carried by the access-error frame); RTE of an access-error
//   frame takes the continuation back (mmu_rte_040).
// - 68060 (Restart060): every fault restarts the instruction from its
//   opcode (the run loop puts PC and the condition codes back); an update a
//   later access follows is recorded in one of two pairs, a register
//   recorded once per path; MOVEM loads its registers only once every read
//   succeeded.
#pragma once

#include "cpu/gen/cache040.h"

enum class MmuRestart { Restart040, Restart060 };

struct MmuTableConfig {
	FastConfig table; // names, levels, runtime header, access prefix
	MmuRestart restart = MmuRestart::Restart060;
	// The read and write-back of a read-modify-write operand through the
	// _rmw accesses (the 68060's).
	bool rmw_accesses = false;
	// The bit-field routines of an instruction that writes its field back.
	const char *modify_field_get = "x_get_bitfield";
	const char *modify_field_put = "x_put_bitfield";
};

MmuTableConfig Mmu040TableConfig();
MmuTableConfig Mmu060TableConfig();

class MmuTableBackend final : public Cache040Backend {
public:
	explicit MmuTableBackend(MmuTableConfig config);
	std::vector<std::vector<int>> level_groups() const override { return {table_.table.levels}; }
	std::unique_ptr<SequencerState> new_state(const InstrForm &form) const override;
	bool restartable() const override { return true; }
	// The 68040's rows: the cache tables' but CAS counts its extension
	// words once.
	int row_length_at(const InstrForm &form, int length, int level) const override;
	// The tables' counts (mmu_counts.h), whatever count a family names.
	bool declared_count(const Handler &h, int &count) const override;
	bool takes_explicit_count(uint8_t) const override { return false; }
	void exit_count(Handler &h, int cycles) override;

	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override { leave(h); }
	void finish(Handler &h) override;
	void settle(Handler &h, HandlerCode::Boundary boundary) override;

	std::string stream_word(Handler &h) override;
	std::string stream_word_at(Handler &h, int offset) override;
	// Every word is read where the family names it, before anything a
	// restart would have to undo (DBcc's displacement before its count).
	std::string peek_word(Handler &h, const char *name) override;
	void take_long(Handler &h, const char *name) override;
	void take_long_last(Handler &h, const char *name) override { take_long(h, name); }
	// A word or long no path uses (TRAPcc's operand, DBT's displacement) is
	// read all the same: the read may fault.
	void discard_word(Handler &h, const char *name) override;
	void discard_long(Handler &h, const char *name) override;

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
	void probe_write(Handler &h, int size, const std::string &address) override;
	const char *bitfield_get(Handler &h) override;
	const char *bitfield_put(Handler &h) override;
	void moves_read(Handler &h, int size, const std::string &address, const char *name) override;
	void moves_write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void move16_line(Handler &h, const char *from, const char *to) override;
	void register_update(Handler &h, const std::string &statement) override;

	// The 68040's: the commit before a final write, MOVEM's continuation,
	// RTE's access-error frame and the jump's instruction PC at the exit.
	void commit(Handler &h) override;
	bool commits() const override { return is040(); }
	void finish_operation(Handler &h, const OperationEnd &end) override;
	void jump(Handler &h, const std::string &target) override;
	bool movem_continues() const override { return table_.restart == MmuRestart::Restart040; }
	void movem_start(Handler &h, const std::string &address) override;
	void movem_end(Handler &h) override;
	void frame_return(Handler &h, const char *sp, const char *format) override;
	void leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken) override;

private:
	bool is040() const { return table_.restart == MmuRestart::Restart040; }
	std::string data(const char *routine) const { return std::string(table_.table.data_prefix) + routine; }
	MmuTableConfig table_;
};
