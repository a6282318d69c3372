// The MMU instructions: the 68030's PMOVE, PFLUSH, PLOAD and PTEST (opcodes
// F000-F03F with an extension word) and the 68040/68060's PFLUSH, PTEST and
// PLPA (F500-F5FF). With the 68030 MMU model mmu_op30 hands the instruction
// to the MMU (cpu/mmu/mmu030.h). Without an MMU model only what operating
// systems probe for is there: the 68030 MMU registers as plain copies that
// PMOVE reads and writes; the other instructions are logged and otherwise
// ignored.
#pragma once

#include <cstdint>

// The 68030 MMU registers as PMOVE sees them without an MMU model.
struct Mmu030RegisterCopies {
	uint64_t crp;    // CPU root pointer
	uint64_t srp;    // supervisor root pointer
	uint32_t tt0;    // transparent translation 0
	uint32_t tt1;    // transparent translation 1
	uint32_t tc;     // translation control
	uint16_t mmusr;  // MMU status
};
extern Mmu030RegisterCopies mmu030_copies;

// pc: the instruction's address; ea: the effective address the handler
// computed (used by the memory forms). Called in supervisor mode after the
// PC moved past the opcode and extension word. 0: done (the handler refills
// its prefetch); non-zero: the line-F exception was taken instead, its
// frame holding pc.
int mmu_op30(uint32_t pc, uint32_t opcode, uint32_t ext, uint32_t ea);
// The 68040/68060 forms; an unknown one takes the line-F exception.
void mmu_op(uint32_t opcode, uint32_t ext);

// CPU reset without an MMU model: TC, TT0 and TT1 lose their enable bit
// (E: bit 31 of TC, bit 15 of TT0/TT1), MMUSR is cleared, the root
// pointers stay.
void mmu030_copies_reset();
