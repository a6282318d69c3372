// The opcode table of the table-driven disassembler. Rows are tried in
// order and the first whose pattern and operands fit wins, so a specific
// form stands before the general form it overlaps (ORI to CCR after ORI,
// whose immediate destination it rejects; MOVEA after MOVE, whose
// destination rejects An; DBcc after Scc, whose An mode it rejects).
#include "debug/disasmtable.h"

namespace {

// Accepts whatever the extension word holds: a 16-bit word has no bit 16, so word & 0x10000 is 0
// and equals the value. The mask is still non-zero, which sets the entry apart from the {0, 0}
// pairs that aggregate initialisation leaves in a row's unused pattern slots. MOVEM needs it
// because every register list is a legal word, and MOVEC because its word holds the general
// register and the control register code.
#define ANY {0x10000, 0}
// Stands in the slot where other rows give a fixed byte size, so 0xFF must never be used as a real
// size. The word number and lowest bit share one byte, which limits the bit to 0-15: SF(0, 6, 2)
// packs 0x06 for bits 6-7 of the opcode, SF(1, 6, 2) packs 0x16 for the same bits of the extension
// word. Many masks leave the field value 3 open, as NEG.? does for 0x44C0, and the later MOVE to
// CCR row is reached only when that value counts as no fit.
#define SF(w, b, n) {0xFF, ((w) << 4) | (b), n, 0}  // integer size field
// The last member, 1 instead of 0, selects the FPU reading of the three-bit field. For the
// extension word 0x4422, masking with 0xA07F gives 0x22 and so FADD, and (0x4422 >> 10) & 7 is 1,
// the single format. With bit 14 clear the same three bits number a source FP register instead.
// The word 0x5C00 has format 7 and masks to 0, so it also matches the first FGEN row; FMOVECR
// further down is reached only because that format does not fit there as a source.
#define SFP(w, b, n) {0xFF, ((w) << 4) | (b), n, 1} // FPU data format field

// CPU sets as bit masks; a row applies when its set shares a bit with the configured CPU. Several
// are differences of others: NO060P is ALL without 0x04000, and C020NC is C020UP without the two
// CPU32 bits (0x1FFE0 - 0x03000 = 0x1CFE0). ALL stops at bit 16, so the 0xC0000 of PMMU lies
// outside it and a CPU described by those bits alone would get no integer rows. PMMU and FPU share
// these two bits, which is harmless as their opcode words differ from 0xF000 and 0xF200 upwards.
constexpr uint32_t ALL = 0x1FFFF, NO060P = 0x1BFFF, C020 = 0x00020, C020UP = 0x1FFE0,
                   C020NC = 0x1CFE0, C010UP = 0x1FFF0, CPU32 = 0x03000, PMMU030 = 0xC0080,
                   PMMU = 0xC0000, PTEST = 0xC0680, C040 = 0x04200, FPU = 0xC0200, FPU040 = 0x00200,
                   FSAVE = 0xC4200;

// Forbidden modes of the usual operand classes
constexpr int32_t DATA = EA_AN;                          // data
// These sets list what is refused, so a zero in a row forbids nothing. The refusals also steer the
// search: Sci with mask 0xF0C0 matches 0x57FA, whose mode 7, register 2 is PC-relative, and only
// EA_PC here lets the search go on to TRAPci.W. EA_IMM does the same for TRAPci at 0x50FC and for
// ILLEGAL, which the TAS row would otherwise take. Loosening this set therefore hides later rows,
// not just admits bad operands.
constexpr int32_t DALT = EA_AN | EA_PC | EA_IMM;         // data alterable
constexpr int32_t MALT = EA_DN | EA_AN | EA_PC | EA_IMM; // memory alterable
// Address registers stay allowed, which is why ADDQ and SUBQ use it for words and longs only;
// their byte rows take DALT, since An has no byte operations. The FMOVEM row that stores control
// registers adds EA_DN and EA_AN to it, which gives the same set as MALT.
constexpr int32_t ALT = EA_PC | EA_IMM;                  // alterable
// Leaves the modes that name a memory address without stepping a register. LEA, PEA, JSR and JMP
// need just the address, so neither a register nor an immediate makes sense. The refusal of Dn and
// An also frees encodings for later rows: 0x49C0 & 0xF1C0 is 0x41C0 and matches LEA, but mode 0 is
// refused and EXTB.L D0 is found; likewise SWAP and BKPT lie under the mask of PEA.
constexpr int32_t CTRL = EA_DN | EA_AN | EA_AIPI | EA_APDI | EA_IMM; // control
// With PC-relative modes gone too, (An), the displacement and indexed forms on An, and absolute
// addresses remain. The MMU rows for PLOAD, PTEST, PVALID and the addressed PFLUSH use it, as does
// PMOVE when it stores a register.
constexpr int32_t CALT = CTRL | EA_PC;                   // control alterable
// This is CALT with EA_APDI taken out, so a register save can push through -(An) while (An)+ stays
// refused. Dn must remain in the set: 0x4880 matches the MOVEM.W row, and only the refusal of mode
// 0 lets the search reach EXT.W D0. The same holds for 0x48C0 and EXT.L. PSAVE, FSAVE and the
// storing FMOVEM.X rows share it.
constexpr int32_t MOVEM_OUT = EA_DN | EA_AN | EA_AIPI | EA_PC | EA_IMM; // control alterable, -(An)
// The mirror of MOVEM_OUT: CTRL without EA_AIPI, so registers can be popped through (An)+ but not
// loaded through -(An). PC-relative sources are allowed because the operand is only read. The set
// goes in the slot of its operand, so it comes first in the loading MOVEM rows, where the address
// is operand 0, and second for MOVEM_OUT, where the register list leads.
constexpr int32_t MOVEM_IN = EA_DN | EA_AN | EA_APDI | EA_IMM;         // control, (An)+
// Equals CTRL except that Dn is allowed, as a bit field can lie in a data register. Stepping modes
// are refused because the field has no operand size to step by, and the rows accordingly carry
// size 0. BFTST, BFEXTU, BFEXTS and BFFFO only read the field and so keep the PC-relative modes.
constexpr int32_t BF_READ = EA_AN | EA_AIPI | EA_APDI | EA_IMM;        // Dn or control
// For BFCHG, BFCLR, BFSET and BFINS, which change the field and so cannot reach it relative to the
// PC. BFINS names its source register first, so there the set sits in slot 1 behind a zero; in the
// other three it is in slot 0.
constexpr int32_t BF_WRITE = BF_READ | EA_PC;                          // Dn or control alterable

// Fixed register codes (names in disasm.cpp)
constexpr int32_t R_CCR = -1, R_SR = -2, R_USP = 0x800, R_SFC = 0x000, R_DFC = 0x001,
                  R_MMU_TC = 0x10000, R_MMU_SRP = 0x10002, R_MMU_CRP = 0x10003,
                  R_MMU_VAL = 0x20000, R_TT0 = -8, R_TT1 = -9, R_MMUSR = -10, R_NC = 0x20010,
                  R_FPIAR = 0x30001, R_FPSR = 0x30002, R_FPCR = 0x30004;

using K = DisasmOperandKind;

// The FPU general operations by operation mode
#define FGEN(opmode, cpu, name) \
	{cpu, {{0xFFC0, 0xF200}, {0xA07F, opmode}}, SFP(1, 10, 3), {K::OP_FPGEN}, name, {}, 0}
// One register shift or rotate: kind bits 3-4, direction bit 8, count in a register bit 5
#define SHIFT(value, first, name) \
	{ALL, {{0xF138, value}}, SF(0, 6, 2), {first, K::OP_DN_0}, name, {}, 0}
// The memory form shifts a word by one bit, so it has a fixed size of 2, no count operand and no
// size mark in the name. The low six bits hold the address mode, which moves the kind from bits
// 3-4 up to bits 9-10: 0xE2C0 is LSR, 0xE3C0 with bit 8 set is LSL. These opcodes also match SHIFT
// rows, as 0xE0C0 & 0xF138 = 0xE000, but with size bits of 3; that value not fitting is what
// brings the search here, and on to the bit fields from 0xE8C0.
#define MSHIFT(value, name) {ALL, {{0xFFC0, value}}, {2}, {K::OP_EA}, name, {MALT}, 0}
// A cache instruction: scope in bits 3-4, caches in bits 6-7
#define CACHE(value, name) \
	{C040, {{0xFFF8, value}}, {0}, {K::OP_CREG, K::OP_AIND_0}, name, {R_NC + (((value) >> 6) & 3)}, 0}
// The whole-cache scope has no address, hence the full mask and the single operand, where CACHE
// leaves the low three bits open for An. The cache name is worked out from the pattern when the
// table is compiled: for 0xF458, (0xF458 >> 6) & 3 is 1, giving code R_NC + 1. Since the code is a
// constant of the row, bits 6-7 cannot be left open in the mask, and each of the four cache
// selections needs a row of its own; the four codes from R_NC on must stay consecutive.
#define CACHEA(value, name) \
	{C040, {{0xFFFF, value}}, {0}, {K::OP_CREG}, name, {R_NC + (((value) >> 6) & 3)}, 0}
// PLOAD and PTEST by function-code form: SFC, DFC, Dn, immediate
#define PLOAD(value, name)                                                                          \
	{PMMU030, {{0xFFC0, 0xF000}, {0xFFFF, value}}, {0}, {K::OP_CREG, K::OP_EA}, name, {R_SFC, CALT}, 0}, \
	{PMMU030, {{0xFFC0, 0xF000}, {0xFFFF, value | 1}}, {0}, {K::OP_CREG, K::OP_EA}, name, {R_DFC, CALT}, 0}, \
	{PMMU030, {{0xFFC0, 0xF000}, {0xFFF8, value | 8}}, {0}, {K::OP_DN_W1_0, K::OP_EA}, name, {0, CALT}, 0}, \
	{PMMU030, {{0xFFC0, 0xF000}, {0xFFF0, value | 0x10}}, {0}, {K::OP_IMM4_W1, K::OP_EA}, name, {0, CALT}, 0}
// The low five bits of the extension word choose the row: 0 or 1 exactly, 01 above a three-bit Dn
// number, or 1 above a four-bit immediate, so the mask loses three or four low bits. The level in
// bits 10-12 is open in both masks passed in. For 0x9E15, & 0xE3F0 gives 0x8210, so it is PTESTR
// with function code 5 and level 7. Mask 0xE31F also opens bits 5-7 for the An in extra. Inside
// the braces PTEST is the CPU set: a function-like macro expands only before a parenthesis.
#define PTEST(value, name, mask, extra)                                                                    \
	{PTEST, {{0xFFC0, 0xF000}, {mask, value}}, {0}, {K::OP_CREG, K::OP_EA, K::OP_IMM3_W1, extra}, name, {R_SFC, CALT}, 0}, \
	{PTEST, {{0xFFC0, 0xF000}, {mask, value | 1}}, {0}, {K::OP_CREG, K::OP_EA, K::OP_IMM3_W1, extra}, name, {R_DFC, CALT}, 0}, \
	{PTEST, {{0xFFC0, 0xF000}, {mask & ~7u, value | 8}}, {0}, {K::OP_DN_W1_0, K::OP_EA, K::OP_IMM3_W1, extra}, name, {0, CALT}, 0}, \
	{PTEST, {{0xFFC0, 0xF000}, {mask & ~0xFu, value | 0x10}}, {0}, {K::OP_IMM4_W1, K::OP_EA, K::OP_IMM3_W1, extra}, name, {0, CALT}, 0}
// PMOVE between memory and an MMU register (to the register when bit 9 is clear)
#define PMOVE_IN(value, name, reg, size) \
	{PMMU030, {{0xFFC0, 0xF000}, {0xFFFF, value}}, {size}, {K::OP_EA, K::OP_CREG}, name, {EA_AN | EA_AIPI | EA_APDI, reg}, 0}
// Operands are swapped against PMOVE_IN, and the two argument slots must swap with them: the
// register code goes to slot 0 and the forbidden modes to slot 1. CALT rules out an immediate
// destination, so the size stays 0, whereas PMOVE_IN lets an immediate source through and takes
// the size as an argument. The full mask on the extension word means that rows with different
// values never compete, so their order among themselves is free.
#define PMOVE_OUT(value, name, reg) \
	{PMMU030, {{0xFFC0, 0xF000}, {0xFFFF, value}}, {0}, {K::OP_CREG, K::OP_EA}, name, {reg, CALT}, 0}

} // namespace

