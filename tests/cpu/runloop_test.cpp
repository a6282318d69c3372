#include "cpu/runloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memory.h"
#include "stmemory.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/handlertable.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mnemonics.h"
#include "io/mfp.h"

namespace {

// The test programs are made of these words; one hand-made handler serves
// every opcode and acts on the word it finds at the PC, so the loops can be
// followed through exceptions whose pipeline refill does not exist yet for
// every model.
constexpr uint16_t OP_NOP = 0x4E71;       // runs the next scripted instruction
constexpr uint16_t OP_STOP = 0x4E72;      // STOP #imm
constexpr uint16_t OP_BRK = 0x4AFC;       // asks the loop to break out
constexpr uint16_t OP_QUIT = 0x4AFB;      // a quit request: quit flag and break-out
constexpr uint16_t OP_FAULT = 0x4E70;     // a read that ends in a bus error
constexpr uint16_t OP_MMU_FAULT = 0x2018; // (An)+ updates, flags changed, then a bus error
constexpr uint16_t OP_RECORD = 0x4E7A;    // records the registers (first word of the bus error handler)
constexpr uint16_t OP_CHANGE = 0x4E7B;    // runs the test's configuration change
constexpr uint16_t OP_JUMP = 0x4ED0;      // jumps past the next word, leaving the target in the instruction PC

constexpr uint32_t PROGRAM = 0x1000;
constexpr uint32_t BUS_ERROR_HANDLER = 0x3000;
constexpr uint32_t INTERRUPT_HANDLERS = 0x4000; // + level x 0x100
constexpr uint32_t STACK = 0x20000;
constexpr uint32_t BUS_ERROR_ADDRESS = 0x500000; // a bus-error bank in the ST map
constexpr int64_t START_CLOCK = 1000;

// One scripted instruction for OP_NOP
struct Instr {
	int32_t result = 1024;  // the handler's return value
	int mnemonic = MN_NOP;
	int wait = 0;           // device wait cycles added during the instruction
	int penalty = 0;        // extra_instruction_cycles added
	int fast_fetch = -1;    // value left in the fast-speed fetch counter, -1 none
};

// What each handler call saw
struct Seen {
	uint32_t opcode;   // the opcode the loop passed
	uint16_t word;     // the word at the PC
	uint32_t instr_pc; // the instruction address the loop set
	int64_t clock;     // GlobalCpuClock at entry
};

struct Record {
	uint32_t a0, a1, nzvc, x, stacked_pc;
};

std::vector<Instr> script;
size_t script_pos;
std::vector<Seen> seen;
std::vector<Record> records;
bool irc_holds_opcode; // the 68020 and later take the opcode from irc
void (*change_action)();

uint32_t Pc() { return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base); }

void Advance(uint32_t n)
{
	if (regs.pc_host != nullptr)
		regs.pc_host += n;
	else
		regs.pc += n;
}

void Prefetch()
{
	const uint32_t pc = Pc();
	regs.ir = STMemory_ReadWord(pc);
	regs.irc = irc_holds_opcode ? regs.ir : STMemory_ReadWord(pc + 2);
}

void RunScripted()
{
	if (script_pos >= script.size())
		return;
	const Instr &i = script[script_pos++];
	current_mnemonic = i.mnemonic;
	WaitCycleCount += i.wait;
	extra_instruction_cycles += i.penalty;
	if (i.fast_fetch >= 0)
		regs.fast_fetch_count = i.fast_fetch;
}

uint32_t Interpret(uint32_t opcode)
{
	const uint32_t pc = Pc();
	const uint16_t word = STMemory_ReadWord(pc);
	seen.push_back({opcode, word, regs.instr_pc, GlobalCpuClock});
	current_mnemonic = MN_NOP;
	uint32_t result = 1024;
	// The bus time of the instruction in the cycle-exact loops: 4 cycles.
	ce_cycle_counter += 4 * 256;
	switch (word) {
	case OP_NOP:
		if (script_pos < script.size())
			result = static_cast<uint32_t>(script[script_pos].result);
		RunScripted();
		Advance(2);
		break;
	case OP_STOP:
		regs.imask = (STMemory_ReadWord(pc + 2) >> 8) & 7;
		Advance(4);
		Prefetch();
		m68k_stop();
		return result;
	case OP_BRK:
		M68000_SetSpecial(SPCFLAG_BRK);
		Advance(2);
		break;
	case OP_QUIT:
		QuitRequested = true;
		M68000_SetSpecial(SPCFLAG_BRK);
		Advance(2);
		break;
	case OP_FAULT:
		RunScripted();
		bus_error_pc_offset = 2;
		x_get_word(BUS_ERROR_ADDRESS);
		ADD_FAILURE() << "the read did not leave the instruction";
		Advance(2);
		break;
	case OP_MMU_FAULT:
		MmuRegisterFixup[0] = {8, m68k_areg(0)};
		m68k_areg(0) += 4;
		MmuRegisterFixup[1] = {9, m68k_areg(1)};
		m68k_areg(1) += 4;
		regflags.nzvc ^= CCR_NZVC_N | CCR_NZVC_Z;
		regflags.x ^= CCR_X;
		Advance(2);
		if (change_action)
			change_action();
		x_get_word(BUS_ERROR_ADDRESS);
		ADD_FAILURE() << "the read did not leave the instruction";
		break;
	case OP_RECORD:
		records.push_back({m68k_areg(0), m68k_areg(1), regflags.nzvc, regflags.x,
		                   STMemory_ReadLong(m68k_areg(7) + 2)});
		Advance(2);
		break;
	case OP_CHANGE:
		if (change_action)
			change_action();
		Advance(2);
		break;
	case OP_JUMP: // as the generated jumps do
		regs.pc = pc + 4;
		regs.pc_host = nullptr;
		regs.instr_pc = regs.pc;
		break;
	default:
		ADD_FAILURE() << "unexpected opcode word " << std::hex << word << " at " << pc;
		M68000_SetSpecial(SPCFLAG_BRK);
		Advance(2);
		break;
	}
	Prefetch();
	return result;
}

// Scheduler events: each records when it fired and runs its action.
struct Fired {
	int id;
	int64_t clock;
};
std::vector<Fired> fired;
void (*event_action[CYCINT_ID_COUNT])();

template <int ID>
void Event()
{
	fired.push_back({ID, GlobalCpuClock});
	CycInt_Acknowledge();
	if (event_action[ID])
		event_action[ID]();
}
constexpr CycIntHandler EventHandlers[CYCINT_ID_COUNT] = {
	nullptr,    Event<1>,  Event<2>,  Event<3>,  Event<4>,  Event<5>,  Event<6>,  Event<7>,  Event<8>,
	Event<9>,   Event<10>, Event<11>, Event<12>, Event<13>, Event<14>, Event<15>, Event<16>,
};

