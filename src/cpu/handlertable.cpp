// Handler-table selection: picks the generated table of the configured CPU
// level and accuracy mode and expands it into the two dispatch tables that
// the run loops index by opcode. Opcodes without a row of their own borrow
// the handler of the opcode they were merged with in the decoded table;
// opcodes the CPU level lacks stay on the illegal-instruction handler.
#include "cpu/handlertable.h"

#include <cstdlib>
#include <string>

#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/readcpu.h"
#include "handler_tables.h"
#include "log.h"

cpuop_func opcode_handler_table[65536];
OpcodeInfo opcode_info_table[65536];
uint8_t ce_table_active = 0;
int handler_table_level = -1;
int handler_table_mode = -1;
int current_mnemonic = 0;
int instr_base_cycles = 0;
void (*m68k_post_select_hook)() = nullptr;

// The generated tables (handler_table_fast_68000, handler_table_ce000_68000
// ... handler_table_mmu060_68060) are declared by the generator's
// handler_tables.h, which also writes the matrix initialiser from the list
// of tables it produced; a slot whose table the generator does not write
// yet stays empty.
constinit HandlerTableMatrix handler_table_matrix = {HANDLER_TABLE_MATRIX_INIT};

namespace {

// While the generator's tables are not part of the build, a slot the
// machine needs may still be empty: the selection then leaves every opcode
// on the illegal-instruction handler, so the rest of the emulator can start
// and be tested. Once the tables are built in (the build defines
// DOVRIN_HANDLER_TABLES), an empty required slot is an internal error.
#ifdef DOVRIN_HANDLER_TABLES
constexpr bool kMissingTableIsError = true;
#else
constexpr bool kMissingTableIsError = false;
#endif

constexpr uint32_t NO_ADDRESS = 0xFFFFFFFFu; // prefetch holding address: buffer invalid

[[noreturn]] void InternalError(int line)
{
	core_log_printf("Internal error; file %s, line %d\n", __FILE__, line);
	abort();
}

int PcAccessModeOf(int mode)
{
	switch (mode) {
	case HANDLER_MODE_JIT: return 0;
	case HANDLER_MODE_JIT_ALT: return -1;
	case HANDLER_MODE_FAST: return 0;
	default: return 1; // prefetch, cycle-exact and MMU: the counted PC
	}
}

int ModeOf(const CpuConfig &c)
{
	if (c.jit_cache_size != 0)
		return c.jit_alt_mode ? HANDLER_MODE_JIT_ALT : HANDLER_MODE_JIT;
	if (c.mmu_model != 0)
		return HANDLER_MODE_MMU;
	if (c.cycle_exact)
		return HANDLER_MODE_CYCLE_EXACT;
	if (c.prefetch)
		return HANDLER_MODE_PREFETCH;
	return HANDLER_MODE_FAST;
}

// Matrix level of a model: (model - 68000) / 10, the 68060 as level 5; -1
// for a model without one.
int LevelOf(const CpuConfig &c)
{
	int level = (static_cast<int>(c.cpu_model) - 68000) / 10;
	if (level == 6)
		level = CPU_LEVEL_68060;
	return level >= 0 && level < HANDLER_LEVELS ? level : -1;
}

void InstallRow(const OpcodeTableEntry &row)
{
	opcode_handler_table[row.opcode] = row.handler;
	opcode_info_table[row.opcode] = OpcodeInfo{row.length, static_cast<uint8_t>(row.disp1),
	                                           static_cast<uint8_t>(row.disp2), row.branch, 0};
}

// Installs the rows of `table` whose opcode matches `opcode_mask`/`match`.
void InstallRows(const OpcodeTableEntry *table, uint32_t opcode_mask, uint32_t match)
{
	for (const OpcodeTableEntry *row = table; row->handler != nullptr; row++)
		if ((row->opcode & opcode_mask) == match)
			InstallRow(*row);
}

// The matrix modes as the messages name them
constexpr const char *ModeNames[HANDLER_MODES] = {"fast", "JIT", "JIT", "prefetch", "cycle-exact", "MMU"};

// A required table that is empty: tolerated until the generated tables are
// built in, else the "no CPU emulation cores" internal error.
void CheckMissingTable(const CpuConfig &c, int level, int mode)
{
	if (handler_table_required(level, mode) && !kMissingTableIsError) {
		// Told once per CPU and mode, not at every selection (a reset
		// selects the tables again).
		static int noted_model = 0, noted_mode = -1;
		if (noted_model != static_cast<int>(c.cpu_model) || noted_mode != mode)
			core_log_printf("No handler table for the %d CPU (%s mode) yet: every opcode is illegal, "
			                "the machine cannot run its TOS\n",
			                static_cast<int>(c.cpu_model), ModeNames[mode]);
		noted_model = static_cast<int>(c.cpu_model);
		noted_mode = mode;
		return;
	}
	core_log_printf("no CPU emulation cores available CPU=%d!\n", static_cast<int>(c.cpu_model));
	InternalError(__LINE__);
}

void LogSelection(const CpuConfig &c, int level, int merged)
{
	int accuracy = c.cycle_exact ? -2 : c.memory_cycle_exact ? -1 : (c.prefetch ? 1 : 0);
	core_log_printf("Building CPU, %d opcodes (%d %d %d)\n", merged, level, accuracy,
	                static_cast<int>(c.address_24bit));
	const char *jit = c.jit_cache_size == 0 ? "" : c.jit_fpu ? "=CPU/FPU" : "=CPU";
	// One line in one call: a guest's remote line can rebuild the CPU, and
	// then its lines go through a throttle that counts calls.
	std::string kinds;
	if (c.cycle_exact)
		kinds += c.cpu_model == 68000 ? " prefetch and cycle-exact" : " ~cycle-exact";
	else if (c.memory_cycle_exact)
		kinds += " ~memory-cycle-exact";
	else if (c.prefetch)
		kinds += c.cpu_model > 68020 ? " fake prefetch" : " prefetch";
	if (c.speed < 0)
		kinds += " fast";
	if (c.trap_unimplemented_integer && c.cpu_model == 68060)
		kinds += " no unimplemented integer instructions";
	if (c.trap_unimplemented_fpu && c.fpu_model != 0)
		kinds += " no unimplemented floating point instructions";
	if (c.address_24bit)
		kinds += " 24-bit";
	core_log_printf("CPU=%d, FPU=%d, MMU=%d, JIT%s=%d.%s\n", static_cast<int>(c.cpu_model),
	                static_cast<int>(c.fpu_model), static_cast<int>(c.mmu_model), jit,
	                static_cast<int>(c.jit_cache_size), kinds.c_str());
}

} // namespace

