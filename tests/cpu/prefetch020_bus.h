// Test fixture: the prefetch 68020 handlers on a recording bus (and, as
// Prefetch030Bus, the prefetch 68030 handlers). Every 64 KB
// bank maps onto AtariMemory (24-bit addresses) through functions that log
// each access; the 68020 (68030) prefetch configuration is installed with its table,
// so the pipeline tracker and the instruction cache run as in the machine.
// One handler run yields its data accesses as text, each access whole (the
// 68020 moves a long in one access):
//
//   rb rw rl   data reads          wb ww wl   data writes
//
// and, apart, the instruction longs the prefetch buffer fetched (Fetches()).
// The counts are the handler's return value (Cycles()).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cycint.h"
#include "memory.h"
#include "cpu/cpu_machine_save.h"
#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/readcpu.h"
#include "prefetch020_handlers.h"

struct Bus020Event {
	char kind;        // 'r' read, 'w' write, 'F' instruction long fetch
	int size;         // 0 byte, 1 word, 2 long
	uint32_t address; // as the handler gave it
	uint32_t value;
};

class Prefetch020Bus : public testing::Test {
protected:
	// The CPU model whose prefetch table and buffer run: 68020 or 68030.
	explicit Prefetch020Bus(uint32_t model = 68020) : model_(model) {}

public:
	static constexpr uint32_t CODE = 0x1000; // where the instruction under test starts

	// One access as Run() lists it: "rb", "ww", "rl" ...
	static std::string Token(char kind, int size) { return std::string(1, kind) + "bwl"[size]; }

protected:
	void SetUp() override
	{
		saved_.Save();
		for (int i = 0; i < MEMORY_BANKS; i++) {
			MemoryBankMap[i] = &Bank();
			BankTimingClass[i] = 0;
			BankCacheable[i] = 0;
		}
		Memory_UpdateWindow();
		std::fill(AtariMemory, AtariMemory + ATARI_MEMORY_SIZE, 0);
		current_cpu_config = CpuConfig{};
		current_cpu_config.cpu_model = model_;
		current_cpu_config.cpu_level = model_ == 68030 ? CPU_LEVEL_68030 : CPU_LEVEL_68020;
		current_cpu_config.prefetch = 1;
		current_cpu_config.address_24bit = 1;
		regs = CpuRegFile{};
		regflags = CpuCondCodes{};
		// No instruction left in the cache by an earlier test: a valid
		// entry hits even with the cache off.
		for (ICache020Entry &entry : icache020)
			entry.valid = 0;
		for (Cache030Line &line : icache030)
			line.Invalidate();
		for (Cache030Line &line : dcache030)
			line.Invalidate();
		regs.cycleunit = 256;
		regs.s = 1;
		regs.imask = 7;
		if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
		}
		m68k_select_handlers_from(handler_table_matrix);
		m68k_select_access_funcs();
		State() = {};
		CycInt_Clear();
		pending_handler = nullptr;
	}
	void TearDown() override
	{
		saved_.Restore();
	}

	// A register of the sixteen (D0-D7 0-7, A0-A7 8-15) and its value.
	struct Reg {
		int n;
		uint32_t value;
	};
	static void SetRegs(const std::vector<Reg> &list)
	{
		for (const Reg &r : list)
			regs.regs[r.n] = r.value;
	}
	static void ExpectRegs(const std::vector<Reg> &list)
	{
		for (const Reg &r : list)
			EXPECT_EQ(regs.regs[r.n], r.value) << "register " << r.n;
	}

	// Clears the first 64 KB, the sixteen registers and the flags.
	static void Clear()
	{
		std::fill(AtariMemory, AtariMemory + 0x10000, 0);
		for (uint32_t &r : regs.regs)
			r = 0;
		regflags = CpuCondCodes{};
	}

	// Clear(), then puts the instruction words at `at` (followed by zero
	// words) and leaves PC, IRC and the prefetch buffer as the run loop
	// does at the instruction's start. Set registers and memory after it.
	static void Place(const std::vector<uint16_t> &words, uint32_t at = CODE)
	{
		Clear();
		for (size_t i = 0; i < words.size(); i++)
			Memory_StoreBE16(AtariMemory + at + 2 * i, words[i]);
		regs.pc = at;
		regs.instr_pc = at;
		if (current_cpu_config.cpu_model == 68030)
			m68k_refill_prefetch_030();
		else
			m68k_refill_prefetch_020();
	}

	// Place(), the instruction's words followed by a NOP, the word the
	// handler must leave in IRC.
	static void PlaceWithNop(std::vector<uint16_t> words, uint32_t at = CODE)
	{
		words.push_back(0x4E71);
		Place(words, at);
	}
	// Every vector leads to `vectors` + 4 x its number (VBR 0); the
	// supervisor stack starts at `stack`.
	static void PointVectors(uint32_t vectors, uint32_t stack)
	{
		for (uint32_t v = 0; v < 256; v++)
			SetLong(4 * v, vectors + 4 * v);
		regs.vbr = 0;
		regs.isp = stack;
		m68k_areg(7) = stack;
	}
	// The vector the run entered, its entry PC as PointVectors(`vectors`)
	// made it; -1 none.
	static int VectorEntered(uint32_t vectors)
	{
		return regs.pc >= vectors && regs.pc < vectors + 1024 ? static_cast<int>((regs.pc - vectors) / 4) : -1;
	}
	// The exception frame at A7: its PC and its format word.
	static uint32_t StackedPc() { return Long(m68k_areg(7) + 2); }
	static uint16_t StackedFormat() { return Word(m68k_areg(7) + 6); }
	// The run ended without a fault past the `length` bytes of the
	// instruction at `at`, the NOP after them in IRC.
	static void ExpectPast(uint32_t at, int length)
	{
		EXPECT_FALSE(Faulted());
		EXPECT_EQ(regs.pc, at + length);
		EXPECT_EQ(regs.irc, 0x4E71);
	}
	// A row of a count table: the instruction at CODE, its data accesses
	// as Run() gives them, and its count.
	struct CountRow {
		const char *name;
		std::vector<uint16_t> words;
		const char *accesses;
		int cycles;
	};
	// Runs the placed instruction of `c` and checks its accesses, where it
	// ends and its count.
	static void ExpectCounts(const CountRow &c)
	{
		EXPECT_EQ(Run(), c.accesses);
		ExpectCounted(static_cast<uint32_t>(2 * c.words.size()), c.cycles);
	}
	// ExpectPast(CODE, `length`), the handler having declared and returned
	// `cycles`.
	static void ExpectCounted(uint32_t length, int cycles)
	{
		ExpectPast(CODE, static_cast<int>(length));
		EXPECT_EQ(Cycles(), cycles);
		EXPECT_EQ(instr_base_cycles, cycles);
	}

	// Runs the installed handler of the opcode in IRC and returns the data
	// accesses as text ("rw rl ww"). A fault ends the run where it is taken.
	static std::string Run()
	{
		RecorderState &st = State();
		st = {};
		st.recording = true;
		regs.instr_pc = regs.pc;
		const uint32_t opcode = regs.irc;
		regs.opcode = opcode;
		mmu_try_push();
		try {
			st.result = opcode_handler_table[opcode](opcode);
			mmu_try_pop();
		} catch (const CpuFault &) {
			mmu_try_pop();
			st.faulted = true;
		}
		st.recording = false;
		return st.text;
	}

	static const std::vector<Bus020Event> &Events() { return State().events; }
	// The instruction longs fetched during the run, by address.
	static std::vector<uint32_t> Fetches()
	{
		std::vector<uint32_t> list;
		for (const Bus020Event &e : State().fetches)
			list.push_back(e.address);
		return list;
	}
	// The count the handler returned, in cycles.
	static int Cycles() { return static_cast<int>(State().result) / 256; }
	static bool Faulted() { return State().faulted; }

	static uint32_t Long(uint32_t a) { return Memory_LoadBE32(AtariMemory + (a & 0xFFFFFF)); }
	static uint16_t Word(uint32_t a) { return static_cast<uint16_t>(Memory_LoadBE16(AtariMemory + (a & 0xFFFFFF))); }
	static void SetLong(uint32_t a, uint32_t v) { Memory_StoreBE32(AtariMemory + (a & 0xFFFFFF), v); }
	static void SetWord(uint32_t a, uint16_t v) { Memory_StoreBE16(AtariMemory + (a & 0xFFFFFF), v); }
	static uint8_t Byte(uint32_t a) { return AtariMemory[a & 0xFFFFFF]; }
	static void SetByte(uint32_t a, uint8_t v) { AtariMemory[a & 0xFFFFFF] = v; }

