// The fast back-end (see fast.h).
#include "cpu/gen/fast.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>

#include "cpu/gen/ea.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Indexed(int mode) { return mode == Ad8r || mode == PC8r; }

int IndexedOperands(const InstrForm &form) { return (Indexed(form.src_mode) ? 1 : 0) + (Indexed(form.dst_mode) ? 1 : 0); }

std::string Hex4Of(uint16_t opcode)
{
	char buffer[8];
	snprintf(buffer, sizeof buffer, "%04x", opcode);
	return buffer;
}

} // namespace

// The 68000 reads the memory operand of CLR, Scc and MOVE from SR before
// it writes it and has its own RTE; the 68000/68010 brief-format indexed
// operands differ from the 68020+ ones, and so do TAS, the byte branch
// with displacement 0xFF; the 68040's decimal operations keep N and V.
bool FastBackend::per_level_handler(const InstrForm &form) const
{
	switch (form.mnemonic) {
	case MN_MVSR2: case MN_CLR: case MN_Scc: case MN_RTE: case MN_TAS: return true;
	case MN_ABCD: case MN_SBCD: case MN_NBCD: return true; // the 68040's N and V
	case MN_Bcc: case MN_BSR: return (form.opcode & 0xFF) == 0xFF;
	default: return IndexedOperands(form) > 0;
	}
}

int FastBackend::apart_from_level(const InstrForm &form) const
{
	switch (form.mnemonic) {
	case MN_CLR: case MN_Scc: case MN_RTE: return 1;
	case MN_MVSR2: return form.size == OPERAND_SIZE_WORD ? 1 : 0; // MOVE from SR, not from CCR
	case MN_TAS: return 2;
	default: return 0;
	}
}

// The F-line rows of the 68020+ tables, whose length their entries decode, say -1.
int FastBackend::row_length_at(const InstrForm &form, int length, int level) const
{
	if (level >= 2 && (form.opcode & 0xF000) == 0xF000)
		return -1;
	return level >= 2 ? length - 2 * IndexedOperands(form) : length;
}

// Each indexed operand, in order: the row's length + 2 minus the byte
// offset of its extension word (the fast mode itself reads neither field).
void FastBackend::row_positions(const InstrForm &form, int length, int &disp1, int &disp2) const
{
	IndexedRowPositions(form, length, disp1, disp2);
}

// In the 68020+ row format of the alternate sets: the row's length + 2
// minus the offset of the extension word, the index words of an earlier
// indexed operand not counted; a row whose length the table does not fix
// (-1) has none.
void FastBackend::row_positions_at(const InstrForm &form, int length, int level, int &disp1, int &disp2) const
{
	if (!config_.positions_020 || level < 2) {
		row_positions(form, length, disp1, disp2);
		return;
	}
	disp1 = disp2 = 0;
	if (length < 0)
		return;
	int *next = &disp1;
	if (Indexed(form.src_mode)) {
		*next = length + 2 - form.src_ext;
		next = &disp2;
	}
	if (Indexed(form.dst_mode))
		*next = length + 2 - ((form.dst_ext > 0 ? form.dst_ext : 2) - (Indexed(form.src_mode) ? 2 : 0));
}

// The fast cycle rule: 4 per 16-bit data transfer (at least one), 2 per
// -(An) operand of the EA field, 2 per brief-format indexed operand of the
// 68000/68010 tables, the immediate's term where no memory operand is
// accessed (a byte 8, a word 4, a long 8), and the family's own terms;
// or the figure the family's published table gives the form outright.
bool FastBackend::declared_count(const Handler &h, int &count) const
{
	const Ledger &l = h.ledger;
	if (l.fixed_count >= 0) {
		count = l.fixed_count;
		return true;
	}
	count = 4 * (l.data_words > 0 ? l.data_words : 1) + 2 * l.predecrement + l.terms;
	if (h.level < 2)
		count += 2 * IndexedOperands(h.form);
	if (l.data_words == 0 && l.immediate_size >= 0)
		count += l.immediate_size == OPERAND_SIZE_WORD ? 4 : 8;
	return true;
}

void FastBackend::begin(Handler &h, int mnemonic, int cycles)
{
	Queue000Backend::begin(h, mnemonic, cycles);
	if (Notes(h))
		Stream(h).start = h.patch_point().marker;
}