void RaiseLevel(int level)
{
	pending_interrupts |= 1u << level;
	M68000_UpdateIntLevel();
}

// The run loops and the configuration each one runs with
struct LoopCase {
	const char *name;
	RunLoopFunc run;
	uint32_t model;
	uint8_t cycle_exact, prefetch;
	uint32_t mmu;
};
const LoopCase LOOP_1_CE = {"m68k_run_1_ce", m68k_run_1_ce, 68000, 1, 1, 0};
const LoopCase LOOP_1 = {"m68k_run_1", m68k_run_1, 68000, 0, 1, 0};
const LoopCase LOOP_2 = {"m68k_run_2", m68k_run_2, 68000, 0, 0, 0};
// The fast loop under an access set that fetches through the counted PC:
// the 68020 has no MMU loop of its own.
const LoopCase LOOP_2_COUNTED_PC = {"m68k_run_2, 68020 with MMU", m68k_run_2, 68020, 0, 0, 68030};
const LoopCase LOOP_2P = {"m68k_run_2p", m68k_run_2p, 68020, 0, 1, 0};
const LoopCase LOOP_2CE = {"m68k_run_2ce", m68k_run_2ce, 68020, 1, 1, 0};
const LoopCase LOOP_3P = {"m68k_run_3p", m68k_run_3p, 68040, 0, 1, 0};
const LoopCase LOOP_3CE = {"m68k_run_3ce", m68k_run_3ce, 68040, 1, 1, 0};
const LoopCase LOOP_MMU030 = {"m68k_run_mmu030", m68k_run_mmu030, 68030, 0, 1, 68030};
const LoopCase LOOP_MMU040 = {"m68k_run_mmu040", m68k_run_mmu040, 68040, 0, 1, 68040};
const LoopCase LOOP_MMU060 = {"m68k_run_mmu060", m68k_run_mmu060, 68060, 0, 1, 68060};

int halts;
bool CountHalt() { halts++; return true; }

class RunLoopTest : public testing::Test {
protected:
	void SetUp() override
	{
		saved_regs = regs;
		saved_flags = regflags;
		saved_current = current_cpu_config;
		saved_pending = pending_cpu_config;
		saved_ce_table = ce_table_active;
		saved_handlers.assign(opcode_handler_table, opcode_handler_table + 65536);
		saved_pending_interrupts = pending_interrupts;
		saved_cycle_exact_cfg = Config.System.bCycleExactCpu;
		saved_pair = PairingArray[MN_ASR][MN_MOVE];
		saved_log_file = LogFile;
		saved_log_level = TextLogLevel;
		saved_mfp = MfpRegisters;
		saved_mfp_ack_hook = m68k_mfp_ack_hook;
		for (int id = 0; id < CYCINT_ID_COUNT; id++)
			saved_events[id] = CycInt_SetHandlerForTest(id, EventHandlers[id]);
		Reset();
	}

	// A fresh machine for each case: memory with the vectors and handlers,
	// the test handler in every slot, an empty scheduler, zero time.
	void Reset()
	{
		Memory_Init();
		current_cpu_config.address_24bit = 1;
		Memory_InitMap(0x80000, 0, 0xE00000);
		for (uint32_t a = 0; a < 0x400; a += 4)
			STMemory_WriteLong(a, 0x7000); // every other vector: an address that holds no program
		STMemory_WriteLong(2 * 4, BUS_ERROR_HANDLER);
		for (int level = 1; level <= 7; level++)
			STMemory_WriteLong(4 * (24 + level), InterruptHandler(level));
		Program(BUS_ERROR_HANDLER, {OP_RECORD, OP_BRK});
		for (int level = 1; level <= 7; level++)
			Program(InterruptHandler(level), {OP_BRK});

		for (auto &slot : opcode_handler_table)
			slot = Interpret;
		for (int id = 0; id < CYCINT_ID_COUNT; id++) {
			CycInt_SetHandlerForTest(id, EventHandlers[id]);
			event_action[id] = nullptr;
		}
		CycInt_Clear();
		pending_handler = nullptr;
		// The MFP at power-on: no request that an earlier machine left
		// pending reaches the loops.
		MFP_Reset();

		PairingArray[MN_ASR][MN_MOVE] = 1;
		script.clear();
		script_pos = 0;
		seen.clear();
		records.clear();
		fired.clear();
		change_action = nullptr;
		halts = 0;
		m68k_halt_hook = CountHalt;
		pending_interrupts = 0;
		QuitRequested = false;
		TraceFlags = 0;
		GlobalCpuClock = START_CLOCK;
		PendingCpuCycles = 0;
		WaitCycleCount = 0;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		m68k_speed_multiplier = 0;
		m68k_prev_cycle_value = 0;
		extra_instruction_cycles = 0;
		pairing_prev_mnemonic = 0;
		pairing_prev_cycles = 0;
		MmuRegisterFixup[0] = {-1, 0};
		MmuRegisterFixup[1] = {-1, 0};
		regflags = {};
		pending_cpu_config.clock_multiplier = 0;
		pending_cpu_config.cpu_frequency = 0;
		m68k_cpu_change_flags = 0;
	}

	void TearDown() override
	{
		for (int id = 0; id < CYCINT_ID_COUNT; id++)
			CycInt_SetHandlerForTest(id, saved_events[id]);
		CycInt_Clear();
		pending_handler = nullptr;
		std::copy(saved_handlers.begin(), saved_handlers.end(), opcode_handler_table);
		regs = saved_regs;
		regflags = saved_flags;
		current_cpu_config = saved_current;
		pending_cpu_config = saved_pending;
		ce_table_active = saved_ce_table;
		pending_interrupts = saved_pending_interrupts;
		Config.System.bCycleExactCpu = saved_cycle_exact_cfg;
		PairingArray[MN_ASR][MN_MOVE] = saved_pair;
		LogFile = saved_log_file;
		TextLogLevel = saved_log_level;
		m68k_halt_hook = nullptr;
		MfpRegisters = saved_mfp;
		m68k_mfp_ack_hook = saved_mfp_ack_hook;
		m68k_speed_multiplier = 0;
		QuitRequested = false;
		WaitCycleCount = 0;
		m68k_select_access_funcs();
	}

	static uint32_t InterruptHandler(int level) { return INTERRUPT_HANDLERS + 0x100 * static_cast<uint32_t>(level); }

	static void Program(uint32_t address, std::initializer_list<uint16_t> words)
	{
		for (uint16_t w : words) {
			STMemory_WriteWord(address, w);
			address += 2;
		}
	}

