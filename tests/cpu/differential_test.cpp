// Two handler tables of one CPU level run the same instruction states and
// must leave identical registers, SR, PC and memory; their time and the
// order of their bus accesses are not compared. The states are the initial
// states of the single-instruction 68000 vectors: each vector as recorded,
// and every opcode of the 16-bit space put into two of those states, once in
// supervisor and once in user mode, so every row of the tables runs
// (illegal opcodes included: both tables must take the same exception);
// the 68010's MOVES besides in both directions with several registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/testdata.h"
#include "cpu/handlertable.h"
#include "vectorfile.h"
#include "vectorrun.h"

namespace {

constexpr uint16_t SR_S = 0x2000;
constexpr int REPORTED_MAX = 6;

// The states: every vector of every file, then each opcode in two of them.
const std::vector<VectorTest> &States()
{
	static std::vector<VectorTest> states;
	if (!states.empty())
		return states;
	std::vector<std::string> paths;
	std::string error;
	if (!VectorRun_ListFolder(TestData_Path("m68000"), paths, error))
		return states;
	std::vector<VectorTest> recorded;
	for (const std::string &path : paths) {
		std::vector<VectorTest> tests;
		if (VectorFile_Read(path, tests, error))
			recorded.insert(recorded.end(), tests.begin(), tests.end());
	}
	if (recorded.empty())
		return states;
	states = recorded;
	// `opcode` in the recorded state `pick`, in user or supervisor mode, with
	// `second` as the word after it where given.
	const auto place = [&](uint32_t opcode, uint32_t pick, bool user, int second, const char *what) {
		VectorTest t = recorded[pick % recorded.size()];
		VectorState &s = t.initial;
		s.prefetch[0] = opcode;
		if (second >= 0)
			s.prefetch[1] = static_cast<uint32_t>(second);
		s.sr = user ? (s.sr & ~SR_S) : (s.sr | SR_S);
		// The instruction words in memory too, for a table that fetches them there.
		s.ram.erase(std::remove_if(s.ram.begin(), s.ram.end(),
		                           [&](const VectorRamWord &w) { return ((w.address - (s.pc - 4)) & 0xFFFFFF) < 4; }),
		            s.ram.end());
		s.ram.push_back({(s.pc - 4) & 0xFFFFFF, static_cast<uint16_t>(opcode)});
		s.ram.push_back({(s.pc - 2) & 0xFFFFFF, static_cast<uint16_t>(s.prefetch[1])});
		char name[64];
		snprintf(name, sizeof(name), "opcode %04X (%s mode%s) in ", opcode, user ? "user" : "supervisor", what);
		t.name = name + t.name;
		states.push_back(std::move(t));
	};
	for (uint32_t opcode = 0; opcode < 65536; opcode++)
		for (uint32_t user = 0; user < 2; user++)
			place(opcode, opcode * 7919u + user * 104729u, user != 0, -1, "");
	// MOVES, which the 68010 runs, in both directions (bit 11 of its
	// extension word) in supervisor mode, each with four of the sixteen
	// registers: the word after the opcode above gives one of each.
	for (uint32_t opcode = 0x0E00; opcode < 0x0EC0; opcode++)
		for (uint32_t n = 0; n < 8; n++) {
			const int extension = static_cast<int>(((opcode * 5u + n * 3u) & 15) << 12 | (n & 1) << 11);
			place(opcode, opcode * 104729u + n * 7919u, false, extension, ", MOVES");
		}
	return states;
}

std::vector<VectorOutcome> RunAll(VectorFamily family, uint32_t model)
{
	const std::vector<VectorTest> &states = States();
	std::vector<VectorOutcome> outcomes(states.size());
	VectorRun_Begin(handler_table_matrix, family, model);
	for (size_t i = 0; i < states.size(); i++)
		VectorRun_Execute(states[i], outcomes[i]);
	VectorRun_End();
	return outcomes;
}

// A word's value after a run: what the run wrote there, else the value the
// state put there, else 0.
uint16_t WordAfter(const VectorOutcome &o, const VectorState &initial, uint32_t address)
{
	const auto w = std::lower_bound(o.written.begin(), o.written.end(), address,
	                                [](const VectorRamWord &x, uint32_t a) { return x.address < a; });
	if (w != o.written.end() && w->address == address)
		return w->value;
	for (const VectorRamWord &r : initial.ram)
		if ((r.address & 0xFFFFFE) == address)
			return r.value;
	return 0;
}

// The differences of two outcomes, one line each; empty when alike.
std::string Differences(const VectorOutcome &a, const VectorOutcome &b, const VectorState &initial)
{
	std::string text;
	auto compare = [&](const char *name, uint32_t x, uint32_t y) {
		if (x == y)
			return;
		char line[80];
		snprintf(line, sizeof(line), "  %s $%08X against $%08X\n", name, x, y);
		text += line;
	};
	static constexpr const char *names[15] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
	                                          "A0", "A1", "A2", "A3", "A4", "A5", "A6"};
	for (int i = 0; i < 8; i++)
		compare(names[i], a.d[i], b.d[i]);
	for (int i = 0; i < 7; i++)
		compare(names[8 + i], a.a[i], b.a[i]);
	compare("USP", a.usp, b.usp);
	compare("SSP", a.ssp, b.ssp);
	compare("SR", a.sr, b.sr);
	compare("PC", a.pc, b.pc);
	std::vector<uint32_t> addresses;
	for (const VectorRamWord &w : a.written)
		addresses.push_back(w.address);
	for (const VectorRamWord &w : b.written)
		addresses.push_back(w.address);
	std::sort(addresses.begin(), addresses.end());
	addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
	for (uint32_t address : addresses) {
		char name[24];
		snprintf(name, sizeof(name), "RAM $%06X", address);
		compare(name, WordAfter(a, initial, address), WordAfter(b, initial, address));
	}
	return text;
}

