// The CPU glue of the machine: the hook opcodes that the built-in cartridge
// program and Native Features execute, the device side of the RESET
// instruction, the CPU's start from the configuration and its release at
// shut-down, and two text helpers of the CPU core. Init680x0 is declared in
// cpu/m68kcore.h, Glue_InterruptLevel in cpu/m68k.h, where the core finds them.
#pragma once

#include <cstddef>
#include <cstdint>

// Hook opcodes: illegal on a 68000, entered into opcode_handler_table by
// Cartridge_InstallHooks.
constexpr uint32_t GLUE_OPCODE_GEMDOS = 0x0008;
constexpr uint32_t GLUE_OPCODE_SYSINIT = 0x000A;
constexpr uint32_t GLUE_OPCODE_VDI = 0x000C;
constexpr uint32_t GLUE_OPCODE_NATFEATS_ID = 0x7300;
constexpr uint32_t GLUE_OPCODE_NATFEATS_CALL = 0x7301;

// Their handlers. Each returns 4 cycles x 256, like every opcode handler;
// outside the cartridge area each behaves as ILLEGAL.
uint32_t Glue_OpGemdos(uint32_t opcode);
uint32_t Glue_OpSysInit(uint32_t opcode);
uint32_t Glue_OpVdi(uint32_t opcode);
uint32_t Glue_OpNatFeatsId(uint32_t opcode);
uint32_t Glue_OpNatFeatsCall(uint32_t opcode);

// The VDI code's saved return address of an intercepted trap #2 (0: none
// saved), which the VDI hook jumps to and clears; null until the TRAP #2
// interception is first turned on.
extern uint32_t *Glue_VdiReturnAddress;

// The RESET instruction: the peripherals are reset, not the CPU.
void Glue_OnResetInstruction();

// Shut-down: TT RAM and the decoded-instruction table are released.
void Glue_ReleaseCpu();

// Text helpers of the CPU core. buf_append_printf formats at the end of a
// text (at most *remaining - 1 characters and the terminator), takes the
// characters written off *remaining and returns the new end; null for a
// null buffer. core_log_line prints one line to standard error, adding the
// newline a format without one lacks.
char *buf_append_printf(char *buffer, size_t *remaining, const char *format, ...)
	__attribute__((format(printf, 3, 4)));
void core_log_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
