// Reads of the I/O page over several bytes as a guest program makes them
// (tests/guest/iobytes_rom.s): each byte of a word or a long reads as the
// byte read alone, over the register areas of every machine, at even and
// odd addresses, on every CPU in every mode, with the MMU and without.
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

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04, STRICT = 0x0F0C, CACHE = 0x0F10, ODD = 0x0F14,
                   RANGES = 0x2000, BYTES = 0x10000, WHOLE = 0x21000, IOBASE = 0xFF8000, MAX_RECORDS = 64;

// The register areas of the machines, with a byte or two of what lies
// beside them.
constexpr std::pair<uint32_t, uint32_t> AREAS[] = {
	{0xFF8000, 0xFF8011}, {0xFF805E, 0xFF8065}, {0xFF81FE, 0xFF82C5}, {0xFF83FE, 0xFF8611},
	{0xFF877E, 0xFF8791}, {0xFF87FE, 0xFF8981}, {0xFF89FE, 0xFF8A41}, {0xFF8C7E, 0xFF8C89},
	{0xFF8DFE, 0xFF8E31}, {0xFF8FFE, 0xFF9005}, {0xFF91FE, 0xFF9225}, {0xFF97FE, 0xFF9C01},
	{0xFFC01E, 0xFFC023}, {0xFFD01E, 0xFFD023}, {0xFFD072, 0xFFD077}, {0xFFD41E, 0xFFD427},
	{0xFFD51E, 0xFFD533}, {0xFFF9FE, 0xFFFA41}, {0xFFFA7E, 0xFFFAB1}, {0xFFFC08, 0xFFFC1F},
	{0xFFFC40, 0xFFFC47}, {0xFFFF7E, 0xFFFF85},
};

// Registers whose reads change what they read next, left aside.
constexpr std::pair<uint32_t, uint32_t> ASIDE[] = {
	{0xFF8205, 0xFF8209}, // the video address counter runs
	{0xFF82A0, 0xFF82A1}, // the Videl's line counter runs
	{0xFF8604, 0xFF8605}, // reading the floppy controller's status clears its interrupt
	{0xFF8963, 0xFF8963}, // the NVRAM's clock bytes run
	{0xFFFA01, 0xFFFA01}, // the MFP's input lines
	{0xFFFA0B, 0xFFFA11}, // its pending and in-service bits
	{0xFFFA1F, 0xFFFA25}, // its timers' counters run
	{0xFFFA2B, 0xFFFA2F}, // its receiver and transmitter: status and data cleared by reading
};

