// The 68040/68060 MMU back-end (see mmu040.h).
#include "cpu/gen/mmu040.h"

#include <algorithm>
#include <regex>

#include "cpu/gen/ea.h"
#include "cpu/gen/mmu_counts.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

FastConfig TableConfig(const char *name, int level)
{
	FastConfig c;
	c.name = name;
	c.levels = {level};
	c.matrix_modes = {5};
	c.ea_indexed = "m68k_ea_indexed(%s, 0)";
	c.bitfield_get = "x_get_bitfield";
	c.bitfield_put = "x_put_bitfield";
	return c;
}

// What the back-end keeps of a handler while its body is written.
struct MmuState : FastState {
	// The operand a read-modify-write reads and writes back (68060).
	bool rmw_read = false;
	std::string rmw_address;
	// Every exit's patch point, where the recorded fix-ups are emptied.
	std::vector<std::string> exits;
	// 68040: the instruction declared complete (its final write pending).
	bool committed = false;
	// A jump's instruction PC is stored at the exit; per open block, with
	// how far PC had moved (a branch that committed and left moved it).
	bool jumped = false;
	std::vector<bool> jumped_at_open;
	std::vector<int> moved_at_open;

	// 68040: the updates that may need a fix-up (marker and register) and
	// the commits, which empty a recorded one like the exits.
	struct Fixup {
		std::string marker;
		std::string reg;
	};
	std::vector<Fixup> fixups;
	std::vector<std::string> commits;

	// 68060: the register of each pair, by the order the handler first
	// names it, and the registers recorded on the path so far (a path
	// records a register once, before its first update there).
	std::vector<std::string> pairs;
	std::vector<std::string> on_path;
	bool path_left = false; // the path has left the handler
	struct Block {
		std::vector<std::string> before, first;
		bool first_left = false, has_first = false;
	};
	std::vector<Block> blocks;
};
MmuState &Mmu(Handler &h) { return static_cast<MmuState &>(*h.state); }

const char *Unit(int size) { return size == OPERAND_SIZE_BYTE ? "byte" : size == OPERAND_SIZE_WORD ? "word" : "long"; }

// The memory bit-field instructions that write the field back.
bool ModifiesField(const Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_BFCHG: case MN_BFCLR: case MN_BFSET: case MN_BFINS: return (h.form.opcode & 0x38) != 0;
	default: return false;
	}
}

// A data transfer of `size` in the handler's account (as Handler::read and
// write keep it), made by a routine of the MMU core.
void CountTransfer(Handler &h, int size, char step)
{
	h.count(size == OPERAND_SIZE_LONG ? 8 : 4);
	h.ledger.data_words += size == OPERAND_SIZE_LONG ? 2 : 1;
	h.steps += step;
}

std::string Marker(Handler &h) { return h.patch_point().marker; }

// The register an `m68k_areg(<reg>) ...` statement updates; empty for
// another statement.
std::string UpdatedRegister(const std::string &statement)
{
	static const std::string AREG = "m68k_areg(";
	if (statement.compare(0, AREG.size(), AREG) != 0)
		return "";
	return statement.substr(AREG.size(), statement.find(')', AREG.size()) - AREG.size());
}

std::string Record(size_t pair, const std::string &reg)
{
	return "mmu_fixup_record(" + std::to_string(pair) + ", " + reg + ");";
}

// The 68040's restart protocol.
//
// The calls after which an instruction may still unwind: the translated
// accesses, the indexed address (its words and memory indirection), the
// exceptions a handler takes and the CPU-core routines that read memory or
// take one themselves.
const std::regex &MayFault()
{
	static const std::regex calls(
		"\\b(mmu040_get_\\w+|mmu040_put_\\w+|mmu_\\w+|x_get_\\w+|x_put_\\w+|m68k_ea_indexed\\w*|m68k_exception|"
		"m68k_apply_sr|m68k_multiply_long|m68k_divide_long|m68k_address_error\\w*|m68k_illegal_instruction|"
		"m68k_unimplemented_060|m68k_stop|m68k_cinv_cpush|fpu_\\w+)\\s*\\(");
	return calls;
}

