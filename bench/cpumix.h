// The machine and the run of the CPU benchmarks: plain ST RAM with the
// instruction mix of bench/ce68000_mix.s at $20000 (or the NOP loop, the
// cheapest instructions there are), every exception vector leading to a
// branch to itself, and a run of a fixed number of emulated cycles through
// the run loop of the configuration, in scheduler slices, without devices
// or frame pacing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ce68000_mix.h"
#include "cycint.h"
#include "cycles.h"
#include "host/hostclock.h"
#include "memory.h"
#include "stmemory.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/mmu040.h"
#include "cpu/runloop.h"

namespace cpumix {

constexpr uint32_t RAM_SIZE = 0x400000;   // 4 MB of ST RAM
constexpr uint32_t PROGRAM = 0x20000;     // where the mix is loaded
constexpr uint32_t STACK = 0x3FFF00;
constexpr uint32_t TRAP = 0x800;          // every exception vector leads here
constexpr uint16_t BRA_SELF = 0x60FE;     // bra.s *
constexpr int32_t SLICE_CYCLES = 100000;  // scheduler slice, inside pending_count's range
constexpr uint32_t MMU_TABLES = 0x300000; // the 68040/68060 page tables, clear of the mix

inline int64_t slices_left = 0;

// The programs a run can load
enum class Program { Mix, Nops };

// 127 NOPs and a BRA.W back to the first
inline std::vector<uint8_t> NopLoop()
{
	constexpr uint16_t NOP = 0x4E71, BRA_W = 0x6000;
	constexpr int NOPS = 127;
	std::vector<uint8_t> code;
	const auto word = [&code](uint16_t w) {
		code.push_back(static_cast<uint8_t>(w >> 8));
		code.push_back(static_cast<uint8_t>(w));
	};
	for (int i = 0; i < NOPS; i++)
		word(NOP);
	word(BRA_W);
	word(static_cast<uint16_t>(-(2 * NOPS + 2))); // from the extension word back to the start
	return code;
}

inline std::vector<uint8_t> Code(Program program)
{
	if (program == Program::Nops)
		return NopLoop();
	return std::vector<uint8_t>(ce68000_mix, ce68000_mix + sizeof(ce68000_mix));
}

// The only scheduler event: counts slices down, then asks the run loop to return.
inline void SliceDone()
{
	pending_count += SLICE_CYCLES * CYCINT_UNITS_PER_CPU_CYCLE;
	if (--slices_left <= 0)
		M68000_SetSpecial(SPCFLAG_BRK);
}

// Instruction counting: a dispatch table whose every slot counts, then
// calls the installed handler.
inline cpuop_func counted_handlers[65536];
inline uint64_t instructions = 0;
inline uint32_t CountInstruction(uint32_t opcode)
{
	instructions++;
	return counted_handlers[opcode](opcode);
}

// The machine with `code` at `at`, where the reset vector starts it.
inline void LoadMachine(const CpuConfig &config, const std::vector<uint8_t> &code, uint32_t at = PROGRAM)
{
	current_cpu_config = pending_cpu_config = config;
	Memory_Init();
	Memory_InitMap(RAM_SIZE, 0, 0xE00000);
	for (int n = 2; n < 256; n++)
		STMemory_WriteLong(4 * static_cast<uint32_t>(n), TRAP);
	STMemory_WriteLong(0, STACK);
	STMemory_WriteLong(4, at);
	STMemory_WriteWord(TRAP, BRA_SELF);
	for (uint32_t i = 0; i < code.size(); i++)
		STMemory_WriteByte(at + i, code[i]);
	m68k_startup();
	m68k_cpu_reset();
	regs.SpecialFlags = 0;
	if (config.mmu_model == 68030) {
		// The 68030 MMU on, translating every address to itself: 4 KB
		// pages, the search ended at the root pointers (an early page
		// descriptor at 0), so every access goes through the ATC.
		mmu030_regs.crp = mmu030_regs.srp = 0x7FFF000100000000ull;
		mmu030_regs.tc = 0x80C0F500;
		mmu030_rederive();
		mmu030_flush_atc_all();
	} else if (config.mmu_model == 68040 || config.mmu_model == 68060) {
		// The 68040/68060 MMU on, translating the 16 MB space to itself
		// through page tables: one root and one pointer descriptor, 4096
		// page descriptors of 4 KB, every descriptor already used and
		// modified, so the table search reads and never writes; the
		// instruction stream translated too.
		constexpr uint32_t POINTERS = MMU_TABLES + 0x200, PAGES = MMU_TABLES + 0x400;
		for (uint32_t i = 0; i < 128; i++) {
			STMemory_WriteLong(MMU_TABLES + 4 * i, i == 0 ? POINTERS | 0x0A : 0);
			STMemory_WriteLong(POINTERS + 4 * i, i < 64 ? (PAGES + 256 * i) | 0x0A : 0);
		}
		for (uint32_t page = 0; page < 4096; page++)
			STMemory_WriteLong(PAGES + 4 * page, (page << 12) | 0x19);
		regs.urp = regs.srp = MMU_TABLES;
		mmu_write_tc(0x8000);
	}
}

struct Result {
	double cycles = 0;        // emulated
	int64_t micros = 1;       // host time
	uint64_t instructions = 0; // when counted
	bool stayed = true;       // the PC is still inside the mix
};

// The host time since `start` (at least a microsecond) and whether the PC is still
// inside the program: it never leaves its loop, so a PC elsewhere means an
// exception was taken (every vector leads to the trap) or an instruction
// went astray.
inline void Finish(Result &r, int64_t start, const std::vector<uint8_t> &code, uint32_t at = PROGRAM)
{
	r.micros = std::max<int64_t>(HostClock_Micros() - start, 1);
	const uint32_t pc = m68k_getpc();
	r.stayed = pc >= at && pc < at + code.size();
}

// Runs `code`, loaded at `at`, for `seconds` emulated seconds of a `mhz`
// clock; with `count`, through the counting dispatch table (for the
// instruction count of an untimed run: the same cycles give the same
// instructions).
inline Result RunCode(const CpuConfig &config, double mhz, double seconds, bool count, const std::vector<uint8_t> &code,
                      uint32_t at)
{
	LoadMachine(config, code, at);
	if (count) {
		for (int op = 0; op < 65536; op++) {
			counted_handlers[op] = opcode_handler_table[op];
			opcode_handler_table[op] = CountInstruction;
		}
		instructions = 0;
	}
	slices_left = static_cast<int64_t>(seconds * mhz * 1e6) / SLICE_CYCLES;
	pending_handler = SliceDone;
	pending_count = SLICE_CYCLES * CYCINT_UNITS_PER_CPU_CYCLE;
	const RunLoopFunc run = m68k_choose_run_loop(current_cpu_config);
	const int64_t start_clock = GlobalCpuClock;
	const int64_t start = HostClock_Micros();
	while (slices_left > 0)
		run();
	Result r;
	Finish(r, start, code, at);
	pending_handler = nullptr;
	r.cycles = static_cast<double>(GlobalCpuClock - start_clock);
	r.instructions = instructions;
	return r;
}

// The same for the program (the mix unless told) at PROGRAM.
inline Result RunMix(const CpuConfig &config, double mhz, int64_t seconds, bool count, Program program = Program::Mix)
{
	return RunCode(config, mhz, static_cast<double>(seconds), count, Code(program), PROGRAM);
}

// The handlers alone: `count` instructions of the program called one after
// another through the installed table by a loop that does nothing else (no
// time kept, no event, MFP, flag or trace test, no pairing). Only a
// measure: what any run loop that calls the table once per instruction
// cannot beat. Returns the host microseconds; `stayed` as in RunMix.
inline Result RunHandlersAlone(const CpuConfig &config, uint64_t count, Program program = Program::Mix)
{
	const std::vector<uint8_t> code = Code(program);
	LoadMachine(config, code);
	const int64_t start = HostClock_Micros();
	for (uint64_t i = 0; i < count; i++) {
		const uint32_t opcode = m68k_host_word(0);
		opcode_handler_table[opcode](opcode);
	}
	Result r;
	Finish(r, start, code);
	r.instructions = count;
	return r;
}

} // namespace cpumix
