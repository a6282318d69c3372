| The 68040's and the 68060's instruction cache, in their MMU table
| (translation off) and in their cache tables: with the cache on, a routine
| in RAM (MOVE.L #$11111111,D0; RTS) is called, overwritten with ADD.L
| #$22222222,D0 and called again, then the cache is flushed by CINVA and
| the routine called once more; the same again with MOVE.L #$33333333,D0
| and CPUSHA. Each call starts with D0 = $100. In the prefetch and
| cycle-exact modes the cache keeps the whole instruction it holds, its
| opcode as well as its immediate, until the flush, as on the chip (the
| fast mode has no cache). It stores at RESULTS the D0 each call returned:
|   0x00 the first call ($11111111)
|   0x04 after ADD.L was written over it ($11111111 from the cache; the new
|        opcode with the old immediate would give $11111211)
|   0x08 after CINVA IC ($22222322)
|   0x0C after MOVE.L #$33333333 was written over it ($22222322 from the
|        cache; the new opcode with the old immediate: $22222222)
|   0x10 after CPUSHA BC ($33333333)
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
CODE		= 0x20000	| the routine: MOVE.L or ADD.L #imm,D0; RTS
MOVE_L_D0	= 0x203C
ADD_L_D0	= 0xD0BC
RTS		= 0x4E75

	.arch	68040
	.macro	patch opcode, immediate
	move.w	#\opcode,CODE
	move.l	#\immediate,CODE+2
	.endm
	.macro	call_and_store		| D0 of the routine into the next result
	move.l	#0x100,%d0
	jsr	CODE
	move.l	%d0,(%a0)+
	.endm
	.text
	lea	0x8000,%sp
	patch	MOVE_L_D0, 0x11111111
	move.w	#RTS,CODE+6
	cinva	%bc
	move.l	#0x8000,%d0		| the instruction cache on
	movec	%d0,%cacr
	lea	RESULTS,%a0
	call_and_store
	patch	ADD_L_D0, 0x22222222
	call_and_store
	cinva	%ic
	call_and_store
	patch	MOVE_L_D0, 0x33333333
	call_and_store
	cpusha	%bc
	call_and_store
	moveq	#0,%d0
	movec	%d0,%cacr
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