// Every exit returns the declared count, or the count its path was given.
void FastBackend::leave(Handler &h)
{
	FastState &s = Stream(h);
	if (Notes(h))
		s.exits.push_back(h.patch_point().marker);
	h.line("return %s * 256;", s.exit_count >= 0 ? std::to_string(s.exit_count).c_str() : h.declared_text().c_str());
	s.exit_count = -1;
}

void FastBackend::leave_exception(Handler &h) { leave(h); }

// The restart notes of the fast loop.
//
// A fault leaves a fast 68020+ handler at one of its accesses, and the loop
// runs the instruction again from its start once the guest's handler
// returns. The handler notes, before it changes them, the address registers
// and the flags that an access after the change may find changed; the loop
// itself keeps nothing per instruction. An update or a flag store with no
// access after it needs no note; every exit of a handler that noted
// something empties the notes, so the next instruction starts with none.

namespace {

// The register an `m68k_areg(<reg>) ...` statement updates; empty for
// another statement.
std::string UpdatedRegister(const std::string &statement)
{
	static const std::string AREG = "m68k_areg(";
	if (statement.compare(0, AREG.size(), AREG) != 0)
		return "";
	return statement.substr(AREG.size(), statement.find(')', AREG.size()) - AREG.size());
}

// The handler's text without its comments.
std::string Code(const std::string &text)
{
	std::string code;
	code.reserve(text.size());
	for (size_t i = 0; i < text.size();) {
		if (text.compare(i, 2, "//") == 0) {
			i = text.find('\n', i);
			if (i == std::string::npos)
				break;
			continue;
		}
		code += text[i++];
	}
	return code;
}

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// A call in the handler's code: the name before a '(' and where it stands.
struct Call {
	std::string name;
	size_t at;
};
std::vector<Call> Calls(const std::string &code)
{
	std::vector<Call> calls;
	for (size_t i = 0; i < code.size(); i++) {
		if (!WordChar(code[i]) || (i > 0 && WordChar(code[i - 1])) || std::isdigit(static_cast<unsigned char>(code[i])))
			continue;
		size_t end = i;
		while (end < code.size() && WordChar(code[end]))
			end++;
		size_t paren = end;
		while (paren < code.size() && code[paren] == ' ')
			paren++;
		if (paren < code.size() && code[paren] == '(')
			calls.push_back({code.substr(i, end - i), i});
		i = end - 1;
	}
	return calls;
}

bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// The calls that cannot leave the handler by a fault: the operations, the
// register file, the stream words at the host pointer. Any other call may
// (a bank access, an indexed address's memory indirection, an exception, a
// CPU-core routine), so a note is kept before it.
bool CallMayFault(const std::string &name)
{
	static const char *const pure[] = {
	    "m68k_dreg", "m68k_areg", "fast_word", "fast_pc", "handler_merge_dreg", "handler_store_xflags",
	    "handler_brief_index", "m68k_compose_sr", "m68k_get_cpu_model", "m68k_divu_cycles_68000",
	    "m68k_divs_cycles_68000", "static_cast", "sizeof", "if", "for", "while", "switch", "return"};
	if (StartsWith(name, "sem_") || StartsWith(name, "fast_note"))
		return false;
	return std::none_of(std::begin(pure), std::end(pure), [&](const char *p) { return name == p; });
}

// A call that may fault among `calls` at `from` or after.
bool FaultMayFollow(const std::vector<Call> &calls, size_t from)
{
	return std::any_of(calls.begin(), calls.end(), [&](const Call &c) { return c.at >= from && CallMayFault(c.name); });
}

// Where the code writes an address register other than through a noted
// update: `regs.regs[...] =`, `m68k_areg(...) =`, `+=` or `-=`.
std::vector<size_t> RegisterWrites(const std::string &code)
{
	std::vector<size_t> writes;
	for (const char *target : {"regs.regs[", "m68k_areg("}) {
		const char close = target[std::strlen(target) - 1] == '[' ? ']' : ')';
		for (size_t at = code.find(target); at != std::string::npos; at = code.find(target, at + 1)) {
			size_t i = code.find(close, at);
			if (i == std::string::npos)
				break;
			i++;
			while (i < code.size() && code[i] == ' ')
				i++;
			if (i < code.size() && (code[i] == '+' || code[i] == '-'))
				i++;
			if (i + 1 < code.size() && code[i] == '=' && code[i + 1] != '=')
				writes.push_back(at);
		}
	}
	return writes;
}

} // namespace

