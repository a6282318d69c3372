// Reads of the I/O page over several bytes as a guest program makes them
// (tests/guest/iobytes_rom.s): each byte of a word or a long reads as the
// byte read alone, over the register areas of every machine, at even and
// odd addresses, on every CPU in every mode, with the MMU and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "configuration.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04, STRICT = 0x0F0C, CACHE = 0x0F10, ODD = 0x0F14,
                   READY = 0x0F1C, HOLD = 0x0F20, YM_ROUNDS = 0x0F24, RANGES = 0x2000, BYTES = 0x10000,
                   FLAGS = 0x18000, WHOLE = 0x21000, IOBASE = 0xFF8000, MAX_RECORDS = 64;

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
	bool strict;           // the Falcon's STE-compatible decoding off
	bool restored = false; // the program held and restored from a snapshot into the other decoding
};

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode MODES[] = {{"fast", false, false}, {"prefetch", true, false}, {"cycle-exact", true, true}};

std::string CpuName(int level) { return level == 5 ? "68060" : "680" + std::to_string(level) + "0"; }

// Words whose bytes alone take a bus error where the word does not: the
// DMA chip's and the Falcon's word-only registers.
constexpr uint32_t WORDS_ONLY[] = {0xFF8604, 0xFF8606, 0xFFD074, 0xFFD520, 0xFFD530};

// A word at an even address made of bytes that each take a bus error
// alone takes one too (the word-only registers left aside); one at an odd
// address, two byte cycles, takes one where one of its bytes does alone
// (`odd`: those words were read).
void ExpectWordsFaultAsTheirBytes(const GuestMachine &machine, bool odd)
{
	uint32_t reports = 0;
	for (uint32_t a = IOBASE; a < 0xFFFFFE; a++) {
		const uint8_t first = machine.ReadByte(FLAGS + (a - IOBASE)), second = machine.ReadByte(FLAGS + (a + 1 - IOBASE));
		const uint8_t state = machine.ReadByte(WHOLE + 8 * (a - IOBASE) + 2);
		if (((first | second) & 0x80) || ((a & 1) && !odd))
			continue;
		const bool word_only = std::find(std::begin(WORDS_ONLY), std::end(WORDS_ONLY), a) != std::end(WORDS_ONLY);
		if (!(a & 1) && (first != 2 || second != 2 || word_only))
			continue;
		const bool faults = first == 2 || second == 2;
		if (state != (faults ? 1 : 0) && ++reports <= MAX_RECORDS)
			ADD_FAILURE() << std::hex << "word at $" << a << ": " << (state == 1 ? "a bus error" : state == 0 ? "read" : "not made")
			              << ", its bytes alone " << (first == 2 ? "fault" : "answer") << " and " << (second == 2 ? "fault" : "answer");
	}
}

// The machine of a run, booted with the program, its ranges and settings
// given (`odd`: words and longs at odd addresses too; `decoding`: the
// Falcon's, as STRICT takes it), held at its start when `hold`.
void Prepare(GuestMachine &machine, const Board &board, int level, bool mmu, const Mode &mode, uint32_t cacr,
             bool odd, uint32_t decoding, bool hold)
{
	machine.Cfg().System.nModelType = board.model;
	machine.UseCpu(level, mmu, mode.prefetch, mode.cycle_exact);
	ASSERT_TRUE(machine.BootRom("iobytes_rom"));
	STMemory_WriteLong(STRICT, decoding);
	STMemory_WriteLong(CACHE, cacr);
	STMemory_WriteLong(ODD, odd ? 1 : 0);
	STMemory_WriteLong(HOLD, hold ? 1 : 0);
	STMemory_WriteLong(READY, 0);
	STMemory_WriteLong(YM_ROUNDS, board.model != MACHINE_TT ? 1 : 0); // (the TT has no $FF8801)
	uint32_t at = RANGES;
	for (const auto &[first, last] : Ranges()) {
		STMemory_WriteLong(at, first);
		STMemory_WriteLong(at + 4, last);
		at += 8;
	}
	STMemory_WriteLong(at, 0xFFFFFFFF);
	if (hold) {
		for (int frames = 0; frames < 100 && machine.ReadLong(READY) != 0x600DF00Du; frames++)
			machine.RunVbls(1);
		ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du) << "the program did not reach its hold";
	}
}