// The areas without the registers left aside, as the program's ranges.
std::vector<std::pair<uint32_t, uint32_t>> Ranges()
{
	std::vector<std::pair<uint32_t, uint32_t>> ranges;
	for (const auto &[first, last] : AREAS) {
		uint32_t from = first;
		for (const auto &[aside_first, aside_last] : ASIDE) {
			if (aside_first < from || aside_first > last)
				continue;
			if (aside_first > from)
				ranges.push_back({from, aside_first - 1});
			from = aside_last + 1;
		}
		if (from <= last)
			ranges.push_back({from, last});
	}
	return ranges;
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

// Runs the program on `board` at each CPU level of `levels` in every mode,
// the MMU on or off, with `cacr` (0: left alone), and checks that no word
// or long differs from its bytes read alone; `check(machine, level)` then
// looks at the values.
template <typename Check>
void RunIoBytes(const Board &board, std::initializer_list<int> levels, uint32_t cacr, Check check)
{
	const std::vector<std::pair<uint32_t, uint32_t>> ranges = Ranges();
	for (const int level : levels)
		for (const bool mmu : {false, true})
			for (const Mode &mode : MODES) {
				if (mmu && level < 3)
					continue;
				SCOPED_TRACE(std::string(board.name) + (board.strict ? " (STE decoding off), " : ", ") +
				             CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name +
				             (cacr != 0 ? ", caches on" : ""));
				GuestMachine machine;
				machine.Cfg().System.nModelType = board.model;
				machine.UseCpu(level, mmu, mode.prefetch, mode.cycle_exact);
				ASSERT_TRUE(machine.BootRom("iobytes_rom"));
				const uint32_t decoding = board.strict ? 1u : board.model == MACHINE_FALCON ? 0xFFFFFFFFu : 0u;
				STMemory_WriteLong(STRICT, decoding);
				STMemory_WriteLong(CACHE, cacr);
				STMemory_WriteLong(ODD, level >= 2 ? 1 : 0);
				uint32_t at = RANGES;
				for (const auto &[first, last] : ranges) {
					STMemory_WriteLong(at, first);
					STMemory_WriteLong(at + 4, last);
					at += 8;
				}
				STMemory_WriteLong(at, 0xFFFFFFFF);
				for (int frames = 0; frames < 400 && machine.ReadLong(DONE) != 0x600DF00Du; frames += 10)
					machine.RunVbls(10);
				ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
				EXPECT_GT(machine.ReadLong(RESULTS + 4), 0u) << "accesses compared";
				const uint32_t differ = machine.ReadLong(RESULTS);
				EXPECT_EQ(differ, 0u) << "accesses that differ from their bytes read alone";
				for (uint32_t n = 0; n < differ && n < MAX_RECORDS; n++) {
					const uint32_t record = RESULTS + 0x10 + 16 * n;
					const uint32_t size = machine.ReadLong(record + 4);
					ADD_FAILURE() << std::hex << (size == 2 ? "word" : "long") << " at $"
					              << machine.ReadLong(record) << ": $" << machine.ReadLong(record + 8)
					              << ", alone $" << machine.ReadLong(record + 12);
				}
				check(machine, level);
			}
}

// What a word (size 2) or a long at `address` read in the first pass of
// the program, and whether it was read without a bus error.
std::pair<bool, uint32_t> WholeRead(const GuestMachine &machine, uint32_t address, int size)
{
	const uint32_t record = WHOLE + 8 * (address - IOBASE);
	const bool read = machine.ReadByte(record + (size == 2 ? 2 : 3)) == 0;
	return {read, size == 2 ? machine.ReadWord(record) : machine.ReadLong(record + 4)};
}

// The sound chip's register select and data ports: only $FF8800 reads the
// selected register, the odd bytes and $FF8802 read $FF, in a word or a
// long as alone, and so do their mirrors up to $FF88FF (`mirrors`; not on
// the Falcon).
void ExpectSoundChipBytes(const GuestMachine &machine, int level, bool mirrors)
{
	const uint8_t latch = machine.ReadByte(BYTES + 0x800);
	struct Read {
		uint32_t address;
		int size;
		uint32_t value;
		bool odd;
	};
	const Read reads[] = {
		{0xFF8800, 4, static_cast<uint32_t>(latch) << 24 | 0xFFFFFF, false},
		{0xFF8802, 2, 0xFFFF, false},
		{0xFF8801, 2, 0xFFFF, true},
		{0xFF8801, 4, 0xFFFFFF00u | latch, true},
		{0xFF88F2, 4, 0xFFFF0000u | latch << 8 | 0xFF, false},
	};
	for (const Read &r : reads) {
		if ((r.odd && level < 2) || (r.address + r.size > 0xFF8804 && !mirrors))
			continue;
		const auto [read, value] = WholeRead(machine, r.address, r.size);
		char what[48];
		snprintf(what, sizeof what, "%s at $%X", r.size == 2 ? "word" : "long", r.address);
		EXPECT_TRUE(read) << what;
		EXPECT_EQ(value, r.value) << std::hex << what << ": $" << value;
	}
}

} // namespace

TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheStMachines)
{
	for (const Board &board : {Board{"ST", MACHINE_ST, false}, Board{"Mega ST", MACHINE_MEGA_ST, false}})
		RunIoBytes(board, {0, 1, 2, 3, 4, 5}, 0,
		           [](const GuestMachine &machine, int level) { ExpectSoundChipBytes(machine, level, true); });
}

TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheSteMachines)
{
	for (const Board &board : {Board{"STE", MACHINE_STE, false}, Board{"Mega STE", MACHINE_MEGA_STE, false}})
		RunIoBytes(board, {0, 1, 2, 3, 4, 5}, 0,
		           [](const GuestMachine &machine, int level) { ExpectSoundChipBytes(machine, level, true); });
	const auto check = [](const GuestMachine &machine, int level) { ExpectSoundChipBytes(machine, level, true); };
	RunIoBytes(Board{"STE", MACHINE_STE, false}, {3}, 0x0100, check);
	RunIoBytes(Board{"STE", MACHINE_STE, false}, {4, 5}, 0x80008000, check);
}

// (The TT decodes none of the chip's odd bytes: in a long they read $FF
// beside its even ones.)
TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheTt)
{
	RunIoBytes(Board{"TT", MACHINE_TT, false}, {0, 1, 2, 3, 4, 5}, 0, [](const GuestMachine &machine, int) {
		const auto [read, value] = WholeRead(machine, 0xFF8800, 4);
		EXPECT_TRUE(read);
		EXPECT_EQ(value & 0x00FFFFFF, 0x00FFFFFFu) << std::hex << "long at $FF8800: $" << value;
	});
}

// (The bus control bit survives the machine: the last run leaves it clear.)
TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheFalcon)
{
	for (const bool strict : {true, false})
		RunIoBytes(Board{"Falcon", MACHINE_FALCON, strict}, {0, 1, 2, 3, 4, 5}, 0,
		           [](const GuestMachine &machine, int level) { ExpectSoundChipBytes(machine, level, false); });
}
