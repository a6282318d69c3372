| The 68030's pipeline under a change of mapping: code running in a page
| the MMU maps onto itself maps that page onto another frame, flushes the
| ATC and runs on. Only the longs the pipeline had read come from the old
| frame; the moveq 0x40 bytes on comes through the new mapping, where it
| is moveq #2 (moveq #1 in the old frame). D7 goes to RESULTS.
RESULTS		= 0x1000
DONE		= 0x0F04	| long: 0x600DF00D at the end
CODE		= 0x20000	| the page that is mapped anew
OTHER		= 0x30000	| its new frame: the same code, moveq #2
TABLE_A		= 0x10000	| 16 descriptors of 256 MB: the first through TABLE_B
TABLE_B		= 0x10040	| 256 of 1 MB: the first through TABLE_C
TABLE_C		= 0x10440	| 256 pages of 4 KB
TC_ON		= 0x80C04880	| enabled, 4 KB pages, 4 + 8 + 8 index bits

	.arch	68030
	.text
	lea	0x8000,%sp
	lea	TABLE_A,%a0		| the first 256 MB through TABLE_B
	move.l	#TABLE_B+2,(%a0)+
	move.l	#0x10000001,%d0
	moveq	#14,%d1
0:	move.l	%d0,(%a0)+
	add.l	#0x10000000,%d0
	dbra	%d1,0b
	lea	TABLE_B,%a0		| the first 1 MB through TABLE_C
	move.l	#TABLE_C+2,(%a0)+
	move.l	#0x00100001,%d0
	move.w	#254,%d1
1:	move.l	%d0,(%a0)+
	add.l	#0x00100000,%d0
	dbra	%d1,1b
	lea	TABLE_C,%a0		| every page onto itself
	moveq	#1,%d0
	move.w	#255,%d1
2:	move.l	%d0,(%a0)+
	add.l	#0x1000,%d0
	dbra	%d1,2b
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
