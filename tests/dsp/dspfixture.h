// A DSP56001 core after reset, with programs loaded into its memories and
// run instruction by instruction through the real instruction cycle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "dsp/dspcore.h"
#include "dsp/dspcpu.h"
#include "log.h"
#include "support/capture.h"

class DspFixture : public testing::Test {
protected:
	LogStateGuard log_state;
	void SetUp() override
	{
		// The DSP's throttled fault lines on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		DspCore_Init(nullptr);
		DspCore_Reset();
		dsp_core.running = 1;
	}

	static uint32_t &Reg(int code) { return dsp_core.registerFile[code]; }

	// Program words from an address on
	static void LoadProgram(uint16_t address, std::initializer_list<uint32_t> words)
	{
		for (const uint32_t w : words)
			DspCpu_WriteMemory(DSP_SPACE_P, address++, w);
	}

	// Program words from an address on; the address after the last
	static uint16_t LoadWords(uint16_t address, const std::vector<uint32_t> &words)
	{
		for (const uint32_t w : words)
			DspCpu_WriteMemory(DSP_SPACE_P, address++, w);
		return address;
	}

	static void Step(int count = 1)
	{
		for (int i = 0; i < count; i++)
			DspCpu_ExecuteInstruction();
	}

	// Runs until the PC rests on a jump to itself (not an instruction a REP repeats)
	static bool RunToSelfJump(int limit = 200000)
	{
		for (int i = 0; i < limit; i++) {
			const uint16_t pc = dsp_core.pc;
			DspCpu_ExecuteInstruction();
			if (dsp_core.pc == pc && !dsp_core.repActive)
				return true;
		}
		return false;
	}

	static void SetAcc(int d, uint64_t value)
	{
		Reg(DSP_REG_A2 + d) = static_cast<uint32_t>(value >> 48) & 0xFF;
		Reg(DSP_REG_A1 + d) = static_cast<uint32_t>(value >> 24) & 0xFFFFFF;
		Reg(DSP_REG_A0 + d) = static_cast<uint32_t>(value) & 0xFFFFFF;
	}
	static uint64_t Acc(int d)
	{
		return (static_cast<uint64_t>(Reg(DSP_REG_A2 + d)) << 48) | (static_cast<uint64_t>(Reg(DSP_REG_A1 + d)) << 24) |
		       Reg(DSP_REG_A0 + d);
	}

	static uint32_t Read(int space, uint16_t address) { return DspCpu_ReadMemory(space, address); }

	// Loads an a56 load file of the build tree (tests/dsp/NAME.lod); false when missing
	static bool LoadAssembled(const std::string &name, uint16_t *last_program_address = nullptr)
	{
		std::ifstream in(std::string(DOVRIN_BINARY_DIR) + "/tests/dsp/" + name + ".lod");
		if (!in)
			return false;
		std::string line;
		while (std::getline(in, line)) {
			std::istringstream fields(line);
			std::string space;
			unsigned address, word;
			if (!(fields >> space >> std::hex >> address >> word) || space.size() != 1)
				continue;
			const int s = space[0] == 'P' ? DSP_SPACE_P : space[0] == 'X' ? DSP_SPACE_X : space[0] == 'Y' ? DSP_SPACE_Y : -1;
			if (s < 0)
				continue;
			DspCpu_WriteMemory(s, static_cast<uint16_t>(address), word);
			if (s == DSP_SPACE_P && last_program_address)
				*last_program_address = static_cast<uint16_t>(address);
		}
		return true;
	}
};

// Everything written to a file so far
inline std::string DspReadBack(FILE *f)
{
	fflush(f);
	rewind(f);
	std::string text;
	char buffer[256];
	while (fgets(buffer, sizeof buffer, f))
		text += buffer;
	return text;
}

// Accumulator value from its three parts
constexpr uint64_t Acc56(uint32_t a2, uint32_t a1, uint32_t a0)
{
	return (static_cast<uint64_t>(a2) << 48) | (static_cast<uint64_t>(a1) << 24) | a0;
}
