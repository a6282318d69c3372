// A fixture for the debugger's unit tests: 4 MB of cleared ST RAM, decimal
// numbers, and the configuration and CPU registers put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "configuration.h"
#include "cpu/m68k.h"
#include "memory.h"

class DebugTest : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_regs = regs;
		Memory_Init();
		Memory_InitMap(0x400000, 0, 0xE00000);
		std::memset(AtariMemory, 0, 0x400000);
		Config.Debugger.nNumberBase = 10;
	}
	void TearDown() override
	{
		regs = saved_regs;
		Config = saved_config;
	}
	ConfigParams saved_config;
	CpuRegFile saved_regs;
};