void FastBackend::register_update(Handler &h, const std::string &statement)
{
	if (Notes(h)) {
		const std::string reg = UpdatedRegister(statement);
		if (reg.empty())
			h.fail("an address-register update the restart notes cannot follow: " + statement);
		Stream(h).updates.push_back({h.patch_point().marker, reg});
	}
	h.line("%s", statement.c_str());
}

void FastBackend::store_flags(Handler &h, const std::string &statement)
{
	if (Notes(h))
		Stream(h).flag_stores.push_back(h.patch_point().marker);
	h.line("%s", statement.c_str());
}

// A note is kept where a call that may fault follows its change in the
// text, or anywhere in a handler that loops (a later pass of the loop may
// fault); an address register written in another way (MOVEM's loads, a
// raw update) before such a call has the whole set noted at the start.
// The first note of a register or of the flags in an instruction stands:
// it holds the value from before the instruction.
void FastBackend::finish(Handler &h)
{
	if (!Notes(h))
		return;
	FastState &s = Stream(h);
	const std::string code = Code(h.code.text());
	const std::vector<Call> calls = Calls(code);
	const bool loops = std::any_of(calls.begin(), calls.end(), [](const Call &c) {
		return c.name == "for" || c.name == "while";
	}) || code.find("do {") != std::string::npos;
	const auto kept = [&](const std::string &marker) { return FaultMayFollow(calls, loops ? 0 : code.find(marker)); };
	// A note made once in the instruction (one kept place, no loop) is
	// written outright; where it may be made again, only the first stands.
	std::vector<std::pair<std::string, std::string>> kept_updates;
	for (const auto &update : s.updates)
		if (kept(update.first))
			kept_updates.push_back(update);
	const auto once = [&](const std::string &reg) {
		return !loops && std::count_if(kept_updates.begin(), kept_updates.end(),
		                               [&](const auto &u) { return u.second == reg; }) == 1;
	};
	std::vector<std::string> pairs;
	for (const auto &[marker, reg] : kept_updates) {
		auto pair = std::find(pairs.begin(), pairs.end(), reg);
		if (pair == pairs.end()) {
			if (pairs.size() == 2)
				h.fail("more than two address registers a fault would have to restore");
			pair = pairs.insert(pairs.end(), reg);
		}
		h.patch({marker, 0}, std::string(once(reg) ? "fast_note_areg(" : "fast_note_areg_first(") +
		                         std::to_string(pair - pairs.begin()) + ", " + reg + ");");
	}
	std::vector<std::string> kept_flags;
	for (const std::string &marker : s.flag_stores)
		if (kept(marker))
			kept_flags.push_back(marker);
	for (const std::string &marker : kept_flags)
		h.patch({marker, 0}, !loops && kept_flags.size() == 1 ? "fast_note_flags();" : "fast_note_flags_first();");
	const bool flags = !kept_flags.empty();
	bool any = !pairs.empty() || flags;
	// Address registers written other than by a noted update: every write
	// of one through the register file, and an update statement that is not
	// at a noted marker, before a call that may fault.
	// The FPU's and the MMU's routines step the register of an (An)+ or
	// -(An) operand themselves.
	bool whole = std::any_of(calls.begin(), calls.end(), [](const Call &c) {
		return StartsWith(c.name, "fpu_") || StartsWith(c.name, "mmu_op");
	});
	for (const size_t at : RegisterWrites(code)) {
		const size_t line = code.rfind('\n', at) + 1;
		const bool noted = std::any_of(s.updates.begin(), s.updates.end(), [&](const auto &u) {
			const size_t marker = code.find(u.first);
			return marker != std::string::npos && code.find('\n', marker) + 1 == line;
		});
		if (!noted && FaultMayFollow(calls, loops ? 0 : at))
			whole = true;
	}
	if (whole) {
		h.patch({s.start, 0}, "fast_note_aregs();");
		any = true;
	}
	if (!any)
		return;
	std::string clear = "fast_notes_clear(" + std::to_string(pairs.size()) + ", " + (flags ? "true" : "false") + ", " +
	                    (whole ? "true" : "false") + ");";
	for (const std::string &marker : s.exits)
		h.patch({marker, 0}, clear);
}

