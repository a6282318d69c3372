// The 68000/68010 prefetch-queue sequencer (see queue000.h).
#include "cpu/gen/queue000.h"

#include "cpu/readcpu.h"

void Queue000Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
	h.line("instr_base_cycles = %s;", h.declared_text().c_str());
}

void Queue000Backend::ir_from_irc(Handler &h) { h.line("regs.ir = regs.irc;"); }

void Queue000Backend::advance_pc(Handler &h, int bytes) { h.line("regs.pc += %d;", bytes); }

void Queue000Backend::bus_error_offset(Handler &h, int offset) { h.line("bus_error_pc_offset = %d;", offset); }

std::string Queue000Backend::read(Handler &, int size, const std::string &address)
{
	return (size == 0 ? "x_get_byte(" : "x_get_word(") + address + ")";
}

void Queue000Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s);", size == 0 ? "x_put_byte" : "x_put_word", address.c_str(), value.c_str());
}

void Queue000Backend::odd_test(Handler &h, const std::string &address, int pc_offset, bool write)
{
	h.code.open("if (%s & 1)", address.c_str());
	h.pc_add(pc_offset);
	h.exception("%s(opcode, %s);", write ? "m68k_address_error_on_write" : "m68k_address_error_on_read",
	            address.c_str());
	h.code.close();
}

void Queue000Backend::jump(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	h.line("regs.instr_pc = regs.pc;");
}

// The cycle-exact sequences load both on a taken branch too.
void Queue000Backend::branch(Handler &h, const std::string &target) { jump(h, target); }

void Queue000Backend::IndexedRowPositions(const InstrForm &form, int length, int &disp1, int &disp2)
{
	disp1 = disp2 = 0;
	int *next = &disp1;
	if (form.src_mode == Ad8r || form.src_mode == PC8r) {
		*next = length + 2 - form.src_ext;
		next = &disp2;
	}
	if (form.dst_mode == Ad8r || form.dst_mode == PC8r)
		*next = length + 2 - (form.dst_ext > 0 ? form.dst_ext : 2);
}

std::string Queue000Backend::brief_index(const std::string &extension)
{
	return "handler_brief_index(" + extension + ")";
}

void Queue000Backend::take_word(Handler &h, const char *name)
{
	h.line("const uint32_t %s = %s;", name, h.ext().c_str());
	final_prefetch(h);
}

void Queue000Backend::take_long_last(Handler &h, const char *name)
{
	const std::string high = std::string(name) + "_high";
	take_word(h, high.c_str());
	h.line("const uint32_t %s = (%s << 16) | %s;", name, high.c_str(), stream_word(h).c_str());
}

void Queue000Backend::final_prefetch(Handler &h)
{
	QueueState &q = Queue(h);
	Fetch(h, q.next_fetch);
	q.next_fetch += 2;
}

void Queue000Backend::end_fetch(Handler &h)
{
	ir_from_irc(h);
	sample(h);
	final_prefetch(h);
}

// PC holds the target: its first word into IR and IRC, the level copied,
// the next word into IRC.
void Queue000Backend::refill(Handler &h)
{
	Fetch(h, 0);
	ir_from_irc(h);
	sample(h);
	Fetch(h, 2);
}

// PC holds the next instruction: irc has its first word unless the
// instruction left a word it read untaken (Bcc.W's displacement).
void Queue000Backend::refill_not_taken(Handler &h, bool latch)
{
	if (Queue(h).next_fetch != h.form.length + 2)
		Fetch(h, 0);
	ir_from_irc(h);
	if (latch)
		sample(h);
	Fetch(h, 2);
}

// The target's first word into IR and IRC with `between` done after its
// fetch (JSR pushes there), the level copied before the fetch or after IR.
void Queue000Backend::refill_with(Handler &h, const RefillWith &with)
{
	if (with.latch_first_000)
		sample(h);
	Fetch(h, 0);
	if (with.between)
		with.between();
	ir_from_irc(h);
	if (!with.latch_first_000)
		sample(h);
	Fetch(h, 2);
}

// JMP and JSR read their extension words without refilling them: only the
// low word of an absolute long target is fetched before the jump.
void Queue000Backend::control_target(Handler &h, int mode, const std::string &reg, const char *name)
{
	const std::string ext = h.ext(), pc = h.pc();
	switch (mode) {
	case Aind: h.line("const uint32_t %s = m68k_areg(%s);", name, reg.c_str()); break;
	case Ad16: h.line("const uint32_t %s = m68k_areg(%s) + sem_sext16(%s);", name, reg.c_str(), ext.c_str()); break;
	case Ad8r:
		index_penalty(h);
		h.line("const uint32_t %s = m68k_areg(%s) + %s;", name, reg.c_str(), brief_index(ext).c_str());
		break;
	case absw: h.line("const uint32_t %s = sem_sext16(%s);", name, ext.c_str()); break;
	case absl:
		h.line("const uint32_t %s_high = %s;", name, ext.c_str());
		Fetch(h, 4);
		h.line("const uint32_t %s = (%s_high << 16) | %s;", name, name, h.ext().c_str()); // the word P(4) took
		break;
	case PC16: h.line("const uint32_t %s = %s + 2 + sem_sext16(%s);", name, pc.c_str(), ext.c_str()); break;
	default:
		index_penalty(h);
		h.line("const uint32_t %s = %s + 2 + %s;", name, pc.c_str(), brief_index(ext).c_str());
		break;
	}
}

void Queue000Backend::sr_changed(Handler &h) { h.line("regs.ipl_sampled = Glue_InterruptLevel();"); }

void Queue000Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.line("uint32_t %s = %s << 16;", name, h.read(1, address).c_str());
	h.line("%s |= %s;", name, h.read(1, address + " + 2").c_str());
}