	// The CPU as m68k_go and the table selection would leave it for the loop.
	static void Configure(const LoopCase &loop)
	{
		CpuConfig &c = current_cpu_config;
		c.cpu_model = loop.model;
		c.cycle_exact = loop.cycle_exact;
		c.memory_cycle_exact = loop.cycle_exact;
		c.prefetch = loop.prefetch;
		c.mmu_model = loop.mmu;
		c.fpu_model = 0;
		c.speed = 0;
		c.jit_cache_size = 0;
		ce_table_active = loop.cycle_exact && loop.model <= 68030 ? 1 : 0;
		Config.System.bCycleExactCpu = loop.cycle_exact;
		regs.pc_access_mode = (loop.cycle_exact || loop.prefetch || loop.mmu) ? 1 : 0;
		regs.cycleunit = 256;
		irc_holds_opcode = loop.model >= 68020;
		m68k_select_access_funcs();
		m68k_flush_icache(); // no line an earlier machine's program left
	}

	// Supervisor state with the mask given, the PC at `pc`, the pipeline full;
	// a running CPU, not one an earlier machine's double fault halted (its
	// STOP wait would never end).
	static void Start(uint32_t pc, int mask = 0, uint32_t isp = STACK)
	{
		regs.isp = isp;
		regs.usp = 0x30000;
		regs.vbr = 0;
		regs.stopped = 0;
		regs.halted = 0;
		regs.sr = static_cast<uint16_t>(0x2000 | (mask << 8));
		m68k_unpack_sr();
		regs.SpecialFlags = 0;
		regs.ipl = -1;
		regs.ipl_sampled = -1;
		regs.fast_fetch_count = 0;
		regs.cacr = 0;
		if (regs.pc_access_mode > 0) {
			regs.pc_host = nullptr;
			regs.pc_host_base = nullptr;
		} else {
			regs.pc_host = Memory_GetBank(pc)->xlate(pc);
			regs.pc_host_base = regs.pc_host;
		}
		regs.pc = pc;
		regs.instr_pc = pc;
		Prefetch();
	}

	static std::vector<uint16_t> Words()
	{
		std::vector<uint16_t> words;
		for (const Seen &s : seen)
			words.push_back(s.word);
		return words;
	}

	CpuRegFile saved_regs{};
	CpuCondCodes saved_flags{};
	CpuConfig saved_current{}, saved_pending{};
	uint8_t saved_ce_table = 0;
	std::vector<cpuop_func> saved_handlers;
	CycIntHandler saved_events[CYCINT_ID_COUNT] = {};
	uint32_t saved_pending_interrupts = 0;
	bool saved_cycle_exact_cfg = false;
	uint8_t saved_pair = 0;
	FILE *saved_log_file = nullptr;
	int saved_log_level = 0;
	MfpState saved_mfp{};
	int (*saved_mfp_ack_hook)(int) = nullptr;
};

// Every loop takes the opcode from its place, sets the instruction address,
// charges the instruction's time and returns at the boundary after a
// break-out request.
TEST_F(RunLoopTest, EachLoopRunsInstructionsUntilBreakOut)
{
	struct Row {
		const LoopCase *loop;
		int64_t cycles;          // charged for NOP, NOP, BRK
		int64_t ce_after;        // the cycle-exact counter after the return, -1 not checked
	};
	const Row rows[] = {
		{&LOOP_1_CE, 12, 0},     // the bus time the handlers charged; counter 0 after each instruction
		{&LOOP_1, 12, -1},       // the handlers' results
		{&LOOP_2, 12, -1},
		{&LOOP_2_COUNTED_PC, 12, -1}, // the opcode through the fetch slot, not the host pointer
		{&LOOP_2P, 12, -1},
		{&LOOP_2CE, 12, 1024},   // the counter keeps the last instruction's time
		{&LOOP_3P, 3, -1},       // 1 cycle per instruction whatever the handler returns
		// 1 cycle of opcode fetch on top of the handler's time; the first
		// fetch also reads the line, the cache being off: from the 2-cycle
		// bus boundary after the fetch's cycle, 8 word reads of 2 cycles on
		// the chip bus.
		{&LOOP_3CE, 3 * (1 + 4) + 1 + 8 * 2, 1280},
		{&LOOP_MMU030, 12, -1},
		{&LOOP_MMU040, 12, -1},
		{&LOOP_MMU060, 12, -1},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.loop->name);
		Reset();
		Configure(*row.loop);
		Program(PROGRAM, {OP_NOP, OP_NOP, OP_BRK, OP_NOP});
		Start(PROGRAM);
		const int32_t pending_before = pending_count;
		row.loop->run();

		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_NOP, OP_NOP, OP_BRK}));
		for (size_t i = 0; i < seen.size(); i++) {
			EXPECT_EQ(seen[i].opcode, seen[i].word) << i;
			EXPECT_EQ(seen[i].instr_pc, PROGRAM + 2 * i) << i;
		}
		EXPECT_EQ(GlobalCpuClock - START_CLOCK, row.cycles);
		EXPECT_EQ(PendingCpuCycles, row.cycles);
		EXPECT_EQ(pending_before - pending_count, row.cycles * CYCINT_UNITS_PER_CPU_CYCLE);
		EXPECT_EQ(regs.SpecialFlags & SPCFLAG_BRK, 0u);
		EXPECT_EQ(mmu_try_depth(), 0);
		if (row.ce_after >= 0) {
			EXPECT_EQ(ce_cycle_counter, static_cast<uint32_t>(row.ce_after));
		}
	}
}

