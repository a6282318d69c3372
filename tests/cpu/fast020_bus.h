// Test fixture: the 68020+ handlers of the fast tables on the recording bus
// (recording_bus.h), the stream read through the host pointer as the fast
// run loop leaves it: the code at CODE, regs.pc_host on its opcode, every
// bank's xlate giving the host address a jump re-bases on.
#pragma once

#include <cstdint>
#include <vector>

#include "memory.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/recording_bus.h"

class Fast020Handlers : public RecordingBus {
protected:
	// The recording banks, with the host address a jump re-bases on.
	void SetUp() override
	{
		RecordingBus::SetUp();
		static MemoryBank bank;
		bank = *MemoryBankMap[0];
		bank.xlate = [](uint32_t address) { return AtariMemory + (address & 0xFFFFFF); };
		for (int i = 0; i < MEMORY_BANKS; i++)
			MemoryBankMap[i] = &bank;
		Memory_UpdateWindow();
	}
	void PlaceFast(const std::vector<uint16_t> &words)
	{
		Place(words);
		current_cpu_config.cpu_model = 68020;
		regs.pc_access_mode = 0;
		regs.pc_host = regs.pc_host_base = AtariMemory + CODE;
	}
	// How far the stream pointer moved from the opcode.
	static long Moved() { return regs.pc_host - regs.pc_host_base; }
};