private:
	struct RecorderState {
		bool recording = false;
		bool faulted = false;
		uint32_t result = 0;
		std::string text;
		std::vector<Bus020Event> events, fetches;
	};
	static RecorderState &State()
	{
		static RecorderState state;
		return state;
	}
	static void Access(char kind, int size, uint32_t address, uint32_t value)
	{
		RecorderState &st = State();
		if (!st.recording)
			return;
		if (!st.text.empty())
			st.text += ' ';
		st.text += Token(kind, size);
		st.events.push_back({kind, size, address, value});
	}
	static uint32_t A(uint32_t a) { return a & 0xFFFFFF; }
	static uint32_t GetLong(uint32_t a)
	{
		const uint32_t v = Memory_LoadBE32(AtariMemory + A(a));
		Access('r', 2, a, v);
		return v;
	}
	static uint32_t GetWord(uint32_t a)
	{
		const uint32_t v = Memory_LoadBE16(AtariMemory + A(a));
		Access('r', 1, a, v);
		return v;
	}
	static uint32_t GetByte(uint32_t a)
	{
		const uint32_t v = AtariMemory[A(a)];
		Access('r', 0, a, v);
		return v;
	}
	static void PutLong(uint32_t a, uint32_t v)
	{
		Access('w', 2, a, v);
		Memory_StoreBE32(AtariMemory + A(a), v);
	}
	static void PutWord(uint32_t a, uint32_t v)
	{
		Access('w', 1, a, v & 0xFFFF);
		Memory_StoreBE16(AtariMemory + A(a), v);
	}
	static void PutByte(uint32_t a, uint32_t v)
	{
		Access('w', 0, a, v & 0xFF);
		AtariMemory[A(a)] = static_cast<uint8_t>(v);
	}
	static uint32_t FetchLong(uint32_t a)
	{
		RecorderState &st = State();
		const uint32_t v = Memory_LoadBE32(AtariMemory + A(a));
		if (st.recording)
			st.fetches.push_back({'F', 2, a, v});
		return v;
	}
	static uint32_t FetchWord(uint32_t a) { return Memory_LoadBE16(AtariMemory + A(a)); }
	static MemoryBank &Bank()
	{
		static MemoryBank bank = {GetLong, GetWord, GetByte, PutLong, PutWord, PutByte, nullptr, nullptr,
		                          nullptr, "recording", "Recording bus", FetchLong, FetchWord, BANK_RAM,
		                          0xFFFFFF, 0, 0};
		return bank;
	}

	CpuMachineSave saved_;
	const uint32_t model_;
};

// The prefetch 68030 handlers on the same recording bus.
class Prefetch030Bus : public Prefetch020Bus {
protected:
	Prefetch030Bus() : Prefetch020Bus(68030) {}
};