// The time each instruction is charged: speed scaling, the 4-cycle grid, the
// wait cycles of devices, the instruction-pairing rule and the cycle-exact
// counters.
TEST_F(RunLoopTest, ChargesEachInstructionByTheLoopsRule)
{
	const Instr asr6 = {1536, MN_ASR}, move6 = {1536, MN_MOVE};
	struct Row {
		const char *what;
		const LoopCase *loop;
		std::vector<Instr> script;
		std::vector<int64_t> charged;
		int32_t multiplier = 0;
		int32_t speed = 0;
		int event_at = 0; // cycles to a scheduler event, 0 for none
	};
	const std::vector<Row> rows = {
		{"4 cycles", &LOOP_1, {{1024}}, {4}},
		{"6 cycles round up", &LOOP_1, {{1536}}, {8}},
		{"a pair costs 8 + 4", &LOOP_1, {asr6, move6}, {8, 4}},
		{"no pair after 4n cycles", &LOOP_1, {{1024, MN_ASR}, move6}, {4, 8}},
		{"not a pair", &LOOP_1, {{1536, MN_MOVE}, {1536, MN_ASR}}, {8, 8}},
		{"penalty makes the pair", &LOOP_1, {asr6, {1024, MN_MOVE, 0, 2}}, {8, 4}},
		{"penalty rounds up", &LOOP_1, {{1024, MN_NOP, 0, 2}}, {8}},
		{"the previous penalty makes the pair", &LOOP_1, {{1024, MN_ASR, 0, 2}, move6}, {8, 4}},
		{"a pair is not charged its penalty", &LOOP_1, {asr6, {1536, MN_MOVE, 0, 2}}, {8, 4}},
		{"scaled, then the wait cycles", &LOOP_1, {{1024, MN_NOP, 2}}, {16}, 24576, 0},
		{"wait cycles inside the instruction", &LOOP_1, {{1024, MN_NOP, 1}}, {8}},
		{"wait cycles make the pair", &LOOP_1, {asr6, {1024, MN_MOVE, 2}}, {8, 4}},
		{"speed multiplier", &LOOP_1, {{2048}}, {4}, 4096, 0},
		{"no multiplier at negative speed", &LOOP_1, {{2048}}, {8}, 4096, -1},
		{"fast: wait cycles apart", &LOOP_2, {{1024, MN_NOP, 1}}, {8}},
		{"fast: speed multiplier", &LOOP_2, {{2048}, {2048}}, {4, 4}, 4096, 0},
		{"fast: penalty", &LOOP_2, {asr6, {1024, MN_MOVE, 0, 2}}, {8, 4}},
		{"fast: pairs", &LOOP_2, {asr6, move6}, {8, 4}},
		{"fast: a pair across an event", &LOOP_2, {asr6, move6}, {8, 4}, 0, 0, 8},
		{"fast: wait cycles, then an event", &LOOP_2, {{1024, MN_NOP, 1}, {1024}}, {8, 4}, 0, 0, 6},
		{"prefetch: a pair across an event", &LOOP_1, {asr6, move6}, {8, 4}, 0, 0, 8},
		{"020 prefetch: rounded, then the wait", &LOOP_2P, {{1536, MN_NOP, 1}}, {12}},
		{"020 prefetch: no pairing", &LOOP_2P, {asr6, move6}, {8, 8}},
		{"040 prefetch: 1 cycle and the wait", &LOOP_3P, {{2048, MN_NOP, 1}}, {5}},
		{"040 MMU: rounded, then the wait", &LOOP_MMU040, {{1536, MN_NOP, 1}}, {12}},
		{"cycle-exact: 16 fast fetches cost 8", &LOOP_1_CE, {{0, MN_NOP, 0, 0, 16}}, {12}},
		{"cycle-exact: 15 fast fetches wait", &LOOP_1_CE, {{0, MN_NOP, 0, 0, 15}}, {4}},
		{"020 cycle-exact: fast fetches", &LOOP_2CE, {{0, MN_NOP, 0, 0, 16}}, {12}},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure(*row.loop);
		current_cpu_config.speed = row.speed;
		m68k_speed_multiplier = row.multiplier;
		if (row.event_at != 0)
			CycInt_AddRelative(row.event_at, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
		script = row.script;
		const uint32_t count = static_cast<uint32_t>(row.script.size());
		for (uint32_t i = 0; i < count; i++)
			STMemory_WriteWord(PROGRAM + 2 * i, OP_NOP);
		STMemory_WriteWord(PROGRAM + 2 * count, OP_BRK);
		Start(PROGRAM);
		row.loop->run();

		ASSERT_EQ(seen.size(), row.charged.size() + 1);
		std::vector<int64_t> charged;
		for (size_t i = 0; i + 1 < seen.size(); i++)
			charged.push_back(seen[i + 1].clock - seen[i].clock);
		EXPECT_EQ(charged, row.charged);
		if (row.event_at != 0) {
			ASSERT_EQ(fired.size(), 1u);
			EXPECT_EQ(fired[0].clock - START_CLOCK, row.charged[0]);
		}
		EXPECT_EQ(WaitCycleCount, 0);
		EXPECT_EQ(extra_instruction_cycles, 0);
	}
}

// The previous instruction's value, the pairing state and the cycle-exact
// counter are what the instructions so far left them, wherever code other
// than the loop looks at them: in a scheduler event, after a fault's
// exception, when the loop has returned.
TEST_F(RunLoopTest, CarriedStateIsCurrentWhereOtherCodeLooks)
{
	struct State {
		int32_t mnemonic, cycles, value;
		uint32_t ce;
		bool paired;
		bool operator==(const State &) const = default;
	};
	static State at_event;
	const auto now = [] {
		return State{pairing_prev_mnemonic, pairing_prev_cycles, m68k_prev_cycle_value, ce_cycle_counter,
		             pairing_detected};
	};
	static State (*take)() = nullptr;
	take = +now;
	const Instr asr6 = {1536, MN_ASR}, move6 = {1536, MN_MOVE};
	struct Row {
		const char *what;
		const LoopCase *loop;
		bool fault;  // the third instruction ends in a bus error
		State event; // after the second instruction
		State end;
	};
	// Each handler call adds 4 cycles of its own to the counter, the loop
	// the previous instruction's value before each call, the bus error its
	// exception's time.
	const std::vector<Row> rows = {
		{"fast", &LOOP_2, false, {MN_MOVE, 6, 1536, 3584, true}, {MN_NOP, 4, 1024, 6144, false}},
		{"fast through the fetch slot", &LOOP_2_COUNTED_PC, false, {MN_MOVE, 6, 1536, 3584, true},
		 {MN_NOP, 4, 1024, 6144, false}},
		{"fast, a fault", &LOOP_2, true, {MN_MOVE, 6, 1536, 3584, true}, {MN_NOP, 4, 1024, 23552, false}},
		{"prefetch", &LOOP_1, false, {MN_MOVE, 6, 1536, 3584, true}, {MN_NOP, 4, 1024, 6144, false}},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure(*row.loop);
		at_event = {};
		event_action[CYCINT_ID_MFP_TIMERA] = [] { at_event = take(); };
		CycInt_AddRelative(12, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
		script = {asr6, move6};
		if (row.fault)
			Program(PROGRAM, {OP_NOP, OP_NOP, OP_FAULT});
		else
			Program(PROGRAM, {OP_NOP, OP_NOP, OP_BRK});
		Start(PROGRAM);
		row.loop->run();

		ASSERT_EQ(fired.size(), 1u);
		EXPECT_EQ(at_event, row.event);
		EXPECT_EQ(now(), row.end);
	}
}

// Events come due in time order and run at the first instruction boundary
// at or after their time.
TEST_F(RunLoopTest, SchedulerEventsFireInTimeOrderWhileRunning)
{
	for (const LoopCase *loop : {&LOOP_1_CE, &LOOP_1, &LOOP_2}) {
		SCOPED_TRACE(loop->name);
		Reset();
		Configure(*loop);
		for (uint32_t a = PROGRAM; a < PROGRAM + 200; a += 2)
			STMemory_WriteWord(a, OP_NOP);
		event_action[CYCINT_ID_MFP_TIMERD] = [] { M68000_SetSpecial(SPCFLAG_BRK); };
		CycInt_AddRelative(30, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
		CycInt_AddRelative(10, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERB);
		CycInt_AddRelative(22, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERC);
		CycInt_AddRelative(50, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERD);
		Start(PROGRAM);
		loop->run();

		ASSERT_EQ(fired.size(), 4u);
		const int ids[] = {CYCINT_ID_MFP_TIMERB, CYCINT_ID_MFP_TIMERC, CYCINT_ID_MFP_TIMERA, CYCINT_ID_MFP_TIMERD};
		const int64_t at[] = {12, 24, 32, 52};
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(fired[i].id, ids[i]) << i;
			EXPECT_EQ(fired[i].clock - START_CLOCK, at[i]) << i;
		}
		EXPECT_EQ(seen.size(), 13u); // the loop left at the boundary where the last event fired
	}
}

// While stopped, time passes in 4-cycle steps and events keep firing; a
// level at the mask leaves the CPU stopped, a higher one wakes it.
TEST_F(RunLoopTest, StopWaitsForAnInterruptAboveTheMask)
{
	for (const LoopCase *loop : {&LOOP_1_CE, &LOOP_1, &LOOP_2, &LOOP_2CE}) {
		SCOPED_TRACE(loop->name);
		Reset();
		Configure(*loop);
		Program(PROGRAM, {OP_STOP, 0x2200, OP_BRK});
		event_action[CYCINT_ID_MFP_TIMERA] = [] {
			EXPECT_TRUE(regs.stopped);
			RaiseLevel(2);
		};
		event_action[CYCINT_ID_MFP_TIMERB] = [] { RaiseLevel(4); };
		CycInt_AddRelative(22, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
		CycInt_AddRelative(62, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERB);
		Start(PROGRAM);
		loop->run();

		ASSERT_EQ(fired.size(), 2u);
		EXPECT_EQ(fired[0].clock - START_CLOCK, 24); // STOP ends at 4, then steps of 4
		EXPECT_EQ(fired[1].clock - START_CLOCK, 64);
		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_STOP, OP_BRK}));
		EXPECT_EQ(seen.back().instr_pc, InterruptHandler(4));
		EXPECT_FALSE(regs.stopped);
		EXPECT_EQ(regs.SpecialFlags & SPCFLAG_STOP, 0u);
		EXPECT_EQ(regs.imask, 4);
	}
}