void Queue000Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
                                 bool sample_between)
{
	const std::string high = value + " >> 16", low = value + " & 0xFFFF";
	if (order == LongOrder::HighFirst)
		h.write(1, address, high);
	else
		h.write(1, address + " + 2", low);
	if (sample_between)
		sample(h);
	if (order == LongOrder::HighFirst)
		h.write(1, address + " + 2", low);
	else
		h.write(1, address, high);
}

void Queue000Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	read_long(h, name, address);
}

void Queue000Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.write(1, address, value + " >> 16");
	h.write(1, address + " + 2", value + " & 0xFFFF");
}

// The 68000/68010 end: the kernel and flags after the end fetch and its
// internal cycles, fixed and run-time (before them where the sequence
// computes first; run-time time before the end fetch where asked), then a
// register result; a memory destination after the copy of the interrupt
// level, a long low word first with the level copied again before the
// high word, or before the end fetch where the sequence writes first. With
// PC moved first, the queue's next refill is counted from the new PC. MOVE
// and MOVEQ complete the operation before their end fetch instead
// (FinishFetchLast).
void Queue000Backend::finish_operation(Handler &h, const OperationEnd &end)
{
	if (end.fetch_last_000) {
		FinishFetchLast(h, end);
		return;
	}
	// The SR and CCR immediates: the queue refilled at the new PC, then the
	// new SR (MOVE to SR and CCR: the new SR first); STOP fetches nothing.
	if (end.refill_000 || end.no_end_fetch) {
		if (end.internal_000 > 0)
			h.internal(end.internal_000);
		const bool kernel_first = end.kernel_before_refill_000 || end.no_end_fetch;
		if (end.kernel && kernel_first)
			end.kernel();
		h.pc_add(h.form.length);
		if (end.refill_000)
			refill(h);
		if (end.kernel && !kernel_first)
			end.kernel();
		h.leave();
		return;
	}
	if (end.pc_first) {
		h.pc_add(h.form.length);
		Queue(h).next_fetch -= h.form.length;
	}
	const bool compute_first = end.flags_before_fetch_000 || end.write_before_fetch_000;
	if (compute_first) {
		if (end.kernel)
			end.kernel();
		if (!end.flags.empty())
			h.store_flags(end.flags);
	}
	const LongOrder order = end.long_high_first_000 ? LongOrder::HighFirst : LongOrder::LowFirst;
	if (end.write != nullptr && end.write_before_fetch_000) {
		const EaOperand &ea = *end.write;
		h.commit();
		if (ea.size == OPERAND_SIZE_LONG)
			h.write_long(ea.address, end.value, order, false);
		else
			h.write(ea.size, ea.address, end.value);
		if (end.result && end.result_after_write)
			end.result();
	}
	if (end.internal_before_fetch_000 > 0)
		h.internal(end.internal_before_fetch_000);
	if (end.time_000 && end.time_before_fetch_000)
		end.time_000();
	end_fetch(h);
	if (end.internal_000 > 0)
		h.internal(end.internal_000);
	if (end.time_000 && !end.time_before_fetch_000)
		end.time_000();
	if (!compute_first && end.kernel)
		end.kernel();
	const bool late_flags = !compute_first && !end.flags.empty();
	if (late_flags && end.flags_before_result_000)
		h.store_flags(end.flags);
	const bool result_later = end.result_after_write && end.write != nullptr;
	if (end.result && !result_later)
		end.result();
	if (late_flags && !end.flags_before_result_000)
		h.store_flags(end.flags);
	if (end.write != nullptr && !end.write_before_fetch_000) {
		const EaOperand &ea = *end.write;
		if (!end.write_when.empty())
			h.code.open("if (%s)", end.write_when.c_str());
		h.commit();
		if (ea.size == OPERAND_SIZE_LONG) {
			if (end.sample_before_long_000)
				sample(h);
			h.write_long(ea.address, end.value, order, true);
		} else {
			sample(h);
			if (end.locked)
				h.write_locked(ea.size, ea.address, end.value);
			else
				h.write(ea.size, ea.address, end.value);
		}
		if (!end.write_when.empty())
			h.code.close();
		if (end.result && result_later)
			end.result();
	}
	if (!end.pc_first)
		h.pc_add(h.form.length);
	if (end.refetch_000 > 0) {
		h.internal(end.refetch_000);
		Fetch(h, Queue(h).next_fetch - 2 - h.form.length); // the word the end fetch took
	}
	h.leave();
}

// MOVE's and MOVEQ's order: the operation done, PC advanced, then IR, S and
// the refill from the new PC (P(0) first where the last extension word is
// still in irc: MOVE from memory to (xxx).L writes before refilling it).
void Queue000Backend::FinishFetchLast(Handler &h, const OperationEnd &end)
{
	if (end.kernel)
		end.kernel();
	if (end.result)
		end.result();
	if (!end.flags.empty())
		h.store_flags(end.flags);
	if (end.write != nullptr) {
		const EaOperand &ea = *end.write;
		h.commit();
		if (end.sample_before_write_000)
			sample(h);
		if (ea.size == OPERAND_SIZE_LONG)
			h.write_long(ea.address, end.value, end.long_high_first_000 ? LongOrder::HighFirst : LongOrder::LowFirst,
			             false);
		else
			h.write(ea.size, ea.address, end.value);
	}
	const int length = h.form.length;
	h.pc_add(length);
	QueueState &q = Queue(h);
	if (q.next_fetch == length)
		Fetch(h, 0);
	ir_from_irc(h);
	if (!end.sample_before_write_000)
		sample(h);
	Fetch(h, 2);
	q.next_fetch = length + 4;
	h.leave();
}