bool m68k_fall_back_to_fast_table(CpuConfig &config, HandlerTableMatrix &matrix)
{
	const int level = LevelOf(config);
	const int mode = ModeOf(config);
	if (level < 0 || mode == HANDLER_MODE_FAST || matrix[level * HANDLER_MODES + mode] != nullptr ||
	    matrix[level * HANDLER_MODES + HANDLER_MODE_FAST] == nullptr)
		return false;
	// Told once per CPU and mode, not at every start-up or reset.
	static int noted_model = 0, noted_mode = -1;
	if (noted_model != static_cast<int>(config.cpu_model) || noted_mode != mode)
		core_log_printf("No %s handler table for the %d CPU yet: it runs on the fast table\n", ModeNames[mode],
		                static_cast<int>(config.cpu_model));
	noted_model = static_cast<int>(config.cpu_model);
	noted_mode = mode;
	config.cycle_exact = 0;
	config.memory_cycle_exact = 0;
	config.prefetch = 0;
	config.mmu_model = 0;
	return true;
}

bool handler_table_required(int level, int mode)
{
	if (level < 0 || level >= HANDLER_LEVELS || mode < 0 || mode >= HANDLER_MODES)
		return false;
	// No MMU table below the 68030
	return !(mode == HANDLER_MODE_MMU && level < CPU_LEVEL_68030);
}

void m68k_select_handlers() { m68k_select_handlers_from(handler_table_matrix); }

