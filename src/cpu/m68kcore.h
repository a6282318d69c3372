// The CPU core's entry points that the machine glue and the I/O dispatch
// call: start-up and the outer run loop, reset, exceptions and bus errors,
// interrupt re-evaluation, configuration changes, cache flushes, the CPU
// state in snapshots, and the per-opcode decoded-instruction records.
#pragma once

#include <cstdint>

// One decoded opcode: what instruction it is and how its operands are encoded.
struct DecodedInstruction {
	int32_t merged_opcode;       // -1, or the opcode whose handler also serves this one
	uint8_t dst_reg;             // destination register, or an in-opcode immediate
	uint8_t src_reg;             // source register, or an in-opcode immediate
	int8_t dst_pos;              // bit position of the destination register field, -1 none
	int8_t src_pos;              // bit position of the source register field, -1 none
	uint8_t flow;                // control-flow code
	uint8_t flag_masks[2];       // derived from the flag use/set codes
	uint8_t mnemonic;            // Mnemonic id, 0 = not an instruction
	uint32_t cond : 4;           // condition field
	uint32_t privilege : 2;      // 0 user, 1 privileged from the 68010 on, 2 supervisor
	uint32_t size : 2;           // operand size: 0 byte, 1 word, 2 long
	uint32_t unsized : 1;        // no size suffix in the instruction text
	uint32_t src_mode : 5;       // addressing mode of the source operand
	uint32_t src_imm_kind : 3;   // kind of an in-opcode source immediate
	uint32_t dst_mode : 5;       // addressing mode of the destination operand
	uint32_t src_used : 1;       // the merge compares the source operand
	uint32_t dst_used : 1;       // the merge compares the destination operand
	uint32_t spare1 : 1;
	uint32_t min_level : 3;      // first CPU level that implements it
	uint32_t unimpl_level : 3;   // 0, or the first CPU level that no longer does
	uint32_t flag_bit : 1;       // derived from the flag codes
	uint8_t spare2;
	uint8_t head, tail, clocks, fetch_mode; // timing numbers of the definition
};

static_assert(sizeof(DecodedInstruction) == 24, "24 bytes per opcode");

// Operand sizes of DecodedInstruction::size
constexpr uint32_t OPERAND_SIZE_BYTE = 0;
constexpr uint32_t OPERAND_SIZE_WORD = 1;
constexpr uint32_t OPERAND_SIZE_LONG = 2;

// Decoded-instruction table (65536 records indexed by opcode; null until the
// core has started) and the executing instruction
extern DecodedInstruction *decoded_instruction_table;
extern int current_mnemonic;  // Mnemonic id of the executing instruction
extern int instr_base_cycles; // declared cycle count of the executing instruction

// Start-up and the outer run loop
bool Init680x0();
void m68k_go(int may_quit);
void m68k_apply_changed_config();
void m68k_cpu_reset();

// Exceptions, bus errors, interrupts
void m68k_exception(int vector);
int m68k_bus_error(uint32_t address, int read, int size, int function_code);
void m68k_recheck_interrupts();

// Caches
void m68k_flush_icache();
void m68k_flush_dcache();

// CPU state in snapshots
void m68k_save_state();
void m68k_save_state_extra();
void fpu_save_state();
void m68k_save_mmu_model();
void m68k_restore_state();
void m68k_restore_state_extra();
void fpu_restore_state();
void m68k_restore_mmu_model();
void m68k_restore_finish();