// Runs the program on `board` at each CPU level of `levels` in every mode,
// the MMU on or off, with `cacr` (0: left alone), and checks that no word
// or long differs from its bytes read alone, that a word faults as its
// bytes alone do, and that an odd byte of the sound chip read alone
// pays the wait states an even one pays; `check(machine, odd)` then looks
// at the values (`odd`: odd addresses were read too).
// A restored board runs the program into its hold with the Falcon's STE
// decoding off, saves a snapshot there, and restores it into a machine
// that holds with the decoding on, where the program goes on.
template <typename Check>
void RunIoBytes(const Board &board, std::initializer_list<int> levels, uint32_t cacr, Check check)
{
	const std::string state = TestData_ScratchDir("iobytes") + "/held.sav";
	for (const int level : levels)
		for (const bool mmu : {false, true})
			for (const Mode &mode : MODES) {
				if (mmu && level < 3)
					continue;
				SCOPED_TRACE(std::string(board.name) + (board.strict ? " (STE decoding off), " : ", ") +
				             CpuName(level) + (mmu ? " with MMU, " : ", ") + mode.name +
				             (cacr != 0 ? ", caches on" : ""));
				const bool odd = level >= 2 || !mode.prefetch;
				// (A restored board's machine holds with the STE decoding on.)
				const uint32_t decoding = board.strict && !board.restored ? 1u
				                          : board.model == MACHINE_FALCON ? 0xFFFFFFFFu
				                                                          : 0u;
				if (board.restored) {
					GuestMachine held;
					Prepare(held, board, level, mmu, mode, cacr, odd, 1, true);
					if (::testing::Test::HasFatalFailure())
						return;
					MemorySnapShot_SaveFile(state.c_str(), false);
					ASSERT_FALSE(MemorySnapShot_HasFailed());
				}
				GuestMachine machine;
				Prepare(machine, board, level, mmu, mode, cacr, odd, decoding, board.restored);
				if (::testing::Test::HasFatalFailure())
					return;
				if (board.restored) {
					MemorySnapShot_RestoreFile(state.c_str(), false);
					ASSERT_FALSE(MemorySnapShot_HasFailed());
					STMemory_WriteLong(HOLD, 0);
				}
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
				ExpectWordsFaultAsTheirBytes(machine, odd);
				if (board.model != MACHINE_TT) {
					const uint32_t even = machine.ReadLong(YM_ROUNDS), odd_rounds = machine.ReadLong(YM_ROUNDS + 4);
					EXPECT_GT(even, 1000u) << "rounds of $FF8800 in a frame";
					EXPECT_NEAR(odd_rounds, even, even / 100) << "rounds of $FF8801 in a frame";
				}
				check(machine, odd);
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
void ExpectSoundChipBytes(const GuestMachine &machine, bool odd, bool mirrors)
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
		if ((r.odd && !odd) || (r.address + r.size > 0xFF8804 && !mirrors))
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
		           [](const GuestMachine &machine, bool odd) { ExpectSoundChipBytes(machine, odd, true); });
}

TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheSteMachines)
{
	for (const Board &board : {Board{"STE", MACHINE_STE, false}, Board{"Mega STE", MACHINE_MEGA_STE, false}})
		RunIoBytes(board, {0, 1, 2, 3, 4, 5}, 0,
		           [](const GuestMachine &machine, bool odd) { ExpectSoundChipBytes(machine, odd, true); });
	const auto check = [](const GuestMachine &machine, bool odd) { ExpectSoundChipBytes(machine, odd, true); };
	RunIoBytes(Board{"STE", MACHINE_STE, false}, {3}, 0x0100, check);
	RunIoBytes(Board{"STE", MACHINE_STE, false}, {4, 5}, 0x80008000, check);
}

// (The TT decodes none of the chip's odd bytes: in a long they read $FF
// beside its even ones.)
TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheTt)
{
	RunIoBytes(Board{"TT", MACHINE_TT, false}, {0, 1, 2, 3, 4, 5}, 0, [](const GuestMachine &machine, bool) {
		const auto [read, value] = WholeRead(machine, 0xFF8800, 4);
		EXPECT_TRUE(read);
		EXPECT_EQ(value & 0x00FFFFFF, 0x00FFFFFFu) << std::hex << "long at $FF8800: $" << value;
	});
}

// Also a program held with the STE decoding off and restored into a
// machine with it on: it reads as with it off. (The bus control bit
// survives the machine: the last run leaves it clear.)
TEST(GuestIoBytes, WordsAndLongsReadAsTheirBytesAloneOnTheFalcon)
{
	const auto check = [](const GuestMachine &machine, bool odd) { ExpectSoundChipBytes(machine, odd, false); };
	RunIoBytes(Board{"Falcon", MACHINE_FALCON, true}, {0, 1, 2, 3, 4, 5}, 0, check);
	RunIoBytes(Board{"Falcon, restored", MACHINE_FALCON, true, true}, {3}, 0, check);
	RunIoBytes(Board{"Falcon", MACHINE_FALCON, false}, {0, 1, 2, 3, 4, 5}, 0, check);
}