// A refill of the queue names the next stream word; the fast stream reads
// it where it lies.
void FastBackend::prefetch(Handler &h, int offset) { Stream(h).word = offset - Stream(h).moved; }

std::string FastBackend::stream_word(Handler &h)
{
	return std::string(config_.word) + "(" + std::to_string(Stream(h).word) + ")";
}

// PC+L: the pointer moves by what it has not moved yet. The stream's
// record stays, as the queue's irc does (the words after are the family's
// next refills, or none: an exception or the end follows).
void FastBackend::advance_pc(Handler &h, int bytes)
{
	const FastState &s = Stream(h);
	if (bytes != s.moved)
		h.line("regs.pc_host += %d;", bytes - s.moved);
}

// An absolute jump re-bases the stream on the target's bank.
void FastBackend::jump(Handler &h, const std::string &target)
{
	h.line("m68k_setpc(%s);", target.c_str());
	Stream(h).moved = 0;
}

void FastBackend::branch(Handler &h, const std::string &target)
{
	h.line("fast_branch(%s);", target.c_str());
	Stream(h).moved = 0;
}

// The 68020+ indexed modes: the pointer moves to the index word and
// m68k_ea_indexed_fast takes it and the full format's words; the words
// after them lie at offsets from the moved pointer.
EaOperand FastBackend::address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                               bool predecrement_cycles)
{
	if (h.level < 2 || !Indexed(mode))
		return Queue000Backend::address(h, mode, size, reg, name, predecrement_cycles);
	const EaOperand ea = Ea_OperandAt(h, mode, size, reg, name, predecrement_cycles, 0);
	FastState &s = Stream(h);
	if (s.word != 0)
		h.line("regs.pc_host += %d;", s.word);
	s.moved += s.word + 2;
	s.word = 0;
	s.next_fetch += 2;
	char call[96];
	snprintf(call, sizeof call, config_.ea_indexed, mode == Ad8r ? ("m68k_areg(" + reg + ")").c_str() : "fast_pc()");
	h.line("const uint32_t %s = %s;", name, call);
	return ea;
}

void FastBackend::control_target(Handler &h, int mode, const std::string &reg, const char *name)
{
	if (h.level < 2 || !Indexed(mode)) {
		Queue000Backend::control_target(h, mode, reg, name);
		return;
	}
	address(h, mode, OPERAND_SIZE_LONG, reg, name, false);
}

std::string FastBackend::read(Handler &, int size, const std::string &address)
{
	return Data(size == 0 ? "get_byte" : "get_word") + "(" + address + ")";
}

void FastBackend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("%s(%s, %s);", Data(size == 0 ? "put_byte" : "put_word").c_str(), address.c_str(), value.c_str());
}

void FastBackend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = %s(%s);", name, Data("get_long").c_str(), address.c_str());
}

void FastBackend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder, bool)
{
	h.count_long();
	h.line("%s(%s, %s);", Data("put_long").c_str(), address.c_str(), value.c_str());
}

void FastBackend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("const uint32_t %s = %s(%s);", name, Data("get_long").c_str(), address.c_str());
}

void FastBackend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	write_long(h, address, value, LongOrder::HighFirst, false);
}

std::string FastBackend::read_locked(Handler &h, int size, const std::string &address)
{
	return size == OPERAND_SIZE_LONG ? Data("get_long") + "(" + address + ")" : read(h, size, address);
}

void FastBackend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	if (size == OPERAND_SIZE_LONG)
		h.line("%s(%s, %s);", Data("put_long").c_str(), address.c_str(), value.c_str());
	else
		write(h, size, address, value);
}

std::string FastBackend::stream_word_at(Handler &h, int offset)
{
	return std::string(config_.word) + "(" + std::to_string(offset - Stream(h).moved) + ")";
}

void FastBackend::odd_target(Handler &h, const std::string &target, const OddTarget &how)
{
	if (!config_.dbcc_fault_at_target || how.pc_at_target == 0) {
		Backend::odd_target(h, target, how);
		return;
	}
	h.code.open("if (%s & 1)", target.c_str());
	h.line("fast_branch(%s);", target.c_str());
	h.exception("m68k_address_error_on_fetch(opcode, %s);", target.c_str());
	h.code.close();
}

std::vector<Backend::Table> FastBackend::tables() const
{
	return config_.tables.empty() ? Backend::tables() : config_.tables;
}

