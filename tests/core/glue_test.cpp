#include "glue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cartridge.h"
#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "stmemory.h"
#include "support/capture.h"
#include "tos.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/readcpu.h"

namespace {

constexpr uint32_t CODE = 0x1000;       // the guest's own code
constexpr uint32_t STACK = 0x8000;      // supervisor stack
constexpr uint32_t USER_STACK = 0x7000;
constexpr uint32_t TOS_ENTRY = 0x30000; // where "TOS's" GEMDOS vector points
constexpr uint32_t GEMDOS_HANDLER = 0xFA002A;
constexpr uint32_t VDI_HOOK = 0xFA0028;
constexpr uint32_t SYSINIT_HOOK = 0xFA02E2;

constexpr uint16_t OP_NOP = 0x4E71;
constexpr uint16_t OP_RTS = 0x4E75;
constexpr uint16_t OP_RESET = 0x4E70;
constexpr uint16_t OP_TRAP_1 = 0x4E41;

// Every exception vector n leads to its own address, so a test sees which was taken.
uint32_t Handler(int n) { return 0x20000 + 4 * static_cast<uint32_t>(n); }

// A cycle-exact 68000 ST with 512 KB of RAM, the built-in cartridge program
// placed and its hooks installed, in supervisor mode with interrupts masked.
// Everything the tests change is given back afterwards.
class GlueMachine : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_current = current_cpu_config;
		saved_pending = pending_cpu_config;
		saved_regs = regs;
		saved_flags = regflags;
		saved_handlers.assign(opcode_handler_table, opcode_handler_table + 65536);
		saved_info.assign(opcode_info_table, opcode_info_table + 65536);
		saved_ce = ce_table_active;
		saved_level = handler_table_level;
		saved_mode = handler_table_mode;
		saved_hook = m68k_post_select_hook;
		saved_interrupts = pending_interrupts;
		saved_count = pending_count;
		saved_handler = pending_handler;
		saved_builtin = CartridgeUseBuiltin;
		saved_version = TosImageVersion;
		saved_trace_flags = TraceFlags;
		saved_trace_file = TraceFile;
		saved_vdi = Glue_VdiReturnAddress;
		saved_clock = GlobalCpuClock;
		saved_wait = WaitCycleCount;
		saved_drives = ConnectedDriveMask;
		had_table = decoded_instruction_table != nullptr;
		if (!had_table) {
			readcpu_build_table();
			readcpu_merge_table();
		}

		Config.System.bAddressSpace24 = true;
		Config.Log.nExceptionDebugMask = 0;
		Config.Log.bNatFeats = false;
		Config.HardDisk.bUseHardDiskDirectory = true;
		Config.Rom.szCartridgeImageFileName[0] = '\0';
		TraceFlags = 0;
		TraceFile = nullptr;
		TosImageVersion = 0x0104;
		Glue_VdiReturnAddress = nullptr;
		m68k_post_select_hook = nullptr;
		Build(68000);
	}
	void TearDown() override
	{
		Config = saved_config;
		current_cpu_config = saved_current;
		pending_cpu_config = saved_pending;
		regs = saved_regs;
		regflags = saved_flags;
		std::copy(saved_handlers.begin(), saved_handlers.end(), opcode_handler_table);
		std::copy(saved_info.begin(), saved_info.end(), opcode_info_table);
		ce_table_active = saved_ce;
		handler_table_level = saved_level;
		handler_table_mode = saved_mode;
		m68k_post_select_hook = saved_hook;
		pending_interrupts = saved_interrupts;
		pending_count = saved_count;
		pending_handler = saved_handler;
		CartridgeUseBuiltin = saved_builtin;
		TosImageVersion = saved_version;
		TraceFlags = saved_trace_flags;
		TraceFile = saved_trace_file;
		Glue_VdiReturnAddress = saved_vdi;
		GlobalCpuClock = saved_clock;
		WaitCycleCount = saved_wait;
		ConnectedDriveMask = saved_drives;
		if (!had_table)
			readcpu_free_table();
		else if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
		}
		m68k_select_access_funcs();
	}

	// The machine with a cycle-exact 68000 or 68010.
	void Build(uint32_t model)
	{
		current_cpu_config = cpu_config_cycle_exact_68000();
		current_cpu_config.cpu_model = model;
		current_cpu_config.cpu_level = model == 68010 ? 1 : 0;
		Memory_InitMap(0x80000, 0, 0xFC0000); // TOS ROM just after the cartridge
		std::memset(AtariMemory, 0, 0x80000);
		m68k_select_handlers();
		m68k_select_access_funcs();
		Cartridge_Load();
		Cartridge_InstallHooks();
		for (int n = 0; n < 256; n++)
			STMemory_WriteLong(4 * static_cast<uint32_t>(n), Handler(n));
		regs = CpuRegFile{};
		regs.cycleunit = 256;
		regflags = CpuCondCodes{};
		regs.sr = 0x2700;
		regs.isp = STACK;
		regs.usp = USER_STACK;
		m68k_unpack_sr();
		pending_interrupts = 0;
		pending_handler = nullptr;
		pending_count = 1 << 30;
		ce_cycle_counter = 0;
		ce_accumulated_units = 0;
		// Bus slots and E clock edges fall as at start-up
		GlobalCpuClock = 0;
		WaitCycleCount = 0;
		ConnectedDriveMask = 0; // no drive known before TOS sets its bits
		AddressErrorInfo = {};
		exception_stacking = 0;
	}

	static void Start(uint32_t pc)
	{
		m68k_setpc(pc);
		m68k_resync_prefetch();
		ce_cycle_counter = 0;
	}

	// One instruction as the cycle-exact run loop executes it.
	static void Step()
	{
		const uint32_t opcode = regs.ir;
		regs.opcode = opcode;
		regs.instr_pc = regs.pc;
		const int depth = mmu_try_depth();
		mmu_try_push();
		try {
			opcode_handler_table[opcode](opcode);
		} catch (const CpuFault &fault) {
			while (mmu_try_depth() > depth + 1)
				mmu_try_pop();
			mmu_try_fault_value = fault.value;
			m68k_bus_error_exception();
		}
		while (mmu_try_depth() > depth)
			mmu_try_pop();
	}

	// Runs until the next instruction is at `stop`; false when it never comes.
	static bool RunUntil(uint32_t stop, int steps = 20000)
	{
		for (int i = 0; i < steps; i++) {
			if (regs.pc == stop)
				return true;
			Step();
		}
		return false;
	}

	static uint64_t Now() { return static_cast<uint64_t>(GlobalCpuClock) * 256 + ce_cycle_counter; }

	ConfigParams saved_config{};
	int64_t saved_clock = 0;
	int32_t saved_wait = 0;
	uint32_t saved_drives = 0;
	CpuConfig saved_current{}, saved_pending{};
	CpuRegFile saved_regs{};
	CpuCondCodes saved_flags{};
	std::vector<cpuop_func> saved_handlers;
	std::vector<OpcodeInfo> saved_info;
	uint8_t saved_ce = 0;
	int saved_level = 0, saved_mode = 0;
	void (*saved_hook)() = nullptr;
	uint32_t saved_interrupts = 0;
	int32_t saved_count = 0;
	CycIntHandler saved_handler = nullptr;
	int saved_builtin = 0;
	uint16_t saved_version = 0;
	uint64_t saved_trace_flags = 0;
	FILE *saved_trace_file = nullptr;
	uint32_t *saved_vdi = nullptr;
	bool had_table = false;
};