// A row holds the CPU set, up to three mask and value pairs for successive words, the size, the
// operand kinds, the name, one argument per operand and a final number. Lower-case pairs in names,
// as in Sci or FBcF, mark a condition whose bits the mask leaves open. FNOP must precede FBcF.W,
// whose pattern includes it. The array length is fixed: too many rows fail to compile, too few
// leave empty ones at the end. PLOAD and PTEST count as four rows each. The closing row, with no
// CPU bit and a null name, takes the extra place beyond DISASM_OPCODE_ROWS.
const std::array<DisasmOpcodeEntry, DISASM_OPCODE_ROWS + 1> DisasmOpcodes = {{
	// Line 0: immediates, bit operations, MOVEP
	{ALL, {{0xFF00, 0x0000}}, SF(0, 6, 2), {K::OP_IMM, K::OP_EA}, "ORI.?", {0, DALT}, 0},
	{ALL, {{0xF1C0, 0x0100}}, {1}, {K::OP_DN_9, K::OP_EA}, "BTST", {0, DATA}, 0},
	{ALL, {{0xF1C0, 0x0140}}, {1}, {K::OP_DN_9, K::OP_EA}, "BCHG", {0, DALT}, 0},
	{ALL, {{0xF1C0, 0x0180}}, {1}, {K::OP_DN_9, K::OP_EA}, "BCLR", {0, DALT}, 0},
	{ALL, {{0xF1C0, 0x01C0}}, {1}, {K::OP_DN_9, K::OP_EA}, "BSET", {0, DALT}, 0},
	{NO060P, {{0xF1F8, 0x0108}}, {2}, {K::OP_AD16_0, K::OP_DN_9}, "MOVEP.W", {}, 0},
	{NO060P, {{0xF1F8, 0x0148}}, {4}, {K::OP_AD16_0, K::OP_DN_9}, "MOVEP.L", {}, 0},
	{NO060P, {{0xF1F8, 0x0188}}, {2}, {K::OP_DN_9, K::OP_AD16_0}, "MOVEP.W", {}, 0},
	{NO060P, {{0xF1F8, 0x01C8}}, {4}, {K::OP_DN_9, K::OP_AD16_0}, "MOVEP.L", {}, 0},
	{ALL, {{0xFF00, 0x0200}}, SF(0, 6, 2), {K::OP_IMM, K::OP_EA}, "ANDI.?", {0, DALT}, 0},
	{ALL, {{0xFF00, 0x0400}}, SF(0, 6, 2), {K::OP_IMM, K::OP_EA}, "SUBI.?", {0, DALT}, 0},
	{ALL, {{0xFF00, 0x0600}}, SF(0, 6, 2), {K::OP_IMM, K::OP_EA}, "ADDI.?", {0, DALT}, 0},
	{ALL, {{0xFFC0, 0x0800}, {0xFF00, 0x0000}}, {1}, {K::OP_IMM_W1, K::OP_EA}, "BTST", {0, EA_AN | EA_IMM}, 0},
	{ALL, {{0xFFC0, 0x0840}, {0xFF00, 0x0000}}, {1}, {K::OP_IMM_W1, K::OP_EA}, "BCHG", {0, DALT}, 0},
	{ALL, {{0xFFC0, 0x0880}, {0xFF00, 0x0000}}, {1}, {K::OP_IMM_W1, K::OP_EA}, "BCLR", {0, DALT}, 0},
	{ALL, {{0xFFC0, 0x08C0}, {0xFF00, 0x0000}}, {1}, {K::OP_IMM_W1, K::OP_EA}, "BSET", {0, DALT}, 0},
	{ALL, {{0xFF00, 0x0A00}}, SF(0, 6, 2), {K::OP_IMM, K::OP_EA}, "EORI.?", {0, DALT}, 0},
	// CMPI also reads PC-relative operands from the 68020 on
	{ALL, {{0xFF00, 0x0C00}}, SF(0, 6, 2), {K::OP_IMM, K::OP_EA}, "CMPI.?", {0, EA_AN | EA_IMM}, 0},
	{ALL, {{0xFFFF, 0x003C}}, {1}, {K::OP_EA, K::OP_CREG}, "ORI", {0, R_CCR}, 0},
	{ALL, {{0xFFFF, 0x007C}}, {2}, {K::OP_EA, K::OP_CREG}, "ORI", {0, R_SR}, 0},
	{ALL, {{0xFFFF, 0x023C}}, {1}, {K::OP_EA, K::OP_CREG}, "ANDI", {0, R_CCR}, 0},
	{ALL, {{0xFFFF, 0x027C}}, {2}, {K::OP_EA, K::OP_CREG}, "ANDI", {0, R_SR}, 0},
	{ALL, {{0xFFFF, 0x0A3C}}, {1}, {K::OP_EA, K::OP_CREG}, "EORI", {0, R_CCR}, 0},
	{ALL, {{0xFFFF, 0x0A7C}}, {2}, {K::OP_EA, K::OP_CREG}, "EORI", {0, R_SR}, 0},
	// CALLM carries its argument count in an extension word before the address
	{C020, {{0xFFC0, 0x06C0}, {0xFF00, 0x0000}}, {1}, {K::OP_IMM_W1, K::OP_EA}, "CALLM", {0, CTRL}, 0},
	{C020, {{0xFFF8, 0x06C0}}, {0}, {K::OP_DN_0}, "RTM", {}, 0},
	{C020UP, {{0xF9C0, 0x00C0}, {0x0FFF, 0x0000}}, SF(0, 9, 2), {K::OP_EA, K::OP_RN_W1_12}, "CMP2.?", {CTRL}, 0},
	{C020UP, {{0xF9C0, 0x00C0}, {0x0FFF, 0x0800}}, SF(0, 9, 2), {K::OP_EA, K::OP_RN_W1_12}, "CHK2.?", {CTRL}, 0},
	{C020NC, {{0xFFC0, 0x0AC0}, {0xFE38, 0x0000}}, {1}, {K::OP_CAS, K::OP_EA}, "CAS.B", {0, MALT}, 0},
	{C020NC, {{0xFFC0, 0x0CC0}, {0xFE38, 0x0000}}, {2}, {K::OP_CAS, K::OP_EA}, "CAS.W", {0, MALT}, 0},
	{C020NC, {{0xFFC0, 0x0EC0}, {0xFE38, 0x0000}}, {4}, {K::OP_CAS, K::OP_EA}, "CAS.L", {0, MALT}, 0},
	{C020NC, {{0xFFFF, 0x0CFC}, {0x0E38, 0x0000}, {0x0E38, 0x0000}}, {2}, {K::OP_CAS2}, "CAS2.W", {}, 0},
	{C020NC, {{0xFFFF, 0x0EFC}, {0x0E38, 0x0000}, {0x0E38, 0x0000}}, {4}, {K::OP_CAS2}, "CAS2.L", {}, 0},
	{C010UP, {{0xFF00, 0x0E00}, {0x0FFF, 0x0800}}, SF(0, 6, 2), {K::OP_RN_W1_12, K::OP_EA}, "MOVES.?", {0, MALT}, 0},
	{C010UP, {{0xFF00, 0x0E00}, {0x0FFF, 0x0000}}, SF(0, 6, 2), {K::OP_EA, K::OP_RN_W1_12}, "MOVES.?", {MALT}, 0},
	// Lines 1-3: MOVE
	{ALL, {{0xF000, 0x1000}}, {1}, {K::OP_EA, K::OP_MOVE_DST}, "MOVE.B", {DATA}, 0},
	{ALL, {{0xF000, 0x2000}}, {4}, {K::OP_EA, K::OP_MOVE_DST}, "MOVE.L", {0}, 0},
	{ALL, {{0xF1C0, 0x2040}}, {4}, {K::OP_EA, K::OP_AN_9}, "MOVEA.L", {0}, 1},
	{ALL, {{0xF000, 0x3000}}, {2}, {K::OP_EA, K::OP_MOVE_DST}, "MOVE.W", {0}, 0},
	{ALL, {{0xF1C0, 0x3040}}, {2}, {K::OP_EA, K::OP_AN_9}, "MOVEA.W", {0}, 1},
	// Line 4: miscellaneous
	{ALL, {{0xFF00, 0x4000}}, SF(0, 6, 2), {K::OP_EA}, "NEGX.?", {DALT}, 0},
	{C020UP, {{0xF1C0, 0x4100}}, {4}, {K::OP_EA, K::OP_DN_9}, "CHK.L", {DATA}, 0},
	{ALL, {{0xF1C0, 0x4180}}, {2}, {K::OP_EA, K::OP_DN_9}, "CHK.W", {DATA}, 0},
	{ALL, {{0xF1C0, 0x41C0}}, {4}, {K::OP_EA, K::OP_AN_9}, "LEA", {CTRL}, 1},
	{ALL, {{0xFF00, 0x4200}}, SF(0, 6, 2), {K::OP_EA}, "CLR.?", {DALT}, 0},
	{ALL, {{0xFF00, 0x4400}}, SF(0, 6, 2), {K::OP_EA}, "NEG.?", {DALT}, 0},
	{ALL, {{0xFF00, 0x4600}}, SF(0, 6, 2), {K::OP_EA}, "NOT.?", {DALT}, 0},
	{ALL, {{0xFFC0, 0x40C0}}, {2}, {K::OP_CREG, K::OP_EA}, "MOVE", {R_SR, DALT}, 0},
	{ALL, {{0xFFC0, 0x42C0}}, {2}, {K::OP_CREG, K::OP_EA}, "MOVE", {R_CCR, DALT}, 0},
	{ALL, {{0xFFC0, 0x44C0}}, {2}, {K::OP_EA, K::OP_CREG}, "MOVE", {DATA, R_CCR}, 0},
	{ALL, {{0xFFC0, 0x46C0}}, {2}, {K::OP_EA, K::OP_CREG}, "MOVE", {DATA, R_SR}, 0},
	{ALL, {{0xFFC0, 0x4800}}, {1}, {K::OP_EA}, "NBCD", {DALT}, 0},
	{C020UP, {{0xFFF8, 0x4808}}, {4}, {K::OP_AN_0, K::OP_IMM}, "LINK.L", {}, 0},
	{ALL, {{0xFFC0, 0x4840}}, {4}, {K::OP_EA}, "PEA", {CTRL}, 1},
	{ALL, {{0xFFF8, 0x4840}}, {4}, {K::OP_DN_0}, "SWAP", {}, 0},
	{C010UP, {{0xFFF8, 0x4848}}, {0}, {K::OP_IMM_FIELD}, "BKPT", {7}, 0},
	{ALL, {{0xFFC0, 0x4880}, ANY}, {2}, {K::OP_MOVEM, K::OP_EA}, "MOVEM.W", {0, MOVEM_OUT}, 0},
	{ALL, {{0xFFC0, 0x48C0}, ANY}, {4}, {K::OP_MOVEM, K::OP_EA}, "MOVEM.L", {0, MOVEM_OUT}, 0},
	{ALL, {{0xFFF8, 0x4880}}, {2}, {K::OP_DN_0}, "EXT.W", {}, 0},
	{ALL, {{0xFFF8, 0x48C0}}, {4}, {K::OP_DN_0}, "EXT.L", {}, 0},
	{C020UP, {{0xFFF8, 0x49C0}}, {4}, {K::OP_DN_0}, "EXTB.L", {}, 0},
	{ALL, {{0xFF00, 0x4A00}}, SF(0, 6, 2), {K::OP_EA}, "TST.?", {0}, 0},
	{ALL, {{0xFFC0, 0x4AC0}}, {1}, {K::OP_EA}, "TAS", {DALT}, 0},
	{CPU32, {{0xFFFF, 0x4AFA}}, {0}, {}, "BGND", {}, 0},
	{ALL, {{0xFFFF, 0x4AFC}}, {0}, {}, "ILLEGAL", {}, 0},
	{C020UP, {{0xFFC0, 0x4C00}, {0x8FF8, 0x0000}}, {4}, {K::OP_EA, K::OP_RN_W1_12}, "MULU.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C00}, {0x8FF8, 0x0800}}, {4}, {K::OP_EA, K::OP_RN_W1_12}, "MULS.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C40}, {0x8FF8, 0x0000}}, {4}, {K::OP_EA, K::OP_RN_W1_12}, "DIVU.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C40}, {0x8FF8, 0x0800}}, {4}, {K::OP_EA, K::OP_RN_W1_12}, "DIVS.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C00}, {0x8FF8, 0x0400}}, {4}, {K::OP_EA, K::OP_RN_W1_12, K::OP_DN_W1_0}, "MULU.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C00}, {0x8FF8, 0x0C00}}, {4}, {K::OP_EA, K::OP_RN_W1_12, K::OP_DN_W1_0}, "MULS.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C40}, {0x8FF8, 0x0400}}, {4}, {K::OP_EA, K::OP_RN_W1_12, K::OP_DN_W1_0}, "DIVU.L", {DATA}, 0},
	{C020UP, {{0xFFC0, 0x4C40}, {0x8FF8, 0x0C00}}, {4}, {K::OP_EA, K::OP_RN_W1_12, K::OP_DN_W1_0}, "DIVS.L", {DATA}, 0},
	{ALL, {{0xFFC0, 0x4C80}, ANY}, {2}, {K::OP_EA, K::OP_MOVEM}, "MOVEM.W", {MOVEM_IN}, 0},
	{ALL, {{0xFFC0, 0x4CC0}, ANY}, {4}, {K::OP_EA, K::OP_MOVEM}, "MOVEM.L", {MOVEM_IN}, 0},
	{ALL, {{0xFFF0, 0x4E40}}, {0}, {K::OP_IMM_FIELD}, "TRAP", {0xF}, 0},
	{ALL, {{0xFFF8, 0x4E50}}, {2}, {K::OP_AN_0, K::OP_IMM}, "LINK", {}, 0},
	{ALL, {{0xFFF8, 0x4E58}}, {0}, {K::OP_AN_0}, "UNLK", {}, 0},
	{ALL, {{0xFFF8, 0x4E60}}, {4}, {K::OP_AN_0, K::OP_CREG}, "MOVE", {0, R_USP}, 0},
	{ALL, {{0xFFF8, 0x4E68}}, {4}, {K::OP_CREG, K::OP_AN_0}, "MOVE", {R_USP}, 0},
	{ALL, {{0xFFFF, 0x4E70}}, {0}, {}, "RESET", {}, 0},
	{ALL, {{0xFFFF, 0x4E71}}, {0}, {}, "NOP", {}, 0},
	{ALL, {{0xFFFF, 0x4E72}}, {2}, {K::OP_IMM}, "STOP", {}, 0},
	{ALL, {{0xFFFF, 0x4E73}}, {0}, {}, "RTE", {}, 0},
	{C010UP, {{0xFFFF, 0x4E74}}, {2}, {K::OP_IMM}, "RTD", {}, 0},
	{ALL, {{0xFFFF, 0x4E75}}, {0}, {}, "RTS", {}, 0},
	{ALL, {{0xFFFF, 0x4E76}}, {0}, {}, "TRAPV", {}, 0},
	{ALL, {{0xFFFF, 0x4E77}}, {0}, {}, "RTR", {}, 0},
	{C010UP, {{0xFFFF, 0x4E7A}, ANY}, {4}, {K::OP_MOVEC, K::OP_RN_W1_12}, "MOVEC", {}, 0},
	{C010UP, {{0xFFFF, 0x4E7B}, ANY}, {4}, {K::OP_RN_W1_12, K::OP_MOVEC}, "MOVEC", {}, 0},
	{ALL, {{0xFFC0, 0x4E80}}, {0}, {K::OP_EA}, "JSR", {CTRL}, 0},
	{ALL, {{0xFFC0, 0x4EC0}}, {0}, {K::OP_EA}, "JMP", {CTRL}, 0},
	// Line 5: quick arithmetic, Scc, DBcc, TRAPcc
	{ALL, {{0xF1C0, 0x5000}}, {1}, {K::OP_QUICK, K::OP_EA}, "ADDQ.B", {0, DALT}, 0},
	{ALL, {{0xF1C0, 0x5040}}, {2}, {K::OP_QUICK, K::OP_EA}, "ADDQ.W", {0, ALT}, 0},
	{ALL, {{0xF1C0, 0x5080}}, {4}, {K::OP_QUICK, K::OP_EA}, "ADDQ.L", {0, ALT}, 0},
	{ALL, {{0xF0C0, 0x50C0}}, {1}, {K::OP_EA}, "Sci", {DALT}, 0},
	{ALL, {{0xF0F8, 0x50C8}}, {2}, {K::OP_DN_0, K::OP_BRANCH}, "DBcd", {}, 0},
	{C020UP, {{0xF0FF, 0x50FA}}, {2}, {K::OP_TRAP_IMM}, "TRAPci.W", {}, 0},
	{C020UP, {{0xF0FF, 0x50FB}}, {4}, {K::OP_TRAP_IMM}, "TRAPci.L", {}, 0},
	{C020UP, {{0xF0FF, 0x50FC}}, {0}, {}, "TRAPci", {}, 0},
	{ALL, {{0xF1C0, 0x5100}}, {1}, {K::OP_QUICK, K::OP_EA}, "SUBQ.B", {0, DALT}, 0},
	{ALL, {{0xF1C0, 0x5140}}, {2}, {K::OP_QUICK, K::OP_EA}, "SUBQ.W", {0, ALT}, 0},
	{ALL, {{0xF1C0, 0x5180}}, {4}, {K::OP_QUICK, K::OP_EA}, "SUBQ.L", {0, ALT}, 0},
	// Line 6: branches
	{ALL, {{0xF0FF, 0x6000}}, {2}, {K::OP_BRANCH}, "Bcb", {}, 0},
	{ALL, {{0xF000, 0x6000}}, {1}, {K::OP_BRANCH}, "Bcb.S", {}, 0},
	{C020UP, {{0xF0FF, 0x60FF}}, {4}, {K::OP_BRANCH}, "Bcb.L", {}, 0},
	{ALL, {{0xF100, 0x7000}}, {0}, {K::OP_IMM_FIELD, K::OP_DN_9}, "MOVEQ", {0xFF}, 0},
	// Line 8: OR, DIVx.W, SBCD, PACK, UNPK
	{ALL, {{0xF100, 0x8000}}, SF(0, 6, 2), {K::OP_EA, K::OP_DN_9}, "OR.?", {DATA}, 0},
	{ALL, {{0xF100, 0x8100}}, SF(0, 6, 2), {K::OP_DN_9, K::OP_EA}, "OR.?", {0, MALT}, 0},
	{ALL, {{0xF1F8, 0x8100}}, {1}, {K::OP_DN_0, K::OP_DN_9}, "SBCD", {}, 0},
	{ALL, {{0xF1F8, 0x8108}}, {1}, {K::OP_APDI_0, K::OP_APDI_9}, "SBCD", {}, 0},
	{C020NC, {{0xF1F8, 0x8140}}, {2}, {K::OP_DN_0, K::OP_DN_9, K::OP_IMM}, "PACK", {}, 0},
	{C020NC, {{0xF1F8, 0x8148}}, {2}, {K::OP_APDI_0, K::OP_APDI_9, K::OP_IMM}, "PACK", {}, 0},
	{C020NC, {{0xF1F8, 0x8180}}, {2}, {K::OP_DN_0, K::OP_DN_9, K::OP_IMM}, "UNPK", {}, 0},
	{C020NC, {{0xF1F8, 0x8188}}, {2}, {K::OP_APDI_0, K::OP_APDI_9, K::OP_IMM}, "UNPK", {}, 0},
	{ALL, {{0xF1C0, 0x80C0}}, {2}, {K::OP_EA, K::OP_DN_9}, "DIVU.W", {DATA}, 0},
	{ALL, {{0xF1C0, 0x81C0}}, {2}, {K::OP_EA, K::OP_DN_9}, "DIVS.W", {DATA}, 0},
	// Line 9: SUB
	{ALL, {{0xF1C0, 0x9000}}, {1}, {K::OP_EA, K::OP_DN_9}, "SUB.B", {DATA}, 0},
	{ALL, {{0xF1C0, 0x9040}}, {2}, {K::OP_EA, K::OP_DN_9}, "SUB.W", {0}, 0},
	{ALL, {{0xF1C0, 0x9080}}, {4}, {K::OP_EA, K::OP_DN_9}, "SUB.L", {0}, 0},
	{ALL, {{0xF1C0, 0x90C0}}, {2}, {K::OP_EA, K::OP_AN_9}, "SUBA.W", {0}, 0},
	{ALL, {{0xF1C0, 0x91C0}}, {4}, {K::OP_EA, K::OP_AN_9}, "SUBA.L", {0}, 0},
	{ALL, {{0xF100, 0x9100}}, SF(0, 6, 2), {K::OP_DN_9, K::OP_EA}, "SUB.?", {0, MALT}, 0},
	{ALL, {{0xF138, 0x9100}}, SF(0, 6, 2), {K::OP_DN_0, K::OP_DN_9}, "SUBX.?", {}, 0},
	{ALL, {{0xF138, 0x9108}}, SF(0, 6, 2), {K::OP_APDI_0, K::OP_APDI_9}, "SUBX.?", {}, 0},
	{ALL, {{0xF000, 0xA000}}, {0}, {K::OP_LINEA}, "LINEA", {}, 0},
	// Line B: CMP, EOR, CMPM
	{ALL, {{0xF1C0, 0xB000}}, {1}, {K::OP_EA, K::OP_DN_9}, "CMP.B", {DATA}, 0},
	{ALL, {{0xF1C0, 0xB040}}, {2}, {K::OP_EA, K::OP_DN_9}, "CMP.W", {0}, 0},
	{ALL, {{0xF1C0, 0xB080}}, {4}, {K::OP_EA, K::OP_DN_9}, "CMP.L", {0}, 0},
	{ALL, {{0xF1C0, 0xB0C0}}, {2}, {K::OP_EA, K::OP_AN_9}, "CMPA.W", {0}, 0},
	{ALL, {{0xF1C0, 0xB1C0}}, {4}, {K::OP_EA, K::OP_AN_9}, "CMPA.L", {0}, 0},
	{ALL, {{0xF100, 0xB100}}, SF(0, 6, 2), {K::OP_DN_9, K::OP_EA}, "EOR.?", {0, DALT}, 0},
	{ALL, {{0xF138, 0xB108}}, SF(0, 6, 2), {K::OP_AIPI_0, K::OP_AIPI_9}, "CMPM.?", {}, 0},
	// Line C: AND, ABCD, EXG, MULx.W
	{ALL, {{0xF100, 0xC000}}, SF(0, 6, 2), {K::OP_EA, K::OP_DN_9}, "AND.?", {DATA}, 0},
	{ALL, {{0xF100, 0xC100}}, SF(0, 6, 2), {K::OP_DN_9, K::OP_EA}, "AND.?", {0, MALT}, 0},
	{ALL, {{0xF1F8, 0xC100}}, {1}, {K::OP_DN_0, K::OP_DN_9}, "ABCD", {}, 0},
	{ALL, {{0xF1F8, 0xC108}}, {1}, {K::OP_APDI_0, K::OP_APDI_9}, "ABCD", {}, 0},
	{ALL, {{0xF1F8, 0xC140}}, {4}, {K::OP_DN_9, K::OP_DN_0}, "EXG", {}, 0},
	{ALL, {{0xF1F8, 0xC148}}, {4}, {K::OP_AN_9, K::OP_AN_0}, "EXG", {}, 0},
	{ALL, {{0xF1F8, 0xC188}}, {4}, {K::OP_DN_9, K::OP_AN_0}, "EXG", {}, 0},
	{ALL, {{0xF1C0, 0xC0C0}}, {2}, {K::OP_EA, K::OP_DN_9}, "MULU.W", {DATA}, 0},
	{ALL, {{0xF1C0, 0xC1C0}}, {2}, {K::OP_EA, K::OP_DN_9}, "MULS.W", {DATA}, 0},
	// Line D: ADD
	{ALL, {{0xF1C0, 0xD000}}, {1}, {K::OP_EA, K::OP_DN_9}, "ADD.B", {DATA}, 0},
	{ALL, {{0xF1C0, 0xD040}}, {2}, {K::OP_EA, K::OP_DN_9}, "ADD.W", {0}, 0},
	{ALL, {{0xF1C0, 0xD080}}, {4}, {K::OP_EA, K::OP_DN_9}, "ADD.L", {0}, 0},
	{ALL, {{0xF1C0, 0xD0C0}}, {2}, {K::OP_EA, K::OP_AN_9}, "ADDA.W", {0}, 0},
	{ALL, {{0xF1C0, 0xD1C0}}, {4}, {K::OP_EA, K::OP_AN_9}, "ADDA.L", {0}, 0},
	{ALL, {{0xF100, 0xD100}}, SF(0, 6, 2), {K::OP_DN_9, K::OP_EA}, "ADD.?", {0, MALT}, 0},
	{ALL, {{0xF138, 0xD100}}, SF(0, 6, 2), {K::OP_DN_0, K::OP_DN_9}, "ADDX.?", {}, 0},
	{ALL, {{0xF138, 0xD108}}, SF(0, 6, 2), {K::OP_APDI_0, K::OP_APDI_9}, "ADDX.?", {}, 0},
	// Line E: shifts and rotates, bit fields
	SHIFT(0xE000, K::OP_QUICK, "ASR.?"), SHIFT(0xE008, K::OP_QUICK, "LSR.?"),
	SHIFT(0xE010, K::OP_QUICK, "ROXR.?"), SHIFT(0xE018, K::OP_QUICK, "ROR.?"),
	SHIFT(0xE020, K::OP_DN_9, "ASR.?"), SHIFT(0xE028, K::OP_DN_9, "LSR.?"),
	SHIFT(0xE030, K::OP_DN_9, "ROXR.?"), SHIFT(0xE038, K::OP_DN_9, "ROR.?"),
	SHIFT(0xE100, K::OP_QUICK, "ASL.?"), SHIFT(0xE108, K::OP_QUICK, "LSL.?"),
	SHIFT(0xE110, K::OP_QUICK, "ROXL.?"), SHIFT(0xE118, K::OP_QUICK, "ROL.?"),
	SHIFT(0xE120, K::OP_DN_9, "ASL.?"), SHIFT(0xE128, K::OP_DN_9, "LSL.?"),
	SHIFT(0xE130, K::OP_DN_9, "ROXL.?"), SHIFT(0xE138, K::OP_DN_9, "ROL.?"),
	MSHIFT(0xE0C0, "ASR"), MSHIFT(0xE1C0, "ASL"), MSHIFT(0xE2C0, "LSR"), MSHIFT(0xE3C0, "LSL"),
	MSHIFT(0xE4C0, "ROXR"), MSHIFT(0xE5C0, "ROXL"), MSHIFT(0xE6C0, "ROR"), MSHIFT(0xE7C0, "ROL"),
	{C020NC, {{0xFFC0, 0xE8C0}, {0xF000, 0x0000}}, {0}, {K::OP_BITFIELD}, "BFTST", {BF_READ}, 0},
	{C020NC, {{0xFFC0, 0xE9C0}, {0x8000, 0x0000}}, {0}, {K::OP_BITFIELD, K::OP_RN_W1_12}, "BFEXTU", {BF_READ}, 0},
	{C020NC, {{0xFFC0, 0xEAC0}, {0xF000, 0x0000}}, {0}, {K::OP_BITFIELD}, "BFCHG", {BF_WRITE}, 0},
	{C020NC, {{0xFFC0, 0xEBC0}, {0x8000, 0x0000}}, {0}, {K::OP_BITFIELD, K::OP_RN_W1_12}, "BFEXTS", {BF_READ}, 0},
	{C020NC, {{0xFFC0, 0xECC0}, {0xF000, 0x0000}}, {0}, {K::OP_BITFIELD}, "BFCLR", {BF_WRITE}, 0},
	{C020NC, {{0xFFC0, 0xEDC0}, {0x8000, 0x0000}}, {0}, {K::OP_BITFIELD, K::OP_RN_W1_12}, "BFFFO", {BF_READ}, 0},
	{C020NC, {{0xFFC0, 0xEEC0}, {0xF000, 0x0000}}, {0}, {K::OP_BITFIELD}, "BFSET", {BF_WRITE}, 0},
	{C020NC, {{0xFFC0, 0xEFC0}, {0x8000, 0x0000}}, {0}, {K::OP_RN_W1_12, K::OP_BITFIELD}, "BFINS", {0, BF_WRITE}, 0},
	// Line F, coprocessor 0: the MMU
	PLOAD(0x2200, "PLOADW"), PLOAD(0x2000, "PLOADR"),
	{PMMU, {{0xFFC0, 0xF000}, {0xFFFF, 0xA000}}, {0}, {K::OP_EA}, "PFLUSHR", {EA_AN}, 0},
	PMOVE_IN(0x4000, "PMOVE", R_MMU_TC, 4), PMOVE_IN(0x4100, "PMOVEFD", R_MMU_TC, 4),
	PMOVE_IN(0x4900, "PMOVEFD", R_MMU_SRP, 0), PMOVE_IN(0x4800, "PMOVE", R_MMU_SRP, 0),
	PMOVE_OUT(0x4200, "PMOVE", R_MMU_TC), PMOVE_IN(0x4D00, "PMOVEFD", R_MMU_CRP, 0),
	PMOVE_IN(0x4C00, "PMOVE", R_MMU_CRP, 0), PMOVE_IN(0x0900, "PMOVEFD", R_TT0, 4),
	PMOVE_IN(0x0800, "PMOVE", R_TT0, 4), PMOVE_IN(0x0D00, "PMOVEFD", R_TT1, 4),
	PMOVE_IN(0x0C00, "PMOVE", R_TT1, 4), PMOVE_IN(0x4500, "PMOVEFD", R_MMU_TC, 4),
	PMOVE_OUT(0x4A00, "PMOVE", R_MMU_SRP), PMOVE_IN(0x4B00, "PMOVEFD", R_MMU_SRP, 0),
	PMOVE_OUT(0x4E00, "PMOVE", R_MMU_CRP), PMOVE_IN(0x4F00, "PMOVEFD", R_MMU_CRP, 0),
	PMOVE_OUT(0x0A00, "PMOVE", R_TT0), PMOVE_IN(0x0B00, "PMOVEFD", R_TT0, 4),
	PMOVE_OUT(0x0E00, "PMOVE", R_TT1), PMOVE_IN(0x0F00, "PMOVEFD", R_TT1, 4),
	PMOVE_IN(0x6000, "PMOVE", R_MMUSR, 2), PMOVE_OUT(0x6200, "PMOVE", R_MMUSR),
	{PMMU, {{0xFFC0, 0xF000}, {0xFFFF, 0x2800}}, {0}, {K::OP_CREG, K::OP_EA}, "PVALID", {R_MMU_VAL, CALT}, 0},
	{PMMU, {{0xFFC0, 0xF000}, {0xFFF8, 0x2C00}}, {0}, {K::OP_AN_W1_0, K::OP_EA}, "PVALID", {0, CALT}, 0},
	PTEST(0x8000, "PTESTW", 0xE3FF, K::OP_NONE), PTEST(0x8200, "PTESTR", 0xE3FF, K::OP_NONE),
	PTEST(0x8100, "PTESTW", 0xE31F, K::OP_AN_W1_5), PTEST(0x8300, "PTESTR", 0xE31F, K::OP_AN_W1_5),
	{PMMU, {{0xFFC0, 0xF040}, {0xFFF0, 0x0000}}, {1}, {K::OP_EA}, "PScp", {DALT}, 0},
	{PMMU, {{0xFFF8, 0xF048}, {0xFFF0, 0x0000}}, {2}, {K::OP_DN_0, K::OP_BRANCH}, "PDBcp", {}, 0},
	{PMMU, {{0xFFFF, 0xF07A}, {0xFFF0, 0x0000}}, {2}, {K::OP_TRAP_IMM}, "PTRAPcp.W", {}, 0},
	{PMMU, {{0xFFFF, 0xF07B}, {0xFFF0, 0x0000}}, {4}, {K::OP_TRAP_IMM}, "PTRAPcp.L", {}, 0},
	{PMMU, {{0xFFFF, 0xF07C}, {0xFFF0, 0x0000}}, {0}, {}, "PTRAPcp", {}, 0},
	{PMMU, {{0xFFF0, 0xF080}}, {2}, {K::OP_BRANCH}, "PBcp.W", {}, 0},
	{PMMU, {{0xFFF0, 0xF0C0}}, {4}, {K::OP_BRANCH}, "PBcp.L", {}, 0},
	{PMMU, {{0xFFC0, 0xF100}}, {0}, {K::OP_EA}, "PSAVE", {MOVEM_OUT}, 0},
	{PMMU, {{0xFFC0, 0xF140}}, {0}, {K::OP_EA}, "PRESTORE", {MOVEM_IN}, 0},
	// Line F, 68040: MOVE16 and the caches
	{C040, {{0xFFF8, 0xF620}, {0x8FFF, 0x8000}}, {0}, {K::OP_AIPI_0, K::OP_AIPI_W1_12}, "MOVE16", {}, 0},
	{C040, {{0xFFF8, 0xF600}}, {0}, {K::OP_AIPI_0, K::OP_ABSL}, "MOVE16", {}, 0},
	{C040, {{0xFFF8, 0xF608}}, {0}, {K::OP_ABSL, K::OP_AIPI_0}, "MOVE16", {}, 0},
	{C040, {{0xFFF8, 0xF610}}, {0}, {K::OP_AIND_0, K::OP_ABSL}, "MOVE16", {}, 0},
	{C040, {{0xFFF8, 0xF618}}, {0}, {K::OP_ABSL, K::OP_AIND_0}, "MOVE16", {}, 0},
	CACHE(0xF408, "CINVL"), CACHE(0xF448, "CINVL"), CACHE(0xF488, "CINVL"), CACHE(0xF4C8, "CINVL"),
	CACHE(0xF410, "CINVP"), CACHE(0xF450, "CINVP"), CACHE(0xF490, "CINVP"), CACHE(0xF4D0, "CINVP"),
	CACHEA(0xF418, "CINVA"), CACHEA(0xF458, "CINVA"), CACHEA(0xF498, "CINVA"), CACHEA(0xF4D8, "CINVA"),
	CACHE(0xF428, "CPUSHL"), CACHE(0xF468, "CPUSHL"), CACHE(0xF4A8, "CPUSHL"), CACHE(0xF4E8, "CPUSHL"),
	CACHE(0xF430, "CPUSHP"), CACHE(0xF470, "CPUSHP"), CACHE(0xF4B0, "CPUSHP"), CACHE(0xF4F0, "CPUSHP"),
	CACHEA(0xF438, "CPUSHA"), CACHEA(0xF478, "CPUSHA"), CACHEA(0xF4B8, "CPUSHA"), CACHEA(0xF4F8, "CPUSHA"),
	// Line F, CPU32: table lookup and low-power stop
	{CPU32, {{0xFFC0, 0xF800}, {0x8F3F, 0x0100}}, SF(1, 6, 2), {K::OP_EA, K::OP_RN_W1_12}, "TBLU.?", {CTRL}, 0},
	{CPU32, {{0xFFF8, 0xF800}, {0x8F38, 0x0000}}, SF(1, 6, 2), {K::OP_TBL}, "TBLU.?", {}, 0},
	{CPU32, {{0xFFC0, 0xF800}, {0x8F3F, 0x0500}}, SF(1, 6, 2), {K::OP_EA, K::OP_RN_W1_12}, "TBLUN.?", {CTRL}, 0},
	{CPU32, {{0xFFF8, 0xF800}, {0x8F38, 0x0400}}, SF(1, 6, 2), {K::OP_TBL}, "TBLUN.?", {}, 0},
	{CPU32, {{0xFFC0, 0xF800}, {0x8F3F, 0x0900}}, SF(1, 6, 2), {K::OP_EA, K::OP_RN_W1_12}, "TBLS.?", {CTRL}, 0},
	{CPU32, {{0xFFF8, 0xF800}, {0x8F38, 0x0800}}, SF(1, 6, 2), {K::OP_TBL}, "TBLS.?", {}, 0},
	{CPU32, {{0xFFC0, 0xF800}, {0x8F3F, 0x0D00}}, SF(1, 6, 2), {K::OP_EA, K::OP_RN_W1_12}, "TBLSN.?", {CTRL}, 0},
	{CPU32, {{0xFFF8, 0xF800}, {0x8F38, 0x0C00}}, SF(1, 6, 2), {K::OP_TBL}, "TBLSN.?", {}, 0},
	{CPU32, {{0xFFFF, 0xF800}, {0xFFFF, 0x01C0}}, {2}, {K::OP_IMM}, "LPSTOP", {}, 0},
	// Line F, coprocessor 1: the FPU
	FGEN(0x00, FPU, "FMOVE.?"), FGEN(0x01, FPU, "FINT.?"), FGEN(0x02, FPU, "FSINH.?"),
	FGEN(0x03, FPU, "FINTRZ.?"), FGEN(0x04, FPU, "FSQRT.?"), FGEN(0x06, FPU, "FLOGNP1.?"),
	FGEN(0x08, FPU, "FETOXM1.?"), FGEN(0x09, FPU, "FTANH.?"), FGEN(0x0A, FPU, "FATAN.?"),
	FGEN(0x0C, FPU, "FASIN.?"), FGEN(0x0D, FPU, "FATANH.?"), FGEN(0x0E, FPU, "FSIN.?"),
	FGEN(0x0F, FPU, "FTAN.?"), FGEN(0x10, FPU, "FETOX.?"), FGEN(0x11, FPU, "FTWOTOX.?"),
	FGEN(0x12, FPU, "FTENTOX.?"), FGEN(0x14, FPU, "FLOGN.?"), FGEN(0x15, FPU, "FLOG10.?"),
	FGEN(0x16, FPU, "FLOG2.?"), FGEN(0x18, FPU, "FABS.?"), FGEN(0x19, FPU, "FCOSH.?"),
	FGEN(0x1A, FPU, "FNEG.?"), FGEN(0x1C, FPU, "FACOS.?"), FGEN(0x1D, FPU, "FCOS.?"),
	FGEN(0x1E, FPU, "FGETEXP.?"), FGEN(0x1F, FPU, "FGETMAN.?"), FGEN(0x20, FPU, "FDIV.?"),
	FGEN(0x21, FPU, "FMOD.?"), FGEN(0x22, FPU, "FADD.?"), FGEN(0x23, FPU, "FMUL.?"),
	FGEN(0x24, FPU, "FSGLDIV.?"), FGEN(0x25, FPU, "FREM.?"), FGEN(0x26, FPU, "FSCALE.?"),
	FGEN(0x27, FPU, "FSGLMUL.?"), FGEN(0x28, FPU, "FSUB.?"),
	{FPU, {{0xFFC0, 0xF200}, {0xA078, 0x0030}}, SFP(1, 10, 3), {K::OP_FSINCOS}, "FSINCOS.?", {}, 0},
	FGEN(0x38, FPU, "FCMP.?"), FGEN(0x3A, FPU, "FTST.?"),
	FGEN(0x40, FPU040, "FSMOVE.?"), FGEN(0x41, FPU040, "FSSQRT.?"), FGEN(0x62, FPU040, "FSADD.?"),
	FGEN(0x44, FPU040, "FDMOVE.?"), FGEN(0x45, FPU040, "FDSQRT.?"), FGEN(0x66, FPU040, "FDADD.?"),
	FGEN(0x58, FPU040, "FSABS.?"), FGEN(0x5A, FPU040, "FSNEG.?"), FGEN(0x5C, FPU040, "FDABS.?"),
	FGEN(0x5E, FPU040, "FDNEG.?"), FGEN(0x60, FPU040, "FSDIV.?"), FGEN(0x63, FPU040, "FSMUL.?"),
	FGEN(0x64, FPU040, "FDDIV.?"), FGEN(0x67, FPU040, "FDMUL.?"), FGEN(0x68, FPU040, "FSSUB.?"),
	FGEN(0x6C, FPU040, "FDSUB.?"),
	{FPU, {{0xFFFF, 0xF200}, {0xFC00, 0x5C00}}, {0}, {K::OP_FMOVECR}, "FMOVECR", {}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xE000, 0x6000}}, SFP(1, 10, 3), {K::OP_FPOUT}, "FMOVE.?", {}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFFFF, 0x9000}}, {4}, {K::OP_EA, K::OP_CREG}, "FMOVE", {DATA, R_FPCR}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFFFF, 0x8800}}, {4}, {K::OP_EA, K::OP_CREG}, "FMOVE", {DATA, R_FPSR}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFFFF, 0x8400}}, {4}, {K::OP_EA, K::OP_CREG}, "FMOVE", {0, R_FPIAR}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xE3FF, 0x8000}}, {4}, {K::OP_EA, K::OP_FPCLIST}, "FMOVEM", {EA_DN | EA_AN | EA_IMM}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFFFF, 0xB000}}, {4}, {K::OP_CREG, K::OP_EA}, "FMOVE", {R_FPCR, DALT}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFFFF, 0xA800}}, {4}, {K::OP_CREG, K::OP_EA}, "FMOVE", {R_FPSR, DALT}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFFFF, 0xA400}}, {4}, {K::OP_CREG, K::OP_EA}, "FMOVE", {R_FPIAR, ALT}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xE3FF, 0xA000}}, {4}, {K::OP_FPCLIST, K::OP_EA}, "FMOVEM", {0, EA_DN | EA_AN | ALT}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFF00, 0xD000}}, {0}, {K::OP_EA, K::OP_FPLIST}, "FMOVEM.X", {MOVEM_IN}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xFF8F, 0xD800}}, {0}, {K::OP_EA, K::OP_DN_W1_4}, "FMOVEM.X", {MOVEM_IN}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xE700, 0xE000}}, {0}, {K::OP_FPLIST, K::OP_EA}, "FMOVEM.X", {0, MOVEM_OUT}, 0},
	{FPU, {{0xFFC0, 0xF200}, {0xE78F, 0xE800}}, {0}, {K::OP_DN_W1_4, K::OP_EA}, "FMOVEM.X", {0, MOVEM_OUT}, 0},
	{FPU, {{0xFFC0, 0xF240}, {0xFFC0, 0x0000}}, {1}, {K::OP_EA}, "FScf.B", {DALT}, 0},
	{FPU, {{0xFFF8, 0xF248}, {0xFFC0, 0x0000}}, {2}, {K::OP_DN_0, K::OP_BRANCH}, "FDBcf", {}, 0},
	{FPU, {{0xFFFF, 0xF27A}, {0xFFC0, 0x0000}}, {2}, {K::OP_TRAP_IMM}, "FTRAPcf.W", {}, 0},
	{FPU, {{0xFFFF, 0xF27B}, {0xFFC0, 0x0000}}, {4}, {K::OP_TRAP_IMM}, "FTRAPcf.L", {}, 0},
	{FPU, {{0xFFFF, 0xF27C}, {0xFFC0, 0x0000}}, {0}, {}, "FTRAPcf", {}, 0},
	{FPU, {{0xFFFF, 0xF280}, {0xFFFF, 0x0000}}, {0}, {}, "FNOP", {}, 0},
	{FPU, {{0xFFC0, 0xF280}}, {2}, {K::OP_BRANCH}, "FBcF.W", {}, 0},
	{FPU, {{0xFFC0, 0xF2C0}}, {4}, {K::OP_BRANCH}, "FBcF.L", {}, 0},
	{FSAVE, {{0xFFC0, 0xF300}}, {0}, {K::OP_EA}, "FSAVE", {MOVEM_OUT}, 0},
	{FSAVE, {{0xFFC0, 0xF340}}, {0}, {K::OP_EA}, "FRESTORE", {MOVEM_IN}, 0},
	// The MMU's flushes (after the rows above, so their numbering stays)
	{PMMU030, {{0xFFFF, 0xF000}, {0xFFFF, 0x2400}}, {0}, {}, "PFLUSHA", {}, 0},
	{PMMU030, {{0xFFFF, 0xF000}, {0xFE00, 0x3000}}, {0}, {K::OP_MMU_FC, K::OP_MMU_MASK}, "PFLUSH", {}, 0},
	{PMMU030, {{0xFFC0, 0xF000}, {0xFE00, 0x3800}}, {0}, {K::OP_MMU_FC, K::OP_MMU_MASK, K::OP_EA}, "PFLUSH", {0, 0, CALT}, 0},
	{0, {}, {0}, {}, nullptr, {}, 0},
}};
