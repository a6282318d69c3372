| MOVES in supervisor state through a user space of SFC or DFC, on a
| 68020 or later: the access is judged by its function code, so the
| supervisor's first 2 KB and the I/O page refuse it with a bus error, and
| the frame names the data access with the function code of SFC or DFC.
| The test stores at CACHE a value for the CACR (0: left alone; the 68030's
| data cache then holds the supervisor's read of case 5 before its MOVES),
| and at TRANSLATE 3 (a 68030) or 4 (a 68040 or 68060) to run the cases
| with the MMU translating every address onto itself through its tables
| (0: translation off).
| Before each case D1 holds 0xA1B2C3D4 and the word at $7F0 0x5A5A; the
| palette's colour 0 is 0x0123. SFC and DFC differ in every case, so a
| read made in DFC's space or a write in SFC's shows. Cases:
|   0 SFC 1, DFC 5: MOVES.L $7FE,D1 (the long's first word in the area)
|   1 SFC 5, DFC 1: MOVES.W D1,$7F0
|   2 SFC 1, DFC 5: MOVES.W $FF8240,D1
|   3 SFC 5, DFC 1: MOVES.W D1,$FF8240
|   4 SFC 2, DFC 5: MOVES.L $7FC,D1
|   5 SFC 1, DFC 5: MOVES.L $7FC,D1 after MOVE.L $7FC,D0
|   6 SFC 5, DFC 1: MOVES.L $7FC,D1 (supervisor data: no fault)
|   7 SFC 1, DFC 5: MOVES.L $20000,D1 (user memory: no fault)
|   8 SFC 1, DFC 5: MOVES.W D1,$FF8240 (supervisor data: written)
| For case n, at RESULTS + 0x40 * n:
|   +0x00 .. +0x2F the bus error frame's first 48 bytes
|   +0x30 D1 after the case, +0x34 the word at $7F0 and +0x36 colour 0
|   after it
|   +0x3C the bus errors taken
| The handler leaves the frame and goes on with the next case.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
NEXT		= 0x0F08	| where the handler goes on
TRANSLATE	= 0x0F18
CACHE		= 0x0F1C
STACK		= 0x8000
PALETTE		= 0xFF8240
PAGES_TOP	= 0x10600	| 68040/68060: the pages of $FC0000-$FFFFFF
	.include "casefault.inc"
	.include "mmu030map.inc"
	.include "mmu040map.inc"

	.arch	68040
	.text
	case_start 0x100
	move.l	#0x11223344,0x7FC
	move.l	#0x55667788,0x800
	move.l	#0x99AABBCC,0x20000
	case_cacr
	move.l	TRANSLATE,%d2
	beq	6f
	cmp.l	#3,%d2
	bne.s	5f
	mmu030_identity_tables
	lea	mmu030_root,%a0
	.word	0xF010,0x4C00		| PMOVE (A0),CRP
	.word	0xF000,0x2400		| PFLUSHA (the 68030's)
	lea	mmu030_on,%a0
	.word	0xF010,0x4000		| PMOVE (A0),TC
	bra	6f
5:	mmu040_identity_tables
	move.l	#PAGES_TOP+2,POINTERS+4*63 | the last 256 KB of the 16 MB
	lea	PAGES_TOP,%a0		| onto itself
	move.l	#0xFC0001,%d0
	moveq	#63,%d1
7:	move.l	%d0,(%a0)+
	add.l	#0x1000,%d0
	dbra	%d1,7b
	mmu040_translation_on
6:

| One case: \n, SFC \sfc and DFC \dfc, then \insn (and \insn2) with
| A0 = \at.
	.macro	moves n, sfc, dfc, at, insn, insn2
	moveq	#\n,%d7
	move.l	#9f,NEXT
	moveq	#\sfc,%d0
	movec	%d0,%sfc
	moveq	#\dfc,%d0
	movec	%d0,%dfc
	move.w	#0x5A5A,0x7F0
	move.w	#0x0123,PALETTE
	move.l	#0xA1B2C3D4,%d1
	move.l	#\at,%a0
	\insn
	.ifnb	\insn2
	\insn2
	.endif
9:	lea	STACK,%sp
	lea	RESULTS+0x40*\n,%a5
	move.l	%d1,0x30(%a5)
	move.w	0x7F0,0x34(%a5)
	move.w	PALETTE,0x36(%a5)
	.endm

	moves	0, 1, 5, 0x7FE, "moves.l (%a0),%d1"
	moves	1, 5, 1, 0x7F0, "moves.w %d1,(%a0)"
	moves	2, 1, 5, PALETTE, "moves.w (%a0),%d1"
	moves	3, 5, 1, PALETTE, "moves.w %d1,(%a0)"
	moves	4, 2, 5, 0x7FC, "moves.l (%a0),%d1"
	moves	5, 1, 5, 0x7FC, "move.l (%a0),%d0", "moves.l (%a0),%d1"
	moves	6, 5, 1, 0x7FC, "moves.l (%a0),%d1"
	moves	7, 1, 5, 0x20000, "moves.l (%a0),%d1"
	moves	8, 1, 5, PALETTE, "moves.w %d1,(%a0)"
	moveq	#0,%d0
	movec	%d0,%cacr
	move.l	TRANSLATE,%d2
	beq.s	1f
	cmp.l	#3,%d2
	bne.s	0f
	lea	mmu030_off,%a0
	.word	0xF010,0x4000		| PMOVE (A0),TC
	bra.s	1f
0:	moveq	#0,%d0
	movec	%d0,%tc
1:	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	case_bus_error_goes_on

mmu030_off:
	.long	0			| TC off
mmu030_root:
	.long	0x7FFF0002,TABLE_A	| CRP: no limit, TABLE_A of short descriptors
mmu030_on:
	.long	TC_ON