void m68k_select_handlers_from(HandlerTableMatrix &matrix)
{
	const CpuConfig &c = current_cpu_config;
	const DecodedInstruction *decoded = decoded_instruction_table;
	if (decoded == nullptr)
		InternalError(__LINE__); // the decoded table is built first

	// Table by accuracy mode and CPU level
	const int mode = ModeOf(c);
	const int level = LevelOf(c);
	if (level < 0) {
		core_log_printf("no CPU emulation cores available CPU=%d!\n", static_cast<int>(c.cpu_model));
		InternalError(__LINE__);
	}
	regs.pc_access_mode = PcAccessModeOf(mode);
	const OpcodeTableEntry *table = matrix[level * HANDLER_MODES + mode];
	bool table_missing = table == nullptr;
	if (table_missing)
		CheckMissingTable(c, level, mode);

	// Every slot starts on the illegal-instruction handler; the info table
	// keeps what it held for slots no row fills.
	for (cpuop_func &slot : opcode_handler_table)
		slot = m68k_handler_illegal;
	if (table != nullptr)
		InstallRows(table, 0, 0);

	// A 68000 or 68010 with an FPU runs the F-line FPU opcodes through the
	// fast 68020 table's handlers.
	const bool fpu_merge = c.fpu_model != 0 && c.cpu_model <= 68019;
	if (fpu_merge) {
		const OpcodeTableEntry *fpu_table = matrix[CPU_LEVEL_68020 * HANDLER_MODES + HANDLER_MODE_FAST];
		if (fpu_table == nullptr) {
			CheckMissingTable(c, CPU_LEVEL_68020, HANDLER_MODE_FAST);
			table_missing = true;
		} else {
			InstallRows(fpu_table, 0xFE00, 0xF200);
		}
	}

	// Opcodes without a row of their own
	int merged = 0;
	for (uint32_t i = 0; i < 65536; i++) {
		const DecodedInstruction &d = decoded[i];
		if (d.mnemonic == MN_ILLEGAL)
			continue;
		const int unimpl = static_cast<int>(d.unimpl_level);
		if (unimpl != 0 && level >= unimpl) {
			if (level != CPU_LEVEL_68060) {
				opcode_handler_table[i] = m68k_handler_illegal;
				continue;
			}
			if (c.trap_unimplemented_integer && unimpl == CPU_LEVEL_68060) {
				opcode_handler_table[i] = m68k_handler_unimplemented_060;
				continue;
			}
			// Gone before the 68060, or the 68040-only PTEST forms
			if (unimpl <= CPU_LEVEL_68040 || d.min_level == CPU_LEVEL_68040) {
				opcode_handler_table[i] = m68k_handler_illegal;
				continue;
			}
			// Otherwise the 68060 runs the table's handler.
		}
		const bool implemented =
			level >= static_cast<int>(d.min_level) || (fpu_merge && (i & 0xFE00) == 0xF200);
		if (!implemented || d.merged_opcode < 0)
			continue;
		const uint32_t base = static_cast<uint32_t>(d.merged_opcode) & 0xFFFF;
		opcode_handler_table[i] = opcode_handler_table[base];
		opcode_info_table[i] = opcode_info_table[base];
		merged++;
		// A merged opcode whose base has no handler: the tables disagree.
		if (opcode_handler_table[base] == m68k_handler_illegal && !table_missing)
			InternalError(__LINE__);
	}

	// Cycle-exact interrupt sampling belongs to the cycle-exact tables of
	// the 68000-68030 (the 68040/68060 run their cache040 table there);
	// the fast 68020 table taken for an FPU replaces the chosen table.
	ce_table_active = 0;
	if (c.cycle_exact && mode == HANDLER_MODE_CYCLE_EXACT && level <= CPU_LEVEL_68030 && !fpu_merge)
		ce_table_active = 1;
	LogSelection(c, level, merged);

	handler_table_level = level;
	handler_table_mode = mode;
	regs.prefetch020_addr2 = NO_ADDRESS;
	regs.cache_holding_addr = NO_ADDRESS;
	m68k_flush_caches(0);

	if (m68k_post_select_hook != nullptr)
		m68k_post_select_hook();
}

void m68k_restore_handler_state()
{
	if (handler_table_mode >= 0)
		regs.pc_access_mode = PcAccessModeOf(handler_table_mode);
	regs.prefetch020_addr2 = NO_ADDRESS;
	regs.cache_holding_addr = NO_ADDRESS;
}
