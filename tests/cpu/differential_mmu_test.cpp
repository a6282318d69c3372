// The 68030, 68040 and 68060 MMU tables against the fast table of their
// model, their reference: every row, for several opcodes of the row, the
// pseudo-random instruction states of the differential tests
// (differential_states.h) on the vector runner's plain-RAM machine, the MMU
// table translating through page tables of 4 KB pages that give each space
// its own physical pages, the fast table on what the instruction's own space
// shows. Time is not compared.
//
// The spaces: every logical address L of a space reaches the physical
// address L XOR K (the low 24 bits; memory repeats every 16 MB), a K of its
// own for each space, none of them 0:
//   68030 (function code lookup): user data, user program, supervisor
//   data, supervisor program each their own K;
//   68040/68060: the user root table one K (data and program), the
//   supervisor root table another, and the supervisor's program space
//   transparent through ITT0 (its K is 0, the only one that is).
// Every physical page holds random words of its own, so each space shows
// other contents at the same logical address: a supervisor instruction's
// data comes from the supervisor-data copy, its words from the
// supervisor-program copy, a user instruction's from the user copies, and
// its exception's frame goes to the supervisor-data copy. A supervisor's
// MOVES reads in SFC's space and writes in DFC's: SFC and DFC name the
// user's and the supervisor's data spaces, which translate apart, the
// states taking SFC user, DFC supervisor and the reverse in turn, so that a
// MOVES made in the other register's space or in the instruction's own
// fails either way (a MOVES that reads its address from memory has both at
// the supervisor's data space, where it reads that pointer). The fast table
// runs on the view of the space of the state's data, a MOVES's SFC or DFC.
// An access made in another space than the instruction's, or past the
// translation, reads other bytes and writes elsewhere: the registers or the
// memory differ.
//
// Both must leave the same registers, stacks, SR and PC, stop the CPU alike
// and leave the same value in every physical word either one wrote (the
// fast table's words carried to the physical address of the space that
// writes them). PLPA gives the physical address in An, in DFC's space. Not
// compared: a DBcc to an odd target (the MMU tables fault with PC at the
// target, as the cache tables do), a state whose instruction wrote into the page
// tables, and on the 68030 what the one-to-one differential
// (differential020_test.cpp) excuses too: an address error's frame, the MMU
// instructions, RTE of a frame the table refuses.
//
// Then the faults: of each state that writes data, the page of its lowest
// data word made write-protected, then not present, in its space's tables
// alone. The instruction must take the access fault with the fault address
// on that page, in its data space, its direction as the chip makes it:
// - write-protected: at the write; a locked read-modify-write (TAS, CAS,
//   CAS2) of the 68030 at its read, which the 68030 translates as a write;
// - not present: at the first access of the page: the read, where the
//   instruction reads its operand before writing it back;
// - the 68060 marks each access of a read-modify-write operand (FSLW RW
//   11), and no other.
//
// One test per model and opcode line: --gtest_filter='*DifferentialMmu*68060Line5*'.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/handlertable.h"
#include "cpu/mnemonics.h"
#include "differential_states.h"
#include "mmu030_handlers.h"
#include "mmu040_handlers.h"
#include "mmu060_handlers.h"
#include "table_rows.h"
#include "vectorrun.h"

