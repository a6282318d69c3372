// The 68060 MMU back-end (see mmu060.h).
#include "cpu/gen/mmu060.h"

#include <algorithm>

#include "cpu/gen/ea.h"
#include "cpu/gen/mmu_counts.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

FastConfig Config(const MmuTableNames &names)
{
	FastConfig c;
	c.name = "mmu060";
	c.levels = {5};
	c.matrix_modes = {};
	c.runtime_header = "cpu/gen/handler_runtime_mmu060.h";
	c.word = names.stream_word;
	c.stream_long = names.stream_long;
	c.data_prefix = names.prefix;
	c.ea_indexed = "m68k_ea_indexed(%s, 0)";
	c.bitfield_get = "x_get_bitfield";
	c.bitfield_put = "x_put_bitfield";
	return c;
}

// What the sequencer keeps per handler besides the stream: the operand a
// read-modify-write reads and writes back, the registers recorded in the
// fix-up pairs (in pair order) and the exits that empty them.
// Each register has its pair, by the order the handler first names it;
// a path records a register once, before its first update there.
struct MmuState : FastState {
	bool rmw_read = false;
	std::string rmw_address;
	std::vector<std::string> pairs;   // the register of each pair
	std::vector<std::string> on_path; // the registers recorded on the path so far
	bool path_left = false;           // the path has left the handler
	struct Block {
		std::vector<std::string> before, first;
		bool first_left = false, has_first = false;
	};
	std::vector<Block> blocks;
	std::vector<size_t> exits; // indices into Handler::patch_points
};
MmuState &Mmu(Handler &h) { return static_cast<MmuState &>(*h.state); }



// The memory bit-field instructions that write the field back.
bool ModifiesField(const Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_BFCHG: case MN_BFCLR: case MN_BFSET: case MN_BFINS: return (h.form.opcode & 0x38) != 0;
	default: return false;
	}
}

const char *Unit(int size) { return size == OPERAND_SIZE_BYTE ? "byte" : size == OPERAND_SIZE_WORD ? "word" : "long"; }

// A data transfer of `size` in the handler's account (as Handler::read and
// write keep it), made by a routine of the MMU core.
void CountTransfer(Handler &h, int size, char step)
{
	h.count(size == OPERAND_SIZE_LONG ? 8 : 4);
	h.ledger.data_words += size == OPERAND_SIZE_LONG ? 2 : 1;
	h.steps += step;
}

} // namespace

Mmu060Backend::Mmu060Backend() : Cache040Backend(Config(MmuTableNames{})) {}

std::unique_ptr<SequencerState> Mmu060Backend::new_state(const InstrForm &) const
{
	return std::make_unique<MmuState>();
}

// The mnemonic and the count first, so a device or the debugger that looks
// during an access sees them. The count is the table's own, from the form.
void Mmu060Backend::begin(Handler &h, int mnemonic, int cycles)
{
	h.declared = cycles;
	declared_count(h, h.declared);
	h.line("current_mnemonic = %s;", Describe_MnemonicEnum(mnemonic).c_str());
	h.line("instr_base_cycles = %s;", h.declared_text().c_str());
}

// The count of the table of the handler's level (the 68060's here).
bool Mmu060Backend::declared_count(const Handler &h, int &count) const
{
	return MmuDeclaredCount(h.level, h.form, count);
}

// A family names its taken-branch exit; what it returns is the table's
// (the declared count where the table gives the exit none of its own).
void Mmu060Backend::exit_count(Handler &h, int) { Cache040Backend::exit_count(h, MmuTakenBranchCount(h.form)); }

// Each exit empties the fix-up pairs the handler used (filled in by
// finish, once every update is known), then returns its count.
void Mmu060Backend::leave(Handler &h)
{
	MmuState &s = Mmu(h);
	s.exits.push_back(h.patch_points.size());
	h.patch_point();
	FastBackend::leave(h);
	s.path_left = true;
}

void Mmu060Backend::finish(Handler &h)
{
	MmuState &s = Mmu(h);
	if (s.pairs.size() > 2)
		h.fail("more than two address registers to put back after a fault");
	if (s.pairs.empty())
		return;
	const std::string reset = s.pairs.size() == 1 ? "MmuRegisterFixup[0].reg = -1;"
	                                              : "MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;";
	for (size_t exit : s.exits)
		h.patch(h.patch_points[exit], reset);
}

std::string Mmu060Backend::read(Handler &h, int size, const std::string &address)
{
	return Data(size == OPERAND_SIZE_BYTE ? "get_byte" : "get_word") + (Mmu(h).rmw_read ? "_rmw(" : "(") + address +
	       ")";
}

void Mmu060Backend::write(Handler &h, int size, const std::string &address, const std::string &value)
{
	const char *rmw = address == Mmu(h).rmw_address ? "_rmw" : "";
	h.line("%s%s(%s, %s);", Data(size == OPERAND_SIZE_BYTE ? "put_byte" : "put_word").c_str(), rmw, address.c_str(),
	       value.c_str());
}