// Hook opcodes

TEST_F(GlueMachine, HooksOutOfPlaceRaiseIllegalInstruction)
{
	const std::string gemdos = "GEMDOS opcode invoked outside of cartridge space\n";
	const std::string sysinit = "SYSINIT opcode invoked outside of cartridge space\n";
	const std::string vdi = "VDI opcode invoked outside of cartridge space\n";
	const struct {
		const char *what;
		uint16_t opcode;
		uint32_t pc;
		bool vdi_return_saved;
		uint64_t traces;
		std::string message;
	} cases[] = {
		{"GEMDOS hook in RAM", 0x0008, CODE, false, TRACE_OS_GEMDOS, gemdos},
		{"GEMDOS hook in RAM, untraced", 0x0008, CODE, false, 0, ""},
		{"GEMDOS hook, only VDI traced", 0x0008, CODE, false, TRACE_OS_VDI, ""},
		{"GEMDOS hook in the TOS ROM after the cartridge", 0x0008, 0xFC0030, false, TRACE_OS_GEMDOS, gemdos},
		{"SYSINIT in RAM, VDI traced", 0x000A, CODE, false, TRACE_OS_VDI, sysinit},
		{"SYSINIT in RAM, OS base traced", 0x000A, CODE, false, TRACE_OS_BASE, sysinit},
		{"SYSINIT in RAM, BIOS traced", 0x000A, CODE, false, TRACE_OS_BIOS, ""},
		{"VDI hook in RAM", 0x000C, CODE, true, TRACE_OS_VDI, vdi},
		{"VDI hook in the cartridge, no return saved", 0x000C, VDI_HOOK, false, TRACE_OS_VDI, vdi},
		{"Native Features off: ID", 0x7300, CODE, false, 0, ""},
		{"Native Features off: call", 0x7301, CODE, false, 0, ""},
	};
	// ILLEGAL itself, for its time
	Memory_StoreBE16(AtariMemory + CODE, 0x4AFC);
	m68k_areg(7) = STACK;
	Start(CODE);
	uint64_t start = Now();
	Step();
	const uint64_t illegal_time = Now() - start;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(CartridgeUseBuiltin, 1);
		FileCapture trace(TraceFile);
		TraceFlags = c.traces;
		uint32_t saved_return = 0x2000;
		Glue_VdiReturnAddress = c.vdi_return_saved ? &saved_return : nullptr;
		if (c.pc < CARTRIDGE_START || c.pc >= CARTRIDGE_START + CARTRIDGE_SIZE)
			Memory_StoreBE16(AtariMemory + c.pc, c.opcode);
		ASSERT_EQ(Memory_LoadBE16(AtariMemory + c.pc), c.opcode);
		m68k_areg(7) = STACK;
		Start(c.pc);
		start = Now();
		Step();
		EXPECT_EQ(Now() - start, illegal_time) << "the same time as ILLEGAL";
		EXPECT_EQ(regs.pc, Handler(4));
		EXPECT_EQ(m68k_areg(7), STACK - 6);
		EXPECT_EQ(STMemory_ReadLong(STACK - 4), c.pc) << "the frame holds the hook's own address";
		EXPECT_EQ(trace.Text(), c.message);
		EXPECT_EQ(saved_return, 0x2000u);
	}
}