// The STOP wait may pass the time up to the next event in one step, but
// every event and every interrupt stays on the 4-cycle grid of single
// passes: moving the waking event later by a multiple of 40 cycles (the bus
// grid and the E clock keep their phase) moves the whole run by exactly as
// much, and the reference runs, too short for a larger step, match the grid.
// The MFP's request reaches the CPU one pass after its output; a step
// taken while it is on its way would take the interrupt at the next event.
TEST_F(RunLoopTest, StopWaitKeepsEventsAndInterruptsOnThePassGrid)
{
	constexpr int MFP_CHANNEL = MFP_CHANNEL_TIMER_A;
	constexpr uint32_t MFP_VECTOR_BASE = 0x40;
	const MfpState saved_mfp = MfpRegisters;
	int (*const saved_ack)(int) = m68k_mfp_ack_hook;
	struct Wake {
		const char *what;
		void (*action)();
		int level;
	};
	const Wake wakes[] = {
		{"autovector level 4", [] { RaiseLevel(4); }, 4},
		{"MFP channel", [] { MFP_RaiseChannel(MFP_CHANNEL, 0); }, 6},
	};
	struct Outcome {
		int64_t fired_at, handler_at;
		std::vector<uint16_t> words;
		uint32_t handler_pc;
	};
	for (const LoopCase *loop : {&LOOP_1_CE, &LOOP_1, &LOOP_2, &LOOP_2CE}) {
		for (const Wake &wake : wakes) {
			for (int offset = 17; offset <= 20; offset++) {
				auto run = [&](int64_t delay) {
					Reset();
					Configure(*loop);
					MFP_Reset();
					MfpRegisters.IERA = MfpRegisters.IMRA = static_cast<uint8_t>(1u << (MFP_CHANNEL - 8));
					MfpRegisters.VR = MFP_VECTOR_BASE;
					m68k_mfp_ack_hook = MFP_AcknowledgeIrq;
					STMemory_WriteLong(4 * (MFP_VECTOR_BASE + MFP_CHANNEL), InterruptHandler(6));
					Program(PROGRAM, {OP_STOP, 0x2300, OP_BRK});
					event_action[CYCINT_ID_MFP_TIMERA] = wake.action;
					event_action[CYCINT_ID_MFP_TIMERD] = [] { ADD_FAILURE() << "still stopped"; };
					CycInt_AddRelative(static_cast<int>(delay), CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
					CycInt_AddRelative(static_cast<int>(delay) + 100000, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERD);
					Start(PROGRAM);
					loop->run();
					Outcome out{-1, -1, Words(), seen.empty() ? 0 : seen.back().instr_pc};
					if (!fired.empty())
						out.fired_at = fired[0].clock - START_CLOCK;
					if (!seen.empty())
						out.handler_at = seen.back().clock - START_CLOCK;
					return out;
				};
				SCOPED_TRACE(std::string(loop->name) + ", " + wake.what + ", offset " + std::to_string(offset));
				const Outcome ref = run(offset);
				// STOP ends at cycle 4; the event runs at the first pass at or after it
				// (the first pass of the 68020 loop takes 8 cycles).
				EXPECT_EQ(ref.fired_at, 4 + (offset - 4 + 3) / 4 * 4);
				EXPECT_EQ(ref.handler_pc, InterruptHandler(wake.level));
				for (int64_t shift : {int64_t{40}, int64_t{40} * 250, int64_t{40} * 25000}) {
					SCOPED_TRACE("later by " + std::to_string(shift));
					const Outcome later = run(offset + shift);
					EXPECT_EQ(later.fired_at, ref.fired_at + shift);
					EXPECT_EQ(later.handler_at, ref.handler_at + shift);
					EXPECT_EQ(later.handler_pc, ref.handler_pc);
					EXPECT_EQ(later.words, ref.words);
				}
			}
		}
	}
	MfpRegisters = saved_mfp;
	m68k_mfp_ack_hook = saved_ack;
}

// Level 7 is not maskable: it ends STOP #$2700.
TEST_F(RunLoopTest, LevelSevenWakesStopWithMaskSeven)
{
	for (const LoopCase *loop : {&LOOP_1_CE, &LOOP_2CE}) {
		SCOPED_TRACE(loop->name);
		Reset();
		Configure(*loop);
		Program(PROGRAM, {OP_STOP, 0x2700, OP_BRK});
		event_action[CYCINT_ID_MFP_TIMERA] = [] { regs.ipl_sampled = 7; };
		CycInt_AddRelative(40, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
		Start(PROGRAM);
		loop->run();

		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_STOP, OP_BRK}));
		EXPECT_EQ(seen.back().instr_pc, InterruptHandler(7));
		EXPECT_FALSE(regs.stopped);
	}
}

