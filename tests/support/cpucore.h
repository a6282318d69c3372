// A bare CPU core over the ST's memory map for the tests of the core's own
// routines: 1 MB of ST RAM, the ROM at $E00000, a blank register file with
// a counted PC at full speed and a 24-bit 68000 configuration, both put back
// afterwards. A test sets the model and calls m68k_select_access_funcs.
#pragma once

#include <gtest/gtest.h>

#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "log.h"
#include "memory.h"
#include "support/capture.h"

class CpuCoreTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The core's throttled lines on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		saved_config_ = current_cpu_config;
		saved_regs_ = regs;
		Memory_Init();
		Memory_InitMap(0x100000, 0, 0xE00000);
		current_cpu_config = CpuConfig{};
		current_cpu_config.address_24bit = 1;
		regs = CpuRegFile{};
		regs.cycleunit = 256;
		regs.pc_access_mode = 1;
	}
	void TearDown() override
	{
		current_cpu_config = saved_config_;
		regs = saved_regs_;
		m68k_select_access_funcs();
	}
	// Points an exception vector at a handler address.
	static void SetVector(int vector, uint32_t handler) { Memory_StoreBE32(AtariMemory + 4 * vector, handler); }

private:
	LogStateGuard log_state_;
	CpuConfig saved_config_{};
	CpuRegFile saved_regs_{};
};