// In the cartridge the hooks behave as 2-byte instructions of 4 cycles.
TEST_F(GlueMachine, HooksInTheCartridgeGoOnAfterThemselves)
{
	const struct {
		const char *what;
		uint32_t pc;
		uint16_t next;
	} cases[] = {
		{"GEMDOS", GEMDOS_HANDLER, 0x6900}, // BVS.W to the program loader
		{"SYSINIT", SYSINIT_HOOK, OP_RTS},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		STMemory_WriteLong(0x4C2, 0x0000000C); // drives C and D
		regflags.nzvc = CCR_NZVC_N | CCR_NZVC_C;
		Start(c.pc);
		const uint64_t before = Now();
		Step();
		EXPECT_EQ(regs.pc, c.pc + 2);
		EXPECT_EQ(regs.ir, c.next);
		EXPECT_EQ(Now() - before, 4u * 256);
		EXPECT_EQ(regflags.nzvc, CCR_NZVC_N | CCR_NZVC_C);
		EXPECT_EQ(STMemory_ReadLong(0x4C2), 0x0000000Cu);
		EXPECT_EQ(m68k_areg(7), STACK);
	}
	// With no host drive to serve it, the call is declined (N alone of N, Z
	// and V: the handler goes on to TOS) whatever flags the caller left; C
	// stays.
	regflags.nzvc = CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C;
	Start(GEMDOS_HANDLER);
	Step();
	EXPECT_EQ(regflags.nzvc, CCR_NZVC_N | CCR_NZVC_C);
}

// The PC loses its top byte under 24-bit addressing and in the top mirror.
TEST_F(GlueMachine, CartridgeSpaceOfTheHooks)
{
	const struct {
		uint32_t pc;
		bool address24;
		bool accepted;
	} cases[] = {
		{0x00FA002A, true, true},  {0x00FA002A, false, true}, {0x01FA002A, true, true},
		{0x01FA002A, false, false}, {0xFFFA002A, false, true}, {0xFEFA002A, false, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.pc << " 24-bit " << c.address24);
		Config.System.bAddressSpace24 = c.address24;
		m68k_areg(7) = STACK;
		Start(c.pc);
		Step();
		EXPECT_EQ(regs.pc, c.accepted ? c.pc + 2 : Handler(4));
	}
}

TEST_F(GlueMachine, VdiHookReturnsToTheSavedAddress)
{
	uint32_t saved_return = 0x2000;
	Glue_VdiReturnAddress = &saved_return;
	STMemory_WriteWord(0x2000, OP_NOP);
	STMemory_WriteWord(0x2002, OP_RTS);
	Start(VDI_HOOK);
	Step();
	EXPECT_EQ(regs.pc, 0x2000u);
	EXPECT_EQ(regs.ir, OP_NOP);
	EXPECT_EQ(regs.irc, OP_RTS);
	EXPECT_EQ(saved_return, 0u) << "the return address is used once";
	EXPECT_EQ(m68k_areg(7), STACK);
}

TEST_F(GlueMachine, ResetInstructionClearsThePendingInterrupts)
{
	pending_interrupts = (1u << 2) | (1u << 4) | (1u << 6);
	ASSERT_EQ(Glue_InterruptLevel(), 6);
	STMemory_WriteWord(CODE, OP_RESET);
	STMemory_WriteWord(CODE + 2, OP_NOP);
	Start(CODE);
	Step();
	EXPECT_EQ(regs.pc, CODE + 2);
	EXPECT_EQ(pending_interrupts, 0u);
	EXPECT_EQ(Glue_InterruptLevel(), -1);
}

// The built-in program's GEMDOS handler, with the GEMDOS layer played by a
// scripted hook: one host drive holding one file, and the calls recorded.

struct FakeGemdos {
	// The outer call (from outside the cartridge): Z served, V load it here
	uint32_t outer_ccr = 0;
	int32_t outer_result = 0;
	// The drive
	bool exists = true;
	std::vector<uint8_t> file;
	uint32_t basepage = 0x40000;
	uint32_t tpa_size = 0x1000; // memory of a new basepage, itself included
	bool mode7_known = true;
	uint16_t sversion = 0x1500;
	uint32_t environment = 0x3F000; // of a new basepage
	uint32_t stack_block = 0x50000; // Malloc's block; 0: none
	// A program started by Pexec 4 gives its memory back at its end (the
	// GEMDOS layer then puts its basepage into the call's name field) or
	// stays resident.
	bool gives_back = true;
	// State and record
	uint32_t dta = 0x9000;
	bool open = false;
	size_t position = 0;
	uint32_t created_flags = 0xFFFFFFFF;
	std::vector<uint32_t> freed;
	std::vector<std::string> calls;
};
FakeGemdos *gemdos = nullptr;

