// Every instruction family of the generator, one per file of this folder.
#pragma once

#include "cpu/gen/family.h"

extern const Family family_immediate; // ORI ANDI SUBI ADDI EORI CMPI, to CCR and SR
extern const Family family_bits;      // BTST BCHG BCLR BSET, static and dynamic
extern const Family family_movep;     // MOVEP
extern const Family family_move;      // MOVE, MOVEA
extern const Family family_quick;     // ADDQ SUBQ
extern const Family family_scc;       // Scc
extern const Family family_dbcc;      // DBcc
extern const Family family_dbcc_fast; // DBcc of the 68020 and the fast tables (the count first)
extern const Family family_branch;    // BRA BSR Bcc
extern const Family family_moveq_exg; // MOVEQ EXG
extern const Family family_or_and;    // OR AND with a data register
extern const Family family_divide;    // DIVU DIVS
extern const Family family_multiply;  // MULU MULS
extern const Family family_bcd;       // SBCD ABCD
extern const Family family_addsub;    // ADD SUB with a data register
extern const Family family_addasuba;  // ADDA SUBA
extern const Family family_addxsubx;  // ADDX SUBX
extern const Family family_compare;   // CMP CMPA CMPM
extern const Family family_eor;       // EOR with a data register
extern const Family family_shiftreg;  // ASd LSd ROXd ROd on a data register
extern const Family family_shiftmem;  // ASd LSd ROXd ROd on a memory word
extern const Family family_negate;    // NEGX CLR NEG NOT
extern const Family family_srmove;    // MOVE from SR, from CCR, to CCR, to SR
extern const Family family_control;   // LEA PEA JMP JSR CHK
extern const Family family_movem;     // MOVEM
extern const Family family_movem_fast; // MOVEM of the fast tables (one handler for every level)
extern const Family family_single;    // NBCD SWAP EXT TST TAS
extern const Family family_traps;     // TRAP TRAPV MOVE USP RESET NOP STOP
extern const Family family_frames;    // LINK UNLK RTE RTD RTS RTR
extern const Family family_frames_fast; // the same in the fast tables (their own RTE from the 68010 on)
extern const Family family_forms020;  // 68020+: Bcc.L BSR.L JSR (d8,An,Xn) EXTB.L LINK.L TST An/#imm TRAPcc MULL DIVL
extern const Family family_fline;     // 68020+: FPU; fast 68040/68060: MMU and caches, MOVE16, LPSTOP
extern const Family family_bitfield;  // 68020+: BFTST BFEXTU BFCHG BFEXTS BFCLR BFFFO BFSET BFINS
extern const Family family_bounds;    // 68020+: CHK2 CMP2 CHK.L
extern const Family family_pack;      // 68020+: PACK UNPK
extern const Family family_cas_moves; // 68020+: CAS CAS2
extern const Family family_moves;     // 68010+: MOVES (cas_moves.cpp)
extern const Family family_module;    // 68020+: BKPT CALLM RTM
extern const Family family_fastmmu030; // fast 68030+: the 68030 MMU instructions

// ABCD, SBCD and NBCD of the 68040 and 68060 keep N and V (bcd.cpp).
void Bcd_KeepNV(Handler &h);
