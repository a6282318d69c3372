// The assembled disassembler test programs (tests/debug/disasm_CPU.s):
// their bytes and the instruction starts of their binutils listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BinutilsListing {
	std::vector<uint8_t> bytes;      // the program's .text
	std::vector<uint32_t> starts;    // offset of each listed instruction, then the program's length
	std::vector<std::string> texts;  // the binutils text of each listed instruction
};

// Reads disasm_CPU.bin and disasm_CPU.lst from the build tree; empty when missing.
BinutilsListing Binutils_Listing(const std::string &cpu);