void Record(const char *format, uint32_t a = 0, uint32_t b = 0)
{
	char text[64];
	snprintf(text, sizeof(text), format, a, b);
	gemdos->calls.push_back(text);
}

int32_t ServeInner(uint32_t args)
{
	FakeGemdos &g = *gemdos;
	const uint16_t function = STMemory_ReadWord(args);
	switch (function) {
	case 0x2F:
		Record("Fgetdta");
		return static_cast<int32_t>(g.dta);
	case 0x1A:
		g.dta = STMemory_ReadLong(args + 2);
		Record("Fsetdta %x", g.dta);
		return 0;
	case 0x4E:
		Record("Fsfirst %x", STMemory_ReadWord(args + 6));
		if (!g.exists)
			return -33;
		STMemory_WriteLong(g.dta + 26, static_cast<uint32_t>(g.file.size()));
		return 0;
	case 0x3D:
		Record("Fopen");
		g.open = true;
		g.position = 0;
		return 6;
	case 0x3F: {
		const uint32_t count = STMemory_ReadLong(args + 4);
		const uint32_t buffer = STMemory_ReadLong(args + 8);
		Record("Fread %x", count);
		const size_t n = std::min<size_t>(count, g.file.size() - g.position);
		for (size_t i = 0; i < n; i++)
			STMemory_WriteByte(buffer + static_cast<uint32_t>(i), g.file[g.position + i]);
		g.position += n;
		return static_cast<int32_t>(n);
	}
	case 0x3E:
		Record("Fclose");
		g.open = false;
		return 0;
	case 0x4B: {
		const uint16_t mode = STMemory_ReadWord(args + 2);
		Record("Pexec %x", mode);
		if (mode == 4) {
			EXPECT_EQ(STMemory_ReadLong(args + 4), 0u);
			EXPECT_EQ(STMemory_ReadLong(args + 8), g.basepage);
			EXPECT_EQ(STMemory_ReadLong(args + 12), 0u);
			if (g.gives_back)
				STMemory_WriteLong(args + 4, g.basepage);
			return 42; // the program's exit code
		}
		if ((mode == 7 && !g.mode7_known) || (mode != 5 && mode != 7))
			return -32;
		g.created_flags = mode == 7 ? STMemory_ReadLong(args + 4) : 0;
		STMemory_WriteLong(g.basepage, g.basepage);
		STMemory_WriteLong(g.basepage + 4, g.basepage + g.tpa_size);
		STMemory_WriteLong(g.basepage + 0x2C, g.environment);
		return static_cast<int32_t>(g.basepage);
	}
	case 0x48:
		Record("Malloc %x", STMemory_ReadLong(args + 2));
		return static_cast<int32_t>(g.stack_block);
	case 0x49:
		g.freed.push_back(STMemory_ReadLong(args + 2));
		Record("Mfree");
		return 0;
	case 0x30:
		Record("Sversion");
		return g.sversion;
	}
	ADD_FAILURE() << "unexpected GEMDOS call " << function;
	return -32;
}

// The hook at 0xFA002A: the arguments follow the frame of a supervisor call
// (with a format word when the system says so) or lie on the user stack.
uint32_t FakeGemdosHook(uint32_t)
{
	const uint32_t frame = m68k_areg(7);
	const bool from_supervisor = STMemory_ReadWord(frame) & 0x2000;
	const uint32_t frame_size = STMemory_ReadWord(0x59E) ? 8 : 6;
	const uint32_t args = from_supervisor ? frame + frame_size : regs.usp;
	const bool outer = STMemory_ReadLong(frame + 2) < CARTRIDGE_START;
	if (outer) {
		regflags.nzvc = gemdos->outer_ccr;
		if (gemdos->outer_ccr & CCR_NZVC_Z)
			m68k_dreg(0) = static_cast<uint32_t>(gemdos->outer_result);
	} else {
		m68k_dreg(0) = static_cast<uint32_t>(ServeInner(args));
		regflags.nzvc = CCR_NZVC_Z;
	}
	opcode_handler_table[OP_NOP](OP_NOP);
	return 4 * 256;
}

