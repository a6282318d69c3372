// Handler-table selection: which table of the matrix a configuration picks,
// how its rows and the merged opcodes fill the dispatch tables, the levels'
// unimplemented instructions, the FPU rows of a 68000/68010, the mode
// state it sets, the re-installation hook, and the internal errors. The
// tables are made here from the decoded table, one row per base opcode,
// with a handler that tells which matrix slot served an opcode.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/readcpu.h"

namespace {

constexpr int kSlots = HANDLER_LEVELS * HANDLER_MODES;
constexpr int Slot(int level, int mode) { return level * HANDLER_MODES + mode; }

// One distinct handler per matrix slot, returning the slot number
template <int N>
uint32_t SlotHandler(uint32_t)
{
	return N;
}
template <size_t... I>
constexpr std::array<cpuop_func, kSlots> MakeSlotHandlers(std::index_sequence<I...>)
{
	return {&SlotHandler<static_cast<int>(I)>...};
}
constexpr std::array<cpuop_func, kSlots> kSlotHandler = MakeSlotHandlers(std::make_index_sequence<kSlots>());

uint32_t HookHandler(uint32_t) { return 4 * 256; }

// Row fields derived from the opcode, so a copy can be traced to its row
OpcodeTableEntry Row(cpuop_func handler, uint32_t opcode)
{
	OpcodeTableEntry row{};
	row.handler = handler;
	row.opcode = static_cast<uint16_t>(opcode);
	row.length = (opcode & 0xFE00) == 0xF200 ? -1 : static_cast<int8_t>(2 + 2 * (opcode % 7));
	row.disp1 = static_cast<int8_t>(opcode & 0x0F);
	row.disp2 = static_cast<int8_t>((opcode >> 4) & 0x0F);
	row.branch = static_cast<uint8_t>(opcode & 1);
	return row;
}

// A table like the generated ones: every base opcode valid from `level`,
// ascending, ended by a null handler; `skip` leaves one base out.
std::vector<OpcodeTableEntry> MakeTable(int level, cpuop_func handler, int skip = -1)
{
	std::vector<OpcodeTableEntry> rows;
	for (uint32_t op = 0; op < 65536; op++) {
		const DecodedInstruction &d = decoded_instruction_table[op];
		if (d.mnemonic != 0 && d.merged_opcode == -1 && static_cast<int>(d.min_level) <= level &&
		    static_cast<int>(op) != skip)
			rows.push_back(Row(handler, op));
	}
	rows.push_back(OpcodeTableEntry{});
	return rows;
}

class Selection : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		built_table_ = decoded_instruction_table == nullptr;
		if (built_table_) {
			readcpu_build_table();
			readcpu_merge_table();
		}
		// The matrix of the machine: every slot but MMU below the 68030;
		// the 68040/68060 run their prefetch table in cycle-exact mode too.
		for (int level = 0; level < HANDLER_LEVELS; level++)
			for (int mode = 0; mode < HANDLER_MODES; mode++)
				if (handler_table_required(level, mode) && !(level >= 4 && mode == HANDLER_MODE_CYCLE_EXACT))
					tables_[Slot(level, mode)] = MakeTable(level, kSlotHandler[Slot(level, mode)]);
	}
	static void TearDownTestSuite()
	{
		for (auto &t : tables_)
			std::vector<OpcodeTableEntry>().swap(t);
		if (built_table_)
			readcpu_free_table();
	}

	void SetUp() override
	{
		saved_config_ = current_cpu_config;
		saved_regs_ = regs;
		saved_hook_ = m68k_post_select_hook;
		m68k_post_select_hook = nullptr;
		current_cpu_config = CpuConfig{};
		current_cpu_config.cpu_model = 68000;
		for (int slot = 0; slot < kSlots; slot++)
			matrix_[slot] = tables_[slot].empty() ? nullptr : tables_[slot].data();
		matrix_[Slot(4, HANDLER_MODE_CYCLE_EXACT)] = matrix_[Slot(4, HANDLER_MODE_PREFETCH)];
		matrix_[Slot(5, HANDLER_MODE_CYCLE_EXACT)] = matrix_[Slot(5, HANDLER_MODE_PREFETCH)];
	}
	void TearDown() override
	{
		current_cpu_config = saved_config_;
		regs = saved_regs_;
		m68k_post_select_hook = saved_hook_;
	}

	// Selects quietly and returns the log lines
	std::string Select()
	{
		testing::internal::CaptureStderr();
		m68k_select_handlers_from(matrix_);
		return testing::internal::GetCapturedStderr();
	}
	void Configure(uint32_t model, int mode, uint32_t fpu = 0)
	{
		CpuConfig &c = current_cpu_config;
		c.cpu_model = model;
		c.fpu_model = fpu;
		c.mmu_model = mode == HANDLER_MODE_MMU ? model : 0;
		c.cycle_exact = c.memory_cycle_exact = mode == HANDLER_MODE_CYCLE_EXACT;
		c.prefetch = mode == HANDLER_MODE_PREFETCH;
	}
	static cpuop_func SlotOf(uint32_t opcode) { return opcode_handler_table[opcode]; }

	static inline bool built_table_ = false;
	static inline std::array<std::vector<OpcodeTableEntry>, kSlots> tables_;
	const OpcodeTableEntry *matrix_[kSlots] = {};
	CpuConfig saved_config_{};
	CpuRegFile saved_regs_{};
	void (*saved_hook_)() = nullptr;
};

