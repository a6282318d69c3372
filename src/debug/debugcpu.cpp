// The CPU half of the debugger.
#include "debug/debugcpu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cpu/m68k.h"
#include "stmemory.h"

namespace {

uint32_t cpu_instruction_count; // instructions seen by the hook since it was switched on

} // namespace

int DebugCpu_GetRegisterAddress(const char *name, uint32_t **address)
{
	if (std::strlen(name) != 2)
		return 0;
	const char bank = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
	if (bank != 'D' && bank != 'A')
		return 0;
	if (name[1] < '0' || name[1] > '7') {
		fprintf(stderr, bank == 'D' ? "\tBad data register, valid values are 0-7\n"
		                            : "\tBad address register, valid values are 0-7\n");
		return 0;
	}
	*address = &regs.regs[(bank == 'A' ? 8 : 0) + (name[1] - '0')];
	return 32;
}

uint32_t DebugCpu_OpcodeTypeOf(uint16_t word)
{
	if (word == 0x4E73)
		return CALL_EXCRETURN;
	if (word == 0x4E74 || word == 0x4E75 || word == 0x4E77)
		return CALL_SUBRETURN;
	if ((word >> 8) == 0x61 || (word & 0xFFC0) == 0x4E80)
		return CALL_SUBROUTINE;
	if ((word & 0xFFFB) == 0x4E72 || word == 0x4AFC || (word >> 4) == 0x4E4 || (word & 0xF1C0) == 0x4180 ||
	    (word >> 3) == 0x0909)
		return CALL_EXCEPTION;
	if ((word & 0xF000) == 0x6000 || (word & 0xFFC0) == 0x4EC0 || (word & 0xF0F8) == 0x50C8)
		return CALL_BRANCH;
	return CALL_UNKNOWN;
}

uint32_t DebugCpu_OpcodeType()
{
	return DebugCpu_OpcodeTypeOf(STMemory_ReadWord(m68k_getpc()));
}

uint32_t DebugCpu_InstructionCount() { return cpu_instruction_count; }