// A program of 0x200 bytes of text and 4 of data, 16 bytes of BSS and one
// symbol; longs to fix at text offsets 2 and 0x104 (a 254-byte step between
// them) and the data long at 0x200.
std::vector<uint8_t> Program(uint16_t magic = 0x601A, uint32_t first_fix = 2)
{
	std::vector<uint8_t> p;
	auto word = [&p](uint32_t v) {
		p.push_back(static_cast<uint8_t>(v >> 8));
		p.push_back(static_cast<uint8_t>(v));
	};
	auto lng = [&word](uint32_t v) {
		word(v >> 16);
		word(v & 0xFFFF);
	};
	word(magic);
	lng(0x200);        // text
	lng(4);            // data
	lng(16);           // BSS
	lng(14);           // symbols
	lng(0);
	lng(0x00000007);   // program flags
	word(0);           // relocatable
	std::vector<uint8_t> text(0x200, 0x4E);
	text[2] = 0, text[3] = 0, text[4] = 0, text[5] = 0x10;            // 0x10
	text[0x104] = 0, text[0x105] = 0, text[0x106] = 0x01, text[0x107] = 0x00; // 0x100
	p.insert(p.end(), text.begin(), text.end());
	lng(0x20);         // data long
	for (int i = 0; i < 14; i++)
		p.push_back(0x11);
	lng(first_fix);
	p.push_back(1);    // 254 on, no fix
	p.push_back(4);    // 0x104
	p.push_back(252);  // 0x200
	p.push_back(0);
	return p;
}

class CartridgeProgram : public GlueMachine {
protected:
	void SetUp() override
	{
		GlueMachine::SetUp();
		gemdos = &fake;
		Prepare();
	}
	void TearDown() override
	{
		gemdos = nullptr;
		GlueMachine::TearDown();
	}
	// The GEMDOS layer has hooked trap #1; the caller's registers carry marks.
	void Prepare()
	{
		opcode_handler_table[0x0008] = FakeGemdosHook;
		STMemory_WriteLong(0x84, GEMDOS_HANDLER);
		Memory_StoreBE32(AtariMemory + CARTRIDGE_START + 0x24, TOS_ENTRY);
		STMemory_WriteWord(TOS_ENTRY, OP_NOP);
		STMemory_WriteWord(CODE, OP_TRAP_1);
		STMemory_WriteWord(CODE + 2, OP_NOP);
		for (int r = 0; r < 15; r++)
			regs.regs[r] = 0x1000000u * static_cast<uint32_t>(r + 1) + 0x55;
	}
	// Places the GEMDOS call's arguments on the caller's stack and runs the
	// trap from CODE until the caller or "TOS" goes on. Returns the
	// arguments' address.
	uint32_t Call(std::initializer_list<uint16_t> words, bool user, bool long_frame = false)
	{
		STMemory_WriteWord(0x59E, long_frame ? 1 : 0);
		const uint32_t args = user ? USER_STACK : STACK;
		uint32_t at = args;
		for (uint16_t w : words) {
			STMemory_WriteWord(at, w);
			at += 2;
		}
		regs.sr = user ? 0x0700 : 0x2700;
		regs.isp = STACK;
		regs.usp = USER_STACK;
		m68k_unpack_sr();
		Start(CODE);
		Step(); // the trap
		frame = m68k_areg(7);
		finished = false;
		for (int i = 0; i < 200000 && !finished; i++) {
			if (regs.pc == CODE + 2 || regs.pc == TOS_ENTRY || (regs.pc >= Handler(0) && regs.pc <= Handler(255)))
				finished = true;
			else
				Step();
		}
		return args;
	}
	// The caller's registers but D0 (the handler keeps them)
	void ExpectRegistersKept(uint32_t sp)
	{
		for (int r = 1; r < 15; r++)
			EXPECT_EQ(regs.regs[r], 0x1000000u * static_cast<uint32_t>(r + 1) + 0x55) << "register " << r;
		EXPECT_EQ(m68k_areg(7), sp);
	}

	FakeGemdos fake;
	uint32_t frame = 0;
	bool finished = false;
};

TEST_F(CartridgeProgram, ServedCallsReturnAndOthersGoToTos)
{
	const struct {
		const char *what;
		uint32_t ccr;
		bool user;
		uint32_t stop;
	} cases[] = {
		{"served, supervisor caller", CCR_NZVC_Z, false, CODE + 2},
		{"served, user caller", CCR_NZVC_Z, true, CODE + 2},
		{"for TOS", 0, false, TOS_ENTRY},
		{"for TOS, N and C set", CCR_NZVC_N | CCR_NZVC_C, true, TOS_ENTRY},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Prepare();
		fake.outer_ccr = c.ccr;
		fake.outer_result = 0x1234;
		Call({0x19}, c.user); // Dgetdrv
		ASSERT_EQ(regs.pc, c.stop);
		if (c.stop == CODE + 2) {
			EXPECT_EQ(m68k_dreg(0), 0x1234u);
			ExpectRegistersKept(c.user ? USER_STACK : STACK);
		} else {
			// TOS sees the trap's own frame and registers.
			EXPECT_EQ(m68k_areg(7), frame);
			EXPECT_EQ(STMemory_ReadLong(frame + 2), CODE + 2);
			for (int r = 0; r < 15; r++)
				EXPECT_EQ(regs.regs[r], 0x1000000u * static_cast<uint32_t>(r + 1) + 0x55) << "register " << r;
		}
		EXPECT_TRUE(fake.calls.empty());
	}
}

