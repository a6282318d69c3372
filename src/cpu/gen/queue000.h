// The 68000/68010 prefetch-queue sequencer shared by the cycle-exact and
// the prefetch back-ends: the instruction stream is the two-word queue
// (ir, irc) at PC, the PC is regs.pc alone, extension words come from irc,
// and a jump loads PC and the instruction PC. The back-ends differ only in
// how time is kept and in which accesses are made as longs.
#pragma once

#include "cpu/gen/backend.h"

class Queue000Backend : public Backend {
public:
	const char *runtime_header() const override { return "cpu/gen/handler_runtime.h"; }
	CpuClass cpu_class() const override { return CLASS_68000; }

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
	std::string brief_index(Handler &h, const std::string &extension) override;
	void privilege_test(Handler &h) override;
	void sr_changed(Handler &h) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;
};