TEST_F(Selection, ConfigurationPicksTheMatrixSlot)
{
	struct Case {
		const char *what;
		CpuConfig config;
		int level, mode, served_by;
		int pc_access_mode;
		uint8_t ce_table;
		const char *log_words;
	};
	auto config = [](uint32_t model, uint8_t ce, uint8_t prefetch, uint32_t mmu = 0) {
		CpuConfig c{};
		c.cpu_model = model;
		c.cycle_exact = c.memory_cycle_exact = ce;
		c.prefetch = prefetch;
		c.mmu_model = mmu;
		return c;
	};
	CpuConfig jit = config(68020, 0, 0);
	jit.jit_cache_size = 8192;
	CpuConfig jit_alt = jit;
	jit_alt.jit_alt_mode = 1;
	jit_alt.jit_fpu = 1;
	CpuConfig fast_24bit = config(68000, 0, 0);
	fast_24bit.speed = -1;
	fast_24bit.address_24bit = 1;
	CpuConfig memory_ce = config(68020, 0, 1);
	memory_ce.memory_cycle_exact = 1;
	CpuConfig traps = config(68060, 0, 0);
	traps.fpu_model = 68060;
	traps.trap_unimplemented_integer = traps.trap_unimplemented_fpu = 1;
	const Case cases[] = {
		{"68000 cycle-exact", config(68000, 1, 0), 0, 4, Slot(0, 4), 1, 1, "JIT=0. prefetch and cycle-exact\n"},
		{"68010 cycle-exact", config(68010, 1, 0), 1, 4, Slot(1, 4), 1, 1, "JIT=0. ~cycle-exact\n"},
		{"68030 cycle-exact", config(68030, 1, 0), 3, 4, Slot(3, 4), 1, 1, " ~cycle-exact\n"},
		{"68040 cycle-exact runs the cache040 table", config(68040, 1, 0), 4, 4, Slot(4, 3), 1, 0, " ~cycle-exact\n"},
		{"68000 prefetch", config(68000, 0, 1), 0, 3, Slot(0, 3), 1, 0, "JIT=0. prefetch\n"},
		{"68030 prefetch", config(68030, 0, 1), 3, 3, Slot(3, 3), 1, 0, " fake prefetch\n"},
		{"68020 memory-cycle-exact", memory_ce, 2, 3, Slot(2, 3), 1, 0, " ~memory-cycle-exact\n"},
		{"68000 fast, 24-bit", fast_24bit, 0, 0, Slot(0, 0), 0, 0, "JIT=0. fast 24-bit\n"},
		{"68060 fast with traps", traps, 5, 0, Slot(5, 0), 0, 0,
		 "FPU=68060, MMU=0, JIT=0. no unimplemented integer instructions no unimplemented floating point instructions\n"},
		{"68030 MMU, cycle-exact", config(68030, 1, 0, 68030), 3, 5, Slot(3, 5), 1, 0, "MMU=68030, JIT=0. ~cycle-exact\n"},
		{"68030 MMU, prefetch", config(68030, 0, 1, 68030), 3, 5, Slot(3, 5), 1, 0, "MMU=68030, JIT=0."},
		{"68030 MMU, fast", config(68030, 0, 0, 68030), 3, 5, Slot(3, 5), 1, 0, "MMU=68030, JIT=0."},
		{"68060 MMU", config(68060, 0, 1, 68060), 5, 5, Slot(5, 5), 1, 0, " fake prefetch\n"},
		{"translation cache", jit, 2, 1, Slot(2, 1), 0, 0, "JIT=CPU=8192.\n"},
		{"translation cache, alternate", jit_alt, 2, 2, Slot(2, 2), -1, 0, "JIT=CPU/FPU=8192.\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		current_cpu_config = c.config;
		regs.prefetch020_addr2 = regs.cache_holding_addr = 0;
		std::string log = Select();
		EXPECT_EQ(handler_table_level, c.level);
		EXPECT_EQ(handler_table_mode, c.mode);
		EXPECT_EQ(SlotOf(0x4E71), kSlotHandler[c.served_by]);  // NOP: its own row
		EXPECT_EQ(SlotOf(0x2A03), kSlotHandler[c.served_by]);  // merged into 0x2000
		EXPECT_EQ(regs.pc_access_mode, c.pc_access_mode);
		EXPECT_EQ(ce_table_active, c.ce_table);
		EXPECT_EQ(regs.prefetch020_addr2, 0xFFFFFFFFu);
		EXPECT_EQ(regs.cache_holding_addr, 0xFFFFFFFFu);
		EXPECT_NE(log.find(c.log_words), std::string::npos) << log;
	}
}

TEST_F(Selection, LogsTheBuildLine)
{
	Configure(68000, HANDLER_MODE_CYCLE_EXACT);
	current_cpu_config.address_24bit = 1;
	std::string log = Select();
	EXPECT_TRUE(testing::internal::RE::PartialMatch(log, "Building CPU, [0-9]+ opcodes \\(0 -2 1\\)\n")) << log;
	EXPECT_NE(log.find("CPU=68000, FPU=0, MMU=0, JIT=0. prefetch and cycle-exact 24-bit\n"), std::string::npos) << log;
	Configure(68030, HANDLER_MODE_PREFETCH);
	current_cpu_config.address_24bit = 0;
	log = Select();
	EXPECT_TRUE(testing::internal::RE::PartialMatch(log, "Building CPU, [0-9]+ opcodes \\(3 1 0\\)\n")) << log;
}

// Which handler each opcode gets: its row, the row of its merged base, the
// illegal-instruction handler, or the 68060 unimplemented-instruction trap.
TEST_F(Selection, LevelsImplementTheirInstructions)
{
	const cpuop_func illegal = m68k_handler_illegal;
	const cpuop_func unimpl = m68k_handler_unimplemented_060;
	const cpuop_func table = nullptr; // stands for the chosen table's handler
	struct Case {
		const char *what;
		uint32_t model;
		bool trap_integer;
		uint16_t opcode;
		cpuop_func expected;
	};
	const Case cases[] = {
		{"RTD on a 68000", 68000, false, 0x4E74, illegal},
		{"RTD on a 68010", 68010, false, 0x4E74, table},
		{"MOVEC on a 68000", 68000, false, 0x4E7A, illegal},
		{"MOVE CCR,D0 on a 68010", 68010, false, 0x42C1, table},
		{"EXTB on a 68010", 68010, false, 0x49C0, illegal},
		{"CALLM on a 68020", 68020, false, 0x06D0, table},
		{"CALLM on a 68030", 68030, false, 0x06D0, illegal},
		{"RTM on a 68040", 68040, false, 0x06C8, illegal},
		{"RTM on a 68060", 68060, true, 0x06C0, illegal},
		{"68030 MMU opcode on a 68030", 68030, false, 0xF010, table},
		{"68030 MMU opcode on a 68040", 68040, false, 0xF010, illegal},
		{"MOVE16 on a 68030", 68030, false, 0xF620, illegal},
		{"MOVE16 on a 68040", 68040, false, 0xF620, table},
		{"LPSTOP on a 68040", 68040, false, 0xF800, illegal},
		{"MOVEP on a 68040", 68040, false, 0x0108, table},
		{"MOVEP on a 68060, trapped", 68060, true, 0x0108, unimpl},
		{"MOVEP D1 variant, trapped", 68060, true, 0x0309, unimpl},
		{"MOVEP on a 68060", 68060, false, 0x0108, table},
		{"MOVEP D1 variant on a 68060", 68060, false, 0x0309, table},
		{"CHK2 on a 68060, trapped", 68060, true, 0x00D0, unimpl},
		{"CHK2 on a 68060", 68060, false, 0x00D0, table},
		{"CAS2 on a 68060, trapped", 68060, true, 0x0CFC, unimpl},
		{"CAS2 on a 68060", 68060, false, 0x0EFC, table},
		{"PTESTW on a 68040", 68040, false, 0xF548, table},
		{"PTESTW on a 68060, trapped", 68060, true, 0xF548, unimpl},
		{"PTESTR on a 68060", 68060, false, 0xF569, illegal},
		{"PLPAW on a 68060", 68060, false, 0xF589, table},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Configure(c.model, HANDLER_MODE_FAST);
		current_cpu_config.trap_unimplemented_integer = c.trap_integer;
		Select();
		const cpuop_func expected = c.expected ? c.expected : kSlotHandler[Slot(handler_table_level, 0)];
		EXPECT_EQ(SlotOf(c.opcode), expected);
	}
}

TEST_F(Selection, NoInstructionStaysIllegalOnEveryLevel)
{
	for (uint32_t model : {68000u, 68010u, 68020u, 68030u, 68040u, 68060u}) {
		Configure(model, HANDLER_MODE_FAST);
		Select();
		for (uint16_t opcode : {0x003A, 0x0008, 0x000A, 0x000C, 0x4AFC, 0xA000, 0xFFFF})
			EXPECT_EQ(SlotOf(opcode), m68k_handler_illegal) << model << " " << std::hex << opcode;
	}
}

TEST_F(Selection, FpuOnA68000Or68010TakesTheFast68020Rows)
{
	struct Case {
		uint32_t model;
		int mode;
	};
	for (const Case &c : {Case{68010, HANDLER_MODE_FAST}, Case{68000, HANDLER_MODE_CYCLE_EXACT}}) {
		SCOPED_TRACE(c.model);
		Configure(c.model, c.mode, 68881);
		Select();
		const cpuop_func own = kSlotHandler[Slot(handler_table_level, c.mode)];
		const cpuop_func fpu = kSlotHandler[Slot(2, HANDLER_MODE_FAST)];
		EXPECT_EQ(SlotOf(0x4E71), own);
		EXPECT_EQ(SlotOf(0xF200), fpu);   // FPP D0: a row of the fast 68020 table
		EXPECT_EQ(SlotOf(0xF207), fpu);   // merged into it
		EXPECT_EQ(SlotOf(0xF2BF), fpu);   // FBcc
		EXPECT_EQ(SlotOf(0xF310), fpu);   // FSAVE (A0)
		EXPECT_EQ(SlotOf(0xF408), m68k_handler_illegal); // CINVL lies outside 0xF200-0xF3FF
		EXPECT_EQ(SlotOf(0xE8C0), m68k_handler_illegal); // BFTST stays a 68020 instruction
		EXPECT_EQ(opcode_info_table[0xF200].length, -1);  // sign-extended from the row
		EXPECT_EQ(ce_table_active, 0); // the 68020 fast table counts as the chosen one
	}
	Configure(68000, HANDLER_MODE_FAST);
	Select();
	EXPECT_EQ(SlotOf(0xF200), m68k_handler_illegal);
}

TEST_F(Selection, MergedOpcodesCopyTheirBasesInfo)
{
	opcode_info_table[0xA000] = OpcodeInfo{99, 1, 2, 1, 0};
	Configure(68000, HANDLER_MODE_PREFETCH);
	Select();
	struct Case {
		uint16_t opcode, base;
	};
	for (const Case &c : {Case{0x6002, 0x6001}, Case{0x2A03, 0x2000}, Case{0x70FF, 0x7000}, Case{0x4E75, 0x4E75}}) {
		SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
		const OpcodeTableEntry row = Row(nullptr, c.base);
		const OpcodeInfo &info = opcode_info_table[c.opcode];
		EXPECT_EQ(info.length, row.length);
		EXPECT_EQ(info.disp1, static_cast<uint8_t>(row.disp1));
		EXPECT_EQ(info.disp2, static_cast<uint8_t>(row.disp2));
		EXPECT_EQ(info.branch, row.branch);
	}
	// Slots no row fills keep their old info.
	EXPECT_EQ(opcode_info_table[0xA000].length, 99);
	EXPECT_EQ(opcode_info_table[0xA000].branch, 1);
}

TEST_F(Selection, HookReinstallsPatchedOpcodesAfterEverySelection)
{
	static int calls;
	static int mode_seen;
	calls = 0;
	m68k_post_select_hook = [] {
		calls++;
		mode_seen = handler_table_mode;
		opcode_handler_table[0x0008] = HookHandler;
	};
	Configure(68000, HANDLER_MODE_CYCLE_EXACT);
	Select();
	EXPECT_EQ(SlotOf(0x0008), HookHandler);
	EXPECT_EQ(mode_seen, HANDLER_MODE_CYCLE_EXACT);
	// A CPU change rebuilds the table; the hook puts its opcode back.
	Configure(68030, HANDLER_MODE_PREFETCH);
	Select();
	EXPECT_EQ(SlotOf(0x0008), HookHandler);
	EXPECT_EQ(mode_seen, HANDLER_MODE_PREFETCH);
	EXPECT_EQ(calls, 2);
	m68k_post_select_hook = nullptr;
	Select();
	EXPECT_EQ(SlotOf(0x0008), m68k_handler_illegal);
}

TEST_F(Selection, RestoreRederivesTheModeState)
{
	struct Case {
		int mode;
		int pc_access_mode;
	};
	for (const Case &c : {Case{HANDLER_MODE_FAST, 0}, Case{HANDLER_MODE_CYCLE_EXACT, 1}}) {
		Configure(68000, c.mode);
		Select();
		regs.pc_access_mode = 7;
		regs.prefetch020_addr2 = regs.cache_holding_addr = 0;
		m68k_restore_handler_state();
		EXPECT_EQ(regs.pc_access_mode, c.pc_access_mode);
		EXPECT_EQ(regs.prefetch020_addr2, 0xFFFFFFFFu);
		EXPECT_EQ(regs.cache_holding_addr, 0xFFFFFFFFu);
	}
}

#ifndef DOVRIN_HANDLER_TABLES
// Until the generated tables are built in, a missing required table leaves
// every opcode on the illegal-instruction handler.
TEST_F(Selection, MissingRequiredTableRunsEverythingIllegal)
{
	matrix_[Slot(0, HANDLER_MODE_CYCLE_EXACT)] = nullptr;
	Configure(68000, HANDLER_MODE_CYCLE_EXACT);
	Select();
	for (uint16_t opcode : {0x4E71, 0x2A03, 0x4E75})
		EXPECT_EQ(SlotOf(opcode), m68k_handler_illegal);
	EXPECT_EQ(regs.pc_access_mode, 1);
	EXPECT_EQ(ce_table_active, 1);

	// The user is told once which CPU cannot run, not at every selection.
	matrix_[Slot(CPU_LEVEL_68030, HANDLER_MODE_FAST)] = nullptr;
	Configure(68030, HANDLER_MODE_FAST);
	const std::string err = Select() + Select();
	const std::string told = "No handler table for the 68030 CPU (fast mode) yet";
	EXPECT_NE(err.find(told), std::string::npos) << err;
	EXPECT_EQ(err.find(told), err.rfind(told)) << err;
}
#endif

// A mode whose table is not built yet runs on the fast table of its level,
// told once; without a fast table the configuration stays as it is.
TEST_F(Selection, AModeWithoutItsTableRunsOnTheFastTableOfItsLevel)
{
	matrix_[Slot(CPU_LEVEL_68030, HANDLER_MODE_PREFETCH)] = nullptr;
	matrix_[Slot(CPU_LEVEL_68030, HANDLER_MODE_CYCLE_EXACT)] = nullptr;
	std::string err;
	for (const int mode : {HANDLER_MODE_PREFETCH, HANDLER_MODE_PREFETCH, HANDLER_MODE_CYCLE_EXACT}) {
		Configure(68030, mode);
		testing::internal::CaptureStderr();
		EXPECT_TRUE(m68k_fall_back_to_fast_table(current_cpu_config, matrix_));
		err += testing::internal::GetCapturedStderr();
		EXPECT_FALSE(current_cpu_config.prefetch || current_cpu_config.cycle_exact ||
		             current_cpu_config.memory_cycle_exact);
		Select();
		EXPECT_EQ(SlotOf(0x4E71), kSlotHandler[Slot(CPU_LEVEL_68030, HANDLER_MODE_FAST)]);
		EXPECT_EQ(regs.pc_access_mode, 0);
	}
	const std::string told = "No prefetch handler table for the 68030 CPU yet: it runs on the fast table";
	EXPECT_NE(err.find(told), std::string::npos) << err;
	EXPECT_EQ(err.find(told), err.rfind(told)) << err;
	EXPECT_NE(err.find("No cycle-exact handler table for the 68030 CPU yet"), std::string::npos) << err;

	// A mode whose table exists, and a level without a fast table, keep theirs.
	Configure(68020, HANDLER_MODE_PREFETCH);
	EXPECT_FALSE(m68k_fall_back_to_fast_table(current_cpu_config, matrix_));
	matrix_[Slot(CPU_LEVEL_68030, HANDLER_MODE_FAST)] = nullptr;
	Configure(68030, HANDLER_MODE_PREFETCH);
	EXPECT_FALSE(m68k_fall_back_to_fast_table(current_cpu_config, matrix_));
	EXPECT_TRUE(current_cpu_config.prefetch);
}

TEST_F(Selection, MissingRowOfAMergedBaseIsAnInternalError)
{
	std::vector<OpcodeTableEntry> without_move = MakeTable(0, kSlotHandler[0], 0x2000);
	matrix_[Slot(0, HANDLER_MODE_FAST)] = without_move.data();
	Configure(68000, HANDLER_MODE_FAST);
	EXPECT_DEATH(m68k_select_handlers_from(matrix_), "Internal error; file .*handlertable.cpp, line [0-9]+");
}

TEST_F(Selection, NoMmuTableBelowThe68030IsAnInternalError)
{
	Configure(68000, HANDLER_MODE_FAST);
	current_cpu_config.mmu_model = 68030; // never reaches the core: the fix-up removes it
	EXPECT_DEATH(m68k_select_handlers_from(matrix_),
	             "no CPU emulation cores available CPU=68000!\nInternal error; file .*handlertable.cpp");
}

// The machine's own matrix: every slot a CPU can select holds its generated
// table; the MMU column below the 68030 is the only one not required.
TEST(HandlerTableMatrix, EveryRequiredSlotHoldsItsTable)
{
	std::vector<std::pair<int, int>> missing, not_required;
	for (int level = 0; level < HANDLER_LEVELS; level++)
		for (int mode = 0; mode < HANDLER_MODES; mode++) {
			if (!handler_table_required(level, mode))
				not_required.emplace_back(level, mode);
			else if (handler_table_matrix[Slot(level, mode)] == nullptr)
				missing.emplace_back(level, mode);
		}
	const std::vector<std::pair<int, int>> expected_not_required = {{0, 5}, {1, 5}, {2, 5}};
	EXPECT_EQ(not_required, expected_not_required);
	EXPECT_EQ(missing, (std::vector<std::pair<int, int>>{}));
}

} // namespace