// Pexec mode 3 of a program on a host drive: loaded, relocated, its BSS
// cleared, the basepage in D0.
TEST_F(CartridgeProgram, LoadsAProgram)
{
	const struct {
		const char *what;
		uint32_t model;
		bool user;
		bool long_frame;
		bool mode7_known;
	} cases[] = {
		{"supervisor caller", 68000, false, false, true},
		{"user caller", 68000, true, false, true},
		{"68010 with long frames", 68010, false, true, true},
		{"TOS without Pexec mode 7", 68000, true, false, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Build(c.model);
		fake = FakeGemdos{};
		Prepare();
		fake.outer_ccr = CCR_NZVC_V;
		fake.file = Program();
		fake.mode7_known = c.mode7_known;
		const uint32_t bp = fake.basepage;
		for (uint32_t a = bp + 0x100; a < bp + 0x400; a++)
			STMemory_WriteByte(a, 0xAA);
		// The supervisor stack below what the trap, the registers that
		// GEMDOS calls change and the loader's Malloc and Mfree calls take
		for (uint32_t a = STACK - 0x100; a < STACK - 0x40; a++)
			STMemory_WriteByte(a, 0xC3);
		Call({0x4B, 3, 0x0001, 0x2000, 0x0001, 0x3000, 0x0001, 0x4000}, c.user, c.long_frame);
		ASSERT_EQ(regs.pc, CODE + 2);
		EXPECT_EQ(m68k_dreg(0), bp);
		ExpectRegistersKept(c.user ? USER_STACK : STACK);
		for (uint32_t a = STACK - 0x100; a < STACK - 0x40; a++)
			ASSERT_EQ(STMemory_ReadByte(a), 0xC3) << "the caller's stack at " << std::hex << a;

		// The loader runs on a stack of its own, taken first and given
		// back last, and looks the file up with a DTA on it.
		ASSERT_GE(fake.calls.size(), 3u);
		const std::string own_dta = fake.calls[2];
		const uint32_t own_dta_address = std::stoul(own_dta.substr(8), nullptr, 16);
		EXPECT_TRUE(own_dta_address >= fake.stack_block && own_dta_address < fake.stack_block + 0x400) << own_dta;
		std::vector<std::string> expected = {"Malloc 400", "Fgetdta", own_dta, "Fsfirst 7", "Fsetdta 9000",
		                                     "Fopen",      "Fread 1c", "Pexec 7"};
		if (!c.mode7_known)
			expected.push_back("Pexec 5");
		expected.push_back("Fread 21a");
		expected.push_back("Fclose");
		expected.push_back("Mfree");
		EXPECT_EQ(fake.calls, expected);
		EXPECT_EQ(fake.freed, std::vector<uint32_t>{fake.stack_block});
		EXPECT_EQ(fake.dta, 0x9000u) << "the caller's DTA is back";
		EXPECT_FALSE(fake.open);
		EXPECT_EQ(fake.created_flags, c.mode7_known ? 7u : 0u);

		const uint32_t text = bp + 0x100;
		const struct {
			uint32_t offset;
			uint32_t value;
		} longs[] = {
			{0x08, text},        {0x0C, 0x200},       {0x10, text + 0x200}, {0x14, 4},
			{0x18, text + 0x204}, {0x1C, 16},          {0x100 + 2, text + 0x10}, {0x100 + 0x104, text + 0x100},
			{0x100 + 0x200, text + 0x20},
		};
		for (const auto &l : longs)
			EXPECT_EQ(STMemory_ReadLong(bp + l.offset), l.value) << std::hex << l.offset;
		for (uint32_t a = text + 0x204; a < text + 0x214; a++)
			EXPECT_EQ(STMemory_ReadByte(a), 0) << "BSS at " << std::hex << a;
		EXPECT_EQ(STMemory_ReadByte(text + 0x100), 0x4E) << "text not fixed stays";
	}
}

// Pexec mode 0: the program is loaded, then TOS is asked to run the
// basepage with mode 6 (GEMDOS 0.15 on), which gives the program its memory.
TEST_F(CartridgeProgram, LoadAndGoHandsTheBasepageToTos)
{
	const struct {
		uint16_t sversion;
	} cases[] = {{0x1500}, {0x1900}, {0x3000}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.sversion);
		fake = FakeGemdos{};
		Prepare();
		fake.outer_ccr = CCR_NZVC_V;
		fake.file = Program();
		fake.sversion = c.sversion;
		const uint32_t args = Call({0x4B, 0, 0x0001, 0x2000, 0x0001, 0x3000, 0x0001, 0x4000}, false);
		ASSERT_EQ(regs.pc, TOS_ENTRY);
		ASSERT_GE(fake.calls.size(), 2u);
		EXPECT_EQ(fake.calls[fake.calls.size() - 2], "Sversion");
		EXPECT_EQ(fake.calls.back(), "Mfree");
		EXPECT_EQ(fake.freed, std::vector<uint32_t>{fake.stack_block}) << "the loader's stack";
		EXPECT_EQ(STMemory_ReadWord(args), 0x4B);
		EXPECT_EQ(STMemory_ReadWord(args + 2), 6);
		EXPECT_EQ(STMemory_ReadLong(args + 4), 0u);
		EXPECT_EQ(STMemory_ReadLong(args + 8), fake.basepage);
		EXPECT_EQ(STMemory_ReadLong(args + 12), 0u);
		EXPECT_EQ(m68k_areg(7), frame);
		EXPECT_EQ(STMemory_ReadLong(frame + 2), CODE + 2);
		EXPECT_EQ(STMemory_ReadLong(fake.basepage + 0x100 + 2), fake.basepage + 0x110) << "relocated";
	}
}