// The 68020/68030 cycle-exact loop makes the level at the CPU's inputs the
// level it acts on after each instruction, so the interrupt follows the next
// instruction; the 68000 loop leaves the latching to the instructions.
TEST_F(RunLoopTest, PinnedLevelIsTakenAfterTheNextInstruction)
{
	struct Row {
		const LoopCase *loop;
		std::vector<uint16_t> words;
	};
	const Row rows[] = {
		{&LOOP_2CE, {OP_NOP, OP_NOP, OP_BRK}},
		{&LOOP_1_CE, {OP_NOP, OP_NOP, OP_NOP, OP_BRK}},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.loop->name);
		Reset();
		Configure(*row.loop);
		Program(PROGRAM, {OP_NOP, OP_NOP, OP_NOP, OP_BRK});
		event_action[CYCINT_ID_MFP_TIMERA] = [] { regs.ipl_sampled = 4; };
		CycInt_AddRelative(2, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
		Start(PROGRAM, 3);
		row.loop->run();

		EXPECT_EQ(Words(), row.words);
	}
}

// A quit request while the CPU is stopped ends the STOP wait at once, the
// run loop returns and so does m68k_go.
TEST_F(RunLoopTest, QuitWhileStoppedReturnsFromTheCpu)
{
	Configure(LOOP_1_CE);
	Program(PROGRAM, {OP_STOP, 0x2700, OP_BRK});
	event_action[CYCINT_ID_MFP_TIMERA] = [] {
		QuitRequested = true;
		M68000_SetSpecial(SPCFLAG_BRK);
	};
	CycInt_AddRelative(40, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
	Start(PROGRAM);
	m68k_go(1);

	EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_STOP}));
	EXPECT_TRUE(regs.stopped);
	EXPECT_EQ(GlobalCpuClock - START_CLOCK, 40);
	EXPECT_EQ(regs.SpecialFlags & SPCFLAG_BRK, 0u);
}

// A mode change releases a stopped CPU; only the cycle-exact 68000 spends
// 6 cycles on it before the refill, and no time passes before the first
// check. In the cycle-exact modes the refill's two reads cost 4 cycles each;
// after the 6 cycles the first one also waits 2 cycles for its bus slot.
TEST_F(RunLoopTest, ModeChangeReleasesStop)
{
	struct Row {
		const char *what;
		LoopCase loop;
		uint32_t units;
	};
	const Row rows[] = {
		{"68000 cycle-exact", LOOP_1_CE, (6 + 2 + 4 + 4) * 256},
		{"68010 cycle-exact", {"", nullptr, 68010, 1, 1, 0}, (4 + 4) * 256},
		{"68000 prefetch", LOOP_1, 0},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure(row.loop);
		Program(PROGRAM, {0x1234, 0x5678});
		Start(PROGRAM);
		regs.ir = 0;
		regs.irc = 0;
		regs.stopped = 1;
		regs.SpecialFlags = SPCFLAG_STOP | SPCFLAG_MODE_CHANGE;
		EXPECT_EQ(m68k_service_special_flags(), 1);
		EXPECT_FALSE(regs.stopped);
		EXPECT_EQ(regs.SpecialFlags, SPCFLAG_MODE_CHANGE);
		EXPECT_EQ(ce_cycle_counter, row.units);
		EXPECT_EQ(GlobalCpuClock, START_CLOCK);
		EXPECT_EQ(regs.ir, 0x1234); // the pipeline was refilled at the PC
		EXPECT_EQ(regs.irc, 0x5678);
	}
}

// A bus error in an instruction is taken as exception 2 and the loop goes on
// with the handler, with every recovery point popped.
TEST_F(RunLoopTest, BusErrorInAnInstructionIsTakenAndTheLoopGoesOn)
{
	for (const LoopCase *loop : {&LOOP_1_CE, &LOOP_1, &LOOP_2, &LOOP_2P, &LOOP_2CE, &LOOP_3P, &LOOP_3CE}) {
		SCOPED_TRACE(loop->name);
		Reset();
		Configure(*loop);
		Program(PROGRAM, {OP_FAULT, OP_NOP});
		Start(PROGRAM);
		loop->run();

		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_FAULT, OP_RECORD, OP_BRK}));
		ASSERT_EQ(seen.size(), 3u);
		EXPECT_EQ(seen[1].instr_pc, BUS_ERROR_HANDLER);
		EXPECT_EQ(AddressErrorInfo.fault_e3, BUS_ERROR_ADDRESS);
		EXPECT_LT(m68k_areg(7), STACK); // a frame was stacked
		EXPECT_EQ(mmu_try_depth(), 0);
	}
}

// A trace taken after a jump: the 68020-and-later frame (format 2) stacks
// the next instruction as its PC and the traced instruction's own address,
// whatever the handler left in the instruction PC.
TEST_F(RunLoopTest, TraceFrameAfterAJumpNamesTheJump)
{
	constexpr uint32_t TRACE_HANDLER = 0x6000;
	for (const LoopCase *loop : {&LOOP_2_COUNTED_PC, &LOOP_2P, &LOOP_2CE, &LOOP_3P, &LOOP_3CE, &LOOP_MMU030,
	                             &LOOP_MMU040, &LOOP_MMU060}) {
		SCOPED_TRACE(loop->name);
		Reset();
		Configure(*loop);
		STMemory_WriteLong(4 * 9, TRACE_HANDLER);
		Program(TRACE_HANDLER, {OP_BRK});
		Program(PROGRAM, {OP_JUMP, OP_BRK, OP_BRK});
		Start(PROGRAM);
		regs.t1 = 1;
		regs.SpecialFlags |= SPCFLAG_TRACE | SPCFLAG_DOTRACE;
		loop->run();
		const uint32_t frame = STACK - 12;
		ASSERT_EQ(m68k_areg(7), frame);
		EXPECT_EQ(STMemory_ReadWord(frame + 6), 0x2024u) << "format 2, vector 9";
		EXPECT_EQ(STMemory_ReadLong(frame + 2), PROGRAM + 4) << "the next instruction";
		EXPECT_EQ(STMemory_ReadLong(frame + 8), PROGRAM) << "the traced instruction";
	}
}

// The prefetch 68000 loop charges nothing of an instruction that ends in a
// bus error, its indexed operands' extra cycles included: the handler's
// first instruction is charged its own count alone.
TEST_F(RunLoopTest, BusErrorDropsTheFaultingInstructionsExtraCycles)
{
	Configure(LOOP_1);
	script = {{1024, MN_NOP, 0, 2}};
	Program(PROGRAM, {OP_FAULT, OP_NOP});
	Start(PROGRAM);
	LOOP_1.run();

	ASSERT_EQ(seen.size(), 3u);
	EXPECT_EQ(seen[1].instr_pc, BUS_ERROR_HANDLER);
	EXPECT_EQ(seen[2].clock - seen[1].clock, 4);
	EXPECT_EQ(extra_instruction_cycles, 0);
}

