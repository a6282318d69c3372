| The 68030's pipeline under a change of mapping: code running in a page
| the MMU maps onto itself maps that page onto another frame, flushes the
| ATC and runs on. Only the longs the pipeline had read come from the old
| frame; the moveq 0x40 bytes on comes through the new mapping, where it
| is moveq #2 (moveq #1 in the old frame). D7 goes to RESULTS.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
CODE		= 0x20000	| the page that is mapped anew
OTHER		= 0x30000	| its new frame: the same code, moveq #2
	.include "mmu030map.inc"

	.arch	68030
	.text
	lea	0x8000,%sp
	mmu030_identity_tables
	lea	remap(%pc),%a0		| the code into both frames, moveq #2 in OTHER
	lea	CODE,%a1
	lea	OTHER,%a2
	moveq	#(remap_end-remap)/2-1,%d1
3:	move.w	(%a0),(%a1)+
	move.w	(%a0)+,(%a2)+
	dbra	%d1,3b
	move.w	#0x7E02,OTHER+(moved-remap)
	moveq	#9,%d0			| the instruction cache cleared, on
	movec	%d0,%cacr
	lea	mmu_root(%pc),%a0
	pmove	(%a0),%crp
	pflusha
	lea	mmu_on(%pc),%a0
	pmove	(%a0),%tc
	jsr	CODE
	move.l	%d7,RESULTS
	lea	mmu_off(%pc),%a0
	pmove	(%a0),%tc
	moveq	#0,%d0
	movec	%d0,%cacr
	move.l	#0x600DF00D,DONE
loop:	bra.s	loop

	.balign	4
remap:
	moveq	#0,%d7
	move.l	#OTHER+1,TABLE_C+(CODE>>10)
	pflusha
	.rept	24
	nop
	.endr
moved:	moveq	#1,%d7			| at CODE + 0x40
	rts
remap_end:

	.balign	4
mmu_off:
	.long	0
mmu_root:
	.long	0x7FFF0002,TABLE_A	| CRP: no limit, TABLE_A of short descriptors
mmu_on:
	.long	TC_ON
