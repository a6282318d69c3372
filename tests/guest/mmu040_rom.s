| The 68040's and the 68060's MMU: translation on with a table that maps
| the first 256 KB of RAM onto itself, instruction fetches transparent
| (ITT0 matches every address, so the program runs on from the ROM), and
| in a buffer one page MAPPED onto the page TARGET and one page HOLE
| invalid. The program reads through both and writes through MAPPED. The
| read through HOLE takes the access error; the handler notes the first
| frame, maps HOLE onto the page REPAIR and returns, and the instruction
| runs again. Translation off, it stores at RESULTS:
|   0x00 the long read through MAPPED (TARGET's "TARG")
|   0x04 the long read through HOLE once mapped (REPAIR's "REPA")
|   0x08 the long the write through MAPPED left in TARGET
|   0x0C MAPPED's own long there (untouched: 0)
|   0x10 the access errors taken
|   0x14 the first frame's format and vector offset word
|   0x18 the first frame's longs at 8, 12 and 20 from its start
|   0x24 the 68040's MMUSR after PTESTR of HOLE (invalid: 0, no bus error)
|   0x28 the 68040's MMUSR after PTESTR of MAPPED (TARGET, resident)
| (the 68060 has no PTEST: both stay 0 there)
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end

MAPPED		= 0x20000
HOLE		= 0x21000
TARGET		= 0x22000
REPAIR		= 0x23000

	.arch	68040
	.include "mmu040map.inc"
	.text
	lea	0x8000,%sp
	move.l	#access_error,0x08
	lea	RESULTS,%a0
	moveq	#10,%d1
0:	clr.l	(%a0)+
	dbra	%d1,0b

	move.l	#0x11111111,MAPPED
	clr.l	MAPPED+4
	move.l	#0x22222222,HOLE
	move.l	#0x54415247,TARGET	| "TARG"
	clr.l	TARGET+4
	move.l	#0x52455041,REPAIR	| "REPA"

	mmu040_identity_tables
	move.l	#TARGET+1,PAGES+(MAPPED>>10)
	clr.l	PAGES+(HOLE>>10)

	mmu040_translation_on

	move.l	#skip_movec,0x10	| the 68040 has no PCR: illegal
	moveq	#0,%d2
	.word	0x4E7A,0x2808		| movec %pcr,%d2
	tst.l	%d2
	bne.s	4f			| a 68060
	moveq	#5,%d0			| tests in supervisor data space
	movec	%d0,%dfc
	lea	HOLE,%a0
	ptestr	(%a0)
	movec	%mmusr,%d0
	move.l	%d0,RESULTS+0x24
	lea	MAPPED,%a0
	ptestr	(%a0)
	movec	%mmusr,%d0
	move.l	%d0,RESULTS+0x28
4:
	move.l	MAPPED,RESULTS+0x00
	move.l	HOLE,RESULTS+0x04
	move.l	#0x44444444,MAPPED+4

	moveq	#0,%d0
	movec	%d0,%tc
	pflusha
	move.l	TARGET+4,RESULTS+0x08
	move.l	MAPPED+4,RESULTS+0x0C
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

| The illegal MOVEC of the PCR on a 68040: carries on after it.
skip_movec:
	addq.l	#4,2(%sp)
	rte

| Notes the first frame, maps HOLE onto REPAIR and returns; after three
| faults translation goes off, so that a read that never succeeds still ends.
access_error:
	addq.l	#1,RESULTS+0x10
	cmp.l	#1,RESULTS+0x10
	bne.s	1f
	move.w	6(%sp),RESULTS+0x14
	move.l	8(%sp),RESULTS+0x18
	move.l	12(%sp),RESULTS+0x1C
	move.l	20(%sp),RESULTS+0x20
1:	move.l	#REPAIR+1,PAGES+(HOLE>>10)
	pflusha
	cmp.l	#3,RESULTS+0x10
	blo.s	2f
	move.l	%d0,-(%sp)
	moveq	#0,%d0
	movec	%d0,%tc
	move.l	(%sp)+,%d0
2:	rte