bool FastBackend::copied_in_table(const InstrForm &form, const Table &) const
{
	const std::vector<int> &copied = config_.copied_mnemonics;
	return std::find(copied.begin(), copied.end(), form.mnemonic) != copied.end();
}

std::string FastBackend::final_handler_name(const InstrForm &form, const std::string &name, unsigned levels,
                                            bool alone) const
{
	return config_.names ? config_.names(form, Hex4Of(form.opcode), levels, alone) : name;
}

namespace {

constexpr unsigned LEVELS_68000 = 1u << 0, LEVELS_68010 = 1u << 1, LEVELS_020_030 = (1u << 2) | (1u << 3);
constexpr unsigned LEVELS_68060 = 1u << 5;

bool Decimal(const InstrForm &form)
{
	return form.mnemonic == MN_ABCD || form.mnemonic == MN_SBCD || form.mnemonic == MN_NBCD;
}

// Bcc, BRA and BSR with displacement byte 0xFF, and TAS: the forms whose
// 68000/68010 handler is not a brief-format one.
bool ByteBranchOrTas(const InstrForm &form)
{
	return form.mnemonic == MN_TAS || ((form.mnemonic == MN_Bcc || form.mnemonic == MN_BSR) && (form.opcode & 0xFF) == 0xFF);
}

} // namespace

// handler_altfast_<opcode> is the handler the 68020/68030 tables use, or the
// only one of its opcode; the others say which tables they serve: _000 the
// 68000's own, _brief a 68000/68010 one with a brief-format index, _010 the
// 68000/68010 Bcc/BSR with byte 0xFF and TAS, _040 the 68040/68060 decimal
// operations.
FastConfig FastConfig_Fast()
{
	FastConfig c;
	c.restart_notes = true;
	return c;
}

FastConfig FastConfig_AlternateFast()
{
	FastConfig c;
	c.restart_notes = true;
	c.name = "altfast";
	c.matrix_modes = {1};
	for (int level = 0; level < 6; level++)
		c.tables.push_back({level, level == 5 ? 68060 : 68000 + 10 * level, level});
	for (int n = 1; n <= 4; n++)
		c.tables.push_back({0, 68000, 0, "_dup" + std::to_string(n), "dup" + std::to_string(n)});
	c.copied_mnemonics = {MN_CLR, MN_Scc, MN_RTE};
	c.dbcc_fault_at_target = true;
	c.positions_020 = true;
	c.names = [](const InstrForm &form, const std::string &hex, unsigned levels, bool alone) {
		const std::string base = "handler_altfast_" + hex;
		if (alone || (levels & LEVELS_020_030) != 0)
			return base;
		if (levels == LEVELS_68000)
			return base + "_000";
		if ((levels & ~(LEVELS_68000 | LEVELS_68010)) == 0)
			return base + (IndexedOperands(form) == 0 && ByteBranchOrTas(form) ? "_010" : "_brief");
		return base + "_040";
	};
	return c;
}

// handler_altindirect_<opcode> is a handler the 68060 table holds (the
// shared ones); handler_altindirect030_<opcode> the 68000-68030 decimal
// operations, handler_altindirect000_<opcode> a 68000/68010 variant and
// handler_altindirect68000_<opcode> one of the 68000 table alone.
FastConfig FastConfig_AlternateIndirect()
{
	FastConfig c;
	c.name = "altindirect";
	c.restart_notes = true;
	c.matrix_modes = {2};
	c.runtime_header = "cpu/gen/handler_runtime_altindirect.h";
	c.word = "altindirect_word";
	c.data_prefix = "x_";
	c.ea_indexed = "m68k_ea_indexed(%s, 0)";
	c.bitfield_get = "x_get_bitfield";
	c.bitfield_put = "x_put_bitfield";
	c.dbcc_fault_at_target = true;
	c.positions_020 = true;
	c.names = [](const InstrForm &form, const std::string &hex, unsigned levels, bool) {
		if ((levels & LEVELS_68060) != 0)
			return "handler_altindirect_" + hex;
		if (Decimal(form) && (levels & LEVELS_020_030) != 0)
			return "handler_altindirect030_" + hex;
		if (levels == LEVELS_68000)
			return "handler_altindirect68000_" + hex;
		return "handler_altindirect000_" + hex;
	};
	return c;
}
