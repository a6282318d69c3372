// DSP programs assembled with a56 at build time, run to their results; and
// the disassembler's listing of each, which a56 assembles back to the same words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "dsp/dspdisasm.h"
#include "dspfixture.h"
#include "support/command.h"
#include "support/tempfolder.h"

namespace {

using DspProgram = DspFixture;

// A run of consecutive words in one memory space, starting at address.
struct Expected {
	int space;
	uint16_t address;
	std::vector<uint32_t> words;
};

struct ProgramCase {
	const char *name;
	std::vector<Expected> results;
};

// The names are the stems of the .lod files. The zeros in the loopnest rows check for overruns:
// six values fill X:$0050 to X:$0055, and X:$0056 must still be 0.
const ProgramCase kPrograms[] = {
    {"fir", {{DSP_SPACE_Y, 0x40, {0x080000, 0x140000, 0x220000, 0x310000, 0x100000, 0x070000, 0x060000, 0x410000}}}},
    {"blockmove",
     {{DSP_SPACE_Y, 0x30, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888}},
      {DSP_SPACE_P, 0x0400, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888}},
      {DSP_SPACE_P, 0x5000, {0xABCDEF}}}},
    {"loopnest",
     {{DSP_SPACE_X, 0x50, {1, 2, 3, 4, 5, 6}}, {DSP_SPACE_X, 0x56, {0}}, {DSP_SPACE_X, 0x60, {12}},
      {DSP_SPACE_X, 0x61, {8, 0}}}},
};

TEST_F(DspProgram, RunToTheirResults)
{
	for (const ProgramCase &p : kPrograms) {
		SCOPED_TRACE(p.name);
		SetUp();
		ASSERT_TRUE(LoadAssembled(p.name)) << "build the tests to assemble " << p.name;
		// The programs end in a jump to themselves. One that never gets there fails here, once the
		// instruction limit is reached.
		ASSERT_TRUE(RunToSelfJump());
		// The failure text picks the space letter from "xyp" by index, so it relies on X, Y and P
		// being numbered 0, 1 and 2.
		for (const Expected &e : p.results)
			for (size_t i = 0; i < e.words.size(); i++)
				EXPECT_EQ(Read(e.space, static_cast<uint16_t>(e.address + i)), e.words[i])
				    << "xyp"[e.space] << ":" << std::hex << e.address + i;
		// A stack pointer back at 0 shows that the loops took off what they had put on the stack.
		EXPECT_EQ(Reg(DSP_REG_SP), 0u);
	}
}

// a56 writes loop ends as the first address after the loop, jump targets
// without the p: space, address-register updates without the register
// repeated, and long immediates with ">" to keep them long
std::string ForA56(std::string line)
{
	// The disassembler names the last word of the loop, so one is added: "do x0,p:$0041" becomes
	// "do x0,$0042".
	static const std::regex do_end("^(do .*),p:\\$([0-9a-f]{4})$");
	std::smatch m;
	if (std::regex_match(line, m, do_end)) {
		char end[8];
		snprintf(end, sizeof end, "$%04lx", std::stoul(m[2].str(), nullptr, 16) + 1);
		return m[1].str() + "," + end;
	}
	// Limited to lines starting with j, because a move to or from program memory must keep its p:
	// space.
	if (line[0] == 'j')
		line = std::regex_replace(line, std::regex("([ ,])p:"), "$1");
	// Turns "move (r0)+n0,r0" into "move (r0)+n0".
	line = std::regex_replace(line, std::regex("( \\(r\\d\\)[-+]?(n\\d)?),r\\d$"), "$1");
	// In the replacement "$$" stands for a literal dollar sign and "$1" for the six digits, so
	// #$123456 becomes #>$123456.
	return std::regex_replace(line, std::regex("#\\$([0-9a-f]{6})"), "#>$$$1");
}

// Keeps the P words alone and skips lines that do not parse. The map is sorted by address, so its
// last entry is the end of the program.
std::map<uint16_t, uint32_t> ProgramWords(const std::string &lod)
{
	std::map<uint16_t, uint32_t> words;
	std::ifstream in(lod);
	std::string space;
	unsigned address, word;
	for (std::string line; std::getline(in, line);) {
		std::istringstream fields(line);
		if (fields >> space >> std::hex >> address >> word && space == "P")
			words[static_cast<uint16_t>(address)] = word;
	}
	return words;
}

TEST_F(DspProgram, DisassemblyAssemblesBackToTheSameWords)
{
	for (const ProgramCase &p : kPrograms) {
		SCOPED_TRACE(p.name);
		SetUp();
		const std::string lod = std::string(DOVRIN_BINARY_DIR) + "/tests/dsp/" + p.name + ".lod";
		const std::map<uint16_t, uint32_t> words = ProgramWords(lod);
		// Also guards the loop below, since rbegin of an empty map must not be dereferenced.
		ASSERT_FALSE(words.empty());
		ASSERT_TRUE(LoadAssembled(p.name));

		std::ostringstream source;
		source << "\torg\tp:$0\n";
		std::string listing;
		// Walks from P:$0000 by decoded length, so a two-word instruction moves the PC by 2. The
		// decoder reads the core's memory, which is why the program is loaded first. A length of 0
		// would never end the loop, so it is asserted against.
		for (uint16_t pc = 0; pc <= words.rbegin()->first;) {
			dsp_core.pc = pc;
			const int length = DspDisasm_Decode(true, nullptr);
			ASSERT_GT(length, 0);
			listing += std::string(DspDisasm_Text()) + "\n";
			source << "\t" << ForA56(DspDisasm_Text()) << "\n";
			pc = static_cast<uint16_t>(pc + length);
		}
		const TempFolder dir("dsp_again");
		const std::string asm_path = dir / (std::string(p.name) + ".a56");
		const std::string lod_path = dir / (std::string(p.name) + ".lod");
		// The unnamed stream is destroyed at the end of the statement, which writes out and closes
		// the source before a56 opens it.
		std::ofstream(asm_path) << source.str();
		const Command command{.args = {DOVRIN_A56, "-o", lod_path, asm_path}, .out = "/dev/null"};
		ASSERT_EQ(Command_Run(command), 0) << Command_Text(command) << "\n" << source.str();
		// Compares whole maps, so a word that is missing, extra or moved to another address fails
		// as well as a changed one.
		EXPECT_EQ(ProgramWords(lod_path), words) << listing;
	}
}

} // namespace