// Outcomes a pair of tables is known to differ in: states of this kind are
// not compared, for the reason given.
enum class Known {
	None,
	DataAddressErrors, // where the reference took an address error on a data access
	// those, and a DBcc where either table took an address error
	FastAddressErrors,
	// where either table took an address error
	AddressErrors,
};

struct TablePair {
	const char *name;
	VectorFamily tested, reference;
	uint32_t model;
	Known known;
	const char *reason;
};

// The fast tables access odd data addresses as they are: where the
// reference takes an address error, the fast table reads or writes there.
// Their DBcc counts down before it tests the target, and tests it only
// where it branches (Dn counted down, the frame's PC after the opcode).
constexpr const char fast_odd_data[] = "the fast tables access an odd data address as it is, and their DBcc "
                                       "counts down before it tests its target";
class TableDifferential : public testing::TestWithParam<TablePair> {};

TEST_P(TableDifferential, SameRegistersFlagsAndMemory)
{
	const TablePair &pair = GetParam();
	for (VectorFamily family : {pair.tested, pair.reference})
		if (!VectorRun_HasTable(handler_table_matrix, family, pair.model))
			GTEST_SKIP() << "no " << VectorRun_FamilyName(family) << " " << pair.model
			             << " handler table in this build yet";
	TESTDATA_REQUIRE("m68000");
	const std::vector<VectorTest> &states = States();
	ASSERT_FALSE(states.empty()) << "the vector files could not be read";

	const std::vector<VectorOutcome> tested = RunAll(pair.tested, pair.model);
	const std::vector<VectorOutcome> reference = RunAll(pair.reference, pair.model);
	int mismatches = 0, excused = 0;
	std::string report;
	for (size_t i = 0; i < states.size(); i++) {
		const bool dbcc = (states[i].initial.prefetch[0] & 0xF0F8) == 0x50C8;
		const bool data_address_error =
			(pair.known == Known::DataAddressErrors || pair.known == Known::FastAddressErrors) &&
			reference[i].data_address_error;
		const bool dbcc_address_error = pair.known == Known::FastAddressErrors && dbcc &&
		                                (reference[i].address_error || tested[i].address_error);
		if (data_address_error || dbcc_address_error ||
		    (pair.known == Known::AddressErrors && (reference[i].address_error || tested[i].address_error))) {
			excused++;
			continue;
		}
		const std::string diff = Differences(tested[i], reference[i], states[i].initial);
		if (diff.empty())
			continue;
		if (++mismatches <= REPORTED_MAX)
			report += states[i].name + " (" + VectorRun_FamilyName(pair.tested) + " against " +
			          VectorRun_FamilyName(pair.reference) + "):\n" + diff;
	}
	EXPECT_EQ(mismatches, 0) << "of " << states.size() << " states; the first ones:\n" << report;
	if (excused != 0)
		RecordProperty("not_compared", std::to_string(excused) + " states: " + pair.reason);
}

constexpr TablePair pairs[] = {
	{"CycleExactAndPrefetch68000", VectorFamily::CycleExact, VectorFamily::Prefetch, 68000, Known::None, ""},
	{"CycleExactAndPrefetch68010", VectorFamily::CycleExact, VectorFamily::Prefetch, 68010, Known::None, ""},
	{"FastAndPrefetch68000", VectorFamily::Fast, VectorFamily::Prefetch, 68000, Known::FastAddressErrors,
	 fast_odd_data},
	{"FastAndPrefetch68010", VectorFamily::Fast, VectorFamily::Prefetch, 68010, Known::FastAddressErrors,
	 fast_odd_data},
};

void PrintTo(const TablePair &pair, std::ostream *os) { *os << pair.name; }

INSTANTIATE_TEST_SUITE_P(Tables, TableDifferential, testing::ValuesIn(pairs),
                         [](const testing::TestParamInfo<TablePair> &info) { return std::string(info.param.name); });

} // namespace
