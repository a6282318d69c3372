// Test fixture: a recording bus for the cycle-exact 68000/68010 handlers.
// Every 64 KB bank maps onto AtariMemory (24-bit addresses) through
// functions that log each access; the cycle-exact access set is installed
// with its fetch and time slots wrapped, so one handler run yields its
// sequence as text:
//
//   P<k>   prefetch of the word at PC + k      rb rw   data reads
//   I<n>   n internal cycles                   wb ww   data writes
//   S      the interrupt level was latched (regs.ipl changed) since the last event
//
// e.g. "P4 P6 rw S P8 S ww" for ORI.W #imm,(d16,An). The level at the inputs
// (regs.ipl_sampled) takes a new value after every event, so each latch
// shows in the log; tests that need a fixed pending level turn that off.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cycint.h"
#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "log.h"
#include "memory.h"
#include "support/capture.h"
#include "cpu/cpu_machine_save.h"

struct BusEvent {
	char kind;        // 'P' fetch, 'r' read, 'w' write, 'I' internal
	int size;         // 0 byte, 1 word
	uint32_t address; // bus address (fetches: the word's address)
	uint32_t value;   // value moved; internal: cycles
};

class RecordingBus : public testing::Test {
public:
	static constexpr uint32_t CODE = 0x1000; // where the instruction under test starts

protected:
	void SetUp() override
	{
		// The core's throttled lines on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		saved_.Save();
		for (int i = 0; i < MEMORY_BANKS; i++) {
			MemoryBankMap[i] = &Bank();
			BankTimingClass[i] = 0;
		}
		Memory_UpdateWindow();
		std::fill(AtariMemory, AtariMemory + ATARI_MEMORY_SIZE, 0);
		current_cpu_config = CpuConfig{};
		current_cpu_config.cpu_model = 68000;
		current_cpu_config.cycle_exact = 1;
		current_cpu_config.memory_cycle_exact = 1;
		current_cpu_config.address_24bit = 1;
		regs = CpuRegFile{};
		regflags = CpuCondCodes{};
		regs.cycleunit = 256;
		regs.pc_access_mode = 1;
		regs.s = 1;
		regs.imask = 7;
		m68k_select_access_funcs();
		original_fetch_ = x_fetch_word;
		x_fetch_word = RecordFetch;
		x_cycles = RecordCycles;
		x_cycles_post = RecordCycles;
		State() = {};
		// No device event is due: the recorded cycles do not move the
		// clock, so an event left by an earlier machine would stay due.
		CycInt_Clear();
		pending_handler = nullptr;
	}
	void TearDown() override
	{
		saved_.Restore();
		x_cycles = ce_add_cycles;
		x_cycles_post = ce_add_cycles;
	}

	// Clears the first 64 KB, the sixteen registers and the flags (between
	// the cases of one test).
	static void Clear()
	{
		std::fill(AtariMemory, AtariMemory + 0x10000, 0);
		for (uint32_t &r : regs.regs)
			r = 0;
		regflags = CpuCondCodes{};
	}

	// Clear(), then puts the instruction words at CODE (followed by zero
	// words) and sets PC, IR and IRC as the run loop leaves them. Set up
	// registers and memory after it.
	static void Place(const std::vector<uint16_t> &words)
	{
		Clear();
		for (size_t i = 0; i < words.size(); i++)
			Memory_StoreBE16(AtariMemory + CODE + 2 * i, words[i]);
		regs.pc = CODE;
		regs.instr_pc = CODE;
		regs.ir = words[0];
		regs.irc = static_cast<uint16_t>(Memory_LoadBE16(AtariMemory + CODE + 2));
	}

	// Runs `handler` on the placed opcode and returns the sequence text.
	static std::string Run(uint32_t (*handler)(uint32_t), bool stamp_levels = true)
	{
		RecorderState &st = State();
		st = {};
		st.recording = true;
		st.stamp = stamp_levels;
		regs.ipl = 0;
		st.last_ipl = 0;
		if (stamp_levels)
			regs.ipl_sampled = st.next_level = 100;
		const uint32_t opcode = regs.ir;
		mmu_try_push();
		try {
			st.result = handler(opcode);
			mmu_try_pop();
		} catch (const CpuFault &) {
			mmu_try_pop();
		}
		NoteLatch();
		st.recording = false;
		return st.text;
	}
	// The start of a run: the register file, the flags and the first 64 KB
	// (where the cases put their code, data and stacks), so a second handler
	// can start from exactly the same state.
	struct StartState {
		CpuRegFile cpu;
		CpuCondCodes flags;
		std::vector<uint8_t> low;
	};
	static StartState SaveStart()
	{
		return {regs, regflags, std::vector<uint8_t>(AtariMemory, AtariMemory + 0x10000)};
	}
	static void RestoreStart(const StartState &s)
	{
		regs = s.cpu;
		regflags = s.flags;
		std::copy(s.low.begin(), s.low.end(), AtariMemory);
	}