// A fix-up is kept where a step that may unwind follows its update before
// the instruction is declared complete; an emptying place (a commit or an
// exit) is kept where a kept fix-up stands before it. Two fix-ups whose
// windows overlap would need two registers restored, which the one pair
// cannot hold.
void Finish040(Handler &h, const MmuState &s)
{
	const std::string text = h.code.text();
	struct Kept {
		size_t at;
		size_t window_end;
		std::string reg;
	};
	std::vector<Kept> kept;
	std::vector<std::pair<std::string, std::string>> patches;
	for (const MmuState::Fixup &f : s.fixups) {
		const size_t at = text.find(f.marker);
		size_t end = text.find("mmu040_restartable = 0;", at);
		if (end == std::string::npos)
			end = text.size();
		if (!std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at),
		                       text.begin() + static_cast<std::ptrdiff_t>(end), MayFault()))
			continue;
		// The same register moved again while its first record stands
		// (PACK's two source bytes): the first old value is the one to restore.
		bool recorded = false;
		for (const Kept &k : kept) {
			if (at >= k.window_end)
				continue;
			if (k.reg != f.reg)
				h.fail("two address registers a fault would have to restore (" + k.reg + ", " + f.reg + ")");
			recorded = true;
		}
		if (recorded)
			continue;
		kept.push_back({at, end, f.reg});
		patches.push_back({f.marker, Record(0, f.reg)});
	}
	std::vector<std::string> clears = s.commits;
	clears.insert(clears.end(), s.exits.begin(), s.exits.end());
	for (const std::string &marker : clears) {
		const size_t at = text.find(marker);
		if (std::any_of(kept.begin(), kept.end(), [at](const Kept &k) { return k.at < at; }))
			patches.push_back({marker, "MmuRegisterFixup[0].reg = -1;"});
	}
	for (const auto &[marker, statement] : patches)
		h.patch({marker, 0}, statement);
}

// The 68060's: every exit empties the pairs the handler used.
void Finish060(Handler &h, const MmuState &s)
{
	if (s.pairs.size() > 2)
		h.fail("more than two address registers to put back after a fault");
	if (s.pairs.empty())
		return;
	const std::string reset = s.pairs.size() == 1 ? "MmuRegisterFixup[0].reg = -1;"
	                                              : "MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;";
	for (const std::string &exit : s.exits)
		h.patch({exit, 0}, reset);
}

// The 68060's record: the register and its value in the next pair before
// the register changes, unless the path recorded that register already
// (the pair then holds the value to go back to).
void Record060(Handler &h, MmuState &s, const std::string &reg)
{
	if (std::find(s.on_path.begin(), s.on_path.end(), reg) != s.on_path.end())
		return;
	auto pair = std::find(s.pairs.begin(), s.pairs.end(), reg);
	if (pair == s.pairs.end())
		pair = s.pairs.insert(s.pairs.end(), reg);
	h.line("%s", Record(static_cast<size_t>(pair - s.pairs.begin()), reg).c_str());
	s.on_path.push_back(reg);
}

// The registers recorded on the path follow the blocks: each branch starts
// from what the path held where the block opened, and after it the path
// holds what every branch that goes on recorded.
void SettlePath(MmuState &s, HandlerCode::Boundary boundary)
{
	switch (boundary) {
	case HandlerCode::Boundary::Open:
		s.blocks.push_back({s.on_path, {}, false, false});
		break;
	case HandlerCode::Boundary::Otherwise: {
		MmuState::Block &b = s.blocks.back();
		b.first = s.on_path;
		b.first_left = s.path_left;
		b.has_first = true;
		s.on_path = b.before;
		s.path_left = false;
		break;
	}
	case HandlerCode::Boundary::Close: {
		MmuState::Block b = s.blocks.back();
		s.blocks.pop_back();
		// Without an else the block's other path is the one it skips.
		const std::vector<std::string> other = b.has_first ? b.first : b.before;
		const bool other_left = b.has_first && b.first_left;
		if (s.path_left && !other_left) {
			s.on_path = other;
		} else if (!s.path_left && !other_left) {
			std::vector<std::string> both;
			for (const std::string &r : s.on_path)
				if (std::find(other.begin(), other.end(), r) != other.end())
					both.push_back(r);
			s.on_path = both;
		}
		s.path_left = s.path_left && other_left;
		break;
	}
	}
}

} // namespace

