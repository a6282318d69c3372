| The 68040's and the 68060's instruction cache under their MMU table
| (translation off): with the cache on, a subroutine in RAM is called,
| overwritten and called again, then the cache is flushed by CINVA and
| called once more; the same again with CPUSHA. In the prefetch and
| cycle-exact modes the cache keeps the code it holds until the flush, as
| on the chip (the fast mode has no cache). It stores at RESULTS the D0
| each call returned:
|   0x00 the first call (1)
|   0x04 after MOVEQ #2 was written over it (1 from the cache)
|   0x08 after CINVA IC (2)
|   0x0C after MOVEQ #3 was written over it (2 from the cache)
|   0x10 after CPUSHA BC (3)
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
CODE		= 0x20000	| the subroutine: MOVEQ #n,D0; RTS
MOVEQ_D0	= 0x7000
RTS		= 0x4E75

	.arch	68040
	.macro	call_and_store		| D0 of the subroutine into the next result
	jsr	CODE
	move.l	%d0,(%a0)+
	.endm
	.text
	lea	0x8000,%sp
	move.w	#MOVEQ_D0+1,CODE
	move.w	#RTS,CODE+2
	cinva	%bc
	move.l	#0x8000,%d0		| the instruction cache on
	movec	%d0,%cacr
	lea	RESULTS,%a0
	call_and_store
	move.w	#MOVEQ_D0+2,CODE
	call_and_store
	cinva	%ic
	call_and_store
	move.w	#MOVEQ_D0+3,CODE
	call_and_store
	cpusha	%bc
	call_and_store
	moveq	#0,%d0
	movec	%d0,%cacr
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop
