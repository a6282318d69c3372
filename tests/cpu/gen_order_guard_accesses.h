// The order guard's data for the instructions whose accesses the operand
// table (how an instruction uses its source and destination) does not
// describe: the return from exception with its frames, the bit fields,
// CAS2, MOVES, MOVE16, the FPU, MMU and cache operations, CALLM/RTM and
// LPSTOP. Each names the data accesses a handler makes itself, in their
// order; where a core routine makes them, decided at run time, the entry
// says which and why, and the guard checks only that the handler makes
// none of its own besides.
#pragma once

#include <cstdint>

#include "cpu/mnemonics.h"

namespace order_guard {

enum class OwnAccesses {
	None,        // no data access (the stream words only)
	ReturnFrame, // RTE: the frame's SR, PC and (from the 68010) format word, see kFrameBytes
	Field,       // a bit field read: the one to five bytes that hold it, at the operand's address
	FieldChange, // a bit field read and written back, at the operand's address
	Cas2,        // the two compare operands read, then both written where both compared equal
	Moves,       // one access of the operand's size at the operand, a read or a write by the extension word
	Move16,      // a 16-byte line read as four longs, then written as four longs
	Routine,     // a core routine makes them: see the note
};

struct OwnAccessEntry {
	int mnemonic;
	OwnAccesses kind;
	const char *note; // for a routine: which, and what it decides at run time
};

inline constexpr OwnAccessEntry kOwnAccesses[] = {
	{MN_RTE, OwnAccesses::ReturnFrame, ""},
	{MN_BFTST, OwnAccesses::Field, ""},
	{MN_BFEXTU, OwnAccesses::Field, ""},
	{MN_BFEXTS, OwnAccesses::Field, ""},
	{MN_BFFFO, OwnAccesses::Field, ""},
	{MN_BFCHG, OwnAccesses::FieldChange, ""},
	{MN_BFCLR, OwnAccesses::FieldChange, ""},
	{MN_BFSET, OwnAccesses::FieldChange, ""},
	{MN_BFINS, OwnAccesses::FieldChange, ""},
	{MN_CAS2, OwnAccesses::Cas2, ""},
	{MN_MOVES, OwnAccesses::Moves, ""},
	{MN_MOVE16, OwnAccesses::Move16, ""},
	{MN_CALLM, OwnAccesses::Routine,
	 "the module descriptor and the module frame: their layout is read from the descriptor at run time"},
	{MN_RTM, OwnAccesses::Routine, "the module frame, whose layout its own words give at run time"},
	{MN_FPP, OwnAccesses::Routine, "the FPU routine decodes the operand and its format from the extension word"},
	{MN_FScc, OwnAccesses::Routine, "the FPU routine writes the byte once the FPU condition is known"},
	{MN_FSAVE, OwnAccesses::Routine, "the FPU routine writes the state frame of the FPU's current state"},
	{MN_FRESTORE, OwnAccesses::Routine, "the FPU routine reads the state frame, whose size its first long gives"},
	{MN_FBcc, OwnAccesses::None, ""},
	{MN_FDBcc, OwnAccesses::None, ""},
	{MN_FTRAPcc, OwnAccesses::None, ""},
	{MN_MMUOP030, OwnAccesses::Routine,
	 "the 68030 MMU routine decodes PMOVE, PTEST, PLOAD and PFLUSH from the extension word"},
	{MN_PFLUSH, OwnAccesses::Routine, "the MMU routine flushes, and searches the tables where asked"},
	{MN_PFLUSHA, OwnAccesses::Routine, "the MMU routine flushes the whole ATC"},
	{MN_PFLUSHAN, OwnAccesses::Routine, "the MMU routine flushes the ATC's non-global entries"},
	{MN_PFLUSHN, OwnAccesses::Routine, "the MMU routine flushes the page's non-global entries"},
	{MN_PTESTR, OwnAccesses::Routine, "the MMU routine walks the translation tables of the address"},
	{MN_PTESTW, OwnAccesses::Routine, "the MMU routine walks the translation tables of the address"},
	{MN_PLPAR, OwnAccesses::Routine, "the MMU routine walks the translation tables of the address"},
	{MN_PLPAW, OwnAccesses::Routine, "the MMU routine walks the translation tables of the address"},
	{MN_CINVA, OwnAccesses::None, ""},
	{MN_CINVL, OwnAccesses::None, ""},
	{MN_CINVP, OwnAccesses::None, ""},
	{MN_CPUSHA, OwnAccesses::None, ""},
	{MN_CPUSHL, OwnAccesses::None, ""},
	{MN_CPUSHP, OwnAccesses::None, ""},
	{MN_LPSTOP, OwnAccesses::None, ""},
};

// An exception stack frame: its format (bits 15-12 of the word at offset
// 6, from the 68010) and its size, which RTE removes from the stack. Every
// frame starts with SR (a word at 0) and the PC (a long at 2); the 68000's
// frame is those six bytes alone. The rest of a long frame is read by the
// routine of its table where RTE uses it: format 7 by the 68040 MMU's
// mmu_rte_040, formats A and B by the 68030 MMU's
// mmu030_restore_bus_error_frame.
struct FrameFormat {
	int format;
	int bytes;
};

inline constexpr int kFrame68000Bytes = 6;
inline constexpr FrameFormat kFrameBytes[] = {
	{0x0, 8},  // four-word frame
	{0x1, 8},  // throwaway four-word frame: RTE goes on with the frame above it
	{0x2, 12}, // six-word frame: the instruction address
	{0x4, 16}, // the 68060 access fault: fault address and FSLW
	{0x7, 60}, // the 68040 access error
	{0x8, 58}, // the 68010 bus and address error
	{0x9, 20}, // coprocessor mid-instruction
	{0xA, 32}, // the 68030 short bus cycle fault
	{0xB, 92}, // the 68030 long bus cycle fault
};

// The formats each CPU's exceptions stack, which its RTE must take back
// (bit F for format F), by CPU level (1 the 68010 ... 5 the 68060), in
// every mode. A handler that serves several levels takes
// back the formats of each; one may take back formats its CPU never
// stacks (the fast tables' one RTE serves the 68010 to the 68060), each of
// its own size.
inline constexpr uint16_t kFramesOfLevel[6] = {
	0,                                                 // the 68000: no format word
	1u << 0x0 | 1u << 0x8,                             // the 68010
	1u << 0x0 | 1u << 0x1 | 1u << 0x2 | 1u << 0x9 | 1u << 0xA | 1u << 0xB, // the 68020
	1u << 0x0 | 1u << 0x1 | 1u << 0x2 | 1u << 0x9 | 1u << 0xA | 1u << 0xB, // the 68030
	1u << 0x0 | 1u << 0x1 | 1u << 0x2 | 1u << 0x7,     // the 68040
	1u << 0x0 | 1u << 0x2 | 1u << 0x4,                 // the 68060
};

} // namespace order_guard
