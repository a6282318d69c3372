// Writes of the I/O page over several bytes as a guest program makes them
// (tests/guest/iowrites_rom.s): a long, an odd word or an odd MOVEM.W over
// the register areas of every machine leaves each register as the same
// bytes written in the bus cycles the CPU makes the write in, on every CPU
// in every mode, with the MMU and without.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "configuration.h"
#include "stmemory.h"
#include "support/guestmachine.h"

namespace {

constexpr uint32_t DONE = 0x0F04, STRICT = 0x0F0C, CACHE = 0x0F10, ODD = 0x0F14, CYCLES = 0x0F18, END = 0x0F24,
                   RANGES = 0x2000, RECORDS = 0x10000;
constexpr int MAX_REPORTS = 40;

// The longs written and written before, by what an area holds: the sound
// chip's select and data bytes (none selects port A or B), bytes without
// bit 7 (no blit starts), the sound DMA's and the crossbar's bytes without
// bits 0 and 4 (no playing or recording starts), the MFP's bytes that start
// no timer.
struct Values {
	uint32_t written, before, flags;
};
constexpr Values PLAIN{0x05090A01, 0x03060702, 0};
constexpr Values SOUND_CHIP{0x05090A01, 0x03060702, 1}; // its registers read back too
constexpr Values SOUND_DMA{0x0A2842C2, 0x0C486AA2, 0};
constexpr Values MFP{0x80088800, 0x08800088, 0};

struct Area {
	uint32_t first, last;
	Values values;
	int model = -1; // the one machine that has it; -1: every machine
};

// The register areas of the machines, with a byte or two of what lies
// beside them (those of the read test, the sound chip and the sound DMA
// apart, and without the ACIAs and the clock chip); the large palettes only
// on their machines.
constexpr Area AREAS[] = {
	{0xFF8000, 0xFF8011, PLAIN},      {0xFF805E, 0xFF8065, PLAIN}, {0xFF81FE, 0xFF82C5, PLAIN},
	{0xFF83FE, 0xFF8601, PLAIN, MACHINE_TT},                       {0xFF85FE, 0xFF8611, PLAIN},
	{0xFF877E, 0xFF8791, PLAIN},      {0xFF87FE, 0xFF88FF, SOUND_CHIP},
	{0xFF8900, 0xFF8981, SOUND_DMA},  {0xFF89FE, 0xFF8A41, PLAIN}, {0xFF8C7E, 0xFF8C89, PLAIN},
	{0xFF8DFE, 0xFF8E31, PLAIN},      {0xFF8FFE, 0xFF9005, PLAIN}, {0xFF91FE, 0xFF9225, PLAIN},
	{0xFF97FE, 0xFF9C01, PLAIN, MACHINE_FALCON},                   {0xFFC01E, 0xFFC023, PLAIN},
	{0xFFD01E, 0xFFD023, PLAIN},      {0xFFD072, 0xFFD077, PLAIN}, {0xFFD41E, 0xFFD427, PLAIN},
	{0xFFD51E, 0xFFD533, PLAIN},      {0xFFF9FE, 0xFFFA41, MFP},   {0xFFFA7E, 0xFFFAB1, PLAIN},
	{0xFFFC08, 0xFFFC1F, PLAIN},      {0xFFFC40, 0xFFFC47, PLAIN}, {0xFFFF7E, 0xFFFF85, PLAIN},
};

// Registers left aside: they count or shift with time, or a write starts
// what runs on its own, or changes the machine's map.
constexpr std::pair<uint32_t, uint32_t> ASIDE[] = {
	{0xFF8007, 0xFF8007}, // the Falcon's bus control: its decoding and CPU speed
	{0xFF8205, 0xFF8209}, // the video address counter runs
	{0xFF82A0, 0xFF82A1}, // the Videl's line counter runs
	{0xFF8604, 0xFF8607}, // the floppy controller's commands and the DMA mode
	{0xFF8922, 0xFF8925}, // the Microwire shifts its data out
	{0xFF8963, 0xFF8963}, // the NVRAM's bytes, its clock running
	{0xFFFA01, 0xFFFA01}, // the MFP's input lines
	{0xFFFA0B, 0xFFFA11}, // its pending and in-service bits
	{0xFFFA1F, 0xFFFA25}, // its timers' counters
	{0xFFFA2B, 0xFFFA2F}, // its receiver and transmitter
};

std::vector<Area> Ranges(int model)
{
	std::vector<Area> ranges;
	for (const Area &area : AREAS) {
		if (area.model != -1 && area.model != model)
			continue;
		uint32_t from = area.first;
		for (const auto &[aside_first, aside_last] : ASIDE) {
			if (aside_first < from || aside_first > area.last)
				continue;
			if (aside_first > from)
				ranges.push_back({from, aside_first - 1, area.values, area.model});
			from = aside_last + 1;
		}
		if (from <= area.last)
			ranges.push_back({from, area.last, area.values, area.model});
	}
	return ranges;
}

// One write of the program: its kind (0 MOVE.L, 1 MOVE.W, 2 MOVEM.W of two
// words), its address and where its record lies.
struct Write {
	int kind;
	uint32_t address;
	uint32_t record;
	bool sound_chip;
};
constexpr const char *KIND_NAMES[] = {"MOVE.L", "MOVE.W", "MOVEM.W"};
constexpr int RECORD_BYTES = 16, SOUND_CHIP_BYTES = 16;

// The writes in the program's order (`odd`: those at odd addresses too).
std::vector<Write> Writes(const std::vector<Area> &ranges, bool odd)
{
	std::vector<Write> writes;
	uint32_t record = RECORDS;
	for (const Area &range : ranges)
		for (uint32_t a = range.first; a <= range.last; a++)
			for (int kind = 0; kind < 3; kind++) {
				const uint32_t bytes = kind == 1 ? 2 : 4;
				if (((a & 1) ? !odd : kind != 0) || a + bytes - 1 > range.last)
					continue;
				const bool sound_chip = range.values.flags & 1;
				writes.push_back({kind, a, record, sound_chip});
				record += RECORD_BYTES + (sound_chip ? SOUND_CHIP_BYTES : 0);
			}
	return writes;
}

struct Board {
	const char *name;
	int model;
	bool strict; // the Falcon's STE-compatible decoding off
};

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

std::string CpuName(int level) { return level == 5 ? "68060" : "680" + std::to_string(level) + "0"; }

struct Setting {
	Board board;
	int level;
	bool mmu;
	Mode mode;
	uint32_t cacr;
	// Writes at odd addresses: the 68020 and later, and the 68000 and 68010
	// in the fast mode, where no address error stops them.
	bool Odd() const { return level >= 2 || !mode.prefetch; }
};

// The program's records, its writes made whole or (`cycles`) as their
// cycles; empty when it did not reach its end.
std::vector<uint8_t> RunWrites(const Setting &s, const std::vector<Area> &ranges, bool cycles)
{
	GuestMachine machine;
	machine.Cfg().System.nModelType = s.board.model;
	machine.UseCpu(s.level, s.mmu, s.mode.prefetch, s.mode.cycle_exact);
	if (!machine.BootRom("iowrites_rom"))
		return {};
	const uint32_t decoding = s.board.strict ? 1u : s.board.model == MACHINE_FALCON ? 0xFFFFFFFFu : 0u;
	STMemory_WriteLong(STRICT, decoding);
	STMemory_WriteLong(CACHE, s.cacr);
	STMemory_WriteLong(ODD, s.Odd() ? 1 : 0);
	STMemory_WriteLong(CYCLES, cycles ? 1 : 0);
	uint32_t at = RANGES;
	for (const Area &range : ranges) {
		STMemory_WriteLong(at, range.first);
		STMemory_WriteLong(at + 4, range.last);
		STMemory_WriteLong(at + 8, range.values.written);
		STMemory_WriteLong(at + 12, range.values.before);
		STMemory_WriteLong(at + 16, range.values.flags);
		at += 24;
	}
	STMemory_WriteLong(at, 0xFFFFFFFF);
	for (int frames = 0; frames < 2000 && machine.ReadLong(DONE) != 0x600DF00Du; frames += 10)
		machine.RunVbls(10);
	if (machine.ReadLong(DONE) != 0x600DF00Du)
		return {};
	std::vector<uint8_t> records;
	for (uint32_t a = RECORDS; a < machine.ReadLong(END); a++)
		records.push_back(machine.ReadByte(a));
	return records;
}

// What a write's record in a run's records says.
struct Record {
	const std::vector<uint8_t> *records;
	const Write &write;
	uint8_t At(uint32_t i) const { return (*records)[write.record - RECORDS + i]; }
	uint32_t Faults() const { return At(3); }
	// The byte read back at `address`.
	uint8_t Byte(uint32_t address) const { return At(4 + (address - (write.address - 4))); }
	uint8_t SoundChipRegister(int r) const { return At(RECORD_BYTES + r); }
	bool operator==(const Record &other) const
	{
		const uint32_t bytes = RECORD_BYTES + (write.sound_chip ? SOUND_CHIP_BYTES : 0);
		for (uint32_t i = 0; i < bytes; i++)
			if (At(i) != other.At(i))
				return false;
		return true;
	}
};

std::string Describe(const Record &r)
{
	const Write &w = r.write;
	char line[160];
	int n = snprintf(line, sizeof line, "faults %u, bytes from $%06X:", r.Faults(), w.address - 4);
	for (uint32_t i = 0; i < 12 && n < static_cast<int>(sizeof line) - 4; i++)
		n += snprintf(line + n, sizeof line - n, " %02X", r.Byte(w.address - 4 + i));
	std::string text = line;
	if (w.sound_chip) {
		text += ", sound chip:";
		for (int i = 0; i < 16; i++) {
			snprintf(line, sizeof line, " %02X", r.SoundChipRegister(i));
			text += line;
		}
	}
	return text;
}

// Runs the program on `board` at each CPU level of `levels` in every mode,
// the MMU on or off, with `cacr` (0: left alone), its writes whole and as
// their cycles, and checks that every record is alike; `check(setting,
// writes, records)` then looks at the records of the writes made whole.
// Counts the writes compared in `compared`.
template <typename Check>
void RunIoWrites(const Board &board, std::initializer_list<int> levels, uint32_t cacr, Check check, size_t &compared)
{
	const std::vector<Area> ranges = Ranges(board.model);
	for (const int level : levels)
		for (const bool mmu : {false, true})
			for (const Mode &mode : MODES) {
				if (mmu && level < 3)
					continue;
				const Setting s{board, level, mmu, mode, cacr};
				SCOPED_TRACE(std::string(board.name) + (board.strict ? " (STE decoding off), " : ", ") +
				             CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name +
				             (cacr != 0 ? ", caches on" : ""));
				const std::vector<Write> writes = Writes(ranges, s.Odd());
				const std::vector<uint8_t> whole = RunWrites(s, ranges, false);
				const std::vector<uint8_t> cycles = RunWrites(s, ranges, true);
				ASSERT_FALSE(whole.empty()) << "the program did not reach its end, writing whole";
				ASSERT_FALSE(cycles.empty()) << "the program did not reach its end, writing in cycles";
				ASSERT_EQ(whole.size(), writes.back().record + RECORD_BYTES +
				                            (writes.back().sound_chip ? SOUND_CHIP_BYTES : 0) - RECORDS);
				ASSERT_EQ(cycles.size(), whole.size());
				int reports = 0;
				for (const Write &w : writes) {
					const Record a{&whole, w}, b{&cycles, w};
					// The 68040 and 68060 make an aligned long one bus cycle:
					// it does not fault where a word of it alone would.
					if (level >= 4 && w.kind == 0 && (w.address & 3) == 0 && b.Faults() && !a.Faults())
						continue;
					compared++;
					if (a == b || ++reports > MAX_REPORTS)
						continue;
					ADD_FAILURE() << std::hex << KIND_NAMES[w.kind] << " at $" << w.address << "\n  whole:     "
					              << Describe(a) << "\n  in cycles: " << Describe(b);
				}
				check(s, writes, whole);
			}
}

// The record of the write of `kind` at `address` (one the program makes).
Record RecordOf(const std::vector<Write> &writes, const std::vector<uint8_t> &records, int kind, uint32_t address)
{
	size_t i = 0;
	while (i + 1 < writes.size() && !(writes[i].kind == kind && writes[i].address == address))
		i++;
	EXPECT_TRUE(writes[i].kind == kind && writes[i].address == address)
	        << "no " << KIND_NAMES[kind] << " at $" << std::hex << address;
	return {&records, writes[i]};
}

// What the cycles of a few writes leave, seen in the records of the writes
// made whole: the sound chip's odd bytes take their byte cycles ($05 at
// $FF8801 selects register 5, $09 at $FF8802 writes it, and a MOVEM.W's
// $0A at $FF8803 writes it again; $05 at $FF8803 writes the register the
// baseline's $06 at $FF8804 selected before); colour 0 takes the byte $05
// of an odd long in both halves; on the ST, a word at $FF8201 or $FFFA13
// faults in its second byte cycle, after the first wrote its byte.
void ExpectCyclesSeen(const Setting &s, const std::vector<Write> &writes, const std::vector<uint8_t> &whole)
{
	if (!s.Odd())
		return;
	const int model = s.board.model;
	if (model != MACHINE_TT) {
		EXPECT_EQ(RecordOf(writes, whole, 0, 0xFF8801).SoundChipRegister(5), 0x09) << "MOVE.L at $FF8801";
		EXPECT_EQ(RecordOf(writes, whole, 1, 0xFF8801).SoundChipRegister(5), 0x09) << "MOVE.W at $FF8801";
		EXPECT_EQ(RecordOf(writes, whole, 2, 0xFF8801).SoundChipRegister(5), 0x0A) << "MOVEM.W at $FF8801";
		if (model != MACHINE_FALCON) { // (its $FF8804 is no copy of the select port)
			EXPECT_EQ(RecordOf(writes, whole, 1, 0xFF8803).SoundChipRegister(6), 0x05) << "MOVE.W at $FF8803";
		}
		EXPECT_EQ(RecordOf(writes, whole, 0, 0xFF8241).Byte(0xFF8240), 0x05) << "colour 0's high byte";
	}
	if (model == MACHINE_ST)
		for (const uint32_t address : {0xFF8201u, 0xFFFA13u}) {
			const Record r = RecordOf(writes, whole, 1, address);
			EXPECT_EQ(r.Faults(), 1u) << std::hex << "MOVE.W at $" << address;
			EXPECT_EQ(r.Byte(address), address == 0xFF8201 ? 0x05 : 0x80) << std::hex << "$" << address;
		}
}

} // namespace