// Before GEMDOS 0.15 only mode 4 starts a basepage, and it leaves the
// program's memory with the caller: the loader starts it itself and gives
// the environment and the basepage back after its end, unless it stayed
// resident. The caller gets the exit code.
TEST_F(CartridgeProgram, LoadAndGoBeforeGemdos015GivesTheProgramsMemoryBackAtItsEnd)
{
	for (bool gives_back : {true, false}) {
		SCOPED_TRACE(gives_back ? "Pterm" : "Ptermres");
		fake = FakeGemdos{};
		Prepare();
		fake.outer_ccr = CCR_NZVC_V;
		fake.file = Program();
		fake.sversion = 0x0D00;
		fake.gives_back = gives_back;
		Call({0x4B, 0, 0x0001, 0x2000, 0x0001, 0x3000, 0x0001, 0x4000}, true);
		ASSERT_EQ(regs.pc, CODE + 2);
		EXPECT_EQ(m68k_dreg(0), 42u);
		ExpectRegistersKept(USER_STACK);
		ASSERT_GE(fake.calls.size(), 3u);
		EXPECT_EQ(fake.calls[fake.calls.size() - 3 - (gives_back ? 2 : 0)], "Sversion");
		EXPECT_EQ(fake.calls[fake.calls.size() - 2 - (gives_back ? 2 : 0)], "Pexec 4");
		const std::vector<uint32_t> freed = gives_back ? std::vector<uint32_t>{fake.environment, fake.basepage,
		                                                                      fake.stack_block}
		                                               : std::vector<uint32_t>{fake.stack_block};
		EXPECT_EQ(fake.freed, freed);
	}
}

TEST_F(CartridgeProgram, FailuresEndTheCallWithTheError)
{
	std::vector<uint8_t> truncated = Program();
	truncated.resize(0x100);
	const struct {
		const char *what;
		std::vector<uint8_t> file;
		bool exists;
		uint32_t tpa_size;
		int32_t error;
		bool freed;
		const char *last_call;
	} cases[] = {
		{"no such file", Program(), false, 0x1000, -33, false, "Fsetdta 9000"},
		{"not a program", Program(0x1234), true, 0x1000, -66, false, "Fclose"},
		{"shorter than a header", std::vector<uint8_t>(20, 0x60), true, 0x1000, -66, false, "Fclose"},
		{"text and data past the file's end", truncated, true, 0x1000, -66, true, "Fclose"},
		{"does not fit", Program(), true, 0x300, -39, true, "Fclose"},
		{"odd fixup", Program(0x601A, 3), true, 0x1000, -66, true, "Mfree"},
		{"fixup past text and data", Program(0x601A, 0x1FE), true, 0x1000, -66, true, "Mfree"},
		{"no memory for the loader's stack", Program(), true, 0x1000, -39, false, nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		fake = FakeGemdos{};
		Prepare();
		fake.outer_ccr = CCR_NZVC_V;
		fake.file = c.file;
		fake.exists = c.exists;
		fake.tpa_size = c.tpa_size;
		if (c.last_call == nullptr)
			fake.stack_block = 0;
		Call({0x4B, 3, 0x0001, 0x2000, 0x0001, 0x3000, 0x0001, 0x4000}, true);
		ASSERT_EQ(regs.pc, CODE + 2);
		EXPECT_EQ(static_cast<int32_t>(m68k_dreg(0)), c.error);
		ExpectRegistersKept(USER_STACK);
		EXPECT_FALSE(fake.open);
		EXPECT_EQ(fake.dta, 0x9000u);
		if (c.last_call == nullptr) {
			EXPECT_EQ(fake.calls, std::vector<std::string>{"Malloc 400"});
			continue;
		}
		// Everything the load took goes back: the basepage, its
		// environment copy and, last, the loader's stack.
		std::vector<uint32_t> freed;
		if (c.freed)
			freed = {fake.environment, fake.basepage};
		freed.push_back(fake.stack_block);
		EXPECT_EQ(fake.freed, freed);
		ASSERT_GE(fake.calls.size(), 2u);
		EXPECT_EQ(fake.calls[fake.calls.size() - 2], c.last_call);
		EXPECT_EQ(fake.calls.back(), "Mfree");
	}
}

// Other Pexec modes are TOS's, unchanged.
TEST_F(CartridgeProgram, OtherPexecModesGoToTos)
{
	for (uint16_t mode : {4, 5, 6, 7}) {
		SCOPED_TRACE(mode);
		fake = FakeGemdos{};
		Prepare();
		fake.outer_ccr = CCR_NZVC_V;
		const uint32_t args = Call({0x4B, mode, 0x0001, 0x2000, 0x0001, 0x3000, 0x0001, 0x4000}, false);
		ASSERT_EQ(regs.pc, TOS_ENTRY);
		EXPECT_EQ(STMemory_ReadWord(args + 2), mode);
		EXPECT_EQ(STMemory_ReadLong(args + 4), 0x00012000u);
		EXPECT_EQ(m68k_areg(7), frame);
		EXPECT_TRUE(fake.calls.empty());
	}
}

// CPU start and release

class GlueCpuStart : public GlueMachine {};

TEST_F(GlueCpuStart, Init680x0FillsThePendingConfiguration)
{
	const struct {
		int level;
		bool mmu;
		uint32_t model;
		uint32_t mmu_model;
	} cases[] = {
		{0, false, 68000, 0},     {1, true, 68010, 0},      {2, true, 68020, 0},
		{3, true, 68030, 68030},  {3, false, 68030, 0},     {4, true, 68040, 68040},
		{5, true, 68060, 68060},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.level);
		Config.System.nCpuLevel = c.level;
		Config.System.bMMU = c.mmu;
		Config.System.bCompatibleCpu = true;
		Config.System.bCycleExactCpu = false;
		Config.System.bAddressSpace24 = c.level <= 1;
		Config.System.n_FPUType = 0;
		pending_cpu_config = CpuConfig{};
		testing::internal::CaptureStderr();
		EXPECT_TRUE(Init680x0());
		testing::internal::GetCapturedStderr();
		const CpuConfig &p = pending_cpu_config;
		EXPECT_EQ(p.cpu_level, static_cast<uint32_t>(c.level));
		EXPECT_EQ(current_cpu_config.cpu_level, static_cast<uint32_t>(c.level));
		EXPECT_EQ(p.cpu_model, c.model);
		EXPECT_EQ(p.mmu_model, c.mmu_model);
		EXPECT_EQ(p.trap_unimplemented_integer, 1);
		EXPECT_EQ(p.trap_unimplemented_fpu, 1);
		EXPECT_EQ(p.prefetch, 1);
		EXPECT_EQ(p.cycle_exact, 0);
		EXPECT_EQ(current_cpu_config.cpu_model, c.model) << "the core started with it";
	}
}