	// What a run leaves that both handler families must leave alike: the
	// accesses (without the internal cycles), the registers, flags, PC,
	// queue, stacks and the recorded fault.
	struct TwinState {
		std::string accesses;
		std::vector<BusEvent> bus;
		uint32_t regs_[16] = {}, pc = 0, ir = 0, irc = 0, nzvc = 0, x = 0, usp = 0, isp = 0, s = 0;
		uint32_t fault_address = 0, fault_pc = 0, fault_write = 0;
	};
	static TwinState Capture(const std::string &log)
	{
		TwinState t;
		// The sequence without its timing tokens (I<n>) and latches (S).
		size_t start = 0;
		while (start < log.size()) {
			size_t end = log.find(' ', start);
			if (end == std::string::npos)
				end = log.size();
			const std::string token = log.substr(start, end - start);
			if (token != "S" && token[0] != 'I')
				t.accesses += (t.accesses.empty() ? "" : " ") + token;
			start = end + 1;
		}
		for (const BusEvent &e : Events())
			if (e.kind != 'I')
				t.bus.push_back(e);
		for (int i = 0; i < 16; i++)
			t.regs_[i] = regs.regs[i];
		t.pc = regs.pc;
		t.ir = regs.ir;
		t.irc = regs.irc;
		t.nzvc = regflags.nzvc;
		t.x = regflags.x & 0x100;
		t.usp = regs.usp;
		t.isp = regs.isp;
		t.s = regs.s;
		t.fault_address = AddressErrorInfo.fault_e3;
		t.fault_pc = AddressErrorInfo.addr_e3;
		t.fault_write = AddressErrorInfo.write;
		return t;
	}
	static void ExpectTwins(const TwinState &ce, const TwinState &pf)
	{
		EXPECT_EQ(pf.accesses, ce.accesses) << "prefetch twin";
		ASSERT_EQ(pf.bus.size(), ce.bus.size()) << "prefetch twin";
		for (size_t i = 0; i < ce.bus.size(); i++) {
			EXPECT_EQ(pf.bus[i].address, ce.bus[i].address) << "prefetch twin, access " << i;
			EXPECT_EQ(pf.bus[i].value, ce.bus[i].value) << "prefetch twin, access " << i;
		}
		for (int i = 0; i < 16; i++)
			EXPECT_EQ(pf.regs_[i], ce.regs_[i]) << "prefetch twin, register " << i;
		EXPECT_EQ(pf.pc, ce.pc) << "prefetch twin";
		EXPECT_EQ(pf.ir, ce.ir) << "prefetch twin";
		EXPECT_EQ(pf.irc, ce.irc) << "prefetch twin";
		EXPECT_EQ(pf.nzvc, ce.nzvc) << "prefetch twin";
		EXPECT_EQ(pf.x, ce.x) << "prefetch twin";
		EXPECT_EQ(pf.usp, ce.usp) << "prefetch twin";
		EXPECT_EQ(pf.isp, ce.isp) << "prefetch twin";
		EXPECT_EQ(pf.s, ce.s) << "prefetch twin";
		EXPECT_EQ(pf.fault_address, ce.fault_address) << "prefetch twin";
		EXPECT_EQ(pf.fault_pc, ce.fault_pc) << "prefetch twin";
		EXPECT_EQ(pf.fault_write, ce.fault_write) << "prefetch twin";
	}

	// The sequence up to the first token after `tokens` tokens (for runs
	// that end in exception processing).
	static std::string Prefix(const std::string &text, int tokens)
	{
		size_t pos = 0;
		for (int i = 0; i < tokens && pos != std::string::npos; i++) {
			pos = text.find(' ', pos + (i == 0 ? 0 : 1));
		}
		return pos == std::string::npos ? text : text.substr(0, pos);
	}

	static const std::vector<BusEvent> &Events() { return State().events; }
	static uint32_t Cycles() { return State().units / 256; }
	// What the handler returned (cycles x 256 in the prefetch family).
	static uint32_t Result() { return State().result; }