namespace {

using namespace differential;

constexpr uint32_t TABLES = HANDLERS + 0x1000, TABLES_END = TABLES + 0x8800; // physical
constexpr uint32_t PAGE = 0x1000;
constexpr uint32_t RESIDENT_PAGE = 0x01, RESIDENT_TABLE = 0x02, WRITE_PROTECT = 0x04, USED = 0x08, MODIFIED = 0x10;
constexpr uint32_t USER_DATA = 1, USER_PROGRAM = 2, SUPER_DATA = 5, SUPER_PROGRAM = 6;
constexpr uint16_t SR_M_BIT = 0x1000;

struct Model {
	uint32_t model;
	int level;
	const OpcodeTableEntry *table;
	uint32_t k[8]; // by function code: the XOR that takes a logical address of the space to its physical one
	uint32_t moves[3][2]; // SFC and DFC: the states take the first two pairs in turn, a memory-indirect MOVES the third
};
const Model MODELS[] = {
	{68030, CPU_LEVEL_68030, handler_table_mmu030_68030, {0, 0x400000, 0x800000, 0, 0, 0x100000, 0x200000, 0},
	 {{USER_DATA, SUPER_DATA}, {SUPER_DATA, USER_DATA}, {SUPER_DATA, SUPER_DATA}}},
	{68040, CPU_LEVEL_68040, handler_table_mmu040_68040, {0, 0x400000, 0x400000, 0, 0, 0x100000, 0, 0},
	 {{USER_DATA, SUPER_DATA}, {SUPER_DATA, USER_DATA}, {SUPER_DATA, SUPER_DATA}}},
	{68060, CPU_LEVEL_68060, handler_table_mmu060_68060, {0, 0x400000, 0x400000, 0, 0, 0x100000, 0, 0},
	 {{USER_DATA, SUPER_DATA}, {SUPER_DATA, USER_DATA}, {SUPER_DATA, SUPER_DATA}}},
};

uint32_t Physical(const Model &m, uint32_t fc, uint32_t logical) { return (logical ^ m.k[fc]) & 0xFFFFFF; }
uint32_t DataFc(const State &st) { return (st.test.initial.sr & SR_S) ? SUPER_DATA : USER_DATA; }
uint32_t ProgramFc(const State &st) { return (st.test.initial.sr & SR_S) ? SUPER_PROGRAM : USER_PROGRAM; }
uint32_t Sfc(const Model &m, int setting) { return m.moves[setting][0]; }
uint32_t Dfc(const Model &m, int setting) { return m.moves[setting][1]; }

bool Moves(const State &st) { return table_rows::Decoded()[st.words[0]].mnemonic == MN_MOVES; }

// The setting of SFC and DFC for the state: the first two in turn, by
// `turn`; the third, the supervisor's data space, for a MOVES that reads its
// address from memory (the full extension word's memory-indirect forms):
// that pointer comes from the supervisor's data space, the operand from
// SFC's or DFC's, and the fast table's one memory cannot show both.
int SettingOf(const State &st, size_t turn)
{
	const uint16_t index = st.words[2];
	if (Moves(st) && ((st.words[0] >> 3) & 7) == 6 && (index & 0x100) && (index & 7))
		return 2;
	return static_cast<int>(turn & 1);
}

// The space of the state's data: a supervisor's MOVES reads in SFC's and
// writes in DFC's (bit 11 of its extension word), all else the mode's data
// space. (A user's MOVES takes the privilege violation.)
uint32_t AccessFc(const Model &m, const State &st, int setting)
{
	if (!(st.test.initial.sr & SR_S) || !Moves(st))
		return DataFc(st);
	return (st.words[1] & 0x800) ? Dfc(m, setting) : Sfc(m, setting);
}

// The 68030's tables (function code lookup, then 1 MB and 4 KB levels):
// the table of the function codes, one 16-entry table of each space, and
// one table of 256 pages for each physical megabyte, which the spaces share.
constexpr uint32_t FC_TABLE = TABLES, A_TABLES = TABLES + 0x100, B_TABLES = TABLES + 0x400;
constexpr uint32_t TC_030 = 0x81C84800; // E, FCL, PS 12, IS 8, TIA 4, TIB 8
// The 68040/68060's: a root, a pointer and 64 page tables for each privilege.
constexpr uint32_t ROOT_SUPER = TABLES, ROOT_USER = TABLES + 0x4400;
constexpr uint32_t TC_4K = 0x8000;
constexpr uint32_t ITT0_SUPER_ALL = 0x00FFA000; // every address, supervisor only

int ATableSlot(uint32_t fc) { return fc == USER_DATA ? 0 : fc == USER_PROGRAM ? 1 : fc == SUPER_PROGRAM ? 3 : 2; }

// The descriptor that maps the logical page of `logical` in the space of `fc`.
uint32_t PageDescriptorAddress(const Model &m, uint32_t fc, uint32_t logical)
{
	if (m.model == 68030)
		return B_TABLES + 4 * (Physical(m, fc, logical) >> 12);
	const uint32_t root = (fc & 4) ? ROOT_SUPER : ROOT_USER;
	return root + 0x400 + 4 * ((logical >> 12) & 0xFFF);
}

// Random physical memory with the vector table at the start of every
// space's view and the page tables at TABLES.
std::vector<uint8_t> BuildPhysical(const Model &m)
{
	std::vector<uint8_t> b(ATARI_MEMORY_SIZE);
	Random r(SEED ^ 0x5BACE5ull ^ m.model);
	for (size_t i = 0; i < b.size(); i += 2)
		Memory_StoreBE16(&b[i], r.Next());
	for (uint32_t fc = 0; fc < 8; fc++)
		for (uint32_t n = 0; n < 256; n++)
			Memory_StoreBE32(&b[m.k[fc] + 4 * n], HANDLERS + 8 * n);
	if (m.model == 68030) {
		for (uint32_t fc = 0; fc < 8; fc++)
			Memory_StoreBE32(&b[FC_TABLE + 4 * fc], (A_TABLES + 0x40 * ATableSlot(fc)) | USED | RESIDENT_TABLE);
		for (uint32_t fc : {USER_DATA, USER_PROGRAM, SUPER_DATA, SUPER_PROGRAM})
			for (uint32_t j = 0; j < 16; j++)
				Memory_StoreBE32(&b[A_TABLES + 0x40 * ATableSlot(fc) + 4 * j],
				                 (B_TABLES + 0x400 * (j ^ (m.k[fc] >> 20))) | USED | RESIDENT_TABLE);
		for (uint32_t page = 0; page < 4096; page++)
			Memory_StoreBE32(&b[B_TABLES + 4 * page], (page << 12) | MODIFIED | USED | RESIDENT_PAGE);
		return b;
	}
	for (uint32_t fc : {USER_DATA, SUPER_DATA}) {
		const uint32_t root = (fc & 4) ? ROOT_SUPER : ROOT_USER, pointers = root + 0x200, pages = root + 0x400;
		for (uint32_t i = 0; i < 128; i++) {
			Memory_StoreBE32(&b[root + 4 * i], pointers | USED | RESIDENT_TABLE);
			Memory_StoreBE32(&b[pointers + 4 * i], (pages + 256 * (i & 63)) | USED | RESIDENT_TABLE);
		}
		for (uint32_t page = 0; page < 4096; page++)
			Memory_StoreBE32(&b[pages + 4 * page], Physical(m, fc, page << 12) | MODIFIED | USED | RESIDENT_PAGE);
	}
	return b;
}

VectorTranslation Translation(const Model &m, int setting)
{
	VectorTranslation t;
	if (m.model == 68030) {
		t.crp030 = t.srp030 = 0x7FFF000200000000ull | FC_TABLE;
		t.tc030 = TC_030;
	} else {
		t.urp = ROOT_USER;
		t.srp = ROOT_SUPER;
		t.tc = TC_4K;
		t.itt0 = ITT0_SUPER_ALL;
	}
	t.sfc = Sfc(m, setting);
	t.dfc = Dfc(m, setting);
	return t;
}

// Physical memory and what the space of `fc` shows of it.
struct Memories {
	std::vector<uint8_t> physical, view[8];
};
const Memories &MemoriesOf(const Model &m)
{
	static std::map<uint32_t, Memories> all;
	Memories &mem = all[m.model];
	if (mem.physical.empty()) {
		mem.physical = BuildPhysical(m);
		for (uint32_t fc : {USER_DATA, SUPER_DATA}) { // MOVES's spaces too
			mem.view[fc].resize(ATARI_MEMORY_SIZE);
			for (uint32_t a = 0; a < ATARI_MEMORY_SIZE; a++)
				mem.view[fc][a] = mem.physical[a ^ m.k[fc]];
		}
	}
	return mem;
}

// The state for the MMU table: its words in the physical pages of its
// program space and of the space of its data (the runner also stores the
// first two at the logical address, as physical), and `extra` words besides.
State Placed(const Model &m, const State &st, uint32_t space, const std::vector<VectorRamWord> &extra = {})
{
	State placed = st;
	std::vector<VectorRamWord> &ram = placed.test.initial.ram;
	ram.clear();
	const uint32_t code = st.test.initial.pc - 4;
	for (uint32_t fc : {ProgramFc(st), space})
		for (int i = 0; i <= WORDS_AFTER_OPCODE; i++)
			ram.push_back({Physical(m, fc, code + 2u * static_cast<uint32_t>(i)), st.words[i]});
	ram.insert(ram.end(), extra.begin(), extra.end());
	return placed;
}

// The state for the fast table: what the space of its data shows of the
// MMU table's physical memory, the words placed for the other spaces
// included where they show through.
State Viewed(const Model &m, const State &st, const State &placed, uint32_t space)
{
	State viewed = st;
	const uint32_t code = (st.test.initial.pc - 4) & 0xFFFFFF;
	std::vector<VectorRamWord> shown;
	for (const VectorRamWord &w : placed.test.initial.ram)
		shown.push_back({Physical(m, space, w.address), w.value});
	for (uint32_t i = 0; i < 2; i++)
		shown.push_back({Physical(m, space, code + 2 * i), st.words[i]});
	for (const VectorRamWord &w : shown)
		if (w.address - code >= 2u * (1 + WORDS_AFTER_OPCODE))
			viewed.test.initial.ram.push_back(w);
	return viewed;
}

// Whether the state's words land on the page tables or a vector table of
// some space: such states are left out.
bool Collides(const Model &m, const State &placed)
{
	for (const VectorRamWord &w : placed.test.initial.ram) {
		if (w.address >= TABLES && w.address < TABLES_END)
			return true;
		for (uint32_t k : m.k)
			if (w.address - k < 0x400)
				return true;
	}
	return false;
}

// A physical word before the MMU table's run.
uint16_t PhysicalBefore(const Memories &mem, const State &placed, uint32_t address)
{
	const uint32_t code = (placed.test.initial.pc - 4) & 0xFFFFFF;
	if (address == code || address == code + 2)
		return placed.words[(address - code) / 2];
	for (auto w = placed.test.initial.ram.rbegin(); w != placed.test.initial.ram.rend(); ++w)
		if (w->address == address)
			return w->value;
	return static_cast<uint16_t>(Memory_LoadBE16(&mem.physical[address]));
}

uint16_t PhysicalAfter(const Memories &mem, const State &placed, const VectorOutcome &o, uint32_t address)
{
	for (const VectorRamWord &w : o.written)
		if (w.address == address)
			return w.value;
	return PhysicalBefore(mem, placed, address);
}

// The frame of a user instruction's exception: where the supervisor stack
// pointer moved down, [low, high) in the 24-bit space; empty (0, 0) for
// a supervisor instruction or none.
std::pair<uint32_t, uint32_t> UserFrame(const State &st, const VectorOutcome &fast)
{
	// (The 68060, which has no master stack, starts from the one SR's M bit names.)
	if (!(st.test.initial.sr & SR_S))
		for (uint32_t after : {fast.ssp, fast.msp})
			for (uint32_t before : {st.test.initial.ssp, st.test.initial.msp})
				if (before != after && before - after <= 0x100)
					return {after & 0xFFFFFF, (after & 0xFFFFFF) + (before - after)};
	return {0, 0};
}

bool InFrame(std::pair<uint32_t, uint32_t> frame, uint32_t address)
{
	return ((address - frame.first) & 0xFFFFFF) < frame.second - frame.first;
}

// Whether a logical word the fast table wrote holds bytes of a user
// instruction's frame (an odd stack's words reach a byte below and above).
bool InUserFrame(const State &st, const VectorOutcome &fast, uint32_t address)
{
	const auto frame = UserFrame(st, fast);
	return InFrame(frame, address) || InFrame(frame, address + 1);
}

// The bytes the fast table wrote, carried to the physical addresses of the
// space that wrote them: a user instruction's frame to the supervisor's
// data space (its bytes only: the rest of its words is what the user's
// view held there), all else to the space of the instruction's data.
std::map<uint32_t, uint8_t> FastPhysicalWrites(const Model &m, const State &st, const VectorOutcome &fast,
                                               uint32_t space)
{
	const auto frame = UserFrame(st, fast);
	std::map<uint32_t, uint8_t> writes;
	for (const VectorRamWord &w : fast.written)
		for (uint32_t b = 0; b < 2; b++) {
			const uint32_t address = w.address + b;
			const uint8_t value = static_cast<uint8_t>(b ? w.value : w.value >> 8);
			if (InFrame(frame, address))
				writes[Physical(m, SUPER_DATA, address)] = value;
			else if (!InUserFrame(st, fast, w.address))
				writes[Physical(m, space, address)] = value;
		}
	return writes;
}

// The differences in memory: every physical word either run wrote.
std::string MemoryDifferences(const Model &m, const State &st, const State &placed, const VectorOutcome &tested,
                              const VectorOutcome &fast, uint32_t space)
{
	const Memories &mem = MemoriesOf(m);
	const std::map<uint32_t, uint8_t> expected = FastPhysicalWrites(m, st, fast, space);
	std::vector<uint32_t> addresses;
	for (const VectorRamWord &w : tested.written)
		addresses.push_back(w.address);
	for (const auto &[address, value] : expected)
		addresses.push_back(address & ~1u);
	std::sort(addresses.begin(), addresses.end());
	addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
	std::string text;
	for (uint32_t address : addresses) {
		const uint16_t got = PhysicalAfter(mem, placed, tested, address);
		uint16_t want = PhysicalBefore(mem, placed, address);
		for (uint32_t b = 0; b < 2; b++) {
			const auto e = expected.find(address + b);
			if (e != expected.end())
				want = static_cast<uint16_t>(b ? (want & 0xFF00) | e->second : (want & 0xFF) | e->second << 8);
		}
		if (got != want) {
			char line[120];
			snprintf(line, sizeof(line), "    physical word $%06X $%04X on the MMU table, $%04X from the fast one\n",
			         address, got, want);
			text += line;
		}
	}
	return text;
}

bool WroteTheTables(const Model &m, const State &st, const VectorOutcome &tested, const VectorOutcome &fast,
                    uint32_t space)
{
	for (const VectorRamWord &w : tested.written)
		if (w.address >= TABLES && w.address < TABLES_END)
			return true;
	for (const auto &[address, value] : FastPhysicalWrites(m, st, fast, space))
		if (address >= TABLES && address < TABLES_END)
			return true;
	return false;
}

// PLPA's An the physical address of the fast table's An in DFC's space,
// all else alike.
bool PlpaMapped(const Model &m, const State &st, VectorOutcome tested, const VectorOutcome &fast, uint32_t dfc)
{
	const uint16_t opcode = st.words[0];
	if ((opcode & 0xFFB8) != 0xF588)
		return false;
	const int reg = opcode & 7;
	uint32_t &an = reg == 7 ? tested.ssp : tested.a[reg];
	const uint32_t fast_an = reg == 7 ? fast.ssp : fast.a[reg];
	if (an != Physical(m, dfc, fast_an))
		return false;
	an = fast_an;
	return Differences(tested, fast, st, "MMU").empty();
}

// What the 68030 table's one-to-one differential leaves out too.
bool Excused030(const State &st, const VectorOutcome &tested)
{
	return tested.address_error || (st.row >= 0xF000 && st.row <= 0xF03F) ||
	       (st.row == 0x4E73 && tested.pc == HANDLERS + 8 * 14);
}

std::vector<State> StatesOfLine(const Model &m, uint32_t line)
{
	std::vector<State> states;
	for (const OpcodeTableEntry &row : table_rows::Rows(m.table, line << 12, (line << 12) | 0xFFF))
		AddStates(row.opcode, m.level, states);
	return states;
}

// Runs each state with its setting of SFC and DFC, on physical memory
// (`views` empty) or on the view of the space views[i].
std::vector<VectorOutcome> RunSettings(const Model &m, VectorFamily family, const std::vector<State> &states,
                                       const std::vector<int> &settings, const std::vector<uint32_t> &views = {})
{
	const Memories &mem = MemoriesOf(m);
	std::map<std::pair<int, uint32_t>, std::vector<size_t>> groups;
	for (size_t i = 0; i < states.size(); i++)
		groups[{settings[i], views.empty() ? 0 : views[i]}].push_back(i);
	std::vector<VectorOutcome> outcomes(states.size());
	for (const auto &[group, members] : groups) {
		std::vector<State> part;
		for (size_t i : members)
			part.push_back(states[i]);
		const std::vector<uint8_t> &memory = views.empty() ? mem.physical : mem.view[group.second];
		const std::vector<VectorOutcome> done =
			RunAll(handler_table_matrix, family, m.model, part, memory, Translation(m, group.first));
		for (size_t j = 0; j < members.size(); j++)
			outcomes[members[j]] = done[j];
	}
	return outcomes;
}

// The runs of a line's states in one privilege, each with its setting of
// SFC and DFC: the MMU table's, and the fast table's on the view of the
// space of the state's data.
struct Runs {
	std::vector<State> states, placed, viewed;
	std::vector<int> setting;
	std::vector<uint32_t> space;
	std::vector<VectorOutcome> tested, fast;
};
Runs RunSpaces(const Model &m, const std::vector<State> &all, bool supervisor)
{
	Runs r;
	for (const State &st : all) {
		const int setting = SettingOf(st, r.states.size());
		const uint32_t space = AccessFc(m, st, setting);
		if (((st.test.initial.sr & SR_S) != 0) == supervisor && !Collides(m, Placed(m, st, space))) {
			r.states.push_back(st);
			r.setting.push_back(setting);
			r.space.push_back(space);
			r.placed.push_back(Placed(m, st, space));
			r.viewed.push_back(Viewed(m, st, r.placed.back(), space));
		}
	}
	r.tested = RunSettings(m, VectorFamily::Mmu, r.placed, r.setting);
	r.fast = RunSettings(m, VectorFamily::Fast, r.viewed, r.setting, r.space);
	return r;
}

// The differences of one state, empty when alike or left out (`left_out`
// then counts it).
std::string Compare(const Model &m, const Runs &r, size_t i, int &left_out)
{
	const State &st = r.states[i];
	VectorOutcome tested = r.tested[i], fast = r.fast[i];
	const std::string memory = MemoryDifferences(m, st, r.placed[i], tested, fast, r.space[i]);
	tested.written.clear();
	fast.written.clear();
	const std::string registers = Differences(tested, fast, st, "MMU");
	if (registers.empty() && memory.empty())
		return "";
	if (memory.empty() && PlpaMapped(m, st, tested, fast, Dfc(m, r.setting[i])))
		return "";
	if (OddDbccTargetFault(st, tested) || WroteTheTables(m, st, r.tested[i], r.fast[i], r.space[i]) ||
	    (m.model == 68030 && Excused030(st, tested))) {
		left_out++;
		return "";
	}
	return registers + memory;
}

class DifferentialMmu : public testing::TestWithParam<std::tuple<int, int>> {
protected:
	const Model &model() const { return MODELS[std::get<0>(GetParam())]; }
	uint32_t line() const { return static_cast<uint32_t>(std::get<1>(GetParam())); }
};

TEST_P(DifferentialMmu, TheTableMatchesTheFastOneThroughSpacesOfTheirOwn)
{
	const Model &m = model();
	const std::vector<State> states = StatesOfLine(m, line());
	if (states.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line() << ": the table has no rows there";
	printf("[   NOTE   ] line %X: %zu states\n", line(), states.size());
	Mismatches mismatches;
	int left_out = 0;
	for (bool supervisor : {true, false}) {
		const Runs r = RunSpaces(m, states, supervisor);
		for (size_t i = 0; i < r.states.size(); i++) {
			const std::string diff = Compare(m, r, i, left_out);
			if (!diff.empty())
				mismatches.Add(r.states[i], diff);
		}
	}
	if (left_out != 0)
		RecordProperty("not_compared", std::to_string(left_out) +
		                                   " states: DBcc to an odd target, writing into the page tables, or on "
		                                   "the 68030 an address error, an MMU instruction, RTE's format error");
	EXPECT_EQ(mismatches.count, 0) << "of " << states.size() << " states; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

// The faults

bool MemoryMode(uint32_t mode) { return mode >= Aind && mode <= absl; }

// Instructions that read their memory operand and write it back.
bool ReadModifyWrite(uint16_t opcode)
{
	const DecodedInstruction &d = table_rows::Decoded()[opcode];
	switch (d.mnemonic) {
	case MN_OR: case MN_AND: case MN_EOR: case MN_SUB: case MN_ADD: case MN_BCHG: case MN_BCLR: case MN_BSET:
	case MN_CAS: case MN_BFCHG: case MN_BFCLR: case MN_BFSET: case MN_BFINS:
		return MemoryMode(d.dst_mode);
	case MN_NEG: case MN_NEGX: case MN_NOT: case MN_NBCD: case MN_TAS: case MN_ASRW: case MN_ASLW: case MN_LSRW:
	case MN_LSLW: case MN_ROLW: case MN_RORW: case MN_ROXLW: case MN_ROXRW: // the one operand
		return MemoryMode(d.dst_mode) || MemoryMode(d.src_mode);
	case MN_ADDX: case MN_SUBX: case MN_ABCD: case MN_SBCD: return d.dst_mode == Apdi;
	default: return false;
	}
}

// ADDX, SUBX, ABCD and SBCD with -(An): whether the source operand, read
// first and plainly, lies on `page` too.
bool SourceOnPage(const State &st, uint32_t page)
{
	const uint16_t opcode = st.words[0];
	const DecodedInstruction &d = table_rows::Decoded()[opcode];
	if (!(d.mnemonic == MN_ADDX || d.mnemonic == MN_SUBX || d.mnemonic == MN_ABCD || d.mnemonic == MN_SBCD) ||
	    d.dst_mode != Apdi)
		return false;
	const VectorState &s = st.test.initial;
	const int reg = opcode & 7;
	const uint32_t an = reg < 7 ? s.a[reg] : (s.sr & SR_S) ? ((s.sr & SR_M_BIT) ? s.msp : s.ssp) : s.usp;
	const uint32_t step = d.size == OPERAND_SIZE_BYTE ? (reg == 7 ? 2 : 1) : d.size == OPERAND_SIZE_WORD ? 2 : 4;
	return ((an - step) & 0xFFFFFF & ~(PAGE - 1)) == page;
}

bool Locked(uint16_t opcode)
{
	const int mnemonic = table_rows::Decoded()[opcode].mnemonic;
	return mnemonic == MN_TAS || mnemonic == MN_CAS || mnemonic == MN_CAS2;
}

// The access fault's frame as the chip lays it out.
struct FaultFrame {
	bool found = false;
	uint32_t address = 0, fc = 0;
	bool read = false, rmw_mark = false; // rmw_mark: the 68030's RM, the 68040's LK, the 68060's RW 11
	bool locked = false;                 // the 68060's LK
	std::string text;
};

FaultFrame ReadFrame(const Model &m, const Memories &mem, const State &placed, const VectorOutcome &o)
{
	FaultFrame f;
	const bool master = m.model != 68060 && (o.sr & SR_M_BIT);
	const uint32_t sp = master ? o.msp : o.ssp;
	auto byte = [&](uint32_t offset) {
		const uint32_t a = Physical(m, SUPER_DATA, sp + offset);
		const uint16_t w = PhysicalAfter(mem, placed, o, a & ~1u);
		return (a & 1) ? w & 0xFF : w >> 8;
	};
	auto word = [&](uint32_t offset) { return static_cast<uint16_t>(byte(offset) << 8 | byte(offset + 1)); };
	auto lng = [&](uint32_t offset) { return static_cast<uint32_t>(word(offset)) << 16 | word(offset + 2); };
	const uint32_t format = word(6) >> 12;
	char text[120];
	if (m.model == 68030 && (format == 0xA || format == 0xB)) {
		const uint16_t ssw = word(10);
		f.address = lng(16);
		f.fc = ssw & 7;
		f.read = ssw & 0x40;
		f.rmw_mark = ssw & 0x80;
		f.found = (ssw & 0x100) != 0; // DF: a data cycle's fault
		snprintf(text, sizeof(text), "format $%X, SSW $%04X, fault address $%08X", format, ssw, f.address);
	} else if (m.model == 68040 && format == 7) {
		const uint16_t ssw = word(12);
		f.address = lng(20);
		f.fc = ssw & 7;
		f.read = ssw & 0x100;
		f.rmw_mark = ssw & 0x200;
		f.found = true;
		snprintf(text, sizeof(text), "format 7, SSW $%04X, fault address $%08X", ssw, f.address);
	} else if (m.model == 68060 && format == 4) {
		const uint32_t fslw = lng(12);
		f.address = lng(8);
		f.fc = (fslw >> 16) & 7;
		f.read = ((fslw >> 23) & 3) == 2;
		f.rmw_mark = ((fslw >> 23) & 3) == 3;
		f.locked = fslw & 0x02000000;
		f.found = true;
		snprintf(text, sizeof(text), "format 4, FSLW $%08X, fault address $%08X", fslw, f.address);
	} else {
		snprintf(text, sizeof(text), "format $%X at the supervisor stack $%08X", format, sp);
	}
	f.text = text;
	return f;
}

// A state's lowest data word the fast table wrote, its page then made
// write-protected or not present.
struct Target {
	bool found = false;
	uint32_t page = 0;
};
Target TargetOf(const Model &m, const State &st, const VectorOutcome &fast, uint32_t space)
{
	Target t;
	for (const VectorRamWord &w : fast.written)
		if (!InUserFrame(st, fast, w.address)) {
			t.found = true;
			t.page = w.address & ~(PAGE - 1);
			break;
		}
	// The pages the exception reads and writes stay as they are: the
	// vector table's and the supervisor stack's (a 68030 table of pages
	// serves every space: the physical page counts).
	// So do the instruction's own words in its program space.
	const uint32_t physical = Physical(m, space, t.page) & ~(PAGE - 1);
	for (uint32_t sp : {st.test.initial.ssp, st.test.initial.msp, 0x61u})
		for (uint32_t below : {1u, 0x60u})
			if ((Physical(m, SUPER_DATA, sp - below) & ~(PAGE - 1)) == physical)
				t.found = false;
	const uint32_t code = st.test.initial.pc - 4;
	for (uint32_t offset : {0u, 2u * WORDS_AFTER_OPCODE})
		if ((Physical(m, ProgramFc(st), code + offset) & ~(PAGE - 1)) == physical)
			t.found = false;
	return t;
}

TEST_P(DifferentialMmu, FaultsOnProtectedAndAbsentPagesAsTheChipTakesThem)
{
	const Model &m = model();
	const std::vector<State> states = StatesOfLine(m, line());
	if (states.empty())
		GTEST_SKIP() << "line " << std::hex << std::uppercase << line() << ": the table has no rows there";
	const Memories &mem = MemoriesOf(m);
	Mismatches mismatches;
	int checked = 0;
	for (bool supervisor : {true, false}) {
		const Runs clean = RunSpaces(m, states, supervisor);
		for (bool protect : {true, false}) {
			std::vector<State> faulty;
			std::vector<size_t> index;
			std::vector<uint32_t> pages;
			std::vector<int> settings;
			int left_out = 0;
			for (size_t i = 0; i < clean.states.size(); i++) {
				const State &st = clean.states[i];
				const uint32_t space = clean.space[i];
				const Target t = TargetOf(m, st, clean.fast[i], space);
				if (!t.found || !Compare(m, clean, i, left_out).empty() || left_out != 0) {
					left_out = 0;
					continue;
				}
				const uint32_t at = PageDescriptorAddress(m, space, t.page);
				const uint32_t descriptor = Memory_LoadBE32(&mem.physical[at]);
				const uint32_t changed = protect ? descriptor | WRITE_PROTECT : descriptor & ~3u;
				faulty.push_back(Placed(m, st, space, {{at, static_cast<uint16_t>(changed >> 16)},
				                                       {at + 2, static_cast<uint16_t>(changed)}}));
				index.push_back(i);
				pages.push_back(t.page);
				settings.push_back(clean.setting[i]);
			}
			const std::vector<VectorOutcome> outcomes = RunSettings(m, VectorFamily::Mmu, faulty, settings);
			for (size_t j = 0; j < faulty.size(); j++) {
				const State &st = clean.states[index[j]];
				const uint32_t space = clean.space[index[j]];
				const uint16_t opcode = st.words[0];
				const VectorOutcome &o = outcomes[j];
				std::string diff;
				const FaultFrame f = ReadFrame(m, mem, faulty[j], o);
				// (An X form whose source shares the page faults at that plain
				// read when the page is absent.)
				const bool rmw = ReadModifyWrite(opcode) && (protect || !SourceOnPage(st, pages[j]));
				// The direction of the faulting access and its mark: the
				// 68030's RM and the 68040's LK on a locked access; the
				// 68060's RW 11 on a read-modify-write operand, its LK on a
				// locked one (whose RW the check leaves open).
				const bool locked = Locked(opcode);
				const bool locked060 = m.model == 68060 && locked;
				const bool want_read = protect ? m.model == 68030 && locked : rmw;
				const bool want_mark = m.model == 68060 ? rmw && !locked : locked;
				// An RW of 11 hides the direction; the 68040 reports a locked
				// access by LK alone.
				const bool shown = !(m.model == 68060 && (want_mark || locked)) && !(m.model == 68040 && locked);
				const bool directed = (protect || rmw) && shown;
				const bool mark_right = locked060 ? f.locked : f.rmw_mark == want_mark && !f.locked;
				char line_text[200];
				if (o.pc != HANDLERS + 8 * 2)
					snprintf(line_text, sizeof(line_text), "    no access fault: PC $%08X\n", o.pc);
				else if (!f.found)
					snprintf(line_text, sizeof(line_text), "    no data-access fault frame: %s\n", f.text.c_str());
				else if ((f.address & 0xFFFFFF & ~(PAGE - 1)) != pages[j] || f.fc != space ||
				         (directed && f.read != want_read) || !mark_right)
					snprintf(line_text, sizeof(line_text),
					         "    %s (page $%06X, FC %u, %s%s expected)\n", f.text.c_str(), pages[j], space,
					         directed ? (want_read ? "a read" : "a write") : "either direction",
					         locked060 ? " with LK" : want_mark ? " with the read-modify-write mark" : " with no mark");
				else
					line_text[0] = '\0';
				diff = line_text;
				checked++;
				if (!diff.empty())
					mismatches.Add(st, std::string(protect ? "    (the page write-protected)\n"
					                                       : "    (the page not present)\n") +
					                       diff);
			}
		}
	}
	printf("[   NOTE   ] line %X: %d faults checked\n", line(), checked);
	EXPECT_EQ(mismatches.count, 0) << "of " << checked << " faults; rows (states):" << mismatches.RowNames()
	                               << "\nthe first ones:\n"
	                               << mismatches.report;
}

INSTANTIATE_TEST_SUITE_P(Lines, DifferentialMmu, testing::Combine(testing::Range(0, 3), testing::Range(0, 16)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
	                         static constexpr char digits[] = "0123456789ABCDEF";
	                         return std::to_string(MODELS[std::get<0>(info.param)].model) + "Line" +
	                                digits[std::get<1>(info.param)];
                         });

} // namespace
