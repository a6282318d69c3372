// What the FPU's instruction files share: the configured FPU, the
// effective address of an FPU operand and the invalid-encoding path.
#pragma once

#include <cstdint>

namespace fpu_common {

// FPU model of the configuration (0, 68881, 68882, 68040, 68060)
uint32_t FpuModel();
bool Is6888x();
// An FPU that executes: configured, and on a 68060 not disabled by PCR bit 1.
bool Present();
// A 68040/68060 FPU that leaves its unimplemented operations to software.
bool TrapsUnimplemented();
// A 68000-68030 without FPU model: the instruction is an F-line opcode.
bool NoFpuModel();

// The effective address of opcode bits 5-0 for an operand of `bytes`
// bytes ((An)+ and -(An) step A7 by 2 for a byte). Immediate (mode 7,
// register 4) gives *immediate = true and no address. False for Dn, An
// and the other mode-7 registers.
bool OperandAddress(uint32_t opcode, int bytes, uint32_t *ea, bool *immediate);

// An encoding the FPU does not accept: the log line, the PC back at the
// instruction, the line-F exception.
void UnknownInstruction(uint32_t opcode, uint32_t instruction_address);

} // namespace fpu_common