TEST(GuestIoWrites, WordsAndLongsReachTheRegistersAsTheirCyclesOnTheStMachines)
{
	size_t compared = 0;
	for (const Board &board : {Board{"ST", MACHINE_ST, false}, Board{"Mega ST", MACHINE_MEGA_ST, false}})
		RunIoWrites(board, {0, 1, 2, 3, 4, 5}, 0, ExpectCyclesSeen, compared);
	RecordProperty("writes_compared", static_cast<int>(compared));
}

TEST(GuestIoWrites, WordsAndLongsReachTheRegistersAsTheirCyclesOnTheSteMachines)
{
	size_t compared = 0;
	for (const Board &board : {Board{"STE", MACHINE_STE, false}, Board{"Mega STE", MACHINE_MEGA_STE, false}})
		RunIoWrites(board, {0, 1, 2, 3, 4, 5}, 0, ExpectCyclesSeen, compared);
	RunIoWrites(Board{"STE", MACHINE_STE, false}, {3}, 0x0100, ExpectCyclesSeen, compared);
	RunIoWrites(Board{"STE", MACHINE_STE, false}, {4, 5}, 0x80008000, ExpectCyclesSeen, compared);
	RecordProperty("writes_compared", static_cast<int>(compared));
}

// (The TT's ST shift mode copies its mode into the TT's: a long at $FF8260
// leaves the TT mode its second word gives, $0A of which is mode 2, which
// goes back through the ST register.)
TEST(GuestIoWrites, WordsAndLongsReachTheRegistersAsTheirCyclesOnTheTt)
{
	size_t compared = 0;
	RunIoWrites(
		Board{"TT", MACHINE_TT, false}, {0, 1, 2, 3, 4, 5}, 0,
		[](const Setting &, const std::vector<Write> &writes, const std::vector<uint8_t> &whole) {
			EXPECT_EQ(RecordOf(writes, whole, 0, 0xFF8260).Byte(0xFF8262), 0x02) << "the TT shift mode";
		},
		compared);
	RecordProperty("writes_compared", static_cast<int>(compared));
}

// (The bus control bit survives the machine: the last run leaves it clear.)
TEST(GuestIoWrites, WordsAndLongsReachTheRegistersAsTheirCyclesOnTheFalcon)
{
	size_t compared = 0;
	for (const bool strict : {true, false})
		RunIoWrites(Board{"Falcon", MACHINE_FALCON, strict}, {0, 1, 2, 3, 4, 5}, 0, ExpectCyclesSeen, compared);
	RecordProperty("writes_compared", static_cast<int>(compared));
}
