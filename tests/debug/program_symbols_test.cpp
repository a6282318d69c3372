// A program's own symbol table in the debugger: EmuTOS starts a program
// with a DRI/GST table from a host-folder drive; when the program stops in
// the console, its symbols are loaded at their addresses in RAM.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// Stores x at v[at] to v[at + 3], high byte first, so 0x1234 becomes 00 00 12 34. The vector is
// not grown, so those four bytes must already exist.
void PutBe32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
	for (int i = 0; i < 4; i++)
		v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}

// One 14-byte entry, or two for a GST long name
void AddSymbol(std::vector<uint8_t> &table, const std::string &name, uint16_t type, uint32_t value)
{
	const size_t at = table.size();
	// The new bytes are zero, so a name shorter than eight characters is padded with NULs.
	table.resize(at + 14, 0);
	memcpy(&table[at], name.data(), std::min<size_t>(8, name.size()));
	table[at + 8] = static_cast<uint8_t>(type >> 8);
	table[at + 9] = static_cast<uint8_t>(type);
	PutBe32(table, at + 10, value);
	// Only a type with one of these bits gets a second slot: 0x0248 does, 0x0200 and 0xE000 do
	// not. The slot has no type or value and holds characters 9 to 22, so the 21-character name
	// below puts its last 13 there.
	if (type & 0x0048) {
		table.resize(at + 28, 0);
		if (name.size() > 8)
			memcpy(&table[at + 14], name.data() + 8, std::min<size_t>(14, name.size() - 8));
	}
}

TEST(ProgramSymbols, LoadedFromTheRunningProgramAtItsAddresses)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	std::vector<uint8_t> prg = Guest_Program("symbols_prg");
	ASSERT_GT(prg.size(), 32u);
	// The text size is the big-endian long after the two-byte magic; the text itself starts behind
	// the 28-byte header.
	const uint32_t text = static_cast<uint32_t>(prg[2] << 24 | prg[3] << 16 | prg[4] << 8 | prg[5]);
	uint32_t loop = 0;
	// Keeps the offset of the last NOP ($4E71) in the text. 0 doubles as "not found", so the NOP
	// must not be the first instruction.
	for (uint32_t i = 0; i + 1 < text; i += 2)
		if (prg[28 + i] == 0x4E && prg[29 + i] == 0x71)
			loop = i;
	ASSERT_NE(loop, 0u);
	std::vector<uint8_t> table;
	// Values are offsets into the text. Three names should survive; the other three each meet a
	// different filter and show up in one NOTE line apiece.
	AddSymbol(table, "start", 0x0200, 0);
	AddSymbol(table, "loop", 0x0200, loop);
	AddSymbol(table, "averyveryverylongname", 0x0248, 2); // a GST long name
	AddSymbol(table, ".Lhidden", 0x0200, 4);
	AddSymbol(table, "crt0.o", 0x0200, 0);
	AddSymbol(table, "equated", 0xE000, 0x1234);
	// The header must give the table size in bytes: seven slots of 14, here 98. The table goes
	// directly behind the text, which is its place only while the program has no data segment.
	PutBe32(prg, 14, static_cast<uint32_t>(table.size()));
	prg.insert(prg.begin() + 28 + text, table.begin(), table.end());

	const std::string dir = TestData_ScratchDir("program_symbols");
	ASSERT_TRUE(Guest_WriteAutoProgram(dir + "/drive", "SYMS.PRG", prg));
	// The temporary stream closes at the end of the statement, so the commands are on disk before
	// the emulator starts.
	std::ofstream(dir + "/input.txt") << "symbols name\nd loop\ne loop-start\nc\n";
	TestData_RunDovrin(dir, "--bios-intercept --fast-forward on --sound off --run-vbls 600 drive", "input.txt");
	const std::string out = TestData_ReadText(dir + "/out.txt");
	const auto has = [&](const std::string &t) { return out.find(t) != std::string::npos; };
	EXPECT_TRUE(has("-> \"symbols\"\n-> HALT")) << out;
	EXPECT_TRUE(has("Reading symbols from program '")) << out;
	EXPECT_TRUE(has("TOS executable, DRI / GST symbol table, reloc=0, program flags: PRIVATE (0x0)\n")) << out;
	EXPECT_TRUE(has("NOTE: ignored 1 globally defined equated values.\n"
	                "NOTE: ignored 1 unnamed / local symbols (= name starts with '.L').\n"
	                "NOTE: ignored 1 object file names (= name has '/' or ends in '.o').\n")) << out;
	EXPECT_TRUE(has("Loaded 3 symbols from '")) << out;
	const size_t listing = out.find("CPU symbols sorted by name:\n");
	ASSERT_NE(listing, std::string::npos) << out;
	// 28 is the length of the heading and 11 the width of what precedes the type letter. The long
	// name sorts before "loop" and "start", so it must be on the first line, and in full.
	EXPECT_EQ(out.compare(listing + 28 + 11, 24, "T averyveryverylongname\n"), 0) << out.substr(listing, 120);
	EXPECT_TRUE(has("loop:\n$000")) << out;
	// "start" is at offset 0, so the difference equals the NOP's offset wherever the program was
	// loaded.
	EXPECT_TRUE(has("#" + std::to_string(loop) + " (dec)")) << out;
}

} // namespace
