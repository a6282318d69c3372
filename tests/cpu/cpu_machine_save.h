// Test helper for the handler fixtures: what a fixture changes of the
// machine (the CPU configuration, registers and flags, the bank map and its
// class bytes, the dispatch tables), saved at its start and put back at its
// end, so the tests after it find the machine as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "memory.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"

class CpuMachineSave {
public:
	void Save()
	{
		config_ = current_cpu_config;
		regs_ = regs;
		flags_ = regflags;
		map_.assign(MemoryBankMap, MemoryBankMap + MEMORY_BANKS);
		timing_.assign(BankTimingClass, BankTimingClass + MEMORY_BANKS);
		cacheable_.assign(BankCacheable, BankCacheable + MEMORY_BANKS);
		handlers_.assign(opcode_handler_table, opcode_handler_table + 65536);
		info_.assign(opcode_info_table, opcode_info_table + 65536);
	}
	void Restore()
	{
		current_cpu_config = config_;
		regs = regs_;
		regflags = flags_;
		std::copy(map_.begin(), map_.end(), MemoryBankMap);
		std::copy(timing_.begin(), timing_.end(), BankTimingClass);
		std::copy(cacheable_.begin(), cacheable_.end(), BankCacheable);
		std::copy(handlers_.begin(), handlers_.end(), opcode_handler_table);
		std::copy(info_.begin(), info_.end(), opcode_info_table);
		Memory_UpdateWindow();
		m68k_select_access_funcs();
	}

private:
	CpuConfig config_{};
	CpuRegFile regs_{};
	CpuCondCodes flags_{};
	std::vector<MemoryBank *> map_;
	std::vector<uint8_t> timing_, cacheable_;
	std::vector<cpuop_func> handlers_;
	std::vector<OpcodeInfo> info_;
};
