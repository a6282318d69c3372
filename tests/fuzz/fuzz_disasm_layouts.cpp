// Feeds its input to the disassembler as a DisassStructs file (up to the
// first zero byte) and a DisassSymbols file (the rest), then disassembles
// memory that the entries may cover: every line must move on and stay
// within its bounds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration.h"
#include "debug/disasm.h"
#include "fuzzscratch.h"
#include "memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const std::string dir = [] {
		Configuration_SetDefaults();
		Memory_Init();
		Memory_InitMap(0x400000, 0, 0xE00000);
		// Text, words and code mixed, so the data lines meet all kinds of bytes
		for (uint32_t i = 0; i < 0x400000; i++)
			AtariMemory[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 0x20 + i % 90);
		return Fuzz_ScratchDir("disasm_layouts");
	}();
	// An empty input may come as a null pointer, which memchr must not see
	const uint8_t *zero = size > 0 ? static_cast<const uint8_t *>(memchr(data, 0, size)) : nullptr;
	const size_t structs = zero ? static_cast<size_t>(zero - data) : size;
	Fuzz_WriteFile(dir + "/DisassStructs.txt", data, structs);
	Fuzz_WriteFile(dir + "/DisassSymbols.txt", data + std::min(size, structs + 1),
	               size - std::min(size, structs + 1));
	Disasm_ReadLayouts(dir.c_str(), 0);
	char line[256];
	for (uint32_t address = 0; address < 0x2000;) {
		const int length = Disasm_Line(address, line, sizeof(line));
		if (length <= 0 || std::strlen(line) >= sizeof(line))
			abort();
		address += static_cast<uint32_t>(length);
	}
	return 0;
}