MmuTableConfig Mmu040TableConfig()
{
	MmuTableConfig c;
	c.table = TableConfig("mmu040", 4);
	c.table.tables = {{4, 68040, 4}};
	c.table.runtime_header = "cpu/gen/handler_runtime_mmu040.h";
	c.table.word = "mmu040_get_iword";
	c.table.stream_long = "mmu040_get_ilong";
	c.table.data_prefix = "mmu040_";
	c.restart = MmuRestart::Restart040;
	c.modify_field_put = "mmu040_put_bitfield";
	return c;
}

MmuTableConfig Mmu060TableConfig()
{
	MmuTableConfig c;
	c.table = TableConfig("mmu060", 5);
	c.table.runtime_header = "cpu/gen/handler_runtime_mmu.h";
	c.table.word = "mmu060_get_iword";
	c.table.stream_long = "mmu060_get_ilong";
	c.table.data_prefix = "mmu060_";
	c.restart = MmuRestart::Restart060;
	c.rmw_accesses = true;
	c.modify_field_get = "mmu_get_bitfield_rmw";
	c.modify_field_put = "mmu_put_bitfield_rmw";
	return c;
}

MmuTableBackend::MmuTableBackend(MmuTableConfig config) : Cache040Backend(config.table), table_(std::move(config)) {}

std::unique_ptr<SequencerState> MmuTableBackend::new_state(const InstrForm &) const
{
	return std::make_unique<MmuState>();
}

int MmuTableBackend::row_length_at(const InstrForm &form, int length, int level) const
{
	if (is040() && form.mnemonic == MN_CAS)
		return FastBackend::row_length_at(form, length, level);
	return Cache040Backend::row_length_at(form, length, level);
}

// The count of the table of the handler's level, from the form.
bool MmuTableBackend::declared_count(const Handler &h, int &count) const
{
	return MmuDeclaredCount(h.level, h.form, count);
}

// A family names its taken-branch exit; what it returns is the table's
// (the declared count where the table gives the exit none of its own).
void MmuTableBackend::exit_count(Handler &h, int) { Cache040Backend::exit_count(h, MmuTakenBranchCount(h.form)); }


// The mnemonic and the count first, so a device or the debugger that looks
// during an access sees them. The count is the table's own, from the form.
void MmuTableBackend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	declared_count(h, h.declared);
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
	h.line("instr_base_cycles = %s;", h.declared_text().c_str());
}

// Every exit: the recorded fix-ups emptied (filled in by finish, once
// every update is known), the instruction PC after a jump, then the count.
void MmuTableBackend::leave(Handler &h)
{
	MmuState &s = Mmu(h);
	s.exits.push_back(Marker(h));
	if (s.jumped)
		h.line("regs.instr_pc = regs.pc;");
	FastBackend::leave(h);
	s.path_left = true;
}

void MmuTableBackend::finish(Handler &h)
{
	if (is040())
		Finish040(h, Mmu(h));
	else
		Finish060(h, Mmu(h));
}

// A jump inside a block counts for that block's exits alone.
void MmuTableBackend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	MmuState &s = Mmu(h);
	if (boundary == HandlerCode::Boundary::Open) {
		s.jumped_at_open.push_back(s.jumped);
		s.moved_at_open.push_back(Stream(h).moved);
	} else {
		s.jumped = s.jumped_at_open.back();
		// The other branch starts where the block did, unless the first
		// went on from where it moved PC.
		if (boundary == HandlerCode::Boundary::Otherwise && s.path_left)
			Stream(h).moved = s.moved_at_open.back();
		if (boundary == HandlerCode::Boundary::Close) {
			s.jumped_at_open.pop_back();
			s.moved_at_open.pop_back();
		}
	}
	SettlePath(s, boundary);
}

std::string MmuTableBackend::stream_word(Handler &h) { return stream_word_at(h, Stream(h).word + Stream(h).moved); }