void Mmu060Backend::read_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("uint32_t %s = %s%s(%s);", name, Data("get_long").c_str(), Mmu(h).rmw_read ? "_rmw" : "", address.c_str());
}

void Mmu060Backend::write_long(Handler &h, const std::string &address, const std::string &value, LongOrder, bool)
{
	h.count_long();
	const char *rmw = address == Mmu(h).rmw_address ? "_rmw" : "";
	h.line("%s%s(%s, %s);", Data("put_long").c_str(), rmw, address.c_str(), value.c_str());
}

// The operand an instruction reads and writes back: both accesses carry
// the read-modify-write mark.
void Mmu060Backend::read_modify(Handler &h, const EaOperand &ea, const char *name)
{
	MmuState &s = Mmu(h);
	s.rmw_read = true;
	Ea_Read(h, ea, name);
	s.rmw_read = false;
	s.rmw_address = ea.address;
	Ea_Update(h, ea);
}

void Mmu060Backend::read_stack_long(Handler &h, const char *name, const std::string &address)
{
	h.count_long();
	h.line("const uint32_t %s = %s(%s);", name, Data("get_long").c_str(), address.c_str());
}

void Mmu060Backend::write_stack_long(Handler &h, const std::string &address, const std::string &value)
{
	h.count_long();
	h.line("%s(%s, %s);", Data("put_long").c_str(), address.c_str(), value.c_str());
}

// The locked cycles of TAS, CAS and CAS2 through the MMU core, which marks
// a fault taken during them as locked.
std::string Mmu060Backend::read_locked(Handler &, int size, const std::string &address)
{
	return "mmu_get_locked(" + address + ", " + std::to_string(size) + ")";
}

void Mmu060Backend::write_locked(Handler &h, int size, const std::string &address, const std::string &value)
{
	h.line("mmu060_put_locked(%s, %s, %d);", address.c_str(), value.c_str(), size);
}

void Mmu060Backend::probe_locked_write(Handler &h, int size, const std::string &address)
{
	h.line("mmu060_probe_locked_write(%s, %d);", address.c_str(), size);
}

const char *Mmu060Backend::bitfield_get(Handler &h) { return ModifiesField(h) ? "mmu_get_bitfield_rmw" : "x_get_bitfield"; }
const char *Mmu060Backend::bitfield_put(Handler &h) { return ModifiesField(h) ? "mmu_put_bitfield_rmw" : "x_put_bitfield"; }

// An address-register update: the register and its value are recorded in
// the next fix-up pair first, unless the instruction recorded that register
// already (the pair then holds the value to go back to).
void Mmu060Backend::register_update(Handler &h, const std::string &statement)
{
	static const std::string AREG = "m68k_areg(";
	if (statement.compare(0, AREG.size(), AREG) == 0) {
		const size_t close = statement.find(')', AREG.size());
		const std::string reg = statement.substr(AREG.size(), close - AREG.size());
		MmuState &s = Mmu(h);
		if (std::find(s.on_path.begin(), s.on_path.end(), reg) == s.on_path.end()) {
			auto pair = std::find(s.pairs.begin(), s.pairs.end(), reg);
			if (pair == s.pairs.end())
				pair = s.pairs.insert(s.pairs.end(), reg);
			h.line("mmu060_fixup_record(%d, %s);", static_cast<int>(pair - s.pairs.begin()), reg.c_str());
			s.on_path.push_back(reg);
		}
	}
	h.line("%s", statement.c_str());
}

// The registers recorded on the path follow the blocks: each branch starts
// from what the path held where the block opened, and after it the path
// holds what every branch that goes on recorded.
void Mmu060Backend::settle(Handler &h, HandlerCode::Boundary boundary)
{
	MmuState &s = Mmu(h);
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

std::string Mmu060Backend::peek_word(Handler &h, const char *name)
{
	h.line("const uint32_t %s = %s;", name, stream_word(h).c_str());
	return name;
}

// MOVES through the privilege and space of SFC (reads) and DFC (writes).
void Mmu060Backend::moves_read(Handler &h, int size, const std::string &address, const char *name)
{
	CountTransfer(h, size, 'r');
	h.line("const uint32_t %s = mmu_moves_get_%s(%s);", name, Unit(size), address.c_str());
}

void Mmu060Backend::moves_write(Handler &h, int size, const std::string &address, const std::string &value)
{
	CountTransfer(h, size, 'w');
	h.line("mmu_moves_put_%s(%s, %s);", Unit(size), address.c_str(), value.c_str());
}

// MOVE16 moves its line through the MMU core, a fault reported for the line.
void Mmu060Backend::move16_line(Handler &h, const char *from, const char *to)
{
	h.line("uint32_t line[4];");
	h.line("mmu_move16_read_line(%s, line, true, MMU_SIZE_LINE);", from);
	h.line("mmu_move16_write_line(%s, line, true, MMU_SIZE_LINE);", to);
}