	static uint16_t Word(uint32_t address) { return static_cast<uint16_t>(Memory_LoadBE16(AtariMemory + (address & 0xFFFFFF))); }
	static void SetWord(uint32_t address, uint16_t value) { Memory_StoreBE16(AtariMemory + (address & 0xFFFFFF), value); }
	static uint8_t Byte(uint32_t address) { return AtariMemory[address & 0xFFFFFF]; }
	static void SetByte(uint32_t address, uint8_t value) { AtariMemory[address & 0xFFFFFF] = value; }

private:
	LogStateGuard log_state_;
	struct RecorderState {
		bool recording = false;
		bool stamp = true;
		bool fetching = false;
		int fetch_offset = 0;
		bool bus_charge = false; // the next x_cycles call is the access's own time
		int32_t last_ipl = 0;
		int32_t next_level = 100;
		uint32_t units = 0;
		uint32_t result = 0;
		std::string text;
		std::vector<BusEvent> events;
	};
	static RecorderState &State()
	{
		static RecorderState state;
		return state;
	}
	static void Token(const std::string &token)
	{
		RecorderState &st = State();
		if (!st.text.empty())
			st.text += ' ';
		st.text += token;
	}
	static void NoteLatch()
	{
		RecorderState &st = State();
		if (st.recording && regs.ipl != st.last_ipl) {
			Token("S");
			st.last_ipl = regs.ipl;
		}
	}
	static void AfterEvent()
	{
		RecorderState &st = State();
		if (st.stamp)
			regs.ipl_sampled = ++st.next_level;
	}
	static void Access(char kind, int size, uint32_t address, uint32_t value)
	{
		RecorderState &st = State();
		st.bus_charge = true;
		if (!st.recording)
			return;
		NoteLatch();
		if (st.fetching && kind == 'r') {
			Token("P" + std::to_string(st.fetch_offset));
			st.events.push_back({'P', 1, address, value});
		} else {
			Token(std::string(1, kind) + (size == 0 ? "b" : "w"));
			st.events.push_back({kind, size, address, value});
		}
		AfterEvent();
	}
	static uint32_t RecordFetch(int offset)
	{
		RecorderState &st = State();
		st.fetching = true;
		st.fetch_offset = offset;
		const uint32_t value = original_fetch_(offset);
		st.fetching = false;
		return value;
	}
	static uint32_t RecordCycles(uint32_t units)
	{
		RecorderState &st = State();
		st.units += units;
		if (st.bus_charge) {
			st.bus_charge = false;
			return units;
		}
		if (st.recording) {
			NoteLatch();
			Token("I" + std::to_string(units / 256));
			st.events.push_back({'I', 0, 0, units / 256});
			AfterEvent();
		}
		return units;
	}
	static uint32_t Address(uint32_t a) { return a & 0xFFFFFF; }
	static uint32_t GetLong(uint32_t a)
	{
		// A long is recorded as its two word accesses, high word first.
		const uint32_t v = Memory_LoadBE32(AtariMemory + Address(a));
		Access('r', 1, a, v >> 16);
		Access('r', 1, a + 2, v & 0xFFFF);
		return v;
	}
	static uint32_t GetWord(uint32_t a)
	{
		const uint32_t v = Memory_LoadBE16(AtariMemory + Address(a));
		Access('r', 1, a, v);
		return v;
	}
	// The bank's instruction fetch (the prefetch family's handlers call it
	// directly): a prefetch of the word at PC + k.
	static uint32_t FetchWord(uint32_t a)
	{
		RecorderState &st = State();
		const bool fetching = st.fetching;
		const int offset = st.fetch_offset;
		st.fetching = true;
		st.fetch_offset = static_cast<int>(a - regs.pc);
		const uint32_t v = GetWord(a);
		st.fetching = fetching;
		st.fetch_offset = offset;
		return v;
	}
	static uint32_t GetByte(uint32_t a)
	{
		const uint32_t v = AtariMemory[Address(a)];
		Access('r', 0, a, v);
		return v;
	}
	static void PutLong(uint32_t a, uint32_t v)
	{
		Access('w', 1, a, v >> 16);
		Access('w', 1, a + 2, v & 0xFFFF);
		Memory_StoreBE32(AtariMemory + Address(a), v);
	}
	static void PutWord(uint32_t a, uint32_t v)
	{
		Access('w', 1, a, v & 0xFFFF);
		Memory_StoreBE16(AtariMemory + Address(a), v);
	}
	static void PutByte(uint32_t a, uint32_t v)
	{
		Access('w', 0, a, v & 0xFF);
		AtariMemory[Address(a)] = static_cast<uint8_t>(v);
	}
	static MemoryBank &Bank()
	{
		static MemoryBank bank = {GetLong, GetWord, GetByte, PutLong, PutWord, PutByte, nullptr, nullptr,
		                          nullptr, "recording", "Recording bus", GetLong, FetchWord, BANK_RAM,
		                          0xFFFFFF, 0, 0};
		return bank;
	}

	static inline FetchFunc original_fetch_ = nullptr;
	CpuMachineSave saved_;
};
