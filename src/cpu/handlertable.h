// Opcode dispatch: the generated handler tables of every CPU level and
// accuracy mode, the matrix that picks one, and the two 65536-slot tables
// that the run loops index by opcode, filled by m68k_select_handlers.
#pragma once

#include <cstdint>

#include "cpu/cpuconfig.h"

// An opcode handler: called with the opcode; returns the instruction's
// cycle count x 256 (the cycle-exact 68000/68010 handlers return 0 and
// charge their time as they go).
using cpuop_func = uint32_t (*)(uint32_t opcode);

// One row of a generated handler table; a null handler ends the table and
// the rows are sorted by opcode, ascending.
struct OpcodeTableEntry {
	cpuop_func handler;
	uint16_t opcode;             // lowest opcode this handler serves
	int8_t length;               // instruction bytes (2-16), -1 when not fixed
	int8_t disp1;                // pipeline count at which the first 68020 indexed extension word arrives, 0 none
	int8_t disp2;                // the same for a second indexed extension word
	uint8_t branch;              // 1 for flow-changing instructions
	uint8_t pad[2];
};
static_assert(sizeof(OpcodeTableEntry) == sizeof(cpuop_func) + 8, "handler plus 8 bytes");

// Per-opcode copy of the row fields, read by the 68020/68030 pipeline tracker
struct OpcodeInfo {
	int16_t length;              // sign-extended from the row
	uint8_t disp1, disp2;
	uint8_t branch;
	uint8_t spare;
};
static_assert(sizeof(OpcodeInfo) == 6, "6 bytes per opcode");

// Dispatch tables, rewritten as a whole by each selection
extern cpuop_func opcode_handler_table[65536];
extern OpcodeInfo opcode_info_table[65536];

// The handler-table matrix: level (0 68000 .. 5 68060) x 6 + mode
constexpr int HANDLER_LEVELS = 6;
constexpr int HANDLER_MODES = 6;
constexpr int HANDLER_MODE_FAST = 0;
constexpr int HANDLER_MODE_JIT = 1;          // translation-cache slot, host-pointer PC
constexpr int HANDLER_MODE_JIT_ALT = 2;      // translation-cache slot, alternate PC access
constexpr int HANDLER_MODE_PREFETCH = 3;
constexpr int HANDLER_MODE_CYCLE_EXACT = 4;
constexpr int HANDLER_MODE_MMU = 5;
using HandlerTableMatrix = const OpcodeTableEntry *const[HANDLER_LEVELS * HANDLER_MODES];
extern HandlerTableMatrix handler_table_matrix;
// Which slots the machine needs a table for (all but MMU on the 68000-68020).
bool handler_table_required(int level, int mode);
// While the table of a configuration's accuracy mode is not built yet, the
// CPU runs in the fast mode of its level: the accuracy fields of `config`
// are turned off (with one message) when that table is missing and the
// fast one exists. Returns whether it changed the configuration.
bool m68k_fall_back_to_fast_table(CpuConfig &config, HandlerTableMatrix &matrix = handler_table_matrix);

// 1 while one of the cycle-exact 68000/68010/68020/68030 tables is installed
extern uint8_t ce_table_active;

// What the last selection installed: matrix level and mode, -1 before any
extern int handler_table_level;
extern int handler_table_mode;

// Selection. Reads current_cpu_config and decoded_instruction_table (built
// first); writes both dispatch tables, regs.pc_access_mode, ce_table_active
// and the 020/030 prefetch holding addresses; then calls
// m68k_post_select_hook when set.
void m68k_select_handlers();
// The same from another matrix (tests, and the generator's self-check).
void m68k_select_handlers_from(HandlerTableMatrix &matrix);
// Re-derives pc_access_mode from the installed table and invalidates both
// 020/030 prefetch holding addresses, without rebuilding (CPU reset).
void m68k_restore_handler_state();

// Called at the end of every selection, so code that patches dispatch slots
// (the cartridge's hook opcodes) re-installs them after each rebuild.
extern void (*m68k_post_select_hook)();
