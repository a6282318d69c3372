// The 68040/68060 cache back-end: the tables of the 68040 and the 68060 in
// the prefetch and the cycle-exact modes (matrix modes 3 and 4, no MMU),
// handler_table_cache040_68040 and handler_table_cache040_68060.
//
// The 68040 has no prefetch word: its run loops fetch each opcode through
// the emulated instruction cache, and a handler reads its extension words
// through the cache too, at byte offsets from PC (m68k_iword_040,
// m68k_ilong_040), PC staying on the opcode until it moves once, by the
// instruction's length, at the end. So the stream is the fast back-end's
// read in place, and the back-end is a configuration of that sequencer: it
// takes the fast families, as the fast 68040/68060 tables do, with these
// differences:
// - the stream is the cache at PC, the indexed operand PC moved to its
//   extension word and m68k_ea_indexed_040 taking it and the full format's
//   words, PC then past them;
// - data goes through the mode's access set (x_get_byte ... x_put_long,
//   the bit fields' x_get_bitfield / x_put_bitfield), except the return
//   address of RTS and BSR, which the stack's bank moves itself;
// - a jump loads PC and the instruction PC, a taken branch PC alone;
// - no handler samples the interrupt level (m68k_apply_sr asks the run
//   loop for the check);
// - no count: the run loops time the instruction, every exit returns 0
//   and no handler stores instr_base_cycles;
// - after a taken FPU branch the FPU's branch flag is cleared and the
//   stream resynchronised.
// Its class is the 68040's: the families' per-class data (CAS writing the
// destination back on a mismatch, DBcc to an odd target faulting with PC
// at the target) name it.
#pragma once

#include "cpu/gen/fast.h"

class Cache040Backend : public FastBackend {
public:
	Cache040Backend();
	CpuClass cpu_class() const override { return CLASS_68040; }
	uint8_t consumes() const override { return CLASS_FAST; }
	// The 68040 and the 68060 share every handler.
	std::vector<std::vector<int>> level_groups() const override { return {{4, 5}}; }
	// The rows' columns: the length without the indexed extension words
	// (CAS.W and CAS.L on a plain memory operand, MOVES indexed and CALLM
	// as their rows say), each indexed operand's position 2 plus the bytes
	// of the fixed words after its own up to the next indexed operand or
	// the end, line F -1 and no positions.
	int row_length_at(const InstrForm &form, int length, int level) const override;
	void row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const override;

	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override { leave(h); }
	// A long of the stream as one read of the cache.
	void take_long(Handler &h, const char *name) override;
	void take_long_last(Handler &h, const char *name) override { take_long(h, name); }
	// A long immediate too.
	void immediate(Handler &h, int size, const char *name) override;
	void advance_pc(Handler &h, int bytes) override;
	std::string pc(Handler &) override { return "regs.pc"; }
	void jump(Handler &h, const std::string &target) override;
	void branch(Handler &h, const std::string &target) override;
	EaOperand address(Handler &h, int mode, int size, const std::string &reg, const char *name,
	                  bool predecrement_cycles) override;
	// JMP's and JSR's (xxx).L target is one long too.
	void control_target(Handler &h, int mode, const std::string &reg, const char *name) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
	void leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken) override;
	// A new SR needs nothing more: m68k_apply_sr asks for the interrupt
	// check, which the run loop makes against the new mask.
	void sr_changed(Handler &) override {}

protected:
	// Another table of the 68040/68060 sequencer (the MMU tables): its
	// names, levels, stream and data services.
	explicit Cache040Backend(FastConfig config) : FastBackend(std::move(config)) {}
};