TEST_F(GlueCpuStart, UnknownCpuLevelKeepsTheModel)
{
	Config.System.nCpuLevel = 7;
	Config.System.bMMU = true;
	pending_cpu_config.cpu_model = 68020;
	testing::internal::CaptureStderr();
	EXPECT_TRUE(Init680x0());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("Init680x0() : Error, cpu_level unknown\n"), std::string::npos);
	EXPECT_EQ(pending_cpu_config.cpu_model, 68020u);
	EXPECT_EQ(pending_cpu_config.mmu_model, 0u);
}

TEST_F(GlueCpuStart, ReleaseFreesTheDecodedTable)
{
	ASSERT_NE(decoded_instruction_table, nullptr);
	Glue_ReleaseCpu();
	EXPECT_EQ(decoded_instruction_table, nullptr);
	EXPECT_EQ(tt_memory, nullptr);
}

// Text helpers

TEST(GlueText, BufAppendPrintfStaysInsideTheBuffer)
{
	const struct {
		size_t size;
		const char *first, *second;
		std::string text;
		size_t remaining;
	} cases[] = {
		{16, "abc", "de", "abcde", 11},
		{6, "abc", "de", "abcde", 1},
		{5, "abc", "de", "abcd", 1},
		{4, "abcdef", "gh", "abc", 1},
		{1, "abc", "de", "", 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.size);
		std::vector<char> buffer(c.size + 4, '#');
		size_t remaining = c.size;
		char *end = buf_append_printf(buffer.data(), &remaining, "%s", c.first);
		end = buf_append_printf(end, &remaining, "%s", c.second);
		EXPECT_EQ(std::string(buffer.data()), c.text);
		EXPECT_EQ(end, buffer.data() + c.text.size());
		EXPECT_EQ(remaining, c.remaining);
		EXPECT_EQ(buffer[c.size], '#') << "nothing past the buffer";
	}
	size_t remaining = 8;
	EXPECT_EQ(buf_append_printf(nullptr, &remaining, "%d", 1), nullptr);
	EXPECT_EQ(remaining, 8u);
	char none[1] = {'#'};
	remaining = 0;
	EXPECT_EQ(buf_append_printf(none, &remaining, "%d", 1), none);
	EXPECT_EQ(none[0], '#');
}

TEST(GlueText, CoreLogLineEndsEachMessageWithOneNewline)
{
	testing::internal::CaptureStderr();
	core_log_line("value %d", 5);
	core_log_line("kept\n");
	core_log_line("%s", "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 5\nkept\n\n");
}

} // namespace