// In the MMU modes the faulting instruction is undone: its condition codes
// and address-register updates come back and the frame stacks its address,
// so RTE restarts it.
TEST_F(RunLoopTest, MmuFaultRestoresTheInstructionsStartState)
{
	struct Row {
		const char *what;
		const LoopCase *loop;
		bool not_restartable;
		bool a1_restored;
		uint32_t stacked_pc;
	};
	const Row rows[] = {
		{"68030", &LOOP_MMU030, false, true, PROGRAM},
		{"68040", &LOOP_MMU040, false, false, PROGRAM},
		{"68040, instruction not restartable", &LOOP_MMU040, true, false, PROGRAM + 2},
		{"68060", &LOOP_MMU060, false, true, PROGRAM},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure(*row.loop);
		Program(PROGRAM, {OP_MMU_FAULT});
		if (row.not_restartable)
			change_action = [] { mmu040_restartable = 0; };
		Start(PROGRAM);
		m68k_areg(0) = 0x8000;
		m68k_areg(1) = 0x9000;
		regflags.nzvc = CCR_NZVC_C;
		regflags.x = 0;
		row.loop->run();

		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_MMU_FAULT, OP_RECORD, OP_BRK}));
		ASSERT_EQ(records.size(), 1u);
		const Record &r = records[0];
		EXPECT_EQ(r.a0, 0x8000u);
		EXPECT_EQ(r.a1, row.a1_restored ? 0x9000u : 0x9004u);
		// A complete instruction (its final write faulted) keeps the
		// condition codes it set.
		EXPECT_EQ(r.nzvc & (CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C),
		          row.not_restartable ? CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_C : CCR_NZVC_C);
		EXPECT_EQ(r.x & CCR_X, row.not_restartable ? CCR_X : 0u);
		EXPECT_EQ(r.stacked_pc, row.stacked_pc);
		EXPECT_EQ(MmuRegisterFixup[0].reg, -1);
		EXPECT_EQ(MmuRegisterFixup[1].reg, row.a1_restored ? -1 : 9);
		EXPECT_EQ(mmu_try_depth(), 0);
	}
}

// A fault while the MMU loop takes the exception is a double fault: the
// halt dialog, and the loop returns with its recovery points popped.
TEST_F(RunLoopTest, MmuDoubleFaultHalts)
{
	for (const LoopCase *loop : {&LOOP_MMU030, &LOOP_MMU040, &LOOP_MMU060}) {
		SCOPED_TRACE(loop->name);
		Reset();
		Configure(*loop);
		Program(PROGRAM, {OP_MMU_FAULT});
		Start(PROGRAM, 0, BUS_ERROR_ADDRESS); // the frame cannot be stacked
		loop->run();

		EXPECT_EQ(halts, 1);
		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_MMU_FAULT}));
		EXPECT_EQ(mmu_try_depth(), 0);
	}
}

// The loops return by themselves when the configuration no longer selects
// them, and at once on a mode change (which m68k_go handles).
TEST_F(RunLoopTest, LoopsReturnWhenTheyNoLongerFit)
{
	struct Row {
		const char *what;
		const LoopCase *loop;
		void (*change)();
		uint32_t flags_after;
	};
	const Row rows[] = {
		{"cycle-exact off", &LOOP_1_CE, [] { current_cpu_config.cycle_exact = 0; }, 0},
		{"68020 in the 68000 loop", &LOOP_1_CE, [] { current_cpu_config.cpu_model = 68020; }, 0},
		{"prefetch off", &LOOP_1, [] { current_cpu_config.prefetch = 0; }, 0},
		{"cycle-exact on", &LOOP_1, [] { current_cpu_config.cycle_exact = 1; }, 0},
		{"mode change, cycle-exact", &LOOP_1_CE, [] { M68000_SetSpecial(SPCFLAG_MODE_CHANGE); },
		 SPCFLAG_MODE_CHANGE},
		{"mode change, fast", &LOOP_2, [] { M68000_SetSpecial(SPCFLAG_MODE_CHANGE); }, SPCFLAG_MODE_CHANGE},
		{"mode change, MMU", &LOOP_MMU040, [] { M68000_SetSpecial(SPCFLAG_MODE_CHANGE); },
		 SPCFLAG_MODE_CHANGE},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure(*row.loop);
		Program(PROGRAM, {OP_CHANGE, OP_NOP, OP_BRK});
		change_action = row.change;
		Start(PROGRAM);
		row.loop->run();

		EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_CHANGE}));
		EXPECT_EQ(regs.SpecialFlags, row.flags_after);
	}
}

// m68k_go re-enters the loop that fits after a configuration change, with the
// PC and pipeline re-derived when the CPU was rebuilt.
TEST_F(RunLoopTest, GoSwitchesLoopsAfterAModeChange)
{
	FILE *log = tmpfile();
	ASSERT_NE(log, nullptr);
	LogFile = log;
	TextLogLevel = LOG_DEBUG;
	Configure(LOOP_1_CE);
	Program(PROGRAM, {OP_NOP, OP_CHANGE, OP_NOP, OP_QUIT});
	change_action = [] {
		current_cpu_config.cycle_exact = 0;
		current_cpu_config.memory_cycle_exact = 0;
		ce_table_active = 0;
		Config.System.bCycleExactCpu = false;
		m68k_cpu_change_flags = CPU_CHANGE_REBUILT;
		M68000_SetSpecial(SPCFLAG_MODE_CHANGE);
	};
	Start(PROGRAM);
	m68k_go(1);

	EXPECT_EQ(Words(), (std::vector<uint16_t>{OP_NOP, OP_CHANGE, OP_NOP, OP_QUIT}));
	EXPECT_EQ(seen[2].instr_pc, PROGRAM + 4);
	EXPECT_EQ(m68k_cpu_change_flags, 0u);
	std::string lines;
	rewind(log);
	char line[128];
	while (fgets(line, sizeof(line), log))
		if (std::string(line).find("m68k_run") != std::string::npos)
			lines += line;
	fclose(log);
	EXPECT_EQ(lines, "m68k_run_1_ce\nexit m68k_run\nm68k_run_1\nexit m68k_run\n");
}