std::string MmuTableBackend::stream_word_at(Handler &h, int offset)
{
	return std::string(config_.word) + "(regs.pc + " + std::to_string(offset - Stream(h).moved) + ")";
}

std::string MmuTableBackend::peek_word(Handler &h, const char *name)
{
	take_word(h, name);
	return name;
}

void MmuTableBackend::take_long(Handler &h, const char *name)
{
	h.line("const uint32_t %s = %s(regs.pc + %d);", name, config_.stream_long, Stream(h).word);
	final_prefetch(h);
	final_prefetch(h);
}

void MmuTableBackend::discard_word(Handler &h, const char *)
{
	h.line("static_cast<void>(%s);", stream_word(h).c_str());
	final_prefetch(h);
}

void MmuTableBackend::discard_long(Handler &h, const char *)
{
	h.line("static_cast<void>(%s(regs.pc + %d));", config_.stream_long, Stream(h).word);
	final_prefetch(h);
	final_prefetch(h);
}

std::string MmuTableBackend::read(Handler &h, int size, const std::string &address)
{
	return Data(size == OPERAND_SIZE_BYTE ? "get_byte" : "get_word") + (Mmu(h).rmw_read ? "_rmw(" : "(") + address +
	       ")";
}

void MmuTableBackend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	const char *rmw = address == Mmu(h).rmw_address ? "_rmw" : "";
	h.line("%s%s(%s, %s);", Data(size == OPERAND_SIZE_BYTE ? "put_byte" : "put_word").c_str(), rmw, address.c_str(),
	       value.c_str());
}

void MmuTableBackend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = %s%s(%s);", name, Data("get_long").c_str(), Mmu(h).rmw_read ? "_rmw" : "", address.c_str());
}

void MmuTableBackend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder, bool)
{
	h.count_long();
	const char *rmw = address == Mmu(h).rmw_address ? "_rmw" : "";
	h.line("%s%s(%s, %s);", Data("put_long").c_str(), rmw, address.c_str(), value.c_str());
}

// The operand an instruction reads and writes back: on the 68060 both
// accesses carry the read-modify-write mark.
void MmuTableBackend::read_modify(Handler &h, const EaOperand &ea, const char *name)
{
	if (!table_.rmw_accesses) {
		Cache040Backend::read_modify(h, ea, name);
		return;
	}
	MmuState &s = Mmu(h);
	s.rmw_read = true;
	Ea_Read(h, ea, name);
	s.rmw_read = false;
	s.rmw_address = ea.address;
	Ea_Update(h, ea);
}

void MmuTableBackend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("const uint32_t %s = %s(%s);", name, Data("get_long").c_str(), address.c_str());
}

void MmuTableBackend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.count_long();
	h.line("%s(%s, %s);", Data("put_long").c_str(), address.c_str(), value.c_str());
}

// The locked cycles of TAS, CAS and CAS2 through the MMU core, which marks
// a fault taken during them as locked.
std::string MmuTableBackend::read_locked(Handler &, int size, const std::string &address)
{
	return "mmu_get_locked(" + address + ", " + std::to_string(size) + ")";
}

// Before the instruction is complete, a page-crossing locked write is
// checked whole first; after it (the 68040's CAS), a fault in its second
// piece leaves the whole write pending in the frame.
void MmuTableBackend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s, %d);", Mmu(h).committed ? "mmu_put_locked" : "mmu_put_locked_whole", address.c_str(),
	       value.c_str(), size);
}

// A later write checked before the first: CAS2's as a locked write.
void MmuTableBackend::probe_write(Handler &h, int size, const std::string &address)
{
	if (h.form.mnemonic == MN_CAS2)
		h.line("mmu_probe_locked_write(%s, %d);", address.c_str(), size);
	else
		h.line("mmu_probe_write(%s, %d, false);", address.c_str(), size);
}

const char *MmuTableBackend::bitfield_get(Handler &h)
{
	return ModifiesField(h) ? table_.modify_field_get : config_.bitfield_get;
}

const char *MmuTableBackend::bitfield_put(Handler &h)
{
	return ModifiesField(h) ? table_.modify_field_put : config_.bitfield_put;
}