TEST(RunLoopChoice, FollowsModelAndAccuracy)
{
	struct Row {
		uint32_t model;
		uint8_t cycle_exact, prefetch;
		uint32_t mmu;
		RunLoopFunc expected;
	};
	const Row rows[] = {
		{68000, 1, 1, 0, m68k_run_1_ce},
		{68010, 1, 1, 0, m68k_run_1_ce},
		{68000, 0, 1, 0, m68k_run_1},
		{68010, 0, 0, 0, m68k_run_2},
		{68020, 1, 1, 0, m68k_run_2ce},
		{68020, 1, 1, 68030, m68k_run_2ce}, // the 68020 has no MMU loop
		{68020, 0, 1, 0, m68k_run_2p},
		{68030, 1, 1, 0, m68k_run_2ce},
		{68030, 0, 1, 0, m68k_run_2p},
		{68030, 1, 1, 68030, m68k_run_mmu030}, // the MMU comes first
		{68040, 0, 1, 68040, m68k_run_mmu040},
		{68060, 0, 0, 68060, m68k_run_mmu060},
		{68040, 1, 1, 0, m68k_run_3ce},
		{68060, 0, 1, 0, m68k_run_3p},
		{68030, 0, 0, 0, m68k_run_2},
		{68060, 0, 0, 0, m68k_run_2},
	};
	for (const Row &row : rows) {
		CpuConfig config{};
		config.cpu_model = row.model;
		config.cycle_exact = row.cycle_exact;
		config.prefetch = row.prefetch;
		config.mmu_model = row.mmu;
		EXPECT_EQ(m68k_choose_run_loop(config), row.expected)
		    << row.model << " ce " << int(row.cycle_exact) << " pf " << int(row.prefetch) << " mmu " << row.mmu;
	}
}

TEST(RunLoopDeathTest, GoRefusesAZeroArgument)
{
	EXPECT_DEATH(m68k_go(0), "Bug! m68k_go is not reentrant.");
}

// T1 traces every instruction; T0 (68020 and later) only those that change
// the flow, judged on the next instruction word.
TEST_F(RunLoopTest, TraceArmingFollowsTheTraceBits)
{
	constexpr uint32_t Z = CCR_NZVC_Z;
	struct Row {
		const char *what;
		uint32_t model;
		uint8_t t1, t0;
		uint16_t word;
		uint32_t nzvc;
		uint32_t d0;
		bool armed;
	};
	const Row rows[] = {
		{"68000 T1", 68000, 1, 0, OP_NOP, 0, 0, true},
		{"68000 T0 alone", 68000, 0, 1, 0x4E75, 0, 0, false},
		{"68000 T0 and T1", 68000, 1, 1, OP_NOP, 0, 0, true},
		{"RTS", 68020, 0, 1, 0x4E75, 0, 0, true},
		{"RTE", 68020, 0, 1, 0x4E73, 0, 0, true},
		{"RTR", 68020, 0, 1, 0x4E77, 0, 0, true},
		{"JSR", 68020, 0, 1, 0x4EB9, 0, 0, true},
		{"JMP", 68020, 0, 1, 0x4ED0, 0, 0, true},
		{"BSR", 68020, 0, 1, 0x6100, 0, 0, true},
		{"BRA", 68020, 0, 1, 0x6000, 0, 0, true},
		{"BEQ taken", 68020, 0, 1, 0x6704, Z, 0, true},
		{"BEQ not taken", 68020, 0, 1, 0x6704, 0, 0, false},
		{"DBF loops", 68020, 0, 1, 0x51C8, 0, 5, true},
		{"DBF falls through", 68020, 0, 1, 0x51C8, 0, 0x10000, false},
		{"DBEQ with Z set", 68020, 0, 1, 0x57C8, Z, 5, false},
		{"NOP", 68020, 0, 1, OP_NOP, 0, 0, false},
		{"T1 alone on a 68020", 68020, 1, 0, OP_NOP, 0, 0, true},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure({"", nullptr, row.model, 0, 1, 0});
		Program(PROGRAM, {row.word});
		Start(PROGRAM);
		regs.t1 = row.t1;
		regs.t0 = row.t0;
		regflags.nzvc = row.nzvc;
		m68k_dreg(0) = row.d0;
		regs.SpecialFlags = SPCFLAG_TRACE;
		EXPECT_EQ(m68k_service_special_flags(), 0);
		EXPECT_EQ(regs.SpecialFlags, row.armed ? SPCFLAG_DOTRACE : SPCFLAG_TRACE);
	}
}

// The interrupt checks between instructions.
TEST_F(RunLoopTest, ServiceTakesInterruptsAsTheModeSamplesThem)
{
	struct Row {
		const char *what;
		const LoopCase *loop;
		uint32_t flags;
		int pending_level; // raised through the glue, 0 none
		int ipl;           // latched level (cycle-exact), -1 none
		int mask;
		int taken;         // level taken, 0 none
		uint32_t flags_after;
	};
	const Row rows[] = {
		{"check due, level above the mask", &LOOP_1, SPCFLAG_INT, 4, -1, 3, 4, SPCFLAG_INT},
		{"check due, level at the mask", &LOOP_1, SPCFLAG_INT, 4, -1, 4, 0, 0},
		{"check asked for the next instruction", &LOOP_2, SPCFLAG_DOINT, 4, -1, 0, 0, SPCFLAG_INT},
		{"cycle-exact: latched level", &LOOP_1_CE, 0, 0, 4, 3, 4, 0},
		{"cycle-exact: latched level at the mask", &LOOP_1_CE, 0, 0, 3, 3, 0, 0},
		{"cycle-exact: level 7 with mask 7", &LOOP_1_CE, 0, 0, 7, 7, 7, 0},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Reset();
		Configure(*row.loop);
		Start(PROGRAM, row.mask);
		if (row.pending_level)
			pending_interrupts |= 1u << row.pending_level;
		regs.SpecialFlags = row.flags;
		regs.ipl = row.ipl;
		EXPECT_EQ(m68k_service_special_flags(), 0);
		if (row.taken) {
			EXPECT_EQ(m68k_getpc(), InterruptHandler(row.taken));
			EXPECT_EQ(regs.imask, row.taken);
		} else {
			EXPECT_EQ(m68k_getpc(), PROGRAM);
		}
		EXPECT_EQ(regs.SpecialFlags & (SPCFLAG_INT | SPCFLAG_DOINT), row.flags_after);
	}
}

// A bus error recorded outside an instruction is taken before the next one;
// the break-out request makes the service ask the loop to return.
TEST_F(RunLoopTest, ServiceTakesAPendingBusErrorAndReportsBreakOut)
{
	Configure(LOOP_1_CE);
	Start(PROGRAM);
	regs.SpecialFlags = SPCFLAG_BUSERROR | SPCFLAG_BRK;
	EXPECT_EQ(m68k_service_special_flags(), 1);
	EXPECT_EQ(m68k_getpc(), BUS_ERROR_HANDLER);
	EXPECT_EQ(regs.SpecialFlags, 0u);
	EXPECT_EQ(m68k_service_special_flags(), 0);
}

} // namespace