// MOVES through the privilege and space of SFC (reads) and DFC (writes).
void MmuTableBackend::moves_read(Handler &h, int size, const std::string &address, const char *name)
{
	CountTransfer(h, size, 'r');
	h.line("const uint32_t %s = mmu_moves_get_%s(%s);", name, Unit(size), address.c_str());
}

void MmuTableBackend::moves_write(Handler &h, int size, const std::string &address, const std::string &value)
{
	CountTransfer(h, size, 'w');
	h.line("mmu_moves_put_%s(%s, %s);", Unit(size), address.c_str(), value.c_str());
}

// MOVE16 moves its line through the MMU core, a fault reported for the line.
void MmuTableBackend::move16_line(Handler &h, const char *from, const char *to)
{
	h.line("uint32_t line[4];");
	h.line("mmu_move16_read_line(%s, line, true, MMU_SIZE_LINE);", from);
	h.line("mmu_move16_write_line(%s, line, true, MMU_SIZE_LINE);", to);
}

// An address-register update: the 68040 marks the place where finish()
// may record the old value, the 68060 records it at once.
void MmuTableBackend::register_update(Handler &h, const std::string &statement)
{
	const std::string reg = UpdatedRegister(statement);
	if (is040()) {
		if (reg.empty())
			h.fail("an address-register update the 68040 MMU table cannot record: " + statement);
		Mmu(h).fixups.push_back({Marker(h), reg});
	} else if (!reg.empty()) {
		Record060(h, Mmu(h), reg);
	}
	h.line("%s", statement.c_str());
}

// 68040: the instruction is complete from here: no fix-up, the restart
// flag cleared, PC and the instruction PC at the next instruction, then
// its final write. The 68060 restarts after every fault.
void MmuTableBackend::commit(Handler &h)
{
	if (!is040())
		return;
	Mmu(h).commits.push_back(Marker(h));
	Mmu(h).committed = true;
	h.line("mmu040_restartable = 0;");
	advance_pc(h, h.form.length);
	Stream(h).moved = h.form.length;
	h.line("regs.instr_pc = regs.pc;");
}

// 68040: every register result comes before the final write, so a fault
// there leaves a complete instruction (LINK's An and A7 included).
void MmuTableBackend::finish_operation(Handler &h, const OperationEnd &end)
{
	OperationEnd e = end;
	if (is040()) {
		e.result_after_write = false;
		e.write_before_fetch_000 = false;
	}
	Cache040Backend::finish_operation(h, e);
}

// The new PC at once; the instruction PC, which a fault in a later step
// restarts the instruction from, only at the exit.
void MmuTableBackend::jump(Handler &h, const std::string &target)
{
	h.line("regs.pc = %s;", target.c_str());
	Stream(h).moved = 0;
	Mmu(h).jumped = true;
}

// 68040: the address a faulted MOVEM had reached, which the return from
// the access error gave back for the MOVEM at its PC, replaces the one
// just computed (once); the address is kept until the transfers are done.
void MmuTableBackend::movem_start(Handler &h, const std::string &address)
{
	if (!is040())
		return;
	h.code.open("if (mmu040.movem_resume && mmu040.movem_resume_pc == regs.instr_pc)");
	h.line("%s = mmu040.movem_resume_address;", address.c_str());
	h.line("mmu040.movem_resume = 0;");
	h.code.close();
	h.line("mmu040.movem_address = %s;", address.c_str());
	h.line("mmu040.movem_continue = 1;");
}

void MmuTableBackend::movem_end(Handler &h)
{
	if (is040())
		h.line("mmu040.movem_continue = 0;");
}

// 68040: an access-error frame (format 7) gives back its continuation
// state before it is popped.
void MmuTableBackend::frame_return(Handler &h, const char *sp, const char *format)
{
	if (!is040())
		return;
	h.code.open("if (%s == 7)", format);
	h.line("mmu_rte_040(%s);", sp);
	h.code.close();
}

// The FPU unit left PC where the instruction goes on (a branch target
// included): no cache stream to resynchronise, its branch flag as the
// unit left it.
void MmuTableBackend::leave_after_routine(Handler &h, const char *, const char *) { h.leave(); }
